// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/ending.h"
#include "base/unique_fd.h"
#include "platform/files.h"
#include "platform/mounts.h"
#include "platform/safe_copy.h"
#include "platform/safe_delete.h"
#include "platform/trash.h"
#include "support/fixture.h"

using namespace bramwick;

namespace {

// Every test starts from a cleared home and a fresh folder outside it; outside_ holds what
// removals and copies must never reach through links or mounts.
class SafeDeleteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::clearHome();
        outside_ = test::makeTemporaryFolder("outside");
    }
    // The outside folder's mode is restored to 0700 before it is removed, so removeTree can enter
    // it even if a test changed its permissions.
    void TearDown() override {
        ::chmod(outside_.c_str(), 0700);
        test::removeTree(outside_);
    }
    // Appends rest to the test home, so rest must start with '/'; home("") names the home itself.
    std::string home(const std::string& rest) { return test::home() + rest; }
    std::string outside_;
};

// Binding creates the socket file, and closing the descriptor leaves it in place, so only the file
// stays behind; snprintf cuts a path longer than sun_path.
std::string makeSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
    return path;
}

// Counts this process's open descriptors by listing /proc/self/fd; the listing's own descriptor
// may show up in it, but the same way in every count, so two counts still compare.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

TEST_F(SafeDeleteTest, RemovesATreeButNeverWhatItsLinksPointAt) {
    // Both targets outside the home must keep their 1000 bytes after the removals, proving no link
    // was followed.
    auto target = test::makeFile(outside_ + "/precious/keep.txt", 1000);
    auto targetFile = test::makeFile(outside_ + "/single.txt", 1000);
    test::makeFile(home("/item/a/b/c/deep.bin"), 5000);
    test::makeFile(home("/item/.hidden"), 10);
    test::makeLink(outside_ + "/precious", home("/item/a/link-to-folder"));
    test::makeLink(targetFile, home("/item/link-to-file"));
    test::makeLink(outside_ + "/precious", home("/linked-item"));
    std::string deep = home("/item/deep");
    // Forty "/d" levels under item/deep, with a link to the precious folder planted at the bottom,
    // so even a deep link is removed as a link.
    for (int level = 0; level < 40; ++level)
        deep += "/d";
    test::makeFile(deep + "/bottom.bin", 100);
    test::makeLink(outside_ + "/precious", deep + "/planted");

    // nullopt means the item was removed without any problem.
    EXPECT_EQ(SafeDelete::remove(home("/item")), std::nullopt);
    EXPECT_FALSE(test::exists(home("/item")));
    // A link given as the item itself goes as a link.
    EXPECT_EQ(SafeDelete::remove(home("/linked-item/")), std::nullopt);
    EXPECT_FALSE(test::exists(home("/linked-item")));
    EXPECT_EQ(test::readFile(target).size(), 1000u);
    EXPECT_EQ(test::readFile(targetFile).size(), 1000u);
}

TEST_F(SafeDeleteTest, AGoneItemIsNoProblemAndAFileGoesAlone) {
    auto file = test::makeFile(home("/one.txt"), 10);
    EXPECT_EQ(SafeDelete::remove(file), std::nullopt);
    EXPECT_FALSE(test::exists(file));
    // A missing item, or one whose parents are missing too, counts as already gone and reports
    // nothing.
    EXPECT_EQ(SafeDelete::remove(home("/never-was")), std::nullopt);
    EXPECT_EQ(SafeDelete::remove(home("/never/was/either")), std::nullopt);
    // "/", the empty path, a path ending in ".." and one ending in "." each come back with a
    // problem; home("/x/..") would otherwise name the home itself.
    for (std::string odd : {std::string("/"), std::string(), home("/x/.."), home("/.")})
        EXPECT_TRUE(SafeDelete::remove(odd)) << odd;
    // None of those refusals removed the home.
    EXPECT_TRUE(test::exists(test::home()));
}

