// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/cli/modes.h"

using namespace bramwick::Cli;

// Each case maps an argument list to the mode call that dispatch should pick. When two modes are
// given, the one first in the mode table wins whatever their order, so --memory beats --pictures
// either way.
TEST(Dispatch, FirstModeOfTheTableWins) {
    using Args = std::vector<std::string>;
    // The expected calls show that --scan needs a name and keeps only the first, that
    // --picture-pair takes every argument after it, that --open-at-login defaults to status, and
    // that flags match only in their exact case.
    struct Case {
        Args arguments;
        std::optional<ModeCall> call;
    } cases[] = {
        {{"bramwick"}, std::nullopt},
        {{"bramwick", "--window"}, std::nullopt},
        {{"bramwick", "--pictures", "--memory"}, ModeCall{Mode::memory, {}}},
        {{"bramwick", "--memory", "--pictures"}, ModeCall{Mode::memory, {}}},
        {{"bramwick", "--report", "--window"}, ModeCall{Mode::report, {}}},
        {{"bramwick", "--scan"}, std::nullopt},
        {{"bramwick", "--scan", "Xcode"}, ModeCall{Mode::scan, {"Xcode"}}},
        {{"bramwick", "--scan", "a", "--scan", "b"}, ModeCall{Mode::scan, {"a"}}},
        {{"bramwick", "--pictures", "--picture-pair", "one"}, ModeCall{Mode::pictures, {}}},
        {{"bramwick", "--picture-pair", "one", "--pictures"},
         ModeCall{Mode::picturePair, {"one", "--pictures"}}},
        {{"bramwick", "--leftovers"}, ModeCall{Mode::leftovers, {}}},
        {{"bramwick", "--leftovers", "Zoom"}, ModeCall{Mode::leftovers, {"Zoom"}}},
        {{"bramwick", "--open-at-login"}, ModeCall{Mode::openAtLogin, {"status"}}},
        {{"bramwick", "--open-at-login", "--window"}, ModeCall{Mode::openAtLogin, {"--window"}}},
        {{"bramwick", "--duplicates", "--scan", "x"}, ModeCall{Mode::duplicates, {}}},
        {{"bramwick", "--MEMORY"}, std::nullopt},
    };
    // The arguments are joined so that a failing case names itself.
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments)
            shown += a + " ";
        EXPECT_EQ(dispatch(c.arguments), c.call) << shown;
    }
}
