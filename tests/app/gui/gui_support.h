// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests share: one widget application per process (off screen, animations
// off), and scenes over a store with every outside service faked.
#pragma once

#include <memory>
#include <vector>

#include <QApplication>
#include <QString>
#include <QWidget>
#include <ostream>

#include "app/gui/application.h"
#include "app/gui/update_backend.h"
#include "store/store_harness.h"

namespace bramwick::test {

// The widget application of this test binary; made before any store needs an application. Off
// screen its one screen is a small one of 1280 x 720 (test::smallScreenPlatform).
QApplication& guiApplication();

// An update back end that does what the test says and records what it was asked.
class FakeUpdates : public UpdateBackend {
  public:
    std::vector<bool> automaticChecks;
    std::vector<bool> automaticDownloads;
    int checks = 0;
    bool can = true;
    void setAutomaticallyChecksForUpdates(bool on) override { automaticChecks.push_back(on); }
    void setAutomaticallyDownloadsUpdates(bool on) override { automaticDownloads.push_back(on); }
    bool canCheckForUpdates() const override { return can; }
    void checkForUpdates() override { ++checks; }
    void report(bool value) {
        can = value;
        emit canCheckChanged(value);
    }
};

// The application object over a harness store, with the quits counted. The test fills the harness
// first; `make` creates the scenes (and with them the store, which runs its first scan), `start`
// also starts them.
struct ScenesHarness {
    explicit ScenesHarness(bool trayAvailable = true, bool openWindowAtLaunch = false);
    ~ScenesHarness();
    Application& make();
    Application& start();

    StoreHarness store;
    bool trayAvailable;
    bool openWindowAtLaunch;
    int quits = 0;
    FakeUpdates* updates = nullptr; // owned by the scenes
    // The main window's system sheets read nothing of the machine: no tasks, no memory users,
    // their work run at once.
    WindowTop::SheetSources sheets;
    std::unique_ptr<Application> scenes;
};

// An application, "Editor", with a leftover of the user's and one of the system's, and a folder
// left alone: what an uninstall sheet shows.
UninstallPlan editorPlan();

// Lets queued work and events run.
void settle();

// What a screen reader says for a widget: its accessible name.
QString spoken(const QWidget* widget);

// One stop of a walk with Tab: the control that took the keyboard, what a screen reader calls
// it, and whether it looks different with the keyboard on it than without.
struct TabStop {
    QWidget* widget = nullptr;
    QString name;
    bool marked = false;
};
// Presses Tab (or Shift+Tab) from the focus `start` is given, as a user does, until the keyboard
// comes back to a control it was on; each control on the way once, in order. The window must be
// active.
std::vector<TabStop> tabWalk(QWidget* start, bool backwards = false, int limit = 600);
// The stops' names, for failure messages.
std::string stopNames(const std::vector<TabStop>& stops);
// Every control under `root` a user could act on that is showing and enabled (buttons, switches,
// fields, pickers, tables): what a walk with Tab has to reach.
std::vector<QWidget*> shownControls(const QWidget* root);
// Expects every control showing under `root` to be one of the stops, each stop named and drawing
// a mark while the keyboard is on it (no stop is a nameless one of its own).
void expectEveryControlReachedNamedAndMarked(const QWidget* root,
                                             const std::vector<TabStop>& stops);
// Makes `window` the active one, as the window system does when it opens or is clicked.
void activate(QWidget* window);

} // namespace bramwick::test

// Texts of the windows in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
