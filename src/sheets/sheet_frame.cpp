// SPDX-License-Identifier: GPL-3.0-or-later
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

QPushButton* sheetButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setDefault(false);
    // Never narrower than its text: a row short of room widens its sheet instead.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

QScrollArea* sheetRowList(QWidget* sheet, const QString& objectName, QVBoxLayout** rows) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No stop of Tab's own, nameless and unmarked: Tab goes through the rows' buttons, which
    // it scrolls into view, and the page keys pressed on one scroll the list.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* holder = new QWidget;
    *rows = new QVBoxLayout(holder);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(0);
    scroll->setWidget(holder);
    dressScrollArea(scroll, skinOf(sheet));
    return scroll;
}

} // namespace bramwick
