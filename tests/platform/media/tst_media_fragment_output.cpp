#include "media/ffmpeglibrary.h"
#include "media/fragmentoutput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavformat/avio.h>
}

using platform::FfmpegLibrary;
using platform::FragmentOutput;

// The movie's file takes a fragment whole or not at all: what the muxer hands over reaches the file
// only when the fragment is complete, in one write, however many pieces FFmpeg passed it on in.
class tst_media_fragment_output : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void aFragmentGoesWholeAtItsCommit();
    void aSeekPutsTheBytesWhereTheyWereWritten();
    void refusesAnExistingFile();

private:
    static QByteArray bytes(int size, char seed);
    // Hands bytes to the output as the muxer does.
    static void hand(const FragmentOutput &output, const QByteArray &bytes);
    QByteArray fileBytes() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void tst_media_fragment_output::init()
{
    QVERIFY(FfmpegLibrary::util() && FfmpegLibrary::format());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("movie.mov"));
}

QByteArray tst_media_fragment_output::bytes(int size, char seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(seed + i * 7);
    return data;
}

void tst_media_fragment_output::hand(const FragmentOutput &output, const QByteArray &bytes)
{
    avio_write(output.context(), reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
}

QByteArray tst_media_fragment_output::fileBytes() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void tst_media_fragment_output::aFragmentGoesWholeAtItsCommit()
{
    FragmentOutput output(*FfmpegLibrary::util(), *FfmpegLibrary::format());
    QCOMPARE(output.open(m_path), 0);

    // A key frame's fragment, several times FFmpeg's buffer, handed over and flushed as the muxer does
    // at the end of each packet.
    const QByteArray first = bytes(200000, 1);
    hand(output, first);
    avio_flush(output.context());
    QCOMPARE(fileBytes().size(), 0);
    QCOMPARE(output.commit(), 0);
    QCOMPARE(fileBytes(), first);
    QCOMPARE(output.committedBytes(), qint64(first.size()));

    const QByteArray second = bytes(70000, 2);
    hand(output, second);
    avio_flush(output.context());
    QCOMPARE(fileBytes().size(), first.size());
    QCOMPARE(output.close(), 0);
    QCOMPARE(fileBytes(), first + second);
}

void tst_media_fragment_output::aSeekPutsTheBytesWhereTheyWereWritten()
{
    FragmentOutput output(*FfmpegLibrary::util(), *FfmpegLibrary::format());
    QCOMPARE(output.open(m_path), 0);
    const QByteArray body = bytes(50000, 3);
    hand(output, body);
    // A size written back at the start, as a muxer may once it knows it.
    QCOMPARE(avio_seek(output.context(), 0, SEEK_SET), qint64(0));
    const QByteArray size = QByteArrayLiteral("SIZE");
    hand(output, size);
    QCOMPARE(avio_seek(output.context(), body.size(), SEEK_SET), qint64(body.size()));
    QCOMPARE(avio_size(output.context()), qint64(body.size()));
    QCOMPARE(output.close(), 0);
    QByteArray expected = body;
    expected.replace(0, size.size(), size);
    QCOMPARE(fileBytes(), expected);
}

void tst_media_fragment_output::refusesAnExistingFile()
{
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    FragmentOutput output(*FfmpegLibrary::util(), *FfmpegLibrary::format());
    QCOMPARE(output.open(m_path), AVERROR(EEXIST));
    QVERIFY(!output.context());
    QCOMPARE(output.close(), 0);
    QCOMPARE(fileBytes(), QByteArray("keep"));
}

QTEST_GUILESS_MAIN(tst_media_fragment_output)
#include "tst_media_fragment_output.moc"
