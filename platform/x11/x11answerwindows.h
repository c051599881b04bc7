#pragma once

#include <QHash>
#include <QVector>

#include <xcb/xcb.h>

namespace platform {

// The windows the window manager's answers come to: the program's own, never mapped, one for each
// question still awaiting its answer, so that an answer is known for its question's and a late one is
// never taken for a later question's. A window is free again once its question is answered; the
// manager answers in the order it was asked, so an answer also tells that every question asked before
// has had the only answer it will get.
class X11AnswerWindows
{
public:
    struct Question
    {
        // Counted from 1 in the order asked.
        quint64 number = 0;
        xcb_window_t window = XCB_WINDOW_NONE;
    };

    // Questions awaited at once beyond which the longest awaited gives its window up: a manager that
    // answers none of them is answering nothing at all.
    static constexpr int MostAwaited = 32;

    X11AnswerWindows(xcb_connection_t *connection, xcb_window_t root);
    ~X11AnswerWindows();
    X11AnswerWindows(const X11AnswerWindows &) = delete;
    X11AnswerWindows &operator=(const X11AnswerWindows &) = delete;

    // A new question and the window its answer is to come to, listened to for its properties.
    Question ask();
    // Whether the window is one of these.
    bool owns(xcb_window_t window) const;
    // The answer came to the window: the question it answers, or 0 for none awaited there.
    quint64 answered(xcb_window_t window);

private:
    xcb_window_t freeWindow();

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    quint64 m_asked = 0;
    // Each window with the question it awaits the answer to, 0 while free.
    QHash<xcb_window_t, quint64> m_windows;
};

} // namespace platform
