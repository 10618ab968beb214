// SPDX-License-Identifier: GPL-3.0-or-later
// The file systems mounted where this process sees them, as the kernel lists them in
// /proc/self/mountinfo, and which of them are the system's own rather than a drive of the user's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramwick::Mounts {

struct Mount {
    std::uint64_t id = 0; // the kernel's mount id, as statx(STATX_MNT_ID) gives it
    std::string point;    // where it is mounted
    std::string type;     // "ext4", "tmpfs", "fuse.sshfs"…
    std::string source;   // "/dev/sdb1", "tmpfs"…
    bool operator==(const Mount&) const = default;
};

// The entries of a mountinfo text, in its order. A line that does not read as one is left out;
// the mount point's escapes (a space as "\040") are undone.
std::vector<Mount> parse(std::string_view mountinfo);

// The mounts of this process; none when the table cannot be read.
std::optional<std::vector<Mount>> current();

// The mounts of this process as last read, read again only when the kernel tells (through poll
// on the open table) that something was mounted or unmounted since: while nothing is, a look
// costs one system call. A folder renamed with a mount inside it moves that mount without such
// a word, so a check that must see where every mount is now asks for a `fresh` read. Null when
// the table cannot be read. Safe to call from any thread.
std::shared_ptr<const std::vector<Mount>> recent(bool fresh = false);

// Whether a file system of this type (statfs's f_type) gives every file one identity (device and
// inode) that no other file has and that the file keeps under every name it is reached by: the
// local disk and memory file systems (ext2/3/4, XFS, Btrfs, F2FS, bcachefs, tmpfs, FAT, exFAT,
// NTFS…). Not a network one (NFS, SMB/CIFS, Ceph, 9p, AFS…), not FUSE (sshfs, bindfs, ntfs-3g, a
// mirror of another folder), not an overlay and no type unknown here: those can show one file
// under two identities, so two identities there do not prove two files.
bool identitiesTrusted(std::int64_t fileSystemType);
// The same for the file system of an open file (a path handle will do); false when it cannot
// be told.
bool identitiesTrustedAt(int fd);

// Whether a mount is one of the system's own that the desktop leaves out of its Trash (and
// refuses to trash items on): a file system that lives in memory or stands for the kernel
// (tmpfs, proc, an overlay…), a mount at one of the system's own folders (/, /home, /var, /tmp,
// /mnt, /media…) or anywhere below /dev, /proc or /sys. A drive mounted below those folders
// (/media/<user>/<label>, /mnt/backup, /run/media/<user>/<label>) is the user's.
bool isSystemInternal(const Mount& mount);

// Whether a file system may stop answering, and hold whoever looks at it until it answers
// again: a network one (NFS, SMB/CIFS, Ceph, 9p, AFS…) or any FUSE one (sshfs, a mirror…), whose
// server may be gone. A look at such a file system is made where a hang cannot hold the program.
bool mayNotAnswer(const Mount& mount);

// The mount that holds `path` (an absolute path with its links resolved): the last mounted at
// the path or at the folder nearest above it. Null when none does.
const Mount* holder(const std::vector<Mount>& mounts, const std::string& path);

// A file system that may not answer, where it is mounted, for the walks that must never look at
// it: looking at its mount point by name asks that file system, not the folder's. `folder` is
// the folder it is mounted in (its device and inode), `name` its name there. Mount points in a
// folder that is itself on such a file system are not listed: no walk goes there.
struct QuietPoint {
    std::uint64_t folderDevice = 0;
    std::uint64_t folderInode = 0;
    std::string name;
    std::string point;
    std::string type;
};

// The quiet points of the mounts as they are now (the table as Mounts::recent reads it, looked
// at again only when it changed). Empty on a machine without such mounts, or when the table
// cannot be read. Safe to call from any thread.
std::shared_ptr<const std::vector<QuietPoint>> quietPoints();

// The quiet point that `name` in the folder `device`/`inode` is, if it is one.
const QuietPoint* quietPointAt(const std::vector<QuietPoint>& points, std::uint64_t device,
                               std::uint64_t inode, std::string_view name);

// The quiet point at `path` (the mount point itself, as written or in the folder it names):
// looked at by its folder, never by the path itself. Null when it is none.
const QuietPoint* quietPointAt(const std::vector<QuietPoint>& points, const std::string& path);

} // namespace bramwick::Mounts
