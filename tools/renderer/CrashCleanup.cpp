#include "CrashCleanup.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace render::crashCleanup {
namespace {

// The output and the state file are all a render has open; the handler reads these plain
// arrays, as only async-signal-safe work is allowed there.
constexpr int slotCount = 4;
constexpr size_t maxPath = 4096;
char paths[slotCount][maxPath];
volatile sig_atomic_t used[slotCount];

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

extern "C" void removeAndDie(int signal) {
    for (int i = 0; i < slotCount; ++i)
        if (used[i]) ::unlink(paths[i]);
    // Die of the same signal, so that the exit status tells what happened.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : fatalSignals) sigaction(signal, &action, nullptr);
}

int add(const char* path) noexcept {
    if (std::strlen(path) >= maxPath) return -1;
    for (int i = 0; i < slotCount; ++i)
        if (!used[i]) {
            std::strcpy(paths[i], path);
            used[i] = 1;
            return i;
        }
    return -1;
}

void remove(int slot) noexcept {
    if (slot >= 0 && slot < slotCount) used[slot] = 0;
}

}  // namespace render::crashCleanup
