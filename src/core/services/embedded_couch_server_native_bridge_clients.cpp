// The bridge's documents of clients, coverage, client accounts, restaurant
// tables, payment terminal, messaging, chat and the journal of client
// machines.

#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/clients/champ_personnalise_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/clients/groupe_client_isar.h"
#include "core/database/isar_models/clients/mouvement_compte_client_isar.h"
#include "core/database/isar_models/clients/regle_couverture_isar.h"
#include "core/database/isar_models/conversation/chat_message_isar.h"
#include "core/database/isar_models/conversation/conversation_chat_isar.h"
#include "core/database/isar_models/fournisseurs/categorie_fournisseur_isar.h"
#include "core/database/isar_models/messagerie/message_isar.h"
#include "core/database/isar_models/notifications/notification_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/tpe/tpe_transaction_isar.h"
#include "core/services/embedded_couch_server_native_bridge.h"

namespace tavrin::couch_bridge {

namespace {

using S = IsarDatabaseService;

// The stored notices of these identifiers, as getNotifications serves them
// (a notice is never soft-deleted; one that cannot be read is left out). A
// long list of identifiers reads the whole list instead.
std::vector<notifications::AppNotification> storedNotifications(S& s, const std::vector<std::string>& ids) {
    constexpr std::size_t kIdsReadTogether = 500;
    if (!s.hasDatabase() || ids.size() > kIdsReadTogether) return s.getNotifications();
    std::vector<notifications::AppNotification> out;
    if (ids.empty()) return out;
    std::vector<store::FilterValue> values(ids.begin(), ids.end());
    for (const auto& row : s.isar()
                               .collection<NotificationIsar>()
                               .query()
                               .where(store::Filter::anyOf("businessId", std::move(values)))
                               .findAll()) {
        try {
            out.push_back(row.toDomain());
        } catch (const JsonReadError&) {
        }
    }
    return out;
}

// The clients go in one batch store; a deleted client takes its card along.
Document clientsDocument() {
    return Document{
        "clients.json", "clients", []() -> const store::SchemaBase& { return ClientIsar::schema(); },
        [](S& s, std::string_view) { return array(s.getClientsModel()); }, Strategy::list,
        [](S& s, const Json& j, bool matched) {
            auto p = plan<clients::Client>(decode<clients::Client>(j), s.getClientsModel(), matched, Strategy::list);
            if (!p.writes.empty()) s.saveClientsModelsBatch(p.writes);
            for (const auto& r : p.removals) s.deleteClient(r.id);
        }};
}

// The conversation is the name less "chat_msgs_" and ".json"; a client
// writes only the messages it adds, each naming its own conversation.
Document chatMessagesDocument() {
    return Document{
        "chat_msgs_", "messages", []() -> const store::SchemaBase& { return ChatMessageIsar::schema(); },
        [](S& s, std::string_view file) {
            std::string conversation(file.substr(std::string_view("chat_msgs_").size()));
            if (const auto dot = conversation.find(".json"); dot != std::string::npos) conversation.erase(dot, 5);
            return array(s.getChatMessagesByConversation(conversation));
        },
        Strategy::partialNewOnly,
        [](S& s, const Json& j, bool matched) {
            auto body = decode<conversation::InternalMessage>(j);
            // A new-only write needs only to know which of the ids sent are
            // stored already: a send never reads the rest of a long conversation.
            std::vector<conversation::InternalMessage> stored;
            std::set<std::string> asked;
            for (const auto& m : body) {
                if (m.id.empty() || !asked.insert(m.id).second) continue;
                if (s.isar().collection<ChatMessageIsar>().query().where(ChatMessageIsar::businessIdEqualTo(m.id)).findFirst())
                    stored.push_back(m);
            }
            auto p = plan(std::move(body), std::move(stored), matched, Strategy::partialNewOnly);
            for (const auto& m : p.writes) s.addChatMessage(m);
        },
        true};
}

// Entries made on client machines join the server's journal once each; the
// journal is read on the server, so the document serves none.
Document auditDocument() {
    return Document{
        "audit_logs.json", "audit_logs", []() -> const store::SchemaBase& { return AuditLogIsar::schema(); },
        [](S&, std::string_view) { return Json::array(); }, Strategy::partialNewOnly,
        [](S& s, const Json& j, bool) {
            const auto body = decode<AuditEntry>(j);
            std::set<std::string> seen;
            for (const auto& e : body) {
                if (!seen.insert(e.id).second) continue;
                // Any stored row counts, a deleted one too: the entry was received.
                if (s.isar().collection<AuditLogIsar>().query().where(AuditLogIsar::businessIdEqualTo(e.id)).findFirst())
                    continue;
                s.addAuditLog(e);
            }
        }};
}

}  // namespace

void addClientsAndMessaging(std::vector<Document>& out) {
    out.insert(out.end(), {
        clientsDocument(),
        // The three lists a client rewrites whole: the body is the end state,
        // so a kept record is written only when it changed, never deleted and
        // added again (the cloud would be told of a deletion).
        list<NotificationIsar, notifications::AppNotification, &S::getNotifications, &S::updateNotification,
             &S::deleteNotification, Strategy::list, &storedNotifications>("notifications.json", "notifications"),
        list<GroupeClientIsar, clients::Groupe, &S::getGroupes, &S::updateGroupe, &S::deleteGroupe>(
            "groupes_clients.json", "groupes"),
        list<ChampPersonnaliseIsar, clients::ChampPersonnalise, &S::getChampsPersonnalises,
             &S::addChampPersonnalise, &S::deleteChampPersonnalise>("champs_personnalises.json", "champs"),
        // The tables live in one settings row; each changed table goes
        // through the table writes, which record its change for the cloud.
        list<ParametresIsar, clients::TableSalle, &S::getTablesSalle, &S::updateTableSalle, &S::deleteTableSalle>(
            "tables_salle.json", "tables"),
        list<MessageIsar, clients::Message, &S::getMessages, &S::updateMessage, &S::deleteMessage>("messages.json",
                                                                                               "messages"),
        list<CategorieFournisseurIsar, fournisseurs::CategorieFournisseurModel, &S::getCategoriesFournisseurs,
             &S::updateCategorieFournisseur, &S::deleteCategorieFournisseur>("categories_fournisseur.json",
                                                                            "categories_fournisseur"),
        list<RegleCouvertureIsar, clients::RegleCouverture, &S::getAllReglesCouverture, &S::updateRegleCouverture,
             &S::deleteRegleCouverture>("regles_couverture.json", "regles_couverture"),
        // A new movement moves its client's balance once, with soldeApres
        // computed here; a stored one is never rewritten.
        list<MouvementCompteClientIsar, clients::MouvementCompteClient, &S::getAllMouvementsCompteClient,
             &S::enregistrerMouvement, &S::deleteMouvementCompteClient, Strategy::newOnly>(
            "mouvements_compte_client.json", "mouvements_compte_client"),
        list<TpeTransactionIsar, tpe::TpeTransaction, &S::getTpeTransactions, &S::updateTpeTransaction,
             &S::deleteTpeTransaction>("tpe_transactions.json", "tpe_transactions"),
        // Chat writers send only what they touched.
        list<ConversationChatIsar, conversation::InternalConversation, &S::getConversations, &S::updateConversation,
             &S::deleteConversation, Strategy::partialList>("chat_conversations.json", "conversations"),
        auditDocument(),
        chatMessagesDocument(),
    });
}

}  // namespace tavrin::couch_bridge
