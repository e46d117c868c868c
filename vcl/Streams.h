// Streams: TStream and the handle, file, memory, string and resource
// streams, with the semantics the program relies on. Copying, loading,
// saving and growing a string stream raise only the class library's
// exceptions: no memory is EOutOfMemory (TranslateException).
#pragma once

#include <cstdint>

#include "vcl/HandleOwners.h"
#include "vcl/SysUtils.h"

// Seek origins (the Word constants and TSeekOrigin share the values).
enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// TFileStream modes: one access mode or'ed with one share mode, or fmCreate
// (which may also be or'ed with a share mode; alone it is exclusive).
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,  // as exclusive
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TStream : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    ~TStream() override = default;

    // Read/Write move up to count bytes and answer how many moved.
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
    // The new position from the beginning; origin soFromBeginning,
    // soFromCurrent or soFromEnd.
    virtual int64_t Seek(int64_t offset, int origin) = 0;

    int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soFromBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t /*newSize*/) {}

    // Exactly count bytes, or EReadError "Stream read error" /
    // EWriteError "Stream write error".
    void ReadBuffer(void* buffer, int count);
    void WriteBuffer(const void* buffer, int count);
    // Copies count bytes from source's position; count 0 copies the whole
    // source from its beginning. Answers the count copied.
    int64_t CopyFrom(TStream* source, int64_t count);
};

// A stream over a Win32 file handle that it does not close.
class THandleStream : public TStream {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit THandleStream(HANDLE handle) : handle_(handle) {}

    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int64_t Seek(int64_t offset, int origin) override;
    // SetEndOfFile at newSize; a failure raises EOSError.
    void SetSize(int64_t newSize) override;
    HANDLE Handle() const { return handle_; }

protected:
    HANDLE handle_;
};

// A file opened with CreateFileW (any length of name) and the share mode of
// the mode argument.
// Failures: EFCreateError 'Cannot create file "<full name>". <system message>'
// and EFOpenError 'Cannot open file "<full name>". <system message>'.
class TFileStream : public THandleStream {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TFileStream(const AnsiString& fileName, uint16_t mode);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    const AnsiString& FileName() const { return fileName_; }

private:
    TKernelHandle file_;  // what handle_ reads and writes
    AnsiString fileName_;
};

// A stream over a block of memory. Memory() is the block, valid until the
// next size change.
class TCustomMemoryStream : public TStream {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    int Read(void* buffer, int count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override { return size_; }
    void SaveToStream(TStream* stream);
    void SaveToFile(const AnsiString& fileName);
    void* Memory() const { return memory_; }

protected:
    // Points the stream at memory it does not own (descendants that read
    // other memory, such as a module's image).
    void SetPointer(void* ptr, int32_t size) {
        memory_ = ptr;
        size_ = size;
    }

    void* memory_ = nullptr;
    int32_t size_ = 0;
    int32_t position_ = 0;
};

// A growable memory stream that owns its block (grown in 8 KiB steps).
class TMemoryStream : public TCustomMemoryStream {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int Write(const void* buffer, int count) override;
    void SetSize(int64_t newSize) override;
    void Clear();                          // size 0, block freed
    void LoadFromStream(TStream* stream);  // the whole stream, position 0
    void LoadFromFile(const AnsiString& fileName);
    int32_t Capacity() const { return capacity_; }
    void SetCapacity(int32_t newCapacity);

protected:
    // Answers the block for newCapacity (may round newCapacity up); frees
    // the block for 0. Raises EStreamError "Out of memory while expanding
    // memory stream". Memory set with SetPointer and capacity 0 is never
    // freed.
    virtual void* Realloc(int32_t& newCapacity);

private:
    int32_t capacity_ = 0;
};

// A stream over a string (DataString).
class TStringStream : public TStream {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    explicit TStringStream(const AnsiString& s = AnsiString()) : data_(s) {}

    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int64_t Seek(int64_t offset, int origin) override;
    void SetSize(int64_t newSize) override;
    AnsiString ReadString(int count);
    void WriteString(const AnsiString& s);
    const AnsiString& DataString() const { return data_; }

private:
    AnsiString data_;
    int32_t position_ = 0;
};

// A read-only stream over a resource of a module. A missing resource raises
// EResNotFound "Resource <name> not found".
class TResourceStream : public TCustomMemoryStream {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TResourceStream(HINSTANCE instance, const AnsiString& name, const char* type);
    TResourceStream(HINSTANCE instance, int id, const char* type);
    // Writing raises EStreamError "Can't write to a read-only resource stream".
    int Write(const void* buffer, int count) override;

private:
    void initialize(HINSTANCE instance, const char* name, const char* type, const AnsiString& shownName);
};
