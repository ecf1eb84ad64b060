#pragma once

// A gesture notification the editor sent to the host (begin edit, automate, end edit), as the
// editor tests record them, and the calls of a gesture that the Windows and X11 window tests share.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "orvikvocal/vst2/Vst2Interface.h"

struct HostCall {
    int32_t opcode;
    int32_t index;
    float value;
    bool operator==(const HostCall& other) const {
        return opcode == other.opcode && index == other.index && value == other.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const HostCall& call) {
    return out << "{opcode " << call.opcode << ", index " << call.index << ", value " << call.value << '}';
}

// The host calls of the drag that both window tests make on knob 2 from 0.5: 10 pixels up, then
// with Shift held 10 and 20 more, then Shift released and 10 more. Each step continues from
// where the knob is; the whole drag is one gesture.
inline void expectShiftToggledDrag(const std::vector<HostCall>& calls) {
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.front(), (HostCall{audioMasterBeginEdit, 2, 0.0f}));
    const float values[] = {0.55f, 0.555f, 0.565f, 0.615f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[1 + i].opcode, audioMasterAutomate);
        EXPECT_NEAR(calls[1 + i].value, values[i], 1e-6f) << "move " << i;
    }
    EXPECT_EQ(calls.back(), (HostCall{audioMasterEndEdit, 2, 0.0f}));
}
