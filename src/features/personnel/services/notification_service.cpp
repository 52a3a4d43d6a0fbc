/*
 * Writes the e-mail and WhatsApp notices for a scheduled leave, sends them through the messaging
 * gateway and keeps a log of the attempts. Both texts take their day count and remaining balance
 * from noticeFigures, so the channels agree on the numbers. A send builds its log entry first,
 * fills in the outcome and ends in record, whether the gateway accepted the message, refused it or
 * was not contacted for want of a recipient. Callers learn of these failures from the returned
 * entry's success and errorMessage. The log is guarded by mutex_, which isn't held while a message
 * is being sent.
 */
#include "features/personnel/services/notification_service.h"

#include <cstdio>

#include "core/currency/app_constants.h"
#include "core/services/mongo_sync_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "platform/log.h"

namespace tavrin::personnel {

namespace {

// Converts to local time before taking the day, since the calendar day can differ: 23:30 UTC on 4
// May is 05/05 in a zone two hours ahead. A four-digit year needs 11 bytes with the terminator,
// and snprintf cuts anything longer than the buffer.
std::string noticeDate(const DateTime& d) {
    const DateTime l = d.toLocal();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", l.day(), l.month(), l.year());
    return buf;
}

// The working days of the leave, and what is left of the balance after it.
struct NoticeFigures {
    std::string jours;    // without decimals
    bool pluriel;         // above one day
    std::string solde;    // one decimal, a decimal comma
};

// Expects soldeConges as it stood before this leave, because the days are subtracted here. With a
// balance of 12.5 and 3 days it gives "3", plural, and "9,5". The result isn't held at zero, so a
// leave longer than the balance shows a negative figure.
NoticeFigures noticeFigures(const Conge& c, const Personnel& p) {
    const double n = c.nombreJours();
    char jours[32];
    std::snprintf(jours, sizeof jours, "%.0f", n);
    return {jours, n > 1, MontantFormat{.decimals = 1}.format(p.soldeConges - n)};
}

}  // namespace

Json NotificationLog::toJson() const {
    Json j = Json::object();
    j["congeId"] = congeId;
    j["channel"] = std::string(enumName(channel));
    j["sentAt"] = sentAt.toIso8601String();
    j["success"] = success;
    // Written as an explicit null when there is no error, so the key is present in each entry.
    j["errorMessage"] = errorMessage ? Json(*errorMessage) : Json(nullptr);
    j["recipientInfo"] = recipientInfo;
    return j;
}

std::string NotificationService::emailSubject(const Conge& c) {
    return std::string("📅 Congé programmé - ") + congeTypeNom(c.type);
}

std::string NotificationService::emailText(const Conge& c, const std::optional<std::string>& custom, const Personnel& p) {
    const NoticeFigures f = noticeFigures(c, p);
    // One suffix serves both noun and adjective: "1 jour ouvré", "3 jours ouvrés".
    const std::string s = f.pluriel ? "s" : "";
    std::string t = "Bonjour " + p.prenom + ",\n\nVotre congé a été programmé avec succès.\n\n";
    // The custom message is added to the standard e-mail and doesn't replace it; the leave details
    // follow in either case.
    if (custom) t += "Message du RH: " + *custom + "\n";
    t += "\nDÉTAILS DU CONGÉ\n================\nDate de début: " + noticeDate(c.dateDebut);
    t += "\nDate de fin: " + noticeDate(c.dateFin);
    t += std::string("\nType: ") + congeTypeNom(c.type);
    t += "\nDurée: " + f.jours + " jour" + s + " ouvré" + s;
    t += "\n\nSOLDE RESTANT\n=============\n" + f.solde;
    t += " jours de congés\n\nProfitez bien de votre repos !\n\nL'équipe Ressources Humaines\nTavrin ERP\n\n---\n"
         "Cet email a été envoyé automatiquement, merci de ne pas y répondre.\n";
    return t;
}

std::string NotificationService::whatsAppText(const Conge& c, const Personnel& p) {
    const NoticeFigures f = noticeFigures(c, p);
    // The asterisks and underscores in this text are WhatsApp markup for bold and italic, so they
    // must stay in pairs around the words they format.
    std::string t = "\U0001F3D6\uFE0F *Congé programmé*\n\nBonjour " + p.prenom;
    t += ",\n\nVotre congé a été enregistré :\n\n📅 *Du* " + noticeDate(c.dateDebut);
    t += " *au* " + noticeDate(c.dateFin);
    t += std::string("\n📊 *Type :* ") + congeTypeNom(c.type);
    t += "\n\u23F1\uFE0F *Durée :* " + f.jours + " jour" + (f.pluriel ? "s" : "");
    t += "\n\n💼 *Solde restant :* " + f.solde;
    t += " jours\n\nBon repos ! 🌴\n\n_L'équipe RH - Tavrin_\n";
    return t;
}

std::string NotificationService::phoneOf(const Personnel& p) { return p.telephonePersonnel ? *p.telephonePersonnel : p.telephone; }

bool NotificationService::canSend(NotificationChannel channel, const Personnel& p) {
    if (channel == NotificationChannel::email) return !p.email.empty();
    return !p.telephone.empty() || (p.telephonePersonnel && !p.telephonePersonnel->empty());
}

std::string NotificationService::getMessagePreview(NotificationChannel channel, const Conge& c,
                                                   const std::optional<std::string>& custom, const Personnel& p) const {
    return channel == NotificationChannel::whatsapp ? whatsAppText(c, p) : emailText(c, custom, p);
}

// Falls back to the shared messaging service when no gateway was set. The choice is made on each
// call, not stored.
const MessagingService& NotificationService::gateway() const { return gateway_ ? *gateway_ : MessagingService::instance(); }

// Both send methods finish here, so failed attempts are logged as well. The entry is copied into
// the log and also returned, leaving the caller with its own copy.
NotificationLog NotificationService::record(NotificationLog entry) {
    std::lock_guard lock(mutex_);
    logs_.push_back(entry);
    return entry;
}

NotificationLog NotificationService::sendEmailNotification(const Conge& c, const std::optional<std::string>& custom,
                                                           const Personnel& p) {
    // The time is taken before the gateway is called, so sentAt marks the start of the attempt and
    // not its completion.
    NotificationLog entry{.congeId = c.id, .channel = NotificationChannel::email, .sentAt = MongoSyncService::now(),
                          .recipientInfo = p.email};
    // Without an address the attempt is logged with its reason and the gateway isn't contacted.
    if (p.email.empty()) {
        entry.errorMessage = "Exception: Aucun email configuré pour " + p.fullName();
        return record(entry);
    }
    const std::string subject = emailSubject(c);
    log::info("📧 Envoi email à: " + p.email);
    log::info("Subject: " + subject);
    const MessageResult r = UserEmailExtension(gateway()).sendDirectEmail(p.email, emailText(c, custom, p), subject);
    entry.success = r.success;
    // The gateway may report a failure without a text, in which case a general wording stands in,
    // so a failed send carries a message.
    if (!r.success) entry.errorMessage = "Exception: " + r.error.value_or("Erreur inconnue");
    return record(entry);
}

NotificationLog NotificationService::sendWhatsAppNotification(const Conge& c, const std::optional<std::string>& custom,
                                                              const Personnel& p) {
    NotificationLog entry{.congeId = c.id, .channel = NotificationChannel::whatsapp, .sentAt = MongoSyncService::now(),
                          .recipientInfo = phoneOf(p)};
    // Tests the number already chosen by phoneOf, the same one that is logged and sent to.
    if (entry.recipientInfo.empty()) {
        entry.errorMessage = "Exception: Aucun numéro de téléphone configuré pour " + p.fullName();
        return record(entry);
    }
    // Here a custom message replaces the whole text, leave details included, unlike the e-mail,
    // which adds it to the standard one.
    const std::string message = custom ? *custom : whatsAppText(c, p);
    log::info("💬 Envoi WhatsApp à: " + entry.recipientInfo);
    log::info("Message: " + message);
    Json body = Json::object();
    body["tel"] = entry.recipientInfo;
    body["sms"] = message;
    const MessageResult r = gateway().post(MessagingService::kWhatsAppPath, body);
    entry.success = r.success;
    if (!r.success) entry.errorMessage = "Exception: " + r.error.value_or("Erreur inconnue");
    return record(entry);
}

// Returns the attempts for one leave on both channels, in the order they were recorded; a leave
// with none gives an empty list.
std::vector<NotificationLog> NotificationService::getLogsForConge(std::int64_t congeId) const {
    std::lock_guard lock(mutex_);
    std::vector<NotificationLog> out;
    for (const auto& l : logs_)
        if (l.congeId == congeId) out.push_back(l);
    return out;
}

std::vector<NotificationLog> NotificationService::logs() const {
    std::lock_guard lock(mutex_);
    return logs_;
}

}  // namespace tavrin::personnel
