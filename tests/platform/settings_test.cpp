// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "platform/settings.h"
#include "support/fixture.h"

using namespace bramwick;
namespace fs = std::filesystem;

namespace {
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = test::makeTemporaryFolder("settings");
        file = folder + "/bramwick/settings.json";
    }
    void TearDown() override { test::removeTree(folder); }
    // The settings file alone in its folder, holding `text`.
    void writeAlone(const std::string& text) {
        test::removeTree(folder + "/bramwick");
        test::makeFolder(folder + "/bramwick");
        std::ofstream(file) << text;
    }
    std::string folder, file;
};

std::vector<std::string> asideFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder + "/bramwick"))
        if (e.path().filename().string().starts_with("settings.json.corrupt-"))
            names.push_back(e.path().filename().string());
    return names;
}
} // namespace

TEST(StandardSettings, LiveInTheProgramsFolderOfTheHomesSettings) {
    EXPECT_EQ(Settings::standardPath(), test::home() + "/.config/bramwick/settings.json");
    EXPECT_EQ(Settings::standard().path(), Settings::standardPath());
}

TEST_F(SettingsTest, KeepsJsonTypesAcrossASave) {
    {
        Settings s(file);
        EXPECT_FALSE(s.contains("unusedAppDays"));
        EXPECT_FALSE(s.set("unusedAppDays", 30));
        EXPECT_FALSE(s.set("skin", "nightfall"));
        EXPECT_FALSE(s.set("keepInDock", true));
        EXPECT_FALSE(s.set("ratio", 2.5));
    }
    Settings again(file);
    EXPECT_EQ(again.integer("unusedAppDays"), 30);
    EXPECT_EQ(again.string("skin"), "nightfall");
    EXPECT_EQ(again.boolean("keepInDock"), true);
    EXPECT_EQ(again.number("ratio"), 2.5);
    EXPECT_FALSE(again.integer("ratio"));
    EXPECT_FALSE(again.integer("skin"));
    EXPECT_FALSE(again.boolean("unusedAppDays"));
    EXPECT_FALSE(again.remove("skin"));
    EXPECT_FALSE(Settings(file).contains("skin"));
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsTest, ACorruptFileIsLeftAloneByReadsAndSetAsideBeforeAWrite) {
    test::makeFolder(folder + "/bramwick");
    {
        std::ofstream out(file);
        out << "{\"unusedAppDays\": 30,";
    }
    std::string original = test::readFile(file);
    Settings s(file);
    EXPECT_TRUE(s.loadProblem());
    EXPECT_FALSE(s.integer("unusedAppDays")) << "a corrupt file reads as defaults";
    EXPECT_EQ(test::readFile(file), original) << "reading never changes the file";
    EXPECT_TRUE(asideFiles(folder).empty());

    EXPECT_FALSE(s.set("skin", "classic"));
    auto aside = asideFiles(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(folder + "/bramwick/" + aside[0]), original);
    EXPECT_EQ(Settings(file).string("skin"), "classic");
}

// A key given twice (an edit by hand, two files pasted together) keeps its last value, as JSON
// readers do; the one passed over is said, and kept in the file set aside before a save.
TEST_F(SettingsTest, AKeyGivenTwiceSaysSoAndTheFileIsSetAsideBeforeAWrite) {
    test::makeFolder(folder + "/bramwick");
    std::ofstream(file) << "{\"cleanupLog\": [{\"title\": \"kept\"}], \"skin\": \"classic\", "
                           "\"cleanupLog\": []}";
    const std::string original = test::readFile(file);
    Settings s(file);
    ASSERT_TRUE(s.loadProblem());
    EXPECT_EQ(*s.loadProblem(),
              file + " gives \"cleanupLog\" more than once; only the last was read");
    EXPECT_EQ(s.string("skin"), "classic") << "everything else is read";
    EXPECT_FALSE(s.set("skin", "nightfall"));
    auto aside = asideFiles(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(folder + "/bramwick/" + aside[0]), original);
    EXPECT_FALSE(Settings(file).loadProblem());
}

