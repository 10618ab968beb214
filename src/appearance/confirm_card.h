// SPDX-License-Identifier: GPL-3.0-or-later
// The confirmation card of the windows and their sheets: a title, an optional explanation and
// two buttons on a floating rounded card. It has no state and closes nothing: its presenter
// (`ConfirmPresenter`, confirm_presenter.h) builds it for the item awaiting confirmation and
// clears the item when either button runs.
// Escape runs Cancel while the card has the focus; Return (or Enter) presses the focused button,
// and with the card itself focused the confirming one (while it is enabled), in a window and in
// a dialog alike. Tab and Shift+Tab go round the card's own buttons and never leave it.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace bramwick {

class ConfirmCard : public QFrame {
    Q_OBJECT

  public:
    static constexpr int cardWidth = 360;
    static constexpr int radius = 14;

    // `confirmLabel` is shown as it is (an "&" shows as itself, never as a shortcut mark).
    ConfirmCard(const QString& title, const QString& message, const QString& confirmLabel,
                bool dangerous, QWidget* parent = nullptr);

    QPushButton* confirmButton() const { return confirmButton_; }
    // Shows another title and explanation (what the action would take has changed meanwhile); a
    // card made without an explanation keeps none.
    void setTitle(const QString& title);
    void setMessage(const QString& message);
    QPushButton* cancelButton() const { return cancelButton_; }
    // Takes the height its wrapped lines need at its fixed width.
    void fitHeight();

  signals:
    // The confirming button was pressed (or Return with the card focused, while it is enabled).
    void confirmed();
    // Cancel was pressed, or Escape with the card focused.
    void cancelled();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* title_;
    QLabel* message_ = nullptr;
    QPushButton* confirmButton_;
    QPushButton* cancelButton_;
};

// Gives a button the green of a confirming action or the red of an irreversible one.
void tintButton(QPushButton* button, bool dangerous);

} // namespace bramwick
