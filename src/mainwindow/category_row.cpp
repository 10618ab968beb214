// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/category_row.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "appearance/button_style.h"
#include "appearance/elided_label.h"
#include "appearance/focus_ring.h"
#include "appearance/icons.h"
#include "appearance/line_limited_label.h"
#include "appearance/progress.h"
#include "appearance/skin_cleaning_bar.h"
#include "appearance/skin_icon.h"
#include "appearance/skin_sweep.h"
#include "appearance/symbol_button.h"
#include "appearance/tiles.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "mainwindow/drop_hover.h"
#include "mainwindow/info_button.h"
#include "mainwindow/move_menu.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// Sets a text only when it differs: a label or button given the same text again still
// recomputes its size.
template <typename W> void setText(W* widget, const QString& text) {
    if (widget->text() != text) widget->setText(text);
}

} // namespace

CategoryRow::CategoryRow(Store& store, DropHover& hover, QWidget* parent)
    : QWidget(parent), store_(store), hover_(hover) {
    auto* outer = new QVBoxLayout(this);
    // The plate is inset 10 from the row's sides; the content sits inside it.
    outer->setContentsMargins(20, 8, 20, 8);
    outer->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(14);
    outer->addLayout(line);

    iconSlot_ = new QWidget(this);
    auto* iconLayout = new QHBoxLayout(iconSlot_);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    line->addWidget(iconSlot_);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    levelIcon_ = new LevelIcon(this);
    // The name takes the room the row can spare and no more; a longer one is cut, so the size
    // and the buttons stay in the window.
    name_ = new ElidedLabel(this, "name");
    name_->setFont(textFont(TextStyle::headline));
    info_ = new InfoButton(this);
    badge_ = plainLabel(this, "badge");
    badge_->setFont(textFont(TextStyle::caption2, QFont::DemiBold));
    badge_->setContentsMargins(6, 2, 6, 2);
    badge_->setStyleSheet("QLabel#badge { color: rgb(175, 82, 222); "
                          "background: rgba(175, 82, 222, 38); border-radius: 8px; }");
    badge_->hide();
    top->addWidget(levelIcon_);
    top->addWidget(name_);
    top->addWidget(info_);
    top->addWidget(badge_);
    top->addStretch(1);
    text->addLayout(top);
    summary_ = new LineLimitedLabel(2, this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setFont(textFont(TextStyle::caption));
    text->addWidget(summary_);
    line->addLayout(text, 1);
    line->addSpacing(12);

    auto* sizeBox = new QWidget(this);
    sizeBox->setFixedWidth(80);
    auto* sizeLayout = new QHBoxLayout(sizeBox);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addStretch(1);
    busy_ = new Spinner(sizeBox);
    busy_->setObjectName("busy");
    size_ = plainLabel(sizeBox, "size");
    size_->setFont(textFont(TextStyle::callout, QFont::DemiBold));
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeLayout->addWidget(busy_);
    sizeLayout->addWidget(size_);
    line->addWidget(sizeBox);

    rescan_ = new SymbolButton("arrow.clockwise", 15, this);
    rescan_->setObjectName("rescan");
    rescan_->setToolTip("Rescan");
    rescan_->setAccessibleName("Rescan");
    line->addWidget(rescan_);
    details_ = new QPushButton("Details", this);
    details_->setObjectName("details");
    skinPill(details_, false, false);
    line->addWidget(details_);
    actionSlot_ = new QWidget(this);
    auto* slotLayout = new QHBoxLayout(actionSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    action_ = new QPushButton(actionSlot_);
    action_->setObjectName("action");
    slotLayout->addWidget(action_, 0, Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(actionSlot_);

    cleaningBar_ = new SkinCleaningBar(this);
    cleaningBar_->setObjectName("cleaning-bar");
    auto* barLine = new QHBoxLayout;
    // Starts under the text column.
    barLine->setContentsMargins(50, 0, 4, 0);
    barLine->addWidget(cleaningBar_);
    outer->addLayout(barLine);
    cleaningBar_->hide();

    sweep_ = new SkinSweep(this);
    sweep_->setObjectName("sweep");
    sweep_->hide();

    // Return presses a focused button of the row as Space does.
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{info_, rescan_, details_, action_})
        button->installEventFilter(this);

    connect(rescan_, &QToolButton::clicked, this, [this] {
        // The scan runs to its end on its own; the row shows its progress from the store.
        auto scanning = store_.scan(category_);
        Q_UNUSED(scanning);
    });
    connect(details_, &QAbstractButton::clicked, this,
            [this] { emit detailsRequested(category_); });
    connect(action_, &QAbstractButton::clicked, this, [this] {
        if (values_.slot == ListValues::Row::Slot::open) {
            if (category_.managedBy) store_.openApp(*category_.managedBy);
        } else {
            emit cleanRequested(category_);
        }
    });
}

void CategoryRow::show(const CleanupCategory& category, const Store::CategoryState* state,
                       Skin look, std::optional<Level> dropLevel) {
    std::string opens;
    if (category.managedBy)
        if (auto installed = store_.managingApp(*category.managedBy)) opens = installed->name;
    auto values =
        ListValues::row(category, state, look == Skin::classic, store_.unusedAppDays(), opens);
    if (shown_ && values == values_ && look == look_ && dropLevel == dropLevel_ &&
        category == category_)
        return;
    shown_ = true;
    values_ = std::move(values);
    category_ = category;
    look_ = look;
    dropLevel_ = dropLevel;
    apply();
}

void CategoryRow::apply() {
    using Size = ListValues::Row::Size;
    // Palettes and button looks cost a restyle of the widget: set only what changed, so a row
    // that only changed its size or state during a scan is cheap to redraw.
    const bool newLook = appliedLook_ != look_;
    appliedLook_ = look_;
    if (objectName().isEmpty()) setObjectName(toQString("row-" + category_.id));
    setAccessibleName(toQString(category_.name));
    if (acceptDrops() != ListValues::acceptsDrop(dropLevel_))
        setAcceptDrops(ListValues::acceptsDrop(dropLevel_));

    if (!icon_ || iconSymbol_ != category_.symbol) {
        delete icon_;
        icon_ = new SkinIcon(toQString(category_.symbol), std::nullopt, 36, iconSlot_);
        icon_->setObjectName("symbol");
        iconSlot_->layout()->addWidget(icon_);
        iconSymbol_ = category_.symbol;
    }
    levelIcon_->show(values_.level, look_);
    name_->setFullText(toQString(category_.name));
    info_->setCategory(category_, look_);
    badge_->setVisible(values_.badge.has_value());
    setText(badge_, toQString(values_.badge.value_or("")));
    badge_->setToolTip(toQString(values_.badgeHelp));
    summary_->setFullText(toQString(values_.summary));
    if (newLook) {
        setTextColor(name_, Skins::palette(look_).listText);
        setTextColor(summary_, Skins::palette(look_).listSecondaryText);
        rescan_->setLook(look_);
    }

    busy_->setVisible(values_.size == Size::progress);
    size_->setVisible(values_.size != Size::progress);
    setText(size_, toQString(values_.sizeText));
    const bool primary = values_.size == Size::total;
    if (newLook || primary != sizePrimary_) {
        setTextColor(size_, primary ? Skins::palette(look_).listText
                                    : Skins::palette(look_).listSecondaryText);
        sizePrimary_ = primary;
    }

    // A control turned off while it has the keyboard hands it to the next one Qt finds, in
    // another row: it stays in this one.
    QWidget* focused = QApplication::focusWidget();
    const bool focusedHere = focused && isAncestorOf(focused);
    rescan_->setEnabled(values_.rescanEnabled);
    details_->setEnabled(values_.detailsEnabled);
    details_->setAccessibleName(toQString("Details of " + category_.name));
    setText(action_, literalButtonText(toQString(values_.slotLabel)));
    action_->setToolTip(toQString(values_.slotHelp));
    action_->setAccessibleName(toQString(values_.slotLabel + " " + category_.name));
    action_->setEnabled(values_.slotEnabled);
    if (focusedHere && !focused->hasFocus()) focusNearest(focused, this);
    if (newLook || prominent_ != values_.slotProminent) {
        skinPill(action_, values_.slotProminent, false);
        prominent_ = values_.slotProminent;
    }
    if (newLook) {
        // The slot keeps the room of the prominent Clean with its glow, so rows with a pill in
        // it are as tall as the rest and their sizes line up.
        actionSlot_->setMinimumSize(look_ == Skin::classic
                                        ? QSize(0, 0)
                                        : buttonSize(ButtonLook::prominent, false, "Clean", false));
    }

    cleaningBar_->setVisible(values_.cleaningBar);
    sweep_->setVisible(values_.sweep);
    if (values_.sweep) sweep_->raise();
    update();
}

void CategoryRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Over the plate, whose corners it follows.
    sweep_->setGeometry(rect().adjusted(10, 2, -10, -2));
}

QMenu* CategoryRow::contextMenu(QWidget* parent) {
    return buildMoveMenu(
        store_, category_, [this](const std::string& path) { emit showFolderRequested(path); },
        parent);
}

bool CategoryRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            if (!key->isAutoRepeat() && button->isEnabled()) button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool CategoryRow::event(QEvent* event) {
    if (dropLevel_ && handleDragEvent(event, dropLevel_, store_, hover_)) return true;
    return QWidget::event(event);
}

void CategoryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (look_ == Skin::classic)
        paintRowSeparator(painter, QRectF(rect()), palette());
    else
        paintRowPlate(painter, QRectF(rect()), look_);
}

void CategoryRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void CategoryRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - *pressAt_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    pressAt_.reset();
    auto mime = categoryMime(category_);
    if (!mime) return; // review-only categories stay where they are
    auto* drag = new QDrag(this);
    drag->setMimeData(mime.release());
    drag->setPixmap(grab().scaledToWidth(std::min(width(), 360), Qt::SmoothTransformation));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void CategoryRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu(this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    dressPopup(menu, this);
    menu->popup(event->globalPos());
}

} // namespace bramwick
