/*
 * Copies money movements with selected changes, converts them to and from JSON, and lists the
 * categories open to each direction. Writing and reading are not mirror images: toJson adds a
 * signed amount worked out from the amount and the direction, and fromJson ignores it. The payment
 * mode is read by a helper of its own, because an absent mode and an unrecognised one give
 * different results.
 */
#include "features/tresorerie/models/operation_tresorerie.h"

#include "core/services/mongo_sync_service.h"

namespace tavrin::tresorerie {

// The stamp is set outside the tests, so even an empty Changes gives a new updatedAt. Amount,
// direction, category and account have no place in Changes and pass through unaltered.
OperationTresorerie OperationTresorerie::copyWith(const DateTime& updated, const Changes& c) const {
    OperationTresorerie r = *this;
    if (c.libelle) r.libelle = *c.libelle;
    if (c.statut) r.statut = *c.statut;
    if (c.reglementId) r.reglementId = *c.reglementId;
    if (c.estRapprochee) r.estRapprochee = *c.estRapprochee;
    if (c.dateRapprochement) r.dateRapprochement = *c.dateRapprochement;
    r.updatedAt = updated;
    return r;
}

Json OperationTresorerie::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["numero"] = numero;
    j["type"] = json::value(type);
    j["categorie"] = json::value(categorie);
    j["compteId"] = compteId;
    j["compteNom"] = compteNom;
    j["dateOperation"] = json::value(dateOperation);
    j["montant"] = json::value(montant);
    // Computed at each write, so it cannot drift from montant and type: an outflow of 1500 is
    // written with montant 1500.0 and montantSigne -1500.0.
    j["montantSigne"] = json::value(montantSigne());
    j["libelle"] = libelle;
    j["reference"] = json::value(reference);
    j["modeReglement"] = json::value(modeReglement);
    j["reglementId"] = json::value(reglementId);
    j["factureId"] = json::value(factureId);
    j["compteDestinationId"] = json::value(compteDestinationId);
    j["tiersNom"] = json::value(tiersNom);
    j["tiersId"] = json::value(tiersId);
    j["statut"] = json::value(statut);
    j["notes"] = json::value(notes);
    j["estRapprochee"] = estRapprochee;
    j["dateRapprochement"] = json::value(dateRapprochement);
    j["createdBy"] = createdBy;
    j["createdByName"] = createdByName;
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

namespace {

// Missing or null: none; any other value, a number included, names a mode
// or falls back to `especes`.
std::optional<facturation::ModeReglement> operationTresorerieReadMode(const Json& j) {
    const Json* v = json::find(j, "modeReglement");
    if (v == nullptr) return std::nullopt;
    // The type is tested before get_ref, which throws when the value is not a text. The number 3
    // and the unknown name "bitcoin" thus both end as especes.
    if (!v->is_string()) return facturation::kModeReglementParDefaut;
    return enumFromNameOr(v->get_ref<const std::string&>(), facturation::kModeReglementParDefaut);
}

}  // namespace

OperationTresorerie OperationTresorerie::fromJson(const Json& j) {
    json::requireObject(j);
    // Read once, so an operation that lacks both stamps gets equal ones.
    const DateTime now = MongoSyncService::now();
    // dateOperation has no fallback: without it the read throws, whereas createdAt and updatedAt
    // take the clock. Enum fallbacks act one by one, so an unknown type gives entree and leaves
    // the category as it was read.
    return OperationTresorerie{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .type = json::enumOr(j, "type", TypeOperation::entree),
        .categorie = json::enumOr(j, "categorie", CategorieOperation::autreEntree),
        .compteId = json::requireString(j, "compteId"),
        .compteNom = json::stringOr(j, "compteNom", ""),
        .dateOperation = json::requireDate(j, "dateOperation"),
        .montant = json::requireDouble(j, "montant"),
        .libelle = json::requireString(j, "libelle"),
        .reference = json::optString(j, "reference"),
        .modeReglement = operationTresorerieReadMode(j),
        .reglementId = json::optString(j, "reglementId"),
        .factureId = json::optString(j, "factureId"),
        .compteDestinationId = json::optString(j, "compteDestinationId"),
        .tiersNom = json::optString(j, "tiersNom"),
        .tiersId = json::optString(j, "tiersId"),
        .statut = json::enumOr(j, "statut", StatutOperation::brouillon),
        .notes = json::optString(j, "notes"),
        .estRapprochee = json::boolOr(j, "estRapprochee", false),
        .dateRapprochement = json::optDate(j, "dateRapprochement"),
        .createdBy = json::createdBy(j),
        .createdByName = json::createdByName(j),
        .createdAt = json::dateOr(j, "createdAt", now),
        .updatedAt = json::dateOr(j, "updatedAt", now),
    };
}

// The result is a reference, so it must point to something that outlives the call. Hence four
// static lists, built on the first call and kept until the program ends, and not one list filtered
// on the spot. Leaving out virement takes entree from three categories to two and sortie from five
// to four. A new category has to be added to both lists of its direction.
const std::vector<CategorieOperation>& categoriesDuType(TypeOperation type, bool avecVirement) {
    using C = CategorieOperation;
    static const std::vector<C> entree = {C::reglementClient, C::virement, C::autreEntree};
    static const std::vector<C> sortie = {C::paiementFournisseur, C::virement, C::fraisGeneraux, C::salaires,
                                          C::autreSortie};
    static const std::vector<C> entreeSansVirement = {C::reglementClient, C::autreEntree};
    static const std::vector<C> sortieSansVirement = {C::paiementFournisseur, C::fraisGeneraux, C::salaires,
                                                      C::autreSortie};
    // Whatever is not entree gets the outflow lists, so a third direction added to the enum would
    // land there without a compile error.
    if (type == TypeOperation::entree) return avecVirement ? entree : entreeSansVirement;
    return avecVirement ? sortie : sortieSansVirement;
}

}  // namespace tavrin::tresorerie
