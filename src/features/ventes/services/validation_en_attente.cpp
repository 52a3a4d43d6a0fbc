#include "features/ventes/services/validation_en_attente.h"

#include "core/repository/lan_operation_key.h"
#include "core/services/mongo_sync_service.h"
#include "features/ventes/services/ventes_service.h"

namespace tavrin::ventes {

ValidationEnAttente::Essai ValidationEnAttente::preparer(const Vente& panier, const std::vector<Paiement>& saisis) {
    // The cart and the payments entered, whatever ids and times the dialog
    // gave them, and without the fields it shows empty at each opening.
    Json saisie = Json::array();
    saisie.push_back(panier.toJson());
    for (const auto& p : saisis) {
        Json j = p.toJson();
        j.erase("id");
        j.erase("date");
        j.erase("reference");
        j.erase("montantRemis");
        saisie.push_back(std::move(j));
    }
    std::string empreinte = json::dumpCompact(saisie);
    if (enCours_ && enCours_->empreinte == empreinte) return enCours_->essai;
    Vente vente = panier;
    for (const auto& p : saisis) {
        Paiement n = p;
        n.id = VentesService::generatePaiementId();
        n.date = MongoSyncService::now();
        vente.paiements.push_back(std::move(n));
    }
    enCours_ = EnCours{std::move(empreinte), Essai{newLanOperationKey(), std::move(vente)}};
    return enCours_->essai;
}

}  // namespace tavrin::ventes
