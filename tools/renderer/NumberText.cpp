/*
 * Reads finite numbers out of text and compares names, by byte rules that take no account of the
 * locale. Both parsers drop surrounding blanks, then one leading plus, and hand the rest to
 * std::from_chars; they differ in whether other text may follow the number.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace render {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// from_chars accepts no leading '+', which people type for gains ("+3").
std::string_view withoutPlus(std::string_view text) {
    // "+-3" keeps its plus so that from_chars rejects it, rather than reading it as -3.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

// Bytes outside A to Z pass unchanged, so accented letters match only in the same case.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
    text = withoutPlus(trimmed(text));
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The isfinite test is needed because from_chars also accepts "inf" and "nan".
    if (error != std::errc() || next != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> leadingNumber(std::string_view text) {
    text = withoutPlus(trimmed(text));
    double value = 0.0;
    auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || next == text.data() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace render
