// SPDX-License-Identifier: GPL-3.0-or-later
// The real program driven from outside by a screen-reader client over AT-SPI, on a private X
// server, a private session bus and the accessibility bus the desktop starts there, over a home of
// real files given by BRAMWICK_HOME while HOME names another folder. A row's card names the
// category and counts its items, Cancel keeps every file, and nothing the program or its
// libraries write lands outside the home it was given. Walked through every window, sheet, panel,
// popover and menu, opened with real clicks and keys, no control a user acts on is unnamed, a
// chosen card says it is chosen, and the switches turned by their Toggle action are saved.
#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui_support.h"
#include "support/applications.h"
#include "support/fixture.h"
#include "support/private_bus.h"
#include "support/private_display.h"
#include "support/status_notifier_watcher.h"

using namespace std::chrono_literals;
using Child = bramwick::test::ChildProcess;

namespace {

constexpr const char* python = "/usr/bin/python3";
constexpr const char* busLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr const char* dbusDaemon = "/usr/bin/dbus-daemon";

// Why the walk cannot run here, or empty when it can.
std::string missingTool() {
    if (::access(bramwick::test::PrivateDisplay::server, X_OK) != 0) return "Xvfb is not installed";
    if (::access(dbusDaemon, X_OK) != 0) return "dbus-daemon is not installed";
    if (::access(busLauncher, X_OK) != 0) return "at-spi2-core is not installed";
    if (::access(python, X_OK) != 0) return "python3 is not installed";
    if (bramwick::test::runProgram(python, {"-c", "import pyatspi"}).status != 0)
        return "python3-pyatspi (with gir1.2-atspi-2.0) is not installed";
    return {};
}

// A desktop session of the test's own in a fresh folder: an X server, a session bus, the
// accessibility bus a desktop starts on it, a home for the program (BRAMWICK_HOME) and what HOME
// names for the run, the real home as far as the program knows, where nothing may land.
struct Session {
    Session()
        : folder(bramwick::test::makeTemporaryFolder("screen-reader")),
          home(bramwick::test::makeFolder(folder + "/home")),
          elsewhere(bramwick::test::makeFolder(folder + "/elsewhere")),
          runtime(bramwick::test::makeFolder(folder + "/runtime")) {
        ::chmod(runtime.c_str(), 0700);
    }
    ~Session() {
        program.stop();
        launcher.stop();
        bramwick::test::removeTree(folder);
    }

    // Starts the servers; false when one did not start.
    bool start() {
        if (!display.running() || !bus.running()) return false;
        launcher = Child::start({busLauncher, "--launch-immediately"}, with({"HOME=" + runtime}));
        return true;
    }
    void startProgram(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), BRAMWICK_BINARY);
        program = Child::start(arguments, with({"BRAMWICK_HOME=" + home, "HOME=" + elsewhere,
                                                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}));
    }
    // The session's environment, and `more`.
    std::vector<std::string> with(std::vector<std::string> more) const {
        const std::vector<std::string> session{"DISPLAY=" + display.name,
                                               "DBUS_SESSION_BUS_ADDRESS=" + bus.address,
                                               "XDG_RUNTIME_DIR=" + runtime, "PATH=/usr/bin:/bin"};
        more.insert(more.begin(), session.begin(), session.end());
        return more;
    }
    // A screen-reader client's script from the test data, with `arguments`.
    std::vector<std::string> client(const char* script, std::vector<std::string> arguments,
                                    int limitSeconds) const {
        arguments.insert(arguments.begin(), {"/usr/bin/timeout", std::to_string(limitSeconds),
                                             python, std::string(BRAMWICK_TEST_DATA "/") + script});
        return arguments;
    }

    std::string folder, home, elsewhere, runtime;
    bramwick::test::PrivateDisplay display;
    bramwick::test::PrivateBus bus;
    Child launcher;
    Child program;
};

} // namespace

