// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/catalog.h"
#include "engine/scanner.h"
#include "engine/scratchpads.h"
#include "support/fixture.h"

using namespace bramwick;

namespace {

class ScratchpadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clearing the sandboxed home first matters because the session root is computed under
        // that home (see the root test below), so root_ always points inside the fresh sandbox.
        test::clearHome();
        root_ = Scanner::claudeSessionRoot();
    }
    // Builds root/project/id, the two-level layout the scanner walks: one folder per project, and
    // one folder per session inside it.
    std::string session(const std::string& project, const std::string& id) {
        return root_ + "/" + project + "/" + id;
    }
    std::string root_;
};

// times[0] is the access time and UTIME_OMIT leaves it as it is; times[1] sets the modification
// time to secondsAgo before now, in whole seconds. A failing utimensat is ignored, so it would
// show up only as a later failed expectation.
void setModified(const std::string& path, std::time_t secondsAgo) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - secondsAgo, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Expected sizes use the scanner's own allocatedSize, so they are measured in the same units as
// the items' sizes.
std::int64_t sizeOf(const std::string& path) {
    return Scanner::allocatedSize(path);
}

} // namespace

TEST_F(ScratchpadsTest, TheRootLiesInASandboxedHome) {
    // The root is a per-user folder under the sandbox home's tmp, ending in the numeric uid.
    EXPECT_EQ(root_, test::home() + "/tmp/claude-" + std::to_string(::getuid()));
}

// Only the part after the last "-Projects-" names the project, so the doubled case gives "web".
// Home-only paths such as "-Users-alice", "-home-alice", "-root" and "-root-notes" get "no project
// folder". "-rooted" and unknown layouts keep the raw folder name.
TEST_F(ScratchpadsTest, SessionNames) {
    struct Case {
        const char* project;
        const char* expected;
    } cases[] = {
        {"-Users-alice-Projects-shop", "shop · session 0f3a9c2e"},
        {"-Users-alice", "no project folder · session 0f3a9c2e"},
        {"-home-alice", "no project folder · session 0f3a9c2e"},
        {"-Users-alice-Projects-shop-Projects-web", "web · session 0f3a9c2e"},
        {"-home-alice-Projects-app", "app · session 0f3a9c2e"},
        {"-root", "no project folder · session 0f3a9c2e"},
        {"-root-notes", "no project folder · session 0f3a9c2e"},
        {"-rooted", "-rooted · session 0f3a9c2e"},
        {"-private-var-work", "-private-var-work · session 0f3a9c2e"},
    };
    // The name depends only on the last two path components. A long session id is cut to 0f3a9c2e,
    // while a short id such as abc stays whole.
    for (const auto& c : cases)
        EXPECT_EQ(Scanner::claudeSessionName("/r/" + std::string(c.project) +
                                             "/0f3a9c2e-5b7d-4c1a-9e2f-1a2b3c4d5e6f"),
                  c.expected);
    EXPECT_EQ(Scanner::claudeSessionName("/r/-Users-a-Projects-x/abc"), "x · session abc");
}

