/*
 * Saves and restores the processor's state in memory and checks which inputs change the parameter
 * values and which leave them alone. A block comes either from a processor's own save or from
 * hand-written XML or raw bytes put into the same binary wrapping, and is then handed to a
 * processor whose values are known beforehand. Two helpers observe the result: one reads the live
 * values through the parameter table, the other parses what the processor would save next.
 * Comparing both matters because a restored tree can look right in the live values and still write
 * something different at the next save.
 */
#include "ProcessorTestSupport.h"
#include "ParameterTable.h"

#include <cstring>
#include <map>

using namespace tolvanex::test;

namespace
{
// The map is keyed by the ids in the parameter table, so a new table entry joins the comparisons
// without a change here. Maps are compared with exact float equality, so even a last-bit loss in a
// round trip fails.
std::map<std::string, float> allValues (TolvanexProcessor& p)
{
    std::map<std::string, float> values;
    for (const auto& info : tolvanex::parameterTable)
        values[info.id] = plainValue (p, info.id);
    return values;
}

// The caller owns the returned tree. It is null when the block cannot be decoded, which is why
// tests assert on it before reading children.
std::unique_ptr<juce::XmlElement> savedXml (TolvanexProcessor& p)
{
    const auto block = saveState (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
}

// A processor whose every parameter is away from its default.
void moveEveryParameter (TolvanexProcessor& p)
{
    // Ids are listed by hand, so a parameter added to the table needs a line here too, or it stays
    // at its default and a restore that drops it goes unnoticed. Keep the values in range and on a
    // step: delayfb, for example, stops at 0.85.
    setPlainValue (p, "hpf", 150.0f);
    setPlainValue (p, "gate", 0.5f);
    setPlainValue (p, "comp", 0.7f);
    setPlainValue (p, "presence", -2.5f);
    setPlainValue (p, "air", 8.0f);
    setPlainValue (p, "deess", 0.9f);
    setPlainValue (p, "verb", 0.6f);
    setPlainValue (p, "delaymix", 0.4f);
    setPlainValue (p, "delaytime", 77.0f);
    setPlainValue (p, "delayfb", 0.8f);
    setPlainValue (p, "output", -6.5f);
    setPlainValue (p, "engage", 0.0f);
}
} // namespace

TEST (State, RoundTripRestoresAllTwelveValues)
{
    TolvanexProcessor fresh, restored;
    restoreState (restored, saveState (fresh));
    EXPECT_EQ (allValues (restored), allValues (fresh));

    // The first half would pass even if restoring did nothing, since both processors start at the
    // defaults. Moved values show that the data really travels.
    TolvanexProcessor moved, restoredMoved;
    moveEveryParameter (moved);
    restoreState (restoredMoved, saveState (moved));
    EXPECT_EQ (allValues (restoredMoved), allValues (moved));
    EXPECT_FLOAT_EQ (plainValue (restoredMoved, "engage"), 0.0f);
}

TEST (State, BytesAreJucesXmlWrapping)
{
    TolvanexProcessor p;
    const auto block = saveState (p);
    // Eight header bytes and one terminating zero make 9, so anything larger holds some text. The
    // assertion also has to stop the test before the reads below go past a short block.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // Read as little-endian, the number is stored as the bytes 56 43 32 21 in hex, which are the
    // characters V, C, 2 and ! checked in the next line.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The stored length counts the text alone: 4 bytes of magic, 4 of length and the final zero
    // add up to the 9.
    EXPECT_EQ (length + 9, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const std::string text (reinterpret_cast<const char*> (bytes + 8), length);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
}

TEST (State, XmlHoldsOnePlainValuedParamChildPerParameter)
{
    TolvanexProcessor p;
    // A negative value in the parameter's own unit can't be mistaken for a normalised one, which
    // would lie between 0 and 1.
    setPlainValue (p, "output", -6.5f);
    const auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumChildElements(), 12);

    std::map<juce::String, double> values;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    }
    // Together with the child count of 12 this rules out duplicates, because two children with the
    // same id would share one map entry.
    EXPECT_EQ (values.size(), 12u);
    EXPECT_DOUBLE_EQ (values["hpf"], 90.0);
    EXPECT_DOUBLE_EQ (values["delaytime"], 320.0);
    EXPECT_DOUBLE_EQ (values["output"], -6.5);
    EXPECT_DOUBLE_EQ (values["engage"], 1.0);
}

