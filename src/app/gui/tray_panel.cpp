// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/tray_panel.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/gui/check_for_updates_button.h"
#include "app/gui/spark_glyph.h"
#include "app/gui/tray_extra.h"
#include "appearance/confirm_card.h"
#include "appearance/icons.h"
#include "appearance/labels.h"
#include "appearance/line_limited_label.h"
#include "appearance/skin_backdrop.h"
#include "appearance/skin_scene.h"
#include "appearance/spinner.h"
#include "appearance/symbols.h"
#include "appearance/tiles.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "platform/qt/x11_windows.h"
#include "store/next_turn.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// Uses the palette's placeholder role rather than a fixed colour, so the dimmer text follows each
// skin's scheme.
void secondary(QLabel* l) {
    l->setForegroundRole(QPalette::PlaceholderText);
}

void caption(QWidget* w) {
    w->setFont(textFont(TextStyle::caption));
}

void headline(QWidget* w) {
    w->setFont(textFont(TextStyle::headline));
}

// A fixed 16 × 16 label whose pixmap comes from keepSymbol, so the symbol is painted again in the
// new colour whenever the palette changes.
QLabel* symbol(TrayPanel* panel, QWidget* parent, const char* name, std::optional<QColor> colour) {
    auto* made = new QLabel(parent);
    made->setFixedSize(16, 16);
    panel->keepSymbol(made, name, colour);
    return made;
}

// A symbol-only tool button; keepSymbol gives it no colour of its own, so it takes the scheme's
// text colour.
QToolButton* symbolButton(TrayPanel* panel, QWidget* parent, const char* name, const QString& help,
                          const char* objectName) {
    auto* made = new QToolButton(parent);
    made->setObjectName(QString::fromLatin1(objectName));
    made->setToolTip(help);
    // A symbol only: its help is what a screen reader says.
    made->setAccessibleName(help);
    made->setAutoRaise(true);
    panel->keepSymbol(made, name, std::nullopt);
    return made;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// No margins of its own, so a nested row lines up with the panel's 16-pixel column margins.
QHBoxLayout* row(int spacing) {
    auto* made = new QHBoxLayout;
    made->setContentsMargins(0, 0, 0, 0);
    made->setSpacing(spacing);
    return made;
}

} // namespace

// The words' colour is chosen to be readable on the badge as it actually appears: the tint at
// badgeFill opacity laid over the background beneath it.
QColor TrayValues::badgeWords(const QColor& tint, const QColor& background) {
    return readableOn(tint, composited(withOpacity(tint, badgeFill), background));
}

namespace {

// A button of the small control size: the style's own one as wide as its text needs (the style
// makes every button at least 80 wide), the skins' pill as its look makes it.
class SmallButton : public QPushButton {
  public:
    SmallButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setFont(textFont(TextStyle::footnote));
    }
    QSize sizeHint() const override {
        QSize hint = QPushButton::sizeHint();
        // In the classic skin the width is the text's advance plus 20 pixels. A text 30 wide gives
        // 50, instead of the style's 80 minimum.
        if (skinOf(this) == Skin::classic)
            hint.setWidth(fontMetrics().horizontalAdvance(text()) + 20);
        return hint;
    }
    // Matching the minimum to the hint keeps a layout from squeezing the button below its own
    // width.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Built once, from the same healthy green and orange the rest of the panel uses, for symbols and
// the header icon.
const QColor green = toQColor(DiskHealths::healthyGreen);
const QColor orange = toQColor(TrayColours::orange);

} // namespace

