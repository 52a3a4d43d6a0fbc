// Every write that moves a treasury account's balance or a drawer's
// expected cash, found from the code: each writer is one of the known roads,
// which post their entry in the same write or keep and tell it, and each
// road names the test that drives it with its accounts present and with one
// missing. A new writer that no road accounts for fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::tresorerie {
namespace {

namespace fs = std::filesystem;

// The raw writes of the records that hold money: an operation (its account's
// balance follows the validated ones), an account, a cash session.
const std::vector<std::string>& ecrituresBrutes() {
    static const std::vector<std::string> appels{
        "addOperationTresorerie(", "updateOperationTresorerie(", "deleteOperationTresorerie(",
        "addCompteTresorerie(",    "updateCompteTresorerie(",    "deleteCompteTresorerie(",
        "addSessionCaisse(",       "updateSessionCaisse(",
    };
    return appels;
}

// Where each road reaches the books: "poste" names the test that drives the
// road (posted, and kept and told when an account or journal is missing);
// "aucun" says why that write moves no money.
struct Route {
    const char* poste = nullptr;
    const char* aucun = nullptr;
};

const std::map<std::string, Route>& routes() {
    static const std::map<std::string, Route> r{
        // --- treasury accounts and operations --------------------------------------------
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::effacerAutresDefauts",
         {.aucun = "the default mark alone"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::addCompte",
         {.poste = "PremierMoisTest.AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::compterDansLeTiroir",
         {.poste = "LivresDuJourTest.EveryTreasuryAccountFollowsItsChartAccountThroughLateRefundsDepositsAndFloats"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::supprimerCompte",
         {.aucun = "refused while the account holds money or has operations"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::recalculerSoldeCompte",
         {.aucun = "the balance derived from the validated operations, each posted by its own writer"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::addOperation",
         {.poste = "PremierMoisTest.AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::updateOperation",
         {.poste = "PremierMoisTest.AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::supprimerOperation",
         {.aucun = "a draft or a cancelled operation, which counts nowhere"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::modifierBrouillon",
         {.aucun = "a draft, which counts nowhere"}},
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::approuverDemandeVirement",
         {.poste = "PremierMoisTest.AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped"}},
        // A settlement's money on its account, whose entry its caller posts: a
        // payment at the treasury desk (driven below), a deposit on a client's
        // account (LivresDuJourTest.RefundsGiveBackWhatTheClientPaidAndDepositsAreSettlementsInEveryFigure)
        // and a settlement validated from its draft
        // (ReglementsListTest.ValidateAndCancelStampTheApplicationClockAndBookThenHandBackThePayment).
        {"features/tresorerie/services/tresorerie_service.cpp:TresorerieService::porterAuCompte",
         {.poste = "TresoReglementsTest.AnEntryThatCannotBePostedOrAFailedInvoiceWriteFailsThePaymentWhole"}},
        {"features/tresorerie/services/tresorerie_reglements.cpp:TresorerieService::rapprocher",
         {.aucun = "the reconciliation mark alone"}},
        {"features/tresorerie/services/tresorerie_reglements.cpp:TresorerieService::dissocierRapprochement",
         {.aucun = "the reconciliation mark alone"}},
        // --- settlements cancelled ----------------------------------------------------------
        {"features/facturation/services/facturation_service.cpp:FacturationService::rendreAuTiroirOuvert",
         {.poste = "LivresDuJourTest.ACashInOrDepositCancelledAfterItsClosingLeavesTheCashAccountOnce"}},
        {"features/facturation/services/facturation_service.cpp:FacturationService::annulerReglement",
         {.poste = "LivresDuJourTest.ACashInOrDepositCancelledAfterItsClosingLeavesTheCashAccountOnce"}},
        {"features/facturation/services/facturation_service.cpp:retirerDeLaSession",
         {.poste = "LivresDuJourTest.ASalesCardSettlementCancelledLeavesTheSessionsTakingsOrTheBankItReached"}},
        // --- the cash desk ------------------------------------------------------------------
        {"features/ventes/services/caisse_service.cpp:CaisseService::appliquerOuverture",
         {.poste = "PremierMoisTest.AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped"}},
        {"features/ventes/services/caisse_service.cpp:CaisseService::compterDansSessionOuverte",
         {.poste = "PremierMoisTest.AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped"}},
        {"features/ventes/services/caisse_service.cpp:CaisseService::compterVenteStockee",
         {.poste = "PremierMoisTest.AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped"}},
        {"features/ventes/services/caisse_service.cpp:CaisseService::appliquerFermeture",
         {.poste = "PremierMoisTest.AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped"}},
        {"features/ventes/services/caisse_service.cpp:rendreEspecesApresCloture",
         {.poste = "LivresDuJourTest.ASalesCashSettlementCancelledAfterItsClosingLeavesTheCashAccountOnce"}},
        {"features/ventes/services/caisse_service.cpp:CaisseService::annulerVente",
         {.poste = "LivresDuJourTest.EachRefundAndCancelledCashInMovesTheDrawerAndTheBooksOnce"}},
        // --- the server's bridge for what a client machine stored ---------------------------
        {"core/services/embedded_couch_server_native_bridge_stocks.cpp:bridgeSetSolde",
         {.aucun = "the balance derived from the validated operations, each posted by its own writer"}},
        // --- the cloud's copies of another site's accounts and operations -------------------
        {"core/services/mongo_sync_service_documents.cpp:documentsStoreCompteTresorerie",
         {.aucun = "another site's copy, posted there: its entries come in the pull's same write, the balance "
                   "derived here from the validated operations"}},
        {"core/services/mongo_sync_service_documents.cpp:documentsStoreOperationTresorerie",
         {.aucun = "another site's copy, posted there: its entries come in the pull's same write, the balance "
                   "derived here from the validated operations"}},
    };
    return r;
}

// The function a line belongs to: the last definition that starts a line
// before it ("void CaisseService::annulerVente(" gives CaisseService::annulerVente).
std::string fonctionEnglobante(const std::vector<std::string>& lignes, std::size_t i) {
    static const std::regex definition(R"(^[A-Za-z_][\w:<>,\s\*&]*?\s[\*&]?([A-Za-z_][\w:]*)\s*\()");
    for (std::size_t k = i + 1; k-- > 0;) {
        const std::string& l = lignes[k];
        if (l.empty() || l[0] == ' ' || l[0] == '/' || l[0] == '#' || l[0] == '}') continue;
        std::smatch m;
        if (std::regex_search(l, m, definition)) return m[1].str();
    }
    return "?";
}

// Every raw money write outside the data layer, as "path:function".
std::set<std::string> ecrivainsDansLeCode() {
    const fs::path src = fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    std::set<std::string> out;
    for (const auto& entree : fs::recursive_directory_iterator(src)) {
        const fs::path& p = entree.path();
        const std::string nom = p.filename().string();
        if (p.extension() != ".cpp" || nom.ends_with("_test.cpp") || nom.ends_with("_bench.cpp") ||
            nom.ends_with("_fixture.cpp"))
            continue;
        const std::string rel = fs::relative(p, src).generic_string();
        // The store and the repositories are these writes themselves.
        if (rel.starts_with("core/database/") || rel.starts_with("core/repository/") || rel.starts_with("dev/"))
            continue;
        std::ifstream in(p);
        std::vector<std::string> lignes;
        for (std::string l; std::getline(in, l);) lignes.push_back(l);
        for (std::size_t i = 0; i < lignes.size(); ++i)
            for (const auto& appel : ecrituresBrutes()) {
                const auto at = lignes[i].find(appel);
                if (at == std::string::npos || at == 0) continue;
                const char avant = lignes[i][at - 1];
                if (avant != '.' && avant != '>') continue;  // a definition or a declaration
                out.insert(rel + ":" + fonctionEnglobante(lignes, i));
            }
    }
    return out;
}

TEST(MoneyWritersTest, EveryWriterOfABalanceOrADrawerIsARoadThatPostsOrMovesNoMoney) {
    const auto trouves = ecrivainsDansLeCode();
    ASSERT_FALSE(trouves.empty()) << "the sources were not found";
    for (const auto& w : trouves)
        EXPECT_TRUE(routes().contains(w)) << w
                                          << " writes a balance or a drawer: post its entry in the same write (or "
                                             "keep and tell it with posterOuGarder) and name the test that drives it";
    for (const auto& [w, route] : routes()) {
        EXPECT_TRUE(trouves.contains(w)) << w << " no longer writes money: take it out of the roads";
        EXPECT_NE(route.poste == nullptr, route.aucun == nullptr) << w;
        if (!route.poste) continue;
        // The driving test is one of this suite's.
        const std::string nom = route.poste;
        const auto point = nom.find('.');
        bool connu = false;
        const auto* unit = ::testing::UnitTest::GetInstance();
        for (int s = 0; s < unit->total_test_suite_count() && !connu; ++s) {
            const auto* suite = unit->GetTestSuite(s);
            if (nom.substr(0, point) != suite->name()) continue;
            for (int t = 0; t < suite->total_test_count() && !connu; ++t)
                connu = nom.substr(point + 1) == suite->GetTestInfo(t)->name();
        }
        EXPECT_TRUE(connu) << w << " names a test that does not exist: " << nom;
    }
}

}  // namespace
}  // namespace tavrin::tresorerie
