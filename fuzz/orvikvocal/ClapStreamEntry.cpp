// The CLAP state (clap.state load), through clap_entry and the plug-in factory as the module
// exports them, from a stream that hands the bytes over in pieces of the input's choosing and may
// fail or lie about what it read. The format is strict: exactly 32 bytes of knob values in 0..1,
// read without a fault, or nothing changes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FuzzedPlugin.h"
#include "StateEntries.h"
#include "orvikvocal/clap/ClapInterface.h"

// Checks that loading a state is all or nothing, by holding the plug-in's behaviour against a
// separate prediction. feedClapStream gives an instance known knob values, snapshots its saved
// bytes, loads the input through readPiece and compares the result with shouldAccept, which looks
// at the bytes and fault settings alone. The knobs and a second save must then match either the
// input or the snapshot. Finally the saved bytes go into a second instance, and one block of audio
// runs through the first.
extern "C" const clap_plugin_entry clap_entry;

namespace fuzzing {

namespace {

// Taken from two bits of readPattern, so the value 3 also occurs; it matches neither fault and
// reads normally.
enum Fault { none = 0, readError = 1, overstatedCount = 2 };

// Read cursor over a state it does not own. Each load needs a new one, as position only moves
// forward.
struct Stream {
    const HostileState* state;
    size_t position = 0;
    uint32_t calls = 0;
};

// Bits 0-2 of readPattern set a fixed piece of 1 to 8 bytes, bit 3 switches to varying pieces and
// bits 4-5 pick the fault. For example 0x13 gives pieces of 4 bytes and readError once position
// reaches faultAt.
int64_t CLAP_ABI readPiece(const clap_istream* stream, void* buffer, uint64_t size) {
    auto& s = *static_cast<Stream*>(stream->ctx);
    const HostileState& state = *s.state;
    const int fault = (state.readPattern >> 4) & 3;
    const uint32_t call = s.calls++;
    // Tested only between pieces, so a piece may run past faultAt and the fault then comes on the
    // next call. Neither fault copies bytes or moves position.
    if (fault != none && s.position >= state.faultAt) {
        if (fault == readError) return -1;
        if (fault == overstatedCount) return static_cast<int64_t>(size) + 1;  // claims more than there was room for
    }
    uint64_t piece = 1 + (state.readPattern & 7);
    // The unsigned product wraps, and the shift keeps its top six bits, 0 to 63, before 1 is
    // added.
    if (state.readPattern & 8) piece = 1 + (((call + 1) * 2654435761u ^ state.readPattern * 40503u) >> 26);  // 1..64
    // At the end the remainder is 0, so the call returns 0, which is how a CLAP stream signals its
    // end. Position never exceeds size, so the subtraction cannot wrap.
    const uint64_t n = std::min<uint64_t>({size, piece, state.size - s.position});
    std::memcpy(buffer, state.bytes + s.position, n);
    s.position += n;
    return static_cast<int64_t>(n);
}

int64_t CLAP_ABI writeAll(const clap_ostream* stream, const void* buffer, uint64_t size) {
    auto& bytes = *static_cast<std::vector<uint8_t>*>(stream->ctx);
    const auto* from = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), from, from + size);
    return static_cast<int64_t>(size);
}

// The plug-in is given a pointer to record, so a Host has to outlive the instances created with
// it.
struct Host {
    clap_host record{};
    Host() {
        record.clap_version = kClapVersion;
        record.name = "state fuzzer";
        record.vendor = "";
        record.url = "";
        record.version = "1";
        // No host extension is offered, so the plug-in has to work without them.
        record.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
        record.request_restart = [](const clap_host*) {};
        record.request_process = [](const clap_host*) {};
        record.request_callback = [](const clap_host*) {};
    }
};

// An initialised, active instance; the module's entry is initialised once for the whole run.
const clap_plugin* createdPlugin(const Host& host) {
    static const bool initialised = clap_entry.init("");
    FUZZ_CHECK(initialised);
    const auto* factory = static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    FUZZ_CHECK(factory != nullptr);
    const clap_plugin* plugin =
        factory->create_plugin(factory, &host.record, factory->get_plugin_descriptor(factory, 0)->id);
    FUZZ_CHECK(plugin != nullptr && plugin->init(plugin));
    FUZZ_CHECK(plugin->activate(plugin, 8000.0, 1, 256));  // small memories keep runs fast
    return plugin;
}

template <typename Extension>
const Extension& extension(const clap_plugin* plugin, const char* id) {
    const auto* ext = static_cast<const Extension*>(plugin->get_extension(plugin, id));
    FUZZ_CHECK(ext != nullptr);
    return *ext;
}

// Narrowed to float so that the callers can compare the knobs bit for bit with stored floats.
void knobs(const clap_plugin* plugin, float (&values)[8]) {
    const auto& params = extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
    for (clap_id k = 0; k < 8; ++k) {
        // Out of range on purpose: a get_value that succeeds without writing is caught by the
        // later comparisons.
        double value = -1.0;
        FUZZ_CHECK(params.get_value(plugin, k, &value));
        values[k] = static_cast<float>(value);
    }
}

std::vector<uint8_t> saved(const clap_plugin* plugin) {
    std::vector<uint8_t> bytes;
    const clap_ostream stream{&bytes, writeAll};
    FUZZ_CHECK(extension<clap_plugin_state>(plugin, CLAP_EXT_STATE).save(plugin, &stream));
    return bytes;
}

