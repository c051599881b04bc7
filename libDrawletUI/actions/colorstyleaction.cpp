/*
 * Builds the colour sub-toolbar: one ColorAction and tool button per table row, placed in an
 * exclusive button group, with the first row's action checked. A click goes from the button to its
 * action's onToggled, back here through colorClicked into changeColor, and out as colorChanged.
 * Each action also pushes its style sheet to the owner button. Actions and buttons sit in two
 * parallel lists filled in the same order, and lookups between them rely on equal indices.
 */
#include "colorstyleaction.h"

#include "buttongroupsync.h"
#include "coloraction.h"
#include "skindockwidget.h"
#include "styletoolbarhelper.h"
#include "uiglobalconstconfig.h"

#include <QButtonGroup>
#include <QToolButton>

namespace drawlet {
namespace ui {

namespace {

// One table entry: the colour, the untranslated name used for tooltip, object name and image path,
// and whether that button opens the colour dialog.
struct ColorRow
{
    QRgb rgb;
    const char *name;
    bool opensDialog;
};

// The last row starts with the same colour as the first, so a colour search in
// changeToolButtonsState meets the fixed first button before the dialog button.
const ColorRow ColorTable[] = {
    {0xFE0000, QT_TRANSLATE_NOOP("drawlet::ui::ColorStyleAction", "red"), false},
    {0xFFF100, QT_TRANSLATE_NOOP("drawlet::ui::ColorStyleAction", "yellow"), false},
    {0x22B04C, QT_TRANSLATE_NOOP("drawlet::ui::ColorStyleAction", "green"), false},
    {0x29AAE1, QT_TRANSLATE_NOOP("drawlet::ui::ColorStyleAction", "blue"), false},
    {0x000000, QT_TRANSLATE_NOOP("drawlet::ui::ColorStyleAction", "black"), false},
    {0xFFFFFF, QT_TRANSLATE_NOOP("drawlet::ui::ColorStyleAction", "white"), false},
    {0xFE0000, QT_TRANSLATE_NOOP("drawlet::ui::ColorStyleAction", "more-colors"), true},
};

} // namespace

ColorStyleAction::ColorStyleAction(const QString &skin, QWidget *parent, QToolButton *ownerButton,
                                   QObject *parentObject)
    : SubToolbarAction(skin, parent, ownerButton, parentObject)
    , m_currentColor(QColor::fromRgb(0xFE0000))
    , m_buttonGroup(new QButtonGroup(this))
{
    setToolbar(UIGlobalConstConfig::RESOURCE_BUTTON_PATH);
}

ColorStyleAction::~ColorStyleAction() = default;

void ColorStyleAction::setToolbar(const QString &path)
{
    for (const ColorRow &row : ColorTable) {
        const QString name = QLatin1String(row.name);
        m_toolButtons.append(createToolButton(QColor::fromRgb(row.rgb), tr(row.name), name,
                                              path + QStringLiteral("btn_color_") + name,
                                              row.opensDialog));
    }
    // Marks the first row's action as the initial choice.
    m_toolButtons.first()->defaultAction()->setChecked(true);
    for (QToolButton *button : qAsConst(m_toolButtons)) {
        toolbarHelper->addWidget(button);
        m_buttonGroup->addButton(button);
    }
    m_buttonGroup->setExclusive(true);
    keepButtonActionsInStep(m_buttonGroup);
}

QToolButton *ColorStyleAction::createToolButton(const QColor &color, const QString &toolTip,
                                                const QString &name, const QString &imagePath,
                                                bool enableColorDialog)
{
    auto *action = new ColorAction(color, this, enableColorDialog);
    action->setToolTip(toolTip);
    m_colorActions.append(action);

    connect(action, &ColorAction::colorClicked, this, &ColorStyleAction::changeColor);
    // Without an owner button, style sheet changes are not forwarded anywhere.
    if (ownerButton)
        connect(action, &ColorAction::externalToolStyleSheetChanged, ownerButton,
                &QWidget::setStyleSheet);
    connect(this, &ColorStyleAction::changeToolbarLocation, action,
            &ColorAction::setToolBarLoaction);

    QToolButton *button = StyleToolbarHelper::createToolButton(action, name, imagePath, true);
    connect(button, &QToolButton::clicked, action, &ColorAction::onToggled);
    return button;
}

ColorAction *ColorStyleAction::checkedColorAction() const
{
    // The group knows which button is checked; the button's action follows it.
    const QAbstractButton *checked = m_buttonGroup->checkedButton();
    // Index i in m_toolButtons matches index i in m_colorActions because createToolButton appends
    // to both for each row. If no button is checked, this returns null.
    for (int i = 0; i < m_toolButtons.size(); ++i) {
        if (m_toolButtons.at(i) == checked)
            return m_colorActions.at(i);
    }
    return nullptr;
}

void ColorStyleAction::changeToolButtonsState(QColor color)
{
    for (ColorAction *action : qAsConst(m_colorActions)) {
        if (action->isColor(color)) {
            action->changeState(color);
            return;
        }
    }
    // No fixed colour matched, so the colour goes to the dialog-enabled action, which stores it.
    // For example, a colour absent from the table lands on the more-colors button.
    for (ColorAction *action : qAsConst(m_colorActions)) {
        if (action->getEnableColorDialog()) {
            action->changeState(color);
            return;
        }
    }
}

void ColorStyleAction::changeToolbuttonStyleSheet(platform::ScreenEdge location)
{
    // Actions learn the new edge first, so the checked one rebuilds its style sheet with that
    // edge.
    emit changeToolbarLocation(location);
    if (ColorAction *checked = checkedColorAction())
        checked->changeState(m_currentColor);
}

void ColorStyleAction::changeToolTips()
{
    for (QToolButton *button : qAsConst(m_toolButtons)) {
        // Retranslates using the button's object name as the source text, looked up in this
        // class's context.
        if (QAction *action = button->defaultAction())
            action->setToolTip(tr(button->objectName().toUtf8().constData()));
    }
}

void ColorStyleAction::changeColor(QColor color)
{
    // Stored so a later change of edge can reapply it to the checked action.
    m_currentColor = color;
    emit colorChanged(color);
}

} // namespace ui
} // namespace drawlet
