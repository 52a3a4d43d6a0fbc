#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/models/contact.h"
#include "features/clients/models/groupe.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/table_salle.h"
#include "features/clients/models/tiers_payant.h"
#include "features/fournisseurs/models/categorie_fournisseur.h"
#include "features/fournisseurs/models/fournisseur.h"

namespace tavrin {

// What the local database service forwards to the data repository on a
// client machine for clients and contact cards, client groups, custom
// fields, payer organisations and their coverage rules, suppliers and their
// categories, client account movements and the restaurant tables.
class DataRepositoryClients {
public:
    virtual ~DataRepositoryClients() = default;

    // The client records of the server.
    virtual std::vector<clients::Client> getClients() = 0;
    virtual void addClient(const clients::Client& c) = 0;
    virtual void updateClient(const clients::Client& c) = 0;
    virtual void deleteClient(const std::string& id) = 0;
    // "CLI" and six digits: the next number of the shared client-code
    // counter, which starts past the largest "CLI<digits>" code stored. The
    // list is not needed for the number; a lost connection raises.
    virtual std::string generateClientCode(const std::optional<std::vector<clients::Client>>& clients) = 0;

    virtual std::vector<clients::Contact> getContacts() = 0;
    virtual void addContact(const clients::Contact& c) = 0;
    virtual void updateContact(const clients::Contact& c) = 0;
    virtual void deleteContact(const std::string& id) = 0;

    virtual std::vector<clients::Groupe> getGroupes() = 0;
    virtual void addGroupe(const clients::Groupe& g) = 0;
    virtual void updateGroupe(const clients::Groupe& g) = 0;
    virtual void deleteGroupe(const std::string& id) = 0;

    virtual std::vector<clients::ChampPersonnalise> getChampsPersonnalises() = 0;
    virtual void addChampPersonnalise(const clients::ChampPersonnalise& c) = 0;
    virtual void deleteChampPersonnalise(const std::string& id) = 0;

    virtual std::vector<clients::TiersPayant> getTiersPayants() = 0;
    virtual void addTiersPayant(const clients::TiersPayant& t) = 0;
    virtual void updateTiersPayant(const clients::TiersPayant& t) = 0;
    virtual void deleteTiersPayant(const std::string& id) = 0;

    // Only the rules of that organisation when one is given.
    virtual std::vector<clients::RegleCouverture> getReglesCouverture(
        const std::optional<std::string>& tiersPayantId) = 0;
    virtual void addRegleCouverture(const clients::RegleCouverture& r) = 0;
    virtual void updateRegleCouverture(const clients::RegleCouverture& r) = 0;
    virtual void deleteRegleCouverture(const std::string& id) = 0;

    virtual std::vector<fournisseurs::Fournisseur> getFournisseurs() = 0;
    virtual void addFournisseur(const fournisseurs::Fournisseur& f) = 0;
    virtual void updateFournisseur(const fournisseurs::Fournisseur& f) = 0;
    virtual void deleteFournisseur(const std::string& id) = 0;
    // Drops any held copy of the supplier list, after a write that went
    // around the repository (the server machine's own database).
    virtual void forgetFournisseurs() {}

    virtual std::vector<fournisseurs::CategorieFournisseurModel> getCategoriesFournisseurs() = 0;
    // Replaces the category with the same id or appends it.
    virtual void saveCategorieFournisseur(const fournisseurs::CategorieFournisseurModel& c) = 0;
    virtual void deleteCategorieFournisseur(const std::string& id) = 0;

    // That client's movements, newest createdAt first.
    virtual std::vector<clients::MouvementCompteClient> getMouvementsCompteClient(const std::string& clientId) = 0;
    virtual void deleteMouvementCompteClient(const std::string& id) = 0;
    // Stores the movement on the server as given (no balance is computed) and returns it.
    virtual clients::MouvementCompteClient enregistrerMouvement(const clients::MouvementCompteClient& m) = 0;

    virtual std::vector<clients::TableSalle> getTablesSalle() = 0;
    virtual void saveTablesSalle(const std::vector<clients::TableSalle>& tables) = 0;
};

}  // namespace tavrin
