// Rotated text: the shared font cache, TOrFont and TOrLabel.
#include "controls/RotatedLabel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "vcl/FormStreams.h"

const TClassInfo TOrFont::ClassInfo{"TOrFont", &TGraphicsObject::ClassInfo, VirtualCreate<TOrFont>,
                                    &TOrFont::Publish};
const TClassInfo TOrLabel::ClassInfo{"TOrLabel", &TGraphicControl::ClassInfo, VirtualCreate<TOrLabel>,
                                     &TOrLabel::Publish};

// Names in enum order: IM_COMPATIBLE, then IM_ADVANCED.
const TEnumInfo& EnumInfoOf(TInclineMode) {
    static const TEnumInfo info{"TInclineMode", {"IM_COMPATIBLE", "IM_ADVANCED"}};
    return info;
}

// The cache new fonts take entries from. It may be replaced: a finalised cache deletes itself with
// its last entry, and its destructor then clears this pointer if it still points to it.
TResourceManager* OrFontManager = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;

// What the module learns at start.
TOrFontData defaultDescription{};
// Stays 96 until InitializeOrFontCache reads the screen's value.
int screenPixelsPerInch = 96;
bool ntFamily = false;

// The module's start and exit.
struct TModuleLifetime {
    // A static object whose construction sets up the cache at module start and whose destruction
    // finalises it at exit. Fonts that outlive the exit keep their cache until their last entry is
    // released.
    TModuleLifetime() { InitializeOrFontCache(); }
    ~TModuleLifetime() { FinalizeOrFontCache(); }
} moduleLifetime;

const TClassRegistration registration{&TOrLabel::ClassInfo};

// A form asking for a larger font, or wider characters, than the class
// library's fonts take is refused; the setters keep the same limits.
const bool ranges = [] {
    // Height and Width share the ±MaxFontHeight limit that FontPixels applies in code.
    RegisterIntegerRange(&TOrFont::ClassInfo, "Height", -MaxFontHeight, MaxFontHeight);
    RegisterIntegerRange(&TOrFont::ClassInfo, "Width", -MaxFontHeight, MaxFontHeight);
    RegisterIntegerRange(&TOrFont::ClassInfo, "Size", -MaxFontSize, MaxFontSize);
    return true;
}();

// Clamps Height and Width into ±MaxFontHeight before they enter a description.
int FontPixels(int Value) { return std::max(-MaxFontHeight, std::min(Value, MaxFontHeight)); }

// A scoped hold on the cache's lock. ChangeEntry and ShareEntry hold it while calling AllocEntry
// and ReleaseEntry, which take it again.
class TCacheLock {
public:
    explicit TCacheLock(TResourceManager* manager) : manager_(manager) { manager_->Lock(); }
    ~TCacheLock() { manager_->Unlock(); }
    TCacheLock(const TCacheLock&) = delete;
    TCacheLock& operator=(const TCacheLock&) = delete;

private:
    TResourceManager* manager_;
};

class TFontLock {
public:
    explicit TFontLock(TGraphicsObject* font) : font_(font) { font_->Lock(); }
    ~TFontLock() { font_->Unlock(); }
    TFontLock(const TFontLock&) = delete;
    TFontLock& operator=(const TFontLock&) = delete;

private:
    TGraphicsObject* font_;
};

// The cache a new font takes its entry from. After the module's exit a
// font still made gets a cache that frees itself with its last entry.
TResourceManager* CurrentManager() {
    // Only reached with no cache at all. The new cache is created already finalised, so it deletes
    // itself when its last entry goes.
    if (!OrFontManager) OrFontManager = new TResourceManager(true);
    return OrFontManager;
}

// Names are stored with a length byte first. The rest of the buffer is zeroed so that equal names
// give equal bytes for OrFontHash and memcmp. Names longer than the buffer minus one byte are cut.
void SetDescriptionName(TOrFontData& data, const AnsiString& name) {
    std::memset(data.Name, 0, sizeof data.Name);
    const size_t length = std::min<size_t>(name.size(), sizeof data.Name - 1);
    data.Name[0] = static_cast<unsigned char>(length);
    std::memcpy(data.Name + 1, name.data(), length);
}

}  // namespace

// Rotates the 16-bit hash left by 5 and xors in each byte. Example: the bytes 1, 2 give 1, then (1
// << 5) ^ 2 = 34.
uint16_t OrFontHash(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint16_t hash = 0;
    for (size_t i = 0; i < size; ++i) {
        hash = static_cast<uint16_t>((hash << 5) | (hash >> 11));
        hash ^= bytes[i];
    }
    return hash;
}

