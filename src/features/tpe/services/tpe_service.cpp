/*
 * Talks to the payment service over HTTP with JSON bodies. Creating a request, checking it and
 * listing a merchant's requests all go through send(), which picks the address and token, makes
 * the blocking call and turns transport errors and unreadable bodies into French messages.
 * Creation and listing then require a code of 200 inside the body, while a status check hands its
 * answer back as it came. The polling interval and maximum delay live in the preferences, and
 * changing them requires an administrator.
 */
#include "features/tpe/services/tpe_service.h"

#include <httplib.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "features/users/services/user_service.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin::tpe {

namespace {

// Diagnostics of the payment terminal; never given a header or a token.
void tpeConsole(const std::string& line) { std::clog << "[TPE] " << line << std::endl; }

// This is the code field of the body, not the HTTP status. The numbers 200 and 200.0 pass; the
// text "200" does not.
bool tpeCodeOk(const Json& j) {
    const auto it = j.find("code");
    return it != j.end() && it->is_number() && it->get<double>() == 200.0;
}

// A missing or null message gives the fallback; one that is not text, such as a list of errors, is
// shown as compact JSON.
std::string tpeMessage(const Json& j, const char* fallback) {
    const auto it = j.find("message");
    if (it == j.end() || it->is_null()) return fallback;
    return it->is_string() ? it->get<std::string>() : json::dumpCompact(*it);
}

}  // namespace

// 5 March 2026 at 9:07 local time gives "05/03/2026 09:07".
std::string tpeDateLocale(const DateTime& d) {
    const DateTime l = d.toLocal();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", l.day(), l.month(), l.year(), l.hour(), l.minute());
    return buf;
}

Preferences& TpeService::prefs() const {
    return options_.preferences ? *options_.preferences : plugins::preferences();
}

// Options already set are kept. The token is optional twice over: once read, the outer level is
// set even when the store held none, so send() on the copy does not ask the key store again. A
// missing address becomes empty text, which send() refuses as not configured.
TpeService TpeService::resolved() const {
    Options o = options_;
    if (!o.baseUrl) o.baseUrl = prefs().getString(kApiUrlPreference).value_or("");
    if (!o.token) {
        SecureKeyStore& keys = o.keys ? *o.keys : plugins::secureKeyStore();
        o.token = keys.read(kApiTokenKey);
    }
    return TpeService(std::move(o));
}

