/*
 * Runs test signals through the processor or through a bare VocalChain and checks the output and
 * the state left behind. The strictest tests compare bits, either with ReferenceChain or between
 * two instances that should agree. Others read followers, filters and delay lines through the
 * chain's accessors, to show which state a setting or channel may touch. In the usual sequence
 * parameters and channel layout are set, the instance is prepared, and a copy of the input is
 * processed in blocks. State lasts from one block or render call to the next until the instance is
 * prepared again.
 */
#include "ChainTestSupport.h"

#include <limits>

using namespace tolvanex::test;

namespace
{
struct Setting
{
    const char* id;
    float value;
};

// Values go through the host's route and are snapped to their steps, so the stored value can
// differ slightly from the one given here. An unknown id throws.
void apply (TolvanexProcessor& p, std::initializer_list<Setting> settings)
{
    for (const auto& s : settings)
        setPlainValue (p, s.id, s.value);
}

// The tests call this before prepareToPlay, so that preparation sees the final layout. A failed
// assertion returns from this helper only, not from the test that called it.
void setMono (TolvanexProcessor& p)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (layout));
}

// Works on a copy so that the input can be rendered again or compared with the output. The
// processor keeps its state, so a second call continues where the first ended.
juce::AudioBuffer<float> render (TolvanexProcessor& p, const juce::AudioBuffer<float>& input, int blockSize)
{
    auto buffer = copyOf (input);
    processInBlocks (p, buffer, blockSize);
    return buffer;
}

// The same for a bare chain, which takes its parameters with each call and needs no message to a
// host.
juce::AudioBuffer<float> render (tolvanex::VocalChain& chain, const tolvanex::VocalChain::Parameters& parameters,
                                 const juce::AudioBuffer<float>& input, int blockSize)
{
    auto buffer = copyOf (input);
    processInBlocks (chain, parameters, buffer, blockSize);
    return buffer;
}

using Parameters = tolvanex::VocalChain::Parameters;
} // namespace

// The processor against a literal rendering of the chain on JUCE's allocating designers: this
// holds every stage, its order, its precision and the in-place designs to the same bits.
TEST (SignalChain, MatchesTheReferenceChainBitForBit)
{
    struct Case
    {
        const char* name;
        // A value of -1 selects no preset and keeps the defaults a new instance starts with.
        int preset;
        std::initializer_list<Setting> settings;
    };
    const Case cases[] = {
        { "defaults", -1, {} },
        { "TOLVANEX", 0, {} },
        { "Future Vocal HARD", 1, {} },
        { "TOL SHIP", 2, {} },
        { "TOL TRACKING", 4, {} },
        { "extremes",
          -1,
          { { "hpf", 300.0f },
            { "gate", 1.0f },
            { "comp", 1.0f },
            { "presence", 9.0f },
            { "air", -6.0f },
            { "deess", 1.0f },
            { "verb", 1.0f },
            { "delaymix", 1.0f },
            { "delaytime", 40.0f },
            { "delayfb", 0.85f },
            { "output", 12.0f } } },
        { "all off",
          -1,
          { { "hpf", 30.0f },
            { "gate", 0.0f },
            { "comp", 0.0f },
            { "presence", 0.0f },
            { "air", 0.0f },
            { "deess", 0.0f },
            { "verb", 0.0f },
            { "delaymix", 0.0f },
            { "output", -24.0f } } },
    };

    // Two rates, two channel layouts and seven cases make 28 runs, each with a new processor and a
    // new reference.
    for (const double rate : { 44100.0, 48000.0 })
        for (const int channels : { 1, 2 })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int)rate) + " Hz, channels "
                              + std::to_string (channels));
                TolvanexProcessor p;
                if (channels == 1)
                    setMono (p);
                if (c.preset >= 0)
                    p.setCurrentProgram (c.preset);
                // Settings come after the preset, so they would override its values.
                apply (p, c.settings);
                p.prepareToPlay (rate, 512);

                ReferenceChain reference;
                // The reference takes its values from the processor and not from the case table,
                // so both chains work with the same snapped numbers.
                reference.prepare (rate, referenceParams (p));

                // The sample count equals the rate, so each run lasts one second, longer than the
                // longest delay of 600 ms.
                const auto input = testSignal (channels, (int)rate, rate);
                auto expected = copyOf (input);
                processInBlocks (reference, referenceParams (p), expected, 512);
                const auto actual = render (p, input, 512);

                // A result of -1 means that no sample differs; otherwise the index shows where the
                // two chains part.
                EXPECT_EQ (firstDifference (actual, expected), -1);
            }
}