void InitializeOrFontCache() {
    if (OrFontManager) OrFontManager->Finalize();  // a cache already let go lives on with its fonts
    screenPixelsPerInch = ScreenPixelsPerInch();
    defaultDescription = TOrFontData{};
    // A negative height asks GDI for that character height. At 96 pixels per inch, MulDiv(8, 96,
    // 72) rounds 10.67 to 11, giving -11, an 8 point font.
    defaultDescription.Height = -MulDiv(8, screenPixelsPerInch, 72);
    defaultDescription.Pitch = fpDefault;
    defaultDescription.Charset = DEFAULT_CHARSET;
    SetDescriptionName(defaultDescription, "Arial");
    // The high bit of the version is clear on the NT family.
    ntFamily = (GetVersion() & 0x80000000u) == 0;
    // The fresh cache is not finalised, so it lives on even when it is empty.
    OrFontManager = new TResourceManager;
}

void FinalizeOrFontCache() {
    if (OrFontManager) OrFontManager->Finalize();
}

// ---------------------------------------------------------------------------
// TResourceManager
// ---------------------------------------------------------------------------

TResourceManager::TResourceManager(bool finalized) : finalized_(finalized) {
    InitializeCriticalSection(&lock_);
}

// Frees every remaining entry, and each entry's font handle with it. The global is cleared only if
// it still points here.
TResourceManager::~TResourceManager() {
    while (head_) {
        std::unique_ptr<TOrFontEntry> entry(head_);
        head_ = entry->Next;
    }
    if (OrFontManager == this) OrFontManager = nullptr;
    DeleteCriticalSection(&lock_);
}

// Finds or adds the entry for a description and counts one more user. The handle is cleared first
// so that only the description is hashed and compared. New entries go to the head of the list.
TOrFontEntry* TResourceManager::AllocEntry(const TOrFontData& description) {
    TCacheLock lock(this);
    TOrFontData key = description;
    key.Handle = nullptr;
    const uint16_t hash = OrFontHash(&key, sizeof key);
    TOrFontEntry* entry = head_;
    while (entry && !(entry->HashCode == hash && std::memcmp(&entry->Data, &key, sizeof key) == 0))
        entry = entry->Next;
    if (!entry) {
        entry = new TOrFontEntry;
        entry->HashCode = hash;
        entry->Data = key;
        entry->Next = head_;
        head_ = entry;
    }
    ++entry->RefCount;
    return entry;
}

// Drops one user. At zero, the entry is unlinked under the lock and freed after it. A finalised
// cache left empty deletes itself, so callers must not touch the manager afterwards.
void TResourceManager::ReleaseEntry(TOrFontEntry* entry) {
    if (!entry) return;
    std::unique_ptr<TOrFontEntry> freed;
    bool last = false;
    {
        TCacheLock lock(this);
        if (--entry->RefCount == 0) {
            TOrFontEntry** link = &head_;
            while (*link && *link != entry) link = &(*link)->Next;
            if (*link) *link = entry->Next;
            freed.reset(entry);
        }
        last = finalized_ && !head_;
    }
    // The font handle goes with the entry, outside the lock.
    freed.reset();
    if (last) delete this;
}

// The fresh entry is taken before the old one is released. An unchanged description therefore
// keeps its count above zero, and its font handle survives. Changed fires only when the entry
// really differs.
void TResourceManager::ChangeEntry(TOrFont* font, const TOrFontData& description) {
    TCacheLock lock(this);
    TOrFontEntry* old = font->entry_;
    TOrFontEntry* fresh = AllocEntry(description);
    font->entry_ = fresh;
    // The old entry goes after Changed, even when a listener raises.
    struct TRelease {
        TResourceManager* Manager;
        TOrFontEntry* Entry;
        ~TRelease() { Manager->ReleaseEntry(Entry); }
    } release{this, old};
    if (fresh != old) font->Changed();
}

void TResourceManager::ShareEntry(TOrFont* font, TOrFontEntry* entry) {
    TCacheLock lock(this);
    TOrFontEntry* old = font->entry_;
    // Sharing the entry already held changes nothing and raises no Changed.
    if (entry == old) return;
    ++entry->RefCount;
    font->entry_ = entry;
    struct TRelease {
        TResourceManager* Manager;
        TOrFontEntry* Entry;
        ~TRelease() { Manager->ReleaseEntry(Entry); }
    } release{this, old};
    font->Changed();
}

int TResourceManager::EntryCount() {
    TCacheLock lock(this);
    int count = 0;
    for (TOrFontEntry* e = head_; e; e = e->Next) ++count;
    return count;
}

