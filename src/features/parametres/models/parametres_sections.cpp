/*
 * Converts the individual settings sections to and from JSON and names the platform the program
 * was built for. Each section has a writer that emits its keys in a fixed order and a reader that
 * accepts an object with any of them missing. The numbering section is composed of four smaller
 * records and delegates to their own conversions. A key name is spelled once in the writer and
 * once in the reader, so a rename must touch both: otherwise the stored value is silently replaced
 * by the fallback on the next read.
 */
#include "features/parametres/models/parametres_sections.h"

namespace tavrin::parametres {

// Decided when the program is compiled, not by a query at run time. The view refers to a string
// literal, which lives as long as the program, so callers may keep it without copying.
std::string_view runningPlatformName() {
#if defined(__APPLE__)
    return "macos";
#elif defined(_WIN32)
    // _WIN32 is defined for 64-bit Windows targets as well, so this branch covers both.
    return "windows";
#else
    // The catch-all branch: any target that is neither Apple nor Windows reports this name.
    return "linux";
#endif
}

// Every reader starts from a record built with its member initialisers, which
// are the reading fallbacks, and replaces each field that the object holds.

Json IdentiteEntreprise::toJson() const {
    // Empty texts are written like any others, so the object has the same ten keys for every
    // company.
    Json j = Json::object();
    j["raisonSociale"] = raisonSociale;
    j["adresse"] = adresse;
    j["telephone"] = telephone;
    j["email"] = email;
    j["siteWeb"] = siteWeb;
    j["devisePrincipale"] = devisePrincipale;
    j["siretRccm"] = siretRccm;
    j["numeroTVA"] = numeroTVA;
    j["codeNafApe"] = codeNafApe;
    j["logoPath"] = logoPath;
    return j;
}

// A key of the wrong type is not treated like a missing one: the typed json helpers are the same
// as in the module reader, where a mismatch throws.
IdentiteEntreprise IdentiteEntreprise::fromJson(const Json& j) {
    json::requireObject(j);
    IdentiteEntreprise r;
    r.raisonSociale = json::stringOr(j, "raisonSociale", r.raisonSociale);
    r.adresse = json::stringOr(j, "adresse", r.adresse);
    // Read as text, like the registration and tax numbers below, so leading zeros and a plus sign
    // survive; a stored JSON number does not fit this field.
    r.telephone = json::stringOr(j, "telephone", r.telephone);
    r.email = json::stringOr(j, "email", r.email);
    r.siteWeb = json::stringOr(j, "siteWeb", r.siteWeb);
    r.devisePrincipale = json::stringOr(j, "devisePrincipale", r.devisePrincipale);
    r.siretRccm = json::stringOr(j, "siretRccm", r.siretRccm);
    r.numeroTVA = json::stringOr(j, "numeroTVA", r.numeroTVA);
    r.codeNafApe = json::stringOr(j, "codeNafApe", r.codeNafApe);
    // Only the path is handled here; the picture itself is neither opened nor checked for
    // existence.
    r.logoPath = json::stringOr(j, "logoPath", r.logoPath);
    return r;
}

// Mixes texts, flags and one integer; the types here must match the typed helpers in the reader
// below.
Json InterfaceUtilisateur::toJson() const {
    Json j = Json::object();
    j["themeEcranAccueil"] = themeEcranAccueil;
    j["choixPrestatairesVentes"] = choixPrestatairesVentes;
    j["affichageDecimales"] = affichageDecimales;
    j["affichageMarges"] = affichageMarges;
    j["multiDevises"] = multiDevises;
    j["layoutAccueil"] = layoutAccueil;
    return j;
}

InterfaceUtilisateur InterfaceUtilisateur::fromJson(const Json& j) {
    json::requireObject(j);
    InterfaceUtilisateur r;
    r.themeEcranAccueil = json::stringOr(j, "themeEcranAccueil", r.themeEcranAccueil);
    r.choixPrestatairesVentes = json::boolOr(j, "choixPrestatairesVentes", r.choixPrestatairesVentes);
    // An integer, unlike the similarly named flag "afficherDecimales" of TauxChange. The value is
    // taken as stored, without a range check, so code that formats amounts cannot assume a limit
    // from here.
    r.affichageDecimales = json::intOr(j, "affichageDecimales", r.affichageDecimales);
    r.affichageMarges = json::boolOr(j, "affichageMarges", r.affichageMarges);
    r.multiDevises = json::boolOr(j, "multiDevises", r.multiDevises);
    r.layoutAccueil = json::stringOr(j, "layoutAccueil", r.layoutAccueil);
    return r;
}

Json ParametresStocks::toJson() const {
    Json j = Json::object();
    j["gestionStocks"] = gestionStocks;
    j["stocksNegatifs"] = stocksNegatifs;
    j["masquageProduitEpuises"] = masquageProduitEpuises;
    j["miseAJourCommande"] = miseAJourCommande;
    // The coefficient goes through json::value, as the exchange rates further down do, while
    // flags, integers and texts are assigned directly. Keep to that form when adding another
    // floating-point field.
    j["prixCoefficient"] = json::value(prixCoefficient);
    j["gestionEntrepots"] = gestionEntrepots;
    return j;
}

// Each flag is read independently: switching "gestionStocks" off does not reset the other stock
// settings, which keep their stored values.
ParametresStocks ParametresStocks::fromJson(const Json& j) {
    json::requireObject(j);
    ParametresStocks r;
    r.gestionStocks = json::boolOr(j, "gestionStocks", r.gestionStocks);
    r.stocksNegatifs = json::boolOr(j, "stocksNegatifs", r.stocksNegatifs);
    r.masquageProduitEpuises = json::boolOr(j, "masquageProduitEpuises", r.masquageProduitEpuises);
    r.miseAJourCommande = json::boolOr(j, "miseAJourCommande", r.miseAJourCommande);
    r.prixCoefficient = json::doubleOr(j, "prixCoefficient", r.prixCoefficient);
    r.gestionEntrepots = json::boolOr(j, "gestionEntrepots", r.gestionEntrepots);
    return r;
}

Json ParametresClients::toJson() const {
    Json j = Json::object();
    j["compteClientDefaut"] = compteClientDefaut;
    j["fichierClients"] = fichierClients;
    j["portefeuillesClients"] = portefeuillesClients;
    j["fidelisation"] = fidelisation;
    j["reclamations"] = reclamations;
    j["gestionTables"] = gestionTables;
    // The message is optional, so it is converted with json::value instead of being assigned like
    // the flags above.
    j["messageCreationClient"] = json::value(messageCreationClient);
    return j;
}

ParametresClients ParametresClients::fromJson(const Json& j) {
    json::requireObject(j);
    ParametresClients r;
    r.compteClientDefaut = json::stringOr(j, "compteClientDefaut", r.compteClientDefaut);
    r.fichierClients = json::boolOr(j, "fichierClients", r.fichierClients);
    r.portefeuillesClients = json::boolOr(j, "portefeuillesClients", r.portefeuillesClients);
    r.fidelisation = json::boolOr(j, "fidelisation", r.fidelisation);
    r.reclamations = json::boolOr(j, "reclamations", r.reclamations);
    r.gestionTables = json::boolOr(j, "gestionTables", r.gestionTables);
    // The exception among these fields: the result of optString is assigned whatever it is, so no
    // initialiser acts as a fallback. A missing key leaves the message without a value, which
    // stays distinct from an empty text.
    r.messageCreationClient = json::optString(j, "messageCreationClient");
    return r;
}

// Three independent values; the number of covers is written even when the flags are off.
Json ParametresRestaurant::toJson() const {
    Json j = Json::object();
    j["ventesExport"] = ventesExport;
    j["nombreCouverts"] = nombreCouverts;
    j["venteEmporter"] = venteEmporter;
    return j;
}

ParametresRestaurant ParametresRestaurant::fromJson(const Json& j) {
    json::requireObject(j);
    ParametresRestaurant r;
    r.ventesExport = json::boolOr(j, "ventesExport", r.ventesExport);
    // The one integer of this section; the two other fields are flags.
    r.nombreCouverts = json::intOr(j, "nombreCouverts", r.nombreCouverts);
    r.venteEmporter = json::boolOr(j, "venteEmporter", r.venteEmporter);
    return r;
}

Json ParametresMateriel::toJson() const {
    Json j = Json::object();
    j["codeAppareil"] = codeAppareil;
    j["nomAppareil"] = nomAppareil;
    // Written from the record and not from runningPlatformName(), so saving a document that was
    // read on another platform does not rewrite its origin.
    j["os"] = os;
    j["tiroirCaisse"] = tiroirCaisse;
    j["journalOuvertures"] = journalOuvertures;
    j["ecranClient"] = ecranClient;
    j["douchette"] = douchette;
    j["badgeuse"] = badgeuse;
    j["caisseSecondaireLAN"] = caisseSecondaireLAN;
    return j;
}

// Reads what the document says about the device and its peripherals; no hardware is probed here,
// so a flag set to true does not show that the peripheral is connected.
ParametresMateriel ParametresMateriel::fromJson(const Json& j) {
    json::requireObject(j);
    ParametresMateriel r;
    r.codeAppareil = json::stringOr(j, "codeAppareil", r.codeAppareil);
    r.nomAppareil = json::stringOr(j, "nomAppareil", r.nomAppareil);
    // Whatever platform wrote the document is kept as written.
    r.os = json::stringOr(j, "os", r.os);
    r.tiroirCaisse = json::boolOr(j, "tiroirCaisse", r.tiroirCaisse);
    r.journalOuvertures = json::boolOr(j, "journalOuvertures", r.journalOuvertures);
    r.ecranClient = json::boolOr(j, "ecranClient", r.ecranClient);
    r.douchette = json::boolOr(j, "douchette", r.douchette);
    r.badgeuse = json::boolOr(j, "badgeuse", r.badgeuse);
    r.caisseSecondaireLAN = json::boolOr(j, "caisseSecondaireLAN", r.caisseSecondaireLAN);
    return r;
}

Json ParametresSecurite::toJson() const {
    Json j = Json::object();
    j["verrouillageAutomatique"] = verrouillageAutomatique;
    j["delaiVerrouillage"] = delaiVerrouillage;
    // Easily confused with the next key: "notificationsEmail" is the flag, "emailNotifications" is
    // a text. Swapping the two names would make the reader ask for the wrong type.
    j["notificationsEmail"] = notificationsEmail;
    j["emailNotifications"] = emailNotifications;
    return j;
}

// The delay is read even when automatic locking is off, so switching it off and on again keeps the
// chosen value.
ParametresSecurite ParametresSecurite::fromJson(const Json& j) {
    json::requireObject(j);
    ParametresSecurite r;
    r.verrouillageAutomatique = json::boolOr(j, "verrouillageAutomatique", r.verrouillageAutomatique);
    r.delaiVerrouillage = json::intOr(j, "delaiVerrouillage", r.delaiVerrouillage);
    r.notificationsEmail = json::boolOr(j, "notificationsEmail", r.notificationsEmail);
    r.emailNotifications = json::stringOr(j, "emailNotifications", r.emailNotifications);
    return r;
}

// One numbering series. The counter is written as it stands; saving does not advance it.
Json ConfigNumerotation::toJson() const {
    Json j = Json::object();
    j["prefixe"] = prefixe;
    j["compteur"] = compteur;
    j["reinitialisationAnnuelle"] = reinitialisationAnnuelle;
    return j;
}

// Does not know which kind of document it reads for, so its fallbacks are the same for the four
// series. A stored "factures" section without "prefixe" takes the initialiser of
// ConfigNumerotation and not the "FAC" set in ParametresNumerotation::defaut().
ConfigNumerotation ConfigNumerotation::fromJson(const Json& j) {
    json::requireObject(j);
    ConfigNumerotation r;
    r.prefixe = json::stringOr(j, "prefixe", r.prefixe);
    r.compteur = json::intOr(j, "compteur", r.compteur);
    // Only the setting is restored; no year is compared and no counter is reset while reading.
    r.reinitialisationAnnuelle = json::boolOr(j, "reinitialisationAnnuelle", r.reinitialisationAnnuelle);
    return r;
}

// The four series share the same start, counter 1 with yearly reset, and differ only in their
// prefix. The counters are separate: numbering an invoice leaves the one for tickets unchanged.
ParametresNumerotation ParametresNumerotation::defaut() {
    return {
        .factures = {.prefixe = "FAC", .compteur = 1, .reinitialisationAnnuelle = true},
        .tickets = {.prefixe = "TKT", .compteur = 1, .reinitialisationAnnuelle = true},
        .avoirs = {.prefixe = "AVO", .compteur = 1, .reinitialisationAnnuelle = true},
        .devis = {.prefixe = "DEV", .compteur = 1, .reinitialisationAnnuelle = true},
    };
}

// Each series becomes a nested object under its own key, for example "devis" holding prefix "DEV",
// counter 1 and the reset flag.
Json ParametresNumerotation::toJson() const {
    Json j = Json::object();
    j["factures"] = factures.toJson();
    j["tickets"] = tickets.toJson();
    j["avoirs"] = avoirs.toJson();
    j["devis"] = devis.toJson();
    return j;
}

// Differs from the other readers here: no record is filled field by field, each member comes
// straight from its own section. The designated initialisers must keep the declaration order of
// the struct. A new series needs a line here, one in toJson and one in defaut().
ParametresNumerotation ParametresNumerotation::fromJson(const Json& j) {
    json::requireObject(j);
    return {
        .factures = sectionOf(j, "factures", &ConfigNumerotation::fromJson),
        .tickets = sectionOf(j, "tickets", &ConfigNumerotation::fromJson),
        .avoirs = sectionOf(j, "avoirs", &ConfigNumerotation::fromJson),
        .devis = sectionOf(j, "devis", &ConfigNumerotation::fromJson),
    };
}

// Four independent flags. They are stored as settings only; writing them starts no export and
// generates no card or code.
Json ParametresDonneesExport::toJson() const {
    Json j = Json::object();
    j["generationCartes"] = generationCartes;
    j["generationQR"] = generationQR;
    j["exportProduits"] = exportProduits;
    j["exportClients"] = exportClients;
    return j;
}

ParametresDonneesExport ParametresDonneesExport::fromJson(const Json& j) {
    json::requireObject(j);
    ParametresDonneesExport r;
    r.generationCartes = json::boolOr(j, "generationCartes", r.generationCartes);
    r.generationQR = json::boolOr(j, "generationQR", r.generationQR);
    r.exportProduits = json::boolOr(j, "exportProduits", r.exportProduits);
    r.exportClients = json::boolOr(j, "exportClients", r.exportClients);
    return r;
}

// Two secondary currencies, each stored as a code next to its rate, plus one display flag that
// applies to both.
Json TauxChange::toJson() const {
    Json j = Json::object();
    j["devise2"] = devise2;
    j["tauxDevise2"] = json::value(tauxDevise2);
    j["devise3"] = devise3;
    j["tauxDevise3"] = json::value(tauxDevise3);
    j["afficherDecimales"] = afficherDecimales;
    return j;
}

// The code and the rate are read separately, so a document holding "devise2" without "tauxDevise2"
// combines the stored currency with the fallback rate. Whoever changes a currency should write
// both keys.
TauxChange TauxChange::fromJson(const Json& j) {
    json::requireObject(j);
    TauxChange r;
    r.devise2 = json::stringOr(j, "devise2", r.devise2);
    r.tauxDevise2 = json::doubleOr(j, "tauxDevise2", r.tauxDevise2);
    r.devise3 = json::stringOr(j, "devise3", r.devise3);
    r.tauxDevise3 = json::doubleOr(j, "tauxDevise3", r.tauxDevise3);
    r.afficherDecimales = json::boolOr(j, "afficherDecimales", r.afficherDecimales);
    return r;
}

// A section with a single flag still gets its own object, so further keys can be added without
// changing the shape of the document.
Json ParametresComptabilite::toJson() const {
    Json j = Json::object();
    j["comptabiliteActive"] = comptabiliteActive;
    return j;
}

ParametresComptabilite ParametresComptabilite::fromJson(const Json& j) {
    json::requireObject(j);
    ParametresComptabilite r;
    // An empty object is accepted and gives the initialiser's value; a document written before a
    // key was introduced therefore still loads.
    r.comptabiliteActive = json::boolOr(j, "comptabiliteActive", r.comptabiliteActive);
    return r;
}

}  // namespace tavrin::parametres
