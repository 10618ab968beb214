// SPDX-License-Identifier: GPL-3.0-or-later
// A section header of the category list, drawn as the list's values (list_values.h) says. The
// header of a level section is a drop target of the list's drag and drop (drag_and_drop.h).
#pragma once

#include <QLabel>
#include <QWidget>

#include "appearance/skin.h"
#include "appearance/symbol_button.h"
#include "appearance/symbol_view.h"
#include "appearance/symbols.h"
#include "mainwindow/drag_and_drop.h"
#include "mainwindow/drop_hover.h"
#include "mainwindow/list_values.h"
#include "store/store.h"

namespace bramwick {

// The header of a list section: its title (for a level: symbol, title and caption in the
// level's colour), the add-folder button of a movable level, and the section's total.
class SectionHeader : public QWidget {
    Q_OBJECT

  public:
    SectionHeader(Store& store, DropHover& hover, QWidget* parent = nullptr);
    void show(const ListValues::Section& section, Skin look);
    const ListValues::Section& section() const { return section_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* totalLabel() const { return total_; }
    SymbolButton* addFolderButton() const { return addFolder_; }
    bool highlighted() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    Store& store_;
    DropHover& hover_;
    ListValues::Section section_;
    Skin look_ = Skin::nightfall;
    bool shown_ = false;
    SymbolView* marker_;
    QLabel* title_;
    QLabel* caption_;
    SymbolButton* addFolder_;
    QLabel* total_;
};

} // namespace bramwick
