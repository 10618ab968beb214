// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/edition.h"
#include "engine/login_item.h"
#include "support/fixture.h"

using namespace bramwick;
using LoginItems::Status;

namespace {

// A login-item service that answers as a test says and counts what it was asked.
struct FakeService {
    // What status() answers until register or unregister runs; each of those calls then switches
    // it to statusAfter.
    Status status = Status::notRegistered;
    Status statusAfter = Status::enabled;
    // Returned by both register and unregister: nullopt stands for success, and a string is the
    // failure text the item should show.
    std::optional<std::string> failure;
    int registrations = 0, removals = 0;
    std::vector<std::string> opened;

    // The lambdas capture this, so the returned Service must not outlive the fake; every call
    // through it updates the fake's own counters and status.
    LoginItem::Service service() {
        LoginItem::Service s;
        s.status = [this] { return status; };
        s.registerApp = [this] {
            ++registrations;
            // The status moves even when failure is set, so a test can model a call that fails yet
            // leaves the service in a given state.
            status = statusAfter;
            return failure;
        };
        s.unregisterApp = [this] {
            ++removals;
            status = statusAfter;
            return failure;
        };
        s.openFolder = [this](const std::string& folder) {
            opened.push_back(folder);
            return true;
        };
        return s;
    }
};

} // namespace

// Each row sets the service's first status to the opposite of the request and first calls
// set(true), so the message checked belongs to the second call alone. For example, the fourth row
// fails with "cannot write the entry" and is left notRegistered, so that failure text becomes the
// message. In the third row, requiresApproval wins over the failure text. In the fifth row,
// notFound with no failure leaves no message and nothing is shown as on.
TEST(LoginItem, SettingItFollowsTheStatusTheServiceReportsAfterwards) {
    const std::string approval = "The system needs you to approve Bramwick under Login Items.";
    EXPECT_EQ(LoginItem::approvalText(), approval);
    struct Case {
        bool on;
        Status after;
        std::optional<std::string> failure;
        std::optional<std::string> message;
        bool shownOn, offersLoginItems;
    } cases[] = {
        {true, Status::enabled, std::nullopt, std::nullopt, true, false},
        {true, Status::requiresApproval, std::nullopt, approval, false, true},
        {true, Status::requiresApproval, "cannot write the entry", approval, false, true},
        {true, Status::notRegistered, "cannot write the entry", "cannot write the entry", false,
         false},
        {true, Status::notFound, std::nullopt, std::nullopt, false, false},
        {false, Status::notRegistered, std::nullopt, std::nullopt, false, false},
        {false, Status::enabled, "cannot remove the entry", "cannot remove the entry", true, false},
    };
    for (const auto& c : cases) {
        FakeService fake;
        fake.status = c.on ? Status::notRegistered : Status::enabled;
        fake.statusAfter = c.after;
        fake.failure = c.failure;
        LoginItem item(fake.service());
        item.set(true); // an earlier message is replaced, never kept
        item.set(c.on);
        EXPECT_EQ(item.status(), c.after);
        EXPECT_EQ(item.message(), c.message) << c.on << " " << c.failure.value_or("");
        EXPECT_EQ(item.isOn(), c.shownOn);
        EXPECT_EQ(item.offersLoginItems(), c.offersLoginItems);
        // Each of the two set calls reaches the service once, even when the request repeats the
        // state already reported.
        EXPECT_EQ(fake.registrations + fake.removals, 2);
    }
}

TEST(LoginItem, RereadingTheStatusKeepsTheMessageAndTellsObservers) {
    FakeService fake;
    fake.statusAfter = Status::requiresApproval;
    LoginItem item(fake.service());
    // The constructor asks the service for its status at once; no set or refresh has run yet.
    EXPECT_EQ(item.status(), Status::notRegistered) << "read when it is made";
    EXPECT_FALSE(item.message());
    int told = 0;
    // The token returned here is the only handle that unsubscribe accepts.
    auto token = item.subscribe([&] { ++told; });
    item.set(true);
    EXPECT_EQ(told, 1);

    fake.status = Status::enabled; // approved while the window was closed
    // refresh rereads the service; status moved from requiresApproval to enabled, so observers
    // hear of it, but the approval message stays.
    item.refresh();
    EXPECT_TRUE(item.isOn());
    EXPECT_EQ(item.message(), LoginItem::approvalText()) << "kept until the next change";
    EXPECT_FALSE(item.offersLoginItems());
    EXPECT_EQ(told, 2);
    // A second refresh finds the same status and tells no one.
    item.refresh();
    EXPECT_EQ(told, 2) << "nothing changed";
    item.unsubscribe(token);
    item.set(false);
    // After unsubscribe, a real change (set(false)) no longer reaches the removed observer.
    EXPECT_EQ(told, 2);
}

TEST(LoginItem, OpeningLoginItemsShowsTheFolderOfLoginEntries) {
    test::clearHome();
    FakeService fake;
    LoginItem item(fake.service());
    // openLoginItems hands configHome()/autostart to openFolder and creates that folder first if
    // it is missing.
    ASSERT_TRUE(item.openLoginItems());
    const std::string folder = Edition::configHome() + "/autostart";
    EXPECT_EQ(fake.opened, std::vector<std::string>{folder});
    EXPECT_TRUE(test::exists(folder)) << "made so that there is something to show";

    LoginItem::Service noDesktop = fake.service();
    // A service copy with no openFolder function makes openLoginItems report false instead of
    // calling through a null function.
    noDesktop.openFolder = nullptr;
    EXPECT_FALSE(LoginItem(noDesktop).openLoginItems());

    test::clearHome();
    test::makeFile(folder, 1); // a file where the folder belongs: nothing to show
    EXPECT_FALSE(item.openLoginItems());
    // The blocked attempt never reached openFolder: the list still holds only the first folder.
    EXPECT_EQ(fake.opened.size(), 1u);
}

TEST(LoginItem, OverTheAutostartEntries) {
    test::clearHome();
    // Built without a Service, the item works on real autostart entries under the test's cleared
    // home.
    LoginItem item;
    EXPECT_EQ(item.status(), Status::notRegistered);
    item.set(true);
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_TRUE(test::exists(LoginItems::entryPath()));
    EXPECT_FALSE(item.message());
    item.set(false);
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_FALSE(test::exists(LoginItems::entryPath()));

    test::clearHome();
    // A plain file where the autostart folder belongs makes writing the entry fail, and the
    // message names the folder.
    test::makeFile(Edition::configHome() + "/autostart", 1);
    item.set(true);
    EXPECT_FALSE(item.isOn());
    ASSERT_TRUE(item.message());
    EXPECT_NE(item.message()->find("autostart"), std::string::npos) << *item.message();
}
