// The bundle as a VST3 host sees it before any audio: its class, parameters, buses and editor
// view. Parameter texts are compared with the VST 2.4 module's answers.
#include <cmath>
#include <cstring>
#include <limits>

#include "../orvikvocal_host/TestHost.h"
#include "Vst3TestSupport.h"
#include "VocalStripsIdentity.h"

namespace vst3test {
namespace {

using namespace Steinberg;

// The little-endian fields are 4, 2 and 2 bytes long. On Windows "VSTO" is therefore stored as
// "OTSV", "ki" as "ik" and "Co" as "oC", while the last eight bytes keep their order.
TEST(Vst3Class, IdIsTheOneHostsDeriveFromTheVst2UniqueIdAndName) {
    // "VST", 'OkiC' and "orvik voc" (the effect name in lower case, nine characters) read as the
    // class ID string 5653544F6B69436F7276696B20766F63; on Windows a class ID is a COM GUID, whose
    // first three fields are stored little-endian.
#if defined(_WIN32)
    const unsigned char expected[16] = {'O', 'T', 'S', 'V', 'i', 'k', 'o', 'C', 'r', 'v', 'i', 'k', ' ', 'v', 'o', 'c'};
#else
    const unsigned char expected[16] = {'V', 'S', 'T', 'O', 'k', 'i', 'C', 'o', 'r', 'v', 'i', 'k', ' ', 'v', 'o', 'c'};
#endif
    const std::array<unsigned char, 16> id = vst3host::firstClassId(module());
    EXPECT_EQ(std::memcmp(id.data(), expected, 16), 0);
}

TEST(Vst3Class, FactoryDescribesOneAudioEffectOfTheVendor) {
    IPluginFactory* factory = module().factory;
    ASSERT_NE(factory, nullptr);
    PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, ORVIK_VENDOR_STRING);
    // Masked, so that further factory flags would not fail the test.
    EXPECT_EQ(factoryInfo.flags & PFactoryInfo::kUnicode, PFactoryInfo::kUnicode);
    ASSERT_EQ(factory->countClasses(), 1);

    void* object = nullptr;
    // A successful query hands over a reference, which factory2->release() gives back below.
    ASSERT_EQ(factory->queryInterface(IPluginFactory2_iid, &object), kResultOk);
    auto* factory2 = static_cast<IPluginFactory2*>(object);
    PClassInfo2 info{};
    ASSERT_EQ(factory2->getClassInfo2(0, &info), kResultOk);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "Orvik Vocal");
    EXPECT_STREQ(info.subCategories, "Fx");
    EXPECT_STREQ(info.vendor, ORVIK_VENDOR_STRING);
    EXPECT_STREQ(info.version, VOCAL_STRIPS_VERSION);
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
    // With one class, index 1 is the first one out of range.
    EXPECT_EQ(factory2->getClassInfo2(1, &info), kInvalidArgument);
    factory2->release();

    // Another class ID makes nothing.
    TUID other = {};
    // `object` still holds the pointer from the earlier query, so the null check that follows
    // proves that a failed createInstance overwrites it.
    EXPECT_NE(factory->createInstance(reinterpret_cast<FIDString>(other),
                                      reinterpret_cast<FIDString>(Vst::IComponent_iid), &object),
              kResultOk);
    EXPECT_EQ(object, nullptr);
}

TEST(Vst3Parameters, EightKnobsWithTheirVst2IndicesThenTheHostBypass) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    ASSERT_EQ(plugin.controller->getParameterCount(), 9);
    // The position in this list is both the index and the parameter ID. Knobs 0 to 7 keep the
    // numbers they have in the VST 2.4 module, and the bypass comes after them so that it shifts
    // none.
    const char* names[] = {"Low", "Comp", "Air", "Deess", "Body", "Delay", "Verb", "Out", "Bypass"};
    for (int32 i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        Vst::ParameterInfo info{};
        ASSERT_EQ(plugin.controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<Vst::ParamID>(i));
        EXPECT_EQ(text(info.title), names[i]);
        EXPECT_EQ(text(info.units), "");
        const bool bypass = i == 8;
        // A step count of 0 means a continuous parameter and 1 a switch with two states.
        EXPECT_EQ(info.stepCount, bypass ? 1 : 0);
        EXPECT_EQ(info.defaultNormalizedValue, bypass ? 0.0 : 0.5);
        // The exact comparison also rules out any flag beyond these, such as read-only.
        EXPECT_EQ(info.flags, Vst::ParameterInfo::kCanAutomate | (bypass ? Vst::ParameterInfo::kIsBypass : 0));
        EXPECT_EQ(plugin.controller->getParamNormalized(info.id), info.defaultNormalizedValue) << "a fresh instance";
    }
    Vst::ParameterInfo info{};
    // Nine parameters make 9 the first index past the end; -1 checks the other side, as the index
    // is signed.
    EXPECT_NE(plugin.controller->getParameterInfo(9, info), kResultOk);
    EXPECT_NE(plugin.controller->getParameterInfo(-1, info), kResultOk);
}

