// The cash-in, cash-out and reconciliation pages of a client machine, driven
// offscreen over the real data repository and the site's real LAN server on
// loopback, whose database is a real file with the posting core seeded.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "compte_tresorerie_ouvert.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/users/services/user_account_operations.h"
#include "core/audit/audit_service.h"
#include "core/currency/app_constants.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/database/audit_log_query.h"
#include "core/database/operations_tresorerie_query.h"
#include "core/repository/data_repository_administration.h"
#include "core/repository/data_repository_stocks.h"
#include "core/screens/password_screens.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/facturation/screens/reglements_list_screen.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/devis/screens/facturation_lan_screens_fixture.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/tresorerie/screens/compte_form_dialog.h"
#include "features/tresorerie/screens/compte_gestion_screen.h"
#include "features/tresorerie/screens/decaissement_screen.h"
#include "features/tresorerie/screens/encaissement_screen.h"
#include "features/tresorerie/screens/operation_form_dialog.h"
#include "features/tresorerie/screens/operations_list_screen.h"
#include "features/tresorerie/screens/rapprochement_screen.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/screens/users_management_screen.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "lan_account_requests.h"
#include "lan_lossy_proxy.h"
#include "off_gui_thread.h"
#include "platform/plugins/secure_key_store.h"
#include "temp_dir.h"
#include "lan_site_machines.h"

namespace tavrin::tresorerie {
namespace {

using facturation::CategorieFacture;
using facturation::Facture;
using facturation::Reglement;

// A client machine: the real data repository over its LAN connection, its
// own invoicing and treasury services, and a signed-in cashier.
struct TslPosteClient : tavrin::testing::LanClientMachineInTempDir<> {
    TslPosteClient(const std::string& url, const std::pair<std::string, std::string>& credential)
        : LanClientMachineInTempDir(url, credential) {
        users.setCurrentUser(users::User{.id = "u_poste", .username = "poste2", .firstName = "Awa", .lastName = "Koné",
                                         .isAdmin = true});
    }
    comptabilite::ComptabiliteService compta{db};
    users::UserService users{users::UserService::Options{.database = &db}};
    facturation::FacturationService fs{
        facturation::FacturationService::Options{.database = &db, .compta = &compta, .users = &users}};
    TresorerieService treso{db, compta,
                            TresorerieDependances{.facturation = &fs, .acteur = [this] { return users.currentUser(); }}};
};

class TresoScreensLanTest : public facturation::testing::FacturationLanScreensTest {
protected:
    static void SetUpTestSuite() {
        registerTresorerieLanOperations(LanOperationRegistry::instance());
        // The password change of a signed-in account is an operation of the server machine.
        users::registerUserAccountLanOperations(LanOperationRegistry::instance());
    }
    void SetUp() override {
        FacturationLanScreensTest::SetUp();
        AppConstants::resetToDefaults();
        serveur = std::make_unique<TresorerieService>(
            *service, *compta,
            TresorerieDependances{.facturation = fs.get(), .acteur = [this] { return users->signedInUser(); }});
        tavrin::testing::ouvrirCompteTresorerie(
            *service, *compta, CompteTresorerie{.id = "bq", .numero = "BQ-001", .nom = "Banque",
            .type = TypeCompte::banque, .soldeInitial = 1000, .soldeCourant = 1000});
        tavrin::testing::ouvrirCompteTresorerie(
            *service, *compta, CompteTresorerie{.id = "ca", .numero = "CA-001", .nom = "Caisse",
            .type = TypeCompte::caisse, .estParDefaut = true});
        // The client reaches the server through the proxy, which loses the answers it is told to.
        poste = std::make_unique<TslPosteClient>(proxy->url(), server->localCredential());
        ASSERT_TRUE(poste->connected);
    }
    void TearDown() override {
        window.close();
        settleLan();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        poste.reset();
        serveur.reset();
        AppConstants::resetToDefaults();
        FacturationLanScreensTest::TearDown();
    }
    // The pages of the client machine.
    TresoScreenServices tslPoste() {
        return {.tresorerie = &poste->treso, .users = &poste->users, .refreshCounter = &refresh};
    }
    // An invoice the server's invoicing makes: created, then validated with
    // its entry unless a draft is asked for.
    Facture tslFacture(const std::string& id, double total, CategorieFacture cat = CategorieFacture::client,
                       const std::string& nom = "Awa", bool valider = true) {
        fs->creerFacture(Facture{.id = id, .categorie = cat, .clientId = "c", .clientNom = nom,
                                 .dateFacture = DateTime::local(2026, 3, 10), .dateEcheance = DateTime::local(2026, 4, 1),
                                 .lignes = {facturation::LigneFacture{.id = "l", .description = "S", .quantite = 1,
                                                                      .prixUnitaireHT = total, .tauxTva = 0}},
                                 .createdAt = maintenant(), .updatedAt = maintenant()});
        if (valider) fs->validerFacture(id, "u_admin", "Admin");
        return *fs->getFactureById(id);
    }
    std::vector<Reglement> tslReglementsDe(const std::string& factureId) {
        std::vector<Reglement> out;
        for (const auto& r : fs->getReglements())
            for (const auto& a : r.affectations)
                if (a.factureId == factureId) out.push_back(r);
        return out;
    }
    // A form's press whose answers are all lost, then, once a field was
    // corrected (edit's text set to correction), the same press again with
    // the answers coming through: the first press was stored, so the form
    // closes as done and its page says the correction was not applied;
    // between runs after the first press.
    void tslPresserPerduPuisReprendre(QDialog& form, const char* bouton, const char* edit, const char* correction,
                                      const std::function<void()>& between) {
        proxy->loseAnswers({1, 2, 3}, "_operation");
        QTest::mouseClick(form.findChild<QPushButton*>(bouton), Qt::LeftButton);
        settleLan();
        EXPECT_GE(proxy->lostSoFar(), 1);
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_TRUE(MessageBar::of(&form)->text().startsWith("Erreur")) << MessageBar::of(&form)->text().toStdString();
        between();
        proxy->loseAnswers({});
        form.findChild<QLineEdit*>(edit)->setText(QString::fromUtf8(correction));
        QTest::mouseClick(form.findChild<QPushButton*>(bouton), Qt::LeftButton);
        settleLan();
        EXPECT_EQ(form.result(), QDialog::Accepted) << "the retry met what the first press stored";
        EXPECT_EQ(MessageBar::of(&window)->text().toStdString(), LanOperationAppliedOtherwise::kReason);
    }
    // The payer sheet of a new invoice of 1000 on a client's cash-in page
    // (ecran), 600 typed and pressed with every try's answer lost: the
    // server paid all the same. idAvant: the payment's id before the press.
    PayerSheet* tslPayerPerdu(EncaissementScreen*& ecran, const std::string& factureId,
                              std::string* idAvant = nullptr) {
        tslFacture(factureId, 1000);
        ecran = montrer(new EncaissementScreen(tslPoste(), factureId));
        PayerSheet* sheet = ecran->showPayerSheet();
        if (!sheet) return nullptr;
        sheet->findChild<QLineEdit*>("montantCtrl")->setText("600");
        if (idAvant) *idAvant = sheet->idPaiement();
        proxy->loseAnswers({1, 2, 3}, "_operation");
        sheet->submit();
        settleLan();
        return sheet;
    }
    static QString tslTexte(QWidget* w, const char* name) {
        auto* l = w->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("(absent)");
    }
    static void tslChoisirCompte(QWidget* w, const char* compteId) {
        auto* combo = w->findChild<QComboBox*>("compteCombo");
        ASSERT_TRUE(combo);
        const int i = combo->findData(QString(compteId));
        ASSERT_GE(i, 0) << compteId;
        // As a user's pick in the list does.
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }

    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<TresorerieService> serveur;
    std::unique_ptr<TslPosteClient> poste;
};

TEST_F(TresoScreensLanTest, ACashInFromAClientsSheetLandsOnceWithTheBalanceSetByTheServer) {
    // An invoice to the hundredth, on a file that shows them.
    AppConstants::showDecimals = true;
    tslFacture("x", 12500.40);
    auto* s = montrer(new EncaissementScreen(tslPoste(), std::string("x")));
    ASSERT_EQ(s->factures().size(), 1u) << "the server's invoices, read over the LAN";
    ASSERT_TRUE(s->selectedFacture());
    PayerSheet* sheet = s->showPayerSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLineEdit*>("montantCtrl")->text(), QString::fromUtf8("12\u202F500,40"));
    tslChoisirCompte(sheet, "bq");
    const std::string id = sheet->idPaiement();
    QTest::mouseClick(sheet->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    sheet->submit();  // a second press while the first is on its way sends nothing
    settleLan();

    const auto reglements = tslReglementsDe("x");
    ASSERT_EQ(reglements.size(), 1u);
    EXPECT_EQ(reglements[0].id, "reg_" + id);
    EXPECT_EQ(reglements[0].createdByName, "Awa Koné");
    const auto op = service->getOperationTresorerieById("op_" + id);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->compteId, "bq");
    EXPECT_EQ(op->statut, StatutOperation::validee);
    EXPECT_TRUE(op->estRapprochee);
    EXPECT_EQ(op->reglementId, std::optional<std::string>("reg_" + id));
    EXPECT_EQ(service->getOperationsTresorerie().size(), 1u);
    EXPECT_NEAR(service->getCompteTresorerieById("bq")->soldeCourant, 1000 + 12500.40, 1e-6);
    const auto f = *fs->getFactureById("x");
    EXPECT_EQ(f.statut, facturation::StatutFacture::payee);
    EXPECT_NEAR(f.montantRestant(), 0, 1e-9);
    const auto entries = ecrituresDuReglement();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].journalCode, "BQ");

    // The client's page, reloaded from the server, shows what the server holds.
    EXPECT_FALSE(s->payerSheet());
    ASSERT_TRUE(s->selectedFacture());
    EXPECT_NEAR(s->selectedFacture()->montantRestant(), 0, 1e-9);
    s->loadData();
    settleLan();
    double solde = -1;
    for (const auto& c : s->comptes())
        if (c.id == "bq") solde = c.soldeCourant;
    EXPECT_NEAR(solde, 1000 + 12500.40, 1e-6);
}

