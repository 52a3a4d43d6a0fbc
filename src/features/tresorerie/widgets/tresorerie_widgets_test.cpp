// The treasury header, operation row and account card, driven offscreen,
// with the operation's invoice looked up in a real database file.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "compte_tresorerie_ouvert.h"
#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/tresorerie/widgets/compte_card.h"
#include "features/tresorerie/widgets/operation_tile.h"
#include "features/tresorerie/widgets/tresorerie_page_header.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::tresorerie {
namespace {

using facturation::Facture;

// Adds a treasury service to the invoice fixture, so that deposits come from real payments
// recorded on real invoices instead of hand-set fields.
class TresoWidgetsTest : public facturation::testing::FacturationServiceTest {
protected:
    // The base goes first, since the account and the treasury service are built on the objects it
    // prepares.
    void SetUp() override {
        FacturationServiceTest::SetUp();
        // Currency and number format are process-wide; resetting them here and in TearDown keeps
        // one test's settings out of the next.
        AppConstants::resetToDefaults();
        // The id "bq" is the account that twFacture pays into and that twOperation names.
        tavrin::testing::ouvrirCompteTresorerie(
            *service, *compta,
            CompteTresorerie{.id = "bq", .numero = "BQ-001", .nom = "Banque", .type = TypeCompte::banque});
        treso = std::make_unique<TresorerieService>(
            *service, *compta,
            TresorerieDependances{.facturation = fs.get(), .acteur = [this] { return users->signedInUser(); }});
    }
    // Waits for lookups first, because a running one still uses the invoice service. treso goes
    // before the base teardown, as it holds a plain pointer to that service.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        AppConstants::resetToDefaults();
        treso.reset();
        FacturationServiceTest::TearDown();
    }
    // An invoice of 150, validated, of which `regle` is cashed in at the
    // bank, its balance authorised in the treasury when told.
    void twFacture(const std::string& id, double regle, bool soldeAutorise) {
        Facture f{.id = id, .numero = "FAC-" + id, .clientId = "c", .clientNom = "Awa",
                  .dateFacture = maintenant(), .dateEcheance = maintenant(),
                  .lignes = {facturation::LigneFacture{.id = "l", .description = "S", .quantite = 1,
                                                       .prixUnitaireHT = 150, .tauxTva = 0}},
                  .createdAt = maintenant(), .updatedAt = maintenant()};
        fs->addFacture(f);
        fs->validerFacture(id, "u1", "Awa");
        if (regle > 0)
            treso->enregistrerEncaissement("bq", "u1", "Awa", id, facturation::ModeReglement::virement, regle,
                                           std::nullopt);
        if (soldeAutorise) fs->autoriserSoldeFacture(id, "Awa");
    }
    // The date is fixed so that the subtitle's end can be compared literally, as "09/03/2026".
    static OperationTresorerie twOperation(std::optional<std::string> factureId,
                                           StatutOperation statut = StatutOperation::validee,
                                           TypeOperation type = TypeOperation::entree, double montant = 1000) {
        return OperationTresorerie{.id = "op", .numero = "OPT-2026-00001", .type = type, .compteId = "bq",
                                   .compteNom = "Banque Atlantique", .dateOperation = DateTime::local(2026, 3, 9, 10),
                                   .montant = montant, .libelle = "Encaissement FAC-1", .factureId = factureId,
                                   .statut = statut};
    }

    // Declared here but released by hand in TearDown, ahead of the services it points to.
    std::unique_ptr<TresorerieService> treso;
};

// Covers the ways a row stays unlocked: no id, an empty id, an unknown invoice, an authorised
// balance, a full payment and no payment. Just the unauthorised deposit locks.
TEST_F(TresoWidgetsTest, TileLocksOnlyForADepositWhoseBalanceIsNotAllowed) {
    twFacture("acompte", 50, false);
    twFacture("autorise", 50, true);
    twFacture("payee", 150, false);
    twFacture("rien", 0, false);
    struct Case {
        std::optional<std::string> factureId;
        StatutOperation statut;
        bool locked;
        const char* badge;
        QRgb colour;
    };
    // "acompte" appears with two statuses to show that the lock hides both. Colours are written as
    // numbers, so a changed palette entry fails the test instead of passing along with it.
    const Case cases[] = {
        {std::nullopt, StatutOperation::validee, false, "Validée", 0xFF4CAF50},
        {std::string(), StatutOperation::brouillon, false, "Brouillon", 0xFF9E9E9E},
        {"inconnue", StatutOperation::annulee, false, "Annulée", 0xFFF44336},
        {"acompte", StatutOperation::annulee, true, "Verrouillé", 0xFF9E9E9E},
        {"acompte", StatutOperation::validee, true, "Verrouillé", 0xFF9E9E9E},
        {"autorise", StatutOperation::brouillon, false, "Brouillon", 0xFF9E9E9E},
        {"payee", StatutOperation::validee, false, "Validée", 0xFF4CAF50},
        {"rien", StatutOperation::validee, false, "Validée", 0xFF4CAF50},
    };
    for (const Case& c : cases) {
        // Names the invoice in a failure message, since the checks below are the same for every
        // row of the table.
        SCOPED_TRACE(c.factureId.value_or("(none)"));
        OperationTile tile(twOperation(c.factureId, c.statut), fs.get());
        // The constructor merely starts the lookup. Without this wait the tile would still show
        // its own status and the locked cases would fail.
        ventes::LatestLoad::waitForTests();
        EXPECT_EQ(tile.verrouillee(), c.locked);
        EXPECT_EQ(tile.texteBadge(), QString::fromUtf8(c.badge));
        EXPECT_EQ(tile.couleurBadge(), QColor::fromRgba(c.colour));
        EXPECT_DOUBLE_EQ(tile.opacite(), c.locked ? 0.6 : 1.0);
        EXPECT_EQ(tile.ligneAcompte().isEmpty(), !c.locked);
    }
}

