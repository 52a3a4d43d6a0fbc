/*
 * Exercises the orders service through its public calls and reads the results back from the
 * storage service, comparing each refusal by its exact user-facing message. Tests put orders
 * straight into storage at a chosen status, then call a transition with that copy or an outdated
 * one. Because transitions work from the stored order, a test that edits its local copy must write
 * it back before the edit can count. The acting user, the clock and the stock come from the shared
 * fixture, so changing one of them affects the calls that follow in the same test.
 */
#include "features/ventes/services/commandes_service.h"

#include <gtest/gtest.h>

#include "features/ventes/services/ventes_services_test_fixture.h"

namespace tavrin::testing {
namespace {

using ventes::Commande;
using ventes::StatutCommande;

class Commandes : public VentesServicesTest {
protected:
    // The base setup runs first because the settings and the article are added on top of what it
    // prepares. Tests needing other settings call settings again, as the confirmation test does.
    void SetUp() override {
        VentesServicesTest::SetUp();
        settings(true, false);
        article("A");
    }
    // Writes the order directly to storage, so it can start at a status the service would not
    // reach in one move, and no reservation check of the orders service runs. Creation still goes
    // through the service and its permission check, so the acting user needs the creation right
    // when this is called.
    Commande stockee(StatutCommande statut, bool avecLigne = true) {
        Commande c = commandes->creerNouvelleCommande("surPlace", "u1", "Awa", "ENT", "Dépôt");
        c.statut = statut;
        if (avecLigne) c.lignes = {ligne("A", 1, std::nullopt)};
        service->addCommande(c);
        return c;
    }
    // Turns a refusal into its message and a success into an empty string, so one comparison
    // covers both outcomes. Only VenteRefusee is caught: another exception escapes and fails the
    // test. An order prepared inside the callable is covered too, so a refusal during its
    // preparation would be returned as if it came from the move.
    template <class F>
    std::string refus(F&& f) {
        try {
            f();
            return "";
        } catch (const ventes::VenteRefusee& e) {
            return e.what();
        }
    }
};

TEST_F(Commandes, NewOrderIsADraftWithTheClockAndACounterReference) {
    const Commande c = commandes->creerNouvelleCommande("aEmporter", "u1", "Awa");
    EXPECT_TRUE(c.id.starts_with("commande-"));
    EXPECT_TRUE(c.reference.starts_with("CMD-")) << c.reference;
    EXPECT_EQ(c.statut, StatutCommande::brouillon);
    EXPECT_EQ(c.stepId, "");
    EXPECT_EQ(c.typeCommandeId, "aEmporter");
    EXPECT_EQ(c.dateCreation, DateTime::utc(2026, 3, 5, 8, 7));
    EXPECT_EQ(c.entrepotId, "");
    // Creation only builds the order; the caller has to save it in a separate call.
    EXPECT_FALSE(service->getCommandeById(c.id)) << "not stored";
}

TEST_F(Commandes, TransitionTable) {
    const std::string pasConfirmee = "La commande ne peut pas être confirmée";
    const std::string pasPrep = "La commande ne peut pas être marquée comme en préparation";
    const std::string pasPrete = "La commande ne peut pas être marquée comme prête";
    const std::string pasLivree = "La commande ne peut pas être marquée comme livrée";
    // One row per starting status, with the message expected from each move; an empty string means
    // the move is accepted. Steps can be skipped: a draft may go straight to preparation, and a
    // confirmed order straight to ready.
    struct Case {
        StatutCommande depuis;
        std::string confirmer, preparer, prete, livree;
    };
    const std::vector<Case> cases{
        {StatutCommande::brouillon, "", "", pasPrete, pasLivree},
        {StatutCommande::confirmee, pasConfirmee, "", "", pasLivree},
        {StatutCommande::enPreparation, pasConfirmee, pasPrep, "", pasLivree},
        {StatutCommande::prete, pasConfirmee, pasPrep, pasPrete, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(enumName(c.depuis));
        // Each move gets a freshly stored order, since an accepted move changes the stored status
        // and would distort the next check in the row.
        EXPECT_EQ(refus([&] { commandes->confirmerCommande(stockee(c.depuis), "u2", "Jean"); }), c.confirmer);
        EXPECT_EQ(refus([&] { commandes->marquerEnPreparation(stockee(c.depuis)); }), c.preparer);
        EXPECT_EQ(refus([&] { commandes->marquerPrete(stockee(c.depuis)); }), c.prete);
        EXPECT_EQ(refus([&] { commandes->marquerLivree(stockee(c.depuis)); }), c.livree);
    }

    const Commande confirmee = commandes->confirmerCommande(stockee(StatutCommande::brouillon), "u2", "Jean");
    EXPECT_EQ(confirmee.stepId, "confirmee");
    EXPECT_EQ(confirmee.validatedByName, "Jean");
    EXPECT_EQ(confirmee.dateConfirmation, DateTime::utc(2026, 3, 5, 8, 7));
    EXPECT_EQ(service->getCommandeById(confirmee.id)->statut, StatutCommande::confirmee);
    const Commande livree = commandes->marquerLivree(stockee(StatutCommande::prete));
    EXPECT_EQ(livree.stepId, "livree");
    EXPECT_EQ(livree.dateLivraisonReelle, DateTime::utc(2026, 3, 5, 8, 7));

    // Setting the step alone leaves the status untouched: the order shows step prete while still a
    // draft.
    const Commande step = commandes->mettreAJourStepWorkflow(stockee(StatutCommande::brouillon), "prete");
    EXPECT_EQ(step.statut, StatutCommande::brouillon);
    EXPECT_EQ(service->getCommandeById(step.id)->stepId, "prete");
}

TEST_F(Commandes, ConfirmationRefusalsComeInOrder) {
    settings(true, false, true);
    // This order lacks both lines and a client, yet gets the general message, which shows that the
    // client is checked later.
    EXPECT_EQ(refus([&] { commandes->confirmerCommande(stockee(StatutCommande::brouillon, false), "u", "U"); }),
              "La commande ne peut pas être confirmée");
    EXPECT_EQ(refus([&] { commandes->confirmerCommande(stockee(StatutCommande::brouillon), "u", "U"); }),
              "Un client est requis pour confirmer cette commande");
    Commande avecClient = stockee(StatutCommande::brouillon);
    // An empty client id still counts as a client, because the optional holds a value; only an
    // unset one is refused.
    avecClient.clientId = "";
    service->updateCommande(avecClient);
    EXPECT_EQ(refus([&] { commandes->confirmerCommande(avecClient, "u", "U"); }), "");
}

TEST_F(Commandes, CancellationRules) {
    const Commande sansNotes = commandes->annulerCommande(stockee(StatutCommande::livree), "Client parti");
    // The reason is appended after a line break even when there were no notes, hence the leading
    // one. Cancelling again is accepted and adds a second reason.
    EXPECT_EQ(sansNotes.notes, "\nAnnulation: Client parti");
    EXPECT_EQ(sansNotes.stepId, "annulee");
    EXPECT_EQ(commandes->annulerCommande(sansNotes, "Encore").notes, "\nAnnulation: Client parti\nAnnulation: Encore");

    Commande acompte = stockee(StatutCommande::confirmee);
    // The smallest deposit is enough to block the cancellation.
    acompte.acompteVerse = 0.01;
    service->updateCommande(acompte);
    EXPECT_EQ(refus([&] { commandes->annulerCommande(acompte, "x"); }),
              "Cette commande a un acompte. Veuillez rembourser le client avant d'annuler.");
    // The deposit is kept in this copy, so getting the invoice message proves that the invoiced
    // status is tested before the deposit.
    Commande facturee = acompte;
    facturee.statut = StatutCommande::facturee;
    service->updateCommande(facturee);
    EXPECT_EQ(refus([&] { commandes->annulerCommande(facturee, "x"); }),
              "Une commande facturée ne peut pas être annulée");
}

TEST_F(Commandes, TransitionsStartFromTheStoredOrder) {
    // This copy stays a draft, from which delivery is refused. The delivery below can therefore
    // succeed only if the stored status, ready, is the one examined.
    const Commande ancienne = stockee(StatutCommande::brouillon);
    Commande ailleurs = ancienne;
    ailleurs.statut = StatutCommande::prete;
    ailleurs.notes = "Sans oignons";
    ailleurs.lignes.push_back(ligne("A", 2, std::nullopt));
    service->updateCommande(ailleurs);

    // The dialog still holds the draft; the stored order is ready.
    const Commande livree = commandes->marquerLivree(ancienne);
    EXPECT_EQ(livree.statut, StatutCommande::livree);
    const auto lue = service->getCommandeById(ancienne.id);
    EXPECT_EQ(lue->notes, "Sans oignons");
    EXPECT_EQ(lue->lignes.size(), 2u);
    EXPECT_EQ(refus([&] { commandes->marquerPrete(ancienne); }), "La commande ne peut pas être marquée comme prête");
}

// The order modal's copy is older than the stored order: one deleted
// meanwhile is not stored again, one cashed or cancelled at another till does
// not move back along the workflow.
TEST_F(Commandes, StatusMovesOfAnOrderGoneOrCashedElsewhereAreRefused) {
    // The copy is confirmed, a status from which ready is allowed, so the refusal comes from the
    // missing record and not from the transition rules.
    const Commande supprimee = stockee(StatutCommande::confirmee);
    service->deleteCommande(supprimee.id);
    EXPECT_EQ(refus([&] { commandes->marquerPrete(supprimee); }), "Commande introuvable");
    EXPECT_EQ(refus([&] { commandes->mettreAJourStepWorkflow(supprimee, "prete"); }), "Commande introuvable");
    EXPECT_EQ(refus([&] { commandes->annulerCommande(supprimee, "x"); }), "Commande introuvable");
    EXPECT_FALSE(service->getCommandeById(supprimee.id));

    for (const auto& [statut, message] : {std::pair{StatutCommande::facturee, ventes::kCommandeDejaEncaissee},
                                          std::pair{StatutCommande::annulee, ventes::kCommandeAnnulee}}) {
        const Commande copie = stockee(StatutCommande::enPreparation);
        Commande ailleurs = copie;
        ailleurs.statut = statut;
        // A step none of these moves would write, so finding it afterwards shows the refused move
        // changed nothing.
        ailleurs.stepId = "fin";
        service->updateCommande(ailleurs);
        EXPECT_EQ(refus([&] { commandes->mettreAJourStepWorkflow(copie, "prete"); }), message);
        EXPECT_EQ(service->getCommandeById(copie.id)->statut, statut);
        EXPECT_EQ(service->getCommandeById(copie.id)->stepId, "fin");
    }
}

TEST_F(Commandes, SavingChecksTheReservationAndStoresNothingOnAShortage) {
    stock("A", "E1", 3);
    Commande c = commandes->creerNouvelleCommande("surPlace", "u1", "Awa");
    c.lignes = {ligne("A", 2, "E1")};
    commandes->enregistrerNouvelleCommande(c);
    // Three units exist and this order already reserves two. Counting its own reservation would
    // leave 3 - 2 = 1 and refuse the change to three; leaving it out gives three available.
    const ventes::PanierCommande trois{.lignes = {ligne("A", 3, "E1")}, .userId = "u1", .userName = "Awa"};
    EXPECT_NO_THROW(commandes->modifierDepuisPanier(c.id, trois)) << "its own stored lines are left out";
    EXPECT_EQ(service->getCommandeById(c.id)->lignes[0].quantite, 3);
    EXPECT_EQ(service->getCommandeById(c.id)->modifications.size(), 1u);

    Commande autre = commandes->creerNouvelleCommande("surPlace", "u1", "Awa");
    autre.lignes = {ligne("A", 1, "E1")};
    // The first order now holds all three units, so 3 - 3 = 0 remain for another one.
    EXPECT_EQ(refus([&] { commandes->enregistrerNouvelleCommande(autre); }),
              "Stock insuffisant pour \"Article A\" (disponible: 0.00, demandé: 1.00)");
    EXPECT_FALSE(service->getCommandeById(autre.id));
    EXPECT_EQ(refus([&] { commandes->modifierDepuisPanier(c.id, {.lignes = {ligne("A", 4, "E1")}}); }),
              "Stock insuffisant pour \"Article A\" (disponible: 3.00, demandé: 4.00)");
    EXPECT_EQ(service->getCommandeById(c.id)->lignes[0].quantite, 3);
    // The same line that was just refused is accepted once the status no longer reserves stock.
    autre.statut = StatutCommande::facturee;
    EXPECT_NO_THROW(commandes->enregistrerNouvelleCommande(autre)) << "an invoiced order holds no stock";
    autre.notes = "refait";
    EXPECT_FALSE(commandes->enregistrerNouvelleCommande(autre).notes) << "stored already: answered as stored";
}

TEST_F(Commandes, RightsAreCheckedForTheActingUser) {
    const std::string refusee = ventes::kPermissionRefusee;
    // These orders are prepared while the fixture's user may still create them; after the switch
    // below, creation itself is refused. Two ready orders are needed because one gets delivered
    // and cancelled before the last check.
    const Commande brouillon = stockee(StatutCommande::brouillon);
    const Commande prete = stockee(StatutCommande::prete);
    const Commande confirmee = stockee(StatutCommande::confirmee);
    const Commande autrePrete = stockee(StatutCommande::prete);
    acteur = users::User{};
    acteur.id = "caissier";

    // The creator's id and name passed here play no part in the decision, which depends on the
    // acting user alone.
    EXPECT_EQ(refus([&] { commandes->creerNouvelleCommande("surPlace", "u", "U"); }), refusee);
    EXPECT_EQ(refus([&] { commandes->confirmerCommande(brouillon, "u", "U"); }), refusee);
    EXPECT_EQ(refus([&] { commandes->marquerPrete(confirmee); }), refusee);
    EXPECT_EQ(refus([&] { commandes->marquerLivree(prete); }), refusee);
    EXPECT_EQ(refus([&] { commandes->annulerCommande(prete, "x"); }), refusee);
    EXPECT_EQ(service->getCommandeById(brouillon.id)->statut, StatutCommande::brouillon);

    acteur.directPermissions.set("pos", {"commande_creer", "commande_confirmer", "commande_marquer_prete",
                                         "commande_marquer_livree", "commande_annuler"});
    EXPECT_EQ(refus([&] { commandes->creerNouvelleCommande("surPlace", "u", "U"); }), "");
    EXPECT_EQ(refus([&] { commandes->confirmerCommande(brouillon, "u", "U"); }), "");
    EXPECT_EQ(refus([&] { commandes->marquerPrete(confirmee); }), "");
    EXPECT_EQ(refus([&] { commandes->marquerLivree(prete); }), "");
    // The local copy still says ready, but the stored order has just been delivered; cancelling a
    // delivered order is allowed.
    EXPECT_EQ(refus([&] { commandes->annulerCommande(prete, "x"); }), "");

    // The right follows the stored status: a draft's confirm right does not
    // deliver a ready order.
    acteur.directPermissions.set("pos", {"commande_confirmer"});
    EXPECT_EQ(refus([&] { commandes->marquerLivree(autrePrete); }), refusee);

    // With no acting user callback at all, the service refuses instead of granting everything.
    // Calling an empty std::function would throw std::bad_function_call, which refus does not
    // catch, so its absence has to be handled before the call.
    ventes::CommandesService sansUtilisateur(*service, *reservation, ventes::parametresStockes(*service), nullptr);
    EXPECT_EQ(refus([&] { sansUtilisateur.creerNouvelleCommande("surPlace", "u", "U"); }), refusee);
}

}  // namespace
}  // namespace tavrin::testing
