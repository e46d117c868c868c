// TfrmTuner: the main window. Its components come from its form resource;
// the class holds the window's own state and every handler. The handlers
// are spread over sources named for what they do:
//   TunerForm.cpp         construction, closing, settings file, dispatch
//   TunerStep.cpp         the tuner-mode step and the deviation needle
//   ModesAndKeys.cpp      idle, ear and tuner modes, keys, the note player
//   StringSelection.cpp   instruments, tunings, string buttons, pitch shift
//   StaffDrawing.cpp      the strings and the staff
#pragma once

#include <memory>
#include <vector>

#include "controls/BitmapSlider.h"
#include "controls/FlatComboBox.h"
#include "controls/IndicatorControls.h"
#include "controls/Labels.h"
#include "controls/LedMeter.h"
#include "controls/MediaLibrary.h"
#include "controls/RegionForm.h"
#include "controls/RotatedLabel.h"
#include "controls/RunningLabel.h"
#include "controls/SimpleControls.h"
#include "controls/SkinnedHint.h"
#include "core/Instruments.h"
#include "core/SoundInput.h"
#include "core/TunerWorkspace.h"
#include "app/HtmlHelp.h"
#include "app/SingleInstance.h"
#include "localisation/Localizer.h"
#include "player/MidiNotePlayer.h"
#include "player/ToneGenerator.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"
#include "vcl/StdCtrls.h"

// The program's own path: the executable's, unless a test has named another
// (a temporary program folder with its own settings file and data folder).
AnsiString TunerProgramPath();
void SetTunerProgramPath(const AnsiString& path);

// Standard string n of the language library, or the English text when no
// library is loaded or it has no such string.
AnsiString StdText(int n, const AnsiString& english);

// The modes of the window.
enum TTunerMode { tmIdle = 0, tmEar = 1, tmTuner = 2 };

class TfrmTuner : public TForm {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    explicit TfrmTuner(TComponent* AOwner);
    ~TfrmTuner() override;

    // Wave-input notifications go to the tuner workspace's sound input; the
    // keyboard comes back to the window when the language list closes.
    void Dispatch(TMessage& Message) override;
    // Applies the language the settings file named at start again, to every
    // form that exists now (the dialogs are made after the main window).
    void ApplyStartLanguage();

    // Components, bound by the form resource (stream order).
    TepRegionForm* rgnFrm = nullptr;
    TepBevel* epBevel2 = nullptr;
    TepBevel* epBevel6 = nullptr;
    TepBevel* epBevel5 = nullptr;
    TepBevel* epBevel4 = nullptr;
    TepBevel* epBevel3 = nullptr;
    TepBevel* epBevel1 = nullptr;
    TLabel* lblFrequencyUnitFont = nullptr;
    TepShadowLabel* lblFreqTarget = nullptr;
    TOrLabel* OrLabel4 = nullptr;
    TPaintBox* pbNoteDisplay = nullptr;
    TImage* imgThumb = nullptr;
    TepIndiButton* btnQuit = nullptr;
    TepIndiButton* btnHelp = nullptr;
    TepIndiButton* btnEarMode = nullptr;
    TepIndiButton* btnTunerMode = nullptr;
    TImage* imgLogo = nullptr;
    TLEDMeter* barGraph = nullptr;
    TLabel* lblInstrumentName = nullptr;
    TLabel* lblTuningName = nullptr;
    TImage* imgHP = nullptr;
    TImage* imgMic = nullptr;
    TPaintBox* pbArea = nullptr;
    TepIndiButton* btnFrenchEnglish = nullptr;
    TOrLabel* OrLabel1 = nullptr;
    TOrLabel* OrLabel2 = nullptr;
    TOrLabel* OrLabel3 = nullptr;
    TOrLabel* lblPitch = nullptr;
    TImage* imgPitchDown = nullptr;
    TImage* imgPitchUp = nullptr;
    TOrLabel* lblVolume = nullptr;
    TepIndiButton* btnNeutral = nullptr;
    TepIndiButton* btnPlayMode = nullptr;
    TepIndiButton* btnParam = nullptr;
    TImage* imgMixerLogo = nullptr;
    TepShadowLabel* lblFreqDetected = nullptr;
    TepShadowLabel* lblFreqDetectedUnit = nullptr;
    TPaintBox* displayCords = nullptr;
    TepIndiButton* btnMinus = nullptr;
    TepIndiButton* btnNote = nullptr;
    TepIndiButton* btnPlus = nullptr;
    TRunLabel* lblRunningMsg = nullptr;
    TImage* imgDisable = nullptr;
    TepBMPSlider* sliderPitch = nullptr;
    TepBMPSlider* sliderLevel = nullptr;
    TPanel* pnlPitch = nullptr;
    TLabel* lblTonePitch = nullptr;
    TOrLabel* lblPitchDirection = nullptr;
    TLabel* lblUnpitchedFreq = nullptr;
    TFlatComboBox* cbxLanguage = nullptr;
    TTimer* Timer1 = nullptr;
    TepBitmap* bmpSol = nullptr;
    TepBitmap* bmpFa = nullptr;
    TepBitmap* bmpDo = nullptr;
    TepBitmap* bmpBemol = nullptr;
    TepBitmap* bmpDiese = nullptr;
    TepBitmap* bmpRonde = nullptr;
    TepBitmap* bmpOnTune = nullptr;
    TepBitmap* bmpOffTune = nullptr;
    TepBitmap* bmpOnVol = nullptr;
    TepBitmap* bmpOffVol = nullptr;
    TepBitmap* bmpWork = nullptr;
    TMidiGen* midiGen = nullptr;
    TToneGen* ToneGen1 = nullptr;
    TSingleAppInstance* SingleAppInstance1 = nullptr;
    TepHint* hint = nullptr;
    TZemMultilang* LOCALIZER = nullptr;

