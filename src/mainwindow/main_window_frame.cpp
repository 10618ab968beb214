// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/main_window_frame.h"

#include <utility>

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "appearance/screen_fitter.h"
#include "appearance/skin_backdrop.h"
#include "appearance/skin_scene.h"
#include "appearance/typography.h"
#include "base/edition.h"
#include "base/text.h"
#include "engine/health.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// A plain widget made a window is told to a screen reader as a pane inside one ("filler"): the
// main window says it is a window, as the desktop's own main windows do.
QAccessibleInterface* mainWindowAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(MainWindowFrame::staticMetaObject.className()) ||
        !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

std::string diskLine(const std::optional<Store::Disk>& disk) {
    if (!disk) return "The disk's figures could not be read yet.";
    return Text::byteCount(disk->available) + " free of " + Text::byteCount(disk->total) +
           " \u00b7 " + DiskHealths::title(DiskHealths::rate(*disk));
}

MainWindowFrame::MainWindowFrame(Store& store, QWidget* parent)
    : SkinBackdrop(parent), store_(store) {
    setObjectName(QStringLiteral("mainWindow"));
    static const bool told = [] {
        QAccessible::installFactory(mainWindowAccessible);
        return true;
    }();
    Q_UNUSED(told);
    setAutoFillBackground(true);
    SkinScene::attach(this);
    setWindowTitle(toQString(Edition::displayName));

    // On a screen smaller than the window's least size (a laptop at 1.25, a full-HD screen at
    // 2), the window takes the screen and its content scrolls, rather than running past the
    // screen's edges.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("mainWindowScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // No stop of its own for Tab: the keyboard goes to what it holds, which it scrolls to.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll_);
    page->setObjectName(QStringLiteral("mainWindowPage"));
    scroll_->setWidget(page);
    // Set after it is given to the area, which fills what it holds: the backdrop shows through.
    page->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto* column = new QVBoxLayout(page);
    column_ = column;
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    disk_ = new QLabel(page);
    disk_->setObjectName(QStringLiteral("mainDisk"));
    disk_->setTextFormat(Qt::PlainText);
    disk_->setFont(textFont(TextStyle::title2, QFont::Bold));
    column->addWidget(disk_);

    // Stand-in for the category list, which replaces it; it claims nothing it does not show.
    auto* placeholder =
        new QLabel(QStringLiteral("The category list is not part of this build yet."), page);
    placeholder->setObjectName(QStringLiteral("mainContent"));
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setForegroundRole(QPalette::PlaceholderText);
    content_ = placeholder;
    column->addWidget(content_, 1);

    connect(&store_, &Store::diskChanged, this, &MainWindowFrame::showDisk);
    showDisk();
    ScreenFitter::keep(this, {leastWidth, leastHeight});
}

void MainWindowFrame::showDisk() {
    if (disk_) disk_->setText(toQString(diskLine(store_.disk())));
}

void MainWindowFrame::setContent(QWidget* content) {
    QVBoxLayout* column = column_;
    // The layout hands back the item that held the old widget: it is ours to delete.
    delete column->replaceWidget(content_, content);
    delete content_;
    content_ = content;
    // Built elsewhere, it may have taken its sizes in another skin than this window's.
    announceSkin(content);
}

void MainWindowFrame::setTop(QWidget* top) {
    QVBoxLayout* column = column_;
    QWidget* old = top_ ? top_ : disk_;
    delete column->replaceWidget(old, top);
    delete old;
    disk_ = nullptr;
    top_ = top;
    announceSkin(top);
    // The top's blocks keep their own margins and reach the window's edges.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void MainWindowFrame::place() {
    if (placed_) return;
    placed_ = true;
    // Its least size, or the screen's free area when that is smaller, centred on it.
    const QRect area = ScreenFit::freeArea(this);
    resize(QSize(leastWidth, leastHeight).boundedTo(area.size()));
    const QRect centred(area.center() - QPoint(width() / 2, height() / 2), size());
    move(ScreenFit::keptOn(centred, area));
}

void MainWindowFrame::present() {
    place();
    if (std::exchange(docked_, false)) {
        showNormal();
        opened();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void MainWindowFrame::dock() {
    if (isVisible()) return; // open, or in the taskbar already
    docked_ = true;
    place();
    showMinimized();
}

void MainWindowFrame::undock() {
    if (!docked_) return;
    hide();
    docked_ = false;
}

void MainWindowFrame::opened() {
    shown_ = true;
    emit appeared();
}

void MainWindowFrame::showEvent(QShowEvent* event) {
    SkinBackdrop::showEvent(event);
    // The window manager's own unmapping (minimising) is not a close.
    if (event->spontaneous() || shown_ || docked_) return;
    opened();
}

void MainWindowFrame::hideEvent(QHideEvent* event) {
    SkinBackdrop::hideEvent(event);
    if (event->spontaneous() || !shown_) return;
    shown_ = false;
    emit disappeared();
}

void MainWindowFrame::changeEvent(QEvent* event) {
    SkinBackdrop::changeEvent(event);
    // Restored from the taskbar by the user: the window opens.
    if (event->type() == QEvent::WindowStateChange && docked_ && !isMinimized()) {
        docked_ = false;
        opened();
    }
}

void MainWindowFrame::paintEvent(QPaintEvent* event) {
    SkinBackdrop::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        emit firstPaint();
    }
}

} // namespace bramwick
