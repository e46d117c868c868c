// Streams: TStream and the handle, file, memory, string and resource streams.
#include "vcl/Streams.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Each ClassInfo holds the class name and its parent's ClassInfo, so the parent chain follows the
// C++ inheritance: TFileStream to THandleStream to TStream to TObject, with TMemoryStream and
// TResourceStream under TCustomMemoryStream.
const TClassInfo TStream::ClassInfo{"TStream", &TObject::ClassInfo};
const TClassInfo THandleStream::ClassInfo{"THandleStream", &TStream::ClassInfo};
const TClassInfo TFileStream::ClassInfo{"TFileStream", &THandleStream::ClassInfo};
const TClassInfo TCustomMemoryStream::ClassInfo{"TCustomMemoryStream", &TStream::ClassInfo};
const TClassInfo TMemoryStream::ClassInfo{"TMemoryStream", &TCustomMemoryStream::ClassInfo};
const TClassInfo TStringStream::ClassInfo{"TStringStream", &TStream::ClassInfo};
const TClassInfo TResourceStream::ClassInfo{"TResourceStream", &TCustomMemoryStream::ClassInfo};

// ---------------------------------------------------------------------------
// TStream
// ---------------------------------------------------------------------------
int64_t TStream::Size() {
    // The size is found by seeking. The current position is saved, a seek to the end gives the
    // length, and a seek back restores the caller's position. Descendants that already hold their
    // size override this and skip the three seeks.
    int64_t pos = Seek(0, soFromCurrent);
    int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int count) {
    // A short count from Read raises EReadError, and so does the 0 that a failed or exhausted read
    // returns. A count of 0 never calls Read.
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int count) {
    // As in ReadBuffer, a count of 0 skips Write, and any shorter transfer, including a failed one
    // returning 0, raises EWriteError.
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* source, int64_t count) {
    // CallTranslated wraps the copy so that running out of memory for the buffer surfaces as
    // EOutOfMemory, as the header describes, and not as std::bad_alloc.
    return CallTranslated([&] {
        // A count of 0 means the whole source: it is rewound and its full size taken. Any other
        // count starts at the source's current position.
        if (count == 0) {
            source->SetPosition(0);
            count = source->Size();
        }
        int64_t result = count;
        const int64_t maxBuf = 0xF000;
        // The buffer holds one chunk of at most 0xF000 (61440) bytes. It is never smaller than 1
        // byte, so data() is valid even when count is 0 or negative, in which case nothing is
        // copied.
        std::vector<char> buffer(static_cast<size_t>(count > maxBuf ? maxBuf : (count > 0 ? count : 1)));
        // A count of 100000 copies 61440 bytes and then 38560. Any short transfer throws inside
        // ReadBuffer or WriteBuffer, so a partial copy ends in an exception rather than a smaller
        // result.
        while (count > 0) {
            int n = static_cast<int>(count > maxBuf ? maxBuf : count);
            source->ReadBuffer(buffer.data(), n);
            WriteBuffer(buffer.data(), n);
            count -= n;
        }
        // The answer is the requested (or whole-source) count, not a tally, because any shortfall
        // has already thrown.
        return result;
    });
}

// ---------------------------------------------------------------------------
// THandleStream
// ---------------------------------------------------------------------------
int THandleStream::Read(void* buffer, int count) {
    DWORD done = 0;
    // A non-positive count answers 0 without a system call. A failed ReadFile also answers 0,
    // which ReadBuffer turns into EReadError.
    if (count <= 0) return 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
    return static_cast<int>(done);
}

int THandleStream::Write(const void* buffer, int count) {
    DWORD done = 0;
    // As in Read, a non-positive count or a failed WriteFile answers 0, and WriteBuffer turns that
    // into EWriteError.
    if (count <= 0) return 0;
    if (!WriteFile(handle_, buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
    return static_cast<int>(done);
}

int64_t THandleStream::Seek(int64_t offset, int origin) {
    // SetFilePointer takes the offset as a low 32-bit argument and a high half passed by address,
    // which receives the high half of the new position. The origin passes straight through because
    // 0, 1 and 2 match FILE_BEGIN, FILE_CURRENT and FILE_END.
    LONG high = static_cast<LONG>(offset >> 32);
    // INVALID_SET_FILE_POINTER (0xFFFFFFFF) can also be a real low half of a position. The last
    // error is therefore cleared first, and only a set error counts as failure, which answers -1.
    SetLastError(NO_ERROR);
    DWORD low =
        SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFF), &high, static_cast<DWORD>(origin));
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
    // The two halves are joined back into 64 bits: high 1 and low 0x10 give 0x100000010.
    return (static_cast<int64_t>(high) << 32) | low;
}

