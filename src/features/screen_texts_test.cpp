// The texts the screens write themselves, read as a user reads them: no
// identifier of the code, French decimals, grouped amounts, French plurals.

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/tresorerie/widgets/operation_tile.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/screens/pos_top_bar.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/home/widgets/home_cards.h"
#include "features/stocks/models/transfert_stock_emplacement.h"
#include "features/stocks/screens/journal_mouvements.h"
#include "features/ventes/screens/fermeture_caisse_screen.h"
#include "features/ventes/screens/ventes_list_screen.h"
#include "features/ventes/services/ticket_pdf_service.h"
#include "features/clients/screens/client_detail_facturation_tab.h"
#include "features/clients/screens/client_detail_transactions.h"
#include "features/facturation/services/document_pdf_blocks.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/tresorerie/screens/tresorerie_screen_support.h"
#include "platform/text.h"

namespace tavrin::testing {
namespace {

// The narrow no-break space that groups thousands. An ordinary space, or the wider no-break space,
// looks nearly the same in a failure message but does not compare equal.
const QString kGroup = QString::fromUtf8("\u202F");

TEST(ScreenTexts, WhatTheScreensWriteThemselves) {
    // The currency settings are shared by the whole process, so the expected "FCFA" and the lack
    // of decimals would otherwise depend on which test ran before.
    AppConstants::resetToDefaults();
    struct Case {
        const char* where;
        QString shown;
        QString expected;
    };
    // The expected values fix several rules that differ from one screen to another. Quantities
    // drop needless decimals (3 gives "3") but the invoice PDF keeps one ("2,0 unité") and leaves
    // the unit singular. Zero takes the singular, as French does: "0 vente". The treasury shows
    // cents only when there are some: 46999.97 keeps ",97" while 12500 has none.
    const std::vector<Case> cases{
        {"sale status", ventes::ventesListStatutLabel(ventes::StatutVente::validee), QString::fromUtf8("Validée")},
        {"invoice chip", facturation::statutPresentation(facturation::StatutFacture::validee).label,
         QString::fromUtf8("Validée")},
        {"deposit balance", clients::DepotSoldeDialog::soldeTexte(13000), "+13" + kGroup + "000 FCFA"},
        {"deposit shortfall", clients::DepotSoldeDialog::soldeTexte(-111600), "-111" + kGroup + "600 FCFA"},
        {"closing quantity", ventes::fmtQte(2.5), "2,5"},
        {"closing whole quantity", ventes::fmtQte(3), "3"},
        {"closing grouped quantity", ventes::fmtQte(1250.5), "1" + kGroup + "250,5"},
        {"ticket weighed quantity", QString::fromStdString(ventes::TicketPdfService::formatQty(7.5)), "7,5"},
        {"ticket whole quantity", QString::fromStdString(ventes::TicketPdfService::formatQty(2)), "2"},
        {"ticket gram", QString::fromStdString(ventes::TicketPdfService::formatQty(0.125)), "0,125"},
        {"one sale", QString::fromStdString(text::countNoun(1, "vente")), "1 vente"},
        {"no sale", QString::fromStdString(text::countNoun(0, "vente")), "0 vente"},
        {"two sales", QString::fromStdString(text::countNoun(2, "vente")), "2 ventes"},
        {"one purchase", QString::fromStdString(text::countNoun(1, "achat")), "1 achat"},
        {"units", QString::fromStdString(text::countNoun(12, "unité")), QString::fromUtf8("12 unités")},
        {"one group", QString::fromStdString(text::countNoun(1, "groupe")), "1 groupe"},
        {"own plural", QString::fromStdString(text::countNoun(3, "travail", "travaux")), "3 travaux"},
        {"a percentage", QString::fromStdString(MontantFormat{.decimals = 1}.format(66.666)) + "%", "66,7%"},
        {"floor plan switched off", home::disabledModuleHint("plan_salle"),
         QString::fromUtf8("Le plan de salle est désactivé : activez « Gestion des tables » dans Paramètres › Clients.")},
        {"other modules say nothing", home::disabledModuleHint("crm"), QString()},
        // The client file's badges and amounts.
        {"invoice badge", clients::clientDetailStatut(facturation::StatutFacture::partiellementPayee).label,
         QString::fromUtf8("Partiellement payée")},
        {"quote badge", clients::clientDetailStatut(devis::StatutDevis::accepte).label, QString::fromUtf8("Accepté")},
        {"quote amount", clients::clientDetailMontantDevis(47000), "47" + kGroup + "000 FCFA"},
        // The settings' number fields.
        {"VAT rate field", parametres::settingsDecimalText(19.25, 2), "19,25"},
        {"cash float field", parametres::settingsDecimalText(50000, 2), "50" + kGroup + "000,00"},
        {"zero field", parametres::settingsDecimalText(0, 2), "0,00"},
        // The invoice PDF writes a quantity as its screen does.
        {"invoice PDF quantity", QString::fromStdString(facturation::document_pdf::formatQuantity(2, "unité")),
         QString::fromUtf8("2,0 unité")},
        {"treasury amount with cents", tresorerie::tresoMontantExact(46999.97), "46" + kGroup + "999,97 FCFA"},
        {"treasury whole amount", tresorerie::tresoMontantExact(12500), "12" + kGroup + "500 FCFA"},
        {"home's day with treasury moves",
         home::homeDonutSubtitle(0, home::TresorerieDuJour{.entrees = 20000, .sorties = 160000, .operations = 2}),
         QString::fromUtf8("Entrées et sorties de trésorerie")},
        {"home's quiet day", home::homeDonutSubtitle(0, std::nullopt), "Aucune transaction"},
    };
    // A mismatch does not end the loop, so the remaining cases are still checked; the label tells
    // which one failed.
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.where;

    // With the decimals on, the payment sheet proposes the amount grouped,
    // with a decimal comma, as its field reads it back.
    AppConstants::setShowDecimals(true);
    EXPECT_EQ(tresorerie::tresoTexteSaisie(12500), "12" + kGroup + "500,00");
    // Reading back must accept both the narrow space and the comma. The value 11320.75 has an
    // exact binary form, so plain equality is enough here.
    EXPECT_EQ(parametres::parseSettingsDecimal("11" + kGroup + "320,75"), 11320.75);
    // Puts the shared settings back, so later tests in the same process don't inherit the
    // decimals. The expectations above don't end the test early, so this line is reached even when
    // one fails.
    AppConstants::resetToDefaults();
}

// The stock, catalogue and purchasing screens: quantities with a decimal
// comma, amounts cut short to a tenth, movements named in words.
TEST(ScreenTexts, WhatTheStockAndPurchasingScreensWriteThemselves) {
    AppConstants::resetToDefaults();
    stocks::MouvementStock sti;
    // The id and the reference are both technical on purpose: the titles expected below hold
    // neither, only words and the article's name.
    sti.id = sti.reference = "STI_1798661777270_a9_1";
    sti.motif = "Stock initial";
    sti.montantTotal = 70000;
    // Two at 35000 make the 70000 set as the total above, so the value expected in the last case
    // is the same by either route.
    sti.lignes = {{.articleNom = "Perceuse", .quantite = 2, .prixUnitaire = 35000}};
    // Copied before being changed, so it keeps the first line and sti keeps its reason. Without a
    // reason the title falls back to "Entrée de stock", and with two lines it names the first
    // article and counts the rest: 2 - 1 gives "et 1 autre(s)".
    stocks::MouvementStock compte = sti;
    compte.id = compte.reference = "IMP_1798661777270_a9_DEFAULT_EMP_DEFAULT_PDV";
    compte.motif.reset();
    compte.lignes.push_back({.articleNom = "Vis", .quantite = 1});
    struct Case {
        const char* where;
        QString shown;
        QString expected;
    };
    // The refusal prints its first number as the available quantity and its second as the
    // requested one, each with a decimal even when whole. The short amounts do the opposite: 3000
    // gives "3K", not "3,0K", while 2500 gives "2,5K".
    const std::vector<Case> cases{
        {"transfer refused", QString::fromStdString(stocks::TransfertStockRefuse("se_a1_E1", 2.0, 1.5).what()),
         QString::fromUtf8("Stock insuffisant pour se_a1_E1 (disponible: 2,0, demandé: 1,5)")},
        {"quantity", QString::fromStdString(stocks::quantiteFr(12.25)), "12,25"},
        {"short amount", QString::fromStdString(AppConstants::formatAbrege(2500)), "2,5K"},
        {"short whole thousands", QString::fromStdString(AppConstants::formatAbrege(3000)), "3K"},
        {"short millions", QString::fromStdString(AppConstants::formatAbrege(2345678)), "2,3M"},
        {"opening stock", stocks::journal::titre(sti), QString::fromUtf8("Stock initial · Perceuse")},
        {"count without reason", stocks::journal::titre(compte),
         QString::fromUtf8("Entrée de stock · Perceuse et 1 autre(s)")},
        {"its value", stocks::journal::montantDevise(stocks::journal::valeur(sti)), QString::fromUtf8("70\u202F000 FCFA")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.where;
}

// A label is whole when its text fits the room it was given.
bool screenTextWhole(const QLabel* l) {
    // Compares pixel widths in the label's own font against the room left inside its margins. It
    // measures the text as one line, so it does not suit a label that wraps.
    return QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->contentsRect().width();
}

// At 1280 x 800 the labels a shop reads first show whole, or cut with their
// whole text in a tooltip.
TEST(ScreenTexts, NothingIsCutWithoutItsWholeTextAt1280x800) {
    AppConstants::resetToDefaults();
    // The invoice list's counts: "12 Total", never "12 Tota".
    QWidget window;
    // The size is only a request: the layout's minimum can force the window wider, which the
    // minimumSizeHint check further down rules out.
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* strip = new facturation::DocumentListSkeleton(
        {.stats = {{"total", "Total", Qt::gray},
                   {"brouillon", "Brouillons", Qt::gray},
                   {"validee", QString::fromUtf8("Validées"), Qt::blue},
                   {"payee", QString::fromUtf8("Payées"), Qt::green},
                   {"enRetard", "En retard", Qt::red}}});
    layout->addWidget(strip);
    window.show();
    // The counts are set once the window is visible, so the labels must make room for a longer
    // text after the first layout, not only when they are built.
    for (const char* key : {"total", "brouillon", "validee", "payee", "enRetard"}) strip->setStatCount(key, "1 234");
    strip->setTrailingText(QString::fromUtf8("Total TTC : 12 345 678 FCFA"));
    // Lets the pending layout work run; before that the labels still have the widths of their
    // earlier texts.
    QCoreApplication::processEvents();
    for (const char* key : {"total", "brouillon", "validee", "payee", "enRetard"}) {
        auto* label = strip->findChild<QLabel*>(QString("statLabel_") + key);
        // Ends the test here, because the next line reads the label.
        ASSERT_NE(label, nullptr) << key;
        EXPECT_TRUE(screenTextWhole(label)) << key << " " << label->width();
    }
    // Gives the widths above their meaning: if the strip needed more than 1280 pixels, the window
    // would have grown and the labels would fit at a size other than the one tested.
    EXPECT_LE(window.minimumSizeHint().width(), 1280);

    // The counter's top bar: a long name is cut with the whole name as tooltip.
    ventes::pos::PosTopBar bar(ventes::pos::PosTopBar::Actions{});
    ventes::pos::PosTopBar::Inputs in;
    in.nomUtilisateur = "Admin Administrateur Principal";
    bar.setInputs(in);
    auto* nom = bar.findChild<QLabel*>("nomUtilisateur");
    ASSERT_NE(nom, nullptr);
    // Either outcome is accepted, since whether the name fits depends on the fonts of the machine;
    // what must not happen is a cut name without its full text.
    EXPECT_TRUE(nom->text() == in.nomUtilisateur || nom->toolTip() == in.nomUtilisateur) << nom->text().toStdString();
    in.nomUtilisateur = "Awa Diallo";
    bar.setInputs(in);
    // Looked up again so that the check does not rely on the label surviving setInputs.
    nom = bar.findChild<QLabel*>("nomUtilisateur");
    EXPECT_EQ(nom->text(), "Awa Diallo");
    // The tooltip of the earlier, longer name must not remain on a name that is shown whole.
    EXPECT_TRUE(nom->toolTip().isEmpty());

    // The orders panel's cards and the treasury tiles keep every text whole in their tooltip.
    ventes::CardList cards;
    cards.resize(220, 400);
    ventes::Card card;
    card.lines.push_back({{{.text = "CMD-26000012345", .bold = true}}, {{.text = "En cours", .badge = true}}});
    cards.setCards({card});
    // Read through the model's tooltip role, so the list needs neither to be shown nor hovered.
    EXPECT_TRUE(cards.model()->index(0, 0).data(Qt::ToolTipRole).toString().contains("CMD-26000012345"));
    tresorerie::OperationTresorerie op;
    op.numero = "OPT-2026-000123";
    op.compteNom = "Caisse principale du magasin";
    op.libelle = "Vente comptoir";
    tresorerie::OperationTile tile(op);
    // The tile is resized after it was built, so the tooltip is checked at a narrow width and not
    // only at the initial one.
    tile.resize(260, 72);
    EXPECT_TRUE(tile.toolTip().contains("OPT-2026-000123")) << tile.toolTip().toStdString();
    EXPECT_TRUE(tile.toolTip().contains("Caisse principale du magasin"));
}

}  // namespace
}  // namespace tavrin::testing
