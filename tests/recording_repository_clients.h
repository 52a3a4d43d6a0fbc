/*
 * Answers client, supplier, coverage and dining-table calls from lists set by the test, and notes
 * each call with its arguments in the log shared through the virtual base. Most writes go no
 * further than that log. The list of tables is the exception: saving it replaces what the next
 * read returns, so a save followed by a read works as a round trip. Nothing here throws of its own
 * accord, as this part has no failure flag.
 */
#pragma once

#include "core/repository/data_repository_clients.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's clients and suppliers part:
// every call is logged with its arguments; reads answer what the test put in.
class RecordingRepositoryClients : public virtual DataRepositoryClients, public virtual RecordingLog {
public:
    std::vector<clients::Client> clientsList;
    std::vector<clients::Contact> contacts;
    std::vector<clients::Groupe> groupes;
    std::vector<clients::ChampPersonnalise> champs;
    // Read separately from regles; nothing here ties a rule to a payer in this list.
    std::vector<clients::TiersPayant> tiersPayants;
    std::vector<clients::RegleCouverture> regles;
    std::vector<fournisseurs::Fournisseur> fournisseursList;
    std::vector<fournisseurs::CategorieFournisseurModel> categoriesFournisseurs;
    // One list for all clients, as the read does not sort movements by client.
    std::vector<clients::MouvementCompteClient> mouvements;
    std::vector<clients::TableSalle> tables;
    // The code that generateClientCode gives out. It does not advance by itself, so a test that
    // creates two clients with different codes must change it in between.
    std::string nextClientCode = "CLI000001";

    std::vector<clients::Client> getClients() override {
        record("getClients");
        return clientsList;
    }
    void addClient(const clients::Client& c) override { record("addClient", Json::array({c.toJson()})); }
    void updateClient(const clients::Client& c) override { record("updateClient", Json::array({c.toJson()})); }
    // Contacts and account movements of the client stay in their lists.
    void deleteClient(const std::string& id) override { record("deleteClient", Json::array({id})); }
    std::string generateClientCode(const std::optional<std::vector<clients::Client>>& list) override {
        // Logs the size of the list and not its records: a list of three clients gives 3, an empty
        // list gives 0 and no list at all gives null, so a test can tell whether the caller passed
        // its clients along.
        record("generateClientCode", Json::array({list ? Json(list->size()) : Json()}));
        // The list has no influence on the code, even if it already contains a client with that
        // code.
        return nextClientCode;
    }

    std::vector<clients::Contact> getContacts() override {
        record("getContacts");
        return contacts;
    }
    void addContact(const clients::Contact& c) override { record("addContact", Json::array({c.toJson()})); }
    void updateContact(const clients::Contact& c) override { record("updateContact", Json::array({c.toJson()})); }
    void deleteContact(const std::string& id) override { record("deleteContact", Json::array({id})); }

    std::vector<clients::Groupe> getGroupes() override {
        record("getGroupes");
        return groupes;
    }
    // The group is not added to groupes, so a caller that reloads after adding still sees the
    // test's list.
    void addGroupe(const clients::Groupe& g) override { record("addGroupe", Json::array({g.toJson()})); }
    void updateGroupe(const clients::Groupe& g) override { record("updateGroupe", Json::array({g.toJson()})); }
    void deleteGroupe(const std::string& id) override { record("deleteGroupe", Json::array({id})); }

    std::vector<clients::ChampPersonnalise> getChampsPersonnalises() override {
        record("getChampsPersonnalises");
        return champs;
    }
    void addChampPersonnalise(const clients::ChampPersonnalise& c) override {
        record("addChampPersonnalise", Json::array({c.toJson()}));
    }
    void deleteChampPersonnalise(const std::string& id) override {
        record("deleteChampPersonnalise", Json::array({id}));
    }

