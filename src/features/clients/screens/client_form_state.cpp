/*
 * Holds the state of a client form and moves data three ways: from a stored client and the field
 * definitions into the inputs, through validation, and back into a Client. Input values sit in two
 * shared maps, controllers for text and dates for DateTime values, both keyed by field id, with an
 * address spread over three suffixed keys. A stored client keys the same values by label, so
 * loading and collecting translate between label and id. ouvrir fills the state in a fixed order,
 * and parametresArrives repeats the part that depends on definitions. verifier reports errors
 * under the input keys, while buildClient doesn't call it, so validating first is up to the
 * caller.
 */
#include "features/clients/services/champs_numeriques_client.h"
#include "features/clients/screens/client_form_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <stdexcept>

#include "features/parametres/models/parametres_modules.h"
#include "features/users/models/user.h"
#include "platform/log.h"
#include "platform/text.h"
#include "core/widgets/number_field.h"

namespace tavrin::clients {

namespace {

using CfT = TypeChampFormulaire;

bool cfsContains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The rule a custom field of a number kind is typed by; none for the others
// and for the loyalty card's number, an identifier kept as typed.
std::optional<NumberRule> cfsRegleNombre(TypeChampFormulaire type, const std::string& label) {
    switch (type) {
    case CfT::nombre: return regleDuChampNumerique("nombre", label);
    case CfT::pourcentage: return regleDuChampNumerique("pourcentage", label);
    case CfT::montant: return regleDuChampNumerique("montant", label);
    default: return std::nullopt;
    }
}

// A stored value as the text an input shows; none for an absent (null) value.
std::optional<std::string> cfsTexteDe(const ValeurChamp& v) {
    if (v.isNull()) return std::nullopt;
    if (const auto* s = v.asString()) return *s;
    // A value that also reads as a boolean must not be formatted as a number; it falls through to
    // the JSON test below and becomes "true" or "false".
    if (const auto n = v.asNumber(); n && !v.asBool()) return formatInput(*n);
    if (const auto* d = v.asDateTime()) return d->toIso8601String();
    const Json j = v.toJson();
    if (j.is_boolean()) return j.get<bool>() ? "true" : "false";
    // What is left, such as a nested map, is shown as compact JSON rather than dropped.
    return json::dumpCompact(j);
}

// Reads both forms a yes can be stored in: a real boolean, or the text "1" or "true" in upper or
// lower case. Other texts, numbers and null count as no.
bool cfsOui(const ValeurChamp& v) {
    if (const auto b = v.asBool(); b && v.asString() == nullptr) return *b;
    if (const auto* s = v.asString()) {
        const std::string l = text::toLower(*s);
        return l == "1" || l == "true";
    }
    return false;
}

// Accepts a date held as such or as text. Text that does not parse gives none, and the loaders
// then leave the dates map untouched for that field.
std::optional<DateTime> cfsDateDe(const ValeurChamp& v) {
    if (const auto* d = v.asDateTime()) return *d;
    if (const auto* s = v.asString()) return DateTime::tryParse(*s);
    return std::nullopt;
}

// Returns null both when the key is absent and when its value is not a map, so callers need one
// test. The pointer refers into m and lives no longer than it.
const MapChamps* cfsSousMap(const MapChamps& m, std::string_view cle) {
    const ValeurChamp* v = m.find(cle);
    return v ? v->asMap() : nullptr;
}

// One part of a stored address; a value that is not a map, a missing part and a null part all come
// back as empty text.
std::string cfsChampAdresse(const ValeurChamp& adresse, std::string_view part) {
    const MapChamps* m = adresse.asMap();
    if (!m) return "";
    const ValeurChamp* v = m->find(part);
    return v ? cfsTexteDe(*v).value_or("") : "";
}

// Writes all three keys each time, so a part missing from the stored address clears the old text.
// With key "adr1" it sets "adr1_complete", "adr1_ville" and "adr1_pays", the same suffixes that
// verifier, collectAllChampsPersonnalises and removeChampPerso build.
void cfsRemplirAdresse(std::map<std::string, std::string>& c, const std::string& key, const ValeurChamp& v) {
    c[key + "_complete"] = cfsChampAdresse(v, "complete");
    c[key + "_ville"] = cfsChampAdresse(v, "ville");
    c[key + "_pays"] = cfsChampAdresse(v, "pays");
}

// These three top-level keys hold sub-maps from label to value. loadChampsPersoFromClient reads
// them separately and must not turn the keys themselves into text fields.
bool cfsEstReservee(std::string_view cle) { return cle == "telephones" || cle == "emails" || cle == "adresses"; }

}  // namespace

// Gives whole numbers one decimal: 10 becomes "10.0", while 12.5 takes the JSON path and stays
// "12.5". Below 1e15 a whole value has at most 15 digits, so with sign, point and decimal it fits
// the buffer easily.
std::string clientFormDecimalText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return buf;
    }
    return json::dumpCompact(Json(v));
}

