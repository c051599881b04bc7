/*
 * Builds and maintains the width-and-style sub-toolbar: a row of width buttons taken from a width
 * map, in ascending width order as std::map keeps its keys, then a separator, then one button per
 * StyleTable row. Each button drives its own action, and that action's change signal reaches
 * changeWidth or changeLineStyle, which record the value and re-emit it as setWidth or
 * setLineStyle. The changeWidthToolButtonsState and changeStyleToolButtonsState signals send one
 * chosen value to every action of a row. Each row forms its own exclusive QButtonGroup, stored in
 * m_buttonGroups under WIDTH_INDEX or STYLE_INDEX. changeWidthConfig swaps in another width map,
 * reusing the existing width buttons and rebuilding the row only when the button count changes.
 */
#include "linewidthandstyleaction.h"

#include "buttongroupsync.h"
#include "linestyleaction.h"
#include "linewidthaction.h"
#include "styletoolbarhelper.h"
#include "widthtoolbutton.h"
#include "uiglobalconstconfig.h"

#include <QButtonGroup>
#include <QDebug>
#include <QToolButton>

namespace drawlet {
namespace ui {

namespace {

// Keys under which the two button groups are stored and under which buttonGroup() looks them up.
const QString WIDTH_INDEX = QStringLiteral("WIDTH");
const QString STYLE_INDEX = QStringLiteral("STYLE");

// One line-style button: its style pair, its untranslated tooltip text and its image base name
// under RESOURCE_BUTTON_PATH.
struct StyleRow
{
    LineStyle::style_t style;
    // Marked with QT_TRANSLATE_NOOP in this class's context, so tr() in createStyleButton and
    // changeToolTips finds its translation.
    const char *name;
    const char *image;
};

// The solid image base name has a doubled underscore, as its files have.
const StyleRow StyleTable[] = {
    {{1, 1},
     QT_TRANSLATE_NOOP("drawlet::ui::LineWidthAndStyleAction", "solid"),
     "btn_line-style__solid"},
    {{3, 1},
     QT_TRANSLATE_NOOP("drawlet::ui::LineWidthAndStyleAction", "dash"),
     "btn_line-style_dashed"},
    {{1, 2},
     QT_TRANSLATE_NOOP("drawlet::ui::LineWidthAndStyleAction", "arrow1"),
     "btn_line-style_arrow1"},
    {{1, 4},
     QT_TRANSLATE_NOOP("drawlet::ui::LineWidthAndStyleAction", "arrow2"),
     "btn_line-style_arrow2"},
};

} // namespace

LineWidthAndStyleAction::LineWidthAndStyleAction(ConfigType type,
                                                 std::map<int, style_setting_t> config,
                                                 const QString &skin, QWidget *parent,
                                                 QToolButton *ownerButton, QObject *parentObject)
    : SubToolbarAction(skin, parent, ownerButton, parentObject)
    , m_config(std::move(config))
    , m_type(type)
{
    // Receivers can only connect after construction, so the widthMLStringChanged emitted while the
    // rows are built leaves the raw names as tooltips until changeToolTips() runs.
    setToolbar();
    // Without an owner button the sub-toolbar still works; only the owner's image for the docked
    // edge is not updated.
    if (ownerButton)
        connect(this, &SubToolbarAction::setToolbuttonStyleSheet, ownerButton,
                &QWidget::setStyleSheet);
}

LineWidthAndStyleAction::~LineWidthAndStyleAction() = default;

QButtonGroup *LineWidthAndStyleAction::buttonGroup(const QString &key) const
{
    const auto found = m_buttonGroups.find(key);
    // An unknown key yields nullptr instead of inserting an entry, as operator[] would.
    return found == m_buttonGroups.end() ? nullptr : found->second;
}

void LineWidthAndStyleAction::setToolbar()
{
    // An empty map leaves the width row empty, but groupButtons still creates and registers its
    // group.
    for (const WidthEntry &entry : m_config)
        m_widthButtons.push_back(createWidthButton(entry));
    setButtonAction(m_widthButtons, WIDTH_INDEX);
    toolbarHelper->setSeparator();
    for (const StyleRow &row : StyleTable)
        m_styleButtons.push_back(
            createStyleButton(row.style, QLatin1String(row.name), QLatin1String(row.image)));
    setButtonAction(m_styleButtons, STYLE_INDEX);
}

WidthToolButton *LineWidthAndStyleAction::createWidthButton(const WidthEntry &entry)
{
    const QString &name = entry.second.name;
    auto *action = new LineWidthAction(entry.first, this);
    QString toolTip = name;
    // The receiver overwrites toolTip through the reference; with no receiver connected, the
    // untranslated name stays as the tooltip.
    emit widthMLStringChanged(toolTip, name);
    action->setToolTip(toolTip);
    connect(action, &LineWidthAction::widthChanged, this, &LineWidthAndStyleAction::changeWidth);
    // Every width action receives every state broadcast, so each one can set its own checked state
    // from a single width value.
    connect(this, &LineWidthAndStyleAction::changeWidthToolButtonsState, action,
            &LineWidthAction::changeState);

    auto *button = new WidthToolButton(action);
    StyleToolbarHelper::setToolButton(
        button, name, UIGlobalConstConfig::RESOURCE_BUTTON_PATH + entry.second.skin, true);
    connect(button, &QToolButton::clicked, action, &LineWidthAction::onToggled);
    return button;
}

QToolButton *LineWidthAndStyleAction::createStyleButton(const LineStyle::style_t &style,
                                                        const QString &name, const QString &image)
{
    // No text: a tool button shows the text of an action without icon over its images.
    auto *action = new LineStyleAction(style, this);
    // name is the QT_TRANSLATE_NOOP text, so tr() in this class's context translates it;
    // changeToolTips() repeats this later from the button's objectName.
    action->setToolTip(tr(name.toUtf8().constData()));
    connect(action, &LineStyleAction::lineStyleChanged, this,
            &LineWidthAndStyleAction::changeLineStyle);
    connect(this, &LineWidthAndStyleAction::changeStyleToolButtonsState, action,
            &LineStyleAction::changeState);
    QToolButton *button = StyleToolbarHelper::createToolButton(
        action, name, UIGlobalConstConfig::RESOURCE_BUTTON_PATH + image, true);
    connect(button, &QToolButton::clicked, action, &LineStyleAction::onToggled);
    return button;
}

template<typename Button>
void LineWidthAndStyleAction::setButtonAction(const std::vector<Button *> &buttons,
                                              const QString &key)
{
    // A fresh row starts with its first entry checked: the smallest width, or solid. An empty row,
    // or a first button without a default action, checks nothing.
    if (!buttons.empty() && buttons.front()->defaultAction())
        buttons.front()->defaultAction()->setChecked(true);
    groupButtons(buttons, key);
}

// The buttons join the row in their order and form one exclusive group, registered under the key.
template<typename Button>
void LineWidthAndStyleAction::groupButtons(const std::vector<Button *> &buttons, const QString &key)
{
    // Parented to this object, so any group not deleted by regenerateWidthToolBar goes away with
    // the action.
    auto *group = new QButtonGroup(this);
    for (Button *button : buttons) {
        toolbarHelper->addWidget(button);
        group->addButton(button);
    }
    group->setExclusive(true);
    keepButtonActionsInStep(group);
    // Overwrites any earlier pointer under the key without deleting it; regenerateWidthToolBar
    // deletes the old width group first.
    m_buttonGroups[key] = group;
}

void LineWidthAndStyleAction::changeWidth(int width)
{
    m_currentWidth = width;
    // The width goes out tagged with the current config type, which changeWidthConfig may have
    // switched.
    emit setWidth(width, m_type);
}

void LineWidthAndStyleAction::changeLineStyle(LineStyle::style_t style)
{
    m_currentStyle = style;
    emit setLineStyle(style);
}

bool LineWidthAndStyleAction::isShownConfig(const std::map<int, style_setting_t> &config) const
{
    // Maps of different sizes never match; maps of equal size are compared pair by pair in key
    // order.
    if (config.size() != m_config.size())
        return false;
    return std::equal(config.begin(), config.end(), m_config.begin(),
                      [](const WidthEntry &a, const WidthEntry &b) {
                          // Only the width key, name and skin are compared; any other field of
                          // style_setting_t does not make a config differ.
                          return a.first == b.first && a.second.name == b.second.name
                              && a.second.skin == b.second.skin;
                      });
}

void LineWidthAndStyleAction::changeWidthConfig(ConfigType type,
                                                const std::map<int, style_setting_t> &config,
                                                int initialValue)
{
    // Same widths, names and skins: nothing is rebuilt, and only the checked button follows
    // initialValue.
    if (isShownConfig(config)) {
        emit changeWidthToolButtonsState(initialValue);
        return;
    }
    std::vector<WidthEntry> newEntries;
    // Example: with buttons for widths 2, 4 and 8 and a new map of five widths, the three buttons
    // take the first three widths, two entries go to newEntries, and the row is rebuilt. A map of
    // two widths deletes the third button and also rebuilds. Three different widths only relabel
    // the buttons.
    if (changeWidthButtons(config, newEntries)) {
        toolbarHelper->removeAllButton();
        regenerateWidthToolBar(newEntries);
    }
    // Stored in both branches, so the next isShownConfig() compares against this map.
    m_config = config;
    m_type = type;
    // Sent after any rebuild so that the actions of newly created buttons also receive the initial
    // width.
    emit changeWidthToolButtonsState(initialValue);
}

bool LineWidthAndStyleAction::changeWidthButtons(const std::map<int, style_setting_t> &config,
                                                 std::vector<WidthEntry> &newEntries)
{
    size_t next = 0;
    for (const WidthEntry &entry : config) {
        // When there are more entries than buttons, the rest wait for regenerateWidthToolBar to
        // create their buttons.
        if (next >= m_widthButtons.size()) {
            newEntries.push_back(entry);
            continue;
        }
        WidthToolButton *button = m_widthButtons[next++];
        LineWidthAction *action = button->getAction();
        if (!action) {
            // next has already moved past this button, so it stays in the row with its old width
            // and is not deleted.
            qCritical() << "Invalid calling sequence : action is null pointer";
            continue;
        }
        // A reused button keeps its action and connections; only the action's width and the
        // button's image change.
        action->setWidthConfig(entry.first);
        button->setStyleSheet(StyleToolbarHelper::getStyleSheetString(
            UIGlobalConstConfig::RESOURCE_BUTTON_PATH + entry.second.skin));
    }
    // Computed before the resize, because after it next equals the size.
    const bool buttonsGo = next < m_widthButtons.size();
    // Deleting a QAbstractButton also removes it from its QButtonGroup.
    for (size_t i = next; i < m_widthButtons.size(); ++i)
        delete m_widthButtons[i];
    m_widthButtons.resize(next);
    return !newEntries.empty() || buttonsGo;
}

void LineWidthAndStyleAction::regenerateWidthToolBar(const std::vector<WidthEntry> &newEntries)
{
    // The old group is deleted and its key erased, so groupButtons() registers a fresh group
    // holding reused and new buttons alike.
    delete buttonGroup(WIDTH_INDEX);
    m_buttonGroups.erase(WIDTH_INDEX);
    for (const WidthEntry &entry : newEntries)
        m_widthButtons.push_back(createWidthButton(entry));
    // Unlike setToolbar(), this checks no button; changeWidthConfig() emits the initial width
    // straight afterwards.
    groupButtons(m_widthButtons, WIDTH_INDEX);
    toolbarHelper->setSeparator();
    // removeAllButton() emptied the whole toolbar, so the separator and the unchanged style
    // buttons are added again after the widths, while the style group itself is kept.
    for (QToolButton *button : m_styleButtons)
        toolbarHelper->addWidget(button);
}

void LineWidthAndStyleAction::changeToolbuttonStyleSheet(platform::ScreenEdge location)
{
    // The owner button's image base name is "btn_line-style_" followed by the helper's string for
    // the docked edge.
    emit setToolbuttonStyleSheet(StyleToolbarHelper::getStyleSheetString(
        UIGlobalConstConfig::RESOURCE_BUTTON_PATH + QStringLiteral("btn_line-style_")
        + StyleToolbarHelper::toolBarLoactionToString(location)));
}

void LineWidthAndStyleAction::changeToolTips()
{
    for (WidthToolButton *button : m_widthButtons) {
        // Starts from the current tooltip; the receiver replaces it with the translation for the
        // button's objectName, and with no receiver it is set back unchanged.
        QString toolTip = button->toolTip();
        emit widthMLStringChanged(toolTip, button->objectName());
        if (LineWidthAction *action = button->getAction())
            action->setToolTip(toolTip);
    }
    for (QToolButton *button : m_styleButtons) {
        // Style tooltips are translated again from the button's objectName through tr(), in the
        // same context that createStyleButton used.
        if (QAction *action = button->defaultAction())
            action->setToolTip(tr(button->objectName().toUtf8().constData()));
    }
}

} // namespace ui
} // namespace drawlet
