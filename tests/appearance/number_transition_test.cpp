// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers that roll or count to a new value: the glyphs of a roll, the texts a move shows on its
// way, a new value that comes mid-way, and the animation that drives it on a widget.
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "appearance/motion.h"
#include "appearance/number_transition.h"
#include "appearance_support.h"
#include "base/text.h"

using namespace bramwick;
using NumberTransitions::Kind;
using NumberTransitions::RollingGlyph;

namespace {

// Rounds the fractional value a motion passes through to a whole count before formatting, so a
// count from 1e9 to 2e9 shows 1.5e9 at half-way as "1.5 GB".
QString bytes(double value) {
    return QString::fromStdString(Text::byteCount(std::llround(value)));
}

// Rounds half away from zero, as std::llround does: 6.5, half-way from 0 to 13, shows as "7%", and
// a roll from 0.2 to 0.6 shows "0%" and "1%".
QString percent(double value) {
    return QString::number(std::llround(value)) + "%";
}

// Turns the process-wide switch for one test and back.
struct MotionSwitch {
    // Saves the switch as it stood and restores it in the destructor, so the tests that follow see
    // the same setting even when an ASSERT leaves the test early.
    explicit MotionSwitch(bool on) : was(Motion::enabled()) { Motion::setEnabled(on); }
    ~MotionSwitch() { Motion::setEnabled(was); }
    bool was;
};

} // namespace

// In the expected glyphs, a glyph of the old text has progress as its third value and one minus
// progress as its fourth. A glyph of the new text that moves has progress minus one and progress.
// A glyph that stays is listed once, as new, with 0 and 1.
TEST(RollGlyphs, OnlyChangedDigitsMoveUpAndUnequalLengthsRollWhole) {
    struct Case {
        const char* from;
        const char* to;
        double progress;
        std::vector<RollingGlyph> glyphs;
    };
    const std::vector<Case> cases = {
        // Only the second glyph changes: it leaves upwards while its successor rises from below.
        {"25", "27", 0, {{1, false, 0, 1}, {0, true, 0, 1}}},
        {"25", "27", 0.25, {{1, false, 0.25, 0.75}, {0, true, 0, 1}, {1, true, -0.75, 0.25}}},
        {"25", "27", 1, {{0, true, 0, 1}, {1, true, 0, 1}}},
        // A smaller number rolls the same way up: it never counts down.
        {"9%", "8%", 0.5, {{0, false, 0.5, 0.5}, {0, true, -0.5, 0.5}, {1, true, 0, 1}}},
        {"9%",
         "10%",
         0.5,
         {{0, false, 0.5, 0.5},
          {1, false, 0.5, 0.5},
          {0, true, -0.5, 0.5},
          {1, true, -0.5, 0.5},
          {2, true, -0.5, 0.5}}},
        {"7%", "7%", 0.5, {{0, true, 0, 1}, {1, true, 0, 1}}},
        {"", "1%", 0.5, {{0, true, -0.5, 0.5}, {1, true, -0.5, 0.5}}},
    };
    // At progress 0 the changed glyph still shows only as old, and at 1 only as new. With an empty
    // old text, every new glyph rises.
    for (const Case& c : cases)
        EXPECT_EQ(NumberTransitions::rollGlyphs(c.from, c.to, c.progress), c.glyphs)
            << c.from << " → " << c.to << " at " << c.progress;
    // NaN compares unequal to everything, so it must be sent to the finished frame rather than
    // through the arithmetic.
    EXPECT_EQ(NumberTransitions::rollGlyphs("1", "2", std::nan("")),
              NumberTransitions::rollGlyphs("1", "2", 1))
        << "a progress that is not a number counts as done";
}

