#include "orvikvocal/editor/EditorCallGate.h"

namespace orvik {

EditorCallGate::Call::Call(EditorCallGate& gate) noexcept : gate(gate) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(gate.mutex);
    entered_ = gate.lastCallLeft.wait_for(lock, gate.patience, [&] { return gate.depth == 0 || gate.holder == self; });
    if (!entered_) return;
    gate.holder = self;
    ++gate.depth;
}

EditorCallGate::Call::~Call() {
    if (!entered_) return;
    std::unique_lock<std::mutex> lock(gate.mutex);
    if (--gate.depth > 0) return;
    gate.holder = std::thread::id();
    const FreeFunction free = gate.pendingFree;
    void* const owner = gate.pendingOwner;
    if (free == nullptr) {
        // Notified with the lock held: a waiting free may destroy the gate as soon as it gets in.
        gate.lastCallLeft.notify_all();
        return;
    }
    gate.pendingFree = nullptr;
    lock.unlock();
    free(owner);  // the gate goes with it
}

void EditorCallGate::freeWhenIdle(FreeFunction free, void* owner) noexcept {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex);
    const bool insideOwnCall = depth > 0 && holder == self;
    if (insideOwnCall || !lastCallLeft.wait_for(lock, patience, [this] { return depth == 0; })) {
        pendingFree = free;
        pendingOwner = owner;
        return;
    }
    lock.unlock();
    free(owner);
}

}  // namespace orvik
