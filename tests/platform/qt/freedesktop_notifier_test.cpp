// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <gtest/gtest.h>

#include "platform/qt/freedesktop_notifier.h"
#include "support/fixture.h"
#include "support/notification_service.h"
#include "support/private_bus.h"

using namespace bramwick;

TEST(FreedesktopNotifier, WithoutASessionBusNothingIsPostedAndNothingFails) {
    // A bus address whose socket path cannot exist, so no session connection can form.
    test::EnvironmentChange bus("DBUS_SESSION_BUS_ADDRESS",
                                "unix:path=/nonexistent/bramwick-test-bus");
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    FreedesktopNotifier notifier;
    // Each post returns false instead of failing, whatever its text.
    EXPECT_FALSE(notifier.post("Freed 1 GB", "Bramwick ran a daily clean."));
    EXPECT_FALSE(notifier.post("Nothing to clean", "Bramwick ran a weekly clean."));
}

// A run from the build folder posts as the installed program does, naming the icon the build
// left beside it; the installed program names its icon for the icon theme to find.
TEST(FreedesktopNotifier, PostsFromAnyFolderNamingTheIconBesideTheProgramElseTheInstalledOne) {
    test::clearHome();
    EXPECT_TRUE(FreedesktopNotifier().available());
    const std::string folder = test::makeFolder(test::home() + "/build 1");
    // The folder holds no icon yet, so the theme name is used; the space in its name later shows
    // as %20 in the file URI.
    EXPECT_EQ(FreedesktopNotifier::icon(folder), "app.bramwick.Bramwick");
    // An empty folder also gives the theme name.
    EXPECT_EQ(FreedesktopNotifier::icon(""), "app.bramwick.Bramwick");
    // A folder under the icon's name is not taken; only once it is replaced by a 10-byte file does
    // icon() return a file URI.
    test::makeFolder(folder + "/app.bramwick.Bramwick.svg");
    EXPECT_EQ(FreedesktopNotifier::icon(folder), "app.bramwick.Bramwick") << "a folder is no icon";
    test::removeTree(folder + "/app.bramwick.Bramwick.svg");
    test::makeFile(folder + "/app.bramwick.Bramwick.svg", 10);
    EXPECT_EQ(FreedesktopNotifier::icon(folder).toStdString(),
              "file://" + test::home() + "/build%201/app.bramwick.Bramwick.svg");
}

TEST(FreedesktopNotifier, TheBodyNeverCarriesMarkup) {
    EXPECT_EQ(FreedesktopNotifier::bodyMarkup("a <b>bold</b> & \"quoted\" claim"),
              QStringLiteral("a &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; claim"));
}

TEST(FreedesktopNotifier, AsksTheServiceForANoticeOfThisProgram) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    test::PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon to start a private bus";
    test::NotificationService recorder(bus.address);
    ASSERT_TRUE(recorder.registered());

    FreedesktopNotifier notifier(
        QDBusConnection::connectToBus(QString::fromStdString(bus.address), "client"));
    // The body holds '<', '>' and '&', so the recorded call shows whether they arrived escaped.
    ASSERT_TRUE(notifier.post("Freed 2 GB", "Bramwick ran a <daily> clean & more."));
    recorder.waitFor(1, std::chrono::seconds(10));
    ASSERT_EQ(recorder.calls.size(), 1u);
    auto arguments = recorder.calls[0].arguments();
    // Notify takes eight arguments: application name, id to replace, icon, summary, body, actions,
    // hints and timeout.
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments[0].toString(), "Bramwick");
    // A replaces id of 0 asks for a new notice rather than replacing an earlier one.
    EXPECT_EQ(arguments[1].toUInt(), 0u);
    EXPECT_EQ(arguments[2].toString(), "app.bramwick.Bramwick");
    EXPECT_EQ(arguments[3].toString(), "Freed 2 GB");
    EXPECT_EQ(arguments[4].toString(), "Bramwick ran a &lt;daily&gt; clean &amp; more.");
    EXPECT_TRUE(arguments[5].toStringList().isEmpty());
    // The hints map arrives as a QDBusArgument and has to be demarshalled with qdbus_cast before
    // its values can be read.
    auto hints = qdbus_cast<QVariantMap>(arguments[6].value<QDBusArgument>());
    EXPECT_EQ(hints.value("desktop-entry").toString(), "app.bramwick.Bramwick");
    // A timeout of -1 leaves how long the notice stays to the server.
    EXPECT_EQ(arguments[7].toInt(), -1);
    // Drops the named connection so a later test of this process gets a fresh one under the same
    // name.
    QDBusConnection::disconnectFromBus("client");
}
