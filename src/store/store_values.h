// SPDX-License-Identifier: GPL-3.0-or-later
// The values the store publishes and the windows' plans read: a category's scan state, the disk
// figures, the banner report and the last automatic clean. Plain values, without Qt, so a plan
// that decides what to show from them depends on these and not on the store itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/date.h"
#include "engine/health.h"
#include "store/item_list.h"

namespace bramwick::StoreValues {

// The scan and clean state of one category.
struct CategoryState {
    ItemList items; // in the order the scanner returned them; shared, never copied
    bool scanning = false;
    bool cleaning = false; // a clean or move of the category runs
    bool scanned = false;  // a scan has finished at least once
    std::optional<std::string> message;
    // The sum of the items' sizes, kept by the store with every change of the state, so what
    // reads it (the list, the header, Clean All Safe) never walks the items again.
    std::int64_t total = 0;
    bool operator==(const CategoryState&) const = default;
};

using Disk = DiskFigures;

// The one outcome banner; every report has a fresh id, so a repeated text is still new.
struct Report {
    std::string id;
    std::string title;
    std::string message;
    bool hasFailures = false;
    bool operator==(const Report&) const = default;
};

struct AutoCleanRun {
    Date date;
    std::int64_t freed = 0;
    bool operator==(const AutoCleanRun&) const = default;
};

} // namespace bramwick::StoreValues
