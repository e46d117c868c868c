// langscript's build checks: the tool, run on a small form and a translation
// file, fails and names the key whose text the library could not carry as
// designed; on a good pair it writes the finished script.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/TempFolder.h"
#include "vcl/HandleOwners.h"
#include "vcl/Streams.h"

namespace {

// Copies the whole file through a string stream; fmShareDenyNone lets it open a file that another
// handle still holds.
AnsiString readFile(const AnsiString& name) {
    TFileStream file(name, fmOpenRead | fmShareDenyNone);
    TStringStream text;
    text.CopyFrom(&file, 0);
    return text.DataString();
}

struct TToolRun {
    DWORD exitCode = 0;
    // When the tool cannot be started, the run comes back with exit code 0 and empty output, the
    // test already failed by ADD_FAILURE.
    AnsiString output;  // standard output and error
};

// Runs bin/langscript.exe on dir's form.dfm and translation.txt, writing
// dir's out.rc; a run longer than a minute fails the test.
TToolRun runLangScript(const TTempFolder& dir) {
    // langscript.exe is looked for in the folder of the running test executable.
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // Every path is quoted so that a temporary folder with spaces in its name still parses as one
    // argument.
    AnsiString command = "\"" + ExtractFilePath(exe) + "langscript.exe\" --translation \"" +
                         dir.File("translation.txt") + "\" --output \"" + dir.File("out.rc") + "\" \"" +
                         dir.File("form.dfm") + "\"";
    TToolRun run;
    // The log handle must be inheritable, and CreateProcessA's inherit flag TRUE, for the child to
    // write its standard output and error into it.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    {
        TKernelHandle log(CreateFileA(dir.File("log.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!log) {
            ADD_FAILURE() << "cannot create the log file";
            return run;
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = log.Get();
        startup.hStdError = log.Get();
        PROCESS_INFORMATION info{};
        // CreateProcessA may write into its command line, hence the writable buffer of command
        // rather than a constant string.
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &info)) {
            ADD_FAILURE() << "cannot run " << command;
            return run;
        }
        TKernelHandle process(info.hProcess);
        TKernelHandle thread(info.hThread);
        // After a minute the tool is killed with exit code 99 and given up to five seconds to end,
        // so the exit code read next is then 99.
        if (WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
            TerminateProcess(process.Get(), 99);
            WaitForSingleObject(process.Get(), 5000);
            ADD_FAILURE() << "langscript still running after a minute";
        }
        GetExitCodeProcess(process.Get(), &run.exitCode);
    }
    // The scope above has closed the log, process and thread handles, so the log is read only once
    // the child is done with it.
    run.output = readFile(dir.File("log.txt"));
    return run;
}

// Four texts: the form's caption, lblA's caption, and lblB's caption and hint.
const char* const Form =
    "object frmCheck: TfrmCheck\n"
    "  Caption = 'Check'\n"
    "  object lblA: TLabel\n"
    "    Caption = 'Alpha'\n"
    "  end\n"
    "  object lblB: TLabel\n"
    "    Caption = 'Beta'\n"
    "    Hint = 'Beta hint'\n"
    "  end\n"
    "end\n";

// The translation file is UTF-8; the expected script lines below hold the same names as
// single-byte code page 1252 text.
const char* const Languages =
    "language 0 en \"English\"\n"
    "language 1 fr \"Fran\xC3\xA7"
    "ais\"\n";

// A translation of every text of Form; extra is put after it.
std::string translation(const std::string& replaceB = "", const std::string& extra = "") {
    // An empty replaceB restores the default lblB entry, so a case that wants no entry at all
    // passes a comment line instead.
    std::string b =
        replaceB.empty() ? "text frmCheck->lblB->Caption\n  en \"Beta\"\n  fr \"B\xC3\xAAta\"\n" : replaceB;
    // The lblB hint is always left out, which the good-pair test checks is absent from the script.
    return std::string(Languages) +
           "text frmCheck->Caption\n  en \"Check\"\n  fr \"V\xC3\xA9rification\"\n"
           "text frmCheck->lblA->Caption\n  en \"Alpha\"\n  fr \"Alpha\"\n" +
           b + "leave-out frmCheck->lblB->Hint\n" + extra;
}

TEST(LangScript, WritesTheFinishedScriptForAGoodTranslation) {
    TTempFolder dir;
    dir.Write("form.dfm", Form);
    // The extra entry adds a standard text alongside the form's texts.
    dir.Write("translation.txt", translation("", "standard 0\n  en \"Loop\"\n  fr \"Boucle\"\n"));
    TToolRun run = runLangScript(dir);
    ASSERT_EQ(0u, run.exitCode) << run.output;
    AnsiString script = readFile(dir.File("out.rc"));
    // Each expected line is only searched for somewhere in the script, so their order is not
    // checked.
    for (const char* line :
         {"\t2,\t\"1\"\t// Standard resources\r\n", "\t100,\t\"en\"\r\n", "\t101,\t\"English\"\r\n",
          "\t103,\t\"fr\"\r\n",
          "\t104,\t\"Fran\xE7"
          "ais\"\r\n",
          "\t105,\t\"2003\"\r\n", "\t1002\t\"Beta\"\r\n", "\t1003\t\"Loop\"\r\n",
          "\t2003\t\"V\xE9rification\"\r\n", "\t2005\t\"B\xEAta\"\r\n", "\t2006\t\"Boucle\"\r\n"})
        EXPECT_NE(AnsiString::npos, script.find(line)) << line << "\n" << script;
    EXPECT_EQ(AnsiString::npos, script.find("Beta hint")) << "a key left out";
}

TEST(LangScript, RefusesWhatTheLibraryCannotCarryNamingTheKey) {
    // Expected to be refused with a message mentioning 255 characters.
    const std::string longText(255, 'x');
    struct {
        const char* what;
        std::string form, translation;
        const char *key, *says;
    } const cases[] = {
        {"missing French text", Form, translation("text frmCheck->lblB->Caption\n  en \"Beta\"\n"),
         "frmCheck->lblB->Caption", "no French text"},
        {"no entry at all", Form, translation("# lblB forgotten\n"), "frmCheck->lblB->Caption",
         "no French text"},
        {"stale French text", Form, translation("text frmCheck->lblB->Caption\n  en \"Bet\"\n  fr \"B\"\n"),
         "frmCheck->lblB->Caption", "the French text was made for the English \"Bet\""},
        {"backslash in the form", StringReplace(Form, "'Beta'", "'C:\\new'", rfReplaceAll),
         translation("text frmCheck->lblB->Caption\n  en \"C:\\\\new\"\n  fr \"C:\"\n"),
         "frmCheck->lblB->Caption", "designed text holds a backslash"},
        {"backslash in the French text", Form,
         translation("text frmCheck->lblB->Caption\n  en \"Beta\"\n  fr \"B\\\\\"\n"),
         "frmCheck->lblB->Caption", "French text holds a backslash"},
        {"too long", Form,
         translation("text frmCheck->lblB->Caption\n  en \"Beta\"\n  fr \"" + longText + "\"\n"),
         "frmCheck->lblB->Caption", "255 characters"},
        {"outside code page 1252", Form,
         translation("text frmCheck->lblB->Caption\n  en \"Beta\"\n  fr \"\xCE\xB2\"\n"),
         "frmCheck->lblB->Caption", "U+03B2 is not in code page 1252"},
        {"translated text of no form", Form,
         translation("", "text frmCheck->lblGone->Caption\n  en \"x\"\n  fr \"y\"\n"),
         "frmCheck->lblGone->Caption", "no form has this text"},
        {"left out text of no form", Form, translation("", "leave-out frmCheck->lblGone->Hint\n"),
         "frmCheck->lblGone->Hint", "no form has this text"},
    };
    // Each case gets a fresh folder, so an out.rc can only come from that run; a refusal must exit
    // with 1, name the key followed by ": " and say why.
    for (const auto& c : cases) {
        TTempFolder dir;
        dir.Write("form.dfm", c.form);
        dir.Write("translation.txt", c.translation);
        TToolRun run = runLangScript(dir);
        EXPECT_EQ(1u, run.exitCode) << c.what << "\n" << run.output;
        EXPECT_NE(AnsiString::npos, run.output.find(AnsiString(c.key) + ": ")) << c.what << "\n"
                                                                               << run.output;
        EXPECT_NE(AnsiString::npos, run.output.find(c.says)) << c.what << "\n" << run.output;
        // A refused pair must leave no partial script behind.
        EXPECT_FALSE(FileExists(dir.File("out.rc"))) << c.what;
    }
}

}  // namespace
