// SPDX-License-Identifier: GPL-3.0-or-later
// Reading pictures found in the user's folders, which are untrusted input (anything can be saved
// into Downloads): a file reaches a decoder only when its leading bytes say it is one of the ten
// formats the finders accept, and only that format's decoder ever sees it. The decoders are a
// module of their own (see picture_decoders.h), loaded the first time a picture is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure_reason.h"
#include "finders/file_walk.h"

namespace bramwick::PictureFiles {

enum class Format { jpeg, png, gif, tiff, bmp, webp, heif };

// The format the leading bytes of a file announce (at least 32 bytes are looked at when the file
// has them), or none when they announce none of the ten.
std::optional<Format> sniff(std::string_view leading);

// Why a picture gave nothing. Only a refusal is the file's own, to be remembered until it
// changes: a file that could not be opened or read this time (replaced since the walk, a read
// error, too many files open, no decoders) may well be read at the next try. A failure inside a
// decoder cannot be told from a refusal, and counts as one.
enum class Miss { refused, unread };

// The pixel width and height stored in the file for its first image, without decoding pixels and
// without applying an orientation flag (for HEIF, the stored size of the primary image, read
// with libheif). None unless both are at least 1; then `miss`, when given, says why.
std::optional<std::pair<int, int>> storedSize(const std::string& path,
                                              std::optional<FileWalk::Identity> identity = {},
                                              Miss* miss = nullptr);

// The first image of the file: its orientation applied, made no larger than `thumbnailSide` on
// its longer side (never enlarged), converted to 8-bit sRGB with transparency over white, then
// stretched to a `squareSide` square. One grey byte per pixel when `grey`, else four bytes (red,
// green, blue, 0). None when the picture cannot be read or is absurdly large; then `miss`, when
// given, says why.
std::optional<std::vector<unsigned char>> render(const std::string& path,
                                                 std::optional<FileWalk::Identity> identity,
                                                 int thumbnailSide, int squareSide, bool grey,
                                                 Miss* miss = nullptr);

// Why no picture could be read in this run: the decoders' module was needed and could not be
// loaded (the reason names the file). None when it loaded, or was never needed.
[[nodiscard]] FailureReason unreadable();

} // namespace bramwick::PictureFiles
