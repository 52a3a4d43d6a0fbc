#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// The local database service's operations on clients (the client records,
// which are the truth, and the contact cards that stand for them in the
// party pickers), client groups, custom fields, payer organisations and
// their coverage rules, suppliers and their categories, client account
// movements and the restaurant tables; IsarDatabaseService inherits them.
class IsarClientsOperations {
public:
    // --- client records
    Subscription watchClients(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // By nom.
    std::vector<clients::Client> getClientsModel();
    std::int64_t countClients();
    std::optional<clients::Client> getClientModelById(const std::string& id);
    std::vector<clients::Client> getClientsByGroupeId(const std::string& groupeId);
    void addClientModel(const clients::Client& c);
    void updateClientModel(const clients::Client& c);
    void deleteClientModel(const std::string& id);

    // --- contact cards (a deleted card stays stored, unseen, until the cloud has its deletion)
    Subscription watchContacts(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<clients::Contact> getContacts();
    std::int64_t countContacts();
    std::vector<clients::Contact> getClientsContacts();
    std::optional<clients::Contact> getContactById(const std::string& id);
    void addContact(const clients::Contact& c);
    void updateContact(const clients::Contact& c);
    void deleteContact(const std::string& id);

    // --- the two stores together
    // The active clients as cards, by nom: the cards flagged as clients and
    // every client record as a card, a record winning over a card of its id.
    std::vector<clients::Contact> getClients();
    // The record of that id as a card, else the card of that id.
    std::optional<clients::Contact> getClientById(const std::string& id);
    // The record goes and its card is marked deleted.
    void deleteClient(const std::string& id);
    // Stores a whole list of records at once, without change events; only
    // the records that differ from their stored form are rewritten (and
    // marked for the cloud), the others keep their rows.
    void saveClientsModelsBatch(const std::vector<clients::Client>& list);
    // "CLI_" and at least four digits, one above the largest stored
    // "CLI_<digits>" code (on a client machine, the server's form).
    std::string generateClientCodeModel();
    // Counts: "total", "actifs", "abonnes", "fideles", "sans_groupe" and one
    // "groupe_<id>" per group.
    std::map<std::string, std::int64_t> getClientsStats();

    // --- client groups
    Subscription watchGroupes(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<clients::Groupe> getGroupes();
    std::int64_t countGroupes();
    void addGroupe(const clients::Groupe& g);
    void updateGroupe(const clients::Groupe& g);
    void deleteGroupe(const std::string& id);

    // --- custom client fields
    Subscription watchChampsPersonnalises(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<clients::ChampPersonnalise> getChampsPersonnalises();
    std::int64_t countChampsPersonnalises();
    void addChampPersonnalise(const clients::ChampPersonnalise& c);
    void deleteChampPersonnalise(const std::string& id);

    // --- payer organisations and their coverage rules
    Subscription watchTiersPayants(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<clients::TiersPayant> getTiersPayants();
    std::int64_t countTiersPayants();
    std::optional<clients::TiersPayant> getTiersPayantById(const std::string& id);
    void addTiersPayant(const clients::TiersPayant& t);
    void updateTiersPayant(const clients::TiersPayant& t);
    void deleteTiersPayant(const std::string& id);

    Subscription watchReglesCouverture(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // The rules of that organisation, in storage order.
    std::vector<clients::RegleCouverture> getReglesCouverture(const std::string& tiersPayantId);
    // Every organisation's rules, for the LAN server; refused on a client machine.
    std::vector<clients::RegleCouverture> getAllReglesCouverture();
    void addRegleCouverture(const clients::RegleCouverture& r);
    void updateRegleCouverture(const clients::RegleCouverture& r);
    void deleteRegleCouverture(const std::string& id);

    // --- suppliers and their categories
    Subscription watchFournisseurs(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<fournisseurs::Fournisseur> getFournisseurs();
    std::int64_t countFournisseurs();
    std::optional<fournisseurs::Fournisseur> getFournisseurById(const std::string& id);
    void addFournisseur(const fournisseurs::Fournisseur& f);
    void updateFournisseur(const fournisseurs::Fournisseur& f);
    void deleteFournisseur(const std::string& id);

    Subscription watchCategoriesFournisseurs(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<fournisseurs::CategorieFournisseurModel> getCategoriesFournisseurs();
    std::int64_t countCategoriesFournisseurs();
    std::optional<fournisseurs::CategorieFournisseurModel> getCategorieFournisseurById(const std::string& id);
    void addCategorieFournisseur(const fournisseurs::CategorieFournisseurModel& c);
    void updateCategorieFournisseur(const fournisseurs::CategorieFournisseurModel& c);
    void deleteCategorieFournisseur(const std::string& id);

    // --- client account movements
    // For the LAN server, which serves the movements document.
    Subscription watchMouvementsCompteClient(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // That client's movements, newest first.
    std::vector<clients::MouvementCompteClient> getMouvementsCompteClient(const std::string& clientId);
    // Every client's movements, newest first, for the LAN server; refused on a client machine.
    std::vector<clients::MouvementCompteClient> getAllMouvementsCompteClient();
    void deleteMouvementCompteClient(const std::string& id);
    // Stores the movement with the client's balance after it, and the new
    // balance on the client, in one transaction; returns the stored movement.
    // A movement already stored is returned as stored, with no second
    // effect; a pulled movement is stored as pulled (its client brings its
    // own balance).
    clients::MouvementCompteClient enregistrerMouvement(const clients::MouvementCompteClient& m);

    // --- restaurant tables (one settings row holding the whole list)
    std::vector<clients::TableSalle> getTablesSalle();
    std::int64_t countTablesSalle();
    void saveTablesSalle(const std::vector<clients::TableSalle>& tables);
    // Replace the table of the same id in place, else append.
    void addTableSalle(const clients::TableSalle& t);
    void updateTableSalle(const clients::TableSalle& t);
    void deleteTableSalle(const std::string& id);

protected:
    IsarClientsOperations() = default;
    ~IsarClientsOperations() = default;

private:
    IsarDatabaseService& service();
    void putTableSalle(const clients::TableSalle& t, std::string_view operation);
};

}  // namespace tavrin