void THandleStream::SetSize(int64_t newSize) {
    // SetEndOfFile cuts or extends the file at the current file pointer, so the pointer is moved
    // to newSize first. The stream's position stays at newSize afterwards.
    Seek(newSize, soFromBeginning);
    if (!SetEndOfFile(handle_)) RaiseLastOSError();
}

// ---------------------------------------------------------------------------
// TFileStream
// ---------------------------------------------------------------------------
namespace {
// Maps the share nibble (bits 4 to 7) of a mode to CreateFile sharing flags. Index 0 (compat) and
// 1 (exclusive) share nothing, 2 (deny write) lets others read, 3 (deny read) lets others write
// and 4 (deny none) allows both; any higher nibble shares nothing. For example, fmShareDenyWrite
// (0x20) gives FILE_SHARE_READ.
DWORD shareMode(uint16_t mode) {
    static const DWORD modes[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE};
    unsigned i = (mode & 0xF0) >> 4;
    return i < 5 ? modes[i] : 0;
}
}  // namespace

TFileStream::TFileStream(const AnsiString& fileName, uint16_t mode) : THandleStream(INVALID_HANDLE_VALUE) {
    // fmCreate is 0xFF00, so the test needs all eight high bits set. The file opens read-write
    // with CREATE_ALWAYS, which empties an existing file. Only the low byte drives sharing, so
    // fmCreate alone is exclusive and fmCreate | fmShareDenyWrite lets others read.
    if ((mode & fmCreate) == fmCreate) {
        file_.Reset(CreateFileW(LongFileName(fileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                                shareMode(mode & 0xFF), nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file_) {
            // The error code is taken at once, before ExpandFileName and Format make calls that
            // could overwrite it.
            DWORD error = GetLastError();
            throw EFCreateError(
                Format("Cannot create file \"%s\". %s", ExpandFileName(fileName), SysErrorMessage(error)));
        }
    } else {
        // The low two bits pick the access: 0 is read, 1 write and 2 read-write, while 3 asks for
        // no access at all.
        static const DWORD access[4] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, 0};
        file_.Reset(CreateFileW(LongFileName(fileName).c_str(), access[mode & 3], shareMode(mode), nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) {
            DWORD error = GetLastError();
            throw EFOpenError(
                Format("Cannot open file \"%s\". %s", ExpandFileName(fileName), SysErrorMessage(error)));
        }
    }
    // handle_ is set only after an open has succeeded. Until then it stays INVALID_HANDLE_VALUE
    // from the base constructor.
    handle_ = file_.Get();
    fileName_ = fileName;
}

// ---------------------------------------------------------------------------
// TCustomMemoryStream
// ---------------------------------------------------------------------------
int TCustomMemoryStream::Read(void* buffer, int count) {
    // The position may lie before 0 or past the end, since Seek does not stop it there. In either
    // case, and for a negative count, nothing is read and the answer is 0.
    if (position_ >= 0 && count >= 0) {
        int32_t available = size_ - position_;
        if (available > 0) {
            // With size 100, position 90 and count 20, 10 bytes are copied and the position
            // becomes 100.
            if (available > count) available = count;
            memmove(buffer, static_cast<char*>(memory_) + position_, static_cast<size_t>(available));
            position_ += available;
            return available;
        }
    }
    return 0;
}

// Where a seek lands, before the stream applies its own limits.
static int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, int origin) {
    // An unknown origin leaves the target at the current position.
    switch (origin) {
        case soFromBeginning:
            return offset;
        case soFromCurrent:
            return position + offset;
        case soFromEnd:
            return size + offset;
        default:
            return position;
    }
}

int64_t TCustomMemoryStream::Seek(int64_t offset, int origin) {
    int64_t pos = SeekTarget(position_, size_, offset, origin);
    // The target is clamped to the int32_t range, not to 0..size. Negative and past-end positions
    // are kept, and Read and Write check them. With size 100, soFromEnd and offset -4 give 96.
    if (pos < INT32_MIN) pos = INT32_MIN;
    if (pos > INT32_MAX) pos = INT32_MAX;
    position_ = static_cast<int32_t>(pos);
    return position_;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
    // The whole block is written whatever the current position is, and an empty stream skips the
    // write.
    if (size_ != 0) stream->WriteBuffer(memory_, size_);
}

void TCustomMemoryStream::SaveToFile(const AnsiString& fileName) {
    CallTranslated([&] {
        // fmCreate alone creates or empties the file and shares nothing while it is being written.
        TFileStream stream(fileName, fmCreate);
        SaveToStream(&stream);
    });
}

// ---------------------------------------------------------------------------
// TMemoryStream
// ---------------------------------------------------------------------------
TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
    // SetCapacity(0) makes Realloc free the block and leaves memory_ null. Size and position are
    // reset separately because SetCapacity keeps size_.
    SetCapacity(0);
    size_ = 0;
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
    CallTranslated([&] {
        // The source is rewound and its full size read into a block of exactly that size. A size
        // above INT32_MAX makes SetSize raise EStreamError before any read. This stream's own
        // position is kept unless it lies past the new end.
        stream->SetPosition(0);
        int64_t count = stream->Size();
        SetSize(count);
        // For a size of 0, memory_ is null after SetSize, so the read is skipped.
        if (count != 0) stream->ReadBuffer(memory_, static_cast<int>(count));
    });
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
    CallTranslated([&] {
        // The file is open for reading, and other processes may read but not write it while it
        // loads.
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        LoadFromStream(&stream);
    });
}

