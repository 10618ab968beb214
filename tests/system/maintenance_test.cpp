// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/edition.h"
#include "base/text.h"
#include "support/fixture.h"
#include "support/system_tree.h"
#include "system/maintenance.h"

using namespace bramwick;
using Commands = std::vector<std::vector<std::string>>;

namespace {

// Answers each tool with its recorded output and counts the runs.
struct Tools {
    // Answers are keyed by the tool name, the first argument. A status of -99 marks a tool whose
    // launch throws instead of returning.
    std::map<std::string, Shell::Result> answers;
    // Entries in `ran` and `limits` are appended in pairs, so the same index gives a call's
    // arguments and its timeout.
    std::vector<std::vector<std::string>> ran;
    std::vector<double> limits;
    Shell::Runner runner() {
        // The runner captures `this`, so the Tools must outlive every Probes made from it;
        // FakeSystem holds both.
        return [this](const std::vector<std::string>& arguments, double timeout) -> Shell::Result {
            ran.push_back(arguments);
            limits.push_back(timeout);
            auto found = answers.find(arguments.at(0));
            // A tool with no recorded answer gets status 127 and env's "No such file" text, as
            // running a missing program through /usr/bin/env gives.
            if (found == answers.end())
                return {127, "/usr/bin/env: '" + arguments[0] + "': No such file or directory\n"};
            if (found->second.status == -99) throw std::runtime_error("cannot launch");
            return found->second;
        };
    }
};

// Two mountinfo lines: the root on ext4 (the filesystem type follows " - ") and /proc. Several
// cases append to it or replace it.
const char* ext4Root = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "23 22 0:5 / /proc rw shared:2 - proc proc rw\n";

// A system made of fixture files: its /proc, /run, /etc… under a root, its tools (empty
// scripts) in a folder that stands for the search path, and the home of this test binary.
struct FakeSystem {
    test::SystemTree tree;
    Tools tools;
    std::vector<RunningApplication> running;

    // The home is cleared both when the system is made and when it goes, so home files from one
    // case never reach the next.
    FakeSystem() { test::clearHome(); }
    ~FakeSystem() { test::clearHome(); }

    // An empty script with mode 0755 under /tools, the second folder of the search path, is enough
    // for a tool to count as installed.
    void tool(const std::string& name) {
        tree.write("/tools/" + name, "#!/bin/sh\n");
        ::chmod((tree.root() + "/tools/" + name).c_str(), 0755);
    }
    // A file of the system ("/run/…") or, beginning with "~/", of the home.
    void file(const std::string& path, const std::string& contents = "") {
        // Any path without "~/" goes into the fake system tree.
        if (!path.starts_with("~/")) return tree.write(path, contents);
        // `substr(1)` keeps the slash: "~/.thunderbird/x" becomes home + "/.thunderbird/x".
        const std::string full = test::makeFile(test::home() + path.substr(1), 0);
        std::ofstream(full, std::ios::binary | std::ios::trunc) << contents;
    }
    Maintenance::Probes probes() {
        Maintenance::Probes p;
        p.root = tree.root();
        // The first folder of the search path does not exist, so a tool lookup has to pass over a
        // missing entry and find the tool in the second.
        p.searchPath = tree.root() + "/no-such-folder:" + tree.root() + "/tools";
        p.runner = tools.runner();
        // The list is read at each call, not copied now, so setting `running` after `probes()`
        // still changes what earlier probes see; the mail test relies on this.
        p.applications = [this] { return running; };
        return p;
    }
    // Tasks are built anew from the files present at each call, which is why tests call `tasks()`
    // again after writing files.
    std::vector<MaintenanceTask> tasks() { return Maintenance::all(probes()); }
};

// This returns a reference into `tasks`, so the vector must outlive it. An unknown id throws and
// fails the test with the id named.
const MaintenanceTask& task(const std::vector<MaintenanceTask>& tasks, const std::string& id) {
    for (const auto& t : tasks)
        if (t.id == id) return t;
    throw std::runtime_error("no task " + id);
}

} // namespace

