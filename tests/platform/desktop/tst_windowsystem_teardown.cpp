// The window system's objects belong to the application they were made for, and go with it: a program
// that makes its application again (a test does) gets them made again for the new one, never the ones
// that went with the first.
#include "desktop/taskbarentry.h"
#include "desktop/windowsystem.h"
#include "x11/x11windowmanager.h"
#include "xmanagerview.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

using platform::TaskbarEntry;
using platform::WindowSystem;
using platform::X11WindowManager;

class TestWindowSystemTeardown : public QObject
{
    Q_OBJECT

private slots:
    void madeForThisApplication();
};

void TestWindowSystemTeardown::madeForThisApplication()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(WindowSystem::instance()->parent(), QCoreApplication::instance());
    QCOMPARE(X11WindowManager::instance()->parent(), QCoreApplication::instance());
    QVERIFY(!WindowSystem::managerRunning());

    // The watch that keeps dialogs out of the taskbar works in this application.
    TaskbarEntry::keepOutAllButEntries();
    QWidget owner;
    TaskbarEntry::give(&owner);
    owner.setGeometry(100, 100, 300, 200);
    owner.show();
    QWidget dialog(&owner, Qt::Dialog);
    dialog.setGeometry(450, 100, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(XManagerView::states(XManagerView::windowOf(&dialog)).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
}

int main(int argc, char *argv[])
{
    int failures = 0;
    for (int application = 0; application < 2; ++application) {
        QApplication app(argc, argv);
        TestWindowSystemTeardown test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}

#include "tst_windowsystem_teardown.moc"
