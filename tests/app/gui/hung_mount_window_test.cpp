// SPDX-License-Identifier: GPL-3.0-or-later
// The windows over a machine where network or FUSE file systems have stopped answering: in the
// home, inside a cache, where the desktop mounts drives and on a share that holds a folder the
// user added. The window keeps answering, its scan ends, Clean All Safe can be used, a move's
// folder dialog says which drive did not answer and closes, a due automatic clean runs, and the
// program on a display looks at those drives in helpers and ends within 3 s of SIGTERM.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/unique_fd.h"
#include "engine/auto_clean.h"
#include "gui_support.h"
#include "journey.h"
#include "platform/drive_probe.h"
#include "sheets/details_sheet.h"
#include "sheets/folder_dialog.h"
#include "sheets/item_table.h"
#include "store/store.h"
#include "support/fixture.h"
#include "support/hung_mount.h"
#include "support/private_display.h"
#include "support/stored_settings.h"

using namespace bramwick;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* desktopUser = "hung-tester";
constexpr unsigned serverLifetime = 90; // every wait on the mounts ends by then, whatever failed

// Whether a mount is at `point`, read from the mount table: a look at the point itself would
// wait on the file system mounted there.
bool mountedAt(const std::string& point) {
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::string id, parent, device, root, at;
        words >> id >> parent >> device >> root >> at;
        if (at == point) return true;
    }
    return false;
}

// The mounts that do not answer, in a mount namespace of the calling process's own: in a drive
// mounted in the home (with a Trash of its own), inside a cache item, as a cache item, directly
// in the home (where every folder dialog opens), where the desktop mounts the user's drives
// (/media/<user>, over a /media of the namespace's own) and a share away from the home that holds
// a folder the user added. None when a mount cannot be made here.
struct HungMounts {
    std::vector<std::unique_ptr<test::HungMount>> mounts;
    std::string mediaName = "nas";
    std::string media = std::string("/media/") + desktopUser + "/" + mediaName;

    bool make(const std::string& home, const std::string& elsewhere) {
        if (::mount("tmpfs", "/media", "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") != 0)
            return false;
        for (const std::string& point :
             {home + "/mnt/nas", home + "/.cache/tool/nas", home + "/.cache/nas", home + "/remote",
              media, elsewhere + "/nas"}) {
            mounts.push_back(std::make_unique<test::HungMount>(point, serverLifetime));
            if (!mounts.back()->mounted()) return false;
        }
        return true;
    }
};

// The longest time the window's thread went without turning its event loop, as a thread of its
// own sees it, so that a wait of the window's thread shows even while it lasts.
class Heartbeat {
  public:
    Heartbeat() : watcher_([this] { watch(); }) {
        QObject::connect(&beat_, &QTimer::timeout, [this] { last_ = now(); });
        beat_.start(10);
    }
    ~Heartbeat() {
        stop_ = true;
        watcher_.join();
    }
    // The longest pause since the last call, in ms.
    long long longestPause() { return longest_.exchange(0); }

  private:
    static long long now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   Clock::now().time_since_epoch())
            .count();
    }
    void watch() {
        while (!stop_) {
            std::this_thread::sleep_for(5ms);
            long long pause = now() - last_;
            if (pause > longest_) longest_ = pause;
            // Said as it happens: a window frozen for good never gets to say it otherwise.
            if (pause > 10'000 && !frozenSaid_.exchange(true)) {
                std::puts("frozen yes");
                std::fflush(stdout);
            }
        }
    }

    QTimer beat_;
    std::atomic<long long> last_ = now();
    std::atomic<long long> longest_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> frozenSaid_ = false;
    std::thread watcher_;
};

// Settings in which the user added a folder on the share mounted in `elsewhere` to Review,
// while the share still answered.
void addFolderOnTheShare(const std::string& settingsFile, const std::string& elsewhere) {
    test::makeFolder(Paths::parent(settingsFile));
    std::ofstream(settingsFile) << R"({"customFolders": [{"id":"custom-1","path":")" << elsewhere
                                << R"(/nas/Backups","level":"Yellow Warning"}]})";
}

