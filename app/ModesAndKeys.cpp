// Idle, ear and tuner modes: the two mode buttons and the controls each mode
// shows, the keyboard commands, the play mode and volume, the reference note
// played through the MIDI player, and the message line.
#include "app/TunerForm.h"

#include "vcl/SysUtils.h"

namespace {

constexpr TColor ModeOff = 0x808080;
constexpr TColor ModeOn = 0xC0C0C0;

void LightModeButton(TepIndiButton* button, TColor color) {
    button->Font()->SetColor(color);
    button->SetFrameColor(color);
}

// The player's note (C = 0 .. B = 11) of a note-table spelling: the natural
// letter, or the sharp letter of an accidental; -1 for no note.
int PlayerNote(const TNoteInfo& info) {
    switch (info.hasAccidental ? info.sharpLetter : info.naturalLetter) {
        case 'C':
            return mgC + info.hasAccidental;
        case 'D':
            return mgD + info.hasAccidental;
        case 'E':
            return mgE;
        case 'F':
            return mgF + info.hasAccidental;
        case 'G':
            return mgG + info.hasAccidental;
        case 'A':
            return mgA + info.hasAccidental;
        case 'B':
            return mgB;
        default:
            return -1;
    }
}

}  // namespace

void TfrmTuner::SetMode(int m) {
    // Each run of tuner mode reads afresh: the string may have been retuned
    // meanwhile.
    if (mode_ != tmTuner && m == tmTuner) StartReadingsAfresh();
    if (workspace_) {
        if (mode_ == tmTuner && m != tmTuner)
            workspace_->getSoundInput().stopCapture();
        else if (mode_ != tmTuner && m == tmTuner)
            workspace_->getSoundInput().startCapture();
    }
    mode_ = m;
}

// A mode button toggles its own mode; the other mode's button switches
// straight between ear and tuner mode. Idle keeps the last mode's controls.
void TfrmTuner::modeChangeClick(TObject* Sender) {
    if (Sender == btnEarMode) {
        if (mode_ == tmEar) {
            LightModeButton(btnEarMode, ModeOff);
            sliderLevel->SetVisible(true);
            SetMode(tmIdle);
            StopNote();
            ClearRunningMessage();
            ShowRunningMessage("");
        } else {
            LightModeButton(btnEarMode, ModeOn);
            sliderLevel->SetVisible(true);
            SetMode(tmEar);
            ClearRunningMessage();
            ShowRunningMessage(
                StdText(0, "Use space keys to play note, enter to skip to next note or esc to cancel"));
        }
        LightModeButton(btnTunerMode, ModeOff);
        barGraph->SetVisible(false);
        imgMic->SetVisible(false);
        btnParam->SetVisible(false);
        pbArea->SetVisible(false);
        imgHP->SetVisible(true);
        btnPlayMode->SetVisible(true);
        imgDisable->SetVisible(true);
    } else if (Sender == btnTunerMode) {
        StopNote();
        if (mode_ == tmTuner) {
            LightModeButton(btnTunerMode, ModeOff);
            sliderLevel->SetVisible(true);
            SetMode(tmIdle);
            ClearRunningMessage();
            ShowRunningMessage("");
            imgDisable->SetVisible(true);
            pbArea->SetVisible(false);
        } else {
            LightModeButton(btnTunerMode, ModeOn);
            sliderLevel->SetVisible(false);
            SetMode(tmTuner);
            ClearRunningMessage();
            ShowRunningMessage(StdText(1, "Use enter or page up/down keys to change target note"));
            imgDisable->SetVisible(false);
            pbArea->SetVisible(true);
        }
        LightModeButton(btnEarMode, ModeOff);
        barGraph->SetVisible(true);
        imgMic->SetVisible(true);
        btnParam->SetVisible(true);
        imgHP->SetVisible(false);
        btnPlayMode->SetVisible(false);
    }
}

