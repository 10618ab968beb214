// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/details_sheet.h"

#include <filesystem>
#include <numeric>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "appearance/button_style.h"
#include "appearance/confirm_card.h"
#include "appearance/confirm_presenter.h"
#include "appearance/icons.h"
#include "appearance/labels.h"
#include "appearance/skin.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "platform/block_devices.h"
#include "sheets/folder_dialog.h"
#include "sheets/item_table.h"
#include "sheets/item_table_model.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "sheets/sheets.h"
#include "sheets/uninstall_sheet.h"
#include "sheets/unused_days_summary.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// Adds up the sizes of the items from a 64-bit zero, so the sum is taken in 64 bits; an empty
// vector gives 0. For example, items of 300 and 700 bytes give 1000.
std::int64_t sizeOf(const std::vector<ScanItem>& items) {
    return std::accumulate(items.begin(), items.end(), std::int64_t{0},
                           [](std::int64_t sum, const ScanItem& item) { return sum + item.size; });
}

} // namespace

// Builds the parts top to bottom, then the overlay and the confirmation presenter, wires the
// store's signals, and reloads last. reload and refreshFooter reach model_, table_, summary_,
// footer_, overlay_ and confirm_, so every one of them must exist before that call.
DetailsSheet::DetailsSheet(Store& store, CleanupCategory category, bool everyApp, QWidget* parent)
    : QWidget(parent), store_(store), category_(std::move(category)), everyApp_(everyApp) {
    setObjectName("detailsSheet");
    // The sheet's dialog is named by its heading (presentSheet).
    setWindowTitle(toQString(category_.name));
    // By default the move dialog starts from the system's mounts and devices; setDrives replaces
    // both functions. A failed Mounts::current gives an empty list, not an error.
    mounts_ = [] { return Mounts::current().value_or(std::vector<Mounts::Mount>{}); };
    pluggedIn_ = [](const Mounts::Mount& mount) { return BlockDevices::pluggedIn(mount.source); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addLayout(buildHeader());
    layout->addWidget(buildTable(), 1);
    layout->addWidget(new SheetReportBanner(store_));
    layout->addLayout(buildFooter());

    // A child of the sheet that reload shows or hides according to whether the category is
    // cleaning.
    overlay_ = new WorkingOverlay(QStringLiteral("Working\u2026"), this);
    confirm_ = new ConfirmPresenter(this);
    // Hidden until requestClean presents a card; followCleanCard keeps that card up to date.
    confirm_->hide();

    // Only changes to this sheet's own category reload it. The id arrives as a QString and is
    // compared with category_.id as a std::string.
    connect(&store_, &Store::categoryStateChanged, this, [this](const QString& id) {
        if (id.toStdString() == category_.id) reload();
    });
    // The full list of applications concerns the sheet only in every-app mode; otherwise the
    // change is ignored.
    connect(&store_, &Store::allApplicationsChanged, this, [this] {
        if (everyApp_) reload();
    });
    // A leftover search changes which footer buttons are enabled. A plan or an uninstall that
    // starts or ends may open, replace or close the uninstall sheet.
    StoreUninstalls& uninstalls = store_.uninstalls();
    connect(&uninstalls, &StoreUninstalls::findingLeftoversChanged, this,
            [this] { refreshFooter(); });
    connect(&uninstalls, &StoreUninstalls::planChanged, this, [this] { followUninstall(); });
    connect(&uninstalls, &StoreUninstalls::uninstallingChanged, this,
            [this] { followUninstall(); });
    reload();
}

// The symbol's colour is given as a function of a widget, so it is taken from that widget's skin
// and palette rather than fixed here.
QHBoxLayout* DetailsSheet::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SheetSymbol(category_.symbol, 28,
                                      [](const QWidget* w) {
                                          return Skins::palette(skinOf(w), w->palette()).accent;
                                      }),
                      0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    // Names and paths of the user's own folders can be long: every text of the header wraps,
    // so the sheet stays within the screen.
    auto* name = new SheetText({}, TextStyle::title2, SheetText::Tone::primary, QFont::Bold);
    name->setObjectName("categoryName");
    name->setWordWrap(true);
    setWrappingText(name, toQString(category_.name));
    text->addWidget(name);
    text->addLayout(buildLevelRow());
    auto* info = new SheetText({}, TextStyle::body, SheetText::Tone::secondary);
    info->setWordWrap(true);
    setWrappingText(info, toQString(category_.info));
    info->setObjectName("categoryInfo");
    text->addWidget(info);
    // Two different tests: the unused-days summary depends on SheetValues::isApplications, and the
    // every-app switch on the source kind.
    if (SheetValues::isApplications(category_)) {
        auto* days = new UnusedDaysSummary(store_, TextStyle::body);
        days->setContentsMargins(0, 2, 0, 0);
        text->addWidget(days);
    }
    if (category_.source.kind == Source::Kind::applications) text->addWidget(buildEveryAppSwitch());
    // Advice is shown only for review-only categories that have advice text.
    if (category_.action.kind == CleanAction::Kind::reviewOnly && !category_.action.advice.empty())
        text->addLayout(buildAdvice());
    header->addLayout(text, 1);
    return header;
}

