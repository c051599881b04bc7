/*
 * Runs one bounded HTTP(S) download as a state machine driven by the transfer's signals and two
 * single-shot timers. start() resets the counters, opens a QSaveFile and calls request(), which
 * makes an HttpTransfer and wires its headers, data and end to checkHeaders, readAvailable and
 * replyFinished. Each arrival passes through checkDeadline, which ends the download on the
 * deadline or the rate window or else rearms the deadline timer, while each read chunk rearms the
 * silence timer. stop() records the first reason and aborts; judgeAnswer then follows a redirect
 * with a new request or calls finish, which drops a failed file and emits finished. commit() or
 * discard() decides the file's fate afterwards.
 */
#include "firmware/boundeddownload.h"

#include "capturelog.h"
#include "firmware/httptransfer.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>

#include <limits>

namespace {

qint64 monotonicMsecs()
{
    // The steady clock in milliseconds; only differences and sums of its readings are used.
    return QDeadlineTimer::current().deadline();
}

} // namespace

// The manager is captured as a pointer and handed out at each request.
BoundedDownload::BoundedDownload(QNetworkAccessManager *manager, QObject *parent)
    : BoundedDownload([manager] { return manager; }, parent)
{
}

BoundedDownload::BoundedDownload(ManagerProvider manager, QObject *parent)
    : QObject(parent),
      m_manager(std::move(manager)),
      m_silence(new QTimer(this)),
      m_deadline(new QTimer(this)),
      m_clock(monotonicMsecs)
{
    m_silence->setSingleShot(true);
    m_silence->setTimerType(Qt::PreciseTimer);
    // Ends the download as Silent; stop() ignores this if another reason came first.
    connect(m_silence, &QTimer::timeout, this, [this] {
        qCWarning(m_log, "No data for %d ms from %s, giving up", m_silenceMsecs,
                  m_reply ? qPrintable(m_reply->url().toDisplayString()) : "");
        stop(Silent);
    });
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer);
    // Each timeout reruns checkDeadline, which either ends the download or arms the timer again.
    connect(m_deadline, &QTimer::timeout, this, &BoundedDownload::checkDeadline);
}

BoundedDownload::~BoundedDownload()
{
    // Disconnecting first keeps the abort's end signal out of this object's slots while it is
    // destroyed.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // A file never committed is dropped, so only commit() ever leaves one behind.
    discard();
}

void BoundedDownload::setLimits(const DownloadLimits &limits)
{
    m_limits = limits;
}

void BoundedDownload::setSilenceLimit(int msecs)
{
    // A negative limit counts as 0, which turns the watchdog off at once; a new positive limit is
    // armed only by the next read or request.
    m_silenceMsecs = qMax(0, msecs);
    if (m_silenceMsecs == 0)
        m_silence->stop();
}

bool BoundedDownload::isSilenceWatchdogActive() const
{
    return m_silence->isActive();
}

void BoundedDownload::setLogCategory(LogCategory category)
{
    m_log = category ? category : lcCapture;
}

void BoundedDownload::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(monotonicMsecs);
}

bool BoundedDownload::start(const QUrl &url, const QString &targetPath)
{
    // A second start while one runs is refused and changes nothing.
    if (m_running)
        return false;
    // The previous download's uncommitted file and all counters are cleared before the address is
    // checked, so a refused start also leaves a clean state.
    discard();
    m_result = NotFinished;
    m_stopReason = NotFinished;
    m_hops = 0;
    m_receivedBytes = 0;
    m_bodyBytes = 0;
    m_answerStatus = 0;
    m_writeFailed = false;
    m_hash.reset();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCWarning(m_log, "Refused to download %s", qPrintable(url.toDisplayString()));
        m_result = Refused;
        return false;
    }
    m_file = new QSaveFile(targetPath);
    // An empty path counts as a file that cannot be made; the QSaveFile writes beside the target
    // until commit.
    if (targetPath.isEmpty() || !m_file->open(QIODevice::WriteOnly)) {
        discard();
        m_result = WriteFailed;
        return false;
    }
    m_running = true;
    m_startedAt = m_clock();
    // Rate counting begins only after the grace: started at 1000 ms with a grace of 5000, the
    // window begins at 6000.
    m_window = m_limits.hasRateWindow() ? RateWindow(m_startedAt + m_limits.graceMsecs, m_limits.rateWindowMsecs)
                                        : RateWindow();
    request(url);
    return true;
}

