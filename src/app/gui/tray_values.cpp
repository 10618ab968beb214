// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/tray_values.h"

#include <algorithm>

#include "appearance/skin.h"
#include "base/edition.h"
#include "base/text.h"
#include "store/messages.h"
#include "store/store.h"

namespace bramwick::TrayValues {

// The grey secondary colour stands for a disk never read; once one is read, DiskHealths::rate
// picks the rating colour.
Colour iconColour(const std::optional<StoreValues::Disk>& disk) {
    return disk ? TrayColours::rating(DiskHealths::rate(*disk)) : TrayColours::secondary;
}

// Without a disk, only the edition's display name, with no free-space part.
std::string accessibilityLabel(const std::optional<StoreValues::Disk>& disk) {
    std::string name = Edition::displayName;
    if (!disk) return name;
    return name + ": " + Text::byteCount(disk->available) + " free";
}

// The return after the switch covers a value outside the three named ratings and gives an empty
// caption.
std::string caption(DiskHealth rating) {
    switch (rating) {
    case DiskHealth::healthy:
        return "Less than 85% of the disk is in use.";
    case DiskHealth::gettingFull:
        return "Over 85% full. Cleaning now keeps room for builds and updates.";
    case DiskHealth::almostFull:
        return "Over 95% full or under 5 GB free. Builds and updates start failing here.";
    }
    return {};
}

DiskSummary diskSummary(const StoreValues::Disk& disk) {
    DiskSummary summary;
    summary.rating = DiskHealths::rate(disk);
    summary.free = Text::byteCount(disk.available) + " free";
    summary.of = "of " + Text::byteCount(disk.total);
    // Dividing by at least 1 keeps a zero total from dividing by zero: total 0 and available 0
    // give 0/1 = 0. With total 500 GB and available 100 GB, the fraction is 400/500 = 0.8.
    summary.usedFraction = (static_cast<double>(disk.total) - static_cast<double>(disk.available)) /
                           static_cast<double>(std::max<std::int64_t>(disk.total, 1));
    // Only the almostFull rating turns the free text red; gettingFull keeps the usual colour.
    summary.freeInRed = summary.rating == DiskHealth::almostFull;
    summary.caption = caption(summary.rating);
    return summary;
}

// The checks run in the enum's order, so a busy store outranks the panel's own question. For
// example, confirming true while a scan runs gives scanning, and confirming before any scan gives
// firstScan.
CleanState cleanState(bool cleaningAll, bool scanningAll, bool scannedOnce, bool confirming) {
    if (cleaningAll) return CleanState::cleaning;
    if (scanningAll) return CleanState::scanning;
    if (!scannedOnce) return CleanState::firstScan;
    if (confirming) return CleanState::confirming;
    return CleanState::safeTotal;
}

// The store is read once per refresh, so every section comes from the same moment.
StoreReading read(const Store& store, bool confirming) {
    StoreReading reading;
    reading.disk = store.disk();
    reading.cleaningAll = store.cleaningAll();
    reading.scanningAll = store.scanningAll();
    reading.scannedOnce = store.lastScan().has_value();
    reading.report = store.report();
    reading.leftRunning = store.vitals().running().items.size();
    reading.hasFullDiskAccess = store.hasFullDiskAccess();
    reading.lastAutoClean = store.lastAutoClean();
    reading.autoCleaning = store.autoCleaning();
    // Only the value the current state shows is fetched. In every other state, safeTotal stays 0
    // and allSafeWarning stays empty, so `confirming` here must match the value later passed to
    // cleanSection.
    switch (cleanState(reading.cleaningAll, reading.scanningAll, reading.scannedOnce, confirming)) {
    case CleanState::confirming:
        reading.allSafeWarning = store.allSafeWarning();
        break;
    case CleanState::safeTotal:
        reading.safeTotal = store.safeTotal();
        break;
    case CleanState::cleaning:
    case CleanState::scanning:
    case CleanState::firstScan:
        break;
    }
    return reading;
}

CleanSection cleanSection(const StoreReading& reading, bool confirming) {
    CleanSection section;
    section.state =
        cleanState(reading.cleaningAll, reading.scanningAll, reading.scannedOnce, confirming);
    switch (section.state) {
    case CleanState::cleaning:
        section.progress = "Cleaning safe categories\u2026";
        break;
    case CleanState::scanning:
        section.progress = "Scanning for space\u2026";
        break;
    case CleanState::firstScan:
        break;
    case CleanState::confirming:
        // The same sentence as the main window's card, what goes to the Trash told apart.
        section.warning = reading.allSafeWarning;
        break;
    // A total of 0 bytes still shows its byte count, but the clean button is disabled.
    case CleanState::safeTotal: {
        std::int64_t total = reading.safeTotal;
        section.total = Text::byteCount(total);
        section.cleanEnabled = total != 0;
        break;
    }
    }
    return section;
}

AutoCleanRow autoCleanRow(const StoreValues::AutoCleanRun& last, bool running, Date now) {
    // A run under way wins over the last run's outcome.
    if (running) return {true, "Cleaning automatically\u2026"};
    std::string outcome =
        last.freed >= 1 ? "freed " + Text::byteCount(last.freed) : std::string("nothing to clean");
    return {false, "Automatic clean " + Text::relativeDate(last.date, now) + " \u00b7 " + outcome};
}

Panel panel(const StoreReading& reading, bool confirming, Date now) {
    Panel made;
    if (reading.disk) made.disk = diskSummary(*reading.disk);
    made.clean = cleanSection(reading, confirming);
    if (const auto& report = reading.report)
        made.report = ReportRow{report->title, report->message, report->hasFailures};
    // A count of 0 leaves the row out; 3 gives "3 left running in the background".
    if (reading.leftRunning != 0)
        made.running = std::to_string(reading.leftRunning) + " left running in the background";
    made.accessRow = !reading.hasFullDiskAccess;
    // The row needs a recorded last run, so an automatic clean that is running with none recorded
    // shows no row.
    if (reading.lastAutoClean)
        made.autoClean = autoCleanRow(*reading.lastAutoClean, reading.autoCleaning, now);
    // Rescanning stays off while a scan or a clean of everything safe runs.
    made.rescanEnabled = !reading.scanningAll && !reading.cleaningAll;
    return made;
}

} // namespace bramwick::TrayValues
