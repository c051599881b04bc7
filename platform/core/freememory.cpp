#include "core/freememory.h"

#include <malloc.h>

namespace platform {

qint64 FreeMemory::giveBack()
{
    // What the heaps hold free: fordblks counts the main heap's and the other arenas' free chunks.
    const struct mallinfo2 before = ::mallinfo2();
    ::malloc_trim(0);
    return qint64(before.fordblks);
}

} // namespace platform
