// The main window's life cycle: construction from the form resource and the
// settings file, closing and destruction, message dispatch, the language
// change, and the published table of its components and handlers.
#include "app/TunerForm.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "app/UrlLauncher.h"
#include "localisation/LanguageLibrary.h"
#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"

#include <shellapi.h>

namespace {

AnsiString& ProgramPathOverride() {
    static AnsiString path;
    return path;
}

// The part of a window rectangle that a user can still reach to drag it
// back: a position is kept only when this much of the window is on a
// monitor (the window has no title bar).
constexpr int MinVisibleWidth = 60;
constexpr int MinVisibleHeight = 40;

bool ReachableOnScreen(int left, int top, int width, int height) {
    RECT wanted{left, top, left + width, top + height};
    HMONITOR monitor = MonitorFromRect(&wanted, MONITOR_DEFAULTTONULL);
    if (!monitor) return false;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(monitor, &info)) return false;
    RECT seen{};
    if (!IntersectRect(&seen, &wanted, &info.rcWork)) return false;
    return seen.right - seen.left >= std::min(MinVisibleWidth, width) &&
           seen.bottom - seen.top >= std::min(MinVisibleHeight, height);
}

}  // namespace

AnsiString TunerProgramPath() {
    const AnsiString& path = ProgramPathOverride();
    return path.empty() ? Application->ExeName() : path;
}

void SetTunerProgramPath(const AnsiString& path) { ProgramPathOverride() = path; }

AnsiString StdText(int n, const AnsiString& english) {
    return ZEMLGlobal ? ZEMLGlobal->getStdResource(n, english) : english;
}

TfrmTuner::TfrmTuner(TComponent* AOwner) : TForm(AOwner) {
    // The components, from the form resource.
    LoadForm();
    // The text fields start empty (their initialisers).
    const AnsiString programPath = TunerProgramPath();
    const AnsiString folder = ExtractFilePath(programPath);
    // The language library lists its languages in cbxLanguage.
    LOCALIZER->DLLName = folder + "Velmor2Loc.dll";
    LOCALIZER->initFromDLL();
    // The settings file beside the program.
    settings_ = std::make_unique<TIniFile>(ChangeFileExt(programPath, ".ini"));
    // The saved language, when the library has it.
    const int language = settings_->ReadInteger("Custom", "language", -1);
    if (language >= 0 && language < cbxLanguage->Items()->Count()) {
        cbxLanguage->SetItemIndex(language);
        LOCALIZER->setLangIndex(language);
        startLanguage_ = language;
    }
    // The clock that hides the note-shift buttons once the pointer has left them.
    Timer1->SetEnabled(true);
    // Every instrument below the data folder.
    currentInstrument_ = nullptr;
    currentTuning_ = nullptr;
    instruments_ = std::make_unique<CInstrumentList>();
    instruments_->scanDataFolder(folder + "data\\");
    // No strings, no needle and no target yet.
    stringButtons_.clear();
    needle_ = 0;
    pbArea->Canvas()->Brush()->SetColor(static_cast<TColor>(0x808080));
    pbArea->Canvas()->Pen()->SetColor(static_cast<TColor>(0x808080));
    lblFreqTarget->SetCaption("");
    targetFrequency_ = 0;
    playMode_ = 0;
    // The volume control's icon, when the system has one.
    LoadMixerIcon();
    // The analysis reads its keys of the settings file here.
    workspace_ = std::make_unique<RTTunerWorkspace>(
        settings_.get(), Handle(), TSoundInputEvent::Of<&TfrmTuner::ProcessSoundInput>(this));
    // English notation and the first instrument until the saved ones are read.
    notation_ = false;
    CreateStringButtons(6);
    instruments_->setSelected(0);
    SelectInstrument();
    mode_ = tmIdle;
    noteText_ = "";
    // The saved position, unless it leaves the window out of reach.
    const int top = settings_->ReadInteger("Form.Position", "top", Top());
    const int left = settings_->ReadInteger("Form.Position", "left", Left());
    if (ReachableOnScreen(left, top, Width(), Height())) {
        SetTop(top);
        SetLeft(left);
    }
    // The saved instrument and tuning.
    instruments_->setSelected(settings_->ReadInteger("Tuning", "instrument", 0));
    SelectInstrument();
    if (currentInstrument_) {
        currentInstrument_->selectedTuning = settings_->ReadInteger("Tuning", "tuning", 0);
        SelectTuning();
    }
    // The sliders run their change handlers only for a new value.
    sliderPitch->SetValue(settings_->ReadInteger("Tuning", "tone.shift", sliderPitch->Value()));
    sliderLevel->SetValue(settings_->ReadInteger("Tuning", "volume", sliderLevel->Value()));
    // French notation goes through the switch, which re-captions.
    if (settings_->ReadInteger("Tuning", "notation", 0) != 0) {
        notation_ = false;
        btnFrenchEnglishClick(nullptr);
    }
}