TEST_F(SafeDeleteTest, ReadOnlyFoldersOfTheUserAreEmptiedToo) {
    // Module caches write their folders read-only; the user still expects them to go.
    test::makeFile(home("/cache/mod/pkg/file.go"), 100);
    ::chmod(home("/cache/mod/pkg").c_str(), 0555);
    ::chmod(home("/cache/mod").c_str(), 0555);
    // Mode 0 also denies listing the folder, so its contents can only go once it is opened up
    // again.
    test::makeFile(home("/cache/sealed/x"), 10);
    ::chmod(home("/cache/sealed").c_str(), 0);
    // Folders of mode 0555 and 0 are both emptied and removed, and nothing is reported.
    EXPECT_EQ(SafeDelete::remove(home("/cache")), std::nullopt);
    EXPECT_FALSE(test::exists(home("/cache")));
}

TEST_F(SafeDeleteTest, AProblemIsReportedAndTheRestStillGoes) {
    // Root ignores the folder's write permission, so the denial this test waits for would not
    // happen.
    if (test::runningAsRoot()) GTEST_SKIP() << "root may remove from any folder";
    // The folder that holds the item is outside it and is never made writable.
    test::makeFile(outside_ + "/locked/item/inner/a.txt", 10);
    ::chmod((outside_ + "/locked").c_str(), 0500);
    // The locked folder grants no write, so the item's own entry cannot be taken out of it, while
    // everything inside the item still can.
    auto problem = SafeDelete::remove(outside_ + "/locked/item");
    ::chmod((outside_ + "/locked").c_str(), 0700);
    ASSERT_TRUE(problem);
    // The problem text carries the system's error message.
    EXPECT_NE(problem->find("Permission denied"), std::string::npos) << *problem;
    // The inner content went even though removing the item itself failed.
    EXPECT_FALSE(test::exists(outside_ + "/locked/item/inner"));
    EXPECT_TRUE(test::exists(outside_ + "/locked/item"));
}

