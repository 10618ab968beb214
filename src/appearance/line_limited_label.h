// SPDX-License-Identifier: GPL-3.0-or-later
// A wrapped text held to a number of whole lines (labels.h has the kit's other labels).
#pragma once

#include <array>
#include <cstddef>

#include <QLabel>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QWidget>

namespace bramwick {

// A wrapped plain text of at most `lines` lines: a longer one ends its last whole line with
// "…" (the whole text is its tool tip and accessible name). Never a part of a line: a label merely
// held to the height of four lines cuts the fifth in half, and a layout that trusts its height for
// width lays the line above over its first one. A word longer than a line is broken where the
// line ends.
class LineLimitedLabel : public QLabel {
  public:
    LineLimitedLabel(int lines, QWidget* parent);
    void setFullText(const QString& text);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int margins() const;
    // The text as shown at `width`: its lines as they wrap, the last one elided when more follow.
    QString shown(int width) const;
    void fit();

    int lines_;
    QString full_;
    // A layout asks for the height at a width many times in a pass, and at two widths in turn
    // in a scrolled list (with and without its scroll bar), and laying the text out is what
    // costs: the last few answers are kept while the text, the font and the margins stay.
    struct Answer {
        int width = -1;
        QMargins contents;
        int margin = 0;
        int height = 0;
    };
    mutable std::array<Answer, 4> answers_;
    mutable std::size_t nextAnswer_ = 0;
    void forgetAnswers();
    // The height its size hint gave at its width when the layout last heard of it.
    int hintHeight_ = -1;
};

} // namespace bramwick
