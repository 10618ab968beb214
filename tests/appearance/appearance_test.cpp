// SPDX-License-Identifier: GPL-3.0-or-later
// The skins' pure parts (skin names, palettes, level colours, ring arithmetic, easing, button
// looks, the symbol map) and how windows follow the stored skin.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QSemaphore>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "appearance/button_style.h"
#include "appearance/icons.h"
#include "appearance/motion.h"
#include "appearance/paint_kit.h"
#include "appearance/progress.h"
#include "appearance/scan_ring.h"
#include "appearance/skin_cleaning_bar.h"
#include "appearance/skin_scene.h"
#include "appearance/skin_settings.h"
#include "appearance/skin_style.h"
#include "appearance/skin_sweep.h"
#include "appearance/skin_tile.h"
#include "appearance/spinner.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"
#include "appearance_support.h"
#include "engine/catalog.h"
#include "support/stored_settings.h"
#include "system/maintenance.h"

using namespace bramwick;

// Calls after the first return at once, so every test can ask for the application. The platform
// variable is set before the QApplication is built because Qt chooses its platform plugin at
// construction. argc and argv are static because QApplication keeps referring to them for as long
// as it lives. The skin style is installed only once an application exists for it to attach to.
void bramwick::needApplication() {
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "appearance_tests";
    static char* argv[] = {name, nullptr};
    // It is never deleted, so widgets made by any later test always find an application.
    new QApplication(argc, argv); // lives as long as the process
    installSkinStyle();
}

namespace {

// Compares each channel as a fraction within 0.002 and requires full opacity. A table value
// rounded to three decimals is off by at most 0.0005, so the tolerance takes that rounding with
// room to spare while still telling neighbouring 8-bit steps apart.
bool sameColor(const QColor& a, double r, double g, double b) {
    return std::abs(a.redF() - r) < 0.002 && std::abs(a.greenF() - g) < 0.002 &&
           std::abs(a.blueF() - b) < 0.002 && a.alphaF() == 1.0f;
}

} // namespace

// fromRawValue accepts only exact spellings and gives nullopt otherwise. fromStored turns nullopt
// and every unknown string into nightfall. The loop at the end checks that rawValue and
// fromRawValue round-trip for each skin in allCases.
TEST(SkinNames, OnlyExactRawValuesNameASkinAndTheStoredStringFallsBackToNightfall) {
    EXPECT_EQ(Skins::fromRawValue("classic"), Skin::classic);
    EXPECT_EQ(Skins::fromRawValue("nightfall"), Skin::nightfall);
    EXPECT_EQ(Skins::fromRawValue("hibernia"), Skin::hibernia);
    // The empty string, wrong case, an unknown name and a trailing space each fail, so matching
    // neither folds case nor trims.
    for (const char* odd : {"", "Nightfall", "dark", "hibernia "}) {
        EXPECT_EQ(Skins::fromRawValue(odd), std::nullopt) << odd;
        EXPECT_EQ(Skins::fromStored(std::string(odd)), Skin::nightfall) << odd;
    }
    EXPECT_EQ(Skins::fromStored(std::nullopt), Skin::nightfall);
    EXPECT_EQ(Skins::fromStored(std::string("classic")), Skin::classic);
    EXPECT_EQ(Skins::allCases.front(), Skin::classic);
    for (Skin skin : Skins::allCases)
        EXPECT_EQ(Skins::fromRawValue(Skins::rawValue(skin).toStdString()), skin);
}

// Each named palette colour is checked against its expected sRGB fractions through sameColor.
TEST(Palettes, HoldTheirSrgbValues) {
    struct Case {
        // A reference, so each case checks the palette's own static colour rather than a copy of
        // it.
        const QColor& color;
        double r, g, b;
    };
    const Case cases[] = {
        {Nightfall::ink, 0.02, 0.027, 0.063},       {Nightfall::deep, 0.043, 0.071, 0.188},
        {Nightfall::cyan, 0.169, 0.835, 1.0},       {Nightfall::blue, 0.31, 0.549, 1.0},
        {Nightfall::violet, 0.545, 0.361, 0.965},   {Nightfall::mint, 0.169, 0.941, 0.784},
        {Nightfall::green, 0.239, 0.863, 0.518},    {Nightfall::amber, 0.961, 0.698, 0.239},
        {Nightfall::red, 1.0, 0.361, 0.431},        {Nightfall::grey, 0.604, 0.639, 0.71},
        {Hibernia::page, 0.961, 0.969, 0.98},       {Hibernia::ink, 0.169, 0.204, 0.271},
        {Hibernia::navy, 0.141, 0.188, 0.267},      {Hibernia::green, 0.455, 0.8, 0.518},
        {Hibernia::deepGreen, 0.184, 0.549, 0.271}, {Hibernia::amber, 0.851, 0.584, 0.122},
        {Hibernia::red, 0.761, 0.267, 0.29},        {Hibernia::grey, 0.42, 0.447, 0.502},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameColor(c.color, c.r, c.g, c.b)) << c.color.name().toStdString();
    // For a 100 by 20 rectangle the clean gradient has two stops, begins with mint and ends at x =
    // 100, so it runs across the width from left to right.
    const QLinearGradient clean = Nightfall::clean(QRectF(0, 0, 100, 20));
    ASSERT_EQ(clean.stops().size(), 2);
    EXPECT_EQ(clean.stops()[0].second, Nightfall::mint);
    EXPECT_EQ(clean.finalStop().x(), 100); // leading to trailing
}