TEST(ScreenReader, ARowsCardNamesItsCategoryAndItemsAndCancelKeepsEveryFile) {
    if (auto missing = missingTool(); !missing.empty())
        GTEST_SKIP() << missing << " (scripts/install-deps.sh)";

    namespace t = bramwick::test;
    Session s;
    const std::string& home = s.home;
    t::makeFile(home + "/.npm/_cacache/index-v5/aa/entry", 5'000'000);
    t::makeFile(home + "/.npm/_npx/1234/package.json", 2'000'000);
    t::makeFile(home + "/.npm/_logs/debug.log", 1'000'000);
    t::makeFile(home + "/Downloads/old.zip", 100'000);
    ASSERT_TRUE(s.start()) << "Xvfb or dbus-daemon did not start";
    s.startProgram({});
    Child& program = s.program;

    const auto command = s.client("screen_reader.py", {"NPM Cache", "Downloads Folder"}, 120);
    auto walk = t::runProgram(command[0], {command.begin() + 1, command.end()},
                              s.with({"HOME=" + s.runtime}));
    ASSERT_EQ(program.wait(0ms), std::nullopt) << "the program ended early";
    const auto read = nlohmann::json::parse(walk.output, nullptr, false);
    ASSERT_FALSE(read.is_discarded()) << walk.output;
    ASSERT_EQ(walk.status, 0) << walk.output;

    EXPECT_EQ(read["title"], "Clean NPM Cache?");
    EXPECT_EQ(read["cardName"], "Clean NPM Cache?") << "said as the card takes the focus";
    const std::string message = read["message"];
    EXPECT_EQ(message.rfind("3 items, ", 0), 0u) << message;
    const std::string sentence =
        ".\n\nThese will be permanently deleted. They regenerate when needed.";
    EXPECT_TRUE(message.ends_with(sentence)) << message;
    EXPECT_EQ(read["buttons"], (nlohmann::json{"Cancel", "Clean"}));
    EXPECT_EQ(read["cardGone"], true);
    EXPECT_EQ(read["dialogGone"], true);

    // Cancel kept every file.
    for (const char* path : {"/.npm/_cacache/index-v5/aa/entry", "/.npm/_npx/1234/package.json",
                             "/.npm/_logs/debug.log", "/Downloads/old.zip"})
        EXPECT_TRUE(t::exists(home + path)) << path;

    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    EXPECT_EQ(program.wait(10s), 0);
    // Nothing at all went elsewhere than the home given.
    EXPECT_EQ(t::runProgram("/usr/bin/find", {s.elsewhere, "-mindepth", "1"}).output, "");
}

TEST(ScreenReader, EveryControlOfEveryWindowSheetPanelPopoverAndMenuHasItsNameAndChoicesSayWhich) {
    if (auto missing = missingTool(); !missing.empty())
        GTEST_SKIP() << missing << " (scripts/install-deps.sh)";

    namespace t = bramwick::test;
    t::guiApplication(); // the tray's watcher answers in this process's event loop
    Session s;
    const std::string& home = s.home;
    t::makeFile(home + "/.npm/_cacache/index-v5/aa/entry", 5'000'000);
    t::makeFile(home + "/.pnpm-store/v3/files/00/package", 2'000'000); // safe after npm's clean
    t::makeFile(home + "/Downloads/old.zip", 100'000);
    // A Flatpak of the user's installation with its data folder: an application with a leftover.
    t::makeUserFlatpak(home, "org.bramwick.Fixture", "Fixture");

    ASSERT_TRUE(s.start()) << "Xvfb or dbus-daemon did not start";
    // A panel's tray, so the program shows its icon and a click on it opens the panel.
    t::StatusNotifierWatcher tray(s.bus.address);
    ASSERT_TRUE(tray.start(true));
    s.startProgram({"--window"});

    const std::string read = s.folder + "/walk.json";
    Child walk =
        Child::start(s.client("screen_reader_walk.py", {read}, 300), s.with({"HOME=" + s.runtime}));
    std::optional<int> status;
    for (auto end = std::chrono::steady_clock::now() + 310s;
         !(status = walk.wait(0ms)) && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(s.program.wait(0ms), std::nullopt) << "the program ended early";
    const auto walked = nlohmann::json::parse(t::readFile(read), nullptr, false);
    ASSERT_FALSE(walked.is_discarded()) << t::readFile(read);
    EXPECT_EQ(status, 0) << "the walk did not end well: " << walked.dump();

    EXPECT_EQ(walked["visited"], (nlohmann::json{"main window",
                                                 "info popover",
                                                 "Add Folder menu",
                                                 "row menu",
                                                 "clean card",
                                                 "main window with a report",
                                                 "details sheet",
                                                 "item menu",
                                                 "applications sheet",
                                                 "unused-days editor",
                                                 "uninstall sheet",
                                                 "maintenance sheet",
                                                 "memory users sheet",
                                                 "schedule sheet",
                                                 "schedule sheet, daily",
                                                 "history sheet",
                                                 "settings, Cleaning",
                                                 "settings, General",
                                                 "settings, Appearance",
                                                 "tray panel",
                                                 "tray panel, confirming"}));
    for (const auto& control : walked["unnamed"])
        ADD_FAILURE() << "unnamed " << control.get<std::string>();
    for (const auto& problem : walked["problems"])
        ADD_FAILURE() << problem.get<std::string>();

    // The switches turned by their Toggle action, as switch access turns them, were saved.
    EXPECT_EQ(walked["toggled"],
              (nlohmann::json{"NPM Cache", "Also when free space drops below", "Classic"}));
    ASSERT_EQ(::kill(s.program.pid, SIGTERM), 0);
    EXPECT_EQ(s.program.wait(10s), 0);
    const auto saved = nlohmann::json::parse(t::readFile(home + "/.config/bramwick/settings.json"),
                                             nullptr, false);
    ASSERT_TRUE(saved.is_object()) << t::readFile(home + "/.config/bramwick/settings.json");
    EXPECT_EQ(saved.value("autoCleanExcluded", nlohmann::json()), nlohmann::json::array({"npm"}));
    EXPECT_EQ(saved.value("autoCleanOnLowSpace", nlohmann::json()), true);
    EXPECT_EQ(saved.value("skin", nlohmann::json()), "classic");
}