// Both modules are loaded side by side and asked for the text of the same value, so a change to
// one wording alone fails here.
TEST(Vst3Parameters, KnobTextsAreTheVst2ParameterDisplay) {
    Instance plugin;
    testhost::Plugin vst2;
    ASSERT_TRUE(plugin.valid());
    ASSERT_NE(vst2.effect(), nullptr);
    // Crowded around the default 0.5, with close pairs such as 0.479 and 0.48 or 0.52 and 0.521,
    // so that a text changing at a slightly different value would be noticed.
    const float values[] = {0.0f, 0.3f, 0.479f, 0.48f, 0.49f, 0.5f, 0.51f, 0.52f, 0.521f, 0.6f, 1.0f};
    for (int32_t k = 0; k < 8; ++k) {
        for (float v : values) {
            vst2.set(k, v);
            char display[8] = {};
            vst2.dispatch(effGetParamDisplay, k, 0, display);
            Vst::String128 string{};
            // The float widens to double without loss, so both modules are given exactly the same
            // number.
            ASSERT_EQ(plugin.controller->getParamStringByValue(static_cast<Vst::ParamID>(k), v, string), kResultOk);
            EXPECT_EQ(text(string), display) << "knob " << k << " at " << v;
        }
    }
    // The bypass has no counterpart among the eight VST 2 knobs, so its two texts are fixed here.
    Vst::String128 string{};
    ASSERT_EQ(plugin.controller->getParamStringByValue(8, 1.0, string), kResultOk);
    EXPECT_EQ(text(string), "On");
    ASSERT_EQ(plugin.controller->getParamStringByValue(8, 0.0, string), kResultOk);
    EXPECT_EQ(text(string), "Off");
    EXPECT_NE(plugin.controller->getParamStringByValue(9, 0.5, string), kResultOk);
}

TEST(Vst3Parameters, TypedTextsBecomeValues) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    // Knob entries may be a name in any case with blanks around it, a number or a percentage, and
    // 1.5 is clamped to 1. A decimal comma, an empty text and an unknown ID are refused.
    struct Case {
        Vst::ParamID id;
        const char* text;
        bool accepted;
        // The knob results are float values widened to double, hence 0.7f: the double 0.7 differs
        // from it and would fail the exact comparison.
        double value;
    } const cases[] = {
        {2, "GOLD", true, 0.5}, {2, " gold ", true, 0.5}, {2, "0.7", true, 0.7f}, {2, "70%", true, 0.7f},
        {2, "1.5", true, 1.0},  {2, "more", false, 0},    {2, "less", false, 0},  {2, "", false, 0},
        {2, "0,7", false, 0},   {8, "On", true, 1.0},     {8, "off", true, 0.0},  {8, "1", true, 1.0},
        {8, "maybe", false, 0}, {9, "0.5", false, 0},
    };
    for (const Case& c : cases) {
        Vst::String128 string{};
        // The array starts zeroed, so the copied characters are followed by a terminator.
        for (size_t i = 0; c.text[i] != '\0'; ++i) string[i] = static_cast<Vst::TChar>(c.text[i]);
        Vst::ParamValue value = -1.0;
        const tresult answer = plugin.controller->getParamValueByString(c.id, string, value);
        EXPECT_EQ(answer == kResultOk, c.accepted) << "'" << c.text << "' for " << c.id;
        // `value` is checked for accepted texts alone; after a refusal nothing is required of it.
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << "'" << c.text << "' for " << c.id;
        }
    }
    // A character beyond ASCII is no part of any entry.
    Vst::String128 string{'0', '.', '5', 0x00B7, 0};
    Vst::ParamValue value = -1.0;
    // The first three characters would read as 0.5 by themselves, so this shows that the text is
    // refused as a whole and not cut at the odd character.
    EXPECT_NE(plugin.controller->getParamValueByString(0, string, value), kResultOk);
}

TEST(Vst3Parameters, ControllerValuesAreTheKnobsClampedAsSetParameterDoes) {
    Instance plugin;
    testhost::Plugin vst2;
    ASSERT_TRUE(plugin.valid());
    // Covers both sides of the range, its ends, a NaN and a number too large for float.
    const double values[] = {0.25, -0.2, 1.7, 0.0, 1.0, std::numeric_limits<double>::quiet_NaN(), 1e300};
    for (double v : values) {
        EXPECT_EQ(plugin.controller->setParamNormalized(3, v), kResultOk);
        vst2.set(3, static_cast<float>(v));
        // Exact equality also shows that a NaN is not stored: NaN compares unequal to itself, so
        // the check would fail even if both modules kept it.
        EXPECT_EQ(plugin.controller->getParamNormalized(3), vst2.get(3)) << v;
    }
    // The bypass is a switch, so a value between the ends snaps to one of them: 0.7 reads back as
    // 1.0 and 0.2 as 0.0.
    EXPECT_EQ(plugin.controller->setParamNormalized(8, 0.7), kResultOk);
    EXPECT_EQ(plugin.controller->getParamNormalized(8), 1.0);
    EXPECT_EQ(plugin.controller->setParamNormalized(8, 0.2), kResultOk);
    EXPECT_EQ(plugin.controller->getParamNormalized(8), 0.0);
    EXPECT_NE(plugin.controller->setParamNormalized(9, 0.5), kResultOk);
    // Reading an unknown ID gives 0.0, because this call has no result code to report an error
    // with.
    EXPECT_EQ(plugin.controller->getParamNormalized(9), 0.0);
}