TEST(LevelColors, FollowTheSkinAndOnlyHiberniasSafeDotIsLighter) {
    // A QPalette built from one colour derives the rest from it, so white gives a light scheme and
    // black a dark one to hand to Skins::palette.
    const QPalette light(Qt::white), dark(Qt::black);
    auto levelColor = [&](Skin skin, Level level, bool darkScheme = false) {
        return Skins::palette(skin, darkScheme ? dark : light).level(level);
    };
    auto levelDot = [&](Skin skin, Level level) {
        return Skins::palette(skin, light).levelDot(level);
    };
    EXPECT_EQ(levelColor(Skin::nightfall, Level::safe), Nightfall::green);
    EXPECT_EQ(levelColor(Skin::nightfall, Level::warning), Nightfall::amber);
    EXPECT_EQ(levelColor(Skin::nightfall, Level::redFlag), Nightfall::red);
    EXPECT_EQ(levelColor(Skin::nightfall, Level::protected_), Nightfall::grey);
    EXPECT_EQ(levelColor(Skin::hibernia, Level::safe), Hibernia::deepGreen);
    EXPECT_EQ(levelColor(Skin::hibernia, Level::protected_), Hibernia::grey);
    EXPECT_EQ(levelDot(Skin::hibernia, Level::safe), Hibernia::green);
    // For every skin and level pair but hibernia's safe, the dot colour equals the level colour.
    // The pair skipped here is the one checked apart on the line above.
    for (Skin skin : Skins::allCases) {
        for (Level level : Levels::allCases) {
            if (!(skin == Skin::hibernia && level == Level::safe)) {
                EXPECT_EQ(levelDot(skin, level), levelColor(skin, level));
            }
        }
    }
    // Classic follows the desktop's scheme; the palettes do not.
    EXPECT_NE(levelColor(Skin::classic, Level::safe, true),
              levelColor(Skin::classic, Level::safe, false));
    // Nightfall gives the same safe colour under a dark and a light desktop palette, unlike
    // classic just above.
    EXPECT_EQ(levelColor(Skin::nightfall, Level::safe, true),
              levelColor(Skin::nightfall, Level::safe, false));
}

// For each skin and desktop scheme, levelText must reach 3:1 against the window that skin actually
// shows. It must also keep the level colour's hue, and equal the level colour outright whenever
// that colour already reaches 3:1.
TEST(LevelColors, AsTitlesTheyReadAtThreeToOneOnTheirWindowInEverySkinAndKeepTheirHue) {
    // Once the level's colour itself: classic's yellow 1.53:1 on a light window, hibernia's
    // amber 2.23:1 on its page.
    auto scheme = [](QColor window, QColor text) {
        // Only Window and WindowText are set; the rest of the palette keeps its defaults.
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        return palette;
    };
    struct Case {
        const char* name;
        Skin skin;
        QPalette desktop;
        QColor window;
    } cases[] = {
        {"classic light", Skin::classic, scheme(QColor(239, 239, 239), Qt::black),
         QColor(239, 239, 239)},
        {"classic dark", Skin::classic, scheme(QColor(53, 53, 53), Qt::white), QColor(53, 53, 53)},
        {"nightfall", Skin::nightfall, scheme(Qt::white, Qt::black), Nightfall::deep},
        {"hibernia", Skin::hibernia, scheme(Qt::white, Qt::black), Hibernia::page},
    };
    // Builds the palette once per case and level, then checks every level of every case.
    for (const auto& c : cases)
        for (Level level : Levels::allCases) {
            const Skins::Palette colours = Skins::palette(c.skin, c.desktop);
            const QColor text = colours.levelText(level), hue = colours.level(level);
            const std::string what = std::string(c.name) + " " + std::string(Levels::title(level));
            EXPECT_GE(contrastRatio(text, c.window), 3.0) << what;
            // hslHueF is negative for achromatic colours such as a grey, so the hue comparison is
            // skipped where there is no hue to keep.
            if (hue.hslHueF() >= 0) {
                EXPECT_NEAR(text.hslHueF(), hue.hslHueF(), 0.01) << what;
            }
            // Where the plain level colour already passes, levelText must return it unchanged
            // rather than a darker or lighter variant.
            if (contrastRatio(hue, c.window) >= 3.0) {
                EXPECT_EQ(text, hue) << what << ": as it was";
            }
        }
}

