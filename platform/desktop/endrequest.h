#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns the signals that ask a program to end (SIGTERM from a logout or kill, SIGINT from Ctrl+C,
// SIGHUP from a closed terminal) into requested() on the event loop, so that the program ends the way
// its own close button ends it: recordings finished, settings saved, exit status 0. Without it the
// kernel ends the process on the spot, as if it had crashed.
//
// The handler only writes the signal's number into a pipe the object reads (the self-pipe way);
// whatever the program does about it runs on the thread that made the object, never inside the signal.
// One object at a time; its end gives the signals back to the kernel's default.
class EndRequest : public QObject
{
    Q_OBJECT

public:
    explicit EndRequest(QObject *parent = nullptr);
    ~EndRequest() override;

    // False when the signals could not be taken over; they then end the process as before.
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    // Emitted once for each signal received; a program that is already ending ignores the later ones.
    void requested(int signalNumber);

private:
    void readSignals();
    static void handler(int signalNumber);

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
