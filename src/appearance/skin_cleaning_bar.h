// SPDX-License-Identifier: GPL-3.0-or-later
// The cleaning bar under a row being cleaned (progress.h says how it is drawn and moves).
#pragma once

#include <QSize>
#include <QVariantAnimation>
#include <QWidget>

namespace bramwick {

class SkinCleaningBar : public QWidget {
    Q_OBJECT
  public:
    explicit SkinCleaningBar(QWidget* parent = nullptr);
    qreal progress() const { return progress_; }
    bool looping() const { return loop_.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal progress_ = 0;
    QVariantAnimation loop_;
};

} // namespace bramwick
