#pragma once

#include <atomic>

#include "orvikvocal/editor/EditorHost.h"
#include "orvikvocal/plugin/PluginCore.h"
#include "orvikvocal/vst3/Interfaces.h"

namespace orvik::vst3 {

class PlugView;

// The editor's side of a VST3 instance: knob values from and to the engine, and a knob gesture
// told to the host as beginEdit, performEdit and endEdit of the component handler (nothing while
// the host has set none). UI thread.
class Vst3EditorHost final : public EditorHost {
public:
    // `view`: the component's view that shows the editor, if any.
    Vst3EditorHost(PluginCore& core, PlugView* const& view) noexcept : core(core), view(view) {}

    void setHandler(Vst::IComponentHandler* handler) noexcept;  // takes a reference; null drops it
    float knobValue(int32_t index) const noexcept override { return core.knob(index); }
    void setKnobValue(int32_t index, float value) noexcept override { core.setKnob(index, value); }
    void beginEdit(int32_t index) noexcept override;
    void automate(int32_t index, float value) noexcept override;
    void endEdit(int32_t index) noexcept override;
    bool requestEditorSize(int32_t width, int32_t height) noexcept override;

private:
    PluginCore& core;
    PlugView* const& view;
    Vst::IComponentHandler* handler = nullptr;
};

// One plug-in instance as a single VST3 component: the processor (IComponent, IAudioProcessor)
// and its edit controller (IEditController) are one object over one PluginCore, so the host's
// parameter changes, a restored state and the editor all act on the same knob values.
//
// Threads, as VST3 hosts call: process on the audio thread; setupProcessing, setActive and the
// bus calls while processing is stopped; everything else on the host's UI thread, which may
// overlap process (knob values and bypass are handed over without locks, see PluginCore).
//
// IComponent::setState and IEditController::setState are one function here, as are the two
// getState: both read and write the component state (ComponentState.h), so a host that keeps
// the controller's state apart stores the same bytes twice and restores them twice.
class Component final : public Vst::IComponent,
                        public Vst::IAudioProcessor,
                        public Vst::IEditController,
                        public Vst::IProcessContextRequirements {
public:
    // A new instance with one reference; null when it cannot be allocated.
    static Component* create() noexcept;

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // FUnknown
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // IPluginBase (IComponent and IEditController alike)
    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    // IComponent
    tresult PLUGIN_API getControllerClassId(TUID classId) override;
    tresult PLUGIN_API setIoMode(Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override;
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                          Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    tresult PLUGIN_API process(Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements: the strip needs no transport or tempo information.
    uint32 PLUGIN_API getProcessContextRequirements() override { return 0; }

    // IEditController
    tresult PLUGIN_API setComponentState(IBStream* state) override;
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue valueNormalized,
                                             Vst::String128 string) override;
    tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar* string,
                                             Vst::ParamValue& valueNormalized) override;
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plainValue) override;
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override;
    IPlugView* PLUGIN_API createView(FIDString name) override;

    // For the editor view (UI thread).
    PluginCore& pluginCore() noexcept { return core; }
    EditorHost& editorHost() noexcept { return editorNotifier; }
    // The view that has the editor window open now, if any: opening one closes another's.
    PlugView* editorOwner = nullptr;

private:
    Component() = default;
    ~Component();

    std::atomic<uint32> references{1};
    PluginCore core;
    Vst3EditorHost editorNotifier{core, editorOwner};
    bool initialized = false;
};

}  // namespace orvik::vst3
