// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>
#include <variant>

#include "base/text.h"
#include "engine/scanner.h"

namespace bramwick::StoreText {

namespace {

// At most this many failures are listed line by line; the count in failureBlock still covers all
// of them.
constexpr std::size_t failuresListed = 5;
// At most this many item names go into a record's detail.
constexpr std::size_t namesRecorded = 6;

// Joined pieces. (Chains of `"text" + string` trip a false overlap warning of GCC 12.)
std::string concat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (auto piece : pieces)
        text.append(piece);
    return text;
}

std::string plural(std::size_t count, std::string_view word) {
    // For example, plural(1, "item") gives "1 item", and plural(0, "item") gives "0 items".
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// The names start at index from and take at most limit of them, separated by commas; the loop
// stops at the list's end, so a from past the end gives an empty string.
std::string joinedNames(const std::vector<ScanItem>& items, std::size_t from, std::size_t limit) {
    std::string names;
    for (std::size_t i = from; i < items.size() && i - from < limit; ++i)
        names += (i == from ? "" : ", ") + items[i].name;
    return names;
}

// A sentence that follows others in a message; nothing for no text.
std::string laterSentence(std::string_view text) {
    std::string said = Text::sentence(text);
    // The leading space lets the result be appended directly after an earlier sentence.
    return said.empty() ? said : " " + said;
}

} // namespace

// The sum saturates: on overflow it sticks at the int64 limit on the side b pushed towards. For
// example, add(max, 1) gives max, so byte totals never wrap to a negative number.
std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// The difference saturates in the same way. Subtracting a negative b moves the value up, so an
// overflow then gives the maximum; subtract(min, 1) gives min.
std::int64_t subtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return difference;
}

// The total is summed with add, so sizes that together pass the int64 range total at the maximum;
// an empty list gives 0.
std::int64_t totalSize(const std::vector<ScanItem>& items) {
    std::int64_t total = 0;
    for (const auto& item : items)
        total = add(total, item.size);
    return total;
}

namespace {

// The failures one a line, "• name: reason", at most five.
std::string failureLines(const std::vector<Cleaner::Failure>& failures) {
    std::string lines;
    for (std::size_t i = 0; i < failures.size() && i < failuresListed; ++i) {
        // Lines are separated by newlines, with none after the last.
        if (i) lines += '\n';
        lines += "\u2022 ";
        lines += failures[i].item.name;
        lines += ": ";
        lines += failures[i].reason;
    }
    return lines;
}

// "Moved to Trash 2 items (223 MB)."; nothing for nothing moved.
std::string trashedSentence(const TrashContents& trashed) {
    if (trashed.items == 0) return {};
    return "Moved to Trash " + plural(trashed.items, "item") + " (" +
           Text::byteCount(trashed.size) + ").";
}

} // namespace

std::string failureBlock(const std::vector<Cleaner::Failure>& failures) {
    // With no failures this gives nothing, so callers can append it unconditionally. The two
    // leading newlines make it a paragraph of its own, and cleanMessage strips them when the block
    // is the whole message.
    if (failures.empty()) return {};
    return "\n\n" + std::to_string(failures.size()) + " could not be removed:\n" +
           failureLines(failures);
}

ReportText notInstalledReport(const ManagedBy& app) {
    return {"Open " + app.name,
            concat({"Bramwick found no ", app.lookedFor.empty() ? app.name : app.lookedFor,
                    " installed to open."}),
            true};
}

ReportText notStartedReport(std::string_view name) {
    return {concat({"Open ", name}), concat({name, " could not be started."}), true};
}

std::string actionSentence(const CleanAction& action) {
    // A category's own sentence takes precedence over the default wording for its kind.
    if (!action.sentence.empty()) return action.sentence;
    switch (action.kind) {
    case CleanAction::Kind::delete_:
        return "These will be permanently deleted. They regenerate when needed.";
    case CleanAction::Kind::trash:
        return "These will be moved to the Trash. Space is freed once you empty the Trash.";
    case CleanAction::Kind::admin:
        return "These are owned by the system. The system will ask for your password, then "
               "delete them permanently.";
    case CleanAction::Kind::command:
        return "These will be removed using Xcode's simctl tool.";
    case CleanAction::Kind::reviewOnly:
        // Review-only categories are not acted on, so their advice is what gets said.
        return action.advice;
    }
    // This is reached only for a kind outside the listed enumerators.
    return {};
}

