// Instruments, tunings, the string buttons, the Custom tuning's editing, the
// global pitch shift with the target labels, and the thumbnail's picture hint.
#include <windows.h>

#include <cmath>

#include "app/TunerForm.h"

#include "app/CustomTuningCopy.h"
#include "app/InstrumentChooser.h"
#include "app/TuningChooser.h"
#include "core/MidiInstrumentNames.h"
#include "core/NoteTable.h"
#include "core/PitchDecision.h"
#include "vcl/SysUtils.h"

namespace {

// The last mouse move over a string button or a slider: btnMinus and btnPlus
// stay up for a second after it.
DWORD lastHoverTime = 0;
constexpr DWORD HoverHoldMs = 1000;

void NoteHovered() { lastHoverTime = GetTickCount(); }

// A string button's caption: E 2, F#2, Mi 2; nothing for a note that does
// not parse (an unset Custom note).
AnsiString NoteCaption(const TParsedNote& note, bool french) {
    if (note.index < 0) return "";
    return (french ? note.syllable : note.letter) + note.accidental + IntToStr(note.octave);
}

// The note text of a table index as the Custom tuning stores it: sharps
// only, such as F#2 or E2.
AnsiString NoteTextOf(int index) {
    const TNoteInfo info(index);
    const AnsiString name =
        info.hasAccidental ? AnsiString(1, info.sharpLetter) + "#" : AnsiString(1, info.naturalLetter);
    return name + IntToStr(static_cast<int>(info.octave));
}

// Loads a picture file into picture. A file that is not there or cannot
// be decoded leaves the picture as it was and answers false.
bool LoadPictureFile(TPicture* picture, const AnsiString& path) {
    if (!FileExists(path)) return false;
    try {
        picture->LoadFromFile(path);
    } catch (const EInvalidGraphic&) {
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// String buttons
// ---------------------------------------------------------------------------

void TfrmTuner::CreateStringButtons(int n) {
    if (n < 0) n = 0;
    if (!stringButtons_.empty() && StringCount() == n) return;
    for (TepIndiButton* button : stringButtons_) delete button;  // leaves the window's components
    stringButtons_.clear();
    // The strings are invalidated once every button is made: a button that
    // shows may have the window painted at once, and a paint with only some
    // of the buttons would draw, and validate, a layout of fewer strings.
    if (n == 0) {
        displayCords->Invalidate();
        return;
    }
    // One slot per string; the buttons sit at the slots' middles.
    const int h = displayCords->ClientHeight() / n;
    stringButtons_.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto* button = new TepIndiButton(this);
        stringButtons_.push_back(button);
        button->SetParent(this);
        const int top = static_cast<int>(i * h + h * 0.5 + displayCords->Top() - btnNote->Height() / 2);
        button->SetBounds(btnNote->Left(), top, btnNote->Width(), btnNote->Height());
        button->SetFrameColor(btnNote->FrameColor());
        button->SetUnActiveColor(btnNote->UnActiveColor());
        button->SetFont(btnNote->Font());
        button->SetTransparent(btnNote->Transparent());
        button->SetHint(btnNote->Hint());
        button->SetCaption(IntToStr(i));
        button->SetVisible(true);
        button->SetEnabled(true);
        button->OnMouseMove = btnNote->OnMouseMove;
        button->OnClick = btnNote->OnClick;
        button->OnDblClick = btnNote->OnDblClick;
    }
    displayCords->Invalidate();
}

void TfrmTuner::UpdateStringCaptions(CTuning* tuning) {
    if (!tuning) return;
    const int count = tuning->notes.Count();
    for (int i = 0; i < count && i < StringCount(); ++i)
        stringButtons_[i]->SetCaption(NoteCaption(parseNote(tuning->getNote(count - 1 - i)), notation_));
}

// ---------------------------------------------------------------------------
// Instruments and tunings
// ---------------------------------------------------------------------------

void TfrmTuner::SelectInstrument() {
    // Readings taken for the last instrument's string are not for this one.
    StartReadingsAfresh();
    if (!instruments_ || instruments_->getCount() == 0) {
        // Nothing to tune: no names, no picture, no strings, no target.
        currentInstrument_ = nullptr;
        currentTuning_ = nullptr;
        lblInstrumentName->SetCaption("");
        lblTuningName->SetCaption("");
        CreateStringButtons(0);
        imgThumb->Picture()->SetGraphic(nullptr);
        SelectString(selectedString_);
        UpdateTargetDisplay();
        ShowRunningMessage(StdText(8, "No instrument found in the data folder"));
        return;
    }
    // A selection out of range falls back to the first instrument.
    if (instruments_->getSelected() < 0 || instruments_->getSelected() >= instruments_->getCount())
        instruments_->setSelected(0);
    currentInstrument_ = instruments_->getInstrument(instruments_->getSelected());
    lblInstrumentName->SetCaption(currentInstrument_->name);
    // Its tuning and string buttons; the buttons first, so that the captions go
    // to the new ones.
    PickSelectedTuning();
    CreateStringButtons(currentInstrument_->stringCount);
    UpdateStringCaptions(currentTuning_);
    // A missing or undecodable thumbnail keeps the previous picture.
    if (!currentInstrument_->thumbnail.empty())
        LoadPictureFile(imgThumb->Picture(), currentInstrument_->folder + currentInstrument_->thumbnail);
    // The reference notes' MIDI instrument, or why there is none.
    if (midiGen->MidiAvailable()) {
        const int instrument = matchMidiInstrument(currentInstrument_->midiName);
        if (currentInstrument_->midiName.empty())
            ShowRunningMessage(StdText(2, "Midi undefined for ") + currentInstrument_->name);
        else if (instrument < 0)
            ShowRunningMessage(StdText(3, "Midi instrument not found for ") + currentInstrument_->name);
        else
            midiGen->SetInstrument(static_cast<TMGInstrument>(instrument));
    } else {
        ShowRunningMessage(StdText(4, "Midi not available"));
    }
}

void TfrmTuner::PickSelectedTuning() {
    // Every instrument has at least its Custom tuning.
    const int count = static_cast<int>(currentInstrument_->tunings.size());
    if (currentInstrument_->selectedTuning < 0 || currentInstrument_->selectedTuning >= count)
        currentInstrument_->selectedTuning = 0;
    currentTuning_ = count > 0 ? currentInstrument_->tunings[currentInstrument_->selectedTuning] : nullptr;
    lblTuningName->SetCaption(currentTuning_ ? currentTuning_->name : AnsiString());
}

void TfrmTuner::SelectTuning() {
    if (!currentInstrument_) return;
    StartReadingsAfresh();
    PickSelectedTuning();
    UpdateStringCaptions(currentTuning_);
}

void TfrmTuner::imgThumbClick(TObject*) {
    if (!currentInstrument_ || !formSelectInstrument) return;
    const int chosen = formSelectInstrument->ChooseInstrument(instruments_.get(), currentInstrument_);
    if (chosen < 0 || chosen == instruments_->getSelected()) return;
    instruments_->setSelected(chosen);
    SelectInstrument();
}

void TfrmTuner::lblTuningNameMouseDown(TObject* Sender, TMouseButton, TShiftState Shift, int, int) {
    if (Shift.Contains(ssShift) || Shift.Contains(ssAlt) || Shift.Contains(ssCtrl) ||
        Shift.Contains(ssDouble))
        btnNoteDblClick(Sender);
    else
        lblTuningNameClick(Sender);
}

void TfrmTuner::lblTuningNameClick(TObject*) {
    if (!currentInstrument_ || !frmTuningSelector) return;
    const int chosen = frmTuningSelector->ChooseTuning(currentInstrument_, currentTuning_);
    if (chosen < 0) return;
    currentInstrument_->selectedTuning = chosen;
    SelectTuning();
    if (currentTuning_ && currentTuning_->custom == 1 && mode_ != tmIdle)
        ShowRunningMessage(StdText(5, "Ctrl+Clic on Custom tuning to edit Custom tuning"));
}

// ---------------------------------------------------------------------------
// The selected string and its target
// ---------------------------------------------------------------------------

void TfrmTuner::SelectString(int i) {
    selectedString_ = i;
    const int count = currentTuning_ ? currentTuning_->notes.Count() : 0;
    noteText_ = currentTuning_ ? currentTuning_->getNote(count - 1 - i) : AnsiString();
    // A text that names no note leaves no trace of the previous string.
    TParsedNote note = parseNote(noteText_);
    if (note.index < 0) note = TParsedNote();
    syllable_ = note.syllable;
    letter_ = note.letter;
    accidental_ = note.accidental;
    octave_ = note.octave;
    noteIndex_ = note.index;
    noteFrequency_ = note.frequency;
    const double tones = workspace_ ? workspace_->getPitchShift() : sliderPitch->Value() * 0.5;
    SetTargetFrequency(std::pow(2.0, tones * 2 * (1.0 / 12)) * noteFrequency_);
    pbNoteDisplayPaint(pbNoteDisplay);
}

void TfrmTuner::SetTargetFrequency(double frequency) {
    if (frequency != targetFrequency_) StartReadingsAfresh();
    targetFrequency_ = frequency;
}

void TfrmTuner::UpdateTargetDisplay() {
    if (targetFrequency_ != 0) {
        lblFreqTarget->SetCaption(FormatFrequency(targetFrequency_));
        lblFreqTarget->SetVisible(true);
        lblFrequencyUnitFont->SetVisible(true);
        lblUnpitchedFreq->SetCaption(FormatFrequency(noteFrequency_));
        if (targetFrequency_ > noteFrequency_) {
            lblPitchDirection->OrFont()->SetOrient(450);
            lblPitchDirection->SetTop(5);
            lblTonePitch->SetTop(0);
        } else {
            lblPitchDirection->OrFont()->SetOrient(-450);
            lblPitchDirection->SetTop(15);
            lblTonePitch->SetTop(20);
        }
        pnlPitch->SetVisible(targetFrequency_ != noteFrequency_);
    } else {
        lblFreqTarget->SetVisible(false);
        lblFreqTarget->SetCaption("");
        lblFrequencyUnitFont->SetVisible(false);
        pnlPitch->SetVisible(false);
    }
}

void TfrmTuner::RepaintStrings() { displayCordsPaint(displayCords); }

// ---------------------------------------------------------------------------
// Hover, clicks and double clicks on the strings
// ---------------------------------------------------------------------------

void TfrmTuner::ChordMoveMouseMove(TObject* Sender, TShiftState, int, int) {
    if (mode_ != tmIdle || !currentTuning_) return;
    NoteHovered();
    if (auto* control = dynamic_cast<TControl*>(Sender)) {
        btnMinus->SetTop(control->Top());
        btnPlus->SetTop(control->Top());
    }
    const int i = StringIndexOf(Sender);
    if (i >= 0) {
        SelectString(i);
        UpdateTargetDisplay();
        RepaintStrings();
    }
    if (currentTuning_->custom == 1) {
        btnMinus->SetVisible(true);
        btnPlus->SetVisible(true);
    }
}

// The string button at height y of displayCords, or null.
TepIndiButton* TfrmTuner::StringButtonAtHeight(int y) const {
    const int count = StringCount();
    if (count == 0) return nullptr;
    const int h = displayCords->ClientHeight() / count;
    if (h <= 0) return nullptr;
    const int index = static_cast<int>(static_cast<double>(y - h) / h + 1);
    return index >= 0 && index < count ? stringButtons_[index] : nullptr;
}

// The string button under the mouse cursor, for the paint box's clicks,
// which carry no position.
TepIndiButton* TfrmTuner::StringButtonUnderCursor() const {
    POINT cursor{};
    if (!GetCursorPos(&cursor)) return nullptr;
    return StringButtonAtHeight(displayCords->ScreenToClient(TPoint(cursor.x, cursor.y)).Y);
}

void TfrmTuner::displayCordsMouseMove(TObject*, TShiftState Shift, int X, int Y) {
    if (TepIndiButton* button = StringButtonAtHeight(Y)) ChordMoveMouseMove(button, Shift, X, Y);
}

void TfrmTuner::displayCordsClick(TObject*) {
    if (TepIndiButton* button = StringButtonUnderCursor()) btnNoteClick(button);
}

void TfrmTuner::displayCordsDblClick(TObject*) {
    if (TepIndiButton* button = StringButtonUnderCursor()) btnNoteDblClick(button);
}

void TfrmTuner::btnNoteClick(TObject* Sender) {
    const int i = StringIndexOf(Sender);
    if (i < 0) return;
    SelectString(i);
    UpdateTargetDisplay();
    RepaintStrings();
    if (mode_ == tmEar) PlayCurrentNote();
}

void TfrmTuner::btnNoteDblClick(TObject*) {
    if (!currentInstrument_ || !currentTuning_) return;
    if (mode_ == tmIdle) {
        CTuning* custom = currentInstrument_->getCustomTuning();
        if (currentTuning_->custom == 1 || !custom || !OKBottomDlg) return;
        OKBottomDlg->lblInstrName->SetCaption(currentInstrument_->name);
        OKBottomDlg->lblTuningName->SetCaption(currentTuning_->name);
        if (OKBottomDlg->ShowModal() != mrOk) return;
        // The Custom tuning gets a copy of the notes: editing it later never
        // reaches the tuning it came from.
        custom->notes.Clear();
        for (int i = 0; i < currentTuning_->notes.Count(); ++i)
            custom->notes.Add(currentTuning_->notes.Strings(i));
        currentInstrument_->selectedTuning = static_cast<int>(currentInstrument_->tunings.size()) - 1;
        currentTuning_ = custom;
        lblTuningName->SetCaption(custom->name);
        UpdateStringCaptions(currentTuning_);
        return;
    }
    // In a mode, a double click on the Custom tuning leaves the mode.
    if (currentTuning_->custom == 1) modeChangeClick(mode_ == tmEar ? btnEarMode : btnTunerMode);
}

// ---------------------------------------------------------------------------
// Editing the Custom tuning
// ---------------------------------------------------------------------------

void TfrmTuner::btnPlusClick(TObject* Sender) {
    NoteHovered();
    const int step = Sender == btnPlus ? 1 : Sender == btnMinus ? -1 : 0;
    // Only the Custom tuning is edited, only a string it has, only a note
    // that parses and only within the table.
    if (step == 0 || !currentTuning_ || currentTuning_->custom != 1) return;
    const int count = currentTuning_->notes.Count();
    const int selected = selectedString_;
    if (selected < 0 || selected >= count || selected >= StringCount()) return;
    // The note's index from the tuning itself: the last selection may have
    // been made in another tuning.
    const int index = parseNote(currentTuning_->getNote(count - 1 - selected)).index;
    if (index < 0) return;
    const int newIndex = index + step;
    if (newIndex < 0 || newIndex >= NoteCount) return;
    currentTuning_->notes.SetStrings(count - 1 - selected, NoteTextOf(newIndex));
    SelectString(selected);
    UpdateTargetDisplay();
    RepaintStrings();
    stringButtons_[selected]->SetCaption(NoteCaption(parseNote(noteText_), notation_));
}

void TfrmTuner::Timer1Timer(TObject*) {
    if (GetTickCount() - lastHoverTime > HoverHoldMs) {
        btnMinus->SetVisible(false);
        btnPlus->SetVisible(false);
    }
}

void TfrmTuner::sliderPitchMouseMove(TObject*, TShiftState, int, int) {
    NoteHovered();
    btnMinus->SetVisible(false);
    btnPlus->SetVisible(false);
}

void TfrmTuner::sliderLevelMouseMove(TObject*, TShiftState, int, int) {
    NoteHovered();
    btnMinus->SetVisible(false);
    btnPlus->SetVisible(false);
}

void TfrmTuner::btnLevUpMouseMove(TObject*, TShiftState, int, int) { NoteHovered(); }

// ---------------------------------------------------------------------------
// Pitch shift
// ---------------------------------------------------------------------------

void TfrmTuner::sliderPitchChange(TObject*) {
    // Semitone steps; the workspace holds tones.
    const double tones = sliderPitch->Value() * 0.5;
    if (workspace_) workspace_->setPitchShift(static_cast<float>(tones));
    // The shift in tones, signed.
    lblPitch->SetCaption(tones == 0 ? AnsiString("--") : Format("%+.1f", {tones}));
    // Whole tones and the fraction left, such as 1 & 1/2.
    const double magnitude = std::fabs(tones);
    const int whole = static_cast<int>(magnitude);
    int p = 0, q = 0;
    approximateFraction(magnitude - whole, p, q, 3);
    AnsiString text;
    if (whole >= 1 && p >= 1)
        text = Format("%ld && %ld/%ld", {whole, p, q});
    else if (whole >= 1)
        text = Format("%ld", {whole});
    else if (p >= 1)
        text = Format("%ld/%ld ", {p, q});
    lblTonePitch->SetCaption(text);
    // The target moves with the shift, and a sounding note follows it.
    SetTargetFrequency(std::pow(2.0, tones * 2 * (1.0 / 12)) * noteFrequency_);
    UpdateTargetDisplay();
    if (IsNotePlaying()) PlayCurrentNote();
}

void TfrmTuner::lblPitchDblClick(TObject*) {
    sliderPitch->SetValue((sliderPitch->MinValue() + sliderPitch->MaxValue()) / 2);
}

void TfrmTuner::btnNeutralClick(TObject*) { sliderPitch->SetValue(0); }

void TfrmTuner::imgPitchUpClick(TObject* Sender) {
    if (Sender == imgPitchUp)
        sliderPitch->SetValue(sliderPitch->Value() + sliderPitch->Increment());
    else if (Sender == imgPitchDown)
        sliderPitch->SetValue(sliderPitch->Value() - sliderPitch->Increment());
}

// ---------------------------------------------------------------------------
// Notation and the thumbnail's hint
// ---------------------------------------------------------------------------

void TfrmTuner::btnFrenchEnglishClick(TObject*) {
    notation_ = !notation_;
    btnFrenchEnglish->SetCaption(notation_ ? "La/A" : "A/La");
    UpdateStringCaptions(currentTuning_);
    pbNoteDisplayPaint(pbNoteDisplay);
    RepaintStrings();
}

void TfrmTuner::hintShowHint(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo) {
    if (HintInfo.HintControl != imgThumb) {
        hint->Color = static_cast<TColor>(0x00FFFF);
        hint->Glyph()->Assign(nullptr);
        CanShow = true;
        return;
    }
    // The instrument's own picture on its own colour, or no hint at all.
    CanShow = false;
    if (!currentInstrument_ || currentInstrument_->hintPicture.empty()) return;
    TPicture* picture = bmpWork->Bitmap();
    picture->SetGraphic(nullptr);
    if (!LoadPictureFile(picture, currentInstrument_->folder + currentInstrument_->hintPicture)) return;
    TGraphic* graphic = picture->Graphic();
    if (!graphic || graphic->Empty()) return;
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
        hint->SetGlyph(bitmap);
    } else {
        TBitmap glyph;
        glyph.SetSize(graphic->Width(), graphic->Height());
        glyph.Canvas()->Draw(0, 0, graphic);
        hint->SetGlyph(&glyph);
    }
    hint->Color = static_cast<TColor>(currentInstrument_->hintColor);
    HintStr = " ";
    HintInfo.ReshowTimeout = 100;
    CanShow = true;
}

// ---------------------------------------------------------------------------
// Handlers the form names that have nothing to do
// ---------------------------------------------------------------------------

void TfrmTuner::ChordMoveClick(TObject*) {}
void TfrmTuner::ChordMoveDblClick(TObject*) {}
void TfrmTuner::displayCordsMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TfrmTuner::displayCordsMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TfrmTuner::sliderPitchEnter(TObject*) {}
void TfrmTuner::sliderPitchExit(TObject*) {}
void TfrmTuner::lblRunningMsg_oldStop(TObject*) {}
void TfrmTuner::lblRunningMsg_oldStart(TObject*) {}
