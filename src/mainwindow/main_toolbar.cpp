// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/main_toolbar.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>

#include "appearance/icons.h"
#include "engine/settings_keys.h"
#include "mainwindow/list_values.h"
#include "platform/settings.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// A tool button that opens a menu on its click with QMenu::popup, and so runs no event loop of
// its own as a button in Qt's own popup modes does (QMenu::exec). It is drawn with the arrow of a
// button that has a menu.
class MenuToolButton : public QToolButton {
  public:
    // The menu is the button's child, so Qt deletes it with the button. It pops up at the button's
    // bottom-left corner, just under it.
    explicit MenuToolButton(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
        connect(this, &QToolButton::clicked, this,
                [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
    }
    QMenu* popupMenu() const { return menu_; }

  protected:
    // HasMenu makes the style draw the menu arrow even though no menu is set through
    // QToolButton::setMenu.
    void initStyleOption(QStyleOptionToolButton* option) const override {
        QToolButton::initStyleOption(option);
        option->features |= QStyleOptionToolButton::HasMenu;
    }

  private:
    QMenu* menu_;
};

// Sets up a new button or, when `made` is given, one already made (such as a MenuToolButton), in
// which case `parent` goes unused. A null `help` leaves the button without a tooltip.
QToolButton* toolButton(const char* name, const char* text, const char* symbol, const char* help,
                        QWidget* parent, QToolButton* made = nullptr) {
    auto* button = made ? made : new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(toQString(text));
    button->setIcon(Icons::icon(symbol, QColor(Qt::gray)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    if (help) button->setToolTip(toQString(help));
    return button;
}

} // namespace

MainToolbar::MainToolbar(Store& store, Settings& settings, QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings) {
    setObjectName(QStringLiteral("mainToolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 0);
    row->setSpacing(4);
    row->addStretch(1);

    hideEmpty_ = toolButton("toolbar-hide-empty", "Hide Empty", "eye.slash",
                            "Hide categories with nothing to clean", this);
    hideEmpty_->setCheckable(true);
    row->addWidget(hideEmpty_);
    // Nothing is written when the button only agrees with what is already stored.
    connect(hideEmpty_, &QToolButton::toggled, this, [this](bool on) {
        if (on != ListValues::readSettings(settings_).hideEmpty)
            emit settingWritten(settings_.set(SettingsKeys::hideEmpty, on));
    });
    // Each button's id is its Arrangement's integer value, which followSettings and the idToggled
    // handler convert back and forth.
    arrange_ = new QButtonGroup(this);
    arrange_->setExclusive(true);
    const std::pair<ListValues::Arrangement, const char*> arrangements[] = {
        {ListValues::Arrangement::level, "By Level"},
        {ListValues::Arrangement::group, "By Group"},
        {ListValues::Arrangement::size, "By Size"}};
    for (const auto& [arrangement, label] : arrangements) {
        auto* button = new QToolButton(this);
        const std::string_view raw = ListValues::rawValue(arrangement);
        button->setObjectName(QStringLiteral("toolbar-arrange-") + toQString(raw));
        button->setText(QString::fromLatin1(label));
        button->setAccessibleName(QStringLiteral("Arrange ") + QString::fromLatin1(label));
        button->setCheckable(true);
        button->setAutoRaise(true);
        arrange_->addButton(button, int(arrangement));
        row->addWidget(button);
    }
    // Chosen by a click, a key or an accessibility tool's Toggle alike.
    connect(arrange_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked) return; // the one it replaces
        emit settingWritten(
            settings_.set(SettingsKeys::arrangement,
                          std::string(ListValues::rawValue(ListValues::Arrangement(id)))));
    });
    // Queued, so a switch is never set again inside its own signal.
    connect(
        &settingsWatch_, &SettingsWatch::changed, this,
        [this](const std::string& key) {
            if (key == SettingsKeys::hideEmpty || key == SettingsKeys::arrangement)
                followSettings();
        },
        Qt::QueuedConnection);
    // The switches start from the stored settings before any change arrives.
    followSettings();

    auto* uninstall = toolButton("toolbar-uninstall", "Uninstall an App", "trash.square",
                                 "Remove an app and everything it left behind", this);
    connect(uninstall, &QToolButton::clicked, this, &MainToolbar::uninstallRequested);
    auto* maintenance =
        toolButton("toolbar-maintenance", "Maintenance", "wrench.and.screwdriver",
                   "The logs, the Open With list, the search index and the rest", this);
    connect(maintenance, &QToolButton::clicked, this, &MainToolbar::maintenanceRequested);
    // `add` and `addFolder` are the same button: toolButton gives the MenuToolButton the common
    // look, and its menu offers the safe, warning and red flag levels, each emitting
    // addFolderRequested.
    auto* addFolder = new MenuToolButton(this);
    auto* add = toolButton("toolbar-add-folder", "Add Folder", "folder.badge.plus",
                           "Add a folder of your own to a tab", this, addFolder);
    QMenu* menu = addFolder->popupMenu();
    for (Level level : {Level::safe, Level::warning, Level::redFlag}) {
        QAction* action = menu->addAction(toQString(Levels::title(level)));
        // Named "add-folder-" followed by the level's raw value.
        action->setObjectName(QStringLiteral("add-folder-") + toQString(Levels::rawValue(level)));
        connect(action, &QAction::triggered, this,
                [this, level] { emit addFolderRequested(level); });
    }
    auto* schedule = toolButton("toolbar-schedule", "Schedule", "calendar.badge.clock",
                                "When the automatic clean runs, and what it may take", this);
    connect(schedule, &QToolButton::clicked, this, &MainToolbar::scheduleRequested);
    auto* rescan = toolButton("toolbar-rescan", "Rescan", "arrow.clockwise",
                              "Scan every category again", this);
    connect(rescan, &QToolButton::clicked, this, &MainToolbar::rescanRequested);
    // The settings are reached from here too, since a desktop without a tray has no panel. The
    // gear alone stands for them, so the row still fits the window's least width; its text stays
    // its name for a screen reader.
    auto* openSettings =
        toolButton("toolbar-settings", "Settings", "gearshape",
                   "Settings (Ctrl+,): Open at Login, the automatic clean and the skin", this);
    openSettings->setToolButtonStyle(Qt::ToolButtonIconOnly);
    openSettings->setAccessibleName(QStringLiteral("Settings"));
    connect(openSettings, &QToolButton::clicked, this, &MainToolbar::settingsRequested);
    // These follow the stretch, Hide Empty and the arrangement buttons already in the row.
    for (QToolButton* button : {uninstall, maintenance, add, schedule, rescan, openSettings})
        row->addWidget(button);
    connect(&store_, &Store::scanningAllChanged, this, &MainToolbar::follow);
    // Sets Rescan's state now, then again on every change to scanningAll.
    follow();
}

void MainToolbar::followSettings() {
    const auto list = ListValues::readSettings(settings_);
    // The blockers stop toggled and idToggled from firing, so following the settings never writes
    // them back. In the exclusive group, checking one button unchecks the one before it, and the
    // group blocker silences that too.
    const QSignalBlocker blockHide(hideEmpty_);
    hideEmpty_->setChecked(list.hideEmpty);
    // Guarded because button() returns null for an id the group lacks.
    if (auto* button = arrange_->button(int(list.arrangement))) {
        const QSignalBlocker blockButton(button), blockGroup(arrange_);
        button->setChecked(true);
    }
}

QToolButton* MainToolbar::button(const char* objectName) const {
    // Looked up by object name among the toolbar's descendants; null when no button has that name.
    return findChild<QToolButton*>(QString::fromLatin1(objectName));
}

void MainToolbar::follow() {
    // Rescan is found by its object name and is off while a full scan runs.
    button("toolbar-rescan")->setEnabled(!store_.scanningAll());
}

} // namespace bramwick
