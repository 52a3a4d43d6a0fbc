/*
 * Gives quote-screen tests a seeded client and article, then helpers to open a screen, fill its
 * fields and dialogs, and read back what was shown or stored. The base fixture supplies the
 * database, invoicing and users; SetUp builds the quote service and journal on top, and services()
 * bundles them as raw pointers for the screens. A test usually stores a quote, opens a screen on
 * it, acts through the widgets, then checks the message bar, the stored quote or the journal file.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <memory>

#include "core/services/journal_operation_service.h"
#include "core/widgets/message_bar.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/services/devis_service.h"
#include "features/ventes/screens/cash_screens_test_fixture.h"

namespace tavrin::testing {

using namespace std::chrono_literals;
using devis::Devis;
using devis::DevisFormScreen;
using devis::LigneDevis;
using devis::StatutDevis;

// The quote screens over the cash screens' real database and services, with
// a quote service and a deletion journal of their own.
class DevisScreensTest : public CashScreensTest {
protected:
    void SetUp() override {
        // The base runs first because the quote service below takes the raw service and fs
        // pointers.
        CashScreensTest::SetUp();
        ds = std::make_unique<devis::DevisService>(devis::DevisService::Options{.database = service.get(), .facturation = fs.get()});
        journal = std::make_unique<JournalOperationService>(dir.file("journal_operations.json"));
        clients::Contact awa;
        awa.id = "cli_awa";
        awa.code = "C001";
        awa.nom = "Awa Traoré";
        awa.email = "awa@example.com";
        awa.telephone2 = "069990000";
        service->addContact(awa);
        // 11925 is 10000 x 1.1925, so taking the 19.25 rate back out gives a round amount.
        service->addArticle(catalogue::Article{.id = "art_pose", .code = "POSE", .nom = "Pose carrelage", .prixVente = 11925,
                                               .tva = 19.25});
    }
    void TearDown() override {
        // Pending work is settled while the quote service still exists, and ds goes before the
        // base it points into.
        settle();
        ds.reset();
        CashScreensTest::TearDown();
    }
    devis::DevisScreenServices services() {
        return {.database = service.get(), .devis = ds.get(), .facturation = fs.get(), .users = users.get(),
                .journal = journal.get(), .refreshCounter = &refresh};
    }
    // The services bundle is appended after args, so S must take it as its last constructor
    // parameter. The caller owns the screen and must drop it before TearDown resets ds.
    template <class S, class... A>
    std::unique_ptr<S> open(A&&... args) {
        auto s = std::make_unique<S>(std::forward<A>(args)..., services());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    static QString bar(QWidget* w) { return MessageBar::of(w)->text(); }
    static QString qtext(const char* s) { return QString::fromUtf8(s); }
    // Types into a line field the way a user would, so its signals run.
    static void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClicks(field, text);
        // keyClicks sends no key for an empty text, which would leave the old content merely
        // selected.
        if (text.isEmpty()) field->clear();
    }
    // A line through the dialog: from the article search when article is set.
    void addLigne(DevisFormScreen& form, const QString& article, const QString& description, const QString& quantite,
                  const QString& prix, const QString& remise) {
        // Registered before the dialog opens; the strings are captured by copy.
        whenDialog("ajouterLigneDialog", [=, this](QDialog* d) {
            if (!article.isEmpty()) {
                auto* field = d->findChild<QLineEdit*>("articleField");
                field->setText(article);
                auto* list = d->findChild<QListView*>("articleProposals");
                emit list->clicked(list->model()->index(0, 0));
            }
            // Description and price come after the article pick so that given values win; empty
            // ones leave the fields as they are.
            if (!description.isEmpty()) d->findChild<QLineEdit*>("descriptionField")->setText(description);
            d->findChild<QLineEdit*>("quantiteField")->setText(quantite);
            if (!prix.isEmpty()) d->findChild<QLineEdit*>("prixField")->setText(prix);
            d->findChild<QLineEdit*>("remiseField")->setText(remise);
            // Read before the click, so a test can check the price the dialog held when none was
            // passed.
            lastPrix = d->findChild<QLineEdit*>("prixField")->text();
            clickIn(d, "ajouterButton");
        });
        form.showAddLigneDialog();
    }
    // Stores a quote dated 40 days back, so a validite of now - 24h * 10 gives one that expired
    // ten days ago. A status other than brouillon is written straight through the database
    // service, not through a quote service action. The result is read back from storage.
    Devis stocker(const std::string& id, StatutDevis statut, DateTime validite, std::vector<LigneDevis> lignes) {
        const DateTime now = DateTime::now();
        Devis d{.id = id, .numero = ds->generateNumeroDevis(devis::TypeDevis::devis), .clientId = "cli_awa",
                .clientNom = "Awa Traoré", .dateDevis = now - 24h * 40, .dateValidite = validite,
                .lignes = std::move(lignes), .createdAt = now, .updatedAt = now};
        ds->addDevis(d);
        if (statut != StatutDevis::brouillon) service->updateDevis(d.copyWith({.statut = statut}, now));
        return *ds->getDevisById(id);
    }
    // Counts the quoted key in the raw text, so two entries with one such key each give 2; a file
    // that cannot be opened counts as 0.
    std::size_t journalEntries() {
        QFile f(QString::fromStdString(journal->file().string()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return static_cast<std::size_t>(QString::fromUtf8(f.readAll()).count("\"collection\""));
    }
    static bool shown(QWidget* root, const char* name) {
        auto* w = root->findChild<QWidget*>(name);
        // isVisibleTo ignores whether root itself is on screen; a missing widget counts as not
        // shown.
        return w && w->isVisibleTo(root);
    }
    static void shot(QWidget* w, const char* name) {
        QDir().mkpath("/work/shots");
        QCoreApplication::processEvents();  // pending relayouts first
        w->grab().save(QString("/work/shots/%1.png").arg(name));
    }

    std::unique_ptr<devis::DevisService> ds;
    std::unique_ptr<JournalOperationService> journal;
    QString lastPrix;
};

}  // namespace tavrin::testing
