/*
 * Builds the display label of a tax, the list of built-in taxes and the JSON form. The label picks
 * its decimals by tax type and leaves the rounding to a local helper that works on the exact
 * digits of the double. Built-in taxes are dated by DateTime::now(), whereas dates absent from
 * JSON are filled from MongoSyncService::now().
 */
#include "features/facturation/models/taxe.h"

#include <charconv>
#include <cmath>

#include "core/services/mongo_sync_service.h"
#include "platform/number_format.h"

namespace tavrin::facturation {

namespace {

// Fixed decimals with exact ties rounded away from zero (2.125 -> "2.13",
// 1500.5 -> "1501"), as the labels were always shown; the shortest-digits
// formatter rounds ties to even. The decision is taken on the exact decimal
// expansion of the double, so 1.005 (really 1.00499...) still gives "1.00".
std::string taxeTexteDecimalFixe(double v, int decimals) {
    // NaN and infinities have no decimal point or digits for the steps below to work on.
    if (!std::isfinite(v)) return formatDouble(v);
    // A double's exact expansion has at most 1074 fractional digits.
    static constexpr int kChiffresExacts = 1080;
    // A finite double has at most 309 integer digits, so 400 characters beside the decimals leave
    // room for them and the point, and the conversion cannot run out of space.
    std::string buf(400 + kChiffresExacts, '\0');
    // The digits are handled without a sign, which is put back at the end.
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::fixed,
                                   kChiffresExacts);
    std::string exact(buf.data(), res.ptr);
    const std::size_t point = exact.find('.');
    // Keeps the wanted digits without the point, so that a carry can cross it: 2.125 to two
    // decimals gives "212", with '5' as the next digit.
    std::string chiffres = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(decimals));
    const char suivant = exact[point + 1 + static_cast<std::size_t>(decimals)];
    // One digit settles it: because the expansion is exact, '5' or more means at least half, and
    // "212" becomes "213".
    if (suivant >= '5') {
        // The carry turns trailing nines into zeros and raises the digit before them. If all were
        // nines, a leading 1 is added: 99.5 to no decimals goes from "99" to "00" to "100".
        int i = static_cast<int>(chiffres.size()) - 1;
        while (i >= 0 && chiffres[static_cast<std::size_t>(i)] == '9') chiffres[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) chiffres.insert(chiffres.begin(), '1');
        else ++chiffres[static_cast<std::size_t>(i)];
    }
    // The point is placed by counting from the end, since a carry may have lengthened the integer
    // part.
    std::string out = chiffres.substr(0, chiffres.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) out += "." + chiffres.substr(chiffres.size() - static_cast<std::size_t>(decimals));
    // Tested after rounding, so that -0.001 to two decimals shows "0.00" and not "-0.00".
    const bool zero = chiffres.find_first_not_of('0') == std::string::npos;
    return (std::signbit(v) && !zero ? "-" : "") + out;
}

}  // namespace

std::string Taxe::libelleFormate() const {
    // A fixed amount shows whole units, a percentage always two decimals: 5.5 gives "5.50%".
    if (type == TypeTaxe::montantFixe) return nom + " (" + taxeTexteDecimalFixe(taux, 0) + " XAF)";
    return nom + " (" + taxeTexteDecimalFixe(taux, 2) + "%)";
}

std::vector<Taxe> Taxe::taxesParDefaut() {
    const DateTime now = DateTime::now();
    // The identifiers are the same at each call, only the dates differ. Exactly one entry is
    // parDefaut, and the zero rate alone has a legal mention and no accounts.
    return {
        Taxe{.id = "tva_19_25", .code = "TVA19.25", .nom = "TVA", .taux = 19.25, .type = TypeTaxe::pourcentage,
             .inclus = false, .compteCollecte = "443100", .compteDeductible = "445660", .mentionLegale = std::nullopt,
             .actif = true, .parDefaut = true, .createdAt = now, .updatedAt = now},
        Taxe{.id = "tva_0", .code = "EXONERE", .nom = "Exonéré de TVA", .taux = 0, .type = TypeTaxe::pourcentage,
             .inclus = false, .compteCollecte = std::nullopt, .compteDeductible = std::nullopt,
             .mentionLegale = "Exonération de TVA conformément à la réglementation en vigueur", .actif = true,
             .parDefaut = false, .createdAt = now, .updatedAt = now},
        Taxe{.id = "tva_5_5", .code = "TVA5.5", .nom = "TVA réduite", .taux = 5.5, .type = TypeTaxe::pourcentage,
             .inclus = false, .compteCollecte = "443110", .compteDeductible = "445661", .mentionLegale = std::nullopt,
             .actif = true, .parDefaut = false, .createdAt = now, .updatedAt = now},
    };
}

Json Taxe::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["taux"] = json::value(taux);
    j["type"] = json::value(type);
    j["inclus"] = json::value(inclus);
    j["compteCollecte"] = json::value(compteCollecte);
    j["compteDeductible"] = json::value(compteDeductible);
    j["mentionLegale"] = json::value(mentionLegale);
    j["actif"] = json::value(actif);
    j["parDefaut"] = json::value(parDefaut);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

Taxe Taxe::fromJson(const Json& j) {
    json::requireObject(j);
    const DateTime maintenant = MongoSyncService::now();
    // Fallbacks equal the struct's own defaults, so a record with only the four required keys
    // reads as an active percentage tax that is not parDefaut.
    return Taxe{
        .id = json::requireString(j, "id"),
        .code = json::requireString(j, "code"),
        .nom = json::requireString(j, "nom"),
        .taux = json::requireDouble(j, "taux"),
        .type = json::enumOr(j, "type", TypeTaxe::pourcentage),
        .inclus = json::boolOr(j, "inclus", false),
        .compteCollecte = json::optString(j, "compteCollecte"),
        .compteDeductible = json::optString(j, "compteDeductible"),
        .mentionLegale = json::optString(j, "mentionLegale"),
        .actif = json::boolOr(j, "actif", true),
        .parDefaut = json::boolOr(j, "parDefaut", false),
        .createdAt = json::dateOr(j, "createdAt", maintenant),
        .updatedAt = json::dateOr(j, "updatedAt", maintenant),
    };
}

}  // namespace tavrin::facturation
