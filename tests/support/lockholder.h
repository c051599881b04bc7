#pragma once

// A lock on one of the programs' lock files held by another program: a child of the test takes the
// kernel's lock on the file and then runs /bin/sleep, which keeps it, as any process of the user could;
// or another program given, such as the test's own executable in a part that answers on a socket.

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class LockHolder
{
public:
    LockHolder() = default;
    ~LockHolder() { stop(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // True once the child runs the program (by default sleep) with the lock on path held.
    bool start(const QString &path, const QString &program = QStringLiteral("/bin/sleep"),
               const QStringList &arguments = {QStringLiteral("600")})
    {
        stop();
        const QByteArray native = QFile::encodeName(path);
        // Made before the fork: the child only makes system calls.
        std::vector<QByteArray> words{QFile::encodeName(program)};
        for (const QString &argument : arguments)
            words.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int exec[2];
        if (::pipe2(exec, O_CLOEXEC) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only what is safe between a fork and an exec. The lock's descriptor stays open across the
            // exec, and with it the lock.
            ::close(exec[0]);
            const int fd = ::open(native.constData(), O_RDWR | O_CREAT, 0600);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::execv(argv.front(), argv.data());
            const char failed = 'n';
            (void)!::write(exec[1], &failed, 1);
            ::_exit(1);
        }
        ::close(exec[1]);
        // The pipe closes at the exec, with nothing written: the program runs and holds the lock.
        char failed = 0;
        ssize_t got = -1;
        while (m_pid > 0 && (got = ::read(exec[0], &failed, 1)) < 0 && errno == EINTR) {
        }
        ::close(exec[0]);
        if (m_pid > 0 && got == 0)
            return true;
        stop();
        return false;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
    }

    qint64 pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
};