TrayPanel::TrayPanel(Store& store, Updater& updater, std::function<Date()> now, QWidget* parent)
    : SkinBackdrop(parent), store_(store), updater_(updater), now_(std::move(now)) {
    // A frameless tool window kept on top, shown and hidden like a popup rather than as a main
    // window.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("menuBarPanel"));
    // Dressed in the stored skin before anything is built, and whenever it changes.
    SkinScene::attach(this);
    setWindowTitle(toQString(Edition::displayName));
    // The width is fixed; fitHeight measures the height at this same panelWidth.
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    build();

    // Every store change the panel shows goes through scheduleRefresh, which folds many changes
    // into one refresh.
    for (auto signal :
         {&Store::diskChanged, &Store::reportChanged, &Store::hasFullDiskAccessChanged,
          &Store::lastAutoCleanChanged, &Store::autoCleaningChanged, &Store::scanningAllChanged,
          &Store::cleaningAllChanged, &Store::lastScanChanged, &Store::statesChanged,
          &Store::categoriesChanged})
        connect(&store_, signal, this, &TrayPanel::scheduleRefresh);
    connect(&store_.vitals(), &StoreVitals::runningChanged, this, &TrayPanel::scheduleRefresh);
    // Fills every label once, so the panel has content and a height before it is first shown.
    refresh();
}

void TrayPanel::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addLayout(buildHeader());
    column->addWidget(buildDiskSummary());
    column->addWidget(divider(this));
    column->addWidget(buildCleanSection());
    column->addWidget(buildReportRow());
    column->addWidget(buildRunningRow());
    column->addWidget(buildAccessRow());
    column->addWidget(buildAutoCleanRow());
    column->addWidget(divider(this));
    column->addLayout(buildFooter());
}

QHBoxLayout* TrayPanel::buildHeader() {
    auto* header = row(8);
    auto* appIcon = new QLabel(this);
    // Drawn at scale 24 / 18 · 2 ≈ 2.67, that is 48 pixels square, then shown in a 24 × 24 label
    // with scaled contents: two device pixels per point.
    appIcon->setPixmap(
        QPixmap::fromImage(SparkGlyph::image(green, 24.0 / SparkGlyph::side * 2)
                               .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    appIcon->setFixedSize(24, 24);
    appIcon->setScaledContents(true);
    header->addWidget(appIcon);
    auto* name = plainLabel(this, "panelTitle", toQString(Edition::displayName));
    headline(name);
    header->addWidget(name);
    header->addStretch(1);
    // Its text, tint and stylesheet are all set in refresh once the disk figures are known.
    badge_ = plainLabel(this, "panelBadge");
    badge_->setContentsMargins(8, 3, 8, 3);
    caption(badge_);
    header->addWidget(badge_);
    return header;
}

QWidget* TrayPanel::buildDiskSummary() {
    diskSummary_ = new QWidget(this);
    auto* disk = new QVBoxLayout(diskSummary_);
    disk->setContentsMargins(0, 0, 0, 0);
    disk->setSpacing(6);
    auto* figures = row(6);
    free_ = plainLabel(diskSummary_, "panelFree");
    free_->setFont(textFont(TextStyle::title2, QFont::Bold));
    of_ = plainLabel(diskSummary_, "panelOf");
    secondary(of_);
    figures->addWidget(free_, 0, Qt::AlignBaseline);
    figures->addWidget(of_, 0, Qt::AlignBaseline);
    figures->addStretch(1);
    disk->addLayout(figures);
    usage_ = new QProgressBar(diskSummary_);
    usage_->setObjectName(QStringLiteral("panelUsage"));
    // A scale of 0…1000 gives the bar per-mille steps; refresh multiplies the used fraction by
    // 1000.
    usage_->setRange(0, 1000);
    usage_->setTextVisible(false);
    usage_->setFixedHeight(6);
    disk->addWidget(usage_);
    caption_ = wrappingLabel(diskSummary_, "panelCaption");
    caption(caption_);
    secondary(caption_);
    disk->addWidget(caption_);
    return diskSummary_;
}

QWidget* TrayPanel::buildCleanSection() {
    // refresh chooses a page by its pointer, so this order only sets the indices, not which page
    // shows.
    clean_ = new QStackedWidget(this);
    clean_->setObjectName(QStringLiteral("cleanSection"));
    clean_->addWidget(buildProgressPage());
    clean_->addWidget(buildFirstScanPage());
    clean_->addWidget(buildConfirmPage());
    clean_->addWidget(buildTotalPage());
    return clean_;
}

QWidget* TrayPanel::buildProgressPage() {
    progressPage_ = new QWidget(clean_);
    auto* progress = row(8);
    progressPage_->setLayout(progress);
    progress->addWidget(new Spinner(progressPage_));
    progressText_ = plainLabel(progressPage_, "cleanProgress");
    secondary(progressText_);
    progress->addWidget(progressText_);
    progress->addStretch(1);
    return progressPage_;
}

QWidget* TrayPanel::buildFirstScanPage() {
    firstScanPage_ = new QWidget(clean_);
    auto* firstScan = row(0);
    firstScanPage_->setLayout(firstScan);
    // Shown only in the firstScan state; it starts the same full scan as the footer's rescan
    // button.
    auto* scanButton = new QPushButton(QStringLiteral("Scan for Space"), firstScanPage_);
    scanButton->setObjectName(QStringLiteral("scanForSpace"));
    keepSymbol(scanButton, "magnifyingglass", std::nullopt);
    skinPill(scanButton, false, false);
    connect(scanButton, &QPushButton::clicked, this, [this] { store_.scanAll(); });
    firstScan->addWidget(scanButton);
    firstScan->addStretch(1);
    return firstScanPage_;
}

QWidget* TrayPanel::buildConfirmPage() {
    confirmPage_ = new QWidget(clean_);
    auto* confirm = new QVBoxLayout(confirmPage_);
    confirm->setContentsMargins(0, 0, 0, 0);
    confirm->setSpacing(8);
    auto* question =
        plainLabel(confirmPage_, "confirmCleanTitle", QStringLiteral("Clean all safe categories?"));
    headline(question);
    confirm->addWidget(question);
    warning_ = wrappingLabel(confirmPage_, "confirmCleanText");
    caption(warning_);
    secondary(warning_);
    confirm->addWidget(warning_);
    auto* answers = row(6);
    answers->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), confirmPage_);
    confirmCancel_ = cancel;
    cancel->setObjectName(QStringLiteral("confirmCleanCancel"));
    // With auto-default off, Return is not taken by a default button; the panel's keyPressEvent
    // clicks the focused button instead.
    cancel->setAutoDefault(false);
    // Leaving confirmation sends refresh back to whichever page the store's state calls for.
    connect(cancel, &QPushButton::clicked, this, [this] { setConfirming(false); });
    auto* go = new QPushButton(QStringLiteral("Clean"), confirmPage_);
    go->setObjectName(QStringLiteral("confirmCleanClean"));
    go->setAutoDefault(false);
    tintButton(go, false);
    skinPill(go, true, false);
    skinPill(cancel, false, false);
    connect(go, &QPushButton::clicked, this, [this] {
        // The confirmation closes before the run begins.
        setConfirming(false);
        store_.cleanAllSafe();
    });
    answers->addWidget(cancel);
    answers->addWidget(go);
    confirm->addLayout(answers);
    return confirmPage_;
}

