// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drive_probe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

#include "base/unique_fd.h"
#include "platform/folder_listing.h"
#include "platform/tree_size.h"

// The environment each helper is started with, the same as this process's own.
extern char** environ;

namespace bramwick::DriveProbe {

namespace {

using Clock = std::chrono::steady_clock;

// Whether this executable is known to serve the helper mode: serveIfAsked sets it on an ordinary
// start, or markServed does. While it is false no helper is ever started, so every look at a quiet
// drive counts as unanswered.
std::atomic<bool> served{false};

// Paths travel percent-encoded, so a tab or a line break in a name cannot split a record.
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            unsigned value = 0;
            auto [end, error] =
                std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            if (error == std::errc() && end == text.data() + i + 3) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Splits at every tab and always gives at least one field, so fields[0] can be read even for an
// empty line; "a", two tabs, "b" gives three fields with an empty one in the middle.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// A field that is not a number, or does not fit in Number, gives 0, since from_chars leaves value
// untouched on failure. Trailing characters are ignored, so "12x" gives 12.
template <typename Number> Number numberOf(std::string_view field) {
    Number value{};
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// Seconds scaled to nanoseconds, plus the nanosecond part: {2, 500} gives 2000000500.
std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The helper's side: its lines go out as they are made, so whoever waits sees how far it got.
void say(const std::string& line) {
    std::string text = line + "\n";
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(1);
        done += static_cast<std::size_t>(n);
    }
}

// Says each entry of `folder`, measured.
void sayEntriesOf(const std::string& folder) {
    struct stat here {};
    UniqueDir dir(::opendir(folder.c_str()));
    // An unreadable folder gives no lines at all; the caller still says end after it.
    if (!dir || ::fstat(::dirfd(dir.get()), &here) != 0) return;
    std::vector<std::string> paths;
    while (dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The root is special-cased so that "/" and "x" give "/x" rather than "//x".
        paths.push_back((folder == "/" ? "" : folder) + "/" + std::string(name));
    }
    dir.reset();
    std::sort(paths.begin(), paths.end());
    auto measured = TreeSize::measureEach(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat st {};
        if (::lstat(paths[i].c_str(), &st) != 0) continue;
        std::string line = "entry\t" + Trash::encodePath(paths[i]);
        for (auto value :
             {static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
              static_cast<std::int64_t>(here.st_dev), static_cast<std::int64_t>(here.st_ino),
              static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim),
              nanoseconds(st.st_ctim), measured[i].bytes})
            line.append(1, '\t').append(std::to_string(value));
        for (const auto& other : measured[i].otherFileSystems)
            line.append(1, '\t').append(Trash::encodePath(other));
        say(line);
    }
}

// Says answered only once driveTrashes has returned for a one-mount table, so finding the trash
// folders is what must fit within answerLimit. Each folder line carries the folder's path and its
// top directory, or the mount point when it has none. It is followed by the entry lines of the
// folder's files/ subfolder.
int serveTrash(const std::string& point, const std::string& type, uid_t user) {
    Mounts::Mount mount{0, point, type, ""};
    auto folders = Trash::driveTrashes({mount}, user);
    say("answered");
    for (const auto& folder : folders) {
        say("folder\t" + Trash::encodePath(folder.path) + "\t" +
            Trash::encodePath(folder.topDirectory.value_or(point)));
        sayEntriesOf(folder.path + "/files");
    }
    say("end");
    return 0;
}

// The lstat result is ignored because the touch only has to return. The state goes out as an
// integer, and each folder line ends in 1 or 0 for mayNotAnswer, as folders() reads them.
int serveFolders(const std::string& folder) {
    // Only the first touch has to answer within answerLimit: a big folder then has listLimit.
    struct stat st {};
    ::lstat(folder.c_str(), &st);
    say("answered");
    auto listing = FolderListing::here(folder);
    say("state\t" + std::to_string(static_cast<int>(listing.state)));
    for (const auto& found : listing.folders)
        say("folder\t" + Trash::encodePath(found.name) + "\t" + (found.mayNotAnswer ? "1" : "0"));
    say("end");
    return 0;
}

// Says answered only after kindHere has returned, so the whole look must fit within answerLimit,
// the limit kindOf gives it.
int serveKind(const std::string& path) {
    auto kind = FolderListing::kindHere(path);
    say("answered");
    say("kind\t" + std::to_string(static_cast<int>(kind)));
    say("end");
    return 0;
}

int serveContents(const std::string& folder) {
    struct stat st {};
    ::lstat(folder.c_str(), &st); // the first touch, which has to answer within answerLimit
    say("answered");
    sayEntriesOf(folder);
    say("end");
    return 0;
}

// A helper still at work, or stuck.
struct Helper {
    pid_t pid = -1;
    UniqueFd output;
    // Everything read from the helper so far. collect clears it when the helper did not finish, so
    // read() then reports no answer.
    std::string text;
    bool ended = false; // its output closed
    // The mount point, or the path itself when no quiet mount holds it; this is the key of the
    // stuck list.
    std::string point;  // what it looks at
};

// The points whose helper is stuck, so a look at them waits for no second one; each leaves the
// list once its helper is reaped. Never destroyed: a reaper may still be waiting as the program
// ends.
struct Stuck {
    std::mutex mutex;
    std::set<std::string> points;
};
Stuck& stuck() {
    static Stuck& list = *new Stuck;
    return list;
}

bool isStuck(const std::string& point) {
    std::lock_guard lock(stuck().mutex);
    return stuck().points.contains(point);
}

// Reaps a helper whenever the kernel lets it go. One that did not answer is killed first; one
// waiting for a file system that does not answer stays until that file system answers or goes,
// and its point counts as stuck meanwhile. No thread of the program's own work waits for it, and
// a program that ends meanwhile leaves it to whoever adopts it.
void letGo(Helper& helper, bool answered) {
    if (!answered) ::kill(helper.pid, SIGKILL);
    helper.output.reset();
    int status = 0;
    if (::waitpid(helper.pid, &status, WNOHANG) == helper.pid) return;
    if (!answered) {
        std::lock_guard lock(stuck().mutex);
        stuck().points.insert(helper.point);
    }
    // Captures copies, because the Helper is destroyed with its vector long before this thread
    // ends.
    std::thread([pid = helper.pid, point = helper.point, answered] {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
        if (answered) return;
        std::lock_guard lock(stuck().mutex);
        stuck().points.erase(point);
    }).detach();
}

// Starts this executable in the helper mode with `arguments`, its output into a pipe.
std::optional<Helper> start(const std::vector<std::string>& arguments, const std::string& point) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
    UniqueFd readEnd(pipe[0]), writeEnd(pipe[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // argv[1] is the flag and argv[2] the job, the layout serveIfAsked checks: {"trash", point,
    // type, uid} makes argc 6.
    std::vector<std::string> argv{"bramwick", flag};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    // /proc/self/exe starts the same executable as this process, whatever argv[0] or $PATH say.
    int spawned =
        ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return std::nullopt;
    Helper helper;
    helper.pid = pid;
    helper.output = std::move(readEnd);
    helper.point = point;
    return helper;
}

bool answered(const Helper& helper) {
    return helper.text.starts_with("answered\n");
}

// Needs both the output closed and the last line "end", so a helper killed in the middle of its
// answer never counts as finished.
bool finished(const Helper& helper) {
    return helper.ended && (helper.text == "answered\nend\n" || helper.text.ends_with("\nend\n"));
}

// Reads every helper until each has said all it has to say, or its time is up: `answerLimit`
// for its first answer, `limit` for all of it. What is not finished then is abandoned.
void collect(std::vector<Helper>& helpers, Clock::duration limit) {
    const auto started = Clock::now();
    for (;;) {
        std::vector<pollfd> waiting;
        std::vector<Helper*> owners;
        auto now = Clock::now();
        for (auto& helper : helpers) {
            if (helper.ended || !helper.output) continue;
            auto until = started + (answered(helper) ? limit : Clock::duration(answerLimit));
            if (now >= until) continue;
            waiting.push_back({helper.output.get(), POLLIN, 0});
            owners.push_back(&helper);
        }
        if (waiting.empty()) break;
        auto left = started + limit - now;
        for (auto* helper : owners)
            if (!answered(*helper))
                left = std::min(left, started + Clock::duration(answerLimit) - now);
        int wait = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1);
        if (::poll(waiting.data(), waiting.size(), std::min(wait, 100)) < 0 && errno != EINTR)
            break;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (!waiting[i].revents) continue;
            char buffer[65536];
            // Reads at most 64 KiB per ready helper per round. End of file, which includes a
            // hang-up, or a read error marks the helper ended.
            ssize_t n = ::read(waiting[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                owners[i]->ended = true;
            else
                owners[i]->text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // A finished helper is reaped without being killed; any other is killed and its partial text
    // dropped.
    for (auto& helper : helpers) {
        bool done = finished(helper);
        letGo(helper, done);
        if (!done) helper.text.clear();
    }
}

// What a helper said: its folders and entries into `answer`.
template <typename Answer> void read(const std::string& text, Answer& answer) {
    answer.answered = !text.empty();
    std::string_view rest = text;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        auto fields = fieldsOf(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if constexpr (std::is_same_v<Answer, TrashAnswer>)
            if (fields[0] == "folder" && fields.size() == 3) {
                answer.folders.push_back({decoded(fields[1]), decoded(fields[2])});
                continue;
            }
        if (fields[0] == "entry" && fields.size() >= 10) {
            Entry entry;
            entry.path = decoded(fields[1]);
            entry.device = numberOf<std::uint64_t>(fields[2]);
            entry.inode = numberOf<std::uint64_t>(fields[3]);
            entry.folderDevice = numberOf<std::uint64_t>(fields[4]);
            entry.folderInode = numberOf<std::uint64_t>(fields[5]);
            entry.size = numberOf<std::int64_t>(fields[6]);
            entry.modified = numberOf<std::int64_t>(fields[7]);
            entry.changed = numberOf<std::int64_t>(fields[8]);
            entry.bytes = numberOf<std::int64_t>(fields[9]);
            for (std::size_t f = 10; f < fields.size(); ++f)
                entry.otherFileSystems.push_back(decoded(fields[f]));
            answer.entries.push_back(std::move(entry));
        }
    }
}

} // namespace

// Anything without the flag as argv[1], or with fewer than three arguments, is an ordinary start
// and marks the executable as serving. An unknown job or a wrong argument count gives status 2
// with no output, which the caller sees as unfinished. The look job only touches the path: what
// lstat found does not matter, only that it returned.
std::optional<int> serveIfAsked(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], flag) != 0) {
        served = true;
        return std::nullopt;
    }
    std::string job = argv[2];
    if (job == "trash" && argc == 6)
        return serveTrash(argv[3], argv[4], static_cast<uid_t>(std::stoul(argv[5])));
    if (job == "contents" && argc == 4) return serveContents(argv[3]);
    if (job == "folders" && argc == 4) return serveFolders(argv[3]);
    if (job == "kind" && argc == 4) return serveKind(argv[3]);
    if (job == "look" && argc == 4) {
        struct stat st {};
        ::lstat(argv[3], &st);
        say("answered");
        say("end");
        return 0;
    }
    return 2;
}

