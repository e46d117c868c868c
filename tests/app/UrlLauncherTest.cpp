// The web-page launcher, for real: a probe program is registered for the
// test's duration as the open command of web pages (".htm") and of the
// product page's protocol, and each mode must start it with the expected
// command line. The registry is restored afterwards.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/UrlLauncher.h"
#include "tests/app/TunerFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"

namespace {

// Splits text at newlines and keeps only non-empty lines, so a trailing newline or a blank line in
// the launch log is never counted as a run.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Default values of HKEY_CLASSES_ROOT keys set for a test and put back
// (or the keys removed) when it ends.
class TClassesOverride {
public:
    // Undoes the Set calls in reverse order, so a later Set on a path that an earlier one also
    // touched is undone first. A key that did not exist loses its whole created subtree through
    // SHDeleteKeyA. A key that existed gets its old default value back, or loses the default value
    // if it had none.
    ~TClassesOverride() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (!it->existed) {
                SHDeleteKeyA(HKEY_CLASSES_ROOT, it->created.c_str());
                continue;
            }
            HKEY key = nullptr;
            // A key that cannot be opened for writing is skipped, because a destructor has no way
            // to report the failure.
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, it->key.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
                continue;
            TRegistryKey owner(key);
            // The size counts the terminating null, as REG_SZ data includes it; the same holds in
            // Set.
            if (it->hadValue)
                RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(it->value.c_str()),
                               static_cast<DWORD>(it->value.size() + 1));
            else
                RegDeleteValueA(key, nullptr);
        }
    }
    // The old state is pushed before the key is created or written. If either ASSERT then returns
    // early, the destructor still removes or restores whatever was partly made.
    void Set(const std::string& path, const std::string& value) {
        TSaved saved;
        saved.key = path;
        // The first key of the path that does not exist yet: all of it
        // goes at the end.
        for (size_t end = 0; end != std::string::npos;) {
            // Each pass widens the prefix by one backslash-separated key. For
            // "TunerProbe.htm\shell\open\command" the passes probe "TunerProbe.htm", then
            // "...\shell", then "...\open", then the whole path once find gives npos. ".htm" takes
            // one pass.
            end = path.find('\\', end + 1);
            const std::string part = path.substr(0, end);
            HKEY probe = nullptr;
            if (RegOpenKeyExA(HKEY_CLASSES_ROOT, part.c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS) {
                saved.created = part;
                break;
            }
            RegCloseKey(probe);
        }
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            TRegistryKey owner(key);
            saved.existed = true;
            // The buffer is zeroed so that saved.value comes out empty when the query fails.
            char buffer[4096] = {};
            DWORD size = sizeof buffer;
            saved.hadValue = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                                              &size) == ERROR_SUCCESS;
            saved.value = buffer;
        }
        saved_.push_back(saved);
        // RegCreateKeyExA opens the key if it exists and otherwise creates it along with any
        // missing parent keys.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS)
            << path;
        TRegistryKey owner(key);
        ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
    }

private:
    // existed says whether the full path could be opened before Set, and hadValue whether it then
    // had a default value. created is only used when existed is false.
    struct TSaved {
        std::string key;
        std::string created;  // the first key that the test made
        bool existed = false;
        bool hadValue = false;
        std::string value;
    };
    std::vector<TSaved> saved_;
};

TEST(UrlLauncher, ARegisteredCommandIsSplitAfterItsProgram) {
    // The 600-character folder and the 1000-character parameters push the command past MAX_PATH
    // (260).
    const std::string longFolder(600, 'f');
    const std::string longParameters = "--a " + std::string(1000, 'p') + " \"%1\"";
    struct TCase {
        std::string registered, command, parameters;
    };
    // Expected splits: a quoted program ends at its closing quote. An unquoted one ends at the
    // first .exe, .com or .bat ending that closes a path component, in any case. ".exe.d" inside a
    // folder name does not end it. Extra spaces before the parameters are dropped. Text without
    // such an ending is all command and no parameters.
    const std::vector<TCase> cases = {
        {"\"C:\\Program Files\\Probe\\probe.exe\" -url \"%1\"", "C:\\Program Files\\Probe\\probe.exe",
         "-url \"%1\""},
        {"C:\\x\\b.EXE %1", "C:\\x\\b.EXE", "%1"},
        {"c:\\a.exe.d\\run.bat", "c:\\a.exe.d\\run.bat", ""},
        {"C:\\tools\\start.Com   --new \"%1\"", "C:\\tools\\start.Com", "--new \"%1\""},
        {"winebrowser \"%1\"", "winebrowser \"%1\"", ""},
        {"C:\\" + longFolder + "\\b.exe " + longParameters, "C:\\" + longFolder + "\\b.exe", longParameters},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.registered.substr(0, 60));
        AnsiString command, parameters;
        USdkUrlLauncher::splitBrowserCommand(c.registered.c_str(), command, parameters);
        EXPECT_EQ(command, c.command.c_str());
        EXPECT_EQ(parameters, c.parameters.c_str());
    }
}

