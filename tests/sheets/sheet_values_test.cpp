// SPDX-License-Identifier: GPL-3.0-or-later
// The sheets' decisions, as tables: footers, titles, sentences and counts.
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "base/text.h"
#include "sheets/sheet_values.h"

using namespace bramwick;
using namespace bramwick::SheetValues;

namespace {

// Builds the smallest category the footer and text functions read: only risk, action kind and
// source vary, and the source defaults to contents so only the applications cases differ. The
// advice "Look first." is what the reviewOnly message echoes below.
CleanupCategory made(Risk risk, CleanAction::Kind action,
                     Source::Kind source = Source::Kind::contents) {
    CleanupCategory c;
    c.id = "c";
    c.risk = risk;
    c.action.kind = action;
    c.action.advice = "Look first.";
    c.source.kind = source;
    return c;
}

// Joins the button ids with single spaces and no leading space, so a footer compares against one
// string in order; an empty footer gives an empty string.
std::string ids(const std::vector<FooterButton>& buttons) {
    std::string out;
    for (const auto& b : buttons)
        out += (out.empty() ? "" : " ") + b.id;
    return out;
}

// Returns a pointer into the given vector, so it is valid only while that vector lives; nullptr
// means the button is absent, which the tests use to assert a button is not offered.
const FooterButton* find(const std::vector<FooterButton>& buttons, const std::string& id) {
    for (const auto& b : buttons)
        if (b.id == id) return &b;
    return nullptr;
}

} // namespace

// Each row gives a risk and action, the footer's button ids in order, and the clean button's tint.
// Trash on safe or caution offers moveTo before done; danger with trash or delete offers
// moveSelected after cleanSelected instead; admin and command get a red tint; reviewOnly has no
// clean button.
TEST(DetailsFooter, OffersWhatTheCategoryAllows) {
    using K = CleanAction::Kind;
    struct Case {
        Risk risk;
        K action;
        std::string buttons;
        std::optional<bool> cleanRed; // the clean button's tint, none when it is not prominent
    };
    const std::vector<Case> cases{
        {Risk::safe, K::trash, "selectAll revealSelected moveTo done cleanSelected", false},
        {Risk::caution, K::trash, "selectAll revealSelected moveTo done cleanSelected", false},
        {Risk::danger, K::trash, "selectAll revealSelected done cleanSelected moveSelected", {}},
        {Risk::danger, K::delete_, "selectAll revealSelected done cleanSelected moveSelected", {}},
        {Risk::safe, K::delete_, "selectAll revealSelected done cleanSelected", false},
        {Risk::danger, K::admin, "selectAll revealSelected done cleanSelected", true},
        {Risk::danger, K::command, "selectAll revealSelected done cleanSelected", true},
        {Risk::danger, K::reviewOnly, "selectAll revealSelected done", {}},
    };
    for (const auto& c : cases) {
        // This state is the one the uninstall table treats as one item selected, with nothing
        // cleaning or being looked up, so no button is disabled for the wrong reason.
        const auto footer = detailsFooter(made(c.risk, c.action), {false, true, false, false});
        EXPECT_EQ(ids(footer), c.buttons);
        // Only rows whose footer has a clean button check it; the clean button is always
        // destructive, and its optional tint is compared as is, so "none" must match a footer
        // where it is not prominent.
        if (const auto* clean = find(footer, "cleanSelected")) {
            EXPECT_TRUE(clean->destructive);
            EXPECT_EQ(clean->redTint, c.cleanRed);
        }
    }
    // With the default state a danger trash category makes the move the prominent button, titled
    // with an ellipsis, and demotes clean to bordered, which is why those rows expect no tint.
    const auto danger = detailsFooter(made(Risk::danger, K::trash), {});
    EXPECT_EQ(find(danger, "moveSelected")->title, "Move Selected to\u2026");
    EXPECT_EQ(find(danger, "moveSelected")->look, FooterButton::Look::prominent);
    EXPECT_EQ(find(danger, "cleanSelected")->look, FooterButton::Look::bordered);
}

TEST(DetailsFooter, EnablesByTheEffectiveSelectionAndTheClean) {
    const auto trash = made(Risk::safe, CleanAction::Kind::trash);
    const auto danger = made(Risk::danger, CleanAction::Kind::trash);
    // Nothing selected: reveal, clean and both moves are off; Select All and Done stay on.
    for (const auto& c : {trash, danger}) {
        for (const auto& b : detailsFooter(c, {true, false, false, false}))
            EXPECT_EQ(b.enabled, b.id == "selectAll" || b.id == "done") << b.id;
    }
    // While the category is cleaned nothing may start on it, "Move to…" included.
    for (const auto& c : {trash, danger}) {
        // Reveal is the one selection button that stays on while the category is being cleaned.
        for (const auto& b : detailsFooter(c, {false, true, true, false}))
            EXPECT_EQ(b.enabled, b.id == "selectAll" || b.id == "done" || b.id == "revealSelected")
                << b.id;
    }
}

