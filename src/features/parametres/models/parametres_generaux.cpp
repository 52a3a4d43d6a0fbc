/*
 * Assembles the settings document from its nested records and converts it to and from JSON. Each
 * record builds, writes and reads itself; the functions here only pair a record with its key and
 * pass the work on. The same set of records appears in defaut, toJson and fromJson, so a new
 * record has to be added to all three as well as to the header.
 */
#include "features/parametres/models/parametres_generaux.h"

namespace tavrin::parametres {

// Designated initialisers must follow the member order of the header or the code does not compile.
// A record left out here would still compile and silently take its header initialiser.
ParametresGeneraux ParametresGeneraux::defaut() {
    return {
        .identite = IdentiteEntreprise::defaut(),
        .interfaceUI = InterfaceUtilisateur::defaut(),
        .ventes = ParametresVentes::defaut(),
        .stocks = ParametresStocks::defaut(),
        .clients = ParametresClients::defaut(),
        .commandesRdv = ParametresCommandesRDV::defaut(),
        .restaurant = ParametresRestaurant::defaut(),
        .impression = ParametresImpression::defaut(),
        .materiel = ParametresMateriel::defaut(),
        .securite = ParametresSecurite::defaut(),
        .numerotation = ParametresNumerotation::defaut(),
        .donneesExport = ParametresDonneesExport::defaut(),
        .tauxChange = TauxChange::defaut(),
        .comptabilite = ParametresComptabilite::defaut(),
        .pointage = ParametresPointage::defaut(),
    };
}

Json ParametresGeneraux::toJson() const {
    // Starts from an empty object, so keys that the reader did not recognise are not carried over
    // to the next write.
    Json j = Json::object();
    j["identite"] = identite.toJson();
    j["interfaceUI"] = interfaceUI.toJson();
    j["ventes"] = ventes.toJson();
    j["stocks"] = stocks.toJson();
    j["clients"] = clients.toJson();
    j["commandesRdv"] = commandesRdv.toJson();
    j["restaurant"] = restaurant.toJson();
    j["impression"] = impression.toJson();
    j["materiel"] = materiel.toJson();
    j["securite"] = securite.toJson();
    j["numerotation"] = numerotation.toJson();
    j["donneesExport"] = donneesExport.toJson();
    j["tauxChange"] = tauxChange.toJson();
    j["comptabilite"] = comptabilite.toJson();
    j["pointage"] = pointage.toJson();
    return j;
}

ParametresGeneraux ParametresGeneraux::fromJson(const Json& j) {
    // Refuses an array or a text at the top level before any record is looked up.
    json::requireObject(j);
    // A missing or null record is read from {} by its own reader, so it gets reading fallbacks,
    // not the values of defaut. For the numbering this means an empty prefix where defaut has
    // "FAC". Braced initialisers run in order, so when several records are bad, the first one
    // listed here is the one reported.
    return {
        .identite = sectionOf(j, "identite", &IdentiteEntreprise::fromJson),
        .interfaceUI = sectionOf(j, "interfaceUI", &InterfaceUtilisateur::fromJson),
        .ventes = sectionOf(j, "ventes", &ParametresVentes::fromJson),
        .stocks = sectionOf(j, "stocks", &ParametresStocks::fromJson),
        .clients = sectionOf(j, "clients", &ParametresClients::fromJson),
        .commandesRdv = sectionOf(j, "commandesRdv", &ParametresCommandesRDV::fromJson),
        .restaurant = sectionOf(j, "restaurant", &ParametresRestaurant::fromJson),
        .impression = sectionOf(j, "impression", &ParametresImpression::fromJson),
        .materiel = sectionOf(j, "materiel", &ParametresMateriel::fromJson),
        .securite = sectionOf(j, "securite", &ParametresSecurite::fromJson),
        .numerotation = sectionOf(j, "numerotation", &ParametresNumerotation::fromJson),
        .donneesExport = sectionOf(j, "donneesExport", &ParametresDonneesExport::fromJson),
        .tauxChange = sectionOf(j, "tauxChange", &TauxChange::fromJson),
        .comptabilite = sectionOf(j, "comptabilite", &ParametresComptabilite::fromJson),
        .pointage = sectionOf(j, "pointage", &ParametresPointage::fromJson),
    };
}

}  // namespace tavrin::parametres
