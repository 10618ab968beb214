// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <random>
#include <wctype.h>

#include <fmt/format.h>

#include "base/edition.h"

namespace bramwick::Text {

namespace {
// Shared by every thread that formats sizes: the atomic lets setDecimalMark run on one thread
// while byteCount reads on another. It starts as '.' until a mark is set.
std::atomic<char32_t> processDecimalMark{U'.'};

// Encodes one code point as UTF-8, from one to four bytes chosen by its size. For example, U+00E9
// takes the two-byte branch and becomes C3 A9. Values are expected to be at most U+10FFFF, as
// setDecimalMark and towlower_l give.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

void setDecimalMark(char32_t mark) {
    // A mark that is no character (nothing, a surrogate, past Unicode) would spoil every size.
    const bool character = mark != 0 && mark <= 0x10FFFF && (mark < 0xD800 || mark > 0xDFFF);
    // Anything rejected falls back to '.', so byteCount can always append the mark as valid UTF-8.
    processDecimalMark = character ? mark : U'.';
}

char32_t decimalMark() {
    return processDecimalMark;
}

std::string byteCount(std::int64_t bytes) {
    return byteCount(bytes, processDecimalMark);
}

// Units are decimal (1 KB = 1000 bytes). KB has no decimals, MB has one and the larger units two.
// Trailing zeros of the fraction are dropped.
std::string byteCount(std::int64_t bytes, char32_t decimalMark) {
    if (bytes == 0) return "Zero KB";
    std::string sign = bytes < 0 ? "-" : "";
    // Magnitude in unsigned arithmetic so that the most negative value has one too.
    std::uint64_t b =
        bytes < 0 ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    // Below 1000 the exact count is shown, with "byte" in the singular only for 1.
    if (b == 1) return sign + "1 byte";
    if (b < 1000) return sign + fmt::format("{} bytes", b);

    static constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr std::array<int, 6> decimals{0, 1, 2, 2, 2, 2};
    for (std::size_t k = 0; k < units.size(); ++k) {
        int d = decimals[k];
        // Rounded value in units of 10^-d of the unit, in integers so that halves round alike.
        std::uint64_t divisor = 1;
        // The divisor is 10^(3(k+1) − d). For MB with one decimal that is 10^5, so `scaled` counts
        // tenths of a megabyte.
        for (int i = 0; i < 3 * static_cast<int>(k + 1) - d; ++i)
            divisor *= 10;
        // Rounds half up on the remainder. For 1,234,567 bytes at MB, 12 remains with 34,567 left
        // over, which is under half of 100,000, so the result is 1.2 MB.
        std::uint64_t scaled = b / divisor + ((b % divisor) * 2 >= divisor ? 1 : 0);
        std::uint64_t one = 1;
        for (int i = 0; i < d; ++i)
            one *= 10;
        // A value that rounds to 1000 moves up a unit. For 999,500 bytes, KB rounds to 1000 and is
        // skipped. MB then gives scaled 10, whose fraction "0" is trimmed, so the result is "1
        // MB". The last unit, EB, never skips.
        if (scaled >= 1000 * one && k + 1 < units.size()) continue; // rounds into the next unit
        std::string number = std::to_string(scaled / one);
        if (d > 0) {
            // Zero-padded to d digits, so 5 hundredths reads "05" and gives "1.05 GB", not "1.5
            // GB".
            std::string fraction = fmt::format("{:0{}}", scaled % one, d);
            while (!fraction.empty() && fraction.back() == '0')
                fraction.pop_back();
            if (!fraction.empty()) {
                appendUtf8(number, decimalMark);
                number += fraction;
            }
        }
        return sign + number + " " + units[k];
    }
    return sign + std::to_string(b) + " bytes"; // not reached
}

namespace {
// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t validSequence(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked. Every caller passes a non-empty view.
    unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t n;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4;
    else
        return 0;
    // Four leads narrow their second byte: no overlong forms after E0 and F0, no surrogates
    // after ED, nothing past U+10FFFF after F4.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0)
        lo = 0xA0;
    else if (c == 0xED)
        hi = 0x9F;
    else if (c == 0xF0)
        lo = 0x90;
    else if (c == 0xF4)
        hi = 0x8F;
    // A sequence cut short by the end of the text counts as invalid, so only its lead byte is
    // replaced and the rest are examined on their own.
    if (s.size() < n) return 0;
    if (byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return n;
}

// U+FFFD in UTF-8.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Calls `f` with each character of the text, invalid bytes given as U+FFFD.
template <typename F> void forEachCharacter(std::string_view text, F&& f) {
    // Each invalid byte yields its own U+FFFD. For example, a lone "\xE2\x82" becomes two
    // replacement characters, since 0x82 is not a lead byte either.
    while (!text.empty()) {
        std::size_t n = validSequence(text);
        if (n == 0) {
            f(replacement);
            text.remove_prefix(1);
        } else {
            f(text.substr(0, n));
            text.remove_prefix(n);
        }
    }
}
} // namespace

std::string repairUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCharacter(text, [&](std::string_view c) { out.append(c); });
    return out;
}

// Replaces C0 controls (tab and newline among them), DEL and the C1 range with U+FFFD. c[1] exists
// whenever the lead is C2, because a sequence starting with C2 is only ever passed with its two
// bytes.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCharacter(text, [&](std::string_view c) {
        auto first = static_cast<unsigned char>(c[0]);
        bool control = first < 0x20 || first == 0x7F ||
                       (first == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0); // U+0080-9F
        out.append(control ? replacement : c);
    });
    return out;
}

