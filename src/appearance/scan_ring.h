// SPDX-License-Identifier: GPL-3.0-or-later
// The scan ring (progress.h says how it is drawn and moves).
#pragma once

#include <QSize>
#include <QVariantAnimation>
#include <QWidget>

#include "appearance/progress.h"

namespace bramwick {

class ScanRing : public QWidget {
    Q_OBJECT
  public:
    explicit ScanRing(qreal size = 160, QWidget* parent = nullptr);
    // Clamped on entry; eases to the new value.
    void setFraction(double fraction);
    double fraction() const { return target_; }
    double shownFraction() const { return shown_; }
    const RingMotion& motion() const { return motion_; }
    bool looping() const;
    void setRingSize(qreal size);
    QSize sizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void startLoops();
    void stopLoops();
    qreal size_;
    double target_ = 0;
    double shown_ = 0;
    bool spin_ = false;
    RingMotion motion_;
    QVariantAnimation ease_;
    QVariantAnimation ticks_;
    QVariantAnimation inner_;
    QVariantAnimation glow_;
};

} // namespace bramwick