TfrmTuner::~TfrmTuner() = default;

namespace {

// Posted to the window when the language list has closed.
constexpr UINT WM_LANGUAGELISTCLOSED = WM_APP + 1;

}  // namespace

void TfrmTuner::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case MM_WIM_OPEN:
        case MM_WIM_CLOSE:
        case MM_WIM_DATA:
            if (workspace_) {
                workspace_->getSoundInput().onWaveMessage(Message);
                return;
            }
            break;
        case WM_COMMAND:
            // However the list closed (a new language, the same one, Esc, a
            // click elsewhere), once the box has done with it.
            if (HIWORD(Message.WParam) == CBN_CLOSEUP && cbxLanguage && cbxLanguage->HandleAllocated() &&
                reinterpret_cast<HWND>(Message.LParam) == cbxLanguage->Handle())
                PostMessageA(Handle(), WM_LANGUAGELISTCLOSED, 0, 0);
            break;
        case WM_LANGUAGELISTCLOSED:
            GiveKeyboardBack();
            return;
        default:
            break;
    }
    TForm::Dispatch(Message);
}

void TfrmTuner::GiveKeyboardBack() {
    // The language box would take the string keys, Page Up and Page Down,
    // as a choice of another language.
    if (cbxLanguage && cbxLanguage->Focused()) {
        SetActiveControl(nullptr);
        ::SetFocus(Handle());
    }
}

void TfrmTuner::ApplyStartLanguage() {
    if (startLanguage_ >= 0 && startLanguage_ == cbxLanguage->ItemIndex())
        LOCALIZER->setLangIndex(startLanguage_);
}

