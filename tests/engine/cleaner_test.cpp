// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/edition.h"
#include "base/ending.h"
#include "base/unique_fd.h"
#include "engine/admin_removal.h"
#include "engine/catalog.h"
#include "engine/cleaner.h"
#include "engine/custom_folders.h"
#include "engine/scanner.h"
#include "platform/admin.h"
#include "platform/files.h"
#include "platform/safe_delete.h"
#include "platform/trash.h"
#include "platform/tree_size.h"
#include "support/fixture.h"

using namespace bramwick;

namespace {

// Exercises Cleaner's clean and move against a fixture home and a folder outside it. The tests
// check which paths are judged removable, and that links, mounts and items changed since the scan
// are left alone. They also check that every item ends either in the outcome's cleaned list or in
// its failures with a reason. The removal, trash, copy, command and administrator steps are
// swapped through Cleaner::Services, so fakes can record calls, inject failures or raise an ending
// request mid-run. Tests that need mounts fork a child with a private mount namespace, so the
// mounts vanish when it exits. Tests that raise an ending request clear it again before they
// return.
ScanItem item(const std::string& path) {
    ScanItem i;
    i.id = path;
    i.url = path;
    i.name = Scanner::lastComponent(path);
    return i;
}

// Builds a category with only an id and an action kind set, so a test can choose delete_, trash,
// admin, command or the kind that removes nothing without going through the catalog.
CleanupCategory withAction(CleanAction::Kind kind) {
    CleanupCategory c;
    c.id = "test";
    c.action.kind = kind;
    return c;
}

// Reduces outcome items to their urls so a test compares whole ordered lists; the order is
// checked, because the clean reports items in the order it settles them.
std::vector<std::string> paths(const std::vector<ScanItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.url);
    return out;
}

// Pairs each failure's url with its reason, in order, so a single EXPECT_EQ checks both which
// items failed and why.
std::vector<std::pair<std::string, std::string>> failures(const Cleaner::Outcome& outcome) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& f : outcome.failures)
        out.emplace_back(f.item.url, f.reason);
    return out;
}

// Runs `body` in a child process (so that what it sets up dies with it) and gives its exit status;
// 77 means the child could not set up what the test needs.
int inChild(const std::function<bool()>& body) {
    // The child leaves through _exit, so the destructors and gtest state it copied from the parent
    // do not run a second time. A body returning true gives 0 and false gives 1. A body that calls
    // _exit(77) itself passes 77 through, which the callers read as "skip".
    pid_t child = ::fork();
    if (child == 0) ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal rather than by exiting yields -1, which fails each caller's
    // EXPECT_EQ(status, 0).
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A command runner that records what it was asked and answers as told.
struct FakeRunner {
    // The argument vector of each call, in call order; limits holds the time limit of the same
    // call at the same index.
    std::vector<std::vector<std::string>> calls;
    std::vector<double> limits;
    // The default reply is status 0 with no output; tests replace it to pick a status or output
    // per call, or to throw as a runner that cannot launch would.
    std::function<Shell::Result(const std::vector<std::string>&)> answer = [](const auto&) {
        return Shell::Result{0, ""};
    };
    // The returned runner captures this, so the FakeRunner must outlive every Services that holds
    // the runner.
    Shell::Runner runner() {
        return [this](const std::vector<std::string>& arguments, double limit) {
            calls.push_back(arguments);
            limits.push_back(limit);
            return answer(arguments);
        };
    }
};

// Stands in for pkexec: records the lists it is given and, by default, carries them out with the
// administrator's own removal, as the current user, with the fixture home as the one place it
// may reach.
struct FakeAdministrator {
    // Each encoded list handed to the administrator step, one per batch, so a test can count
    // prompts and decode what was sent.
    std::vector<std::string> lists;
    std::vector<double> limits;
    // By default it runs the same listed removal the privileged mode runs, limited to the fixture
    // home. The batch really removes files, but only with the test user's own rights.
    std::function<Shell::Result(const std::string&)> answer = [](const std::string& list) {
        return AdminRemoval::removeListed(list, {{test::home()}, {}}, "/opt/Bramwick.app");
    };
    // Like the runner, the returned function captures this and must not outlive the
    // FakeAdministrator.
    Cleaner::Administrator administrator() {
        return [this](const std::string& list, double limit) {
            lists.push_back(list);
            limits.push_back(limit);
            return answer(list);
        };
    }
};

// Each test starts from an emptied fixture home plus a fresh folder outside it. The outside folder
// is removed in TearDown; the home is only cleared at the next SetUp.
class CleanerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::clearHome();
        // outside_ serves as the target of planted links and as data that must survive a clean,
        // and the tests check it after each run.
        outside_ = test::makeTemporaryFolder("outside");
    }
    void TearDown() override { test::removeTree(outside_); }
    std::string home(const std::string& rest) { return test::home() + rest; }
    std::string outside_;
    // A fixed bundle path stands for the program itself, so the verdicts on /opt/Bramwick.app do
    // not depend on where the test binary runs from.
    Cleaner::Services services_ = [] {
        Cleaner::Services s;
        s.ownBundle = "/opt/Bramwick.app";
        return s;
    }();
};

} // namespace

TEST_F(CleanerTest, ProtectedAndRemovablePaths) {
    // h is the fixture home; the cases below judge paths relative to it and to the fixed bundle
    // path.
    const std::string h = test::home();
    const std::string google = h + "/Library/Application Support/Google";
    // A real folder and a link to the home itself. The link lets one case reach ~/Documents by
    // another path, which must be judged as the same protected folder.
    test::makeFolder(h + "/real");
    test::makeLink(h, h + "/alias-of-home");
    // Each case pairs a path with the verdict expected from isRemovable. The home, its own top
    // folders, the desktop trash folders, system folders, and relative or empty paths are refused,
    // while entries below them are allowed. For example, ~/.local/share/Trash/files is refused but
    // ~/.local/share/Trash/files/old is allowed. Under the Google folder only the two named
    // GoogleUpdater entries pass. A path with an embedded zero byte is refused, because the system
    // would read it only up to the zero, which is the home.
    struct Case {
        std::string path;
        bool removable;
    } cases[] = {
        {h, false},
        {h + "/", false},
        {h + "/Library/Caches", false},
        {h + "/Library/Caches/x/..", false},
        {h + "/Library/Caches/com.example", true},
        {h + "/Downloads", false},
        {h + "/.local/share/Trash", false},
        {h + "/.local/share/Trash/files", false},
        {h + "/.local/share/Trash/files/old", true},
        {h + "/.config", false},
        {h + "/.cache", false},
        {h + "/Videos", false},
        {h + "/alias-of-home/Documents", false}, // the same folder through a link
        {h + "/Pictures/Photos Library.photoslibrary", false},
        {h + "/Pictures/Old.PhotosLibrary/database/x", false},
        {google, false},
        {google + "/Chrome/Default", false},
        {google + "/GoogleUpdater/crx_cache", true},
        {google + "/GoogleUpdater/updater.log.old", true},
        {google + "/GoogleUpdater/other", false},
        {"/private/tmp", false},
        {"/Applications", false},
        {"/var/tmp", false},
        {"/usr/local", false},
        {"/home", false},
        {"/opt/Bramwick.app", false},                   // the program itself
        {"/opt/Bramwick.app/Contents/Resources", true}, // inside it is not the program's folder
        {"/opt", false},
        {"/Users/Shared", true},
        {"/Volumes", false},
        {"/tmp", false},
        {"relative/path", false},
        {"", false},
        {h + std::string(1, '\0') + "x", false}, // the system would read it as the home
    };
    // Streaming the path into the expectation names the failing case, since the table gives no
    // other label.
    for (const auto& c : cases)
        EXPECT_EQ(Cleaner::isRemovable(c.path, services_.ownBundle), c.removable) << c.path;
    // The running program, and the folder it is in, by default.
    const std::string& own = Cleaner::ownBundle();
    // With no argument, ownBundle() reports the running program's own bundle. The one-argument
    // isRemovable must refuse both that bundle and the folder holding it.
    ASSERT_FALSE(own.empty());
    EXPECT_FALSE(Cleaner::isRemovable(own));
    // rfind('/') cuts the last component, so this judges the folder the running program sits in.
    EXPECT_FALSE(Cleaner::isRemovable(own.substr(0, own.rfind('/'))));
}

