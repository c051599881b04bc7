#include "core/freememory.h"

#include <cstdio>
#include <mutex>

#include <malloc.h>
#include <unistd.h>

namespace platform {

void FreeMemory::boundHeaps()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Setting either limit also stops the library from raising them itself.
        ::mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
        ::mallopt(M_TRIM_THRESHOLD, LargeBlockBytes);
    });
}

qint64 FreeMemory::giveBack()
{
    const qint64 before = residentAnonymousBytes();
    ::malloc_trim(0);
    const qint64 after = residentAnonymousBytes();
    return before < 0 || after < 0 ? 0 : qMax<qint64>(0, before - after);
}

qint64 FreeMemory::residentAnonymousBytes()
{
    // Pages resident, and those of them backed by files or shared memory.
    std::FILE *statm = std::fopen("/proc/self/statm", "re");
    if (!statm)
        return -1;
    long long size = 0;
    long long resident = 0;
    long long shared = 0;
    const int read = std::fscanf(statm, "%lld %lld %lld", &size, &resident, &shared);
    std::fclose(statm);
    if (read != 3)
        return -1;
    return qint64(resident - shared) * ::sysconf(_SC_PAGESIZE);
}

} // namespace platform
