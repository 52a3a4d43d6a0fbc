// One supplier's history over the server machine's real file: only its
// entries, the chips and their counts, the cards and the detail sheet.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include "core/theme/app_theme.h"
#include "cut_texts.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/fournisseurs/screens/fournisseurs_screen_test_fixture.h"
#include "features/fournisseurs/screens/historique_fournisseur_screen.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"
#include "scoped_time_zone.h"

namespace tavrin::testing::fournisseurs_lan {
namespace {

using fournisseurs::HistoriqueFournisseurScreen;
using stocks::MouvementStock;
using stocks::StatutDemande;
using stocks::TypeMouvement;

// Builds the screen's services over the base fixture's database, so a test stores its movements
// first and then opens the page with historique(). What the page shows comes from one load made
// after that, not from values handed to it.
class HistoriqueTest : public FournisseursEcransTest {
protected:
    // Goods delivered from a supplier come in by the reception road, the
    // lines' half each worth ttc; the other states are stored as they stand.
    void mouvement(const std::string& id, TypeMouvement type, const std::string& code, StatutDemande statut, int jour,
                   double ttc = 1000, bool soumissionDemandee = false) {
        // Two lines of equal worth make up ttc: for 2000, 1 x 1000 plus 0.5 x 2000. The id is part
        // of each article code, so two deliveries never share an article. soumissionDemandee has
        // no effect on this path.
        if (type == TypeMouvement::entree && statut == StatutDemande::livree) {
            recevoir(code, id,
                     {{.article = "R1_" + id, .nom = "Riz", .recue = 1, .prix = ttc / 2},
                      {.article = "S1_" + id, .nom = "Sel", .commandee = 0.5, .recue = 0.5, .prix = ttc}},
                     DateTime::local(2025, 3, jour, 9, 5));
            return;
        }
        // Here the amounts are set apart from the lines, whose sum is fixed at 1 x 500 + 0.5 x
        // 1000 = 1000. A figure that follows ttc therefore comes from the stored amount and not
        // from the lines.
        MouvementStock m;
        m.id = id;
        m.type = type;
        m.reference = "REF-" + id;
        // Both dates get the same instant, so the order of the page depends on jour alone,
        // whichever of the two it sorts by.
        m.date = m.createdAt = DateTime::local(2025, 3, jour, 9, 5);
        m.fournisseurCode = code;
        m.statut = statut;
        m.montantTotal = ttc;
        m.montantTTC = ttc;
        m.soumissionDemandee = soumissionDemandee;
        m.lignes = {{.articleNom = "Riz", .articleCode = "R1", .quantite = 1.0, .prixUnitaire = 500},
                    {.articleNom = "Sel", .articleCode = "S1", .quantite = 0.5, .prixUnitaire = 1000}};
        db.addMouvementStock(m);
    }
    // The code set here must be the one the tests give their movements, while the id "f1" is what
    // the invoice test puts in fournisseurId. Returns after attendre(), so a caller can read the
    // figures at once; anything it stores later needs a bump of refresh.
    HistoriqueFournisseurScreen* historique() {
        auto f = fourn("f1", "Acme");
        f.code = "a@acme.cg_-_tavrin_ERP";
        auto* s = new HistoriqueFournisseurScreen(f, {.stock = &stock, .refreshCounter = &refresh, .facturation = &factures});
        pile->push(s);
        attendre();
        return s;
    }
    // The button is looked up by object name at each call, so the text is the current one. The key
    // must have a chip, as the pointer is used unchecked.
    QString chip(HistoriqueFournisseurScreen* s, const char* key) {
        return s->findChild<QPushButton*>(QString("chip_") + key)->text();
    }
    // Members are built in the order they are declared: stock takes references to expressions and
    // session, so both must stay above it.
    expression_besoin::ExpressionBesoinService expressions{db};
    EmplacementSessionService session{db};
    stocks::StockService stock{db, expressions, session, [] { return std::optional<users::User>(fournAdmin()); }};
    facturation::FacturationService factures{{.database = &db}};
};

TEST_F(HistoriqueTest, OnlyThisSuppliersEntriesWithChipsAndCounts) {
    ScopedTimeZone tz("Africa/Brazzaville");
    const std::string code = "a@acme.cg_-_tavrin_ERP";
    // The days are not in the order of storing: 1, 3, 2, 4. By date the page should hold m4, m2,
    // m3, m1; the first and the last are checked below.
    mouvement("m1", TypeMouvement::entree, code, StatutDemande::livree, 1, 2000);
    mouvement("m2", TypeMouvement::entree, code, StatutDemande::soumise, 3, 1500);
    mouvement("m3", TypeMouvement::entree, code, StatutDemande::annulee, 2, 2345678);
    mouvement("m4", TypeMouvement::entree, code, StatutDemande::brouillon, 4, 10, true);
    // Three movements that must stay out: two of the right supplier but of another type, and one
    // entry whose code differs only by a capital A, so codes are compared with their case. All are
    // dated the 5th, later than the rest, so one let through would also take the first place.
    mouvement("x1", TypeMouvement::sortie, code, StatutDemande::livree, 5);
    mouvement("x2", TypeMouvement::transfert, code, StatutDemande::livree, 5);
    mouvement("x3", TypeMouvement::entree, "A@acme.cg_-_tavrin_ERP", StatutDemande::livree, 5);
    auto* s = historique();
    ASSERT_EQ(s->mouvements().size(), 4u);
    EXPECT_EQ(s->mouvements()[0].id, "m4");  // newest first
    EXPECT_EQ(s->mouvements()[3].id, "m1");
    EXPECT_EQ(s->findChild<QLabel*>("statCommandes")->text(), "4");
    EXPECT_EQ(s->findChild<QLabel*>("statLivrees")->text(), "1");
    // The one waiting is m2, in state soumise. The draft m4 has asked for its submission but is
    // not counted here.
    EXPECT_EQ(s->findChild<QLabel*>("statEnAttente")->text(), "1");
    // The cancelled entry counts in the total: 2000 + 1500 + 2 345 678 + 10.
    EXPECT_EQ(s->findChild<QLabel*>("statTotal")->text(), QString::fromUtf8("2 349 188 FCFA"));
    EXPECT_EQ(chip(s, "tous"), "Tous  4");
    EXPECT_EQ(chip(s, "en_attente"), "En attente  1");
    EXPECT_EQ(chip(s, "annulee"), "Annulée  1");
    // A chip with no entry shows its label alone, without a 0.
    EXPECT_EQ(chip(s, "refusee"), "Refusée");
    EXPECT_EQ(s->findChild<QLabel*>("countLabel")->text(), "4 approvisionnements");
    // At 1280 x 800 the figures, chips and rows show whole.
    s->window()->resize(1280, 800);
    // Lets the pending layout work of the resize run; measured before it, the labels could still
    // have their old sizes.
    QCoreApplication::processEvents();
    EXPECT_EQ(tavrin::testing::cutTexts(s->window()), QStringList{});
    // Awaiting confirmation: amber, and under no chip but "Tous".
    EXPECT_EQ(HistoriqueFournisseurScreen::statutLabel(s->mouvements()[0]), "En attente de confirmation");
    EXPECT_EQ(QColor::fromRgba(s->mouvements()[0].statutColor()), QColor(0xFF, 0xC1, 0x07));
    // The filter works on the entries already loaded, so the label can be read at once, without
    // attendre().
    s->setFilter("livree");
    EXPECT_EQ(s->findChild<QLabel*>("countLabel")->text(), "1 approvisionnement");
    s->setFilter("en_cours");
    // Zero takes the singular, as French does. The empty state appears although four entries are
    // loaded: it follows the filtered list.
    EXPECT_EQ(s->findChild<QLabel*>("countLabel")->text(), "0 approvisionnement");
    EXPECT_TRUE(s->findChild<QWidget*>("emptyState")->isVisible());
    // The filter survives a reload.
    refresh.set(refresh.value() + 1);
    attendre();
    EXPECT_EQ(s->filter(), "en_cours");
}

TEST_F(HistoriqueTest, DetailSheetUnitsTotalsAndDates) {
    ScopedTimeZone tz("Africa/Brazzaville");
    const std::string code = "a@acme.cg_-_tavrin_ERP";
    mouvement("m1", TypeMouvement::entree, code, StatutDemande::soumise, 3, 1234567.8);
    auto* s = historique();
    ASSERT_EQ(s->mouvements().size(), 1u);
    // A copy, so the edits below change only what is passed to cardStrip and openDetail and leave
    // the screen's own list as loaded.
    auto m = s->mouvements()[0];
    // 1 + 0,5 (kg): the strip adds the quantities with their decimals, never a count cut to 1.
    EXPECT_EQ(HistoriqueFournisseurScreen::cardStrip(m), (QStringList{"2 articles", QString::fromUtf8("1,5 unité"), QString::fromUtf8("1 234 568 FCFA")}));
    // 7 + 0.5 gives 7.5 and the plural, where 1.5 kept the singular: the plural starts at 2.
    m.lignes[0].quantite = 7;
    EXPECT_EQ(HistoriqueFournisseurScreen::cardStrip(m)[1], QString::fromUtf8("7,5 unités"));
    m.lignes[0].quantite = 1;
    auto* d = s->openDetail(m);
    // findChild gives null when no child has the name, so a missing label is how the sheet shows
    // that a part was left out.
    EXPECT_FALSE(d->findChild<QLabel*>("detailTva"));  // no VAT line at 0
    EXPECT_TRUE(d->findChild<QLabel*>("detailInfo"));
    // A line of 0,5 (kg) shows its decimals, never "0 ×".
    bool demi = false;
    // The line labels are found by their text, so all are scanned and one match is enough.
    for (auto* l : d->findChildren<QLabel*>()) demi = demi || l->text().startsWith(QString::fromUtf8("0,5 × "));
    EXPECT_TRUE(demi);
    // One rounding for every amount of the sheet, as the rest of the system writes it.
    EXPECT_EQ(d->findChild<QLabel*>("detailTotalTtc")->text(), QString::fromUtf8("1 234 568 FCFA"));
    d->close();
    // The second sheet has a rate and two differing amounts: 1180 - 1000 = 180, which is also 18 %
    // of 1000. The state becomes delivered as well, which must remove the information label seen
    // on the first sheet.
    m.tva = 18;
    m.montantTotal = 1000;
    m.montantTTC = 1180;
    m.statut = StatutDemande::livree;
    d = s->openDetail(m);
    ASSERT_TRUE(d->findChild<QLabel*>("detailTva"));
    EXPECT_EQ(d->findChild<QLabel*>("detailTva")->text(), "180 FCFA");
    EXPECT_FALSE(d->findChild<QLabel*>("detailInfo"));
    bool libelle = false;
    for (auto* l : d->findChildren<QLabel*>()) libelle = libelle || l->text() == "TVA (18,0%)";
    EXPECT_TRUE(libelle);
    d->close();
    // The day of the month has no leading zero, while the hour and the minutes are padded to two
    // digits.
    EXPECT_EQ(HistoriqueFournisseurScreen::longDate(DateTime::local(2025, 3, 3, 9, 5)), "Lun 3 Mar 2025 à 09:05");
}

// A delivery of 22 of the 30 ordered at 500, then a full one of 4 at 250:
// the page reads what came in, from the stored movements, as the list does.
TEST_F(HistoriqueTest, APartialReceptionReadsTheReceivedQuantityAndNotDelivered) {
    const std::string code = "a@acme.cg_-_tavrin_ERP";
    // No date is passed for these two receptions, so nothing below may rely on which comes first;
    // the partial one is picked by its id.
    recevoir(code, "p1", {{.article = "CIM", .nom = "Ciment", .commandee = 30, .recue = 22, .prix = 500}});
    recevoir(code, "p2", {{.article = "CIM4", .nom = "Ciment", .commandee = 4, .recue = 4, .prix = 250}});
    auto* s = historique();
    ASSERT_EQ(s->mouvements().size(), 2u);
    const auto& partielle = s->mouvements()[0].id == "p1" ? s->mouvements()[0] : s->mouvements()[1];
    // Each row pairs a text read from the page with the expected one. The loop uses EXPECT, so one
    // wrong figure does not hide the others.
    struct Figure {
        QString lu;
        QString attendu;
    };
    const Figure figures[] = {
        {HistoriqueFournisseurScreen::cardStrip(partielle)[1], QString::fromUtf8("22 unités")},
        {HistoriqueFournisseurScreen::cardStrip(partielle)[2], QString::fromUtf8("11 000 FCFA")},
        {HistoriqueFournisseurScreen::statutLabel(partielle), QString::fromUtf8("Partiellement livrée")},
        // 22 x 500 + 4 x 250 = 12 000.
        {s->findChild<QLabel*>("statTotal")->text(), QString::fromUtf8("12 000 FCFA")},
        // The part delivery still awaits 8 bags: delivered is the full one alone.
        {s->findChild<QLabel*>("statLivrees")->text(), "1"},
        {s->findChild<QLabel*>("statEnAttente")->text(), "1"},
        {chip(s, "en_attente"), "En attente  1"},
    };
    for (const auto& f : figures) EXPECT_EQ(f.lu, f.attendu);
    // The shared function must give the same sum as the label above when run on the very movements
    // the page holds.
    EXPECT_DOUBLE_EQ(fournisseurs::totalAchatsDesEntrees(s->mouvements(), code), 12000);
    auto* d = s->openDetail(partielle);
    bool ligne = false;
    for (auto* l : d->findChildren<QLabel*>()) ligne = ligne || l->text() == QString::fromUtf8("22 × 500 FCFA");
    EXPECT_TRUE(ligne) << "the line says what was received";
    d->close();
}

// The supplier's file says what the shop owes and paid it as the payment
// screen does: 26 934 ordered, 10 031 received, 4 000 paid: 6 031 owed.
TEST_F(HistoriqueTest, TheFileShowsWhatIsOwedAndPaidWholeAsThePaymentScreen) {
    expression_besoin::ExpressionBesoin eb;
    eb.id = "eb_quinc";
    eb.numero = "EB-007";
    eb.fournisseurId = "f1";
    eb.fournisseurNom = "Acme";
    eb.type = expression_besoin::TypeExpressionBesoin::articles;
    // Ordered: 20 x 1000 + 6934 x 1 = 26 934.
    eb.lignes = {{.articleId = "ciment", .articleNom = "Ciment", .quantite = 20, .prixUnitaire = 1000},
                 {.articleId = "clous", .articleNom = "Clous", .quantite = 6934, .prixUnitaire = 1}};
    // Received: 10 x 1000 + 31 x 1 = 10 031. The keys are the article ids followed by an
    // underscore.
    eb.receptions = {{.id = "rec_1", .articlesRecus = {{"ciment_", 10}, {"clous_", 31}}}};
    db.addExpressionBesoin(eb);
    // The order is stored before its invoice is made from it, and the payment is saved before the
    // page opens, since the page loads once on opening. Owed is then 10 031 - 4 000 = 6 031, not
    // 26 934 - 4 000.
    auto achat = factures.creerFactureDepuisAchat(eb);
    achat.montantRegle = 4000;
    achat.statut = facturation::StatutFacture::partiellementPayee;
    db.updateFacture(achat);
    auto* s = historique();
    // The thousands separator is U+202F, a narrow no-break space; an ordinary space would fail the
    // comparison. The mobile figure is read too, because the two layouts have separate labels.
    const std::pair<const char*, QString> figures[] = {
        {"statDu", QString::fromUtf8("6\u202F031 FCFA")},
        {"statPaye", QString::fromUtf8("4\u202F000 FCFA")},
        {"statDuMobile", QString::fromUtf8("6\u202F031 FCFA")},
    };
    for (const auto& [nom, texte] : figures) EXPECT_EQ(s->findChild<QLabel*>(nom)->text(), texte) << nom;
    EXPECT_DOUBLE_EQ(factures.montantExigible(achat), 6031) << "the payment screen's figure";
    // No supply yet: the empty state's two lines are whole and apart at 1280 x 800.
    s->window()->resize(1280, 800);
    QCoreApplication::processEvents();
    // Only an order and its invoice were stored, no stock movement, so the list is empty while the
    // amounts above are not.
    auto* vide = s->findChild<QWidget*>("emptyState");
    ASSERT_TRUE(vide->isVisible());
    QRect precedente;
    for (auto* l : vide->findChildren<QLabel*>()) {
        // Empty labels and the icon are skipped, the icon being recognised by its font family:
        // only the lines of text are measured.
        if (l->text().isEmpty() || l->font().family() == AppTheme::iconFont(56).family()) continue;
        // heightForWidth is the height the wrapped text needs at its present width; a smaller
        // label would cut it. Each line is then compared with the one before, and the first has a
        // null rectangle to compare with, so it is skipped.
        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString() << " is cut";
        if (!precedente.isNull()) EXPECT_FALSE(precedente.intersects(l->geometry())) << "the lines overlap";
        precedente = l->geometry();
    }
}

}  // namespace
}  // namespace tavrin::testing::fournisseurs_lan
