/*
 * Shows the grid's current filter as a one-line bar and turns the user's actions on its controls
 * into changes of the shared FilterState. The box writes to the state only from its controls'
 * signals; refresh pulls the text, the switch and the visibility back from the state, and the box
 * does not watch the state on its own. The label shows an elided copy of fullText_, cut again on
 * every resize of the label through eventFilter.
 */
#include "platform/qt/filter/filter_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "platform/grid/filter_text.h"
#include "platform/qt/accessibility/accessible_texts.h"
#include "platform/qt/app/plain_hint.h"
#include "platform/qt/filter/filter_ui_text.h"

namespace platform::qt {

using namespace platform::grid;

FilterBox::FilterBox(FilterState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName("filterBox");
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    remove_ = new QToolButton(this);
    remove_->setObjectName("removeFilter");
    remove_->setAutoRaise(true);
    remove_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Its controls are Tab stops after the grid, so that the keyboard alone
    // reads, switches and removes the filter.
    remove_->setFocusPolicy(Qt::TabFocus);
    remove_->setAccessibleName(accessibility::text(accessibility::Text::RemoveFilter));
    active_ = new QCheckBox(this);
    active_->setObjectName("filterActive");
    active_->setFocusPolicy(Qt::TabFocus);
    active_->setAccessibleName(accessibility::text(accessibility::Text::FilterActive));
    text_ = new QLabel(this);
    text_->setObjectName("filterText");
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(40);
    // An Ignored horizontal policy lets the label shrink below its text, so a long filter never
    // widens the bar; elideText cuts the text to the width the label gets, never under 40.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Its resizes reach eventFilter, which cuts the text again.
    text_->installEventFilter(this);
    text_->setFocusPolicy(Qt::TabFocus);
    recent_ = new QToolButton(this);
    recent_->setObjectName("recentFilters");
    recent_->setArrowType(Qt::DownArrow);
    recent_->setAutoRaise(true);
    recent_->setFocusPolicy(Qt::TabFocus);
    recent_->setAccessibleName(accessibility::text(accessibility::Text::RecentFilters));
    // The whole button opens the menu at once; the stylesheet removes the menu indicator, since
    // the button already draws its own down arrow.
    recent_->setPopupMode(QToolButton::InstantPopup);
    recent_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // A child of the button, so it goes with it; fillRecentMenu fills it anew each time it is
    // about to show.
    menu_ = new QMenu(recent_);
    recent_->setMenu(menu_);
    customize_ = new QPushButton(this);
    customize_->setObjectName("customizeFilter");
    customize_->setFocusPolicy(Qt::TabFocus);
    setAccessibleName(accessibility::text(accessibility::Text::FilterBox));

    layout->addWidget(remove_);
    layout->addWidget(active_);
    layout->addWidget(text_, 1);
    layout->addWidget(recent_);
    layout->addWidget(customize_);

    connect(remove_, &QToolButton::clicked, this, [this] {
        // The box goes with the filter: the focus it held goes back to the grid.
        const bool focused = isAncestorOf(QApplication::focusWidget());
        state_.clear();
        if (focused && parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
    });
    // Only the switch is written; the label's greying follows at the next refresh.
    connect(active_, &QCheckBox::toggled, this, [this](bool on) { state_.setActive(on); });
    connect(menu_, &QMenu::aboutToShow, this, &FilterBox::fillRecentMenu);
    connect(customize_, &QPushButton::clicked, this, &FilterBox::customizeRequested);
    refresh();
}

void FilterBox::refresh()
{
    // Set on every refresh, not once in the constructor.
    customize_->setText(filterUiText("Customize..."));
    fullText_ = fromCp1252(state_.text());
    elideText();
    // Blocks toggled while the check box follows the state, so refresh never writes setActive
    // back.
    const QSignalBlocker block(active_);
    active_->setChecked(state_.active());
    // The text greys out while the filter is switched off.
    text_->setEnabled(state_.active());
    const bool show = state_.exists();
    // Acts only when the visibility has to change (to be shown while hidden, or to hide while
    // shown), so visibilityChanged fires once per change and not on every refresh.
    if (show == isHidden()) {
        // Right after the grid, whatever the window placed after it since.
        if (show && parentWidget()) {
            // Chains the parent, then the five controls in the order they stand in the bar.
            QWidget::setTabOrder(parentWidget(), remove_);
            QWidget::setTabOrder(remove_, active_);
            QWidget::setTabOrder(active_, text_);
            QWidget::setTabOrder(text_, recent_);
            QWidget::setTabOrder(recent_, customize_);
        }
        setVisible(show);
        emit visibilityChanged();
    }
}

void FilterBox::elideText()
{
    // Example: a label 100 pixels wide and a longer text give the part that fits followed by
    // "..."; a negative width is taken as 0.
    text_->setText(text_->fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(0, text_->width())));
    text_->setToolTip(plainHint(fullText_));
    // Read whole, however it is cut on screen.
    text_->setAccessibleName(fullText_);
}

bool FilterBox::eventFilter(QObject* watched, QEvent* event)
{
    // A text longer than the bar ends in "..." and shows whole as a hint.
    if (watched == text_ && event->type() == QEvent::Resize) elideText();
    return QWidget::eventFilter(watched, event);
}

void FilterBox::fillRecentMenu()
{
    menu_->clear();
    // The list is copied, and each action keeps its own filter by value, so a choice still works
    // after the recent list changes.
    const std::vector<FilterNode> recent = state_.recentFilters();
    for (const FilterNode& f : recent) {
        // Each entry's text is built with the current columns.
        QAction* a = menu_->addAction(fromCp1252(filterText(f, state_.columns())));
        connect(a, &QAction::triggered, this, [this, f] { state_.setFilter(f); });
    }
}

} // namespace platform::qt
