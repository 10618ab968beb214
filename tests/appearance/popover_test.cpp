// SPDX-License-Identifier: GPL-3.0-or-later
// Where a popover opens beside its button, and how it closes.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include "appearance/popover.h"
#include "appearance_support.h"

using namespace bramwick;

TEST(Popovers, OpenUnderTheButtonOrAboveItWhenTheScreenEndsAndStayOnTheScreen) {
    const QRect screen(0, 0, 1920, 1200);
    const QSize popover(340, 300);
    struct Case {
        const char* where;
        QRect button;
        QPoint at;
    };
    const Case cases[] = {
        // Centred under the button, 4 below it.
        {"room below", QRect(500, 100, 20, 20), QPoint(340, 124)},
        // No room below, more above: its bottom 4 above the button.
        {"near the bottom", QRect(500, 1000, 20, 20), QPoint(340, 696)},
        // Exactly enough room below still opens below.
        {"just room below", QRect(500, 876, 20, 20), QPoint(340, 900)},
        // Kept within the sides.
        {"left edge", QRect(10, 100, 20, 20), QPoint(0, 124)},
        {"right edge", QRect(1900, 100, 20, 20), QPoint(1580, 124)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Popovers::place(c.button, popover, screen), c.at) << c.where;

    // Taller than the room on either side: on the side with more room, moved onto the screen.
    EXPECT_EQ(Popovers::place(QRect(500, 500, 20, 20), QSize(340, 1000), screen), QPoint(340, 200));
    EXPECT_EQ(Popovers::place(QRect(500, 700, 20, 20), QSize(340, 1300), screen), QPoint(340, 0));
    // A screen that does not start at 0.
    EXPECT_EQ(Popovers::place(QRect(2500, 1150, 20, 20), popover, QRect(1920, 0, 1280, 1200)),
              QPoint(2340, 846));
}

namespace {

// A window with the popover's button and something else to press, the popover (a field in it)
// opened by a click on the button, as the info and unused-days buttons open theirs.
struct Opened {
    QWidget window;
    QPushButton* anchor = new QPushButton("Open", &window);
    QPushButton* elsewhere = new QPushButton("Elsewhere", &window);
    QPointer<Popover> popover;
    int opened = 0;

    Opened() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(anchor);
        layout->addWidget(elsewhere);
        QObject::connect(anchor, &QPushButton::clicked, [this] {
            if (popover) return;
            popover = new Popover(anchor);
            popover->setFixedWidth(200);
            auto* column = new QVBoxLayout(popover);
            column->addWidget(new QLineEdit(popover));
            showPopover(popover, anchor);
            ++opened;
        });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(anchor, Qt::LeftButton);
        EXPECT_TRUE(popover && QTest::qWaitFor([this] {
                        return QGuiApplication::focusWindow() == popover->windowHandle();
                    }));
    }
    bool closed() {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !popover || !popover->isVisible();
    }
};

} // namespace

TEST(Popovers, AreWindowsThatTakeTheKeyboardAndCloseAsAPopupDoes) {
    needApplication();
    {
        Opened o;
        ASSERT_NE(o.popover, nullptr);
        // One of the program's windows (a screen reader lists those, never popups), its field
        // with the keyboard.
        ASSERT_NE(o.popover->windowHandle(), nullptr);
        EXPECT_NE(o.popover->windowHandle()->type(), Qt::Popup);
        EXPECT_TRUE(QGuiApplication::topLevelWindows().contains(o.popover->windowHandle()));
        EXPECT_EQ(QApplication::focusWidget(), o.popover->findChild<QLineEdit*>());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(o.closed()) << "Escape";
    }
    {
        Opened o;
        QTest::mouseClick(o.elsewhere, Qt::LeftButton);
        EXPECT_TRUE(o.closed()) << "a press outside";
    }
    {
        // The press on its own button closes it and goes no further: it does not open again.
        Opened o;
        QTest::mouseClick(o.anchor, Qt::LeftButton);
        EXPECT_TRUE(o.closed()) << "a press on its button";
        EXPECT_EQ(o.opened, 1);
    }
    {
        Opened o;
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_TRUE(o.closed()) << "another window took the keyboard";
    }
}
