// The stacking policy's episodes, event by event: what each sequence of what the program, the user and
// the window manager did makes the policy do, and where the episode ends. The rows are the faults a
// mix-up of the episode's marks would cause: an undoing counted as the program's change (a fight that
// never ends), the program's or the user's change counted as an undoing (a give-up where the manager
// did nothing wrong), a give-up that outlives its episode or is said at each episode.
#include "toolbar/stackingepisode.h"

#include <QHash>
#include <QTest>

namespace {

using Event = StackingEpisode::Event;
using Action = StackingEpisode::Action;
using State = StackingEpisode::State;
using Method = StackingEpisode::Method;

const QHash<QString, Event> EventWords = {
    {QStringLiteral("program"), Event::ProgramChanged}, {QStringLiteral("shown"), Event::ShowingChanged},
    {QStringLiteral("user"), Event::UserActed},         {QStringLiteral("stack"), Event::StackingChanged},
    {QStringLiteral("holds"), Event::OrderHolds},       {QStringLiteral("broken"), Event::OrderBroken},
    {QStringLiteral("asked"), Event::AnswerAsked},      {QStringLiteral("answer"), Event::ManagerAnswered},
    {QStringLiteral("silence"), Event::SilenceElapsed}, {QStringLiteral("manager"), Event::ManagerChanged},
    {QStringLiteral("refused"), Event::RestacksRefused},
};

QString word(Action action)
{
    switch (action) {
    case Action::None:
        return QStringLiteral("-");
    case Action::Look:
        return QStringLiteral("look");
    case Action::Correct:
        return QStringLiteral("correct");
    case Action::SayGivenUp:
        return QStringLiteral("say");
    }
    return QStringLiteral("?");
}

QString word(State state)
{
    switch (state) {
    case State::AtRest:
        return QStringLiteral("at rest");
    case State::Correcting:
        return QStringLiteral("correcting");
    case State::AwaitingAnswer:
        return QStringLiteral("awaiting answer");
    case State::GivenUp:
        return QStringLiteral("given up");
    }
    return QStringLiteral("?");
}

} // namespace

class TestStackingEpisode : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
};

void TestStackingEpisode::transitions_data()
{
    // The events in order, what the episode says to do at each ("-" for nothing), and where it ends:
    // its state, corrections and fall-backs to raising as the user's, and the method it corrects with.
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("corrections");
    QTest::addColumn<int>("fallBacks");
    QTest::addColumn<bool>("restacks");

    QTest::newRow("undone three times: given up once, said once")
        << "program broken broken broken broken broken broken" << "look correct correct correct say - -"
        << "given up" << 3 << 1 << false;
    QTest::newRow("a click after a give-up starts a new episode, whose give-up goes unsaid")
        << "program broken broken broken broken user broken broken broken broken"
        << "look correct correct correct say - correct correct correct -" << "given up" << 6 << 1 << false;
    QTest::newRow("a change of the program's after a give-up starts a new episode")
        << "program broken broken broken broken broken program broken"
        << "look correct correct correct say - look correct" << "correcting" << 4 << 1 << false;
    QTest::newRow("the program's own burst of changes never counts as an undoing")
        << "program broken program broken program broken program broken program broken"
        << "look correct look correct look correct look correct look correct" << "correcting" << 5 << 0 << true;
    QTest::newRow("the user's clicks never count as an undoing")
        << "user broken user broken user broken user broken" << "- correct - correct - correct - correct"
        << "correcting" << 4 << 0 << true;
    // check() announced the window that comes up a pass later: still the same change.
    QTest::newRow("a showing the program announced is no second change")
        << "program broken shown broken broken broken" << "look correct - correct correct say" << "given up" << 3
        << 1 << false;
    QTest::newRow("a showing the program did not announce is a change of its own")
        << "program broken holds shown broken broken broken" << "look correct - - correct correct correct"
        << "correcting" << 4 << 1 << false;
    QTest::newRow("an announcement is for one showing only")
        << "program broken shown broken shown broken broken" << "look correct - correct - correct correct"
        << "correcting" << 4 << 1 << false;
    // A manager that undoes each correction a moment after the policy saw it hold is given up on too:
    // counted afresh at each hold, the fight would never end.
    QTest::newRow("a correction that held and is undone later is tried again, without falling back")
        << "program broken holds broken holds broken holds broken" << "look correct - correct - correct - say"
        << "given up" << 3 << 0 << true;
    QTest::newRow("given up, the order holding and broken again is the same episode")
        << "program broken broken broken broken holds broken" << "look correct correct correct say - -"
        << "given up" << 3 << 1 << false;
    QTest::newRow("given up, the user's click after the order held starts a new episode")
        << "program broken broken broken broken holds user broken" << "look correct correct correct say - - correct"
        << "correcting" << 4 << 1 << false;
    QTest::newRow("an undoing waits for the manager's answer")
        << "program broken asked broken stack broken answer broken" << "look correct - - look - look correct"
        << "correcting" << 2 << 1 << false;
    QTest::newRow("the bound stands in for an answer that never comes")
        << "program broken asked broken silence broken" << "look correct - - look correct" << "correcting" << 2 << 1
        << false;
    QTest::newRow("a correction seen holding before its answer is judged held")
        << "program broken asked holds broken answer broken" << "look correct - - - look correct" << "correcting"
        << 2 << 0 << true;
    QTest::newRow("a new episode corrects at once, and the look waits for both answers")
        << "program broken asked user broken asked answer answer" << "look correct - - correct - - look"
        << "correcting" << 2 << 0 << true;
    QTest::newRow("an answer nobody waits for changes nothing")
        << "answer program broken holds answer" << "- look correct - -" << "at rest" << 1 << 0 << true;
    QTest::newRow("another manager lifts the give-up and the fall-back")
        << "program broken broken broken broken manager broken" << "look correct correct correct say look correct"
        << "correcting" << 4 << 1 << true;
    // A manager that says it takes no restack request (xfwm4) is raised on from the first correction.
    QTest::newRow("restacks refused: raised on at once, which is no fall-back")
        << "program refused broken broken" << "look - correct correct" << "correcting" << 2 << 0 << false;
    QTest::newRow("another manager is asked for restacks again")
        << "program refused broken manager broken" << "look - correct look correct" << "correcting" << 2 << 0
        << true;
    QTest::newRow("another manager does not wait for the last one's answer")
        << "program broken asked manager broken broken" << "look correct - look correct correct" << "correcting" << 3
        << 1 << false;
}

void TestStackingEpisode::transitions()
{
    QFETCH(QString, events);
    QFETCH(QString, actions);
    QFETCH(QString, state);
    QFETCH(int, corrections);
    QFETCH(int, fallBacks);
    QFETCH(bool, restacks);

    StackingEpisode episode;
    QStringList done;
    for (const QString &name : events.split(QLatin1Char(' '))) {
        QVERIFY2(EventWords.contains(name), qPrintable(name));
        done << word(episode.on(EventWords.value(name)));
    }
    QCOMPARE(done.join(QLatin1Char(' ')), actions);
    QCOMPARE(word(episode.state()), state);
    QCOMPARE(episode.corrections(), corrections);
    QCOMPARE(episode.fallBacks(), fallBacks);
    QCOMPARE(episode.method() == Method::Restack, restacks);
    QCOMPARE(episode.awaitsAnswer(), episode.state() == State::AwaitingAnswer);
}

QTEST_APPLESS_MAIN(TestStackingEpisode)
#include "tst_toolbar_stackingepisode.moc"
