// SPDX-License-Identifier: GPL-3.0-or-later
// The "i" beside a category's name, which opens its info popover (info_popover.h).
#pragma once

#include <QPointer>
#include <QWidget>

#include "appearance/symbol_button.h"
#include "engine/models.h"
#include "mainwindow/info_popover.h"

namespace bramwick {

// The "i" beside a category's name, in the list's symbol colours: opens and closes its popover.
class InfoButton : public SymbolButton {
    Q_OBJECT

  public:
    explicit InfoButton(QWidget* parent = nullptr);
    void setCategory(const CleanupCategory& category, Skin look);
    InfoPopover* popover() const { return popover_; }
    void toggle();

  private:
    CleanupCategory category_;
    Skin look_ = Skin::nightfall;
    QPointer<InfoPopover> popover_;
};

} // namespace bramwick