void BoundedDownload::request(const QUrl &url)
{
    // Not the manager's own reply, which takes a chunk size it cannot read for the end of the body;
    // the manager's proxy and the trust of Qt's default TLS configuration still apply (asked for only
    // over TLS, so that a plain download does not set up Qt's TLS).
    QNetworkAccessManager *const manager = m_manager();
    // The transfer gets the manager as parent; m_replyBytes and m_announced are per answer, while
    // m_receivedBytes spans every redirect.
    m_reply = new HttpTransfer(url, manager);
    m_reply->setProxy(manager->proxy());
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        m_reply->setCaCertificates(QSslConfiguration::defaultConfiguration().caCertificates());
    m_reply->setReadBufferSize(ReadBufferBytes);
    m_replyBytes = 0;
    m_announced = -1;
    connect(m_reply, &HttpTransfer::headersReceived, this, &BoundedDownload::checkHeaders);
    connect(m_reply, &HttpTransfer::readyRead, this, &BoundedDownload::readAvailable);
    connect(m_reply, &HttpTransfer::downloadProgress, this, &BoundedDownload::progress);
    connect(m_reply, &HttpTransfer::sslErrors, this, [this](const QList<QSslError> &errors) {
        // Not ignored: the answer fails.
        for (const QSslError &error : errors)
            qCWarning(m_log, "Download: %s", qPrintable(error.errorString()));
        emit sslErrors(errors);
    });
    connect(m_reply, &HttpTransfer::finished, this, &BoundedDownload::replyFinished);
    m_reply->start();
    // Armed before any byte, so the wait for the first one is covered too.
    if (m_silenceMsecs > 0)
        m_silence->start(m_silenceMsecs);
    // Arms the deadline timer from the first request on.
    checkDeadline();
}

void BoundedDownload::checkHeaders()
{
    if (!m_reply)
        return;
    // Only a 2xx body is the file: a redirect or an error page is judged now, before its body (which
    // could run up to the size limit) is waited for.
    if (status() >= 300) {
        judgeAnswer();
        return;
    }
    m_announced = m_reply->contentLength();
    // An announced length above the limit stops the download before a body byte is stored.
    if (m_announced > m_limits.maxBytes) {
        qCWarning(m_log, "%s announces %lld bytes, more than the %lld allowed",
                  qPrintable(m_reply->url().toDisplayString()), m_announced, m_limits.maxBytes);
        stop(TooLarge);
        return;
    }
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    // A compressed body would not be the file's bytes, so it is refused rather than stored.
    if (!encoding.isEmpty() && encoding != "identity") {
        qCWarning(m_log, "%s sent a %s body that was not asked for",
                  qPrintable(m_reply->url().toDisplayString()), encoding.constData());
        stop(Refused);
        return;
    }
    // allowedMsecs takes the larger of received and announced bytes, so a fresh announcement can
    // change the deadline.
    checkDeadline();
}

void BoundedDownload::readAvailable()
{
    while (m_reply && m_reply->bytesAvailable() > 0) {
        // Not rearmed while replyFinished drains the rest, since the answer is already over.
        if (m_silenceMsecs > 0 && !m_inReplyFinished)
            m_silence->start(m_silenceMsecs);
        const QByteArray data = m_reply->read(ReadBufferBytes);
        if (data.isEmpty())
            return;
        // Bytes of a redirect or error page count too: maxBytes 1000 and chunks of 600 and 600
        // give 1200 and stop as TooLarge, and the second chunk is never stored.
        m_replyBytes += data.size();
        m_receivedBytes += data.size();
        m_window.add(m_clock(), data.size());
        if (m_replyBytes > m_limits.maxBytes) {
            qCWarning(m_log, "%s sends more than the %lld bytes allowed",
                      qPrintable(m_reply->url().toDisplayString()), m_limits.maxBytes);
            stop(TooLarge);
            return;
        }
        // What the transport took of a redirect or an error page before its headers were judged.
        if (isSuccessStatus())
            storeBody(data);
        // False means the download was stopped, so reading goes no further.
        if (!checkDeadline())
            return;
    }
}

