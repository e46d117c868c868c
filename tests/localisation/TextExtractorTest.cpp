// The text extractor: the resource script against a golden file written by
// hand from the script's layout, the texts collected from a form, the whole
// path from a form to a built library (whole-path.dll, which langscript
// made at build time from WholePath.dfm and whole-path.translation), the
// rewriting of a project's tagged literals, and saveResources answering its
// real "Overwrite" box.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "controls/FlatComboBox.h"
#include "localisation/Localizer.h"
#include "localisation/TextExtractor.h"
#include "tests/support/TempFolder.h"
#include "vcl/DesignForms.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streams.h"

namespace {

// The fixture form names the flat combo box, which no code here refers to:
// naming it links its unit in.
const TClassRegistration registration{&TFlatComboBox::ClassInfo};

// Asks Windows for the running executable's full path and keeps only its folder, so fixtures
// copied beside the test program are found whatever the working directory is.
AnsiString binFolder() {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return ExtractFilePath(exe);
}

// Reads the whole file as raw bytes: a copy count of 0 copies the full stream, and fmShareDenyNone
// lets it read a file that another handle still holds open.
AnsiString readFile(const AnsiString& name) {
    TFileStream file(name, fmOpenRead | fmShareDenyNone);
    TStringStream text;
    text.CopyFrom(&file, 0);
    return text.DataString();
}

// The form that langscript read in design state at build time, now built
// as the program builds its forms.
class TfrmWholePath : public TForm {
public:
    // Each class carries its own class info, which lets the streaming code create and name it;
    // ClassType must return it so the form resource is matched to this class.
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    // LoadForm runs in the constructor, so the components and their designed texts exist as soon
    // as the form does.
    explicit TfrmWholePath(TComponent* AOwner) : TForm(AOwner) { LoadForm(); }
    // Counts FormCreate calls; the whole-path test expects exactly one, even though the texts are
    // reloaded twice.
    int created = 0;
    void FormCreate(TObject*) { ++created; }

