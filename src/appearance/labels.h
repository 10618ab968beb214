// SPDX-License-Identifier: GPL-3.0-or-later
// Labels that show data: as plain text, never as markup, and texts that wrap at any width. A
// wrapped text held to a number of whole lines is a `LineLimitedLabel` (line_limited_label.h), a
// one-line text cut to its room an `ElidedLabel` (elided_label.h).
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace bramwick {

// A label showing `text` as plain text, named `name` when one is given.
QLabel* plainLabel(QWidget* parent, const char* name = nullptr, const QString& text = {});
// The same, empty, wrapping its text and as tall as its lines.
QLabel* wrappingLabel(QWidget* parent, const char* name);

// A button's or menu entry's text with every "&" doubled, so that it shows as written (a name
// with "&" in it is no shortcut mark).
QString literalButtonText(const QString& text);

// Shows `widget`'s text in `color`, in both the window's and the fields' text roles.
void setTextColor(QWidget* widget, const QColor& color);

// `text` with a break opportunity (U+200B, which shows as nothing) after each "/" of a run longer
// than `run` characters without a space, and after every `run` characters of what is left of it,
// so a wrapping label breaks a long path or name at any width. A label wraps only at spaces: one
// word it cannot break makes it, and the window it is in, as wide as the word.
QString wrappableText(const QString& text, int run = 24);
// The text as written, without the break opportunities `wrappableText` put in.
QString withoutBreaks(QString text);
// Shows `text` on a wrapping label as wrappable text; a screen reader reads it as written.
void setWrappingText(QLabel* label, const QString& text);

} // namespace bramwick
