// TList, TStrings and TStringList.
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "tests/vcl/TextTestSupport.h"
#include "vcl/Lists.h"
#include "vcl/Streams.h"

namespace {

// Runs call and expects it to throw either EListError or EStringListError with exactly the given
// Message; both are caught because TList and TStringList report index errors with different
// classes. When call returns normally, a failure is recorded. An exception of any other type is
// not caught here and leaves the helper.
void expectListError(const char* message, const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (EListError& e) {
        EXPECT_EQ(AnsiString(message), e.Message);
    } catch (EStringListError& e) {
        EXPECT_EQ(AnsiString(message), e.Message);
    }
}

// Add answers the new item's index, Insert shifts later items up, Remove answers the index the
// item had or -1, and Extract answers the pointer or nullptr when absent.
TEST(TList, Basics) {
    int a = 1, b = 2, c = 3;
    TList list;
    EXPECT_EQ(0, list.Add(&a));
    EXPECT_EQ(1, list.Add(&b));
    list.Insert(0, &c);  // c a b
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ(&c, list.Items(0));
    EXPECT_EQ(&a, list[1]);
    EXPECT_EQ(2, list.IndexOf(&b));
    EXPECT_EQ(-1, list.IndexOf(nullptr));
    list.Exchange(0, 2);  // b a c
    EXPECT_EQ(&b, list.First());
    EXPECT_EQ(&c, list.Last());
    EXPECT_EQ(1, list.Remove(&a));  // b c
    EXPECT_EQ(-1, list.Remove(&a));
    EXPECT_EQ(&c, list.Extract(&c));
    EXPECT_EQ(nullptr, list.Extract(&c));
    EXPECT_EQ(1, list.Count());
    list.Put(0, &a);
    EXPECT_EQ(&a, list.Get(0));
    list.Delete(0);
    EXPECT_EQ(0, list.Count());
    // Pack drops the nil entries: nullptr, &a, nullptr leaves only &a, so Count goes from 3 to 1.
    list.Add(nullptr);
    list.Add(&a);
    list.Add(nullptr);
    list.Pack();
    EXPECT_EQ(1, list.Count());
    list.Clear();
    EXPECT_EQ(0, list.Count());
}

// Each message carries the offending index. Insert accepts an index up to Count (here 1), so 3
// fails. Exchange names whichever of its two indexes is out of range, here 5.
TEST(TList, IndexErrors) {
    TList list;
    int a;
    list.Add(&a);
    expectListError("List index out of bounds (1)", [&] { list.Get(1); });
    expectListError("List index out of bounds (-1)", [&] { list.Delete(-1); });
    expectListError("List index out of bounds (3)", [&] { list.Insert(3, &a); });
    expectListError("List index out of bounds (5)", [&] { list.Exchange(0, 5); });
    EXPECT_THROW(list.Get(1), EListError);
}

TEST(TList, Sort) {
    int values[] = {5, 3, 9, 1, 7, 3};
    TList list;
    for (int& v : values) list.Add(&v);
    // The comparer answers negative, zero or positive by subtracting the pointed-to ints. Both 3s
    // stay in the list, side by side.
    list.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    std::vector<int> sorted;
    for (int i = 0; i < list.Count(); ++i) sorted.push_back(*static_cast<int*>(list[i]));
    EXPECT_EQ((std::vector<int>{1, 3, 3, 5, 7, 9}), sorted);
}

// An owning descendant overrides Delete and Clear (as the crash reporter's
// lists do) and is reached through the base class.
class TOwningList : public TList {
public:
    // Clear goes through the virtual Delete, so each int is freed before its slot is removed.
    ~TOwningList() override { Clear(); }
    void Delete(int index) override {
        delete static_cast<int*>(Get(index));
        TList::Delete(index);
    }
    void Clear() override {
        while (Count() > 0) Delete(0);
        TList::Clear();
    }
};

// Delete and Clear called through the TList pointer reach the owning overrides. Each ends with a
// base call that removes the slot.
TEST(TList, OwningDescendant) {
    TOwningList* owning = new TOwningList;
    owning->Add(new int(1));
    owning->Add(new int(2));
    TList* base = owning;
    base->Delete(0);
    EXPECT_EQ(1, base->Count());
    base->Clear();
    EXPECT_EQ(0, base->Count());
    owning->Add(new int(3));
    delete base;  // virtual destructor: the owning list frees its item
}

// Counts the string list's events.
class TListener : public TObject {
public:
    // changes counts OnChange calls and changings counts OnChanging calls.
    int changes = 0, changings = 0;
    void Changed(TObject*) { ++changes; }
    void Changing(TObject*) { ++changings; }
};

TEST(TStringList, AddInsertDeleteObjects) {
    TStringList list;
    TObject marker;
    EXPECT_EQ(0, list.Add("one"));
    EXPECT_EQ(1, list.AddObject("two", &marker));
    list.Insert(0, "zero");
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ("zero", list[0]);
    EXPECT_EQ("two", list.Strings(2));
    EXPECT_EQ(&marker, list.Objects(2));
    EXPECT_EQ(nullptr, list.Objects(0));
    EXPECT_EQ(2, list.IndexOfObject(&marker));
    list.SetStrings(1, "ONE");
    EXPECT_EQ("ONE", list[1]);
    // Objects travel with their strings. The marker at index 2 goes to 1 after Move(0, 2) and to 0
    // after Exchange(0, 1).
    list.Move(0, 2);  // ONE two zero
    EXPECT_EQ("zero", list[2]);
    EXPECT_EQ(&marker, list.Objects(1));
    list.Exchange(0, 1);  // two ONE zero
    EXPECT_EQ("two", list[0]);
    EXPECT_EQ(&marker, list.Objects(0));
    list.Delete(0);
    EXPECT_EQ(2, list.Count());
    expectListError("List index out of bounds (5)", [&] { list.Get(5); });
    expectListError("List index out of bounds (-1)", [&] { list.Delete(-1); });
    expectListError("List index out of bounds (3)", [&] { list.Insert(3, "x"); });
    // After the Delete, Count is 2, so index 2 is already out of range.
    EXPECT_THROW(list.Get(2), EStringListError);
}

TEST(TStringList, IndexOfIsCaseInsensitiveByDefault) {
    TStringList list;
    list.Add("Hello");
    list.Add("World");
    EXPECT_FALSE(list.CaseSensitive());
    EXPECT_EQ(0, list.IndexOf("HELLO"));
    EXPECT_EQ(1, list.IndexOf("world"));
    // Only whole strings match: "Hell" is not found even though "Hello" begins with it.
    EXPECT_EQ(-1, list.IndexOf("Hell"));
    list.SetCaseSensitive(true);
    EXPECT_EQ(-1, list.IndexOf("HELLO"));
    EXPECT_EQ(0, list.IndexOf("Hello"));
}

TEST(TStringList, SortedAndDuplicates) {
    TStringList list;
    list.Add("c");
    list.Add("a");
    list.Add("b");
    list.SetSorted(true);
    EXPECT_EQ("a\r\nb\r\nc\r\n", list.Text());
    EXPECT_EQ(dupIgnore, list.Duplicates());
    // Under dupIgnore, "B" equals "b" when case is ignored. Add answers the existing index 1 and
    // adds nothing.
    EXPECT_EQ(1, list.Add("B"));  // ignored: the index of the equal string
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ(2, list.Add("bb"));
    EXPECT_EQ("a,b,bb,c", list.CommaText());
    int index = -1;
    EXPECT_TRUE(list.Find("BB", index));
    EXPECT_EQ(2, index);
    // A failed Find still sets index to the insertion point. "ba" sorts after "b" (1) and before
    // "bb", so index becomes 2.
    EXPECT_FALSE(list.Find("ba", index));
    EXPECT_EQ(2, index);  // where it would go
    EXPECT_EQ(3, list.IndexOf("C"));

    list.SetDuplicates(dupError);
    // Under dupError, a string equal to an existing one throws whatever its case; dupAccept then
    // lets "A" in, making 5 items.
    expectListError("String list does not allow duplicates", [&] { list.Add("A"); });
    EXPECT_THROW(list.Add("a"), EStringListError);
    list.SetDuplicates(dupAccept);
    list.Add("A");
    EXPECT_EQ(5, list.Count());
    // Insert and SetStrings are refused on a sorted list, since either could put a string out of
    // order.
    expectListError("Operation not allowed on sorted list", [&] { list.Insert(0, "x"); });
    expectListError("Operation not allowed on sorted list", [&] { list.SetStrings(0, "x"); });

    TStringList other;
    for (const char* s : {"pear", "Apple", "fig", "banana"}) other.Add(s);
    other.Sort();
    // Sort ignores case by default, so "Apple" comes before "banana".
    EXPECT_EQ("Apple,banana,fig,pear", other.CommaText());
}

TEST(TStringList, TextRoundTrip) {
    TStringList list;
    // SetText ends a line at CRLF, LF or a lone CR. Text always writes CRLF after every line,
    // including the last.
    list.SetText("a\r\nb\nc\rd");
    ASSERT_EQ(4, list.Count());
    EXPECT_EQ("d", list[3]);
    EXPECT_EQ("a\r\nb\r\nc\r\nd\r\n", list.Text());
    list.SetText(list.Text());
    EXPECT_EQ(4, list.Count());
    // A final line break does not make an empty last line, while a lone "\r\n" gives one empty
    // line.
    list.SetText("a\r\n");
    EXPECT_EQ(1, list.Count());
    list.SetText("");
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ("", list.Text());
    list.SetText("\r\n");
    ASSERT_EQ(1, list.Count());
    EXPECT_EQ("", list[0]);
    list.SetText("a\n\rb");  // LF then CR: an empty line between
    ASSERT_EQ(3, list.Count());
    EXPECT_EQ("", list[1]);
    // The AnsiString holds 6 bytes, but the reading stops at the NUL, so only "a" and "b" remain.
    list.SetText(AnsiString("a\r\nb\0c", 6));  // a NUL ends the text
    EXPECT_EQ(2, list.Count());
    EXPECT_EQ("b", list[1]);
}

TEST(TStringList, NamesAndValues) {
    TStringList list;
    // A name is the part before "=", and a line without "=" has an empty name. Lookups by name
    // ignore case.
    list.SetText("Width=640\r\nplain\r\nheight=385\r\n");
    EXPECT_EQ("Width", list.Names(0));
    EXPECT_EQ("", list.Names(1));
    EXPECT_EQ("640", list.Values("width"));
    EXPECT_EQ("385", list.ValueFromIndex(2));
    EXPECT_EQ("", list.Values("missing"));
    EXPECT_EQ(2, list.IndexOfName("HEIGHT"));
    // SetValues rewrites a line that exists using the name as given ("Height"), appends when the
    // name is absent, and deletes the line when the value is empty, so Count goes from 4 to 3.
    list.SetValues("Height", "400");
    EXPECT_EQ("Height=400", list[2]);
    list.SetValues("Left", "10");
    EXPECT_EQ("Left=10", list[3]);
    list.SetValues("Width", "");
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ(-1, list.IndexOfName("Width"));
}

TEST(TStringList, CommaText) {
    TStringList list;
    for (const char* s : {"a", "b c", "d\"e", ""}) list.Add(s);
    EXPECT_EQ("a,\"b c\",\"d\"\"e\",", list.CommaText());
    TStringList back;
    back.SetCommaText(list.CommaText());
    ASSERT_EQ(4, back.Count());
    EXPECT_EQ("b c", back[1]);
    EXPECT_EQ("d\"e", back[2]);
    EXPECT_EQ("", back[3]);
    // Outside quotes a blank separates items as a comma does, so "x y, z" yields three items.
    back.SetCommaText("x y, z");  // blanks separate too
    EXPECT_EQ(3, back.Count());
    TStringList single;
    single.Add("");
    EXPECT_EQ("\"\"", single.CommaText());
}

TEST(TStringList, ChangeEvents) {
    TListener listener;
    TStringList list;
    list.OnChange = TNotifyEvent::Of<&TListener::Changed>(&listener);
    list.OnChanging = TNotifyEvent::Of<&TListener::Changing>(&listener);
    // A single change raises OnChanging and then OnChange, once each. SetStrings and Delete take
    // the changes count to 3.
    list.Add("a");
    EXPECT_EQ(1, listener.changes);
    EXPECT_EQ(1, listener.changings);
    list.SetStrings(0, "b");
    list.Delete(0);
    EXPECT_EQ(3, listener.changes);
    list.Clear();  // already empty: no event
    EXPECT_EQ(3, listener.changes);

    // BeginUpdate nests: events wait until the outermost EndUpdate, which reports the three Adds
    // as one change.
    list.BeginUpdate();
    list.Add("x");
    list.Add("y");
    list.BeginUpdate();
    list.Add("z");
    list.EndUpdate();
    EXPECT_EQ(3, listener.changes);
    list.EndUpdate();
    EXPECT_EQ(4, listener.changes);  // one change for the whole update
    EXPECT_EQ(4, listener.changings);

    // SetText and Assign each count as a single change, however many lines they replace.
    list.SetText("1\r\n2\r\n3");
    EXPECT_EQ(5, listener.changes);
    TStringList source;
    source.Add("s");
    list.Assign(&source);
    EXPECT_EQ(6, listener.changes);
    EXPECT_EQ("s\r\n", list.Text());
}

// A call that fails inside its update still ends the update: the list's
// next change is reported.
TEST(TStringList, AFailedUpdateEnds) {
    // With one item, index 5 is out of range. Each call throws from inside its own update, and the
    // list must still leave that update.
    const std::function<void(TStringList&)> failing[] = {
        [](TStringList& l) { l.Exchange(0, 5); },
        [](TStringList& l) { l.Move(5, 0); },
    };
    for (const auto& fail : failing) {
        TListener listener;
        TStringList list;
        list.Add("a");
        list.OnChange = TNotifyEvent::Of<&TListener::Changed>(&listener);
        // The listener is attached after the first Add, so only the failed call and the later Add
        // can count.
        EXPECT_ANY_THROW(fail(list));
        const int before = listener.changes;
        list.Add("b");
        EXPECT_EQ(before + 1, listener.changes);
    }
}

TEST(TStringList, AssignAndAddStrings) {
    TObject o;
    TStringList a, b;
    a.AddObject("one", &o);
    a.Add("two");
    b.Add("old");
    // Assign replaces the old contents with a's strings and their objects.
    b.Assign(&a);
    EXPECT_TRUE(b.Equals(&a));
    EXPECT_EQ(&o, b.Objects(0));
    // AddStrings appends rather than replaces: 2 + 2 gives 4 items, so the lists no longer compare
    // equal.
    b.AddStrings(&a);
    EXPECT_EQ(4, b.Count());
    EXPECT_FALSE(b.Equals(&a));
}

TEST(TStringList, FilesAndStreams) {
    TTempFolder tmp;
    TStringList list;
    list.Add("first");
    list.Add("second line");
    list.SaveToFile(tmp.File("list.txt"));
    EXPECT_EQ("first\r\nsecond line\r\n", ReadWholeFile(tmp.File("list.txt")));

    WriteWholeFile(tmp.File("unix.txt"), "a\nb\nc");
    TStringList read;
    read.LoadFromFile(tmp.File("unix.txt"));
    EXPECT_EQ(3, read.Count());
    EXPECT_EQ("c", read[2]);
    EXPECT_THROW(read.LoadFromFile(tmp.File("missing.txt")), EFOpenError);

    TMemoryStream stream;
    list.SaveToStream(&stream);
    // "first\r\n" is 7 bytes and "second line\r\n" is 13, giving 20. Position 7 is therefore the
    // start of the second line.
    EXPECT_EQ(20, stream.Size());
    stream.SetPosition(7);  // reads from the position to the end
    read.LoadFromStream(&stream);
    EXPECT_EQ(1, read.Count());
    EXPECT_EQ("second line", read[0]);
}

// Running out of memory while reading is the class library's EOutOfMemory,
// and any other failure of the standard library an Exception with its
// text: no standard library exception leaves a reader.
TEST(Readers, StandardLibraryFailuresArriveAsTheClassLibrarysExceptions) {
    TTempFolder tmp;
    // 40 MB of line breaks becomes one empty line each when loaded into a string list. The first
    // case expects that load to fail with EOutOfMemory.
    WriteWholeFile(tmp.File("breaks.txt"), AnsiString(40 * 1024 * 1024, '\n'));
    struct Case {
        const char* what;
        std::function<void()> read;
        const char* raised;
    };
    const Case cases[] = {
        {"40 MB of line breaks into a string list",
         [&] { TStringList().LoadFromFile(tmp.File("breaks.txt")); }, "EOutOfMemory"},
        {"a string stream longer than a string can be", [] { TStringStream().SetSize(0x7FFF0000); },
         "Exception"},
    };
    // Each case must raise a class-library Exception whose ClassName matches. A std::exception
    // reaching the second handler means a standard library failure was left untranslated.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.read();
            ADD_FAILURE() << "read without a failure";
        } catch (const Exception& e) {
            EXPECT_EQ(e.ClassName(), c.raised);
            EXPECT_FALSE(e.Message.empty());
            if (e.InheritsFrom(&EOutOfMemory::ClassInfo)) {
                EXPECT_EQ(e.Message, "Out of memory");
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "escaped as " << typeid(e).name() << ": " << e.what();
        }
    }
}

}  // namespace
