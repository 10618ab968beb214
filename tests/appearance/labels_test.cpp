// Texts that fit any width: where a long word may break, and a one-line text cut to its room.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>

#include "appearance/elided_label.h"
#include "appearance/labels.h"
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
