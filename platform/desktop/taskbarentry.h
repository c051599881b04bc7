#pragma once

class QWidget;

namespace platform {

// Which windows of the program a taskbar (or window list) and a pager show: only those the program
// gives an entry, the windows that stand for it there. Every other top-level window it shows (its
// dialogs, notices and tool windows) belongs to one of those and is kept out, whenever and however
// often it is shown. Pop-up menus and tool tips bypass the window manager and are listed by none.
class TaskbarEntry
{
public:
    // From now on every top-level window the program shows stays out of the taskbar and the pager
    // unless it was given an entry. Once per program; giving an entry does it too.
    static void keepOutAllButEntries();
    // The window keeps its entry in the taskbar and the pager.
    static void give(QWidget *window);
    static bool hasEntry(const QWidget *window);

private:
    TaskbarEntry() = delete;
};

} // namespace platform