// Throws when the call fails or the body is not a JSON object. An HTTP error status with a JSON
// object is returned like any other answer, for the caller to judge.
TpeService::Reply TpeService::send(bool post, const std::string& path, const std::string& body) const {
    std::string base = options_.baseUrl ? *options_.baseUrl : prefs().getString(kApiUrlPreference).value_or("");
    // No built-in host: an installation that names no payment service asks nobody.
    if (base.empty() || (!base.starts_with("http://") && !base.starts_with("https://")))
        throw std::runtime_error(kNonConfigure);
    while (base.ends_with('/')) base.pop_back();
    // Stays empty when no token exists; the request then goes out without an Authorization header,
    // as it does for an empty token.
    std::optional<std::string> token;
    if (options_.token) {
        token = *options_.token;
    } else {
        SecureKeyStore& keys = options_.keys ? *options_.keys : plugins::secureKeyStore();
        token = keys.read(kApiTokenKey);
    }

    // Each call has its own client, so calls on different workers share no connection.
    httplib::Client client(base);
    if (!client.is_valid()) throw std::runtime_error(kNonConfigure);
    client.set_connection_timeout(options_.timeout);
    client.set_read_timeout(options_.timeout);
    client.set_write_timeout(options_.timeout);
    if (!options_.extraCaCertificate.empty()) client.set_ca_cert_path(options_.extraCaCertificate.c_str());
    client.enable_server_certificate_verification(true);
    httplib::Headers headers;
    if (token && !token->empty()) headers.emplace("Authorization", "Bearer " + *token);

    const std::string full = std::string(kPathPrefix) + path;
    if (!post) tpeConsole("GET " + base + full);
    auto res = post ? client.Post(full, headers, body, "application/json") : [&] {
        // Post() takes the content type as an argument; Get() has none, so it goes in as a header.
        // Only the chosen branch of the conditional runs, so a POST does not get it twice.
        headers.emplace("Content-Type", "application/json");
        return client.Get(full, headers);
    }();
    if (!res) {
        // httplib reports an expired wait for data as Read or Write, so these share the time-out
        // message with ConnectionTimeout. A refused connection, for one, falls to the default.
        switch (res.error()) {
            case httplib::Error::Read:
            case httplib::Error::Write:
            case httplib::Error::ConnectionTimeout:
                throw std::runtime_error(kDelaiDepasse);
            default:
                throw std::runtime_error(kInjoignable);
        }
    }
    // The body holds payers' numbers and amounts: the console gets its size only.
    if (!post) tpeConsole("HTTP " + std::to_string(res->status) + " — " + std::to_string(res->body.size()) + " octets");
    // With exceptions off, bad JSON comes back as a discarded value. An HTML error page, or an
    // array at the top level, therefore ends in the message below with its HTTP status.
    Json j = Json::parse(res->body, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw std::runtime_error("Réponse invalide du service de paiement (HTTP " + std::to_string(res->status) + ")");
    return {res->status, std::move(j)};
}

// The six main fields are always sent, even when empty; the details are left out when empty, so
// the service sees no blank values for them.
std::string TpeService::creationBody(const std::string& phoneNumber, double amount, const std::string& nomMarchand,
                                     std::int64_t delaiMax, std::int64_t timerPolling,
                                     const std::string& modePaiement, const TpeCreationDetails& details) {
    Json b = Json::object();
    b["phoneNumber"] = phoneNumber;
    b["amount"] = amount;
    b["nom_marchand"] = nomMarchand;
    b["delai_max"] = delaiMax;
    b["timer_polling"] = timerPolling;
    b["mode_paiement"] = modePaiement;
    if (!details.docNumber.empty()) b["docNumber"] = details.docNumber;
    if (!details.reason.empty()) b["reason"] = details.reason;
    if (!details.clientId.empty()) b["client_id"] = details.clientId;
    if (!details.clientNom.empty()) b["client_nom"] = details.clientNom;
    return json::dumpCompact(b);
}

TpeCreationResult TpeService::createTransaction(const std::string& phoneNumber, double amount,
                                                const std::string& nomMarchand, std::int64_t delaiMax,
                                                std::int64_t timerPolling, const std::string& modePaiement,
                                                const TpeCreationDetails& details) const {
    const Reply r = send(true, "/create_tpe_transaction",
                         creationBody(phoneNumber, amount, nomMarchand, delaiMax, timerPolling, modePaiement, details));
    if (!tpeCodeOk(r.body)) throw std::runtime_error(tpeMessage(r.body, "Erreur création transaction"));
    const auto id = r.body.find("id");
    // The id must be text, because pollTransactionStatus() sends it back as text; a numeric id is
    // refused like a missing one.
    if (id == r.body.end() || !id->is_string())
        throw std::runtime_error("Réponse invalide du service de paiement: identifiant absent");
    // What the service answers wins over what was asked. Without a mode in the answer the
    // requested one stays, but without a timer the result is 15, even if 20 was requested. A timer
    // of 7.9 is cut to 7.
    TpeCreationResult out{.id = id->get<std::string>(), .modePaiement = modePaiement, .timerPolling = 15};
    if (const auto m = r.body.find("mode_paiement"); m != r.body.end() && m->is_string())
        out.modePaiement = m->get<std::string>();
    if (const auto t = r.body.find("timer_polling"); t != r.body.end() && t->is_number())
        out.timerPolling = static_cast<std::int64_t>(std::trunc(t->get<double>()));
    return out;
}

// The HTTP status is dropped here, so a caller has only the body's own fields to go by.
Json TpeService::pollTransactionStatus(const std::string& transactionId) const {
    Json b = Json::object();
    b["transaction_id"] = transactionId;
    return send(true, "/check_transac_tpe", json::dumpCompact(b)).body;
}

std::vector<TpeTransaction> TpeService::getTransactions(const std::string& nomMarchand) const {
    // The name must stay a single path segment, so a slash in it is encoded too: "Awa/2" becomes
    // "Awa%2F2".
    const Reply r = send(false, "/get_merchant_transactions/" + encodeUriComponent(nomMarchand), "");
    if (!tpeCodeOk(r.body)) throw std::runtime_error(tpeMessage(r.body, "Erreur"));
    const auto list = r.body.find("transactions");
    if (list == r.body.end() || !list->is_array())
        throw std::runtime_error("Réponse invalide du service de paiement: liste des transactions absente");
    tpeConsole(std::to_string(list->size()) + " transaction(s) dans la réponse");
    std::vector<TpeTransaction> out;
    out.reserve(list->size());
    for (const auto& t : *list) {
        // One entry that is not an object fails the whole call, so a caller never takes a
        // shortened list for the full one.
        if (!t.is_object()) throw std::runtime_error("Réponse invalide du service de paiement: transaction illisible");
        out.push_back(TpeTransaction::fromJson(t));
    }
    return out;
}

// Both settings are in seconds; 15 and 300 apply until a value has been saved.
std::int64_t TpeService::getTimerPolling() const { return prefs().getInt(kTimerPollingPreference).value_or(15); }
std::int64_t TpeService::getDelaiMax() const { return prefs().getInt(kDelaiMaxPreference).value_or(300); }
// A function given in the options replaces the account check entirely. Without one, having nobody
// signed in counts as not being an administrator.
void TpeService::verifierAdmin() const {
    bool admin = false;
    if (options_.isAdmin) {
        admin = options_.isAdmin();
    } else {
        // The account's own flag: a place in an administrators' group is not enough here.
        const auto& user = users::UserService::instance().signedInUser();
        admin = user && user->isAdmin;
    }
    if (!admin) throw std::runtime_error(kPermissionRefusee);
}
// The check throws before the write, so a refused change leaves the saved value as it was.
void TpeService::setTimerPolling(std::int64_t seconds) const {
    verifierAdmin();
    prefs().setInt(kTimerPollingPreference, seconds);
}
void TpeService::setDelaiMax(std::int64_t seconds) const {
    verifierAdmin();
    prefs().setInt(kDelaiMaxPreference, seconds);
}

// Works byte by byte, so a UTF-8 letter of two bytes gives two escapes: "é" becomes "%C3%A9".
std::string TpeService::encodeUriComponent(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: with a signed char, 0xC3 would be negative and c >> 4 would
    // index before the start of kHex.
    for (const unsigned char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low: a space, 0x20, gives '2' and '0', hence "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace tavrin::tpe