TEST (SignalChain, ParameterChangesTakeEffectAtTheNextBlock)
{
    // Every parameter moves between blocks; the designs are rewritten in place each block.
    TolvanexProcessor p;
    p.prepareToPlay (44100.0, 256);
    ReferenceChain reference;
    reference.prepare (44100.0, referenceParams (p));

    const auto input = testSignal (2, 256 * 60, 44100.0, 11);
    auto actual = copyOf (input), expected = copyOf (input);
    juce::MidiBuffer midi;

    for (int b = 0; b < 60; ++b)
    {
        // Moves from 0 at the first block to 1 at the last, so the swept parameters cover their
        // whole ranges, some of them downwards.
        const float t = (float)b / 59.0f;
        // De-esser, reverb, delay and engage switch off at intervals of 3, 4, 5 and 7 blocks. The
        // differing periods produce many combinations of stages that pause and resume, which
        // checks that each one keeps or advances its state as the reference does.
        apply (p,
               { { "hpf", 30.0f + 270.0f * t },
                 { "gate", t },
                 { "comp", 1.0f - t },
                 { "presence", -6.0f + 15.0f * t },
                 { "air", 9.0f - 15.0f * t },
                 { "deess", b % 3 == 0 ? 0.0f : t },
                 { "verb", b % 4 == 0 ? 0.0f : 0.5f * t },
                 { "delaymix", b % 5 == 0 ? 0.0f : 0.6f },
                 { "delaytime", 40.0f + 560.0f * t },
                 { "delayfb", 0.85f * t },
                 { "output", -24.0f + 36.0f * t },
                 { "engage", b % 7 == 6 ? 0.0f : 1.0f } });

        // These buffers only point into the large ones at the block's offset, so processing writes
        // its result straight into actual and expected.
        juce::AudioBuffer<float> a (actual.getArrayOfWritePointers(), 2, b * 256, 256);
        juce::AudioBuffer<float> e (expected.getArrayOfWritePointers(), 2, b * 256, 256);
        p.processBlock (a, midi);
        reference.process (e, referenceParams (p));
    }

    EXPECT_EQ (firstDifference (actual, expected), -1);
}

TEST (SignalChain, SplittingTheBlocksDifferentlyGivesTheSameSamples)
{
    const auto input = testSignal (2, 24000, 48000.0, 7);
    juce::AudioBuffer<float> first;

    // A single block of 24000 samples sets the standard for the others. Sizes 512 and 7 do not
    // divide that length and end in shorter blocks of 448 and 4 samples. Any state advanced per
    // block instead of per sample would show up here.
    for (const int blockSize : { 24000, 512, 64, 7, 1 })
    {
        TolvanexProcessor p;
        p.prepareToPlay (48000.0, blockSize);
        const auto output = render (p, input, blockSize);
        if (first.getNumSamples() == 0)
            first = output;
        else
            EXPECT_EQ (firstDifference (output, first), -1) << "blocks of " << blockSize;
    }
}

