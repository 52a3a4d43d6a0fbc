/*
 * Builds the page that creates or edits a project and turns its fields into one store write. The
 * constructor copies the opened project into working values, lays out the fields and starts a load
 * of staff and teams; rebuildChoices runs once before that load and again when it delivers. The
 * lead and team handlers update the working ids as the user clicks, so enregistrer takes those ids
 * as they stand and reads the name and budget from their fields. Without an opened project the
 * save creates one, otherwise it passes the opened copy and the edited one to the store.
 */
#include "features/projets/screens/projet_form_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/projets/screens/projets_form_page.h"
#include "features/projets/screens/projets_widgets.h"
#include "features/projets/services/projets_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::projets {

// A budget of 0 opens as an empty field showing its placeholder, and enregistrer reads an empty
// field back as 0.
QString ProjetFormScreen::budgetText(double budget) {
    return budget > 0 ? NumberField::textOf(budget, NumberField::money()) : QString();
}

// The base class is initialised before projet_, so the status id is read from projet before it is
// moved away. A new project passes no status.
ProjetFormScreen::ProjetFormScreen(std::optional<Projet> projet, std::vector<ProjetStatut> statuts, ProjetFormServices services,
                                   QWidget* parent)
    : ProjetsFormPage(services.store, services.database, std::move(statuts),
                      projet ? std::optional<std::string>(projet->statutId) : std::nullopt,
                      {"projetDebutPicker", "projetFinPicker", QStringLiteral("Date de fin")}, parent),
      projet_(std::move(projet)) {
    // The handlers change these copies, while projet_ stays as opened: enregistrer needs it
    // untouched as the base to compare with.
    if (projet_) {
        dateDebut_ = projet_->dateDebut;
        dateFin_ = projet_->dateFin;
        chefProjetId_ = projet_->chefProjetId;
        equipeIds_ = projet_->equipeIds;
    }

    QVBoxLayout* v = beginPage("projetFormScreen", "projetFormBar",
                               projet_ ? QStringLiteral("Modifier le projet") : QStringLiteral("Nouveau projet"));

    v->addWidget(projetsSection(QString::fromUtf8("Informations générales")));
    nom_ = new QLineEdit(projet_ ? QString::fromStdString(projet_->nom) : QString());
    nom_->setObjectName("nom");
    nom_->setPlaceholderText(QStringLiteral("Nom du projet *"));
    nom_->setStyleSheet(QString("QLineEdit { %1 }").arg(projetsFieldStyle()));
    v->addWidget(nom_);
    addNomError(v);
    addDescription(v, projet_ ? projet_->description : std::nullopt);
    v->addWidget(makeStatutBox());

    v->addWidget(projetsSection(QStringLiteral("Planning & budget")));
    QHBoxLayout* dates = makeDateButtons();
    for (auto* b : {debut_, fin_}) b->setCursor(Qt::PointingHandCursor);
    v->addLayout(dates);
    budget_ = new NumberField(NumberField::money());
    budget_->setText(projet_ ? budgetText(projet_->budgetEstime) : QString());
    budget_->setObjectName("budget");
    budget_->setPlaceholderText(QString::fromUtf8("Budget estimé (€)"));
    budget_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    budget_->setStyleSheet(QString("QLineEdit { %1 }").arg(projetsFieldStyle()));
    v->addWidget(budget_);

    v->addWidget(projetsSection(QString::fromUtf8("Équipe")));
    chef_ = new QComboBox;
    chef_->setObjectName("chefProjet");
    chef_->setPlaceholderText(QStringLiteral("Chef de projet"));
    chef_->setStyleSheet(projetsComboStyle());
    // The activated signal comes from a user's pick and not from setCurrentIndex, so
    // rebuildChoices can clear and refill the box without overwriting chefProjetId_.
    connect(chef_, &QComboBox::activated, this, [this](int i) {
        const QVariant id = chef_->itemData(i);
        // not typed: a list item's own id
        chefProjetId_ = id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    });
    v->addWidget(chef_);
    equipesCaption_ = new QLabel(QString::fromUtf8("Équipes associées"));
    equipesCaption_->setObjectName("equipesCaption");
    equipesCaption_->setStyleSheet("font-weight: 600; margin-top: 6px;");
    v->addWidget(equipesCaption_);
    equipesBox_ = new QVBoxLayout;
    v->addLayout(equipesBox_);
    endPage(v);

    refreshDates();
    // Both lists are still empty here: the lead box offers just "Aucun" and the teams caption is
    // hidden until the load delivers.
    rebuildChoices();

    // The load works on copies of the two pointers and leaves the page alone, since the page may
    // be closed meanwhile. Just the function it returns touches the page, after checking self.
    ProjetsService* store = store_;
    IsarDatabaseService* db = database_;
    QPointer<ProjetFormScreen> self(this);
    load_->start([store, db, self]() -> std::function<void()> {
        // Either list may fail alone: its choices then stay empty.
        auto staff = std::make_shared<std::vector<std::pair<std::int64_t, QString>>>(projetsStaffNames(db));
        // Held by shared pointer because a std::function must be copyable; copies of the returned
        // function then share one list.
        auto teams = std::make_shared<std::vector<EquipeProjet>>();
        try {
            *teams = store->getEquipes();
        } catch (const std::exception&) {
        }
        return [self, staff, teams] {
            if (!self) return;
            self->staff_ = std::move(*staff);
            self->equipes_ = std::move(*teams);
            self->rebuildChoices();
        };
    });
}