// Marks the cache as finalised. An empty cache goes at once; otherwise the ReleaseEntry that
// empties it deletes it.
void TResourceManager::Finalize() {
    bool empty;
    {
        TCacheLock lock(this);
        finalized_ = true;
        empty = !head_;
    }
    if (empty) delete this;
}

// ---------------------------------------------------------------------------
// TOrFont
// ---------------------------------------------------------------------------

void TOrFont::Publish(TClassInfo& info) {
    TPublisher<TOrFont> p(info);
    p.Prop<&TOrFont::Charset, &TOrFont::SetCharset>("Charset").Type("TFontCharset");
    p.Prop<&TOrFont::Color, &TOrFont::SetColor>("Color").Type("TColor");
    p.Prop<&TOrFont::Height, &TOrFont::SetHeight>("Height");
    p.Prop<&TOrFont::Name, &TOrFont::SetName>("Name").Type("TFontName");
    p.Prop<&TOrFont::Pitch, &TOrFont::SetPitch>("Pitch").Default(fpDefault);
    // Size is not stored; Height carries the size in the stream.
    p.Prop<&TOrFont::Size, &TOrFont::SetSize>("Size").Stored(false);
    p.Prop<&TOrFont::Style, &TOrFont::SetStyle>("Style");
    p.Prop<&TOrFont::Orient, &TOrFont::SetOrient>("Orient");
    p.Prop<&TOrFont::Incline, &TOrFont::SetIncline>("Incline");
    p.Prop<&TOrFont::Width, &TOrFont::SetWidth>("Width");
}

// The pixels per inch are captured at creation; Size and SetSize convert with them.
TOrFont::TOrFont() : pixelsPerInch_(screenPixelsPerInch), manager_(CurrentManager()) {
    entry_ = manager_->AllocEntry(defaultDescription);
}

TOrFont::~TOrFont() { manager_->ReleaseEntry(entry_); }

void TOrFont::Changed() { TGraphicsObject::Changed(); }

TOrFontData TOrFont::Description() const {
    // A copy with the handle cleared, ready to be edited and passed to ChangeDescription.
    TOrFontData data = entry_->Data;
    data.Handle = nullptr;
    return data;
}

void TOrFont::ChangeDescription(const TOrFontData& description) {
    TFontLock lock(this);
    manager_->ChangeEntry(this, description);
}

AnsiString TOrFont::Name() const {
    const unsigned char* name = entry_->Data.Name;
    // Builds the name from the length byte and the characters after it.
    return AnsiString(reinterpret_cast<const char*>(name + 1), name[0]);
}

void TOrFont::SetName(const AnsiString& Value) {
    // An empty name is ignored and the old one stays.
    if (Value.empty()) return;
    TOrFontData data = Description();
    SetDescriptionName(data, Value);
    ChangeDescription(data);
}

void TOrFont::SetCharset(TFontCharset Value) {
    TOrFontData data = Description();
    data.Charset = Value;
    ChangeDescription(data);
}

void TOrFont::SetHeight(int Value) {
    TOrFontData data = Description();
    data.Height = FontPixels(Value);
    ChangeDescription(data);
}

void TOrFont::SetPitch(TFontPitch Value) {
    TOrFontData data = Description();
    data.Pitch = static_cast<uint8_t>(Value);
    ChangeDescription(data);
}

// Example at 96 pixels per inch: a Height of -11 gives -MulDiv(-11, 72, 96), where -8.25 rounds to
// -8, so Size is 8.
int TOrFont::Size() const { return -MulDiv(Height(), 72, pixelsPerInch_); }

void TOrFont::SetSize(int Value) { SetHeight(-MulDiv(Value, pixelsPerInch_, 72)); }

void TOrFont::SetStyle(TFontStyles Value) {
    TOrFontData data = Description();
    data.Style = static_cast<uint8_t>(Value.Bits());
    ChangeDescription(data);
}

void TOrFont::SetOrient(int Value) {
    TOrFontData data = Description();
    // Orient is passed to GDI as lfEscapement, in tenths of a degree.
    data.Orient = Value;
    ChangeDescription(data);
}

void TOrFont::SetIncline(int Value) {
    TOrFontData data = Description();
    data.Incline = Value;
    ChangeDescription(data);
}

void TOrFont::SetWidth(int Value) {
    TOrFontData data = Description();
    data.Width = FontPixels(Value);
    ChangeDescription(data);
}

void TOrFont::SetColor(TColor Value) {
    // The colour lives in the font object, not in the shared description, so changing it leaves
    // the entry untouched.
    if (Value == color_) return;
    color_ = Value;
    Changed();
}

