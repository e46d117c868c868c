// The strings and the staff of the main window, read back from the screen:
// band rows and colours, the selection bracket, clefs, note heads, ledger
// lines, and that each new note paints over exactly what the last one drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/TunerFixture.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/SysUtils.h"

namespace {

constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
constexpr TColor Red = 0x0000FF;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Green = 0x00FF00;
constexpr TColor Grey = 0x808080;

// The staff geometry of the 113 x 97 box: L = 5, T = 25, B = 72, one step
// 4.625 pixels; the five lines at 35, 44, 53, 62 and 72.
constexpr int L = 5, T = 25, B = 72;
const int StaffRows[] = {35, 44, 53, 62, 72};

// An instrument whose strings show the staff's cases; button 0 (the top)
// shows the last note of the file.
const char* const StaffInstrument =
    "[common]\r\nstrings=8\r\n"
    "[desc.1]\r\nname=Staff probe\r\n"
    "[tuning.1]\r\nname=Probe\r\n"
    "string.1=E2\r\nstring.2=E3\r\nstring.3=C3\r\nstring.4=G3\r\n"
    "string.5=Bb2\r\nstring.6=F#3\r\nstring.7=H2\r\nstring.8=E5\r\n";
enum { btnE5, btnH2, btnFSharp3, btnBFlat2, btnG3, btnC3, btnE3, btnE2 };

// Light ink of the staff pictures: they are drawn light on black with
// source-or, over black or the grey lines, so a channel above the grey of
// the lines is the picture's own.
bool Bright(TColor c) { return (c & 0xFF) > 0x90 || ((c >> 8) & 0xFF) > 0x90 || ((c >> 16) & 0xFF) > 0x90; }

TPixelImage Crop(const TPixelImage& image, const TRect& r) {
    TPixelImage part;
    part.Width = r.Width();
    part.Height = r.Height();
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) part.Pixels.push_back(image.Rgb(x, y));
    return part;
}

TRect BoundsOf(TControl* c) { return Bounds(c->Left(), c->Top(), c->Width(), c->Height()); }

class TDrawingWindow {
public:
    explicit TDrawingWindow(const TTunerFolder& folder) : window(folder) {}
    ~TDrawingWindow() { EXPECT_TRUE(window.Errors.empty()) << window.Errors.front().c_str(); }

