// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_entry.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "base/edition.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/files.h"

namespace bramwick::DesktopEntry {

namespace {

std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    // Gives an empty text on failure, which isExecutableFile then rejects.
    if (!::realpath(path.c_str(), buffer)) return {};
    return buffer;
}

// Needs a regular file that access() says may be executed, so a folder with the execute bit is not
// a program.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The absolute folders of a colon-separated list such as $PATH or $XDG_DATA_DIRS (relative or
// empty ones are skipped, as the desktop skips them), without trailing slashes.
std::vector<std::string> folderList(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    std::string_view list = value && *value ? value : fallback;
    std::vector<std::string> folders;
    // Example: "/usr/bin::bin:/opt/" gives "/usr/bin" and "/opt".
    while (!list.empty()) {
        auto colon = list.find(':');
        std::string folder = Paths::withoutTrailingSlash(std::string(list.substr(0, colon)));
        // With no colon left, the last folder has just been taken and the loop ends.
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
    }
    return folders;
}

// A program named without a folder is looked up on $PATH, as the desktop would start it.
std::string resolveProgram(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) return program;
    for (const auto& folder : programFolders())
        if (auto candidate = folder + "/" + program; isExecutableFile(candidate)) return candidate;
    // Gives an empty text when no folder holds the program, which program() and the TryExec check
    // treat as not found.
    return {};
}

// The escapes of string values (\s, \n, \t, \r, \\), undone before any quoting is read.
std::string unescapeString(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (char next = value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // An unknown escape is kept whole, so \q stays as two characters for execArguments'
            // quoting to read.
            out += '\\';
            out += next;
        }
    }
    return out;
}

// %% is a literal percent sign; any other field code stands for something the desktop fills
// in when it starts the program, and is not part of the argument.
std::string withoutFieldCodes(std::string_view argument) {
    std::string out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%') {
            out += argument[i];
        } else if (i + 1 < argument.size()) {
            if (argument[++i] == '%') out += '%';
        }
    }
    return out;
}

} // namespace

std::string execArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    return stringValue(quoted);
}

// Escapes only backslash, newline, tab and carriage return, the escapes that unescapeString
// undoes.
std::string stringValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::vector<std::string> execArguments(std::string_view value) {
    std::string text = unescapeString(value);
    std::vector<std::string> arguments;
    std::string current;
    bool started = false, quoted = false;
    // Inside quotes a backslash takes the next character literally and whitespace stays in the
    // argument; outside quotes, a space, tab or newline ends an argument.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // Field codes are stripped only once the argument is whole, from its quoted parts as
            // well.
            if (started) arguments.push_back(withoutFieldCodes(current));
            current.clear();
            started = false;
        } else if (c == '"') {
            // An opening quote starts an argument even if it stays empty; empty arguments are
            // removed below.
            quoted = started = true;
        } else {
            current += c;
            started = true;
        }
    }
    if (started) arguments.push_back(withoutFieldCodes(current));
    // A lone field code such as %U is no argument at all.
    std::erase_if(arguments, [](const std::string& a) { return a.empty(); });
    return arguments;
}

std::string program(std::string_view execValue) {
    auto arguments = execArguments(execValue);
    if (arguments.empty()) return {};
    std::string path = resolveProgram(arguments.front());
    // Uses the first argument, looked up on $PATH when it has no slash; gives an empty text unless
    // that names an executable regular file.
    return isExecutableFile(path) ? path : std::string();
}

std::map<std::string, std::string> group(std::string_view text, std::string_view name) {
    std::map<std::string, std::string> keys;
    bool inMain = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string line = Text::trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Lines are trimmed first, so indented comments and headers count too.
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any header line switches groups, and only an exact "[name]" makes the keys after it
            // count. Example: for "Desktop Entry" the line must be 15 characters.
            inMain = line.size() == name.size() + 2 && line.back() == ']' &&
                     std::string_view(line).substr(1, name.size()) == name;
            continue;
        }
        auto equals = line.find('=');
        if (!inMain || equals == std::string::npos) continue;
        std::string key = Text::trimmed(std::string_view(line).substr(0, equals));
        // The first value of a key wins, also across a repeated group; a line without = is
        // skipped.
        if (!key.empty() && !keys.contains(key))
            keys.emplace(key, Text::trimmed(std::string_view(line).substr(equals + 1)));
    }
    return keys;
}

std::string currentExecutable() {
    return realPath("/proc/self/exe");
}

std::vector<std::string> dataFolders() {
    return folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> programFolders() {
    return folderList("PATH", "/usr/local/bin:/usr/bin:/bin");
}

std::optional<std::string> entryFor(std::string_view id) {
    // An id is a file name, never a path.
    if (!Paths::isPlainName(id)) return std::nullopt;
    // The user's own data folder is searched first, so an entry there hides one with the same id
    // in the system folders.
    std::vector<std::string> folders{Edition::dataHome()};
    for (auto& folder : dataFolders())
        folders.push_back(std::move(folder));
    std::string name = "/applications/";
    name.append(id);
    name.append(".desktop");
    for (const auto& folder : folders) {
        struct stat st {};
        // The first regular file found is returned; stat follows a link to it.
        if (::stat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return folder + name;
    }
    return std::nullopt;
}

std::optional<Installed> firstInstalled(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        auto entry = entryFor(id);
        if (!entry) continue;
        auto text = Files::read(*entry);
        if (!text) continue;
        auto keys = mainGroup(*text);
        // An entry marked Hidden counts as not installed, and so does one whose TryExec program
        // cannot be found or run; the search then goes on with the next id.
        if (auto hidden = keys.find("Hidden"); hidden != keys.end() && hidden->second == "true")
            continue;
        if (auto tryExec = keys.find("TryExec");
            tryExec != keys.end() && !isExecutableFile(resolveProgram(tryExec->second)))
            continue;
        auto name = keys.find("Name");
        // The first id that passes wins; a missing Name gives an empty name.
        return Installed{id, name == keys.end() ? std::string() : name->second};
    }
    return std::nullopt;
}

} // namespace bramwick::DesktopEntry
