#pragma once

// Everything the process writes to standard error (file descriptor 2) while one of these lives, kept
// in a file of its own for the test to read; standard error goes back where it went when it ends.
// Qt's messages reach it only through a handler that writes them there as Qt's default output does
// (writeMessage): under Qt Test they go to the test's log otherwise.

#include <QByteArray>
#include <QFile>
#include <QMessageLogContext>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        if (m_file.open())
            ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }

    bool isCapturing() const { return m_saved >= 0 && m_file.isOpen(); }

    // What was written so far.
    QByteArray text() const
    {
        std::fflush(stderr);
        QFile read(m_file.fileName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

    static void writeMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
        std::fputs(line.constData(), stderr);
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;

    Q_DISABLE_COPY(StandardErrorCapture)
};