void BoundedDownload::storeBody(const QByteArray &data)
{
    // After the first short write nothing more is stored or hashed, and judge reports WriteFailed.
    if (!m_file || m_writeFailed)
        return;
    m_bodyBytes += data.size();
    m_hash.addData(data);
    if (m_file->write(data) != data.size())
        m_writeFailed = true;
}

bool BoundedDownload::checkDeadline()
{
    // Once stopped or not running nothing is judged, so a late timeout cannot stop twice.
    if (!m_running || m_stopReason != NotFinished)
        return false;
    const qint64 now = m_clock();
    // A negative allowance means no deadline; elapsed time runs from start(), across every
    // redirect.
    const qint64 allowed = m_limits.allowedMsecs(qMax(m_receivedBytes, m_announced));
    if (allowed >= 0 && now - m_startedAt >= allowed) {
        qCWarning(m_log, "Download of %s took longer than %lld ms, giving up",
                  m_reply ? qPrintable(m_reply->url().toDisplayString()) : "", allowed);
        stop(TimedOut);
        return false;
    }
    if (!keepsRate(now))
        return false;
    scheduleCheck(now, allowed);
    return true;
}

bool BoundedDownload::keepsRate(qint64 now)
{
    // Until the window is full, too few bytes cannot be judged.
    if (!m_window.isFull(now))
        return true;
    const qint64 arrived = m_window.bytesWithin(now);
    if (arrived >= m_limits.minimumWindowBytes())
        return true;
    qCWarning(m_log, "Download of %s brought %lld bytes in the last %d ms, fewer than %lld, giving up",
              m_reply ? qPrintable(m_reply->url().toDisplayString()) : "", arrived, m_limits.rateWindowMsecs,
              m_limits.minimumWindowBytes());
    stop(TooSlow);
    return false;
}

// Looks again when the deadline passes or the rate window next loses what it counts, whichever is
// first: between arrivals nothing else can change the verdict.
void BoundedDownload::scheduleCheck(qint64 now, qint64 allowed)
{
    // Absolute times: started at 1000 with 30000 allowed, at now 5000 with a window change at
    // 7000, next is min(31000, 7000) = 7000 and the timer waits 2000 ms.
    qint64 next = allowed >= 0 ? m_startedAt + allowed : -1;
    if (m_window.isValid())
        next = next < 0 ? m_window.nextChange(now) : qMin(next, m_window.nextChange(now));
    if (next < 0) {
        m_deadline->stop();
        return;
    }
    // A moment already past gives 0, and a far one is clamped to int's range.
    m_deadline->start(int(qBound<qint64>(0, next - now, std::numeric_limits<int>::max())));
}

void BoundedDownload::abort()
{
    stop(Cancelled);
}

void BoundedDownload::stop(Result reason)
{
    // Only the first reason is kept; without a reply there is nothing to stop.
    if (!m_reply || m_stopReason != NotFinished)
        return;
    m_stopReason = reason;
    m_silence->stop();
    m_deadline->stop();
    // A running answer ends at once, through replyFinished(); one that has finished already is being
    // judged right now, or is judged here.
    if (m_inReplyFinished)
        return;
    // Kept apart from m_reply because abort() may end the answer at once and clear or replace
    // m_reply.
    HttpTransfer *const stopped = m_reply;
    if (!stopped->isFinished())
        stopped->abort();
    // The transport reports the abort as the answer's end; should it not, the end is taken here.
    if (m_reply == stopped && m_running)
        replyFinished();
}

void BoundedDownload::replyFinished()
{
    // Guards against the end arriving again while a drain runs.
    if (!m_reply || m_inReplyFinished)
        return;
    // Drains what the transport still holds; the flag keeps the silence timer off and makes stop()
    // leave judging to judgeAnswer.
    m_inReplyFinished = true;
    readAvailable();
    m_inReplyFinished = false;
    judgeAnswer();
}

