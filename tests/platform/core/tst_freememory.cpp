// What a recording leaves behind in the C library's heap: frames of a 1920x1080 desktop freed between
// small allocations that stay. Freeing them alone keeps their pages with the process; giving the free
// memory back returns them.
#include "core/freememory.h"

#include <QFile>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

const size_t FrameBytes = 1920 * 1080 * 4;
const int Frames = 12;
// Too large for any free chunk the start of the process left: each comes from the heap's end, after
// the frame before it.
const size_t KeptBytes = 256 * 1024;

// Stores every block through this, so that the compiler keeps allocations it could prove unused.
void *volatile lastTouched = nullptr;

void *touched(size_t bytes)
{
    void *block = std::malloc(bytes);
    if (block)
        std::memset(block, 1, bytes);
    lastTouched = block;
    return block;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

class TestFreeMemory : public QObject
{
    Q_OBJECT

private slots:
    void framesFreedAmongKeptAllocationsGoBack();
};

void TestFreeMemory::framesFreedAmongKeptAllocationsGoBack()
{
    // The first frame freed teaches the library to keep frames of that size in its heap, as the first
    // frames of a recording do.
    std::free(touched(FrameBytes));

    std::vector<void *> frames;
    std::vector<void *> kept;
    for (int i = 0; i < Frames; ++i) {
        frames.push_back(touched(FrameBytes));
        kept.push_back(touched(KeptBytes));
    }
    for (void *frame : frames)
        std::free(frame);
    const qint64 heldFreed = residentBytes();

    platform::FreeMemory::giveBack();
    const qint64 after = residentBytes();
    for (void *small : kept)
        std::free(small);

    QVERIFY(heldFreed > 0 && after > 0);
    // Nearly all of the frames' pages; a few may sit where the library keeps its own records.
    QVERIFY2(heldFreed - after >= qint64(FrameBytes) * (Frames - 2),
             qPrintable(QStringLiteral("%1 MB resident with the frames freed, %2 MB after giving back")
                            .arg(heldFreed >> 20).arg(after >> 20)));
}

QTEST_GUILESS_MAIN(TestFreeMemory)
#include "tst_freememory.moc"
