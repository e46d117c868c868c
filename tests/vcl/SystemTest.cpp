// The class registry: classes registered once under their names, found
// whatever the case, and a second class under a taken name refused.
#include <gtest/gtest.h>

#include "vcl/SysUtils.h"
#include "vcl/System.h"

namespace {

const TClassInfo TextTestClassInfo{"TTextTestClass", &TObject::ClassInfo};

TEST(ClassRegistry, RegisterAndFind) {
    EXPECT_EQ(nullptr, FindClass("TTextTestClass"));
    RegisterClass(&TextTestClassInfo);
    RegisterClass(&TextTestClassInfo);  // twice is harmless
    EXPECT_EQ(&TextTestClassInfo, FindClass("ttexttestCLASS"));
    EXPECT_EQ(nullptr, FindClass("TNoSuchClass"));
    EXPECT_EQ(nullptr, FindClass(""));
    static const TClassInfo impostor{"TTextTestClass", &TObject::ClassInfo};
    try {
        RegisterClass(&impostor);
        FAIL();
    } catch (EFilerError& e) {
        EXPECT_EQ("A class named TTextTestClass already exists", e.Message);
    }
    EXPECT_TRUE(TObject::ClassInfo.Parent == nullptr);
    EXPECT_STREQ("TObject", TObject::ClassInfo.Name);
}

}  // namespace