// The cases imply 36 ticks: a fraction of 0.5 lights 18 and 1 lights 36. A tick lights only when
// its position i/36 is strictly below the fraction. So 0.01 lights tick 0, but 1/36 still lights
// one tick because tick 1 sits exactly at 1/36. NaN and negatives light none; anything above 1,
// infinity included, lights all 36. arcSpan clamps to 1 above and never drops below 0.02.
TEST(ScanRingArithmetic, LightsTicksStrictlyBelowTheFractionAndClampsWhatComesIn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double fraction;
        int lit;
        double span;
    };
    const Case cases[] = {
        {0, 0, 0.02},
        {nan, 0, 0.02},
        {-3, 0, 0.02},
        {0.01, 1, 0.02},
        {1.0 / 36, 1, 1.0 / 36},
        {0.5, 18, 0.5},
        {35.0 / 36 + 1e-9, 36, 35.0 / 36 + 1e-9},
        {1, 36, 1},
        {7.5, 36, 1},
        {std::numeric_limits<double>::infinity(), 36, 1},
    };
    // EXPECT_DOUBLE_EQ compares within a few units in the last place, so 35/36 + 1e-9 must come
    // back unrounded from arcSpan.
    for (const auto& c : cases) {
        EXPECT_EQ(Ring::litTicks(c.fraction), c.lit) << c.fraction;
        EXPECT_DOUBLE_EQ(Ring::arcSpan(c.fraction), c.span) << c.fraction;
    }
    // The same strict boundary tick by tick: tick 0 sits at 0, below 1/36, while tick 1 sits
    // exactly on it.
    EXPECT_TRUE(Ring::tickLit(0, 1.0 / 36));
    EXPECT_FALSE(Ring::tickLit(1, 1.0 / 36));
    // Ten degrees per tick from twelve o'clock: tick 9 is at 90.
    EXPECT_EQ(Ring::tickAngle(0), 0);
    EXPECT_EQ(Ring::tickAngle(9), 90); // 3 o'clock: the numbering runs clockwise

    // The widget setter clamps as the arithmetic does: NaN reads back as 0 and 4 as 1. Because the
    // ring has never been shown, shownFraction jumps straight to each new value instead of easing
    // toward it.
    needApplication();
    ScanRing ring(100);
    ring.setFraction(nan);
    EXPECT_EQ(ring.fraction(), 0);
    ring.setFraction(4);
    EXPECT_EQ(ring.fraction(), 1);
    EXPECT_EQ(ring.shownFraction(), 1); // not shown yet: no easing
    ring.setFraction(-1);
    EXPECT_EQ(ring.shownFraction(), 0);
}

// arcStops gives four stops for nightfall. clockwiseGradient starts Qt's conical gradient at 90,
// which is twelve o'clock. Because Qt runs counter-clockwise, a clockwise position p lands at 1 −
// p; the blue found at 2/3 is therefore a third of the way round clockwise.
TEST(ScanRingArithmetic, AngularGradientsRunClockwiseFromTwelve) {
    const QGradientStops stops = Ring::arcStops(Skin::nightfall);
    ASSERT_EQ(stops.size(), 4);
    const QConicalGradient g = Ring::clockwiseGradient({50, 50}, 0, stops);
    EXPECT_EQ(g.angle(), 90); // Qt's 90 is 12 o'clock
    // A third of the way round clockwise is two thirds of Qt's counter-clockwise way.
    bool found = false;
    for (const auto& [position, color] : g.stops())
        if (std::abs(position - 2.0 / 3) < 1e-9) {
            EXPECT_EQ(color, Nightfall::blue);
            found = true;
        }
    EXPECT_TRUE(found);
    // Classic takes the hibernia greens.
    EXPECT_EQ(Ring::arcStops(Skin::classic), Ring::arcStops(Skin::hibernia));
    EXPECT_EQ(Ring::arcStops(Skin::classic)[1].second, Hibernia::deepGreen);
}

// A turning ring never draws a layer on the window's thread once its kind has one: the nearest
// stands in and its own is drawn aside, the very layer a drawing at once makes.
TEST(ScanRingLayers, InMotionTheNearestStandsInUntilItsOwnIsDrawnAside) {
    needApplication();
    // The same motion for every drawing, so the only thing that differs between images is the
    // fraction.
    const RingMotion still{0, 0, 0.45, 12};
    auto drawn = [&](double fraction, RingDrawing drawing) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintScanRing(painter, QRectF(10, 10, 77, 77), Skin::nightfall, fraction, still, Qt::white,
                      drawing);
        return image;
    };
    const QImage quarter = drawn(0.25, RingDrawing::exact);
    const QImage threeQuarters = drawn(0.75, RingDrawing::exact);
    ASSERT_NE(quarter, threeQuarters);
    // Drops every kept layer, so the next readyLayers drawing is the first of its kind.
    forgetRingLayers();

    EXPECT_EQ(drawn(0.25, RingDrawing::readyLayers), quarter) << "the first of its kind, at once";
    // With only the quarter's layer kept, asking for 0.75 returns the quarter's image at once
    // instead of drawing on this thread.
    EXPECT_EQ(drawn(0.75, RingDrawing::readyLayers), quarter) << "the nearest stands in";
    QElapsedTimer waited;
    waited.start();
    while (drawn(0.75, RingDrawing::readyLayers) != threeQuarters && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(drawn(0.75, RingDrawing::readyLayers), threeQuarters) << "its own, drawn aside";
    // Drawing exactly at 0.25 still matches, so the new layer was kept alongside the old one
    // rather than in its place.
    EXPECT_EQ(drawn(0.25, RingDrawing::exact), quarter) << "kept beside it";
}

namespace {

// Holds every thread of the global pool, to which Qt's painter hands large fills and then waits,
// as a scan keeping every processor busy can: until let go, or until `patience` has passed, so a
// paint that does wait for them still ends.
class HeldPaintingThreads {
  public:
    // Shorter than any test waits in total, yet long enough that a paint blocked on a held thread
    // shows up clearly in the timings.
    static constexpr int patience = 1500; // milliseconds
    // Starts exactly maxThreadCount tasks. Each one signals that it has started, then blocks on
    // the gate for up to patience.
    HeldPaintingThreads() {
        QThreadPool* pool = QThreadPool::globalInstance();
        count_ = pool->maxThreadCount();
        for (int i = 0; i < count_; ++i)
            pool->start([this] {
                held_.release();
                (void)gate_.tryAcquire(1, patience);
            });
        // Returns only after every task has signalled, so all pool threads are occupied before the
        // paint under test begins.
        held_.acquire(count_);
    }
    // Opens the gate for every task, then waits for the pool to finish. The tasks capture this, so
    // none may outlive the object.
    ~HeldPaintingThreads() {
        gate_.release(count_);
        QThreadPool::globalInstance()->waitForDone();
    }

