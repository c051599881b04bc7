#pragma once

// What the toolbar tests share: the simulated devices, a toolbar made the way the program makes it,
// a scripted record and live panel on the real local command link, and readers for what the toolbar
// shows and reports.

#include "common/settingspath.h"
#include "core/platformbackend.h"
#include "desktop/desktoppaths.h"
#include "ipc/localsocketpath.h"
#include "linkrawsocket.h"
#include "notificationdialog.h"
#include "simulated/simulatedcamera.h"
#include "simulated/simulatedcameras.h"
#include "toolbar/link/localserver.h"
#include "toolbar/lumidesk.h"
#include "windowprobes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace toolbar {

// A record and live panel as DrawletApp's plug-in is: it connects to the toolbar's local server, greets,
// answers the question the toolbar then asks whether it is the panel, collects every other message and
// echoes the record and live commands as the panel does (a stop carries the seconds it counted), so a
// stop or pause that starts in the program takes effect.
class ScriptedPanel : public QObject
{
    Q_OBJECT

public:
    // Echoes the record and live commands and answers the time questions. A deaf panel (false) still
    // answers the question it is asked on connecting: it froze after it was served.
    bool echo = true;
    int seconds = 0;
    // Every answer and echo leaves this long after what it answers, as from a busy panel; 0: at once.
    int answerDelayMs = 0;

    ScriptedPanel() { connect(&m_link, &LinkRawSocket::messageReceived, this, &ScriptedPanel::receive); }

    // Greets on connecting, as the panel does: the toolbar serves a connection only once it has
    // answered the question the greeting brings.
    bool connectToToolbar()
    {
        if (!m_link.connectTo(platform::LocalSocketPath::fullPath(QString::fromLatin1(LocalServer::ServerName)),
                              3000))
            return false;
        m_asked = false;
        send(QString::fromLatin1(LocalServer::PanelGreeting));
        return true;
    }

    void disconnectFromToolbar() { m_link.socket()->disconnectFromServer(); }
    void send(const QString &text) { m_link.writeFrame(text); }

    // What the toolbar sent, the question it asks every connection aside.
    QStringList received() const { return m_received; }
    void clear() { m_received.clear(); }
    int count(const QString &text) const { return m_received.count(text); }
    // Lets everything the toolbar sent before this call arrive: the link keeps the order, so what has
    // not come once the marker has was never sent.
    bool settle(Lumidesk &bar)
    {
        const QString marker = QStringLiteral("test_marker/p") + QString::number(++m_markers);
        bar.localServer()->sendMessage(marker);
        return QTest::qWaitFor([&] { return m_received.contains(marker); }, 10000);
    }

    bool has(const QString &prefix) const
    {
        for (const QString &message : m_received) {
            if (message.startsWith(prefix))
                return true;
        }
        return false;
    }

private:
    void receive(const QString &text)
    {
        const QString withSeconds = QStringLiteral("/p") + QString::number(seconds);
        if (!m_asked && text == QLatin1String(LocalServer::PanelQuestion)) {
            m_asked = true;
            answer(text + withSeconds);
            return;
        }
        m_received.append(text);
        if (!echo)
            return;
        if (text == QLatin1String("cap_startRecord") || text == QLatin1String("cap_pauseRecord")
            || text == QLatin1String("cap_startLive"))
            answer(text);
        else if (text == QLatin1String("cap_stopRecord") || text == QLatin1String("cap_stopLive")
                 || text == QLatin1String("cap_getRecordTime") || text == QLatin1String("cap_getLiveTime"))
            answer(text + withSeconds);
    }

    void answer(const QString &text)
    {
        if (answerDelayMs <= 0)
            send(text);
        else
            QTimer::singleShot(answerDelayMs, this, [this, text] { send(text); });
    }

    LinkRawSocket m_link;
    QStringList m_received;
    bool m_asked = false;
    int m_markers = 0;
};

