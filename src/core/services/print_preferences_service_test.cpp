/*
 * Exercises the print decisions and whole print jobs against a recording print service, which
 * notes jobs, list queries and system dialogs. The first tests call the static decision functions
 * directly; the later ones run printPdf and chooseFormatBeforeGeneration with real Qt dialogs.
 * Those dialogs block their caller, so a test schedules its clicks with whenDialogShown before it
 * makes the call. Real PDFs are built where a preview or an output file has to be inspected;
 * elsewhere short marker strings show which bytes were sent.
 */
#include "core/services/print_preferences_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "core/widgets/print_format_dialog.h"
#include "features/parametres/models/parametres_impression.h"
#include "platform/clock.h"
#include "recording_printing.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using parametres::ParametresImpression;
using Service = PrintPreferencesService;

const PdfPageFormat kTicket = PdfPageFormat::ticket(1200);
const PdfPageFormat kA4 = PdfPageFormat::a4();

// Both printers default to the "demander" setting, so a test that names none ends up in the system
// print dialog.
ParametresImpression printSettings(bool ticket, bool a4, bool apercu, std::string ticketPrinter = "demander",
                                   std::string a4Printer = "demander") {
    ParametresImpression s;
    s.formatTicketActif = ticket;
    s.formatA4Actif = a4;
    s.apercu = apercu;
    s.imprimanteTicketParDefaut = std::move(ticketPrinter);
    s.imprimanteA4ParDefaut = std::move(a4Printer);
    return s;
}

// A one-page document in the given format that says which format it was built in.
std::string printTestPdf(const PdfPageFormat& format, const QString& text) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and then the writer, which completes the PDF in
        // the buffer; the bytes are read only after that.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(format.width, format.height), QPageSize::Point));
        writer.setPageMargins(QMarginsF(format.marginLeft, format.marginTop, format.marginRight, format.marginBottom),
                              QPageLayout::Point);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(10);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignLeft | Qt::AlignTop, text);
    }
    return bytes.toStdString();
}

