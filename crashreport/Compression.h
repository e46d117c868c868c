// One-shot deflate and inflate over zlib, for the reporter data that
// modules carry compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcl/SysUtils.h"

// A zlib failure; the message is zlib's own text for the code.
class EZLibError : public ExceptionClass<EZLibError, Exception> {
public:
    using ExceptionClass::ExceptionClass;
    static const TClassInfo ClassInfo;
};

// The zlib stream (level 9) of size bytes at input.
std::vector<uint8_t> ZCompress(const void* input, size_t size);
// The bytes of the zlib stream at input. A damaged stream, one that ends
// before its end marker, or one that inflates to more than maxSize bytes
// raises EZLibError: partial output is never returned.
std::vector<uint8_t> ZDecompress(const void* input, size_t size, size_t maxSize = SIZE_MAX);
// The first count bytes that the zlib stream at input inflates to (all of
// them when it inflates to fewer), without inflating the rest. Damage met
// on the way raises EZLibError; damage further on goes unseen.
std::vector<uint8_t> ZDecompressStart(const void* input, size_t size, size_t count);