    TfrmTuner* operator->() const { return window.Form(); }
    TPixelImage Box(TControl* box) const { return Crop(CaptureWindow(window->Handle()), BoundsOf(box)); }
    TPixelImage Staff() const { return Box(window->pbNoteDisplay); }
    TPixelImage Strings() const { return Box(window->displayCords); }
    // A real click on string button i.
    void ClickString(int i) const {
        TepIndiButton* b = window->StringButton(i);
        Click(window->Handle(), b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
        PumpPending();
    }
    // The box painted afresh: the skin beneath, then the paint handler.
    TPixelImage Repainted(TControl* box) const {
        RECT r = BoundsOf(box);
        InvalidateRect(window->Handle(), &r, TRUE);
        return Box(box);
    }

    TTunerWindow window;
};

void WriteStaffInstrument(const TTunerFolder& folder) {
    ASSERT_TRUE(ForceDirectories(folder.DataFolder() + "staff\\"));
    folder.Folder().Write("data\\staff\\descr.txt", std::string(StaffInstrument));
}

TPixelImage PictureOf(TepBitmap* bitmap) { return CaptureBitmap(bitmap->Bitmap()->Bitmap()); }

bool PictureBright(const TPixelImage& picture, int x, int y) {
    return x >= 0 && y >= 0 && x < picture.Width && y < picture.Height && Bright(picture.At(x, y));
}

// Inside area, the staff box shows light ink exactly where picture, placed
// at (left, top), has it; the grey lines' rows are left out (a dim edge of
// the picture over a grey line reads as light).
void ExpectOnlyPicture(const TPixelImage& staff, const TRect& area, const TPixelImage& picture, int left,
                       int top, const char* what) {
    int wrong = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        if (std::find(std::begin(StaffRows), std::end(StaffRows), y) != std::end(StaffRows)) continue;
        for (int x = area.Left; x < area.Right; ++x)
            if (Bright(staff.At(x, y)) != PictureBright(picture, x - left, y - top)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
}

// The first and last rows of light ink in columns [x0, x1), or -1.
std::pair<int, int> InkRows(const TPixelImage& image, int x0, int x1) {
    int first = -1, last = -1;
    for (int y = 0; y < image.Height; ++y)
        for (int x = x0; x < x1; ++x)
            if (PictureBright(image, x, y)) {
                if (first < 0) first = y;
                last = y;
            }
    return {first, last};
}

// Only the grey staff: five lines from L to L + 60 and the end lines.
void ExpectBareStaff(const TPixelImage& staff) {
    int wrong = 0;
    for (int y = 0; y < staff.Height; ++y)
        for (int x = 0; x < staff.Width; ++x) {
            const bool line = std::find(std::begin(StaffRows), std::end(StaffRows), y) != std::end(StaffRows);
            const bool onStaff =
                (line && x >= L && x < L + 60) || ((x == L || x == L + 60) && y >= T + 10 && y < B);
            wrong += staff.At(x, y) != (onStaff ? Grey : Black);
        }
    EXPECT_EQ(wrong, 0);
}

int NonBlack(const TPixelImage& image, const TRect& r) {
    return r.Width() * r.Height() - CountColor(image, r, Black);
}

}  // namespace

// Each string is a band of white, red and yellow columns in its slot of
// client height div string count, two pixels thick at the top and
// 2 + 4i/count at string i; the bracket round the selected string is green,
// every other bracket black, and a new selection moves it.
TEST(StringDrawing, BandsSlotsAndTheSelectedBracket) {
    struct TCase {
        const char* instrument;
        int count;
        std::vector<int> tops, thicknesses;  // 265 pixels high
    };
    const TCase cases[] = {
        {"guitar", 6, {20, 63, 106, 150, 193, 236}, {2, 2, 3, 4, 4, 5}},  // slots of 44
        {"violin", 4, {31, 96, 161, 226}, {2, 3, 4, 5}},                  // slots of 66
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.instrument);
        TTunerFolder folder({c.instrument});
        TDrawingWindow window(folder);
        ASSERT_EQ(window->StringCount(), c.count);
        ASSERT_EQ(window->displayCords->ClientHeight(), 265);
        ASSERT_EQ(window->displayCords->ClientWidth(), 88);
        for (int selected : {1, c.count - 1}) {
            SCOPED_TRACE(selected);
            window.ClickString(selected);
            ASSERT_EQ(window->SelectedString(), selected);
            const TPixelImage strings = window.Strings();
            for (int i = 0; i < c.count; ++i) {
                SCOPED_TRACE(i);
                const int y = c.tops[i], bottom = y + c.thicknesses[i];
                // Columns 3, 4, 5 and the last one, 85: x mod 3 picks the colour.
                const std::pair<int, TColor> columns[] = {{3, White}, {4, Red}, {5, Yellow}, {85, Red}};
                for (auto [x, colour] : columns) {
                    EXPECT_EQ(strings.At(x, y - 1), Black) << x;
                    for (int row = y; row < bottom; ++row) EXPECT_EQ(strings.At(x, row), colour) << x;
                    EXPECT_EQ(strings.At(x, bottom), Black) << x;
                }
                EXPECT_EQ(strings.At(1, y), Black);
                EXPECT_EQ(strings.At(86, y), Black);
                const TColor bracket = i == selected ? Green : Black;
                const TPoint points[] = {{38, y - 3},      {44, y - 6},      {50, y - 3},
                                         {38, bottom + 2}, {44, bottom + 5}, {50, bottom + 2}};
                for (TPoint p : points) EXPECT_EQ(strings.At(p.X, p.Y), bracket) << p.X << "," << p.Y;
            }
        }
    }
}

