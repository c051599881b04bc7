#pragma once

// A stroke the walker drew with the pen: where, in which colour, on which of the pen's two layers.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRgb>

struct WalkStroke
{
    QList<QPoint> points;
    QColor colour;
    // Drawn with the pen itself, in a colour the screen did not show there before: then its being seen
    // tells something. (A highlighter draws see-through, a line tool's colour is its own.)
    bool judged = false;

    // How far from the line it follows a stroke may colour the screen: half the thinnest pen's width, and
    // the smoothing of its edge.
    static constexpr int Reach = 8;

    // Where the stroke may colour the screen, whichever tool drew it (a freehand stroke follows its points,
    // a line goes straight from the first to the last).
    QRect area() const
    {
        return QPolygon(points.toVector()).boundingRect().adjusted(-Reach, -Reach, Reach, Reach);
    }

    // Whether a pixel of the screen shows the colour: smoothing and a compositor's blending stay within
    // the slack, another colour does not.
    static bool shows(QRgb pixel, const QColor &colour)
    {
        return qAbs(qRed(pixel) - colour.red()) <= 48 && qAbs(qGreen(pixel) - colour.green()) <= 48
               && qAbs(qBlue(pixel) - colour.blue()) <= 48;
    }

    // Points that lie on the stroke whatever its ends look like: between its points and on the inner ones.
    QList<QPoint> samples() const
    {
        QList<QPoint> samples;
        for (int i = 1; i < points.size(); ++i) {
            samples.append((points.at(i - 1) + points.at(i)) / 2);
            if (i + 1 < points.size())
                samples.append(points.at(i));
        }
        return samples;
    }
};
