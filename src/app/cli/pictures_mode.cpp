// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>

#include <fmt/format.h>

#include "app/cli/modes.h"
#include "app/cli/output.h"
#include "base/text.h"
#include "engine/catalog.h"
#include "finders/picture_sketches.h"
#include "finders/similar_images.h"

namespace bramwick::Cli {

namespace {

using Clock = std::chrono::steady_clock;

// Converts to fractional seconds for the timing line.
double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string columns(const SimilarImages::Candidate& picture) {
    // The columns are width×height padded to 11, the size padded to 10, then the home-shortened
    // path.
    return pad(fmt::format("{}\u00d7{}", picture.width, picture.height), 11) + " " +
           pad(size(picture.size), 10) + " " + Text::printable(Text::homeShortened(picture.url));
}

} // namespace

int picturesMode(std::ostream& out) {
    // minimum is handed to collect and printed in the summary line.
    constexpr std::int64_t minimum = 100'000;
    auto t0 = Clock::now();
    // One sketch store, loaded from its standard file, is passed to every stage and saved once
    // after grouping, so sketches made in this run are kept.
    PictureSketches sketches(PictureSketches::standardFile());
    auto candidates =
        SimilarImages::collect(Catalog::searchedPersonalFolders(), minimum, &sketches);
    auto representatives = SimilarImages::representatives(candidates, &sketches);
    // The time from t0 to t1 covers collecting and choosing representatives and is reported as
    // "walk".
    auto t1 = Clock::now();
    auto outlines = SimilarImages::outlines(representatives, &sketches);
    auto t2 = Clock::now();
    std::size_t unreadable = 0;
    // outlines holds one optional per representative, and each empty one counts as unreadable.
    for (const auto& outline : outlines)
        if (!outline) ++unreadable;

    auto groups = SimilarImages::groups(representatives, outlines, {}, &sketches);
    sketches.save();
    std::int64_t reclaimable = 0;
    std::size_t repeats = 0;
    // Each group prints its keeper, then its copies; only the copies' sizes add to reclaimable,
    // and repeats counts copies, not groups.
    for (const auto& group : groups) {
        out << "\nkeep " << columns(group.keeper) << "\n";
        for (const auto& copy : group.copies) {
            out << "     " << columns(copy) << "\n";
            reclaimable += copy.size;
        }
        repeats += group.copies.size();
    }
    // Candidates minus representatives are reported as the exact duplicates.
    out << "\n"
        << candidates.size() << " pictures over " << size(minimum) << ", "
        << candidates.size() - representatives.size()
        << " of them exact duplicates left to Duplicate Files, " << unreadable << " unreadable\n"
        << groups.size() << " pictures saved more than once, " << repeats << " repeats, "
        << size(reclaimable) << " reclaimable\n"
        << fmt::format("walk {:.1f}s \u00b7 sketch {:.1f}s \u00b7 compare {:.1f}s",
                       seconds(t1 - t0), seconds(t2 - t1), seconds(Clock::now() - t2))
        << "\n";
    // This always returns 0; run still fails the run when pictures went unread.
    return 0;
}

} // namespace bramwick::Cli
