// Idle, ear and tuner modes on the real window, driven by real keys and
// clicks: one table of the state before, the input, and the state after
// (selected string, the note the player queued, the message line, the mode
// with the controls it shows). A recorder stands in for the MIDI synthesiser
// and the sound card; it holds every note until the test lets it sound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/TunerFixture.h"
#include "tests/support/Input.h"
#include "tests/support/Wait.h"
#include "tests/support/WinMMRecorder.h"

namespace {

const char* const EarText = "Use space keys to play note, enter to skip to next note or esc to cancel";
const char* const TunerText = "Use enter or page up/down keys to change target note";
const char* const NoInstrumentText = "No instrument found in the data folder";
const char* const NotFound = "Note not found";

// Which of barGraph, imgMic, btnParam, pbArea, imgHP, btnPlayMode,
// imgDisable and sliderLevel are visible.
const char* const EarControls = "....xxxx";    // also the start, and idle after ear mode
const char* const TunerControls = "xxxx....";  //
const char* const AfterTuner = "xxx...xx";     // idle after tuner mode

constexpr int Idle = tmIdle, Ear = tmEar, Tuner = tmTuner;
constexpr int None = -1;  // no string chosen yet (no target); no note played
constexpr int Volume = 7;

// Guitar, standard tuning, top button first: E4 B4 G3 D3 A3 E2. The player
// counts octaves from C: MIDI keys E4 64, B4 59, G3 55, D3 50, A3 45, E2 40.
struct TBefore {
    bool instrument;  // the guitar, or no data folder at all
    int mode;         // reached by clicks on the mode buttons
    int playMode;     // 1: toggled to loop once
    int selected;
    int pitch;     // sliderPitch
    bool playing;  // the selected string sounds
};
struct TAfter {
    int selected;
    int played;  // MIDI key of the note queued, or None
    const char* message;
    int mode;
    const char* controls;
    bool playing;
    const char* playCaption;
    int pitch;
};
struct TRow {
    const char* what;
    TBefore before;
    const char* input;
    TAfter after;
};

const TRow Rows[] = {
    // Ear mode: keys play the selected string.
    {"Enter wraps from the top to the bottom string",
     {true, Ear, 0, 0, 0, false},
     "Enter",
     {5, 40, EarText, Ear, EarControls, true, "Manual", 0}},
    {"P wraps from the bottom to the top string",
     {true, Ear, 0, 5, 0, false},
     "P",
     {0, 64, EarText, Ear, EarControls, true, "Manual", 0}},
    {"Page Up is Enter",
     {true, Ear, 0, 3, 0, false},
     "PageUp",
     {2, 55, EarText, Ear, EarControls, true, "Manual", 0}},
    {"Page Down is P",
     {true, Ear, 0, 3, 0, false},
     "PageDown",
     {4, 45, EarText, Ear, EarControls, true, "Manual", 0}},
    {"space plays the selected string",
     {true, Ear, 0, 1, 0, false},
     "space",
     {1, 59, EarText, Ear, EarControls, true, "Manual", 0}},
    {"space with no string chosen yet",
     {true, Ear, 0, None, 0, false},
     "space",
     {0, None, NotFound, Ear, EarControls, false, "Manual", 0}},
    {"E2 a semitone up is F2, octave 3 on the player",
     {true, Ear, 0, 5, 1, false},
     "space",
     {5, 41, EarText, Ear, EarControls, true, "Manual", 1}},
    {"E2 a semitone down is D#2",
     {true, Ear, 0, 5, -1, false},
     "space",
     {5, 39, EarText, Ear, EarControls, true, "Manual", -1}},
    {"A3 a semitone up is A#3, octave 3 on the player",
     {true, Ear, 0, 4, 1, false},
     "space",
     {4, 46, EarText, Ear, EarControls, true, "Manual", 1}},
    {"Esc stops the note",
     {true, Ear, 0, 4, 0, true},
     "Esc",
     {4, None, EarText, Ear, EarControls, false, "Manual", 0}},
    {"L switches to loop and plays again",
     {true, Ear, 0, 4, 0, true},
     "L",
     {4, 45, EarText, Ear, EarControls, true, "Loop", 0}},
    {"L in loop mode does nothing",
     {true, Ear, 1, 4, 0, true},
     "L",
     {4, None, EarText, Ear, EarControls, true, "Loop", 0}},
    {"M switches back to one note and plays again",
     {true, Ear, 1, 4, 0, true},
     "M",
     {4, 45, EarText, Ear, EarControls, true, "1 Note", 0}},
    {"M in one-note mode does nothing",
     {true, Ear, 0, 4, 0, true},
     "M",
     {4, None, EarText, Ear, EarControls, true, "Manual", 0}},
    {"a new volume plays again, louder or softer",
     {true, Ear, 0, 4, 0, true},
     "volume 3",
     {4, 45, EarText, Ear, EarControls, true, "Manual", 0}},
    {"N sets the pitch shift back to 0",
     {true, Ear, 0, 5, 2, false},
     "N",
     {5, None, EarText, Ear, EarControls, false, "Manual", 0}},
    // Tuner mode: the keys move the selection without sound.
    {"tuner mode: Page Down selects the string below",
     {true, Tuner, 0, 0, 0, false},
     "PageDown",
     {1, None, TunerText, Tuner, TunerControls, false, "Manual", 0}},
    {"tuner mode: Enter wraps to the bottom",
     {true, Tuner, 0, 0, 0, false},
     "Enter",
     {5, None, TunerText, Tuner, TunerControls, false, "Manual", 0}},
    {"tuner mode: P",
     {true, Tuner, 0, 2, 0, false},
     "P",
     {3, None, TunerText, Tuner, TunerControls, false, "Manual", 0}},
    {"tuner mode: space plays nothing",
     {true, Tuner, 0, 4, 0, false},
     "space",
     {4, None, TunerText, Tuner, TunerControls, false, "Manual", 0}},
    {"tuner mode: N",
     {true, Tuner, 0, 4, -3, false},
     "N",
     {4, None, TunerText, Tuner, TunerControls, false, "Manual", 0}},
    // Idle: only N.
    {"idle: Enter does nothing",
     {true, Idle, 0, 2, 0, false},
     "Enter",
     {2, None, "-", Idle, EarControls, false, "Manual", 0}},
    {"idle: space does nothing",
     {true, Idle, 0, 2, 0, false},
     "space",
     {2, None, "-", Idle, EarControls, false, "Manual", 0}},
    {"idle: N", {true, Idle, 0, 2, 4, false}, "N", {2, None, "-", Idle, EarControls, false, "Manual", 0}},
    // The mode buttons.
    {"ear button from idle",
     {true, Idle, 0, 4, 0, false},
     "ear button",
     {4, None, EarText, Ear, EarControls, false, "Manual", 0}},
    {"tuner button from idle: capture starts",
     {true, Idle, 0, 4, 0, false},
     "tuner button",
     {4, None, TunerText, Tuner, TunerControls, false, "Manual", 0}},
    {"ear button in ear mode: idle, the note stops",
     {true, Ear, 0, 4, 0, true},
     "ear button",
     {4, None, "", Idle, EarControls, false, "Manual", 0}},
    {"tuner button in tuner mode: idle, capture stops",
     {true, Tuner, 0, 4, 0, false},
     "tuner button",
     {4, None, "", Idle, AfterTuner, false, "Manual", 0}},
    {"tuner button while a note plays: it stops, capture starts",
     {true, Ear, 0, 4, 0, true},
     "tuner button",
     {4, None, TunerText, Tuner, TunerControls, false, "Manual", 0}},
    {"ear button in tuner mode: capture stops",
     {true, Tuner, 0, 4, 0, false},
     "ear button",
     {4, None, EarText, Ear, EarControls, false, "Manual", 0}},
    // The play image.
    {"play image in ear mode plays",
     {true, Ear, 0, 4, 0, false},
     "play image",
     {4, 45, EarText, Ear, EarControls, true, "Manual", 0}},
    {"play image while a note plays stops it",
     {true, Ear, 0, 4, 0, true},
     "play image",
     {4, None, EarText, Ear, EarControls, false, "Manual", 0}},
    {"play image in idle does nothing",
     {true, Idle, 0, 4, 0, false},
     "play image",
     {4, None, "-", Idle, EarControls, false, "Manual", 0}},
    // No instrument: no tuning, no strings to step through, no note.
    {"no instrument: Enter",
     {false, Ear, 0, None, 0, false},
     "Enter",
     {0, None, EarText, Ear, EarControls, false, "Manual", 0}},
    {"no instrument: P",
     {false, Ear, 0, None, 0, false},
     "P",
     {0, None, EarText, Ear, EarControls, false, "Manual", 0}},
    {"no instrument: Page Down in tuner mode",
     {false, Tuner, 0, None, 0, false},
     "PageDown",
     {0, None, TunerText, Tuner, TunerControls, false, "Manual", 0}},
    {"no instrument: space",
     {false, Ear, 0, None, 0, false},
     "space",
     {0, None, NotFound, Ear, EarControls, false, "Manual", 0}},
    {"no instrument: idle",
     {false, Idle, 0, None, 0, false},
     "Enter",
     {0, None, NoInstrumentText, Idle, EarControls, false, "Manual", 0}},
};

std::string ShownControls(TfrmTuner* form) {
    const TControl* controls[] = {form->barGraph, form->imgMic,      form->btnParam,   form->pbArea,
                                  form->imgHP,    form->btnPlayMode, form->imgDisable, form->sliderLevel};
    std::string shown;
    for (const TControl* c : controls) shown += c->Visible() ? 'x' : '.';
    return shown;
}

// The key of the first note-on of a queued buffer, or None.
int NoteOnKey(const std::vector<TRecordedEvent>& events) {
    for (const TRecordedEvent& e : events)
        if ((e.Word & 0xF0) == 0x90 && ((e.Word >> 16) & 0x7F) != 0) return (e.Word >> 8) & 0x7F;
    return None;
}

// The main volume controller value of a queued buffer, or -1.
int VolumeController(const std::vector<TRecordedEvent>& events) {
    for (const TRecordedEvent& e : events)
        if ((e.Word & 0xF0) == 0xB0 && ((e.Word >> 8) & 0x7F) == 7) return (e.Word >> 16) & 0x7F;
    return -1;
}

class ModesAndKeys : public ::testing::Test {
protected:
    ModesAndKeys() { midi.AutoPlay = false; }

