// SPDX-License-Identifier: GPL-3.0-or-later
// The confirmation card: its keys (the same in a window and in a dialog), its tint, its literal
// labels, and a clean of everything safe confirmed through it.
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "appearance/confirm_card.h"
#include "appearance/confirm_presenter.h"
#include "gui_support.h"

using namespace bramwick;

TEST(ConfirmCard, EscapeCancelsReturnPressesTheFocusedButtonAndTheCardClosesNothingItself) {
    // Makes sure an application object exists before any widget is built.
    test::guiApplication();
    // The same card in a window and in a dialog, where Qt makes every button a default one.
    QWidget window;
    QDialog dialog;
    for (QWidget* over : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&dialog)}) {
        SCOPED_TRACE(over == &dialog ? "in a dialog" : "in a window");
        int confirmed = 0, cancelled = 0;
        // An empty explanation and a destructive confirming button. The card is deleted at the end
        // of each round, so the next parent starts fresh.
        auto* card = new ConfirmCard("Delete 3 items?", "", "Delete", true, over);
        QObject::connect(card, &ConfirmCard::confirmed, [&] { ++confirmed; });
        QObject::connect(card, &ConfirmCard::cancelled, [&] { ++cancelled; });
        over->show();
        QTest::keyClick(card, Qt::Key_Escape);
        EXPECT_EQ(cancelled, 1);
        // Return on a button presses that button; on the card itself, the confirming one.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(card->cancelButton(), key);
            QTest::keyClick(card->confirmButton(), key);
            QTest::keyClick(card, key);
        }
        EXPECT_EQ(cancelled, 3);
        EXPECT_EQ(confirmed, 4);
        // With its button disabled, Return on the card confirms nothing.
        card->confirmButton()->setEnabled(false);
        QTest::keyClick(card, Qt::Key_Return);
        EXPECT_EQ(confirmed, 4) << "not while its button is off";
        // The card stays shown after all those signals; closing it is left to whoever listens.
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->findChild<QLabel*>("confirmMessage"), nullptr)
            << "no empty explanation line";
        EXPECT_EQ(card->width(), ConfirmCard::cardWidth);
        over->hide();
        delete card;
    }
}

TEST(ConfirmCard, TheConfirmingButtonIsTintedAndLabelledAsWritten) {
    test::guiApplication();
    // Not destructive gives a green button and destructive a red one.
    ConfirmCard safe("Move?", "They go to the Trash.", "Save & Move", false);
    ConfirmCard irreversible("Erase?", "", "settings.erase", true);
    EXPECT_EQ(safe.confirmButton()->property("tint").toString(), "green");
    EXPECT_EQ(irreversible.confirmButton()->property("tint").toString(), "red");
    EXPECT_FALSE(safe.cancelButton()->property("tint").isValid()) << "Cancel is never tinted";
    // Qt reads a single `&` as a mnemonic marker, so the label is stored with `&&` to show one
    // ampersand.
    EXPECT_EQ(safe.confirmButton()->text(), "Save && Move") << "shown with its ampersand";
    EXPECT_EQ(irreversible.confirmButton()->text(), "settings.erase");

    // A long text wraps inside the card's width.
    ConfirmCard wordy(QString("Remove ").repeated(40), QString("word ").repeated(80), "Remove",
                      false);
    wordy.adjustSize();
    EXPECT_EQ(wordy.width(), ConfirmCard::cardWidth);
    EXPECT_GT(wordy.heightForWidth(ConfirmCard::cardWidth), 120);
}

TEST(ConfirmCard, CleaningEverythingSafeThroughTheCard) {
    // A fake store with a single safe category holding one 2,000,000-byte item.
    test::ScenesHarness h;
    h.store.catalog = {test::category("caches")};
    h.store.contents["caches"] = {test::item("a", 2'000'000)};
    h.start();
    Store& store = h.scenes->store();

    QWidget window;
    window.resize(1000, 620);
    ConfirmPresenter presenter(&window);
    window.show();
    // Presents a card whose action cleans every safe category.
    auto ask = [&] {
        presenter.present(QString::fromStdString("Clean all safe categories?"),
                          QString::fromStdString(store.allSafeWarning()), "Clean", false,
                          [&] { store.cleanAllSafe(); });
    };

    ask();
    ASSERT_NE(presenter.card(), nullptr);
    EXPECT_TRUE(presenter.isVisible());
    // Escape removes the card and hides the presenter. Running the queued user work afterwards
    // shows that no clean was recorded.
    QTest::keyClick(presenter.card(), Qt::Key_Escape);
    EXPECT_EQ(presenter.card(), nullptr) << "Cancel clears the card";
    EXPECT_FALSE(presenter.isVisible());
    h.store.user.runAll();
    EXPECT_TRUE(h.store.cleans.empty());

    ask();
    // The card is centred horizontally over the window, within one pixel.
    QRect card = presenter.card()->geometry();
    EXPECT_NEAR(card.center().x(), window.width() / 2, 1) << "centred over the dimmed window";
    // Clicking confirm removes the card first, then starts the clean. After the queued work runs,
    // one clean of the 2,000,000-byte item is reported as "Freed 2 MB".
    presenter.card()->confirmButton()->click();
    EXPECT_EQ(presenter.card(), nullptr) << "the card goes before the action runs";
    EXPECT_TRUE(store.cleaningAll());
    h.store.user.runAll();
    ASSERT_EQ(h.store.cleans.size(), 1u);
    EXPECT_EQ(store.report()->title, "Freed 2 MB");
}
