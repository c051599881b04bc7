/*
 * Drives a camera's firmware update over its HID channel and fetches firmware files from the
 * network. Each ISP call packs or unpacks a fixed 60-byte record and goes through control(), which
 * yields the held camera's UVC control only while that camera has a capture device, and applies
 * the current answer timeout first. A download starts a BoundedDownload kept in m_transfers and
 * streams into a lazily made session folder. Progress restarts the watchdog and an empty list
 * stops it. downloadFinished takes each transfer out once, saves it when it succeeded and nothing
 * was cancelled, and reports through saveFileToDisk.
 */
#include "firmware/iffirmwaredownloader.h"

#include "camera/lcgeneralcamera.h"
#include "camera/lcgeneralcameraimpl.h"
#include "capturelog.h"
#include "firmware/boundeddownload.h"
#include "firmware/downloadfolder.h"
#include "manager/lccameramanager.h"
#include "uvc/uvccameracontrol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace {

// Byte positions in the 60-byte record: a little-endian 32-bit size at 52 and free value at 56, an
// extra byte at 59, and the end record's flag at 51, which leaves that record's name only 51
// bytes.
constexpr int SizeOffset = 52;
constexpr int FreeOffset = 56;
constexpr int ExtraOffset = 59;
constexpr int EndNameBytes = 51;
// Limit on the sanitised file name in characters, applied after unsafe characters and leading dots
// are gone.
constexpr int MaxFileNameLength = 200;

// Removed again by the destructor.
const char *const UpdateConfigName = "zubiUpdate.cfg";

// Length of a field that may lack a terminator: the bytes before the first zero within maximum,
// else maximum. For example "abc\0..." with maximum 52 gives 3, and a field with no zero gives 52.
int bytesOfName(const char *name, int maximum)
{
    const void *end = std::memchr(name, 0, size_t(maximum));
    return end ? int(static_cast<const char *>(end) - name) : maximum;
}

} // namespace

IfFirmwareDownloader::IfFirmwareDownloader(QObject *parent)
    : QObject(parent),
      m_cameraManager(LCCameraManager::instance()),
      m_watchdog(new QTimer(this))
{
    // Fires only when no progress has restarted it within the interval.
    m_watchdog->setInterval(DefaultWatchdogInterval);
    connect(m_watchdog, &QTimer::timeout, this, &IfFirmwareDownloader::onCheckNetworkTimerTimeout);
    // Sweeps session folders left by crashed runs before any download. Folders whose lock another
    // live process holds are skipped.
    DownloadFolder::removeAbandoned(downloadsFolder());
}

void IfFirmwareDownloader::setLogCategory(LogCategory category)
{
    // A null category falls back to the library's own.
    m_log = category ? category : lcCapture;
}

IfFirmwareDownloader::~IfFirmwareDownloader()
{
    // Before the network manager and its replies go, and without their last signals reaching a
    // half-destroyed object.
    const QList<BoundedDownload *> running = m_transfers;
    m_transfers.clear();
    for (BoundedDownload *transfer : running) {
        disconnect(transfer, nullptr, this, nullptr);
        delete transfer;
    }
    // Deleting the folder object removes the session folder with anything still in it and releases
    // its lock.
    delete m_downloads;
    setControlCamera(nullptr);
    QFile::remove(updateConfigPath());
}

void IfFirmwareDownloader::setControlCamera(GeneralCamera *camera)
{
    // A camera that is not an LCGeneralCamera is treated like null, so the call clears the held
    // one.
    LCGeneralCamera *next = qobject_cast<LCGeneralCamera *>(camera);
    // The new reference first: handing over the camera already held must not free it.
    if (next)
        next->incRef();
    if (m_camera)
        m_camera->decRef();
    m_camera = next;
    // Cached at handover; control() refuses every command when it is false.
    m_hasCaptureDevice = next && !next->getAVCaptureDevice().isNull();
}

