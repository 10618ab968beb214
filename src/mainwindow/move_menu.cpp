// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/move_menu.h"

#include "mainwindow/list_values.h"
#include "store/to_qstring.h"

namespace bramwick {

QMenu* buildMoveMenu(Store& store, const CleanupCategory& category,
                     const std::function<void(const std::string&)>& showFolder, QWidget* parent) {
    // The entries come from ListValues. When there are none, the caller gets null rather than an
    // empty menu to show.
    const auto entries = ListValues::moveMenu(category);
    if (entries.empty()) return nullptr;
    // The menu is a child of `parent`, so Qt deletes it with the parent. Each action is connected
    // with the menu as context, so its lambda goes away when the menu does.
    auto* menu = new QMenu(parent);
    menu->setObjectName("move-menu");
    // The "Move To" submenu is made on the first moveTo entry only, so a category without one has
    // no empty submenu. Every later moveTo entry joins that same submenu.
    QMenu* moveTo = nullptr;
    // The lambdas hold the store pointer and copies of the category's fields, never the `category`
    // reference, which need not outlive the menu.
    Store* target = &store;
    for (const auto& entry : entries) {
        QAction* action = nullptr;
        switch (entry.kind) {
        case ListValues::MenuEntry::Kind::moveTo: {
            if (!moveTo) {
                moveTo = menu->addMenu(ListValues::moveToTitle);
                moveTo->setObjectName("move-to");
                moveTo->menuAction()->setObjectName("move-to");
            }
            action = moveTo->addAction(toQString(entry.label));
            // The level is read out here so each lambda keeps its own copy. A moveTo entry must
            // carry a level.
            const Level level = *entry.level;
            QObject::connect(action, &QAction::triggered, menu,
                             [target, id = category.id, level] { target->move({id}, level); });
            break;
        }
        case ListValues::MenuEntry::Kind::moveBack:
            action = menu->addAction(toQString(entry.label));
            QObject::connect(action, &QAction::triggered, menu,
                             [target, id = category.id] { target->moveBack(id); });
            break;
        case ListValues::MenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        case ListValues::MenuEntry::Kind::showFolder:
            action = menu->addAction(toQString(entry.label));
            QObject::connect(action, &QAction::triggered, menu,
                             [showFolder, path = category.customFolder.value_or("")] {
                                 if (showFolder) showFolder(path);
                             });
            break;
        case ListValues::MenuEntry::Kind::removeFolder:
            action = menu->addAction(toQString(entry.label));
            QObject::connect(action, &QAction::triggered, menu,
                             [target, category] { target->removeCustomFolder(category); });
            break;
        }
        // A separator leaves `action` null and gets no name or enabled state. Every other entry
        // takes its object name and enabled flag from the entry.
        if (action) {
            action->setObjectName(toQString(entry.objectName));
            action->setEnabled(entry.enabled);
        }
    }
    return menu;
}

} // namespace bramwick
