// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_pages.h"

#include <array>
#include <chrono>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "appearance/icons.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "engine/auto_clean.h"
#include "engine/folder_access.h"
#include "engine/settings_keys.h"
#include "platform/settings.h"
#include "settings/auto_clean_form.h"
#include "settings/save_notice.h"
#include "settings/settings_header.h"
#include "settings/settings_values.h"
#include "settings/skin_card.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// QString::arg fills every `%1` in the sentence with the edition's display name, so a sentence may
// name the program more than once.
QString named(const char* sentence) {
    return toQString(sentence).arg(toQString(Edition::displayName));
}

// The fallback covers a key with no stored boolean. For example, an unset `keepInDock` reads false
// and unset automatic update checks read true.
bool stored(const Settings& settings, const char* key, bool fallback) {
    return settings.boolean(key).value_or(fallback);
}

// A page of the tab view: a column of sections at the form's width, as tall as its content.
QWidget* makePage(QWidget* parent, QVBoxLayout*& column) {
    // `column` is an out-parameter: the caller adds its sections to the layout set here, and that
    // layout belongs to `page`.
    auto* page = new QWidget(parent);
    column = new QVBoxLayout(page);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(8);
    return page;
}

// The new box is handed to `column`, which owns it. Rows inside the group sit `spacing` apart,
// while the groups themselves follow the column's spacing of 8.
QVBoxLayout* group(QVBoxLayout* column, int spacing) {
    auto* box = new QVBoxLayout;
    box->setSpacing(spacing);
    column->addLayout(box);
    return box;
}

} // namespace

// Using PlaceholderText as the foreground role takes the secondary grey from whatever palette the
// widget has, so captions follow a palette change without being restyled.
QLabel* settingsCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textFont(TextStyle::caption));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// --- The pages --------------------------------------------------------------------------------

SettingsPages::SettingsPages(Store& store, Settings& settings, Sources sources, QWidget* parent)
    : QTabWidget(parent), store_(store), settings_(settings), sources_(std::move(sources)) {
    setObjectName(QStringLiteral("settingsTabs"));
    setDocumentMode(true);
    // `login_` must exist before the pages are built, because the General page's toggle handler
    // and `showLogin` both use it.
    login_ = std::make_unique<LoginItem>(sources_.login);
    saveNotice_ = new SaveNotice(settings_, this);
    saveNotice_->setObjectName(QStringLiteral("settingsSaveNotice"));
    // Showing or hiding the notice changes the height of the page it sits in, so it is passed on
    // as a page change and the window refits.
    connect(saveNotice_, &SaveNotice::shownChanged, this, &SettingsPages::pageChanged);
    // The builders must stay in the same order as `SettingsValues::tabs`, because each page takes
    // its object name and label from the entry at its index.
    QWidget* pages[] = {generalPage(), cleaningPage(), appearancePage()};
    for (std::size_t i = 0; i < SettingsValues::tabs.size(); ++i) {
        const auto& tab = SettingsValues::tabs[i];
        pages[i]->setObjectName(QStringLiteral("settingsPage-") + toQString(tab.tag));
        addTab(pages[i], toQString(tab.label));
    }
    recolourTabs();
    // `tabIndex` maps a missing or unknown tag to Cleaning, so the index is always a real tab.
    setCurrentIndex(int(SettingsValues::tabIndex(settings_.string(SettingsKeys::settingsTab))));
    // `currentChanged` is connected only after the tab is chosen, so the opening tab is not
    // written back to the settings. The first page is therefore set up here directly.
    pageShown(currentIndex());
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // QTabWidget reports index -1 when it holds no current tab, and that index would fall
        // outside `tabs`.
        if (index < 0) return;
        // Only which tab the window reopens on: not a change worth a line when unsaved.
        (void)settings_.set(SettingsKeys::settingsTab,
                            std::string(SettingsValues::tabs[static_cast<std::size_t>(index)].tag));
        pageShown(index);
    });

    // Queued: a control is never reset inside its own signal.
    connect(&settingsWatch_, &SettingsWatch::changed, this, &SettingsPages::refresh,
            Qt::QueuedConnection);
    // The token is kept so the destructor can unsubscribe, and the login item then never calls
    // `showLogin` on a destroyed widget.
    loginToken_ = login_->subscribe([this] { showLogin(); });
    // A new last clean can show or hide the "Last automatic clean" row, so it goes through the
    // full `refresh`. That path also emits `pageChanged` when the row count changes.
    connect(&store_, &Store::lastAutoCleanChanged, this, &SettingsPages::refresh);
    // `refresh` needs `autoClean_`, `lastRow_` and the skin cards, so it can run only after all
    // three pages exist.
    refresh();
    showLogin();
}

