#pragma once

#include <atomic>
#include <cstdint>

namespace orvik {

// Knob gestures made in the editor on their way to the host's output events. One writer, the
// main thread that runs the editor; one reader at a time, process on the audio thread or
// params.flush (which the host never runs alongside process). Fixed size: neither side
// allocates, locks or waits.
class EditorEventQueue {
public:
    enum class Kind : uint8_t { gestureBegin, value, gestureEnd };
    struct Event {
        Kind kind = Kind::value;
        uint32_t param = 0;
        double value = 0.0;
    };
    static constexpr uint32_t kCapacity = 256;

    // Writer. Adds the event when more than `keepFree` slots are free, else drops it and returns
    // false. Keeping slots free for the ends of open gestures means a full queue never leaves
    // the host with a gesture that does not end.
    bool push(const Event& event, uint32_t keepFree) noexcept {
        const uint32_t write = written.load(std::memory_order_relaxed);
        const uint32_t free = kCapacity - (write - read.load(std::memory_order_acquire));
        if (free <= keepFree) return false;
        slots[write % kCapacity] = event;
        written.store(write + 1, std::memory_order_release);
        return true;
    }

    // Reader: the oldest event, left in the queue until pop.
    bool peek(Event& event) const noexcept {
        const uint32_t at = read.load(std::memory_order_relaxed);
        if (at == written.load(std::memory_order_acquire)) return false;
        event = slots[at % kCapacity];
        return true;
    }
    void pop() noexcept { read.store(read.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    Event slots[kCapacity];
    std::atomic<uint32_t> written{0};  // free-running counts; their difference is the fill
    std::atomic<uint32_t> read{0};
};

}  // namespace orvik
