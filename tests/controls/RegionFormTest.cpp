// The region form component: its hook on the owner window, the stored
// "Region" value (validated, applied, written back), painting without a
// skin, dragging, and where it may be dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "controls/BitmapHelpers.h"
#include "controls/RegionForm.h"
#include "PixelPictures.h"
#include "tests/support/ImportPatch.h"
#include "tests/support/Input.h"
#include "vcl/Forms.h"

using namespace pixels;

namespace {

// Tests a component that hooks its owner form's window procedure, swallows WM_ERASEBKGND, shapes
// the window from a stored or painted region, paints a default face and moves the form when it is
// dragged. A fixture builds a form with a red brush and parents the component to it. Helpers feed
// and read the binary "Region" property through the defined-property streams. A stored value is a
// four-byte count followed by RGNDATA, so expected regions are built with ExtCreateRegion from
// offset 4. kMask is a 10×6 shape with '#' inside and '.' cut out, including a hole in row 4.
const std::vector<std::string> kMask = {
    "..######..", ".########.", "##########", "##########", "####..####", "##########",
};

// Hands the region form a "Region" value as the form loader does.
void LoadRegion(TepRegionForm* form, const std::vector<uint8_t>& value) {
    // ASSERT_* here returns from this helper only, so a missing or non-binary property skips the
    // load while the calling test goes on to its own checks.
    TDefinedProperties props(form);
    const TDefinedProperty* region = props.Find("Region");
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->Binary);
    TMemoryStream stream;
    // An empty value leaves the stream empty, so ReadBinary sees zero bytes; the "nothing at all"
    // damaged case relies on this.
    if (!value.empty()) stream.WriteBuffer(value.data(), static_cast<int>(value.size()));
    // Rewound after writing, or ReadBinary would start at the end and read nothing.
    stream.SetPosition(0);
    region->ReadBinary(&stream);
}

std::vector<uint8_t> SavedRegion(TepRegionForm* form) {
    TDefinedProperties props(form);
    const TDefinedProperty* region = props.Find("Region");
    // Expected even without a region, because that case still writes four zero bytes.
    EXPECT_TRUE(region->HasData) << "the region is always written";
    TMemoryStream stream;
    region->WriteBinary(&stream);
    // Copies the whole stream buffer from its start, so the result is exactly what WriteBinary
    // produced.
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(bytes, bytes + stream.Size());
}

// The window's region, or null when it has none; caller deletes it.
HRGN WindowRegionOf(HWND window) {
    // GetWindowRgn copies into an existing region, so an empty one is made to receive it; ERROR
    // means the window has no region of its own.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(window, rgn) == ERROR) {
        DeleteObject(rgn);
        return nullptr;
    }
    return rgn;
}

class RegionFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 200, 150);
        // Red lets ErasedColor tell whether the form's own erase reached the bitmap.
        form->Brush()->SetColor(clRed);
        // The form owns the component and is its parent; TearDown deletes only the form, and tests
        // that delete the component themselves null skin.
        skin = new TepRegionForm(form);
        skin->SetParent(form);
    }
    void TearDown() override { delete form; }

    // Paints what the form's WM_ERASEBKGND does into a white bitmap.
    TColor ErasedColor() {
        TBitmap bitmap;
        bitmap.SetSize(4, 4);
        HDC dc = bitmap.Canvas()->Handle();
        // The message goes through whichever window procedure is installed, so the result and the
        // pixel show whether the hook or the form handled it.
        LRESULT result = SendMessageA(form->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        erased = result;
        // Called after drawing through the raw DC and before reading Pixels back through the
        // canvas.
        bitmap.Changed();
        // (1,1) lies inside the 4×4 bitmap: white means nothing painted, red means the form's
        // brush did.
        return bitmap.Canvas()->Pixels(1, 1);
    }

    TForm* form = nullptr;
    TepRegionForm* skin = nullptr;
    // Result of the last WM_ERASEBKGND sent by ErasedColor; 0 means the message was reported as
    // not erased.
    LRESULT erased = 0;
};

}  // namespace

TEST_F(RegionFormTest, HookSwallowsErasingUntilTheComponentGoes) {
    // While the component lives, the form's window procedure is the component's hook.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(form->Handle(), GWLP_WNDPROC)), skin->HookProc);
    EXPECT_EQ(ErasedColor(), clWhite) << "the form's own erase never runs";
    EXPECT_EQ(erased, 0);

    // Other messages still reach the form.
    SetWindowTextA(form->Handle(), "skinned");
    EXPECT_EQ(form->Caption(), "skinned");

    // Kept before deletion, because the component's destructor is expected to put this procedure
    // back.
    WNDPROC old = skin->OldWindowProc;
    delete skin;
    skin = nullptr;
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(form->Handle(), GWLP_WNDPROC)), old);
    EXPECT_EQ(ErasedColor(), clRed) << "without the component the form erases again";
}

