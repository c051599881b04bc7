#pragma once

// DrawletApp run beside the bar by the stacking test.

#include "toolbar/lumidesk.h"
#include "screenjudge.h"
#include "xdesktopread.h"

#include <QProcess>
#include <QTest>

const QString AnnotationTitle = QStringLiteral("DrawletApp - Annotation");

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

    // Its annotation toolbar (776 pixels long, whichever way it lies), when it is on the screen; 0
    // otherwise.
    quint32 annotationToolbar(const XDesktopRead &read) const
    {
        for (quint32 window : read.clientsOf(pid())) {
            const XDesktopRead::Window &each = read.windows.value(window);
            if (each.viewable && (each.geometry.width() == 776 || each.geometry.height() == 776))
                return window;
        }
        return 0;
    }

    // Where the close button at the far end of the annotation toolbar is on the screen.
    static QPoint closeButton(const QRect &toolbar)
    {
        return toolbar.topLeft() + (toolbar.height() > toolbar.width() ? QPoint(toolbar.width() / 2, 737 + 17)
                                                                        : QPoint(737 + 17, toolbar.height() / 2));
    }

private:
    QProcess m_process;
};