void TMemoryStream::SetCapacity(int32_t newCapacity) {
    // Realloc may round newCapacity up, since it takes it by reference, so capacity_ records the
    // rounded value. SetPointer installs the new block but keeps size_.
    void* block = Realloc(newCapacity);
    SetPointer(block, size_);
    capacity_ = newCapacity;
}

void TMemoryStream::SetSize(int64_t newSize) {
    // Sizes outside 0..INT32_MAX raise before anything changes. The capacity follows the size, so
    // shrinking also shrinks or frees the block.
    if (newSize < 0 || newSize > INT32_MAX) throw EStreamError("Out of memory while expanding memory stream");
    int32_t oldPosition = position_;
    SetCapacity(static_cast<int32_t>(newSize));
    size_ = static_cast<int32_t>(newSize);
    // A position past the new end moves to the end; a position inside it is kept.
    if (oldPosition > size_) Seek(0, soFromEnd);
}

void* TMemoryStream::Realloc(int32_t& newCapacity) {
    // Capacities grow in steps of 0x2000 (8192) bytes, so 1 becomes 8192 and 8193 becomes 16384. A
    // request equal to the current size_ is kept exact. The overflow test keeps the rounding from
    // passing INT32_MAX.
    const int32_t delta = 0x2000;
    if (newCapacity > 0 && newCapacity != size_) {
        if (newCapacity > INT32_MAX - (delta - 1))
            throw EStreamError("Out of memory while expanding memory stream");
        newCapacity = (newCapacity + (delta - 1)) & ~(delta - 1);
    }
    void* result = memory_;
    // An unchanged capacity keeps the same block, and a capacity of 0 frees it and answers null.
    // Growing from capacity 0 uses malloc, so memory placed with SetPointer (capacity 0) is never
    // passed to realloc or free.
    if (newCapacity != capacity_) {
        if (newCapacity == 0) {
            free(memory_);
            result = nullptr;
        } else {
            result = capacity_ == 0 ? malloc(static_cast<size_t>(newCapacity))
                                    : realloc(memory_, static_cast<size_t>(newCapacity));
            // If realloc fails, the old block is left as it was and memory_ still points at it.
            if (!result) throw EStreamError("Out of memory while expanding memory stream");
        }
    }
    return result;
}

