// The instrument chooser, the tuning chooser and the Custom-copy
// confirmation on their real modal forms, built with the real main window as
// the program entry builds them, and driven by real mouse and key messages
// posted into their modal loops: the forms as designed, the choosers'
// answers, what the main window makes of a choice or a confirmation, and
// the language the dialogs show, changed or saved from the last run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CustomTuningCopy.h"
#include "app/InstrumentChooser.h"
#include "app/ProgramForms.h"
#include "app/TuningChooser.h"
#include "core/NoteTable.h"
#include "tests/app/TunerFixture.h"
#include "tests/support/Input.h"
#include "tests/support/Pixels.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Wait.h"
#include "vcl/SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "vcl/TypInfo.h"

namespace {

// Longest a dialog may stay open under a driver.
constexpr DWORD DialogLimitMs = 5000;

// Acts inside a dialog's modal loop as a user would: once the dialog shows,
// one step per timer tick, so that the messages a step posts are handled
// before the next step runs. A dialog still open at the time limit is ended
// with mrAbort, and TimedOut tells the test.
class TModalDriver : public TObject {
public:
    using TStep = std::function<void()>;

    TModalDriver(TCustomForm* dialog, std::vector<TStep> steps)
        : dialog_(dialog), steps_(std::move(steps)), timer_(std::make_unique<TTimer>(nullptr)) {
        start_ = GetTickCount();
        timer_->SetInterval(40);
        timer_->SetOnTimer(TNotifyEvent::Of<&TModalDriver::Tick>(this));
        timer_->SetEnabled(true);
    }
    ~TModalDriver() override { timer_->SetEnabled(false); }

    bool TimedOut = false;
    bool AllStepsRan() const { return next_ == steps_.size(); }

private:
    void Tick(TObject*) {
        if (GetTickCount() - start_ > DialogLimitMs) {
            timer_->SetEnabled(false);
            if (dialog_->Modal()) {
                TimedOut = true;
                dialog_->SetModalResult(mrAbort);
            }
            return;
        }
        if (!dialog_->Modal() || !IsWindowVisible(dialog_->Handle())) return;
        if (next_ < steps_.size()) steps_[next_++]();
    }