  private:
    int count_ = 0;
    QSemaphore held_, gate_;
};

// The milliseconds `paint` takes while the painting threads are held.
qint64 heldMilliseconds(const std::function<void()>& paint) {
    // Built before the timer starts, so the time spent filling the pool is not counted. Its
    // destructor runs only after elapsed() has been read.
    HeldPaintingThreads held;
    QElapsedTimer timer;
    timer.start();
    paint();
    return timer.elapsed();
}

int largestChannelDifference(const QImage& a, const QImage& b) {
    // Mismatched sizes start at 255, which fails any tolerance the callers use. Only the
    // overlapping area is then compared.
    int largest = a.size() == b.size() ? 0 : 255;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// An image of `size` points at `ratio`, filled with `colour`.
QImage canvas(QSize size, qreal ratio, const QColor& colour) {
    // Physical pixels are the size times the ratio, rounded by QSize, so 270 by 310 at 1.25 gives
    // 338 by 388. Setting the device pixel ratio lets painters keep working in points.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(colour);
    return image;
}

// `paint(false)` draws as before, `paint(true)` as now (its first time may keep what it needs):
// drawn as now with the painting threads held, it waits for none of them, and looks the same to
// within a unit or two of rounding.
void expectAloneAndAlike(const std::function<QImage(bool now)>& paint) {
    // The reference is drawn first. The untimed paint(true) then lets the new path keep whatever
    // it needs, so the timed call measures only reuse.
    const QImage before = paint(false);
    paint(true);
    QImage now;
    // Under half the patience means the paint never sat waiting for a held thread, which would
    // have cost the full 1500 ms.
    EXPECT_LT(heldMilliseconds([&] { now = paint(true); }), HeldPaintingThreads::patience / 2);
    EXPECT_LE(largestChannelDifference(before, now), 2);
}

} // namespace

// What is drawn again at every frame of an animation is drawn by the window's thread alone, so no
// frame waits for the threads Qt's painter shares large fills with (held here). Drawn in pieces,
// a translucent picture, turned or not, over a repainted region of several rectangles, looks as
// drawn at once: no row or column is drawn twice or left out, at any scale.
TEST(PaintKit, DrawnInPiecesAFrameWaitsForNoOtherThreadAndLooksTheSame) {
    needApplication();
    // Clear at its border, as the ring's layers are: which pixels along a turned picture's edge a
    // blit without antialiasing takes may differ by one.
    QImage picture(260, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // The two transparent pixels at each edge keep a turned picture's border from differing
    // between two blits.
    for (int y = 2; y < picture.height() - 2; ++y)
        for (int x = 2; x < picture.width() - 2; ++x)
            picture.setPixel(x, y,
                             qPremultiply(qRgba((x * 7) & 255, (y * 5) & 255, (x * y) & 255, 150)));
    struct Drawing : QWidget {
        const QImage* picture = nullptr;
        qreal turn = 0;
        bool inPieces = false;
        // Smooth transforms are on, so a turned picture is resampled. drawInPieces must give the
        // same result as a single draw.
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            auto draw = [&] {
                painter.save();
                // Translates to a centre and then rotates, drawing the picture offset by half its
                // 260 by 300 size. The picture therefore turns about its own centre.
                painter.translate(133, 155);
                painter.rotate(turn);
                painter.drawImage(QPointF(-130, -150), *picture);
                painter.restore();
            };
            if (inPieces)
                PaintKit::drawInPieces(painter, rect(), draw);
            else
                draw();
        }
    } drawing;
    drawing.picture = &picture;
    drawing.resize(270, 310);
    // Three rectangles with gaps and differing heights, so a piece that crosses a gap or an edge
    // would show as a doubled or missing row or column.
    const QRegion repainted =
        QRegion(0, 0, 100, 200) + QRegion(120, 30, 50, 250) + QRegion(200, 0, 70, 310);
    for (qreal turn : {0.0, 33.0}) {
        for (qreal ratio : {1.0, 1.25, 2.0}) {
            SCOPED_TRACE(QStringLiteral("turned %1, at %2").arg(turn).arg(ratio).toStdString());
            expectAloneAndAlike([&](bool inPieces) {
                QImage image = canvas(QSize(270, 310), ratio, Qt::white);
                drawing.turn = turn;
                drawing.inPieces = inPieces;
                // render paints only the given region of the widget onto the canvas, so both paths
                // are compared over the same rectangles.
                drawing.render(&image, QPoint(), repainted);
                return image;
            });
        }
    }
}

// A shape that stays as it was (a row's plate, a chip, a button while the numbers beside it
// change) is drawn once and blitted after: the blit waits for no other thread, and looks as the
// shape drawn at once, wherever it stands within a pixel and at any scale.
TEST(PaintKit, AKeptShapeIsBlittedWithoutWaitingAndLooksAsDrawnAtOnce) {
    needApplication();
    // The fill is inset by 4 and the 1-point outline by 4.5, which centres the outline on pixel
    // centres at ratio 1 and keeps it just inside the fill's edge.
    auto capsule = [](QPainter& painter, const QRectF& area) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PaintKit::capsule(area.adjusted(4, 4, -4, -4)), QColor(40, 200, 160, 90));
        painter.setPen(QPen(QColor(255, 255, 255, 140), 1));
        painter.drawPath(PaintKit::capsule(area.adjusted(4.5, 4.5, -4.5, -4.5)));
        painter.restore();
    };
    for (qreal ratio : {1.0, 1.25, 2.0}) {
        // One origin on whole points and one at fractions, so a kept shape must be placed
        // correctly within a pixel.
        for (QPointF at : {QPointF(10, 10), QPointF(10.3, 11.7)}) {
            SCOPED_TRACE(QStringLiteral("at %1, %2, scale %3")
                             .arg(at.x())
                             .arg(at.y())
                             .arg(ratio)
                             .toStdString());
            const QRectF area(at, QSizeF(231, 43));
            expectAloneAndAlike([&](bool kept) {
                QImage image = canvas(QSize(260, 70), ratio, QColor(20, 30, 60));
                QPainter painter(&image);
                if (kept)
                    PaintKit::drawKept(painter, area, QStringLiteral("test capsule"),
                                       [&](QPainter& p) { capsule(p, area); });
                else
                    capsule(painter, area);
                // Ends the painter before the image is returned, so all drawing is finished when
                // the image is compared.
                painter.end();
                return image;
            });
        }
    }
}

