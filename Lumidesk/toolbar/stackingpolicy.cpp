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
    // Past the bound, an answer still to come is no longer waited for.
    connect(&m_silence, &QTimer::timeout, this, [this] {
        m_answersAwaited = 0;
        verify();
    });
}

void StackingPolicy::watch()
{
    // On the first look, after the windows are shown: the watch asks the server about the manager,
    // which the program's start need not wait for.
    if (m_watching)
        return;
    m_watching = true;
    connect(WindowSystem::instance(), &WindowSystem::stackingChanged, this, &StackingPolicy::scheduleVerify);
    connect(WindowSystem::instance(), &WindowSystem::managerAnswered, this, [this] {
        if (m_answersAwaited == 0)
            return;
        if (--m_answersAwaited == 0) {
            m_silence.stop();
            scheduleVerify();
        }
    });
    // Another manager may well take what this one would not.
    connect(WindowSystem::instance(), &WindowSystem::managerChanged, this, [this] {
        m_answersAwaited = 0;
        m_gaveUp = false;
        m_method = Method::Restack;
        m_tries = 0;
        check();
    });
}

void StackingPolicy::check()
{
    m_programChanged = true;
    // A window the program shows reaches the screen a little later: that is still this change.
    m_showingAnnounced = true;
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
    noteShown(tiers, levels);
    if (holds(tiers, levels)) {
        endEpisode();
        return;
    }
    if (worthCorrecting())
        correct(tiers, levels);
}

void StackingPolicy::noteShown(const Tiers &tiers, const QList<int> &levels)
{
    // Windows shown or hidden since the last look are the program's doing too, unless it said so.
    QSet<QWidget *> shown;
    const QList<QWidget *> windows = flattened(tiers);
    for (int i = 0; i < windows.size(); ++i) {
        if (levels.at(i) >= 0)
            shown.insert(windows.at(i));
    }
    if (shown == m_lastShown)
        return;
    if (!m_showingAnnounced)
        m_programChanged = true;
    m_showingAnnounced = false;
    m_lastShown = shown;
}

void StackingPolicy::endEpisode()
{
    // The order holds: a later undoing starts counting afresh.
    m_correctionPending = false;
    m_gaveUp = false;
    m_showingAnnounced = false;
    m_tries = 0;
}

bool StackingPolicy::worthCorrecting()
{
    // A change of the program's or an action of the user starts a new episode, whatever became of the
    // last one: the manager may well keep the order this time.
    const bool userActed = WindowSystem::lastUserActionTime() != m_userTimeAtCorrection;
    const bool newEpisode = m_programChanged || userActed;
    // What the manager makes of the last correction is judged once it has handled it.
    if (!newEpisode && m_answersAwaited > 0)
        return false;
    m_programChanged = false;
    if (newEpisode) {
        m_tries = 0;
        m_gaveUp = false;
    } else if (m_gaveUp) {
        return false;
    } else {
        // Put back, and undone again with nobody having done anything; or not done at all.
        ++m_tries;
        // The manager did not do what it was asked, or undid it at once: it may not take restack
        // requests at all, but raises as the user's.
        if (m_correctionPending && m_method == Method::Restack) {
            m_method = Method::RaiseAsUser;
            ++m_fallBacks;
        }
    }
    if (m_tries >= MaxTries) {
        giveUp();
        return false;
    }
    return true;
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
    // A manager is asked to answer once it has handled the correction, however busy it is: the order
    // is judged then. The silence bounds the wait for a manager that does not answer.
    if (WindowSystem::askManagerToAnswer()) {
        ++m_answersAwaited;
        m_silence.start(AnswerBoundMs);
    } else {
        m_silence.start(SilenceMs);
    }
}

void StackingPolicy::giveUp()
{
    m_gaveUp = true;
    m_correctionPending = false;
    m_showingAnnounced = false;
    // Said once in a run: a manager that keeps its own order keeps it at every episode.
    if (m_giveUpsSaid++ == 0)
        _LumideskLog::log(StateLevel, QStringLiteral("The window manager keeps its own order of the windows: no "
                                                     "more corrections until the program or the user changes them."));
}

void StackingPolicy::raiseWithinTier(QWidget *window, const QList<QWidget *> &dialogs)
{
    if (!window || !window->windowHandle())
        return;
    const Tiers tiers = m_tiers();
    int tier = -1;
    for (int i = 0; i < tiers.size() && tier < 0; ++i) {
        if (tiers.at(i).contains(window))
            tier = i;
    }
    QList<QWidget *> above;
    for (int i = tier + 1; tier >= 0 && i < tiers.size(); ++i)
        above.append(tiers.at(i));
    QList<QWindow *> handles;
    for (QWidget *each : qAsConst(above))
        handles.append(each->isVisible() ? each->windowHandle() : nullptr);
    const QList<int> levels = WindowSystem::stackLevels(handles);
    QWidget *ceiling = nullptr;
    int lowest = -1;
    for (int i = 0; i < above.size(); ++i) {
        if (levels.at(i) >= 0 && (lowest < 0 || levels.at(i) < lowest)) {
            lowest = levels.at(i);
            ceiling = above.at(i);
        }
    }
    if (ceiling)
        WindowSystem::restackBelow(window->windowHandle(), ceiling->windowHandle());
    else
        WindowSystem::restackAbove(window->windowHandle(), nullptr);
    QWidget *under = window;
    for (QWidget *dialog : dialogs) {
        if (!dialog->windowHandle())
            continue;
        WindowSystem::restackAbove(dialog->windowHandle(), under->windowHandle());
        under = dialog;
    }
}