TEST_F(TresoScreensLanTest, APressRepeatedAfterLostAnswersStoresThePaymentOnce) {
    EncaissementScreen* s = nullptr;
    std::string id;
    PayerSheet* sheet = tslPayerPerdu(s, "x", &id);
    ASSERT_TRUE(sheet);
    EXPECT_GE(proxy->lostSoFar(), 1);
    ASSERT_TRUE(s->payerSheet()) << "the sheet stays open on the failure";
    EXPECT_TRUE(MessageBar::of(sheet)->text().startsWith("Erreur: "));
    EXPECT_EQ(sheet->idPaiement(), id);
    EXPECT_EQ(tslReglementsDe("x").size(), 1u);

    proxy->loseAnswers({});
    sheet->submit();  // the same payment id again
    settleLan();
    EXPECT_FALSE(s->payerSheet()) << "the second press meets the stored payment";
    const auto reglements = tslReglementsDe("x");
    ASSERT_EQ(reglements.size(), 1u);
    EXPECT_EQ(reglements[0].id, "reg_" + id);
    EXPECT_DOUBLE_EQ(fs->getFactureById("x")->montantRegle, 600);
    EXPECT_EQ(service->getOperationsTresorerie().size(), 1u);
    EXPECT_NEAR(service->getCompteTresorerieById("ca")->soldeCourant, 600, 1e-9);
}

// The amount corrected before pressing again, after the first press was
// paid unheard: the payment stands as first pressed, the sheet closes as
// done and the page says the correction was not applied.
TEST_F(TresoScreensLanTest, APaymentCorrectedAfterLostAnswersStandsAsFirstPaidAndSaysSo) {
    EncaissementScreen* s = nullptr;
    PayerSheet* sheet = tslPayerPerdu(s, "x");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(s->payerSheet());
    ASSERT_EQ(tslReglementsDe("x").size(), 1u);

    proxy->loseAnswers({});
    sheet->findChild<QLineEdit*>("montantCtrl")->setText("700");
    sheet->submit();
    settleLan();
    EXPECT_FALSE(s->payerSheet()) << "done, by the first press";
    EXPECT_EQ(MessageBar::of(s)->text().toStdString(), LanOperationAppliedOtherwise::kReason);
    EXPECT_EQ(tslReglementsDe("x").size(), 1u);
    EXPECT_DOUBLE_EQ(fs->getFactureById("x")->montantRegle, 600);
    EXPECT_NEAR(service->getCompteTresorerieById("ca")->soldeCourant, 600, 1e-9);
}

// A user pressing again after every answer of the first press was lost, with
// a field corrected in between: the server applied the first press, numbered
// by its own sequence, and the second meets it and says the correction was
// not applied; the approval pressed again as it was says it worked.
TEST_F(TresoScreensLanTest, ATransferRequestAndItsApprovalPressedAgainAfterLostAnswersApplyOnce) {
    OperationFormDialog form(TresorerieScreenServices{.tresorerie = &poste->treso, .users = &poste->users}, &window);
    form.show();
    settleLan();
    form.setCategorie(CategorieOperation::virement);
    form.setCompte("bq");
    ASSERT_EQ(form.destinationId(), std::optional<std::string>("ca"));
    form.findChild<QLineEdit*>("montantEdit")->setText("250");
    form.findChild<QLineEdit*>("libelleEdit")->setText("Depot");
    tslPresserPerduPuisReprendre(form, "validerButton", "libelleEdit", "Depot du jour", [&] {
        ASSERT_EQ(service->getOperationsTresorerie().size(), 1u) << "the server applied the first press";
    });
    const auto demandes = service->getOperationsTresorerie();
    ASSERT_EQ(demandes.size(), 1u);
    EXPECT_EQ(demandes[0].statut, StatutOperation::brouillon);
    EXPECT_EQ(demandes[0].libelle, "Demande de virement vers Caisse - Depot") << "the first press's request";
    EXPECT_TRUE(demandes[0].numero.starts_with("OPT-") && demandes[0].numero.ends_with("-00001"))
        << demandes[0].numero << ": one number, drawn by the server";

    auto* liste = montrer(new OperationsListScreen(
        std::nullopt, OperationsListServices{.screens = {.tresorerie = &poste->treso, .users = &poste->users},
                                             .refreshCounter = &refresh}));
    proxy->loseAnswers({1, 2, 3}, "_operation");
    liste->approuverVirement(demandes[0]);
    settleLan();
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(MessageBar::of(liste)->text().startsWith("Erreur"));
    proxy->loseAnswers({});
    liste->approuverVirement(demandes[0]);
    settleLan();
    EXPECT_EQ(MessageBar::of(liste)->text(), "Virement approuvé avec succès.")
        << "not a refusal of a request the first press approved";
    EXPECT_EQ(service->getOperationTresorerieById(demandes[0].id)->statut, StatutOperation::validee);
    EXPECT_NEAR(service->getCompteTresorerieById("bq")->soldeCourant, 1000 - 250, 1e-9) << "moved once";
    EXPECT_NEAR(service->getCompteTresorerieById("ca")->soldeCourant, 250, 1e-9);
}

// An entry pressed again as it was after every answer was lost: the press
// again sends the same entry (no number or time drawn anew on the client), so
// it meets the first press's result and the form closes as plainly done.
TEST_F(TresoScreensLanTest, AnEntryPressedAgainUnchangedAfterLostAnswersIsStoredOnceUnderTheServersNumber) {
    OperationFormDialog form(TresorerieScreenServices{.tresorerie = &poste->treso, .users = &poste->users}, &window);
    form.show();
    settleLan();
    form.setType(TypeOperation::entree);
    form.setCompte("bq");
    form.findChild<QLineEdit*>("montantEdit")->setText("120");
    form.findChild<QLineEdit*>("libelleEdit")->setText("Apport");
    proxy->loseAnswers({1, 2, 3}, "_operation");
    QTest::mouseClick(form.findChild<QPushButton*>("validerButton"), Qt::LeftButton);
    settleLan();
    EXPECT_GE(proxy->lostSoFar(), 1);
    ASSERT_EQ(service->getOperationsTresorerie().size(), 1u) << "the server applied the first press";
    proxy->loseAnswers({});
    QTest::mouseClick(form.findChild<QPushButton*>("validerButton"), Qt::LeftButton);
    settleLan();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_NE(MessageBar::of(&window)->text().toStdString(), LanOperationAppliedOtherwise::kReason);
    const auto stockees = service->getOperationsTresorerie();
    ASSERT_EQ(stockees.size(), 1u);
    EXPECT_EQ(stockees[0].libelle, "Apport");
    EXPECT_TRUE(stockees[0].numero.starts_with("OPT-") && stockees[0].numero.ends_with("-00001")) << stockees[0].numero;
}

