/*
 * Keeps settings in one map in memory and writes no file. Every method holds the same mutex while
 * it touches the map, and each change ends in noteChange().
 */
#include "platform/settings_store.h"

namespace engine {

std::int32_t MemorySettingsStore::getInt(const std::string& key, std::int32_t defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // No conversion between types: after setFloat("x", 2.0f), getInt("x", 7) returns 7.
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return defaultValue;
}

float MemorySettingsStore::getFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

void MemorySettingsStore::setInt(const std::string& key, std::int32_t value) {
    std::lock_guard lock(mutex_);
    // Replaces the type along with the value, so a former float key now reads as the default in
    // getFloat.
    values_[key] = value;
    noteChange();
}

void MemorySettingsStore::setFloat(const std::string& key, float value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    noteChange();
}

bool MemorySettingsStore::hasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

void MemorySettingsStore::deleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
    noteChange();
}

void MemorySettingsStore::deleteKeys(const std::vector<std::string>& keys) {
    std::lock_guard lock(mutex_);
    // One lock spans the batch, so no reader sees it half deleted; absent keys are skipped.
    for (const auto& k : keys) values_.erase(k);
    noteChange();
}

std::map<std::string, SettingsStore::Value> MemorySettingsStore::all() const {
    std::lock_guard lock(mutex_);
    // The copy is made before the lock is released.
    return values_;
}

}  // namespace engine