TEST (SignalChain, EngageOffPassesAudioThroughAndFreezesAllState)
{
    const auto input = testSignal (2, 4096, 44100.0);
    const auto bypassed = testSignal (2, 1000, 44100.0, 3);

    // Both instances hear the same signal, but only one is bypassed in between. The other shows
    // what the output would be without the interruption.
    TolvanexProcessor withBypass, without;
    for (auto* p : { &withBypass, &without })
        p->prepareToPlay (44100.0, 512);

    auto a = copyOf (input), b = copyOf (input);
    processInBlocks (withBypass, a, 512);
    processInBlocks (without, b, 512);

    // A reference to the live chain, so the accessors called after the bypass report its current
    // state, while the two values below are copies from before.
    const auto& chain = withBypass.chain();
    const auto gateBefore = chain.gateEnvelope();
    const auto writePosBefore = chain.delayWritePosition();

    setPlainValue (withBypass, "engage", 0.0f);
    auto through = copyOf (bypassed);
    processInBlocks (withBypass, through, 256);
    EXPECT_EQ (firstDifference (through, bypassed), -1);
    EXPECT_EQ (chain.gateEnvelope(), gateBefore);
    EXPECT_EQ (chain.delayWritePosition(), writePosBefore);

    // Engaged again, it continues exactly where it stopped.
    setPlainValue (withBypass, "engage", 1.0f);
    // Equal output here covers the state that is not read directly above, such as filters, delay
    // lines and the reverb.
    auto nextA = copyOf (input), nextB = copyOf (input);
    processInBlocks (withBypass, nextA, 512);
    processInBlocks (without, nextB, 512);
    EXPECT_EQ (firstDifference (nextA, nextB), -1);
}

TEST (SignalChain, BlocksBeforeTheFirstPrepareOrAfterAnUnusableRatePassThrough)
{
    const auto input = testSignal (2, 2048, 44100.0);
    const Parameters parameters;

    // No prepare has been called, so the audio must come back unchanged.
    tolvanex::VocalChain unprepared;
    EXPECT_EQ (firstDifference (render (unprepared, parameters, input, 512), input), -1);
    TolvanexProcessor unpreparedProcessor;
    EXPECT_EQ (firstDifference (render (unpreparedProcessor, input, 512), input), -1);

    // The list covers zero, a negative rate, NaN, infinity and a finite rate so high that 0.75 s
    // of samples would not fit in an int.
    for (const double rate :
         { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e12 })
    {
        tolvanex::VocalChain chain;
        // A usable rate comes first, so the second prepare has to undo a working state and not
        // merely leave an unprepared one alone.
        chain.prepare (44100.0);
        chain.prepare (rate);
        EXPECT_EQ (firstDifference (render (chain, parameters, input, 512), input), -1) << rate;
        // The long delay line is gone as well, replaced by a single sample.
        EXPECT_EQ (chain.delayLineLength(), 1);

        // A usable rate brings the chain back.
        chain.prepare (44100.0);
        EXPECT_NE (firstDifference (render (chain, parameters, input, 512), input), -1);
    }
}

TEST (SignalChain, SecondPrepareClearsEverything)
{
    const auto input = testSignal (2, 8192, 48000.0);
    juce::AudioBuffer<float> silence (2, 4096);
    const Parameters parameters;

    tolvanex::VocalChain used;
    used.prepare (48000.0);
    // The output is dropped; this call only fills the chain with state.
    render (used, parameters, input, 512);
    silence.clear();
    // Shows that there are tails to clear, without which the zero at the end of the test would
    // prove nothing.
    EXPECT_GT (render (used, parameters, silence, 512).getMagnitude (0, 4096), 0.0f); // tails before

    used.prepare (48000.0);
    // These are the starting values: the gate follower at full level, so that the gate begins
    // open, and the other two at zero.
    EXPECT_EQ (used.delayWritePosition(), 0);
    EXPECT_EQ (used.gateEnvelope(), 1.0f);
    EXPECT_EQ (used.compEnvelope(), 0.0f);
    EXPECT_EQ (used.deEssEnvelope(), 0.0f);
    EXPECT_TRUE (isSilent (used.delayLine (0)));
    EXPECT_TRUE (isSilent (used.delayLine (1)));
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_TRUE (hasSilentState (used.lowCutFilter (k)));
        EXPECT_TRUE (hasSilentState (used.deEssFilter (k)));
    }

    // No filter, delay or reverb tail survives.
    EXPECT_EQ (render (used, parameters, silence, 512).getMagnitude (0, 4096), 0.0f);
}