    TCustomForm* dialog_;
    std::vector<TStep> steps_;
    size_t next_ = 0;
    DWORD start_ = 0;
    std::unique_ptr<TTimer> timer_;
};

TPoint Centre(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

void PostMouse(HWND window, UINT message, TPoint p, WPARAM keys = 0) {
    PostMessageA(window, message, keys, MAKELPARAM(p.X, p.Y));
}

void PostClick(HWND window, TPoint p) {
    PostMouse(window, WM_MOUSEMOVE, p);
    PostMouse(window, WM_LBUTTONDOWN, p, MK_LBUTTON);
    PostMouse(window, WM_LBUTTONUP, p);
}

// What a double click sends: press, release, the double-click press, release.
void PostDoubleClick(HWND window, TPoint p) {
    PostClick(window, p);
    PostMouse(window, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
    PostMouse(window, WM_LBUTTONUP, p);
}

// A key as the keyboard sends it; the loop's TranslateMessage makes its
// character.
void PostKey(HWND window, UINT virtualKey) {
    const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyA(virtualKey, 0)) << 16);
    PostMessageA(window, WM_KEYDOWN, virtualKey, down);
    PostMessageA(window, WM_KEYUP, virtualKey, down | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

// The window with the keyboard focus, where keys go.
HWND KeyTarget(TWinControl* expected) {
    HWND focus = GetFocus();
    EXPECT_EQ(focus, expected->Handle()) << "the list has the focus";
    return focus ? focus : expected->Handle();
}

// A graphic control's centre in its form's client area.
TPoint ControlCentre(TControl* control) {
    return TPoint(control->Left() + control->Width() / 2, control->Top() + control->Height() / 2);
}

std::vector<AnsiString> ItemsOf(TepListBox* list) {
    std::vector<AnsiString> items;
    for (int i = 0; i < list->Items()->Count(); ++i) items.push_back(list->Items()->Strings(i));
    return items;
}

TRect ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return TRect(r.left, r.top, r.right, r.bottom);
}

TPixelImage ShownOnScreen(const TRect& r) {
    HDC screen = GetDC(nullptr);
    TPixelImage image = CaptureDC(screen, r);
    ReleaseDC(nullptr, screen);
    return image;
}

// The smallest rectangle in r of pixels farther than tolerance from
// background, relative to the image; empty when there are none.
TRect InkIn(const TPixelImage& image, const TRect& r, TColor background, int tolerance) {
    TRect ink(r.Right, r.Bottom, r.Left, r.Top);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (!SameColor(image.At(x, y), background, tolerance)) {
                ink.Left = std::min<LONG>(ink.Left, x);
                ink.Top = std::min<LONG>(ink.Top, y);
                ink.Right = std::max<LONG>(ink.Right, x + 1);
                ink.Bottom = std::max<LONG>(ink.Bottom, y + 1);
            }
    return ink.Left < ink.Right ? ink : TRect(0, 0, 0, 0);
}

int TextWidth(TFont* font, const AnsiString& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return extent.cx;
}

// Every instrument of the build's data folder and the language library; the
// four forms made by the program entry's own routine (the main window is the
// application's main form, so the dialogs centre on it), and the main window
// shown. A test that needs a settings file writes it in its constructor.
class DialogsTest : public ::testing::Test {
protected:
    DialogsTest() : folder_({"guitar", "bass", "ukulele", "violin"}) { folder_.CopyLanguageLibrary(); }

    void SetUp() override {
        forms_ = std::make_unique<TProgramForms>();
        main_ = forms_->Main();
        ASSERT_EQ(Application->MainForm(), main_);
        ASSERT_NE(formSelectInstrument, nullptr);
        ASSERT_NE(frmTuningSelector, nullptr);
        ASSERT_NE(OKBottomDlg, nullptr);
        ASSERT_NE(main_->CurrentInstrument(), nullptr);
    }

    void TearDown() override {
        if (!forms_) return;
        forms_->Free();
        EXPECT_TRUE(forms_->Errors.empty()) << (forms_->Errors.empty() ? "" : forms_->Errors.front().c_str());
        forms_.reset();
    }

    // A click on a control of the main window as the mouse gives it, with
    // keys (MK_CONTROL, ...) held. A dialog it opens runs its modal loop
    // inside, so a driver must be ready first.
    void ClickMain(TControl* control, WPARAM keys = 0) {
        const TPoint p = ControlCentre(control);
        SendMouse(main_->Handle(), WM_MOUSEMOVE, p.X, p.Y, keys);
        SendMouse(main_->Handle(), WM_LBUTTONDOWN, p.X, p.Y, keys | MK_LBUTTON);
        SendMouse(main_->Handle(), WM_LBUTTONUP, p.X, p.Y, keys);
    }

    // What the string buttons show, top first.
    std::vector<AnsiString> Captions() const {
        std::vector<AnsiString> captions;
        for (int i = 0; i < main_->StringCount(); ++i) captions.push_back(main_->StringButton(i)->Caption());
        return captions;
    }

    AnsiString Message() const { return main_->lblRunningMsg->RText(); }

    TTunerFolder folder_;
    std::unique_ptr<TProgramForms> forms_;
    TfrmTuner* main_ = nullptr;
};

// The captions of tuning's notes in English letters or French syllables,
// top button first (it shows the last note).
std::vector<AnsiString> CaptionsOf(CTuning* tuning, bool french = false) {
    std::vector<AnsiString> captions;
    const int count = tuning->notes.Count();
    for (int i = 0; i < count; ++i) {
        const TParsedNote note = parseNote(tuning->getNote(count - 1 - i));
        captions.push_back((french ? note.syllable : note.letter) + note.accidental + IntToStr(note.octave));
    }
    return captions;
}

std::vector<AnsiString> NotesOf(CTuning* tuning) {
    std::vector<AnsiString> notes;
    for (int i = 0; i < tuning->notes.Count(); ++i) notes.push_back(tuning->notes.Strings(i));
    return notes;
}

int RowOf(CInstrumentList* list, CInstrumentCfg* instrument) {
    for (int i = 0; i < list->getCount(); ++i)
        if (list->getInstrument(i) == instrument) return i;
    return -1;
}

// The component texts of the language library in its current language, by
// key in lower case (keys are compared without regard to case).
std::map<std::string, AnsiString> LibraryTexts(TZemMultilang* localizer) {
    std::map<std::string, AnsiString> texts;
    CLocalizedTextResources* library = localizer->Resources();
    for (int k = 0; k < library->getComponentCount(); ++k) {
        AnsiString key, text;
        if (library->getComponentResource(k, key, text) == 0)
            texts[LowerCase(key).c_str()] = unescapeText(text);
    }
    return texts;
}

// The dialogs' texts that a language changes, with their English design
// text (the French ones come from the built library: they are translated
// elsewhere), and the two names that the main window writes, which no
// language touches (a test writes "Violin" into the first).
struct TDialogText {
    std::function<AnsiString()> text;
    const char* key;  // "" for a text the language leaves alone
    const char* english;
};

std::vector<TDialogText> DialogTexts() {
    return {
        {[] { return formSelectInstrument->Caption(); }, "formSelectInstrument->Caption",
         "Instrument selection"},
        {[] { return formSelectInstrument->epLabel1->Caption(); }, "formSelectInstrument->epLabel1->Caption",
         "Select your instrument"},
        {[] { return formSelectInstrument->btnCancel->Caption(); },
         "formSelectInstrument->btnCancel->Caption", "Cancel"},
        {[] { return frmTuningSelector->Caption(); }, "frmTuningSelector->Caption", "Tuning Selection"},
        {[] { return frmTuningSelector->epLabel1->Caption(); }, "frmTuningSelector->epLabel1->Caption",
         "Select tuning"},
        {[] { return frmTuningSelector->btnCancel->Caption(); }, "frmTuningSelector->btnCancel->Caption",
         "Cancel"},
        {[] { return OKBottomDlg->btnCancel->Caption(); }, "OKBottomDlg->btnCancel->Caption", "Cancel"},
        {[] { return OKBottomDlg->Label1->Caption(); }, "OKBottomDlg->Label1->Caption",
         "You are about to replace current Custom tuning for"},
        {[] { return OKBottomDlg->Label2->Caption(); }, "OKBottomDlg->Label2->Caption", "with this tuning"},
        {[] { return OKBottomDlg->lblInstrName->Caption(); }, "", "Violin"},
        {[] { return OKBottomDlg->lblTuningName->Caption(); }, "", "Standard tuning"},
    };
}

// Each text in language: English, or the library's text, which differs from
// English; the names stay as written.
void ExpectDialogTexts(TfrmTuner* main, bool french) {
    const std::map<std::string, AnsiString> library = LibraryTexts(main->LOCALIZER);
    for (const TDialogText& t : DialogTexts()) {
        SCOPED_TRACE(*t.key ? t.key : t.english);
        if (!french || !*t.key) {
            EXPECT_EQ(t.text(), t.english);
            continue;
        }
        const auto found = library.find(LowerCase(t.key).c_str());
        ASSERT_NE(found, library.end()) << "the library has the text";
        EXPECT_EQ(t.text(), found->second);
        EXPECT_NE(t.text(), t.english);
    }
}

// One chooser seen the same way: its form, its list, its choice with or
// without a current row, and its SelectedIndex.
struct TChooser {
    const char* name;
    TCustomForm* form;
    TepListBox* list;
    std::function<int(bool withCurrent)> choose;
    std::function<int32_t()> selectedIndex;
    std::vector<AnsiString> expectedItems;
};

std::vector<TChooser> Choosers(TfrmTuner* main) {
    CInstrumentList* list = main->Instruments();
    CInstrumentCfg* instrument = main->CurrentInstrument();
    std::vector<AnsiString> instruments;
    for (int i = 0; i < list->getCount(); ++i) instruments.push_back(list->getInstrument(i)->name);
    std::vector<AnsiString> tunings;
    for (CTuning* t : instrument->tunings) tunings.push_back(t->name);
    // The current row is 2 in both: neither the first row nor the last.
    return {
        {"instruments", formSelectInstrument, formSelectInstrument->lstInstr,
         [list](bool current) {
             return formSelectInstrument->ChooseInstrument(list, current ? list->getInstrument(2) : nullptr);
         },
         [] { return formSelectInstrument->SelectedIndex; }, instruments},
        {"tunings", frmTuningSelector, frmTuningSelector->lstTuning,
         [instrument](bool current) {
             return frmTuningSelector->ChooseTuning(instrument, current ? instrument->tunings[2] : nullptr);
         },
         [] { return frmTuningSelector->SelectedIndex; }, tunings},
    };
}

enum TAction { aDoubleClick, aEsc, aEnter, aLineFeed, aOkButton, aCancelButton };

// The cases run one after another on the same form, so each also shows that
// a use starts with SelectedIndex at -1 whatever the previous one chose.
struct TChoiceCase {
    const char* what;
    bool withCurrent;  // the current row is 2, else there is none
    int clickRow;      // a row clicked first, or -1
    TAction action;
    int actionRow;  // the row double-clicked
    TModalResult result;
    int chosen;  // answer and SelectedIndex
};

const TChoiceCase ChoiceCases[] = {
    {"a double click confirms its row", true, -1, aDoubleClick, 1, mrOk, 1},
    {"Esc cancels after a row was clicked", true, 3, aEsc, 0, mrCancel, -1},
    {"Cancel cancels after a row was clicked", true, 3, aCancelButton, 0, mrCancel, -1},
    {"OK confirms the clicked row", true, 3, aOkButton, 0, mrOk, 3},
    {"Enter confirms the current row", true, -1, aEnter, 0, mrOk, 2},
    {"line feed confirms the clicked row", true, 1, aLineFeed, 0, mrOk, 1},
    {"Enter with no row selected confirms nothing", false, -1, aEnter, 0, mrOk, -1},
    {"Esc with no row selected", false, -1, aEsc, 0, mrCancel, -1},
};

// A dialog as designed: its components in stream order, with their class,
// bounds and caption ("" for none), and the handlers bound to its events.
struct TDesignedControl {
    const char* name;
    const char* className;
    int left, top, width, height;
    const char* caption;
};
struct TDesignedBinding {
    const char* component;  // "" for the form
    const char* event;
    const char* handler;
};
struct TDesignedDialog {
    TCustomForm* form;
    const char* name;
    const char* caption;
    int clientWidth, clientHeight;
    TColor color;
    bool keyPreview;
    std::vector<TDesignedControl> controls;
    std::vector<TDesignedBinding> bindings;
};

std::vector<TDesignedDialog> DesignedDialogs() {
    return {
        {formSelectInstrument,
         "formSelectInstrument",
         "Instrument selection",
         446,
         267,
         clBtnFace,
         true,
         {{"epRegionForm1", "TepRegionForm", 0, 0, 446, 267, ""},
          {"btnOk", "TepIndiButton", 352, 16, 73, 25, "OK"},
          {"btnCancel", "TepIndiButton", 351, 56, 73, 25, "Cancel"},
          {"epLabel1", "TepLabel", 24, 8, 305, 17, "Select your instrument"},
          {"lstInstr", "TepListBox", 18, 34, 315, 208, ""}},
         {{"", "OnKeyPress", "FormKeyPress"},
          {"btnOk", "OnClick", "btnOkClick"},
          {"btnCancel", "OnClick", "btnCancelClick"},
          {"lstInstr", "OnDblClick", "lstInstrDblClick"}}},
        {frmTuningSelector,
         "frmTuningSelector",
         "Tuning Selection",
         445,
         267,
         clBlack,
         true,
         {{"epRegionForm1", "TepRegionForm", 0, 0, 445, 267, ""},
          {"btnOk", "TepIndiButton", 352, 16, 73, 25, "OK"},
          {"btnCancel", "TepIndiButton", 351, 56, 73, 25, "Cancel"},
          {"epLabel1", "TepLabel", 24, 8, 305, 17, "Select tuning"},
          {"lstTuning", "TepListBox", 18, 34, 315, 208, ""}},
         {{"", "OnKeyPress", "FormKeyPress"},
          {"btnOk", "OnClick", "btnOkClick"},
          {"btnCancel", "OnClick", "btnCancelClick"},
          {"lstTuning", "OnDblClick", "lstTuningDblClick"}}},
        {OKBottomDlg,
         "OKBottomDlg",
         "Attention",
         450,
         270,
         static_cast<TColor>(0x333300),
         false,
         {{"epRegionForm1", "TepRegionForm", 0, 0, 450, 270, ""},
          {"btnOk", "TepIndiButton", 352, 16, 73, 25, "OK"},
          {"btnCancel", "TepIndiButton", 352, 56, 73, 25, "Cancel"},
          {"Label3", "TLabel", 24, 24, 281, 24, "Attention !"},
          {"Label1", "TLabel", 24, 72, 281, 16, "You are about to replace current Custom tuning for"},
          {"lblInstrName", "TLabel", 24, 96, 281, 20, "6 Strings guitar"},
          {"Label2", "TLabel", 24, 160, 281, 16, "with this tuning"},
          {"lblTuningName", "TLabel", 24, 184, 281, 20, "Standard tuning"}},
         {{"", "OnKeyPress", ""},
          {"btnOk", "OnClick", "btnOkClick"},
          {"btnCancel", "OnClick", "btnCancelClick"}}},
    };
}

}  // namespace

// The three form resources against their design: the forms, every
// component in stream order, the region component that shapes and drags
// them, the lists' skin settings and the event bindings. It catches
// transcription slips.
TEST_F(DialogsTest, FormsAsDesigned) {
    for (const TDesignedDialog& d : DesignedDialogs()) {
        SCOPED_TRACE(d.name);
        TCustomForm* f = d.form;
        EXPECT_EQ(f->Name(), d.name);
        EXPECT_EQ(f->Caption(), d.caption);
        EXPECT_EQ(f->ClientWidth(), d.clientWidth);
        EXPECT_EQ(f->ClientHeight(), d.clientHeight);
        EXPECT_EQ(f->Color(), d.color);
        EXPECT_EQ(f->KeyPreview(), d.keyPreview);
        EXPECT_EQ(f->BorderStyle(), bsNone);
        EXPECT_EQ(f->Position(), poMainFormCenter);
        EXPECT_FALSE(f->Scaled());
        EXPECT_FALSE(f->Visible());

        ASSERT_EQ(f->ComponentCount(), static_cast<int>(d.controls.size()));
        for (size_t i = 0; i < d.controls.size(); ++i) {
            const TDesignedControl& row = d.controls[i];
            SCOPED_TRACE(row.name);
            auto* control = dynamic_cast<TControl*>(f->Components(static_cast<int>(i)));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->Name(), row.name) << "stream order";
            EXPECT_EQ(control->ClassName(), row.className);
            EXPECT_EQ(control->Parent(), f);
            EXPECT_EQ(control->BoundsRect(),
                      TRect(row.left, row.top, row.left + row.width, row.top + row.height));
            if (*row.caption) {
                EXPECT_EQ(GetStrProp(control, "Caption"), row.caption);
            }
            if (auto* label = dynamic_cast<TLabel*>(control)) {
                EXPECT_EQ(label->Alignment(), taCenter);
                EXPECT_FALSE(label->Transparent());
                EXPECT_EQ(label->Color(), d.color) << "on the dialog's colour";
            }
        }

        auto* region = dynamic_cast<TepRegionForm*>(f->FindComponent("epRegionForm1"));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->Align(), alClient);
        EXPECT_TRUE(region->Draggable);
        EXPECT_FALSE(region->ShowTitle());
        EXPECT_FALSE(region->ShowBevel());
        EXPECT_EQ(region->TitleHeight, 17);

