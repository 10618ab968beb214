// SPDX-License-Identifier: GPL-3.0-or-later
// No text a user can reach on this system speaks of the other desktop system the program was
// first written for: its tools, its places, its services. The texts are collected where a user
// meets them: the catalog, the store's messages and reports, the maintenance table of this
// machine and of a fully equipped one, the access card's advice, every window, sheet, tool tip
// and accessible name as the program builds them, and the command-line modes run over a
// fixture home.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/gui/tray_panel.h"
#include "base/edition.h"
#include "engine/catalog.h"
#include "engine/home_access.h"
#include "gui_support.h"
#include "mainwindow/list_values.h"
#include "mainwindow/main_content.h"
#include "mainwindow/main_window_frame.h"
#include "mainwindow/window_top.h"
#include "settings/settings_window.h"
#include "sheets/sheet_values.h"
#include "support/fixture.h"
#include "support/system_tree.h"
#include "system/maintenance.h"

using namespace bramwick;

namespace {

// The other system's words, matched as whole words with their case. "Dock" is its name for
// the row of application icons ("dock" in lower case is what Linux desktops call theirs too).
const std::vector<std::string> otherSystemsWords{
    "macOS",
    "Mac",
    "Finder",
    "Spotlight",
    "iCloud",
    "Apple",
    "Xcode",
    "App Store",
    "Homebrew",
    "System Settings",
    "System Preferences",
    "Dock",
    "launchd",
    "El Capitan",
    "newsyslog",
    "Gatekeeper",
    "XProtect",
    "Time Machine",
    "Full Disk Access",
    "Privacy & Security",
    "dscacheutil",
    "mDNSResponder",
    "tmutil",
    "diskutil",
    "mdutil",
    "lsregister",
    "osascript",
    "AppleScript",
    "Shift-Command",
    "Reduce Motion",
    "Derived Data",
};

bool wordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

std::vector<std::string> wordsIn(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& word : otherSystemsWords)
        for (std::size_t at = text.find(word); at != std::string::npos;
             at = text.find(word, at + 1)) {
            const bool before = at == 0 || !wordChar(text[at - 1]);
            const std::size_t end = at + word.size();
            const bool after = end >= text.size() || !wordChar(text[end]) || !wordChar(word.back());
            if (before && after) {
                found.push_back(word);
                break;
            }
        }
    return found;
}