TEST(UrlLauncher, TheAddressGoesInPlaceOfTheFirstPercentOneOrAtTheEnd) {
    const std::string longUrl = "https://example.org/" + std::string(2000, 'u');
    struct TCase {
        std::string parameters, url, built;
    };
    // Only the first %1 is replaced ("%1 %1" gives "x %1"). Parameters without %1 get a space and
    // the quoted address appended, so empty parameters give a leading space.
    const std::vector<TCase> cases = {
        {"-url \"%1\"", "https://example.org/a", "-url \"https://example.org/a\""},
        {"", "https://example.org/a", " \"https://example.org/a\""},
        {"-new", "x", "-new \"x\""},
        {"%1 %1", "x", "x %1"},
        {"%1", longUrl, longUrl},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(USdkUrlLauncher::buildBrowserCommand(c.parameters.c_str(), c.url.c_str()), c.built.c_str());
    }
}

// The probe, copied into a folder of the test, registered for ".htm" and
// for the product page's protocol.
class TProbeBrowser {
public:
    TProbeBrowser() {
        // The probe is built next to the test executable and copied into the test's own folder,
        // where launches.txt is then read.
        const AnsiString built = ExtractFilePath(Application->ExeName()) + "launch_probe.exe";
        probe_ = folder_.File("launch_probe.exe");
        EXPECT_TRUE(CopyFileA(built.c_str(), probe_.c_str(), FALSE));
        const std::string command = "\"" + std::string(probe_.c_str()) + "\" -url \"%1\"";
        // ".htm" is pointed at the class TunerProbe.htm, and that class's open command and the
        // https open command both run the probe with -url "%1".
        registry_.Set(".htm", "TunerProbe.htm");
        registry_.Set("TunerProbe.htm\\shell\\open\\command", command);
        registry_.Set("https\\shell\\open\\command", command);
    }
    const AnsiString& Probe() const { return probe_; }
    // Each non-empty line of launches.txt counts as one run, and each run's line is expected to
    // hold its command line.
    std::vector<std::string> Launches() const { return Lines(ReadFileText(folder_.File("launches.txt"))); }
    // Waits until the probe ran count times in all, at most limitMs.
    bool WaitLaunches(size_t count, DWORD limitMs = 20000) const {
        return PumpPollUntil([&] { return Launches().size() >= count; }, limitMs);
    }

private:
    // Members are destroyed in reverse order, so registry_ is restored before folder_ and the
    // probe copy in it go away.
    TTempFolder folder_;
    AnsiString probe_;
    TClassesOverride registry_;
};

TEST(UrlLauncher, EachModeStartsTheRegisteredBrowser) {
    TProbeBrowser browser;
    AnsiString command, parameters;
    ASSERT_TRUE(USdkUrlLauncher::findBrowser(command, parameters));
    EXPECT_EQ(command, browser.Probe());
    EXPECT_EQ(parameters, "-url \"%1\"");

    const std::string url = ProductPageUrl;
    struct TCase {
        int mode;
        const char* how;
    };
    size_t launches = 0;
    for (const TCase& c :
         {TCase{2, "the address through the shell"}, TCase{1, "the browser through the shell"},
          TCase{3, "the browser as a process"}, TCase{0, "the browser through WinExec"}}) {
        SCOPED_TRACE(c.how);
        new USdkUrlLauncher(nullptr, static_cast<int16_t>(c.mode), url.c_str());
        // After the k-th mode at least k runs must be logged, and the newest line belongs to this
        // mode.
        ASSERT_TRUE(browser.WaitLaunches(++launches)) << "the probe did not start";
        const std::string line = browser.Launches().back();
        EXPECT_NE(line.find("launch_probe.exe"), std::string::npos) << line;
        EXPECT_NE(line.find("-url \"" + url + "\""), std::string::npos) << line;
    }
}

// Two double-clicks in a row must each start the probe; neither may be dropped as a repeat of the
// other.
TEST(UrlLauncher, TwoQuickLogoClicksGiveTwoLaunches) {
    TProbeBrowser browser;
    TTunerFolder folder;
    TTunerWindow window(folder);
    window->imgLogoDblClick(window->imgLogo);
    window->imgLogoDblClick(window->imgLogo);
    EXPECT_TRUE(browser.WaitLaunches(2));
    for (const std::string& line : browser.Launches())
        EXPECT_NE(line.find(ProductPageUrl), std::string::npos);
    // The window is closed while the probe registration is still in place, before browser's
    // destructor restores the registry.
    window.CloseAndDestroy();
}

}  // namespace
