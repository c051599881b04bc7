#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// A TCP relay on 127.0.0.1 between one RTMP publisher and a server, which keeps every byte the
// publisher sent and can stop taking them for a while, as a server starved of the processor does:
// the publisher's socket then fills and its writes block until their deadline cuts them part way.
// Its own threads carry the bytes, so the test's thread may block in the publisher meanwhile.
class RtmpRelay
{
public:
    RtmpRelay();
    ~RtmpRelay();
    RtmpRelay(const RtmpRelay &) = delete;
    RtmpRelay &operator=(const RtmpRelay &) = delete;

    // Relays the next connection to the server's port. False when no port can be had.
    bool start(int serverPort);
    // rtmp://127.0.0.1:<relay port>/<application>
    QString url(const QString &application) const;
    int port() const { return m_port; }

    // Stops reading what the publisher sends, and takes it up again.
    void pause();
    void resume();

    // Waits until the publisher has closed its connection and all it sent has been taken.
    bool waitForClose(int timeoutMs);
    // Everything the publisher sent, in order.
    QByteArray sent() const;

private:
    void relay(int serverPort);
    void carryPublished();
    void carryAnswers();
    bool stopping();

    int m_listener = -1;
    int m_publisher = -1;
    int m_server = -1;
    int m_port = 0;
    std::thread m_published;
    std::thread m_answers;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused = false;
    bool m_closed = false;
    bool m_stopping = false;
    QByteArray m_sent;
};
