/*
 * Turns knob values into display words and typed text back into values. Parsing narrows a
 * begin/end range over the caller's text without copying it: outer spaces go first, then GOLD is
 * tried, then a percent or plus sign is dropped and the rest must be a number.
 */
#include "orvikvocal/plugin/KnobText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "orvikvocal/engine/VocalEngine.h"

namespace orvik {

namespace {

bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Only the text is raised to capitals, so word must already be in capitals.
bool equalsIgnoringCase(const char* begin, const char* end, const char* word) noexcept {
    const size_t length = std::strlen(word);
    if (static_cast<size_t>(end - begin) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = begin[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace

const char* knobDisplayText(float value) noexcept {
    if (isHomePosition(value)) return "GOLD";
    return value > kKnobHome ? "more" : "less";
}

bool knobValueFromText(const char* text, float& value) noexcept {
    if (text == nullptr) return false;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && isSpace(*begin)) ++begin;
    while (end > begin && isSpace(end[-1])) --end;
    if (equalsIgnoringCase(begin, end, "GOLD")) {
        value = kKnobHome;
        return true;
    }
    bool percent = false;
    if (end > begin && end[-1] == '%') {
        percent = true;
        --end;
        while (end > begin && isSpace(end[-1])) --end;
    }
    if (begin < end && *begin == '+') ++begin;  // from_chars takes no plus sign
    float number = 0.0f;
    // from_chars ignores the locale, so "0.7" reads the same under a decimal comma.
    const auto [last, error] = std::from_chars(begin, end, number, std::chars_format::general);
    // The whole range must be used, so "0.7x" fails at the x. from_chars accepts "inf" and "nan";
    // isfinite refuses them.
    if (error != std::errc() || last != end || begin == end || !std::isfinite(number)) return false;
    // Divided before clamping: "70%" gives 0.7, where clamping first would give 0.01.
    if (percent) number /= 100.0f;
    value = number < 0.0f ? 0.0f : (number > 1.0f ? 1.0f : number);
    return true;
}

}  // namespace orvik
