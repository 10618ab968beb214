// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/running_now_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <fmt/format.h>

#include "appearance/icons.h"
#include "appearance/skin_row.h"
#include "appearance/spinner.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace RunningNowValues {

std::optional<std::string> swapText(const RunningSnapshot& snapshot) {
    // Zero or negative swap gives no text, and `refresh` then hides the swap label.
    if (snapshot.swapUsed <= 0) return std::nullopt;
    return "Swap is using " + Text::byteCount(snapshot.swapUsed) + " of disk";
}

Content content(const RunningSnapshot& snapshot) {
    // The scanned flag is checked first: before any scan the section says "Checking…" even if
    // items are present. Only a finished scan with no items gives `nothing`.
    if (!snapshot.scanned) return Content::checking;
    if (snapshot.items.empty()) return Content::nothing;
    return Content::rows;
}

std::optional<std::string> problemText(const RunningSnapshot& snapshot) {
    // An empty problem gives no line. Otherwise the text is passed through Text::sentence before
    // it is shown.
    if (snapshot.watchersProblem.empty()) return std::nullopt;
    return Text::sentence(snapshot.watchersProblem);
}

std::string cpuText(double cpu) {
    // The figure is rounded to a whole percent, for example 37.4 gives "37% CPU".
    return fmt::format("{:.0f}% CPU", cpu);
}

bool cpuHot(double cpu) {
    // The bound is inclusive: 25.0 is hot and 24.9 is not.
    return cpu >= 25;
}

std::string memoryText(std::int64_t memory) {
    return Text::byteCount(memory) + " memory";
}

bool isSimulator(const RunningItem& item) {
    // The kind is a variant. The simulator alternative decides the label, help text and symbol
    // below, and every other alternative gets the log-watcher wording.
    return std::holds_alternative<RunningItem::Simulator>(item.kind);
}

std::string stopLabel(const RunningItem& item) {
    return isSimulator(item) ? "Shut Down" : "Stop";
}

std::string stopHelp(const RunningItem& item) {
    return isSimulator(item)
               ? "Apps and data in the simulator are kept. It starts again when Xcode needs it."
               : "Stops watching the log. Nothing depends on it once the tool that started it "
                 "is done.";
}

std::string symbol(const RunningItem& item) {
    return isSimulator(item) ? "iphone" : "text.viewfinder";
}

} // namespace RunningNowValues

namespace {

// The icon is rendered once to a fixed-size pixmap, so a new colour needs a new label; `refresh`
// makes new ones each time.
QLabel* symbolLabel(const std::string& symbol, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::icon(symbol, color).pixmap(size, size));
    return label;
}

} // namespace

