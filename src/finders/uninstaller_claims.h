// SPDX-License-Identifier: GPL-3.0-or-later
// The names other programs go by on this system. A folder in the home's shared XDG places
// (~/.config/<name>, ~/.local/share/<name>…) named like an application may as well belong to
// another program of that name: git's configuration, a password wallet, a cloud tool's
// credentials. It is the application's only when no other program claims the name. The
// uninstaller's own: callers use finders/uninstaller.h.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "finders/uninstaller_places.h"

namespace bramwick::Uninstaller {

// What the claims leave out, as the application itself: its own file or folder (an AppImage, a
// bundle, a Flatpak application folder) and the desktop entries that start it.
struct Self {
    std::string path;
    std::function<bool(const std::string& entryPath)> ownsEntry;
};

class OtherPrograms {
  public:
    OtherPrograms(const Environment& environment, const Roots& roots, Self self);

    // Whether anything but the application goes by this name, letters compared without case:
    // a program on the search path or in the system's own folders (/usr/bin/git, /usr/bin/
    // kwalletd5, /usr/share/containers, /etc/xdg/akonadi, /etc/rclone.conf…), a desktop entry
    // by its Name, its id or the program its Exec starts, another installed Flatpak, AppImage
    // or bundle, or one of the folders the desktop and many programs share. Reads what it
    // needs on the first call, and what cannot be read claims nothing.
    bool claim(std::string_view name);

    // The names a file or folder stands for: in lower case, without one extension, and without
    // a version number at the end ("kwalletd5" and "rclone.conf" stand for "kwalletd" and
    // "rclone" too).
    static std::vector<std::string> keys(std::string_view name);

  private:
    void read();
    void addProgramsIn(const std::string& folder);
    void addEntriesIn(const std::string& folder);
    void add(std::string_view name, const std::string& path = {});

    const Environment& environment_;
    const Roots& roots_;
    Self self_;
    bool read_ = false;
    // Name key → where it was seen (empty when the place needs no check against the
    // application's own file).
    std::map<std::string, std::vector<std::string>> claimed_;
};

} // namespace bramwick::Uninstaller
