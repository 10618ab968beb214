// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/folder_access.h"

#include "engine/settings_keys.h"
#include "platform/settings.h"

namespace bramwick {

const std::vector<SuggestedFolder>& FolderAccess::suggested() {
    // Built on the first call only; each entry is id, name, "~" path, why and purpose, in that
    // order.
    static const std::vector<SuggestedFolder> folders{
        {"caches", "Caches", "~/Library/Caches", "App and browser caches that rebuild themselves.",
         "scan app caches"},
        {"developer", "Developer", "~/Library/Developer",
         "Xcode's build data and the files it copies from your devices.",
         "scan Xcode's build data"},
        {"logs", "Logs", "~/Library/Logs",
         "Log files and crash reports, only needed when chasing a bug.", "scan log files"},
        {"desktop", "Desktop", "~/Desktop",
         "Your own files, for Large Files and the duplicate finders.",
         "look for large files and duplicates on your Desktop"},
        {"documents", "Documents", "~/Documents",
         "Your own files, for Large Files and the duplicate finders.",
         "look for large files and duplicates in Documents"},
    };
    return folders;
}

FolderAccess::FolderAccess(Settings& settings) : settings_(settings) {}

FailureReason FolderAccess::remove(const SuggestedFolder& folder) {
    // The key is removed first, but a failure here does not stop the in-memory record from being
    // cleared; the problem is only reported.
    auto problem = settings_.remove(SettingsKeys::folderAccessPrefix + folder.id);
    // Access here is plain file permissions: there is no open scope to close, only the record.
    scoped_.erase(folder.id);
    // Nothing granted was forgotten, so observers are not told.
    if (granted_.erase(folder.id) == 0) return problem;
    auto observers = observers_; // an observer may unsubscribe while being told
    // The copy is called in token order, so each observer present at this point is told, even one
    // that is removed during the call.
    for (auto& [token, observer] : observers)
        observer();
    return problem;
}

std::size_t FolderAccess::subscribe(std::function<void()> observer) {
    observers_[nextToken_] = std::move(observer);
    // Tokens start at 1 and only grow, so a token is never reused after `unsubscribe`.
    return nextToken_++;
}

void FolderAccess::unsubscribe(std::size_t token) {
    // An unknown or already removed token is ignored.
    observers_.erase(token);
}

} // namespace bramwick
