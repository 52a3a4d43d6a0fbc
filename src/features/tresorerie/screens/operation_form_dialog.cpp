/*
 * Creates a treasury operation or a transfer request as a draft, or edits an existing draft. The
 * public constructors lead to a private one that builds the whole form, then load() fetches the
 * active accounts in the background. Each choice goes through a setter that updates the state,
 * brings dependent choices back in line and calls redraw(), which copies state to widgets. save()
 * validates, then either stores a new operation under an id kept for later presses or passes to
 * saveEdition(), which sends just the changed fields. Both ways end in sauvegardee() or refusee(),
 * and the form stays open after a refusal.
 */
#include "features/tresorerie/screens/operation_form_dialog.h"

#include "core/widgets/amount_validator.h"
#include "core/repository/lan_operation_key.h"
#include "core/database/record_patch.h"
#include "platform/number_format.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/day_picker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/timed_id.h"
#include "core/widgets/number_field.h"

namespace tavrin::tresorerie {

namespace {

// Returns a pointer into l, valid only while that vector lives unchanged, so a temporary list must
// not be passed. Gives null for no id as well as for an id not in the list.
const CompteTresorerie* ofTrouver(const std::vector<CompteTresorerie>& l, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (const auto& c : l)
        if (c.id == *id) return &c;
    return nullptr;
}

// A blank optional field becomes no value, so "   " is not stored as an empty text.
std::optional<std::string> ofTexte(const QString& s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// Read as a French user types it ("12 500,50") or plainly ("12500.5").
std::optional<double> ofMontant(const QString& texte) {
    // Uses the same money() setting as the amount field, so that the text is read here by the
    // rules the field was given. Text that cannot be read gives no value.
    return readTypedNumber(texte.toStdString(), NumberField::money()).value;
}

// Starts hidden and empty; validate() sets the text and shows it.
QLabel* ofErreur(const char* name) {
    auto* l = tsTexte(QString(), QStringLiteral("color: #C62828; font-size: 12px;"));
    l->setObjectName(name);
    l->hide();
    return l;
}

QLabel* ofLibelle(const QString& t) { return tsTexte(t, QStringLiteral("font-weight: 600; color: #424242;")); }

}  // namespace

// A service left null falls back on the shared instance at each call, which lets tests or callers
// supply their own.
TresorerieService& TresorerieScreenServices::treso() const {
    return tresorerie ? *tresorerie : TresorerieService::instance();
}
users::UserService& TresorerieScreenServices::userService() const {
    return users ? *users : users::UserService::instance();
}

OperationFormDialog::OperationFormDialog(TresorerieScreenServices services, QWidget* parent)
    : OperationFormDialog(services, parent, std::nullopt) {}

// Opens the form on an existing draft. The presence of brouillon_ is what later separates an edit
// from a creation.
OperationFormDialog::OperationFormDialog(const OperationTresorerie& brouillon, TresorerieScreenServices services,
                                         QWidget* parent)
    : OperationFormDialog(services, parent, std::optional<OperationTresorerie>(brouillon)) {}

// Members are initialised in the order the class declares them, not in the order written here.
// date_ reads the parameter that brouillon_ then moves from, so it has to be declared before
// brouillon_. The body uses brouillon_, as the parameter is spent by then.
OperationFormDialog::OperationFormDialog(TresorerieScreenServices services, QWidget* parent,
                                         std::optional<OperationTresorerie> brouillon)
    : QDialog(parent),
      services_(services),
      date_(brouillon ? brouillon->dateOperation : DateTime::now()),
      brouillon_(std::move(brouillon)),
      load_(new ventes::LatestLoad(this)),
      save_(new ventes::LatestLoad(this)) {
    if (brouillon_) {
        type_ = brouillon_->type;
        categorie_ = brouillon_->categorie;
        if (!offerte(categorie_)) categorie_ = categories().front();
        compteId_ = brouillon_->compteId;
        // Held by a shared pointer because the background save takes a copy, which keeps the
        // session alive if the dialog is destroyed first.
        modification_ = std::make_shared<RecordPatchSession>();
    }
    const QString titreFormulaire = brouillon_ ? QString::fromUtf8("Modifier l'opération ") +
                                                     QString::fromStdString(brouillon_->numero)
                                               : QStringLiteral("Nouvelle operation");
    setObjectName("operationFormDialog");
    setWindowTitle(titreFormulaire.trimmed());
    setModal(true);
    setMinimumWidth(460);
    setMaximumWidth(600);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* tete = addColouredBand(racine, "headerBand", QColor(AppTheme::primary), QMargins(16, 10, 8, 10));
    tete->addWidget(tsIcone(brouillon_ ? "edit" : "add_circle", QColor(Qt::white), 22));
    auto* titre = tsTexte(titreFormulaire.trimmed(), QStringLiteral("font-size: 18px; font-weight: 700;"));
    titre->setObjectName("titleLabel");
    tete->addWidget(titre, 1);
    auto* fermer = bandIconButton(QStringLiteral("closeButton"), "close", QColor(Qt::white), QStringLiteral("Fermer"));
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    tete->addWidget(fermer);

    body_ = new QStackedWidget;
    racine->addWidget(body_, 1);
    // The order in which pages are added matters: redraw() picks them by number, 0 for loading, 1
    // for the missing-account notice and 2 for the form.
    body_->addWidget(loadingPage(true));
    auto* vide = tsTexte(QStringLiteral("Aucun compte actif. Veuillez d'abord creer un compte."),
                         QStringLiteral("color: #757575; padding: 24px;"));
    vide->setObjectName("emptyText");
    vide->setAlignment(Qt::AlignCenter);
    vide->setWordWrap(true);
    body_->addWidget(vide);

    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(20, 16, 20, 8);
    col->setSpacing(8);
    auto* types = new QHBoxLayout;
    // The two buttons are checkable but not exclusive. A click on the one already chosen unchecks
    // it, and setType() puts that right because its redraw() sets both from type_.
    const auto typeButton = [&](const char* name, const QString& t, const char* icon, const QColor& c) {
        auto* b = new QPushButton(AppTheme::icon(icon, c, 20), t);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1.5px solid #E0E0E0; border-radius: 8px; padding: 10px; "
                                        "background: white; color: #424242; font-weight: 600; }"
                                        "QPushButton:checked { border-color: %1; background: %2; color: %1; }")
                             .arg(c.name(), QColor(c.red(), c.green(), c.blue(), 26).name(QColor::HexArgb)));
        types->addWidget(b, 1);
        return b;
    };
    entree_ = typeButton("typeEntree", QStringLiteral("Entree"), "arrow_downward", QColor(0x4CAF50));
    sortie_ = typeButton("typeSortie", QStringLiteral("Sortie"), "arrow_upward", QColor(0xF44336));
    connect(entree_, &QPushButton::clicked, this, [this] { setType(TypeOperation::entree); });
    connect(sortie_, &QPushButton::clicked, this, [this] { setType(TypeOperation::sortie); });
    col->addLayout(types);

