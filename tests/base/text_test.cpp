// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/text.h"

using namespace bramwick;
using namespace std::chrono;

// Each case pairs a signed byte count with the text byteCount must give. The expectations fix
// decimal units of 1000, whole kilobytes, one decimal for megabytes, two above, and no trailing
// zeros. Zero reads "Zero KB" and one byte is singular. Halves round up: 1499 stays "1 KB" while
// 1500 gives "2 KB". A rounded value that reaches the next unit moves up, as 999,950,000 becoming
// "1 GB".
TEST(ByteCount, FileStyleWithDecimalUnits) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {532, "532 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'000'000, "1 MB"},
        {1'250'000, "1.3 MB"},
        {1'500'000, "1.5 MB"},
        {12'340'000, "12.3 MB"},
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {2'500'000'000, "2.5 GB"},
        {1'000'000'000'000, "1 TB"},
        {-1'500, "-2 KB"},
        {INT64_MAX, "9.22 EB"},
    };
    // Streaming the byte count names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(Text::byteCount(c.bytes), c.text) << c.bytes;
    // INT64_MIN is checked on its own because it has no positive int64 counterpart. Its expected
    // text is INT64_MAX's with a minus sign, so taking its size must not wrap around.
    EXPECT_EQ(Text::byteCount(INT64_MIN), "-9.22 EB");
}

// pad measures width in characters. A shorter text is filled with spaces on the right, and a
// longer one is cut to the width.
TEST(Pad, CutsAndFillsByCharacters) {
    EXPECT_EQ(Text::pad("abc", 5), "abc  ");
    EXPECT_EQ(Text::pad("abcdef", 3), "abc");
    // Characters, not bytes: "é" is two bytes and one character.
    EXPECT_EQ(Text::pad("\u00e9t\u00e9", 4), "\u00e9t\u00e9 ");
    // Cutting "étés" to two keeps whole characters, so no lone byte of a two-byte "é" is left
    // behind.
    EXPECT_EQ(Text::pad("\u00e9t\u00e9s", 2), "\u00e9t");
    // An invalid byte shows as U+FFFD and counts as one character.
    EXPECT_EQ(Text::pad("a\xff"
                        "b",
                        4),
              "a\uFFFD"
              "b ");
    // Two em dashes take six bytes, yet characterCount counts 2.
    EXPECT_EQ(Text::characterCount("\u2014\u2014"), 2u);
}

// Every control character in the cases becomes U+FFFD, including tab, CR, ESC, DEL, the two C1
// codes and an invalid byte. Letters, a no-break space and CJK text pass unchanged, so a name
// cannot move the cursor or break a line when shown.
TEST(Printable, ShowsControlCharactersAsReplacements) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain name \u00e9\u00a0\u4e2d", "plain name \u00e9\u00a0\u4e2d"},
        {"new\nline.bin", "new\uFFFDline.bin"},
        {"a\tb\rc", "a\uFFFDb\uFFFDc"},
        {"\x1b[31mred", "\uFFFD[31mred"},
        {"del\x7f", "del\uFFFD"},
        {"c1 \u0085 \u009b", "c1 \uFFFD \uFFFD"},
        {"bad \xff", "bad \uFFFD"},
    };
    // Streaming the input shows which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(Text::printable(c.text), c.shown) << c.text;
}

