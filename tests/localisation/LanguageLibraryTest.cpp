// The language-library reader over fixture libraries built from the scripts
// in fixtures/, and the escaping of resource-script texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "localisation/LanguageLibrary.h"
#include "vcl/SysUtils.h"

namespace {

// A fixture library beside the test program (missing.dll does not exist).
AnsiString fixture(const char* name) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return ExtractFilePath(exe) + "localisation-fixtures\\" + name;
}

bool isLoaded(const char* name) { return GetModuleHandleA(fixture(name).c_str()) != nullptr; }

const AnsiString Key0 = "frmDemo->btnQuit->Caption";
const AnsiString Key1 = "frmDemo->lstItems->Items";
const AnsiString Long300 = [] {
    AnsiString text;
    for (int i = 0; i < 30; ++i) text += "0123456789";
    return text;
}();

// Every test starts and ends without a reader, so that ZEMLGlobal and the
// shared library state belong to the test alone.
class LanguageLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(nullptr, ZEMLGlobal); }
    void TearDown() override { EXPECT_EQ(nullptr, ZEMLGlobal); }
};

struct TComponentText {
    int result;
    AnsiString key, text;
};

TComponentText componentText(const CLocalizedTextResources& reader, int k) {
    TComponentText answer;
    answer.result = reader.getComponentResource(k, answer.key, answer.text);
    return answer;
}

void expectComponentText(const CLocalizedTextResources& reader, int k, const TComponentText& expected) {
    TComponentText answer = componentText(reader, k);
    EXPECT_EQ(expected.result, answer.result) << "component text " << k;
    EXPECT_EQ(expected.key, answer.key) << "component text " << k;
    EXPECT_EQ(expected.text, answer.text) << "component text " << k;
}

// What a reader answers right after loading a library (each loaded after
// two-languages.dll, so nothing of a library loaded before may survive).
struct TLoadCase {
    const char* library;
    int languageCount;
    int language;
    const char* code0;
    const char* name0;
    int componentCount;
    TComponentText text0;
    const char* standard0;  // getStdResource(0, "Loop")
};

const TLoadCase LoadCases[] = {
    {"two-languages.dll", 2, 1, "en", "English", 2, {0, Key0, "Quitter"}, "Espace pour jouer"},
    // Numbers read, but no text queries: component texts fail after the key.
    {"no-entry3.dll", 2, 1, "", "default", 2, {-1, Key0, ""}, "Loop"},
    // No integer queries: not a language library.
    {"no-entry2.dll", -1, -1, "", "default", -1, {-1, "", ""}, "Loop"},
    {"no-underscore.dll", -1, -1, "", "default", -1, {-1, "", ""}, "Loop"},
    {"missing.dll", -1, -1, "", "default", -1, {-1, "", ""}, "Loop"},
};

void PrintTo(const TLoadCase& c, std::ostream* out) { *out << c.library; }

class LanguageLibraryLoadTest : public LanguageLibraryTest,
                                public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(LanguageLibraryLoadTest, AnswersAfterLoading) {
    const TLoadCase& c = GetParam();
    {
        CLocalizedTextResources reader;
        reader.loadLanguageLibrary(fixture("two-languages.dll"));
        ASSERT_EQ(2, reader.getLanguageCount());
        reader.loadLanguageLibrary(fixture(c.library));
        EXPECT_EQ(c.languageCount, reader.getLanguageCount());
        EXPECT_EQ(c.language, reader.getLanguage());
        EXPECT_EQ(c.code0, reader.getLanguageCode(0));
        EXPECT_EQ(c.name0, reader.getLanguageName(0));
        EXPECT_EQ(c.componentCount, reader.getComponentCount());
        expectComponentText(reader, 0, c.text0);
        EXPECT_EQ(c.standard0, reader.getStdResource(0, "Loop"));
        EXPECT_EQ(c.languageCount > 0, reader.setLanguage(0));
        // A module that is no language library is not kept.
        EXPECT_EQ(c.languageCount > 0, isLoaded(c.library));
        if (AnsiString(c.library) != "two-languages.dll") {
            EXPECT_FALSE(isLoaded("two-languages.dll"));
        }
    }
    EXPECT_FALSE(isLoaded(c.library));
}

