/*
 * Turns stock movements, their article lines and their deliveries into JSON and back, and derives
 * a line's real amount, a movement's effect on stock and its state colour. Reading runs from the
 * movement down: it calls the line and delivery readers for its lists, and a delivery calls the
 * reader of its received lines, so a value of the wrong kind deep inside makes the whole read
 * throw. Writing follows the same tree. The field lists are spelled out by hand on both sides, so
 * a field added to a record needs the same key in its writer and its reader.
 */
#include "features/stocks/models/mouvement_stock.h"

namespace tavrin::stocks {

namespace {
// The identity reader hands the object back untouched, so operation names and their values are not
// checked here. An absent key gives nullopt while {} gives a set optional holding an empty object,
// and toJson writes the two back as null and {}. An array throws.
std::optional<Json> mouvementOperationsMap(const Json& j, std::string_view key) {
    return json::optRecordOf(j, key, [](const Json& o) { return o; });
}
}  // namespace

// The fallback depends on the optional being set, not on its being non-zero: a received quantity
// of 0 gives 0, not the ordered amount. With 10 ordered at 2.5, 8 received and no real price, the
// result is 8 × 2.5 = 20; a real price of 3 makes it 24.
double LigneMouvement::montantReel() const {
    return quantiteRecue.value_or(quantite) * prixUnitaireReel.value_or(prixUnitaire);
}

Json LigneMouvement::toJson() const {
    Json j = Json::object();
    j["articleId"] = articleId;
    j["articleNom"] = articleNom;
    j["articleCode"] = articleCode;
    j["quantite"] = json::value(quantite);
    j["prixUnitaire"] = json::value(prixUnitaire);
    j["stockAvant"] = json::value(stockAvant);
    j["stockApres"] = json::value(stockApres);
    // The key is written even when nothing has been received yet. The difference between unset and
    // 0 must survive here, because montantReel falls back on the ordered quantity only for the
    // former.
    j["quantiteRecue"] = json::value(quantiteRecue);
    j["prixUnitaireReel"] = json::value(prixUnitaireReel);
    j["varianteId"] = json::value(varianteId);
    j["varianteNom"] = json::value(varianteNom);
    return j;
}

LigneMouvement LigneMouvement::fromJson(const Json& j) {
    json::requireObject(j);
    // Designated initializers must follow the declaration order of the struct, so moving a field
    // in the header means moving it here. Missing amounts read as 0, but the received quantity and
    // the real price stay unset, which lets montantReel use the ordered values.
    return LigneMouvement{
        .articleId = json::stringOr(j, "articleId", ""),
        .articleNom = json::stringOr(j, "articleNom", ""),
        .articleCode = json::stringOr(j, "articleCode", ""),
        .quantite = json::doubleOr(j, "quantite", 0),
        .prixUnitaire = json::doubleOr(j, "prixUnitaire", 0),
        .stockAvant = json::doubleOr(j, "stockAvant", 0),
        .stockApres = json::doubleOr(j, "stockApres", 0),
        .quantiteRecue = json::optDouble(j, "quantiteRecue"),
        .prixUnitaireReel = json::optDouble(j, "prixUnitaireReel"),
        .varianteId = json::optString(j, "varianteId"),
        .varianteNom = json::optString(j, "varianteNom"),
    };
}

Json LigneReception::toJson() const {
    Json j = Json::object();
    j["articleId"] = articleId;
    j["quantiteRecue"] = json::value(quantiteRecue);
    j["prixUnitaireReel"] = json::value(prixUnitaireReel);
    return j;
}

// Unlike in LigneMouvement, the received quantity is a plain number: a missing key reads as 0 and
// cannot be told from a reception of nothing. Only the price can be absent.
LigneReception LigneReception::fromJson(const Json& j) {
    json::requireObject(j);
    return LigneReception{
        .articleId = json::stringOr(j, "articleId", ""),
        .quantiteRecue = json::doubleOr(j, "quantiteRecue", 0),
        .prixUnitaireReel = json::optDouble(j, "prixUnitaireReel"),
    };
}

Json Livraison::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["dateReception"] = json::value(dateReception);
    j["lignesRecues"] = json::listValue(lignesRecues, [](const LigneReception& l) { return l.toJson(); });
    j["prochaineLivraisonPrevue"] = json::value(prochaineLivraisonPrevue);
    j["utilisateur"] = json::value(utilisateur);
    j["notes"] = json::value(notes);
    return j;
}

