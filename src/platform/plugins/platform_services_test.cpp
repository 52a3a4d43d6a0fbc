/*
 * Exercises the platform services through real Qt, SQLite and the file system, replacing the
 * outside world only where a test would otherwise leave the process or wait for a user. Web
 * addresses go to a recording object, print jobs go to PDF files in a temporary folder, and modal
 * dialogs are answered by a timer armed beforehand. The widget tests need a running QApplication.
 * Several expectations depend on when queued events are delivered, so the order of the
 * processEvents calls matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/plugins/database_core.h"
#include "platform/plugins/file_dialogs.h"
#include "platform/plugins/printing.h"
#include "platform/plugins/screen_metrics.h"
#include "platform/plugins/url_launcher.h"
#include "platform/plugins/window_manager.h"
#include "platform/sqlite.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

// Receives addresses in place of the desktop. QDesktopServices calls the slot by its name, so open
// must remain a slot of a Q_OBJECT class, and the .moc include at the end of the file must stay.
class UrlTestRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

std::string servicesTestRead(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as they are on disk, which the PDF comparison relies on.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(UrlLauncher, OpensOnlyWebMailPhoneAndFileAddresses) {
    QtUrlLauncher launcher;
    struct Case {
        const char* url;
        bool allowed;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"https://tavrin.example/aide", true},
             {"HTTP://EXAMPLE.COM", true},
             {"mailto:contact@example.com", true},
             {"tel:+237699000000", true},
             {"file:///tmp/facture.pdf", true},
             {"javascript:alert(1)", false},
             {"ftp://example.com/x", false},
             {"smb://serveur/partage", false},
             {"http://", false},
             {"", false},
             {"pas une adresse", false},
         })
        EXPECT_EQ(launcher.canLaunch(c.url), c.allowed) << c.url;
}

TEST(UrlLauncher, HandsAllowedAddressesToTheDesktopAndRefusesTheOthers) {
    UrlTestRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    // The refused scheme gets a handler too: if launch passed it on, the recorder would hold two
    // addresses and the size check would fail.
    QDesktopServices::setUrlHandler("javascript", &recorder, "open");
    QtUrlLauncher launcher;
    EXPECT_TRUE(launcher.launch("https://tavrin.example/aide"));
    EXPECT_FALSE(launcher.launch("javascript:alert(1)"));
    // Handlers are process-wide, so they are removed before the ASSERT, which can leave the test
    // early.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("javascript");
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.front(), QUrl("https://tavrin.example/aide"));
}

TEST(Printing, PrintsPagesAndReadyDocumentsToPdfFiles) {
    testing::TempDir dir;
    QtPrinting printing;
    PrintTarget target;
    target.pdfFile = dir.file("ticket.pdf");
    target.jobName = "Ticket 42";
    printing.printPages(target, [](QPainter& painter, QPrinter& printer) {
        painter.drawText(100, 100, "Ticket n° 42");
        printer.newPage();
        painter.drawText(100, 100, "Page 2");
    });
    // printPages has ended its painter by the time it returns, so the file is complete and can be
    // read.
    const std::string pdf = servicesTestRead(target.pdfFile);
    // rfind with position 0 can match only at the start, so this is a "begins with" test.
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos) << "two pages";

    PrintTarget copy;
    copy.pdfFile = dir.file("copie.pdf");
    // A ready document is written byte for byte, unlike rendered pages, so the whole content can
    // be compared.
    printing.printPdf(pdf, copy);
    EXPECT_EQ(servicesTestRead(copy.pdfFile), pdf);
}

TEST(Printing, RefusesAnUnknownPrinter) {
    QtPrinting printing;
    PrintTarget target;
    // With no pdfFile set, both print calls take the printer path and must throw at the name
    // check, before a job is started.
    target.printerName = "imprimante-inexistante";
    try {
        printing.printPdf("%PDF-1.4", target);
        FAIL() << "no such printer";
    } catch (const PrintingError& e) {
        EXPECT_STREQ(e.what(), "Imprimante introuvable : imprimante-inexistante");
    }
    EXPECT_THROW(printing.printPages(target, [](QPainter&, QPrinter&) {}), PrintingError);
    // A machine without printers gives an empty list, and the loop then checks nothing.
    for (const auto& p : printing.listPrinters()) EXPECT_FALSE(p.name.empty());
}

TEST(ScreenMetrics, ListsTheDisplaysWithOnePrimary) {
    QtScreenMetrics metrics;
    const auto screens = metrics.screens();
    ASSERT_FALSE(screens.empty());
    int primaries = 0;
    for (const auto& s : screens) {
        EXPECT_GT(s.geometry.width, 0);
        EXPECT_GT(s.geometry.height, 0);
        // The flag adds 0 or 1, so the sum is the number of primary displays.
        primaries += s.primary;
    }
    EXPECT_EQ(primaries, 1);
    ASSERT_TRUE(metrics.primaryScreen());
    EXPECT_TRUE(metrics.primaryScreen()->primary);
}

TEST(FileDialogs, NameFilterText) {
    // Covers an extension with and without its dot, and a group without extensions, which becomes
    // "*".
    EXPECT_EQ(fileDialogNameFilter({{"Fichiers Excel", {"xlsx", ".xls"}}, {"Tous les fichiers", {}}}),
              "Fichiers Excel (*.xlsx *.xls);;Tous les fichiers (*)");
    EXPECT_EQ(fileDialogNameFilter({}), "");
}

// Answers the next modal file dialog: accept with a file, or cancel.
void fileDialogsAnswer(std::optional<QString> file) {
    // The dialog call blocks in its own event loop, so the answer must be scheduled before it. The
    // timer then fires inside that loop, 50 ms later, when the dialog is the active modal widget.
    QTimer::singleShot(50, [file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (file) {
            // The name field has the focus, so selectFile would leave it as
            // it is: type the name as the user would.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(*file);
            // accept is protected in QFileDialog but public in QDialog. The cast gives access, and
            // as the method is virtual the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
}

TEST(FileDialogs, OpenSaveAndCancelThroughTheQtDialogs) {
    testing::TempDir dir;
    const auto existing = dir.file("clients.csv");
    { std::ofstream(existing) << "nom\n"; }
    QtFileSelector selector;
    FileDialogOptions options;
    options.title = "Importer";
    options.acceptedTypes = {{"CSV", {"csv"}}};
    options.initialDirectory = dir.path();

    // Each call arms one answer for one dialog. Opening a dialog without arming it would block the
    // test.
    fileDialogsAnswer(QString::fromStdString(existing.string()));
    EXPECT_EQ(selector.openFile(options), existing);

    fileDialogsAnswer(std::nullopt);
    EXPECT_EQ(selector.openFile(options), std::nullopt);

    QtFilePicker picker;
    fileDialogsAnswer(QString::fromStdString(existing.string()));
    EXPECT_EQ(picker.pickFiles(options, false), std::vector<std::filesystem::path>{existing});

    options.suggestedName = "export.csv";
    // The file doesn't exist yet, so no overwrite question appears, which the single armed answer
    // could not handle.
    fileDialogsAnswer(QString::fromStdString(dir.file("export.csv").string()));
    EXPECT_EQ(selector.saveFile(options), dir.file("export.csv"));
}

TEST(WindowManager, InterceptsCloseUntilToldOtherwiseAndDestroysForGood) {
    // Allocated with new because destroy() deletes the window later; the QPointer turns null when
    // that happens.
    auto* window = new QWidget;
    QPointer<QWidget> alive(window);
    QtWindowManager manager(window);
    int asked = 0;
    manager.setCloseRequestHandler([&] { ++asked; });
    manager.show();
    manager.maximize();
    EXPECT_TRUE(manager.isVisible());
    EXPECT_TRUE(manager.isMaximized());

    manager.setPreventClose(true);
    // close() returns false because the close event was refused, and the window stays on screen.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(asked, 0) << "the handler runs after the close event";
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);

    manager.setPreventClose(false);
    EXPECT_TRUE(window->close());
    // The accepted close only hid the widget, so it is shown again for the remaining steps.
    window->show();

    bool ready = false;
    manager.waitUntilReadyToShow([&] { ready = true; });
    // The callback is queued even though the window is already visible, so it must not run before
    // events are processed.
    EXPECT_FALSE(ready);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ready);

    // Prevention is switched back on to show that destroy() goes through regardless.
    manager.setPreventClose(true);
    manager.destroy();
    // Delivers the deferred deletion directly, since no event loop is running to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // Gives a wrongly queued close handler the chance to run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1) << "destroying is not a close request";
}

TEST(DatabaseCore, NamesTheEngineAndOpensFilesInTheDocumentsFolder) {
    testing::TempDir dir;
    const char* old = std::getenv("TAVRIN_DATA_DIR");
    // Copied into a string because setenv may invalidate the pointer from getenv. The optional
    // keeps "not set" apart from "set to empty", so the end of the test can restore either.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TAVRIN_DATA_DIR", dir.path().c_str(), 1);
    SqliteDatabaseCore core;
    EXPECT_EQ(core.engineName(), "SQLite");
    EXPECT_EQ(core.engineVersion().rfind("3.", 0), 0u);
    EXPECT_EQ(core.databasePath(), dir.path() / "tavrin_erp.sqlite");
    {
        // The inner scope closes the connection before the file is looked for, and creating a
        // table makes SQLite write it to disk.
        auto connection = core.open(core.databasePath());
        connection->exec("CREATE TABLE t (x INTEGER)");
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "tavrin_erp.sqlite"));
    if (saved)
        ::setenv("TAVRIN_DATA_DIR", saved->c_str(), 1);
    else
        ::unsetenv("TAVRIN_DATA_DIR");
}

}  // namespace
}  // namespace tavrin

#include "platform_services_test.moc"
