// SPDX-License-Identifier: GPL-3.0-or-later
// The folders in a folder, for a dialog in which the user picks one, listed without this process
// ever waiting on a file system that may not answer (Mounts::mayNotAnswer): a folder on such a
// file system is listed by a helper process (DriveProbe), given a few seconds; in a folder listed
// here, such a file system's mount point is listed by its name from the mount table, never
// looked at, and so is a link that leads onto one. A link whose way there passes through another
// link onto such a file system is the one case still looked at here.
#pragma once

#include <string>
#include <vector>

namespace bramwick::FolderListing {

struct Folder {
    std::string name;
    bool mayNotAnswer = false; // on a network or FUSE file system: entering it asks a helper
};

struct Listing {
    enum class State {
        listed,
        missing,    // nothing there, no folder, or it cannot be read
        unanswered, // the drive holding it did not answer in time
    };
    State state = State::listed;
    std::vector<Folder> folders; // by name, without case; hidden ones (".name") left out
};

// The folders in `folder` (absolute), a helper listing it when a file system that may not answer
// holds it.
Listing subfolders(const std::string& folder);

// The same, listed in this process whatever holds it: the helper's side.
Listing here(const std::string& folder);

// What is at `path` (absolute), looked at by a helper when a file system that may not answer
// holds it. A link is followed.
enum class Kind { missing, folder, other, unanswered };
Kind kindOf(const std::string& path);
// The same, looked at in this process: the helper's side.
Kind kindHere(const std::string& path);

// `path` (absolute, standardised) with its links resolved as far as can be without looking at a
// file system that may not answer: from the first component on such a file system, the rest is
// kept as written. A link that leads onto one thus gives a path that DriveProbe::quietHolder
// sees there. A link that cannot be read, or too many links, leave the rest as written.
std::string throughLinks(const std::string& path);

} // namespace bramwick::FolderListing