// The ring turns at every frame of a scan: once its layers are there, a frame waits for no other
// thread.
TEST(ScanRingLayers, ATurningRingWaitsForNoOtherThread) {
    needApplication();
    // Unlike the still ring above, this motion's first two values are not zero, so every frame is
    // drawn at a turn.
    const RingMotion turning{137, -71, 0.45, 12};
    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintScanRing(painter, QRectF(20, 20, 200, 200), Skin::nightfall, 0.4, turning, Qt::white,
                      RingDrawing::exact);
    };
    // The first paint draws and keeps the layers untimed; the timed paint after it must reuse
    // them.
    paint(); // its layers, drawn once
    EXPECT_LT(heldMilliseconds(paint), HeldPaintingThreads::patience / 2);
}

// With motion enabled and reduced motion off, animateScans turns loops on and off but leaves
// transitions allowed. With the setting removed, loops default to on. Reduced motion stops loops
// alone, while disabling Motion stops loops and transitions both.
TEST(Motion, TheSwitchStopsEverythingAndTheSettingOrReducedMotionStopOnlyLoops) {
    Motion::setReducedMotion(false);
    Motion::setEnabled(true);
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", true));
    EXPECT_TRUE(Motion::loopsAllowed());
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", false));
    EXPECT_FALSE(Motion::loopsAllowed());
    EXPECT_TRUE(Motion::transitionsAllowed()); // the ring still eases
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "animateScans"));
    EXPECT_TRUE(Motion::loopsAllowed()); // default on
    Motion::setReducedMotion(true);
    EXPECT_FALSE(Motion::loopsAllowed());
    // Reduced motion is reset here, and Motion is left disabled for the tests that follow.
    Motion::setReducedMotion(false);
    Motion::setEnabled(false);
    EXPECT_FALSE(Motion::loopsAllowed());
    EXPECT_FALSE(Motion::transitionsAllowed());
}

// The in-out curve is 0.5 at the midpoint, below the diagonal early and above it late. The out
// curve reaches over 0.4 by 0.3 and ends at 1. linear is the identity.
TEST(Motion, EasingCurvesAreTheStandardTimings) {
    const QEasingCurve inOut = Motion::easeInOut();
    const QEasingCurve out = Motion::easeOut();
    EXPECT_NEAR(inOut.valueForProgress(0.5), 0.5, 1e-3);
    EXPECT_LT(inOut.valueForProgress(0.2), 0.2);
    EXPECT_GT(inOut.valueForProgress(0.8), 0.8);
    EXPECT_GT(out.valueForProgress(0.3), 0.4); // fast start, slow end
    EXPECT_NEAR(out.valueForProgress(1), 1, 1e-9);
    EXPECT_NEAR(Motion::linear().valueForProgress(0.37), 0.37, 1e-9);
    // The glow's swell: up over the first half, back down over the second.
    EXPECT_NEAR(Motion::autoreversed(0, inOut), 0, 1e-9);
    EXPECT_NEAR(Motion::autoreversed(0.5, inOut), 1, 1e-9);
    EXPECT_NEAR(Motion::autoreversed(0.25, inOut), Motion::autoreversed(0.75, inOut), 1e-9);
    EXPECT_NEAR(Motion::autoreversed(1, inOut), 0, 1e-9);
}

// With loops off the ring rests with its glow at 0.6 opacity and radius 16, and the sweep's band
// lies wholly outside its 200 by 40 area. The ring loops only while shown and the setting allows
// it. Toggling the setting while it is hidden does not restart it; showing it again does.
TEST(Motion, WithoutLoopsTheRingRestsBrightAndTheSweepIsParked) {
    needApplication();
    Motion::setEnabled(true);
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", false));
    QWidget window;
    auto* ring = new ScanRing(80, &window);
    auto* sweep = new SkinSweep(&window);
    window.show();
    EXPECT_FALSE(ring->looping());
    EXPECT_EQ(ring->motion().glowOpacity, 0.6);
    EXPECT_EQ(ring->motion().glowRadius, 16);
    EXPECT_FALSE(sweepBand(200, 40, sweep->progress()).intersects(QRectF(0, 0, 200, 40)));
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", true));
    EXPECT_TRUE(ring->looping()); // follows the setting while shown
    // Kept hidden between scans, it turns only while it is shown.
    window.hide();
    EXPECT_FALSE(ring->looping());
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", false));
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", true));
    EXPECT_FALSE(ring->looping());
    window.show();
    EXPECT_TRUE(ring->looping());
    // Restores the default setting and disabled motion, so later tests start from the same state.
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "animateScans"));
    Motion::setEnabled(false);
}

