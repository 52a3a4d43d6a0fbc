/*
 * Drives the result dialog and the receipt preview through their buttons and checks the rows,
 * labels and print jobs that come out. The receipt test swaps in a recording printing back end and
 * its own settings source, and sets that source back to null as its last step. Pictures are saved
 * along the way only when TAVRIN_SCREENSHOT_DIR is set, and no expectation rests on them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/services/print_preferences_service.h"
#include "core/widgets/print_format_dialog.h"
#include "features/tpe/services/tpe_ticket_pdf_service.h"
#include "features/tpe/widgets/tpe_result_modal.h"
#include "features/tpe/widgets/tpe_ticket_preview_dialog.h"
#include "pdf_read_back.h"
#include "recording_printing.h"
#include "scoped_time_zone.h"

namespace tavrin::testing {
namespace {

using tpe::TpeResultat;
using tpe::TpeResultModal;

// findChildren searches the whole tree below the widget, so labels in nested containers are found
// too. Button texts are not labels and have to be checked through the button itself.
QStringList tpeWidgetsTexts(const QWidget& w) {
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>()) out << l->text();
    return out;
}

// Pictures for a look by eye, when the run names a folder for them.
void tpeWidgetsShot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("TAVRIN_SCREENSHOT_DIR")) w.grab().save(QString::fromUtf8(dir) + "/" + name);
}

TEST(TpeResultModal, RowsFollowTheAnswerAndTheButtonClosesThenCallsBackOnce) {
    // Fixes the zone at UTC+1, so the expected local time does not hang on the machine: 23:40 UTC
    // on 1 March becomes 00:40 on 2 March.
    ScopedTimeZone zone("Africa/Brazzaville");
    const TpeResultat ok{.succes = true,
                         .reponse = Json::parse(R"({"status":"SUCCESSFUL","amount":15000,)"
                                                R"("paid_at":"2026-03-01T23:40:00Z","resolved_at":"pas une date"})"),
                         .clientNom = "Awa Ndiaye",
                         .payeur = "066123456"};
    const auto rows = TpeResultModal::lignes(ok);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Client", "Awa Ndiaye"}));
    EXPECT_EQ(rows[1].first, "Payeur");
    EXPECT_EQ(rows[2].first, "Montant");
    // resolved_at holds text that is no date, so the value has to come from paid_at. Crossing
    // midnight shows that the day moves along with the hour.
    EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"Date de paiement", "02/03/2026 00:40"}));

    int called = 0;
    TpeResultModal modal(ok, [&called] { ++called; });
    modal.show();
    EXPECT_TRUE(tpeWidgetsTexts(modal).contains(QString::fromUtf8("Paiement Confirmé !")));
    EXPECT_TRUE(tpeWidgetsTexts(modal).contains(QStringLiteral("Client :")));
    EXPECT_EQ(modal.bouton()->text(), QStringLiteral("Parfait !"));
    tpeWidgetsShot(modal, "tpe_result_ok.png");
    QTest::keyClick(&modal, Qt::Key_Escape);  // only the button closes it
    EXPECT_TRUE(modal.isVisible());
    modal.bouton()->click();
    // click() also works on a button whose window is already hidden, so this second click would
    // reach the callback again if the dialog did not guard against it.
    modal.bouton()->click();
    EXPECT_FALSE(modal.isVisible());
    EXPECT_EQ(called, 1);

    const TpeResultat echec{.succes = false, .reponse = Json::parse(R"({"status":"FAILED"})")};
    EXPECT_TRUE(TpeResultModal::lignes(echec).empty());
    TpeResultModal refus(echec, [] {});
    refus.show();
    EXPECT_TRUE(tpeWidgetsTexts(refus).contains(QString::fromUtf8("Paiement Échoué")));
    EXPECT_EQ(refus.bouton()->text(), QStringLiteral("Fermer"));
    tpeWidgetsShot(refus, "tpe_result_failed.png");
}

TEST(TpeTicketPreview, ShowsTheReceiptAndPrintsItAsATicketNamedAfterTheTransaction) {
    // Declared first and so destroyed last: the recorder outlives the screen and the dialog that
    // print through it.
    ScopedRecordingPrinting printing;
    printing->printers = {{.name = "Ticket80"}};
    parametres::ParametresGeneraux settings;
    settings.identite.raisonSociale = "Le Comptoir";
    settings.impression.imprimanteTicketParDefaut = "Ticket80";
    settings.impression.apercu = false;
    // The lambda carries its own copy of settings, so it does not depend on the lifetime of the
    // local, and later changes to the local would not reach the service.
    tpe::TpeTicketPdfService::instance().setSettingsSource([settings] { return settings; });
    QWidget screen;
    screen.show();
    const tpe::TpeTransaction t{.id = "tx-42", .phoneNumber = "066", .amount = 1500, .status = "SUCCESSFUL",
                                .typePayment = "CB"};
    // Declared after screen, the dialog is destroyed before it. A QObject that is deleted first
    // leaves its parent's child list, so the unique_ptr and a parent do not both delete it.
    std::unique_ptr<tpe::TpeTicketPreviewDialog> dialog(tpe::creerApercuRecuTpe(&screen, t));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Reçu tx-42"));
    ASSERT_EQ(dialog->preview()->pageSizes().size(), 1u);
    EXPECT_NEAR(dialog->preview()->pageSizes()[0].height(), 1200, 0.5);
    dialog->show();
    tpeWidgetsShot(*dialog, "tpe_ticket_preview.png");
    dialog->boutonImprimer()->click();
    EXPECT_TRUE(dialog->isVisible());
    // ASSERT rather than EXPECT, because the lines below index jobs[0] and must not run on an
    // empty list.
    ASSERT_EQ(printing->jobs.size(), 1u);
    EXPECT_EQ(printing->jobs[0].target.jobName, "recu-tx-42");
    EXPECT_EQ(printing->jobs[0].target.printerName, "Ticket80");
    if (const char* dir = std::getenv("TAVRIN_SCREENSHOT_DIR"))
        pdfRenderPng(printing->jobs[0].pdfBytes, std::string(dir) + "/tpe_receipt.png", 150);
    // A failed print leaves the preview open.
    printing->printers.clear();
    // Emptying the recorder's list is not enough: the service keeps the printers it has already
    // seen, and Ticket80 would still be found there.
    PrintPreferencesService::clearPrinterCache();
    dialog->boutonImprimer()->click();
    EXPECT_TRUE(dialog->isVisible());
    tpe::TpeTicketPdfService::instance().setSettingsSource(nullptr);
}

}  // namespace
}  // namespace tavrin::testing