QWidget* TrayPanel::buildTotalPage() {
    totalPage_ = new QWidget(clean_);
    auto* totalRow = row(6);
    totalPage_->setLayout(totalRow);
    auto* figure = new QVBoxLayout;
    figure->setSpacing(1);
    total_ = plainLabel(totalPage_, "safeTotal");
    headline(total_);
    figure->addWidget(total_);
    auto* safeToClean = plainLabel(totalPage_, nullptr, QStringLiteral("safe to clean"));
    caption(safeToClean);
    secondary(safeToClean);
    figure->addWidget(safeToClean);
    totalRow->addLayout(figure);
    // Centred as one block: stretched to the taller button, the two lines would drift apart.
    totalRow->setAlignment(figure, Qt::AlignVCenter);
    totalRow->addStretch(1);
    cleanAllSafe_ = new QPushButton(QStringLiteral("Clean All Safe\u2026"), totalPage_);
    cleanAllSafe_->setObjectName(QStringLiteral("cleanAllSafe"));
    // White, to stand out on the tinted pill.
    keepSymbol(cleanAllSafe_, "sparkles", QColor(Qt::white));
    tintButton(cleanAllSafe_, false);
    skinPill(cleanAllSafe_, true, false);
    // Only asks: the cleaning starts from the confirmation page's Clean button.
    connect(cleanAllSafe_, &QPushButton::clicked, this, [this] { setConfirming(true); });
    totalRow->addWidget(cleanAllSafe_);
    return totalPage_;
}

