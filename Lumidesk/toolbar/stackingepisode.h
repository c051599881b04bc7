#pragma once

// What the stacking policy makes of what happens to the order of the program's windows: the episodes
// of putting the order back, as a state and one transition function. It knows nothing of windows or
// the window system; the policy looks, moves the windows and tells it what it saw and did, and does
// what it decides.
//
// An episode starts when the order is found wrong after the program changed its windows or the user
// acted: those are nobody's fault, and are put back at once. A correction is judged at the next look,
// or once the manager says it has handled it where it was asked to. Found wrong again with nobody
// having done anything, the correction did not hold: it is made again, by raising as the user's where
// the manager did not do what it was asked, and after MaxTries the episode is given up, said once in a
// run. Only the program's change or the user's action starts the next episode: an order seen holding
// and undone later, by nobody the program knows of, is a try of the same one.
class StackingEpisode
{
public:
    // Tries a correction this many times in a row, in one episode, before giving up.
    static constexpr int MaxTries = 3;

    enum class State {
        // The order held at the last look, or nothing was corrected yet.
        AtRest,
        // A correction is made and judged at the next look.
        Correcting,
        // A correction is made and judged once the manager has answered for it.
        AwaitingAnswer,
        // Corrections did not hold: none until the program or the user changes the windows.
        GivenUp,
    };

    enum class Event {
        // The program changed its windows (a layout, a swap, a pop-up); the windows it shows reach
        // the screen a little later, and are still this change.
        ProgramChanged,
        // A look found windows shown or hidden since the last one: the program's doing, unless it
        // said so already.
        ShowingChanged,
        // The user pressed a key or a button in the program since the last correction.
        UserActed,
        // The screen's stack changed.
        StackingChanged,
        // A look found the order as it must be ...
        OrderHolds,
        // ... or wrong.
        OrderBroken,
        // The manager was asked to answer once it has handled the correction just made.
        AnswerAsked,
        ManagerAnswered,
        // The wait for the correction's outcome is over: no answer came within its bound, or no
        // manager was asked and nothing changed.
        SilenceElapsed,
        // Another window manager took over (or none runs any more).
        ManagerChanged,
        // The manager says it takes no restack request (EWMH): corrections raise as the user's from
        // the first, which is no fall-back.
        RestacksRefused,
    };

    enum class Action {
        None,
        // Look at the order.
        Look,
        // Put the order back, with method().
        Correct,
        // Say that the episode is given up (once in a run).
        SayGivenUp,
    };

    // How a correction puts a window back: asking the manager for a restack, or raising the window as
    // the user's latest action would, for a manager that does not take such requests.
    enum class Method { Restack, RaiseAsUser };

    // The one transition: what `event` makes of the episode, and what is to be done now.
    Action on(Event event);

    State state() const { return m_state; }
    Method method() const { return m_method; }
    // Whether an answer of the manager's is still to come: until it comes, a look that finds the
    // order wrong with nobody having done anything decides nothing.
    bool awaitsAnswer() const { return m_answersAwaited > 0; }
    int corrections() const { return m_corrections; }
    int fallBacks() const { return m_fallBacks; }

private:
    Action decide();
    Action giveUp();

    State m_state = State::AtRest;
    Method m_method = Method::Restack;
    // Tries in a row within this episode.
    int m_tries = 0;
    // Answers asked for and not yet come (a new episode corrects without waiting for the last one's).
    int m_answersAwaited = 0;
    // The program changed its windows, or the user acted, since the last decision: the next
    // correction starts a new episode.
    bool m_newEpisodeDue = false;
    // The program said it changed its windows, and what it shows has not yet reached a look.
    bool m_showingAnnounced = false;
    int m_corrections = 0;
    int m_fallBacks = 0;
    int m_giveUps = 0;
};