    // --- Life cycle, settings, dispatch (TunerForm.cpp) ---
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    void btnQuitClick(TObject* Sender);
    void LOCALIZERLanguageChange(TObject* Sender, int iOldLangageIndex, int iNewLangageIndex);
    void cbxLanguageDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
    // The help file, the product page, the system volume control and its
    // icon on the mixer button.
    void btnHelpClick(TObject* Sender);
    void imgLogoDblClick(TObject* Sender);
    void sbMixerClick(TObject* Sender);
    void LoadMixerIcon();

    // --- Tuner step and needle (TunerStep.cpp) ---
    int ProcessSoundInput(int status, CSoundInput* input);
    void pbAreaPaint(TObject* Sender);
    // Forgets the needle's readings: they belong to one target and one run
    // of tuner mode. The needle stays where it is until the next reading.
    void StartReadingsAfresh();

    // --- Modes, keys, ear mode (ModesAndKeys.cpp) ---
    void modeChangeClick(TObject* Sender);
    void SetMode(int m);
    void btnPlayModeClick(TObject* Sender);
    void sliderLevelChange(TObject* Sender);
    void imgHPClick(TObject* Sender);
    void PlayCurrentNote();
    void StopNote();
    bool IsNotePlaying();
    void ShowRunningMessage(const AnsiString& text);
    void ClearRunningMessage();
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormKeyPress(TObject* Sender, char& Key);