        for (const TDesignedBinding& b : d.bindings) {
            SCOPED_TRACE(std::string(b.component) + "." + b.event);
            TComponent* component = *b.component ? f->FindComponent(b.component) : f;
            ASSERT_NE(component, nullptr);
            const TMethod bound = GetMethodProp(component, b.event);
            EXPECT_EQ(MethodName(bound), b.handler);
            if (*b.handler) {
                EXPECT_EQ(bound.Data, f) << "bound to another object";
            }
        }
    }

    EXPECT_EQ(formSelectInstrument->SelectedIndex, -1) << "no choice yet";
    EXPECT_EQ(frmTuningSelector->SelectedIndex, -1) << "no choice yet";

    // The choosers' titles: drawn once, centred, silver on black.
    for (TepLabel* title : {formSelectInstrument->epLabel1, frmTuningSelector->epLabel1}) {
        EXPECT_FALSE(title->Transparent());
        EXPECT_FALSE(title->MiddleTransparent());
        EXPECT_FALSE(title->GradEffect());
        EXPECT_FALSE(title->UseInnerColor());
        EXPECT_FALSE(title->UseOuterColor());
        EXPECT_TRUE(title->Text3D());
        EXPECT_EQ(title->Alignment(), taCenter);
        EXPECT_EQ(title->Color(), clBlack);
        EXPECT_EQ(title->Font()->Name(), "Arial");
        EXPECT_EQ(title->Font()->Height(), -11);
        EXPECT_EQ(title->Font()->Color(), clSilver);
    }
    // The lists' skin.
    const struct {
        TepListBox* list;
        TColor outerFocus;
    } lists[] = {{formSelectInstrument->lstInstr, clWhite}, {frmTuningSelector->lstTuning, clGray}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list->Name().c_str());
        TepListBox* list = l.list;
        EXPECT_EQ(list->Offset(), 2);
        EXPECT_TRUE(list->TransparentSelect());
        EXPECT_TRUE(list->UseFocusFrame());
        EXPECT_EQ(list->SelectGlyph()->Width(), 16);
        EXPECT_EQ(list->SelectGlyph()->Height(), 9);
        EXPECT_TRUE(list->Glyph()->Empty());
        EXPECT_EQ(list->InnerFocusColor(), clWhite);
        EXPECT_EQ(list->OuterFocusColor(), l.outerFocus);
        EXPECT_EQ(list->SelectTextColor(), clWhite);
        EXPECT_EQ(list->SelectColor(), static_cast<TColor>(0x808040));
        EXPECT_EQ(list->Color(), clBlack);
        EXPECT_FALSE(list->ExtendedSelect());
        EXPECT_FALSE(list->MultiSelect());
        EXPECT_EQ(list->Font()->Name(), "Arial");
        EXPECT_EQ(list->Font()->Height(), -13);
        EXPECT_EQ(list->Font()->Color(), clSilver);
        EXPECT_TRUE(list->IntegralHeight());
        EXPECT_EQ(list->ItemHeight(), 17);
        EXPECT_EQ(list->Style(), lbOwnerDrawFixed);
    }
}

