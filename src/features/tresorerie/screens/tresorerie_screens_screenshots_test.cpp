// Pictures of the treasury screens over a small worked month, to look at by
// eye; TAVRIN_SCREENSHOT_DIR names a folder.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tresorerie/screens/compte_form_dialog.h"
#include "features/tresorerie/screens/compte_gestion_screen.h"
#include "features/tresorerie/screens/modes_paiement_screen.h"
#include "features/tresorerie/screens/operations_list_screen.h"
#include "features/tresorerie/screens/tresorerie_screen.h"
#include "platform/plugins/secure_key_store.h"
#include "tresorerie_screens_test_fixture.h"

namespace tavrin::tresorerie::screens_testing {
namespace {

class TresoScreenshotsTest : public TresoScreenTest {
protected:
    // Resizes before showing, then settles before the grab, so that the picture has the layout of
    // the requested size. The widget stays shown, and a later call can photograph it at another
    // width.
    void photo(QWidget* w, const QString& nom, QSize taille = QSize(1280, 800)) {
        w->resize(taille);
        w->show();
        settle();
        w->grab().save(dir_ + "/" + nom + ".png");
    }
    // Looks the open dialog up by its object name and takes no picture when there is none. The
    // second settle lets the adjusted size take effect before the grab, and reject closes the
    // dialog so that the next lookup starts clear of it.
    void photoDialogue(const char* name, const QString& nom) {
        settle();
        if (auto* d = dialogue(name)) {
            d->adjustSize();
            settle();
            d->grab().save(dir_ + "/" + nom + ".png");
            d->reject();
        }
    }
    // Four accounts, one of them the default and one inactive, and seven operations from 10 to 15
    // March 2026. The validated entries add up to 45 000 + 30 000 + 250 000 = 325 000 and the
    // validated exits to 120 000 + 8 500 + 60 000 = 188 500; the transfer of 50 000 remains a
    // draft.
    void exemple() {
        compte("ca", "Caisse principale", TypeCompte::caisse, 150000);
        auto b = compte("bq", "Banque Atlantique", TypeCompte::banque, 2500000);
        // The flag is changed on the local value, so the account has to be written back; the same
        // goes for the inactive one below.
        b.estParDefaut = true;
        service->updateCompteTresorerie(b);
        compte("mm", "Orange Money", TypeCompte::mobileMoney, 80000);
        auto i = compte("vieux", "Ancienne caisse", TypeCompte::caisse, 0);
        i.estActif = false;
        service->updateCompteTresorerie(i);
        const auto j = [](int d, int h) { return DateTime::local(2026, 3, d, h, 0); };
        operation("ca", TypeOperation::entree, 45000, j(15, 9), StatutOperation::validee, CategorieOperation::reglementClient);
        operation("bq", TypeOperation::sortie, 120000, j(14, 11), StatutOperation::validee, CategorieOperation::salaires);
        operation("ca", TypeOperation::sortie, 8500, j(13, 16), StatutOperation::validee, CategorieOperation::fraisGeneraux);
        operation("mm", TypeOperation::entree, 30000, j(12, 10), StatutOperation::validee, CategorieOperation::reglementClient);
        operation("bq", TypeOperation::sortie, 60000, j(11, 15), StatutOperation::validee, CategorieOperation::paiementFournisseur);
        operation("bq", TypeOperation::entree, 250000, j(10, 8), StatutOperation::validee, CategorieOperation::autreEntree);
        auto d = operation("ca", TypeOperation::sortie, 50000, j(15, 8), StatutOperation::brouillon, CategorieOperation::virement);
        d.compteDestinationId = "bq";
        d.libelle = "Demande de virement vers Banque Atlantique - Dépôt";
        service->updateOperationTresorerie(d);
    }
    QString dir_ = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    InMemorySecureKeyStore secrets;
    // Holds pointers to the preferences and the key store. Members are built in order of
    // declaration and destroyed in reverse, so secrets has to stay declared above it.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
};

TEST_F(TresoScreenshotsTest, Screens) {
    if (dir_.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    exemple();
    parametres::ParametresService settings({.database = service.get(), .connection = &connection});
    // The openers are shared by the whole process. Blank widgets take the place of the payment
    // pages here, and the set is emptied again after the dashboard pictures.
    TresorerieScreen::openers() = {.encaissement = [] { return new QWidget; },
                                   .decaissement = [] { return new QWidget; },
                                   .rapprochement = [] { return new QWidget; }};
    {
        TresorerieScreen s(TresorerieDashboardServices{.screens = screens(), .parametres = &settings, .refreshCounter = &refresh});
        photo(&s, "treso_dashboard");
        // The charts row, at the bottom of the wide page.
        s.findChild<QScrollArea*>("dashboardScroll")->ensureWidgetVisible(s.findChild<QWidget*>("chartsRow"), 0, 0);
        photo(&s, "treso_dashboard_charts");
        s.findChild<QScrollArea*>("dashboardScroll")->verticalScrollBar()->setValue(0);
        s.setSpeedDialOpen(true);
        photo(&s, "treso_dashboard_dial", QSize(700, 800));
        // The maximum is read after the narrow picture, because the page's height, and with it the
        // scroll range, depends on the width it was last laid out at.
        auto* barre = s.findChild<QScrollArea*>("dashboardScroll")->verticalScrollBar();
        barre->setValue(barre->maximum());
        photo(&s, "treso_dashboard_narrow_bas", QSize(700, 800));
    }
    TresorerieScreen::openers() = {};
    {
        OperationsListScreen l(std::string("bq"), OperationsListServices{.screens = screens(), .refreshCounter = &refresh});
        photo(&l, "treso_operations_compte");
        l.clearFilters();
        photo(&l, "treso_operations");
        l.showFiltersSheet();
        photoDialogue("filtersSheet", "treso_filtres");
        l.handleOperationTap(l.operations().at(1));
        photoDialogue("operationDetailSheet", "treso_detail");
    }
    {
        CompteGestionScreen g(CompteGestionServices{.screens = screens(), .refreshCounter = &refresh});
        photo(&g, "treso_comptes");
        g.showCompteForm(std::nullopt);
        photoDialogue("compteFormDialog", "treso_compte_form");
    }
    {
        OperationFormDialog f(screens());
        photo(&f, "treso_operation_form", QSize(560, 640));
    }
    {
        ModesPaiementScreen m(ModesPaiementServices{.parametres = &settings, .users = users.get(), .refreshCounter = &refresh});
        photo(&m, "treso_modes");
    }
}

}  // namespace
}  // namespace tavrin::tresorerie::screens_testing