QWidget* TrayPanel::buildReportRow() {
    reportRow_ = new QWidget(this);
    reportRow_->setObjectName(QStringLiteral("reportRow"));
    auto* report = row(8);
    reportRow_->setLayout(report);
    reportIcon_ = new QLabel(reportRow_);
    reportIcon_->setFixedSize(16, 16);
    report->addWidget(reportIcon_, 0, Qt::AlignTop);
    auto* reportText = new QVBoxLayout;
    reportText->setSpacing(2);
    reportTitle_ = wrappingLabel(reportRow_, "reportTitle");
    headline(reportTitle_);
    reportText->addWidget(reportTitle_);
    // refresh gives it its text through setFullText, not setText.
    reportMessage_ = new LineLimitedLabel(4, reportRow_);
    reportMessage_->setObjectName(QStringLiteral("reportMessage"));
    caption(reportMessage_);
    secondary(reportMessage_);
    reportText->addWidget(reportMessage_);
    report->addLayout(reportText, 1);
    auto* dismiss =
        symbolButton(this, reportRow_, "xmark", QStringLiteral("Dismiss"), "dismissReport");
    // The store drops the report; its reportChanged signal then schedules a refresh that hides
    // this row.
    connect(dismiss, &QToolButton::clicked, this, [this] { store_.dismissReport(); });
    report->addWidget(dismiss, 0, Qt::AlignTop);
    return reportRow_;
}

QWidget* TrayPanel::buildRunningRow() {
    // The whole row is one flat button, so a click anywhere on it opens the main window.
    runningRow_ = new QPushButton(this);
    runningRow_->setObjectName(QStringLiteral("runningRow"));
    runningRow_->setFlat(true);
    runningRow_->setToolTip(QStringLiteral("Open Bramwick to see and stop them"));
    auto* running = row(8);
    runningRow_->setLayout(running);
    running->addWidget(symbol(this, runningRow_, "cpu", orange));
    runningText_ = plainLabel(runningRow_, "runningText");
    running->addWidget(runningText_);
    running->addStretch(1);
    running->addWidget(symbol(this, runningRow_, "chevron.right", std::nullopt));
    runningRow_->setMinimumHeight(24);
    connect(runningRow_, &QPushButton::clicked, this, &TrayPanel::mainWindowRequested);
    return runningRow_;
}

QWidget* TrayPanel::buildAccessRow() {
    accessRow_ = new QWidget(this);
    accessRow_->setObjectName(QStringLiteral("accessRow"));
    auto* access = row(8);
    accessRow_->setLayout(access);
    access->addWidget(symbol(this, accessRow_, "lock.shield", orange));
    auto* accessText = wrappingLabel(accessRow_, "accessText");
    accessText->setText(QStringLiteral("Sizes read low: some folders can't be read"));
    caption(accessText);
    access->addWidget(accessText, 1);
    auto* fix = new SmallButton(QStringLiteral("Fix\u2026"), accessRow_);
    fix->setObjectName(QStringLiteral("fixAccess"));
    // A fixed size lets the wrapping text beside it take all the spare width.
    fix->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    skinPill(fix, false, false);
    connect(fix, &QPushButton::clicked, this, &TrayPanel::mainWindowRequested);
    access->addWidget(fix);
    return accessRow_;
}

QWidget* TrayPanel::buildAutoCleanRow() {
    autoCleanRow_ = new QWidget(this);
    autoCleanRow_->setObjectName(QStringLiteral("autoCleanRow"));
    auto* autoClean = row(8);
    autoCleanRow_->setLayout(autoClean);
    autoCleanIcon_ = new QLabel(autoCleanRow_);
    autoCleanIcon_->setFixedSize(16, 16);
    autoClean->addWidget(autoCleanIcon_);
    autoCleanText_ = wrappingLabel(autoCleanRow_, "autoCleanText");
    caption(autoCleanText_);
    secondary(autoCleanText_);
    autoClean->addWidget(autoCleanText_, 1);
    return autoCleanRow_;
}

