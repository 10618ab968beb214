// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the sheets: a label in the skins' styles.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appearance/skin.h"
#include "appearance/typography.h"

namespace bramwick {

// A label in a text style; a secondary one is dimmed for its window's skin, a tinted one takes
// its tint. Both colours are looked up again when it paints, since rows are often built before
// they reach their window and its skin.
class SheetText : public QLabel {
    Q_OBJECT
  public:
    enum class Tone { primary, secondary };
    SheetText(const QString& text, TextStyle style, Tone tone = Tone::primary,
              std::optional<QFont::Weight> weight = std::nullopt, QWidget* parent = nullptr);
    void setTint(std::optional<QColor> tint);
    // A tint that depends on where the label is shown (its window's skin).
    void setTint(std::function<QColor(const QWidget*)> tint);
    // One line, cut to the width it gets (the whole text stays in `fullText`, and is what a
    // screen reader reads).
    void setElidedText(const QString& text, Qt::TextElideMode mode);
    QString fullText() const { return full_.isNull() ? text() : full_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::optional<QColor> color() const;
    void recolor();
    void elide();
    QString full_;
    Qt::TextElideMode mode_ = Qt::ElideNone;
    Tone tone_;
    std::function<QColor(const QWidget*)> tint_;
};

} // namespace bramwick
