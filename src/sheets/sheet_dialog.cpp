// SPDX-License-Identifier: GPL-3.0-or-later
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
    : QDialog(parent), content_(content) {
    // Window-modal blocks only the parent's window, and with open() in presentSheet no nested
    // event loop runs. WA_DeleteOnClose frees the dialog when it closes, and with it the content,
    // which ends up as a child of the backdrop, so no pointer to either should be kept past
    // closing.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(minimum);
    auto* layout = new QVBoxLayout(this);
    // With zero margins the backdrop fills the whole dialog, and the content sits on the backdrop
    // rather than on the dialog itself.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new SkinBackdrop;
    layout->addWidget(backdrop);
    auto* inner = new QVBoxLayout(backdrop);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(content);
    SkinScene::attach(this);
    // ScreenFitter is given the same minimum the dialog was just set to.
    ScreenFitter::keep(this, minimum);
}

void SheetDialog::reject() {
    // The property is read on every call, so the content can set and clear it as its work starts
    // and ends; a property never set converts to false, so such a sheet closes normally.
    if (content_->property("keepOpen").toBool()) return;
    QDialog::reject();
}

SheetDialog* presentSheet(QWidget* parent, QWidget* content, QSize minimum) {
    // open() returns at once; the pointer returned is valid only until the sheet closes.
    auto* dialog = new SheetDialog(parent, content, minimum);
    // The title of the sheet's window is its heading, which its content says: what a screen
    // reader names the sheet by.
    dialog->setWindowTitle(content->windowTitle());
    dialog->open();
    return dialog;
}

void closeSheet(QWidget* widget) {
    // window() gives the top-level widget; outside a sheet the cast yields null and nothing
    // happens.
    if (auto* dialog = qobject_cast<SheetDialog*>(widget->window())) dialog->close();
}

} // namespace bramwick
