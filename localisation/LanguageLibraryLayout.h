// The layout of a language library's string table and the queries of its
// two entry points: what the library's entry points answer from, what the
// reader asks, what the script writer writes and what langscript finishes.
//
//   header        ids 0 .. 5, decimal numbers (HeaderId);
//   descriptors   from the header's DescriptorStartId, three strings a
//                 language: its code, its name and the first id of its
//                 text area (DescriptorSlot);
//   keys          from the header's FirstKeyId, the key of component
//                 text k at FirstKeyId + k;
//   text areas    one a language: its component texts 0 .. C - 1, then its
//                 standard strings from C on.
#pragma once

namespace language_library {

// The header's numbers, by string id.
enum HeaderId : int {
    LanguageCountId = 0,
    DefaultLanguageId = 1,
    StandardCountId = 2,
    ComponentCountId = 3,
    DescriptorStartId = 4,
    FirstKeyId = 5,
};

// A language's descriptor: three strings from descriptorStart + 3 * language.
enum DescriptorSlot : int {
    CodeSlot = 0,
    NameSlot = 1,
    AreaStartSlot = 2,
};
constexpr int DescriptorSize = 3;

constexpr long long descriptorId(long long descriptorStart, int language, DescriptorSlot slot) {
    return descriptorStart + static_cast<long long>(DescriptorSize) * language + slot;
}

// _DLLUpdate2's queries: the header's numbers but the descriptors' start.
enum NumberQuery : int {
    QueryLanguageCount = 10,
    QueryDefaultLanguage = 11,
    QueryStandardCount = 12,
    QueryComponentCount = 13,
    QueryFirstKeyId = 14,
};

// _DLLUpdate3's queries: one slot of a language's descriptor each, in slot
// order.
enum DescriptorQuery : int {
    QueryLanguageCode = 20 + CodeSlot,
    QueryLanguageName = 20 + NameSlot,
    QueryAreaStart = 20 + AreaStartSlot,
};
constexpr int FirstDescriptorQuery = QueryLanguageCode;
constexpr int LastDescriptorQuery = QueryAreaStart;

// Where the script writer puts the blocks: the descriptors from 100, the
// keys from 500 and language i's text area at 1000 + i * (C + 1000), C
// being the number of component texts.
constexpr int WrittenDescriptorStart = 100;
constexpr int WrittenFirstKey = 500;
constexpr int WrittenFirstArea = 1000;
constexpr int WrittenAreaGap = 1000;

constexpr int writtenAreaStart(int language, int componentCount) {
    return WrittenFirstArea + language * (componentCount + WrittenAreaGap);
}

}  // namespace language_library
