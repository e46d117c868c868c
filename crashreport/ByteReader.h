// A bounds-checked little-endian reader over the bytes of a module's
// reporter data, which it does not own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vcl/SysUtils.h"

// Reading past the end raises EReadError.
class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }
    const uint8_t* Current() const { return data_ + position_; }
    void Skip(size_t count) {
        Need(count);
        position_ += count;
    }
    uint8_t Byte() { return static_cast<uint8_t>(Value(1)); }
    uint16_t Word() { return static_cast<uint16_t>(Value(2)); }
    uint32_t DWord() { return Value(4); }
    int32_t Int() { return static_cast<int32_t>(Value(4)); }

private:
    void Need(size_t count) const {
        if (count > Remaining()) throw EReadError("Stream read error");
    }
    uint32_t Value(int bytes) {
        Need(bytes);
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | data_[position_ + i];
        position_ += bytes;
        return v;
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
