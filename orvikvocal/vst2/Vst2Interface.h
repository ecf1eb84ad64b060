#pragma once

// The VST 2.4 binary interface as this plug-in and its tools use it: the
// effect record, the callback types, and the opcode, flag and size constants,
// declared from the published 64-bit layout. Only what OrvikVocal answers or
// sends is named here; every other opcode number is answered as "unknown".

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define VST2_CALL __cdecl  // no effect on x64, kept for 32-bit readers of this header
#else
#define VST2_CALL
#endif

struct AEffect;

extern "C" {
using audioMasterCallback = intptr_t(VST2_CALL*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                                 void* ptr, float opt);
using AEffectDispatcherProc = intptr_t(VST2_CALL*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                                   void* ptr, float opt);
using AEffectProcessProc = void(VST2_CALL*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using AEffectProcessDoubleProc = void(VST2_CALL*)(AEffect* effect, double** inputs, double** outputs,
                                                  int32_t sampleFrames);
using AEffectSetParameterProc = void(VST2_CALL*)(AEffect* effect, int32_t index, float value);
using AEffectGetParameterProc = float(VST2_CALL*)(AEffect* effect, int32_t index);
}

// Four characters packed with the first one in the most significant byte.
constexpr int32_t vst2FourCc(char a, char b, char c, char d) noexcept {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32_t kEffectMagic = vst2FourCc('V', 's', 't', 'P');

// The record the entry point hands to the host. Field order and sizes are the
// host's contract; the reserved fields must stay where they are.
struct AEffect {
    int32_t magic;  // kEffectMagic
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // accumulating process, deprecated
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;  // effFlags*
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay;   // latency in samples
    int32_t realQualities;  // unused
    int32_t offQualities;   // unused
    float ioRatio;          // unused
    void* object;           // the plug-in's own instance
    void* user;             // for the host
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

static_assert(sizeof(void*) != 8 || sizeof(AEffect) == 192, "AEffect is 192 bytes on 64-bit");
static_assert(sizeof(void*) != 8 || offsetof(AEffect, dispatcher) == 8, "64-bit AEffect layout");
static_assert(sizeof(void*) != 8 || offsetof(AEffect, flags) == 56, "64-bit AEffect layout");
static_assert(sizeof(void*) != 8 || offsetof(AEffect, initialDelay) == 80, "64-bit AEffect layout");
static_assert(sizeof(void*) != 8 || offsetof(AEffect, object) == 96, "64-bit AEffect layout");
static_assert(sizeof(void*) != 8 || offsetof(AEffect, uniqueID) == 112, "64-bit AEffect layout");
static_assert(sizeof(void*) != 8 || offsetof(AEffect, processReplacing) == 120, "64-bit AEffect layout");
static_assert(sizeof(void*) != 8 || offsetof(AEffect, future) == 136, "64-bit AEffect layout");

// Editor rectangle handed out by effEditGetRect.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8, "ERect is four int16");

enum : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host-to-plug-in requests (dispatcher opcodes).
enum : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
};

// Plug-in-to-host requests (audioMasterCallback opcodes).
enum : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterSizeWindow = 15,  // index: width, value: height, in pixels
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
};

// Buffer sizes the host provides for each kind of string, terminator included.
enum : int32_t {
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxEffectNameLen = 32,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
};

// The version number a VST 2.4 plug-in reports for effGetVstVersion.
constexpr intptr_t kVstVersion = 2400;
