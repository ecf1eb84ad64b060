#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace orvik {

// Keeps a plug-in instance alive, and its editor in one thread's hands, while an editor call runs.
//
// An editor call (an idle call, a window procedure, an open or a close) may call the host
// (begin-edit, automate, end-edit), and a host may close the editor or free the whole instance
// from inside those calls, or from another thread meanwhile. So:
//   - editor calls nest on one thread; a call on another thread waits until they have all
//     returned (a close on another thread waits for the idle call to let go);
//   - the instance is freed only once no editor call runs: a free asked for inside one waits
//     until the outermost call on that thread returns; a free from another thread waits for
//     that thread's calls to return.
// A wait lasts at most the gate's patience, so that a host thread stuck inside one of our host
// calls, waiting for the closing thread, cannot deadlock the two: the call that gave up then
// leaves the editor alone (Call::entered() is false) and a free is handed over to the stuck
// thread, which runs it when its outermost call returns.
class EditorCallGate {
public:
    using FreeFunction = void (*)(void* owner) noexcept;
    static constexpr std::chrono::milliseconds kDefaultPatience{2000};

    explicit EditorCallGate(std::chrono::milliseconds patience = kDefaultPatience) noexcept : patience(patience) {}
    EditorCallGate(const EditorCallGate&) = delete;
    EditorCallGate& operator=(const EditorCallGate&) = delete;

    // One editor call, for the scope of this object.
    class Call {
    public:
        explicit Call(EditorCallGate& gate) noexcept;
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        // False when another thread's calls outlasted the gate's patience: leave the editor alone.
        bool entered() const noexcept { return entered_; }

    private:
        EditorCallGate& gate;
        bool entered_ = false;
    };

    // Runs free(owner) at once or later, as described above. The gate lives in what it frees:
    // this is the caller's last use of the instance.
    void freeWhenIdle(FreeFunction free, void* owner) noexcept;

    // A close that could not get in asks the thread holding the editor to close it as it leaves.
    void askHolderToClose() noexcept { closeAsked.store(true, std::memory_order_release); }
    bool takeCloseRequest() noexcept { return closeAsked.exchange(false, std::memory_order_acq_rel); }

private:
    std::mutex mutex;
    std::condition_variable lastCallLeft;
    std::thread::id holder;  // the thread whose editor calls are under way
    int32_t depth = 0;       // how many of them, nested
    FreeFunction pendingFree = nullptr;
    void* pendingOwner = nullptr;
    std::atomic<bool> closeAsked{false};
    const std::chrono::milliseconds patience;
};

}  // namespace orvik