namespace {

// Run under the home <d>/users/me, in a process of its own (the home is fixed once it is read):
// what holds that home is protected and never offered, while what lies beside it is. Prints
// what is wrong.
const test::Role homeBelowUsers("home-below-users", [](const std::vector<std::string>& args) {
    // d is the fixture home as the parent process sees it; deep is the home this child process was
    // started with.
    const std::string d = args.at(0), deep = d + "/users/me";
    int wrong = 0;
    auto say = [&](const std::string& what) {
        std::printf("%s\n", what.c_str());
        ++wrong;
    };
    // This first check confirms that the environment from runRole took effect. Without it, every
    // later check would judge against the wrong home and could pass for the wrong reason.
    if (Edition::home() != deep) say("the home is " + Edition::home());
    // Every folder that holds the home, the home itself, and a folder inside it that is protected
    // must all be refused.
    for (const auto& path : {d + "/users", d, deep, deep + "/.local/share"})
        if (Cleaner::isRemovable(path)) say("removable: " + path);
    // A sibling user's folder and ordinary content under ~/Documents stay removable, which shows
    // the refusal covers only the chain above the home.
    for (const auto& path : {d + "/users/other", deep + "/Documents/old"})
        if (!Cleaner::isRemovable(path)) say("protected: " + path);
    // Folders of the user's own above the home, added as categories.
    for (const auto& [root, expected] : std::vector<std::pair<std::string, std::string>>{
             {d + "/users", d + "/users/other"}, {d, d + "/old.zip"}}) {
        // The scan of a user-added folder must leave out the entry that leads to the home. Under
        // d/users the entries are me and other, and only d/users/other is listed. Under d the
        // entries are users and old.zip, and only d/old.zip is listed.
        auto items = Scanner::items(CustomFolders::category({"custom-1", root, "Red Flag", {}}));
        std::string found;
        for (const auto& item : items)
            found += (found.empty() ? "" : ", ") + item.url;
        if (found != expected) say("the items of " + root + ": " + found);
    }
    // The role's exit status is 0 only when no message was printed, so the parent can report the
    // printed lines as the reason.
    return wrong == 0 ? 0 : 1;
});

} // namespace

TEST(CleanerHome, EveryFolderAboveTheHomeIsProtected) {
    // A home outside /home: the folders that hold it would take it along.
    test::clearHome();
    // The fixture home serves here as the folder above a nested home; the child's home is
    // d/users/me.
    const std::string d = test::home();
    // Content under the nested home, a sibling user's file and a loose file give the role
    // something to judge at every level.
    test::makeFile(d + "/users/me/Documents/old/x", 4000);
    test::makeFile(d + "/users/other/notes.txt", 4000);
    test::makeFile(d + "/old.zip", 4000);
    // runRole starts a fresh process with the environment entry, because the home is read once per
    // process; its output carries whatever the role printed.
    auto run = test::runRole("home-below-users", {d}, {"BRAMWICK_HOME=" + d + "/users/me"});
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(CleanerTest, OnlyThePathJudgedRemovableIsActedOn) {
    // "link/.." is the folder above the link's target for the system, and "link/" the target
    // itself; the cleaner judged the path as written, so that is the path it may touch.
    test::makeFile(outside_ + "/target/keep.txt", 100, 'k');
    test::makeFile(outside_ + "/x.txt", 100, 'o');
    // a/link leads outside the home, so resolving a/link/.. or following a/link-folder/inner/
    // would land on outside data.
    test::makeLink(outside_ + "/target", home("/a/link"));
    FakeAdministrator administrator; // runs the batch for real, without asking for rights
    services_.administrator = administrator.administrator();
    // Each pass recreates its files, because the previous pass removed them; the trace names the
    // kind in any failure.
    for (auto kind :
         {CleanAction::Kind::delete_, CleanAction::Kind::trash, CleanAction::Kind::admin}) {
        SCOPED_TRACE(static_cast<int>(kind));
        test::makeFile(home("/a/x.txt"), 10, 'h');
        test::makeFolder(home("/a/link-folder"));
        test::makeLink(outside_ + "/target", home("/a/link-folder/inner"));
        // Both paths are taken as written, with the parent step and trailing slash resolved by the
        // text. home/a/link/../x.txt becomes home/a/x.txt, not outside/x.txt.
        // home/a/link-folder/inner/ names the link itself, so only the link goes and the target's
        // keep.txt stays.
        auto outcome =
            Cleaner::clean({item(home("/a/link/../x.txt")), item(home("/a/link-folder/inner/"))},
                           withAction(kind), services_);
        EXPECT_EQ(outcome.cleaned.size(), 2u);
        EXPECT_FALSE(test::exists(home("/a/x.txt")));
        EXPECT_FALSE(test::exists(home("/a/link-folder/inner")));
        EXPECT_EQ(test::readFile(outside_ + "/x.txt"), std::string(100, 'o'));
        EXPECT_EQ(test::readFile(outside_ + "/target/keep.txt"), std::string(100, 'k'));
    }
    test::makeFile(home("/a/x.txt"), 10, 'h');
    test::makeFolder(home("/Backup"));
    // Move resolves the path the same way, so the home's x.txt, not the outside one, arrives in
    // Backup.
    auto moved = Cleaner::move({item(home("/a/link/../x.txt"))}, home("/Backup"), services_);
    EXPECT_EQ(moved.cleaned.size(), 1u);
    EXPECT_EQ(test::readFile(home("/Backup/x.txt")), std::string(10, 'h'));
    EXPECT_EQ(test::readFile(outside_ + "/x.txt"), std::string(100, 'o'));
}

TEST_F(CleanerTest, ALinkDeepInTheHomeNeverLeadsTheCleanElsewhere) {
    // An application that writes its own folder swaps its cache for a link to the documents;
    // the home's own top folders may still be kept elsewhere through a link.
    test::makeFile(home("/Documents/thesis.odt"), 100, 'd');
    test::makeFolder(home("/.var/app/org.example.App"));
    // The app's cache folder becomes a link to ~/Documents, so a path through it names the thesis
    // by another route.
    test::makeLink(home("/Documents"), home("/.var/app/org.example.App/cache"));
    test::makeFile(outside_ + "/downloads/film.mkv", 100, 'f');
    // ~/Downloads is itself a link to a folder outside the home, which is allowed for the home's
    // own top folders.
    test::makeLink(outside_ + "/downloads", home("/Downloads"));
    FakeAdministrator administrator;
    services_.administrator = administrator.administrator();
    for (auto kind :
         {CleanAction::Kind::delete_, CleanAction::Kind::trash, CleanAction::Kind::admin}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Each kind must refuse the path through the deep link with exactly one failure and leave
        // the thesis as it was.
        auto outcome = Cleaner::clean({item(home("/.var/app/org.example.App/cache/thesis.odt"))},
                                      withAction(kind), services_);
        EXPECT_TRUE(outcome.cleaned.empty());
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_EQ(test::readFile(home("/Documents/thesis.odt")), std::string(100, 'd'));
    }
    test::makeFolder(home("/Backup"));
    // Moving through the same link is refused too, and nothing arrives in Backup.
    auto moved = Cleaner::move({item(home("/.var/app/org.example.App/cache/thesis.odt"))},
                               home("/Backup"), services_);
    EXPECT_TRUE(moved.cleaned.empty());
    EXPECT_EQ(test::readFile(home("/Documents/thesis.odt")), std::string(100, 'd'));

    // Likewise a Trash kept on another drive, three levels down.
    test::makeFile(outside_ + "/trash/files/old.bin", 100, 'o');
    test::makeFolder(home("/.local/share"));
    // The home Trash as a link to another drive, reached through .local/share.
    test::makeLink(outside_ + "/trash", home("/.local/share/Trash"));
    // Both links sit at a level that may point elsewhere, so they are followed. The files they
    // lead to outside the home are the ones removed.
    auto outcome = Cleaner::clean(
        {item(home("/Downloads/film.mkv")), item(home("/.local/share/Trash/files/old.bin"))},
        withAction(CleanAction::Kind::delete_), services_);
    EXPECT_EQ(paths(outcome.cleaned),
              (std::vector<std::string>{home("/Downloads/film.mkv"),
                                        home("/.local/share/Trash/files/old.bin")}));
    EXPECT_FALSE(test::exists(outside_ + "/downloads/film.mkv"));
    EXPECT_FALSE(test::exists(outside_ + "/trash/files/old.bin"));
}

TEST_F(CleanerTest, TheAdministratorBatchNeverReachesIntoAMount) {
    // An item holding a mount would be removed only in part: it is left out whole.
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    // The bind-mount source outside the home, whose 1000 bytes must still be there after every
    // clean.
    auto precious = test::makeFile(outside_ + "/precious/keep.txt", 1000);
    // item holds a mount point deep inside it, mounted-item is a mount point itself, and plain
    // holds no mount.
    test::makeFile(home("/item/data.bin"), 10);
    test::makeFolder(home("/item/deep/mounted"));
    test::makeFolder(home("/mounted-item"));
    test::makeFile(home("/plain/data.bin"), 10);
    int status = inChild([&] {
        // The child first makes all mounts private, so the bind mounts below stay inside its
        // namespace and vanish when it exits. Any step that fails gives 77 and a skip.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount((outside_ + "/precious").c_str(), home("/item/deep/mounted").c_str(), nullptr,
                    MS_BIND, nullptr) != 0 ||
            ::mount((outside_ + "/precious").c_str(), home("/mounted-item").c_str(), nullptr,
                    MS_BIND, nullptr) != 0)
            ::_exit(77);
        FakeAdministrator administrator;
        services_.administrator = administrator.administrator();
        // A single admin batch over all three items; the fake administrator really removes what
        // its list names.
        auto outcome =
            Cleaner::clean({item(home("/item")), item(home("/mounted-item")), item(home("/plain"))},
                           withAction(CleanAction::Kind::admin), services_);
        auto failed = failures(outcome);
        // Only plain is cleaned, and each refusal names the mount it found, with the home written
        // as ~.
        return paths(outcome.cleaned) == std::vector<std::string>{home("/plain")} &&
               failed.size() == 2 &&
               failed[0].second == "~/item/deep/mounted is another mounted file system, so "
                                   "~/item was left alone" &&
               failed[1].second == "~/mounted-item is a mounted file system and was left alone" &&
               test::exists(home("/item/data.bin")) && test::readFile(precious).size() == 1000;
    });
    // The child gave 77 only when it could not set up its private namespace.
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
    // Checked again from the parent, where the mounts no longer exist, to prove the source folder
    // itself is intact.
    EXPECT_EQ(test::readFile(precious).size(), 1000u);
}

