// SPDX-License-Identifier: GPL-3.0-or-later
// The details of one category: its items in a table, the selection with its summary, and what
// can be done with it: clean after a confirmation, move to another folder or drive, reveal, or
// (for applications) hand one over to the uninstaller. Everything that changes files goes
// through the store; the sheet decides what is offered and which items it passes.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "appearance/confirm_presenter.h"
#include "engine/models.h"
#include "platform/mounts.h"
#include "sheets/folder_dialog.h"
#include "sheets/item_table_model.h"
#include "store/item_list.h"

class QCheckBox;
class QHBoxLayout;
class QPushButton;

namespace bramwick {

namespace SheetValues {
struct FooterButton;
} // namespace SheetValues

class ConfirmPresenter;
class ItemTable;
class ItemTableModel;
class SheetDialog;
class SheetText;
class Store;
class WorkingOverlay;

class DetailsSheet : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumWidth = 780;
    static constexpr int minimumHeight = 500;

    DetailsSheet(Store& store, CleanupCategory category, bool everyApp, QWidget* parent = nullptr);
    ~DetailsSheet() override;

    ItemTable* table() const { return table_; }
    // The listed items: every installed application in every-app mode, else the category's;
    // the store's own list, shared.
    ItemList items() const;
    // The listed items that are selected, in the listed order.
    std::vector<ScanItem> selected() const;
    ConfirmPresenter* confirmPresenter() const { return confirm_; }
    // The open folder dialog of a move, or null.
    FolderDialog* moveDialog() const { return moveDialog_; }
    // The drives the move's folder dialog may open on: these mounts, of which the devices in
    // `pluggedIn` are plugged in, in place of the system's (for tests).
    void setDrives(std::vector<Mounts::Mount> mounts, std::set<std::string> pluggedIn);

  private:
    // The parts of the form, top to bottom: the category's heading, level and words (with the
    // switch for every app, or the advice, where it has them), the table, and the footer with
    // the summary and the buttons. The report banner between the table and the footer is the
    // sheets' own.
    QHBoxLayout* buildHeader();
    QHBoxLayout* buildLevelRow();
    QCheckBox* buildEveryAppSwitch();
    QHBoxLayout* buildAdvice();
    ItemTable* buildTable();
    QHBoxLayout* buildFooter();
    QPushButton* buildFooterButton(const SheetValues::FooterButton& spec);

    void reload();
    void refreshFooter();
    void requestClean();
    void followCleanCard();
    void chooseDestination();
    void lookForLeftovers(const ScanItem& app);
    void showRowMenu(const QPoint& at);
    void followUninstall();
    bool cleaning() const;

    Store& store_;
    CleanupCategory category_;
    bool everyApp_;
    ItemTableModel* model_;
    ItemTable* table_;
    SheetText* summary_;
    QHBoxLayout* buttons_;
    std::vector<QPushButton*> footer_;
    WorkingOverlay* overlay_;
    ConfirmPresenter* confirm_ = nullptr;
    QPointer<FolderDialog> moveDialog_;
    QPointer<SheetDialog> uninstallSheet_;
    std::string uninstallPlan_; // the id of the plan the uninstall sheet shows
    // The mounted file systems and whether a mount's device is plugged in: the system's, unless
    // a test gave others.
    std::function<std::vector<Mounts::Mount>()> mounts_;
    std::function<bool(const Mounts::Mount&)> pluggedIn_;
};

} // namespace bramwick
