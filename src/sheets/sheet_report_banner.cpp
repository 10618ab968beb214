// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/sheet_report_banner.h"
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

namespace {

// A wrapping text that scrolls once it is taller than `lines` of its lines, as tall as it is
// below that: a report listing long paths stays a banner and leaves the table its room.
class ScrollingText : public QScrollArea {
  public:
    ScrollingText(QLabel* text, int lines) : text_(text), lines_(lines) {
        setObjectName(QStringLiteral("reportScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        seeThrough();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Whole lines: the height the text would take with only `lines` of them.
        const QString lines = QStringLiteral("x\n").repeated(lines_ - 1) + QStringLiteral("x");
        const int most =
            text_->fontMetrics().boundingRect(QRect(0, 0, 1000, 1 << 16), 0, lines).height();
        const QMargins m = text_->contentsMargins();
        return std::min(text_->heightForWidth(width), most + m.top() + m.bottom());
    }
    QSize sizeHint() const override {
        return {text_->sizeHint().width(), heightForWidth(width() > 0 ? width() : 400)};
    }
    QSize minimumSizeHint() const override {
        return {0, std::min(text_->fontMetrics().height(), heightForWidth(width()))};
    }

  protected:
    bool event(QEvent* event) override {
        // The banner's own fill shows through in every skin, classic too, which would give the
        // scroll area its box back.
        if (event->type() == skinChangeEvent()) seeThrough();
        return QScrollArea::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // Scrolling, it leaves the text room for its scroll bar.
        const bool scrolls = text_->heightForWidth(width()) > height();
        setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }

  private:
    void seeThrough() {
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        text_->setAutoFillBackground(false);
    }
    QLabel* text_;
    int lines_;
};

} // namespace

SheetReportBanner::SheetReportBanner(Store& store, QWidget* parent)
    : QWidget(parent), store_(store), title_(new SheetText({}, TextStyle::headline)),
      message_(new SheetText({}, TextStyle::callout, SheetText::Tone::secondary)) {
    setObjectName("reportBanner");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    title_->setWordWrap(true);
    message_->setObjectName(QStringLiteral("reportMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageArea_ = new ScrollingText(message_, messageLines);
    text->addWidget(title_);
    text->addWidget(messageArea_);
    layout->addLayout(text, 1);
    auto* dismiss = sheetButton(QStringLiteral("Dismiss"), "dismissReport");
    layout->addWidget(dismiss, 0, Qt::AlignTop);
    connect(dismiss, &QPushButton::clicked, this, [this] { store_.dismissReport(); });
    connect(&store_, &Store::reportChanged, this, [this] { update_(); });
    update_();
}

void SheetReportBanner::update_() {
    const auto& report = store_.report();
    setVisible(report.has_value());
    if (!report) return;
    setWrappingText(title_, toQString(report->title));
    setWrappingText(message_, toQString(report->message));
    messageArea_->setVisible(!report->message.empty());
    messageArea_->verticalScrollBar()->setValue(0);
    messageArea_->updateGeometry();
    // In the orange of a warning, as readable on the sheet's window as a level's title.
    if (report->hasFailures)
        title_->setTint([](const QWidget* w) {
            const QPalette& window = w->window()->palette();
            return readableOn(systemColor(SystemColor::orange, isDark(window)),
                              window.color(QPalette::Window), largeTextContrast);
        });
    else
        title_->setTint(std::optional<QColor>());
}

void SheetReportBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    QColor fill = palette().color(QPalette::Text);
    fill.setAlphaF(0.07f);
    painter.fillPath(path, fill);
}

} // namespace bramwick
