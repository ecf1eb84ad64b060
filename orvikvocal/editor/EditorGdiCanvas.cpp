#include "orvikvocal/editor/EditorGdiCanvas.h"

#include "orvikvocal/editor/EditorScale.h"

namespace orvik {

namespace {

COLORREF toColorRef(Rgb colour) noexcept { return RGB(colour.r, colour.g, colour.b); }

RECT toRect(const PixelRect& box) noexcept { return {box.left, box.top, box.right, box.bottom}; }

// Selects a GDI object for the lifetime of the scope, then restores the
// previous one and deletes this one (a deselected object can be deleted).
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object, bool owned = true) noexcept
        : dc(dc), object(object), owned(owned), previous(object != nullptr ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelection() {
        if (previous != nullptr) SelectObject(dc, previous);
        if (owned && object != nullptr) DeleteObject(object);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;
    bool ok() const noexcept { return object != nullptr && previous != nullptr; }

private:
    HDC dc;
    HGDIOBJ object;
    bool owned;
    HGDIOBJ previous;
};

// Whether painting into `dc` reaches every pixel of the w x h window, i.e. its
// clip region is the one whole rectangle.
bool coversWholeWindow(HDC dc, int32_t w, int32_t h) noexcept {
    RECT clip{};
    return GetClipBox(dc, &clip) == SIMPLEREGION && clip.left <= 0 && clip.top <= 0 && clip.right >= w &&
           clip.bottom >= h;
}

}  // namespace

void GdiCanvas::flushPixels() noexcept {
    if (runLength == 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = runLength;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, runX, runY, static_cast<DWORD>(runLength), 1, 0, 0, 0, 1, run, &info, DIB_RGB_COLORS);
    runLength = 0;
}

void GdiCanvas::fillRect(const PixelRect& box, Rgb colour) noexcept {
    flushPixels();
    HBRUSH brush = CreateSolidBrush(toColorRef(colour));
    if (brush == nullptr) return;
    const RECT rect = toRect(box);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void GdiCanvas::outlineRoundRect(const PixelRect& box, int32_t cornerWidth, int32_t cornerHeight, int32_t penWidth,
                                 Rgb colour) noexcept {
    flushPixels();
    ScopedSelection pen(dc, CreatePen(PS_SOLID, penWidth, toColorRef(colour)));
    ScopedSelection hollow(dc, GetStockObject(NULL_BRUSH), false);
    if (pen.ok() && hollow.ok()) RoundRect(dc, box.left, box.top, box.right, box.bottom, cornerWidth, cornerHeight);
}

void GdiCanvas::fillEllipse(const PixelRect& box, Rgb colour) noexcept {
    flushPixels();
    ScopedSelection pen(dc, CreatePen(PS_SOLID, 1, toColorRef(colour)));
    ScopedSelection brush(dc, CreateSolidBrush(toColorRef(colour)));
    if (pen.ok() && brush.ok()) Ellipse(dc, box.left, box.top, box.right, box.bottom);
}

void GdiCanvas::setPixel(int32_t x, int32_t y, Rgb colour) noexcept {
    if (runLength == kMaxRun || (runLength > 0 && (y != runY || x != runX + runLength))) flushPixels();
    if (runLength == 0) {
        runX = x;
        runY = y;
    }
    run[runLength++] = (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
}

void GdiCanvas::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, Rgb colour) noexcept {
    flushPixels();
    ScopedSelection pen(dc, CreatePen(PS_SOLID, penWidth, toColorRef(colour)));
    if (!pen.ok()) return;
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void GdiCanvas::text(const char16_t* text, const PixelRect& box, const FontSpec& font, Rgb colour) noexcept {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");
    flushPixels();
    ScopedSelection selected(dc, CreateFontW(font.height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                             DEFAULT_PITCH | FF_DONTCARE, reinterpret_cast<const wchar_t*>(font.face)));
    if (!selected.ok()) return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, toColorRef(colour));
    RECT rect = toRect(box);
    DrawTextW(dc, reinterpret_cast<const wchar_t*>(text), -1, &rect, DT_CENTER | DT_TOP | DT_SINGLELINE);
}

void paintEditorWindow(HDC windowDc, EditorState& state) noexcept {
    const PixelSize size = editorPixelSize(state);
    const int32_t w = size.width;
    const int32_t h = size.height;
    HDC memoryDc = CreateCompatibleDC(windowDc);
    if (memoryDc == nullptr) return;
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, w, h);
    if (bitmap != nullptr) {
        HGDIOBJ previousBitmap = SelectObject(memoryDc, bitmap);
        if (previousBitmap != nullptr) {
            bool changed = false;
            {
                GdiCanvas canvas(memoryDc);  // sets its last pixels when it ends
                changed = paintEditorPicture(state, canvas);
            }
            BitBlt(windowDc, 0, 0, w, h, memoryDc, 0, 0, SRCCOPY);
            // A paint of part of the window (an exposure) that brought new
            // values left the rest showing the old ones: paint all of it again.
            if (changed && !coversWholeWindow(windowDc, w, h)) InvalidateRect(WindowFromDC(windowDc), nullptr, FALSE);
            SelectObject(memoryDc, previousBitmap);
        }
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
}

}  // namespace orvik
