// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "base/edition.h"
#include "base/unique_fd.h"
#include "platform/qt/single_instance.h"
#include "support/fixture.h"

using namespace bramwick;

TEST(SingleInstance, ALaterLaunchHandsItsRequestToTheFirst) {
    int argc = 1;
    char name[] = "platform_qt_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application{argc, argv};
    // No runtime folder: the sockets live beside the settings.
    test::EnvironmentChange noRuntime("XDG_RUNTIME_DIR", "");
    const QString socket = SingleInstance::defaultName() + QStringLiteral("-test");

    SingleInstance first(socket);
    ASSERT_TRUE(first.claim({}));
    QSignalSpy spy(&first, &SingleInstance::received);

    // A launch with another temporary folder (one from a terminal beside one from the login)
    // still finds the first.
    const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
    QByteArray temporary = qgetenv("TMPDIR");
    QByteArray other = QDir::temp().filePath(QStringLiteral("other-temporary")).toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(other));
    qputenv("TMPDIR", other);
    SingleInstance second(socket);
    EXPECT_FALSE(second.claim({"reopen", "--window"}));
    if (hadTemporary)
        qputenv("TMPDIR", temporary);
    else
        qunsetenv("TMPDIR");
    QElapsedTimer clock;
    clock.start();
    while (spy.isEmpty() && clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"reopen", "--window"}));

    // Once the first has gone, the next launch is the first again.
    {
        SingleInstance gone(socket + QStringLiteral("-2"));
        ASSERT_TRUE(gone.claim({}));
    }
    SingleInstance next(socket + QStringLiteral("-2"));
    EXPECT_TRUE(next.claim({"reopen"}));

    // Where no socket can be made beside the settings (here a folder stands in its place), the
    // temporary folder serves: the program runs, and a later launch still finds it.
    const QString blocked = socket + QStringLiteral("-3");
    QDir().mkpath(QString::fromStdString(Edition::configHome()) + QStringLiteral("/bramwick/") +
                  blocked);
    SingleInstance alone(blocked);
    EXPECT_TRUE(alone.claim({}));
    SingleInstance later(blocked);
    EXPECT_FALSE(later.claim({"reopen"}));
}

TEST(SingleInstance, EachHomeHasItsOwnName) {
    EXPECT_TRUE(SingleInstance::defaultName().startsWith("app.bramwick.Bramwick-"));
    EXPECT_LE(SingleInstance::defaultName().size(), 60);
}

// The socket lives in the user's runtime folder when there is one (else beside the settings, as
// before), and a clean end takes it away.
TEST(SingleInstance, TheSocketLivesInTheRuntimeFolderAndGoesWithTheProgram) {
    int argc = 1;
    char name[] = "platform_qt_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application{argc, argv};
    const QString socket = SingleInstance::defaultName() + QStringLiteral("-runtime");
    const std::string runtime = test::makeTemporaryFolder("runtime");
    const QString settingsFolder = QString::fromStdString(Edition::configHome() + "/bramwick");
    struct Case {
        std::string runtime;
        QString folder;
    };
    const std::string file = test::makeFile(runtime + "/a-file", 1);
    for (const Case& c : {Case{runtime, QString::fromStdString(runtime)},
                          Case{runtime + "/missing", settingsFolder}, Case{file, settingsFolder}}) {
        SCOPED_TRACE(c.runtime);
        test::EnvironmentChange runtimeFolder("XDG_RUNTIME_DIR", c.runtime);
        const QString path = c.folder + u'/' + socket;
        {
            SingleInstance first(socket);
            ASSERT_TRUE(first.claim({}));
            EXPECT_EQ(first.address().toStdString(), path.toStdString());
            EXPECT_TRUE(QFileInfo(path).exists());
            SingleInstance second(socket);
            EXPECT_FALSE(second.claim({"reopen"}));
            first.leave();
            EXPECT_FALSE(QFileInfo(path).exists()) << "a clean end leaves no socket behind";
            SingleInstance third(socket);
            EXPECT_TRUE(third.claim({})) << "and the next launch is the first";
        }
        EXPECT_FALSE(QFileInfo(path).exists());
    }
    test::removeTree(runtime);
}

// One program per home, whatever the runtime folder: a launch from another session, or from a
// shell without XDG_RUNTIME_DIR, still finds the first through the lock in the settings folder;
// one whose first runs on another machine over a network home learns who it is.
TEST(SingleInstance, ALaunchFromAnotherRuntimeFolderOrMachineFindsTheProgramOfItsHome) {
    int argc = 1;
    char name[] = "platform_qt_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application{argc, argv};
    const QString socket = SingleInstance::defaultName() + QStringLiteral("-home");
    const std::string sessionA = test::makeTemporaryFolder("session-a");
    const std::string sessionB = test::makeTemporaryFolder("session-b");
    auto first = [&] {
        test::EnvironmentChange runtime("XDG_RUNTIME_DIR", sessionA);
        auto made = std::make_unique<SingleInstance>(socket);
        EXPECT_TRUE(made->claim({}));
        return made;
    }();
    QSignalSpy spy(first.get(), &SingleInstance::received);
    auto waitFor = [&](int count) {
        QElapsedTimer clock;
        clock.start();
        while (spy.count() < count && clock.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    for (const std::string& runtime : {sessionB, std::string()}) {
        SCOPED_TRACE(runtime);
        test::EnvironmentChange change("XDG_RUNTIME_DIR", runtime);
        SingleInstance later(socket);
        EXPECT_FALSE(later.claim({"reopen", "--window"}));
        EXPECT_FALSE(later.unreachable()) << "it handed its request over";
    }
    waitFor(2);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toStringList(), (QStringList{"reopen", "--window"}));
    first->leave();

    // Another machine holds the home: its lock, and the file saying who it is.
    const std::string lock =
        Edition::configHome() + "/bramwick/" + socket.toStdString() + ".running.lock";
    UniqueFd held(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(held);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(held.get(), F_OFD_SETLK, &whole), 0);
    const std::string said = "4242\nother-machine\n/run/user/1000/elsewhere\n";
    ASSERT_EQ(::write(held.get(), said.data(), said.size()), static_cast<ssize_t>(said.size()));
    SingleInstance here(socket);
    EXPECT_FALSE(here.claim({"reopen"}));
    ASSERT_TRUE(here.unreachable());
    EXPECT_EQ(here.unreachable()->process.toStdString(), "4242");
    EXPECT_EQ(here.unreachable()->host.toStdString(), "other-machine");
    EXPECT_TRUE(SingleInstance::alreadyRunningText(*here.unreachable())
                    .startsWith("Bramwick already runs for this home (process 4242 on "
                                "other-machine)"));
    held.reset();
    SingleInstance after(socket);
    EXPECT_TRUE(after.claim({})) << "the machine that held it has gone";
    test::removeTree(sessionA);
    test::removeTree(sessionB);
}
