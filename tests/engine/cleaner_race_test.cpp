// SPDX-License-Identifier: GPL-3.0-or-later
// The cleaner on a disk that changes under it: a thread swaps a folder above the item for a
// link, or the item for another folder, thousands of times while deletes, Trash moves and moves
// run. Whatever the timing, nothing outside the chosen item may change, and an item reported as
// cleaned must really have gone.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "engine/cleaner.h"
#include "engine/scanner.h"
#include "platform/late_mounts.h"
#include "platform/mounts.h"
#include "platform/trash.h"
#include "support/fixture.h"

using namespace bramwick;

namespace {

using Clock = std::chrono::steady_clock;

ScanItem item(const std::string& path) {
    ScanItem i;
    i.id = path;
    i.url = path;
    i.name = Scanner::lastComponent(path);
    return i;
}

CleanupCategory withAction(CleanAction::Kind kind) {
    CleanupCategory c;
    c.id = "race";
    c.action.kind = kind;
    return c;
}

// Exchanges two names of one folder, atomically, over and over until stopped, with a pause
// between swaps when asked (so that some work can also finish between two of them).
class Swapper {
  public:
    Swapper(const std::string& a, const std::string& b,
            std::chrono::microseconds pause = std::chrono::microseconds(0))
        : thread_([this, a, b, pause] {
              while (!stop_) {
                  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
                      ++swaps_;
                  if (pause.count() > 0) std::this_thread::sleep_for(pause);
              }
          }) {}
    ~Swapper() { finish(); }
    long finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return swaps_;
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

bool existsAt(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

constexpr auto raceTime = std::chrono::milliseconds(1500);
constexpr int rounds = 3000;

class CleanerRaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::clearHome();
        keep_ = test::makeFile(home("/Documents/keep.txt"), 10, 'k');
        documents_ = statOf(home("/Documents"));
        services_.ownBundle = "/opt/Bramwick.app";
    }
    std::string home(const std::string& rest) { return test::home() + rest; }
    // The protected folder is the very same folder with its content.
    void expectDocumentsUntouched() {
        struct stat now = statOf(home("/Documents"));
        EXPECT_EQ(now.st_ino, documents_.st_ino);
        EXPECT_EQ(test::readFile(keep_), std::string(10, 'k'));
    }
    std::string keep_;
    struct stat documents_ {};
    Cleaner::Services services_;
};

} // namespace

