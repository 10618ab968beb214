// SPDX-License-Identifier: GPL-3.0-or-later
// The thin bar under the disk header that says sizes may read low without full disk access and
// offers to grant it; it shows itself only while the store reports no access.
#pragma once

#include <QPushButton>

#include "mainwindow/tinted_bar.h"
#include "store/store.h"

namespace bramwick {

class FullDiskAccessBanner : public TintedBar {
    Q_OBJECT

  public:
    explicit FullDiskAccessBanner(Store& store, QWidget* parent = nullptr);
    QPushButton* grantButton() const { return grant_; }

  signals:
    // Its button: the window shows the access setup.
    void grantRequested();

  private:
    void follow();
    Store& store_;
    QPushButton* grant_;
};

} // namespace bramwick
