// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/working_overlay.h"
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
#include "appearance/spinner.h"
#include "appearance/window_dressing.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

// The parent must not be null: the constructor installs its event filter on the parent, and
// place() centres the box over it.
WorkingOverlay::WorkingOverlay(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName("workingOverlay");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* spinner = new Spinner;
    spinner->setObjectName("workingSpinner");
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = new SheetText(text, TextStyle::callout);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // The box starts hidden until setShown(true) is called.
    hide();
    // Watching the parent's events lets the box centre itself again whenever the parent is
    // resized.
    parent->installEventFilter(this);
}

void WorkingOverlay::setShown(bool shown) {
    setVisible(shown);
    if (shown) {
        // The box is placed and raised each time it is shown, so it sits centred above any sibling
        // that was added or resized while it was hidden.
        place();
        raise();
    }
}

bool WorkingOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Only the parent's resizes are acted on, and the event is still passed on, so the parent
    // handles it as usual.
    if (watched == parent() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void WorkingOverlay::place() {
    // adjustSize comes first so that the centring uses the layout's real size; for example, a
    // 200×80 box over a 620×460 parent lands at (210, 190).
    adjustSize();
    auto* over = parentWidget();
    move((over->width() - width()) / 2, (over->height() - height()) / 2);
}

void WorkingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The rect is inset by half a pixel so the one-pixel outline falls inside the widget instead
    // of being clipped at its edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill = palette().color(QPalette::Window);
    // The fill is a nearly opaque window colour with a faint outline in the text colour, so the
    // box follows the palette in both light and dark skins.
    fill.setAlphaF(0.94f);
    painter.fillPath(path, fill);
    QColor line = palette().color(QPalette::Text);
    line.setAlphaF(0.12f);
    painter.setPen(line);
    painter.drawPath(path);
}

} // namespace bramwick
