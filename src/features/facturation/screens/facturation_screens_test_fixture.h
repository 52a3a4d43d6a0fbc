#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/models/article.h"
#include "features/clients/models/contact.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/screens/cash_screens_test_fixture.h"
#include "compte_tresorerie_ouvert.h"
#include "factures_par_leurs_routes.h"

namespace tavrin::facturation::testing {

// The invoicing screens over the cash screens' real database and services,
// an administrator signed in and the clock held on 17 December 2026 18:30.
class FacturationScreensTest : public tavrin::testing::CashScreensTest {
protected:
    FacturationScreenServices screens() {
        return {.database = service.get(), .facturation = fs.get(), .users = users.get(), .refreshCounter = &refresh};
    }
    // A page stack window holding `first`, as the shell shows a module.
    PageStack* stackOf(QWidget* first) {
        auto* s = new PageStack(first);
        s->resize(1280, 800);
        s->show();
        windows.emplace_back(s);
        settle();
        return s;
    }
    void TearDown() override {
        windows.clear();
        CashScreensTest::TearDown();
    }
    clients::Contact client(const std::string& id, const std::string& nom, bool actif = true) {
        clients::Contact c;
        c.id = id;
        c.code = "CL-" + id;
        c.type = clients::ContactType::societe;
        c.nom = nom;
        c.email = std::optional<std::string>("contact@" + id + ".cg");
        c.telephone1 = "+242 06 000 00 00";
        c.actif = actif;
        c.estClient = true;
        c.createdAt = DateTime::now();
        c.updatedAt = DateTime::now();
        service->addContact(c);
        return c;
    }
    // An invoice of one line, unpaid unless `regle` says otherwise, stored as
    // the invoicing service makes it (see stocker).
    Facture facture(const std::string& id, const std::string& numero, StatutFacture statut, DateTime date,
                    DateTime echeance, double prix = 10000, double regle = 0) {
        return stocker(uneLigne(id, numero, date, echeance, prix), statut, regle);
    }
    // The draft of one line of `prix` without VAT, not stored.
    static Facture uneLigne(const std::string& id, const std::string& numero, DateTime date, DateTime echeance,
                            double prix = 10000) {
        Facture f;
        f.id = id;
        f.numero = numero;
        f.clientId = "cli_1";
        f.clientNom = "Boulangerie Mami";
        f.dateFacture = date;
        f.dateEcheance = echeance;
        f.lignes = {LigneFacture{.id = "lf_" + id, .description = "Conseil", .quantite = 1, .prixUnitaireHT = prix, .tauxTva = 0}};
        f.createdAt = date;
        f.updatedAt = date;
        return f;
    }
    // Stores `f` as a draft, then brings it to `statut` by the invoicing
    // roads: cancelled, or validated with its entry and paid `regle` at the
    // treasury's cash-in (which makes it partly paid or paid).
    Facture stocker(Facture f, StatutFacture statut, double regle = 0) {
        if (statut == StatutFacture::brouillon || statut == StatutFacture::annulee) {
            f.statut = StatutFacture::brouillon;
            f.montantRegle = 0;
            fs->addFacture(f);
            return statut == StatutFacture::annulee ? fs->annulerFacture(f.id, "Erreur de saisie") : f;
        }
        f = routes().validerBrouillon(f);
        if (regle > 0) {
            encaisser(f.id, regle);
            f = *fs->getFactureById(f.id);
        }
        return f;
    }
    // What the client pays on the invoice, by transfer to the shop's bank
    // account, at the treasury's cash-in: its settlement, its entry and the
    // invoice's paid amount in one write.
    void encaisser(const std::string& factureId, double montant) { routes().payer(factureId, montant); }
    // The invoicing and the treasury's roads, as the cashier takes them, on
    // the shop's bank account.
    tavrin::testing::FacturesParLeursRoutes routes() {
        return {*service,
                *compta,
                *fs,
                {.compte = compteBanque()},
                {.id = caissier.id, .nom = caissier.fullName()},
                tresorerie::TresorerieDependances{.acteur = [this] { return users->signedInUser(); }}};
    }
    // The shop's bank account as stored now, opened empty at its first use.
    tresorerie::CompteTresorerie banque() {
        if (auto b = service->getCompteTresorerieById("bq-1")) return *b;
        tavrin::testing::ouvrirCompteTresorerie(*service, *compta, compteBanque());
        return *service->getCompteTresorerieById("bq-1");
    }
    static tresorerie::CompteTresorerie compteBanque() {
        return {.id = "bq-1", .numero = "BQ-001", .nom = "Banque", .type = tresorerie::TypeCompte::banque};
    }
    // Also deletes the pages that left their stack, so that their openers hear
    // it, and the contents a reload replaced: a result that starts a reload
    // (an action's end) can land after the first round on a loaded machine.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            CashScreensTest::settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        CashScreensTest::settle();
    }
    static QString messageText(QWidget* w) { return MessageBar::of(w)->text(); }
    static MessageKind messageKind(QWidget* w) { return MessageBar::of(w)->kind(); }
    template <class W>
    static W* top(PageStack* s) {
        return qobject_cast<W*>(s->top());
    }

    std::vector<std::unique_ptr<QWidget>> windows;
};

}  // namespace tavrin::facturation::testing
