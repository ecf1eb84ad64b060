#pragma once

#include <cstdint>

namespace reliability {

// SplitMix64: the same numbers on every platform and standard library, so a seed printed by a
// failing run replays the same host calls anywhere (std:: distributions differ between libraries).
class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) noexcept : state(seed) {}

    uint64_t next() noexcept {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // lo..hi inclusive.
    int32_t between(int32_t lo, int32_t hi) noexcept {
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
        return static_cast<int32_t>(lo + static_cast<int64_t>(next() % span));
    }

    // [0, 1)
    double unit() noexcept { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    float unitFloat() noexcept { return static_cast<float>(unit()); }

    bool chance(double probability) noexcept { return unit() < probability; }

    template <typename T, int N>
    const T& pick(const T (&items)[N]) noexcept {
        return items[between(0, N - 1)];
    }

    // Seed of an independent stream; used so that one thread's calls do not depend on how many
    // numbers another thread happened to draw.
    uint64_t fork() noexcept { return next() ^ 0xD1B54A32D192ED03ull; }

private:
    uint64_t state;
};

}  // namespace reliability