namespace {
// The window procedure that was current before OuterHook went in; global because the hook has
// nowhere else to keep it.
WNDPROC outerOld = nullptr;
LRESULT CALLBACK OuterHook(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(outerOld, window, msg, wParam, lParam);
}
}  // namespace

TEST_F(RegionFormTest, ComponentFreedUnderAnotherHookLeavesAPassThrough) {
    // Someone hooks the form after the component; the component goes first.
    outerOld = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(form->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterHook)));
    // The component is no longer the top procedure, so it cannot simply unhook; what it leaves
    // behind must still forward to the form.
    delete skin;
    skin = nullptr;
    EXPECT_EQ(ErasedColor(), clRed) << "messages pass on to the form";
    SetWindowTextA(form->Handle(), "still answering");
    EXPECT_EQ(form->Caption(), "still answering");
    form->DestroyHandle();  // the pass-through goes with the window
}

TEST_F(RegionFormTest, HookEndsWithTheWindow) {
    // Destroying the window drops the hook, which the component shows by clearing HookProc.
    form->DestroyHandle();
    EXPECT_EQ(skin->HookProc, nullptr);
    // The component outlives the hook without harm.
    delete skin;
    skin = nullptr;
}

TEST_F(RegionFormTest, DroppingMakesTheFormBorderlessAndOnlyFormsAccepted) {
    // Creating the component on the form in SetUp is what changed these form and component
    // properties.
    EXPECT_EQ(form->BorderStyle(), bsNone);
    EXPECT_FALSE(form->Scaled());
    EXPECT_EQ(skin->Align(), alClient);
    EXPECT_EQ(skin->Left(), 0);
    EXPECT_EQ(skin->Top(), 0);

    auto* panel = new TCustomControl(form);
    panel->SetParent(form);
    panel->SetBounds(20, 20, 50, 50);
    try {
        // Reparenting to anything but a form throws, and the component stays where it was.
        skin->SetParent(panel);
        FAIL() << "a panel took the region form";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Drop the RegionForm on a FORM!");
    }
    EXPECT_EQ(skin->Left(), 0);
    EXPECT_EQ(skin->Top(), 0);

    TComponent owner(nullptr);
    // A non-windowed owner is refused at construction with EInvalidCast.
    EXPECT_THROW(TepRegionForm plain(&owner), EInvalidCast) << "the owner must be a windowed control";
}

TEST_F(RegionFormTest, StoredRegionShapesTheWindowAndIsWrittenBack) {
    EXPECT_EQ(SavedRegion(skin), (std::vector<uint8_t>{0, 0, 0, 0})) << "no region: four zero bytes";

    // StoredRegion gives the four-byte count followed by the RGNDATA of kMask.
    const std::vector<uint8_t> value = StoredRegion(kMask);
    LoadRegion(skin, value);
    ASSERT_NE(skin->WindowRegion()->RegionHandle, nullptr);

    // The RGNDATA starts after the four-byte count, so its size is value.size() - 4.
    HRGN expected = ExtCreateRegion(nullptr, static_cast<DWORD>(value.size() - 4),
                                    reinterpret_cast<const RGNDATA*>(value.data() + 4));
    HRGN actual = WindowRegionOf(form->Handle());
    ASSERT_NE(actual, nullptr);
    EXPECT_TRUE(EqualRgn(actual, expected));
    DeleteObject(actual);

    // The drawing regions: the frame at the component's origin, the client
    // part TitleHeight lower.
    EXPECT_TRUE(EqualRgn(skin->FrameRegion(), expected));
    HRGN lowered = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(lowered, expected, nullptr, RGN_COPY);
    // The client region is expected 17 pixels below the frame region.
    OffsetRgn(lowered, 0, 17);
    EXPECT_TRUE(EqualRgn(skin->ClientRegion(), lowered));
    // From the client offset (0,17), moving by (1,-16) gives (1,1), so the highlight region is the
    // frame shifted one pixel right and one down.
    OffsetRgn(lowered, 1, -16);
    EXPECT_TRUE(EqualRgn(skin->HighlightRegion(), lowered));
    DeleteObject(lowered);
    DeleteObject(expected);

    // The loaded value is written back unchanged, byte for byte.
    EXPECT_EQ(SavedRegion(skin), value);
}

