#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include <memory>
#include <string>
#include <vector>

#include "comptabilite_fixture.h"
#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "features/comptabilite/services/rapport_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"

namespace tavrin::comptabilite::screens_testing {

// The accounting screens over a real database file on the server machine,
// the clock held at 15 March 2026 10:00 in Paris, a refresh counter of the
// test's own and a queued main dispatcher drained by settle().
class ComptaScreenTest : public tavrin::testing::ComptaTest {
protected:
    struct Ligne {
        std::string numero;
        double debit = 0;
        double credit = 0;
        std::string compteId = "";  // "compte_" + numero when empty
    };

    void SetUp() override {
        ComptaTest::SetUp();
        Dispatcher::setMain(dispatcher);
        rapports = std::make_unique<RapportService>(*service);
    }
    void TearDown() override {
        closeScreens();
        settle();
        Dispatcher::setMain(nullptr);
        rapports.reset();
        ComptaTest::TearDown();
    }
    // Each test's screens are deleted here, before the services go.
    virtual void closeScreens() {}

    void settle() {
        for (int i = 0; i < 3; ++i) {
            ventes::LatestLoad::waitForTests();
            dispatcher->drain();
            QApplication::processEvents();
        }
    }
    void poster(const DateTime& date, const std::vector<Ligne>& lignes, StatutEcriture statut = StatutEcriture::validee,
                const std::string& journal = "OD") {
        Ecriture e{.id = "ecr_t" + std::to_string(++n_),
                   .numero = journal + "-2026-" + std::to_string(100000 + n_).substr(1),
                   .journalId = "journal_" + journal,
                   .journalCode = journal,
                   .date = date,
                   .libelle = "Pièce " + std::to_string(n_),
                   .statut = statut,
                   .createdAt = date,
                   .updatedAt = date};
        for (const auto& l : lignes)
            e.lignes.push_back(ligneEcriture(l.compteId.empty() ? "compte_" + l.numero : l.compteId, l.numero,
                                             "Compte " + l.numero, "", l.debit, l.credit));
        compta->addEcriture(e);
    }
    static DateTime jour(int m, int d, int h = 12) { return DateTime::local(2026, m, d, h, 0); }

    // The worked year: a capital, a supplier and a client invoice with their
    // settlements, an expense refund, a draft and a sale on an account the
    // chart lacks. Ten trial-balance rows, 2 240 000 each side.
    void exemple() {
        seed();
        poster(jour(1, 5), {{"512000", 1000000, 0}, {"101000", 0, 1000000}}, StatutEcriture::validee, "BQ");
        poster(jour(2, 1), {{"607000", 200000, 0}, {"445660", 36000, 0}, {"401000", 0, 236000}}, StatutEcriture::validee, "AC");
        poster(jour(2, 10), {{"411000", 354000, 0}, {"707000", 0, 300000}, {"445710", 0, 54000}}, StatutEcriture::validee, "VT");
        poster(jour(3, 1), {{"512000", 354000, 0}, {"411000", 0, 354000}}, StatutEcriture::validee, "BQ");
        poster(jour(3, 2), {{"401000", 236000, 0}, {"512000", 0, 236000}}, StatutEcriture::validee, "BQ");
        poster(jour(3, 3), {{"512000", 10000, 0}, {"607000", 0, 10000}}, StatutEcriture::validee, "BQ");
        poster(jour(3, 4), {{"628000", 5000, 0}, {"530000", 0, 5000}}, StatutEcriture::brouillon);
        poster(jour(3, 5), {{"530000", 50000, 0}, {"706500", 0, 50000, "compte_706500"}}, StatutEcriture::validee, "CA");
    }

    QString barre(QWidget* w) const { return MessageBar::of(w)->text(); }
    template <class W>
    static QString texte(const W* w, const char* name) {
        const auto* l = w->template findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<absent>");
    }

    std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<RapportService> rapports;

private:
    int n_ = 0;
};

}  // namespace tavrin::comptabilite::screens_testing
