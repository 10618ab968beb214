// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/full_disk_access_setup.h"

#include <cerrno>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "appearance/button_style.h"
#include "appearance/focus_guard.h"
#include "appearance/focus_ring.h"
#include "appearance/icons.h"
#include "appearance/spinner.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace AccessSetupValues {

// Access wins over waiting: access with waiting still gives granted.
Phase phase(bool access, bool waiting) {
    if (access) return Phase::granted;
    return waiting ? Phase::waiting : Phase::asking;
}

std::string title(bool access) {
    return access ? "Bramwick can read your files" : "Let Bramwick read your files";
}

std::string symbol(bool access) {
    return access ? "checkmark.shield.fill" : "lock.shield";
}

// The generic sentence covers both having access and having no known problem; otherwise the advice
// for the problem explains why.
std::string why(bool access, const std::optional<HomeAccess::Problem>& problem) {
    if (access || !problem)
        return "Bramwick can read your home folder, so it measures every category in full.";
    return HomeAccess::advice(*problem).why;
}

// Each `**` toggles bold, and the text between marks is HTML-escaped. For example, "Open
// **Settings**" becomes "Open <b>Settings</b>", and an unpaired "a**b" becomes "a<b>b</b>", closed
// at the end.
QString stepHtml(const std::string& step) {
    const QString text = toQString(step);
    QString html;
    bool bold = false;
    qsizetype from = 0;
    while (true) {
        const qsizetype mark = text.indexOf(QStringLiteral("**"), from);
        if (mark < 0) break;
        html += text.mid(from, mark - from).toHtmlEscaped();
        html += bold ? QStringLiteral("</b>") : QStringLiteral("<b>");
        bold = !bold;
        from = mark + 2;
    }
    html += text.mid(from).toHtmlEscaped();
    if (bold) html += QStringLiteral("</b>");
    return html;
}

} // namespace AccessSetupValues

