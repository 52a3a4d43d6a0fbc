#include "features/audit/screens/audit_log_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "features/users/services/users_test_fixture.h"
#include "platform/ids.h"

namespace tavrin::audit {
namespace {

class AuditLogScreenTest : public users::testing::UsersServiceTest {
protected:
    void add(const std::string& id, const std::string& module, const std::string& recordId, const DateTime& at,
             const std::string& userId = "u-1", Json before = Json::object(), Json after = Json::object()) {
        service->addAuditLog(AuditEntry{.id = id,
                                        .module = module,
                                        .actionKey = "modification",
                                        .actionLabel = "Modification " + module,
                                        .collection = "articles",
                                        .recordId = recordId,
                                        .userId = userId,
                                        .userName = userId == "anonymous" ? "Système / Non authentifié" : "Marie Curie",
                                        .timestamp = at,
                                        .payload = AuditPayload{before, after},
                                        .machineName = "poste-1"});
    }
    std::unique_ptr<AuditLogScreen> screen() {
        auto s = std::make_unique<AuditLogScreen>(AuditLogScreen::Options{
            .database = service.get(), .users = users.get(), .pickRange = [this](auto) { return picked; }});
        s->resize(1280, 800);
        s->show();
        return s;
    }
    template <class W>
    W* child(QWidget* root, const char* name) {
        return root->findChild<W*>(name);
    }
    std::optional<std::pair<DateTime, DateTime>> picked;
};

TEST_F(AuditLogScreenTest, CountersFiltersAndSelection) {
    // The clock reads 2 June 2025, 09:00 UTC.
    service->addUser(users::User{.id = "u-1", .username = "marie", .createdAt = DateTime::now()});
    const DateTime now = DateTime::now();
    add("a1", "catalogue", "ART-001", now.subtract(std::chrono::minutes(10)), "u-1", Json{{"prix", 10}}, Json{{"prix", 12}, {"nom", "Stylo bleu"}});
    add("a2", "pos", "VT-2025-1", now.subtract(std::chrono::hours(30)));
    add("a3", "auth", "u-1", now.subtract(std::chrono::hours(24 * 10)), "anonymous");
    auto s = screen();
    EXPECT_EQ(s->entries().size(), 2u) << "the last 7 days at start";
    EXPECT_EQ(child<QLabel>(s.get(), "statEntries")->text(), "2");
    EXPECT_EQ(child<QLabel>(s.get(), "statUsers")->text(), "1");
    EXPECT_TRUE(child<QPushButton>(s.get(), "resetFilters")->isHidden());
    EXPECT_EQ(s->displayName("u-1", "Marie Curie"), "Marie Curie (marie)");
    EXPECT_EQ(s->displayName("u-gone", "Paul"), "Paul");

    s->setPeriod(AuditLogScreen::Period::last30days);
    EXPECT_EQ(s->entries().size(), 3u);
    auto* modules = child<QComboBox>(s.get(), "moduleFilter");
    ASSERT_EQ(modules->count(), 4);
    EXPECT_EQ(modules->itemText(1), "Authentification");
    EXPECT_FALSE(child<QPushButton>(s.get(), "resetFilters")->isHidden());

    s->selectEntry("a1");
    const QString detail = child<QTextBrowser>(s.get(), "detail")->toPlainText();
    EXPECT_TRUE(detail.contains("1 modifié"));
    EXPECT_TRUE(detail.contains("1 ajouté"));
    EXPECT_TRUE(detail.contains("poste-1"));
    // The reference filter also finds the entity's name; filtering away the selection empties the pane.
    s->setReference("stylo");
    EXPECT_EQ(s->entries().size(), 1u);
    EXPECT_TRUE(s->selectedEntry());
    s->setReference("VT-2025");
    EXPECT_FALSE(s->selectedEntry());

    s->resetFilters();
    s->setModuleFilter("pos");
    ASSERT_EQ(s->entries().size(), 1u);
    EXPECT_EQ(child<QComboBox>(s.get(), "moduleFilter")->count(), 2) << "only the chosen module besides the first item";
}

TEST_F(AuditLogScreenTest, CustomRangeAndDayBands) {
    add("m1", "pos", "VT-1", DateTime::local(2025, 3, 3, 23, 59, 59));
    add("m2", "pos", "VT-2", DateTime::local(2025, 3, 4, 0, 0, 1));
    add("m3", "pos", "VT-3", DateTime::local(2025, 3, 1, 8, 0));
    add("m4", "pos", "VT-4", DateTime::local(2025, 3, 3, 8, 0));
    auto s = screen();
    picked.reset();
    s->pickCustomRange();
    EXPECT_EQ(child<QComboBox>(s.get(), "periodFilter")->currentIndex(), 1) << "cancelling changes nothing";
    picked = std::pair{DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 3)};
    s->pickCustomRange();
    ASSERT_EQ(s->entries().size(), 3u) << "the end day counts to 23:59:59";
    EXPECT_EQ(child<QComboBox>(s.get(), "periodFilter")->currentText(), "01/03/2025 – 03/03/2025");
    auto* list = child<QTreeWidget>(s.get(), "entryList");
    EXPECT_TRUE(list->topLevelItem(0)->text(0).endsWith("2 actions"));
    EXPECT_TRUE(list->topLevelItem(3)->text(0).endsWith("1 action"));
}

TEST_F(AuditLogScreenTest, ComparisonAndValueFormat) {
    EXPECT_EQ(AuditLogScreen::formatValue(Json(nullptr)), "(vide)");
    EXPECT_EQ(AuditLogScreen::formatValue(Json(true)), "vrai");
    Json longList = Json::array();
    for (int i = 0; i < 60; ++i) longList.push_back(i);
    const QString cut = AuditLogScreen::formatValue(longList);
    EXPECT_EQ(cut.size(), 81);
    EXPECT_TRUE(cut.endsWith("…"));

    const QString onlyAdded = AuditLogScreen::diffHtml(Json{{"a", 1}}, Json{{"a", 1}, {"b", 2}});
    EXPECT_TRUE(onlyAdded.contains("1 ajouté"));
    EXPECT_FALSE(onlyAdded.contains("modifié&nbsp;")) << "no badge for modified keys";
    EXPECT_TRUE(onlyAdded.contains("Aucun champ modifié détecté"));
    EXPECT_TRUE(AuditLogScreen::diffHtml(Json::object(), Json{{"nom", "x"}}).contains("CRÉÉ AVEC"));
    EXPECT_TRUE(AuditLogScreen::diffHtml(Json{{"nom", "x"}}, Json::object()).contains("SUPPRIMÉ"));
    const QString two = AuditLogScreen::diffHtml(Json{{"a", 1}, {"b", 1}}, Json{{"a", 2}, {"b", 3}});
    EXPECT_TRUE(two.contains("2 modifiés"));
}

}  // namespace
}  // namespace tavrin::audit
