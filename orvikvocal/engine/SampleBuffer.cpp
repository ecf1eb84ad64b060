#include "orvikvocal/engine/SampleBuffer.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace orvik {
namespace {

float* defaultAllocate(std::size_t count) noexcept { return new (std::nothrow) float[count]; }

std::atomic<SampleAllocator> currentAllocator{&defaultAllocate};

}  // namespace

SampleAllocator setSampleAllocator(SampleAllocator allocator) noexcept {
    return currentAllocator.exchange(allocator != nullptr ? allocator : &defaultAllocate);
}

float* allocateSamples(std::size_t count) noexcept { return currentAllocator.load()(count); }

SampleBuffer::~SampleBuffer() { delete[] samples; }

void SampleBuffer::adopt(float* storage, int32_t newCapacity) noexcept {
    delete[] samples;
    samples = storage;
    room = storage != nullptr ? newCapacity : 0;
    count = 0;
}

void SampleBuffer::resizeZeroed(int32_t newSize) noexcept {
    count = std::clamp(newSize, int32_t{0}, room);
    fillZero();
}

void SampleBuffer::fillZero() noexcept { std::fill(samples, samples + count, 0.0f); }

}  // namespace orvik
