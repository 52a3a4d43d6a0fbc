/*
 * Reads and writes suppliers as JSON, and answers small questions about them such as initials and
 * accepted channels. Reading accepts two generations of documents: the current keys win, and the
 * older channel flags or category key serve only when the current one is absent. Writing uses the
 * current keys alone, so reading an older document and writing it again converts it. Unknown names
 * of channels or payment terms become defaults, while values of the wrong type raise an error.
 */
#include "features/fournisseurs/models/fournisseur.h"

#include <algorithm>

#include "features/clients/models/texte_tiers.h"

namespace tavrin::fournisseurs {

namespace {

// Older documents carry one flag per channel instead of the list.
std::vector<CanalCommunication> fournisseurCanauxFromFlags(const Json& j) {
    // WhatsApp is on unless its flag says otherwise; the other three are off unless set. A
    // document without flags thus gives whatsapp alone, and the result follows the order of these
    // lines, not that of the document: accepteSMS set to true gives whatsapp, then sms.
    std::vector<CanalCommunication> out;
    if (json::boolOr(j, "accepteWhatsApp", true)) out.push_back(CanalCommunication::whatsapp);
    if (json::boolOr(j, "accepteSMS", false)) out.push_back(CanalCommunication::sms);
    if (json::boolOr(j, "accepteMail", false)) out.push_back(CanalCommunication::mail);
    if (json::boolOr(j, "accepteNotification", false)) out.push_back(CanalCommunication::notification);
    return out;
}

}  // namespace

ConditionPaiement conditionPaiementFromString(std::string_view s) {
    // The name is expected, not the label shown on screen: "trenteJours" is recognised, whereas
    // "30 jours" gives comptant.
    return enumFromNameOr(s, ConditionPaiement::comptant);
}

std::vector<CanalCommunication> Fournisseur::canauxFromJson(const Json& list) {
    std::vector<CanalCommunication> out;
    out.reserve(list.size());
    for (const Json& e : list) {
        // The type is tested first because get_ref throws on an element that is not a string. Each
        // element yields exactly one channel, so ["mail","SMS",3,"mail"] gives mail, whatsapp,
        // whatsapp, mail.
        const auto c = e.is_string() ? enumFromName<CanalCommunication>(e.get_ref<const std::string&>())
                                     : std::nullopt;
        out.push_back(c.value_or(CanalCommunication::whatsapp));
    }
    return out;
}

// The caller supplies the update time; no clock is read here.
Fournisseur Fournisseur::copyWith(bool nouvelActif, const DateTime& nouvelUpdatedAt) const {
    Fournisseur f = *this;
    f.actif = nouvelActif;
    f.updatedAt = nouvelUpdatedAt;
    return f;
}

// A field added to the struct must be added both here and in fromJson, or it is lost when a
// supplier is saved and read again.
Json Fournisseur::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["contact"] = json::value(contact);
    j["telephone1"] = json::value(telephone1);
    j["telephone2"] = json::value(telephone2);
    j["email"] = json::value(email);
    j["siteWeb"] = json::value(siteWeb);
    j["adresse"] = json::value(adresse);
    j["ville"] = json::value(ville);
    j["pays"] = json::value(pays);
    j["codePostal"] = json::value(codePostal);
    j["categorieId"] = json::value(categorieId);
    j["conditionPaiement"] = json::value(conditionPaiement);
    j["delaiLivraisonJours"] = json::value(delaiLivraisonJours);
    j["remiseDefaut"] = json::value(remiseDefaut);
    j["numeroCompte"] = json::value(numeroCompte);
    j["banque"] = json::value(banque);
    j["rib"] = json::value(rib);
    j["numeroFiscal"] = json::value(numeroFiscal);
    j["registreCommerce"] = json::value(registreCommerce);
    j["notes"] = json::value(notes);
    j["logo"] = json::value(logo);
    j["actif"] = json::value(actif);
    j["canauxCommunicationAcceptes"] = json::value(canauxCommunicationAcceptes);
    j["totalAchats"] = json::value(totalAchats);
    j["nombreCommandes"] = json::value(nombreCommandes);
    j["derniereCommande"] = json::value(derniereCommande);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    return j;
}