// A missing or unparseable reception date becomes the current time, so reading the same JSON twice
// can give different dates. The next planned delivery is left empty instead.
Livraison Livraison::fromJson(const Json& j) {
    json::requireObject(j);
    return Livraison{
        .id = json::stringOr(j, "id", ""),
        .dateReception = json::dateTolerantOr(j, "dateReception", DateTime::now()),
        .lignesRecues = json::listOf(j, "lignesRecues", &LigneReception::fromJson),
        .prochaineLivraisonPrevue = json::optDateTolerant(j, "prochaineLivraisonPrevue"),
        .utilisateur = json::optString(j, "utilisateur"),
        .notes = json::optString(j, "notes"),
    };
}

bool MouvementStock::impacteStock() const {
    switch (type) {
    case TypeMouvement::sortie: return statut == StatutDemande::livree;
    case TypeMouvement::entree:
        return statut == StatutDemande::livree || statut == StatutDemande::partiellementLivree;
    case TypeMouvement::transfert: return false;
    }
    // Reached only if type holds a value outside the enumeration, since each named type returns
    // inside the switch. With no default label, compilers that check switches can point out a new
    // enumerator that is not handled.
    return false;
}

std::uint32_t MouvementStock::statutColor() const {
    // This test has to come before the switch, which would give the draft its plain grey. Once the
    // submission is confirmed the draft is grey again, and a movement in soumise stays orange
    // whatever the two flags say.
    if (statut == StatutDemande::brouillon && soumissionDemandee && !soumissionConfirmee) return 0xFFFFC107;
    switch (statut) {
    case StatutDemande::brouillon: return 0xFFBDBDBD;
    case StatutDemande::soumise:
    case StatutDemande::demandeDestockageEnAttente:
    case StatutDemande::enAnalyse: return 0xFFFF9800;
    case StatutDemande::demandeDestockageValidee:
    case StatutDemande::livree: return 0xFF4CAF50;
    case StatutDemande::demandeDestockageRejetee:
    case StatutDemande::refusee: return 0xFFF44336;
    case StatutDemande::enAttenteTransfert:
    case StatutDemande::enCours:
    case StatutDemande::bcEnvoye: return 0xFF2196F3;
    case StatutDemande::validee: return 0xFF03A9F4;
    case StatutDemande::enLivraison: return 0xFF00BCD4;
    case StatutDemande::partiellementLivree: return 0xFF9C27B0;
    case StatutDemande::annulee: return 0xFF9E9E9E;
    }
    return 0xFFBDBDBD;
}

// Keys come out in the order they are assigned, id first. Unset optionals are written as null
// rather than left out; the channel is the one key that can be missing.
Json MouvementStock::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["type"] = json::value(type);
    j["reference"] = reference;
    j["date"] = json::value(date);
    j["fournisseurCode"] = json::value(fournisseurCode);
    j["fournisseurNom"] = json::value(fournisseurNom);
    j["fournisseurEmail"] = json::value(fournisseurEmail);
    j["motif"] = json::value(motif);
    j["beneficiaire"] = json::value(beneficiaire);
    j["magasin"] = json::value(magasin);
    j["emplacementSourceId"] = json::value(emplacementSourceId);
    j["emplacementSourceNom"] = json::value(emplacementSourceNom);
    j["emplacementDestinationId"] = json::value(emplacementDestinationId);
    j["emplacementDestinationNom"] = json::value(emplacementDestinationNom);
    j["venteId"] = json::value(venteId);
    j["commandeId"] = json::value(commandeId);
    j["userId"] = json::value(userId);
    // An empty list is written as [], not as null.
    j["lignes"] = json::listValue(lignes, [](const LigneMouvement& l) { return l.toJson(); });
    j["montantTotal"] = json::value(montantTotal);
    j["tva"] = json::value(tva);
    j["montantTTC"] = json::value(montantTTC);
    j["statut"] = json::value(statut);
    j["notes"] = json::value(notes);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["numeroBonCommande"] = json::value(numeroBonCommande);
    j["dateCommande"] = json::value(dateCommande);
    j["dateLivraisonPrevue"] = json::value(dateLivraisonPrevue);
    j["dateLivraisonReelle"] = json::value(dateLivraisonReelle);
    j["timestampsOperations"] = json::value(timestampsOperations);
    j["utilisateursOperations"] = json::value(utilisateursOperations);
    j["validePar"] = json::value(validePar);
    j["dateValidation"] = json::value(dateValidation);
    j["refuseePar"] = json::value(refuseePar);
    j["motifRefus"] = json::value(motifRefus);
    j["livraisons"] = json::listValue(livraisons, [](const Livraison& l) { return l.toJson(); });
    j["prochaineLivraisonPrevue"] = json::value(prochaineLivraisonPrevue);
    j["soumissionDemandee"] = soumissionDemandee;
    j["dateSoumissionDemandee"] = json::value(dateSoumissionDemandee);
    j["soumissionConfirmee"] = soumissionConfirmee;
    j["dateSoumissionConfirmee"] = json::value(dateSoumissionConfirmee);
    j["motifAnnulation"] = json::value(motifAnnulation);
    // Only entries contact a supplier; the others do not carry the key at all.
    if (type == TypeMouvement::entree && canalCommunication) j["canalCommunication"] = json::value(*canalCommunication);
    return j;
}

