/*
 * Checks how long LanActionEnAttente keeps an action's key, by pressing the same action repeatedly
 * with chosen failures and comparing the operation keys seen inside it.
 */
#include "core/repository/lan_operation_key.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrin {
namespace {

// A screen's action pressed again: the operation's key it runs under.
TEST(LanActionEnAttenteTest, TheKeyLastsFromTheFirstPressToTheSuccessOfTheActionOnItsDocument) {
    // One object serves all the presses, because the pending key lives in it between them.
    LanActionEnAttente action;
    auto presser = [&](std::initializer_list<std::string_view> parts, bool echoue) {
        std::string cle;
        try {
            action.executer(parts, [&] {
                // Noted before the throw, so that a failed press still returns the key it ran
                // under.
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
    EXPECT_EQ(presser({"fac_1", "Doublon corrigé"}, true), premiere) << "a retry after a correction too";
    EXPECT_EQ(presser({"fac_1", "Erreur"}, false), premiere);
    EXPECT_NE(presser({"fac_1", "Doublon"}, true), premiere) << "after a success, a new action";
    const std::string autre = presser({"fac_1", "Doublon"}, true);
    EXPECT_NE(presser({"fac_2", "Doublon"}, true), autre) << "another document";
    // The failed press on fac_2 just above left its key pending, so this one gets the same key
    // again.
    const std::string troisieme = presser({"fac_2", "Doublon"}, true);
    // Outside the action, calls draw keys of their own again.
    EXPECT_NE(lanOperationKey("annulerFacture").substr(0, troisieme.size()), troisieme);
}

}  // namespace
}  // namespace tavrin
