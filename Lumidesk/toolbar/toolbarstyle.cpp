/*
 * Supplies the main toolbar's appearance for each screen edge: fixed tables of image names and
 * button positions, and Qt style sheet text built from those images. look and buttonPlaces are
 * pure lookups keyed on the edge (and, for look, on the narrow form). imagePath, barStyle,
 * buttonStyle and giveIcons turn an image base name into a resource path, then add a suffix such
 * as ".png" or "_normal.png". Nothing is kept between calls.
 */
#include "toolbar/toolbarstyle.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

namespace {

// Each image base name is appended to this prefix, which already ends in a slash, so names are
// given bare, such as "btn_set_t".
const char ImageFolder[] = ":/mainToolbar/resources/mainToolbar/";

} // namespace

ToolbarStyle::Look ToolbarStyle::look(platform::ScreenEdge edge, bool narrow)
{
    using platform::ScreenEdge;
    switch (edge) {
    // Top and bottom share the narrow-button image and the close button's x; only y differs (0 or
    // 20). Left and right pair up the same way with x 3 or 23. The close button stands at 35 along
    // the bar in the narrow form and at 452 in the enlarged one.
    case ScreenEdge::Top:
        return narrow ? Look{"bg_t_s_topbar", "btn_narrow2_t", {"closeBtn", {35, 0}}}
                      : Look{"bg_t_b_topbar", "btn_narrow_t", {"closeBtn", {452, 0}}};
    case ScreenEdge::Bottom:
        return narrow ? Look{"bg_t_s_topbar_down", "btn_narrow2_t", {"closeBtn", {35, 20}}}
                      : Look{"bg_t_b_downbar", "btn_narrow_t", {"closeBtn", {452, 20}}};
    case ScreenEdge::Left:
        return narrow ? Look{"bg_t_s_topbar_left", "btn_narrow4_t", {"closeBtnVer", {3, 35}}}
                      : Look{"bg_t_b_leftbar", "btn_narrow3_t", {"closeBtnVer", {3, 452}}};
    case ScreenEdge::Right:
        return narrow ? Look{"bg_t_s_topbar_right", "btn_narrow4_t", {"closeBtnVer", {23, 35}}}
                      : Look{"bg_t_b_rightbar", "btn_narrow3_t", {"closeBtnVer", {23, 452}}};
    }
    // Reached only for an edge value outside the four cases: the look has empty image names, so
    // callers must cope with nothing to show.
    return Look();
}

QList<ToolbarStyle::ButtonPlace> ToolbarStyle::buttonPlaces(platform::ScreenEdge edge)
{
    using platform::ScreenEdge;
    switch (edge) {
    case ScreenEdge::Top:
        // The left and right tables mirror these with "Ver" names and swapped coordinates: top's
        // captureBtn at (56, 3) becomes left's captureBtnVer at (3, 56). The image buttons step 56
        // apart along the bar.
        return {{"narrowBtn", {0, 0}},        {"moveBtn", {35, 3}},       {"selectLayoutBtn", {0, 3}},
                {"captureBtn", {56, 3}},      {"recordBtn", {112, 3}},    {"streamingBtn", {168, 3}},
                {"previewBtn", {224, 3}},     {"settingsBtn", {280, 3}},  {"drawletBtn", {336, 3}},
                {"closeBtn", {453, 0}}};
    case ScreenEdge::Bottom:
        return {{"narrowBtn", {0, 20}},       {"moveBtn", {35, 14}},      {"selectLayoutBtn", {0, 8}},
                {"captureBtn", {56, 8}},      {"recordBtn", {112, 8}},    {"streamingBtn", {168, 8}},
                {"previewBtn", {224, 8}},     {"settingsBtn", {280, 8}},  {"drawletBtn", {336, 8}},
                {"closeBtn", {453, 20}}};
    case ScreenEdge::Left:
        return {{"narrowBtnVer", {0, 0}},     {"moveBtnVer", {0, 35}},    {"selectLayoutBtnVer", {3, 0}},
                {"captureBtnVer", {3, 56}},   {"recordBtnVer", {3, 112}}, {"streamingBtnVer", {3, 168}},
                {"previewBtnVer", {3, 224}},  {"settingsBtnVer", {3, 280}}, {"drawletBtnVer", {3, 336}},
                {"closeBtnVer", {0, 453}}};
    case ScreenEdge::Right:
        return {{"narrowBtnVer", {20, 0}},    {"moveBtnVer", {8, 35}},    {"selectLayoutBtnVer", {8, 0}},
                {"captureBtnVer", {8, 56}},   {"recordBtnVer", {8, 112}}, {"streamingBtnVer", {8, 168}},
                {"previewBtnVer", {8, 224}},  {"settingsBtnVer", {8, 280}}, {"drawletBtnVer", {8, 336}},
                {"closeBtnVer", {20, 453}}};
    }
    // An edge outside the four cases yields no places, so a caller placing buttons moves none.
    return {};
}

QString ToolbarStyle::imagePath(const QString &image)
{
    // Plain concatenation with no check that the resource exists and no extension added; callers
    // append ".png" or a state suffix themselves.
    return QLatin1String(ImageFolder) + image;
}

void ToolbarStyle::giveIcons(QWidget *horizontalBar)
{
    // Built once and holding only horizontal object names, so "Ver" buttons and narrowBtn get no
    // icon from it.
    static const struct
    {
        const char *objectName;
        const char *images;
    } icons[] = {{"moveBtn", "btn_move_t"},     {"selectLayoutBtn", "btn_layout_t"}, {"captureBtn", "btn_cap_t"},
                 {"recordBtn", "btn_rec_t"},    {"streamingBtn", "btn_live_t"},      {"previewBtn", "btn_file_t"},
                 {"settingsBtn", "btn_set_t"}, {"drawletBtn", "btn_pen_t"},         {"closeBtn", "btn_close_t"}};
    for (const auto &each : icons) {
        auto *button = horizontalBar->findChild<QToolButton *>(QLatin1String(each.objectName));
        // A button the bar lacks is skipped rather than treated as an error.
        if (!button)
            continue;
        // For example, settingsBtn gets the prefix plus "btn_set_t_normal.png".
        button->setIcon(QIcon(QPixmap(imagePath(QLatin1String(each.images) + QLatin1String("_normal.png")))));
    }
}

QString ToolbarStyle::barStyle(const QString &barObjectName, const QString &image)
{
    // Written as the form writes it, so that the bar's look at the bottom edge, the form's own, is
    // the same text and docking there restyles nothing.
    return QLatin1Char('#') + barObjectName + QLatin1String(" {\nborder-image: url(") + imagePath(image)
           + QLatin1String(".png) 0 0 0 0 stretch stretch;\n}");
}

QString ToolbarStyle::buttonStyle(const QString &images)
{
    // The path is built once and reused for all three states. Only the normal rule removes the
    // border; the hover and pressed rules replace just the background image.
    const QString path = imagePath(images);
    return QLatin1String("QToolButton{background-image: url(") + path
           + QLatin1String("_normal.png);border: none;\n}\nQToolButton:hover{background-image: url(") + path
           + QLatin1String("_hover.png)}\nQToolButton:pressed{background-image: url(") + path
           + QLatin1String("_pressed.png)}");
}
