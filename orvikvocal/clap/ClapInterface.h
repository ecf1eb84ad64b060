#pragma once

// The CLAP 1.x binary interface as this plug-in and its test host use it, declared from the
// published documentation: the entry and the plug-in factory, the plug-in and host records, the
// process call with its audio buffers and events, the byte streams of the state, and the
// extensions OrvikVocal offers (audio ports, parameters, state, latency, tail, GUI, file
// descriptors, timers) or asks its host for (parameters, thread check, file descriptors, timers).
// Everything else of the interface is left out. Names follow the documentation's, so that a
// reader can look each record up there.
//
// Every record is plain C: the host and the plug-in may be built by different compilers, so
// field order, sizes and the calling convention are the contract.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define CLAP_ABI __cdecl  // no effect on x64, kept for 32-bit readers of this header
#else
#define CLAP_ABI
#endif

extern "C" {

// The interface version a plug-in or host was built against. Hosts accept any 1.x.
struct clap_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
constexpr clap_version_t kClapVersion{1, 2, 0};
constexpr bool clapVersionIsCompatible(const clap_version_t& v) noexcept { return v.major >= 1; }

using clap_id = uint32_t;
constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Fixed sizes of the text fields that the plug-in fills in host-owned records.
constexpr size_t CLAP_NAME_SIZE = 256;
constexpr size_t CLAP_PATH_SIZE = 1024;

struct clap_plugin;
struct clap_host;

// --- Entry and factory ---------------------------------------------------------------------------

// The one symbol a CLAP module exports, as data: "clap_entry". The host calls init once after
// loading (with the module's path) and deinit once before unloading; get_factory may only be
// called between them.
struct clap_plugin_entry {
    clap_version_t clap_version;
    bool(CLAP_ABI* init)(const char* plugin_path);
    void(CLAP_ABI* deinit)();
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
};

constexpr const char* CLAP_PLUGIN_FACTORY_ID = "clap.plugin-factory";

struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;  // reverse-domain, unique, never changes
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // null-terminated list of feature strings
};

struct clap_plugin_factory {
    uint32_t(CLAP_ABI* get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor*(CLAP_ABI* get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);
    // Main thread. The host then calls init on the new plug-in before anything else.
    const clap_plugin*(CLAP_ABI* create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                                const char* plugin_id);
};

// --- Host ------------------------------------------------------------------------------------------

struct clap_host {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Thread-safe. Null when the host does not offer the extension. Not to be called from the
    // factory's create_plugin (the host may not be ready); plug-ins ask in init.
    const void*(CLAP_ABI* get_extension)(const clap_host* host, const char* extension_id);
    void(CLAP_ABI* request_restart)(const clap_host* host);
    void(CLAP_ABI* request_process)(const clap_host* host);
    void(CLAP_ABI* request_callback)(const clap_host* host);
};

// --- Events ----------------------------------------------------------------------------------------

struct clap_event_header {
    uint32_t size;      // of the whole event, header included
    uint32_t time;      // frame offset within the block
    uint16_t space_id;  // CLAP_CORE_EVENT_SPACE_ID for the types below
    uint16_t type;
    uint32_t flags;
};

constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum : uint32_t {
    CLAP_EVENT_IS_LIVE = 1u << 0,
    CLAP_EVENT_DONT_RECORD = 1u << 1,
};

enum : uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
};

// A parameter set to a value. note_id, port_index, channel and key narrow it to one voice; -1
// (every field) addresses the parameter as a whole.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

// The user starts or ends turning a control of the plug-in's own editor.
struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

struct clap_input_events {
    void* ctx;
    uint32_t(CLAP_ABI* size)(const clap_input_events* list);
    // Null is possible for a bad index; the plug-in must cope.
    const clap_event_header*(CLAP_ABI* get)(const clap_input_events* list, uint32_t index);
};

struct clap_output_events {
    void* ctx;
    // Copies the event; false when the host's list cannot take it.
    bool(CLAP_ABI* try_push)(const clap_output_events* list, const clap_event_header* event);
};

// --- Process ---------------------------------------------------------------------------------------

struct clap_audio_buffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
};

struct clap_event_transport;

struct clap_process {
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events* in_events;  // sorted by time
    const clap_output_events* out_events;
};

