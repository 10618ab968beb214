// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/scanning_hero.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "appearance/icons.h"
#include "appearance/motion.h"
#include "appearance/scan_ring.h"
#include "appearance/skin_tile.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "mainwindow/fading_label.h"
#include "mainwindow/number_label.h"
#include "store/next_turn.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace ScanningHeroValues {

// Walks the categories once, in list order. A category counts as done only if its id is in
// scannedThisPass, so ids in that set that are not listed add nothing. Its bytes count only when
// the store also holds a state for it.
Progress progress(const std::vector<CleanupCategory>& categories,
                  const std::set<std::string>& scannedThisPass,
                  const std::map<std::string, Store::CategoryState>& states) {
    Progress p;
    // The floor of 1 keeps the divisions below away from zero: an empty list reads "0 of 1", 0 %.
    p.total = std::max<std::int64_t>(std::int64_t(categories.size()), 1);
    for (const CleanupCategory& category : categories) {
        const auto state = states.find(category.id);
        // Only the first listed category that is scanning becomes current. It is taken before the
        // done check, so a category measured now but not yet in scannedThisPass is named without
        // being counted.
        if (!p.current && state != states.end() && state->second.scanning)
            p.current = category.name;
        if (!scannedThisPass.count(category.id)) continue;
        ++p.done;
        // A measured category with no state still counts as done but adds no bytes.
        if (state == states.end()) continue;
        for (const ScanItem& item : state->second.items)
            p.found += item.size;
    }
    p.fraction = double(p.done) / double(p.total);
    // std::llround rounds halves away from zero. 3 of 45 gives 6.67, which becomes 7. 1 of 8 gives
    // exactly 12.5, which becomes 13.
    p.percent = std::llround(double(p.done) / double(p.total) * 100.0);
    return p;
}

std::string percentText(std::int64_t percent) {
    return std::to_string(percent) + "%";
}

std::string percentText(const Progress& progress) {
    return percentText(progress.percent);
}

// With a current category: "Measuring npm · 3 of 45". With none, for example between two
// categories or after the last one: "3 of 45 measured".
std::string progressLine(const Progress& p) {
    const std::string count = std::to_string(p.done) + " of " + std::to_string(p.total);
    if (p.current) return "Measuring " + *p.current + " \u00b7 " + count;
    return count + " measured";
}

// The card needs both a full scan and a skin other than classic; a single category's scan never
// shows it.
bool shown(bool scanningAll, Skin skin) {
    return scanningAll && skin != Skin::classic;
}

} // namespace ScanningHeroValues

namespace {

// The skin's tint and its safe colour; classic, which shows no hero, its text.
QColor percentTone(Skin skin, const QPalette& palette) {
    // The percent and found tones are read again from the skin each time they are asked, so they
    // follow a skin change.
    const Skins::Palette colours = Skins::palette(skin, palette);
    return skin == Skin::classic ? colours.text : colours.tint;
}

QColor foundTone(Skin skin, const QPalette& palette) {
    const Skins::Palette colours = Skins::palette(skin, palette);
    return skin == Skin::classic ? colours.text : colours.safe;
}

} // namespace

ScanningHero::ScanningHero(Store& store, QWidget* parent)
    : SkinTile(20, std::nullopt, parent), store_(store) {
    setObjectName(QStringLiteral("scanningHero"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(20);
    ring_ = new ScanRing(96, this);
    row->addWidget(ring_);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addStretch(1);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    // The formatter gets the value as it counts up, so it rounds each step. Climbing from 12 to 13
    // shows "12%", then "13%", never "12.4%".
    percent_ = new NumberLabel("heroPercent", TextStyle::title, QFont::Bold, percentTone,
                               NumberTransitions::Kind::countUp, 400, [](double percent) {
                                   return toQString(
                                       ScanningHeroValues::percentText(std::llround(percent)));
                               });
    // The size is set after construction, overriding the pixel size of the title style for this
    // label only.
    QFont big = percent_->font();
    big.setPixelSize(30);
    percent_->setFont(big);
    head->addWidget(percent_, 0, Qt::AlignBaseline);
    auto* title = new ToneLabel("heroTitle", TextStyle::title3, QFont::DemiBold);
    title->setText(QStringLiteral("Scanning your computer"));
    head->addWidget(title, 0, Qt::AlignBaseline);
    head->addStretch(1);
    column->addLayout(head);
    line_ = new FadingLabel("heroLine", TextStyle::callout, std::nullopt, Tones::secondary, 400);
    column->addWidget(line_);
    auto* note = new QHBoxLayout;
    note->setSpacing(4);
    note->setContentsMargins(0, 2, 0, 0);
    auto* lock = new QLabel(this);
    lock->setPixmap(Icons::icon("lock", Qt::gray).pixmap(12, 12));
    note->addWidget(lock);
    auto* noteText = new ToneLabel("heroNote", TextStyle::caption, std::nullopt, Tones::secondary);
    noteText->setText(QStringLiteral(
        "Nothing is deleted while scanning. Everything is measured on this computer."));
    note->addWidget(noteText);
    note->addStretch(1);
    column->addLayout(note);
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addSpacing(12);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addStretch(1);
    auto* foundTitle =
        new ToneLabel("heroFoundTitle", TextStyle::caption, std::nullopt, Tones::secondary);
    foundTitle->setText(QStringLiteral("Found so far"));
    right->addWidget(foundTitle, 0, Qt::AlignRight);
    // The found bytes count up over 500 ms, slower than the percent's 400 ms. Each step is rounded
    // to whole bytes before Text::byteCount formats it.
    found_ = new NumberLabel(
        "heroFound", TextStyle::title2, QFont::Bold, foundTone, NumberTransitions::Kind::countUp,
        500, [](double found) { return toQString(Text::byteCount(std::llround(found))); });
    right->addWidget(found_, 0, Qt::AlignRight);
    right->addStretch(1);
    row->addLayout(right);

    // A new scan and a new list show at once: the card comes in with them.
    for (auto signal : {&Store::scanningAllChanged, &Store::categoriesChanged})
        connect(&store_, signal, this, &ScanningHero::refresh);
    // A scan changes states and scannedThisPass many times within one turn. The refreshAsked_ flag
    // lets onNextTurn queue only one refresh for all of them, instead of one per signal.
    for (auto signal : {&Store::statesChanged, &Store::scannedThisPassChanged})
        connect(&store_, signal, this,
                [this] { onNextTurn(this, refreshAsked_, [this] { refresh(); }); });
    // Filling the card at once means a card built during a running scan shows its progress before
    // any signal arrives.
    refresh();
}

// Recomputes the progress from the store and hands each value to its view; the labels animate from
// what they showed to the new value.
void ScanningHero::refresh() {
    const auto p = ScanningHeroValues::progress(store_.categories(), store_.scannedThisPass(),
                                                store_.states());
    ring_->setFraction(p.fraction);
    percent_->setValue(double(p.percent));
    line_->fadeTo(toQString(ScanningHeroValues::progressLine(p)));
    found_->setValue(double(p.found));
}

// On a skin change the values are pushed again, so the ring and labels are refreshed in the new
// skin; the event still goes on to SkinTile.
bool ScanningHero::event(QEvent* event) {
    if (event->type() == skinChangeEvent()) refresh();
    return SkinTile::event(event);
}

} // namespace bramwick
