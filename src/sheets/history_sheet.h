// SPDX-License-Identifier: GPL-3.0-or-later
// The cleanup history: every record of the store's log, newest first as the store keeps it,
// with its date and what it freed (HistoryList). It only reads, and follows the log while it is
// open.
#pragma once

#include <QWidget>

namespace bramwick {

class Store;
class HistoryList;

class HistorySheet : public QWidget {
    Q_OBJECT
  public:
    explicit HistorySheet(Store& store, QWidget* parent = nullptr);
    static constexpr int minimumWidth = 560;
    static constexpr int minimumHeight = 440;

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showLog();
    Store& store_;
    QWidget* empty_;
    QWidget* listBlock_; // the list's header and the list
    HistoryList* list_;
    QWidget* done_;
    bool opened_ = false;
};

} // namespace bramwick
