// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin.h"

#include <algorithm>
#include <cmath>

#include <QApplication>

namespace bramwick {

namespace Skins {

// Matches only the exact, case-sensitive names: "Classic", "dark" or an empty string all give
// none.
std::optional<Skin> fromRawValue(std::string_view raw) {
    if (raw == "classic") return Skin::classic;
    if (raw == "nightfall") return Skin::nightfall;
    if (raw == "hibernia") return Skin::hibernia;
    return std::nullopt;
}

// Missing and unknown values are treated alike. For example, "dark" gets none from fromRawValue,
// and value_or turns that into nightfall.
Skin fromStored(const std::optional<std::string>& stored) {
    if (!stored) return fallback;
    return fromRawValue(*stored).value_or(fallback);
}

// The hibernia case breaks to the return after the switch, so the function returns a string on
// every path, even for a value outside the named cases.
QString rawValue(Skin skin) {
    switch (skin) {
    case Skin::classic:
        return QStringLiteral("classic");
    case Skin::nightfall:
        return QStringLiteral("nightfall");
    case Skin::hibernia:
        break;
    }
    return QStringLiteral("hibernia");
}

} // namespace Skins

// The gradient runs horizontally along the vertical centre line, with mint at the left edge and
// green at the right, so the rect's height does not change it.
QLinearGradient Nightfall::clean(const QRectF& rect) {
    QLinearGradient gradient(rect.left(), rect.center().y(), rect.right(), rect.center().y());
    gradient.setColorAt(0, mint);
    gradient.setColorAt(1, green);
    return gradient;
}

// Each named colour has a fixed RGB pair, dark variant first. Orange and any value outside the
// named cases fall through to the final return.
QColor systemColor(SystemColor color, bool dark) {
    switch (color) {
    case SystemColor::green:
        return dark ? QColor(48, 209, 88) : QColor(40, 180, 70);
    case SystemColor::yellow:
        return dark ? QColor(255, 214, 10) : QColor(235, 190, 0);
    case SystemColor::red:
        return dark ? QColor(255, 69, 58) : QColor(230, 50, 45);
    case SystemColor::gray:
        return dark ? QColor(152, 152, 157) : QColor(142, 142, 147);
    case SystemColor::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 110, 230);
    case SystemColor::orange:
        break;
    }
    return dark ? QColor(255, 159, 10) : QColor(245, 140, 0);
}

// Compares HSL lightness only; when window and text are equally light, the palette counts as
// light.
bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

namespace Skins {

// pick chooses one of three colours by skin, so each field is set in one line. Only classic's
// choices read `desktop` or depend on `dark`; nightfall's and hibernia's come from the fixed named
// colours.
Palette palette(Skin skin, const QPalette& desktop) {
    // Each colour as classic, nightfall and hibernia have it.
    auto pick = [skin](const QColor& classic, const QColor& nightfall, const QColor& hibernia) {
        return skin == Skin::classic ? classic : skin == Skin::nightfall ? nightfall : hibernia;
    };
    const bool dark = isDark(desktop);
    const QColor text = desktop.color(QPalette::WindowText);
    Palette p;
    p.text = pick(text, Qt::white, Qt::black);
    p.secondaryText =
        pick(withOpacity(text, 0.55), withOpacity(Qt::white, 0.6), withOpacity(Hibernia::ink, 0.7));
    p.listText = pick(text, Qt::white, Hibernia::ink);
    p.listSecondaryText =
        pick(withOpacity(text, 0.55), withOpacity(Qt::white, 0.6), Hibernia::grey);
    // The tint always uses the light-scheme blue, whereas accent follows the desktop's scheme.
    p.tint = pick(systemColor(SystemColor::blue, false), Nightfall::cyan, Hibernia::deepGreen);
    p.accent = pick(systemColor(SystemColor::blue, dark), Nightfall::cyan, Hibernia::deepGreen);
    p.safe = pick(systemColor(SystemColor::green, dark), Nightfall::mint, Hibernia::deepGreen);
    p.selection = pick(desktop.color(QPalette::Highlight), Nightfall::blue, Hibernia::navy);
    p.levels = {pick(systemColor(SystemColor::green, dark), Nightfall::green, Hibernia::deepGreen),
                pick(systemColor(SystemColor::yellow, dark), Nightfall::amber, Hibernia::amber),
                pick(systemColor(SystemColor::red, dark), Nightfall::red, Hibernia::red),
                pick(systemColor(SystemColor::gray, dark), Nightfall::grey, Hibernia::grey)};
    // The dots start as a copy of the levels, and only hibernia's safe dot is swapped for its
    // lighter green.
    p.levelDots = p.levels;
    if (skin == Skin::hibernia)
        p.levelDots[static_cast<std::size_t>(Level::safe)] = Hibernia::green;
    // Read on the window the titles stand on: the desktop's, nightfall's deep navy, the page.
    const QColor window = pick(desktop.color(QPalette::Window), Nightfall::deep, Hibernia::page);
    p.focus = readableOn(pick(desktop.color(QPalette::Highlight), Nightfall::cyan, Hibernia::navy),
                         window, largeTextContrast);
    // The index order of levels is the order of Level, so each levelTexts[i] is the readable form
    // of levels[i].
    for (std::size_t i = 0; i < p.levels.size(); ++i)
        p.levelTexts[i] = readableOn(p.levels[i], window, largeTextContrast);
    return p;
}

// Uses the application's palette, so classic follows the application-wide scheme rather than any
// one widget's.
Palette palette(Skin skin) {
    return palette(skin, QApplication::palette());
}

} // namespace Skins

