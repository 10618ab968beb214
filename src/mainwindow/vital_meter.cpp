// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/vital_meter.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <fmt/format.h>

#include "appearance/focus_mark.h"
#include "appearance/progress.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "mainwindow/disk_ring.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace VitalMeterValues {

namespace {

// Only a serious or critical thermal state counts as throttling; lower states leave CPU health to
// the load.
bool throttling(const Vitals& vitals) {
    return vitals.thermal == Vitals::Thermal::serious ||
           vitals.thermal == Vitals::Thermal::critical;
}

} // namespace

CpuLoad cpuLoad(const Vitals& vitals) {
    // A busy share that is not a number or is infinite counts as 0, so a broken sample reads as
    // idle rather than busy.
    const double busy = std::isfinite(vitals.cpuBusy) ? vitals.cpuBusy : 0;
    // When a stall measure exists it alone decides overload, and load per core is not looked at.
    // The busy share can still raise the result to busy.
    if (vitals.cpuStall) {
        if (*vitals.cpuStall >= overloadedStallPercent) return CpuLoad::overloaded;
        if (*vitals.cpuStall >= busyStallPercent || busy >= busyShare) return CpuLoad::busy;
        return CpuLoad::normal;
    }
    // Without a stall measure, overload needs both at least one runnable task per core and 90 %
    // busy. A load of 1.2 with 0.95 busy is overloaded; a load of 0.8 with 0.95 busy is at most
    // busy.
    if (vitals.loadPerCore >= 1.0 && busy >= 0.9) return CpuLoad::overloaded;
    if (busy >= busyShare) return CpuLoad::busy;
    return CpuLoad::normal;
}

// Memory has a state once it has been sampled; CPU has one only once it has been measured.
bool hasState(Kind kind, const Vitals& vitals) {
    return kind == Kind::memory ? vitals.sampled : vitals.cpuMeasured;
}

// Both meters report in DiskHealth so they share the disk's colours. Memory maps its pressure
// levels one to one. For CPU, throttling wins over load.
DiskHealth health(Kind kind, const Vitals& vitals) {
    if (kind == Kind::memory) {
        switch (vitals.pressure) {
        case Vitals::Pressure::normal:
            return DiskHealth::healthy;
        case Vitals::Pressure::warning:
            return DiskHealth::gettingFull;
        case Vitals::Pressure::critical:
            return DiskHealth::almostFull;
        }
        // Reached only by a pressure value outside the three handled cases, which reads as
        // healthy.
        return DiskHealth::healthy;
    }
    if (throttling(vitals)) return DiskHealth::almostFull;
    switch (cpuLoad(vitals)) {
    case CpuLoad::overloaded:
        return DiskHealth::almostFull;
    case CpuLoad::busy:
        return DiskHealth::gettingFull;
    case CpuLoad::normal:
        break;
    }
    return DiskHealth::healthy;
}

std::string title(Kind kind, const Vitals& vitals) {
    if (kind == Kind::memory) return "Memory";
    // Before the first measurement the title is just "CPU". After it, a busy share of 0.123 reads
    // "CPU 12%".
    if (!hasState(kind, vitals)) return "CPU";
    const double busy = std::isfinite(vitals.cpuBusy) ? vitals.cpuBusy : 0;
    return "CPU " + std::to_string(std::llround(busy * 100.0)) + "%";
}

std::string word(Kind kind, const Vitals& vitals) {
    // Until there is a state the word is empty, and the accessible name and the painting show the
    // title alone.
    if (!hasState(kind, vitals)) return {};
    if (kind == Kind::memory) {
        switch (vitals.pressure) {
        case Vitals::Pressure::normal:
            return "normal pressure";
        case Vitals::Pressure::warning:
            return "under pressure";
        case Vitals::Pressure::critical:
            return "out of memory";
        }
        return "normal pressure";
    }
    if (throttling(vitals)) return "throttling";
    switch (cpuLoad(vitals)) {
    case CpuLoad::overloaded:
        return "overloaded";
    case CpuLoad::busy:
        return "busy";
    case CpuLoad::normal:
        break;
    }
    // The busy-disk word appears only when the CPU itself is normal; throttling, overloaded and
    // busy take precedence over it.
    if (vitals.ioStall && *vitals.ioStall >= busyDiskStallPercent) return "busy disk";
    return "normal";
}

