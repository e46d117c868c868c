// TPersistent's assignment errors, named by both classes.
#include <gtest/gtest.h>

#include "vcl/Lists.h"
#include "vcl/Persistent.h"
#include "vcl/SysUtils.h"

namespace {

// Makes Assign fail three ways (nil into a TPersistent, a TPersistent into a TStringList, and the
// reverse) and checks that each EConvertError message names the source first and then the target.
TEST(Persistent, AssignErrors) {
    TPersistent p;
    TStringList list;
    EXPECT_EQ("TPersistent", p.ClassName());
    try {
        p.Assign(nullptr);
        // This line runs only if Assign returns, so an assignment that silently succeeds fails the
        // test.
        FAIL();
    } catch (EConvertError& e) {
        EXPECT_EQ("Cannot assign a nil to a TPersistent", e.Message);
    }
    try {
        list.Assign(&p);
        FAIL();
    } catch (EConvertError& e) {
        EXPECT_EQ("Cannot assign a TPersistent to a TStringList", e.Message);
    }
    try {
        p.Assign(&list);
        FAIL();
    } catch (EConvertError& e) {
        EXPECT_EQ("Cannot assign a TStringList to a TPersistent", e.Message);
    }
}

}  // namespace
