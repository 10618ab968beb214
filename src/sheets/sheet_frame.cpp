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

SheetText::SheetText(const QString& text, TextStyle style, Tone tone,
                     std::optional<QFont::Weight> weight, QWidget* parent)
    : QLabel(text, parent), tone_(tone) {
    setFont(textFont(style, weight));
    setTextFormat(Qt::PlainText);
    recolor();
}

void SheetText::setTint(std::optional<QColor> tint) {
    if (tint)
        setTint([colour = *tint](const QWidget*) { return colour; });
    else
        setTint(std::function<QColor(const QWidget*)>());
}

void SheetText::setTint(std::function<QColor(const QWidget*)> tint) {
    tint_ = std::move(tint);
    recolor();
}

bool SheetText::event(QEvent* event) {
    if (event->type() == skinChangeEvent() || event->type() == QEvent::ParentChange) recolor();
    return QLabel::event(event);
}

void SheetText::paintEvent(QPaintEvent* event) {
    // A row built (or rebuilt) before it reached its window was coloured for no skin.
    if (auto wanted = color(); wanted && *wanted != palette().color(QPalette::WindowText))
        recolor();
    QLabel::paintEvent(event);
}

void SheetText::setElidedText(const QString& text, Qt::TextElideMode mode) {
    full_ = text;
    mode_ = mode;
    setAccessibleName(text);
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elide();
}

void SheetText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (mode_ != Qt::ElideNone) elide();
}

void SheetText::elide() {
    setText(fontMetrics().elidedText(full_, mode_, std::max(width(), 40)));
}

std::optional<QColor> SheetText::color() const {
    if (tint_) return tint_(this);
    if (tone_ == Tone::secondary)
        return Skins::palette(skinOf(this), window() ? window()->palette() : palette())
            .secondaryText;
    return std::nullopt;
}

void SheetText::recolor() {
    const auto colour = color();
    if (!colour) return setPalette(QPalette());
    QPalette p = window() ? window()->palette() : palette();
    p.setColor(QPalette::WindowText, *colour);
    setPalette(p);
}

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
    auto* holder = new QWidget;
    *rows = new QVBoxLayout(holder);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(0);
    scroll->setWidget(holder);
    dressScrollArea(scroll, skinOf(sheet));
    return scroll;
}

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

SheetDialog::SheetDialog(QWidget* parent, QWidget* content, QSize minimum)
    : QDialog(parent), content_(content), minimum_(minimum) {
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new SkinBackdrop;
    layout->addWidget(backdrop);
    auto* inner = new QVBoxLayout(backdrop);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(content);
    SkinScene::attach(this);
    fitSize();
}

bool SheetDialog::event(QEvent* event) {
    const bool result = QDialog::event(event);
    switch (event->type()) {
    case QEvent::Show:
        if (!wanted_.isValid()) wanted_ = size();
        fitSize();
        break;
    case QEvent::Resize:
        // Made larger or smaller by the user (or the window manager), not by fitting.
        if (isVisible() && !fitting_) wanted_ = size();
        fitSize();
        break;
    case QEvent::LayoutRequest:
    case QEvent::ScreenChangeInternal: // moved to another screen: its room is that one's
        fitSize();
        break;
    default:
        break;
    }
    return result;
}

void SheetDialog::fitSize() {
    // A window given a least size of its own no longer takes its layout's: it keeps both, the
    // larger of each. The layout's counts each wrapped label as one line; the least height it
    // needs at the width it gets counts all of them.
    if (!layout() || fitting_) return;
    fitting_ = true;
    const QScreen* screen = this->screen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    // The window manager's frame, once the window has one.
    const QSize frame =
        isVisible() ? (frameGeometry().size() - size()).expandedTo({0, 0}) : QSize(0, 0);
    const QSize room = free.size() - frame;
    const QSize wanted = wanted_.isValid() ? wanted_ : size();
    const int leastWidth = std::max(minimum_.width(), layout()->totalMinimumSize().width());
    const int width = std::min(std::max(wanted.width(), leastWidth), room.width());
    const int leastHeight =
        std::max(minimum_.height(), layout()->totalMinimumHeightForWidth(width));
    const SheetFit::Sizes fit = SheetFit::sizes({leastWidth, leastHeight}, wanted, room);
    if (maximumSize() != fit.most) setMaximumSize(fit.most);
    if (minimumSize() != fit.least) setMinimumSize(fit.least);
    if (isVisible()) {
        if (size() != fit.size) resize(fit.size);
        const QPoint at = SheetFit::keptOn(frameGeometry(), free);
        if (at != frameGeometry().topLeft()) move(at);
    }
    fitting_ = false;
}

void SheetDialog::reject() {
    if (content_->property("keepOpen").toBool()) return;
    QDialog::reject();
}

SheetFit::Sizes SheetFit::sizes(QSize needs, QSize wanted, QSize room) {
    const QSize most = room.expandedTo({1, 1});
    const QSize least = needs.boundedTo(most);
    return {least, most, wanted.expandedTo(least).boundedTo(most)};
}

QPoint SheetFit::keptOn(const QRect& frame, const QRect& screen) {
    auto kept = [](int at, int length, int start, int room) {
        return std::clamp(at, start, std::max(start, start + room - length));
    };
    return {kept(frame.x(), frame.width(), screen.x(), screen.width()),
            kept(frame.y(), frame.height(), screen.y(), screen.height())};
}

SheetDialog* presentSheet(QWidget* parent, QWidget* content, QSize minimum) {
    auto* dialog = new SheetDialog(parent, content, minimum);
    // The title of the sheet's window is its heading, which its content says: what a screen
    // reader names the sheet by.
    dialog->setWindowTitle(content->windowTitle());
    dialog->open();
    return dialog;
}

void closeSheet(QWidget* widget) {
    if (auto* dialog = qobject_cast<SheetDialog*>(widget->window())) dialog->close();
}

SheetSymbol::SheetSymbol(std::string symbol, qreal size,
                         std::function<QColor(const QWidget*)> color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color)) {
    setFixedSize(static_cast<int>(size_ + 4), static_cast<int>(size_ + 4));
}

void SheetSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Icons::paintSymbol(painter, QRectF(rect()), symbol_, color_(this), size_);
}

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
    hide();
    parent->installEventFilter(this);
}

void WorkingOverlay::setShown(bool shown) {
    setVisible(shown);
    if (shown) {
        place();
        raise();
    }
}

bool WorkingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void WorkingOverlay::place() {
    adjustSize();
    auto* over = parentWidget();
    move((over->width() - width()) / 2, (over->height() - height()) / 2);
}

void WorkingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.94f);
    painter.fillPath(path, fill);
    QColor line = palette().color(QPalette::Text);
    line.setAlphaF(0.12f);
    painter.setPen(line);
    painter.drawPath(path);
}

} // namespace bramwick
