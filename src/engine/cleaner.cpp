// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cleaner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/edition.h"
#include "base/ending.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/admin_removal.h"
#include "engine/catalog.h"
#include "engine/linux_locations.h"
#include "engine/scanner.h"
#include "platform/admin.h"
#include "platform/bundle.h"
#include "platform/drive_probe.h"
#include "platform/late_mounts.h"
#include "platform/mounts.h"
#include "platform/safe_copy.h"
#include "platform/safe_delete.h"
#include "platform/trash.h"
#include "platform/tree_size.h"

namespace bramwick::Cleaner {

namespace {

using SafeDelete::errorText;

constexpr double extraCommandLimit = 120;
constexpr double itemCommandLimit = 300;
constexpr double adminLimit = 300;

const char* const homeSuffixes[] = {
    "/Library", "/Library/Caches", "/Library/Containers", "/Library/Group Containers",
    "/Library/Application Support", "/Library/Developer", "/Documents", "/Desktop", "/Downloads",
    "/Pictures", "/Movies", "/Music", "/Projects", "/.Trash",
    // This platform's own standard folders.
    "/.local", "/.local/share", "/.local/share/Trash", "/.local/share/Trash/files", "/.config",
    "/.cache", "/Videos", "/Templates", "/Public"};

const char* const systemPaths[] = {
    "/", "/Users", "/Applications", "/Library", "/System", "/private", "/private/var",
    "/private/tmp", "/private/var/folders", "/private/var/log", "/Library/Logs", "/Library/Caches",
    "/opt", "/opt/homebrew", "/usr",
    // This platform's own system folders.
    "/home", "/usr/local", "/var/tmp", "/var/log", "/var/cache", "/var/lib"};

const char* const updaterPaths[] = {
    "~/Library/Application Support/Google/GoogleUpdater/crx_cache",
    "~/Library/Application Support/Google/GoogleUpdater/updater.log.old",
    "~/Library/Application Support/Google/GoogleUpdater/updater_history.jsonl.old"};

std::size_t componentCount(const std::string& standardisedPath) {
    if (standardisedPath == "/") return 1;
    std::size_t count = 1; // the root
    for (char c : standardisedPath)
        if (c == '/') ++count;
    return count;
}

// Folders with their links resolved, by path, for the items of one clean or move: most of them
// share a few folders, and resolving one costs a look at every folder on its way.
using ResolvedFolders = std::unordered_map<std::string, std::optional<std::string>>;

// The path with its parent folder's links resolved: where the entry really is.
std::optional<std::string> physical(const std::string& standardisedPath,
                                    ResolvedFolders& resolved) {
    if (standardisedPath == "/") return standardisedPath;
    std::string folder = Paths::parent(standardisedPath);
    auto known = resolved.find(folder);
    if (known == resolved.end()) known = resolved.emplace(folder, Paths::resolved(folder)).first;
    const auto& parent = known->second;
    if (!parent) return std::nullopt;
    if (*parent == folder) return standardisedPath; // no link on the way, most often
    std::string name = Scanner::lastComponent(standardisedPath);
    return *parent == "/" ? "/" + name : *parent + "/" + name;
}

bool isGone(int error) {
    return error == ENOENT || error == ENOTDIR;
}

std::vector<std::string> bundlesFor(const std::string& ownBundlePath) {
    std::vector<std::string> bundles{ownBundlePath.empty() ? ownBundle() : ownBundlePath};
    if (auto real = Paths::resolved(bundles.front()); real && *real != bundles.front())
        bundles.push_back(*real);
    return bundles;
}

// The protected folders by identity, as they are now (a folder made since the program started
// has a new identity, so this is looked up for every clean or move, never kept).
class ProtectedIdentities {
  public:
    ProtectedIdentities() {
        for (const auto& path : protectedPaths()) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) set_.emplace(st.st_dev, st.st_ino);
        }
    }
    bool contains(Identity id) const { return set_.contains({id.device, id.inode}); }

  private:
    std::set<std::pair<dev_t, ino_t>> set_;
};

// The judgement of one clean or move, made once for all its items.
class Judge {
  public:
    explicit Judge(const std::string& ownBundlePath)
        : bundles_(bundlesFor(ownBundlePath)),
          google_(Catalog::expand("~/Library/Application Support/Google")) {
        for (const char* allowed : updaterPaths)
            updater_.push_back(Catalog::expand(allowed));
    }

    // The path with its ".." and doubled slashes undone, when it may be removed as named.
    std::optional<std::string> byPath(const std::string& path) const {
        // Held items are judged again by the path the system names: most often the very path
        // judged just before.
        if (!lastAllowed_.empty() && path == lastAllowed_) return lastAllowed_;
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
            return std::nullopt;
        std::string lexical = Paths::standardised(path);
        if (refused(lexical)) return std::nullopt;
        if (auto real = physical(lexical, resolved_); real && *real != lexical && refused(*real))
            return std::nullopt;
        if (componentCount(lexical) <= 2) return std::nullopt;
        if (lexical == path) lastAllowed_ = lexical;
        return lexical;
    }
    bool byIdentity(Identity id) const { return !protected_.contains(id); }
    bool held(const HeldItem& item) const {
        auto lexical = byPath(item.path);
        return lexical && (*lexical == item.path || !refused(item.path)) &&
               byIdentity(item.identity());
    }

