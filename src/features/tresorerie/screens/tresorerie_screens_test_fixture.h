/*
 * Gives each widget test a signed-in user and a live treasury service over the base fixture's
 * database, with asynchronous work advanced by hand. A test stores its rows with the account and
 * operation builders, hands the service bundle to a screen, calls settle() so that loads reach the
 * widgets, then reads or clicks children by object name. The service asks for the user and the
 * settings through callbacks, so changing either in mid-test affects its later calls.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>

#include "compte_tresorerie_ouvert.h"
#include "comptabilite_fixture.h"
#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/tresorerie/screens/operation_form_dialog.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"

namespace tavrin::tresorerie::screens_testing {

// The treasury screens over a real database file on the server machine,
// the clock held at 15 March 2026 10:00 in Paris, a signed-in user of the
// test's choosing (an administrator unless told), held settings of the
// test's own and a refresh counter of its own.
class TresoScreenTest : public tavrin::testing::ComptaTest {
protected:
    void SetUp() override {
        // The base comes first: the services below are built on its database and accounting
        // objects.
        ComptaTest::SetUp();
        seed();
        Dispatcher::setMain(dispatcher);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(users::User{.id = "u_admin", .username = "admin", .firstName = "Chef", .lastName = "Admin", .isAdmin = true});
        // Both callbacks capture the fixture and read its members when called, so users must
        // outlive treso.
        treso = std::make_unique<TresorerieService>(
            *service, *compta,
            TresorerieDependances{.acteur = [this] { return users->signedInUser(); },
                                  .parametres = [this] { return std::optional(reglages); }});
    }
    void TearDown() override {
        // Screens go first, while the services they point to still exist; settling then runs what
        // they left queued before the dispatcher is detached. treso is released before users,
        // which its callback reads, and the base last.
        closeScreens();
        settle();
        Dispatcher::setMain(nullptr);
        treso.reset();
        users.reset();
        ComptaTest::TearDown();
    }
    virtual void closeScreens() {}

    // Plain pointers owned by the fixture: a screen must be gone before TearDown resets them,
    // which is what closeScreens() is for.
    TresorerieScreenServices screens() { return {.tresorerie = treso.get(), .users = users.get()}; }
    void settle() {
        // A finished load may post to the dispatcher, and what runs there may queue Qt events or
        // start another load, so one pass is not enough. Work chained beyond four passes stays
        // pending.
        for (int i = 0; i < 4; ++i) {
            ventes::LatestLoad::waitForTests();
            dispatcher->drain();
            QApplication::processEvents();
        }
    }
    // A user without administration holding only these treasury features.
    void signIn(std::initializer_list<const char*> features) {
        users::User u{.id = "u2", .username = "caissier", .firstName = "Awa", .lastName = "Koné"};
        std::vector<std::string> f(features.begin(), features.end());
        u.directPermissions.set("tresorerie", f);
        users->setCurrentUser(u);
    }
    void signOut() { users->logout(); }

    CompteTresorerie compte(const std::string& id, const std::string& nom, TypeCompte type = TypeCompte::caisse,
                            double solde = 0, bool encaisser = true, bool decaisser = true) {
        CompteTresorerie c{.id = id, .numero = id, .nom = nom, .type = type, .soldeInitial = solde, .soldeCourant = solde,
                           .peutEncaisser = encaisser, .peutDecaisser = decaisser,
                           .createdAt = DateTime::local(2026, 1, 1), .updatedAt = DateTime::local(2026, 1, 1)};
        tavrin::testing::ouvrirCompteTresorerie(*service, *compta, c);
        return c;
    }
    // Written straight to the database, not through treso. The first call gives op-t1, numbered
    // OPT-2026-10001. The category stays autreEntree even for money going out unless the caller
    // passes another.
    OperationTresorerie operation(const std::string& compteId, TypeOperation type, double montant, const DateTime& date,
                                  StatutOperation statut = StatutOperation::validee,
                                  CategorieOperation categorie = CategorieOperation::autreEntree) {
        const std::string id = "op-t" + std::to_string(++n_);
        OperationTresorerie o{.id = id, .numero = "OPT-2026-" + std::to_string(10000 + n_), .type = type,
                              .categorie = categorie, .compteId = compteId, .compteNom = "Compte " + compteId,
                              .dateOperation = date, .montant = montant, .libelle = "Opération " + std::to_string(n_),
                              .statut = statut, .createdBy = "u1", .createdByName = "Awa",
                              .createdAt = date, .updatedAt = date};
        service->addOperationTresorerie(o);
        return o;
    }

    static QString barre(QWidget* w) { return MessageBar::of(w)->text(); }
    template <class W>
    static QString texte(const W* w, const char* name) {
        const auto* l = w->template findChild<QLabel*>(name);
        // A marker rather than an empty string, so a missing label is not mistaken for a blank
        // one.
        return l ? l->text() : QStringLiteral("<absent>");
    }
    template <class W>
    static void cliquer(W* w, const char* name) {
        auto* b = w->template findChild<QAbstractButton*>(name);
        // A fatal assertion leaves only this helper: the test is marked failed but its next lines
        // still run.
        ASSERT_TRUE(b) << name;
        b->click();
    }
    // The topmost open dialog of that name.
    static QDialog* dialogue(const char* name) {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name) return d;
        return nullptr;
    }

    std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<users::UserService> users;
    parametres::ParametresGeneraux reglages = parametres::ParametresGeneraux::defaut();

private:
    // Raised before use; each test has its own fixture object, so numbering restarts at 1.
    int n_ = 0;
};

}  // namespace tavrin::tresorerie::screens_testing
