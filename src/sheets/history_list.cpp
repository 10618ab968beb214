// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/history_list.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QAbstractListModel>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include "appearance/focus_mark.h"
#include "appearance/skin.h"
#include "appearance/tiles.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "sheets/sheet_values.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

enum Role { titleRole = Qt::UserRole + 1, dateRole, detailRole };

// The store's log as rows, read where it lies (never copied). The store tells only that its log
// changed: records put in front are inserted as rows, any other change resets the list.
class HistoryModel : public QAbstractListModel {
  public:
    HistoryModel(Store& store, QObject* parent) : QAbstractListModel(parent), store_(store) {
        remember();
        connect(&store_, &Store::logChanged, this, &HistoryModel::follow);
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= store_.log().size())
            return {};
        const CleanupRecord& record = store_.log()[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case titleRole:
            return toQString(record.title);
        case dateRole:
            return toQString(SheetValues::abbreviatedDate(record.date));
        case detailRole:
            return toQString(record.detail);
        case Qt::AccessibleTextRole: {
            QString said = toQString(record.title) + QStringLiteral(", ") +
                           toQString(SheetValues::abbreviatedDate(record.date));
            if (!record.detail.empty()) said += QStringLiteral(", ") + toQString(record.detail);
            return said;
        }
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

  private:
    void remember() {
        const auto& log = store_.log();
        shown_ = log.size();
        first_ = log.empty() ? std::string() : log.front().id;
    }

    void follow() {
        const auto& log = store_.log();
        const std::size_t added = log.size() > shown_ ? log.size() - shown_ : 0;
        // The rows shown are still there, behind the new ones.
        const bool inFront = added > 0 && (shown_ == 0 || log[added].id == first_);
        if (inFront) {
            beginInsertRows({}, 0, static_cast<int>(added) - 1);
            remember();
            endInsertRows();
        } else if (added > 0 || log.size() != shown_ ||
                   (!log.empty() && log.front().id != first_)) {
            beginResetModel();
            remember();
            endResetModel();
        }
    }

    Store& store_;
    std::size_t shown_ = 0;
    std::string first_; // the id of the first row shown
};

// A row as the skins draw it: a plate (nightfall, hibernia) or a separator (classic), the title
// in the headline style and the date beside it, and the detail below, both wrapped.
class HistoryDelegate : public QStyledItemDelegate {
  public:
    explicit HistoryDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const Parts parts = layOut(index, view_->viewport()->width());
        return {view_->viewport()->width(), parts.height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Skin skin = skinOf(view_);
        const QPalette palette = view_->window()->palette();
        painter->save();
        if (skin == Skin::classic)
            paintRowSeparator(*painter, option.rect, palette);
        else
            paintRowPlate(*painter, option.rect, skin);
        const QColor primary = palette.color(QPalette::WindowText);
        const QColor secondary = Skins::palette(skin, palette).secondaryText;
        const Parts parts = layOut(index, option.rect.width());
        const QPoint at = option.rect.topLeft();
        draw(*painter, parts.title.translated(at), textFont(TextStyle::headline), primary,
             index.data(titleRole).toString());
        // The date is never wrapped: its box is as wide as it is.
        draw(*painter, parts.date.translated(at).adjusted(0, 0, 1, 0), textFont(TextStyle::body),
             secondary, index.data(dateRole).toString());
        draw(*painter, parts.detail.translated(at), textFont(TextStyle::caption), secondary,
             index.data(detailRole).toString());
        if (option.state & QStyle::State_HasFocus && showsFocusMark(view_)) {
            // Where the keyboard is, within the list: the skin's mark round the record.
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath outline;
            outline.addRoundedRect(QRectF(option.rect).adjusted(11, 3, -11, -3), 11, 11);
            paintFocusMark(*painter, outline, focusMarkColour(view_));
        }
        painter->restore();
    }

  private:
    struct Parts {
        QRect title, date, detail; // within the row
        int height = 0;
    };

    // `text` wrapped to `width` at word boundaries, and within a word longer than the line (a
    // path with no space) where the line ends, as the sheets' labels wrap.
    static std::unique_ptr<QTextLayout> wrapped(const QString& text, const QFont& font, int width) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return layout;
    }

    static int wrappedHeight(const QString& text, const QFont& font, int width) {
        return static_cast<int>(std::ceil(wrapped(text, font, width)->boundingRect().height()));
    }

    static void draw(QPainter& painter, const QRect& box, const QFont& font, const QColor& colour,
                     const QString& text) {
        if (text.isEmpty()) return;
        painter.setPen(colour);
        wrapped(text, font, box.width())->draw(&painter, box.topLeft());
    }

    // Where each text goes in a row `width` wide: the title as tall as it wraps, the date at
    // its right, centred beside it, the detail below.
    Parts layOut(const QModelIndex& index, int width) const {
        Parts parts;
        const int inner = std::max(width - 2 * HistoryList::sideMargin, 40);
        const QFontMetrics title(textFont(TextStyle::headline));
        const QFontMetrics date(textFont(TextStyle::body));
        const QFontMetrics detail(textFont(TextStyle::caption));
        const QString dateText = index.data(dateRole).toString();
        const int dateWidth = date.horizontalAdvance(dateText);
        const int titleWidth = std::max(inner - dateWidth - 6, 20);
        const int titleHeight = std::max(wrappedHeight(index.data(titleRole).toString(),
                                                       textFont(TextStyle::headline), titleWidth),
                                         title.height());
        int y = HistoryList::endMargin;
        parts.title = QRect(HistoryList::sideMargin, y, titleWidth, titleHeight);
        const int dateTop = y + std::max(0, (titleHeight - date.height()) / 2);
        parts.date =
            QRect(HistoryList::sideMargin + inner - dateWidth, dateTop, dateWidth, date.height());
        y += std::max(titleHeight, date.height());
        const QString detailText = index.data(detailRole).toString();
        if (!detailText.isEmpty()) {
            y += 3;
            const int detailHeight = std::max(
                wrappedHeight(detailText, textFont(TextStyle::caption), inner), detail.height());
            parts.detail = QRect(HistoryList::sideMargin, y, inner, detailHeight);
            y += detailHeight;
        }
        parts.height = y + HistoryList::endMargin;
        return parts;
    }

    QTreeView* view_;
};

} // namespace

HistoryList::HistoryList(Store& store, QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("historyList"));
    setAccessibleName(QStringLiteral("Cleaned with Bramwick"));
    setModel(new HistoryModel(store, this));
    setItemDelegate(new HistoryDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(false);
    // Rows are measured only as they come on screen; scrolling by pixels would measure them all.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(true);
    header()->setStretchLastSection(true);
    // The list lies on the sheet, not on a field of its own, in every skin.
    viewport()->setBackgroundRole(QPalette::Window);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void HistoryList::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // Rows wrap to the width: measured again, as they come on screen.
    if (viewport()->width() != laidOutWidth_) {
        laidOutWidth_ = viewport()->width();
        scheduleDelayedItemsLayout();
    }
}

bool HistoryList::event(QEvent* event) {
    if (event->type() == skinChangeEvent()) viewport()->update();
    return QTreeView::event(event);
}

} // namespace bramwick