// The header is built once here, while the body's rows are rebuilt by every `refresh`.
RunningNowSection::RunningNowSection(StoreVitals& vitals, QWidget* parent)
    : QWidget(parent), vitals_(vitals) {
    setObjectName(QString::fromLatin1(identity));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 8, 20, 0);
    header->setSpacing(8);
    header->addWidget(symbolLabel("fanblades", QColor(Qt::gray), 16, this));
    // The title is made without a parent; it gets one when the header layout is added to this
    // widget's column.
    auto* title = new ToneLabel("runningTitle", TextStyle::headline);
    title->setText(QStringLiteral("Running Now"));
    header->addWidget(title);
    swap_ = new ToneLabel("runningSwap", TextStyle::body, QFont::Normal, Tones::secondary);
    swap_->setToolTip(QStringLiteral(
        "When memory runs short, the system moves some of it to disk as swap. Stopping things that "
        "use a lot of memory lets swap shrink."));
    header->addWidget(swap_);
    header->addStretch(1);
    refreshing_ = new Spinner(this);
    refreshing_->setObjectName(QStringLiteral("runningRefreshing"));
    header->addWidget(refreshing_);
    refreshButton_ = new QToolButton(this);
    refreshButton_->setObjectName(QStringLiteral("runningRefresh"));
    refreshButton_->setAutoRaise(true);
    refreshButton_->setIcon(Icons::icon("arrow.clockwise", QColor(Qt::gray)));
    refreshButton_->setToolTip(QStringLiteral("Check again"));
    refreshButton_->setAccessibleName(QStringLiteral("Check again"));
    // The click only asks the vitals to check again. The spinner and button swap when
    // `refreshingRunningChanged` reaches `refresh`.
    connect(refreshButton_, &QToolButton::clicked, this, [this] { vitals_.refreshRunning(); });
    header->addWidget(refreshButton_);
    column->addLayout(header);

    body_ = new SkinRow(this);
    body_->setObjectName(QStringLiteral("runningBody"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(24, 6, 24, 6);
    bodyLayout_->setSpacing(0);
    column->addWidget(body_);

    // All three signals lead to the same full rebuild, so any change in running items, refreshing
    // state or stopping set redraws everything.
    for (auto signal : {&StoreVitals::runningChanged, &StoreVitals::refreshingRunningChanged,
                        &StoreVitals::stoppingChanged})
        connect(&vitals_, signal, this, &RunningNowSection::refresh);
    refresh();
}

QPushButton* RunningNowSection::stopButton(const std::string& id) const {
    // The lookup uses the "stop-<id>" name given in `refresh`. It returns null for an item being
    // stopped, which shows a spinner instead, or for one that is not listed.
    return body_->findChild<QPushButton*>(toQString("stop-" + id));
}

void RunningNowSection::refresh() {
    const RunningSnapshot& running = vitals_.running();
    const auto swap = RunningNowValues::swapText(running);
    swap_->setVisible(swap.has_value());
    if (swap) swap_->setText(toQString(*swap));
    // Exactly one of the spinner and the Check again button shows at a time.
    refreshing_->setVisible(vitals_.refreshingRunning());
    refreshButton_->setVisible(!vitals_.refreshingRunning());

    // `takeAt(0)` empties the layout from the front until it returns null.
    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        // The row's button may be the one whose click led here: let it finish first.
        if (QWidget* old = item->widget()) {
            old->hide();
            // Old rows are hidden and taken off `body_` at once, so they stop painting and are no
            // longer found by `stopButton` or the `findChildren` calls below. They are deleted
            // only later.
            old->setParent(nullptr);
            old->deleteLater();
        }
        // A nested layout held directly by an item is deleted along with that item.
        if (item->layout()) delete item->layout();
        delete item;
    }
    // The skin, dark flag and orange are worked out once per rebuild. The orange is shared by the
    // row icons and any hot CPU figure.
    const Skin skin = skinOf(this);
    const bool dark = isDark(palette());
    const QColor orange = systemColor(SystemColor::orange, dark);
    switch (RunningNowValues::content(running)) {
    case RunningNowValues::Content::checking: {
        auto* label = new ToneLabel("runningChecking", TextStyle::body, std::nullopt,
                                    Tones::secondary, body_);
        label->setText(QStringLiteral("Checking\u2026"));
        bodyLayout_->addWidget(label);
        break;
    }
    case RunningNowValues::Content::nothing: {
        auto* row = new QWidget(body_);
        row->setObjectName(QStringLiteral("runningNothing"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->addWidget(symbolLabel("checkmark.circle",
                                      Skins::palette(skin, palette()).secondaryText, 16, row));
        auto* label = new ToneLabel("runningNothingText", TextStyle::body, std::nullopt,
                                    Tones::secondary, row);
        label->setText(QStringLiteral("No simulators or leftover log watchers are running."));
        layout->addWidget(label);
        layout->addStretch(1);
        bodyLayout_->addWidget(row);
        break;
    }
    case RunningNowValues::Content::rows:
        for (const RunningItem& item : running.items) {
            auto* row = new QWidget(body_);
            // Rows are named by item id, as their stop buttons are, so tests and `stopButton` can
            // find them by the same id.
            row->setObjectName(toQString("running-" + item.id));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 6, 0, 6);
            layout->setSpacing(14);
            auto* icon = symbolLabel(RunningNowValues::symbol(item), orange, 22, row);
            // The fixed 34-pixel width around a 22-pixel icon keeps the name column lined up
            // across rows whose symbols differ.
            icon->setFixedWidth(34);
            icon->setAlignment(Qt::AlignCenter);
            layout->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(3);
            auto* name = new ToneLabel("runningName", TextStyle::headline, std::nullopt,
                                       Tones::primary, row);
            name->setText(toQString(item.name));
            auto* detail = new ToneLabel("runningDetail", TextStyle::caption, std::nullopt,
                                         Tones::secondary, row);
            detail->setText(toQString(item.detail));
            texts->addWidget(name);
            texts->addWidget(detail);
            layout->addLayout(texts, 1);
            auto* figures = new QVBoxLayout;
            figures->setSpacing(2);
            const bool hot = RunningNowValues::cpuHot(item.cpu);
            auto* cpu = new ToneLabel(
                "runningCpu", TextStyle::callout, QFont::DemiBold,
                hot ? ToneOf([orange](Skin, const QPalette&) { return orange; }) : Tones::primary,
                row);
            cpu->setText(toQString(RunningNowValues::cpuText(item.cpu)));
            cpu->setToolTip(QStringLiteral("Percent of one CPU core"));
            // The hot state is also kept as a dynamic property, readable by name.
            cpu->setProperty("hot", hot);
            auto* memory = new ToneLabel("runningMemory", TextStyle::caption, std::nullopt,
                                         Tones::secondary, row);
            memory->setText(toQString(RunningNowValues::memoryText(item.memory)));
            figures->addWidget(cpu, 0, Qt::AlignRight);
            figures->addWidget(memory, 0, Qt::AlignRight);
            layout->addLayout(figures);
            // An item already being stopped shows a spinner in place of its button, so it cannot
            // be stopped a second time while that is under way.
            if (vitals_.stopping().count(item.id)) {
                auto* busy = new QWidget(row);
                busy->setObjectName(toQString("stopping-" + item.id));
                busy->setFixedWidth(84);
                auto* busyLayout = new QHBoxLayout(busy);
                busyLayout->setContentsMargins(0, 0, 0, 0);
                auto* spinner = new Spinner(busy);
                spinner->setObjectName(QStringLiteral("stoppingSpinner"));
                busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
                layout->addWidget(busy);
            } else {
                auto* stop = new QPushButton(toQString(RunningNowValues::stopLabel(item)), row);
                stop->setObjectName(toQString("stop-" + item.id));
                stop->setToolTip(toQString(RunningNowValues::stopHelp(item)));
                // Said with what it stops: there may be several.
                stop->setAccessibleName(
                    toQString(RunningNowValues::stopLabel(item) + " " + item.name));
                // The lambda keeps its own copy of the item, so it stays valid after the snapshot
                // it came from is replaced.
                connect(stop, &QPushButton::clicked, this, [this, item] { vitals_.stop(item); });
                layout->addWidget(stop);
            }
            bodyLayout_->addWidget(row);
        }
        break;
    }
    // The problem line is added after whichever case ran, so it also shows under "Checking…" or
    // the nothing row.
    if (const auto problem = RunningNowValues::problemText(running)) {
        auto* label = new ToneLabel("runningProblem", TextStyle::caption, std::nullopt,
                                    Tones::secondary, body_);
        label->setContentsMargins(0, 4, 0, 2);
        label->setText(toQString(*problem));
        bodyLayout_->addWidget(label);
    }
    // Every toned label now in the body is recoloured once, with this section's skin and palette.
    for (auto* label : body_->findChildren<ToneLabel*>())
        label->recolour();
    // The rows' buttons, made now, come right after Check again rather than after the list.
    QWidget* previous = refreshButton_;
    // Tab order is chained from Check again through each stop button found under the body. Rows
    // being stopped have no button and are skipped.
    for (auto* stop : body_->findChildren<QPushButton*>()) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

bool RunningNowSection::event(QEvent* event) {
    // A skin change rebuilds the whole section in the new skin before the base class handles the
    // event.
    if (event->type() == skinChangeEvent()) refresh();
    return QWidget::event(event);
}

} // namespace bramwick