    col->addWidget(ofLibelle(QStringLiteral("Categorie *")));
    categorieCombo_ = new QComboBox;
    categorieCombo_->setObjectName("categorieCombo");
    // activated comes from a user's choice and not from changes made by code, so refilling the box
    // in redraw() does not come back through setCategorie().
    connect(categorieCombo_, &QComboBox::activated, this, [this](int i) {
        // not typed: a list item's own category
        setCategorie(static_cast<CategorieOperation>(categorieCombo_->itemData(i).toInt()));
    });
    col->addWidget(categorieCombo_);

    compteLabel_ = ofLibelle(QStringLiteral("Compte *"));
    compteLabel_->setObjectName("compteLabel");
    col->addWidget(compteLabel_);
    compteCombo_ = new QComboBox;
    compteCombo_->setObjectName("compteCombo");
    connect(compteCombo_, &QComboBox::activated, this,
            [this](int i) { setCompte(compteCombo_->itemData(i).toString().toStdString()); });
    col->addWidget(compteCombo_);

    destinationRow_ = new QWidget;
    destinationRow_->setObjectName("destinationRow");
    {
        auto* v = new QVBoxLayout(destinationRow_);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(ofLibelle(QStringLiteral("Compte destination *")));
        destinationCombo_ = new QComboBox;
        destinationCombo_->setObjectName("destinationCombo");
        connect(destinationCombo_, &QComboBox::activated, this,
                [this](int i) { setDestination(destinationCombo_->itemData(i).toString().toStdString()); });
        v->addWidget(destinationCombo_);
    }
    col->addWidget(destinationRow_);

