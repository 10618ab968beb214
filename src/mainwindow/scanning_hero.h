// SPDX-License-Identifier: GPL-3.0-or-later
// The progress card shown while every category is measured (nightfall and hibernia only): the
// scan ring, the percentage of categories done, which one is measured now and what was found so
// far. It follows the store: the percentage counts up over 0.4 s and the bytes found over 0.5 s,
// and the progress line cross-fades, while transitions are allowed. What a scan changes many times
// a turn (the categories' states, those measured) it reads once a turn. Its row
// (scanning_hero_row.h) shows it exactly while a full scan runs in a skin other than classic.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "appearance/progress.h"
#include "appearance/scan_ring.h"
#include "appearance/skin_tile.h"
#include "appearance/tiles.h"
#include "mainwindow/fading_label.h"
#include "mainwindow/number_label.h"
#include "mainwindow/tone_label.h"
#include "store/store.h"

namespace bramwick {

namespace ScanningHeroValues {

struct Progress {
    std::int64_t total = 1;             // the categories listed; an empty list counts as 1
    std::int64_t done = 0;              // listed ones measured in this pass
    std::optional<std::string> current; // the first listed one being measured
    std::int64_t found = 0;             // bytes in the ones done
    double fraction = 0;
    std::int64_t percent = 0; // halves away from zero
};

Progress progress(const std::vector<CleanupCategory>& categories,
                  const std::set<std::string>& scannedThisPass,
                  const std::map<std::string, Store::CategoryState>& states);
std::string percentText(std::int64_t percent); // "13%"
std::string percentText(const Progress& progress);
std::string progressLine(const Progress& progress); // "Measuring npm · 3 of 45"
bool shown(bool scanningAll, Skin skin);

} // namespace ScanningHeroValues

class ScanningHero : public SkinTile {
    Q_OBJECT

  public:
    explicit ScanningHero(Store& store, QWidget* parent = nullptr);
    void refresh();
    ScanRing* ring() const { return ring_; }

  protected:
    bool event(QEvent* event) override;

  private:
    Store& store_;
    bool refreshAsked_ = false; // one refresh on the next turn for the progress made in this one
    ScanRing* ring_;
    NumberLabel* percent_;
    FadingLabel* line_;
    NumberLabel* found_;
};

} // namespace bramwick
