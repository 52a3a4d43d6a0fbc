#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

// One write that the server machine made to one of its collections, kept
// until the cloud sync has pushed it. The record is its own stored row.
struct SyncEvent {
    // Operation texts.
    static constexpr std::string_view kInsert = "insert";
    static constexpr std::string_view kUpdate = "update";
    static constexpr std::string_view kDelete = "delete";
    static constexpr std::string_view kDelta = "delta";    // signed increment of one numeric field
    static constexpr std::string_view kCreate = "create";  // set-menu families and categories only

    std::int64_t id = store::kAutoIncrement;
    std::string eventId;  // UUID v4
    std::string collection;
    std::string documentId;
    std::string operation;
    std::string payload = "{}";  // compact JSON text
    std::string deviceId;
    DateTime createdAt;  // the machine's local clock, not the application clock
    bool synced = false;
    std::optional<std::int64_t> seqId;  // never assigned by the system

    static const store::CollectionSchema<SyncEvent>& schema();

    // A new pending event with a fresh eventId; no payload gives "{}".
    static SyncEvent create(std::string collection, std::string documentId, std::string_view operation,
                            const std::optional<Json>& payload, std::string deviceId, DateTime createdAt);

    // Nine keys, no storage key; "payload" stays a JSON text in a string.
    Json toJson() const;

    // Pending events: syncedEqualTo(false) sorted by sortByCreatedAt().
    static store::Filter syncedEqualTo(bool value) { return store::Filter::equalTo("synced", value); }
    static store::Sort sortByCreatedAt() { return store::Sort::asc("createdAt"); }
    // For the cloud sync to mark pushed events (put a copy with synced true:
    // the eventId index replaces) and to prune them.
    static store::Filter eventIdEqualTo(const std::string& eventId) {
        return store::Filter::equalTo("eventId", eventId);
    }
    static store::Filter eventIdAnyOf(const std::vector<std::string>& eventIds);
};

// The logical collection names that change events carry ("sessionsCaisse"
// spelt so, unlike its deletion-log and LAN names).
inline constexpr std::array<std::string_view, 67> kSyncEventCollections = {
    "activites", "article_entrepots", "article_groupes_prix", "article_variantes", "articles", "audit_logs",
    "avoirs", "bons_stock", "campagnes", "categories", "categories_fournisseur", "champs_personnalises",
    "chat_messages", "clients", "commandes", "commentaires", "competences", "comptes", "comptes_tresorerie",
    "conditions_paiement", "conges", "contacts", "conversations", "departments", "devis",
    "devis_facturation", "echeances", "ecritures", "emplacements", "entrepots", "exercices_comptables",
    "expressions_besoin", "factures", "familles", "fiches_paie", "formule_categories", "formule_familles",
    "formules", "fournisseurs", "groupes_clients", "groupes_prix", "journaux", "leads", "messages",
    "mouvements_compte_client", "mouvements_stock", "notifications", "operations_tresorerie", "parametres",
    "permission_groups", "personnel_competences", "personnels", "pointages", "postes", "promotions",
    "prospects", "reglements", "regles_couverture", "sessionsCaisse", "stock_emplacements", "tables_salle",
    "taxes", "tickets", "tiers_payants", "users", "variantes", "ventes"
};

// The operations a collection's events take; empty for a name not listed.
std::vector<std::string_view> syncEventOperationsFor(std::string_view collection);

}  // namespace tavrin
