// SPDX-License-Identifier: GPL-3.0-or-later
// The report banner of the sheets.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appearance/skin.h"
#include "appearance/typography.h"

namespace bramwick {

class SheetText;
class Store;

// The store's report with its Dismiss button; hidden while there is none. Its text wraps at any
// width, and a long one scrolls inside the banner, which is never taller than `messageLines`
// lines of it.
class SheetReportBanner : public QWidget {
    Q_OBJECT
  public:
    static constexpr int messageLines = 6;
    explicit SheetReportBanner(Store& store, QWidget* parent = nullptr);
    QScrollArea* messageArea() const { return messageArea_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void update_();
    Store& store_;
    SheetText* title_;
    SheetText* message_;
    QScrollArea* messageArea_;
};

} // namespace bramwick
