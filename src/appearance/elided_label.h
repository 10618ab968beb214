// SPDX-License-Identifier: GPL-3.0-or-later
// One line of text cut to its room (labels.h has the kit's other labels).
#pragma once

#include <QLabel>
#include <QSize>
#include <QString>
#include <QWidget>

namespace bramwick {

// One line of text that takes the room it is given and no more than its text needs: cut shorter
// than its text, it ends in "…", and the whole text is its tool tip and accessible name. A line
// break in the text (a folder's name may hold one) shows as " ⏎ ", so the name stays on its one
// line and still tells the user that a break is there.
class ElidedLabel : public QLabel {
  public:
    // `text` as one line: each line break (LF, CR LF, CR, and Unicode's line and paragraph
    // separators) shown as " ⏎ ".
    static QString oneLine(const QString& text);

    explicit ElidedLabel(QWidget* parent, const char* name = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void fit();
    QString full_;
    QString line_; // full_ as one line
};

} // namespace bramwick
