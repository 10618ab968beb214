// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/auto_clean_form.h"

#include <algorithm>
#include <chrono>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/edition.h"
#include "engine/auto_clean.h"
#include "engine/settings_keys.h"
#include "platform/settings.h"
#include "settings/save_notice.h"
#include "settings/settings_pages.h"
#include "settings/settings_values.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// The controls' object names in each layout.
struct Names {
    const char* schedule;
    const char* time;
    const char* next;
    const char* onLowSpace;
    const char* notify;
};

// Each layout has its own object names, so a page form and a sheet form that exist at once never
// share one; the threshold field, made only on the page, is named in the constructor.
Names names(AutoCleanForm::Layout layout) {
    if (layout == AutoCleanForm::Layout::page)
        return {"cleanSchedule", "cleanTime", "nextClean", "cleanOnLowSpace", "cleanNotify"};
    return {"sheetSchedule", "sheetTime", "sheetNextClean", "sheetOnLowSpace", "sheetNotify"};
}

// Replaces the sentence's lowest-numbered placeholder, %1 here, with the edition's display name.
QString named(const char* sentence) {
    return toQString(sentence).arg(toQString(Edition::displayName));
}

// Clamps the stored hour and minute into QTime's ranges, so a stored hour of 25 and minute of -3
// show as 23:00 and not as an invalid time.
QTime storedTime(const Settings& settings) {
    return QTime(int(std::clamp<std::int64_t>(AutoClean::hour(settings), 0, 23)),
                 int(std::clamp<std::int64_t>(AutoClean::minute(settings), 0, 59)));
}

} // namespace

