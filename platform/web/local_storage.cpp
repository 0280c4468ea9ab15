#include "platform/web/local_storage.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

namespace {

// Strings from the page come back in memory from malloc, owned by the caller; null for none.
// Every call catches what the storage throws (switched off, full, a sandboxed frame).
// clang-format off
// Readable is enough: a full storage still holds the saved progress (the store says that its
// writes fail).
EM_JS(int, shoe_storage_usable, (), {
    try {
        localStorage.getItem("shoe-runner-probe");
        return 1;
    } catch (e) {
        return 0;
    }
});
EM_JS(int, shoe_storage_count, (), {
    try { return localStorage.length; } catch (e) { return 0; }
});
EM_JS(char*, shoe_storage_key, (int index), {
    try {
        const key = localStorage.key(index);
        if (key === null) return 0;
        const size = lengthBytesUTF8(key) + 1;
        const out = _malloc(size);
        stringToUTF8(key, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});
EM_JS(char*, shoe_storage_get, (const char* key), {
    try {
        const value = localStorage.getItem(UTF8ToString(key));
        if (value === null) return 0;
        const size = lengthBytesUTF8(value) + 1;
        const out = _malloc(size);
        stringToUTF8(value, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});
EM_JS(int, shoe_storage_set, (const char* key, const char* value), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});
EM_JS(int, shoe_storage_remove, (const char* key), {
    try {
        localStorage.removeItem(UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

std::string take(char* text) {
    // Null becomes an empty string, and freeing null is harmless, so callers need no check.
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

class LocalStorage : public engine::PageStorage {
public:
    std::vector<std::pair<std::string, std::string>> entries() const override {
        std::vector<std::pair<std::string, std::string>> out;
        const int n = shoe_storage_count();
        for (int i = 0; i < n; ++i) {
            char* key = shoe_storage_key(i);
            // Null if the storage shrank since the count, or if the read threw; the index is
            // skipped.
            if (!key) continue;
            // Must come before take(key), which frees the buffer this call reads. A null value
            // still yields a pair, with empty text.
            char* value = shoe_storage_get(key);
            std::string k = take(key);
            out.emplace_back(std::move(k), take(value));
        }
        return out;
    }
    bool set(const std::string& key, const std::string& value) override {
        return shoe_storage_set(key.c_str(), value.c_str()) != 0;
    }
    bool remove(const std::string& key) override { return shoe_storage_remove(key.c_str()) != 0; }
};

}  // namespace

namespace engine::web {

std::shared_ptr<PageStorage> openLocalStorage() {
    // Callers get null when the probe fails and must check for it.
    if (!shoe_storage_usable()) return nullptr;
    return std::make_shared<LocalStorage>();
}

}  // namespace engine::web
