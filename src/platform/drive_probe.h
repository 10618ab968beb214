// SPDX-License-Identifier: GPL-3.0-or-later
// Looks at file systems that may stop answering (Mounts::mayNotAnswer: network and FUSE ones)
// where a hang cannot hold the program: in a short-lived process of its own (this same
// executable, started again in a helper mode), which is given about 2 s to answer. A look that
// does not answer in time is left out; its process is killed and never waited for, so one stuck
// in the kernel until its server answers keeps neither a thread of the program nor its ending.
// The executable must call `serveIfAsked` first thing in main; in one that does not, every such
// file system counts as one that did not answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/mounts.h"
#include "platform/trash.h"

namespace bramwick::DriveProbe {

// The first argument that starts the helper mode.
inline constexpr const char* flag = "--look-at-quiet-drive";

// How long a drive has to answer the first look.
inline constexpr std::chrono::milliseconds answerLimit{2000};
// How long measuring the Trash of a drive that answered may take in all.
inline constexpr std::chrono::seconds measureLimit{30};

// Runs the helper and gives its exit status when `argv` asks for it; none otherwise, and the
// executable is then known to serve the helper mode.
std::optional<int> serveIfAsked(int argc, char** argv);
// Says that the executable serves the helper mode (its main called serveIfAsked), to a module it
// loaded: the module's own copy of this unit was never asked.
void markServed();

// One entry of a drive's trash, as the helper found and measured it (a link itself, never what
// it leads to).
struct Entry {
    std::string path;
    std::uint64_t device = 0, inode = 0;
    std::uint64_t folderDevice = 0, folderInode = 0;
    std::int64_t size = 0;                     // as the file system gives it (st_size)
    std::int64_t modified = 0;                 // nanoseconds since 1970
    std::int64_t changed = 0;                  // nanoseconds since 1970
    std::int64_t bytes = 0;                    // allocated, the whole tree for a folder
    std::vector<std::string> otherFileSystems; // inside it, left out
};

// What the Trash of one drive holds, or that the drive did not answer in time.
struct TrashAnswer {
    Mounts::Mount mount;
    bool answered = false;
    std::vector<Trash::Folder> folders;
    std::vector<Entry> entries;
};

// The trash folders of these mounts for `user` (as Trash::driveTrashes finds them) and the
// entries of their files/ folders, each mount looked at by a helper of its own, all at once. A
// mount whose helper is still stuck from an earlier look is not looked at again.
std::vector<TrashAnswer> trashes(const std::vector<Mounts::Mount>& mounts, uid_t user);

// What a folder on a drive that may not answer holds (its entries, each measured whole), or that
// the drive did not answer in time.
struct FolderAnswer {
    std::string folder;
    Mounts::Mount mount; // the drive that holds it
    bool answered = false;
    std::vector<Entry> entries;
};

// The entries of these folders, each looked at by a helper of its own, all at once. A folder on
// a drive whose helper is still stuck from an earlier look is not looked at again.
std::vector<FolderAnswer> contents(const std::vector<std::string>& folders);

// The folders in `folder` (FolderListing::here), listed by a helper; none when it did not answer
// within the limit, or in `listLimit` in all.
inline constexpr std::chrono::seconds listLimit{5};
std::optional<FolderListing::Listing> folders(const std::string& folder);

// What is at `path` (FolderListing::kindHere), looked at by a helper; none when it did not
// answer within the limit.
std::optional<FolderListing::Kind> kindOf(const std::string& path);

// Whether what is at `path` can be looked at within the limit (it may be missing: an answer is
// an answer). Looked at in this process when no file system that may not answer holds it.
bool answers(const std::string& path);

// The mount that may not answer holding `path` (the path itself or a folder above it), if one
// does, from the mount table as last read.
std::optional<Mounts::Mount> quietHolder(const std::string& path);

} // namespace bramwick::DriveProbe
