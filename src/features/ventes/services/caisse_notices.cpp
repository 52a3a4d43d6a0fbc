/*
 * Turns a cash session into a plain text notice and sends it to the administrators. The text is
 * built on the caller's thread, then handed to a worker, which reads the users, keeps those who
 * qualify and opens one task per recipient; each of these opens one task per channel. Every level
 * waits for the tasks it started, so waiting for the workers means waiting for all the requests.
 * The database and messaging service are held by reference and must outlive this object.
 */
#include "features/ventes/services/caisse_notices.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <future>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "platform/text.h"

namespace tavrin::ventes {

namespace {

std::string deuxChiffresNotice(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// The break goes before each line but the first, so the text has no trailing newline and an empty
// element shows as a blank line.
std::string joindreLignesNotice(const std::vector<std::string>& lignes) {
    std::string out;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (i) out += '\n';
        out += lignes[i];
    }
    return out;
}

}  // namespace

// The workers use this object's members, so they must end before those are destroyed.
CaisseNotices::~CaisseNotices() { attendre(); }

void CaisseNotices::attendre() { workers_.waitAll(); }

// The text is moved into the task, which owns it: the caller's string may be gone by the time the
// worker runs.
void CaisseNotices::demarrer(std::string texte) {
    workers_.start([this, texte = std::move(texte)] { envoyerNotificationsAdmins(texte); });
}

void CaisseNotices::notifierAdminsOuvertureEnArrierePlan(const SessionCaisse& session) {
    demarrer(buildOuvertureMessage(session));
}

// The current time is read here, not in the worker, so a session without a closing date shows when
// the notice was requested.
void CaisseNotices::notifierAdminsFermetureEnArrierePlan(const SessionCaisse& session) {
    demarrer(buildFermetureMessage(session, MongoSyncService::now()));
}

bool CaisseNotices::adminAvecTelephoneValide(const users::User& user) {
    return user.isAdmin && user.isActive && !text::trim(user.phone.value_or("")).empty();
}

void CaisseNotices::envoyerNotificationsAdmins(const std::string& texte) {
    try {
        // This list must be complete before the first task starts, since the tasks hold references
        // to its elements and adding another could move them. It is declared before the futures,
        // so it also outlives them: a future from std::async waits for its task when destroyed,
        // even when an earlier get throws.
        std::vector<users::User> destinataires;
        for (auto& u : db_.getUsers())
            if (adminAvecTelephoneValide(u)) destinataires.push_back(std::move(u));
        std::vector<std::future<void>> envois;
        for (const auto& u : destinataires)
            envois.push_back(std::async(std::launch::async, [this, &u, &texte] { envoyerNotificationsPourAdmin(u, texte); }));
        for (auto& e : envois) e.get();
    } catch (const std::exception&) {
        // A notice that cannot be sent is dropped: the cash desk never hears of it.
    }
}

void CaisseNotices::envoyerNotificationsPourAdmin(const users::User& user, const std::string& texte) {
    // The recipient filter only tested the trimmed number; the stored one may still have spaces
    // around it.
    const std::string phone = text::trim(user.phone.value_or(""));
    const DirectPhoneMessagingExtension direct(messaging_);
    auto whatsapp = std::async(std::launch::async, [&] { return direct.sendDirectWhatsApp(texte, phone); });
    auto sms = std::async(std::launch::async, [&] { return direct.sendDirectSMS(texte, phone); });
    auto notification = std::async(std::launch::async, [&] { return direct.sendDirectNotification(texte, phone); });
    // Only completion matters here: the results are ignored, so one refused channel does not
    // affect the other two.
    whatsapp.get();
    sms.get();
    notification.get();
}

std::string CaisseNotices::formatMontant(double montant) {
    // Rounds the absolute value with halves going up, then puts the sign back: -1000.4 becomes
    // 1000.9, floored to 1000, and prints "-1000 FCFA". Formatting 2.5 directly with "%.0f" would
    // usually round to the even 2 instead of 3.
    const double arrondi = std::floor(std::fabs(montant) + 0.5);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", arrondi);
    return std::string(montant < 0 ? "-" : "") + buf + " FCFA";
}

std::string CaisseNotices::formatDateTime(const DateTime& date) {
    // The stored times are the application clock's, in UTC: the notice says them as such.
    const DateTime d = date.toUtc();
    return deuxChiffresNotice(d.day()) + "/" + deuxChiffresNotice(d.month()) + "/" + std::to_string(d.year()) + " " +
           deuxChiffresNotice(d.hour()) + ":" + deuxChiffresNotice(d.minute());
}

std::optional<std::string> CaisseNotices::sanitizeNote(const std::optional<std::string>& note) {
    if (!note) return std::nullopt;
    // Trimming comes before the replacement, so breaks at either end vanish instead of turning
    // into spaces. A break inside becomes one space, which keeps the note on a single line of the
    // notice.
    std::string t = text::trim(*note);
    if (t.empty()) return std::nullopt;
    for (char& c : t)
        if (c == '\n') c = ' ';
    return t;
}

std::string CaisseNotices::buildOuvertureMessage(const SessionCaisse& s) {
    return joindreLignesNotice({
        "*CAISSE - OUVERTURE*",
        "Reference: " + s.reference,
        "Caissier: " + s.caissierNom,
        "Date: " + formatDateTime(s.dateOuverture),
        "",
        "CHIFFRES CLES",
        "Fond initial: " + formatMontant(s.fondCaisseInitial),
    });
}

std::string CaisseNotices::buildFermetureMessage(const SessionCaisse& s, const DateTime& now) {
    // These fifteen lines are always present, with "-" or 0 for missing values. The expected cash
    // is computed here, 50000 + 99000 = 149000 for example, while the variance is printed as the
    // session holds it.
    std::vector<std::string> l{
        "*CAISSE - FERMETURE*",
        "Reference: " + s.reference,
        "Caissier: " + s.caissierNom,
        "Fermee par: " + s.fermeParNom.value_or("-"),
        "Date: " + formatDateTime(s.dateFermeture.value_or(now)),
        "",
        "CHIFFRES CLES",
        "Fond initial: " + formatMontant(s.fondCaisseInitial),
        "Ventes TTC: " + formatMontant(s.totalVentesTTC),
        "Nb ventes: " + std::to_string(s.nombreVentes),
        "Especes: " + formatMontant(s.totalEspeces),
        "CB/Cheques/Virements/Avoirs: " + formatMontant(s.totalCB) + " / " + formatMontant(s.totalCheques) + " / " +
            formatMontant(s.totalVirements) + " / " + formatMontant(s.totalAvoirs),
        "Theorique especes: " + formatMontant(s.fondCaisseInitial + s.totalEspeces),
        "Fond final compte: " + formatMontant(s.fondCaisseFinal.value_or(0)),
        "Ecart caisse: " + formatMontant(s.ecartCaisse.value_or(0)),
    };
    // An absent amount and a zero one both leave the line out, and a positive result guarantees
    // there is a value to dereference.
    if (s.montantVerse.value_or(0) > 0) l.push_back("Montant verse: " + formatMontant(*s.montantVerse));
    if (s.montantReportANouveau.value_or(0) > 0)
        l.push_back("Report a nouveau: " + formatMontant(*s.montantReportANouveau));
    if (auto note = sanitizeNote(s.noteFermeture)) l.push_back("Note: " + *note);
    return joindreLignesNotice(l);
}

}  // namespace tavrin::ventes