// The badge symbol and its title share one colour function for the level. The stretch keeps both
// at the left of the row.
QHBoxLayout* DetailsSheet::buildLevelRow() {
    const Level level = category_.level();
    const auto badge = SheetValues::levelBadge(level);
    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(4);
    auto levelColor = [level](const QWidget* w) {
        return Skins::palette(skinOf(w), w->palette()).levelText(level);
    };
    levelRow->addWidget(new SheetSymbol(badge.symbol, 14, levelColor));
    auto* levelTitle = new SheetText(toQString(badge.title), TextStyle::callout,
                                     SheetText::Tone::primary, QFont::DemiBold);
    levelTitle->setObjectName("levelTitle");
    levelTitle->setTint(levelColor); // in the level's colour, as its symbol
    levelRow->addWidget(levelTitle);
    levelRow->addStretch(1);
    return levelRow;
}

// Toggling stores the mode and reloads, and items() then asks the store for the other list. The
// box starts in the mode the sheet was opened with.
QCheckBox* DetailsSheet::buildEveryAppSwitch() {
    auto* every = new QCheckBox(QStringLiteral("Show every installed app"));
    every->setObjectName("showEveryApp");
    every->setToolTip(QStringLiteral("Uninstall works on any app, not only the ones you haven't "
                                     "opened lately"));
    every->setChecked(everyApp_);
    connect(every, &QCheckBox::toggled, this, [this](bool on) {
        everyApp_ = on;
        reload();
    });
    return every;
}

QHBoxLayout* DetailsSheet::buildAdvice() {
    auto* advice = new QHBoxLayout;
    advice->setSpacing(6);
    advice->addWidget(
        new SheetSymbol(
            "lightbulb", 14,
            [](const QWidget* w) { return Skins::palette(skinOf(w), w->palette()).secondaryText; }),
        0, Qt::AlignTop);
    auto* adviceText = new SheetText({}, TextStyle::body);
    adviceText->setWordWrap(true);
    setWrappingText(adviceText, toQString(category_.action.advice));
    adviceText->setObjectName("advice");
    advice->addWidget(adviceText, 1);
    return advice;
}

// Creates model_ and table_, which reload relies on. A double click reveals the whole selection,
// whatever row was clicked.
ItemTable* DetailsSheet::buildTable() {
    model_ = new ItemTableModel(category_, this);
    table_ = new ItemTable(model_);
    connect(table_, &ItemTable::selectionChangedByIds, this, [this] { refreshFooter(); });
    connect(table_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showRowMenu(at); });
    connect(table_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { store_.reveal(selected()); });
    return table_;
}

// Builds the buttons once, from the specs for a default state. refreshFooter later updates their
// enabled state and titles by position, so each state's specs are matched to these buttons in the
// same order.
QHBoxLayout* DetailsSheet::buildFooter() {
    buttons_ = new QHBoxLayout;
    summary_ = new SheetText({}, TextStyle::body, SheetText::Tone::secondary);
    summary_->setObjectName("summary");
    buttons_->addWidget(summary_);
    buttons_->addStretch(1);
    const SheetValues::DetailsFooterState initial;
    for (const auto& spec : SheetValues::detailsFooter(category_, initial)) {
        QPushButton* button = buildFooterButton(spec);
        footer_.push_back(button);
        buttons_->addWidget(button);
    }
    return buttons_;
}

// A prominent button is tinted red when its spec carries a tint, and drawn as the skin's pill
// otherwise. Other looks keep the plain sheet button.
QPushButton* DetailsSheet::buildFooterButton(const SheetValues::FooterButton& spec) {
    auto* button = sheetButton(toQString(spec.title), toQString(spec.id));
    if (!spec.tooltip.empty()) button->setToolTip(toQString(spec.tooltip));
    if (spec.look == SheetValues::FooterButton::Look::prominent) {
        if (spec.redTint)
            tintButton(button, *spec.redTint);
        else
            skinPill(button, true, false);
    }
    // The spec's id is captured by value and dispatched on click; an id that matches none of these
    // does nothing.
    connect(button, &QPushButton::clicked, this, [this, id = spec.id] {
        if (id == "selectAll")
            table_->selectAllItems();
        else if (id == "revealSelected")
            store_.reveal(selected());
        else if (id == "done")
            closeSheet(this);
        else if (id == "cleanSelected")
            requestClean();
        else if (id == "moveSelected" || id == "moveTo")
            chooseDestination();
        else if (id == "uninstall") {
            // An uninstall starts from the first selected item only; with nothing selected the
            // click does nothing.
            const auto chosen = selected();
            if (!chosen.empty()) lookForLeftovers(chosen.front());
        }
    });
    return button;
}