    // The folders the items are held in, followed as Held::hold follows them.
    Held::FollowedFolders& followed() const { return followed_; }

  private:
    // The checks that depend on the form of the path.
    bool refused(const std::string& path) const {
        if (insidePhotoLibrary(path)) return true;
        if (Paths::within(path, google_) &&
            std::find(updater_.begin(), updater_.end(), path) == updater_.end())
            return true;
        // A browser profile, what lies in it, and a folder that holds one (a Flatpak browser's
        // data folder) would take the saved passwords along.
        static const std::vector<std::string> profiles = LinuxLocations::browserProfiles();
        for (const auto& profile : profiles) {
            if (Paths::within(path, profile)) return true;
            struct stat st {};
            if (Paths::within(profile, path) && ::lstat(profile.c_str(), &st) == 0) return true;
        }
        for (const auto& bundle : bundles_)
            if (!bundle.empty() && Paths::within(bundle, path)) return true;
        return protectedPaths().contains(path);
    }

    std::vector<std::string> bundles_;
    std::string google_;
    std::vector<std::string> updater_; // what of google_ may go
    ProtectedIdentities protected_;
    // Kept for one clean or move: a folder swapped for a link meanwhile is still caught, since
    // every item is then held without following links and checked against what the scan found.
    mutable ResolvedFolders resolved_;
    mutable Held::FollowedFolders followed_;
    mutable std::string lastAllowed_;
};

std::optional<std::string> defaultTrash(const HeldItem& item) {
    return Trash::moveToTrash(item);
}
std::optional<std::string> defaultRemove(const HeldItem& item) {
    return SafeDelete::remove(item);
}
SafeCopy::Result defaultCopy(const HeldItem& source, int folder, const std::string& name,
                             const std::string& path) {
    return SafeCopy::copy(source, folder, name, path);
}
Shell::Result defaultAdministrator(const std::string& list, double timeout) {
    return Admin::runRemoval(list, timeout);
}

std::string commandFailure(const Shell::Result& result, const std::vector<std::string>& command) {
    std::string output = Text::trimmed(result.output);
    if (!output.empty()) return output;
    std::string name = command.empty() ? std::string("The command") : command.front();
    if (result.status == -1) return name + " did not finish in time";
    return fmt::format("{} ended with status {}", name, result.status);
}

std::string changedSinceChosen(const std::string& path) {
    return Text::homeShortened(path) + " changed after it was chosen, so it was left alone";
}

// Whether the held entry is the object the scan found, in the folder it found it in.
bool isAsFound(const HeldItem& held, const FoundEntry& found) {
    if (held.seen.st_dev != static_cast<dev_t>(found.device) ||
        held.seen.st_ino != static_cast<ino_t>(found.inode))
        return false;
    return (found.folderDevice == 0 && found.folderInode == 0) ||
           (held.folderIdentity.device == static_cast<dev_t>(found.folderDevice) &&
            held.folderIdentity.inode == static_cast<ino_t>(found.folderInode));
}

