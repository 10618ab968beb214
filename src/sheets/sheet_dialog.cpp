#include "sheets/sheet_dialog.h"
#include "sheets/sheet_frame.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "appearance/icons.h"
#include "appearance/labels.h"
#include "appearance/skin.h"
#include "appearance/skin_backdrop.h"
#include "appearance/skin_scene.h"
#include "appearance/spinner.h"
#include "appearance/window_dressing.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

SheetDialog::SheetDialog(QWidget* parent, QWidget* content, QSize minimum)
    : QDialog(parent), content_(content), minimum_(minimum) {
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new SkinBackdrop;
    layout->addWidget(backdrop);
    auto* inner = new QVBoxLayout(backdrop);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(content);
    SkinScene::attach(this);
    fitSize();
}

bool SheetDialog::event(QEvent* event) {
    const bool result = QDialog::event(event);
    switch (event->type()) {
    case QEvent::Show:
        if (!wanted_.isValid()) wanted_ = size();
        fitSize();
        break;
    case QEvent::Resize:
        // Made larger or smaller by the user (or the window manager), not by fitting.
        if (isVisible() && !fitting_) wanted_ = size();
        fitSize();
        break;
    case QEvent::LayoutRequest:
    case QEvent::ScreenChangeInternal: // moved to another screen: its room is that one's
        fitSize();
        break;
    default:
        break;
    }
    return result;
}

void SheetDialog::fitSize() {
    // A window given a least size of its own no longer takes its layout's: it keeps both, the
    // larger of each. The layout's counts each wrapped label as one line; the least height it
    // needs at the width it gets counts all of them.
    if (!layout() || fitting_) return;
    fitting_ = true;
    const QScreen* screen = this->screen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    // The window manager's frame, once the window has one.
    const QSize frame =
        isVisible() ? (frameGeometry().size() - size()).expandedTo({0, 0}) : QSize(0, 0);
    const QSize room = free.size() - frame;
    const QSize wanted = wanted_.isValid() ? wanted_ : size();
    const int leastWidth = std::max(minimum_.width(), layout()->totalMinimumSize().width());
    const int width = std::min(std::max(wanted.width(), leastWidth), room.width());
    const int leastHeight =
        std::max(minimum_.height(), layout()->totalMinimumHeightForWidth(width));
    const SheetFit::Sizes fit = SheetFit::sizes({leastWidth, leastHeight}, wanted, room);
    if (maximumSize() != fit.most) setMaximumSize(fit.most);
    if (minimumSize() != fit.least) setMinimumSize(fit.least);
    if (isVisible()) {
        if (size() != fit.size) resize(fit.size);
        const QPoint at = SheetFit::keptOn(frameGeometry(), free);
        if (at != frameGeometry().topLeft()) move(at);
    }
    fitting_ = false;
}

void SheetDialog::reject() {
    if (content_->property("keepOpen").toBool()) return;
    QDialog::reject();
}

SheetFit::Sizes SheetFit::sizes(QSize needs, QSize wanted, QSize room) {
    const QSize most = room.expandedTo({1, 1});
    const QSize least = needs.boundedTo(most);
    return {least, most, wanted.expandedTo(least).boundedTo(most)};
}

QPoint SheetFit::keptOn(const QRect& frame, const QRect& screen) {
    auto kept = [](int at, int length, int start, int room) {
        return std::clamp(at, start, std::max(start, start + room - length));
    };
    return {kept(frame.x(), frame.width(), screen.x(), screen.width()),
            kept(frame.y(), frame.height(), screen.y(), screen.height())};
}

SheetDialog* presentSheet(QWidget* parent, QWidget* content, QSize minimum) {
    auto* dialog = new SheetDialog(parent, content, minimum);
    // The title of the sheet's window is its heading, which its content says: what a screen
    // reader names the sheet by.
    dialog->setWindowTitle(content->windowTitle());
    dialog->open();
    return dialog;
}

void closeSheet(QWidget* widget) {
    if (auto* dialog = qobject_cast<SheetDialog*>(widget->window())) dialog->close();
}

} // namespace bramwick
