/*
 * Builds the settings page with the generation and export switches, and the button that inserts a
 * demo catalogue. The switches edit working_, a copy of the stored export settings, and each
 * change writes that copy back through sauvegarder(). The insertion takes a separate path:
 * insererCarteBar() hands the seeder to runParametresWork, then a completion callback restores the
 * button and reports the counts. seeding_ and the look of the button change together in
 * montrerInsertion().
 */
#include "features/parametres/widgets/donnees_export_section.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "dev/film_seeder.h"

#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

DonneesExportSection::DonneesExportSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    // The stored record may not exist yet; the section then starts from the defaults, and nothing
    // is written until a switch changes.
    const auto g = service_.parametresGeneraux();
    working_ = g ? g->donneesExport : ParametresDonneesExport::defaut();

    column()->addWidget(new SectionHeader("Données & Export", "Génération de données de test et export"));
    struct Row {
        const char* label;
        const char* name;
        // A pointer to member lets one row both read its starting value and write its change, so a
        // new switch needs only a new row.
        bool ParametresDonneesExport::* field;
    };
    // The callback copies row.field because the row list is gone once the constructor ends, while
    // the switch lives on. It looks through switches_ at the time of the change, so it also
    // reaches switches added by later calls.
    auto addSwitches = [this](QVBoxLayout* card, std::initializer_list<Row> rows) {
        for (const auto& row : rows) {
            auto* s = new ParamSwitch({.label = QString::fromUtf8(row.label),
                                       .value = working_.*row.field,
                                       .onChanged = [this, field = row.field](bool v) {
                                           // working_ is updated first, since both the redraw of
                                           // the switches and the save read from it.
                                           working_.*field = v;
                                           for (auto& [sw, f] : switches_) sw->setValue(working_.*f);
                                           sauvegarder();
                                       }});
            s->setObjectName(row.name);
            card->addWidget(s);
            switches_.emplace_back(s, row.field);
        }
    };
    addSwitches(addCard("Génération de données", "auto_awesome", "generationCard"),
                {{"Génération de cartes", "generationCartes", &ParametresDonneesExport::generationCartes},
                 {"Génération de codes QR", "generationQR", &ParametresDonneesExport::generationQR}});
    addSwitches(addCard("Exports disponibles", "file_download", "exportsCard"),
                {{"Export des produits", "exportProduits", &ParametresDonneesExport::exportProduits},
                 {"Export des clients", "exportClients", &ParametresDonneesExport::exportClients}});

    auto* demo = addCard("Données de test", "science", "demoDataCard");
    auto* resume = new QLabel(QString::fromUtf8(
        "8 familles · Apéritifs, Whiskies, Digestifs, Softs, Boissons chaudes, Eaux, Liqueurs, La Cave\n"
        "Articles avec images · Vins & Champagnes avec variantes Verre / Bouteille\n"
        "1 entrepôt Bar · Comptoir · Réfrigérateur · Réserve"));
    resume->setObjectName("donneesTestResume");
    resume->setWordWrap(true);
    resume->setStyleSheet("color: #6B6B6B;");
    demo->addWidget(resume);
    seedButton_ = new QPushButton;
    seedButton_->setObjectName("insererCarteBar");
    seedButton_->setProperty("variant", "outlined");
    seedButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(seedButton_, &QPushButton::clicked, this, [this] { insererCarteBar(); });
    demo->addWidget(seedButton_);
    // Gives the new button its first text and icon, so it has to come after seedButton_ is
    // created.
    montrerInsertion(false);
}

void DonneesExportSection::montrerInsertion(bool enCours) {
    seeding_ = enCours;
    seedButton_->setEnabled(!enCours);
    seedButton_->setText(QString::fromUtf8(enCours ? "Insertion en cours..." : "Insérer la carte bar"));
    seedButton_->setIcon(AppTheme::icon(enCours ? "autorenew" : "local_bar", QColor(AppTheme::primary), 18));
}

// The seeder is copied into the work, which therefore doesn't touch the section and can outlive
// it. The result sits in a shared object that both callbacks hold: the work fills it, the
// completion reads it.
void DonneesExportSection::insererCarteBar() {
    // Ignores a second request while one insertion runs, even one that doesn't come through the
    // disabled button.
    if (seeding_) return;
    montrerInsertion(true);
    // The database instance is looked up only when the default seeder runs, so a seeder set
    // through setSeeder() never reaches for it here.
    Seeder seeder = seeder_ ? seeder_ : Seeder([] { return dev::FilmSeeder::run(IsarDatabaseService::instance()); });
    auto resultat = std::make_shared<Json>();
    QPointer<DonneesExportSection> self(this);
    // The seeding goes on to its end when the section is left; only a shown
    // section tells its outcome.
    runParametresWork(
        this, [seeder, resultat] { *resultat = seeder(); },
        [self, resultat](bool ok, const QString& erreur) {
            if (!self) return;
            // Done before the visibility check, so a section that is hidden now has a usable
            // button when it is shown again.
            self->montrerInsertion(false);
            if (!self->isVisible()) return;
            if (!ok) {
                showMessage(self, QString::fromUtf8("Erreur : ") + erreur, MessageKind::failure);
                return;
            }
            // A count that is missing or not an integer reads as 0. With articles 42 and stocks 57
            // the message is "42 article(s) créé(s) · 57 stock(s)"; with articles 0 the warning
            // appears whatever stocks says.
            const auto compte = [&](const char* cle) -> long long {
                const auto it = resultat->find(cle);
                return it != resultat->end() && it->is_number_integer() ? it->get<long long>() : 0;
            };
            const long long articles = compte("articles"), stocks = compte("stocks");
            if (articles == 0) {
                showMessage(self, QString::fromUtf8("Données déjà présentes (aucun doublon créé)"), MessageKind::warning);
            } else {
                showMessage(self,
                            QString::number(articles) + QString::fromUtf8(" article(s) créé(s) · ") +
                                QString::number(stocks) + QString::fromUtf8(" stock(s)"),
                            MessageKind::success);
            }
        });
}

void DonneesExportSection::sauvegarder() {
    const ParametresDonneesExport record = working_;
    // Only the donneesExport part is replaced; the other parts of the general settings stay as
    // they are in the record handed to the callback.
    saveGeneraux(service_, [&](ParametresGeneraux& g) { g.donneesExport = record; });
}

}  // namespace tavrin::parametres