INSTANTIATE_TEST_SUITE_P(Libraries, LanguageLibraryLoadTest, ::testing::ValuesIn(LoadCases),
                         [](const ::testing::TestParamInfo<TLoadCase>& info) {
                             AnsiString name = info.param.library;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST_F(LanguageLibraryTest, WithoutALibraryEveryAnswerIsADefault) {
    CLocalizedTextResources reader;
    EXPECT_EQ(&reader, ZEMLGlobal);
    EXPECT_EQ(-1, reader.getLanguage());
    EXPECT_EQ(-1, reader.getLanguageCount());
    EXPECT_EQ("default", reader.getLanguageName(0));
    EXPECT_FALSE(reader.setLanguage(0));
    EXPECT_FALSE(reader.setLanguage(-1));
    for (int n : {-1, 0, 7, 70000}) EXPECT_EQ("Loop", ZEMLGlobal->getStdResource(n, "Loop")) << n;
    expectComponentText(reader, 0, {-1, "", ""});
}

TEST_F(LanguageLibraryTest, LanguagesAndTheirTexts) {
    CLocalizedTextResources reader;
    reader.loadLanguageLibrary(fixture("two-languages.dll"));
    EXPECT_EQ(1, reader.getLanguage());  // the library's default
    EXPECT_FALSE(reader.setLanguage(2));
    EXPECT_EQ(1, reader.getLanguage());
    EXPECT_FALSE(reader.setLanguage(-1));
    EXPECT_EQ(1, reader.getLanguage());

    EXPECT_EQ("fr", reader.getLanguageCode(1));
    EXPECT_EQ(
        "Fran\xe7"
        "ais",
        reader.getLanguageName(1));  // code page 1252, as the script holds it
    // Languages the header does not count are answered null, although the
    // library holds their descriptors.
    EXPECT_EQ("", reader.getLanguageCode(2));
    EXPECT_EQ("", reader.getLanguageCode(-1));

    // Standard string n of language L is string A(L) + C + n; the two areas
    // start at 1000 and 3000.
    struct TStandardCase {
        int language, n;
        AnsiString expected;
    };
    const TStandardCase standards[] = {
        {1, 0, "Espace pour jouer"},
        {1, 1, "Boucle"},
        {1, 2, "dflt"},  // empty in the library
        {1, 3, "dflt"},  // missing
        {0, 0, "Space to play"},
        {0, 1, "Loop"},
        {0, 2, Long300.substr(0, 254)},
    };
    for (const TStandardCase& c : standards) {
        ASSERT_TRUE(reader.setLanguage(c.language));
        EXPECT_EQ(c.expected, reader.getStdResource(c.n, "dflt"))
            << "language " << c.language << ", standard string " << c.n;
    }

    ASSERT_TRUE(reader.setLanguage(0));
    expectComponentText(reader, 0, {0, Key0, "Quit"});
    expectComponentText(reader, 1, {0, Key1, "one two"});
    expectComponentText(reader, 2, {-1, "", ""});  // no key
    ASSERT_TRUE(reader.setLanguage(1));
    expectComponentText(reader, 0, {0, Key0, "Quitter"});
    expectComponentText(reader, 1, {-1, Key1, ""});  // key found, text missing in this language
}

TEST_F(LanguageLibraryTest, AreaStartsAreReadAsDecimalsAndCheckedBeforeUse) {
    CLocalizedTextResources reader;
    reader.loadLanguageLibrary(fixture("odd-areas.dll"));
    ASSERT_EQ(6, reader.getLanguageCount());
    EXPECT_EQ(2, reader.getComponentCount());
    // The library's default (6) names no language: none is current, and
    // every text answers its default rather than the one at C + n - 1.
    EXPECT_EQ(-1, reader.getLanguage());
    EXPECT_EQ("dflt", reader.getStdResource(0, "dflt"));
    expectComponentText(reader, 0, {-1, "frmOdd->lblA->Caption", ""});

    struct TAreaCase {
        int language;
        const char* note;
        const char* text0;  // component text 0, or null when it fails
        const char* standard0;
        const char* standard1;
    };
    const TAreaCase cases[] = {
        {0, "no area start", nullptr, "dflt", "dflt"},
        {1, "negative area start", nullptr, "dflt", "dflt"},
        {2, "area start beyond an int", nullptr, "dflt", "dflt"},
        {3, "area at the last ids", "last A", "last standard 0", "dflt"},
        {4, "blanks, sign and trailing text", "loose A", "loose standard 0", "loose standard 1"},
        {5, "no digits read as 0", "6", "0", "2"},  // ids 0.. hold the header
    };
    for (const TAreaCase& c : cases) {
        SCOPED_TRACE(c.note);
        ASSERT_TRUE(reader.setLanguage(c.language));
        if (c.text0)
            expectComponentText(reader, 0, {0, "frmOdd->lblA->Caption", c.text0});
        else
            expectComponentText(reader, 0, {-1, "frmOdd->lblA->Caption", ""});
        EXPECT_EQ(c.standard0, reader.getStdResource(0, "dflt"));
        EXPECT_EQ(c.standard1, reader.getStdResource(1, "dflt"));
    }
}

// Libraries built from fixtures/stated-counts.rc, whose headers state the
// counts that the build gives them. One that states more languages,
// component texts or keys than the 16-bit string ids or its own records
// hold is damaged: it is not kept, and every answer is a default, as
// without a library. stated-fits holds its keys at the last two ids.
TEST_F(LanguageLibraryTest, ALibraryStatingMoreThanItHoldsIsTakenForDamaged) {
    const struct {
        const char* library;
        bool usable;
    } cases[] = {
        {"stated-fits.dll", true},
        {"languages-beyond-ids.dll", false},
        {"texts-beyond-ids.dll", false},
        {"keys-beyond-ids.dll", false},
        {"languages-beyond-records.dll", false},
        {"texts-beyond-records.dll", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        CLocalizedTextResources reader;
        reader.loadLanguageLibrary(fixture(c.library));
        EXPECT_EQ(c.usable, isLoaded(c.library));
        EXPECT_EQ(c.usable ? 2 : -1, reader.getLanguageCount());
        EXPECT_EQ(c.usable ? 0 : -1, reader.getLanguage());
        EXPECT_EQ(c.usable ? 2 : -1, reader.getComponentCount());
        EXPECT_EQ(c.usable ? "English" : "default", reader.getLanguageName(0));
        EXPECT_EQ(c.usable ? "Loop (stated)" : "Loop", reader.getStdResource(0, "Loop"));
        if (c.usable)
            expectComponentText(reader, 0, {0, "frmLocMain->lblTitle->Caption", "Title (stated)"});
        else
            expectComponentText(reader, 0, {-1, "", ""});
    }
}

TEST_F(LanguageLibraryTest, TheFirstInstanceIsTheGlobalOne) {
    auto first = std::make_unique<CLocalizedTextResources>();
    auto second = std::make_unique<CLocalizedTextResources>();
    EXPECT_EQ(first.get(), ZEMLGlobal);
    second.reset();
    EXPECT_EQ(first.get(), ZEMLGlobal);
    first.reset();
    EXPECT_EQ(nullptr, ZEMLGlobal);
    CLocalizedTextResources third;
    EXPECT_EQ(&third, ZEMLGlobal);
}

// The library and its entry points are shared; destroying any instance
// unloads it, and the others then answer defaults instead of calling into
// the unloaded module.
TEST_F(LanguageLibraryTest, AnInstanceDestroyedUnloadsTheLibraryForAll) {
    CLocalizedTextResources first;
    first.loadLanguageLibrary(fixture("two-languages.dll"));
    ASSERT_EQ("Espace pour jouer", ZEMLGlobal->getStdResource(0, "Space"));
    {
        CLocalizedTextResources second;
        EXPECT_EQ("fr", second.getLanguageCode(1));  // the same library
    }
    EXPECT_FALSE(isLoaded("two-languages.dll"));
    EXPECT_EQ("Space", ZEMLGlobal->getStdResource(0, "Space"));
    EXPECT_EQ("", first.getLanguageCode(0));
    EXPECT_EQ("default", first.getLanguageName(0));
    EXPECT_EQ(-1, first.getComponentCount());
    expectComponentText(first, 0, {-1, "", ""});
    // Loading again brings everything back.
    first.loadLanguageLibrary(fixture("two-languages.dll"));
    EXPECT_EQ("Espace pour jouer", first.getStdResource(0, "Space"));
}

// escapeText and unescapeText.
struct TEscapeCase {
    const char* note;
    AnsiString text;
    AnsiString escaped;
    AnsiString unescaped;  // unescapeText(escaped)
};

const TEscapeCase EscapeCases[] = {
    {"line feed and quotes", "Then\nsay \"hello\"", "Then\\nsay \\\"hello\\\"", "Then\nsay \"hello\""},
    {"carriage return, line feed, tab", "a\r\nb\tc", "a\\r\\nb\\tc", "a\r\nb\tc"},
    // A backslash before n (a folder path) is kept, but reads back as a line feed.
    {"backslash n", "C:\\new", "C:\\new", "C:\new"},
    // Backslashes are not doubled: a backslash-quote gains one more backslash,
    // and reading back takes both, since each replacement is searched anew.
    {"backslash before a quote", "a\\\"b", "a\\\\\"b", "a\"b"},
    {"empty", "", "", ""},
    {"nothing to escape", "Param.", "Param.", "Param."},
};

void PrintTo(const TEscapeCase& c, std::ostream* out) { *out << c.note; }

class EscapingTest : public ::testing::TestWithParam<TEscapeCase> {};

TEST_P(EscapingTest, EscapesAndReadsBack) {
    const TEscapeCase& c = GetParam();
    EXPECT_EQ(c.escaped, escapeText(c.text));
    EXPECT_EQ(c.unescaped, unescapeText(c.escaped));
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapingTest, ::testing::ValuesIn(EscapeCases));

TEST(Escaping, UnescapingReplacesEachKindInTurn) {
    // Each kind is searched from the start again after every replacement, so
    // a pair that a replacement forms is replaced as well.
    EXPECT_EQ("\\\n", unescapeText("\\\\n"));
    EXPECT_EQ("\"", unescapeText("\\\\\\\""));
    EXPECT_EQ("\"n", unescapeText("\\\\\"n"));
    EXPECT_EQ("\r\n\t\"", unescapeText("\\r\\n\\t\\\""));
}

}  // namespace
