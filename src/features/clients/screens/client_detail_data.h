#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/clients/screens/client_detail_transactions.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/crm/models/activite.h"
#include "features/devis/models/devis.h"
#include "features/facturation/models/facture.h"
#include "features/messagerie/models/campagne.h"
#include "features/ventes/models/vente.h"

namespace tavrin {
class DataRepository;
}
namespace tavrin::crm {
class ActiviteService;
}
namespace tavrin::facturation {
class FacturationService;
}
namespace tavrin::devis {
class DevisService;
}

namespace tavrin::clients {

// What the client file reads and writes through; each null is the
// process-wide one.
struct ClientDetailServices {
    ClientScreensServices clients{};  // the form, the deposit, users, the local database, the refresh counter
    DataRepository* repository = nullptr;  // sales, campaigns, groups, payers, messages
    crm::ActiviteService* activites = nullptr;
    facturation::FacturationService* facturation = nullptr;
    devis::DevisService* devis = nullptr;

    DataRepository& repo() const;
    crm::ActiviteService& activiteService() const;
    facturation::FacturationService& facturationService() const;
    devis::DevisService& devisService() const;
};

// Everything the tabs of the client file show, as one load leaves it.
struct ClientDetailData {
    std::vector<ventes::Vente> ventes;          // newest first
    std::vector<facturation::Facture> factures;  // newest first
    std::vector<devis::Devis> devis;            // newest first
    std::vector<Transaction> transactions;      // newest first
    std::vector<MouvementCompteClient> mouvements;  // newest first
    std::vector<crm::Activite> activites;       // the client's, latest start first
    std::vector<messagerie::Campagne> campagnes;  // every campaign
    std::optional<Client> freshClient;
    std::optional<std::string> groupeNom;
    std::optional<std::string> tiersPayantNom;
};

// The reads of one load, in order, into `data` (which keeps the group and
// payer names when the client has none to look up). Raises at the first
// failing read, leaving in `data` what was read before it.
void clientDetailLoad(const ClientDetailServices& services, const Client& client, ClientDetailData& data);

}  // namespace tavrin::clients
