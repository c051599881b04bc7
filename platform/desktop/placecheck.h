#pragma once

#include <QString>

namespace platform {

// How the programs judge a place in the file system they mean to use as their own (a settings file,
// the start lock, a local socket and its lock): what lies there, in the words of a message, and whose
// it is. Another user's file is never ours to use or to clear away, even where we could (root can).
class PlaceCheck
{
public:
    enum Links { LinkItself, LinkTarget };

    // Looks at what lies at path: a symbolic link itself, or what it leads to.
    explicit PlaceCheck(const QString &path, Links links = LinkItself);
    // Looks at what an open descriptor refers to, named path in messages: what was opened may not be
    // what was looked at a moment before.
    PlaceCheck(int fd, const QString &path);

    // Nothing lies there (nor, for a path, a folder on the way to it).
    bool isFree() const { return m_error != 0 && m_free; }
    // Why the place could not be looked at, naming it by role when one is given; empty when it could,
    // or when it is free.
    QString failure(const QString &role = QString()) const;

    bool isRegularFile() const;
    bool isFolder() const;
    bool isSymbolicLink() const;
    bool isOurs() const;

    // What lies there: "a folder", "a named pipe", "a regular file"...
    QString kind() const;
    // "<kind> is in the place of <role> <path>".
    QString kindRefusal(const QString &role) const;
    // "<kind> of another user (uid N) is in the place of <role> <path>", or empty when the place is free
    // or ours.
    QString ownerRefusal(const QString &role) const;
    // For a place that must hold a regular file of this user or nothing (a lock): why it cannot, or
    // empty when it can.
    QString ownFileRefusal(const QString &role) const;

private:
    void record(int result);

    QString m_path;
    int m_error = 0;
    bool m_free = false;
    uint m_mode = 0;
    uint m_owner = 0;
};

} // namespace platform
