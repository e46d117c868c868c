// save_bench: what loading a large description file and saving its Custom
// tunings back cost. The file holds the given number of "tuning.N" sections
// and one instrument with six Custom notes for every ten of them; every
// Custom note is changed before the save.
//
//   save_bench [sections] [folder]
//
// The file is written into folder (by default the system's temporary folder)
// and removed afterwards.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Instruments.h"
#include "vcl/SysUtils.h"

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

std::string DescriptionText(int sections) {
    const char* const Notes[] = {"E2", "A2", "D3", "G3", "B3", "E4"};
    std::string text = "[common]\r\nstrings=6\r\n";
    for (int k = 1; k <= sections / 10 + 1; ++k) {
        text += "[desc." + IntToStr(k) + "]\r\nname=Instrument " + IntToStr(k) + "\r\n";
        for (int i = 1; i <= 6; ++i) text += "custom." + IntToStr(i) + "=" + Notes[i - 1] + "\r\n";
    }
    for (int k = 1; k <= sections; ++k) {
        text += "[tuning." + IntToStr(k) + "]\r\nname=Tuning " + IntToStr(k) + "\r\n";
        for (int i = 1; i <= 6; ++i) text += "string." + IntToStr(i) + "=" + Notes[i - 1] + "\r\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int sections = argc > 1 ? std::atoi(argv[1]) : 3000;
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    const AnsiString folder = IncludeTrailingBackslash(argc > 2 ? AnsiString(argv[2]) : AnsiString(temp));
    if (sections < 1) {
        std::fprintf(stderr, "usage: save_bench [sections] [folder]\n");
        return 2;
    }
    const AnsiString path = folder + Format("save_bench_%u.txt", {unsigned(GetCurrentProcessId())});
    const std::string text = DescriptionText(sections);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "save_bench: cannot write %s\n", path.c_str());
        return 1;
    }

    LARGE_INTEGER frequency, t0, t1, t2;
    QueryPerformanceFrequency(&frequency);
    CInstrumentList list;
    QueryPerformanceCounter(&t0);
    list.loadDescription(path);
    QueryPerformanceCounter(&t1);
    for (int i = 0; i < list.getCount(); ++i) {
        CTuning* custom = list.getInstrument(i)->getCustomTuning();
        for (int n = 0; n < custom->notes.Count(); ++n) custom->notes.SetStrings(n, "F#" + IntToStr(n + 2));
    }
    const bool saved = list.saveCustomTunings();
    QueryPerformanceCounter(&t2);
    DeleteFileA(path.c_str());
    std::printf("%d tuning sections, %d instruments, %u bytes: load %.3f s, save %.3f s%s\n", sections,
                list.getCount(), unsigned(text.size()), Seconds(t0, t1, frequency),
                Seconds(t1, t2, frequency), saved ? "" : " (save failed)");
    return saved ? 0 : 1;
}
