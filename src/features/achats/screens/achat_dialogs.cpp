/*
 * Builds the purchase dialogs: picking a day, pricing articles or charges with a supplier,
 * recording a supplier invoice and previewing an order as PDF. The entry dialogs share one frame,
 * a scrolling body from adCorps() and a foot from adPied(). Their main button runs a check
 * (creer() or valider()) that either shows a reason in the error line and leaves the dialog open,
 * or calls accept(). The caller then reads the outcome from the dialog's fields and widgets, so it
 * has to do that while the dialog still exists.
 */
#include "features/achats/screens/achat_dialogs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/print_format_dialog.h"
#include "features/achats/screens/achat_screen_support.h"
#include "core/widgets/number_field.h"

namespace tavrin::achats {

using expression_besoin::ExpressionBesoin;
using expression_besoin::LigneCharge;
using expression_besoin::LigneExpressionBesoin;
using fournisseurs::Fournisseur;

namespace {

QLabel* adTitreSection(const QString& t) {
    auto* l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("font-weight: 700; color: #424242; margin-top: 8px;"));
    return l;
}

// Hidden explicitly, so showing the dialog does not reveal the empty line. The erreur() methods
// rely on this flag to tell whether there is a message.
QLabel* adErreur() {
    auto* l = new QLabel;
    l->setObjectName(QStringLiteral("dialogError"));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #C62828; font-weight: 600;"));
    l->setVisible(false);
    return l;
}

// The dialog's body in a scroll area, its buttons below it.
QVBoxLayout* adCorps(QDialog* d, int largeur, QVBoxLayout*& pied) {
    // The minimum is capped at 600, so a dialog opened at 640 can still be narrowed a little,
    // while one of 500 cannot go below its opening width.
    d->setMinimumWidth(std::min(largeur, 600));
    d->resize(largeur, 620);
    auto* racine = new QVBoxLayout(d);
    auto* defil = new QScrollArea;
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setSpacing(8);
    defil->setWidget(contenu);
    // The scroll area takes the spare height and is the first item of the root layout. adPied()
    // appends to that same layout, so the error line and the buttons stay in view however long the
    // body gets.
    racine->addWidget(defil, 1);
    pied = racine;
    return v;
}

// The dialog's foot: the error line, then "Annuler" (closing it) and the
// main button (running onOk) on the right; the error line is returned.
QLabel* adPied(QDialog* d, QVBoxLayout* pied, const QString& ok, std::function<void()> onOk) {
    // The label is returned because the caller fills it when its check fails. It is already in the
    // layout by then, so showing it does not open a window of its own.
    QLabel* erreur = adErreur();
    pied->addWidget(erreur);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("cancelButton"));
    auto* valider = new QPushButton(ok);
    valider->setObjectName(QStringLiteral("okButton"));
    valider->setDefault(true);
    valider->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1565C0; color: white; border: none; border-radius: 6px; padding: 7px 16px; }"));
    h->addWidget(annuler);
    h->addWidget(valider);
    pied->addLayout(h);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // Runs onOk and not accept(), so the dialog closes only if the callback accepts it. With d as
    // context, the connection ends when the dialog is destroyed.
    QObject::connect(valider, &QPushButton::clicked, d, std::move(onOk));
    return erreur;
}

// Folds case but not accents: "CIMENT" matches "ciment", while "beton" does not match "béton". The
// text searched for has to be lowered as well.
QString adSansCasse(const std::string& s) { return achatQ(s).toLower(); }

}  // namespace

// Runs a modal calendar limited to premier and dernier with affiche selected at first. Returns
// nothing when the user cancels or closes the window, so callers keep the day they had.
std::optional<QDate> achatChoisirJour(QWidget* parent, const QDate& premier, const QDate& affiche,
                                      const QDate& dernier) {
    QDialog d(parent);
    d.setObjectName(QStringLiteral("achatDatePicker"));
    d.setWindowTitle(QStringLiteral("Choisir une date"));
    auto* v = new QVBoxLayout(&d);
    auto* cal = new QCalendarWidget;
    // The bounds go in before the selected day, so that day is held against the final range and
    // not against the calendar's default one.
    cal->setMinimumDate(premier);
    cal->setMaximumDate(dernier);
    cal->setSelectedDate(affiche);
    cal->setLocale(QLocale(QLocale::French));
    v->addWidget(cal);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Activating a day, by double click or Enter, confirms it without the OK button.
    QObject::connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
    v->addWidget(boutons);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return cal->selectedDate();
}

