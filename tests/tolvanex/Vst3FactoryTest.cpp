// The factory and class records of the built module, read through the VST3 interfaces the way a
// host's scanner reads them, without JUCE in between.
#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#ifndef TOLVANEX_VST3_BUNDLE
#error "TOLVANEX_VST3_BUNDLE must name the built bundle"
#endif

namespace
{
using Steinberg::IPluginFactory;
using Steinberg::IPluginFactory2;
using Steinberg::PClassInfo2;
using Steinberg::PFactoryInfo;

std::string modulePath() { return std::string (TOLVANEX_VST3_BUNDLE) + "/Contents/x86_64-linux/Tolvanex.so"; }

// Class IDs: two fixed words, then the manufacturer code "Zrnh" and the plug-in code "Tlvx",
// each word's bytes most significant first.
std::string classId (unsigned char b4, unsigned char b5, unsigned char b6, unsigned char b7)
{
    const unsigned char bytes[16] = { 0xAB, 0xCD, 0xEF, 0x01, b4, b5, b6, b7, 'Z', 'r', 'n', 'h', 'T', 'l', 'v', 'x' };
    return std::string (reinterpret_cast<const char*> (bytes), 16);
}

struct LoadedModule
{
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
    bool (*moduleExit)() = nullptr;

    LoadedModule()
    {
        handle = dlopen (modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
        if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr || ! moduleEntry (handle))
            return;
        factory = getFactory();
    }

    ~LoadedModule()
    {
        if (factory != nullptr)
            factory->release();
        if (moduleExit != nullptr && factory != nullptr)
            moduleExit();
        // The module stays mapped: JUCE's hosting in the same process may hold it too.
    }
};
} // namespace

TEST (Vst3Module, FactoryRecordNamesTheVendor)
{
    LoadedModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ (module.factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Zarnholt");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

TEST (Vst3Module, ClassRecordsOfProcessorAndController)
{
    LoadedModule module;
    ASSERT_NE (module.factory, nullptr);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (module.factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);

    struct Expected
    {
        std::string cid;
        const char* category;
    };
    const Expected expected[] = {
        { classId (0x91, 0x82, 0xFA, 0xEB), "Audio Module Class" },
        { classId (0x12, 0x34, 0xAB, 0xCD), "Component Controller Class" },
    };

    // JUCE 7.0.5 offers no third (compatibility) class.
    ASSERT_EQ (factory2->countClasses(), 2);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].category);
        PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (info.cid), 16), expected[i].cid);
        EXPECT_EQ (info.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.name, "Tolvanex");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_STREQ (info.vendor, "Zarnholt");
        EXPECT_STREQ (info.version, "1.1.0");
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.2");
    }

    factory2->release();
}
