// The persisted key-value settings store: 32-bit integers and floats under string keys.
//
// One value per key: a key holding an int reads as the default when read as a float, and the
// other way round. A write is visible to every later read at once. Implementations are safe to
// call from any thread (the consent flow writes from an SDK thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class SettingsStore {
public:
    using Value = std::variant<std::int32_t, float>;
    virtual ~SettingsStore() = default;

    virtual std::int32_t getInt(const std::string& key, std::int32_t defaultValue) const = 0;
    virtual float getFloat(const std::string& key, float defaultValue) const = 0;
    virtual void setInt(const std::string& key, std::int32_t value) = 0;
    virtual void setFloat(const std::string& key, float value) = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    // Something is stored under `key` that does not read as a value (damaged, or written by
    // another program): the key reads as absent, but it was written once. Writing or deleting the
    // key replaces or removes it.
    virtual bool holdsUnreadable(const std::string& /*key*/) const { return false; }
    virtual void deleteKey(const std::string& key) = 0;
    // Delete many keys at once (one transaction where the back end has them).
    virtual void deleteKeys(const std::vector<std::string>& keys) = 0;
    // Every key with its value, sorted by key.
    virtual std::map<std::string, Value> all() const = 0;
    // Why progress is not being kept (the last write did not reach the disk, or the store is in
    // memory in place of a file it could not open); empty while everything is saved.
    virtual std::string saveProblem() const { return {}; }
    // Moves with every write and delete (from any thread), so that a reader of `all()` can tell
    // that nothing has changed without copying it; none for a back end that does not count.
    std::optional<std::uint64_t> changeCount() const {
        if (!countsChanges_) return std::nullopt;
        return changes_.load(std::memory_order_acquire);
    }

protected:
    // A back end that calls noteChange() after every write and delete says so at construction.
    explicit SettingsStore(bool countsChanges = false) : countsChanges_(countsChanges) {}
    void noteChange() { changes_.fetch_add(1, std::memory_order_acq_rel); }

private:
    const bool countsChanges_;
    std::atomic<std::uint64_t> changes_{0};
};

class MemorySettingsStore : public SettingsStore {
public:
    MemorySettingsStore() : SettingsStore(true) {}
    // A store in memory standing in for a file store that could not be opened: `saveProblem`
    // says why nothing is kept.
    explicit MemorySettingsStore(std::string saveProblem)
        : SettingsStore(true), saveProblem_(std::move(saveProblem)) {}
    std::int32_t getInt(const std::string& key, std::int32_t defaultValue) const override;
    float getFloat(const std::string& key, float defaultValue) const override;
    void setInt(const std::string& key, std::int32_t value) override;
    void setFloat(const std::string& key, float value) override;
    bool hasKey(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    void deleteKeys(const std::vector<std::string>& keys) override;
    std::map<std::string, Value> all() const override;
    std::string saveProblem() const override { return saveProblem_; }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Value> values_;
    const std::string saveProblem_;
};

// The file store on SQLite (WAL journal, each write one transaction).
class SqliteSettingsStore : public SettingsStore {
public:
    struct OpenResult {
        std::unique_ptr<SqliteSettingsStore> store;  // empty on failure
        std::string error;                           // why it failed
        std::string notice;                 // set when a damaged or foreign file was moved aside
        std::vector<std::string> warnings;  // one line per row that reads as its default
    };
    // Open or create the store file at `path` (its folder is created). A damaged file, or a file
    // that is not ours, is moved aside to a new name (never overwritten or deleted) and a fresh
    // store is started; `notice` then names the old and the new path.
    static OpenResult open(const std::string& path);
    // The default folder: $XDG_DATA_HOME/shoe-runner, else ~/.local/share/shoe-runner.
    static std::string defaultDirectory();
    static constexpr const char* fileName = "settings.db";

    ~SqliteSettingsStore() override;
    std::int32_t getInt(const std::string& key, std::int32_t defaultValue) const override;
    float getFloat(const std::string& key, float defaultValue) const override;
    void setInt(const std::string& key, std::int32_t value) override;
    void setFloat(const std::string& key, float value) override;
    bool hasKey(const std::string& key) const override;
    bool holdsUnreadable(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    void deleteKeys(const std::vector<std::string>& keys) override;
    std::map<std::string, Value> all() const override;
    std::string saveProblem() const override;

private:
    struct Impl;
    explicit SqliteSettingsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