int TMemoryStream::Write(const void* buffer, int count) {
    // A negative position or a negative count writes nothing. pos is the end of the write,
    // computed in 64 bits.
    if (position_ >= 0 && count >= 0) {
        int64_t pos = static_cast<int64_t>(position_) + count;
        // pos 0 can only be an empty write at position 0, which answers 0.
        if (pos > 0) {
            // Writing past the end raises size_ to pos, growing the block first if needed. If the
            // position already lay beyond the old end, the bytes in between are not written: size
            // 10, position 20 and count 5 give size 25.
            if (pos > size_) {
                if (pos > capacity_) SetCapacity(static_cast<int32_t>(pos));
                size_ = static_cast<int32_t>(pos);
            }
            memmove(static_cast<char*>(memory_) + position_, buffer, static_cast<size_t>(count));
            position_ = static_cast<int32_t>(pos);
            return count;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// TStringStream
// ---------------------------------------------------------------------------
int TStringStream::Read(void* buffer, int count) {
    // Seek and SetSize keep the position within 0..length, so this answers 0 only at the end of
    // the data or for a non-positive count.
    int32_t available = static_cast<int32_t>(data_.size()) - position_;
    if (available > count) available = count;
    if (available <= 0) return 0;
    memcpy(buffer, data_.data() + position_, static_cast<size_t>(available));
    position_ += available;
    return available;
}

int TStringStream::Write(const void* buffer, int count) {
    if (count <= 0) return 0;
    size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
    // Writing past the end grows the string with '\0' bytes. The resize goes through
    // CallTranslated, so a failed allocation comes out as the library's exception. An overwrite
    // inside the string leaves its length unchanged.
    if (end > data_.size()) CallTranslated([&] { data_.resize(end); });
    memcpy(&data_[position_], buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int64_t TStringStream::Seek(int64_t offset, int origin) {
    int64_t pos = SeekTarget(position_, static_cast<int64_t>(data_.size()), offset, origin);
    // Unlike the memory stream, the position is clamped to 0..length: with length 5 and position
    // 2, soFromCurrent +10 gives 5.
    if (pos > static_cast<int64_t>(data_.size())) pos = static_cast<int64_t>(data_.size());
    if (pos < 0) pos = 0;
    position_ = static_cast<int32_t>(pos);
    return position_;
}

void TStringStream::SetSize(int64_t newSize) {
    // A negative size empties the string and growing pads with '\0'. A position past a shortened
    // end is pulled back to it.
    CallTranslated([&] { data_.resize(static_cast<size_t>(newSize < 0 ? 0 : newSize)); });
    if (position_ > static_cast<int32_t>(data_.size())) position_ = static_cast<int32_t>(data_.size());
}

AnsiString TStringStream::ReadString(int count) {
    int32_t available = static_cast<int32_t>(data_.size()) - position_;
    // The count is cut to the bytes left, so asking for more returns the rest. If nothing is left
    // or the count is not positive, the answer is an empty string and the position does not move.
    if (count > available) count = available;
    if (count <= 0) return AnsiString();
    AnsiString r = CallTranslated(
        [&] { return data_.substr(static_cast<size_t>(position_), static_cast<size_t>(count)); });
    position_ += count;
    return r;
}

// Writes at the current position, overwriting or extending the data; an empty s writes nothing.
void TStringStream::WriteString(const AnsiString& s) { Write(s.data(), static_cast<int>(s.size())); }

// ---------------------------------------------------------------------------
// TResourceStream
// ---------------------------------------------------------------------------
TResourceStream::TResourceStream(HINSTANCE instance, const AnsiString& name, const char* type) {
    // A named resource is looked up by its text, and the same text appears in the not-found
    // message.
    initialize(instance, name.c_str(), type, name);
}

TResourceStream::TResourceStream(HINSTANCE instance, int id, const char* type) {
    // An integer identifier goes through MAKEINTRESOURCEA, and the message shows it in decimal.
    initialize(instance, MAKEINTRESOURCEA(id), type, IntToStr(id));
}

void TResourceStream::initialize(HINSTANCE instance, const char* name, const char* type,
                                 const AnsiString& shownName) {
    // Both lookup failures raise the same EResNotFound message. The locked resource memory belongs
    // to the module, so SetPointer points the stream at it without taking ownership, with the
    // length from SizeofResource.
    HRSRC info = FindResourceA(instance, name, type);
    if (!info) throw EResNotFound(Format("Resource %s not found", shownName));
    HGLOBAL data = LoadResource(instance, info);
    if (!data) throw EResNotFound(Format("Resource %s not found", shownName));
    SetPointer(LockResource(data), static_cast<int32_t>(SizeofResource(instance, info)));
}

int TResourceStream::Write(const void*, int) {
    // Every write raises, so WriteBuffer and CopyFrom into this stream raise EStreamError rather
    // than EWriteError.
    throw EStreamError("Can't write to a read-only resource stream");
}
