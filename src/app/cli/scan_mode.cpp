// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>

#include "app/cli/modes.h"
#include "app/cli/output.h"
#include "base/text.h"
#include "engine/catalog.h"
#include "engine/scanner.h"
#include "finders/category_items.h"

namespace bramwick::Cli {

int scanMode(const std::string& rawTerm, std::ostream& out) {
    // Only the term and the category names are lowercased; ids are compared as they are, so an id
    // with capitals would not match.
    std::string term = Text::lowercased(rawTerm);
    std::vector<const CleanupCategory*> matches;
    for (const auto& category : Catalog::all())
        if (Text::contains(category.id, term) ||
            Text::contains(Text::lowercased(category.name), term))
            matches.push_back(&category);
    if (matches.empty()) {
        // The lowercased term is echoed back, and finding no category exits 1.
        out << "no category matching " << term << "\n";
        return 1;
    }
    for (const auto* category : matches) {
        auto items = CategoryItems::items(*category); // applications: all of them, unfiltered
        std::int64_t total = 0;
        // The total sums every item, as does the count printed beside it.
        for (const auto& item : items)
            total += item.size;
        out << "\n"
            << Text::printable(category->name) << dash << category->id << dash << label(*category)
            << dash << items.size() << " items, " << size(total) << "\n";
        for (const auto& item : items) {
            out << "  " << pad(size(item.size), 10) << " " << Text::printable(item.name) << "\n";
            // The note is indented 13 spaces, two plus the ten-wide size column plus one, so it
            // starts under the name.
            if (item.note) out << std::string(13, ' ') << Text::printable(*item.note) << "\n";
        }
        // Each category is flushed as soon as it is printed, before the next one is listed.
        out.flush();
    }
    return 0;
}

} // namespace bramwick::Cli