// A client machine's edit of a draft is the server's keyed operation: applied
// once for the key of the press through lost answers (a press again meets
// the first result, not a second run over what was stored since), and
// refused to an account without the right to enter operations.
TEST_F(TresoScreensLanTest, ADraftEditedFromAClientIsAppliedOnceByTheServerUnderTheRightToEnter) {
    service->addOperationTresorerie(OperationTresorerie{
        .id = "op_b", .numero = "OPT-2026-00001", .type = TypeOperation::sortie,
        .categorie = CategorieOperation::fraisGeneraux, .compteId = "ca", .compteNom = "Caisse",
        .dateOperation = DateTime::local(2026, 3, 15), .montant = 12500, .libelle = "Frais",
        .statut = StatutOperation::brouillon, .createdBy = "u1", .createdByName = "Awa"});
    const auto vu = *service->getOperationTresorerieById("op_b");
    OperationFormDialog form(vu, TresorerieScreenServices{.tresorerie = &poste->treso, .users = &poste->users},
                             &window);
    form.show();
    settleLan();
    form.findChild<QLineEdit*>("montantEdit")->setText("13000");
    proxy->loseAnswers({1, 2, 3}, "_operation");
    QTest::mouseClick(form.findChild<QPushButton*>("validerButton"), Qt::LeftButton);
    settleLan();
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_DOUBLE_EQ(service->getOperationTresorerieById("op_b")->montant, 13000) << "the server applied the first press";
    // The server's own screen changes the amount meanwhile: a second run of the press would be a conflict.
    auto ailleurs = *service->getOperationTresorerieById("op_b");
    ailleurs.montant = 14000;
    service->updateOperationTresorerie(ailleurs);
    proxy->loseAnswers({});
    QTest::mouseClick(form.findChild<QPushButton*>("validerButton"), Qt::LeftButton);
    settleLan();
    EXPECT_EQ(form.result(), QDialog::Accepted) << MessageBar::of(&form)->text().toStdString();
    const auto stockee = *service->getOperationTresorerieById("op_b");
    EXPECT_DOUBLE_EQ(stockee.montant, 14000) << "applied once";
    EXPECT_EQ(stockee.numero, "OPT-2026-00001");
    EXPECT_EQ(stockee.createdBy, "u1");
    EXPECT_EQ(stockee.statut, StatutOperation::brouillon);

    tavrin::testing::addAskingAccount(*service, "u-tres", "tresoriere", false,
                                      users::PermissionMap{{"tresorerie", {"voir"}}});
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
    const Json args{{"operationId", "op_b"},
                    {"modifications", Json{{"libelle", Json{{"avant", "Frais"}, {"apres", "Autre"}}}}}};
    EXPECT_EQ(tavrin::testing::askAsAccount(url, "tresoriere", kOpModifierBrouillon, "k-brouillon", args).status, 403);
    EXPECT_EQ(service->getOperationTresorerieById("op_b")->libelle, "Frais");
}

TEST_F(TresoScreensLanTest, ANewAccountPressedAgainAfterLostAnswersIsMadeOnceAndNumberedByTheServer) {
    CompteFormDialog form(std::nullopt, TresorerieScreenServices{.tresorerie = &poste->treso, .users = &poste->users},
                          &window);
    form.show();
    settleLan();
    form.setType(TypeCompte::caisse);
    form.findChild<QLineEdit*>("nomEdit")->setText("Caisse bar");
    form.findChild<QLineEdit*>("soldeInitialEdit")->setText("300");
    tslPresserPerduPuisReprendre(form, "saveButton", "nomEdit", "Caisse du bar", [&] {
        ASSERT_EQ(service->getComptesTresorerie().size(), 3u) << "the server applied the first press";
    });
    const auto comptes = service->getComptesTresorerie();
    ASSERT_EQ(comptes.size(), 3u) << "made once";
    const auto nouveau = std::find_if(comptes.begin(), comptes.end(), [](const auto& c) { return c.id != "bq" && c.id != "ca"; });
    ASSERT_NE(nouveau, comptes.end());
    EXPECT_EQ(nouveau->nom, "Caisse bar") << "the first press's account";
    EXPECT_EQ(nouveau->numero, "CA-002") << "numbered where it is stored, past the numbers held";
    EXPECT_NEAR(nouveau->soldeCourant, 300, 1e-9);
}

// The cash closing of a machine that finds no account asks for the default
// one: made once by the server, even when asked again after a lost answer or
// by a second machine meanwhile.
TEST_F(TresoScreensLanTest, TheDefaultCashAccountAskedByMachinesIsMadeOnceByTheServer) {
    {
        // The fixture's accounts taken away, their money with them: broken on
        // purpose, to start from a shop without accounts.
        const comptabilite::LivresRompusAttendus sansComptes;
        service->deleteCompteTresorerie("bq");
        service->deleteCompteTresorerie("ca");
    }
    proxy->loseAnswers({1, 2, 3}, "_operation");
    EXPECT_THROW(poste->treso.creerCompteDefaut(), std::exception);
    ASSERT_EQ(service->getComptesTresorerie().size(), 1u) << "the server made it";
    proxy->loseAnswers({});
    const CompteTresorerie compte = poste->treso.creerCompteDefaut();
    const auto comptes = service->getComptesTresorerie();
    ASSERT_EQ(comptes.size(), 1u) << "not a second one";
    EXPECT_EQ(compte.id, comptes[0].id);
    EXPECT_EQ(compte.nom, "Caisse");
    EXPECT_EQ(compte.type, TypeCompte::caisse);
    EXPECT_TRUE(compte.estParDefaut);
}

TEST_F(TresoScreensLanTest, ACashOutFromAClientsPanelLandsOnceAndCreditsTheBank) {
    tslFacture("s1", 300, CategorieFacture::fournisseur, "Sodeci");
    auto* s = montrer(new DecaissementScreen(tslPoste()));
    ASSERT_EQ(s->shownFactures().size(), 1u);
    EXPECT_EQ(tslTexte(s, "headerTitle"), "Decaissement fournisseur");
    s->selectionnerFacture(s->factures().front());
    tslChoisirCompte(s, "bq");
    s->findChild<QLineEdit*>("referenceCtrl")->setText("VIR-9");
    const std::string id = s->idPaiement();
    QTest::mouseClick(s->findChild<QPushButton*>("enregistrerButton"), Qt::LeftButton);
    s->enregistrerDecaissement();
    settleLan();

    EXPECT_EQ(MessageBar::of(s)->text(), "Decaissement enregistre avec succes");
    const auto reglements = tslReglementsDe("s1");
    ASSERT_EQ(reglements.size(), 1u);
    EXPECT_EQ(reglements[0].id, "reg_" + id);
    EXPECT_EQ(reglements[0].type, facturation::TypeReglement::remboursement);
    const auto op = service->getOperationTresorerieById("op_" + id);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->type, TypeOperation::sortie);
    EXPECT_EQ(op->reference, std::optional<std::string>("VIR-9"));
    EXPECT_NEAR(service->getCompteTresorerieById("bq")->soldeCourant, 700, 1e-9);
    EXPECT_EQ(fs->getFactureById("s1")->statut, facturation::StatutFacture::payee);
    const auto entries = ecrituresDuReglement();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(lignes(entries[0]), (std::vector<std::string>{"401000:300:0", "512000:0:300"}));
    EXPECT_TRUE(s->shownFactures().empty()) << "the paid invoice leaves the client's list";
}