QHBoxLayout* TrayPanel::buildFooter() {
    auto* footer = row(14);
    auto* open = new QPushButton(QStringLiteral("Open Bramwick"), this);
    open->setObjectName(QStringLiteral("openBramwick"));
    skinPill(open, false, false);
    connect(open, &QPushButton::clicked, this, &TrayPanel::mainWindowRequested);
    footer->addWidget(open);
    footer->addStretch(1);
    // refresh enables or disables it from rescanEnabled.
    rescan_ = symbolButton(this, this, "arrow.clockwise",
                           QStringLiteral("Scan every category again"), "rescan");
    connect(rescan_, &QToolButton::clicked, this, [this] { store_.scanAll(); });
    footer->addWidget(rescan_);
    auto* settings =
        symbolButton(this, this, "gearshape", QStringLiteral("Settings"), "openSettings");
    // Settings is asked for first, then the panel asks to be brought forward.
    connect(settings, &QToolButton::clicked, this, [this] {
        emit settingsRequested();
        emit activateRequested();
    });
    footer->addWidget(settings);
    auto* update = new CheckForUpdatesButton(updater_, this);
    // A check for updates also asks for activation, so whatever the check shows appears in front.
    connect(update, &CheckForUpdatesButton::checkRequested, this, &TrayPanel::activateRequested);
    keepSymbol(update, "arrow.down.circle", std::nullopt);
    footer->addWidget(update);
    auto* quit = symbolButton(this, this, "power", QStringLiteral("Quit Bramwick"), "quit");
    connect(quit, &QToolButton::clicked, this, &TrayPanel::quitRequested);
    footer->addWidget(quit);
    return footer;
}

void TrayPanel::scheduleRefresh() {
    // A scan changes the states many times a second: one refresh per turn of the event loop,
    // and none while the panel is hidden (it refreshes when it shows).
    if (!isVisible()) return;
    onNextTurn(this, refreshQueued_, [this] { refresh(); });
}

void TrayPanel::setConfirming(bool confirming) {
    // Read before refresh, since switching pages can hide the focused button and move the focus
    // away from it.
    const bool keyboardHere = isActiveWindow() && focusWidget();
    confirmingClean_ = confirming;
    refresh();
    // The keyboard follows the question: onto its Cancel, and back to the button that asked.
    if (!keyboardHere) return;
    // The visibility checks cover a refresh that shows some other page, for example the progress
    // page when a scan has started.
    if (confirming && confirmCancel_->isVisible())
        confirmCancel_->setFocus(Qt::OtherFocusReason);
    else if (!confirming && cleanAllSafe_->isVisible())
        cleanAllSafe_->setFocus(Qt::OtherFocusReason);
}

void TrayPanel::keyPressEvent(QKeyEvent* event) {
    // Keypad keys carry KeypadModifier, so Enter on the numeric keypad still counts as plain;
    // Shift or Control with Return does not.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        // As a popup does: the question goes first, then the panel.
        if (confirmingClean_)
            setConfirming(false);
        else
            hide();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A button that takes the keyboard takes Return as Space, as it does in the sheets.
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget());
            plain && button && button->isEnabled() && isAncestorOf(button)) {
            // An auto-repeated Return is swallowed, so holding the key clicks once.
            if (!event->isAutoRepeat()) button->click();
            return;
        }
        break;
    default:
        break;
    }
    // Every other key, and Return with no button focused, goes on to the base class.
    SkinBackdrop::keyPressEvent(event);
}

