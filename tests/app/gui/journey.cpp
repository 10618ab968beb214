// SPDX-License-Identifier: GPL-3.0-or-later
#include "journey.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "app/gui/desktop_store.h"
#include "appearance/confirm_card.h"
#include "gui_support.h"
#include "mainwindow/main_content.h"
#include "mainwindow/window_top.h"
#include "sheets/details_sheet.h"
#include "sheets/item_table.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

namespace bramwick::test {

// Builds the real main window over the test's home and gives tests ways to drive it as a user
// would. The constructor starts the application object, opens its window and blocks until the
// first full scan ends and the store is idle. Accessors reach the window's parts by casting its
// top and content widgets. Waits run the Qt event loop themselves, so results that workers queue
// for the window's thread are delivered while a test polls. The free helpers find widgets by the
// accessible name a screen reader hears, and buttonNamed and shownTexts skip hidden widgets.
RealWindow::RealWindow() {
    guiApplication();
    // A file of the window's own: the process-wide settings keep what earlier tests set in
    // memory (the skin is read from those, as at launch).
    settings_ = settingsAt(home() + "/.config/bramwick/window-settings.json");
    // The desktop services start as the real ones; only the settings, the running applications and
    // the notifier are swapped for the window's own.
    StoreServices services = desktopStoreServices();
    services.settings = settings_.get();
    services.applications = &applications_;
    services.notifier = &notifier_;
    Application::Options options;
    options.trayAvailable = true;
    // A quit the window asks for does nothing, so the test process keeps running.
    options.quit = [] {};
    // The application takes ownership of the fake update back end.
    options.updates = std::make_unique<FakeUpdates>();
    scenes_ = std::make_unique<Application>(std::move(services), std::move(options));
    scenes_->start();
    scenes_->openMainWindow();
    // This uses the default 60 s limit; on timeout the test fails, but the constructor still goes
    // on to wait for idle.
    EXPECT_TRUE(waitUntil([this] { return store().lastScan().has_value(); }))
        << "the first full scan did not end";
    waitUntilIdle();
}

RealWindow::~RealWindow() {
    // What the pools still hand back finds the store gone and is dropped.
    waitUntilIdle(10'000);
    scenes_.reset();
}

QWidget* RealWindow::window() const {
    return scenes_->mainWindow();
}

WindowTop& RealWindow::top() const {
    return *qobject_cast<WindowTop*>(scenes_->mainWindow()->top());
}

CategoryRow* RealWindow::row(const std::string& id) {
    auto* content = qobject_cast<MainContent*>(scenes_->mainWindow()->content());
    CategoryRow* found = nullptr;
    // The list makes its rows after the scan, so this polls for up to 10 s. `found` keeps the last
    // lookup, which is null or a row not yet visible when time runs out.
    waitUntil([&] { return (found = content->list()->row(id)) && found->isVisible(); }, 10'000);
    // The row is scrolled into view so that a later mouse click lands on it.
    if (found) content->list()->scrollArea()->ensureWidgetVisible(found);
    return found;
}

CategoryList& RealWindow::list() const {
    return *qobject_cast<MainContent*>(scenes_->mainWindow()->content())->list();
}

ConfirmCard* RealWindow::card() const {
    auto* card = top().presenter()->card();
    // A hidden card counts as none, so a test can check that a card went away.
    return card && card->isVisible() ? card : nullptr;
}

DetailsSheet* RealWindow::detailsSheet() const {
    for (auto* sheet : window()->findChildren<DetailsSheet*>())
        if (sheet->isVisible()) return sheet;
    return nullptr;
}

bool RealWindow::waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The limit is checked only after done() fails, so a condition that already holds returns
        // true even with a limit of 0.
        if (clock.elapsed() > limitMs) return false;
        // Events are handled for at most 20 ms a round, then qWait lets timers fire, so a wait can
        // overshoot its limit by about one round.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

bool RealWindow::waitUntilIdle(int limitMs) {
    auto* content = qobject_cast<MainContent*>(scenes_->mainWindow()->content());
    return waitUntil(
        [this, content] {
            const Store& s = store();
            if (s.scanningAll() || s.cleaningAll() || s.uninstalls().uninstalling() ||
                s.uninstalls().findingLeftovers())
                return false;
            // The list shows what the store holds once its next refresh has run.
            if (content && content->refreshPending()) return false;
            // A category still scanning or cleaning on its own keeps the wait going, even when no
            // whole-store operation runs.
            return std::none_of(s.states().begin(), s.states().end(), [](const auto& entry) {
                return entry.second.scanning || entry.second.cleaning;
            });
        },
        limitMs);
}

QStringList shownTexts(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && !spoken(label).isEmpty()) texts << spoken(label);
    return texts;
}

QAbstractButton* buttonNamed(const QWidget* root, const QString& name) {
    // Only visible buttons count, so a hidden button with the same name is never returned.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisible() && spoken(button) == name) return button;
    return nullptr;
}

void click(QAbstractButton* button) {
    // An ASSERT in a void function returns from it, so a missing or disabled button fails the test
    // without being clicked.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << spoken(button).toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

bool clickRow(ItemTable& table, const std::string& name) {
    // Rows are matched by the model's item name; with duplicate names the first row is clicked.
    for (int row = 0; row < table.itemModel()->rowCount(); ++row) {
        if (table.itemModel()->at(row).name != name) continue;
        const QModelIndex cell = table.model()->index(row, 0);
        // The row is scrolled first, because visualRect of a row out of view lies outside the
        // viewport.
        table.scrollTo(cell);
        // The click goes to the viewport, at the centre of the row's first cell.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(cell).center());
        return true;
    }
    return false;
}

QString cardTitle(const ConfirmCard& card) {
    return spoken(card.findChild<QLabel*>(QStringLiteral("confirmTitle")));
}

QString cardMessage(const ConfirmCard& card) {
    auto* message = card.findChild<QLabel*>(QStringLiteral("confirmMessage"));
    // Returns an empty string when the card has no message label.
    return message ? spoken(message) : QString();
}

std::string makeAllocatedFile(const std::string& path, std::int64_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // O_TRUNC makes an existing file start empty, so its size ends at `bytes`.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // posix_fallocate returns an error number instead of setting errno, so 0 means success.
        EXPECT_EQ(::posix_fallocate(fd, 0, bytes), 0) << path;
        ::close(fd);
    }
    return path;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload makes a missing or unreadable folder give an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // The names are sorted because directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace bramwick::test
