// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/level_icon.h"

#include <QPainter>
#include <QRadialGradient>

#include "appearance/icons.h"
#include "mainwindow/list_values.h"
#include "store/to_qstring.h"

namespace bramwick {

LevelIcon::LevelIcon(QWidget* parent) : QWidget(parent) {
    setObjectName("level-icon");
    // Fixed at 16 by 16, the same as sizeHint; the painting radii below are sized for this box.
    setFixedSize(16, 16);
}

void LevelIcon::show(Level level, Skin look) {
    level_ = level;
    look_ = look;
    // The tooltip reads the level's title, a colon, then its caption.
    setToolTip(toQString(ListValues::levelHelp(level)));
    setAccessibleName(toQString(std::string(Levels::title(level))));
    // Only schedules a repaint; the look and level are read in paintEvent.
    update();
}

void LevelIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Classic draws the level's symbol in the level colour at 14 inside the 16 box, and no dot.
    if (look_ == Skin::classic) {
        Icons::paintSymbol(painter, QRectF(rect()), ListValues::symbol(level_),
                           Skins::palette(look_).level(level_), 14);
        return;
    }
    const QColor dot = Skins::palette(look_).levelDot(level_);
    const QPointF centre = QRectF(rect()).center();
    // Only nightfall gets the halo; the other painted skins draw the bare dot.
    if (look_ == Skin::nightfall) {
        QRadialGradient glow(centre, 8);
        QColor halo = dot;
        // The halo starts at 0.54 opacity at the centre and fades to transparent at radius 8, the
        // widget's edge.
        halo.setAlphaF(0.9 * 0.6);
        glow.setColorAt(0, halo);
        glow.setColorAt(1, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 8, 8);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    // The solid core of radius 4 is drawn last, over any halo.
    painter.drawEllipse(centre, 4, 4);
}

} // namespace bramwick
