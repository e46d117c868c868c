// Graphics: colours, drawing objects, canvas, bitmaps, icons and pictures.
#include "vcl/Graphics.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "vcl/FormStreams.h"
#include "vcl/HandleOwners.h"
#include "vcl/Jpeg.h"
#include "vcl/Streams.h"

namespace {

// The header of a 24-bit top-down DIB of the given size.
BITMAPINFO Info24(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 of the pixel memory is the top row of the
    // picture; SaveToBytes turns the height positive again because files are stored bottom-up.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A new image: a 24-bit top-down DIB section, or a 1-bit DDB.
HBITMAP CreateImage(int width, int height, bool monochrome, uint8_t** bits) {
    *bits = nullptr;
    // Only the 24-bit branch gives pixel memory; a monochrome image leaves *bits null, which is
    // why ScanLine refuses monochrome bitmaps.
    HBITMAP bitmap;
    if (monochrome) {
        bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    } else {
        BITMAPINFO info = Info24(width, height);
        void* pixels = nullptr;
        // CreateDIBSection hands back a pointer to the section's pixels through `pixels`; the
        // pointer stays usable only while the returned HBITMAP lives, and it is stored in the
        // caller's bits_ alongside that handle.
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        *bits = static_cast<uint8_t*>(pixels);
    }
    // Failure in either branch raises at once, so callers never see a null handle from this
    // function.
    if (!bitmap) RaiseOutOfResources(monochrome ? "CreateBitmap" : "CreateDIBSection");
    return bitmap;
}

// Each table lists the value names in the enumeration's own order, so entry i names value i;
// EnumInfoOf hands the matching table out for each enumeration type.
const TEnumInfo fontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TEnumInfo fontPitchInfo{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
const TEnumInfo penStyleInfo{
    "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
const TEnumInfo penModeInfo{
    "TPenMode",
    {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
     "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"}};
const TEnumInfo brushStyleInfo{"TBrushStyle",
                               {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                "bsBDiagonal", "bsCross", "bsDiagCross"}};
const TEnumInfo transparentModeInfo{"TTransparentMode", {"tmAuto", "tmFixed"}};

// The raster operation of each TPenMode, in its order.
const int penModeRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                           R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                           R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                           R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
// Indexed by TPenStyle in the same order as penStyleInfo; psClear becomes PS_NULL, so a clear pen
// draws nothing.
const int penStyleGdi[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
// Hatch of each TBrushStyle from bsHorizontal on.
const int brushHatch[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};

struct ColorName {
    TColor Color;
    const char* Name;
};

// Both lookups below scan this table from the top and stop at the first match, so if two constants
// ever share a value the earlier name is the one ColorToIdent gives.
const ColorName colorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuText, "clMenuText"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// Little-endian reads from unaligned bytes: the bytes 0x34 0x12 give 0x1234, whatever the host's
// alignment rules.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The bytes from the stream's position to its end.
std::vector<uint8_t> ReadRest(TStream* stream, int64_t limit = -1) {
    // The count is measured from the current position, so a caller that has already read part of
    // the stream gets only what is left; a negative limit means no limit.
    int64_t count = stream->Size() - stream->Position();
    if (limit >= 0 && limit < count) count = limit;
    // A position past the end gives a negative count, which becomes an empty result rather than an
    // error.
    if (count < 0) count = 0;
    // ReadBuffer takes an int count, so anything above the int range is refused before the buffer
    // is allocated; for example Size 100, Position 40 and limit 20 reads 20 bytes.
    if (count > 0x7FFFFFFF) throw EInvalidGraphic("Picture data too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    if (count > 0) stream->ReadBuffer(bytes.data(), static_cast<int>(count));
    return bytes;
}

// Every damaged-bitmap path in the loaders ends here, so they all raise the same exception and
// message.
[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Expands run-length encoded pixels (8 or 4 bits) into the rows of an
// uncompressed 8-bit bottom-up picture, one palette index a byte. Writers
// may run a row on into its padding (the uncompressed rows are whole 32-bit
// words); those pixels are dropped. Pixels that the data jumps over keep
// index 0. Data that leaves the picture, or that ends before its
// end-of-picture code with rows missing, is damaged.
std::vector<uint8_t> ExpandRle(const uint8_t* data, size_t size, int width, int height, bool fourBits) {
    // Each output row is the width rounded up to whole 32-bit words, as an uncompressed 8-bit DIB
    // needs: width 10 gives a 12-byte stride.
    const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t(3);
    // The pixel count a row may reach, padding included: for width 10 that is 16 pixels at 4 bits
    // (8 pixels fill a 32-bit word) and 12 at 8 bits; runs may go that far, but only the first
    // `width` pixels are kept.
    const int padded = fourBits ? (width + 7) & ~7 : (width + 3) & ~3;
    // The output starts zeroed, which is what gives skipped pixels index 0; row y of it is the
    // y-th row from the bottom, since the picture stays bottom-up.
    std::vector<uint8_t> out(stride * static_cast<size_t>(height), 0);
    int x = 0;
    int y = 0;
    // Pixel i of a run or of literal bytes: 4-bit pixels alternate between
    // the high and the low half of their byte.
    auto put = [&](int count, auto pixel) {
        // Writing after the last row, or beyond the padded width, means the data leaves the
        // picture; x still advances over pixels between width and padded, so they are consumed but
        // dropped.
        if (y >= height || count > padded - x) InvalidBitmap();
        uint8_t* row = out.data() + stride * static_cast<size_t>(y);
        for (int i = 0; i < count; ++i, ++x)
            if (x < width) row[x] = pixel(i);
    };
    size_t pos = 0;
    for (;;) {
        // Fewer than two bytes left means no further code pair can be read.
        if (size - pos < 2) {
            // Some writers leave out the end code after the last row.
            if (pos == size && (y >= height || (y == height - 1 && x >= width))) return out;
            InvalidBitmap();
        }
        const uint8_t count = data[pos];
        const uint8_t code = data[pos + 1];
        pos += 2;
        // A non-zero first byte is an encoded run: `count` copies of the pixel in `code`; at 4
        // bits the two halves alternate, so count 5 with code 0x3A gives 3, A, 3, A, 3.
        if (count != 0) {
            if (fourBits)
                put(count, [code](int i) -> uint8_t { return i % 2 ? code & 0x0F : code >> 4; });
            else
                put(count, [code](int) { return code; });
            continue;
        }
        switch (code) {
            case 0:  // end of line
                // An end of line once all rows are used would step beyond the picture.
                if (y >= height) InvalidBitmap();
                x = 0;
                ++y;
                break;
            case 1:  // end of picture
                return out;
            // A jump moves by two unsigned byte offsets, so it can only go right and to later
            // rows; reaching y == height is allowed here, and any pixel written after it then
            // fails in put.
            case 2:  // jump right and up
                if (size - pos < 2) InvalidBitmap();
                x += data[pos];
                y += data[pos + 1];
                pos += 2;
                if (x > padded || y > height) InvalidBitmap();
                break;
            default: {  // code literal pixels, their bytes padded to 16 bits
                // The count of literal bytes: at 4 bits two pixels share a byte, so code 5 needs 3
                // bytes, and the stored run is rounded up to an even length, 4 here.
                const size_t bytes = fourBits ? (code + 1u) / 2 : code;
                const size_t stored = (bytes + 1) & ~size_t(1);
                // The literal run, padding included, must lie inside the data before any byte of
                // it is read.
                if (size - pos < stored) InvalidBitmap();
                const uint8_t* literal = data + pos;
                if (fourBits)
                    put(code, [literal](int i) -> uint8_t {
                        // Pixel i is in byte i / 2; an even i takes the high half and an odd i the
                        // low half.
                        return i % 2 ? literal[i / 2] & 0x0F : literal[i / 2] >> 4;
                    });
                else
                    put(code, [literal](int i) { return literal[i]; });
                pos += stored;
                break;
            }
        }
    }
}

}  // namespace

// The product is taken in 64 bits so huge sides cannot wrap; zero and negative sides are refused
// as well.
bool PictureSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide &&
           width * height <= MaxPicturePixels;
}

// ===========================================================================
// Colours
// ===========================================================================

TColor ColorToRGB(TColor color) {
    // A negative TColor holds a system colour: its low byte is the index passed to GetSysColor,
    // which gives the current system value; every other value is returned unchanged.
    if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
    return color;
}

// Linear search in colorNames; ident is left untouched when no entry matches.
bool ColorToIdent(TColor color, AnsiString& ident) {
    for (const ColorName& c : colorNames)
        if (c.Color == color) {
            ident = c.Name;
            return true;
        }
    return false;
}

// SameText makes the match case-insensitive, so "CLRED" finds clRed; color is left untouched on
// failure.
bool IdentToColor(const AnsiString& ident, TColor& color) {
    for (const ColorName& c : colorNames)
        if (SameText(ident, c.Name)) {
            color = c.Color;
            return true;
        }
    return false;
}

AnsiString ColorToString(TColor color) {
    AnsiString ident;
    if (ColorToIdent(color, ident)) return ident;
    // A colour with no name is written as "$" and eight hex digits, so system colours keep their
    // full 32-bit value.
    return "$" + IntToHex(color, 8);
}

TColor StringToColor(const AnsiString& text) {
    TColor color;
    if (IdentToColor(text, color)) return color;
    // Names are tried first; any other text goes to StrToInt, whose handling of bad input applies
    // here unchanged.
    return StrToInt(text);
}

int ScreenPixelsPerInch() {
    // The static is initialised once per process, on first use, so every later call, including
    // every new TFont, gets the value read at that moment even if the screen's setting changes
    // afterwards.
    static const int ppi = [] {
        TWindowDC screen(HWND_DESKTOP);
        return GetDeviceCaps(screen.Get(), LOGPIXELSY);
    }();
    return ppi;
}

// The overloads are picked by the argument's type alone; the value passed is never read.
const TEnumInfo& EnumInfoOf(TFontStyle) { return fontStyleInfo; }
const TEnumInfo& EnumInfoOf(TFontPitch) { return fontPitchInfo; }
const TEnumInfo& EnumInfoOf(TPenStyle) { return penStyleInfo; }
const TEnumInfo& EnumInfoOf(TPenMode) { return penModeInfo; }
const TEnumInfo& EnumInfoOf(TBrushStyle) { return brushStyleInfo; }
const TEnumInfo& EnumInfoOf(TTransparentMode) { return transparentModeInfo; }

// ===========================================================================
// TGraphicsObject
// ===========================================================================

const TClassInfo TGraphicsObject::ClassInfo{"TGraphicsObject", &TPersistent::ClassInfo};

// The critical section lives exactly as long as the object; Lock and Unlock only enter and leave
// it and keep no count.
TGraphicsObject::TGraphicsObject() { InitializeCriticalSection(&lock_); }
TGraphicsObject::~TGraphicsObject() { DeleteCriticalSection(&lock_); }
void TGraphicsObject::Lock() { EnterCriticalSection(&lock_); }
void TGraphicsObject::Unlock() { LeaveCriticalSection(&lock_); }

// The base only notifies; TFont, TPen and TBrush override Changed to take their cached handle away
// first.
void TGraphicsObject::Changed() {
    if (OnChange.Assigned()) OnChange(this);
}

// ===========================================================================
// TFont
// ===========================================================================

const TClassInfo TFont::ClassInfo{"TFont", &TGraphicsObject::ClassInfo, VirtualCreate<TFont>,
                                  &TFont::Publish};

namespace {

// A form asking for a larger font is refused.
const bool fontRanges = [] {
    // The registrations run during static initialisation, through the initialiser of fontRanges;
    // the limits are symmetric because a font height may be negative as well as positive.
    RegisterIntegerRange(&TFont::ClassInfo, "Height", -MaxFontHeight, MaxFontHeight);
    RegisterIntegerRange(&TFont::ClassInfo, "Size", -MaxFontSize, MaxFontSize);
    return true;
}();

}  // namespace

// Size is published but not stored: Height carries the same value in pixels, so only Height is
// written and Size is worked out from it on reading; Pitch is written only when it is not
// fpDefault.
void TFont::Publish(TClassInfo& info) {
    TPublisher<TFont> p(info);
    p.Prop<&TFont::Charset, &TFont::SetCharset>("Charset").Type("TFontCharset");
    p.Prop<&TFont::Color, &TFont::SetColor>("Color").Type("TColor");
    p.Prop<&TFont::Height, &TFont::SetHeight>("Height");
    p.Prop<&TFont::Name, &TFont::SetName>("Name").Type("TFontName");
    p.Prop<&TFont::Pitch, &TFont::SetPitch>("Pitch").Default(fpDefault);
    p.Prop<&TFont::Size, &TFont::SetSize>("Size").Stored(false);
    p.Prop<&TFont::Style, &TFont::SetStyle>("Style");
}

// The default is 8 points at the screen's resolution, negative so it is the character height: at
// 96 pixels an inch MulDiv(8, 96, 72) rounds 10.67 to 11, giving -11.
TFont::TFont() : pixelsPerInch_(ScreenPixelsPerInch()) { height_ = -MulDiv(8, pixelsPerInch_, 72); }

TFont::~TFont() = default;

void TFont::Changed() {
    // The old handle may still be selected in a canvas: the canvas lets it
    // go in its OnChange handler, so it is deleted only afterwards.
    TGdiObject<HFONT> old(std::move(handle_));
    // handle_ is empty from here on, so the next Handle() builds a font from the new fields.
    TGraphicsObject::Changed();
}

void TFont::Assign(TPersistent* source) {
    if (auto* font = dynamic_cast<TFont*>(source)) {
        if (font == this) return;
        name_ = font->name_;
        // The copy keeps the same size in points when the resolutions differ: a source height of
        // -16 at 96 pixels an inch is 12 points, which becomes -MulDiv(12, 120, 72) = -20 at 120.
        height_ = font->pixelsPerInch_ == pixelsPerInch_ ? font->height_
                                                         : -MulDiv(font->Size(), pixelsPerInch_, 72);
        color_ = font->color_;
        style_ = font->style_;
        charset_ = font->charset_;
        pitch_ = font->pitch_;
        // Changed runs once for the whole copy rather than once per field, so listeners see a
        // single change.
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TFont::SetName(const AnsiString& value) {
    // An empty name is ignored rather than stored, so the font always keeps some face name.
    if (value.empty() || value == name_) return;
    name_ = value;
    Changed();
}

void TFont::SetHeight(int value) {
    // Values outside the registered range are clamped, not refused, so SetHeight(100000) stores
    // MaxFontHeight.
    value = std::max(-MaxFontHeight, std::min(value, MaxFontHeight));
    if (value == height_) return;
    height_ = value;
    Changed();
}

// Points from pixels with the sign flipped: height -16 at 96 pixels an inch gives -MulDiv(-16, 72,
// 96) = 12; a positive height gives a negative size.
int TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }
// Going through SetHeight means the clamp and the no-change check apply to sizes too.
void TFont::SetSize(int value) { SetHeight(-MulDiv(value, pixelsPerInch_, 72)); }

void TFont::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    Changed();
}

void TFont::SetStyle(TFontStyles value) {
    if (value == style_) return;
    style_ = value;
    Changed();
}

// Case-insensitive lookup of the charset constant names; charset is left untouched when the name
// is unknown.
bool IdentToCharset(const AnsiString& ident, int& charset) {
    static const struct {
        const char* name;
        int value;
    } names[] = {
        {"ANSI_CHARSET", ANSI_CHARSET},
        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
        {"SYMBOL_CHARSET", SYMBOL_CHARSET},
        {"MAC_CHARSET", MAC_CHARSET},
        {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
        {"HANGEUL_CHARSET", HANGEUL_CHARSET},
        {"JOHAB_CHARSET", JOHAB_CHARSET},
        {"GB2312_CHARSET", GB2312_CHARSET},
        {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
        {"GREEK_CHARSET", GREEK_CHARSET},
        {"TURKISH_CHARSET", TURKISH_CHARSET},
        {"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET},
        {"HEBREW_CHARSET", HEBREW_CHARSET},
        {"ARABIC_CHARSET", ARABIC_CHARSET},
        {"BALTIC_CHARSET", BALTIC_CHARSET},
        {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
        {"THAI_CHARSET", THAI_CHARSET},
        {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
        {"OEM_CHARSET", OEM_CHARSET},
    };
    for (const auto& n : names) {
        if (SameText(ident, n.name)) {
            charset = n.value;
            return true;
        }
    }
    return false;
}

void TFont::SetCharset(TFontCharset value) {
    if (value == charset_) return;
    charset_ = value;
    Changed();
}

void TFont::SetPitch(TFontPitch value) {
    if (value == pitch_) return;
    pitch_ = value;
    Changed();
}

// The font is built lazily and cached until the next Changed takes handle_ away.
HFONT TFont::Handle() {
    if (!handle_) {
        // Indexed by TFontPitch in its declared order: fpDefault, fpVariable, fpFixed.
        static const BYTE pitches[] = {DEFAULT_PITCH, VARIABLE_PITCH, FIXED_PITCH};
        LOGFONTA lf{};
        lf.lfHeight = height_;
        lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = style_.Contains(fsItalic);
        lf.lfUnderline = style_.Contains(fsUnderline);
        lf.lfStrikeOut = style_.Contains(fsStrikeOut);
        lf.lfCharSet = charset_;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = pitches[pitch_];
        // lstrcpynA copies at most LF_FACESIZE characters including the terminator, so a longer
        // name is cut short rather than overrunning the field.
        lstrcpynA(lf.lfFaceName, name_.c_str(), LF_FACESIZE);
        handle_.Reset(CreateFontIndirectA(&lf));
        // On failure handle_ stays empty, so a later call tries again instead of returning a null
        // font.
        if (!handle_) RaiseOutOfResources("CreateFontIndirectA");
    }
    return handle_.Get();
}

// ===========================================================================
// TPen
// ===========================================================================

const TClassInfo TPen::ClassInfo{"TPen", &TGraphicsObject::ClassInfo, VirtualCreate<TPen>, &TPen::Publish};

void TPen::Publish(TClassInfo& info) {
    TPublisher<TPen> p(info);
    // The defaults listed here match the values a new pen holds, so unchanged properties are not
    // written to a form.
    p.Prop<&TPen::Color, &TPen::SetColor>("Color").Type("TColor").Default(clBlack);
    p.Prop<&TPen::Mode, &TPen::SetMode>("Mode").Default(pmCopy);
    p.Prop<&TPen::Style, &TPen::SetStyle>("Style").Default(psSolid);
    p.Prop<&TPen::Width, &TPen::SetWidth>("Width").Default(1);
}

TPen::~TPen() = default;

void TPen::Changed() {
    TGdiObject<HPEN> old(std::move(handle_));  // see TFont::Changed
    TGraphicsObject::Changed();
}

void TPen::Assign(TPersistent* source) {
    if (auto* pen = dynamic_cast<TPen*>(source)) {
        if (pen == this) return;
        color_ = pen->color_;
        width_ = pen->width_;
        style_ = pen->style_;
        mode_ = pen->mode_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    Changed();
}

void TPen::SetWidth(int value) {
    // Negative widths are ignored silently; width 0 is accepted.
    if (value == width_ || value < 0) return;
    width_ = value;
    Changed();
}

void TPen::SetStyle(TPenStyle value) {
    if (value == style_) return;
    style_ = value;
    Changed();
}

void TPen::SetMode(TPenMode value) {
    if (value == mode_) return;
    mode_ = value;
    Changed();
}

HPEN TPen::Handle() {
    if (!handle_) {
        // The colour is resolved at creation, so a system colour takes its value at that moment;
        // the pen mode is not part of the GDI pen, as the canvas applies it with SetROP2.
        handle_.Reset(CreatePen(penStyleGdi[style_], width_, static_cast<COLORREF>(ColorToRGB(color_))));
        if (!handle_) RaiseOutOfResources("CreatePen");
    }
    return handle_.Get();
}

// ===========================================================================
// TBrush
// ===========================================================================

const TClassInfo TBrush::ClassInfo{"TBrush", &TGraphicsObject::ClassInfo, VirtualCreate<TBrush>,
                                   &TBrush::Publish};

void TBrush::Publish(TClassInfo& info) {
    TPublisher<TBrush> p(info);
    p.Prop<&TBrush::Color, &TBrush::SetColor>("Color").Type("TColor").Default(clWhite);
    p.Prop<&TBrush::Style, &TBrush::SetStyle>("Style").Default(bsSolid);
}

TBrush::~TBrush() = default;

void TBrush::Changed() {
    // See TFont::Changed: the handle goes only after the listeners.
    TGdiObject<HBRUSH> old(std::move(owned_));
    handle_ = nullptr;
    TGraphicsObject::Changed();
}

void TBrush::Assign(TPersistent* source) {
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        if (brush == this) return;
        color_ = brush->color_;
        style_ = brush->style_;
        // Only the pointer is copied, so both brushes then refer to the same TBitmap object.
        bitmap_ = brush->bitmap_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor value) {
    // Setting any colour on a clear brush makes it solid, even the colour it already has: bsClear
    // with SetColor(clRed) gives a solid red brush.
    if (value == color_ && style_ != bsClear) return;
    color_ = value;
    if (style_ == bsClear) style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (value == style_) return;
    style_ = value;
    Changed();
}

void TBrush::SetBitmap(TBitmap* value) {
    if (value == bitmap_) return;
    bitmap_ = value;
    Changed();
}

// The choice goes: a non-empty bitmap gives a pattern brush, then bsClear the stock null brush,
// then a solid or hatched brush in the current colour.
HBRUSH TBrush::Handle() {
    if (!handle_) {
        COLORREF rgb = static_cast<COLORREF>(ColorToRGB(color_));
        const char* maker;
        if (bitmap_ && !bitmap_->Empty()) {
            maker = "CreatePatternBrush";
            // Asking the bitmap for its handle also lets go of the bitmap's canvas DC, so the
            // bitmap is not left selected there while the brush uses it.
            owned_.Reset(CreatePatternBrush(bitmap_->Handle()));
            handle_ = owned_.Get();
        } else if (style_ == bsClear) {
            maker = "GetStockObject";
            handle_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));  // shared: never deleted
        } else {
            maker = style_ == bsSolid ? "CreateSolidBrush" : "CreateHatchBrush";
            owned_.Reset(style_ == bsSolid ? CreateSolidBrush(rgb)
                                           : CreateHatchBrush(brushHatch[style_ - bsHorizontal], rgb));
            handle_ = owned_.Get();
        }
        // maker names the call that failed, so the error says which resource ran out.
        if (!handle_) RaiseOutOfResources(maker);
    }
    return handle_;
}

// ===========================================================================
// TCanvas
// ===========================================================================

const TClassInfo TCanvas::ClassInfo{"TCanvas", &TPersistent::ClassInfo};

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
    InitializeCriticalSection(&lock_);
    // Each tool's OnChange points at the canvas, so changing a pen, brush or font deselects it
    // from the DC before the tool deletes its old handle.
    font_->OnChange = TNotifyEvent::Of<&TCanvas::FontChanged>(this);
    pen_->OnChange = TNotifyEvent::Of<&TCanvas::PenChanged>(this);
    brush_->OnChange = TNotifyEvent::Of<&TCanvas::BrushChanged>(this);
}

TCanvas::~TCanvas() {
    // A descendant that owns its DC has freed it in its own destructor; a
    // borrowed DC gets its objects back.
    SetHandle(nullptr);
    DeleteCriticalSection(&lock_);
}

HDC TCanvas::Handle() {
    // Callers draw on the DC directly with the canvas's pen, brush and font.
    RequiredState(csHandleValid | csFontValid | csPenValid | csBrushValid);
    return dc_;
}

void TCanvas::SetHandle(HDC dc) {
    // Setting the same DC again changes nothing and keeps the tools selected.
    if (dc == dc_) return;
    if (dc_) {
        // The old DC gets its tools taken out before it is forgotten; state_ then drops every
        // valid flag.
        DeselectHandles();
        dc_ = nullptr;
        state_ = 0;
    }
    if (dc) {
        dc_ = dc;
        // A new DC starts with only the handle flag, so the pen, brush and font are selected
        // lazily by the next drawing call that needs them.
        state_ = csHandleValid;
    }
}

void TCanvas::DeselectHandles() {
    // Without a DC there is nothing selected; resetting each selection object is what the
    // destructor relies on to give a borrowed DC its objects back.
    if (!dc_) return;
    fontSelection_.Reset();
    penSelection_.Reset();
    brushSelection_.Reset();
    state_ &= ~(csFontValid | csPenValid | csBrushValid);
}

void TCanvas::RequiredState(unsigned state) {
    // Only the missing flags are worked on: with handle and pen valid, a request for handle, pen
    // and brush selects the brush alone.
    unsigned needed = state & ~state_;
    if (!needed) return;
    if (needed & csHandleValid) {
        // CreateHandle is virtual; a canvas that cannot get a DC leaves dc_ null, and drawing is
        // then refused with an exception.
        CreateHandle();
        if (!dc_) throw EInvalidOperation("Canvas does not allow drawing");
    }
    // Tools are selected in the fixed order font, pen, brush, and the flags are set together only
    // after all the selections have run.
    if (needed & csFontValid) SelectFont();
    if (needed & csPenValid) SelectPen();
    if (needed & csBrushValid) SelectBrush();
    state_ |= needed;
}

void TCanvas::SelectFont() {
    fontSelection_.Select(dc_, font_->Handle());
    // The text colour belongs with the font, so a font change also brings the colour back in on
    // reselection.
    SetTextColor(dc_, static_cast<COLORREF>(ColorToRGB(font_->Color())));
}

void TCanvas::SelectPen() {
    penSelection_.Select(dc_, pen_->Handle());
    // The pen mode becomes the DC's raster operation, indexed by TPenMode in the order of
    // penModeRop2.
    SetROP2(dc_, penModeRop2[pen_->Mode()]);
}

void TCanvas::SelectBrush() {
    HBRUSH brush = brush_->Handle();
    // UnrealizeObject resets the brush's origin so that a pattern or hatch lines up when the brush
    // is selected again.
    UnrealizeObject(brush);
    brushSelection_.Select(dc_, brush);
    SetBkColor(dc_, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
    // Only a solid brush makes text and hatch gaps opaque; hatched and clear brushes leave the
    // background showing.
    SetBkMode(dc_, brush_->Style() == bsSolid ? OPAQUE : TRANSPARENT);
}

void TCanvas::FontChanged(TObject*) {
    // The selection is dropped only when the font is actually in the DC; the next drawing call
    // that needs a font selects the new handle.
    if (state_ & csFontValid) {
        fontSelection_.Reset();
        state_ &= ~csFontValid;
    }
}

void TCanvas::PenChanged(TObject*) {
    if (state_ & csPenValid) {
        penSelection_.Reset();
        state_ &= ~csPenValid;
    }
}

void TCanvas::BrushChanged(TObject*) {
    if (state_ & csBrushValid) {
        brushSelection_.Reset();
        state_ &= ~csBrushValid;
    }
}

void TCanvas::Changing() {
    // Every drawing call raises OnChanging before it draws and OnChange after it, so a listener
    // can react on both sides of each operation.
    if (OnChanging.Assigned()) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange.Assigned()) OnChange(this);
}

TPoint TCanvas::PenPos() {
    // Reading or moving the pen position needs a DC but no tools.
    RequiredState(csHandleValid);
    POINT p{};
    GetCurrentPositionEx(dc_, &p);
    return p;
}

void TCanvas::MoveTo(int x, int y) {
    RequiredState(csHandleValid);
    MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    Changing();
    // Lines need the brush too, since its background colour and mode fill the gaps of styled pens.
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::LineTo(dc_, x, y);
    Changed();
}

void TCanvas::Polyline(const TPoint* points, int count) {
    // Empty point lists return before any event is raised.
    if (count <= 0) return;
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    // The points are copied into a POINT array, the form the GDI calls take.
    std::vector<POINT> pts(points, points + count);
    ::Polyline(dc_, pts.data(), count);
    Changed();
}

void TCanvas::Polygon(const TPoint* points, int count) {
    if (count <= 0) return;
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    std::vector<POINT> pts(points, points + count);
    ::Polygon(dc_, pts.data(), count);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Rectangle(dc_, x1, y1, x2, y2);
    Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::RoundRect(dc_, x1, y1, x2, y2, x3, y3);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Ellipse(dc_, x1, y1, x2, y2);
    Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Arc(dc_, x1, y1, x2, y2, x3, y3, x4, y4);
    Changed();
}

void TCanvas::FillRect(const TRect& r) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT rc = r;
    ::FillRect(dc_, &rc, brush_->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& r) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT rc = r;
    ::FrameRect(dc_, &rc, brush_->Handle());
    Changed();
}

// DrawFocusRect draws by inverting, so drawing the same rectangle a second time removes it.
void TCanvas::DrawFocusRect(const TRect& r) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT rc = r;
    ::DrawFocusRect(dc_, &rc);
    Changed();
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    ::TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
    // The pen position ends at the end of the text, so a following LineTo or TextOut goes on from
    // there.
    MoveTo(x + TextWidth(text), y);
    Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const AnsiString& text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    // Text is always clipped to the rectangle; unless the brush is clear the whole rectangle is
    // filled with the background colour behind it.
    UINT options = ETO_CLIPPED;
    if (brush_->Style() != bsClear) options |= ETO_OPAQUE;
    RECT rc = r;
    ::ExtTextOutA(dc_, x, y, options, &rc, text.data(), static_cast<UINT>(text.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const AnsiString& text) {
    RequiredState(csHandleValid | csFontValid);
    SIZE size{};
    GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

// A graphic is drawn at its own size by stretching it into a rectangle of exactly that size.
void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    Changing();
    // The brush colour is the background of monochrome pictures.
    RequiredState(csHandleValid | csBrushValid);
    graphic->Draw(this, r);
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    // Handle makes the source canvas ready too, creating its DC and selecting its tools; copyMode_
    // is the raster operation used for the copy.
    HDC src = source->Handle();
    source->RequiredState(csBrushValid);
    StretchBlt(dc_, dest.Left, dest.Top, dest.Width(), dest.Height(), src, sourceRect.Left, sourceRect.Top,
               sourceRect.Width(), sourceRect.Height(), copyMode_);
    Changed();
}

TColor TCanvas::Pixels(int x, int y) {
    RequiredState(csHandleValid);
    // The COLORREF from GetPixel is returned as is, so a point outside the clipping area gives
    // CLR_INVALID.
    return static_cast<TColor>(::GetPixel(dc_, x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    Changing();
    RequiredState(csHandleValid | csPenValid);
    ::SetPixel(dc_, x, y, static_cast<COLORREF>(ColorToRGB(color)));
    Changed();
}

TRect TCanvas::ClipRect() {
    RequiredState(csHandleValid);
    RECT rc{};
    GetClipBox(dc_, &rc);
    return rc;
}

// Deselecting forces the current pen, brush and font to be selected again at the next drawing
// call.
void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::Lock() {
    EnterCriticalSection(&lock_);
    // lockCount_ counts nested locks by the owning thread; the critical section itself allows the
    // same thread to enter again.
    ++lockCount_;
}

void TCanvas::Unlock() {
    --lockCount_;
    LeaveCriticalSection(&lock_);
}

bool TCanvas::TryLock() {
    // TryLock never waits: it fails at once when another thread holds the canvas, and only a
    // success counts towards lockCount_.
    if (!TryEnterCriticalSection(&lock_)) return false;
    ++lockCount_;
    return true;
}

// ===========================================================================
// TGraphic
// ===========================================================================

const TClassInfo TGraphic::ClassInfo{"TGraphic", &TPersistent::ClassInfo};

void TGraphic::SetTransparent(bool value) {
    // The no-change check keeps a repeated value from raising OnChange.
    if (value == transparent_) return;
    transparent_ = value;
    Changed();
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
    // The file is opened for reading while others may still read it but not write it during the
    // load.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
}

void TGraphic::Changed() {
    // modified_ stays set after any change, since nothing here clears it.
    modified_ = true;
    if (OnChange.Assigned()) OnChange(this);
}

// ===========================================================================
// TBitmap
// ===========================================================================

// The bitmap's canvas: a memory DC with the bitmap selected, made on first
// drawing and let go whenever the bitmap's handle is asked for or replaced.
class TBitmap::TBitmapCanvas : public TCanvas {
public:
    // The canvas keeps a back pointer to the bitmap that owns it and never deletes it.
    explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }

    void FreeContext() {
        if (!context_) return;
        // Order matters: the canvas lets go of the DC and its tools first, then the bitmap leaves
        // the DC, then the DC is deleted.
        SetHandle(nullptr);
        selection_.Reset();  // the bitmap leaves the DC before the DC goes
        context_.Reset();
    }
    void PlaceOrigin() {
        // Setting the window origin to the bitmap's origin maps that logical point to the DC's
        // pixel 0,0, so drawing at origin_ lands on the bitmap's top-left pixel.
        if (context_) SetWindowOrgEx(context_.Get(), bitmap_->origin_.X, bitmap_->origin_.Y, nullptr);
    }

protected:
    void CreateHandle() override {
        // Realize turns any waiting picture into handle_ first; an empty bitmap has no handle, and
        // the DC is then used without one selected.
        bitmap_->Realize();
        context_ = TMemoryDC(nullptr);
        if (bitmap_->handle_) selection_.Select(context_.Get(), bitmap_->handle_.Get());
        SetHandle(context_.Get());
        PlaceOrigin();
    }
    void Changed() override {
        // Drawing on the canvas marks the bitmap as changed as well.
        TCanvas::Changed();
        bitmap_->Changed();
    }

private:
    TBitmap* bitmap_;
    TMemoryDC context_;
    TSelectedObject selection_;
};

const TClassInfo TBitmap::ClassInfo{"TBitmap", &TGraphic::ClassInfo, VirtualCreate<TBitmap>};

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
    // The canvas goes first so the bitmap leaves its DC before handle_ deletes it.
    canvas_.reset();  // lets the bitmap go before it is deleted
}

void TBitmap::FreeContext() {
    if (canvas_) canvas_->FreeContext();
}

TCanvas* TBitmap::Canvas() {
    // The canvas, and with it the DC, is made only on first use.
    if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(this);
    return canvas_.get();
}

HDC TBitmap::CanvasDC() {
    // Realize runs before the DC is made, so the DC always holds the realized image.
    Realize();
    return Canvas()->Handle();
}

void TBitmap::Changed() { TGraphic::Changed(); }

void TBitmap::NewImage(int width, int height, bool monochrome) {
    // Example: going from 100 x 50 to 80 x 80 keeps the top-left 80 x 50 block of the old picture.
    Realize();  // what fits of the old picture is kept
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The canvas DC is let go before the old handle is replaced, so the old bitmap is not selected
    // anywhere when it is deleted.
    FreeContext();
    TGdiObject<HBITMAP> image;
    uint8_t* bits = nullptr;
    // A zero or negative side leaves image empty, so the bitmap becomes empty with no handle.
    if (width > 0 && height > 0) {
        image.Reset(CreateImage(width, height, monochrome, &bits));
        TMemoryDC dest(nullptr);
        TSelectedObject destImage(dest.Get(), image.Get());
        // New pixels take the canvas brush's colour, or white when no canvas has been made yet.
        TColor fill = canvas_ ? canvas_->Brush()->Color() : clWhite;
        TGdiObject<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(fill))));
        RECT all{0, 0, width, height};
        ::FillRect(dest.Get(), &all, brush.Get());
        if (handle_) {
            TMemoryDC source(nullptr);
            TSelectedObject sourceImage(source.Get(), handle_.Get());
            // The old picture is copied from its pixel 0,0, ignoring origin_; the copy is as large
            // as both sizes allow.
            BitBlt(dest.Get(), 0, 0, std::min(width, width_), std::min(height, height_), source.Get(), 0, 0,
                   SRCCOPY);
        }
    }
    // NewImage raises no change itself; SetSize and SetMonochrome call Changed after it.
    handle_ = std::move(image);
    bits_ = bits;
    width_ = width;
    height_ = height;
    monochrome_ = monochrome;
}

void TBitmap::SetSize(int width, int height) {
    if (width == width_ && height == height_) return;
    NewImage(width, height, monochrome_);
    Changed();
}

void TBitmap::SetMonochrome(bool value) {
    if (value == monochrome_) return;
    NewImage(width_, height_, value);
    Changed();
}

void TBitmap::Assign(TPersistent* source) {
    // A null source empties the bitmap, including any picture still waiting to be realized.
    if (!source) {
        FreeContext();
        handle_.Reset();
        pending_.reset();
        bits_ = nullptr;
        width_ = height_ = 0;
        Changed();
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    if (!bitmap) {
        TGraphic::Assign(source);
        return;
    }
    if (bitmap == this) return;
    // The canvas is released before the new handle takes over, so the old bitmap is not left
    // selected in its DC.
    FreeContext();
    TGdiObject<HBITMAP> image;
    uint8_t* bits = nullptr;
    std::unique_ptr<TPendingImage> pending;
    if (bitmap->pending_) {
        // A picture not drawn yet is copied as it waits.
        pending = std::make_unique<TPendingImage>(*bitmap->pending_);
    } else if (!bitmap->Empty()) {
        image.Reset(CreateImage(bitmap->width_, bitmap->height_, bitmap->monochrome_, &bits));
        TMemoryDC dest(nullptr);
        TSelectedObject destImage(dest.Get(), image.Get());
        // The source's canvas DC maps its origin_ to its pixel 0,0, so copying from origin_ takes
        // the whole image from its top-left.
        BitBlt(dest.Get(), 0, 0, bitmap->width_, bitmap->height_, bitmap->CanvasDC(), bitmap->origin_.X,
               bitmap->origin_.Y, SRCCOPY);
    }
    handle_ = std::move(image);
    pending_ = std::move(pending);
    bits_ = bits;
    width_ = bitmap->width_;
    height_ = bitmap->height_;
    monochrome_ = bitmap->monochrome_;
    origin_ = bitmap->origin_;
    transparentMode_ = bitmap->transparentMode_;
    transparentColor_ = bitmap->transparentColor_;
    // Transparency goes through the base setter only when it differs, which raises one extra
    // change.
    if (Transparent() != bitmap->Transparent()) TGraphic::SetTransparent(bitmap->Transparent());
    Changed();
}

HBITMAP TBitmap::Handle() {
    Realize();
    // A GDI bitmap can be selected into only one DC at a time, so the canvas DC is let go before
    // the handle is handed out.
    FreeContext();
    return handle_.Get();
}

void TBitmap::SetHandle(HBITMAP bitmap) {
    // The handle is owned from the first line, so it is deleted even when GetObjectA refuses it
    // and the exception unwinds.
    TGdiObject<HBITMAP> owner(bitmap);
    BITMAP info{};
    if (bitmap && !GetObjectA(bitmap, sizeof(info), &info)) throw EInvalidGraphic("Invalid bitmap handle");
    FreeContext();
    handle_.Reset();
    pending_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
    monochrome_ = false;
    // A monochrome device bitmap is kept as it is; any other bitmap is copied into a new 24-bit
    // DIB section and the handle passed in is deleted when owner goes out of scope.
    if (bitmap && info.bmBitsPixel == 1 && info.bmPlanes == 1 && !info.bmBits) {
        // A monochrome device bitmap is already in this class's format.
        handle_ = std::move(owner);
        monochrome_ = true;
        width_ = info.bmWidth;
        height_ = info.bmHeight;
    } else if (bitmap) {
        uint8_t* bits = nullptr;
        TGdiObject<HBITMAP> image(CreateImage(info.bmWidth, info.bmHeight, false, &bits));
        {
            TMemoryDC dest(nullptr);
            TSelectedObject destImage(dest.Get(), image.Get());
            TMemoryDC source(nullptr);
            TSelectedObject sourceImage(source.Get(), bitmap);
            BitBlt(dest.Get(), 0, 0, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
        }
        handle_ = std::move(image);
        bits_ = bits;
        width_ = info.bmWidth;
        height_ = info.bmHeight;
    }
    Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
    Realize();
    FreeContext();
    // The caller owns the returned handle; the bitmap is left empty, with no change event raised.
    HBITMAP h = handle_.Release();
    bits_ = nullptr;
    width_ = height_ = 0;
    return h;
}

TColor TBitmap::TransparentColor() {
    // A fixed colour wins unless it is clDefault; otherwise the colour is automatic.
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
    if (Empty()) return clDefault;
    if (monochrome_) return clWhite;
    // The automatic colour is the bottom-left pixel: with origin 0,0 and height 32 it is read at
    // 0,31; a monochrome bitmap always uses white.
    return Canvas()->Pixels(origin_.X, origin_.Y + height_ - 1);
}

void TBitmap::SetOrigin(const TPoint& value) {
    // Moving the origin raises no change; the canvas DC, if one exists, is moved to match.
    origin_ = value;
    if (canvas_) canvas_->PlaceOrigin();
}

void TBitmap::SetTransparentColor(TColor value) {
    transparentColor_ = value;
    // clDefault means automatic, any other colour is fixed.
    transparentMode_ = value == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (value == transparentMode_) return;
    if (value == tmAuto)
        SetTransparentColor(clDefault);
    else
        SetTransparentColor(TransparentColor());
}

uint8_t* TBitmap::ScanLine(int y) {
    Realize();
    // Only 24-bit DIB sections have bits_, so monochrome and empty bitmaps have no scan lines.
    if (!bits_) throw EInvalidGraphicOperation("Bitmap has no scan lines");
    if (y < 0 || y >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
    GdiFlush();  // GDI may still be drawing into the section
    // The DIB is top-down, so y = 0 is the top row; each row is RowStride() bytes long.
    return bits_ + static_cast<size_t>(y) * RowStride();
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
    if (Empty()) return;
    HDC source = CanvasDC();
    HDC dest = canvas->Handle();
    // The transparent path draws through a mask, so CopyMode is not used there.
    if (Transparent()) {
        TColor key = ColorToRGB(TransparentColor());
        TransparentStretchFromDC(dest, r, source, Bounds(origin_.X, origin_.Y, width_, height_),
                                 static_cast<COLORREF>(key));
        return;
    }
    // A monochrome bitmap shows black and white whatever the canvas colours;
    // a colour one shrinks by dropping pixels rather than and-ing them.
    COLORREF text = 0, back = 0;
    int mode = 0;
    if (monochrome_) {
        // When a monochrome image is copied to colour, 0 bits take the text colour and 1 bits the
        // background colour, so these settings give black and white.
        text = SetTextColor(dest, RGB(0, 0, 0));
        back = SetBkColor(dest, RGB(255, 255, 255));
    } else {
        mode = SetStretchBltMode(dest, COLORONCOLOR);
    }
    StretchBlt(dest, r.Left, r.Top, r.Width(), r.Height(), source, origin_.X, origin_.Y, width_, height_,
               canvas->CopyMode());
    // The DC's colours and stretch mode are put back afterwards, so the canvas's own settings
    // survive the draw.
    if (monochrome_) {
        SetTextColor(dest, text);
        SetBkColor(dest, back);
    } else {
        SetStretchBltMode(dest, mode);
    }
}

void TransparentStretchFromDC(HDC dc, const TRect& dest, HDC source, const TRect& src, COLORREF key) {
    int w = src.Width(), h = src.Height();
    // An empty source rectangle draws nothing.
    if (w <= 0 || h <= 0) return;
    // Mask: 1 where the source shows the key colour.
    TGdiObject<HBITMAP> mask(CreateBitmap(w, h, 1, 1, nullptr));
    if (!mask) RaiseOutOfResources("CreateBitmap");
    TMemoryDC maskDC(nullptr);
    TSelectedObject maskSelection(maskDC.Get(), mask.Get());
    // When colour is copied to monochrome, pixels equal to the source's background colour become 1
    // and all others 0, which is how the mask picks out the key colour.
    COLORREF oldBack = SetBkColor(source, key);
    BitBlt(maskDC.Get(), 0, 0, w, h, source, src.Left, src.Top, SRCCOPY);
    SetBkColor(source, oldBack);
    // The source with its key pixels black.
    uint8_t* bits = nullptr;
    TGdiObject<HBITMAP> image(CreateImage(w, h, false, &bits));
    TMemoryDC imageDC(nullptr);
    TSelectedObject imageSelection(imageDC.Get(), image.Get());
    BitBlt(imageDC.Get(), 0, 0, w, h, source, src.Left, src.Top, SRCCOPY);
    // Copying the mask with text white and background black turns key pixels black and leaves
    // others white; AND then blacks out only the key pixels.
    SetTextColor(imageDC.Get(), RGB(255, 255, 255));
    SetBkColor(imageDC.Get(), RGB(0, 0, 0));
    BitBlt(imageDC.Get(), 0, 0, w, h, maskDC.Get(), 0, 0, SRCAND);
    // Clear the destination under the opaque pixels, then add the source.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    oldBack = SetBkColor(dc, RGB(255, 255, 255));
    int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), maskDC.Get(), 0, 0, w, h, SRCAND);
    StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), imageDC.Get(), 0, 0, w, h, SRCPAINT);
    SetStretchBltMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

void TBitmap::LoadFromStream(TStream* stream) {
    // The file header says how long the image is, so that a bitmap can sit
    // inside a longer stream; a header that says nothing useful means "to
    // the end".
    int64_t start = stream->Position();
    uint8_t header[14];
    // A stream shorter than the file header cannot hold a bitmap.
    if (stream->Read(header, sizeof(header)) != sizeof(header)) InvalidBitmap();
    // The position goes back to the start, so the bytes read include the file header LoadFromBytes
    // checks.
    stream->SetPosition(start);
    uint32_t fileSize = Read32(header + 2);
    int64_t available = stream->Size() - start;
    std::vector<uint8_t> bytes =
        ReadRest(stream, fileSize >= sizeof(header) && fileSize <= available ? fileSize : -1);
    LoadFromBytes(bytes.data(), bytes.size());
}

void TBitmap::SaveToStream(TStream* stream) {
    // An empty bitmap writes no bytes.
    std::vector<uint8_t> bytes = SaveToBytes();
    stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

void TBitmap::LoadFromBytes(const uint8_t* data, size_t size) {
    // 14 bytes of file header plus the 12 of the smallest info header is the least a bitmap file
    // can have.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') InvalidBitmap();
    uint32_t offBits = Read32(data + 10);
    // The pixel offset counts from the start of the file, so it is passed on relative to the info
    // header that follows the 14 file-header bytes.
    if (offBits <= 14 || offBits > size) InvalidBitmap();
    LoadDibImage(data + 14, size - 14, offBits - 14);
}

// Resource bitmaps have no file header, so no pixel offset is known and the pixels are taken to
// follow the colour table.
void TBitmap::LoadFromDib(const uint8_t* data, size_t size) { LoadDibImage(data, size, 0); }

void TBitmap::LoadDibImage(const uint8_t* data, size_t size, size_t pixelOffset) {
    if (size < 4) InvalidBitmap();
    uint32_t headerSize = Read32(data);
    BITMAPINFOHEADER header{};
    size_t entrySize = sizeof(RGBQUAD);
    // The small header has 16-bit fields and a table of three-byte entries; it has no compression
    // field, so it is always uncompressed.
    if (headerSize == sizeof(BITMAPCOREHEADER) && size >= headerSize) {
        header.biWidth = Read16(data + 4);
        header.biHeight = Read16(data + 6);
        header.biPlanes = Read16(data + 8);
        header.biBitCount = Read16(data + 10);
        header.biCompression = BI_RGB;
        entrySize = sizeof(RGBTRIPLE);
    } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= size) {
        // Larger headers are accepted, but only their first sizeof(BITMAPINFOHEADER) bytes are
        // used; any masks inside them are read below.
        std::memcpy(&header, data, sizeof(header));
    } else {
        InvalidBitmap();
    }
    // GDI is always given a plain info header, whatever header the data had.
    header.biSize = sizeof(BITMAPINFOHEADER);

    // Uncompressed pixels of the usual depths; masks only for 16 and 32
    // bits; run-length encoding only for 8 and 4 bits, from the bottom row
    // up (it has no top-down form).
    const unsigned bitCount = header.biBitCount;
    const bool bitfields = header.biCompression == BI_BITFIELDS;
    const bool rle = (header.biCompression == BI_RLE8 && bitCount == 8) ||
                     (header.biCompression == BI_RLE4 && bitCount == 4);
    const bool depthOk =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    // INT32_MIN has no positive counterpart, so it cannot be turned into a row count.
    if (!depthOk || header.biPlanes != 1 || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN)
        InvalidBitmap();
    if (header.biCompression != BI_RGB && !rle && !(bitfields && (bitCount == 16 || bitCount == 32)))
        InvalidBitmap();
    if (rle && header.biHeight < 0) InvalidBitmap();

    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    if (!PictureSizeAllowed(width, height))
        throw EInvalidGraphic(Format("Bitmap image is too large (%d x %d pixels)", {width, height}));
    // Rows are padded to 32-bit words: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    const uint64_t pixelBytes = stride * static_cast<uint64_t>(height);
    const uint32_t compressedSize = header.biSizeImage;

    // What GDI gets: the header, three masks, a full colour table.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD) + 256 * sizeof(RGBQUAD), 0);
    size_t pos = headerSize;
    uint8_t* tail = info.data() + sizeof(BITMAPINFOHEADER);
    if (bitfields) {
        // A plain header has the masks after it; the larger ones inside.
        const uint8_t* masks = data + sizeof(BITMAPINFOHEADER);
        if (headerSize == sizeof(BITMAPINFOHEADER)) {
            // With a plain header the three masks follow it, so they must fit and the read
            // position moves past them.
            if (size - pos < 3 * sizeof(DWORD)) InvalidBitmap();
            pos += 3 * sizeof(DWORD);
        } else if (headerSize < sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD)) {
            InvalidBitmap();
        }
        std::memcpy(tail, masks, 3 * sizeof(DWORD));
        header.biClrUsed = 0;
    } else if (bitCount <= 8) {
        const uint32_t maxColors = 1u << bitCount;
        // biClrUsed 0, or a count too large for the depth, means the full table.
        uint32_t colors =
            header.biClrUsed == 0 || header.biClrUsed > maxColors ? maxColors : header.biClrUsed;
        if (entrySize == sizeof(RGBTRIPLE) && pixelOffset > pos)
            colors = std::min<uint32_t>(colors, static_cast<uint32_t>((pixelOffset - pos) / entrySize));
        // The division keeps the check from overflowing when colors is large.
        if ((size - pos) / entrySize < colors) InvalidBitmap();
        for (uint32_t i = 0; i < colors; ++i) {
            const uint8_t* entry = data + pos + i * entrySize;
            RGBQUAD quad{entry[0], entry[1], entry[2], 0};
            std::memcpy(tail + i * sizeof(RGBQUAD), &quad, sizeof(quad));
        }
        pos += colors * entrySize;
        // Indexes beyond a short table read black rather than stray memory.
        header.biClrUsed = maxColors;
    } else {
        // Deep bitmaps may carry an optional palette; GDI does not need it,
        // but without a file header it stands between header and pixels.
        if (pixelOffset == 0) {
            // When the file header gave a pixel offset, that offset already passes over this
            // palette.
            uint64_t skip = static_cast<uint64_t>(header.biClrUsed) * sizeof(RGBQUAD);
            if (skip > size - pos) InvalidBitmap();
            pos += static_cast<size_t>(skip);
        }
        header.biClrUsed = 0;
    }
    const size_t start = pixelOffset ? pixelOffset : pos;
    // The pixels may not start inside the header or colour table, nor beyond the data.
    if (start < pos || start > size) InvalidBitmap();
    const uint8_t* pixels = data + start;
    std::vector<uint8_t> expanded;
    if (rle) {
        // The header's image size, when it gives one, ends the codes.
        size_t length = size - start;
        // biSizeImage of 0 means unknown, and the codes may then run to the end of the data.
        if (compressedSize != 0 && compressedSize < length) length = compressedSize;
        expanded = ExpandRle(pixels, length, width, height, bitCount == 4);
        pixels = expanded.data();
        // GDI gets the indexes as an uncompressed 8-bit picture.
        header.biBitCount = 8;
        header.biCompression = BI_RGB;
        header.biClrUsed = 256;
    } else if (size - start < pixelBytes) {
        InvalidBitmap();
    }
    header.biClrImportant = 0;
    header.biSizeImage = 0;
    std::memcpy(info.data(), &header, sizeof(header));

    // For RLE the depth is already 8 at this point, though RLE pixels are taken from expanded
    // rather than from this count.
    const size_t heldBytes =
        static_cast<size_t>((static_cast<uint64_t>(width) * header.biBitCount + 31) / 32 * 4) * height;
    auto pending = std::make_unique<TPendingImage>();
    pending->info = std::move(info);
    if (rle)
        pending->pixels = std::move(expanded);
    else
        pending->pixels.assign(pixels, pixels + heldBytes);
    // The image is swapped in only after every check has passed, so a damaged bitmap leaves the
    // old picture unchanged.
    FreeContext();
    handle_.Reset();
    pending_ = std::move(pending);
    bits_ = nullptr;
    width_ = width;
    height_ = height;
    monochrome_ = false;
    // The GDI bitmap itself is made later, by Realize, when a handle, canvas or pixels are first
    // needed.
    Changed();
}

void TBitmap::Realize() {
    // Nothing is pending once the picture is realized, so repeated calls cost nothing.
    if (!pending_) return;
    uint8_t* bits = nullptr;
    TGdiObject<HBITMAP> image(CreateImage(width_, height_, false, &bits));
    {
        TWindowDC screen(HWND_DESKTOP);
        // SetDIBits converts whatever depth and row order the kept header describes into the
        // 24-bit section; width_ and height_ were set by LoadDibImage.
        if (!SetDIBits(screen.Get(), image.Get(), 0, height_, pending_->pixels.data(),
                       reinterpret_cast<BITMAPINFO*>(pending_->info.data()), DIB_RGB_COLORS))
            InvalidBitmap();
    }
    handle_ = std::move(image);
    bits_ = bits;
    // On failure pending_ is kept, so the picture stays waiting and the next call tries again.
    pending_.reset();
}

std::vector<uint8_t> TBitmap::SaveToBytes() {
    // An empty bitmap saves as no bytes at all, not as a header with no pixels.
    if (Empty()) return {};
    Realize();
    FreeContext();
    // Files are always written as 24-bit with no colour table, monochrome bitmaps included.
    const size_t headers = 14 + sizeof(BITMAPINFOHEADER);
    const size_t imageSize = static_cast<size_t>(RowStride()) * height_;
    std::vector<uint8_t> bytes(headers + imageSize, 0);
    BITMAPINFO info = Info24(width_, height_);
    info.bmiHeader.biHeight = height_;  // files are bottom-up
    {
        TWindowDC screen(HWND_DESKTOP);
        // GetDIBits writes the rows bottom-up straight after the two headers in the output buffer.
        if (!GetDIBits(screen.Get(), handle_.Get(), 0, height_, bytes.data() + headers, &info,
                       DIB_RGB_COLORS))
            RaiseOutOfResources("GetDIBits");
    }
    info.bmiHeader.biSizeImage = static_cast<DWORD>(imageSize);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfSize = static_cast<DWORD>(bytes.size());
    file.bfOffBits = static_cast<DWORD>(headers);
    // Only the 14 bytes of the file header are copied.
    std::memcpy(bytes.data(), &file, 14);
    std::memcpy(bytes.data() + 14, &info.bmiHeader, sizeof(BITMAPINFOHEADER));
    return bytes;
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const AnsiString& name) {
    TResourceStream stream(instance, name, RT_BITMAP);
    // The resource's bytes are parsed as a DIB without a file header.
    LoadFromDib(static_cast<const uint8_t*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void TBitmap::DefineProperties(TFiler* filer) {
    // Data is written only for a non-empty bitmap.
    filer->DefineBinaryProperty("Data", TStreamProc::Of<&TBitmap::ReadData>(this),
                                TStreamProc::Of<&TBitmap::WriteData>(this), !Empty());
}

// LoadFromStream stops at the length given in the file header, so the bytes after the bitmap in
// the stream are not read.
void TBitmap::ReadData(TStream* stream) { LoadFromStream(stream); }
void TBitmap::WriteData(TStream* stream) { SaveToStream(stream); }

// ===========================================================================
// TIcon
// ===========================================================================

const TClassInfo TIcon::ClassInfo{"TIcon", &TGraphic::ClassInfo, VirtualCreate<TIcon>};

// Icons start transparent, since their own mask marks the see-through parts.
TIcon::TIcon() { TGraphic::SetTransparent(true); }

TIcon::~TIcon() = default;

void TIcon::Reset(TIconHandle icon, std::vector<uint8_t> file) {
    // The icon handle and file bytes are taken over; the size is then read from the icon itself.
    handle_ = std::move(icon);
    file_ = std::move(file);
    width_ = height_ = 0;
    ICONINFO info{};
    if (handle_ && GetIconInfo(handle_.Get(), &info)) {
        // GetIconInfo makes copies of the icon's bitmaps for the caller.
        const TGdiObject<HBITMAP> color(info.hbmColor), mask(info.hbmMask);
        BITMAP bm{};
        // The mask holds both AND and XOR halves when there is no colour part.
        if (color && GetObjectA(color.Get(), sizeof(bm), &bm)) {
            width_ = bm.bmWidth;
            height_ = bm.bmHeight;
        } else if (mask && GetObjectA(mask.Get(), sizeof(bm), &bm)) {
            width_ = bm.bmWidth;
            // Example: a 32 x 64 mask gives a 32 x 32 icon.
            height_ = bm.bmHeight / 2;
        }
    }
    // Changed is raised even when the icon is empty or its size could not be read.
    Changed();
}

void TIcon::Assign(TPersistent* source) {
    if (!source) {
        Reset(TIconHandle(), {});
        return;
    }
    if (auto* icon = dynamic_cast<TIcon*>(source)) {
        if (icon == this) return;
        // The handle is duplicated with CopyIcon and the file bytes copied, so each icon owns its
        // own.
        TIconHandle copy(icon->handle_ ? CopyIcon(icon->handle_.Get()) : nullptr);
        if (icon->handle_ && !copy) RaiseOutOfResources("CopyIcon");
        Reset(std::move(copy), icon->file_);
        return;
    }
    TGraphic::Assign(source);
}

// Icons keep the size they were made with, so both setters always throw.
void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetHandle(HICON icon) { Reset(TIconHandle(icon), {}); }

HICON TIcon::ReleaseHandle() {
    // The caller owns the returned handle, and the icon is left empty with no change event.
    HICON h = handle_.Release();
    file_.clear();
    width_ = height_ = 0;
    return h;
}

void TIcon::LoadFromStream(TStream* stream) {
    // Icons have no length header, so everything left in the stream is read.
    std::vector<uint8_t> bytes = ReadRest(stream);
    LoadFromBytes(bytes.data(), bytes.size());
}

void TIcon::SaveToStream(TStream* stream) {
    // Icons are kept as the file they came from; one made from a handle
    // has no file form here.
    if (file_.empty()) throw EInvalidGraphicOperation("Icon has no file image to save");
    stream->WriteBuffer(file_.data(), static_cast<int>(file_.size()));
}

void TIcon::LoadFromBytes(const uint8_t* data, size_t size) {
    // ICONDIR: reserved 0, type 1, count; then 16-byte entries.
    if (size < 6 || Read16(data) != 0 || Read16(data + 2) != 1)
        throw EInvalidGraphic("Icon image is not valid");
    const unsigned count = Read16(data + 4);
    // Dividing rather than multiplying keeps the check from overflowing; every entry must lie
    // inside the data.
    if (count == 0 || (size - 6) / 16 < count) throw EInvalidGraphic("Icon image is not valid");
    // The entry of the system's icon size, else the largest; then the deepest.
    const int wanted = GetSystemMetrics(SM_CXICON);
    int best = -1, bestScore = -1;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + 16 * i;
        // A width byte of 0 stands for 256.
        int w = e[0] ? e[0] : 256;
        int depth = Read16(e + 6);
        uint32_t bytes = Read32(e + 8), offset = Read32(e + 12);
        // Entries whose image bytes lie outside the data, or are empty, are skipped.
        if (offset > size || bytes > size - offset || bytes == 0) continue;
        // Example with a system size of 32: a 32-pixel 8-bit entry scores 1048576 + 8192 + 8 and
        // beats a 48-pixel 32-bit entry at 12288 + 32.
        int score = (w == wanted ? 1 << 20 : 0) + (w << 8) + depth;
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    if (best < 0) throw EInvalidGraphic("Icon image is not valid");
    const uint8_t* e = data + 6 + 16 * best;
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    // The chosen image is made into an icon at its own width and height from the bytes at its
    // offset.
    TIconHandle icon(CreateIconFromResourceEx(const_cast<PBYTE>(data + Read32(e + 12)), Read32(e + 8), TRUE,
                                              0x00030000, w, h, LR_DEFAULTCOLOR));
    if (!icon) throw EInvalidGraphic("Icon image is not valid");
    // The whole file is kept so that SaveToStream can write it back unchanged.
    Reset(std::move(icon), std::vector<uint8_t>(data, data + size));
}

void TIcon::LoadFromResourceName(HINSTANCE instance, const AnsiString& name) {
    TIconHandle icon(
        static_cast<HICON>(LoadImageA(instance, name.c_str(), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
    if (!icon) throw EResNotFound(Format("Resource %s not found", {name}));
    Reset(std::move(icon), {});
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) {
    if (!handle_) return;
    // DrawIconEx stretches the icon to fill the rectangle.
    DrawIconEx(canvas->Handle(), r.Left, r.Top, handle_.Get(), r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
}

// ===========================================================================
// TPicture
// ===========================================================================

namespace {

// Extension pairs with a factory that makes an empty graphic of that type.
struct PictureFormat {
    const char* Extension;
    TGraphic* (*Create)();
};

// Extensions are lowercase because LoadFromFile lowers the file's extension before comparing.
const PictureFormat pictureFormats[] = {
    {".bmp", [] { return static_cast<TGraphic*>(new TBitmap); }},
    {".jpg", [] { return static_cast<TGraphic*>(new TJPEGImage); }},
    {".jpeg", [] { return static_cast<TGraphic*>(new TJPEGImage); }},
    {".ico", [] { return static_cast<TGraphic*>(new TIcon); }},
};

}  // namespace

const TClassInfo TPicture::ClassInfo{"TPicture", &TPersistent::ClassInfo, VirtualCreate<TPicture>};

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

void TPicture::Replace(std::unique_ptr<TGraphic> graphic) {
    // The old graphic is deleted by this assignment; the new one reports its changes through the
    // picture.
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = TNotifyEvent::Of<&TPicture::Changed>(this);
    Changed(this);
}

void TPicture::Changed(TObject*) {
    if (OnChange.Assigned()) OnChange(this);
}

void TPicture::SetGraphic(TGraphic* value) {
    // SetGraphic never takes ownership of value: the picture always holds a copy of its own.
    if (value == graphic_.get()) return;
    if (!value) {
        Replace(nullptr);
        return;
    }
    TClass cls = value->ClassType();
    // The copy needs a class with a virtual constructor; the message uses the class's registered
    // name.
    if (!cls->Create) throw EInvalidGraphic(Format("Cannot copy a %s", {AnsiString(cls->Name)}));
    std::unique_ptr<TObject> object(cls->Create(nullptr));
    auto* graphic = dynamic_cast<TGraphic*>(object.get());
    if (!graphic) throw EInvalidGraphic(Format("Cannot copy a %s", {AnsiString(cls->Name)}));
    std::unique_ptr<TGraphic> copy(graphic);
    // Ownership has passed to copy, so the first holder gives it up without deleting it.
    object.release();
    copy->Assign(value);
    Replace(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
    auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
    // A picture holding another kind of graphic, or nothing, gets an empty bitmap in its place and
    // loses the old graphic.
    if (!bitmap) {
        auto replacement = std::make_unique<TBitmap>();
        bitmap = replacement.get();
        Replace(std::move(replacement));
    }
    return bitmap;
}

void TPicture::Assign(TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
    } else if (auto* picture = dynamic_cast<TPicture*>(source)) {
        // Assigning a picture to itself is ignored; otherwise its graphic is copied, or the
        // picture emptied when it has none.
        if (picture != this) SetGraphic(picture->graphic_.get());
    } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(graphic);
    } else {
        TPersistent::Assign(source);
    }
}

void TPicture::AssignTo(TPersistent* dest) {
    if (auto* graphic = dynamic_cast<TGraphic*>(dest)) {
        // An empty picture passes null, which empties a bitmap or an icon.
        graphic->Assign(graphic_.get());
        return;
    }
    TPersistent::AssignTo(dest);
}

void TPicture::LoadFromFile(const AnsiString& fileName) {
    // The extension decides the format; the file's contents are not sniffed here.
    AnsiString ext = LowerCase(ExtractFileExt(fileName));
    for (const PictureFormat& format : pictureFormats) {
        if (ext != format.Extension) continue;
        std::unique_ptr<TGraphic> graphic(format.Create());
        graphic->LoadFromFile(fileName);
        // The graphic replaces the old one only after it has loaded, so a failed load leaves the
        // picture unchanged.
        Replace(std::move(graphic));
        return;
    }
    throw EInvalidGraphic(Format("Unknown picture file extension (%s)", {ext}));
}

void TPicture::SaveToFile(const AnsiString& fileName) {
    // An empty picture writes nothing and creates no file.
    if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::LoadFromStream(TStream* stream) {
    std::vector<uint8_t> bytes = ReadRest(stream);
    LoadFromBytes(bytes.data(), bytes.size());
}

void TPicture::LoadFromBytes(const uint8_t* data, size_t size) {
    // No bytes at all empties the picture.
    if (size == 0) {
        Replace(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> graphic;
    // The format is known by the first bytes: "BM" for a bitmap, FF D8 as the start of a JPEG, and
    // 00 00 01 00 as an icon directory.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromBytes(data, size);
        graphic = std::move(bitmap);
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        auto jpeg = std::make_unique<TJPEGImage>();
        jpeg->LoadFromBytes(data, size);
        graphic = std::move(jpeg);
    } else if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0) {
        auto icon = std::make_unique<TIcon>();
        icon->LoadFromBytes(data, size);
        graphic = std::move(icon);
    } else {
        throw EInvalidGraphic("Unknown picture format");
    }
    Replace(std::move(graphic));
}

void TPicture::DefineProperties(TFiler* filer) {
    // Data is written only when the picture holds a non-empty graphic.
    filer->DefineBinaryProperty("Data", TStreamProc::Of<&TPicture::ReadData>(this),
                                TStreamProc::Of<&TPicture::WriteData>(this), graphic_ && !graphic_->Empty());
}

// Reads the rest of the stream, since an icon or JPEG has no length that marks its end.
void TPicture::ReadData(TStream* stream) { LoadFromStream(stream); }

void TPicture::WriteData(TStream* stream) {
    if (graphic_) graphic_->SaveToStream(stream);
}
