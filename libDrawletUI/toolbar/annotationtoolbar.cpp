/*
 * Lays out a strip of registered tool buttons in a row or a column from an edge-specific origin,
 * adding up to three separator labels after given counts of placed buttons. Buttons from
 * setButtonLayout flow in that order. Those from setGeometryLayout sit at fixed places on the
 * parent frame and are found again by object name, as the shrink and close buttons are.
 * changeLocation ties it together: it sets a new origin, rebuilds the separators when the
 * orientation turns, lays out again, moves the fixed buttons and reskins the shrink button.
 * setConnection must run after the buttons are parented here, since it only maps the children that
 * exist at that moment.
 */
#include "annotationtoolbar.h"

#include "styletoolbarhelper.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalMapper>
#include <QToolButton>
#include <QToolTip>
#include <QTransform>

namespace drawlet {
namespace ui {

using platform::ScreenEdge;
using platform::isVertical;

namespace {

// Object names by which the shrink and close buttons are looked up among the registered buttons.
const char ShrinkButtonName[] = "shrinkButton";
const char CloseButtonName[] = "closeButton";
// Separator image as drawn for a row; makeSeparator turns it a quarter turn for a column.
const QString SeparatorImage = QStringLiteral(":/resource/skin/line.png");
// The frame's close button keeps this much of the frame's length for itself.
const int CloseButtonReserve = 39;

// Per-edge places in toolbar coordinates: the first flowed button, the shrink button, and the
// close button outside and inside whiteboard mode (the latter 44 further along the strip).
struct EdgePlaces
{
    QPoint origin;
    QPoint shrink;
    QPoint close;
    QPoint whiteboardClose;
};

// Side edges swap the top coordinates into a column, and Bottom and Right sit further across the
// strip (19 and 21). Top and any value not listed get the top places.
EdgePlaces placesFor(ScreenEdge edge)
{
    switch (edge) {
    case ScreenEdge::Bottom:
        return {{65, 8}, {4, 19}, {737, 19}, {781, 19}};
    case ScreenEdge::Left:
        return {{3, 65}, {0, 4}, {0, 737}, {0, 781}};
    case ScreenEdge::Right:
        return {{8, 65}, {21, 4}, {21, 737}, {21, 781}};
    default:
        return {{65, 3}, {4, 0}, {737, 0}, {781, 0}};
    }
}

// The edge whose separators have the same orientation as the given one.
ScreenEdge oppositeEdge(ScreenEdge edge)
{
    // Any value but Top, Bottom and Left maps to Left, as Right does.
    switch (edge) {
    case ScreenEdge::Top:
        return ScreenEdge::Bottom;
    case ScreenEdge::Bottom:
        return ScreenEdge::Top;
    case ScreenEdge::Left:
        return ScreenEdge::Right;
    default:
        return ScreenEdge::Left;
    }
}

} // namespace

// Starts docked at the top, with three unrotated separators and the top places for the shrink and
// close buttons, matching the default location and first-button origin.
AnnotationToolbar::AnnotationToolbar(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse tracking lets mouseMoveEvent show the move tooltip without a mouse button held.
    setMouseTracking(true);
    addSeparater(ScreenEdge::Top);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    const EdgePlaces places = placesFor(ScreenEdge::Top);
    m_shrinkButtonPosition = places.shrink;
    m_closeButtonPosition = places.close;
}

AnnotationToolbar::~AnnotationToolbar()
{
    // qDeleteAll frees only the registration entries; the buttons themselves go with their Qt
    // parents.
    removeSeparater();
    qDeleteAll(m_buttons);
}

void AnnotationToolbar::setButtonLayout(const std::vector<QToolButton *> &buttons)
{
    // Null entries are skipped and the rest flow in the vector's order. Calling again appends, so
    // a repeated button would be placed twice.
    for (QToolButton *button : buttons) {
        if (!button)
            continue;
        button->setParent(this);
        m_buttons.append(new toolBarButtonStyle_t {button, true});
    }
}

void AnnotationToolbar::setGeometryLayout(QToolButton *button, const int &x, const int &y)
{
    if (!button)
        return;
    // Parented to the frame rather than the strip, so setConnection's findChildren does not see
    // it. Registering it unflowed keeps layOut from moving it, while lookup by name still finds
    // it.
    button->setParent(parentWidget());
    button->setGeometry(x, y, button->width(), button->height());
    m_buttons.append(new toolBarButtonStyle_t {button, false});
}

void AnnotationToolbar::setMutualExclusionGroup(QButtonGroup *group)
{
    // The group becomes a child so it is deleted with the toolbar; a null group just clears the
    // pointer.
    if (group)
        group->setParent(this);
    m_exclusionGroup = group;
}

void AnnotationToolbar::setConnection()
{
    // Deleting the old mapper drops its connections, so calling this again does not report a click
    // twice.
    delete m_signalMapper;
    m_signalMapper = new QSignalMapper(this);
    // findChildren searches recursively, and a button's index is its place in this list. Buttons
    // added later get no index until this runs again.
    m_clickableButtons = findChildren<QToolButton *>();
    for (int i = 0; i < m_clickableButtons.size(); ++i) {
        QToolButton *button = m_clickableButtons.at(i);
        connect(button, &QToolButton::clicked, m_signalMapper,
                QOverload<>::of(&QSignalMapper::map));
        m_signalMapper->setMapping(button, i);
    }
    connect(m_signalMapper, &QSignalMapper::mappedInt, this,
            &AnnotationToolbar::toolButtonClickedSlot);
}

QLabel *AnnotationToolbar::makeSeparator(bool vertical)
{
    auto *separator = new QLabel(this);
    separator->setObjectName(QStringLiteral("separater"));
    QPixmap image(SeparatorImage);
    // Rotated only for a column and only if the image loaded; a missing image leaves a zero-size
    // label.
    if (vertical && !image.isNull())
        image = image.transformed(QTransform().rotate(90));
    separator->setPixmap(image);
    separator->setFixedSize(image.size());
    // Shown by the layout once it reaches the separator's place.
    separator->hide();
    return separator;
}

QLabel *AnnotationToolbar::addSeparater(ScreenEdge location)
{
    // Only empty slots are filled, so existing separators keep their orientation; changeLocation
    // removes them first when the orientation must change. The edge only picks the orientation.
    for (QLabel *&separator : m_separators) {
        if (!separator)
            separator = makeSeparator(isVertical(location));
    }
    return m_separators[2];
}

void AnnotationToolbar::removeSeparater()
{
    // Nulling each slot lets addSeparater refill it and lets layOut skip it.
    for (QLabel *&separator : m_separators) {
        delete separator;
        separator = nullptr;
    }
}

QList<QLabel *> AnnotationToolbar::separators() const
{
    return {m_separators[0], m_separators[1], m_separators[2]};
}

void AnnotationToolbar::layOut(bool row)
{
    QPoint position = m_firstButtonOrigin;
    int counter = 0;
    // All separators are hidden first, so one whose count is never reached stays hidden.
    for (QLabel *separator : m_separators) {
        if (separator)
            separator->hide();
    }
    for (const toolBarButtonStyle_t *entry : qAsConst(m_buttons)) {
        // On the whiteboard every button has its place, shown or not.
        if (!entry->flowed || (entry->button->isHidden() && !m_whiteboardMode))
            continue;
        entry->button->move(position);
        position += row ? QPoint(entry->button->width(), 0) : QPoint(0, entry->button->height());
        // counter counts placed buttons, and separator i follows the button that brings it to
        // m_separatorPositions[i]. With the defaults {2, 5, 14} and 44-wide buttons from the top
        // origin (65, 3), the buttons sit at x 65 and 109 and separator 0 goes to x 153. The third
        // button comes after the separator's width.
        ++counter;
        for (int i = 0; i < 3; ++i) {
            QLabel *separator = m_separators[i];
            if (counter != m_separatorPositions[i] || !separator)
                continue;
            separator->move(position);
            separator->show();
            position += row ? QPoint(separator->width(), 0) : QPoint(0, separator->height());
        }
    }
    update();
}

void AnnotationToolbar::setHLayout()
{
    layOut(true);
}

void AnnotationToolbar::setVLayout()
{
    layOut(false);
}

toolBarButtonStyle_t *AnnotationToolbar::getToolButtonStyle(QString objectName)
{
    // Linear search by the button's object name (not its action's); the first match wins, and the
    // result is null if none matches.
    for (toolBarButtonStyle_t *entry : qAsConst(m_buttons)) {
        if (entry->button->objectName() == objectName)
            return entry;
    }
    return nullptr;
}

QToolButton *AnnotationToolbar::registeredButton(const QString &objectName)
{
    const toolBarButtonStyle_t *entry = getToolButtonStyle(objectName);
    return entry ? entry->button : nullptr;
}

void AnnotationToolbar::moveFixedButton(const QString &objectName, const QPoint &position)
{
    // The application registers both frame buttons; a toolbar without one just has nothing to move.
    if (QToolButton *button = registeredButton(objectName))
        button->move(position);
}

void AnnotationToolbar::changeLocation(ScreenEdge edge)
{
    const EdgePlaces places = placesFor(edge);
    // The origin is set before the layout that starts from it.
    m_firstButtonOrigin = places.origin;
    // m_location is still the old edge here. Separators are rebuilt only when the orientation
    // turns, e.g. from Top to Left but not from Top to Bottom.
    if (m_location != oppositeEdge(edge) && m_location != edge) {
        removeSeparater();
        addSeparater(edge);
    }
    layOut(!isVertical(edge));
    m_shrinkButtonPosition = places.shrink;
    m_closeButtonPosition = m_whiteboardMode ? places.whiteboardClose : places.close;
    moveFixedButton(QLatin1String(ShrinkButtonName), m_shrinkButtonPosition);
    moveFixedButton(QLatin1String(CloseButtonName), m_closeButtonPosition);
    // Stored before the reskin, as changeButtonSkinByLocation reads m_location for the _V suffix.
    m_location = edge;
    if (QToolButton *shrink = registeredButton(QLatin1String(ShrinkButtonName)))
        changeButtonSkinByLocation(shrink);
    update();
}

void AnnotationToolbar::changeButtonToTopLocation()
{
    changeLocation(ScreenEdge::Top);
}

void AnnotationToolbar::changeButtonToBottomLocation()
{
    changeLocation(ScreenEdge::Bottom);
}

void AnnotationToolbar::changeButtonToLeftLocation()
{
    changeLocation(ScreenEdge::Left);
}

void AnnotationToolbar::changeButtonToRightLocation()
{
    changeLocation(ScreenEdge::Right);
}

void AnnotationToolbar::changeButtonLocation(ScreenEdge edge)
{
    // A value outside the four edges changes nothing but repaints.
    switch (edge) {
    case ScreenEdge::Top:
        changeButtonToTopLocation();
        break;
    case ScreenEdge::Bottom:
        changeButtonToBottomLocation();
        break;
    case ScreenEdge::Left:
        changeButtonToLeftLocation();
        break;
    case ScreenEdge::Right:
        changeButtonToRightLocation();
        break;
    }
    update();
}

void AnnotationToolbar::enteredWhiteboardAnnotationStateSlot()
{
    // Each separator comes one placed button later than outside whiteboard mode, and in this mode
    // hidden buttons also take places. Laying out again at the current edge applies this and the
    // whiteboard close place.
    m_separatorPositions[0] = 3;
    m_separatorPositions[1] = 6;
    m_separatorPositions[2] = 15;
    m_whiteboardMode = true;
    changeButtonLocation(m_location);
}

void AnnotationToolbar::exitedWhiteboardAnnotationStateSlot()
{
    // Back to the default counts {2, 5, 14}, which skip hidden buttons.
    m_separatorPositions[0] = 2;
    m_separatorPositions[1] = 5;
    m_separatorPositions[2] = 14;
    m_whiteboardMode = false;
    changeButtonLocation(m_location);
}

void AnnotationToolbar::changeCloseButtonLocationWhenResize()
{
    // Without a parent frame there is nothing to fit.
    const QWidget *frame = parentWidget();
    if (!frame)
        return;
    const int frameWidth = frame->width();
    const int frameHeight = frame->height();
    QToolButton *close = registeredButton(QLatin1String(CloseButtonName));
    // The strip fills the frame less 39 along its length, and the close button sits in that
    // reserved end, 21 or 19 across for Right or Bottom as in placesFor. E.g. an 800 x 44 frame at
    // the top gives a 761 x 44 strip with the close button at (761, 0).
    if (isVertical(m_location)) {
        resize(frameWidth, frameHeight - CloseButtonReserve);
        if (close)
            close->move(m_location == ScreenEdge::Right ? 21 : 0, frameHeight - CloseButtonReserve);
    } else {
        resize(frameWidth - CloseButtonReserve, frameHeight);
        if (close)
            close->move(frameWidth - CloseButtonReserve, m_location == ScreenEdge::Bottom ? 19 : 0);
    }
}

void AnnotationToolbar::changeButtonSkinByLocation(QToolButton *button)
{
    // With no button or no default action there is nothing to reskin, since the base image name is
    // the action's data.
    QAction *action = button ? button->defaultAction() : nullptr;
    if (!action)
        return;
    QString base = action->data().toString();
    // Not shrunk shows the narrow skin and shrunk the widen one, with _V added for a column. E.g.
    // data "btn", shrunk at the left edge, gives "btn_width_V".
    if (!m_shrunk) {
        base += QStringLiteral("_narrow");
        action->setToolTip(QWidget::tr("narrow"));
    } else {
        base += QStringLiteral("_width");
        action->setToolTip(QWidget::tr("enlarge"));
    }
    if (isVertical(m_location))
        base += QStringLiteral("_V");
    button->setStyleSheet(StyleToolbarHelper::getStyleSheetString(base));
}

void AnnotationToolbar::setMainToolBarShrinkSlot(bool shrunk)
{
    // Stored first, since the reskin reads it.
    m_shrunk = shrunk;
    QToolButton *shrink = registeredButton(QLatin1String(ShrinkButtonName));
    changeButtonSkinByLocation(shrink);
    // Replaces the tooltip the reskin just set with expand or collapse.
    if (QAction *action = shrink ? shrink->defaultAction() : nullptr)
        action->setToolTip(shrunk ? tr("expand") : tr("collapse"));
    update();
}

void AnnotationToolbar::toolButtonClickedSlot(int index)
{
    // Indexes come from the mapper set up in setConnection; anything outside the list is ignored.
    if (index < 0 || index >= m_clickableButtons.size())
        return;
    const QToolButton *button = m_clickableButtons.at(index);
    const QAction *action = button->defaultAction();
    // Reports the action's object name, or the button's when it has no action; setToolButton gives
    // both the same name.
    emit mainToolBarButtonClicked(action ? action->objectName() : button->objectName());
}

void AnnotationToolbar::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, then the close button is refitted to the frame.
    QWidget::resizeEvent(event);
    changeCloseButtonLocationWhenResize();
}

bool AnnotationToolbar::isOverMoveHandle(const QPoint &point) const
{
    // The bounds are exclusive and in toolbar coordinates; Left, Right and any other edge share
    // one box. E.g. (55, 20) is on the handle at the top but not at the bottom.
    const int x = point.x();
    const int y = point.y();
    switch (m_location) {
    case ScreenEdge::Top:
        return x > 50 && x < 60 && y > 10 && y < 37;
    case ScreenEdge::Bottom:
        return x > 50 && x < 60 && y > 20 && y < 52;
    default:
        return x > 10 && x < 37 && y > 50 && y < 70;
    }
}

void AnnotationToolbar::mouseMoveEvent(QMouseEvent *event)
{
    // Shown at the global pointer position while over the handle and hidden anywhere else; the
    // base handler still gets the event.
    if (isOverMoveHandle(event->localPos().toPoint()))
        QToolTip::showText(event->globalPos(), QWidget::tr("move"));
    else
        QToolTip::hideText();
    QWidget::mouseMoveEvent(event);
}

} // namespace ui
} // namespace drawlet