// Every closing step runs even when an earlier one fails (a read-only
// settings file must not cost the Custom tunings, nor leave capture
// running). Once the window is gone the user is told of every file that
// could not be written, in one message, or else of the first failure.
void TfrmTuner::FormClose(TObject*, TCloseAction&) {
    std::exception_ptr failure;
    auto step = [&failure](auto&& work) {
        try {
            work();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<AnsiString> unsaved;
    step([this] { StopNote(); });
    if (settings_) {
        step([this, &unsaved] {
            settings_->WriteInteger("Form.Position", "top", Top());
            settings_->WriteInteger("Form.Position", "left", Left());
            if (instruments_) settings_->WriteInteger("Tuning", "instrument", instruments_->getSelected());
            if (currentInstrument_)
                settings_->WriteInteger("Tuning", "tuning", currentInstrument_->selectedTuning);
            settings_->WriteInteger("Tuning", "tone.shift", sliderPitch->Value());
            settings_->WriteInteger("Tuning", "volume", sliderLevel->Value());
            settings_->WriteInteger("Tuning", "notation", notation_ ? 1 : 0);
            settings_->WriteInteger("Custom", "language", cbxLanguage->ItemIndex());
            try {
                settings_->UpdateFile();
            } catch (const EIniFileException&) {
                unsaved.push_back(settings_->FileName());
            }
        });
    }
    if (instruments_) step([this, &unsaved] { instruments_->saveCustomTunings(&unsaved); });
    if (workspace_ && mode_ == tmTuner) step([this] { workspace_->getSoundInput().stopCapture(); });
    currentInstrument_ = nullptr;
    currentTuning_ = nullptr;
    if (!unsaved.empty()) {
        AnsiString files = unsaved[0];
        for (size_t i = 1; i < unsaved.size(); ++i) files += ", " + unsaved[i];
        failure = std::make_exception_ptr(EIniFileException(Format("Unable to write to %s", files)));
    }
    if (failure) {
        if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
        Application->HandleException(this, failure);
    }
}

void TfrmTuner::FormDestroy(TObject*) {
    settings_.reset();
    workspace_.reset();
    if (help_) {
        help_->showHelp(ChangeFileExt(TunerProgramPath(), ".chm"), "", true);
        help_.reset();
    }
    instruments_.reset();
    currentInstrument_ = nullptr;
    currentTuning_ = nullptr;
    stringButtons_.clear();
}

void TfrmTuner::btnQuitClick(TObject*) { Close(); }

void TfrmTuner::LOCALIZERLanguageChange(TObject*, int, int) {
    btnPlayMode->SetCaption(playMode_ == 1 ? StdText(7, "Loop") : StdText(6, "1 Note"));
    // The string buttons are made from btnNote and take its new hint.
    for (TepIndiButton* button : stringButtons_) button->SetHint(btnNote->Hint());
    // A choice by keyboard changes the language without dropping the list.
    GiveKeyboardBack();
}

void TfrmTuner::cbxLanguageDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
    TCanvas* canvas = cbxLanguage->Canvas();
    canvas->FillRect(Rect);
    if (Index >= 0 && Index < cbxLanguage->Items()->Count())
        canvas->TextOut(Rect.Left, Rect.Top, cbxLanguage->Items()->Strings(Index));
}

void TfrmTuner::btnHelpClick(TObject*) {
    if (!help_) help_ = std::make_unique<CWinCHMHelp>();
    help_->showHelp(ChangeFileExt(TunerProgramPath(), ".chm"), "", false);
}

// The product page, opened by the shell on a launcher thread that frees
// itself; nothing waits for it.
void TfrmTuner::imgLogoDblClick(TObject*) { new USdkUrlLauncher(Application->Handle(), 2, ProductPageUrl); }

void TfrmTuner::sbMixerClick(TObject*) { WinExec("sndvol32.exe", SW_RESTORE); }

// The system volume control's small icon on a button-face square, when the
// control is installed; the picture stays hidden.
void TfrmTuner::LoadMixerIcon() {
    char found[MAX_PATH] = {};
    if (reinterpret_cast<INT_PTR>(FindExecutableA("sndvol32.exe", nullptr, found)) <= 32) return;
    HICON small = nullptr;
    if (ExtractIconExA("sndvol32.exe", 0, nullptr, &small, 1) == 0 || !small) return;
    TIconHandle icon(small);
    TBitmap bitmap;
    bitmap.SetWidth(16);
    bitmap.SetHeight(16);
    bitmap.SetTransparentColor(clBtnFace);
    bitmap.Canvas()->Brush()->SetColor(clBtnFace);
    bitmap.Canvas()->FillRect(TRect(0, 0, 16, 16));
    DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.Get(), 16, 16, 0, nullptr, DI_NORMAL);
    imgMixerLogo->Picture()->Assign(&bitmap);
}

int TfrmTuner::StringIndexOf(TObject* Sender) const {
    if (!currentTuning_) return -1;
    const int strings = std::min(StringCount(), currentTuning_->notes.Count());
    for (int i = 0; i < strings; ++i)
        if (stringButtons_[i] == Sender) return i;
    return -1;
}

