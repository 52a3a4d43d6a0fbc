// What the Clients, Catalogue, Ventes & POS and Stocks sections share: a
// failed save of each kind says so, and the screen opens each of them.

#include <QDialog>
#include <QDir>

#include "features/parametres/screens/parametres_screen.h"
#include "features/parametres/widgets/catalogue_section.h"
#include "features/parametres/widgets/clients_section.h"
#include "features/parametres/widgets/section_test_fixture.h"
#include "features/parametres/widgets/stocks_section.h"
#include "features/parametres/widgets/ventes_section.h"

namespace tavrin::parametres {
namespace {

// Adds nothing to the base fixture; the separate name groups these tests under their own suite.
class CommerceSectionsTest : public SettingsSectionTest {};

TEST_F(CommerceSectionsTest, EveryKindOfFailedSaveShowsItsError) {
    // Server mode off: no database, no connection; the load fell back to defaults.
    service->switchToClientMode();
    IsarDatabaseService noDatabase{{.directory = dir.path() / "none", .preferences = &prefs, .repository = &repo}};
    ParametresService offline{{.database = &noDatabase, .connection = &connection}};
    offline.chargerParametres();
    ASSERT_TRUE(offline.isFallback());

    // The section comes from a factory so that it is built inside the loop, one at a time. The
    // lambdas capture offline by reference, so they may run only while this function is active.
    struct Case {
        const char* what;
        std::function<QWidget*()> make;
        const char* control;
    };
    // Clients and Ventes appear twice because two different switches in them are tried, each on a
    // fresh section. The name "moduleActif" exists in two sections, so the lookup below starts
    // from the section itself.
    const Case cases[] = {
        {"client options", [&] { return new ClientsSection(offline); }, "gestionTables"},
        {"clients module", [&] { return new ClientsSection(offline); }, "moduleActif"},
        {"catalogue module", [&] { return new CatalogueSection(offline); }, "moduleActif"},
        {"sales settings", [&] { return new VentesSection(offline); }, "renduMonnaie"},
        {"point-of-sale module", [&] { return new VentesSection(offline); }, "posModuleActive"},
        {"stock settings", [&] { return new StocksSection(offline); }, "gestionStocks"},
    };
    // The message is the prefix followed by the service's reason, and it must be identical for the
    // six cases.
    const QString expected = QString(ParametresSection::kSaveErrorPrefix) + ParametresService::kNotLoaded;
    for (const auto& c : cases) {
        auto& s = show(c.make());
        auto* sw = s.findChild<ParamSwitch*>(c.control);
        ASSERT_TRUE(sw) << c.what;
        // The starting value depends on the defaults of each switch, so the check compares with
        // what was read here and not with a fixed true or false.
        const bool before = sw->value();
        flip(&s, c.control);
        EXPECT_EQ(shown(&s), expected) << c.what;
        EXPECT_EQ(MessageBar::of(&s)->kind(), MessageKind::failure) << c.what;
        EXPECT_NE(sw->value(), before) << c.what << ": the user's value stays";
    }
    // The sections refer to offline, a local destroyed at the closing brace, while window belongs
    // to the fixture. The window has to go first.
    window.reset();
    settle();
}

// Each section opens from the screen; with TAVRIN_SCREENSHOT_DIR set (under
// Xvfb) the screen and the whole column of each are saved there.
TEST_F(CommerceSectionsTest, TheScreenOpensEachSection) {
    // Unset and empty read the same here: the loop then checks the section's name and skips the
    // images.
    const QByteArray dir = qgetenv("TAVRIN_SCREENSHOT_DIR");
    // The key picks the section, its expected object name and the image name: "ventes" gives
    // section_ventes and parametres_ventes.png.
    for (const char* key : {"clients", "catalogue", "ventes", "stocks"}) {
        auto screen = std::make_unique<ParametresScreen>(ParametresScreen::Options{
            .initialSection = QString(key), .service = settings.get(), .isAdmin = [] { return true; }});
        screen->resize(1280, 800);
        screen->show();
        settle();
        ASSERT_TRUE(screen->currentSection()) << key;
        EXPECT_EQ(screen->currentSection()->objectName(), QString("section_") + key);
        if (dir.isEmpty()) continue;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        QTest::qWait(700);  // past the fade-in
        // Saving an image does not create directories, so the path is made first; mkpath also
        // succeeds when it already exists.
        QDir().mkpath(QString::fromLocal8Bit(dir));
        const QString base = QString::fromLocal8Bit(dir) + "/parametres_" + key;
        EXPECT_TRUE(screen->grab().toImage().save(base + ".png"));
        if (auto* column = screen->currentSection()->findChild<QWidget*>("sectionColumn")) {
            EXPECT_TRUE(column->grab().toImage().save(base + "_colonne.png"));
        }
        // The dialogs of the section, as they open.
        QDialog* dialog = nullptr;
        // The casts return null for the other types, so Catalogue and Stocks leave dialog null and
        // save no third image.
        if (auto* clients = qobject_cast<ClientsSection*>(screen->currentSection())) {
            dialog = clients->champsCard()->ajouterOuModifierChamp(0);
        } else if (auto* ventes = qobject_cast<VentesSection*>(screen->currentSection())) {
            ventes->ajouterModePaiement();
            settle();
            dialog = ventes->findChild<QDialog*>("dialogAjouterMode");
        }
        if (dialog) {
            QTest::qWait(200);
            EXPECT_TRUE(dialog->grab().toImage().save(base + "_dialogue.png"));
            dialog->reject();
        }
    }
}

}  // namespace
}  // namespace tavrin::parametres
