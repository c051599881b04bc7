#include "toolbar/stackingpolicy.h"

#include "common/lumidesklog.h"
#include "desktop/onceanswer.h"
#include "desktop/windowsystem.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>

using platform::WindowSystem;

namespace {

const Journix::LogLevel StateLevel = Journix::LogLevel(4);

QList<StackingPolicy::Window> flattened(const StackingPolicy::Tiers &tiers)
{
    QList<StackingPolicy::Window> windows;
    for (const QList<StackingPolicy::Window> &tier : tiers)
        windows.append(tier);
    return windows;
}

} // namespace

using Event = StackingEpisode::Event;
using Action = StackingEpisode::Action;

StackingPolicy::StackingPolicy(std::function<Tiers()> tiers, QObject *parent)
    : QObject(parent)
    , m_tiers(std::move(tiers))
{
    m_look.setSingleShot(true);
    m_look.setInterval(0);
    connect(&m_look, &QTimer::timeout, this, &StackingPolicy::verify);
    m_silence.setSingleShot(true);
    m_silence.setInterval(SilenceMs);
    connect(&m_silence, &QTimer::timeout, this, [this] {
        // Past the bound, the answers still to come are no longer waited for.
        m_questions.clear();
        if (m_episode.on(Event::SilenceElapsed) == Action::Look)
            verify();
        tellIfAtRest();
    });
}

void StackingPolicy::watch()
{
    // On the first look, after the windows are shown: the watch asks the server about the manager,
    // which the program's start need not wait for.
    if (m_watching)
        return;
    m_watching = true;
    connect(WindowSystem::instance(), &WindowSystem::stackingChanged, this, [this] { tell(Event::StackingChanged); });
    connect(WindowSystem::instance(), &WindowSystem::managerAnswered, this, [this](quint64 answered) {
        // Only the answers to the policy's own questions, or to later ones: others of the program ask
        // too, and an answer to a question asked before a correction says nothing of it.
        while (!m_questions.isEmpty() && m_questions.first() <= answered) {
            m_questions.removeFirst();
            if (m_episode.on(Event::ManagerAnswered) == Action::Look) {
                m_silence.stop();
                m_look.start();
            }
        }
        tellIfAtRest();
    });
    connect(WindowSystem::instance(), &WindowSystem::managerChanged, this, [this] {
        m_questions.clear();
        tell(Event::ManagerChanged);
    });
}

void StackingPolicy::check()
{
    tell(Event::ProgramChanged);
}

void StackingPolicy::tell(StackingEpisode::Event event)
{
    // Once for all that happens in one pass of the event loop.
    if (m_episode.on(event) == Action::Look && !m_look.isActive())
        m_look.start();
}

WId StackingPolicy::idOf(const Window &window)
{
    if (!window.widget)
        return window.id;
    return window.widget->isVisible() && window.widget->windowHandle() ? window.widget->windowHandle()->winId() : 0;
}

QList<int> StackingPolicy::levelsOf(const QList<Window> &windows)
{
    QList<WId> ids;
    for (const Window &window : windows)
        ids.append(idOf(window));
    return WindowSystem::stackLevelsById(ids);
}

QList<int> StackingPolicy::levelsOf(const Tiers &tiers)
{
    return levelsOf(flattened(tiers));
}