TEST_F(TresoWidgetsTest, TileShowsItsOwnStatusFirstThenFollowsTheCurrentInvoiceOnly) {
    twFacture("acompte", 50, false);
    OperationTile tile(twOperation("acompte"), fs.get());
    EXPECT_EQ(tile.texteBadge(), QString::fromUtf8("Validée"));  // before the answer arrives
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(tile.ligneAcompte(), "Acompte en attente de solder la facture client");

    // A reload hands another operation without invoice: unlocked at once.
    tile.setOperation(twOperation(std::nullopt));
    // Checked before waiting on purpose: losing the invoice must unlock the row synchronously, not
    // when a later answer arrives.
    EXPECT_FALSE(tile.verrouillee());
    ventes::LatestLoad::waitForTests();
    EXPECT_FALSE(tile.factureLiee());

    // An earlier lookup answering after the row moved on is dropped.
    tile.setOperation(twOperation("acompte"));
    // Called straight after the previous line, with no wait between. "acompte" would lock the row
    // and "absente" finds nothing, so a lock at the end would mean the older answer had won.
    tile.setOperation(twOperation("absente"));
    ventes::LatestLoad::waitForTests();
    EXPECT_FALSE(tile.factureLiee());
    EXPECT_FALSE(tile.verrouillee());
}

