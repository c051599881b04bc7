#pragma once

#include "desktop/screenedge.h"

#include <QList>
#include <QPoint>
#include <QString>

class QWidget;

// The look of the main toolbar on each screen edge: which bar image and narrow-button image it wears,
// where its buttons stand, in its enlarged and its narrow form. The top and the bottom edge use the
// horizontal bar, the left and the right one the vertical bar.
class ToolbarStyle
{
public:
    struct ButtonPlace
    {
        const char *objectName;
        QPoint position; // inside the button's parent
    };

    struct Look
    {
        QString barImage;    // for the bar's border image
        QString narrowImage; // the narrow button's three images
        ButtonPlace close;
    };

    static bool isVertical(platform::ScreenEdge edge) { return platform::isVertical(edge); }

    // The bar image, the narrow button and the close button of an edge in one form.
    static Look look(platform::ScreenEdge edge, bool narrow);
    // Where every button of the edge's bar stands in the enlarged form.
    static QList<ButtonPlace> buttonPlaces(platform::ScreenEdge edge);

    // The bar's style sheet: its image stretched over the whole bar.
    static QString barStyle(const QString &barObjectName, const QString &image);
    // An image button's style sheet from "<images>_normal.png", "_hover.png" and "_pressed.png".
    static QString buttonStyle(const QString &images);
    // The resource path of a toolbar image.
    static QString imagePath(const QString &image);

    // Gives the horizontal bar's image buttons their normal image as an icon, which they draw over
    // their style's background. The image is read into the pixmap cache, where the button's style
    // sheet finds it when the bar is first shown: one read serves both.
    static void giveIcons(QWidget *horizontalBar);

private:
    ToolbarStyle() = delete;
};
