// SPDX-License-Identifier: GPL-3.0-or-later
// Shots of the skins' building blocks.
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance/button_style.h"
#include "appearance/confirm_card.h"
#include "appearance/icons.h"
#include "appearance/progress.h"
#include "appearance/scan_ring.h"
#include "appearance/skin_backdrop.h"
#include "appearance/skin_icon.h"
#include "appearance/skin_row.h"
#include "appearance/skin_tile.h"
#include "appearance/symbol_button.h"
#include "appearance/tiles.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "mainwindow/vital_meter.h"
#include "settings/skin_card.h"
#include "shots.h"

using namespace bramwick;

namespace {

// A label; a secondary one is coloured once the window is dressed.
class Label : public QLabel {
  public:
    // secondary_ decides whether the label recolours itself when a skin is applied.
    Label(const QString& text, bool secondary) : QLabel(text), secondary_(secondary) {}

  protected:
    // On the skin-change event, a secondary label copies its window's palette and puts the skin's
    // secondaryText into WindowText. Every event, including that one, still reaches QLabel::event.
    bool event(QEvent* event) override {
        if (secondary_ && event->type() == skinChangeEvent()) {
            QPalette p = window()->palette();
            p.setColor(QPalette::WindowText, Skins::palette(skinOf(this), p).secondaryText);
            setPalette(p);
        }
        return QLabel::event(event);
    }

  private:
    bool secondary_;
};

// opacity is only compared with 1: any value below it gives a secondary label, so 0.6 and 0.9 look
// alike. An empty weight is passed through to textFont.
QLabel* label(const QString& text, TextStyle style, std::optional<QFont::Weight> weight = {},
              double opacity = 1) {
    auto* l = new Label(text, opacity < 1);
    l->setFont(textFont(style, weight));
    return l;
}

// Wraps inner in a plain widget whose layout leaves margin pixels on every side; the layout
// reparents inner to box.
QWidget* padded(QWidget* inner, int margin = 24) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(inner);
    return box;
}

// The same tile serves both tile shots; glow is empty for the plain one and Nightfall::mint for
// the glowing one.
QWidget* tileShot(Skin skin, std::optional<QColor> glow) {
    auto* tile = new SkinTile(18, glow);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(20, 18, 20, 18);
    auto* head = new QHBoxLayout;
    head->addWidget(new SkinIcon("internaldrive", std::nullopt, 40));
    auto* text = new QVBoxLayout;
    text->addWidget(label("412.6 GB free", TextStyle::title2, QFont::Bold));
    text->addWidget(label("of 994.7 GB", TextStyle::callout, {}, 0.6));
    head->addLayout(text, 1);
    layout->addLayout(head);
    // The stretch pushes the footer row to the bottom of the tile.
    layout->addStretch();
    auto* foot = new QHBoxLayout;
    foot->addWidget(label("18.4 GB safe to clean", TextStyle::callout, QFont::DemiBold));
    foot->addStretch();
    auto* clean =
        new QPushButton(Icons::icon("sparkles", skin == Skin::nightfall  ? Nightfall::ink
                                                : skin == Skin::hibernia ? QColor(Qt::white)
                                                                         : QColor(Qt::black)),
                        "Clean All Safe");
    // Prominent and large, the same look as the "prominent large" row of the buttons shot.
    skinPill(clean, true, true);
    foot->addWidget(clean);
    layout->addLayout(foot);
    return padded(tile, 30);
}

} // namespace

// Classic's backdrop is the standard window background: the caption keeps its picture from
// being a single colour.
BRAMWICK_SHOT(backdrop, 640, 420) {
    // Only a caption at the bottom, so the rest of the picture is the backdrop alone.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    layout->addWidget(label("backdrop", TextStyle::caption, {}, 0.6));
    return box;
}

BRAMWICK_SHOT(tile, 520, 300) {
    return tileShot(skin, std::nullopt);
}

BRAMWICK_SHOT(tile_glow, 520, 300) {
    return tileShot(skin, Nightfall::mint);
}

BRAMWICK_SHOT(rows, 560, 250) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(0);
    struct Row {
        const char* symbol;
        const char* name;
        const char* summary;
        const char* size;
        Level level;
    };
    // One row per Level (safe, warning, redFlag), so all three level colours appear.
    const Row rows[] = {
        {"archivebox", "Application caches", "Regenerates on its own", "3.2 GB", Level::safe},
        {"hammer", "Build products", "Costs a rebuild", "11.8 GB", Level::warning},
        {"photo.on.rectangle", "Repeated pictures", "Your data", "742 MB", Level::redFlag},
    };
    for (const auto& r : rows) {
        auto* row = new SkinRow;
        auto* line = new QHBoxLayout(row);
        line->setSpacing(12);
        line->addWidget(new SkinIcon(r.symbol, std::nullopt, 36));
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(label(r.name, TextStyle::body, QFont::DemiBold));
        auto* sub = label(r.summary, TextStyle::caption, {}, 0.6);
        text->addWidget(sub);
        line->addLayout(text, 1);
        auto* size = label(r.size, TextStyle::callout, QFont::DemiBold);
        QPalette p = size->palette();
        // The size colour comes from the skin palette built on a white QPalette and is set once,
        // when the shot is built; unlike Label it does not follow later skin changes.
        p.setColor(QPalette::WindowText, Skins::palette(skin, QPalette(Qt::white)).level(r.level));
        size->setPalette(p);
        line->addWidget(size);
        auto* details = new QPushButton("Details");
        skinPill(details, false, false);
        line->addWidget(details);
        auto* clean = new QPushButton("Clean");
        skinPill(clean, true, false);
        line->addWidget(clean);
        layout->addWidget(row);
    }
    layout->addStretch();
    return box;
}

