#pragma once

#include <cstdint>

#include "orvikvocal/vst2/Vst2Interface.h"

// The functions installed in the effect record. None of them lets an exception
// reach the host. Threads: the dispatcher is called on the host's UI thread,
// processReplacing on its audio thread, setParameter/getParameter on either.
namespace orvik {

intptr_t VST2_CALL dispatchEffect(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
void VST2_CALL processAccumulating(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
void VST2_CALL processReplacing(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
void VST2_CALL setParameter(AEffect* effect, int32_t index, float value);
float VST2_CALL getParameter(AEffect* effect, int32_t index);

}  // namespace orvik