std::string caption(Kind kind, const Vitals& vitals) {
    // The top process is named once it uses at least 1 %, for example "make 37%"; below that the
    // caption falls back to the load, as in "Load 0.85 per core".
    if (kind == Kind::cpu) {
        if (vitals.topCPU && vitals.topCPU->cpu >= 1.0)
            return fmt::format("{} {:.0f}%", vitals.topCPU->name, vitals.topCPU->cpu);
        return fmt::format("Load {:.2f} per core", vitals.loadPerCore);
    }
    // The first case that holds wins: swapping now, then compressed memory held in less room, then
    // nothing swapped, then the swap in use. The top memory user is appended to any of them.
    std::string text;
    if (vitals.swapRate >= 1)
        text = "Swapping " + Text::byteCount(vitals.swapRate) + "/s";
    else if (vitals.compressorBytes >= 1 && vitals.compressorBytes < vitals.compressedBytes)
        text = Text::byteCount(vitals.compressedBytes) + " held in " +
               Text::byteCount(vitals.compressorBytes);
    else if (vitals.swapUsed < 1)
        text = "Nothing swapped";
    else
        text = Text::byteCount(vitals.swapUsed) + " swapped";
    if (vitals.topMemory) text += " \u00b7 " + vitals.topMemory->name;
    return text;
}

// The CPU meter draws its busy history, the memory meter its swap history.
const std::vector<double>& history(Kind kind, const Vitals& vitals) {
    return kind == Kind::cpu ? vitals.cpuHistory : vitals.swapHistory;
}

std::vector<QPointF> sparklinePositions(const std::vector<double>& values, QSizeF size) {
    std::vector<QPointF> points;
    if (values.empty()) return points;
    const double w = size.width(), h = size.height();
    // The step comes from the full history length, so a full history spans the width and a short
    // one ends at the right edge. With width 100 and a length of 11 the step is 10, and three
    // values land at x = 80, 90 and 100.
    const double step = w / double(historyLength - 1);
    const double n = double(values.size());
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // A value that is not a number is drawn at the top. Values are clamped to 0..1, so y runs
        // from h - 2 down to 3; with h = 20 that is 18 down to 3.
        const double c = std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 1.0);
        points.emplace_back(w - step * (n - 1) + step * double(i), (h - 2) - (h - 5) * c);
    }
    return points;
}

QRectF sparklineEndDot(const std::vector<double>& values, const QRectF& rect) {
    // Fewer than two values give an empty rectangle. Otherwise a 5×5 dot is centred on the last
    // point, moved back into the caller's coordinates by the rect's top-left.
    if (values.size() < 2) return {};
    const QPointF end = sparklinePositions(values, rect.size()).back() + rect.topLeft();
    return {end.x() - 2.5, end.y() - 2.5, 5, 5};
}

} // namespace VitalMeterValues

