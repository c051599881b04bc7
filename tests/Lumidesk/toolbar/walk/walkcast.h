#pragma once

// Who is who on the screen for the walker: the windows the model names (the bar, its chooser, the camera
// windows, the pen's layer and toolbar, their pop-ups and dialogs), found as a user tells them apart: the
// main program's by its own widgets' windows (it runs in the test's process), DrawletApp's by the titles
// its windows carry. Which of them must be on the screen is the model's word, not the programs'.

#include "walkstate.h"

#include <QList>
#include <QRect>
#include <QString>

class CameraMainWidget;
class Lumidesk;
class QWidget;
class WalkScreenRead;

class WalkCast
{
public:
    enum Tier { Camera, CameraDialog, Bar, BarPopUp, Layer, AnnotationToolbar, AnnotationPopUp };

    struct Member
    {
        QString name;
        quint32 id = 0;
        Tier tier = Bar;
        // The main program's widget; null for DrawletApp's windows.
        const QWidget *widget = nullptr;
        // The camera window's number, for a camera window and its dialogs.
        int camera = 0;

        // Whether this window must lie above the other where both are on the screen: cameras < bar <
        // its pop-ups and dialogs; a camera window's dialog above it; everything of the main program's
        // < the pen's layer < its toolbar and pop-ups.
        bool mustLieAbove(const Member &other) const;
    };

    WalkCast(Lumidesk &bar, qint64 drawletPid);

    qint64 drawletPid() const { return m_drawletPid; }
    Lumidesk &bar() const { return m_bar; }
    CameraMainWidget *cameraWindow(int camera) const;
    // The widget of what the state has open of the main program's; null for none (or DrawletApp's).
    const QWidget *openedWidget(const WalkState &state) const;

    // The windows the state shows, each with its tier. DrawletApp's are named whether or not it shows
    // them (0 when it has no window of that title).
    QList<Member> expected(const WalkState &state, const WalkScreenRead &read) const;
    // A name for any window of the programs, for a failure's account.
    QString nameOf(quint32 window, const WalkScreenRead &read) const;

    quint32 layer(const WalkScreenRead &read) const;
    quint32 annotationToolbar(const WalkScreenRead &read) const;

    static QString drawletTitle(WalkState::Opened opened);
    // Where a widget of the main program lies on the screen, from where the X server has its window (the
    // toolkit's own word on that may lag behind a window manager's move).
    static QRect onScreen(const QWidget *widget, const QRect &windowOnServer);
    static const QString LayerTitle;
    static const QString ToolbarTitle;

private:
    Lumidesk &m_bar;
    qint64 m_drawletPid;
};