    void Build(bool instrument) {
        folder = instrument ? std::make_unique<TTunerFolder>()
                            : std::make_unique<TTunerFolder>(std::initializer_list<const char*>{});
        window = std::make_unique<TTunerWindow>(*folder);
    }
    void TearDown() override {
        if (window && window->Form()) {
            Let();
            window->CloseAndDestroy();
            EXPECT_TRUE(window->Errors.empty()) << window->Errors.front().c_str();
        }
        window.reset();
        folder.reset();
    }

    TfrmTuner* Form() const { return window->Form(); }
    HWND Handle() const { return Form()->Handle(); }

    void ClickControl(TControl* control) {
        Click(Handle(), control->Left() + control->Width() / 2, control->Top() + control->Height() / 2);
    }
    // Lets a note just queued start sounding, as the device reports it.
    void Let() {
        PumpPending();
        if (midi.Stream) {
            midi.Post(MM_MOM_POSITIONCB);
            PumpPending();
        }
    }

    void Apply(const std::string& input) {
        const struct {
            const char* name;
            UINT key;
        } keys[] = {{"Enter", VK_RETURN},
                    {"P", 'P'},
                    {"PageUp", VK_PRIOR},
                    {"PageDown", VK_NEXT},
                    {"space", VK_SPACE},
                    {"Esc", VK_ESCAPE},
                    {"L", 'L'},
                    {"M", 'M'},
                    {"N", 'N'}};
        for (const auto& k : keys)
            if (input == k.name) return PressKey(Handle(), k.key);
        if (input == "ear button") return ClickControl(Form()->btnEarMode);
        if (input == "tuner button") return ClickControl(Form()->btnTunerMode);
        if (input == "play image") return ClickControl(Form()->imgHP);
        if (input == "volume 3") return Form()->sliderLevel->SetValue(3);
        FAIL() << "no such input: " << input;
    }

