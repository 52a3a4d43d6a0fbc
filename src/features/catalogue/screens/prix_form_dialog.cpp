/*
 * Builds the form that adds or edits one group price and hands the result back to its caller. The
 * constructor copies the price into the fields, or leaves them blank for a new one, then loads the
 * groups to check that the price's group still exists. The promotion checkbox and the two date
 * buttons change debut_ and fin_, and refreshDates brings the widgets in line with them. Pressing
 * the confirm button runs save, which validates, fills answer_ and accepts the dialog. The
 * database is read for the groups and nothing is written to it here.
 */
#include "features/catalogue/screens/prix_form_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/services/article_save_service.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::catalogue {

namespace {

// The stored moment is converted to local time before its day is taken, because near midnight the
// day can differ between zones. 5 March 2025 gives "05/03/2025", and no date gives "Optionnel".
QString pfdDate(const std::optional<DateTime>& d) {
    if (!d) return "Optionnel";
    const DateTime l = d->toLocal();
    return QDate(l.year(), l.month(), l.day()).toString("dd/MM/yyyy");
}

}  // namespace

// A null db falls back to the shared instance. Both prix and groupe are moved into members, so the
// body must read prix_ and groupe_ and not the emptied parameters.
PrixFormDialog::PrixFormDialog(std::optional<Prix> prix, clients::Groupe groupe, IsarDatabaseService* db,
                               QWidget* parent)
    : QDialog(parent), prix_(std::move(prix)), groupe_(std::move(groupe)), db_(db ? db : &IsarDatabaseService::instance()) {
    setObjectName("prixFormDialog");
    setWindowTitle(isEdit() ? "Modifier le prix" : "Ajouter un prix de groupe");
    setFixedWidth(500);
    // The price's own group wins over the one passed in. A new price, or one stored without a
    // group, takes the id of the group passed in.
    groupeId_ = prix_ && prix_->groupeId ? prix_->groupeId : std::optional<std::string>(groupe_.id);
    debut_ = prix_ ? prix_->dateDebut : std::nullopt;
    fin_ = prix_ ? prix_->dateFin : std::nullopt;

    auto* v = new QVBoxLayout(this);
    v->setSpacing(12);
    auto* titre = new QLabel(isEdit() ? "Modifier le prix" : "Ajouter un prix de groupe");
    titre->setObjectName("title");
    titre->setStyleSheet("font-size: 18px; font-weight: bold;");
    v->addWidget(titre);

    auto* carte = new QFrame;
    carte->setObjectName("groupeCard");
    carte->setStyleSheet("#groupeCard { background: #EAF3F8; border-radius: 8px; }");
    auto* cv = new QVBoxLayout(carte);
    auto* lg = new QLabel("Groupe");
    lg->setStyleSheet("color: #6B6B6B; font-size: 12px;");
    cv->addWidget(lg);
    auto* nom = new QLabel(QString::fromStdString(groupe_.nom));
    nom->setObjectName("groupeNom");
    nom->setStyleSheet("font-weight: bold;");
    cv->addWidget(nom);
    if (groupe_.description && !groupe_.description->empty()) cv->addWidget(new QLabel(QString::fromStdString(*groupe_.description)));
    v->addWidget(carte);

    tip_ = new QLabel("Exemples de groupes : VIP, Grossiste, Revendeur, Offre spéciale, Membre fidélité...");
    tip_->setObjectName("groupesTip");
    tip_->setWordWrap(true);
    tip_->hide();
    v->addWidget(tip_);

    v->addWidget(new QLabel("Prix *"));
    auto* prixNombre = new NumberField(NumberField::money());
    // A new price leaves the field empty instead of showing 0, so the currency placeholder stays
    // visible.
    if (prix_) prixNombre->setValue(prix_->prix);
    prixField_ = prixNombre;
    prixField_->setObjectName("prixField");
    prixField_->setPlaceholderText(QString::fromStdString(AppConstants::currencySymbol));
    v->addWidget(prixField_);
    prixError_ = new QLabel;
    prixError_->setObjectName("prixError");
    prixError_->setStyleSheet("color: #D32F2F; font-size: 12px;");
    prixError_->hide();
    v->addWidget(prixError_);

    auto* promo = new QFrame;
    promo->setObjectName("promotionCard");
    auto* pv = new QVBoxLayout(promo);
    promotion_ = new QCheckBox("Prix promotionnel — Définir une période de promotion");
    promotion_->setObjectName("promotionSwitch");
    // One date is enough to count as a promotion. The box is ticked before its signal is connected
    // because setPromotion leads to refreshDates, which uses datesBox_ and the two buttons, and
    // these are not created yet.
    promotion_->setChecked(debut_ || fin_);
    pv->addWidget(promotion_);
    datesBox_ = new QWidget;
    auto* dv = new QVBoxLayout(datesBox_);
    dv->setContentsMargins(0, 0, 0, 0);
    auto* dh = new QHBoxLayout;
    debutButton_ = new QPushButton;
    debutButton_->setObjectName("dateDebutButton");
    finButton_ = new QPushButton;
    finButton_->setObjectName("dateFinButton");
    auto* colDebut = new QVBoxLayout;
    colDebut->addWidget(new QLabel("Date de début"));
    colDebut->addWidget(debutButton_);
    auto* colFin = new QVBoxLayout;
    colFin->addWidget(new QLabel("Date de fin"));
    colFin->addWidget(finButton_);
    dh->addLayout(colDebut);
    dh->addLayout(colFin);
    dv->addLayout(dh);
    auto* note = new QLabel("Ce prix sera automatiquement appliqué pendant la période définie");
    note->setStyleSheet("color: #6B6B6B; font-size: 12px;");
    dv->addWidget(note);
    pv->addWidget(datesBox_);
    v->addWidget(promo);
    connect(promotion_, &QCheckBox::toggled, this, &PrixFormDialog::setPromotion);
    connect(debutButton_, &QPushButton::clicked, this, [this] { selectDate(true); });
    connect(finButton_, &QPushButton::clicked, this, [this] { selectDate(false); });

    actif_ = new QCheckBox("Prix actif — Ce prix sera utilisé pour ce groupe");
    actif_->setObjectName("actifSwitch");
    actif_->setChecked(prix_ ? prix_->actif : true);
    v->addWidget(actif_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    auto* ok = new QPushButton(isEdit() ? "Enregistrer" : "Ajouter");
    ok->setObjectName("enregistrerButton");
    ok->setIcon(AppTheme::icon("check", QColor(Qt::white), 18));
    ok->setDefault(true);
    buttons->addWidget(annuler);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &PrixFormDialog::save);

    // Both calls come last since they touch widgets built above: the date box, its buttons and the
    // tip.
    refreshDates();
    loadGroupes();
}

