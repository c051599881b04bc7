#include "x11/x11answerwindows.h"

#include <algorithm>

namespace platform {

X11AnswerWindows::X11AnswerWindows(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root)
{
}

// A window whose answer is still to come is destroyed too: the manager's late answer to it fails on
// the manager's side, which expects that of windows of programs that may end at any time (ICCCM).
X11AnswerWindows::~X11AnswerWindows()
{
    for (auto each = m_windows.cbegin(); each != m_windows.cend(); ++each)
        xcb_destroy_window(m_connection, each.key());
    if (!m_windows.isEmpty())
        xcb_flush(m_connection);
}

X11AnswerWindows::Question X11AnswerWindows::ask()
{
    const xcb_window_t window = freeWindow();
    m_windows.insert(window, ++m_asked);
    return {m_asked, window};
}

bool X11AnswerWindows::owns(xcb_window_t window) const
{
    return window != XCB_WINDOW_NONE && m_windows.contains(window);
}

quint64 X11AnswerWindows::answered(xcb_window_t window)
{
    const quint64 question = m_windows.value(window);
    if (question == 0)
        return 0;
    for (auto each = m_windows.begin(); each != m_windows.end(); ++each) {
        if (each.value() <= question)
            each.value() = 0;
    }
    return question;
}

xcb_window_t X11AnswerWindows::freeWindow()
{
    const auto isFree = [](quint64 question) { return question == 0; };
    const auto free = std::find_if(m_windows.begin(), m_windows.end(), isFree);
    if (free != m_windows.end())
        return free.key();
    if (m_windows.size() >= MostAwaited) {
        const auto oldest = std::min_element(m_windows.begin(), m_windows.end());
        return oldest.key();
    }
    const xcb_window_t window = xcb_generate_id(m_connection);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return window;
}

} // namespace platform