std::string cleanVerb(const CleanupCategory& category, bool byCommand) {
    // Only a trash action that this program performs itself reads "Moved to Trash"; the same
    // category cleaned by a command reads "Removed".
    return category.action.kind == CleanAction::Kind::trash && !byCommand ? "Moved to Trash"
                                                                          : "Removed";
}

std::string moveVerb(std::string_view destination) {
    // Only the last path component of the destination is named.
    return "Moved to " + Scanner::lastComponent(std::string(destination));
}

std::optional<std::int64_t> shownGain(std::int64_t freed, std::int64_t gain) {
    // The drive's change is everything every program did meanwhile: it says what the removal
    // freed only when the two agree, within a little for what other programs wrote or freed.
    const std::int64_t slack = std::max<std::int64_t>(freed / 50, std::int64_t{256} << 10);
    // A gain below one byte is never shown, and the bounds are computed with the saturating
    // helpers, so a freed near the int64 limits does not wrap.
    if (gain < 1 || gain < subtract(freed, slack) || gain > add(freed, slack)) return std::nullopt;
    // The gain is capped at freed, so a gain of 101,000,000 against 100,000,000 freed is shown as
    // 100,000,000.
    return std::min(gain, freed);
}

std::string alreadyGoneSentence(std::size_t count) {
    return count == 1 ? "1 item was already gone: something else had removed it."
                      : std::to_string(count) +
                            " items were already gone: something else had removed them.";
}

std::string cleanMessage(std::string_view verb, std::size_t cleaned, std::int64_t freed,
                         bool wentToTrash, std::int64_t gain,
                         const std::vector<Cleaner::Failure>& failures,
                         std::string_view extraCommandProblem,
                         const std::vector<std::string>& notKept, std::size_t alreadyGone) {
    // The items that were already gone count as cleaned, but nothing went through this clean.
    const std::size_t done = cleaned - std::min(alreadyGone, cleaned);
    std::string message;
    // say skips empty sentences and puts a single space between the ones it keeps.
    auto say = [&message](std::string_view sentence) {
        if (sentence.empty()) return;
        if (!message.empty()) message += ' ';
        message += Text::sentence(sentence);
    };
    // With, for example, verb "Removed" and done 2, the first sentence starts "Removed 2 items (",
    // followed by the freed size.
    if (done > 0 || freed > 0) {
        say(std::string(verb) + " " + plural(done, "item") + " (" + Text::byteCount(freed) + ")");
        if (alreadyGone > 0) say(alreadyGoneSentence(alreadyGone));
        // After a move to the Trash, the space is not free yet, so the drive's gain is not
        // mentioned. Otherwise a matching gain is shown. A smaller gain gets the note about delay,
        // and a larger one that does not match gets nothing.
        if (wentToTrash && done > 0)
            say("Empty the Trash to free the space.");
        else if (auto shown = shownGain(freed, gain))
            say("Free space went up by " + Text::byteCount(*shown) + ".");
        else if (gain < freed)
            say("The system can take a minute to show the freed space in its total.");
    } else if (alreadyGone > 0) {
        say(alreadyGoneSentence(alreadyGone));
    }
    // When nothing went, what is left to say is why.
    say(extraCommandProblem);
    for (const auto& lost : notKept)
        say(lost);
    const std::string failed = failureBlock(failures);
    // When there are only failures, the block's two leading newlines are dropped so the message
    // does not start blank; otherwise the block follows the sentences.
    return message.empty() && !failed.empty() ? failed.substr(2) : message + failed;
}

RecordText cleanRecord(const CleanupCategory& category, const std::vector<ScanItem>& cleaned) {
    // The title is the category name with the cleaned size; the detail lists at most the first six
    // names.
    return {category.name + ": " + Text::byteCount(totalSize(cleaned)),
            joinedNames(cleaned, 0, namesRecorded)};
}

std::int64_t freedBy(const Cleaner::Outcome& outcome) {
    std::int64_t freed = totalSize(outcome.cleaned);
    // A partial failure adds what it removed before it stopped.
    for (const auto& failure : outcome.failures)
        freed = add(freed, failure.removed);
    return freed;
}

RecordText cleanRecord(const CleanupCategory& category, const Cleaner::Outcome& outcome) {
    // The list is a copy, so names can be marked without changing the outcome.
    std::vector<ScanItem> named = outcome.cleaned;
    for (auto& item : named)
        if (Cleaner::wasAlreadyGone(outcome, item)) item.name += " (already gone)";
    // Partial failures are placed after the cleaned items, so when there are more than six entries
    // they are the first to be left out of the detail.
    for (const auto& failure : outcome.failures)
        if (failure.removed > 0) {
            named.push_back(failure.item);
            named.back().name += " (in part)";
        }
    return {category.name + ": " + Text::byteCount(freedBy(outcome)),
            joinedNames(named, 0, namesRecorded)};
}