TEST_F(RegionFormTest, DamagedRegionValuesLeaveTheFormRectangular) {
    const std::vector<uint8_t> good = StoredRegion(kMask);
    // Overwrites one 32-bit field of a good value: offset 0 is the count, 4 the header size, 8 the
    // region type and 12 the rectangle count.
    auto patched = [&](size_t offset, uint32_t v) {
        std::vector<uint8_t> copy = good;
        std::memcpy(copy.data() + offset, &v, 4);
        return copy;
    };
    std::vector<uint8_t> empty(36, 0);
    // A well-formed value with no rectangles: count 32, header size 32, RDH_RECTANGLES, zero
    // rectangles, zero data bytes and bounds 0,0,10,6.
    const uint32_t emptyHeader[] = {32, 32, RDH_RECTANGLES, 0, 0, 0, 0, 10, 6};
    std::memcpy(empty.data(), emptyHeader, sizeof(emptyHeader));
    // Rectangles that hold no pixel: nothing of the form would remain.
    auto withRects = [](std::initializer_list<RECT> rects) {
        const uint32_t n = static_cast<uint32_t>(rects.size());
        // The count 32 + 16n covers the 32-byte header and n 16-byte RECTs; for example, three
        // rectangles give 80.
        const uint32_t header[] = {32 + 16 * n, 32, RDH_RECTANGLES, n, 16 * n, 0, 0, 10, 6};
        std::vector<uint8_t> value(sizeof(header));
        std::memcpy(value.data(), header, sizeof(header));
        for (const RECT& r : rects) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
            value.insert(value.end(), bytes, bytes + sizeof(r));
        }
        return value;
    };

    const struct {
        const char* name;
        std::vector<uint8_t> value;
    } cases[] = {
        {"four zero bytes", {0, 0, 0, 0}},
        {"nothing at all", {}},
        {"a cut count", {7, 0}},
        {"a count below the header", patched(0, 20)},
        {"a count beyond the data", patched(0, static_cast<uint32_t>(good.size()))},
        {"a negative count", patched(0, 0xFFFFFFF0u)},
        {"a wrong header size", patched(4, 36)},
        {"not rectangles", patched(8, 3)},
        {"more rectangles than bytes", patched(12, 1000)},
        {"an empty region", empty},
        {"degenerate rectangles", withRects({{2, 1, 2, 5}, {0, 3, 10, 3}, {4, 4, 4, 4}})},
        {"inverted rectangles", withRects({{8, 1, 2, 5}, {0, 5, 10, 3}, {9, 6, 1, 0}})},
        {"degenerate and inverted", withRects({{3, 0, 3, 6}, {7, 4, 5, 2}})},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh form, so no region from an earlier case can remain.
        auto* other = new TForm(nullptr);
        auto* otherSkin = new TepRegionForm(other);
        otherSkin->SetParent(other);
        LoadRegion(otherSkin, c.value);
        // Every damaged value must leave no region handle, no window region and a saved value of
        // four zero bytes.
        EXPECT_EQ(otherSkin->WindowRegion()->RegionHandle, nullptr) << c.name;
        HRGN rgn = WindowRegionOf(other->Handle());
        EXPECT_EQ(rgn, nullptr) << c.name;
        if (rgn) DeleteObject(rgn);
        EXPECT_EQ(SavedRegion(otherSkin), (std::vector<uint8_t>{0, 0, 0, 0})) << c.name;
        delete other;
    }
}

// GDI's cost of turning rectangles into a region grows steeply with their
// number under Wine (about 2 s for 32,768): the component reads a block
// once, however many regions it keeps of it. The reads are counted at the
// program's import of the function that makes a region of a block.
namespace {

// Number of ExtCreateRegion calls made through the patched import since the last reset.
int regionReads = 0;
// The import's original target, taken from the patch before any counted call so that the counter
// can forward to it.
void* realExtCreateRegion = nullptr;

HRGN WINAPI CountedExtCreateRegion(const XFORM* transform, DWORD size, const RGNDATA* data) {
    ++regionReads;
    // Forwards with the same arguments, so counted calls still produce real regions.
    return reinterpret_cast<decltype(&ExtCreateRegion)>(realExtCreateRegion)(transform, size, data);
}

}  // namespace

