// The main window's string buttons, instruments and tunings, the Custom
// tuning's editing and the global pitch shift, driven by real mouse and key
// messages on the window built from its resource; instruments the shipped
// data does not show come from description files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/NoteTable.h"
#include "tests/app/TunerFixture.h"
#include "tests/support/Input.h"
#include "tests/support/Wait.h"
#include "vcl/SysUtils.h"

namespace {

// A description file of our own in folder's data folder.
void WriteInstrument(const TTunerFolder& folder, const AnsiString& name, const std::string& descr) {
    ASSERT_TRUE(ForceDirectories(folder.DataFolder() + name));
    folder.Folder().Write("data\\" + name + "\\descr.txt", descr);
}

// Six strings whose Custom notes reach both ends of the table and hold an
// unset and an unreadable note; string 1 is the bottom button (5).
const char* const EdgesInstrument =
    "[common]\r\nstrings=6\r\n"
    "[desc.1]\r\nname=Edges\r\nmidi=Violin\r\n"
    "custom.1=E2\r\ncustom.2=A2\r\ncustom.3=A0\r\ncustom.4=G#9\r\ncustom.5=\r\ncustom.6=E#2\r\n"
    "[tuning.1]\r\nname=Plain\r\n"
    "string.1=E2\r\nstring.2=A2\r\nstring.3=A0\r\nstring.4=G#9\r\nstring.5=E3\r\nstring.6=E4\r\n";

int InstrumentIndex(TfrmTuner* form, const AnsiString& name) {
    for (int i = 0; i < form->Instruments()->getCount(); ++i)
        if (form->Instruments()->getInstrument(i)->name == name) return i;
    ADD_FAILURE() << "no instrument " << name;
    return 0;
}

// What the instrument chooser will do with a choice.
void ChooseInstrument(TfrmTuner* form, const AnsiString& name) {
    form->Instruments()->setSelected(InstrumentIndex(form, name));
    form->SelectInstrument();
}

// What the tuning chooser will do with a choice.
void ChooseTuning(TfrmTuner* form, int index) {
    form->CurrentInstrument()->selectedTuning = index;
    form->SelectTuning();
}

TPoint CentreOf(TControl* control) {
    return TPoint(control->Left() + control->Width() / 2, control->Top() + control->Height() / 2);
}

void MoveOver(TfrmTuner* form, TControl* control) {
    const TPoint p = CentreOf(control);
    SendMouse(form->Handle(), WM_MOUSEMOVE, p.X, p.Y);
}

void ClickOn(TfrmTuner* form, TControl* control) {
    const TPoint p = CentreOf(control);
    Click(form->Handle(), p.X, p.Y);
}

// The real cursor away from the window, so that the system's own mouse
// moves select no string behind the test's back.
void ParkCursor() { SetCursorPos(0, 0); }

// A double click as Windows delivers it, with the cursor really there (the
// paint box reads the cursor position).
void DoubleClickAt(TfrmTuner* form, int x, int y) {
    POINT screen{x, y};
    ClientToScreen(form->Handle(), &screen);
    SetCursorPos(screen.x, screen.y);
    SendMouse(form->Handle(), WM_MOUSEMOVE, x, y);
    SendMouse(form->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMouse(form->Handle(), WM_LBUTTONUP, x, y);
    SendMouse(form->Handle(), WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    SendMouse(form->Handle(), WM_LBUTTONUP, x, y);
    ParkCursor();
}

// The middle of string slot i of displayCords, in the window's coordinates.
TPoint StringSlot(TfrmTuner* form, int i) {
    const int h = form->displayCords->ClientHeight() / form->StringCount();
    return TPoint(form->displayCords->Left() + form->displayCords->Width() / 2,
                  form->displayCords->Top() + i * h + h / 2);
}

std::vector<AnsiString> Captions(TfrmTuner* form) {
    std::vector<AnsiString> captions;
    for (int i = 0; i < form->StringCount(); ++i) captions.push_back(form->StringButton(i)->Caption());
    return captions;
}

}  // namespace

// ---------------------------------------------------------------------------
// String buttons follow the instrument
// ---------------------------------------------------------------------------

TEST(StringButtons, FollowTheInstrumentsStringCount) {
    ParkCursor();
    TTunerFolder folder({"guitar", "bass"});
    WriteInstrument(folder, "baritone",
                    "[common]\r\nstrings=6\r\n[desc.1]\r\nname=Baritone\r\n"
                    "[tuning.1]\r\nname=Standard\r\nstring.1=B1\r\nstring.2=E2\r\nstring.3=A3\r\n"
                    "string.4=D3\r\nstring.5=F#3\r\nstring.6=B4\r\n");
    TTunerWindow window(folder);
    TfrmTuner* form = window.Form();
    ChooseInstrument(form, "Acoustic guitar");
    ASSERT_EQ(form->StringCount(), 6);
    // The top button shows the tuning's last note (string 6).
    EXPECT_EQ(Captions(form), (std::vector<AnsiString>{"E 4", "B 4", "G 3", "D 3", "A 3", "E 2"}));
    for (int i = 0; i < 6; ++i) form->StringButton(i)->SetTag(77);

    // Another six-string instrument keeps the buttons; only the captions change.
    ChooseInstrument(form, "Baritone");
    ASSERT_EQ(form->StringCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(form->StringButton(i)->Tag(), 77) << i;
    EXPECT_EQ(Captions(form), (std::vector<AnsiString>{"B 4", "F#3", "D 3", "A 3", "E 2", "B 1"}));
    EXPECT_EQ(form->lblInstrumentName->Caption(), "Baritone");

    // Four strings: four new buttons, the old ones gone from the window,
    // centred on four equal slots of displayCords.
    const int components = form->ComponentCount();
    ChooseInstrument(form, "Electric bass");
    ASSERT_EQ(form->StringCount(), 4);
    EXPECT_EQ(form->ComponentCount(), components - 2);
    for (int i = 0; i < form->ComponentCount(); ++i) EXPECT_NE(form->Components(i)->Tag(), 77);
    EXPECT_EQ(Captions(form), (std::vector<AnsiString>{"G 2", "D 2", "A 2", "E 1"}));
    EXPECT_EQ(form->lblTuningName->Caption(), "Standard");
    const int slot = form->displayCords->ClientHeight() / 4;
    for (int i = 0; i < 4; ++i) {
        TepIndiButton* button = form->StringButton(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(button->Parent(), form);
        EXPECT_TRUE(button->Visible());
        EXPECT_EQ(button->Left(), form->btnNote->Left());
        EXPECT_EQ(button->Width(), form->btnNote->Width());
        EXPECT_EQ(button->Height(), form->btnNote->Height());
        const int centre = button->Top() + button->Height() / 2;
        EXPECT_NEAR(centre, form->displayCords->Top() + i * slot + slot / 2, 1);
    }

    // French notation re-captions the buttons.
    ClickOn(form, form->btnFrenchEnglish);
    EXPECT_EQ(form->btnFrenchEnglish->Caption(), "La/A");
    EXPECT_EQ(Captions(form), (std::vector<AnsiString>{"Sol 2", "R\xE9 2", "La 2", "Mi 1"}));
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// The string buttons' hint is the note selector's in the language chosen,
// each way: started in English and switched to French, started in French
// and switched to English.
TEST(StringButtons, HintsFollowALanguageSwitch) {
    const char* const hints[] = {"Note selector", "Choix de la note"};
    for (int start : {0, 1}) {
        SCOPED_TRACE(start);
        TTunerFolder folder;
        folder.CopyLanguageLibrary();
        folder.WriteSettings("[Custom]\r\nlanguage=" + std::to_string(start) + "\r\n");
        TTunerWindow window(folder);
        TfrmTuner* form = window.Form();
        ASSERT_EQ(form->StringCount(), 6);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(form->StringButton(i)->Hint(), hints[start]) << i;
        ChooseLanguage(form, 1 - start);
        EXPECT_EQ(form->btnNote->Hint(), hints[1 - start]);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(form->StringButton(i)->Hint(), hints[1 - start]) << i;
        window.CloseAndDestroy();
        EXPECT_TRUE(window.Errors.empty());
    }
}

// ---------------------------------------------------------------------------
// Hover, target and pitch shift
// ---------------------------------------------------------------------------

TEST(StringHover, SelectsTheStringUnderTheMouseInIdleModeOnly) {
    ParkCursor();
    TTunerFolder folder({"guitar"});
    TTunerWindow window(folder);
    TfrmTuner* form = window.Form();
    ASSERT_EQ(form->StringCount(), 6);
    ASSERT_EQ(form->CurrentTuning()->name, "Standard");
    // No string is chosen at start.
    EXPECT_EQ(form->TargetFrequency(), 0);
    EXPECT_EQ(form->lblFreqTarget->Caption(), "");
    EXPECT_FALSE(form->lblFrequencyUnitFont->Visible());

    // The top button holds the file's last note, string 6.
    MoveOver(form, form->StringButton(0));
    EXPECT_EQ(form->SelectedString(), 0);
    EXPECT_EQ(form->NoteText(), "E4");
    EXPECT_EQ(form->NoteIndex(), 55);
    EXPECT_NEAR(form->TargetFrequency(), 329.63, 0.01);
    EXPECT_TRUE(form->lblFreqTarget->Visible());
    EXPECT_EQ(form->lblFreqTarget->Caption(), "330");
    EXPECT_TRUE(form->lblFrequencyUnitFont->Visible());
    EXPECT_FALSE(form->pnlPitch->Visible());  // no shift
    // A file tuning offers no editing.
    EXPECT_FALSE(form->btnPlus->Visible());

    // The strings' paint box answers for the string at that height.
    const TPoint bottom = StringSlot(form, 5);
    SendMouse(form->Handle(), WM_MOUSEMOVE, bottom.X, bottom.Y);
    EXPECT_EQ(form->SelectedString(), 5);
    EXPECT_EQ(form->NoteText(), "E2");
    EXPECT_EQ(form->lblFreqTarget->Caption(), "82.4");

    // In tuner mode hovering selects nothing.
    ClickOn(form, form->btnTunerMode);
    ASSERT_EQ(form->Mode(), tmTuner);
    MoveOver(form, form->StringButton(2));
    EXPECT_EQ(form->SelectedString(), 5);
    ClickOn(form, form->btnTunerMode);
    ASSERT_EQ(form->Mode(), tmIdle);
    MoveOver(form, form->StringButton(2));
    EXPECT_EQ(form->SelectedString(), 2);
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

TEST(PitchShift, SetsTheTextsTheTargetAndTheArrow) {
    ParkCursor();
    struct Case {
        int value;
        const char* pitch;
        const char* tones;
        int orient;  // of lblPitchDirection; 0: pnlPitch hidden
        int arrowTop;
        int tonesTop;
    };
    const Case cases[] = {
        {3, "+1.5", "1 && 1/2", 450, 5, 0},      // shown as 1 & 1/2
        {-1, "-0.5", "1/2 ", -450, 15, 20},      // a half tone down
        {2, "+1.0", "1", 450, 5, 0},             // whole tones only
        {-5, "-2.5", "2 && 1/2", -450, 15, 20},  // the slider's low end
        {0, "--", "", 0, 0, 0},                  // no shift
    };
    TTunerFolder folder({"guitar"});
    TTunerWindow window(folder);
    TfrmTuner* form = window.Form();
    MoveOver(form, form->StringButton(5));  // E2, 82.41 Hz
    ASSERT_EQ(form->NoteText(), "E2");
    const double e2 = form->NoteFrequency();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        form->sliderPitch->SetValue(c.value);
        EXPECT_FLOAT_EQ(form->Workspace()->getPitchShift(), c.value * 0.5f);
        EXPECT_EQ(form->lblPitch->Caption(), c.pitch);
        EXPECT_EQ(form->lblTonePitch->Caption(), c.tones);
        EXPECT_DOUBLE_EQ(form->NoteFrequency(), e2);
        EXPECT_NEAR(form->TargetFrequency(), e2 * std::pow(2.0, c.value / 12.0), 1e-9);
        EXPECT_EQ(form->lblFreqTarget->Caption(), TfrmTuner::FormatFrequency(form->TargetFrequency()));
        EXPECT_EQ(form->pnlPitch->Visible(), c.orient != 0);
        if (c.orient == 0) continue;
        EXPECT_EQ(form->lblUnpitchedFreq->Caption(), "82.4");
        EXPECT_EQ(form->lblPitchDirection->OrFont()->Orient(), c.orient);
        EXPECT_EQ(form->lblPitchDirection->Top(), c.arrowTop);
        EXPECT_EQ(form->lblTonePitch->Top(), c.tonesTop);
    }
    EXPECT_EQ(form->lblFreqTarget->Caption(), "82.4");

    // The arrows step by the slider's increment, N and a double click on the
    // label bring it back to 0.
    ClickOn(form, form->imgPitchUp);
    ClickOn(form, form->imgPitchUp);
    EXPECT_EQ(form->sliderPitch->Value(), 2);
    ClickOn(form, form->imgPitchDown);
    EXPECT_EQ(form->sliderPitch->Value(), 1);
    const TPoint label = CentreOf(form->lblPitch);
    SendMouse(form->Handle(), WM_LBUTTONDBLCLK, label.X, label.Y, MK_LBUTTON);
    SendMouse(form->Handle(), WM_LBUTTONUP, label.X, label.Y);
    EXPECT_EQ(form->sliderPitch->Value(), 0);
    form->sliderPitch->SetValue(-2);
    ClickOn(form, form->btnNeutral);
    EXPECT_EQ(form->sliderPitch->Value(), 0);
    EXPECT_EQ(form->lblPitch->Caption(), "--");
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// ---------------------------------------------------------------------------
// Editing the Custom tuning
// ---------------------------------------------------------------------------

TEST(CustomTuning, PlusAndMinusStepTheSelectedNote) {
    ParkCursor();
    TTunerFolder folder({});
    WriteInstrument(folder, "edges", EdgesInstrument);
    folder.WriteSettings("[Tuning]\r\ntuning=1\r\n");  // Custom, after the one file tuning
    TTunerWindow window(folder);
    TfrmTuner* form = window.Form();
    ASSERT_EQ(form->CurrentTuning()->custom, 1);
    ASSERT_EQ(form->lblTuningName->Caption(), "Custom");
    CTuning* custom = form->CurrentTuning();
    // Unset and unreadable notes have no caption.
    EXPECT_EQ(Captions(form), (std::vector<AnsiString>{"", "", "G#9", "A 0", "A 2", "E 2"}));

    // Hovering a Custom string brings up - and + beside it.
    MoveOver(form, form->StringButton(5));
    ASSERT_EQ(form->NoteText(), "E2");
    ASSERT_TRUE(form->btnPlus->Visible());
    EXPECT_TRUE(form->btnMinus->Visible());
    EXPECT_EQ(form->btnPlus->Top(), form->StringButton(5)->Top());

    struct Step {
        int string;
        TepIndiButton* TfrmTuner::*button;
        const char* before;
        const char* after;  // the same: nothing changes
    };
    const Step steps[] = {
        {5, &TfrmTuner::btnPlus, "E2", "F2"},     // a natural note
        {5, &TfrmTuner::btnPlus, "F2", "F#2"},    // a sharp
        {4, &TfrmTuner::btnMinus, "A2", "G#1"},   // the octave changes between A and G#
        {3, &TfrmTuner::btnMinus, "A0", "A0"},    // the table's first note
        {3, &TfrmTuner::btnPlus, "A0", "A#0"},    // and up from it
        {2, &TfrmTuner::btnPlus, "G#9", "G#9"},   // the table's last note
        {2, &TfrmTuner::btnMinus, "G#9", "G9"},   // and down from it
        {1, &TfrmTuner::btnMinus, "", ""},        // unset: no index
        {1, &TfrmTuner::btnPlus, "", ""},         // the same upwards
        {0, &TfrmTuner::btnMinus, "E#2", "E#2"},  // no such note
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.before) + " -> " + s.after);
        MoveOver(form, form->StringButton(s.string));
        ASSERT_EQ(form->SelectedString(), s.string);
        ASSERT_EQ(custom->getNote(5 - s.string), s.before);
        ClickOn(form, form->*s.button);
        EXPECT_EQ(custom->getNote(5 - s.string), s.after);
        EXPECT_EQ(form->NoteText(), s.after);
        const TParsedNote note = parseNote(s.after);
        EXPECT_EQ(form->NoteIndex(), note.index);
        EXPECT_DOUBLE_EQ(form->TargetFrequency(), note.frequency);
        const AnsiString caption =
            note.index < 0 ? AnsiString() : note.letter + note.accidental + IntToStr(note.octave);
        EXPECT_EQ(form->StringButton(s.string)->Caption(), caption);
        // A string without a note leaves no target behind.
        EXPECT_EQ(form->lblFreqTarget->Visible(), note.index >= 0);
        EXPECT_EQ(form->lblFrequencyUnitFont->Visible(), note.index >= 0);
    }
    // The file tuning is never touched.
    ChooseTuning(form, 0);
    EXPECT_EQ(form->CurrentTuning()->getNote(0), "E2");
    EXPECT_EQ(form->CurrentTuning()->getNote(1), "A2");
    ChooseTuning(form, 1);

    // Without hover the buttons go after a second.
    EXPECT_TRUE(PumpUntil([&] { return !form->btnPlus->Visible() && !form->btnMinus->Visible(); }, 3000));

    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
    // Written back at close; an unset or unreadable note is never replaced.
    const AnsiString descr = folder.DataFolder() + "edges\\descr.txt";
    char value[32];
    const char* const expected[] = {"F#2", "G#1", "A#0", "G9", "", "E#2"};
    for (int k = 1; k <= 6; ++k) {
        GetPrivateProfileStringA("desc.1", ("custom." + std::to_string(k)).c_str(), "?", value, sizeof value,
                                 descr.c_str());
        EXPECT_STREQ(value, expected[k - 1]) << "custom." << k;
    }
}

TEST(CustomTuning, PlusDoesNothingForAStringTheTuningHasNot) {
    ParkCursor();
    TTunerFolder folder({"guitar", "bass"});
    TTunerWindow window(folder);
    TfrmTuner* form = window.Form();
    ChooseInstrument(form, "Acoustic guitar");
    MoveOver(form, form->StringButton(5));  // the sixth string, kept across instruments
    ChooseInstrument(form, "Electric bass");
    ChooseTuning(form, static_cast<int>(form->CurrentInstrument()->tunings.size()) - 1);
    ASSERT_EQ(form->CurrentTuning()->custom, 1);
    ASSERT_EQ(form->SelectedString(), 5);
    const std::vector<AnsiString> notes{"E1", "A2", "D2", "G2"};
    form->btnPlusClick(form->btnPlus);
    form->btnPlusClick(form->btnMinus);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form->CurrentTuning()->getNote(i), notes[i]);
    EXPECT_EQ(form->SelectedString(), 5);
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// ---------------------------------------------------------------------------
// Leaving a mode from the Custom tuning
// ---------------------------------------------------------------------------

TEST(CustomTuning, DoubleClickOnTheStringsLeavesTheMode) {
    ParkCursor();
    enum Gesture { DoubleClickStrings, CtrlClickTuningName, ClickTuningName };
    struct Case {
        bool custom;
        int mode;
        Gesture gesture;
        int modeAfter;
    };
    const Case cases[] = {
        {true, tmTuner, DoubleClickStrings, tmIdle},    // Custom in tuner mode
        {true, tmEar, DoubleClickStrings, tmIdle},      // Custom in ear mode
        {true, tmTuner, CtrlClickTuningName, tmIdle},   // Ctrl+click counts as a double click
        {true, tmTuner, ClickTuningName, tmTuner},      // a plain click is the tuning chooser's
        {false, tmTuner, DoubleClickStrings, tmTuner},  // a file tuning keeps the mode
        {false, tmEar, CtrlClickTuningName, tmEar},     // in either mode
        {true, tmIdle, DoubleClickStrings, tmIdle},     // no mode to leave
    };
    TTunerFolder folder({});
    WriteInstrument(folder, "edges", EdgesInstrument);
    TTunerWindow window(folder);
    TfrmTuner* form = window.Form();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "custom " << c.custom << " mode " << c.mode << " gesture " << c.gesture);
        ChooseTuning(form, c.custom ? 1 : 0);
        if (c.mode != tmIdle) ClickOn(form, c.mode == tmEar ? form->btnEarMode : form->btnTunerMode);
        ASSERT_EQ(form->Mode(), c.mode);
        if (c.gesture == DoubleClickStrings) {
            const TPoint p = StringSlot(form, 2);
            DoubleClickAt(form, p.X, p.Y);
            // The clicks reach the string at that height.
            EXPECT_EQ(form->SelectedString(), 2);
        } else {
            const TPoint p = CentreOf(form->lblTuningName);
            const WPARAM keys = MK_LBUTTON | (c.gesture == CtrlClickTuningName ? MK_CONTROL : 0);
            SendMouse(form->Handle(), WM_LBUTTONDOWN, p.X, p.Y, keys);
            SendMouse(form->Handle(), WM_LBUTTONUP, p.X, p.Y);
        }
        EXPECT_EQ(form->Mode(), c.modeAfter);
        // Back to idle for the next case.
        if (form->Mode() != tmIdle)
            ClickOn(form, form->Mode() == tmEar ? form->btnEarMode : form->btnTunerMode);
        ASSERT_EQ(form->Mode(), tmIdle);
    }
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

// ---------------------------------------------------------------------------
// Without an instrument, and with pictures that cannot be read
// ---------------------------------------------------------------------------

TEST(NoInstrument, TheWindowStartsAndStaysUsable) {
    ParkCursor();
    struct Case {
        const char* name;
        const char* descr;  // null: no data folder at all
        bool french;        // the saved language
        const char* message;
    };
    const Case cases[] = {
        {"no data folder", nullptr, false, "No instrument found in the data folder"},
        {"no usable description", "[common]\r\nstrings=0\r\n[desc.1]\r\nname=Nothing\r\n", false,
         "No instrument found in the data folder"},
        {"no data folder, in French", nullptr, true,
         "Aucun instrument trouv\351 dans le dossier des donn\351es"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTunerFolder folder({});
        if (c.french) {
            folder.CopyLanguageLibrary();
            folder.WriteSettings("[Custom]\r\nlanguage=1\r\n");
        }
        if (c.descr) {
            WriteInstrument(folder, "nothing", c.descr);
            ASSERT_TRUE(ForceDirectories(folder.DataFolder() + "empty"));
        }
        TTunerWindow window(folder);
        TfrmTuner* form = window.Form();
        EXPECT_EQ(form->CurrentInstrument(), nullptr);
        EXPECT_EQ(form->CurrentTuning(), nullptr);
        EXPECT_EQ(form->StringCount(), 0);
        EXPECT_EQ(form->lblInstrumentName->Caption(), "");
        EXPECT_EQ(form->lblTuningName->Caption(), "");
        EXPECT_EQ(form->lblRunningMsg->RText(), c.message);

        // Hover, clicks and double clicks on the strings, the tuning name
        // and the thumbnail, keys, modes, notation and pitch.
        const TPoint strings = CentreOf(form->displayCords);
        SendMouse(form->Handle(), WM_MOUSEMOVE, strings.X, strings.Y);
        DoubleClickAt(form, strings.X, strings.Y);
        const TPoint name = CentreOf(form->lblTuningName);
        SendMouse(form->Handle(), WM_LBUTTONDOWN, name.X, name.Y, MK_LBUTTON | MK_CONTROL);
        SendMouse(form->Handle(), WM_LBUTTONUP, name.X, name.Y);
        ClickOn(form, form->imgThumb);
        form->btnPlusClick(form->btnPlus);
        form->btnPlusClick(form->btnMinus);
        ClickOn(form, form->btnFrenchEnglish);
        form->sliderPitch->SetValue(3);
        for (TepIndiButton* mode : {form->btnEarMode, form->btnTunerMode}) {
            ClickOn(form, mode);
            EXPECT_NE(form->Mode(), tmIdle);
            for (UINT key :
                 {UINT(VK_RETURN), UINT('P'), UINT(VK_SPACE), UINT(VK_NEXT), UINT(VK_PRIOR), UINT('N')})
                PressKey(form->Handle(), key);
            DoubleClickAt(form, strings.X, strings.Y);
            ClickOn(form, mode);
            EXPECT_EQ(form->Mode(), tmIdle);
        }
        EXPECT_EQ(form->TargetFrequency(), 0);
        EXPECT_FALSE(form->lblFreqTarget->Visible());
        PumpFor(150);  // the timers run too
        window.CloseAndDestroy();
        EXPECT_TRUE(window.Errors.empty()) << (window.Errors.empty() ? "" : window.Errors[0].c_str());
    }
}

TEST(InstrumentPictures, UndecodablePicturesCountAsMissing) {
    ParkCursor();
    TTunerFolder folder({});
    WriteInstrument(folder, "broken",
                    "[common]\r\nstrings=2\r\n[desc.1]\r\nname=Broken\r\npic.thumb=thumb.jpg\r\n"
                    "pic.hint=hint.bmp\r\n[tuning.1]\r\nname=Plain\r\nstring.1=E2\r\nstring.2=A3\r\n");
    folder.Folder().Write("data\\broken\\thumb.jpg", std::string("\xFF\xD8 not a picture"));
    folder.Folder().Write("data\\broken\\hint.bmp", std::string("BM not a picture either"));
    TTunerWindow window(folder);
    TfrmTuner* form = window.Form();
    ASSERT_NE(form->CurrentInstrument(), nullptr);
    EXPECT_EQ(form->imgThumb->Picture()->Graphic(), nullptr);
    AnsiString text = "Instrument thumb";
    bool canShow = true;
    THintInfo info;
    info.HintControl = form->imgThumb;
    form->hintShowHint(text, canShow, info);
    EXPECT_FALSE(canShow);

    // Hover, keys and modes work as with any instrument.
    MoveOver(form, form->StringButton(0));
    EXPECT_EQ(form->NoteText(), "A3");
    ClickOn(form, form->btnEarMode);
    PressKey(form->Handle(), VK_RETURN);
    EXPECT_EQ(form->SelectedString(), 1);
    ClickOn(form, form->btnEarMode);
    EXPECT_EQ(form->Mode(), tmIdle);
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}

TEST(InstrumentPictures, TheThumbnailsHintShowsTheInstrumentsPicture) {
    ParkCursor();
    TTunerFolder folder({});
    WriteInstrument(folder, "pictured",
                    "[common]\r\nstrings=1\r\n[desc.1]\r\nname=Pictured\r\npic.hint=hint.bmp\r\n"
                    "pic.hint.bkg=102030\r\n[tuning.1]\r\nname=Plain\r\nstring.1=E2\r\n");
    {
        TBitmap picture;
        picture.SetSize(40, 30);
        picture.Canvas()->Brush()->SetColor(clRed);
        picture.Canvas()->FillRect(TRect(0, 0, 40, 30));
        picture.SaveToFile(folder.DataFolder() + "pictured\\hint.bmp");
    }
    TTunerWindow window(folder);
    TfrmTuner* form = window.Form();
    AnsiString text = "Instrument thumb";
    bool canShow = false;
    THintInfo info;
    info.HintControl = form->imgThumb;
    form->hintShowHint(text, canShow, info);
    EXPECT_TRUE(canShow);
    EXPECT_EQ(text, " ");
    EXPECT_EQ(info.ReshowTimeout, 100);
    EXPECT_EQ(form->hint->Color, static_cast<TColor>(0x302010));
    EXPECT_EQ(form->hint->Glyph()->Width(), 40);
    EXPECT_EQ(form->hint->Glyph()->Height(), 30);

    // Any other control: the plain yellow hint without a picture.
    text = "Global tune shift";
    canShow = false;
    info.HintControl = form->sliderPitch;
    form->hintShowHint(text, canShow, info);
    EXPECT_TRUE(canShow);
    EXPECT_EQ(text, "Global tune shift");
    EXPECT_EQ(form->hint->Color, static_cast<TColor>(0x00FFFF));
    EXPECT_TRUE(form->hint->Glyph()->Empty());
    window.CloseAndDestroy();
    EXPECT_TRUE(window.Errors.empty());
}
