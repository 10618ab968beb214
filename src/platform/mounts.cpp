// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mounts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "platform/files.h"

namespace bramwick::Mounts {

namespace {

// A field with space, tab, newline and backslash written as a backslash and three octal digits.
std::string unescaped(std::string_view field) {
    // Decodes a backslash followed by exactly three octal digits into one byte; a backslash
    // without three octal digits after it is kept as written, and so are those digits.
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            // The three digits weigh 64, 8 and 1: "\040" gives 0*64 + 4*8 + 0 = 32, a space, and
            // "\134" gives 64 + 24 + 4 = 92, a backslash.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            // Together with the loop's own ++i, this moves past the backslash and its three
            // digits.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Splits on spaces only: a run of spaces counts as one separator, leading or trailing spaces give
// no empty field, and a tab stays inside its field.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        auto start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        auto end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(start, end - start));
        at = end;
    }
    return out;
}

} // namespace

// Takes one line at a time up to each newline; a last line without a newline is still parsed, and
// an empty line gives no fields and is skipped by the size check.
std::vector<Mount> parse(std::string_view mountinfo) {
    std::vector<Mount> mounts;
    while (!mountinfo.empty()) {
        auto end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        // After the last line the rest becomes an empty view, which ends the loop.
        mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
        // id, parent id, device, root, mount point, options, optional fields…, "-", type,
        // source, super options.
        auto parts = fields(line);
        // The separator is the first field that is exactly "-"; at least six fields must come
        // before it (id to options) and at least two after it (type and source), or the line is
        // skipped.
        auto separator = std::find(parts.begin(), parts.end(), "-");
        if (parts.size() < 6 || separator == parts.end() || parts.end() - separator < 3 ||
            separator - parts.begin() < 6)
            continue;
        Mount mount;
        // The id must be decimal digits only and must fit in 64 bits: "25x" stops short of the
        // field's end, so the line is dropped, as is an empty or overflowing id.
        auto [rest, error] =
            std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), mount.id);
        if (error != std::errc() || rest != parts[0].data() + parts[0].size()) continue;
        // Field 4 is the mount point; field 3, the root inside the source file system, is not
        // kept.
        mount.point = unescaped(parts[4]);
        mount.type = unescaped(separator[1]);
        mount.source = unescaped(separator[2]);
        // Only absolute mount points are kept, since holder matches them against paths as
        // prefixes.
        if (!mount.point.starts_with('/')) continue;
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::optional<std::vector<Mount>> current() {
    // Reads and parses the whole table on every call, unlike recent, which reuses its last read.
    auto text = Files::read("/proc/self/mountinfo");
    if (!text) return std::nullopt;
    return parse(*text);
}

