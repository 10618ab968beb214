// SPDX-License-Identifier: GPL-3.0-or-later
// The update back end of this program: no feed, since a program from the system's packages is
// updated with them.
#pragma once

#include <functional>
#include <string>

#include <QString>

#include "app/gui/update_backend.h"
#include "app/gui/updater.h"

namespace bramwick {

class Settings;

// Where the running program comes from, for what a check tells the user.
struct Installation {
    std::string executable; // the program's own file
    bool fromSystemPackages = false;
};
// The running program's: from the system's packages only when its file lies in the system's own
// program folders (under /usr, not /usr/local) and the package manager lists it as the file of
// one of its packages. A copy run from a build folder or installed by hand is neither.
Installation currentInstallation();

// No feed: a program from the system's packages is updated with them, any other copy the way it
// was installed. The switch is kept under its key all the same; a check tells the user where
// updates come from, and no other check starts while that message is shown.
class PackageManagerUpdates : public UpdateBackend {
    Q_OBJECT

  public:
    // `tell(title, message, done)` shows the message without blocking and calls `done` once it
    // is dismissed: the program's shows a message box, a test's records what it was told.
    using Tell = std::function<void(const QString& title, const QString& message,
                                    std::function<void()> done)>;
    // `installation` is asked at each check (it may run the package manager once); tests give
    // one that says where the program comes from.
    PackageManagerUpdates(Settings& settings, Tell tell,
                          std::function<Installation()> installation = currentInstallation);

    static QString title(const Installation& installation);
    static QString message(const Installation& installation);

    void setAutomaticallyChecksForUpdates(bool on) override;
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads_ = on; }
    bool automaticallyDownloadsUpdates() const { return downloads_; }
    bool canCheckForUpdates() const override { return !telling_; }
    void checkForUpdates() override;

  private:
    Settings& settings_;
    Tell tell_;
    std::function<Installation()> installation_;
    bool downloads_ = false;
    bool telling_ = false;
};

} // namespace bramwick
