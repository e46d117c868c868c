// One-shot deflate and inflate over zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "crashreport/Compression.h"
#include "tests/crashreport/ReporterTestSupport.h"

namespace {

// Text that compresses well, or bytes that hardly compress at all.
TBytes Sample(size_t size, bool compressible) {
    // Each byte advances a linear congruential seed, even when the seed is not used. Compressible
    // bytes repeat the six-character text, so index 7 gives 7 % 6 = 1, which is 'u'. Other bytes
    // take the seed's top eight bits.
    TBytes bytes(size);
    uint32_t seed = 12345;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = compressible ? uint8_t("tuner "[i % 6]) : uint8_t(seed >> 24);
    }
    return bytes;
}

}  // namespace

TEST(ZLib, RoundTripsOfEverySize) {
    // Size 0 checks an empty input, and 70000 checks an input far longer than the small cases.
    for (size_t size : {0u, 1u, 300u, 70000u})
        for (bool compressible : {true, false}) {
            const TBytes input = Sample(size, compressible);
            const std::vector<uint8_t> packed = ZCompress(input.data(), input.size());
            // zlib itself reads what ZCompress wrote...
            uLongf length = static_cast<uLongf>(input.size());
            // The buffer is one byte larger so that even an empty input gets a real buffer to
            // write into. uncompress reports the true length in length, and resize drops the spare
            // byte.
            TBytes plain(input.size() + 1);
            // Plain uncompress only accepts a standard zlib stream, with its header and checksum,
            // so this also checks the format ZCompress writes.
            ASSERT_EQ(uncompress(plain.data(), &length, packed.data(), uLong(packed.size())), Z_OK) << size;
            plain.resize(length);
            EXPECT_EQ(plain, input) << size;
            // ...and ZDecompress reads it back, growing its buffer as it goes.
            EXPECT_EQ(ZDecompress(packed.data(), packed.size()), input) << size << " " << compressible;
        }
}

TEST(ZLib, AStreamThatDoesNotEndIsAFailureNotPartialData) {
    const TBytes input = Sample(70000, false);
    const std::vector<uint8_t> packed = ZCompress(input.data(), input.size());
    // A zlib stream ends with a four-byte Adler-32 checksum. Cutting 1 byte damages it, cutting 4
    // removes it whole while leaving the deflate data complete, and cutting half breaks the
    // deflate data itself. Every case must raise.
    for (size_t cut : {size_t(1), size_t(4), packed.size() / 2}) {
        const size_t size = packed.size() - cut;
        EXPECT_THROW(ZDecompress(packed.data(), size), EZLibError) << "cut by " << cut;
    }
}

TEST(ZLib, DamagedDataRaisesWithZLibsMessage) {
    const TBytes input = Sample(1000, true);
    std::vector<uint8_t> packed = ZCompress(input.data(), input.size());
    // Flipping every bit of the first header byte makes inflate reject the stream with
    // Z_DATA_ERROR before any data is read.
    packed[0] ^= 0xFF;
    try {
        ZDecompress(packed.data(), packed.size());
        FAIL() << "a damaged header must raise";
    } catch (const EZLibError& e) {
        EXPECT_EQ(e.Message, zError(Z_DATA_ERROR));
    }
}

TEST(ZLib, InflatingBeyondTheLimitRaises) {
    for (size_t size : {1u, 1000u, 70000u})
        for (bool compressible : {true, false}) {
            const TBytes input = Sample(size, compressible);
            const std::vector<uint8_t> packed = ZCompress(input.data(), input.size());
            // The third argument is the output limit: an output of exactly the limit or less
            // passes. For size 1, a limit of size - 1 = 0 must already raise.
            EXPECT_EQ(ZDecompress(packed.data(), packed.size(), size), input) << size;
            EXPECT_EQ(ZDecompress(packed.data(), packed.size(), size + 1), input) << size;
            EXPECT_THROW(ZDecompress(packed.data(), packed.size(), size - 1), EZLibError) << size;
        }
    // A null pointer with zero length must be accepted and must give a stream that inflates to
    // nothing under a zero limit.
    const std::vector<uint8_t> nothing = ZCompress(nullptr, 0);
    EXPECT_TRUE(ZDecompress(nothing.data(), nothing.size(), 0).empty());
}

TEST(ZLib, TheStartOfAStreamComesWithoutTheRest) {
    const TBytes input = Sample(70000, false);
    std::vector<uint8_t> packed = ZCompress(input.data(), input.size());
    for (size_t count : {size_t(0), size_t(1), size_t(4096), input.size(), input.size() + 100}) {
        const std::vector<uint8_t> start = ZDecompressStart(packed.data(), packed.size(), count);
        // ZDecompressStart gives at most count bytes from the start, and the whole input when
        // count is larger, so count 0 gives an empty result.
        EXPECT_EQ(start, TBytes(input.begin(), input.begin() + std::min(count, input.size()))) << count;
    }
    // A stream cut short fails only when the part asked for reaches the cut.
    const size_t half = packed.size() / 2;
    // The first 100 output bytes come from early input, so the missing second half is never
    // reached.
    EXPECT_EQ(ZDecompressStart(packed.data(), half, 100).size(), 100u);
    EXPECT_THROW(ZDecompressStart(packed.data(), half, input.size()), EZLibError);
    // The header is read first, so even a small request fails on a damaged header.
    packed[0] ^= 0xFF;
    EXPECT_THROW(ZDecompressStart(packed.data(), packed.size(), 100), EZLibError);
}
