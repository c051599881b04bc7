#pragma once

// DrawletApp run beside the bar by the stacking test.

#include "toolbar/lumidesk.h"
#include "screenjudge.h"
#include "xdesktopread.h"
#include "xstackorder.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

const QString AnnotationTitle = QStringLiteral("DrawletApp - Annotation");
const QString ToolbarTitle = QStringLiteral("DrawletApp - Annotation Toolbar");
const QString PanelTitle = QStringLiteral("DrawletApp - Deskpad");
const QString CaptureTitle = QStringLiteral("DrawletApp - Capture");

// The real DrawletApp with its record-and-live panel, linked to the bar's own local server, for as long
// as the object lives.
class Drawlet
{
public:
    ~Drawlet()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Started, and its panel connected to the bar. Its test host renders its windows when asked, on its
    // standard input and output; what else it says goes to the test's.
    bool start(const Lumidesk &bar)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(DRAWLETAPP_PROGRAM), QStringList());
        return m_process.waitForStarted()
               && QTest::qWaitFor([&bar] { return bar.localServer()->isPanelConnected(); }, 20000);
    }

    qint64 pid() const { return m_process.processId(); }

    // Its windows on the screen, each with what it painted.
    QList<ScreenJudge::Window> shownWindows() { return ScreenJudge::windowsOf(&m_process, QStringLiteral("DrawletApp")); }

    // Its annotation window, when it is on the screen; 0 otherwise.
    quint32 annotationWindow(const XDesktopRead &read) const
    {
        for (quint32 window : read.clientsOf(pid())) {
            const XDesktopRead::Window &each = read.windows.value(window);
            if (each.title == AnnotationTitle && each.viewable)
                return window;
        }
        return 0;
    }

    // Its annotation toolbar (776 pixels long, whichever way it lies, 820 on the whiteboard with its
    // one more button), when it is on the screen; 0 otherwise.
    quint32 annotationToolbar(const XDesktopRead &read) const
    {
        for (quint32 window : read.clientsOf(pid())) {
            const XDesktopRead::Window &each = read.windows.value(window);
            const int length = qMax(each.geometry.width(), each.geometry.height());
            if (each.viewable && (length == 776 || length == WhiteboardLength))
                return window;
        }
        return 0;
    }

    // Where its annotation toolbar lies on the screen; null when it is not on the screen.
    QRect annotationToolbarPlace() const
    {
        const XDesktopRead read = XDesktopRead::take();
        return read.windows.value(annotationToolbar(read)).geometry;
    }

    // Its window of that title on the screen; 0 when none is.
    quint32 window(const XDesktopRead &read, const QString &title) const
    {
        for (quint32 window : read.clientsOf(pid())) {
            const XDesktopRead::Window &each = read.windows.value(window);
            if (each.title == title && each.viewable)
                return window;
        }
        return 0;
    }

    // Where its window of that title lies on the screen, and the root's child that holds it; null when it
    // is not on the screen.
    QPair<QRect, quint32> shownWindow(const QString &title) const
    {
        const XDesktopRead read = XDesktopRead::take();
        for (quint32 window : read.clientsOf(pid())) {
            const XDesktopRead::Window &each = read.windows.value(window);
            if (each.title == title && each.viewable)
                return {each.geometry, each.top};
        }
        return {};
    }

    // Whether its window of that title comes to lie uppermost at the point, where the user clicks it.
    bool seenAt(const QString &title, const QPoint &point) const
    {
        return QTest::qWaitFor([&] { return XStackOrder::topAt(point) == shownWindow(title).second; }, 20000);
    }

    // Whether the toolbar is the whiteboard's.
    static bool onWhiteboard(const QRect &toolbar) { return qMax(toolbar.width(), toolbar.height()) == WhiteboardLength; }

    // Where a button of the annotation toolbar is on the screen, by how far along the toolbar it begins:
    // the buttons, 44 square, stand 3 in from the frame's side at the top and left edges, 8 at the
    // bottom and right edges.
    static QPoint button(const QRect &toolbar, int along)
    {
        const bool vertical = toolbar.height() > toolbar.width();
        const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
        const bool far = vertical ? toolbar.center().x() > middle.x() : toolbar.center().y() > middle.y();
        const int across = (far ? 8 : 3) + 22;
        return toolbar.topLeft() + (vertical ? QPoint(across, along + 22) : QPoint(along + 22, across));
    }
    // How far along their buttons begin: the mouse mode first, the whiteboard second, the capture
    // fifth after a separator of 4, and off the whiteboard the pen seventh, after two separators of 4.
    static const int MouseAlong = 65;
    static const int WhiteboardAlong = 65 + 44;
    static const int CaptureAlong = 65 + 4 * 44 + 4;
    static const int PenAlong = 65 + 6 * 44 + 2 * 4;
    // The colours, the fourteenth button (the fifteenth on the whiteboard), after two separators of 4.
    static int colourAlong(const QRect &toolbar) { return 65 + (onWhiteboard(toolbar) ? 14 : 13) * 44 + 2 * 4; }
    // The line styles just before the colours, the shapes the tenth button (the eleventh on the whiteboard);
    // the capture one button further along on the whiteboard, which has the picture's button before it.
    static int lineStylesAlong(const QRect &toolbar) { return colourAlong(toolbar) - 44; }
    static int shapesAlong(const QRect &toolbar) { return 65 + (onWhiteboard(toolbar) ? 10 : 9) * 44 + 2 * 4; }
    static int captureAlong(const QRect &toolbar) { return CaptureAlong + (onWhiteboard(toolbar) ? 44 : 0); }

    // Where the close button at the far end of the annotation toolbar is on the screen.
    static QPoint closeButton(const QRect &toolbar)
    {
        const int along = qMax(toolbar.width(), toolbar.height()) - 39 + 17;
        return toolbar.topLeft() + (toolbar.height() > toolbar.width() ? QPoint(toolbar.width() / 2, along)
                                                                        : QPoint(along, toolbar.height() / 2));
    }

    // Where the close button of the record panel is on the screen, at the end of its title row.
    static QPoint panelCloseButton(const QRect &panel) { return panel.topLeft() + QPoint(193 + 11, 11); }

    // Where a colour of the colours' pop-up is on the screen: 44 square each, from 3 in, one after another.
    static QPoint colourEntry(const QRect &popUp, int entry)
    {
        return popUp.topLeft() + QPoint(3 + entry * 45 + 22, 3 + 22);
    }

private:
    static const int WhiteboardLength = 820;
    QProcess m_process;
};
