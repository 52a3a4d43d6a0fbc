/*
 * Turns an imported CSV or JSON contact list into clients, then pairs them with the clients
 * already known. lireContacts picks the reader from the file name; both readers trim the three
 * fields, skip entries where all are empty and build the rest through importContact.
 * rapprocherContacts then looks each contact up by phone and e-mail, and clientIdsImportes gathers
 * the identifiers found. A reader throws rather than return an empty list.
 */
#include "features/messagerie/services/campagne_import.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "features/messagerie/services/campagne_service.h"
#include "platform/csv.h"
#include "platform/json.h"
#include "platform/text.h"

namespace tavrin::messagerie {

namespace {

std::string importTrim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// An empty phone or e-mail leaves its field unset. A given one becomes a one-entry map, the shape
// campagnePremiereValeur reads back when the contacts are matched.
clients::Client importContact(std::string nom, std::string telephone, std::string email) {
    clients::Client c;
    c.nom = std::move(nom);
    if (!telephone.empty()) c.champsPersonnalises.set("telephones", clients::MapChamps{{"telephone", telephone}});
    if (!email.empty()) c.champsPersonnalises.set("emails", clients::MapChamps{{"email", email}});
    return c;
}

// Makes differently spaced numbers comparable: "06 12-34" and "0612 34" both give "061234". Other
// characters, such as "+" or ".", stay in the key.
std::string importPhoneKey(std::string_view phone) {
    std::string out;
    for (char c : phone)
        if (c != ' ' && c != '-' && c != '\t') out += c;
    return out;
}

}  // namespace

std::vector<clients::Client> lireContactsCsv(std::string_view bytes) {
    const std::string text = csv::decodeUtf8Lossy(bytes);
    const csv::Rows rows = csv::read(text, csv::separatorOf(text));
    if (rows.empty()) throw std::runtime_error(kImportIllisible);
    std::map<std::string, std::size_t> columns;
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
        std::string name = text::foldCase(importTrim(rows[0][i]));
        // A byte order mark stuck to the first header would keep that column from being found
        // under its plain name.
        if (name.starts_with("\xEF\xBB\xBF")) name = name.substr(3);
        // When two headers fold to the same name, emplace keeps the leftmost column.
        columns.emplace(std::move(name), i);
    }
    const auto at = [&](const csv::Row& row, const char* name) -> std::string {
        const auto it = columns.find(name);
        // A row shorter than the header gives an empty value instead of a read past its end.
        return it != columns.end() && it->second < row.size() ? importTrim(row[it->second]) : std::string();
    };
    // A name column alone is not enough: without a phone or an e-mail column no contact could be
    // matched.
    if (!columns.contains("nom") || (!columns.contains("telephone") && !columns.contains("email")))
        throw std::runtime_error(kImportIllisible);
    std::vector<clients::Client> out;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::string nom = at(rows[r], "nom"), tel = at(rows[r], "telephone"), email = at(rows[r], "email");
        if (nom.empty() && tel.empty() && email.empty()) continue;
        out.push_back(importContact(std::move(nom), std::move(tel), std::move(email)));
    }
    if (out.empty()) throw std::runtime_error(kImportIllisible);
    return out;
}

std::vector<clients::Client> lireContactsJson(std::string_view text) {
    // With exceptions turned off, malformed text comes back as a discarded value, so it ends in
    // the same error as valid JSON that is not an array.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_array()) throw std::runtime_error(kImportIllisible);
    std::vector<clients::Client> out;
    for (const auto& item : j) {
        if (!item.is_object()) continue;
        std::string nom, tel, email;
        for (const auto& [key, value] : item.items()) {
            // A phone written as a number is kept through its JSON text, 612345678 becoming
            // "612345678". Booleans, nulls and nested values count as empty.
            std::string v = value.is_string() ? value.get<std::string>()
                            : value.is_number() ? value.dump()
                                                : std::string();
            v = importTrim(v);
            const std::string k = text::foldCase(key);
            if (k == "nom") nom = v;
            else if (k == "telephone") tel = v;
            else if (k == "email") email = v;
        }
        if (nom.empty() && tel.empty() && email.empty()) continue;
        out.push_back(importContact(std::move(nom), std::move(tel), std::move(email)));
    }
    if (out.empty()) throw std::runtime_error(kImportIllisible);
    return out;
}

std::vector<clients::Client> lireContacts(const std::string& fileName, std::string_view bytes) {
    return text::foldCase(fileName).ends_with(".json") ? lireContactsJson(bytes) : lireContactsCsv(bytes);
}

std::vector<ContactImporte> rapprocherContacts(const std::vector<clients::Client>& contacts,
                                               const std::vector<clients::Client>& clients) {
    std::map<std::string, std::string> parTelephone, parEmail;
    for (const auto& c : clients) {
        const std::string tel = importPhoneKey(campagnePremiereValeur(c, "telephones"));
        const std::string email = text::foldCase(importTrim(campagnePremiereValeur(c, "emails")));
        // emplace does not overwrite: when several clients share a phone or an e-mail, the first
        // in the list is the one matched.
        if (!tel.empty()) parTelephone.emplace(tel, c.id);
        if (!email.empty()) parEmail.emplace(email, c.id);
    }
    std::vector<ContactImporte> out;
    for (const auto& contact : contacts) {
        ContactImporte ci{contact};
        const std::string tel = importPhoneKey(campagnePremiereValeur(contact, "telephones"));
        const std::string email = text::foldCase(campagnePremiereValeur(contact, "emails"));
        // The phone decides first, so a contact whose phone belongs to one client and e-mail to
        // another gets the phone's client. The e-mail is tried only when the phone finds nobody.
        if (auto it = parTelephone.find(tel); !tel.empty() && it != parTelephone.end()) ci.clientId = it->second;
        else if (auto e = parEmail.find(email); !email.empty() && e != parEmail.end()) ci.clientId = e->second;
        out.push_back(std::move(ci));
    }
    return out;
}

std::vector<std::string> clientIdsImportes(const std::vector<ContactImporte>& contacts) {
    std::vector<std::string> ids;
    for (const auto& c : contacts)
        if (c.clientId && std::find(ids.begin(), ids.end(), *c.clientId) == ids.end()) ids.push_back(*c.clientId);
    return ids;
}

}  // namespace tavrin::messagerie