TEST_F(SettingsTest, ANonObjectFileCountsAsCorrupt) {
    test::makeFolder(folder + "/bramwick");
    std::ofstream(file) << "[1, 2, 3]";
    Settings s(file);
    EXPECT_TRUE(s.loadProblem());
    EXPECT_FALSE(s.contains("0"));
}

// Nested a million levels deep, the file would be read but written out again only by recursing
// a million times: it counts as corrupt, and a save sets it aside.
TEST_F(SettingsTest, AFileNestedTooDeeplyCountsAsCorrupt) {
    test::makeFolder(folder + "/bramwick");
    constexpr int levels = 1'000'000;
    std::ofstream(file) << "{\"skin\": \"classic\", \"x\": " << std::string(levels, '[')
                        << std::string(levels, ']') << "}";
    Settings s(file);
    EXPECT_TRUE(s.loadProblem());
    EXPECT_FALSE(s.string("skin"));
    EXPECT_FALSE(s.set("skin", "nightfall"));
    EXPECT_EQ(Settings(file).string("skin"), "nightfall");
    EXPECT_EQ(asideFiles(folder).size(), 1u);

    std::ofstream(file) << "{\"skin\": \"classic\", \"x\": [[[[[[{\"y\": [1]}]]]]]]}";
    EXPECT_EQ(Settings(file).string("skin"), "classic");
}

TEST_F(SettingsTest, ObserversHearEveryChange) {
    Settings s(file);
    std::vector<std::string> heard;
    auto token = s.subscribe([&](const std::string& key) { heard.push_back(key); });
    s.set("a", 1);
    s.remove("a");
    s.remove("never-set");
    s.unsubscribe(token);
    s.set("b", 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "a"}));
}

TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    if (test::runningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
    Settings s(file);
    ASSERT_FALSE(s.set("a", 1));
    fs::permissions(folder + "/bramwick", fs::perms::owner_read | fs::perms::owner_exec);
    auto problem = s.set("a", 2);
    fs::permissions(folder + "/bramwick", fs::perms::owner_all);
    ASSERT_TRUE(problem);
    EXPECT_EQ(Settings(file).integer("a"), 1);
}

TEST_F(SettingsTest, AFileInThePlaceOfTheFolderIsAClearError) {
    test::makeFile(folder + "/bramwick", 10);
    Settings s(file);
    auto problem = s.set("a", 1);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("not a folder"), std::string::npos);
    EXPECT_EQ(s.unsaved(), problem);
    EXPECT_EQ(s.integer("a"), 1); // applies while the program runs
    EXPECT_FALSE(s.remove("never-set"));
    EXPECT_EQ(s.unsaved(), problem) << "nothing was saved";

    // The next save that succeeds writes the value that could not be saved as well.
    fs::remove(folder + "/bramwick");
    EXPECT_FALSE(s.set("b", 2));
    EXPECT_FALSE(s.unsaved());
    EXPECT_EQ(Settings(file).integer("a"), 1);
}

// Nobody waits on a background write, so its failure is told: to those following the writes,
// and by `flush`, the last chance to say it before the program ends.
TEST_F(SettingsTest, AFailedBackgroundWriteIsToldAndFlushSaysWhy) {
    test::makeFile(folder + "/bramwick", 10);
    Settings s(file);
    s.setWritesInBackground(true);
    std::mutex mutex;
    std::vector<std::optional<std::string>> heard;
    auto token = s.subscribeToWrites([&](const std::optional<std::string>& problem) {
        std::lock_guard lock(mutex);
        heard.push_back(problem);
    });
    auto heardNow = [&] {
        std::lock_guard lock(mutex);
        return heard;
    };
    EXPECT_FALSE(s.set("a", 1)) << "nothing known yet: the write has not run";
    auto problem = s.flush();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("not a folder"), std::string::npos);
    EXPECT_EQ(heardNow(), std::vector<std::optional<std::string>>{problem});
    EXPECT_EQ(s.set("b", 2), problem) << "what is known is said at once";
    s.flush();

    // The next write that succeeds saves what the failed ones could not.
    fs::remove(folder + "/bramwick");
    s.addToList("{\"id\":\"x\"}");
    EXPECT_FALSE(s.settle());
    EXPECT_EQ(heardNow().back(), std::nullopt);

    s.unsubscribe(token);
    const auto count = heardNow().size();
    s.set("c", 3);
    EXPECT_FALSE(s.settle());
    EXPECT_EQ(heardNow().size(), count) << "heard after unsubscribing";
    Settings again(file);
    EXPECT_EQ(again.integer("a"), 1);
    EXPECT_EQ(again.integer("b"), 2);
    EXPECT_EQ(again.integer("c"), 3);
    auto list = again.list();
    EXPECT_EQ(list.text, "[{\"id\":\"x\"}]");
}

