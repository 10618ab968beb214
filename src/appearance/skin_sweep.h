// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep over a row being measured (progress.h says how it is drawn and moves).
#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace bramwick {

class SkinSweep : public QWidget {
    Q_OBJECT
  public:
    explicit SkinSweep(QWidget* parent = nullptr);
    qreal progress() const { return progress_; }
    bool looping() const { return loop_.state() == QAbstractAnimation::Running; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal progress_ = 0;
    QVariantAnimation loop_;
};

} // namespace bramwick