void markServed() {
    served = true;
}

// Mounts not looked at (not serving, stuck, or a failed start) get an unanswered answer at once,
// ahead of the others. The stable sort then restores the mounts' order: with B stuck among A, B,
// C, the answers go B, A, C and then A, B, C. A mount's place is that of its first equal in
// mounts.
std::vector<TrashAnswer> trashes(const std::vector<Mounts::Mount>& mounts, uid_t user) {
    std::vector<Helper> helpers;
    std::vector<const Mounts::Mount*> asked;
    std::vector<TrashAnswer> answers;
    for (const auto& mount : mounts) {
        std::optional<Helper> helper;
        if (served && !isStuck(mount.point))
            helper = start({"trash", mount.point, mount.type, std::to_string(user)}, mount.point);
        if (!helper) {
            answers.push_back({mount, false, {}, {}});
            continue;
        }
        helpers.push_back(std::move(*helper));
        asked.push_back(&mount);
    }
    collect(helpers, measureLimit);
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        answers.push_back({*asked[i], false, {}, {}});
        read(helpers[i].text, answers.back());
    }
    // In the mounts' own order, as the table lists them.
    std::stable_sort(answers.begin(), answers.end(), [&](const auto& a, const auto& b) {
        auto at = [&](const TrashAnswer& answer) {
            return std::find_if(mounts.begin(), mounts.end(),
                                [&](const Mounts::Mount& m) { return m == answer.mount; }) -
                   mounts.begin();
        };
        return at(a) < at(b);
    });
    return answers;
}