// Separates two kinds of nothing: null means there are no settings or no "clients" module, an
// empty list means the module is there but defines no fields. The value of "champsPersonnalises"
// is passed on unchecked, and loadChampsFromParametres tests that it is a list.
Json ClientFormState::definitionsDe(const std::optional<parametres::ParametresModules>& modules) {
    if (!modules) return nullptr;
    for (const auto& m : modules->modules) {
        if (m.id != "clients") continue;
        if (!m.parametresSpecifiques.is_object()) return Json::array();
        return m.parametresSpecifiques.value("champsPersonnalises", Json::array());
    }
    return nullptr;
}

// Matches without regard to case, so "Montant" and "montant" are the same type. An unknown name
// becomes a plain text field instead of an error, which keeps the field usable.
TypeChampFormulaire ClientFormState::convertTypeChamp(std::string_view type) {
    const std::string t = text::toLower(type);
    static const std::pair<const char*, CfT> names[] = {
        {"email", CfT::email},   {"telephone", CfT::telephone}, {"nombre", CfT::nombre},   {"pourcentage", CfT::pourcentage},
        {"montant", CfT::montant}, {"date", CfT::date},         {"adresse", CfT::adresse}, {"booleen", CfT::booleen},
        {"liste", CfT::liste}};
    for (const auto& [n, v] : names)
        if (t == n) return v;
    return CfT::texte;
}

std::string ClientFormState::iconeDe(TypeChampFormulaire type) {
    switch (type) {
    case CfT::texte: return "text_fields";
    case CfT::email: return "email";
    case CfT::telephone: return "phone";
    case CfT::nombre: return "pin";
    case CfT::pourcentage: return "percent";
    case CfT::montant: return "payments";
    case CfT::date: return "calendar_today";
    case CfT::adresse: return "home";
    case CfT::booleen: return "toggle_on";
    case CfT::liste: return "list";
    }
    // Reached only by a value outside the enumerators above, all of which return from the switch.
    return "help_outline";
}

// Rebuilds the mandatory and optional lists from the definitions. Null clears both lists silently;
// any other value that is not a list also clears them but logs a warning. Input values are not
// touched here, so the callers run the init and load methods afterwards.
void ClientFormState::loadChampsFromParametres(const Json& definitions) {
    champsObligatoires.clear();
    champsDeBaseDisponibles.clear();
    // The raw list is kept, inactive definitions included, because getFieldOrdre looks up
    // positions in it for fields that reach neither of the two lists.
    definitions_ = definitions.is_array() ? definitions : Json::array();
    if (definitions.is_null()) return;
    if (!definitions.is_array()) {
        log::warning("Erreur lors du chargement des champs: la liste des champs n'est pas une liste");
        return;
    }
    for (const Json& d : definitions) {
        // The try sits inside the loop so that one malformed definition is logged and skipped
        // while the others still load.
        try {
            if (!d.is_object()) throw std::runtime_error("définition qui n'est pas un objet");
            // The default applies only to a missing key. An explicit null is not a boolean, so it
            // rejects the definition, whereas a null "ordre" or "options" is accepted below as if
            // absent.
            const Json actif = d.value("actif", Json(true));
            const Json obligatoire = d.value("obligatoire", Json(false));
            if (!actif.is_boolean() || !obligatoire.is_boolean())
                throw std::runtime_error("\"actif\" ou \"obligatoire\" n'est pas un booléen");
            if (d.contains("ordre") && !d["ordre"].is_null() && !d["ordre"].is_number_integer())
                throw std::runtime_error("\"ordre\" n'est pas un entier");
            if (d.contains("options") && !d["options"].is_null() && !d["options"].is_array())
                throw std::runtime_error("\"options\" n'est pas une liste");
            // Comes after the type checks, so a malformed definition is logged even when it is
            // inactive.
            if (!actif.get<bool>()) continue;
            const std::string label = d.value("label", Json("")).is_string() ? d["label"].get<std::string>() : "";
            const std::string id = d.contains("id") && d["id"].is_string() ? d["id"].get<std::string>() : "";
            // A label or id that is not text counts as empty, and an empty one drops the
            // definition without a log line. Both are needed: the id keys the inputs, the label
            // keys the stored value.
            if (label.empty() || id.empty()) continue;
            ChampDeBase c;
            c.id = id;
            c.label = label;
            c.type = convertTypeChamp(d.contains("type") && d["type"].is_string() ? d["type"].get<std::string>() : "texte");
            c.icone = iconeDe(c.type);
            // Only the exact text "half" gives a half-width field; other values fall back to full
            // width.
            c.largeur = d.contains("largeur") && d["largeur"] == "half" ? LargeurChamp::half : LargeurChamp::full;
            c.ordre = d.contains("ordre") && d["ordre"].is_number_integer() ? d["ordre"].get<std::int64_t>() : 0;
            if (d.contains("options") && d["options"].is_array()) {
                std::vector<std::string> opts;
                // Choices that are not text are turned into their JSON form, so a number 5 in the
                // list becomes the choice "5".
                for (const Json& o : d["options"]) opts.push_back(o.is_string() ? o.get<std::string>() : json::dumpCompact(o));
                if (!opts.empty()) options[id] = std::move(opts);
            }
            (obligatoire.get<bool>() ? champsObligatoires : champsDeBaseDisponibles).push_back(std::move(c));
        } catch (const std::exception& e) {
            log::warning(std::string("Erreur lors de la conversion du champ: ") + e.what());
        }
    }
}