using clap_process_status = int32_t;
enum : clap_process_status {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

// --- Plug-in ---------------------------------------------------------------------------------------

// Threads: init, destroy, activate, deactivate and on_main_thread on the host's main thread;
// start_processing, stop_processing, reset and process on its audio thread, only while active;
// get_extension on any thread.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    void* plugin_data;
    bool(CLAP_ABI* init)(const clap_plugin* plugin);
    void(CLAP_ABI* destroy)(const clap_plugin* plugin);
    // May allocate; the sample rate stays until deactivate, and every block has between
    // min_frames_count and max_frames_count frames (within 1..INT32_MAX).
    bool(CLAP_ABI* activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                             uint32_t max_frames_count);
    void(CLAP_ABI* deactivate)(const clap_plugin* plugin);
    bool(CLAP_ABI* start_processing)(const clap_plugin* plugin);
    void(CLAP_ABI* stop_processing)(const clap_plugin* plugin);
    void(CLAP_ABI* reset)(const clap_plugin* plugin);
    clap_process_status(CLAP_ABI* process)(const clap_plugin* plugin, const clap_process* process);
    const void*(CLAP_ABI* get_extension)(const clap_plugin* plugin, const char* id);
    void(CLAP_ABI* on_main_thread)(const clap_plugin* plugin);
};

// --- Extension: audio ports ------------------------------------------------------------------------

constexpr const char* CLAP_EXT_AUDIO_PORTS = "clap.audio-ports";
constexpr const char* CLAP_PORT_STEREO = "stereo";

enum : uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
};

struct clap_audio_port_info {
    clap_id id;  // unique among the ports of one direction
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;  // CLAP_PORT_STEREO, or null when unspecified
    clap_id in_place_pair;  // the port of the other direction that may share its buffers
};