// Healthy is the engine's fixed green in either scheme. Getting full and almost full use the
// desktop's orange and red in the variant for `darkScheme`.
QColor healthColor(DiskHealth health, bool darkScheme) {
    switch (health) {
    case DiskHealth::healthy:
        return toQColor(DiskHealths::healthyGreen);
    case DiskHealth::gettingFull:
        return systemColor(SystemColor::orange, darkScheme);
    case DiskHealth::almostFull:
        break;
    }
    return systemColor(SystemColor::red, darkScheme);
}

// The same mapping as healthColor, but with the tray's fixed orange and red; almost full and any
// other value fall to red.
Colour TrayColours::rating(DiskHealth rating) {
    switch (rating) {
    case DiskHealth::healthy:
        return DiskHealths::healthyGreen;
    case DiskHealth::gettingFull:
        return orange;
    case DiskHealth::almostFull:
        break;
    }
    return red;
}

// Each component is narrowed to float, and the values are taken as sRGB in the 0–1 range.
QColor toQColor(const Colour& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.opacity));
}

// Always uses the light variants at 18 % of their alpha, whatever the skin or scheme. A protected
// level gets a transparent colour, which draws no highlight.
QColor dropHighlight(Level level) {
    switch (level) {
    case Level::safe:
        return withOpacity(systemColor(SystemColor::green, false), 0.18);
    case Level::warning:
        return withOpacity(systemColor(SystemColor::yellow, false), 0.18);
    case Level::redFlag:
        return withOpacity(systemColor(SystemColor::red, false), 0.18);
    case Level::protected_:
        break;
    }
    return Qt::transparent;
}

// Scales the alpha the colour already has rather than replacing it: an alpha of 0.5 with opacity
// 0.6 becomes 0.3. The colour is taken by value, so the caller's copy is unchanged.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// A per-channel alpha blend that ignores `under`'s alpha and returns an opaque colour. For
// example, white at alpha 0.6 over black gives a grey of 0.6 in each channel.
QColor composited(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    auto mix = [a](double top, double bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(float(mix(over.redF(), under.redF())),
                            float(mix(over.greenF(), under.greenF())),
                            float(mix(over.blueF(), under.blueF())));
}

namespace {

// Undoes the sRGB curve for each channel, then weights red, green and blue to give a luminance
// from 0 to 1. Alpha is ignored.
double luminance(const QColor& color) {
    auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

} // namespace

// The order of a and b does not matter. For black and white, (1 + 0.05) / (0 + 0.05) gives 21.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& tint, const QColor& background, double ratio) {
    // Alpha is dropped first, so both the test and any result are opaque.
    QColor opaque = tint;
    opaque.setAlphaF(1);
    if (contrastRatio(opaque, background) >= ratio) return opaque;
    // Towards black or white, whichever lies farther from the background, in small steps of
    // lightness: the first that reads is the closest to the tint.
    const bool darken = luminance(background) > 0.18;
    float h, s, l, a;
    opaque.getHslF(&h, &s, &l, &a);
    // Hue and saturation stay fixed while lightness moves in 1 % steps. Darkening takes l times
    // (100 − step) / 100, so l = 0.5 gives 0.495 at step 1. Lightening moves l toward 1 by step %
    // of the gap, so l = 0.5 gives 0.505. At step 100 the lightness is 0 or 1.
    for (int step = 1; step <= 100; ++step) {
        const float lightness =
            darken ? l * float(100 - step) / 100 : l + (1 - l) * float(step) / 100;
        const QColor candidate = QColor::fromHslF(h, s, lightness);
        if (contrastRatio(candidate, background) >= ratio) return candidate;
    }
    // Reached only when even lightness 0 or 1 misses the ratio; pure black or white is then
    // returned.
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

// White drawn at `opacity` is blended over the fill, then compared with the fill itself at 3:1.
QColor wordsOn(const QColor& fill, double opacity) {
    const QColor white(Qt::white);
    if (contrastRatio(composited(withOpacity(white, opacity), fill), fill) >= largeTextContrast)
        return white;
    // The fill serves as both tint and background, so its own luminance decides whether it darkens
    // or lightens, this time to reach 4.5:1.
    return readableOn(fill, fill, 4.5);
}

} // namespace bramwick
