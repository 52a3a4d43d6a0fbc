#include <gtest/gtest.h>

#include "features/messagerie/services/messaging_service.h"
#include "features/users/services/users_test_fixture.h"
#include "gateway_stand_in.h"

namespace tavrin::users::testing {
namespace {

class UserPasswordNoticesTest : public UsersServiceTest {
protected:
    void SetUp() override {
        UsersServiceTest::SetUp();
        notifying = std::make_unique<UserService>(UserService::Options{.database = service.get(),
                                                                       .lock = lock.get(),
                                                                       .audit = audit.get(),
                                                                       .journal = &journal,
                                                                       .messaging = &messaging});
        notifying->initialize();
    }
    void TearDown() override {
        // The service holds raw pointers to objects the base fixture provides, so it goes before
        // the base tears them down.
        notifying.reset();
        UsersServiceTest::TearDown();
    }
    // Stores the same user id each time; only the phone varies, and it decides which channels can
    // be used.
    User owner(std::optional<std::string> phone) {
        User u{.id = "u-n", .username = "angoma", .email = "awa@x.cg", .passwordHash = hashPassword("ancien"),
               .firstName = "Awa", .lastName = "Ngoma", .phone = std::move(phone)};
        service->addUser(u);
        notifying->initialize();
        return u;
    }
    tavrin::testing::GatewayStandIn gateway;
    MessagingService messaging{{.baseUrl = gateway.url(), .timeout = std::chrono::seconds(5)}};
    std::unique_ptr<UserService> notifying;
};

TEST_F(UserPasswordNoticesTest, TheResetCodeGoesByEmailAndAChangeIsToldOnEveryChannelWithoutThePassword) {
    owner("06 111");
    const std::string code = notifying->generateResetToken("awa@x.cg");
    notifying->waitForNotices();
    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/send_email");
    EXPECT_EQ(requests[0].body["email"], "awa@x.cg");
    EXPECT_EQ(requests[0].body["object"], "TavrinERP - Réinitialisation de mot de passe");
    // The code must stand alone between blank lines in the text.
    EXPECT_NE(requests[0].body["sms"].get<std::string>().find("\n\n" + code + "\n\n"), std::string::npos);

    gateway.clear();
    notifying->setNewPassword("u-n", "nouveau-secret");
    notifying->waitForNotices();
    requests = gateway.requests();
    std::vector<std::string> paths;
    for (const auto& r : requests) {
        paths.push_back(r.path);
        // Searching the raw body covers every field of the request, not just the message text.
        EXPECT_EQ(r.rawBody.find("nouveau-secret"), std::string::npos) << r.rawBody;
        EXPECT_EQ(r.rawBody.find(code), std::string::npos);
    }
    // The comparison fixes the order as well as the set of channels.
    EXPECT_EQ(paths, (std::vector<std::string>{"/send_email", "/send_whatsapp_france", "/send_sms"}));
    EXPECT_EQ(requests[1].body["tel"], "06 111") << "user numbers go as stored";
}

TEST_F(UserPasswordNoticesTest, WithoutPhoneOnlyTheEmailGoesAndAGatewayFailureChangesNothing) {
    owner(std::nullopt);
    notifying->setNewPassword("u-n", "nouveau");
    notifying->waitForNotices();
    ASSERT_EQ(gateway.requests().size(), 1u);

    gateway.clear();
    // With a phone stored, three requests could follow; the refused email comes first, so just one
    // is recorded.
    gateway.answer("/send_email", {503, "indisponible", "text/plain"});
    owner("061");
    notifying->setNewPassword("u-n", "encore");
    notifying->waitForNotices();
    EXPECT_EQ(gateway.requests().size(), 1u) << "the first failure ends the notices";
    // The stored hash must match the new password even though its notice failed.
    for (const auto& u : service->getUsers())
        if (u.id == "u-n") {
            EXPECT_TRUE(verifyPassword("encore", u.passwordHash));
        }
}

}  // namespace
}  // namespace tavrin::users::testing
