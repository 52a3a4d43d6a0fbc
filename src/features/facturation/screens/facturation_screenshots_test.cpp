/*
 * Renders the invoicing screens to PNG files for viewing and makes no assertion on them here. The
 * single test seeds one client, five invoices in various states and a comment through the fixture,
 * then opens the screens over that data and saves a picture of each. The target directory comes
 * from an environment variable, and without it the test is skipped.
 */
#include <QDir>
#include <QLineEdit>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/facturation/screens/facturation_screen.h"
#include "features/facturation/screens/facturation_screens_test_fixture.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/facturation/screens/facture_form_screen.h"
#include "features/facturation/screens/factures_list_screen.h"
#include "features/facturation/widgets/ligne_facture_dialog.h"

namespace tavrin::facturation::testing {
namespace {

using namespace std::chrono_literals;

class FacturationScreenshotsTest : public FacturationScreensTest {};

TEST_F(FacturationScreenshotsTest, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    qApp->setStyleSheet(AppTheme::styleSheet());
    client("cli_1", "Boulangerie Mami");
    const DateTime now = DateTime::now();
    // The due date lies twelve days and one hour back, so twelve full days have passed whatever
    // moment the screen computes the delay.
    facture("fac_1", "FAC-2026-00041", StatutFacture::validee, now.subtract(24h * 40), now.subtract(24h * 12 + 1h), 85000);
    // The payment makes the state here: 4000 cashed in on 10000 without VAT leaves 6000 to pay.
    facture("fac_2", "FAC-2026-00042", StatutFacture::partiellementPayee, now.subtract(24h * 5), now.add(24h * 20), 10000, 4000);
    // Kept as a draft, so that the detail page offers editing and validation and the form can open
    // the same invoice.
    Facture marked = facture("fac_3", "FAC-2026-00043", StatutFacture::brouillon, now.subtract(24h), now.add(24h * 30), 25000);
    marked.notes = "TIERS_PAYANT|CNSS|80|8000|2000|TKT26000001-TP";
    marked.lignes.push_back(LigneFacture{.id = "lf_b", .description = "Transport", .quantite = 2, .prixUnitaireHT = 1500,
                                         .remise = 10, .remiseType = "pourcentage", .tauxTva = 19.25});
    service->updateFacture(marked);
    facture("fac_4", "FAC-2026-00044-TP", StatutFacture::payee, now.subtract(24h * 3), now.add(24h * 30), 40000, 40000);
    facture("fac_5", "FAC-2026-00045", StatutFacture::brouillon, now.subtract(24h * 20), now.add(24h * 10), 60000);
    fs->validerFacture("fac_5", caissier.id, caissier.fullName());
    // Target type and id must match those the detail page gives its thread, or the comment is
    // absent from that picture.
    service->addCommentaire(Commentaire{.id = "c1", .targetId = "fac_3", .targetType = "facture", .userId = caissier.id,
                                        .userName = caissier.fullName(), .content = "Appeler le client avant validation",
                                        .createdAt = now.subtract(1h)});

    // The fixture's window list keeps each stack alive until TearDown.
    const auto grab = [&](QWidget* w, const char* name) {
        auto* s = stackOf(w);
        settle();
        s->grab().save(dir + "/" + name + ".png");
    };
    grab(new FacturationScreen(screens()), "facturation_hub");
    grab(new FacturesListScreen(screens()), "factures_list");
    grab(new FactureDetailScreen(screens(), "fac_3"), "facture_detail");
    grab(new FactureFormScreen(screens(), {.factureId = "fac_3"}), "facture_form");

    // The line dialog refusing a negative quantity and an unreadable price.
    LigneFactureDialog d({}, Taxe::taxesParDefaut(), 19.25);
    d.show();
    d.findChild<QLineEdit*>("quantiteField")->setText("-3");
    d.findChild<QLineEdit*>("prixField")->setText("abc");
    d.findChild<QLineEdit*>("remiseField")->setText("150");
    // Called directly, as no event loop is waiting on a click.
    d.ajouter();
    settle();
    d.grab().save(dir + "/ligne_facture_refus.png");
}

}  // namespace
}  // namespace tavrin::facturation::testing