TEST_F(ScratchpadsTest, SessionsAndTheirBuildFolders) {
    // This sets up four sessions (recent, aged, plain and build-only), plus stray files at the
    // root and in a project folder that must not be taken for sessions.
    std::string busy =
        session("-Users-alice-Projects-shop", "0f3a9c2e-5b7d-4c1a-9e2f-1a2b3c4d5e6f");
    test::makeFile(busy + "/scratchpad/pull-request.patch", 40'000);
    test::makeFile(busy + "/scratchpad/dd/Build/app.o", 400'000);
    std::string old = session("-home-alice", "11112222-3333");
    test::makeFile(old + "/scratchpad/tr1", 10'000);
    test::makeFile(old + "/scratchpad/dd/x.o", 50'000);
    // At 61 minutes the entry is just past the one-hour window. Both the build folder and the
    // session folder are aged, because each list reads its own folder's time: the fresh busy
    // session gets a note in both lists, the aged one in neither.
    setModified(old + "/scratchpad/dd", 61 * 60);
    setModified(old, 61 * 60);
    std::string plain = session("-Users-alice-Projects-web", "99998888");
    test::makeFile(plain + "/scratchpad/trace.log", 20'000);
    test::makeFile(plain + "/scratchpad/Pull.txt", 20'000);
    test::makeFile(plain + "/notes.md", 20'000);
    // Only the session folder is aged. Its files (trace.log, Pull.txt) earn no copied-files note,
    // unlike those in busy and old.
    setModified(plain, 2 * 3600);
    std::string onlyBuild = session("-Users-alice-Projects-tiny", "55556666");
    test::makeFile(onlyBuild + "/scratchpad/dd/y.o", 30'000);
    test::makeFile(root_ + "/stray-file", 10);
    test::makeFile(root_ + "/-Users-alice-Projects-shop/stray-file", 10);

    auto pads = Scanner::claudeScratchpads();
    std::map<std::string, ScanItem> byName;
    for (const auto& item : pads)
        byName[item.name] = item;
    // There are four sessions, and neither stray file counts. The build-only session is still
    // listed here.
    ASSERT_EQ(byName.size(), 4u);
    const auto& shop = byName.at("shop · session 0f3a9c2e");
    EXPECT_EQ(shop.url, busy);
    // A scratchpad's size excludes its build folder, so the two lists never count the same bytes.
    EXPECT_EQ(shop.size, sizeOf(busy) - sizeOf(busy + "/scratchpad/dd"));
    EXPECT_EQ(
        shop.note,
        "Used in the last hour — may be a running session · Contains copied files that may not "
        "regenerate — check you have another copy first");
    EXPECT_EQ(byName.at("no project folder · session 11112222").note,
              "Contains copied files that may not regenerate — check you have another copy first");
    EXPECT_EQ(byName.at("web · session 99998888").note, std::nullopt);
    // All of tiny's content lies in its build folder, which is subtracted, leaving 0.
    EXPECT_EQ(byName.at("tiny · session 55556666").size, 0);

    auto builds = Scanner::claudeScratchpadBuilds();
    // The three build folders belong to shop, old and tiny; web has none.
    ASSERT_EQ(builds.size(), 3u);
    std::map<std::string, ScanItem> buildsByName;
    for (const auto& item : builds)
        buildsByName[item.name] = item;
    EXPECT_EQ(buildsByName.at("shop · session 0f3a9c2e").note,
              "Built in the last hour — may belong to a running session");
    EXPECT_EQ(buildsByName.at("shop · session 0f3a9c2e").size, sizeOf(busy + "/scratchpad/dd"));
    EXPECT_EQ(buildsByName.at("no project folder · session 11112222").note, std::nullopt);

    // Through the scanner, the session that holds only its build folder drops out of one list.
    auto scanned = Scanner::items(*Catalog::find("claude-scratchpads"));
    // This is one fewer than the four that claudeScratchpads returned directly.
    EXPECT_EQ(scanned.size(), 3u);
    EXPECT_EQ(Scanner::items(*Catalog::find("claude-scratchpad-builds")).size(), 3u);
}

TEST_F(ScratchpadsTest, ABuildFolderReachedThroughALinkIsNoBuildFolder) {
    // The user's own folder, with a "dd" in it, where a scratchpad or its build folder leads.
    test::makeFile(test::home() + "/mydata/dd/precious", 90'000);
    // One session's scratchpad is itself a link to the user's folder; the other's build folder
    // "dd" is a link into it.
    std::string linkedPad = session("-root", "33333333-cccc");
    test::makeFile(linkedPad + "/log", 5'000);
    test::makeLink(test::home() + "/mydata", linkedPad + "/scratchpad");
    std::string linkedBuild = session("-root", "44444444-dddd");
    test::makeFile(linkedBuild + "/scratchpad/notes.md", 5'000);
    test::makeLink(test::home() + "/mydata/dd", linkedBuild + "/scratchpad/dd");

    // A build folder reached through a link is never listed, whichever part of the path is the
    // link.
    EXPECT_TRUE(Scanner::claudeScratchpadBuilds().empty());
    auto pads = Scanner::claudeScratchpads();
    ASSERT_EQ(pads.size(), 2u);
    // The linked folder alone holds 90,000 bytes, so each pad's size must stay below it.
    for (const auto& pad : pads)
        EXPECT_LT(pad.size, 90'000) << pad.url << ": nothing taken away for a build folder";
    EXPECT_TRUE(test::exists(test::home() + "/mydata/dd/precious"));
}

TEST_F(ScratchpadsTest, ARootThatIsALinkOrAnotherUsersCountsForNothing) {
    std::string real = test::makeFolder(test::home() + "/elsewhere");
    test::makeFile(real + "/-Users-a-Projects-x/session1/scratchpad/big", 10'000);
    test::makeFolder(test::home() + "/tmp");
    // root_ becomes a link to a real folder holding a valid session; the tmp folder is made first
    // so the link has a parent.
    test::makeLink(real, root_);
    EXPECT_TRUE(Scanner::claudeSessions().empty());
    EXPECT_TRUE(Scanner::claudeScratchpads().empty());
    // Given explicitly as the root, the same folder yields its one session.
    EXPECT_EQ(Scanner::claudeSessions(real).size(), 1u);

    if (!test::runningAsRoot()) return; // only root can hand a folder to another user
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    // Once the folder belongs to another user, even an explicit root yields nothing.
    EXPECT_TRUE(Scanner::claudeSessions(real).empty());
}