TEST_F(RegionFormTest, ARegionBlockIsReadOnce) {
    // Rows of one-pixel rectangles, every other row shifted by one, in the
    // band order GetRegionData gives.
    const int rows = 128, perRow = 96;
    // 128 rows of 96 rectangles, 12,288 in all.
    const uint32_t n = rows * perRow;
    // A bare RGNDATAHEADER without the four-byte count: its right bound 2*96+1 = 193 covers the
    // last odd-row rectangle, which ends at 2*95+1+1 = 192.
    const uint32_t header[] = {32, RDH_RECTANGLES, n, 16 * n, 0, 0, 2 * perRow + 1, rows};
    std::vector<uint8_t> block(sizeof(header) + 16 * n);
    std::memcpy(block.data(), header, sizeof(header));
    auto* rects = reinterpret_cast<RECT*>(block.data() + sizeof(header));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < perRow; ++x)
            rects[y * perRow + x] = RECT{2 * x + y % 2, y, 2 * x + y % 2 + 1, y + 1};
    const auto* data = reinterpret_cast<const RGNDATA*>(block.data());

    {
        TImportPatch counted("gdi32.dll", "ExtCreateRegion",
                             reinterpret_cast<void*>(&CountedExtCreateRegion));
        ASSERT_TRUE(counted.Patched());
        // Set before NewRegion, so each counted call reaches the real function.
        realExtCreateRegion = counted.Original();
        regionReads = 0;
        // NewRegion takes the bare block; one read per call is expected, however many regions the
        // component derives from it.
        skin->NewRegion(static_cast<int>(block.size()), block.data());
        EXPECT_EQ(regionReads, 1) << "the first block";
        skin->NewRegion(static_cast<int>(block.size()), block.data());
        EXPECT_EQ(regionReads, 2) << "and the next";
    }

    ASSERT_NE(skin->WindowRegion()->RegionHandle, nullptr);
    HRGN expected = ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), data);
    EXPECT_TRUE(EqualRgn(skin->FrameRegion(), expected));
    OffsetRgn(expected, 1, 1);
    // The highlight region is expected one pixel right and one down from the frame region.
    EXPECT_TRUE(EqualRgn(skin->HighlightRegion(), expected));
    DeleteObject(expected);
}

TEST(MaskScanners, NonWhiteConventionKeepsEverythingButPureWhite) {
    // Grey and black are inside; only pure white is cut out, whole columns
    // and runs reaching the bottom included.
    TBitmap mask;
    // Non-white pixels: column 0 in rows 0–1 and 3, column 2 (grey, black, grey) in rows 0–2, and
    // column 3 in row 1.
    Paint(mask, {"#.G.", "#.##", "..G.", "#..."}, {{'#', clBlack}, {'G', clGray}, {'.', clWhite}});
    HRGN region = CreateRgnFromNonWhite(&mask);
    ASSERT_NE(region, nullptr);
    // Each vertical non-white run becomes one rectangle; for example, column 2's rows 0–2 give
    // {2,0,3,3}.
    HRGN expected = RegionOf({{0, 0, 1, 2}, {2, 0, 3, 3}, {3, 1, 4, 2}, {0, 3, 1, 4}});
    EXPECT_TRUE(EqualRgn(region, expected));
    DeleteObject(expected);
    DeleteObject(region);

    TBitmap white, empty;
    PaintMask(white, {"...", "..."});
    region = CreateRgnFromNonWhite(&white);
    RECT box;
    // An all-white mask yields a region that exists but is empty.
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);
    // A bitmap with no size yields no region at all.
    EXPECT_EQ(CreateRgnFromNonWhite(&empty), nullptr);
}

TEST_F(RegionFormTest, MaskGivesSizeAndRegion) {
    TBitmap mask;
    PaintMask(mask, kMask);
    // The mask sets both the form's client size and the window region.
    skin->SetMask(&mask);
    EXPECT_EQ(form->ClientWidth(), 10);
    EXPECT_EQ(form->ClientHeight(), 6);
    HRGN actual = WindowRegionOf(form->Handle());
    ASSERT_NE(actual, nullptr);
    // kMask row 0 starts with "..", so (0,0) is cut out and (2,0) is inside; row 4 has its hole at
    // columns 4–5.
    EXPECT_EQ(PtInRegion(actual, 0, 0), FALSE);
    EXPECT_EQ(PtInRegion(actual, 2, 0), TRUE);
    EXPECT_EQ(PtInRegion(actual, 4, 4), FALSE) << "the hole";
    DeleteObject(actual);

    TBitmap empty;
    skin->SetMask(&empty);  // changes nothing
    EXPECT_EQ(form->ClientWidth(), 10);
}

