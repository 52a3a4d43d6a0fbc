/*
 * Exercises the JSON helpers on small documents: what the readers accept, which key their errors
 * carry, and the exact text the writers produce. The reading rules run from one table, whose loop
 * parses a case's document, calls its reader and compares the outcome. A sample record with its
 * own static reader goes through the list and record helpers, showing how an error's path grows as
 * it leaves nested values. The writer test compares one whole string, then parses it back to check
 * that kinds and order survive. The remaining tests cover malformed text, plain values as text and
 * JSON held in stored properties.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tavrin {

enum class StatutJsonTest { brouillon, validee, payee };
// The names follow the order of the enumerators, so adding or moving one means changing this list
// and its size of 3 as well.
constexpr auto enumTable(StatutJsonTest) {
    return EnumTable<StatutJsonTest, 3>{"StatutJsonTest", {"brouillon", "validee", "payee"}};
}

namespace {

struct LigneJsonTest {
    std::string articleId;
    std::int64_t quantite = 0;
    double prix = 0;

    // requireObject runs first so that an element such as 7 fails as a whole, with an empty key
    // that listOf turns into "lignes[1]" rather than "lignes[1].articleId".
    static LigneJsonTest fromJson(const Json& j) {
        json::requireObject(j);
        // A braced list is evaluated left to right, so a record with several faults reports
        // articleId before quantite. Only prix may be absent; it then reads 0.
        return {json::requireString(j, "articleId"), json::requireInt(j, "quantite"),
                json::doubleOr(j, "prix", 0)};
    }
};

// One reading case: a document, the reader under test, and either the error
// key expected or success.
struct ReadCase {
    const char* name;
    const char* document;
    // May hold EXPECT checks of its own: a succeeding case tests its values in here, because the
    // loop ignores what the readers return.
    std::function<void(const Json&)> read;
    const char* errorKey;      // nullptr when the read succeeds
    // When left null, only the key is compared and the message goes unchecked.
    const char* errorText = nullptr;
};

TEST(JsonTest, ReadersFollowTheRecordRules) {
    using namespace json;
    const ReadCase cases[] = {
        {"required key missing", R"({})", [](const Json& j) { requireString(j, "clientId"); },
         "clientId", "Clé JSON \"clientId\" manquante"},
        {"required key null", R"({"clientId":null})",
         [](const Json& j) { requireString(j, "clientId"); }, "clientId"},
        {"3.0 for an integer", R"({"quantite":3.0})",
         [](const Json& j) { requireInt(j, "quantite"); }, "quantite",
         "Clé JSON \"quantite\" : entier attendu"},
        {"optional integer of another type", R"({"quantite":"3"})",
         [](const Json& j) { optInt(j, "quantite"); }, "quantite"},
        {"unsigned above the 64-bit range", R"({"n":18446744073709551615})",
         [](const Json& j) { intOr(j, "n", 0); }, "n"},
        {"3 for a double", R"({"prix":3})",
         [](const Json& j) { EXPECT_EQ(requireDouble(j, "prix"), 3.0); }, nullptr},
        {"text for a double", R"({"prix":"3"})", [](const Json& j) { optDouble(j, "prix"); },
         "prix"},
        {"optional null is none", R"({"prix":null,"s":null})",
         [](const Json& j) {
             EXPECT_FALSE(optDouble(j, "prix"));
             EXPECT_EQ(stringOr(j, "s", "def"), "def");
         },
         nullptr},
        {"a number is no boolean", R"({"actif":1})", [](const Json& j) { boolOr(j, "actif", false); },
         "actif"},
        {"truncating integer", R"({"a":3.9,"b":-3.9,"c":7})",
         [](const Json& j) {
             EXPECT_EQ(requireIntTruncated(j, "a"), 3);
             EXPECT_EQ(intTruncatedOr(j, "b", 0), -3);
             EXPECT_EQ(optIntTruncated(j, "c"), 7);
             // "d" is not in the document, so the default 5 comes back.
             EXPECT_EQ(intTruncatedOr(j, "d", 5), 5);
         },
         nullptr},
        {"truncating integer out of range", R"({"a":1e300})",
         [](const Json& j) { requireIntTruncated(j, "a"); }, "a"},
        {"enumerations never fail", R"({"a":"payee","b":"PAYEE","c":3,"d":null})",
         [](const Json& j) {
             const auto fb = StatutJsonTest::brouillon;
             EXPECT_EQ(enumOr(j, "a", fb), StatutJsonTest::payee);
             EXPECT_EQ(enumOr(j, "b", fb), fb);  // exact, case-sensitive
             EXPECT_EQ(enumOr(j, "c", fb), fb);
             EXPECT_EQ(enumOr(j, "d", fb), fb);
             // A fallback other than the first enumerator shows that the caller's argument is
             // returned, not a zero value.
             EXPECT_EQ(enumOr(j, "missing", StatutJsonTest::validee), StatutJsonTest::validee);
             EXPECT_EQ(optEnum<StatutJsonTest>(j, "a"), StatutJsonTest::payee);
             EXPECT_FALSE(optEnum<StatutJsonTest>(j, "b"));
         },
         nullptr},
        {"nested line error fails the record", R"({"lignes":[
             {"articleId":"a","quantite":1},{"articleId":"b","quantite":2},
             {"articleId":"c","quantite":2.5}]})",
         [](const Json& j) { listOf(j, "lignes", &LigneJsonTest::fromJson); },
         "lignes[2].quantite", "Clé JSON \"lignes[2].quantite\" : entier attendu"},
        {"nested element not an object", R"({"lignes":[{"articleId":"a","quantite":1},7]})",
         [](const Json& j) { listOf<LigneJsonTest>(j, "lignes", &LigneJsonTest::fromJson); },
         "lignes[1]"},
        {"list that is no array", R"({"lignes":{}})",
         [](const Json& j) { listOf(j, "lignes", &LigneJsonTest::fromJson); }, "lignes"},
        {"missing and null lists read empty", R"({"tags":null})",
         [](const Json& j) {
             // "lignes" is absent while "tags" is null, so the two lines cover both ways a list
             // can be missing.
             EXPECT_TRUE(listOf(j, "lignes", &LigneJsonTest::fromJson).empty());
             EXPECT_TRUE(stringList(j, "tags").empty());
         },
         nullptr},
        {"list of texts with a number", R"({"tags":["a",2]})",
         [](const Json& j) { stringList(j, "tags"); }, "tags[1]"},
        {"nested record", R"({"adresse":{"lignes":[{"articleId":"x","quantite":"1"}]}})",
         [](const Json& j) {
             // The path is built from the inside out: "quantite" fails, listOf makes it
             // "lignes[0].quantite", and recordOf puts "adresse." in front.
             recordOf(j, "adresse", [](const Json& a) {
                 return listOf(a, "lignes", &LigneJsonTest::fromJson);
             });
         },
         "adresse.lignes[0].quantite"},
        {"author defaults", R"({"createdBy":null})",
         [](const Json& j) {
             EXPECT_EQ(createdBy(j), "");
             EXPECT_EQ(createdByName(j), "Inconnu");
         },
         nullptr},
        {"strict date: bad text fails", R"({"d":"hier"})", [](const Json& j) { optDate(j, "d"); },
         "d"},
        {"strict date: empty text fails", R"({"d":""})", [](const Json& j) { requireDate(j, "d"); },
         "d"},
        {"tolerant date: bad or empty text is none", R"({"d":"hier","e":"","f":"2024-01-15"})",
         [](const Json& j) {
             EXPECT_FALSE(optDateTolerant(j, "d"));
             EXPECT_FALSE(optDateTolerant(j, "e"));
             // Text without a zone designator is read as local time, hence the comparison with
             // DateTime::local.
             EXPECT_EQ(optDateTolerant(j, "f"), DateTime::local(2024, 1, 15));
             EXPECT_EQ(dateTolerantOr(j, "d", DateTime()), DateTime());
         },
         nullptr},
        {"tolerant date: a number still fails", R"({"d":17})",
         [](const Json& j) { optDateTolerant(j, "d"); }, "d"},
        {"zone designator reads UTC", R"({"d":"2024-01-15T10:30:00.000Z","e":"2024-01-15T10:30:00"})",
         [](const Json& j) {
             EXPECT_EQ(requireDate(j, "d"), DateTime::utc(2024, 1, 15, 10, 30));
             EXPECT_FALSE(requireDate(j, "e").isUtc());
         },
         nullptr},
        {"document that is no object", R"([1])", [](const Json& j) { stringOr(j, "a", ""); }, ""},
    };
    for (const ReadCase& c : cases) {
        // Adds the case's name to any failure below, which would otherwise show only the line
        // shared by the whole table.
        SCOPED_TRACE(c.name);
        // Parsing happens outside the try block, so a typo in a case's document cannot pass for
        // the expected read error.
        const Json doc = json::parseText(c.document);
        if (c.errorKey == nullptr) {
            EXPECT_NO_THROW(c.read(doc));
            continue;
        }
        // A try block instead of EXPECT_THROW, because the key and the text of the caught error
        // are compared too.
        try {
            c.read(doc);
            ADD_FAILURE() << "read succeeded";
        } catch (const JsonReadError& e) {
            EXPECT_EQ(e.key(), c.errorKey);
            if (c.errorText) {
                EXPECT_STREQ(e.what(), c.errorText);
            }
        }
    }
}

TEST(JsonTest, ReadsAWholeListOfRecords) {
    const Json doc = json::parseText(
        R"({"lignes":[{"articleId":"a","quantite":1,"prix":2},{"articleId":"b","quantite":-4}]})");
    const std::vector<LigneJsonTest> lignes =
        json::listOf(doc, "lignes", &LigneJsonTest::fromJson);
    // ASSERT stops the test here when the size is wrong; the indexing below would otherwise run
    // past the end of the vector.
    ASSERT_EQ(lignes.size(), 2u);
    // The document holds the integer 2, which a double reader accepts.
    EXPECT_EQ(lignes[0].prix, 2.0);
    EXPECT_EQ(lignes[1].articleId, "b");
    EXPECT_EQ(lignes[1].quantite, -4);
}

// Members are assigned in an order that is not alphabetical, so the expected string fails if keys
// get sorted.
TEST(JsonTest, WriterKeepsOrderKindsAndDateForms) {
    using json::value;
    const std::vector<LigneJsonTest> lignes = {{"a", 2, 1.5}};
    Json j;
    j["zeta"] = value(std::string("z"));
    j["alpha"] = value(std::optional<std::string>());
    // The same number is written as a real and as an integer: the type of the argument decides
    // between "3.0" and "3".
    j["prix"] = value(3.0);
    j["quantite"] = value(3);
    j["nan"] = value(std::numeric_limits<double>::quiet_NaN());
    j["statut"] = value(StatutJsonTest::validee);
    j["utc"] = value(DateTime::utc(2024, 1, 15, 10, 30));
    j["local"] = value(std::optional<DateTime>(DateTime::utc(2024, 1, 15, 10, 30).toLocal()));
    j["tags"] = value(std::vector<std::string>{"x", "y"});
    j["actif"] = value(true);
    // A literal picks the const char* overload. Without it the pointer would convert to bool,
    // ahead of the string overloads, and the text would be written as true.
    j["nom"] = value("Café");
    // The writer alone decides which members appear: prix is 1.5 in the record but absent from the
    // output.
    j["lignes"] = json::listValue(lignes, [](const LigneJsonTest& l) {
        Json o;
        o["articleId"] = json::value(l.articleId);
        o["quantite"] = json::value(l.quantite);
        return o;
    });
    // Computed at run time, since the local form depends on the time zone of the machine running
    // the test.
    const std::string local = DateTime::utc(2024, 1, 15, 10, 30).toLocal().toIso8601String();
    EXPECT_EQ(json::dumpCompact(j),
              R"({"zeta":"z","alpha":null,"prix":3.0,"quantite":3,"nan":null,"statut":"validee",)"
              R"("utc":"2024-01-15T10:30:00.000Z","local":")" + local +
                  R"(","tags":["x","y"],"actif":true,"nom":"Café",)"
                  R"("lignes":[{"articleId":"a","quantite":2}]})");

    // Reading what was written keeps the kinds apart: 3.0 is no integer.
    const Json back = json::parseText(json::dumpCompact(j));
    EXPECT_THROW(json::requireInt(back, "prix"), JsonReadError);
    EXPECT_EQ(json::requireInt(back, "quantite"), 3);
    EXPECT_TRUE(json::requireDate(back, "utc").isUtc());
    EXPECT_FALSE(json::requireDate(back, "local").isUtc());
    // Parsing keeps the order too; sorted keys would start with "actif".
    EXPECT_EQ(back.begin().key(), "zeta");
}

TEST(JsonTest, TextErrorsAndBadUtf8) {
    try {
        json::parseText("{\"a\":");
        ADD_FAILURE() << "malformed text accepted";
    } catch (const JsonReadError& e) {
        // There is no record around the text being parsed, so the error has no path to give.
        EXPECT_EQ(e.key(), "");
    }
    EXPECT_THROW(json::parseText(""), JsonReadError);
    // Writing never throws, even on bytes that are not UTF-8.
    EXPECT_NO_THROW(json::dumpCompact(Json(std::string("a\xFF"))));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {
TEST(JsonTextOfTest, AnyValueAsText) {
    // Pairs of JSON text and expected result. Only the text value changes, losing its quotes; 3
    // and 3.0 stay apart because the parser keeps integers and reals distinct.
    std::vector<std::pair<const char*, std::string>> cases = {
        {R"("abc")", "abc"}, {"3", "3"}, {"3.0", "3.0"}, {"-2.5", "-2.5"}, {"true", "true"},
        {"null", "null"},    {R"({"a":1})", R"({"a":1})"}, {"[1,2]", "[1,2]"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json::textOf(Json::parse(text)), expected) << text;
}
}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {
TEST(JsonStoredTextTest, StoredJsonTextsMustHaveTheirShape) {
    EXPECT_EQ(json::parseStoredArray("lignesJson", "[1,2]").size(), 2u);
    EXPECT_TRUE(json::parseStoredObject("mapJson", "{}").empty());
    try {
        // Empty text is not an empty list: it fails, and the error names the property.
        json::parseStoredArray("lignesJson", "");
        FAIL();
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.key(), "lignesJson");
    }
    EXPECT_THROW(json::parseStoredArray("lignesJson", "{}"), JsonReadError);
    EXPECT_THROW(json::parseStoredObject("mapJson", "[]"), JsonReadError);
    try {
        // The two objects pass and 7, at index 2, fails in requireObject. The returned 0 only
        // gives the list an element type.
        json::readStoredList("lignesJson", "[{},{\"q\":1},7]", [](const Json& j) {
            json::requireObject(j);
            return 0;
        });
        FAIL();
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.key(), "lignesJson[2]");
    }
}

}  // namespace
}  // namespace tavrin