TEST (State, ProgramIndexIsNotSaved)
{
    TolvanexProcessor source;
    // Selecting a program writes its values into the parameters. The block therefore carries gate
    // 0.36 and deess 0.72 but not the index: a new processor stays at program 0, and one already
    // at 4 stays at 4.
    source.setCurrentProgram (2);
    const auto block = saveState (source);

    TolvanexProcessor restored;
    restoreState (restored, block);
    EXPECT_EQ (restored.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (plainValue (restored, "gate"), 0.36f);
    EXPECT_FLOAT_EQ (plainValue (restored, "deess"), 0.72f);

    TolvanexProcessor other;
    other.setCurrentProgram (4);
    restoreState (other, block);
    EXPECT_EQ (other.getCurrentProgram(), 4);
}

TEST (State, UndecodableBytesChangeNothing)
{
    const auto valid = []
    {
        TolvanexProcessor p;
        // 200 differs from the 150 that moveEveryParameter sets, so a block that is wrongly
        // accepted shows up in the comparison.
        setPlainValue (p, "hpf", 200.0f);
        return saveState (p);
    }();

    juce::MemoryBlock wrongMagic (valid);
    // Flipping the lowest bit turns the leading V (0x56) into W (0x57) and leaves the rest of the
    // block intact.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x01;
    juce::MemoryBlock zeroLength (valid);
    // Element 1 of the 32-bit view is bytes 4 to 7, the length field. Zero reads the same in
    // either byte order.
    static_cast<uint32_t*> (zeroLength.getData())[1] = 0;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "8 bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "not XML", wrapXml ("this is not xml") },
    };

    for (const auto& c : cases)
    {
        TolvanexProcessor p;
        moveEveryParameter (p);
        const auto before = allValues (p);
        restoreState (p, c.bytes);
        EXPECT_EQ (allValues (p), before) << c.name;
    }

    TolvanexProcessor p;
    moveEveryParameter (p);
    const auto before = allValues (p);
    // A MemoryBlock can't express a null pointer with a positive size or a negative size, so these
    // two calls go to the processor directly.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (valid.getData(), -5);
    EXPECT_EQ (allValues (p), before);
}

TEST (State, StoredLengthBeyondTheDataIsCutToTheData)
{
    TolvanexProcessor source;
    setPlainValue (source, "hpf", 200.0f);
    auto block = saveState (source);
    // The header now claims ten times the size of the whole block. The swap keeps the field
    // little-endian on any machine.
    static_cast<uint32_t*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((uint32_t)block.getSize() * 10);

    TolvanexProcessor p;
    restoreState (p, block);
    EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 200.0f);
}

TEST (State, ParametersMissingFromTheXmlKeepTheirValues)
{
    TolvanexProcessor p;
    setPlainValue (p, "engage", 0.0f);
    setPlainValue (p, "output", -3.0f);
    restoreState (p, wrapXml (R"(<PARAMS><PARAM id="hpf" value="120"/></PARAMS>)"));

    // The one child present is applied. engage and output keep what was set before the restore,
    // not their defaults, and gate was never touched.
    EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 120.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "engage"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "output"), -3.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "gate"), 0.2f);

    // Every parameter has its child again at the next save.
    const auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 12);
    auto* engage = xml->getChildByAttribute ("id", "engage");
    ASSERT_NE (engage, nullptr);
    // The fallback of -1 tells a missing attribute apart from a stored 0.
    EXPECT_DOUBLE_EQ (engage->getDoubleAttribute ("value", -1.0), 0.0);
}

TEST (State, ChildWithoutValueTakesTheDefault)
{
    TolvanexProcessor p;
    setPlainValue (p, "hpf", 250.0f);
    // Unlike a missing child, a child without a value resets its parameter: 250 goes back to the
    // default of 90.
    restoreState (p, wrapXml (R"(<PARAMS><PARAM id="hpf"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 90.0f);
}

TEST (State, ValueThatIsNotANumberKeepsTheCurrentValue)
{
    TolvanexProcessor p;
    setPlainValue (p, "delayfb", 0.5f);
    // The usable hpf child comes last on purpose, to show that a bad value before it does not end
    // the restore.
    restoreState (p,
                  wrapXml (R"(<PARAMS><PARAM id="delayfb" value="nan"/><PARAM id="air" value="inf"/>)"
                           R"(<PARAM id="hpf" value="120"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "delayfb"), 0.5f);
    EXPECT_FLOAT_EQ (plainValue (p, "air"), 9.0f); // infinite values are clamped like any other
    EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 120.0f);

    const auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 12);
    // The next save must hold the 0.5 in use and not the text "nan" that came in with the tree.
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "delayfb")->getDoubleAttribute ("value", -1.0), 0.5);
}

