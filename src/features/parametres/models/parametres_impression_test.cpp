/*
 * Checks the reading and writing of the printing settings, above all how the older A4 flag and
 * printer key combine with the newer ones. A table runs small documents through fromJson and
 * compares the five fields that these keys influence. Other cases cover the defaults, refused
 * types and the exact set of keys written.
 */
#include "features/parametres/models/parametres_impression.h"

#include <gtest/gtest.h>

namespace tavrin::parametres {
namespace {

TEST(ParametresImpressionTest, EmptyObjectReadsTheFallbacks) {
    const auto p = ParametresImpression::fromJson(Json::object());
    // Here the reading fallbacks and the defaults are the same, because fromJson starts from a
    // default-built record.
    EXPECT_EQ(p, ParametresImpression::defaut());
    EXPECT_TRUE(p.formatTicketActif);
    EXPECT_FALSE(p.formatA4Actif);
    EXPECT_EQ(p.formatImpression, "ticket");
    EXPECT_EQ(p.imprimanteTicketParDefaut, "demander");
    EXPECT_EQ(p.imprimanteA4ParDefaut, "demander");
    EXPECT_EQ(p.logoPath, std::nullopt);
    EXPECT_EQ(p.mentions, "Merci de votre visite");
    EXPECT_EQ(p.titrePass, "PASS D'ENTREE");
}

TEST(ParametresImpressionTest, FormatsAndLegacyKeys) {
    // The input comes first, then the expected ticket flag, A4 flag, format, ticket printer and A4
    // printer.
    struct Case {
        const char* json;
        bool ticket;
        bool a4;
        const char* format;
        const char* ticketPrinter;
        const char* a4Printer;
    };
    // With both formats off, tickets are turned back on. The older flag as true enables A4 and
    // selects it, but as text it is ignored. "A4" as the format selects A4 without enabling it.
    // The older printer serves both formats unless a newer key names one, as in the last row,
    // where "T" replaces "L" for tickets only.
    const Case cases[] = {
        {R"({"formatTicketActif": false, "formatA4Actif": false})", true, false, "ticket", "demander", "demander"},
        {R"({"formatTicketActif": false, "formatA4Actif": true})", false, true, "ticket", "demander", "demander"},
        {R"({"formatA4": true})", true, true, "a4", "demander", "demander"},
        {R"({"formatA4": "true"})", true, false, "ticket", "demander", "demander"},
        {R"({"formatImpression": "A4"})", true, false, "a4", "demander", "demander"},
        {R"({"formatImpression": "ticket", "formatA4": true})", true, true, "a4", "demander", "demander"},
        {R"({"imprimanteParDefaut": "  Epson TM  "})", true, false, "ticket", "Epson TM", "Epson TM"},
        {R"({"imprimanteTicketParDefaut": "   "})", true, false, "ticket", "demander", "demander"},
        {R"({"imprimanteTicketParDefaut": " T ", "imprimanteParDefaut": "L"})", true, false, "ticket", "T", "L"},
    };
    for (const auto& c : cases) {
        // Adds the input document to any failure message, since all rows share the same checks.
        SCOPED_TRACE(c.json);
        const auto p = ParametresImpression::fromJson(Json::parse(c.json));
        EXPECT_EQ(p.formatTicketActif, c.ticket);
        EXPECT_EQ(p.formatA4Actif, c.a4);
        EXPECT_EQ(p.formatImpression, c.format);
        EXPECT_EQ(p.imprimanteTicketParDefaut, c.ticketPrinter);
        EXPECT_EQ(p.imprimanteA4ParDefaut, c.a4Printer);
    }
}

TEST(ParametresImpressionTest, WrongTypesFail) {
    // The older printer key is checked for type, unlike the older A4 flag, whose wrong types are
    // ignored.
    EXPECT_THROW(ParametresImpression::fromJson(Json::parse(R"({"imprimanteParDefaut": 3})")), JsonReadError);
    EXPECT_THROW(ParametresImpression::fromJson(Json::parse(R"({"apercu": "oui"})")), JsonReadError);
    EXPECT_THROW(ParametresImpression::fromJson(Json::parse(R"({"formatImpression": 4})")), JsonReadError);
}

TEST(ParametresImpressionTest, WritesTwentyFourKeysWithTheLegacyOnes) {
    ParametresImpression p;
    p.imprimanteTicketParDefaut = "Caisse 1";
    // formatA4Actif stays false on purpose: the written document then holds "formatA4" true beside
    // "formatA4Actif" false.
    p.formatImpression = "a4";
    const Json j = p.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    // The order is checked too, so a key moved in the writer fails here even if its value is
    // right.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "logoPath", "enTeteTicket", "mentions", "piedPage", "impressionConditionnelle",
                        "factureElectronique", "formatTicketActif", "formatA4Actif", "formatImpression",
                        "imprimanteParDefaut", "imprimanteTicketParDefaut", "imprimanteA4ParDefaut", "formatA4",
                        "codesBarres", "apercu", "doubleExemplaire", "bonsPreparation", "impressionParZones",
                        "bonService", "impressionPass", "titrePass", "passParQuantite", "nbPass", "mentionsPass"}));
    EXPECT_EQ(j["imprimanteParDefaut"], "Caisse 1");
    EXPECT_EQ(j["imprimanteTicketParDefaut"], "Caisse 1");
    EXPECT_EQ(j["formatA4"], true);
    // An absent logo is written as null; its key is not left out.
    EXPECT_TRUE(j["logoPath"].is_null());
    // The round trip holds because the explicit false for A4 wins over the older flag, which would
    // otherwise turn A4 on.
    EXPECT_EQ(ParametresImpression::fromJson(j), p);
}

}  // namespace
}  // namespace tavrin::parametres