Fournisseur Fournisseur::fromJson(const Json& j) {
    json::requireObject(j);
    Fournisseur f;
    f.id = json::requireString(j, "id");
    f.code = json::requireString(j, "code");
    f.nom = json::requireString(j, "nom");
    f.contact = json::optString(j, "contact");
    f.telephone1 = json::optString(j, "telephone1");
    f.telephone2 = json::optString(j, "telephone2");
    f.email = json::optString(j, "email");
    f.siteWeb = json::optString(j, "siteWeb");
    f.adresse = json::optString(j, "adresse");
    f.ville = json::optString(j, "ville");
    f.pays = json::optString(j, "pays");
    f.codePostal = json::optString(j, "codePostal");
    auto categorie = json::optString(j, "categorieId");
    // The older key is looked at only when categorieId is absent or null. With both present,
    // categorieId wins and the older value is not even checked for its type.
    if (!categorie) categorie = json::optString(j, "categorie");
    f.categorieId = categorie.value_or("autre");
    // A missing term and an unknown word both end as comptant, but a value that is not text, such
    // as 1, raises an error.
    f.conditionPaiement = conditionPaiementFromString(json::stringOr(j, "conditionPaiement", "comptant"));
    // Strict, unlike the category's integers: 7.0 is refused here. The discount below does accept
    // a whole number, so 5 reads as 5.0.
    f.delaiLivraisonJours = json::intOr(j, "delaiLivraisonJours", 0);
    f.remiseDefaut = json::doubleOr(j, "remiseDefaut", 0.0);
    f.numeroCompte = json::optString(j, "numeroCompte");
    f.banque = json::optString(j, "banque");
    f.rib = json::optString(j, "rib");
    f.numeroFiscal = json::optString(j, "numeroFiscal");
    f.registreCommerce = json::optString(j, "registreCommerce");
    f.notes = json::optString(j, "notes");
    f.logo = json::optString(j, "logo");
    f.actif = json::boolOr(j, "actif", true);
    // A list that is present decides alone, even when empty: the supplier then accepts no channel,
    // whatever the older flags say. A text in its place raises an error.
    if (const Json* list = json::detail::listAt(j, "canauxCommunicationAcceptes"))
        f.canauxCommunicationAcceptes = canauxFromJson(*list);
    else
        f.canauxCommunicationAcceptes = fournisseurCanauxFromFlags(j);
    f.totalAchats = json::doubleOr(j, "totalAchats", 0.0);
    f.nombreCommandes = json::intOr(j, "nombreCommandes", 0);
    f.derniereCommande = json::optDate(j, "derniereCommande");
    // Both dates are mandatory, with no fallback to the current time.
    f.createdAt = json::requireDate(j, "createdAt");
    f.updatedAt = json::requireDate(j, "updatedAt");
    f.createdBy = json::stringOr(j, "createdBy", "system");
    f.createdByName = json::optString(j, "createdByName");
    return f;
}

std::string Fournisseur::initiales() const {
    // The pieces are views into nom, so no text is copied while splitting.
    std::vector<std::string_view> pieces;
    std::string_view rest = nom;
    while (!rest.empty()) {
        const auto space = rest.find(' ');
        // Without a further space, find gives npos and substr takes all that is left. For " Acme"
        // the first piece is empty and skipped, and the second is "Acme".
        const std::string_view piece = rest.substr(0, space);
        if (!piece.empty()) pieces.push_back(piece);
        // Leaving here matters: npos + 1 wraps to 0, so remove_prefix would remove nothing and the
        // loop would not end.
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    if (pieces.empty()) return "";
    // The helper counts characters rather than bytes, so "éts" gives "ÉT". A name of one letter
    // gives just that letter.
    if (pieces.size() == 1) return clients::premiersCaracteresMajuscules(pieces[0], 2);
    return clients::premiersCaracteresMajuscules(pieces[0], 1) + clients::premiersCaracteresMajuscules(pieces[1], 1);
}

bool Fournisseur::accepteCanal(CanalCommunication c) const {
    // An empty list accepts nothing, and repeated channels do not change the answer.
    return std::find(canauxCommunicationAcceptes.begin(), canauxCommunicationAcceptes.end(), c) !=
           canauxCommunicationAcceptes.end();
}

}  // namespace tavrin::fournisseurs
