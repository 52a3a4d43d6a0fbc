// The payments of a sale as the server machine keeps them: they add up to
// its total at most, cash handed over beyond it being the change given back,
// and what is drawn on a client's account is drawn on a stored client's,
// within what that account holds.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "features/facturation/services/mode_reglement_paiement.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/services/pos_couverture.h"
#include "platform/preferences.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_paiements_serveur.h"

namespace tavrin::ventes {

// Named so that the unity build never meets a twin of these helpers.
namespace paiements_aides {

// A sale paid to within one hundredth is paid; the margin keeps 0.01 itself
// from reading as 0.0100000001 after the sums.
constexpr double kMarge = kToleranceReglement + 1e-7;

bool paiementsRenseigne(const std::optional<std::string>& s) { return s && !s->empty(); }

// The payer's share a sale may carry: the coverage the stored client's payer
// gives these lines, never above the sale's net total; with every payer row
// counted, those already stored on it and those being added.
void verifierPartTiersPayant(IsarDatabaseService& db, const Vente& vente, const std::optional<clients::Client>& client,
                             const std::vector<Paiement>& paiements) {
    double ajoutee = 0;
    for (const auto& p : paiements)
        if (p.estTiersPayant()) ajoutee += p.montant;
    if (ajoutee <= 0) return;
    if (!client) throw VenteRefusee("La part du tiers payant demande un client enregistré");
    if (client->estTiersPayant || !paiementsRenseigne(client->tiersPayantId) ||
        vente.tiersPayantId != client->tiersPayantId)
        throw VenteRefusee("Ce client n'a pas de tiers payant");
    double deja = 0;
    for (const auto& s : vente.paiements)
        if (s.estTiersPayant() && std::none_of(paiements.begin(), paiements.end(),
                                               [&](const Paiement& p) { return p.id == s.id; }))
            deja += s.montant;
    const pos::CouvertureStockee couverture(db, vente);
    const double permise = pos::montantTiers(vente, couverture.contexte());
    if (deja + ajoutee > permise + kMarge)
        throw VenteRefusee("La part du tiers payant ne peut dépasser " + AppConstants::formatCurrency(permise));
}

}  // namespace paiements_aides

void couvertureDuClientStocke(IsarDatabaseService& db, Vente& vente) {
    vente.tiersPayantId.reset();
    vente.couvertureTiers.reset();
    vente.groupeTiersId.reset();
    if (!paiements_aides::paiementsRenseigne(vente.clientId)) {
        vente.clientId.reset();
        return;
    }
    const auto client = db.getClientModelById(*vente.clientId);
    // What the sale leaves unpaid is the client's debt: a client nobody
    // stored would owe it to no one.
    if (!client) throw VenteRefusee("Client introuvable");
    // A payer organisation buying for itself is covered by nobody.
    if (client->estTiersPayant || !paiements_aides::paiementsRenseigne(client->tiersPayantId)) return;
    const auto tiers = db.getTiersPayantById(*client->tiersPayantId);
    const auto payeur = tiers ? std::nullopt : db.getClientModelById(*client->tiersPayantId);
    if (!tiers && !payeur) return;
    vente.tiersPayantId = client->tiersPayantId;
    vente.couvertureTiers = client->couvertureTiers;
    if (!vente.couvertureTiers && tiers) vente.couvertureTiers = tiers->couvertureDefaut;
    if (!vente.couvertureTiers && payeur) vente.couvertureTiers = payeur->couvertureTiers;
    vente.groupeTiersId = client->groupeTiersId;
    if (!vente.groupeTiersId && tiers) vente.groupeTiersId = tiers->groupeId;
    if (!vente.groupeTiersId && payeur) vente.groupeTiersId = payeur->groupeTiersId;
    if (!vente.groupeTiersId && payeur) vente.groupeTiersId = payeur->groupeId;
}

void verifierModesDePaiement(IsarDatabaseService& db, const Vente& vente, const std::vector<Paiement>& paiements) {
    const bool avecClient = vente.clientId && !vente.clientId->empty();
    const auto client = avecClient ? db.getClientModelById(*vente.clientId) : std::nullopt;
    double avoirs = 0;
    for (const auto& p : paiements) {
        if (!std::isfinite(p.montant) || p.montant < 0) throw VenteRefusee("Montant de paiement invalide");
        if (p.montantRemis && !(std::isfinite(*p.montantRemis) && *p.montantRemis >= 0))
            throw VenteRefusee("Montant reçu invalide");
        if (p.montant == 0) continue;
        if (p.type == TypePaiement::credit && !client)
            throw VenteRefusee("Une vente à crédit demande un client enregistré");
        if (p.type == TypePaiement::avoir && facturation::paiementTireSurLeCompteClient(p)) avoirs += p.montant;
    }
    // The payer's share is owed by the payer of the sale's client: without
    // one, or beyond its coverage, an "Avoir" under that name would take
    // goods for no one's money and credit the client's account with it.
    paiements_aides::verifierPartTiersPayant(db, vente, client, paiements);
    if (avoirs <= 0) return;
    // An "Avoir" is no money: it uses the credit the client holds on the
    // account, as read in this transaction.
    if (!client) throw VenteRefusee("Un paiement par avoir demande un client enregistré");
    const double disponible = std::max(0.0, client->solde);
    if (avoirs > disponible + paiements_aides::kMarge)
        throw VenteRefusee("L'avoir du client ne couvre que " + AppConstants::formatCurrency(disponible) +
                           " sur les " + AppConstants::formatCurrency(avoirs) + " demandés");
}

void reglerPaiementsSurLeTotal(IsarDatabaseService& db, Vente& vente) {
    // A new payment counts in the money the drawer holds, whatever figure a
    // till sent; those a session already counted stay as counted.
    for (auto& p : vente.paiements) {
        if (p.sessionCaisseId || !std::isfinite(p.montant)) continue;
        p.montant = arrondiMontant(p.montant);
        if (p.montantRemis) p.montantRemis = arrondiMontant(*p.montantRemis);
    }
    verifierModesDePaiement(db, vente, vente.paiements);
    const double total = vente.montantHT();
    double especes = 0, autres = 0;
    for (const auto& p : vente.paiements) (p.type == TypePaiement::especes ? especes : autres) += p.montant;
    if (autres > total + paiements_aides::kMarge) throw VenteRefusee("Le montant payé dépasse le total de la vente");
    // Cash beyond what the other modes leave due is change handed back: the
    // drawer, the client's account and the books keep only what is due, the
    // cash handed over stays on the payment for the ticket. The last cash
    // rows give it back first.
    double monnaie = especes - std::max(0.0, total - autres);
    for (auto it = vente.paiements.rbegin(); it != vente.paiements.rend() && monnaie > 1e-9; ++it) {
        if (it->type != TypePaiement::especes || it->montant <= 0) continue;
        const double rendu = std::min(it->montant, monnaie);
        it->montantRemis = std::max(it->montantRemis.value_or(0.0), it->montant);
        it->montant -= rendu;
        monnaie -= rendu;
    }
}

bool annoncerDroitSaisirPrix(IsarDatabaseService& db, notifications::NotificationService& notices) {
    Preferences& prefs = db.machinePreferences();
    if (prefs.getBool(kDroitSaisirPrixAnnonce).value_or(false)) return true;
    std::vector<users::User> admins;
    std::string sansLeDroit;
    for (const auto& stocke : db.getUsers()) {
        // With its group's rights, as a sign-in resolves them.
        const auto lu = users::acteurDeLOperation(db, LanOperationCaller{.account = stocke.username});
        if (!lu) continue;
        const users::User& u = *lu;
        if (users::UserService::isEffectiveAdmin(u)) {
            admins.push_back(u);
        } else if (u.hasAccessToModule("pos") && !u.hasFeaturePermission("pos", kDroitSaisirPrix)) {
            if (!sansLeDroit.empty()) sansLeDroit += ", ";
            sansLeDroit += u.fullName();
        }
    }
    const std::string message =
        "Le droit « Saisir un prix » du point de vente existe désormais : sans lui, un article sans prix ne peut "
        "plus être vendu. " +
        (sansLeDroit.empty() ? std::string("Tous les utilisateurs du point de vente l'ont.")
                             : "Utilisateurs qui ne l'ont pas : " + sansLeDroit + ".");
    try {
        for (const auto& a : admins)
            notices.createNotification({.userId = a.id,
                                        .type = notifications::NotificationType::newMessage,
                                        .title = "Nouveau droit : Saisir un prix",
                                        .message = message,
                                        .metadata = Json{{"droit", kDroitSaisirPrix}}});
    } catch (const std::exception&) {
        return false;
    }
    prefs.setBool(kDroitSaisirPrixAnnonce, true);
    return true;
}

}  // namespace tavrin::ventes