// The uninstall button appears only for an applications source; it needs exactly one item selected
// and no lookup running, and a lookup also changes its title.
TEST(DetailsFooter, UninstallNeedsOneSelectedAndNoLookup) {
    const auto apps = made(Risk::caution, CleanAction::Kind::trash, Source::Kind::applications);
    struct Case {
        DetailsFooterState state;
        std::string title;
        bool enabled;
    };
    const std::vector<Case> cases{
        {{false, true, false, false}, "Uninstall\u2026", true},
        {{false, false, false, false}, "Uninstall\u2026", false}, // two selected
        {{true, false, false, false}, "Uninstall\u2026", false},
        {{false, true, false, true}, "Looking\u2026", false},
    };
    for (const auto& c : cases) {
        // The footer must outlive the button found in it.
        const auto footer = detailsFooter(apps, c.state);
        const auto* button = find(footer, "uninstall");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->title, c.title);
        EXPECT_EQ(button->enabled, c.enabled);
    }
    // A non-applications category gets no uninstall button at all, even in the default state.
    EXPECT_EQ(find(detailsFooter(made(Risk::safe, CleanAction::Kind::trash), {}), "uninstall"),
              nullptr);
}

TEST(DetailsText, TitlesMessagesAndCells) {
    EXPECT_EQ(cleanTitle(1), "Clean 1 item?");
    EXPECT_EQ(cleanTitle(2), "Clean 2 items?");
    // Sizes use decimal units: 1'500'000 bytes reads "1.5 MB" and 2'000 reads "2 KB"; the trash
    // kind adds its two sentences after the size.
    EXPECT_EQ(cleanMessage(made(Risk::safe, CleanAction::Kind::trash), 1'500'000),
              "1.5 MB. These will be moved to the Trash. Space is freed once you empty the Trash.");
    // A reviewOnly message ends with the category's own advice, and zero bytes is written in words
    // as "Zero KB".
    EXPECT_EQ(cleanMessage(made(Risk::safe, CleanAction::Kind::reviewOnly), 0),
              "Zero KB. Look first.");
    // The row's card and the details card say one sentence for each kind of clean.
    EXPECT_EQ(cleanMessage(made(Risk::safe, CleanAction::Kind::admin), 2'000),
              "2 KB. These are owned by the system. The system will ask for your password, then "
              "delete them permanently.");

    // A true first argument counts every item ("10 items"); false counts the selection ("3
    // selected"); a middle dot separates count and size.
    EXPECT_EQ(detailsSummary(true, 10, 4'000'000), "10 items \u00b7 4 MB");
    EXPECT_EQ(detailsSummary(false, 3, 1'200'000), "3 selected \u00b7 1.2 MB");

    // Matching is case-sensitive, per these rows: "Running" and "Please check first" need
    // attention, while lowercase "running" and "Check" alone do not.
    EXPECT_TRUE(noteNeedsAttention("Running"));
    EXPECT_TRUE(noteNeedsAttention("Please check first"));
    EXPECT_FALSE(noteNeedsAttention("running"));
    EXPECT_FALSE(noteNeedsAttention("Check"));

    // The id "applications" together with the applications source is what gives the "Last Opened"
    // column here.
    auto apps = made(Risk::caution, CleanAction::Kind::trash, Source::Kind::applications);
    apps.id = "applications";
    // An item with no date reads "Never" under Last Opened and an em dash under Modified.
    ScanItem undated;
    EXPECT_EQ(dateColumnTitle(apps), "Last Opened");
    EXPECT_EQ(dateCell(apps, undated), "Never");
    EXPECT_EQ(dateColumnTitle(made(Risk::safe, CleanAction::Kind::trash)), "Modified");
    EXPECT_EQ(dateCell(made(Risk::safe, CleanAction::Kind::trash), undated), "\u2014");

    // Dates are the locale's short ones, as the command line writes them; "C" here.
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from zero, so 11 is December; tm_isdst of -1 lets mktime
    // decide daylight saving, and the mid-morning hour keeps the instant away from a day boundary.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 10;
    local.tm_hour = 10;
    local.tm_isdst = -1;
    ScanItem dated;
    // Both dates are set so the applications column and the Modified column each have a value to
    // show.
    dated.modified = dated.lastUsed = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // In the "C" locale the short date is month/day/two-digit year, so 10 December 2026 reads
    // "12/10/26".
    EXPECT_EQ(dateCell(apps, dated), "12/10/26");
    EXPECT_EQ(dateCell(made(Risk::safe, CleanAction::Kind::trash), dated), "12/10/26");
    // The cell and Text::numericDate must agree, so the sheet and the command line write one date
    // the same way.
    EXPECT_EQ(dateCell(apps, dated), Text::numericDate(*dated.modified));

    // A danger reviewOnly category's level maps to the "Protected" badge, and Level::redFlag maps
    // to "Move to Backup", each with its symbol name.
    EXPECT_EQ(levelBadge(made(Risk::danger, CleanAction::Kind::reviewOnly).level()),
              (LevelBadge{"Protected", "lock.shield.fill"}));
    EXPECT_EQ(levelBadge(Level::redFlag), (LevelBadge{"Move to Backup", "externaldrive.fill"}));
}

// The menu has one base entry; a second, "Uninstall <name>…", is added only for an applications
// category with one row selected and an item passed.
TEST(DetailsText, RowMenuOffersUninstallForOneApplicationOnly) {
    const auto apps = made(Risk::caution, CleanAction::Kind::trash, Source::Kind::applications);
    ScanItem app;
    app.name = "Editor";
    EXPECT_EQ(rowMenu(apps, 1, &app).size(), 2u);
    EXPECT_EQ(rowMenu(apps, 1, &app)[1].title, "Uninstall Editor\u2026");
    EXPECT_EQ(rowMenu(apps, 2, nullptr).size(), 1u);
    EXPECT_EQ(rowMenu(made(Risk::safe, CleanAction::Kind::trash), 1, &app).size(), 1u);
}

TEST(DetailsText, MoveDialogStartsOnAPluggedInDriveElseTheHome) {
    // Every mount gets id 0; the defaults make a desktop-style ext4 drive on /dev/sdb1, which
    // pluggedIn does not report.
    auto drive = [](std::string point, std::string source = "/dev/sdb1",
                    std::string type = "ext4") {
        return Mounts::Mount{.id = 0,
                             .point = std::move(point),
                             .type = std::move(type),
                             .source = std::move(source)};
    };
    // Only sdc is plugged in as far as its bus tells; sdb is what the desktop mounted.
    auto pluggedIn = [](const Mounts::Mount& mount) { return mount.source == "/dev/sdc1"; };
    const Mounts::Mount root = drive("/", "/dev/sda2");
    struct Case {
        std::vector<Mounts::Mount> mounts;
        std::string home;
        std::string start;
    };
    // Rows show the rules: no mounts or only fixed disks give the home; a mount under
    // /media/<user> or /run/media/<user> wins; a mount named like a backup wins over one listed
    // before it; tmpfs, network shares and another user's drive are skipped; a fuseblk stick
    // counts.
    const std::vector<Case> cases{
        {{}, "/home/me", "/home/me"},
        {{root, drive("/home", "/dev/sda3")}, "/home/me", "/home/me"},
        {{root, drive("/media/me/USB")}, "/home/me", "/media/me/USB"},
        {{drive("/run/media/me/Disk"), drive("/media/me/Other")}, "/home/me", "/run/media/me/Disk"},
        {{drive("/media/me/Other"), drive("/media/me/Backup Drive")},
         "/home/me",
         "/media/me/Backup Drive"},
        {{drive("/media/usb0")}, "/home/me", "/media/usb0"},
        // Another user's drive, and a fixed disk mounted by hand, are not where this user keeps
        // backups; a stick mounted by hand is.
        {{drive("/media/you/Theirs"), drive("/mnt/data", "/dev/sda4")}, "/home/me", "/home/me"},
        {{drive("/mnt/data", "/dev/sda4"), drive("/mnt/stick", "/dev/sdc1")},
         "/home/me",
         "/mnt/stick"},
        // A system started from a stick; a home kept on a plugged-in drive; a folder in memory.
        {{drive("/", "/dev/sdc1")}, "/home/me", "/home/me"},
        {{drive("/media/me/Home")}, "/media/me/Home/me", "/media/me/Home/me"},
        {{drive("/media/me/scratch", "tmpfs", "tmpfs")}, "/home/me", "/home/me"},
        // A share or a server's folder mounted where the desktop mounts drives may not answer;
        // an NTFS stick read through FUSE is a plugged-in drive.
        {{drive("/media/me/nas", "server:/backups", "nfs4"),
          drive("/media/me/sftp", "me@server:", "fuse.sshfs"),
          drive("/media/me/Stick", "/dev/sdb1", "fuseblk")},
         "/home/me",
         "/media/me/Stick"},
    };
    // The mount points are gathered only to print with a failing row.
    for (const auto& c : cases) {
        std::string listed;
        for (const auto& mount : c.mounts)
            listed += mount.point + " ";
        EXPECT_EQ(moveDialogStart(c.mounts, "me", c.home, pluggedIn), c.start) << listed;
    }
    // With an empty user name, /media/me/USB is not taken as the desktop's drive, so the home is
    // chosen.
    EXPECT_EQ(moveDialogStart({drive("/media/me/USB")}, "", "/home/me", pluggedIn), "/home/me")
        << "without a user name, only /media itself is the desktop's";
}

// A typed path wins over a picked one; relative text resolves against the shown folder and ".." is
// folded; a trailing slash is dropped; "~" and "~/…" expand against the last argument, "/sandbox",
// but "~other" is just a relative name; with nothing typed the picked folder wins, else the shown
// one.
TEST(DetailsText, AFolderDialogAnswersWithThePathTypedAndOnlyWithAFolder) {
    const std::string shown = "/home/me/Shown";
    const std::optional<std::string> none;
    struct Case {
        std::string typed;
        std::optional<std::string> picked;
        std::string destination;
    } cases[] = {
        {"/media/me/Backup/", none, "/media/me/Backup"},
        {"Backup", none, "/home/me/Shown/Backup"},
        {"../Backup", none, "/home/me/Backup"},
        {"~", none, "/sandbox"},
        {"~/Backup", none, "/sandbox/Backup"},
        {"~other", none, "/home/me/Shown/~other"},
        {"", std::string("/home/me/Shown/Picked"), "/home/me/Shown/Picked"},
        {"Typed", std::string("/home/me/Shown/Picked"), "/home/me/Shown/Typed"},
        {"", none, "/home/me/Shown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenFolder(c.typed, shown, c.picked, "/sandbox"), c.destination) << c.typed;

    // No problem for a folder; other and missing kinds each get a sentence naming the path.
    EXPECT_EQ(folderProblem("/x", PathKind::folder), std::nullopt);
    EXPECT_EQ(
        folderProblem("/x/notes.txt", PathKind::other),
        "/x/notes.txt is not a folder. Type the path of a folder, or choose one in the list.");
    EXPECT_EQ(folderProblem("/x/Nowhere", PathKind::missing),
              "There is no folder at /x/Nowhere. Type the path of a folder that exists, or choose "
              "one in the list.");

    // "Move Here" that can no longer move says why.
    struct Refusal {
        std::size_t selected;
        bool cleaning;
        std::optional<std::string> said;
    };
    // With items selected and no clean, there is no refusal; zero selected outranks a running
    // clean, so the {0, true} row gives the "no longer listed" sentence.
    const Refusal refusals[] = {
        {2, false, std::nullopt},
        {0, false,
         "Nothing was moved: the items you chose are no longer listed in Downloads. Cancel, and "
         "choose again from what is listed now."},
        {1, true,
         "Nothing was moved yet: a clean of Downloads is still under way. Choose Move Here again "
         "once it has ended."},
        {0, true,
         "Nothing was moved: the items you chose are no longer listed in Downloads. Cancel, and "
         "choose again from what is listed now."},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(moveRefusal("Downloads", r.selected, r.cleaning), r.said)
            << r.selected << ", " << r.cleaning;
}

TEST(UninstallText, SummaryFooterAndConfirmation) {
    UninstallPlan plan;
    plan.app.size = 2'000'000;
    plan.app.url = "/home/me/Applications/Editor.AppImage";
    // With no leftovers the summary says nothing else was found, and the subtitle shows the app's
    // path with the home folder as "~" until a bundle id is set, which then replaces it.
    EXPECT_EQ(uninstallSummary(plan), "The app is 2 MB. Nothing else was found outside it.");
    EXPECT_EQ(uninstallSubtitle(plan, "/home/me"), "~/Applications/Editor.AppImage");
    plan.bundleID = "org.example.Editor";
    EXPECT_EQ(uninstallSubtitle(plan, "/home/me"), "org.example.Editor");

    // The first field is what pickedLeftovers matches against and what the test reads back as id.
    AppLeftover prefs{"/home/me/.config/editor", "", "Preferences", 1'000'000,
                      AppLeftover::Ownership::user};
    AppLeftover helper{"/usr/lib/editor-helper", "", "Privileged helper", 500'000,
                       AppLeftover::Ownership::system};
    AppLeftover service{"/etc/editor.service", "", "Launch item", 500'000,
                        AppLeftover::Ownership::system};
    plan.leftovers = {prefs};
    // Leftover count and size are summed: 1 MB for one, and 1 + 0.5 + 0.5 = 2 MB for three.
    EXPECT_EQ(uninstallSummary(plan), "The app is 2 MB, and left 1 item behind (1 MB).");
    plan.leftovers = {prefs, helper, service};
    EXPECT_EQ(uninstallSummary(plan), "The app is 2 MB, and left 3 items behind (2 MB).");

    // Chosen ids follow the plan's order and ignore what the plan does not hold.
    const auto picked =
        pickedLeftovers(plan, {"/etc/editor.service", "/home/me/.config/editor", "/nowhere"});
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].id, prefs.id);
    EXPECT_EQ(uninstallTotal(plan, picked), 3'500'000);

    // The first argument counts the chosen leftovers and the app adds one, so 0 reads "1 item" and
    // 1 reads "2 items".
    EXPECT_EQ(uninstallFooter(0, 2'000'000), "1 item \u00b7 2 MB");
    EXPECT_EQ(uninstallFooter(1, 3'000'000), "2 items \u00b7 3 MB");

    // The trash sentence for the app together with chosen home-folder files, shared by several
    // cases below.
    const std::string trash = ". The app and the files you chose in your home folder go to the "
                              "Trash, so you can put them back until you empty it.";
    EXPECT_EQ(uninstallConfirmMessage(3'000'000, {prefs}), "3 MB" + trash);
    EXPECT_EQ(uninstallConfirmMessage(2'000'000, {}),
              "2 MB. The app goes to the Trash, so you can put it back until you empty it.");
    // A Flatpak is uninstalled by flatpak; its files go only once it has.
    EXPECT_EQ(uninstallConfirmMessage(3'000'000, {prefs}, true),
              "3 MB. The app is uninstalled for good; the files you chose in your home folder go "
              "to the Trash once it is gone, so you can put them back until you empty it.");
    // A Flatpak with no chosen files says only that it is uninstalled for good.
    EXPECT_EQ(uninstallConfirmMessage(2'000'000, {}, true),
              "2 MB. The app is uninstalled for good.");
    // A system-owned leftover adds a paragraph about the password and permanent deletion; one user
    // file remains, so the shared trash sentence stays.
    EXPECT_EQ(
        uninstallConfirmMessage(3'500'000, {prefs, helper}),
        "3.5 MB" + trash +
            "\n\n1 item is owned by the system \u2014 you will be asked for your password, and "
            "it will be deleted permanently.");
    // When every chosen leftover is system-owned the trash sentence speaks of the app alone, and
    // the system paragraph turns plural.
    EXPECT_EQ(uninstallConfirmMessage(4'000'000, {helper, service}),
              std::string("4 MB. The app goes to the Trash, so you can put it back until you "
                          "empty it.") +
                  "\n\n2 items are owned by the system \u2014 you will be asked for your password, "
                  "and they will be deleted permanently.");
}

TEST(UnusedDaysText, WordsStepsAndParsing) {
    // Only 1 takes the singular.
    EXPECT_EQ(daysWord(1), "day");
    EXPECT_EQ(daysWord(2), "days");
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    struct Step {
        std::int64_t from;
        int direction;
        std::int64_t to;
    };
    // Steps run from 1 to 3650: 100 goes down to 90 and up to 110, 5 down lands on 1, 3645 up
    // stops at 3650, and a value outside the range, even the int64 extremes, lands on the nearer
    // bound whichever way it steps.
    for (const auto& s : std::vector<Step>{{5, -1, 1},
                                           {100, -1, 90},
                                           {3645, +1, 3650},
                                           {3650, +1, 3650},
                                           {1, -1, 1},
                                           {100, +1, 110},
                                           {5000, -1, 3650},
                                           {most, +1, 3650},
                                           {most, -1, 3650},
                                           {least, -1, 1},
                                           {least, +1, 1}})
        EXPECT_EQ(stepDays(s.from, s.direction), s.to) << s.from;
    // Surrounding spaces and a sign are accepted and not clamped; words and empty text give no
    // value.
    EXPECT_EQ(parseDays("5000"), 5000);
    EXPECT_EQ(parseDays(" -3 "), -3);
    EXPECT_EQ(parseDays("ten"), std::nullopt);
    EXPECT_EQ(parseDays(""), std::nullopt);
}
