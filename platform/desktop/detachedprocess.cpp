#include "desktop/detachedprocess.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform {

namespace {

// posix_spawn's options, released on every way out.
struct SpawnOptions {
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;

    SpawnOptions()
    {
        posix_spawn_file_actions_init(&files);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnOptions()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
    }
    SpawnOptions(const SpawnOptions &) = delete;
    SpawnOptions &operator=(const SpawnOptions &) = delete;
};

// The child's standard error: the writing end of a pipe, or nowhere without one.
int prepare(SpawnOptions *options, int errors)
{
    int failed = posix_spawn_file_actions_addopen(&options->files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!failed) {
        failed = errors >= 0 ? posix_spawn_file_actions_adddup2(&options->files, errors, STDERR_FILENO)
                             : posix_spawn_file_actions_addopen(&options->files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (failed)
        return failed;
    // Nothing this program blocks or handles carries over: the child starts with every signal
    // unblocked and at its default.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&options->attributes, &none);
    posix_spawnattr_setsigdefault(&options->attributes, &all);
    return posix_spawnattr_setflags(&options->attributes,
                                    POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

void collectWhenItEnds(pid_t pid)
{
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Reads what a started program writes on standard error and hands it on a line at a time, until the
// program and whatever it started with the same standard error have all closed it.
class ErrorLineReader : public QObject
{
public:
    ErrorLineReader(int fd, QObject *context, DetachedProcess::ErrorLine errorLine)
        : QObject(context)
        , m_fd(fd)
        , m_errorLine(std::move(errorLine))
        , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
    }
    ~ErrorLineReader() override { ::close(m_fd); }

private:
    // At most a pipe's worth at a time: a program that writes without end does not hold up this
    // thread's other work.
    void readAvailable()
    {
        char buffer[4096];
        for (int round = 0; round < 16; ++round) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got > 0) {
                take(buffer, got);
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else if (got < 0 && errno == EAGAIN) {
                return;
            } else {
                if (!m_line.isEmpty() || m_cut)
                    endLine();
                m_notifier->setEnabled(false);
                deleteLater();
                return;
            }
        }
    }

    void take(const char *bytes, ssize_t size)
    {
        for (ssize_t i = 0; i < size; ++i) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            if (byte == '\n')
                endLine();
            else if (m_line.size() >= DetachedProcess::MaxErrorLineBytes)
                m_cut = true;
            else
                m_line.append(byte < 0x20 || byte == 0x7f ? '?' : char(byte));
        }
    }

    void endLine()
    {
        if (m_cut)
            m_line.append("...");
        m_errorLine(m_line);
        m_line.clear();
        m_cut = false;
    }

    int m_fd;
    DetachedProcess::ErrorLine m_errorLine;
    QSocketNotifier *m_notifier;
    QByteArray m_line;
    bool m_cut = false;
};

qint64 spawn(const QString &program, const QStringList &arguments, QString *error, int errors)
{
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words{path};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    SpawnOptions options;
    int failed = prepare(&options, errors);
    pid_t pid = -1;
    if (!failed)
        failed = posix_spawn(&pid, path.constData(), &options.files, &options.attributes, argv.data(), environ);
    if (failed) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failed));
        return -1;
    }
    collectWhenItEnds(pid);
    return pid;
}

} // namespace

qint64 DetachedProcess::start(const QString &program, const QStringList &arguments, QString *error)
{
    return spawn(program, arguments, error, -1);
}

qint64 DetachedProcess::start(const QString &program, const QStringList &arguments, QString *error, QObject *context,
                              ErrorLine errorLine)
{
    // Both ends never block: this program reads in its event loop, and the other one, should this one
    // be busy, loses what it writes rather than waits. Neither end is inherited by anything else
    // started meanwhile; the child gets its own copy as standard error.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return spawn(program, arguments, error, -1);
    const qint64 pid = spawn(program, arguments, error, ends[1]);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return pid;
    }
    new ErrorLineReader(ends[0], context, std::move(errorLine));
    return pid;
}

} // namespace platform