    // Looks a component up by its name; this gives null both when no component has that name and
    // when it is not a T.
    template <typename T>
    T* Find(const char* name) {
        return dynamic_cast<T*>(FindComponent(name));
    }

private:
    // Publishes FormCreate under its name, so the OnCreate entry in the form resource is bound to
    // it when the form loads.
    static void Publish(TClassInfo& info) {
        TPublisher<TfrmWholePath> p(info);
        p.Method<&TfrmWholePath::FormCreate>("FormCreate");
    }
};
// Chains to TForm's class info as the parent and hooks up Publish.
const TClassInfo TfrmWholePath::ClassInfo{"TfrmWholePath", &TForm::ClassInfo, nullptr,
                                          &TfrmWholePath::Publish};

// --- The script --------------------------------------------------------------

TEST(ResourceScript, MatchesTheLayoutByteForByte) {
    // The records are built by hand with their texts already escaped for the script (backslash
    // quote, backslash r backslash n), in key, class name, text order.
    CResourceList texts;
    texts.push_back(std::make_unique<CResourceData>("frmGolden->Caption", "TfrmGolden", "Golden"));
    texts.push_back(
        std::make_unique<CResourceData>("frmGolden->lblSay->Caption", "TLabel", "Say \\\"hi\\\""));
    texts.push_back(
        std::make_unique<CResourceData>("frmGolden->lstItems->Items", "TListBox", "one\\r\\ntwo"));
    // Both standard strings go into the script too, so the golden file covers their layout as
    // well.
    TStringList standard;
    standard.Add("Loop");
    standard.Add("1 Note");
    TTempFolder dir;
    writeResourceScript(texts, &standard, dir.File("out.rc"), 2);
    AnsiString written = readFile(dir.File("out.rc"));
    AnsiString golden = readFile(binFolder() + "localisation-fixtures\\golden-script.rc");
    // If the golden file were saved with bare LF line ends, the byte comparison below would fail
    // for that reason alone; this check reports the real cause.
    ASSERT_NE(AnsiString::npos, golden.find("\r\n")) << "the golden file lost its CR LF line ends";
    EXPECT_EQ(golden, written);

    // Written again, the file is truncated first.
    texts.pop_back();
    // With one record fewer the script is shorter. Only truncation on open makes the new file
    // smaller; an old tail left behind would keep the size the same.
    writeResourceScript(texts, &standard, dir.File("out.rc"), 2);
    EXPECT_LT(readFile(dir.File("out.rc")).size(), written.size());
}

TEST(ResourceScript, AScriptThatCannotBeCreatedRaisesTheFileException) {
    CResourceList texts;
    TStringList standard;
    TTempFolder dir;
    // The two create failures are a path whose folder does not exist and a path that is itself a
    // folder.
    EXPECT_THROW(writeResourceScript(texts, &standard, dir.File("no-such-folder\\out.rc"), 2), EFCreateError);
    EXPECT_THROW(writeResourceScript(texts, &standard, dir.Path(), 2), EFCreateError);
}

// --- Collecting ----------------------------------------------------------------

TEST(CollectTexts, GivesEveryNonEmptyTextOfANamedControlInWalkOrder) {
    // Built in design state from its compiled resource, with Application as owner, so collectTexts
    // reaches it by walking from Application with an empty key prefix.
    TDesignForm* form = CreateDesignFormFromResource("TfrmWholePath");
    CResourceList list;
    collectTexts("", list, Application);
    // The form is freed before the records are checked, so the list has to keep its texts without
    // depending on the form.
    form->Free();

    struct {
        const char *key, *className, *text;
    } const expected[] = {
        {"frmWholePath->Caption", "TfrmWholePath", "Tuner \\\"fixture\\\""},
        {"frmWholePath->lblQuoted->Hint", "TLabel", "Tab\\tstop"},
        {"frmWholePath->lblQuoted->Caption", "TLabel", "Say \\\"hello\\\" & go"},
        {"frmWholePath->lblAccents->Caption", "TLabel",
         "Fr\xE9quence \xE0 l'\xE9"
         "cran"},
        {"frmWholePath->lblLines->Caption", "TLabel", "first line\\r\\nsecond line"},
        // lblEmpty: an empty caption gives no record. Items: the lines
        // joined with an escaped line break, none after the last.
        {"frmWholePath->lstChoices->Items", "TListBox", "one\\r\\ntwo \\\"2\\\"\\r\\nthree"},
        {"frmWholePath->pnlHolder->Caption", "TPanel", "Panel"},
        // Placed on the panel, owned by the form.
        {"frmWholePath->lblOnPanel->Caption", "TLabel", "On the panel"},
    };
    // Then the combo box's Items and Text, in the order its class publishes them.
    ASSERT_EQ(std::size(expected) + 2, list.size());
    // The first eight records are compared position by position, which pins down the walk order.
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].key, list[i]->key) << i;
        EXPECT_EQ(expected[i].className, list[i]->className) << i;
        EXPECT_EQ(expected[i].text, list[i]->text) << i;
    }
    // The combo box's two records are compared as a set, so only their content is checked and not
    // their order.
    std::set<AnsiString> combo;
    for (size_t i = std::size(expected); i < list.size(); ++i)
        combo.insert(list[i]->key + " " + list[i]->className + " " + list[i]->text);
    EXPECT_EQ((std::set<AnsiString>{"frmWholePath->cbxLanguage->Items TFlatComboBox English",
                                    "frmWholePath->cbxLanguage->Text TFlatComboBox English"}),
              combo);
    // clearResourceList frees the records and leaves the list empty.
    clearResourceList(list);
    EXPECT_TRUE(list.empty());
}

// Two design forms. A panel with no name on the second one holds a named label, which shows that
// the walk goes into a nameless control's children.
TEST(CollectTexts, ApplicationTextsReachEveryFormAndTheNamelessControlsChildren) {
    TDesignForm* one = CreateDesignForm("object frmOne: TfrmOne\n  Caption = 'One'\nend\n", "one");
    TDesignForm* two = CreateDesignForm(
        "object frmTwo: TfrmTwo\n  object pnlA: TPanel\n    Caption = 'A'\n  end\nend\n", "two");
    auto* nameless = new TPanel(two);
    auto* inner = new TLabel(nameless);
    inner->SetName("lblInner");
    inner->SetCaption("Inner");
    // The texts are collected while both forms are alive. The unique_ptr owns the list, so nothing
    // needs clearing by hand.
    std::unique_ptr<CResourceList> list = collectApplicationTexts(Application);
    two->Free();
    one->Free();
    // The nameless panel gives no record of its own: only frmOne's caption, pnlA's caption and
    // lblInner's caption appear.
    ASSERT_EQ(3u, list->size());
    EXPECT_EQ("frmOne->Caption", (*list)[0]->key);
    EXPECT_EQ("frmTwo->pnlA->Caption", (*list)[1]->key);
    // The nameless panel adds an empty segment to the key, which produces the doubled arrow.
    EXPECT_EQ("frmTwo->->lblInner->Caption", (*list)[2]->key);
}

