// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/qt/desktop_applications.h"
#include "platform/qt/x11_windows.h"
#include "support/fixture.h"
#include "support/private_bus.h"

using namespace bramwick;

namespace {

// Lists what the test says; must never be asked to quit or activate anything itself.
class Lister : public RunningApplications {
  public:
    // Returned unchanged by list(), so each test sets exactly what the wrapping provider should
    // report.
    std::vector<RunningApplication> apps;
    std::vector<RunningApplication> list() const override { return apps; }
    // Any call here records a failure: quitting and activating must go through the provider's bus
    // or window-system route, never the wrapped lister.
    bool activate(const RunningApplication&) override {
        ADD_FAILURE() << "the lister was asked to activate";
        return false;
    }
    std::optional<std::string> requestQuit(const RunningApplication&) override {
        ADD_FAILURE() << "the lister was asked to quit";
        return std::nullopt;
    }
};

// An application on the bus: exports its actions and Activate the way a GApplication does.
// It runs on a thread of its own, as another program would, so blocking calls reach it.
class FakeApplication : public QDBusVirtualObject {
  public:
    explicit FakeApplication(QStringList actions) : actions_(std::move(actions)) {}
    QString introspect(const QString&) const override { return {}; }
    // Runs on the fake's own thread while the test thread may read activated(), hence the lock.
    // Interface and member joined pick the call: List answers with the configured actions, both
    // Activate calls record what they were asked, and anything else returns false.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard lock(mutex_);
        QString call = message.interface() + "." + message.member();
        if (call == "org.gtk.Actions.List") {
            connection.send(message.createReply(QVariant::fromValue(actions_)));
        } else if (call == "org.gtk.Actions.Activate") {
            // The first argument is the action's name, for example "quit".
            activated_ << message.arguments().value(0).toString();
            connection.send(message.createReply());
        } else if (call == "org.freedesktop.Application.Activate") {
            // A window activation is logged as "(window)", so its order against activated actions
            // shows in the same list.
            activated_ << "(window)";
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }
    // Returns a copy taken under the lock, so the test thread never reads the list while the
    // handler appends to it.
    QStringList activated() {
        std::lock_guard lock(mutex_);
        return activated_;
    }

  private:
    QStringList actions_;
    std::mutex mutex_;
    QStringList activated_;
};

// Members are initialised in declaration order, so argc and argv exist before the application that
// is built from them, and they live as long as it does.
struct Session {
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    Session() { ::unsetenv("DISPLAY"); } // never a real display: no window of anyone is touched
};

// Every field but pid and identifier is fixed, so two calls with equal arguments give equal
// values, as the list comparison needs.
RunningApplication application(pid_t pid, std::string id) {
    RunningApplication app;
    app.pid = pid;
    app.bundleIdentifier = std::move(id);
    app.name = "Editor";
    app.regular = true;
    return app;
}

// The fake application registered under `id` on a private bus, and a provider talking to it.
struct OnPrivateBus {
    test::PrivateBus bus;
    QThread thread;
    std::unique_ptr<FakeApplication> fake;
    std::unique_ptr<DesktopApplications> provider;

    // When no private bus could start, fake and provider stay null and the thread unstarted; each
    // test checks bus.running() and skips before using them.
    OnPrivateBus(const std::string& id, QStringList actions) {
        if (!bus.running()) return;
        fake = std::make_unique<FakeApplication>(std::move(actions));
        // The fake is moved to the started thread before it is exported, so its handler runs there
        // and not on the test thread, which waits inside provider calls.
        thread.start();
        fake->moveToThread(&thread);
        auto service =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address), "service");
        // The name and object path come from the same busAddress the provider uses, so both sides
        // agree where the application lives.
        auto address = DesktopApplications::busAddress(id);
        if (!service.isConnected() || !address || !service.registerService(address->service) ||
            !service.registerVirtualObject(address->path, fake.get()))
            ADD_FAILURE() << "could not export the fake application";
        // A second named connection, so the provider's calls travel over the bus to the "service"
        // connection instead of staying within one connection.
        provider = std::make_unique<DesktopApplications>(
            std::make_unique<Lister>(),
            QDBusConnection::connectToBus(QString::fromStdString(bus.address), "client"));
    }
    // Both named connections are dropped so a later test can make its own under the same names;
    // the thread is then stopped and joined, and only after this body do the members, fake among
    // them, get destroyed.
    ~OnPrivateBus() {
        QDBusConnection::disconnectFromBus("service");
        QDBusConnection::disconnectFromBus("client");
        thread.quit();
        thread.wait();
    }
};

} // namespace

TEST(DesktopApplications, ListsThroughTheProviderItWraps) {
    auto lister = std::make_unique<Lister>();
    lister->apps = {application(42, "org.example.Editor")};
    DesktopApplications provider(std::move(lister));
    EXPECT_EQ(provider.list(),
              (std::vector<RunningApplication>{application(42, "org.example.Editor")}));
    // A provider wrapping nothing lists nothing.
    EXPECT_TRUE(DesktopApplications(nullptr).list().empty());
}

