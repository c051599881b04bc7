#pragma once

// Takes the model's actions on the real programs as a user does: each through the X server (clicks,
// drags, keys), at the place the user sees the control, once it is seen there. Where a control lies is
// known from the main program's widgets (it runs in the test's process) and, for DrawletApp's toolbar,
// from where that toolbar lies on the screen and the toolbar's form.

#include "walkstate.h"
#include "walkstroke.h"

#include <QList>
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
    // Takes the action from `before`, the model expecting `after`. Empty when it was taken; else why
    // the user could not take it (a control not seen where it must be).
    QString take(const QString &action, const WalkState &before, const WalkState &after);

    // The programs' windows the last action pressed on, and those it dragged: a manager may raise a
    // window clicked, and a dragged one goes where the hand takes it.
    QSet<quint32> clicked() const { return m_clicked; }
    QSet<quint32> dragged() const { return m_dragged; }
    // The strokes drawn so far that the model keeps.
    QList<WalkStroke> strokes() const { return m_strokes; }

private:
    QString clickWhereSeen(const QString &what, const QPoint &at, quint32 window);
    QString clickWidget(const QString &what, const QWidget *widget, quint32 window);
    QString clickAnnotationButton(const QString &what, int index, const WalkState &state);
    QString clickAnnotationClose();
    QString clickCameraPicture(int camera);
    QString drawStroke(const WalkState &state);
    // The rectangle of a window on the screen now; null when it is not there.
    QRect rectOf(quint32 window) const;
    QString coveringName(quint32 top) const;
    int chance(int below) { return int(m_chances.bounded(quint32(qMax(below, 1)))); }

    WalkCast &m_cast;
    WalkConnection &m_x;
    WalkUser &m_user;
    QRandomGenerator m_chances;
    QSet<quint32> m_clicked;
    QSet<quint32> m_dragged;
    QList<WalkStroke> m_strokes;
};
