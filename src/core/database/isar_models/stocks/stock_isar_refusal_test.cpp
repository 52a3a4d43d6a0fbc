#include <gtest/gtest.h>

#include "core/database/isar_models/business_id_check.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/bon_stock_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

// Readers give a record without "id" an empty one; stored under businessId ""
// such records would silently replace one another.
TEST(StockIsarSupportTest, RecordsWithoutIdentifierAreRefusedAndNothingIsStored) {
    testing::TempStore st({&EntrepotIsar::schema(), &EmplacementIsar::schema(), &StockEmplacementIsar::schema(),
                           &ArticleEntrepotIsar::schema(), &MouvementStockIsar::schema(), &BonStockIsar::schema()});
    const Json empty = Json::object();
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(st->collection<EntrepotIsar>().put(EntrepotIsar::fromDomain(stocks::Entrepot::fromJson(empty))),
                 EmptyBusinessIdError);
    EXPECT_THROW(EmplacementIsar::fromDomain(stocks::Emplacement::fromJson(empty)), EmptyBusinessIdError);
    EXPECT_THROW(StockEmplacementIsar::fromDomain(stocks::StockEmplacement::fromJson(empty)), EmptyBusinessIdError);
    EXPECT_THROW(ArticleEntrepotIsar::fromDomain(stocks::ArticleEntrepot::fromJson(empty)), EmptyBusinessIdError);
    EXPECT_THROW(MouvementStockIsar::fromDomain(stocks::MouvementStock::fromJson(empty)), EmptyBusinessIdError);
    EXPECT_THROW(BonStockIsar::fromDomain(stocks::BonStock::fromJson(empty)), EmptyBusinessIdError);
    std::string log = ::testing::internal::GetCapturedStderr();
    for (const char* name : {"EntrepotIsar", "EmplacementIsar", "StockEmplacementIsar", "ArticleEntrepotIsar",
                             "MouvementStockIsar", "BonStockIsar"})
        EXPECT_NE(log.find(std::string(name) + " : identifiant vide"), std::string::npos) << name;
    EXPECT_EQ(st->collection<EntrepotIsar>().count(), 0);
}

}  // namespace
}  // namespace tavrin