TEST_F(CleanerTest, NoTrashOrMoveTakesAFolderThatHoldsAMount) {
    // A folder holding a bind mount of a folder outside the home, or a tmpfs: trashed, the
    // desktop's "Empty Trash" would then delete the mounted data; renamed, the mount goes along.
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    // Data outside the home that the bind mount exposes under ~/Documents/bound.
    auto precious = test::makeFile(outside_ + "/precious/keep.txt", 1000);
    test::makeFile(home("/Documents/bound/notes.txt"), 10);
    test::makeFolder(home("/Documents/bound/deep/mounted"));
    test::makeFile(home("/Documents/scratch/notes.txt"), 10);
    // Mount point for the tmpfs, whose contents exist only in memory for as long as it is mounted.
    test::makeFolder(home("/Documents/scratch/tmp"));
    test::makeFolder(home("/Backup"));
    int status = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount((outside_ + "/precious").c_str(), home("/Documents/bound/deep/mounted").c_str(),
                    nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("tmpfs", home("/Documents/scratch/tmp").c_str(), "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        // Written after mounting, so the file lives only on the child's tmpfs.
        test::makeFile(home("/Documents/scratch/tmp/work.txt"), 100);
        const std::vector<ScanItem> items{item(home("/Documents/bound")),
                                          item(home("/Documents/scratch"))};
        // Both a trash and a move must refuse both items with these reasons, in this order.
        const std::vector<std::pair<std::string, std::string>> refused{
            {home("/Documents/bound"), "~/Documents/bound/deep/mounted is another mounted file "
                                       "system, so ~/Documents/bound was left alone"},
            {home("/Documents/scratch"), "~/Documents/scratch/tmp is another mounted file system, "
                                         "so ~/Documents/scratch was left alone"}};
        // Trash and move run over the same two items; each must refuse both and leave them in
        // place.
        auto trashed = Cleaner::clean(items, withAction(CleanAction::Kind::trash), services_);
        auto moved = Cleaner::move(items, home("/Backup"), services_);
        bool ok = true;
        // On a mismatch the child prints the actual reasons to its stderr, which the test log
        // shows because the child inherits it.
        for (const auto* outcome : {&trashed, &moved})
            if (!outcome->cleaned.empty() || failures(*outcome) != refused) {
                ok = false;
                for (const auto& [path, reason] : failures(*outcome))
                    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
            }
        // The mounted data is still reachable where it was, and neither the trash nor Backup
        // received either folder.
        return ok && test::exists(home("/Documents/bound/deep/mounted/keep.txt")) &&
               test::exists(home("/Documents/scratch/tmp/work.txt")) &&
               !test::exists(Trash::homeTrash() + "/files/bound") &&
               !test::exists(home("/Backup/bound")) && !test::exists(home("/Backup/scratch"));
    });
    // 77 means only that the mount namespace could not be set up.
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::readFile(precious).size(), 1000u);
}

TEST_F(CleanerTest, DeleteSettlesEveryItemAndNeverFollowsALink) {
    // A file outside the home that the links planted below must never lead the removal to.
    auto precious = test::makeFile(outside_ + "/precious/keep.txt", 5000);
    test::makeFile(home("/Library/Caches/app/data.bin"), 20'000);
    // Links inside the item to an outside folder and to an outside file; removing the item must
    // remove the links, not what they point at.
    test::makeLink(outside_ + "/precious", home("/Library/Caches/app/planted"));
    test::makeLink(precious, home("/Library/Caches/app/planted-file"));
    test::makeFile(home("/Library/Caches/single.txt"), 100);
    test::makeFile(home("/file.txt"), 10);
    // A link to itself, so looking up loop/inside fails with a loop error rather than as missing.
    test::makeLink(home("/loop"), home("/loop"));
    // A 300-character component is longer than a file name may be, so looking it up fails with a
    // name-too-long error.
    std::string tooLong = home("/Library/Caches/" + std::string(300, 'x'));

    std::vector<ScanItem> items{item(home("/Library/Caches/app")),
                                item(home("/Library/Caches")),
                                item(home("/Library/Caches/gone")),
                                item(home("/file.txt/below")),
                                item(home("/loop/inside")),
                                item(tooLong),
                                item(home("/Library/Caches/single.txt"))};
    // One delete over all seven items; each must end in cleaned or in failures.
    auto outcome = Cleaner::clean(items, withAction(CleanAction::Kind::delete_), services_);

    // The cleaned list keeps input order. app is removed, gone is absent and counts as cleaned,
    // file.txt/below names a path under a regular file, and single.txt is removed.
    EXPECT_EQ(
        paths(outcome.cleaned),
        (std::vector<std::string>{home("/Library/Caches/app"), home("/Library/Caches/gone"),
                                  home("/file.txt/below"), home("/Library/Caches/single.txt")}));
    auto failed = failures(outcome);
    // The three failures follow input order: the protected Caches folder, the loop, and the
    // overlong name.
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[0],
              std::make_pair(home("/Library/Caches"), std::string("Protected folder — skipped")));
    // Only "no such file" counts as gone: any other error while looking is a failure.
    EXPECT_EQ(failed[1].first, home("/loop/inside"));
    EXPECT_NE(failed[1].second.find("Too many levels of symbolic links"), std::string::npos)
        << failed[1].second;
    EXPECT_EQ(failed[2].first, tooLong);
    EXPECT_NE(failed[2].second.find("File name too long"), std::string::npos) << failed[2].second;

    EXPECT_FALSE(test::exists(home("/Library/Caches/app")));
    EXPECT_TRUE(test::exists(home("/Library/Caches")));
    // Removing app took its planted links but not the 5000 bytes they pointed to.
    EXPECT_EQ(test::readFile(precious).size(), 5000u);
}

TEST_F(CleanerTest, AnItemGoneWithItsFolderMadeAgainIsCleanedButNotOneBehindANewLink) {
    // As scanned: a project's node_modules, and a cache item in ~/.cache.
    test::makeFile(home("/Projects/app/node_modules/x/index.js"), 100);
    test::makeFile(home("/.cache/tool/data"), 100);
    test::makeFolder(home("/Work"));
    // foundAt records what the path is at scan time, so the clean can tell later whether the same
    // item is still there.
    auto scanned = [](const std::string& path) {
        ScanItem found = item(path);
        found.found = Scanner::foundAt(path);
        return found;
    };
    ScanItem modules = scanned(home("/Projects/app/node_modules"));
    // A large scanned size, so the test can see it reset to 0 once the item turns out to be gone.
    modules.size = 614'400'000;
    const ScanItem tool = scanned(home("/.cache/tool"));
    // Since the scan: the project was cloned again, without its node_modules; ~/.cache was moved
    // aside and a link to ~/Work, which holds no "tool", stands in its place.
    ASSERT_EQ(::rename(home("/Projects/app").c_str(), home("/Projects/old").c_str()), 0);
    test::makeFile(home("/Projects/app/package.json"), 10);
    test::removeTree(home("/Projects/old"));
    // ~/.cache moves aside and a link to ~/Work takes its place. The scanned path ~/.cache/tool
    // now leads into a folder with no tool.
    ASSERT_EQ(::rename(home("/.cache").c_str(), home("/.cache-aside").c_str()), 0);
    test::makeLink(home("/Work"), home("/.cache"));

    auto outcome =
        Cleaner::clean({modules, tool}, withAction(CleanAction::Kind::delete_), services_);
    // The vanished node_modules counts as cleaned, since nothing of it remains.
    EXPECT_EQ(paths(outcome.cleaned), std::vector<std::string>{modules.url});
    // Something else removed it: cleaned, said to have been gone already, and freeing nothing.
    EXPECT_EQ(outcome.alreadyGone, std::vector<std::string>{modules.id});
    EXPECT_TRUE(Cleaner::wasAlreadyGone(outcome, outcome.cleaned.at(0)));
    EXPECT_EQ(outcome.cleaned.at(0).size, 0);
    // The cache item is refused rather than counted as gone: the path no longer leads through what
    // was scanned.
    EXPECT_EQ(failures(outcome),
              (std::vector<std::pair<std::string, std::string>>{
                  {tool.url, "~/.cache/tool changed after it was chosen, so it was left alone"}}));
    // The real tool data, moved aside with the old ~/.cache, is untouched.
    EXPECT_TRUE(test::exists(home("/.cache-aside/tool/data")));
}

