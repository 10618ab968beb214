// SPDX-License-Identifier: GPL-3.0-or-later
// The settings as a view hears them: on the view's thread, and never once it is gone.
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <QThread>
#include <gtest/gtest.h>

#include "platform/settings.h"
#include "store/settings_watch.h"
#include "store_harness.h"
#include "support/fixture.h"

using namespace bramwick;

namespace {

struct Heard {
    std::string what;
    QThread* on;
};

// Counts what `watch` emits, with the thread it arrived on.
void listen(SettingsWatch& watch, std::vector<Heard>& heard) {
    QObject::connect(&watch, &SettingsWatch::changed, [&heard](const std::string& key) {
        heard.push_back({key, QThread::currentThread()});
    });
    QObject::connect(&watch, &SettingsWatch::written,
                     [&heard](const std::optional<std::string>& problem) {
                         heard.push_back({problem ? *problem : "saved", QThread::currentThread()});
                     });
}

} // namespace

TEST(SettingsWatch, HearsAChangeAtOnceOnItsThreadAndOneFromAnotherThreadThroughItsEventLoop) {
    test::ensureApplication();
    Settings settings(test::makeTemporaryFolder("watch") + "/settings.json");
    SettingsWatch watch(settings);
    std::vector<Heard> heard;
    listen(watch, heard);
    QThread* const here = QThread::currentThread();

    settings.set("skin", "classic");
    ASSERT_EQ(heard.size(), 1u); // within the call that changed it
    EXPECT_EQ(heard[0].what, "skin");
    EXPECT_EQ(heard[0].on, here);

    std::thread([&] { settings.set("hideEmpty", true); }).join();
    EXPECT_EQ(heard.size(), 1u); // not on the worker's thread
    test::deliver();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].what, "hideEmpty");
    EXPECT_EQ(heard[1].on, here);

    // The background writer's outcome arrives on this thread too.
    settings.setWritesInBackground(true);
    settings.set("arrangement", "size");
    ASSERT_EQ(heard.size(), 3u);
    (void)settings.settle();
    test::deliver();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].what, "saved");
    EXPECT_EQ(heard[3].on, here);
}

TEST(SettingsWatch, NothingArrivesOnceItIsDestroyedWhateverWasUnderWay) {
    test::ensureApplication();
    Settings settings(test::makeTemporaryFolder("watch") + "/settings.json");
    std::vector<Heard> heard;

    // A change from another thread, posted and not yet delivered.
    auto watch = std::make_unique<SettingsWatch>(settings);
    listen(*watch, heard);
    std::thread([&] { settings.set("skin", "classic"); }).join();
    watch.reset();
    test::deliver();
    EXPECT_TRUE(heard.empty());

    // A change another thread is telling its observers about at the moment the watch goes: the
    // settings call a copy of the watch's observer after it unsubscribed.
    std::binary_semaphore entered(0), proceed(0);
    const std::size_t blocker = settings.subscribe([&](const std::string& key) {
        if (key != "slow") return;
        entered.release();
        proceed.acquire();
    });
    watch = std::make_unique<SettingsWatch>(settings);
    listen(*watch, heard);
    std::thread worker([&] { settings.set("slow", true); });
    entered.acquire();
    watch.reset();
    proceed.release();
    worker.join();
    test::deliver();
    EXPECT_TRUE(heard.empty());
    settings.unsubscribe(blocker);

    // And one that a listener on its own thread answers by destroying it.
    watch = std::make_unique<SettingsWatch>(settings);
    QObject::connect(watch.get(), &SettingsWatch::changed, [&] { watch.reset(); });
    settings.set("skin", "nightfall");
    EXPECT_EQ(watch, nullptr);
    settings.set("skin", "classic");
}