// Both choosers on their real modal forms: the rows in order with the
// current one preselected, confirming by double click, OK, Enter and line
// feed, cancelling by Esc and Cancel even after a click: anything but a
// confirmation answers -1, never the modal result less one.
TEST_F(DialogsTest, ChoosersAnswerTheConfirmedRowOrMinusOne) {
    for (const TChooser& chooser : Choosers(main_)) {
        SCOPED_TRACE(chooser.name);
        ASSERT_GE(chooser.expectedItems.size(), 4u);
        for (const TChoiceCase& c : ChoiceCases) {
            SCOPED_TRACE(c.what);
            TepListBox* list = chooser.list;
            TCustomForm* form = chooser.form;
            std::vector<TModalDriver::TStep> steps;
            steps.push_back([&] {
                EXPECT_EQ(chooser.selectedIndex(), -1) << "reset at the start of every use";
                EXPECT_EQ(ItemsOf(list), chooser.expectedItems);
                EXPECT_EQ(list->ItemIndex(), c.withCurrent ? 2 : -1) << "the current row is preselected";
            });
            if (c.clickRow >= 0) {
                steps.push_back([&] { PostClick(list->Handle(), Centre(list->ItemRect(c.clickRow))); });
                steps.push_back([&] { EXPECT_EQ(list->ItemIndex(), c.clickRow); });
            }
            steps.push_back([&] {
                switch (c.action) {
                    case aDoubleClick:
                        PostDoubleClick(list->Handle(), Centre(list->ItemRect(c.actionRow)));
                        break;
                    case aEsc:
                        PostKey(KeyTarget(list), VK_ESCAPE);
                        break;
                    case aEnter:
                        PostKey(KeyTarget(list), VK_RETURN);
                        break;
                    case aLineFeed:  // Ctrl+Enter types a line feed
                        PostMessageA(KeyTarget(list), WM_CHAR, '\n', 1);
                        break;
                    case aOkButton:
                        PostClick(form->Handle(),
                                  ControlCentre(dynamic_cast<TControl*>(form->FindComponent("btnOk"))));
                        break;
                    case aCancelButton:
                        PostClick(form->Handle(),
                                  ControlCentre(dynamic_cast<TControl*>(form->FindComponent("btnCancel"))));
                        break;
                }
            });
            TModalDriver driver(form, std::move(steps));
            const int answer = chooser.choose(c.withCurrent);
            EXPECT_FALSE(driver.TimedOut) << "the dialog stayed open";
            EXPECT_TRUE(driver.AllStepsRan());
            EXPECT_EQ(form->ModalResult(), c.result);
            EXPECT_EQ(answer, c.chosen);
            EXPECT_EQ(chooser.selectedIndex(), c.chosen);
            EXPECT_FALSE(IsWindowVisible(form->Handle()));
            EXPECT_TRUE(IsWindowEnabled(main_->Handle())) << "the main window is usable again";
        }
    }
}