// answers is sized and ordered like folders from the start, so no sort is needed, and asked maps
// each helper to its folder. A folder not looked at keeps answered false and no entries. One on no
// quiet drive is keyed by its own path in the stuck list and keeps a default mount.
std::vector<FolderAnswer> contents(const std::vector<std::string>& folders) {
    std::vector<Helper> helpers;
    std::vector<FolderAnswer> answers(folders.size());
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        answers[i].folder = folders[i];
        // One no longer held by such a drive (unmounted meanwhile) is looked at the same way.
        auto mount = quietHolder(folders[i]);
        if (mount) answers[i].mount = *mount;
        const std::string& point = mount ? mount->point : folders[i];
        std::optional<Helper> helper;
        if (served && !isStuck(point)) helper = start({"contents", folders[i]}, point);
        if (!helper) continue;
        helpers.push_back(std::move(*helper));
        asked.push_back(i);
    }
    collect(helpers, measureLimit);
    for (std::size_t h = 0; h < helpers.size(); ++h)
        read(helpers[h].text, answers[asked[h]]);
    return answers;
}

// None when the table cannot be had, when nothing holds the path, or when its holder is expected
// to answer.
std::optional<Mounts::Mount> quietHolder(const std::string& path) {
    auto table = Mounts::recent();
    if (!table) return std::nullopt;
    const Mounts::Mount* mount = Mounts::holder(*table, path);
    if (!mount || !Mounts::mayNotAnswer(*mount)) return std::nullopt;
    return *mount;
}

