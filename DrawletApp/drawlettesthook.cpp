/*
 * Answers a test driver over standard input and output, one command per line. A socket notifier on
 * stdin calls readCommand in the GUI thread, which dispatches to three static helpers that search
 * the top-level widgets by title or visibility and writes one flushed answer line. ShowingHeldBack
 * is a one-shot event filter: it sleeps the GUI thread at the window's next Show, then deletes
 * itself.
 */
#include "drawlettesthook.h"

#include "shapeselwidget.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSocketNotifier>
#include <QTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

// Stops the program at the window's next showing, after the toolkit told its widgets they are shown
// and before it asks the X server to map the window.
class ShowingHeldBack : public QObject
{
public:
    // The filter is parented to the window, so it is destroyed with it if the window goes first.
    ShowingHeldBack(QWidget *window, int ms)
        : QObject(window)
        , m_ms(ms)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Sleeping here blocks the whole GUI thread, so nothing else in the program runs
            // during the delay.
            QThread::msleep(ulong(m_ms));
            // The filter deletes itself after one Show, so only the next showing is delayed.
            deleteLater();
        }
        // Returning false lets the Show event continue on to the window.
        return false;
    }

private:
    int m_ms;
};

} // namespace

DrawletTestHook::DrawletTestHook(QObject *parent)
    : QObject(parent)
{
    // If stdin cannot be opened, no notifier is made and readCommand is never called.
    if (m_input.open(stdin, QIODevice::ReadOnly)) {
        m_notifier = new QSocketNotifier(m_input.handle(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &DrawletTestHook::readCommand);
    }
}

void DrawletTestHook::readCommand()
{
    // Each notification reads one line, and trimmed removes the newline.
    const QByteArray line = m_input.readLine().trimmed();
    // An empty line while input remains matches no command and is ignored.
    if (line.isEmpty() && m_input.atEnd()) {
        // The test went away: stop listening rather than spin on a closed input.
        m_notifier->setEnabled(false);
        return;
    }
    if (line.startsWith("render ")) {
        // mid(7) skips the seven characters of "render ".
        const int count = render(QString::fromLocal8Bit(line.mid(7)));
        std::printf("rendered %d\n", count);
        std::fflush(stdout);
    } else if (line.startsWith("hidetimer ")) {
        std::printf("hidetimer %s\n", hideTimerOf(QString::fromUtf8(line.mid(10))).constData());
        std::fflush(stdout);
    } else if (line.startsWith("late ")) {
        // "late 500 Pen" gives ms "500", and the title starts at 5 + 3 + 1 = 9, which gives "Pen".
        // A non-number gives a delay of 0.
        const QByteArray ms = line.mid(5).split(' ').value(0);
        const QString title = QString::fromUtf8(line.mid(5 + ms.size() + 1));
        const bool held = holdBack(title, ms.toInt());
        std::printf("late %s\n", held ? title.toUtf8().constData() : "none");
        std::fflush(stdout);
    }
}

bool DrawletTestHook::holdBack(const QString &title, int ms)
{
    // The first top-level widget whose title matches exactly is the one held back.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == title) {
            new ShowingHeldBack(widget, ms);
            return true;
        }
    }
    return false;
}

QByteArray DrawletTestHook::hideTimerOf(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A window counts only if its title matches and it contains a ShapeSelWidget; otherwise
        // the search goes on to the next window.
        const auto *content = widget->windowTitle() == title ? widget->findChild<drawlet::ui::ShapeSelWidget *>()
                                                             : nullptr;
        if (content)
            return content->hideTimer()->isActive() ? "running" : "idle";
    }
    return "none";
}

int DrawletTestHook::render(const QString &folder)
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The window that shows it now: the toolkit may have made the widget's native window anew since
        // the widget was given its id.
        const QWindow *window = widget->windowHandle();
        if (!widget->isVisible() || !window || !window->handle() || widget->windowType() == Qt::ToolTip)
            continue;
        // The image is converted to ARGB32 so the pixels outside the mask can be cleared to
        // transparent.
        QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRegion mask = widget->mask();
        if (!mask.isEmpty()) {
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            // Painting is clipped to the area outside the mask, and Clear mode then makes that
            // area transparent.
            painter.setClipRegion(QRegion(image.rect()) - mask);
            painter.fillRect(image.rect(), Qt::transparent);
        }
        // The file is named after the native window id in hex, so an id of 0x3a00007 gives
        // "3a00007.png".
        const QString name = QString::number(quint64(window->winId()), 16) + QStringLiteral(".png");
        // Only images that were saved successfully are counted.
        if (image.save(QDir(folder).filePath(name)))
            ++count;
    }
    return count;
}
