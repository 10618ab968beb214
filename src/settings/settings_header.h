// SPDX-License-Identifier: GPL-3.0-or-later
// The section header of every settings form: a symbol and a title in the accent colour of the
// window's skin, following it when the skin changes.
#pragma once

#include <string_view>

#include <QColor>
#include <QString>
#include <QWidget>

namespace bramwick {

QWidget* settingsHeader(const QString& title, std::string_view symbol, QWidget* parent);
// The accent of the skin `widget`'s window is dressed in.
QColor settingsAccent(const QWidget* widget);

} // namespace bramwick
