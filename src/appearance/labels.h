// Labels that show data: as plain text, never as markup, a wrapped text held to a number of whole
// lines, a one-line text cut to its room, and texts that wrap at any width.
#pragma once

#include <array>
#include <cstddef>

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

// One line of text that takes the room it is given and no more than its text needs: cut shorter
// than its text, it ends in "…", and the whole text is its tool tip and accessible name.
class ElidedLabel : public QLabel {
  public:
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
};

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
