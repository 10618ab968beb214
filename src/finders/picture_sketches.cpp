// SPDX-License-Identifier: GPL-3.0-or-later
#include "finders/picture_sketches.h"

#include <cstring>
#include <ctime>
#include <string_view>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "base/edition.h"
#include "platform/files.h"

namespace bramwick {

namespace {

// The file opens with a line a person can read, then its version and a number whose bytes say
// in which order this machine keeps them (a home shared with another kind of machine reads its
// file as foreign), then the counts and a checksum of all that follows the header.
constexpr std::string_view magic = "bramwick picture sketches\n";
// A file with another version is rejected by read, and the cache then starts empty and is written
// anew at the next save.
constexpr std::uint32_t version = 1;
// put writes this in the machine's own byte order, so a machine with the other order reads it as
// 0x04030201 and rejects the file.
constexpr std::uint32_t byteOrder = 0x01020304;
// The magic line, then version and byte order at 4 bytes each, then the picture count, pair count
// and checksum at 8 bytes each.
constexpr std::size_t headerSize = magic.size() + 4 + 4 + 8 + 8 + 8;
// An outline is 32 by 32 grey bytes, 1024 in all; read and keepOutline accept no other length.
constexpr std::uint32_t outlineBytes = 32 * 32;
// A picture's part before its digest and outline: its key, size, flags and outline's length.
constexpr std::size_t fixedEntryBytes = 5 * 8 + 4 * 4;

// Bits of an entry's flags as written sets them: sized when a stored size was asked for, isPicture
// when one was found, outlined when an outline was asked for, drawn when its bytes follow,
// digested when a digest follows.
constexpr std::uint32_t sized = 1, isPicture = 2, outlined = 4, drawn = 8, digested = 16;

// A picture whose status changed less than this before the scan began is not kept: a change made
// after the scan read it could carry the very same time (a file system stamps times from a clock
// that moves in ticks, and coarse ones in seconds), and would then go unseen.
constexpr std::int64_t settleNanoseconds = 2'000'000'000;

// Raw bytes in this machine's order and width, which is why the header carries byteOrder.
template <typename T> void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads what `put` wrote, never past the end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    template <typename T> bool get(T& value) {
        // at_ never passes the end, so this subtraction cannot wrap, as adding the length to at_
        // could.
        if (bytes_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool get(unsigned char* out, std::size_t length) {
        if (bytes_.size() - at_ < length) return false;
        std::memcpy(out, bytes_.data() + at_, length);
        at_ += length;
        return true;
    }
    // read uses this to reject a file with bytes left over after the counted entries and pairs.
    bool atEnd() const { return at_ == bytes_.size(); }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::int64_t now() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    // Realtime nanoseconds, the same scale as the change times in the keys that save compares with
    // it.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

std::size_t PictureSketches::IdentityHash::operator()(const Identity& identity) const {
    return std::hash<std::uint64_t>()(identity.inode * 0x9E3779B97F4A7C15ULL ^ identity.device);
}

// Order matters here; pairOf puts the two identities in one order before any lookup.
std::size_t PictureSketches::PairHash::operator()(const Pair& pair) const {
    IdentityHash hash;
    return hash(pair.first) * 31 + hash(pair.second);
}

// startedAt_ stands for the scan's start in save's cutoff. A missing file leaves the cache empty
// and unchanged. A damaged one clears whatever read had already taken in and marks the cache for
// rewriting.
PictureSketches::PictureSketches(std::string file) : file_(std::move(file)), startedAt_(now()) {
    auto bytes = Files::read(file_);
    if (!bytes) return;
    if (!read(*bytes)) {
        entries_.clear();
        verdicts_.clear();
        changed_ = true; // written anew at the next save
    }
}

std::string PictureSketches::standardFile() {
    return Edition::cacheHome() + "/bramwick/picture-sketches";
}

std::optional<PictureSketches::Key> PictureSketches::keyOf(const FoundEntry& found) {
    // Zero device and inode, or a zero change time, leave a file without a key and so outside the
    // cache. Size and both times are part of the key, so any change to the file makes its old
    // entry miss.
    if ((found.device == 0 && found.inode == 0) || found.changed == 0) return std::nullopt;
    return Key{found.device, found.inode, found.size, found.modified, found.changed};
}

PictureSketches::Pair PictureSketches::pairOf(const Key& a, const Key& b) {
    Identity first{a.device, a.inode}, second{b.device, b.inode};
    // Ordering by device, then inode, makes pairOf(a, b) equal pairOf(b, a), so one verdict covers
    // both orders.
    if (std::pair(second.device, second.inode) < std::pair(first.device, first.inode))
        std::swap(first, second);
    return {first, second};
}

const PictureSketches::Sketch* PictureSketches::find(const FoundEntry& found) {
    auto key = keyOf(found);
    if (!key) return nullptr;
    auto it = entries_.find({key->device, key->inode});
    // The same identity under a different key means a changed or replaced file, whose old sketch
    // is not returned.
    if (it == entries_.end() || !(it->second.key == *key)) return nullptr;
    // Marking it seen keeps it in the next save; entries never seen are left out of the file.
    it->second.seen = true;
    return &it->second.sketch;
}

PictureSketches::Entry* PictureSketches::entryFor(const FoundEntry& found) {
    auto key = keyOf(found);
    if (!key) return nullptr;
    // operator[] adds an empty entry for an identity not yet held.
    Entry& entry = entries_[{key->device, key->inode}];
    if (!(entry.key == *key)) entry = Entry{*key, {}, false}; // another file, or this one changed
    entry.seen = true;
    // Set even when nothing new ends up stored, so that save writes the file.
    changed_ = true;
    return &entry;
}

void PictureSketches::keepSize(const FoundEntry& found,
                               std::optional<std::pair<int, int>> storedSize) {
    if (Entry* entry = entryFor(found)) {
        entry->sketch.sized = true;
        // sized with no stored size records that the file gave none, so it need not be asked again
        // while its key holds.
        entry->sketch.storedSize = storedSize;
    }
}

void PictureSketches::keepOutline(const FoundEntry& found,
                                  std::optional<std::vector<unsigned char>> outline) {
    if (outline && outline->size() != outlineBytes) return; // not an outline this file holds
    if (Entry* entry = entryFor(found)) {
        // outlined with no outline records an attempt that gave nothing.
        entry->sketch.outlined = true;
        entry->sketch.outline = std::move(outline);
    }
}

void PictureSketches::keepDigest(const FoundEntry& found, const FileDigest::Digest& digest) {
    if (Entry* entry = entryFor(found)) entry->sketch.digest = digest;
}

std::optional<bool> PictureSketches::sameContent(const FoundEntry& a, const FoundEntry& b) const {
    auto ka = keyOf(a), kb = keyOf(b);
    if (!ka || !kb) return std::nullopt;
    auto it = verdicts_.find(pairOf(*ka, *kb));
    if (it == verdicts_.end()) return std::nullopt;
    const Verdict& v = it->second;
    // A verdict counts only while both files still have the keys it was made with, in either
    // order; a change to either makes it unknown again.
    if (!((v.a == *ka && v.b == *kb) || (v.a == *kb && v.b == *ka))) return std::nullopt;
    return v.same;
}

void PictureSketches::keepSameContent(const FoundEntry& a, const FoundEntry& b, bool same) {
    auto ka = keyOf(a), kb = keyOf(b);
    // A file paired with itself is skipped, as read would reject a pair naming one index twice.
    if (!ka || !kb || (ka->device == kb->device && ka->inode == kb->inode)) return;
    // A later verdict on the same two identities replaces the earlier one.
    verdicts_[pairOf(*ka, *kb)] = {*ka, *kb, same};
    changed_ = true;
}

bool PictureSketches::read(const std::string& bytes) {
    if (bytes.size() < headerSize || std::string_view(bytes).substr(0, magic.size()) != magic)
        return false;
    Reader header(std::string_view(bytes).substr(magic.size(), headerSize - magic.size()));
    std::uint32_t fileVersion = 0, order = 0;
    std::uint64_t pictures = 0, pairs = 0, checksum = 0;
    if (!header.get(fileVersion) || !header.get(order) || !header.get(pictures) ||
        !header.get(pairs) || !header.get(checksum))
        return false;
    if (fileVersion != version || order != byteOrder) return false;
    const std::string_view body = std::string_view(bytes).substr(headerSize);
    // The checksum covers the whole body, so a damaged byte rejects the file before any entry is
    // parsed.
    if (XXH3_64bits(body.data(), body.size()) != checksum) return false;

    Reader in(body);
    std::vector<Key> keys;
    // Each picture takes at least its fixed part: a count beyond that is damage, not a reason to
    // reserve memory for it.
    if (pictures > body.size() / fixedEntryBytes) return false;
    // With the check above, a body of 560 bytes allows at most 10 pictures at 56 bytes each.
    keys.reserve(pictures);
    // Fields come in the order written puts them.
    for (std::uint64_t i = 0; i < pictures; ++i) {
        Key key;
        std::int32_t width = 0, height = 0;
        std::uint32_t flags = 0, outlineLength = 0;
        if (!in.get(key.device) || !in.get(key.inode) || !in.get(key.size) ||
            !in.get(key.modified) || !in.get(key.changed) || !in.get(width) || !in.get(height) ||
            !in.get(flags) || !in.get(outlineLength))
            return false;
        Sketch sketch;
        sketch.sized = (flags & sized) != 0;
        if (flags & isPicture) {
            // A picture flag with a size below 1 is damage.
            if (width < 1 || height < 1) return false;
            sketch.storedSize = std::pair{width, height};
        }
        if (flags & digested) {
            FileDigest::Digest digest{};
            // The digest precedes the outline, as written puts them.
            if (!in.get(digest.data(), digest.size())) return false;
            sketch.digest = digest;
        }
        sketch.outlined = (flags & outlined) != 0;
        if (flags & drawn) {
            // Outline bytes without the outlined flag, or of any length but 1024, mean damage.
            if (!sketch.outlined || outlineLength != outlineBytes) return false;
            std::vector<unsigned char> grey(outlineLength);
            if (!in.get(grey.data(), grey.size())) return false;
            sketch.outline = std::move(grey);
        }
        // A second entry for the same identity is damage.
        if (!entries_.emplace(Identity{key.device, key.inode}, Entry{key, std::move(sketch), false})
                 .second)
            return false;
        // A picture's position in keys is the number the pairs below refer to.
        keys.push_back(key);
    }
    for (std::uint64_t i = 0; i < pairs; ++i) {
        std::uint32_t a = 0, b = 0, same = 0;
        if (!in.get(a) || !in.get(b) || !in.get(same)) return false;
        // Both indices must name kept pictures, different ones, and same must be 0 or 1.
        if (a >= keys.size() || b >= keys.size() || a == b || same > 1) return false;
        verdicts_[pairOf(keys[a], keys[b])] = {keys[a], keys[b], same == 1};
    }
    return in.atEnd();
}

std::string PictureSketches::written(std::int64_t changedBefore) const {
    std::string body;
    std::unordered_map<Identity, std::uint32_t, IdentityHash> numbers;
    for (const auto& [identity, entry] : entries_) {
        // Entries not seen this run, or changed at or after the cutoff, are left out, and any pair
        // touching them is dropped below.
        if (!entry.seen || entry.key.changed >= changedBefore) continue;
        const Sketch& sketch = entry.sketch;
        const std::uint32_t flags = (sketch.sized ? sized : 0u) |
                                    (sketch.storedSize ? isPicture : 0u) |
                                    (sketch.outlined ? outlined : 0u) |
                                    (sketch.outline ? drawn : 0u) | (sketch.digest ? digested : 0u);
        put(body, entry.key.device);
        put(body, entry.key.inode);
        put(body, entry.key.size);
        put(body, entry.key.modified);
        put(body, entry.key.changed);
        put(body, std::int32_t{sketch.storedSize ? sketch.storedSize->first : 0});
        put(body, std::int32_t{sketch.storedSize ? sketch.storedSize->second : 0});
        put(body, flags);
        put(body, std::uint32_t{sketch.outline ? outlineBytes : 0});
        if (sketch.digest)
            body.append(reinterpret_cast<const char*>(sketch.digest->data()),
                        sketch.digest->size());
        if (sketch.outline)
            body.append(reinterpret_cast<const char*>(sketch.outline->data()),
                        sketch.outline->size());
        // Numbered after its bytes are written, so each number is the position at which read finds
        // the same entry.
        numbers.emplace(identity, static_cast<std::uint32_t>(numbers.size()));
    }
    // With no entry to keep, the empty string tells save to remove the file.
    if (numbers.empty()) return {};
    std::uint64_t pairs = 0;
    for (const auto& [pair, verdict] : verdicts_) {
        auto a = numbers.find(pair.first), b = numbers.find(pair.second);
        if (a == numbers.end() || b == numbers.end()) continue;
        // Only a verdict on the pictures as they are kept now.
        if (!(entries_.at(pair.first).key == verdict.a || entries_.at(pair.first).key == verdict.b))
            continue;
        // The same test for the second picture of the pair.
        if (!(entries_.at(pair.second).key == verdict.a ||
              entries_.at(pair.second).key == verdict.b))
            continue;
        put(body, a->second);
        put(body, b->second);
        put(body, std::uint32_t{verdict.same ? 1u : 0u});
        ++pairs;
    }
    // The header is built last because the counts and the body's checksum are known only now.
    std::string out(magic);
    put(out, version);
    put(out, byteOrder);
    put(out, static_cast<std::uint64_t>(numbers.size()));
    put(out, pairs);
    put(out, static_cast<std::uint64_t>(XXH3_64bits(body.data(), body.size())));
    return out + body;
}

void PictureSketches::save() {
    bool dropped = false;
    // An entry not seen this run was not looked up, so rewriting drops it even when nothing else
    // changed.
    for (const auto& [identity, entry] : entries_)
        dropped = dropped || !entry.seen;
    if (!changed_ && !dropped) return;
    // With the scan started at T, an entry whose change time is T minus 1 second is left out,
    // while one changed at T minus 3 seconds is kept.
    std::string bytes = written(startedAt_ - settleNanoseconds);
    if (bytes.empty()) {
        ::unlink(file_.c_str()); // no picture left to describe
        return;
    }
    const std::string folder = file_.substr(0, file_.rfind('/'));
    // A result from makeFolders that tests true ends the save with nothing written.
    if (Files::makeFolders(folder)) return;
    Files::removeStaleTemporaries(file_);
    (void)Files::writeAtomically(file_, bytes); // a cache not written is read again next time
}

} // namespace bramwick
