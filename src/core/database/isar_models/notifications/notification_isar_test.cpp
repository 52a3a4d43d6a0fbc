#include "core/database/isar_models/notifications/notification_isar.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/business_id_check.h"
#include "platform/clock.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using notifications::AppNotification;
using notifications::NotificationType;

TEST(AppNotificationTest, EmptyObjectReadsDefaultsAtTheLocalNow) {
    auto clock = std::make_shared<ManualClock>(DateTime::utc(2024, 6, 1, 12));
    Clock::setInstance(clock);
    auto n = AppNotification::fromJson(Json::object());
    Clock::setInstance(nullptr);
    EXPECT_EQ(n.id, "");
    EXPECT_EQ(n.type, NotificationType::ticketAssigned);
    EXPECT_FALSE(n.isRead);
    EXPECT_FALSE(n.metadata);
    EXPECT_FALSE(n.createdAt.isUtc());
    EXPECT_TRUE(n.createdAt.isAtSameMomentAs(DateTime::utc(2024, 6, 1, 12)));
}

TEST(AppNotificationTest, TypesTravelByCode) {
    struct Case {
        const char* type;
        NotificationType expected;
    };
    for (auto c : std::vector<Case>{{"new_message", NotificationType::newMessage},
                                    {"leadAssigned", NotificationType::ticketAssigned},
                                    {"NEW_MESSAGE", NotificationType::ticketAssigned},
                                    {"lead_status_changed", NotificationType::leadStatusChanged}}) {
        auto n = AppNotification::fromJson(Json{{"type", c.type}});
        EXPECT_EQ(n.type, c.expected) << c.type;
    }
    AppNotification m{.id = "n1", .type = NotificationType::newMessage, .createdAt = DateTime::utc(2024, 1, 1)};
    auto j = m.toJson();
    EXPECT_EQ(j["type"], "new_message");
    EXPECT_TRUE(j["metadata"].is_null());
    EXPECT_EQ(j["createdAt"], "2024-01-01T00:00:00.000Z");
    EXPECT_EQ(enumToString(NotificationType::newMessage), "NotificationType.newMessage");
    EXPECT_EQ(notifications::notificationTypeLabel(NotificationType::activityPlanned), "Activité planifiée");
}

TEST(AppNotificationTest, WrongKindsFail) {
    for (const char* text : {R"({"title": 3})", R"({"isRead": 1})", R"({"metadata": []})", R"({"createdAt": "x"})",
                             R"({"type": 6})"}) {
        EXPECT_THROW(AppNotification::fromJson(Json::parse(text)), JsonReadError) << text;
    }
}

TEST(NotificationIsarTest, RowRoundTripMetadataAndCopy) {
    testing::TempStore st({&NotificationIsar::schema()});
    auto col = st->collection<NotificationIsar>();
    AppNotification with{.id = "n1", .type = NotificationType::newMessage, .title = "Nouveau", .userId = "u1",
                         .createdAt = DateTime::utc(2024, 1, 1), .metadata = Json::object()};
    AppNotification without{.id = "n2", .userId = "u1", .createdAt = DateTime::utc(2024, 1, 2)};
    auto r1 = NotificationIsar::fromDomain(with);
    auto r2 = NotificationIsar::fromDomain(without);
    EXPECT_EQ(r1.metadataJson, "{}");
    EXPECT_FALSE(r2.metadataJson);
    col.put(r1);
    col.put(r2);
    auto list = col.query().sortBy(NotificationIsar::sortByCreatedAtDesc()).findAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].businessId, "n2");
    auto back1 = list[1].toDomain();
    ASSERT_TRUE(back1.metadata);
    EXPECT_TRUE(back1.metadata->empty());
    EXPECT_EQ(back1.type, NotificationType::newMessage);
    EXPECT_FALSE(list[0].toDomain().metadata);

    auto read = back1.copyWith();
    EXPECT_TRUE(read.isRead);
    EXPECT_EQ(read.toJson().dump(), [&] { auto x = back1; x.isRead = true; return x.toJson().dump(); }());

    NotificationIsar bad = list[0];
    bad.metadataJson = "[1]";
    EXPECT_THROW(bad.toDomain(), JsonReadError);
    bad.metadataJson = "{oops";
    EXPECT_THROW(bad.toDomain(), JsonReadError);
    bad.type = "inconnu";
    bad.metadataJson.reset();
    EXPECT_EQ(bad.toDomain().type, NotificationType::ticketAssigned);
    EXPECT_EQ(NotificationIsar::schema().propertyId("userId"), 8);
    EXPECT_THROW(NotificationIsar::schema().readProperty(bad, 9), store::StoreError);
}

TEST(NotificationIsarTest, NotificationWithoutIdentifierIsRefused) {
    auto n = AppNotification::fromJson(Json{{"title", "sans id"}});
    EXPECT_THROW(NotificationIsar::fromDomain(n), EmptyBusinessIdError);
}

}  // namespace
}  // namespace tavrin
