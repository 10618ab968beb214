// SPDX-License-Identifier: GPL-3.0-or-later
// The full-width bar the report and access banners under the disk header are drawn on, and the
// values of those banners.
#pragma once

#include <string>

#include <QColor>
#include <QWidget>

namespace bramwick {

namespace BannerValues {
// The report's symbol and the colour of the symbol and the tint behind.
std::string reportSymbol(bool hasFailures);
QColor reportColour(bool hasFailures, bool darkScheme);
inline constexpr double tintOpacity = 0.12;
} // namespace BannerValues

// A full-width bar tinted with one colour.
class TintedBar : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;
    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor tint_;
};

} // namespace bramwick
