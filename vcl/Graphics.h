// Graphics: colours, the GDI drawing objects (font, pen, brush), the canvas
// that draws on a device context, and the pictures (bitmap, icon, picture
// holder). Wraps GDI: HFONT/HPEN/HBRUSH made on demand from the objects'
// attributes, an HDC that a canvas owns or borrows, 24-bit top-down DIB
// sections for bitmaps, HICON for icons. BMP files are read and written
// here; JPEG lives in Jpeg.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/HandleOwners.h"

class TStream;

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------
struct TPoint {
    LONG X = 0;
    LONG Y = 0;
    TPoint() = default;
    TPoint(LONG x, LONG y) : X(x), Y(y) {}
    TPoint(const POINT& p) : X(p.x), Y(p.y) {}
    operator POINT() const { return POINT{X, Y}; }
    bool operator==(const TPoint& o) const { return X == o.X && Y == o.Y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

// Right and Bottom are exclusive, as in GDI.
struct TRect {
    LONG Left = 0;
    LONG Top = 0;
    LONG Right = 0;
    LONG Bottom = 0;
    TRect() = default;
    TRect(LONG l, LONG t, LONG r, LONG b) : Left(l), Top(t), Right(r), Bottom(b) {}
    TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
    operator RECT() const { return RECT{Left, Top, Right, Bottom}; }
    LONG Width() const { return Right - Left; }
    LONG Height() const { return Bottom - Top; }
    TPoint TopLeft() const { return TPoint(Left, Top); }
    TPoint BottomRight() const { return TPoint(Right, Bottom); }
    bool operator==(const TRect& o) const {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

using TSize = SIZE;

inline TPoint Point(LONG x, LONG y) { return TPoint(x, y); }
inline TRect Rect(LONG left, LONG top, LONG right, LONG bottom) { return TRect(left, top, right, bottom); }
inline TRect Bounds(LONG left, LONG top, LONG width, LONG height) {
    return TRect(left, top, left + width, top + height);
}

// ---------------------------------------------------------------------------
// Colours: red in the low byte (a COLORREF); negative values name system
// colours (0x80000000 | COLOR_xxx), resolved by ColorToRGB.
// ---------------------------------------------------------------------------
using TColor = int32_t;

constexpr TColor SystemColor(int index) {
    return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);

// No colour (a transparent key that draws opaque), and "the default".
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// A system colour becomes its current RGB value; every other value is
// returned unchanged.
TColor ColorToRGB(TColor color);

// The clXxx identifiers (as form streams write them) and back.
bool ColorToIdent(TColor color, AnsiString& ident);
bool IdentToColor(const AnsiString& ident, TColor& color);
// The character-set names that form texts write for Font.Charset
// ("DEFAULT_CHARSET", "ANSI_CHARSET", ...), case-insensitive.
bool IdentToCharset(const AnsiString& ident, int& charset);
// An identifier, or "$00BBGGRR"; StringToColor also takes decimal and raises
// EConvertError for anything else.
AnsiString ColorToString(TColor color);
TColor StringToColor(const AnsiString& text);

// ---------------------------------------------------------------------------
// Drawing objects
// ---------------------------------------------------------------------------

// The base of font, pen and brush: a change notification and a lock for
// objects that several threads may touch.
class TGraphicsObject : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TGraphicsObject();
    ~TGraphicsObject() override;
    TGraphicsObject(const TGraphicsObject&) = delete;
    TGraphicsObject& operator=(const TGraphicsObject&) = delete;

    TNotifyEvent OnChange;

    void Lock();
    void Unlock();

protected:
    // Drops the cached GDI handle and fires OnChange. Listeners (a canvas)
    // deselect the old handle before anything asks for a new one.
    virtual void Changed();

private:
    CRITICAL_SECTION lock_;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
const TEnumInfo& EnumInfoOf(TFontStyle);
const TEnumInfo& EnumInfoOf(TFontPitch);

// The largest font that forms may ask for: a character 1000 pixels high (or
// wide) is already taller than most screens, while the font mapper takes
// ever longer for larger ones. In points: 10 inches.
const int MaxFontHeight = 1000;
const int MaxFontSize = 720;

// A logical font. Height is in pixels (negative: character height without
// internal leading), kept within -MaxFontHeight .. MaxFontHeight; Size is in
// points at the screen's pixels per inch.
class TFont : public TGraphicsObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TFont();
    ~TFont() override;

    void Assign(TPersistent* source) override;

    AnsiString Name() const { return name_; }
    void SetName(const AnsiString& value);
    int Height() const { return height_; }
    void SetHeight(int value);
    int Size() const;
    void SetSize(int value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles value);
    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset value);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch value);
    int PixelsPerInch() const { return pixelsPerInch_; }

    // The font handle, made on first use and owned by this object.
    HFONT Handle();

protected:
    void Changed() override;

private:
    AnsiString name_ = "MS Sans Serif";
    int height_;
    TColor color_ = clWindowText;
    TFontStyles style_;
    TFontCharset charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = fpDefault;
    int pixelsPerInch_;
    TGdiObject<HFONT> handle_;

    static void Publish(TClassInfo& info);
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// The raster operations of the pen (SetROP2), in the class library's order.
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
const TEnumInfo& EnumInfoOf(TPenStyle);
const TEnumInfo& EnumInfoOf(TPenMode);

class TPen : public TGraphicsObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TPen() = default;
    ~TPen() override;

    void Assign(TPersistent* source) override;

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    int Width() const { return width_; }
    void SetWidth(int value);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle value);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode value);

    HPEN Handle();

