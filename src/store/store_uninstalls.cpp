// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store_uninstalls.h"

#include <algorithm>

#include "base/paths.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/work_answers.h"

namespace bramwick {

StoreUninstalls::StoreUninstalls(StoreContext& store) : store_(store) {}

void StoreUninstalls::setPlan(std::optional<UninstallPlan> plan) {
    plan_ = std::move(plan);
    emit planChanged();
}

QCoro::Task<> StoreUninstalls::findLeftovers(ScanItem app) {
    // Lookups may overlap (the footer and a row's menu): the flag stays up until the last one
    // ends, and only the plan of the one asked for last is shown, whichever ends first.
    const std::uint64_t request = ++requests_;
    auto finding = store_.operation(
        app.name,
        [this, id = app.id](bool raised) {
            if (raised) {
                ++lookupsOut_;
                findingLeftovers_ = id;
            } else if (--lookupsOut_ > 0) {
                return;
            } else {
                findingLeftovers_.reset();
            }
            emit findingLeftoversChanged();
        },
        [this, app, request](StoreWork::ClearOnExit&) -> QCoro::Task<> {
            auto planWork = store_.onUserPool(
                [plan = store_.services().uninstallPlan, app] { return plan(app); });
            auto plan = co_await planWork;
            if (request == requests_) setPlan(std::move(plan));
        });
    co_await finding;
}

QCoro::Task<> StoreUninstalls::perform(UninstallPlan plan, std::vector<AppLeftover> leftovers) {
    if (store_.ending()) co_return;
    auto uninstalling = store_.operation(
        plan.app.name,
        [this](bool raised) {
            uninstalling_ = raised;
            emit uninstallingChanged();
        },
        [this, plan, leftovers](StoreWork::ClearOnExit& busy) {
            return uninstallWith(plan, leftovers, busy);
        });
    co_await uninstalling;
}

QCoro::Task<> StoreUninstalls::uninstallWith(UninstallPlan plan, std::vector<AppLeftover> leftovers,
                                             StoreWork::ClearOnExit& busy) {
    auto outcomeWork = store_.onUserPool([uninstall = store_.services().uninstall, app = plan.app,
                                          leftovers] { return uninstall(app, leftovers); });
    auto outcome = co_await outcomeWork;
    busy.now();
    // Only its own plan: one the user asked for meanwhile stays on screen.
    if (plan_ && plan_->id == plan.id) setPlan(std::nullopt);
    // Recorded (and saved) at once, before anything is measured again: the program may be asked
    // to end meanwhile, and the record counts only what the uninstaller removed.
    auto count = StoreText::uninstallCount(plan, leftovers, outcome);
    if (auto entry = StoreText::uninstallRecord(plan.app.name, count))
        store_.record(entry->title, entry->detail);

    // The applications, the Trash, and those that listed the application's data (its container,
    // its caches): they lost it too.
    auto scanning = store_.measureAgain({Store::applicationsId, Store::trashId}, outcome);
    co_await scanning;
    // Nothing is freed until the Trash is emptied, so no gain is measured.
    store_.refreshDisk();
    store_.setReport(StoreText::uninstallReport(plan.app.name, count, outcome.failures));
}

void StoreUninstalls::quit(const ScanItem& item) {
    RunningApplications& provider = store_.applications();
    // The file as written and with its links resolved, as the uninstaller matched it.
    std::vector<std::string> forms{Paths::standardised(item.url)};
    if (auto real = Paths::resolved(item.url)) forms.push_back(*real);
    auto isItem = [&](const std::string& path) {
        return !path.empty() &&
               std::find(forms.begin(), forms.end(), Paths::standardised(path)) != forms.end();
    };
    std::optional<std::string> id;
    if (plan_ && plan_->app.id == item.id) id = plan_->bundleID;
    for (const auto& application : provider.list())
        if (isItem(application.bundlePath) || isItem(application.executablePath) ||
            (application.bundlePath.empty() && id && !id->empty() &&
             application.bundleIdentifier == *id))
            (void)provider.requestQuit(application); // polite; the application may decline
}

void StoreUninstalls::reveal(const ScanItem& app) {
    store_.reveal({app});
}

} // namespace bramwick