SettingsPages::~SettingsPages() {
    login_->unsubscribe(loginToken_);
}

// The cached accent keeps repeated palette events that bring the same colour from drawing all the
// tab icons again.
void SettingsPages::recolourTabs() {
    const QColor accent = settingsAccent(this);
    if (accent == tabAccent_) return;
    tabAccent_ = accent;
    for (std::size_t i = 0; i < SettingsValues::tabs.size(); ++i)
        setTabIcon(int(i), Icons::icon(SettingsValues::tabs[i].symbol, accent));
}

bool SettingsPages::event(QEvent* event) {
    if (event->type() == skinChangeEvent() || event->type() == QEvent::PaletteChange)
        recolourTabs();
    // Each time the pages appear, the age text is rewritten and the ageing timer is started, which
    // `showLastClean` does only while visible.
    if (event->type() == QEvent::Show) showLastClean();
    return QTabWidget::event(event);
}

void SettingsPages::pageShown(int index) {
    // One line for the whole window, under the page shown: a change on any page may be the one
    // left unsaved. It goes before the page's closing stretch.
    if (auto* column = qobject_cast<QVBoxLayout*>(widget(index)->layout());
        column && saveNotice_->parentWidget() != widget(index))
        column->insertWidget(column->count() - 1, saveNotice_);
    // Only the page shown claims its height, so the window is as tall as that page.
    for (int i = 0; i < count(); ++i)
        widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                 i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // After the size policies change, the tab widget's size hint no longer counts the hidden
    // pages. `pageChanged` then lets the window refit to it.
    updateGeometry();
    emit pageChanged();
}

QWidget* SettingsPages::generalPage() {
    QVBoxLayout* column = nullptr;
    QWidget* page = makePage(this, column);
    column->addWidget(settingsHeader(QStringLiteral("Startup"), "power", page));

    auto* login = group(column, 4);
    openAtLogin_ = new QCheckBox(QStringLiteral("Open at Login"), page);
    openAtLogin_->setObjectName(QStringLiteral("openAtLogin"));
    login->addWidget(openAtLogin_);
    // The caption's `%1` is filled by `named` with the edition's name.
    login->addWidget(settingsCaption(named("%1 starts when you log in, in the tray."), page));
    // A row of its own, shown only with something in it: a layout left empty keeps room in
    // its group's measures.
    messageRow_ = new QWidget(page);
    auto* messageRow = new QHBoxLayout(messageRow_);
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->setSpacing(8);
    loginMessage_ = settingsCaption(QString(), messageRow_);
    loginMessage_->setObjectName(QStringLiteral("loginMessage"));
    openLoginItems_ = new QPushButton(QStringLiteral("Open Login Items"), messageRow_);
    openLoginItems_->setObjectName(QStringLiteral("openLoginItems"));
    messageRow->addWidget(loginMessage_, 1);
    messageRow->addWidget(openLoginItems_, 0, Qt::AlignTop);
    login->addWidget(messageRow_);
    connect(openAtLogin_, &QCheckBox::toggled, this, [this](bool on) {
        // `showLogin` reads `isOn` back rather than trusting `on`, so a registration that failed
        // or awaits approval flips the switch back off and shows the message.
        login_->set(on);
        showLogin();
    });
    connect(openLoginItems_, &QPushButton::clicked, this, [this] { login_->openLoginItems(); });

    auto* dock = group(column, 4);
    keepInDock_ = new QCheckBox(QStringLiteral("Keep in Taskbar"), page);
    keepInDock_->setObjectName(QStringLiteral("keepInDock"));
    dock->addWidget(keepInDock_);
    // A taskbar entry is what this desktop has of the icon kept while no window is open: a
    // window kept minimised there.
    auto* dockCaption = settingsCaption(
        named("With this on, closing the %1 window leaves it minimised in the taskbar or dock "
              "while %1 runs in the tray."),
        page);
    dockCaption->setObjectName(QStringLiteral("keepInDockCaption"));
    dock->addWidget(dockCaption);
    connect(keepInDock_, &QCheckBox::toggled, this, [this](bool on) {
        // `check` is given the result of the write, so a failed write shows the unsaved line under
        // the page.
        saveNotice_->check(settings_.set(SettingsKeys::keepInDock, on));
        emit keepInDockChanged();
    });

    column->addSpacing(6);
    column->addWidget(settingsHeader(QStringLiteral("Updates"), "arrow.down.circle", page));
    auto* updates = group(column, 4);
    updates_ = new QCheckBox(QStringLiteral("Check for updates automatically"), page);
    updates_->setObjectName(QStringLiteral("automaticUpdates"));
    updates->addWidget(updates_);
    // True of every copy: one from the system's packages is updated with them, any other the
    // way it was installed, and the program itself asks no server.
    updates->addWidget(settingsCaption(
        named("%1 asks no update server: updates come the way it was installed, and it sends "
              "nothing about you or your computer anywhere."),
        page));
    updates->addWidget(settingsCaption(
        QStringLiteral("Nothing is ever downloaded or installed without you saying yes."), page));
    connect(updates_, &QCheckBox::toggled, this, [this](bool on) {
        saveNotice_->check(settings_.set(SettingsKeys::automaticUpdateChecks, on));
    });
    column->addStretch(1);
    return page;
}

