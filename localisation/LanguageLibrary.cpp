// The language-library reader and the escaping of resource-script texts.
#include "localisation/LanguageLibrary.h"

#include <windows.h>

#include <climits>
#include <cstring>

#include "localisation/LanguageLibraryLayout.h"
#include "vcl/HandleOwners.h"
#include "vcl/Lists.h"

CLocalizedTextResources* ZEMLGlobal = nullptr;

namespace {

using TIntQuery = int(__cdecl*)(int query, int argument);
using TTextQuery = const char*(__cdecl*)(int query, int language);

using namespace language_library;

// Every read goes through a buffer of this size, terminating zero included.
constexpr int TextBufferSize = 255;

// String ids are 16-bit: a string table holds no more strings than this.
constexpr long long StringIdCount = 0x10000;

// The library and its entry points are shared by every instance. They are
// set and cleared together, so that no instance calls into a module that
// another one has unloaded.
struct TLibraryState {
    TLibraryHandle module;
    FARPROC update = nullptr;  // _DLLUpdate: looked up, never called
    TIntQuery update2 = nullptr;
    TTextQuery update3 = nullptr;

    void unload() {
        update = nullptr;
        update2 = nullptr;
        update3 = nullptr;
        module.Reset();
    }
};

TLibraryState& library() {
    static TLibraryState state;
    return state;
}

// getStdResource's buffer.
char stdResourceBuffer[TextBufferSize];

template <typename T>
T entryPoint(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A decimal answer: leading blanks, an optional sign, then digits up to the
// first other character; no digits read as 0. False when the number does not
// fit an int.
bool readDecimal(const char* text, int& value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        if (number > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) number = -number;
    if (number > INT_MAX) return false;
    value = static_cast<int>(number);
    return true;
}

// The first id of the current language's text area, or -1 when the library
// has none: a null answer, a negative or unreadable number.
int areaStart(int language) {
    const char* answer = library().update3(QueryAreaStart, language);
    int start = -1;
    if (!answer || !readDecimal(answer, start) || start < 0) return -1;
    return start;
}

// Reads string id into buffer (TextBufferSize characters); the number of
// characters read, 0 when the id lies outside the string table's ids, is
// missing or empty. Ids are 16-bit: a larger one would name another string.
int readString(long long id, char* buffer) {
    buffer[0] = '\0';
    if (id < 0 || id > 0xFFFF) return 0;
    return LoadStringA(library().module.Get(), static_cast<UINT>(id), buffer, TextBufferSize);
}

// Whether component texts 0 .. count - 1 can have their keys at
// firstKey + k: every key id must be a string id.
bool keysFitIds(int count, int firstKey) {
    return count <= 0 || (firstKey >= 0 && static_cast<long long>(firstKey) + count <= StringIdCount);
}

// Whether the counts that a library states are counts it can hold: no more
// languages than string ids, keys within the ids, and the last language and
// the last key really there. A library stating more is damaged; believing
// it would walk millions of records that do not exist.
bool countsHeld(const TLibraryState& state, int languageCount, int componentCount, int firstKey) {
    if (languageCount > StringIdCount || !keysFitIds(componentCount, firstKey)) return false;
    if (languageCount > 0 && state.update3 && !state.update3(QueryLanguageCode, languageCount - 1) &&
        !state.update3(QueryLanguageName, languageCount - 1))
        return false;
    char buffer[TextBufferSize];
    return componentCount <= 0 ||
           readString(static_cast<long long>(firstKey) + componentCount - 1, buffer) > 0;
}

// Replaces every pair (backslash, letter) by replacement, searching again
// from the start after each one until none is left.
void unescapeAll(AnsiString& text, char letter, char replacement) {
    const char pair[] = {'\\', letter, '\0'};
    for (AnsiString::size_type at; (at = text.find(pair)) != AnsiString::npos;)
        text.replace(at, 2, 1, replacement);
}

}  // namespace

CLocalizedTextResources::CLocalizedTextResources() : strings_(std::make_unique<TStringList>()) {
    if (!ZEMLGlobal) ZEMLGlobal = this;
}

CLocalizedTextResources::~CLocalizedTextResources() {
    if (ZEMLGlobal == this) ZEMLGlobal = nullptr;
    strings_.reset();
    library().unload();
}

void CLocalizedTextResources::loadLanguageLibrary(const AnsiString& fileName) {
    TLibraryState& state = library();
    state.unload();
    language_ = languageCount_ = defaultLanguage_ = standardCount_ = componentCount_ = firstKeyId_ = -1;

    state.module.Reset(LoadLibraryA(fileName.c_str()));
    if (!state.module) return;
    HMODULE module = state.module.Get();
    state.update = GetProcAddress(module, "_DLLUpdate");
    state.update2 = entryPoint<TIntQuery>(module, "_DLLUpdate2");
    state.update3 = entryPoint<TTextQuery>(module, "_DLLUpdate3");
    // Without its integer queries a module is no language library: nothing
    // of it is used, so it is not kept either.
    if (!state.update2) {
        state.unload();
        return;
    }

    defaultLanguage_ = state.update2(QueryDefaultLanguage, 0);
    languageCount_ = state.update2(QueryLanguageCount, 0);
    standardCount_ = state.update2(QueryStandardCount, 0);
    componentCount_ = state.update2(QueryComponentCount, 0);
    firstKeyId_ = state.update2(QueryFirstKeyId, 0);
    // A damaged library is not used, as one that cannot be loaded.
    if (!countsHeld(state, languageCount_, componentCount_, firstKeyId_)) {
        state.unload();
        languageCount_ = defaultLanguage_ = standardCount_ = componentCount_ = firstKeyId_ = -1;
        return;
    }
    // A default that names no language of the library is not kept: the
    // defaults apply until a language is chosen.
    language_ = defaultLanguage_ >= 0 && defaultLanguage_ < languageCount_ ? defaultLanguage_ : -1;
    if (language_ >= 0) setLanguage(language_);
}

bool CLocalizedTextResources::setLanguage(int index) {
    if (index < 0 || index >= languageCount_) return false;
    language_ = index;
    return true;
}

AnsiString CLocalizedTextResources::getLanguageCode(int index) const {
    if (!library().update3) return AnsiString();
    const char* answer = library().update3(QueryLanguageCode, index);
    return answer ? AnsiString(answer) : AnsiString();
}

AnsiString CLocalizedTextResources::getLanguageName(int index) const {
    if (!library().update3) return "default";
    const char* answer = library().update3(QueryLanguageName, index);
    return answer ? AnsiString(answer) : AnsiString();
}

// Asked afresh, so checked afresh: a count whose keys would lie beyond the
// string ids answers -1, as no count at all.
int CLocalizedTextResources::getComponentCount() const {
    const TLibraryState& state = library();
    if (!state.update2) return -1;
    const int count = state.update2(QueryComponentCount, 0);
    return keysFitIds(count, state.update2(QueryFirstKeyId, 0)) ? count : -1;
}

int CLocalizedTextResources::getComponentResource(int k, AnsiString& key, AnsiString& text) const {
    key.clear();
    text.clear();
    const TLibraryState& state = library();
    if (!state.update2) return -1;
    char buffer[TextBufferSize];
    if (readString(static_cast<long long>(state.update2(QueryFirstKeyId, 0)) + k, buffer) <= 0) return -1;
    key = buffer;
    if (!state.update3) return -1;
    int start = areaStart(language_);
    if (start < 0) return -1;
    if (readString(static_cast<long long>(start) + k, buffer) <= 0) return -1;
    text = buffer;
    return 0;
}

AnsiString CLocalizedTextResources::getStdResource(int n, const AnsiString& defaultText) const {
    if (!library().update2 || !library().update3) return defaultText;
    int start = areaStart(language_);
    if (start < 0) return defaultText;
    if (readString(static_cast<long long>(start) + componentCount_ + n, stdResourceBuffer) <= 0)
        return defaultText;
    return stdResourceBuffer;
}

AnsiString escapeText(const AnsiString& text) {
    AnsiString result;
    result.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            case '"':
                result += "\\\"";
                break;
            default:
                result += c;
        }
    }
    return result;
}

AnsiString unescapeText(const AnsiString& text) {
    AnsiString result = text;
    unescapeAll(result, 'n', '\n');
    unescapeAll(result, 'r', '\r');
    unescapeAll(result, 't', '\t');
    unescapeAll(result, '"', '"');
    return result;
}
