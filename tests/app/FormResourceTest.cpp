// The main window's form resource on the real window: every component with
// its class, bounds, parent and visibility in stream order, the captions of
// the start state, the event bindings, and the language library switching
// the window to French.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/TunerFixture.h"
#include "tests/support/Wait.h"
#include "vcl/TypInfo.h"

namespace {

int IndexOf(TComponent* owner, TComponent* component) {
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (owner->Components(i) == component) return i;
    return -1;
}

// The window's components as designed, in stream order. parent: the name of
// the control's parent, "" for the form; bounds and visibility only for
// controls.
struct TComponentRow {
    const char* name;
    const char* className;
    bool control;
    int left, top, width, height;
    bool visible;
    const char* parent;
};

constexpr bool Shown = true;
constexpr bool Hidden = false;

TComponentRow Control(const char* name, const char* cls, int l, int t, int w, int h, bool visible = Shown,
                      const char* parent = "") {
    return {name, cls, true, l, t, w, h, visible, parent};
}
TComponentRow Component(const char* name, const char* cls) {
    return {name, cls, false, 0, 0, 0, 0, false, ""};
}

const TComponentRow Components[] = {
    Control("rgnFrm", "TepRegionForm", 0, 0, 650, 451),
    Control("epBevel2", "TepBevel", 292, 55, 326, 125),
    Control("epBevel6", "TepBevel", 292, 178, 326, 25),
    Control("epBevel5", "TepBevel", 98, 81, 197, 27),
    Control("epBevel4", "TepBevel", 98, 56, 197, 27),
    Control("epBevel3", "TepBevel", 7, 56, 92, 52),
    Control("epBevel1", "TepBevel", -2, 49, 624, 1),
    Control("lblFrequencyUnitFont", "TLabel", 578, 133, 20, 18, Hidden),
    Control("lblFreqTarget", "TepShadowLabel", 436, 129, 141, 42),
    Control("OrLabel4", "TOrLabel", 296, 58, 313, 17),
    Control("pbNoteDisplay", "TPaintBox", 298, 77, 113, 97),
    Control("imgThumb", "TImage", 9, 58, 87, 47),
    Control("btnQuit", "TepIndiButton", 564, 16, 46, 23),
    Control("btnHelp", "TepIndiButton", 516, 16, 46, 23),
    Control("btnEarMode", "TepIndiButton", 249, 16, 80, 23),
    Control("btnTunerMode", "TepIndiButton", 329, 16, 80, 23),
    Control("imgLogo", "TImage", 16, 8, 193, 38),
    Control("barGraph", "TLEDMeter", 357, 324, 9, 62, Hidden),
    Control("lblInstrumentName", "TLabel", 102, 59, 194, 20),
    Control("lblTuningName", "TLabel", 103, 83, 178, 22),
    Control("imgHP", "TImage", 349, 336, 24, 24),
    Control("imgMic", "TImage", 342, 288, 38, 38, Hidden),
    Control("pbArea", "TPaintBox", 486, 288, 155, 155, Hidden),
    Control("btnFrenchEnglish", "TepIndiButton", 254, 108, 38, 17),
    Control("OrLabel1", "TOrLabel", 280, 200, 113, 89),
    Control("OrLabel2", "TOrLabel", 405, 209, 73, 49),
    Control("OrLabel3", "TOrLabel", 477, 209, 140, 19),
    Control("lblPitch", "TOrLabel", 248, 216, 73, 57),
    Control("imgPitchDown", "TImage", 261, 387, 9, 14),
    Control("imgPitchUp", "TImage", 264, 282, 11, 27),
    Control("lblVolume", "TOrLabel", 360, 232, 73, 57),
    Control("btnNeutral", "TepIndiButton", 261, 346, 20, 17),
    Control("btnPlayMode", "TepIndiButton", 339, 364, 46, 17),
    Control("btnParam", "TepIndiButton", 339, 388, 46, 17, Hidden),
    Control("imgMixerLogo", "TImage", 310, 387, 16, 16, Hidden),
    Control("lblFreqDetected", "TepShadowLabel", 461, 234, 141, 38),
    Control("lblFreqDetectedUnit", "TepShadowLabel", 602, 234, 27, 21),
    Control("displayCords", "TPaintBox", 104, 127, 88, 265),
    Control("btnMinus", "TepIndiButton", 18, 128, 16, 17, Hidden),
    Control("btnNote", "TepIndiButton", 35, 128, 39, 17, Hidden),
    Control("btnPlus", "TepIndiButton", 76, 128, 16, 17, Hidden),
    Control("lblRunningMsg", "TRunLabel", 295, 181, 321, 20),
    Control("imgDisable", "TImage", 490, 292, 147, 147),
    Control("sliderPitch", "TepBMPSlider", 206, 307, 33, 100),
    Control("sliderLevel", "TepBMPSlider", 298, 307, 33, 100),
    Control("pnlPitch", "TPanel", 464, 84, 145, 38, Hidden),
    Control("lblTonePitch", "TLabel", 88, 12, 54, 13, Shown, "pnlPitch"),
    Control("lblPitchDirection", "TOrLabel", 70, 10, 14, 17, Shown, "pnlPitch"),
    Control("lblUnpitchedFreq", "TLabel", 1, 11, 67, 15, Shown, "pnlPitch"),
    Control("cbxLanguage", "TFlatComboBox", 428, 16, 79, 23),
    Component("Timer1", "TTimer"),
    Component("bmpSol", "TepBitmap"),
    Component("bmpFa", "TepBitmap"),
    Component("bmpDo", "TepBitmap"),
    Component("bmpBemol", "TepBitmap"),
    Component("bmpDiese", "TepBitmap"),
    Component("bmpRonde", "TepBitmap"),
    Component("bmpOnTune", "TepBitmap"),
    Component("bmpOffTune", "TepBitmap"),
    Component("bmpOnVol", "TepBitmap"),
    Component("bmpOffVol", "TepBitmap"),
    Component("bmpWork", "TepBitmap"),
    Component("midiGen", "TMidiGen"),
    Component("ToneGen1", "TToneGen"),
    Component("hint", "TepHint"),
    Component("LOCALIZER", "TZemMultilang"),
};

// Event bindings: the published handler of the window bound to a
// component's event, "" for none.
struct TBindingRow {
    const char* component;  // "" for the form
    const char* event;
    const char* handler;
};

const TBindingRow Bindings[] = {
    {"", "OnClose", "FormClose"},
    {"", "OnDestroy", "FormDestroy"},
    {"", "OnKeyDown", "FormKeyDown"},
    {"", "OnKeyPress", "FormKeyPress"},
    {"pbNoteDisplay", "OnPaint", "pbNoteDisplayPaint"},
    {"imgThumb", "OnClick", "imgThumbClick"},
    {"btnQuit", "OnClick", "btnQuitClick"},
    {"btnHelp", "OnClick", "btnHelpClick"},
    {"btnEarMode", "OnClick", "modeChangeClick"},
    {"btnTunerMode", "OnClick", "modeChangeClick"},
    {"imgLogo", "OnClick", "imgLogoDblClick"},
    {"imgLogo", "OnDblClick", "imgLogoDblClick"},
    {"lblInstrumentName", "OnClick", "imgThumbClick"},
    {"lblTuningName", "OnMouseDown", "lblTuningNameMouseDown"},
    {"imgHP", "OnClick", "imgHPClick"},
    {"pbArea", "OnPaint", "pbAreaPaint"},
    {"btnFrenchEnglish", "OnClick", "btnFrenchEnglishClick"},
    {"lblPitch", "OnDblClick", "lblPitchDblClick"},
    {"imgPitchDown", "OnClick", "imgPitchUpClick"},
    {"imgPitchUp", "OnClick", "imgPitchUpClick"},
    {"btnNeutral", "OnClick", "btnNeutralClick"},
    {"btnPlayMode", "OnClick", "btnPlayModeClick"},
    {"btnParam", "OnClick", "sbMixerClick"},
    {"displayCords", "OnClick", "displayCordsClick"},
    {"displayCords", "OnDblClick", "displayCordsDblClick"},
    {"displayCords", "OnMouseDown", "displayCordsMouseDown"},
    {"displayCords", "OnMouseMove", "displayCordsMouseMove"},
    {"displayCords", "OnMouseUp", "displayCordsMouseUp"},
    {"displayCords", "OnPaint", "displayCordsPaint"},
    {"btnMinus", "OnClick", "btnPlusClick"},
    {"btnMinus", "OnMouseMove", "ChordMoveMouseMove"},
    {"btnNote", "OnClick", "btnNoteClick"},
    {"btnNote", "OnMouseMove", "ChordMoveMouseMove"},
    // The string buttons copy it: a double click on a string is not a click.
    {"btnNote", "OnDblClick", ""},
    {"btnPlus", "OnClick", "btnPlusClick"},
    {"btnPlus", "OnMouseMove", "ChordMoveMouseMove"},
    {"sliderPitch", "OnChange", "sliderPitchChange"},
    {"sliderPitch", "OnEnter", "sliderPitchEnter"},
    {"sliderPitch", "OnExit", "sliderPitchExit"},
    {"sliderPitch", "OnMouseMove", "sliderPitchMouseMove"},
    {"sliderLevel", "OnChange", "sliderLevelChange"},
    {"sliderLevel", "OnEnter", "sliderPitchEnter"},
    {"sliderLevel", "OnExit", "sliderPitchExit"},
    {"sliderLevel", "OnMouseMove", "sliderLevelMouseMove"},
    {"cbxLanguage", "OnDrawItem", "cbxLanguageDrawItem"},
    {"Timer1", "OnTimer", "Timer1Timer"},
    {"hint", "OnShowHint", "hintShowHint"},
    {"LOCALIZER", "OnLanguageChange", "LOCALIZERLanguageChange"},
};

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

// The user picks language index in cbxLanguage: the selection, then the
// notification that the list sends its parent.
void ChooseLanguage(TfrmTuner* f, int index) {
    HWND box = f->cbxLanguage->Handle();
    SendMessageA(box, CB_SETCURSEL, index, 0);
    SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
    PumpPending();
}

}  // namespace