// The tuning list is the description file's tunings in the file's order,
// then the instrument's own "Custom": read here from the file itself.
TEST_F(DialogsTest, TuningsInFileOrderWithCustomLast) {
    CInstrumentCfg* instrument = main_->CurrentInstrument();
    std::vector<AnsiString> expected;
    for (int n = 1;; ++n) {
        char name[256] = {};
        GetPrivateProfileStringA(("tuning." + std::to_string(n)).c_str(), "name", "", name, sizeof(name),
                                 instrument->descriptionPath.c_str());
        if (!*name) break;
        expected.push_back(name);
    }
    ASSERT_GE(expected.size(), 3u) << instrument->descriptionPath.c_str();
    expected.push_back("Custom");

    std::vector<AnsiString> shown;
    TModalDriver driver(frmTuningSelector,
                        {[&] { shown = ItemsOf(frmTuningSelector->lstTuning); },
                         [&] { PostKey(KeyTarget(frmTuningSelector->lstTuning), VK_ESCAPE); }});
    EXPECT_EQ(frmTuningSelector->ChooseTuning(instrument, main_->CurrentTuning()), -1);
    EXPECT_FALSE(driver.TimedOut);
    EXPECT_EQ(shown, expected);
}

// The confirmation shows the names the main window wrote and answers OK or
// Cancel from its buttons; each label's text is centred in it at the width
// its font gives.
TEST_F(DialogsTest, ConfirmationShowsTheNamesAndAnswersItsButtons) {
    const AnsiString instrumentName = main_->CurrentInstrument()->name;
    const AnsiString tuningName = main_->CurrentInstrument()->tunings[1]->name;
    for (TModalResult expected : {mrOk, mrCancel}) {
        SCOPED_TRACE(expected);
        OKBottomDlg->lblInstrName->SetCaption(instrumentName);
        OKBottomDlg->lblTuningName->SetCaption(tuningName);
        TControl* button =
            expected == mrOk ? static_cast<TControl*>(OKBottomDlg->btnOk) : OKBottomDlg->btnCancel;
        TPixelImage shown;
        TModalDriver driver(OKBottomDlg, {[&] { shown = CaptureWindow(OKBottomDlg->Handle()); },
                                          [&] { PostClick(OKBottomDlg->Handle(), ControlCentre(button)); }});
        EXPECT_EQ(OKBottomDlg->ShowModal(), expected);
        EXPECT_FALSE(driver.TimedOut);
        ASSERT_EQ(shown.Width, 450);
        for (TLabel* label : {OKBottomDlg->Label3, OKBottomDlg->Label1, OKBottomDlg->lblInstrName,
                              OKBottomDlg->Label2, OKBottomDlg->lblTuningName}) {
            SCOPED_TRACE(label->Name().c_str());
            const TRect box = label->BoundsRect();
            const TRect ink = InkIn(shown, box, OKBottomDlg->Color(), 60);
            const int width = TextWidth(label->Font(), label->Caption());
            EXPECT_LE(width, box.Width()) << "the text fits its label";
            EXPECT_NEAR(ink.Width(), width, 3) << "the whole text shows";
            EXPECT_NEAR((ink.Left + ink.Right) / 2, (box.Left + box.Right) / 2, 2) << "centred";
        }
    }
    EXPECT_EQ(OKBottomDlg->lblInstrName->Caption(), instrumentName);
    EXPECT_EQ(OKBottomDlg->lblTuningName->Caption(), tuningName);
}

