/*
 * Runs its action at most once, at the first answer() or when the single-shot timer fires, then
 * deletes itself.
 */
#include "desktop/onceanswer.h"

#include <QTimer>

namespace platform {

OnceAnswer::OnceAnswer(QObject *context, std::function<void()> then)
    : QObject(context)
    , m_then(std::move(then))
{
}

OnceAnswer *OnceAnswer::start(QObject *context, int boundMs, std::function<void()> then)
{
    auto *wait = new OnceAnswer(context, std::move(then));
    QTimer::singleShot(boundMs, wait, &OnceAnswer::answer);
    return wait;
}

void OnceAnswer::answer()
{
    if (m_answered)
        return;
    // Set before deleteLater and m_then, so a call made again from inside m_then returns at once.
    m_answered = true;
    deleteLater();
    m_then();
}

} // namespace platform