// --- The whole path --------------------------------------------------------------

TEST(WholePath, AFormsTextsGoThroughTheLibraryAndComeBackAsDesigned) {
    // The global starts out null here; the getStdResource calls below go through it once this
    // test's localizer has loaded the library.
    ASSERT_EQ(nullptr, ZEMLGlobal);
    auto* form = new TfrmWholePath(Application);
    // One row per designed text: a label for failure messages, a getter that reads the live value,
    // and the expected designed and French texts.
    struct TRow {
        const char* what;
        std::function<AnsiString()> read;
        AnsiString designed, french;
    };
    // Returns a reader for a control's Caption. The name is a string literal, so the captured
    // pointer stays valid for as long as the rows exist.
    auto caption = [form](const char* name) {
        return [form, name] { return form->Find<TControl>(name)->Caption(); };
    };
    const std::vector<TRow> rows = {
        {"form", [form] { return form->Caption(); }, "Tuner \"fixture\"", "Accordeur \xAB essai \xBB"},
        {"quotes", caption("lblQuoted"), "Say \"hello\" & go", "Dites \"bonjour\" & partez"},
        {"tab", [form] { return form->Find<TControl>("lblQuoted")->Hint(); }, "Tab\tstop",
         "Tabulation\tarr\xEAt"},
        {"accents", caption("lblAccents"),
         "Fr\xE9quence \xE0 l'\xE9"
         "cran",
         "Fr\xE9quence \xE0 l'\xE9"
         "cran (\xE7, \x9C, \x80)"},
        {"line break", caption("lblLines"), "first line\r\nsecond line",
         "premi\xE8re ligne\r\ndeuxi\xE8me ligne"},
        {"list", [form] { return form->Find<TListBox>("lstChoices")->Items()->Text(); },
         "one\r\ntwo \"2\"\r\nthree\r\n", "un\r\ndeux \xAB 2 \xBB\r\ntrois\r\n"},
        {"panel", caption("pnlHolder"), "Panel", "Panneau"},
        {"label on the panel", caption("lblOnPanel"), "On the panel", "Sur le panneau"},
        {"empty", caption("lblEmpty"), "", ""},
    };
    // The designed texts must already be in place before any language is chosen; otherwise the
    // later comparisons would prove nothing.
    for (const TRow& row : rows) ASSERT_EQ(row.designed, row.read()) << row.what;

    auto* loc = form->Find<TZemMultilang>("LOCALIZER");
    ASSERT_NE(nullptr, loc);
    // The library name stored on the component is relative, so it is placed under the fixtures
    // folder beside the executable before loading.
    loc->DLLName = binFolder() + "localisation-fixtures\\" + loc->DLLName;
    // Loading the library fills the combo box with language names and fills LanguageCodes in the
    // same order: English/en, then Français/fr.
    loc->initFromDLL();
    auto* combo = form->Find<TCustomComboBox>("cbxLanguage");
    const AnsiString languages =
        "English\r\nFran\xE7"
        "ais\r\n";
    EXPECT_EQ(languages, combo->Items()->Text());
    EXPECT_EQ("en\r\nfr\r\n", loc->LanguageCodes()->Text());

    // Index 1 is the second language in that list, "fr", so every row should now read its French
    // text.
    ASSERT_TRUE(loc->setLangIndex(1));
    for (const TRow& row : rows) EXPECT_EQ(row.french, row.read()) << row.what;
    // The standard strings come back by their index, 0 and 1, in the chosen language.
    EXPECT_EQ("Boucle", ZEMLGlobal->getStdResource(0, "?"));
    EXPECT_EQ(
        "Aucun son MIDI d\xE9"
        "fini pour ",
        ZEMLGlobal->getStdResource(1, "?"));
    // Left out of the library: the combo box keeps the language list.
    EXPECT_EQ(languages, combo->Items()->Text());

    // Index 0 brings back the designed texts, so switching back needs no reload of the form.
    ASSERT_TRUE(loc->setLangIndex(0));
    for (const TRow& row : rows) EXPECT_EQ(row.designed, row.read()) << row.what;
    EXPECT_EQ("Loop", ZEMLGlobal->getStdResource(0, "?"));
    EXPECT_EQ("Midi undefined for ", ZEMLGlobal->getStdResource(1, "?"));
    EXPECT_EQ(languages, combo->Items()->Text());
    // After two language switches OnCreate has still run only once.
    EXPECT_EQ(1, form->created) << "OnCreate, bound at run time";
    form->Free();
}