namespace {

// Auto-default is off, so focusing a button never makes it the default; refresh() and
// keyPressEvent decide what Return presses.
QPushButton* makeButton(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The 22 px badge with an 11 px radius is a circle holding the step's number. The step text is
// rich text so its bold marks render, and it wraps beside the badge.
QWidget* stepRow(int number, const std::string& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* badge = new QLabel(QString::number(number), row);
    badge->setFixedSize(22, 22);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(textFont(TextStyle::callout, QFont::Bold));
    const QColor blue = systemColor(SystemColor::blue, false);
    badge->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:11px;")
                             .arg(blue.name(), withOpacity(blue, 0.15).name(QColor::HexArgb)));
    layout->addWidget(badge, 0, Qt::AlignTop);
    auto* label = new ToneLabel("step", TextStyle::body, std::nullopt, Tones::primary, row);
    label->setTextFormat(Qt::RichText);
    label->setText(AccessSetupValues::stepHtml(text));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

// The card's parts are all built here: header, steps with note, the all-set line, the waiting row
// and the buttons. refresh() then decides which parts show and which button is default.
FullDiskAccessSetup::FullDiskAccessSetup(Store& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("fullDiskAccessSetup"));
    // The width is fixed; fit() derives the height from it.
    setFixedWidth(AccessSetupValues::width);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    shield_ = new QLabel(this);
    shield_->setFixedSize(48, 48);
    header->addWidget(shield_);
    auto* headTexts = new QVBoxLayout;
    headTexts->setSpacing(4);
    title_ = new ToneLabel("accessTitle", TextStyle::title2, QFont::Bold, Tones::primary, this);
    headTexts->addWidget(title_);
    why_ = new ToneLabel("accessWhy", TextStyle::body, std::nullopt, Tones::secondary, this);
    why_->setWordWrap(true);
    headTexts->addWidget(why_);
    header->addLayout(headTexts, 1);
    column->addLayout(header);

    steps_ = new QWidget(this);
    auto* stepColumn = new QVBoxLayout(steps_);
    stepColumn->setContentsMargins(0, 0, 0, 0);
    stepColumn->setSpacing(10);
    stepRows_ = new QWidget(steps_);
    auto* rows = new QVBoxLayout(stepRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    stepColumn->addWidget(stepRows_);
    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(6);
    auto* hand = new QLabel(steps_);
    hand->setPixmap(Icons::icon("hand.raised", QColor(Qt::gray)).pixmap(14, 14));
    noteRow->addWidget(hand, 0, Qt::AlignTop);
    auto* note =
        new ToneLabel("accessNote", TextStyle::caption, std::nullopt, Tones::secondary, steps_);
    note->setWordWrap(true);
    note->setText(QStringLiteral("Bramwick only reads sizes, and deletes nothing unless you "
                                 "click Clean. Nothing leaves your computer."));
    noteRow->addWidget(note, 1);
    stepColumn->addLayout(noteRow);
    column->addWidget(steps_);

    allSet_ = new ToneLabel("accessAllSet", TextStyle::body, std::nullopt, Tones::primary, this);
    allSet_->setText(QStringLiteral("You're all set. Bramwick will scan your computer now."));
    column->addWidget(allSet_);

    auto* buttons = new QHBoxLayout;
    continue_ =
        makeButton("continueWithoutAccess", QStringLiteral("Continue Without Access"), this);
    buttons->addWidget(continue_);
    buttons->addStretch(1);
    waitingRow_ = new QWidget(this);
    auto* waitingRow = new QHBoxLayout(waitingRow_);
    waitingRow->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new Spinner(waitingRow_);
    spinner->setObjectName(QStringLiteral("accessWaitingSpinner"));
    waitingRow->addWidget(spinner);
    auto* waitingText = new ToneLabel("accessWaiting", TextStyle::body, std::nullopt,
                                      Tones::secondary, waitingRow_);
    waitingText->setText(QStringLiteral("Waiting for access\u2026"));
    waitingRow->addWidget(waitingText);
    relaunch_ = makeButton("quitAndReopen", QStringLiteral("Quit && Reopen"), waitingRow_);
    relaunch_->setToolTip(
        QStringLiteral("A sandboxed program sees a new permission only once it starts again"));
    waitingRow->addWidget(relaunch_);
    // Its own line above the buttons: beside them it does not fit the card's width with the
    // desktop's fonts.
    auto* waitingLine = new QHBoxLayout;
    waitingLine->addStretch(1);
    waitingLine->addWidget(waitingRow_);
    column->addLayout(waitingLine);
    copy_ = makeButton("copyCommand", QStringLiteral("Copy Command"), this);
    copy_->setToolTip(QStringLiteral("Copies the command to run in a terminal"));
    buttons->addWidget(copy_);
    start_ = makeButton("startScanning", QStringLiteral("Start Scanning"), this);
    setButtonLook(start_, ButtonLook::prominent);
    // The waiting row needs the room: the settings button is the default one instead.
    for (QWidget* fixed : {static_cast<QWidget*>(continue_), static_cast<QWidget*>(waitingText),
                           static_cast<QWidget*>(relaunch_), static_cast<QWidget*>(copy_)})
        fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buttons->addWidget(start_);
    column->addLayout(buttons);

    // Copying the command puts the card into waiting, so refresh can show the waiting row and its
    // spinner.
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (auto* clipboard = QGuiApplication::clipboard())
            clipboard->setText(toQString(advice_.command));
        waiting_ = true;
        refresh();
    });
    connect(relaunch_, &QPushButton::clicked, this, [this] { store_.relaunch(); });
    // skipChosen(true) is emitted before finished, so listeners know the choice before the card
    // closes.
    connect(continue_, &QPushButton::clicked, this, [this] {
        emit skipChosen(true);
        emit finished();
    });
    connect(start_, &QPushButton::clicked, this, &FullDiskAccessSetup::finished);
    poll_.setInterval(AccessSetupValues::pollInterval);
    poll_.setTimerType(Qt::CoarseTimer);
    // Each tick re-probes access, but only while the card waits; see poll().
    connect(&poll_, &QTimer::timeout, this, &FullDiskAccessSetup::poll);
    // A change of the access flag, whether from polling or from elsewhere, refreshes the card.
    connect(&store_, &Store::hasFullDiskAccessChanged, this, &FullDiskAccessSetup::accessChanged);
    // Refreshing here fills the texts, steps and height before the card is first shown.
    refresh();
    new FocusGuard(this);
}

AccessSetupValues::Phase FullDiskAccessSetup::phase() const {
    return AccessSetupValues::phase(store_.hasFullDiskAccess(), waiting());
}

