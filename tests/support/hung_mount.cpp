// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/hung_mount.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/fixture.h"

namespace bramwick::test {

namespace {

// The server: answers the kernel's greeting, then takes every request and answers none. Only
// system calls here: it runs in a child forked from the test.
[[noreturn]] void serve(int fuse, unsigned lifetime) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(lifetime);
    // Static, so the forked child needs no heap and keeps this large buffer off its stack; each
    // read takes one whole request from the kernel.
    alignas(8) static char request[256 * 1024];
    for (;;) {
        ssize_t got = ::read(fuse, request, sizeof request);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Any other failed read, or one too short to hold a header, ends the server; _exit keeps
        // the child from running the test process's exit handlers and flushing its copies of stdio
        // buffers.
        if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) ::_exit(0); // unmounted
        fuse_in_header in{};
        std::memcpy(&in, request, sizeof in);
        // Only the greeting is answered, so every later caller stays waiting in the kernel for a
        // reply that never comes.
        if (in.opcode != FUSE_INIT) continue; // taken, never answered
        fuse_init_in offered{};
        std::memcpy(&offered, request + sizeof in, sizeof offered);
        struct {
            fuse_out_header head;
            fuse_init_out init;
        } reply{};
        reply.head.len = sizeof reply;
        // The reply carries the request's unique id, by which the kernel pairs it with the
        // request; max_readahead echoes what the kernel offered.
        reply.head.unique = in.unique;
        reply.init.major = FUSE_KERNEL_VERSION;
        reply.init.minor = FUSE_KERNEL_MINOR_VERSION;
        reply.init.max_readahead = offered.max_readahead;
        reply.init.max_write = 4096;
        ::write(fuse, &reply, sizeof reply);
    }
}

} // namespace

// Both steps must succeed: the new namespace alone may still share its mounts with the old one, so
// every mount is made private recursively before anything is mounted.
bool enterPrivateMounts() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

HungMount::HungMount(const std::string& point, unsigned lifetime) : point_(point) {
    makeFolder(point);
    int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) return;
    // rootmode is the octal file type of a folder; allow_other lets processes of other users enter
    // the mount.
    std::string options = "fd=" + std::to_string(fuse) +
                          ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                          ",group_id=" + std::to_string(::getgid()) + ",allow_other";
    if (::mount("hung", point.c_str(), "fuse.hung", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        ::close(fuse);
        return;
    }
    // The child inherits the descriptor; the parent closes its own copy, so once the server is
    // gone nobody holds the connection.
    pid_t pid = ::fork();
    if (pid == 0) serve(fuse, lifetime);
    ::close(fuse);
    // With no server even the greeting goes unanswered, so the mount is detached at once and
    // server_ stays -1.
    if (pid < 0) {
        ::umount2(point.c_str(), MNT_DETACH);
        return;
    }
    server_ = pid;
}

// server_ is positive only when mounting and forking both succeeded, so a failed constructor
// leaves nothing to undo.
HungMount::~HungMount() {
    if (server_ <= 0) return;
    ::umount2(point_.c_str(), MNT_DETACH);
    // The server's going ends the connection: every call still waiting fails at once.
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
}

} // namespace bramwick::test
