// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/confirm_presenter.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include "appearance/focus_guard.h"
#include "appearance/focus_ring.h"

namespace bramwick {

// The presenter is a child of the window and watches the window's resize events through its
// filter, so it can keep covering the whole window. It stays hidden until a card is presented.
ConfirmPresenter::ConfirmPresenter(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("confirmPresenter"));
    window->installEventFilter(this);
    hide();
}

void ConfirmPresenter::present(const QString& title, const QString& message,
                               const QString& confirmLabel, bool dangerous,
                               std::function<void()> action) {
    // Only the first card of a chain records the opener. A card that replaces another keeps the
    // control that had the keyboard before the first one, not the card it replaces. A focus widget
    // in another window is not recorded.
    if (!card_) {
        QWidget* focused = QApplication::focusWidget();
        opener_ = focused && focused->window() == parentWidget()->window() ? focused : nullptr;
    }
    // Hides and schedules the deletion of any card still shown; the presenter is shown again
    // below.
    dropCard();
    card_ = new ConfirmCard(title, message, confirmLabel, dangerous, this);
    connect(card_, &ConfirmCard::confirmed, this, [this, action = std::move(action)] {
        // The card goes first: the action may present the next one.
        auto run = action;
        clear();
        if (run) run();
    });
    connect(card_, &ConfirmCard::cancelled, this, &ConfirmPresenter::clear);
    // The overlay is sized to the window and the card centred before either is shown, so the card
    // never flashes at the corner. raise() puts the dimming above the window's other children.
    place();
    show();
    raise();
    // The guard is the card's child and dies with it. Focus is set after show(), because a hidden
    // widget cannot take it.
    new FocusGuard(card_);
    card_->show();
    card_->setFocus();
}

void ConfirmPresenter::clear() {
    // Focus is given back only when a card was really shown, so clear() with no card leaves the
    // keyboard where it is.
    const bool shown = card_ != nullptr;
    dropCard();
    if (shown) giveFocusBack();
}

// deleteLater rather than delete, because dropCard runs from the card's own confirmed or cancelled
// signal, and the sender must outlive its emission.
void ConfirmPresenter::dropCard() {
    if (card_) {
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
    }
    hide();
}

void ConfirmPresenter::giveFocusBack() {
    QWidget* opener = opener_;
    opener_ = nullptr;
    // opener_ is a QPointer, so a control deleted meanwhile reads as null here.
    if (!opener || !opener->isVisible()) return;
    if (takesFocus(opener)) {
        opener->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Turned off meanwhile: the nearest control beside it, looking outwards from it.
    for (QWidget* around = opener->parentWidget(); around && !around->isWindow();
         around = around->parentWidget())
        if (focusNearest(opener, around)) return;
}

bool ConfirmPresenter::eventFilter(QObject* watched, QEvent* event) {
    // Passes the event on unfiltered, so the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void ConfirmPresenter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor dim = palette().color(QPalette::Window);
    // The window's background colour at 85% opacity: the window behind shows through, dimmed.
    dim.setAlphaF(0.85f);
    painter.fillRect(rect(), dim);
}

void ConfirmPresenter::place() {
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    if (!card_) return;
    card_->fitHeight();
    QSize size(ConfirmCard::cardWidth, card_->height());
    // Centred with integer halves: a window of 800×600 and a card 200 high put the card's corner
    // at (220, 200).
    card_->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

} // namespace bramwick
