#include "desktop/onceanswer.h"

#include <QTimer>

namespace platform {

OnceAnswer::OnceAnswer(QObject *context, std::function<void()> then)
    : QObject(context)
    , m_then(std::move(then))
{
}

OnceAnswer *OnceAnswer::start(QObject *context, int boundMs, std::function<void()> then,
                              std::function<void()> atBound)
{
    auto *wait = new OnceAnswer(context, std::move(then));
    QTimer::singleShot(boundMs, wait, [wait, atBound = std::move(atBound)] {
        if (wait->m_answered)
            return;
        if (atBound)
            atBound();
        wait->answer();
    });
    return wait;
}

void OnceAnswer::answer()
{
    if (m_answered)
        return;
    m_answered = true;
    deleteLater();
    m_then();
}

} // namespace platform