// Relies on the external pdftotext program, where "-" sends the text to standard output. If it
// cannot run, the result is empty and a check for some text fails.
QString printTestPdfText(const std::filesystem::path& file) {
    QProcess p;
    p.start("pdftotext", {QString::fromStdString(file.string()), "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Acts on the first modal dialog that shows up, once the event loop runs it.
void whenDialogShown(std::function<void(QDialog*)> act) {
    // Call this before the code that opens the dialog: exec() blocks the test, and the timer fires
    // inside the dialog's own event loop. It looks again every 10 ms until a dialog is visible.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && dialog->isVisible()) {
                // Stopped before acting, so that it cannot fire again if the action runs events.
                // It is deleted later because its own signal is still being delivered here.
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    timer->start();
}

void clickButton(QDialog* dialog, const char* name) {
    auto* b = dialog->findChild<QPushButton*>(name);
    // ASSERT_NE returns from the function it stands in, so this helper must return void, and a
    // missing button ends only the helper, not the test.
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

class PrintPreferencesServiceTest : public ::testing::Test {
protected:
    // The printer cache lives as long as the process: without clearing it, a test could get the
    // printers of the one before.
    void SetUp() override { Service::clearPrinterCache(); }
    void TearDown() override {
        Service::clearPrinterCache();
        // Puts the normal clock back after a test that installed a manual one.
        Clock::setInstance(nullptr);
    }

    testing::ScopedRecordingPrinting printing;
    testing::TempDir dir;
    Service service;
};

TEST_F(PrintPreferencesServiceTest, ChoosesTheFormatAndWhetherToAsk) {
    const auto both = printSettings(true, true, false);
    const auto a4Only = printSettings(false, true, false);
    const auto ticketOnly = printSettings(true, false, false);
    const auto previewOnly = printSettings(true, false, true);
    struct Case {
        const char* name;
        const ParametresImpression* settings;
        bool supportsA4, supportsTicket;
        PdfPageFormat preferred;
        bool askFormat, showDialog;
    };
    // In the first two rows the settings enable only the format that the document lacks, and the
    // document wins without a question. The preview row shows that the dialog can open without
    // offering a choice of format.
    const Case cases[] = {
        {"A4-only document", &ticketOnly, true, false, kA4, false, false},
        {"ticket-only document", &a4Only, false, true, kTicket, false, false},
        {"settings with A4 alone", &a4Only, true, true, kA4, false, false},
        {"settings with both", &both, true, true, kTicket, true, true},
        {"both, document A4 only", &both, true, false, kA4, false, false},
        {"preview with one format", &previewOnly, true, true, kTicket, false, true},
        {"no settings", nullptr, true, true, kTicket, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Service::resolvePreferredFormat(c.settings, kTicket, c.supportsA4, c.supportsTicket), c.preferred)
            << c.name;
        EXPECT_EQ(Service::shouldAskFormat(c.settings, c.supportsA4, c.supportsTicket), c.askFormat) << c.name;
        EXPECT_EQ(Service::shouldShowPrintDialog(c.settings, c.supportsA4, c.supportsTicket), c.showDialog) << c.name;
    }
}

TEST_F(PrintPreferencesServiceTest, PicksThePrinterByFormatWidth) {
    const auto s = printSettings(true, true, false, "Ticket-80", "Bureau-A4");
    // The two widths sit on either side of the limit: exactly 400 points still goes to the ticket
    // printer despite the A4 height, and 400.01 goes to the A4 printer despite the small page.
    const PdfPageFormat narrowA4{400, 841.89, 56.69, 56.69, 56.69, 56.69};
    const PdfPageFormat wide{400.01, 600, 5, 5, 5, 5};
    EXPECT_EQ(Service::resolvePrinterName(&s, narrowA4), "Ticket-80");
    EXPECT_EQ(Service::resolvePrinterName(&s, wide), "Bureau-A4");
    EXPECT_EQ(Service::resolvePrinterName(&s, kA4), "Bureau-A4");
    EXPECT_EQ(Service::resolvePrinterName(&s, kTicket), "Ticket-80");
    EXPECT_EQ(Service::resolvePrinterName(nullptr, kA4), "demander");
    // An empty name and "demander" differ: the first means a direct print on a fallback printer,
    // the second the system dialog.
    const auto asking = printSettings(true, true, false, "demander", "");
    EXPECT_TRUE(Service::shouldAskPrinter(&asking, kTicket));
    EXPECT_EQ(Service::resolvePrinterName(&asking, kA4), "");  // an empty name stays empty
    EXPECT_FALSE(Service::shouldAskPrinter(&asking, kA4));
}

TEST_F(PrintPreferencesServiceTest, RegeneratesOnlyPastAHundredthOfAPointAndWithAGenerator) {
    int generated = 0;
    const PdfGenerator generate = [&](const PdfPageFormat& f) {
        ++generated;
        return "built " + std::to_string(static_cast<int>(f.width));
    };
    // One format differs by 0.009 in a single margin and keeps the bytes; the other differs by
    // 0.01 in height and is built again.
    PdfPageFormat almost = kTicket;
    almost.marginBottom += 0.009;
    PdfPageFormat off = kTicket;
    off.height += 0.01;
    EXPECT_EQ(Service::resolvePdfData("bytes", kTicket, generate, almost), "bytes");
    EXPECT_EQ(Service::resolvePdfData("bytes", kTicket, generate, off), "built 200");
    EXPECT_EQ(Service::resolvePdfData("bytes", kTicket, nullptr, kA4), "bytes");
    EXPECT_EQ(Service::resolvePdfData("bytes", kTicket, generate, kA4), "built 595");
    // Of the four calls, only the second and the last run the generator: the first is within the
    // tolerance and the third has no generator.
    EXPECT_EQ(generated, 2);
}

TEST_F(PrintPreferencesServiceTest, ResolvesPrintersThroughACacheOfTwoMinutes) {
    auto clock = std::make_shared<ManualClock>();
    Clock::setInstance(clock);
    printing->printers = {
        {.name = "Ticket-80", .url = "ipp://localhost/printers/Ticket-80"},
        {.name = "Bureau", .url = "ipp://localhost/printers/Bureau", .isDefault = true},
    };
    // The ticket printer is configured by its URL and the A4 printer by a name that is not in the
    // list, to reach both ways of matching and the fallback.
    const auto s = printSettings(true, true, false, "ipp://localhost/printers/Ticket-80", "Absente");
    EXPECT_EQ(Service::resolvePrinter(&s, kTicket)->name, "Ticket-80");  // matched by URL
    EXPECT_EQ(Service::resolvePrinter(&s, kA4)->name, "Bureau");          // unknown name: the default
    clock->advance(std::chrono::seconds(119));
    // The service now has one printer, yet two are still listed: at 119 s the answer comes from
    // the cache, and the query count stays at one.
    printing->printers.pop_back();
    EXPECT_EQ(Service::listPrinters().size(), 2u);
    EXPECT_EQ(printing->listCalls, 1);

    // This makes 121 s since the fetch, past the 120 s lifetime, so the shortened list is read.
    clock->advance(std::chrono::seconds(2));
    EXPECT_EQ(Service::resolvePrinter(&s, kA4)->name, "Ticket-80");  // no default left: the first one
    EXPECT_EQ(printing->listCalls, 2);

    // A failing query answers nothing and is asked again next time.
    clock->advance(std::chrono::seconds(121));
    // The cached list has expired again, and it is not served in place of the failed answer. Both
    // calls below query the service, which takes the count from 2 to 4.
    printing->failListing = true;
    EXPECT_TRUE(Service::listPrinters().empty());
    EXPECT_FALSE(Service::resolvePrinter(&s, kA4).has_value());
    EXPECT_EQ(printing->listCalls, 4);
}

TEST_F(PrintPreferencesServiceTest, PrintsDirectlyOnTheConfiguredPrinterOrFails) {
    printing->printers = {{.name = "Ticket-80"}, {.name = "Bureau", .isDefault = true}};
    // One enabled format and no preview means no format dialog, so this test needs no scheduled
    // clicks.
    const auto s = printSettings(true, false, false, "Ticket-80", "Bureau");
    service.printPdf(nullptr, "Ticket", &s, "Ticket V-42", "%PDF ticket", kTicket);
    ASSERT_EQ(printing->jobs.size(), 1u);
    EXPECT_EQ(printing->jobs[0].target.printerName, "Ticket-80");
    EXPECT_EQ(printing->jobs[0].target.jobName, "Ticket V-42");
    EXPECT_EQ(printing->jobs[0].pdfBytes, "%PDF ticket");
    EXPECT_EQ(printing->dialogCalls, 0);

    // An A4-only document built as a ticket is built again in A4 for the A4 printer.
    service.printPdf(nullptr, "Facture", &s, "Facture F-1", "%PDF ticket", kTicket,
                     {.fallbackPdfFormat = kTicket,
                      .onGeneratePdfData = [](const PdfPageFormat&) { return std::string("%PDF a4"); },
                      .supportsTicket = false});
    ASSERT_EQ(printing->jobs.size(), 2u);
    EXPECT_EQ(printing->jobs[1].target.printerName, "Bureau");
    EXPECT_EQ(printing->jobs[1].pdfBytes, "%PDF a4");

    // Needed before the list is emptied: the earlier jobs filled the cache, and the next one would
    // otherwise still find its printer there.
    Service::clearPrinterCache();
    printing->printers.clear();
    try {
        service.printPdf(nullptr, "Ticket", &s, "Ticket V-43", "%PDF", kTicket);
        ADD_FAILURE() << "printed without printer";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Aucune imprimante disponible");
    }
}

TEST_F(PrintPreferencesServiceTest, AskingForThePrinterPrintsThroughTheSystemDialogToAPdfFile) {
    const auto file = dir.file("sortie.pdf");
    printing->dialogPdfFile = file;
    // Only A4 is enabled, so the ticket bytes passed below have to be built again, and the A4
    // printer is left on "demander".
    const auto s = printSettings(false, true, false);
    service.printPdf(nullptr, "Facture", &s, "Facture F-7", printTestPdf(kTicket, "Ticket F-7"), kTicket,
                     {.fallbackPdfFormat = kTicket, .onGeneratePdfData = [](const PdfPageFormat& f) {
                         return printTestPdf(f, f == PdfPageFormat::a4() ? "Facture F-7 en A4" : "autre");
                     }});
    EXPECT_EQ(printing->dialogCalls, 1);
    EXPECT_TRUE(printing->jobs.empty());
    // This text exists only in the document built for A4, so finding it proves that the new bytes,
    // not the original ticket, went through the dialog.
    EXPECT_TRUE(printTestPdfText(file).contains("Facture F-7 en A4"));

    // Cancelling the system dialog prints nothing.
    std::filesystem::remove(file);
    // With no file set, the system dialog counts as cancelled. The earlier output was removed
    // first, so that its absence below says something about this job.
    printing->dialogPdfFile.reset();
    service.printPdf(nullptr, "Facture", &s, "Facture F-8", printTestPdf(kA4, "F-8"), kTicket);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PrintPreferencesServiceTest, FormatDialogWithoutPreviewSwitchesToA4) {
    printing->printers = {{.name = "Bureau", .isDefault = true}};
    const auto s = printSettings(true, true, false, "Ticket-80", "Bureau");
    // Set at the end of the callback, to show that the dialog really opened and that its steps
    // ran.
    bool checked = false;
    whenDialogShown([&](QDialog* d) {
        EXPECT_EQ(d->width(), 420);
        EXPECT_NE(d->findChild<QWidget*>("formatSelector"), nullptr);
        EXPECT_EQ(d->findChild<PdfPreview*>(), nullptr);
        EXPECT_TRUE(d->findChild<QPushButton*>("formatTicketButton")->isChecked());
        clickButton(d, "formatA4Button");
        clickButton(d, "printButton");
        checked = true;
    });
    // No built-in format is given, so the bytes count as the preferred ticket format; choosing A4
    // in the dialog then differs from it and runs the generator.
    service.printPdf(nullptr, "Ticket", &s, "Ticket V-1", "%PDF ticket", kTicket,
                     {.onGeneratePdfData = [](const PdfPageFormat&) { return std::string("%PDF a4"); }});
    EXPECT_TRUE(checked);
    ASSERT_EQ(printing->jobs.size(), 1u);
    EXPECT_EQ(printing->jobs[0].target.printerName, "Bureau");
    EXPECT_EQ(printing->jobs[0].pdfBytes, "%PDF a4");
}

TEST_F(PrintPreferencesServiceTest, PreviewFollowsTheChosenFormatAndCancelPrintsNothing) {
    printing->printers = {{.name = "Bureau", .isDefault = true}};
    int generated = 0;
    const PdfGenerator generate = [&](const PdfPageFormat& f) {
        ++generated;
        return printTestPdf(f, "regénéré");
    };
    // Preview with one format: no selector, the preview alone, 720 wide.
    const auto previewOnly = printSettings(true, false, true, "Bureau", "Bureau");
    whenDialogShown([&](QDialog* d) {
        EXPECT_EQ(d->width(), 720);
        EXPECT_EQ(d->findChild<QWidget*>("formatSelector"), nullptr);
        auto* preview = d->findChild<PdfPreview*>();
        ASSERT_NE(preview, nullptr);
        ASSERT_EQ(preview->pageSizes().size(), 1u);
        // The page is as wide as the ticket, 200 points: the preview shows the document in its own
        // format.
        EXPECT_NEAR(preview->pageSizes()[0].width(), 200, 0.5);
        clickButton(d, "cancelButton");
    });
    service.printPdf(nullptr, "Ticket", &previewOnly, "Ticket V-2", printTestPdf(kTicket, "ticket"), kTicket,
                     {.onGeneratePdfData = generate});
    EXPECT_TRUE(printing->jobs.empty());
    // The preview used the original bytes, since the current format was the one they were built
    // in, and the cancelled dialog built nothing for a job.
    EXPECT_EQ(generated, 0);

    // Both formats and the preview: choosing A4 builds the preview again in A4.
    const auto both = printSettings(true, true, true, "Bureau", "Bureau");
    whenDialogShown([&](QDialog* d) {
        auto* preview = d->findChild<PdfPreview*>();
        ASSERT_NE(preview, nullptr);
        clickButton(d, "formatA4Button");
        // Read right after the click, without running the event loop: the preview must already
        // hold the A4 page by then.
        ASSERT_EQ(preview->pageSizes().size(), 1u);
        EXPECT_NEAR(preview->pageSizes()[0].width(), 595.3, 0.5);
        clickButton(d, "printButton");
    });
    service.printPdf(nullptr, "Ticket", &both, "Ticket V-3", printTestPdf(kTicket, "ticket"), kTicket,
                     {.onGeneratePdfData = generate});
    ASSERT_EQ(printing->jobs.size(), 1u);
    EXPECT_EQ(generated, 2);  // once for the preview, once for the job
}

TEST_F(PrintPreferencesServiceTest, ChoosesTheFormatBeforeBuildingTheDocument) {
    // The preview is on but only one format is enabled. The preview plays no part before the
    // document exists, so no dialog opens and none is scheduled here.
    const auto one = printSettings(true, false, true);
    EXPECT_EQ(service.chooseFormatBeforeGeneration(nullptr, &one, kTicket, "Devis"), kTicket);
    EXPECT_EQ(service.chooseFormatBeforeGeneration(nullptr, nullptr, kA4, "Devis"), kA4);

    const auto both = printSettings(true, true, false);
    whenDialogShown([&](QDialog* d) {
        // The caller's default was A4, so the dialog must open with A4 selected.
        EXPECT_TRUE(d->findChild<QPushButton*>("formatA4Button")->isChecked());
        clickButton(d, "formatTicketButton");
        clickButton(d, "continueButton");
    });
    // The ticket format comes from the dialog here, ticket(1400), and differs from the
    // ticket(1200) the other tests use.
    EXPECT_EQ(service.chooseFormatBeforeGeneration(nullptr, &both, kA4, "Devis"), PdfPageFormat::ticket(1400));

    // Cancelling gives no format at all, not the default, so the caller can tell it from a choice
    // and build nothing.
    whenDialogShown([&](QDialog* d) { clickButton(d, "cancelButton"); });
    EXPECT_EQ(service.chooseFormatBeforeGeneration(nullptr, &both, kTicket, "Devis"), std::nullopt);
}

}  // namespace
}  // namespace tavrin
