// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's start: automatic checks on only when never chosen, downloads always off, and the
// check button following whether a check may start.
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/gui/check_for_updates_button.h"
#include "app/gui/package_manager_updates.h"
#include "app/gui/updater.h"
#include "engine/settings_keys.h"
#include "gui_support.h"
#include "support/stored_settings.h"

using namespace bramwick;

// Each case stores nothing, false or true under the automatic-check key, then builds an Updater
// over a fake back end. Only the never-chosen case records one call switching checks on, and every
// case records exactly one call turning downloads off.
TEST(Updater, AutomaticChecksAreSwitchedOnOnlyWhenTheUserNeverChose) {
    test::guiApplication();
    struct Case {
        std::optional<bool> stored;
        std::vector<bool> switched;
    } cases[] = {{std::nullopt, {true}}, {false, {}}, {true, {}}};
    for (const auto& c : cases) {
        // A fresh harness per case, so a value stored by one case cannot carry into the next.
        test::StoreHarness h;
        if (c.stored) test::setSetting(*h.settings, SettingsKeys::automaticUpdateChecks, *c.stored);
        auto backend = std::make_unique<test::FakeUpdates>();
        // The raw pointer is taken before the move so the test can still read the fake once the
        // Updater holds the back end.
        auto* fake = backend.get();
        Updater updater(*h.settings, std::move(backend));
        EXPECT_EQ(fake->automaticChecks, c.switched);
        EXPECT_EQ(fake->automaticDownloads, std::vector{false}) << "at every launch";
    }
}

TEST(Updater, TheButtonFollowsWhetherACheckMayStartAndActivatesFirst) {
    test::StoreHarness h;
    test::guiApplication();
    auto backend = std::make_unique<test::FakeUpdates>();
    auto* fake = backend.get();
    // The fake says no check may start, yet canCheck still reads true until settle lets that first
    // report arrive.
    fake->can = false;
    Updater updater(*h.settings, std::move(backend));
    std::vector<std::string> order;
    CheckForUpdatesButton button(updater);
    // The slot appends "activate" when the click requests a check, and fake->checks then shows
    // that the same click started exactly one check.
    QObject::connect(&button, &CheckForUpdatesButton::checkRequested,
                     [&] { order.push_back("activate"); });
    EXPECT_TRUE(updater.canCheck()) << "true until the back end's first report arrives";
    test::settle();
    EXPECT_FALSE(updater.canCheck());
    EXPECT_FALSE(button.isEnabled());

    // Joining makes sure report(true) has fully run on the other thread, so an unchanged canCheck
    // here shows the flag only moves once settle runs the GUI thread's queued work.
    std::thread([fake] { fake->report(true); }).join(); // a report from another thread
    EXPECT_FALSE(updater.canCheck()) << "the flag changes only on the GUI thread";
    test::settle();
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), "Check for updates");

    button.click();
    EXPECT_EQ(order, std::vector<std::string>{"activate"});
    EXPECT_EQ(fake->checks, 1);
}

TEST(Updater, WithoutAFeedACheckSaysWhereUpdatesComeFrom) {
    test::StoreHarness h;
    test::guiApplication();
    std::vector<QString> told;
    std::function<void()> dismiss;
    Installation installed{"/usr/bin/bramwick", true};
    // The first lambda stands in for the message box: it keeps the title, the message and the done
    // callback, which the test calls as the user's dismissal. The second returns `installed` by
    // reference, so reassigning it later changes what the next check sees.
    auto backend = std::make_unique<PackageManagerUpdates>(
        *h.settings,
        [&](const QString& title, const QString& message, std::function<void()> done) {
            told = {title, message};
            dismiss = std::move(done);
        },
        [&] { return installed; });
    auto* updates = backend.get();
    Updater updater(*h.settings, std::move(backend));
    // Nothing stored reads as on, so starting writes nothing; a change is kept under its key.
    EXPECT_FALSE(test::hasSetting(*h.settings, SettingsKeys::automaticUpdateChecks));
    updates->setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(test::booleanSetting(*h.settings, SettingsKeys::automaticUpdateChecks), false);
    EXPECT_FALSE(updates->automaticallyDownloadsUpdates());

    updater.checkForUpdates();
    test::settle();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].contains("installed from your system's packages"));
    EXPECT_TRUE(told[1].contains("package manager"));
    EXPECT_FALSE(updater.canCheck()) << "no second check while the answer is shown";
    updater.checkForUpdates();
    // Running the kept done callback is what allows a check again after settling.
    dismiss();
    test::settle();
    EXPECT_TRUE(updater.canCheck());

    // A copy run from where it was built is no package: it is told so, with its folder.
    installed = {"/home/me/src/bramwick/build/bramwick", false};
    // This check overwrites told, so the next expectations read only the new message.
    updater.checkForUpdates();
    test::settle();
    EXPECT_FALSE(told[1].contains("installed from your system's packages"));
    EXPECT_TRUE(told[1].contains("/home/me/src/bramwick/build")) << told[1].toStdString();
    dismiss();
}

TEST(Updater, ThisTestIsNoInstalledPackage) {
    // Run from the build folder, as the program is by `make run`.
    const Installation here = currentInstallation();
    // currentInstallation describes this running test binary, which is not a system package and is
    // reported by an absolute path.
    EXPECT_FALSE(here.fromSystemPackages) << here.executable;
    EXPECT_TRUE(here.executable.starts_with("/")) << here.executable;
}
