#pragma once

// Temporary files to delete if the process dies of a fatal signal, as when a plug-in crashes
// in the middle of a render: the output's destination then never sees a partial file, and no
// temporary file is left beside it either.

namespace render::crashCleanup {

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; idempotent.
void install();

// Registers a path (copied) and returns its slot, or -1 when all slots are taken.
int add(const char* path) noexcept;
void remove(int slot) noexcept;

}  // namespace render::crashCleanup
