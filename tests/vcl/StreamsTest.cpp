// TFileStream (share modes, errors), TMemoryStream, TStringStream, the
// read and write errors.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/vcl/TextTestSupport.h"
#include "vcl/Streams.h"

namespace {

// 11 bytes of text and a 4-byte integer make a 15-byte file; the later blocks reopen it to read,
// seek, shrink and append.
TEST(TFileStream, CreateWriteReadSeek) {
    TTempFolder tmp;
    AnsiString name = tmp.File("data.bin");
    {
        // The inner braces close each stream before the file is checked or reopened.
        TFileStream f(name, fmCreate);
        EXPECT_EQ(name, f.FileName());
        f.WriteBuffer("hello world", 11);
        EXPECT_EQ(11, f.Position());
        EXPECT_EQ(11, f.Size());
        int32_t v = 0x01020304;
        f.WriteBuffer(&v, 4);
    }
    EXPECT_EQ(15u, ReadWholeFile(name).size());
    {
        TFileStream f(name, fmOpenRead);
        char buf[16] = {};
        EXPECT_EQ(5, f.Read(buf, 5));
        EXPECT_STREQ("hello", buf);
        // Seeking -4 from the end of the 15-byte file lands at 11, the start of the integer.
        EXPECT_EQ(11, f.Seek(-4, soFromEnd));
        int32_t v = 0;
        f.ReadBuffer(&v, 4);
        EXPECT_EQ(0x01020304, v);
        EXPECT_EQ(0, f.Read(buf, 1));  // at the end
        // Position 6 plus 2 gives 8, which leaves 15-8=7 bytes, so the 10-byte ReadBuffer below
        // must throw.
        f.SetPosition(6);
        EXPECT_EQ(8, f.Seek(2, soFromCurrent));
        try {
            f.ReadBuffer(buf, 10);  // only 7 left
            FAIL();
        } catch (EReadError& e) {
            EXPECT_EQ("Stream read error", e.Message);
        }
        // A read-only handle cannot write.
        try {
            f.WriteBuffer("x", 1);
            FAIL();
        } catch (EWriteError& e) {
            EXPECT_EQ("Stream write error", e.Message);
        }
    }
    {
        TFileStream f(name, fmOpenReadWrite);
        // Shrinking to 5 bytes keeps "hello", and the "!" appended at the end gives "hello!".
        f.SetSize(5);
        EXPECT_EQ(5, f.Size());
        f.Seek(0, soFromEnd);
        f.WriteBuffer("!", 1);
    }
    EXPECT_EQ("hello!", ReadWholeFile(name));
}

TEST(TFileStream, OpenAndCreateErrors) {
    TTempFolder tmp;
    try {
        TFileStream f(tmp.File("missing.bin"), fmOpenRead);
        FAIL();
    } catch (EFOpenError& e) {
        // The message must start with the quoted full name followed by ". " and be longer than
        // that, so some detail follows the prefix.
        EXPECT_EQ(0u, e.Message.find("Cannot open file \"" + tmp.File("missing.bin") + "\". ")) << e.Message;
        EXPECT_GT(e.Message.size(), ("Cannot open file \"" + tmp.File("missing.bin") + "\". ").size());
    }
    try {
        TFileStream f(tmp.File("no\\such\\folder\\x.bin"), fmCreate);
        FAIL();
    } catch (EFCreateError& e) {
        EXPECT_EQ(0u, e.Message.find("Cannot create file \"" + tmp.File("no\\such\\folder\\x.bin") + "\". "));
    }
    // A relative name is reported as a full path.
    AnsiString saved = GetCurrentDir();
    // Changing the current folder makes "rel.bin" resolve inside tmp; the old folder is restored
    // at the end of the test.
    SetCurrentDir(tmp.Path());
    try {
        TFileStream f("rel.bin", fmOpenRead);
        FAIL();
    } catch (EFOpenError& e) {
        EXPECT_NE(AnsiString::npos, e.Message.find(tmp.File("rel.bin")));
    }
    SetCurrentDir(saved);
}

TEST(TFileStream, ShareModes) {
    TTempFolder tmp;
    AnsiString name = tmp.File("shared.bin");
    WriteWholeFile(name, "data");
    {
        // An exclusive open refuses every other open, even one that shares everything, and also
        // refuses fmCreate.
        TFileStream first(name, fmOpenRead | fmShareExclusive);
        EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone), EFOpenError);
        EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
    }
    {
        // Deny-write lets another reader in but refuses a second opener that asks for write
        // access.
        TFileStream first(name, fmOpenRead | fmShareDenyWrite);
        TFileStream reader(name, fmOpenRead | fmShareDenyNone);  // reading is allowed
        char c;
        EXPECT_EQ(1, reader.Read(&c, 1));
        EXPECT_THROW(TFileStream(name, fmOpenWrite | fmShareDenyNone), EFOpenError);
    }
    {
        TFileStream first(name, fmOpenReadWrite | fmShareDenyNone);
        TFileStream second(name, fmOpenReadWrite | fmShareDenyNone);
        // Both handles share reading and writing, so the second one can write; it replaces the
        // first byte, which the last check sees as "Data".
        second.WriteBuffer("D", 1);
    }
    {
        // fmCreate alone is exclusive; with a share mode it shares.
        TFileStream created(tmp.File("new.bin"), fmCreate | fmShareDenyWrite);
        created.WriteBuffer("abc", 3);
        TFileStream reader(tmp.File("new.bin"), fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(3, reader.Size());
    }
    {
        // fmCreate with no share flag blocks even a reader that shares everything.
        TFileStream created(tmp.File("excl.bin"), fmCreate);
        EXPECT_THROW(TFileStream(tmp.File("excl.bin"), fmOpenRead | fmShareDenyNone), EFOpenError);
    }
    EXPECT_EQ("Data", ReadWholeFile(name));
}

