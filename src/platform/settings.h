// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings ("user defaults"): one JSON object in one file, typed values kept as JSON
// keeps them (an integer stays an integer), readable from any thread. A settings file that is a
// link (kept in a dotfiles repository) is written where it leads.
//
// One key, the history ("cleanupLog"), is a list that grows for years. It is written last in the
// file, and a small index beside the file says where it lies, so reading a setting never reads
// the list and a change never parses or encodes it again: the list's bytes are copied as they
// are, with the new entries put in front. A file without a valid index (written by hand, by
// another program or by an older version) is read whole once, by whichever program reads it
// first, which leaves the index for the next: the index describes the file it was made for, so
// any reader may write it. The list is only checked then, never built, and keeps its spelling.
//
// Several programs may share one home (the window, the command-line modes, another machine over
// a network home). No one writes the file from what it holds in memory: each change is first
// appended to a journal beside the file (under a lock, and flushed to the disk, so it is saved
// once that returns), then folded into the file from what the file and the journal hold at that
// moment. A change another program made meanwhile is therefore never dropped, and a program
// killed at any point leaves each change in the file or in the journal, where every reader
// finds it. Readers take the same lock shared, so they never see a fold half done.
//
// A file that cannot be read whole is never written over: it is kept as
// "settings.json.corrupt-<time>" by the next save. Damage that leaves the rest readable (a number
// out of JSON's range, a stray byte) costs only itself: the rest is read, and the problem said.
// A file larger than `maximumFileSize` is not read at all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/failure_reason.h"

namespace bramwick {

class Settings {
  public:
    // Larger settings files are refused (a million history records take about 170 MB).
    static constexpr std::int64_t maximumFileSize = 256LL << 20;
    // The key of the long list.
    static constexpr const char* listKey = "cleanupLog";

    // A store over `file`. Nothing is read until the first access.
    explicit Settings(std::string file);
    // Waits for the writes still queued.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The process-wide store at <config>/bramwick/settings.json.
    static Settings& standard();
    static std::string standardPath();

    const std::string& path() const { return path_; }

    // The settings: every key but the long list.
    std::optional<nlohmann::json> value(std::string_view key) const;
    // Only a JSON integer counts (a text "30" or the number 30.5 does not).
    std::optional<std::int64_t> integer(std::string_view key) const;
    // Any JSON number.
    std::optional<double> number(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    bool contains(std::string_view key) const;

    // Sets or removes a key: at once in memory, and saved. Saved before the call returns, with
    // the reason when it could not be, unless writes go in the background (below): then the
    // call returns at once with what `unsaved` says, and the outcome is told to those following
    // the writes.
    [[nodiscard]] FailureReason set(const std::string& key, nlohmann::json value);
    [[nodiscard]] FailureReason remove(const std::string& key);
    // For a program whose caller must never wait on the disk (the window's thread).
    void setWritesInBackground(bool background);

    // The long list as it is stored now, once this program's own changes are written (setting
    // `listKey` replaces it whole; `value` never reads it): its JSON
    // text (none when there is none) and the entries the journal adds to it (oldest first, each
    // the JSON text of one entry, each once). Read from the file when asked, never kept.
    struct StoredList {
        std::optional<std::string> text;
        std::vector<std::string> added;
    };
    StoredList list();
    // Puts an entry (the compact JSON text of an object) in front of the list, in the
    // background: the caller never waits on the file.
    void addToList(const std::string& entry);
    // Replaces the list, in the background, with what `rewrite` makes of the list as stored
    // at that moment (its text, "[]" when there is none, with the journal's entries in front):
    // for a list whose damaged entries were kept elsewhere. `rewrite` runs on the writer's
    // thread and returns the list's new JSON text.
    void rewriteList(std::function<std::string(const std::string& stored)> rewrite);

    // Waits until every change made so far is saved (or its save failed): in the journal,
    // flushed to the disk. What `unsaved` says then.
    [[nodiscard]] FailureReason flush();
    // Waits until every change made so far is folded into the settings file as well, as the end
    // of a program must, so that what reads the file alone finds it there.
    [[nodiscard]] FailureReason settle();

    // Called after a key changed, on the thread that changed it.
    using Observer = std::function<void(const std::string& key)>;
    std::size_t subscribe(Observer observer);
    // Called after each write made in the background, on the writer's thread, with why it
    // failed (none when it succeeded). Never called once `unsubscribe` has returned.
    using WriteObserver = std::function<void(const std::optional<std::string>& problem)>;
    std::size_t subscribeToWrites(WriteObserver observer);
    void unsubscribe(std::size_t token);

    // Why the file could not be read whole at load, if it could not (what was kept is read).
    [[nodiscard]] FailureReason loadProblem() const;
    // Why the values in memory are not all saved: the reason the last save failed, until a save
    // succeeds. A save writes the changes not saved before it too.
    [[nodiscard]] FailureReason unsaved() const;

  private:
    // One queued change: a journal line, or a rewrite of the list.
    struct Change {
        std::string line;
        std::function<std::string(const std::string&)> rewrite;
    };

    void load() const;
    [[nodiscard]] FailureReason change(const std::string& key, Change change);
    void queue(Change change);
    // Appends the changes to the journal and folds the journal into the file, under the lock.
    // Why the changes are not saved, if they are not (a fold that fails leaves them saved in
    // the journal, and is tried again by the next write).
    [[nodiscard]] FailureReason write(std::vector<Change> changes,
                                      const std::function<void()>& journalled = {});
    [[nodiscard]] FailureReason
    fold(const std::string& target,
         std::vector<std::function<std::string(const std::string&)>>& rewrites);
    void notify(const std::string& key);
    void writeInBackground();

    std::string path_;
    mutable std::shared_mutex mutex_;
    mutable bool loaded_ = false;
    mutable nlohmann::json document_ = nlohmann::json::object();
    mutable std::optional<std::string> loadProblem_;
    std::optional<std::string> unsaved_;
    std::atomic<bool> background_ = false;
    // Held across every write, so this program's writes never overlap.
    std::mutex writeMutex_;
    // Changes a write could not save, saved with the next one.
    std::vector<Change> failed_;
    bool temporariesChecked_ = false;

    // The background writer: changes queued and written, counted, so `flush` knows its own.
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::vector<Change> pending_;
    std::uint64_t queued_ = 0;
    std::uint64_t journalled_ = 0; // saved
    std::uint64_t written_ = 0;    // and folded
    bool stopping_ = false;
    std::thread writer_;

    std::mutex observersMutex_;
    std::map<std::size_t, Observer> observers_;
    std::size_t nextToken_ = 1;
    // Held while they are called, so that `unsubscribe` waits for a call under way.
    std::mutex writeObserversMutex_;
    std::map<std::size_t, WriteObserver> writeObservers_;
};

} // namespace bramwick