ReportText withUnsavedHistory(const ReportText& report, std::string_view problem) {
    const std::string said =
        concat({"The history could not be saved: ", Text::sentence(problem),
                " Its newest records are lost if Bramwick quits before a save succeeds."});
    // The notice follows the report's own message or stands alone when that message is empty; the
    // title is kept.
    return {report.title, report.message.empty() ? said : report.message + " " + said, true};
}

ReportText failedReport(std::string_view title, std::string_view what) {
    // An empty error text becomes "an unknown error".
    std::string reason = what.empty() ? std::string("an unknown error") : std::string(what);
    return {std::string(title),
            "It stopped on an error: " + reason + ". Anything done before it stays done.", true};
}

ReportText busyReport(std::string_view category) {
    return {std::string(category),
            "Nothing was done: another clean of it is still finishing. Try again once its list "
            "has been measured again.",
            true};
}

ReportText unreadableSettingsReport(std::string_view problem) {
    return {"Settings could not be read",
            Text::sentence(problem) +
                " What could not be read stands at its default. The file stays as it is until a "
                "setting is changed; it is then kept beside the new one, named with "
                "\".corrupt-\" and the date.",
            true};
}

std::optional<std::string> historyProblem(const std::optional<std::string>& settingsProblem,
                                          const std::optional<std::string>& historyProblem) {
    // The result is empty only when both problems are absent; otherwise the settings sentence
    // comes first and the history problem follows after a space.
    if (!settingsProblem && !historyProblem) return std::nullopt;
    std::string text;
    if (settingsProblem)
        text = "The settings file, which holds the history, could not be read whole: " +
               Text::sentence(*settingsProblem) +
               " Records it held that could not be read are "
               "not listed; the file is kept beside the new one, named with \".corrupt-\".";
    if (historyProblem) text += (text.empty() ? "" : " ") + *historyProblem;
    return text;
}

ReportText stopReport(const RunningItem& item, const std::optional<Shell::Result>& result) {
    // No result means the command never ran; a non-zero status reports the command's trimmed
    // output as the reason.
    if (!result) return {"Couldn't stop " + item.name, "The command didn't run.", true};
    if (result->status != 0)
        return {"Couldn't stop " + item.name, Text::trimmed(result->output), true};
    bool simulator = std::holds_alternative<RunningItem::Simulator>(item.kind);
    char cpu[64];
    // The CPU share is rounded to a whole number, so 12.6 shows as "13".
    std::snprintf(cpu, sizeof cpu, "%.0f", item.cpu);
    return {(simulator ? "Shut down " : "Stopped ") + item.name,
            "It was using " + std::string(cpu) + "% of a CPU core and " +
                Text::byteCount(item.memory) + " of memory.",
            false};
}

std::string allSafeWarning(std::int64_t total, const std::vector<std::string>& yours,
                           const TrashContents& trash, const ToTrash& toTrash) {
    // The permanent part leaves out what the Trash holds and what goes to the Trash, and never
    // goes below 0; for example, a total of 500 MB with 100 MB in the Trash and 50 MB to trash
    // gives 350 MB.
    const std::int64_t deleted =
        std::max<std::int64_t>(subtract(subtract(total, trash.size), toTrash.size), 0);
    std::string text = "Permanently deletes " + Text::byteCount(deleted) +
                       " of caches, logs and build data that regenerate on their own";
    if (trash.items > 0)
        text += ", and empties the Trash (" + plural(trash.items, "item") + ", " +
                Text::byteCount(trash.size) + ")";
    text += ". Quit Chrome and other busy apps first.";
    // Without the user's own entries, the warning ends here.
    if (yours.empty()) return text;
    auto joined = [](const std::vector<std::string>& names) {
        std::string out;
        for (const auto& name : names)
            out += (out.empty() ? "" : ", ") + name;
        return out;
    };
    text += "\n\nAlso cleans what you put in Safe to Remove: " + joined(yours) + ".";
    // When no names were given for the Trash, a general note is said instead.
    if (toTrash.names.empty()) return text + " Folders you added go to the Trash.";
    // The verb agrees with the count: one name "goes", several "go".
    return text + " " + joined(toTrash.names) + (toTrash.names.size() == 1 ? " goes" : " go") +
           " to the Trash (" + Text::byteCount(toTrash.size) +
           "); empty the Trash to free that space.";
}

