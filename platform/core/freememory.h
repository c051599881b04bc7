#pragma once

#include <QtGlobal>

namespace platform {

// Gives the memory the program freed back to the system.
//
// The C library keeps what the program frees for its next allocations, and gives back only what lies
// at the top of its heaps. A recording frees frame after frame of several megabytes between smaller
// allocations that stay, so after it most of those megabytes stay with the program, unused, until it
// ends. Called once a recording or stream has ended, this returns every free page of every heap.
class FreeMemory
{
public:
    // Returns the bytes of the program's heaps that are free and were held from the system before
    // (as far as the C library counts them).
    static qint64 giveBack();

private:
    FreeMemory() = delete;
};

} // namespace platform
