/*
 * Builds the supply dialog, checks what is entered and records the supply through
 * ApprovisionnementService. The chosen supplier, warehouse and location live in optional fields
 * that the lists update, and validation reads those fields, not the lists. A warehouse change
 * picks a location and refills its list. Validation refuses bad input, prepares the supply once,
 * then hands the recording to load_, whose follow-up closes the dialog or shows the error. The
 * prepared supply and its operation key outlive a failure so that a second attempt can reuse them.
 */
#include "features/catalogue/screens/approvisionnement_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::catalogue {

namespace {

QString appro_q(const std::string& s) { return QString::fromStdString(s); }

// The variant's own purchase price is used only outside the article sheet and when a variant is
// given; otherwise it is the article's. A price of zero or less leaves the field empty, so nobody
// has to erase a 0.
QString appro_prixInitial(const ApprovisionnementDialogOptions& o) {
    const double prix = o.saveur == SaveurApprovisionnement::ficheArticle || !o.variante ? o.article.prixAchat
                                                                                        : o.variante->prixAchat;
    return prix > 0 ? NumberField::textOf(prix, NumberField::money()) : QString();
}

QString appro_titre(const ApprovisionnementDialogOptions& o) {
    if (o.saveur == SaveurApprovisionnement::ficheArticle) return appro_q(o.article.nom);
    const std::string nom = o.variante ? o.variante->varianteNom.value_or("") : std::string();
    return appro_q(o.article.nom) + QStringLiteral(" — ") + appro_q(nom);
}

}  // namespace

// Builds and connects the widgets first and works out the starting destination last, because
// filling the location list needs the list and its label to exist.
ApprovisionnementDialog::ApprovisionnementDialog(ApprovisionnementDialogOptions options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)), load_(new ventes::LatestLoad(this)) {
    setObjectName("approvisionnementDialog");
    setWindowTitle(QStringLiteral("Approvisionnement"));
    setModal(true);
    setMinimumWidth(460);

    auto* v = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Approvisionnement"));
    titre->setFont(AppTheme::textFont(20, QFont::DemiBold));
    v->addWidget(titre);
    auto* entete = new QLabel(appro_titre(options_));
    entete->setObjectName("enteteLabel");
    entete->setFont(AppTheme::textFont(15, QFont::Bold));
    entete->setWordWrap(true);
    v->addWidget(entete);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    fournisseur_ = new QComboBox;
    fournisseur_->setObjectName("fournisseurCombo");
    // This first entry carries an empty id, which the handler below turns into no supplier.
    fournisseur_->addItem(QString::fromUtf8(kFournisseurDePassage), QString());
    for (const auto& f : options_.fournisseurs) fournisseur_->addItem(appro_q(f.nom), appro_q(f.id));
    form->addRow(QStringLiteral("Fournisseur"), fournisseur_);

    entrepot_ = new QComboBox;
    entrepot_->setObjectName("entrepotCombo");
    for (const auto& e : options_.entrepots) entrepot_->addItem(appro_q(e.nom), appro_q(e.id));
    form->addRow(QString::fromUtf8("Entrepôt destination"), entrepot_);

    emplacementLabel_ = new QLabel(QStringLiteral("Emplacement destination"));
    emplacement_ = new QComboBox;
    emplacement_->setObjectName("emplacementCombo");
    form->addRow(emplacementLabel_, emplacement_);

    quantite_ = new NumberField(NumberField::quantity());
    quantite_->setObjectName("quantiteField");
    quantite_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(QString::fromUtf8("Quantité"), quantite_);
    prix_ = new NumberField(NumberField::money());
    prix_->setText(appro_prixInitial(options_));
    prix_->setObjectName("prixField");
    prix_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(QString::fromUtf8("Prix d'achat"), prix_);
    v->addLayout(form);
    if (options_.saveur == SaveurApprovisionnement::ficheArticle) {
        fournisseur_->setPlaceholderText(QString::fromUtf8("Sélectionner un fournisseur"));
        entrepot_->setPlaceholderText(QString::fromUtf8("Sélectionner un entrepôt"));
        emplacement_->setPlaceholderText(QString::fromUtf8("Sélectionner un emplacement"));
        quantite_->setPlaceholderText(QStringLiteral("0"));
        prix_->setPlaceholderText(QStringLiteral("0"));
    }

    auto* statut = new QHBoxLayout;
    statut->addWidget(new QLabel(options_.saveur == SaveurApprovisionnement::formulaireVariante
                                     ? QStringLiteral("Statut livraison:")
                                     : (options_.saveur == SaveurApprovisionnement::ficheArticle
                                            ? QStringLiteral("Statut livraison")
                                            : QStringLiteral("Statut livraison :"))));
    const bool fiche = options_.saveur == SaveurApprovisionnement::ficheArticle;
    livre_ = new QPushButton(fiche ? QString::fromUtf8("Livrée") : QString::fromUtf8("Livré"));
    livre_->setObjectName("livreButton");
    attente_ = new QPushButton(QStringLiteral("En attente"));
    attente_->setObjectName("enAttenteButton");
    auto* groupe = new QButtonGroup(this);
    for (auto* b : {livre_, attente_}) {
        b->setCheckable(true);
        groupe->addButton(b);
        statut->addWidget(b);
    }
    groupe->setExclusive(true);
    livre_->setChecked(true);
    // The chosen segment filled, the other outlined.
    const auto segments = [this] {
        for (auto* b : {livre_, attente_}) {
            // An invalid QVariant removes the property, which brings back the default filled look.
            b->setProperty("variant", b->isChecked() ? QVariant() : QVariant("outlined"));
            // Qt does not reapply style rules when a dynamic property changes; unpolishing and
            // polishing forces it.
            b->style()->unpolish(b);
            b->style()->polish(b);
        }
    };
    // A click toggles two buttons, one off and one on, so this runs twice and the last run sees
    // the final state.
    connect(groupe, &QButtonGroup::buttonToggled, this, segments);
    // Needed once by hand: livre_ was checked before the signal was connected.
    segments();
    statut->addStretch();
    v->addLayout(statut);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    annuler_ = new QPushButton(QStringLiteral("Annuler"));
    annuler_->setObjectName("annulerButton");
    annuler_->setProperty("variant", "text");
    valider_ = new QPushButton(QStringLiteral("Valider"));
    valider_->setObjectName("validerButton");
    valider_->setDefault(true);
    boutons->addWidget(annuler_);
    boutons->addWidget(valider_);
    v->addLayout(boutons);

    // The activated signal comes only from a choice by the user. Setting an index in code does not
    // send it, so filling the lists cannot overwrite the chosen ids.
    connect(fournisseur_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        const QString id = fournisseur_->itemData(i).toString();
        fournisseurId_ = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
    });
    connect(entrepot_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { choisirEntrepot(entrepot_->itemData(i).toString().toStdString()); });
    connect(emplacement_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { emplacementId_ = emplacement_->itemData(i).toString().toStdString(); });
    // reject is virtual, so this reaches the override that blocks closing during a recording.
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(valider_, &QPushButton::clicked, this, &ApprovisionnementDialog::valider);

    const auto depart = destinationInitiale(options_.entrepots, options_.emplacementsParEntrepot,
                                            options_.entrepotTravailId, options_.emplacementTravailId);
    // Both ids must be set before the location list is filled, since the selection is looked up
    // from them.
    entrepotId_ = depart.entrepotId;
    emplacementId_ = depart.emplacementId;
    // A working warehouse that is not active stays chosen without being offered.
    entrepot_->setCurrentIndex(entrepotId_ ? entrepot_->findData(appro_q(*entrepotId_)) : -1);
    remplirEmplacements();
}