TEST_F(TresoScreensLanTest, AReconciliationFromAClientsPageLinksAndDissociatesOnTheServer) {
    serveur->addOperation(OperationTresorerie{.id = "op1", .numero = "OPT-2026-00001", .type = TypeOperation::entree,
                                              .compteId = "bq", .compteNom = "Banque", .dateOperation = maintenant(),
                                              .montant = 10000, .libelle = "Virement client",
                                              .statut = StatutOperation::validee});
    {
        // A validated settlement no operation names, as a sale's settled at
        // the till stands until its money is reconciled: stored alone,
        // without the sale and the entries that hold its money.
        const comptabilite::SoldesDesTiersRompusAttendus sansSaVente;
        fs->addReglement(Reglement{.id = "reg_1", .numero = "REG-1", .clientNom = "Awa", .dateReglement = maintenant(),
                                   .montant = 9990, .modeReglement = facturation::ModeReglement::virement,
                                   .statut = facturation::StatutReglement::valide},
                         false);
    }
    auto* s = montrer(new RapprochementScreen(tslPoste()));
    ASSERT_EQ(s->operations().size(), 1u);
    ASSERT_EQ(s->reglements().size(), 1u);
    EXPECT_TRUE(s->rapprochees().empty());
    EXPECT_EQ(tslTexte(s, "operationsTitle"), "Operations (1)");
    EXPECT_EQ(tslTexte(s, "reglementsTitle"), "Reglements (1)");
    s->toggleOperation(0);
    s->toggleReglement(0);
    QDialog* d = s->confirmerRapprochement();
    ASSERT_TRUE(d);
    QTest::mouseClick(d->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
    settleLan();

    EXPECT_EQ(MessageBar::of(s)->text(), "Rapprochement effectue avec succes");
    const auto lie = *service->getOperationTresorerieById("op1");
    EXPECT_TRUE(lie.estRapprochee);
    EXPECT_EQ(lie.reglementId, std::optional<std::string>("reg_1"));
    EXPECT_NEAR(service->getCompteTresorerieById("bq")->soldeCourant, 11000, 1e-9) << "a link moves no balance";
    EXPECT_TRUE(s->operations().empty());
    EXPECT_TRUE(s->reglements().empty());
    ASSERT_EQ(s->rapprochees().size(), 1u);

    QDialog* dis = s->confirmerDissociation(0);
    ASSERT_TRUE(dis);
    QTest::mouseClick(dis->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
    settleLan();
    EXPECT_EQ(MessageBar::of(s)->text(), "Rapprochement dissocie");
    EXPECT_FALSE(service->getOperationTresorerieById("op1")->estRapprochee);
    EXPECT_EQ(s->operations().size(), 1u);
    EXPECT_EQ(s->reglements().size(), 1u);
}

}  // namespace
}  // namespace tavrin::tresorerie

namespace tavrin::tresorerie {
namespace {

// The operations list's period filter on a client machine: the server's
// operations of the period, newest first, edges included, asked as one read
// of the period (never the whole treasury file); with the server away the
// read fails instead of answering an empty period.
TEST_F(TresoScreensLanTest, AClientsPeriodFilterAsksTheServerForThePeriodOnly) {
    const DateTime debut = DateTime::local(2026, 3, 1);
    const DateTime fin = DateTime::local(2026, 4, 1) - std::chrono::milliseconds(1);
    const std::vector<std::pair<std::string, DateTime>> dates{
        {"o-avant", debut - std::chrono::milliseconds(1)}, {"o-debut", debut},
        {"o-milieu", DateTime::local(2026, 3, 15, 12)},     {"o-fin", fin},
        {"o-apres", DateTime::local(2026, 4, 1)}};
    for (const auto& [id, quand] : dates)
        service->addOperationTresorerie(OperationTresorerie{
            .id = id, .numero = "OPT-" + id, .type = TypeOperation::entree,
            .categorie = CategorieOperation::autreEntree, .compteId = "bq", .compteNom = "Banque",
            .dateOperation = quand, .montant = 100, .libelle = id, .statut = StatutOperation::validee});

    proxy->loseAnswers({});
    const auto mars = poste->treso.getOperationsByDateRange(debut, fin);
    std::vector<std::string> ids;
    for (const auto& o : mars) ids.push_back(o.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"o-fin", "o-milieu", "o-debut"}));
    ASSERT_EQ(mars.size(), 3u);
    EXPECT_EQ(mars.front().dateOperation.microsecondsSinceEpoch(), fin.microsecondsSinceEpoch());
    const auto lignes = proxy->requestLines();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_NE(lignes[0].find("/_operation/donnees.operationsTresorerieParPeriode"), std::string::npos) << lignes[0];

