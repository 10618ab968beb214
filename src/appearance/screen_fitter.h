// SPDX-License-Identifier: GPL-3.0-or-later
// How large a window is and where it lies: never larger than its screen's free area nor placed
// off it, whatever its least size or what its content asks (on a screen smaller than that, the
// screen wins and the content scrolls).
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace bramwick {

// The sizes, decided without a window.
namespace ScreenFit {

struct Sizes {
    QSize least;
    QSize most;
    QSize size;
    bool operator==(const Sizes&) const = default;
};
// A window that `needs` a least size (its own and what its content asks for), which opened at or
// was made `wanted` by the user, in `room` (the screen's free area less the window's frame):
// never larger than the room, and what it needs beyond it is taken from its scrolling parts; at
// `wanted` when it needs no more, so it grows while a report is shown and shrinks back when it
// goes.
Sizes sizes(QSize needs, QSize wanted, QSize room);
// Where a window whose frame is `frame` goes to lie on `screen` (its free area), moved the least;
// its top-left corner stays on it when it is larger.
QPoint keptOn(const QRect& frame, const QRect& screen);
// The free area of the screen `window` is on (its primary screen before it has one).
QRect freeArea(const QWidget* window);

} // namespace ScreenFit

// Keeps a top-level window at least `minimum` and as large as its layout's least size (the
// height its wrapped texts need at its width included), within the free area of its screen, and
// on that area, as it shows, is resized by the user or its content, and moves to another screen.
class ScreenFitter : public QObject {
    Q_OBJECT
  public:
    // Installs one on `window`, which owns it.
    static ScreenFitter* keep(QWidget* window, QSize minimum);
    void setMinimum(QSize minimum);
    // Sizes and places the window now.
    void fit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ScreenFitter(QWidget* window, QSize minimum);
    QWidget* window_;
    QSize minimum_;
    // The size it opened at or the user gave it; none until it shows.
    QSize wanted_;
    bool fitting_ = false;
};

} // namespace bramwick
