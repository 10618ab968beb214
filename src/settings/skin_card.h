// SPDX-License-Identifier: GPL-3.0-or-later
// One selectable skin card of the settings' Appearance tab (settings_pages.h).
#pragma once

#include <QAbstractButton>
#include <QSize>
#include <QWidget>

#include "appearance/skin.h"

namespace bramwick {

// One selectable card of the Appearance tab, with a miniature window drawn in its skin
// whatever the skin of the settings window. A click, a key or an accessibility tool's Toggle
// turns it (`toggled`), which asks for its skin either way round; whether it shows as chosen
// follows the stored skin (`setSelected`), which turns it back without a signal.
class SkinCard : public QAbstractButton {
    Q_OBJECT
  public:
    SkinCard(Skin skin, QWidget* parent = nullptr);
    Skin skin() const { return skin_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Skin skin_;
    bool selected_ = false;
};

} // namespace bramwick
