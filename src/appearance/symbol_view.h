// SPDX-License-Identifier: GPL-3.0-or-later
// A symbol of the skins (symbols.h) drawn at a size, in a colour.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

namespace bramwick {

// A symbol drawn at a size, in a colour.
class SymbolView : public QWidget {
    Q_OBJECT

  public:
    explicit SymbolView(int size, QWidget* parent = nullptr);
    void setSymbol(const QString& name, const QColor& color);
    QSize sizeHint() const override { return {size_, size_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int size_;
    QString name_;
    QColor color_;
};

} // namespace bramwick
