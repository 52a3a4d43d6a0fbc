#include "core/database/isar_models/ventes/commande_isar.h"

#include "platform/json.h"

namespace tavrin {

namespace {

constexpr std::string_view kCommandeWorkflowMarker = "__wf_step__:";

std::string commandeModificationsText(const std::vector<Json>& list) {
    Json arr = Json::array();
    for (const auto& m : list) arr.push_back(m);
    return json::dumpCompact(arr);
}

// Our own text; anything unreadable, or an element that is not an object,
// is left out rather than failing the read of the whole order.
std::vector<Json> commandeModificationsFrom(const std::string& text) {
    std::vector<Json> out;
    if (text.empty()) return out;
    Json arr = Json::parse(text, nullptr, false);
    if (!arr.is_array()) return out;
    for (auto& m : arr)
        if (m.is_object()) out.push_back(std::move(m));
    return out;
}

}  // namespace

const store::CollectionSchema<CommandeIsar>& CommandeIsar::schema() {
    using namespace store;
    using C = CommandeIsar;
    static const CollectionSchema<C> s("CommandeIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("reference", &C::reference, Index::uniqueHash()),
        prop("clientId", &C::clientId, Index::hash()),
        prop("clientNom", &C::clientNom),
        prop("tiersPayantId", &C::tiersPayantId),
        prop("couvertureTiers", &C::couvertureTiers),
        prop("groupeTiersId", &C::groupeTiersId),
        prop("clientTelephone", &C::clientTelephone),
        prop("clientAdresse", &C::clientAdresse),
        prop("dateCreation", &C::dateCreation, Index::value()),
        prop("dateConfirmation", &C::dateConfirmation),
        prop("dateLivraisonPrevue", &C::dateLivraisonPrevue),
        prop("dateLivraisonReelle", &C::dateLivraisonReelle),
        prop("lignes", &C::lignes),
        prop("remiseGlobale", &C::remiseGlobale),
        prop("statut", &C::statut, Index::hash(), ventes::StatutCommande::brouillon),
        prop("typeLivraison", &C::typeLivraison),
        prop("paiements", &C::paiements),
        prop("acompteVerse", &C::acompteVerse),
        prop("facturationComplete", &C::facturationComplete),
        prop("notes", &C::notes),
        prop("notesLivraison", &C::notesLivraison),
        prop("pointsFideliteGagnes", &C::pointsFideliteGagnes),
        prop("createdBy", &C::createdBy),
        prop("createdByName", &C::createdByName),
        prop("createdAt", &C::createdAt, Index::value()),
        prop("validatedBy", &C::validatedBy),
        prop("validatedByName", &C::validatedByName),
        prop("validatedAt", &C::validatedAt),
        prop("preparedBy", &C::preparedBy),
        prop("preparedByName", &C::preparedByName),
        prop("preparedAt", &C::preparedAt),
        prop("stepId", &C::stepId),
        prop("entrepotId", &C::entrepotId),
        prop("entrepotNom", &C::entrepotNom),
        prop("mouvementDestockageId", &C::mouvementDestockageId),
        prop("tableId", &C::tableId),
        prop("tableNom", &C::tableNom),
        prop("salleNom", &C::salleNom),
        prop("nombreCouverts", &C::nombreCouverts),
        prop("updatedAt", &C::updatedAt),
        prop("modifications", &C::modifications),
    });
    return s;
}

CommandeIsar::WorkflowState CommandeIsar::decodeWorkflowState(const std::optional<std::string>& stored) {
    if (!stored) return {};
    const std::string& text = *stored;
    if (text.compare(0, kCommandeWorkflowMarker.size(), kCommandeWorkflowMarker) != 0) return {text, ""};
    const auto newline = text.find('\n', kCommandeWorkflowMarker.size());
    if (newline == std::string::npos) return {std::nullopt, text.substr(kCommandeWorkflowMarker.size())};
    std::string step = text.substr(kCommandeWorkflowMarker.size(), newline - kCommandeWorkflowMarker.size());
    std::string rest = text.substr(newline + 1);
    if (rest.empty()) return {std::nullopt, std::move(step)};
    return {std::move(rest), std::move(step)};
}

