#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>

#include <memory>

class AutoSerialFileLogger;
class Lumidesk;
class NavigationDialog;
class QWindow;

// What main() does around the event loop: logging up, stand-in folders of ended runs cleared away, the
// toolbar and the first-run guide made and shown, DrawletApp started once the first of them is on
// screen; and, when the object goes, logging down and the toolbar deleted. The application object
// must exist and carry its name before this is made.
class LumideskStartup : public QObject
{
    Q_OBJECT

public:
    LumideskStartup();
    ~LumideskStartup() override;

    Lumidesk *toolbar() const { return m_toolbar; }
    // Why this start cannot go on, empty while it can: a toolbar whose link to DrawletApp cannot be
    // served is never shown, nor DrawletApp started; the log says what is in the link's way.
    QString refusal() const { return m_refusal; }
    // The first-run guide, made when first needed: its pictures cost a start that skips it.
    NavigationDialog *guide();
    AutoSerialFileLogger *logger() const { return m_logger.get(); }
    int logLevel() const { return m_logLevel; }

    // Ends the program's session as the toolbar's close button does, without the event loop, for a
    // program whose X display went away: the close path runs (settings saved), the toolbar goes (the
    // recording under way finished up to its last frame) and the log is closed. Nothing of the
    // program's windows is shown again.
    void endWithoutDisplay();

public slots:
    // Ends the program as the toolbar's close button does, for a signal that asks it to end: the
    // close path (recording finished, settings saved) runs once, and the event loop ends with 0.
    void end(int signalNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void readFontsMeanwhile();
    static void loadImageFormatsMeanwhile();
    static void removeStaleStandInsMeanwhile();
    void startLogging();
    void tellWhatIsNotKept();
    static void tell(const QString &reason);
    static QString unwritableFolderOnTheWay(const QString &folder);
    void createWindows();
    void startDrawletAfterFirstFrame(QWidget *first);
    void startDrawlet();
    void takeDown();

    std::unique_ptr<AutoSerialFileLogger> m_logger;
    std::unique_ptr<QSettings> m_settings;
    Lumidesk *m_toolbar = nullptr;
    NavigationDialog *m_guide = nullptr;
    QPointer<QWindow> m_firstWindow;
    QString m_refusal;
    bool m_drawletStarted = false;
    bool m_ending = false;
    int m_logLevel = 4;
};
