/*
 * Gives tests of the set-menu screens their services, sample records and widget lookups.
 * fservices() bundles the database and users of the base fixture with the picture service held
 * here, and a screen is built from that bundle. The static builders fill records with fixed
 * defaults so a test states only what matters to it. The lookups go by object name, so renaming a
 * widget in a screen breaks the tests that ask for it.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>

#include <fstream>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/services/image_sync_service.h"
#include "features/catalogue/screens/formule_arborescence_screen.h"
#include "features/catalogue/screens/formule_article_selector.h"
#include "features/catalogue/screens/formule_form_screen.h"
#include "features/catalogue/screens/formules_screen.h"
#include "features/catalogue/screens/promotion_screens_test_fixture.h"
#include "core/theme/app_theme.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::formules_testing {

using namespace tavrin::catalogue;
using tavrin::testing::PromotionScreensTest;

// The set-menu screens over a real database file, a signed-in administrator
// and a picture service storing under the test's folder.
class FormuleScreensTest : public PromotionScreensTest {
protected:
    // The bundle holds plain pointers and a callback on this fixture, so a screen using it must
    // not outlive the test. The callback reads pickedFile when it is called: a test can set it
    // after building the screen.
    FormuleScreenServices fservices() {
        return {.database = service.get(), .users = users.get(), .images = images.get(),
                .pickFile = [this](QWidget*) { return pickedFile; }};
    }
    static Article article(const std::string& id, const std::string& nom, TypeArticle t = TypeArticle::bien,
                           double stock = 10) {
        return Article{.id = id, .code = "C" + id, .nom = nom, .stockActuel = stock, .typeArticle = t};
    }
    static ArticleVariante variante(const std::string& articleId, const std::string& vid, const std::string& nom,
                                    bool actif = true) {
        // The id joins both parts, so variant "v0" of article "a1" is "a1_v0" and the same variant
        // on another article stays distinct.
        return ArticleVariante{.id = articleId + "_" + vid, .articleId = articleId, .varianteId = vid,
                               .varianteNom = nom, .prixVente = 1500, .actif = actif};
    }
    static FormuleLigne ligne(const std::string& articleId, TypeArticle t = TypeArticle::bien) {
        // The line id comes from the article alone: two lines for the same article share an id.
        // The article's name is its id too.
        return FormuleLigne{.id = "l" + articleId, .formuleId = "f", .articleId = articleId, .articleNom = articleId,
                            .typeArticle = t};
    }
    static Formule formule(const std::string& id, const std::string& nom, std::vector<FormuleLigne> lignes = {}) {
        return Formule{.id = id, .code = "FOR" + id, .nom = nom, .prixVente = 200, .lignes = std::move(lignes),
                       .createdBy = "u0", .createdByName = "Zoe", .createdAt = DateTime::local(2026, 1, 1),
                       .updatedAt = DateTime::local(2026, 1, 1)};
    }
    template <class W>
    static W* child(QWidget* w, const char* name) {
        auto* c = w->findChild<W*>(name);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. A missing
        // widget is reported by name, and null is still returned to the caller.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QStringList visibleTexts(QWidget* root, const char* name) {
        // Rebuilt rows show on the next turn of the event loop.
        QCoreApplication::processEvents();
        QStringList out;
        for (auto* l : root->findChildren<QLabel*>(name))
            if (l->isVisibleTo(root)) out << l->text();
        return out;
    }
    static QList<QPushButton*> visibleButtons(QWidget* root, const char* name) {
        // Same wait as in visibleTexts, so buttons of freshly rebuilt rows are counted.
        QCoreApplication::processEvents();
        QList<QPushButton*> out;
        for (auto* b : root->findChildren<QPushButton*>(name))
            if (b->isVisibleTo(root)) out << b;
        return out;
    }
    // Pictures of the screens, only when TAVRIN_SCREENSHOT_DIR names a folder.
    static void snap(QWidget* w, const char* name) {
        const QString out = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QDir().mkpath(out);
        // The style applies to the whole application, hence the reset after the picture is saved.
        qApp->setStyleSheet(AppTheme::styleSheet());
        // Sized again under the application's look, as at start-up.
        w->resize(w->width() - 1, w->height());
        // Qt sends a resize only when the size changes, so one pixel is taken off and given back.
        w->resize(w->width() + 1, w->height());
        QCoreApplication::processEvents();
        w->grab().save(QString("%1/%2.png").arg(out, name));
        qApp->setStyleSheet(QString());
    }
    users::User sansDroit() {
        // Holds another permission of the same module, so a refusal shows that gerer_formules
        // itself is required.
        return users::User{.id = "u-2", .username = "koffi", .firstName = "Koffi", .lastName = "Mensah",
                           .directPermissions = users::PermissionMap{{"catalogue", {"gerer_articles"}}}};
    }
    users::User avecDroit() {
        return users::User{.id = "u-3", .username = "awa", .firstName = "Awa", .lastName = "Diallo",
                           .directPermissions = users::PermissionMap{{"catalogue", {"gerer_formules"}}}};
    }

    // Members are built in this order and destroyed in reverse: connection points to secrets, and
    // images points to connection.
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<ImageSyncService> images = std::make_unique<ImageSyncService>(
        ImageSyncService::Options{.preferences = &prefs, .connection = &connection, .documentsDirectory = dir.path()});
    std::optional<QString> pickedFile;
};

}  // namespace tavrin::formules_testing
