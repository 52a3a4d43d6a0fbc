/*
 * Checks the audit label table as data, then the lookup built on it. The first test walks the rows
 * of auditActionLabels(), the second asks getAuditActionLabel for single pairs of module and
 * action key. Adding or removing a row means changing the counts here too.
 */
#include "core/audit/audit_action_labels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tavrin {
namespace {

TEST(AuditActionLabelsTest, EightySevenRowsInThreeModulesWithTheApostropheRule) {
    const auto& table = auditActionLabels();
    ASSERT_EQ(table.size(), 87u);
    std::map<std::string_view, int> perModule;
    std::set<std::pair<std::string_view, std::string_view>> keys;
    for (const auto& row : table) {
        ++perModule[row.module];
        EXPECT_TRUE(keys.insert({row.module, row.actionKey}).second) << row.actionKey;
        EXPECT_FALSE(row.label.empty()) << row.actionKey;
        // A straight apostrophe is expected in the labels of exactly two keys, so it fails both
        // when another label uses it and when one of these two loses it.
        const bool plain = row.label.find('\'') != std::string_view::npos;
        const bool plainAllowed = row.actionKey == "commande_prete" || row.actionKey == "commande_livree";
        EXPECT_EQ(plain, plainAllowed) << row.actionKey;
    }
    // 8 + 51 + 28 = 87, the table's size, so no row can belong to a fourth module.
    EXPECT_EQ(perModule["auth"], 8);
    EXPECT_EQ(perModule["pos"], 51);
    EXPECT_EQ(perModule["catalogue"], 28);
    EXPECT_EQ(table.front().actionKey, "login");
    EXPECT_EQ(table[8].actionKey, "vente_creee");
    EXPECT_EQ(table.back().actionKey, "formule_supprimer");
}

TEST(AuditActionLabelsTest, LookUpFallsBackToTheActionKey) {
    EXPECT_EQ(getAuditActionLabel("auth", "login_failed"), "Échec de connexion");
    EXPECT_EQ(getAuditActionLabel("pos", "panier_ajouter_article"), "Ajout d’article au panier");
    EXPECT_EQ(getAuditActionLabel("pos", "commande_prete"), "Commande passée à l'état prête");
    EXPECT_EQ(getAuditActionLabel("catalogue", "gerer_groupes_prix"), "Gestion des grilles tarifaires");
    // A known key under the wrong module, an unknown module and a module in another case each give
    // the key back unchanged.
    EXPECT_EQ(getAuditActionLabel("catalogue", "login"), "login");
    EXPECT_EQ(getAuditActionLabel("stocks", "article_creer"), "article_creer");
    EXPECT_EQ(getAuditActionLabel("AUTH", "login"), "login");
}

}  // namespace
}  // namespace tavrin
