#include "platform/enum_table.h"

#include <gtest/gtest.h>

namespace tavrin {

// new_ stands for the value name "new", a C++ keyword.
enum class StatutTest { brouillon, payee, new_ };
constexpr auto enumTable(StatutTest) {
    return EnumTable<StatutTest, 3>{"StatutTest", {"brouillon", "payee", "new"}};
}

namespace {

TEST(EnumTableTest, NamesDiagnosticsAndReading) {
    static_assert(enumCount<StatutTest>() == 3);
    static_assert(enumName(StatutTest::new_) == "new");
    EXPECT_EQ(enumName(StatutTest::payee), "payee");
    EXPECT_EQ(enumToString(StatutTest::payee), "StatutTest.payee");
    EXPECT_EQ(enumToString(StatutTest::new_), "StatutTest.new");

    EXPECT_EQ(enumFromName<StatutTest>("payee"), StatutTest::payee);
    EXPECT_EQ(enumFromName<StatutTest>("new"), StatutTest::new_);
    EXPECT_FALSE(enumFromName<StatutTest>("new_"));
    EXPECT_FALSE(enumFromName<StatutTest>("Payee"));
    EXPECT_FALSE(enumFromName<StatutTest>(""));
    EXPECT_EQ(enumFromNameOr("PAYEE", StatutTest::brouillon), StatutTest::brouillon);
    EXPECT_EQ(enumFromNameOr("payee", StatutTest::brouillon), StatutTest::payee);

    const auto values = enumValues<StatutTest>();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[2], StatutTest::new_);
    // A value outside the table has no name rather than reading past it.
    EXPECT_EQ(enumName(static_cast<StatutTest>(7)), "");
}

}  // namespace
}  // namespace tavrin