    server->stop();
    try {
        const auto rien = poste->treso.getOperationsByDateRange(debut, fin);
        ADD_FAILURE() << "answered " << rien.size() << " operations with the server away";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

// The operations list of a client machine: each search, filter and order is
// one query the server answers with a page, the count and totals of every
// match and the whole days' totals; the client shows what the server
// machine's own list shows, and never downloads the operations.
TEST_F(TresoScreensLanTest, AClientsOperationsListIsAPageTheServerFiltersAndSums) {
    struct Op {
        const char* id;
        const char* compte;
        TypeOperation type;
        StatutOperation statut;
        double montant;
        DateTime quand;
        const char* libelle;
        std::optional<std::string> tiers;
        std::optional<std::string> reference;
    };
    const std::vector<Op> ops{
        {"o1", "bq", TypeOperation::entree, StatutOperation::validee, 100, DateTime::local(2026, 3, 10, 9), "Vente comptoir", "Élodie", std::nullopt},
        {"o2", "bq", TypeOperation::sortie, StatutOperation::validee, 40, DateTime::local(2026, 3, 10, 11), "Loyer mars", std::nullopt, "CHQ-778"},
        {"o3", "ca", TypeOperation::entree, StatutOperation::brouillon, 999, DateTime::local(2026, 3, 10, 23, 59, 59), "Vente ÉCOLE", std::nullopt, std::nullopt},
        {"o4", "ca", TypeOperation::entree, StatutOperation::validee, 25, DateTime::local(2026, 3, 11, 0), "vente marché", "Awa", std::nullopt},
        {"o5", "bq", TypeOperation::sortie, StatutOperation::annulee, 300, DateTime::local(2026, 3, 11, 8), "Achat stock", "Élodie", "chq-779"},
        {"o6", "ca", TypeOperation::sortie, StatutOperation::validee, 60, DateTime::local(2026, 3, 12, 15), "Achat fournitures", std::nullopt, std::nullopt},
        {"o7", "bq", TypeOperation::entree, StatutOperation::validee, 75, DateTime::local(2026, 3, 12, 15), "Vente en ligne", "Zoé", std::nullopt},
    };
    for (const auto& o : ops) {
        const bool banque = std::string(o.compte) == "bq";
        service->addOperationTresorerie(OperationTresorerie{
            .id = o.id, .numero = std::string("OPT-") + o.id, .type = o.type,
            .categorie = o.type == TypeOperation::entree ? CategorieOperation::autreEntree : CategorieOperation::autreSortie,
            .compteId = o.compte, .compteNom = banque ? "Banque" : "Caisse", .dateOperation = o.quand,
            .montant = o.montant, .libelle = o.libelle, .reference = o.reference, .tiersNom = o.tiers,
            .statut = o.statut});
    }
    OperationsListScreen* poste2 = montrer(new OperationsListScreen(
        std::nullopt, OperationsListServices{.screens = {.tresorerie = &poste->treso, .users = &poste->users},
                                             .refreshCounter = &refresh}));
    OperationsListScreen* ici = montrer(new OperationsListScreen(
        std::nullopt, OperationsListServices{.screens = {.tresorerie = serveur.get(), .users = users.get()},
                                             .refreshCounter = &refresh}));
    // "count entrees/sorties | day +in -out: ids | ..." in list order.
    const auto vu = [](const OperationsListScreen& l) {
        std::string out = std::to_string(l.vue().nombre) + " " + std::to_string(l.vue().entrees) + "/" +
                          std::to_string(l.vue().sorties);
        for (const auto& g : l.vue().groupes) {
            out += " | " + g.jour.toString(Qt::ISODate).toStdString() + " +" + std::to_string(g.entrees) + " -" +
                   std::to_string(g.sorties) + ":";
            for (int i : g.operations) out += " " + l.operations()[static_cast<std::size_t>(i)].id;
        }
        return out;
    };
    for (auto* l : {poste2, ici}) l->setTaillePage(3);

    struct Case {
        const char* name;
        QString recherche;
        OperationsFiltres filtres;
        SortOption tri;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"latest first, a page of three, the 12th's and 11th's days whole", {}, {}, SortOption::dateDesc,
         "7 200.000000/100.000000 | 2026-03-12 +75.000000 -60.000000: o6 o7 | 2026-03-11 +25.000000 -0.000000: o5"},
        {"search in any case, the third party and reference", QStringLiteral("élodie"), {}, SortOption::dateDesc,
         "2 100.000000/0.000000 | 2026-03-11 +0.000000 -0.000000: o5 | 2026-03-10 +100.000000 -0.000000: o1"},
        {"search by reference", QStringLiteral("CHQ-77"), {}, SortOption::dateAsc,
         "2 0.000000/40.000000 | 2026-03-10 +0.000000 -40.000000: o2 | 2026-03-11 +0.000000 -0.000000: o5"},
        {"search, amounts low first, days in the order they first occur", QStringLiteral("vente"), {},
         SortOption::montantAsc,
         "4 200.000000/0.000000 | 2026-03-11 +25.000000 -0.000000: o4 | 2026-03-12 +75.000000 -0.000000: o7 | "
         "2026-03-10 +100.000000 -0.000000: o1"},
        {"account, type and the period's last day whole", {},
         OperationsFiltres{.compte = "ca", .type = TypeOperation::entree,
                           .periode = DateRange{QDate(2026, 3, 1), QDate(2026, 3, 10)}},
         SortOption::dateDesc, "1 0.000000/0.000000 | 2026-03-10 +0.000000 -0.000000: o3"},
        {"status, amounts high first", {}, OperationsFiltres{.statut = StatutOperation::validee},
         SortOption::montantDesc,
         "5 200.000000/100.000000 | 2026-03-10 +100.000000 -40.000000: o1 | 2026-03-12 +75.000000 -60.000000: o7 o6"},
        {"nothing matches", QStringLiteral("zzz"), {}, SortOption::dateDesc, "0 0.000000/0.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto* l : {poste2, ici}) {
            l->applyFiltres(c.filtres);
            l->setSearch(QStringLiteral("-"));
        }
        settleLan();
        proxy->loseAnswers({});
        for (auto* l : {poste2, ici}) {
            l->setTri(c.tri);
            l->setSearch(c.recherche);
        }
        settleLan();
        EXPECT_EQ(vu(*poste2), c.expected);
        EXPECT_EQ(vu(*ici), vu(*poste2)) << "the server machine's own list";
        // The same criteria over the whole list in memory: same count, totals and order.
        // (the period acts through the read, as the list read it before)
        const auto lues = c.filtres.periode
                              ? serveur->getOperationsByDateRange(DateTime::local(2026, 3, 1),
                                                                  DateTime::local(2026, 3, 11) - std::chrono::milliseconds(1))
                              : serveur->getOperations();
        const auto memoire = calculerVueOperations(lues, c.filtres, c.recherche, c.tri);
        EXPECT_EQ(memoire.nombre, poste2->vue().nombre);
        EXPECT_DOUBLE_EQ(memoire.entrees, poste2->vue().entrees);
        EXPECT_DOUBLE_EQ(memoire.sorties, poste2->vue().sorties);
        const auto lignes = proxy->requestLines();
        ASSERT_EQ(lignes.size(), 2u) << "one query for the order, one for the keystroke";
        EXPECT_NE(lignes[1].find("/_operation/donnees.operationsTresoreriePage"), std::string::npos) << lignes[1];
        EXPECT_NE(lignes[0].find("/_operation/donnees.operationsTresoreriePage"), std::string::npos) << lignes[0];
    }

    // The next page joins the loaded rows, by one query for the rows after them.
    for (auto* l : {poste2, ici}) {
        l->applyFiltres({});
        l->setTri(SortOption::dateDesc);
        l->setSearch({});
        settleLan();
    }
    proxy->loseAnswers({});
    poste2->chargerSuite();
    ici->chargerSuite();
    settleLan();
    const auto lignes = proxy->requestLines();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_NE(lignes[0].find("/_operation/donnees.operationsTresoreriePage"), std::string::npos) << lignes[0];
    EXPECT_EQ(vu(*poste2),
              "7 200.000000/100.000000 | 2026-03-12 +75.000000 -60.000000: o6 o7 | 2026-03-11 +25.000000 -0.000000: "
              "o5 o4 | 2026-03-10 +100.000000 -40.000000: o3 o2");
    EXPECT_EQ(vu(*ici), vu(*poste2));

    // With the server away the list says so instead of showing nothing.
    server->stop();
    poste2->setSearch(QStringLiteral("vente"));
    settleLan();
    EXPECT_EQ(poste2->operations().size(), 6u) << "the rows shown stay";
}

// The audit journal of a client machine is the server's, filtered, ordered and
// cut to the page by the server: one read of the page travels, never the
// journal, and with the server away the read fails instead of showing none.
TEST_F(TresoScreensLanTest, AClientsAuditJournalIsAPageTheServerFilters) {
    const auto entree = [](const std::string& id, DateTime at, const std::string& module, const std::string& label,
                           const std::string& user) {
        return AuditEntry{.id = id, .module = module, .actionKey = "valider", .actionLabel = label,
                          .collection = module, .recordId = "r-" + id, .userId = user, .userName = "Awa",
                          .timestamp = at};
    };
    service->addAuditLog(entree("a1", DateTime::local(2026, 3, 1, 9), "ventes", "Vente validée", "u1"));
    service->addAuditLog(entree("a2", DateTime::local(2026, 3, 2, 9), "stocks", "Entrée en stock", "u1"));
    service->addAuditLog(entree("a3", DateTime::local(2026, 3, 3, 9), "ventes", "Vente annulée", "u2"));
    service->addAuditLog(entree("a4", DateTime::local(2026, 3, 4, 23, 59, 59), "ventes", "Vente validée", "u1"));
    service->addAuditLog(entree("a5", DateTime::local(2026, 3, 5, 0), "ventes", "Vente validée", "u1"));

    struct Case {
        const char* name;
        std::int64_t limit;
        AuditLogFilters filters;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a page, newest first", 2, {}, {"a5", "a4"}},
        {"period: the last day whole", 100,
         {.dateDebut = DateTime::local(2026, 3, 2), .dateFin = DateTime::local(2026, 3, 4)}, {"a4", "a3", "a2"}},
        {"module and user", 100, {.module = "ventes", .userId = "u1"}, {"a5", "a4", "a1"}},
        {"search ignores case", 100, {.search = "ENTRÉE"}, {"a2"}},
        {"record id", 100, {.recordId = "r-a3"}, {"a3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        proxy->loseAnswers({});
        std::vector<std::string> ids;
        for (const auto& e : poste->db.getAuditLogs(c.limit, c.filters)) ids.push_back(e.id);
        EXPECT_EQ(ids, c.expected);
        const auto lignes = proxy->requestLines();
        ASSERT_EQ(lignes.size(), 1u);
        EXPECT_NE(lignes[0].find("/_operation/donnees.journalAudit"), std::string::npos) << lignes[0];
    }
    const auto lu = poste->db.getAuditLogs(1, {.recordId = "r-a2"});
    ASSERT_EQ(lu.size(), 1u);
    AuditEntry surServeur = service->getAuditLogs(1, {.recordId = "r-a2"}).at(0);
    surServeur.timestamp = surServeur.timestamp.toUtc();  // the same instant, as the client reads it
    EXPECT_EQ(lu[0].toJson(), surServeur.toJson()) << "the entry travels whole";

    server->stop();
    EXPECT_THROW(poste->db.getAuditLogs(10), std::exception);
}

// A read on the operation route stores nothing on the server, so the client
// machine keeps the documents it holds; a write may have changed any of them,
// so the next read asks again.
TEST_F(TresoScreensLanTest, AServerReadKeepsTheClientsCopiesAWriteDropsThem) {
    proxy->loseAnswers({});
    ASSERT_EQ(poste->db.getComptesTresorerie().size(), 2u);
    poste->treso.getOperationsByDateRange(DateTime::local(2026, 1, 1), DateTime::local(2026, 2, 1));
    poste->db.getAuditLogs(10);
    ASSERT_EQ(poste->db.getComptesTresorerie().size(), 2u);
    const auto lues = proxy->requestLines();
    ASSERT_EQ(lues.size(), 3u) << "the accounts were downloaded again after a read";
    EXPECT_NE(lues[0].find("GET"), std::string::npos) << lues[0];

    // A write that moves the accounts: a transfer approved from this machine.
    const OperationTresorerie demande{
        .id = "o-cache", .numero = "OPT-cache", .type = TypeOperation::sortie,
        .categorie = CategorieOperation::virement, .compteId = "bq", .compteNom = "Banque",
        .dateOperation = DateTime::local(2026, 1, 10), .montant = 50, .libelle = "cache",
        .compteDestinationId = std::optional<std::string>("ca"), .statut = StatutOperation::brouillon};
    service->addOperationTresorerie(demande);
    proxy->loseAnswers({});
    poste->treso.approuverDemandeVirement(demande, "u_poste", "poste2");
    proxy->loseAnswers({});
    const auto comptes = poste->db.getComptesTresorerie();
    const auto bq = std::find_if(comptes.begin(), comptes.end(), [](const CompteTresorerie& c) { return c.id == "bq"; });
    ASSERT_NE(bq, comptes.end());
    EXPECT_NEAR(bq->soldeCourant, service->getCompteTresorerieById("bq")->soldeCourant, 1e-9);
    EXPECT_EQ(proxy->requestLines().size(), 1u) << "the write's changes were not read again";
}

// The clients read of a client machine says the server is away rather than
// answering an empty list (which a coverage rule would store as "no client").
// The journal and the treasury's operations answer an account's own request
// only under its own rights (a client machine asks with a machine's
// credential): an account without the treasury is refused the operations, one
// that is not an administrator the journal, whatever user its arguments name;
// the stock deltas take a machine's credential.
TEST_F(TresoScreensLanTest, AnAccountReadsTheOperationsAndTheJournalOnlyUnderItsOwnRights) {
    service->addAuditLog(AuditEntry{.id = "j1", .module = "ventes", .actionKey = "valider", .actionLabel = "Vente",
                                    .collection = "ventes", .recordId = "r1", .userId = "u-gerant",
                                    .userName = "Gérant", .timestamp = DateTime::local(2026, 3, 1, 9)});
    tavrin::testing::addAskingAccount(*service, "u-tres", "tresoriere", false,
                                      users::PermissionMap{{"tresorerie", {"voir"}}});
    tavrin::testing::addSellerAndManagerAccounts(*service);
    const Json periode{{"debut", DateTime::local(2026, 1, 1).toIso8601String()}, {"fin", DateTime::local(2026, 12, 31).toIso8601String()}};
    Json journal = auditLogQueryToJson(50, {});
    journal["userId"] = "u-gerant";
    const Json page = operationsRequeteToJson(OperationsTresorerieRequete{});
    const std::vector<tavrin::testing::AccountRequestCase> cases{
        {"tresoriere", kReadOperationsTresoreriePage, page, 200},
        {"tresoriere", kReadOperationsTresorerieParPeriode, periode, 200},
        {"vendeuse", kReadOperationsTresoreriePage, page, 403},
        {"vendeuse", kReadOperationsTresorerieParPeriode, periode, 403},
        {"tresoriere", kReadJournalAudit, journal, 403},
        {"vendeuse", kReadJournalAudit, journal, 403},
        {"gerant", kReadJournalAudit, journal, 200},
        {"vendeuse", kOpStockArticleDelta, Json{{"articleId", "a1"}, {"quantite", -5.0}}, 403},
        {"tresoriere", kOpStockLigneDelta, Json{{"articleId", "a1"}, {"emplacementId", "e1"}, {"quantite", 5.0}}, 403},
    };
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
    tavrin::testing::expectAccountAnswers(url, cases, "k-droits-", [](const auto& c, const LanResponse& r) {
        if (c.status == 200 && c.route == std::string(kReadJournalAudit)) {
            EXPECT_NE(r.body.find("\"j1\""), std::string::npos) << r.body;
        }
    });
    // Filtered on another user, the journal read is that user's entries, not
    // the reader's.
    service->addAuditLog(AuditEntry{.id = "j2", .module = "ventes", .actionKey = "valider", .actionLabel = "Vente",
                                    .collection = "ventes", .recordId = "r2", .userId = "u-vente",
                                    .userName = "Vendeuse", .timestamp = DateTime::local(2026, 3, 1, 10)});
    journal["userId"] = "u-vente";
    journal["userName"] = "Vendeuse";
    const LanResponse autre = tavrin::testing::askAsAccount(url, "gerant", kReadJournalAudit, "k-autre", journal);
    ASSERT_EQ(autre.status, 200) << autre.body;
    EXPECT_NE(autre.body.find("\"j2\""), std::string::npos) << autre.body;
    EXPECT_EQ(autre.body.find("\"j1\""), std::string::npos) << autre.body;
}

// The accounts screen of a client machine deletes through the server: an
// operation another machine stored after the screen's load keeps the account,
// and a press again after lost answers meets the first deletion and says so.
TEST_F(TresoScreensLanTest, AnAccountDeletedFromAClientIsCheckedAsStoredAndDeletedOnceThroughLostAnswers) {
    tavrin::testing::ouvrirCompteTresorerie(
        *service, *compta, CompteTresorerie{.id = "vide", .numero = "CA-002", .nom = "Vide",
        .type = TypeCompte::caisse});
    tavrin::testing::ouvrirCompteTresorerie(
        *service, *compta, CompteTresorerie{.id = "occupe", .numero = "CA-003", .nom = "Occupe",
        .type = TypeCompte::caisse});
    JournalOperationService journal(poste->dir.path() / "journal_operations.json");
    auto* s = montrer(new CompteGestionScreen(CompteGestionServices{
        .screens = {.tresorerie = &poste->treso, .users = &poste->users}, .journal = &journal, .refreshCounter = &refresh}));
    ASSERT_EQ(s->comptes().size(), 4u);
    const auto supprimer = [&](const char* id) {
        for (auto* row : s->findChildren<QWidget*>("compteRow"))
            if (row->property("compteId").toString() == id) row->findChild<QToolButton*>("deleteButton")->click();
        QDialog* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "confirmDialog") d = qobject_cast<QDialog*>(w);
        ASSERT_TRUE(d) << id;
        d->findChild<QPushButton*>("confirmButton")->click();
        settleLan();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto journalTexte = [&] {
        std::ifstream in(journal.file());
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    };

    // Another machine enters an operation on it once the screen has shown it empty.
    service->addOperationTresorerie(OperationTresorerie{.id = "o_autre", .numero = "OPT-1", .compteId = "occupe",
                                                        .montant = 10, .statut = StatutOperation::brouillon});
    supprimer("occupe");
    EXPECT_EQ(MessageBar::of(s)->text(), "Impossible de supprimer ce compte : 1 opération(s) associée(s)");
    EXPECT_TRUE(service->getCompteTresorerieById("occupe"));
    EXPECT_EQ(journalTexte().find("occupe"), std::string::npos) << "a refused deletion leaves no journal record";

    proxy->loseAnswers({1, 2, 3}, "_operation");
    supprimer("vide");
    EXPECT_GE(proxy->lostSoFar(), 1);
    // The failure says itself, with no programmer's prefix before it.
    EXPECT_FALSE(MessageBar::of(s)->text().isEmpty());
    EXPECT_FALSE(MessageBar::of(s)->text().startsWith("Exception")) << MessageBar::of(s)->text().toStdString();
    EXPECT_FALSE(service->getCompteTresorerieById("vide")) << "the server applied the first press";
    proxy->loseAnswers({});
    supprimer("vide");
    EXPECT_EQ(MessageBar::of(s)->text(), "Compte supprime") << "the second press meets the first deletion";
    EXPECT_EQ(service->getComptesTresorerie().size(), 3u);
    const std::string j = journalTexte();
    ASSERT_NE(j.find("\"vide\""), std::string::npos);
    EXPECT_EQ(j.find("\"vide\""), j.rfind("\"vide\"")) << "journalled once: " << j;
}

// A client machine's journal entry is one per user action: the same action
// pressed again (its key kept) writes it once on the server; another action,
// or an entry outside any action, is an entry of its own.
TEST_F(TresoScreensLanTest, AClientsJournalEntryIsStoredOncePerAction) {
    AuditService audit({.database = &poste->db, .machineName = [] { return std::string("poste-2"); }});
    AuditService::setIdentity("u_poste", "Awa Koné");
    const auto avant = service->getAuditLogs(100).size();
    const auto changer = [&](const char* cle) {
        const LanOperationKeyScope scope(cle);
        audit.log("password_change", Json{{"utilisateur", "poste2"}}, "u_poste");
    };
    // Off the window's thread, as the screens send them.
    tavrin::testing::offGuiThread([&] {
        changer("op_1_aaaa");
        changer("op_1_aaaa");  // the press again after a lost answer
        changer("op_2_bbbb");
        audit.log("password_change", Json{{"utilisateur", "poste2"}}, "u_poste");
        audit.log("password_change", Json{{"utilisateur", "poste2"}}, "u_poste");
    });
    AuditService::clearIdentity();
    const auto journal = service->getAuditLogs(100);
    ASSERT_EQ(journal.size(), avant + 4);
    for (const auto& e : journal)
        if (e.actionKey == "password_change") {
            EXPECT_EQ(e.machineName, "poste-2");
            EXPECT_EQ(e.id.size(), 36u) << "the UUID form: " << e.id;
        }
}

TEST_F(TresoScreensLanTest, AClientsReadWithoutTheServerIsRefusedNotEmpty) {
    EXPECT_NO_THROW(poste->db.getClientsModel());
    poste->connection.disconnect();
    try {
        poste->db.getClientsModel();
        ADD_FAILURE() << "an empty list was answered";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Serveur LAN non connecté");
    }
}

}  // namespace
}  // namespace tavrin::tresorerie

namespace tavrin::tresorerie {
namespace {

// The longest gap between two turns of the event loop while it runs, as a
// 5 ms timer sees it.
class TslStallMeter {
public:
    TslStallMeter() {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start(5);
    }
    qint64 longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// An invoice validated from a client machine whose server answers 2 s late:
// the window stays live, the sheet says it is busy, a second press opens
// nothing, and the validation lands once.
TEST_F(TresoScreensLanTest, ValidatingOnASlowServerKeepsTheWindowLiveAndRefusesASecondPress) {
    facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
    tslFacture("lent", 10000, CategorieFacture::client, "Awa", false);
    auto* sheet = montrer(new facturation::FactureDetailScreen(
        facturation::FacturationScreenServices{
            .database = &poste->db, .facturation = &poste->fs, .users = &poste->users, .refreshCounter = &refresh},
        std::string("lent")));
    auto* valider = sheet->findChild<QPushButton*>("validerButton");
    ASSERT_TRUE(valider);
    int dialogues = 0;
    QTimer confirmer;
    QObject::connect(&confirmer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "validerDialog" && w->isVisible())
                if (auto* ok = w->findChild<QPushButton*>("confirmButton")) {
                    ++dialogues;
                    ok->click();
                }
    });
    confirmer.start(20);
    proxy->delayAnswers(std::chrono::seconds(2));
    TslStallMeter meter;
    QTest::mouseClick(valider, Qt::LeftButton);
    ASSERT_TRUE(facturation::validationFactureEnCours("lent"));
    EXPECT_EQ(MessageBar::of(sheet)->text(), QString::fromUtf8(facturation::kValidationEnCours));
    QTest::qWait(300);
    QTest::mouseClick(valider, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_EQ(dialogues, 1) << "the second press asked nothing";
    for (int i = 0; i < 200 && facturation::validationFactureEnCours("lent"); ++i) QTest::qWait(50);
    const qint64 stall = meter.longestMs();
    proxy->delayAnswers(std::chrono::milliseconds(0));
    settleLan();
    RecordProperty("longestStallMs", static_cast<int>(stall));
    // A call on the main thread would hold the loop for the whole 2 s.
    EXPECT_LT(stall, 1500) << "longest stall " << stall << " ms";
    EXPECT_EQ(fs->getFactureById("lent")->statut, facturation::StatutFacture::validee);
    EXPECT_EQ(MessageBar::of(sheet)->text(), QString::fromUtf8("Facture validée"));
}

}  // namespace
}  // namespace tavrin::tresorerie

namespace tavrin::tresorerie {
namespace {

// One screen's press against a server answering 2 s late: what starts it,
// the press it runs on (once it exists), a second press, whether its result
// has landed, and whether what it stores moves a party's figure its entries
// do not (let through while it runs).
struct TslPressLente {
    const char* nom;
    std::function<void()> appuyer;
    std::function<BusyPress*()> press;
    std::function<void()> appuyerEncore;
    std::function<bool()> arrive;
};

// Clicks confirmButton in every shown top-level dialog of these names.
struct TslConfirmeur {
    explicit TslConfirmeur(std::vector<QString> noms, std::function<void(QWidget*)> avant = {}) {
        QObject::connect(&timer, &QTimer::timeout, [this, noms, avant] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && std::find(noms.begin(), noms.end(), w->objectName()) != noms.end())
                    if (auto* ok = w->findChild<QPushButton*>("confirmButton"); ok && ok->isEnabled()) {
                        if (avant) avant(w);
                        ++ouverts;
                        ok->click();
                    }
        });
        timer.start(20);
    }
    QTimer timer;
    int ouverts = 0;
};

// Every screen's press on a client machine whose server answers 2 s late:
// the window keeps turning, the screen shows it is busy and refuses a second
// press, and the result lands on the screen once the answer comes.
TEST_F(TresoScreensLanTest, PressesOnASlowServerKeepTheWindowLiveAndLandTheirResult) {
    facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
    tslFacture("an", 5000);
    // A draft settlement, as an earlier release stored them: its validation
    // books the money it says came in.
    fs->addReglement(Reglement{.id = "reg_br", .numero = "REG-BR", .clientNom = "Awa", .dateReglement = maintenant(),
                               .montant = 100, .modeReglement = facturation::ModeReglement::especes,
                               .statut = facturation::StatutReglement::brouillon},
                     false);
    const facturation::FacturationScreenServices ecrans{
        .database = &poste->db, .facturation = &poste->fs, .users = &poste->users, .refreshCounter = &refresh};

    auto* fiche = montrer(new facturation::FactureDetailScreen(ecrans, std::string("an")));
    TslConfirmeur annulation({"annulationDialog"}, [](QWidget* d) {
        if (auto* motif = d->findChild<QPlainTextEdit*>("motifField")) motif->setPlainText("Erreur de saisie");
    });
    auto* liste = montrer(new facturation::ReglementsListScreen(ecrans));
    TslConfirmeur validation({"validerReglementDialog"});
    // The signed-in cashier's account, held by the server: the change is stored there.
    service->addUser(users::User{.id = "u_poste", .username = "poste2", .passwordHash = "ancien", .firstName = "Awa",
                                 .lastName = "Koné", .isActive = true, .isAdmin = true});
    auto* motDePasse = montrer(new ChangePasswordScreen({.users = &poste->users}));
    motDePasse->findChild<QLineEdit*>("newPasswordController")->setText("secret1");
    motDePasse->findChild<QLineEdit*>("confirmPasswordController")->setText("secret1");
    auto* changer = motDePasse->findChild<QPushButton*>("changePasswordButton");
    // The staff form creating a member with an account: the member is the
    // opener's save (here straight into the server's file); the account step
    // reads the member and stores the account through the LAN.
    QPointer<personnel::AddEditPersonnelDialog> fiche_personnel = new personnel::AddEditPersonnelDialog(
        std::nullopt,
        [this](const personnel::Personnel& r, const personnel::PersonnelPrepare& prepare) {
            personnel::Personnel p = r;
            p.id = 4242;
            if (prepare) p = prepare(p);
            service->addPersonnel(p);
            // The client's own write would leave its copy of the staff
            // current; written behind its back, that copy is dropped as the
            // change feed this machine does not run would drop it.
            poste->core.forget("personnels.json");
            return std::optional<personnel::Personnel>(p);
        },
        {.database = &poste->db, .users = &poste->users}, &window);
    fiche_personnel->open();
    settleLan();
    for (const auto& [champ, valeur] : std::vector<std::pair<const char*, QString>>{
             {"nomController", "Dupont"}, {"prenomController", "Jean"}, {"emailController", "jean@site.test"},
             {"posteController", "Serveur"}})
        fiche_personnel->findChild<LumoTextField*>(champ)->setText(valeur);
    fiche_personnel->setAccountSwitch(true);
    fiche_personnel->findChild<LumoTextField*>("usernameController")->setText("jean.d");
    auto* enregistrer = fiche_personnel->findChild<QPushButton*>("formConfirm");
    const auto comptesJean = [this] {
        const auto tous = service->getUsers();
        return std::count_if(tous.begin(), tous.end(), [](const users::User& u) { return u.username == "jean.d"; });
    };
    // The users screen creating an account for a member without one: the
    // staff read and the account's write cross the LAN. Its own reads run
    // to their end here, before any delay (the row is about the creation),
    // on a thread of their own as a screen's worker would.
    service->addPersonnel(personnel::Personnel{.id = 4343, .nom = "Traoré", .prenom = "Awa", .email = "awa@site.test"});
    std::unique_ptr<users::UsersManagementScreen> ecranComptes(montrer(new users::UsersManagementScreen(
        {.users = &poste->users, .database = &poste->db, .refreshCounter = &refresh, .gestionEntrepots = [] { return false; },
         .worker = [](std::function<void()> work, std::function<void()> done) {
             std::thread(work).join();
             done();
         }})));
    const Json formulaireAwa{{"username", "awa.t"}, {"groupId", nullptr}, {"isAdmin", false}, {"isNewUser", true},
                             {"entrepotIds", Json::array()}, {"directPermissions", Json::object()}, {"personnelId", 4343}};
    const auto comptesAwa = [this] {
        const auto tous = service->getUsers();
        return std::count_if(tous.begin(), tous.end(), [](const users::User& u) { return u.username == "awa.t"; });
    };
    const auto pressDe = [](QObject* o) { return o ? o->findChild<BusyPress*>("busyPress") : nullptr; };
    const auto dialogue = [](const char* nom) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == nom) return w;
        return nullptr;
    };

    const std::vector<TslPressLente> presses{
        {"annulation de facture",
         [&] { facturation::annulerFactureFlow(fiche, ecrans, "an", {}); },
         [&] { return pressDe(dialogue("annulationDialog")); },
         [&] {
             if (auto* d = dialogue("annulationDialog")) d->findChild<QPushButton*>("confirmButton")->click();
         },
         [&] { return fs->getFactureById("an")->statut == facturation::StatutFacture::annulee && !dialogue("annulationDialog"); }},
        {"validation d'un règlement", [&] { liste->skeleton()->triggerRowAction(0, "validate"); },
         [&] { return pressDe(liste); }, [&] { liste->skeleton()->triggerRowAction(0, "validate"); },
         [&] {
             return service->getAllReglements()[0].statut == facturation::StatutReglement::valide &&
                    MessageBar::of(liste)->text() == QString::fromUtf8("Règlement validé avec succès");
         }},
        {"changement de mot de passe", [&] { QTest::mouseClick(changer, Qt::LeftButton); },
         [&] { return pressDe(motDePasse); }, [&] { QTest::mouseClick(changer, Qt::LeftButton); },
         [&] {
             const auto tous = service->getUsers();
             const auto stocke = std::find_if(tous.begin(), tous.end(), [](const users::User& u) { return u.id == "u_poste"; });
             return stocke != tous.end() && stocke->passwordHash != "ancien" &&
                    MessageBar::of(motDePasse)->text() == QString::fromUtf8("Mot de passe modifié avec succès !");
         }},
        {"compte d'un nouvel employé", [&] { QTest::mouseClick(enregistrer, Qt::LeftButton); },
         [&] { return pressDe(fiche_personnel); },
         [&] {
             if (fiche_personnel) QTest::mouseClick(enregistrer, Qt::LeftButton);
         },
         [&] { return comptesJean() == 1 && (!fiche_personnel || !fiche_personnel->isVisible()); }},
        {"compte créé depuis l'écran des utilisateurs", [&] { ecranComptes->createFromForm(formulaireAwa); },
         [&] { return pressDe(ecranComptes.get()); }, [&] { ecranComptes->createFromForm(formulaireAwa); },
         [&] {
             return comptesAwa() == 1 &&
                    MessageBar::of(ecranComptes.get())->text().startsWith(QString::fromUtf8("Utilisateur awa.t créé"));
         }},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.nom);
        proxy->delayAnswers(std::chrono::seconds(2));
        TslStallMeter meter;
        // A dialog's press runs inside its own event loop: the probe looks
        // from a timer, wherever the loop turns.
        QElapsedTimer depuis;
        depuis.start();
        qint64 occupeApres = -1;
        bool arriveTot = false;
        QTimer sonde;
        QObject::connect(&sonde, &QTimer::timeout, [&] {
            if (occupeApres >= 0) return;
            BusyPress* press = p.press();
            if (!press || !press->busy()) return;
            occupeApres = depuis.elapsed();
            arriveTot = p.arrive();
            p.appuyerEncore();
        });
        sonde.start(10);
        QTimer::singleShot(0, p.appuyer);
        for (int i = 0; i < 200 && !p.arrive(); ++i) QTest::qWait(50);
        sonde.stop();
        const qint64 stall = meter.longestMs();
        proxy->delayAnswers(std::chrono::milliseconds(0));
        settleLan();
        EXPECT_GE(occupeApres, 0) << "the screen showed it was busy";
        EXPECT_LT(occupeApres, 1500);
        EXPECT_FALSE(arriveTot) << "nothing landed before the server answered";
        EXPECT_TRUE(p.arrive()) << "mot de passe: " << motDePasse->errorMessage().toStdString() << " | fiche: "
                                << (fiche_personnel ? MessageBar::of(fiche_personnel)->text().toStdString() : std::string("fermée"));
        // A call on the main thread would hold the loop for the whole 2 s.
        EXPECT_LT(stall, 1500) << "longest stall " << stall << " ms";
    }
    EXPECT_EQ(annulation.ouverts, 1) << "the greyed button took no second press";
    EXPECT_EQ(validation.ouverts, 2);
    EXPECT_NE(fs->getFactureById("an")->notesInternes.value_or("").find("Erreur de saisie"), std::string::npos);
    EXPECT_EQ(comptesJean(), 1) << "one account from two presses";
    EXPECT_EQ(service->getPersonnels().size(), 2u) << "Jean, stored once, beside Awa";
    const auto compte = poste->users.getUserByPersonnelId(4242);
    ASSERT_TRUE(compte) << "the client's accounts hold the new one";
    EXPECT_EQ(compte->username, "jean.d");
    EXPECT_EQ(comptesAwa(), 1) << "one account from two presses on the users screen";
    EXPECT_TRUE(poste->users.getUserByPersonnelId(4343)) << "the client's accounts hold it";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ecranComptes->findChild<QDialog*>("creationProgress")) << "the progress dialog went with the outcome";
}

}  // namespace
}  // namespace tavrin::tresorerie