TEST (State, TextThatIsNotValidUtf8ChangesNothing)
{
    // A lead byte that promises continuation bytes the text does not have, right before the end.
    for (const char* tail : { "\xff", "\xe2\x82", "\xc3" })
    {
        TolvanexProcessor p;
        auto block = wrapXml (R"(<PARAMS><PARAM id="hpf" value="120"/></PARAMS>)");
        // With the zero gone and the tail appended, the broken sequence is the last thing in the
        // block. The new length is the block size minus the 8 header bytes, so the tail counts as
        // text.
        block.removeSection (block.getSize() - 1, 1); // the terminating zero
        block.append (tail, std::strlen (tail));
        static_cast<uint32_t*> (block.getData())[1] = (uint32_t)block.getSize() - 8;
        restoreState (p, block);
        // The PARAM child is well formed, so staying at the default of 90 means that the state was
        // refused as a whole.
        EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 90.0f) << "tail of " << std::strlen (tail) << " bytes";
    }

    // Inside a name: overlong forms, a surrogate, a character above U+10FFFF, a stray
    // continuation byte.
    for (const char* inside :
         { "\xc1\xb2", "\xc0\x80", "\xe0\x81\xb2", "\xf0\x80\x81\xb2", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80" })
    {
        // The overlong forms carry a character in more bytes than it needs: 0xC1 0xB2 gives 1 * 64
        // + 0x32 = 0x72, the letter r, and the longer forms ending in 0x81 0xB2 give the same r.
        // 0xED 0xA0 0x80 is U+D800, and 0xF4 0x90 0x80 0x80 is U+110000, one past the last
        // character.
        TolvanexProcessor p;
        restoreState (
            p, wrapBytes (std::string (R"(<PARAMS><PARAM id="hpf" value="120"/><Na)") + inside + "me/></PARAMS>"));
        EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 90.0f) << testing::PrintToString (std::string (inside));
    }

    // Characters beyond ASCII in their proper encodings are fine.
    TolvanexProcessor p;
    // The text has sequences of two, three and four bytes and ends with U+10FFFF, the highest
    // character there is, so the upper limit itself must be accepted.
    restoreState (p,
                  wrapBytes ("<PARAMS><PARAM id=\"hpf\" value=\"120\"/>"
                             "<Note text=\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e \xf4\x8f\xbf\xbf\"/></PARAMS>"));
    EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 120.0f);
}

// JUCE keeps XML names in one pool for the whole process and matches them by character, not by
// byte. A name spelt with an overlong form (0xC1 0xB2 for "r") in one restore would stand in for
// the same name spelt normally in every later restore, of any instance, and JUCE writes it back
// as text that cannot be read again.
TEST (State, AnEarlierRestoreDoesNotChangeHowALaterOneRestores)
{
    // The literal is split because escapes such as \xc1 are not processed inside a raw string.
    const auto overlong = wrapBytes (R"(<PARAMS><PARAM id="hpf" value="150"/><Sib)"
                                     "\xc1\xb2"
                                     R"(/></PARAMS>)");
    const auto later = wrapBytes (R"(<PARAMS><PARAM id="hpf" value="120"/><Sibr/></PARAMS>)");

    // Equal maps alone would also pass if neither restore took effect, so the 120 from the later
    // state is checked as well.
    const auto expectRoundTrip = [] (TolvanexProcessor& p, const char* what)
    {
        TolvanexProcessor fresh;
        restoreState (fresh, saveState (p));
        EXPECT_EQ (allValues (fresh), allValues (p)) << what;
        EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 120.0f) << what;
    };

    TolvanexProcessor first, second;
    // The overlong spelling has to be restored first, so that it is the one that could reach the
    // name pool before the normal spelling does.
    restoreState (first, overlong);
    restoreState (second, later);
    expectRoundTrip (second, "in a second instance");

    restoreState (first, later);
    expectRoundTrip (first, "in the same instance");
}

