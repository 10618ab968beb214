// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's pages and the "Scheduled clean" sheet: what they decide, that each
// control reads and writes its setting with its default, and that what one window writes shows
// in the others at once.
#include <filesystem>
#include <map>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <ctime>

#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include "appearance/motion.h"
#include "appearance/skin_scene.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "engine/auto_clean.h"
#include "engine/folder_access.h"
#include "platform/settings.h"
#include "settings/folder_access_section.h"
#include "settings/schedule_sheet.h"
#include "settings/settings_pages.h"
#include "settings/settings_values.h"
#include "settings/skin_card.h"
#include "store/store_harness.h"
#include "support/fixture.h"

namespace bramwick {
namespace {

using namespace std::chrono_literals;
using test::category;

// Makes the one QApplication the tests share, the first time any test asks, and turns Motion off
// for every test that follows. A later call finds the instance and returns at once.
void needGui() {
    if (QApplication::instance()) return;
    // Static because QApplication keeps referring to argc and argv for as long as it lives, so
    // locals would be gone after this function returns.
    static int argc = 1;
    static char name[] = "settings_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives as long as the process
    Motion::setEnabled(false);
}

// Four rounds, not one: handling a posted event, such as a settings subscriber's refresh, can post
// more, and those have to be delivered before a test reads a widget.
void settle() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Looks a child up by object name. A missing one is recorded as a failure that names it, but the
// test goes on and the caller gets null.
template <typename T> T* find(QWidget* root, const char* name) {
    auto* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// What a switch-access or voice-control tool does to a switch: its Toggle action, which is no
// click.
void toggleByItsAction(QWidget* control) {
    // The ASSERT macros here return from this helper only, not from the calling test, which goes
    // on after the recorded failure.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(face, nullptr);
    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        << control->objectName().toStdString() << " offers no Toggle";
    // Runs the Toggle action itself, so the test reaches the control by the same path an assistive
    // tool takes, not by a mouse click.
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

// How many times each key was written, from now on.
struct Writes {
    // Subscribes for the lifetime of the object. The destructor hands the token back so the
    // callback, which captures this, is never called after the object is gone. It must not outlive
    // the Settings it holds a reference to.
    explicit Writes(Settings& settings) : settings_(settings) {
        token_ = settings_.subscribe([this](const std::string& key) { ++counts[key]; });
    }
    ~Writes() { settings_.unsubscribe(token_); }
    // Keyed by setting name. A test clears it before each action, so a count of 1 means one write
    // came from that action.
    std::map<std::string, int> counts;

  private:
    Settings& settings_;
    std::size_t token_ = 0;
};

// An unknown tab name ("sounds") falls back to index 1, as no stored tab does.
TEST(SettingsValues, TabsAndSkinCards) {
    EXPECT_EQ(SettingsValues::tabIndex(std::nullopt), 1u); // Cleaning the first time
    EXPECT_EQ(SettingsValues::tabIndex("general"), 0u);
    EXPECT_EQ(SettingsValues::tabIndex("appearance"), 2u);
    EXPECT_EQ(SettingsValues::tabIndex("sounds"), 1u);

    struct Case {
        std::optional<std::string> stored;
        std::optional<Skin> selected;
        bool animationSwitch;
    };
    // Stored skin names match case-sensitively: "Classic" and "" select no card. The animation
    // switch is off only for a stored "classic".
    for (const Case& c : std::vector<Case>{{std::nullopt, Skin::nightfall, true},
                                           {"classic", Skin::classic, false},
                                           {"hibernia", Skin::hibernia, true},
                                           {"Classic", std::nullopt, true},
                                           {"", std::nullopt, true}}) {
        // Where no skin is expected, the optional never equals a skin, so every card must read as
        // unselected.
        for (Skin skin : Skins::allCases)
            EXPECT_EQ(SettingsValues::skinSelected(c.stored, skin), c.selected == skin)
                << c.stored.value_or("(missing)");
        EXPECT_EQ(SettingsValues::animationSwitchEnabled(c.stored), c.animationSwitch);
    }
}

// scheduleIndex gives nullopt for any name outside its rows, so "hourly" has no row. showsTime
// still answers true for it, because it is false only for "off".
TEST(SettingsValues, ScheduleRowsAndTexts) {
    EXPECT_EQ(SettingsValues::scheduleIndex("off"), 0u);
    EXPECT_EQ(SettingsValues::scheduleIndex("monthly"), 3u);
    EXPECT_EQ(SettingsValues::scheduleIndex("hourly"), std::nullopt);
    EXPECT_FALSE(SettingsValues::showsTime("off"));
    EXPECT_TRUE(SettingsValues::showsTime("daily"));
    EXPECT_TRUE(SettingsValues::showsTime("hourly")); // shown, though the clean treats it as off

    // The expected texts are built from Text::relativeDate and Text::byteCount themselves, so the
    // test does not depend on how those word a date or a size. A zero freed count reads "nothing
    // to clean".
    Date now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::string yesterday = Text::relativeDate(now - 26h, now);
    EXPECT_EQ(SettingsValues::lastAutoCleanText(0, now - 26h, now),
              "nothing to clean \u00b7 " + yesterday);
    EXPECT_EQ(SettingsValues::lastAutoCleanText(1'200'000'000, now - 26h, now),
              Text::byteCount(1'200'000'000) + " \u00b7 " + yesterday);
    EXPECT_EQ(SettingsValues::gigabytes(10), "10 GB");
    // Told again as soon as it would read otherwise.
    struct Age {
        // age is how long ago the last clean ran; next is how long until its shown age would
        // change.
        std::chrono::milliseconds age, next;
    } ages[] = {{0ms, 1000ms}, {300ms, 700ms}, {12s, 1000ms},     {59'999ms, 1ms},
                {60s, 60s},    {90s, 30s},     {59min + 59s, 1s}, {3h + 20min, 40min},
                {72h, 1h},     {-5s, 1000ms}}; // a clock set back: as if now
    // Under a minute it ticks each whole second: at 300 ms the next change is 700 ms away, and at
    // 59 999 ms it is 1 ms away. From a minute up to an hour it steps to the next whole minute (90
    // s waits 30 s), and past that to the next whole hour (3 h 20 min waits 40 min).
    for (const auto& a : ages)
        EXPECT_EQ(SettingsValues::lastAutoCleanAgesIn(now - a.age, now), a.next) << a.age.count();
    // The locale's short date and time to the minute ("C" here).
    std::tm local{};
    // tm_mon counts from zero. tm_isdst of -1 lets mktime work out daylight saving for that
    // moment.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 10;
    local.tm_hour = 13;
    local.tm_isdst = -1;
    // mktime reads the fields as local time, so the expected text holds in any time zone the test
    // runs in.
    const Date due = std::chrono::system_clock::from_time_t(std::mktime(&local));
    EXPECT_EQ(SettingsValues::nextCleanText(due), "12/10/26 13:00") << "no seconds";
}

// Of the seven, only the plain safe categories stay: a caution risk, a trash action,
// neverAutomatic, a movedFrom level and a custom folder each keep a category out. Catalog order is
// kept.
TEST(SettingsValues, TheSheetListsWhatTheAutomaticCleanMayTake) {
    auto manual = category("manual");
    manual.neverAutomatic = true;
    auto moved = category("moved");
    moved.movedFrom = Level::warning;
    auto folder = category("custom-1");
    folder.customFolder = "/data/x";
    std::vector<CleanupCategory> all{category("npm"),
                                     category("review", Risk::caution),
                                     category("trash", Risk::safe, CleanAction::Kind::trash),
                                     manual,
                                     moved,
                                     folder,
                                     category("logs")};
    std::vector<std::string> ids;
    for (const auto& c : SettingsValues::scheduleCandidates(all))
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"npm", "logs"}));
}

// A trailing newline and full stop in the reason are dropped before ". It applies…" is added. A
// reason that is only blank leaves out the colon part altogether.
TEST(SettingsValues, AChangeThatCouldNotBeSavedSaysWhy) {
    struct Case {
        const char* reason;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{
             {"cannot write /c/settings.json: No space left on device",
              "Couldn't save this change: cannot write /c/settings.json: No space left on device. "
              "It applies until Bramwick quits."},
             {"/c/bramwick is not a folder.\n",
              "Couldn't save this change: /c/bramwick is not a folder. It applies until Bramwick "
              "quits."},
             {" ", "Couldn't save this change. It applies until Bramwick quits."}})
        EXPECT_EQ(SettingsValues::unsavedChangeText(c.reason), c.shown) << c.reason;
}

// A base class is built before the members of the class that derives from it, so the QApplication
// exists before Pages makes its harness and widgets.
struct Gui {
    Gui() { needGui(); }
};

struct Pages : Gui {
    Pages() {
        // "review" is a caution category, so the schedule sheet never lists it. "logs" has no
        // items, so its size reads as zero bytes.
        h.catalog = {category("npm"), category("logs"), category("review", Risk::caution)};
        h.contents["npm"] = {test::item("cache", 3'000'000)};
        // settle lets the new store's own startup events run before a test builds pages on it.
        store = h.make();
        settle();
    }
    // Gives a login status of notRegistered when the caller supplies none. openFolder is always
    // replaced with one that reports success.
    SettingsPages* make(Settings& settings, SettingsPages::Sources sources = {}) {
        if (!sources.login.status)
            sources.login.status = [] { return LoginItems::Status::notRegistered; };
        sources.login.openFolder = [](const std::string&) { return true; };
        auto* pages = new SettingsPages(*store, settings, std::move(sources));
        owned.emplace_back(pages);
        return pages;
    }
    test::StoreHarness h;
    std::unique_ptr<Store> store;
    // Declared last, so it is destroyed first: every page goes before the store and harness it
    // refers to.
    std::vector<std::unique_ptr<QWidget>> owned;
};

TEST(SettingsPages, EachControlShowsItsDefaultAndWritesItsKey) {
    Pages p;
    Settings& s = *p.h.settings;
    int dockChanges = 0;
    SettingsPages* pages = p.make(s);
    QObject::connect(pages, &SettingsPages::keepInDockChanged, [&] { ++dockChanges; });

    // A fresh settings file opens on tab 1, as tabIndex gives for no stored tab.
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_FALSE(find<QCheckBox>(pages, "openAtLogin")->isChecked());
    auto* dock = find<QCheckBox>(pages, "keepInDock");
    auto* updates = find<QCheckBox>(pages, "automaticUpdates");
    auto* schedule = find<QComboBox>(pages, "cleanSchedule");
    auto* time = find<QTimeEdit>(pages, "cleanTime");
    auto* low = find<QCheckBox>(pages, "cleanOnLowSpace");
    auto* gb = find<QSpinBox>(pages, "lowSpaceGB");
    auto* notify = find<QCheckBox>(pages, "cleanNotify");
    auto* animate = find<QCheckBox>(pages, "animateScans");
    EXPECT_FALSE(dock->isChecked());
    EXPECT_TRUE(updates->isChecked());
    EXPECT_EQ(schedule->currentText(), "Off");
    EXPECT_TRUE(time->isHidden());
    EXPECT_EQ(time->time(), QTime(13, 0));
    EXPECT_FALSE(low->isChecked());
    EXPECT_EQ(gb->value(), 10);
    EXPECT_FALSE(gb->isEnabled());
    EXPECT_TRUE(notify->isChecked());
    // Notify is kept checked but disabled while neither the schedule nor the low-space trigger is
    // on.
    EXPECT_FALSE(notify->isEnabled()); // nothing would run to notify about
    EXPECT_TRUE(find<QLabel>(pages, "lastAutoClean")->isHidden());
    EXPECT_TRUE(find<SkinCard>(pages, "skinCard-nightfall")->selected());
    EXPECT_TRUE(animate->isChecked());
    EXPECT_TRUE(animate->isEnabled());

    // A click both writes the key and emits keepInDockChanged, once each.
    dock->click();
    EXPECT_EQ(s.boolean("keepInDock"), true);
    EXPECT_EQ(dockChanges, 1);
    updates->click();
    EXPECT_EQ(s.boolean("SUEnableAutomaticChecks"), false);

    // A schedule arms the automatic clean once; "Off" takes the arming back.
    emit schedule->activated(1);
    settle();
    EXPECT_EQ(s.string("autoCleanSchedule"), "daily");
    auto armed = AutoClean::enabledAt(s);
    ASSERT_TRUE(armed);
    EXPECT_FALSE(time->isHidden());
    EXPECT_FALSE(find<QLabel>(pages, "nextClean")->isHidden());
    EXPECT_TRUE(notify->isEnabled());
    // With an arming already stored, choosing another schedule leaves its time as it was rather
    // than stamping a new one.
    s.set("autoCleanEnabledAt", 100.0); // an earlier arming stays as it was
    emit schedule->activated(2);
    EXPECT_EQ(s.number("autoCleanEnabledAt"), 100.0);
    emit schedule->activated(0);
    settle();
    EXPECT_FALSE(s.contains("autoCleanEnabledAt"));
    EXPECT_TRUE(time->isHidden());

    // The time edit writes as it changes, with no settle needed before reading the hour and minute
    // back.
    time->setTime(QTime(6, 45));
    EXPECT_EQ(AutoClean::hour(s), 6);
    EXPECT_EQ(AutoClean::minute(s), 45);
    // The low-space trigger arms the automatic clean as a schedule does.
    low->click();
    settle();
    EXPECT_EQ(s.boolean("autoCleanOnLowSpace"), true);
    EXPECT_TRUE(AutoClean::enabledAt(s));
    EXPECT_TRUE(gb->isEnabled());
    // The spin box clamps a value past its maximum, so 250 is stored as 200.
    gb->setValue(250); // beyond the range: held at 200
    EXPECT_EQ(s.integer("autoCleanLowSpaceGB"), 200);
    low->click();
    EXPECT_TRUE(AutoClean::enabledAt(s)); // turning it off leaves the arming
    // Enabled by hand because click() does nothing on a disabled button, and notify is disabled
    // again with both triggers off.
    notify->setEnabled(true);
    notify->click();
    EXPECT_EQ(s.boolean("autoCleanNotify"), false);

    find<SkinCard>(pages, "skinCard-classic")->click();
    settle();
    EXPECT_EQ(s.string("skin"), "classic");
    EXPECT_TRUE(find<SkinCard>(pages, "skinCard-classic")->selected());
    EXPECT_FALSE(find<SkinCard>(pages, "skinCard-nightfall")->selected());
    EXPECT_FALSE(animate->isEnabled());
    EXPECT_TRUE(animate->isChecked()); // kept while it cannot be changed
    // An unknown stored skin selects no card and gives the animation switch back.
    s.set("skin", "plaid");
    settle();
    for (Skin skin : Skins::allCases)
        EXPECT_FALSE(
            find<SkinCard>(pages, ("skinCard-" + Skins::rawValue(skin).toStdString()).c_str())
                ->selected());
    EXPECT_TRUE(animate->isEnabled());
    animate->click();
    EXPECT_EQ(s.boolean("animateScans"), false);

    // The tab change is written at once, and a new SettingsPages on the same settings opens on it.
    pages->setCurrentIndex(0);
    EXPECT_EQ(s.string("settingsTab"), "general");
    EXPECT_EQ(p.make(s)->currentIndex(), 0); // reopens where it was left
}

// The login source reports enabled once registerApp has been called, so the switch can read its
// new state back after the toggle.
TEST(SettingsPages, EverySwitchTurnedByItsAccessibilityActionIsSavedOnce) {
    Pages p;
    Settings& s = *p.h.settings;
    int registered = 0;
    SettingsPages::Sources sources;
    sources.login.status = [&] {
        return registered ? LoginItems::Status::enabled : LoginItems::Status::notRegistered;
    };
    sources.login.registerApp = [&]() -> std::optional<std::string> {
        ++registered;
        return std::nullopt;
    };
    SettingsPages* pages = p.make(s, sources);
    ScheduleSheet sheet(*p.store, s);
    // Made after the pages and the sheet, so the writes from building them are not counted.
    Writes writes(s);
    // In this order: "Notify me afterwards" is on offer once a trigger is on.
    const struct {
        QWidget* root;
        const char* control;
        const char* key;
        nlohmann::json stored;
    } switches[] = {
        {pages, "keepInDock", "keepInDock", true},
        {pages, "automaticUpdates", "SUEnableAutomaticChecks", false},
        {pages, "cleanOnLowSpace", "autoCleanOnLowSpace", true},
        {pages, "cleanNotify", "autoCleanNotify", false},
        {pages, "animateScans", "animateScans", false},
        {pages, "skinCard-classic", "skin", "classic"},
        {&sheet, "sheetOnLowSpace", "autoCleanOnLowSpace", false},
        {&sheet, "sheetNotify", "autoCleanNotify", true},
        {&sheet, "sheetTake-npm", "autoCleanExcluded", nlohmann::json::array({"npm"})},
    };
    for (const auto& turned : switches) {
        SCOPED_TRACE(turned.control);
        auto* control = find<QAbstractButton>(turned.root, turned.control);
        // Every control is found as a QAbstractButton, so checkboxes and skin cards go through the
        // same checks.
        const bool was = control->isChecked();
        // Cleared for each control so that its own action is the only thing counted.
        writes.counts.clear();
        toggleByItsAction(control);
        // The settle runs every open window's refresh. A refresh that wrote the key back would
        // make the count 2.
        settle(); // every window's refresh of what was written
        EXPECT_EQ(s.value(turned.key), turned.stored);
        EXPECT_EQ(writes.counts[turned.key], 1) << "saved once, and not again by the refresh";
        EXPECT_NE(control->isChecked(), was);
    }
    // The other windows show it: the page's switches follow the sheet's.
    EXPECT_FALSE(find<QCheckBox>(pages, "cleanOnLowSpace")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(pages, "cleanNotify")->isChecked());

    // A chosen card turned by its action stays chosen, as a click on it does.
    auto* classic = find<SkinCard>(pages, "skinCard-classic");
    // Toggling a card that is already chosen leaves it chosen, unlike a checkbox, which would turn
    // off.
    toggleByItsAction(classic);
    settle();
    EXPECT_EQ(s.string("skin"), "classic");
    EXPECT_TRUE(classic->isChecked());
    EXPECT_TRUE(classic->selected());
    EXPECT_FALSE(find<SkinCard>(pages, "skinCard-nightfall")->isChecked());

    auto* login = find<QCheckBox>(pages, "openAtLogin");
    // The login switch writes no setting. Its action calls registerApp, and the status the source
    // reports afterwards sets the switch.
    toggleByItsAction(login);
    settle();
    EXPECT_EQ(registered, 1);
    EXPECT_TRUE(login->isChecked());
}

TEST(SettingsPages, TheLastAutomaticCleanShowsWhenThereIsOne) {
    Pages p;
    AutoClean::setLastRun(p.h.now - 3h, *p.h.settings);
    AutoClean::setLastFreed(0, *p.h.settings);
    // The store is made again after the last run and freed amount are stored, and the pages are
    // then built on that store.
    p.store = p.h.make();
    auto* last = find<QLabel>(p.make(*p.h.settings), "lastAutoClean");
    EXPECT_FALSE(last->isHidden());
    EXPECT_TRUE(last->text().startsWith("nothing to clean \u00b7 "));
}

TEST(SettingsPages, TheLastAutomaticCleansAgeGrowsWhileThePageShows) {
    Pages p;
    Date clock = p.h.now;
    AutoClean::setLastRun(clock, *p.h.settings);
    AutoClean::setLastFreed(5'000'000, *p.h.settings);
    p.store = p.h.make();
    SettingsPages::Sources sources;
    // The lambda captures clock by reference, so moving clock forward moves the page's idea of now
    // without waiting in real time.
    sources.now = [&clock] { return clock; };
    SettingsPages* pages = p.make(*p.h.settings, sources);
    pages->show();
    auto* last = find<QLabel>(pages, "lastAutoClean");
    EXPECT_EQ(last->text(), "5 MB \u00b7 now");
    clock += 12s;
    // At an age of zero the next change is a second away, so the page's own timer redraws within
    // the three seconds given.
    EXPECT_TRUE(QTest::qWaitFor([&] { return last->text() == "5 MB \u00b7 12 seconds ago"; }, 3000))
        << last->text().toStdString();
    pages->hide();
    clock += 10min;
    // While hidden the label does not change. Showing the page tells the age afresh at once, with
    // no timer tick needed.
    pages->show();
    EXPECT_EQ(last->text(), "5 MB \u00b7 10 minutes ago") << "told afresh as it shows";
}

TEST(SettingsPages, OtherWindowsSeeAChangeAtOnce) {
    Pages p;
    Settings& s = *p.h.settings;
    SettingsPages* one = p.make(s);
    SettingsPages* two = p.make(s);
    ScheduleSheet sheet(*p.store, s);

    // Each control is set in one window and then read in the others. Row 2 of the sheet's schedule
    // is "Weekly".
    find<QCheckBox>(one, "cleanOnLowSpace")->click();
    emit find<QComboBox>(&sheet, "sheetSchedule")->activated(2);
    settle();
    EXPECT_TRUE(find<QCheckBox>(two, "cleanOnLowSpace")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(&sheet, "sheetOnLowSpace")->isChecked());
    EXPECT_EQ(find<QComboBox>(one, "cleanSchedule")->currentText(), "Weekly");
    EXPECT_FALSE(find<QTimeEdit>(two, "cleanTime")->isHidden());
    // The sheet's switch follows a write made from the second page.
    find<QCheckBox>(two, "cleanNotify")->click();
    settle();
    EXPECT_FALSE(find<QCheckBox>(&sheet, "sheetNotify")->isChecked());
}

TEST(SettingsPages, ChoosingASkinRedressesTheOtherWindows) {
    Pages p;
    // Settings::standard is shared by the whole process, so "skin" is removed before the test and
    // again after it, and later tests see the default.
    Settings& standard = Settings::standard();
    standard.remove("skin");
    SettingsPages* pages = p.make(standard);
    QWidget other;
    // A plain widget with a SkinScene attached stands for another window that follows the skin
    // setting.
    SkinScene::attach(&other);
    EXPECT_EQ(skinOf(&other), Skin::nightfall);
    find<SkinCard>(pages, "skinCard-hibernia")->click();
    settle();
    EXPECT_EQ(skinOf(&other), Skin::hibernia);
    EXPECT_EQ(skinOf(pages), Skin::nightfall); // the pages are not a window of their own here
    standard.remove("skin");
}

TEST(SettingsPages, AChangeThatCouldNotBeSavedSaysSoUntilTheSettingsAreSaved) {
    // Read while their folder was there, then a file in the folder's place: every save fails,
    // whoever runs the test, until the file goes.
    std::string folder = test::makeTemporaryFolder("unsaved");
    Settings s(folder + "/bramwick/settings.json");
    std::filesystem::create_directory(folder + "/bramwick");
    EXPECT_FALSE(s.loadProblem());
    std::filesystem::remove_all(folder + "/bramwick");
    // A one-byte file in the folder's place: a save needs the folder, so it fails whatever
    // permissions the user running the test has.
    test::makeFile(folder + "/bramwick", 1);
    Pages p;
    SettingsPages* pages = p.make(s);
    pages->show();
    ScheduleSheet sheet(*p.store, s);
    sheet.show();
    auto* pageNotice = find<QLabel>(pages, "settingsSaveNotice");
    auto* sheetNotice = find<QLabel>(&sheet, "sheetSaveNotice");
    EXPECT_TRUE(pageNotice->isHidden());
    EXPECT_TRUE(sheetNotice->isHidden());
    int refits = 0;
    // Counts pageChanged, which the test reads as the window resizing to fit the notice.
    QObject::connect(pages, &SettingsPages::pageChanged, [&] { ++refits; });

    // "Off" again: its save fails, and then removing an arming that was never stored saves
    // nothing at all, which must not take the line away.
    emit find<QComboBox>(pages, "cleanSchedule")->activated(0);
    settle();
    EXPECT_FALSE(pageNotice->isHidden());
    auto* low = find<QCheckBox>(pages, "cleanOnLowSpace");
    // The change is kept in memory though it cannot be written, so the switch and
    // AutoClean::onLowSpace both read it.
    low->click();
    settle();
    EXPECT_TRUE(low->isChecked()) << "it applies while the program runs";
    EXPECT_TRUE(AutoClean::onLowSpace(s));
    EXPECT_FALSE(pageNotice->isHidden());
    EXPECT_TRUE(pageNotice->text().startsWith("Couldn't save this change: "));
    EXPECT_TRUE(pageNotice->text().contains("is not a folder"));
    EXPECT_TRUE(pageNotice->text().endsWith(". It applies until Bramwick quits."));
    // The notice that was already showing is not announced again, so two failed saves give one
    // refit.
    EXPECT_EQ(refits, 1) << "the window grows to show the line";
    EXPECT_TRUE(sheetNotice->isHidden()) << "nothing was changed in the sheet";

    // The line goes with the page shown; a tab switch that cannot be saved adds none.
    pages->setCurrentIndex(2);
    settle();
    EXPECT_EQ(pageNotice->parentWidget(), pages->widget(2));
    EXPECT_FALSE(pageNotice->isHidden());

    // The sheet shows its own notice only once a change made in it fails, with the same wording as
    // the page's.
    find<QCheckBox>(&sheet, "sheetNotify")->click();
    settle();
    EXPECT_FALSE(sheetNotice->isHidden());
    EXPECT_EQ(sheetNotice->text(), pageNotice->text());

    // Once a change saves, the ones before it are in the file too: both lines go.
    std::filesystem::remove(folder + "/bramwick");
    find<QCheckBox>(pages, "animateScans")->click();
    settle();
    EXPECT_TRUE(pageNotice->isHidden());
    EXPECT_TRUE(sheetNotice->isHidden());
    // A second Settings reads the file itself, to prove the values reached the disk.
    Settings reread(s.path());
    EXPECT_EQ(reread.boolean("autoCleanOnLowSpace"), true);
    EXPECT_EQ(reread.boolean("autoCleanNotify"), false);
    test::removeTree(folder);
}

TEST(SettingsPages, TheLoginSwitchFollowsWhatTheLoginItemsSay) {
    struct Case {
        const char* name;
        std::optional<std::string> failure;
        LoginItems::Status after;
        bool on;
        std::optional<std::string> message;
        bool offersLoginItems;
    };
    // Three cases: registration works; the write fails and its reason is shown; or the system
    // waits for approval, which shows the approval text and the button to open Login Items.
    for (const Case& c : std::vector<Case>{
             {"registered", std::nullopt, LoginItems::Status::enabled, true, std::nullopt, false},
             {"write fails", "could not write the autostart entry: No space left on device",
              LoginItems::Status::notRegistered, false,
              "could not write the autostart entry: No space left on device", false},
             {"waits for approval", "refused", LoginItems::Status::requiresApproval, false,
              LoginItem::approvalText(), true}}) {
        SCOPED_TRACE(c.name);
        Pages p;
        // Held by shared_ptr so that the status lambda copied into sources and this test change
        // the same value.
        auto status = std::make_shared<LoginItems::Status>(LoginItems::Status::notRegistered);
        int writes = 0;
        SettingsPages::Sources sources;
        sources.login.status = [status] { return *status; };
        // c is captured by copy for its failure and outcome, and writes by reference so the test
        // can count calls.
        sources.login.registerApp = [&, c] {
            ++writes;
            *status = c.after;
            return c.failure;
        };
        SettingsPages* pages = p.make(*p.h.settings, sources);
        pages->show();
        auto* toggle = find<QCheckBox>(pages, "openAtLogin");
        auto* message = find<QLabel>(pages, "loginMessage");
        auto* button = find<QPushButton>(pages, "openLoginItems");
        EXPECT_TRUE(message->isHidden());
        toggle->click();
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(toggle->isChecked(), c.on);
        EXPECT_EQ(!message->isHidden(), c.message.has_value());
        if (c.message) {
            EXPECT_EQ(message->text().toStdString(), *c.message);
        }
        EXPECT_EQ(!button->isHidden(), c.offersLoginItems);
        // An approval given elsewhere shows when the window comes back; the message stays.
        *status = LoginItems::Status::enabled;
        // refreshLogin reads the status again. The switch follows the new status, but a message
        // already shown is kept.
        pages->refreshLogin();
        EXPECT_TRUE(toggle->isChecked());
        EXPECT_EQ(!message->isHidden(), c.message.has_value());
    }
}

TEST(ScheduleSheet, ListsWhatItMayTakeAndKeepsWhatIsSwitchedOff) {
    Pages p;
    Settings& s = *p.h.settings;
    // An excluded id that no catalog category has.
    AutoClean::setExcluded({"gone"}, s);
    QWidget window;
    window.show();
    auto* sheet = new ScheduleSheet(*p.store, s, &window);
    // open() shows the sheet without running its own event loop. A sheet with a parent window is
    // window-modal.
    sheet->open(); // returns at once: no loop of its own
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    EXPECT_NE(sheet->findChild<QCheckBox*>("sheetTake-npm"), nullptr);
    EXPECT_NE(sheet->findChild<QCheckBox*>("sheetTake-logs"), nullptr);
    EXPECT_EQ(sheet->findChild<QCheckBox*>("sheetTake-review"), nullptr);
    EXPECT_EQ(find<QLabel>(sheet, "sheetSize-npm")->text().toStdString(),
              Text::byteCount(3'000'000));
    EXPECT_EQ(find<QLabel>(sheet, "sheetSize-logs")->text().toStdString(), Text::byteCount(0));
    EXPECT_EQ(find<QCheckBox>(sheet, "sheetOnLowSpace")->text(),
              "Also when free space drops below 10 GB");
    EXPECT_TRUE(find<QTimeEdit>(sheet, "sheetTime")->isHidden());

    // An id no longer listed still offers "Turn all back on".
    auto* allOn = find<QPushButton>(sheet, "sheetAllBackOn");
    // The button shows whenever the exclusion set is not empty, even when none of its ids are
    // listed.
    EXPECT_FALSE(allOn->isHidden());
    find<QCheckBox>(sheet, "sheetTake-npm")->click();
    EXPECT_EQ(AutoClean::excluded(s), (std::set<std::string>{"gone", "npm"}));
    EXPECT_FALSE(find<QCheckBox>(sheet, "sheetTake-npm")->isChecked());
    // Writes an empty array rather than removing the key, and sets every switch back on, which
    // also drops "gone".
    allOn->click();
    EXPECT_EQ(s.value("autoCleanExcluded"), nlohmann::json::array());
    EXPECT_TRUE(allOn->isHidden());
    EXPECT_TRUE(find<QCheckBox>(sheet, "sheetTake-npm")->isChecked());
    find<QCheckBox>(sheet, "sheetTake-logs")->click();

    // The sheet never arms the clean: the store's next check does.
    emit find<QComboBox>(sheet, "sheetSchedule")->activated(1);
    settle();
    EXPECT_EQ(s.string("autoCleanSchedule"), "daily");
    EXPECT_FALSE(s.contains("autoCleanEnabledAt"));
    EXPECT_FALSE(find<QTimeEdit>(sheet, "sheetTime")->isHidden());
    find<QTimeEdit>(sheet, "sheetTime")->setTime(QTime(22, 5));
    EXPECT_EQ(AutoClean::hour(s), 22);

    // Each switch writes its change as it is clicked, so a rejected sheet has nothing to undo:
    // only "logs" stays excluded.
    sheet->reject(); // closed any way: the exclusion stays
    EXPECT_EQ(AutoClean::excluded(s), (std::set<std::string>{"logs"}));

    int histories = 0;
    ScheduleSheet second(*p.store, s);
    QObject::connect(&second, &ScheduleSheet::historyRequested, [&] { ++histories; });
    // A new sheet reads the stored exclusions when it is built.
    EXPECT_FALSE(find<QCheckBox>(&second, "sheetTake-logs")->isChecked());
    find<QPushButton>(&second, "sheetHistory")->click();
    EXPECT_EQ(histories, 1);
}

TEST(ScheduleSheet, NamesShowAsWrittenAndAClickOnOneFlipsItsSwitch) {
    Gui gui;
    test::StoreHarness h;
    auto logs = category("user-logs");
    logs.name = "System & App Logs";
    h.catalog = {logs};
    auto store = h.make();
    settle();
    ScheduleSheet sheet(*store, *h.settings);
    sheet.show();
    settle();
    auto* name = find<QLabel>(&sheet, "sheetName-user-logs");
    // What a screen reader reads and what is drawn: the "&" and no underlined letter.
    EXPECT_EQ(name->text(), "System & App Logs");
    // With no buddy and plain text, "&" is drawn and read as it stands rather than marking a
    // shortcut letter.
    EXPECT_EQ(name->buddy(), nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    auto* toggle = find<QCheckBox>(&sheet, "sheetTake-user-logs");
    ASSERT_TRUE(toggle->isChecked());
    // A click on the name flips its switch and writes the exclusion as the switch itself would,
    // and a second click turns it back on.
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(AutoClean::excluded(*h.settings), (std::set<std::string>{"user-logs"}));
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
}

TEST(FolderAccessSection, RemoveForgetsOnlyThatFolder) {
    Pages p;
    Settings& s = *p.h.settings;
    // Every suggested folder is marked granted, so the section shows a remove button for each of
    // them.
    for (const auto& folder : FolderAccess::suggested())
        s.set("folderAccess." + folder.id, "granted");
    FolderAccess access(s);
    FolderAccessSection section(*p.store, access);
    ASSERT_EQ(section.findChildren<QPushButton*>().size(), FolderAccess::suggested().size());
    find<QPushButton>(&section, "folderRemove-desktop")->click();
    settle();
    // Only the desktop entry is gone. Every other folder's key is still stored.
    for (const auto& folder : FolderAccess::suggested())
        EXPECT_EQ(s.contains("folderAccess." + folder.id), folder.id != "desktop") << folder.id;
}

} // namespace
} // namespace bramwick