bool StackingPolicy::holds(const Tiers &tiers, const QList<int> &levels)
{
    int index = 0;
    int highestBelow = -1;
    for (const QList<Window> &tier : tiers) {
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
    // A window the manager has yet to take in is placed by it when it does (on top of its layer, as a
    // rule): the order is judged once the manager has taken in every window shown, so that the windows
    // of a layout, taken in one by one by a busy manager, cost one correction and not one each.
    if (m_awaitingManager)
        return;
    // At once where the manager has caught up.
    m_awaitingManager = true;
    WindowSystem::whenSettled(shownWindows(), this, [this] {
        m_awaitingManager = false;
        look();
        tellIfAtRest();
    });
}

void StackingPolicy::tellIfAtRest()
{
    if (!lookPending())
        emit atRest();
}

void StackingPolicy::whenAtRest(QObject *context, std::function<void()> then, int boundMs)
{
    platform::OnceAnswer *wait = platform::OnceAnswer::start(context, boundMs, std::move(then));
    // What the manager did before its answer reaches the policy as a change of the stack: a burst the
    // watch tells of a little later, then a look on the next pass of the event loop.
    const auto answerAtRest = [this, wait] {
        if (!lookPending() && !WindowSystem::stackingChangePending())
            wait->answer();
    };
    WindowSystem::whenManagerCaughtUp(wait, [this, wait, answerAtRest] {
        connect(this, &StackingPolicy::atRest, wait, answerAtRest);
        connect(WindowSystem::instance(), &WindowSystem::stackingChanged, wait, answerAtRest, Qt::QueuedConnection);
        answerAtRest();
    }, boundMs);
}

QList<QWindow *> StackingPolicy::shownWindows() const
{
    // The program's own: another program's windows are that program's to wait for.
    QList<QWindow *> shown;
    for (const Window &window : flattened(m_tiers())) {
        if (window.widget && window.widget->isVisible() && window.widget->windowHandle())
            shown.append(window.widget->windowHandle());
    }
    return shown;
}

void StackingPolicy::look()
{
    m_silence.stop();
    const Tiers tiers = m_tiers();
    const QList<int> levels = levelsOf(tiers);
    if (shownChanged(tiers, levels))
        m_episode.on(Event::ShowingChanged);
    if (holds(tiers, levels)) {
        m_episode.on(Event::OrderHolds);
        return;
    }
    if (WindowSystem::lastUserActionTime() != m_userTimeAtCorrection)
        m_episode.on(Event::UserActed);
    if (!WindowSystem::managerTakesRestacks())
        m_episode.on(Event::RestacksRefused);
    switch (m_episode.on(Event::OrderBroken)) {
    case Action::Correct:
        correct(tiers, levels);
        break;
    case Action::SayGivenUp:
        sayGivenUp();
        break;
    default:
        break;
    }
}

bool StackingPolicy::shownChanged(const Tiers &tiers, const QList<int> &levels)
{
    QList<Window> shown;
    const QList<Window> windows = flattened(tiers);
    for (int i = 0; i < windows.size(); ++i) {
        if (levels.at(i) >= 0)
            shown.append(windows.at(i));
    }
    const bool same = shown.size() == m_lastShown.size()
                      && std::all_of(shown.cbegin(), shown.cend(),
                                     [this](const Window &window) { return m_lastShown.contains(window); });
    if (same)
        return false;
    m_lastShown = shown;
    return true;
}

void StackingPolicy::correct(const Tiers &tiers, const QList<int> &levels)
{
    // The windows on the screen as they lie, bottom first; each move below is made on this list too,
    // so that the later tiers are judged against the order the earlier moves leave.
    QList<QPair<int, Placed>> byLevel;
    int index = 0;
    for (int tier = 0; tier < tiers.size(); ++tier) {
        for (const Window &window : tiers.at(tier)) {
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

    const bool restacking = m_episode.method() == StackingEpisode::Method::Restack;
    // Another program's window that did not go over the program's own where the manager was asked (kwin
    // keeps the windows of the program the user works in over another's) is not raised as the user's:
    // that is no request of the user's, and kwin marks the window as asking for attention for it. Where
    // the manager takes restacks, the program's own go directly under it instead, which kwin does not
    // refuse a program for its own windows.
    const bool lowering = !restacking && WindowSystem::managerTakesRestacks();
    for (int tier = 1; tier < tiers.size(); ++tier) {
        // This tier's windows under the highest window of the tiers below, lowest first.
        QList<Placed> under;
        for (int i = 0; i < highestBelowTier(stack, tier); ++i) {
            if (stack.at(i).tier == tier)
                under.append(stack.at(i));
        }
        for (const Placed &moved : qAsConst(under)) {
            const int from = std::find_if(stack.cbegin(), stack.cend(),
                                          [&moved](const Placed &p) { return p.window == moved.window; })
                             - stack.cbegin();
            const int reference = highestBelowTier(stack, tier);
            if (from > reference || (lowering && lowerOwnBelow(stack, from, tier)))
                continue;
            const Window sibling = stack.at(reference).window;
            stack.removeAt(from);
            if (restacking) {
                restack(moved.window, sibling, true);
                stack.insert(reference, moved);
            } else {
                raiseAsUser(moved.window);
                stack.append(moved);
            }
        }
    }
    m_userTimeAtCorrection = WindowSystem::lastUserActionTime();
    // A manager is asked to answer once it has handled the correction, however busy it is: the order
    // is judged then. The silence bounds the wait for a manager that does not answer.
    if (const quint64 question = WindowSystem::askManagerToAnswer()) {
        m_questions.append(question);
        m_episode.on(Event::AnswerAsked);
        m_silence.start(AnswerBoundMs);
    } else {
        m_silence.start(SilenceMs);
    }
}

int StackingPolicy::highestBelowTier(const QList<Placed> &stack, int tier)
{
    int highest = -1;
    for (int i = 0; i < stack.size(); ++i) {
        if (stack.at(i).tier < tier)
            highest = i;
    }
    return highest;
}

bool StackingPolicy::lowerOwnBelow(QList<Placed> &stack, int foreignAt, int tier)
{
    // The program's windows that must lie under the other program's window go directly below it, lowest
    // first, which keeps their order among themselves.
    const Window foreign = stack.at(foreignAt).window;
    if (foreign.widget)
        return false;
    QList<int> over;
    for (int i = foreignAt + 1; i < stack.size(); ++i) {
        if (stack.at(i).tier < tier) {
            if (!stack.at(i).window.widget)
                return false;
            over.append(i);
        }
    }
    if (over.isEmpty())
        return false;
    // Taken from above the foreign window, whose index stays; then each goes in directly under it.
    QList<Placed> lowered;
    for (int i = over.size() - 1; i >= 0; --i)
        lowered.prepend(stack.takeAt(over.at(i)));
    for (const Placed &each : qAsConst(lowered)) {
        restack(each.window, foreign, false);
        stack.insert(foreignAt++, each);
    }
    return true;
}

void StackingPolicy::restack(const Window &window, const Window &sibling, bool above)
{
    // The program's own windows through their handles, as ever; with another program's, by the ids.
    if (window.widget && !sibling.id) {
        QWindow *handle = window.widget->windowHandle();
        QWindow *siblingHandle = sibling.widget ? sibling.widget->windowHandle() : nullptr;
        if (above)
            WindowSystem::restackAbove(handle, siblingHandle);
        else
            WindowSystem::restackBelow(handle, siblingHandle);
    } else if (above) {
        WindowSystem::restackAboveById(idOf(window), idOf(sibling));
    } else {
        WindowSystem::restackBelowById(idOf(window), idOf(sibling));
    }
}

void StackingPolicy::raiseAsUser(const Window &window)
{
    if (window.widget)
        WindowSystem::raiseAsUser(window.widget->windowHandle());
    else
        WindowSystem::raiseAsUserById(window.id);
}

void StackingPolicy::sayGivenUp()
{
    _LumideskLog::log(StateLevel, QStringLiteral("The window manager keeps its own order of the windows: no more "
                                                 "corrections until the program or the user changes them."));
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
    QList<Window> above;
    for (int i = tier + 1; tier >= 0 && i < tiers.size(); ++i)
        above.append(tiers.at(i));
    const QList<int> levels = levelsOf(above);
    int ceiling = -1;
    for (int i = 0; i < above.size(); ++i) {
        if (levels.at(i) >= 0 && (ceiling < 0 || levels.at(i) < levels.at(ceiling)))
            ceiling = i;
    }
    restack(window, ceiling >= 0 ? above.at(ceiling) : Window(), ceiling < 0);
    QWidget *under = window;
    for (QWidget *dialog : dialogs) {
        if (!dialog->windowHandle())
            continue;
        WindowSystem::restackAbove(dialog->windowHandle(), under->windowHandle());
        under = dialog;
    }
}