// Row 0 holds the state captions in columns 1 to 3 and column 0 the kind captions.
// skinPill(button, row < 2, row == 0) makes row 1 prominent and large, row 2 prominent, and row 3
// a pill.
BRAMWICK_SHOT(buttons, 560, 260) {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(14);
    const char* states[] = {"normal", "pressed", "disabled"};
    for (int column = 0; column < 3; ++column)
        grid->addWidget(label(states[column], TextStyle::caption, {}, 0.6), 0, column + 1,
                        Qt::AlignCenter);
    const char* kinds[] = {"prominent large", "prominent", "pill"};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(label(kinds[row], TextStyle::caption, {}, 0.6), row + 1, 0);
        for (int column = 0; column < 3; ++column) {
            auto* button = new QPushButton(row == 0   ? "Clean All Safe"
                                           : row == 1 ? "Clean"
                                                      : "Details");
            skinPill(button, row < 2, row == 0);
            // setDown shows the pressed look without a click; column 3 is disabled instead.
            if (column == 1) button->setDown(true);
            if (column == 2) button->setEnabled(false);
            grid->addWidget(button, row + 1, column + 1, Qt::AlignCenter);
        }
    }
    return box;
}

BRAMWICK_SHOT(icons, 560, 200) {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(20, 20, 20, 20);
    const char* names[] = {"internaldrive",      "archivebox", "hammer",        "sparkles",
                           "photo.on.rectangle", "trash",      "no.such.symbol"};
    // Built once against a white QPalette and reused for every tint below.
    const Skins::Palette colours = Skins::palette(skin, QPalette(Qt::white));
    int column = 0;
    for (const char* name : names) {
        grid->addWidget(new SkinIcon(name, std::nullopt, 40), 0, column, Qt::AlignCenter);
        // The tint cycles by column % 3: columns 0, 3 and 6 use warning, 1 and 4 redFlag, 2 and 5
        // violet. Row 0 shows each icon without a tint.
        const QColor tint = column % 3 == 0   ? colours.level(Level::warning)
                            : column % 3 == 1 ? colours.level(Level::redFlag)
                                              : Nightfall::violet;
        grid->addWidget(new SkinIcon(name, tint, 40), 1, column, Qt::AlignCenter);
        ++column;
    }
    return box;
}

namespace {

// A 180-pixel ScanRing parked at one fraction and centred in a plain box; the four ring shots call
// it with 0, 0.25, 0.5 and 1.
QWidget* ringShot(double fraction) {
    auto* ring = new ScanRing(180);
    ring->setFraction(fraction);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    return box;
}

// The sweep and the shine stand parked while nothing moves; these draw one frame mid-way.
class SweepFrame : public QWidget {
  public:
    explicit SweepFrame(qreal progress) : progress_(progress) {}

  protected:
    // The row is the widget inset 20 pixels across and 30 down. The plate fills it, while the
    // sweep is clipped a further 10 and 2 pixels in, so it stays on the plate.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF row = QRectF(rect()).adjusted(20, 30, -20, -30);
        paintRowPlate(painter, row, skinOf(this));
        painter.setClipRect(row.adjusted(10, 2, -10, -2));
        paintSweep(painter, row, skinOf(this), progress_);
    }

  private:
    qreal progress_;
};

// Three cleaning bars 30 pixels apart, from y = 30, inset 30 pixels on each side, at 0.25, 0.5 and
// 0.75, drawn in the skin's text colour.
class ShineFrame : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Skin skin = skinOf(this);
        const QColor primary = Skins::palette(skin, palette()).text;
        for (int i = 0; i < 3; ++i) {
            const QRectF bar(30, 30 + i * 30, width() - 60, cleaningBarHeight);
            paintCleaningBar(painter, bar, skin, 0.25 + i * 0.25, primary);
        }
    }
};

} // namespace

// One frame of a turning ring: ticks a little past their places, the dashed ring turned back,
// the glow half swollen.
class TurningRing : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Skin skin = skinOf(this);
        // The 180-pixel square at (30, 30) fits the 240 by 240 shot with 30 pixels on every side;
        // fraction 0.6 is passed together with the motion values.
        paintScanRing(painter, QRectF(30, 30, 180, 180), skin, 0.6, RingMotion{5, -20, 0.45, 12},
                      Skins::palette(skin, palette()).text);
    }
};