// Each dialog is shaped by its region and centred on the main window: a
// corner outside the shape still shows the main window, and the chooser's
// preselected row is drawn in the selection colour. (The screenshots come
// from the real program: TunerProgramTest.)
TEST_F(DialogsTest, ShapedAndCentredOverTheMainWindow) {
    const TRect mainRect = ScreenRect(main_->Handle());
    const TPixelImage before = ShownOnScreen(mainRect);
    OKBottomDlg->lblInstrName->SetCaption(main_->CurrentInstrument()->name);
    OKBottomDlg->lblTuningName->SetCaption(main_->CurrentTuning()->name);
    struct TShot {
        const char* name;
        TCustomForm* form;
        TepListBox* list;  // or none
        std::function<int()> show;
        int width, height;
    } shots[] = {
        {"instrument chooser", formSelectInstrument, formSelectInstrument->lstInstr,
         [&] {
             return formSelectInstrument->ChooseInstrument(main_->Instruments(), main_->CurrentInstrument());
         },
         446, 267},
        {"tuning chooser", frmTuningSelector, frmTuningSelector->lstTuning,
         [&] { return frmTuningSelector->ChooseTuning(main_->CurrentInstrument(), main_->CurrentTuning()); },
         445, 267},
        {"confirmation", OKBottomDlg, nullptr, [] { return OKBottomDlg->ShowModal(); }, 450, 270},
    };
    for (const TShot& shot : shots) {
        SCOPED_TRACE(shot.name);
        TCustomForm* form = shot.form;
        std::vector<TModalDriver::TStep> steps;
        steps.push_back([&] {
            const TRect r = ScreenRect(form->Handle());
            EXPECT_EQ(r.Width(), shot.width);
            EXPECT_EQ(r.Height(), shot.height);
            EXPECT_EQ(r.Left, mainRect.Left + (mainRect.Width() - shot.width) / 2);
            EXPECT_EQ(r.Top, mainRect.Top + (mainRect.Height() - shot.height) / 2);
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            EXPECT_EQ(GetWindowRgn(form->Handle(), region), COMPLEXREGION);
            EXPECT_FALSE(PtInRegion(region, 1, 1)) << "the top-left corner is cut away";
            EXPECT_TRUE(PtInRegion(region, shot.width / 2, shot.height / 2));
            DeleteObject(region);
            UpdateWindow(form->Handle());
            if (shot.list) UpdateWindow(shot.list->Handle());
        });
        steps.push_back([&] {
            const TPixelImage shown = ShownOnScreen(mainRect);
            const TPoint corner(ScreenRect(form->Handle()).Left - mainRect.Left + 1,
                                ScreenRect(form->Handle()).Top - mainRect.Top + 1);
            EXPECT_EQ(shown.At(corner.X, corner.Y), before.At(corner.X, corner.Y))
                << "the main window shows outside the dialog's shape";
            if (shot.list) {
                const TPixelImage list = CaptureWindow(shot.list->Handle());
                const TRect row = shot.list->ItemRect(shot.list->ItemIndex());
                ASSERT_GE(shot.list->ItemIndex(), 0);
                EXPECT_GT(CountColor(list, row, static_cast<TColor>(0x808040), 8),
                          row.Width() * row.Height() / 2)
                    << "the preselected row in the selection colour";
                const int other = shot.list->ItemIndex() == 0 ? 1 : 0;
                EXPECT_EQ(CountColor(list, shot.list->ItemRect(other), static_cast<TColor>(0x808040), 8), 0);
            }
        });
        steps.push_back([&] {
            if (shot.list)
                PostKey(KeyTarget(shot.list), VK_ESCAPE);
            else
                PostClick(form->Handle(), ControlCentre(OKBottomDlg->btnCancel));
        });
        TModalDriver driver(form, std::move(steps));
        shot.show();
        EXPECT_FALSE(driver.TimedOut);
        EXPECT_TRUE(driver.AllStepsRan());
    }
}

// The language library carries the dialogs' texts: a change of language
// reaches the dialogs that exist, in French and back, and leaves the names
// that the main window writes into the confirmation alone. The French
// texts fit their labels too.
TEST_F(DialogsTest, LanguageChangeReachesTheDialogs) {
    OKBottomDlg->lblInstrName->SetCaption("Violin");
    for (int language : {1, 0}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(main_->LOCALIZER->setLangIndex(language));
        ExpectDialogTexts(main_, language == 1);
        for (TLabel* label : {OKBottomDlg->Label3, OKBottomDlg->Label1, OKBottomDlg->Label2})
            EXPECT_LE(TextWidth(label->Font(), label->Caption()), label->Width()) << label->Caption().c_str();
    }
}

// The instrument chooser from the main window, opened by its thumbnail and
// by its name: a choice of another instrument (with another string count)
// makes it current with its name and strings; a choice of the current row
// and a cancel change nothing, and the instrument is not selected again
// (its thumbnail, emptied here, is not loaded again).
TEST_F(DialogsTest, InstrumentChoiceChangesTheMainWindowOnlyWhenItDiffers) {
    enum TChoice { cAnother, cCurrent, cCancel };
    const struct {
        const char* what;
        TControl* opener;
        TChoice choice;
    } cases[] = {
        {"another instrument, from the thumbnail", main_->imgThumb, cAnother},
        {"the current row, from the name", main_->lblInstrumentName, cCurrent},
        {"cancelled after a click on another row", main_->imgThumb, cCancel},
        {"another instrument, from the name", main_->lblInstrumentName, cAnother},
    };
    CInstrumentList* list = main_->Instruments();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CInstrumentCfg* before = main_->CurrentInstrument();
        const int current = RowOf(list, before);
        ASSERT_EQ(current, list->getSelected());
        int other = -1;
        for (int i = 0; i < list->getCount() && other < 0; ++i)
            if (list->getInstrument(i)->stringCount != before->stringCount) other = i;
        ASSERT_GE(other, 0);
        const AnsiString name = main_->lblInstrumentName->Caption();
        const std::vector<AnsiString> captions = Captions();
        main_->imgThumb->Picture()->SetGraphic(nullptr);
        main_->ClearRunningMessage();

        TepListBox* rows = formSelectInstrument->lstInstr;
        std::vector<TModalDriver::TStep> steps;
        steps.push_back([&] { EXPECT_EQ(rows->ItemIndex(), current) << "the current row is preselected"; });
        if (c.choice == cCancel) {
            steps.push_back([&] { PostClick(rows->Handle(), Centre(rows->ItemRect(other))); });
            steps.push_back([&] { PostKey(KeyTarget(rows), VK_ESCAPE); });
        } else {
            const int row = c.choice == cAnother ? other : current;
            steps.push_back([&, row] { PostDoubleClick(rows->Handle(), Centre(rows->ItemRect(row))); });
        }
        TModalDriver driver(formSelectInstrument, std::move(steps));
        ClickMain(c.opener);
        EXPECT_FALSE(driver.TimedOut) << "the chooser stayed open";
        EXPECT_TRUE(driver.AllStepsRan()) << "no chooser";

        if (c.choice == cAnother) {
            CInstrumentCfg* chosen = list->getInstrument(other);
            EXPECT_EQ(list->getSelected(), other);
            EXPECT_EQ(main_->CurrentInstrument(), chosen);
            EXPECT_EQ(main_->lblInstrumentName->Caption(), chosen->name);
            ASSERT_EQ(main_->StringCount(), chosen->stringCount);
            EXPECT_EQ(main_->CurrentTuning(), chosen->tunings[chosen->selectedTuning]);
            EXPECT_EQ(main_->lblTuningName->Caption(), main_->CurrentTuning()->name);
            EXPECT_EQ(Captions(), CaptionsOf(main_->CurrentTuning()));
            EXPECT_FALSE(main_->imgThumb->Picture()->Graphic() == nullptr) << "its thumbnail";
        } else {
            EXPECT_EQ(list->getSelected(), current);
            EXPECT_EQ(main_->CurrentInstrument(), before);
            EXPECT_EQ(main_->lblInstrumentName->Caption(), name);
            EXPECT_EQ(Captions(), captions);
            EXPECT_TRUE(main_->imgThumb->Picture()->Graphic() == nullptr) << "selected again";
            EXPECT_EQ(Message(), "") << "selected again";
        }
    }
}

