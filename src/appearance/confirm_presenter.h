// SPDX-License-Identifier: GPL-3.0-or-later
// Shows a confirmation card (confirm_card.h) over a window and takes it away again.
#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "appearance/confirm_card.h"

namespace bramwick {

// Shows one card at a time over a window: the window dimmed, the card in its middle. Confirm
// first clears the card and then runs the action; Cancel only clears it. While a card is shown
// the keyboard stays in it: focus that lands anywhere else in its window goes back to the card,
// so no key reaches the window behind a pending confirmation. When the card goes, the keyboard
// goes back to the control that had it when the card came (a card that replaces another keeps
// the first one's), or, when that control can no longer take it, to the nearest one beside it.
class ConfirmPresenter : public QWidget {
    Q_OBJECT

  public:
    explicit ConfirmPresenter(QWidget* window);

    void present(const QString& title, const QString& message, const QString& confirmLabel,
                 bool dangerous, std::function<void()> action);
    void clear();
    ConfirmCard* card() const { return card_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place();
    void dropCard();
    void giveFocusBack();

    ConfirmCard* card_ = nullptr;
    QPointer<QWidget> opener_;
};

} // namespace bramwick
