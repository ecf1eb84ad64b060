/*
 * Turns the calls of a VST3 host into operations on one PluginCore, which holds the knob values
 * and the bypass switch. The host's values reach it through process or setParamNormalized, both by
 * way of applyValue, and whole states go through the ComponentState functions. In the other
 * direction a knob gesture in the editor travels through Vst3EditorHost to the host's component
 * handler, a counted reference that is replaced in setHandler and dropped by terminate or the
 * destructor. The host calls initialize first, which opens the core, and the object deletes itself
 * when its last reference is released.
 */
#include "orvikvocal/vst3/Component.h"

#include <cstring>
#include <new>

#include "orvikvocal/editor/EditorWindow.h"
#include "orvikvocal/plugin/TailLength.h"
#include "orvikvocal/vst3/ComponentState.h"
#include "orvikvocal/vst3/Parameters.h"
#include "orvikvocal/vst3/PlugView.h"
#include "orvikvocal/vst3/Strings.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace orvik::vst3 {

namespace {

// The direction plays no part, since input and output have the same single bus. An event bus or an
// index other than 0 is refused.
bool isMainAudioBus(Vst::MediaType type, int32 index) noexcept { return type == Vst::kAudio && index == 0; }

}  // namespace

// ---- the editor's notifications ----

void Vst3EditorHost::setHandler(Vst::IComponentHandler* newHandler) noexcept {
    // The new reference is taken before the old one is given back. If the host sets the same
    // handler again, releasing first could destroy it while it is still needed.
    if (newHandler != nullptr) newHandler->addRef();
    if (handler != nullptr) handler->release();
    handler = newHandler;
}

// A host that throws back into us must not unwind through the editor's event handling.
void Vst3EditorHost::beginEdit(int32_t index) noexcept {
    try {
        // The knob index serves as the parameter ID unchanged, because fillParameterInfo gives
        // each parameter its index as ID.
        if (handler != nullptr) handler->beginEdit(static_cast<Vst::ParamID>(index));
    } catch (...) {
    }
}

void Vst3EditorHost::automate(int32_t index, float value) noexcept {
    try {
        // The knob's 0..1 value needs no scaling, as plain and normalized values are the same
        // here.
        if (handler != nullptr) handler->performEdit(static_cast<Vst::ParamID>(index), value);
    } catch (...) {
    }
}

void Vst3EditorHost::endEdit(int32_t index) noexcept {
    try {
        if (handler != nullptr) handler->endEdit(static_cast<Vst::ParamID>(index));
    } catch (...) {
    }
}

bool Vst3EditorHost::requestEditorSize(int32_t width, int32_t height) noexcept {
    // The member is a reference to the component's editorOwner pointer, so each call sees the view
    // that owns the editor at that moment. With no owner the answer is false.
    return view != nullptr && view->resizeFrame(width, height);
}

// ---- life ----

Component* Component::create() noexcept { return new (std::nothrow) Component(); }

// Covers a host that releases the component without calling terminate. After terminate the handler
// is null already and this does nothing.
Component::~Component() { editorNotifier.setHandler(nullptr); }

tresult PLUGIN_API Component::queryInterface(const TUID iid, void** obj) {
    // FUnknown and IPluginBase are inherited along several paths, so a cast has to choose one.
    // Both go through IComponent, which gives the host the same FUnknown pointer whichever
    // interface it asks from. The other casts select the base whose functions the host will call
    // through the pointer.
    const OfferedInterface offers[] = {
        {&FUnknown_iid, static_cast<Vst::IComponent*>(this)},
        {&IPluginBase_iid, static_cast<Vst::IComponent*>(this)},
        {&Vst::IComponent_iid, static_cast<Vst::IComponent*>(this)},
        {&Vst::IAudioProcessor_iid, static_cast<Vst::IAudioProcessor*>(this)},
        {&Vst::IEditController_iid, static_cast<Vst::IEditController*>(this)},
        {&Vst::IProcessContextRequirements_iid, static_cast<Vst::IProcessContextRequirements*>(this)},
    };
    return answerQuery(iid, obj, offers);
}

// fetch_add returns the count before the addition, hence the + 1.
uint32 PLUGIN_API Component::addRef() { return references.fetch_add(1) + 1; }

