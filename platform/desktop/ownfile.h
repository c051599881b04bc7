#pragma once

#include <QString>

namespace platform {

// Opens a file the program appends to as its own, a log: what lies at the path must be a regular file
// of this user, or nothing yet (then it is made, private to the user). A symbolic link there is never
// followed and a named pipe or a device is never waited on: the path is opened with O_NOFOLLOW and
// O_NONBLOCK, and what was opened is judged by fstat, so nothing swapped in between a look and the
// open is ever written to.
class OwnFile
{
public:
    // The open descriptor (O_WRONLY | O_APPEND | O_CLOEXEC), or -1 with *refusal saying why: another
    // kind of thing or another user's file is in the place, or it cannot be opened. The caller owns
    // the descriptor.
    static int openForAppend(const QString &path, const QString &role, QString *refusal);

private:
    OwnFile() = delete;
};

} // namespace platform