protected:
    void Changed() override;

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
    TGdiObject<HPEN> handle_;

    static void Publish(TClassInfo& info);
};

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
const TEnumInfo& EnumInfoOf(TBrushStyle);

class TBitmap;

class TBrush : public TGraphicsObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TBrush() = default;
    ~TBrush() override;

    void Assign(TPersistent* source) override;

    TColor Color() const { return color_; }
    void SetColor(TColor value);  // also makes the style solid when it was clear
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle value);
    // A pattern bitmap (not owned: the caller keeps it alive while the brush
    // uses it); a pattern brush takes precedence over Style and Color.
    TBitmap* Bitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* value);

    HBRUSH Handle();

protected:
    void Changed() override;

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
    HBRUSH handle_ = nullptr;  // owned_'s, or a stock brush
    TGdiObject<HBRUSH> owned_;

    static void Publish(TClassInfo& info);
};

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------
class TGraphic;

using TCopyMode = DWORD;  // a ternary raster operation
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmWhiteness = WHITENESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmPatCopy = PATCOPY;

// Draws on a device context with its Pen, Brush and Font. The handle is
// borrowed (SetHandle: the canvas never frees it) or made by a descendant
// (CreateHandle/FreeHandle). The canvas selects its objects into the DC on
// demand and puts the DC's original objects back before it lets the DC go,
// so a borrowed DC returns to its owner as it came and no object is deleted
// while selected.
class TCanvas : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The device context, made by CreateHandle when there is none, with the
    // canvas's pen, brush and font selected for direct GDI calls.
    HDC Handle();
    // Lends dc to the canvas (null lets the current one go).
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return dc_ != nullptr; }

    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* value) { font_->Assign(value); }
    TPen* Pen() const { return pen_.get(); }
    void SetPen(TPen* value) { pen_->Assign(value); }
    TBrush* Brush() const { return brush_.get(); }
    void SetBrush(TBrush* value) { brush_->Assign(value); }
    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode value) { copyMode_ = value; }

    TPoint PenPos();
    void SetPenPos(const TPoint& value) { MoveTo(value.X, value.Y); }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const TPoint* points, int count);
    void Polyline(std::initializer_list<TPoint> points) {
        Polyline(points.begin(), static_cast<int>(points.size()));
    }
    void Polygon(const TPoint* points, int count);
    void Polygon(std::initializer_list<TPoint> points) {
        Polygon(points.begin(), static_cast<int>(points.size()));
    }
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // Counter-clockwise arc of the ellipse bounded by (x1, y1, x2, y2) from
    // the ray through (x3, y3) to the ray through (x4, y4).
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void FillRect(const TRect& r);   // with the brush
    void FrameRect(const TRect& r);  // one pixel wide, with the brush
    void DrawFocusRect(const TRect& r);

    void TextOut(int x, int y, const AnsiString& text);
    // Text clipped to r; the background is filled unless the brush is clear.
    void TextRect(const TRect& r, int x, int y, const AnsiString& text);
    TSize TextExtent(const AnsiString& text);
    int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
    int TextHeight(const AnsiString& text) { return TextExtent(text).cy; }

    // Graphics at their own size (a transparent graphic leaves its key
    // colour out), stretched into a rectangle, and raw copies between
    // canvases with CopyMode.
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& r, TGraphic* graphic);
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);

    TColor Pixels(int x, int y);
    void SetPixels(int x, int y, TColor color);
    TRect ClipRect();

    // Deselects pen, brush and font so that the next drawing selects them
    // afresh (after the DC was used behind the canvas's back).
    void Refresh();

    // Serialises drawing from several threads; counts nesting.
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return lockCount_; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Descendants that own a DC make it here (calling SetHandle) and let it
    // go in FreeHandle (after SetHandle(nullptr)).
    virtual void CreateHandle() {}
    HDC CurrentHandle() const { return dc_; }  // null when there is none
    virtual void Changing();
    virtual void Changed();

    enum : unsigned { csHandleValid = 1, csFontValid = 2, csPenValid = 4, csBrushValid = 8 };
    // Makes sure the DC exists and the listed objects are selected.
    void RequiredState(unsigned state);
    void DeselectHandles();