// The first definition with this label decides, active or not. A value whose definition was
// switched off is therefore still shown at its configured position, as a custom field. Without a
// match or an integer "ordre" the position is 0.
std::int64_t ClientFormState::getFieldOrdre(const std::string& label) const {
    for (const Json& d : definitions_) {
        if (!d.is_object() || !d.contains("label") || d["label"] != label) continue;
        return d.contains("ordre") && d["ordre"].is_number_integer() ? d["ordre"].get<std::int64_t>() : 0;
    }
    return 0;
}

// Gives each mandatory field a starting input. It overwrites what is there, so it must run before
// loadMandatoryFieldsFromChampsPersonnalises, which then puts the stored values on top.
void ClientFormState::initMandatoryFieldsControllers(const std::optional<Client>& client) {
    for (const auto& c : champsObligatoires) {
        switch (c.type) {
        case CfT::adresse:
            controllers[c.id + "_complete"] = "";
            controllers[c.id + "_ville"] = "";
            controllers[c.id + "_pays"] = "";
            break;
        case CfT::date: controllers[c.id] = ""; break;
        // Starting at "0" makes the key exist, and collectAllChampsPersonnalises saves a boolean
        // only if its key exists. An untouched mandatory boolean is thus saved as no, while an
        // optional one without a key is left out.
        case CfT::booleen: controllers[c.id] = "0"; break;
        default: {
            // The name and the loyalty card number are members of the client, not custom values,
            // so fields for them are recognised by words in the lowercased label. A label such as
            // "CarteFidelite" starts with the client's card number.
            const std::string l = text::toLower(c.label);
            std::string first;
            if (client) {
                if (cfsContains(l, "nom") && !cfsContains(l, "connaiss"))
                    first = client->nom;
                else if (cfsContains(l, "cartefidelite") || (cfsContains(l, "carte") && cfsContains(l, "fidelite")))
                    first = client->numeroCarteFidelite.value_or("");
            }
            controllers[c.id] = first;
        }
        }
    }
}

// Copies stored values into the mandatory inputs, matching by label. Phones, emails and addresses
// come from their sub-maps and must match in type as well, since the same label may occur in more
// than one of them.
void ClientFormState::loadMandatoryFieldsFromChampsPersonnalises(const Client& client) {
    const MapChamps& m = client.champsPersonnalises;
    const auto premier = [&](CfT type, const std::string& label) -> const ChampDeBase* {
        for (const auto& c : champsObligatoires)
            if (c.type == type && c.label == label) return &c;
        return nullptr;
    };
    for (const auto& [reservee, type] : {std::pair{"telephones", CfT::telephone}, std::pair{"emails", CfT::email}}) {
        if (const MapChamps* sous = cfsSousMap(m, reservee))
            for (const auto& [label, v] : *sous)
                if (const auto* c = premier(type, label)) controllers[c->id] = cfsTexteDe(v).value_or("");
    }
    if (const MapChamps* adresses = cfsSousMap(m, "adresses"))
        for (const auto& [label, v] : *adresses)
            if (const auto* c = premier(CfT::adresse, label)) cfsRemplirAdresse(controllers, c->id, v);
    for (const auto& c : champsObligatoires) {
        if (c.type == CfT::telephone || c.type == CfT::email || c.type == CfT::adresse) continue;
        const ValeurChamp* v = m.find(c.label);
        if (!v) continue;
        if (c.type == CfT::booleen) {
            // A stored string or boolean is normalised to "1" or "0". A value of another kind
            // keeps its text form instead of being read as no.
            if (const auto* s = v->asString(); s == nullptr && !v->asBool())
                controllers[c.id] = cfsTexteDe(*v).value_or("");
            else
                controllers[c.id] = cfsOui(*v) ? "1" : "0";
        } else if (c.type == CfT::date) {
            // Dates go to the dates map, not to controllers. Text that cannot be parsed sets
            // nothing.
            if (const auto d = cfsDateDe(*v)) dates[c.id] = *d;
        } else if (const auto t = cfsTexteDe(*v)) {
            controllers[c.id] = *t;
        }
    }
}

