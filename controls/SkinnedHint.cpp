// The skinned hint component and the hint window that draws with it.
#include "controls/SkinnedHint.h"

#include "controls/EffectBitmap.h"
#include "controls/ParentImage.h"
#include "controls/TransparentDrawing.h"
#include "vcl/FormStreams.h"

// Names the class for the form streams, with TComponent as its parent, a creator for reading
// forms, and Publish to list the properties a form may state.
const TClassInfo TepHint::ClassInfo{"TepHint", &TComponent::ClassInfo, VirtualCreate<TepHint>,
                                    &TepHint::Publish};
const TClassInfo TepHintWindow::ClassInfo{"TepHintWindow", &THintWindow::ClassInfo,
                                          VirtualCreate<TepHintWindow>};

namespace {

const TClassRegistration registration{&TepHint::ClassInfo, &TepHintWindow::ClassInfo};

// The lambda runs once during static initialisation. The bool exists only so that it runs. The
// range 0 .. 255 is the one a uint8_t MergeWidth can hold.
const bool ranges = [] {
    RegisterIntegerRange(&TepHint::ClassInfo, "MergeWidth", 0, 255);
    return true;
}();

// The wallpaper's picture, or null when there is none to draw with.
TGraphic* WallPaperGraphic(TepHint* hint) {
    TepBitmap* wallPaper = hint->WallPaper();
    // A missing holder or a holder without a bitmap gives null. A graphic of zero size still comes
    // back, so callers test HasSize before tiling.
    return wallPaper && wallPaper->Bitmap() ? wallPaper->Bitmap()->Graphic() : nullptr;
}

bool HasSize(TGraphic* graphic) { return graphic->Width() > 0 && graphic->Height() > 0; }

// Copies of graphic from the top-left corner over width x height.
void Tile(TCanvas* canvas, int width, int height, TGraphic* graphic) {
    // Divides by the graphic's size, so callers must rule out zero sizes first.
    const int w = graphic->Width(), h = graphic->Height();
    // Runs width / w + 1 columns so the last partial copy reaches the edge. For example, with
    // width 100 and w 30, copies go to 0, 30, 60 and 90, and the last is clipped. With an exact
    // multiple, one extra copy lands past the edge and is clipped away.
    for (int column = 0; column <= width / w; ++column)
        for (int row = 0; row <= height / h; ++row) canvas->Draw(column * w, row * h, graphic);
}

void Fill(TCanvas* canvas, const TRect& r, TColor color) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    canvas->FillRect(r);
}

// The block r of source as a bitmap of its own.
std::unique_ptr<TBitmap> Cut(TBitmap* source, const TRect& r) {
    // The caller owns the piece. It keeps r's size and starts at the origin, so it can be blended
    // and then drawn back at r's left edge.
    auto piece = std::make_unique<TBitmap>();
    piece->SetSize(r.Width(), r.Height());
    piece->Canvas()->CopyRect(TRect(0, 0, r.Width(), r.Height()), source->Canvas(), r);
    return piece;
}

}  // namespace

// ---------------------------------------------------------------------------
// TepHint
// ---------------------------------------------------------------------------

TepHint::TepHint(TComponent* AOwner)
    : TComponent(AOwner), glyph_(std::make_unique<TBitmap>()), font_(std::make_unique<TFont>()) {
    // In the designer, or without an application object, the component only holds its properties:
    // no window class, no toggle, no route.
    if (Designing() || !Application) return;
    HintWindowClass = &TepHintWindow::ClassInfo;
    // Toggled twice: a hint window already made goes, and the next one is
    // made of the new class.
    Application->SetShowHint(!Application->ShowHint());
    // The second toggle puts ShowHint back to the value it had before.
    Application->SetShowHint(!Application->ShowHint());
    // The route is taken on construction whether or not the component is active.
    TakeRoute();
}

TepHint::~TepHint() {
    // Clears the application's handler only while it still points at this object. A TepHint that
    // took the route later keeps it.
    if (Application && Application->OnShowHint.Object() == this) Application->OnShowHint = nullptr;
}

