#include "features/messagerie/services/campagne_service.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "features/messagerie/services/messaging_service.h"

namespace tavrin::messagerie {

namespace {

std::string campagneTexteDe(const clients::ValeurChamp& v) {
    if (const auto* s = v.asString()) return *s;
    if (v.isNull()) return {};
    return json::dumpCompact(v.toJson());
}

void campagneRemplacerTout(std::string& texte, std::string_view motif, const std::string& valeur) {
    std::size_t pos = 0;
    while ((pos = texte.find(motif, pos)) != std::string::npos) {
        texte.replace(pos, motif.size(), valeur);
        pos += valeur.size();
    }
}

bool campagnePremiereValeurPresente(const clients::Client& client, std::string_view champ) {
    const auto* v = client.champsPersonnalises.find(champ);
    if (!v || !v->asMap() || v->asMap()->empty()) return false;
    return !v->asMap()->begin()->second.isNull();
}

}  // namespace

std::string campagnePremiereValeur(const clients::Client& client, std::string_view champ) {
    const auto* v = client.champsPersonnalises.find(champ);
    if (!v || !v->asMap() || v->asMap()->empty()) return {};
    return campagneTexteDe(v->asMap()->begin()->second);
}

const clients::MapChamps* campagnePremiereAdresse(const clients::Client& client) {
    const auto* v = client.champsPersonnalises.find("adresses");
    if (!v || !v->asMap() || v->asMap()->empty()) return nullptr;
    return v->asMap()->begin()->second.asMap();
}

std::vector<clients::Client> destinatairesCampagne(const Campagne& campagne,
                                                   const std::vector<clients::Client>& clients) {
    std::vector<clients::Client> out;
    // A client listed twice (a copy loaded twice) is still one recipient.
    std::set<std::string> vus;
    const auto garder = [&](const clients::Client& c) {
        if (vus.insert(c.id).second) out.push_back(c);
    };
    if (campagne.groupeId) {
        for (const auto& c : clients)
            if (c.groupeId == campagne.groupeId) garder(c);
    } else if (campagne.clientIds.empty()) {
        for (const auto& c : clients) garder(c);
    } else {
        for (const auto& c : clients)
            if (std::find(campagne.clientIds.begin(), campagne.clientIds.end(), c.id) != campagne.clientIds.end())
                garder(c);
    }
    return out;
}

std::string remplacerParametres(const std::string& message, const clients::Client& client) {
    std::string texte = message;
    const auto* adresse = campagnePremiereAdresse(client);
    const auto champAdresse = [&](std::string_view cle) -> std::string {
        if (!adresse) return {};
        const auto* v = adresse->find(cle);
        return v ? campagneTexteDe(*v) : std::string();
    };
    campagneRemplacerTout(texte, "{{nom}}", client.nom);
    campagneRemplacerTout(texte, "{{prenom}}", "");
    campagneRemplacerTout(texte, "{{telephone1}}", campagnePremiereValeur(client, "telephones"));
    campagneRemplacerTout(texte, "{{email}}", campagnePremiereValeur(client, "emails"));
    campagneRemplacerTout(texte, "{{adresse}}", champAdresse("complete"));
    campagneRemplacerTout(texte, "{{ville}}", champAdresse("ville"));
    campagneRemplacerTout(texte, "{{pays}}", champAdresse("pays"));
    return texte;
}

bool destinataireJoignable(const clients::Client& client, CanalDiffusion canal) {
    switch (canal) {
    case CanalDiffusion::whatsapp: return campagnePremiereValeurPresente(client, "telephones") && client.accepteWhatsApp;
    case CanalDiffusion::email: return campagnePremiereValeurPresente(client, "emails") && client.accepteMail;
    case CanalDiffusion::sms: return campagnePremiereValeurPresente(client, "telephones") && client.accepteSMS;
    case CanalDiffusion::notification: return true;
    }
    return false;
}

IsarDatabaseService& CampagneService::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
const MessagingService& CampagneService::messaging() const {
    return options_.messaging ? *options_.messaging : MessagingService::instance();
}
JournalOperationService& CampagneService::journal() const {
    return options_.journal ? *options_.journal : JournalOperationService::instance();
}

bool CampagneService::peut(const users::User* user, std::string_view featureKey) {
    return user && user->hasFeaturePermission(kMessagerieModule, featureKey);
}

void CampagneService::exigerDroit(const users::User* user, std::string_view featureKey) {
    if (!peut(user, featureKey)) throw std::runtime_error(kMessagerieDroitRefuse);
}

void CampagneService::creer(const users::User* user, const Campagne& campagne) {
    exigerDroit(user, "creer_campagne");
    database().addCampagne(campagne);
}

void CampagneService::modifier(const users::User* user, const Campagne& campagne) {
    exigerDroit(user, "modifier_campagne");
    database().updateCampagne(campagne);
}

void CampagneService::supprimer(const users::User* user, const Campagne& campagne) {
    exigerDroit(user, "supprimer_campagne");
    journal().logDelete("campagnes", campagne.id, user->id, user->fullName(), campagne.nom);
    database().deleteCampagne(campagne.id);
}

EnvoiCampagneResultat CampagneService::envoyer(const users::User* user, const Campagne& campagne,
                                               const std::vector<clients::Client>& destinataires,
                                               const std::function<void(int, int)>& progress,
                                               const std::atomic<bool>& stop) {
    exigerDroit(user, "envoyer_campagne");
    if (destinataires.empty()) throw std::runtime_error(kAucunDestinataire);
    const MessagingService& gateway = messaging();
    EnvoiCampagneResultat r;
    r.total = static_cast<int>(destinataires.size());
    for (const auto& client : destinataires) {
        if (stop.load()) {
            r.interrompu = true;
            break;
        }
        if (progress) progress(r.traites + 1, r.total);
        ++r.traites;
        if (!destinataireJoignable(client, campagne.canal)) continue;
        const std::string texte = remplacerParametres(campagne.message, client);
        MessageResult sent;
        switch (campagne.canal) {
        case CanalDiffusion::whatsapp: sent = gateway.sendWhatsApp(client, texte, campagne.objet); break;
        case CanalDiffusion::email: sent = gateway.sendEmail(client, texte, campagne.objet); break;
        case CanalDiffusion::sms: sent = gateway.sendSMS(client, texte, campagne.objet); break;
        case CanalDiffusion::notification: sent = gateway.sendNotification(client, texte, campagne.objet); break;
        }
        ++(sent.success ? r.succes : r.erreurs);
    }
    // Nothing went out: the campaign keeps its former state.
    if (r.traites == 0) return r;
    Campagne envoyee = campagne.copyWith({.dateEnvoi = DateTime::now(),
                                          .envoyesCount = r.succes,
                                          .erreursCount = r.erreurs,
                                          .updatedAt = options_.nowMongo ? options_.nowMongo() : MongoSyncService::now()});
    database().updateCampagne(envoyee);
    r.enregistree = std::move(envoyee);
    return r;
}

}  // namespace tavrin::messagerie
