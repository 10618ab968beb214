// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/json_repair.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text.h"

namespace bramwick::JsonRepair {

namespace {

// Where a parse of the text stopped, and why: a handler that builds nothing.
struct Stop : nlohmann::json_sax<nlohmann::json> {
    std::size_t position = 0;
    std::string token;
    int id = 0;
    bool failed = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string& last,
                     const nlohmann::detail::exception& error) override {
        failed = true;
        position = at;
        token = last;
        id = error.id;
        return false;
    }
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::optional<std::vector<std::string>> mend(std::string& text, int most) {
    std::string mended = text;
    std::vector<std::string> mends;
    for (int round = 0; round <= most; ++round) {
        Stop stop;
        nlohmann::json::sax_parse(mended, &stop);
        if (!stop.failed) {
            text = std::move(mended);
            return mends;
        }
        if (round == most) break;
        // The parser's position counts the bytes it read, the one it stopped at included.
        const std::size_t at = stop.position;
        if (at == 0 || at > mended.size()) break; // the text ended: nothing to leave out
        if (stop.id == 406) {
            // The token just read is the number; it ends where the parser stopped.
            const std::size_t length = stop.token.size();
            if (length == 0 || length > at) break;
            const bool negative = stop.token.front() == '-';
            mended.replace(at - length, length,
                           negative ? "-1.7976931348623157e308" : "1.7976931348623157e308");
            mends.push_back(fmt::format("a number out of range at byte {}", at - length));
            continue;
        }
        std::size_t bad = at - 1;
        const auto byte = static_cast<unsigned char>(mended[bad]);
        if (byte == '}' || byte == ']') {
            // "[1, 2,]": the comma before is what cannot stand.
            std::size_t before = bad;
            while (before > 0 && isSpace(mended[before - 1]))
                --before;
            if (before == 0 || mended[before - 1] != ',') break;
            bad = before - 1;
        } else if (byte < 0x80 && at >= 2 && static_cast<unsigned char>(mended[at - 2]) >= 0x80) {
            // An ill-formed sequence noticed at the byte after it: the lead byte goes.
            bad = at - 2;
        }
        mended.erase(bad, 1);
        mends.push_back(fmt::format("a stray byte at byte {}", bad));
    }
    return std::nullopt;
}

std::string described(const std::vector<std::string>& mends) {
    constexpr std::size_t shown = 3;
    std::string text = Text::listed(
        {mends.begin(), mends.begin() + std::ptrdiff_t(std::min(mends.size(), shown))});
    if (mends.size() > shown) text += fmt::format(" ({} places in all)", mends.size());
    return text;
}

std::vector<std::string> repeatedKeys(std::string_view text) {
    // One pass over the characters: a long history in the same object costs a scan, not a parse.
    std::vector<std::string> repeated;
    std::set<std::string_view> seen;
    int depth = 0;
    bool topIsObject = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t from = ++i;
            while (i < text.size() && text[i] != '"')
                i += text[i] == '\\' ? 2u : 1u;
            if (depth != 1 || !topIsObject) continue;
            std::size_t after = i + 1;
            while (after < text.size() && isSpace(text[after]))
                ++after;
            if (after >= text.size() || text[after] != ':') continue; // a value, not a key
            const std::string_view key = text.substr(from, std::min(i, text.size()) - from);
            if (!seen.insert(key).second &&
                std::find(repeated.begin(), repeated.end(), key) == repeated.end())
                repeated.emplace_back(key);
        } else if (c == '{' || c == '[') {
            if (depth++ == 0) topIsObject = c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return repeated;
}

} // namespace bramwick::JsonRepair
