// The main window's form resource on the real window: the rules its layout
// must keep (controls inside their parents, unique names, no overlap the
// design lacks, frames under what they frame, events bound to the window's
// handlers), the few values the window's code relies on, the captions of the
// start state, and the language library switching the window to French.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/TunerFixture.h"
#include "tests/support/Pixels.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"
#include "vcl/TypInfo.h"

namespace {

using TNamePair = std::pair<std::string, std::string>;

// Shown controls that the design lets overlap: the boxes of turned captions
// reach past their text into their neighbours, and the microphone's picture
// touches the top of the level meter.
const std::set<TNamePair> DesignedOverlaps = {
    {"OrLabel1", "lblPitch"}, {"OrLabel1", "lblVolume"}, {"OrLabel1", "lblRunningMsg"},
    {"OrLabel2", "OrLabel3"}, {"OrLabel2", "lblVolume"}, {"OrLabel2", "lblFreqDetected"},
    {"imgMic", "OrLabel1"},   {"imgMic", "lblVolume"},   {"barGraph", "imgMic"},
};

bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The background and the bevels frame the controls above them; they are
// checked for their place in the paint order instead.
bool IsFrame(const TControl* control, const TfrmTuner* f) {
    return control == f->rgnFrm || control->ClassName() == "TepBevel";
}

// Every pair of shown sibling controls that overlaps and that the design
// does not have, as "a/b".
std::vector<std::string> UndesignedOverlaps(TfrmTuner* f) {
    std::vector<TControl*> shown;
    for (int i = 0; i < f->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(f->Components(i));
        if (control && control->Visible() && !IsFrame(control, f)) shown.push_back(control);
    }
    std::vector<std::string> found;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            TControl* a = shown[i];
            TControl* b = shown[j];
            if (a->Parent() != b->Parent() || !Overlap(a->BoundsRect(), b->BoundsRect())) continue;
            const std::string an = a->Name().c_str(), bn = b->Name().c_str();
            if (DesignedOverlaps.count({an, bn}) || DesignedOverlaps.count({bn, an})) continue;
            found.push_back(an + "/" + bn);
        }
    return found;
}

// The width of text in font on the screen.
int TextWidth(HFONT font, const AnsiString& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return extent.cx;
}

}  // namespace

TEST(TunerForm, LayoutRules) {
    TTunerFolder folder;
    TTunerWindow window(folder);
    TfrmTuner* f = window.Form();

    std::set<std::string> names;
    for (int i = 0; i < f->ComponentCount(); ++i) {
        TComponent* component = f->Components(i);
        const std::string name = component->Name().c_str();
        SCOPED_TRACE(name);
        // String buttons made at run time have no name; every designed
        // component has its own.
        if (!name.empty()) {
            EXPECT_TRUE(names.insert(name).second) << "name used twice";
        }
        auto* control = dynamic_cast<TControl*>(component);
        if (!control) continue;
        TWinControl* parent = control->Parent();
        ASSERT_NE(parent, nullptr);
        ASSERT_TRUE(parent == f || parent->Owner() == f) << "parent outside the window";
        // The top line's left end runs off the window's edge by design.
        if (control == f->epBevel1) continue;
        const TRect r = control->BoundsRect();
        EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= parent->ClientWidth() &&
                    r.Bottom <= parent->ClientHeight())
            << "outside " << parent->Name().c_str();
    }

    // A bevel comes before, so paints under, every sibling it overlaps.
    for (TWinControl* parent : {static_cast<TWinControl*>(f), static_cast<TWinControl*>(f->pnlPitch)})
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* bevel = parent->Controls(i);
            if (bevel->ClassName() != "TepBevel") continue;
            for (int j = 0; j < i; ++j) {
                TControl* below = parent->Controls(j);
                if (below == f->rgnFrm || below->ClassName() == "TepBevel") continue;
                EXPECT_FALSE(Overlap(bevel->BoundsRect(), below->BoundsRect()))
                    << bevel->Name().c_str() << " paints over " << below->Name().c_str();
            }
        }

    // No shown controls overlap beyond the design's, in each mode.
    EXPECT_EQ(UndesignedOverlaps(f), std::vector<std::string>{}) << "at start";
    f->modeChangeClick(f->btnEarMode);
    EXPECT_EQ(UndesignedOverlaps(f), std::vector<std::string>{}) << "in ear mode";
    f->modeChangeClick(f->btnTunerMode);
    EXPECT_EQ(UndesignedOverlaps(f), std::vector<std::string>{}) << "in tuner mode";

    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// Every event bound to the window names a handler that the window
