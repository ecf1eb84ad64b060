#pragma once

#include <cstddef>
#include <cstdint>

namespace orvik {

// Allocation behind every sample buffer. It returns storage from new[] (released with delete[])
// or nullptr when memory is exhausted; it never throws.
using SampleAllocator = float* (*)(std::size_t count) noexcept;

// Replaces the allocator (nullptr restores the default) and returns the previous one.
// Meant for tests that simulate an exhausted heap; not for use while engines are being prepared.
SampleAllocator setSampleAllocator(SampleAllocator allocator) noexcept;
float* allocateSamples(std::size_t count) noexcept;

// A growable float array whose growth is split in two steps so that a caller can obtain all the
// storage it needs before it changes anything: allocateSamples() first, then adopt().
class SampleBuffer {
public:
    SampleBuffer() noexcept = default;
    ~SampleBuffer();
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    int32_t size() const noexcept { return count; }
    int32_t capacity() const noexcept { return room; }
    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    float& operator[](int32_t i) noexcept { return samples[i]; }
    const float& operator[](int32_t i) const noexcept { return samples[i]; }

    // Takes ownership of `storage` (room for `newCapacity` floats) and releases the old storage.
    // The size becomes 0.
    void adopt(float* storage, int32_t newCapacity) noexcept;
    // Sets the size (at most the capacity) and zeroes every sample.
    void resizeZeroed(int32_t newSize) noexcept;
    void fillZero() noexcept;

private:
    float* samples = nullptr;
    int32_t count = 0;
    int32_t room = 0;
};

}  // namespace orvik