    TWinMMRecorder midi;  // before the window: it outlives every note and the capture
    std::unique_ptr<TTunerFolder> folder;
    std::unique_ptr<TTunerWindow> window;
};

TEST_F(ModesAndKeys, OneTableOfKeysClicksAndModes) {
    for (const TRow& row : Rows) {
        SCOPED_TRACE(row.what);
        Build(row.before.instrument);
        const TBefore& b = row.before;
        Form()->sliderLevel->SetValue(Volume);
        Form()->sliderPitch->SetValue(b.pitch);
        if (b.selected != None) {
            Form()->SelectString(b.selected);
            Form()->UpdateTargetDisplay();
            Form()->RepaintStrings();
        }
        if (b.mode == Ear) ClickControl(Form()->btnEarMode);
        if (b.mode == Tuner) ClickControl(Form()->btnTunerMode);
        if (b.playMode == 1) Form()->btnPlayModeClick(nullptr);
        if (b.playing) {
            Form()->PlayCurrentNote();
            Let();
        }
        PumpPending();
        ASSERT_EQ(Form()->Mode(), b.mode);
        ASSERT_EQ(Form()->IsNotePlaying(), b.playing);
        const size_t queued = midi.Buffers.size();

        Apply(row.input);
        Let();

        const TAfter& a = row.after;
        EXPECT_EQ(Form()->SelectedString(), a.selected);
        const int played =
            midi.Buffers.size() > queued ? NoteOnKey(midi.Events(midi.Buffers.size() - 1)) : None;
        EXPECT_EQ(played, a.played);
        if (played != None) {
            EXPECT_EQ(Form()->midiGen->Note() + 12 * Form()->midiGen->Octave(), played);
            EXPECT_EQ(Form()->midiGen->Volume(), Form()->sliderLevel->Value() * 10);
            EXPECT_EQ(VolumeController(midi.Events(midi.Buffers.size() - 1)),
                      Form()->midiGen->Volume() * 127 / 100);
        }
        EXPECT_EQ(midi.Buffers.size(), queued + (a.played != None ? 1 : 0)) << "notes queued";
        EXPECT_EQ(Form()->lblRunningMsg->RText(), a.message);
        EXPECT_EQ(Form()->Mode(), a.mode);
        EXPECT_EQ(ShownControls(Form()), a.controls);
        EXPECT_EQ(Form()->btnEarMode->FrameColor(), a.mode == Ear ? 0xC0C0C0 : 0x808080);
        EXPECT_EQ(Form()->btnEarMode->Font()->Color(), Form()->btnEarMode->FrameColor());
        EXPECT_EQ(Form()->btnTunerMode->FrameColor(), a.mode == Tuner ? 0xC0C0C0 : 0x808080);
        EXPECT_EQ(Form()->btnTunerMode->Font()->Color(), Form()->btnTunerMode->FrameColor());
        EXPECT_EQ(Form()->Workspace()->getSoundInput().isRecording(), a.mode == Tuner);
        EXPECT_EQ(Form()->IsNotePlaying(), a.playing);
        EXPECT_EQ(Form()->btnPlayMode->Caption(), a.playCaption);
        EXPECT_EQ(Form()->midiGen->Loops(), Form()->PlayMode() == 1 ? 1000u : 1u);
        EXPECT_EQ(Form()->sliderPitch->Value(), a.pitch);

        TearDown();
        if (HasFatalFailure()) return;
    }
}

// The string keys change the string, never the language: the language box
// takes the focus when it is used, and once its list closes, however it
// closes, Page Up and Page Down, which a focused box reads as the next and
// previous language, go to the window.
TEST(StringKeys, OnceTheLanguageListClosesThePageKeysOnlyChangeTheString) {
    const struct {
        const char* how;
        std::vector<WORD> keys;
        int language;
    } closings[] = {
        {"Down and Enter choose French", {VK_DOWN, VK_RETURN}, 1},
        {"Esc", {VK_ESCAPE}, 0},
        {"Enter on the language shown", {VK_RETURN}, 0},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.how);
        TTunerFolder folder;
        folder.CopyLanguageLibrary();
        TTunerWindow window(folder);
        TfrmTuner* form = window.Form();
        ASSERT_EQ(form->cbxLanguage->Items()->Count(), 2);
        ASSERT_EQ(form->cbxLanguage->ItemIndex(), 0);
        // The keys step through the strings in tuner mode.
        TControl* tuner = form->btnTunerMode;
        Click(form->Handle(), tuner->Left() + tuner->Width() / 2, tuner->Top() + tuner->Height() / 2);
        PumpPending();
        ASSERT_EQ(form->Mode(), tmTuner);
        // Real input, which goes to the window with the focus: a click opens
        // the box's list, and the box takes the focus.
        const auto keys = [](const std::vector<WORD>& virtualKeys) {
            for (WORD key : virtualKeys) {
                INPUT input[2] = {};
                input[0].type = input[1].type = INPUT_KEYBOARD;
                input[0].ki.wVk = input[1].ki.wVk = key;
                input[0].ki.dwFlags = input[1].ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
                input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
                EXPECT_EQ(SendInput(2, input, sizeof(INPUT)), 2u);
                PumpPending();
            }
        };
        SetForegroundWindow(form->Handle());
        RECT box{};
        GetWindowRect(form->cbxLanguage->Handle(), &box);
        SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
        PumpPending();
        ASSERT_EQ(GetFocus(), form->cbxLanguage->Handle());
        ASSERT_TRUE(SendMessageA(form->cbxLanguage->Handle(), CB_GETDROPPEDSTATE, 0, 0))
            << "the list is open";
        keys(closing.keys);
        ASSERT_EQ(form->cbxLanguage->ItemIndex(), closing.language);
        if (closing.language == 1) {
            ASSERT_EQ(form->btnPlayMode->Caption(), "1 note") << "French";
        }
        EXPECT_NE(GetFocus(), form->cbxLanguage->Handle()) << "the box keeps the keyboard";

        const int count = form->StringCount();
        ASSERT_GT(count, 2);
        int expected = form->SelectedString();
        for (UINT key : {VK_PRIOR, VK_NEXT, VK_NEXT}) {
            SCOPED_TRACE(key == VK_PRIOR ? "Page Up" : "Page Down");
            keys({static_cast<WORD>(key)});
            expected = (expected + (key == VK_PRIOR ? -1 : 1) + count) % count;
            EXPECT_EQ(form->SelectedString(), expected);
            EXPECT_EQ(form->cbxLanguage->ItemIndex(), closing.language) << "the language stays";
        }
    }
}

}  // namespace
