// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/application.h"

#include <algorithm>
#include <malloc.h>
#include <memory>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "app/gui/ending_signals.h"
#include "app/gui/package_manager_updates.h"
#include "appearance/icons.h"
#include "appearance/keyboard_menus.h"
#include "base/text.h"
#include "mainwindow/main_content.h"
#include "mainwindow/window_top.h"
#include "platform/heap.h"
#include "platform/processor_turns.h"
#include "platform/settings.h"
#include "store/store_services.h"

namespace bramwick {

namespace {

// Tells the user something without a modal loop; `done` runs when the message is dismissed.
void tell(const QString& title, const QString& message, std::function<void()> done) {
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("updatesMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QObject::destroyed, box, [done = std::move(done)] { done(); });
    box->open();
}

// Qt's painter hands every large fill to the threads of the global pool and waits for them, and
// makes those threads the first time it needs them: in the main window's first frame, while the
// first scan starts its own threads, which costs that frame tens of milliseconds waiting for the
// process's memory map. So they are made here, before any window shows, and kept. A fill waits
// for the last of the threads it woke, and while a scan keeps every processor busy each of them
// may wait its turn for one: the fills are small, so one thread does them all, woken once. (What
// is drawn at every frame of an animation is drawn without them: PaintKit::drawInPieces.)
// This thread and every other the process has now (that one, and the toolkit's own painting
// helpers, which it made before) ask for short turns, so that each of them, woken for a frame,
// takes a processor from the lowered scan at once instead of at the end of the scan's turn. The
// threads made later inherit them from the thread that makes them; the scan's take the usual
// turns back as they are lowered.
void startPaintingThreads() {
    QThreadPool& painting = *QThreadPool::globalInstance();
    painting.setMaxThreadCount(1);
    StorePlatform::makeEveryThread(
        painting, [](bool) {}, 1000);
    ProcessorTurns::askShortTurnsForEveryThread();
}

} // namespace

Application::Application(StoreServices services, Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // The program stays in the tray all day: every scan frees what its threads allocated, and
    // that must not stay with the process, a little more after every rescan.
    Heap::shareFewHeaps();
    // Before the store is made, so no size it writes has another mark.
    useNumbersOf(QLocale());
    if (!options_.trayAvailable) options_.openWindowAtLaunch = true;
    // Every window of the run carries it, the taskbar entry Keep in Dock leaves included.
    QApplication::setWindowIcon(Icons::programIcon());
    installKeyboardMenus();
    if (!services.settings) services.settings = &Settings::standard();
    settings_ = services.settings;
    Settings& settings = *settings_;
    // "Quit & Reopen" quits as every other quit does, letting a clean under way finish first.
    services.quitApplication = [this] { quit(); };
    store_ = std::make_unique<Store>(std::move(services));
    auto giveBack = [store = store_.get()] {
        if (!store->scanningAll() && !store->cleaningAll() && !store->autoCleaning())
            Heap::giveBackFreed();
    };
    for (auto ended : {&Store::scanningAllChanged, &Store::cleaningAllChanged,
                       &Store::autoCleaningChanged, &Store::reportChanged})
        connect(store_.get(), ended, this, giveBack);

    appMode_ = std::make_unique<AppMode>(settings);
    connect(appMode_.get(), &AppMode::policyDecided, this, [this](ActivationPolicy policy) {
        policies_.push_back(policy);
        if (!starting_) followPolicy(policy);
    });
    connect(appMode_.get(), &AppMode::activateRequested, this, &Application::activate);
    opener_ = std::make_unique<MainWindowOpener>(*appMode_, [this] {
        // Nothing registered an opener yet: front the first window there is.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != panel_.get()) {
                window->raise();
                window->activateWindow();
                return;
            }
    });
    if (!options_.updates)
        options_.updates = std::make_unique<PackageManagerUpdates>(settings, tell);
}

void Application::useNumbersOf(const QLocale& locale) {
    const QString mark = locale.decimalPoint();
    const QList<uint> points = mark.toUcs4();
    Text::setDecimalMark(points.size() == 1 ? static_cast<char32_t>(points.front()) : U'.');
}

Application::~Application() {
    // The windows go before the store they show.
    tray_.reset();
    panel_.reset();
    settingsWindow_.reset();
    mainWindow_.reset();
}

void Application::start() {
    // The windows' thread allocates from the main heap, which grows by moving its end; that waits
    // for the whole process's memory map, which a scan's threads hold often. Growing it in large
    // steps makes those waits rare.
    ::mallopt(M_TOP_PAD, 32 << 20);
    startPaintingThreads();
    store_->prepareWorkers();
    // No window is open yet: the policy follows "keepInDock" alone. What it shows waits until
    // the window at launch, if any, is open.
    starting_ = true;
    appMode_->apply();
    if (options_.trayAvailable) showTray();
    if (options_.openWindowAtLaunch) {
        store_->holdFirstScan();
        releaseFirstScanAfterFirstFrame(ensureMainWindow()); // it may paint as it is shown
        openMainWindow();
    }
    starting_ = false;
    followPolicy(policies_.back());
    // Launching is over: the updater starts.
    ensureUpdater();
}

// The window's first frame is painted and its list's rows are made, then the first scan starts
// (on the next turn, when the whole frame is drawn); at the latest after a second, for a window
// system that shows nothing. The rows are made a few a turn, each turn laying the list out and
// painting it again: done while the scan's threads hold every processor, those turns would wait
// for one; done first, they take a few tenths of a second of a machine at rest.
void Application::releaseFirstScanAfterFirstFrame(MainWindowFrame& window) {
    auto* once = new QObject(&window); // whichever comes first ends the other with it
    auto release = [once, store = QPointer<Store>(store_.get())] {
        if (store) store->releaseFirstScan();
        once->deleteLater();
    };
    connect(&window, &MainWindowFrame::firstPaint, once, [&window, once, release] {
        auto* content = qobject_cast<MainContent*>(window.content());
        if (!content || !content->refreshPending()) return release();
        connect(content, &MainContent::complete, once, release);
    });
    QTimer::singleShot(1000, once, release);
}

void Application::showTray() {
    tray_ = std::make_unique<TrayExtra>(*store_);
    connect(tray_.get(), &TrayExtra::panelToggleRequested, this, &Application::togglePanel);
    connect(tray_.get(), &TrayExtra::mainWindowRequested, this, [this] { opener_->open(); });
    connect(tray_.get(), &TrayExtra::quitRequested, this, &Application::quit);
    // The icon shows as it is made: it registers the window opener now.
    opener_->replaceOpener([this] { openMainWindow(); });
    emit trayShown();
}

void Application::followPolicy(ActivationPolicy policy) {
    if (appMode_->windowOpen()) return; // the open window has its entry
    // Only a tray keeps the program once the window is closed: without one, closing ends it.
    docking_ = policy == ActivationPolicy::regular && options_.trayAvailable;
    if (!docking_) {
        if (mainWindow_) mainWindow_->undock();
        return;
    }
    // Not from inside the window's own hiding, which may still be under way.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (docking_ && !appMode_->windowOpen() && options_.trayAvailable)
                ensureMainWindow().dock();
        },
        Qt::QueuedConnection);
}

