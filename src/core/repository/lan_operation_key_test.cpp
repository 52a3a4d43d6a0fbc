#include "core/repository/lan_operation_key.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrin {
namespace {

// A screen's action pressed again: the operation's key it runs under.
TEST(LanActionEnAttenteTest, TheKeyLastsFromTheFirstPressToTheSuccessForTheSameDocumentAndArguments) {
    LanActionEnAttente action;
    auto presser = [&](std::initializer_list<std::string_view> parts, bool echoue) {
        std::string cle;
        try {
            action.executer(parts, [&] {
                cle = lanOperationKey("annulerFacture");
                if (echoue) throw std::runtime_error("réponse perdue");
            });
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(echoue);
        }
        return cle;
    };
    const std::string premiere = presser({"fac_1", "Doublon"}, true);
    EXPECT_EQ(presser({"fac_1", "Doublon"}, true), premiere) << "a retry is the same action";
    EXPECT_EQ(presser({"fac_1", "Doublon"}, false), premiere);
    EXPECT_NE(presser({"fac_1", "Doublon"}, true), premiere) << "after a success, a new action";
    const std::string autre = presser({"fac_1", "Doublon"}, true);
    EXPECT_NE(presser({"fac_1", "Erreur"}, true), autre) << "another reason";
    EXPECT_NE(presser({"fac_2", "Erreur"}, true), autre) << "another document";
    // The parts stay apart: moving a boundary changes the action.
    const std::string ab = presser({"ab", "c"}, true);
    EXPECT_NE(presser({"a", "bc"}, true), ab);
    // Outside the action, calls draw keys of their own again.
    EXPECT_NE(lanOperationKey("annulerFacture").substr(0, ab.size()), ab);
}

}  // namespace
}  // namespace tavrin
