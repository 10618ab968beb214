// SPDX-License-Identifier: GPL-3.0-or-later
// The history as the settings keep it, at the lengths years of automatic cleans reach.
#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "engine/settings_keys.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "store/stored_lists.h"
#include "support/fixture.h"

using namespace bramwick;
using Clock = std::chrono::steady_clock;

namespace {

// Each record gets a fresh id and a date i seconds past 700,000,000 reference seconds, so record 0
// is the earliest and record 159,999 the latest; title and detail are the same for all.
CleanupRecord record(std::size_t i) {
    return {Text::newUuid(), dateFromReferenceSeconds(700'000'000.0 + static_cast<double>(i)),
            "Cleaned all safe categories: 12 MB", "Freed 12 MB. Free space went up by 3 MB."};
}

// The "skin" entry sits beside the history array, so the history is read out of a fuller settings
// document; the test stops at once if writeAtomically returns true.
void writeHistory(const std::string& file, std::size_t records) {
    nlohmann::json log = nlohmann::json::array();
    for (std::size_t i = 0; i < records; ++i)
        log.push_back(toJson(record(i)));
    nlohmann::json document = {{"skin", "classic"}, {SettingsKeys::history, std::move(log)}};
    Files::makeFolders(file.substr(0, file.rfind('/')));
    ASSERT_FALSE(Files::writeAtomically(file, document.dump(2)));
}

// Elapsed seconds on the steady clock, which a change of the wall clock cannot skew.
double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

TEST(StoredHistory, ALongHistoryLoadsInTimeLinearInItsLengthAndSavesWithoutWaitingOnTheFile) {
    const std::string folder = test::makeTemporaryFolder("history");
    const std::string file = folder + "/settings.json";
    // Sixteen times the records take about sixteen times as long to load, not 256 times.
    auto load = [&](std::size_t records) {
        writeHistory(file, records);
        // Of the two runs the faster one is kept, so one run slowed by machine load does not
        // distort the ratio.
        double best = 1e9;
        for (int run = 0; run < 2; ++run) {
            auto start = Clock::now();
            Settings settings(file);
            auto history = StoredLists::history(settings);
            EXPECT_FALSE(history.problem);
            best = std::min(best, seconds(start));
            EXPECT_EQ(history.value.size(), records);
        }
        return best;
    };
    const double small = load(10'000);
    const double large = load(160'000);
    // A linear load gives a ratio near 16 (say 0.05 s and 0.8 s); a quadratic one gives near 256
    // (0.05 s and 12.8 s); 48 leaves three times the linear ratio for noise.
    EXPECT_LT(large / small, 48.0)
        << small << " s for 10,000 records, " << large << " s for 160,000";

    // One more record: the caller hands the write off and goes on.
    Settings settings(file);
    // This local copy, with the new record put at its front, only tells the test what the file
    // should hold afterwards; the settings themselves change through addToHistory alone.
    auto log = StoredLists::history(settings).value;
    log.insert(log.begin(), record(160'000));
    // With background writes on, addToHistory is expected to return before the file is written,
    // and settle waits until it is.
    settings.setWritesInBackground(true);
    auto start = Clock::now();
    StoredLists::addToHistory(log.front(), settings);
    const double handedOff = seconds(start);
    settings.settle();
    const double written = seconds(start);
    // Passes when the call takes under a quarter of the time until the write settles, for example
    // 0.01 s of 0.2 s.
    EXPECT_LT(handedOff, written / 4) << handedOff << " s of " << written << " s";
    std::printf("load: %.3f s for 10,000 records, %.3f s for 160,000; save: %.4f s of %.3f s\n",
                small, large, handedOff, written);
    EXPECT_FALSE(settings.unsaved());
    // A fresh Settings shows what reached the disk: 160,001 records, the new one first and the
    // last loaded one still last.
    Settings reread(file);
    auto again = StoredLists::history(reread).value;
    ASSERT_EQ(again.size(), 160'001u);
    EXPECT_EQ(again.front().id, log.front().id);
    EXPECT_EQ(again.back().id, log.back().id);
    test::removeTree(folder);
}

// However a record is spelled (as the program writes it, with a date in whole seconds or in an
// exponent, its fields in another order, with a field a later version adds), it reads the same.
TEST(StoredHistory, EverySpellingOfARecordReadsAlike) {
    const std::string folder = test::makeTemporaryFolder("spellings");
    const std::string file = folder + "/settings.json";
    const std::string id = "\"id\":\"5f0c3a2e-1111-4b2c-9d3e-222222222222\"";
    const std::string title = R"("title":"Caches & caf\u00e9: 1 MB")",
                      detail = R"("detail":"a\nb")";
    const std::vector<std::pair<const char*, std::string>> spellings{
        {"as written", "{" + id + ",\"date\":700000000.0," + title + "," + detail + "}"},
        {"whole seconds", "{" + id + ",\"date\":700000000," + title + "," + detail + "}"},
        {"an exponent", "{" + id + ",\"date\":7e8," + title + "," + detail + "}"},
        {"another order", "{" + detail + "," + title + ",\"date\":7e8," + id + "}"},
        {"a later field",
         "{" + id + ",\"date\":7e8,\"kind\":\"auto\"," + title + "," + detail + "}"},
    };
    for (const auto& [name, spelled] : spellings) {
        SCOPED_TRACE(name);
        // Each spelling goes in twice, so two records with the same id must both be kept; the file
        // is rewritten for every spelling and read by a new Settings.
        ASSERT_FALSE(Files::writeAtomically(file, "{\"skin\":\"classic\",\"" +
                                                      std::string(SettingsKeys::history) + "\":[" +
                                                      spelled + "," + spelled + "]}"));
        Settings settings(file);
        auto history = StoredLists::history(settings);
        EXPECT_FALSE(history.problem);
        ASSERT_EQ(history.value.size(), 2u);
        for (const auto& read : history.value) {
            EXPECT_EQ(read.id, Text::parseUuid("5f0c3a2e-1111-4b2c-9d3e-222222222222"));
            // 700000000.0, 700000000 and 7e8 must all give this one date.
            EXPECT_EQ(read.date, dateFromReferenceSeconds(7e8));
            EXPECT_EQ(read.title, "Caches & caf\u00e9: 1 MB");
            EXPECT_EQ(read.detail, "a\nb");
        }
    }
    test::removeTree(folder);
}
