// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/window_top.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include "appearance/confirm_presenter.h"
#include "appearance/focus_ring.h"
#include "appearance/skin.h"
#include "engine/settings_keys.h"
#include "mainwindow/main_content.h"
#include "mainwindow/scanning_hero_row.h"
#include "platform/settings.h"
#include "settings/schedule_sheet.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheets.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// The window washed over in its own background colour, the setup card in its middle; it takes
// every click meant for the content below.
class SetupLayer : public QWidget {
  public:
    // Parented to the window and filtering its events, so the layer follows each resize of it;
    // with WA_NoMousePropagation no mouse event the layer gets passes on to the window behind it.
    // It starts out covering the whole window.
    explicit SetupLayer(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("accessSetupLayer"));
        setAttribute(Qt::WA_NoMousePropagation);
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

    // Covers the parent again and centres the setup card in it, after adjustSize so the card's
    // size fits its content: a 800×600 window and a 400×300 card put the card at (200, 150).
    // raise() puts the layer above the window's other children.
    void place() {
        setGeometry(parentWidget()->rect());
        if (auto* card = findChild<FullDiskAccessSetup*>()) {
            card->adjustSize();
            card->move((width() - card->width()) / 2, (height() - card->height()) / 2);
        }
        raise();
    }

  protected:
    // Only a resize of the parent is acted on; the base result is still returned, so the window
    // handles its own resize as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        return QWidget::eventFilter(watched, event);
    }
    // The window colour at 85 % opacity, so the content underneath shows faintly through the wash.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor wash = palette().color(QPalette::Window);
        wash.setAlphaF(0.85f);
        painter.fillRect(rect(), wash);
    }
    // Takes presses without calling the base, so they end at the layer and never reach the content
    // under it.
    void mousePressEvent(QMouseEvent*) override {}
};

} // namespace

// The column's widgets go in top to bottom in the order they are added: toolbar, header, report
// banner, access banner, hero.
WindowTop::WindowTop(Store& store, Settings& settings, QWidget* window, SheetSources sources,
                     QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings), window_(window),
      sources_(std::move(sources)) {
    setObjectName(QStringLiteral("windowTop"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new MainToolbar(store_, settings_, this);
    // When uninstallCategory finds no category, the button does nothing.
    connect(toolbar_, &MainToolbar::uninstallRequested, this, [this] {
        // The details sheet of the applications category, every installed application listed.
        if (const auto category = MainWindowValues::uninstallCategory(store_.categories()))
            openDetails({*category, true});
    });
    connect(toolbar_, &MainToolbar::maintenanceRequested, this, &WindowTop::openMaintenance);
    connect(toolbar_, &MainToolbar::addFolderRequested, this,
            [this](Level level) { store_.addFolders(level); });
    connect(toolbar_, &MainToolbar::scheduleRequested, this, &WindowTop::openSchedule);
    connect(toolbar_, &MainToolbar::rescanRequested, this, [this] { store_.scanAll(); });
    connect(toolbar_, &MainToolbar::settingsRequested, this, &WindowTop::settingsRequested);
    column->addWidget(toolbar_);
    // Each setting the toolbar writes passes its result through checkSave, so a failed write
    // reaches the save notice.
    connect(toolbar_, &MainToolbar::settingWritten, this, &WindowTop::checkSave);
    // Parented to the window and set to Qt::WindowShortcut, so the keys work anywhere in that
    // window, not only while this widget has focus.
    auto* settingsShortcut = new QShortcut(window_);
    settingsShortcut->setObjectName(QStringLiteral("settingsShortcut"));
    settingsShortcut->setKeys(settingsKeys());
    settingsShortcut->setContext(Qt::WindowShortcut);
    connect(settingsShortcut, &QShortcut::activated, this, [this] {
        // Not over a card that asks: the keyboard stays with its question.
        if (presenter_->card() || setup_) return;
        emit settingsRequested();
    });

    header_ = new DiskHeader(store_, this);
    // An all-safe clean names no category and no items; the store picks what it takes.
    connect(header_, &DiskHeader::cleanAllSafeRequested, this, [this] {
        askToConfirm({MainWindowValues::Confirmation::Kind::allSafe, {}, {}});
    });
    connect(header_, &DiskHeader::showRunningRequested, this, &WindowTop::showRunning);
    connect(header_, &DiskHeader::showMemoryRequested, this, &WindowTop::openMemoryUsers);
    column->addWidget(header_);
    report_ = new ReportBanner(store_, this);
    column->addWidget(report_);
    access_ = new FullDiskAccessBanner(store_, this);
    connect(access_, &FullDiskAccessBanner::grantRequested, this,
            [this] { setShowAccessSetup(true); });
    column->addWidget(access_);
    // The list places the hero under its filter bar once it is in the window.
    hero_ = new ScanningHeroRow(store_, this);
    column->addWidget(hero_);

    // Made a child of the window, so its card covers the whole window and not just this top.
    presenter_ = new ConfirmPresenter(window_);
    // The card follows the scans that end while it is shown: what a clean takes is what is
    // listed when it starts.
    connect(&store_, &Store::statesChanged, this, &WindowTop::followCard);
    connect(&store_, &Store::categoriesChanged, this, &WindowTop::followCard);
    // Only the switch to active matters; becameActive then probes the disk access again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) becameActive();
            });
}

