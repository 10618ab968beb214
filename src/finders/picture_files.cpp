// SPDX-License-Identifier: GPL-3.0-or-later
#include "finders/picture_files.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <unistd.h>

#include "base/unique_fd.h"
#include "finders/picture_decoders.h"
#include "platform/modules.h"

// Defined only where the decoders are linked in; the program itself loads them as a module.
extern "C" const bramwick::PictureDecoders::Table* bramwick_picture_decoders()
    __attribute__((weak));

namespace bramwick::PictureFiles {

namespace {

// The count of bytes read from the start of a file for sniff and for a BMP header; the BMP size
// needs only its first 26.
constexpr std::size_t leadingBytes = 64;

// The outcome of loading the decoders, kept for the whole run: a table when they are available,
// else the reason they are not, which unreadable reports.
struct Decoders {
    const PictureDecoders::Table* table = nullptr;
    std::string problem;
};

// The decoders, loaded the first time a picture is read, from any of the finders' threads.
const Decoders& decoders() {
    static Decoders loaded;
    static std::once_flag once;
    // call_once lets the first caller load the module while any concurrent caller waits, and a
    // failure is kept just like a success, so loading is tried once per run.
    std::call_once(once, [] {
        // The weak declaration leaves this address null unless the program links the decoders in;
        // then the linked table is used and no module is loaded.
        if (bramwick_picture_decoders) {
            loaded.table = bramwick_picture_decoders();
            return;
        }
        auto entry = Modules::entry(PictureDecoders::moduleFile, PictureDecoders::entryName);
        if (entry.address)
            loaded.table = reinterpret_cast<const PictureDecoders::Table* (*)()>(entry.address)();
        else
            loaded.problem = "pictures cannot be read: " + entry.problem;
    });
    return loaded;
}

// Set by each call that needs the decoders, so unreadable stays silent in a run that never needed
// them, such as one that only read BMP sizes.
std::atomic<bool> asked{false};

const PictureDecoders::Table* table() {
    asked = true;
    return decoders().table;
}

// None when they could not be read.
std::optional<std::string> leading(int fd) {
    // pread at offset 0 leaves the descriptor's file position untouched for the decoder that reads
    // it next. A file shorter than leadingBytes yields fewer bytes, and an empty one an empty
    // string, which sniff turns into a refusal.
    std::string bytes(leadingBytes, '\0');
    ssize_t got;
    do
        got = ::pread(fd, bytes.data(), bytes.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// Notes why nothing came of a picture, for a caller that asked.
std::nullopt_t missed(Miss* miss, Miss why) {
    // Returns nullopt_t so that the same call ends either function, whatever optional type it
    // returns.
    if (miss) *miss = why;
    return std::nullopt;
}

// Assembles `width` bytes from `at`, least significant first: bytes 28 00 00 00 give 40. Callers
// check the length beforehand.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The size a BMP header states: the format is simple enough that its fixed header is read here
// rather than asking a decoder to take in the whole file.
std::optional<std::pair<int, int>> bmpSize(std::string_view header) {
    // 26 bytes reach the end of the 32-bit height, which sits at offsets 22 to 25.
    if (header.size() < 26) return std::nullopt;
    std::uint32_t infoSize = littleEndian(header, 14, 4);
    std::int64_t width, height;
    // A 12-byte info header holds 16-bit unsigned sizes; the larger headers hold signed 32-bit
    // ones.
    if (infoSize == 12) {
        width = littleEndian(header, 18, 2);
        height = littleEndian(header, 20, 2);
    } else {
        width = static_cast<std::int32_t>(littleEndian(header, 18, 4));
        height = static_cast<std::int32_t>(littleEndian(header, 22, 4));
        if (height < 0) height = -height; // stored top-down
    }
    // Capping each side at a million keeps the casts to int exact and lets render multiply the
    // sides in 64 bits without overflow.
    if (width < 1 || height < 1 || width > 1'000'000 || height > 1'000'000) return std::nullopt;
    return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

} // namespace

std::optional<Format> sniff(std::string_view b) {
    // Checks the length first, so a short read gives a non-match instead of substr running past
    // the end.
    auto at = [&](std::size_t offset, std::string_view magic) {
        return b.size() >= offset + magic.size() && b.substr(offset, magic.size()) == magic;
    };
    if (at(0, "\xFF\xD8\xFF")) return Format::jpeg;
    if (at(0, "\x89PNG\r\n\x1A\n")) return Format::png;
    if (at(0, "GIF87a") || at(0, "GIF89a")) return Format::gif;
    if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4)) ||
        at(0, std::string_view("II+\0", 4)) || at(0, std::string_view("MM\0+", 4)))
        return Format::tiff;
    if (at(0, "RIFF") && at(8, "WEBP")) return Format::webp;
    // Two letters alone would match too many files, so a BMP must also state one of the listed
    // info header sizes. A BM file with any other size is refused here and never tried against the
    // later signatures.
    if (at(0, "BM") && b.size() >= 18) {
        std::uint32_t infoSize = littleEndian(b, 14, 4);
        for (std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
            if (infoSize == known) return Format::bmp;
        return std::nullopt;
    }
    // The brand follows the four-byte box size and the box type, at offset 8.
    if (at(4, "ftyp") && b.size() >= 12) {
        // HEIF still pictures and sequences; AVIF and video brands are not among the formats.
        for (std::string_view brand :
             {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"})
            if (at(8, brand)) return Format::heif;
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>>
storedSize(const std::string& path, std::optional<FileWalk::Identity> identity, Miss* miss) {
    std::int64_t fileSize = 0;
    UniqueFd fd(FileWalk::openRegular(path, identity, &fileSize));
    // A descriptor that could not be opened counts as unread, since opening can fail for passing
    // reasons such as a file replaced since the walk.
    if (fd.get() < 0) return missed(miss, Miss::unread);
    auto header = leading(fd.get());
    if (!header) return missed(miss, Miss::unread);
    auto format = sniff(*header);
    if (!format) return missed(miss, Miss::refused);
    std::optional<std::pair<int, int>> size;
    // BMP sizes come from the header alone, so a run that asks only for them never loads the
    // module.
    if (*format == Format::bmp)
        size = bmpSize(*header);
    else if (auto* decoders = table())
        size = decoders->storedSize(fd.get(), *format, fileSize);
    else
        return missed(miss, Miss::unread);
    // A decoder's failure and a header stating an unusable size both end here, as a refusal.
    if (!size) return missed(miss, Miss::refused);
    return size;
}

std::optional<std::vector<unsigned char>> render(const std::string& path,
                                                 std::optional<FileWalk::Identity> identity,
                                                 int thumbnailSide, int squareSide, bool grey,
                                                 Miss* miss) {
    std::int64_t fileSize = 0;
    UniqueFd fd(FileWalk::openRegular(path, identity, &fileSize));
    if (fd.get() < 0) return missed(miss, Miss::unread);
    auto header = leading(fd.get());
    if (!header) return missed(miss, Miss::unread);
    auto format = sniff(*header);
    if (!format) return missed(miss, Miss::refused);
    // The BMP header's size is checked before any decoder takes the file: 20000 by 20000 is
    // 400,000,000 pixels, more than the 268,435,456 of maximumPixels, so it is refused.
    if (*format == Format::bmp) {
        auto size = bmpSize(*header);
        if (!size || std::int64_t{size->first} * size->second > PictureDecoders::maximumPixels)
            return missed(miss, Miss::refused);
    }
    auto* decoders = table();
    if (!decoders) return missed(miss, Miss::unread);
    auto drawn = decoders->render(fd.get(), *format, fileSize, thumbnailSide, squareSide, grey);
    if (!drawn) return missed(miss, Miss::refused);
    return drawn;
}

// None until some read needed the decoders; after that, the reason they could not be loaded, or
// none when the table is there.
std::optional<std::string> unreadable() {
    if (!asked) return std::nullopt;
    const Decoders& loaded = decoders();
    if (loaded.table) return std::nullopt;
    return loaded.problem;
}

} // namespace bramwick::PictureFiles
