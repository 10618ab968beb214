// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/uninstall_sheet.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appearance/confirm_card.h"
#include "appearance/confirm_presenter.h"
#include "appearance/elided_label.h"
#include "appearance/labels.h"
#include "appearance/skin_row.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "base/text.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "store/store_uninstalls.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// Picks the system orange for a dark or light palette, depending on the widget's own palette; the
// banner's fill and its warning symbol both use it.
QColor orange(const QWidget* widget) {
    return systemColor(SystemColor::orange, isDark(widget->palette()));
}

// The orange strip that warns about a running application.
class RunningBanner : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Fills the whole widget with a rounded rectangle (radius 8) of orange at 12% opacity; the row
    // of children set on the banner is drawn over it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, withOpacity(orange(this), 0.12));
    }
};

} // namespace

// Builds the sheet top to bottom, with the footer last. The overlay and confirm presenter are
// created after it, and setChosen runs at the very end because its refresh uses footer_, cancel_,
// uninstall_ and overlay_, which only exist by then.
UninstallSheet::UninstallSheet(StoreUninstalls& uninstalls, UninstallPlan plan, QWidget* parent)
    : QWidget(parent), uninstalls_(uninstalls), plan_(std::move(plan)) {
    setObjectName("uninstallSheet");
    setWindowTitle(QStringLiteral("Uninstall %1").arg(toQString(plan_.app.name)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    layout->addLayout(buildHeader());
    // A system application gets the refusal line in place of the banner and lists, so switches_
    // stays empty; refresh keeps Uninstall disabled for it.
    if (plan_.isSystemApp) {
        layout->addLayout(buildRefusal());
        layout->addStretch(1);
    } else {
        if (plan_.isRunning) layout->addWidget(buildRunningBanner());
        layout->addWidget(buildLeftoverHeader());
        layout->addWidget(buildLeftoverList(), 1);
        if (!plan_.kept.empty()) layout->addLayout(buildKeptPlaces());
    }
    layout->addLayout(buildFooter());

    // Created after all the content, so as the later child it lies over it when refresh shows it
    // during a removal.
    overlay_ = new WorkingOverlay(QStringLiteral("Uninstalling\u2026"), this);
    confirm_ = new ConfirmPresenter(this);
    // Stays hidden until requestUninstall presents a confirmation.
    confirm_->hide();

    // The store let go of this plan (the uninstall ended, or it was cancelled), or holds a
    // newer one: the sheet goes, though only once an uninstall running in it has ended.
    auto followStore = [this] {
        refresh();
        const auto& current = uninstalls_.plan();
        // Both signals lead here because the order in which the store drops the plan and ends the
        // uninstall is not fixed. For example, if the plan goes while uninstalling is still true,
        // nothing closes; the later uninstallingChanged then finds no plan and closes the sheet.
        if (!uninstalls_.uninstalling() && (!current || current->id != plan_.id)) closeSheet(this);
    };
    connect(&uninstalls_, &StoreUninstalls::uninstallingChanged, this, followStore);
    connect(&uninstalls_, &StoreUninstalls::planChanged, this, followStore);

    // Every leftover starts chosen, system-owned ones too.
    std::set<std::string> all;
    // Every leftover id goes into the set; setChosen then checks each switch and fills the footer
    // from it.
    for (const auto& leftover : plan_.leftovers)
        all.insert(leftover.id);
    setChosen(std::move(all));
}

QHBoxLayout* UninstallSheet::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // The icon comes from the file at the app's url and is used only when it is non-null and
    // reports at least one size. Otherwise a 48-point grid symbol tinted with the skin's accent
    // stands in.
    const QIcon fileIcon = QFileIconProvider().icon(QFileInfo(toQString(plan_.app.url)));
    if (!fileIcon.isNull() && !fileIcon.availableSizes().isEmpty()) {
        auto* icon = new QLabel;
        icon->setPixmap(fileIcon.pixmap(56, 56));
        icon->setFixedSize(56, 56);
        header->addWidget(icon, 0, Qt::AlignTop);
    } else {
        header->addWidget(new SheetSymbol("square.grid.3x3", 48,
                                          [](const QWidget* w) {
                                              return Skins::palette(skinOf(w), w->palette()).accent;
                                          }),
                          0, Qt::AlignTop);
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    // An application's name, identifier and path can be of any length: the header's texts
    // wrap, so the sheet stays within the screen.
    auto* title = new SheetText({}, TextStyle::title2, SheetText::Tone::primary, QFont::Bold);
    title->setObjectName("uninstallTitle");
    title->setWordWrap(true);
    setWrappingText(title, QStringLiteral("Uninstall %1").arg(toQString(plan_.app.name)));
    lines->addWidget(title);
    auto* subtitle = new SheetText({}, TextStyle::callout, SheetText::Tone::secondary);
    subtitle->setObjectName("uninstallSubtitle");
    subtitle->setWordWrap(true);
    // The subtitle is selectable so the identifier or path it shows can be copied.
    subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWrappingText(subtitle, toQString(SheetValues::uninstallSubtitle(plan_, Edition::home())));
    lines->addWidget(subtitle);
    auto* summary = new SheetText({}, TextStyle::body, SheetText::Tone::secondary);
    summary->setObjectName("uninstallSummary");
    summary->setWordWrap(true);
    setWrappingText(summary, toQString(SheetValues::uninstallSummary(plan_)));
    lines->addWidget(summary);
    header->addLayout(lines, 1);
    return header;
}

QHBoxLayout* UninstallSheet::buildRefusal() {
    auto* refusal = new QHBoxLayout;
    refusal->addWidget(new SheetSymbol("lock.shield.fill", 14, [](const QWidget* w) {
        return Skins::palette(skinOf(w), w->palette()).secondaryText;
    }));
    auto* text =
        new SheetText(QStringLiteral("This is part of the system. Bramwick won't uninstall it."),
                      TextStyle::body, SheetText::Tone::secondary);
    text->setObjectName("systemAppRefusal");
    refusal->addWidget(text, 1);
    return refusal;
}

QWidget* UninstallSheet::buildRunningBanner() {
    const QString name = toQString(plan_.app.name);
    auto* banner = new RunningBanner;
    banner->setObjectName("runningBanner");
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 10, 10, 10);
    // The symbol follows the widget's palette through orange(). The warning text below always
    // takes the light-palette orange.
    row->addWidget(new SheetSymbol("exclamationmark.triangle.fill", 14, orange));
    auto* warning = new SheetText({}, TextStyle::body);
    warning->setTint(systemColor(SystemColor::orange, false));
    warning->setWordWrap(true);
    setWrappingText(
        warning,
        QStringLiteral("%1 is running. Quit it first, or the system may put its files back.")
            .arg(name));
    row->addWidget(warning, 1);
    const QString quitText = QStringLiteral("Quit %1").arg(name);
    auto* quit = sheetButton({}, "quitApp");
    // A long name is cut on the button; the warning beside it says it whole.
    const QString shown = quit->fontMetrics().elidedText(quitText, Qt::ElideRight, quitButtonText);
    quit->setText(literalButtonText(shown));
    quit->setAccessibleName(quitText);
    if (shown != quitText) quit->setToolTip(quitText);
    connect(quit, &QPushButton::clicked, this, [this] { uninstalls_.quit(plan_.app); });
    row->addWidget(quit);
    return banner;
}

QWidget* UninstallSheet::buildLeftoverHeader() {
    auto* listHead = new QWidget;
    listHead->setObjectName("leftoverHeader");
    auto* head = new QHBoxLayout(listHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(new SheetText(QStringLiteral("Leftovers"), TextStyle::headline));
    head->addStretch(1);
    auto* all = sheetButton(QStringLiteral("Select All"), "selectAll");
    auto* none = sheetButton(QStringLiteral("Select None"), "selectNone");
    // Rebuilds the set from the plan on each click rather than keeping one, so it always holds
    // exactly the plan's leftover ids.
    connect(all, &QPushButton::clicked, this, [this] {
        std::set<std::string> ids;
        for (const auto& leftover : plan_.leftovers)
            ids.insert(leftover.id);
        setChosen(std::move(ids));
    });
    connect(none, &QPushButton::clicked, this, [this] { setChosen({}); });
    head->addWidget(all);
    head->addWidget(none);
    // With no leftovers, the title and both buttons are disabled.
    listHead->setEnabled(!plan_.leftovers.empty());
    return listHead;
}

QScrollArea* UninstallSheet::buildLeftoverList() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("leftoverList");
    // Tab goes to its switches, which it scrolls to; the list itself is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // The app row comes first and is not a switch. The leftover rows follow in plan order, which
    // makes switches_[i] belong to plan_.leftovers[i], as setChosen relies on.
    rowsLayout->addWidget(buildAppRow());
    for (const auto& leftover : plan_.leftovers)
        rowsLayout->addWidget(buildLeftoverRow(leftover));
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    // However much the texts above it take (a long name wraps), the list keeps the room of
    // its first three rows.
    int least = 0;
    // The last layout item is the stretch, hence count() - 1. With one leftover, count is 3, so
    // min(3, 2) adds the app row and that leftover. With five leftovers, count is 7, so the app
    // row and the first two leftovers are added.
    for (int i = 0; i < std::min(3, rowsLayout->count() - 1); ++i)
        least += rowsLayout->itemAt(i)->sizeHint().height();
    scroll->setMinimumHeight(least);
    dressScrollArea(scroll, skinOf(this));
    return scroll;
}

// The app is always removed, so its row shows a fixed checked symbol instead of a checkbox and
// never enters chosen_.
QWidget* UninstallSheet::buildAppRow() {
    auto* appRow = new SkinRow;
    appRow->setObjectName("appRow");
    appRow->setToolTip(QStringLiteral("Always removed \u2014 it is what you are uninstalling"));
    auto* appLayout = new QHBoxLayout(appRow);
    appLayout->setContentsMargins(16, 8, 16, 8);
    appLayout->addWidget(new SheetSymbol("checkmark.square.fill", 14, [](const QWidget* w) {
        return Skins::palette(skinOf(w), w->palette()).secondaryText;
    }));
    auto* appName = new ElidedLabel(appRow, "appName");
    appName->setFont(textFont(TextStyle::body, QFont::Bold));
    appName->setFullText(toQString(plan_.app.name));
    appLayout->addWidget(appName);
    appLayout->addWidget(new SheetText(QStringLiteral("The app itself"), TextStyle::body,
                                       SheetText::Tone::secondary));
    appLayout->addStretch(1);
    auto* appSize = new SheetText(toQString(Text::byteCount(plan_.app.size)), TextStyle::body,
                                  SheetText::Tone::secondary);
    appLayout->addWidget(appSize);
    return appRow;
}

QWidget* UninstallSheet::buildLeftoverRow(const AppLeftover& leftover) {
    auto* row = new SkinRow;
    row->setObjectName("leftoverRow");
    row->setToolTip(toQString(leftover.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 6, 16, 6);
    line->setSpacing(8);
    auto* check = new QCheckBox;
    // Each switch is named after its leftover's id, so it can be found per leftover.
    check->setObjectName(toQString("leftover:" + leftover.id));
    connect(check, &QCheckBox::toggled, this, [this, id = leftover.id](bool on) {
        auto next = chosen_;
        if (on)
            next.insert(id);
        else
            next.erase(id);
        // setChecked calls in setChosen run under a signal blocker. A toggle reaching here
        // therefore comes from the user, and it only updates when the set really changes.
        if (next != chosen_) setChosen(std::move(next));
    });
    switches_.push_back(check);
    line->addWidget(check);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(6);
    kindRow->addWidget(new SheetText(toQString(leftover.kind), TextStyle::body));
    // Only system-owned leftovers carry the orange caption about a password and a permanent
    // removal.
    if (leftover.ownership == AppLeftover::Ownership::system) {
        auto* permanent = new SheetText(QStringLiteral("needs your password \u00b7 permanent"),
                                        TextStyle::caption);
        permanent->setObjectName("needsPassword");
        permanent->setTint(systemColor(SystemColor::orange, false));
        kindRow->addWidget(permanent);
    }
    kindRow->addStretch(1);
    text->addLayout(kindRow);
    auto* path = new SheetText({}, TextStyle::caption, SheetText::Tone::secondary);
    path->setObjectName("leftoverPath");
    // The path is shortened against the home and cut in the middle, so both ends stay visible; the
    // tooltip gives the full id.
    const QString shortened = toQString(Text::homeShortened(leftover.id, Edition::home()));
    path->setElidedText(shortened, Qt::ElideMiddle);
    path->setToolTip(toQString(leftover.id));
    // The words beside the switch, which are no part of it: its kind and its place.
    check->setAccessibleName(toQString(leftover.kind) + QStringLiteral(", ") + shortened);
    text->addWidget(path);
    line->addLayout(text, 1);
    auto* size = new SheetText(toQString(Text::byteCount(leftover.size)), TextStyle::body,
                               SheetText::Tone::secondary);
    line->addWidget(size);
    return row;
}

QVBoxLayout* UninstallSheet::buildKeptPlaces() {
    auto* kept = new QVBoxLayout;
    kept->setSpacing(3);
    auto* keptHead = new QHBoxLayout;
    keptHead->addWidget(new SheetSymbol("lock.fill", 13, [](const QWidget* w) {
        return w->palette().color(QPalette::WindowText);
    }));
    keptHead->addWidget(new SheetText(QStringLiteral("Left alone"), TextStyle::headline));
    keptHead->addStretch(1);
    kept->addLayout(keptHead);
    for (const auto& place : plan_.kept) {
        auto* line = new SheetText({}, TextStyle::caption, SheetText::Tone::secondary);
        line->setObjectName("keptLine");
        line->setWordWrap(true);
        // Each kept place is one wrapping line, "path — reason", in the plan's order.
        setWrappingText(line, toQString(place.path + " \u2014 " + place.reason));
        kept->addWidget(line);
    }
    return kept;
}

QHBoxLayout* UninstallSheet::buildFooter() {
    auto* footer = new QHBoxLayout;
    footer_ = new SheetText({}, TextStyle::body, SheetText::Tone::secondary);
    footer_->setObjectName("uninstallCount");
    footer->addWidget(footer_);
    footer->addStretch(1);
    auto* reveal = sheetButton(QStringLiteral("Show in File Manager"), "reveal");
    connect(reveal, &QPushButton::clicked, this, [this] { uninstalls_.reveal(plan_.app); });
    footer->addWidget(reveal);
    cancel_ = sheetButton(QStringLiteral("Cancel"), "cancel");
    // Clearing the store's plan first means the destructor later finds no matching plan and leaves
    // the store alone.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        uninstalls_.setPlan(std::nullopt);
        closeSheet(this);
    });
    footer->addWidget(cancel_);
    uninstall_ = sheetButton(QStringLiteral("Uninstall"), "uninstall");
    tintButton(uninstall_, true);
    connect(uninstall_, &QPushButton::clicked, this, [this] { requestUninstall(); });
    footer->addWidget(uninstall_);
    return footer;
}

