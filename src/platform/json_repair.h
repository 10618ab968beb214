// SPDX-License-Identifier: GPL-3.0-or-later
// Reading JSON that a hand, a crash or a bad disk damaged: what can be kept is kept. The damage
// this mends is the kind that spoils one spot and leaves the rest whole: a number beyond the
// range of a double (1e999), read as the nearest end of it; a byte that cannot stand where it
// is (a stray character, a control or ill-formed UTF-8 byte in a text, a comma before a closing
// bracket), left out. Anything else (a file cut short, a mangled structure) is not guessed at.
// The parser itself is nlohmann's: this only finds where it stopped and mends that one spot.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramwick::JsonRepair {

// Mends `text` in place until it parses, at most `most` times. The mends made, each as a short
// phrase ("a number out of range at byte 120"); none when the text needs none. Fails (none, the
// text as it was) when the damage is not of the kinds above.
std::optional<std::vector<std::string>> mend(std::string& text, int most = 64);

// The keys the top-level object of a JSON text gives more than once, once each, in the order
// met (as written between their quotes). A reader keeps the last value of each, so the ones
// before were passed over, which it must say. For a text that parses; nothing for another.
std::vector<std::string> repeatedKeys(std::string_view text);

// "a number out of range at byte 120 and a stray byte at byte 988" (the first few).
std::string described(const std::vector<std::string>& mends);

} // namespace bramwick::JsonRepair