// Makes the optional fields visible and, for an existing client, fills their addresses, emails and
// phones. It needs both field lists loaded first.
void ClientFormState::initChampsVisibles(const std::optional<Client>& client) {
    for (const auto& c : champsDeBaseDisponibles)
        if (std::find(champsVisibles.begin(), champsVisibles.end(), c.id) == champsVisibles.end())
            champsVisibles.push_back(c.id);
    if (!client) return;
    const MapChamps& m = client->champsPersonnalises;
    // A label used by a mandatory field belongs to that field, so the loops below do not copy its
    // value into an optional one as well.
    const auto estObligatoireLabel = [&](const std::string& label) {
        return std::any_of(champsObligatoires.begin(), champsObligatoires.end(),
                           [&](const ChampDeBase& c) { return c.label == label; });
    };
    const auto optionnel = [&](CfT type, const std::string& label) -> const ChampDeBase* {
        for (const auto& c : champsDeBaseDisponibles)
            if (c.type == type && c.label == label) return &c;
        return nullptr;
    };
    if (const MapChamps* adresses = cfsSousMap(m, "adresses"))
        for (const auto& [label, v] : *adresses)
            if (!estObligatoireLabel(label) && v.asMap())
                if (const auto* c = optionnel(CfT::adresse, label)) cfsRemplirAdresse(controllers, c->id, v);
    for (const auto& [reservee, type] : {std::pair{"emails", CfT::email}, std::pair{"telephones", CfT::telephone}}) {
        if (const MapChamps* sous = cfsSousMap(m, reservee))
            for (const auto& [label, v] : *sous)
                if (!estObligatoireLabel(label))
                    if (const auto* c = optionnel(type, label)) controllers[c->id] = cfsTexteDe(v).value_or("");
    }
}

// The counterpart for optional fields, driven by the definitions rather than by the stored keys. A
// field with no stored value keeps its present input, because nothing is reset here.
void ClientFormState::loadOptionalFieldsFromChampsPersonnalises(const Client& client) {
    const MapChamps& m = client.champsPersonnalises;
    if (m.empty()) return;
    for (const auto& c : champsDeBaseDisponibles) {
        switch (c.type) {
        case CfT::adresse:
            if (const MapChamps* a = cfsSousMap(m, "adresses"))
                if (const ValeurChamp* v = a->find(c.label); v && v->asMap()) cfsRemplirAdresse(controllers, c.id, *v);
            break;
        case CfT::booleen:
            if (const ValeurChamp* v = m.find(c.label)) controllers[c.id] = cfsOui(*v) ? "1" : "0";
            break;
        case CfT::telephone:
        case CfT::email:
            if (const MapChamps* s = cfsSousMap(m, c.type == CfT::telephone ? "telephones" : "emails"))
                if (const ValeurChamp* v = s->find(c.label))
                    if (const auto t = cfsTexteDe(*v)) controllers[c.id] = *t;
            break;
        case CfT::date:
            if (const ValeurChamp* v = m.find(c.label))
                if (const auto d = cfsDateDe(*v)) dates[c.id] = *d;
            break;
        default:
            if (const ValeurChamp* v = m.find(c.label))
                if (const auto t = cfsTexteDe(*v)) controllers[c.id] = *t;
        }
    }
}