UninstallSheet::~UninstallSheet() {
    // Closed some other way than Cancel (Escape, the window's close button): the plan goes too,
    // so the next lookup can show its own.
    const auto& current = uninstalls_.plan();
    // Clears the plan only while the store still holds this very plan and no uninstall is running.
    // A newer plan, or a removal in progress, is left untouched.
    if (current && current->id == plan_.id && !uninstalls_.uninstalling())
        uninstalls_.setPlan(std::nullopt);
}

std::vector<AppLeftover> UninstallSheet::picked() const {
    // Only chosen ids that belong to this plan come back, in the plan's order, whatever order the
    // set holds them in.
    return SheetValues::pickedLeftovers(plan_, chosen_);
}

void UninstallSheet::setChosen(std::set<std::string> chosen) {
    chosen_ = std::move(chosen);
    // The signal blocker keeps each setChecked from firing toggled back into the row's handler.
    // Index i pairs switches_[i] with plan_.leftovers[i], in the order the rows were built.
    for (std::size_t i = 0; i < switches_.size(); ++i) {
        const QSignalBlocker quiet(switches_[i]);
        switches_[i]->setChecked(chosen_.contains(plan_.leftovers[i].id));
    }
    refresh();
}

void UninstallSheet::refresh() {
    const auto list = picked();
    // The count and total come from the picked leftovers. The total adds the app's own size to
    // theirs.
    footer_->setText(toQString(
        SheetValues::uninstallFooter(list.size(), SheetValues::uninstallTotal(plan_, list))));
    const bool removing = uninstalls_.uninstalling();
    uninstall_->setEnabled(!plan_.isSystemApp && !removing);
    // Cancelling mid-removal would close the sheet on files half gone.
    cancel_->setEnabled(!removing);
    // The "keepOpen" dynamic property mirrors an uninstall in progress. The overlay is shown for
    // exactly the same span.
    setProperty("keepOpen", removing);
    overlay_->setShown(removing);
}

void UninstallSheet::requestUninstall() {
    // Repeats the states in which refresh disables the button, so a call from elsewhere does
    // nothing then either.
    if (plan_.isSystemApp || uninstalls_.uninstalling()) return;
    const auto list = picked();
    // The message passes whether the app has a command of its own, so that case is worded as
    // removed by that command rather than trashed.
    confirm_->present(
        QStringLiteral("Uninstall %1?").arg(toQString(plan_.app.name)),
        toQString(SheetValues::uninstallConfirmMessage(SheetValues::uninstallTotal(plan_, list),
                                                       list, plan_.app.command.has_value())),
        QStringLiteral("Uninstall"), true, [this, list] {
            // Emitted before perform is called, so listeners hear of the start before the store
            // begins removing.
            emit uninstallStarting();
            auto removing = uninstalls_.perform(plan_, list);
        });
}

} // namespace bramwick