// Without an instrument there are no strings, and with a box too low for
// one pixel per string there is no slot: the strings draw nothing. The
// staff without a note is bare.
TEST(StringDrawing, NoStringsOrNoSlotDrawsNothing) {
    {
        TTunerFolder folder({});
        TDrawingWindow window(folder);
        ASSERT_EQ(window->StringCount(), 0);
        window->displayCordsPaint(window->displayCords);
        window->pbNoteDisplayPaint(window->pbNoteDisplay);
        EXPECT_EQ(NonBlack(window.Strings(), Rect(0, 0, 88, 265)), 0);
        ExpectBareStaff(window.Staff());
    }
    {
        TTunerFolder folder({"guitar"});
        TDrawingWindow window(folder);
        ASSERT_EQ(window->StringCount(), 6);
        // The last string's bracket is drawn last: green, it would show.
        window.ClickString(5);
        window->displayCords->SetHeight(5);
        PumpPending();
        const TPixelImage before = window.Strings();
        window->displayCordsPaint(window->displayCords);
        const TPixelImage after = window.Strings();
        EXPECT_EQ(after.Pixels, before.Pixels);
        EXPECT_EQ(NonBlack(after, Rect(0, 0, 88, 5)), 0);
    }
}

// A direct paint, as after every selection, draws the whole box: nothing of
// what was there before (here a white box) stays, and the box shows what a
// fresh paint shows.
TEST(StringDrawing, ADirectPaintLeavesNothingOfTheEarlierDrawing) {
    TTunerFolder folder({"guitar"});
    TDrawingWindow window(folder);
    window.ClickString(2);
    const TPixelImage fresh = window.Repainted(window->displayCords);
    {
        HDC dc = GetDC(window->Handle());
        RECT r = BoundsOf(window->displayCords);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(window->Handle(), dc);
    }
    window->displayCordsPaint(window->displayCords);
    EXPECT_EQ(DifferingPixels(window.Strings(), fresh), 0);
}

// E2 sits on the bass staff, E3 on the treble staff's bottom line, C3 below
// it on one ledger line (and the bottom line redrawn), E5 above it on three.
TEST(StaffDrawing, ClefHeadAndLedgerLines) {
    TTunerFolder folder({});
    WriteStaffInstrument(folder);
    TDrawingWindow window(folder);
    ASSERT_EQ(window->StringCount(), 8);
    const TPixelImage treble = PictureOf(window->bmpSol);
    const TPixelImage bass = PictureOf(window->bmpFa);
    const TPixelImage head = PictureOf(window->bmpRonde);
    ASSERT_GT(head.Width, 0);
    // Ledger lines are probed right of the head, where nothing else is drawn.
    const int probeLeft = L + 30 + head.Width, probeRight = L + 55;
    ASSERT_LT(probeLeft, probeRight);
    // The head's columns right of the clef area.
    const int headLeft = L + 33, headRight = L + 30 + head.Width;

    struct TCase {
        int button;
        const char* note;
        bool treble;
        int headTop;  // trunc(B - k x step - step + 1)
        std::vector<int> ledgerRows;
    };
    const TCase cases[] = {
        {btnE2, "E2", false, 45, {}},             // k = 5 above G1
        {btnE3, "E3", true, 68, {72}},            // k = 0
        {btnC3, "C3", true, 77, {72, 81}},        // k = -2
        {btnE5, "E5", true, 3, {35, 25, 16, 7}},  // k = 14
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.note);
        window.ClickString(c.button);
        ASSERT_EQ(window->NoteText(), c.note);
        const TPixelImage staff = window.Staff();
        const TPixelImage& clef = c.treble ? treble : bass;
        ExpectOnlyPicture(staff, Rect(L + 2, T, L + 32, B + 20), clef, L + 2, c.treble ? T + 10 : T + 13,
                          "clef");
        const auto [top, bottom] = InkRows(staff, headLeft, headRight);
        const auto [pictureTop, pictureBottom] = InkRows(head, headLeft - (L + 30), headRight - (L + 30));
        ASSERT_GE(pictureTop, 0);
        EXPECT_EQ(top, c.headTop + pictureTop);
        EXPECT_EQ(bottom, c.headTop + pictureBottom);
        for (int row = 0; row < staff.Height; ++row) {
            const bool staffLine =
                std::find(std::begin(StaffRows), std::end(StaffRows), row) != std::end(StaffRows);
            const bool ledger =
                std::find(c.ledgerRows.begin(), c.ledgerRows.end(), row) != c.ledgerRows.end();
            const TColor expected = staffLine || ledger ? Grey : Black;
            for (int x = probeLeft; x < probeRight; ++x)
                EXPECT_EQ(staff.At(x, row), expected) << x << "," << row;
        }
        // The name after the staff.
        EXPECT_GT(NonBlack(staff, Rect(L + 70, 40, 113, 70)), 0);
    }
}

