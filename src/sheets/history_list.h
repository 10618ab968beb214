// SPDX-License-Identifier: GPL-3.0-or-later
// The cleanup history's list: one row per record of the store's log, newest first as the store
// keeps it, its title and date on the first line and what it took below, both wrapped to the
// list's width. Rows are drawn, not built: opening a history of 100,000 records lays out only the
// rows on screen, and a record the store puts in front while the list shows is inserted as one
// row. Each row is read by a screen reader as its title, its date and its detail.
#pragma once

#include <QTreeView>

namespace bramwick {

class Store;

class HistoryList : public QTreeView {
    Q_OBJECT
  public:
    explicit HistoryList(Store& store, QWidget* parent = nullptr);
    // The margins of a row's text within the row, as the skins' rows have them.
    static constexpr int sideMargin = 36;
    static constexpr int endMargin = 17;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int laidOutWidth_ = -1;
};

} // namespace bramwick
