// ModulePath: the paths the system gives in UTF-16 as the class library's
// ANSI file functions reach them, on a real temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "tests/vcl/TextTestSupport.h"
#include "vcl/CommandLine.h"
#include "vcl/Forms.h"
#include "vcl/ModulePath.h"
#include "vcl/SysUtils.h"

namespace {

// Paths the system gives in UTF-16 as the ANSI functions reach them: as
// they are when they can be, else in their short form, and never cut.
TEST(ModulePath, PathsReachTheirFilesOrStayWhole) {
    TTempFolder tmp;
    const std::wstring base = WidePath(tmp).substr(4);
    EXPECT_EQ(tmp.File("plain"), ReachablePath(base + L"plain")) << "a path the code page holds";

    ASSERT_TRUE(CreateDirectoryW((WidePath(tmp) + CyrillicName).c_str(), nullptr));
    const AnsiString cyrillic = ReachablePath(base + CyrillicName);
    EXPECT_EQ(AnsiString::npos, cyrillic.find('?')) << cyrillic.c_str();
    EXPECT_TRUE(DirectoryExists(cyrillic)) << cyrillic.c_str();

    // Three folders of 100 characters each: beyond MAX_PATH.
    std::wstring deep = base;
    for (wchar_t c : {L'a', L'b', L'c'}) {
        deep += std::wstring(100, c) + L"\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
    }
    // A file not yet made, beside which the folder's short form leads.
    const AnsiString reached = ReachablePath(deep + L"file.txt");
    EXPECT_LT(reached.size(), static_cast<size_t>(MAX_PATH)) << reached.c_str();
    EXPECT_EQ("file.txt", ExtractFileName(reached)) << "the name as it is";
    {
        const TKernelHandle file(CreateFileW((L"\\\\?\\" + deep + L"file.txt").c_str(), GENERIC_WRITE, 0,
                                             nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file);
    }
    EXPECT_TRUE(FileExists(reached)) << reached.c_str();
    // A folder that does not exist has no short form: the whole path.
    const std::wstring missing = deep + std::wstring(100, L'd') + L"\\file.txt";
    AnsiString whole;
    for (wchar_t c : missing) whole += static_cast<char>(c);
    EXPECT_EQ(whole, ReachablePath(missing));

    // The program's own path, as the system gives it.
    std::wstring module(32768, L'\0');
    module.resize(GetModuleFileNameW(nullptr, &module[0], static_cast<DWORD>(module.size())));
    EXPECT_EQ(ReachablePath(module), Application->ExeName());
    EXPECT_EQ(ReachablePath(module), ParamStr(0));
}

}  // namespace
