// Pictures of the accounting screens over the worked year, to look at by
// eye; TAVRIN_SCREENSHOT_DIR names a folder.
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "comptabilite_screens_test_fixture.h"
#include "features/comptabilite/screens/balance_screen.h"
#include "features/comptabilite/screens/bilan_screen.h"
#include "features/comptabilite/screens/comptabilite_home_screen.h"
#include "features/comptabilite/screens/grand_livre_screen.h"
#include "features/comptabilite/screens/saisie_ecriture_screen.h"
#include "features/users/services/user_service.h"

namespace tavrin::comptabilite::screens_testing {
namespace {

// Nothing is compared here: the test drives each screen into a telling state and saves a picture
// of it.
class ComptaScreenshotsTest : public ComptaScreenTest {
protected:
    template <class W>
    void photo(W* w, const QString& nom) {
        w->resize(1280, 800);
        w->show();
        // The screens fill themselves from queued loads, so these must land before the grab, or
        // the picture would show the loading state.
        settle();
        w->grab().save(dir_ + "/" + nom + ".png");
    }
    QString dir_ = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
};

TEST_F(ComptaScreenshotsTest, Screens) {
    if (dir_.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    exemple();
    {
        ComptabiliteHomeScreen::openers().balance = [] { return new QWidget; };
        ComptabiliteHomeScreen home(ComptabiliteHomeServices{.compta = compta.get(), .rapports = rapports.get(),
                                                             .refreshCounter = &refresh});
        photo(&home, "compta_home");
        // The openers outlive this test, so they are emptied to keep the stub from reaching
        // another one.
        ComptabiliteHomeScreen::openers() = {};
    }
    {
        BalanceScreen balance(RapportScreenServices{.rapports = rapports.get(), .refreshCounter = &refresh});
        photo(&balance, "compta_balance");
    }
    {
        BilanScreen bilan(RapportScreenServices{.rapports = rapports.get(), .refreshCounter = &refresh});
        photo(&bilan, "compta_bilan");
        bilan.tabs()->setCurrentIndex(1);
        photo(&bilan, "compta_compte_resultat");
    }
    {
        GrandLivreScreen gl(GrandLivreServices{.rapports = rapports.get(), .compta = compta.get(), .refreshCounter = &refresh});
        photo(&gl, "compta_grand_livre_vide");
        // The dereference relies on the chart holding 512000, the account that most of the worked
        // year's entries touch.
        gl.selectCompte(*compta->getCompteByNumero("512000"));
        photo(&gl, "compta_grand_livre");
    }
    {
        users::UserService users(users::UserService::Options{.database = service.get()});
        SaisieEcritureScreen s(SaisieEcritureServices{.compta = compta.get(), .users = &users, .refreshCounter = &refresh});
        photo(&s, "compta_saisie_vide");
        s.addLigne();
        s.findChild<QLineEdit*>("libelleInput")->setText("Facture électricité");
        // setCompte takes a position in the form's own account list, not a number; -1 means the
        // number is not in it.
        const auto idx = [&](const std::string& n) {
            for (std::size_t k = 0; k < s.comptes().size(); ++k)
                if (s.comptes()[k].numero == n) return static_cast<int>(k);
            return -1;
        };
        s.setCompte(0, idx("626000"));
        s.setCompte(1, idx("445660"));
        s.setCompte(2, idx("401000"));
        s.setLibelle(0, "Électricité");
        // The entry balances: 100000 + 18000 on the debit side against 118000 on the credit side.
        s.setDebitText(0, "100000");
        s.setDebitText(1, "18000");
        s.setCreditText(2, "118000");
        photo(&s, "compta_saisie");
    }
}

}  // namespace
}  // namespace tavrin::comptabilite::screens_testing
