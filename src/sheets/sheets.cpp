// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/sheets.h"

#include "sheets/details_sheet.h"
#include "sheets/history_sheet.h"
#include "sheets/sheet_frame.h"
#include "sheets/uninstall_sheet.h"
#include "store/store.h"

namespace bramwick::Sheets {

// Presents a new history sheet over `parent` at the history sheet's minimum size and returns the
// dialog that presentSheet gives back.
SheetDialog* openHistory(QWidget* parent, Store& store) {
    return presentSheet(parent, new HistorySheet(store),
                        {HistorySheet::minimumWidth, HistorySheet::minimumHeight});
}

SheetDialog* openDetails(QWidget* parent, Store& store, const std::string& categoryId,
                         bool everyApp) {
    // Looks the id up in the store's current category list; the first category with that id is
    // handed to the details sheet, and any later duplicates are never reached.
    for (const auto& category : store.categories())
        if (category.id == categoryId)
            return presentSheet(parent, new DetailsSheet(store, category, everyApp),
                                {DetailsSheet::minimumWidth, DetailsSheet::minimumHeight});
    // No category carries that id, so no sheet is built and nothing is presented.
    return nullptr;
}

SheetDialog* openUninstall(QWidget* parent, StoreUninstalls& uninstalls,
                           const UninstallPlan& plan) {
    return presentSheet(parent, new UninstallSheet(uninstalls, plan),
                        {UninstallSheet::minimumWidth, UninstallSheet::minimumHeight});
}

// Delegates to the overload below with the system's standard maintenance source.
SheetDialog* openMaintenance(QWidget* parent, Store& store) {
    return openMaintenance(parent, store, MaintenanceSource::standard());
}

SheetDialog* openMaintenance(QWidget* parent, Store& store, MaintenanceSource source) {
    StoreMaintenance& maintenance = store.maintenance();
    // The source is moved into the sheet, so the caller's copy is left moved-from.
    auto* dialog = presentSheet(parent, new MaintenanceSheet(maintenance, store, std::move(source)),
                                {MaintenanceSheet::minimumWidth, MaintenanceSheet::minimumHeight});
    // The main window presents this sheet while the store says so; closing it says no more.
    QObject::connect(dialog, &QDialog::finished, &maintenance,
                     [&maintenance] { maintenance.setShown(false); });
    // The connection uses `maintenance` as its context, so Qt drops it if the maintenance object
    // goes before the dialog finishes.
    return dialog;
}

SheetDialog* openMemoryUsers(QWidget* parent, Store& store) {
    // Delegates to the overload below with the running system's standard memory provider.
    return openMemoryUsers(parent, store, MemoryProvider::standard());
}

SheetDialog* openMemoryUsers(QWidget* parent, Store& store, MemoryProvider provider) {
    return presentSheet(parent, new MemoryUsersSheet(store.vitals(), std::move(provider)),
                        {MemoryUsersSheet::minimumWidth, MemoryUsersSheet::minimumHeight});
}

} // namespace bramwick::Sheets
