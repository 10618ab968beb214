// SPDX-License-Identifier: GPL-3.0-or-later
// What the tray shows: the icon's colour and label, and every section of its panel with the
// quick clean, decided from the store's values (store_values.h) as plain values. The widgets only
// draw these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/health.h"
#include "engine/models.h"
#include "store/store_values.h"

namespace bramwick {
class Store;
}

namespace bramwick::TrayValues {

// The icon's colour: the rating's (TrayColours in appearance/skin.h), or the grey while the disk
// was never read.
Colour iconColour(const std::optional<StoreValues::Disk>& disk);
// "Bramwick: 12.3 GB free" (the space available, never the purgeable one), or "Bramwick".
std::string accessibilityLabel(const std::optional<StoreValues::Disk>& disk);

std::string caption(DiskHealth rating);

struct DiskSummary {
    DiskHealth rating;
    std::string free;        // "12.3 GB free"
    std::string of;          // "of 500 GB"
    double usedFraction = 0; // (total − available) / max(total, 1)
    bool freeInRed = false;
    std::string caption;
    bool operator==(const DiskSummary&) const = default;
};
DiskSummary diskSummary(const StoreValues::Disk& disk);

// The quick clean's five states; the first that holds wins, in this order.
enum class CleanState { cleaning, scanning, firstScan, confirming, safeTotal };
CleanState cleanState(bool cleaningAll, bool scanningAll, bool scannedOnce, bool confirming);

struct CleanSection {
    CleanState state = CleanState::firstScan;
    std::string progress;      // the progress states' text
    std::string total;         // the safe total as a byte count
    bool cleanEnabled = false; // "Clean All Safe…" (off at a total of 0)
    std::string warning;       // the confirmation's text
    bool operator==(const CleanSection&) const = default;
};
// What the panel shows of the store, read from it at once.
struct StoreReading {
    std::optional<StoreValues::Disk> disk;
    bool cleaningAll = false;
    bool scanningAll = false;
    bool scannedOnce = false;
    std::optional<StoreValues::Report> report;
    std::size_t leftRunning = 0; // running applications left in the background
    bool hasFullDiskAccess = true;
    std::optional<StoreValues::AutoCleanRun> lastAutoClean;
    bool autoCleaning = false;
    // Each read only when the quick clean shows it: the total at rest, the warning as it asks.
    std::int64_t safeTotal = 0;
    std::string allSafeWarning;
};
StoreReading read(const Store& store, bool confirming);

CleanSection cleanSection(const StoreReading& reading, bool confirming);

struct ReportRow {
    std::string title;
    std::string message;
    bool hasFailures = false;
    bool operator==(const ReportRow&) const = default;
};

struct AutoCleanRow {
    bool running = false;
    std::string text;
    bool operator==(const AutoCleanRow&) const = default;
};
// "Cleaning automatically…" while one runs, else "Automatic clean yesterday · freed 1.2 GB".
AutoCleanRow autoCleanRow(const StoreValues::AutoCleanRun& last, bool running, Date now);

// The whole panel, top to bottom; a section that is none is not shown.
struct Panel {
    std::optional<DiskSummary> disk; // the badge and the disk summary
    CleanSection clean;
    std::optional<ReportRow> report;
    std::optional<std::string> running; // "3 left running in the background"
    bool accessRow = false;
    std::optional<AutoCleanRow> autoClean;
    bool rescanEnabled = true;
    bool operator==(const Panel&) const = default;
};
Panel panel(const StoreReading& reading, bool confirming, Date now);

} // namespace bramwick::TrayValues
