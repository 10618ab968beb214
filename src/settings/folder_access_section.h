// SPDX-License-Identifier: GPL-3.0-or-later
// The self-contained list of the suggested folders the user allowed, with a way to forget each.
// The settings pages do not include it (nothing there asks for folder access).
#pragma once

#include <QWidget>

namespace bramwick {

class FolderAccess;
class Store;

class FolderAccessSection : public QWidget {
    Q_OBJECT
  public:
    FolderAccessSection(Store& store, FolderAccess& folders, QWidget* parent = nullptr);

  private:
    Store& store_;
    FolderAccess& folders_;
};

} // namespace bramwick