// Counts characters as forEachCharacter does, so each invalid byte counts as one.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    forEachCharacter(text, [&](std::string_view) { ++count; });
    return count;
}

// Steps over lead bytes and the continuation bytes after them without checking validity. A count
// larger than the text's character count returns the whole text.
std::string prefix(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return std::string(text.substr(0, at));
}

// Cuts the text to `width` characters, then fills up with spaces. `count` never exceeds `width`,
// so the subtraction cannot wrap.
std::string pad(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t count = 0;
    forEachCharacter(text, [&](std::string_view c) {
        if (count < width) {
            out.append(c);
            ++count;
        }
    });
    out.append(width - count, ' ');
    return out;
}

std::string homeShortened(std::string_view path, std::string_view home) {
    // Requires a slash right after the home folder, so "/home/al" does not shorten
    // "/home/alice/x". The home folder itself, with nothing after it, is also left as it is.
    if (!home.empty() && path.size() > home.size() && startsWith(path, home) &&
        path[home.size()] == '/') {
        std::string shown("~");
        shown.append(path.substr(home.size()));
        return shown;
    }
    return std::string(path);
}

std::string homeShortened(std::string_view path) {
    return homeShortened(path, Edition::home());
}

std::string newUuid() {
    // Seeded once per thread from random_device, so threads share no engine state.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t hi = engine(), lo = engine();
    // Sets bits 12–15 of the high half to 4, the version digit of the third group.
    hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL; // version 4
    // Forces the top two bits of the low half to 10.
    lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL; // RFC 4122 variant
    return fmt::format("{:08X}-{:04X}-{:04X}-{:04X}-{:012X}", hi >> 32, (hi >> 16) & 0xFFFF,
                       hi & 0xFFFF, lo >> 48, lo & 0xFFFFFFFFFFFFULL);
}

// Accepts either letter case with hyphens at positions 8, 13, 18 and 23. It returns the uppercase
// form, so results compare equal to what newUuid makes.
std::optional<std::string> parseUuid(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (out[i] != '-') return std::nullopt;
        } else if (!std::isxdigit(static_cast<unsigned char>(out[i]))) {
            return std::nullopt;
        } else {
            out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
        }
    }
    return out;
}

std::string relativeDate(Date date, Date now) {
    using namespace std::chrono;
    // Counts are truncated toward zero: 90 seconds ago is "1 minute ago", and 13 days ahead is
    // 13/7 = 1, so "next week", while 14 days gives "in 2 weeks".
    auto seconds = duration_cast<std::chrono::seconds>(date - now).count();
    bool past = seconds < 0;
    long long s = past ? -seconds : seconds;
    auto phrase = [&](long long n, const char* unit) {
        std::string u = fmt::format("{} {}{}", n, unit, n == 1 ? "" : "s");
        return past ? u + " ago" : "in " + u;
    };
    // Less than a second either way reads "now".
    if (s < 1) return "now";
    if (s < 60) return phrase(s, "second");
    if (s < 3600) return phrase(s / 60, "minute");
    if (s < 86400) return phrase(s / 3600, "hour");
    long long days = s / 86400;
    if (days < 7) return days == 1 ? (past ? "yesterday" : "tomorrow") : phrase(days, "day");
    if (days < 30)
        return days / 7 == 1 ? (past ? "last week" : "next week") : phrase(days / 7, "week");
    if (days < 365)
        return days / 30 == 1 ? (past ? "last month" : "next month") : phrase(days / 30, "month");
    return days / 365 == 1 ? (past ? "last year" : "next year") : phrase(days / 365, "year");
}

