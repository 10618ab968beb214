// SPDX-License-Identifier: GPL-3.0-or-later
// What the maintenance table reads of the system to decide what each task offers and to
// measure it: tools on the search path, services that run, folders of the user's and the
// system's. Every reader takes the probes' root before system paths and never fails: what
// cannot be read counts as absent, zero or empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/maintenance.h"

namespace bramwick::Maintenance::Readings {

// Anything at the root-prefixed system path; a folder there.
bool exists(const Probes& probes, const std::string& path);
bool isFolder(const std::string& path);

// The system journal's files (persistent in /var/log/journal, else in /run/log/journal) and
// the rotated logs of /var/log (".1", ".gz"…, one folder deep), in allocated bytes.
std::int64_t journalBytes(const Probes& probes);
std::int64_t rotatedLogBytes(const Probes& probes);

// Whether snapper keeps a configuration for the root file system ("SUBVOLUME="/"").
bool snapperManagesRoot(const Probes& probes);
// The snapshots snapper keeps of the root file system; none when /.snapshots cannot be listed
// (it is usually the administrator's alone).
std::optional<int> rootSnapshots(const Probes& probes);

// The user's own desktop entries and file-type packages, which the Open With list is built
// from: the folders, and how many each holds.
std::string applicationsFolder();
std::string mimeFolder();
int desktopEntries();
int mimePackages();

// The desktop's file-search indexes that exist, with the command that throws each away and
// starts it again.
struct SearchIndex {
    std::string desktop; // "GNOME", "KDE"
    std::string folder;
    std::vector<std::vector<std::string>> commands;
};
std::vector<SearchIndex> searchIndexes(const Probes& probes);

} // namespace bramwick::Maintenance::Readings
