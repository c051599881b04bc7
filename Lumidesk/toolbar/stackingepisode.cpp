#include "toolbar/stackingepisode.h"

StackingEpisode::Action StackingEpisode::on(Event event)
{
    switch (event) {
    case Event::ProgramChanged:
        m_newEpisodeDue = true;
        m_showingAnnounced = true;
        return Action::Look;
    case Event::ShowingChanged:
        if (!m_showingAnnounced)
            m_newEpisodeDue = true;
        m_showingAnnounced = false;
        return Action::None;
    case Event::UserActed:
        m_newEpisodeDue = true;
        return Action::None;
    case Event::StackingChanged:
        return Action::Look;
    case Event::OrderHolds:
        // The correction held, for now. An undoing that comes later with nobody having done anything
        // is a try of this episode still: a manager that undoes each correction a moment after it held
        // is given up on as one that undoes it at once. Answers still to come are still waited for: the
        // manager may not be through with the requests yet.
        if (m_state != State::GivenUp)
            m_state = State::AtRest;
        m_showingAnnounced = false;
        return Action::None;
    case Event::OrderBroken:
        return decide();
    case Event::AnswerAsked:
        ++m_answersAwaited;
        m_state = State::AwaitingAnswer;
        return Action::None;
    case Event::ManagerAnswered:
        if (m_answersAwaited == 0 || --m_answersAwaited > 0)
            return Action::None;
        if (m_state == State::AwaitingAnswer)
            m_state = State::Correcting;
        return Action::Look;
    case Event::SilenceElapsed:
        // Past the bound, an answer still to come is no longer waited for.
        m_answersAwaited = 0;
        if (m_state == State::AwaitingAnswer)
            m_state = State::Correcting;
        return Action::Look;
    case Event::ManagerChanged:
        // Another manager may well take what this one would not; the program's windows are looked at
        // anew, as after a change of its own.
        m_answersAwaited = 0;
        m_state = State::AtRest;
        m_method = Method::Restack;
        m_tries = 0;
        return on(Event::ProgramChanged);
    case Event::RestacksRefused:
        m_method = Method::RaiseAsUser;
        return Action::None;
    }
    return Action::None;
}

StackingEpisode::Action StackingEpisode::decide()
{
    // A change of the program's or an action of the user starts a new episode, whatever became of the
    // last one: the manager may well keep the order this time.
    const bool newEpisode = m_newEpisodeDue;
    // What the manager makes of the last correction is judged once it has handled it.
    if (!newEpisode && m_answersAwaited > 0)
        return Action::None;
    m_newEpisodeDue = false;
    if (newEpisode) {
        m_tries = 0;
    } else if (m_state == State::GivenUp) {
        return Action::None;
    } else {
        // Put back, and undone again with nobody having done anything; or not done at all.
        ++m_tries;
        // The manager did not do what it was asked, or undid it at once: it may not take restack
        // requests at all, but raises as the user's.
        if (m_state == State::Correcting && m_method == Method::Restack) {
            m_method = Method::RaiseAsUser;
            ++m_fallBacks;
        }
    }
    if (m_tries >= MaxTries)
        return giveUp();
    m_state = State::Correcting;
    ++m_corrections;
    return Action::Correct;
}

StackingEpisode::Action StackingEpisode::giveUp()
{
    m_state = State::GivenUp;
    m_showingAnnounced = false;
    // Said once in a run: a manager that keeps its own order keeps it at every episode.
    return m_giveUps++ == 0 ? Action::SayGivenUp : Action::None;
}
