#include "SignalStats.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace render {

void SignalStats::add(const float* samples, int64_t count) noexcept {
    double peak = peak_;
    double sum = 0.0;
    for (int64_t i = 0; i < count; ++i) {
        const double x = samples[i];
        peak = std::fmax(peak, std::fabs(x));
        sum += x * x;
    }
    peak_ = peak;
    sumOfSquares_ += sum;
    count_ += count;
}

double SignalStats::peakDb() const noexcept {
    return peak_ > 0.0 ? 20.0 * std::log10(peak_) : -std::numeric_limits<double>::infinity();
}

double SignalStats::rmsDb() const noexcept {
    if (count_ == 0 || sumOfSquares_ <= 0.0) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(sumOfSquares_ / static_cast<double>(count_));
}

std::string formatDbfs(double db) {
    if (!std::isfinite(db)) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", db);
    return text;
}

}  // namespace render