void TfrmTuner::btnPlayModeClick(TObject*) {
    playMode_ = (playMode_ + 1) % 2;
    btnPlayMode->SetCaption(playMode_ == 1 ? StdText(7, "Loop") : StdText(6, "1 Note"));
    midiGen->SetLoops(playMode_ == 1 ? 1000 : 1);
    StopNote();
}

void TfrmTuner::sliderLevelChange(TObject*) {
    lblVolume->SetCaption(IntToStr(sliderLevel->Value()));
    if (IsNotePlaying()) PlayCurrentNote();
}

void TfrmTuner::imgHPClick(TObject*) {
    if (IsNotePlaying())
        StopNote();
    else if (mode_ == tmEar)
        PlayCurrentNote();
}

// The nearest note to the target, which includes the pitch shift. The note
// table's octaves change at A, the player's at C: C to G are one octave up
// for the player.
void TfrmTuner::PlayCurrentNote() {
    const TNoteInfo info(currentTuning_ ? NoteTable().findNearestNote(targetFrequency_) : -1);
    const int note = PlayerNote(info);
    if (note < 0) {
        ShowRunningMessage(StdText(9, "Note not found"));
        return;
    }
    const char letter = info.hasAccidental ? info.sharpLetter : info.naturalLetter;
    midiGen->SetNote(static_cast<TMGNote>(note));
    midiGen->SetOctave(letter == 'A' || letter == 'B' ? info.octave : info.octave + 1);
    midiGen->SetVolume(sliderLevel->Value() * 10);
    StopNote();
    midiGen->Play();
}

void TfrmTuner::StopNote() {
    if (midiGen && midiGen->IsPlaying()) midiGen->Stop();
}

bool TfrmTuner::IsNotePlaying() { return midiGen && midiGen->IsPlaying(); }

void TfrmTuner::ShowRunningMessage(const AnsiString& text) {
    lblRunningMsg->SetRText(text);
    lblRunningMsg->Start(0);
}

void TfrmTuner::ClearRunningMessage() {
    lblRunningMsg->SetRText("");
    lblRunningMsg->Stop();
}

// Page Up and Page Down stand for Enter and P; the keys themselves go on.
void TfrmTuner::FormKeyDown(TObject* Sender, WORD& Key, TShiftState) {
    char command = 0;
    if (Key == VK_PRIOR)
        command = '\r';
    else if (Key == VK_NEXT)
        command = 'P';
    if (command) FormKeyPress(Sender, command);
}

void TfrmTuner::FormKeyPress(TObject*, char& Key) {
    // Enter selects the string above, P the one below, both wrapping. Without
    // a tuning, or with one of no strings, there is nothing to step through.
    auto stepString = [this](int step) {
        const int count = currentTuning_ ? currentTuning_->notes.Count() : 0;
        if (count <= 0) return false;
        SelectString(((selectedString_ + step) % count + count) % count);
        UpdateTargetDisplay();
        RepaintStrings();
        return true;
    };

    if (Key == 'N' || Key == 'n') {
        btnNeutralClick(nullptr);
        return;
    }
    if (mode_ == tmEar) {
        switch (Key) {
            case ' ':
                PlayCurrentNote();
                break;
            case '\r':
                if (stepString(-1)) PlayCurrentNote();
                break;
            case 'P':
            case 'p':
                if (stepString(1)) PlayCurrentNote();
                break;
            case '\x1b':
                StopNote();
                break;
            case 'L':
            case 'l':
                if (playMode_ != 1) {
                    btnPlayModeClick(nullptr);
                    PlayCurrentNote();
                }
                break;
            case 'M':
            case 'm':
                if (playMode_ == 1) {
                    btnPlayModeClick(nullptr);
                    PlayCurrentNote();
                }
                break;
            default:
                break;
        }
    } else if (mode_ == tmTuner) {
        if (Key == '\r')
            stepString(-1);
        else if (Key == 'P' || Key == 'p')
            stepString(1);
    }
}
