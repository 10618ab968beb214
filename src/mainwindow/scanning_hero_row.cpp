// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/scanning_hero_row.h"

#include <algorithm>
#include <cmath>

#include <QResizeEvent>

#include "appearance/motion.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace {
// The hero keeps these margins in the column: 16 on the sides, 8 below.
constexpr int sideMargin = 16;
constexpr int bottomMargin = 8;
} // namespace

ScanningHeroRow::ScanningHeroRow(Store& store, QWidget* parent)
    : QWidget(parent), store_(store), hero_(new ScanningHero(store, this)) {
    setObjectName(QStringLiteral("scanningHeroRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Motion::prepareTransition(slide_, 350);
    slide_.setEasingCurve(Motion::easeInOut());
    connect(&slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setReveal(value.toDouble()); });
    connect(&slide_, &QAbstractAnimation::finished, this, [this] {
        // Hidden only once it has left; never deleted, so this runs safely from the animation.
        if (!shown_) hide();
    });
    // The hero reads the store first, so a card that comes in already shows the new scan.
    connect(&store_, &Store::scanningAllChanged, this, [this] { follow(true); });
    follow(false);
}

void ScanningHeroRow::follow(bool animate) {
    const bool shown = ScanningHeroValues::shown(store_.scanningAll(), skinOf(this));
    if (animate && shown == shown_) return; // already there, or on its way
    shown_ = shown;
    slide_.stop();
    const bool onScreen = parentWidget() && parentWidget()->isVisible();
    if (!animate || !Motion::transitionsAllowed() || !onScreen) {
        setReveal(shown ? 1 : 0);
        showWhen(this, shown);
        return;
    }
    if (shown) show();
    // A scan that ends while the card still comes in turns it back from where it is.
    slide_.setStartValue(reveal_);
    slide_.setEndValue(shown ? 1.0 : 0.0);
    slide_.start();
}

void ScanningHeroRow::setReveal(double reveal) {
    reveal_ = std::clamp(reveal, 0.0, 1.0);
    if (reveal_ < 1) {
        if (!fade_) {
            fade_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade_);
        }
        fade_->setOpacity(reveal_);
    } else if (fade_) {
        setGraphicsEffect(nullptr); // deletes it: a settled card draws straight to the window
        fade_ = nullptr;
    }
    updateGeometry();
    place();
}

QSize ScanningHeroRow::sizeHint() const {
    const QSize hero = hero_->sizeHint();
    return {hero.width() + 2 * sideMargin,
            int(std::lround((hero.height() + bottomMargin) * reveal_))};
}

QSize ScanningHeroRow::minimumSizeHint() const {
    return {hero_->minimumSizeHint().width() + 2 * sideMargin, sizeHint().height()};
}

void ScanningHeroRow::place() {
    // The card hangs from the row's bottom edge: while the row opens it comes down from the top.
    const int heroHeight = hero_->sizeHint().height();
    hero_->setGeometry(sideMargin, height() - bottomMargin - heroHeight,
                       std::max(0, width() - 2 * sideMargin), heroHeight);
}

bool ScanningHeroRow::event(QEvent* event) {
    if (event->type() == skinChangeEvent())
        follow(false);
    else if (event->type() == QEvent::LayoutRequest) {
        // The card's own size changed (a skin's margins, a font).
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void ScanningHeroRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

} // namespace bramwick