std::shared_ptr<const std::vector<Mount>> recent(bool fresh) {
    static std::mutex mutex;
    static UniqueFd table;
    static std::shared_ptr<const std::vector<Mount>> last;
    // The table open is the one of the process and mount namespace that opened it: a child
    // process, or one that entered a namespace of its own, opens its own.
    static std::pair<pid_t, ino_t> owner{};
    // When the namespace link cannot be stat'ed, the inode part is 0, so the owner is then told
    // apart by pid alone.
    struct stat space {};
    std::pair<pid_t, ino_t> now{::getpid(),
                                ::stat("/proc/self/ns/mnt", &space) == 0 ? space.st_ino : 0};
    // All the static state below is touched only under this lock; the pid and namespace are taken
    // before it because they belong to this caller alone.
    std::lock_guard lock(mutex);
    // Dropping both the descriptor and the list forces a new open and a full read, so a forked
    // child never answers with its parent's table.
    if (now != owner) {
        table.reset();
        last.reset();
        owner = now;
    }
    // O_CLOEXEC keeps this descriptor out of any program this process goes on to execute.
    if (!table) table.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    // A failed open caches nothing, so the next call tries to open again.
    if (!table) return nullptr;
    // The poll answers whether the table changed since the last poll, and forgets it: the table
    // is read after it, so a change that comes between the two is seen by both.
    pollfd changed{table.get(), POLLPRI, 0};
    // With a timeout of 0 the poll returns at once. A result of 0 means no change is pending, so
    // the cached list is shared as it is. A pending change, a poll error, no list yet or a fresh
    // request all go on to a new read.
    if (::poll(&changed, 1, 0) == 0 && last && !fresh) return last;
    std::string text;
    char buffer[16384];
    // The previous read left the offset at the end of the table, so every read starts again from
    // 0.
    bool read = ::lseek(table.get(), 0, SEEK_SET) == 0;
    for (ssize_t n = 0; read;) {
        n = ::read(table.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is the end of the table and a good read; any negative return other than
        // EINTR marks the read as failed.
        if (n <= 0) {
            read = n == 0;
            break;
        }
        // Each call adds at most 16384 bytes, so a larger table takes several reads before the end
        // is reached.
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // A failed seek or read drops both the descriptor and the cached list, so no caller is handed
    // a list from before the failure.
    if (!read) {
        table.reset(); // opened again next time
        last.reset();
        return nullptr;
    }
    // Each read makes a new shared list. Callers holding the previous pointer keep it unchanged,
    // and quietPoints notices a new read because the pointer differs.
    last = std::make_shared<const std::vector<Mount>>(parse(text));
    return last;
}

bool identitiesTrusted(std::int64_t type) {
    // The f_type values of <linux/magic.h> and of the file systems' own sources.
    static constexpr std::uint32_t local[] = {
        0xEF53,     // ext2, ext3, ext4
        0x58465342, // XFS
        0x9123683E, // Btrfs
        0xF2F52010, // F2FS
        0xCA451A4E, // bcachefs
        0x2FC12FC1, // ZFS
        0x3153464A, // JFS
        0x52654973, // ReiserFS
        0x3434,     // NILFS
        0x01021994, // tmpfs
        0x858458F6, // ramfs
        0x4D44,     // FAT (vfat, msdos)
        0x2011BAB0, // exFAT
        0x7366746E, // NTFS (the kernel's ntfs3)
        0x482B,     // HFS+
        0x4244,     // HFS
        0x15013346, // UDF
        0x9660,     // ISO 9660
        0x73717368, // SquashFS
        0xE0F5E1E2, // EROFS
    };
    // Only the low 32 bits are compared, so a negative value from a signed f_type still matches an
    // entry such as 0x9123683E; a type not in the list counts as untrusted.
    auto value = static_cast<std::uint32_t>(type);
    return std::find(std::begin(local), std::end(local), value) != std::end(local);
}

bool identitiesTrustedAt(int fd) {
    struct statfs fs {};
    // When fstatfs fails the answer is false, the same as for an untrusted type.
    return ::fstatfs(fd, &fs) == 0 && identitiesTrusted(static_cast<std::int64_t>(fs.f_type));
}

bool mayNotAnswer(const Mount& mount) {
    static const std::vector<std::string_view> network{
        "nfs",  "nfs4", "cifs",      "smb3",   "smbfs", "ncpfs", "ceph",     "9p",    "afs",
        "coda", "gfs2", "glusterfs", "lustre", "ocfs2", "davfs", "orangefs", "sshfs", "beegfs"};
    // FUSE is recognised by its bare types and by any subtype such as "fuse.sshfs". The network
    // names must match exactly, which is why "nfs4" has its own entry.
    if (mount.type == "fuse" || mount.type == "fuseblk" || mount.type.starts_with("fuse.") ||
        mount.type.starts_with("fuseblk."))
        return true;
    return std::find(network.begin(), network.end(), mount.type) != network.end();
}

// Goes through every mount without stopping at a match. "/" holds every path, and a later mount of
// equal or greater length replaces the earlier pick. For "/home/a/b" with mounts at "/", "/home"
// and "/home/a", "/home/a" wins. "/home" does not hold "/homework/x", because the character after
// the prefix must be "/".
const Mount* holder(const std::vector<Mount>& mounts, const std::string& path) {
    const Mount* found = nullptr;
    for (const auto& mount : mounts) {
        const std::string& point = mount.point;
        bool holds =
            point == path || point == "/" ||
            (path.size() > point.size() && path.starts_with(point) && path[point.size()] == '/');
        // Of two at one place the later hides the earlier; a deeper one is nearer.
        if (holds && (!found || point.size() >= found->point.size())) found = &mount;
    }
    return found;
}

namespace {

std::string parentOf(const std::string& path) {
    // Works on the text alone: "/mnt/share" gives "/mnt", "/share" gives "/", "/mnt/" gives
    // "/mnt", and a name without a slash gives ".".
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<QuietPoint> quietPointsOf(const std::vector<Mount>& mounts) {
    std::vector<QuietPoint> points;
    for (const auto& mount : mounts) {
        if (!mayNotAnswer(mount) || mount.point == "/") continue;
        std::string folder = parentOf(mount.point);
        // A folder on a quiet file system itself is never looked at: nothing walks there.
        const Mount* above = holder(mounts, folder);
        if (above && mayNotAnswer(*above)) continue;
        struct stat st {};
        // A parent folder that cannot be stat'ed leaves that mount out of the list without any
        // report.
        if (::stat(folder.c_str(), &st) != 0) continue;
        // For the name, "/mnt/nas" in "/mnt" gives substr(5) = "nas", and "/nas" in "/" gives
        // substr(1) = "nas".
        points.push_back(
            {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
             mount.point.substr(folder == "/" ? 1 : folder.size() + 1), mount.point, mount.type});
    }
    return points;
}

} // namespace

// Rebuilds the list only when recent hands back a different pointer, that is, after a new read of
// the table; until then every caller shares one list.
std::shared_ptr<const std::vector<QuietPoint>> quietPoints() {
    static std::mutex mutex;
    static std::shared_ptr<const std::vector<Mount>> table;
    static std::shared_ptr<const std::vector<QuietPoint>> points =
        std::make_shared<const std::vector<QuietPoint>>();
    // recent is called before this lock is taken, so its own lock is never waited on while this
    // one is held.
    auto now = recent();
    std::lock_guard lock(mutex);
    // An unreadable table gives a new empty list and leaves the cached list and table as they
    // were.
    if (!now) return std::make_shared<const std::vector<QuietPoint>>();
    if (now != table) {
        points = std::make_shared<const std::vector<QuietPoint>>(quietPointsOf(*now));
        table = now;
    }
    return points;
}

const QuietPoint* quietPointAt(const std::vector<QuietPoint>& points, std::uint64_t device,
                               std::uint64_t inode, std::string_view name) {
    // All three must match: the same name in another folder, or the same folder under another
    // name, is not a quiet point.
    for (const auto& point : points)
        if (point.folderInode == inode && point.folderDevice == device && point.name == name)
            return &point;
    return nullptr;
}

// First tries the mount point as written, which costs no system call. Only when some quiet point
// has the path's last name does it stat the parent folder and match by device and inode, so a
// parent reached by another path, such as through a link, is still found.
const QuietPoint* quietPointAt(const std::vector<QuietPoint>& points, const std::string& path) {
    // An empty list answers at once, without a stat.
    if (points.empty()) return nullptr;
    for (const auto& point : points)
        if (point.point == path) return &point;
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return nullptr;
    std::string_view name = std::string_view(path).substr(slash + 1);
    bool named = std::any_of(points.begin(), points.end(),
                             [&](const QuietPoint& point) { return point.name == name; });
    struct stat folder {};
    if (!named || ::stat(parentOf(path).c_str(), &folder) != 0) return nullptr;
    return quietPointAt(points, static_cast<std::uint64_t>(folder.st_dev),
                        static_cast<std::uint64_t>(folder.st_ino), name);
}

bool isSystemInternal(const Mount& mount) {
    // File systems in memory or of the kernel: nothing on them is the user's to keep, and what
    // the desktop would put in a Trash there would vanish with the next start or never show.
    static const std::vector<std::string_view> types{"autofs",
                                                     "binfmt_misc",
                                                     "bpf",
                                                     "cgroup",
                                                     "cgroup2",
                                                     "configfs",
                                                     "debugfs",
                                                     "devfs",
                                                     "devpts",
                                                     "devtmpfs",
                                                     "efivarfs",
                                                     "fusectl",
                                                     "fuse.gvfsd-fuse",
                                                     "fuse.portal",
                                                     "fuse.lxcfs",
                                                     "hugetlbfs",
                                                     "mqueue",
                                                     "nfsd",
                                                     "nsfs",
                                                     "overlay",
                                                     "proc",
                                                     "pstore",
                                                     "ramfs",
                                                     "rootfs",
                                                     "rpc_pipefs",
                                                     "securityfs",
                                                     "selinuxfs",
                                                     "sysfs",
                                                     "tmpfs",
                                                     "tracefs"};
    // The system's own folders: a drive is mounted below these, never at them.
    static const std::vector<std::string_view> points{
        "/",          "/bin",   "/boot",      "/dev",       "/etc",     "/home",     "/lib",
        "/lib32",     "/lib64", "/libx32",    "/media",     "/mnt",     "/net",      "/opt",
        "/proc",      "/root",  "/sbin",      "/srv",       "/sys",     "/tmp",      "/usr",
        "/usr/local", "/var",   "/var/crash", "/var/local", "/var/log", "/var/mail", "/var/tmp"};
    // A mount counts as the system's own on any one of three tests: its type, its exact point, or
    // a point under a kernel folder. A vfat drive at "/media/usb" passes none of them and stays
    // the user's.
    if (std::find(types.begin(), types.end(), mount.type) != types.end()) return true;
    if (std::find(points.begin(), points.end(), mount.point) != points.end()) return true;
    // The trailing slash in each prefix keeps points such as "/devices" or "/system" from
    // matching.
    for (std::string_view kernel : {"/dev/", "/proc/", "/sys/"})
        if (mount.point.starts_with(kernel)) return true;
    return false;
}

} // namespace bramwick::Mounts