    // --- Instruments, tunings, strings, pitch shift (StringSelection.cpp) ---
    void CreateStringButtons(int n);
    void UpdateStringCaptions(CTuning* tuning);
    // The target frequency; a new one starts the needle's readings afresh.
    void SetTargetFrequency(double frequency);
    void SelectInstrument();
    void SelectTuning();
    void SelectString(int i);
    void UpdateTargetDisplay();
    void RepaintStrings();
    void imgThumbClick(TObject* Sender);
    void lblTuningNameMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void lblTuningNameClick(TObject* Sender);
    void ChordMoveMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void displayCordsMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void displayCordsClick(TObject* Sender);
    void displayCordsDblClick(TObject* Sender);
    void btnNoteClick(TObject* Sender);
    void btnNoteDblClick(TObject* Sender);
    void btnPlusClick(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void sliderPitchMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void sliderLevelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void sliderPitchChange(TObject* Sender);
    void lblPitchDblClick(TObject* Sender);
    void btnNeutralClick(TObject* Sender);
    void imgPitchUpClick(TObject* Sender);
    void btnFrenchEnglishClick(TObject* Sender);
    void hintShowHint(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo);
    // Keeps btnMinus and btnPlus up a second longer, as a move over a string
    // button does; published, though no control of the window names it.
    void btnLevUpMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    // Wired or kept for the form resource; they do nothing.
    void ChordMoveClick(TObject* Sender);
    void ChordMoveDblClick(TObject* Sender);
    void displayCordsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void displayCordsMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void sliderPitchEnter(TObject* Sender);
    void sliderPitchExit(TObject* Sender);
    void lblRunningMsg_oldStop(TObject* Sender);
    void lblRunningMsg_oldStart(TObject* Sender);

    // --- Strings and staff (StaffDrawing.cpp) ---
    void displayCordsPaint(TObject* Sender);
    void pbNoteDisplayPaint(TObject* Sender);

    // FormatFrequency (TunerStep.cpp): "%.0f" above 100 Hz, "%.1f" up to 100, "" for 0 or less.
    static AnsiString FormatFrequency(double f);

    // The window's state, read by the tests.
    int Mode() const { return mode_; }
    int PlayMode() const { return playMode_; }
    bool Notation() const { return notation_; }
    int SelectedString() const { return selectedString_; }
    int StringCount() const { return static_cast<int>(stringButtons_.size()); }
    TepIndiButton* StringButton(int i) const { return stringButtons_.at(i); }
    double NoteFrequency() const { return noteFrequency_; }
    double TargetFrequency() const { return targetFrequency_; }
    double Needle() const { return needle_; }
    const AnsiString& NoteText() const { return noteText_; }
    int NoteIndex() const { return noteIndex_; }
    CInstrumentList* Instruments() const { return instruments_.get(); }
    CInstrumentCfg* CurrentInstrument() const { return currentInstrument_; }
    CTuning* CurrentTuning() const { return currentTuning_; }
    RTTunerWorkspace* Workspace() const { return workspace_.get(); }
    TIniFile* Settings() const { return settings_.get(); }

private:
    static void Publish(TClassInfo& info);
    // Takes the keyboard back from the language box when it has it.
    void GiveKeyboardBack();

    // The string button that Sender is, as an index of the current tuning's
    // strings, or -1.
    int StringIndexOf(TObject* Sender) const;

    // --- StringSelection.cpp ---
    // The current instrument's selected tuning (0 when out of its list)
    // becomes current and lblTuningName shows it.
    void PickSelectedTuning();
    // The string button at height y of displayCords, or under the cursor.
    TepIndiButton* StringButtonAtHeight(int y) const;
    TepIndiButton* StringButtonUnderCursor() const;

    std::unique_ptr<TIniFile> settings_;
    std::unique_ptr<CInstrumentList> instruments_;
    CInstrumentCfg* currentInstrument_ = nullptr;  // the list's, or none
    CTuning* currentTuning_ = nullptr;             // the current instrument's, or none
    std::vector<TepIndiButton*> stringButtons_;    // components of the window
    int mode_ = tmIdle;
    bool notation_ = false;  // false English letters, true French syllables
    int selectedString_ = 0;
    AnsiString noteText_;
    AnsiString syllable_;
    AnsiString letter_;
    AnsiString accidental_;
    int octave_ = 0;
    int noteIndex_ = -1;
    double noteFrequency_ = 0;
    double targetFrequency_ = 0;  // 0: no target
    int playMode_ = 0;            // 0 one note, 1 loop
    std::unique_ptr<RTTunerWorkspace> workspace_;
    std::unique_ptr<CWinCHMHelp> help_;  // made on the first help request
    double needle_ = 0;                  // -100..100, 1/100 octave per unit
    int startLanguage_ = -1;             // the saved language applied at start, or -1
    // The last readings on the current target, for the needle's weighted
    // mean. A new target or a new start of tuner mode starts them afresh, so
    // that the needle shows the string being tuned, not the one before.
    static constexpr int ReadingSlots = 15;
    float readings_[ReadingSlots] = {};
    int readingCount_ = 0;  // readings taken; the newest is at (count - 1) mod 15
};