// Drops a group id that no longer matches a stored group, and save then refuses with a message.
// The id of the group passed to the dialog is exempt: it is kept even when the list does not
// contain it.
void PrixFormDialog::loadGroupes() {
    groupes_ = db_->getGroupes();
    if (groupeId_ && *groupeId_ != groupe_.id &&
        std::none_of(groupes_.begin(), groupes_.end(), [&](const clients::Groupe& g) { return g.id == *groupeId_; }))
        groupeId_.reset();
    // The examples are shown when no group is stored at all.
    tip_->setVisible(groupes_.empty());
}

QString PrixFormDialog::dateDebutText() const { return pfdDate(debut_); }
QString PrixFormDialog::dateFinText() const { return pfdDate(fin_); }

// Serves both as the checkbox's slot and as a direct call. When the box differs, setChecked emits
// toggled and re-enters this method with the same value; the states then agree, so the recursion
// stops there. Switching off clears both dates, so switching on again starts from "Optionnel"
// twice.
void PrixFormDialog::setPromotion(bool on) {
    if (promotion_->isChecked() != on) promotion_->setChecked(on);
    if (!on) {
        debut_.reset();
        fin_.reset();
    }
    refreshDates();
}

// Replaces both dates at once, and an empty value clears that date. The checkbox is left as it is,
// and the date box's visibility follows the checkbox, not the dates.
void PrixFormDialog::setDates(std::optional<DateTime> debut, std::optional<DateTime> fin) {
    debut_ = std::move(debut);
    fin_ = std::move(fin);
    refreshDates();
}

void PrixFormDialog::refreshDates() {
    datesBox_->setVisible(promotion_->isChecked());
    debutButton_->setText(dateDebutText());
    finButton_->setText(dateFinText());
}

// Opens a nested modal calendar for the start date when debut is true, otherwise for the end date.
// Cancelling returns before anything is assigned, so the previous date stays.
void PrixFormDialog::selectDate(bool debut) {
    QDialog d(this);
    d.setObjectName("datePicker");
    auto* v = new QVBoxLayout(&d);
    auto* cal = new QCalendarWidget;
    // The range is set before the initial selection so that the selection is made within it. Both
    // end days can be picked.
    cal->setMinimumDate(QDate(2020, 1, 1));
    cal->setMaximumDate(QDate(2030, 1, 1));
    const auto& cur = debut ? debut_ : fin_;
    if (cur) {
        const DateTime l = cur->toLocal();
        cal->setSelectedDate(QDate(l.year(), l.month(), l.day()));
    } else {
        cal->setSelectedDate(QDate::currentDate());
    }
    v->addWidget(cal);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(bb);
    if (d.exec() != QDialog::Accepted) return;
    // The picked day is stored as a local date, the counterpart of the toLocal conversion used for
    // display, so the button shows the very day that was clicked.
    const QDate q = cal->selectedDate();
    (debut ? debut_ : fin_) = DateTime::local(q.year(), q.month(), q.day());
    refreshDates();
}

// Checks the price first, then the group, and stops at the first failure with the dialog still
// open and answer_ untouched.
void PrixFormDialog::save() {
    const auto erreur = validerPrix(prixField_->text().toStdString());
    // Also hides the error left by an earlier press once the price is valid.
    prixError_->setVisible(erreur.has_value());
    if (erreur) {
        prixError_->setText(QString::fromStdString(*erreur));
        return;
    }
    if (!groupeId_) {
        showMessage(this, "Veuillez sélectionner un groupe", MessageKind::failure);
        return;
    }
    // The label comes from the loaded group with the price's id, which may not be the group passed
    // in. That group's name serves as the fallback when the list has no match.
    std::string nom = groupe_.nom;
    for (const auto& g : groupes_)
        if (g.id == *groupeId_) {
            nom = g.nom;
            break;
        }
    // The price is built afresh, not copied from prix_, so a member of Prix that is not named here
    // takes its default value even in an edit.
    answer_ = Prix{.libelle = nom,
                   .prix = ArticleFormState::nombre(prixField_->text().toStdString(), 0),
                   .groupeId = groupeId_,
                   .dateDebut = debut_,
                   .dateFin = fin_,
                   .actif = actif_->isChecked()};
    // Accepting comes after answer_ is filled, so a caller that sees the dialog accepted finds the
    // result ready.
    accept();
}

}  // namespace tavrin::catalogue
