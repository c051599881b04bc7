/*
 * Matches lines of a walk's judging against a fixed table of known open cases, each narrowed by
 * desktop and by the action's name, and sets matched lines aside with the table's explanation.
 * withoutOpen goes through the lines in order, asks openOne about each line that is not stack
 * context, and keeps the rest. openOne takes the first table entry whose desktop list, action
 * pattern and line pattern all admit the line. strict() reads the environment on each call and,
 * when set, turns the whole filtering off so that every line is kept.
 */
#include "walkopenfaults.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace {

// An entry admits a line only when all three of its filters pass, and entries are tried in table
// order.
struct Open
{
    // Matched against one line of what did not hold.
    const char *pattern;
    // The desktops it is seen on; empty: every one.
    QStringList desktops;
    // The actions it is seen after (matched against the action's name); empty: any.
    const char *action;
    // The text openOne gives back, which withoutOpen quotes after the matched line as "(open:
    // ...)".
    const char *why;
};

// Built once, on the first call, as a function-local static, so every later call returns the same
// list.
const QList<Open> &table()
{
    // An empty desktop list admits every desktop and an empty action string admits any action; raw
    // string literals keep the regular expressions' backslashes as written.
    static const QList<Open> open = {
        {R"(^on the screen: camera \d \(0x[0-9a-f]+\): tiles mostly wrong)",
         {QStringLiteral("bare"), QStringLiteral("openbox"), QStringLiteral("icewm")}, "",
         "without a compositor the pen shows a still of the desktop; at times the still keeps black over a "
         "camera window where a pop-up of the pen, opened by the button that leaves mouse mode, was shown and "
         "held back (the still is taken some 20 ms after it went, before the camera window drew itself there "
         "again); as the pen leaves mouse mode its toolbar goes from under the pointer, which may bring a camera "
         "window's controls into the still (the bar going for the pen no longer does); a stroke of the layer "
         "drawn before a camera window came under it is counted against the picture in tiles where the controls "
         "leave only a sliver of the picture to judge; and the picture's moving frame counter, where it lies in "
         "the controls' area, is judged against a rendering of another frame"},
        {R"(lies under annotation layer on the screen$|^no way out: .* lies under 0x[0-9a-f]+ "DrawletApp - )"
         R"(Annotation"$|^on the screen: DrawletApp - (Annotation Toolbar|Colors|Line Style|Shapes|Capture) )",
         {QStringLiteral("icewm")}, "",
         "on icewm, once mouse mode was on, the layer taking the focus again (a colour picked, a stroke) lies "
         "over its toolbar and pop-ups on the server while icewm lists them the other way round (seen twice in some "
         "5800 fresh actions; the first 98 actions of the walk bench's seed 9501 replay it every time). In mouse "
         "mode they stand on their own and are made transient for the layer again once it has the focus, after "
         "icewm raised it over them. A shown window made transient for one lying over it is listed by icewm above "
         "its owner yet left under it on the server, where a restack request changes nothing (two plain windows "
         "show it); restacking it over its owner before it is made transient keeps those two in step, but not the "
         "replay"},
        {R"(^during the action the (small camera window lay|manager listed the small camera window) under the )"
         R"(large one)",
         {}, R"(^((camera settings|live settings|general settings|chooser): close|chooser: (no camera|one camera|two )"
             R"(cameras|picture in picture))$)",
         "in picture in picture the small camera window lies for a moment under the large one: as a dialog "
         "closes, the manager hands the focus back to the user's last window, the large one perhaps, and "
         "raises it before the order is put back (every time on icewm after a click on the large picture); as "
         "picture in picture is chosen again, the large one is shown first and the manager places the small "
         "one by its own rules (below the one it focused, mutter). Handing the focus to the small window as "
         "a dialog leaves (_NET_ACTIVE_WINDOW) mended icewm but made mutter list the small window above the "
         "bar; showing the small one only once the manager has taken in the large one did not hold"},
        {R"(^the user could not take it: camera \d's restore button at \d+,\d+ is not seen there: camera \d lies )"
         R"(there$)",
         {}, R"(^camera \d: restore$)",
         "two camera windows side by side, one maximised: after a dialog of the maximised one closed, the other "
         "lies over it, covering its title row (seen on openbox and picom in walks of seed 4, after the camera "
         "settings of the maximised one were opened and closed; the walks of the stop before ended earlier, at "
         "other open faults). The two lie in one tier of the order the program keeps, so nothing puts the "
         "maximised one back in front; not yet known whether the manager raises the other as it hands the focus "
         "back"},
        {R"(^during the action camera \d showed at .*, where it was neither before \(not on the screen\))", {},
         R"(^chooser: )",
         "a camera window given back from minimised by a layout choice shows for a moment a few pixels from where "
         "the manager then puts it (seen under load, not in replays, nor in 54 fresh walks of up to 150 actions "
         "under load on openbox, icewm, metacity, xfwm4, mutter and kwin_x11); not yet known: the window is "
         "placed while hidden, then shown anew once the manager let go of it, its flags set back from the "
         "dialog's a close gave it, which may map it with the place it had before"},
        {R"("DrawletApp - Annotation" asks for attention$)", {QStringLiteral("mutter")}, "",
         "on mutter the layer is at times marked as asking for attention as a stroke begins (ten times in some "
         "800 fresh actions, with two cameras and a camera's settings open, among others), though it no longer "
         "asks for the focus as the pointer passes over it and the press asks with its own time; not yet known"},
        {R"(^on the screen: camera settings \(0x[0-9a-f]+\): nothing of it shows: covered whole)",
         {QStringLiteral("icewm")}, R"(^camera \d: title row$)",
         "on icewm, in picture in picture after a swap, with the small camera window's settings open, a click "
         "on the other camera's title row leaves the dialog under both camera windows on the server "
         "(first 79 actions of the walk bench's seed 7402 on icewm); not yet known"},
        {R"(^on the screen: bar \(0x[0-9a-f]+\): tiles mostly wrong: \d+ see-through)", {QStringLiteral("kwin_x11")},
         R"(^camera \d: maximise$)",
         "on kwin_x11, once after a camera window was maximised under the bar, the screen showed the maximised "
         "camera window below the bar's translucent corners while the judge's read of the windows still had it "
         "at its former size (the desktop below): kwin's picture and the server's geometry read a moment apart"},
    };
    return open;
}

} // namespace

