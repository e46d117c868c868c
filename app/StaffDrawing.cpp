// The strings and the staff: displayCords draws one striped band per string
// with a bracket round the selected one; pbNoteDisplay draws the selected
// note on a five-line staff, painting over only what its last call drew.
#include "app/TunerForm.h"

#include <algorithm>

#include "core/NoteTable.h"

namespace {

constexpr TColor StringWhite = 0xFFFFFF;
constexpr TColor StringRed = 0x0000FF;
constexpr TColor StringYellow = 0x00FFFF;
constexpr TColor BracketSelected = 0x00FF00;
constexpr TColor BracketOther = 0x000000;
constexpr TColor StaffGrey = 0x808080;
constexpr TColor Erased = 0x000000;

// What the last staff drawing left on the screen, so that the next one
// paints exactly that over in black instead of clearing the whole box (the
// box shows the skin beneath, and a full clear would flicker on every hover).
// Process-wide: the paint box belongs to the one main window.
struct TStaffMemory {
    TRect staff;    // the staff rectangle of the last note drawn
    int clef = -1;  // -1 none, 0 bass, 1 treble
    bool headKnown = false;
    int headTop = 0;
    bool accidentalKnown = false;
    int accidentalTop = 0;
    TRect accidentalAfterName;  // the small accidental after the name
    TRect name;                 // the name text with its trailing blanks
};

TStaffMemory& StaffMemory() {
    static TStaffMemory memory;
    return memory;
}

TGraphic* GraphicOf(TepBitmap* bitmap) {
    return bitmap && bitmap->Bitmap() ? bitmap->Bitmap()->Graphic() : nullptr;
}

TSize SizeOf(TepBitmap* bitmap) {
    TGraphic* g = GraphicOf(bitmap);
    return g ? TSize{g->Width(), g->Height()} : TSize{0, 0};
}

void Erase(TCanvas* canvas, const TRect& r) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    canvas->Brush()->SetColor(Erased);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(r);
}

void Line(TCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

void SetPen(TCanvas* canvas, TColor color) {
    canvas->Pen()->SetColor(color);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetMode(pmCopy);
}

}  // namespace

// The box is drawn whole, black first, in a bitmap that then goes to the
// screen in one copy: what an earlier layout drew (another string count, or
// a paint while the buttons were being made) must not stay, and a hover that
// repaints the strings must not flicker.
void TfrmTuner::displayCordsPaint(TObject*) {
    if (!displayCords) return;
    const int width = displayCords->ClientWidth();
    const int height = displayCords->ClientHeight();
    if (width <= 0 || height <= 0) return;
    TBitmap buffer;
    buffer.SetSize(width, height);
    TCanvas* canvas = buffer.Canvas();
    Erase(canvas, TRect(0, 0, width, height));

    const int count = currentTuning_ ? StringCount() : 0;
    const int h = count > 0 ? height / count : 0;
    const int bracketLeft = width / 2 - 6;
    const int bracketRight = width / 2 + 6;
    for (int i = 0; h > 0 && i < count; ++i) {
        const double e = 2 + 4.0 * i / count;
        const int y = static_cast<int>(i * h + h / 2.0 - e);
        const int bottom = static_cast<int>(y + e);
        // One pen per colour rather than one per column: the columns do not
        // overlap, so the order does not show.
        static const TColor Stripes[3] = {StringWhite, StringRed, StringYellow};
        for (int c = 0; c < 3; ++c) {
            SetPen(canvas, Stripes[c]);
            const int first = 2 + (c + 1) % 3;  // the first x >= 2 with x mod 3 = c
            for (int x = first; x <= width - 3; x += 3) Line(canvas, x, y, x, bottom);
        }
        SetPen(canvas, i == selectedString_ ? BracketSelected : BracketOther);
        canvas->Polyline({TPoint(bracketLeft, y - 1), TPoint(bracketLeft, y - 6), TPoint(bracketRight, y - 6),
                          TPoint(bracketRight, y)});
        canvas->Polyline({TPoint(bracketLeft, bottom), TPoint(bracketLeft, static_cast<int>(y + e + 5)),
                          TPoint(bracketRight, static_cast<int>(y + e + 5)),
                          TPoint(bracketRight, static_cast<int>(y + e - 1))});
    }
    TCanvas* screen = displayCords->Canvas();
    screen->SetCopyMode(cmSrcCopy);
    screen->Draw(0, 0, &buffer);
}