// Main thread.
struct clap_plugin_audio_ports {
    uint32_t(CLAP_ABI* count)(const clap_plugin* plugin, bool is_input);
    bool(CLAP_ABI* get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};

// --- Extension: parameters -------------------------------------------------------------------------

constexpr const char* CLAP_EXT_PARAMS = "clap.params";

enum : uint32_t {
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
};

struct clap_param_info {
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};

// Main thread, except flush: on the audio thread while the plug-in is active, else the main
// thread, and never while process runs.
struct clap_plugin_params {
    uint32_t(CLAP_ABI* count)(const clap_plugin* plugin);
    bool(CLAP_ABI* get_info)(const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
    bool(CLAP_ABI* get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    bool(CLAP_ABI* value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                                  uint32_t out_buffer_capacity);
    bool(CLAP_ABI* text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                                  double* out_value);
    void(CLAP_ABI* flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

enum : uint32_t {
    CLAP_PARAM_RESCAN_VALUES = 1u << 0,  // values changed (a loaded state): read them again
    CLAP_PARAM_RESCAN_TEXT = 1u << 1,
    CLAP_PARAM_RESCAN_INFO = 1u << 2,
    CLAP_PARAM_RESCAN_ALL = 1u << 3,
};

struct clap_host_params {
    void(CLAP_ABI* rescan)(const clap_host* host, uint32_t flags);                   // main thread
    void(CLAP_ABI* clear)(const clap_host* host, clap_id param_id, uint32_t flags);  // main thread
    // Any thread but the audio thread: the host answers with a process or a flush call.
    void(CLAP_ABI* request_flush)(const clap_host* host);
};

// --- Extension: state ------------------------------------------------------------------------------

constexpr const char* CLAP_EXT_STATE = "clap.state";

// A stream may move fewer bytes per call than asked for: callers loop.
struct clap_istream {
    void* ctx;
    // The number of bytes read; 0 at the end of the stream, -1 on error.
    int64_t(CLAP_ABI* read)(const clap_istream* stream, void* buffer, uint64_t size);
};

struct clap_ostream {
    void* ctx;
    // The number of bytes written; -1 on error.
    int64_t(CLAP_ABI* write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};

// Main thread.
struct clap_plugin_state {
    bool(CLAP_ABI* save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool(CLAP_ABI* load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state {
    void(CLAP_ABI* mark_dirty)(const clap_host* host);
};

// --- Extensions: latency and tail ------------------------------------------------------------------

constexpr const char* CLAP_EXT_LATENCY = "clap.latency";
constexpr const char* CLAP_EXT_TAIL = "clap.tail";

// Main thread; in frames.
struct clap_plugin_latency {
    uint32_t(CLAP_ABI* get)(const clap_plugin* plugin);
};

// Main and audio thread; in frames, INT32_MAX for an endless tail.
struct clap_plugin_tail {
    uint32_t(CLAP_ABI* get)(const clap_plugin* plugin);
};

// --- Extension: GUI --------------------------------------------------------------------------------

constexpr const char* CLAP_EXT_GUI = "clap.gui";
constexpr const char* CLAP_WINDOW_API_WIN32 = "win32";
constexpr const char* CLAP_WINDOW_API_X11 = "x11";

// The host's window the plug-in's editor goes into: an HWND for "win32", an X11 window id for "x11".
struct clap_window {
    const char* api;
    union {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

// Main thread. An embedded editor is shown in this order: is_api_supported, create, set_scale,
// can_resize, get_size, set_parent, show; then hide/show any number of times, and destroy.
struct clap_plugin_gui {
    bool(CLAP_ABI* is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool(CLAP_ABI* get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool(CLAP_ABI* create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void(CLAP_ABI* destroy)(const clap_plugin* plugin);
    bool(CLAP_ABI* set_scale)(const clap_plugin* plugin, double scale);
    bool(CLAP_ABI* get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool(CLAP_ABI* can_resize)(const clap_plugin* plugin);
    bool(CLAP_ABI* get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    bool(CLAP_ABI* adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool(CLAP_ABI* set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
    bool(CLAP_ABI* set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool(CLAP_ABI* set_transient)(const clap_plugin* plugin, const clap_window* window);
    void(CLAP_ABI* suggest_title)(const clap_plugin* plugin, const char* title);
    bool(CLAP_ABI* show)(const clap_plugin* plugin);
    bool(CLAP_ABI* hide)(const clap_plugin* plugin);
};

// The host's side of the GUI (also "clap.gui"). Main thread, except where a call says otherwise.
struct clap_host_gui {
    void(CLAP_ABI* resize_hints_changed)(const clap_host* host);
    // The plug-in's editor wants a new size; true when the host will resize its window, after which
    // it calls set_size.
    bool(CLAP_ABI* request_resize)(const clap_host* host, uint32_t width, uint32_t height);
    bool(CLAP_ABI* request_show)(const clap_host* host);
    bool(CLAP_ABI* request_hide)(const clap_host* host);
    void(CLAP_ABI* closed)(const clap_host* host, bool was_destroyed);
};

// --- Extensions: the host's event loop (file descriptors and timers) -------------------------------

constexpr const char* CLAP_EXT_POSIX_FD_SUPPORT = "clap.posix-fd-support";
constexpr const char* CLAP_EXT_TIMER_SUPPORT = "clap.timer-support";

enum : uint32_t {
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};

// Main thread: the host calls on_fd from its own loop when a registered descriptor is ready.
struct clap_plugin_posix_fd_support {
    void(CLAP_ABI* on_fd)(const clap_plugin* plugin, int fd, uint32_t flags);
};

struct clap_host_posix_fd_support {
    bool(CLAP_ABI* register_fd)(const clap_host* host, int fd, uint32_t flags);
    bool(CLAP_ABI* modify_fd)(const clap_host* host, int fd, uint32_t flags);
    bool(CLAP_ABI* unregister_fd)(const clap_host* host, int fd);
};

// Main thread: the host calls on_timer from its own loop, about every period.
struct clap_plugin_timer_support {
    void(CLAP_ABI* on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
    bool(CLAP_ABI* register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);
    bool(CLAP_ABI* unregister_timer)(const clap_host* host, clap_id timer_id);
};

// --- Extension: thread check (host) ----------------------------------------------------------------

constexpr const char* CLAP_EXT_THREAD_CHECK = "clap.thread-check";

struct clap_host_thread_check {
    bool(CLAP_ABI* is_main_thread)(const clap_host* host);
    bool(CLAP_ABI* is_audio_thread)(const clap_host* host);
};

}  // extern "C"

static_assert(sizeof(void*) != 8 || sizeof(clap_plugin_entry) == 40, "64-bit clap_plugin_entry layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_plugin_descriptor) == 88, "64-bit descriptor layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_plugin) == 96, "64-bit clap_plugin layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_host) == 88, "64-bit clap_host layout");
static_assert(sizeof(clap_event_header) == 16, "clap_event_header layout");
static_assert(sizeof(void*) != 8 || offsetof(clap_event_param_value, cookie) == 24, "param value layout");
static_assert(sizeof(void*) != 8 || offsetof(clap_event_param_value, value) == 48, "param value layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_event_param_value) == 56, "param value layout");
static_assert(sizeof(clap_event_param_gesture) == 20, "param gesture layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_audio_buffer) == 32, "audio buffer layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_process) == 64, "process layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_audio_port_info) == 288, "audio port info layout");
static_assert(sizeof(void*) != 8 || offsetof(clap_param_info, name) == 16, "param info layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_param_info) == 1320, "param info layout");
static_assert(sizeof(void*) != 8 || sizeof(clap_window) == 16, "window layout");
static_assert(sizeof(clap_gui_resize_hints) == 12, "resize hints layout");
