// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bundle.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include <plist/plist.h>

#include "base/paths.h"
#include "base/unique_fd.h"
#include "platform/files.h"

namespace bramwick {

namespace {

// An Info.plist is a few kilobytes; anything far larger is not one.
constexpr std::size_t largestInfoPlist = 8 << 20;

// stat follows links, so here and in isFile a link counts as what it points to.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Owns the parsed property list; copying is deleted so that root_ is freed exactly once. Empty or
// oversized data is never parsed, which leaves root_ null, and every lookup then gives none.
class PlistDocument {
  public:
    explicit PlistDocument(const std::string& data) {
        if (data.empty() || data.size() > largestInfoPlist) return;
        ::plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &root_);
    }
    ~PlistDocument() {
        if (root_) ::plist_free(root_);
    }
    PlistDocument(const PlistDocument&) = delete;
    PlistDocument& operator=(const PlistDocument&) = delete;

    // A non-empty string value of the top dictionary.
    std::optional<std::string> string(const char* key) const {
        // Only a dictionary at the top has keys; an array or any other root gives none.
        if (!root_ || ::plist_get_node_type(root_) != PLIST_DICT) return std::nullopt;
        plist_t node = ::plist_dict_get_item(root_, key);
        if (!node || ::plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
        char* value = nullptr;
        ::plist_get_string_val(node, &value);
        if (!value) return std::nullopt;
        std::string out = value;
        std::free(value);
        if (out.empty()) return std::nullopt;
        return out;
    }

  private:
    plist_t root_ = nullptr;
};

std::optional<std::string> readSmallFile(const std::string& path) {
    struct stat st {};
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > largestInfoPlist)
        return std::nullopt;
    return Files::read(path);
}

bool hasAppExtension(const std::string& name) {
    // Needs at least one character before ".app", so a name of just ".app" is no bundle.
    return name.size() > 4 && name.ends_with(".app");
}

} // namespace

namespace Bundles {

std::optional<Bundle> open(const std::string& rawPath) {
    std::string path = Paths::withoutTrailingSlash(rawPath);
    if (!isFolder(path)) return std::nullopt;
    Bundle bundle;
    bundle.path = path;
    // The desktop layout keeps everything in Contents/; the flat one at the top.
    bool contents = isFile(path + "/Contents/Info.plist");
    std::string infoPath = contents ? path + "/Contents/Info.plist" : path + "/Info.plist";
    auto data = readSmallFile(infoPath);
    // A folder with no readable Info.plist still gives a bundle that holds only its path.
    if (!data) return bundle;
    PlistDocument info(*data);
    bundle.identifier = info.string("CFBundleIdentifier");
    // Only a name that Paths::isPlainName accepts is joined to the bundle's folder; otherwise
    // executable stays none.
    if (auto executable = info.string("CFBundleExecutable");
        executable && Paths::isPlainName(*executable))
        bundle.executable =
            contents ? path + "/Contents/MacOS/" + *executable : path + "/" + *executable;
    bundle.name = info.string("CFBundleDisplayName");
    if (!bundle.name) bundle.name = info.string("CFBundleName");
    return bundle;
}

std::optional<Bundle> describing(const std::string& applicationPath) {
    if (auto bundle = open(applicationPath); bundle && bundle->identifier) return bundle;
    if (auto wrapped = Paths::resolved(applicationPath + "/WrappedBundle"))
        if (auto bundle = open(*wrapped); bundle && bundle->identifier) return bundle;
    std::string wrapper = applicationPath + "/Wrapper";
    std::vector<std::string> names;
    {
        // The directory handle is closed at the end of this block, before any bundle is opened.
        UniqueDir dir(::opendir(wrapper.c_str()));
        if (!dir) return std::nullopt;
        while (dirent* entry = ::readdir(dir.get())) {
            std::string name = entry->d_name;
            if (hasAppExtension(name)) names.push_back(std::move(name));
        }
    }
    if (names.empty()) return std::nullopt;
    // The smallest name by byte order wins, so the result does not depend on readdir's order; "."
    // and ".." never match.
    return open(wrapper + "/" + *std::min_element(names.begin(), names.end()));
}

std::optional<std::string> containing(const std::string& path, bool outermost) {
    std::optional<std::string> found;
    std::size_t start = 0;
    // Walks the path part by part, and a part ending in ".app" marks the prefix up to it. Example:
    // "/A.app/Contents/B.app/x" gives "/A.app/Contents/B.app", or "/A.app" when outermost.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (hasAppExtension(path.substr(start, end - start))) {
            found = path.substr(0, end);
            if (outermost) return found;
        }
        start = end + 1;
    }
    return found;
}

} // namespace Bundles

} // namespace bramwick