TEST(TMemoryStream, WriteReadSizeAndCapacity) {
    TMemoryStream m;
    EXPECT_EQ(0, m.Size());
    EXPECT_EQ(nullptr, m.Memory());
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(6, m.Size());
    EXPECT_EQ(6, m.Position());
    EXPECT_EQ(0, memcmp(m.Memory(), "abcdef", 6));
    EXPECT_GE(m.Capacity(), 6);
    // Capacity is a nonzero multiple of 0x2000, so even 6 bytes take at least 0x2000.
    EXPECT_EQ(0, m.Capacity() % 0x2000);

    m.SetPosition(2);
    char buf[8] = {};
    // Read returns only what is left: from position 2 of 6 it gets 4 bytes, and after that a
    // ReadBuffer of even 1 byte throws.
    EXPECT_EQ(4, m.Read(buf, 8));
    EXPECT_STREQ("cdef", buf);
    EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);

    m.Seek(-2, soFromEnd);
    m.WriteBuffer("XYZ", 3);  // overwrites two bytes and extends
    EXPECT_EQ(7, m.Size());
    EXPECT_EQ(0, memcmp(m.Memory(), "abcdXYZ", 7));

    m.SetSize(3);
    EXPECT_EQ(3, m.Size());
    EXPECT_EQ(3, m.Position());  // the position follows a shrink
    m.SetSize(100000);
    EXPECT_EQ(100000, m.Size());
    // Growing to 100000 keeps the first three bytes.
    EXPECT_EQ(0, memcmp(m.Memory(), "abc", 3));
    m.Clear();
    EXPECT_EQ(0, m.Size());
    EXPECT_EQ(0, m.Position());
    // Clear frees the memory, so Memory goes back to null, as in a new stream.
    EXPECT_EQ(nullptr, m.Memory());
}

TEST(TMemoryStream, FilesAndCopies) {
    TTempFolder tmp;
    TMemoryStream m;
    std::string big(70000, 'q');
    big[0] = 'A';
    big.back() = 'Z';
    // The first and last bytes are marked, so a copy that is short or shifted fails the
    // comparisons.
    m.WriteBuffer(big.data(), static_cast<int>(big.size()));
    m.SaveToFile(tmp.File("m.bin"));
    EXPECT_EQ(big, ReadWholeFile(tmp.File("m.bin")));

    TMemoryStream loaded;
    loaded.LoadFromFile(tmp.File("m.bin"));
    EXPECT_EQ(70000, loaded.Size());
    EXPECT_EQ(0, loaded.Position());
    EXPECT_EQ(0, memcmp(loaded.Memory(), big.data(), big.size()));
    EXPECT_THROW(loaded.LoadFromFile(tmp.File("none.bin")), EFOpenError);

    TStringStream s("0123456789");
    s.SetPosition(5);
    TMemoryStream copy;
    // The whole source is taken even though its position is 5, giving 10 bytes.
    copy.LoadFromStream(&s);  // the whole source
    EXPECT_EQ(10, copy.Size());

    TMemoryStream part;
    s.SetPosition(2);
    // From position 2, CopyFrom copies 3 bytes, "234", and returns that count.
    EXPECT_EQ(3, part.CopyFrom(&s, 3));
    EXPECT_EQ(0, memcmp(part.Memory(), "234", 3));
    EXPECT_EQ(10, part.CopyFrom(&s, 0));  // 0: everything from the start
    EXPECT_EQ(13, part.Size());
    s.SetPosition(8);
    // From position 8 only 2 of the 5 bytes exist, so CopyFrom throws EReadError.
    EXPECT_THROW(part.CopyFrom(&s, 5), EReadError);

    TFileStream out(tmp.File("copy.bin"), fmCreate);
    loaded.SaveToStream(&out);
    EXPECT_EQ(70000, out.Size());
}

TEST(TStringStream, ReadWrite) {
    TStringStream s;
    s.WriteString("Hello");
    s.WriteString(", world");
    EXPECT_EQ("Hello, world", s.DataString());
    s.SetPosition(7);
    EXPECT_EQ("world", s.ReadString(100));
    s.SetPosition(0);
    // Writing at position 0 overwrites one byte and inserts nothing.
    s.WriteString("J");
    EXPECT_EQ("Jello, world", s.DataString());
    // SetSize truncates DataString too.
    s.SetSize(5);
    EXPECT_EQ("Jello", s.DataString());
    EXPECT_EQ(5, s.Size());
}

}  // namespace
