// SPDX-License-Identifier: GPL-3.0-or-later
// The row that holds the scanning hero (scanning_hero.h) and slides it in and out.
#pragma once

#include <QGraphicsOpacityEffect>
#include <QSize>
#include <QVariantAnimation>
#include <QWidget>

#include "mainwindow/scanning_hero.h"
#include "store/store.h"

namespace bramwick {

// The hero with the margins it keeps in the window's column. When a full scan starts it slides
// down from the top edge while fading in, pushing the list down, and when the scan ends it leaves
// the same way back (ease-in-out over 0.35 s). While transitions are off, or when the skin
// changes, it simply shows or hides.
class ScanningHeroRow : public QWidget {
    Q_OBJECT

  public:
    explicit ScanningHeroRow(Store& store, QWidget* parent = nullptr);
    ScanningHero* hero() const { return hero_; }
    // How far it has come in: 0 folded away, 1 fully in.
    double reveal() const { return reveal_; }
    QVariantAnimation& transition() { return slide_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void follow(bool animate);
    void setReveal(double reveal);
    void place();
    Store& store_;
    ScanningHero* hero_;
    bool shown_ = false;
    double reveal_ = 0;
    QVariantAnimation slide_;
    QGraphicsOpacityEffect* fade_ = nullptr;
};

} // namespace bramwick
