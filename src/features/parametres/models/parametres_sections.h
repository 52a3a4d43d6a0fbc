#pragma once

// The small nested records of the general settings document. Each reader
// gives every missing or null key its fallback, so an empty object reads as a
// complete record; a present value of another JSON type fails the read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace tavrin::parametres {

// A nested record under key: missing or null reads from an empty object (so
// every field takes its fallback); anything but an object fails. Errors carry
// the key as their path ("identite.email").
template <class F>
auto sectionOf(const Json& obj, std::string_view key, F reader) {
    const Json* o = json::detail::objectAt(obj, key);
    try {
        return reader(o != nullptr ? *o : Json::object());
    } catch (const JsonReadError& e) {
        throw e.nestedIn(key);
    }
}

// The name of the platform this build runs on ("linux"), as the device
// settings record it. It is carried along, never compared.
std::string_view runningPlatformName();

struct IdentiteEntreprise {
    std::string raisonSociale{};
    std::string adresse{};
    std::string telephone{};
    std::string email{};
    std::string siteWeb{};
    std::string devisePrincipale = "XAF";
    std::string siretRccm{};
    std::string numeroTVA{};
    std::string codeNafApe{};
    std::string logoPath{};  // empty: no logo

    static IdentiteEntreprise defaut() { return {}; }
    Json toJson() const;
    static IdentiteEntreprise fromJson(const Json& j);
    bool operator==(const IdentiteEntreprise&) const = default;
};

struct InterfaceUtilisateur {
    std::string themeEcranAccueil = "Clair";  // "Clair", "Sombre" or "Auto"
    bool choixPrestatairesVentes = true;
    std::int64_t affichageDecimales = 2;
    bool affichageMarges = true;
    bool multiDevises = false;
    std::string layoutAccueil = "classique";  // "classique", "dashboard" or "compact"

    static InterfaceUtilisateur defaut() { return {}; }
    Json toJson() const;
    static InterfaceUtilisateur fromJson(const Json& j);
    bool operator==(const InterfaceUtilisateur&) const = default;
};

struct ParametresStocks {
    bool gestionStocks = true;
    bool stocksNegatifs = false;
    bool masquageProduitEpuises = false;
    bool miseAJourCommande = true;
    double prixCoefficient = 1.5;
    bool gestionEntrepots = false;

    static ParametresStocks defaut() { return {}; }
    Json toJson() const;
    static ParametresStocks fromJson(const Json& j);
    bool operator==(const ParametresStocks&) const = default;
};

struct ParametresClients {
    std::string compteClientDefaut = "Client Standard";
    bool fichierClients = true;
    bool portefeuillesClients = true;
    bool fidelisation = true;
    bool reclamations = true;
    bool gestionTables = false;
    // Welcome message with "{nom}" and "{code}"; none: the built-in text.
    std::optional<std::string> messageCreationClient{};

    static ParametresClients defaut() { return {}; }
    Json toJson() const;
    static ParametresClients fromJson(const Json& j);
    bool operator==(const ParametresClients&) const = default;
};

struct ParametresRestaurant {
    bool ventesExport = false;
    std::int64_t nombreCouverts = 50;
    bool venteEmporter = true;

    static ParametresRestaurant defaut() { return {}; }
    Json toJson() const;
    static ParametresRestaurant fromJson(const Json& j);
    bool operator==(const ParametresRestaurant&) const = default;
};

struct ParametresMateriel {
    std::string codeAppareil{};
    std::string nomAppareil{};
    std::string os = std::string(runningPlatformName());
    bool tiroirCaisse = false;
    bool journalOuvertures = true;
    bool ecranClient = false;
    bool douchette = false;
    bool badgeuse = false;
    bool caisseSecondaireLAN = false;

    static ParametresMateriel defaut() { return {}; }
    Json toJson() const;
    static ParametresMateriel fromJson(const Json& j);
    bool operator==(const ParametresMateriel&) const = default;
};

struct ParametresSecurite {
    bool verrouillageAutomatique = true;
    std::int64_t delaiVerrouillage = 15;  // minutes
    bool notificationsEmail = false;
    std::string emailNotifications{};

    static ParametresSecurite defaut() { return {}; }
    Json toJson() const;
    static ParametresSecurite fromJson(const Json& j);
    bool operator==(const ParametresSecurite&) const = default;
};

// Numbering of one document kind. The member initialisers are the reading
// fallbacks (no prefix, no yearly reset); a new installation starts from
// ParametresNumerotation::defaut, which differs.
struct ConfigNumerotation {
    std::string prefixe{};
    std::int64_t compteur = 1;
    bool reinitialisationAnnuelle = false;

    Json toJson() const;
    static ConfigNumerotation fromJson(const Json& j);
    bool operator==(const ConfigNumerotation&) const = default;
};

struct ParametresNumerotation {
    ConfigNumerotation factures{};
    ConfigNumerotation tickets{};  // point-of-sale invoices
    ConfigNumerotation avoirs{};
    ConfigNumerotation devis{};

    // "FAC", "TKT", "AVO", "DEV", each from 1 with a yearly reset.
    static ParametresNumerotation defaut();
    Json toJson() const;
    static ParametresNumerotation fromJson(const Json& j);
    bool operator==(const ParametresNumerotation&) const = default;
};

struct ParametresDonneesExport {
    bool generationCartes = true;
    bool generationQR = true;
    bool exportProduits = true;
    bool exportClients = true;

    static ParametresDonneesExport defaut() { return {}; }
    Json toJson() const;
    static ParametresDonneesExport fromJson(const Json& j);
    bool operator==(const ParametresDonneesExport&) const = default;
};

struct TauxChange {
    std::string devise2 = "EUR";
    double tauxDevise2 = 655.957;  // main-currency units per unit of devise2
    std::string devise3 = "USD";
    double tauxDevise3 = 600.0;
    bool afficherDecimales = false;

    static TauxChange defaut() { return {}; }
    Json toJson() const;
    static TauxChange fromJson(const Json& j);
    bool operator==(const TauxChange&) const = default;
};

struct ParametresComptabilite {
    bool comptabiliteActive = true;

    static ParametresComptabilite defaut() { return {}; }
    Json toJson() const;
    static ParametresComptabilite fromJson(const Json& j);
    bool operator==(const ParametresComptabilite&) const = default;
};

}  // namespace tavrin::parametres
