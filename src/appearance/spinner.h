// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' one spinner, for work whose length is not known (a category being scanned, the
// tray's quick clean): a small arc that turns only while it is on screen and looping motion is
// allowed (the motion switch on, "animateScans" on, no reduced motion), following a change of the
// setting while it is shown. Otherwise it rests, its arc drawn still. Every turning spinner steps
// on one clock, so the rows measured at once repaint in one frame instead of each at its own
// moment.
#pragma once

#include <QWidget>

namespace bramwick {

class Spinner : public QWidget {
    Q_OBJECT

  public:
    explicit Spinner(QWidget* parent = nullptr);
    ~Spinner() override;
    QSize sizeHint() const override { return {16, 16}; }
    bool turning() const { return turning_; }
    // One step of the arc (the clock's work).
    void step();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Turns or rests as looping motion is allowed now.
    void follow();
    void setTurning(bool turning);
    bool turning_ = false;
    int angle_ = 0;
};

} // namespace bramwick
