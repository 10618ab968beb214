// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/keyboard_menus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace bramwick {

namespace {

class KeyboardMenus : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) return false;
        // A key goes to every widget up the chain: it is answered where it lands first.
        if (watched != QApplication::focusWidget()) return false;
        // An open menu keeps its keys.
        if (QApplication::activePopupWidget()) return false;
        auto* focus = static_cast<QWidget*>(watched);
        if (!key->isAutoRepeat() && focus->isEnabled()) {
            // Where the Menu key puts it: at the text cursor of a field, the current row of a
            // list, the middle of a button.
            const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at),
                                      key->modifiers());
            QApplication::sendEvent(focus, &request);
        }
        return true;
    }
};

} // namespace

void installKeyboardMenus() {
    static KeyboardMenus* installed = nullptr;
    if (installed) return;
    installed = new KeyboardMenus(qApp);
    qApp->installEventFilter(installed);
}

} // namespace bramwick
