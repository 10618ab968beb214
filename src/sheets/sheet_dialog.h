// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog a sheet is shown in, opened with `open()`, never with a nested event loop, and
// deleted on close, and how large it is.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appearance/screen_fitter.h"
#include "appearance/skin.h"
#include "appearance/typography.h"

namespace bramwick {

// How large a sheet's window is, decided without one.
namespace SheetFit = ScreenFit;

// The dialog of a sheet: `content` on the backdrop, at least `minimum` in size, at least as wide
// as its rows of buttons need, and at least as tall as its wrapped texts need at its width (a
// report with many failures makes it taller rather than drawing over the table), all within the
// free area of its screen (ScreenFitter). The content closes it with `closeSheet` (its Done button
// does).
class SheetDialog : public QDialog {
    Q_OBJECT
  public:
    SheetDialog(QWidget* parent, QWidget* content, QSize minimum);
    QWidget* content() const { return content_; }
    // Escape does nothing while the content's property "keepOpen" is true (work runs that the
    // sheet must show to its end).
    void reject() override;

  private:
    QWidget* content_;
};

// Opens `content` as a window-modal sheet over `parent` with `open()` and returns the dialog
// (deleted when it closes), titled with the content's window title (its heading).
SheetDialog* presentSheet(QWidget* parent, QWidget* content, QSize minimum);

// Closes the sheet around `widget` (does nothing outside a sheet).
void closeSheet(QWidget* widget);

} // namespace bramwick
