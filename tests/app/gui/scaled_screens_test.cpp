// SPDX-License-Identifier: GPL-3.0-or-later
// Every window on the screens users have: 1280 x 720, 1366 x 768 at 1.25 and 1920 x 1080 at 2
// (a logical screen of 960 x 540). Each lies on the screen's free area, and every control in it
// is reachable: inside its window, or inside a part that scrolls to it. A scale factor is read
// once, as the application is made, so the test runs itself again for each screen.
#include <cmath>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "appearance/confirm_presenter.h"
#include "gui_support.h"
#include "mainwindow/category_list.h"
#include "mainwindow/category_row.h"
#include "mainwindow/main_toolbar.h"
#include "mainwindow/window_top.h"
#include "sheets/sheets.h"
#include "support/fixture.h"
#include <iostream>
#include <sstream>

using namespace bramwick;

namespace {

// What a run on one screen found wrong, said on its standard output.
std::ostringstream found;
int problems = 0;
std::ostream& problem() {
    ++problems;
    return found << "\n  ";
}

// The window's area on the screen, with its frame.
QRect onScreen(const QWidget* window) {
    return window->frameGeometry();
}

// The screen's free area; at a scale that is no whole number, a window that fills it may come
// out a pixel larger in the window's own units than the area does, and still fills it exactly.
QRect freeArea(const QWidget* window) {
    const QRect free = window->screen()->availableGeometry();
    const qreal scale = window->devicePixelRatioF();
    return scale == std::floor(scale) ? free : free.adjusted(-1, -1, 1, 1);
}

// Whether `widget` can be reached: within the parts around it up to its window, where a part
// that scrolls counts for what it holds (it is reached by scrolling it), and the window within
// the screen's free area.
bool reachable(const QWidget* widget, std::string& why) {
    const QWidget* window = widget->window();
    if (!freeArea(window).contains(onScreen(window))) {
        why = "its window runs past the screen";
        return false;
    }
    QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget* part = widget->parentWidget(); part; part = part->parentWidget()) {
        auto* area = qobject_cast<const QAbstractScrollArea*>(part->parentWidget());
        if (area && area->viewport() == part) continue; // the area below says
        area = qobject_cast<const QAbstractScrollArea*>(part);
        if (area && area->viewport()->isAncestorOf(widget)) {
            // Scrolled to, it shows within the area's viewport: what counts is the area itself
            // and that it can scroll that far.
            const QRect view(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
            const bool scrolls = area->verticalScrollBar()->maximum() > 0 ||
                                 area->horizontalScrollBar()->maximum() > 0;
            if (view.intersected(shown) != shown && !scrolls) {
                why = "it lies outside a part that does not scroll";
                return false;
            }
            shown = view.intersected(shown).isEmpty() ? QRect(view.topLeft(), QSize(1, 1))
                                                      : view.intersected(shown);
        } else {
            const QRect partRect(part->mapToGlobal(QPoint(0, 0)), part->size());
            if (partRect.intersected(shown) != shown) {
                why = "cut by " + part->objectName().toStdString() + " (" +
                      part->metaObject()->className() + ")";
                return false;
            }
        }
        if (part == window) break;
    }
    return true;
}

// Every window on screen lies on the free area, and every control a user acts on in it is
// reachable.
void everythingReachable(const char* when) {
    int windows = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized()) continue;
        ++windows;
        const std::string name =
            window->objectName().toStdString() + " " + window->windowTitle().toStdString();
        const QRect free = freeArea(window);
        if (!free.contains(onScreen(window)))
            problem() << when << ": " << name << " at " << onScreen(window).x() << ","
                      << onScreen(window).y() << " " << onScreen(window).width() << " x "
                      << onScreen(window).height() << " on " << free.width() << " x "
                      << free.height();
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->window() != window ||
                control->focusPolicy() == Qt::NoFocus)
                continue;
            if (!qobject_cast<QAbstractButton*>(control) &&
                control->focusPolicy() != Qt::StrongFocus &&
                control->focusPolicy() != Qt::TabFocus && control->focusPolicy() != Qt::WheelFocus)
                continue;
            std::string why;
            if (!reachable(control, why))
                problem() << when << ": " << control->objectName().toStdString() << " \""
                          << control->accessibleName().toStdString() << "\" in " << name << ": "
                          << why;
        }
    }
    if (windows == 0) problem() << when << ": no window shows";
}

// An uninstall with a running application and more leftovers than the sheet shows at once.
UninstallPlan longPlan() {
    UninstallPlan plan = test::editorPlan();
    plan.isRunning = true;
    for (int i = 0; i < 8; ++i)
        plan.leftovers.push_back(AppLeftover{"/home/me/.cache/editor-" + std::to_string(i), "",
                                             "Caches", 1'000'000, AppLeftover::Ownership::user});
    return plan;
}

QDialog* shownDialog(QWidget* over, const char* name) {
    for (auto* dialog : over->findChildren<QDialog*>())
        if (dialog->isVisible() && (dialog->objectName() == QLatin1String(name) ||
                                    dialog->findChild<QWidget*>(QLatin1String(name))))
            return dialog;
    return nullptr;
}

