#pragma once

#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::parametres {

// How tickets, A4 documents, preparation tickets and entry passes are printed.
// The reader still understands the older single "formatA4" flag and single
// "imprimanteParDefaut" printer, and the writer still writes both so that
// older installations on the same network keep reading the document.
struct ParametresImpression {
    std::optional<std::string> logoPath{};  // used when the company has no logo
    std::string enTeteTicket{};
    std::string mentions = "Merci de votre visite";
    std::string piedPage{};
    bool impressionConditionnelle = true;  // print after each sale
    bool factureElectronique = false;
    bool formatTicketActif = true;
    bool formatA4Actif = false;
    std::string formatImpression = "ticket";  // "ticket" or "a4"
    std::string imprimanteTicketParDefaut = "demander";  // "demander": ask each time
    std::string imprimanteA4ParDefaut = "demander";
    bool codesBarres = true;
    bool apercu = true;
    bool doubleExemplaire = false;
    bool bonsPreparation = true;
    bool impressionParZones = false;
    bool bonService = false;
    bool impressionPass = false;
    std::string titrePass = "PASS D'ENTREE";
    bool passParQuantite = false;
    std::string nbPass{};  // printed after "N.B. " when not empty
    std::string mentionsPass{};

    static ParametresImpression defaut() { return {}; }
    // 24 keys, with the legacy "imprimanteParDefaut" (the ticket printer) and
    // "formatA4" (formatImpression is "a4").
    Json toJson() const;
    static ParametresImpression fromJson(const Json& j);
    bool operator==(const ParametresImpression&) const = default;
};

}  // namespace tavrin::parametres