private:
    void FontChanged(TObject* sender);
    void PenChanged(TObject* sender);
    void BrushChanged(TObject* sender);
    void SelectFont();
    void SelectPen();
    void SelectBrush();

    HDC dc_ = nullptr;
    unsigned state_ = 0;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    // The DC's own objects, put back when the canvas lets the DC go.
    TSelectedObject fontSelection_;
    TSelectedObject penSelection_;
    TSelectedObject brushSelection_;
    TCopyMode copyMode_ = cmSrcCopy;
    CRITICAL_SECTION lock_;
    int lockCount_ = 0;
};

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

// A picture of some format. Drawn through a canvas; loaded and saved as the
// bytes of its file format.
class TGraphic : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);

    // Format errors raise EInvalidGraphic.
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName);

    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }

    TNotifyEvent OnChange;

    // Draws the graphic stretched into r (the canvas calls this).
    virtual void Draw(TCanvas* canvas, const TRect& r) = 0;

protected:
    virtual void Changed();

private:
    bool transparent_ = false;
    bool modified_ = false;
};

using TGraphicFactory = TGraphic* (*)();

// The largest picture that the loaders decode. Pictures come from the
// user's data folder: a forged header of a few bytes must not make a loader
// allocate and fill gigabytes.
const int MaxPictureSide = 16384;
const int64_t MaxPicturePixels = int64_t(8192) * 8192;
// False for a picture larger than the limits above (or of no size).
bool PictureSizeAllowed(int64_t width, int64_t height);

enum TTransparentMode { tmAuto, tmFixed };
const TEnumInfo& EnumInfoOf(TTransparentMode);
enum TBitmapHandleType { bmDIB, bmDDB };

// A bitmap: a 24-bit top-down DIB section (rows padded to 4 bytes, bytes
// blue, green, red), or, when Monochrome, a 1-bit device-dependent bitmap
// (whose blits follow GDI's mask rules: the source's background colour
// becomes white). Resizing keeps the top-left content; new pixels take the
// canvas brush colour (white by default).
class TBitmap : public TGraphic {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TBitmap();
    ~TBitmap() override;

    void Assign(TPersistent* source) override;

    bool Empty() const override { return !handle_ && !pending_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int value) override { SetSize(value, height_); }
    void SetHeight(int value) override { SetSize(width_, value); }
    void SetSize(int width, int height);

    // The canvas draws straight into the bitmap.
    TCanvas* Canvas();

    // The bitmap handle for GDI calls. Asking for it lets the canvas's DC
    // release the bitmap, so the caller may select it into its own DC.
    HBITMAP Handle();
    // Takes ownership of bitmap (its pixels are copied into this bitmap's
    // format and the handle is deleted).
    void SetHandle(HBITMAP bitmap);
    // Hands the handle over to the caller; the bitmap becomes empty.
    HBITMAP ReleaseHandle();
    TBitmapHandleType HandleType() const { return monochrome_ ? bmDDB : bmDIB; }

    bool Monochrome() const { return monochrome_; }
    void SetMonochrome(bool value);

    // The key colour of transparent drawing: the bottom-left pixel (tmAuto)
    // or a fixed colour; setting it switches to tmFixed.
    TColor TransparentColor();
    void SetTransparentColor(TColor value);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode value);

    // Row y (0 = top) of a 24-bit bitmap: Width × 3 bytes, blue first.
    uint8_t* ScanLine(int y);
    int RowStride() const { return (width_ * 3 + 3) & ~3; }

    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // A BMP file image (with its file header), and a packed DIB as bitmap
    // resources hold it (no file header): uncompressed, masked (16 and 32
    // bits) or run-length encoded (8 and 4 bits). Malformed data and
    // pictures beyond the size limit raise EInvalidGraphic and leave the
    // bitmap as it was.
    void LoadFromBytes(const uint8_t* data, size_t size);
    void LoadFromDib(const uint8_t* data, size_t size);
    std::vector<uint8_t> SaveToBytes();
    void LoadFromResourceName(HINSTANCE instance, const AnsiString& name);

    // Where the first pixel lies in the coordinates the canvas draws in:
    // (0, 0), unless the bitmap holds only part of a larger picture (the
    // part of a control that a paint shows), whose own coordinates its
    // canvas then keeps. Draw copies the pixels from there.
    TPoint Origin() const { return origin_; }
    void SetOrigin(const TPoint& value);

    void Draw(TCanvas* canvas, const TRect& r) override;

    // Changed is public for the canvas's change notification.
    void Changed() override;

