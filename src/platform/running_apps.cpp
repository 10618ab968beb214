// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/running_apps.h"

#include <mutex>

#include "platform/proc_running_apps.h"

namespace bramwick {

namespace {

std::unique_ptr<RunningApplications>& current() {
    // Built on the first call, as a function-local static, so the /proc provider exists before any
    // use whatever the order of static initialization.
    static std::unique_ptr<RunningApplications> provider =
        std::make_unique<ProcRunningApplications>();
    return provider;
}

std::mutex providerMutex;

} // namespace

RunningApplications& RunningApplications::system() {
    std::lock_guard lock(providerMutex);
    return *current();
}

std::unique_ptr<RunningApplications>
RunningApplications::install(std::unique_ptr<RunningApplications> provider) {
    std::lock_guard lock(providerMutex);
    // After the swap, `provider` holds the previous one, which is handed back so the caller owns
    // it and may install it again.
    std::swap(current(), provider);
    return provider;
}

} // namespace bramwick
