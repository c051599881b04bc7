#include "toolbar/stackingpolicy.h"

#include "common/lumidesklog.h"
#include "desktop/windowsystem.h"

#include <QSet>
#include <QWidget>
#include <QWindow>

#include <algorithm>

using platform::WindowSystem;

namespace {

const Journix::LogLevel StateLevel = Journix::LogLevel(4);

QList<QWidget *> flattened(const StackingPolicy::Tiers &tiers)
{
    QList<QWidget *> windows;
    for (const QList<QWidget *> &tier : tiers)
        windows.append(tier);
    return windows;
}

} // namespace

StackingPolicy::StackingPolicy(std::function<Tiers()> tiers, QObject *parent)
    : QObject(parent)
    , m_tiers(std::move(tiers))
{
    m_silence.setSingleShot(true);
    m_silence.setInterval(SilenceMs);
    connect(&m_silence, &QTimer::timeout, this, &StackingPolicy::verify);
}

void StackingPolicy::watch()
{
    // On the first look, after the windows are shown: the watch opens a connection of its own to the
    // display, which the program's start need not wait for.
    if (m_watching)
        return;
    m_watching = true;
    connect(WindowSystem::instance(), &WindowSystem::stackingChanged, this, &StackingPolicy::scheduleVerify);
    // Another manager may well take what this one would not.
    connect(WindowSystem::instance(), &WindowSystem::managerChanged, this, [this] {
        m_gaveUp = false;
        m_method = Method::Restack;
        m_tries = 0;
        check();
    });
}

void StackingPolicy::check()
{
    m_programChanged = true;
    scheduleVerify();
}

void StackingPolicy::scheduleVerify()
{
    // Once for all that happens in one pass of the event loop.
    if (m_verifyPending)
        return;
    m_verifyPending = true;
    QTimer::singleShot(0, this, [this] {
        m_verifyPending = false;
        verify();
    });
}

QList<int> StackingPolicy::levelsOf(const Tiers &tiers)
{
    QList<QWindow *> handles;
    for (QWidget *window : flattened(tiers))
        handles.append(window && window->isVisible() ? window->windowHandle() : nullptr);
    return WindowSystem::stackLevels(handles);
}

bool StackingPolicy::holds(const Tiers &tiers, const QList<int> &levels)
{
    int index = 0;
    int highestBelow = -1;
    for (const QList<QWidget *> &tier : tiers) {
        int highestHere = -1;
        for (int i = 0; i < tier.size(); ++i, ++index) {
            const int level = levels.at(index);
            if (level < 0)
                continue;
            if (level < highestBelow)
                return false;
            highestHere = qMax(highestHere, level);
        }
        highestBelow = qMax(highestBelow, highestHere);
    }
    return true;
}

void StackingPolicy::verify()
{
    watch();
    m_silence.stop();
    const Tiers tiers = m_tiers();
    const QList<int> levels = levelsOf(tiers);

    // Windows shown or hidden since the last look are the program's doing too.
    QSet<QWidget *> shown;
    const QList<QWidget *> windows = flattened(tiers);
    for (int i = 0; i < windows.size(); ++i) {
        if (levels.at(i) >= 0)
            shown.insert(windows.at(i));
    }
    if (shown != m_lastShown) {
        m_programChanged = true;
        m_lastShown = shown;
    }

    if (holds(tiers, levels)) {
        m_correctionPending = false;
        return;
    }
    if (m_gaveUp)
        return;
    const bool userActed = WindowSystem::lastUserActionTime() != m_userTimeAtCorrection;
    if (m_correctionPending) {
        // The manager did not do what it was asked, or undid it at once: it may not take restack
        // requests at all, but raises as the user's.
        ++m_tries;
        m_method = Method::RaiseAsUser;
    } else if (m_programChanged || userActed) {
        m_tries = 0;
    } else {
        // Put back, and undone again with nobody having done anything.
        ++m_tries;
    }
    m_programChanged = false;
    if (m_tries >= MaxTries) {
        giveUp();
        return;
    }
    correct(tiers, levels);
}

void StackingPolicy::correct(const Tiers &tiers, const QList<int> &levels)
{
    // The windows on the screen as they lie, bottom first; each move below is made on this list too,
    // so that the later tiers are judged against the order the earlier moves leave.
    struct Placed
    {
        QWidget *window;
        int tier;
    };
    QList<QPair<int, Placed>> byLevel;
    int index = 0;
    for (int tier = 0; tier < tiers.size(); ++tier) {
        for (QWidget *window : tiers.at(tier)) {
            if (levels.at(index) >= 0)
                byLevel.append({levels.at(index), Placed{window, tier}});
            ++index;
        }
    }
    std::sort(byLevel.begin(), byLevel.end(),
              [](const QPair<int, Placed> &a, const QPair<int, Placed> &b) { return a.first < b.first; });
    QList<Placed> stack;
    for (const auto &each : qAsConst(byLevel))
        stack.append(each.second);

    for (int tier = 1; tier < tiers.size(); ++tier) {
        // The highest window of the tiers below, and this tier's windows under it, lowest first.
        int reference = -1;
        for (int i = 0; i < stack.size(); ++i) {
            if (stack.at(i).tier < tier)
                reference = i;
        }
        if (reference < 0)
            continue;
        QList<Placed> under;
        for (int i = 0; i < reference; ++i) {
            if (stack.at(i).tier == tier)
                under.append(stack.at(i));
        }
        for (const Placed &moved : qAsConst(under)) {
            QWidget *sibling = stack.at(reference).window;
            const int from = std::find_if(stack.begin(), stack.end(),
                                          [&moved](const Placed &p) { return p.window == moved.window; })
                             - stack.begin();
            stack.removeAt(from);
            --reference;
            if (m_method == Method::Restack) {
                WindowSystem::restackAbove(moved.window->windowHandle(), sibling->windowHandle());
                stack.insert(reference + 1, moved);
                reference += 1;
            } else {
                WindowSystem::raiseAsUser(moved.window->windowHandle());
                stack.append(moved);
                reference = stack.size() - 1;
            }
        }
    }
    ++m_corrections;
    m_correctionPending = true;
    m_userTimeAtCorrection = WindowSystem::lastUserActionTime();
    m_silence.start();
}

void StackingPolicy::giveUp()
{
    m_gaveUp = true;
    m_correctionPending = false;
    _LumideskLog::log(StateLevel,
                      QStringLiteral("The window manager keeps its own order of the windows: no more corrections."));
}