    auto* ligne = new QHBoxLayout;
    {
        auto* v = new QVBoxLayout;
        v->addWidget(ofLibelle(QStringLiteral("Date *")));
        dateButton_ = new QPushButton;
        dateButton_->setObjectName("dateButton");
        dateButton_->setIcon(AppTheme::icon("calendar_today", QColor(AppTheme::primary), 18));
        // The limit is worked out at each click, so a form left open past midnight still offers
        // 365 days from the current day. A chosen day becomes local midnight, dropping the time
        // date_ had before; closing the picker without a choice keeps date_ as it was.
        connect(dateButton_, &QPushButton::clicked, this, [this] {
            const QDate today = QDate::currentDate();
            const auto jour = DayPicker::pick(this, DayPicker::Options{.firstDate = QDate(2020, 1, 1),
                                                                       .lastDate = today.addDays(365),
                                                                       .initial = tsJourLocal(date_)});
            if (jour) setDateOperation(DateTime::local(jour->year(), jour->month(), jour->day()));
        });
        v->addWidget(dateButton_);
        v->addStretch();
        ligne->addLayout(v, 1);
    }
    {
        auto* v = new QVBoxLayout;
        // Left empty here because redraw() writes the label with the currency symbol.
        montantLabel_ = ofLibelle(QString());
        montantLabel_->setObjectName("montantLabel");
        v->addWidget(montantLabel_);
        montant_ = new NumberField(NumberField::money());
        montant_->setObjectName("montantEdit");
        v->addWidget(montant_);
        montantError_ = ofErreur("montantError");
        v->addWidget(montantError_);
        ligne->addLayout(v, 1);
    }
    col->addLayout(ligne);
    col->addWidget(ofLibelle(QStringLiteral("Libelle *")));
    libelle_ = new QLineEdit;
    libelle_->setObjectName("libelleEdit");
    libelle_->setPlaceholderText(QStringLiteral("Ex: Paiement loyer bureau"));
    col->addWidget(libelle_);
    libelleError_ = ofErreur("libelleError");
    col->addWidget(libelleError_);
    referenceRow_ = new QWidget;
    {
        auto* v = new QVBoxLayout(referenceRow_);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(ofLibelle(QStringLiteral("Reference")));
        reference_ = new QLineEdit;
        reference_->setObjectName("referenceEdit");
        reference_->setPlaceholderText(QStringLiteral("N cheque, etc."));
        v->addWidget(reference_);
    }
    col->addWidget(referenceRow_);
    col->addWidget(ofLibelle(QStringLiteral("Notes")));
    notes_ = new QPlainTextEdit;
    notes_->setObjectName("notesEdit");
    // Room for two lines of text in the current font, plus 16 pixels for the frame and margins.
    notes_->setFixedHeight(QFontMetrics(notes_->font()).lineSpacing() * 2 + 16);
    col->addWidget(notes_);
    col->addStretch();
    body_->addWidget(form);

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(20, 8, 20, 16);
    pied->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("cancelButton");
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    pied->addWidget(annuler);
    valider_ = tsBouton("validerButton", QStringLiteral("Valider"), QColor(AppTheme::primary));
    // Makes Return press this button from the single-line fields.
    valider_->setDefault(true);
    connect(valider_, &QPushButton::clicked, this, &OperationFormDialog::save);
    pied->addWidget(valider_);
    racine->addLayout(pied);

