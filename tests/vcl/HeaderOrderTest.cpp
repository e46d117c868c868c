// The class library's headers after a plain windows.h: its macros
// (RegisterClass, DeleteFile, GetObject) must not rename the library's own
// functions and methods.
#include <windows.h>

#include <gtest/gtest.h>

#include "vcl/IniFiles.h"
#include "vcl/Lists.h"
#include "vcl/Streams.h"
#include "vcl/System.h"

namespace {

const TClassInfo HeaderOrderClassInfo{"THeaderOrderClass", &TObject::ClassInfo};

// A descendant overriding GetObject in a file that saw windows.h first.
#undef GetObject
class TTaggedStrings : public TStringList {
protected:
    TObject* GetObject(int index) const override { return TStringList::GetObject(index) ? &tag_ : nullptr; }

private:
    mutable TObject tag_;

public:
    TObject* Tag() const { return &tag_; }
};

TEST(HeaderOrder, WindowsFirst) {
    RegisterClass(&HeaderOrderClassInfo);
    EXPECT_EQ(&HeaderOrderClassInfo, FindClass("THeaderOrderClass"));
    EXPECT_FALSE(DeleteFile("Z:\\surely\\not\\there.txt"));
    TObject o;
    TTaggedStrings list;
    list.AddObject("a", &o);
    EXPECT_EQ(list.Tag(), list.Objects(0));  // the override is reached
}

}  // namespace
