// SPDX-License-Identifier: GPL-3.0-or-later
// What an application may have left in the Linux places, all of it the user's own: a Flatpak's
// data folder under ~/.var/app, the XDG configuration, data, cache and state folders, and the
// user's desktop and autostart entries that start it. The uninstaller's own: callers use
// finders/uninstaller.h.
#pragma once

#include <string>
#include <vector>

#include "finders/uninstaller_places.h"

namespace bramwick::Uninstaller {

// Every place a Flatpak application or an AppImage left something, in a fixed order: by
// identifier, then the desktop and autostart entries, then by name and by vendor and product.
// The XDG folders go by its identifier, or by its name when no other program claims the name;
// only what exists is looked at by name.
std::vector<Candidate> linuxCandidates(const LinuxApplications::Application& application,
                                       const std::string& appName, const Environment& environment,
                                       const Roots& roots);

// The same for an application bundle: the entries that start something inside it or carry one
// of its identifiers, and the XDG folders of those identifiers or of its unclaimed name.
std::vector<Candidate> bundleLinuxCandidates(const std::string& bundlePath,
                                             const std::vector<std::string>& identifiers,
                                             const std::string& appName,
                                             const Environment& environment, const Roots& roots);

// The Flatpak installations and AppImage folders the environment names, else the default ones.
LinuxApplications::Places placesOf(const Environment& environment);

} // namespace bramwick::Uninstaller