// The spinners step on one clock: one that goes while it turns leaves the others turning.
TEST(Motion, ASpinnerGoneWhileTurningLeavesTheOthersTurning) {
    needApplication();
    Motion::setEnabled(true);
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", true));
    QWidget window;
    auto* first = new Spinner(&window);
    auto* second = new Spinner(&window);
    window.show();
    ASSERT_TRUE(first->turning());
    ASSERT_TRUE(second->turning());
    // Counts the second spinner's paint events without consuming them, since the filter returns
    // false.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    second->installEventFilter(&paints);
    // Deleted mid-turn. The second spinner must keep receiving paints, showing that the shared
    // clock keeps stepping for the others.
    delete first;
    QElapsedTimer waited;
    waited.start();
    // Pumps events in 20 ms slices until three paints arrive or 5 s pass.
    while (paints.count < 3 && waited.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(paints.count, 3) << "still stepping";
    // Hiding stops the turn regardless of the setting.
    second->hide();
    EXPECT_FALSE(second->turning());
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "animateScans"));
    Motion::setEnabled(false);
}

// Spinner, sweep and cleaning bar each follow animateScans while shown. Turning the setting off
// parks the sweep band outside its area again. While hidden, none of them loops even with the
// setting on.
TEST(Motion, TheSpinnerSweepAndCleaningBarFollowTheSettingWhileShown) {
    needApplication();
    Motion::setEnabled(true);
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", false));
    QWidget window;
    auto* spinner = new Spinner(&window);
    auto* sweep = new SkinSweep(&window);
    auto* bar = new SkinCleaningBar(&window);
    window.show();
    EXPECT_FALSE(spinner->turning());
    EXPECT_FALSE(sweep->looping());
    EXPECT_FALSE(bar->looping());
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", true));
    EXPECT_TRUE(spinner->turning());
    EXPECT_TRUE(sweep->looping());
    EXPECT_TRUE(bar->looping());
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", false));
    EXPECT_FALSE(spinner->turning());
    EXPECT_FALSE(sweep->looping());
    EXPECT_FALSE(bar->looping());
    EXPECT_FALSE(sweepBand(200, 40, sweep->progress()).intersects(QRectF(0, 0, 200, 40)))
        << "parked again";
    // Hidden, nothing turns whatever the setting says.
    window.hide();
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "animateScans", true));
    EXPECT_FALSE(spinner->turning());
    EXPECT_FALSE(sweep->looping());
    EXPECT_FALSE(bar->looping());
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "animateScans"));
    Motion::setEnabled(false);
}

// Each channel is blurred on its own: a flat colour stays itself, and a hard edge between two
// colours becomes a ramp in every channel, half way at the edge, whatever the blur's size.
TEST(PaintKitBlur, KeepsAFlatColourAndSpreadsAnEdgeInEveryChannelAlike) {
    // Sigmas from 1 up to values larger than either image, so the flat and edge checks also hold
    // when the blur reaches past every border.
    for (qreal sigma : {1.0, 6.0, 40.0, 200.0}) {
        QImage flat(64, 48, QImage::Format_ARGB32_Premultiplied);
        flat.fill(qRgba(10, 200, 30, 255));
        PaintKit::blur(flat, sigma);
        // Both a corner and an interior pixel keep the exact colour, so the borders do not darken
        // a flat fill.
        EXPECT_EQ(flat.pixel(0, 0), qRgba(10, 200, 30, 255)) << sigma;
        EXPECT_EQ(flat.pixel(40, 30), qRgba(10, 200, 30, 255)) << sigma;

        QImage edge(200, 8, QImage::Format_ARGB32_Premultiplied);
        edge.fill(Qt::transparent);
        // Opaque white from x = 100 onward, transparent before it, in every row.
        for (int y = 0; y < edge.height(); ++y)
            for (int x = 100; x < edge.width(); ++x)
                edge.setPixel(x, y, qRgba(255, 255, 255, 255));
        PaintKit::blur(edge, sigma);
        int previous = -1;
        for (int x = 0; x < edge.width(); ++x) {
            const QRgb p = edge.pixel(x, 4);
            // White premultiplied by its own alpha has all four channels equal. They stay equal
            // only if every channel is blurred the same way.
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qBlue(p) == qAlpha(p))
                << sigma << " at " << x;
            // Alpha never falls from left to right, so the edge becomes a single rising ramp.
            EXPECT_GE(qAlpha(p), previous) << sigma << " at " << x;
            previous = qAlpha(p);
        }
        // The pixels either side of the edge sum to about 255 (within 8), which places the
        // half-way point at the edge.
        EXPECT_NEAR(qAlpha(edge.pixel(99, 4)) + qAlpha(edge.pixel(100, 4)), 255, 8) << sigma;
    }
}

