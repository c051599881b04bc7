/*
 * A thread-local holds each thread's source; a Scope swaps its own in and puts the outer one back,
 * so Scopes nest.
 */
#include "logsource.h"

#include <utility>

namespace {

thread_local QByteArray currentSource;

} // namespace

LogSource::Scope::Scope(const QByteArray &source)
    : m_outer(std::exchange(currentSource, source))
{
}

LogSource::Scope::~Scope()
{
    currentSource = m_outer;
}

QByteArray LogSource::current()
{
    return currentSource;
}