// --- Project sources ------------------------------------------------------------

TEST(ScanProjectSources, TurnsTheFirstTaggedLiteralOfEachLineIntoAStandardStringCall) {
    // Writes a small project: the cbproj file names the main source, and the main source lists
    // forms and units relative to its own folder.
    TTempFolder dir;
    CreateDir(dir.File("src"));
    dir.Write("Tuner.cbproj", "<Project>\r\n  <MAINSOURCE value=\"src\\Tuner.cpp\"/>\r\n</Project>\r\n");
    dir.Write("src\\Tuner.cpp",
              "USEFORM(\"Main.cpp\", frmMain);\r\n"
              "USEUNIT(\"Helper.cpp\");\r\n"
              "USEUNIT(\"Notes.h\");\r\n"
              "USEUNIT(\"Plain.cpp\");\r\n"
              "USEUNIT(\"..\\Legacy.C\");\r\n");
    // This covers two tagged literals on one line (only the first is rewritten), escaped quotes,
    // an escaped trailing backslash, and a literal that runs to the end of its line without
    // closing.
    const std::string helper =
        "a = \"ZEML>Loop\"; b = \"ZEML>Twice\";\r\n"
        "say(\"ZEML>Say \\\"hi\\\"\", 1);\r\n"
        "dir(\"ZEML>C:\\\\\");\r\n"
        "open(\"ZEML>unterminated\r\n";
    dir.Write("src\\Helper.cpp", helper);
    dir.Write("src\\Notes.h", "n = \"ZEML>header\";\r\n");
    dir.Write("src\\Plain.cpp", "p = \"untagged\";\r\n");
    dir.Write("Legacy.C", "l = \"ZEML>legacy\";\r\n");
    dir.Write("src\\Main.cpp", "m = \"ZEML>form\";\r\n");

    // The entry that is already in the list is cleared by the scan; it does not show up in the
    // result.
    TStringList standard;
    standard.Add("left over");
    // A result of 0 means the project was scanned.
    ASSERT_EQ(0, scanProjectSources(dir.File("Tuner.cbproj"), "ZEMLGlobal", &standard));
    // Units first, forms after; a literal goes in as the source writes it.
    EXPECT_EQ("Loop\r\nSay \\\"hi\\\"\r\nC:\\\\\r\nunterminated\r\nlegacy\r\nform\r\n", standard.Text());

    // The indices 0 to 5 keep counting across files, in the order the strings were collected.
    EXPECT_EQ(
        "a = /*CALL LOCALIZER*/ZEMLGlobal->getStdResource(0,\"Loop\")/*LOCALIZER CALL*/; b = "
        "\"ZEML>Twice\";\r\n"
        "say(/*CALL LOCALIZER*/ZEMLGlobal->getStdResource(1,\"Say \\\"hi\\\"\")/*LOCALIZER CALL*/, 1);\r\n"
        "dir(/*CALL LOCALIZER*/ZEMLGlobal->getStdResource(2,\"C:\\\\\")/*LOCALIZER CALL*/);\r\n"
        "open(/*CALL LOCALIZER*/ZEMLGlobal->getStdResource(3,\"unterminated\")/*LOCALIZER CALL*/\r\n",
        readFile(dir.File("src\\Helper.cpp.ZEML")));
    EXPECT_EQ("l = /*CALL LOCALIZER*/ZEMLGlobal->getStdResource(4,\"legacy\")/*LOCALIZER CALL*/;\r\n",
              readFile(dir.File("Legacy.C.ZEML")));
    EXPECT_EQ("m = /*CALL LOCALIZER*/ZEMLGlobal->getStdResource(5,\"form\")/*LOCALIZER CALL*/;\r\n",
              readFile(dir.File("src\\Main.cpp.ZEML")));
    // The sources themselves are untouched; unchanged files get no copy.
    EXPECT_EQ(helper, readFile(dir.File("src\\Helper.cpp")));
    // The untagged unit and the header get no copy: the header is listed with USEUNIT, but nothing
    // is written for it.
    EXPECT_FALSE(FileExists(dir.File("src\\Plain.cpp.ZEML")));
    EXPECT_FALSE(FileExists(dir.File("src\\Notes.h.ZEML")));
}