bool IfFirmwareDownloader::checkHidSupported() const
{
    return true;
}

bool IfFirmwareDownloader::findDevice() const
{
    return m_camera && m_cameraManager->queryCameras(false).contains(m_camera);
}

UVCCameraControl *IfFirmwareDownloader::control() const
{
    // The timeout is set again on each command, so setAnswerTimeout takes effect with the next
    // call.
    if (!m_camera || !m_hasCaptureDevice || !m_camera->impl())
        return nullptr;
    UVCCameraControl *uvc = m_camera->impl()->uvcControl();
    if (uvc)
        uvc->setHidTimeout(m_answerTimeout);
    return uvc;
}

void IfFirmwareDownloader::setAnswerTimeout(int milliseconds)
{
    // Negative values become 0.
    m_answerTimeout = qMax(0, milliseconds);
}

int IfFirmwareDownloader::versionNumberFromText(const char *text, int length)
{
    // Trace: " 1.0.5" stops at its zero byte, is trimmed to "1.0.5" and has its dots dropped to
    // give 105. "v1.2" or a number too large for int fails toInt and gives 0.
    if (!text || length <= 0)
        return 0;
    QByteArray digits(text, bytesOfName(text, length));
    digits = digits.trimmed();
    digits.replace('.', QByteArray());
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok ? number : 0;
}

int IfFirmwareDownloader::getFirmwareVersion(char *buffer)
{
    UVCCameraControl *uvc = control();
    if (!uvc || !buffer)
        return -1;
    // A zeroed local block, so the caller's buffer is written only after a successful read.
    char block[FirmwareVersionSize] = {};
    const bool read = uvc->getFWVersion(block);
    qCDebug(lcCapture, " ret == %d ", read ? 1 : 0);
    if (!read)
        return -1;
    std::memcpy(buffer, block, FirmwareVersionSize);
    // Parsed from the whole block; anything after the first zero byte is ignored.
    m_firmwareVersion = versionNumberFromText(block, FirmwareVersionSize);
    return 0;
}

int IfFirmwareDownloader::sendRecord(int command, const char *record)
{
    UVCCameraControl *uvc = control();
    if (!uvc || !record)
        return -1;
    bool sent = false;
    // Start and stop have their own calls. Every other command goes out as a generic 60-byte HID
    // property.
    if (command == UVCCameraControl::HID_ISP_Start)
        sent = uvc->setISP_Start(record);
    else if (command == UVCCameraControl::HID_ISP_Stop)
        sent = uvc->setISP_Stop(record);
    else
        sent = uvc->setHidProperty(uint8_t(command), record, IspRecordSize);
    return sent ? 0 : -1;
}

int IfFirmwareDownloader::readRecord(int command, char *record)
{
    UVCCameraControl *uvc = control();
    return uvc && uvc->getHidProperty(uint8_t(command), record, IspRecordSize) ? 0 : -1;
}

int IfFirmwareDownloader::getIspStatus(int *status, char *detail, int *extra)
{
    // Read into a local record, so on failure none of the caller's outputs change.
    char record[IspRecordSize];
    if (!status || readRecord(UVCCameraControl::HID_ISP_Status, record) != 0)
        return -1;
    *status = uchar(record[0]);
    if (detail)
        std::memcpy(detail, record + 1, IspDetailSize);
    if (extra)
        *extra = uchar(record[ExtraOffset]);
    return 0;
}

int IfFirmwareDownloader::setIspStatus(int value)
{
    char record[IspRecordSize] = {};
    // Only the low byte is sent, so 0x1234 goes out as 0x34. All other bytes stay zero.
    record[0] = char(value & 0xff);
    return sendRecord(UVCCameraControl::HID_ISP_Status, record);
}