// Greets on a bare connection and answers the question that brings, as the panel does; true once the
// toolbar serves the connection (it is told the language).
inline bool showAsPanel(LinkRawSocket &peer)
{
    const int heard = peer.messages().size();
    peer.writeFrame(QLatin1String(LocalServer::PanelGreeting));
    if (!QTest::qWaitFor([&] { return peer.messages().mid(heard).contains(LocalServer::PanelQuestion); }, 10000))
        return false;
    peer.writeFrame(QLatin1String(LocalServer::PanelQuestion) + QStringLiteral("/p0"));
    const QRegularExpression language(QStringLiteral("^cap_changeLanguage/p"));
    return QTest::qWaitFor([&] { return !peer.messages().mid(heard).filter(language).isEmpty(); }, 10000);
}

inline void useSimulatedDevices()
{
    QApplication::setApplicationName(QStringLiteral("Lumidesk"));
    platform::PlatformBackend::select(platform::PlatformBackend::Simulated);
}

// Two simulated document cameras, and no other.
inline void plugTwoCameras()
{
    platform::SimulatedCameras *all = platform::SimulatedCameras::instance();
    for (const auto &each : all->cameras())
        all->unplug(each->info().uniqueId);
    all->plug(platform::SimulatedCamera::makeStandard(0x0815, 0x05100000u, QStringLiteral("Doc one")));
    all->plug(platform::SimulatedCamera::makeStandard(0x0701, 0x05200000u, QStringLiteral("Doc two")));
}

inline void writeSettings(const QVariantMap &values)
{
    QFile::remove(_GUID_SETTING_INI);
    QSettings settings(_GUID_SETTING_INI, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Guid/Enabled"), 0);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

inline QString tivlo(const QString &leaf)
{
    return platform::DesktopPaths::documentsFolder() + QStringLiteral("/Qorv/Tivlo/") + leaf;
}

// Runs what was queued to the receiver's thread before this call: queued calls run in the order they
// were posted, so what they would have done is done once this returns true.
inline bool runQueued(QObject &receiver)
{
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(&receiver, [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *ran; }, 10000);
}

// Waits until a timer of twice ms, started now, has fired: a timer of this thread started before with
// an interval of ms has fired by then, however late either ran.
inline bool outlastTimer(int ms)
{
    const auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(2 * ms, [fired] { *fired = true; });
    return QTest::qWaitFor([&] { return *fired; }, 2 * ms + 10000);
}

// Timers short enough for a test.
inline Lumidesk::Timing testTiming(int stopNoticeDelayMs = 200)
{
    Lumidesk::Timing timing;
    timing.stopNoticeDelayMs = stopNoticeDelayMs;
    timing.reconnectDelayMs = 300;
    // A scripted panel slow under load is not taken for a deaf one; the deadline's own tests set theirs.
    timing.panelEchoDeadlineMs = 60000;
    return timing;
}

// Stop notices the toolbar scheduled, held until the test lets them out: "not yet" is then what the
// test has seen, not a race with a timer. The list outlives this holder while the toolbar may still
// hand it a notice.
class HeldNotices
{
public:
    void holdFor(Lumidesk &bar)
    {
        Lumidesk::Timing timing = testTiming();
        timing.deferStopNotice = [held = m_held](std::function<void()> notice) { held->append(std::move(notice)); };
        bar.setTiming(timing);
    }

    int count() const { return int(m_held->size()); }

    void release()
    {
        const QList<std::function<void()>> held = std::move(*m_held);
        m_held->clear();
        for (const std::function<void()> &notice : held)
            notice();
    }

private:
    std::shared_ptr<QList<std::function<void()>>> m_held = std::make_shared<QList<std::function<void()>>>();
};

// A toolbar as the program shows it after start-up: frameless, on top, at its saved place, with
// timers short enough for a test.
inline std::unique_ptr<Lumidesk> makeToolbar(int stopNoticeDelayMs = 200)
{
    auto toolbar = std::make_unique<Lumidesk>();
    toolbar->setWindowFlags(Lumidesk::BarFlags);
    toolbar->setTiming(testTiming(stopNoticeDelayMs));
    // As the program's start has it: docked where it was closed as it is first shown.
    toolbar->loadLastPoint();
    toolbar->show();
    toolbar->followCameras();
    return toolbar;
}

} // namespace toolbar