QPushButton* FullDiskAccessSetup::button(const char* objectName) const {
    return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

// The timer runs only while the card is shown, and probing happens only once the user has copied
// the command.
void FullDiskAccessSetup::poll() {
    if (!waiting()) return;
    // The store writes (and announces) the flag only when the probe disagrees with it.
    store_.setHasFullDiskAccess(store_.probeFullDiskAccess());
}

void FullDiskAccessSetup::accessChanged() {
    // Gaining access announces that the scan should not be skipped, then shows the granted state.
    if (store_.hasFullDiskAccess()) emit skipChosen(false);
    refresh();
}

void FullDiskAccessSetup::refresh() {
    const bool access = store_.hasFullDiskAccess();
    // The problem is looked up only without access; with access, the last problem and advice stay
    // as they were.
    if (!access) {
        // Asked again: once one folder is fixed, the next one may be the problem.
        auto now = store_.accessProblem();
        // With no reported problem, the home folder is assumed unreadable with EACCES, so advice
        // and steps always exist.
        if (!now)
            now = HomeAccess::Problem{
                .folder = Edition::home(), .reason = "Permission denied", .error = EACCES};
        // The step rows are rebuilt only when the problem differs, not on every refresh.
        if (now != problem_) {
            problem_ = std::move(now);
            advice_ = HomeAccess::advice(*problem_);
            showSteps();
        }
    }
    const auto phase = this->phase();
    const QColor tint = systemColor(access ? SystemColor::green : SystemColor::blue, false);
    shield_->setPixmap(Icons::icon(AccessSetupValues::symbol(access), tint).pixmap(44, 44));
    title_->setText(toQString(AccessSetupValues::title(access)));
    why_->setText(toQString(AccessSetupValues::why(access, problem_)));
    steps_->setVisible(!access);
    allSet_->setVisible(access);
    continue_->setVisible(!access);
    // The waiting row shows only in the waiting phase. The relaunch button inside it also needs
    // the advice to ask for a restart.
    waitingRow_->setVisible(phase == AccessSetupValues::Phase::waiting);
    relaunch_->setVisible(advice_.needsRestart);
    copy_->setVisible(!access && !advice_.command.empty());
    start_->setVisible(access);
    // isVisibleTo works even before the card is on screen. The copy button is default while
    // visible, and the start button once access is granted.
    copy_->setDefault(copy_->isVisibleTo(this));
    start_->setDefault(access);
    // The visible parts just changed, so the height is fitted again.
    fit();
}

void FullDiskAccessSetup::showSteps() {
    // Taking item 0 until none is left empties the layout; both the row widgets and their layout
    // items are deleted.
    auto* rows = static_cast<QVBoxLayout*>(stepRows_->layout());
    while (auto* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int number = 1;
    // Steps are numbered from 1 in the advice's order.
    for (const std::string& step : advice_.steps)
        rows->addWidget(stepRow(number++, step, stepRows_));
}

void FullDiskAccessSetup::fit() {
    QLayout* column = layout();
    if (!column) return;
    // Activating first makes the layout's height hints reflect the parts just shown or hidden.
    column->activate();
    // Its width is fixed: the height is what its wrapped text needs at that width.
    const int wanted = column->hasHeightForWidth() ? column->totalHeightForWidth(width())
                                                   : column->totalSizeHint().height();
    // A non-positive height means there is nothing to fit. An unchanged height returns early,
    // which keeps the LayoutRequest from event() from looping.
    if (wanted <= 0 || wanted == height()) return;
    // The card keeps its centre when resized inside a shown parent. For example, a centre at (300,
    // 200) and a new size of 480×400 give a top-left of (60, 0).
    const QPoint centre = geometry().center();
    resize(width(), wanted);
    if (parentWidget() && isVisible()) move(centre - QPoint(width() / 2, height() / 2));
}

bool FullDiskAccessSetup::event(QEvent* event) {
    // The base class handles the event first, so the layout has settled before fit() measures it.
    const bool handled = QWidget::event(event);
    // A label that wrapped anew, or a font the window's skin set: the height follows.
    if (event->type() == QEvent::LayoutRequest) fit();
    return handled;
}

void FullDiskAccessSetup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Polling runs only while the card is shown; hideEvent stops it.
    poll_.start();
    setFocus();
}

void FullDiskAccessSetup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    poll_.stop();
}

bool FullDiskAccessSetup::focusNextPrevChild(bool next) {
    // In reading order: the waiting line stands above the row of buttons.
    moveFocusRound(this, {relaunch_, continue_, copy_, start_}, next);
    return true;
}

void FullDiskAccessSetup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focused button, else the one the card leads to.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        // When the focus is not on a push button of this card, Return falls to start with access,
        // else to copy while it shows, else to continue.
        if (!focused || !isAncestorOf(focused))
            focused = store_.hasFullDiskAccess() ? start_
                      : copy_->isVisibleTo(this) ? copy_
                                                 : continue_;
        focused->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullDiskAccessSetup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the border stroke inside the widget; the card's corners are rounded by
    // 14 px.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    painter.fillPath(path, palette().color(QPalette::Window));
    painter.setPen(QPen(withOpacity(palette().color(QPalette::WindowText), 0.12), 1));
    painter.drawPath(path);
}

} // namespace bramwick
