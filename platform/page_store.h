// The browser's save store: the settings kept as entries of the page's string storage
// (localStorage), one entry a key, written through on every change.
//
// Entry "shoe-runner/KEY" holds "int:N" (decimal) or "float:XXXXXXXX" (the float's bits in hex,
// so that -0 and NaN payloads come back as they were). Entries outside the prefix belong to
// other pages of the same site and are never touched. An entry under the prefix that does not
// read as a value (damaged, or written by something else) reads as absent, so the game sees its
// default; it is named in one notice when the store opens and left as it is, until the game
// writes or deletes that key itself.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings_store.h"

namespace engine {

// The page's synchronous string storage, as localStorage offers it.
class PageStorage {
public:
    virtual ~PageStorage() = default;
    // Every entry, keys and values as UTF-8.
    virtual std::vector<std::pair<std::string, std::string>> entries() const = 0;
    // False when the page refuses the write (storage full or switched off).
    virtual bool set(const std::string& key, const std::string& value) = 0;
    virtual bool remove(const std::string& key) = 0;
};

class PageSettingsStore : public SettingsStore {
public:
    static constexpr const char* kPrefix = "shoe-runner/";
    using NoticeSink = std::function<void(const std::string& line)>;

    // Reads every entry of ours. Damaged entries go to `notice` as one line. A storage that
    // refuses writes from the start (full) is still read; a write the page refuses keeps the value
    // for this session; either goes to `notice` once.
    PageSettingsStore(std::shared_ptr<PageStorage> storage, NoticeSink notice);

    std::int32_t getInt(const std::string& key, std::int32_t defaultValue) const override;
    float getFloat(const std::string& key, float defaultValue) const override;
    void setInt(const std::string& key, std::int32_t value) override;
    void setFloat(const std::string& key, float value) override;
    bool hasKey(const std::string& key) const override;
    bool holdsUnreadable(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    void deleteKeys(const std::vector<std::string>& keys) override;
    std::map<std::string, Value> all() const override;
    // Set once the page has refused a write: from then on progress is kept for this visit only.
    std::string saveProblem() const override;

    // The entry text of a value, and the value of an entry text (none when it does not read).
    static std::string encode(const Value& value);
    static std::optional<Value> decode(const std::string& text);

private:
    void write(const std::string& key, const Value& value);
    void erase(const std::string& key);
    void refused(const std::string& key);

    mutable std::mutex mutex_;
    std::shared_ptr<PageStorage> storage_;
    NoticeSink notice_;
    std::map<std::string, Value> values_;
    std::set<std::string> unreadable_;  // our entries that do not read as a value
    std::string refusal_;               // the first refused write
};

}  // namespace engine
