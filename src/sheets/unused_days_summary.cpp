// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/unused_days_summary.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance/popover.h"
#include "appearance/skin.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "sheets/unused_days_editor.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

QColor blue(const QWidget* widget) {
    return systemColor(SystemColor::blue, isDark(widget->palette()));
}

} // namespace

UnusedDaysSummary::UnusedDaysSummary(Store& store, TextStyle style, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("unusedDaysSummary");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(
        new SheetText(QStringLiteral("Not used for"), style, SheetText::Tone::secondary));
    number_ = sheetButton({}, "unusedDaysNumber");
    number_->setFlat(true);
    number_->setCursor(Qt::PointingHandCursor);
    number_->setToolTip(QStringLiteral("Click to change the number of days"));
    QFont font = textFont(style, QFont::DemiBold);
    number_->setFont(font);
    connect(number_, &QPushButton::clicked, this, [this] { openEditor(); });
    layout->addWidget(number_);
    word_ = new SheetText({}, style, SheetText::Tone::secondary);
    word_->setObjectName("unusedDaysWord");
    layout->addWidget(word_);
    layout->addStretch(1);
    connect(&store_, &Store::unusedAppDaysChanged, this, [this] { refresh(); });
    refresh();
}

UnusedDaysSummary::~UnusedDaysSummary() {
    // Its field hands in a number it was given as it goes, which this summary then shows: it
    // goes while the summary's labels are still there.
    delete popup_;
}

void UnusedDaysSummary::refresh() {
    const std::int64_t days = store_.unusedAppDays();
    number_->setText(QString::number(days));
    const QColor tint = blue(this);
    QColor fill = tint;
    fill.setAlphaF(0.15f);
    number_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                          " border-radius: 5px; padding: 1px 6px; }")
                               .arg(tint.name(), fill.name(QColor::HexArgb)));
    word_->setText(toQString(SheetValues::daysWord(days)));
}

void UnusedDaysSummary::openEditor() {
    if (popup_) return;
    auto* popup = new Popover(number_, this);
    popup->setObjectName("unusedDaysPopover");
    popup->setAccessibleName(QStringLiteral("Show apps not opened for"));
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* editor = new UnusedDaysEditor(store_);
    layout->addWidget(editor);
    popup->setFixedWidth(editor->width() + 2 * popup->frameWidth());
    popup_ = popup;
    // In the skin of the window it opens over: a window takes no colours from its opener, and
    // the editor's dimmed texts are coloured for that skin.
    showPopover(popup, number_);
}

} // namespace bramwick
