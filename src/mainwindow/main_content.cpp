// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/main_content.h"

#include <limits>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QUrl>

#include "appearance/icons.h"
#include "appearance/tiles.h"
#include "engine/settings_keys.h"
#include "platform/settings.h"
#include "store/next_turn.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// The three list settings and the skin are the keys that reshape the list; the watch below ignores
// changes to any other key.
bool listKey(const std::string& key) {
    return key == SettingsKeys::arrangement || key == SettingsKeys::levelFilter ||
           key == SettingsKeys::hideEmpty || key == SettingsKeys::skin;
}

} // namespace

MainContent::MainContent(Store& store, Settings& settings, Desktop desktop, QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings), desktop_(std::move(desktop)) {
    setObjectName("main-content");
    // A Desktop without openFolder gets the default, which opens the path as a local-file URL
    // through QDesktopServices.
    if (!desktop_.openFolder)
        desktop_.openFolder = [](const std::string& path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(path)));
        };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // headerArea_ and heroArea_ start empty; the window fills them through headerArea() and
    // heroArea().
    headerArea_ = new QVBoxLayout;
    headerArea_->setSpacing(0);
    column->addLayout(headerArea_);

    filterBar_ = new LevelFilterBar(store_, this);
    column->addWidget(filterBar_);
    // A chip goes through setLevelFilter like any other caller, so it also saves the choice and
    // scrolls back to the top.
    connect(filterBar_, &LevelFilterBar::chosen, this,
            [this](const QString& value) { setLevelFilter(value.toStdString()); });
    saveNotice_ = new SaveNotice(settings_, this);
    saveNotice_->setObjectName(QStringLiteral("mainSaveNotice"));
    column->addWidget(saveNotice_);

    divider_ = new QFrame(this);
    divider_->setObjectName("divider");
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider_);

    heroArea_ = new QVBoxLayout;
    column->addLayout(heroArea_);

    list_ = new CategoryList(store_, this);
    connect(list_, &CategoryList::detailsRequested, this, [this](const CleanupCategory& category) {
        emit detailsRequested(ListValues::DetailsRequest{category, false});
    });
    connect(list_, &CategoryList::cleanRequested, this, [this](const CleanupCategory& category) {
        // ListValues::cleanRequest decides from the category and its current state: a Confirmation
        // goes out as cleanRequested, anything else as detailsRequested.
        const auto request = ListValues::cleanRequest(category, store_.state(category.id));
        if (const auto* confirmation = std::get_if<ListValues::Confirmation>(&request))
            emit cleanRequested(*confirmation);
        else
            emit detailsRequested(std::get<ListValues::DetailsRequest>(request));
    });
    connect(list_, &CategoryList::showFolderRequested, this,
            [this](const std::string& path) { desktop_.openFolder(path); });
    // A stretch of 1 gives the list all the height left after the bars.
    column->addWidget(list_, 1);

    // Each store change only schedules a refresh, so several in one turn lead to one rebuild.
    for (auto signal :
         {&Store::categoriesChanged, &Store::statesChanged, &Store::unusedAppDaysChanged})
        connect(&store_, signal, this, &MainContent::schedule);
    connect(&settingsWatch_, &SettingsWatch::changed, this, [this](const std::string& key) {
        if (listKey(key)) schedule();
    });
    // A single-shot, 0 ms timer runs after the events already queued. Its pending_ check turns it
    // into a no-op when a full refresh has finished in between and cleared the flag.
    moreRows_.setSingleShot(true);
    moreRows_.setInterval(0);
    connect(&moreRows_, &QTimer::timeout, this, [this] {
        if (pending_) refresh(rowsPerTurn);
    });
    // The first build runs at once but makes only rowsPerTurn rows; moreRows_ brings the rest.
    refresh(rowsPerTurn);
}

ListValues::ListSettings MainContent::listSettings() const {
    return ListValues::readSettings(settings_);
}

void MainContent::setArrangement(ListValues::Arrangement arrangement) {
    // What settings_.set returns goes to the save notice; the list is scheduled directly as well
    // as through the settings watch.
    saveNotice_->check(
        settings_.set(SettingsKeys::arrangement, std::string(ListValues::rawValue(arrangement))));
    schedule();
}

void MainContent::setLevelFilter(const std::string& filter) {
    saveNotice_->check(settings_.set(SettingsKeys::levelFilter, filter));
    // The chosen level shows from its top, not wherever the list was scrolled to before.
    scrollToTop_ = true;
    schedule();
}

void MainContent::setHideEmpty(bool hide) {
    saveNotice_->check(settings_.set(SettingsKeys::hideEmpty, hide));
    schedule();
}

void MainContent::schedule() {
    onNextTurn(this, pending_, [this] { refresh(rowsPerTurn); });
}

void MainContent::refreshNow() {
    // A row limit of the largest size_t makes the list build every row in this one call.
    refresh(std::numeric_limits<std::size_t>::max());
}

void MainContent::refresh(std::size_t newRows) {
    QElapsedTimer timer;
    timer.start();
    // Cleared at the start; scheduleMoreRows sets it again when rows are left.
    pending_ = false;
    ++refreshes_;
    const auto settings = listSettings();
    const Skin look = skinOf(this);
    // Recomputed from scratch every time and kept for layout().
    layout_ = ListValues::layout(store_.categories(), store_.states(), settings);
    filterBar_->show(store_.categories(), store_.states(), settings.levelFilter, look);
    divider_->setVisible(look == Skin::classic);
    // show reports whether every row now exists; newRows caps how many new rows this pass may
    // make.
    const bool complete = list_->show(layout_, store_.categories(), store_.states(), look, newRows);
    if (look != dressedIn_) {
        // Dressing walks the whole list: only when the skin changes.
        dressScrollArea(list_->scrollArea(), look);
        dressedIn_ = look;
    }
    // The first one belongs to opening the window.
    if (refreshes_ > 1)
        slowestRefresh_ = std::max(slowestRefresh_, double(timer.nsecsElapsed()) / 1e6);
    // While rows remain, the scroll reset and complete() wait for the last batch, and scrollToTop_
    // stays set until then.
    if (!complete) {
        scheduleMoreRows();
        return;
    }
    if (scrollToTop_) {
        scrollToTop_ = false;
        list_->scrollArea()->verticalScrollBar()->setValue(0);
    }
    emit this->complete();
}

void MainContent::scheduleMoreRows() {
    pending_ = true;
    moreRows_.start();
}

bool MainContent::event(QEvent* event) {
    // A skin change schedules a refresh, which also redresses the scroll area because dressedIn_
    // no longer matches.
    if (event->type() == skinChangeEvent()) schedule();
    return QWidget::event(event);
}

} // namespace bramwick
