// SPDX-License-Identifier: GPL-3.0-or-later
#include "finders/category_items.h"

#include "engine/scanner.h"
#include "finders/duplicates.h"
#include "finders/similar_images.h"

namespace bramwick::CategoryItems {

std::vector<ScanItem> items(const CleanupCategory& category) {
    const Source& source = category.source;
    switch (source.kind) {
    // Duplicate files and repeated pictures come from their finders, which search the source's
    // paths for files of at least its minimum size; Scanner::keepAndSort then processes the
    // result.
    case Source::Kind::duplicateFiles:
        return Scanner::keepAndSort(Duplicates::items(source.paths, source.minimumBytes));
    case Source::Kind::repeatedPictures:
        return Scanner::keepAndSort(SimilarImages::items(source.paths, source.minimumBytes));
    // Any other kind of source is left to the scanner itself.
    default:
        return Scanner::items(category);
    }
}

} // namespace bramwick::CategoryItems
