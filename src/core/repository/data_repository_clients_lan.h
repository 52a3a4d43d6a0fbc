#pragma once

#include "core/repository/data_repository_channels.h"
#include "core/repository/data_repository_clients.h"
#include "core/repository/data_repository_core.h"

namespace tavrin {

// Clients and contact cards, client groups, custom fields, payer
// organisations and their coverage rules, suppliers and their categories,
// client account movements and the restaurant tables read from the server's
// collection documents. Clients and contacts take the local database when
// it is open (the server machine). A client machine writes none of these
// documents whole: its creations, edits and removals are the server's keyed
// operations and patches, and each write here refuses with LanWriteError
// ("Cette modification passe par le serveur : ...") so that a road left to
// it fails instead of putting back an older copy.
class LanClientsOperations : public virtual DataRepositoryClients {
public:
    // The channels are the repository's: none of these writes publishes.
    explicit LanClientsOperations(DataRepositoryCore& core, DataRepositoryChannels* = nullptr) : core_(core) {}

    std::vector<clients::Client> getClients() override;
    void addClient(const clients::Client& c) override;
    void updateClient(const clients::Client& c) override;
    void deleteClient(const std::string& id) override;
    std::string generateClientCode(const std::optional<std::vector<clients::Client>>& clients) override;

    std::vector<clients::Contact> getContacts() override;
    void addContact(const clients::Contact& c) override;
    void updateContact(const clients::Contact& c) override;
    void deleteContact(const std::string& id) override;

    std::vector<clients::Groupe> getGroupes() override;
    void addGroupe(const clients::Groupe& g) override;
    void updateGroupe(const clients::Groupe& g) override;
    void deleteGroupe(const std::string& id) override;

    std::vector<clients::ChampPersonnalise> getChampsPersonnalises() override;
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
    DataRepositoryCore& core_;
};

}  // namespace tavrin
