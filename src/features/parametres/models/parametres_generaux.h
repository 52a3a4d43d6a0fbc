#pragma once

#include "features/parametres/models/parametres_commandes_rdv.h"
#include "features/parametres/models/parametres_impression.h"
#include "features/parametres/models/parametres_pointage.h"
#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/models/parametres_ventes.h"
#include "platform/json.h"

namespace tavrin::parametres {

// The general settings document of an installation: fifteen nested records.
// A default-built document holds the settings of a new installation
// (defaut); reading fills every missing key with its reading fallback, which
// differs from those defaults for the numbering and the order types.
struct ParametresGeneraux {
    IdentiteEntreprise identite{};
    InterfaceUtilisateur interfaceUI{};
    ParametresVentes ventes{};
    ParametresStocks stocks{};
    ParametresClients clients{};
    ParametresCommandesRDV commandesRdv{};
    ParametresRestaurant restaurant{};
    ParametresImpression impression{};
    ParametresMateriel materiel{};
    ParametresSecurite securite{};
    ParametresNumerotation numerotation = ParametresNumerotation::defaut();
    ParametresDonneesExport donneesExport{};
    TauxChange tauxChange{};
    ParametresComptabilite comptabilite{};
    ParametresPointage pointage{};

    static ParametresGeneraux defaut();

    // One key per nested record, no "id".
    Json toJson() const;
    // No key is required; a nested record missing or null reads from {}, one
    // that is not an object fails the whole read.
    static ParametresGeneraux fromJson(const Json& j);
    bool operator==(const ParametresGeneraux&) const = default;
};

}  // namespace tavrin::parametres