// The two inputs with which the state fuzzer found the fault above, run in one process in the
// fuzzer's input format (first byte even: the bytes as they are; odd: wrapped first).
TEST (State, FuzzerPairRestoresIndependently)
{
    const auto fuzzerInput = [] (const char* name)
    {
        juce::MemoryBlock input;
        const juce::File file (juce::String (TOLVANEX_STATE_CORPUS) + "/" + name);
        EXPECT_TRUE (file.loadFileAsData (input)) << file.getFullPathName();
        // EXPECT_TRUE does not leave the lambda when the file fails to load, so an empty input
        // must return before its first byte is read.
        if (input.getSize() == 0)
            return input;
        const auto* bytes = static_cast<const char*> (input.getData());
        // Comparing with 0 works for signed char too, where a negative odd byte gives -1 and not
        // 1. The mode byte itself is not part of the state.
        if (bytes[0] % 2 == 0)
            return juce::MemoryBlock (bytes + 1, input.getSize() - 1);
        return wrapBytes ({ bytes + 1, input.getSize() - 1 });
    };

    // The order matters: the first input has to be restored before the second in the same process.
    for (const char* name : { "overlong-utf8-name-first", "overlong-utf8-name-second" })
    {
        TolvanexProcessor p, fresh;
        restoreState (p, fuzzerInput (name));
        restoreState (fresh, saveState (p));
        EXPECT_EQ (allValues (fresh), allValues (p)) << name;
    }
}

TEST (State, ProcessingInstructionInsideTheTreeChangesNothing)
{
    // JUCE's reader would never return from this text.
    TolvanexProcessor p;
    // Text with such an instruction is refused as a whole, so hpf stays at 90 although its child
    // comes earlier.
    restoreState (p, wrapXml (R"(<PARAMS><PARAM id="hpf" value="120"/><?x?>text</PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 90.0f);

    // The declaration a saved state starts with is fine, also after leading white space.
    restoreState (
        p, wrapXml (R"(  <?xml version="1.0" encoding="UTF-8"?><PARAMS><PARAM id="hpf" value="120"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "hpf"), 120.0f);
}

TEST (State, ValuesAreReadAsLeadingNumbersAndUnreadableOnesKeepTheCurrentValue)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // Starting from 250 and not from the default of 90 shows that an unreadable value leaves the
    // parameter alone. " +150.5" skips the space, takes the sign and lands on the whole step 151,
    // and "120abc" stops at the first letter.
    const Case cases[] = {
        { "150", 150.0f },          { " +150.5", 151.0f }, { "120abc", 120.0f }, { "1e2", 100.0f },
        { "1e3800000000", 250.0f }, { "abc", 250.0f },     { "", 250.0f },       { "-1e3800000000", 250.0f },
    };
    for (const auto& c : cases)
    {
        TolvanexProcessor p;
        setPlainValue (p, "hpf", 250.0f);
        restoreState (p, wrapXml (juce::String (R"(<PARAMS><PARAM id="hpf" value=")") + c.text + R"("/></PARAMS>)"));
        EXPECT_FLOAT_EQ (plainValue (p, "hpf"), c.expected) << '"' << c.text << '"';
    }
}

TEST (State, RepeatedValueAttributeSavesTheValueInUse)
{
    TolvanexProcessor p;
    // The first of the two attributes counts. Saving must not bring back the 3, which the second
    // restore would reveal.
    restoreState (p, wrapXml (R"(<PARAMS><PARAM id="delaytime" value="320" value="3"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "delaytime"), 320.0f);

    TolvanexProcessor restored;
    restoreState (restored, saveState (p));
    EXPECT_FLOAT_EQ (plainValue (restored, "delaytime"), 320.0f);
}

TEST (State, RestoredValuesLandOnTheirSteps)
{
    TolvanexProcessor p;
    // 0.333 moves to the nearest hundredth, 0.33, and 5 is cut to the top of the delayfb range,
    // 0.85.
    restoreState (p, wrapXml (R"(<PARAMS><PARAM id="gate" value="0.333"/><PARAM id="delayfb" value="5"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "gate"), 0.33f);
    EXPECT_FLOAT_EQ (plainValue (p, "delayfb"), 0.85f);
}

TEST (State, ForeignRootTagIsAcceptedAndWrittenBack)
{
    TolvanexProcessor p;
    restoreState (p, wrapXml (R"(<OTHER><PARAM id="comp" value="0.6"/><PARAM id="unknown" value="3"/></OTHER>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "comp"), 0.6f);

    const auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "OTHER");
    EXPECT_NE (xml->getChildByAttribute ("id", "unknown"), nullptr);
    // The twelve parameters plus the unknown child, which is carried along into the next save.
    EXPECT_EQ (xml->getNumChildElements(), 13);
}
