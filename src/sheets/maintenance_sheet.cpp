// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/maintenance_sheet.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appearance/confirm_card.h"
#include "appearance/confirm_presenter.h"
#include "appearance/skin_row.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "store/store_maintenance.h"
#include "store/to_qstring.h"

namespace bramwick {

MaintenanceSource MaintenanceSource::standard() {
    MaintenanceSource source;
    // The lambdas are called on every use, so each tasks() or rebuild reads the system's lists
    // afresh.
    source.tasks = [] { return Maintenance::all(); };
    source.retired = [] { return Maintenance::retired(); };
    return source;
}

MaintenanceSheet::MaintenanceSheet(StoreMaintenance& maintenance, Store& reports,
                                   MaintenanceSource source, QWidget* parent)
    : QWidget(parent), maintenance_(maintenance), source_(std::move(source)) {
    setObjectName("maintenanceSheet");
    setWindowTitle(QStringLiteral("Maintenance"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new SheetText(QStringLiteral("Maintenance"), TextStyle::title2,
                                    SheetText::Tone::primary, QFont::Bold));
    auto* intro = new SheetText(
        QStringLiteral("Each of these was checked against this computer. Nothing runs "
                       "until you press Run, and nothing here deletes your files."),
        TextStyle::body, SheetText::Tone::secondary);
    intro->setWordWrap(true);
    header->addWidget(intro);
    layout->addLayout(header);

    // sheetRowList hands back the layout through rows_. rebuild needs it, so this must run before
    // the rebuild at the end of the constructor.
    layout->addWidget(sheetRowList(this, "maintenanceList", &rows_), 1);

    layout->addWidget(new SheetReportBanner(reports));

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* done = sheetButton(QStringLiteral("Done"), "done");
    done->setDefault(true); // Return closes the sheet
    connect(done, &QPushButton::clicked, this, [this] { closeSheet(this); });
    footer->addWidget(done);
    layout->addLayout(footer);

    confirm_ = new ConfirmPresenter(this);
    confirm_->hide();

    // Seeded with the current task so the first runningTaskChanged can tell whether a run just
    // ended.
    lastRunning_ = maintenance_.runningTask();
    connect(&maintenance_, &StoreMaintenance::runningTaskChanged, this, [this] {
        const auto now = maintenance_.runningTask();
        // A run has ended only when a task was running and none is now. A change from one task to
        // another, or a new start, does not count.
        const bool ended = lastRunning_ && !now;
        lastRunning_ = now;
        // Rebuilding every time updates each Run button's shown and enabled state for the new
        // running task.
        rebuild();
        if (ended) measure(); // what the run changed shows without reopening
    });
    // Dropped when the sheet is closed.
    connect(&maintenance_, &StoreMaintenance::measurementsChanged, this, [this] {
        // While hidden, results are ignored. measurements_ keeps the last map shown.
        if (!isVisible()) return;
        // The whole map is replaced, so a task missing from the new result loses its measurement
        // row.
        measurements_ = maintenance_.measurements();
        rebuild();
    });
    rebuild();
}

// A task with no isAvailable function counts as available. source_.tasks() is called on every use,
// and each kept task is moved out of that fresh vector.
std::vector<MaintenanceTask> MaintenanceSheet::tasks() const {
    std::vector<MaintenanceTask> out;
    for (auto& task : source_.tasks())
        if (!task.isAvailable || task.isAvailable()) out.push_back(std::move(task));
    return out;
}

void MaintenanceSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show measures. Later shows rely on the end-of-run measure, since the sheet
    // reads measurements only in its measurementsChanged handler.
    if (!measuredOnShow_) {
        measuredOnShow_ = true;
        measure();
    }
}

void MaintenanceSheet::measure() {
    // Only the tasks available now are passed.
    auto measuring = maintenance_.measure(tasks());
}

void MaintenanceSheet::rebuild() {
    // Empties rows_ entirely, the trailing stretch too; for a stretch, widget() is null. The task
    // rows, the retired heading and rows, and a new stretch are then added back in that order.
    while (auto* child = rows_->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    // Resolves the accent from each widget's own skin and palette when it is asked, not once here.
    auto accent = [](const QWidget* w) { return Skins::palette(skinOf(w), w->palette()).accent; };
    for (const auto& task : tasks()) {
        auto* row = new SkinRow;
        row->setObjectName(toQString("task:" + task.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6 + 6, 16, 6 + 6);
        line->setSpacing(12);
        auto* icon = new SheetSymbol(task.symbol, 20, accent);
        icon->setFixedWidth(26);
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        nameRow->addWidget(new SheetText(toQString(task.name), TextStyle::body,
                                         SheetText::Tone::primary, QFont::DemiBold));
        if (task.needsPassword) {
            auto* lock = new SheetSymbol("lock.fill", 11, [](const QWidget* w) {
                return Skins::palette(skinOf(w), w->palette()).secondaryText;
            });
            lock->setObjectName("needsPassword");
            lock->setToolTip(QStringLiteral("Asks for your administrator password"));
            nameRow->addWidget(lock);
        }
        nameRow->addStretch(1);
        text->addLayout(nameRow);
        auto* detail =
            new SheetText(toQString(task.detail), TextStyle::callout, SheetText::Tone::secondary);
        detail->setWordWrap(true);
        text->addWidget(detail);
        if (!task.cost.empty()) {
            auto* cost =
                new SheetText(toQString(task.cost), TextStyle::caption, SheetText::Tone::secondary);
            cost->setWordWrap(true);
            text->addWidget(cost);
        }
        // A measurement line appears only for tasks that have an entry in measurements_.
        if (auto found = measurements_.find(task.id); found != measurements_.end()) {
            auto* measured = new QHBoxLayout;
            measured->setSpacing(4);
            measured->addWidget(new SheetSymbol("ruler", 11, accent));
            auto* value = new SheetText(toQString(found->second), TextStyle::caption);
            value->setObjectName("measurement");
            value->setTint(accent);
            value->setWordWrap(true);
            measured->addWidget(value, 1);
            text->addLayout(measured);
        }
        line->addLayout(text, 1);
        // A task whose commands function is unset or returns nothing counts as having no commands.
        const bool hasCommands = task.commands && !task.commands().empty();
        // SheetValues::runButton decides whether Run is shown and enabled, from whether the task
        // has commands, its id and the task running now.
        const auto run = SheetValues::runButton(hasCommands, task.id, maintenance_.runningTask());
        if (run.shown) {
            auto* button = sheetButton(toQString(run.title), "run");
            // Six of them: each said with its task, as a row's Clean is with its category.
            button->setAccessibleName(toQString(run.title + " " + task.name));
            button->setEnabled(run.enabled);
            // The task is captured by value because the loop's task and this row's widgets are
            // replaced on the next rebuild.
            connect(button, &QPushButton::clicked, this, [this, task] { requestRun(task); });
            line->addWidget(button, 0, Qt::AlignTop);
        }
        rows_->addWidget(row);
    }

    // The heading for retired actions sits in its own plain widget after the task rows.
    auto* retiredHead = new QHBoxLayout;
    auto* head = new QWidget;
    head->setLayout(retiredHead);
    retiredHead->setContentsMargins(16, 14, 16, 4);
    retiredHead->addWidget(new SheetSymbol("nosign", 12, [](const QWidget* w) {
        return Skins::palette(skinOf(w), w->palette()).secondaryText;
    }));
    retiredHead->addWidget(new SheetText(QStringLiteral("Not offered, and why"), TextStyle::callout,
                                         SheetText::Tone::secondary, QFont::DemiBold));
    retiredHead->addStretch(1);
    rows_->addWidget(head);
    for (const auto& retired : source_.retired()) {
        auto* row = new SkinRow;
        row->setObjectName("retiredRow");
        auto* line = new QVBoxLayout(row);
        line->setContentsMargins(16, 2 + 6, 16, 2 + 6);
        line->setSpacing(2);
        auto* name =
            new SheetText(toQString(retired.name), TextStyle::body, SheetText::Tone::secondary);
        // Each retired action's name is struck out, and its reason goes in a caption below.
        QFont struck = name->font();
        struck.setStrikeOut(true);
        name->setFont(struck);
        line->addWidget(name);
        auto* why =
            new SheetText(toQString(retired.why), TextStyle::caption, SheetText::Tone::secondary);
        why->setWordWrap(true);
        line->addWidget(why);
        rows_->addWidget(row);
    }
    // The stretch keeps the rows packed at the top; the next rebuild takes it away again.
    rows_->addStretch(1);
}

void MaintenanceSheet::requestRun(const MaintenanceTask& task) {
    // Does nothing while any task runs. Otherwise the run starts only from the callback given to
    // the confirm presenter.
    if (maintenance_.runningTask()) return;
    confirm_->present(toQString(task.name), toQString(SheetValues::maintenanceConfirmMessage(task)),
                      QStringLiteral("Run"), false,
                      [this, task] { auto running = maintenance_.run(task); });
}

} // namespace bramwick