// Progress is set directly here, already eased, so each expected text follows from the start and
// target values alone: 1e9 + 0.9 × 1e9 = 1.9e9 shows as "1.9 GB".
TEST(NumberMotion, CountsUpThroughFormattedValuesOrRollsStraightToTheNewText) {
    struct Case {
        Kind kind;
        double from;
        double to;
        std::vector<std::pair<double, const char*>> shown; // eased progress, text
    };
    const std::vector<Case> cases = {
        {Kind::countUp, 1e9, 2e9, {{0, "1 GB"}, {0.5, "1.5 GB"}, {0.9, "1.9 GB"}, {1, "2 GB"}}},
        {Kind::countUp, 0, 13, {{0, "0%"}, {0.5, "7%"}, {1, "13%"}}},
        {Kind::roll, 1e9, 2e9, {{0, "1 GB"}, {0.49, "1 GB"}, {0.5, "2 GB"}, {1, "2 GB"}}},
        {Kind::roll, 2e9, 1e9, {{0, "2 GB"}, {0.5, "1 GB"}, {1, "1 GB"}}},
    };
    for (const Case& c : cases) {
        // Values from 1e9 up are formatted as byte counts. The 0-to-13 case uses percentages.
        const bool bytesShown = c.from >= 1e9;
        NumberMotion motion(c.kind, bytesShown ? bytes : percent);
        // With no earlier value there is nothing to move from, so moveTo returns false and shows
        // the value at once.
        EXPECT_FALSE(motion.moveTo(c.from)) << "the first value shows at once";
        EXPECT_TRUE(motion.moveTo(c.to));
        // A roll keeps the old text below progress 0.5 and shows the new one from 0.5 on, as 0.49
        // and 0.5 show in the roll cases.
        for (const auto& [progress, text] : c.shown) {
            motion.setProgress(progress);
            EXPECT_EQ(motion.shownText(), text) << c.from << " → " << c.to << " at " << progress;
        }
        // Every case ends at progress 1, which must finish the motion: the shown text is then the
        // settled text, and nothing is moving.
        EXPECT_EQ(motion.text(), motion.shownText());
        EXPECT_FALSE(motion.moving());
    }

    // A count that would go down skips the animation. moveTo returns false and the lower value
    // shows at once.
    NumberMotion down(Kind::countUp, percent);
    down.settle(50);
    EXPECT_FALSE(down.moveTo(40)) << "a count never runs down";
    EXPECT_EQ(down.shownText(), "40%");
    EXPECT_FALSE(down.moveTo(40)) << "the same value again moves nothing";

    // The keyed value eases even while the text rolls: 0.2 + 0.5 × (0.6 − 0.2) = 0.4.
    NumberMotion ring(Kind::roll, percent);
    ring.settle(0.2);
    ASSERT_TRUE(ring.moveTo(0.6));
    ring.setProgress(0.5);
    EXPECT_DOUBLE_EQ(ring.shownValue(), 0.4) << "a roll still eases the value it is keyed to";
    EXPECT_EQ(ring.frame().from, "0%");
    EXPECT_EQ(ring.frame().to, "1%");
}

// The new move starts at the 50 shown, with progress reset to 0. Half-way to 80 is then 50 + 0.5 ×
// 30 = 65.
TEST(NumberMotion, ANewValueMidWayStartsFromWhatIsShown) {
    NumberMotion count(Kind::countUp, percent);
    count.settle(0);
    count.moveTo(100);
    count.setProgress(0.5);
    ASSERT_TRUE(count.moveTo(80));
    EXPECT_EQ(count.shownText(), "50%") << "no jump back to 0 nor ahead to 80";
    count.setProgress(0.5);
    EXPECT_EQ(count.shownText(), "65%");

    // 30 lies below the 65 shown, so it is a downward count and takes effect at once.
    count.moveTo(30); // below the 65 shown: at once
    EXPECT_FALSE(count.moving());
    EXPECT_EQ(count.shownText(), "30%");

    // A roll goes on from whichever text dominated: the old one before half-way, the new one
    // after; the value it is keyed to goes on from where it stood.
    for (const auto& [progress, from] : {std::pair{0.3, "1%"}, std::pair{0.7, "2%"}}) {
        // A roll from 1 to 2 at progress 0.3 is keyed to 1.3. That value becomes the new starting
        // value, while the text it rolls from is whichever side of 0.5 the progress was on.
        NumberMotion roll(Kind::roll, percent);
        roll.settle(1);
        roll.moveTo(2);
        roll.setProgress(progress);
        ASSERT_TRUE(roll.moveTo(3));
        EXPECT_EQ(roll.frame().from, from) << progress;
        EXPECT_EQ(roll.frame().to, "3%");
        EXPECT_EQ(roll.frame().progress, 0);
        EXPECT_NEAR(roll.shownValue(), 1 + progress, 1e-12);
    }
}

