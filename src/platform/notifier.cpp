// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notifier.h"

#include <mutex>

namespace bramwick {

namespace {

// The provider in place until install is called: it reports itself unavailable and drops every
// notification.
class NoNotifications : public Notifier {
  public:
    bool available() const override { return false; }
    bool post(const std::string&, const std::string&) override { return false; }
};

// Built on first use, so a call made before main still finds a provider.
std::unique_ptr<Notifier>& current() {
    static std::unique_ptr<Notifier> provider = std::make_unique<NoNotifications>();
    return provider;
}

std::mutex providerMutex;

} // namespace

Notifier& Notifier::system() {
    std::lock_guard lock(providerMutex);
    return *current();
}

std::unique_ptr<Notifier> Notifier::install(std::unique_ptr<Notifier> provider) {
    std::lock_guard lock(providerMutex);
    // The previous provider goes back to the caller, who decides when it is destroyed.
    std::swap(current(), provider);
    return provider;
}

} // namespace bramwick
