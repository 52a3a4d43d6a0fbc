#include "core/database/isar_models/stocks/mouvement_stock_isar.h"

#include "core/database/isar_models/business_id_check.h"
#include "platform/json.h"

namespace tavrin {

namespace {
std::optional<std::string> mouvementIsarMapText(const std::optional<Json>& map) {
    if (!map) return std::nullopt;
    return json::dumpCompact(*map);
}
std::optional<Json> mouvementIsarMap(std::string_view property, const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return json::parseStoredObject(property, *text);
}
}  // namespace

const store::CollectionSchema<MouvementStockIsar>& MouvementStockIsar::schema() {
    using namespace store;
    using M = MouvementStockIsar;
    static const CollectionSchema<M> s("MouvementStockIsar", &M::id, {
        prop("businessId", &M::businessId, Index::uniqueReplace()),
        prop("reference", &M::reference, Index::hash()),
        prop("type", &M::type, Index::hash(), stocks::TypeMouvement::entree),
        prop("date", &M::date, Index::value()),
        prop("fournisseurCode", &M::fournisseurCode, Index::hash()),
        prop("fournisseurNom", &M::fournisseurNom),
        prop("fournisseurEmail", &M::fournisseurEmail),
        prop("canalCommunicationStr", &M::canalCommunicationStr),
        prop("motif", &M::motif),
        prop("beneficiaire", &M::beneficiaire),
        prop("magasin", &M::magasin),
        prop("emplacementSourceId", &M::emplacementSourceId, Index::hash()),
        prop("emplacementSourceNom", &M::emplacementSourceNom),
        prop("emplacementDestinationId", &M::emplacementDestinationId, Index::hash()),
        prop("emplacementDestinationNom", &M::emplacementDestinationNom),
        prop("venteId", &M::venteId, Index::hash()),
        prop("commandeId", &M::commandeId),
        prop("userId", &M::userId),
        prop("lignesJson", &M::lignesJson),
        prop("montantTotal", &M::montantTotal),
        prop("tva", &M::tva),
        prop("montantTTC", &M::montantTTC),
        prop("statut", &M::statut, Index::hash(), stocks::StatutDemande::brouillon),
        prop("notes", &M::notes),
        prop("createdAt", &M::createdAt),
        prop("updatedAt", &M::updatedAt),
        prop("numeroBonCommande", &M::numeroBonCommande),
        prop("dateCommande", &M::dateCommande),
        prop("dateLivraisonPrevue", &M::dateLivraisonPrevue),
        prop("dateLivraisonReelle", &M::dateLivraisonReelle),
        prop("timestampsOperationsJson", &M::timestampsOperationsJson),
        prop("utilisateursOperationsJson", &M::utilisateursOperationsJson),
        prop("validePar", &M::validePar),
        prop("dateValidation", &M::dateValidation),
        prop("refuseePar", &M::refuseePar),
        prop("motifRefus", &M::motifRefus),
        prop("livraisonsJson", &M::livraisonsJson),
        prop("prochaineLivraisonPrevue", &M::prochaineLivraisonPrevue),
        prop("soumissionDemandee", &M::soumissionDemandee),
        prop("dateSoumissionDemandee", &M::dateSoumissionDemandee),
        prop("soumissionConfirmee", &M::soumissionConfirmee),
        prop("dateSoumissionConfirmee", &M::dateSoumissionConfirmee),
        prop("motifAnnulation", &M::motifAnnulation),
    });
    return s;
}

MouvementStockIsar MouvementStockIsar::fromDomain(const stocks::MouvementStock& m) {
    requireBusinessId("MouvementStockIsar", m.id);
    MouvementStockIsar r;
    r.businessId = m.id;
    r.reference = m.reference;
    r.type = m.type;
    r.date = m.date;
    r.fournisseurCode = m.fournisseurCode;
    r.fournisseurNom = m.fournisseurNom;
    r.fournisseurEmail = m.fournisseurEmail;
    if (m.canalCommunication) r.canalCommunicationStr = std::string(enumName(*m.canalCommunication));
    r.motif = m.motif;
    r.beneficiaire = m.beneficiaire;
    r.magasin = m.magasin;
    r.emplacementSourceId = m.emplacementSourceId;
    r.emplacementSourceNom = m.emplacementSourceNom;
    r.emplacementDestinationId = m.emplacementDestinationId;
    r.emplacementDestinationNom = m.emplacementDestinationNom;
    r.venteId = m.venteId;
    r.commandeId = m.commandeId;
    r.userId = m.userId;
    r.lignesJson = json::dumpCompact(
        json::listValue(m.lignes, [](const stocks::LigneMouvement& l) { return l.toJson(); }));
    r.montantTotal = m.montantTotal;
    r.tva = m.tva;
    r.montantTTC = m.montantTTC;
    r.statut = m.statut;
    r.notes = m.notes;
    r.createdAt = m.createdAt;
    r.updatedAt = m.updatedAt;
    r.numeroBonCommande = m.numeroBonCommande;
    r.dateCommande = m.dateCommande;
    r.dateLivraisonPrevue = m.dateLivraisonPrevue;
    r.dateLivraisonReelle = m.dateLivraisonReelle;
    r.timestampsOperationsJson = mouvementIsarMapText(m.timestampsOperations);
    r.utilisateursOperationsJson = mouvementIsarMapText(m.utilisateursOperations);
    r.validePar = m.validePar;
    r.dateValidation = m.dateValidation;
    r.refuseePar = m.refuseePar;
    r.motifRefus = m.motifRefus;
    r.livraisonsJson = json::dumpCompact(
        json::listValue(m.livraisons, [](const stocks::Livraison& l) { return l.toJson(); }));
    r.prochaineLivraisonPrevue = m.prochaineLivraisonPrevue;
    r.soumissionDemandee = m.soumissionDemandee;
    r.dateSoumissionDemandee = m.dateSoumissionDemandee;
    r.soumissionConfirmee = m.soumissionConfirmee;
    r.dateSoumissionConfirmee = m.dateSoumissionConfirmee;
    r.motifAnnulation = m.motifAnnulation;
    return r;
}

stocks::MouvementStock MouvementStockIsar::toDomain() const {
    std::optional<fournisseurs::CanalCommunication> canal;
    if (canalCommunicationStr) canal = enumFromName<fournisseurs::CanalCommunication>(*canalCommunicationStr);
    stocks::MouvementStock m;
    m.id = businessId;
    m.type = type;
    m.reference = reference;
    m.date = date;
    m.fournisseurCode = fournisseurCode;
    m.fournisseurNom = fournisseurNom;
    m.fournisseurEmail = fournisseurEmail;
    m.canalCommunication = canal;
    m.motif = motif;
    m.beneficiaire = beneficiaire;
    m.magasin = magasin;
    m.emplacementSourceId = emplacementSourceId;
    m.emplacementSourceNom = emplacementSourceNom;
    m.emplacementDestinationId = emplacementDestinationId;
    m.emplacementDestinationNom = emplacementDestinationNom;
    m.venteId = venteId;
    m.commandeId = commandeId;
    m.userId = userId;
    m.lignes = json::readStoredList("lignesJson", lignesJson, &stocks::LigneMouvement::fromJson);
    m.montantTotal = montantTotal;
    m.tva = tva;
    m.montantTTC = montantTTC;
    m.statut = statut;
    m.notes = notes;
    m.createdAt = createdAt;
    m.updatedAt = updatedAt;
    m.numeroBonCommande = numeroBonCommande;
    m.dateCommande = dateCommande;
    m.dateLivraisonPrevue = dateLivraisonPrevue;
    m.dateLivraisonReelle = dateLivraisonReelle;
    m.timestampsOperations = mouvementIsarMap("timestampsOperationsJson", timestampsOperationsJson);
    m.utilisateursOperations = mouvementIsarMap("utilisateursOperationsJson", utilisateursOperationsJson);
    m.validePar = validePar;
    m.dateValidation = dateValidation;
    m.refuseePar = refuseePar;
    m.motifRefus = motifRefus;
    m.livraisons = json::readStoredList("livraisonsJson", livraisonsJson, &stocks::Livraison::fromJson);
    m.prochaineLivraisonPrevue = prochaineLivraisonPrevue;
    m.soumissionDemandee = soumissionDemandee;
    m.dateSoumissionDemandee = dateSoumissionDemandee;
    m.soumissionConfirmee = soumissionConfirmee;
    m.dateSoumissionConfirmee = dateSoumissionConfirmee;
    m.motifAnnulation = motifAnnulation;
    return m;
}

}  // namespace tavrin