TEST (SignalChain, SecondPrepareWithoutReverbStartsLikeAFreshInstance)
{
    // juce::Reverb keeps its parameter ramps' positions across reset and setSampleRate, so
    // sample-exact equality with a fresh instance holds with the reverb off.
    const auto input = testSignal (2, 8192, 48000.0);
    TolvanexProcessor used, fresh;
    // Set before the first prepare, so the reverb stays off during the warm-up signal as well.
    for (auto* p : { &used, &fresh })
        setPlainValue (*p, "verb", 0.0f);

    used.prepareToPlay (48000.0, 512);
    render (used, input, 512);
    used.prepareToPlay (48000.0, 512);
    fresh.prepareToPlay (48000.0, 512);

    EXPECT_EQ (firstDifference (render (used, input, 512), render (fresh, input, 512)), -1);
}

// Left and right state are kept in pairs, and one channel may use only element 0. The second delay
// line and filter must still be as prepare left them.
TEST (SignalChain, MonoUsesTheFirstElementOfEveryPair)
{
    tolvanex::VocalChain chain;
    chain.prepare (44100.0);
    auto buffer = testSignal (1, 4096, 44100.0);
    processInBlocks (chain, Parameters(), buffer, 512);

    EXPECT_FALSE (isSilent (chain.delayLine (0)));
    EXPECT_TRUE (isSilent (chain.delayLine (1)));
    EXPECT_FALSE (hasSilentState (chain.lowCutFilter (0)));
    EXPECT_TRUE (hasSilentState (chain.lowCutFilter (1)));
}

TEST (SignalChain, StereoReverbFeedsAcrossTheChannels)
{
    // A signal on the left only: everything before the reverb keeps the channels apart, so
    // anything on the right comes from processStereo.
    tolvanex::VocalChain chain;
    chain.prepare (44100.0);
    auto buffer = testSignal (2, 8192, 44100.0);
    // The followers are shared between the channels, but they only scale the signal, and silence
    // times any gain is still silence.
    buffer.clear (1, 0, buffer.getNumSamples());
    processInBlocks (chain, Parameters(), buffer, 512);

    EXPECT_GT (buffer.getMagnitude (1, 0, buffer.getNumSamples()), 1.0e-3f);
    EXPECT_FALSE (isSilent (chain.delayLine (0)));
    EXPECT_TRUE (isSilent (chain.delayLine (1)));

    // The counterpart: with the reverb off the right channel has to be exactly zero, which rules
    // out every other stage as the source.
    tolvanex::VocalChain dry;
    Parameters withoutReverb;
    withoutReverb.verb = 0.0f;
    dry.prepare (44100.0);
    buffer = testSignal (2, 8192, 44100.0);
    buffer.clear (1, 0, buffer.getNumSamples());
    processInBlocks (dry, withoutReverb, buffer, 512);
    EXPECT_EQ (buffer.getMagnitude (1, 0, buffer.getNumSamples()), 0.0f);
}