bool TepHint::Designing() const { return ComponentState().Contains(csDesigning); }

void TepHint::TakeRoute() {
    // Replaces whatever handler the application had. The earlier handler is neither kept nor
    // called.
    if (Application) Application->OnShowHint = TShowHintEvent::Of<&TepHint::SelfOnShowHint>(this);
}

void TepHint::SetActive(bool Value) {
    active_ = Value;
    TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
    if (Value && mainForm) {
        for (int i = 0; i < mainForm->ComponentCount(); ++i) {
            auto* other = dynamic_cast<TepHint*>(mainForm->Components(i));
            // The nested call passes false, so it skips this loop and cannot recurse further. Only
            // components owned by the main form are reached.
            if (other && other != this && other->Active()) other->SetActive(false);
        }
    }
    // Deactivation leaves the route in place. It is taken again only on activation.
    if (!Designing() && active_) TakeRoute();
}

void TepHint::SetWallPaper(TepBitmap* Value) {
    wallPaper_ = Value;
    // Registers for the removal notice that Notification uses to drop the reference.
    if (Value) FreeNotification(Value);
}

void TepHint::SelfOnShowHint(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo) {
    // Without a user handler the arguments are left untouched, and the hint shows as the
    // application prepared it.
    if (OnShowHint) OnShowHint(HintStr, CanShow, HintInfo);
}

void TepHint::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // With the reference cleared, WallPaperGraphic yields null and painting falls back to Color.
    if (Operation == opRemove && AComponent == wallPaper_) wallPaper_ = nullptr;
}

void TepHint::Publish(TClassInfo& info) {
    TPublisher<TepHint> p(info);
    p.Prop<&TepHint::Active, &TepHint::SetActive>("Active");
    // The colour fields are named TColor explicitly for the streams, since the bare field type
    // does not carry that name.
    p.Field<&TepHint::Color>("Color").Type("TColor");
    p.Prop<&TepHint::Font, &TepHint::SetFont>("Font");
    p.Prop<&TepHint::Glyph, &TepHint::SetGlyph>("Glyph");
    p.Prop<&TepHint::WallPaper, &TepHint::SetWallPaper>("WallPaper");
    p.Field<&TepHint::MergeEffect>("MergeEffect");
    p.Field<&TepHint::MergeWidth>("MergeWidth");
    p.Field<&TepHint::Frame>("Frame");
    p.Field<&TepHint::FrameInnerColor>("FrameInnerColor").Type("TColor");
    p.Field<&TepHint::FrameOuterColor>("FrameOuterColor").Type("TColor");
    p.Field<&TepHint::OnShowHint>("OnShowHint").Type("TShowHintEvent");
}

// ---------------------------------------------------------------------------
// TepHintWindow
// ---------------------------------------------------------------------------

TepHint* TepHintWindow::FindHintComponent() {
    TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
    if (!mainForm) return nullptr;
    for (int i = 0; i < mainForm->ComponentCount(); ++i) {
        auto* hint = dynamic_cast<TepHint*>(mainForm->Components(i));
        // Returns the first active one in component order, even if several are active.
        if (hint && hint->Active()) return hint;
    }
    return nullptr;
}

void TepHintWindow::SetHintComponent(TepHint* Value) {
    // Prevents re-registering for the same component.
    if (Value == hint_) return;
    // Stops notices from a hint that no longer styles this window.
    if (hint_) RemoveFreeNotification(hint_);
    hint_ = Value;
    if (Value) FreeNotification(Value);
}

void TepHintWindow::Notification(TComponent* AComponent, TOperation Operation) {
    THintWindow::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != hint_) return;
    hint_ = nullptr;
    // Without its hint the window has nothing to paint with.
    if (!ComponentState().Contains(csDestroying)) ReleaseHandle();
}

