// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/paths.h"

using namespace bramwick;

TEST(Paths, WithinIsTheFolderOrWhatLiesInIt) {
    struct Case {
        const char* path;
        const char* folder;
        bool within;
    } cases[] = {
        {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false},
        {"/a", "/a/b", false},    {"/a/b", "/", true},      {"/", "/", true},
        {"relative", "/", false}, {"/ab", "/a", false},     {"/a/b/c/d", "/a", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::within(c.path, c.folder), c.within) << c.path << " in " << c.folder;
}

// A path the cleaner judges is spelled one way only: what "..", "." and doubled or trailing
// slashes say is undone, whether the path needed it or not.
TEST(Paths, StandardisedSpellsEveryPathOneWay) {
    struct Case {
        const char* path;
        const char* standard;
    } cases[] = {
        {"/", "/"},
        {"/home/ana/.cache/x", "/home/ana/.cache/x"},
        {"/home/ana/.cache/x/", "/home/ana/.cache/x"},
        {"//home//ana/./.cache", "/home/ana/.cache"},
        {"/home/ana/.cache/..", "/home/ana"},
        {"/home/ana/../../..", "/"},
        {"/home/ana/.", "/home/ana"},
        {"/home/ana/...", "/home/ana/..."},
        {"/home/ana/.hidden/..x", "/home/ana/.hidden/..x"},
        {"relative/a", "/relative/a"},
        {"", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::standardised(c.path), c.standard) << c.path;
}
