// The report text: the header's sections and alignment, its cases, the
// date and zone, values against the host, the CPU text and its dump
// against the program file, and the parameters as the run-time splits them;
// the steps to reproduce joined to the report, and the wording of a failed
// showing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "crashreport/Installation.h"
#include "crashreport/ReportText.h"
#include "tests/crashreport/ReporterFixture.h"
#include "vcl/CommandLine.h"
#include "vcl/Forms.h"

namespace {

// Splits text at each "\r\n". A last piece without a line break is kept, but text that ends in
// "\r\n" gives no empty last line, so "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> Lines(const AnsiString& text) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != AnsiString::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every section of a header: a dash line as long as its longest line, and
// the first ": " of every field in one column.
void ExpectSectionsAligned(const AnsiString& header) {
    const std::vector<std::string> lines = Lines(header);
    // A section is found as a non-empty line followed by a line of dashes only. Its fields run
    // from two lines below that up to the next empty line.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].empty() || lines[i + 1].empty() ||
            lines[i + 1].find_first_not_of('-') != std::string::npos)
            continue;
        // longest starts at the heading's own length, so a heading longer than every field sets
        // the dash width, as "Operating System Long:" does with 22 dashes.
        size_t end = i + 2, longest = lines[i].size(), column = std::string::npos;
        for (; end < lines.size() && !lines[end].empty(); ++end) {
            longest = std::max(longest, lines[end].size());
            const size_t at = lines[end].find(": ");
            // The first field's ": " sets the column that every later field of the section must
            // match.
            if (column == std::string::npos) column = at;
            EXPECT_EQ(at, column) << lines[end];
        }
        EXPECT_EQ(lines[i + 1].size(), longest) << lines[i];
        // Jumps to the empty line that closed the section; the loop's ++i then steps past it.
        i = end;
    }
}

// The line that starts with prefix (after blanks), or "".
std::string LineOf(const AnsiString& text, const std::string& prefix) {
    // A line of only blanks is compared from its first character.
    for (const std::string& line : Lines(text))
        if (line.compare(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' '),
                         prefix.size(), prefix) == 0)
            return line;
    return std::string();
}

// Keeps the low 32 bits of a pointer, which the report prints as eight hex digits.
uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

TEST(LogItem, SectionsNumberAlignAndDropAsTheyShould) {
    struct TRow {
        const char* name;
        void (*build)(TLogItem&);
        const char* expected;
    };
    // In the first row, "  1.3 Module : m.exe" is 20 characters long, hence 20 dashes. Date is
    // hidden yet still takes 1.1, so Address is 1.2. In the second row, section A has only a
    // hidden field and vanishes, but B keeps number 2.
    const TRow rows[] = {
        {"a hidden field leaves a gap; an empty value stays a field",
         [](TLogItem& l) {
             l.AddSection("Exception");
             l.AddField("Date", "x", false);
             l.AddField("Address", "", true);
             l.AddField("Module", "m.exe", true);
         },
         "Exception:\r\n--------------------\r\n  1.2 Address: \r\n  1.3 Module : m.exe\r\n"},
        {"a section without fields goes, and the next keeps its number",
         [](TLogItem& l) {
             l.AddSection("A");
             l.AddField("x", "1", false);
             l.AddSection("B");
             l.AddField("y", "2", true);
         },
         "B:\r\n----------\r\n  2.1 y: 2\r\n"},
        {"the dash line covers a longer heading",
         [](TLogItem& l) {
             l.AddSection("Operating System Long");
             l.AddField("T", "v", true);
         },
         "Operating System Long:\r\n----------------------\r\n  1.1 T: v\r\n"},
        {"a field with an empty value is no heading",
         [](TLogItem& l) {
             // Both sections come out 15 wide, from "  1.1 Address: " and "  2.2 Longer: v". The
             // blank after an empty value's ": " is kept, and Q is padded to Longer's width so the
             // colons line up.
             l.AddSection("S");
             l.AddField("Address", "", true);
             l.AddSection("Second");
             l.AddField("Q", "", true);
             l.AddField("Longer", "v", true);
         },
         "S:\r\n---------------\r\n  1.1 Address: \r\n\r\nSecond:\r\n---------------\r\n  2.1 Q     : \r\n"
         "  2.2 Longer: v\r\n"},
        {"a last section without fields goes whole",
         [](TLogItem& l) {
             // A last section without fields leaves neither its heading nor the empty line that
             // would come before it.
             l.AddSection("A");
             l.AddField("x", "1", true);
             l.AddSection("B");
         },
         "A:\r\n----------\r\n  1.1 x: 1\r\n"},
    };
    for (const TRow& row : rows) {
        TLogItem item;
        row.build(item);
        EXPECT_EQ(item.GetText(), row.expected) << row.name;
    }
}