void TOrFont::Assign(TPersistent* source) {
    auto* font = dynamic_cast<TOrFont*>(source);
    if (!font) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (font == this) return;
    TFontLock lock(this);
    TFontLock sourceLock(font);
    // Fonts of one cache share the entry itself. A font of another cache gets an equal description
    // in this cache.
    if (font->manager_ == manager_)
        manager_->ShareEntry(this, font->entry_);
    else  // a font of a cache made before the module's exit
        manager_->ChangeEntry(this, font->Description());
    SetColor(font->color_);
    // Keeps the point size when the two fonts were made at different pixels per inch. Source -13
    // at 120 gives Size 8, which becomes -11 here at 96.
    if (font->pixelsPerInch_ != pixelsPerInch_) SetSize(font->Size());
}

HFONT TOrFont::Handle() {
    TOrFontEntry* entry = entry_;
    // The handle is made lazily, once per entry, and then shared by every font on that entry. It
    // is checked again under the cache lock.
    if (!entry->Handle) {
        TCacheLock lock(manager_);
        if (!entry->Handle) {
            const TOrFontData& data = entry->Data;
            const TFontStyles style = TFontStyles::FromBits(data.Style);
            LOGFONTA font{};
            font.lfHeight = data.Height;
            font.lfWidth = data.Width;
            font.lfEscapement = data.Orient;
            // GDI honours lfOrientation, the incline, only in GM_ADVANCED on the NT family;
            // Advanced() gates that mode.
            font.lfOrientation = data.Incline;
            font.lfWeight = style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
            font.lfItalic = style.Contains(fsItalic);
            font.lfUnderline = style.Contains(fsUnderline);
            font.lfStrikeOut = style.Contains(fsStrikeOut);
            // Charset and Pitch belong to the description only.
            font.lfCharSet = DEFAULT_CHARSET;
            std::memcpy(font.lfFaceName, data.Name + 1, data.Name[0]);
            entry->Handle.Reset(CreateFontIndirectA(&font));
        }
    }
    return entry->Handle.Get();
}

// ---------------------------------------------------------------------------
// TOrLabel
// ---------------------------------------------------------------------------

TOrLabel::TOrLabel(TComponent* AOwner) : TGraphicControl(AOwner), orFont_(std::make_unique<TOrFont>()) {
    SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
    SetBounds(Left(), Top(), 65, 17);
    // Connected only now that the font is complete.
    orFont_->OnChange = TNotifyEvent::Of<&TOrLabel::FontChanged>(this);
}

TOrLabel::~TOrLabel() = default;

// Advanced mode needs both the NT family and IM_ADVANCED; otherwise text is drawn in the
// compatible mode.
bool TOrLabel::Advanced() const { return ntFamily && inclineMode_ == IM_ADVANCED; }

void TOrLabel::SetTransparent(bool Value) {
    if (Value == transparent_) return;
    transparent_ = Value;
    Invalidate();
}

void TOrLabel::SetInclineMode(TInclineMode Value) {
    if (Value == inclineMode_) return;
    inclineMode_ = Value;
    Invalidate();
}

void TOrLabel::SetAutoSize(bool Value) {
    if (Value == autoSize_) return;
    autoSize_ = Value;
    // Switching AutoSize on resizes at once. Switching it off keeps the current bounds.
    if (autoSize_) UpdateTextOffset();
}

void TOrLabel::FontChanged(TObject*) {
    UpdateTextOffset();
    Invalidate();
}

void TOrLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_TEXTCHANGED:
            // A caption change recomputes the offsets and may resize. This message does not reach
            // the base class.
            UpdateTextOffset();
            Invalidate();
            return;
        case CM_MOUSEENTER:
            TGraphicControl::Dispatch(Message);
            // The event follows the base handling.
            if (OnMouseEnter) OnMouseEnter(this);
            return;
        case CM_MOUSELEAVE:
            TGraphicControl::Dispatch(Message);
            if (OnMouseLeave) OnMouseLeave(this);
            return;
        default:
            TGraphicControl::Dispatch(Message);
    }
}