// Deleted at the start of destruction, while the members and widgets used by its callbacks still
// exist.
ApprovisionnementDialog::~ApprovisionnementDialog() { delete load_; }

// No warehouse and a warehouse without known locations give the same empty result, so callers need
// not tell them apart.
std::vector<stocks::Emplacement> ApprovisionnementDialog::emplacementsFeuillesDe(
    const std::optional<std::string>& entrepotId) const {
    if (!entrepotId) return {};
    const auto it = options_.emplacementsParEntrepot.find(*entrepotId);
    if (it == options_.emplacementsParEntrepot.end()) return {};
    return emplacementsFeuilles(it->second);
}

void ApprovisionnementDialog::choisirEntrepot(const std::optional<std::string>& id) {
    entrepotId_ = id;
    const auto feuilles = emplacementsFeuillesDe(id);
    // A location of the previous warehouse must not remain chosen. With leaves A and B the choice
    // becomes A; with none it is cleared, and validation then receives an empty location.
    emplacementId_ = feuilles.empty() ? std::nullopt : std::optional(feuilles.front().id);
    remplirEmplacements();
}

// Rebuilds the list for the current warehouse without changing the chosen location, so callers
// must set emplacementId_ first.
void ApprovisionnementDialog::remplirEmplacements() {
    const auto feuilles = emplacementsFeuillesDe(entrepotId_);
    emplacement_->clear();
    for (const auto& e : feuilles)
        emplacement_->addItem(appro_q(options_.chemin ? options_.chemin(e.id) : e.nom), appro_q(e.id));
    emplacement_->setCurrentIndex(emplacementId_ ? emplacement_->findData(appro_q(*emplacementId_)) : -1);
    // With a single leaf there is nothing to choose: that one is used.
    const bool liste = feuilles.size() >= 2;
    emplacement_->setVisible(liste);
    emplacementLabel_->setVisible(liste);
}

