// Prints a digest of the engine's float32 maths over a fixed set of inputs, per function and form
// (scalar, each vector path the processor has). Built natively and for Windows: the two builds
// must print the same lines (math-digest-under-wine.sh compares them).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orvikvocal/engine/Float32Math.h"

namespace {

namespace f32 = orvik::f32;
using f32::simd::Path;

struct Digest {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the result bits
    void add(float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        for (int i = 0; i < 4; ++i) {
            h ^= (b >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
};

// Every 1021st float bit pattern: all binades, signs, specials and out-of-range values.
std::vector<float> inputs() {
    std::vector<float> v;
    for (uint64_t b = 0; b <= 0xFFFFFFFFull; b += 1021) {
        float x;
        const auto bits = static_cast<uint32_t>(b);
        std::memcpy(&x, &bits, sizeof x);
        v.push_back(x);
    }
    return v;
}

struct Function {
    const char* name;
    float (*scalar)(float) noexcept;
    void (*array)(Path, const float*, float*, int32_t) noexcept;
};

}  // namespace

int main() {
    const Function functions[] = {
        {"log10", f32::log10, f32::simd::log10}, {"exp10", f32::exp10, f32::simd::exp10},
        {"exp", f32::exp, f32::simd::exp},       {"sin", f32::sin, f32::simd::sin},
        {"cos", f32::cos, f32::simd::cos},       {"tanh", f32::tanh, f32::simd::tanh},
    };
    const std::vector<float> in = inputs();
    std::vector<float> out(in.size());
    for (const Function& f : functions) {
        Digest scalar;
        for (const float x : in) scalar.add(f.scalar(x));
        std::printf("%-6s scalar %016llx\n", f.name, static_cast<unsigned long long>(scalar.h));
        for (const Path path : {Path::sse2, Path::avx2, Path::avx512}) {
            const char* name = path == Path::avx512 ? "avx512" : path == Path::avx2 ? "avx2" : "sse2";
            if (!f32::simd::isAvailable(path)) {
                std::printf("%-6s %-6s unavailable\n", f.name, name);
                continue;
            }
            // In chunks of 100, so that tails are part of the digest.
            for (std::size_t i = 0; i < in.size(); i += 100) {
                const auto n = static_cast<int32_t>(in.size() - i < 100 ? in.size() - i : 100);
                f.array(path, in.data() + i, out.data() + i, n);
            }
            Digest d;
            for (const float v : out) d.add(v);
            std::printf("%-6s %-6s %016llx\n", f.name, name, static_cast<unsigned long long>(d.h));
        }
    }
    Digest pow;
    for (uint32_t b = 0; b <= 0x3F800000u; b += 4099) {
        float x;
        std::memcpy(&x, &b, sizeof x);
        pow.add(f32::pow(x, 1.3f));
        pow.add(f32::pow(x, 1.4f));
        pow.add(f32::pow(x * 37.0f, -2.7f));
    }
    std::printf("%-6s scalar %016llx\n", "pow", static_cast<unsigned long long>(pow.h));
    return 0;
}
