/*
 * Stores a purchase requisition as one row, with the simple fields in columns and the nested lists
 * as JSON text. Writing produces one current form; reading also accepts two older ones, a bare
 * array of lines and a row with a single order kept in its own columns. Unreadable JSON raises
 * JsonReadError under the name of the column at fault. The type, both kinds of lines and the
 * confirmation date have no column of their own and live inside lignesJson.
 */
#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"

#include "platform/json.h"

namespace tavrin {

namespace eb = expression_besoin;

const store::CollectionSchema<ExpressionBesoinIsar>& ExpressionBesoinIsar::schema() {
    using namespace store;
    using E = ExpressionBesoinIsar;
    // businessId replaces: putting a requisition again under the same identifier takes the old
    // row's place. statut is given brouillon as its default.
    static const CollectionSchema<E> s("ExpressionBesoinIsar", &E::id, {
        prop("businessId", &E::businessId, Index::uniqueReplace()),
        prop("numero", &E::numero, Index::uniqueHash()),
        prop("dateCreation", &E::dateCreation, Index::value()),
        prop("statut", &E::statut, Index::hash(), eb::StatutExpressionBesoin::brouillon),
        prop("lignesJson", &E::lignesJson),
        prop("demandeurId", &E::demandeurId),
        prop("demandeurNom", &E::demandeurNom),
        prop("observation", &E::observation),
        prop("dateValidation", &E::dateValidation),
        prop("createdAt", &E::createdAt),
        prop("updatedAt", &E::updatedAt),
        prop("fournisseurId", &E::fournisseurId),
        prop("fournisseurNom", &E::fournisseurNom),
        prop("fournisseurEmail", &E::fournisseurEmail),
        prop("dateReceptionPrevue", &E::dateReceptionPrevue),
        prop("numeroBonCommande", &E::numeroBonCommande),
        prop("dateCommande", &E::dateCommande),
        prop("bonCommandesJson", &E::bonCommandesJson),
        prop("receptionsJson", &E::receptionsJson),
        prop("prochaineLivraisonPrevue", &E::prochaineLivraisonPrevue),
        prop("numeroBonReception", &E::numeroBonReception),
        prop("emplacementId", &E::emplacementId),
        prop("emplacementNom", &E::emplacementNom),
    });
    return s;
}

ExpressionBesoinIsar ExpressionBesoinIsar::fromDomain(const eb::ExpressionBesoin& e) {
    Json lignes = Json::object();
    lignes["_v"] = 2;
    lignes["type"] = json::value(e.type);
    lignes["lignes"] = json::listValue(e.lignes, [](const eb::LigneExpressionBesoin& l) { return l.toJson(); });
    lignes["lignesCharges"] = json::listValue(e.lignesCharges, [](const eb::LigneCharge& l) { return l.toJson(); });
    lignes["dateConfirmation"] = json::value(e.dateConfirmation);

    ExpressionBesoinIsar r;
    r.businessId = e.id;
    r.numero = e.numero;
    r.dateCreation = e.dateCreation;
    r.statut = e.statut;
    r.lignesJson = json::dumpCompact(lignes);
    r.demandeurId = e.demandeurId;
    r.demandeurNom = e.demandeurNom;
    r.observation = e.observation;
    r.dateValidation = e.dateValidation;
    r.createdAt = e.createdAt;
    r.updatedAt = e.updatedAt;
    r.fournisseurId = e.fournisseurId;
    r.fournisseurNom = e.fournisseurNom;
    r.fournisseurEmail = e.fournisseurEmail;
    r.dateReceptionPrevue = e.dateReceptionPrevue;
    r.numeroBonCommande = e.numeroBonCommande;
    r.dateCommande = e.dateCommande;
    if (!e.bonCommandes.empty())
        r.bonCommandesJson =
            json::dumpCompact(json::listValue(e.bonCommandes, [](const eb::BonCommandeInfo& b) { return b.toJson(); }));
    if (!e.receptions.empty())
        r.receptionsJson =
            json::dumpCompact(json::listValue(e.receptions, [](const eb::ReceptionLivraison& x) { return x.toJson(); }));
    r.prochaineLivraisonPrevue = e.prochaineLivraisonPrevue;
    r.numeroBonReception = e.numeroBonReception;
    r.emplacementId = e.emplacementId;
    r.emplacementNom = e.emplacementNom;
    return r;
}

eb::ExpressionBesoin ExpressionBesoinIsar::toDomain() const {
    eb::ExpressionBesoin e;
    e.id = businessId;
    e.numero = numero;
    e.dateCreation = dateCreation;
    e.statut = statut;
    e.demandeurId = demandeurId;
    e.demandeurNom = demandeurNom;
    e.observation = observation;
    e.dateValidation = dateValidation;
    e.createdAt = createdAt;
    e.updatedAt = updatedAt;
    e.fournisseurId = fournisseurId;
    e.fournisseurNom = fournisseurNom;
    e.fournisseurEmail = fournisseurEmail;
    e.dateReceptionPrevue = dateReceptionPrevue;
    e.numeroBonCommande = numeroBonCommande;
    e.dateCommande = dateCommande;
    e.prochaineLivraisonPrevue = prochaineLivraisonPrevue;
    e.numeroBonReception = numeroBonReception;
    e.emplacementId = emplacementId;
    e.emplacementNom = emplacementNom;

    // The lines have to be decoded before the orders, because the fallback at the end copies
    // e.lignes into the order it builds.
    Json stored;
    try {
        stored = json::parseText(lignesJson);
    } catch (const JsonReadError& err) {
        // Rethrown with the column's name, so that the error says which text of the row couldn't
        // be parsed.
        throw JsonReadError("lignesJson", err.problem());
    }
    if (stored.is_object()) {
        const Json* version = json::find(stored, "_v");
        // An object without "_v" is refused just like one with another number, say 3. Reading
        // stops there, so fields of an unknown form aren't half understood.
        if (version == nullptr || *version != 2)
            throw JsonReadError("lignesJson", " : version de la forme stockée non prise en charge");
        try {
            e.type = eb::TypeExpressionBesoinExtension::fromString(json::optString(stored, "type"));
            e.lignes = json::listOf(stored, "lignes", &eb::LigneExpressionBesoin::fromJson);
            e.lignesCharges = json::listOf(stored, "lignesCharges", &eb::LigneCharge::fromJson);
            e.dateConfirmation = json::optDateTolerant(stored, "dateConfirmation");
        } catch (const JsonReadError& err) {
            // Puts the column's name around the inner field, so an error in one line can be traced
            // to lignesJson.
            throw err.nestedIn("lignesJson");
        }
    } else if (stored.is_array()) {
        // The older form: the article lines alone.
        e.type = eb::TypeExpressionBesoin::articles;
        // The array form has no charge lines and no confirmation date, so those two keep their
        // defaults.
        e.lignes = json::readStoredList("lignesJson", lignesJson, &eb::LigneExpressionBesoin::fromJson);
    } else {
        // Valid JSON of another kind, such as null or 12, ends up here.
        throw JsonReadError::expected("lignesJson", "objet ou liste attendu");
    }

    if (receptionsJson)
        e.receptions = json::readStoredList("receptionsJson", *receptionsJson, &eb::ReceptionLivraison::fromJson);

    // Stored orders win: when this text is present, the single-order columns aren't used to build
    // anything. An empty text counts as absent.
    if (bonCommandesJson && !bonCommandesJson->empty()) {
        e.bonCommandes = json::readStoredList("bonCommandesJson", *bonCommandesJson, &eb::BonCommandeInfo::fromJson);
    } else if (numeroBonCommande && fournisseurId) {
        // A row from before several orders: its one order holds the lines as
        // stored, and the requisition's own lines carry its number.
        DateTime now = DateTime::now();
        e.bonCommandes.push_back(eb::BonCommandeInfo{
            .numero = *numeroBonCommande,
            .fournisseurId = *fournisseurId,
            .fournisseurNom = fournisseurNom.value_or(""),
            .fournisseurEmail = fournisseurEmail,
            .dateCommande = dateCommande.value_or(now),
            .dateReceptionPrevue = dateReceptionPrevue.value_or(now),
            .lignes = e.lignes,
        });
        // Must come after the order has taken its copy of the lines. With numeroBonCommande
        // "BC-7", the requisition's lines get "BC-7" while the copies inside the order keep
        // whatever number they were stored with.
        for (auto& l : e.lignes) l.bonCommandeNumero = numeroBonCommande;
    }
    return e;
}

}  // namespace tavrin
