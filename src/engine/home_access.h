// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the program can read the home folder and the folders it measures most, and when it
// cannot, why: a folder whose permissions shut the user out, or a sandbox (Flatpak, snap) that
// hides the home. With the reason come the words the access card shows and the one command that
// fixes it, so the card tells the user what works on this system.
#pragma once

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bramwick::HomeAccess {

enum class Sandbox { none, flatpak, snap };

struct Problem {
    std::string folder{}; // the folder that cannot be read, absolute
    std::string reason{}; // why, in the system's words ("Permission denied")
    int error = 0;        // the errno behind it, 0 for a sandbox
    Sandbox sandbox = Sandbox::none;
    std::string sandboxName{};          // the Flatpak application id, or the snap's name
    std::optional<std::string> owner{}; // the folder's owner, when it is not the user

    bool operator==(const Problem&) const = default;
};

// Where the probe looks: a prefix before "/.flatpak-info" and the environment (SNAP,
// SNAP_NAME). The defaults are the running process's.
struct Source {
    std::string root;
    std::function<const char*(const char*)> environment = [](const char* name) {
        return std::getenv(name);
    };
};

// None when the home and the XDG base folders in it can be listed (a missing one is no problem)
// and no sandbox hides the home; else the first problem found: a sandbox first, then the home,
// the cache, configuration and data folders in that order.
std::optional<Problem> problem(const Source& source = {});

// What the card says about a problem. Steps carry **bold** marks.
struct Advice {
    std::string why;
    std::vector<std::string> steps;
    // The command that fixes it, which the card copies for the user; empty when none can be
    // given (the folder is another user's, a disk fails, a snap cannot be given the folders).
    std::string command;
    // A sandboxed program sees a new permission only once it starts again.
    bool needsRestart = false;
};
Advice advice(const Problem& problem);

} // namespace bramwick::HomeAccess