    std::vector<clients::TiersPayant> getTiersPayants() override {
        record("getTiersPayants");
        return tiersPayants;
    }
    void addTiersPayant(const clients::TiersPayant& t) override { record("addTiersPayant", Json::array({t.toJson()})); }
    void updateTiersPayant(const clients::TiersPayant& t) override {
        record("updateTiersPayant", Json::array({t.toJson()}));
    }
    void deleteTiersPayant(const std::string& id) override { record("deleteTiersPayant", Json::array({id})); }

    std::vector<clients::RegleCouverture> getReglesCouverture(
        const std::optional<std::string>& tiersPayantId) override {
        // An absent filter is logged as null and a given one as its text, which keeps "all rules"
        // apart from "the rules of one payer" in the log.
        record("getReglesCouverture", Json::array({tiersPayantId ? Json(*tiersPayantId) : Json()}));
        // The filter is logged but not applied: all the rules come back whichever payer is asked
        // for, so a test fills the list with the answer it wants for that call.
        return regles;
    }
    void addRegleCouverture(const clients::RegleCouverture& r) override {
        record("addRegleCouverture", Json::array({r.toJson()}));
    }
    void updateRegleCouverture(const clients::RegleCouverture& r) override {
        record("updateRegleCouverture", Json::array({r.toJson()}));
    }
    void deleteRegleCouverture(const std::string& id) override { record("deleteRegleCouverture", Json::array({id})); }

    std::vector<fournisseurs::Fournisseur> getFournisseurs() override {
        record("getFournisseurs");
        return fournisseursList;
    }
    void addFournisseur(const fournisseurs::Fournisseur& f) override {
        record("addFournisseur", Json::array({f.toJson()}));
    }
    void updateFournisseur(const fournisseurs::Fournisseur& f) override {
        record("updateFournisseur", Json::array({f.toJson()}));
    }
    void deleteFournisseur(const std::string& id) override { record("deleteFournisseur", Json::array({id})); }

    std::vector<fournisseurs::CategorieFournisseurModel> getCategoriesFournisseurs() override {
        record("getCategoriesFournisseurs");
        return categoriesFournisseurs;
    }
    // Covers both creating and changing a category, under one name in the log;
    // categoriesFournisseurs stays as it was.
    void saveCategorieFournisseur(const fournisseurs::CategorieFournisseurModel& c) override {
        record("saveCategorieFournisseur", Json::array({c.toJson()}));
    }
    void deleteCategorieFournisseur(const std::string& id) override {
        record("deleteCategorieFournisseur", Json::array({id}));
    }

    // The client's identifier is logged, yet the whole list is returned for any client. A test
    // with two clients must refill mouvements between the reads.
    std::vector<clients::MouvementCompteClient> getMouvementsCompteClient(const std::string& clientId) override {
        record("getMouvementsCompteClient", Json::array({clientId}));
        return mouvements;
    }
    void deleteMouvementCompteClient(const std::string& id) override {
        record("deleteMouvementCompteClient", Json::array({id}));
    }
    clients::MouvementCompteClient enregistrerMouvement(const clients::MouvementCompteClient& m) override {
        record("enregistrerMouvement", Json::array({m.toJson()}));
        // Handed back unchanged, without a computed balance or a new identifier, and not appended
        // to mouvements.
        return m;
    }

    std::vector<clients::TableSalle> getTablesSalle() override {
        record("getTablesSalle");
        return tables;
    }
    void saveTablesSalle(const std::vector<clients::TableSalle>& list) override {
        Json all = Json::array();
        for (const auto& t : list) all.push_back(t.toJson());
        // The tables form one argument that is itself an array, so two tables give a single
        // argument holding two records, and an empty list gives an empty array.
        record("saveTablesSalle", Json::array({all}));
        // The saved list takes the place of the old one entirely: tables missing from it are gone
        // from the next getTablesSalle, and saving an empty list clears them all.
        tables = list;
    }
};

}  // namespace tavrin::testing