protected:
    void DefineProperties(TFiler* filer) override;

private:
    class TBitmapCanvas;
    friend class TBitmapCanvas;

    // Replaces the image with a new one of the given size and kind; keeps
    // what fits of the old picture.
    void NewImage(int width, int height, bool monochrome);
    void FreeContext();
    HDC CanvasDC();
    // A packed DIB; its pixels start pixelOffset bytes in, or (0) right
    // after the colour table.
    void LoadDibImage(const uint8_t* data, size_t size, size_t pixelOffset);
    // Makes the GDI image of a loaded picture that has not been drawn yet.
    void Realize();
    void ReadData(TStream* stream);
    void WriteData(TStream* stream);

    // A loaded picture is kept as its file's pixels until it is first
    // drawn, read or changed: a 1-bit mask that only gave a window its
    // shape would otherwise hold 24 times its size for nothing.
    struct TPendingImage {
        std::vector<uint8_t> info;  // BITMAPINFO: header, masks, colour table
        std::vector<uint8_t> pixels;
    };

    TGdiObject<HBITMAP> handle_;
    std::unique_ptr<TPendingImage> pending_;
    uint8_t* bits_ = nullptr;  // DIB sections only
    int width_ = 0;
    int height_ = 0;
    bool monochrome_ = false;
    TTransparentMode transparentMode_ = tmAuto;
    TColor transparentColor_ = clDefault;
    TPoint origin_{0, 0};
    std::unique_ptr<TBitmapCanvas> canvas_;
};

// Transparent blit between device contexts: draws the block src of the
// source DC, stretched to dest, on dc, leaving the destination where the
// source has the colour key. Used by TBitmap's transparent drawing and by
// the control library's TransparentStretchBlit, which starts from a bitmap.
void TransparentStretchFromDC(HDC dc, const TRect& dest, HDC source, const TRect& src, COLORREF key);

// An icon (HICON). Loads .ico files (the entry that best fits the system's
// icon size) and icon resources; always drawn transparent.
class TIcon : public TGraphic {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TIcon();
    ~TIcon() override;

    void Assign(TPersistent* source) override;

    bool Empty() const override { return !handle_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // An icon's size comes from its image.
    void SetWidth(int) override;
    void SetHeight(int) override;
    void SetTransparent(bool) override {}

    HICON Handle() const { return handle_.Get(); }
    // Takes ownership of icon.
    void SetHandle(HICON icon);
    HICON ReleaseHandle();

    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void LoadFromBytes(const uint8_t* data, size_t size);
    void LoadFromResourceName(HINSTANCE instance, const AnsiString& name);

    void Draw(TCanvas* canvas, const TRect& r) override;

private:
    void Reset(TIconHandle icon, std::vector<uint8_t> file);

    TIconHandle handle_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> file_;  // the .ico bytes it came from, for saving
};

// Holds one graphic of any kind (owned). Files are loaded by extension
// (.bmp, .jpg/.jpeg, .ico); streams and form data by their content.
class TPicture : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    void Assign(TPersistent* source) override;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Stores a copy of value (null empties the picture).
    void SetGraphic(TGraphic* value);
    // The graphic as a bitmap: any other graphic is replaced by an empty
    // bitmap first.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* value) { SetGraphic(value); }

    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Unknown extensions raise EInvalidGraphic "Unknown picture file
    // extension (.xyz)"; unknown content "Unknown picture format".
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName);
    void LoadFromStream(TStream* stream);
    void LoadFromBytes(const uint8_t* data, size_t size);

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;
    void DefineProperties(TFiler* filer) override;
    virtual void Changed(TObject* sender);

private:
    void Replace(std::unique_ptr<TGraphic> graphic);
    void ReadData(TStream* stream);
    void WriteData(TStream* stream);

    std::unique_ptr<TGraphic> graphic_;
};

// The screen's vertical pixels per inch.
int ScreenPixelsPerInch();