// Sends the values as eight parameter events at time 0 through flush, so no audio has to be
// processed.
void setKnobs(const clap_plugin* plugin, const float (&values)[8]) {
    struct Events {
        clap_event_param_value events[8];
    } list{};
    for (clap_id k = 0; k < 8; ++k) {
        clap_event_param_value& e = list.events[k];
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = k;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = values[k];
    }
    const clap_input_events in{&list, [](const clap_input_events*) { return 8u; },
                               [](const clap_input_events* l, uint32_t i) -> const clap_event_header* {
                                   return i < 8 ? &static_cast<const Events*>(l->ctx)->events[i].header : nullptr;
                               }};
    const clap_output_events out{nullptr, [](const clap_output_events*, const clap_event_header*) { return false; }};
    extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS).flush(plugin, &in, &out);
}

// What the format's rules say about the input: exactly 32 bytes of values in 0..1, with no fault
// at or before the end (the reader asks once more at the end to see that nothing follows).
bool shouldAccept(const HostileState& state) {
    if (state.size != 32) return false;
    const int fault = (state.readPattern >> 4) & 3;
    // With faultAt at 32 the last read, which looks for the end, still hits the fault; at 33
    // position never gets there.
    if ((fault == readError || fault == overstatedCount) && state.faultAt <= 32) return false;
    for (int k = 0; k < 8; ++k) {
        float value = 0.0f;
        std::memcpy(&value, state.bytes + 4 * k, 4);  // little-endian hosts only
        // Written as a negated range test so that NaN is refused too. Negative zero passes, and
        // its sign bit must then survive the byte comparison after saving.
        if (!(value >= 0.0f && value <= 1.0f)) return false;
    }
    return true;
}

void checkSound(const clap_plugin* plugin) {
    float left[64], right[64];
    for (int i = 0; i < 64; ++i) {
        left[i] = 0.8f * static_cast<float>(std::sin(0.07 * i));
        right[i] = (i % 31 == 0) ? 1.0f : -0.1f;
    }
    float* channels[2] = {left, right};
    clap_audio_buffer audio{channels, nullptr, 2, 0, 0};
    const clap_input_events noEvents{
        nullptr, [](const clap_input_events*) { return 0u; },
        [](const clap_input_events*, uint32_t) -> const clap_event_header* { return nullptr; }};
    const clap_output_events out{nullptr, [](const clap_output_events*, const clap_event_header*) { return false; }};
    clap_process block{};
    block.frames_count = 64;
    // Input and output share the same buffers, so the block is processed in place.
    block.audio_inputs = &audio;
    block.audio_outputs = &audio;
    block.audio_inputs_count = 1;
    block.audio_outputs_count = 1;
    block.in_events = &noEvents;
    block.out_events = &out;
    FUZZ_CHECK(plugin->start_processing(plugin));
    FUZZ_CHECK(plugin->process(plugin, &block) == CLAP_PROCESS_CONTINUE);
    plugin->stop_processing(plugin);
    for (int i = 0; i < 64; ++i)
        FUZZ_CHECK(std::isfinite(left[i]) && std::fabs(left[i]) <= 1.2f && std::isfinite(right[i]) &&
                   std::fabs(right[i]) <= 1.2f);
}

}  // namespace

void feedClapStream(const HostileState& state) {
    const Host host;
    const clap_plugin* plugin = createdPlugin(host);
    setKnobs(plugin, kKnobsBefore);
    const std::vector<uint8_t> before = saved(plugin);

    Stream source{&state};
    const clap_istream stream{&source, readPiece};
    const bool accepted = extension<clap_plugin_state>(plugin, CLAP_EXT_STATE).load(plugin, &stream);
    // Checked in both directions: refusing a valid state fails just as accepting a bad one does.
    FUZZ_CHECK(accepted == shouldAccept(state));
    FUZZ_CHECK(source.position <= state.size);

    float after[8];
    knobs(plugin, after);
    const std::vector<uint8_t> savedAfter = saved(plugin);
    if (accepted) {
        FUZZ_CHECK(savedAfter.size() == 32 && std::memcmp(savedAfter.data(), state.bytes, 32) == 0);
    } else {
        // A refused load must not leave some knobs changed, even when the fault came after several
        // good values. The save is compared as well as the parameters.
        FUZZ_CHECK(std::memcmp(after, kKnobsBefore, sizeof after) == 0);
        FUZZ_CHECK(savedAfter == before);
    }

    // What it saves now loads into a fresh instance, whole.
    const clap_plugin* fresh = createdPlugin(host);
    // Only the bytes and size are set; the load must succeed with the defaults of the other
    // fields. The bytes belong to savedAfter, which has to stay alive until the load is done.
    HostileState again;
    again.bytes = savedAfter.data();
    again.size = savedAfter.size();
    Stream copy{&again};
    const clap_istream copyStream{&copy, readPiece};
    FUZZ_CHECK(extension<clap_plugin_state>(fresh, CLAP_EXT_STATE).load(fresh, &copyStream));
    float reloaded[8];
    knobs(fresh, reloaded);
    FUZZ_CHECK(std::memcmp(reloaded, after, sizeof after) == 0);
    fresh->destroy(fresh);

    for (float value : after) FUZZ_CHECK(value >= 0.0f && value <= 1.0f);
    checkSound(plugin);
    plugin->destroy(plugin);
}

}  // namespace fuzzing