TEST_F(SettingsTest, SomethingOtherThanAFileIsReportedWithoutWaitingOnIt) {
    // A pipe would block the reader until something writes to it, /dev/zero would never end.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* problem;
    } cases[] = {
        {"folder", [](const std::string& p) { fs::create_directory(p); },
         "is a folder, not a file"},
        {"pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
         "is a pipe, socket or device, not a file"},
        {"device", [](const std::string& p) { test::makeLink("/dev/zero", p); },
         "is a pipe, socket or device, not a file"},
    };
    for (const auto& c : cases) {
        test::removeTree(folder + "/bramwick");
        test::makeFolder(folder + "/bramwick");
        c.make(file);
        Settings s(file);
        auto problem = s.loadProblem();
        ASSERT_TRUE(problem) << c.name;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
        EXPECT_FALSE(s.contains("skin")) << c.name;
        EXPECT_TRUE(asideFiles(folder).empty()) << c.name << ": a read sets nothing aside";
    }
}

TEST_F(SettingsTest, ASettingsFileThatIsALinkIsWrittenWhereItLeads) {
    // Kept in a dotfiles repository: the link stays, the file it leads to gets the change.
    const std::string repository = folder + "/dotfiles/settings.json";
    test::makeFolder(folder + "/dotfiles");
    std::ofstream(repository) << "{\"skin\": \"classic\"}";
    test::makeFolder(folder + "/bramwick");
    test::makeLink(repository, file);
    Settings s(file);
    EXPECT_EQ(s.string("skin"), "classic");
    EXPECT_FALSE(s.set("skin", "nightfall"));
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(Settings(repository).string("skin"), "nightfall");
}