// The amount passed in is positive: the minus and the red must come from the type alone.
TEST_F(TresoWidgetsTest, TileAmountIsSignedInTheApplicationCurrency) {
    OperationTile tile(twOperation(std::nullopt, StatutOperation::validee, TypeOperation::sortie, 2500), fs.get());
    // Built with the same formatter and symbol as the tile, so the test fixes the order, sign and
    // spaces but not how digits are grouped.
    const QString expected = QString::fromStdString("- " + AppConstants::montantFormat().format(2500) + " " +
                                                    AppConstants::currencySymbol);
    EXPECT_EQ(tile.texteMontant(), expected);
    EXPECT_EQ(tile.couleurType(), QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(tile.titre(), "Encaissement FAC-1");
    EXPECT_TRUE(tile.sousTitre().startsWith("OPT-2026-00001"));
    EXPECT_TRUE(tile.sousTitre().contains("Banque Atlantique"));
    EXPECT_TRUE(tile.sousTitre().endsWith("09/03/2026"));
    tile.resize(480, 56);
    // Grabbing runs paintEvent once at a realistic width. It shows that painting yields an image,
    // not what the image looks like.
    EXPECT_FALSE(tile.grab().isNull());
}

// The number under the title stays whole wherever it fits, even in exactly
// its own advance, and is cut only in a room too short for it.
TEST(OperationTileNumero, WholeWhereItFitsCutOnlyWhereItDoesNot) {
    // The same font as the row's second line, so the measured widths are those paintEvent meets.
    const QFont font = AppTheme::textFont(12);
    const QFontMetrics m(font);
    for (const QString& numero : {QStringLiteral("OPT-2026-10001"), QStringLiteral("OPT-2026-000123"),
                                 QStringLiteral("OPT-2027-1000045")}) {
        SCOPED_TRACE(numero.toStdString());
        const int plein = m.horizontalAdvance(numero);
        // The tightest room that must still hold the whole number. Eliding unconditionally is what
        // would cut it here.
        EXPECT_EQ(OperationTile::numeroDansLaPlace(numero, font, plein).toStdString(), numero.toStdString());
        EXPECT_EQ(OperationTile::numeroDansLaPlace(numero, font, 900).toStdString(), numero.toStdString());
        // Half the width forces a cut; 0x2026 below is the ellipsis character.
        const QString coupe = OperationTile::numeroDansLaPlace(numero, font, plein / 2);
        EXPECT_TRUE(coupe.endsWith(QChar(0x2026))) << coupe.toStdString();
        // Allows one pixel, because advances are rounded to whole numbers.
        EXPECT_LE(m.horizontalAdvance(coupe), plein / 2 + 1);
    }
}

TEST_F(TresoWidgetsTest, CardShowsChipsBadgesAndBalanceInTheAccountsCurrency) {
    // Flow rights, activity and the default mark are left at the model's own defaults. The
    // expectations below rely on these giving both chips and no badge.
    CompteTresorerie base{.id = "bq", .numero = "BQ-001", .nom = "Banque Atlantique", .type = TypeCompte::banque,
                          .soldeCourant = 0, .devise = "EUR"};
    {
        CompteCard card(base);
        EXPECT_EQ(card.ligneType(), "Banque - BQ-001");
        EXPECT_EQ(card.puces(), QStringList({QString::fromUtf8("Entrée"), "Sortie"}));
        EXPECT_TRUE(card.badges().isEmpty());
        EXPECT_EQ(card.texteSolde(), QString::fromStdString(AppConstants::montantFormat().format(0)) + " EUR");
        // A balance of exactly 0 sits on the boundary and must be green; the -1 further down is
        // the first whole value on the red side.
        EXPECT_EQ(card.couleurSolde(), QColor::fromRgba(0xFF4CAF50));
        EXPECT_DOUBLE_EQ(card.opacite(), 1.0);
    }
    CompteTresorerie c = base;
    c.type = TypeCompte::mobileMoney;
    c.soldeCourant = -1;
    c.peutEncaisser = c.peutDecaisser = false;
    // Inactive and default together, to show that "Inactif" wins and the second badge is not
    // added.
    c.estActif = false;
    c.estParDefaut = true;
    CompteCard card(c);
    EXPECT_EQ(card.ligneType(), "Mobile Money - BQ-001");
    EXPECT_EQ(card.puces(), QStringList({"Aucun flux"}));
    EXPECT_EQ(card.badges(), QStringList({"Inactif"}));
    EXPECT_EQ(card.couleurSolde(), QColor::fromRgba(0xFFF44336));
    EXPECT_DOUBLE_EQ(card.opacite(), 0.55);
    c.estActif = true;
    // The first card holds its own copy of the account, so changing c needs a new card. Once
    // active again, the default mark appears.
    EXPECT_EQ(CompteCard(c).badges(), QStringList({"Defaut"}));
}

TEST_F(TresoWidgetsTest, CardTapAndPencilRunOnlyTheirOwnAction) {
    CompteTresorerie c{.id = "ca", .numero = "CA-001", .nom = "Caisse", .type = TypeCompte::caisse};
    int taps = 0, edits = 0;
    // Separate counters reveal a click that reaches both callbacks, which a single one could not
    // tell apart.
    CompteCard card(c, [&] { ++taps; }, [&] { ++edits; });
    // Sizing the card lets resizeEvent place the pencil, here at x = 320 - 14 - 28 = 278.
    card.resize(320, 140);
    card.show();
    auto* pencil = card.findChild<QToolButton*>("editButton");
    ASSERT_NE(pencil, nullptr);
    QTest::mouseClick(pencil, Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(taps, 0);
    // A point in the balance row, far from the pencil, which covers x 278 to 305 and y 14 to 41.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(60, 110));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(edits, 1);

    // A card without callbacks must have no pencil and must accept a click with nothing to call.
    CompteCard bare(c);
    bare.resize(320, 140);
    bare.show();
    EXPECT_EQ(bare.findChild<QToolButton*>("editButton"), nullptr);
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(60, 110));  // nothing to run, nothing breaks
    EXPECT_FALSE(bare.aBoutonModifier());
}

// Goes through the whole path: click, climb from the page to its stack, pop, home page back on
// top.
TEST_F(TresoWidgetsTest, HeaderBackArrowClosesThePageOnTopOfTheStack) {
    auto* home = new QWidget;
    PageStack stack(home);
    auto* page = new QWidget;
    auto* action = new QPushButton("Actualiser");
    auto* column = new QVBoxLayout(page);
    // The header is built before the page is pushed, which works because the stack is searched for
    // at click time.
    column->addWidget(buildTresoreriePageHeader(page, "sync_alt", "Rapprocher", "Rapprochement", {action}));
    stack.push(page);
    stack.resize(1280, 800);
    stack.show();
    EXPECT_EQ(page->findChild<QLabel*>("headerTitle")->text(), "Rapprochement");
    EXPECT_EQ(page->findChild<QLabel*>("headerSubtitle")->text(), "Rapprocher");
    // The action was created without a parent; this checks that the band's layout has adopted it.
    EXPECT_EQ(action->parentWidget()->objectName(), "tresoreriePageHeader");
    QTest::mouseClick(page->findChild<QPushButton*>("backButton"), Qt::LeftButton);
    // Delivers events the click may have left queued before the stack is inspected.
    QCoreApplication::sendPostedEvents();
    // A depth of 1 means that just the home page remains.
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(stack.top(), home);
}

}  // namespace
}  // namespace tavrin::tresorerie
