// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/save_notice.h"

#include "appearance/typography.h"
#include "platform/settings.h"
#include "settings/settings_values.h"
#include "store/to_qstring.h"

namespace bramwick {

SaveNotice::SaveNotice(Settings& settings, QWidget* parent) : QLabel(parent), settings_(settings) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(textFont(TextStyle::caption));
    hide();
    // Whoever writes, the line follows on its own; queued, so the window's height never
    // changes inside the signal of the control that wrote.
    connect(&settingsWatch_, &SettingsWatch::changed, this, &SaveNotice::follow,
            Qt::QueuedConnection);
    // Where saves go in the background, their outcome comes from the writer's thread.
    connect(
        &settingsWatch_, &SettingsWatch::written, this,
        [this](const std::optional<std::string>& problem) { problem ? say(problem) : follow(); });
}

void SaveNotice::check(const std::optional<std::string>& problem) {
    if (problem)
        say(problem);
    else
        follow();
}

void SaveNotice::follow() {
    // A removal of a key that was never there saves nothing, so only the settings can tell
    // whether an earlier failure is still unsaved.
    if (shown_ && !settings_.unsaved()) say(std::nullopt);
}

void SaveNotice::say(const std::optional<std::string>& reason) {
    if (reason) setText(toQString(SettingsValues::unsavedChangeText(*reason)));
    if (shown_ == reason.has_value()) return;
    shown_ = reason.has_value();
    setVisible(shown_);
    emit shownChanged();
}

} // namespace bramwick
