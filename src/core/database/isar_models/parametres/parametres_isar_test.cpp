#include "core/database/isar_models/parametres/parametres_isar.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/database/isar_models/parametres/parametres_modules_isar.h"
#include "platform/clock.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using parametres::ParametresGeneraux;
using parametres::ParametresModules;

class ParametresIsarTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock_); }
    void TearDown() override { Clock::setInstance(nullptr); }
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(DateTime::utc(2024, 3, 1, 9, 0));
};

TEST_F(ParametresIsarTest, SchemaOfBothCollections) {
    for (const store::SchemaBase* s : {static_cast<const store::SchemaBase*>(&ParametresIsar::schema()),
                                       static_cast<const store::SchemaBase*>(&ParametresModulesIsar::schema())}) {
        EXPECT_EQ(s->propertyId("businessId"), 0);
        EXPECT_EQ(s->propertyId("parametresJson"), 1);
        EXPECT_EQ(s->propertyId("updatedAt"), 2);
    }
    EXPECT_EQ(ParametresIsar::schema().name(), "ParametresIsar");
    EXPECT_EQ(ParametresModulesIsar::schema().name(), "ParametresModulesIsar");
    EXPECT_THROW(ParametresIsar::schema().readProperty(ParametresIsar{}, 3), store::StoreError);
}

TEST_F(ParametresIsarTest, DefaultDocumentThroughTheRow) {
    testing::TempStore st({&ParametresIsar::schema()});
    auto col = st->collection<ParametresIsar>();
    const auto doc = ParametresGeneraux::defaut();
    ParametresIsar row = ParametresIsar::fromDomain(doc);
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_EQ(row.businessId, "parametres_generaux");
    EXPECT_TRUE(row.updatedAt.isUtc());
    EXPECT_EQ(row.updatedAt, DateTime::utc(2024, 3, 1, 9, 0));
    col.put(row);

    auto found = col.query().where(ParametresIsar::businessIdEqualTo("parametres_generaux")).findFirst();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->toDomain(), doc);
    EXPECT_FALSE(found->updatedAt.isUtc());  // read back as local time, same instant
    EXPECT_TRUE(found->updatedAt.isAtSameMomentAs(row.updatedAt));

    // Keys are case-sensitive.
    EXPECT_FALSE(col.query().where(ParametresIsar::businessIdEqualTo("Parametres_generaux")).findFirst());

    // A second save replaces the row under the same key.
    clock_->advance(std::chrono::minutes(5));
    ParametresIsar second = ParametresIsar::fromDomain(doc);
    second.id = found->id;
    col.put(second);
    ASSERT_EQ(col.count(), 1);
    const auto again = col.findAll().front();
    EXPECT_EQ(again.id, found->id);
    EXPECT_TRUE(again.updatedAt.isAtSameMomentAs(DateTime::utc(2024, 3, 1, 9, 5)));
    // Even without the key, the replacing index keeps one row per key.
    col.put(ParametresIsar::fromDomain(doc));
    EXPECT_EQ(col.count(), 1);
    col.put(ParametresIsar::fromJsonMap(Json::object(), ParametresIsar::systemValueKey("a")));
    col.put(ParametresIsar::fromJsonMap(Json::object(), ParametresIsar::systemValueKey("b")));
    EXPECT_EQ(col.count(), 3);
    EXPECT_TRUE(col.query().where(ParametresIsar::businessIdEqualTo("system_value_a")).findFirst());
}

TEST_F(ParametresIsarTest, UndecodableTextFails) {
    EXPECT_THROW(ParametresIsar{}.toJsonMap(), JsonReadError);  // empty text
    EXPECT_THROW((ParametresIsar{.parametresJson = "[1]"}).toJsonMap(), JsonReadError);
    EXPECT_THROW((ParametresIsar{.parametresJson = "{"}).toDomain(), JsonReadError);
    EXPECT_THROW((ParametresIsar{.parametresJson = R"({"identite": 3})"}).toDomain(), JsonReadError);
    EXPECT_EQ((ParametresIsar{.parametresJson = R"({"a":1})"}).toJsonMap()["a"], 1);
}

TEST_F(ParametresIsarTest, MissingPropertiesReadEmpty) {
    testing::TempStore st({&ParametresIsar::schema()});
    auto col = st->collection<ParametresIsar>();
    ParametresIsar row = ParametresIsar::fromJsonMap(Json::object(), "k");
    const auto key = col.put(row);
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "ParametresIsar" SET "parametresJson" = NULL, "updatedAt" = NULL WHERE id = ?)", {key});
    });
    const auto back = *col.get(key);
    EXPECT_EQ(back.parametresJson, "");
    EXPECT_EQ(back.updatedAt.microsecondsSinceEpoch(), 0);
    EXPECT_THROW(back.toJsonMap(), JsonReadError);
}

TEST_F(ParametresIsarTest, ModuleSettingsCarriedOverOnce) {
    testing::TempStore st({&ParametresIsar::schema(), &ParametresModulesIsar::schema()});
    auto settings = st->collection<ParametresIsar>();
    auto legacy = st->collection<ParametresModulesIsar>();

    EXPECT_FALSE(ParametresModulesIsar::carryOverToParametres(*st));  // nothing to carry

    legacy.put(ParametresModulesIsar{
        .businessId = "parametres_modules",
        .parametresJson = R"({"modules": [{"id": "pos", "active": true, "vieux": 1}], "ancien": true})",
    });
    EXPECT_TRUE(ParametresModulesIsar::carryOverToParametres(*st));
    auto row = settings.query().where(ParametresIsar::businessIdEqualTo("parametres_modules")).findFirst();
    ASSERT_TRUE(row);
    // Through the reader and the writer: unknown keys gone, fallbacks filled in.
    EXPECT_EQ(row->parametresJson,
              R"({"modules":[{"id":"pos","nom":"","description":"","icone":"","active":true,"hasPermission":true,)"
              R"("parametresSpecifiques":{}}],"hiddenCategories":[],"hiddenModuleCodes":[]})");
    EXPECT_EQ(row->toParametresModules().modules.size(), 1u);
    EXPECT_EQ(legacy.count(), 1);  // the older row stays

    // A second opening changes nothing, even if the older row changed meanwhile.
    legacy.put(ParametresModulesIsar{.businessId = "parametres_modules", .parametresJson = R"({"modules": []})"});
    EXPECT_FALSE(ParametresModulesIsar::carryOverToParametres(*st));
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(settings.findAll().front().parametresJson, row->parametresJson);
}

TEST_F(ParametresIsarTest, UnreadableOlderRowWritesNothing) {
    testing::TempStore st({&ParametresIsar::schema(), &ParametresModulesIsar::schema()});
    st->collection<ParametresModulesIsar>().put(
        ParametresModulesIsar{.businessId = "parametres_modules", .parametresJson = R"({"modules": 5})"});
    EXPECT_THROW(ParametresModulesIsar::carryOverToParametres(*st), JsonReadError);
    EXPECT_EQ(st->collection<ParametresIsar>().count(), 0);
}

TEST_F(ParametresIsarTest, ModuleSettingsRowRoundTrip) {
    const auto d = ParametresModules::defaut();
    const auto row = ParametresIsar::fromParametresModules(d);
    EXPECT_EQ(row.businessId, "parametres_modules");
    EXPECT_EQ(row.toParametresModules(), d);
}

}  // namespace
}  // namespace tavrin
