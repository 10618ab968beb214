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

#include "appearance/skin.h"
#include "appearance/typography.h"

namespace bramwick {

// How large a sheet's window is, decided without one.
namespace SheetFit {

struct Sizes {
    QSize least;
    QSize most;
    QSize size;
    bool operator==(const Sizes&) const = default;
};
// A sheet that `needs` a least size (its own and what its content asks for), which opened at or
// was made `wanted` by the user, in `room` (the screen's free area less the window's frame): never
// larger than the room, and what it needs beyond it is taken from its table and scrolling parts;
// at `wanted` when it needs no more, so it grows while a report is shown and shrinks back when it
// goes.
Sizes sizes(QSize needs, QSize wanted, QSize room);
// Where a window whose frame is `frame` goes to lie on `screen` (its free area), moved the least;
// its top-left corner stays on it when it is larger.
QPoint keptOn(const QRect& frame, const QRect& screen);

} // namespace SheetFit

// The dialog of a sheet: `content` on the backdrop, at least `minimum` in size, at least as wide
// as its rows of buttons need, and at least as tall as its wrapped texts need at its width (a
// report with many failures makes it taller rather than drawing over the table), all within the
// free area of its screen (SheetFit). The content closes it with `closeSheet` (its Done button
// does).
class SheetDialog : public QDialog {
    Q_OBJECT
  public:
    SheetDialog(QWidget* parent, QWidget* content, QSize minimum);
    QWidget* content() const { return content_; }
    // Escape does nothing while the content's property "keepOpen" is true (work runs that the
    // sheet must show to its end).
    void reject() override;

  protected:
    bool event(QEvent* event) override;

  private:
    void fitSize();
    QWidget* content_;
    QSize minimum_;
    // The size it opened at or the user gave it; none until it shows.
    QSize wanted_;
    bool fitting_ = false;
};

// Opens `content` as a window-modal sheet over `parent` with `open()` and returns the dialog
// (deleted when it closes), titled with the content's window title (its heading).
SheetDialog* presentSheet(QWidget* parent, QWidget* content, QSize minimum);

// Closes the sheet around `widget` (does nothing outside a sheet).
void closeSheet(QWidget* widget);

} // namespace bramwick
