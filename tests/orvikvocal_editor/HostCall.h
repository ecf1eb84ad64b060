#pragma once

// A gesture notification the editor sent to the host (begin edit, automate, end edit), as the
// editor tests record them.

#include <cstdint>
#include <ostream>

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