namespace {

// What one helper said of `path` with `job`, once it has said all; none when it did not in time.
std::optional<std::string> ask(const std::string& job, const std::string& path,
                               Clock::duration limit) {
    auto mount = quietHolder(path);
    const std::string& point = mount ? mount->point : path;
    if (!served || isStuck(point)) return std::nullopt;
    auto helper = start({job, path}, point);
    if (!helper) return std::nullopt;
    std::vector<Helper> helpers;
    helpers.push_back(std::move(*helper));
    collect(helpers, limit);
    if (!finished(helpers.front())) return std::nullopt;
    return std::move(helpers.front().text);
}

// The fields of each line of a helper's answer.
std::vector<std::vector<std::string_view>> linesOf(std::string_view text) {
    std::vector<std::vector<std::string_view>> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.push_back(fieldsOf(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

} // namespace

// A path on no quiet drive counts as answering without a helper. Otherwise the look helper must
// finish within answerLimit, which here serves as both of collect's deadlines.
bool answers(const std::string& path) {
    if (!quietHolder(path)) return true;
    return ask("look", path, answerLimit).has_value();
}

// Lines may come in any order and unknown ones are skipped. A finished answer with no state line
// keeps the Listing's default state.
std::optional<FolderListing::Listing> folders(const std::string& folder) {
    auto text = ask("folders", folder, listLimit);
    if (!text) return std::nullopt;
    FolderListing::Listing listing;
    for (const auto& fields : linesOf(*text)) {
        if (fields[0] == "state" && fields.size() == 2)
            listing.state = static_cast<FolderListing::Listing::State>(numberOf<int>(fields[1]));
        else if (fields[0] == "folder" && fields.size() == 3)
            listing.folders.push_back({decoded(fields[1]), fields[2] == "1"});
    }
    return listing;
}

// The first kind line wins, and a finished answer without one gives none.
std::optional<FolderListing::Kind> kindOf(const std::string& path) {
    auto text = ask("kind", path, answerLimit);
    if (!text) return std::nullopt;
    for (const auto& fields : linesOf(*text))
        if (fields[0] == "kind" && fields.size() == 2)
            return static_cast<FolderListing::Kind>(numberOf<int>(fields[1]));
    return std::nullopt;
}

} // namespace bramwick::DriveProbe
