// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/report_banner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "appearance/icons.h"
#include "appearance/labels.h"
#include "appearance/window_dressing.h"
#include "store/to_qstring.h"

namespace bramwick {

// The constructor only builds the bar; its contents are filled by `refresh`, here and on each
// `reportChanged`.
ReportBanner::ReportBanner(Store& store, QWidget* parent) : TintedBar(parent), store_(store) {
    setObjectName(QStringLiteral("reportBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(10);
    symbol_ = new QLabel(this);
    // The 18×18 box matches the pixmap size asked for in `refresh`. Top alignment keeps the symbol
    // beside the title when the message wraps onto more lines.
    symbol_->setFixedSize(18, 18);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ToneLabel("reportTitle", TextStyle::headline, std::nullopt, Tones::primary, this);
    message_ =
        new ToneLabel("reportMessage", TextStyle::callout, std::nullopt, Tones::secondary, this);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texts->addWidget(title_);
    texts->addWidget(message_);
    // Stretch 1 on the texts pushes the dismiss button to the right edge.
    row->addLayout(texts, 1);
    dismiss_ = new QToolButton(this);
    dismiss_->setObjectName(QStringLiteral("reportDismiss"));
    dismiss_->setAutoRaise(true);
    dismiss_->setToolTip(QStringLiteral("Dismiss"));
    dismiss_->setAccessibleName(QStringLiteral("Dismiss"));
    // The click only asks the store; what the bar shows then changes only through `refresh`.
    connect(dismiss_, &QToolButton::clicked, this, [this] { store_.dismissReport(); });
    row->addWidget(dismiss_, 0, Qt::AlignTop);
    connect(&store_, &Store::reportChanged, this, &ReportBanner::refresh);
    refresh();
}

void ReportBanner::refresh() {
    const auto& report = store_.report();
    // Visibility is set before the early return, so with no report the bar is hidden and nothing
    // else is touched.
    showWhen(this, report.has_value());
    if (!report) return;
    // The dark test uses the top-level window's palette, not the bar's own. The one colour
    // computed from it serves both the tint and the symbol.
    const bool dark = isDark(window()->palette());
    const QColor colour = BannerValues::reportColour(report->hasFailures, dark);
    setTint(colour);
    // The failure state is also kept as a dynamic property, which can be read by name from outside
    // the bar.
    setProperty("failures", report->hasFailures);
    symbol_->setPixmap(
        Icons::icon(BannerValues::reportSymbol(report->hasFailures), colour).pixmap(18, 18));
    dismiss_->setIcon(
        Icons::icon("xmark", Skins::palette(skinOf(this), window()->palette()).secondaryText));
    // A failure names the file, whose path may hold no space to wrap at.
    title_->setText(toQString(report->title));
    // An empty message hides its label, so no blank line sits under the title.
    setWrappingText(message_, toQString(report->message));
    message_->setVisible(!report->message.empty());
}

bool ReportBanner::event(QEvent* event) {
    // On a skin change, `refresh` redraws the tint and the icons in the new skin before the base
    // class handles the event.
    if (event->type() == skinChangeEvent()) refresh();
    return TintedBar::event(event);
}

} // namespace bramwick
