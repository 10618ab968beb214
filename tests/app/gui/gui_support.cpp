#include "gui_support.h"

#include <QCoreApplication>

#include "appearance/button_style.h"
#include "appearance/motion.h"
#include "appearance/skin_style.h"
#include "base/ending.h"
#include "support/fixture.h"

namespace bramwick::test {

QApplication& guiApplication() {
    static QApplication* application = [] {
        static char name[] = "gui_tests";
        static char platformFlag[] = "-platform";
        static std::string platform = smallScreenPlatform().value_or("");
        static char* argv[] = {name, platformFlag, platform.data(), nullptr};
        static int argc = platform.empty() ? 1 : 3;
        auto* made = new QApplication(argc, argv); // lives as long as the process
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
        Motion::setEnabled(false);
        installSkinStyle();
        return made;
    }();
    return *application;
}

ScenesHarness::ScenesHarness(bool tray, bool openAtLaunch)
    : trayAvailable(tray), openWindowAtLaunch(openAtLaunch) {
    guiApplication();
    sheets.maintenance = [] {
        MaintenanceSource source;
        source.tasks = [] { return std::vector<MaintenanceTask>{}; };
        source.retired = [] { return std::vector<Maintenance::Retired>{}; };
        return source;
    };
    sheets.memory = [] {
        MemoryProvider provider;
        provider.show = [](const MemoryUsers::Entry&) { return false; };
        provider.quit = [](const MemoryUsers::Entry&) {
            return MemoryUsers::QuitResult::notRunning();
        };
        return provider;
    };
}

Application& ScenesHarness::make() {
    Application::Options options;
    options.trayAvailable = trayAvailable;
    options.openWindowAtLaunch = openWindowAtLaunch;
    options.quit = [this] { ++quits; };
    auto fake = std::make_unique<FakeUpdates>();
    updates = fake.get();
    options.updates = std::move(fake);
    options.now = [this] { return store.now; };
    options.sheets = sheets;
    scenes = std::make_unique<Application>(store.services(), std::move(options));
    deliver();
    store.user.runAll();
    return *scenes;
}

Application& ScenesHarness::start() {
    if (!scenes) make();
    scenes->start();
    settle();
    return *scenes;
}

ScenesHarness::~ScenesHarness() {
    scenes.reset();
    // A quit asked every clean to end (Ending::request): the next test of this process starts
    // afresh.
    Ending::clear();
}

void settle() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace bramwick::test
