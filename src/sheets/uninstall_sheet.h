// SPDX-License-Identifier: GPL-3.0-or-later
// The confirmation of one uninstall: the application, a warning while it runs, every leftover
// the search found as a switch (all on at first), the places left alone with their reasons, and
// a running count and total. Nothing is removed until the user confirms on the card; the
// removal is the store's. The sheet closes when the store no longer holds its plan.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "appearance/confirm_presenter.h"
#include "finders/uninstaller.h"

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace bramwick {

class ConfirmPresenter;
class SheetText;
class StoreUninstalls;
class WorkingOverlay;

class UninstallSheet : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumWidth = 620;
    static constexpr int minimumHeight = 460;
    // The most the Quit button's label takes of the running banner.
    static constexpr int quitButtonText = 220;

    UninstallSheet(StoreUninstalls& uninstalls, UninstallPlan plan, QWidget* parent = nullptr);
    ~UninstallSheet() override;

    const std::set<std::string>& chosen() const { return chosen_; }
    std::vector<AppLeftover> picked() const;
    ConfirmPresenter* confirmPresenter() const { return confirm_; }

  signals:
    // The uninstall was confirmed and is about to start (once).
    void uninstallStarting();

  private:
    // The parts of the form, top to bottom. A system app's sheet has the refusal in place of
    // the leftovers.
    QHBoxLayout* buildHeader();
    QHBoxLayout* buildRefusal();
    QWidget* buildRunningBanner();
    QWidget* buildLeftoverHeader();
    // The app's own row, then a row with a switch for each leftover.
    QScrollArea* buildLeftoverList();
    QWidget* buildAppRow();
    QWidget* buildLeftoverRow(const AppLeftover& leftover);
    // The places left alone, with their reasons.
    QVBoxLayout* buildKeptPlaces();
    // The count and total of what is chosen, and the buttons.
    QHBoxLayout* buildFooter();

    void refresh();
    void setChosen(std::set<std::string> chosen);
    void requestUninstall();

    StoreUninstalls& uninstalls_;
    UninstallPlan plan_;
    std::set<std::string> chosen_;
    std::vector<QCheckBox*> switches_;
    SheetText* footer_;
    QPushButton* cancel_;
    QPushButton* uninstall_;
    WorkingOverlay* overlay_;
    ConfirmPresenter* confirm_;
};

} // namespace bramwick