TEST_F(CleanerTest, AskedToEndACleanOrMoveStopsAtTheNextItemAndSaysWhatWasLeft) {
    // The guard clears the ending request even when GTEST_SKIP below returns early, so no later
    // test starts with it raised.
    struct Cleared {
        ~Cleared() { Ending::clear(); }
    } cleared;
    std::vector<ScanItem> items;
    for (const char* name : {"a", "b", "c"})
        items.push_back(item(test::makeFile(home("/Library/Caches/") + name, 100)));
    // The request comes while the first item is removed.
    services_.remove = [](const HeldItem& held) {
        auto problem = SafeDelete::remove(held);
        Ending::request();
        return problem;
    };
    auto cleaned = Cleaner::clean(items, withAction(CleanAction::Kind::delete_), services_);
    // Only a went; b and c are failures with the clean's ending reason and still exist.
    EXPECT_EQ(paths(cleaned.cleaned), std::vector<std::string>{items[0].url});
    EXPECT_EQ(failures(cleaned),
              (std::vector<std::pair<std::string, std::string>>{
                  {items[1].url, Cleaner::endingReason}, {items[2].url, Cleaner::endingReason}}));
    EXPECT_TRUE(test::exists(items[1].url));
    EXPECT_TRUE(test::exists(items[2].url));

    // A move says what it did not move as such.
    items.erase(items.begin());
    // A move started after the request moves nothing, and gives its own ending reason for each
    // item.
    auto notMoved = Cleaner::move(items, outside_, services_);
    EXPECT_TRUE(notMoved.cleaned.empty());
    EXPECT_EQ(failures(notMoved), (std::vector<std::pair<std::string, std::string>>{
                                      {items[0].url, Cleaner::endingMoveReason},
                                      {items[1].url, Cleaner::endingMoveReason}}));
    Ending::clear();

    // To another drive, where the original is removed once copied: the request comes while the
    // first item is, and the second stays where it was.
    const std::string drive = test::makeFolderOnAnotherDrive("move");
    if (drive.empty()) GTEST_SKIP() << "needs a second file system at /dev/shm";
    // With the request cleared, b is copied and its original removed through services_.remove,
    // which raises the request again. So c is never copied and stays in the home.
    auto moved = Cleaner::move(items, drive, services_);
    EXPECT_EQ(paths(moved.cleaned), std::vector<std::string>{items[0].url});
    EXPECT_EQ(failures(moved), (std::vector<std::pair<std::string, std::string>>{
                                   {items[1].url, Cleaner::endingMoveReason}}));
    EXPECT_TRUE(test::exists(drive + "/b"));
    EXPECT_FALSE(test::exists(drive + "/c"));
    EXPECT_TRUE(test::exists(items[1].url));
    // The second drive folder is removed by hand, since TearDown only removes outside_.
    test::removeTree(drive);
}