void TrayPanel::refresh() {
    // A clock can be injected; without one the panel uses the system clock.
    Date now = now_ ? now_() : std::chrono::system_clock::now();
    // The store is read with the confirming flag, and the panel's values are kept in shown_ until
    // the next refresh.
    shown_ = TrayValues::panel(TrayValues::read(store_, confirmingClean_), confirmingClean_, now);
    const TrayValues::Panel& p = shown_;

    // With no disk figures both the badge and the summary hide, and their old text stays
    // untouched.
    badge_->setVisible(p.disk.has_value());
    diskSummary_->setVisible(p.disk.has_value());
    if (p.disk) {
        QColor tint = toQColor(TrayColours::rating(p.disk->rating));
        badge_->setText(toQString(DiskHealths::title(p.disk->rating)));
        badge_->setProperty("ratingTint", tint);
        free_->setText(toQString(p.disk->free));
        QPalette freePalette = palette();
        // freePalette starts from the panel's own palette each time, so a figure that was red goes
        // back to normal once freeInRed is false.
        if (p.disk->freeInRed) freePalette.setColor(QPalette::WindowText, tint);
        free_->setPalette(freePalette);
        of_->setText(toQString(p.disk->of));
        // Clamped before scaling: 0.734 gives 734, and 1.2 gives 1000.
        usage_->setValue(static_cast<int>(std::clamp(p.disk->usedFraction, 0.0, 1.0) * 1000));
        QPalette bar = usage_->palette();
        bar.setColor(QPalette::Highlight, tint);
        usage_->setPalette(bar);
        caption_->setText(toQString(p.disk->caption));
    }

    using TrayValues::CleanState;
    // Scanning and cleaning share the progress page; only its text differs.
    switch (p.clean.state) {
    case CleanState::cleaning:
    case CleanState::scanning:
        progressText_->setText(toQString(p.clean.progress));
        clean_->setCurrentWidget(progressPage_);
        break;
    case CleanState::firstScan:
        clean_->setCurrentWidget(firstScanPage_);
        break;
    case CleanState::confirming:
        warning_->setText(toQString(p.clean.warning));
        clean_->setCurrentWidget(confirmPage_);
        break;
    case CleanState::safeTotal:
        total_->setText(toQString(p.clean.total));
        cleanAllSafe_->setEnabled(p.clean.cleanEnabled);
        clean_->setCurrentWidget(totalPage_);
        break;
    }
    // The stack is as tall as its current page, not its tallest.
    for (int i = 0; i < clean_->count(); ++i)
        clean_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                         clean_->widget(i) == clean_->currentWidget()
                                             ? QSizePolicy::Preferred
                                             : QSizePolicy::Ignored);
    // Resizes the stack at once, so fitHeight below measures its new height.
    clean_->adjustSize();

    reportRow_->setVisible(p.report.has_value());
    if (p.report) {
        reportIcon_->setPixmap(p.report->hasFailures
                                   ? symbolPixmap("exclamationmark.circle.fill", orange, 16)
                                   : symbolPixmap("checkmark.circle.fill", green, 16));
        reportTitle_->setText(toQString(p.report->title));
        static_cast<LineLimitedLabel*>(reportMessage_)->setFullText(toQString(p.report->message));
    }
    runningRow_->setVisible(p.running.has_value());
    if (p.running) {
        runningText_->setText(toQString(*p.running));
        // The row is one button whose words are labels inside it: they are its name.
        runningRow_->setAccessibleName(runningText_->text());
    }
    accessRow_->setVisible(p.accessRow);
    autoCleanRow_->setVisible(p.autoClean.has_value());
    if (p.autoClean) {
        // The clock symbol shows whether auto-cleaning is running now or done, in the scheme's
        // placeholder colour.
        autoCleanIcon_->setPixmap(symbolPixmap(
            p.autoClean->running ? "clock.arrow.trianglehead.counterclockwise.rotate.90"
                                 : "clock.badge.checkmark",
            palette().color(QPalette::PlaceholderText), 16));
        autoCleanText_->setText(toQString(p.autoClean->text));
    }
    rescan_->setEnabled(p.rescanEnabled);
    // Sizing comes first: the badge's colours below depend on where it ends up over the backdrop.
    fitHeight();
    if (p.disk) {
        // Coloured for what lies under it once the panel has its size and the badge its place.
        layout()->activate();
        // The tint stored earlier in this same refresh, read back from the badge's property.
        const QColor tint = badge_->property("ratingTint").value<QColor>();
        const QColor words = TrayValues::badgeWords(tint, backgroundUnder(badge_));
        badge_->setProperty("words", words);
        // HexArgb keeps the alpha, so the translucent badge fill shows the backdrop through it.
        badge_->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; "
                           "font-weight: 600; }")
                .arg(words.name(QColor::HexArgb),
                     withOpacity(tint, TrayValues::badgeFill).name(QColor::HexArgb)));
    }
}

