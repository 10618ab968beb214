// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping the keyboard in a card shown over its window (focus_ring.h moves it round the card).
#pragma once

#include <QObject>
#include <QWidget>

namespace bramwick {

// While it lives and `kept` is shown, focus that goes to another widget of `kept`'s window
// comes back to `kept`. A window or dialog of its own takes its focus as it should. It lives as
// long as `kept` at most (it is `kept`'s child).
class FocusGuard : public QObject {
    Q_OBJECT
  public:
    explicit FocusGuard(QWidget* kept);

  private:
    void follow(QWidget* now);
    QWidget* kept_;
};

} // namespace bramwick