// What the run on one screen checks: the main window, its sheets (the uninstall sheet and a
// move's folder dialog among them), the cards, the schedule sheet and the history over it, the
// settings window and the tray's panel, each opened as a user opens it.
void walkTheWindows() {
    test::ScenesHarness h(true, false);
    auto apps = test::category("applications");
    apps.source.kind = Source::Kind::applications;
    h.store.catalog = {test::category("caches"), test::category("logs"), apps,
                       test::category("downloads", Risk::danger, CleanAction::Kind::trash)};
    h.store.contents["caches"] = {test::item("a", 3'000'000)};
    h.store.contents["logs"] = {test::item("b", 1'000'000)};
    h.store.contents["downloads"] = {test::item("film.mkv", 2'000'000)};
    h.start();
    h.scenes->openMainWindow();
    test::settle();
    QWidget* window = h.scenes->mainWindow();
    if (!window) return void(problem() << "no main window");
    everythingReachable("the main window");
    window->showMaximized();
    test::settle();
    everythingReachable("the main window, maximised");
    window->showNormal();
    test::settle();

    auto* top = qobject_cast<WindowTop*>(h.scenes->mainWindow()->top());
    if (!top) return void(problem() << "no top");
    top->toolbar()->button("toolbar-schedule")->click();
    test::settle();
    QDialog* schedule = shownDialog(window, "scheduleSheet");
    if (!schedule) return void(problem() << "no schedule sheet");
    everythingReachable("the schedule sheet");
    schedule->findChild<QAbstractButton*>("sheetHistory")->click();
    test::settle();
    if (!shownDialog(schedule, "historySheet")) return void(problem() << "no history");
    everythingReachable("the history over the schedule sheet");
    shownDialog(schedule, "historySheet")->close();
    schedule->close();
    test::settle();

    top->toolbar()->button("toolbar-uninstall")->click();
    test::settle();
    QDialog* details = shownDialog(window, "detailsSheet");
    if (!details) return void(problem() << "no details sheet");
    everythingReachable("the details sheet");
    // The uninstall sheet the applications' sheet shows once the lookup has a plan.
    h.scenes->store().uninstalls().setPlan(longPlan());
    test::settle();
    QDialog* uninstall = shownDialog(details, "uninstallSheet");
    if (!uninstall) return void(problem() << "no uninstall sheet");
    everythingReachable("the uninstall sheet");
    uninstall->findChild<QAbstractButton*>("uninstall")->click();
    test::settle();
    everythingReachable("the uninstall sheet's card");
    uninstall->close();
    test::settle();
    details->close();

    // A move's folder dialog, over the details of a category whose items can go elsewhere.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the sheets closed
    auto* list = window->findChild<CategoryList*>();
    if (!list || !list->row("downloads")) return void(problem() << "no row of the downloads");
    list->row("downloads")->detailsButton()->click();
    test::settle();
    details = shownDialog(window, "detailsSheet");
    if (!details) return void(problem() << "no details sheet of the downloads");
    details->findChild<QAbstractButton*>("selectAll")->click();
    details->findChild<QAbstractButton*>("moveSelected")->click();
    test::settle();
    if (!shownDialog(details, "moveDialog")) return void(problem() << "no folder dialog");
    everythingReachable("the folder dialog");
    shownDialog(details, "moveDialog")->close();
    details->close();
    test::settle();

    // The cards of a row's clean and of Clean All Safe.
    for (auto [button, when] :
         {std::pair{list->row("caches")->actionButton(), "a row's card"},
          {window->findChild<QPushButton*>("cleanAllSafe"), "Clean All Safe's card"}}) {
        button->click();
        test::settle();
        if (!top->presenter()->card()) return void(problem() << "no card: " << when);
        everythingReachable(when);
        top->presenter()->card()->findChild<QAbstractButton*>("confirmCancel")->click();
        test::settle();
    }
    top->toolbar()->button("toolbar-maintenance")->click();
    test::settle();
    everythingReachable("the maintenance sheet");
    if (auto* maintenance = shownDialog(window, "maintenanceSheet")) maintenance->close();
    test::settle();

    h.scenes->openSettings();
    test::settle();
    everythingReachable("the settings window");
    h.scenes->settingsWindow()->close();

    window->close();
    h.scenes->showPanel(std::nullopt);
    test::settle();
    if (!h.scenes->panel()) return void(problem() << "no panel");
    everythingReachable("the tray's panel");
    h.scenes->panel()->findChild<QAbstractButton*>("cleanAllSafe")->click();
    test::settle();
    everythingReachable("the tray's panel, asking");
}

} // namespace

const test::Role onOneScreen("scaled-screen", [](const std::vector<std::string>&) {
    test::guiApplication();
    walkTheWindows();
    std::cout << found.str() << std::endl;
    return problems == 0 ? 0 : 1;
});

TEST(ScaledScreens, EveryWindowSheetAndThePanelLieOnTheScreenWithEveryControlReachable) {
    struct Screen {
        const char* size;
        const char* scale;
    } screens[] = {{"1280x720", "1"}, {"1366x768", "1.25"}, {"1920x1080", "2"}};
    for (const auto& screen : screens) {
        auto run = test::runRole("scaled-screen", {},
                                 {std::string("BRAMWICK_TEST_SCREEN=") + screen.size,
                                  std::string("QT_SCALE_FACTOR=") + screen.scale,
                                  "QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(run.status, 0) << screen.size << " at " << screen.scale << ":" << run.output;
    }
}