    // The typed fields are filled once, here. redraw() does not write to them, so later redraws
    // keep what the user has entered.
    if (brouillon_) {
        montant_->setText(QString::fromStdString(formatInput(brouillon_->montant)));
        libelle_->setText(QString::fromStdString(brouillon_->libelle));
        reference_->setText(QString::fromStdString(brouillon_->reference.value_or("")));
        notes_->setPlainText(QString::fromStdString(brouillon_->notes.value_or("")));
    }
    // Comes after the whole form is built, as redraw() touches widgets from every part of it.
    // load() follows, and its answer redraws once the accounts are known.
    redraw();
    load();
    keepFormFromWheel(this);
}

// May return categoriesCorrection_, which is filled again at each call. The reference and its
// iterators therefore hold only until the next call, and code walking the list must not call this
// method or offerte() meanwhile.
const std::vector<CategorieOperation>& OperationFormDialog::categories() const {
    // A correction keeps the category of the operation it reverses, in the
    // other direction: its draft offers that category first, so that an edit
    // of its amount or label never turns it into another kind of money.
    const auto& offertes = categoriesDuType(type_, !brouillon_);
    // The extra category applies while the draft's own direction is selected. After a switch to
    // the other direction the plain list is used, and setType() falls back on its first entry if
    // the category is not in it.
    if (brouillon_ && type_ == brouillon_->type &&
        std::find(offertes.begin(), offertes.end(), brouillon_->categorie) == offertes.end()) {
        categoriesCorrection_ = offertes;
        categoriesCorrection_.insert(categoriesCorrection_.begin(), brouillon_->categorie);
        return categoriesCorrection_;
    }
    return offertes;
}

bool OperationFormDialog::offerte(CategorieOperation c) const {
    // Takes the list once, since begin() and end() from two calls could belong to a vector rebuilt
    // in between.
    const auto& l = categories();
    return std::find(l.begin(), l.end(), c) != l.end();
}

OperationFormDialog::~OperationFormDialog() = default;

// Builds the closing step of a successful save without running it, so the background work can hand
// it back. It does nothing if the dialog has been destroyed meanwhile.
std::function<void()> OperationFormDialog::sauvegardee(QPointer<OperationFormDialog> moi) {
    return [moi] {
        if (!moi) return;
        moi->saving_ = false;
        moi->redraw();
        moi->accept();
    };
}

// Makes the button usable again and shows the reason. Nothing typed is cleared and the kept ids
// remain, so the user can correct and press again.
void OperationFormDialog::refusee(QPointer<OperationFormDialog> moi, const QString& erreur) {
    if (!moi) return;
    moi->saving_ = false;
    moi->redraw();
    showMessage(moi, tsErreur(erreur), MessageKind::failure);
}