// Turns each stored value that no definition claims by label into a custom field, so it can be
// shown and is saved again by collectAllChampsPersonnalises. The stored key serves as both id and
// label. The definitions must be loaded before, or defined fields would appear here too.
void ClientFormState::loadChampsPersoFromClient(const Client& client) {
    const MapChamps& m = client.champsPersonnalises;
    const auto estBase = [&](const std::string& label) {
        const auto same = [&](const ChampDeBase& c) { return c.label == label; };
        return std::any_of(champsObligatoires.begin(), champsObligatoires.end(), same) ||
               std::any_of(champsDeBaseDisponibles.begin(), champsDeBaseDisponibles.end(), same);
    };
    // Ids stay unique by replacing an earlier entry. Sources are read in the order addresses,
    // emails, phones, other keys, so for a label present in two of them the later one sets the
    // type.
    const auto ajouter = [&](ChampPersoFormulaire c) {
        std::erase_if(champsPerso, [&](const ChampPersoFormulaire& p) { return p.id == c.id; });
        champsPerso.push_back(std::move(c));
    };
    if (const MapChamps* adresses = cfsSousMap(m, "adresses"))
        for (const auto& [label, v] : *adresses) {
            if (estBase(label)) continue;
            ajouter({.id = label, .label = label, .type = CfT::adresse, .ordre = 0});
            if (v.asMap()) cfsRemplirAdresse(controllers, label, v);
        }
    for (const auto& [reservee, type] : {std::pair{"emails", CfT::email}, std::pair{"telephones", CfT::telephone}}) {
        if (const MapChamps* sous = cfsSousMap(m, reservee))
            for (const auto& [label, v] : *sous) {
                if (estBase(label)) continue;
                ajouter({.id = label, .label = label, .type = type, .ordre = 0});
                controllers[label] = cfsTexteDe(v).value_or("");
            }
    }
    for (const auto& [cle, v] : m) {
        if (cfsEstReservee(cle) || estBase(cle)) continue;
        ChampPersoFormulaire c{.id = cle, .label = cle, .type = CfT::texte, .ordre = getFieldOrdre(cle)};
        const std::string* s = v.asString();
        std::optional<DateTime> d;
        // Stored custom values carry no type, so a date is recognised by its shape.
        // "2024-03-05T00:00:00" has both marks and parses, so it becomes a date; "2024-03-05" has
        // no "T" and stays text. The final word is with tryParse, since ordinary text can contain
        // both characters.
        if (s && cfsContains(*s, "T") && cfsContains(*s, "-")) d = DateTime::tryParse(*s);
        if (d) {
            c.type = CfT::date;
            dates[cle] = *d;
            // The value lives in dates; the empty text only gives the field an entry in
            // controllers.
            controllers[cle] = "";
        } else {
            controllers[cle] = cfsTexteDe(v).value_or("");
        }
        ajouter(std::move(c));
    }
}

// Fills the whole form, for a new client when none is given. The order matters: the definitions
// come first because later steps walk their lists, then mandatory starting values, then stored
// ones over them, and custom fields last, once it is known which labels are defined.
void ClientFormState::ouvrir(const std::optional<Client>& client, const Json& definitions) {
    loadChampsFromParametres(definitions);
    nom = client ? text::toUpper(client->nom) : "";
    carteFidelite = client ? client->numeroCarteFidelite.value_or("") : "";
    initMandatoryFieldsControllers(client);
    if (client) loadMandatoryFieldsFromChampsPersonnalises(*client);
    // A new client starts with all three contact consents on; an existing one keeps its own.
    accepteSMS = client ? client->accepteSMS : true;
    accepteWhatsApp = client ? client->accepteWhatsApp : true;
    accepteMail = client ? client->accepteMail : true;
    if (client) {
        photoPath = client->photo;
        selectedGroupeId = client->groupeId;
        selectedTiersPayantId = client->tiersPayantId;
        if (client->remiseIndividuelleValeur) remise = clientFormDecimalText(*client->remiseIndividuelleValeur);
        // Only these two kinds are taken over; with any other or no stored kind, typeRemise keeps
        // the value it had.
        if (client->remiseIndividuelleType == "montant" || client->remiseIndividuelleType == "pourcentage")
            typeRemise = *client->remiseIndividuelleType;
    }
    initChampsVisibles(client);
    if (client) {
        loadOptionalFieldsFromChampsPersonnalises(*client);
        loadChampsPersoFromClient(*client);
    }
}

// Applies definitions to a form that is already filled. Mandatory inputs start again from the
// client's values, while the name, card, consents and discount are left as they are. Custom fields
// whose label is now defined are then removed, otherwise the same value would be shown and
// collected twice.
void ClientFormState::parametresArrives(const std::optional<Client>& client, const Json& definitions) {
    loadChampsFromParametres(definitions);
    initMandatoryFieldsControllers(client);
    if (client) loadMandatoryFieldsFromChampsPersonnalises(*client);
    initChampsVisibles(client);
    if (client) loadOptionalFieldsFromChampsPersonnalises(*client);
    // The ids are gathered first because removeChampPerso erases from champsPerso, which would
    // invalidate the iterators of the loop over it.
    std::vector<std::string> twins;
    for (const auto& p : champsPerso) {
        const auto same = [&](const ChampDeBase& c) { return c.label == p.label; };
        if (std::any_of(champsObligatoires.begin(), champsObligatoires.end(), same) ||
            std::any_of(champsDeBaseDisponibles.begin(), champsDeBaseDisponibles.end(), same))
            twins.push_back(p.id);
    }
    for (const auto& id : twins) removeChampPerso(id);
}