void paintSparkline(QPainter& painter, const QRectF& rect, const std::vector<double>& values,
                    const QColor& color, const QColor& secondary) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // With fewer than two values there is no line to draw, so a faint flat baseline at 30 % of the
    // secondary colour fills the place of the sparkline.
    if (values.size() < 2) {
        painter.setPen(
            QPen(withOpacity(secondary, 0.3), 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        painter.drawLine(QPointF(0, rect.height() - 2), QPointF(rect.width(), rect.height() - 2));
        painter.restore();
        return;
    }
    const auto points = VitalMeterValues::sparklinePositions(values, rect.size());
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(points.data(), int(points.size()));
    // The translation is undone before the dot is drawn, because sparklineEndDot already adds the
    // rect's top-left; drawn under the translation the dot would be offset twice.
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(VitalMeterValues::sparklineEndDot(values, rect));
    painter.restore();
}

VitalMeter::VitalMeter(VitalMeterValues::Kind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    setObjectName(kind == VitalMeterValues::Kind::cpu ? QStringLiteral("meter-cpu")
                                                      : QStringLiteral("meter-memory"));
    setToolTip(QStringLiteral("Show what is running"));
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a click on the meter does not take the focus, while the keyboard can
    // still reach it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void VitalMeter::setVitals(const Vitals& vitals) {
    vitals_ = vitals;
    const std::string word = VitalMeterValues::word(kind_, vitals_);
    // The accessible name joins the title and the word, for example "Memory, under pressure", or
    // just "CPU" before a measurement.
    setAccessibleName(
        toQString(VitalMeterValues::title(kind_, vitals_) + (word.empty() ? "" : ", " + word)));
    update();
}

QSize VitalMeter::sizeHint() const {
    const QFontMetrics title(textFont(TextStyle::callout, QFont::DemiBold));
    const QFontMetrics caption(textFont(TextStyle::caption));
    // The width leaves room for the end dot past the sparkline and for the focus mark on both
    // sides. The height stacks title, 4 px, sparkline, 4 px and caption, the same steps paintEvent
    // takes.
    return {VitalMeterValues::width + VitalMeterValues::endDotRoom +
                2 * VitalMeterValues::focusRoom,
            title.height() + 4 + VitalMeterValues::sparklineHeight + 4 + caption.height() +
                2 * VitalMeterValues::focusRoom};
}

void VitalMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Skin skin = skinOf(this);
    const Skins::Palette colours = Skins::palette(skin, palette());
    const QColor primary = colours.text;
    const QColor secondary = colours.secondaryText;
    // A meter without a state draws its dot and line in half-faded secondary text instead of a
    // health colour.
    const QColor color =
        VitalMeterValues::hasState(kind_, vitals_)
            ? healthColor(VitalMeterValues::health(kind_, vitals_), isDark(palette()))
            : withOpacity(secondary, 0.5);
    const qreal w = VitalMeterValues::width;
    // The focus mark is drawn around the whole widget before the translation; the content is then
    // moved in by focusRoom so it never overlaps the mark.
    if (showsFocusMark(this)) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        paintFocusMark(painter, outline, colours.focus);
    }
    painter.translate(VitalMeterValues::focusRoom, VitalMeterValues::focusRoom);

    const QFont titleFont = textFont(TextStyle::callout, QFont::DemiBold);
    const QFont captionFont = textFont(TextStyle::caption);
    const QFontMetricsF titleMetrics(titleFont), captionMetrics(captionFont);
    qreal y = 0;
    const qreal row = titleMetrics.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The 8 px health dot is centred on the title's line, and the title starts at x = 14, to the
    // right of it.
    painter.drawEllipse(QRectF(0, y + (row - 8) / 2, 8, 8));
    const QString title = toQString(VitalMeterValues::title(kind_, vitals_));
    painter.setFont(titleFont);
    painter.setPen(primary);
    const qreal titleWidth = titleMetrics.horizontalAdvance(title);
    painter.drawText(QRectF(14, y, titleWidth + 1, row), Qt::AlignLeft | Qt::AlignVCenter, title);
    // The word is set a little smaller before it is cut ("normal pressure" beside "Memory").
    const qreal wordLeft = 14 + titleWidth + 6;
    // The room is clamped at 0 when a wide title leaves none. The word is first set smaller to
    // fit, and elided only if it still does not fit.
    const qreal wordRoom = std::max<qreal>(0, w - wordLeft);
    const QString word = toQString(VitalMeterValues::word(kind_, vitals_));
    const QFont wordFont = fittedFont(captionFont, word, wordRoom);
    painter.setFont(wordFont);
    painter.setPen(secondary);
    painter.drawText(QRectF(wordLeft, y, wordRoom, row), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(wordFont).elidedText(word, Qt::ElideRight, wordRoom));
    painter.setFont(captionFont);
    // These y steps match the 4 px gaps that sizeHint counts.
    y += row + 4;
    paintSparkline(painter, QRectF(0, y, w, VitalMeterValues::sparklineHeight),
                   VitalMeterValues::history(kind_, vitals_), color, secondary);
    y += VitalMeterValues::sparklineHeight + 4;
    // The caption is elided at the meter's width, so a long process name never spills past the
    // sparkline.
    painter.drawText(QRectF(0, y, w, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(toQString(VitalMeterValues::caption(kind_, vitals_)),
                                               Qt::ElideRight, w));
}

} // namespace bramwick