// publishes; every button and paint box has its
// handler.
TEST(TunerForm, EventsBoundToTheWindowsHandlers) {
    TTunerFolder folder;
    TTunerWindow window(folder);
    TfrmTuner* f = window.Form();
    for (int i = -1; i < f->ComponentCount(); ++i) {
        TComponent* component = i < 0 ? f : f->Components(i);
        if (component->Name().empty()) continue;  // string buttons copy btnNote's handlers
        for (TPropInfo* prop : GetPropList(component)) {
            if (prop->Kind != tkMethod) continue;
            SCOPED_TRACE(std::string(component->Name().c_str()) + "." + prop->Name.c_str());
            const TMethod bound = GetMethodProp(component, prop);
            // Other components wire some events at run time (the localizer
            // takes the language box's OnChange).
            if (!bound.Code || bound.Data != f) continue;
            EXPECT_FALSE(MethodName(bound).empty()) << "not a published handler of the window";
        }
        const char* required = component->ClassName() == "TepIndiButton" ? "OnClick"
                               : component->ClassName() == "TPaintBox"   ? "OnPaint"
                                                                         : nullptr;
        if (required) {
            EXPECT_TRUE(GetMethodProp(component, required).Code)
                << component->Name().c_str() << " has no " << required;
        }
    }
    // The name lookup rests on the closures the form's class publishes: the
    // reader's closure is the one code would make.
    EXPECT_TRUE(f->btnQuit->OnClick == TNotifyEvent::Of<&TfrmTuner::btnQuitClick>(f));
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// The values the window's code relies on: a skinned window without a frame
// whose skin covers its client area, keys seen by the window first, and
// btnNote as the hidden model of the string buttons (their column beside
// the strings, with the half-step buttons either side of the chosen one,
// and no double click, which would be taken for a second click).
TEST(TunerForm, WhatTheCodeReliesOn) {
    TTunerFolder folder;
    TTunerWindow window(folder);
    TfrmTuner* f = window.Form();
    EXPECT_EQ(f->BorderStyle(), bsNone);
    EXPECT_TRUE(f->KeyPreview());
    EXPECT_TRUE(f->ShowHint());
    EXPECT_EQ(f->ClientWidth(), 650);
    EXPECT_EQ(f->ClientHeight(), 451);
    ASSERT_NE(f->rgnFrm->Mask(), nullptr);
    EXPECT_EQ(f->rgnFrm->Mask()->Width(), f->ClientWidth());
    EXPECT_EQ(f->rgnFrm->Mask()->Height(), f->ClientHeight());

    EXPECT_FALSE(f->btnNote->Visible());
    EXPECT_FALSE(f->btnMinus->Visible());
    EXPECT_FALSE(f->btnPlus->Visible());
    EXPECT_FALSE(f->btnNote->OnDblClick);
    EXPECT_EQ(f->btnMinus->Top(), f->btnNote->Top());
    EXPECT_EQ(f->btnPlus->Top(), f->btnNote->Top());
    EXPECT_LE(f->btnMinus->BoundsRect().Right, f->btnNote->Left());
    EXPECT_LE(f->btnNote->BoundsRect().Right, f->btnPlus->Left());
    EXPECT_LE(f->btnPlus->BoundsRect().Right, f->displayCords->Left());
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// What the user sees at start, before any handler has written a caption,
// and the sliders' ranges.
TEST(TunerForm, StartCaptionsAndSliders) {
    TTunerFolder folder;
    TTunerWindow window(folder);
    TfrmTuner* f = window.Form();
    EXPECT_EQ(f->Caption(), "Tuner");
    EXPECT_EQ(f->lblPitch->Caption(), "--");
    EXPECT_EQ(f->lblVolume->Caption(), "10");
    EXPECT_EQ(f->lblFreqDetected->Caption(), "");
    EXPECT_EQ(f->lblTonePitch->Caption(), "");
    EXPECT_EQ(f->btnPlayMode->Caption(), "Manual");
    EXPECT_EQ(f->btnFrenchEnglish->Caption(), "A/La");

    struct {
        TepBMPSlider* slider;
        int min, max, value;
    } sliders[] = {{f->sliderPitch, -5, 5, 0}, {f->sliderLevel, 0, 10, 10}};
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.slider->Name().c_str());
        EXPECT_EQ(s.slider->MinValue(), s.min);
        EXPECT_EQ(s.slider->MaxValue(), s.max);
        EXPECT_EQ(s.slider->Increment(), 1);
        EXPECT_EQ(s.slider->Value(), s.value);
        EXPECT_EQ(s.slider->Orientation(), soVertical);
    }
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// The fine-tune direction arrow is a symbol of its font at the code the
// form gives: the font has a glyph there, and what it draws differs from
// the box of a missing glyph and from the letter of that code ("\xE8").
TEST(TunerForm, PitchDirectionArrowComesFromItsFont) {
    TTunerFolder folder;
    TTunerWindow window(folder);
    TOrLabel* arrow = window.Form()->lblPitchDirection;
    const AnsiString code = arrow->Caption();
    ASSERT_EQ(code, "\xE8");
    // Upright, at the label's size: the arrow is turned only to point.
    const auto font = [&](const char* name) {
        return CreateFontA(arrow->OrFont()->Height(), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                           NONANTIALIASED_QUALITY, 0, name);
    };
    const TGdiObject<HFONT> symbols(font(arrow->OrFont()->Name().c_str()));
    const TGdiObject<HFONT> letters(font("Arial"));
    const int size = 40;
    const auto draw = [&](HFONT f, const std::function<void(HDC)>& text) {
        TBitmap b;
        b.SetSize(size, size);
        TCanvas* c = b.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, size, size));
        HDC dc = c->Handle();
        const HGDIOBJ old = SelectObject(dc, f);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        text(dc);
        SelectObject(dc, old);
        b.Changed();
        return CaptureBitmap(&b);
    };
    const TPixelImage drawn = draw(symbols.Get(), [&](HDC dc) { TextOutA(dc, 8, 8, code.c_str(), 1); });
    const TPixelImage letter = draw(letters.Get(), [&](HDC dc) { TextOutA(dc, 8, 8, code.c_str(), 1); });
    const TPixelImage missing = draw(symbols.Get(), [&](HDC dc) {
        const WORD notdef = 0;
        ExtTextOutW(dc, 8, 8, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(&notdef), 1, nullptr);
    });

    TWindowDC screen(nullptr);
    const HGDIOBJ old = SelectObject(screen.Get(), symbols.Get());
    WORD glyph = 0;
    EXPECT_EQ(GetGlyphIndicesA(screen.Get(), code.c_str(), 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS), 1u);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(screen.Get(), sizeof(face), face);
    SelectObject(screen.Get(), old);
    EXPECT_NE(glyph, 0xFFFF) << "the font " << face << " has no glyph at the arrow's code";
    EXPECT_NE(glyph, 0) << "the font " << face << " draws the arrow's code as a missing glyph";
    EXPECT_GT(InkBounds(drawn, clWhite, 40).Width(), 0) << "nothing drawn";
    EXPECT_GT(DifferingPixels(drawn, missing), 0) << "the box of a missing glyph";
    EXPECT_GT(DifferingPixels(drawn, letter), 0) << "the letter of the code";
    window.CloseAndDestroy();
}