void TepHintWindow::CreateParams(TCreateParams& Params) {
    THintWindow::CreateParams(Params);
    // The border comes from Paint's optional frame instead of the window style.
    Params.Style &= ~static_cast<DWORD>(WS_BORDER);
}

void TepHintWindow::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_ERASEBKGND:  // the paint covers the whole window
            // Reporting the background as erased keeps the class brush from flashing before Paint
            // fills every pixel.
            Message.Result = 1;
            return;
        // Swallowed, so no non-client area is drawn.
        case WM_NCPAINT:  // no border to draw
            return;
        default:
            THintWindow::Dispatch(Message);
    }
}

void TepHintWindow::CalcTextSize(TCanvas* Canvas, const AnsiString& Text, int& Width, int& Height) {
    // With DT_CALCRECT, DrawTextA only measures: it widens right and sets bottom to fit the text,
    // and breaks lines only at line breaks. For example, text measuring 60 x 13 yields Width 64
    // and Height 14.
    RECT r{0, 0, 1, 0};
    DrawTextA(Canvas->Handle(), Text.c_str(), -1, &r, DT_CALCRECT);
    Width = r.right - r.left + 4;
    Height = r.bottom - r.top + 1;
}

void TepHintWindow::CalcHintSize(TepHint* Hint, TCanvas* Canvas, const AnsiString& Text, int& Width,
                                 int& Height) {
    CalcTextSize(Canvas, Text, Width, Height);
    TBitmap* glyph = Hint->Glyph();
    if (!glyph->Empty()) {
        // A glyph taller than the text sets the height to the glyph's height plus 4. For example,
        // text 14 high with a 16-pixel glyph gives 20. Text at least as tall keeps its height.
        if (Height < glyph->Height()) Height = glyph->Height() + 4;
        // The 4 matches the gap Paint leaves between the glyph and the text.
        Width += glyph->Width() + 4;
    }
    // Room for the fading strip, which Paint keeps clear of text.
    if (Hint->MergeEffect) Width += Hint->MergeWidth + 2;
}

void TepHintWindow::ActivateHint(const TRect& Rect, const AnsiString& AHint) {
    // Looked up on every activation, so switching Active between hints applies from the next hint
    // shown.
    TepHint* hint = FindHintComponent();
    SetHintComponent(hint);
    if (!hint) {
        ReleaseHandle();
        return;
    }
    SetCaption(AHint);
    // Set before measuring, so the size fits the hint's font.
    Canvas()->SetFont(hint->Font());
    int width, height;
    CalcHintSize(hint, Canvas(), AHint, width, height);
    // Cleared so that a capture of another size or place is never reused.
    screen_.reset();
    if (hint->MergeEffect) {
        // Taken before the window covers it.
        screen_ = std::make_unique<TBitmap>();
        screen_->SetSize(width, height);
        // Captured at Rect's corner with the computed size, while the window is not yet placed
        // over it.
        GetScreenImage(Rect.Left, Rect.Top, screen_.get());
    }
    SetBounds(Rect.Left, Rect.Top, width, height);
    // The size comes from CalcHintSize, not from Rect. SWP_NOACTIVATE keeps focus where it was.
    SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
    // Paints at once, while screen_ still matches the window.
    Update();
}

