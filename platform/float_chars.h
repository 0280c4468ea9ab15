// std::from_chars and std::to_chars for float, where the standard library has them; the browser
// toolchain's libc++ (clang 14) has only the integer ones, and gets the same behaviour from the C
// library here: no leading blanks or '+', no hex form, the whole shortest round-trip text.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace engine {

#if defined(__cpp_lib_to_chars) || !defined(_LIBCPP_VERSION)

inline std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}
inline std::to_chars_result floatToChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}

#else

inline std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    const std::string text(first, last);
    if (text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '\n' || text[0] == '+' ||
        text.find_first_of("xX") != std::string::npos)
        return {first, std::errc::invalid_argument};
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = v;
    return {stop, std::errc()};
}

inline std::to_chars_result floatToChars(char* first, char* last, float value) {
    char buf[48];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value || digits == 9) break;
    }
    const std::size_t n = std::strlen(buf);
    if (n > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, n);
    return {first + n, std::errc()};
}

#endif

}  // namespace engine