MouvementStock MouvementStock::fromJson(const Json& j) {
    json::requireObject(j);
    // One reading of the clock serves both date and createdAt, so a record that lacks both gets
    // two equal values.
    DateTime now = DateTime::now();
    // Read ahead of the record because it decides whether the channel is read at all. A missing or
    // unknown name gives entree, so JSON holding only a channel of "mail" keeps that channel.
    TypeMouvement type = json::enumOr(j, "type", TypeMouvement::entree);
    std::optional<std::string> fournisseurCode = json::optString(j, "fournisseurCode");
    // Consulted only when fournisseurCode yields nothing, null included: with F9 here and F1 under
    // fournisseurCode, F1 wins. toJson writes only fournisseurCode, so a code read from this key
    // moves to the other one on the next write.
    if (!fournisseurCode) fournisseurCode = json::optString(j, "fournisseur");
    return MouvementStock{
        .id = json::stringOr(j, "id", ""),
        .type = type,
        .reference = json::stringOr(j, "reference", ""),
        .date = json::dateTolerantOr(j, "date", now),
        .fournisseurCode = fournisseurCode,
        .fournisseurNom = json::optString(j, "fournisseurNom"),
        .fournisseurEmail = json::optString(j, "fournisseurEmail"),
        .canalCommunication = type == TypeMouvement::entree
                                  ? json::optEnum<fournisseurs::CanalCommunication>(j, "canalCommunication")
                                  : std::nullopt,
        .motif = json::optString(j, "motif"),
        .beneficiaire = json::optString(j, "beneficiaire"),
        .magasin = json::optString(j, "magasin"),
        .emplacementSourceId = json::optString(j, "emplacementSourceId"),
        .emplacementSourceNom = json::optString(j, "emplacementSourceNom"),
        .emplacementDestinationId = json::optString(j, "emplacementDestinationId"),
        .emplacementDestinationNom = json::optString(j, "emplacementDestinationNom"),
        .venteId = json::optString(j, "venteId"),
        .commandeId = json::optString(j, "commandeId"),
        .userId = json::optString(j, "userId"),
        .lignes = json::listOf(j, "lignes", &LigneMouvement::fromJson),
        .montantTotal = json::doubleOr(j, "montantTotal", 0),
        .tva = json::doubleOr(j, "tva", 0),
        .montantTTC = json::doubleOr(j, "montantTTC", 0),
        .statut = json::enumOr(j, "statut", StatutDemande::brouillon),
        .notes = json::optString(j, "notes"),
        .createdAt = json::dateTolerantOr(j, "createdAt", now),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
        .numeroBonCommande = json::optString(j, "numeroBonCommande"),
        .dateCommande = json::optDateTolerant(j, "dateCommande"),
        .dateLivraisonPrevue = json::optDateTolerant(j, "dateLivraisonPrevue"),
        .dateLivraisonReelle = json::optDateTolerant(j, "dateLivraisonReelle"),
        .timestampsOperations = mouvementOperationsMap(j, "timestampsOperations"),
        .utilisateursOperations = mouvementOperationsMap(j, "utilisateursOperations"),
        .validePar = json::optString(j, "validePar"),
        .dateValidation = json::optDateTolerant(j, "dateValidation"),
        .refuseePar = json::optString(j, "refuseePar"),
        .motifRefus = json::optString(j, "motifRefus"),
        .livraisons = json::listOf(j, "livraisons", &Livraison::fromJson),
        .prochaineLivraisonPrevue = json::optDateTolerant(j, "prochaineLivraisonPrevue"),
        .soumissionDemandee = json::boolOr(j, "soumissionDemandee", false),
        .dateSoumissionDemandee = json::optDateTolerant(j, "dateSoumissionDemandee"),
        .soumissionConfirmee = json::boolOr(j, "soumissionConfirmee", false),
        .dateSoumissionConfirmee = json::optDateTolerant(j, "dateSoumissionConfirmee"),
        .motifAnnulation = json::optString(j, "motifAnnulation"),
    };
}

}  // namespace tavrin::stocks
