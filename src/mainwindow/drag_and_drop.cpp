// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/drag_and_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include "mainwindow/drop_hover.h"
#include "mainwindow/list_values.h"
#include "store/to_qstring.h"

namespace bramwick {

std::unique_ptr<QMimeData> categoryMime(const CleanupCategory& category) {
    auto payload = ListValues::dragPayload(category);
    if (!payload) return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setText(toQString(*payload));
    return mime;
}

bool handleDragEvent(QEvent* event, std::optional<Level> level, Store& store, DropHover& hover) {
    const bool accepts = ListValues::acceptsDrop(level);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events both arrive as QDragMoveEvent, since QDragEnterEvent derives from
        // it. A target that takes nothing, or a drag carrying no text, is ignored but still
        // reported as handled.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!accepts || !drag->mimeData()->hasText()) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        // Only entering sets the hover; later moves over the same target leave it alone.
        if (event->type() == QEvent::DragEnter) hover.set(level);
        return true;
    }
    case QEvent::DragLeave:
        // The level is read only when `accepts` is true, which relies on acceptsDrop refusing a
        // target of no level. The hover is cleared only if it still names this target's level, so
        // a neighbour entered first keeps its outline.
        if (accepts) hover.set(ListValues::afterLeave(hover.level(), *level));
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!accepts || !drop->mimeData()->hasText()) {
            drop->ignore();
            return true;
        }
        // The ids are read from the text before the hover is cleared and the action accepted, so
        // the store gets them in one move.
        const auto ids = ListValues::droppedIds(drop->mimeData()->text().toStdString());
        hover.set(ListValues::afterLeave(hover.level(), *level));
        drop->acceptProposedAction();
        // Accepted whatever the ids were: unknown and review-only ones are the store's to skip.
        store.move(ids, *level);
        return true;
    }
    default:
        return false;
    }
}

} // namespace bramwick
