// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/history_sheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "appearance/window_dressing.h"
#include "sheets/history_list.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

HistorySheet::HistorySheet(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("historySheet");
    setWindowTitle(QStringLiteral("Cleanup History"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new SheetText(QStringLiteral("Cleanup History"), TextStyle::title2,
                                    SheetText::Tone::primary, QFont::Bold));

    // A history that could not be read whole says so above what could be.
    if (const auto& problem = store_.historyProblem()) {
        auto* said =
            new SheetText(toQString(*problem), TextStyle::callout, SheetText::Tone::secondary);
        said->setObjectName("historyProblem");
        said->setWordWrap(true);
        layout->addWidget(said);
    }

    auto* empty =
        new SheetText(QStringLiteral("Nothing cleaned yet. Every clean you run here, by hand or on "
                                     "a schedule, is listed with what it freed."),
                      TextStyle::body, SheetText::Tone::secondary);
    empty->setObjectName("historyEmpty");
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    empty_ = empty;
    layout->addWidget(empty_, 1);

    // The list's section header stays above the rows it names.
    auto* listHeader = new SheetText(QStringLiteral("Cleaned with Bramwick"), TextStyle::callout,
                                     SheetText::Tone::secondary, QFont::DemiBold);
    listHeader->setObjectName("historyHeader");
    listHeader->setContentsMargins(16, 4, 16, 4);
    list_ = new HistoryList(store_);
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(listHeader);
    listLayout->addWidget(list_, 1);
    listBlock_ = list;
    layout->addWidget(listBlock_, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* done = sheetButton(QStringLiteral("Done"), "done");
    done_ = done;
    connect(done, &QPushButton::clicked, this, [this] { closeSheet(this); });
    footer->addWidget(done);
    layout->addLayout(footer);

    // The list follows the log by itself; the sheet only swaps it for the empty text.
    connect(&store_, &Store::logChanged, this, &HistorySheet::showLog);
    dressScrollArea(list_, skinOf(this));
    showLog();
}

void HistorySheet::showLog() {
    const bool empty = store_.log().empty();
    empty_->setVisible(empty);
    listBlock_->setVisible(!empty);
}

void HistorySheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The sheet opens with the keyboard on Done, not on the list's first record, which would
    // look chosen; Tab goes back to the list, where the arrows move from record to record.
    if (!event->spontaneous() && !opened_) {
        opened_ = true;
        done_->setFocus(Qt::OtherFocusReason);
    }
}

void HistorySheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) dressScrollArea(list_, skinOf(this));
}

} // namespace bramwick
