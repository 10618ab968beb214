// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/login_item.h"

#include "base/edition.h"
#include "platform/files.h"

namespace bramwick {

LoginItem::LoginItem() : LoginItem(Service{}) {}

// Relies on `service_` being declared before `status_`, so the service exists when its status is
// first read.
LoginItem::LoginItem(Service service) : service_(std::move(service)), status_(service_.status()) {}

void LoginItem::set(bool on) {
    message_ = on ? service_.registerApp() : service_.unregisterApp();
    status_ = service_.status();
    // A pending approval overrides whatever register or unregister returned, even a failure's
    // reason.
    if (status_ == LoginItems::Status::requiresApproval) message_ = approvalText();
    changed();
}

void LoginItem::refresh() {
    auto status = service_.status();
    // An unchanged status notifies nobody, and the message is left as it is.
    if (status == status_) return;
    status_ = status;
    changed();
}

bool LoginItem::openLoginItems() {
    // The default service has no `openFolder`, so this returns false before making any folder.
    if (!service_.openFolder) return false;
    std::string folder = service_.folder();
    if (Files::makeFolders(folder)) return false;
    return service_.openFolder(folder);
}

std::string LoginItem::approvalText() {
    return std::string("The system needs you to approve ") + Edition::displayName +
           " under Login Items.";
}

std::size_t LoginItem::subscribe(std::function<void()> observer) {
    observers_[nextToken_] = std::move(observer);
    // Tokens start at 1 and only grow, so an unsubscribed token is never handed out again.
    return nextToken_++;
}

void LoginItem::unsubscribe(std::size_t token) {
    observers_.erase(token);
}

void LoginItem::changed() {
    auto observers = observers_; // an observer may unsubscribe while being told
    for (auto& [token, observer] : observers)
        observer();
}

} // namespace bramwick