TEST(DesktopApplications, WithoutSessionBusOrDisplayItRefusesCleanly) {
    test::EnvironmentChange bus("DBUS_SESSION_BUS_ADDRESS",
                                "unix:path=/nonexistent/bramwick-test-bus");
    Session session;
    DesktopApplications provider(std::make_unique<Lister>());
    auto app = application(::getpid(), "org.example.Editor");
    // requestQuit returns the reason as text when it cannot ask, and nullopt once it has asked.
    EXPECT_EQ(provider.requestQuit(app), "Neither the window system nor the session bus can be "
                                         "reached, so it cannot be asked to quit.");
    EXPECT_FALSE(provider.activate(app));
}

TEST(DesktopApplications, AsksForTheApplicationsOwnQuit) {
    Session session;
    OnPrivateBus onBus("app.bramwick.Test-Editor", {"about", "quit"});
    if (!onBus.bus.running()) GTEST_SKIP() << "no dbus-daemon to start a private bus";
    auto app = application(::getpid(), "app.bramwick.Test-Editor");
    // nullopt means the quit was asked for; the fake recorded it as the "quit" action, and
    // activate then added its window activation, in that order.
    EXPECT_EQ(onBus.provider->requestQuit(app), std::nullopt);
    EXPECT_TRUE(onBus.provider->activate(app));
    EXPECT_EQ(onBus.fake->activated(), (QStringList{"quit", "(window)"}));
}

TEST(DesktopApplications, AnApplicationWithoutQuitOrNotOwningItsNameIsNotAsked) {
    Session session;
    OnPrivateBus onBus("app.bramwick.Viewer", {"about"});
    if (!onBus.bus.running()) GTEST_SKIP() << "no dbus-daemon to start a private bus";
    // The fake offers only "about" and the session has no DISPLAY, so no route is left and the
    // reason says to quit from the program's menu.
    auto reason = onBus.provider->requestQuit(application(::getpid(), "app.bramwick.Viewer"));
    EXPECT_EQ(reason,
              "It offers no Quit to other programs, and there is no window system here to ask its "
              "windows to close. Quit it from its own menu.");

    // Another process under the same identifier: the name's owner is not it, so nothing is asked.
    auto impostor = application(::getppid(), "app.bramwick.Viewer");
    // A reason comes back, activation fails, and the fake's record stays empty, so neither call
    // reached it.
    EXPECT_TRUE(onBus.provider->requestQuit(impostor));
    EXPECT_FALSE(onBus.provider->activate(impostor));
    EXPECT_TRUE(onBus.fake->activated().isEmpty());
}

TEST(DesktopApplications, BusAddressOfAnIdentifier) {
    using Address = DesktopApplications::BusAddress;
    // The service is the identifier as given; the path turns dots into slashes and '-' into '_',
    // since object path elements take no hyphen.
    EXPECT_EQ(DesktopApplications::busAddress("org.gnome.Text-Editor"),
              (Address{"org.gnome.Text-Editor", "/org/gnome/Text_Editor"}));
    EXPECT_EQ(DesktopApplications::busAddress("app.bramwick.Bramwick"),
              (Address{"app.bramwick.Bramwick", "/app/bramwick/Bramwick"}));
    // Rejected in turn: no dot at all, empty, an empty element, an element starting with a digit,
    // a space, and a non-ASCII letter.
    for (const char* invalid :
         {"firefox-esr", "", "org..example", "org.1password", "org.exa mple", "org.é"})
        EXPECT_FALSE(DesktopApplications::busAddress(invalid)) << invalid;
}

TEST(X11Windows, AProcessOwnsTheWindowsOfItsPidOnThisMachine) {
    using X11Windows::TopLevel;
    // For pid 42 on "here": the first window matches outright, and the fifth, with pid 42, an
    // empty host and its flag false, counts as well; another host, a missing pid or another pid
    // rules the rest out.
    std::vector<TopLevel> windows = {
        {1, 42u, "here", true},          {2, 43u, "here", true}, {3, 42u, "elsewhere", true},
        {4, std::nullopt, "here", true}, {5, 42u, "", false},
    };
    EXPECT_EQ(X11Windows::ofProcess(windows, 42, "here"),
              (std::vector<TopLevel>{windows[0], windows[4]}));
    // Pid 0 matches none, not even the window that has no pid.
    EXPECT_TRUE(X11Windows::ofProcess(windows, 0, "here").empty());
}

TEST(X11Windows, WithoutADisplayNothingIsSent) {
    ::unsetenv("DISPLAY");
    // With DISPLAY unset, both requests end with noDisplay.
    EXPECT_EQ(X11Windows::requestClose(::getpid()), X11Windows::Outcome::noDisplay);
    EXPECT_EQ(X11Windows::activate(::getpid()), X11Windows::Outcome::noDisplay);
}
