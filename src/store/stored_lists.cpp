// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/stored_lists.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>
#include <simdjson.h>

#include "base/text.h"
#include "engine/settings_keys.h"
#include "platform/json_repair.h"
#include "platform/settings.h"

namespace bramwick::StoredLists {

namespace {

using Json = nlohmann::json;

// A list read entry by entry with `decode`, which gives none for an entry it cannot read. A
// text may hold the list as JSON.
template <typename T, typename Decode>
Loaded<std::vector<T>> listOf(const Settings& settings, const char* key, Decode decode) {
    // Starts empty with nothing unreadable; that is also the result when the key is absent.
    Loaded<std::vector<T>> loaded;
    auto stored = settings.value(key);
    if (!stored) return loaded;
    Json parsed;
    const Json* list = &*stored;
    if (stored->is_string()) {
        // Parsed without exceptions: a text that is not JSON gives a discarded value, which is no
        // array, so the test below keeps the whole stored text as unreadable.
        parsed = Json::parse(stored->get_ref<const std::string&>(), nullptr, false);
        list = &parsed;
    }
    if (!list->is_array()) {
        loaded.unreadable = *stored;
        return loaded;
    }
    // Entries that `decode` gives none for are skipped, and the order of the rest is kept.
    loaded.value.reserve(list->size());
    for (const auto& entry : *list)
        if (std::optional<T> one = decode(entry)) loaded.value.push_back(std::move(*one));
    // Any skipped entry keeps the whole stored value aside, not only the bad entries: a list of 5
    // with 4 read gives those 4 and all 5 as unreadable.
    if (loaded.value.size() < list->size()) loaded.unreadable = *stored;
    return loaded;
}

// The records of a list as the program writes it (recordText): an array of objects of the four
// fields, each once and of its type. None for any other text (a field of a later version, a
// damaged entry), which RecordReader reads then, with what it tells of damage. The same records
// as that reader gives, several times sooner: a history of a million records is read in about
// the time the disk takes to give it.
std::optional<std::vector<CleanupRecord>> writtenRecords(std::string& text) {
    // The parser reads a little past the end of the text, in blocks.
    const std::size_t size = text.size();
    // simdjson reads up to SIMDJSON_PADDING bytes past the data, so the text is padded with spaces
    // for the parse.
    text.resize(size + simdjson::SIMDJSON_PADDING, ' ');
    // Gives the text back its own size on every return, each early none included, since the caller
    // reads `text` again afterwards.
    struct Trimmed {
        std::string& text;
        std::size_t size;
        ~Trimmed() { text.resize(size); }
    } trimmed{text, size};

    simdjson::dom::parser parser;
    simdjson::dom::array list;
    // The `false` says no padded copy is needed, since the padding is already there; any parse
    // error, or a top level that is no array, gives none.
    if (parser.parse(text.data(), size, false).get(list)) return std::nullopt;
    std::vector<CleanupRecord> records;
    records.reserve(list.size());
    for (simdjson::dom::element element : list) {
        simdjson::dom::object object;
        if (element.get(object)) return std::nullopt;
        CleanupRecord record;
        unsigned seen = 0;
        for (auto [key, value] : object) {
            // One bit per field, so `seen` records which fields have come; an unknown key or a key
            // given twice gives none, which leaves the text to RecordReader.
            const unsigned bit = key == "id"       ? 1
                                 : key == "date"   ? 2
                                 : key == "title"  ? 4
                                 : key == "detail" ? 8
                                                   : 0;
            if (bit == 0 || (seen & bit) != 0) return std::nullopt;
            seen |= bit;
            double seconds = 0;
            std::string_view string;
            // The date must be a number and the other three must be strings; any other type gives
            // none.
            if (bit == 2 ? value.get(seconds) != simdjson::SUCCESS
                         : value.get(string) != simdjson::SUCCESS)
                return std::nullopt;
            if (bit == 1) {
                auto uuid = Text::parseUuid(string);
                if (!uuid) return std::nullopt;
                record.id = std::move(*uuid);
            } else if (bit == 2) {
                record.date = dateFromReferenceSeconds(seconds);
            } else {
                (bit == 4 ? record.title : record.detail) = std::string(string);
            }
        }
        // 15 is 1|2|4|8: all four fields came. An object that lacks one gives none.
        if (seen != 15) return std::nullopt;
        records.push_back(std::move(record));
    }
    return records;
}

// Reads the records of a stored history as they stream past, without building a document of
// the whole list: a long history loads in about the time its text takes to scan. An entry that
// is not a whole record is counted, and left for `damagedEntries` to find.
class RecordReader : public nlohmann::json_sax<Json> {
  public:
    // The records read whole, in the order of the list.
    std::vector<CleanupRecord> records;
    // Entries at the list's level that are not whole records: scalars, arrays, objects lacking a
    // field or holding an object or array.
    std::size_t damaged = 0;
    // Set when the top-level value is a scalar or an object; the handler then returns false and
    // the parse stops there.
    bool notAList = false;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    // Any number is taken as a date; `date` sends it on as a scalar when it is not in a record's
    // "date" field.
    bool number_integer(number_integer_t v) override { return date(static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return date(static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return date(v); }
    bool string(string_t& text) override {
        // A string outside a record's own fields counts as a scalar: damage at the list's level,
        // the end of the top level at depth 0.
        if (depth_ != 2 || !inRecord_) return scalar();
        switch (field_) {
        case Field::id:
            // An id that does not read as a UUID leaves its bit unset, so the record counts as
            // damaged.
            if (auto uuid = Text::parseUuid(text)) {
                record_.id = std::move(*uuid);
                seen_ |= 1;
            }
            break;
        case Field::title:
            record_.title = std::move(text);
            seen_ |= 4;
            break;
        case Field::detail:
            record_.detail = std::move(text);
            seen_ |= 8;
            break;
        // A string under "date" or an unknown key sets no bit.
        default:
            break;
        }
        // Reset so a later value cannot be taken for this field.
        field_ = Field::other;
        return true;
    }
    bool binary(binary_t&) override { return scalar(); }
    bool start_object(std::size_t) override {
        // A top-level object is no list: stop.
        if (depth_ == 0) notAList = true;
        if (depth_ == 1) {
            inRecord_ = true;
            record_ = {};
            seen_ = 0;
        } else if (depth_ >= 2) {
            // A value nested in a record spoils it. `end_object` then counts the record as damaged
            // when it closes back to depth 1.
            inRecord_ = false; // a record holds no objects
        }
        ++depth_;
        return !notAList;
    }
    bool key(string_t& name) override {
        if (depth_ == 2)
            field_ = name == "id"       ? Field::id
                     : name == "date"   ? Field::date
                     : name == "title"  ? Field::title
                     : name == "detail" ? Field::detail
                                        : Field::other;
        return true;
    }
    bool end_object() override {
        --depth_;
        if (depth_ == 1) {
            if (inRecord_ && seen_ == 15)
                records.push_back(std::move(record_));
            else
                ++damaged;
            inRecord_ = false;
        }
        return true;
    }
    bool start_array(std::size_t) override {
        // Depth 0 is the list itself; an array inside it is one damaged entry, counted here once,
        // however deep it goes.
        if (depth_ == 1) ++damaged; // an element that is no record
        if (depth_ >= 2) inRecord_ = false;
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // A syntax error stops the parse; sax_parse then returns false, while `notAList` stays
        // unset, and that case is what leads to mending.
        return false;
    }

  private:
    enum class Field { id, date, title, detail, other };
    bool scalar() {
        if (depth_ == 0) notAList = true;
        if (depth_ == 1) ++damaged;
        // A value of the wrong type in a record leaves its bit unset and clears the pending field.
        if (depth_ == 2) field_ = Field::other;
        return !notAList;
    }
    bool date(double seconds) {
        if (depth_ != 2 || !inRecord_ || field_ != Field::date) return scalar();
        record_.date = dateFromReferenceSeconds(seconds);
        seen_ |= 2;
        field_ = Field::other;
        return true;
    }
    // 0 is outside everything, 1 is inside the list, 2 is inside one of its records; deeper values
    // only spoil the record.
    int depth_ = 0;
    bool inRecord_ = false;
    Field field_ = Field::other;
    unsigned seen_ = 0;
    CleanupRecord record_;
};

// The entries of a list that are no record, as they stand.
Json damagedEntries(const Json& list) {
    // Each entry is checked with recordFromJson, so what is kept aside is judged by that reader's
    // rules.
    Json damaged = Json::array();
    for (const auto& entry : list)
        if (!recordFromJson(entry)) damaged.push_back(entry);
    return damaged;
}

// Reads a stored list's text. Damage that mending mends costs only what it spoiled.
struct ReadList {
    std::vector<CleanupRecord> records;
    std::optional<Json> unreadable;
    // How mending described its changes; it is set only when mending found something.
    std::optional<std::string> mended; // what was mended
    // False when anything at all was left unread, even if none of it could be kept as JSON.
    bool whole = true;
};

ReadList readList(std::string text) {
    ReadList read;
    // An older version kept the list as a text holding it.
    if (!text.empty() && text.front() == '"') {
        Json inner = Json::parse(text, nullptr, false);
        if (inner.is_string()) text = inner.get<std::string>();
    }
    // The fast path covers text written by recordText; anything else falls through to the
    // streaming reader.
    if (auto records = writtenRecords(text)) {
        read.records = std::move(*records);
        return read;
    }
    RecordReader reader;
    bool parsed = Json::sax_parse(text, &reader);
    // Mending is tried only for a syntax error, not for a value that parsed but is no list.
    if (!parsed && !reader.notAList) {
        auto mends = JsonRepair::mend(text);
        if (mends) {
            // A fresh reader, because the failed pass left records, depth and counts behind.
            reader = RecordReader();
            parsed = Json::sax_parse(text, &reader);
            read.mended = JsonRepair::described(*mends);
        }
    }
    if (!parsed || reader.notAList) {
        read.whole = false;
        Json value = Json::parse(text, nullptr, false);
        // A text that still does not parse is kept as a JSON string of its raw bytes, so it can
        // still be stored aside.
        read.unreadable = value.is_discarded() ? Json(text) : value;
        return read;
    }
    read.records = std::move(reader.records);
    if (reader.damaged > 0) {
        read.whole = false;
        // The parse succeeded, so only the damaged entries are kept aside; the readable records
        // are returned as well.
        read.unreadable = damagedEntries(Json::parse(text, nullptr, false));
    }
    return read;
}

} // namespace

std::string recordText(const CleanupRecord& record) {
    auto text = [](const std::string& s) {
        // Compact output with non-ASCII left as UTF-8; bytes that are not valid UTF-8 are replaced
        // rather than thrown on.
        return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    return "{\"id\":" + text(record.id) +
           ",\"date\":" + Json(secondsSinceReferenceDate(record.date)).dump() +
           ",\"title\":" + text(record.title) + ",\"detail\":" + text(record.detail) + "}";
}

Loaded<std::vector<CleanupRecord>> history(Settings& settings) {
    Loaded<std::vector<CleanupRecord>> loaded;
    Settings::StoredList stored = settings.list();
    // The journal's records are the newest; a record in both the journal and the list counts once.
    std::unordered_set<std::string> ids;
    // The journal is read from its end, so the last record added comes first; of two with one id,
    // the newest is kept.
    for (auto entry = stored.added.rbegin(); entry != stored.added.rend(); ++entry)
        if (auto record = recordFromJson(Json::parse(*entry, nullptr, false)))
            if (ids.insert(record->id).second) loaded.value.push_back(std::move(*record));
    if (!stored.text) return loaded;
    ReadList read = readList(std::move(*stored.text));
    const std::size_t fromJournal = loaded.value.size();
    loaded.value.reserve(fromJournal + read.records.size());
    for (auto& record : read.records)
        if (fromJournal == 0 || !ids.contains(record.id)) loaded.value.push_back(std::move(record));
    loaded.unreadable = std::move(read.unreadable);
    // A moved-from optional stays engaged, so `read.unreadable` still tells whether anything was
    // kept aside.
    if (read.unreadable || !read.whole) {
        const std::size_t count =
            loaded.unreadable && loaded.unreadable->is_array() ? loaded.unreadable->size() : 0;
        loaded.problem =
            count > 0 ? fmt::format("{} {} of the history could not be read; {} kept aside in the "
                                    "settings as \"{}{}\".",
                                    count, count == 1 ? "record" : "records",
                                    count == 1 ? "it is" : "they are", SettingsKeys::history,
                                    SettingsKeys::unreadableSuffix)
                      : fmt::format("The stored history could not be read; it is kept aside in the "
                                    "settings as \"{}{}\".",
                                    SettingsKeys::history, SettingsKeys::unreadableSuffix);
    } else if (read.mended) {
        // Mending is reported only when nothing was left unread.
        loaded.problem = fmt::format(
            "The stored history was damaged ({}); the rest of it was read.", *read.mended);
    }
    return loaded;
}

Loaded<LevelOverrides::Overrides> levelOverrides(const Settings& settings) {
    Loaded<LevelOverrides::Overrides> loaded;
    auto stored = settings.value(SettingsKeys::levelOverrides);
    if (!stored) return loaded;
    if (!stored->is_object()) {
        loaded.unreadable = *stored;
        return loaded;
    }
    // An entry whose value is not a string, or not a level Levels::fromRaw knows, is skipped.
    for (const auto& [id, value] : stored->items()) {
        if (!value.is_string()) continue;
        if (auto level = Levels::fromRaw(value.get<std::string>())) loaded.value[id] = *level;
    }
    // Any skipped entry keeps the whole object aside.
    if (loaded.value.size() < stored->size()) loaded.unreadable = *stored;
    return loaded;
}

Loaded<std::vector<CustomFolder>> customFolders(const Settings& settings) {
    return listOf<CustomFolder>(settings, SettingsKeys::customFolders, CustomFolders::fromJson);
}

void addToHistory(const CleanupRecord& record, Settings& settings) {
    settings.addToList(recordText(record));
}

namespace {

Json soFarJson(const StoreText::RunSoFar& soFar) {
    Json skipped = Json::array();
    for (const auto& skip : soFar.skipped)
        skipped.push_back({skip.name, skip.reason});
    return {{"kind", soFar.kind == StoreText::RunSoFar::Kind::allSafe ? "allSafe" : "automatic"},
            {"freed", soFar.freed},
            {"trashedItems", soFar.trashed.items},
            {"trashedSize", soFar.trashed.size},
            {"reason", soFar.reason},
            {"taken", soFar.taken},
            {"skipped", std::move(skipped)},
            {"inUse", soFar.inUse}};
}

// None for anything but what soFarJson writes.
std::optional<StoreText::RunSoFar> soFarFromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    StoreText::RunSoFar soFar;
    try {
        // get_ref throws when "kind" is not a string, and `at` throws when a key is missing; both
        // land in the catch and give none.
        const auto& kind = json.at("kind").get_ref<const std::string&>();
        if (kind != "allSafe" && kind != "automatic") return std::nullopt;
        soFar.kind = kind == "allSafe" ? StoreText::RunSoFar::Kind::allSafe
                                       : StoreText::RunSoFar::Kind::automatic;
        soFar.freed = json.at("freed").get<std::int64_t>();
        soFar.trashed.items = json.at("trashedItems").get<std::size_t>();
        soFar.trashed.size = json.at("trashedSize").get<std::int64_t>();
        soFar.reason = json.at("reason").get<std::string>();
        soFar.taken = json.at("taken").get<std::vector<std::string>>();
        for (const auto& skip : json.at("skipped"))
            soFar.skipped.push_back({skip.at(0).get<std::string>(), skip.at(1).get<std::string>()});
        soFar.inUse = json.at("inUse").get<std::int64_t>();
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return soFar;
}

} // namespace

void keepRunUnderway(const RunUnderway& run, Settings& settings) {
    // The record's own text is parsed back, so the run's stored form holds the same four fields as
    // the history's records, with its extra keys beside them.
    Json stored = Json::parse(recordText(run.record));
    if (run.soFar) stored["soFar"] = soFarJson(*run.soFar);
    if (!run.reached.empty()) {
        Json reached = Json::array();
        for (const auto& item : run.reached)
            reached.push_back({item.path, item.size, item.toTrash});
        // The name is stored only with a non-empty list of items.
        stored["reachedName"] = run.reachedName;
        stored["reached"] = std::move(reached);
    }
    // How the write went reaches the store as every write's does (Store::historyWritten).
    (void)settings.set(SettingsKeys::runUnderway, stored);
}

std::optional<RunUnderway> runUnderway(const Settings& settings) {
    auto stored = settings.value(SettingsKeys::runUnderway);
    if (!stored) return std::nullopt;
    auto record = recordFromJson(*stored);
    if (!record) return std::nullopt;
    RunUnderway run{std::move(*record), std::nullopt, {}, {}};
    // Extra keys are only looked for in an object.
    if (!stored->is_object()) return run;
    if (auto soFar = stored->find("soFar"); soFar != stored->end())
        run.soFar = soFarFromJson(*soFar);
    // What cannot be read of the category it was cleaning is not counted: the record stays as
    // it was saved.
    try {
        // The items are read only when "soFar" was read, and are ignored otherwise.
        if (auto reached = stored->find("reached"); run.soFar && reached != stored->end()) {
            for (const auto& item : *reached)
                run.reached.push_back({item.at(0).get<std::string>(),
                                       item.at(1).get<std::int64_t>(), item.at(2).get<bool>()});
            run.reachedName = stored->value("reachedName", "");
        }
    } catch (const Json::exception&) {
        // An item of the wrong shape drops every item, so the caller never sees part of the list;
        // reachedName is left empty when that happens.
        run.reached.clear();
    }
    return run;
}

void endRunUnderway(Settings& settings) {
    (void)settings.remove(SettingsKeys::runUnderway); // told as in keepRunUnderway
}

void dropUnreadableHistory(Settings& settings) {
    // The callback gets the stored text and returns what replaces it: the records readList finds,
    // in its order.
    settings.rewriteList([](const std::string& stored) {
        ReadList read = readList(stored);
        std::string list = "[";
        for (const auto& record : read.records) {
            // A comma goes before every record but the first; with no records the result is "[]".
            if (list.size() > 1) list += ',';
            list += recordText(record);
        }
        list += ']';
        return list;
    });
}

std::optional<std::string> keepAside(Settings& settings, const std::string& key,
                                     std::optional<nlohmann::json>& unreadable) {
    if (!unreadable) return std::nullopt;
    // When the copy fails, `unreadable` is kept, so the next write of the key tries the copy
    // again; when it succeeds, the value is forgotten, so the copy is made only once.
    if (auto problem = settings.set(key + SettingsKeys::unreadableSuffix, *unreadable))
        return problem;
    unreadable.reset();
    return std::nullopt;
}

} // namespace bramwick::StoredLists
