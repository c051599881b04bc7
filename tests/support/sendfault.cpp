/*
 * Replaces the C library's send for the whole process. Each call checks armed state shared with
 * `arm`, `disarm` and `struck`; for the chosen peer port, once the allowed number of sends has
 * passed, a single call fails with the chosen errno and disarms. Every other call goes to the next
 * send found through dlsym(RTLD_NEXT).
 */
#include "sendfault.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

struct Armed
{
    std::mutex mutex;
    int port = 0;
    int passing = 0;
    int error = 0;
    std::atomic<bool> armed{false};
    std::atomic<bool> struck{false};
};

Armed &armed()
{
    // Never deleted, so sends made while the process exits still find valid state.
    static Armed *const once = new Armed;
    return *once;
}

// Gives -1 for an unconnected socket or one that is neither IPv4 nor IPv6.
int peerPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

// Whether this send is the one to fail; counts it when it goes to the port.
bool strikes(int fd)
{
    Armed &a = armed();
    // A lock-free check first, so that sends made while disarmed skip getpeername and the mutex.
    if (!a.armed.load())
        return false;
    const int port = peerPort(fd);
    std::lock_guard<std::mutex> lock(a.mutex);
    if (!a.armed.load() || port != a.port)
        return false;
    // With passing 2, the first two sends to the port count it down to 0 and the third one fails.
    if (a.passing-- > 0)
        return false;
    a.armed = false;
    a.struck = true;
    return true;
}

} // namespace

void SendFault::arm(int port, int passing, int error)
{
    Armed &a = armed();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.port = port;
    a.passing = passing;
    a.error = error;
    a.struck = false;
    a.armed = true;
}

void SendFault::disarm()
{
    armed().armed = false;
}

bool SendFault::struck()
{
    return armed().struck.load();
}

extern "C" ssize_t send(int fd, const void *buffer, size_t length, int flags)
{
    using Send = ssize_t (*)(int, const void *, size_t, int);
    static const Send real = reinterpret_cast<Send>(::dlsym(RTLD_NEXT, "send"));
    if (strikes(fd)) {
        errno = armed().error;
        return -1;
    }
    return real(fd, buffer, length, flags);
}
