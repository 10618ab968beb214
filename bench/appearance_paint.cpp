// SPDX-License-Identifier: GPL-3.0-or-later
// Paints each skinned block 1,000 times offscreen and prints the time per paint. A card
// of 400 × 200 should cost well under 2 ms and the ring well under 1 ms, so that a window full of
// them still draws within a frame. The first paint of a card at a new size builds its cached
// shadow; it is printed on its own. The ring keeps its layers while it turns and redraws its
// arc while it eases to a new fraction (0.6 s at a time); both are printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "appearance/button_style.h"
#include "appearance/icons.h"
#include "appearance/motion.h"
#include "appearance/progress.h"
#include "appearance/skin_style.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"

using namespace bramwick;

namespace {

// Paints per measurement unless a call asks for another count: the first tile asks for 1 and the
// backdrop for 100.
constexpr int rounds = 1000;

// Each paint opens its own QPainter on the canvas, so starting and ending a painter is inside
// every sample. The callback gets the paint's index so that a frame can differ from the one
// before. Returns the average milliseconds per paint of the fastest batch.
double millisecondsPerPaint(QImage& canvas, const std::function<void(QPainter&, int)>& paint,
                            int count = rounds) {
    // The 1,000 paints run in batches of 50 and the fastest batch counts: on a machine shared
    // with other builds the slower batches measure the neighbours, not the painting.
    const int batch = std::min(count, 50);
    // Starts above any real time, so the first batch always sets it.
    double best = 1e300;
    for (int done = 0; done < count; done += batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = done; i < done + batch; ++i) {
            // The painter ends when it goes out of scope each round, so its work is finished
            // within the timed batch.
            QPainter painter(&canvas);
            paint(painter, i);
        }
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        // Per-paint average of this batch: 50 paints in 40 ms give 0.8 ms.
        best = std::min(best, spent.count() / batch);
    }
    return best;
}

// A target of 0 means none; otherwise the line ends in SLOW unless the time is below it, so 2.1 ms
// against 2 is marked.
void report(const char* what, double ms, double target = 0) {
    if (target > 0)
        std::printf("%-44s %8.3f ms per paint (target < %.0f ms)%s\n", what, ms, target,
                    ms < target ? "" : "  SLOW");
    else
        std::printf("%-44s %8.3f ms per paint\n", what, ms);
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, since the platform plugin is chosen then: no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Motion::setEnabled(false);
    installSkinStyle();

    // Only a target to paint on; what it holds is never read.
    QImage canvas(800, 600, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QImage window(800, 600, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::transparent);
    {
        QPainter p(&window);
        paintBackdrop(p, QRectF(0, 0, 800, 600), Skin::nightfall);
    }
    // The backdrop is painted once and shrunk to a quarter each way; a device pixel ratio of 0.25
    // makes the 200 × 150 pixmap 800 × 600 in logical size, the window it came from.
    QImage small = window.scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap frosted = QPixmap::fromImage(small);
    frosted.setDevicePixelRatio(0.25);
    // The point is the top-left of the tile shape painted below.
    const TileBackground background{&frosted, QPointF(100, 100)};

    for (Skin skin : {Skin::nightfall, Skin::hibernia}) {
        const QString name = Skins::rawValue(skin);
        const QRectF shape = QRectF(100, 100, 400, 200);
        // One paint, so its one-off work is not averaged away; the shape is one pixel larger each
        // way than the one timed next.
        report(qPrintable(QStringLiteral("first tile 400x200, %1 (builds its shadow)").arg(name)),
               millisecondsPerPaint(
                   canvas,
                   [&](QPainter& p, int) {
                       paintTileBody(p, shape.adjusted(0, 0, 1, 1), 18, skin, Nightfall::violet,
                                     background);
                   },
                   1));
        report(qPrintable(QStringLiteral("tile 400x200, %1").arg(name)),
               millisecondsPerPaint(canvas,
                                    [&](QPainter& p, int) {
                                        paintTileBody(p, shape, 18, skin, std::nullopt, background);
                                        paintTileBorder(p, shape, 18, skin);
                                    }),
               2);
        report(qPrintable(QStringLiteral("scan ring 160, %1, turning").arg(name)),
               millisecondsPerPaint(
                   canvas,
                   [&](QPainter& p, int i) {
                       // The first two values move by 0.36 and -0.72 each paint; the others repeat
                       // every 50 paints: at i = 25 they are 0.55 and about 12.17. The fraction
                       // stays 0.42.
                       RingMotion motion{i * 0.36, -i * 0.72, 0.3 + (i % 50) / 100.0,
                                         8 + (i % 50) / 6.0};
                       paintScanRing(p, QRectF(100, 100, 160, 160), skin, 0.42, motion, Qt::white);
                   }),
               1);
        report(qPrintable(QStringLiteral("scan ring 160, %1, easing to a new fraction").arg(name)),
               millisecondsPerPaint(canvas, [&](QPainter& p, int i) {
                   // The fraction changes every paint, from 0 to 0.999, so the arc is redrawn each
                   // time.
                   RingMotion motion{i * 0.36, -i * 0.72, 0.45, 12};
                   paintScanRing(p, QRectF(100, 100, 160, 160), skin, i / 1000.0, motion,
                                 Qt::white);
               }));
        report(qPrintable(QStringLiteral("backdrop 800x600, %1 (drawn once per size)").arg(name)),
               millisecondsPerPaint(
                   canvas,
                   [&](QPainter& p, int) { paintBackdrop(p, QRectF(0, 0, 800, 600), skin); }, 100));
        report(qPrintable(QStringLiteral("row plate 560x52, %1").arg(name)),
               millisecondsPerPaint(canvas, [&](QPainter& p, int) {
                   paintRowPlate(p, QRectF(0, 0, 560, 52), skin);
               }));
        report(qPrintable(QStringLiteral("prominent button, %1").arg(name)),
               millisecondsPerPaint(canvas, [&](QPainter& p, int i) {
                   // One flag alternates between paints, so both of its cases are in each batch.
                   paintButton(p, QRectF(10, 10, 150, 50), ButtonLook::prominent, skin, true,
                               i % 2 == 0, true, QStringLiteral("Clean All Safe"));
               }));
        report(qPrintable(QStringLiteral("pill button, %1").arg(name)),
               millisecondsPerPaint(canvas, [&](QPainter& p, int) {
                   paintButton(p, QRectF(10, 10, 90, 32), ButtonLook::pill, skin, false, false,
                               true, QStringLiteral("Details"));
               }));
        report(qPrintable(QStringLiteral("symbol badge 36, %1").arg(name)),
               millisecondsPerPaint(canvas, [&](QPainter& p, int) {
                   paintSkinIcon(p, QPointF(20, 20), skin, "archivebox", std::nullopt, 36);
               }));
        report(qPrintable(QStringLiteral("sweep over a row 560x52, %1").arg(name)),
               millisecondsPerPaint(canvas, [&](QPainter& p, int i) {
                   // Goes from 0 to 0.99 in steps of 0.01 and starts again every 100 paints.
                   paintSweep(p, QRectF(0, 0, 560, 52), skin, (i % 100) / 100.0);
               }));
        report(qPrintable(QStringLiteral("cleaning bar 560, %1").arg(name)),
               millisecondsPerPaint(canvas, [&](QPainter& p, int i) {
                   paintCleaningBar(p, QRectF(6, 6, 560, 6), skin, (i % 100) / 100.0, Qt::white);
               }));
    }
    // Always 0: SLOW lines are printed but do not change the exit status.
    return 0;
}
