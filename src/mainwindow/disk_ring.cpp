// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/disk_ring.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "appearance/paint_kit.h"
#include "appearance/progress.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace DiskRingValues {

// The total is clamped to at least 1, so a volume reporting a total of 0 gives 0 instead of a
// division by zero. For example, 500 GB total with 200 GB available gives 0.6. The result is not
// clamped; the painter and the classic bar clamp it themselves.
double usedFraction(const DiskFigures& disk) {
    const std::int64_t used = disk.total - disk.available;
    return double(used) / double(std::max<std::int64_t>(disk.total, 1));
}

// A non-finite fraction shows as 0. Otherwise the percentage is rounded: 0.456 gives 46.
std::int64_t percent(double fraction) {
    if (!std::isfinite(fraction)) return 0;
    return std::llround(fraction * 100.0);
}

QString percentText(double fraction) {
    return QString::number(percent(fraction)) + "%";
}

} // namespace DiskRingValues

void paintDiskRing(QPainter& painter, const QRectF& square, Skin skin, double fraction,
                   const NumberTransitions::RollFrame& percent, const QColor& arc,
                   const QColor& primary, const QColor& secondary) {
    const qreal size = square.width();
    const qreal w = DiskRingValues::strokeWidth(size);
    // The circle is inset by half the stroke width, so the pen's outer edge meets the square.
    const QRectF circle = square.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // NaN or infinity draws as no arc; anything else is clamped to 0..1.
    const double span = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    // Qt counts sixteenths of a degree counter-clockwise from 3 o'clock.
    const int start = 90 * 16;
    // Starting at 90×16 puts the start at 12 o'clock, and the negative extent runs clockwise. For
    // example, a span of 0.25 gives −1440, a quarter turn.
    const int extent = -int(std::lround(span * 360 * 16));
    // The rings stay as they are while the header around them changes: kept, and blitted. The
    // widest glow reaches 6 points past the square.
    PaintKit::drawKept(painter, square.adjusted(-8, -8, 8, 8),
                       QStringLiteral("diskRing|%1|%2|%3|%4|%5")
                           .arg(static_cast<int>(skin))
                           .arg(extent)
                           .arg(span > 0)
                           .arg(arc.rgba())
                           .arg(primary.rgba()),
                       [&](QPainter& p) {
                           QPen track(withOpacity(primary, 0.08), w, Qt::SolidLine, Qt::FlatCap,
                                      Qt::MiterJoin);
                           p.setPen(track);
                           p.setBrush(Qt::NoBrush);
                           p.drawEllipse(circle);
                           // With nothing used, only the faint track is drawn.
                           if (!(span > 0)) return;
                           if (skin == Skin::nightfall) {
                               // Three passes at widths w+12, w+8 and w+4, each at 0.126 opacity,
                               // widest first. They overlap, so the glow is densest nearest the
                               // arc.
                               for (int i = 3; i >= 1; --i) {
                                   QPen glow(withOpacity(arc, 0.7 * 0.18), w + i * 4, Qt::SolidLine,
                                             Qt::RoundCap, Qt::MiterJoin);
                                   p.setPen(glow);
                                   p.drawArc(circle, start, extent);
                               }
                           }
                           p.setPen(QPen(arc, w, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
                           p.drawArc(circle, start, extent);
                       });

    QFont big = painter.font();
    // The percentage is 21% of the ring's size and the "used" caption 12%, each at least 1 pixel.
    // An 84-point ring gives 18 px and 10 px. The two lines, with a 2-point gap, are centred
    // vertically as one block.
    big.setPixelSize(std::max(1, int(std::lround(size * 0.21))));
    big.setBold(true);
    QFont small = painter.font();
    small.setPixelSize(std::max(1, int(std::lround(size * 0.12))));
    const QFontMetricsF bigMetrics(big), smallMetrics(small);
    const qreal blockHeight = bigMetrics.height() + 2 + smallMetrics.height();
    qreal top = square.center().y() - blockHeight / 2;
    painter.setFont(big);
    painter.setPen(primary);
    NumberTransitions::paintRolling(painter, QRectF(square.left(), top, size, bigMetrics.height()),
                                    Qt::AlignCenter, percent);
    top += bigMetrics.height() + 2;
    painter.setFont(small);
    painter.setPen(secondary);
    painter.drawText(QRectF(square.left(), top, size, smallMetrics.height()), Qt::AlignCenter,
                     QStringLiteral("used"));
    painter.restore();
}

DiskRing::DiskRing(qreal size, QWidget* parent)
    : QWidget(parent), size_(size), ease_(new NumberTransition(NumberTransitions::Kind::roll, 1200,
                                                               DiskRingValues::percentText, this)) {
    setObjectName(QStringLiteral("diskRing"));
}

void DiskRing::setDisk(const DiskFigures& disk) {
    // The transition's value is set on every call, repeats included, and its frames drive the
    // rolling percentage.
    if (disk != disk_) update(); // the colour follows at once
    disk_ = disk;
    ease_->setValue(DiskRingValues::usedFraction(disk));
}

QSize DiskRing::sizeHint() const {
    // The drawn size rounded up plus 8: an 84-point ring asks for 92×92.
    const int side = int(std::ceil(size_)) + 8;
    return {side, side};
}

void DiskRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Skin skin = skinOf(this);
    const bool dark = isDark(palette());
    // The ring's square is centred in whatever size the layout gives the widget.
    const QRectF square(QPointF((width() - size_) / 2, (height() - size_) / 2),
                        QSizeF(size_, size_));
    // The arc colour comes directly from the health of the latest figures. The text colours come
    // from the current skin's palette.
    const QColor arc = healthColor(DiskHealths::rate(disk_), dark);
    const Skins::Palette colours = Skins::palette(skin, palette());
    paintDiskRing(painter, square, skin, shownFraction(), ease_->motion().frame(), arc,
                  colours.text, colours.secondaryText);
}

} // namespace bramwick
