#pragma once

#include <functional>

namespace platform {

// A program without its X display: none at the start (started over ssh, from a console, with a
// DISPLAY that names no server), or the server going away while it runs (a logout that takes the
// server with it, a crashed server). Qt meets either on its own connection and ends the process
// there: at the start with an abort and a core dump after a word about reinstalling the program, later
// with exit() from inside its event loop while the program's threads still run, which leaves the
// recording under way unfinished and may crash in the static destructors.
//
// Qt says either in a message first, on the GUI thread, before it ends the process. The guard is a
// message handler that passes every message on to the handler below it and acts on those: at the
// start it says in one line that no X11 display was found, or that the server there refused the
// connection (with the server's reason), and ends with status 1; later, once the
// toolkit's connection is seen broken, it says in one line that the display went away, runs the
// program's own end and ends with status 1. That end runs on the GUI thread inside Qt's event
// dispatch, where the event loop must not run again (a nested loop would meet the broken connection
// and exit there): it does its work directly (recordings finished, threads stopped, logs closed) and
// returns. It runs inside the message handler, where Qt hands any message straight to its default
// output past every handler: what it reports it writes to the program's log itself; the terminal, which
// had its one line, gets nothing more.
class DisplayLoss
{
public:
    // Before the application object is made, with main()'s arguments (a -platform or -display there
    // is Qt's, as it reads them) and the program's name for the lines it prints. Messages made while
    // the application object is made are held back until started(), and so is what the libraries
    // write on standard error themselves (libxcb's words of a refusing server): a start that finds no
    // display prints nothing but the one line.
    static void guardStart(int argc, char **argv, const char *program);
    // Right after the application object is made: the messages held back go on, and from now on a
    // display that goes away ends the process as above (with no end of the program's own until one is
    // given).
    static void started();

    // Gives the program's end for as long as the object lives. Unless the guard is the process's
    // message handler already, it becomes it, above the one installed since: a handler installed
    // later that passes messages on (as Lumidesk's log does) must therefore come after this object,
    // and one that does not (as DrawletApp's log file) before it. Its going hands the messages back to
    // the handler below.
    explicit DisplayLoss(std::function<void()> end);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss &) = delete;
    DisplayLoss &operator=(const DisplayLoss &) = delete;
};

} // namespace platform
