#pragma once

#include <QString>

#include <memory>

namespace platform {

class StartLock;

// The private folder that holds a run's stand-in files, "Lumidesk-files-XXXXXX" in the temporary
// folder. The run marks it as its own with the kernel's lock on a file inside, held until the process
// ends however it ends; the folder goes when the object does (at the program's end), and the folders of
// runs that ended without taking theirs along (killed, crashed) are removed by a later start once
// their lock is free.
class StandInFolder
{
public:
    static const char NamePrefix[];

    // Makes the folder; isValid() says whether that worked.
    StandInFolder();
    // Removes the folder and all in it.
    ~StandInFolder();
    StandInFolder(const StandInFolder &) = delete;
    StandInFolder &operator=(const StandInFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

    // Removes from parent the stand-in folders of this user whose run is gone; a folder of a run still
    // going, of another user, or a link in such a name is left alone. Returns how many went.
    static int removeStale(const QString &parent);
    // The same in the temporary folder, where the runs make theirs.
    static int removeStale();

private:
    bool make();
    static bool removeIfStale(const QString &folder);

    QString m_path;
    std::unique_ptr<StartLock> m_lock;
};

} // namespace platform