uint32 PLUGIN_API Component::release() {
    // The decision rests on the value this very subtraction produced, not on a second read, so
    // exactly one caller sees 0 when two threads release together. From a count of 1, fetch_sub
    // returns 1 and left is 0. Being a local, left can still be returned after the delete.
    const uint32 left = references.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

tresult PLUGIN_API Component::initialize(FUnknown*) {
    // The host initialises the component once; a host that also initialises the same object as
    // its controller finds it ready.
    if (!initialized) core.open();
    // Cleared again by terminate, so an initialize that follows one opens the core anew.
    initialized = true;
    return kResultOk;
}

tresult PLUGIN_API Component::terminate() {
    // The handler belongs to the host and may go away after this call, so its reference is
    // returned now. The component itself lives on until its last release.
    editorNotifier.setHandler(nullptr);
    initialized = false;
    return kResultOk;
}

// ---- IComponent ----

// A single component: the host finds the controller through queryInterface.
tresult PLUGIN_API Component::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API Component::setIoMode(Vst::IoMode) { return kNotImplemented; }

// One audio bus in each direction and no event buses. getBusInfo, activateBus and
// getBusArrangement accept index 0 alone and must change together with this count.
int32 PLUGIN_API Component::getBusCount(Vst::MediaType type, Vst::BusDirection) { return type == Vst::kAudio ? 1 : 0; }

tresult PLUGIN_API Component::getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) {
    // A refused query leaves the host's record untouched.
    if (!isMainAudioBus(type, index)) return kInvalidArgument;
    bus.mediaType = type;
    bus.direction = dir;
    // Must agree with the stereo arrangement that getBusArrangement reports.
    bus.channelCount = 2;
    copyText(bus.name, dir == Vst::kInput ? "Input" : "Output");
    bus.busType = Vst::kMain;
    bus.flags = Vst::BusInfo::kDefaultActive;
    return kResultOk;
}

tresult PLUGIN_API Component::getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) { return kNotImplemented; }

tresult PLUGIN_API Component::activateBus(Vst::MediaType type, Vst::BusDirection, int32 index, TBool) {
    // Only checks that the bus exists. The state is not kept, and process goes by the buffers it
    // is handed.
    return isMainAudioBus(type, index) ? kResultOk : kInvalidArgument;
}

// Deactivation is the VST 2.4 suspend: the strip's memories are cleared. Activation changes nothing.
tresult PLUGIN_API Component::setActive(TBool state) {
    if (state == 0) core.suspend();
    return kResultOk;
}