TEST_F(RegionFormTest, PaintsTheFaceInsideTheRegionWithoutASkin) {
    skin->TitleHeight = 2;  // before the region: the client part is made from it
    LoadRegion(skin, StoredRegion({"##########", "##########", "##########", "##########"}));
    TBitmap target;
    target.SetSize(10, 4);
    target.Canvas()->Brush()->SetColor(clLime);
    target.Canvas()->FillRect(TRect(0, 0, 10, 4));
    skin->SetBounds(0, 0, 10, 4);
    // The DC travels in wParam, so the face is drawn into the lime bitmap.
    skin->Perform(WM_PAINT, reinterpret_cast<WPARAM>(target.Canvas()->Handle()), 0);
    target.Changed();
    TCanvas* c = target.Canvas();
    // The title colour depends on whether the application is active while the test runs.
    const TColor title = ColorToRGB(Application->Active() ? clActiveCaption : clInactiveCaption);
    EXPECT_EQ(c->Pixels(0, 0), clBlack) << "the frame's outline";
    EXPECT_EQ(c->Pixels(5, 1), title) << "the title band above the client part";
    EXPECT_EQ(c->Pixels(5, 2), ColorToRGB(clBtnFace));
    EXPECT_EQ(c->Pixels(9, 3), clBlack);

    TPicture picture;
    TBitmap skinBitmap;
    skinBitmap.SetSize(10, 4);
    picture.SetGraphic(&skinBitmap);
    skin->SetShowBevel(true);
    skin->SetPicture(&picture);
    // Assigning a picture turned both the title and the bevel off, although the bevel had just
    // been switched on.
    EXPECT_FALSE(skin->ShowTitle()) << "a skin switches the title off";
    EXPECT_FALSE(skin->ShowBevel());
    skin->Perform(WM_PAINT, reinterpret_cast<WPARAM>(target.Canvas()->Handle()), 0);
    target.Changed();
    EXPECT_EQ(c->Pixels(5, 1), clWhite) << "the skin covers the form";
}

// Without a skin the face is made for the part being painted only: at the
// largest size a window has, a face of the whole would ask for gigabytes.
TEST_F(RegionFormTest, PaintsOnlyThePartBeingPaintedAtTheLargestSize) {
    LoadRegion(skin, StoredRegion({"##########", "##########", "##########", "##########"}));
    skin->SetShowTitle(false);
    // alNone lets SetBounds give the component the full MaxControlSize instead of the form's
    // client area.
    skin->SetAlign(alNone);
    skin->SetBounds(0, 0, MaxControlSize, MaxControlSize);
    ASSERT_EQ(skin->Width(), MaxControlSize);
    TBitmap target;
    target.SetSize(10, 4);
    TCanvas* c = target.Canvas();
    c->Brush()->SetColor(clLime);
    c->FillRect(TRect(0, 0, 10, 4));
    // The right half of the bitmap is the part being painted.
    IntersectClipRect(c->Handle(), 5, 0, 10, 4);
    EXPECT_NO_THROW(skin->Perform(WM_PAINT, reinterpret_cast<WPARAM>(c->Handle()), 0));
    SelectClipRgn(c->Handle(), nullptr);
    target.Changed();
    EXPECT_EQ(c->Pixels(2, 2), clLime) << "outside the part being painted";
    EXPECT_EQ(c->Pixels(9, 3), clBlack) << "the frame's outline, where the whole face has it";
    EXPECT_EQ(c->Pixels(5, 0), clBlack);
    EXPECT_EQ(c->Pixels(6, 2), ColorToRGB(clBtnFace));
}

TEST_F(RegionFormTest, DraggingMovesTheForm) {
    HWND window = form->Handle();
    const struct {
        UINT down, up;
        WPARAM keys;
    } buttons[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON}, {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON}};
    for (const auto& b : buttons) {
        const int left = form->Left(), top = form->Top();
        // A press at (10,10) followed by a move to (30,25) must move the form by the same (20,15).
        SendMouse(window, b.down, 10, 10, b.keys);
        SendMouse(window, WM_MOUSEMOVE, 30, 25, b.keys);
        EXPECT_EQ(form->Left(), left + 20);
        EXPECT_EQ(form->Top(), top + 15);
        SendMouse(window, b.up, 30, 25);
        SendMouse(window, WM_MOUSEMOVE, 50, 50);
        EXPECT_EQ(form->Left(), left + 20) << "the drag ends with the release";
    }

    // With Draggable off, the same press and move must leave the form in place.
    skin->Draggable = false;
    const int left = form->Left();
    SendMouse(window, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    SendMouse(window, WM_MOUSEMOVE, 40, 10, MK_LBUTTON);
    SendMouse(window, WM_LBUTTONUP, 40, 10);
    EXPECT_EQ(form->Left(), left);
}
