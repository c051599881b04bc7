#pragma once

// Takes the model's actions on the real programs as a user does: each through the X server (clicks,
// drags, keys), at the place the user sees the control, once it is seen there. Where a control lies is
// known from the main program's widgets (it runs in the test's process) and, for DrawletApp's toolbar
// and pop-ups, from where those lie on the screen and their forms.

#include "walkstate.h"
#include "walkstroke.h"

#include <QList>
#include <QPair>
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QSet>
#include <QString>

class WalkCast;
class WalkConnection;
class WalkUser;
class QWidget;

class WalkDriver
{
public:
    WalkDriver(WalkCast &cast, WalkConnection &x, WalkUser &user);

    // The place of each pick of the action's (where to click, where a stroke goes) comes from this.
    void setChances(quint32 seed) { m_chances.seed(seed); }
    // Takes the action from `before`. Empty when it was taken; else why the user could not take it (a
    // control not seen where it must be).
    QString take(const QString &action, const WalkState &before);

    // The programs' windows the last action pressed on, and those it dragged: a manager may raise a
    // window clicked, and a dragged one goes where the hand takes it.
    QSet<quint32> clicked() const { return m_clicked; }
    QSet<quint32> dragged() const { return m_dragged; }
    // Every stroke drawn so far, by its number.
    QList<WalkStroke> strokes() const { return m_strokes; }

private:
    QString takeOnBar(const QString &action);
    QString takeOnDialog(const QString &action, const WalkState &before);
    QString takeOnAnnotation(const QString &action, const WalkState &before);
    QString takeOnPopUp(const QString &action);
    QString takeOnCamera(int camera, const QString &control);
    QString pressEscape(const WalkState &before);

    QString clickWhereSeen(const QString &what, const QPoint &at, quint32 window);
    QString clickWidget(const QString &what, const QWidget *widget);
    // Clicks the control of that name among those; `what` says it, with %1 for the name.
    QString clickNamed(const QString &what, const QString &name,
                       const QList<QPair<QString, const QWidget *>> &controls);
    QString clickAnnotationButton(const QString &what, int index, const WalkState &state);
    QString clickAnnotationClose();
    QString clickPopUpEntry(const QString &title, const QPoint &first, int entry);
    QString restOnPopUp(const QString &title);
    QString clickCameraPicture(int camera);
    QString clickZoomColumn(int camera);
    QString clickDesktop();
    QString dockBar(WalkState::Edge edge);
    QString drawStroke(const WalkState &state);
    // A spot of the rectangle where the window is what a click reaches, picked by chance; null when a
    // few picks found none.
    QPoint spotOf(const QRect &area, quint32 top);
    QString coveringName(quint32 top) const;
    // Whether a camera window the pointer is not over still shows the controls it shows for the pointer.
    bool cameraControlsShown() const;
    // Where a widget of the main program, or a spot of it no child covers, lies on the screen.
    QRect onScreen(const QWidget *widget) const;
    QPoint freeSpotOf(const QWidget *widget) const;
    int chance(int below) { return int(m_chances.bounded(quint32(qMax(below, 1)))); }

    WalkCast &m_cast;
    WalkConnection &m_x;
    WalkUser &m_user;
    QRandomGenerator m_chances;
    QSet<quint32> m_clicked;
    QSet<quint32> m_dragged;
    QList<WalkStroke> m_strokes;
};