// Each language name shows whole in the closed language box: the ink of
// its text there is as wide as that of the same text drawn in the box's
// font on its own.
TEST(TunerForm, LanguageNamesShowWholeInTheBox) {
    TTunerFolder folder;
    folder.CopyLanguageLibrary();
    TTunerWindow window(folder);
    TfrmTuner* f = window.Form();
    TFlatComboBox* box = f->cbxLanguage;
    ASSERT_EQ(box->Items()->Count(), 2);
    for (int language : {0, 1}) {
        const AnsiString name = box->Items()->Strings(language);
        SCOPED_TRACE(name.c_str());
        ChooseLanguage(f, language);
        RedrawWindow(box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        PumpPending();
        // The text on its own, in the box's font and colours.
        TBitmap alone;
        alone.SetSize(200, box->Height());
        TCanvas* c = alone.Canvas();
        c->Brush()->SetColor(box->Color());
        c->FillRect(TRect(0, 0, 200, box->Height()));
        c->Font()->Assign(box->Font());
        c->TextOut(10, 2, name);
        alone.Changed();
        const TRect expected = InkBounds(CaptureBitmap(&alone), ColorToRGB(box->Color()), 40);
        // The selection area: inside the border rings, left of the arrow
        // button.
        const TRect area(3, 3, box->GetButtonRect().Left - 1, box->ClientHeight() - 3);
        const TRect shown = InkBounds(CaptureWindow(box->Handle(), area), ColorToRGB(box->Color()), 40);
        EXPECT_EQ(shown.Width(), expected.Width()) << "cut short";
    }
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// The language library beside the program lists its languages in
// cbxLanguage; choosing French there re-captions the window, standard
// string 6 included, and leaves the texts that the window writes itself.
TEST(TunerForm, FrenchFromTheLanguageLibrary) {
    TTunerFolder folder;
    folder.CopyLanguageLibrary();
    TTunerWindow window(folder);
    TfrmTuner* f = window.Form();
    ASSERT_EQ(f->cbxLanguage->Items()->Count(), 2);
    EXPECT_EQ(f->cbxLanguage->Items()->Strings(0), "English");
    EXPECT_EQ(f->cbxLanguage->Items()->Strings(1), "Fran\347ais");

    // Run-time texts first: a volume and the French notation.
    f->sliderLevel->SetValue(7);
    ASSERT_EQ(f->lblVolume->Caption(), "7");
    f->btnFrenchEnglishClick(nullptr);
    ASSERT_EQ(f->btnFrenchEnglish->Caption(), "La/A");

    ChooseLanguage(f, 1);
    EXPECT_EQ(f->Caption(), "Accordeur");
    EXPECT_EQ(f->btnQuit->Caption(), "Quitter");
    EXPECT_EQ(f->btnEarMode->Caption(), "\xC0 l'oreille");
    EXPECT_EQ(f->btnTunerMode->Caption(), "Accordeur");
    EXPECT_EQ(f->btnTunerMode->Hint(), "Activer l'accordeur");
    EXPECT_EQ(f->OrLabel4->Caption(), "Note et fr\xE9quence cibles");
    EXPECT_EQ(f->OrLabel3->Caption(), "D\xE9tection auto");
    EXPECT_EQ(f->sliderLevel->Hint(), "Volume de lecture");
    EXPECT_EQ(f->btnPlayMode->Caption(), "1 note") << "standard string 6";
    EXPECT_EQ(StdText(4, "Midi not available"), "MIDI indisponible");
    EXPECT_EQ(f->lblVolume->Caption(), "7");
    EXPECT_EQ(f->btnFrenchEnglish->Caption(), "La/A");

    // The French captions fit their buttons and flat labels.
    for (TepIndiButton* b : {f->btnQuit, f->btnHelp, f->btnEarMode, f->btnTunerMode, f->btnNeutral,
                             f->btnPlayMode, f->btnParam, f->btnMinus, f->btnPlus}) {
        SCOPED_TRACE(b->Name().c_str());
        EXPECT_LE(TextWidth(b->Font()->Handle(), b->Caption()), b->Width() - 4);
    }
    for (TOrLabel* l : {f->OrLabel3, f->OrLabel4}) {
        SCOPED_TRACE(l->Name().c_str());
        EXPECT_LE(TextWidth(l->OrFont()->Handle(), l->Caption()), l->Width());
    }

    ChooseLanguage(f, 0);
    EXPECT_EQ(f->btnQuit->Caption(), "Exit");
    EXPECT_EQ(f->btnEarMode->Caption(), "Ear mode");
    EXPECT_EQ(f->btnPlayMode->Caption(), "1 Note");
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}
