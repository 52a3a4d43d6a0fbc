/*
 * Gives sales code fixed answers and keeps a record of what it asked to read or change. List reads
 * return the test's vectors, and getCommandeById searches one of them; the open-session reads and
 * getDevisById answer nullopt whatever the vectors hold. Writes are logged without touching the
 * vectors, so stored data stays as the test set it. Through its virtual bases the class can be
 * joined with other repository parts and still have one RecordingLog.
 */
#pragma once

#include "core/repository/data_repository_ventes.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's sales part: every call is
// logged with its arguments; reads answer what the test put in.
class RecordingRepositoryVentes : public virtual DataRepositoryVentes, public virtual RecordingLog {
public:
    // The member shares its name with the ventes namespace. ventes::Vente still resolves inside
    // the class because lookup of a name before :: ignores data members.
    std::vector<ventes::Vente> ventes;
    std::vector<ventes::Commande> commandes;
    std::vector<ventes::SessionCaisse> sessionsCaisse;
    std::vector<devis::Devis> devisList;
    std::vector<tpe::TpeTransaction> tpeTransactions;

    std::vector<ventes::Vente> getVentes() override {
        record("getVentes");
        return ventes;
    }
    void addVente(const ventes::Vente& v) override { record("addVente", Json::array({v.toJson()})); }
    void updateVente(const ventes::Vente& v) override { record("updateVente", Json::array({v.toJson()})); }
    void deleteVente(const std::string& id) override { record("deleteVente", Json::array({id})); }

    std::vector<ventes::Commande> getCommandes() override {
        record("getCommandes");
        return commandes;
    }
    std::optional<ventes::Commande> getCommandeById(const std::string& id) override {
        record("getCommandeById", Json::array({id}));
        // The first match wins; an empty list or unknown id falls through to nullopt, with the id
        // already logged.
        for (const auto& c : commandes)
            if (c.id == id) return c;
        return std::nullopt;
    }
    void addCommande(const ventes::Commande& c) override { record("addCommande", Json::array({c.toJson()})); }
    void updateCommande(const ventes::Commande& c) override { record("updateCommande", Json::array({c.toJson()})); }
    void deleteCommande(const std::string& id) override { record("deleteCommande", Json::array({id})); }

    std::vector<ventes::SessionCaisse> getSessionsCaisse() override {
        record("getSessionsCaisse");
        return sessionsCaisse;
    }
    // The range is logged as ISO 8601 text, start first, but selects nothing: sessions outside it
    // are returned as well, so the test fills the vector with just the sessions it expects for the
    // range.
    std::vector<ventes::SessionCaisse> getSessionsCaisseByDateRange(const DateTime& start,
                                                                    const DateTime& end) override {
        record("getSessionsCaisseByDateRange", Json::array({start.toIso8601String(), end.toIso8601String()}));
        return sessionsCaisse;
    }
    // The caller is told that no session is open, even if sessionsCaisse contains one. The
    // per-cashier read below answers alike and adds the cashier id to the log.
    std::optional<ventes::SessionCaisse> getSessionCaisseOuverte() override {
        record("getSessionCaisseOuverte");
        return std::nullopt;
    }
    std::optional<ventes::SessionCaisse> getSessionCaisseOuverteParCaissier(const std::string& caissierId) override {
        record("getSessionCaisseOuverteParCaissier", Json::array({caissierId}));
        return std::nullopt;
    }
    void addSessionCaisse(const ventes::SessionCaisse& s) override {
        record("addSessionCaisse", Json::array({s.toJson()}));
    }
    void updateSessionCaisse(const ventes::SessionCaisse& s) override {
        record("updateSessionCaisse", Json::array({s.toJson()}));
    }
    void deleteSessionCaisse(const std::string& id) override { record("deleteSessionCaisse", Json::array({id})); }

    std::vector<devis::Devis> getDevis() override {
        record("getDevis");
        return devisList;
    }
    // Unlike getCommandeById, this does not search: a quote in devisList is returned by getDevis
    // but not here.
    std::optional<devis::Devis> getDevisById(const std::string& id) override {
        record("getDevisById", Json::array({id}));
        return std::nullopt;
    }
    void addDevis(const devis::Devis& d) override { record("addDevis", Json::array({d.toJson()})); }
    void updateDevis(const devis::Devis& d) override { record("updateDevis", Json::array({d.toJson()})); }
    void deleteDevis(const std::string& id) override { record("deleteDevis", Json::array({id})); }

    std::vector<tpe::TpeTransaction> getTpeTransactions() override {
        record("getTpeTransactions");
        return tpeTransactions;
    }
    void updateTpeTransaction(const tpe::TpeTransaction& t) override {
        record("updateTpeTransaction", Json::array({t.toJson()}));
    }
};

}  // namespace tavrin::testing
