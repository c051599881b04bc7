#pragma once

#include <QFile>
#include <QObject>

class QSocketNotifier;

// Lets a test see what the program painted, to hold it against what the screen shows. It exists only in
// the test build of the program (DrawletAppTestHost), never in the installed one. It reads commands
// from standard input: "render <folder>" writes what each shown top-level window painted into the
// folder as <window id in hex>.png, the window's size, see-through where the window is (transparent
// pixels, and what lies outside its shape), then prints "rendered <count>" on standard output;
// "late <ms> <title>" holds the next showing of the top-level window of that title back from the
// screen for that long, as a machine too busy to run the program meanwhile does: what the program does
// as it shows the window happens at once, the window comes on the screen later. It prints "late <title>"
// once it holds it, or "late none" when no window has that title. "hidetimer <title>" tells whether the
// pop-up of that title counts down the time it stays without the pointer on it: "hidetimer running",
// "hidetimer idle", or "hidetimer none" when no pop-up has that title.
class DrawletTestHook : public QObject
{
    Q_OBJECT

public:
    explicit DrawletTestHook(QObject *parent = nullptr);

private slots:
    void readCommand();

private:
    static int render(const QString &folder);
    static bool holdBack(const QString &title, int ms);
    static QByteArray hideTimerOf(const QString &title);

    QFile m_input;
    QSocketNotifier *m_notifier = nullptr;
};