std::string unfinishedDetail(const std::string& detail, std::string_view partway) {
    // For example, detail "Two done." with partway "Logs" gives "Two done. The run was stopped
    // before its end, at Logs; what it had not reached was left as it is."
    return concat({detail, detail.empty() ? "" : " ", "The run was stopped before its end",
                   partway.empty() ? "" : ", at ", partway,
                   "; what it had not reached was left as it is."});
}

RecordText runRecord(const RunSoFar& soFar, std::optional<std::int64_t> gain) {
    // Runs that clean all safe categories get their own record; every other kind is titled and
    // detailed by AutoClean.
    if (soFar.kind == RunSoFar::Kind::allSafe)
        return allSafeRecord(soFar.freed, gain, soFar.trashed);
    return {AutoClean::recordTitle(soFar.reason, soFar.freed),
            AutoClean::recordDetail(soFar.taken, soFar.skipped, soFar.freed, soFar.inUse)};
}

RecordText allSafeRecord(std::int64_t freed, std::optional<std::int64_t> gain,
                         const TrashContents& trashed) {
    // A gain is shown only when one was measured and shownGain accepts it against freed.
    const auto shown = gain ? shownGain(freed, *gain) : std::nullopt;
    return {"Cleaned all safe categories",
            "Freed " + Text::byteCount(freed) + "." + laterSentence(trashedSentence(trashed)) +
                (shown ? " Free space went up by " + Text::byteCount(*shown) + "." : "")};
}

bool reachedOpenFileLimit(const std::vector<Cleaner::Failure>& failures) {
    // Reasons are compared as text with the standard messages for EMFILE and ENFILE, so a reason
    // matches only when it contains that exact wording.
    const std::string process = std::generic_category().message(EMFILE);
    const std::string system = std::generic_category().message(ENFILE);
    return std::any_of(failures.begin(), failures.end(), [&](const Cleaner::Failure& failure) {
        return Text::contains(failure.reason, process) || Text::contains(failure.reason, system);
    });
}

ReportText allSafeReport(std::int64_t freed, const std::vector<Cleaner::Failure>& failures,
                         const std::vector<std::string>& extraCommandProblems, bool stopped,
                         const TrashContents& trashed) {
    const std::string stoppedText =
        "Bramwick was asked to quit, so what it had not cleaned yet was left as it is.";
    const bool openFileLimit = reachedOpenFileLimit(failures);
    std::string message;
    // The message can stay empty here, when nothing went to the Trash and there were failures or a
    // stop; the sentences added next then begin with a space.
    if (trashed.items > 0)
        message = trashedSentence(trashed) + " Empty the Trash to free the space.";
    else if (failures.empty() && !stopped)
        message = "All safe categories are clean.";
    if (stopped) message += laterSentence(stoppedText);
    for (const auto& problem : extraCommandProblems)
        message += laterSentence(problem);
    // Trimming removes that leading space when the message started empty.
    message = Text::trimmed(message);
    if (!failures.empty()) {
        // Each with the cleaner's own reason: one left alone as a mounted file system is not
        // held open by an application.
        std::string failed = plural(failures.size(), "item") + " could not be removed";
        // When the open-file limit was reached, a single sentence replaces the list of reasons.
        failed += openFileLimit ? ": Bramwick reached the system's limit of open files."
                                : ":\n" + failureLines(failures);
        message += (message.empty() ? "" : "\n\n") + failed;
    }
    // The title speaks of the Trash only when nothing was freed outright and something was moved
    // there.
    const bool onlyTrashed = freed == 0 && trashed.items > 0;
    return {onlyTrashed ? "Moved " + Text::byteCount(trashed.size) + " to the Trash"
                        : "Freed " + Text::byteCount(freed),
            message, !failures.empty()};
}