TEST(ButtonLooks, PressingAndDisablingChangeOnlyWhatTheyShould) {
    needApplication();
    // rest and down differ only in the third flag. Pressing shrinks the glow from radius 12 at
    // 0.45 alpha to radius 4 at 0.2 and scales to 0.97.
    const ButtonAppearance rest = prominentLook(Skin::nightfall, true, false, true);
    const ButtonAppearance down = prominentLook(Skin::nightfall, true, true, true);
    EXPECT_EQ(rest.text, Nightfall::ink);
    EXPECT_TRUE(rest.horizontalFill);
    EXPECT_EQ(rest.fillStart, Nightfall::mint);
    EXPECT_EQ(rest.horizontalInset, 16);
    EXPECT_EQ(rest.verticalInset, 9);
    EXPECT_EQ(rest.glowRadius, 12);
    EXPECT_NEAR(rest.glow.alphaF(), 0.45, 0.01);
    EXPECT_EQ(down.glowRadius, 4);
    EXPECT_NEAR(down.glow.alphaF(), 0.2, 0.01);
    EXPECT_EQ(down.scale, 0.97);
    // Hibernia's look has white text, a fill that is not horizontal and a narrower inset. With the
    // last flag false, its opacity is 0.4.
    const ButtonAppearance light = prominentLook(Skin::hibernia, false, false, false);
    EXPECT_EQ(light.text, QColor(Qt::white));
    EXPECT_FALSE(light.horizontalFill);
    EXPECT_EQ(light.fillEnd, Hibernia::deepGreen);
    EXPECT_EQ(light.horizontalInset, 13);
    EXPECT_EQ(light.opacity, 0.4);
    // Any skin but nightfall takes the light look, classic included.
    EXPECT_EQ(prominentLook(Skin::classic, false, false, false).fillEnd, light.fillEnd);

    struct PillCase {
        Skin skin;
        bool pressed;
        double fill;
    };
    // Pill fill alpha per skin and press state. A pill never scales and never glows.
    for (const auto& c :
         {PillCase{Skin::nightfall, true, 0.16}, PillCase{Skin::nightfall, false, 0.08},
          PillCase{Skin::hibernia, true, 1.0}, PillCase{Skin::hibernia, false, 0.75}}) {
        const ButtonAppearance pill = pillLook(c.skin, c.pressed, true);
        EXPECT_NEAR(pill.fillStart.alphaF(), c.fill, 0.01);
        EXPECT_EQ(pill.scale, 1);
        EXPECT_EQ(pill.glow.alpha(), 0);
    }
    EXPECT_EQ(pillLook(Skin::hibernia, false, true).text, Hibernia::ink);
    EXPECT_EQ(pillLook(Skin::nightfall, false, false).opacity, 0.4);
}

