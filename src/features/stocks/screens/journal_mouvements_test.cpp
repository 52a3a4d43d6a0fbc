/*
 * Checks the journal's rules on small hand-made movements, with no screen or database. Most cases
 * follow the journal's own path: splitMouvements sorts the movements by kind, buildItems merges
 * them newest first, filterItems returns indices, and ids() turns these into names that can be
 * compared. The other cases call the text, grid, name and voucher functions directly. The tests
 * share no data, but amounts depend on the application-wide currency settings, so the test that
 * formats them resets these first.
 */
#include "features/stocks/screens/journal_mouvements.h"

#include <gtest/gtest.h>

#include "core/currency/app_constants.h"
#include "features/users/models/user.h"

namespace tavrin::stocks::journal_testing {

using namespace journal;

namespace {

// Makes a movement without lines, user or partner, which a test adds when it needs them. The
// reference contains the id, so searching for an id finds its movement. Both dates take the same
// value, so these tests cannot tell which of the two a rule reads.
MouvementStock mvt(std::string id, TypeMouvement type, StatutDemande statut, DateTime createdAt) {
    MouvementStock m;
    m.id = id;
    m.reference = "REF-" + id;
    m.type = type;
    m.statut = statut;
    m.createdAt = createdAt;
    m.date = createdAt;
    return m;
}

// Keeps the order of the indices, so comparing the result checks the order of the items as well as
// the choice.
std::vector<std::string> ids(const std::vector<JournalItem>& items, const std::vector<int>& kept) {
    std::vector<std::string> out;
    for (int i : kept) out.push_back(items[std::size_t(i)].id());
    return out;
}

}  // namespace

TEST(JournalMouvements, ItemsLeaveOutTransfersAndCountEveryUndeliveredEntryAsPending) {
    const DateTime t = DateTime::local(2026, 3, 5, 12);
    std::vector<MouvementStock> all{
        mvt("e_livree", TypeMouvement::entree, StatutDemande::livree, t),
        mvt("e_annulee", TypeMouvement::entree, StatutDemande::annulee, t - std::chrono::hours(1)),
        mvt("e_refusee", TypeMouvement::entree, StatutDemande::refusee, t - std::chrono::hours(2)),
        mvt("e_brouillon", TypeMouvement::entree, StatutDemande::brouillon, t - std::chrono::hours(3)),
        mvt("s_old", TypeMouvement::sortie, StatutDemande::livree, t - std::chrono::hours(5)),
        mvt("s_new", TypeMouvement::sortie, StatutDemande::demandeDestockageEnAttente, t + std::chrono::hours(1)),
        mvt("t", TypeMouvement::transfert, StatutDemande::livree, t),
    };
    // s_old comes before s_new in the input, so finding s_new in front proves that the exits are
    // sorted and not just copied.
    const JournalData data = splitMouvements(all);
    ASSERT_EQ(data.sorties.size(), 2u);
    EXPECT_EQ(data.sorties.front().id, "s_new");
    const auto items = buildItems(data);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.front().id(), "s_new");
    EXPECT_EQ(items.back().id(), "s_old");
    const auto s = stats(items);
    EXPECT_EQ(s.total, 6);
    EXPECT_EQ(s.entrees, 4);
    EXPECT_EQ(s.sorties, 2);
    // The three are the cancelled, the refused and the draft entry. s_new is not finished either,
    // but exits are not counted as pending.
    EXPECT_EQ(s.enCours, 3);
    // The filter must follow the same rule as the enCours count, so it keeps exactly the three
    // entries counted above, newest first.
    JournalFilter f{.filter = HistoriqueFilter::enCours};
    EXPECT_EQ(ids(items, filterItems(items, f)), (std::vector<std::string>{"e_annulee", "e_refusee", "e_brouillon"}));
    // A search narrows the list, never the counts.
    f = {.filter = HistoriqueFilter::tous, .searchQuery = "s_new"};
    EXPECT_EQ(filterItems(items, f).size(), 1u);
    EXPECT_EQ(stats(items).total, 6);
    // An exit still awaiting its destocking is not shown as done.
    EXPECT_EQ(items.front().statutLabel(), QString::fromUtf8("Att. déstockage"));
    EXPECT_EQ(items.back().statutLabel(), QString::fromUtf8("Sortie effectuée"));
    EXPECT_EQ(items.back().statutColor(), QColor(0xE5, 0x39, 0x35));
    EXPECT_EQ(kanbanColumn(items.back()), 3);
    // A validated entry is neither awaiting delivery nor delivered in part or whole, so no column
    // takes it. An exit goes to column 3.
    MouvementStock validee = mvt("v", TypeMouvement::entree, StatutDemande::validee, t);
    EXPECT_FALSE(kanbanColumn(JournalItem{.entree = validee, .sortie = std::nullopt}).has_value());
}

