// One-shot deflate and inflate over zlib for the reporter data.
#include "crashreport/Compression.h"

#include <algorithm>

#include <zlib.h>

const TClassInfo EZLibError::ClassInfo{"EZLibError", &Exception::ClassInfo};

namespace {

[[noreturn]] void RaiseZLibError(int code) { throw EZLibError(zError(code)); }

// An inflate that stopped short of the stream's end: Z_BUF_ERROR means the
// input ran out before the end marker.
[[noreturn]] void RaiseInflateError(int code) {
    if (code == Z_BUF_ERROR) throw EZLibError("Compressed data ends before its end");
    RaiseZLibError(code < 0 ? code : Z_DATA_ERROR);
}

int Check(int code) {
    if (code < 0) RaiseZLibError(code);
    return code;
}

// Buffers grow in whole 256-byte steps.
size_t RoundTo256(size_t size) { return size & ~size_t(255); }

// Ends a zlib stream on every path; a failing end raises only when no other
// exception is on its way.
template <int (*End)(z_streamp)>
class TStreamEnd {
public:
    explicit TStreamEnd(z_stream& stream) : stream_(stream) {}
    ~TStreamEnd() {
        if (!ended_) End(&stream_);
    }
    void Finish() {
        ended_ = true;
        Check(End(&stream_));
    }
    TStreamEnd(const TStreamEnd&) = delete;
    TStreamEnd& operator=(const TStreamEnd&) = delete;

private:
    z_stream& stream_;
    bool ended_ = false;
};

void StartInflate(z_stream& stream, const void* input, size_t size) {
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    stream.avail_in = static_cast<uInt>(size);
    Check(inflateInit(&stream));
}

void SetOutput(z_stream& stream, std::vector<uint8_t>& out, size_t used) {
    stream.next_out = out.data() + used;
    stream.avail_out = static_cast<uInt>(out.size() - used);
}

}  // namespace

std::vector<uint8_t> ZCompress(const void* input, size_t size) {
    std::vector<uint8_t> out(RoundTo256(size + size / 10 + 12 + 255));
    z_stream stream = {};
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    stream.avail_in = static_cast<uInt>(size);
    Check(deflateInit(&stream, 9));
    TStreamEnd<deflateEnd> end(stream);
    SetOutput(stream, out, 0);
    while (true) {
        const int code = deflate(&stream, Z_FINISH);
        if (code == Z_STREAM_END) break;
        if (code != Z_BUF_ERROR) Check(code);
        out.resize(out.size() + 256);
        SetOutput(stream, out, stream.total_out);
    }
    out.resize(stream.total_out);
    end.Finish();
    return out;
}

std::vector<uint8_t> ZDecompress(const void* input, size_t size, size_t maxSize) {
    const size_t step = std::max<size_t>(RoundTo256(size + 255), 256);
    // Room for one byte beyond the limit tells a stream that ends at the
    // limit from one that goes on.
    const size_t room = maxSize < SIZE_MAX ? maxSize + 1 : maxSize;
    std::vector<uint8_t> out(std::min(step, room));
    z_stream stream = {};
    StartInflate(stream, input, size);
    TStreamEnd<inflateEnd> end(stream);
    SetOutput(stream, out, 0);
    int code;
    while ((code = inflate(&stream, Z_NO_FLUSH)) == Z_OK) {
        if (stream.avail_out == 0) {
            if (out.size() >= room) break;
            const size_t grown = room - out.size() > step ? out.size() + step : room;
            // Capacity grows by doubling, but never past the room allowed.
            if (grown > out.capacity()) out.reserve(std::min(std::max(grown, out.capacity() * 2), room));
            out.resize(grown);
            SetOutput(stream, out, stream.total_out);
        }
    }
    if (stream.total_out > maxSize) throw EZLibError("Decompressed data is larger than its limit");
    if (code != Z_STREAM_END) RaiseInflateError(code);
    out.resize(stream.total_out);
    end.Finish();
    return out;
}

std::vector<uint8_t> ZDecompressStart(const void* input, size_t size, size_t count) {
    std::vector<uint8_t> out(count);
    z_stream stream = {};
    StartInflate(stream, input, size);
    TStreamEnd<inflateEnd> end(stream);
    SetOutput(stream, out, 0);
    int code = Z_OK;
    while (stream.avail_out > 0) {
        code = inflate(&stream, Z_NO_FLUSH);
        if (code != Z_OK) break;
    }
    if (code != Z_OK && code != Z_STREAM_END) RaiseInflateError(code);
    out.resize(stream.total_out);
    end.Finish();
    return out;
}