// With two entries matching, the earlier one wins; an entry whose non-empty desktop list lacks the
// desktop is skipped before any regular expression is built.
QString WalkOpenFaults::openOne(const QString &line, const QString &desktop, const QString &action)
{
    for (const Open &open : table()) {
        if (!open.desktops.isEmpty() && !open.desktops.contains(desktop))
            continue;
        // Testing *open.action looks only at the first character, so an empty action string skips
        // this match; otherwise the pattern is searched anywhere in the action's name unless it
        // anchors itself with ^ or $.
        if (*open.action && !QRegularExpression(QString::fromUtf8(open.action)).match(action).hasMatch())
            continue;
        // Both expressions are compiled anew for every entry and every line; nothing is cached
        // between calls.
        if (QRegularExpression(QString::fromUtf8(open.pattern)).match(line).hasMatch())
            return QString::fromUtf8(open.why);
    }
    // The empty text is how withoutOpen tells a line no entry admits from an open one.
    return QString();
}

QStringList WalkOpenFaults::withoutOpen(const QStringList &lines, const QString &desktop, const QString &action,
                                        QStringList *open)
{
    // In strict mode the lines come back untouched and *open is left as it was.
    if (strict())
        return lines;
    // The stacks the judge adds to an order's fault say where, not what: they go with the faults they follow.
    const auto context = [](const QString &line) {
        return line.startsWith(QLatin1String("the server's stack: "))
               || line.startsWith(QLatin1String("the manager's list: "));
    };
    QStringList faults;
    bool anyLeft = false;
    for (const QString &line : lines) {
        // Context lines are never matched against the table, so they are never set aside on their
        // own; they stay with the kept lines.
        const QString why = context(line) ? QString() : openOne(line, desktop, action);
        if (!why.isEmpty()) {
            // Outside strict mode the caller must pass a non-null open list, since it is appended
            // to here.
            open->append(QStringLiteral("%1 (open: %2)").arg(line, why));
            continue;
        }
        faults << line;
        // anyLeft becomes true only for a kept line that is not stack context.
        anyLeft = anyLeft || !context(line);
    }
    // When every real line was open, the context lines that came with them are dropped too: [A
    // open, "the server's stack: ..."] gives an empty list, while [A open, B, "the server's stack:
    // ..."] gives [B, "the server's stack: ..."].
    return anyLeft ? faults : QStringList();
}

bool WalkOpenFaults::strict()
{
    // qEnvironmentVariableIntValue yields 0 when the variable is unset or not an integer, so only
    // a positive number makes the run strict.
    return qEnvironmentVariableIntValue("LUMIDESK_WALK_STRICT") > 0;
}
