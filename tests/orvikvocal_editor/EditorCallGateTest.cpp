// The gate that keeps an instance alive while editor calls run on it. Each owner here is a heap
// object holding its gate, freed through it, as a plug-in instance is: AddressSanitizer and
// ThreadSanitizer (label concurrency) see any use after the free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "orvikvocal/editor/EditorCallGate.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;

struct Owner {
    explicit Owner(std::chrono::milliseconds patience = EditorCallGate::kDefaultPatience) : gate(patience) {}
    EditorCallGate gate;
};

std::atomic<int> frees{0};
std::atomic<std::thread::id> freedOn{};

void freeOwner(void* owner) noexcept {
    delete static_cast<Owner*>(owner);
    freedOn = std::this_thread::get_id();
    ++frees;
}

class EditorCallGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        frees = 0;
        freedOn = std::thread::id();
    }
};

TEST_F(EditorCallGateTest, FreesAtOnceWithNoCallUnderWay) {
    auto* owner = new Owner;
    { EditorCallGate::Call call(owner->gate); }
    owner->gate.freeWhenIdle(&freeOwner, owner);
    EXPECT_EQ(frees, 1);
}

TEST_F(EditorCallGateTest, FreeAskedInsideACallWaitsForTheOutermostCallOnThatThread) {
    auto* owner = new Owner;
    {
        EditorCallGate::Call outer(owner->gate);
        ASSERT_TRUE(outer.entered());
        {
            EditorCallGate::Call inner(owner->gate);  // a host callback that calls back in
            ASSERT_TRUE(inner.entered());
            owner->gate.freeWhenIdle(&freeOwner, owner);
            EXPECT_EQ(frees, 0);
        }
        EXPECT_EQ(frees, 0) << "the outer call still runs";
    }
    EXPECT_EQ(frees, 1);
}

TEST_F(EditorCallGateTest, CallOnAnotherThreadWaitsUntilTheHoldersCallsHaveReturned) {
    Owner owner;
    std::atomic<bool> holderInside{true};
    std::atomic<bool> otherEnteredEarly{false};
    std::thread other;
    {
        EditorCallGate::Call call(owner.gate);
        other = std::thread([&] {
            EditorCallGate::Call waiting(owner.gate);
            EXPECT_TRUE(waiting.entered());
            otherEnteredEarly = holderInside.load();
        });
        std::this_thread::sleep_for(50ms);  // time enough for the other thread to get in, were it let
        holderInside = false;
    }
    other.join();
    EXPECT_FALSE(otherEnteredEarly);
}

TEST_F(EditorCallGateTest, FreeFromAnotherThreadWaitsForTheHoldersCalls) {
    auto* owner = new Owner;
    std::thread closer;
    std::thread::id closerId;
    {
        EditorCallGate::Call call(owner->gate);
        closer = std::thread([owner] { owner->gate.freeWhenIdle(&freeOwner, owner); });
        closerId = closer.get_id();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(frees, 0) << "freed under a running call";
    }
    closer.join();
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(freedOn.load(), closerId);
}

// A holder stuck in a host call that waits for the closing thread: the closer gives up after the
// gate's patience, touches nothing, and the holder frees the owner as its call returns.
TEST_F(EditorCallGateTest, OutOfPatienceTheCloserLeavesTheCloseAndTheFreeToTheHolder) {
    auto* owner = new Owner(20ms);
    std::atomic<bool> closerDone{false};
    bool entered = true;
    {
        EditorCallGate::Call call(owner->gate);
        std::thread closer([&] {
            EditorCallGate::Call close(owner->gate);
            entered = close.entered();
            if (!entered) owner->gate.askHolderToClose();
            owner->gate.freeWhenIdle(&freeOwner, owner);
            closerDone = true;
        });
        while (!closerDone) std::this_thread::yield();  // the host call waiting for the closer
        closer.join();
        EXPECT_FALSE(entered);
        EXPECT_EQ(frees, 0);
        EXPECT_TRUE(owner->gate.takeCloseRequest());
        EXPECT_FALSE(owner->gate.takeCloseRequest()) << "taken once";
    }
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(freedOn.load(), std::this_thread::get_id());
}

}  // namespace
}  // namespace orvik