void BoundedDownload::judgeAnswer()
{
    // Recorded before the reply is released, since status() reads it.
    m_answerStatus = status();
    QUrl next;
    const Result outcome = judge(&next);
    if (outcome != NotFinished) {
        finish(outcome);
        return;
    }
    // Start time and m_receivedBytes carry over, so the deadline and size totals cover every hop.
    releaseReply();
    ++m_hops;
    request(next);
}

BoundedDownload::Result BoundedDownload::judge(QUrl *redirect) const
{
    // Whatever else the answer says, an answer that ended in an error (our own cancel or time-out
    // among them) ends the download: its redirect is never followed.
    if (m_stopReason != NotFinished)
        return m_stopReason;
    const QString where = m_reply->url().toDisplayString();
    if (m_reply->hasError()) {
        qCWarning(m_log, "Download of %s failed: %s", qPrintable(where), qPrintable(m_reply->errorString()));
        return Failed;
    }
    const int code = status();
    if (code >= 300 && code < 400) {
        *redirect = m_reply->redirectTarget();
        if (!redirect->isValid())
            return Failed;
        // m_hops counts the redirects followed, so with MaxRedirects 5 the sixth is refused.
        if (m_hops >= MaxRedirects || !isSafeRedirect(m_reply->url(), *redirect)) {
            qCWarning(m_log, "Refused the redirect from %s to %s", qPrintable(where),
                      qPrintable(redirect->toDisplayString()));
            return Refused;
        }
        return NotFinished;
    }
    if (!isSuccessStatus()) {
        qCWarning(m_log, "Download of %s answered %d", qPrintable(where), code);
        return Failed;
    }
    // -1 means no length was announced; otherwise a body cut short fails even on 2xx.
    if (m_announced >= 0 && m_announced != m_replyBytes) {
        qCWarning(m_log, "Download of %s ended after %lld of %lld bytes", qPrintable(where), m_replyBytes,
                  m_announced);
        return Failed;
    }
    // A complete 2xx answer still fails when the file could not be written.
    return m_writeFailed ? WriteFailed : Succeeded;
}

void BoundedDownload::finish(Result result)
{
    // Releasing first stops further signals from the answer before finished is emitted.
    releaseReply();
    m_silence->stop();
    m_deadline->stop();
    m_running = false;
    m_result = result;
    // Only a success keeps its file, waiting for commit() or discard().
    if (result != Succeeded)
        discard();
    emit finished(result == Succeeded);
}

void BoundedDownload::releaseReply()
{
    if (!m_reply)
        return;
    // Disconnected so the abort below does not run replyFinished again.
    disconnect(m_reply, nullptr, this, nullptr);
    // An answer judged on its headers still has its body coming: the connection drops it.
    if (!m_reply->isFinished())
        m_reply->abort();
    // Deleted later because this may run inside one of the transfer's own signals.
    m_reply->deleteLater();
    m_reply = nullptr;
}

bool BoundedDownload::commit()
{
    // A second call finds no file and returns false.
    if (m_result != Succeeded || !m_file)
        return false;
    // QSaveFile moves the written file to the target name; the object is deleted whether or not
    // that worked.
    const bool written = m_file->commit();
    delete m_file;
    m_file = nullptr;
    return written;
}

void BoundedDownload::discard()
{
    if (!m_file)
        return;
    // Cancelling before deleting drops the written file instead of moving it to the target name.
    m_file->cancelWriting();
    delete m_file;
    m_file = nullptr;
}

bool BoundedDownload::isSafeRedirect(const QUrl &from, const QUrl &to)
{
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    // https is accepted from any scheme; https to http and any other scheme are refused.
    if (toScheme == QLatin1String("https"))
        return true;
    return toScheme == QLatin1String("http") && fromScheme == QLatin1String("http");
}

int BoundedDownload::status() const
{
    // 0 when there is no answer, as answerStatus promises.
    return m_reply ? m_reply->status() : 0;
}

bool BoundedDownload::isSuccessStatus() const
{
    const int code = status();
    return code >= 200 && code < 300;
}
