// SPDX-License-Identifier: GPL-3.0-or-later
// Popovers: small frames that explain or edit something beside the button that opened them (a
// category's info, the unused-days editor). A popover is dressed in the skin of the window it
// opens over, as tall as its wrapped text needs at its width, and placed under its button, or
// above it when the screen has no room below.
#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace bramwick {

namespace Popovers {

// The space between the button and the popover.
inline constexpr int gap = 4;

// Where a popover of `size` opens for a button at `anchor` (both in screen coordinates) on a
// screen whose free area is `screen`: centred under the button; above it when it would cross the
// bottom there and has more room above; moved in so it stays within the screen's sides (and its
// top and bottom where it is taller than either room).
QPoint place(const QRect& anchor, const QSize& size, const QRect& screen);

} // namespace Popovers

// A popover's frame: a borderless window of its own, not a Qt popup, so that it is one of the
// program's windows a screen reader lists and walks (it skips popups); on Wayland, which places
// only popups beside other windows, a popup. It takes the keyboard
// when it shows (its first control the focus) and closes as a popup would: at Escape (in it, or
// in the window it opened from while the keyboard is still there), at a press
// anywhere outside it (a press on its button closes it and goes no further, so that press does
// not open it again), and when another window takes the keyboard. Deleted when it closes.
class Popover : public QFrame {
    Q_OBJECT

  public:
    // `anchor` is the button it opens from; the popover is `parent`'s child (the anchor's when
    // none is given).
    explicit Popover(QWidget* anchor, QWidget* parent = nullptr);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QPointer<QWidget> anchor_;
};

// Shows `popover` for `anchor`: in the skin of the anchor's window, at its own fixed width and
// the height its layout needs at that width, placed by `Popovers::place` on the anchor's
// screen.
void showPopover(QWidget* popover, QWidget* anchor);

} // namespace bramwick
