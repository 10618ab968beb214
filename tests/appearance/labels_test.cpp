// SPDX-License-Identifier: GPL-3.0-or-later
// Texts that fit any width: where a long word may break, and a one-line text cut to its room.
#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "appearance/elided_label.h"
#include "appearance/labels.h"
#include "appearance/line_limited_label.h"
#include "appearance_support.h"

using namespace bramwick;

TEST(WrappableText, OnlyARunLongerThanItsLimitBreaksAfterItsSlashesAndEveryLimitCharacters) {
    const QString z(QChar(0x200B));
    const QString e = QStringLiteral("e\u0301"); // one letter of two code points
    struct Case {
        QString text, wrappable;
    } cases[] = {
        {"Clean 3 items?", "Clean 3 items?"},
        {"~/Docs/a", "~/Docs/a"}, // as long as the limit: whole
        {"abcdefghij", "abcdefgh" + z + "ij"},
        {"a/b/cdefghijk", "a/" + z + "b/" + z + "cdefghij" + z + "k"},
        {"short words, then averyverylongword",
         "short words, then averyver" + z + "ylongwor" + z + "d"},
        {e.repeated(10),
         e.repeated(8) + z + e.repeated(2)}, // never between a letter and its accent
        {"12345678/", "12345678" + z + "/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrappableText(c.text, 8), c.wrappable) << c.text.toStdString();
        EXPECT_EQ(withoutBreaks(wrappableText(c.text, 8)), c.text);
    }
}

TEST(ElidedLabel, TakesTheRoomItIsGivenUpToItsTextAndSaysItAllWhenCut) {
    needApplication();
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    auto* name = new ElidedLabel(&row, "name");
    line->addWidget(name);
    line->addStretch(1);
    const QString text = QStringLiteral("Conférence recordings & screenshots from the summit");
    name->setFullText(text);
    row.resize(name->sizeHint().width() + 200, 30);
    row.show();
    EXPECT_EQ(name->text(), text) << "room to spare: whole, and no more room than it needs";
    EXPECT_EQ(name->width(), name->sizeHint().width());
    EXPECT_TRUE(name->toolTip().isEmpty());

    row.resize(name->sizeHint().width() / 2, 30);
    EXPECT_LT(name->width(), name->sizeHint().width());
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    EXPECT_EQ(name->toolTip(), text);
    EXPECT_EQ(name->accessibleName(), text);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
}

// A layout asks for a height many times in one pass and the label keeps its last answer: each
// change that moves the height must be heard at once, at the very width asked before.
TEST(LineLimitedLabel, ItsHeightFollowsTheTextTheFontAndTheMarginsAtTheSameWidth) {
    needApplication();
    QWidget column;
    auto* lines = new QVBoxLayout(&column);
    auto* label = new LineLimitedLabel(2, &column);
    lines->addWidget(label);
    lines->addStretch(1);
    const QString word = QStringLiteral("Caches ");
    label->setFullText(word);
    column.resize(200, 300);
    column.show();
    const int spacing = label->fontMetrics().lineSpacing();
    const int one = label->heightForWidth(200);
    EXPECT_EQ(label->height(), one);

    struct Change {
        const char* what;
        std::function<void()> make;
        int lines; // of the text shown after it, at width 200
    } changes[] = {
        {"a text of many lines, held to two", [&] { label->setFullText(word.repeated(40)); }, 2},
        {"back to one word", [&] { label->setFullText(word); }, 1},
        {"two paragraphs", [&] { label->setFullText(word + '\n' + word); }, 2},
    };
    for (const auto& change : changes) {
        change.make();
        EXPECT_EQ(label->heightForWidth(200), one + (change.lines - 1) * spacing) << change.what;
        EXPECT_EQ(label->text().count('\n') + 1, change.lines) << change.what;
    }

    label->setFullText(word);
    label->setContentsMargins(0, 5, 0, 7);
    EXPECT_EQ(label->heightForWidth(200), one + 12) << "new margins";
    label->setContentsMargins(0, 0, 0, 0);
    QFont larger = label->font();
    larger.setPixelSize(label->fontMetrics().height() * 2);
    label->setFont(larger);
    EXPECT_GT(label->heightForWidth(200), one) << "a larger font";
    // The layout hears of it: the label is laid out at its new height.
    QCoreApplication::sendPostedEvents();
    lines->activate();
    EXPECT_EQ(label->height(), label->heightForWidth(label->width()));
}
