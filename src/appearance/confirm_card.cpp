// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/confirm_card.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "appearance/button_style.h"
#include "appearance/focus_ring.h"
#include "appearance/labels.h"
#include "appearance/skin_backdrop.h"
#include "appearance/tiles.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"

namespace bramwick {

// Only the Active and Inactive groups take the tint.
void tintButton(QPushButton* button, bool dangerous) {
    const QColor tint = tintFill(dangerous);
    QPalette palette = button->palette();
    // A disabled button keeps the style's disabled look.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, tint);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(palette);
    button->setProperty("tint", dangerous ? "red" : "green");
}

// Builds a fixed-width card with a title, an optional message and Cancel beside the confirm
// button. Its height is fitted to the wrapped text.
ConfirmCard::ConfirmCard(const QString& title, const QString& message, const QString& confirmLabel,
                         bool dangerous, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("confirmCard"));
    setFixedWidth(cardWidth);
    setFocusPolicy(Qt::StrongFocus);
    // The translucent background lets paintEvent draw rounded corners and the frosted body with
    // nothing painted behind them.
    setAttribute(Qt::WA_TranslucentBackground);
    // The card takes the focus when it opens: a screen reader then says what it asks.
    setAccessibleName(title);
    setAccessibleDescription(message);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    // Names and paths are data, never markup.
    auto* titleLabel = title_ = wrappingLabel(this, "confirmTitle");
    setWrappingText(titleLabel, title);
    titleLabel->setFont(textFont(TextStyle::headline));
    column->addWidget(titleLabel);

    // With an empty message no label is made, and setMessage then has nothing to change.
    if (!message.isEmpty()) {
        auto* messageLabel = message_ = wrappingLabel(this, "confirmMessage");
        setWrappingText(messageLabel, message);
        messageLabel->setForegroundRole(QPalette::PlaceholderText);
        messageLabel->setFont(textFont(TextStyle::callout));
        column->addWidget(messageLabel);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("confirmCancel"));
    confirmButton_ = new QPushButton(literalButtonText(confirmLabel), this);
    confirmButton_->setObjectName(QStringLiteral("confirmAction"));
    // Inside a dialog, being the default makes Return confirm when no button has focus.
    confirmButton_->setDefault(true);
    tintButton(confirmButton_, dangerous);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(confirmButton_);
    column->addLayout(buttons);

    // Return presses the focused button itself, inside a dialog or not: outside one Cancel is
    // no default button, and the key would reach the card, which confirms.
    for (QPushButton* button : {cancelButton_, confirmButton_})
        button->installEventFilter(this);
    // Button clicks come out as the card's own signals, the same ones the Escape and Return keys
    // emit.
    connect(cancelButton_, &QPushButton::clicked, this, &ConfirmCard::cancelled);
    connect(confirmButton_, &QPushButton::clicked, this, &ConfirmCard::confirmed);

    fitHeight();

    // A zero offset spreads the blurred shadow evenly on every side.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.33f));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
}

void ConfirmCard::setTitle(const QString& title) {
    // It returns early when the label's accessible name already equals the new title, skipping the
    // text change and refit.
    if (title_->accessibleName() == title) return;
    setWrappingText(title_, title);
    setAccessibleName(title);
    fitHeight();
}

void ConfirmCard::setMessage(const QString& message) {
    // A card built without a message cannot gain one here.
    if (!message_ || message_->accessibleName() == message) return;
    setWrappingText(message_, message);
    setAccessibleDescription(message);
    fitHeight();
}

void ConfirmCard::fitHeight() {
    // Wrapped lines need the height they take at the card's width, whatever layout holds it.
    layout()->activate();
    setFixedHeight(layout()->totalHeightForWidth(cardWidth));
}

bool ConfirmCard::event(QEvent* event) {
    // The base class handles the event first, so a new font or style is already in place when the
    // height is refitted.
    bool handled = QFrame::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::Show)
        fitHeight();
    return handled;
}

bool ConfirmCard::focusNextPrevChild(bool next) {
    moveFocusRound(this, {cancelButton_, confirmButton_}, next);
    // Returning true keeps Tab cycling between the two buttons, never leaving the card.
    return true;
}

bool ConfirmCard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == cancelButton_ || watched == confirmButton_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* button = static_cast<QPushButton*>(watched);
            if (button->isEnabled()) button->click();
            // The key is consumed even on a disabled button, so it cannot fall through to the
            // card's keyPressEvent and confirm.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ConfirmCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        emit cancelled();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return confirms only while the confirm button is enabled; the key is taken either way.
        if (confirmButton_->isEnabled()) emit confirmed();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void ConfirmCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    Skin skin = skinOf(this);
    if (skin == Skin::classic) {
        // The desktop has no translucent material: an opaque window-coloured card.
        QPainterPath path;
        path.addRoundedRect(shape, radius, radius);
        painter.fillPath(path, palette().color(QPalette::Window));
        return;
    }
    // The skins' frosted card, showing the window's backdrop blurred through it.
    TileBackground background;
    // Without a backdrop beneath, the background keeps its defaults. shapeOrigin places the card
    // in the backdrop's coordinates, so the blurred image lines up with what lies behind.
    if (SkinBackdrop* backdrop = SkinBackdrop::under(parentWidget())) {
        background.frosted = &backdrop->frosted();
        background.shapeOrigin = mapTo(backdrop, QPoint(0, 0));
    }
    paintTileBody(painter, shape, radius, skin, std::nullopt, background);
    paintTileBorder(painter, shape, radius, skin);
}

} // namespace bramwick