// Each project is missing a usable main source. The scan gives -1 and still empties the list; a
// project file that does not exist raises EFOpenError instead.
TEST(ScanProjectSources, WithoutAMainSourceAnswersMinusOneAndNoTexts) {
    TTempFolder dir;
    struct {
        const char* what;
        const char* project;
    } const cases[] = {
        {"no entry", "<Project>\r\n</Project>\r\n"},
        {"empty name", "<MAINSOURCE value=\"\"/>\r\n"},
        {"missing file", "<MAINSOURCE value=\"Missing.cpp\"/>\r\n"},
    };
    for (const auto& c : cases) {
        dir.Write("Tuner.cbproj", c.project);
        TStringList standard;
        standard.Add("left over");
        EXPECT_EQ(-1, scanProjectSources(dir.File("Tuner.cbproj"), "ZEMLGlobal", &standard)) << c.what;
        EXPECT_EQ(0, standard.Count()) << c.what;
    }
    TStringList standard;
    EXPECT_THROW(scanProjectSources(dir.File("NoProject.cbproj"), "ZEMLGlobal", &standard), EFOpenError);
}

// --- saveResources and its box ----------------------------------------------------

// Answers every dialog box that thread shows until it is destroyed, and
// records what the boxes said.
class TBoxAnswerer {
public:
    // worker_ is declared after every other member, so the thread starts only once the fields Run
    // touches are initialised.
    TBoxAnswerer(DWORD thread, int answer) : thread_(thread), answer_(answer), worker_([this] { Run(); }) {}
    // Joining in the destructor keeps the thread from outliving the members it writes.
    ~TBoxAnswerer() { Finish(); }
    // Stops looking; what was recorded may be read from here on.
    void Finish() {
        // Setting stop_ ends Run's loop, and the join waits for the current pass to finish. The
        // joinable check makes a second call, from the destructor, harmless.
        stop_ = true;
        if (worker_.joinable()) worker_.join();
    }

