// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic clean's form, the same in the settings window and the schedule sheet: how often
// it runs, the time of a daily or weekly run with the next clean it makes, the low-space trigger
// and the notification afterwards. Every control writes its setting as it changes, through the
// save notice it is given; `refresh` sets the controls from the stored settings again (its owner
// calls it whenever they change).
//
// Whether a choice here arms the automatic clean is its parameter: the settings window arms it
// when a schedule or the low-space trigger is chosen (and Off disarms it); the schedule sheet
// never does, leaving that to the store's next check.
#pragma once

#include <array>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTimeEdit;

namespace bramwick {

class SaveNotice;
class Settings;
class Store;

class AutoCleanForm : public QWidget {
    Q_OBJECT
  public:
    enum class Arming {
        // Choosing a schedule or the low-space trigger arms the clean now; Off disarms it.
        whenChosen,
        // The choices are only written: the store's next check arms the clean.
        byStore,
    };
    enum class Layout {
        // The settings window's Cleaning tab: the threshold in a field of its own beside its
        // switch, the notes on what it takes between the triggers and the notification, which
        // can be switched only while the clean is armed; the time follows the stored settings.
        page,
        // The schedule sheet: every row in the form, the threshold told in the switch's text; the
        // time is read once, when the sheet is made.
        sheet,
    };

    // `spacing` is the spacing of the column it goes into, which its rows keep.
    AutoCleanForm(Store& store, Settings& settings, SaveNotice& saveNotice, Arming arming,
                  Layout layout, int spacing, QWidget* parent = nullptr);

    // Sets the controls from the stored settings.
    void refresh();
    // Whether the "At" and "Next clean" rows are hidden (the window's height follows them).
    std::array<bool, 2> rowsHidden() const;

  private:
    void addPageRows();
    void addSheetRows();
    void choose(int scheduleIndex);
    void arm();

    Store& store_;
    Settings& settings_;
    SaveNotice& saveNotice_;
    Arming arming_;
    Layout layout_;

    QComboBox* schedule_ = nullptr;
    QWidget* timeRow_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QWidget* nextRow_ = nullptr;
    QLabel* next_ = nullptr;
    QCheckBox* onLowSpace_ = nullptr;
    QSpinBox* lowSpaceGB_ = nullptr;
    QCheckBox* notify_ = nullptr;
};

} // namespace bramwick
