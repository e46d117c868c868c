// The entry points of a language library. Every answer comes from the
// library's own string table, so a resource script alone defines a library:
//   ids 0..5   language count, default language, standard string count,
//              component text count C, first language descriptor id D,
//              first component key id S;
//   D + 3i     language i's code, D + 3i + 1 its name, D + 3i + 2 the
//              first id of its text area.
// Built into each library with the compiled script and LanguageLibraryEntry.def,
// which exports the two functions under their underscored names.
#include <windows.h>

#include <cstdlib>

// The base of this module, whichever file it was loaded from.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

enum : UINT {
    LanguageCountId = 0,
    DefaultLanguageId = 1,
    StandardCountId = 2,
    ComponentCountId = 3,
    DescriptorStartId = 4,
    FirstKeyId = 5,
};

constexpr int TextSize = 256;

HINSTANCE self() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// String id into buffer; false when it lies outside the 16-bit ids, is
// missing or empty.
bool readString(long long id, char* buffer) {
    if (id < 0 || id > 0xFFFF) return false;
    return LoadStringA(self(), static_cast<UINT>(id), buffer, TextSize) > 0;
}

// A header number; -1 when the table lacks it.
int readNumber(UINT id) {
    char buffer[TextSize];
    return readString(id, buffer) ? static_cast<int>(std::strtol(buffer, nullptr, 10)) : -1;
}

}  // namespace

extern "C" int __cdecl DLLUpdate2(int query, int /*argument*/) {
    switch (query) {
        case 10:
            return readNumber(LanguageCountId);
        case 11:
            return readNumber(DefaultLanguageId);
        case 12:
            return readNumber(StandardCountId);
        case 13:
            return readNumber(ComponentCountId);
        case 14:
            return readNumber(FirstKeyId);
        default:
            return -1;
    }
}

// Null for an unknown query, a language outside the library's languages or
// a descriptor the table lacks. Each query has its own buffer, valid until
// the next call with the same query.
extern "C" const char* __cdecl DLLUpdate3(int query, int language) {
    static char answers[3][TextSize];
    if (query < 20 || query > 22) return nullptr;
    if (language < 0 || language >= readNumber(LanguageCountId)) return nullptr;
    int descriptors = readNumber(DescriptorStartId);
    if (descriptors < 0) return nullptr;
    char* answer = answers[query - 20];
    return readString(descriptors + 3LL * language + (query - 20), answer) ? answer : nullptr;
}