TEST_F(CleanerTest, ARedundantCopyGoesOnlyWhileItAndTheCopyItDuplicatesAreAsFound) {
    struct Case {
        const char* folder;
        std::function<void(const std::string& kept, const std::string& copy)> since;
        // An empty reason means the case expects the copy to be cleaned.
        std::optional<std::string> reason; // none: cleaned
    } cases[] = {
        {"untouched", [](const std::string&, const std::string&) {}, std::nullopt},
        {"kept-edited",
         [](const std::string& kept, const std::string&) {
             // Appending changes the kept copy after the scan, so its recorded identity no longer
             // matches.
             std::ofstream(kept, std::ios::app) << "more";
         },
         "The copy it duplicates, ~/kept-edited/kept, changed since it was found, so this one was "
         "kept"},
        {"kept-removed",
         [](const std::string& kept, const std::string&) { ::unlink(kept.c_str()); },
         "The copy it duplicates, ~/kept-removed/kept, is gone, so this one was kept"},
        {"copy-edited",
         [](const std::string&, const std::string& copy) {
             std::ofstream(copy, std::ios::app) << "new work";
         },
         "~/copy-edited/copy changed since it was found, so it was kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Kept and copy are 5000 identical bytes, as a duplicate would be.
        const std::string kept = test::makeFile(home("/") + c.folder + "/kept", 5000, 'd');
        const std::string copy = test::makeFile(home("/") + c.folder + "/copy", 5000, 'd');
        ScanItem redundant = item(copy);
        // found is the copy's own identity at scan time. keeps names the kept file and its
        // identity, which the clean checks before removing the copy.
        redundant.found = Scanner::foundAt(copy);
        redundant.keeps = KeptCopy{kept, *Scanner::foundAt(kept)};
        // Each case's change happens after both identities were recorded and before the clean, as
        // if between scan and clean.
        c.since(kept, copy);
        auto outcome =
            Cleaner::clean({redundant}, withAction(CleanAction::Kind::delete_), services_);
        if (c.reason) {
            EXPECT_TRUE(outcome.cleaned.empty());
            EXPECT_EQ(failures(outcome),
                      (std::vector<std::pair<std::string, std::string>>{{copy, *c.reason}}));
            EXPECT_TRUE(test::exists(copy));
        } else {
            // Untouched on both sides, the copy goes and the kept file keeps its 5000 bytes.
            EXPECT_EQ(paths(outcome.cleaned), std::vector<std::string>{copy});
            EXPECT_TRUE(outcome.failures.empty());
            EXPECT_FALSE(test::exists(copy));
            EXPECT_EQ(test::readFile(kept), std::string(5000, 'd'));
        }
    }
}

TEST_F(CleanerTest, ReviewOnlyRemovesNothing) {
    test::makeFile(home("/Library/Application Support/Thing/x"), 100);
    // This action kind removes nothing. An existing item fails with the no-deletion reason, and a
    // missing one still counts as cleaned.
    auto outcome =
        Cleaner::clean({item(home("/Library/Application Support/Thing")), item(home("/gone"))},
                       withAction(CleanAction::Kind::reviewOnly), services_);
    EXPECT_EQ(failures(outcome),
              (std::vector<std::pair<std::string, std::string>>{
                  {home("/Library/Application Support/Thing"), "Review only — nothing deleted"}}));
    EXPECT_EQ(paths(outcome.cleaned), std::vector<std::string>{home("/gone")});
    // The folder's content is untouched after the clean.
    EXPECT_TRUE(test::exists(home("/Library/Application Support/Thing/x")));
}

TEST_F(CleanerTest, TrashedItemsGetAnInfoFileShowInTheTrashAndLeaveWithIt) {
    test::makeFile(home("/Downloads/big movie.mkv"), 300'000);
    // No services are passed, so the default ones run and the real home trash is used.
    auto outcome = Cleaner::clean({item(home("/Downloads/big movie.mkv"))},
                                  withAction(CleanAction::Kind::trash));
    // On failure, the first reason is shown to explain it.
    ASSERT_EQ(outcome.cleaned.size(), 1u)
        << (outcome.failures.empty() ? "" : outcome.failures[0].reason);
    std::string trashed = Trash::homeTrash() + "/files/big movie.mkv";
    std::string info = Trash::homeTrash() + "/info/big movie.mkv.trashinfo";
    // The info record holds the original path with the space written as %20.
    EXPECT_NE(test::readFile(info).find("Path=" + home("/Downloads/big%20movie.mkv") + "\n"),
              std::string::npos);

    // The catalog's own trash category, whose scan must now list the trashed file by its trash
    // path and its original name.
    const CleanupCategory* trashCategory = Catalog::find("trash");
    ASSERT_TRUE(trashCategory);
    auto inTrash = Scanner::items(*trashCategory);
    ASSERT_EQ(inTrash.size(), 1u);
    EXPECT_EQ(inTrash[0].url, trashed);
    EXPECT_EQ(inTrash[0].name, "big movie.mkv");

    // Cleaning that category removes both the trashed file and its info record, after which a new
    // scan finds nothing.
    auto emptied = Cleaner::clean(inTrash, *trashCategory);
    EXPECT_EQ(emptied.cleaned.size(), 1u);
    EXPECT_FALSE(test::exists(trashed));
    EXPECT_FALSE(test::exists(info));
    EXPECT_TRUE(Scanner::items(*trashCategory).empty());
}

TEST_F(CleanerTest, AFailedTrashOrRemovalKeepsItsReason) {
    test::makeFile(home("/Downloads/a"), 10);
    // The trash step fails with its own text; the reason must reach the failure unchanged.
    services_.moveToTrash = [](const HeldItem&) {
        return std::optional<std::string>("No Trash here");
    };
    // The removal fails too, so the delete below reports it and the file is never touched.
    services_.remove = [](const HeldItem&) { return std::optional<std::string>("Device busy"); };
    auto trashed = Cleaner::clean({item(home("/Downloads/a"))},
                                  withAction(CleanAction::Kind::trash), services_);
    EXPECT_EQ(failures(trashed), (std::vector<std::pair<std::string, std::string>>{
                                     {home("/Downloads/a"), "No Trash here"}}));
    auto removed = Cleaner::clean({item(home("/Downloads/a"))},
                                  withAction(CleanAction::Kind::delete_), services_);
    EXPECT_EQ(failures(removed), (std::vector<std::pair<std::string, std::string>>{
                                     {home("/Downloads/a"), "Device busy"}}));
    // Neither failed step removed the file.
    EXPECT_TRUE(test::exists(home("/Downloads/a")));
}

TEST_F(CleanerTest, CommandsDecideTheirItemsAlone) {
    FakeRunner fake;
    // Replies chosen by each item's last argument: bad fails with padded output, silent fails with
    // no output, and throws raises as a launch failure would.
    fake.answer = [](const std::vector<std::string>& arguments) {
        if (arguments.back() == "bad") return Shell::Result{1, "  Unable to delete: busy\n"};
        if (arguments.back() == "silent") return Shell::Result{3, ""};
        if (arguments.back() == "throws") throw std::runtime_error("cannot launch");
        return Shell::Result{0, "ok"};
    };
    services_.runner = fake.runner();
    // Only the good item's folder exists, and it must still exist after the clean, since a command
    // item is not removed by the cleaner.
    test::makeFolder(home("/Devices/AAAA"));
    auto withCommand = [&](std::string path, std::string last) {
        auto i = item(path);
        i.command = std::vector<std::string>{"xcrun", "simctl", "delete", last};
        return i;
    };
    // The Library itself is protected, yet a command item is judged by its command only.
    auto outcome = Cleaner::clean({withCommand(home("/Devices/AAAA"), "good"),
                                   withCommand(home("/Library"), "bad"),
                                   withCommand("runtime-id", "silent"), withCommand("x", "throws")},
                                  withAction(CleanAction::Kind::command), services_);
    // Only the command that exited 0 counts as cleaned; its folder stays because the fake command
    // did nothing.
    EXPECT_EQ(paths(outcome.cleaned), std::vector<std::string>{home("/Devices/AAAA")});
    EXPECT_TRUE(test::exists(home("/Devices/AAAA")));
    // The output is trimmed to its text. Silent output is replaced by the program name and status,
    // and an exception's message becomes the reason.
    EXPECT_EQ(failures(outcome), (std::vector<std::pair<std::string, std::string>>{
                                     {home("/Library"), "Unable to delete: busy"},
                                     {"runtime-id", "xcrun ended with status 3"},
                                     {"x", "cannot launch"}}));
    // Each command runs with a limit of 300 seconds.
    EXPECT_EQ(fake.limits, (std::vector<double>{300, 300, 300, 300}));
}

TEST_F(CleanerTest, TheExtraCommandRunsOnceFirstWhateverItDoes) {
    FakeRunner fake;
    // Every command the homebrew category runs throws, as it would with brew not installed.
    fake.answer = [](const auto&) -> Shell::Result { throw std::runtime_error("brew is missing"); };
    services_.runner = fake.runner();
    const CleanupCategory* homebrew = Catalog::find("homebrew");
    ASSERT_TRUE(homebrew);

    // An empty clean runs nothing at all, not even the category's extra command.
    EXPECT_TRUE(Cleaner::clean({}, *homebrew, services_).cleaned.empty());
    EXPECT_TRUE(fake.calls.empty()) << "nothing runs for an empty clean";

    test::makeFile(home("/Library/Caches/Homebrew/downloads/a.tar.gz"), 1000);
    test::makeFile(home("/Library/Caches/Homebrew/b.bottle"), 1000);
    // With items present, the extra command runs exactly once with a limit of 120 seconds. Its
    // failure to launch is reported apart, and the items are still removed.
    auto outcome = Cleaner::clean({item(home("/Library/Caches/Homebrew/downloads")),
                                   item(home("/Library/Caches/Homebrew/b.bottle"))},
                                  *homebrew, services_);
    EXPECT_EQ(fake.calls,
              (std::vector<std::vector<std::string>>{{"brew", "cleanup", "--prune=all"}}));
    EXPECT_EQ(fake.limits, std::vector<double>{120});
    EXPECT_EQ(outcome.cleaned.size(), 2u);
    EXPECT_EQ(outcome.extraCommandProblem, "Couldn't run brew: brew is missing");
    EXPECT_FALSE(test::exists(home("/Library/Caches/Homebrew/downloads")));

    // A command that ran and exited nonzero is no problem for the outcome: extraCommandProblem
    // stays empty.
    fake.answer = [](const auto&) { return Shell::Result{1, "Error: nothing to do"}; };
    test::makeFile(home("/Library/Caches/Homebrew/c.bottle"), 1000);
    outcome =
        Cleaner::clean({item(home("/Library/Caches/Homebrew/c.bottle"))}, *homebrew, services_);
    EXPECT_EQ(outcome.cleaned.size(), 1u);
    EXPECT_EQ(outcome.extraCommandProblem, "") << "a command that ran and failed is only a help";
}

// The program has a few seconds left once asked to end: a command could outlast them.
TEST_F(CleanerTest, OnceAskedToEndItRunsNoCommandAndLeavesEveryItem) {
    FakeRunner fake;
    services_.runner = fake.runner();
    const CleanupCategory* homebrew = Catalog::find("homebrew");
    ASSERT_TRUE(homebrew);
    const std::string bottle = home("/Library/Caches/Homebrew/b.bottle");
    test::makeFile(bottle, 1000);
    // The request is raised before the clean starts, so the category's extra command is never run
    // and the item is left with the ending reason.
    Ending::request();
    auto outcome = Cleaner::clean({item(bottle)}, *homebrew, services_);
    // Cleared right away, so the expectations that follow and later tests run without the request.
    Ending::clear();
    EXPECT_TRUE(fake.calls.empty()) << "the extra command ran";
    EXPECT_TRUE(outcome.cleaned.empty());
    EXPECT_EQ(failures(outcome),
              (std::vector<std::pair<std::string, std::string>>{{bottle, Cleaner::endingReason}}));
    // leftForEnding recognises only the ending reason; any other reason, such as a device error,
    // is not counted as left for ending.
    EXPECT_TRUE(Cleaner::leftForEnding(outcome.failures.at(0)));
    EXPECT_FALSE(Cleaner::leftForEnding({item(bottle), "Device busy"}));
    EXPECT_TRUE(test::exists(bottle));
}

TEST_F(CleanerTest, TheAdministratorBatchIsJudgedByWhatIsLeft) {
    // Names with an apostrophe, a quote, a backslash and a newline, so the list encoding must
    // carry them intact.
    test::makeFile(outside_ + "/it's/cache", 10);
    test::makeFile(outside_ + "/a\"b\\c\nd", 10);
    // A link to the first folder; after the batch removes that folder, the link still exists and
    // must be judged as itself.
    test::makeLink(outside_ + "/it's", outside_ + "/link");
    // already-gone does not exist, so it is settled before the batch and left out of the list.
    std::vector<ScanItem> items{item(outside_ + "/it's"), item(outside_ + "/a\"b\\c\nd"),
                                item(outside_ + "/link"), item(outside_ + "/already-gone")};
    FakeAdministrator fake;
    // Removes the first item only, as a batch that stopped half-way would.
    fake.answer = [&](const std::string&) {
        test::removeTree(outside_ + "/it's");
        return Shell::Result{0, ""};
    };
    services_.administrator = fake.administrator();
    auto outcome = Cleaner::clean(items, withAction(CleanAction::Kind::admin), services_);

    // One list for the batch, each item with the identities that were judged.
    ASSERT_EQ(fake.lists.size(), 1u);
    EXPECT_EQ(fake.limits, std::vector<double>{300});
    auto listed = AdminRemoval::decode(fake.lists[0]);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3u);
    // lstat gives the link's own identity and stat gives the parent folder's. The list entry must
    // carry both identities together with the path.
    struct stat link {
    }, folder{};
    ASSERT_EQ(::lstat((outside_ + "/link").c_str(), &link), 0);
    ASSERT_EQ(::stat(outside_.c_str(), &folder), 0);
    // The name with a quote, a backslash and a newline decodes back unchanged.
    EXPECT_EQ((*listed)[1].path, outside_ + "/a\"b\\c\nd");
    EXPECT_EQ((*listed)[2],
              (AdminRemoval::Entry{identityOf(link), identityOf(folder), outside_ + "/link"}));
    // Settled in the loop first (the gone item), then the batch in order. The link is judged
    // as a link: its target being gone does not make it gone.
    EXPECT_EQ(paths(outcome.cleaned),
              (std::vector<std::string>{outside_ + "/already-gone", outside_ + "/it's"}));
    EXPECT_EQ(failures(outcome), (std::vector<std::pair<std::string, std::string>>{
                                     {outside_ + "/a\"b\\c\nd", "Still present"},
                                     {outside_ + "/link", "Still present"}}));

    // The administrator's own reason for an item wins over the batch's status.
    fake.answer = [](const auto&) { return Shell::Result{1, "0\tDevice busy\n"}; };
    EXPECT_EQ(
        failures(Cleaner::clean({item(outside_ + "/link")}, withAction(CleanAction::Kind::admin),
                                services_)),
        (std::vector<std::pair<std::string, std::string>>{{outside_ + "/link", "Device busy"}}));
    // A refused password removed nothing: an item moved away meanwhile, another in its place,
    // is no item cleaned.
    fake.answer = [&](const auto&) {
        ::rename((outside_ + "/link").c_str(), (outside_ + "/link-moved").c_str());
        test::makeFile(outside_ + "/link", 1);
        return Shell::Result{126, ""};
    };
    EXPECT_EQ(failures(Cleaner::clean({item(outside_ + "/link")},
                                      withAction(CleanAction::Kind::admin), services_)),
              (std::vector<std::pair<std::string, std::string>>{
                  {outside_ + "/link", "The administrator password was not given."}}));
    fake.answer = [](const auto&) { return Shell::Result{126, ""}; };
    auto refused =
        Cleaner::clean({item(outside_ + "/link")}, withAction(CleanAction::Kind::admin), services_);
    EXPECT_EQ(failures(refused),
              (std::vector<std::pair<std::string, std::string>>{
                  {outside_ + "/link", "The administrator password was not given."}}));
    // Status 127 with the env message that pkexec was not found is reported as missing
    // administrator rights.
    fake.answer = [](const auto&) {
        return Shell::Result{127, "/usr/bin/env: 'pkexec': No such file or directory"};
    };
    auto missing =
        Cleaner::clean({item(outside_ + "/link")}, withAction(CleanAction::Kind::admin), services_);
    EXPECT_EQ(missing.failures.at(0).reason,
              "Administrator rights are not available: pkexec is not installed.");
    // A launch that throws gives the exception's message as the item's reason.
    fake.answer = [](const auto&) -> Shell::Result { throw std::runtime_error("no such program"); };
    auto thrown =
        Cleaner::clean({item(outside_ + "/link")}, withAction(CleanAction::Kind::admin), services_);
    EXPECT_EQ(thrown.failures.at(0).reason, "no such program");
}

TEST_F(CleanerTest, MoveNeverReplacesAndNeverMovesAFolderIntoItself) {
    test::makeFile(home("/Documents/Old/a.txt"), 100, 'a');
    test::makeFile(home("/Documents/Old/sub/b.txt"), 100, 'b');
    test::makeFile(home("/Downloads/same.txt"), 10, 'n');
    // into-old is a link to Old/sub, so a move to it is a move into Old's own subfolder.
    test::makeLink(home("/Documents/Old/sub"), home("/into-old"));

    // Old cannot go into its own subfolder; same.txt in the same call still moves, so one refusal
    // stops only its own item.
    auto outcome = Cleaner::move({item(home("/Documents/Old")), item(home("/Downloads/same.txt"))},
                                 home("/Documents/Old/sub"), services_);
    // Through the link, the destination is still recognised as inside Old.
    auto viaLink = Cleaner::move({item(home("/Documents/Old"))}, home("/into-old"), services_);
    auto itself = Cleaner::move({item(home("/Documents/Old"))}, home("/Documents/Old"), services_);
    test::makeFile(home("/Downloads/other.txt"), 10, 'n');
    test::makeFile(home("/Backup/other.txt"), 10, 'o');
    // A name already at the destination is never replaced; both files keep their contents.
    auto clash = Cleaner::move({item(home("/Downloads/other.txt"))}, home("/Backup"), services_);
    // ~/Downloads is a protected folder and cannot be moved at all.
    auto protectedOne = Cleaner::move({item(home("/Downloads"))}, home("/Backup"), services_);

    EXPECT_EQ(outcome.failures.at(0).reason, "Can't move a folder into itself — nothing was moved");
    EXPECT_EQ(viaLink.failures.at(0).reason, "Can't move a folder into itself — nothing was moved");
    EXPECT_EQ(itself.failures.at(0).reason, "Can't move a folder into itself — nothing was moved");
    EXPECT_EQ(paths(outcome.cleaned), std::vector<std::string>{home("/Downloads/same.txt")});
    EXPECT_EQ(test::readFile(home("/Documents/Old/sub/same.txt")), std::string(10, 'n'));
    EXPECT_EQ(test::readFile(home("/Documents/Old/a.txt")), std::string(100, 'a'));
    EXPECT_EQ(test::readFile(home("/Documents/Old/sub/b.txt")), std::string(100, 'b'));

    EXPECT_EQ(failures(clash), (std::vector<std::pair<std::string, std::string>>{
                                   {home("/Downloads/other.txt"),
                                    "Already exists at " + home("/Backup/other.txt")}}));
    EXPECT_EQ(test::readFile(home("/Backup/other.txt")), std::string(10, 'o'));
    EXPECT_EQ(test::readFile(home("/Downloads/other.txt")), std::string(10, 'n'));
    EXPECT_EQ(protectedOne.failures.at(0).reason, "Protected folder — skipped");

    // A destination that does not exist gives one failure and leaves the file where it was.
    auto nowhere =
        Cleaner::move({item(home("/Backup/other.txt"))}, home("/no-such-folder"), services_);
    EXPECT_EQ(nowhere.failures.size(), 1u);
    EXPECT_TRUE(test::exists(home("/Backup/other.txt")));
}

TEST_F(CleanerTest, MoveToAnotherDriveCopiesThenRemoves) {
    // Moves across file systems cannot rename, so they copy and then remove the original.
    std::string drive = test::makeFolderOnAnotherDrive("move");
    if (drive.empty()) GTEST_SKIP() << "needs a second file system at /dev/shm";
    test::makeFile(home("/Movies/Trip/a.mov"), 200'000, 'a');
    // A link inside the item, which the copy must recreate as a link rather than copy its target.
    test::makeLink(outside_, home("/Movies/Trip/link"));
    test::makeFile(home("/Movies/Other/b.mov"), 1000, 'b');

    auto moved = Cleaner::move({item(home("/Movies/Trip"))}, drive, services_);
    EXPECT_EQ(moved.cleaned.size(), 1u);
    EXPECT_FALSE(test::exists(home("/Movies/Trip")));
    EXPECT_EQ(test::readFile(drive + "/Trip/a.mov"), std::string(200'000, 'a'));
    // outside_ still existing shows that removing the original removed the link and did not follow
    // it.
    EXPECT_TRUE(test::exists(outside_)) << "the link was copied, not followed";

    // From here removal fails, so the copy is made but the original stays and the reason names
    // both.
    services_.remove = [](const HeldItem&) { return std::optional<std::string>("Device busy"); };
    auto kept = Cleaner::move({item(home("/Movies/Other"))}, drive, services_);
    EXPECT_EQ(failures(kept),
              (std::vector<std::pair<std::string, std::string>>{
                  {home("/Movies/Other"),
                   "Copied to " + drive +
                       "/Other, but the original could not be removed: Device busy"}}));
    EXPECT_TRUE(test::exists(home("/Movies/Other/b.mov")));
    EXPECT_TRUE(test::exists(drive + "/Other/b.mov"));
    test::removeTree(drive);
}

TEST_F(CleanerTest, TheAdministratorsRemovalChecksEveryItemAgainBeforeRemovingIt) {
    // Holds the path and builds its list entry from the held item's identities, as the clean does
    // when it judges an item.
    auto entryOf = [](const std::string& path) {
        auto held = Held::hold(path);
        return AdminRemoval::entryFor(std::get<HeldItem>(held));
    };
    test::makeFile(home("/a/plain/x"), 10);
    test::makeFile(home("/a/swapped"), 10, 's');
    test::makeFile(home("/b/moved/y"), 10, 'm');
    test::makeFile(home("/Documents/keep"), 10);
    std::vector<AdminRemoval::Entry> entries{entryOf(home("/a/plain")), entryOf(home("/a/swapped")),
                                             entryOf(home("/b/moved")), entryOf(home("/Documents")),
                                             entryOf(home("/a/plain/x"))};
    // The last entry now names a missing path, which the removal counts as already removed,
    // without a reason.
    entries.back().path = home("/a/gone"); // nothing there: counts as removed
    // Between the judging and the removal: the item is replaced by another of its name, and
    // the folder that held the other one by a folder of the same name and contents.
    ::rename(home("/a/swapped").c_str(), home("/a/swapped-old").c_str());
    test::makeFile(home("/a/swapped"), 10, 'n');
    ::rename(home("/b").c_str(), home("/b-old").c_str());
    test::makeFile(home("/b/moved/y"), 10, 'n');
    // The reach is the fixture home, using the same bundle path as the rest of the tests.
    auto result = AdminRemoval::removeListed(AdminRemoval::encode(entries), {{test::home()}, {}},
                                             services_.ownBundle);

    // Status 1 reports that some entries were refused; the output lists them by index.
    EXPECT_EQ(result.status, 1);
    // Index 1 was swapped, 2 had its parent replaced, and 3 is protected; entries 0 and 4 were
    // removed or already gone.
    EXPECT_EQ(AdminRemoval::reasons(result.output),
              (std::map<std::size_t, std::string>{
                  {1, "~/a/swapped changed after it was chosen, so it was left alone"},
                  {2, "~/b/moved changed after it was chosen, so it was left alone"},
                  {3, "Protected folder — skipped"}}));
    EXPECT_FALSE(test::exists(home("/a/plain")));
    EXPECT_EQ(test::readFile(home("/a/swapped")), std::string(10, 'n'));
    EXPECT_TRUE(test::exists(home("/b/moved/y")));
    EXPECT_TRUE(test::exists(home("/b-old/moved/y")));
    EXPECT_TRUE(test::exists(home("/Documents/keep")));
    // A list that does not decode yields status 2 and removes nothing, even when the reach is the
    // whole root.
    EXPECT_EQ(AdminRemoval::removeListed("rm -rf /", {{"/"}, {}}).status, 2);
    // Encoding and decoding round-trip the entries exactly.
    EXPECT_EQ(AdminRemoval::decode(AdminRemoval::encode(entries)), entries);
}

TEST_F(CleanerTest, TheProgramsOwnRemovalModeTakesTheListOnItsInputAndStaysInItsPlaces) {
    // What pkexec runs, here without it: an item of the home is no place of the administrator's
    // removal, and without the user who asked (PKEXEC_UID) nothing is removed at all.
    test::makeFile(home("/a/plain/x"), 10);
    // The removal mode reads the encoded list on standard input.
    auto held = Held::hold(home("/a/plain"));
    auto list = AdminRemoval::encode({AdminRemoval::entryFor(std::get<HeldItem>(held))});
    // Runs the built program in its removal mode with a 30-second limit, the way pkexec would
    // start it.
    auto unknown = Shell::runWithInput({BRAMWICK_BINARY, Admin::removalFlag}, 30, list);
    EXPECT_EQ(unknown.status, 1);
    // Without PKEXEC_UID the mode cannot know who asked, so it refuses the whole list at index 0.
    EXPECT_EQ(unknown.output, "0\tThe user who asked could not be told, so nothing was removed\n");
    {
        // Set only for this block; with the asker known, an item in the user's home is outside the
        // reach of the administrator's removal.
        test::EnvironmentChange user("PKEXEC_UID", std::to_string(::getuid()));
        auto outside = Shell::runWithInput({BRAMWICK_BINARY, Admin::removalFlag}, 30, list);
        EXPECT_EQ(outside.status, 1);
        EXPECT_NE(outside.output.find("is not in a place the administrator's removal reaches"),
                  std::string::npos)
            << outside.output;
    }
    EXPECT_TRUE(test::exists(home("/a/plain/x")));
    // Input that is not a list gives status 2.
    EXPECT_EQ(Shell::runWithInput({BRAMWICK_BINARY, Admin::removalFlag}, 30, "junk").status, 2);
}

TEST_F(CleanerTest, AnAdministratorBatchOfThousandsOfItemsIsOneListAndOnePrompt) {
    // Far past what one argument may hold (128 kB): the list goes as input, not as arguments.
    std::vector<ScanItem> items;
    // A 200-character folder name makes each entry long, so 2000 entries run past 400,000 bytes.
    const std::string deep = home("/" + std::string(200, 'd'));
    for (int i = 0; i < 2000; ++i)
        items.push_back(item(test::makeFile(deep + "/" + std::to_string(i), 1)));
    FakeAdministrator administrator;
    services_.administrator = administrator.administrator();
    auto outcome = Cleaner::clean(items, withAction(CleanAction::Kind::admin), services_);
    // All 2000 items go in one list and one call, which is one prompt.
    EXPECT_EQ(administrator.lists.size(), 1u);
    EXPECT_GT(administrator.lists.at(0).size(), 400'000u);
    EXPECT_EQ(outcome.cleaned.size(), 2000u);
    // Each item was removed by the fake's real removal, with no failures.
    EXPECT_TRUE(outcome.failures.empty());
}

TEST_F(CleanerTest, AMoveToAnotherDriveKeepsAnOriginalThatChangedWhileItWasCopied) {
    std::string drive = test::makeFolderOnAnotherDrive("move");
    if (drive.empty()) GTEST_SKIP() << "needs a second file system at /dev/shm";
    // Another program writes to the item while the copy runs (here: right after it).
    struct Change {
        const char* name;
        std::function<void()> make;
    } changes[] = {
        {"appended", [&] { std::ofstream(home("/Movies/Trip/a.mov"), std::ios::app) << "more"; }},
        {"created", [&] { test::makeFile(home("/Movies/Trip/sub/new.mov"), 10); }},
        {"removed", [&] { ::unlink(home("/Movies/Trip/sub/b.mov").c_str()); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        test::removeTree(home("/Movies"));
        test::makeFile(home("/Movies/Trip/a.mov"), 1000, 'a');
        test::makeFile(home("/Movies/Trip/sub/b.mov"), 1000, 'b');
        // The copy runs normally, then the change is made, so the original differs from what was
        // copied before it is removed.
        services_.copy = [&](const HeldItem& source, int folder, const std::string& name,
                             const std::string& path) {
            auto result = SafeCopy::copy(source, folder, name, path);
            change.make();
            return result;
        };
        auto moved = Cleaner::move({item(home("/Movies/Trip"))}, drive, services_);
        // The copy stays at the destination, while the changed original is kept with a reason
        // naming the copy.
        EXPECT_EQ(failures(moved),
                  (std::vector<std::pair<std::string, std::string>>{
                      {home("/Movies/Trip"), "Copied to " + drive +
                                                 "/Trip, but the original changed while it was "
                                                 "being copied and was kept"}}));
        EXPECT_TRUE(test::exists(home("/Movies/Trip/a.mov")));
        EXPECT_TRUE(test::exists(drive + "/Trip/a.mov"));
        // Removing the copy between rounds frees the destination name; otherwise the next round
        // would fail with "Already exists".
        test::removeTree(drive + "/Trip");
    }
    test::removeTree(drive);
}

TEST_F(CleanerTest, DeletingFromAFolderThatOnlyLooksLikeATrashLeavesOtherRecordsAlone) {
    // "files" beside an "info" that leads out of the home: not a trash of ours.
    test::makeFile(home("/.Trash-old/files/x"), 10);
    // The info folder of ~/.Trash-old is a link leading out of the home, so that folder is not
    // treated as a trash.
    test::makeFile(outside_ + "/info/x.trashinfo", 10);
    test::makeLink(outside_ + "/info", home("/.Trash-old/info"));
    test::makeFile(home("/work/files/y"), 10);
    test::makeFile(home("/work/info/y.trashinfo"), 10);
    // Deleting items from folders named files removes the items only; neither info record is
    // touched.
    auto outcome = Cleaner::clean({item(home("/.Trash-old/files/x")), item(home("/work/files/y"))},
                                  withAction(CleanAction::Kind::delete_), services_);
    EXPECT_EQ(outcome.cleaned.size(), 2u);
    EXPECT_TRUE(test::exists(outside_ + "/info/x.trashinfo"));
    EXPECT_TRUE(test::exists(home("/work/info/y.trashinfo")));
}

TEST_F(CleanerTest, ProtectedFoldersSeenThroughABindMountOfTheHomeStayProtected) {
    // Bind mounting needs root; the test is skipped otherwise.
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    test::makeFile(home("/Documents/keep.txt"), 10);
    test::makeFile(home("/.config/app/settings"), 10);
    test::makeFile(home("/Library/Caches/old/x"), 10);
    std::string bound = test::makeFolder(outside_ + "/bound");
    // The child makes mounts private and binds the home onto bound, so paths under bound name the
    // same folders as the home.
    int status = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(test::home().c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        // Judged through the mount, ~/Documents, ~/.config and the home stay protected, while an
        // ordinary cache folder is still removable.
        bool judged = !Cleaner::isRemovable(bound + "/Documents", services_.ownBundle) &&
                      !Cleaner::isRemovable(bound + "/.config", services_.ownBundle) &&
                      !Cleaner::isRemovable(bound, services_.ownBundle) &&
                      Cleaner::isRemovable(bound + "/Library/Caches/old", services_.ownBundle);
        auto outcome = Cleaner::clean({item(bound + "/Documents"), item(bound + "/.config"),
                                       item(bound + "/Library/Caches/old")},
                                      withAction(CleanAction::Kind::delete_), services_);
        auto moved = Cleaner::move({item(bound + "/Documents")}, outside_, services_);
        // Both protected items fail as protected, and so does the move.
        return judged && outcome.failures.size() == 2 &&
               outcome.failures[0].reason == Cleaner::protectedReason &&
               outcome.failures[1].reason == Cleaner::protectedReason &&
               moved.failures.size() == 1 && moved.failures[0].reason == Cleaner::protectedReason;
    });
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(test::exists(home("/Documents/keep.txt")));
    EXPECT_TRUE(test::exists(home("/.config/app/settings")));
    // The cache folder deleted through the mount is gone from the real home, so the mount led to
    // the same folder.
    EXPECT_FALSE(test::exists(home("/Library/Caches/old")));
}

TEST_F(CleanerTest, AMoveIntoItselfThroughABindMountIsRefusedAndLeavesNothingBehind) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    test::makeFile(home("/Old/a.txt"), 10, 'a');
    test::makeFolder(home("/Old/sub"));
    std::string bound = test::makeFolder(outside_ + "/bound");
    int status = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(home("/Old/sub").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        // The destination reads as a folder outside the item; it is the item's own subfolder.
        auto moved = Cleaner::move({item(home("/Old"))}, bound, services_);
        // Only the into-itself refusal is accepted; any other result fails the child.
        return moved.failures.size() == 1 && moved.failures[0].reason == Cleaner::intoItselfReason;
    });
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::readFile(home("/Old/a.txt")), std::string(10, 'a'));
    // Nothing named Old appeared inside sub, so no partial copy was made before the refusal.
    EXPECT_FALSE(test::exists(home("/Old/sub/Old")));
}

TEST_F(CleanerTest, AnAdministratorBatchHoldsEachItemOnlyWhileItIsRemoved) {
    // 3,000 items under a limit of 256 open files: holding every item's folder open until the
    // batch runs would fail them all.
    std::vector<ScanItem> items;
    // 3000 items, each of which would need a folder open if all were held until the batch ran.
    for (int i = 0; i < 3000; ++i)
        items.push_back(item(test::makeFile(home("/batch/" + std::to_string(i)), 1)));
    FakeAdministrator administrator;
    services_.administrator = administrator.administrator();
    struct rlimit old {};
    ::getrlimit(RLIMIT_NOFILE, &old);
    // The open-file limit drops to 256 for the clean only and is restored right after it.
    struct rlimit few = old;
    few.rlim_cur = 256;
    ::setrlimit(RLIMIT_NOFILE, &few);
    auto outcome = Cleaner::clean(items, withAction(CleanAction::Kind::admin), services_);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(administrator.lists.size(), 1u);
    EXPECT_EQ(outcome.cleaned.size(), 3000u);
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
    // The batch folder holds no names, so the real removal reached every item.
    EXPECT_TRUE(Files::names(home("/batch")).empty());
}

namespace {

// lgetxattr reads the attribute of a link itself rather than its target, into at most 256 bytes.
// An error or missing attribute gives an empty string.
std::string attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

// lsetxattr sets the attribute on a link itself rather than its target; the result reports only
// success or failure.
bool setAttribute(const std::string& path, const char* name, const std::string& value) {
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

} // namespace

TEST_F(CleanerTest, AMoveToAnotherDriveKeepsHolesHardLinksAndExtendedAttributes) {
    const std::string drive = test::makeFolderOnAnotherDrive("faithful");
    if (drive.empty()) GTEST_SKIP() << "needs a second file system at /dev/shm";
    // A 300 MB disk image holding 4 KB of data, a file with a second name, and attributes.
    const std::string image = home("/Movies/Trip/disk.img");
    // An empty file, grown below to 300,000,000 bytes with one written block at 150,000,000, so
    // the rest is holes.
    test::makeFile(image, 0);
    {
        UniqueFd fd(::open(image.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_EQ(::ftruncate(fd.get(), 300'000'000), 0);
        std::string data(4096, 'd');
        ASSERT_EQ(::pwrite(fd.get(), data.data(), data.size(), 150'000'000), 4096);
    }
    test::makeFile(home("/Movies/Trip/clip.mov"), 5000, 'c');
    test::makeFolder(home("/Movies/Trip/sub"));
    // A second name for clip.mov in sub; the copy must keep both names on one file.
    ASSERT_EQ(
        ::link(home("/Movies/Trip/clip.mov").c_str(), home("/Movies/Trip/sub/same.mov").c_str()),
        0);
    // User attributes on a file and a folder, which the move must carry to the other drive.
    ASSERT_TRUE(setAttribute(home("/Movies/Trip/clip.mov"), "user.note", "first cut"));
    ASSERT_TRUE(setAttribute(home("/Movies/Trip"), "user.album", "summer"));
    // Sets a probe attribute on the drive, so the attribute checks run only where the drive can
    // hold user attributes.
    const bool driveKeepsAttributes = [&] {
        test::makeFile(drive + "/probe", 1);
        bool kept = setAttribute(drive + "/probe", "user.probe", "1");
        ::unlink((drive + "/probe").c_str());
        return kept;
    }();

    auto moved = Cleaner::move({item(home("/Movies/Trip"))}, drive, services_);
    ASSERT_EQ(paths(moved.cleaned), std::vector<std::string>{home("/Movies/Trip")})
        << (moved.failures.empty() ? "" : moved.failures[0].reason);
    EXPECT_FALSE(test::exists(home("/Movies/Trip")));
    struct stat copy {};
    ASSERT_EQ(::stat((drive + "/Trip/disk.img").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_size, 300'000'000);
    // Under 1,000,000 allocated bytes out of 300,000,000 shows the holes were not written out as
    // zeros.
    EXPECT_LT(copy.st_blocks * 512, 1'000'000) << "the holes were written out";
    std::string data(4096, '\0');
    {
        UniqueFd fd(::open((drive + "/Trip/disk.img").c_str(), O_RDONLY | O_CLOEXEC));
        // The one written block reads back at the same offset with its 4096 bytes of data.
        ASSERT_EQ(::pread(fd.get(), data.data(), data.size(), 150'000'000), 4096);
    }
    EXPECT_EQ(data, std::string(4096, 'd'));
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat((drive + "/Trip/clip.mov").c_str(), &a), 0);
    ASSERT_EQ(::stat((drive + "/Trip/sub/same.mov").c_str(), &b), 0);
    // Both copied names share one inode with a link count of 2, as in the source.
    EXPECT_EQ(a.st_ino, b.st_ino) << "two names of one file became two files";
    EXPECT_EQ(a.st_nlink, 2u);
    if (driveKeepsAttributes) {
        EXPECT_EQ(attribute(drive + "/Trip/clip.mov", "user.note"), "first cut");
        EXPECT_EQ(attribute(drive + "/Trip", "user.album"), "summer");
        // With attributes kept, the move reports nothing as lost.
        EXPECT_TRUE(moved.notKept.empty());
    }
    test::removeTree(drive);
}

TEST_F(CleanerTest, AMoveToADriveThatRefusesExtendedAttributesSaysSo) {
    // ramfs keeps no user attributes: the move goes on (the data is whole) and says what it lost.
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    test::makeFile(home("/Movies/clip.mov"), 5000, 'c');
    ASSERT_TRUE(setAttribute(home("/Movies/clip.mov"), "user.note", "first cut"));
    const std::string drive = test::makeFolder(outside_ + "/ramfs");
    int status = inChild([&] {
        // The child mounts ramfs, which keeps no user attributes, on a folder outside the home.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("ramfs", drive.c_str(), "ramfs", 0, nullptr) != 0)
            ::_exit(77);
        auto moved = Cleaner::move({item(home("/Movies/clip.mov"))}, drive, services_);
        // Each note is printed to stderr, so a mismatch shows in the test log.
        for (const auto& note : moved.notKept)
            std::fprintf(stderr, "%s\n", note.c_str());
        // The move still succeeds with the data whole and the original removed. Exactly one note
        // names the file, the lost attribute and the drive.
        return moved.cleaned.size() == 1 && moved.notKept.size() == 1 &&
               moved.notKept[0].starts_with("~/Movies/clip.mov lost its extended attributes "
                                            "(user.note) at " +
                                            drive + ": ") &&
               test::readFile(drive + "/clip.mov") == std::string(5000, 'c') &&
               !test::exists(home("/Movies/clip.mov"));
    });
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// A quit stops the removal of a large folder halfway: what went of it is counted (the clean
// records it), never "Zero KB" for files that are gone.
TEST_F(CleanerTest, AFolderAQuitStoppedHalfwayCountsWhatWentOfIt) {
    const std::string cache = home("/.cache/big");
    // Eight files of 40,000 bytes each give a folder whose allocated size depends on the file
    // system's block size.
    for (int i = 0; i < 8; ++i)
        test::makeFile(cache + "/file-" + std::to_string(i), 40'000);
    ScanItem folder = item(cache);
    // The scanned size is what the tree allocates, the same measure the clean uses to count what
    // went.
    folder.size = TreeSize::allocated(cache);
    ASSERT_GT(folder.size, 0);
    // The replacement removal unlinks four of the eight files and stops with the removal's own
    // ending reason, as a quit would.
    services_.remove = [&](const HeldItem&) {
        for (int i = 0; i < 4; ++i)
            ::unlink((cache + "/file-" + std::to_string(i)).c_str());
        return std::optional<std::string>(SafeDelete::endingReason);
    };
    auto outcome = Cleaner::clean({folder}, withAction(CleanAction::Kind::delete_), services_);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(Cleaner::leftForEnding(outcome.failures[0]));
    // removed is the scanned size minus what is still allocated. With 4 KiB blocks, each file
    // takes 40,960 bytes and the folder 4,096, so 331,776 minus 167,936 left gives 163,840
    // removed. That is above a quarter, 82,944.
    EXPECT_EQ(outcome.failures[0].removed, folder.size - TreeSize::allocated(cache));
    EXPECT_GT(outcome.failures[0].removed, folder.size / 4);
}