DetailsSheet::~DetailsSheet() {
    // The uninstall sheet among the children clears the store's plan as it goes, after this
    // object has stopped being a DetailsSheet: nothing of the store may call back in here.
    disconnect(&store_, nullptr, this, nullptr);
    disconnect(&store_.uninstalls(), nullptr, this, nullptr);
}

ItemList DetailsSheet::items() const {
    return store_.listed(category_, everyApp_);
}

std::vector<ScanItem> DetailsSheet::selected() const {
    return table_->selected();
}

// A category the store has no state for counts as not cleaning.
bool DetailsSheet::cleaning() const {
    const auto* state = store_.state(category_.id);
    return state && state->cleaning;
}

void DetailsSheet::reload() {
    // Most changes of the category are of its flags, and leave the table its very list; a
    // rescan that found the same items leaves its rows as they are.
    ItemList now = items();
    // The model is touched only when the store's list object has changed: equal contents go
    // through keepEqual, different ones through setItems.
    if (!now.sameList(model_->list())) {
        if (now == model_->list())
            model_->keepEqual(std::move(now));
        else
            model_->setItems(std::move(now));
    }
    // The overlay and the footer are refreshed on every reload, even when the list is unchanged,
    // because the category's cleaning state may have changed.
    overlay_->setShown(cleaning());
    refreshFooter();
}

// The summary and the buttons follow the table's selection tally.
void DetailsSheet::refreshFooter() {
    const auto chosen = table_->selectedTally();
    const bool empty = chosen.count == 0;
    // With nothing selected the summary counts the whole list and its size; otherwise it counts
    // the selection. For example, 3 listed items with none selected give detailsSummary(true, 3,
    // total of their sizes).
    summary_->setText(toQString(
        empty ? SheetValues::detailsSummary(true, model_->items().size(), sizeOf(model_->items()))
              : SheetValues::detailsSummary(false, chosen.count, chosen.bytes)));
    SheetValues::DetailsFooterState state;
    state.selectionEmpty = empty;
    state.exactlyOne = chosen.count == 1;
    state.cleaning = cleaning();
    state.findingLeftovers = store_.uninstalls().findingLeftovers().has_value();
    const auto specs = SheetValues::detailsFooter(category_, state);
    // Specs and buttons are paired by index, only as far as both lists reach.
    for (std::size_t i = 0; i < specs.size() && i < footer_.size(); ++i) {
        footer_[i]->setEnabled(specs[i].enabled);
        footer_[i]->setText(toQString(specs[i].title));
    }
    // Keeps an open confirmation card in step with the new selection and cleaning state.
    followCleanCard();
}

// Does nothing with an empty selection or while the category is cleaning. The confirmation is
// marked dangerous when the category's risk is danger.
void DetailsSheet::requestClean() {
    const auto list = selected();
    if (list.empty() || cleaning()) return;
    confirm_->present(toQString(SheetValues::cleanTitle(list.size())),
                      toQString(SheetValues::cleanMessage(category_, sizeOf(list))),
                      QStringLiteral("Clean"), category_.risk == Risk::danger, [this] {
                          // What is selected now: a rescan may have taken items away.
                          const auto now = selected();
                          if (now.empty() || cleaning()) return;
                          // The selection is cleared before the clean starts, so the cleaned rows
                          // are no longer chosen.
                          table_->setSelection({});
                          auto cleaning = store_.cleanStillListed(category_, now, everyApp_);
                      });
    // Updates the new card at once, so its confirm button reflects a clean that is already
    // running.
    followCleanCard();
}

// Without a presenter or an open card there is nothing to follow.
void DetailsSheet::followCleanCard() {
    ConfirmCard* card = confirm_ ? confirm_->card() : nullptr;
    if (!card) return;
    // The card speaks of the selection as it is now; a rescan (the automatic clean, a full
    // scan) may have taken some of it, or all of it, away.
    const auto list = selected();
    if (list.empty()) {
        // With nothing left to clean, the pending confirmation is cleared instead of confirming an
        // empty clean.
        confirm_->clear();
        return;
    }
    card->setTitle(toQString(SheetValues::cleanTitle(list.size())));
    card->setMessage(toQString(SheetValues::cleanMessage(category_, sizeOf(list))));
    // Another clean of the category runs: it has to end before this one may start.
    card->confirmButton()->setEnabled(!cleaning());
}