void TepHintWindow::Merge(TBitmap* Image) {
    // Image holds the screen on entry. hint_ must be set, which Paint checks first.
    const int w = Image->Width(), h = Image->Height(), m = hint_->MergeWidth;
    TCanvas* canvas = Image->Canvas();
    // The effect engine's gradient needs two columns; a narrower strip
    // keeps the screen without fading.
    const bool fade = m >= 2;
    // The right m columns. For example, with w 200 and m 50 the strip spans 150 .. 200.
    const TRect strip(w - m, 0, w, h);
    TGraphic* graphic = WallPaperGraphic(hint_);
    if (graphic) {
        // A wallpaper of zero size leaves the whole image as the screen.
        if (!HasSize(graphic)) return;
        TBitmap tiled;
        tiled.SetSize(w, h);
        Tile(tiled.Canvas(), w, h, graphic);
        if (!fade) {
            // For m of 0 or 1, tiles cover everything left of the strip, and the strip keeps the
            // raw screen.
            canvas->CopyRect(TRect(0, 0, w - m, h), tiled.Canvas(), TRect(0, 0, w - m, h));
            return;
        }
        // Both cuts are taken before the tiles are drawn over Image.
        auto screenStrip = Cut(Image, strip);
        auto tiledStrip = Cut(&tiled, strip);
        TEffectBmp blend(screenStrip->Handle());
        const TEffectBmp wall(tiledStrip->Handle());
        blend.AddGradBMP(&wall, gdLeft);
        // The tiles cover the whole image first, then the blended strip is drawn over its right
        // part.
        canvas->Draw(0, 0, &tiled);
        blend.Draw(canvas->Handle(), w - m, 0);
    } else {
        std::unique_ptr<TBitmap> screenStrip;
        // The cut is needed only when fading. Fill stops at w - m, so the strip keeps the screen
        // either way.
        if (fade) screenStrip = Cut(Image, strip);
        Fill(canvas, TRect(0, 0, w - m, h), hint_->Color);
        if (!fade) return;
        TEffectBmp blend(screenStrip->Handle());
        blend.AddGradColor(hint_->Color, gdLeft);
        blend.Draw(canvas->Handle(), w - m, 0);
    }
    Image->Changed();
}

void TepHintWindow::Paint() {
    // Without a hint nothing is painted.
    if (!hint_) return;
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0) return;
    TBitmap image;
    image.SetSize(w, h);
    TCanvas* canvas = image.Canvas();
    // The window canvas holds the hint's font, set in ActivateHint.
    canvas->SetFont(Canvas()->Font());
    const TRect client(0, 0, w, h);

    if (hint_->MergeEffect) {
        // The stored capture is used only when its size matches the window. Otherwise the screen
        // is captured again at the window's position.
        if (screen_ && screen_->Width() == w && screen_->Height() == h)
            canvas->Draw(0, 0, screen_.get());
        else
            GetScreenImage(Left(), Top(), &image);
        Merge(&image);
    } else if (TGraphic* graphic = WallPaperGraphic(hint_)) {
        // A wallpaper of zero size draws no background.
        if (HasSize(graphic)) Tile(canvas, w, h, graphic);
    } else {
        Fill(canvas, client, hint_->Color);
    }

    TBitmap* glyph = hint_->Glyph();
    const bool hasGlyph = !glyph->Empty();
    RECT text = client;
    // Text starts after the glyph and the gap CalcHintSize counted, or 2 pixels in without a
    // glyph.
    text.left += hasGlyph ? glyph->Width() + 4 : 2;
    // The glyph is centred vertically. For example, with h 24 and a 16-pixel glyph it sits at y 4.
    if (hasGlyph) DrawBitmapTransparent(canvas, 2, h / 2 - glyph->Height() / 2, glyph, clDefault);
    if (hint_->Frame) Frm3D(canvas, client, hint_->FrameInnerColor, hint_->FrameOuterColor, 1);
    // Keeps the text out of the fading strip.
    if (hint_->MergeEffect) text.right -= hint_->MergeWidth;
    const AnsiString caption = Caption();
    int textWidth, textHeight;
    CalcTextSize(canvas, caption, textWidth, textHeight);
    // Centred only when the glyph is taller than the text. For example, with h 20 and text 14
    // high, top becomes 3. Otherwise the text starts at the top.
    if (hasGlyph && textHeight < glyph->Height()) text.top = h / 2 - textHeight / 2;
    // Stops the text from painting a box over the background.
    canvas->Brush()->SetStyle(bsClear);
    DrawTextA(canvas->Handle(), caption.c_str(), -1, &text, DT_LEFT | DT_TOP);
    // The window receives the finished picture in one draw.
    Canvas()->Draw(0, 0, &image);
}
