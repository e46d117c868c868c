// HandleOwners: the device-context owners' out-of-line parts.
#include "vcl/HandleOwners.h"

#include "vcl/SysUtils.h"

// --- TMemoryDC ----------------------------------------------------------------

TMemoryDC::TMemoryDC(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {
    // Raises when the system gives no DC, so a TMemoryDC built from a DC always holds one; only
    // the default-made or moved-from owner is empty.
    if (!dc_) RaiseOutOfResources("CreateCompatibleDC");
}

TMemoryDC& TMemoryDC::operator=(TMemoryDC&& other) noexcept {
    if (this != &other) {
        // Deletes this owner's own DC before taking the other's. The self-check keeps self-move
        // from deleting the DC it is about to keep.
        Reset();
        dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
}

void TMemoryDC::Reset() {
    if (HDC dc = std::exchange(dc_, nullptr)) DeleteDC(dc);
}

// --- TWindowDC ----------------------------------------------------------------

TWindowDC::TWindowDC(HWND wnd) : TWindowDC(wnd, GetDC(wnd), "GetDC") {}

// Every way of getting a window DC ends here; a null DC raises with the name of the call that
// failed.
TWindowDC::TWindowDC(HWND wnd, HDC dc, const char* functionName) : wnd_(wnd), dc_(dc) {
    if (!dc_) RaiseOutOfResources(functionName);
}

TWindowDC TWindowDC::OfWholeWindow(HWND wnd) { return TWindowDC(wnd, GetWindowDC(wnd), "GetWindowDC"); }

TWindowDC TWindowDC::WithFlags(HWND wnd, HRGN clip, DWORD flags) {
    return TWindowDC(wnd, GetDCEx(wnd, clip, flags), "GetDCEx");
}

TWindowDC& TWindowDC::operator=(TWindowDC&& other) noexcept {
    if (this != &other) {
        Reset();
        wnd_ = std::exchange(other.wnd_, nullptr);
        dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
}

void TWindowDC::Reset() {
    // ReleaseDC needs the window the DC came from (null for the screen's DC), so the window is
    // taken together with the DC.
    HWND wnd = std::exchange(wnd_, nullptr);
    if (HDC dc = std::exchange(dc_, nullptr)) ReleaseDC(wnd, dc);
}

// --- TPaintDC -----------------------------------------------------------------

TPaintDC& TPaintDC::operator=(TPaintDC&& other) noexcept {
    if (this != &other) {
        Reset();
        wnd_ = std::exchange(other.wnd_, nullptr);
        dc_ = std::exchange(other.dc_, nullptr);
        // The paint info is copied, not exchanged; other's window is now null, so its Reset never
        // calls EndPaint with it.
        paint_ = other.paint_;
    }
    return *this;
}

void TPaintDC::Reset() {
    dc_ = nullptr;
    // EndPaint depends on the window, not the DC, so a BeginPaint that gave no DC is still ended.
    if (HWND wnd = std::exchange(wnd_, nullptr)) EndPaint(wnd, &paint_);
}

// --- TSelectedObject ----------------------------------------------------------

TSelectedObject& TSelectedObject::operator=(TSelectedObject&& other) noexcept {
    if (this != &other) {
        Reset();
        dc_ = std::exchange(other.dc_, nullptr);
        previous_ = std::exchange(other.previous_, nullptr);
    }
    return *this;
}

void TSelectedObject::Select(HDC dc, HGDIOBJ object) {
    HGDIOBJ previous = SelectObject(dc, object);
    // Only the first selection records what it replaced. Selecting pen A and then pen B keeps the
    // DC's original pen, not A, to put back.
    if (!previous_) {
        dc_ = dc;
        previous_ = previous;
    }
}

void TSelectedObject::Reset() {
    HDC dc = std::exchange(dc_, nullptr);
    if (HGDIOBJ previous = std::exchange(previous_, nullptr)) SelectObject(dc, previous);
}

// --- TSavedDC -----------------------------------------------------------------

TSavedDC& TSavedDC::operator=(TSavedDC&& other) noexcept {
    if (this != &other) {
        Reset();
        dc_ = std::exchange(other.dc_, nullptr);
        index_ = std::exchange(other.index_, 0);
    }
    return *this;
}

void TSavedDC::Reset() {
    HDC dc = std::exchange(dc_, nullptr);
    // Zero means nothing was saved (SaveDC failed, or the owner was moved from), so nothing is
    // restored.
    if (int index = std::exchange(index_, 0)) RestoreDC(dc, index);
}