// The work captures the service pointer and not this, because the dialog may be closed before the
// accounts arrive. moi is tested in the callbacks before any member is touched.
void OperationFormDialog::load() {
    TresorerieService* t = &services_.treso();
    QPointer<OperationFormDialog> moi(this);
    load_->start(
        [t, moi]() -> std::function<void()> {
            std::vector<CompteTresorerie> actifs;
            for (auto& c : t->getComptes())
                if (c.statut == StatutCompte::actif) actifs.push_back(std::move(c));
            return [moi, actifs = std::move(actifs)]() mutable {
                if (!moi) return;
                // The accounts go in before refreshSelections(), which chooses among them, and
                // loading_ falls before redraw(), which would otherwise stay on the loading page.
                moi->comptes_ = std::move(actifs);
                moi->refreshSelections();
                moi->loading_ = false;
                moi->redraw();
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // comptes_ has received nothing, so the page turns to the missing-account notice next
            // to the error, and save() keeps returning early.
            moi->loading_ = false;
            moi->redraw();
            showMessage(moi, tsErreur(e), MessageKind::failure);
        });
}

// Accounts allowed for the main selection. Money leaves that account for a transfer or an outgoing
// operation, so it must allow paying out; for an incoming operation it must allow receiving.
std::vector<CompteTresorerie> OperationFormDialog::listeComptes() const {
    std::vector<CompteTresorerie> out;
    const bool parSortie = estVirement() || type_ == TypeOperation::sortie;
    for (const auto& c : comptes_)
        if (parSortie ? c.peutDecaisser : c.peutEncaisser) out.push_back(c);
    return out;
}

// A transfer can go to any account that may receive money, except the chosen source. Other
// operations have no destination, hence the empty list.
std::vector<CompteTresorerie> OperationFormDialog::listeDestinations() const {
    std::vector<CompteTresorerie> out;
    if (!estVirement()) return out;
    for (const auto& c : comptes_)
        if (c.peutEncaisser && (!compteId_ || c.id != *compteId_)) out.push_back(c);
    return out;
}

// Keeps each choice that is still offered and otherwise takes the first offered account, or none.
// The source is settled first because the destinations exclude it. With A and B both usable,
// source A and destination B, choosing B as source leaves A as the single destination, so the
// destination becomes A.
void OperationFormDialog::refreshSelections() {
    const auto comptes = listeComptes();
    if (!ofTrouver(comptes, compteId_))
        compteId_ = comptes.empty() ? std::nullopt : std::optional<std::string>(comptes.front().id);
    if (!estVirement()) {
        // Dropped so that a destination chosen earlier does not linger after the operation stops
        // being a transfer.
        destinationId_.reset();
        return;
    }
    const auto destinations = listeDestinations();
    if (!ofTrouver(destinations, destinationId_))
        destinationId_ = destinations.empty() ? std::nullopt : std::optional<std::string>(destinations.front().id);
}

// The category is checked before the accounts, so that they are filtered for the final type and
// category together.
void OperationFormDialog::setType(TypeOperation type) {
    type_ = type;
    if (!offerte(categorie_)) categorie_ = categories().front();
    refreshSelections();
    redraw();
}

void OperationFormDialog::setCategorie(CategorieOperation categorie) {
    categorie_ = categorie;
    refreshSelections();
    redraw();
}

void OperationFormDialog::setCompte(const std::string& id) {
    compteId_ = id;
    // Only the destination depends on the source, and the id comes from a list already filtered,
    // so other operations need no new check.
    if (estVirement()) refreshSelections();
    redraw();
}

void OperationFormDialog::setDestination(const std::string& id) {
    destinationId_ = id;
    redraw();
}

void OperationFormDialog::setDateOperation(const DateTime& date) {
    date_ = date;
    redraw();
}

// Copies the state into the widgets and is the single place that does so for choices, labels and
// visibility. The flag stops a nested call, which could refill a box while it is being filled.
void OperationFormDialog::redraw() {
    if (redrawing_) return;
    redrawing_ = true;
    // Loading wins over the missing accounts, because comptes_ is also empty before the first
    // answer.
    body_->setCurrentIndex(loading_ ? 0 : comptes_.empty() ? 1 : 2);
    entree_->setChecked(type_ == TypeOperation::entree);
    sortie_->setChecked(type_ == TypeOperation::sortie);
    categorieCombo_->clear();
    // Worked out before the loop: offerte() calls categories(), which may rebuild the very vector
    // the loop is walking.
    const CategorieOperation montree = offerte(categorie_) ? categorie_ : categories().front();
    for (auto c : categories()) {
        categorieCombo_->addItem(tsLibelleCategorie(c), static_cast<int>(c));
        if (c == montree) categorieCombo_->setCurrentIndex(categorieCombo_->count() - 1);
    }
    compteLabel_->setText(estVirement() ? QStringLiteral("Compte source *") : QStringLiteral("Compte *"));
    const auto remplir = [](QComboBox* box, const std::vector<CompteTresorerie>& l, const std::optional<std::string>& id) {
        box->clear();
        for (const auto& c : l) {
            box->addItem(QString::fromStdString(c.nom), QString::fromStdString(c.id));
            if (id && c.id == *id) box->setCurrentIndex(box->count() - 1);
        }
        // A combo box selects its first item by itself when it is filled from empty. Without this
        // line an account would appear chosen while the state holds none.
        if (!id) box->setCurrentIndex(-1);
    };
    remplir(compteCombo_, listeComptes(), compteId_);
    remplir(destinationCombo_, listeDestinations(), destinationId_);
    destinationRow_->setVisible(estVirement());
    referenceRow_->setVisible(!estVirement());
    dateButton_->setText(tsJour(date_));
    montantLabel_->setText(QStringLiteral("Montant (") + QString::fromStdString(AppConstants::currencySymbol) +
                           QStringLiteral(") *"));
    // The button is off during a save, and save() also tests saving_ for calls that do not come
    // from the button.
    valider_->setEnabled(!saving_);
    valider_->setText(saving_ ? QStringLiteral("…") : QStringLiteral("Valider"));
    redrawing_ = false;
}

// Checks both required fields without stopping at the first failure, so all the messages appear in
// one press. A field that has become valid gets its message hidden again.
bool OperationFormDialog::validate() {
    bool ok = true;
    const auto erreur = [&](QLabel* l, const QString& t) {
        l->setText(t);
        l->setVisible(!t.isEmpty());
        if (!t.isEmpty()) ok = false;
    };
    if (montant_->text().trimmed().isEmpty()) {
        erreur(montantError_, QStringLiteral("Requis"));
    } else {
        const auto v = ofMontant(montant_->text());
        // montant_ is created as a NumberField in the constructor, which is what makes this cast
        // valid.
        const QString raison = static_cast<NumberField*>(montant_)->error();
        // An amount must be above zero, so "0" is readable but refused. The field's own reason is
        // preferred when it gives one; otherwise the general text is shown.
        erreur(montantError_, v && *v > 0 ? QString() : !raison.isEmpty() ? raison : QStringLiteral("Montant invalide"));
    }
    erreur(libelleError_, libelle_->text().trimmed().isEmpty() ? QStringLiteral("Requis") : QString());
    return ok;
}

// Silently ignored while a save or the load is running, or when there is no account. saving_ is
// raised only after the checks pass, and from then on each way out has to lower it.
void OperationFormDialog::save() {
    if (saving_ || loading_ || comptes_.empty()) return;
    if (!validate()) return;
    if (!compteId_) {
        showMessage(this, QStringLiteral("Veuillez selectionner un compte"), MessageKind::failure,
                    std::chrono::milliseconds(4000));
        return;
    }
    saving_ = true;
    redraw();

    const auto user = services_.userService().currentUser();
    const std::string auteur = user ? user->id : "system";
    const std::string nomAuteur = user ? user->fullName() : "Utilisateur";
    // Set at the first press that passes the checks and kept for the later ones, so a retry
    // carries the same entry time and its id is not tied to the moment of the retry.
    if (!saisieLe_) saisieLe_ = DateTime::now();
    const DateTime now = *saisieLe_;
    const bool virement = estVirement();
    const double montant = ofMontant(montant_->text()).value_or(0);
    const std::string libelle = libelle_->text().trimmed().toStdString();
    const auto reference = ofTexte(reference_->text());
    const auto notes = ofTexte(notes_->toPlainText());
    // An edit leaves here. The author, the entry time and the ids below concern a new operation.
    if (brouillon_) {
        saveEdition(montant, reference, notes);
        return;
    }
    // Looked up to store the account's name with the operation. Either pointer may be null; the
    // transfer branch tests dest before using it.
    const CompteTresorerie* source = ofTrouver(comptes_, compteId_);
    const CompteTresorerie* dest = ofTrouver(comptes_, destinationId_);
    OperationTresorerie op{.type = type_,
                           .categorie = categorie_,
                           .compteId = *compteId_,
                           .compteNom = source ? source->nom : std::string(),
                           .dateOperation = date_,
                           .montant = montant,
                           .libelle = libelle,
                           .reference = reference,
                           .statut = StatutOperation::brouillon,
                           .notes = notes,
                           .estRapprochee = false,
                           .createdBy = auteur,
                           .createdByName = nomAuteur,
                           .createdAt = now,
                           .updatedAt = now};
    // A refusal found here is not shown at once. It is thrown inside the background work, so it
    // reaches refusee() like a service error, and that lowers saving_.
    std::string refus;
    if (virement) {
        if (!destinationId_ || *destinationId_ == *compteId_ || !dest) {
            refus = "Veuillez selectionner un compte destination different";
        } else {
            // The id is drawn once and reused by later presses, so a repeated request is
            // recognisable as the same one. Transfers and plain operations keep separate ids, so
            // changing the category between two presses does not carry one's id over to the other.
            if (idDemande_.empty()) idDemande_ = timedId("op", now, "_req");
            op.id = idDemande_;
            // A transfer request is recorded as money leaving the source, whatever button is
            // chosen, with the destination beside it. For an account named Banque and the label
            // Loyer, the stored label is "Demande de virement vers Banque - Loyer".
            op.type = TypeOperation::sortie;
            op.categorie = CategorieOperation::virement;
            op.compteDestinationId = dest->id;
            op.libelle = "Demande de virement vers " + dest->nom + " - " + libelle;
        }
    } else {
        if (idOperation_.empty()) idOperation_ = timedId("op", now);
        op.id = idOperation_;
    }
    // Created once and reused by later presses. The work holds its own shared copy, so it survives
    // the dialog.
    if (!saisie_) saisie_ = std::make_shared<LanActionEnAttente>();
    auto saisie = saisie_;
    TresorerieService* t = &services_.treso();
    QPointer<OperationFormDialog> moi(this);
    save_->start(
        [t, moi, op, refus, saisie]() mutable -> std::function<void()> {
            if (!refus.empty()) throw std::runtime_error(refus);
            // numbered once the right is granted
            if (auto premieresValeurs = tsSauverFormulaire(
                    moi, [&] { saisie->executer({op.id}, [&] { t->saisirOperation(op); }); },
                    [moi] { moi->saving_ = false; }))
                return premieresValeurs;
            // Reached when the helper handed back no closure of its own; if it did, that one is
            // returned and the dialog is not accepted from here.
            return sauvegardee(moi);
        },
        [moi](const QString& e) { refusee(moi, e); });
}

// Called from save() after its checks, so the draft and compteId_ are present and saving_ is
// already true. It starts from a copy of the draft as opened, so fields the form does not show
// compare as unchanged.
void OperationFormDialog::saveEdition(double montant, const std::optional<std::string>& reference,
                                      const std::optional<std::string>& notes) {
    OperationTresorerie edite = *brouillon_;
    edite.type = type_;
    edite.categorie = categorie_;
    edite.compteId = *compteId_;
    edite.dateOperation = date_;
    edite.montant = montant;
    edite.libelle = libelle_->text().trimmed().toStdString();
    edite.reference = reference;
    edite.notes = notes;
    // Only what the user changed from the draft as opened: a field another
    // machine changed meanwhile and the user left alone stays as stored.
    const RecordPatch patch =
        modification_->vers(TresorerieService::brouillonPatchSpec(), "operations_tresorerie", brouillon_->id,
                            TresorerieService::champsBrouillon(*brouillon_), TresorerieService::champsBrouillon(edite));
    // Nothing was changed, so the dialog closes as a success without calling the service. saving_
    // is lowered here because no callback will do it.
    if (patch.vide()) {
        saving_ = false;
        redraw();
        accept();
        return;
    }
    if (!saisie_) saisie_ = std::make_shared<LanActionEnAttente>();
    auto saisie = saisie_;
    auto session = modification_;
    // The id and the changed fields are copied out, so the background work does not read the
    // dialog's members.
    const std::string id = brouillon_->id;
    const Json champs = patch.champs;
    TresorerieService* t = &services_.treso();
    QPointer<OperationFormDialog> moi(this);
    save_->start(
        [t, moi, id, champs, saisie, session]() -> std::function<void()> {
            if (auto premieresValeurs = tsSauverFormulaire(
                    moi,
                    [&] {
                        saisie->executer({id}, [&] {
                            try {
                                t->modifierBrouillon(id, champs);
                            } catch (const RecordPatchConflict& e) {
                                // The next press applies the user's value over the one stored now.
                                session->retenir(e);
                                // Passed on so that this press still ends in refusee(), which
                                // leaves the form open for the next one.
                                throw;
                            }
                        });
                    },
                    [moi] { moi->saving_ = false; }))
                return premieresValeurs;
            // Runs only after the change went through, so conflicts kept from earlier presses last
            // until then and no longer.
            session->oublier();
            return sauvegardee(moi);
        },
        [moi](const QString& e) { refusee(moi, e); });
}

}  // namespace tavrin::tresorerie
