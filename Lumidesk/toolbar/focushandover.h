#pragma once

#include <QObject>

#include <functional>

class QWindow;

// Hands the focus on, as a window of the program that has it leaves the screen, to the window `next`
// names, before the window manager picks one itself: a manager raises the window it hands the focus to
// (icewm), and the one it picks, the user's last, may be one that must lie under another (in picture in
// picture the large camera window, under the small one). Watches every top-level window the program
// shows but menus and tips, which never take the focus from the manager.
class FocusHandOver : public QObject
{
public:
    FocusHandOver(std::function<QWindow *()> next, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<QWindow *()> m_next;
};