void TrayPanel::fitHeight() {
    // Each row's layout remembers the heights its texts had at a width until it is told they
    // changed, and a row that only came into view is told on the next turn: measured afresh
    // here, a caption of two lines is never left one line tall under a report that came.
    for (auto* rowLayout : findChildren<QLayout*>())
        rowLayout->invalidate();
    layout()->activate();
    // Wrapping labels make the height depend on the width, so the layout is measured at the
    // panel's fixed width.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(panelWidth)
                                                     : layout()->totalSizeHint().height();
    // The height is set only when it differs, so an unchanged refresh causes no resize, and no
    // move through resizeEvent.
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

QColor TrayPanel::backgroundUnder(const QWidget* widget) {
    // The classic skin has a plain window colour and no rendered backdrop to sample.
    if (skin() == Skin::classic) return palette().color(QPalette::Window);
    const QImage backdrop = rendered().toImage();
    // The backdrop is in device pixels: at ratio 2, a badge centred at (300, 30) is sampled at
    // (600, 60).
    const QPoint centre =
        widget->mapTo(this, widget->rect().center()) * backdrop.devicePixelRatio();
    // A point outside the backdrop image falls back to the window colour.
    if (!backdrop.rect().contains(centre)) return palette().color(QPalette::Window);
    return backdrop.pixelColor(centre);
}

void TrayPanel::keepSymbol(QWidget* target, std::string name, std::optional<QColor> colour) {
    // Kept in the list so that a later palette change paints the symbol again; the first painting
    // happens here.
    symbols_.push_back({target, std::move(name), colour});
    recolour(symbols_.back());
}

void TrayPanel::recolour(const KeptSymbol& kept) {
    // Without a colour of its own a symbol takes the text colour of the skin's scheme.
    QColor colour = kept.colour.value_or(palette().color(
        qobject_cast<QLabel*>(kept.target) ? QPalette::PlaceholderText : QPalette::WindowText));
    if (auto* label = qobject_cast<QLabel*>(kept.target))
        label->setPixmap(symbolPixmap(kept.name, colour, 16));
    else if (auto* button = qobject_cast<QAbstractButton*>(kept.target))
        button->setIcon(Icons::icon(kept.name, colour));
}

bool TrayPanel::event(QEvent* event) {
    // A change of skin or scheme repaints every kept symbol in the new palette.
    if (event->type() == QEvent::PaletteChange)
        for (const auto& kept : symbols_)
            recolour(kept);
    // Like a menu: clicking anywhere else puts it away.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) hide();
    return SkinBackdrop::event(event);
}

void TrayPanel::setAnchor(std::optional<QRect> icon, std::optional<QPoint> cursor, QRect screen) {
    // Stored, so that a later resize can place the panel again against the same anchor.
    anchor_ = Anchor{icon, cursor, screen};
    place();
}

void TrayPanel::place() {
    // With no anchor yet, the panel stays wherever it is.
    if (!anchor_) return;
    const QPoint at = panelPosition(anchor_->icon, anchor_->cursor, anchor_->screen, size());
    if (at != pos()) move(at);
}

void TrayPanel::resizeEvent(QResizeEvent* event) {
    SkinBackdrop::resizeEvent(event);
    // A new height from fitHeight moves a panel opened upwards, so its bottom stays one margin
    // above the icon.
    place();
}

void TrayPanel::showEvent(QShowEvent* event) {
    // A tool window of its own is still a taskbar entry to most taskbars on X11, unless it
    // says it is none; its window is made by now and mapped right after this.
    if (!event->spontaneous())
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            X11Windows::leaveOutOfTaskbar(x11->connection(), static_cast<std::uint32_t>(winId()));
    // Changes are ignored while the panel is hidden, so the disk is read afresh and refresh
    // catches up before the panel appears.
    store_.refreshDisk();
    emit appeared();
    refresh();
    SkinBackdrop::showEvent(event);
}

} // namespace bramwick
