// SPDX-License-Identifier: GPL-3.0-or-later
// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus).
#pragma once

#include <optional>

#include <QDBusConnection>
#include <QString>

#include "platform/notifier.h"

namespace bramwick {

class FreedesktopNotifier final : public Notifier {
  public:
    // Posts on the session bus of the moment.
    FreedesktopNotifier() = default;
    // Posts on `bus` instead.
    explicit FreedesktopNotifier(const QDBusConnection& bus) : bus_(bus) {}

    // Posts wherever the program runs from, installed or from its build folder; without a
    // notification server nothing is shown.
    bool available() const override { return true; }
    // Hands the request to the service without waiting for its answer; false without a session
    // bus or when the request could not be sent. Needs a QCoreApplication.
    bool post(const std::string& summary, const std::string& body) override;

    // The body as the service receives it: services may read it as markup, so &, <, > and "
    // are written as entities and never taken for tags.
    static QString bodyMarkup(const std::string& body);

    // The icon a notice names, for the program in `programFolder`: the icon the build leaves
    // beside the program, as a file URI, for a run from the build folder; else the installed
    // icon's name, which the icon theme finds.
    static QString icon(const std::string& programFolder);

  private:
    std::optional<QDBusConnection> bus_;
};

} // namespace bramwick
