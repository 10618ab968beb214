// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/spinner.h"

#include <set>

#include <QPainter>
#include <QTimer>

#include "appearance/motion.h"
#include "appearance/skin_settings.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace {

// The spinners' clock: it runs while one of them turns.
class SpinnerClock {
  public:
    static SpinnerClock& instance() {
        static SpinnerClock* clock = new SpinnerClock; // never deleted: a spinner may outlive main
        return *clock;
    }
    // The set ignores a spinner that is already in it. The timer starts with the first spinner
    // added.
    void add(Spinner* spinner) {
        turning_.insert(spinner);
        if (!timer_.isActive()) timer_.start();
    }
    // The timer stops once the last turning spinner is removed, so nothing ticks while all
    // spinners rest.
    void remove(Spinner* spinner) {
        turning_.erase(spinner);
        if (turning_.empty()) timer_.stop();
    }

  private:
    // Every 60 ms each turning spinner steps once. At 30 degrees a step, that makes a full turn
    // every 720 ms.
    SpinnerClock() {
        timer_.setInterval(60);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // A step repaints only: no spinner starts or stops from inside it.
            for (Spinner* spinner : turning_)
                spinner->step();
        });
    }
    QTimer timer_;
    std::set<Spinner*> turning_;
};

} // namespace

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    // A change of the setting is only followed while the spinner is visible. A hidden spinner
    // picks the setting up in `showEvent`.
    connect(&SkinSettings::instance(), &SkinSettings::animateScansChanged, this, [this] {
        if (isVisible()) follow();
    });
}

// The spinner is taken off the clock before it is destroyed, so the timer never steps a deleted
// spinner.
Spinner::~Spinner() {
    setTurning(false);
}

void Spinner::step() {
    // The angle moves 30 degrees a step and wraps at 360, so 330 goes to 0.
    angle_ = (angle_ + 30) % 360;
    update();
}

void Spinner::setTurning(bool turning) {
    // This guard keeps each `add` paired with one `remove`, however often it is called with the
    // same value.
    if (turning == turning_) return;
    turning_ = turning;
    if (turning)
        SpinnerClock::instance().add(this);
    else
        SpinnerClock::instance().remove(this);
}

void Spinner::follow() {
    setTurning(Motion::loopsAllowed());
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = palette().color(QPalette::WindowText);
    color.setAlphaF(0.7);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    // `drawArc` works in sixteenths of a degree, and in Qt negative angles run clockwise. The
    // start is `-angle_`, so a growing angle turns the arc clockwise. The arc spans 270 degrees,
    // leaving a 90-degree gap. The 2-pixel inset keeps the 2-pixel pen inside the 16×16 widget.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent*) {
    follow();
}

// A hidden spinner leaves the clock even when turning is allowed.
void Spinner::hideEvent(QHideEvent*) {
    setTurning(false);
}

} // namespace bramwick
