// SPDX-License-Identifier: GPL-3.0-or-later
// The stored skin and the switch for animated scans, for the whole process, with a signal for
// each change.
#pragma once

#include <QObject>

#include "appearance/skin.h"
#include "base/failure_reason.h"

namespace bramwick {

// The stored skin and its changes, for the whole process. Changes made through `setStored` or
// by anything else that writes the settings are announced on the GUI thread.
class SkinSettings : public QObject {
    Q_OBJECT
  public:
    static SkinSettings& instance();
    Skin skin() const;
    // Writes the setting "skin"; the reason when it could not be saved.
    [[nodiscard]] FailureReason setStored(Skin skin);

  signals:
    void skinChanged(bramwick::Skin skin);
    void animateScansChanged(bool on);

  private:
    SkinSettings();
};

} // namespace bramwick