TEST (SignalChain, AnIsolatedTransientEchoesAfterExactlyTheDelayLength)
{
    // 250 ms at 44.1 kHz is 11025 samples. Unity tone filters, no compression, no reverb.
    TolvanexProcessor p;
    setMono (p);
    // The lowest low cut and 0 dB tone settings leave the impulse nearly unchanged. In the
    // reference chain comp 0 puts the threshold at -6 dB, about 0.5, above the impulse of 0.25,
    // and adds no make-up gain.
    apply (p,
           { { "hpf", 30.0f },
             { "gate", 0.0f },
             { "comp", 0.0f },
             { "presence", 0.0f },
             { "air", 0.0f },
             { "deess", 0.0f },
             { "verb", 0.0f },
             { "delaymix", 1.0f },
             { "delaytime", 250.0f },
             { "delayfb", 0.5f } });
    p.prepareToPlay (44100.0, 512);

    // Three delays plus 100 samples are just enough to contain the third echo, which falls at
    // sample 33075.
    juce::AudioBuffer<float> buffer (1, 3 * 11025 + 100);
    buffer.clear();
    buffer.setSample (0, 0, 0.25f);
    processInBlocks (p, buffer, 512);

    const int d = 11025;
    // The echoes are measured against this filtered value and not against the 0.25 that went in.
    const float direct = buffer.getSample (0, 0);
    EXPECT_NEAR (direct, 0.25f, 0.01f);

    // Away from the echoes the output is only the low cut's faint tail (and its echoes).
    const float tail = std::max (buffer.getMagnitude (0, d - 200, 190), buffer.getMagnitude (0, d + 10, 190));
    EXPECT_LT (tail, 0.01f * direct);

    // Each echo arrives exactly d samples after the last and is the feedback times as loud.
    for (int echo = 1; echo <= 3; ++echo)
    {
        const int at = echo * d;
        // The line stores the dry signal and the mix is 1, so the first echo is as loud as the
        // direct sound. Feedback of 0.5 then gives half and a quarter for the next two.
        const float expected = direct * std::pow (0.5f, (float)(echo - 1));
        EXPECT_NEAR (buffer.getSample (0, at), expected, 0.002f * direct) << "echo " << echo;
        // The sample just before must be quiet, which pins the echo to its exact position.
        EXPECT_LT (std::abs (buffer.getSample (0, at - 1)), 0.01f * direct) << "echo " << echo;
    }
}

TEST (SignalChain, DelayOffLeavesTheLinesAloneWhileTheWritePositionMoves)
{
    tolvanex::VocalChain chain;
    chain.prepare (44100.0);
    Parameters parameters;
    auto buffer = testSignal (2, 5000, 44100.0);
    // The delay is on for this part, so the line holds real signal that a stray write would
    // change.
    processInBlocks (chain, parameters, buffer, 500);
    const auto lineBefore = chain.delayLine (0);

    parameters.delayMix = 0.0f;
    // At 40000 samples the write position passes every slot of the 33079-sample line at least
    // once, so a write anywhere would be noticed.
    auto more = testSignal (2, 40000, 44100.0, 9);
    processInBlocks (chain, parameters, more, 500);

    EXPECT_EQ (chain.delayLine (0), lineBefore);
    // The line length at 44.1 kHz is 33079, so 45000 samples in total leave the position at 11921.
    EXPECT_EQ (chain.delayWritePosition(), (5000 + 40000) % 33079);
}

TEST (SignalChain, DeEssOffLeavesItsFilterAndFollowerAlone)
{
    tolvanex::VocalChain chain;
    Parameters parameters;
    parameters.deess = 0.0f;
    chain.prepare (44100.0);
    auto buffer = testSignal (2, 8192, 44100.0);
    processInBlocks (chain, parameters, buffer, 512);

    EXPECT_EQ (chain.deEssEnvelope(), 0.0f);
    EXPECT_TRUE (hasSilentState (chain.deEssFilter (0)));

    // The same chain with a small amount switched on: follower and filter now move, which shows
    // that the checks above can fail.
    parameters.deess = 0.01f;
    buffer = testSignal (2, 8192, 44100.0);
    processInBlocks (chain, parameters, buffer, 512);
    EXPECT_GT (chain.deEssEnvelope(), 0.0f);
    EXPECT_FALSE (hasSilentState (chain.deEssFilter (0)));
}