// The lambdas own moved copies of the given mounts and set, so they outlive the arguments.
void DetailsSheet::setDrives(std::vector<Mounts::Mount> mounts, std::set<std::string> pluggedIn) {
    mounts_ = [mounts = std::move(mounts)] { return mounts; };
    pluggedIn_ = [pluggedIn = std::move(pluggedIn)](const Mounts::Mount& mount) {
        return pluggedIn.contains(mount.source);
    };
}

// Only one move dialog at a time. moveDialog_ is a QPointer, so it becomes null once the dialog
// deletes itself on close, and a later click opens a new one.
void DetailsSheet::chooseDestination() {
    if (moveDialog_) return;
    auto* dialog = new FolderDialog(this);
    dialog->setObjectName("moveDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptLabel(QStringLiteral("Move Here"));
    dialog->setCreatesFolders(true);
    dialog->setWindowTitle(
        QStringLiteral("Items are copied here, then removed from this computer."));
    // The start folder is chosen from the mounts, the USER environment variable, the edition's
    // home and which devices are plugged in.
    dialog->setFolder(SheetValues::moveDialogStart(
        mounts_(), qEnvironmentVariable("USER").toStdString(), Edition::home(), pluggedIn_));
    // The selection as it is when the folder is chosen: a rescan may have taken it away, and a
    // clean that started on the category meanwhile has to end first.
    dialog->setRefusal(
        [this] { return SheetValues::moveRefusal(category_.name, selected().size(), cleaning()); });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const std::string destination = dialog->chosen();
        const auto list = selected();
        // Checks again after the dialog closes: an empty destination, an emptied selection or a
        // running clean moves nothing.
        if (destination.empty() || list.empty() || cleaning()) return;
        table_->setSelection({});
        auto moving = store_.move(category_, list, destination);
    });
    moveDialog_ = dialog;
    dialog->open();
}

// Only one leftover search at a time; a request while one is running is dropped.
void DetailsSheet::lookForLeftovers(const ScanItem& app) {
    if (store_.uninstalls().findingLeftovers()) return;
    auto finding = store_.uninstalls().findLeftovers(app);
}

// A click that lands on no row, or a row that gives no rows for the menu, opens nothing.
void DetailsSheet::showRowMenu(const QPoint& at) {
    const QModelIndex index = table_->indexAt(at);
    if (!index.isValid()) return;
    const auto rows = table_->rowsForMenu(index.row());
    if (rows.empty()) return;
    // `single` points into `rows`, which outlives the loop that reads it, and is set only when
    // exactly one row is involved.
    const ScanItem* single = rows.size() == 1 ? &rows.front() : nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName("rowMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    dressPopup(menu, this);
    for (const auto& entry : SheetValues::rowMenu(category_, rows.size(), single)) {
        // An application's name as written: "&" is no shortcut mark.
        auto* action = menu->addAction(literalButtonText(toQString(entry.title)));
        if (entry.kind == SheetValues::MenuEntry::Kind::reveal)
            connect(action, &QAction::triggered, this, [this, rows] { store_.reveal(rows); });
        else
            connect(action, &QAction::triggered, this, [this, app = rows.front()] {
                auto finding = store_.uninstalls().findLeftovers(app);
            });
    }
    // `at` is in the viewport's coordinates, so it is mapped from the viewport to a screen
    // position.
    menu->popup(table_->viewport()->mapToGlobal(at));
}

// With no plan, the open sheet is closed. The same plan id keeps the sheet as it is. A different
// plan replaces the sheet only when no uninstall is running.
void DetailsSheet::followUninstall() {
    const auto& plan = store_.uninstalls().plan();
    if (!plan) {
        if (uninstallSheet_) uninstallSheet_->close();
        return;
    }
    if (uninstallSheet_) {
        if (uninstallPlan_ == plan->id) return;
        // The open sheet shows its uninstall to the end; the newer plan follows it.
        if (store_.uninstalls().uninstalling()) return;
        uninstallSheet_->close();
    }
    uninstallPlan_ = plan->id;
    SheetDialog* sheet = Sheets::openUninstall(this, store_.uninstalls(), *plan);
    // Starting an uninstall clears the table's selection.
    connect(static_cast<UninstallSheet*>(sheet->content()), &UninstallSheet::uninstallStarting,
            this, [this] { table_->setSelection({}); });
    uninstallSheet_ = sheet;
    // A sheet closed (by Escape, say) is no longer this one's to close: its content lets go of
    // the plan only while its dialog is being destroyed, which must not be touched then.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // The pointer is cleared only when it is this very sheet, so a sheet that finishes after a
        // newer one has opened leaves the newer one's pointer alone.
        if (uninstallSheet_.get() == sheet) uninstallSheet_.clear();
    });
}

} // namespace bramwick
