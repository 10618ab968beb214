// SPDX-License-Identifier: GPL-3.0-or-later
// The card that shows why the home folder cannot be read and how to fix it here: the folder
// and its reason (its permissions, or a Flatpak or snap sandbox), the steps that work on this
// system, a button that copies the one command that fixes it, a wait for the access to arrive
// (probing every 2 s once the command was copied, at once when there is none), quit-and-reopen
// for a sandbox, and a way on without access. Once access is there it turns green and offers to
// start scanning. Its height follows its text. The window shows it over its dimmed content and
// keeps the keyboard while it is shown: Tab goes round its own buttons, focus sent behind it
// comes back, and Return presses the focused button (with none, the one the card leads to).
// Leaving it by either way emits `finished`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "engine/home_access.h"
#include "mainwindow/tone_label.h"
#include "store/store.h"

namespace bramwick {

namespace AccessSetupValues {
enum class Phase { asking, waiting, granted };
Phase phase(bool access, bool waiting);
std::string title(bool access);
std::string symbol(bool access);
// The sentence under the title: why access is missing, or that it is there.
std::string why(bool access, const std::optional<HomeAccess::Problem>& problem);
// A step's text with its **marks** turned into bold, the rest escaped, for a rich-text label.
QString stepHtml(const std::string& step);
inline constexpr int pollInterval = 2'000;
inline constexpr int width = 600;
} // namespace AccessSetupValues

class FullDiskAccessSetup : public QWidget {
    Q_OBJECT

  public:
    explicit FullDiskAccessSetup(Store& store, QWidget* parent = nullptr);

    AccessSetupValues::Phase phase() const;
    // Whether it waits for the access: once the command was copied, at once without one.
    bool waiting() const { return waiting_ || advice_.command.empty(); }
    // The problem and the steps shown now.
    const std::optional<HomeAccess::Problem>& problem() const { return problem_; }
    const HomeAccess::Advice& advice() const { return advice_; }
    // One tick of the poll (the timer calls it every 2 s while the card is shown).
    void poll();
    QTimer& pollTimer() { return poll_; }
    QPushButton* button(const char* objectName) const;

  signals:
    // The user went on without access (true), or the access arrived (false): the window stores
    // it, so that the next launch asks again only when it should.
    void skipChosen(bool skipped);
    // Left by going on without access or by starting the scan.
    void finished();

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    void accessChanged();
    void showSteps();
    // Takes the height its text needs, centred where it stands.
    void fit();

    Store& store_;
    bool waiting_ = false;
    std::optional<HomeAccess::Problem> problem_;
    HomeAccess::Advice advice_;
    QTimer poll_;
    QLabel* shield_;
    ToneLabel* title_;
    ToneLabel* why_;
    QWidget* steps_;
    QWidget* stepRows_;
    ToneLabel* allSet_;
    QPushButton* continue_;
    QWidget* waitingRow_;
    QPushButton* relaunch_;
    QPushButton* copy_;
    QPushButton* start_;
};

} // namespace bramwick