QWidget* SettingsPages::cleaningPage() {
    QVBoxLayout* column = nullptr;
    QWidget* page = makePage(this, column);
    column->addWidget(
        settingsHeader(QStringLiteral("Automatic cleaning"), "calendar.badge.clock", page));
    column->addWidget(settingsCaption(
        named("The Schedule button in the %1 window has these settings too, plus the list of "
              "which categories the automatic clean may take."),
        page));

    // The column's spacing is handed over so the form's rows line up with the rest of the page.
    // The save notice is shared so the form's writes report to the same line.
    autoClean_ =
        new AutoCleanForm(store_, settings_, *saveNotice_, AutoCleanForm::Arming::whenChosen,
                          AutoCleanForm::Layout::page, column->spacing(), page);
    column->addWidget(autoClean_);

    auto* lastForm = new QFormLayout;
    column->addLayout(lastForm);
    last_ = new QLabel(page);
    last_->setObjectName(QStringLiteral("lastAutoClean"));
    last_->setForegroundRole(QPalette::PlaceholderText);
    lastForm->addRow(QStringLiteral("Last automatic clean"), last_);
    // The form's label for `last_` is kept so that `refresh` can hide the whole row, caption and
    // value, while no automatic clean has run.
    lastRow_ = lastForm->labelForField(last_);
    ageing_ = new QTimer(this);
    ageing_->setObjectName(QStringLiteral("lastAutoCleanAgeing"));
    // The timer is single-shot because `showLastClean` computes a new delay each time: a second, a
    // minute or an hour, depending on the age.
    ageing_->setSingleShot(true);
    connect(ageing_, &QTimer::timeout, this, [this] {
        // A timeout while hidden does nothing, so the chain stops; the Show event in `event`
        // starts it again.
        if (isVisible()) showLastClean();
    });
    column->addStretch(1);
    return page;
}