TEST(Vst3Buses, OneStereoInputOneStereoOutputAndFloatSamplesOnly) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    for (const Vst::BusDirection dir : {Vst::kInput, Vst::kOutput}) {
        EXPECT_EQ(plugin.component->getBusCount(Vst::kAudio, dir), 1);
        EXPECT_EQ(plugin.component->getBusCount(Vst::kEvent, dir), 0);
        Vst::BusInfo info{};
        ASSERT_EQ(plugin.component->getBusInfo(Vst::kAudio, dir, 0, info), kResultOk);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.busType, Vst::kMain);
        // Masked for the one flag that matters here, that the bus is active from the start.
        EXPECT_EQ(info.flags & Vst::BusInfo::kDefaultActive, Vst::BusInfo::kDefaultActive);
        // There is one bus in each direction, so index 1 is already out of range.
        EXPECT_NE(plugin.component->getBusInfo(Vst::kAudio, dir, 1, info), kResultOk);
        Vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ(plugin.processor->getBusArrangement(dir, 0, arrangement), kResultTrue);
        EXPECT_EQ(arrangement, Vst::SpeakerArr::kStereo);
    }

    using namespace Vst::SpeakerArr;
    // Only one stereo bus on each side is taken. The other rows vary the layout on one or both
    // sides, or the number of inputs, including none.
    struct Case {
        std::vector<Vst::SpeakerArrangement> in, out;
        bool taken;
    } const cases[] = {
        {{kStereo}, {kStereo}, true}, {{kMono}, {kMono}, false}, {{kMono}, {kStereo}, false},
        {{kStereo}, {kMono}, false},  {{k51}, {k51}, false},     {{kStereo, kStereo}, {kStereo}, false},
        {{}, {kStereo}, false},
    };
    for (const Case& c : cases) {
        // Copied because setBusArrangements takes pointers to non-const arrays while the cases are
        // const.
        auto in = c.in, out = c.out;
        const tresult answer = plugin.processor->setBusArrangements(in.data(), static_cast<int32>(in.size()),
                                                                    out.data(), static_cast<int32>(out.size()));
        EXPECT_EQ(answer == kResultTrue, c.taken) << c.in.size() << " inputs, first " << (in.empty() ? 0 : in[0]);
    }

    EXPECT_EQ(plugin.processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(Vst::kSample64), kResultFalse);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample64, 512, 48000.0};
    // The refusal of 64-bit samples has to hold in the setup call too, for a host that does not
    // ask canProcessSampleSize first.
    EXPECT_NE(plugin.processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(plugin.processor->getLatencySamples(), 0u);
}

TEST(Vst3Buses, SampleRatesTheEngineCannotUseAreRefused) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    // The NaN needs a row of its own: a test such as `rate <= 0` is false for it, so a plain range
    // check could let it through.
    for (const double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), 1e12}) {
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, rate};
        EXPECT_NE(plugin.processor->setupProcessing(setup), kResultOk) << rate;
    }
    // One instance is set up several times in a row, as a host does when the sample rate changes.
    for (const double rate : {8000.0, 44100.0, 192000.0, 384000.0}) {
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, rate};
        EXPECT_EQ(plugin.processor->setupProcessing(setup), kResultOk) << rate;
    }
}

TEST(Vst3Editor, ViewOfTheEditorsSizeForThisPlatformsWindows) {
    Instance plugin;
    ASSERT_TRUE(plugin.valid());
    // Only the editor's view type gives a view; another name or a null one gives nullptr.
    EXPECT_EQ(plugin.controller->createView("other"), nullptr);
    EXPECT_EQ(plugin.controller->createView(nullptr), nullptr);
    IPlugView* view = plugin.controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    // The same numbers as kWidth and kHeight in the X11 editor test, where the attached window is
    // measured.
    EXPECT_EQ(size.getWidth(), 560);
    EXPECT_EQ(size.getHeight(), 320);
    // The size is fixed, so the host should offer no resizing.
    EXPECT_EQ(view->canResize(), kResultFalse);
#if defined(_WIN32)
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
#else
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    // Without a frame that lends a run loop there is nothing to drive the editor.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t{1}), kPlatformTypeX11EmbedWindowID), kResultFalse);
#endif
    // Refused on each platform: on Windows for the null parent, elsewhere the window type is
    // already wrong.
    EXPECT_NE(view->attached(nullptr, kPlatformTypeHWND), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk) << "nothing attached: nothing to remove";
    // createView handed over one reference, and this gives it back.
    view->release();
}

}  // namespace
}  // namespace vst3test
