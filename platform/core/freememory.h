#pragma once

#include <QtGlobal>

namespace platform {

// Keeps the memory a recording or a stream frees from staying with the program.
//
// The C library keeps what the program frees for its next allocations. By default it also learns from
// the largest block freed so far (a frame of 8 MB): blocks up to that size then come from its heaps
// rather than being mapped on their own, and a heap keeps up to twice that size free at its top. The
// encoders' buffers of 1 to 8 MB, allocated on their own threads, so end up in the heaps of those
// threads, and each such heap keeps some 16 MB free for good: even a trim leaves it, as it trims only
// the main heap's top. boundHeaps() fixes both limits instead; giveBack() returns what lies free
// between the blocks that stay.
class FreeMemory
{
public:
    // Blocks from this size on are mapped on their own and unmapped when freed, and a heap whose free
    // top grows past it gives the rest back as the block is freed.
    static constexpr int LargeBlockBytes = 1024 * 1024;

    // Sets the limits above for the whole process; the first call does, later ones change nothing.
    // Called before the encoders' first buffers are allocated, so that they are large blocks already.
    static void boundHeaps();

    // Returns every free page of every heap to the system. Returns the resident memory the process
    // gave back by it, in bytes: what it held before less what it holds after, as the kernel counts
    // it (allocations of other threads meanwhile count against it; never less than 0).
    static qint64 giveBack();

    // The process's resident anonymous memory (its heaps, mapped blocks and stacks) in bytes; -1 when
    // it cannot be read.
    static qint64 residentAnonymousBytes();

private:
    FreeMemory() = delete;
};

} // namespace platform