void TfrmTuner::pbNoteDisplayPaint(TObject*) {
    if (!pbNoteDisplay) return;
    TCanvas* canvas = pbNoteDisplay->Canvas();
    TStaffMemory& memory = StaffMemory();

    TRect r = pbNoteDisplay->ClientRect();
    r = TRect(r.Left + 5, r.Top + 25, r.Right - 5, r.Bottom - 25);
    const int L = r.Left, T = r.Top, B = r.Bottom;
    const int span = B - T - 10;  // from the top line to the bottom line
    if (span <= 0) return;
    const double s = span / 8.0;  // one staff step, half a line spacing
    const int M = T + 10 + span / 2;
    const auto stepY = [&](int step) { return static_cast<int>(B - step * s); };

    // A note text that names no note shows an empty staff.
    const AnsiString name = notation_ ? syllable_ : letter_;
    const bool hasNote = noteIndex_ >= 0 && !name.empty();
    const bool treble = noteIndex_ > 38;
    const bool flat = accidental_ == "b";
    const bool sharp = accidental_ == "#";
    const CNoteTable& table = NoteTable();
    const int k = table.getStaffStep(noteIndex_, !flat) - table.getStaffStep(treble ? 43 : 22, true);
    const int y = static_cast<int>(B - k * s - s + 1);

    // The clef of the other kind (or any clef when no note follows).
    const int clef = hasNote ? (treble ? 1 : 0) : -1;
    if (clef != memory.clef) {
        const TRect& last = memory.staff;
        Erase(canvas, TRect(last.Left + 2, last.Top, last.Left + 32, last.Bottom + 20));
        memory.clef = clef;
    }

    // Every ledger line that can fall inside the box, above and below the
    // staff; the redrawn staff and glyphs cover what this cuts through.
    SetPen(canvas, Erased);
    const int height = pbNoteDisplay->ClientHeight();
    for (int step = -40; step <= 40; step += 2) {
        if (step > 0 && step < 8) continue;
        const int ly = stepY(step);
        if (ly >= 0 && ly < height) Line(canvas, L + 25, ly, L + 55, ly);
    }

    const TSize head = SizeOf(bmpRonde);
    if (memory.headKnown && (!hasNote || memory.headTop != y)) {
        Erase(canvas, Bounds(L + 30, memory.headTop, head.cx, head.cy));
        memory.headKnown = false;
    }
    if (memory.accidentalKnown) {
        // The sign drawn last was a sharp or a flat: cover either.
        const TSize sharpSize = SizeOf(bmpDiese), flatSize = SizeOf(bmpBemol);
        Erase(canvas, Bounds(L + 50, memory.accidentalTop, std::max(sharpSize.cx, flatSize.cx),
                             std::max(sharpSize.cy, flatSize.cy)));
        Erase(canvas, memory.accidentalAfterName);
        memory.accidentalKnown = false;
    }
    // The last name may be wider than the one written now (Sol, then G).
    Erase(canvas, memory.name);
    memory.name = TRect();

    SetPen(canvas, StaffGrey);
    for (int i = 0; i <= 4; ++i) {
        const int ly = T + 10 + i * span / 4;
        Line(canvas, L, ly, L + 60, ly);
    }
    Line(canvas, L, T + 10, L, B);
    Line(canvas, L + 60, T + 10, L + 60, B);

    if (!hasNote) return;

    memory.staff = r;
    canvas->Brush()->SetColor(Erased);
    canvas->Brush()->SetStyle(bsSolid);
    if (lblFrequencyUnitFont) canvas->SetFont(lblFrequencyUnitFont->Font());
    const AnsiString text = name + "  ";
    const TSize extent = canvas->TextExtent(text);
    canvas->TextOut(L + 70, M - 5, text);
    memory.name = Bounds(L + 70, M - 5, extent.cx, extent.cy);

    canvas->Brush()->SetColor(clWhite);
    canvas->Brush()->SetStyle(bsClear);
    canvas->SetCopyMode(cmSrcPaint);
    const int w = canvas->TextWidth(name);
    const TRect afterName(L + 60 + 13 + w, M - 5, L + 60 + 19 + w, M + 11);
    TGraphic* sign = sharp ? GraphicOf(bmpDiese) : flat ? GraphicOf(bmpBemol) : nullptr;
    if (sign) canvas->StretchDraw(afterName, sign);
    memory.accidentalAfterName = afterName;

    if (treble)
        canvas->Draw(L + 2, T + 10, GraphicOf(bmpSol));
    else
        canvas->Draw(L + 2, T + 13, GraphicOf(bmpFa));

    SetPen(canvas, StaffGrey);
    if (k < 0) {
        for (int step = k % 2 == 0 ? k : k + 1; step <= 0; step += 2)
            Line(canvas, L + 25, stepY(step), L + 55, stepY(step));
    } else if (k > 8) {
        for (int step = k % 2 == 0 ? k : k + 1; step >= 8; step -= 2)
            Line(canvas, L + 25, stepY(step), L + 55, stepY(step));
    }

    canvas->Draw(L + 30, y, GraphicOf(bmpRonde));
    memory.headKnown = true;
    memory.headTop = y;
    if (sign) {
        canvas->Draw(L + 50, y - 10, sign);
        memory.accidentalKnown = true;
        memory.accidentalTop = y - 10;
    }
}
