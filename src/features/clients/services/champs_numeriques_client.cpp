/*
 * Turns the numeric custom fields of an incoming client record into checked numbers, in place. The
 * site's field definitions drive the loop: each one's label and kind select a rule, and the value
 * under that label is read by it. Fields without a definition or a numeric rule are left as they
 * came.
 */
#include "features/clients/services/champs_numeriques_client.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "features/parametres/models/parametres_modules.h"
#include "platform/text.h"

namespace tavrin::clients {

// The label is tested before the kind and matched anywhere in it, whatever the case, so a card
// number field gets no rule even when defined as "nombre".
std::optional<NumberRule> regleDuChampNumerique(std::string_view type, const std::string& label) {
    if (text::toLower(label).find("numerocartefidelite") != std::string::npos) return std::nullopt;
    const std::string t = text::toLower(type);
    if (t == "nombre") return NumberRule{.decimals = 6, .negative = true};
    if (t == "pourcentage") return rateRule();
    if (t == "montant") return moneyRule();
    return std::nullopt;
}

// Fields are rewritten one by one, so a throw partway leaves the earlier ones already converted;
// the caller must then discard the record.
void lireChampsNumeriquesDuClient(IsarDatabaseService& db, Json& client, const Json* stocke) {
    if (!client.is_object()) return;
    const auto champs = client.find("champsPersonnalises");
    if (champs == client.end() || !champs->is_object() || champs->empty()) return;
    const auto modules = db.getParametresModules();
    if (!modules) return;
    const Json* definitions = nullptr;
    for (const auto& m : modules->modules)
        if (m.id == "clients" && m.parametresSpecifiques.is_object())
            definitions = json::find(m.parametresSpecifiques, "champsPersonnalises");
    if (!definitions || !definitions->is_array()) return;
    const Json* avant = stocke && stocke->is_object() ? json::find(*stocke, "champsPersonnalises") : nullptr;
    for (const auto& d : *definitions) {
        if (!d.is_object()) continue;
        const std::string label = d.value("label", Json("")).is_string() ? d["label"].get<std::string>() : "";
        const std::string type = d.value("type", Json("")).is_string() ? d["type"].get<std::string>() : "";
        const auto regle = regleDuChampNumerique(type, label);
        if (label.empty() || !regle) continue;
        const auto valeur = champs->find(label);
        if (valeur == champs->end() || valeur->is_null()) continue;
        // An unchanged value is skipped before it is read, so an old value that breaks the rule
        // does not block an edit to another field.
        if (avant && avant->is_object())
            if (const Json* ancienne = json::find(*avant, label); ancienne && memeValeurJson(*ancienne, *valeur))
                continue;
        TypedNumber lu;
        if (valeur->is_string()) {
            const std::string texte = text::trim(valeur->get<std::string>());
            // Blank text removes the field instead of storing a zero. Erasing is harmless to the
            // loop, which walks the definitions and not the fields.
            if (texte.empty()) {
                champs->erase(valeur);
                continue;
            }
            // In a "nombre" field, the text " 2,5 " is trimmed to "2,5" and ends up stored as the
            // number 2.5.
            lu = readTypedNumber(texte, *regle);
        } else if (valeur->is_number()) {
            // A number a machine wrote reads as written.
            lu = readFileNumber(valeur->dump(), *regle);
        } else {
            throw std::runtime_error("« " + label + " » : un nombre est attendu");
        }
        if (!lu.error.empty() || !lu.value) throw std::runtime_error("« " + label + " » : " + lu.error);
        *valeur = *lu.value;
    }
}

}  // namespace tavrin::clients