ProjetFormScreen::~ProjetFormScreen() = default;

// Selections are restored from chefProjetId_ and equipeIds_, not from the widgets, so a choice
// made before the load arrives survives the refill. Without a lead, a new project gets index -1
// and shows the placeholder, while an edited one gets index 0, "Aucun". A lead missing from staff_
// also gives -1, from findData.
void ProjetFormScreen::rebuildChoices() {
    chef_->clear();
    // The invalid value is what the activated handler turns into no lead.
    chef_->addItem(QStringLiteral("Aucun"), QVariant());
    for (const auto& [id, name] : staff_) chef_->addItem(name, QVariant::fromValue<qlonglong>(id));
    // A lead no longer among the staff shows nothing, and stays unless another is picked.
    if (!chefProjetId_) chef_->setCurrentIndex(projet_ ? 0 : -1);
    else chef_->setCurrentIndex(chef_->findData(QVariant::fromValue<qlonglong>(*chefProjetId_)));

    // The rows of the previous run go first, or each team would appear twice after the load.
    projetsClearLayout(equipesBox_);
    equipesCaption_->setVisible(!equipes_.empty());
    // Rows exist for loaded teams only. An id in equipeIds_ without a row is left there and saved
    // again, so a failed team load does not drop the project's teams.
    for (const auto& e : equipes_) {
        auto* row = new QWidget;
        row->setObjectName("equipeRow");
        auto* rv = new QVBoxLayout(row);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(0);
        auto* box = new QCheckBox(QString::fromStdString(e.nom));
        box->setObjectName("equipe");
        box->setProperty("equipeId", QString::fromStdString(e.id));
        // Set before the handler is connected, so the initial tick does not count as a change.
        box->setChecked(std::find(equipeIds_.begin(), equipeIds_.end(), e.id) != equipeIds_.end());
        const std::string id = e.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            // Erasing first keeps an id from being listed twice. A team ticked again moves to the
            // end: a, b becomes b, then b, a.
            std::erase(equipeIds_, id);
            if (on) equipeIds_.push_back(id);
        });
        rv->addWidget(box);
        if (e.description && !e.description->empty()) {
            auto* d = new QLabel(QString::fromStdString(*e.description));
            d->setStyleSheet("color: #6B7280; font-size: 11px; margin-left: 24px;");
            rv->addWidget(d);
        }
        equipesBox_->addWidget(row);
    }
}

void ProjetFormScreen::enregistrer() {
    const QString nom = nom_->text().trimmed();
    // Comes before beginSave, so a rejected amount stops here with no save begun.
    if (!budget_->check()) return;
    if (!beginSave(nom)) return;
    const double budget = budget_->valueOr(0);
    const std::optional<std::string> description = descriptionText();

    ProjetsService* store = store_;
    std::function<void()> write;
    if (!projet_) {
        const ProjetsService::NouveauProjet n{.nom = nom.toStdString(),
                                              .description = description,
                                              .statutId = *statutId_,
                                              .dateDebut = dateDebut_,
                                              .dateFin = dateFin_,
                                              .budgetEstime = budget,
                                              .chefProjetId = chefProjetId_,
                                              .equipeIds = equipeIds_};
        write = [store, n] { store->createProjet(n); };
    } else {
        Projet p = projet_->copyWith({.nom = nom.toStdString(),
                                      .statutId = *statutId_,
                                      .budgetEstime = budget,
                                      .equipeIds = equipeIds_});
        // The copy keeps a field given as none: a cleared description or
        // lead is set on it directly.
        p.description = description;
        // With lead 5 opened and "Aucun" picked, chefProjetId_ is empty; passed through copyWith,
        // the 5 would remain.
        p.chefProjetId = chefProjetId_;
        p.dateDebut = dateDebut_;
        p.dateFin = dateFin_;
        // Only what the form changed from the opened project is written.
        write = [store, base = *projet_, p, session = patchSession_] { store->modifierProjet(base, p, *session); };
    }
    // Nothing has been written up to this point. The function holds copies of the values and does
    // not use the page, so later typing cannot alter this save.
    runSave(std::move(write));
}

}  // namespace tavrin::projets