// Whether a link stands now on the way to `folder` (absolute) below the home, or below the root
// for a folder outside the home: a home that is itself reached through a link (/home linked to
// /var/home) does not count.
bool linkOnTheWay(const std::string& folder) {
    const std::string& home = Edition::home();
    std::size_t cut = Paths::within(folder, home) ? home.size() : 0;
    while (cut < folder.size()) {
        cut = std::min(folder.find('/', cut + 1), folder.size());
        struct stat st {};
        if (::lstat(folder.substr(0, cut).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return true;
    }
    return false;
}

// Whether an item that is gone is gone from where the scan found it. Another folder may stand
// at its folder's place by now (a project cloned again without its node_modules): the item is
// gone all the same. But a folder swapped for a link since then may simply not hold that name,
// while the item is still where it was: with a link on the way, only the folder the scan found
// it in may say it is gone.
bool goneFromItsFolder(const std::string& path, const FoundEntry& found) {
    if (found.folderDevice == 0 && found.folderInode == 0) return true;
    auto parent = Held::followedFolder(Paths::parent(path));
    if (!parent) return isGone(errno);
    UniqueFd folder = Held::openFolder(*parent);
    struct stat st {};
    if (!folder || ::fstat(folder.get(), &st) != 0) return isGone(errno);
    if (st.st_dev == static_cast<dev_t>(found.folderDevice) &&
        st.st_ino == static_cast<ino_t>(found.folderInode))
        return true;
    return !linkOnTheWay(Paths::parent(path));
}

// Whether a file is exactly as found: the same object, its size and times unchanged.
bool exactlyAsFound(const struct stat& now, const FoundEntry& found) {
    // Compared as the scan recorded it; the folder is another question (isAsFound).
    FoundEntry seen = Scanner::foundEntry(now, nullptr);
    seen.folderDevice = found.folderDevice;
    seen.folderInode = found.folderInode;
    return seen == found;
}

// Whether the held entry lies on a file system whose identities prove two files to be two
// (Mounts::identitiesTrusted): looked at through the entry itself, which may be a mount.
bool onTrustedFileSystem(const HeldItem& held) {
    UniqueFd entry(::openat(held.folder.get(), held.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    return entry && ::fstat(entry.get(), &st) == 0 && identityOf(st) == held.identity() &&
           Mounts::identitiesTrustedAt(entry.get());
}

// Why a redundant copy must stay: it, or the copy it duplicates, is no longer as found (the
// kept copy edited or removed, or this one edited into new work), so it may be the last copy
// of something. None when both are exactly as found.
std::optional<std::string> stillNeeded(const ScanItem& item, const HeldItem& held) {
    const KeptCopy& kept = *item.keeps;
    const std::string keeper = Text::homeShortened(kept.path);
    if (!item.found || !exactlyAsFound(held.seen, *item.found))
        return Text::homeShortened(held.path) + " changed since it was found, so it was kept";
    auto holding = Held::hold(kept.path);
    if (auto* error = std::get_if<int>(&holding)) {
        if (isGone(*error))
            return fmt::format("The copy it duplicates, {}, is gone, so this one was kept", keeper);
        return fmt::format(
            "Could not look at the copy it duplicates, {} ({}), so this one was kept", keeper,
            errorText(*error));
    }
    const HeldItem& keeperHeld = std::get<HeldItem>(holding);
    if (!exactlyAsFound(keeperHeld.seen, kept.found))
        return fmt::format("The copy it duplicates, {}, changed since it was found, so this one "
                           "was kept",
                           keeper);
    // Two identities prove two files only where the file system keeps one identity per file:
    // through a FUSE mirror or a network share the kept copy may be this very file.
    if (kept.identical && (keeperHeld.identity() == held.identity() || !onTrustedFileSystem(held) ||
                           !onTrustedFileSystem(keeperHeld)))
        return fmt::format("It and the copy it duplicates, {}, may be one file shown twice (a "
                           "network or FUSE file system cannot tell), so it was kept",
                           keeper);
    return std::nullopt;
}

// Something else removed the item before the clean came to it: cleaned, but it freed nothing.
void alreadyGone(const ScanItem& item, Outcome& outcome) {
    ScanItem gone = item;
    gone.size = 0;
    outcome.alreadyGone.push_back(item.id);
    outcome.cleaned.push_back(std::move(gone));
}

// What became of an item that was held and judged.
enum class Judged { held, settled };

// Why an item on a file system that may not answer (a network or FUSE drive) is left alone: that
// drive did not answer a look made where a hang cannot hold the clean (DriveProbe). A drive that
// answered is trusted for a few seconds, so a clean of many of its items looks once.
std::optional<std::string> silentDrive(const std::string& path) {
    auto drive = DriveProbe::quietHolder(path);
    if (!drive) return std::nullopt;
    static std::mutex mutex;
    static std::map<std::string, std::chrono::steady_clock::time_point> answered;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        auto last = answered.find(drive->point);
        if (last != answered.end() && now - last->second < std::chrono::seconds(5))
            return std::nullopt;
    }
    if (DriveProbe::answers(path)) {
        std::lock_guard lock(mutex);
        answered[drive->point] = std::chrono::steady_clock::now();
        return std::nullopt;
    }
    return fmt::format("The drive at {} did not answer, so {} was left alone",
                       Text::homeShortened(drive->point), Text::homeShortened(path));
}

// Holds the item and judges it as held. On `settled` the item is in the outcome already
// (refused, failed, or gone before anything was done, which counts as cleaned when `goneIsClean`).
Judged judge(const ScanItem& item, const Judge& judgement, Outcome& outcome, bool goneIsClean,
             std::optional<HeldItem>& held) {
    auto fail = [&](std::string reason) { outcome.failures.push_back({item, std::move(reason)}); };
    if (auto silent = silentDrive(Paths::standardised(item.url))) {
        fail(*silent);
        return Judged::settled;
    }
    // From here on only the path that was judged removable is used: the system would read
    // "link/.." as the folder above the link's target, and "link/" as the target itself.
    const auto judged = judgement.byPath(item.url);
    if (!judged) {
        fail(protectedReason);
        return Judged::settled;
    }
    const std::string& path = *judged;
    auto holding = Held::hold(path, &judgement.followed());
    if (auto* error = std::get_if<int>(&holding)) {
        if (goneIsClean && isGone(*error) && item.found && !goneFromItsFolder(path, *item.found))
            fail(changedSinceChosen(path));
        else if (goneIsClean && isGone(*error))
            alreadyGone(item, outcome);
        else
            fail(fmt::format("Could not look at {}: {}", Text::homeShortened(path),
                             errorText(*error)));
        return Judged::settled;
    }
    held = std::move(std::get<HeldItem>(holding));
    if (!judgement.held(*held)) {
        fail(protectedReason);
        return Judged::settled;
    }
    // Judged as it is now, but acted on only if it is what the user was shown.
    if (item.found && !isAsFound(*held, *item.found)) {
        fail(changedSinceChosen(held->path));
        return Judged::settled;
    }
    return Judged::held;
}

// Cleaning

// Only a help: whatever it does, the clean goes on; a command that could not be run at all is
// told in the outcome.
void runExtraCommand(const CleanupCategory& category, const Shell::Runner& run, Outcome& outcome) {
    if (!category.alsoRun || category.alsoRun->empty()) return;
    try {
        run(*category.alsoRun, extraCommandLimit);
    } catch (const std::exception& error) {
        outcome.extraCommandProblem =
            "Couldn't run " + category.alsoRun->front() + ": " + error.what();
    }
}

void runItemCommand(const ScanItem& item, const Shell::Runner& run, Outcome& outcome) {
    try {
        auto result = run(*item.command, itemCommandLimit);
        if (result.status == 0)
            outcome.cleaned.push_back(item);
        else
            outcome.failures.push_back({item, commandFailure(result, *item.command)});
    } catch (const std::exception& error) {
        outcome.failures.push_back({item, error.what()});
    }
}

void removeHeld(const ScanItem& item, const HeldItem& held, const Removal& remove,
                Outcome& outcome) {
    if (auto problem = remove(held)) {
        Failure failure{item, *problem};
        // A quit stopped it halfway: what went of it is freed and must be told.
        if (*problem == SafeDelete::endingReason)
            failure.removed = std::max<std::int64_t>(item.size - TreeSize::allocated(held.path), 0);
        outcome.failures.push_back(std::move(failure));
        return;
    }
    // Removing an item of a trash also takes its record, so none is left behind.
    Trash::forgetInfo(held);
    outcome.cleaned.push_back(item);
}

// A file a running program keeps writing to, emptied where it is (see LinuxLocations): only the
// very file that was judged, and what is freed is what it held then, whatever the scan measured.
void emptyHeld(const ScanItem& item, const HeldItem& held, Outcome& outcome) {
    auto fail = [&](int error) {
        outcome.failures.push_back(
            {item, fmt::format("Could not empty {}: {}", Text::homeShortened(held.path),
                               errorText(error))});
    };
    UniqueFd file(::openat(held.folder.get(), held.name.c_str(),
                           O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        if (isGone(errno))
            alreadyGone(item, outcome);
        else
            fail(errno);
        return;
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return fail(errno);
    if (identityOf(st) != held.identity() || !S_ISREG(st.st_mode)) {
        outcome.failures.push_back({item, changedSinceChosen(held.path)});
        return;
    }
    if (::ftruncate(file.get(), 0) != 0) return fail(errno);
    ScanItem emptied = item;
    emptied.size = static_cast<std::int64_t>(st.st_blocks) * 512;
    outcome.cleaned.push_back(std::move(emptied));
}

// The folders a clean or move renamed away, watched for a file system that a mount call
// already under way attaches inside one of them at its new place (LateMounts). Such a folder is
// put back where it was and told as left, since emptying the Trash, or the move itself, would
// otherwise reach what is mounted there.
class WentFolders {
  public:
    // The held folder is in the outcome's cleaned items at `cleaned`, renamed away just now.
    void went(const HeldItem& held, std::size_t cleaned, bool trashed) {
        watch_.went(folders_.size(), held.identity());
        folders_.push_back({cleaned, UniqueFd(::fcntl(held.folder.get(), F_DUPFD_CLOEXEC, 0)),
                            held.name, held.identity(), Text::homeShortened(held.path), trashed});
    }

    // Once the folders have settled, puts back each one a file system came into and moves it
    // from the cleaned items to the failures.
    void settle(Outcome& outcome) {
        std::vector<std::pair<std::size_t, std::string>> left;
        for (const auto& arrival : watch_.settle()) {
            const Folder& folder = folders_.at(arrival.key);
            left.emplace_back(folder.cleaned, bringBack(folder, arrival));
        }
        std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a > b; });
        for (auto& [index, reason] : left) {
            outcome.failures.push_back({outcome.cleaned.at(index), std::move(reason)});
            outcome.cleaned.erase(outcome.cleaned.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

  private:
    struct Folder {
        std::size_t cleaned;
        UniqueFd from; // the folder it was in
        std::string name;
        Identity identity;
        std::string shown;
        bool trashed;
    };

    // Renames the folder back to where it was: the reason it is left.
    static std::string bringBack(const Folder& folder, const LateMounts::Watch::Arrival& arrival) {
        const char* how = folder.trashed ? "went to the Trash" : "was moved";
        const std::string now = Text::homeShortened(arrival.path);
        // The system renames no folder that a file system is mounted on.
        if (arrival.path == arrival.mountPoint)
            return fmt::format("A file system was mounted on {} as it {}, and it cannot be put "
                               "back while that file system is mounted there: it is at {}{}",
                               folder.shown, how, now,
                               folder.trashed ? ". Unmount it before emptying the Trash." : "");
        std::string when =
            fmt::format("A file system was mounted inside {} as it {}", folder.shown, how);
        auto notBack = [&](int error) {
            return fmt::format("{}, and it could not be put back ({}): it is at {}", when,
                               errorText(error), now);
        };
        auto holding = Held::hold(arrival.path);
        if (auto* failed = std::get_if<int>(&holding)) return notBack(*failed);
        const HeldItem& there = std::get<HeldItem>(holding);
        if (there.identity() != folder.identity) return notBack(ESTALE);
        if (::renameat2(there.folder.get(), there.name.c_str(), folder.from.get(),
                        folder.name.c_str(), RENAME_NOREPLACE) != 0)
            return notBack(errno);
        if (folder.trashed) Trash::forgetInfo(there);
        return when + ", so it was put back and left alone";
    }

    LateMounts::Watch watch_;
    std::vector<Folder> folders_;
};

void trashHeld(const ScanItem& item, const HeldItem& held, const Removal& trash, Outcome& outcome,
               WentFolders& went) {
    if (auto problem = trash(held)) {
        outcome.failures.push_back({item, *problem});
        return;
    }
    if (S_ISDIR(held.seen.st_mode)) went.went(held, outcome.cleaned.size(), true);
    outcome.cleaned.push_back(item);
}

// An item of the administrator batch: what was judged, not held open until the batch runs (a
// batch of thousands would hold thousands of folders open). The root side holds each again.
struct AdminItem {
    ScanItem item;
    AdminRemoval::Entry entry;
};

// Settles each batch item by what is at its place now, never by the status alone.
void settleAdminItems(std::vector<AdminItem>& batch, const std::optional<Shell::Result>& result,
                      const std::string& launchProblem, Outcome& outcome) {
    auto reasons =
        result ? AdminRemoval::reasons(result->output) : std::map<std::size_t, std::string>{};
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const ScanItem& item = batch[i].item;
        const AdminRemoval::Entry& entry = batch[i].entry;
        if (!result) {
            outcome.failures.push_back({item, launchProblem});
            continue;
        }
        // The removal ran when it answered for its items; it says why it left any of them.
        const bool ran = result->status == 0 || !reasons.empty();
        auto failure = [&] {
            std::string reason = Admin::failureReason(*result);
            if (reason.empty())
                reason =
                    fmt::format("The administrator command ended with status {}", result->status);
            return reason;
        };
        auto now = Held::hold(entry.path);
        const int* error = std::get_if<int>(&now);
        if (auto found = reasons.find(i); found != reasons.end()) {
            outcome.failures.push_back({item, found->second});
        } else if (error && isGone(*error)) {
            outcome.cleaned.push_back(item);
        } else if (error) {
            outcome.failures.push_back(
                {item, fmt::format("Could not check whether it is gone: {}", errorText(*error))});
        } else if (const HeldItem& there = std::get<HeldItem>(now);
                   there.identity() != entry.identity || there.folderIdentity != entry.folder) {
            // Something else holds its name now: gone through the removal, else moved away.
            if (ran)
                outcome.cleaned.push_back(item);
            else
                outcome.failures.push_back({item, failure()});
        } else if (result->status == 0) {
            outcome.failures.push_back({item, stillPresentReason});
        } else {
            outcome.failures.push_back({item, failure()});
        }
    }
}

// One password prompt for the whole batch; the root side checks every item again.
void runAdministratorBatch(std::vector<AdminItem>& batch, const Administrator& administrator,
                           Outcome& outcome) {
    if (batch.empty()) return;
    std::vector<AdminRemoval::Entry> entries;
    entries.reserve(batch.size());
    for (const auto& admin : batch)
        entries.push_back(admin.entry);
    std::optional<Shell::Result> result;
    std::string launchProblem;
    try {
        result = administrator(AdminRemoval::encode(entries), adminLimit);
    } catch (const std::exception& error) {
        launchProblem = error.what();
    }
    settleAdminItems(batch, result, launchProblem, outcome);
}

// Moving

struct Destination {
    UniqueFd folder;
    Identity identity;
    std::string path; // as the user gave it, for messages
};

std::variant<Destination, std::string> openDestination(const std::string& rawFolder) {
    Destination destination;
    destination.path = Paths::withoutTrailingSlash(rawFolder);
    struct stat st {};
    if (::stat(destination.path.c_str(), &st) != 0)
        return fmt::format("Could not open {}: {}", destination.path, errorText(errno));
    if (!S_ISDIR(st.st_mode)) return fmt::format("{} is not a folder", destination.path);
    destination.folder = Held::openChosenFolder(destination.path);
    if (!destination.folder || ::fstat(destination.folder.get(), &st) != 0)
        return fmt::format("Could not open {}: {}", destination.path, errorText(errno));
    destination.identity = identityOf(st);
    return destination;
}

// Whether the destination folder is the held folder or lies inside it: walked up through ".."
// from the open destination, so by identity and not by path text.
bool destinationInside(const HeldItem& held, const Destination& destination) {
    if (!S_ISDIR(held.seen.st_mode)) return false;
    UniqueFd at(::fcntl(destination.folder.get(), F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; at && depth < 4096; ++depth) {
        struct stat st {};
        if (::fstat(at.get(), &st) != 0) return false;
        if (identityOf(st) == held.identity()) return true;
        UniqueFd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!up || ::fstat(up.get(), &above) != 0 || identityOf(above) == identityOf(st))
            return false; // the root
        at = std::move(up);
    }
    return false;
}

// A rename moved something: if it was not the judged object (swapped in meanwhile), it is put
// back. True when what arrived is the judged object, a file system mounted on it since or not
// (which the watch for late mounts then finds).
bool arrivedIsJudged(const HeldItem& held, const Destination& destination) {
    if (LateMounts::entryIdentity(destination.folder.get(), held.name) == held.identity())
        return true;
    ::renameat2(destination.folder.get(), held.name.c_str(), held.folder.get(), held.name.c_str(),
                RENAME_NOREPLACE);
    return false;
}

enum class Renamed { moved, acrossDrives, failed };

// On one file system a rename moves the item whole, in one step.
Renamed renameInto(const ScanItem& item, const HeldItem& held, const Destination& destination,
                   const std::string& target, Outcome& outcome, WentFolders& went) {
    auto fail = [&](std::string reason) { outcome.failures.push_back({item, std::move(reason)}); };
    if (!Held::stillThere(held)) {
        fail(changedReason);
        return Renamed::failed;
    }
    if (::renameat2(held.folder.get(), held.name.c_str(), destination.folder.get(),
                    held.name.c_str(), RENAME_NOREPLACE) == 0) {
        if (!arrivedIsJudged(held, destination)) {
            fail(changedReason);
            return Renamed::failed;
        }
        if (S_ISDIR(held.seen.st_mode)) went.went(held, outcome.cleaned.size(), false);
        outcome.cleaned.push_back(item);
        return Renamed::moved;
    }
    int error = errno;
    if (error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
        return Renamed::acrossDrives;
    if (error == EEXIST)
        fail(alreadyExistsReason + target);
    else
        fail(
            fmt::format("Could not move {}: {}", Text::homeShortened(held.path), errorText(error)));
    return Renamed::failed;
}

// The name a copy to another drive is made under until it is whole: hidden, and telling what
// it is, so that a copy left by a run that was killed is never taken for the item, and the next
// move of the item recognises it as its own. Shortened to fit, never inside a character.
std::string unfinishedName(const std::string& name) {
    constexpr std::string_view prefix = ".", suffix = ".bramwick-unfinished";
    std::size_t room = NAME_MAX - prefix.size() - suffix.size();
    std::string kept = name.substr(0, std::min(room, name.size()));
    while (kept.size() < name.size() && !kept.empty() &&
           (static_cast<unsigned char>(name[kept.size()]) & 0xC0) == 0x80)
        kept.pop_back();
    return std::string(prefix) + kept + std::string(suffix);
}

// The destination folder opened for reading, locked against another move into it (another
// instance of the program) for as long as it lives: an unfinished copy found in it while it is
// held is one a killed move left. A file system that cannot lock a folder moves unlocked.
std::variant<UniqueFd, std::string> lockDestination(const Destination& destination) {
    UniqueFd folder(
        ::openat(destination.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!folder) return fmt::format("Could not open {}: {}", destination.path, errorText(errno));
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return fmt::format("Another move into {} is under way; try again when it has ended",
                           destination.path);
    return folder;
}

// Takes away an unfinished copy of the item that a killed move left in the destination. None
// when there is none left, else the reason.
std::optional<std::string> removeUnfinished(const Destination& destination, const std::string& name,
                                            const std::string& path) {
    auto left = Held::holdIn(destination.folder.get(), name, path);
    if (auto* error = std::get_if<int>(&left)) {
        if (*error == ENOENT) return std::nullopt;
        return fmt::format("Could not look at {}: {}", path, errorText(*error));
    }
    const HeldItem& unfinished = std::get<HeldItem>(left);
    if (unfinished.seen.st_uid != ::geteuid())
        return fmt::format("{} is in the way and is not the user's own", path);
    if (auto problem = SafeDelete::remove(unfinished, SafeDelete::OnEnding::finish))
        return fmt::format("An unfinished copy from an earlier move is in the way at {}: {}", path,
                           *problem);
    return std::nullopt;
}

// To another drive: copied under a name of its own, checked against what the copy saw, renamed
// to the item's name once whole (and that made lasting), and only then removed where it was. So
// whenever the program stops, the item's name at the destination holds either nothing or the
// whole copy.
void copyAcross(const ScanItem& item, const HeldItem& held, const Destination& destination,
                const std::string& target, const Services& services, Outcome& outcome) {
    auto fail = [&](std::string reason) { outcome.failures.push_back({item, std::move(reason)}); };
    const Copier& copy = services.copy ? services.copy : Copier(defaultCopy);
    const Removal& remove = services.remove ? services.remove : Removal(defaultRemove);
    auto locked = lockDestination(destination);
    if (auto* problem = std::get_if<std::string>(&locked)) return fail(*problem);
    const int folder = std::get<UniqueFd>(locked).get();
    const std::string unfinished = unfinishedName(held.name);
    const std::string unfinishedPath = Paths::parent(target) + "/" + unfinished;
    if (auto problem = removeUnfinished(destination, unfinished, unfinishedPath))
        return fail(*problem);
    auto copied = copy(held, destination.folder.get(), unfinished, unfinishedPath);
    if (copied.intoItself) return fail(intoItselfReason);
    if (copied.problem) return fail(*copied.problem);
    auto takeAway = [&] {
        if (auto left = removeUnfinished(destination, unfinished, unfinishedPath))
            return " (" + *left + ")";
        return std::string();
    };
    if (::renameat2(destination.folder.get(), unfinished.c_str(), destination.folder.get(),
                    held.name.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        std::string left = takeAway();
        if (error == EEXIST) return fail(alreadyExistsReason + target + left);
        return fail(fmt::format("Could not move {}: {}{}", Text::homeShortened(held.path),
                                errorText(error), left));
    }
    // The copy's new name reaches its drive before the original goes from the other one.
    if (::fsync(folder) != 0)
        return fail(fmt::format("Copied to {}, but the copy could not be written to its drive, so "
                                "the original was kept: {}",
                                target, errorText(errno)));
    if (!SafeCopy::unchangedSince(held, copied.seen))
        return fail(fmt::format("Copied to {}, but the original changed while it was being "
                                "copied and was kept",
                                target));
    if (auto problem = remove(held))
        return fail(fmt::format("Copied to {}, but the original could not be removed: {}", target,
                                *problem));
    if (copied.notKept) outcome.notKept.push_back(*copied.notKept);
    outcome.cleaned.push_back(item);
}

void moveOne(const ScanItem& item, const Judge& judgement, const Destination& destination,
             const Services& services, Outcome& outcome, WentFolders& went) {
    std::optional<HeldItem> held;
    if (judge(item, judgement, outcome, false, held) == Judged::settled) return;
    std::string target = (destination.path == "/" ? "" : destination.path) + "/" + held->name;
    // The destination being the item or inside it means moving the item into itself: the copy
    // would never end and the removal would take both.
    if (destinationInside(*held, destination)) {
        outcome.failures.push_back({item, intoItselfReason});
        return;
    }
    // A rename would take a mount inside along, out of the item's place, and the copy across
    // drives leaves it out: either way the move would not be of the item alone.
    if (S_ISDIR(held->seen.st_mode))
        if (auto problem = SafeDelete::mountedWithin(held->path)) {
            outcome.failures.push_back({item, *problem});
            return;
        }
    struct stat existing {};
    if (::fstatat(destination.folder.get(), held->name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) ==
        0) {
        outcome.failures.push_back({item, alreadyExistsReason + target});
        return;
    }
    if (errno != ENOENT) {
        outcome.failures.push_back(
            {item, fmt::format("Could not look at {}: {}", target, errorText(errno))});
        return;
    }
    if (renameInto(item, *held, destination, target, outcome, went) == Renamed::acrossDrives)
        copyAcross(item, *held, destination, target, services, outcome);
}

} // namespace

bool insidePhotoLibrary(std::string_view path) {
    constexpr std::string_view library = ".photoslibrary";
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view component = path.substr(start, end - start);
        if (component.size() >= library.size() &&
            std::equal(library.begin(), library.end(), component.end() - library.size(),
                       [](char lower, char c) {
                           return lower == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                       }))
            return true;
        start = end + 1;
    }
    return false;
}

const std::unordered_set<std::string>& protectedPaths() {
    static const std::unordered_set<std::string> paths = [] {
        std::vector<std::string> listed{Edition::home()};
        for (const char* suffix : homeSuffixes)
            listed.push_back(Edition::home() + suffix);
        for (const char* path : systemPaths)
            listed.emplace_back(path);
        for (auto& folder : LinuxLocations::sharedFolders())
            listed.push_back(std::move(folder));
        listed.push_back(Trash::homeTrash());
        listed.push_back(Trash::homeTrash() + "/files");
        std::unordered_set<std::string> set;
        auto protect = [&](std::string path) {
            // A folder that holds a protected folder would take it along, so it is protected
            // too: with a home outside /home, every folder above the home.
            while (set.insert(path).second && path != "/")
                path = Paths::parent(path);
        };
        for (const auto& path : listed) {
            protect(Paths::standardised(path));
            // The same folder reached through links (a home under a linked /home) is as protected.
            if (auto real = Paths::resolved(path)) protect(*real);
        }
        return set;
    }();
    return paths;
}

const std::string& ownBundle() {
    static const std::string path = [] {
        std::string executable;
        char buffer[4096];
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) executable.assign(buffer, static_cast<std::size_t>(n));
        constexpr std::string_view replaced = " (deleted)";
        if (executable.ends_with(replaced)) executable.resize(executable.size() - replaced.size());
        if (auto bundle = Bundles::containing(executable, true)) return *bundle;
        return executable;
    }();
    return path;
}

bool isRemovable(const std::string& path, const std::string& ownBundlePath) {
    Judge judgement(ownBundlePath);
    if (!judgement.byPath(path)) return false;
    // A NUL was refused above. The entry itself, not followed: a protected folder seen again
    // through a bind mount has the same identity.
    struct stat st {};
    if (::lstat(Paths::standardised(path).c_str(), &st) == 0 &&
        !judgement.byIdentity(identityOf(st)))
        return false;
    return true;
}

bool isRemovable(const HeldItem& item, const std::string& ownBundlePath) {
    return Judge(ownBundlePath).held(item);
}

bool wasAlreadyGone(const Outcome& outcome, const ScanItem& item) {
    return std::ranges::find(outcome.alreadyGone, item.id) != outcome.alreadyGone.end();
}

bool leftForEnding(const Failure& failure) {
    return failure.reason == endingReason || failure.reason == SafeDelete::endingReason;
}

Outcome clean(const std::vector<ScanItem>& items, const CleanupCategory& category,
              const Services& services) {
    Outcome outcome;
    if (items.empty()) return outcome;
    const Shell::Runner& run = services.runner ? services.runner : Shell::Runner(Shell::run);
    const Removal& trash = services.moveToTrash ? services.moveToTrash : Removal(defaultTrash);
    const Removal& remove = services.remove ? services.remove : Removal(defaultRemove);
    const Administrator& administrator =
        services.administrator ? services.administrator : Administrator(defaultAdministrator);
    // Asked to end already: the command could outlast the few seconds the program has left.
    if (!Ending::requested()) runExtraCommand(category, run, outcome);

    const Judge judgement(services.ownBundle);
    std::vector<AdminItem> batch;
    std::optional<WentFolders> went;
    if (category.action.kind == CleanAction::Kind::trash) went.emplace();
    const auto emptied = LinuxLocations::emptiedInPlace();
    outcome.cleaned.reserve(items.size());
    for (const auto& item : items) {
        // Asked to end: what is left stays, and what went so far is what the clean reports.
        if (Ending::requested()) {
            outcome.failures.push_back({item, endingReason});
            continue;
        }
        if (item.command) {
            runItemCommand(item, run, outcome);
            continue;
        }
        std::optional<HeldItem> held;
        if (judge(item, judgement, outcome, true, held) == Judged::settled) continue;
        if (item.keeps && category.action.kind != CleanAction::Kind::reviewOnly)
            if (auto reason = stillNeeded(item, *held)) {
                outcome.failures.push_back({item, *reason});
                continue;
            }
        switch (category.action.kind) {
        case CleanAction::Kind::delete_:
        case CleanAction::Kind::command:
            if (S_ISREG(held->seen.st_mode) &&
                std::ranges::find(emptied, Paths::standardised(item.url)) != emptied.end())
                emptyHeld(item, *held, outcome);
            else
                removeHeld(item, *held, remove, outcome);
            break;
        case CleanAction::Kind::trash:
            trashHeld(item, *held, trash, outcome, *went);
            break;
        case CleanAction::Kind::admin:
            if (auto problem = SafeDelete::mountedWithin(held->path))
                outcome.failures.push_back({item, *problem});
            else
                batch.push_back({item, AdminRemoval::entryFor(*held)});
            break;
        case CleanAction::Kind::reviewOnly:
            outcome.failures.push_back({item, reviewOnlyReason});
            break;
        }
    }
    if (Ending::requested())
        for (const auto& admin : batch)
            outcome.failures.push_back({admin.item, endingReason});
    else
        runAdministratorBatch(batch, administrator, outcome);
    if (went) went->settle(outcome);
    return outcome;
}

Outcome move(const std::vector<ScanItem>& items, const std::string& folder,
             const Services& services) {
    Outcome outcome;
    auto destination = openDestination(folder);
    const Judge judgement(services.ownBundle);
    WentFolders went;
    for (const auto& item : items) {
        if (Ending::requested()) {
            outcome.failures.push_back({item, endingMoveReason});
            continue;
        }
        if (auto* problem = std::get_if<std::string>(&destination)) {
            // Refused items say so before the folder's own problem.
            if (!judgement.byPath(item.url))
                outcome.failures.push_back({item, protectedReason});
            else
                outcome.failures.push_back({item, *problem});
            continue;
        }
        moveOne(item, judgement, std::get<Destination>(destination), services, outcome, went);
    }
    went.settle(outcome);
    return outcome;
}

} // namespace bramwick::Cleaner