    // These are written by the worker thread and read by the test only after Finish has joined it.
    int boxes = 0;
    AnsiString caption, text;
    bool topmost = false, yesAndNo = false;

private:
    // Takes the first visible window with the dialog class name that message boxes use; returning
    // FALSE ends the enumeration.
    static BOOL CALLBACK FindBox(HWND window, LPARAM found) {
        char cls[32] = {};
        GetClassNameA(window, cls, sizeof cls);
        if (AnsiString(cls) != "#32770" || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    // Appends each child's text with a "|" after it, so the button labels and the message text all
    // end up in one string; each piece is cut at 255 characters.
    static BOOL CALLBACK AddText(HWND child, LPARAM text) {
        char buffer[256] = {};
        GetWindowTextA(child, buffer, sizeof buffer);
        *reinterpret_cast<AnsiString*>(text) += AnsiString(buffer) + "|";
        return TRUE;
    }
    void Run() {
        while (!stop_) {
            HWND box = nullptr;
            // The box runs its own modal loop on the test thread, so this thread can find it while
            // saveResources is still blocked inside it.
            EnumThreadWindows(thread_, FindBox, reinterpret_cast<LPARAM>(&box));
            if (box) {
                char buffer[256] = {};
                GetWindowTextA(box, buffer, sizeof buffer);
                caption = buffer;
                text.clear();
                EnumChildWindows(box, AddText, reinterpret_cast<LPARAM>(&text));
                topmost = (GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                yesAndNo = GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO);
                ++boxes;
                // Sends the click of the answer button as a WM_COMMAND. The send returns once the
                // box's loop on the test thread has handled it.
                SendMessageA(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(box, answer_)));
                // The box closes before another is looked for. One that
                // will not close would hold the test forever: the program
                // ends, failing, instead.
                DWORD start = GetTickCount();
                // The unsigned subtraction of tick counts stays correct even if the counter wraps
                // during the wait.
                while (IsWindow(box) && IsWindowVisible(box)) {
                    if (GetTickCount() - start > 10000) {
                        std::fprintf(stderr, "the box \"%s\" does not close when answered\n",
                                     caption.c_str());
                        ExitProcess(3);
                    }
                    Sleep(10);
                }
            }
            // Polls every 20 ms until Finish is called.
            Sleep(20);
        }
    }

    DWORD thread_;
    int answer_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// The box is answered No first and then Yes. This order keeps "old" in the file for the No check,
// because a Yes writes the script.
TEST(SaveResources, AsksBeforeReplacingAnExistingScript) {
    TTempFolder dir;
    AnsiString script = dir.Write("texts.rc", "old");
    auto* form = CreateDesignForm(
        "object frmSaved: TfrmSaved\n  Caption = 'Saved'\n"
        "  object LOCALIZER: TZemMultilang\n  end\nend\n",
        "saved");
    auto* loc = dynamic_cast<TZemMultilang*>(form->FindComponent("LOCALIZER"));
    ASSERT_NE(nullptr, loc);

    // RCFileName is still empty here, so saveResources writes nothing and shows no box.
    loc->saveResources();  // no file named: nothing
    EXPECT_EQ("old", readFile(script));

    loc->RCFileName = script;
    for (int answer : {IDNO, IDYES}) {
        // The box appears on the thread that calls saveResources, which is this one.
        TBoxAnswerer answerer(GetCurrentThreadId(), answer);
        loc->saveResources();
        // Finish runs before the assertions, so all the recorded fields have been written.
        answerer.Finish();
        EXPECT_EQ(1, answerer.boxes) << answer;
        EXPECT_EQ("Attention", answerer.caption) << answer;
        EXPECT_NE(AnsiString::npos, answerer.text.find("Overwrite")) << answerer.text;
        EXPECT_TRUE(answerer.topmost) << "a system-modal box stays on top";
        EXPECT_TRUE(answerer.yesAndNo);
        AnsiString content = readFile(script);
        if (answer == IDNO) {
            EXPECT_EQ("old", content);
        } else {
            EXPECT_EQ(0u, content.find("// Multi localized resource table\r\n"));
            // The form's caption key must appear as a record in the newly written script.
            EXPECT_NE(AnsiString::npos, content.find("\t500,\t\"frmSaved->Caption\"\r\n"));
        }
    }

    // A new file is written without asking, with the project's literals.
    dir.Write("Tuner.cbproj", "<MAINSOURCE value=\"Tuner.cpp\"/>\r\n");
    // The main source lists one unit that holds a tagged literal.
    dir.Write("Tuner.cpp", "USEUNIT(\"Unit.cpp\");\r\n");
    dir.Write("Unit.cpp", "s = \"ZEML>Loop\";\r\n");
    // Naming the project makes saveResources scan its sources for literals as well.
    loc->ProjectName = dir.File("Tuner.cbproj");
    loc->RCFileName = dir.File("new.rc");
    {
        // The file does not exist yet, so no box should appear; the No answer is there only in
        // case one does.
        TBoxAnswerer answerer(GetCurrentThreadId(), IDNO);
        loc->saveResources();
        answerer.Finish();
        EXPECT_EQ(0, answerer.boxes);
    }
    AnsiString content = readFile(dir.File("new.rc"));
    // The unit's literal shows up in the new script as a standard string.
    EXPECT_NE(AnsiString::npos, content.find("\t1001\t\"Loop\"\r\n")) << content;
    // The scan writes the rewritten copy beside the unit.
    EXPECT_TRUE(FileExists(dir.File("Unit.cpp.ZEML")));
    form->Free();
}

}  // namespace