// The tuning chooser from the main window's tuning name: the chosen tuning
// becomes current with its name and string captions, in idle and in ear
// mode; Custom chosen in a mode says in the message line how to edit it
// (standard string 5), and nothing else does; a cancel changes nothing.
TEST_F(DialogsTest, TuningChoiceBecomesCurrent) {
    CInstrumentCfg* instrument = main_->CurrentInstrument();
    const int custom = static_cast<int>(instrument->tunings.size()) - 1;
    ASSERT_GE(custom, 3);
    const struct {
        const char* what;
        int mode;
        int row;  // -1: Esc
        bool customMessage;
    } cases[] = {
        {"a file tuning in idle mode", tmIdle, 1, false},
        {"Custom in idle mode", tmIdle, custom, false},
        {"Custom in ear mode", tmEar, custom, true},
        {"a file tuning in ear mode", tmEar, 2, false},
        {"a cancel in ear mode", tmEar, -1, false},
        {"a file tuning back in idle mode", tmIdle, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (main_->Mode() != c.mode) ClickMain(main_->btnEarMode);
        ASSERT_EQ(main_->Mode(), c.mode);
        if (c.mode == tmIdle) main_->ClearRunningMessage();
        const AnsiString message = Message();
        CTuning* before = main_->CurrentTuning();
        const int current = instrument->selectedTuning;

        TepListBox* rows = frmTuningSelector->lstTuning;
        std::vector<TModalDriver::TStep> steps;
        steps.push_back([&] { EXPECT_EQ(rows->ItemIndex(), current) << "the current row is preselected"; });
        steps.push_back([&] {
            if (c.row < 0)
                PostKey(KeyTarget(rows), VK_ESCAPE);
            else
                PostDoubleClick(rows->Handle(), Centre(rows->ItemRect(c.row)));
        });
        TModalDriver driver(frmTuningSelector, std::move(steps));
        ClickMain(main_->lblTuningName);
        EXPECT_FALSE(driver.TimedOut) << "the chooser stayed open";
        EXPECT_TRUE(driver.AllStepsRan()) << "no chooser";

        CTuning* expected = c.row < 0 ? before : instrument->tunings[c.row];
        EXPECT_EQ(instrument->selectedTuning, c.row < 0 ? current : c.row);
        EXPECT_EQ(main_->CurrentTuning(), expected);
        EXPECT_EQ(main_->lblTuningName->Caption(), expected->name);
        EXPECT_EQ(Captions(), CaptionsOf(expected));
        EXPECT_EQ(main_->Mode(), c.mode);
        if (c.customMessage)
            EXPECT_EQ(Message(), StdText(5, "Ctrl+Clic on Custom tuning to edit Custom tuning"));
        else
            EXPECT_EQ(Message(), message);
    }
}

// Ctrl+click on the tuning name asks before the current tuning is copied
// over Custom, naming the instrument and the tuning. Cancel changes
// nothing; OK copies the notes into Custom, makes it current and captions
// the strings from it; with Custom current nothing is asked; and editing
// Custom afterwards leaves the tuning it came from alone.
TEST_F(DialogsTest, CustomCopyThroughTheConfirmation) {
    CInstrumentCfg* instrument = main_->CurrentInstrument();
    CTuning* custom = instrument->getCustomTuning();
    const int customRow = static_cast<int>(instrument->tunings.size()) - 1;
    instrument->selectedTuning = 1;
    main_->SelectTuning();
    CTuning* source = main_->CurrentTuning();
    ASSERT_NE(source, custom);
    const std::vector<AnsiString> sourceNotes = NotesOf(source);
    const std::vector<AnsiString> customNotes = NotesOf(custom);
    ASSERT_NE(sourceNotes, customNotes) << "a copy must show";
    // Whatever the buttons showed before, a confirmed copy captions them
    // from Custom.
    for (int i = 0; i < main_->StringCount(); ++i) main_->StringButton(i)->SetCaption("?");
    const std::vector<AnsiString> marked = Captions();

    for (TModalResult answer : {mrCancel, mrOk}) {
        SCOPED_TRACE(answer == mrOk ? "OK" : "Cancel");
        AnsiString shownInstrument, shownTuning;
        TControl* button =
            answer == mrOk ? static_cast<TControl*>(OKBottomDlg->btnOk) : OKBottomDlg->btnCancel;
        TModalDriver driver(OKBottomDlg, {[&] {
                                              shownInstrument = OKBottomDlg->lblInstrName->Caption();
                                              shownTuning = OKBottomDlg->lblTuningName->Caption();
                                          },
                                          [&] { PostClick(OKBottomDlg->Handle(), ControlCentre(button)); }});
        ClickMain(main_->lblTuningName, MK_CONTROL);
        EXPECT_FALSE(driver.TimedOut) << "the confirmation stayed open";
        ASSERT_TRUE(driver.AllStepsRan()) << "no confirmation";
        EXPECT_EQ(shownInstrument, instrument->name);
        EXPECT_EQ(shownTuning, source->name);
        EXPECT_EQ(NotesOf(source), sourceNotes);
        if (answer == mrCancel) {
            EXPECT_EQ(NotesOf(custom), customNotes);
            EXPECT_EQ(instrument->selectedTuning, 1);
            EXPECT_EQ(main_->CurrentTuning(), source);
            EXPECT_EQ(main_->lblTuningName->Caption(), source->name);
            EXPECT_EQ(Captions(), marked);
        } else {
            EXPECT_EQ(NotesOf(custom), sourceNotes);
            EXPECT_EQ(instrument->selectedTuning, customRow);
            EXPECT_EQ(main_->CurrentTuning(), custom);
            EXPECT_EQ(main_->lblTuningName->Caption(), custom->name);
            EXPECT_EQ(Captions(), CaptionsOf(custom));
        }
    }

    {
        SCOPED_TRACE("Custom is current");
        TModalDriver driver(OKBottomDlg, {[&] {
                                ADD_FAILURE() << "asked to copy Custom over itself";
                                PostClick(OKBottomDlg->Handle(), ControlCentre(OKBottomDlg->btnCancel));
                            }});
        ClickMain(main_->lblTuningName, MK_CONTROL);
        EXPECT_EQ(main_->CurrentTuning(), custom);
    }

    // The top string one semitone up with its "+" button, as a user does.
    ClickMain(main_->StringButton(0));
    ASSERT_TRUE(main_->btnPlus->Visible()) << "Custom is edited with + and -";
    const AnsiString top = custom->getNote(custom->notes.Count() - 1);
    ClickMain(main_->btnPlus);
    const AnsiString edited = custom->getNote(custom->notes.Count() - 1);
    EXPECT_EQ(parseNote(edited).index, parseNote(top).index + 1) << edited.c_str();
    EXPECT_EQ(Captions(), CaptionsOf(custom));
    EXPECT_EQ(NotesOf(source), sourceNotes) << "the copied tuning is not edited";
}

// After each dialog closes, the strings display shows what a fresh paint of
// it shows: the choices on the way repaint the strings with other string
// counts, and nothing of those drawings may stay. The flow is a user's:
// Acoustic guitar and its Standard tuning through the choosers, then a
// Ctrl+click on the tuning name, cancelled. What the display shows after
// each dialog is saved as build/screenshots/strings-after-<dialog>.png.
TEST_F(DialogsTest, TheStringsShowAFreshPaintAfterEachDialog) {
    CInstrumentList* list = main_->Instruments();
    int guitarRow = -1;
    for (int i = 0; i < list->getCount(); ++i)
        if (list->getInstrument(i)->name == "Acoustic guitar") guitarRow = i;
    ASSERT_GE(guitarRow, 0);
    CInstrumentCfg* guitar = list->getInstrument(guitarRow);
    ASSERT_NE(main_->CurrentInstrument()->stringCount, guitar->stringCount)
        << "the choice must change the strings";
    int standardRow = -1;
    for (size_t i = 0; i < guitar->tunings.size(); ++i)
        if (guitar->tunings[i]->name == "Standard") standardRow = static_cast<int>(i);
    ASSERT_GE(standardRow, 0);

    const TRect box = Bounds(main_->displayCords->Left(), main_->displayCords->Top(),
                             main_->displayCords->Width(), main_->displayCords->Height());
    const auto expectFreshPaint = [&](const char* dialog) {
        SCOPED_TRACE(dialog);
        PumpPending();
        const TPixelImage shown = CaptureWindow(main_->Handle(), box);
        EXPECT_TRUE(SavePng(shown, ScreenshotPath(AnsiString("strings-after-") + dialog + ".png")));
        RECT r = box;
        InvalidateRect(main_->Handle(), &r, TRUE);
        const TPixelImage fresh = CaptureWindow(main_->Handle(), box);
        EXPECT_EQ(DifferingPixels(shown, fresh), 0) << "pixels that a fresh paint does not show";
    };

    {
        TepListBox* rows = formSelectInstrument->lstInstr;
        TModalDriver driver(formSelectInstrument,
                            {[&] { PostDoubleClick(rows->Handle(), Centre(rows->ItemRect(guitarRow))); }});
        ClickMain(main_->lblInstrumentName);
        ASSERT_TRUE(driver.AllStepsRan()) << "no instrument chooser";
        ASSERT_EQ(main_->CurrentInstrument(), guitar);
        expectFreshPaint("instrument-chooser");
    }
    {
        TepListBox* rows = frmTuningSelector->lstTuning;
        TModalDriver driver(frmTuningSelector,
                            {[&] { PostDoubleClick(rows->Handle(), Centre(rows->ItemRect(standardRow))); }});
        ClickMain(main_->lblTuningName);
        ASSERT_TRUE(driver.AllStepsRan()) << "no tuning chooser";
        ASSERT_EQ(main_->CurrentTuning(), guitar->tunings[standardRow]);
        expectFreshPaint("tuning-chooser");
    }
    {
        TModalDriver driver(
            OKBottomDlg, {[&] { PostClick(OKBottomDlg->Handle(), ControlCentre(OKBottomDlg->btnCancel)); }});
        ClickMain(main_->lblTuningName, MK_CONTROL);
        ASSERT_TRUE(driver.AllStepsRan()) << "no confirmation";
        expectFreshPaint("custom-copy-confirmation");
    }
}

// The saved language is French: once the program's four forms exist, the
// dialogs show their French texts too, as the main window does; applying
// it again leaves alone what the main window wrote while it was built.
class DialogsInSavedLanguageTest : public DialogsTest {
protected:
    DialogsInSavedLanguageTest() {
        folder_.WriteSettings("[Custom]\r\nlanguage=1\r\n[Tuning]\r\ntone.shift=3\r\nnotation=1\r\n");
    }
};

TEST_F(DialogsInSavedLanguageTest, TheDialogsStartInTheSavedLanguage) {
    ASSERT_EQ(main_->cbxLanguage->ItemIndex(), 1);
    ASSERT_EQ(main_->LOCALIZER->Resources()->getLanguage(), 1);
    EXPECT_EQ(main_->btnQuit->Caption(), LibraryTexts(main_->LOCALIZER)["frmtuner->btnquit->caption"]);
    OKBottomDlg->lblInstrName->SetCaption("Violin");
    ExpectDialogTexts(main_, true);

    EXPECT_EQ(main_->lblInstrumentName->Caption(), main_->CurrentInstrument()->name);
    EXPECT_EQ(main_->lblTuningName->Caption(), main_->CurrentTuning()->name);
    EXPECT_EQ(main_->lblPitch->Caption(), "+1.5");
    EXPECT_EQ(main_->lblTonePitch->Caption(), "1 && 1/2");
    EXPECT_EQ(main_->btnFrenchEnglish->Caption(), "La/A");
    EXPECT_EQ(Captions(), CaptionsOf(main_->CurrentTuning(), true)) << "French syllables";
}