TEST_F(SettingsTest, TemporaryFilesOfAWriteThatNeverEndedAreRemovedByTheNextSave) {
    test::makeFolder(folder + "/bramwick");
    auto left = test::makeFile(file + ".tmp-Ab12Cd", 10);
    auto aged = [](const std::string& path) {
        struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), old, 0);
    };
    aged(left);
    // One another writer is still writing (it holds it locked), and one just made.
    auto writing = test::makeFile(file + ".tmp-Ef34Gh", 10);
    aged(writing);
    UniqueFd held(::open(writing.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    auto fresh = test::makeFile(file + ".tmp-Ij56Kl", 10);
    auto other = test::makeFile(folder + "/bramwick/notes.tmp-Mn78Op", 10);
    aged(other);

    Settings s(file);
    EXPECT_FALSE(s.set("skin", "classic"));
    EXPECT_FALSE(test::exists(left));
    EXPECT_TRUE(test::exists(writing));
    EXPECT_TRUE(test::exists(fresh));
    EXPECT_TRUE(test::exists(other)) << "only the settings' own temporary files go";
}

// Two programs over one home (the window and a command-line mode, or two machines over a
// network home): what one saved stays when the other saves what it holds, the history included.
TEST_F(SettingsTest, TwoProgramsOverOneFileKeepEachOthersChanges) {
    Settings window(file), other(file);
    EXPECT_FALSE(window.contains("skin"));
    EXPECT_FALSE(other.contains("skin")); // both have read the file before either saves
    EXPECT_FALSE(window.set("skin", "classic"));
    window.addToList(R"({"id":"A"})");
    EXPECT_FALSE(window.settle());
    EXPECT_FALSE(other.set("unusedAppDays", 30));
    other.addToList(R"({"id":"B"})");
    EXPECT_FALSE(other.settle());
    EXPECT_FALSE(window.set("arrangement", "size"));

    Settings fresh(file);
    EXPECT_EQ(fresh.string("skin"), "classic");
    EXPECT_EQ(fresh.integer("unusedAppDays"), 30);
    EXPECT_EQ(fresh.string("arrangement"), "size");
    EXPECT_EQ(fresh.list().text, R"([{"id":"B"},{"id":"A"}])");
    // The file itself holds it all, for what reads it alone.
    auto stored = nlohmann::json::parse(test::readFile(file));
    EXPECT_EQ(stored["cleanupLog"].size(), 2u);
    EXPECT_EQ(stored["unusedAppDays"], 30);
}

// Another program wrote the file (an older version, a backup put back, a hand): there is no
// index. The first reader, whatever it is, reads the file whole once and leaves the index, so
// every later one reads only the settings; a save keeps the list as it was spelled, with the new
// record in front.
TEST_F(SettingsTest, AFileWithoutAnIndexIsReadWholeOnceAndThenThroughTheIndexItsReaderLeft) {
    using nlohmann::json;
    const std::string tricky = R"({"detail": "a \"quoted\" ]} \\", "id": "A"})";
    const json both = json::array({json::parse(tricky), {{"id", "B"}}});
    struct Case {
        const char* name;
        std::string text;
        json list;
        bool indexed;
    } cases[] = {
        {"pretty, keys sorted, the list among the settings",
         "{\n  \"animateScans\": true,\n  \"cleanupLog\": [\n    " + tricky +
             ",\n    {\"id\": \"B\"}\n  ],\n  \"skin\": \"classic\"\n}\n",
         both, true},
        {"compact, the list first",
         R"({"cleanupLog":[)" + tricky + R"(,{"id":"B"}],"skin":"classic","animateScans":true})",
         both, true},
        {"an empty list", "{\"skin\": \"classic\", \"animateScans\": true, \"cleanupLog\": [ \n ]}",
         json::array(), false},
        {"the list in a text, as an older version kept it",
         R"({"skin":"classic","animateScans":true,"cleanupLog":"[{\"id\":\"A\"},{\"id\":\"B\"}]"})",
         json::array({{{"id", "A"}}, {{"id", "B"}}}), false},
    };
    const std::string index = file + ".index";
    auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAlone(c.text);
        {
            Settings first(file);
            EXPECT_FALSE(first.loadProblem());
            EXPECT_EQ(first.string("skin"), "classic");
            EXPECT_EQ(first.boolean("animateScans"), true);
            EXPECT_FALSE(first.contains("cleanupLog"));
            ASSERT_TRUE(first.list().text);
            EXPECT_EQ(json::parse(*first.list().text), c.list);
        }
        EXPECT_EQ(test::readFile(file), c.text) << "reading never changes the file";
        ASSERT_EQ(test::exists(index), c.indexed);
        const auto indexInode = inode(index);

        Settings later(file);
        EXPECT_EQ(later.string("skin"), "classic");
        EXPECT_EQ(json::parse(*later.list().text), c.list);
        EXPECT_EQ(inode(index), indexInode) << "a later reader reads through the index";

        later.addToList(R"({"id":"C"})");
        EXPECT_FALSE(later.settle());
        json expected = c.list;
        expected.insert(expected.begin(), json::object({{"id", "C"}}));
        auto stored = json::parse(test::readFile(file));
        EXPECT_EQ(stored["cleanupLog"], expected);
        EXPECT_EQ(stored["skin"], "classic");
        EXPECT_EQ(json::parse(*Settings(file).list().text), expected);
    }

    // A key given twice beside the list is said, as in any file.
    writeAlone(R"({"skin": "hibernia", "cleanupLog": [{"id": "A"}], "skin": "classic"})");
    Settings twice(file);
    ASSERT_TRUE(twice.loadProblem());
    EXPECT_NE(twice.loadProblem()->find("\"skin\" more than once"), std::string::npos);
    EXPECT_EQ(twice.string("skin"), "classic");

    // Where the index cannot be written, every reader reads the file whole, and reads it right.
    test::removeTree(folder + "/bramwick");
    test::makeFolder(index);
    std::ofstream(file) << cases[0].text;
    for (int run = 0; run < 2; ++run) {
        Settings reader(file);
        EXPECT_FALSE(reader.loadProblem());
        EXPECT_EQ(reader.string("skin"), "classic");
        EXPECT_EQ(json::parse(*reader.list().text), both);
    }
}

