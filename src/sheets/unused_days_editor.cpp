// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/unused_days_editor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance/skin.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

// The constructor builds the whole editor once and wires each control straight to the store. None
// of the controls keeps a number of its own, so the store's value is the only state, and refresh()
// copies it back into the field and the preset tints.
UnusedDaysEditor::UnusedDaysEditor(Store& store, QWidget* parent) : QFrame(parent), store_(store) {
    setObjectName("unusedDaysEditor");
    // The summary sizes its popup from this width plus the popup's frame, so the width has to be
    // fixed before the editor is added there.
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(
        new SheetText(QStringLiteral("Show apps not opened for"), TextStyle::headline));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = new QLineEdit;
    field_->setObjectName("daysField");
    field_->setPlaceholderText(QStringLiteral("Days"));
    field_->setAccessibleName(QStringLiteral("Days"));
    field_->setAlignment(Qt::AlignRight);
    field_->setFixedWidth(64);
    // Also at every loss of the keyboard, the popover's closing included: only a changed number
    // is written.
    connect(field_, &QLineEdit::editingFinished, this, [this] {
        // For text it cannot read, parseDays gives no value; then nothing is written, and the
        // refresh below puts the store's number back into the field.
        auto days = SheetValues::parseDays(field_->text().toStdString());
        if (days && *days != store_.unusedAppDays()) store_.setUnusedAppDays(*days);
        refresh(); // a value the store raised to 1, or text that was no number
    });
    row->addWidget(field_);
    auto* down = sheetButton(QStringLiteral("\u2212"), "daysDown");
    auto* up = sheetButton(QStringLiteral("+"), "daysUp");
    for (auto* step : {down, up})
        step->setFixedWidth(28);
    // What the two halves of the stepper do, which their signs only draw.
    down->setAccessibleName(QStringLiteral("Fewer days"));
    up->setAccessibleName(QStringLiteral("More days"));
    // Each step starts from the store's current value, not from the field's text, and stepDays
    // works out the new number from that value and the direction.
    connect(down, &QPushButton::clicked, this,
            [this] { store_.setUnusedAppDays(SheetValues::stepDays(store_.unusedAppDays(), -1)); });
    connect(up, &QPushButton::clicked, this,
            [this] { store_.setUnusedAppDays(SheetValues::stepDays(store_.unusedAppDays(), +1)); });
    row->addWidget(down);
    row->addWidget(up);
    row->addWidget(new SheetText(QStringLiteral("days"), TextStyle::body));
    row->addStretch(1);
    layout->addLayout(row);

    auto* presets = new QHBoxLayout;
    presets->setSpacing(6);
    // There is one button for each entry of SheetValues::dayPresets, in that order. refresh()
    // matches presets_[i] with dayPresets[i] by index, so the two have to stay in step.
    for (std::int64_t preset : SheetValues::dayPresets) {
        auto* button = sheetButton(QString::number(preset), QStringLiteral("preset%1").arg(preset));
        // The preset is captured by value, so each button writes its own number.
        connect(button, &QPushButton::clicked, this,
                [this, preset] { store_.setUnusedAppDays(preset); });
        presets_.push_back(button);
        presets->addWidget(button);
    }
    layout->addLayout(presets);
    auto* note = new SheetText(
        QStringLiteral("Apps the system has no record of opening are always included."),
        TextStyle::caption, SheetText::Tone::secondary);
    note->setWordWrap(true);
    layout->addWidget(note);

    // Every change, whether it comes from this editor or anywhere else, comes back through this
    // signal; the call below fills the field once at the start.
    connect(&store_, &Store::unusedAppDaysChanged, this, [this] { refresh(); });
    refresh();
}

void UnusedDaysEditor::refresh() {
    const std::int64_t days = store_.unusedAppDays();
    // The number is formatted for the user's locale, so the field's text can carry that locale's
    // digit grouping.
    field_->setText(QLocale().toString(static_cast<qlonglong>(days)));
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        // Only an exact match is tinted; when the store holds a number that no preset has, every
        // preset is shown plain.
        const bool tinted = SheetValues::dayPresets[i] == days;
        presets_[i]->setProperty("tinted", tinted);
        // Each button gets a fresh copy of the editor's palette, so a preset that was tinted
        // before loses its blue once it no longer matches.
        QPalette p = palette();
        if (tinted) {
            p.setColor(QPalette::Button, systemColor(SystemColor::blue, isDark(palette())));
            p.setColor(QPalette::ButtonText, Qt::white);
        }
        presets_[i]->setPalette(p);
    }
}

} // namespace bramwick