namespace {

// The contrast ratio of two opaque colours as accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
    // Linearises each sRGB channel (a linear segment below 0.04045, a 2.4 power above) and weights
    // the channels into a luminance.
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    // Lighter over darker, each plus 0.05, giving a ratio from 1 up to 21; white on black is 1.05
    // / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

TEST(TintedButtons, AreGreenOrRedSolidEnoughForTheirWhiteLabel) {
    // Both fills must reach 4.5:1 against white and a saturation of at least 0.6. Red's hue sits
    // near the 0/360 wrap, hence the two-sided test.
    for (bool dangerous : {false, true}) {
        const QColor fill = tintFill(dangerous);
        EXPECT_GE(contrast(fill, Qt::white), 4.5) << dangerous;
        EXPECT_GE(fill.hsvSaturationF(), 0.6) << dangerous;
        const int hue = fill.hsvHue();
        if (dangerous)
            EXPECT_TRUE(hue < 15 || hue > 345) << hue;
        else
            EXPECT_TRUE(hue > 100 && hue < 160) << hue;
    }
}

TEST(Symbols, EveryNameTheCatalogAndTheWindowsUseIsMappedAndInTheFont) {
    needApplication();
    QFile file(QStringLiteral(":/bramwick/icons/MaterialIcons-Regular.ttf"));
    // Called before the file is opened from the resource path, per the comment on this line.
    Icons::family(); // loads the embedded resource
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the bytes straight into a raw font at 24 pixels, so glyph support is checked against
    // the file itself.
    const QRawFont font(file.readAll(), 24);
    ASSERT_TRUE(font.isValid());
    std::vector<std::string> names;
    // Gathers every symbol name: each catalog category, each maintenance task, the custom folder
    // and the window symbols.
    for (const auto& category : Catalog::all())
        names.push_back(category.symbol);
    for (const auto& task : Maintenance::all())
        names.push_back(task.symbol);
    names.push_back("folder"); // custom folders
    for (auto name : Icons::windowSymbols())
        names.emplace_back(name);
    for (const auto& name : names) {
        const auto glyph = Icons::glyph(name);
        ASSERT_TRUE(glyph) << name << " has no glyph";
        // Each name must map to a glyph, and that glyph's code point must be present in the font.
        EXPECT_TRUE(font.supportsCharacter(static_cast<uint>(*glyph)))
            << name << " → " << Icons::fontName(name) << " is not in the font";
    }
    EXPECT_TRUE(font.supportsCharacter(static_cast<uint>(Icons::neutralGlyph())));
    // An unknown name yields nullopt rather than a fallback.
    EXPECT_EQ(Icons::glyph("no.such.symbol"), std::nullopt);
    // The notice must contain the licence's name.
    EXPECT_TRUE(Icons::notice().contains(QStringLiteral("Apache")));
}

TEST(SymbolBadge, ClassicIgnoresTheSizeAndTheOthersAreExactlySquare) {
    // Classic returns a fixed 34 by 22 frame whatever size is asked; the other skins return a
    // square of the size asked.
    EXPECT_EQ(iconFrame(Skin::classic, 60), QSizeF(34, 22));
    EXPECT_EQ(iconFrame(Skin::nightfall, 36), QSizeF(36, 36));
    EXPECT_EQ(iconFrame(Skin::hibernia, 36), QSizeF(36, 36));
    // With no tint given, each skin falls back to its own colour; a tint that is given passes
    // through unchanged.
    EXPECT_EQ(iconTint(Skin::nightfall, std::nullopt), Nightfall::cyan);
    EXPECT_EQ(iconTint(Skin::hibernia, std::nullopt), Hibernia::deepGreen);
    EXPECT_EQ(iconTint(Skin::hibernia, QColor(Qt::red)), QColor(Qt::red));
}

TEST(Tiles, KeepRoomForTheirShadowAndGlowBlueUnlessTold) {
    needApplication();
    // No glow colour gives nightfall blue; a given colour is kept.
    EXPECT_EQ(tileGlow(std::nullopt), Nightfall::blue);
    EXPECT_EQ(tileGlow(Nightfall::mint), Nightfall::mint);
    // Classic reserves no margins; nightfall's bottom margin is larger than its top.
    EXPECT_TRUE(tileMargins(Skin::classic).isNull());
    const QMarginsF m = tileMargins(Skin::nightfall);
    EXPECT_GT(m.bottom(), m.top()); // the shadow falls 8 points down
    QWidget window;
    // The tile takes its skin from the window. Redressing the window to nightfall changes the
    // shape and margins of the tile already there.
    dressWindow(&window, Skin::classic);
    auto* tile = new SkinTile(16, std::nullopt, &window);
    tile->resize(400, 200);
    EXPECT_EQ(tile->shape(), QRectF(0, 0, 400, 200));
    EXPECT_EQ(tile->contentsMargins(), QMargins());
    dressWindow(&window, Skin::nightfall);
    EXPECT_EQ(tile->shape(), QRectF(0, 0, 400, 200) - m);
    // The real-valued margin is rounded up with qCeil, so integer contents margins never cut into
    // the shadow.
    EXPECT_EQ(tile->contentsMargins().bottom(), qCeil(m.bottom()));
}

TEST(WindowDressing, WindowsFollowTheStoredSkinAndClassicGivesBackOnlyWhatItTook) {
    needApplication();
    // Clears the stored skin so the default applies from the start.
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "skin"));
    QWidget window;
    QWidget child(&window);
    QWidget loose;
    // A widget with no attached window falls back to nightfall.
    EXPECT_EQ(skinOf(&loose), Skin::nightfall); // no dressed window: the default
    SkinScene::attach(&window);
    EXPECT_EQ(skinOf(&child), Skin::nightfall);
    EXPECT_TRUE(isDark(window.palette()));

    // Storing a skin restyles the attached window at once: child widgets read hibernia and the
    // window takes hibernia's page colour.
    ASSERT_FALSE(SkinSettings::instance().setStored(Skin::hibernia));
    EXPECT_EQ(skinOf(&child), Skin::hibernia);
    EXPECT_FALSE(isDark(window.palette()));
    EXPECT_EQ(window.palette().color(QPalette::Window), Hibernia::page);

    // Classic gives the window back the application's own palette.
    ASSERT_FALSE(SkinSettings::instance().setStored(Skin::classic));
    EXPECT_EQ(skinOf(&child), Skin::classic);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));

    // A window that starts in classic with a palette of its own keeps it.
    QWidget own;
    QPalette mine = own.palette();
    mine.setColor(QPalette::Window, Qt::magenta);
    own.setPalette(mine);
    // Attached while the stored skin is classic, a window with its own palette keeps its magenta.
    SkinScene::attach(&own);
    EXPECT_EQ(own.palette().color(QPalette::Window), QColor(Qt::magenta));

    // A raw stored string that is not a skin name reads as nightfall, as fromStored does.
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "skin", "dark"));
    EXPECT_EQ(skinOf(&child), Skin::nightfall); // unknown reads nightfall
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "skin"));
}

// Under classic, skinPill leaves the base style's size, while setButtonLook applies the pill size
// even there. Redressing the window to nightfall gives the skinned pill the pill size, and a
// prominent button its own size.
TEST(SkinnedButtons, ClassicLeavesTheButtonToTheBaseStyle) {
    needApplication();
    QWidget window;
    dressWindow(&window, Skin::classic);
    auto* plain = new QPushButton("Details", &window);
    auto* pill = new QPushButton("Details", &window);
    skinPill(pill, false, false);
    EXPECT_EQ(pill->sizeHint(), plain->sizeHint());
    auto* direct = new QPushButton("Details", &window);
    setButtonLook(direct, ButtonLook::pill);
    EXPECT_EQ(direct->sizeHint(), buttonSize(ButtonLook::pill, false, "Details", false));
    dressWindow(&window, Skin::nightfall);
    EXPECT_EQ(pill->sizeHint(), buttonSize(ButtonLook::pill, false, "Details", false));
    auto* prominent = new QPushButton("Clean", &window);
    skinPill(prominent, true, true);
    EXPECT_EQ(prominent->sizeHint(), buttonSize(ButtonLook::prominent, true, "Clean", false));
}