TEST_F(SafeDeleteTest, CopyKeepsLinksAsLinksAndTimesAndModes) {
    // The file gets mode 0640 and a modification time of 1,000,000,000 seconds, so the copy can be
    // checked to keep both.
    auto file = test::makeFile(home("/src/tree/data.bin"), 300'000);
    ::chmod(file.c_str(), 0640);
    struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), old, 0);
    // A link to a folder outside and a named pipe join the file, to see that each is copied as
    // what it is.
    test::makeLink(outside_, home("/src/tree/elsewhere"));
    ::mkfifo(home("/src/tree/pipe").c_str(), 0600);

    ASSERT_EQ(SafeCopy::copy(home("/src/tree"), home("/dst")), std::nullopt);
    struct stat st {};
    ASSERT_EQ(::lstat(home("/dst/data.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 300'000);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000);
    // lstat, not stat, so the link itself is examined and not the folder it points at.
    ASSERT_EQ(::lstat(home("/dst/elsewhere").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(home("/dst/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The copied bytes equal the source's.
    EXPECT_EQ(test::readFile(home("/dst/data.bin")), test::readFile(file));

    // Nothing already there is ever replaced.
    auto problem = SafeCopy::copy(home("/src/tree"), home("/dst"));
    // Copying onto an existing destination is refused, and data.bin keeps its 300,000 bytes.
    ASSERT_TRUE(problem);
    EXPECT_EQ(test::readFile(home("/dst/data.bin")).size(), 300'000u);
}

TEST_F(SafeDeleteTest, AFailedCopyTakesAwayOnlyWhatItMade) {
    test::makeFile(home("/src/tree/a.txt"), 100);
    // A Unix socket cannot be copied, so the copy fails with "special file" in its problem after
    // a.txt may already have been copied.
    makeSocket(home("/src/tree/z.socket"));
    auto problem = SafeCopy::copy(home("/src/tree"), home("/dst"));
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("special file"), std::string::npos) << *problem;
    // The partial destination is taken away whole, and the source stays.
    EXPECT_FALSE(test::exists(home("/dst")));
    EXPECT_TRUE(test::exists(home("/src/tree/a.txt")));
}

TEST_F(SafeDeleteTest, ACopyAskedToEndIsTakenAwayWholeAndTheOriginalStays) {
    // 3000 files keep the copy running long enough for the ending to arrive while it works.
    constexpr int files = 3000;
    for (int i = 0; i < files; ++i)
        test::makeFile(home("/src/tree/f" + std::to_string(i)), 10);
    // The ending is asked for as soon as the copy has begun.
    std::atomic<bool> done{false};
    // Waits until the first file shows up in the destination, then asks for the ending; done lets
    // the thread stop if the copy finished first.
    std::thread asker([&] {
        while (!done && !test::exists(home("/dst/f0")))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        Ending::request();
    });
    auto problem = SafeCopy::copy(home("/src/tree"), home("/dst"));
    done = true;
    asker.join();
    // Clears the request so it does not carry into later tests of this process.
    Ending::clear();
    ASSERT_TRUE(problem) << "the copy ended before the ending was asked for";
    EXPECT_NE(problem->find("asked to quit"), std::string::npos) << *problem;
    // Taking the unfinished copy away met no trouble of its own.
    EXPECT_EQ(problem->find("could not be removed"), std::string::npos) << *problem;
    EXPECT_FALSE(test::exists(home("/dst"))) << "the unfinished copy stayed";
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(home("/src/tree")))
        ++left;
    // All 3000 source files remain.
    EXPECT_EQ(left, static_cast<std::size_t>(files));
}

TEST_F(SafeDeleteTest, ABindMountInsideIsNeverEntered) {
    // A bind mount keeps the drive's device number; it must still count as another file system.
    // It is made in a child process with a mount namespace of its own, so nothing outlives it.
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    auto precious = test::makeFile(outside_ + "/precious/keep.txt", 1000);
    test::makeFile(home("/item/inner/data.bin"), 1000);
    test::makeFolder(home("/item/mounted"));
    test::makeFolder(home("/item/a/b/c/d/e/f/g/h/mounted"));
    test::makeFolder(home("/mounted-item"));
    // The child gets its own mount namespace, so its bind mounts end with it and never reach the
    // parent.
    pid_t child = ::fork();
    if (child == 0) {
        // MS_REC|MS_PRIVATE on "/" keeps the bind mounts from spreading to the parent's namespace;
        // exit code 77 means this could not be set up, and the parent skips.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        // Three bind mounts of precious: one directly inside item, one nine levels down, and one
        // that is the item itself.
        if (::mount((outside_ + "/precious").c_str(), home("/item/mounted").c_str(), nullptr,
                    MS_BIND, nullptr) != 0 ||
            ::mount((outside_ + "/precious").c_str(), home("/item/a/b/c/d/e/f/g/h/mounted").c_str(),
                    nullptr, MS_BIND, nullptr) != 0 ||
            ::mount((outside_ + "/precious").c_str(), home("/mounted-item").c_str(), nullptr,
                    MS_BIND, nullptr) != 0)
            ::_exit(77);
        auto inside = SafeDelete::remove(home("/item"));
        auto itself = SafeDelete::remove(home("/mounted-item"));
        // Removing item reports another file system yet still removes item/inner; removing the
        // mount point itself reports that it is a mounted file system; keep.txt stays reachable
        // through the deep mount.
        bool ok = inside && inside->find("another mounted file system") != std::string::npos &&
                  itself && itself->find("is a mounted file system") != std::string::npos &&
                  !test::exists(home("/item/inner")) && test::readFile(precious).size() == 1000 &&
                  test::exists(home("/item/a/b/c/d/e/f/g/h/mounted/keep.txt"));
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit code 77 from the child means the setup failed, not the check.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent still sees precious unchanged.
    EXPECT_EQ(test::readFile(precious).size(), 1000u);
}

TEST_F(SafeDeleteTest, ACopyNeverWaitsOnAPipeSwappedInForAFile) {
    // A file and a named pipe trade names while copies run: opening the pipe as the file would
    // wait for a writer for ever. In a child process with an alarm, so a hang ends the test.
    test::makeFile(home("/src/tree/a"), 10);
    // The pipe has no writer, so opening it to read would block.
    ASSERT_EQ(::mkfifo(home("/src/tree/b").c_str(), 0600), 0);
    pid_t child = ::fork();
    // In the child, alarm(20) ends the process if a copy hangs, and the parent then sees no normal
    // exit.
    if (child == 0) {
        ::alarm(20);
        std::atomic<bool> stop{false};
        // Keeps exchanging the two names with RENAME_EXCHANGE, so at any moment "a" may be the
        // pipe and "b" the file.
        std::thread swapper([&] {
            while (!stop)
                ::renameat2(AT_FDCWD, home("/src/tree/a").c_str(), AT_FDCWD,
                            home("/src/tree/b").c_str(), RENAME_EXCHANGE);
        });
        // 800 copies give the exchange many chances to fall between a copy's check of a name and
        // its open; each round clears the destination for the next, and copy problems are ignored.
        for (int i = 0; i < 800; ++i) {
            SafeCopy::copy(home("/src/tree"), home("/dst"));
            ::unlink(home("/dst/a").c_str());
            ::unlink(home("/dst/b").c_str());
            ::rmdir(home("/dst").c_str());
        }
        stop = true;
        swapper.join();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy hung on the pipe";
}

TEST_F(SafeDeleteTest, TheCopyTellsWhetherTheSourceChangedSinceItWasCopied) {
    struct Change {
        const char* name;
        std::function<void()> make;
    } changes[] = {
        {"nothing", [] {}},
        {"appended", [&] { std::ofstream(home("/src/tree/a"), std::ios::app) << "x"; }},
        {"created", [&] { test::makeFile(home("/src/tree/sub/new"), 1); }},
        {"removed", [&] { ::unlink(home("/src/tree/sub/b").c_str()); }},
        {"replaced",
         [&] {
             // A new file renamed over a: same name, another inode.
             test::makeFile(home("/src/c"), 10);
             ::rename(home("/src/c").c_str(), home("/src/tree/a").c_str());
         }},
        {"retouched",
         [&] {
             // Sets both times of b to one second after the epoch and changes nothing else.
             struct timespec times[2] = {{1, 0}, {1, 0}};
             ::utimensat(AT_FDCWD, home("/src/tree/sub/b").c_str(), times, 0);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        test::removeTree(home("/src"));
        test::makeFile(home("/src/tree/a"), 10);
        test::makeFile(home("/src/tree/sub/b"), 10);
        // The source is held first, then copied from that held item into a descriptor of the home
        // as "dst"; copied.seen records what the copy saw.
        auto held = Held::hold(home("/src/tree"));
        ASSERT_TRUE(std::holds_alternative<HeldItem>(held));
        UniqueFd into(::open(home("").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        auto copied = SafeCopy::copy(std::get<HeldItem>(held), into.get(), "dst", home("/dst"));
        ASSERT_EQ(copied.problem, std::nullopt);
        change.make();
        // Only the "nothing" case may report the source unchanged; an append, a new file, a
        // removed file, a rename over a file and a reset of times must each be noticed.
        EXPECT_EQ(SafeCopy::unchangedSince(std::get<HeldItem>(held), copied.seen),
                  std::string(change.name) == "nothing");
        test::removeTree(home("/dst"));
    }
}

TEST_F(SafeDeleteTest, NoRemovalCopyOrTrashLeavesADescriptorOpenHoweverItEnds) {
    // Each step holds folders open while it works; an early return on any path must close them.
    struct Case {
        const char* name;
        std::function<std::optional<std::string>()> run;
        bool fails;
    };
    // Holds the file, renames it aside and makes a new file under the name, so the held item no
    // longer matches what the path names.
    auto changedHeld = [&](const std::string& path, auto act) {
        test::makeFile(path, 10);
        auto held = Held::hold(path);
        ::rename(path.c_str(), (path + ".old").c_str()); // kept, so its inode is not reused
        test::makeFile(path, 10);
        return act(std::get<HeldItem>(held));
    };
    // fails says whether the case must return a problem; every case, failing or not, must leave
    // the descriptor count as it was.
    const std::vector<Case> cases = {
        {"a deep tree removed",
         [&] {
             test::makeFile(home("/tree/a/b/c/d/e/f/g/h/i/j/file"), 10);
             return SafeDelete::remove(home("/tree"));
         },
         false},
        {"a removal of something swapped after it was held",
         [&] {
             return changedHeld(home("/swapped"), [](auto& h) { return SafeDelete::remove(h); });
         },
         true},
        {"a copy onto what is already there",
         [&] {
             test::makeFile(home("/src/a/b/file"), 10);
             test::makeFolder(home("/taken"));
             return SafeCopy::copy(home("/src"), home("/taken"));
         },
         true},
        {"a copy that meets a special file deep inside and takes its part copy away",
         [&] {
             test::makeFile(home("/src/a/b/c/file"), 10);
             makeSocket(home("/src/a/b/c/z.socket"));
             return SafeCopy::copy(home("/src"), home("/dst"));
         },
         true},
        {"a copy into itself",
         [&] {
             test::makeFile(home("/src/a/file"), 10);
             return SafeCopy::copy(home("/src"), home("/src/a/inside"));
         },
         true},
        {"a move to the Trash past a name taken without its record",
         [&] {
             // A file already sits in the Trash under the item's name with no record beside it;
             // the move still succeeds.
             test::makeFile(Trash::homeTrash() + "/files/item.txt", 10);
             return Trash::moveToTrash(test::makeFile(home("/item.txt"), 10));
         },
         false},
        {"a move to the Trash of something swapped after it was held",
         [&] {
             return changedHeld(home("/swapped"), [](auto& h) { return Trash::moveToTrash(h); });
         },
         true},
        {"a move to a Trash whose folder is a file",
         [&] {
             test::makeFile(home("/not-a-trash"), 10);
             // The folder given as the Trash is a file, so the move fails.
             return Trash::moveInto(test::makeFile(home("/item.txt"), 10),
                                    {home("/not-a-trash"), std::nullopt});
         },
         true},
    };
    // The one mount table the process keeps open for good (Mounts::recent), opened first.
    Mounts::recent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::clearHome();
        // Counted after clearHome, so only descriptors that run() leaves open can make the two
        // counts differ.
        const std::size_t before = openDescriptors();
        auto problem = c.run();
        EXPECT_EQ(problem.has_value(), c.fails) << problem.value_or("");
        EXPECT_EQ(openDescriptors(), before);
    }
}

namespace {

// Lowers this process's soft limit of open files for as long as it lives.
class FewDescriptors {
  public:
    // The old limits are kept for the destructor; only the soft limit is lowered and the hard one
    // stays, so raising it back needs no privilege.
    explicit FewDescriptors(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        struct rlimit lower = old_;
        lower.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &old_); }

  private:
    struct rlimit old_ {};
};

// A chain of `depth` folders named "d" below `folder` (deeper than any path can name), with a
// file at the bottom.
void makeChain(const std::string& folder, int depth) {
    test::makeFolder(folder);
    // Each level is made relative to the descriptor of the one above, so no long path is ever
    // built; reset closes the previous level, so one folder is open at a time.
    UniqueFd at(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(at.get(), "d", 0700), 0);
        at.reset(::openat(at.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(at);
    }
    // The file is created empty and closed by UniqueFd on return.
    UniqueFd file(::openat(at.get(), "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
}

} // namespace

TEST_F(SafeDeleteTest, ATreeOfAnyDepthIsRemovedWithAFewDozenDescriptors) {
    // One chain 5,000 deep, and 16 branches 150 deep side by side, under a limit of 256 open
    // files: a removal that kept every level open would run out on either.
    makeChain(home("/deep"), 5000);
    // Sixteen branches, each deeper than the 256 limit allows levels held open together only if a
    // few stay open per level.
    for (int branch = 0; branch < 16; ++branch)
        makeChain(home("/wide/" + std::to_string(branch)), 150);
    std::optional<std::string> deep, wide;
    {
        // The limit is lowered only around the two removals and restored when limit leaves scope,
        // before the checks below.
        FewDescriptors limit(256);
        deep = SafeDelete::remove(home("/deep"));
        wide = SafeDelete::remove(home("/wide"));
    }
    EXPECT_EQ(deep, std::nullopt);
    EXPECT_EQ(wide, std::nullopt);
    EXPECT_FALSE(test::exists(home("/deep")));
    EXPECT_FALSE(test::exists(home("/wide")));
}

TEST(OpenFiles, TheSoftLimitIsRaisedToTheHardOne) {
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // Needs room above 256 so that raising the limit shows.
    if (before.rlim_max < 512) GTEST_SKIP() << "the hard limit is too low to lower from";
    FewDescriptors limit(256);
    // raiseOpenFileLimit returns the new soft limit, which should equal the hard limit read
    // before.
    EXPECT_EQ(Files::raiseOpenFileLimit(), before.rlim_max);
    struct rlimit after {};
    ::getrlimit(RLIMIT_NOFILE, &after);
    // The soft limit really changed, not only the returned value.
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
}
