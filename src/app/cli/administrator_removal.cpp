// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/administrator_removal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <pwd.h>

#include "base/paths.h"
#include "engine/catalog.h"
#include "finders/uninstaller.h"

namespace bramwick::Cli {

namespace {

// Gives the resolved form of the path when Paths::resolved yields one, and otherwise the path
// without its trailing slash, so that every bound is compared in one form.
std::string real(const std::string& path) {
    return Paths::resolved(path).value_or(Paths::withoutTrailingSlash(path));
}

} // namespace

// Null or empty text gives none before any parsing is tried.
std::optional<Invoker> invokingUser(const char* pkexecUid) {
    if (!pkexecUid || !*pkexecUid) return std::nullopt;
    unsigned long uid = 0;
    const char* end = pkexecUid + std::strlen(pkexecUid);
    auto [at, error] = std::from_chars(pkexecUid, end, uid);
    // The whole text must be digits: for "1000x" the parse stops at 'x', so `at` is not `end`;
    // "-5", " 1000" and values too large for unsigned long set `error`. Each of these gives none.
    if (error != std::errc() || at != end) return std::nullopt;
    const passwd* user = ::getpwuid(static_cast<uid_t>(uid));
    // A user without a home, or with a relative one, gives none, since its home could not be
    // compared with the bound paths.
    if (!user || !user->pw_dir || user->pw_dir[0] != '/') return std::nullopt;
    return Invoker{static_cast<uid_t>(uid), user->pw_dir};
}

AdminRemoval::Bounds administratorBounds(const Invoker& user) {
    AdminRemoval::Bounds bounds;
    // Only the categories whose action is of the admin kind add to the listed paths; each of their
    // source paths is expanded first, then put in the resolved form.
    for (const auto& category : Catalog::all())
        if (category.action.kind == CleanAction::Kind::admin)
            for (const auto& path : category.source.paths)
                bounds.listed.push_back(real(Catalog::expand(path)));
    for (const auto& place : Uninstaller::systemPlaces())
        bounds.places.push_back(real(place));
    // Every other account's home, but for the service accounts' "/" and any folder that holds
    // the user's own home.
    const std::string ownHome = real(user.home);
    ::setpwent();
    while (const passwd* other = ::getpwent()) {
        // Skips the user's own entry and any account without an absolute home.
        if (other->pw_uid == user.uid || !other->pw_dir || other->pw_dir[0] != '/') continue;
        std::string home = real(other->pw_dir);
        if (home == "/" || Paths::within(ownHome, home)) continue;
        // Several accounts can share one home; it is kept only once.
        if (std::find(bounds.otherHomes.begin(), bounds.otherHomes.end(), home) ==
            bounds.otherHomes.end())
            bounds.otherHomes.push_back(std::move(home));
    }
    ::endpwent();
    return bounds;
}

Shell::Result removeListedAsAdministrator(std::string_view list, const std::optional<Invoker>& user,
                                          const AdminRemoval::Remover& remove) {
    // Without the user, neither that user's protected folders nor the other homes are known.
    if (!user)
        return AdminRemoval::refuseListed(
            list, "The user who asked could not be told, so nothing was removed");
    // The bounds are built anew from the user database on each call.
    return AdminRemoval::removeListed(list, administratorBounds(*user), {}, remove);
}

} // namespace bramwick::Cli