QWidget* SettingsPages::appearancePage() {
    QVBoxLayout* column = nullptr;
    QWidget* page = makePage(this, column);
    column->addWidget(settingsHeader(QStringLiteral("Skin"), "paintpalette", page));
    auto* cards = group(column, 10);
    cards->addWidget(settingsCaption(named("Changes the look of the %1 window. The four levels "
                                           "keep their colours in every skin."),
                                     page));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (Skin skin : Skins::allCases) {
        auto* card = new SkinCard(skin, page);
        cards_.push_back(card);
        row->addWidget(card, 1, Qt::AlignTop);
        // A click, a key or a switch-access tool's Toggle turns the card; either way round it
        // chooses its skin (the chosen one again stores the same value, and stays chosen).
        connect(card, &SkinCard::toggled, this, [this, skin] {
            // Every card's toggle stores its own skin, whichever way it turned. `showChosenSkin`
            // then sets all cards from the stored value, so the clicked card ends up checked
            // again.
            saveNotice_->check(
                settings_.set(SettingsKeys::skin, Skins::rawValue(skin).toStdString()));
            showChosenSkin();
        });
    }
    cards->addLayout(row);

    auto* motion = group(column, 4);
    animate_ = new QCheckBox(QStringLiteral("Animate scanning and cleaning"), page);
    animate_->setObjectName(QStringLiteral("animateScans"));
    motion->addWidget(animate_);
    motion->addWidget(settingsCaption(
        QStringLiteral("The ring while scanning, the sweep across a row being measured, and the "
                       "bar under a row being cleaned. Never while the desktop has its "
                       "animations turned off, and Classic has none."),
        page));
    connect(animate_, &QCheckBox::toggled, this,
            [this](bool on) { saveNotice_->check(settings_.set(SettingsKeys::animateScans, on)); });
    column->addStretch(1);
    return page;
}

void SettingsPages::showLastClean() {
    const auto& run = store_.lastAutoClean();
    // With no clean recorded, only the timer is stopped; `refresh` hides the row, so any old text
    // is not seen.
    if (!run) {
        ageing_->stop();
        return;
    }
    // An empty `now` in the sources means the system clock is used.
    const Date now = sources_.now ? sources_.now() : std::chrono::system_clock::now();
    last_->setText(toQString(SettingsValues::lastAutoCleanText(run->freed, run->date, now)));
    // Only while it can be read; it is told afresh when the pages show again.
    if (isVisible())
        ageing_->start(int(SettingsValues::lastAutoCleanAgesIn(run->date, now).count()));
}

void SettingsPages::refreshLogin() {
    login_->refresh();
}

void SettingsPages::showLogin() {
    // The blocker stops `setChecked` from emitting `toggled`, which would call `login_->set` with
    // the state just read.
    QSignalBlocker block(openAtLogin_);
    openAtLogin_->setChecked(login_->isOn());
    const auto& message = login_->message();
    loginMessage_->setVisible(message.has_value());
    loginMessage_->setText(message ? toQString(*message) : QString());
    openLoginItems_->setVisible(login_->offersLoginItems());
    // The row is hidden when both of its parts are hidden, so an empty layout takes no room in the
    // login group.
    messageRow_->setVisible(message.has_value() || login_->offersLoginItems());
    // The message may have appeared, disappeared or rewrapped, which changes the page's height.
    emit pageChanged();
}

void SettingsPages::showChosenSkin() {
    const auto skin = settings_.string(SettingsKeys::skin);
    for (auto* card : cards_)
        card->setSelected(SettingsValues::skinSelected(skin, card->skin()));
}

void SettingsPages::refresh() {
    // Rows that come or go change the page's height, which the window follows.
    const auto rowsBefore = std::pair(autoClean_->rowsHidden(), lastRow_->isHidden());
    {
        // The blockers keep these writes from the stored values from firing the toggle handlers,
        // which would write the same keys back and emit `keepInDockChanged`.
        QSignalBlocker a(keepInDock_), b(updates_);
        keepInDock_->setChecked(stored(settings_, SettingsKeys::keepInDock, false));
        updates_->setChecked(stored(settings_, SettingsKeys::automaticUpdateChecks, true));
    }

    autoClean_->refresh();
    const bool ran = store_.lastAutoClean().has_value();
    last_->setVisible(ran);
    lastRow_->setVisible(ran);
    showLastClean();

    // A pair of bools compared whole: any change in either value emits the signal once.
    if (rowsBefore != std::pair(autoClean_->rowsHidden(), lastRow_->isHidden())) emit pageChanged();

    showChosenSkin();
    auto skin = settings_.string(SettingsKeys::skin);
    QSignalBlocker block(animate_);
    animate_->setChecked(stored(settings_, SettingsKeys::animateScans, true));
    // The switch is greyed out only while the stored skin is exactly "classic"; the stored choice
    // itself stays as it was.
    animate_->setEnabled(SettingsValues::animationSwitchEnabled(skin));
}

// --- Folder access ----------------------------------------------------------------------------

} // namespace bramwick
