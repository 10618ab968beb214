// SPDX-License-Identifier: GPL-3.0-or-later
#include "finders/uninstaller.h"

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unordered_set>

#include "base/paths.h"
#include "base/text.h"
#include "engine/scanner.h"
#include "finders/uninstaller_judgements.h"
#include "finders/uninstaller_linux.h"
#include "finders/uninstaller_places.h"

namespace bramwick {

// Adds up the sizes in the order the leftovers are stored, in 64-bit arithmetic.
std::int64_t UninstallPlan::leftoverBytes() const {
    std::int64_t total = 0;
    for (const auto& leftover : leftovers)
        total += leftover.size;
    return total;
}

namespace Uninstaller {

namespace {

// Keeps the first occurrence of each text and drops later ones, so the input order survives: {"a",
// "b", "a"} gives {"a", "b"}, which keeps the bundle identifier ahead of its helpers.
std::vector<std::string> uniqued(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& text : texts)
        if (seen.insert(text).second) out.push_back(text);
    return out;
}

// The candidates that exist, each place once (as its first finding says, a kept place too):
// removable ones as leftovers, largest first, the others kept with the reason.
void addLeftovers(UninstallPlan& plan, std::vector<Candidate> found, const Roots& roots,
                  const Environment& environment) {
    std::unordered_set<std::string> seen;
    for (auto& candidate : found) {
        struct stat st {};
        // A candidate that is not on disk is skipped before it is marked as seen, so a later
        // finding of the same place can still count.
        if (::stat(candidate.path.c_str(), &st) != 0) continue;
        auto foundHere = Scanner::foundAt(candidate.path);
        // Places are compared in standardised form, so two spellings of one path count once, and
        // the first finding decides whether it is removable or kept.
        if (!seen.insert(Paths::standardised(candidate.path)).second) continue;
        if (Cleaner::isRemovable(candidate.path, environment.cleaner.ownBundle)) {
            std::int64_t size = Scanner::allocatedSize(candidate.path);
            // The path serves as both id and url; the kind is moved out because the candidate is
            // not used again.
            plan.leftovers.push_back({candidate.path, candidate.path, std::move(candidate.kind),
                                      size, candidate.ownership, foundHere});
        } else {
            plan.kept.push_back({Text::homeShortened(candidate.path, roots.home()),
                                 keptReason(candidate.path, roots)});
        }
    }
    // The sort is stable, so leftovers of equal size keep the order in which they were found.
    std::stable_sort(plan.leftovers.begin(), plan.leftovers.end(),
                     [](const AppLeftover& a, const AppLeftover& b) { return a.size > b.size; });
}

} // namespace

UninstallPlan plan(const ScanItem& app, const Environment& environment) {
    Roots roots(environment);
    UninstallPlan plan;
    plan.id = Text::newUuid();
    plan.app = app;
    // A Flatpak or AppImage is recognised first; its id becomes the bundle identifier and the only
    // identifier, and it never goes through the system-application check.
    auto linuxApp = LinuxApplications::identify(app.url, placesOf(environment));
    plan.bundleID = linuxApp ? linuxApp->id : bundleIdentifier(app.url);
    if (linuxApp) {
        if (plan.bundleID) plan.identifiers = {*plan.bundleID};
        plan.isRunning = isRunning(*linuxApp, environment);
        addLeftovers(plan, linuxCandidates(*linuxApp, app.name, environment, roots), roots,
                     environment);
        return plan;
    }

    std::vector<std::string> identifiers;
    if (plan.bundleID) identifiers.push_back(*plan.bundleID);
    // Helper identifiers and the bundle's Linux places are looked for only when the url is an
    // absolute path.
    if (app.url.starts_with('/'))
        for (auto& helper : helperIdentifiers(app.url))
            identifiers.push_back(std::move(helper));
    plan.identifiers = uniqued(identifiers);
    plan.isRunning = isRunning(app.url, environment);
    plan.isSystemApp = isSystemApplication(app.url, plan.bundleID, roots);
    // A system application returns here before any search, with no leftovers and no kept paths.
    if (plan.isSystemApp) return plan;

    // The Library candidates come first and the bundle's Linux candidates after them, so when both
    // find one place, the Library finding is the one that stays.
    auto found = candidates(plan.identifiers, app.name, roots);
    if (app.url.starts_with('/'))
        for (auto& candidate :
             bundleLinuxCandidates(app.url, plan.identifiers, app.name, environment, roots))
            found.push_back(std::move(candidate));
    addLeftovers(plan, std::move(found), roots, environment);
    return plan;
}

} // namespace Uninstaller

} // namespace bramwick

// The found entry is not mixed in; equal leftovers still hash equally because every field that is
// mixed is also compared by ==.
std::size_t
std::hash<bramwick::AppLeftover>::operator()(const bramwick::AppLeftover& leftover) const noexcept {
    std::size_t seed = 0;
    // Each value is folded into the seed together with shifted copies of the seed, so the order of
    // the calls changes the result.
    auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    std::hash<std::string> text;
    mix(text(leftover.id));
    mix(text(leftover.url));
    mix(text(leftover.kind));
    mix(std::hash<std::int64_t>{}(leftover.size));
    mix(static_cast<std::size_t>(leftover.ownership));
    return seed;
}