int IfFirmwareDownloader::setNameRecord(int command, const char *name, int nameBytes, int size,
                                        int free, bool endFlag)
{
    if (!name)
        return -1;
    // Zeroed, so name bytes past the copied length and all unset fields go out as 0.
    char record[IspRecordSize] = {};
    // A name shorter than its field ends at its zero byte; nothing past it is read.
    std::memcpy(record, name, size_t(bytesOfName(name, nameBytes)));
    if (endFlag)
        record[EndNameBytes] = 1;
    // Negative values wrap as unsigned, so -1 is sent as 0xFFFFFFFF.
    qToLittleEndian<quint32>(quint32(size), record + SizeOffset);
    qToLittleEndian<quint32>(quint32(free), record + FreeOffset);
    return sendRecord(command, record);
}

int IfFirmwareDownloader::getNameRecord(int command, char *name, int *size, int *free)
{
    char record[IspRecordSize];
    if (!name || !size || !free || readRecord(command, record) != 0)
        return -1;
    // The full 52-byte field is copied, with no terminator added.
    std::memcpy(name, record, IspNameSize);
    *size = int(qFromLittleEndian<quint32>(record + SizeOffset));
    *free = int(qFromLittleEndian<quint32>(record + FreeOffset));
    return 0;
}

int IfFirmwareDownloader::getIspFileStart(char *name, int *size, int *free)
{
    return getNameRecord(UVCCameraControl::HID_ISP_File_Start, name, size, free);
}

int IfFirmwareDownloader::setIspFileStart(char *name, int size, int free)
{
    return setNameRecord(UVCCameraControl::HID_ISP_File_Start, name, IspNameSize, size, free, false);
}

int IfFirmwareDownloader::getIspFileDownload(char *block)
{
    UVCCameraControl *uvc = control();
    // A local answer, so block is left untouched when the read fails.
    char answer[IspBlockSize];
    if (!uvc || !block || !uvc->getHIDISP_File_Download(answer))
        return -1;
    std::memcpy(block, answer, IspBlockSize);
    return 0;
}

int IfFirmwareDownloader::setIspFileDownload(char *block)
{
    UVCCameraControl *uvc = control();
    return uvc && block && uvc->setHIDISP_File_Download(block) ? 0 : -1;
}

int IfFirmwareDownloader::getIspFileEnd(char *name, int *size, int *free)
{
    const int result = getNameRecord(UVCCameraControl::HID_ISP_File_End, name, size, free);
    if (result == 0) {
        // Printed only up to the first zero byte or 52 bytes, since the field may have no
        // terminator.
        qCDebug(lcCapture, "name %s, size %d, free %d",
                QByteArray(name, bytesOfName(name, IspNameSize)).constData(), *size, *free);
    }
    return result;
}

int IfFirmwareDownloader::setIspFileEnd(char *name, int size, int free)
{
    // The name gets 51 bytes because byte 51 carries the end flag.
    return setNameRecord(UVCCameraControl::HID_ISP_File_End, name, EndNameBytes, size, free, true);
}

int IfFirmwareDownloader::getIspStart(int *status)
{
    char record[IspRecordSize];
    if (!status || readRecord(UVCCameraControl::HID_ISP_Start, record) != 0)
        return -1;
    *status = uchar(record[0]);
    return 0;
}

int IfFirmwareDownloader::setIspStart(char *data)
{
    return sendRecord(UVCCameraControl::HID_ISP_Start, data);
}

int IfFirmwareDownloader::getIspStop(int *status)
{
    char record[IspRecordSize];
    if (!status || readRecord(UVCCameraControl::HID_ISP_Stop, record) != 0)
        return -1;
    *status = uchar(record[0]);
    return 0;
}

int IfFirmwareDownloader::setIspStop(char *data)
{
    return sendRecord(UVCCameraControl::HID_ISP_Stop, data);
}