void Application::setTrayAvailable(bool available) {
    if (available == options_.trayAvailable) return;
    options_.trayAvailable = available;
    if (available) {
        showTray();
        return;
    }
    if (panel_) panel_->hide();
    tray_.reset();
    // Nothing else reaches the program now.
    opener_->open();
}

Updater& Application::ensureUpdater() {
    if (!updater_) updater_ = std::make_unique<Updater>(*settings_, std::move(options_.updates));
    return *updater_;
}

MainWindowFrame& Application::ensureMainWindow() {
    if (!mainWindow_) {
        mainWindow_ = makeMainWindow(*store_, *settings_, options_.sheets);
        connect(mainWindow_.get(), &MainWindowFrame::appeared, appMode_.get(),
                &AppMode::windowDidAppear);
        connect(mainWindow_.get(), &MainWindowFrame::disappeared, this, [this] {
            appMode_->windowDidDisappear();
            if (!options_.trayAvailable) quit();
        });
        if (auto* top = qobject_cast<WindowTop*>(mainWindow_->top()))
            connect(top, &WindowTop::settingsRequested, this, &Application::openSettings);
    }
    return *mainWindow_;
}

TrayPanel& Application::ensurePanel() {
    if (!panel_) {
        panel_ = std::make_unique<TrayPanel>(*store_, ensureUpdater(), options_.now);
        connect(panel_.get(), &TrayPanel::mainWindowRequested, this, [this] {
            if (panel_) panel_->hide();
            opener_->open();
        });
        connect(panel_.get(), &TrayPanel::settingsRequested, this, [this] {
            if (panel_) panel_->hide();
            openSettings();
        });
        connect(panel_.get(), &TrayPanel::activateRequested, this, &Application::activate);
        connect(panel_.get(), &TrayPanel::quitRequested, this, &Application::quit);
        connect(panel_.get(), &TrayPanel::appeared, this,
                [this] { opener_->offerOpener([this] { openMainWindow(); }); });
    }
    return *panel_;
}

void Application::openMainWindow() {
    ensureMainWindow().present();
}

void Application::openSettings() {
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<SettingsWindow>(
            *store_, *settings_, SettingsPages::Sources{{}, options_.now});
        connect(&settingsWindow_->pages(), &SettingsPages::keepInDockChanged, this,
                [this] { appMode_->apply(); });
    }
    settingsWindow_->present();
}

void Application::togglePanel(std::optional<QRect> icon) {
    if (panel_ && panel_->isVisible()) {
        panel_->hide();
        return;
    }
    showPanel(icon);
}

void Application::showPanel(std::optional<QRect> icon) {
    TrayPanel& panel = ensurePanel();
    panel.refresh();
    panel.adjustSize();
    std::optional<QPoint> cursor;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!icon) {
        cursor = QCursor::pos();
        if (QScreen* under = QGuiApplication::screenAt(*cursor)) screen = under;
        if (cursor->isNull()) cursor.reset(); // no pointer to go by
    } else if (QScreen* under = QGuiApplication::screenAt(icon->center())) {
        screen = under;
    }
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    panel.setAnchor(icon, cursor, area);
    panel.show();
    panel.raise();
    panel.activateWindow();
}

bool Application::anyWindowVisible() const {
    return (mainWindow_ && mainWindow_->isVisible() && !mainWindow_->docked()) ||
           (settingsWindow_ && settingsWindow_->isVisible());
}

bool Application::reopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) opener_->open();
    return true;
}

void Application::handOff(const QStringList& request) {
    if (request.contains(QStringLiteral("--window"))) {
        opener_->open();
        return;
    }
    if (request.contains(QStringLiteral("reopen"))) reopen(anyWindowVisible());
}

void Application::activate() {
    // Here activating means bringing the program's windows forward.
    for (QWidget* window :
         {static_cast<QWidget*>(mainWindow_.get()), static_cast<QWidget*>(settingsWindow_.get())})
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
}

void Application::quit() {
    if (!options_.quit) return;
    // As on an ending signal: the clean under way stops at its next item and records what it
    // removed, the settings are written, and only then does the run end.
    finishThenQuit(*store_, *settings_, options_.quit);
}

} // namespace bramwick
