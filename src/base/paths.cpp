// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/paths.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bramwick::Paths {

namespace {

// Whether `path` is spelled as standardised() spells it: absolute, with no empty, "." or ".."
// component and no slash at its end. Most paths a scan lists are.
bool isStandard(std::string_view path) {
    // "/a/b" and "/" pass. "/a//b", "/a/" (empty last part) and "/a/./b" fail.
    if (path.empty() || path.front() != '/') return false;
    if (path.size() == 1) return true;
    for (std::size_t start = 1;;) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

} // namespace

std::string standardised(std::string_view path) {
    // When the path is already in standard form, it is copied unchanged and the parsing below is
    // skipped.
    if (isStandard(path)) return std::string(path);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // `<=` lets the final part after the last slash be read; `start` then passes the end and the
    // loop stops.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root is dropped, so "/../x" gives "/x". A relative path comes out
            // absolute: "a/b" gives "/a/b". An empty path gives "/".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    out.reserve(path.size() + 1);
    for (auto part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

std::optional<std::string> resolved(const std::string& path) {
    // With a null buffer, `realpath` allocates the result, which is freed after copying. Any
    // failure, such as a missing path, gives no value.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string out = real;
    std::free(real);
    return out;
}

std::string parent(const std::string& path) {
    auto slash = path.rfind('/');
    // "/x" gives "/". A trailing slash is not stripped first, so "/a/b/" gives "/a/b".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string withoutTrailingSlash(std::string path) {
    // Stops at one character, so "/" and "///" both leave "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string lastComponent(const std::string& path) {
    std::string trimmed = withoutTrailingSlash(path);
    auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) return trimmed;
    // "/a/b/" gives "b", "/" gives "", and a name with no slash is returned as it is.
    if (trimmed == "/") return "";
    return trimmed.substr(slash + 1);
}

bool within(std::string_view path, std::string_view folder) {
    if (path == folder) return true;
    if (folder == "/") return path.starts_with('/');
    // Compares spelling only: "/a/bc" is not within "/a/b". Neither path is standardised or
    // resolved first.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

bool isPlainName(std::string_view text) {
    // The NUL test can matter because a `string_view` may hold embedded NULs.
    return !text.empty() && text != "." && text != ".." &&
           text.find('/') == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

} // namespace bramwick::Paths
