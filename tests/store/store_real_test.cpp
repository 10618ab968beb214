// SPDX-License-Identifier: GPL-3.0-or-later
// A real store over the test's home: the real catalog, scanner, cleaner, Trash, pools and
// settings file. Only the running applications and the notifier are the test's own.
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/edition.h"
#include "platform/trash.h"
#include "store_harness.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;

// Runs one whole path over the real home: the first full scan, adding a folder of the user's own,
// cleaning it to the Trash, and reading the history back from the settings file with a second
// store.
TEST(RealStore, ScansCleansToTheTrashAndKeepsTheHistoryOnDisk) {
    test::ensureApplication();
    test::clearHome();
    // Three files of 40,000, 200,000 (inside build/) and 0 bytes; the empty notes.md is what the
    // "empty out" expectation below relies on.
    const std::string folder = test::makeFolder(test::home() + "/Old Projects");
    test::makeFile(folder + "/draft.txt", 40'000);
    test::makeFile(folder + "/build/output.bin", 200'000);
    test::makeFile(folder + "/notes.md", 0);

    StoreServices services = StoreServices::standard();
    test::FakeApplications applications;
    test::FakeNotifier notifier;
    services.applications = &applications;
    services.notifier = &notifier;
    // The folder chooser answers at once with the test folder and ignores the level, so addFolders
    // needs no dialog.
    services.chooseFolders = [&](Level, std::function<void(std::vector<std::string>)> done) {
        done({folder});
    };
    Store store(services);
    ASSERT_TRUE(store.hasFullDiskAccess()) << "the home folder can be listed";
    ASSERT_TRUE(store.disk());
    EXPECT_GT(store.disk()->total, 0);

    // The first full scan starts by itself and measures every category.
    QElapsedTimer clock;
    clock.start();
    // Polls the event loop in waits of up to 50 ms, for at most 120,000 ms, until the first scan
    // records its time; the ASSERT after it turns a timeout into a failure rather than a hang.
    while (!store.lastScan() && clock.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(store.lastScan());
    EXPECT_EQ(store.scannedThisPass().size(), store.categories().size());
    EXPECT_TRUE(store.vitals().running().scanned);

    // QCoro::waitFor blocks until the coroutine ends; the new folder becomes the last category,
    // which the next line reads.
    QCoro::waitFor(store.addFolders(Level::safe));
    const CleanupCategory added = store.categories().back();
    ASSERT_EQ(added.customFolder, folder);
    const Store::CategoryState* found = store.state(added.id);
    ASSERT_NE(found, nullptr);
    std::vector<std::string> names;
    for (const auto& entry : found->items)
        names.push_back(entry.name);
    // The build folder (200,000 bytes) sorts before draft.txt (40,000); notes.md, with 0 bytes, is
    // not listed.
    EXPECT_EQ(names, (std::vector<std::string>{"build", "draft.txt"})) << "larger first, empty out";
    EXPECT_EQ(store.yoursInSafe(), (std::vector<std::string>{"Old Projects"}));

    QCoro::waitFor(store.clean(added, found->items));
    EXPECT_FALSE(test::exists(folder + "/build"));
    EXPECT_FALSE(test::exists(folder + "/draft.txt"));
    EXPECT_TRUE(test::exists(folder + "/notes.md")) << "only what was chosen goes";
    // The freedesktop Trash layout: the content goes under files/ and a .trashinfo record for each
    // entry under info/.
    const std::string trashFiles = Trash::homeTrash() + "/files";
    EXPECT_EQ(test::readFile(trashFiles + "/draft.txt").size(), 40'000u);
    EXPECT_TRUE(test::exists(trashFiles + "/build/output.bin"));
    EXPECT_TRUE(test::exists(Trash::homeTrash() + "/info/draft.txt.trashinfo"));

    EXPECT_TRUE(store.state(added.id)->items.empty());
    const Store::CategoryState* trash = store.state(Store::trashId);
    ASSERT_NE(trash, nullptr);
    // The two moved entries, build and draft.txt, are now what the Trash category lists.
    EXPECT_EQ(trash->items.size(), 2u) << "the Trash was measured again";
    ASSERT_TRUE(store.report());
    EXPECT_EQ(store.report()->title, "Old Projects");
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // the prefix.
    EXPECT_EQ(store.report()->message.rfind("Moved to Trash 2 items (", 0), 0u);
    EXPECT_NE(store.report()->message.find("Empty the Trash to free the space."),
              std::string::npos);

    // The history is in the settings file (written in the background), and the next store
    // reads it back.
    test::settleSettings(test::standardSettings());
    const std::string text = test::readFile(test::home() + "/.config/bramwick/settings.json");
    auto stored = nlohmann::json::parse(text);
    ASSERT_TRUE(stored.contains("cleanupLog"));
    ASSERT_EQ(stored["cleanupLog"].size(), 1u);
    EXPECT_EQ(stored["cleanupLog"][0]["detail"], "build, draft.txt");
    EXPECT_EQ(stored["cleanupLog"][0]["id"], store.log()[0].id);
    // Each record as every reader expects it: its keys in the order id, date, title, detail,
    // with no whitespace.
    const std::string form = "[{\"id\":\"" + store.log()[0].id + "\",\"date\":";
    EXPECT_NE(text.find(form), std::string::npos) << text;
    EXPECT_NE(text.find(",\"title\":\"Old Projects: "), std::string::npos) << text;
    EXPECT_NE(text.find("\",\"detail\":\"build, draft.txt\"}]"), std::string::npos) << text;

    // A second store over the same services reads the file back: one log record and the one custom
    // folder.
    Store next(services);
    ASSERT_EQ(next.log().size(), 1u);
    EXPECT_EQ(next.log()[0].title, store.log()[0].title);
    EXPECT_EQ(next.customFolders().size(), 1u);
}