// --- supplier search ---------------------------------------------------------------------------

FournisseurRecherche::FournisseurRecherche(std::vector<Fournisseur> fournisseurs, QWidget* parent)
    : QWidget(parent), tous_(std::move(fournisseurs)) {
    setObjectName(QStringLiteral("fournisseurRecherche"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    champ_ = new QLineEdit;
    champ_->setObjectName(QStringLiteral("fournisseurSearch"));
    champ_->setPlaceholderText(QStringLiteral("Rechercher un fournisseur..."));
    v->addWidget(champ_);
    liste_ = new QListWidget;
    liste_->setObjectName(QStringLiteral("fournisseurOptions"));
    liste_->setMaximumHeight(130);
    v->addWidget(liste_);
    connect(champ_, &QLineEdit::textChanged, this, [this] { filtrer(); });
    // The row number serves as index into options_. This holds because filtrer() refills the list
    // and options_ together and in the same order; sorting the widget alone would select the wrong
    // supplier.
    connect(liste_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int i = liste_->row(item);
        if (i >= 0 && i < static_cast<int>(options_.size())) choisir(options_[static_cast<std::size_t>(i)]);
    });
    // An empty field sends no textChanged, so the first fill has to be asked for here.
    filtrer();
}

// Goes through textChanged like typing does, so it filters the list but chooses nobody.
void FournisseurRecherche::setTexte(const QString& texte) { champ_->setText(texte); }

// Rebuilds the options from the whole supplier list on each change of the text. An empty text
// keeps everybody. The code is searched as well as the name, so a supplier can be listed although
// the name shown does not contain the text. The supplier already chosen is not touched: typing
// alone does not undo a choice.
void FournisseurRecherche::filtrer() {
    const QString q = champ_->text().toLower();
    options_.clear();
    for (const auto& f : tous_)
        if (q.isEmpty() || adSansCasse(f.nom).contains(q) || adSansCasse(f.code).contains(q)) options_.push_back(f);
    liste_->clear();
    for (const auto& f : options_) liste_->addItem(achatQ(f.nom));
}

// Records the supplier first and calls onChoisi last, so the listener already sees the new choice
// through choisi().
void FournisseurRecherche::choisir(const Fournisseur& f) {
    choisi_ = f;
    {
        // Without the blocker, setText() would run filtrer(), which narrows the list to the chosen
        // name and clears options_, the very vector that f refers into after a click.
        const QSignalBlocker b(champ_);
        champ_->setText(achatQ(f.nom));
    }
    if (onChoisi) onChoisi();
}

// Adds a supplier created elsewhere and chooses it at once. The list is filtered with the text as
// it stands, so the new name may not be among the rows, but choisir() works from f and does not
// need one.
void FournisseurRecherche::ajouter(const Fournisseur& f) {
    tous_.push_back(f);
    filtrer();
    choisir(f);
}

// --- article pricing ---------------------------------------------------------------------------

std::optional<double> AssocierPrixDialog::lirePrix(const QString& texte) {
    // Follows the same money rules as the price fields, so a text is read here as it would be in
    // the dialog. The result is empty when there is no value.
    return readTypedNumber(texte.toStdString(), NumberField::money()).value;
}

QString AssocierPrixDialog::texteInitial(const std::optional<double>& prix) {
    return NumberField::textOf(prix, NumberField::money());
}

namespace {

// "Prix invalide pour Ciment : 2 décimales au plus": the field's own reason.
QString adPrixRefuse(const QString& nom, const NumberField* champ) {
    // The reason is left out together with its colon when the field reports none, which gives just
    // "Prix invalide pour Ciment".
    const QString raison = champ->error();
    return QStringLiteral("Prix invalide pour ") + nom + (raison.isEmpty() ? QString() : QStringLiteral(" : ") + raison);
}

}  // namespace

// Offers the lines that are not ordered yet, copied at construction, so later changes to the
// request do not reach the open dialog. The title and the box of existing orders depend on whether
// the request already has orders.
AssocierPrixDialog::AssocierPrixDialog(const ExpressionBesoin& e, std::vector<Fournisseur> fournisseurs,
                                       NouveauFournisseur nouveauFournisseur, QWidget* parent)
    : QDialog(parent), offertes_(e.lignesNonCommandees()), nouveauFournisseur_(std::move(nouveauFournisseur)) {
    setObjectName(QStringLiteral("associerPrixDialog"));
    setWindowTitle(e.bonCommandes.empty() ? QStringLiteral("Associer prix, fournisseur et date")
                                          : QStringLiteral("Ajouter un bon de commande"));
    QVBoxLayout* pied = nullptr;
    QVBoxLayout* v = adCorps(this, 640, pied);
    auto* titre = new QLabel(windowTitle());
    titre->setObjectName(QStringLiteral("dialogTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    v->addWidget(titre);

    if (!e.bonCommandes.empty()) {
        QString texte = QStringLiteral("<b>") + QString::number(e.bonCommandes.size()) +
                        QStringLiteral(" BC déjà créé(s)</b>");
        // The label is rich text, so stored numbers and names are escaped; a name such as "A<B"
        // would otherwise be read as markup.
        for (const auto& bc : e.bonCommandes)
            texte += QStringLiteral("<br>• ") + achatQ(bc.numero).toHtmlEscaped() + QStringLiteral(" — ") +
                     achatQ(bc.fournisseurNom).toHtmlEscaped() + QStringLiteral(" (") +
                     QString::number(bc.lignes.size()) + QStringLiteral(" ligne(s))");
        auto* boite = new QLabel(texte);
        boite->setObjectName(QStringLiteral("existingOrders"));
        boite->setStyleSheet(QStringLiteral("background: #E3F2FD; border-radius: 8px; padding: 10px;"));
        v->addWidget(boite);
    }

    // Everything starts chosen. The set holds article ids and not lines, so two lines of one
    // article are chosen or left out together.
    for (const auto& l : offertes_) choisis_.insert(l.articleId);
    v->addWidget(adTitreSection(QStringLiteral("Articles à inclure dans ce BC")));
    for (const auto& l : offertes_) {
        auto* c = new QCheckBox(achatQ(l.articleNom) + QStringLiteral("\nQté: ") + achatQuantite(l.quantite) +
                                QStringLiteral(" ") + achatQ(l.unite));
        c->setObjectName(QStringLiteral("articleCheck"));
        // Checked before the signal is connected: setArticleChoisi() calls rafraichir(), which
        // uses widgets that the constructor has not made yet at this point.
        c->setChecked(true);
        const std::string id = l.articleId;
        connect(c, &QCheckBox::toggled, this, [this, id](bool on) { setArticleChoisi(id, on); });
        // The running number keeps two lines of one article apart, for example A7#0 and A7#1.
        // rafraichir() cuts the key at the last # to get the article id back, so an id that itself
        // contains # still works.
        cases_.emplace(id + "#" + std::to_string(cases_.size()), c);
        v->addWidget(c);
    }

    v->addWidget(adTitreSection(QStringLiteral("Fournisseur")));
    auto* rf = new QHBoxLayout;
    recherche_ = new FournisseurRecherche(std::move(fournisseurs));
    rf->addWidget(recherche_, 1);
    auto* nouveau = new QPushButton(QStringLiteral("Nouveau"));
    nouveau->setObjectName(QStringLiteral("newSupplier"));
    nouveau->setToolTip(QStringLiteral("Nouveau fournisseur"));
    connect(nouveau, &QPushButton::clicked, this, [this] { ouvrirNouveauFournisseur(); });
    rf->addWidget(nouveau, 0, Qt::AlignTop);
    v->addLayout(rf);
    choisiBox_ = new QLabel;
    choisiBox_->setObjectName(QStringLiteral("chosenSupplier"));
    choisiBox_->setStyleSheet(QStringLiteral("background: #E8F5E9; border-radius: 8px; padding: 8px;"));
    choisiBox_->setVisible(false);
    v->addWidget(choisiBox_);
    // The search box already stores the choice; this dialog only has to redraw the supplier box.
    recherche_->onChoisi = [this] { rafraichir(); };

    v->addWidget(adTitreSection(QStringLiteral("Date de réception prévue")));
    auto* rd = new QHBoxLayout;
    date_ = new QPushButton(QStringLiteral("Sélectionner une date"));
    date_->setObjectName(QStringLiteral("dateBox"));
    heure_ = new QPushButton(QStringLiteral("Heure"));
    heure_->setObjectName(QStringLiteral("timeBox"));
    connect(date_, &QPushButton::clicked, this, [this] {
        const QDate auj = QDate::currentDate();
        // Offers today up to a year ahead and opens a week from today. Cancelling leaves the day
        // unchanged.
        if (const auto j = achatChoisirJour(this, auj, auj.addDays(7), auj.addDays(365))) setDate(*j);
    });
    connect(heure_, &QPushButton::clicked, this, [this] {
        QDialog d(this);
        d.setWindowTitle(QStringLiteral("Heure"));
        auto* dv = new QVBoxLayout(&d);
        // Opens at the hour chosen before, or at 08:00 when there is none.
        auto* t = new QTimeEdit(temps_.value_or(QTime(8, 0)));
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        dv->addWidget(t);
        auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        dv->addWidget(b);
        if (d.exec() == QDialog::Accepted) setHeure(t->time());
    });
    rd->addWidget(date_, 2);
    rd->addWidget(heure_, 1);
    v->addLayout(rd);

    sectionPrix_ = new QWidget;
    auto* sp = new QVBoxLayout(sectionPrix_);
    sp->setContentsMargins(0, 0, 0, 0);
    sp->addWidget(adTitreSection(QStringLiteral("Prix unitaires")));
    for (const auto& l : offertes_) {
        // Lines of one article share one field, with the later line's text.
        auto it = prix_.find(l.articleId);
        if (it == prix_.end()) {
            auto* champ = new NumberField(NumberField::money());
            champ->setObjectName(QStringLiteral("priceField"));
            champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            it = prix_.emplace(l.articleId, champ).first;
        }
        it->second->setText(texteInitial(l.prixUnitaire));
    }
    std::set<std::string> places;
    for (const auto& l : offertes_) {
        auto* rangee = new QWidget;
        auto* h = new QHBoxLayout(rangee);
        h->setContentsMargins(0, 2, 0, 2);
        h->addWidget(new QLabel(QStringLiteral("<b>") + achatQ(l.articleNom).toHtmlEscaped() +
                                QStringLiteral("</b><br><span style='color:#757575'>Qté: ") + achatQuantite(l.quantite) +
                                QStringLiteral(" ") + achatQ(l.unite).toHtmlEscaped() + QStringLiteral("</span>")),
                     1);
        // A widget can sit in one place only, so the first row of an article gets the shared price
        // field and later rows of that article say "(même prix)".
        if (places.insert(l.articleId).second) {
            h->addWidget(new QLabel(QStringLiteral("Prix unit.")));
            h->addWidget(prix_.at(l.articleId));
            h->addWidget(new QLabel(achatQ(AppConstants::currencySymbol)));
        } else {
            h->addWidget(new QLabel(QStringLiteral("(même prix)")));
        }
        // rafraichir() reads this property to decide whether the row is shown.
        rangee->setProperty("articleId", achatQ(l.articleId));
        lignesPrix_.push_back(rangee);
        sp->addWidget(rangee);
    }
    v->addWidget(sectionPrix_);
    v->addStretch();

    erreur_ = adPied(this, pied, QStringLiteral("Créer BC"), [this] { creer(); });
    // Has to come last, since it touches the check boxes, the price rows, the supplier box and
    // both date buttons.
    rafraichir();
}

// Changes the set and lets rafraichir() carry the change to the widgets, so a click on one line's
// box also moves the box of another line of the same article.
void AssocierPrixDialog::setArticleChoisi(const std::string& articleId, bool choisi) {
    if (choisi)
        choisis_.insert(articleId);
    else
        choisis_.erase(articleId);
    rafraichir();
}

void AssocierPrixDialog::setDate(const QDate& jour) {
    jour_ = jour;
    rafraichir();
}

void AssocierPrixDialog::setHeure(const QTime& heure) {
    // Rebuilt from hour and minute, which drops seconds that the expected reception time does not
    // carry.
    temps_ = QTime(heure.hour(), heure.minute());
    rafraichir();
}

// Returns null for an article that is not among the offered lines.
NumberField* AssocierPrixDialog::champPrix(const std::string& articleId) const {
    const auto it = prix_.find(articleId);
    return it == prix_.end() ? nullptr : it->second;
}

bool AssocierPrixDialog::prixVisibles() const { return !choisis_.empty(); }

// Brings the widgets in line with choisis_, jour_, temps_ and the chosen supplier. Each setter
// ends here after changing its field, so a new piece of state needs its display added in this
// method. The price texts are left alone: a price typed for an article survives unticking and
// ticking it again.
void AssocierPrixDialog::rafraichir() {
    for (auto& [cle, c] : cases_) {
        // Setting a box sends toggled, which would lead back through setArticleChoisi() into this
        // method while the loop is running.
        const QSignalBlocker b(c);
        c->setChecked(choisis_.count(cle.substr(0, cle.rfind('#'))) > 0);
    }
    sectionPrix_->setVisible(!choisis_.empty());
    for (QWidget* r : lignesPrix_) r->setVisible(choisis_.count(r->property("articleId").toString().toStdString()) > 0);
    if (const auto& f = recherche_->choisi()) {
        QString t = QStringLiteral("✔ <b>") + achatQ(f->nom).toHtmlEscaped() + QStringLiteral("</b>");
        if (f->email && !f->email->empty()) t += QStringLiteral("<br>") + achatQ(*f->email).toHtmlEscaped();
        choisiBox_->setText(t);
        choisiBox_->setVisible(true);
    } else {
        choisiBox_->setVisible(false);
    }
    date_->setText(jour_ ? jour_->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Sélectionner une date"));
    heure_->setText(temps_ ? temps_->toString(QStringLiteral("HH:mm")) : QStringLiteral("Heure"));
}

void AssocierPrixDialog::montrerErreur(const QString& texte) {
    erreur_->setText(texte);
    erreur_->setVisible(true);
}

// Asks isHidden() and not isVisible(), because a label shown inside a dialog that is not on screen
// is neither hidden nor visible. The message can thus be read before the dialog is opened.
QString AssocierPrixDialog::erreur() const { return erreur_->isHidden() ? QString() : erreur_->text(); }

void AssocierPrixDialog::ouvrirNouveauFournisseur() {
    if (!nouveauFournisseur_) return;
    // The callback may come after this dialog is gone. The guarded pointer is null by then and the
    // new supplier is not passed on.
    QPointer<AssocierPrixDialog> moi(this);
    nouveauFournisseur_(this, [moi](const Fournisseur& f) {
        if (moi) moi->recherche_->ajouter(f);
    });
}

// Checks articles, supplier, day, prices and total in that order, shows the first failure and
// stops there. The time is optional and is not checked. On success the dialog is accepted and the
// data is read through resultat().
bool AssocierPrixDialog::creer() {
    if (choisis_.empty()) {
        montrerErreur(QStringLiteral("Sélectionnez au moins un article"));
        return false;
    }
    if (!recherche_->choisi()) {
        montrerErreur(QStringLiteral("Veuillez sélectionner un fournisseur"));
        return false;
    }
    if (!jour_) {
        montrerErreur(QStringLiteral("Veuillez sélectionner une date de réception"));
        return false;
    }
    double total = 0;
    // Goes by line and not by article, so a shared price counts once per line: 500 with quantities
    // 3 and 2 adds 1500 and 1000, a total of 2500. The prices of unticked articles are not looked
    // at, so a bad text there does not block the order.
    for (const auto& l : offertes_) {
        if (!choisis_.count(l.articleId)) continue;
        NumberField* champ = prix_.at(l.articleId);
        const auto p = champ->value();
        // Both tests are needed: the field has to accept its text and there has to be a value to
        // multiply.
        if (!champ->check() || !p) {
            montrerErreur(adPrixRefuse(achatQ(l.articleNom), champ));
            return false;
        }
        total += *p * l.quantite;
    }
    // Judges the sum and not the single price, so a line at 0 can stand beside a priced one.
    // Written as a negation, the test also refuses a total that is not a number.
    if (!(total > 0)) {
        montrerErreur(QStringLiteral("Le montant total du BC ne peut pas être 0"));
        return false;
    }
    erreur_->setVisible(false);
    accept();
    return true;
}

// Can be called at any time, but the supplier, the day and valid prices are assured only after
// creer() has returned true. The parts that are not chosen are left at their defaults.
AssocierPrixDialog::Resultat AssocierPrixDialog::resultat() const {
    Resultat r;
    if (recherche_->choisi()) r.fournisseur = *recherche_->choisi();
    if (jour_) {
        // Without a time the day alone is passed, so the hour is whatever DateTime::local() uses
        // for a bare day.
        r.dateReceptionPrevue = temps_ ? DateTime::local(jour_->year(), jour_->month(), jour_->day(), temps_->hour(),
                                                         temps_->minute())
                                       : DateTime::local(jour_->year(), jour_->month(), jour_->day());
    }
    for (const auto& l : offertes_) {
        if (!choisis_.count(l.articleId)) continue;
        // Works on a copy, so offertes_ keeps the price the request came with. The fallback of 0
        // is for a call before the check; after creer() each chosen line has a value.
        auto copie = l;
        copie.prixUnitaire = prix_.at(l.articleId)->valueOr(0);
        r.lignes.push_back(std::move(copie));
    }
    return r;
}

// --- charge pricing ----------------------------------------------------------------------------

AssocierPrixChargesDialog::AssocierPrixChargesDialog(const ExpressionBesoin& e, std::vector<Fournisseur> fournisseurs,
                                                     QWidget* parent)
    : QDialog(parent), lignes_(e.lignesCharges) {
    // Lists every charge of the request with no way to leave one out, in contrast to the article
    // dialog.
    setObjectName(QStringLiteral("associerPrixChargesDialog"));
    setWindowTitle(QStringLiteral("Associer prix et fournisseur (charges)"));
    QVBoxLayout* pied = nullptr;
    QVBoxLayout* v = adCorps(this, 540, pied);
    auto* titre = new QLabel(windowTitle());
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    v->addWidget(titre);
    v->addWidget(adTitreSection(QStringLiteral("Charges à tarifer")));
    for (const auto& l : lignes_) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(achatQ(l.libelle) + QStringLiteral(" (") + achatQuantite(l.quantite) +
                                QStringLiteral(" ") + achatQ(l.unite) + QStringLiteral(")")),
                     1);
        h->addWidget(new QLabel(QStringLiteral("Prix unitaire")));
        auto* champ = new NumberField(NumberField::money());
        champ->setText(AssocierPrixDialog::texteInitial(l.prixUnitaire));
        champ->setObjectName(QStringLiteral("chargePriceField"));
        champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Keyed by the line's own id, so each charge has its own price, also when two charges have
        // the same label.
        prix_[l.id] = champ;
        h->addWidget(champ);
        v->addLayout(h);
    }
    // Optional indeed: valider() does not look at the supplier.
    v->addWidget(adTitreSection(QStringLiteral("Fournisseur (optionnel)")));
    recherche_ = new FournisseurRecherche(std::move(fournisseurs));
    v->addWidget(recherche_);
    v->addStretch();
    erreur_ = adPied(this, pied, QStringLiteral("Valider"), [this] { valider(); });
}

// Returns null when no charge has this id.
NumberField* AssocierPrixChargesDialog::champPrix(const std::string& ligneId) const {
    const auto it = prix_.find(ligneId);
    return it == prix_.end() ? nullptr : it->second;
}

QString AssocierPrixChargesDialog::erreur() const { return erreur_->isHidden() ? QString() : erreur_->text(); }

// Stops at the first charge whose price is refused or absent and names it in quotes. There is no
// test of the total here, unlike in AssocierPrixDialog::creer().
bool AssocierPrixChargesDialog::valider() {
    for (const auto& l : lignes_) {
        NumberField* champ = prix_.at(l.id);
        if (!champ->check() || !champ->value()) {
            erreur_->setText(adPrixRefuse(QStringLiteral("\"") + achatQ(l.libelle) + QStringLiteral("\""), champ));
            erreur_->setVisible(true);
            return false;
        }
    }
    erreur_->setVisible(false);
    accept();
    return true;
}

// Returns the charges in their original order with the typed prices. The count is unchanged, so a
// caller can put the result in place of the request's charges.
std::vector<LigneCharge> AssocierPrixChargesDialog::lignes() const {
    std::vector<LigneCharge> out;
    for (const auto& l : lignes_) {
        auto copie = l;
        copie.prixUnitaire = prix_.at(l.id)->valueOr(0);
        out.push_back(std::move(copie));
    }
    return out;
}

// --- supplier invoice --------------------------------------------------------------------------

EnregistrerFactureDialog::EnregistrerFactureDialog(const ExpressionBesoin& e, QWidget* parent)
    : QDialog(parent), dateFacture_(DateTime::now()) {
    // Shows the order's lines for reading while number and date are entered. The date starts at
    // the moment of opening, so it has a value even if the user leaves it alone.
    setObjectName(QStringLiteral("enregistrerFactureDialog"));
    setWindowTitle(QStringLiteral("Enregistrer facture fournisseur"));
    QVBoxLayout* pied = nullptr;
    QVBoxLayout* v = adCorps(this, 500, pied);
    auto* titre = new QLabel(AppTheme::iconText("receipt_long"));
    titre->setFont(AppTheme::iconFont(24));
    auto* th = new QHBoxLayout;
    th->addWidget(titre);
    auto* tt = new QLabel(QStringLiteral("Enregistrer facture fournisseur"));
    tt->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    th->addWidget(tt, 1);
    v->addLayout(th);
    v->addWidget(adTitreSection(QStringLiteral("N° facture fournisseur *")));
    numero_ = new QLineEdit;
    numero_->setObjectName(QStringLiteral("invoiceNumber"));
    numero_->setPlaceholderText(QStringLiteral("Ex: FAC-2026-001"));
    v->addWidget(numero_);
    v->addWidget(adTitreSection(QStringLiteral("Date de la facture")));
    date_ = new QPushButton(achatJour(dateFacture_));
    date_->setObjectName(QStringLiteral("invoiceDate"));
    connect(date_, &QPushButton::clicked, this, [this] {
        const QDate auj = QDate::currentDate();
        // The calendar works with local days, so the stored moment is turned to local time before
        // its day is taken.
        const DateTime l = dateFacture_.toLocal();
        // Accepts invoices from a year back up to 30 days ahead.
        if (const auto j = achatChoisirJour(this, auj.addDays(-365), QDate(l.year(), l.month(), l.day()),
                                            auj.addDays(30)))
            setJour(*j);
    });
    v->addWidget(date_);
    if (e.fournisseurNom) {
        v->addWidget(adTitreSection(QStringLiteral("Fournisseur")));
        auto* f = new QLabel(achatQ(*e.fournisseurNom));
        f->setObjectName(QStringLiteral("invoiceSupplier"));
        f->setStyleSheet(QStringLiteral("background: #F5F5F5; border-radius: 6px; padding: 8px;"));
        v->addWidget(f);
    }
    v->addWidget(adTitreSection(QStringLiteral("Récapitulatif des articles")));
    for (const auto& l : e.lignes) {
        // A line without a price is shown at 0 and gives an amount of 0; with a price of 250 and a
        // quantity of 4 the amount is 1000.
        const double pu = l.prixUnitaire.value_or(0);
        auto* h = new QHBoxLayout;
        auto* g = new QLabel(QStringLiteral("<b>") + achatQ(l.articleNom).toHtmlEscaped() +
                             QStringLiteral("</b><br><span style='color:#757575'>") + achatQuantite(l.quantite) +
                             QStringLiteral(" ") + achatQ(l.unite).toHtmlEscaped() + QStringLiteral(" × ") +
                             achatMontant(pu) + QStringLiteral("</span>"));
        g->setObjectName(QStringLiteral("recapLine"));
        h->addWidget(g, 1);
        auto* m = new QLabel(achatMontant(l.quantite * pu));
        m->setObjectName(QStringLiteral("recapAmount"));
        h->addWidget(m);
        v->addLayout(h);
    }
    auto* th2 = new QHBoxLayout;
    th2->addWidget(new QLabel(QStringLiteral("<b>Montant total HT</b>")), 1);
    // Comes from the request's own montantTotal() and is not added up from the amounts shown
    // above.
    auto* total = new QLabel(QStringLiteral("<b>") + achatMontant(e.montantTotal()) + QStringLiteral("</b>"));
    total->setObjectName(QStringLiteral("invoiceTotal"));
    th2->addWidget(total);
    v->addLayout(th2);
    // The reference line appears only when the request carries an order number.
    if (e.numeroBonCommande) {
        auto* ref = new QLabel(QStringLiteral("Réf. BC : ") + achatQ(*e.numeroBonCommande) + QStringLiteral(" | EB : ") +
                               achatQ(e.numero));
        ref->setObjectName(QStringLiteral("invoiceRef"));
        ref->setStyleSheet(QStringLiteral("color: #757575;"));
        v->addWidget(ref);
    }
    v->addStretch();
    erreur_ = adPied(this, pied, QStringLiteral("Valider"), [this] { valider(); });
}

void EnregistrerFactureDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus is set from the event loop, after the show event has been handled, so the dialog's
    // own focus handling does not override it. With numero_ as context the timer does nothing if
    // the field is destroyed first.
    QTimer::singleShot(0, numero_, [n = numero_] { n->setFocus(); });
}

// Stores the day and updates the button together, so the date shown is the date returned.
void EnregistrerFactureDialog::setJour(const QDate& jour) {
    dateFacture_ = DateTime::local(jour.year(), jour.month(), jour.day());
    date_->setText(achatJour(dateFacture_));
}

QString EnregistrerFactureDialog::erreur() const { return erreur_->isHidden() ? QString() : erreur_->text(); }

// Trimmed here, so the check in valider() and the caller see the same text. A number made of
// spaces counts as empty.
std::string EnregistrerFactureDialog::numeroFacture() const { return numero_->text().trimmed().toStdString(); }

// Only the number can be refused, because the date has a value from the start.
bool EnregistrerFactureDialog::valider() {
    if (numeroFacture().empty()) {
        erreur_->setText(QStringLiteral("Le N° de facture fournisseur est obligatoire"));
        erreur_->setVisible(true);
        return false;
    }
    erreur_->setVisible(false);
    accept();
    return true;
}

// --- preview -----------------------------------------------------------------------------------

BonCommandePreviewDialog::BonCommandePreviewDialog(Options options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("bonCommandePreview"));
    // The parameter has been moved from by now, so the body reads options_ throughout.
    setWindowTitle(options_.titre);
    // Takes 80 % of the width and 85 % of the height of the parent's window: 1000 by 800 gives 800
    // by 680. Without a parent the free area of the main screen is used, and without a screen the
    // size is left to Qt.
    if (QWidget* w = parent ? parent->window() : nullptr) {
        resize(static_cast<int>(w->width() * 0.8), static_cast<int>(w->height() * 0.85));
    } else if (const QScreen* s = QGuiApplication::primaryScreen()) {
        resize(static_cast<int>(s->availableSize().width() * 0.8), static_cast<int>(s->availableSize().height() * 0.85));
    }
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText("picture_as_pdf"));
    icone->setFont(AppTheme::iconFont(24));
    icone->setStyleSheet(QStringLiteral("color: #C62828;"));
    h->addWidget(icone);
    auto* titre = new QLabel(options_.titre);
    titre->setObjectName(QStringLiteral("previewTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    h->addWidget(titre);
    if (!options_.sousTitre.isEmpty()) {
        auto* sous = new QLabel(options_.sousTitre);
        sous->setObjectName(QStringLiteral("previewSubtitle"));
        sous->setStyleSheet(QStringLiteral("color: #757575;"));
        h->addWidget(sous);
    }
    h->addStretch();
    // The label doubles as the switch: an empty envoyer leaves the send button out.
    if (!options_.envoyer.isEmpty()) {
        auto* envoyer = new QPushButton(AppTheme::icon("email", Qt::white, 18), options_.envoyer);
        envoyer->setObjectName(QStringLiteral("previewSend"));
        envoyer->setStyleSheet(QStringLiteral(
            "QPushButton { background: #2E7D32; color: white; border: none; border-radius: 6px; padding: 7px 14px; }"));
        connect(envoyer, &QPushButton::clicked, this, [this] {
            // The callback is copied before accept(), so the call that follows does not depend on
            // the dialog's members once it has closed. Closing first also keeps the preview from
            // covering what the callback opens.
            auto envoi = options_.onEnvoyer;
            accept();
            if (envoi) envoi();
        });
        h->addWidget(envoyer);
    }
    auto* imprimer = new QPushButton(AppTheme::icon("print", Qt::white, 18), QStringLiteral("Imprimer"));
    imprimer->setObjectName(QStringLiteral("previewPrint"));
    imprimer->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1565C0; color: white; border: none; border-radius: 6px; padding: 7px 14px; }"));
    connect(imprimer, &QPushButton::clicked, this, [this] {
        // Leaves the dialog open, so the same preview can be printed again. Without a callback the
        // click does nothing.
        if (options_.onImprimer) options_.onImprimer();
    });
    h->addWidget(imprimer);
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("previewClose"));
    fermer->setFont(AppTheme::iconFont(22));
    fermer->setText(AppTheme::iconText("close"));
    fermer->setAutoRaise(true);
    // Closing counts as a rejection; of the buttons here, the send button is the one that accepts.
    connect(fermer, &QToolButton::clicked, this, &QDialog::reject);
    h->addWidget(fermer);
    v->addLayout(h);
    preview_ = new PdfPreview;
    preview_->setObjectName(QStringLiteral("previewPages"));
    preview_->setDocument(options_.pdf);
    v->addWidget(preview_, 1);
}

}  // namespace tavrin::achats