QList<QKeySequence> WindowTop::settingsKeys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
    const QKeySequence comma(Qt::CTRL | Qt::Key_Comma);
    // The contains check keeps Ctrl+, from being listed twice on desktops whose Preferences
    // binding is already that key.
    if (!keys.contains(comma)) keys.append(comma);
    return keys;
}

// Title, message and danger are read before the confirmation is moved into confirmation_. The
// lambda reads confirmation_ when Confirm is pressed instead of capturing the value, so it runs
// the clean as followCard last narrowed it.
void WindowTop::askToConfirm(MainWindowValues::Confirmation confirmation) {
    const QString title = toQString(MainWindowValues::confirmationTitle(confirmation));
    const QString message = toQString(confirmationMessage(confirmation));
    const bool dangerous = MainWindowValues::confirmationDangerous(confirmation);
    confirmation_ = std::move(confirmation);
    auto confirmed = [this] {
        // What the card offered last: it follows the scans that ended while it was shown.
        if (!confirmation_) return;
        // A copy, so the category and items handed to the store stay as they were when the button
        // was pressed.
        const MainWindowValues::Confirmation offered = *confirmation_;
        if (offered.kind == MainWindowValues::Confirmation::Kind::allSafe) {
            store_.cleanAllSafe();
            return;
        }
        store_.cleanStillListed(offered.category, offered.items);
    };
    presenter_->present(title, message, QString::fromLatin1(MainWindowValues::confirmLabel),
                        dangerous, std::move(confirmed));
}

// Includes the store's current allSafeWarning, so every followCard call brings that warning up to
// date.
std::string
WindowTop::confirmationMessage(const MainWindowValues::Confirmation& confirmation) const {
    return MainWindowValues::confirmationMessage(confirmation, store_.allSafeWarning());
}

// For cards other than a category's only the message is refreshed. A category's card looks up its
// category by id, lets stillListed narrow the confirmation to what is still listed, and clears the
// card when that comes back empty.
void WindowTop::followCard() {
    ConfirmCard* card = presenter_->card();
    if (!card || !confirmation_) return;
    if (confirmation_->kind == MainWindowValues::Confirmation::Kind::category) {
        const auto& categories = store_.categories();
        const auto category =
            std::find_if(categories.begin(), categories.end(), [&](const CleanupCategory& c) {
                return c.id == confirmation_->category.id;
            });
        // A category that left the list, or none of the items asked for still listed: the card
        // would offer a clean that takes nothing.
        std::optional<MainWindowValues::Confirmation> now;
        if (category != categories.end())
            now = MainWindowValues::stillListed(*confirmation_, store_.listed(*category));
        if (!now) {
            presenter_->clear();
            return;
        }
        confirmation_ = std::move(now);
        // Another clean of the category has to end before this one may start.
        const auto* state = store_.state(confirmation_->category.id);
        // Confirm is disabled while the store reports a clean of this category running, and
        // enabled again on the next state change.
        card->confirmButton()->setEnabled(!(state && state->cleaning));
    }
    card->setMessage(toQString(confirmationMessage(*confirmation_)));
}

void WindowTop::setShowAccessSetup(bool shown) {
    // Calls that change nothing return at once, so showing twice never stacks a second layer.
    if (shown == showAccessSetup()) return;
    if (!shown) {
        setupLayer_->hide();
        // deleteLater, not delete: this branch runs from the setup's own finished signal, and the
        // layer owns the setup that is still emitting it.
        setupLayer_->deleteLater();
        setupLayer_ = nullptr;
        setup_ = nullptr;
        // The keyboard goes back to what opened the setup (the banner's Grant Access…).
        if (setupOpener_ && takesFocus(setupOpener_)) setupOpener_->setFocus(Qt::OtherFocusReason);
        setupOpener_ = nullptr;
        return;
    }
    QWidget* focused = QApplication::focusWidget();
    // The opener is kept only if it sits in the same top-level window; focus elsewhere is not
    // given back later.
    setupOpener_ = focused && focused->window() == window_->window() ? focused : nullptr;
    auto* layer = new SetupLayer(window_);
    setup_ = new FullDiskAccessSetup(store_, layer);
    connect(setup_, &FullDiskAccessSetup::skipChosen, this, [this](bool skipped) {
        checkSave(settings_.set(SettingsKeys::skippedFullDiskAccess, skipped));
    });
    // Finishing closes the setup first and then starts a full scan, which can now see what the
    // granted access opens up.
    connect(setup_, &FullDiskAccessSetup::finished, this, [this] {
        setShowAccessSetup(false);
        store_.scanAll();
    });
    auto* shadow = new QGraphicsDropShadowEffect(setup_);
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.33f));
    setup_->setGraphicsEffect(shadow);
    setupLayer_ = layer;
    // Placed before it is shown, so the card is centred on its first paint.
    layer->place();
    layer->show();
    // With the setup holding focus, the settings shortcut above stays ignored until the setup
    // closes.
    setup_->setFocus();
}

