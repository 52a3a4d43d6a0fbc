#pragma once

#include "core/repository/data_repository_channels.h"
#include "core/repository/data_repository_clients.h"
#include "core/repository/data_repository_core.h"

namespace tavrin {

// Clients and contact cards, client groups, custom fields, payer
// organisations and their coverage rules, suppliers and their categories,
// client account movements and the restaurant tables over the server's
// collection documents. Clients and contacts take the local database when
// it is open (the server machine). When channels are given, the client
// writes publish the list they saved, and the group, custom-field and
// supplier writes the list as read after the save.
class LanClientsOperations : public virtual DataRepositoryClients {
public:
    explicit LanClientsOperations(DataRepositoryCore& core, DataRepositoryChannels* channels = nullptr)
        : core_(core), channels_(channels) {}

    std::vector<clients::Client> getClients() override;
    void addClient(const clients::Client& c) override;
    void updateClient(const clients::Client& c) override;
    void deleteClient(const std::string& id) override;
    std::string generateClientCode(const std::optional<std::vector<clients::Client>>& clients) override;
    // The client import: all of them in one save, appended as given; on the
    // server machine also stored in the local database at once.
    void addClients(const std::vector<clients::Client>& list);

    std::vector<clients::Contact> getContacts() override;
    void addContact(const clients::Contact& c) override;
    void updateContact(const clients::Contact& c) override;
    void deleteContact(const std::string& id) override;

    std::vector<clients::Groupe> getGroupes() override;
    // Writes the list whole over the repository's copy of the document: a
    // copy another machine has changed since raises "Erreur serveur: 409".
    void saveGroupes(const std::vector<clients::Groupe>& groupes);
    void addGroupe(const clients::Groupe& g) override;
    void updateGroupe(const clients::Groupe& g) override;
    void deleteGroupe(const std::string& id) override;

    std::vector<clients::ChampPersonnalise> getChampsPersonnalises() override;
    void saveChampsPersonnalises(const std::vector<clients::ChampPersonnalise>& champs);
    void addChampPersonnalise(const clients::ChampPersonnalise& c) override;
    void deleteChampPersonnalise(const std::string& id) override;

    std::vector<clients::TiersPayant> getTiersPayants() override;
    void addTiersPayant(const clients::TiersPayant& t) override;
    void updateTiersPayant(const clients::TiersPayant& t) override;
    void deleteTiersPayant(const std::string& id) override;

    std::vector<clients::RegleCouverture> getReglesCouverture(const std::optional<std::string>& tiersPayantId) override;
    void addRegleCouverture(const clients::RegleCouverture& r) override;
    void updateRegleCouverture(const clients::RegleCouverture& r) override;
    void deleteRegleCouverture(const std::string& id) override;

    std::vector<fournisseurs::Fournisseur> getFournisseurs() override;
    void addFournisseur(const fournisseurs::Fournisseur& f) override;
    void updateFournisseur(const fournisseurs::Fournisseur& f) override;
    void deleteFournisseur(const std::string& id) override;
    void forgetFournisseurs() override;

    std::vector<fournisseurs::CategorieFournisseurModel> getCategoriesFournisseurs() override;
    void saveCategorieFournisseur(const fournisseurs::CategorieFournisseurModel& c) override;
    void deleteCategorieFournisseur(const std::string& id) override;

    std::vector<clients::MouvementCompteClient> getMouvementsCompteClient(const std::string& clientId) override;
    void deleteMouvementCompteClient(const std::string& id) override;
    clients::MouvementCompteClient enregistrerMouvement(const clients::MouvementCompteClient& m) override;

    std::vector<clients::TableSalle> getTablesSalle() override;
    void saveTablesSalle(const std::vector<clients::TableSalle>& tables) override;

    // The counter of the "facturation" sequences that numbers client codes.
    static constexpr const char* kClientCodeCounter = "CLI";
    // "CLI" and the highest number found after "CLI" in the codes, plus one,
    // padded to six digits.
    static std::string nextClientCode(const std::vector<clients::Client>& clients);

private:
    // Changes the clients document, on its list without duplicate ids, and
    // publishes the list saved.
    void modifyClients(const std::function<void(std::vector<clients::Client>&)>& change);
    void publishGroupes();
    void publishChamps();
    void publishFournisseurs();

    DataRepositoryCore& core_;
    DataRepositoryChannels* channels_;
};

}  // namespace tavrin
