/*
 * Keeps a map of settings in memory in step with the page's string storage. The constructor reads
 * the storage once and sorts the prefixed entries into decoded values and unreadable names; from
 * then on lookups are answered from memory alone. A change goes to the map first and to the
 * storage second. mutex_ guards the map, the unreadable names and the refusal text, and it is not
 * recursive: write takes it for both setters, while erase and refused expect their caller to hold
 * it.
 */
#include "platform/page_store.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

constexpr std::string_view kInt = "int:";
constexpr std::string_view kFloat = "float:";

// std::bit_cast, which the browser toolchain's library does not have yet.
std::uint32_t bitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
float floatOf(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

bool startsWith(std::string_view text, std::string_view head) {
    // substr stops at the end of the text, so one shorter than the head compares unequal instead
    // of reading out of range.
    return text.substr(0, head.size()) == head;
}

// Digits only, all of them used: "12x", " 12" and "" do not read.
template <class T>
std::optional<T> parseWhole(std::string_view text, int base) {
    if (text.empty() || text.front() == '+' || text.front() == ' ') return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that is no digit, hence the check of the end; a
    // number too large for T is an error, so "int:2147483648" reads as nothing. A leading minus is
    // accepted when T is signed.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string shown(const std::string& text) {
    constexpr std::size_t kMax = 40;
    return "\"" + (text.size() > kMax ? text.substr(0, kMax) + "..." : text) + "\"";
}

}  // namespace

std::string PageSettingsStore::encode(const Value& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return std::string(kInt) + std::to_string(*i);
    // Eight hex digits and the terminating zero. 1.0f has the bits 3f800000 and is stored as
    // "float:3f800000".
    char bits[9];
    std::snprintf(bits, sizeof bits, "%08x", bitsOf(std::get<float>(value)));
    return std::string(kFloat) + bits;
}

std::optional<SettingsStore::Value> PageSettingsStore::decode(const std::string& text) {
    const std::string_view t = text;
    if (startsWith(t, kInt)) {
        if (auto v = parseWhole<std::int32_t>(t.substr(kInt.size()), 10)) return Value{*v};
        return std::nullopt;
    }
    // The length must be exact, as encode pads with zeros: 6 characters of head and 8 digits make
    // 14, so "float:3f8" does not read.
    if (startsWith(t, kFloat) && t.size() == kFloat.size() + 8 && t[kFloat.size()] != '-') {
        if (auto v = parseWhole<std::uint32_t>(t.substr(kFloat.size()), 16))
            return Value{floatOf(*v)};
    }
    return std::nullopt;
}

PageSettingsStore::PageSettingsStore(std::shared_ptr<PageStorage> storage, NoticeSink notice)
    : SettingsStore(true), storage_(std::move(storage)), notice_(std::move(notice)) {
    const std::string_view prefix = kPrefix;
    std::string damaged;
    int damagedCount = 0;
    for (const auto& [entry, text] : storage_->entries()) {
        if (!startsWith(entry, prefix)) continue;
        if (auto value = decode(text)) {
            values_[entry.substr(prefix.size())] = *value;
        } else {
            unreadable_.insert(entry.substr(prefix.size()));
            // The count is tested before it goes up, so the first entry gets no comma in front.
            damaged += (damagedCount++ ? ", " : "") + shown(entry) + " = " + shown(text);
        }
    }
    if (damagedCount > 0 && notice_)
        notice_("shoe-runner: " + std::to_string(damagedCount) + " saved entr" +
                (damagedCount == 1 ? "y" : "ies") +
                " in the page's storage cannot be read and are left as they are; the game uses "
                "its defaults for them: " +
                damaged);
    // A storage that is full (or read-only) still gives back what it holds: the progress and the
    // purchases are played with, and only the saving is said to fail.
    const std::string probe = "shoe-runner-probe";
    if (storage_->set(probe, probe)) {
        storage_->remove(probe);
    } else {
        // With this text set, refused returns at once, so later failed writes do not repeat the
        // notice.
        refusal_ = "the page's storage refuses to keep anything (full or switched off)";
        if (notice_)
            notice_("shoe-runner: " + refusal_ +
                    "; the saved progress is played with, but what is made from now on is lost "
                    "when the page closes");
    }
}

void PageSettingsStore::refused(const std::string& key) {
    // Only the first refusal is recorded and told. The sink runs while mutex_ is held, so it must
    // not call back into this store.
    if (!refusal_.empty()) return;
    refusal_ = "the page's storage refused to keep \"" + key + "\" (full or switched off)";
    if (notice_)
        notice_("shoe-runner: " + refusal_ +
                "; progress made from now on is lost when the page closes");
}

std::string PageSettingsStore::saveProblem() const {
    std::lock_guard lock(mutex_);
    return refusal_;
}

void PageSettingsStore::write(const std::string& key, const Value& value) {
    std::lock_guard lock(mutex_);
    // Memory is updated before the storage is asked, so a refused value can still be read back
    // during this session.
    values_[key] = value;
    unreadable_.erase(key);
    if (!storage_->set(kPrefix + key, encode(value))) refused(key);
    noteChange();
}

void PageSettingsStore::erase(const std::string& key) {
    values_.erase(key);
    unreadable_.erase(key);
    // The storage is asked even when the map has no such key, since an unreadable entry exists
    // only there.
    if (!storage_->remove(kPrefix + key)) refused(key);
    noteChange();
}

std::int32_t PageSettingsStore::getInt(const std::string& key, std::int32_t defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // A key saved as the other type gives the default, without conversion, although hasKey is true
    // for it.
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return defaultValue;
}

float PageSettingsStore::getFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

void PageSettingsStore::setInt(const std::string& key, std::int32_t value) { write(key, value); }
void PageSettingsStore::setFloat(const std::string& key, float value) { write(key, value); }

bool PageSettingsStore::hasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

bool PageSettingsStore::holdsUnreadable(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // For such a key hasKey is false; this is how it differs from one that was never saved.
    return unreadable_.count(key) != 0;
}

void PageSettingsStore::deleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    erase(key);
}

void PageSettingsStore::deleteKeys(const std::vector<std::string>& keys) {
    std::lock_guard lock(mutex_);
    // One lock covers the whole list, so other threads see none or all of the keys gone. Calling
    // deleteKey here would lock mutex_ twice.
    for (const auto& key : keys) erase(key);
}

std::map<std::string, SettingsStore::Value> PageSettingsStore::all() const {
    std::lock_guard lock(mutex_);
    // A copy made under the lock, which later changes do not reach; unreadable entries are not in
    // it.
    return values_;
}

}  // namespace engine