TEST(Maintenance, TheNineTasksKeepTheirOrder) {
    FakeSystem system;
    std::vector<std::string> ids;
    for (const auto& t : system.tasks())
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"malware", "memory-purge", "logs", "snapshots", "dns",
                                             "launch-services", "mail-index", "spotlight",
                                             "verify-disk"}));
}

// Each task is offered where its tool is installed and has something to act on, and runs the
// commands of the tool that is there.
TEST(Maintenance, WhatEachSystemOffersAndTheCommandsItRuns) {
    const std::string home = test::home();
    struct Case {
        const char* system;
        std::vector<std::string> tools;
        std::vector<std::pair<std::string, std::string>> files;
        // Only available tasks appear, even those with no commands, such as "malware",
        // "memory-purge" and a "verify-disk" whose tool is missing. Among the cases, both DNS
        // sockets present picks resolvectl, the nscd socket alone picks nscd, and an XFS mount
        // listed after the ext4 one decides the root.
        std::map<std::string, Commands> offered; // available task → its commands
    } cases[] = {
        {"nothing to read and no tools", {}, {}, {}},
        {"a stock Debian desktop",
         {"apt-get", "journalctl", "logrotate", "update-desktop-database", "update-mime-database"},
         {{"/etc/logrotate.conf", ""},
          {"/run/systemd/journal/socket", ""},
          {"/proc/meminfo", "MemTotal: 100 kB\nCached: 50 kB\n"},
          {"/sys/module/apparmor/parameters/enabled", "Y\n"},
          {"/proc/self/mountinfo", ext4Root},
          {"~/.local/share/applications/editor.desktop", "[Desktop Entry]\n"}},
         {{"malware", {}},
          {"memory-purge", {}},
          {"logs", {{"logrotate", "/etc/logrotate.conf"}, {"journalctl", "--rotate"}}},
          {"launch-services", {{"update-desktop-database", home + "/.local/share/applications"}}},
          {"verify-disk", {}}}},
        {"tools whose services do not run, or have nothing to act on",
         {"journalctl", "resolvectl", "nscd", "snapper", "tracker3", "balooctl", "sqlite3",
          "btrfs"},
         {{"/etc/snapper/configs/home", "SUBVOLUME=\"/home\"\n"},
          {"/usr/libexec/tracker3/reset", ""},
          {"~/.thunderbird/profiles.ini", ""}},
         {}},
        {"systemd-resolved runs (nscd too)",
         {"resolvectl", "nscd"},
         {{"/run/systemd/resolve/io.systemd.Resolve", ""}, {"/run/nscd/socket", ""}},
         {{"dns", {{"resolvectl", "flush-caches"}}}}},
        {"nscd runs",
         {"resolvectl", "nscd"},
         {{"/run/nscd/socket", ""}},
         {{"dns", {{"nscd", "--invalidate=hosts"}}}}},
        {"logrotate without the journal",
         {"logrotate", "journalctl"},
         {{"/etc/logrotate.conf", ""}},
         {{"logs", {{"logrotate", "/etc/logrotate.conf"}}}}},
        {"a btrfs root that snapper manages",
         {"snapper", "btrfs"},
         {{"/etc/snapper/configs/root", "SUBVOLUME=\"/\"\nFSTYPE=\"btrfs\"\n"},
          {"/proc/self/mountinfo", "22 1 0:30 /@ / rw - btrfs /dev/sda2 rw\n"}},
         {{"snapshots",
           {{"snapper", "--config", "root", "cleanup", "number"},
            {"snapper", "--config", "root", "cleanup", "timeline"}}},
          {"verify-disk", {{"btrfs", "scrub", "start", "-B", "-r", "/"}}}}},
        {"an XFS root mounted over an ext4 one",
         {"xfs_scrub"},
         {{"/proc/self/mountinfo", std::string(ext4Root) + "40 1 8:2 / / rw - xfs /dev/sda2 rw\n"}},
         {{"verify-disk", {{"xfs_scrub", "-n", "/"}}}}},
        {"a btrfs root without the btrfs tool",
         {},
         {{"/proc/self/mountinfo", "22 1 0:30 /@ / rw - btrfs /dev/sda2 rw\n"}},
         {{"verify-disk", {}}}},
        {"GNOME's and KDE's indexes, and the mail of Thunderbird and Evolution",
         {"tracker3", "balooctl", "sqlite3"},
         {{"/usr/libexec/tracker3/reset", ""},
          {"~/.cache/tracker3/files/meta.db", "x"},
          {"~/.local/share/baloo/index", "x"},
          {"~/.thunderbird/ab12.default/global-messages-db.sqlite", "x"},
          {"~/.local/share/evolution/mail/local/folders.db", "x"}},
         {{"spotlight",
           {{"tracker3", "reset", "--filesystem"},
            {"tracker3", "daemon", "--start"},
            {"balooctl", "purge"}}},
          {"mail-index",
           {{"sqlite3", home + "/.thunderbird/ab12.default/global-messages-db.sqlite", "VACUUM;"},
            {"sqlite3", home + "/.local/share/evolution/mail/local/folders.db", "VACUUM;"}}}}},
        {"the user's own file types beside the entries",
         {"update-desktop-database", "update-mime-database"},
         {{"~/.local/share/applications/a.desktop", ""},
          {"~/.local/share/mime/packages/a.xml", ""}},
         {{"launch-services",
           {{"update-desktop-database", home + "/.local/share/applications"},
            {"update-mime-database", home + "/.local/share/mime"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        // A fresh system for each case, so tools and files from earlier cases are gone.
        FakeSystem system;
        for (const auto& tool : c.tools)
            system.tool(tool);
        for (const auto& [path, contents] : c.files)
            system.file(path, contents);
        std::map<std::string, Commands> offered;
        for (const auto& t : system.tasks()) {
            if (!t.isAvailable()) continue;
            offered[t.id] = t.commands();
            EXPECT_FALSE(t.name.empty() || t.detail.empty()) << t.id;
            // Whatever runs says what it costs, and what changes the system asks first.
            if (!t.commands().empty()) {
                EXPECT_FALSE(t.cost.empty()) << t.id;
                const bool admin =
                    t.id == "logs" || t.id == "snapshots" || t.id == "dns" || t.id == "verify-disk";
                EXPECT_EQ(t.needsPassword, admin) << t.id;
            }
        }
        // Comparing the whole map checks the set of offered ids together with each command list in
        // its order.
        EXPECT_EQ(offered, c.offered);
    }
}

TEST(Maintenance, TheRowsSayWhatTheyFound) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    FakeSystem system;
    system.tool("journalctl");
    system.file("/run/systemd/journal/socket");
    system.tree.write("/var/log/journal/abc/system.journal", std::string(40'000, 'j'));
    system.tree.write("/var/log/syslog", std::string(50'000, 's')); // the live log: not old
    // The live syslog is not counted, while syslog.1 and history.log.2.gz are: 8192 + 8192 = 16384
    // bytes, shown as "16 KB".
    system.tree.write("/var/log/syslog.1", std::string(8'192, 'o'));
    system.tree.write("/var/log/apt/history.log.2.gz", std::string(8'192, 'o'));
    system.tree.write("/proc/self/mountinfo", ext4Root);
    system.tool("update-desktop-database");
    auto tasks = system.tasks();

    auto logs = task(tasks, "logs").measure();
    ASSERT_TRUE(logs);
    EXPECT_TRUE(logs->starts_with("The journal holds ")) << *logs;
    EXPECT_TRUE(logs->ends_with(" \u00B7 old logs in /var/log hold 16 KB")) << *logs;

    EXPECT_EQ(task(tasks, "launch-services").measure(),
              "Nothing of your own to rebuild: you have no desktop entries or file types of your "
              "own");
    // Only the two .desktop files count; mimeinfo.cache sits in the same folder but is not an
    // entry, so the text says 2.
    test::makeFile(test::home() + "/.local/share/applications/a.desktop", 1);
    test::makeFile(test::home() + "/.local/share/applications/b.desktop", 1);
    test::makeFile(test::home() + "/.local/share/applications/mimeinfo.cache", 1);
    EXPECT_EQ(task(system.tasks(), "launch-services").measure(), "2 desktop entries of your own");

    // An ext4 disk is listed with the reason it is not checked, and nothing to run.
    const auto& verify = task(tasks, "verify-disk");
    // An ext4 root still makes the task available, but with no commands, no cost and no password,
    // only a reason.
    EXPECT_TRUE(verify.commands().empty());
    EXPECT_TRUE(verify.cost.empty());
    EXPECT_FALSE(verify.needsPassword);
    ASSERT_TRUE(verify.measure());
    EXPECT_TRUE(verify.measure()->starts_with("Not offered here: ext4 can be checked only while it "
                                              "is not mounted"))
        << *verify.measure();

    system.tool("snapper");
    system.file("/etc/snapper/configs/root", "SUBVOLUME=\"/\"\n");
    EXPECT_FALSE(task(system.tasks(), "snapshots").measure()) << "no /.snapshots to count";
    // Two numbered folders count as snapshots; grub-snapshot.cfg, a plain file beside them, does
    // not, which gives "2 snapshots".
    system.tree.write("/.snapshots/1/info.xml", "");
    system.tree.write("/.snapshots/2/info.xml", "");
    system.tree.write("/.snapshots/grub-snapshot.cfg", "");
    EXPECT_EQ(task(system.tasks(), "snapshots").measure(), "2 snapshots of the root file system");
}

TEST(Maintenance, WhatProtectsTheSystem) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The file's access and modification times are both set to 10:00 UTC on the given day of May
    // 2024: `tm_year` counts from 1900 and `tm_mon` from 0.
    auto stamp = [](FakeSystem& system, const std::string& path, int day) {
        system.tree.write(path, "");
        struct tm when {};
        when.tm_year = 124, when.tm_mon = 4, when.tm_mday = day, when.tm_hour = 10;
        // `timegm` reads `when` as UTC, and TZ=UTC above makes the code under test format the same
        // day, so day 2 prints as "05/02/24".
        timeval times[2] = {{::timegm(&when), 0}, {::timegm(&when), 0}};
        ::utimes((system.tree.root() + path).c_str(), times);
    };
    struct Case {
        const char* what;
        std::vector<std::string> tools;
        std::vector<std::pair<std::string, std::string>> files;
        // `listsFetched` stamps apt's update-success file on May 2; `clamav` stamps daily.cld on
        // May 3.
        bool listsFetched, clamav;
        // In the third case, 10periodic turns unattended upgrades off, and 20auto-upgrades has
        // that line commented out and then turns them on. The expected text shows the later
        // setting winning and the "//" line ignored.
        const char* expected; // the date in the C locale's format, in which the tests run
    } cases[] = {
        {"nothing known",
         {},
         {},
         false,
         false,
         "Cannot tell how this system gets its security updates"},
        {"apt alone, AppArmor off",
         {"apt-get"},
         {{"/sys/module/apparmor/parameters/enabled", "N\n"}},
         true,
         false,
         "Security updates install when you update \u00B7 package lists fetched 05/02/24 \u00B7 "
         "APPARMOR IS OFF"},
        {"unattended upgrades on, the last setting winning",
         {"apt-get", "unattended-upgrade"},
         {{"/etc/apt/apt.conf.d/10periodic", "APT::Periodic::Unattended-Upgrade \"0\";\n"},
          {"/etc/apt/apt.conf.d/20auto-upgrades",
           "// APT::Periodic::Unattended-Upgrade \"0\";\nAPT::Periodic::Unattended-Upgrade "
           "\"1\";\n"},
          {"/sys/module/apparmor/parameters/enabled", "Y\n"}},
         false,
         true,
         "Security updates install on their own \u00B7 AppArmor on \u00B7 ClamAV definitions of "
         "05/03/24"},
        {"unattended upgrades installed but off",
         {"unattended-upgrade"},
         {{"/etc/apt/apt.conf.d/20auto-upgrades", "APT::Periodic::Unattended-Upgrade \"0\";\n"}},
         false,
         false,
         "Automatic security updates are off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        for (const auto& tool : c.tools)
            system.tool(tool);
        for (const auto& [path, contents] : c.files)
            system.file(path, contents);
        if (c.listsFetched) stamp(system, "/var/lib/apt/periodic/update-success-stamp", 2);
        if (c.clamav) stamp(system, "/var/lib/clamav/daily.cld", 3);
        // The status function and the malware task's measure must give the same text.
        EXPECT_EQ(Maintenance::protectionStatus(system.probes()), c.expected);
        EXPECT_EQ(task(system.tasks(), "malware").measure(), c.expected);
    }
}

TEST(Maintenance, WhatAMemoryPurgeWouldReallyDrop) {
    FakeSystem system;
    // With no /proc/meminfo there is nothing to report and the task is not offered.
    EXPECT_FALSE(Maintenance::purgeReality(system.probes()));
    EXPECT_FALSE(task(system.tasks(), "memory-purge").isAvailable());
    system.file("/proc/meminfo", "MemTotal: 16000000 kB\nCached: 0 kB\n");
    // Cached 0 still gives a sentence, with the zero spelled out.
    EXPECT_EQ(Maintenance::purgeReality(system.probes()),
              "Would drop Zero KB of page cache that programs read straight back from disk");
    // 3 GB of cache of which 1 GB is tmpfs and 0.5 GB not yet written: 1.5 GB is dropped.
    system.file("/proc/meminfo", "MemTotal: 16000000 kB\nBuffers: 976562 kB\n"
                                 "Cached: 1953125 kB\nSwapCached: 9999999 kB\n"
                                 "Shmem: 976563 kB\nDirty: 400000 kB\nWriteback: 88281 kB\n"
                                 "SReclaimable: 292969 kB\nZswap: 0 kB\n");
    // The 400 MB the compressor holds matches the third field of mm_stat.
    system.file("/sys/block/zram0/mm_stat", "900000000 300000000 400000000 0 0 0 0\n");
    system.file("/proc/vmstat", "pswpin 1\npswpout 2\n");
    EXPECT_EQ(Maintenance::purgeReality(system.probes()),
              "Would drop 1.5 GB of page cache that programs read straight back from disk, "
              "and 300 MB of the kernel's caches of file names and inodes \u00B7 cannot touch the "
              "1 GB in tmpfs and shared memory \u00B7 cannot touch the 400 MB the compressor "
              "holds");
    EXPECT_TRUE(task(system.tasks(), "memory-purge").isAvailable());
}

TEST(Maintenance, MailIndexesAreTheClientsOwnFilesOnly) {
    FakeSystem system;
    system.tool("sqlite3");
    const std::string home = test::home();
    // The tasks are made before any index exists, yet the same `mailIndex` object turns available
    // below, so availability and measure look at the home at each call.
    const auto tasks = system.tasks();
    const auto& mailIndex = task(tasks, "mail-index");
    EXPECT_FALSE(mailIndex.isAvailable()) << "no mail client's index";
    EXPECT_TRUE(mailIndex.commands().empty());
    EXPECT_FALSE(mailIndex.measure());

    // A Thunderbird profile inside a Flatpak's ~/.var/app folder counts as its index.
    const std::string flatpak =
        test::makeFile(home + "/.var/app/org.mozilla.Thunderbird/.thunderbird/x.default/"
                              "global-messages-db.sqlite",
                       40'000);
    test::makeFile(home + "/.cache/evolution/mail/1234/folders.db", 40'000);
    // Links lead to another program's database: never compacted.
    const std::string other = test::makeFile(home + "/other.db", 40'000);
    test::makeFolder(home + "/.thunderbird/linked.default");
    test::makeLink(other, home + "/.thunderbird/linked.default/global-messages-db.sqlite");
    test::makeFile(home + "/elsewhere/global-messages-db.sqlite", 40'000);
    test::makeLink(home + "/elsewhere", home + "/.thunderbird/moved.default");
    EXPECT_EQ(Maintenance::mailIndexes(),
              (std::vector<std::string>{flatpak, home + "/.cache/evolution/mail/1234/folders.db"}));
    EXPECT_TRUE(mailIndex.isAvailable());
    auto size = mailIndex.measure();
    ASSERT_TRUE(size);
    // No "·" part when no mail client is open.
    EXPECT_EQ(size->find("\u00B7"), std::string::npos);

    // Open, by its desktop id or by its program: the index is left alone.
    RunningApplication thunderbird;
    // Matching by executable path alone is enough for Thunderbird.
    thunderbird.executablePath = "/usr/lib/thunderbird/thunderbird-bin";
    system.running = {thunderbird};
    EXPECT_EQ(mailIndex.measure(), *size + " \u00B7 quit Thunderbird first");
    int asked = 0;
    // The copy counts calls to `commands`; `asked` staying 0 shows that `run` refuses before it
    // even asks for the commands, and no tool was launched.
    MaintenanceTask counted = mailIndex;
    counted.commands = [&] {
        ++asked;
        return mailIndex.commands();
    };
    EXPECT_EQ(Maintenance::run(counted, system.probes()),
              (Maintenance::Result{false, "Thunderbird is open. Quit Thunderbird and run this "
                                          "again \u2014 the index cannot be rewritten while "
                                          "Thunderbird holds it."}));
    RunningApplication evolution;
    // Evolution is found by its desktop id alone.
    evolution.bundleIdentifier = "org.gnome.Evolution";
    system.running = {evolution};
    EXPECT_EQ(Maintenance::openMailClient(system.probes()), "Evolution");
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(system.tools.ran.empty());
}

TEST(Maintenance, TheActionsNotOffered) {
    FakeSystem system;
    auto retired = Maintenance::retired(system.probes());
    // The four retired actions come in this order. The first one's text depends on whether the
    // periodic folders exist.
    ASSERT_EQ(retired.size(), 4u);
    EXPECT_EQ(retired[0].name, "Run the periodic maintenance scripts");
    EXPECT_EQ(retired[1].name, "Scan for malware");
    EXPECT_EQ(retired[2].name, "Repair disk permissions");
    EXPECT_EQ(retired[3].name, "Free up RAM");
    EXPECT_TRUE(retired[0].why.starts_with("This system keeps no daily, weekly and monthly"));
    // One job in each of the three cron folders makes the periodic scripts exist.
    for (const char* folder : {"/etc/cron.daily", "/etc/cron.weekly", "/etc/cron.monthly"})
        system.file(std::string(folder) + "/logrotate");
    EXPECT_TRUE(Maintenance::periodicExists(system.probes()));
    EXPECT_TRUE(Maintenance::retired(system.probes())[0].why.starts_with(
        "The daily, weekly and monthly jobs in /etc/cron.daily"));
}

TEST(Maintenance, RunningATaskWithoutPassword) {
    // A task with only an id and commands; the id is one of the tasks that need no password.
    auto taskOf = [](Commands commands) {
        MaintenanceTask t;
        t.id = "launch-services";
        t.commands = [commands] { return commands; };
        return t;
    };
    struct Case {
        std::map<std::string, Shell::Result> answers;
        Commands commands;
        Maintenance::Result expected;
        int runs;
    } cases[] = {
        {{}, {}, {false, "Nothing was run: there was nothing left for it to act on."}, 0},
        {{{"a", {0, "  first\n"}}, {"b", {0, "second\n\n"}}},
         {{"a"}, {"b"}},
         {true, "first\nsecond"},
         2},
        {{{"a", {0, "one"}}, {"b", {3, "two "}}, {"c", {0, "three"}}},
         {{"a"}, {"b"}, {"c"}},
         {false, "onetwo"},
         2},
        {{{"a", {-1, "partial\nStopped after 600 seconds."}}},
         {{"a"}, {"b"}},
         {false, "partial\nStopped after 600 seconds."},
         1},
        {{{"a", {-99, ""}}}, {{"a"}}, {false, "\nCouldn't run a."}, 1},
        {{{"a", {0, "ok "}}, {"b", {-99, ""}}}, {{"a"}, {"b"}}, {false, "ok \nCouldn't run b."}, 2},
        {{{"a", {0, "ok"}}}, {{"a"}, {}}, {false, "ok\nCouldn't run the command."}, 1},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        for (const char* tool : {"a", "b", "c"})
            system.tool(tool);
        system.tools.answers = c.answers;
        EXPECT_EQ(Maintenance::run(taskOf(c.commands), system.probes()), c.expected);
        EXPECT_EQ(static_cast<int>(system.tools.ran.size()), c.runs);
        // Each command without the password gets 600 seconds.
        for (double limit : system.tools.limits)
            EXPECT_EQ(limit, 600);
    }
}

TEST(Maintenance, RunningATaskWithThePassword) {
    MaintenanceTask logs;
    logs.id = "logs";
    logs.needsPassword = true;
    logs.commands = [] {
        return Commands{{"logrotate", "/etc/logrotate.conf"}, {"journalctl", "--rotate"}};
    };
    struct Case {
        // Only the pkexec answer matters: the task's tools have no recorded answer, so a direct
        // call to them would get 127.
        Shell::Result pkexec;
        Maintenance::Result expected;
    } cases[] = {
        {{0, "\n  rotated \n"}, {true, "rotated"}},
        {{126, "Error executing command as another user: Request dismissed\n"},
         {false, "Cancelled."}},
        {{1, " error: skipping \"/var/log/x\"\n"}, {false, "error: skipping \"/var/log/x\""}},
        {{127, "/usr/bin/env: 'pkexec': No such file or directory\n"},
         {false, "Administrator rights are not available: pkexec is not installed."}},
        {{-99, ""}, {false, "Couldn't ask for the administrator password."}},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        system.tool("logrotate");
        system.tool("journalctl");
        system.tools.answers["pkexec"] = c.pkexec;
        EXPECT_EQ(Maintenance::run(logs, system.probes()), c.expected);
        ASSERT_EQ(system.tools.ran.size(), 1u) << "one prompt for the whole task";
        // The whole task becomes one shell script, with each argument single-quoted and the
        // commands joined with "&&", so one prompt covers everything and the first failure stops
        // the rest.
        EXPECT_EQ(system.tools.ran[0],
                  (std::vector<std::string>{
                      "pkexec", "/bin/sh", "-c",
                      "'logrotate' '/etc/logrotate.conf' && 'journalctl' '--rotate'"}));
        // A prompted task is given 900 seconds, more than the 600 of a single command.
        EXPECT_EQ(system.tools.limits[0], 900);
    }
}

// The sheet shows what was installed when it opened; a tool removed before Run is confirmed is
// said to be gone, and nothing runs, with or without the password.
TEST(Maintenance, ATaskWhoseToolWasRemovedSaysSoAndRunsNothing) {
    struct Case {
        const char* task;
        const char* tool;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"spotlight",
         "tracker3",
         {{"/usr/libexec/tracker3/reset", ""}, {"~/.cache/tracker3/files/meta.db", "x"}}},
        {"mail-index", "sqlite3", {{"~/.thunderbird/ab12.default/global-messages-db.sqlite", "x"}}},
        {"logs", "logrotate", {{"/etc/logrotate.conf", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        FakeSystem system;
        system.tool(c.tool);
        for (const auto& [path, contents] : c.files)
            system.file(path, contents);
        // The tasks are taken while the tool is still there, as when the sheet opened.
        const auto tasks = system.tasks();
        ASSERT_TRUE(task(tasks, c.task).isAvailable());
        // Only the tool's script is removed; the files that made the task available stay.
        ASSERT_EQ(::unlink((system.tree.root() + "/tools/" + c.tool).c_str()), 0);
        EXPECT_EQ(Maintenance::run(task(tasks, c.task), system.probes()),
                  (Maintenance::Result{false, std::string(c.tool) +
                                                  " is no longer installed, so nothing was run."}));
        EXPECT_TRUE(system.tools.ran.empty());
    }
}

TEST(Maintenance, AdministratorScriptsKeepEveryArgumentIntact) {
    // The prompt itself is skipped: the script runs through /bin/sh as pkexec would run it.
    MaintenanceTask t;
    t.needsPassword = true;
    t.commands = [] {
        return Commands{
            {"printf", "%s|", "it's", "a \"b\" \\c", "$(echo no)"}, {"false"}, {"echo", "never"}};
    };
    Maintenance::Probes probes;
    // Index 0 (pkexec) is dropped, and /bin/sh, -c and the script run directly.
    probes.runner = [](const std::vector<std::string>& arguments, double timeout) {
        return Shell::run({arguments.at(1), arguments.at(2), arguments.at(3)}, timeout);
    };
    auto result = Maintenance::run(t, probes);
    EXPECT_FALSE(result.succeeded) << "the chain stops at the first failing command";
    // The quote, the double quotes, the backslash and "$(echo no)" all reach printf unchanged.
    // "false" ends the chain, so "never" is not printed.
    EXPECT_EQ(result.output, "it's|a \"b\" \\c|$(echo no)|");
}

// The one task that is safe to run for real: it rebuilds only caches in the (fixture) home.
TEST(Maintenance, RebuildingTheOpenWithListForReal) {
    test::clearHome();
    // Default probes use the real search path and root, so these are the installed tools.
    Maintenance::Probes probes;
    if (!Maintenance::findTool("update-desktop-database", probes) ||
        !Maintenance::findTool("update-mime-database", probes))
        GTEST_SKIP() << "desktop-file-utils or shared-mime-info is not installed";
    const std::string data = Edition::dataHome();
    // The data home must lie inside the test's home, so only fixture files are rebuilt.
    ASSERT_TRUE(data.starts_with(test::home()));
    test::makeFolder(data + "/applications");
    {
        std::FILE* entry = std::fopen((data + "/applications/notes.desktop").c_str(), "w");
        std::fputs("[Desktop Entry]\nType=Application\nName=Notes\nExec=true %f\n"
                   "MimeType=text/x-bramwick-note;\n",
                   entry);
        std::fclose(entry);
        test::makeFolder(data + "/mime/packages");
        std::FILE* type = std::fopen((data + "/mime/packages/note.xml").c_str(), "w");
        std::fputs("<?xml version=\"1.0\"?>\n<mime-info "
                   "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "<mime-type type=\"text/x-bramwick-note\"><comment>Note</comment>"
                   "<glob pattern=\"*.bramwicknote\"/></mime-type>\n</mime-info>\n",
                   type);
        std::fclose(type);
    }
    const auto tasks = Maintenance::all(probes);
    const auto& openWith = task(tasks, "launch-services");
    ASSERT_TRUE(openWith.isAvailable());
    auto result = Maintenance::run(openWith, probes);
    EXPECT_TRUE(result.succeeded) << result.output;
    // Both real tools must have run: the desktop database maps the new type to the entry, and the
    // MIME database lists its glob.
    EXPECT_TRUE(Text::contains(test::readFile(data + "/applications/mimeinfo.cache"),
                               "text/x-bramwick-note=notes.desktop;"));
    EXPECT_TRUE(Text::contains(test::readFile(data + "/mime/globs2"),
                               "text/x-bramwick-note:*.bramwicknote"));
    // The home is cleared again so the generated caches do not reach later tests.
    test::clearHome();
}
