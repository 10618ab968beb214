// SPDX-License-Identifier: GPL-3.0-or-later
// The tray's panel: the disk state at a glance, the quick clean of everything safe (confirmed
// inline, never with the card), the outcome of the last clean, what needs the main window, the
// automatic clean's last run and a row of buttons. A frameless tool window that hides as soon
// as it loses the focus; what it shows comes from TrayValues::panel.
#pragma once

#include <functional>
#include <optional>

#include <QLabel>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidget>

#include "app/gui/tray_values.h"
#include "app/gui/updater.h"
#include "appearance/skin_backdrop.h"
#include "appearance/window_dressing.h"
#include "store/store.h"

class QHBoxLayout;

namespace bramwick {

namespace TrayValues {
// The opacity of the rating colour in the badge's capsule.
inline constexpr double badgeFill = 0.16;
// The badge's words over its capsule on `background` (the panel under it): the rating colour
// `tint`, darkened or lightened just enough to read at 4.5:1, as the pale capsule of a light skin
// leaves a light green or orange unreadable.
QColor badgeWords(const QColor& tint, const QColor& background);
} // namespace TrayValues

class TrayPanel : public SkinBackdrop {
    Q_OBJECT

  public:
    static constexpr int panelWidth = 320;

    // `now` is the clock its times are told against (tests and screenshots fix it); none is the
    // system's.
    TrayPanel(Store& store, Updater& updater, std::function<Date()> now = {},
              QWidget* parent = nullptr);

    bool confirmingClean() const { return confirmingClean_; }
    const TrayValues::Panel& shown() const { return shown_; }
    // Recomputes every section now (it happens by itself on the next turn of the event loop
    // after the store changes, while the panel is on screen).
    void refresh();
    // Shows symbol `name` on a label or button, in `colour` or else the skin's text colour,
    // and again in the new colours whenever the skin changes.
    void keepSymbol(QWidget* target, std::string name, std::optional<QColor> colour);
    // Where it opens (panelPosition): at the tray icon, else at the cursor, on a screen whose
    // free area is `screen`. It is placed there again whenever its size changes, so a panel
    // that grows while it is open (the quick clean's question, a report) stays on the screen.
    void setAnchor(std::optional<QRect> icon, std::optional<QPoint> cursor, QRect screen);

  signals:
    // Opens or fronts the main window.
    void mainWindowRequested();
    void settingsRequested();
    // Brings the application to the front.
    void activateRequested();
    void quitRequested();
    // Each time the panel shows.
    void appeared();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Anchor {
        std::optional<QRect> icon;
        std::optional<QPoint> cursor;
        QRect screen;
    };
    void place();
    // The panel's parts, top to bottom; each builder also keeps the part's changing widgets.
    void build();
    QHBoxLayout* buildHeader();
    QWidget* buildDiskSummary();
    // The quick clean: a page each for a clean under way, the first scan, the question and the
    // total with its button.
    QWidget* buildCleanSection();
    QWidget* buildProgressPage();
    QWidget* buildFirstScanPage();
    QWidget* buildConfirmPage();
    QWidget* buildTotalPage();
    QWidget* buildReportRow();
    QWidget* buildRunningRow();
    QWidget* buildAccessRow();
    QWidget* buildAutoCleanRow();
    QHBoxLayout* buildFooter();
    // As tall as its rows need at its fixed width, measured afresh.
    void fitHeight();
    void scheduleRefresh();
    // What the panel paints under `widget`'s centre: its backdrop, or the window colour.
    QColor backgroundUnder(const QWidget* widget);
    void setConfirming(bool confirming);
    struct KeptSymbol {
        QWidget* target;
        std::string name;
        std::optional<QColor> colour;
    };
    void recolour(const KeptSymbol& kept);

    Store& store_;
    Updater& updater_;
    std::function<Date()> now_;
    bool confirmingClean_ = false;
    bool refreshQueued_ = false;
    TrayValues::Panel shown_;
    std::vector<KeptSymbol> symbols_;
    std::optional<Anchor> anchor_;

    QLabel* badge_ = nullptr;
    QWidget* diskSummary_ = nullptr;
    QLabel* free_ = nullptr;
    QLabel* of_ = nullptr;
    QProgressBar* usage_ = nullptr;
    QLabel* caption_ = nullptr;
    QStackedWidget* clean_ = nullptr;
    QWidget* progressPage_ = nullptr;
    QLabel* progressText_ = nullptr;
    QWidget* firstScanPage_ = nullptr;
    QWidget* confirmPage_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* confirmCancel_ = nullptr;
    QWidget* totalPage_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* cleanAllSafe_ = nullptr;
    QWidget* reportRow_ = nullptr;
    QLabel* reportIcon_ = nullptr;
    QLabel* reportTitle_ = nullptr;
    QLabel* reportMessage_ = nullptr;
    QPushButton* runningRow_ = nullptr;
    QLabel* runningText_ = nullptr;
    QWidget* accessRow_ = nullptr;
    QWidget* autoCleanRow_ = nullptr;
    QLabel* autoCleanIcon_ = nullptr;
    QLabel* autoCleanText_ = nullptr;
    QToolButton* rescan_ = nullptr;
};

} // namespace bramwick