TEST(NumberTransition, EasesOutOverItsTimeAndWithMotionOffShowsTheValueAtOnce) {
    needApplication();
    QWidget view;
    view.resize(100, 30);
    view.show();
    {
        MotionSwitch on(true);
        NumberTransition number(Kind::countUp, 500, bytes, &view);
        number.setValue(1e9);
        EXPECT_FALSE(number.running()) << "the first value is not animated";
        number.setValue(3e9);
        ASSERT_TRUE(number.running());
        EXPECT_EQ(number.motion().shownText(), "1 GB");
        number.animation().setCurrentTime(250);
        const double half = Motion::easeOut().valueForProgress(0.5);
        // The tolerance of 1 allows for floating-point error on values near 1e9.
        EXPECT_NEAR(number.motion().shownValue(), 1e9 + 2e9 * half, 1);
        EXPECT_NE(number.motion().shownText(), "1 GB");
        EXPECT_NE(number.motion().shownText(), "3 GB");
        number.animation().setCurrentTime(500);
        EXPECT_FALSE(number.running());
        EXPECT_EQ(number.motion().shownText(), "3 GB");

        // A hidden widget takes its new value without an animation.
        view.hide();
        number.setValue(4e9);
        EXPECT_FALSE(number.running()) << "nothing moves off screen";
        EXPECT_EQ(number.motion().shownText(), "4 GB");
        view.show();
    }
    // The switch stays off for the rest of the test, so even a 1200 ms roll shows its new value at
    // once.
    MotionSwitch off(false);
    NumberTransition number(Kind::roll, 1200, bytes, &view);
    number.setValue(1e9);
    number.setValue(2e9);
    EXPECT_FALSE(number.running());
    EXPECT_EQ(number.motion().shownText(), "2 GB");
}

// At progress 1 the rolling painter must produce the same pixels as QPainter::drawText, for each
// alignment, so settling causes no visible jump.
TEST(NumberTransition, ARollDrawsTheSettledTextExactlyAsPlainTextDoes) {
    needApplication();
    auto draw = [](auto paint) {
        // Both images use the same format, fill and pen, so any difference comes from the painting
        // alone.
        QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        paint(painter, QRectF(0, 0, 120, 40));
        return image;
    };
    for (int alignment : {int(Qt::AlignLeft | Qt::AlignVCenter), int(Qt::AlignCenter),
                          int(Qt::AlignRight | Qt::AlignVCenter)}) {
        const QImage plain =
            draw([&](QPainter& p, QRectF r) { p.drawText(r, alignment, "12.5 GB"); });
        const QImage settled = draw([&](QPainter& p, QRectF r) {
            NumberTransitions::paintRolling(p, r, alignment, {"12.4 GB", "12.5 GB", 1});
        });
        EXPECT_EQ(plain, settled) << alignment;
        // Half-way, the glyphs that stay are where the plain text has them; the moving one is
        // not.
        const QImage halfway = draw([&](QPainter& p, QRectF r) {
            NumberTransitions::paintRolling(p, r, alignment, {"12.4 GB", "12.5 GB", 0.5});
        });
        EXPECT_NE(plain, halfway) << alignment;
    }
}
