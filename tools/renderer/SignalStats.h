#pragma once

// Peak and RMS level over every sample of every channel, in dBFS (full scale = 1.0).

#include <cstdint>
#include <string>

namespace render {

class SignalStats {
public:
    void add(const float* samples, int64_t count) noexcept;

    double peakDb() const noexcept;  // -inf for silence
    double rmsDb() const noexcept;

private:
    double peak_ = 0.0;
    double sumOfSquares_ = 0.0;
    int64_t count_ = 0;
};

// "-6.0 dBFS", or "-inf dBFS" for silence.
std::string formatDbfs(double db);

}  // namespace render
