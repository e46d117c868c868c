// Lists: TList (pointers), TStrings (abstract string list) and TStringList,
// with the semantics the program relies on.
#pragma once

#include <functional>
#include <vector>

#include "vcl/Persistent.h"
#include "vcl/SysUtils.h"

class TStream;

// windows.h maps GetObject to GDI's GetObjectA. TStrings::GetObject keeps its
// class library's name: the macro is suspended for these declarations and restored
// after them (a descendant that overrides GetObject does "#undef GetObject"
// in its own files).
#pragma push_macro("GetObject")
#undef GetObject

// ---------------------------------------------------------------------------
// TList: a list of untyped pointers. It owns nothing; Clear and Delete are
// virtual so that owning descendants can free their items (override both and
// call Clear from the descendant's destructor). An index outside the list
// raises EListError "List index out of bounds (%d)".
// ---------------------------------------------------------------------------
enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TList : public TObject {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }

    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Add(void* item);                 // returns the new index
    void Insert(int index, void* item);  // 0 <= index <= Count
    virtual void Delete(int index);
    virtual void Clear();
    int Remove(void* item);         // index it had, or -1
    void* Extract(void* item);      // removes without lnDeleted; item or null
    int IndexOf(void* item) const;  // -1 when absent
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }
    void Pack();  // removes null items
    // QuickSort (not stable); compare < 0, 0, > 0.
    void Sort(const TListSortCompare& compare);

    int Count() const { return static_cast<int>(items_.size()); }
    void SetCount(int count);  // new entries are null
    int Capacity() const { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int capacity);
    void* Get(int index) const;
    void Put(int index, void* item);
    void* Items(int index) const { return Get(index); }
    void* operator[](int index) const { return Get(index); }
    void** List() { return items_.data(); }

    // Raises EListError with the message formatted with data.
    [[noreturn]] static void Error(const AnsiString& msg, int data);

protected:
    // Called after an item is added, and before it is extracted or deleted.
    virtual void Notify(void* /*item*/, TListNotification /*action*/) {}

private:
    std::vector<void*> items_;
};

// ---------------------------------------------------------------------------
// TStrings: the abstract string list (strings with an object each).
// ---------------------------------------------------------------------------
class TStrings : public TPersistent {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    ~TStrings() override = default;

    // The required primitives.
    virtual int Count() const = 0;
    virtual AnsiString Get(int index) const = 0;
    virtual void Insert(int index, const AnsiString& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    virtual int Add(const AnsiString& s);
    virtual int AddObject(const AnsiString& s, TObject* object);
    void Append(const AnsiString& s) { Add(s); }
    virtual void InsertObject(int index, const AnsiString& s, TObject* object);
    virtual void AddStrings(TStrings* strings);
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    // Case-insensitive (AnsiCompareText; TStringList: its CaseSensitive).
    virtual int IndexOf(const AnsiString& s) const;
    int IndexOfName(const AnsiString& name) const;  // the line "name=..."
    int IndexOfObject(TObject* object) const;
    bool Equals(TStrings* strings) const;  // same strings, in order

    AnsiString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const AnsiString& s) { Put(index, s); }
    AnsiString operator[](int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    // name=value lines. Names(i) is "" for a line without "=".
    AnsiString Names(int index) const;
    AnsiString ValueFromIndex(int index) const;
    AnsiString Values(const AnsiString& name) const;  // "" when absent
    // An empty value deletes the line; otherwise it is replaced or added.
    void SetValues(const AnsiString& name, const AnsiString& value);

    // Every string followed by CR LF. Setting splits at CR LF, LF or CR (a
    // NUL character ends the text); a last line without a line end counts.
    AnsiString Text() const;
    void SetText(const AnsiString& text);
    // Comma-separated, strings with blanks, commas, quotes or control
    // characters in double quotes (blanks also separate).
    AnsiString CommaText() const;
    void SetCommaText(const AnsiString& text);

    // Change notification is held back between BeginUpdate and the matching
    // EndUpdate (TStringList: OnChanging at the first BeginUpdate, OnChange
    // at the last EndUpdate).
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // Whole-text I/O: the bytes are the text (LoadFromStream reads from the
    // current position to the end). Files: TFileStream (read: share deny
    // write; save: created). Failures of memory or of the standard library
    // arrive as EOutOfMemory or Exception (TranslateException).
    virtual void LoadFromFile(const AnsiString& fileName);
    virtual void SaveToFile(const AnsiString& fileName);
    virtual void LoadFromStream(TStream* stream);
    virtual void SaveToStream(TStream* stream);

    // TStrings from TStrings: BeginUpdate, Clear, AddStrings, EndUpdate.
    void Assign(TPersistent* source) override;

protected:
    virtual void Put(int index, const AnsiString& s);
    virtual TObject* GetObject(int /*index*/) const { return nullptr; }
    virtual void PutObject(int /*index*/, TObject* /*object*/) {}
    virtual void SetUpdateState(bool /*updating*/) {}
    virtual int CompareStrings(const AnsiString& a, const AnsiString& b) const {
        return AnsiCompareText(a, b);
    }
    // Raises EStringListError with msg formatted with data.
    [[noreturn]] void Error(const AnsiString& msg, int data) const;

private:
    int updateCount_ = 0;
};

// Holds back a list's change notification for its own lifetime: BeginUpdate
// when made, the matching EndUpdate when it ends, on every path. An EndUpdate
// that raises while another exception is already leaving the scope is
// dropped, so that the first failure is the one reported.
class TUpdateScope {
public:
    explicit TUpdateScope(TStrings* strings);
    ~TUpdateScope() noexcept(false);
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TStrings* strings_;
    int uncaught_;
};

// ---------------------------------------------------------------------------
// TStringList
// ---------------------------------------------------------------------------
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
public:
    static const TClassInfo ClassInfo;
    TClass ClassType() const override { return &ClassInfo; }
    TStringList() = default;
    ~TStringList() override;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const override { return static_cast<int>(items_.size()); }
    AnsiString Get(int index) const override;
    // On a sorted list Add finds the place (Duplicates decides for an equal
    // string: dupIgnore returns the existing index, dupError raises
    // EStringListError "String list does not allow duplicates"); Insert and
    // Put raise EStringListError "Operation not allowed on sorted list".
    int Add(const AnsiString& s) override;
    int AddObject(const AnsiString& s, TObject* object) override;
    void Insert(int index, const AnsiString& s) override;
    void InsertObject(int index, const AnsiString& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    int IndexOf(const AnsiString& s) const override;
    // Binary search of a sorted list: true when found; index is the place of
    // s (the first equal string unless Duplicates is dupAccept).
    virtual bool Find(const AnsiString& s, int& index) const;
    virtual void Sort();
    // Sorts with compare(list, index1, index2), even when Sorted.
    void CustomSort(const std::function<int(TStringList* list, int index1, int index2)>& compare);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);  // re-sorts a sorted list

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void Put(int index, const AnsiString& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void SetUpdateState(bool updating) override;
    int CompareStrings(const AnsiString& a, const AnsiString& b) const override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        AnsiString String;
        TObject* Object;
    };
    void checkIndex(int index) const;
    void insertItem(int index, const AnsiString& s, TObject* object);
    void quickSort(int l, int r, const std::function<int(TStringList*, int, int)>& compare);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = dupIgnore;
};

#pragma pop_macro("GetObject")
