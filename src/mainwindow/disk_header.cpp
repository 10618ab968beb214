// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/disk_header.h"

#include <cmath>

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "appearance/button_style.h"
#include "appearance/icons.h"
#include "appearance/progress.h"
#include "appearance/skin_tile.h"
#include "appearance/spinner.h"
#include "appearance/tile_row.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "mainwindow/number_label.h"
#include "store/next_turn.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace DiskHeaderValues {

// Returns nothing without figures, or when purgeable space adds 500 MB or less. For example, with
// 10 GB available and 10.4 GB including purgeable space, 10.5 GB ≥ 10.4 GB gives no caption. With
// 12 GB including purgeable space, the caption is the safe sentence, a middle dot, then the byte
// count of 12 GB and "free including purgeable space".
std::optional<std::string> purgeableCaption(const std::optional<DiskFigures>& disk,
                                            std::int64_t safeTotal) {
    if (!disk) return std::nullopt;
    if (disk->available + 500'000'000 >= disk->availableIncludingPurgeable) return std::nullopt;
    return safeSentence(safeTotal) + " \u00b7 " +
           Text::byteCount(disk->availableIncludingPurgeable) + " free including purgeable space";
}

std::string safeSentence(std::int64_t safeTotal) {
    return Text::byteCount(safeTotal) + " can be cleaned safely right now";
}

// The safe total comes in as a callable so that during a full scan the store is never asked for
// it. The button is then off whatever the total would be.
bool cleanAllSafeEnabled(bool scanningAll, const std::function<std::int64_t()>& safeTotal) {
    if (scanningAll) return false;
    return safeTotal() != 0;
}

bool freeSpaceAlarming(const DiskFigures& disk) {
    return DiskHealths::rate(disk) == DiskHealth::almostFull;
}

QColor barTint(const DiskFigures& disk, bool darkScheme) {
    return healthColor(DiskHealths::rate(disk), darkScheme);
}

std::string freeText(std::int64_t available) {
    return Text::byteCount(available) + " free";
}

std::string ofTotal(const DiskFigures& disk) {
    return "of " + Text::byteCount(disk.total);
}

} // namespace DiskHeaderValues