namespace {
std::string formatLocal(Date date, const char* format) {
    std::time_t t = std::chrono::system_clock::to_time_t(date);
    std::tm tm{};
    // Returns an empty string when the local time cannot be computed. strftime also gives 0, and
    // so empty, when the result would not fit 128 bytes.
    if (!localtime_r(&t, &tm)) return {};
    char buffer[128];
    std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}
} // namespace

std::string numericDate(Date date) {
    return formatLocal(date, "%x");
}
std::string dateTime(Date date) {
    return formatLocal(date, "%x %X");
}

std::string withoutSeconds(std::string_view timeFormat) {
    std::string format;
    // The shorthands spelt out first, so their seconds can go.
    for (std::size_t i = 0; i < timeFormat.size(); ++i) {
        // A '%' at the very end has no conversion after it and is copied as it is.
        if (timeFormat[i] == '%' && i + 1 < timeFormat.size()) {
            const char conversion = timeFormat[++i];
            format += conversion == 'T'   ? "%H:%M:%S"
                      : conversion == 'r' ? "%I:%M:%S %p"
                                          : std::string{'%', conversion};
        } else {
            format += timeFormat[i];
        }
    }
    // Searches again from the start after each erase, since erasing shifts positions. "%H:%M:%S"
    // becomes "%H:%M", and "%r" becomes "%I:%M %p".
    for (std::size_t at = format.find("%S"); at != std::string::npos; at = format.find("%S")) {
        std::size_t from = at, to = at + 2;
        if (from > 0 && std::string_view(":.,").find(format[from - 1]) != std::string_view::npos)
            --from; // "12:00:00": the separator before it
        else        // "00秒": the word after it, up to what comes next
            while (to < format.size() && format[to] != '%' && format[to] != ' ')
                ++to;
        format.erase(from, to - from);
    }
    return format;
}

std::string dateShortTime(Date date) {
    // The time format comes from the process's LC_TIME locale, and the seconds are removed before
    // the date is prepended.
    return formatLocal(date, ("%x " + withoutSeconds(nl_langinfo(T_FMT))).c_str());
}

namespace {
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// glibc's own C.UTF-8, whose case mapping covers all of Unicode: the process sets no locale for
// character types, and the user's could be any (or none). None when it cannot be made.
locale_t unicodeLocale() {
    // Made once, on first use. It is a null locale when C.UTF-8 is unavailable, and lowercased
    // then falls back to ASCII.
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

} // namespace

std::string lowercased(std::string_view text) {
    locale_t locale = unicodeLocale();
    if (!locale) return asciiLowercased(text);
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t n = validSequence(text);
        // An invalid byte is copied unchanged rather than replaced, unlike repairUtf8. A one-byte
        // character is lowered as ASCII.
        if (n <= 1) {
            out += n == 1 ? asciiLower(text[0]) : text[0]; // a byte of no character stays
            text.remove_prefix(1);
            continue;
        }
        auto byte = [&](std::size_t i) { return char32_t{static_cast<unsigned char>(text[i])}; };
        // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. "É" (C3 89) decodes to (0x03 << 6) | 0x09 = 0xC9, which lowers to 0xE9 and is
        // written back as C3 A9.
        char32_t c = byte(0) & (0x7F >> n);
        for (std::size_t i = 1; i < n; ++i)
            c = (c << 6) | (byte(i) & 0x3F);
        appendUtf8(out, static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale)));
        text.remove_prefix(n);
    }
    return out;
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

// Strips ASCII whitespace only; Unicode spaces stay.
std::string trimmed(std::string_view text) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string sentence(std::string_view text) {
    std::string out = trimmed(text);
    if (out.empty()) return out;
    // A text already ending in '.', '!', '?' or an ellipsis gets no extra full stop.
    for (std::string_view end : {".", "!", "?", "\u2026"})
        if (out.ends_with(end)) return out;
    return out + ".";
}

// No comma before "and": {"a","b","c"} gives "a, b and c", one word comes back alone, and an empty
// list gives "".
std::string listed(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
        out += words[i];
    }
    return out;
}

} // namespace bramwick::Text