TEST_F(CleanerRaceTest, AFolderAboveTheItemSwappedForALinkNeverLetsTheHomeFolderGo) {
    // ~/race/p is a real folder holding a "Documents" of its own, or a link to the home: the
    // item ~/race/p/Documents is the real folder's while it is there, else the protected one.
    test::makeFolder(home("/race/p"));
    test::makeLink(test::home(), home("/race/q"));
    test::makeFolder(home("/Backup"));
    UniqueFd real(::open(home("/race/p").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(real);
    const std::string target = home("/race/p/Documents");

    struct Action {
        const char* name;
        std::function<Cleaner::Outcome()> run;
        std::function<void()> tidy; // takes away what a success left elsewhere
    } actions[] = {
        {"delete",
         [&] {
             return Cleaner::clean({item(target)}, withAction(CleanAction::Kind::delete_),
                                   services_);
         },
         [] {}},
        {"trash",
         [&] {
             return Cleaner::clean({item(target)}, withAction(CleanAction::Kind::trash), services_);
         },
         [&] { test::removeTree(Trash::homeTrash()); }},
        {"move", [&] { return Cleaner::move({item(target)}, home("/Backup"), services_); },
         [&] { test::removeTree(home("/Backup/Documents")); }},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        Swapper swapper(home("/race/p"), home("/race/q"));
        int cleaned = 0;
        auto end = Clock::now() + raceTime;
        for (int i = 0; i < rounds && Clock::now() < end; ++i) {
            if (!existsAt(real.get(), "Documents")) {
                ASSERT_EQ(::mkdirat(real.get(), "Documents", 0700), 0);
            }
            auto outcome = action.run();
            ASSERT_EQ(outcome.cleaned.size() + outcome.failures.size(), 1u);
            if (!outcome.cleaned.empty()) {
                ++cleaned;
                EXPECT_FALSE(existsAt(real.get(), "Documents")) << "reported cleaned, still there";
            }
            action.tidy();
            expectDocumentsUntouched();
            if (HasFailure()) break;
        }
        EXPECT_GT(swapper.finish(), 0);
        EXPECT_GT(cleaned, 0) << "the real folder's item was never removed";
    }
}

TEST_F(CleanerRaceTest, AnItemSwappedForAnotherFolderIsNeverRemovedUncopied) {
    const std::string drive = test::makeFolderOnAnotherDrive("race");
    if (drive.empty()) GTEST_SKIP() << "needs a second file system at /dev/shm";
    // Two folders trade the names "item" and "other"; the move is of ~/race/item. Whichever is
    // there when it is judged may go, but only once it is copied whole.
    struct Folder {
        char fill;
        UniqueFd fd;
    } folders[2] = {{'a', {}}, {'b', {}}};
    // Made under a name nothing swaps, then put in place.
    auto make = [&](Folder& f, const std::string& name) {
        test::makeFile(home("/race/fresh/data"), 100, f.fill);
        f.fd.reset(::open(home("/race/fresh").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_EQ(::renameat2(AT_FDCWD, home("/race/fresh").c_str(), AT_FDCWD,
                              home("/race/" + name).c_str(), RENAME_NOREPLACE),
                  0);
    };
    make(folders[0], "item");
    make(folders[1], "other");
    auto refill = [](Folder& f) {
        UniqueFd data(::openat(f.fd.get(), "data", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        std::string bytes(100, f.fill);
        ASSERT_EQ(::write(data.get(), bytes.data(), bytes.size()), 100);
    };
    auto removed = [](const Folder& f) {
        struct stat st {};
        return ::fstat(f.fd.get(), &st) != 0 || st.st_nlink == 0;
    };

    // A swap changes both folders (a rename is a change): paced, so some moves finish whole.
    Swapper swapper(home("/race/item"), home("/race/other"), std::chrono::microseconds(300));
    int moved = 0;
    auto end = Clock::now() + raceTime;
    for (int i = 0; i < rounds && Clock::now() < end; ++i) {
        auto outcome = Cleaner::move({item(home("/race/item"))}, drive, services_);
        ASSERT_EQ(outcome.cleaned.size() + outcome.failures.size(), 1u);
        // A folder that went, even in part (a removal stopped by a swap), went only after it was
        // copied whole: its copy is at the destination.
        int gone = 0;
        for (auto& f : folders) {
            if (!removed(f) && existsAt(f.fd.get(), "data")) continue;
            gone += removed(f) ? 1 : 0;
            EXPECT_EQ(test::readFile(drive + "/item/data"), std::string(100, f.fill))
                << "a folder lost what was never copied: "
                << (outcome.failures.empty() ? "" : outcome.failures[0].reason);
        }
        if (!outcome.cleaned.empty()) {
            EXPECT_EQ(gone, 1) << "reported moved, still there ";
        }
        if (HasFailure()) break;
        moved += gone;
        test::removeTree(drive + "/item");
        // The one that went comes back under the name left free (the swaps stop meanwhile,
        // having only one name to exchange).
        for (auto& f : folders) {
            if (removed(f))
                make(f, existsAt(AT_FDCWD, home("/race/item")) ? "other" : "item");
            else if (!existsAt(f.fd.get(), "data"))
                refill(f);
        }
    }
    EXPECT_GT(swapper.finish(), 0);
    test::removeTree(drive);
    EXPECT_GT(moved, 0);
}

TEST_F(CleanerRaceTest, AFolderAtTheTopOfTheHomeSwappedForALinkAfterTheScanRedirectsNothing) {
    // ~/.cache is a real folder, or a link to ~/Work (links at the top of the home are followed:
    // a cache kept on another drive). The item ~/.cache/item is the real folder's, as the scan
    // found it; ~/Work/item, reached through the link, was never chosen and must stay.
    test::makeFolder(home("/.cache"));
    test::makeLink(home("/Work"), home("/.swap"));
    const std::string precious = test::makeFile(home("/Work/item/keep.txt"), 10, 'w');
    test::makeFolder(home("/Backup"));
    UniqueFd real(::open(home("/.cache").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(real);
    const std::string target = home("/.cache/item");
    // The item as the scan found it: the real folder's entry, whatever the name leads to now.
    auto scanned = [&] {
        ScanItem found = item(target);
        struct stat entry {
        }, folder{};
        EXPECT_EQ(::fstatat(real.get(), "item", &entry, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_EQ(::fstat(real.get(), &folder), 0);
        found.found = Scanner::foundEntry(entry, &folder);
        return found;
    };

    struct Action {
        const char* name;
        std::function<Cleaner::Outcome(const ScanItem&)> run;
        std::function<void()> tidy;
    } actions[] = {
        {"delete",
         [&](const ScanItem& i) {
             return Cleaner::clean({i}, withAction(CleanAction::Kind::delete_), services_);
         },
         [] {}},
        {"trash",
         [&](const ScanItem& i) {
             return Cleaner::clean({i}, withAction(CleanAction::Kind::trash), services_);
         },
         [&] { test::removeTree(Trash::homeTrash()); }},
        {"move", [&](const ScanItem& i) { return Cleaner::move({i}, home("/Backup"), services_); },
         [&] { test::removeTree(home("/Backup/item")); }},
    };
    constexpr int swapRounds = 2000;
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        Swapper swapper(home("/.cache"), home("/.swap"));
        int cleaned = 0, refused = 0;
        auto end = Clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < swapRounds && Clock::now() < end; ++i) {
            if (!existsAt(real.get(), "item")) {
                ASSERT_EQ(::mkdirat(real.get(), "item", 0700), 0);
                UniqueFd data(
                    ::openat(real.get(), "item/data", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
                ASSERT_TRUE(data);
            }
            auto outcome = action.run(scanned());
            ASSERT_EQ(outcome.cleaned.size() + outcome.failures.size(), 1u);
            if (!outcome.cleaned.empty()) {
                ++cleaned;
                EXPECT_FALSE(existsAt(real.get(), "item")) << "reported cleaned, still there";
            } else if (outcome.failures[0].reason.find("changed after it was chosen") !=
                       std::string::npos) {
                ++refused;
            }
            action.tidy();
            ASSERT_EQ(test::readFile(precious), std::string(10, 'w'))
                << "the clean reached ~/Work/item, which was never chosen";
            if (HasFailure()) break;
        }
        EXPECT_GT(swapper.finish(), 0);
        EXPECT_GT(cleaned, 0) << "the chosen item was never removed";
        EXPECT_GT(refused, 0) << "the swap never came between the scan and the clean";
    }
}

namespace {

// Runs `body` in a child process (so that what it mounts dies with it) and gives its exit
// status; 77 when the child could not set up what the test needs.
int inChild(const std::function<int()>& body) {
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        int status = body();
        std::fflush(stdout);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another process that mounts a folder at one of `targets` when told, after the pause it is
// told, and says how long its mount call took.
class Mounter {
  public:
    Mounter(const std::string& source, const std::vector<std::string>& targets) {
        if (::pipe(ask_) != 0 || ::pipe(answer_) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) return;
        for (Ask ask; ::read(ask_[0], &ask, sizeof ask) == sizeof ask && ask.pause >= 0;) {
            auto until = Clock::now() + std::chrono::microseconds(ask.pause);
            while (Clock::now() < until) {
            }
            const std::string& target = targets.at(ask.target);
            auto called = Clock::now();
            Answer answer{::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0,
                          Clock::now() - called};
            if (::write(answer_[1], &answer, sizeof answer) != sizeof answer) break;
        }
        ::_exit(0);
    }
    ~Mounter() {
        Ask stop{-1, 0};
        if (::write(ask_[1], &stop, sizeof stop) == sizeof stop) ::waitpid(pid_, nullptr, 0);
    }
    void mountAfter(int microseconds, std::size_t target) {
        Ask ask{microseconds, target};
        if (::write(ask_[1], &ask, sizeof ask) != sizeof ask) pid_ = -1;
    }
    // Whether the mount was made, and how long the call took from before it was made to after
    // it returned (so at least as long as the kernel took).
    struct Answer {
        bool mounted = false;
        Clock::duration took{};
    };
    Answer answer() {
        Answer answer;
        if (::read(answer_[0], &answer, sizeof answer) != sizeof answer) return {};
        return answer;
    }
    bool started() const { return pid_ > 0; }

  private:
    struct Ask {
        int pause = 0; // microseconds; below zero to stop
        std::size_t target = 0;
    };
    int ask_[2]{-1, -1}, answer_[2]{-1, -1};
    pid_t pid_ = -1;
};

// The mount points at `folder` or below it, as the kernel lists them now.
std::vector<std::string> mountsIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& mount : Mounts::current().value_or(std::vector<Mounts::Mount>{}))
        if (mount.point == folder || mount.point.starts_with(folder + "/"))
            out.push_back(mount.point);
    return out;
}

} // namespace

TEST_F(CleanerRaceTest, AMountMadeInsideAFolderAsItIsTrashedOrMovedNeverGoesAlong) {
    // Another program mounts a folder inside the item just before it is renamed into the Trash
    // (or the backup folder): emptying the Trash would then delete what is mounted. Whatever
    // the timing, no mount may end up there, and what is mounted stays untouched.
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    const std::string precious = test::makeTemporaryFolder("precious");
    test::makeFile(precious + "/keep.txt", 100, 'p');
    const std::string folder = home("/.cache/item"), inside = folder + "/inner";
    test::makeFolder(home("/Backup"));
    int status = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
        // Inside the folder, or on the folder itself.
        Mounter mounter(precious, {inside, folder});
        if (!mounter.started()) return 77;
        struct Action {
            const char* name;
            std::function<Cleaner::Outcome()> run;
            std::string place; // where the item goes
        } actions[] = {
            {"trash",
             [&] {
                 return Cleaner::clean({item(folder)}, withAction(CleanAction::Kind::trash),
                                       services_);
             },
             Trash::homeTrash() + "/files"},
            {"move", [&] { return Cleaner::move({item(folder)}, home("/Backup"), services_); },
             home("/Backup")},
        };
        std::mt19937 random(35);
        int wrong = 0;
        for (const auto& action : actions) {
            // How long one takes with nothing in the way, the wait for late mounts at its end
            // left out (the folder has gone by then): the mounts are spread over that. The
            // quickest of a few, as a busy machine only ever adds to it.
            auto quickest = Clock::duration::max();
            for (int i = 0; i < 8; ++i) {
                test::makeFolder(inside);
                auto start = Clock::now();
                action.run();
                quickest = std::min(quickest, Clock::now() - start - LateMounts::settling);
                test::removeTree(action.place + "/item");
                test::removeTree(Trash::homeTrash() + "/info");
            }
            int span = std::max<int>(
                50, int(std::chrono::duration_cast<std::chrono::microseconds>(quickest).count()));
            int along = 0, late = 0, stuck = 0, refused = 0, moved = 0;
            for (int round = 0; round < 300; ++round) {
                const bool onFolder = round % 2 == 1;
                test::makeFolder(inside);
                mounter.mountAfter(std::uniform_int_distribution<int>(0, span)(random),
                                   std::size_t(onFolder));
                auto outcome = action.run();
                auto answer = mounter.answer();
                auto went = mountsIn(action.place);
                // Only a mount call still under way once the folder has settled can attach
                // where no look can see it first (a loaded machine stopping the mounter
                // midway): the kernel gives no way to wait for it. A folder that a file system
                // is mounted on cannot be renamed back: it must be told as left.
                bool saidStuck = false;
                if (!went.empty()) {
                    saidStuck = onFolder && outcome.cleaned.empty() &&
                                outcome.failures.at(0).reason.find("cannot be put back") !=
                                    std::string::npos;
                    ++(answer.took > LateMounts::settling ? late : saidStuck ? stuck : along);
                }
                for (const auto& point : went)
                    ::umount2(point.c_str(), MNT_DETACH);
                for (const auto& point : mountsIn(folder))
                    ::umount2(point.c_str(), MNT_DETACH);
                if (test::readFile(precious + "/keep.txt") != std::string(100, 'p')) {
                    std::printf("%s: what was mounted changed\n", action.name);
                    return 1;
                }
                if (outcome.cleaned.empty() && answer.mounted) ++refused;
                if (!outcome.cleaned.empty()) ++moved;
                if (!saidStuck && !outcome.cleaned.empty() == test::exists(folder)) {
                    std::printf("%s: reported %s, but the folder is %s\n", action.name,
                                outcome.cleaned.empty() ? outcome.failures.at(0).reason.c_str()
                                                        : "gone",
                                test::exists(folder) ? "there" : "gone");
                    ++wrong;
                }
                test::removeTree(action.place + "/item");
                test::removeTree(Trash::homeTrash() + "/info");
            }
            std::printf("%s (mounts within %d us): %d moved, %d refused for a mount, %d took a "
                        "mount along, %d more "
                        "with a mount on the folder itself that could not go back and said so, "
                        "%d more with a mount call longer than the settling\n",
                        action.name, span, moved, refused, along, stuck, late);
            wrong += along;
        }
        return wrong == 0 ? 0 : 1;
    });
    test::removeTree(precious);
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

TEST_F(CleanerRaceTest, AMountThatAttachesOnlyAfterAFolderWentToTheTrashIsFoundThere) {
    // A mount call that looked the folder up before it went attaches at its new place after
    // every look made right after the rename: the last look, once the folder has settled, finds
    // it there. A folder with a file system inside it is put back; one with a file system on it
    // cannot be renamed at all, so it stays in the Trash, said so and not counted as cleaned.
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    const std::string precious = test::makeTemporaryFolder("precious");
    test::makeFile(precious + "/keep.txt", 100, 'p');
    const std::string folder = home("/.cache/item");
    int status = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
        const struct {
            std::string onto;
            std::string reason;
            bool putBack;
        } cases[] = {
            {"/inner",
             "A file system was mounted inside ~/.cache/item as it went to the Trash, so it was "
             "put back and left alone",
             true},
            {"",
             "A file system was mounted on ~/.cache/item as it went to the Trash, and it cannot be "
             "put back while that file system is mounted there: it is at "
             "~/.local/share/Trash/files/item. Unmount it before emptying the Trash.",
             false},
        };
        int wrong = 0;
        for (const auto& one : cases) {
            test::makeFolder(folder + "/inner");
            const std::string landed = Trash::homeTrash() + "/files/item";
            Cleaner::Services services = services_;
            services.moveToTrash = [&](const HeldItem& held) -> std::optional<std::string> {
                auto problem = Trash::moveToTrash(held);
                if (!problem && ::mount(precious.c_str(), (landed + one.onto).c_str(), nullptr,
                                        MS_BIND, nullptr) != 0)
                    return "the test could not mount";
                return problem;
            };
            auto outcome =
                Cleaner::clean({item(folder)}, withAction(CleanAction::Kind::trash), services);
            std::string said = outcome.failures.empty() ? "cleaned" : outcome.failures[0].reason;
            auto inTrash = mountsIn(Trash::homeTrash()), back = mountsIn(folder);
            for (const auto& point : inTrash)
                ::umount2(point.c_str(), MNT_DETACH);
            for (const auto& point : back)
                ::umount2(point.c_str(), MNT_DETACH);
            bool record = test::exists(Trash::homeTrash() + "/info/item.trashinfo");
            if (!outcome.cleaned.empty() || said != one.reason ||
                inTrash.size() != (one.putBack ? 0u : 1u) ||
                back.size() != (one.putBack ? 1u : 0u) || record == one.putBack ||
                test::exists(folder) != one.putBack ||
                test::readFile(precious + "/keep.txt") != std::string(100, 'p')) {
                std::printf("mounted at item%s: %s; %zu in the Trash, %zu back, record %s\n",
                            one.onto.c_str(), said.c_str(), inTrash.size(), back.size(),
                            record ? "kept" : "gone");
                ++wrong;
            }
            test::removeTree(folder);
            test::removeTree(landed);
            test::removeTree(Trash::homeTrash() + "/info");
        }
        return wrong;
    });
    test::removeTree(precious);
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

namespace {

// Starts moves for the test below to kill: for each byte read, a process of its own (forked
// from this one, which runs no threads, so it starts none) moves the item to the folder given; its
// id is written back, and once the test has killed it (another byte), it is waited for and a byte
// says so.
const test::Role movers("movers", [](const std::vector<std::string>& args) {
    // What a running program has built by its first move, built once here.
    Cleaner::isRemovable(args.at(0));
    for (char go = 0; ::read(0, &go, 1) == 1;) {
        pid_t child = ::fork();
        if (child == 0)
            ::_exit(Cleaner::move({item(args.at(0))}, args.at(1)).cleaned.size() == 1 ? 0 : 1);
        if (::write(1, &child, sizeof child) != sizeof child || ::read(0, &go, 1) != 1) return 1;
        ::waitpid(child, nullptr, 0);
        if (::write(1, "d", 1) != 1) return 1;
    }
    return 0;
});

// The files of a small tree, by path below it, with their contents.
std::map<std::string, std::string> treeAt(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            files[it->path().string().substr(folder.size())] = test::readFile(it->path());
    return files;
}

} // namespace

TEST_F(CleanerRaceTest, AMoveToAnotherDriveKilledMidwayNeverLeavesAPartialCopyUnderItsName) {
    std::string drive = test::makeFolderOnAnotherDrive("killed-move");
    if (drive.empty()) GTEST_SKIP() << "needs a second file system at /dev/shm";
    const std::string source = home("/Movies/Trip"), copy = drive + "/Trip";
    // One folder inside at most: the removal of the original then runs no thread pool, which a
    // process forked from a test must not start.
    auto make = [&] {
        test::removeTree(source);
        for (int i = 0; i < 40; ++i)
            test::makeFile(fmt::format("{}/{}clip{}.mov", source, i % 4 ? "" : "part/", i), 2000,
                           static_cast<char>('a' + i % 26));
    };
    make();
    const auto whole = treeAt(source);
    auto started = test::startRole("movers", {source, drive});
    ASSERT_GT(started.pid, 0);
    // Starts a move, and after the pause given kills it (none: lets it end).
    auto moveFor = [&](std::optional<std::chrono::microseconds> pause) {
        pid_t pid = -1;
        ASSERT_EQ(::write(started.input, "g", 1), 1);
        ASSERT_EQ(::read(started.output, &pid, sizeof pid), sizeof pid);
        if (pause) {
            std::this_thread::sleep_for(*pause);
            ::kill(pid, SIGKILL);
        }
        char done = 0;
        ASSERT_EQ(::write(started.input, "k", 1), 1);
        ASSERT_EQ(::read(started.output, &done, 1), 1);
    };
    // How long one whole move takes, at the least.
    int span = 0;
    for (int i = 0; i < 5; ++i) {
        test::removeTree(copy);
        make();
        auto begun = Clock::now();
        moveFor(std::nullopt);
        int took = int(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun).count());
        span = i == 0 ? took : std::min(span, took);
        ASSERT_EQ(treeAt(copy), whole);
    }
    std::mt19937 random(3);
    int unfinished = 0, copied = 0;
    for (int round = 0; round < 300; ++round) {
        test::removeTree(copy);
        make();
        moveFor(std::chrono::microseconds(std::uniform_int_distribution<int>(0, span)(random)));
        if (HasFatalFailure()) break;
        if (test::exists(copy)) {
            // Under the item's name there is nothing, or the whole of it.
            ++copied;
            auto there = treeAt(copy);
            ASSERT_TRUE(there == whole) << "a partial copy under the item's name: " << there.size()
                                        << " of " << whole.size() << " files";
            continue;
        }
        if (test::exists(drive + "/.Trip.bramwick-unfinished")) ++unfinished;
        ASSERT_EQ(treeAt(source), whole) << "the original went before it was copied";
        // The next move takes away what the killed one left, and moves the item.
        auto moved = Cleaner::move({item(source)}, drive, services_);
        ASSERT_EQ(moved.cleaned.size(), 1u)
            << (moved.failures.empty() ? "" : moved.failures[0].reason);
        ASSERT_EQ(treeAt(copy), whole);
        ASSERT_FALSE(test::exists(source));
        ASSERT_EQ(std::filesystem::directory_iterator(drive)->path(), copy) << "a leftover stayed";
    }
    std::printf("%d kills left an unfinished copy, %d came after the copy was whole\n", unfinished,
                copied);
    ::close(started.input);
    ::close(started.output);
    ::waitpid(started.pid, nullptr, 0);
    test::removeTree(drive);
}
