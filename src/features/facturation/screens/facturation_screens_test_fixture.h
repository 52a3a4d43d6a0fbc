#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/models/article.h"
#include "features/clients/models/contact.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/ventes/screens/cash_screens_test_fixture.h"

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
    // A stored invoice of one line, unpaid unless montantRegle says otherwise.
    Facture facture(const std::string& id, const std::string& numero, StatutFacture statut, DateTime date,
                    DateTime echeance, double prix = 10000, double regle = 0) {
        Facture f;
        f.id = id;
        f.numero = numero;
        f.clientId = "cli_1";
        f.clientNom = "Boulangerie Mami";
        f.dateFacture = date;
        f.dateEcheance = echeance;
        f.lignes = {LigneFacture{.id = "lf_" + id, .description = "Conseil", .quantite = 1, .prixUnitaireHT = prix, .tauxTva = 0}};
        f.statut = statut;
        f.montantRegle = regle;
        f.createdAt = date;
        f.updatedAt = date;
        fs->addFacture(f);
        return f;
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