// Lays out defined fields in rows of one or two, mandatory and optional mixed by position, then by
// label when positions are equal. The field labelled "nom" is left out because the name has its
// own member. verifier walks these rows too, so a field dropped here is not validated there.
std::vector<std::vector<ChampDeBase>> ClientFormState::paramFieldRows() const {
    std::vector<ChampDeBase> all;
    for (const auto* list : {&champsObligatoires, &champsDeBaseDisponibles})
        for (const auto& c : *list)
            if (text::toLower(c.label) != "nom") all.push_back(c);
    std::stable_sort(all.begin(), all.end(), [](const ChampDeBase& a, const ChampDeBase& b) {
        return a.ordre != b.ordre ? a.ordre < b.ordre : a.label < b.label;
    });
    std::vector<std::vector<ChampDeBase>> rows;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Only two neighbouring half-width fields share a row. Half, half, half, full gives three
        // rows: the first two together, the third half alone, then the full one.
        if (all[i].largeur == LargeurChamp::half && i + 1 < all.size() && all[i + 1].largeur == LargeurChamp::half) {
            rows.push_back({all[i], all[i + 1]});
            ++i;
        } else {
            rows.push_back({all[i]});
        }
    }
    return rows;
}

// Sorts a copy, so champsPerso keeps its own order. The sort is stable: fields with the same
// position, such as the addresses, emails and phones loaded at 0, stay in the order they were
// added.
std::vector<ChampPersoFormulaire> ClientFormState::customFieldsSorted() const {
    auto list = champsPerso;
    std::stable_sort(list.begin(), list.end(),
                     [](const ChampPersoFormulaire& a, const ChampPersoFormulaire& b) { return a.ordre < b.ordre; });
    return list;
}

// Removes the field along with its inputs; an unknown id changes nothing.
void ClientFormState::removeChampPerso(const std::string& id) {
    const auto it = std::find_if(champsPerso.begin(), champsPerso.end(),
                                 [&](const ChampPersoFormulaire& c) { return c.id == id; });
    if (it == champsPerso.end()) return;
    if (it->type == CfT::adresse) {
        for (const char* part : {"_complete", "_ville", "_pays"}) controllers.erase(id + part);
    }
    controllers.erase(id);
    dates.erase(id);
    // Erased last, because it->type is read above and id may itself be a reference to this entry's
    // own id.
    champsPerso.erase(it);
}

bool ClientFormState::estObligatoire(const std::string& id) const {
    return std::any_of(champsObligatoires.begin(), champsObligatoires.end(),
                       [&](const ChampDeBase& c) { return c.id == id; });
}

// The pointer refers into one of the two lists, so it must not be kept across
// loadChampsFromParametres, which clears them. Null means no definition has this id.
const ChampDeBase* ClientFormState::champDeBase(const std::string& id) const {
    for (const auto* list : {&champsObligatoires, &champsDeBaseDisponibles})
        for (const auto& c : *list)
            if (c.id == id) return &c;
    return nullptr;
}

// Uses find so that reading a missing key gives empty text without creating it;
// collectAllChampsPersonnalises relies on key presence for booleans.
std::string ClientFormState::texte(const std::string& key) const {
    const auto it = controllers.find(key);
    return it == controllers.end() ? "" : it->second;
}