int IfFirmwareDownloader::getPeripheralPart(char *buffer, int offset)
{
    UVCCameraControl *uvc = control();
    char block[PeripheralVersionSize] = {};
    if (!uvc || !buffer || !uvc->getPeripheralVersion(block))
        return -1;
    // Copies 6 bytes from offset 0 (camera) or offset 6 (speaker) of the 12-byte block.
    std::memcpy(buffer, block + offset, PeripheralVersionSize / 2);
    return 0;
}

int IfFirmwareDownloader::getCamVersion(char *buffer)
{
    return getPeripheralPart(buffer, 0);
}

int IfFirmwareDownloader::getSpeakerVersion(char *buffer)
{
    return getPeripheralPart(buffer, PeripheralVersionSize / 2);
}

// Downloads.

QString IfFirmwareDownloader::saveFolder()
{
    // The user's own settings folder: a system-wide one is not writable without privileges here.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QorvZubi"),
                             QStringLiteral("zubi_app_info"));
    // The folder holding the INI file of those settings.
    return QFileInfo(settings.fileName()).absolutePath();
}

QString IfFirmwareDownloader::updateConfigPath()
{
    return saveFolder() + QLatin1Char('/') + QLatin1String(UpdateConfigName);
}

QString IfFirmwareDownloader::downloadsFolder()
{
    // Beside the saved files, so a finished download moves into place by a rename.
    return saveFolder() + QStringLiteral("/downloads");
}

QString IfFirmwareDownloader::sanitisedFileName(const QUrl &url)
{
    // Trace: path "/fw/.zubi v2!.bin" gives file name ".zubi v2!.bin", then ".zubiv2.bin" once
    // unsafe characters go, then "zubiv2.bin" once leading dots go.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString name = QFileInfo(url.path()).fileName();
    name.remove(unsafe);
    // No hidden file and no "." or "..".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name.truncate(MaxFileNameLength);
    // A path ending in "/" or "..", for example, leaves nothing and falls back to "download".
    return name.isEmpty() ? QStringLiteral("download") : name;
}

QNetworkAccessManager *IfFirmwareDownloader::networkManager()
{
    // Made by the first request, not with the downloader: the first manager of the process loads Qt's
    // network plug-ins. A child, so it goes after the destructor has ended every download.
    if (!m_networkManager)
        m_networkManager = new QNetworkAccessManager(this);
    return m_networkManager;
}

void IfFirmwareDownloader::doDownload(const QUrl &url)
{
    // Each start restarts the watchdog and clears any earlier cancel.
    m_watchdog->start();
    m_cancelled = false;
    // Made once and reused by every later download. If it could not be made, each download fails
    // through the queued path below.
    if (!m_downloads)
        m_downloads = new DownloadFolder(downloadsFolder(), m_log);
    const QString name = sanitisedFileName(url);
    // The manager is handed over by a callback, so it is created only when a request really
    // starts.
    auto *transfer = new BoundedDownload([this] { return networkManager(); }, this);
    transfer->setLimits(m_limits);
    transfer->setLogCategory(m_log);
    connect(transfer, &BoundedDownload::progress, this, &IfFirmwareDownloader::updateDownloadProgress);
    connect(transfer, &BoundedDownload::sslErrors, this, &IfFirmwareDownloader::sslErrors);
    connect(transfer, &BoundedDownload::finished, this,
            [this, transfer, name] { downloadFinished(transfer, name); });
    // Listed before start, so the queued failure path still finds it in downloadFinished.
    m_transfers.append(transfer);
    if (!m_downloads->isValid() || !transfer->start(url, m_downloads->filePath(name))) {
        // Reported like any other failed download: later, from the event loop.
        QMetaObject::invokeMethod(this, [this, transfer, name] { downloadFinished(transfer, name); },
                                  Qt::QueuedConnection);
    }
}

void IfFirmwareDownloader::setDownloadLimits(const DownloadLimits &limits)
{
    m_limits = limits;
}

void IfFirmwareDownloader::setProgressFlag(bool on)
{
    m_progressFlag = on;
}

