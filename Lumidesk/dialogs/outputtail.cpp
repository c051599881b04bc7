/*
 * Keeps a bounded tail of a program's output. append() splits the bytes at '\n', drops '\r', masks
 * control bytes and caps each line. endLine() files a finished line, counts it and drops the
 * oldest beyond MaxLines. lines() and totalLines() also include the unfinished current line.
 */
#include "dialogs/outputtail.h"

namespace {

// A terminal takes control characters as commands: they never reach the log or standard error.
char shown(char c)
{
    const uchar u = uchar(c);
    return (u < 0x20 && c != '\t') || u == 0x7f ? '?' : c;
}

} // namespace

void OutputTail::append(const QByteArray &output)
{
    for (const char c : output) {
        if (c == '\n') {
            endLine();
            continue;
        }
        if (c == '\r')
            continue;
        // Bytes past MaxLineBytes are dropped, and the flag makes the line end with "..." once it
        // is filed or read.
        if (m_current.size() < MaxLineBytes)
            m_current.append(shown(c));
        else
            m_currentCut = true;
    }
}

void OutputTail::endLine()
{
    if (m_currentCut)
        m_current.append("...");
    m_lines.append(m_current);
    m_current.clear();
    m_currentCut = false;
    ++m_ended;
    if (m_lines.size() > MaxLines)
        m_lines.removeFirst();
}

QList<QByteArray> OutputTail::lines() const
{
    QList<QByteArray> all = m_lines;
    if (!m_current.isEmpty() || m_currentCut) {
        all.append(m_currentCut ? m_current + "..." : m_current);
        if (all.size() > MaxLines)
            all.removeFirst();
    }
    return all;
}

qint64 OutputTail::totalLines() const
{
    return m_ended + (!m_current.isEmpty() || m_currentCut ? 1 : 0);
}

void OutputTail::clear()
{
    m_lines.clear();
    m_current.clear();
    m_currentCut = false;
    m_ended = 0;
}