// Returns the first error, or none. Emptiness is an error only for a mandatory field; the format
// checks skip empty text, so an optional field may stay blank.
std::optional<std::string> ClientFormState::verifierTexte(TypeChampFormulaire type, const std::string& label,
                                                          const std::string& text, bool obligatoire) {
    static const std::regex email(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    // Takes 6 to 20 characters among digits, spaces, "+", "-" and parentheses. Spaces count, so
    // "01 02 03" passes with 8 and "12345" fails with 5.
    static const std::regex telephone(R"(^[+\d\s\-\(\)]{6,20}$)");
    switch (type) {
    case CfT::texte:
    case CfT::nombre:
    case CfT::pourcentage:
    case CfT::montant:
    case CfT::email:
    case CfT::telephone:
        if (obligatoire && text.empty()) return label + " est obligatoire";
        if (const auto regle = cfsRegleNombre(type, label); regle && !text.empty()) {
            const TypedNumber lu = readTypedNumber(text, *regle);
            if (!lu.error.empty()) return label + " : " + lu.error;
        }
        if (type == CfT::email && !text.empty() && !std::regex_match(text, email)) return std::string("Adresse email invalide");
        if (type == CfT::telephone && !text.empty() && !std::regex_match(text, telephone))
            return std::string("Numéro de téléphone invalide");
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Maps each input key to its message; an empty map means no error was found. Dates and addresses
// are handled here because their values are not a single text.
std::map<std::string, std::string> ClientFormState::verifier() const {
    std::map<std::string, std::string> erreurs;
    if (nom.empty()) erreurs["nom"] = "Le nom est obligatoire";
    for (const auto& row : paramFieldRows()) {
        for (const auto& c : row) {
            const bool obligatoire = estObligatoire(c.id);
            if (c.type == CfT::adresse) {
                if (!obligatoire) continue;
                // A mandatory address needs all three parts, each reported under its own key so
                // that the message can be attached to the right input.
                if (texte(c.id + "_complete").empty()) erreurs[c.id + "_complete"] = "L'adresse est obligatoire";
                if (texte(c.id + "_ville").empty()) erreurs[c.id + "_ville"] = "La ville est obligatoire";
                if (texte(c.id + "_pays").empty()) erreurs[c.id + "_pays"] = "Le pays est obligatoire";
            } else if (c.type == CfT::date) {
                const auto it = dates.find(c.id);
                if (obligatoire && (it == dates.end() || !it->second)) erreurs[c.id] = c.label + " est obligatoire";
            } else if (auto e = verifierTexte(c.type, c.label, texte(c.id), obligatoire)) {
                erreurs[c.id] = *e;
            }
        }
    }
    return erreurs;
}

// Builds the stored form from the inputs, keyed by label. Addresses, emails and phones are
// gathered in their own maps and added at the end only when they hold something, which is the
// layout the loading methods expect.
MapChamps ClientFormState::collectAllChampsPersonnalises() const {
    MapChamps r, a, e, t;
    const auto has = [&](const std::string& k) { return controllers.find(k) != controllers.end(); };
    const auto regle = [&](const std::string& label, const std::string& key, CfT type) {
        switch (type) {
        case CfT::adresse: {
            const std::string c = texte(key + "_complete"), v = texte(key + "_ville"), p = texte(key + "_pays");
            // One filled part is enough to save the address; the other parts are then saved as
            // empty text.
            if (!c.empty() || !v.empty() || !p.empty()) a.set(label, MapChamps{{"complete", c}, {"ville", v}, {"pays", p}});
            break;
        }
        case CfT::booleen:
            if (has(key)) {
                const std::string l = text::toLower(texte(key));
                r.set(label, l == "1" || l == "true");
            }
            break;
        case CfT::telephone:
            if (!texte(key).empty()) t.set(label, texte(key));
            break;
        case CfT::email:
            if (!texte(key).empty()) e.set(label, texte(key));
            break;
        case CfT::date:
            if (const auto it = dates.find(key); it != dates.end() && it->second)
                r.set(label, it->second->toIso8601String());
            break;
        case CfT::nombre:
        case CfT::pourcentage:
        case CfT::montant:
            // Kept as the number read, never as the text typed.
            if (const auto regle = cfsRegleNombre(type, label)) {
                if (const auto n = readTypedNumber(texte(key), *regle).value) r.set(label, *n);
            } else if (!texte(key).empty()) {
                // A number kind without a rule is an identifier, so its text is saved as typed:
                // "0012" keeps its zeros.
                r.set(label, texte(key));
            }
            break;
        default:
            if (!texte(key).empty()) r.set(label, texte(key));
        }
    };
    for (const auto& c : champsObligatoires) regle(c.label, c.id, c.type);
    // Optional fields are saved in the order of champsVisibles, and an id that no longer matches a
    // definition adds nothing.
    for (const auto& id : champsVisibles)
        for (const auto& c : champsDeBaseDisponibles)
            if (c.id == id) {
                regle(c.label, c.id, c.type);
                break;
            }
    for (const auto& c : champsPerso) regle(c.label, c.id, c.type);
    if (!a.empty()) r.set("adresses", std::move(a));
    if (!e.empty()) r.set("emails", std::move(e));
    if (!t.empty()) r.set("telephones", std::move(t));
    return r;
}

// Gathers the mandatory values for buildClient, which lays them over the general collection.
// Phones, emails and addresses are skipped because they are already in their sub-maps, and "nom"
// because the name has its own member.
std::vector<std::pair<std::string, ValeurChamp>> ClientFormState::collectMandatoryFields() const {
    std::vector<std::pair<std::string, ValeurChamp>> m;
    for (const auto& c : champsObligatoires) {
        const std::string l = text::toLower(c.label);
        if (l == "nom" || c.type == CfT::telephone || c.type == CfT::email || c.type == CfT::adresse) continue;
        std::optional<ValeurChamp> v;
        if (c.type == CfT::date) {
            if (const auto it = dates.find(c.id); it != dates.end() && it->second) v = ValeurChamp(*it->second);
        } else if (const auto regle = cfsRegleNombre(c.type, c.label)) {
            if (const auto n = readTypedNumber(texte(c.id), *regle).value) v = ValeurChamp(*n);
        } else if (const std::string t = texte(c.id); !t.empty()) {
            // Booleans pass here as the text "1" or "0", both of which cfsOui reads back.
            v = ValeurChamp(text::trim(t));
        }
        if (!v) continue;
        // A label such as "NumeroCarteFidelite" is sent under a special key, which tells
        // buildClient to set the client's card number instead of a custom value.
        m.emplace_back(cfsContains(l, "numerocartefidelite") ? "_numeroCarteFidelite" : c.label, std::move(*v));
    }
    return m;
}

// Gives none when no number can be read from the text; buildClient then leaves out the discount
// type as well.
std::optional<double> ClientFormState::parseRemiseIndividuelle() const {
    return readTypedNumber(remise, NumberField::money()).value;
}

// Assembles the client to save. The id, code, photo and time come from e, the editable values from
// the form, and whatever the form does not edit is carried over from edite or set to a starting
// value for a new client.
Client ClientFormState::buildClient(const std::optional<Client>& edite, const users::User& user,
                                    const Enregistrement& e) const {
    MapChamps r = collectAllChampsPersonnalises();
    std::optional<std::string> carte;
    for (const auto& [cle, v] : collectMandatoryFields()) {
        if (cle == "_numeroCarteFidelite") {
            carte = cfsTexteDe(v);
            continue;
        }
        if (cle.starts_with("_")) continue;
        // A mandatory date is kept as ISO-8601 text, like every stored date.
        if (const auto* d = v.asDateTime())
            r.set(cle, d->toIso8601String());
        else
            r.set(cle, v);
    }
    // A mandatory card field wins over the form's own card input, which is used only when that
    // field gave nothing. Blank input leaves the card number absent rather than empty.
    if (!carte) {
        const std::string t = text::trim(carteFidelite);
        if (!t.empty()) carte = t;
    }
    const auto valeurRemise = parseRemiseIndividuelle();
    Client c;
    c.id = e.id;
    c.code = e.code;
    c.nom = text::toUpper(text::trim(nom));
    c.numeroCarteFidelite = carte;
    c.photo = e.photo;
    c.accepteSMS = accepteSMS;
    c.accepteWhatsApp = accepteWhatsApp;
    c.accepteMail = accepteMail;
    c.totalAchats = edite ? edite->totalAchats : 0;
    c.nombreCommandes = edite ? edite->nombreCommandes : 0;
    c.pointsFidelite = edite ? edite->pointsFidelite : 0;
    c.actif = edite ? edite->actif : true;
    c.groupeId = selectedGroupeId;
    c.remiseIndividuelleValeur = valeurRemise;
    c.remiseIndividuelleType = valeurRemise ? std::optional<std::string>(typeRemise) : std::nullopt;
    c.champsPersonnalises = std::move(r);
    // The original creator is kept. An edited client that has no recorded creator gets the current
    // user, just as a new one does.
    if (edite && edite->createdBy) {
        c.createdBy = edite->createdBy;
        c.createdByName = edite->createdByName;
    } else {
        c.createdBy = user.id;
        c.createdByName = user.fullName();
    }
    c.updatedBy = user.id;
    c.updatedByName = user.fullName();
    // The creation time survives edits, while updatedAt moves at each save; for a new client both
    // are e.now.
    c.createdAt = edite ? edite->createdAt : e.now;
    c.updatedAt = e.now;
    c.tiersPayantId = selectedTiersPayantId;
    c.estTiersPayant = edite ? edite->estTiersPayant : false;
    c.couvertureTiers = edite ? edite->couvertureTiers : std::nullopt;
    c.groupeTiersId = edite ? edite->groupeTiersId : std::nullopt;
    c.solde = edite ? edite->solde : 0;
    return c;
}

}  // namespace tavrin::clients