bool IfFirmwareDownloader::checkNetworkAccessible() const
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        // Counts an interface that is up, is not loopback and has an address. This does not prove
        // the server can be reached.
        if (flags.testFlag(QNetworkInterface::IsUp) && !flags.testFlag(QNetworkInterface::IsLoopBack)
            && !interface.addressEntries().isEmpty()) {
            return true;
        }
    }
    return false;
}

void IfFirmwareDownloader::setWatchdogInterval(int milliseconds)
{
    m_watchdog->setInterval(milliseconds);
}

int IfFirmwareDownloader::watchdogInterval() const
{
    return m_watchdog->interval();
}

bool IfFirmwareDownloader::isWatchdogActive() const
{
    return m_watchdog->isActive();
}

void IfFirmwareDownloader::updateDownloadProgress(qint64 bytesRead, qint64 totalBytes)
{
    if (m_cancelled)
        return;
    // Data is flowing: the network is answering.
    if (!m_transfers.isEmpty())
        m_watchdog->start();
    // An unknown total comes as -1 and a total of 0 says nothing: both show 0.
    const int percent = totalBytes > 0 ? int(qBound<qint64>(0, bytesRead * 100 / totalBytes, 100)) : 0;
    emit sendPercentage(percent);
}

void IfFirmwareDownloader::sslErrors(QList<QSslError> errors)
{
    // Not ignored: the download fails and is reported as such (the transfer has logged them).
    Q_UNUSED(errors)
}

void IfFirmwareDownloader::onCancelDownloading()
{
    m_cancelled = true;
    m_watchdog->stop();
    // Iterates a copy, in case a finished handler run during abort removes transfers from the
    // list.
    const QList<BoundedDownload *> running = m_transfers;
    for (BoundedDownload *transfer : running)
        transfer->abort();
}

void IfFirmwareDownloader::onCheckNetworkTimerTimeout()
{
    // Stopped, so the signal comes once until a new download or new progress restarts the timer.
    m_watchdog->stop();
    emit networkNoResponding();
}

void IfFirmwareDownloader::downloadFinished(BoundedDownload *transfer, const QString &name)
{
    // A second finish for the same transfer, such as a queued failure plus its own signal, is
    // ignored, so each download reports once.
    if (!m_transfers.removeOne(transfer))
        return;
    if (m_transfers.isEmpty())
        m_watchdog->stop();
    // A cancelled download counts as failed even if its transfer completed.
    bool ok = !m_cancelled && transfer->result() == BoundedDownload::Succeeded;
    if (ok) {
        ok = saveToDisk(transfer, name);
    } else {
        qCWarning(m_log, "Firmware download of %s failed (%d)%s", qPrintable(name), int(transfer->result()),
                  m_cancelled ? ", cancelled" : "");
    }
    transfer->discard();
    // Deleted later because this may run inside the transfer's own finished signal.
    transfer->deleteLater();
    // Phase is 0 on failure, else the 1 or 2 set by saveToDisk.
    emit saveFileToDisk(ok, ok ? m_savePhase : 0);
}

bool IfFirmwareDownloader::saveToDisk(BoundedDownload *transfer, const QString &name)
{
    // The body is on disk already, beside its name in the session folder; it takes that name and then
    // moves over whatever an earlier download saved.
    const QString target = saveFolder() + QLatin1Char('/') + name;
    // The session folder lies below saveFolder(), so the rename moves the file within one folder
    // tree rather than copying it.
    if (!transfer->commit()
        || std::rename(QFile::encodeName(m_downloads->filePath(name)).constData(),
                       QFile::encodeName(target).constData()) != 0) {
        qCWarning(m_log, "Firmware download: cannot write %s", qPrintable(target));
        // On failure the partial file is removed so it does not stay in the session folder.
        QFile::remove(m_downloads->filePath(name));
        return false;
    }
    // 2 when the progress flag is on, otherwise 1.
    m_savePhase = m_progressFlag ? 2 : 1;
    return true;
}