// A program killed after saving a change in the journal but before folding it in: every reader
// finds the change, and the next save folds it in once.
TEST_F(SettingsTest, AChangeLeftInTheJournalIsReadUntilASaveFoldsItIn) {
    {
        Settings s(file);
        s.set("skin", "classic");
        s.addToList(R"({"id":"A"})");
        s.settle();
    }
    std::ofstream(file + ".journal", std::ios::app)
        << R"({"set":"skin","to":"hibernia"})"
        << "\n"
        << R"({"add":{"id":"B"}})"
        << "\n"
        << R"({"set":"cut sh)"; // the line the kill cut short
    Settings reader(file);
    EXPECT_EQ(reader.string("skin"), "hibernia");
    auto list = reader.list();
    EXPECT_EQ(list.text, R"([{"id":"A"}])");
    EXPECT_EQ(list.added, std::vector<std::string>{R"({"id":"B"})"});

    EXPECT_FALSE(reader.set("arrangement", "size"));
    EXPECT_FALSE(test::exists(file + ".journal"));
    Settings after(file);
    EXPECT_EQ(after.string("skin"), "hibernia");
    EXPECT_EQ(after.string("arrangement"), "size");
    list = after.list();
    EXPECT_EQ(list.text, R"([{"id":"B"},{"id":"A"}])");
    EXPECT_TRUE(list.added.empty());
}

// A hand, a crash or a bad disk spoiled one spot: the rest is read, the problem said, and the
// file kept beside the next one as it was. A file of a size no settings reach is not read.
TEST_F(SettingsTest, DamageCostsOnlyWhatItSpoilsAndAHugeFileIsNotRead) {
    struct Case {
        const char* name;
        std::string text;
        const char* problem;
    } cases[] = {
        {"a number out of range",
         R"({"skin": "classic", "autoCleanLowSpaceGB": 1e999, "cleanupLog": [{"id":"A"}]})",
         "a number out of range"},
        {"a stray byte", "{\"skin\": \"classic\",\x01 \"cleanupLog\": [{\"id\":\"A\"}]}",
         "a stray byte"},
        {"ill-formed UTF-8 in a record",
         "{\"skin\": \"classic\", \"cleanupLog\": [{\"id\":\"A\",\"title\":\"x\xffy\"}]}",
         "a stray byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAlone(c.text);
        Settings s(file);
        ASSERT_TRUE(s.loadProblem());
        EXPECT_NE(s.loadProblem()->find(c.problem), std::string::npos) << *s.loadProblem();
        EXPECT_EQ(s.string("skin"), "classic");
        ASSERT_TRUE(s.list().text);
        EXPECT_EQ(s.list().text->rfind(R"([{"id":"A")", 0), 0u) << *s.list().text;
        EXPECT_EQ(test::readFile(file), c.text) << "reading never changes the file";

        EXPECT_FALSE(s.set("animateScans", false));
        auto aside = asideFiles(folder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(test::readFile(folder + "/bramwick/" + aside[0]), c.text);
        Settings again(file);
        EXPECT_FALSE(again.loadProblem());
        EXPECT_EQ(again.string("skin"), "classic");
        EXPECT_EQ(again.list().text->rfind(R"([{"id":"A")", 0), 0u);
    }

    test::removeTree(folder + "/bramwick");
    test::makeFolder(folder + "/bramwick");
    std::ofstream(file) << R"({"skin": "classic", "x": ")";
    ASSERT_EQ(::truncate(file.c_str(), Settings::maximumFileSize + 1), 0); // sparse: no disk
    Settings huge(file);
    ASSERT_TRUE(huge.loadProblem());
    EXPECT_NE(huge.loadProblem()->find("more than the 256 MB a settings file may hold"),
              std::string::npos)
        << *huge.loadProblem();
    EXPECT_FALSE(huge.string("skin"));
    EXPECT_FALSE(huge.set("skin", "nightfall"));
    auto aside = asideFiles(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(folder + "/bramwick/" + aside[0])),
              Settings::maximumFileSize + 1)
        << "the file is kept whole";
    EXPECT_EQ(Settings(file).string("skin"), "nightfall");
}
