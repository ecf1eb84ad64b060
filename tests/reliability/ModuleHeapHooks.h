#pragma once

namespace reliability {

// Windows: a module linked statically against the C++ runtime reaches the heap only through the
// functions it imports (malloc and free of msvcrt.dll, HeapAlloc of kernel32.dll, ...). This
// points those imports of the loaded module named moduleFileName (for example "Tolvanex.vst3")
// at counting wrappers, so that AllocationCounter.h counts the module's own heap operations and
// only those. Call it after every load of the module (a module unloaded and loaded again has fresh
// imports); imports already redirected are left alone. Returns the number of imports the module
// has that are now counted, 0 when the module is not loaded.
int countHeapOperationsOfModule(const char* moduleFileName);

// Prints how many of the counted operations went through each redirected function.
void printCountedHeapOperationsByImport();

}  // namespace reliability