// The entry and the exit carry the same article line, so a difference in what finds them comes
// from their kind or their partner's name.
TEST(JournalMouvements, SearchReadsItsFieldsAsTypedAndCodesOnlyOnExits) {
    const DateTime t = DateTime::local(2026, 3, 5, 12);
    MouvementStock e = mvt("e", TypeMouvement::entree, StatutDemande::livree, t);
    e.lignes.push_back({.articleId = "a", .articleNom = "Riz parfumé", .articleCode = "XCODE9"});
    e.fournisseurNom = "Sodigaz";
    MouvementStock s = mvt("s", TypeMouvement::sortie, StatutDemande::livree, t);
    s.lignes.push_back({.articleId = "a", .articleNom = "Riz parfumé", .articleCode = "XCODE9"});
    s.beneficiaire = "Atelier Nord";
    const auto items = buildItems(splitMouvements({e, s}));
    // " nord" matches because a blank precedes Nord inside "Atelier Nord". " sodigaz" does not,
    // because the name starts its field and fields are separated by line breaks, not blanks.
    const struct {
        const char* query;
        std::vector<std::string> kept;
    } cases[] = {
        {"xcode9", {"s"}},             // a line code finds the exit, never the entry
        {"RIZ PARFUMÉ", {"e", "s"}},   // Unicode lower-casing
        {" nord", {"s"}},              // a leading blank is part of the text
        {" sodigaz", {}},
        {"riz parfume", {}},           // no accent folding
        {"sodi", {"e"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got = ids(items, filterItems(items, {.searchQuery = QString::fromUtf8(c.query)}));
        // Both movements have the same creation time, so their relative order is not part of what
        // is tested. Sorting makes the comparison independent of it.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.kept) << c.query;
    }
}

TEST(JournalMouvements, DayBoundsKeepWholeLocalDays) {
    const DateTime jeudi = DateTime::local(2026, 3, 5, 9);
    // The first two movements lie half a second apart on either side of midnight between 4 and 5
    // March, so a bound off by even one second would put one of them in the wrong day.
    const auto items = buildItems(splitMouvements({
        mvt("fin_jour", TypeMouvement::entree, StatutDemande::livree, DateTime::local(2026, 3, 4, 23, 59, 59, 500)),
        mvt("minuit", TypeMouvement::entree, StatutDemande::livree, DateTime::local(2026, 3, 5)),
        mvt("veille", TypeMouvement::sortie, StatutDemande::livree, DateTime::local(2026, 3, 3, 10)),
    }));
    JournalFilter f;
    // Both bounds become 4 March at midnight. The end bound runs up to 5 March 00:00 excluded,
    // which keeps 23:59:59.500 and drops the movement at midnight exactly. Equal bounds are
    // labelled with a single date.
    setQuickFilter(f, "yesterday", jeudi);
    EXPECT_EQ(dateFilterLabel(f), "04/03/2026");
    EXPECT_EQ(ids(items, filterItems(items, f)), (std::vector<std::string>{"fin_jour"}));
    setQuickFilter(f, "today", jeudi);
    EXPECT_EQ(ids(items, filterItems(items, f)), (std::vector<std::string>{"minuit"}));
    // A start after the end keeps nothing.
    f.dateDebut = DateTime::local(2026, 3, 5);
    f.dateFin = DateTime::local(2026, 3, 3);
    EXPECT_TRUE(filterItems(items, f).empty());
    EXPECT_EQ(dateFilterLabel(f), "05/03/2026 - 03/03/2026");
    // On a Monday the week starts that same day, not seven days earlier. The end bound set by hand
    // just above must also be cleared, as the week stays open at its end.
    setQuickFilter(f, "week", DateTime::local(2026, 3, 2, 8));  // a Monday
    EXPECT_EQ(*f.dateDebut, DateTime::local(2026, 3, 2));
    EXPECT_FALSE(f.dateFin);
    EXPECT_EQ(dateFilterLabel(f), "Depuis 02/03/2026");
    // Weeks run from Monday to Sunday, so Sunday 8 March still belongs to the week of 2 March.
    setQuickFilter(f, "week", DateTime::local(2026, 3, 8, 20));  // a Sunday
    EXPECT_EQ(*f.dateDebut, DateTime::local(2026, 3, 2));
    setQuickFilter(f, "month", jeudi);
    EXPECT_EQ(*f.dateDebut, DateTime::local(2026, 3, 1));
    // An unknown key leaves the bounds set by "month" in place.
    setQuickFilter(f, "other", jeudi);
    EXPECT_EQ(*f.dateDebut, DateTime::local(2026, 3, 1));
    setQuickFilter(f, "clear", jeudi);
    EXPECT_EQ(dateFilterLabel(f), "Filtrer par date");
    f.dateFin = DateTime::local(2026, 3, 4);
    EXPECT_EQ(dateFilterLabel(f), "Jusqu'au 04/03/2026");

    // Day titles compare calendar days, not elapsed hours. Seen from 5 March at 09:00, 4 March at
    // 23:00 is "Hier" at ten hours' distance, and 3 March at 23:00 gets its date although only 34
    // hours have passed.
    EXPECT_EQ(formatDateKey(DateTime::local(2026, 3, 5, 0, 0, 1), jeudi), "Aujourd'hui");
    EXPECT_EQ(formatDateKey(DateTime::local(2026, 3, 4, 23), jeudi), "Hier");
    EXPECT_EQ(formatDateKey(DateTime::local(2026, 3, 3, 23), jeudi), "03/03/2026");
}

TEST(JournalMouvements, AmountsGridsAndNames) {
    // formatMontant reads settings shared by the whole program, so another test's changes would
    // alter the expected texts without this reset.
    AppConstants::resetToDefaults();
    // The amounts round as every other screen's (whole units unless the
    // settings show decimals); the quantities keep their decimals.
    const std::pair<double, const char*> amounts[] = {
        {1234567.8, "1 234 568"}, {1500, "1 500"}, {1000.75, "1 001"}, {12, "12"}, {-3.25, "-3"}};
    for (const auto& [x, text] : amounts) EXPECT_EQ(formatMontant(x), QString::fromUtf8(text)) << x;
    // Quantities are rounded to three decimals and then lose their trailing zeros: 2.0004 becomes
    // 2.000 and is written "2", while 0.125 keeps its three digits.
    const std::pair<double, const char*> quantites[] = {
        {7.5, "7,5"}, {12, "12"}, {0.125, "0,125"}, {1250, "1 250"}, {2.0004, "2"}};
    for (const auto& [q, text] : quantites) EXPECT_EQ(formatQuantite(q), QString::fromUtf8(text)) << q;
    // An opening stock's reference is its storage id: the detail names it.
    stocks::MouvementStock initial{.id = "STI_1_a1_1", .reference = "STI_1_a1_1"};
    initial.motif = "Stock initial";
    initial.lignes = {{.articleNom = "Ciment"}};
    EXPECT_EQ(referenceAffichee(initial), QString::fromUtf8("Stock initial · Ciment"));
    // The id is unchanged. Once the reference differs from it, the reference is shown instead of
    // the title.
    initial.reference = "BR-0001";
    EXPECT_EQ(referenceAffichee(initial), "BR-0001");

    // The pairs 800/799 and 500/499 sit on either side of a step: 800 still has three full
    // columns, 799 drops to two compact ones, and 499 leaves one.
    const std::tuple<int, int, bool> grids[] = {{1400, 5, false}, {1100, 4, false}, {800, 3, false},
                                                {799, 2, true},   {500, 2, true},   {499, 1, true}};
    for (const auto& [w, cols, compact] : grids) {
        EXPECT_EQ(gridShape(w).columns, cols) << w;
        EXPECT_EQ(gridShape(w).compact, compact) << w;
    }

    users::User u;
    u.id = "u1";
    u.firstName = "Awa";
    u.lastName = "Diallo";
    const std::vector<users::User> list{u};
    MouvementStock m;
    EXPECT_EQ(creatorName(m, list), "N/A");
    // An empty user id counts as no id, not as a deleted user.
    m.userId = "";
    EXPECT_EQ(creatorName(m, list), "N/A");
    // What the system made itself is the system's, not a deleted account's.
    m.utilisateursOperations = Json{{"creation", "Système"}};
    EXPECT_EQ(creatorName(m, list), QString::fromUtf8("Système"));
    // With no user id, the "creation" entry is looked up in the user list, and a matching id gives
    // the full name.
    m.utilisateursOperations = Json{{"creation", "u1"}};
    EXPECT_EQ(creatorName(m, list), "Awa Diallo");
    // A user id that is set wins over the "creation" entry, which still names u1 here. Not being
    // in the list, it reads as a deleted user.
    m.userId = "gone";
    EXPECT_EQ(creatorName(m, list), QString::fromUtf8("Utilisateur supprimé"));
    // A "creation" value that is not a string is ignored. The user id must be reset too, or "gone"
    // would still decide the answer.
    m.utilisateursOperations = Json{{"creation", 12}};
    m.userId.reset();
    EXPECT_EQ(creatorName(m, list), "N/A");
}

TEST(JournalMouvements, VoucherTakesReceivedQuantitiesAndTheExitSource) {
    MouvementStock e = mvt("e", TypeMouvement::entree, StatutDemande::partiellementLivree, DateTime::local(2026, 3, 5));
    e.lignes.push_back({.articleId = "a", .articleNom = "Riz", .articleCode = "R1", .quantite = 5, .prixUnitaire = 100,
                        .quantiteRecue = 3});
    e.montantTTC = 500;
    e.emplacementDestinationId = "emp_d";
    e.emplacementDestinationNom = "Dépôt";
    const BonStock be = bonFromMouvement(e);
    EXPECT_EQ(be.type, TypeBon::entree);
    EXPECT_EQ(be.statut, StatutBon::valide);
    // Five were ordered and three received, so the voucher shows three. Its total stays the
    // movement's 500 and is not recomputed as 3 × 100.
    EXPECT_EQ(be.lignes.at(0).quantite, 3);
    EXPECT_EQ(be.montantTotal, 500);
    EXPECT_EQ(be.entrepotDestinationNom, "Dépôt");
    EXPECT_FALSE(be.entrepotSourceNom);

    MouvementStock s = mvt("s", TypeMouvement::sortie, StatutDemande::livree, DateTime::local(2026, 3, 5));
    s.emplacementSourceId = "emp_s";
    s.emplacementSourceNom = "Magasin A";
    // No received quantity is given here, so the voucher falls back on the line's quantity, 2.
    s.lignes.push_back({.articleId = "a", .articleNom = "Riz", .articleCode = "R1", .quantite = 2});
    const BonStock bs = bonFromMouvement(s);
    EXPECT_EQ(bs.type, TypeBon::sortie);
    EXPECT_EQ(bs.entrepotSourceId, "emp_s");
    EXPECT_EQ(bs.entrepotSourceNom, "Magasin A");
    EXPECT_EQ(bs.lignes.at(0).quantite, 2);
}

}  // namespace tavrin::stocks::journal_testing
