// Lists: TList, TStrings and TStringList.
#include "vcl/Lists.h"

#include <exception>

#include "vcl/Streams.h"

#undef GetObject  // TStrings::GetObject, not GDI's GetObjectA

// Each class names its parent's info, forming the chain InheritsFrom walks (TStrings::Assign
// relies on it).
const TClassInfo TList::ClassInfo{"TList", &TObject::ClassInfo};
const TClassInfo TStrings::ClassInfo{"TStrings", &TPersistent::ClassInfo};
const TClassInfo TStringList::ClassInfo{"TStringList", &TStrings::ClassInfo};

namespace {
const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SListCountError = "List count out of bounds (%d)";
const char* const SListCapacityError = "List capacity out of bounds (%d)";
const char* const SDuplicateString = "String list does not allow duplicates";
const char* const SSortedListError = "Operation not allowed on sorted list";
}  // namespace

// ---------------------------------------------------------------------------
// TList
// ---------------------------------------------------------------------------
TList::~TList() { TList::Clear(); }

// Error always throws, so the line after a failed index check never runs.
void TList::Error(const AnsiString& msg, int data) { throw EListError(Format(msg, data)); }

// Notify is called only for non-null items; nulls are stored silently.
int TList::Add(void* item) {
    items_.push_back(item);
    if (item) Notify(item, lnAdded);
    return Count() - 1;
}

// index may equal Count, which appends.
void TList::Insert(int index, void* item) {
    if (index < 0 || index > Count()) Error(SListIndexError, index);
    items_.insert(items_.begin() + index, item);
    if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
    if (index < 0 || index >= Count()) Error(SListIndexError, index);
    void* item = items_[index];
    items_.erase(items_.begin() + index);
    if (item) Notify(item, lnDeleted);
}

// Items are removed from the back one at a time, so each Notify sees a list that no longer holds
// that item; the final swap with an empty vector also gives the capacity back.
void TList::Clear() {
    while (!items_.empty()) {
        void* item = items_.back();
        items_.pop_back();
        if (item) Notify(item, lnDeleted);
    }
    std::vector<void*>().swap(items_);
}

int TList::Remove(void* item) {
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

// The first occurrence is removed with lnExtracted rather than lnDeleted; when the item is absent,
// null is returned and nothing is notified.
void* TList::Extract(void* item) {
    int index = IndexOf(item);
    if (index < 0) return nullptr;
    void* result = items_[index];
    items_.erase(items_.begin() + index);
    Notify(result, lnExtracted);
    return result;
}

int TList::IndexOf(void* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == item) return static_cast<int>(i);
    return -1;
}

void TList::Exchange(int index1, int index2) {
    if (index1 < 0 || index1 >= Count()) Error(SListIndexError, index1);
    if (index2 < 0 || index2 >= Count()) Error(SListIndexError, index2);
    std::swap(items_[index1], items_[index2]);
}

// curIndex is checked inside Get. The item is erased first and then inserted into the shortened
// list, so it ends at newIndex: [a,b,c] with Move(0,2) gives [b,c] and then [b,c,a]. No Notify is
// sent, because the item stays in the list.
void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    if (newIndex < 0 || newIndex >= Count()) Error(SListIndexError, newIndex);
    void* item = Get(curIndex);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, item);
}

// Walks from the back so that each erase shifts only entries already visited.
void TList::Pack() {
    for (int i = Count() - 1; i >= 0; --i)
        if (!items_[i]) items_.erase(items_.begin() + i);
}

