// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's content: the General, Cleaning and Appearance tabs, each a form bound
// directly to the stored settings. Every control writes its key as it changes and reads it back
// whenever the settings change, so what another window writes (the schedule sheet, the skin of
// the main window) shows here at once and the reverse. The tab chosen is remembered under
// "settingsTab"; the window opens on Cleaning the first time.
//
// The General tab drives the "Open at Login" switch through `LoginItem`: the switch shows on
// only while the login item is enabled, so a registration that fails or waits for approval
// falls back to off and shows the reason under it. A change that could not be saved says so in
// one line under the page shown.
//
// The Appearance tab chooses among skin cards (skin_card.h).
#pragma once

#include <functional>
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "appearance/skin.h"
#include "engine/login_item.h"
#include "settings/skin_card.h"
#include "store/settings_watch.h"
#include "store/store.h"

namespace bramwick {

class AutoCleanForm;
class FolderAccess;
class SaveNotice;
class Settings;

class SettingsPages : public QTabWidget {
    Q_OBJECT
  public:
    // What the pages read from outside, given by a test in place of the desktop's.
    struct Sources {
        // How the login switch reaches the login items (the desktop's autostart entries).
        LoginItem::Service login;
        // The clock the last automatic clean's age is told by: a test's own; none, the system's.
        std::function<Date()> now;
    };

    SettingsPages(Store& store, Settings& settings, Sources sources, QWidget* parent = nullptr);
    ~SettingsPages() override;

    LoginItem& loginItem() { return *login_; }
    // Reads the login item's status again (each time the window appears); the message stays.
    void refreshLogin();
    // Sets every control from the stored settings.
    void refresh();

    // The colour the tab icons are drawn in (the skin's accent).
    QColor tabAccent() const { return tabAccent_; }

  signals:
    // The page shown changed size: the window's height follows it.
    void pageChanged();
    // "keepInDock" was changed here: the program's icon follows it at once.
    void keepInDockChanged();

  protected:
    bool event(QEvent* event) override;

  private:
    void recolourTabs();
    QWidget* generalPage();
    QWidget* cleaningPage();
    QWidget* appearancePage();
    void showLogin();
    void pageShown(int index);
    // "Last automatic clean", its age told again whenever it would read otherwise.
    void showLastClean();
    // The card of the stored skin checked, the others not.
    void showChosenSkin();

    Store& store_;
    Settings& settings_;
    Sources sources_;
    std::unique_ptr<LoginItem> login_;
    std::size_t loginToken_ = 0;
    // Made first: every control's write reports to it.
    SaveNotice* saveNotice_ = nullptr;

    QCheckBox* openAtLogin_ = nullptr;
    QWidget* messageRow_ = nullptr;
    QLabel* loginMessage_ = nullptr;
    QPushButton* openLoginItems_ = nullptr;
    QCheckBox* keepInDock_ = nullptr;
    QCheckBox* updates_ = nullptr;

    AutoCleanForm* autoClean_ = nullptr;
    QWidget* lastRow_ = nullptr;
    QLabel* last_ = nullptr;
    QTimer* ageing_ = nullptr;

    QColor tabAccent_;
    std::vector<SkinCard*> cards_;
    QCheckBox* animate_ = nullptr;
    SettingsWatch settingsWatch_{settings_};
};

// A caption: small, secondary, wrapping.
QLabel* settingsCaption(const QString& text, QWidget* parent);

} // namespace bramwick