// Valid text comes back unchanged. Each rejected piece becomes U+FFFD, and the cases fix how many
// pieces each kind of error makes.
TEST(RepairUtf8, ReplacesEachInvalidSequence) {
    EXPECT_EQ(Text::repairUtf8("ok \u00e9"), "ok \u00e9");
    EXPECT_EQ(Text::repairUtf8("\xc3"), "\uFFFD");                     // cut short
    // An encoded surrogate gives three replacements, one per byte, not one for the whole sequence.
    EXPECT_EQ(Text::repairUtf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD"); // surrogate
    // The overlong two-byte form likewise gives one replacement per byte.
    EXPECT_EQ(Text::repairUtf8("\xc0\xaf"), "\uFFFD\uFFFD");           // overlong
}

// Only a path strictly inside the home gets its home prefix replaced by "~".
TEST(HomeShortened, OnlyBelowTheHome) {
    EXPECT_EQ(Text::homeShortened("/Users/a/Library", "/Users/a"), "~/Library");
    // The home folder itself keeps its full path.
    EXPECT_EQ(Text::homeShortened("/Users/a", "/Users/a"), "/Users/a");
    // "/Users/ab" starts with the text "/Users/a" but is not inside that folder, so the match must
    // end at a path boundary.
    EXPECT_EQ(Text::homeShortened("/Users/ab/x", "/Users/a"), "/Users/ab/x");
    EXPECT_EQ(Text::homeShortened("/private/var/folders", "/Users/a"), "/private/var/folders");
}

// Two fresh UUIDs must differ and be 36 characters long. parseUuid returns them unchanged, so they
// are already in canonical upper case. Index 14 holds the version digit.
TEST(Uuid, FreshOnesAreUpperCaseVersionFour) {
    auto a = Text::newUuid(), b = Text::newUuid();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 36u);
    EXPECT_EQ(Text::parseUuid(a), a);
    EXPECT_EQ(a[14], '4');
    // Lower-case input is accepted and comes back upper-cased.
    EXPECT_EQ(Text::parseUuid("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3"),
              "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
    // One character that is not hex rejects the whole string.
    EXPECT_FALSE(Text::parseUuid("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2dz"));
    // The hyphenless 32-digit form is rejected too.
    EXPECT_FALSE(Text::parseUuid("0a1b2c3d4e5f4a6b8c7d8e9fa0b1c2d3"));
}

// A negative offset lies in the past and a positive one in the future. The cases fix where the
// named phrases begin: 25 hours back is "yesterday", 8 days "last week", 40 days "last month", 400
// days "last year", and 30 hours ahead "tomorrow".
TEST(RelativeDate, NamedPhrasesWithWideUnits) {
    // One captured "now" serves as both the base and the reference, so the offsets are exact.
    Date now = system_clock::now();
    struct Case {
        seconds offset;
        const char* text;
    } cases[] = {
        {seconds(0), "now"},
        {seconds(-30), "30 seconds ago"},
        {minutes(-1), "1 minute ago"},
        {minutes(-5), "5 minutes ago"},
        {hours(-3), "3 hours ago"},
        {hours(-25), "yesterday"},
        {hours(-24 * 4), "4 days ago"},
        {hours(-24 * 8), "last week"},
        {hours(-24 * 21), "3 weeks ago"},
        {hours(-24 * 40), "last month"},
        {hours(-24 * 100), "3 months ago"},
        {hours(-24 * 400), "last year"},
        {hours(-24 * 800), "2 years ago"},
        {hours(2), "in 2 hours"},
        {hours(30), "tomorrow"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::relativeDate(now + c.offset, now), c.text);
}

// The process leaves its locale for character types as C: the match must not depend on it.
TEST(WithoutSeconds, ALocalesTimeFormatKeepsItsHoursAndMinutes) {
    // Each format loses its seconds field and the separator before it, while text after it such as
    // " %p" or " %Z" stays. %T and %r come back spelled out without seconds. %R already lacks
    // seconds and is kept as is. The Japanese case needs multibyte text to be matched correctly
    // under the C locale.
    struct Case {
        const char* format;
        const char* shortened;
    } cases[] = {
        {"%H:%M:%S", "%H:%M"},
        {"%T", "%H:%M"},
        {"%r", "%I:%M %p"},
        {"%I:%M:%S %p", "%I:%M %p"},
        {"%k.%M.%S", "%k.%M"},
        {"%H時%M分%S秒", "%H時%M分"},
        {"%R", "%R"},
        {"%H:%M:%S %Z", "%H:%M %Z"},
        {"", ""},
    };
    // Streaming the format shows which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(Text::withoutSeconds(c.format), c.shortened) << c.format;
}

// Each case lowercases both the name and the term before calling contains, the way a search term
// meets a name. The cases cover accented Latin, Greek with an accented capital, and Cyrillic.
TEST(Lowercased, MatchesATermInANameWhateverTheLetterCase) {
    struct Case {
        const char* term;
        const char* name;
        bool matches;
    } cases[] = {
        {"éclair", "Éclair", true},
        {"ÉCLAIR", "Éclair", true},
        {"ÖDÖN", "Ödön", true},
        {"ödön", "ÖDÖN Tools", true},
        {"σοφία", "ΣΟΦΊΑ", true},
        {"москва", "МОСКВА", true},
        {"ATLAS", "Google Atlas", true},
        {"eclair", "Éclair", false}, // an accent is part of the letter
        {"atlas", "Zed", false},
        // Bytes that are no character stay what they are, and do not hide the letters after them.
        {"\xC3", "Caf\xC3", true},
        {"qz", "\xC3QZ", true},
        {"\xFF", "\xFE", false},
    };
    // The failure message names both the term and the name.
    for (const auto& c : cases)
        EXPECT_EQ(Text::contains(Text::lowercased(c.name), Text::lowercased(c.term)), c.matches)
            << c.term << " in " << c.name;

    // A broken sequence, an overlong form, a surrogate, a lone continuation byte, a cut sequence.
    EXPECT_EQ(Text::lowercased("\xC3\x28\xC0\xAF\xED\xA0\x80\x80\xE2\x82"),
              "\xC3\x28\xC0\xAF\xED\xA0\x80\x80\xE2\x82");
    // Invalid bytes stay as they are, while the plain "Z" and the two-byte "É" beside them are
    // still lowered.
    EXPECT_EQ(Text::lowercased("\xFFZ\xC3É\xC3"), "\xFFz\xC3é\xC3");
    // Names looked up on disk lower only A to Z: "İ" would otherwise become "i".
    EXPECT_EQ(Text::asciiLowercased("İNKSCAPE.AppImage"), "İnkscape.appimage");
    // Full lowercasing turns "İ" into a plain "i" here. That is why names looked up on disk use
    // asciiLowercased instead.
    EXPECT_EQ(Text::lowercased("İNKSCAPE"), "inkscape");
}

// Spaces, newlines and carriage returns are stripped at both ends and kept inside. Text made only
// of them becomes empty.
TEST(Trimmed, RemovesSpacesAndLineBreaksAtBothEnds) {
    EXPECT_EQ(Text::trimmed("\n  error: x \r\n"), "error: x");
    EXPECT_EQ(Text::trimmed(" \n "), "");
}

// sentence trims the text, then adds a full stop unless it already ends in ".", "?" or an
// ellipsis. Blank input gives an empty string with no stop.
TEST(Sentence, EndsWithOneStopOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"Couldn't run ps: not found", "Couldn't run ps: not found."},
        {"Done.\n", "Done."},
        {"Really?", "Really?"},
        {"Waiting\u2026", "Waiting\u2026"},
        {" ", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Text::sentence(text), expected) << text;
}
