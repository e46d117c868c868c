// Text at any angle: TOrFont, a font description with the angle of the
// text line (Orient), the angle of each character (Incline) and the
// character width, and TOrLabel, a graphic control that draws its Caption
// with it, centred in its bounds whatever the angle.
//
// Font descriptions are shared through one process-wide cache of font
// handles, OrFontManager, counted by reference and guarded by a critical
// section: a handle is made at most once per distinct description.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/HandleOwners.h"

class TOrFont;

// One font description, the cache's key. Descriptions are equal when all
// their bytes are: the record has no padding and the name buffer is zero
// past the name.
#pragma pack(push, 1)
struct TOrFontData {
    HFONT Handle;    // always null inside a key
    int32_t Height;  // negative: character height in pixels
    uint8_t Pitch;   // TFontPitch
    uint8_t Style;   // TFontStyles bits
    TFontCharset Charset;
    unsigned char Name[32];  // length byte, up to 31 characters, zeros
    int32_t Orient;          // escapement, tenths of a degree counter-clockwise
    int32_t Incline;         // orientation of each character, tenths of a degree
    int32_t Width;           // average character width; 0 lets the font mapper choose
};
#pragma pack(pop)

// A cache entry: one description, its font handle (made when first
// needed, deleted with the entry) and how many fonts use it.
struct TOrFontEntry {
    TOrFontEntry* Next = nullptr;
    int32_t RefCount = 0;
    TGdiObject<HFONT> Handle;
    uint16_t HashCode = 0;
    TOrFontData Data{};
};

// The 16-bit hash of a description's bytes: for each byte, rotate left by
// 5 bits, then exclusive-or the byte into the low 8 bits.
uint16_t OrFontHash(const void* data, size_t size);

// The cache: a singly linked list of entries and its critical section. Each
// operation holds the section for its whole duration; the section is
// re-entrant, so the operations call each other.
class TResourceManager {
public:
    // A finalized cache (see Finalize) frees itself with its last entry.
    explicit TResourceManager(bool finalized = false);
    ~TResourceManager();
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // The entry of description (found by hash and bytes, or made at the
    // head of the list), its RefCount incremented.
    TOrFontEntry* AllocEntry(const TOrFontData& description);
    // Decrements RefCount; at 0 the entry leaves the list and is freed with
    // its font handle. Nothing for null.
    void ReleaseEntry(TOrFontEntry* entry);
    // Gives font the entry of description; Changed runs when that is
    // another entry than the font's old one, which is then released.
    void ChangeEntry(TOrFont* font, const TOrFontData& description);
    // Gives font entry (one more reference) when it is another than its own.
    void ShareEntry(TOrFont* font, TOrFontEntry* entry);

    void Lock() { EnterCriticalSection(&lock_); }
    void Unlock() { LeaveCriticalSection(&lock_); }

    int EntryCount();

    // The module lets go of the cache at exit, while forms holding labels
    // may still be freed afterwards: the cache is freed now when it holds
    // no entry, else when its last entry is released.
    void Finalize();

private:
    TOrFontEntry* head_ = nullptr;
    CRITICAL_SECTION lock_;
    bool finalized_ = false;
};

// The cache fonts take their entries from; null once it has been finalized
// and freed.
extern TResourceManager* OrFontManager;

// What the module does at start and at exit: the screen's pixels per inch
// and the default height (8 points) are read, the platform noted and
// OrFontManager made; at exit OrFontManager is finalized (above). Run again
// after finalization, it makes a new cache; fonts made before keep theirs.
void InitializeOrFontCache();
void FinalizeOrFontCache();

// A font description drawn with escapement and orientation. Setters of the
// description's fields move the font to the entry of the new description:
// a value the font already has finds the same entry and changes nothing.
class TOrFont : public TGraphicsObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TOrFont();
    ~TOrFont() override;

    // Another TOrFont shares its entry and copies its colour (and its size
    // in points when the pixels per inch differ).
    void Assign(TPersistent* source) override;

    TFontCharset Charset() const { return entry_->Data.Charset; }
    void SetCharset(TFontCharset Value);
    // Text colour; a system colour is looked up when the text is drawn.
    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    // Height and Width are kept within -MaxFontHeight .. MaxFontHeight, as
    // the class library's fonts.
    int Height() const { return entry_->Data.Height; }
    void SetHeight(int Value);
    // Up to 31 characters are kept; an empty name is ignored.
    AnsiString Name() const;
    void SetName(const AnsiString& Value);
    TFontPitch Pitch() const { return static_cast<TFontPitch>(entry_->Data.Pitch); }
    void SetPitch(TFontPitch Value);
    int Size() const;
    void SetSize(int Value);
    TFontStyles Style() const { return TFontStyles::FromBits(entry_->Data.Style); }
    void SetStyle(TFontStyles Value);
    int Orient() const { return entry_->Data.Orient; }
    void SetOrient(int Value);
    int Incline() const { return entry_->Data.Incline; }
    void SetIncline(int Value);
    int Width() const { return entry_->Data.Width; }
    void SetWidth(int Value);
    int PixelsPerInch() const { return pixelsPerInch_; }

    // The entry's font handle, shared by every font of the same
    // description; made on first request.
    HFONT Handle();
    TOrFontEntry* Entry() const { return entry_; }

protected:
    void Changed() override;

private:
    friend class TResourceManager;
    static void Publish(TClassInfo& info);
    // A copy of the description (without handle) for a setter to change.
    TOrFontData Description() const;
    // Moves the font to description's entry under the font's own lock.
    void ChangeDescription(const TOrFontData& description);

    TColor color_ = clWindowText;
    int pixelsPerInch_;
    TOrFontEntry* entry_ = nullptr;
    // The cache entry_ belongs to.
    TResourceManager* manager_ = nullptr;
};

enum TInclineMode { IM_COMPATIBLE, IM_ADVANCED };
const TEnumInfo& EnumInfoOf(TInclineMode);

// A caption drawn with OrFont, centred in the label at any angle. The
// offset from the text's start point to its centre is measured when the
// caption or the font changes (on the label's canvas), not when the label
// is resized.
class TOrLabel : public TGraphicControl {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TOrLabel(TComponent* AOwner);
    ~TOrLabel() override;

    // Without a background; otherwise each character cell is drawn on Color.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool Value);
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnMouseEnter;
    TOrFont* OrFont() const { return orFont_.get(); }
    void SetOrFont(TOrFont* Value) { orFont_->Assign(Value); }
    // Advanced graphics mode (Incline visible) on the NT family only.
    TInclineMode InclineMode() const { return inclineMode_; }
    void SetInclineMode(TInclineMode Value);
    // The label takes the size of the turned text whenever it is measured.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);

    // The vector from the text's start point to the centre of the turned
    // text.
    int TextDX() const { return textDX_; }
    int TextDY() const { return textDY_; }

    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;
    void UpdateTextOffset();

private:
    static void Publish(TClassInfo& info);
    void FontChanged(TObject* Sender);
    bool Advanced() const;

    bool transparent_ = false;
    std::unique_ptr<TOrFont> orFont_;
    int textDX_ = 0;
    int textDY_ = 0;
    TInclineMode inclineMode_ = IM_COMPATIBLE;
    bool autoSize_ = false;
};
