// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/level_filter_bar.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "appearance/icons.h"
#include "appearance/paint_kit.h"
#include "appearance/typography.h"
#include "mainwindow/filter_chip.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// Each chip widget reaches this far beyond its capsule on every side for its glow; place() offsets
// by it so the capsules line up while the glows overlap.
constexpr int glow = FilterChip::glow;
constexpr int verticalPadding = 8;

} // namespace

LevelFilterBar::LevelFilterBar(Store& store, QWidget* parent)
    : QWidget(parent), store_(store), hover_(this) {
    setObjectName("level-filter-bar");
    setAccessibleName("Level filter");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The chips are made once; place() fills them from as many entries as ListValues::chips
    // returns, up to these five.
    for (int i = 0; i < 5; ++i) {
        auto* chip = new FilterChip(store_, hover_, this);
        chips_.push_back(chip);
        // Turned by a click, a key or an accessibility tool's Toggle alike. Choosing the
        // selected chip again changes nothing: it stays checked.
        connect(chip, &QAbstractButton::toggled, this, [this, chip] {
            // The chip's data is from the last show, so `selected` is the state before this
            // toggle: an unselected chip emits its value (empty for All), while a selected one is
            // set back to checked.
            if (!chip->chip().selected)
                emit chosen(toQString(chip->chip().value));
            else
                chip->showChosen();
        });
    }
}

void LevelFilterBar::show(const std::vector<CleanupCategory>& categories,
                          const ListValues::States& states, const std::string& selection,
                          Skin look) {
    // Chips are built with totals on; place() turns them off again when the wide form does not
    // fit.
    shownChips_ = ListValues::chips(categories, states, selection, true);
    look_ = look;
    place();
}

void LevelFilterBar::place() {
    // Before the first show there is no data, so resizes and font changes do nothing.
    if (shownChips_.empty()) return;
    const std::size_t count = std::min(shownChips_.size(), chips_.size());
    std::vector<int> withTotals;
    // First pass: every chip is shown in its wide form only to measure how wide its capsule is
    // with the total.
    for (std::size_t i = 0; i < count; ++i) {
        chips_[i]->show(shownChips_[i], look_);
        withTotals.push_back(chips_[i]->capsuleWidth(true));
    }
    // The wide form is chosen when that row fits the bar's current width, padding included.
    wide_ = ListValues::chipTotalsFit(withTotals, width());
    // The least size follows the chips' text and font; updateGeometry is called only on a change,
    // so a resize does not keep asking the layout again.
    if (const QSize least = minimumSizeHint(); least != leastSize_) {
        leastSize_ = least;
        updateGeometry();
    }
    int x = ListValues::chipBarPadding;
    for (std::size_t i = 0; i < count; ++i) {
        ListValues::Chip chip = shownChips_[i];
        // Second pass: a total shows only on level chips (All has no level) and only in the wide
        // form.
        chip.showsTotal = wide_ && chip.level.has_value();
        chips_[i]->show(chip, look_);
        const int capsule = chips_[i]->capsuleWidth(chip.showsTotal);
        // The widget spans the capsule plus a glow margin on each side and starts a glow above the
        // bar's padding, so the capsule's top sits verticalPadding down.
        chips_[i]->setGeometry(x - glow, verticalPadding - glow, capsule + 2 * glow,
                               chips_[i]->sizeHint().height());
        // The next chip starts after this capsule and the spacing, not after its glow, which is
        // where neighbouring glows overlap.
        x += capsule + ListValues::chipSpacing;
    }
}

int LevelFilterBar::barHeight() const {
    // The chip's own height without its two glow margins, plus the padding above and below: a
    // 36-high chip with a 6 glow gives 36 − 12 + 16 = 40.
    return chips_.front()->sizeHint().height() - 2 * glow + 2 * verticalPadding;
}

QSize LevelFilterBar::sizeHint() const {
    // The bar asks only for its narrow size; any extra width it is given lets place() show the
    // totals.
    return minimumSizeHint();
}

QSize LevelFilterBar::minimumSizeHint() const {
    // The bar without totals; wider, it shows them when they fit.
    std::vector<int> narrow;
    // Measured from the chips' current text, so the result follows the last show.
    for (auto* chip : chips_)
        narrow.push_back(chip->capsuleWidth(false));
    return {ListValues::chipRowWidth(narrow), barHeight()};
}

void LevelFilterBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every new width chooses the wide or narrow form afresh.
    place();
}

void LevelFilterBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The chips' widths follow the application's font.
    if (event->type() == QEvent::FontChange) place();
}

FilterChip* LevelFilterBar::chip(const QString& objectName) const {
    for (auto* chip : chips_)
        if (chip->objectName() == objectName) return chip;
    // Null when no chip has that object name.
    return nullptr;
}

} // namespace bramwick