BRAMWICK_SHOT(ring_turning, 240, 240) {
    return new TurningRing;
}

BRAMWICK_SHOT(ring_0, 240, 240) {
    return ringShot(0);
}
BRAMWICK_SHOT(ring_25, 240, 240) {
    return ringShot(0.25);
}
BRAMWICK_SHOT(ring_50, 240, 240) {
    return ringShot(0.5);
}
BRAMWICK_SHOT(ring_100, 240, 240) {
    return ringShot(1);
}

BRAMWICK_SHOT(sweep, 520, 120) {
    return new SweepFrame(0.55);
}

BRAMWICK_SHOT(cleaning_bar, 520, 130) {
    return new ShineFrame;
}

namespace {

// `make` shown alone in a small window of the skin, without and then with the keyboard on it
// (as Tab leaves it): one window's focus is one control's, so each is its own window.
std::pair<QPixmap, QPixmap> unfocusedAndFocused(Skin skin, const std::function<QWidget*()>& make) {
    // Each control gets a new backdrop window, dressed for the skin, shown and made active. Events
    // are processed before each grab so that layout, then focus, have taken effect.
    auto* window = new SkinBackdrop;
    window->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(window);
    layout->setContentsMargins(10, 10, 10, 10);
    QWidget* control = make();
    layout->addWidget(control);
    dressWindow(window, skin);
    window->show();
    // A control in an inactive window draws no focus, so the window is made active first.
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    const QPixmap unfocused = window->grab();
    control->setFocus(Qt::TabFocusReason);
    // Marks the focus change as coming from the keyboard, which styles check before drawing a
    // focus mark.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    QApplication::processEvents();
    const QPixmap focused = window->grab();
    // Deleting the window also deletes the control placed in its layout; only the grabbed pixmaps
    // outlive it.
    delete window;
    return {unfocused, focused};
}

// Makes a button in one of the skins' looks.
std::function<QWidget*()> capsule(const char* text, bool prominent, bool large) {
    // text is captured as a pointer, so it must outlive the returned maker; the string literals
    // passed here do.
    return [=] {
        auto* button = new QPushButton(QString::fromUtf8(text));
        skinPill(button, prominent, large);
        return button;
    };
}

// Shows a grabbed pixmap as a plain label in the grid.
QLabel* picture(const QPixmap& pixmap) {
    auto* shown = new QLabel;
    shown->setPixmap(pixmap);
    return shown;
}

} // namespace

// Every kind of control the keyboard stops on, as it draws without the keyboard and with it.
BRAMWICK_SHOT(focus_marks, 720, 860) {
    Vitals vitals;
    // Marked as sampled so the meter draws with values rather than empty; the maker below captures
    // a copy.
    vitals.sampled = true;
    // Each entry pairs a caption with a maker. unfocusedAndFocused calls each maker once, inside
    // its own window.
    const std::pair<const char*, std::function<QWidget*()>> controls[] = {
        {"prominent large", capsule("Clean All Safe\u2026", true, true)},
        {"prominent", capsule("Clean", true, false)},
        {"pill", capsule("Details", false, false)},
        {"tinted",
         [] {
             auto* b = new QPushButton("Clean");
             tintButton(b, false);
             return b;
         }},
        {"default",
         [] {
             auto* b = new QPushButton("Done");
             b->setDefault(true);
             return b;
         }},
        {"switch", [] { return new QCheckBox("Notify me afterwards"); }},
        {"symbol",
         [skin] {
             // The maker captures skin, so the symbol button takes the shot's skin through
             // setLook.
             auto* b = new SymbolButton("arrow.clockwise", 15);
             b->setLook(skin);
             return b;
         }},
        {"meter",
         [vitals] {
             auto* meter = new VitalMeter(VitalMeterValues::Kind::memory);
             meter->setVitals(vitals);
             return meter;
         }},
        {"skin card",
         [] {
             // Always the hibernia card, shown selected at a fixed 150-pixel width, whatever the
             // shot's skin.
             auto* card = new SkinCard(Skin::hibernia);
             card->setSelected(true);
             card->setFixedWidth(150);
             return card;
         }},
    };
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    grid->addWidget(label("without the keyboard", TextStyle::caption, {}, 0.6), 0, 1);
    grid->addWidget(label("with the keyboard", TextStyle::caption, {}, 0.6), 0, 2);
    int row = 1;
    for (const auto& [kind, make] : controls) {
        grid->addWidget(label(kind, TextStyle::caption, {}, 0.6), row, 0);
        const auto [unfocused, focused] = unfocusedAndFocused(skin, make);
        grid->addWidget(picture(unfocused), row, 1);
        grid->addWidget(picture(focused), row, 2);
        ++row;
    }
    // The stretch row after the last control and the empty column 3 keep the grid packed at the
    // top left.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);
    return box;
}
