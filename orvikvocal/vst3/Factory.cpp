/*
 * Tells the host about the module's single effect class and creates instances of it. The three
 * class queries share describeClass, which fills whichever record type the host asks for, so their
 * answers cannot drift apart. The host then passes the listed class ID to createInstance, which
 * builds a Component and hands it out as the requested interface. The factory keeps no state
 * between calls.
 */
#include "orvikvocal/vst3/Factory.h"

#include <type_traits>

#include "VocalStripsIdentity.h"
#include "orvikvocal/plugin/PluginIdentity.h"
#include "orvikvocal/vst3/ClassId.h"
#include "orvikvocal/vst3/Component.h"
#include "orvikvocal/vst3/Strings.h"

namespace orvik::vst3 {

namespace {

// What a host lists the effect as.
constexpr char kSubCategories[] = "Fx";
constexpr char kVersion[] = VOCAL_STRIPS_VERSION;

// The one class, in any of the three class records (their texts are char8 or char16 alike).
template <typename ClassInfo>
void describeClass(ClassInfo& info) noexcept {
    // The ID is 16 raw bytes, not text, so it is copied whole. createInstance compares against the
    // same constant.
    std::memcpy(info.cid, kProcessorClassId, sizeof(TUID));
    info.cardinality = PClassInfo::kManyInstances;
    copyText(info.category, kVstAudioEffectClass);
    copyText(info.name, kEffectName);
    // PClassInfo ends before these fields. The branch must be discarded at compile time, because
    // an ordinary if would not compile for that type.
    if constexpr (!std::is_same_v<ClassInfo, PClassInfo>) {
        // No flag is set, so the class does not claim that processor and controller can run apart,
        // which one shared object could not do.
        info.classFlags = 0;
        copyText(info.subCategories, kSubCategories);
        copyText(info.vendor, kVendorString);
        copyText(info.version, kVersion);
        copyText(info.sdkVersion, kVstVersionString);
    }
}

class Factory final : public IPluginFactory3 {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        // The factory interfaces form a single chain of inheritance, so this converts without the
        // casts Component needs.
        const OfferedInterface offers[] = {
            {&FUnknown_iid, this},
            {&IPluginFactory_iid, this},
            {&IPluginFactory2_iid, this},
            {&IPluginFactory3_iid, this},
        };
        return answerQuery(iid, obj, offers);
    }
    // A constant count never reaches 0, so no release can destroy the static object.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
        if (info == nullptr) return kInvalidArgument;
        copyText(info->vendor, kVendorString);
        copyText(info->url, "");
        copyText(info->email, "");
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }

    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
        // The only valid index is 0, in step with countClasses.
        if (index != 0 || info == nullptr) return kInvalidArgument;
        describeClass(*info);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index != 0 || info == nullptr) return kInvalidArgument;
        describeClass(*info);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        if (index != 0 || info == nullptr) return kInvalidArgument;
        describeClass(*info);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
        if (obj == nullptr) return kInvalidArgument;
        *obj = nullptr;
        // Both IDs arrive typed as strings but hold raw bytes that may include zeros, so they are
        // compared by size and never with string functions. An unknown class leaves the host's
        // pointer null.
        if (cid == nullptr || iid == nullptr || !sameIid(reinterpret_cast<const int8*>(cid), kProcessorClassId))
            return kNoInterface;
        Component* component = Component::create();
        if (component == nullptr) return kOutOfMemory;
        // The new component starts at 1 reference. A match raises it to 2 and the release below
        // brings it to 1, the host's own. Without a match the release takes it to 0 and the
        // component deletes itself.
        const tresult answer = component->queryInterface(reinterpret_cast<const int8*>(iid), obj);
        component->release();  // the host's reference, if any, is the one queryInterface added
        return answer;
    }

    tresult PLUGIN_API setHostContext(FUnknown*) override { return kResultOk; }
};

// Static storage, so asking for the factory allocates nothing and cannot fail.
Factory factory;

}  // namespace

IPluginFactory* pluginFactory() noexcept { return &factory; }

}  // namespace orvik::vst3