TEST(TunerForm, EveryComponentAsDesigned) {
    TTunerFolder folder;
    TTunerWindow window(folder);
    TfrmTuner* f = window.Form();
    EXPECT_EQ(f->ClientWidth(), 650);
    EXPECT_EQ(f->ClientHeight(), 451);
    EXPECT_EQ(f->Left(), 297);
    EXPECT_EQ(f->Top(), 117);
    EXPECT_EQ(f->BorderStyle(), bsNone);
    EXPECT_TRUE(f->KeyPreview());
    EXPECT_TRUE(f->ShowHint());

    int previous = -1;
    for (const TComponentRow& row : Components) {
        SCOPED_TRACE(row.name);
        TComponent* component = f->FindComponent(row.name);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->ClassName(), row.className);
        const int index = IndexOf(f, component);
        EXPECT_GT(index, previous) << "out of stream order";
        previous = index;
        auto* control = dynamic_cast<TControl*>(component);
        ASSERT_EQ(control != nullptr, row.control);
        if (!control) continue;
        EXPECT_EQ(control->Left(), row.left);
        EXPECT_EQ(control->Top(), row.top);
        EXPECT_EQ(control->Width(), row.width);
        EXPECT_EQ(control->Height(), row.height);
        EXPECT_EQ(control->Visible(), row.visible);
        ASSERT_NE(control->Parent(), nullptr);
        EXPECT_EQ(control->Parent()->Name(), *row.parent ? AnsiString(row.parent) : f->Name());
    }

    for (const TBindingRow& row : Bindings) {
        SCOPED_TRACE(std::string(row.component) + "." + row.event);
        TComponent* component = *row.component ? f->FindComponent(row.component) : f;
        ASSERT_NE(component, nullptr);
        const TMethod bound = GetMethodProp(component, row.event);
        EXPECT_EQ(MethodName(bound), row.handler);
        if (*row.handler) {
            EXPECT_EQ(bound.Data, f) << "bound to another object";
        }
    }
    // The name lookup rests on the closures the form's class publishes: the
    // reader's closure is the one code would make.
    EXPECT_TRUE(f->btnQuit->OnClick == TNotifyEvent::Of<&TfrmTuner::btnQuitClick>(f));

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
