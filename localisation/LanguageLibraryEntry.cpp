// The entry points of a language library. Every answer comes from the
// library's own string table (laid out as LanguageLibraryLayout.h says), so
// a resource script alone defines a library.
// Built into each library with the compiled script and LanguageLibraryEntry.def,
// which exports the two functions under their underscored names.
#include <windows.h>

#include <cstdlib>

#include "localisation/LanguageLibraryLayout.h"

// The base of this module, whichever file it was loaded from.
extern "C" IMAGE_DOS_HEADER __ImageBase;

using namespace language_library;

namespace {

constexpr int TextSize = 256;

HINSTANCE self() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// String id into buffer; false when it lies outside the 16-bit ids, is
// missing or empty.
bool readString(long long id, char* buffer) {
    if (id < 0 || id > 0xFFFF) return false;
    return LoadStringA(self(), static_cast<UINT>(id), buffer, TextSize) > 0;
}

// A header number; -1 when the table lacks it.
int readNumber(HeaderId id) {
    char buffer[TextSize];
    return readString(id, buffer) ? static_cast<int>(std::strtol(buffer, nullptr, 10)) : -1;
}

}  // namespace

extern "C" int __cdecl DLLUpdate2(int query, int /*argument*/) {
    switch (query) {
        case QueryLanguageCount:
            return readNumber(LanguageCountId);
        case QueryDefaultLanguage:
            return readNumber(DefaultLanguageId);
        case QueryStandardCount:
            return readNumber(StandardCountId);
        case QueryComponentCount:
            return readNumber(ComponentCountId);
        case QueryFirstKeyId:
            return readNumber(FirstKeyId);
        default:
            return -1;
    }
}

// Null for an unknown query, a language outside the library's languages or
// a descriptor the table lacks. Each query has its own buffer, valid until
// the next call with the same query.
extern "C" const char* __cdecl DLLUpdate3(int query, int language) {
    static char answers[DescriptorSize][TextSize];
    if (query < FirstDescriptorQuery || query > LastDescriptorQuery) return nullptr;
    if (language < 0 || language >= readNumber(LanguageCountId)) return nullptr;
    int descriptors = readNumber(DescriptorStartId);
    if (descriptors < 0) return nullptr;
    const auto slot = static_cast<DescriptorSlot>(query - FirstDescriptorQuery);
    char* answer = answers[slot];
    return readString(descriptorId(descriptors, language, slot), answer) ? answer : nullptr;
}
