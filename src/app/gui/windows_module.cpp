// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the windows' module (see window_run.h).
#include <string>
#include <type_traits>
#include <vector>

#include "app/gui/window_run.h"
#include "platform/drive_probe.h"

extern "C" __attribute__((visibility("default"))) int bramwick_windows_run(int* argc, char** argv) {
    static_assert(std::is_same_v<decltype(&bramwick_windows_run), bramwick::WindowRun::Entry>);
    // Only the executable loads this module, and its main serves the drives' helper mode.
    bramwick::DriveProbe::markServed();
    std::vector<std::string> arguments(argv, argv + *argc);
    return bramwick::WindowRun::run(*argc, argv, arguments);
}
