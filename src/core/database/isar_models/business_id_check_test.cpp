/*
 * Checks that a filled id passes and that an empty one is both thrown and logged.
 */
#include "core/database/isar_models/business_id_check.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(BusinessIdCheckTest, EmptyIdIsLoggedAndRefused) {
    EXPECT_NO_THROW(requireBusinessId("UserIsar", "u1"));
    ::testing::internal::CaptureStderr();
    // The capture of standard error must start before the call, since the warning is written
    // before the throw.
    try {
        requireBusinessId("UserIsar", "");
        FAIL();
    } catch (const EmptyBusinessIdError& e) {
        EXPECT_STREQ(e.what(), "UserIsar : identifiant vide, enregistrement refusé (businessId \"\")");
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("UserIsar : identifiant vide"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
