#pragma once

#include <QObject>

#include <functional>

namespace platform {

// A wait that is answered once: by the first call of answer(), made by whatever it waits for, or when
// its bound has passed, whichever comes first; not at all once `context` is gone. What it waits for is
// connected with the wait as the receiver's context, so that it goes with the wait, which goes once
// answered.
class OnceAnswer : public QObject
{
public:
    static OnceAnswer *start(QObject *context, int boundMs, std::function<void()> then);

    void answer();

private:
    OnceAnswer(QObject *context, std::function<void()> then);

    std::function<void()> m_then;
    bool m_answered = false;
};

} // namespace platform
