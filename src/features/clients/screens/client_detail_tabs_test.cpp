/*
 * Checks the figures, texts and widgets of the client tabs for statistics, history, information,
 * invoicing and calendar. Small helpers build sales and invoices in memory with round amounts, and
 * cdttData consolidates them into the transactions that the tabs read, so no server or database is
 * involved. The amount format is global state: tests that depend on it reset it to the defaults.
 * Those that depend on dates being read in a given zone fix the time zone for their duration.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "core/currency/app_constants.h"
#include "core/theme/lumo_badge.h"
#include "features/clients/screens/client_detail_calendrier_tab.h"
#include "features/clients/screens/client_detail_facturation_tab.h"
#include "features/clients/screens/client_detail_historique_tab.h"
#include "features/clients/screens/client_detail_info_tab.h"
#include "features/clients/screens/client_detail_statistiques_tab.h"
#include "scoped_time_zone.h"

namespace tavrin::clients {
namespace {

// Fields not named here, tax among them, keep their defaults.
ventes::LigneVente cdttLigne(const char* nom, double q, double prix, double remise = 0) {
    return {.articleNom = nom, .quantite = q, .prixUnitaireHT = prix, .remise = remise};
}

// The reference matters beyond display: an invoice whose number equals it is treated as the same
// purchase. `jour` is a day of March 2026.
ventes::Vente cdttVente(const char* ref, ventes::StatutVente st, std::vector<ventes::LigneVente> lignes, double remiseGlobale = 0,
                        int jour = 1) {
    return {.id = std::string("v-") + ref,
            .reference = ref,
            .clientId = "cli-1",
            .date = DateTime::local(2026, 3, jour, 10),
            .lignes = std::move(lignes),
            .remiseGlobale = remiseGlobale,
            .statut = st};
}

facturation::Facture cdttFacture(const char* numero, facturation::StatutFacture st, double ttc) {
    facturation::Facture f;
    f.id = std::string("f-") + numero;
    f.numero = numero;
    f.clientId = "cli-1";
    f.statut = st;
    f.dateFacture = DateTime::local(2026, 3, 2, 9);
    // One unit at zero tax makes the invoice total exactly `ttc`, so the expected sums can be
    // added by hand.
    f.lignes = {facturation::LigneFacture{.id = "l", .quantite = 1, .prixUnitaireHT = ttc, .tauxTva = 0}};
    // A paid invoice holds its whole amount as paid, as the invoicing stores it.
    if (st == facturation::StatutFacture::payee) f.montantRegle = ttc;
    return f;
}

ClientDetailData cdttData(std::vector<ventes::Vente> v, std::vector<facturation::Facture> f, std::vector<devis::Devis> d = {}) {
    ClientDetailData data;
    data.ventes = std::move(v);
    data.factures = std::move(f);
    data.devis = std::move(d);
    // Reads the members of `data`, because the parameters have already been moved from at this
    // point.
    data.transactions = consolidateTransactions(data.ventes, data.factures, data.devis);
    return data;
}

TEST(ClientDetailStatistiques, FiguresOverTheTransactions) {
    // Without any record the average must be 0, not the result of a division by zero.
    const auto vide = clientDetailStatistiques({});
    EXPECT_EQ(vide.nombreTotal, 0);
    EXPECT_EQ(vide.moyenne, 0);
    EXPECT_EQ(vide.montantPaye, 0);
    EXPECT_TRUE(vide.parType.empty());
    EXPECT_FALSE(vide.aDesLignes) << "no articles section";

    // The status is left at its default, which the list of statuses below reads as "Brouillon".
    devis::Devis q{.id = "d1", .numero = "DEV-1", .clientId = "cli-1", .dateDevis = DateTime::local(2026, 3, 3)};
    q.lignes = {devis::LigneDevis{.id = "l", .quantite = 1, .prixUnitaireHT = 300, .tauxTva = 0}};
    // A paid sale and the paid invoice bearing its reference are one purchase:
    // one transaction, and counted once in what was paid.
    const auto d = cdttData({cdttVente("TKT1", ventes::StatutVente::payee, {cdttLigne("Riz", 2.7, 100)}, 10),
                             cdttVente("TKT2", ventes::StatutVente::annulee, {cdttLigne("Riz", 1, 50), cdttLigne("Sel", 4, 10)})},
                            {cdttFacture("TKT1", facturation::StatutFacture::payee, 243),
                             cdttFacture("FAC-9", facturation::StatutFacture::payee, 1000)},
                            {q});
    const auto s = clientDetailStatistiques(d);
    // Five records make four transactions, since sale TKT1 and invoice TKT1 merge. Their amount is
    // 2.7 x 100 less 10 %, that is 243, the same as the invoice's.
    EXPECT_EQ(s.nombreTotal, 4);
    EXPECT_DOUBLE_EQ(s.montantTotal, 243 + 1000) << "neither the cancelled sale nor the quote was sold";
    // The average divides by the two purchases, not by the four transactions.
    EXPECT_DOUBLE_EQ(s.moyenne, (243 + 1000) / 2.0);
    EXPECT_DOUBLE_EQ(s.montantPaye, 243 + 1000) << "the quote never, the sale's own invoice once";

    // What was paid on a partly paid invoice is paid money: the statistics
    // say what the invoicing tab says.
    auto partielle = cdttFacture("FAC-10", facturation::StatutFacture::partiellementPayee, 29400);
    // Only 12500 of the 29400 is settled; the invoice is not paid in full, yet that part must
    // count.
    partielle.montantRegle = 12500;
    const auto avecPartielle = cdttData({}, {partielle});
    EXPECT_DOUBLE_EQ(clientDetailStatistiques(avecPartielle).montantPaye, 12500);
    EXPECT_DOUBLE_EQ(clientDetailStatistiques(avecPartielle).montantPaye,
                     clientDetailFacturationChiffres(avecPartielle.ventes, avecPartielle.factures).paye);
    // An ASSERT, because the next line indexes the list and must not run on a shorter one.
    ASSERT_EQ(s.parType.size(), 3u);
    EXPECT_EQ(clientDetailPartTexte(s.parType[2]), "1 (25,0%)");
    // A status reads in words whatever the kind: a paid sale and a paid invoice share "Payée".
    QStringList statuts;
    for (const auto& p : s.parStatut) statuts << p.cle;
    // The order is that of first occurrence, neither alphabetical nor by count.
    EXPECT_EQ(statuts, (QStringList{QString::fromUtf8("Payée"), QString::fromUtf8("Annulée"), "Brouillon"}));
    // The two are the merged TKT1 purchase and invoice FAC-9.
    EXPECT_EQ(s.parStatut[0].nombre, 2);
    // 2.7 adds 2; a cancelled sale still counts.
    ASSERT_EQ(s.articles.size(), 2u);
    EXPECT_EQ(s.articles[0], (std::pair<QString, long long>{"Sel", 4}));
    // Riz gets 2 from the 2.7 and 1 from the cancelled sale. It was met first, but Sel with 4
    // comes before it because the list is sorted by quantity.
    EXPECT_EQ(s.articles[1], (std::pair<QString, long long>{"Riz", 3}));

    // Two sales and one quote give a share that does not divide evenly: 1 of 3 must round to 33,3.
    const auto trois = clientDetailStatistiques(cdttData(
        {cdttVente("A", ventes::StatutVente::validee, {}), cdttVente("B", ventes::StatutVente::validee, {})}, {}, {q}));
    EXPECT_EQ(clientDetailPartTexte(trois.parType.back()), "1 (33,3%)");
}

// The tab as the shop reads it at 1280 x 800: French shares, counts of
// articles as "3x", and every one of these texts whole.
TEST(ClientDetailStatistiques, TheTabShowsItsSharesTheFrenchWayAndWholeAt1280x800) {
    // The format is shared by the whole process, so a test run earlier could have left it changed.
    AppConstants::resetToDefaults();
    const auto d = cdttData({cdttVente("TKT1", ventes::StatutVente::payee, {cdttLigne("Riz parfumé 25 kg", 3.5, 100)}, 0, 3),
                             cdttVente("TKT2", ventes::StatutVente::payee, {cdttLigne("Sel", 1, 10)}, 0, 3)},
                            {cdttFacture("FAC-9", facturation::StatutFacture::payee, 1000)});
    ClientDetailStatistiquesTab tab;
    tab.resize(1280, 800);
    tab.show();
    tab.setData(d, DeviceType::desktop);
    // Pending layout work has to run before widths are read; otherwise the check below would
    // measure sizes that are not final.
    QCoreApplication::processEvents();

    // The texts of one kind of row, each checked whole in the room it was given.
    auto shown = [&tab](const char* row, const char* name) {
        QStringList out;
        for (auto* r : tab.findChildren<QWidget*>(row)) {
            auto* w = r->findChild<QWidget*>(name);
            // Records a failure and goes on to the next row, so a missing part is reported without
            // dereferencing a null pointer.
            if (!w) {
                ADD_FAILURE() << row << " without " << name;
                continue;
            }
            // The same object name can sit on a plain label (kind rows) or on a badge (status and
            // article rows), and each gives its text differently.
            const auto* badge = qobject_cast<LumoBadge*>(w);
            const QString text = badge ? badge->label() : qobject_cast<QLabel*>(w)->text();
            // A widget narrower than its size hint would cut its text.
            EXPECT_GE(w->width(), w->sizeHint().width()) << text.toStdString();
            out << text;
        }
        return out;
    };
    EXPECT_EQ(shown("typeRow", "part"), (QStringList{"2 (66,7%)", "1 (33,3%)"}));
    EXPECT_EQ(shown("statutRow", "part"), (QStringList{"3 (100,0%)"})) << "paid sales and the paid invoice: all \"Payée\"";
    // The quantity 3.5 is cut to 3 and the larger count comes first.
    EXPECT_EQ(shown("articleRow", "total"), (QStringList{"3x", "1x"}));
}

TEST(ClientDetailHistorique, ASaleCardShowsThreeLinesTheDiscountAndTheTotal) {
    AppConstants::resetToDefaults();
    const auto d = cdttData({cdttVente("TKT1", ventes::StatutVente::payee,
                                       {cdttLigne("Riz", 2.7, 100), cdttLigne("Sel", 1, 230), cdttLigne("Huile", 1, 500),
                                        cdttLigne("Sucre", 1, 0), cdttLigne("Thé", 1, 0)},
                                       10)},
                            {});
    // The card comes back without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QWidget> card(ClientDetailHistoriqueTab::buildTransactionCard(d.transactions[0]));
    EXPECT_EQ(card->findChild<QLabel*>("articles")->text(), "Articles (5)");
    const auto lignes = card->findChildren<QWidget*>("ligne");
    // Three of the five lines are listed and the other two are only counted in "autresLignes".
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(lignes[0]->findChild<QLabel*>("label")->text(), "2,7 x Riz") << "2,7 kg, not 3";
    EXPECT_EQ(card->findChild<QLabel*>("autresLignes")->text(), "... et 2 autres");
    // Several rows have a label called "valeur", so the search starts from the named row.
    auto valeur = [&](const char* row) { return card->findChild<QWidget*>(row)->findChild<QLabel*>("valeur")->text(); };
    // 2.7 x 100 + 230 + 500 = 1000; the 10 % discount takes 100 off and leaves 900.
    EXPECT_EQ(valeur("sousTotal"), QString::fromStdString(AppConstants::formatCurrency(1000)));
    EXPECT_EQ(card->findChild<QWidget*>("remise")->findChild<QLabel*>("label")->text(), "Remise (10,0%)");
    EXPECT_EQ(valeur("remise"), "-" + QString::fromStdString(AppConstants::formatCurrency(100)));
    EXPECT_EQ(valeur("total"), QString::fromStdString(AppConstants::formatCurrency(900)));
}

TEST(ClientDetailHistorique, CardsComeAPageAtATimeAsTheListScrolls) {
    ClientDetailHistoriqueTab tab;
    tab.resize(900, 700);
    tab.show();
    tab.setData({});
    // An empty history shows a notice instead of cards.
    EXPECT_TRUE(tab.findChild<QLabel*>("aucunHistorique"));
    std::vector<ventes::Vente> ventes;
    // The temporary string lives until the end of the statement and cdttVente copies it, so
    // passing its c_str is valid.
    for (int i = 0; i < 45; ++i) ventes.push_back(cdttVente(("T" + std::to_string(i)).c_str(), ventes::StatutVente::payee, {}));
    tab.setData(cdttData(std::move(ventes), {}));
    // Only the first page is built, although 45 transactions were given.
    EXPECT_EQ(tab.findChildren<QFrame*>("transactionCard").size(), ClientDetailHistoriqueTab::kCartesParPage);
    auto* bar = tab.findChild<QScrollArea*>()->verticalScrollBar();
    // The scroll bar has no range until the layout has run, which can take more than one round of
    // events. The loop is bounded, and the ASSERT after it stops the test if no range ever
    // appears.
    for (int i = 0; i < 3 && bar->maximum() == 0; ++i) QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Checked without processing events in between: the remaining cards must be added while the
    // bar moves. One jump to the bottom is enough to reach all 45.
    EXPECT_EQ(tab.findChildren<QFrame*>("transactionCard").size(), 45);
    // The notice from the empty state must be gone from the widget tree, not just hidden.
    EXPECT_FALSE(tab.findChild<QLabel*>("aucunHistorique"));
}

TEST(ClientDetailInfos, CustomValuesFormattedByTheirDefinition) {
    // Fixes the zone so that the moment built below and its formatting agree on the day, whatever
    // the machine's setting.
    testing::ScopedTimeZone tz("Africa/Douala");
    const ChampPersonnalise pct{.id = "champ_1", .label = "Taux", .type = TypeChamp::pourcentage};
    const ChampPersonnalise mnt{.id = "champ_2", .label = "Plafond", .type = TypeChamp::montant};
    const ChampPersonnalise date{.id = "champ_3", .label = "Naissance", .type = TypeChamp::date};
    const std::int64_t ms = DateTime::local(2026, 3, 5, 12).millisecondsSinceEpoch();
    // One row per case: the stored value, its definition or null, and the expected text. Numbers
    // typed as text are read with a comma or spaces. What cannot be read comes back unchanged for
    // a percentage, with the currency for an amount, and as nothing for a date. In a list, null
    // and empty items are dropped but a blank one stays, hence "a", a comma and two spaces.
    struct Cas {
        ValeurChamp valeur;
        const ChampPersonnalise* def;
        QString attendu;
    } cas[] = {
        {"12,5", &pct, "12,50 %"},
        {15, &pct, "15 %"},
        {"beaucoup", &pct, "beaucoup"},
        {"2 500 FCFA", &mnt, QString::fromStdString(AppConstants::montantFormat().format(2500)) + " FCFA"},
        {"n/a", &mnt, "n/a FCFA"},
        {"", &mnt, ""},
        {ms, &date, "05/03/2026"},
        {"2026-03-05T12:00:00", &date, "05/03/2026"},
        {"hier", &date, ""},
        // Without definitions (as the directory opens the file): by kind only.
        {"2026-03-05T12:00:00", nullptr, "2026-03-05T12:00:00"},
        {2500, nullptr, "2500"},
        {true, nullptr, QString::fromUtf8("✓ Oui")},
        {false, nullptr, QString::fromUtf8("✗ Non")},
        {ValeurChamp::Liste{"a", nullptr, " ", ""}, nullptr, "a,  "},
        {ValeurChamp::Liste{"", nullptr}, nullptr, ""},
    };
    for (const auto& c : cas) EXPECT_EQ(clientDetailFormatCustomValue(c.valeur, c.def), c.attendu) << c.attendu.toStdString();

    Client cl{.id = "cli-1", .nom = "Awa"};
    cl.champsPersonnalises = MapChamps{{"Plafond", "abc"}, {"champ_1", 7.5}, {"Vide", ""}, {"Note", "VIP"}, {"telephones", MapChamps{{"Fixe", ""}}}};
    const auto vis = clientDetailChampsVisibles(cl, {ChampPersonnalise{.id = "champ_1", .label = "Taux", .type = TypeChamp::pourcentage, .ordre = 2},
                                                     ChampPersonnalise{.id = "champ_2", .label = "Plafond", .type = TypeChamp::montant, .ordre = 1}});
    // Defined fields come first, sorted by `ordre`, and are matched by id (champ_1) or by label
    // (Plafond). Fields without a definition follow under their own key. The empty "Vide" is
    // dropped, and "telephones" is left out because it has its own list.
    EXPECT_EQ(vis, (ClientDetailPaires{{"Plafond", "abc FCFA"}, {"Taux", "7,50 %"}, {"Note", "VIP"}}));
    EXPECT_TRUE(clientDetailTelephones(cl).empty()) << "an empty number is not listed";

    cl.champsPersonnalises.set("adresses", MapChamps{{"Domicile", MapChamps{{"ville", " Douala "}}},
                                                     {"Bureau", MapChamps{{"complete", " "}, {"pays", ""}}}});
    // Parts are trimmed, and an address whose parts are all blank is not listed: Bureau
    // disappears.
    EXPECT_EQ(clientDetailAdresses(cl), (ClientDetailPaires{{"Domicile", "Douala"}}));

    // The client has no discount type yet, so there is nothing to show.
    EXPECT_FALSE(clientDetailRemiseIndividuelle(cl));
    cl.remiseIndividuelleType = "pourcentage";
    cl.remiseIndividuelleValeur = 7.5;
    // A fractional percentage is written with two decimals, a whole one with none, as 10 shows
    // below.
    EXPECT_EQ(clientDetailRemiseIndividuelle(cl), "7,50 %");
    cl.remiseIndividuelleValeur = 10;
    EXPECT_EQ(clientDetailRemiseIndividuelle(cl), "10 %");
    cl.remiseIndividuelleType = "montant";
    cl.remiseIndividuelleValeur = 5000;
    EXPECT_EQ(clientDetailRemiseIndividuelle(cl), QString::fromStdString(AppConstants::montantFormat().format(5000)) + " FCFA");
}

TEST(ClientDetailFacturation, FiguresFromTheSalesAndQuoteAmounts) {
    const auto c = clientDetailFacturationChiffres({cdttVente("A", ventes::StatutVente::payee, {cdttLigne("x", 1, 1000)}, 10),
                                                    cdttVente("B", ventes::StatutVente::validee, {cdttLigne("x", 1, 1000)}, 10),
                                                    cdttVente("C", ventes::StatutVente::brouillon, {cdttLigne("x", 1, 100)})});
    // 900 + 900 + 100: the draft enters the total and the count, but neither the paid nor the
    // pending amount, so those two need not add up to the total.
    EXPECT_DOUBLE_EQ(c.totalFacture, 1900);
    EXPECT_DOUBLE_EQ(c.paye, 900);
    EXPECT_DOUBLE_EQ(c.enAttente, 900);
    EXPECT_EQ(c.nbFactures, 3);

    // The payer's share is the payer's; a cancelled sale is offset by its credit note.
    auto couverte = cdttVente("D", ventes::StatutVente::payee, {cdttLigne("x", 1, 10000)});
    // Of the 10000, 8000 is carried by the third-party payer and 2000 is paid in cash, so only
    // 2000 concerns the client.
    couverte.paiements = {ventes::Paiement{.id = "tp", .type = ventes::TypePaiement::avoir, .nomMode = "Tiers payant", .montant = 8000},
                          ventes::Paiement{.id = "es", .type = ventes::TypePaiement::especes, .montant = 2000}};
    auto annulee = cdttVente("E", ventes::StatutVente::annulee, {cdttLigne("x", 1, 1500)});
    const auto d = clientDetailFacturationChiffres({couverte, annulee});
    // The cancelled sale of 1500 adds nothing to this total.
    EXPECT_DOUBLE_EQ(d.totalFacture, 2000);
    EXPECT_DOUBLE_EQ(d.paye, 2000);

    // An invoice billing the client on its own counts its total, what was
    // settled and what remains; a sale's own invoice, a proforma, a draft
    // and a cancelled one do not.
    using SF = facturation::StatutFacture;
    auto partielle = cdttFacture("FAC-1", SF::partiellementPayee, 47000);
    partielle.montantRegle = 20000;
    auto proforma = cdttFacture("PRO-1", SF::validee, 500);
    // The proforma is validated, so its type alone is what keeps it out of the figures.
    proforma.type = facturation::TypeFacture::proforma;
    const auto e = clientDetailFacturationChiffres(
        {cdttVente("A", ventes::StatutVente::payee, {cdttLigne("x", 1, 1000)})},
        {partielle, proforma, cdttFacture("A", SF::payee, 1000), cdttFacture("BR-1", SF::brouillon, 300),
         cdttFacture("AN-1", SF::annulee, 400)});
    // Invoice "A" bears the reference of sale "A" and is not added a second time. That leaves the
    // sale and FAC-1, with 47000 - 20000 = 27000 still to pay.
    EXPECT_DOUBLE_EQ(e.totalFacture, 1000 + 47000);
    EXPECT_DOUBLE_EQ(e.paye, 1000 + 20000);
    EXPECT_DOUBLE_EQ(e.enAttente, 27000);
    EXPECT_EQ(e.nbFactures, 2);
    // The remainder is the same when worked out from the invoices alone, with no sale passed in.
    EXPECT_DOUBLE_EQ(clientDetailResteFactures({}, {partielle, proforma}), 27000);

    // A quote's amount reads as every amount of the file, in the shop's currency.
    AppConstants::setShowDecimals(false);
    // The thousands are separated by the narrow no-break space U+202F, which looks like an
    // ordinary space but does not compare equal to one.
    EXPECT_EQ(clientDetailMontantDevis(1234567.25), QString::fromUtf8("1\u202F234\u202F567 FCFA"));
    AppConstants::setShowDecimals(true);
    EXPECT_EQ(clientDetailMontantDevis(1234567.25), QString::fromUtf8("1\u202F234\u202F567,25 FCFA"));
    // The setting outlives the test, so it is put back for those that run after it.
    AppConstants::resetToDefaults();
}

TEST(ClientDetailCalendrier, DayTitlesInFrenchFromTheTable) {
    // The zone is fixed because the day name depends on local time: 23:30 must still be the 12th.
    testing::ScopedTimeZone tz("Africa/Douala");
    // The day is padded to two digits, "01".
    EXPECT_EQ(clientDetailJourTexte(DateTime::local(2026, 3, 1, 9)), "dimanche 01 mars 2026");
    EXPECT_EQ(clientDetailJourTexte(DateTime::local(2026, 8, 12, 23, 30)), QString::fromUtf8("mercredi 12 août 2026"));
}

}  // namespace
}  // namespace tavrin::clients
