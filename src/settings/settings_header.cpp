// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_header.h"

#include <string>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "appearance/icons.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace {

// A section header: its symbol and title in the accent of the skin the window is in now, also
// after the window changed skins.
class SettingsHeader : public QWidget {
  public:
    // The symbol is kept as an owned string so `recolour` can draw the icon again on every later
    // skin or palette change. The title label is plain text, so any markup characters in a title
    // show exactly as typed.
    SettingsHeader(const QString& title, std::string_view symbol, QWidget* parent)
        : QWidget(parent), symbol_(symbol) {
        setObjectName(QStringLiteral("settingsHeader"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 0);
        row->setSpacing(6);
        icon_ = new QLabel(this);
        text_ = new QLabel(title, this);
        text_->setTextFormat(Qt::PlainText);
        text_->setFont(textFont(TextStyle::headline));
        row->addWidget(icon_);
        row->addWidget(text_, 1);
        // Colouring once here gives the header its accent before any event arrives. `shown_`
        // starts as an invalid QColor, so this first call never takes the early return.
        recolour();
    }

  protected:
    bool event(QEvent* event) override {
        if (event->type() == skinChangeEvent() || event->type() == QEvent::PaletteChange)
            recolour();
        return QWidget::event(event);
    }

  private:
    void recolour() {
        const QColor accent = settingsAccent(this);
        // Skips reloading the icon and resetting the palette when an event left the accent as it
        // was, for example a palette change that kept the window's Highlight colour.
        if (accent == shown_) return;
        shown_ = accent;
        icon_->setPixmap(Icons::icon(symbol_, accent).pixmap(16, 16));
        QPalette palette = text_->palette();
        palette.setColor(QPalette::WindowText, accent);
        text_->setPalette(palette);
    }

    std::string symbol_;
    QLabel* icon_;
    QLabel* text_;
    QColor shown_;
};

} // namespace

// Reads the Active group's Highlight of the top-level window, so a widget on a tab not yet shown
// gets the same colour as one on screen. The widget's own palette is used only when `window()`
// gives null.
QColor settingsAccent(const QWidget* widget) {
    const QWidget* window = widget->window();
    return (window ? window->palette() : widget->palette())
        .color(QPalette::Active, QPalette::Highlight);
}

QWidget* settingsHeader(const QString& title, std::string_view symbol, QWidget* parent) {
    return new SettingsHeader(title, symbol, parent);
}

} // namespace bramwick