// Going from a treble note to a bass note paints the treble clef over before
// the bass clef is drawn; and back.
TEST(StaffDrawing, ClefChangeErasesTheOtherClef) {
    TTunerFolder folder({});
    WriteStaffInstrument(folder);
    TDrawingWindow window(folder);
    const TPixelImage treble = PictureOf(window->bmpSol);
    const TPixelImage bass = PictureOf(window->bmpFa);
    const TRect clefArea = Rect(L + 2, T, L + 32, B + 20);
    window.ClickString(btnE3);
    ExpectOnlyPicture(window.Staff(), clefArea, treble, L + 2, T + 10, "treble");
    window.ClickString(btnE2);
    ExpectOnlyPicture(window.Staff(), clefArea, bass, L + 2, T + 13, "bass after treble");
    window.ClickString(btnC3);
    ExpectOnlyPicture(window.Staff(), clefArea, treble, L + 2, T + 10, "treble after bass");
}

// Every note (a sharp, a flat, one that does not parse, a name that changes
// width with the notation) paints over what the one before drew: the box
// then shows exactly what a fresh paint over the skin shows. A note text
// that does not parse leaves the bare staff: no clef, head, sign or name.
TEST(StaffDrawing, EachNoteLeavesWhatAFreshPaintShows) {
    TTunerFolder folder({});
    WriteStaffInstrument(folder);
    TDrawingWindow window(folder);
    struct TStep {
        int button;  // -1: switch the notation
        bool bareStaff;
    };
    ExpectBareStaff(window.Staff());
    const TStep steps[] = {{btnE5, false},     {btnFSharp3, false}, {btnBFlat2, false}, {btnH2, true},
                           {btnC3, false},     {-1, false},         {btnG3, false},     {-1, false},
                           {btnE2, false},     {btnFSharp3, false}, {btnH2, true},      {btnE5, false},
                           {btnBFlat2, false}, {btnH2, true}};
    int n = 0;
    for (const TStep& s : steps) {
        SCOPED_TRACE(n++);
        if (s.button < 0)
            Click(window->Handle(), window->btnFrenchEnglish->Left() + 5,
                  window->btnFrenchEnglish->Top() + 5);
        else
            window.ClickString(s.button);
        PumpPending();
        const TPixelImage drawn = window.Staff();
        const TPixelImage fresh = window.Repainted(window->pbNoteDisplay);
        int differ = 0;
        for (size_t i = 0; i < drawn.Pixels.size(); ++i) differ += drawn.Pixels[i] != fresh.Pixels[i];
        EXPECT_EQ(differ, 0) << "note " << window->NoteText().c_str();
        if (s.bareStaff) {
            EXPECT_EQ(window->NoteIndex(), -1);
            ExpectBareStaff(drawn);
        }
    }
}