// The honest exceptions: texts about the other system's own tools that a row measures only
// where they exist. The rows of the Xcode & Simulators group look in Xcode's folders (an Xcode
// archive is what the App Store takes; a simulator goes with Xcode's own tool), and Homebrew
// Downloads in Homebrew's cache, which Homebrew keeps on Linux too. Their names, summaries,
// infos, advice and action sentences may name them, and so may every text that quotes them (a
// row's accessible name, a confirmation).
std::vector<std::string> honestTexts() {
    std::vector<std::string> texts{"Xcode & Simulators"};
    for (const auto& category : Catalog::all())
        if (category.group == CategoryGroup::xcode || category.id == "homebrew") {
            for (const std::string* text :
                 {&category.name, &category.summary, &category.info, &category.action.advice})
                if (!text->empty()) texts.push_back(*text);
            texts.push_back(StoreText::actionSentence(category.action));
        }
    // Longest first, so a name inside a longer text does not break it up.
    std::sort(texts.begin(), texts.end(),
              [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return texts;
}

// Every text with where it was met.
struct Collected {
    std::vector<std::pair<std::string, std::string>> texts;
    void add(const std::string& where, const std::string& text) {
        if (!text.empty()) texts.emplace_back(where, text);
    }
    void add(const std::string& where, const QString& text) {
        // Rich text as it reads, without its tags.
        if (Qt::mightBeRichText(text)) {
            QTextDocument document;
            document.setHtml(text);
            add(where, document.toPlainText().toStdString());
        }
        add(where, text.toStdString());
    }

    // What every widget under `root` shows or says, shown now or not: texts, tool tips,
    // accessible names and descriptions, placeholders, the items of lists and tables, actions.
    void addWidgets(const std::string& where, const QObject* root) {
        for (const QWidget* widget : root->findChildren<QWidget*>()) {
            const std::string at = where + " / " + widget->metaObject()->className() + " " +
                                   widget->objectName().toStdString();
            add(at, widget->toolTip());
            add(at, widget->accessibleName());
            add(at, widget->accessibleDescription());
            add(at, widget->whatsThis());
            add(at, widget->windowTitle());
            if (auto* label = qobject_cast<const QLabel*>(widget)) add(at, label->text());
            if (auto* button = qobject_cast<const QAbstractButton*>(widget))
                add(at, button->text());
            if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
                add(at, edit->text());
                add(at, edit->placeholderText());
            }
            if (auto* box = qobject_cast<const QComboBox*>(widget))
                for (int i = 0; i < box->count(); ++i)
                    add(at, box->itemText(i));
            if (auto* view = qobject_cast<const QAbstractItemView*>(widget); view && view->model())
                addModel(at, *view->model());
        }
        for (const QAction* action : root->findChildren<QAction*>()) {
            add(where + " / action", action->text());
            add(where + " / action", action->toolTip());
        }
    }

    void addModel(const std::string& at, const QAbstractItemModel& model) {
        for (int column = 0; column < model.columnCount(); ++column)
            add(at + " header", model.headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                for (int role :
                     {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)})
                    add(at + " cell", model.data(model.index(row, column), role).toString());
    }
};

void addTask(Collected& out, const std::string& where, const MaintenanceTask& task) {
    out.add(where, task.name);
    out.add(where, task.detail);
    out.add(where, task.cost);
    if (auto measured = task.measure()) out.add(where, *measured);
    out.add(where, SheetValues::maintenanceConfirmMessage(task));
}

// A system with every tool the table knows of, and something for each to act on.
Maintenance::Probes equippedSystem(test::SystemTree& tree) {
    for (const char* tool : {"apt-get", "unattended-upgrade", "journalctl", "logrotate", "snapper",
                             "resolvectl", "update-desktop-database", "update-mime-database",
                             "sqlite3", "tracker3", "balooctl", "btrfs"}) {
        tree.write(std::string("/tools/") + tool, "#!/bin/sh\n");
        std::filesystem::permissions(tree.root() + "/tools/" + tool,
                                     std::filesystem::perms::owner_all);
    }
    for (const char* file :
         {"/etc/logrotate.conf", "/run/systemd/journal/socket",
          "/run/systemd/resolve/io.systemd.Resolve", "/usr/libexec/tracker3/reset"})
        tree.write(file, "");
    tree.write("/etc/snapper/configs/root", "SUBVOLUME=\"/\"\n");
    tree.write("/.snapshots/1/info.xml", "");
    tree.write("/proc/meminfo", "MemTotal: 1000 kB\nCached: 500 kB\nShmem: 10 kB\n");
    tree.write("/proc/self/mountinfo", "22 1 0:30 / / rw - btrfs /dev/sda2 rw\n");
    tree.write("/sys/module/apparmor/parameters/enabled", "N\n");
    Maintenance::Probes probes;
    probes.root = tree.root();
    probes.searchPath = tree.root() + "/tools";
    probes.applications = [] {
        RunningApplication thunderbird;
        thunderbird.bundleIdentifier = "thunderbird";
        return std::vector<RunningApplication>{thunderbird};
    };
    return probes;
}

// A home with something in the places the modes and the window show.
void fillHome() {
    const std::string home = test::home();
    test::makeFile(home + "/.cache/pip/wheel", 2'000'000);
    test::makeFile(home + "/.npm/_cacache/index", 3'000'000);
    test::makeFile(home + "/Downloads/report.pdf", 1'500'000, 'a');
    test::makeFile(home + "/Documents/report copy.pdf", 1'500'000, 'a');
    test::makeFile(home + "/.local/share/applications/notes.desktop", 10);
    test::makeFile(home + "/.thunderbird/x.default/global-messages-db.sqlite", 40'000);
    test::makeFile(home + "/.cache/tracker3/files/meta.db", 40'000);
}

} // namespace

TEST(OtherSystemsWords, NoTextAUserCanReachNamesTheOtherSystem) {
    test::guiApplication();
    test::clearHome();
    fillHome();
    Collected out;

    // The catalog as every list, info popover, card and report quotes it.
    for (const auto& category : Catalog::all()) {
        const std::string where = "category " + category.id;
        for (const std::string* text :
             {&category.name, &category.summary, &category.info, &category.action.advice})
            out.add(where, *text);
        out.add(where, StoreText::actionSentence(category.action));
        out.add(where, SheetValues::cleanMessage(category, 2'000'000'000));
        if (category.managedBy) out.add(where, category.managedBy->name);
        out.add(where, StoreText::busyReport(category.name).message);
    }
    out.add("clean all safe card", StoreText::allSafeWarning(2'000'000'000, {"Mine"}, {2, 5}));
    const std::vector<Cleaner::Failure> failures(3, Cleaner::Failure{{}, "Permission denied", 0});
    for (bool stopped : {false, true})
        out.add("clean all safe report",
                StoreText::allSafeReport(1'000'000, failures, {"brew failed"}, stopped).message);
    out.add("maintenance report",
            StoreText::maintenanceReport("Rotate and compress logs", true, "", 2'000'000).message);
    out.add("settings", StoreText::unreadableSettingsReport("a stray byte").message);

    // The maintenance table of this machine, and of one with every tool it knows of.
    for (const auto& task : Maintenance::all())
        addTask(out, "maintenance here " + task.id, task);
    for (const auto& retired : Maintenance::retired()) {
        out.add("not offered", retired.name);
        out.add("not offered", retired.why);
    }
    test::SystemTree tree;
    const auto probes = equippedSystem(tree);
    for (const auto& task : Maintenance::all(probes))
        addTask(out, "maintenance equipped " + task.id, task);
    for (const auto& retired : Maintenance::retired(probes))
        out.add("not offered (equipped)", retired.why);
    const std::string home = Edition::home();
    using HomeAccess::Problem;
    for (const Problem& problem :
         {Problem{.folder = home, .reason = "Permission denied", .error = EACCES},
          Problem{.folder = home + "/.cache",
          .reason = "Permission denied",
          .error = EACCES,
          .owner = "root"},
          Problem{.folder = home + "/.cache", .reason = "Not a directory", .error = ENOTDIR},
          Problem{.folder = home + "/.cache", .reason = "Input/output error", .error = EIO},
          Problem{.folder = home, .sandbox = HomeAccess::Sandbox::flatpak, .sandboxName = "id"},
          Problem{.folder = home, .sandbox = HomeAccess::Sandbox::snap, .sandboxName = "id"}}) {
        auto advice = HomeAccess::advice(problem);
        out.add("access card", advice.why);
        for (const auto& step : advice.steps)
            out.add("access card", step);
    }

    // The windows over the real catalog, with something found in a few categories: the main
    // window with the access card, each sheet, the settings window and the tray's panel.
    {
        test::ScenesHarness h;
        h.store.catalog = Catalog::all();
        h.store.contents["npm"] = {test::item("npm", 3'000'000)};
        h.store.contents["downloads"] = {test::item("report.pdf", 1'500'000)};
        h.store.contents["applications"] = {test::item("Maps", 90'000'000)};
        h.store.access = false;
        h.sheets = {}; // the system's own maintenance table and memory users
        h.start();
        h.store.runToTheEnd();
        h.scenes->openMainWindow();
        test::settle();
        QWidget* window = h.scenes->mainWindow();
        auto* top = qobject_cast<WindowTop*>(qobject_cast<MainWindowFrame*>(window)->top());
        ASSERT_NE(top, nullptr);
        top->setShowAccessSetup(true);
        test::settle();
        out.addWidgets("main window", window);
        top->setShowAccessSetup(false);
        h.scenes->store().setHasFullDiskAccess(true);
        auto scanning = h.scenes->store().scanAll();
        h.store.runToTheEnd();
        test::settle();

        auto walkSheet = [&](const std::string& name, const std::function<void()>& open) {
            open();
            h.store.runToTheEnd();
            test::settle();
            for (auto* dialog : window->findChildren<QDialog*>()) {
                if (!dialog->isVisible()) continue;
                out.addWidgets(name, dialog);
                dialog->reject();
            }
            test::settle();
        };
        for (const char* button : {"toolbar-maintenance", "toolbar-schedule", "toolbar-uninstall"})
            walkSheet(button, [&] { top->toolbar()->button(button)->click(); });
        walkSheet("memory users", [&] { top->header()->memoryMeter()->click(); });
        auto* content =
            qobject_cast<MainContent*>(qobject_cast<MainWindowFrame*>(window)->content());
        ASSERT_NE(content, nullptr);
        for (const char* id : {"npm", "downloads", "chrome-profile", "applications"})
            for (const auto& category : h.scenes->store().categories())
                if (category.id == id)
                    walkSheet(std::string("details ") + id, [&] {
                        emit content->detailsRequested(ListValues::DetailsRequest{category, false});
                    });

        h.scenes->openSettings();
        test::settle();
        ASSERT_NE(h.scenes->settingsWindow(), nullptr);
        out.addWidgets("settings", h.scenes->settingsWindow());
        h.scenes->showPanel(std::nullopt);
        test::settle();
        ASSERT_NE(h.scenes->panel(), nullptr);
        out.addWidgets("tray panel", h.scenes->panel());
    }

    // The command-line modes over the fixture home (not --memory: it prints only the names of
    // the machine's own processes beside the figures).
    for (const std::vector<std::string>& mode :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"--report"},
                                               {"--auto-clean"},
                                               {"--maintenance"},
                                               {"--duplicates"},
                                               {"--pictures"},
                                               {"--leftovers"},
                                               {"--running"},
                                               {"--scan", "a"},
                                               {"--scan", "no-such-category"},
                                               {"--open-at-login", "status"}}) {
        auto run = test::runProgram(BRAMWICK_BINARY, mode);
        std::string name;
        for (const auto& argument : mode)
            name += argument + " ";
        // Line by line, so a failure names the line.
        std::size_t from = 0;
        while (from < run.output.size()) {
            const std::size_t end = run.output.find('\n', from);
            out.add(name, run.output.substr(from, end - from));
            if (end == std::string::npos) break;
            from = end + 1;
        }
    }

    ASSERT_GT(out.texts.size(), 500u) << "the texts were not collected";
    const auto honest = honestTexts();
    std::set<std::string> reported;
    for (auto [where, text] : out.texts) {
        for (const auto& allowed : honest)
            for (std::size_t at = text.find(allowed); at != std::string::npos;
                 at = text.find(allowed))
                text.erase(at, allowed.size());
        for (const auto& word : wordsIn(text))
            if (reported.insert(word + text).second)
                ADD_FAILURE() << where << " says \"" << word << "\": " << text;
    }
    test::clearHome();
}
