// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/popover.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "appearance/focus_ring.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace Popovers {

QPoint place(const QRect& anchor, const QSize& size, const QRect& screen) {
    const int below = screen.bottom() - anchor.bottom() - gap;
    const int above = anchor.top() - screen.top() - gap;
    int y = anchor.bottom() + 1 + gap;
    if (size.height() > below && above > below) y = anchor.top() - gap - size.height();
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    int x = anchor.center().x() + 1 - size.width() / 2;
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    return {x, y};
}

} // namespace Popovers

namespace {

// Wayland lets a program place no window of its own but a popup beside another: there a
// popover stays a popup, placed where it belongs, and a press outside it that closes it is not
// delivered again (so a press on its button does not open it anew).
bool placedOnlyAsPopup() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

Popover::Popover(QWidget* anchor, QWidget* parent)
    : QFrame(parent ? parent : anchor,
             placedOnlyAsPopup() ? Qt::WindowFlags(Qt::Popup) : Qt::Tool | Qt::FramelessWindowHint),
      anchor_(anchor) {
    if (placedOnlyAsPopup()) setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
}

bool Popover::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible()) close();
    return QFrame::event(event);
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    // A popover with no control to take the keyboard (a category's info) leaves it on its
    // button, as does a window system that does not hand it over: Escape there closes it too.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && anchor_ && target->window() == anchor_->window()) {
            close();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* pressed = qobject_cast<QWidget*>(watched);
        if (pressed && pressed->window() != this) {
            const bool onAnchor = anchor_ && (pressed == anchor_ || anchor_->isAncestorOf(pressed));
            close();
            return onAnchor;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Popover::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    qApp->installEventFilter(this);
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain())
        if (isAncestorOf(next) && takesFocus(next)) {
            next->setFocus(Qt::PopupFocusReason);
            break;
        }
}

void Popover::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QFrame::hideEvent(event);
}

void showPopover(QWidget* popover, QWidget* anchor) {
    // A window takes no palette from the widget it opens from: it is dressed like its window.
    dressWindow(popover, skinOf(anchor));
    if (QLayout* layout = popover->layout()) layout->activate();
    // The layout's height for the fixed width: a window sized by its size hint alone takes the
    // height its wrapped labels need at their widest, and cuts them at this width.
    const int width = popover->minimumWidth() == popover->maximumWidth()
                          ? popover->minimumWidth()
                          : popover->sizeHint().width();
    const int height = popover->layout() && popover->layout()->hasHeightForWidth()
                           ? popover->layout()->totalHeightForWidth(width)
                           : popover->sizeHint().height();
    popover->resize(width, height);
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen();
    const QRect area =
        screen ? screen->availableGeometry() : QRect(anchorRect.topLeft(), QSize(1, 1));
    popover->move(Popovers::place(anchorRect, popover->size(), area));
    popover->show();
    // Once it is on screen: a window not yet shown is not given the keyboard. Asked of its
    // window itself: a window over an active one counts as active already, and
    // activateWindow() then asks nothing.
    popover->raise();
    if (QWindow* window = popover->windowHandle()) window->requestActivate();
}

} // namespace bramwick