void TfrmTuner::Publish(TClassInfo& info) {
    TPublisher<TfrmTuner> p(info);
    p.Field<&TfrmTuner::rgnFrm>("rgnFrm");
    p.Field<&TfrmTuner::epBevel2>("epBevel2");
    p.Field<&TfrmTuner::epBevel6>("epBevel6");
    p.Field<&TfrmTuner::epBevel5>("epBevel5");
    p.Field<&TfrmTuner::epBevel4>("epBevel4");
    p.Field<&TfrmTuner::epBevel3>("epBevel3");
    p.Field<&TfrmTuner::epBevel1>("epBevel1");
    p.Field<&TfrmTuner::lblFrequencyUnitFont>("lblFrequencyUnitFont");
    p.Field<&TfrmTuner::lblFreqTarget>("lblFreqTarget");
    p.Field<&TfrmTuner::OrLabel4>("OrLabel4");
    p.Field<&TfrmTuner::pbNoteDisplay>("pbNoteDisplay");
    p.Field<&TfrmTuner::imgThumb>("imgThumb");
    p.Field<&TfrmTuner::btnQuit>("btnQuit");
    p.Field<&TfrmTuner::btnHelp>("btnHelp");
    p.Field<&TfrmTuner::btnEarMode>("btnEarMode");
    p.Field<&TfrmTuner::btnTunerMode>("btnTunerMode");
    p.Field<&TfrmTuner::imgLogo>("imgLogo");
    p.Field<&TfrmTuner::barGraph>("barGraph");
    p.Field<&TfrmTuner::lblInstrumentName>("lblInstrumentName");
    p.Field<&TfrmTuner::lblTuningName>("lblTuningName");
    p.Field<&TfrmTuner::imgHP>("imgHP");
    p.Field<&TfrmTuner::imgMic>("imgMic");
    p.Field<&TfrmTuner::pbArea>("pbArea");
    p.Field<&TfrmTuner::btnFrenchEnglish>("btnFrenchEnglish");
    p.Field<&TfrmTuner::OrLabel1>("OrLabel1");
    p.Field<&TfrmTuner::OrLabel2>("OrLabel2");
    p.Field<&TfrmTuner::OrLabel3>("OrLabel3");
    p.Field<&TfrmTuner::lblPitch>("lblPitch");
    p.Field<&TfrmTuner::imgPitchDown>("imgPitchDown");
    p.Field<&TfrmTuner::imgPitchUp>("imgPitchUp");
    p.Field<&TfrmTuner::lblVolume>("lblVolume");
    p.Field<&TfrmTuner::btnNeutral>("btnNeutral");
    p.Field<&TfrmTuner::btnPlayMode>("btnPlayMode");
    p.Field<&TfrmTuner::btnParam>("btnParam");
    p.Field<&TfrmTuner::imgMixerLogo>("imgMixerLogo");
    p.Field<&TfrmTuner::lblFreqDetected>("lblFreqDetected");
    p.Field<&TfrmTuner::lblFreqDetectedUnit>("lblFreqDetectedUnit");
    p.Field<&TfrmTuner::displayCords>("displayCords");
    p.Field<&TfrmTuner::btnMinus>("btnMinus");
    p.Field<&TfrmTuner::btnNote>("btnNote");
    p.Field<&TfrmTuner::btnPlus>("btnPlus");
    p.Field<&TfrmTuner::lblRunningMsg>("lblRunningMsg");
    p.Field<&TfrmTuner::imgDisable>("imgDisable");
    p.Field<&TfrmTuner::sliderPitch>("sliderPitch");
    p.Field<&TfrmTuner::sliderLevel>("sliderLevel");
    p.Field<&TfrmTuner::pnlPitch>("pnlPitch");
    p.Field<&TfrmTuner::lblTonePitch>("lblTonePitch");
    p.Field<&TfrmTuner::lblPitchDirection>("lblPitchDirection");
    p.Field<&TfrmTuner::lblUnpitchedFreq>("lblUnpitchedFreq");
    p.Field<&TfrmTuner::cbxLanguage>("cbxLanguage");
    p.Field<&TfrmTuner::Timer1>("Timer1");
    p.Field<&TfrmTuner::bmpSol>("bmpSol");
    p.Field<&TfrmTuner::bmpFa>("bmpFa");
    p.Field<&TfrmTuner::bmpDo>("bmpDo");
    p.Field<&TfrmTuner::bmpBemol>("bmpBemol");
    p.Field<&TfrmTuner::bmpDiese>("bmpDiese");
    p.Field<&TfrmTuner::bmpRonde>("bmpRonde");
    p.Field<&TfrmTuner::bmpOnTune>("bmpOnTune");
    p.Field<&TfrmTuner::bmpOffTune>("bmpOffTune");
    p.Field<&TfrmTuner::bmpOnVol>("bmpOnVol");
    p.Field<&TfrmTuner::bmpOffVol>("bmpOffVol");
    p.Field<&TfrmTuner::bmpWork>("bmpWork");
    p.Field<&TfrmTuner::midiGen>("midiGen");
    p.Field<&TfrmTuner::ToneGen1>("ToneGen1");
    p.Field<&TfrmTuner::SingleAppInstance1>("SingleAppInstance1");
    p.Field<&TfrmTuner::hint>("hint");
    p.Field<&TfrmTuner::LOCALIZER>("LOCALIZER");

    p.Method<&TfrmTuner::FormClose>("FormClose");
    p.Method<&TfrmTuner::FormDestroy>("FormDestroy");
    p.Method<&TfrmTuner::FormKeyDown>("FormKeyDown");
    p.Method<&TfrmTuner::FormKeyPress>("FormKeyPress");
    p.Method<&TfrmTuner::btnQuitClick>("btnQuitClick");
    p.Method<&TfrmTuner::btnHelpClick>("btnHelpClick");
    p.Method<&TfrmTuner::imgLogoDblClick>("imgLogoDblClick");
    p.Method<&TfrmTuner::sbMixerClick>("sbMixerClick");
    p.Method<&TfrmTuner::LOCALIZERLanguageChange>("LOCALIZERLanguageChange");
    p.Method<&TfrmTuner::cbxLanguageDrawItem>("cbxLanguageDrawItem");
    p.Method<&TfrmTuner::pbAreaPaint>("pbAreaPaint");
    p.Method<&TfrmTuner::modeChangeClick>("modeChangeClick");
    p.Method<&TfrmTuner::btnPlayModeClick>("btnPlayModeClick");
    p.Method<&TfrmTuner::sliderLevelChange>("sliderLevelChange");
    p.Method<&TfrmTuner::imgHPClick>("imgHPClick");
    p.Method<&TfrmTuner::imgThumbClick>("imgThumbClick");
    p.Method<&TfrmTuner::lblTuningNameMouseDown>("lblTuningNameMouseDown");
    p.Method<&TfrmTuner::lblTuningNameClick>("lblTuningNameClick");
    p.Method<&TfrmTuner::ChordMoveMouseMove>("ChordMoveMouseMove");
    p.Method<&TfrmTuner::displayCordsMouseMove>("displayCordsMouseMove");
    p.Method<&TfrmTuner::displayCordsClick>("displayCordsClick");
    p.Method<&TfrmTuner::displayCordsDblClick>("displayCordsDblClick");
    p.Method<&TfrmTuner::btnNoteClick>("btnNoteClick");
    p.Method<&TfrmTuner::btnNoteDblClick>("btnNoteDblClick");
    p.Method<&TfrmTuner::btnPlusClick>("btnPlusClick");
    p.Method<&TfrmTuner::Timer1Timer>("Timer1Timer");
    p.Method<&TfrmTuner::sliderPitchMouseMove>("sliderPitchMouseMove");
    p.Method<&TfrmTuner::sliderLevelMouseMove>("sliderLevelMouseMove");
    p.Method<&TfrmTuner::sliderPitchChange>("sliderPitchChange");
    p.Method<&TfrmTuner::lblPitchDblClick>("lblPitchDblClick");
    p.Method<&TfrmTuner::btnNeutralClick>("btnNeutralClick");
    p.Method<&TfrmTuner::imgPitchUpClick>("imgPitchUpClick");
    p.Method<&TfrmTuner::btnFrenchEnglishClick>("btnFrenchEnglishClick");
    p.Method<&TfrmTuner::hintShowHint>("hintShowHint");
    p.Method<&TfrmTuner::ChordMoveClick>("ChordMoveClick");
    p.Method<&TfrmTuner::ChordMoveDblClick>("ChordMoveDblClick");
    p.Method<&TfrmTuner::displayCordsMouseDown>("displayCordsMouseDown");
    p.Method<&TfrmTuner::displayCordsMouseUp>("displayCordsMouseUp");
    p.Method<&TfrmTuner::sliderPitchEnter>("sliderPitchEnter");
    p.Method<&TfrmTuner::sliderPitchExit>("sliderPitchExit");
    p.Method<&TfrmTuner::lblRunningMsg_oldStop>("lblRunningMsg_oldStop");
    p.Method<&TfrmTuner::lblRunningMsg_oldStart>("lblRunningMsg_oldStart");
    p.Method<&TfrmTuner::btnLevUpMouseMove>("btnLevUpMouseMove");
    p.Method<&TfrmTuner::displayCordsPaint>("displayCordsPaint");
    p.Method<&TfrmTuner::pbNoteDisplayPaint>("pbNoteDisplayPaint");
}

const TClassInfo TfrmTuner::ClassInfo{"TfrmTuner", &TForm::ClassInfo, VirtualCreate<TfrmTuner>,
                                      &TfrmTuner::Publish};

namespace {
const TClassRegistration registration{&TfrmTuner::ClassInfo};
}  // namespace
