// What a recording leaves behind in the C library's heaps, with the limits every recording sets: blocks
// freed between small ones that stay, which only a trim gives back, and a thread's blocks freed at the
// top of its own heap, which nothing but the limits gives back.
#include "core/freememory.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const qint64 MiB = 1024 * 1024;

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

QString inMiB(qint64 bytes)
{
    return QString::number(double(bytes) / double(MiB), 'f', 1) + QStringLiteral(" MiB");
}

} // namespace

class TestFreeMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blocksFreedAmongKeptOnesGoBackAsReported();
    void threadsKeepNoFreedBlocks();
};

void TestFreeMemory::initTestCase()
{
    platform::FreeMemory::boundHeaps();
    QVERIFY(platform::FreeMemory::residentAnonymousBytes() > 0);
}

void TestFreeMemory::blocksFreedAmongKeptOnesGoBackAsReported()
{
    // Blocks below the large size come from the main heap, each followed by a small one that stays:
    // freed, they lie between kept blocks, not at the heap's top.
    const size_t blockBytes = platform::FreeMemory::LargeBlockBytes / 2;
    const int blocks = 64;
    std::vector<void *> freed;
    std::vector<void *> kept;
    for (int i = 0; i < blocks; ++i) {
        freed.push_back(touched(blockBytes));
        kept.push_back(touched(4096));
    }
    for (void *block : freed)
        std::free(block);
    const qint64 held = platform::FreeMemory::residentAnonymousBytes();

    const qint64 reported = platform::FreeMemory::giveBack();
    const qint64 after = platform::FreeMemory::residentAnonymousBytes();
    // Nothing is left to give back: what the heaps still count as free is no longer resident.
    const qint64 reportedAgain = platform::FreeMemory::giveBack();
    for (void *block : kept)
        std::free(block);

    const qint64 blocksBytes = qint64(blockBytes) * blocks;
    QVERIFY2(held - after >= blocksBytes * 9 / 10,
             qPrintable(QStringLiteral("%1 freed; resident %2 before giving back, %3 after")
                            .arg(inMiB(blocksBytes), inMiB(held), inMiB(after))));
    QVERIFY2(qAbs(reported - (held - after)) <= 2 * MiB,
             qPrintable(QStringLiteral("%1 reported, %2 went back").arg(inMiB(reported), inMiB(held - after))));
    QVERIFY2(reportedAgain <= 2 * MiB, qPrintable(inMiB(reportedAgain) + QStringLiteral(" reported again")));
}

void TestFreeMemory::threadsKeepNoFreedBlocks()
{
    // A frame freed: the library would learn from it to keep blocks of up to its size in its heaps.
    std::free(touched(1920 * 1080 * 4));
    const qint64 before = platform::FreeMemory::residentAnonymousBytes();
    // An encoder's buffers, on a thread of its own (a heap of its own), all freed again: what is left
    // lies at the top of that heap.
    const int buffers = 6;
    std::thread encoder([] {
        std::vector<void *> blocks;
        for (int i = 0; i < buffers; ++i)
            blocks.push_back(touched(2 * MiB));
        for (void *block : blocks)
            std::free(block);
    });
    encoder.join();
    platform::FreeMemory::giveBack();
    const qint64 after = platform::FreeMemory::residentAnonymousBytes();
    QVERIFY2(after - before <= 2 * MiB,
             qPrintable(QStringLiteral("%1 of %2 the thread freed still resident")
                            .arg(inMiB(after - before), inMiB(buffers * 2 * MiB))));
}

QTEST_GUILESS_MAIN(TestFreeMemory)
#include "tst_freememory.moc"