// Computes half the vector from the text's start point to the far corner of its box, so that Paint
// can centre the text. Example: extent 100 x 20 at Orient 0 gives alpha 0.197 and r 101.98, so
// textDX_ is 50 and textDY_ is 10. Paint then draws from (Width/2 - 50, Height/2 - 10).
void TOrLabel::UpdateTextOffset() {
    const AnsiString caption = Caption();
    SIZE extent{};
    {
        // The label's canvas once its parent has a window; a label not yet
        // placed, or on a form read without a window (as the text extractor
        // reads forms, without a display), measures on a memory DC of the
        // screen, which gives the same extent and makes no window.
        TMemoryDC screen;
        HDC dc;
        if (Parent() && Parent()->HandleAllocated()) {
            dc = Canvas()->Handle();
        } else {
            screen = TMemoryDC(nullptr);
            dc = screen.Get();
        }
        // The label's font is selected into the DC only for the measurement block.
        TSelectedObject font(dc, orFont_->Handle());
        // SetGraphicsMode returns the previous mode, or 0 on failure, and 0 skips the restore.
        const int oldMode = Advanced() ? SetGraphicsMode(dc, GM_ADVANCED) : 0;
        GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &extent);
        if (oldMode) SetGraphicsMode(dc, oldMode);
    }
    const double cx = extent.cx, cy = extent.cy;
    double alpha = kPi / 2;
    // An empty caption has cx 0, which would divide by zero, so alpha stays a right angle.
    if (cx != 0) {
        alpha = std::atan(cy / cx);
        if (!std::isfinite(alpha)) alpha = kPi / 2;
    }
    // Orient is in tenths of a degree: 900 becomes pi / 2.
    const double phi = orFont_->Orient() * kPi / 1800;
    const double r = std::sqrt(cx * cx + cy * cy);
    // Both halves truncate toward zero after rounding. At Orient 900 with extent 100 x 20: textDX_
    // is 10 and textDY_ is -50, so the text starts low and runs upward.
    textDX_ = static_cast<int>(std::lrint(std::cos(phi - alpha) * r)) / 2;
    textDY_ = -static_cast<int>(std::lrint(std::sin(phi - alpha) * r)) / 2;
    // AutoSize takes the larger of the box's rotated diagonal and twice the half offsets. At
    // Orient 0 with extent 100 x 20, that is 100 x 20.
    if (autoSize_) {
        const double beta = phi + alpha;
        const int width =
            std::max(std::abs(static_cast<int>(std::lrint(std::cos(beta) * r))), 2 * std::abs(textDX_));
        const int height =
            std::max(std::abs(static_cast<int>(std::lrint(std::sin(beta) * r))), 2 * std::abs(textDY_));
        SetBounds(Left(), Top(), width, height);
    }
}

void TOrLabel::Paint() {
    TCanvas* canvas = Canvas();
    if (transparent_) {
        canvas->Brush()->SetStyle(bsClear);
    } else {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(Color());
    }
    const AnsiString caption = Caption();
    HDC dc = canvas->Handle();
    // Set straight on the DC in the font's own colour, not through the canvas.
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(orFont_->Color())));
    {
        TSelectedObject font(dc, orFont_->Handle());
        const int oldMode = Advanced() ? SetGraphicsMode(dc, GM_ADVANCED) : 0;
        // The start point is moved back by the half offsets so that the text's centre lands on the
        // control's centre.
        ExtTextOutA(dc, Width() / 2 - textDX_, Height() / 2 - textDY_, 0, nullptr, caption.data(),
                    static_cast<UINT>(caption.size()), nullptr);
        if (oldMode) SetGraphicsMode(dc, oldMode);
    }
    // The text colour was set behind the canvas's back.
    canvas->Refresh();
}

void TOrLabel::Publish(TClassInfo& info) {
    TControlPublisher<TOrLabel> p(info);
    p.Prop<&TOrLabel::Transparent, &TOrLabel::SetTransparent>("Transparent").Default(false);
    p.Prop<&TOrLabel::InclineMode, &TOrLabel::SetInclineMode>("InclineMode");
    p.Prop<&TOrLabel::OrFont, &TOrLabel::SetOrFont>("OrFont");
    p.Prop<&TOrLabel::AutoSize, &TOrLabel::SetAutoSize>("AutoSize").Default(false);
    p.Align();
    p.Anchors();
    p.Caption();
    p.Color();
    p.Constraints();
    p.DragCursor();
    p.DragKind();
    p.DragMode();
    p.Enabled();
    p.ParentColor();
    p.ParentShowHint();
    p.PopupMenu();
    p.ShowHint();
    p.Visible();
    p.OnClick();
    p.OnContextPopup();
    p.OnDblClick();
    p.OnDragDrop();
    p.OnDragOver();
    p.OnEndDock();
    p.OnEndDrag();
    p.OnMouseDown();
    p.OnMouseMove();
    p.Field<&TOrLabel::OnMouseEnter>("OnMouseEnter");
    p.Field<&TOrLabel::OnMouseLeave>("OnMouseLeave");
    p.OnMouseUp();
    p.OnStartDock();
    p.OnStartDrag();
}
