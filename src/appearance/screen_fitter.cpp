// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/screen_fitter.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

namespace bramwick {

ScreenFit::Sizes ScreenFit::sizes(QSize needs, QSize wanted, QSize room) {
    const QSize most = room.expandedTo({1, 1});
    const QSize least = needs.boundedTo(most);
    return {least, most, wanted.expandedTo(least).boundedTo(most)};
}

QPoint ScreenFit::keptOn(const QRect& frame, const QRect& screen) {
    auto kept = [](int at, int length, int start, int room) {
        return std::clamp(at, start, std::max(start, start + room - length));
    };
    return {kept(frame.x(), frame.width(), screen.x(), screen.width()),
            kept(frame.y(), frame.height(), screen.y(), screen.height())};
}

QRect ScreenFit::freeArea(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
}

ScreenFitter* ScreenFitter::keep(QWidget* window, QSize minimum) {
    auto* fitter = new ScreenFitter(window, minimum);
    window->installEventFilter(fitter);
    fitter->fit();
    return fitter;
}

ScreenFitter::ScreenFitter(QWidget* window, QSize minimum)
    : QObject(window), window_(window), minimum_(minimum) {}

void ScreenFitter::setMinimum(QSize minimum) {
    minimum_ = minimum;
    fit();
}

bool ScreenFitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!wanted_.isValid()) wanted_ = window_->size();
        fit();
        break;
    case QEvent::Resize:
        // Made larger or smaller by the user (or the window manager), not by fitting.
        if (window_->isVisible() && !fitting_ && !window_->isMaximized() &&
            !window_->isFullScreen())
            wanted_ = window_->size();
        fit();
        break;
    case QEvent::LayoutRequest:
    case QEvent::ScreenChangeInternal: // moved to another screen: its room is that one's
        fit();
        break;
    default:
        break;
    }
    return false;
}

void ScreenFitter::fit() {
    // A window given a least size of its own no longer takes its layout's: it keeps both, the
    // larger of each. The layout's counts each wrapped label as one line; the least height it
    // needs at the width it gets counts all of them.
    QLayout* layout = window_->layout();
    if (fitting_) return;
    fitting_ = true;
    const QRect free = ScreenFit::freeArea(window_);
    // The window manager's frame, once the window has one.
    const QSize frame = window_->isVisible()
                            ? (window_->frameGeometry().size() - window_->size()).expandedTo({0, 0})
                            : QSize(0, 0);
    const QSize room = free.size() - frame;
    const QSize wanted = wanted_.isValid() ? wanted_ : window_->size();
    const int leastWidth =
        std::max(minimum_.width(), layout ? layout->totalMinimumSize().width() : 0);
    const int width = std::min(std::max(wanted.width(), leastWidth), room.width());
    const int leastHeight =
        std::max(minimum_.height(), layout ? layout->totalMinimumHeightForWidth(width) : 0);
    const ScreenFit::Sizes fit = ScreenFit::sizes({leastWidth, leastHeight}, wanted, room);
    if (window_->maximumSize() != fit.most) window_->setMaximumSize(fit.most);
    if (window_->minimumSize() != fit.least) window_->setMinimumSize(fit.least);
    if (window_->isVisible() && !window_->isMaximized() && !window_->isFullScreen()) {
        if (window_->size() != fit.size) window_->resize(fit.size);
        const QPoint at = ScreenFit::keptOn(window_->frameGeometry(), free);
        if (at != window_->frameGeometry().topLeft()) window_->move(at);
    }
    fitting_ = false;
}

} // namespace bramwick