namespace {

// The tooltip of the classic caption. The skinned layout has no caption and shows the purgeable
// text as the safe label's tooltip instead.
const char* const purgeableHelp =
    "Free space is what your account can still use; the file system keeps a little more in "
    "reserve for the administrator.";

// A symbol drawn as a label, coloured once and kept.
QLabel* symbolLabel(const char* symbol, const QColor& color, int size, QWidget* parent) {
    // The pixmap is rendered once at the given colour and size, so a later palette change does not
    // recolour it. The classic drive symbol is drawn with the light-scheme blue.
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::icon(symbol, color).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Red from the system palette when the disk rates almost full, otherwise the skin's primary tone.
// fill hands this to the label inside a lambda holding a copy of that fill's figures.
QColor freeTone(const std::optional<DiskFigures>& disk, Skin skin, const QPalette& palette) {
    if (disk && DiskHeaderValues::freeSpaceAlarming(*disk))
        return systemColor(SystemColor::red, isDark(palette));
    return Tones::primary(skin, palette);
}

} // namespace

// Builds both layouts up front and keeps both filled, so a skin change only swaps which one is
// hidden. Disk, scan and category signals refresh at once. statesChanged, which a scan fires many
// times a turn, is folded by refreshAsked_ into one refresh on the next turn. chooseLayout must
// come after buildSkinned, because it uses the skinnedRow_ that buildSkinned sets.
DiskHeader::DiskHeader(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("diskHeader"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    classic_ = buildClassic(classicParts_);
    skinned_ = buildSkinned(skinnedParts_);
    layout->addWidget(classic_);
    layout->addWidget(skinned_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    for (auto signal : {&Store::diskChanged, &Store::scanningAllChanged, &Store::categoriesChanged})
        connect(&store_, signal, this, &DiskHeader::refresh);
    connect(&store_, &Store::statesChanged, this,
            [this] { onNextTurn(this, refreshAsked_, [this] { refresh(); }); });
    connect(&store_.vitals(), &StoreVitals::vitalsChanged, this, &DiskHeader::refreshVitals);
    chooseLayout();
    refresh();
}

// Each layout gets its own pair of meters parented to owner. Both pairs forward clicks to the same
// header signals, so the window need not know which layout is on screen.
void DiskHeader::addMeters(Parts& parts, QWidget* owner) {
    parts.cpu = new VitalMeter(VitalMeterValues::Kind::cpu, owner);
    parts.memory = new VitalMeter(VitalMeterValues::Kind::memory, owner);
    connect(parts.cpu, &QAbstractButton::clicked, this, &DiskHeader::showRunningRequested);
    connect(parts.memory, &QAbstractButton::clicked, this, &DiskHeader::showMemoryRequested);
}

// The classic layout has a bar and a fitting caption but no waiting spinner, ring or safe label.
// fill and refreshVitals therefore test each part for null.
QWidget* DiskHeader::buildClassic(Parts& parts) {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("diskHeaderClassic"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(20);
    row->addWidget(symbolLabel("internaldrive", systemColor(SystemColor::blue, false), 34, box));

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    parts.disk = new QWidget(box);
    auto* diskColumn = new QVBoxLayout(parts.disk);
    diskColumn->setContentsMargins(0, 0, 0, 0);
    diskColumn->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    parts.free = new ToneLabel("diskFree", TextStyle::title2, QFont::Bold);
    parts.total = new ToneLabel("diskTotal", TextStyle::body, std::nullopt, Tones::secondary);
    line->addWidget(parts.free, 0, Qt::AlignBaseline);
    line->addWidget(parts.total, 0, Qt::AlignBaseline);
    line->addStretch(1);
    diskColumn->addLayout(line);
    parts.bar = new QProgressBar(parts.disk);
    parts.bar->setObjectName(QStringLiteral("diskBar"));
    // A range of 0 to 1000 lets fill show the used fraction in tenths of a percent.
    parts.bar->setRange(0, 1000);
    parts.bar->setTextVisible(false);
    parts.bar->setMaximumWidth(420);
    parts.bar->setFixedHeight(8);
    diskColumn->addWidget(parts.bar);
    column->addWidget(parts.disk);

    parts.scanning =
        new ToneLabel("diskScanning", TextStyle::caption, std::nullopt, Tones::secondary);
    parts.scanning->setText(QStringLiteral("Scanning\u2026"));
    parts.scanning->setSymbol("magnifyingglass");
    column->addWidget(parts.scanning);
    parts.caption =
        new FittingLabel("diskCaption", TextStyle::caption, std::nullopt, Tones::secondary);
    parts.caption->setToolTip(purgeableHelp);
    // With the horizontal policy Ignored, the caption takes whatever width the row gives it
    // instead of widening the row to fit its longest candidate.
    parts.caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(parts.caption);
    row->addLayout(column, 1);

    // The divider and both meters share one container so refreshVitals can hide them together
    // until the first sample exists.
    parts.meters = new QWidget(box);
    auto* meters = new QHBoxLayout(parts.meters);
    meters->setContentsMargins(0, 0, 0, 0);
    meters->setSpacing(20);
    auto* divider = new QFrame(parts.meters);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedHeight(46);
    meters->addWidget(divider);
    addMeters(parts, parts.meters);
    meters->addWidget(parts.cpu);
    meters->addWidget(parts.memory);
    row->addWidget(parts.meters);

    parts.clean = new QPushButton(QStringLiteral("Clean All Safe"), box);
    parts.clean->setObjectName(QStringLiteral("cleanAllSafe"));
    parts.clean->setIcon(Icons::icon("sparkles", Qt::white));
    parts.clean->setMinimumHeight(32);
    parts.clean->setDefault(false);
    // The desktop's prominent button: filled with the accent, a white label and symbol.
    makeProminent(parts.clean);
    connect(parts.clean, &QPushButton::clicked, this, &DiskHeader::cleanAllSafeRequested);
    row->addWidget(parts.clean);
    return box;
}

// The skinned layout uses separate tiles for the disk and each meter. Its row is kept in
// skinnedRow_ so chooseLayout can set its spacing and margins for the current skin.
QWidget* DiskHeader::buildSkinned(Parts& parts) {
    auto* box = new TileRow(this);
    box->setObjectName(QStringLiteral("diskHeaderSkinned"));
    auto* row = new QHBoxLayout(box);
    skinnedRow_ = row;

    auto* tile = new SkinTile(20, std::nullopt, box);
    tile->setObjectName(QStringLiteral("diskTile"));
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(18, 14, 18, 14);
    tileRow->setSpacing(16);
    // Shown in place of the disk part while the store has no figures yet.
    auto* waiting = new Spinner(tile);
    waiting->setObjectName(QStringLiteral("diskWaiting"));
    parts.waiting = waiting;
    tileRow->addWidget(waiting);
    parts.disk = new QWidget(tile);
    auto* diskRow = new QHBoxLayout(parts.disk);
    diskRow->setContentsMargins(0, 0, 0, 0);
    diskRow->setSpacing(16);
    parts.ring = new DiskRing(84, parts.disk);
    diskRow->addWidget(parts.ring);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addStretch(1);
    // The digits roll between values over 1200. The formatter rounds the in-between double back to
    // whole bytes before formatting it as free text. parts.free points at the same label, so
    // fill's shared code (tone, visibility) reaches it as well.
    parts.rollingFree =
        new NumberLabel("diskFree", TextStyle::title2, QFont::Bold, Tones::primary,
                        NumberTransitions::Kind::roll, 1200, [](double available) {
                            return toQString(DiskHeaderValues::freeText(std::llround(available)));
                        });
    parts.free = parts.rollingFree;
    parts.total = new ToneLabel("diskTotal", TextStyle::caption, std::nullopt, Tones::secondary);
    column->addWidget(parts.free);
    column->addWidget(parts.total);
    parts.scanning =
        new ToneLabel("diskScanning", TextStyle::caption, std::nullopt, Tones::secondary);
    parts.scanning->setText(QStringLiteral("Scanning\u2026"));
    parts.scanning->setSymbol("magnifyingglass");
    parts.scanning->setContentsMargins(0, 4, 0, 0);
    column->addWidget(parts.scanning);
    parts.safe = new ToneLabel("diskSafe", TextStyle::caption, std::nullopt, Tones::safeAccent);
    parts.safe->setTextFormat(Qt::RichText);
    parts.safe->setSymbol("sparkles");
    parts.safe->setContentsMargins(0, 4, 0, 0);
    column->addWidget(parts.safe);
    column->addStretch(1);
    diskRow->addLayout(column);
    tileRow->addWidget(parts.disk);
    tileRow->addStretch(1);
    row->addWidget(tile, 1);

    addMeters(parts, box);
    // Each meter, first created on the row box, is moved into its own tile. The tiles are
    // collected in meterTiles because this layout has no meters container for refreshVitals to
    // hide.
    for (VitalMeter* meter : {parts.cpu, parts.memory}) {
        auto* meterTile = new SkinTile(20, std::nullopt, box);
        meterTile->setObjectName(meter->objectName() + "-tile");
        meterTile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* layout = new QHBoxLayout(meterTile);
        layout->setContentsMargins(18, 14, 18, 14);
        meter->setParent(meterTile);
        layout->addWidget(meter, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(meterTile, 1);
        parts.meterTiles.push_back(meterTile);
    }

    parts.clean = new QPushButton(QStringLiteral("Clean All Safe"), box);
    parts.clean->setObjectName(QStringLiteral("cleanAllSafe"));
    parts.clean->setIcon(Icons::icon("sparkles", Qt::white));
    skinPill(parts.clean, true, true);
    connect(parts.clean, &QPushButton::clicked, this, &DiskHeader::cleanAllSafeRequested);
    row->addWidget(parts.clean);
    return box;
}

// Spacing and margins only concern the skinned row. The bottom margin is the shadow's bottom
// rounded up, with a floor of 6: a 9.3-point shadow gives 10, a 2-point shadow gives 6.
void DiskHeader::chooseLayout() {
    const Skin skin = skinOf(this);
    const bool classic = skin == Skin::classic;
    // The row draws the cards' shadows behind them, so the spacing is the gap between the cards
    // themselves; below them it keeps room for their shadows, which fall downwards.
    const QMarginsF shadow = tileMargins(skin);
    skinnedRow_->setSpacing(14);
    skinnedRow_->setContentsMargins(16, 14, 16, std::max(6, int(std::ceil(shadow.bottom()))));
    classic_->setHidden(!classic);
    skinned_->setHidden(classic);
}

// classicLayout tests the hidden flag rather than visibility, so this also picks the right parts
// before the header is first shown.
const DiskHeader::Parts& DiskHeader::shown() const {
    return classicLayout() ? classicParts_ : skinnedParts_;
}

QPushButton* DiskHeader::cleanAllSafeButton() const {
    return shown().clean;
}

VitalMeter* DiskHeader::cpuMeter() const {
    return shown().cpu;
}

VitalMeter* DiskHeader::memoryMeter() const {
    return shown().memory;
}

// Fills one layout's parts from the store. Without figures, the disk part is hidden and its texts,
// bar and ring keep their last values. The safe total is taken as 0 during a full scan, so the
// store is not asked for it then. The purgeable caption and the safe sentence are built from that
// 0.
void DiskHeader::fill(Parts& parts, bool skinned) {
    const auto& disk = store_.disk();
    const bool scanning = store_.scanningAll();
    parts.disk->setVisible(disk.has_value());
    if (parts.waiting) parts.waiting->setVisible(!disk);
    if (disk) {
        if (parts.rollingFree)
            parts.rollingFree->setValue(double(disk->available));
        else
            parts.free->setText(toQString(DiskHeaderValues::freeText(disk->available)));
        parts.free->setTone(
            [disk](Skin skin, const QPalette& palette) { return freeTone(disk, skin, palette); });
        parts.total->setText(toQString(DiskHeaderValues::ofTotal(*disk)));
        if (parts.bar) {
            // The fraction is clamped to 0..1 before scaling, since usedFraction can leave that
            // range when available exceeds total. For example, 0.4567 becomes 457 of 1000.
            parts.bar->setValue(
                int(std::lround(std::clamp(DiskRingValues::usedFraction(*disk), 0.0, 1.0) * 1000)));
            // The bar's highlight takes the health colour, with dark or light judged from the
            // header's own palette.
            QPalette p = parts.bar->palette();
            p.setColor(QPalette::Highlight, DiskHeaderValues::barTint(*disk, isDark(palette())));
            parts.bar->setPalette(p);
        }
        if (parts.ring) parts.ring->setDisk(*disk);
    }
    parts.scanning->setVisible(scanning);
    const std::int64_t safeTotal = scanning ? 0 : store_.safeTotal();
    const auto purgeable = DiskHeaderValues::purgeableCaption(disk, safeTotal);
    const std::string sentence = DiskHeaderValues::safeSentence(safeTotal);
    if (parts.caption) {
        parts.caption->setVisible(!scanning);
        // The purgeable caption, when present, comes first and the plain sentence last, as the
        // candidates the fitting label chooses from.
        std::vector<QString> candidates;
        if (purgeable) candidates.push_back(toQString(*purgeable));
        candidates.push_back(toQString(sentence));
        parts.caption->setCandidates(std::move(candidates));
    }
    if (parts.safe) {
        parts.safe->setVisible(!scanning);
        // Rich text: the byte count is HTML-escaped, and "safe to remove" is coloured with the
        // skin's secondary text colour, written as #AARRGGBB.
        parts.safe->setText(
            QStringLiteral("<b>%1</b> <span style='color:%2'>safe to remove</span>")
                .arg(toQString(Text::byteCount(safeTotal)).toHtmlEscaped(),
                     Skins::palette(skinOf(this), palette()).secondaryText.name(QColor::HexArgb)));
        parts.safe->setToolTip(toQString(purgeable ? *purgeable : sentence));
    }
    (void)skinned;
    // The lambda is only called when no full scan runs.
    parts.clean->setEnabled(
        DiskHeaderValues::cleanAllSafeEnabled(scanning, [this] { return store_.safeTotal(); }));
}

// Both layouts are filled every time, so the hidden one is already current when a skin change
// reveals it.
void DiskHeader::refresh() {
    fill(classicParts_, false);
    fill(skinnedParts_, true);
    refreshVitals();
}

void DiskHeader::refreshVitals() {
    const Vitals& vitals = store_.vitals().latest();
    for (Parts* parts : {&classicParts_, &skinnedParts_}) {
        // Only the classic parts have a meters container; the skinned parts use their tiles
        // instead.
        parts->meters ? parts->meters->setVisible(vitals.sampled) : void();
        for (QWidget* tile : parts->meterTiles)
            tile->setVisible(vitals.sampled);
    }
    // Only the meters on screen take the sample; the hidden layout's catch up on a skin change.
    const Parts& parts = shown();
    parts.cpu->setVitals(vitals);
    parts.memory->setVitals(vitals);
}

// A skin change picks the layout, then refills it for the new palette and skin before the base
// handling.
bool DiskHeader::event(QEvent* event) {
    if (event->type() == skinChangeEvent()) {
        chooseLayout();
        refresh();
    }
    return QWidget::event(event);
}

void DiskHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    chooseLayout();
    refresh();
    // Sampling starts on every show and stops on every hide, so it runs only while the header is
    // on screen.
    store_.vitals().startSampling();
}

void DiskHeader::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    store_.vitals().stopSampling();
}

} // namespace bramwick