UninstallCount uninstallCount(const UninstallPlan& plan, const std::vector<AppLeftover>& chosen,
                              const Cleaner::Outcome& outcome) {
    UninstallCount count;
    for (const auto& removed : outcome.cleaned) {
        count.size = add(count.size, removed.size);
        // The first removed item at the application's own URL is the application: it adds to the
        // size but not to the leftovers, and a command on it means it went by that command.
        if (!count.appMoved && removed.url == plan.app.url) {
            count.appMoved = true;
            count.appByCommand = removed.command.has_value();
            continue;
        }
        count.leftovers.push_back(removed);
        // A removed item counts as a system item when a chosen leftover with system ownership has
        // the same URL.
        bool system = std::any_of(chosen.begin(), chosen.end(), [&](const AppLeftover& leftover) {
            return leftover.ownership == AppLeftover::Ownership::system &&
                   leftover.url == removed.url;
        });
        if (system) ++count.systemRemoved;
    }
    // What went neither way stayed with an application that could not be removed.
    for (const auto& leftover : chosen) {
        auto same = [&](const ScanItem& item) { return item.url == leftover.url; };
        const bool handled =
            std::any_of(outcome.cleaned.begin(), outcome.cleaned.end(), same) ||
            std::any_of(outcome.failures.begin(), outcome.failures.end(),
                        [&](const Cleaner::Failure& failure) { return same(failure.item); });
        if (!handled) ++count.leftoversKept;
    }
    return count;
}

ReportText uninstallReport(std::string_view appName, const UninstallCount& count,
                           const std::vector<Cleaner::Failure>& failures) {
    const std::string leftovers = plural(count.leftovers.size(), "leftover item");
    const std::string size = Text::byteCount(count.size);
    const std::string_view trashed = ". Empty the Trash to free the space.";
    std::string message;
    // The wording depends on how the application went: by its command, by a move with its
    // leftovers, not at all with only leftovers moved, or nothing at all.
    if (count.appMoved && count.appByCommand && count.leftovers.empty())
        message = concat({"Uninstalled ", appName, "."});
    else if (count.appMoved && count.appByCommand)
        // The application went by its own command: only the leftovers are in the Trash.
        message = concat({"Uninstalled ", appName, " and moved ", leftovers, " to the Trash (",
                          Text::byteCount(totalSize(count.leftovers)), ")", trashed});
    else if (count.appMoved)
        message =
            concat({"Moved ", appName, " and ", leftovers, " to the Trash (", size, ")", trashed});
    else if (!count.leftovers.empty())
        message = concat({appName, " stayed where it was. Moved ", leftovers, " to the Trash (",
                          size, ")", trashed});
    else
        message = concat({"Nothing of ", appName, " was removed."});
    // The kept leftovers are mentioned only when the application itself stayed.
    if (!count.appMoved && count.leftoversKept > 0)
        message.append(concat({" Its ",
                               count.leftoversKept == 1
                                   ? std::string("leftover item was")
                                   : plural(count.leftoversKept, "leftover item") + " were",
                               " kept, since the app itself could not be removed."}));
    // This sentence is added whenever any system item was removed, whatever else the message says.
    if (count.systemRemoved > 0)
        message.append(
            concat({" ", std::to_string(count.systemRemoved), " system item",
                    count.systemRemoved == 1 ? " was" : "s were", " deleted permanently."}));
    message.append(failureBlock(failures));
    // The title depends only on whether the application itself was removed; the failures decide
    // the last field.
    return {concat({count.appMoved ? "Uninstalled " : "Couldn't uninstall ", appName}), message,
            !failures.empty()};
}

std::optional<RecordText> uninstallRecord(std::string_view appName, const UninstallCount& count) {
    // No record is made when neither the application nor any leftover went.
    if (!count.appMoved && count.leftovers.empty()) return std::nullopt;
    return RecordText{concat({count.appMoved ? "Uninstalled " : "Leftovers of ", appName, ": ",
                              Text::byteCount(count.size)}),
                      joinedNames(count.leftovers, 0, namesRecorded)};
}

ReportText maintenanceReport(std::string_view name, bool succeeded, std::string_view output,
                             std::int64_t gain) {
    // The command's own output takes precedence; without it, the message depends on success.
    std::string message = !output.empty() ? std::string(output)
                          : succeeded
                              ? std::string("Done.")
                              : std::string("It did not finish, and said nothing about why.");
    // A gain is put before the output, and only after a success with at least one byte gained.
    if (succeeded && gain >= 1)
        message = "Free space went up by " + Text::byteCount(gain) + ".\n\n" + message;
    return {std::string(name), message, !succeeded};
}

std::optional<RecordText> maintenanceRecord(std::string_view name, std::string_view detail,
                                            bool succeeded, std::int64_t gain) {
    // Only a successful run that gained space is recorded.
    if (!succeeded || gain < 1) return std::nullopt;
    return RecordText{std::string(name) + ": " + Text::byteCount(gain), std::string(detail)};
}

} // namespace bramwick::StoreText
