/*
 * Checks set menus, their lines and the two set-menu groupings: counting, JSON reading and
 * writing, and copying. A filled sample serves the counting, round-trip and copy tests, while
 * minimal JSON objects expose the readers' defaults. Failure cases change or remove one key of a
 * valid minimal object, so the exception can be put down to that key. Equality of whole records
 * does much of the work, as it also catches a field that was dropped on the way.
 */
#include "features/catalogue/models/formule.h"
#include "features/catalogue/models/formule_famille.h"

#include <gtest/gtest.h>

namespace tavrin::catalogue {
namespace {

// The article id and name are derived from the line id, so "l1" gives "a-l1" and "Article l1" and
// the lines stay distinguishable.
FormuleLigne formuleTestLigne(const std::string& id, TypeArticle type, double quantite = 1) {
    return FormuleLigne{.id = id, .formuleId = "f1", .articleId = "a-" + id, .articleNom = "Article " + id,
                        .typeArticle = type, .quantite = quantite};
}

// Description, category and period end are left unset, so the round trip covers nulls as well as
// values. The sample also mixes local dates with a UTC one that has a fraction of a second.
Formule formuleTestSample() {
    Formule f{.id = "f1",
              .code = "MENU",
              .nom = "Menu midi",
              .image = "menu.png",
              .prixVente = 12.5,
              .tva = 10,
              .ordre = 2,
              .useStockVirtuel = true,
              .formuleFamilleId = "ffam_1",
              .periodeActiviteDebut = DateTime::local(2024, 1, 1, 11),
              .createdBy = "u1",
              .createdByName = "Alice",
              .createdAt = DateTime::local(2024, 1, 1),
              .updatedAt = DateTime::utc(2024, 1, 2, 3, 4, 5, 6, 7)};
    // Two goods lines with quantities 2 and 1 and a service line with 3: adding quantities would
    // give 3 and 3, where counting lines gives 2 and 1.
    f.lignes = {formuleTestLigne("l1", TypeArticle::bien, 2), formuleTestLigne("l2", TypeArticle::bien),
                formuleTestLigne("l3", TypeArticle::service, 3)};
    // The first line alone has an allotment, so one list holds both a number and a null for
    // stockAlloue.
    f.lignes[0].stockAlloue = 10;
    f.lignes[0].stockVendu = 4;
    f.lignes[1].varianteId = "av1";
    return f;
}

TEST(Formule, CountsLinesByKindNotQuantities) {
    Formule f = formuleTestSample();
    EXPECT_EQ(f.nbArticles(), 2);
    EXPECT_EQ(f.nbServices(), 1);
    // Its quantity is 3, yet the service count must go from 1 to 2.
    f.lignes.push_back(formuleTestLigne("l4", TypeArticle::service, 3));
    EXPECT_EQ(f.nbServices(), 2);
    EXPECT_EQ(Formule{}.nbArticles(), 0);
    EXPECT_EQ(Formule{}.nbServices(), 0);
}

TEST(Formule, JsonRoundTripAndReadingCases) {
    Formule f = formuleTestSample();
    Json j = f.toJson();
    // Fifteen keys for the set menu, its lines included, plus the six audit keys.
    ASSERT_EQ(j.size(), 21u);
    EXPECT_TRUE(j["periodeActiviteFin"].is_null());
    EXPECT_TRUE(j["lignes"][1]["stockAlloue"].is_null());
    EXPECT_TRUE(j["prixVente"].is_number_float());
    // Goes through text, so number kinds, dates and the order of the lines must survive printing
    // and parsing too.
    EXPECT_EQ(Formule::fromJson(json::parseText(j.dump())), f);

    // createdAt is a bare date without a time, which the reader must accept.
    const Json minimal = {{"id", "f"}, {"code", "C"}, {"nom", "N"},
                          {"createdAt", "2024-01-01"}, {"updatedAt", "2024-01-01T00:00:00Z"}};
    Formule m = Formule::fromJson(minimal);
    EXPECT_TRUE(m.lignes.empty());
    EXPECT_EQ(m.prixVente, 0);
    EXPECT_EQ(m.tva, 0);
    EXPECT_TRUE(m.actif);
    EXPECT_FALSE(m.useStockVirtuel);
    EXPECT_EQ(m.ordre, 0);
    EXPECT_EQ(m.createdBy, "");
    EXPECT_EQ(m.createdByName, "Inconnu");
    EXPECT_FALSE(m.periodeActiviteDebut);

    struct Case {
        const char* key;
        Json value;
    };
    // The cases are a floating-point rank, text for a flag, an object in place of the list, a list
    // holding a number, a line with nothing but an id, and text that is no date. The two list
    // cases show that errors inside a line reach the caller of the set menu's reader.
    for (const Case& c : {Case{"ordre", 2.0}, {"actif", "oui"}, {"lignes", Json::object()}, {"lignes", {1}},
                          {"lignes", Json::array({{{"id", "l"}}})}, {"periodeActiviteDebut", "bientôt"}}) {
        // A fresh copy for each case keeps an earlier bad value from causing the next exception.
        Json bad = minimal;
        bad[c.key] = c.value;
        EXPECT_THROW(Formule::fromJson(bad), JsonReadError) << c.key << " " << c.value.dump();
    }
}

TEST(FormuleLigne, ReadingDefaultsAndKind) {
    const Json minimal = {{"id", "l"}, {"formuleId", "f"}, {"articleId", "a"}, {"articleNom", "A"}};
    FormuleLigne l = FormuleLigne::fromJson(minimal);
    EXPECT_EQ(l.quantite, 1.0);
    EXPECT_EQ(l.typeArticle, TypeArticle::bien);
    EXPECT_FALSE(l.stockAlloue);
    EXPECT_EQ(l.stockVendu, 0);
    // Case is ignored, and an unknown kind falls back to bien rather than throwing.
    for (auto [text, expected] : {std::pair{"SerVice", TypeArticle::service}, {"service", TypeArticle::service},
                                  {"prestation", TypeArticle::bien}}) {
        Json k = minimal;
        k["typeArticle"] = text;
        EXPECT_EQ(FormuleLigne::fromJson(k).typeArticle, expected) << text;
    }
    for (const char* key : {"id", "formuleId", "articleId", "articleNom"}) {
        Json missing = minimal;
        missing.erase(key);
        EXPECT_THROW(FormuleLigne::fromJson(missing), JsonReadError) << key;
    }
    Json bad = minimal;
    bad["stockVendu"] = 1.5;
    EXPECT_THROW(FormuleLigne::fromJson(bad), JsonReadError);
}

TEST(Formule, CopiesKeepClearOrReplaceAsTheirArgumentsSay) {
    Formule f = formuleTestSample();
    f.description = "Entrée, plat";
    // Equality includes updatedAt, so this also shows that a copy does not change the date by
    // itself.
    Formule same = f.copyWith(f.lignes);
    EXPECT_EQ(same, f);

    // Three meanings side by side: a bare nullopt keeps the description, an outer optional holding
    // none clears the image and the period start, and one holding a value replaces the family.
    // Writing std::nullopt for the image would keep it.
    Formule c = f.copyWith({}, {.description = std::nullopt, .image = std::optional<std::string>{},
                                .formuleFamilleId = std::optional<std::string>{"ffam_2"},
                                .periodeActiviteDebut = std::optional<DateTime>{}});
    EXPECT_TRUE(c.lignes.empty());
    EXPECT_EQ(c.description, "Entrée, plat") << "none keeps the description";
    EXPECT_FALSE(c.image) << "an image given as none clears it";
    EXPECT_EQ(c.formuleFamilleId, "ffam_2");
    EXPECT_FALSE(c.periodeActiviteDebut);
    EXPECT_EQ(f.copyWith(f.lignes, {.nom = "Autre"}).image, "menu.png") << "not given keeps the image";

    FormuleLigne l = f.lignes[0].copyWith({.stockVendu = 5});
    EXPECT_EQ(l.stockVendu, 5);
    EXPECT_EQ(l.stockAlloue, 10);
    // Setting both counters back must restore the original line, which proves that the first copy
    // altered nothing else.
    EXPECT_EQ(l.copyWith({.stockAlloue = 10, .stockVendu = 4}), f.lignes[0]);
}

TEST(FormuleGroupement, JsonReadingAndCopy) {
    // The first date has no offset and is read as local; the second has +02:00 and is read as UTC.
    const Json minimal = {{"id", "ffam_1"}, {"code", "F"}, {"nom", "Midi"},
                          {"createdAt", "2024-01-01T10:00:00"}, {"updatedAt", "2024-01-01T10:00:00+02:00"}};
    FormuleFamille f = FormuleFamille::fromJson(minimal);
    EXPECT_TRUE(f.actif);
    EXPECT_EQ(f.ordre, 0);
    EXPECT_EQ(f.createdBy, "");
    EXPECT_EQ(f.createdByName, "Inconnu");
    EXPECT_FALSE(f.createdAt.isUtc());
    EXPECT_TRUE(f.updatedAt.isUtc());
    Json written = f.toJson();
    // One identifier, five common keys and six audit keys.
    EXPECT_EQ(written.size(), 12u);
    EXPECT_TRUE(written["description"].is_null());
    EXPECT_EQ(FormuleFamille::fromJson(written), f);

    Json bad = minimal;
    bad["ordre"] = 3.0;
    EXPECT_THROW(FormuleFamille::fromJson(bad), JsonReadError);
    // The same number as an integer is accepted, so the refusal above was about its kind, not its
    // value.
    bad["ordre"] = 3;
    EXPECT_EQ(FormuleFamille::fromJson(bad).ordre, 3);
    EXPECT_THROW(FormuleCategorie::fromJson(minimal), JsonReadError) << "a category needs its family";

    Json cj = minimal;
    cj["formuleFamilleId"] = "ffam_1";
    FormuleCategorie cat = FormuleCategorie::fromJson(cj);
    Json cw = cat.toJson();
    // The parent family must directly follow the id, ahead of the keys both groupings share.
    EXPECT_EQ(std::next(cw.begin()).key(), "formuleFamilleId");
    EXPECT_EQ(FormuleCategorie::fromJson(cw), cat);

    f.description = "Ancienne";
    // The three trailing arguments are left out, so the old description has to survive while the
    // code, name, flag, rank and date change.
    FormuleFamille copy = f.copyWith("F2", "Soir", false, 4, DateTime::utc(2024, 2, 1));
    EXPECT_EQ(copy.description, "Ancienne");
    EXPECT_EQ(copy.code, "F2");
    EXPECT_FALSE(copy.actif);
    EXPECT_EQ(copy.id, f.id);
    EXPECT_EQ(copy.createdAt, f.createdAt);
    EXPECT_EQ(f.copyWith("F", "Midi", true, 0, f.updatedAt, "Nouvelle").description, "Nouvelle");
    // The arguments are positional, so nullopt holds the description's place to let the editor be
    // given.
    FormuleCategorie catCopy = cat.copyWith("C", "N", true, 1, DateTime::utc(2024, 3, 1), std::nullopt, "u9");
    EXPECT_EQ(catCopy.formuleFamilleId, "ffam_1");
    EXPECT_EQ(catCopy.updatedBy, "u9");
}

}  // namespace
}  // namespace tavrin::catalogue
