/*
 * Fills a till session with sample sales and saves pictures of five cash views as PNG files. The
 * data goes in through the same sale and cash services the screens read, with the test clock moved
 * on between sales. Each view is then shown, left to settle so that its load has arrived, and
 * grabbed. The order matters: the sales and the closed session must be stored before the first
 * screen opens.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "cash_screens_test_fixture.h"
#include "core/theme/app_theme.h"
#include "features/journaux_caisse/screens/journaux_caisse_screen.h"
#include "features/ventes/screens/etat_caisse_screen.h"
#include "features/ventes/screens/fermeture_caisse_screen.h"
#include "features/ventes/screens/ventes_list_screen.h"

namespace tavrin::testing {
namespace {

// Pictures of the cash screens for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
class CashScreensScreenshots : public CashScreensTest {};

TEST_F(CashScreensScreenshots, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // The skip leaves the test body before any data is written; the fixture's set-up has already
    // run and its tear-down still follows.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    treso->creerCompteDefaut();
    auto session = caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 50000);
    using ventes::TypePaiement;
    // Id, article, quantity, unit price and payment type. Cash comes to 15000 + 4500 + 1500 =
    // 21000, card to 4500 and mobile money to 3200.
    const std::tuple<const char*, const char*, double, double, TypePaiement> sales[] = {
        {"s1", "Riz parfumé 5 kg", 2, 7500, TypePaiement::especes}, {"s2", "Huile 1 L", 3, 1500, TypePaiement::cb},
        {"s3", "Sirop toux", 1, 4500, TypePaiement::especes},         {"s4", "Savon", 2.5, 600, TypePaiement::especes},
        {"s5", "Lait en poudre", 1, 3200, TypePaiement::mobileMoney}};
    for (const auto& [id, nom, q, pu, type] : sales) {
        // From the fixture's 18:30 the sales fall at 19:07, 19:44, 20:21, 20:58 and 21:35.
        clock->advance(std::chrono::minutes(37));
        auto v = vente(id, {{nom, q, pu}}, {paiement(type, q * pu)}, DateTime::now());
        // Wrapped in std::string so that the text is compared, not the pointer.
        v.clientNom = std::string(id) == "s3" ? std::optional<std::string>("Mme Ba") : std::nullopt;
        service->addVente(v);
        caisse->enregistrerVente(v, caissier.id);
    }
    // Stored as a sale but not recorded in the till, and without payments.
    ventes::Vente cancelled = vente("s6", {{"Pain", 4, 250}}, {}, DateTime::now(), ventes::StatutVente::annulee);
    service->addVente(cancelled);
    clock->advance(std::chrono::minutes(20));
    // Reads the session again after the sales, as the copy returned at opening predates them.
    session = *service->getSessionCaisseOuverteParCaissier(caissier.id);
    // A closed session of the day before, with figures that agree: 40000 + 53000 cash makes 93000
    // expected, and 91500 counted leaves -1500.
    service->addSessionCaisse(ventes::SessionCaisse{
        .id = "old", .reference = "POS-16122026-AD-001", .dateOuverture = DateTime::local(2026, 12, 16, 8, 0),
        .fondCaisseInitial = 40000, .caissierId = caissier.id, .caissierNom = caissier.fullName(),
        .dateFermeture = DateTime::local(2026, 12, 16, 19, 10), .fondCaisseFinal = 91500, .ecartCaisse = -1500,
        .fermeParNom = "Awa Diallo", .totalVentesTTC = 54000, .nombreVentes = 21, .totalEspeces = 53000,
        .totalCB = 1000, .statut = ventes::StatutCaisse::fermee});

    ventes::FermetureCaisseScreen fermeture(services());
    fermeture.resize(1280, 800);
    fermeture.show();
    settle();
    // Typed key by key, so the fields send the same signals as for a user.
    QTest::keyClicks(fermeture.findChild<QLineEdit*>("fondController"), "83000");
    QTest::keyClicks(fermeture.findChild<QLineEdit*>("montantVerseController"), "50000");
    QApplication::processEvents();
    fermeture.grab().save(dir + "/fermeture_caisse.png");

    ventes::EtatCaisseScreen etat(session, services());
    etat.resize(1280, 800);
    etat.show();
    settle();
    etat.grab().save(dir + "/etat_caisse.png");

    journaux_caisse::JournauxCaisseScreen journaux(services());
    journaux.resize(1280, 800);
    journaux.show();
    settle();
    journaux.grab().save(dir + "/journaux_caisse.png");

    ventes::VentesListScreen historique(services());
    historique.resize(1280, 800);
    historique.show();
    settle();
    historique.grab().save(dir + "/ventes_list.png");

    // Paid in two parts, 5000 + 2500 = 7500. This sale is handed straight to the dialog and never
    // stored.
    auto detail = vente("s7", {{"Riz parfumé 5 kg", 1, 7500}},
                        {paiement(TypePaiement::mobileMoney, 5000, {}, "MM-88"), paiement(TypePaiement::especes, 2500)},
                        DateTime::now());
    ventes::VenteDetailsDialog details(detail);
    // show() returns at once, where exec() would block the test before the grab.
    details.show();
    settle();
    details.grab().save(dir + "/vente_details.png");
}

}  // namespace
}  // namespace tavrin::testing