tresult PLUGIN_API Component::setState(IBStream* state) {
    return readComponentState(state, core) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Component::getState(IBStream* state) {
    return writeComponentState(state, core) ? kResultOk : kResultFalse;
}

// ---- IAudioProcessor ----

// One stereo input and one stereo output, nothing else, as the VST 2.4 module's two and two.
tresult PLUGIN_API Component::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts) {
    // The counts and pointers are tested before the first elements are read. A mono input with a
    // stereo output, for example, gets kResultFalse, and the host can then ask getBusArrangement
    // for the layout that stays in force.
    const bool stereoInOut = numIns == 1 && numOuts == 1 && inputs != nullptr && outputs != nullptr &&
                             inputs[0] == Vst::SpeakerArr::kStereo && outputs[0] == Vst::SpeakerArr::kStereo;
    return stereoInOut ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Component::getBusArrangement(Vst::BusDirection, int32 index, Vst::SpeakerArrangement& arr) {
    if (index != 0) return kInvalidArgument;
    arr = Vst::SpeakerArr::kStereo;
    return kResultTrue;
}

tresult PLUGIN_API Component::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == Vst::kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Component::setupProcessing(Vst::ProcessSetup& setup) {
    // Checked before the core is touched, so a refused 64-bit setup leaves the sample rate as it
    // was.
    if (setup.symbolicSampleSize != Vst::kSample32) return kResultFalse;
    return core.setSampleRate(static_cast<float>(setup.sampleRate)) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Component::setProcessing(TBool) { return kResultOk; }

// Audio thread. Parameter changes land at the start of the block, each queue's last point, as a
// VST 2.4 host's setParameter between two blocks does; then the block runs as one.
tresult PLUGIN_API Component::process(Vst::ProcessData& data) {
    // Comes before the early returns below, so that a call without audio still delivers its
    // values.
    if (Vst::IParameterChanges* changes = data.inputParameterChanges) {
        const int32 queues = changes->getParameterCount();
        for (int32 q = 0; q < queues; ++q) {
            Vst::IParamValueQueue* queue = changes->getParameterData(q);
            const int32 points = queue != nullptr ? queue->getPointCount() : 0;
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            // With points at offsets 0, 64 and 200 in a block of 256 frames, only the third is
            // read, and its value holds from frame 0. The offset is fetched because getPoint
            // demands it, then ignored. A null or empty queue has 0 points and is skipped before
            // it is dereferenced.
            if (points > 0 && queue->getPoint(points - 1, offset, value) == kResultOk)
                applyValue(core, queue->getParameterId(), value);
        }
    }
    // A block of no frames (or without outputs) only carries parameter changes.
    if (data.numSamples <= 0 || data.numOutputs < 1 || data.outputs == nullptr) return kResultOk;
    if (data.symbolicSampleSize != Vst::kSample32) return kResultFalse;

    Vst::AudioBusBuffers& output = data.outputs[0];
    if (output.channelBuffers32 == nullptr || output.numChannels < 1) return kResultOk;
    float* out0 = output.channelBuffers32[0];
    // A mono output leaves the second pointer null instead of reading past the channel array.
    float* out1 = output.numChannels > 1 ? output.channelBuffers32[1] : nullptr;
    const float* in0 = nullptr;
    const float* in1 = nullptr;
    // Input is optional. Each channel the host does not supply stays null and is passed to the
    // core that way.
    if (data.numInputs >= 1 && data.inputs != nullptr && data.inputs[0].channelBuffers32 != nullptr) {
        const Vst::AudioBusBuffers& input = data.inputs[0];
        if (input.numChannels > 0) in0 = input.channelBuffers32[0];
        if (input.numChannels > 1) in1 = input.channelBuffers32[1];
    }
    core.process(in0, in1, out0, out1, data.numSamples);
    // Each bit would declare one channel silent. With none set, the host takes both channels as
    // audio.
    output.silenceFlags = 0;
    return kResultOk;
}

// Worked out on each call, so the answer follows the host's sample rate.
uint32 PLUGIN_API Component::getTailSamples() { return tailLengthInFrames(core.hostSampleRate); }

// ---- IEditController ----

// The controller shows the component's own values, which setState has set already.
tresult PLUGIN_API Component::setComponentState(IBStream*) { return kResultOk; }

int32 PLUGIN_API Component::getParameterCount() { return kNumParameters; }

tresult PLUGIN_API Component::getParameterInfo(int32 paramIndex, Vst::ParameterInfo& info) {
    return fillParameterInfo(paramIndex, info) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Component::getParamStringByValue(Vst::ParamID id, Vst::ParamValue valueNormalized,
                                                    Vst::String128 string) {
    return parameterText(id, valueNormalized, string) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Component::getParamValueByString(Vst::ParamID id, Vst::TChar* string,
                                                    Vst::ParamValue& valueNormalized) {
    // Text that cannot be read and an unknown ID both give kResultFalse and leave valueNormalized
    // unchanged.
    return parameterFromText(id, string, valueNormalized) ? kResultOk : kResultFalse;
}

// A knob's value is its own plain value; the bypass's two steps are 0 and 1 either way.
Vst::ParamValue PLUGIN_API Component::normalizedParamToPlain(Vst::ParamID, Vst::ParamValue valueNormalized) {
    return valueNormalized;
}

// The inverse of normalizedParamToPlain. If one of them ever scales, the other has to undo it.
Vst::ParamValue PLUGIN_API Component::plainParamToNormalized(Vst::ParamID, Vst::ParamValue plainValue) {
    return plainValue;
}

// An unknown ID reads as 0.0, since this call has no way to report an error.
Vst::ParamValue PLUGIN_API Component::getParamNormalized(Vst::ParamID id) { return currentValue(core, id); }

tresult PLUGIN_API Component::setParamNormalized(Vst::ParamID id, Vst::ParamValue value) {
    // applyValue ignores unknown IDs silently, so the check is made here to give the host an
    // answer. The value goes straight to the core and not through editorNotifier, which is for
    // edits made in the editor.
    if (!isKnobId(id) && id != kBypassParamId) return kInvalidArgument;
    applyValue(core, id, value);
    return kResultOk;
}

tresult PLUGIN_API Component::setComponentHandler(Vst::IComponentHandler* handler) {
    editorNotifier.setHandler(handler);
    return kResultOk;
}

IPlugView* PLUGIN_API Component::createView(FIDString name) {
    // The null test has to precede strcmp. Any view type but the editor, or a system where the
    // editor is not supported, yields no view.
    if (name == nullptr || std::strcmp(name, Vst::ViewType::kEditor) != 0 || !editorSupported()) return nullptr;
    return PlugView::create(*this);
}

}  // namespace orvik::vst3
