#include "orvikvocal/editor/EditorScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "orvikvocal/editor/EditorWindow.h"

namespace orvik {

namespace {

// Leading and trailing blanks allowed, nothing else around the number.
template <typename Number>
bool parseWhole(const char* text, Number& number) noexcept {
    if (text == nullptr) return false;
    const char* first = text;
    const char* last = text + std::strlen(text);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (first != last && blank(*first)) ++first;
    while (last != first && blank(last[-1])) --last;
    if (first != last && *first == '+') ++first;  // from_chars takes no plus sign
    const std::from_chars_result result = std::from_chars(first, last, number);
    return result.ec == std::errc() && result.ptr == last;
}

}  // namespace

int32_t scaledLength(int32_t units, double scale) noexcept {
    return static_cast<int32_t>(std::lround(static_cast<double>(units) * scale));
}

PixelSize editorPixelSize(const EditorState& state) noexcept {
    return {scaledLength(state.width, state.scale), scaledLength(state.height, state.scale)};
}

bool applyEditorScale(EditorState& state, double scale, ScaleSource source) noexcept {
    if (!std::isfinite(scale) || !(scale > 0.0)) return false;
    if (source == ScaleSource::windowSystem && state.scaleFromHost) return false;
    if (source == ScaleSource::host) state.scaleFromHost = true;
    const double clamped = std::clamp(scale, kMinEditorScale, kMaxEditorScale);
    if (clamped == state.scale) return true;
    const PixelSize before = editorPixelSize(state);
    state.scale = clamped;
    if (state.window != nullptr) {
        // The host's frame first: a window painted while its parent is still the old size
        // loses what the parent clips away.
        const PixelSize after = editorPixelSize(state);
        if (after != before && state.host != nullptr) state.host->requestEditorSize(after.width, after.height);
        resizeEditorWindow(state);
    }
    return true;
}

double scaleFromXftDpi(const char* text) noexcept {
    double dpi = 0.0;
    if (!parseWhole(text, dpi) || !std::isfinite(dpi) || !(dpi > 0.0)) return 0.0;
    return dpi / kUnscaledDpi;
}

double scaleFromGdkScale(const char* text) noexcept {
    int32_t factor = 0;
    if (!parseWhole(text, factor) || factor < 1) return 0.0;
    return factor;
}

}  // namespace orvik
