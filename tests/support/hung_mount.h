// SPDX-License-Identifier: GPL-3.0-or-later
// A FUSE file system of the test's own whose server has stopped answering, as an sshfs mount
// does when its server goes away: the kernel's first call is answered, every later one is taken
// and never answered, so whoever looks at it waits in the kernel, where neither SIGTERM nor
// SIGKILL reaches it, until the server answers or goes. Mounted only in a mount namespace of the
// test's own, so no other program on the machine ever meets it, and gone with that namespace.
#pragma once

#include <string>
#include <sys/types.h>

namespace bramwick::test {

// Gives the calling process a mount namespace of its own, whose mounts no other process sees.
// Only for a process with a single thread (a Role, or a child just forked): false when it cannot
// be had (not root, or no namespaces here).
bool enterPrivateMounts();

class HungMount {
  public:
    // Mounts at `point` (made when missing) with the type "fuse.hung". Its server is a child
    // process that ends with the one that made it, and after `lifetime` seconds at most.
    explicit HungMount(const std::string& point, unsigned lifetime = 120);
    // Detaches the mount, then lets the server go, which releases everyone still waiting.
    ~HungMount();
    HungMount(const HungMount&) = delete;
    HungMount& operator=(const HungMount&) = delete;

    // Whether it is mounted (no FUSE here, or not root: not).
    bool mounted() const { return server_ > 0; }

  private:
    std::string point_;
    pid_t server_ = -1;
};

} // namespace bramwick::test