// Escape and the window's close button also end here, so disabling the cancel button would not be
// enough to keep the dialog open during a recording.
void ApprovisionnementDialog::reject() {
    if (!enCours_) QDialog::reject();
}

void ApprovisionnementDialog::setEnCours(bool enCours) {
    enCours_ = enCours;
    valider_->setEnabled(!enCours);
    annuler_->setEnabled(!enCours);
}

// Runs in order: refuse bad entries, gather the supply, reuse or prepare the pending one, then
// start the recording. A refusal returns before anything is prepared or locked.
void ApprovisionnementDialog::valider() {
    if (enCours_) return;
    const std::string emplacementId = emplacementId_.value_or("");
    const std::string quantiteTexte = quantite_->text().toStdString();
    // The article sheet also checks the warehouse; elsewhere only the location and the quantity
    // are judged. A missing id is passed as empty text.
    const auto refus = options_.saveur == SaveurApprovisionnement::ficheArticle
                           ? ApprovisionnementService::refusFicheArticle(entrepotId_.value_or(""), emplacementId,
                                                                         quantiteTexte)
                           : ApprovisionnementService::refus(emplacementId, quantiteTexte);
    if (refus) {
        showMessage(this, appro_q(*refus), MessageKind::failure);
        return;
    }
    // Dereferenced without a test: both refusal functions must keep rejecting any quantity that
    // lireNombre cannot read.
    const double quantite = *ApprovisionnementService::lireNombre(quantiteTexte);
    // Unlike the quantity, an empty or unreadable price does not stop the supply: it counts as 0.
    const double prix = ApprovisionnementService::lireNombre(prix_->text().toStdString()).value_or(0);
    const bool livre = livre_->isChecked();

    Approvisionnement a{.saveur = options_.saveur, .article = options_.article, .variante = options_.variante};
    // The supply carries the whole supplier record, found by its id. With no supplier chosen the
    // field is left as it was.
    if (fournisseurId_)
        for (const auto& f : options_.fournisseurs)
            if (f.id == *fournisseurId_) {
                a.fournisseur = f;
                break;
            }
    a.emplacementId = emplacementId;
    a.emplacementNom = options_.chemin ? options_.chemin(emplacementId) : emplacementId;
    a.quantite = quantite;
    a.prixUnitaire = prix;
    a.livre = livre;
    if (options_.user) {
        a.userId = options_.user->id;
        a.userNom = options_.user->fullName();
    }
    // The same entries pressed again after a failure are the same supply.
    const std::string empreinte = fournisseurId_.value_or("") + "\n" + emplacementId + "\n" + formatDouble(quantite) +
                                  "\n" + formatDouble(prix) + (livre ? "\nL" : "\nA");
    // The supply is prepared and its key drawn once for a given set of entries. Pressing again
    // after a failure keeps both; changing the quantity from 5 to 6 replaces both, and going back
    // to 5 draws a new key again, as only the last set is remembered.
    if (!enAttente_ || enAttente_->empreinte != empreinte)
        enAttente_ = EnAttente{empreinte, ApprovisionnementService::preparer(a), newLanOperationKey()};

    setEnCours(true);
    IsarDatabaseService* db = options_.database ? options_.database : &IsarDatabaseService::instance();
    auto* facturation = options_.facturation;
    // The task works on its own copies, so it does not depend on enAttente_ while it runs.
    const Approvisionnement pret = enAttente_->appro;
    const std::string cle = enAttente_->cle;
    // Becomes null if the parent widget is destroyed before the recording ends.
    QPointer<QWidget> parent = parentWidget();
    // The first function does the database work and touches no widget; the function it returns
    // updates the dialog afterwards. The last argument handles an error.
    load_->start(
        [this, db, facturation, pret, cle, parent]() -> std::function<void()> {
            // Must be a named local: the key has to stay in force until enregistrer returns, and a
            // temporary would be gone before the call.
            const LanOperationKeyScope action(cle);
            const auto resultat = ApprovisionnementService(*db, facturation).enregistrer(pret);
            return [this, resultat, parent] {
                // Once recorded, the same entries would be a new supply and need a new key.
                enAttente_.reset();
                setEnCours(false);
                if (options_.onEnregistre) options_.onEnregistre(resultat);
                // Shown on the parent, because this dialog closes on the next line.
                if (parent) showMessage(parent, QString::fromUtf8("Approvisionnement enregistré"), MessageKind::success);
                accept();
            };
        },
        [this](const QString& erreur) {
            // enAttente_ is kept here, which is what lets the next press repeat the same
            // operation.
            setEnCours(false);
            showMessage(this, QString::fromUtf8("Erreur lors de l'approvisionnement : ") + erreur, MessageKind::failure);
        });
}

}  // namespace tavrin::catalogue
