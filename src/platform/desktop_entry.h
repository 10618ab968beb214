// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop entry files (the .desktop files of application menus and of autostart): the quoting
// of their Exec lines, reading their main group, and finding an application's entry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramwick::DesktopEntry {

// One argument of an Exec value, as the file holds it: always in double quotes, with ", `, $
// and \ escaped for the quotes, % doubled, and then every backslash doubled (and line breaks and
// tabs written as \n, \t, \r) as string values require. "/a b/x" → "\"/a b/x\"".
std::string execArgument(std::string_view argument);

// Text as a string value holds it (TryExec, Name...): backslashes doubled, line breaks and tabs
// written as \n, \t, \r.
std::string stringValue(std::string_view text);

// The arguments of an Exec value, the reverse of `execArgument`; field codes such as %f are
// dropped and %% gives %.
std::vector<std::string> execArguments(std::string_view value);

// The program an Exec value starts: its first argument, looked up on $PATH when it names no
// folder; "" when there is none or it is not an executable file.
std::string program(std::string_view execValue);

// The keys and raw values of the group `name` (without brackets) of a key file's text, such as
// a desktop entry. Comments, other groups and malformed lines are skipped.
std::map<std::string, std::string> group(std::string_view text, std::string_view name);

// The "[Desktop Entry]" group of a desktop entry's text.
inline std::map<std::string, std::string> mainGroup(std::string_view text) {
    return group(text, "Desktop Entry");
}

// The absolute path of this running program ("" when it cannot be read).
std::string currentExecutable();

// The system's folders desktop entries are looked for in (after the data home), each holding
// "applications": the absolute folders of $XDG_DATA_DIRS, /usr/local/share and /usr/share
// without it.
std::vector<std::string> dataFolders();
// The absolute folders of $PATH, in order.
std::vector<std::string> programFolders();

// The desktop entry that menus use for the application with this desktop-file id (without
// ".desktop"): applications/<id>.desktop in the data home, then in each of $XDG_DATA_DIRS.
std::optional<std::string> entryFor(std::string_view id);

// An application the desktop's menus offer: its desktop-file id and the name they show.
struct Installed {
    std::string id;
    std::string name; // the entry's Name; empty when it has none
    bool operator==(const Installed&) const = default;
};
// The first of these desktop-file ids whose entry is installed and offered: one the data home
// hides (Hidden=true) does not count, nor one whose TryExec names no program here. None when no
// id has such an entry.
std::optional<Installed> firstInstalled(const std::vector<std::string>& ids);

} // namespace bramwick::DesktopEntry
