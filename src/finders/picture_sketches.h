// SPDX-License-Identifier: GPL-3.0-or-later
// What a scan of the user's pictures learnt of each one, kept for the next scan so that a picture
// that has not changed is never read again: whether it is a picture and its stored size, its
// outline, its digest, and whether it showed the same picture as another. Kept in the user's
// cache folder (<cache>/bramwick/picture-sketches, under the home BRAMWICK_HOME gives too), as
// the desktop keeps its thumbnails, each under the picture's identity (device and inode), size
// and times (modified and changed): a picture changed in place, touched or replaced by another
// file has another key, and is read again.
//
// The file is a cache, nothing more: one that is missing, damaged, cut short or of another format
// reads as empty and is written anew. It is replaced whole (a temporary file renamed over it), so
// programs writing it at once never spoil it; the last one's stays. It holds only the pictures
// the last scan saw, so it never outgrows the folders it describes, and removing it costs only
// the reading of every picture once more.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/models.h"
#include "finders/file_digest.h"

namespace bramwick {

class PictureSketches {
  public:
    // What is known of one picture; what was never learnt stays unknown.
    struct Sketch {
        // The file's header was read: its stored width and height, none when it is no picture
        // of the ten formats.
        bool sized = false;
        std::optional<std::pair<int, int>> storedSize;
        // The outline was drawn: its bytes, none when the picture could not be drawn.
        bool outlined = false;
        std::optional<std::vector<unsigned char>> outline;
        std::optional<FileDigest::Digest> digest;
    };

    // The sketches kept in `file`, read now. Nothing is written until `save`.
    explicit PictureSketches(std::string file);
    // <cache>/bramwick/picture-sketches.
    static std::string standardFile();

    // What was kept of the file as the walk found it (none when nothing was, or it has changed
    // since), and the file counted as seen by this scan. A file whose identity or change time is
    // unknown is never kept.
    const Sketch* find(const FoundEntry& found);
    void keepSize(const FoundEntry& found, std::optional<std::pair<int, int>> storedSize);
    void keepOutline(const FoundEntry& found, std::optional<std::vector<unsigned char>> outline);
    void keepDigest(const FoundEntry& found, const FileDigest::Digest& digest);
    // Whether two pictures, as found, showed the same picture when last compared.
    std::optional<bool> sameContent(const FoundEntry& a, const FoundEntry& b) const;
    void keepSameContent(const FoundEntry& a, const FoundEntry& b, bool same);

    // Writes the file anew when this scan learnt anything or saw fewer pictures: the sketches of
    // the pictures it saw, but those changed so shortly before the scan began that a change
    // made within the same tick of the file system's clock could not be told apart. Removes the
    // file when none is left. A cache that cannot be written is simply not kept.
    void save();

  private:
    struct Key {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modified = 0, changed = 0;
        bool operator==(const Key&) const = default;
    };
    struct Identity {
        std::uint64_t device = 0, inode = 0;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& identity) const;
    };
    struct Entry {
        Key key;
        Sketch sketch;
        bool seen = false;
    };
    using Pair = std::pair<Identity, Identity>; // the lesser first
    struct PairHash {
        std::size_t operator()(const Pair& pair) const;
    };
    struct Verdict {
        Key a, b;
        bool same = false;
    };

    static std::optional<Key> keyOf(const FoundEntry& found);
    static Pair pairOf(const Key& a, const Key& b);
    Entry* entryFor(const FoundEntry& found);
    bool read(const std::string& bytes);
    std::string written(std::int64_t changedBefore) const;

    std::string file_;
    std::int64_t startedAt_ = 0; // nanoseconds since 1970
    std::unordered_map<Identity, Entry, IdentityHash> entries_;
    std::unordered_map<Pair, Verdict, PairHash> verdicts_;
    bool changed_ = false;
};

} // namespace bramwick