// Only the time is set from the settings here; the schedule, the switches and the threshold keep
// their defaults until the owner calls `refresh`.
AutoCleanForm::AutoCleanForm(Store& store, Settings& settings, SaveNotice& saveNotice,
                             Arming arming, Layout layout, int spacing, QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings), saveNotice_(saveNotice), arming_(arming),
      layout_(layout) {
    setObjectName(QStringLiteral("autoCleanForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    const Names name = names(layout_);
    auto* form = new QFormLayout;
    // Only the page lets its fields widen to the form's width; the sheet keeps the layout's
    // default growth.
    if (layout_ == Layout::page) form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    column->addLayout(form);
    schedule_ = new QComboBox(this);
    schedule_->setObjectName(QString::fromLatin1(name.schedule));
    // Items go in the order of allSchedules, with each raw value as the item's data, so an item's
    // index is its schedule's index there, which `choose` relies on.
    for (auto schedule : AutoClean::allSchedules)
        schedule_->addItem(toQString(AutoClean::title(schedule)),
                           toQString(AutoClean::rawValue(schedule)));
    form->addRow(QStringLiteral("Clean automatically"), schedule_);
    // Named by the words beside them, not by the value they show.
    schedule_->setAccessibleName(QStringLiteral("Clean automatically"));
    // activated comes only from the user's choice, never from `refresh` setting the index, so only
    // a real choice writes and may arm.
    connect(schedule_, &QComboBox::activated, this, &AutoCleanForm::choose);

    time_ = new QTimeEdit(this);
    time_->setObjectName(QString::fromLatin1(name.time));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    time_->setTime(storedTime(settings_));
    form->addRow(QStringLiteral("At"), time_);
    time_->setAccessibleName(QStringLiteral("At"));
    // The row's "At" label, kept so `refresh` hides it together with the field.
    timeRow_ = form->labelForField(time_);
    // Every edit of the time, each step of a spin included, writes at once; `refresh` blocks this
    // signal while it sets the stored time.
    connect(time_, &QTimeEdit::timeChanged, this, [this](QTime time) {
        saveNotice_.check(AutoClean::setTimeOfDay(time.hour(), time.minute(), settings_));
    });
    next_ = new QLabel(this);
    next_->setObjectName(QString::fromLatin1(name.next));
    next_->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(QStringLiteral("Next clean"), next_);
    nextRow_ = form->labelForField(next_);

    if (layout_ == Layout::page) {
        auto* lowSpace = new QHBoxLayout;
        onLowSpace_ = new QCheckBox(QStringLiteral("Also when free space drops below"), this);
        onLowSpace_->setObjectName(QString::fromLatin1(name.onLowSpace));
        // Same range as the clamp in `refresh`, so a stored value outside 1 to 200 shows at the
        // nearer end.
        lowSpaceGB_ = new QSpinBox(this);
        lowSpaceGB_->setObjectName(QStringLiteral("lowSpaceGB"));
        lowSpaceGB_->setRange(1, 200);
        lowSpaceGB_->setSuffix(QStringLiteral(" GB"));
        // The sentence it ends; its value says the gigabytes.
        lowSpaceGB_->setAccessibleName(QStringLiteral("Also when free space drops below"));
        QFont digits = lowSpaceGB_->font();
        digits.setFamily(QStringLiteral("monospace"));
        digits.setStyleHint(QFont::Monospace);
        lowSpaceGB_->setFont(digits);
        lowSpace->addWidget(onLowSpace_);
        lowSpace->addWidget(lowSpaceGB_);
        lowSpace->addStretch(1);
        column->addLayout(lowSpace);
        // Writes only when the stored value differs from the field's, so a value that already
        // matches the setting saves nothing.
        connect(lowSpaceGB_, &QSpinBox::valueChanged, this, [this](int gb) {
            if (settings_.integer(SettingsKeys::autoCleanLowSpaceGB) != gb)
                saveNotice_.check(settings_.set(SettingsKeys::autoCleanLowSpaceGB, gb));
        });

        auto* notes = new QVBoxLayout;
        notes->setSpacing(4);
        column->addLayout(notes);
        notes->addWidget(settingsCaption(
            QStringLiteral("Only Safe to Remove \u2014 caches, logs and build data that regenerate "
                           "on their own. Never your files, never anything needing your "
                           "password."),
            this));
        notes->addWidget(settingsCaption(
            named("The Trash is never emptied automatically: it is the undo for everything %1 "
                  "moves there. A category whose app is open is skipped rather than cleaned, so "
                  "a build can't lose its build data halfway through."),
            this));
        notes->addWidget(settingsCaption(
            named("Runs only while %1 is running, so turn on Open at Login in General. If the "
                  "computer is asleep at that time nothing is missed \u2014 the clean happens "
                  "shortly after it wakes. Every run is written to History."),
            this));

        notify_ = new QCheckBox(QStringLiteral("Notify me afterwards"), this);
        notify_->setObjectName(QString::fromLatin1(name.notify));
        column->addWidget(notify_);
    } else {
        // Its text, which carries the threshold, is written by `refresh`.
        onLowSpace_ = new QCheckBox(this);
        onLowSpace_->setObjectName(QString::fromLatin1(name.onLowSpace));
        // A row with a widget only, which spans the label and field columns.
        form->addRow(onLowSpace_);
        notify_ = new QCheckBox(QStringLiteral("Notify me afterwards"), this);
        notify_->setObjectName(QString::fromLatin1(name.notify));
        form->addRow(notify_);
    }
    // Whatever turns a switch saves it: a click, a key, or a switch-access tool's Toggle, which
    // is no click. `refresh` sets them with their signals blocked.
    connect(onLowSpace_, &QCheckBox::toggled, this, [this](bool on) {
        saveNotice_.check(settings_.set(SettingsKeys::autoCleanOnLowSpace, on));
        // Turning the trigger off writes the setting and leaves the armed time as it is; only
        // choosing Off clears that.
        if (on && arming_ == Arming::whenChosen) arm();
    });
    connect(notify_, &QCheckBox::toggled, this, [this](bool on) {
        saveNotice_.check(settings_.set(SettingsKeys::autoCleanNotify, on));
    });
}

void AutoCleanForm::choose(int scheduleIndex) {
    // Relies on the items following allSchedules one for one, as added in the constructor.
    auto chosen = AutoClean::allSchedules[std::size_t(scheduleIndex)];
    saveNotice_.check(AutoClean::setSchedule(chosen, settings_));
    // With byStore the choice is only written, and arming waits for the store's next check.
    if (arming_ != Arming::whenChosen) return;
    // Off clears the stored time the clean was armed, disarming it; any other schedule arms it.
    if (chosen != AutoClean::Schedule::off)
        arm();
    else
        saveNotice_.check(AutoClean::setEnabledAt(std::nullopt, settings_));
}

// Stores the moment of arming, floored to whole seconds, only when none is stored yet, so choosing
// again keeps the first one; the store's timer is started on every call.
void AutoCleanForm::arm() {
    // Desktop notifications need no permission here, so there is nothing to ask for first.
    if (!AutoClean::enabledAt(settings_))
        saveNotice_.check(AutoClean::setEnabledAt(
            std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()), settings_));
    store_.startAutoCleanTimer();
}

std::array<bool, 2> AutoCleanForm::rowsHidden() const {
    // "At" first, then "Next clean", the order the rows appear in.
    return {timeRow_->isHidden(), nextRow_->isHidden()};
}

void AutoCleanForm::refresh() {
    // Every setter below would otherwise fire the writing slots and save the values it was just
    // reading.
    QSignalBlocker a(schedule_), b(time_), c(onLowSpace_), d(lowSpaceGB_), e(notify_);
    // A missing schedule reads as "off"; a raw value with no index leaves the box showing no item
    // (index -1).
    std::string raw = settings_.string(SettingsKeys::autoCleanSchedule).value_or("off");
    auto index = SettingsValues::scheduleIndex(raw);
    schedule_->setCurrentIndex(index ? int(*index) : -1);
    bool showsTime = SettingsValues::showsTime(raw);
    time_->setVisible(showsTime);
    timeRow_->setVisible(showsTime);
    // On the sheet the time is read only at construction, so a later stored change does not move
    // it.
    if (layout_ == Layout::page) time_->setTime(storedTime(settings_));
    // The next clean is asked for only while the time row shows; otherwise no date is computed and
    // the "Next clean" row hides with it.
    auto due = showsTime ? AutoClean::nextDue(settings_) : std::nullopt;
    next_->setVisible(due.has_value());
    nextRow_->setVisible(due.has_value());
    if (due) next_->setText(toQString(SettingsValues::nextCleanText(*due)));
    bool low = AutoClean::onLowSpace(settings_);
    onLowSpace_->setChecked(low);
    if (layout_ == Layout::page) {
        lowSpaceGB_->setValue(
            int(std::clamp<std::int64_t>(AutoClean::lowSpaceGB(settings_), 1, 200)));
        // The threshold can be changed only while the low-space trigger is on.
        lowSpaceGB_->setEnabled(low);
    } else {
        // The sheet has no threshold field, so the switch's text carries the amount.
        onLowSpace_->setText(
            QStringLiteral("Also when free space drops below ") +
            toQString(SettingsValues::gigabytes(AutoClean::lowSpaceGB(settings_))));
    }
    notify_->setChecked(AutoClean::notify(settings_));
    // On the page the notification can be switched only while the clean is armed; the sheet leaves
    // it enabled.
    if (layout_ == Layout::page) notify_->setEnabled(AutoClean::isEnabled(settings_));
}

} // namespace bramwick