// Quicksort with the middle element's value as pivot: the left part recurses and the right part is
// handled by the outer loop (l = i). Equal items may change order. compare returns a negative,
// zero or positive value.
void TList::Sort(const TListSortCompare& compare) {
    if (items_.size() < 2 || !compare) return;
    // Classic QuickSort (not stable).
    std::function<void(int, int)> quick = [&](int l, int r) {
        int i, j;
        do {
            i = l;
            j = r;
            // The pivot is held as a pointer value, so swapping items does not move it.
            void* p = items_[(l + r) >> 1];
            do {
                while (compare(items_[i], p) < 0) ++i;
                while (compare(items_[j], p) > 0) --j;
                if (i <= j) {
                    std::swap(items_[i], items_[j]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (l < j) quick(l, j);
            l = i;
        } while (i < r);
    };
    quick(0, Count() - 1);
}

// Shrinking goes through Delete so each dropped item is notified; growing appends nulls with no
// notification.
void TList::SetCount(int count) {
    if (count < 0) Error(SListCountError, count);
    while (Count() > count) Delete(Count() - 1);
    items_.resize(count, nullptr);
}

void TList::SetCapacity(int capacity) {
    if (capacity < Count()) Error(SListCapacityError, capacity);
    // reserve never shrinks storage, so a lower capacity that is still at least Count leaves the
    // storage as it was.
    items_.reserve(capacity);
}

void* TList::Get(int index) const {
    if (index < 0 || index >= Count()) Error(SListIndexError, index);
    return items_[index];
}

// Storing the same pointer does nothing; otherwise the old item is notified as deleted before the
// new one as added.
void TList::Put(int index, void* item) {
    if (index < 0 || index >= Count()) Error(SListIndexError, index);
    void* old = items_[index];
    if (old == item) return;
    items_[index] = item;
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
}

// ---------------------------------------------------------------------------
// TStrings
// ---------------------------------------------------------------------------
void TStrings::Error(const AnsiString& msg, int data) const { throw EStringListError(Format(msg, data)); }

int TStrings::Add(const AnsiString& s) {
    int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const AnsiString& s, TObject* object) {
    int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

// The update scope makes a TStringList send one Changing before and one Changed after the whole
// copy instead of a pair per line.
void TStrings::AddStrings(TStrings* strings) {
    if (!strings) return;
    const TUpdateScope update(this);
    for (int i = 0; i < strings->Count(); ++i) AddObject(strings->Get(i), strings->GetObject(i));
}

// The string and object at index1 are saved first because the Put calls overwrite them; only Get,
// Put, GetObject and PutObject are used, so this works for any descendant.
void TStrings::Exchange(int index1, int index2) {
    const TUpdateScope update(this);
    AnsiString s = Get(index1);
    TObject* o = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s);
    PutObject(index2, o);
}

// Delete and then insert into the shorter list, so the line ends at newIndex with its object kept.
void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    const TUpdateScope update(this);
    AnsiString s = Get(curIndex);
    TObject* o = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, o);
}

int TStrings::IndexOf(const AnsiString& s) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

// The name is the text before the first '='; a line without '=' never matches. CompareStrings lets
// a descendant decide on case.
int TStrings::IndexOfName(const AnsiString& name) const {
    for (int i = 0; i < Count(); ++i) {
        AnsiString s = Get(i);
        size_t p = s.find('=');
        if (p != AnsiString::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

// Strings are compared exactly with !=, whatever CompareStrings does; attached objects are not
// compared.
bool TStrings::Equals(TStrings* strings) const {
    if (!strings || strings->Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != strings->Get(i)) return false;
    return true;
}

AnsiString TStrings::Names(int index) const {
    AnsiString s = Get(index);
    size_t p = s.find('=');
    return p == AnsiString::npos ? AnsiString() : s.substr(0, p);
}

AnsiString TStrings::ValueFromIndex(int index) const {
    AnsiString s = Get(index);
    size_t p = s.find('=');
    return p == AnsiString::npos ? AnsiString() : s.substr(p + 1);
}

AnsiString TStrings::Values(const AnsiString& name) const {
    int i = IndexOfName(name);
    return i < 0 ? AnsiString() : ValueFromIndex(i);
}

// An empty value removes the line: SetValues("Size", "") deletes "Size=10". A non-empty value
// replaces the existing line or appends "name=value".
void TStrings::SetValues(const AnsiString& name, const AnsiString& value) {
    int i = IndexOfName(name);
    if (!value.empty()) {
        if (i < 0)
            Add(name + "=" + value);
        else
            Put(i, name + "=" + value);
    } else if (i >= 0) {
        Delete(i);
    }
}

AnsiString TStrings::Text() const {
    AnsiString r;
    for (int i = 0; i < Count(); ++i) {
        r += Get(i);
        r += "\r\n";
    }
    return r;
}

// A line ends at CR, LF or CRLF, and a NUL ends the whole text; a break at the very end adds no
// empty line. "a\r\nb\n" gives "a","b", while "a\n\nb" gives "a","","b".
void TStrings::SetText(const AnsiString& text) {
    const TUpdateScope update(this);
    Clear();
    size_t p = 0, n = text.size();
    while (p < n && text[p] != '\0') {
        size_t start = p;
        while (p < n && text[p] != '\0' && text[p] != '\n' && text[p] != '\r') ++p;
        Add(text.substr(start, p - start));
        if (p < n && text[p] == '\r') ++p;
        if (p < n && text[p] == '\n') ++p;
    }
}

// A single empty line is written as "" so that it reads back as one empty item rather than an
// empty list. Items containing a control character, space, quote or comma are quoted with inner
// quotes doubled: a"b c becomes "a""b c".
AnsiString TStrings::CommaText() const {
    const char delimiter = ',', quote = '"';
    if (Count() == 1 && Get(0).empty()) return "\"\"";
    AnsiString r;
    for (int i = 0; i < Count(); ++i) {
        AnsiString s = Get(i);
        bool needsQuote = false;
        for (char c : s)
            if (static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter) needsQuote = true;
        if (needsQuote) {
            AnsiString q(1, quote);
            for (char c : s) {
                if (c == quote) q += quote;
                q += c;
            }
            q += quote;
            s = q;
        }
        if (i > 0) r += delimiter;
        r += s;
    }
    return r;
}

void TStrings::SetCommaText(const AnsiString& text) {
    const char delimiter = ',', quote = '"';
    // blank excludes NUL, so a NUL is not skipped and ends parsing at the outer loop.
    auto blank = [](char c) { return c >= 1 && static_cast<unsigned char>(c) <= ' '; };
    const TUpdateScope update(this);
    Clear();
    size_t p = 0, n = text.size();
    while (p < n && blank(text[p])) ++p;
    while (p < n && text[p] != '\0') {
        AnsiString s;
        if (text[p] == quote) {
            // AnsiExtractQuotedStr: doubled quotes are one quote.
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        s += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            size_t start = p;
            while (p<n&& static_cast<unsigned char>(text[p])> ' ' && text[p] != delimiter) ++p;
            s = text.substr(start, p - start);
        }
        Add(s);
        while (p < n && blank(text[p])) ++p;
        if (p < n && text[p] == delimiter) {
            // A comma that is the last character adds an empty last item: "a," gives "a","".
            if (p + 1 >= n) Add("");
            do {
                ++p;
            } while (p < n && blank(text[p]));
        }
    }
}

// The count of exceptions in flight is recorded so the destructor can tell whether it runs during
// unwinding.
TUpdateScope::TUpdateScope(TStrings* strings) : strings_(strings), uncaught_(std::uncaught_exceptions()) {
    strings_->BeginUpdate();
}

TUpdateScope::~TUpdateScope() noexcept(false) {
    if (std::uncaught_exceptions() == uncaught_) {
        strings_->EndUpdate();
        return;
    }
    // While unwinding, an exception from EndUpdate is swallowed; a second exception escaping a
    // destructor would call std::terminate.
    try {
        strings_->EndUpdate();
    } catch (...) {
        // The exception already leaving the scope is the one to report.
    }
}

// Calls nest: only the outermost BeginUpdate and the matching last EndUpdate reach SetUpdateState.
void TStrings::BeginUpdate() {
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate() {
    --updateCount_;
    if (updateCount_ == 0) SetUpdateState(false);
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
    CallTranslated([&] {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        LoadFromStream(&stream);
    });
}

void TStrings::SaveToFile(const AnsiString& fileName) {
    CallTranslated([&] {
        TFileStream stream(fileName, fmCreate);
        SaveToStream(&stream);
    });
}

void TStrings::LoadFromStream(TStream* stream) {
    CallTranslated([&] {
        const TUpdateScope update(this);
        int64_t size = stream->Size() - stream->Position();
        AnsiString s(size > 0 ? static_cast<size_t>(size) : 0, '\0');
        // The string is cut to what Read returned, in case the stream gives fewer bytes than Size
        // promised.
        if (!s.empty()) s.resize(stream->Read(&s[0], static_cast<int>(s.size())));
        SetText(s);
    });
}

void TStrings::SaveToStream(TStream* stream) {
    CallTranslated([&] {
        AnsiString s = Text();
        stream->WriteBuffer(s.data(), static_cast<int>(s.size()));
    });
}

// Any TStrings is copied line by line with objects inside one update; assigning a list to itself
// does nothing, and other sources go to TPersistent::Assign.
void TStrings::Assign(TPersistent* source) {
    if (source && source->InheritsFrom(&TStrings::ClassInfo)) {
        TStrings* other = static_cast<TStrings*>(source);
        if (other == this) return;
        const TUpdateScope update(this);
        Clear();
        AddStrings(other);
        return;
    }
    TPersistent::Assign(source);
}

// The default replaces a line by deleting and reinserting it with the same object; TStringList
// overrides this with a direct store.
void TStrings::Put(int index, const AnsiString& s) {
    TObject* o = GetObject(index);
    Delete(index);
    InsertObject(index, s, o);
}

// ---------------------------------------------------------------------------
// TStringList
// ---------------------------------------------------------------------------
TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= Count()) Error(SListIndexError, index);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange.Assigned()) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging.Assigned()) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
    // Called while UpdateCount is still 0 (BeginUpdate) or already 0
    // (EndUpdate), so the events fire.
    if (updating)
        Changing();
    else
        Changed();
}

AnsiString TStringList::Get(int index) const {
    checkIndex(index);
    return items_[index].String;
}

int TStringList::Add(const AnsiString& s) { return AddObject(s, nullptr); }

// A sorted list inserts at Find's position. With dupIgnore the existing index is returned and
// nothing is added; with dupError, Error throws, so nothing falls through to dupAccept.
int TStringList::AddObject(const AnsiString& s, TObject* object) {
    int index;
    if (!sorted_) {
        index = Count();
    } else if (Find(s, index)) {
        switch (duplicates_) {
            case dupIgnore:
                return index;
            case dupError:
                Error(SDuplicateString, 0);
            case dupAccept:
                break;
        }
    }
    insertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const AnsiString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const AnsiString& s, TObject* object) {
    // A caller-chosen position could break the order, so sorted lists refuse it.
    if (sorted_) Error(SSortedListError, 0);
    if (index < 0 || index > Count()) Error(SListIndexError, index);
    insertItem(index, s, object);
}

// Each single change is wrapped in Changing and Changed; both are silent while an update is open.
void TStringList::insertItem(int index, const AnsiString& s, TObject* object) {
    Changing();
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Delete(int index) {
    checkIndex(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no events.
    if (items_.empty()) return;
    Changing();
    items_.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    checkIndex(index1);
    checkIndex(index2);
    Changing();
    std::swap(items_[index1], items_[index2]);
    Changed();
}

void TStringList::Put(int index, const AnsiString& s) {
    if (sorted_) Error(SSortedListError, 0);
    checkIndex(index);
    Changing();
    items_[index].String = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    checkIndex(index);
    return items_[index].Object;
}

void TStringList::PutObject(int index, TObject* object) {
    checkIndex(index);
    Changing();
    items_[index].Object = object;
    Changed();
}

int TStringList::CompareStrings(const AnsiString& a, const AnsiString& b) const {
    return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

int TStringList::IndexOf(const AnsiString& s) const {
    if (!sorted_) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

// Binary search: finding "bb" in [a,b,c] gives l=2 after b and then h=1 after c, so index 2 with
// false, the insertion point. With dupAccept the search keeps going left to the first equal item;
// otherwise it stops at the first match found.
bool TStringList::Find(const AnsiString& s, int& index) const {
    bool result = false;
    int l = 0, h = Count() - 1;
    while (l <= h) {
        int i = (l + h) >> 1;
        int c = CompareStrings(items_[i].String, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                result = true;
                if (duplicates_ != dupAccept) l = i;
            }
        }
    }
    index = l;
    return result;
}

// The pivot is tracked by index, so when a swap moves the pivot item, p follows it to its new
// place.
void TStringList::quickSort(int l, int r, const std::function<int(TStringList*, int, int)>& compare) {
    int i, j;
    do {
        i = l;
        j = r;
        int p = (l + r) >> 1;
        do {
            while (compare(this, i, p) < 0) ++i;
            while (compare(this, j, p) > 0) --j;
            if (i <= j) {
                std::swap(items_[i], items_[j]);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) quickSort(l, j, compare);
        l = i;
    } while (i < r);
}

// One Changing and one Changed surround the whole sort; fewer than two lines or no compare
// function does nothing and fires no events.
void TStringList::CustomSort(const std::function<int(TStringList* list, int index1, int index2)>& compare) {
    if (Count() < 2 || !compare) return;
    Changing();
    quickSort(0, Count() - 1, compare);
    Changed();
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int a, int b) {
        return list->CompareStrings(list->items_[a].String, list->items_[b].String);
    });
}

void TStringList::SetSorted(bool value) {
    if (sorted_ == value) return;
    // Sorting happens before the flag is set; turning sorting off keeps the current order.
    if (value) Sort();
    sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (caseSensitive_ == value) return;
    caseSensitive_ = value;
    // The new comparison can order the lines differently, so a sorted list is sorted again.
    if (sorted_) Sort();
}
