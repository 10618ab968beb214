// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/modes.h"
#include "platform/login_item.h"

namespace bramwick::Cli {

int openAtLoginMode(const std::string& value, std::ostream& out) {
    // Only "on" and "off" change anything; any other word just reports, and after a change the
    // status is read back rather than assumed.
    if (value == "on" || value == "off") {
        auto problem = value == "on" ? LoginItems::registerApp() : LoginItems::unregisterApp();
        if (problem) {
            // A failed change exits 1 without printing the status line.
            out << "Could not turn open at login " << value << ": " << *problem << "\n";
            return 1;
        }
    }
    out << "Open at login: " << LoginItems::statusWord(LoginItems::status()) << "\n";
    return 0;
}

} // namespace bramwick::Cli
