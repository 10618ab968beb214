// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/memory_users_sheet.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "appearance/skin_row.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "base/text.h"
#include "platform/running_apps.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "store/store_vitals.h"
#include "store/to_qstring.h"

namespace bramwick {

MemoryProvider MemoryProvider::standard() {
    MemoryProvider provider;
    // Both bindings call MemoryUsers each time a button is pressed. Tests can pass a provider of
    // their own instead.
    provider.show = [](const MemoryUsers::Entry& entry) { return MemoryUsers::show(entry); };
    provider.quit = [](const MemoryUsers::Entry& entry) { return MemoryUsers::quit(entry); };
    return provider;
}

MemoryUsersSheet::MemoryUsersSheet(StoreVitals& vitals, MemoryProvider provider, QWidget* parent)
    : QWidget(parent), vitals_(vitals), provider_(std::move(provider)) {
    setObjectName("memoryUsersSheet");
    setWindowTitle(QStringLiteral("What is using memory"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new SheetText(QStringLiteral("What is using memory"), TextStyle::title2,
                                    SheetText::Tone::primary, QFont::Bold));
    // Empty until refreshPressure fills it at the end of the constructor.
    pressure_ = new SheetText({}, TextStyle::callout, SheetText::Tone::secondary);
    pressure_->setObjectName("pressure");
    pressure_->setWordWrap(true);
    layout->addWidget(pressure_);

    layout->addWidget(sheetRowList(this, "memoryList", &rows_), 1);

    // Hidden until the first Show or Quit. After that it holds the most recent note.
    noteText_ = new SheetText({}, TextStyle::callout, SheetText::Tone::secondary);
    noteText_->setObjectName("note");
    noteText_->setWordWrap(true);
    noteText_->hide();
    layout->addWidget(noteText_);
    // Two fixed captions sit under the list.
    for (const char* line :
         {"Quitting an app returns its memory at once. Showing it lets you close a few tabs or "
          "documents instead, which is usually the better trade.",
          "Resident memory, with an app's helper processes counted together. Helpers share memory "
          "with each other, so a browser's total reads high."}) {
        auto* text = new SheetText(toQString(line), TextStyle::caption, SheetText::Tone::secondary);
        text->setWordWrap(true);
        layout->addWidget(text);
    }

    auto* footer = new QHBoxLayout;
    auto* refresh = sheetButton(QStringLiteral("Refresh"), "refresh");
    connect(refresh, &QPushButton::clicked, this, [this] { read(); });
    footer->addWidget(refresh);
    footer->addStretch(1);
    auto* done = sheetButton(QStringLiteral("Done"), "done");
    done->setDefault(true); // Return closes the sheet
    connect(done, &QPushButton::clicked, this, [this] { closeSheet(this); });
    footer->addWidget(done);
    layout->addLayout(footer);

    // Pressure updates on every vitals change, even while the sheet is hidden.
    connect(&vitals_, &StoreVitals::vitalsChanged, this, [this] { refreshPressure(); });
    // Dropped when the sheet is closed.
    connect(&vitals_, &StoreVitals::memoryUsersChanged, this, [this] {
        // While hidden, the new list is ignored and entries_ keeps the last one shown.
        if (!isVisible()) return;
        entries_ = vitals_.memoryUsers();
        rebuild();
    });
    refreshPressure();
    // entries_ starts empty, so the first rebuild leaves only the stretch until a reading arrives.
    rebuild();
}

void MemoryUsersSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show reads. Refresh and the reread after Quit read again later.
    if (!readOnShow_) {
        readOnShow_ = true;
        read();
    }
}

void MemoryUsersSheet::refreshPressure() {
    pressure_->setText(toQString(SheetValues::pressureSentence(vitals_.latest().pressure)));
}

void MemoryUsersSheet::read() {
    // Asks for up to limit entries. The rows change only when memoryUsersChanged delivers them.
    auto reading = vitals_.readMemoryUsers(limit);
}

void MemoryUsersSheet::bringForward(const MemoryUsers::Entry& entry) {
    // The provider's result goes into SheetValues::showNote. The note it returns replaces any
    // earlier note.
    note_ = SheetValues::showNote(entry.name, provider_.show(entry));
    noteText_->setText(toQString(*note_));
    noteText_->show();
}

void MemoryUsersSheet::askToQuit(const MemoryUsers::Entry& entry) {
    note_ = SheetValues::quitNote(entry.name, provider_.quit(entry));
    noteText_->setText(toQString(*note_));
    noteText_->show();
    // Bound to the sheet: a sheet closed meanwhile reads nothing.
    QTimer::singleShot(rereadDelay, this, [this] { read(); });
}

void MemoryUsersSheet::rebuild() {
    // Clears every row and the trailing stretch before building the rows again from entries_.
    while (auto* child = rows_->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    for (const auto& entry : entries_) {
        auto* row = new SkinRow;
        row->setObjectName(toQString("entry:" + entry.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 2 + 6, 16, 2 + 6);
        line->setSpacing(10);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(new SheetText(toQString(entry.name), TextStyle::body));
        // The caption line appears only when SheetValues::memoryCaption returns a value for the
        // entry.
        if (auto caption = SheetValues::memoryCaption(entry)) {
            auto* text =
                new SheetText(toQString(*caption), TextStyle::caption, SheetText::Tone::secondary);
            text->setObjectName("caption");
            text->setWordWrap(true);
            names->addWidget(text);
        }
        line->addLayout(names, 1);
        auto* size = new SheetText(toQString(Text::byteCount(entry.bytes)), TextStyle::body,
                                   SheetText::Tone::secondary);
        // A fixed width of 80 lines the sizes up in one column across the rows.
        size->setFixedWidth(80);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(size);
        // This decides by the entry and Edition::appId whether a row gets Show and Quit buttons or
        // a label.
        switch (SheetValues::memoryTrailing(entry, Edition::appId)) {
        case SheetValues::MemoryTrailing::buttons: {
            // Said with the application, as each row has its own.
            auto* showButton = sheetButton(QStringLiteral("Show"), "show");
            showButton->setAccessibleName(QStringLiteral("Show ") + toQString(entry.name));
            // The entry is captured by value, since entries_ and the row are replaced on the next
            // reading.
            connect(showButton, &QPushButton::clicked, this,
                    [this, entry] { bringForward(entry); });
            line->addWidget(showButton);
            auto* quitButton = sheetButton(QStringLiteral("Quit"), "quit");
            quitButton->setAccessibleName(QStringLiteral("Quit ") + toQString(entry.name));
            quitButton->setFixedWidth(56);
            connect(quitButton, &QPushButton::clicked, this, [this, entry] { askToQuit(entry); });
            line->addWidget(quitButton);
            break;
        }
        case SheetValues::MemoryTrailing::thisApp:
        case SheetValues::MemoryTrailing::notAnApp: {
            // Calling memoryTrailing again tells the two label cases apart: "this app" or "not an
            // app".
            const bool own = SheetValues::memoryTrailing(entry, Edition::appId) ==
                             SheetValues::MemoryTrailing::thisApp;
            auto* label =
                new SheetText(own ? QStringLiteral("this app") : QStringLiteral("not an app"),
                              TextStyle::caption, SheetText::Tone::secondary);
            label->setObjectName("trailing");
            // 72 pixels wide, so labels and buttons take up similar room at the end of each row.
            label->setFixedWidth(72);
            label->setAlignment(Qt::AlignCenter);
            line->addWidget(label);
            break;
        }
        }
        rows_->addWidget(row);
    }
    // The trailing stretch keeps the rows at the top of the list.
    rows_->addStretch(1);
}

} // namespace bramwick