CommandeIsar CommandeIsar::fromDomain(const ventes::Commande& c) {
    CommandeIsar o{
        .businessId = c.id,
        .reference = c.reference,
        .clientId = c.clientId,
        .clientNom = c.clientNom,
        .tiersPayantId = c.tiersPayantId,
        .couvertureTiers = c.couvertureTiers,
        .groupeTiersId = c.groupeTiersId,
        .clientTelephone = c.clientTelephone,
        .clientAdresse = c.clientAdresse,
        .dateCreation = c.dateCreation,
        .dateConfirmation = c.dateConfirmation,
        .dateLivraisonPrevue = c.dateLivraisonPrevue,
        .dateLivraisonReelle = c.dateLivraisonReelle,
        .remiseGlobale = c.remiseGlobale,
        .statut = c.statut,
        .typeLivraison = c.typeCommandeId,
        .acompteVerse = c.acompteVerse,
        .facturationComplete = c.facturationComplete,
        .notes = c.notes,
        .notesLivraison = c.notesLivraison,
        .pointsFideliteGagnes = c.pointsFideliteGagnes,
        .createdBy = c.createdBy,
        .createdByName = c.createdByName,
        .createdAt = c.createdAt,
        .validatedBy = c.validatedBy,
        .validatedByName = c.validatedByName,
        .validatedAt = c.validatedAt,
        .preparedBy = c.preparedBy,
        .preparedByName = c.preparedByName,
        .preparedAt = c.preparedAt,
        .stepId = c.stepId,
        .entrepotId = c.entrepotId,
        .entrepotNom = c.entrepotNom,
        .mouvementDestockageId = c.mouvementDestockageId,
        .tableId = c.tableId,
        .tableNom = c.tableNom,
        .salleNom = c.salleNom,
        .nombreCouverts = c.nombreCouverts,
        .updatedAt = c.updatedAt,
        .modifications = commandeModificationsText(c.modifications),
    };
    o.lignes.reserve(c.lignes.size());
    for (const auto& l : c.lignes) o.lignes.push_back(LigneVenteEmbedded::fromDomain(l));
    o.paiements.reserve(c.paiements.size());
    for (const auto& p : c.paiements) o.paiements.push_back(PaiementEmbedded::fromDomain(p));
    return o;
}

ventes::Commande CommandeIsar::toDomain() const {
    WorkflowState workflow = stepId ? WorkflowState{notesLivraison, *stepId} : decodeWorkflowState(notesLivraison);
    ventes::Commande c{
        .id = businessId,
        .reference = reference,
        .clientId = clientId,
        .clientNom = clientNom,
        .tiersPayantId = tiersPayantId,
        .couvertureTiers = couvertureTiers,
        .groupeTiersId = groupeTiersId,
        .clientTelephone = clientTelephone,
        .clientAdresse = clientAdresse,
        .dateCreation = dateCreation,
        .dateConfirmation = dateConfirmation,
        .dateLivraisonPrevue = dateLivraisonPrevue,
        .dateLivraisonReelle = dateLivraisonReelle,
        .remiseGlobale = remiseGlobale,
        .statut = statut,
        .stepId = std::move(workflow.stepId),
        .typeCommandeId = typeLivraison,
        .acompteVerse = acompteVerse,
        .facturationComplete = facturationComplete,
        .notes = notes,
        .notesLivraison = std::move(workflow.notes),
        .pointsFideliteGagnes = pointsFideliteGagnes,
        .entrepotId = entrepotId,
        .entrepotNom = entrepotNom,
        .mouvementDestockageId = mouvementDestockageId,
        .tableId = tableId,
        .tableNom = tableNom,
        .salleNom = salleNom,
        .nombreCouverts = nombreCouverts,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
        .validatedBy = validatedBy,
        .validatedByName = validatedByName,
        .validatedAt = validatedAt,
        .preparedBy = preparedBy,
        .preparedByName = preparedByName,
        .preparedAt = preparedAt,
        .modifications = commandeModificationsFrom(modifications),
    };
    c.lignes.reserve(lignes.size());
    for (const auto& l : lignes) c.lignes.push_back(l.toDomain());
    c.paiements.reserve(paiements.size());
    for (const auto& p : paiements) c.paiements.push_back(p.toDomain());
    return c;
}

}  // namespace tavrin
