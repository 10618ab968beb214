// SPDX-License-Identifier: GPL-3.0-or-later
// The folder dialog over a link in the home that leads onto a share that stopped answering:
// every way into it (entering it, a path typed through it, a folder under it asked for) leaves
// the window answering and says within a few seconds that the drive did not answer; Choose
// pressed while it is looked at answers once the look is back.
#include <functional>
#include <map>
#include <sstream>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/gui/gui_support.h"
#include "sheets/folder_dialog.h"
#include "support/fixture.h"
#include "support/hung_mount.h"

using namespace bramwick;

namespace {

// In a mount namespace of its own: the share mounted in `arguments[0]`, a link to it in the
// home, and the dialog on the home. Says, a line a way in, how long the window was held (ms),
// the note that came (or "-") and the folder shown after it.
int dialogOverALinkOntoAHungShare(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1 || !test::enterPrivateMounts()) return 77;
    const std::string home = test::home();
    test::HungMount hung(arguments[0] + "/nas", 20);
    if (!hung.mounted()) return 78;
    test::makeLink(arguments[0] + "/nas", home + "/share");
    test::guiApplication();
    FolderDialog dialog;
    dialog.show();
    auto* folders = dialog.findChild<QListWidget*>("listView");
    auto* typed = dialog.findChild<QLineEdit*>("fileNameEdit");
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"enter",
         [&] {
             const auto found = folders->findItems("share", Qt::MatchExactly);
             if (!found.isEmpty()) emit folders->itemActivated(found.front());
         }},
        {"type", [&] { QTest::keyClicks(typed, "~/share/sub"); }},
        {"return", [&] { QTest::keyClick(typed, Qt::Key_Return); }},
        {"ask", [&] { dialog.setFolder(home + "/share/sub"); }},
    };
    for (const auto& [name, way] : ways) {
        QElapsedTimer clock;
        clock.start();
        way();
        const qint64 held = clock.elapsed();
        QMessageBox* note = nullptr;
        QTest::qWaitFor([&] { return (note = dialog.findChild<QMessageBox*>()) != nullptr; },
                        name == std::string("type") ? 500 : 6'000);
        std::printf("%s %lld %s | %s\n", name, static_cast<long long>(held),
                    note ? note->text().toStdString().c_str() : "-", dialog.folder().c_str());
        std::fflush(stdout);
        if (note) note->done(QMessageBox::Ok);
        QTest::qWaitFor([&] { return !dialog.findChild<QMessageBox*>(); }, 2'000);
    }
    // Choose pressed while the share is still being looked at, after going back home: it
    // answers once that look is back, with the home.
    const auto found = folders->findItems("share", Qt::MatchExactly);
    if (!found.isEmpty()) emit folders->itemActivated(found.front());
    dialog.setFolder(home);
    typed->clear();
    QTest::mouseClick(dialog.findChild<QPushButton*>("accept"), Qt::LeftButton);
    QTest::qWaitFor([&] { return !dialog.isVisible(); }, 6'000);
    std::printf("choose 0 %s | %s\n", dialog.chosen().empty() ? "-" : dialog.chosen().c_str(),
                dialog.folder().c_str());
    return 0;
}

test::Role dialogRole("folder-dialog-over-a-link-onto-a-hung-share", dialogOverALinkOntoAHungShare);

} // namespace

TEST(FolderDialog, ALinkOntoAShareThatStoppedAnsweringNeverHoldsTheWindow) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    const std::string home = test::makeTemporaryFolder("dialog-hung-home");
    const std::string elsewhere = test::makeTemporaryFolder("dialog-hung-elsewhere");
    auto run = test::runRole("folder-dialog-over-a-link-onto-a-hung-share", {elsewhere},
                             {"BRAMWICK_HOME=" + home});
    test::removeTree(home);
    test::removeTree(elsewhere);
    if (run.status == 77) GTEST_SKIP() << "no private mount namespace here";
    if (run.status == 78) GTEST_SKIP() << "no FUSE here (/dev/fuse)";
    ASSERT_EQ(run.status, 0) << run.output;
    std::map<std::string, std::pair<long, std::string>> said;
    std::istringstream lines(run.output);
    for (std::string name, rest; lines >> name && std::getline(lines, rest);) {
        std::istringstream fields(rest);
        long held = -1;
        fields >> held;
        std::getline(fields, rest);
        said[name] = {held, rest};
    }
    const std::string unanswered = "The drive holding " + elsewhere + "/nas";
    // Typing only offers what to complete: nothing is asked of the share, nor said.
    const std::pair<const char*, bool> ways[] = {
        {"enter", true}, {"type", false}, {"return", true}, {"ask", true}};
    for (const auto& [name, noted] : ways) {
        ASSERT_TRUE(said.contains(name)) << name << "\n" << run.output;
        const auto& [held, rest] = said[name];
        EXPECT_LT(held, 500) << name << ": the window was held that long (ms)";
        EXPECT_EQ(rest.find(unanswered) != std::string::npos, noted) << name << ": " << rest;
        EXPECT_TRUE(rest.ends_with("| " + home)) << name << ": the folder shown changed: " << rest;
    }
    EXPECT_EQ(said["choose"].second, " " + home + " | " + home);
}