TEST (SignalChain, GateFollowerStartsOpenAndDecaysPerUpdate)
{
    for (const int channels : { 1, 2 })
    {
        tolvanex::VocalChain chain;
        chain.prepare (44100.0);
        EXPECT_EQ (chain.gateEnvelope(), 1.0f);

        juce::AudioBuffer<float> silence (channels, 300);
        silence.clear();
        processInBlocks (chain, Parameters(), silence, 300);

        // Both channels update the one shared follower at every sample index.
        float expected = 1.0f;
        // Repeats the follower's own step in single precision, because a closed formula would
        // round differently and the comparison is exact. Mono makes 300 updates and ends near
        // 0.741; stereo makes 600 and ends near 0.549.
        for (int i = 0; i < 300 * channels; ++i)
            expected = expected * 0.999f + 0.001f * 0.0f;
        EXPECT_EQ (chain.gateEnvelope(), expected) << channels;
    }
}

TEST (SignalChain, NonFiniteInputIsTakenAsSilence)
{
    const auto clean = testSignal (2, 8192, 44100.0);
    auto poisoned = copyOf (clean), zeroed = copyOf (clean);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    // Each kind of bad value goes into both channels, one sample apart: NaN at 1000 and 1001, then
    // the infinities at 1037 and 1038 and at 1074 and 1075. The second buffer has zeros in the
    // same places.
    for (int i = 0; i < 3; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            poisoned.setSample (ch, 1000 + 37 * i + ch, bad[i]);
            zeroed.setSample (ch, 1000 + 37 * i + ch, 0.0f);
        }

    TolvanexProcessor a, b;
    a.prepareToPlay (44100.0, 512);
    b.prepareToPlay (44100.0, 512);
    processInBlocks (a, poisoned, 512);
    processInBlocks (b, zeroed, 512);

    EXPECT_TRUE (allFinite (poisoned));
    // Finite output alone would not be enough: matching the zeroed run shows that the bad samples
    // left no trace in filters, followers or tails.
    EXPECT_EQ (firstDifference (poisoned, zeroed), -1);
}

TEST (SignalChain, EmptyBlocksMoveNothing)
{
    tolvanex::VocalChain chain;
    chain.prepare (44100.0);
    float left = 0.0f, right = 0.0f;
    float* const channels[] = { &left, &right };
    // The pointers are valid and only the sample count is zero, so the test is about the empty
    // block itself.
    chain.process (channels, 2, 0, Parameters());
    EXPECT_EQ (chain.delayWritePosition(), 0);
    EXPECT_EQ (chain.gateEnvelope(), 1.0f);
}

TEST (SignalChain, ParameterValuesThatAreNotNumbersReadAsTheirDefaults)
{
    // JUCE passes a host's normalised value on unchecked, so NaN can reach the raw values.
    TolvanexProcessor hostile, plain;
    for (auto* param : hostile.getParameters())
        param->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    // Confirms that NaN really arrives in the raw values; if it were filtered out earlier, the
    // rest would pass without testing anything.
    ASSERT_TRUE (std::isnan (plainValue (hostile, "hpf")));
    ASSERT_TRUE (std::isnan (plainValue (hostile, "delaytime")));

    hostile.prepareToPlay (44100.0, 512);
    plain.prepareToPlay (44100.0, 512);
    const auto input = testSignal (2, 8192, 44100.0);
    const auto output = render (hostile, input, 512);

    // This check is needed besides the comparison below, because std::max keeps its first argument
    // when the second is NaN and would hide such samples.
    EXPECT_TRUE (allFinite (output));

    // The table's defaults sit a rounding step away from the values JUCE snaps them to.
    const auto expected = render (plain, input, 512);
    float largestDifference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < output.getNumSamples(); ++n)
            largestDifference
                = std::max (largestDifference, std::abs (output.getSample (ch, n) - expected.getSample (ch, n)));
    EXPECT_LT (largestDifference, 1.0e-4f);
}
