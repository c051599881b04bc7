#pragma once

#include <QByteArray>
#include <QList>

// The last lines a program printed, kept as they arrive, so that a failed step can be told readably
// and within bounds whatever it printed: at most MaxLines lines, each cut to MaxLineBytes, control
// characters (a terminal's escape sequences among them) shown as '?'. What came before is counted, not
// kept, so a program printing without end costs no memory.
class OutputTail
{
public:
    static constexpr int MaxLines = 20;
    static constexpr int MaxLineBytes = 200;

    void append(const QByteArray &output);
    // The kept lines, oldest first, the last one included even without its line end.
    QList<QByteArray> lines() const;
    // Every line printed so far, the kept ones and those before them.
    qint64 totalLines() const;
    void clear();

private:
    void endLine();

    QList<QByteArray> m_lines;
    QByteArray m_current;
    bool m_currentCut = false;
    qint64 m_ended = 0;
};