void say(const std::string& key, const std::string& value) {
    std::printf("%s %s\n", key.c_str(), value.c_str());
    std::fflush(stdout);
}

// The real main window over the real store, in a process with a mount namespace of its own.
// `arguments` names a folder away from the home, for one of the mounts. It says, a line each,
// what the test asserts on.
int windowOverHungMounts(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1 || !test::enterPrivateMounts()) return 77;
    const std::string home = test::home();
    const std::string& elsewhere = arguments[0];
    test::makeFile(home + "/.cache/tool/data.bin", 100'000);
    test::makeFile(home + "/.local/share/Trash/files/old.txt", 5'000);
    test::makeFile(home + "/Downloads/old.zip", 100'000);
    HungMounts hung;
    if (!hung.make(home, elsewhere)) return 78;
    ::setenv("USER", desktopUser, 1);
    addFolderOnTheShare(home + "/.config/bramwick/window-settings.json", elsewhere);
    test::guiApplication();
    Heartbeat heartbeat;

    QElapsedTimer clock;
    clock.start();
    test::RealWindow w;
    say("scan", std::to_string(w.store().lastScan().has_value() ? clock.elapsed() : -1));
    say("pause", std::to_string(heartbeat.longestPause()));
    for (const QString& text : test::shownTexts(w.window()))
        if (text.contains("Measuring")) say("measuring", text.toStdString());
    QAbstractButton* cleanAllSafe = test::buttonNamed(w.window(), "Clean All Safe");
    say("clean-all-safe", cleanAllSafe && cleanAllSafe->isEnabled() ? "enabled" : "disabled");
    // The Trash and the folder on the share each name the drive that did not answer.
    for (const char* id : {Store::trashId, "custom-1"})
        if (const auto* state = w.store().state(id))
            for (const ScanItem& item : state->items)
                if (item.note && item.note->find("did not answer") != std::string::npos)
                    say(std::string(id) + "-note", *item.note);

    // A move's folder dialog: it opens on the home, lists the drive there without looking at
    // it, says that drive and the one where the desktop mounts drives did not answer once asked
    // to show them, and closes.
    test::click(test::buttonNamed(w.window(), "Details of Downloads Folder"));
    DetailsSheet* sheet = w.detailsSheet();
    if (sheet && test::clickRow(*sheet->table(), "old.zip")) {
        test::click(test::buttonNamed(sheet, "Move to\u2026"));
        QPointer<FolderDialog> dialog = sheet->moveDialog();
        say("dialog", dialog ? dialog->folder() : "none");
        auto* folders = dialog ? dialog->findChild<QListWidget*>("listView") : nullptr;
        auto* places = dialog ? dialog->findChild<QListWidget*>("places") : nullptr;
        for (auto [list, name] : {std::pair{folders, QString("remote")},
                                  std::pair{places, QString::fromStdString(hung.mediaName)}}) {
            const auto found =
                list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>{};
            if (found.isEmpty()) {
                say("not-listed", name.toStdString());
                continue;
            }
            clock.restart();
            emit list->itemActivated(found.front());
            QMessageBox* note = nullptr;
            test::RealWindow::waitUntil(
                [&] {
                    return (note = dialog->findChild<QMessageBox*>("folderProblem")) != nullptr;
                },
                10'000);
            say("unanswered",
                note ? std::to_string(clock.elapsed()) + " " + note->text().toStdString() : "-1");
            if (note) note->done(QMessageBox::Ok);
            test::RealWindow::waitUntil([&] { return !dialog->findChild<QMessageBox*>(); }, 2'000);
        }
        say("shown", dialog ? dialog->folder() : "none");
        if (dialog) dialog->reject();
        test::RealWindow::waitUntil([&] { return !dialog; }, 5'000);
        say("dialog-closed", dialog ? "no" : "yes");
        sheet->close();
    }
    say("pause", std::to_string(heartbeat.longestPause()));

    // The automatic clean is due; the minute's check of the disk finds it so.
    AutoClean::setSchedule(AutoClean::Schedule::daily, w.settings());
    AutoClean::setLastRun(std::chrono::system_clock::now() - 72h, w.settings());
    clock.restart();
    auto tick = w.store().diskTick();
    const bool ran =
        test::RealWindow::waitUntil([&] { return w.store().lastAutoClean().has_value(); }, 30'000);
    w.waitUntilIdle(30'000);
    say("automatic", ran ? std::to_string(clock.elapsed()) : "-1");
    say("pause", std::to_string(heartbeat.longestPause()));
    say("cache-file", test::exists(home + "/.cache/tool/data.bin") ? "kept" : "gone");
    say("inside-mount", mountedAt(home + "/.cache/tool/nas") ? "kept" : "gone");
    return 0;
}

test::Role windowRole("window-over-hung-mounts", windowOverHungMounts);

// Whether the program `pid` has a helper looking at a drive (DriveProbe) running now.
bool looksAtADrive(pid_t pid) {
    UniqueDir proc(::opendir("/proc"));
    while (dirent* entry = proc ? ::readdir(proc.get()) : nullptr) {
        const std::string task = std::string("/proc/") + entry->d_name;
        std::ifstream stat(task + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid …": the name may hold anything but the last ")".
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent != pid) continue;
        std::string arguments = test::readFile(task + "/cmdline");
        if (arguments.find(DriveProbe::flag) != std::string::npos) return true;
    }
    return false;
}

// The program on a display of its own, in a mount namespace with the mounts that do not answer,
// ended with SIGTERM twice: while it waits for its helpers' first answer, and once they have been
// given up on (they stay, stuck, until the drive answers). Says, a line each, how long each end
// took, or that it did not end.
int programOverHungMounts(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1 || !test::enterPrivateMounts()) return 77;
    const std::string home = test::home();
    const std::string& elsewhere = arguments[0];
    test::makeFile(home + "/.cache/tool/data.bin", 100'000);
    addFolderOnTheShare(home + "/.config/bramwick/settings.json", elsewhere);
    test::PrivateDisplay display;
    if (!display.running()) return 79;
    // Declared before the mounts, so it is ended after they are gone, when nothing holds it.
    test::ChildProcess program;
    HungMounts hung;
    if (!hung.make(home, elsewhere)) return 78;
    for (const char* moment : {"probing", "given-up"}) {
        program = test::ChildProcess::start({BRAMWICK_BINARY},
                                            {"DISPLAY=" + display.name, "BRAMWICK_HOME=" + home,
                                             "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + home,
                                             std::string("USER=") + desktopUser});
        // Its first look at the drives, or what stands for it in a program that makes none.
        const auto started = Clock::now();
        bool looked = false;
        while (!(looked = looksAtADrive(program.pid)) && Clock::now() - started < 15s)
            std::this_thread::sleep_for(5ms);
        say("looked", looked ? "yes" : "no");
        if (std::string(moment) == "given-up") std::this_thread::sleep_for(4s);
        const auto asked = Clock::now();
        ::kill(program.pid, SIGTERM);
        const auto ended = program.wait(10s);
        say(std::string("sigterm-") + moment,
            ended ? std::to_string(
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked)
                            .count())
                  : "-1");
        if (!ended) break; // stuck until the drives go
    }
    return 0;
}

test::Role programRole("program-over-hung-mounts", programOverHungMounts);

std::map<std::string, std::vector<std::string>> saidLines(const std::string& output) {
    std::map<std::string, std::vector<std::string>> said;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (auto space = line.find(' '); space != std::string::npos)
            said[line.substr(0, space)].push_back(line.substr(space + 1));
    return said;
}

} // namespace

TEST(HungMountWindow, TheWindowAnswersItsScanEndsAndADueAutomaticCleanRuns) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    const std::string home = test::makeTemporaryFolder("hung-window-home");
    const std::string elsewhere = test::makeTemporaryFolder("hung-elsewhere");
    auto run = test::runRole("window-over-hung-mounts", {elsewhere}, {"BRAMWICK_HOME=" + home});
    test::removeTree(home);
    test::removeTree(elsewhere);
    if (run.status == 77) GTEST_SKIP() << "no private mount namespace here";
    if (run.status == 78) GTEST_SKIP() << "no FUSE here (/dev/fuse), or no /media";
    ASSERT_EQ(run.status, 0) << run.output;
    std::cout << run.output;
    auto said = saidLines(run.output);
    EXPECT_FALSE(said.contains("frozen")) << "the window's thread waited 10 s or more";
    ASSERT_EQ(said["scan"].size(), 1u);
    const long scan = std::stol(said["scan"][0]);
    EXPECT_GE(scan, 0) << "the first scan did not end";
    EXPECT_LT(scan, 20'000);
    // A look at a drive made on the window's thread would hold it 2 s at least.
    for (const auto& pause : said["pause"])
        EXPECT_LT(std::stol(pause), 1'500) << "the window did not answer for that long (ms)";
    EXPECT_EQ(said["measuring"], std::vector<std::string>{});
    EXPECT_EQ(said["clean-all-safe"], std::vector<std::string>{"enabled"});
    // Each row says which drive did not answer.
    const auto& notes = said["trash-note"];
    EXPECT_NE(std::find(notes.begin(), notes.end(),
                        "The drive at ~/mnt/nas did not answer; its Trash was not measured"),
              notes.end());
    EXPECT_EQ(said["custom-1-note"],
              std::vector<std::string>{"The drive at " + elsewhere + "/nas did not answer; " +
                                       elsewhere + "/nas/Backups was not measured"});
    // The folder dialog opened on the home, not on the drive that does not answer; asked to
    // show either drive, it said within a few seconds that it did not answer, and closed.
    EXPECT_EQ(said["dialog"], std::vector<std::string>{home});
    EXPECT_EQ(said["not-listed"], std::vector<std::string>{});
    ASSERT_EQ(said["unanswered"].size(), 2u);
    for (const auto& unanswered : said["unanswered"]) {
        EXPECT_LT(std::stol(unanswered), 5'000) << unanswered;
        EXPECT_NE(unanswered.find(" The drive holding "), std::string::npos) << unanswered;
    }
    EXPECT_EQ(said["shown"], std::vector<std::string>{home});
    EXPECT_EQ(said["dialog-closed"], std::vector<std::string>{"yes"});
    ASSERT_EQ(said["automatic"].size(), 1u);
    EXPECT_GE(std::stol(said["automatic"][0]), 0) << "the due automatic clean did not run";
    EXPECT_EQ(said["cache-file"], std::vector<std::string>{"gone"});
    EXPECT_EQ(said["inside-mount"], std::vector<std::string>{"kept"});
}

TEST(HungMountWindow, SigtermEndsTheProgramOnADisplayWithin3Seconds) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    if (!test::PrivateDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string home = test::makeTemporaryFolder("hung-program-home");
    const std::string elsewhere = test::makeTemporaryFolder("hung-elsewhere");
    auto run = test::runRole("program-over-hung-mounts", {elsewhere}, {"BRAMWICK_HOME=" + home});
    test::removeTree(home);
    test::removeTree(elsewhere);
    if (run.status == 77) GTEST_SKIP() << "no private mount namespace here";
    if (run.status == 78) GTEST_SKIP() << "no FUSE here (/dev/fuse), or no /media";
    ASSERT_NE(run.status, 79) << "Xvfb did not start";
    ASSERT_EQ(run.status, 0) << run.output;
    std::cout << run.output;
    auto said = saidLines(run.output);
    // Each run looked at the drives in a helper, as the program must, or it could not measure
    // one that answers.
    EXPECT_EQ(said["looked"], (std::vector<std::string>{"yes", "yes"}));
    for (const char* moment : {"sigterm-probing", "sigterm-given-up"}) {
        ASSERT_EQ(said[moment].size(), 1u) << moment;
        const long took = std::stol(said[moment][0]);
        EXPECT_GE(took, 0) << moment << ": it did not end";
        EXPECT_LT(took, 3'000) << moment;
    }
}