TEST(ReportText, HeaderCases) {
    struct TRow {
        const char* name;
        std::function<void(TTavrinModuleOptions&, TReportInput&)> arrange;
        std::vector<std::string> present, absent;
    };
    // These are static so that the captureless lambdas in the rows can refer to them and the input
    // can point at them.
    static EConvertError plain("Wrong value");
    static EConvertError controls("a\tb\r\nc");
    static EConvertError stopped("Ends here.");
    // "a\tb\r\nc" shows as "a b  c.": the tab becomes one blank, the "\r\n" becomes two, and a
    // full stop is added, while "Ends here." gets none. With the date excluded, Address keeps 2.2
    // and no 2.1 line appears. With all four active-control options off, that section goes and
    // Computer stays number 4. A ten-character Handle caption widens its column, and the handle is
    // zero-padded to ten digits.
    const TRow rows[] = {
        {"defaults in a window program",
         [](TTavrinModuleOptions&, TReportInput&) {},
         {"  2.1 Date", "3.1 Form Class", "2.5 Message: Wrong value.\r\n", "  4.1 Name", "5.4 Language"},
         {}},
        {"no exception date",
         [](TTavrinModuleOptions& o, TReportInput&) { o.SetShowOptions(o.ShowOptions().Exclude(ExcDate)); },
         {"Exception:\r\n", "  2.2 Address"},
         {"2.1 "}},
        {"all four active-control options off",
         [](TTavrinModuleOptions& o, TReportInput&) {
             TShowOptions s = o.ShowOptions();
             s.Exclude(ActCtlsFormClass).Exclude(ActCtlsFormText).Exclude(ActCtlsControlClass);
             o.SetShowOptions(s.Exclude(ActCtlsControlText));
         },
         {"Computer:\r\n", "  4.1 "},
         {"Active Controls", "3.1", "  3.4"}},
        {"address 0",
         [](TTavrinModuleOptions&, TReportInput& in) { in.Address = 0; },
         {"  2.2 Address: \r\n", "  2.3 Module : \r\n"},
         {}},
        {"an object that is no Exception",
         [](TTavrinModuleOptions&, TReportInput& in) { in.ExceptionObject = nullptr; },
         {"2.4 Type   : Unknown exception type.", "2.5 Message: Unknown error message.\r\n"},
         {}},
        {"a tab and a line break",
         [](TTavrinModuleOptions&, TReportInput& in) { in.ExceptionObject = &controls; },
         {"2.5 Message: a b  c.\r\n"},
         {}},
        {"a message that ends in a full stop",
         [](TTavrinModuleOptions&, TReportInput& in) { in.ExceptionObject = &stopped; },
         {"2.5 Message: Ends here.\r\n"},
         {"here.."}},
        {"a focused control's text with a line break",
         [](TTavrinModuleOptions&, TReportInput& in) {
             in.FocusedControlClass = "Edit";
             in.FocusedControlText = "one\r\ntwo";
         },
         {"3.3 Control Class: Edit\r\n", "3.4 Control Text : one  two\r\n"},
         {}},
        {"a Handle caption of 10 characters",
         [](TTavrinModuleOptions& o, TReportInput&) { o.SetCustomizedTexts(mtModules_Handle, "Handle0123"); },
         {"|Handle0123|", "|0000400000|"},
         {"|00400000|"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh copy of the current options, so one row's exclusions do not
        // reach the next.
        TTavrinModuleOptions options(AnsiString(), false);
        options.Assign(CurrentTavrinLogOptions());
        TReportInput input;
        input.ExceptionObject = &plain;
        // An address inside this test program's own code, so the Address and Module fields have a
        // module to name.
        input.Address = AddressOf(reinterpret_cast<void*>(&ExpectSectionsAligned));
        // A day count with a fraction of a day; .5 is noon.
        input.ExceptionTime = 46000.5;
        input.Options = &options;
        input.Modules = TavrinModulesList();
        BuildModulesList();
        row.arrange(options, input);
        TDuplicateValues values;
        // BuildLogBody returns the text, stores it as the current ReportText, and fills values
        // with the fields used to spot a duplicate report.
        const AnsiString text = BuildLogBody(input, values);
        EXPECT_EQ(text, CurrentReportTexts().ReportText);
        // The text must start with the title line, then one blank line, then the Application
        // section.
        EXPECT_EQ(text.find("TavrinLog 4.6.6\r\n\r\nApplication:\r\n"), 0u);
        ExpectSectionsAligned(CurrentReportTexts().HeaderText);
        for (const std::string& s : row.present)
            EXPECT_NE(text.find(s), AnsiString::npos) << s << "\n" << text;
        for (const std::string& s : row.absent)
            EXPECT_EQ(text.find(s), AnsiString::npos) << s << "\n" << text;
        // The duplicate-test values are the header's fields.
        for (const auto& field :
             {std::make_pair("2.2 ", values.Address), std::make_pair("2.3 ", values.Module),
              std::make_pair("2.4 ", values.Type), std::make_pair("2.5 ", values.Message)}) {
            // The line's value after ": " must equal the duplicate-test field exactly, an empty
            // value included.
            const std::string line = LineOf(text, field.first);
            EXPECT_EQ(line.substr(line.find(": ") + 2), std::string(field.second)) << line;
        }
    }
}

TEST(ReportText, DatesAreEnglishWithTheTrueZone) {
    struct TRow {
        int minutes;
        const char* zone;
    };
    // Minutes east of UTC become a sign, hours and minutes: 330 gives +0530, -210 gives -0330, and
    // 0 gives +0000 with a plus sign.
    const TRow rows[] = {{120, "+0200"}, {-300, "-0500"}, {0, "+0000"},  {-600, "-1000"},
                         {330, "+0530"}, {-210, "-0330"}, {345, "+0545"}};
    for (const TRow& row : rows)
        EXPECT_EQ(FormatReportDate(46000.5 + 61.0 / 86400, row.minutes),
                  AnsiString("Tue, 9 Dec 2025 12:01:01 ") + row.zone);
    // A whole day number is midnight and prints as 00:00:00; a zone of 60 minutes prints as +0100.
    EXPECT_EQ(FormatReportDate(45658.0, 60), "Wed, 1 Jan 2025 00:00:00 +0100");
}

TEST(ReportText, MemoryAgreesWithTheHost) {
    std::ifstream meminfo("Z:\\proc\\meminfo");
    ASSERT_TRUE(meminfo.good());
    std::string key;
    long long kb = 0;
    while (meminfo >> key >> kb && key != "MemTotal:") meminfo.ignore(1000, '\n');
    ASSERT_EQ(key, "MemTotal:");
    TTavrinModuleOptions options(AnsiString(), false);
    options.Assign(CurrentTavrinLogOptions());
    TReportInput input;
    input.Options = &options;
    const AnsiString header = BuildLogHeader(input);
    const std::string line = LineOf(header, "4.3 ");
    ASSERT_NE(line.find(" Mb"), std::string::npos) << line;
    // atoll stops at " Mb", so only the leading number counts.
    const long long mb = std::atoll(line.substr(line.find(": ") + 2).c_str());
    // One Mb either way is allowed: 8000000 kB is 7812.5 Mb, so 7812 or 7813 both pass.
    EXPECT_NEAR(double(mb), double(kb) / 1024.0, 1.0) << line;
}

TEST(ReportText, CpuTextWithoutContextOrReadableAddress) {
    TTavrinModuleOptions options(AnsiString(), false);
    options.Assign(CurrentTavrinLogOptions());
    int slots[16] = {};
    const AnsiString text = BuildCPUText(&options, nullptr, 0x10, AddressOf(slots));
    EXPECT_EQ(text,
              "Registers:\r\n-----------------------------\r\n"
              "EAX: ????       EDI: ????    \r\nEBX: ????       ESI: ????    \r\n"
              "ECX: ????       ESP: ????    \r\nEDX: ????       EIP: ????    \r\n\r\n"
              "Stack:               Memory Dump:\r\n------------------   " +
                  AnsiString(75, '-') + "\r\n");
}

namespace {

// The bytes of the program file that are mapped at address.
std::vector<uint8_t> FileBytesAt(uint32_t address, size_t count) {
    // MAX_PATH + 1 and the zero fill keep the path terminated even when GetModuleFileNameA fills
    // all MAX_PATH characters.
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::ifstream file(path, std::ios::binary);
    // The program file is read whole from disk, so the bytes compared are the file's own and not
    // the ones in memory.
    std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    auto* section = IMAGE_FIRST_SECTION(nt);
    // The address becomes an offset from the header's ImageBase. A section matches only if all
    // count bytes lie within its raw data: for example, offset 0x1234 in a section at 0x1000 with
    // raw data at 0x400 is read from file offset 0x634.
    const uint32_t rva = address - nt->OptionalHeader.ImageBase;
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if (rva >= section->VirtualAddress &&
            rva + count <= section->VirtualAddress + section->SizeOfRawData) {
            const size_t at = section->PointerToRawData + (rva - section->VirtualAddress);
            return std::vector<uint8_t>(image.begin() + long(at), image.begin() + long(at + count));
        }
    // When no section covers the range the result is empty, which the caller's size check catches.
    return {};
}

}  // namespace

TEST(ReportText, TheDumpShowsTheCodeBytesOfTheFileAndTheSlotsOfTheCopy) {
    TTavrinModuleOptions options(AnsiString(), false);
    options.Assign(CurrentTavrinLogOptions());
    CONTEXT context{};
    context.Eax = 0x12345678;
    context.Eip = 0xCAFEBABE;
    uint32_t live[16] = {}, copy[16];
    for (uint32_t i = 0; i < 16; ++i) copy[i] = 0xA0000000u + i;
    const uint32_t code = AddressOf(reinterpret_cast<void*>(&FileBytesAt));
    // The stack column reads the copy but prints the live array's addresses, so each row shows
    // A0000000+i at live+i although live holds zeros.
    const AnsiString text =
        BuildCPUText(&options, &context, code, AddressOf(live), reinterpret_cast<const uint8_t*>(copy),
                     AddressOf(live), sizeof copy);
    // With a context, registers print as zero-filled hex, so EDI 0 shows as 00000000.
    EXPECT_NE(text.find("EAX: 12345678   EDI: 00000000\r\n"), AnsiString::npos) << text;
    EXPECT_NE(text.find("EIP: CAFEBABE\r\n"), AnsiString::npos) << text;
    const std::vector<uint8_t> file = FileBytesAt(code, 256);
    ASSERT_EQ(file.size(), 256u);
    const std::vector<std::string> lines = Lines(text);
    // Nine lines come before the dump: the heading, its dashes, four register lines, a blank line,
    // the column headings and their dashes. Then follow 16 rows, each one stack slot beside 16
    // code bytes.
    ASSERT_EQ(lines.size(), 9u + 16u) << text;
    for (int i = 0; i < 16; ++i) {
        const std::string& row = lines[9 + i];
        // Row layout: slot address, ": ", slot value, three blanks, code address, ": ", sixteen
        // hex bytes each followed by a blank, one more blank, then the bytes as characters, with
        // any byte outside 32..126 shown as '.'.
        std::string expected = std::string(IntToHex(AddressOf(live + i), 8)) + ": " +
                               std::string(IntToHex(0xA0000000u + i, 8)) + "   " +
                               std::string(IntToHex(code + 16 * i, 8)) + ": ";
        std::string chars;
        for (int k = 0; k < 16; ++k) {
            const uint8_t b = file[16 * i + k];
            expected += std::string(IntToHex(unsigned(b), 2)) + " ";
            chars += b < 32 || b > 126 ? '.' : char(b);
        }
        // The code bytes read from memory must match the file bytes at the same place.
        EXPECT_EQ(row, expected + " " + chars);
    }
}

TEST(CommandLine, ParametersSplitAsTheRunTimeSplitsThem) {
    struct TRow {
        const char* line;
        std::vector<std::string> parameters;
    };
    // The program name is not counted, quoted or not. Runs of blanks and tabs separate parameters.
    // Quotes inside a word join it with what follows, so a"b c"d is ab cd, and "" is an empty
    // parameter.
    const TRow rows[] = {
        {"prog.exe", {}},
        {"prog.exe one \"two words\"", {"one", "two words"}},
        {"\"C:\\a b\\prog.exe\"   x\t y", {"x", "y"}},
        {"prog a\"b c\"d \"\"", {"ab cd", ""}},
    };
    for (const TRow& row : rows) {
        // Parameters are numbered from 1.
        ASSERT_EQ(ParamCountOf(row.line), int(row.parameters.size())) << row.line;
        for (size_t i = 0; i < row.parameters.size(); ++i)
            EXPECT_EQ(ParamStrOf(row.line, int(i + 1)), row.parameters[i]) << row.line;
    }
}

TEST(ReportText, TheStepsToReproduceAreAppendedOnlyWhenTheyBelong) {
    TTavrinModuleOptions options(AnsiString(), false);
    options.Assign(CurrentTavrinLogOptions());
    options.SetLogOptions(TLogOptions{loAppendReproduceText});
    // The appended block is a line break, "Request:", 40 dashes and the user's text.
    const AnsiString block = "\r\nRequest:\r\n" + AnsiString(40, '-') + "\r\nClicked twice.";
    // The block is appended only with loAppendReproduceText set, for a report that is not a
    // duplicate, and with text typed; each following call takes away one of these.
    EXPECT_EQ(WithReproduceText("report", &options, false, "Clicked twice."), "report" + block);
    EXPECT_EQ(WithReproduceText("report", &options, true, "Clicked twice."), "report") << "a duplicate";
    EXPECT_EQ(WithReproduceText("report", &options, false, ""), "report") << "nothing typed";
    options.SetLogOptions(TLogOptions{});
    EXPECT_EQ(WithReproduceText("report", &options, false, "Clicked twice."), "report") << "the option off";
}

namespace {

// What the log and the mail steps were given.
AnsiString savedText, mailedText;
int saveCalls = 0;
// The stubs record their input and report success; saveCalls lets a row check that the log was
// saved once or not at all.
bool SaveText(const AnsiString&, const AnsiString& text, int, bool) {
    ++saveCalls;
    savedText = text;
    return true;
}
bool MailText(const TReportInput&, const AnsiString& text, bool) {
    mailedText = text;
    return true;
}

AnsiString ClipboardText() {
    if (!OpenClipboard(nullptr)) return "(no clipboard)";
    HANDLE data = GetClipboardData(CF_TEXT);
    // CF_TEXT data is a global memory block; it is locked to read it and unlocked before the
    // clipboard is closed.
    AnsiString text = data ? static_cast<const char*>(GlobalLock(data)) : "";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    return text;
}

size_t Occurrences(const AnsiString& text, const AnsiString& part) {
    size_t n = 0;
    // The search restarts one past each match, so overlapping matches are counted too.
    for (size_t at = text.find(part); at != AnsiString::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// The log, the clipboard and the mail all get the report with the user's
// steps to reproduce, once, whether the report is saved or not.
TEST_F(ReporterTest, TheStepsToReproduceReachTheLogTheClipboardAndTheMailOnce) {
    struct TRow {
        const char* name;
        bool saveLog, appendOption;
    };
    const TRow rows[] = {
        {"saved to the log", true, true},
        {"not saved", false, true},
        {"the option off", true, false},
    };
    TForm* form = new TForm(Application);
    form->Show();
    // The log and mail steps are replaced by the stubs, so their input can be read back.
    ReportSteps.SaveLog = SaveText;
    ReportSteps.SendReportMail = MailText;
    const AnsiString block =
        "\r\nRequest:\r\n" + AnsiString(40, '-') + "\r\nPressed the button twice.";  // the recorded request
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh recording that asks to send and to copy to the clipboard.
        Recording() = TStepRecording();
        Recording().Choices.Send = true;
        Recording().Choices.CopyToClipboard = true;
        savedText = mailedText = "";
        saveCalls = 0;
        // Each row sets every option it depends on, since the options persist from one row to the
        // next.
        Options()->SetSaveLogFile(row.saveLog);
        Options()->SetLogOptions(row.appendOption ? TLogOptions{loAppendReproduceText} : TLogOptions{});
        Options()->SetEMailSendOptions(esoSMTPClient);
        Options()->SetShowExceptionDialog(true);
        EConvertError e("joined");
        // ExceptionManager runs on another thread, and RunInThread must return true before any
        // check.
        ASSERT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }));
        // The expected text is built after the run from the recording it filled: the report alone,
        // plus the block only when the option is on.
        const AnsiString expected = Recording().Text + (row.appendOption ? block : AnsiString());
        ASSERT_FALSE(Recording().Text.empty());
        // The log is saved once when asked and not at all otherwise; the mail, the clipboard and
        // the send text get the same text either way.
        EXPECT_EQ(saveCalls, row.saveLog ? 1 : 0);
        if (row.saveLog) {
            EXPECT_EQ(savedText, expected) << "the log";
        }
        EXPECT_EQ(mailedText, expected) << "the mail";
        EXPECT_EQ(ClipboardText(), expected) << "the clipboard";
        EXPECT_EQ(CurrentReportTexts().SendText, expected) << "the send text";
        // When appended, the steps appear exactly once in the mail, not twice.
        EXPECT_EQ(Occurrences(mailedText, "Pressed the button twice."), row.appendOption ? 1u : 0u);
    }
    form->Free();
}

namespace {

bool DialogThrows(const TReportInput&, const AnsiString&, TDialogChoices&) {
    // Throws from inside the dialog step; the row expects this message recorded behind "[GUI] ".
    throw EConvertError("'640.5' is not a valid integer value");
}
// Fails without giving a reason, so the row expects the general "GUI" message.
bool DialogFails(const TReportInput&, const AnsiString&, TDialogChoices&) { return false; }
bool DialogSaysWhy(const TReportInput&, const AnsiString&, TDialogChoices&) {
    // The warning set here before returning false is expected to stay the last error instead of
    // the general one.
    ReportWarning(eeShowError, "Cannot show the DialogBox window.");
    return false;
}

}  // namespace

// A dialog that fails is named "GUI" with the failure's own message; a
// dialog that said why keeps its words.
TEST_F(ReporterTest, AFailedDialogIsRecordedWithItsOwnMessage) {
    struct TRow {
        const char* name;
        bool (*dialog)(const TReportInput&, const AnsiString&, TDialogChoices&);
        const char* warning;
    };
    const TRow rows[] = {
        {"an exception in the dialog", DialogThrows, "[GUI] '640.5' is not a valid integer value"},
        {"no dialog, no reason", DialogFails, "General 'GUI' error."},
        {"the dialog's own warning", DialogSaysWhy, "Cannot show the DialogBox window."},
    };
    // Saving is off so that the rows differ only in the dialog step.
    Options()->SetSaveLogFile(false);
    Options()->SetShowExceptionDialog(true);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        ReportSteps.RunExceptionDialog = row.dialog;
        EConvertError e("shown badly");
        ASSERT_TRUE(RunInThread([&] { ExceptionManager(&e, 0, rtUnknown); }));
        // Every row must leave the error code eeShowError, with the message its row names.
        EXPECT_EQ(GetLastTavrinLogErrorCode(), eeShowError);
        EXPECT_EQ(GetLastTavrinLogErrorMsg(), row.warning);
    }
}
