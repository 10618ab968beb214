// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui_support.h"

#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "appearance/button_style.h"
#include "appearance/motion.h"
#include "appearance/skin_style.h"
#include "base/ending.h"
#include "support/fixture.h"

namespace bramwick::test {

// Builds the one QApplication of the test binary on the first call and returns that same object on
// every later call. When smallScreenPlatform() gives a value, the arguments are the name,
// "-platform" and that value, so argc is 3; otherwise argc is 1 and only the name is passed. The
// strings and counts are static because Qt keeps argc and argv for as long as the application
// lives.
QApplication& guiApplication() {
    static QApplication* application = [] {
        static char name[] = "gui_tests";
        static char platformFlag[] = "-platform";
        static std::string platform = smallScreenPlatform().value_or("");
        static char* argv[] = {name, platformFlag, platform.data(), nullptr};
        static int argc = platform.empty() ? 1 : 3;
        auto* made = new QApplication(argc, argv); // lives as long as the process
        // Every later test shares this application, so closing one test's last window must not ask
        // it to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        // Menus, tooltips and the program's own Motion are made instant, so a widget has its final
        // look as soon as settle() returns rather than after an animation timer.
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
        Motion::setEnabled(false);
        installSkinStyle();
        return made;
    }();
    return *application;
}

// The sheets' sources are replaced before make() copies them into the options: no maintenance
// tasks or retired ones are listed, and a memory user is never shown and always reported as not
// running.
ScenesHarness::ScenesHarness(bool tray, bool openAtLaunch)
    : trayAvailable(tray), openWindowAtLaunch(openAtLaunch) {
    guiApplication();
    sheets.maintenance = [] {
        MaintenanceSource source;
        source.tasks = [] { return std::vector<MaintenanceTask>{}; };
        source.retired = [] { return std::vector<Maintenance::Retired>{}; };
        return source;
    };
    sheets.memory = [] {
        MemoryProvider provider;
        provider.show = [](const MemoryUsers::Entry&) { return false; };
        provider.quit = [](const MemoryUsers::Entry&) {
            return MemoryUsers::QuitResult::notRunning();
        };
        return provider;
    };
}

// The Application owns the fake updates, while the harness keeps a raw pointer in updates so tests
// can drive it. A quit only increments quits, so no test process ends, and the clock is the store
// harness's now. The deliver and runAll that follow finish the work the construction queued.
Application& ScenesHarness::make() {
    Application::Options options;
    options.trayAvailable = trayAvailable;
    options.openWindowAtLaunch = openWindowAtLaunch;
    options.quit = [this] { ++quits; };
    auto fake = std::make_unique<FakeUpdates>();
    updates = fake.get();
    options.updates = std::move(fake);
    options.now = [this] { return store.now; };
    options.sheets = sheets;
    scenes = std::make_unique<Application>(store.services(), std::move(options));
    deliver();
    store.user.runAll();
    return *scenes;
}

// A test may call make() itself, adjust the scenes, and then start(); the application is only
// built here when that has not happened yet.
Application& ScenesHarness::start() {
    if (!scenes) make();
    scenes->start();
    settle();
    return *scenes;
}

ScenesHarness::~ScenesHarness() {
    scenes.reset();
    // A quit asked every clean to end (Ending::request): the next test of this process starts
    // afresh.
    Ending::clear();
}

// The application is 2,000,000 bytes and its two leftovers are 1,000,000 plus 500,000. One
// leftover is user-owned and one system-owned, so both ownerships appear in a single plan.
UninstallPlan editorPlan() {
    UninstallPlan plan;
    plan.id = "plan-editor";
    plan.app = item("Editor", 2'000'000);
    plan.bundleID = "org.example.Editor";
    plan.leftovers = {
        AppLeftover{"/home/me/.config/editor", "", "Preferences", 1'000'000,
                    AppLeftover::Ownership::user},
        AppLeftover{"/usr/lib/editor-helper", "", "Privileged helper", 500'000,
                    AppLeftover::Ownership::system},
    };
    plan.kept = {{"~/Documents", "Your documents are yours"}};
    return plan;
}

// Handling one posted event can post another, so four rounds reach work that a single pass would
// leave queued.
void settle() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Returns an empty string when the widget has no accessible interface.
QString spoken(const QWidget* widget) {
    QAccessibleInterface* face =
        QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return face ? face->text(QAccessible::Name) : QString();
}

// Tab is pressed from start, and each widget that takes the keyboard is recorded once. The walk
// ends when focus is lost, when limit stops are reached, when a widget comes round again, or when
// a widget keeps the keyboard through four presses.
std::vector<TabStop> tabWalk(QWidget* start, bool backwards, int limit) {
    std::vector<TabStop> stops;
    start->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // As after any key that moved the keyboard, which a focus given in code is not.
    start->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    settle();
    std::set<QWidget*> seen;
    for (QWidget* focus = QApplication::focusWidget();
         focus && int(stops.size()) < limit && seen.insert(focus).second;) {
        // The grab made while the widget has focus is compared with the grab made after the
        // keyboard leaves; if the two differ, the stop counts as marked.
        const QImage focused = focus->grab().toImage();
        // A control of several parts (the hours and minutes of a time) takes a Tab for each.
        QWidget* next = focus;
        for (int press = 0; press < 4 && next == focus; ++press) {
            QTest::keyClick(focus, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
            settle();
            next = QApplication::focusWidget();
        }
        // The same control drawn again now that the keyboard left it.
        const QImage left = focus->grab().toImage();
        stops.push_back({focus, spoken(focus), focused != left});
        if (next == focus) break; // it keeps the keyboard
        focus = next;
    }
    return stops;
}

// A stop with no spoken name shows as "<ClassName objectName>", so a failure message can still
// point at it.
std::string stopNames(const std::vector<TabStop>& stops) {
    QStringList names;
    for (const TabStop& stop : stops)
        names << (stop.name.isEmpty()
                      ? QStringLiteral("<%1 %2>").arg(
                            QString::fromLatin1(stop.widget->metaObject()->className()),
                            stop.widget->objectName())
                      : stop.name);
    return names.join(QStringLiteral(" | ")).toStdString();
}

std::vector<QWidget*> shownControls(const QWidget* root) {
    std::vector<QWidget*> controls;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QLineEdit*>(widget) || qobject_cast<QTabBar*>(widget);
        // A spin box's or picker's own field takes the keyboard as that control.
        const bool part = qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
                          qobject_cast<QComboBox*>(widget->parentWidget());
        // A control counts only when it can actually take the keyboard: it is visible, enabled and
        // has a focus policy. Parts inside spin boxes and pickers are excluded.
        if (control && !part && widget->isVisible() && widget->isEnabled() &&
            widget->focusPolicy() != Qt::NoFocus)
            controls.push_back(widget);
    }
    return controls;
}

void expectEveryControlReachedNamedAndMarked(const QWidget* root,
                                             const std::vector<TabStop>& stops) {
    // Each check is reported separately: every shown control must be reached, and every stop must
    // have a name and a visible focus mark.
    for (QWidget* control : shownControls(root)) {
        const bool reached = std::any_of(stops.begin(), stops.end(),
                                         [&](const TabStop& s) { return s.widget == control; });
        EXPECT_TRUE(reached) << "Tab never reaches " << spoken(control).toStdString() << " ("
                             << control->objectName().toStdString() << ") in " << stopNames(stops);
    }
    for (const TabStop& stop : stops) {
        EXPECT_FALSE(stop.name.trimmed().isEmpty())
            << "a nameless stop: " << stop.widget->metaObject()->className() << " "
            << stop.widget->objectName().toStdString();
        EXPECT_TRUE(stop.marked) << stop.name.toStdString()
                                 << " looks the same with the keyboard on it";
    }
}

void activate(QWidget* window) {
    // Both calls are made because the window system may not grant activation to activateWindow()
    // alone. The test then fails if the window is not active within two seconds.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->isActiveWindow(); }, 2000));
}

} // namespace bramwick::test
