// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

#include <fmt/format.h>

#include "base/edition.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/unique_fd.h"
#include "platform/files.h"
#include "platform/json_repair.h"

namespace bramwick {

namespace {

using Json = nlohmann::json;

constexpr const char* indexSuffix = ".index";
constexpr const char* journalSuffix = ".journal";
// A journal that a fold took in and wrote out as one, named after the file it folded into:
// once that file is in place, what it holds is in the file too.
constexpr const char* foldedInfix = ".journal.folded-";
constexpr const char* lockSuffix = ".lock";
// The journal is folded at every save, so it is short but for many changes made at once; what
// lies past this is not read.
constexpr std::int64_t maximumJournalSize = Settings::maximumFileSize;
// How long a reader or a writer waits for another program's write to end.
constexpr std::chrono::milliseconds readerPatience{3000};
constexpr std::chrono::milliseconds writerPatience{10000};

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Settings nest a few levels at most. A document nested far deeper would be read, but writing
// it out again recurses once per level and can overflow the stack. One pass, outside strings:
// the parser's own per-value callback would tell too, but it makes a long list cost time
// quadratic in its length.
bool nestsDeeperThan(std::string_view text, int deepest) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
constexpr int deepest = 64;

// What says that a file is still the one an index was made for. Not the device: a network home
// shows one file under another device number on each machine.
struct Identity {
    std::int64_t inode = 0, size = 0, modified = 0, changed = 0; // times in nanoseconds
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const struct stat& st) {
    auto ns = [](const struct timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return {static_cast<std::int64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
            ns(st.st_mtim), ns(st.st_ctim)};
}

std::optional<std::string> readRange(int fd, std::int64_t from, std::int64_t to) {
    std::string out(static_cast<std::size_t>(to - from), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(fd, out.data() + done, out.size() - done,
                            static_cast<off_t>(from + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return out;
}

std::optional<std::string> writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string(std::strerror(errno));
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

// Copies bytes [from, to) of `source` to the end of what was written to `target`: in the
// kernel where it can, else through a buffer.
std::optional<std::string> copyRange(int source, std::int64_t from, std::int64_t to, int target) {
    loff_t in = from;
    while (in < to) {
        ssize_t n =
            ::copy_file_range(source, &in, target, nullptr, static_cast<std::size_t>(to - in), 0);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return "the file ended early";
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return std::string(std::strerror(errno));
        char buffer[1 << 16];
        while (in < to) {
            auto want = static_cast<std::size_t>(std::min<std::int64_t>(to - in, sizeof buffer));
            ssize_t got = ::pread(source, buffer, want, in);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return got == 0 ? "the file ended early" : std::strerror(errno);
            if (auto problem = writeAll(target, {buffer, static_cast<std::size_t>(got)}))
                return problem;
            in += got;
        }
    }
    return std::nullopt;
}

// The lock every program over this home takes around reading (shared) and writing
// (exclusive) the settings: an open-file-description lock, which a network file system passes
// to its server, so programs on two machines over one home take turns too. None when the lock
// cannot be had in time (or its file made): readers then read anyway, writers say so.
class FileLock {
  public:
    static std::optional<FileLock> take(const std::string& path, bool exclusive,
                                        std::chrono::milliseconds patience) {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!fd) return std::nullopt;
        struct flock lock {};
        lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (::fcntl(fd.get(), F_OFD_SETLK, &lock) == 0) return FileLock(std::move(fd));
            if (errno != EAGAIN && errno != EACCES && errno != EINTR) return std::nullopt;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            ::usleep(5000);
        }
    }

  private:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_; // closing it lets the lock go
};

// A list as stored: objects with the keys a record has first, in that order, and no
// whitespace, so a list read from an older file is written in the form every reader expects.
void appendCompact(const Json& value, std::string& out) {
    if (!value.is_object()) {
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    static constexpr const char* first[] = {"id", "date", "title", "detail"};
    out += '{';
    bool any = false;
    auto put = [&](const std::string& key, const Json& v) {
        if (any) out += ',';
        any = true;
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ':';
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    for (const char* key : first)
        if (auto it = value.find(key); it != value.end()) put(key, *it);
    for (const auto& [key, v] : value.items())
        if (std::find_if(std::begin(first), std::end(first),
                         [&name = key](const char* k) { return name == k; }) == std::end(first))
            put(key, v);
    out += '}';
}

std::string compactList(const Json& list) {
    std::string out = "[";
    bool any = false;
    for (const auto& entry : list) {
        if (any) out += ',';
        any = true;
        appendCompact(entry, out);
    }
    return out + "]";
}

// The settings file as it is on the disk now.
struct Base {
    UniqueFd fd;
    bool exists = false;
    Identity identity;
    Json document = Json::object(); // without the long list
    // The long list: its byte range in the file (the file's own index says where), or its text.
    std::int64_t listFrom = 0, listTo = 0;
    std::optional<std::string> listText;
    bool hasList = false;
    std::optional<std::string> problem;
    // Not read whole: the file is kept aside before one is written in its place.
    bool keepAside = false;
    // The list's place was found by reading the whole file: an index would spare the next reader.
    bool indexable = false;
};

struct Index {
    Identity identity;
    std::int64_t from = 0, to = 0;
};

std::optional<Index> readIndex(const std::string& path) {
    auto text = Files::read(path);
    if (!text) return std::nullopt;
    Json json = Json::parse(*text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto number = [&](const char* key) -> std::optional<std::int64_t> {
        auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<std::int64_t>();
    };
    auto inode = number("inode"), size = number("size"), modified = number("modified"),
         changed = number("changed"), from = number("from"), to = number("to");
    if (!inode || !size || !modified || !changed || !from || !to) return std::nullopt;
    return Index{{*inode, *size, *modified, *changed}, *from, *to};
}

std::string indexText(const Identity& identity, std::int64_t from, std::int64_t to) {
    return Json{{"inode", identity.inode},
                {"size", identity.size},
                {"modified", identity.modified},
                {"changed", identity.changed},
                {"from", from},
                {"to", to}}
               .dump() +
           "\n";
}

// Parses the settings without the list: the text with the list's place holding null.
std::optional<Json> parseSettings(const std::string& text) {
    if (nestsDeeperThan(text, deepest)) return std::nullopt;
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// Where the text of a string that starts at `from` (after its opening quote) ends: at its
// closing quote, one no odd run of backslashes escapes. npos when it never ends.
std::size_t closingQuote(std::string_view text, std::size_t from) {
    for (;;) {
        const void* found = std::memchr(text.data() + from, '"', text.size() - from);
        if (!found) return std::string_view::npos;
        const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        std::size_t before = quote;
        while (before > from && text[before - 1] == '\\')
            --before;
        if ((quote - before) % 2 == 0) return quote;
        from = quote + 1;
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Where the list under `Settings::listKey` lies in a settings file written by another program
// (or by hand, or by an older version): found by following only its strings and brackets, never
// building the list. None unless the key is there once, at the top, with a list for its value, and
// the brackets pair up within the nesting a settings file may have; the list itself is read no
// further (whether it is valid JSON is for the caller to check).
struct Place {
    std::size_t from = 0, to = 0;
};
std::optional<Place> placeOfList(std::string_view text) {
    constexpr std::string_view key = Settings::listKey;
    const std::size_t n = text.size();
    auto skipBlanks = [&](std::size_t i) {
        while (i < n && isBlank(text[i]))
            ++i;
        return i;
    };
    std::optional<Place> place;
    bool inList = false;
    int depth = 0;
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t start = i + 1, end = closingQuote(text, start);
            if (end == std::string_view::npos) return std::nullopt;
            i = end + 1;
            if (depth != 1) continue;
            const std::size_t colon = skipBlanks(i);
            if (colon >= n || text[colon] != ':' || text.substr(start, end - start) != key)
                continue;
            const std::size_t value = skipBlanks(colon + 1);
            if (place || value >= n || text[value] != '[') return std::nullopt;
            place = Place{value, 0};
            inList = true;
            depth = 2;
            i = value + 1;
            continue;
        }
        if (c == '[' || c == '{') {
            if (++depth > deepest) return std::nullopt;
        } else if (c == ']' || c == '}') {
            if (--depth < 0) return std::nullopt;
            if (inList && depth == 1) {
                if (c != ']') return std::nullopt;
                place->to = i + 1;
                inList = false;
            }
        }
        ++i;
    }
    if (!place || inList || depth != 0) return std::nullopt;
    return place;
}

// A settings file another program wrote, whose list is valid JSON: the settings parsed without
// the list, which stays where it is in the file as if an index had said so. Reading the list's
// bytes once, to check them, is what a file without an index costs; none of it is kept.
bool readUnindexed(const std::string& text, Base& base) {
    auto place = placeOfList(text);
    if (!place) return false;
    std::string_view list = std::string_view(text).substr(place->from, place->to - place->from);
    if (!Json::accept(list)) return false; // damaged: read whole, to say what was spoiled
    std::string rest = text.substr(0, place->from) + "null" + text.substr(place->to);
    auto document = parseSettings(rest);
    // A key given twice is a problem to say, which reading it whole does.
    if (!document || !JsonRepair::repeatedKeys(rest).empty()) return false;
    auto it = document->find(Settings::listKey);
    if (it == document->end() || !it->is_null()) return false;
    document->erase(it);
    base.document = std::move(*document);
    base.hasList = true;
    if (list.find_first_not_of(" \n\r\t", 1) == list.size() - 1) {
        // "[ ]": nothing to copy, and nothing an index would spare
        base.listText = "[]";
        return true;
    }
    base.listFrom = static_cast<std::int64_t>(place->from);
    base.listTo = static_cast<std::int64_t>(place->to);
    base.indexable = true;
    return true;
}

Base readBase(const std::string& path, const std::string& indexPath) {
    Base base;
    base.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!base.fd) {
        if (errno != ENOENT) {
            base.exists = true;
            base.problem = fmt::format("cannot read {}: {}", path, std::strerror(errno));
            base.keepAside = true;
        }
        return base;
    }
    base.exists = true;
    // Only a regular file is read: a pipe or a device in its place would block the program or
    // never end.
    struct stat st {};
    if (::fstat(base.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        base.problem = fmt::format("{} is {}, not a file", path,
                                   S_ISDIR(st.st_mode) ? "a folder" : "a pipe, socket or device");
        base.keepAside = true;
        base.fd.reset();
        return base;
    }
    base.identity = identityOf(st);
    if (st.st_size > Settings::maximumFileSize) {
        base.problem =
            fmt::format("{} is {} MB, more than the {} MB a settings file may hold, so it was not "
                        "read",
                        path, (st.st_size + (1 << 20) - 1) >> 20, Settings::maximumFileSize >> 20);
        base.keepAside = true;
        return base;
    }

    // The usual case: the index this program wrote says where the list lies.
    if (auto index = readIndex(indexPath); index && index->identity == base.identity &&
                                           index->from >= 0 && index->from <= index->to &&
                                           index->to <= st.st_size) {
        auto head = readRange(base.fd.get(), 0, index->from);
        auto tail = readRange(base.fd.get(), index->to, st.st_size);
        auto first = readRange(base.fd.get(), index->from, std::min(index->from + 1, index->to));
        auto last = readRange(base.fd.get(), std::max(index->to - 1, index->from), index->to);
        const bool noList = index->from == index->to;
        if (head && tail && first && last &&
            (noList || (*first == "[" && *last == "]" && index->to - index->from >= 2))) {
            auto document = parseSettings(noList ? *head + *tail : *head + "null" + *tail);
            if (document && (noList || (document->contains(Settings::listKey) &&
                                        (*document)[Settings::listKey].is_null()))) {
                document->erase(Settings::listKey);
                base.document = std::move(*document);
                base.hasList = !noList;
                base.listFrom = index->from;
                base.listTo = index->to;
                return base;
            }
        }
    }

    // Read whole: a file written by hand, by another program or by an older version, or damaged.
    auto text = readRange(base.fd.get(), 0, st.st_size);
    if (!text) {
        base.problem = fmt::format("cannot read {}: {}", path, std::strerror(errno));
        base.keepAside = true;
        return base;
    }
    if (readUnindexed(*text, base)) return base;
    if (nestsDeeperThan(*text, deepest)) {
        base.problem = fmt::format("{} nests its values too deeply", path);
        base.keepAside = true;
        return base;
    }
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) {
        auto mends = JsonRepair::mend(*text);
        if (mends) parsed = Json::parse(*text, nullptr, false);
        if (!mends || parsed.is_discarded()) {
            base.problem = fmt::format("{} is not valid JSON", path);
            base.keepAside = true;
            return base;
        }
        base.problem = fmt::format("{} was damaged ({}); everything else in it was read", path,
                                   JsonRepair::described(*mends));
        base.keepAside = true;
    }
    if (!parsed.is_object()) {
        base.problem = fmt::format("{} does not hold a JSON object", path);
        base.keepAside = true;
        return base;
    }
    if (auto repeated = JsonRepair::repeatedKeys(*text); !repeated.empty()) {
        // Only the last of each was read; the file keeps the others until it is kept aside.
        for (auto& key : repeated)
            key = "\"" + key + "\"";
        std::string said =
            fmt::format("{} gives {} more than once; only the last {} read", path,
                        Text::listed(repeated), repeated.size() == 1 ? "was" : "of each was");
        base.problem = base.problem ? *base.problem + "; " + said : said;
        base.keepAside = true;
    }
    if (auto list = parsed.find(Settings::listKey); list != parsed.end()) {
        // An older version kept the list as a text holding it.
        if (list->is_string()) {
            Json inner = Json::parse(list->get_ref<const std::string&>(), nullptr, false);
            if (inner.is_array()) *list = std::move(inner);
        }
        if (list->is_array()) {
            base.listText = compactList(*list);
            base.hasList = true;
        } else {
            base.listText = list->dump(-1, ' ', false, Json::error_handler_t::replace);
            base.hasList = true;
        }
        parsed.erase(list);
    }
    base.document = std::move(parsed);
    return base;
}

// Spares the next reader of a file that had to be read whole what this one paid: the index says
// where the list lies. Any reader may write it, a command-line mode too: it describes this very
// file (its inode, size and times), so it stays true until the file changes, whoever wrote the
// file. Written under the readers' lock, so never beside a fold that replaces the file; where it
// cannot be written (a read-only folder), every reader reads the file whole, as before.
void keepIndex(const std::string& indexPath, const Base& base, bool locked) {
    if (!base.indexable || !locked) return;
    (void)Files::writeAtomically(indexPath, indexText(base.identity, base.listFrom, base.listTo));
}

// One change as the journal holds it.
struct Entry {
    enum class Kind { set, remove, add } kind;
    std::string key;
    Json value;
    std::string added; // the entry's own text
};

std::vector<Entry> parseJournal(std::string_view text) {
    std::vector<Entry> entries;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A line a killed write cut short, or anything else that is not one change, is left out.
        Json json = Json::parse(line, nullptr, false);
        if (!json.is_object() || json.size() < 1) continue;
        if (auto set = json.find("set"); set != json.end() && set->is_string()) {
            auto to = json.find("to");
            if (to == json.end()) continue;
            entries.push_back({Entry::Kind::set, set->get<std::string>(), std::move(*to), {}});
        } else if (auto removed = json.find("remove");
                   removed != json.end() && removed->is_string()) {
            entries.push_back({Entry::Kind::remove, removed->get<std::string>(), nullptr, {}});
        } else if (auto add = json.find("add"); add != json.end() && add->is_object()) {
            constexpr std::string_view prefix = "{\"add\":";
            if (!line.starts_with(prefix) || !line.ends_with('}')) continue;
            std::string_view own = line.substr(prefix.size(), line.size() - prefix.size() - 1);
            std::string id;
            if (auto i = add->find("id"); i != add->end() && i->is_string())
                id = i->get<std::string>();
            entries.push_back({Entry::Kind::add, std::move(id), nullptr, std::string(own)});
        }
    }
    return entries;
}

struct Journal {
    std::vector<Entry> entries;
    std::string text; // every line, as the files hold them, for a fold to keep
    std::vector<std::string> files;
    // Folded journals whose changes the settings file already holds.
    std::vector<std::string> stale;
};

// The journal files beside `path` that hold changes the settings file may not hold yet, oldest
// first: folded journals not named after the file now in place, then the journal.
void findJournals(const std::string& path, const Base& base, Journal& journal) {
    const std::string folder = folderOf(path);
    const std::string folded = nameOf(path) + foldedInfix;
    std::vector<std::pair<std::int64_t, std::string>> found;
    for (const auto& name : Files::names(folder)) {
        if (!name.starts_with(folded)) continue;
        const std::string full = folder + "/" + name;
        const std::string inode = name.substr(folded.size());
        if (inode.find_first_not_of("0123456789") != std::string::npos) continue; // a temporary
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (base.exists && inode == std::to_string(base.identity.inode)) {
            journal.stale.push_back(full);
            continue;
        }
        found.emplace_back(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                               st.st_mtim.tv_nsec,
                           full);
    }
    std::sort(found.begin(), found.end());
    for (auto& [when, file] : found)
        journal.files.push_back(std::move(file));
    journal.files.push_back(path + journalSuffix);
}

Journal readJournal(const std::string& path, const Base& base) {
    Journal journal;
    findJournals(path, base, journal);
    std::set<std::string> ids;
    for (const auto& file : journal.files) {
        UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        auto text = readRange(fd.get(), 0, std::min<std::int64_t>(st.st_size, maximumJournalSize));
        if (!text) continue;
        if (!text->empty() && text->back() != '\n') *text += '\n';
        for (auto& entry : parseJournal(*text)) {
            // A change can be in two journals when a fold stopped midway; only an added entry
            // would show twice.
            if (entry.kind == Entry::Kind::add && !entry.key.empty() &&
                !ids.insert(entry.key).second)
                continue;
            journal.entries.push_back(std::move(entry));
        }
        journal.text += *text;
    }
    return journal;
}

void apply(const std::vector<Entry>& entries, Json& document, std::vector<std::string>* added) {
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::set:
            if (entry.key != Settings::listKey) document[entry.key] = entry.value;
            break;
        case Entry::Kind::remove:
            document.erase(entry.key);
            break;
        case Entry::Kind::add:
            if (added) added->push_back(entry.added);
            break;
        }
    }
}

std::string stamp() {
    char text[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

// Where the settings are written: the file a link at `path` leads to (a dotfiles repository),
// so the link stays a link. Only a link to a regular file is written through; anything else
// (a link leading nowhere, to a device) is replaced as a file of its own would be.
std::string writtenPath(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    auto target = Paths::resolved(path);
    if (!target || ::lstat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return path;
    return *target;
}

// Writes `text` as a file of its own beside `path`, flushed, under a temporary name; the
// descriptor and that name, or the reason.
struct Temporary {
    UniqueFd fd;
    std::string name;
    UniqueFd lock; // held until the rename: a temporary file still locked is being written
};
std::variant<Temporary, std::string> makeTemporary(const std::string& path) {
    Temporary temporary;
    temporary.name = path + ".tmp-XXXXXX";
    temporary.fd.reset(::mkstemp(temporary.name.data()));
    if (!temporary.fd) return fmt::format("cannot write {}: {}", path, std::strerror(errno));
    temporary.lock.reset(::fcntl(temporary.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (temporary.lock) ::flock(temporary.lock.get(), LOCK_EX);
    ::fchmod(temporary.fd.get(), 0600);
    return temporary;
}

} // namespace

Settings::Settings(std::string file) : path_(std::move(file)) {}

Settings::~Settings() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    if (writer_.joinable()) writer_.join();
}

std::string Settings::standardPath() {
    return Edition::settingsFolder() + "/settings.json";
}

Settings& Settings::standard() {
    static Settings instance(standardPath());
    return instance;
}

void Settings::load() const {
    {
        std::shared_lock lock(mutex_);
        if (loaded_) return;
    }
    // A fold under way (in another program, or this one's writer) is waited for: it replaces the
    // file and empties the journal, and half of that would count the journal twice. Taken
    // before the document's lock, which this program's writer needs to finish.
    auto shared = FileLock::take(path_ + lockSuffix, false, readerPatience);
    std::unique_lock lock(mutex_);
    if (loaded_) return;
    loaded_ = true;
    Base base = readBase(path_, path_ + indexSuffix);
    keepIndex(path_ + indexSuffix, base, shared.has_value());
    Journal journal = readJournal(path_, base);
    document_ = std::move(base.document);
    apply(journal.entries, document_, nullptr);
    loadProblem_ = std::move(base.problem);
    if (loadProblem_)
        std::fprintf(stderr, "bramwick: %s; %s\n", loadProblem_->c_str(),
                     base.keepAside ? "it is kept as it is, and kept aside before a save"
                                    : "the defaults stand in for it");
}

std::optional<nlohmann::json> Settings::value(std::string_view key) const {
    load();
    std::shared_lock lock(mutex_);
    auto it = document_.find(key);
    if (it == document_.end()) return std::nullopt;
    return *it;
}

std::optional<std::int64_t> Settings::integer(std::string_view key) const {
    auto v = value(key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return INT64_MAX;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> Settings::number(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<bool> Settings::boolean(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::string> Settings::string(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

bool Settings::contains(std::string_view key) const {
    return value(key).has_value();
}

void Settings::setWritesInBackground(bool background) {
    background_ = background;
}

std::optional<std::string> Settings::set(const std::string& key, nlohmann::json value) {
    load();
    if (key == listKey) {
        // The whole list at once (a test's, or an older caller's): a rewrite by the next fold.
        if (value.is_string()) {
            Json inner = Json::parse(value.get_ref<const std::string&>(), nullptr, false);
            if (inner.is_array()) value = std::move(inner);
        }
        std::string text = value.is_array()
                               ? compactList(value)
                               : value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return change(key, {{}, [text](const std::string&) { return text; }});
    }
    std::string line =
        "{\"set\":" + Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) +
        ",\"to\":" + value.dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
    {
        std::unique_lock lock(mutex_);
        document_[key] = std::move(value);
    }
    return change(key, {std::move(line), {}});
}

std::optional<std::string> Settings::remove(const std::string& key) {
    load();
    {
        std::unique_lock lock(mutex_);
        if (!document_.contains(key)) return std::nullopt;
        document_.erase(key);
    }
    return change(
        key, {"{\"remove\":" + Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + "}",
              {}});
}

std::optional<std::string> Settings::change(const std::string& key, Change change) {
    std::optional<std::string> problem;
    if (background_) {
        queue(std::move(change));
        problem = unsaved();
    } else {
        std::vector<Change> changes;
        changes.push_back(std::move(change));
        problem = write(std::move(changes));
    }
    notify(key);
    return problem;
}

Settings::StoredList Settings::list() {
    // A change that could not be saved stays in memory and in `unsaved`; the list is read as
    // it stands.
    (void)settle();
    auto shared = FileLock::take(path_ + lockSuffix, false, readerPatience);
    Base base = readBase(path_, path_ + indexSuffix);
    keepIndex(path_ + indexSuffix, base, shared.has_value());
    Journal journal = readJournal(path_, base);
    StoredList stored;
    apply(journal.entries, base.document, &stored.added);
    if (base.listText)
        stored.text = std::move(base.listText);
    else if (base.hasList)
        stored.text = readRange(base.fd.get(), base.listFrom, base.listTo);
    return stored;
}

void Settings::addToList(const std::string& entry) {
    queue({"{\"add\":" + entry + "}", {}});
    notify(listKey);
}

void Settings::rewriteList(std::function<std::string(const std::string& stored)> rewrite) {
    queue({{}, std::move(rewrite)});
    notify(listKey);
}

void Settings::queue(Change change) {
    {
        std::lock_guard lock(queueMutex_);
        pending_.push_back(std::move(change));
        ++queued_;
        if (!writer_.joinable()) writer_ = std::thread([this] { writeInBackground(); });
    }
    queueChanged_.notify_all();
}

void Settings::writeInBackground() {
    std::unique_lock queue(queueMutex_);
    for (;;) {
        queueChanged_.wait(queue, [this] { return written_ < queued_ || stopping_; });
        if (written_ == queued_) return; // stopping, with nothing left to write
        const std::uint64_t upTo = queued_;
        std::vector<Change> changes = std::move(pending_);
        pending_.clear();
        queue.unlock();
        std::optional<std::string> problem = write(std::move(changes), [&] {
            std::lock_guard saved(queueMutex_);
            journalled_ = upTo;
            queueChanged_.notify_all();
        });
        {
            std::lock_guard observing(writeObserversMutex_);
            for (const auto& [token, observer] : writeObservers_)
                observer(problem);
        }
        queue.lock();
        journalled_ = std::max(journalled_, upTo);
        written_ = upTo;
        queueChanged_.notify_all();
    }
}

std::optional<std::string> Settings::flush() {
    {
        std::unique_lock queue(queueMutex_);
        const std::uint64_t wanted = queued_;
        queueChanged_.wait(queue, [&] { return journalled_ >= wanted || !writer_.joinable(); });
    }
    return unsaved();
}

std::optional<std::string> Settings::settle() {
    {
        std::unique_lock queue(queueMutex_);
        const std::uint64_t wanted = queued_;
        queueChanged_.wait(queue, [&] { return written_ >= wanted || !writer_.joinable(); });
    }
    return unsaved();
}

std::optional<std::string> Settings::write(std::vector<Change> changes,
                                           const std::function<void()>& journalled) {
    std::lock_guard writing(writeMutex_);
    changes.insert(changes.begin(), std::make_move_iterator(failed_.begin()),
                   std::make_move_iterator(failed_.end()));
    failed_.clear();
    auto done = [&](std::optional<std::string> problem) {
        if (problem) failed_ = std::move(changes);
        std::unique_lock lock(mutex_);
        unsaved_ = problem;
        return problem;
    };
    const std::string target = writtenPath(path_);
    if (auto problem = Files::makeFolders(folderOf(path_))) return done(problem);
    if (target != path_)
        if (auto problem = Files::makeFolders(folderOf(target))) return done(problem);
    // What an earlier run left when it ended in the middle of a write.
    if (!temporariesChecked_) {
        temporariesChecked_ = true;
        Files::removeStaleTemporaries(target);
        Files::removeStaleTemporaries(path_ + indexSuffix);
    }
    auto lock = FileLock::take(path_ + lockSuffix, true, writerPatience);
    if (!lock)
        return done(fmt::format("cannot lock {}{}: another program holds it, or the folder "
                                "cannot be written",
                                path_, lockSuffix));

    // First the journal: once it holds the changes they are saved, whatever happens next.
    std::string lines;
    for (const auto& change : changes)
        if (!change.line.empty()) lines += change.line + "\n";
    const std::string journalPath = path_ + journalSuffix;
    if (!lines.empty()) {
        UniqueFd journal(::open(journalPath.c_str(),
                                O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!journal)
            return done(fmt::format("cannot write {}: {}", journalPath, std::strerror(errno)));
        struct stat st {};
        char last = '\n';
        if (::fstat(journal.get(), &st) == 0 && st.st_size > 0 &&
            ::pread(journal.get(), &last, 1, st.st_size - 1) != 1)
            last = '\n';
        // A line a killed write cut short stays a line of its own, never joined to this one.
        if (last != '\n') lines.insert(lines.begin(), '\n');
        if (auto problem = writeAll(journal.get(), lines))
            return done(fmt::format("cannot write {}: {}", journalPath, *problem));
        if (::fsync(journal.get()) != 0)
            return done(fmt::format("cannot flush {}: {}", journalPath, std::strerror(errno)));
    }
    std::vector<std::function<std::string(const std::string&)>> rewrites;
    for (auto& change : changes)
        if (change.rewrite) rewrites.push_back(std::move(change.rewrite));
    changes.clear();
    done(std::nullopt);
    if (journalled) journalled();

    if (auto problem = fold(target, rewrites)) {
        // The changes are saved in the journal, where every reader finds them; the next write
        // folds them. A rewrite of the list is only ever made by a fold: it waits for that one.
        std::fprintf(stderr, "bramwick: %s\n", problem->c_str());
        for (auto& rewrite : rewrites)
            failed_.push_back({{}, std::move(rewrite)});
        if (!failed_.empty()) return done(problem);
    }
    return std::nullopt;
}

std::optional<std::string>
Settings::fold(const std::string& target,
               std::vector<std::function<std::string(const std::string&)>>& rewrites) {
    // The file is made anew from itself and the journal as they are now.
    Base base = readBase(target, path_ + indexSuffix);
    Journal journal = readJournal(path_, base);
    std::vector<std::string> added;
    Json document = std::move(base.document);
    apply(journal.entries, document, &added);
    std::reverse(added.begin(), added.end()); // newest first

    // The list, as text in memory or as the file's range with the new entries in front.
    std::optional<std::string> listText = std::move(base.listText);
    bool copyList = base.hasList && !listText;
    if (listText && !listText->starts_with("[")) {
        // Not a list: kept under a key of its own rather than written over.
        std::string aside = std::string(listKey) + ".unreadable";
        if (!document.contains(aside)) document[aside] = Json::parse(*listText, nullptr, false);
        listText.reset();
    }
    auto inner = [](const std::string& list) { return list.substr(1, list.size() - 2); };
    std::string front;
    for (const auto& entry : added)
        front += (front.empty() ? "" : ",") + entry;
    if (!rewrites.empty()) {
        std::string stored = "[" + front;
        std::string rest;
        if (copyList) {
            rest = readRange(base.fd.get(), base.listFrom + 1, base.listTo - 1).value_or("");
        } else if (listText) {
            rest = inner(*listText);
        }
        stored += (!front.empty() && !rest.empty() ? "," : "") + rest + "]";
        for (const auto& rewrite : rewrites)
            stored = rewrite(stored);
        listText = std::move(stored);
        front.clear();
        copyList = false;
    }
    const bool hasList = copyList || listText || !front.empty();

    std::string pretty = document.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string head, tail;
    if (!hasList) {
        head = pretty + "\n";
    } else {
        head = (document.empty() ? std::string("{") : pretty.substr(0, pretty.size() - 2) + ",") +
               "\n  \"" + listKey + "\": ";
        tail = "\n}\n";
    }

    auto made = makeTemporary(target);
    if (auto* problem = std::get_if<std::string>(&made)) return *problem;
    Temporary& temporary = std::get<Temporary>(made);
    auto fail = [&](const std::string& why) {
        ::unlink(temporary.name.c_str());
        return fmt::format("cannot write {}: {}", target, why);
    };
    std::int64_t listFrom = static_cast<std::int64_t>(head.size()), listTo = listFrom;
    std::string verbatim;
    if (listText && !listText->starts_with("[")) {
        verbatim = std::move(*listText);
        listText.reset();
    }
    {
        std::string start = head;
        if (hasList && verbatim.empty()) start += "[" + front;
        if (auto problem = writeAll(temporary.fd.get(), start)) return fail(*problem);
        std::int64_t written = static_cast<std::int64_t>(start.size());
        if (copyList && base.listTo - base.listFrom > 2) {
            if (!front.empty()) {
                if (auto problem = writeAll(temporary.fd.get(), ",")) return fail(*problem);
                ++written;
            }
            if (auto problem = copyRange(base.fd.get(), base.listFrom + 1, base.listTo - 1,
                                         temporary.fd.get()))
                return fail(*problem);
            written += base.listTo - 1 - (base.listFrom + 1);
        } else if (listText && listText->size() > 2) {
            std::string rest = (front.empty() ? "" : ",") + inner(*listText);
            if (auto problem = writeAll(temporary.fd.get(), rest)) return fail(*problem);
            written += static_cast<std::int64_t>(rest.size());
        }
        std::string end = (hasList ? "]" : "") + tail;
        if (hasList) listTo = written + 1;
        if (!verbatim.empty()) {
            // A rewrite that left no list (a value set whole): written as it is.
            end = verbatim + tail;
            listTo = listFrom + static_cast<std::int64_t>(verbatim.size());
        }
        if (auto problem = writeAll(temporary.fd.get(), end)) return fail(*problem);
    }
    if (::fsync(temporary.fd.get()) != 0) return fail(std::strerror(errno));

    // The file that could not be read whole is kept, never written over.
    if (base.exists && base.keepAside) {
        std::string aside = target + ".corrupt-" + stamp();
        if (::rename(target.c_str(), aside.c_str()) == 0) {
            std::fprintf(stderr,
                         "bramwick: the settings file that could not be read was kept as %s\n",
                         aside.c_str());
        } else if (errno != ENOENT) {
            std::string why = fmt::format("could not set aside the unreadable settings file {}: {}",
                                          target, std::strerror(errno));
            ::unlink(temporary.name.c_str());
            return why;
        }
    }

    // What the journal held goes into one file named after the new settings file, and the
    // journal is emptied: once the new file is in place, that file's changes are in it.
    struct stat st {};
    ::fstat(temporary.fd.get(), &st);
    const std::string folded = path_ + foldedInfix + std::to_string(st.st_ino);
    if (!journal.text.empty()) {
        if (auto problem = Files::writeAtomically(folded, journal.text)) return fail(*problem);
        for (const auto& file : journal.files)
            ::unlink(file.c_str());
    }
    if (::rename(temporary.name.c_str(), target.c_str()) != 0) {
        std::string why = fmt::format("cannot replace {}: {}", target, std::strerror(errno));
        ::unlink(temporary.name.c_str());
        return why;
    }
    ::unlink(folded.c_str());
    // The renamed file's own times: a rename changes them.
    rewrites.clear();
    for (const auto& stale : journal.stale)
        ::unlink(stale.c_str());
    if (::fstat(temporary.fd.get(), &st) == 0)
        // The index only spares readers a parse: without it the file is read whole.
        (void)Files::writeAtomically(path_ + indexSuffix,
                                     indexText(identityOf(st), listFrom, listTo));
    return std::nullopt;
}

void Settings::notify(const std::string& key) {
    std::vector<Observer> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (auto& [token, observer] : observers_)
            observers.push_back(observer);
    }
    for (auto& observer : observers)
        observer(key);
}

std::size_t Settings::subscribe(Observer observer) {
    std::lock_guard lock(observersMutex_);
    std::size_t token = nextToken_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

std::size_t Settings::subscribeToWrites(WriteObserver observer) {
    std::size_t token = 0;
    {
        std::lock_guard lock(observersMutex_);
        token = nextToken_++;
    }
    std::lock_guard observing(writeObserversMutex_);
    writeObservers_.emplace(token, std::move(observer));
    return token;
}

void Settings::unsubscribe(std::size_t token) {
    {
        std::lock_guard lock(observersMutex_);
        observers_.erase(token);
    }
    std::lock_guard observing(writeObserversMutex_);
    writeObservers_.erase(token);
}

std::optional<std::string> Settings::loadProblem() const {
    load();
    std::shared_lock lock(mutex_);
    return loadProblem_;
}

std::optional<std::string> Settings::unsaved() const {
    std::shared_lock lock(mutex_);
    return unsaved_;
}

} // namespace bramwick