void WindowTop::attachList(MainContent& content) {
    saveNotice_ = content.saveNotice();
    // Adding the hero to the list's area takes it out of this column.
    content.heroArea()->addWidget(hero_);
    auto* running = new RunningNowSection(store_.vitals());
    content.setRunningNow(running);
    connect(&content, &MainContent::cleanRequested, this, &WindowTop::askToConfirm);
    connect(&content, &MainContent::detailsRequested, this, &WindowTop::openDetails);
    // A QPointer, so the scroll is skipped if the section has been deleted; the connection's
    // context is the content, so the lambda ends with it.
    QPointer<QWidget> section(running);
    connect(this, &WindowTop::showRunningRequested, &content, [&content, section] {
        // A pending refresh runs first, so the section's y is where the list lays it out now and
        // not before the refresh.
        if (content.refreshPending()) content.refreshNow();
        if (section) content.list()->scrollArea()->verticalScrollBar()->setValue(section->y());
    });
}

std::unique_ptr<MainWindowFrame> makeMainWindow(Store& store, Settings& settings,
                                                WindowTop::SheetSources sources) {
    auto window = std::make_unique<MainWindowFrame>(store);
    // Made inside the window, so that they take their sizes in its skin from the start.
    auto* top = new WindowTop(store, settings, window.get(), std::move(sources), window.get());
    auto* content = new MainContent(store, settings, {}, window.get());
    window->setTop(top);
    window->setContent(content);
    // Joined only after both are in the frame, so the hero and running-now section move into a
    // list that is already in place.
    top->attachList(*content);
    return window;
}

void WindowTop::openDetails(const ListValues::DetailsRequest& request) {
    // details_ is a QPointer, so it turns null once the sheet is destroyed and the next request
    // may open one again.
    if (details_) return; // one details sheet at a time
    details_ = Sheets::openDetails(window_, store_, request.category.id, request.everyApp);
    // Without a sheet the category left the list meanwhile: there is nothing to show.
}

void WindowTop::openSchedule() {
    if (schedule_) return;
    // Delete-on-close nulls schedule_ when the sheet closes; the history sheet opens over this
    // sheet, not the window.
    auto* sheet = new ScheduleSheet(store_, settings_, window_);
    connect(sheet, &ScheduleSheet::historyRequested, this,
            [this, sheet] { Sheets::openHistory(sheet, store_); });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    schedule_ = sheet;
    sheet->open();
}

void WindowTop::openMemoryUsers() {
    if (memoryUsers_) return;
    // An empty function in the sources picks the overload that reads the system itself.
    memoryUsers_ = sources_.memory ? Sheets::openMemoryUsers(window_, store_, sources_.memory())
                                   : Sheets::openMemoryUsers(window_, store_);
}

void WindowTop::openMaintenance() {
    if (maintenance_) return;
    maintenance_ = sources_.maintenance
                       ? Sheets::openMaintenance(window_, store_, sources_.maintenance())
                       : Sheets::openMaintenance(window_, store_);
}

void WindowTop::checkSave(const FailureReason& problem) {
    // Before the list is attached, a failure still reaches its notice from the writer's thread.
    if (saveNotice_) saveNotice_->check(problem);
}

void WindowTop::startUp() {
    // Access is probed first, so the start-up choice sees it as it is now; an unset skip setting
    // counts as not skipped.
    store_.setHasFullDiskAccess(store_.probeFullDiskAccess());
    const bool skipped = settings_.boolean(SettingsKeys::skippedFullDiskAccess).value_or(false);
    // Three outcomes: the access setup, a full scan, or nothing.
    switch (MainWindowValues::startUp(store_.hasFullDiskAccess(), skipped,
                                      store_.lastScan().has_value(), store_.scanningAll())) {
    case MainWindowValues::StartUp::showAccessSetup:
        setShowAccessSetup(true);
        break;
    case MainWindowValues::StartUp::scan:
        store_.scanAll();
        break;
    case MainWindowValues::StartUp::nothing:
        break;
    }
}

void WindowTop::becameActive() {
    store_.setHasFullDiskAccess(store_.probeFullDiskAccess());
}

void WindowTop::showRunning() {
    // An empty string clears the level filter, so the running-now section is not hidden behind a
    // filter.
    checkSave(settings_.set(SettingsKeys::levelFilter, std::string()));
    // Queued, so the signal fires on a later turn of the event loop, after the handling of the
    // current event has finished.
    QMetaObject::invokeMethod(
        this, [this] { emit showRunningRequested(); }, Qt::QueuedConnection);
}

void WindowTop::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // only shows that Qt itself sends run the start-up work.
    if (!event->spontaneous()) startUp();
}

} // namespace bramwick
