// HandleOwners: move-only owners of Win32 handles, one type per kind of
// handle (GDI objects, icons, cursors, image lists, device contexts with their
// selections, saved states and paint cycles, kernel handles, find handles,
// mapped views, loaded libraries, registry keys). Each frees its handle on
// every path; a default-made or moved-from owner holds nothing.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <utility>

// ---------------------------------------------------------------------------
// Handles freed by one call
// ---------------------------------------------------------------------------

// Owns one handle of the kind that Traits describes:
//   Traits::Handle    the handle type (a pointer or a handle number; its
//                     zero value owns nothing)
//   Traits::Valid(h)  whether h needs freeing (false for the kind's failure
//                     values, so a failed call's result can be held as is)
//   Traits::Free(h)   frees h
template <typename Traits>
class TUniqueHandle {
public:
    using Handle = typename Traits::Handle;

    TUniqueHandle() = default;
    explicit TUniqueHandle(Handle handle) : handle_(handle) {}
    ~TUniqueHandle() { Reset(); }
    TUniqueHandle(TUniqueHandle&& other) noexcept : handle_(other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;

    Handle Get() const { return handle_; }
    explicit operator bool() const { return Traits::Valid(handle_); }

    // Hands the handle to the caller; the owner then holds nothing.
    Handle Release() { return std::exchange(handle_, Handle()); }
    // Holds handle from now on and frees the one held before (unless it is
    // the same handle).
    void Reset(Handle handle = Handle()) {
        Handle old = std::exchange(handle_, handle);
        if (old != handle && Traits::Valid(old)) Traits::Free(old);
    }

private:
    Handle handle_ = Handle();
};

template <typename T>
struct TGdiObjectTraits {
    using Handle = T;
    static bool Valid(T handle) { return handle != nullptr; }
    static void Free(T handle) { DeleteObject(handle); }
};

// A pen, brush, font, bitmap, region or palette (DeleteObject). Declare it
// before the selection that puts it into a DC, so that the DC lets it go
// before it is deleted.
template <typename T>
using TGdiObject = TUniqueHandle<TGdiObjectTraits<T>>;

struct TIconTraits {
    using Handle = HICON;
    static bool Valid(HICON handle) { return handle != nullptr; }
    static void Free(HICON handle) { DestroyIcon(handle); }
};
// An icon made or loaded for this program (DestroyIcon); not for shared
// icons (LR_SHARED, LoadIcon).
using TIconHandle = TUniqueHandle<TIconTraits>;

struct TMenuTraits {
    using Handle = HMENU;
    static bool Valid(HMENU handle) { return handle != nullptr; }
    static void Free(HMENU handle) { DestroyMenu(handle); }
};
// A menu made by CreatePopupMenu that no window or other menu holds.
using TMenuHandle = TUniqueHandle<TMenuTraits>;

struct TCursorTraits {
    using Handle = HCURSOR;
    static bool Valid(HCURSOR handle) { return handle != nullptr; }
    static void Free(HCURSOR handle) { DestroyCursor(handle); }
};
// A cursor made or loaded for this program (DestroyCursor); not for shared
// cursors (LR_SHARED, LoadCursor).
using TCursorHandle = TUniqueHandle<TCursorTraits>;

struct TImageListTraits {
    using Handle = HIMAGELIST;
    static bool Valid(HIMAGELIST handle) { return handle != nullptr; }
    static void Free(HIMAGELIST handle) { ImageList_Destroy(handle); }
};
using TImageListHandle = TUniqueHandle<TImageListTraits>;

// Kernel calls fail with null (OpenProcess, CreateFileMapping) or with
// INVALID_HANDLE_VALUE (CreateFile, FindFirstFile, snapshots): neither is
// freed.
inline bool IsKernelHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

struct TKernelHandleTraits {
    using Handle = HANDLE;
    static bool Valid(HANDLE handle) { return IsKernelHandle(handle); }
    static void Free(HANDLE handle) { CloseHandle(handle); }
};
// A file, mapping, thread, process, event or snapshot (CloseHandle).
using TKernelHandle = TUniqueHandle<TKernelHandleTraits>;

struct TFindHandleTraits {
    using Handle = HANDLE;
    static bool Valid(HANDLE handle) { return IsKernelHandle(handle); }
    static void Free(HANDLE handle) { ::FindClose(handle); }
};
// A FindFirstFile search (FindClose).
using TFindHandle = TUniqueHandle<TFindHandleTraits>;

struct TFileViewTraits {
    using Handle = void*;
    static bool Valid(void* view) { return view != nullptr; }
    static void Free(void* view) { UnmapViewOfFile(view); }
};
// A view of a file mapping (UnmapViewOfFile); the mapping has its own owner.
using TFileView = TUniqueHandle<TFileViewTraits>;

struct TLibraryHandleTraits {
    using Handle = HMODULE;
    static bool Valid(HMODULE module) { return module != nullptr; }
    static void Free(HMODULE module) { FreeLibrary(module); }
};
// A module loaded with LoadLibrary or LoadLibraryEx (FreeLibrary); not for
// GetModuleHandle's results, which are not counted.
using TLibraryHandle = TUniqueHandle<TLibraryHandleTraits>;

struct TRegistryKeyTraits {
    using Handle = HKEY;
    static bool Valid(HKEY key) { return key != nullptr; }
    static void Free(HKEY key) { RegCloseKey(key); }
};
// A key opened or created by RegOpenKeyEx or RegCreateKeyEx (RegCloseKey).
using TRegistryKey = TUniqueHandle<TRegistryKeyTraits>;

// ---------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------

struct TDeviceDCTraits {
    using Handle = HDC;
    static bool Valid(HDC dc) { return dc != nullptr; }
    static void Free(HDC dc) { DeleteDC(dc); }
};
// A DC made for a device by CreateDC (DeleteDC), such as the "DISPLAY"
// driver's.
using TDeviceDC = TUniqueHandle<TDeviceDCTraits>;

// A memory DC (CreateCompatibleDC, DeleteDC). Put a bitmap into it with a
// TSelectedObject declared after it, so that the bitmap is let go first.
class TMemoryDC {
public:
    TMemoryDC() = default;
    // A DC compatible with compatible's device (null: the screen). Raises
    // EOutOfResources when the system makes none.
    explicit TMemoryDC(HDC compatible);
    ~TMemoryDC() { Reset(); }
    TMemoryDC(TMemoryDC&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
    TMemoryDC& operator=(TMemoryDC&& other) noexcept;
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;

    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    // Deletes the DC now.
    void Reset();

private:
    HDC dc_ = nullptr;
};

// The DC of a window's client area, or of the screen, borrowed from the
// system (GetDC, ReleaseDC).
class TWindowDC {
public:
    TWindowDC() = default;
    // The client-area DC of wnd; HWND_DESKTOP (null) gives the screen's.
    // Raises EOutOfResources when the system gives none.
    explicit TWindowDC(HWND wnd);
    // The DC of wnd's whole window, non-client area included (GetWindowDC).
    // Raises as above.
    static TWindowDC OfWholeWindow(HWND wnd);
    // A DC of wnd as GetDCEx gives it for clip and flags (DCX_CACHE,
    // DCX_LOCKWINDOWUPDATE and so on). Raises as above.
    static TWindowDC WithFlags(HWND wnd, HRGN clip, DWORD flags);
    ~TWindowDC() { Reset(); }
    TWindowDC(TWindowDC&& other) noexcept
        : wnd_(std::exchange(other.wnd_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
    TWindowDC& operator=(TWindowDC&& other) noexcept;
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC Get() const { return dc_; }
    HWND Window() const { return wnd_; }
    explicit operator bool() const { return dc_ != nullptr; }
    // Gives the DC back now.
    void Reset();

private:
    // Holds dc, given by the system's functionName for wnd; raises naming
    // that function when there is none.
    TWindowDC(HWND wnd, HDC dc, const char* functionName);

    HWND wnd_ = nullptr;
    HDC dc_ = nullptr;
};

// One paint cycle of a window (BeginPaint, EndPaint). EndPaint follows
// every BeginPaint, even one that gave no DC.
class TPaintDC {
public:
    TPaintDC() = default;
    // BeginPaint fills paint_, so it runs once paint_ is initialised.
    explicit TPaintDC(HWND wnd) : wnd_(wnd) { dc_ = BeginPaint(wnd, &paint_); }
    ~TPaintDC() { Reset(); }
    TPaintDC(TPaintDC&& other) noexcept
        : wnd_(std::exchange(other.wnd_, nullptr)),
          dc_(std::exchange(other.dc_, nullptr)),
          paint_(other.paint_) {}
    TPaintDC& operator=(TPaintDC&& other) noexcept;
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;

    HDC Get() const { return dc_; }
    const PAINTSTRUCT& Info() const { return paint_; }
    // Ends the paint cycle now.
    void Reset();

private:
    HWND wnd_ = nullptr;
    HDC dc_ = nullptr;
    PAINTSTRUCT paint_ = {};
};

// A pen, brush, font or bitmap selected into a DC; the object of that kind
// that the DC held before goes back in at the end (not for regions, which
// SelectObject copies rather than selects).
class TSelectedObject {
public:
    TSelectedObject() = default;
    TSelectedObject(HDC dc, HGDIOBJ object) { Select(dc, object); }
    ~TSelectedObject() { Reset(); }
    TSelectedObject(TSelectedObject&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
    TSelectedObject& operator=(TSelectedObject&& other) noexcept;
    TSelectedObject(const TSelectedObject&) = delete;
    TSelectedObject& operator=(const TSelectedObject&) = delete;

    // Selects object into dc. Until Reset, further selections (into the
    // same DC) keep the object that the first one replaced for putting back.
    void Select(HDC dc, HGDIOBJ object);
    // The object put back at the end (null when nothing was selected).
    HGDIOBJ Previous() const { return previous_; }
    // Puts the previous object back now.
    void Reset();

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// A DC's state (objects, colours, modes, clipping, origins) saved for a
// scope and restored at its end (SaveDC, RestoreDC).
class TSavedDC {
public:
    TSavedDC() = default;
    explicit TSavedDC(HDC dc) : dc_(dc), index_(SaveDC(dc)) {}
    ~TSavedDC() { Reset(); }
    TSavedDC(TSavedDC&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), index_(std::exchange(other.index_, 0)) {}
    TSavedDC& operator=(TSavedDC&& other) noexcept;
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

    // Restores the saved state now.
    void Reset();

private:
    HDC dc_ = nullptr;
    int index_ = 0;  // SaveDC's answer; 0 when nothing was saved
};
