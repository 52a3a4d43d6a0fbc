/*
 * Reads and writes the printing settings, including two older keys kept alongside the newer ones.
 * The reader first collects the older A4 flag and printer, then uses them as fallbacks for the
 * format and printer fields, and fills the remaining fields from their own defaults. The writer
 * derives both older keys from the current fields, so they are not stored separately in the
 * record.
 */
#include "features/parametres/models/parametres_impression.h"

#include "platform/text.h"

namespace tavrin::parametres {

namespace {

// A printer name without its surrounding blanks; missing or blank gives none.
std::optional<std::string> impressionPrinterName(const Json& j, std::string_view key) {
    // A value that is neither text nor null throws here, so a number is an error and not a missing
    // name.
    auto v = json::optString(j, key);
    if (!v) return std::nullopt;
    std::string t = text::trim(*v);
    // Blank counts as missing so that the caller's fallback applies: "   " ends up as "demander",
    // while "  Epson TM  " gives "Epson TM".
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace

Json ParametresImpression::toJson() const {
    Json j = Json::object();
    j["logoPath"] = json::value(logoPath);
    j["enTeteTicket"] = enTeteTicket;
    j["mentions"] = mentions;
    j["piedPage"] = piedPage;
    j["impressionConditionnelle"] = impressionConditionnelle;
    j["factureElectronique"] = factureElectronique;
    j["formatTicketActif"] = formatTicketActif;
    j["formatA4Actif"] = formatA4Actif;
    j["formatImpression"] = formatImpression;
    // The older key holds one printer only and receives the ticket printer; the A4 printer is
    // found only under its own key.
    j["imprimanteParDefaut"] = imprimanteTicketParDefaut;
    j["imprimanteTicketParDefaut"] = imprimanteTicketParDefaut;
    j["imprimanteA4ParDefaut"] = imprimanteA4ParDefaut;
    // Derived from the chosen format, not from formatA4Actif. The two can differ, for instance
    // when A4 is enabled but tickets are the chosen format.
    j["formatA4"] = formatImpression == "a4";
    j["codesBarres"] = codesBarres;
    j["apercu"] = apercu;
    j["doubleExemplaire"] = doubleExemplaire;
    j["bonsPreparation"] = bonsPreparation;
    j["impressionParZones"] = impressionParZones;
    j["bonService"] = bonService;
    j["impressionPass"] = impressionPass;
    j["titrePass"] = titrePass;
    j["passParQuantite"] = passParQuantite;
    j["nbPass"] = nbPass;
    j["mentionsPass"] = mentionsPass;
    return j;
}

ParametresImpression ParametresImpression::fromJson(const Json& j) {
    json::requireObject(j);
    // Starts from the header's defaults, which the reads below reuse as fallbacks, so each default
    // is defined in one place.
    ParametresImpression r;

    // The older single flag counts only as the JSON value true.
    const Json* legacyA4Value = json::find(j, "formatA4");
    // The type is tested first, so the text "true" or a number counts as false instead of failing
    // the read.
    const bool legacyA4 = legacyA4Value != nullptr && legacyA4Value->is_boolean() && legacyA4Value->get<bool>();
    // The older single printer is always read, so it must be text or null.
    const auto legacyPrinter = impressionPrinterName(j, "imprimanteParDefaut");

    auto format = json::optString(j, "formatImpression");
    // Only "a4", in either case, settles the format by itself. Missing or other text, "ticket"
    // included, leaves the choice to the older flag. Documents written by toJson stay consistent
    // because it derives that flag from the format.
    if (format && text::toLower(*format) == "a4")
        r.formatImpression = "a4";
    else
        r.formatImpression = legacyA4 ? "a4" : "ticket";

    // An explicit value wins over the older flag, even when it is false. This must be settled
    // before the ticket flag, which is forced on when A4 is off: false and false read as ticket
    // on, A4 off, while ticket false with A4 true is kept.
    r.formatA4Actif = json::optBool(j, "formatA4Actif").value_or(legacyA4);
    // At least one format stays enabled.
    r.formatTicketActif = json::boolOr(j, "formatTicketActif", true) || !r.formatA4Actif;

    // Both printers share this fallback. With ticket printer " T " and older printer "L", tickets
    // go to "T" and A4 to "L".
    const std::string printerFallback = legacyPrinter.value_or("demander");
    r.imprimanteTicketParDefaut = impressionPrinterName(j, "imprimanteTicketParDefaut").value_or(printerFallback);
    r.imprimanteA4ParDefaut = impressionPrinterName(j, "imprimanteA4ParDefaut").value_or(printerFallback);

    // Stays empty when missing, and unlike the printer names it is not trimmed here.
    r.logoPath = json::optString(j, "logoPath");
    r.enTeteTicket = json::stringOr(j, "enTeteTicket", r.enTeteTicket);
    r.mentions = json::stringOr(j, "mentions", r.mentions);
    r.piedPage = json::stringOr(j, "piedPage", r.piedPage);
    r.impressionConditionnelle = json::boolOr(j, "impressionConditionnelle", r.impressionConditionnelle);
    r.factureElectronique = json::boolOr(j, "factureElectronique", r.factureElectronique);
    r.codesBarres = json::boolOr(j, "codesBarres", r.codesBarres);
    r.apercu = json::boolOr(j, "apercu", r.apercu);
    r.doubleExemplaire = json::boolOr(j, "doubleExemplaire", r.doubleExemplaire);
    r.bonsPreparation = json::boolOr(j, "bonsPreparation", r.bonsPreparation);
    r.impressionParZones = json::boolOr(j, "impressionParZones", r.impressionParZones);
    r.bonService = json::boolOr(j, "bonService", r.bonService);
    r.impressionPass = json::boolOr(j, "impressionPass", r.impressionPass);
    r.titrePass = json::stringOr(j, "titrePass", r.titrePass);
    r.passParQuantite = json::boolOr(j, "passParQuantite", r.passParQuantite);
    r.nbPass = json::stringOr(j, "nbPass", r.nbPass);
    r.mentionsPass = json::stringOr(j, "mentionsPass", r.mentionsPass);
    return r;
}

}  // namespace tavrin::parametres
