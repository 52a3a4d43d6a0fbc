/*
 * Drives the receipt of a delivery against one ExpressionBesoin: quantities and a destination per
 * line, a next delivery date, then the stock movement and its voucher. Quantities, field texts and
 * destinations sit in maps sharing the key from ExpressionBesoin::ligneKey, and edits to a
 * quantity and its text must go together. Validation checks the input, asks for confirmation,
 * records the receipt through a worker and only then produces the voucher, whose closing also
 * closes this screen. Callbacks that may run late hold a QPointer to the screen and test ferme_
 * before they touch it.
 */
#include "features/stocks/screens/reception_livraison_screen.h"

#include "features/users/services/user_service.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "core/currency/app_constants.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/stocks/services/bon_reception_pdf_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/stocks/widgets/stock_date_picker.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "core/widgets/number_field.h"

namespace tavrin::stocks {

using expression_besoin::ExpressionBesoin;
using expression_besoin::LigneExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

namespace {

// Sums of earlier receipts are floating-point: a remaining quantity within
// this of zero is none.
constexpr double kTolerance = 1e-9;

// A received quantity as its field shows it, decimals kept (7,5 kg).
QString entierTexte(double v) {
    // Zero and negative values both give "0", so the field never shows a minus sign.
    return v > 0 ? QString::fromStdString(formatInput(v, NumberField::quantity().decimals)) : QStringLiteral("0");
}
QString receptionMontantDevise(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }
QPushButton* boutonTexte(const QString& texte, const QString& nom, const QString& style) {
    auto* b = new QPushButton(texte);
    b->setObjectName(nom);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    return b;
}
const QString kContour = QStringLiteral(
    "QPushButton { border: 1px solid #C9CED6; border-radius: 6px; background: white; padding: 5px 10px; }");
// The green literal also serves as a search key: ouvrirDestination() replaces "#2E7D32" with
// another colour for its apply-to-all button. If the green changes here without the same change
// there, that replacement finds nothing and the button keeps this colour.
const QString kVert = QStringLiteral(
    "QPushButton { background: #2E7D32; color: white; border-radius: 6px; padding: 6px 12px; font-weight: 600; }"
    "QPushButton:disabled { background: #D5D5D5; color: #F5F5F5; }");
// The house date and time pickers.
std::optional<QDate> pickerDate(QWidget* parent, QDate propose, QDate min, QDate max) {
    return pickStockDate(parent, QStringLiteral("receptionDatePicker"), QStringLiteral("Prochaine livraison"), propose,
                         min, max);
}
// Runs modally and returns nullopt on Cancel, so the caller can tell "no time given" from
// midnight.
std::optional<QTime> pickerHeure(QWidget* parent, QTime propose) {
    QDialog d(parent);
    d.setObjectName("receptionTimePicker");
    d.setWindowTitle(QStringLiteral("Heure de livraison"));
    auto* lay = new QVBoxLayout(&d);
    auto* edit = new QTimeEdit(propose);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    lay->addWidget(edit);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    lay->addWidget(boutons);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return edit->time();
}

// Walks up from the parent, not from w itself, and returns the nearest enclosing PageStack. A null
// widget, or one hosted outside a stack, gives nullptr, and callers then fall back to plain window
// handling.
PageStack* pileDe(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

}  // namespace

// Services left null in the argument are filled with the shared instances before anything else
// uses them, so the rest of the class dereferences them without a check. The quantities must be
// set before construire(), and the destinations arrive later through loadEmplacements().
ReceptionLivraisonScreen::ReceptionLivraisonScreen(ExpressionBesoin expression, ReceptionServices services,
                                                   QWidget* parent)
    : QWidget(parent), expression_(std::move(expression)), services_(std::move(services)),
      load_(new ventes::LatestLoad(this)) {
    setObjectName("receptionLivraisonScreen");
    if (!services_.stock) services_.stock = &StockService::instance();
    if (!services_.entrepots) services_.entrepots = &EntrepotService::instance();
    if (!services_.emplacements) services_.emplacements = &EmplacementService::instance();
    if (!services_.bons) services_.bons = &BonReceptionPdfService::instance();
    if (!services_.choisirDate) services_.choisirDate = pickerDate;
    if (!services_.choisirHeure) services_.choisirHeure = pickerHeure;
    // With no user logged in the receiver's name is an empty string, not an error.
    if (!services_.receptionnaire)
        services_.receptionnaire = [] {
            const auto u = users::UserService::instance().currentUser();
            return u ? u->fullName() : std::string();
        };
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // The counter can outlive the screen, so the listener holds a guarded pointer rather than
    // this. A closed screen ignores the tick even while its object still exists.
    QPointer<ReceptionLivraisonScreen> moi(this);
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && !moi->ferme_) moi->loadEmplacements();
    });
    // Each line starts with everything that remains as received now, so a full delivery needs no
    // typing. With 10 ordered and 4 received earlier, the field opens on 6.
    for (const auto& l : expression_.lignes) {
        const std::string key = ExpressionBesoin::ligneKey(l);
        const double r = restant(key);
        quantitesRecues_[key] = r;
        textes_[key] = entierTexte(r);
    }
    construire();
    loadEmplacements();
}

ReceptionLivraisonScreen::~ReceptionLivraisonScreen() { ferme_ = true; }

// --- state --------------------------------------------------------------------------------

double ReceptionLivraisonScreen::recuMaintenant(const std::string& key) const {
    // An unknown key counts as nothing received.
    const auto it = quantitesRecues_.find(key);
    return it == quantitesRecues_.end() ? 0 : it->second;
}
double ReceptionLivraisonScreen::restant(const std::string& key) const {
    // What earlier receipts leave within the tolerance is nothing: such a
    // line is complete and receives nothing now.
    const double r = expression_.getQuantiteRestantePourLigneKey(key);
    // For example 0.3 ordered with 0.1 and 0.2 already received leaves about -5.6e-17 in floating
    // point, which becomes exactly 0 here. Larger negative values pass through, which is why
    // callers that need a ceiling wrap this in std::max(0.0, ...).
    return std::abs(r) <= kTolerance ? 0.0 : r;
}
QString ReceptionLivraisonScreen::texteQuantite(const std::string& key) const {
    const auto it = textes_.find(key);
    return it == textes_.end() ? QString() : it->second;
}
// The identifier and the display name live in two maps under the same key, and the code that
// writes one writes the other. nullopt means the line has no destination yet.
std::optional<std::string> ReceptionLivraisonScreen::destination(const std::string& key) const {
    const auto it = emplacementParLigne_.find(key);
    return it == emplacementParLigne_.end() ? std::nullopt : std::optional(it->second);
}
std::optional<std::string> ReceptionLivraisonScreen::destinationNom(const std::string& key) const {
    const auto it = emplacementNomParLigne_.find(key);
    return it == emplacementNomParLigne_.end() ? std::nullopt : std::optional(it->second);
}
bool ReceptionLivraisonScreen::hasQuantites() const { return nbArticlesRecus() > 0; }
// Counts lines, not units: received quantities of 4, 0 and 2.5 give 2.
int ReceptionLivraisonScreen::nbArticlesRecus() const {
    return static_cast<int>(std::count_if(quantitesRecues_.begin(), quantitesRecues_.end(),
                                          [](const auto& kv) { return kv.second > 0; }));
}
// A line without a unit price adds 0 to the total. Receiving 3 at 2000 and 5 of an unpriced line
// gives 6000.
double ReceptionLivraisonScreen::montantReception() const {
    double total = 0;
    for (const auto& l : expression_.lignes)
        total += recuMaintenant(ExpressionBesoin::ligneKey(l)) * l.prixUnitaire.value_or(0);
    return total;
}
// One line left short is enough. With 10 and 4 remaining and 10 and 3 received now, the second
// line leaves 1 and the receipt is partial; a gap within kTolerance does not count.
bool ReceptionLivraisonScreen::isPartielle() const {
    for (const auto& l : expression_.lignes) {
        const std::string key = ExpressionBesoin::ligneKey(l);
        if (restant(key) - recuMaintenant(key) > kTolerance) return true;
    }
    return false;
}
// The time is optional and the date is not: a date alone resolves to 09:00 local time, the same
// hour the time picker proposes.
std::optional<DateTime> ReceptionLivraisonScreen::prochaineLivraisonDateTime() const {
    if (!prochaineLivraison_) return std::nullopt;
    const QTime h = prochaineLivraisonHeure_.value_or(QTime(9, 0));
    return DateTime::local(prochaineLivraison_->year(), prochaineLivraison_->month(), prochaineLivraison_->day(),
                           h.hour(), h.minute());
}
QSize ReceptionLivraisonScreen::minimumSizeHint() const { return {320, 400}; }

bool ReceptionLivraisonScreen::etroit() const { return isMobile(this); }

// Asks the service on each call instead of filtering emplacements_, so the dialog sees the current
// locations of a warehouse even if the last load is older.
std::vector<Emplacement> ReceptionLivraisonScreen::leafEmplacements(const std::string& entrepotId) const {
    return services_.emplacements->getEmplacementsRecevables(entrepotId);
}

// --- destinations ---------------------------------------------------------------------------

void ReceptionLivraisonScreen::loadEmplacements() {
    EntrepotService* entrepots = services_.entrepots;
    EmplacementService* emplacements = services_.emplacements;
    QPointer<ReceptionLivraisonScreen> moi(this);
    // The outer function does the service work with plain pointers and local values, and hands
    // back a second function that alone touches the screen. Keep member access out of the outer
    // one: the screen may be gone while it runs.
    load_->start([entrepots, emplacements, moi]() -> std::function<void()> {
        entrepots->initialize();
        emplacements->initialize();
        std::vector<Emplacement> liste;
        for (const auto& e : entrepots->entrepotsActifs())
            for (auto& f : emplacements->getEmplacementsRecevables(e.id)) liste.push_back(std::move(f));
        std::map<std::string, std::string> chemins;
        // Every location in liste gets a path here, so the chemins.at() calls below cannot miss as
        // long as they use identifiers taken from that list.
        for (const auto& f : liste) chemins[f.id] = emplacements->getBreadcrumb(f.id);
        return [moi, liste = std::move(liste), chemins = std::move(chemins)] {
            if (!moi || moi->ferme_) return;
            moi->emplacements_ = liste;
            moi->emplacementsCharges_ = true;
            // With no receivable location the earlier destinations are left as they were, but the
            // screen is still rebuilt with the empty list.
            if (!liste.empty()) {
                const auto def = std::find_if(liste.begin(), liste.end(), [](const Emplacement& e) { return e.isDefault; });
                // The first location flagged isDefault wins; without one, the first in the list
                // serves.
                const Emplacement& d = def != liste.end() ? *def : liste.front();
                std::set<std::string> feuilles;
                for (const auto& f : liste) feuilles.insert(f.id);
                // Only lines without a usable destination take the default:
                // a reload never moves what the user chose.
                for (const auto& l : moi->expression_.lignes) {
                    const std::string key = ExpressionBesoin::ligneKey(l);
                    const auto it = moi->emplacementParLigne_.find(key);
                    if (it != moi->emplacementParLigne_.end() && feuilles.count(it->second)) {
                        // The choice is kept but its path is refreshed, since a parent location
                        // may have been renamed. With leaves A and B, B being the default, a line
                        // on A stays on A, while a line on a vanished C moves to B.
                        moi->emplacementNomParLigne_[key] = chemins.at(it->second);
                        continue;
                    }
                    moi->emplacementParLigne_[key] = d.id;
                    moi->emplacementNomParLigne_[key] = chemins.at(d.id);
                }
            }
            moi->construire();
        };
    });
}

// --- quantities -------------------------------------------------------------------------------

void ReceptionLivraisonScreen::appliquerQuantite(const std::string& key, double valeur, bool reecrire) {
    // The ceiling is raised to at least 0 because std::clamp requires its lower bound not to
    // exceed its upper one, and restant() can be negative.
    const double max = std::max(0.0, restant(key));
    const double tenue = std::clamp(valeur, 0.0, max);
    quantitesRecues_[key] = tenue;
    // The text is rewritten only on request, so that typing is not reformatted under the user's
    // cursor.
    if (reecrire) textes_[key] = entierTexte(tenue);
    redessiner();
}
// The bounds come from appliquerQuantite(). With 7.5 remaining, a step up from 7 asks for 8 and
// stops at 7.5; a step down from 0.5 asks for -0.5 and stops at 0.
void ReceptionLivraisonScreen::incrementer(const std::string& key) { appliquerQuantite(key, recuMaintenant(key) + 1, true); }
void ReceptionLivraisonScreen::decrementer(const std::string& key) { appliquerQuantite(key, recuMaintenant(key) - 1, true); }
void ReceptionLivraisonScreen::saisir(const std::string& key, const QString& texte) {
    // The quantity follows the text as typed; a text the field refuses
    // receives nothing, and the field says why.
    const double lu = readTypedNumber(texte.toStdString(), NumberField::quantity()).value.value_or(0);
    // Stored before appliquerQuantite(), which may overwrite it; in the other order the typed text
    // would replace the corrected one.
    textes_[key] = texte;
    // Only an excess rewrites the field. With 10 remaining, typing 12 holds 10 and the field shows
    // 10, while typing 4 holds 4 and leaves the text exactly as typed.
    appliquerQuantite(key, lu, lu > std::max(0.0, restant(key)));
}
// Overwrites what was typed with the full remainder of each line, as at opening.
void ReceptionLivraisonScreen::remplirTout() {
    for (const auto& l : expression_.lignes) {
        const std::string key = ExpressionBesoin::ligneKey(l);
        quantitesRecues_[key] = restant(key);
        textes_[key] = entierTexte(restant(key));
    }
    redessiner();
}
// Zero here means nothing is received now; earlier receipts are untouched, so remplirTout() can
// bring the remainders back.
void ReceptionLivraisonScreen::resetQuantites() {
    for (auto& [key, q] : quantitesRecues_) {
        q = 0;
        textes_[key] = QStringLiteral("0");
    }
    redessiner();
}

// --- next delivery -------------------------------------------------------------------------------

void ReceptionLivraisonScreen::selectProchaineLivraison() {
    const DateTime maintenant = DateTime::now().toLocal();
    const DateTime demain = maintenant + std::chrono::hours(24);
    const DateTime fin = maintenant + std::chrono::hours(24 * 365);
    const auto q = [](const DateTime& t) { return QDate(t.year(), t.month(), t.day()); };
    QPointer<ReceptionLivraisonScreen> moi(this);
    // Proposes tomorrow but accepts today as the earliest day, up to 365 days ahead. Cancelling
    // the date leaves the previous date and time unchanged.
    const auto date = services_.choisirDate(this, q(demain), q(maintenant), q(fin));
    if (!date || !moi || ferme_) return;
    const auto heure = services_.choisirHeure(this, QTime(9, 0));
    // The pickers are modal and run an event loop, during which the screen can be closed or
    // destroyed. Hence the test after each one, with moi checked before the member ferme_ is read.
    if (!moi || ferme_) return;
    prochaineLivraison_ = date;
    // Cancelling the time still keeps the new date and clears any earlier time, so
    // prochaineLivraisonDateTime() falls back to 09:00 and the label shows the date alone.
    prochaineLivraisonHeure_ = heure;
    redessiner();
}

QString ReceptionLivraisonScreen::libelleProchaineLivraison() const {
    if (!prochaineLivraison_) return QStringLiteral("Sélectionner date et heure");
    QString s = prochaineLivraison_->toString(QStringLiteral("dd/MM/yyyy"));
    if (prochaineLivraisonHeure_) s += QStringLiteral(" à ") + QLocale().toString(*prochaineLivraisonHeure_, QLocale::ShortFormat);
    return s;
}

// --- validation and voucher ------------------------------------------------------------------------

bool ReceptionLivraisonScreen::confirmer(bool partielle) {
    // Modal: returns true only for Valider. It changes no state itself, and its figures come from
    // the same methods that validerReception() relies on.
    QDialog d(this);
    d.setObjectName("receptionConfirmation");
    d.setWindowTitle(partielle ? QStringLiteral("Confirmer la réception partielle")
                               : QStringLiteral("Confirmer la réception totale"));
    auto* lay = new QVBoxLayout(&d);
    auto* titre = new QLabel(d.windowTitle());
    titre->setObjectName("confirmationTitle");
    titre->setStyleSheet(QString("font-size: 16px; font-weight: 700; color: %1;").arg(partielle ? "#EF6C00" : "#2E7D32"));
    lay->addWidget(titre);
    QStringList lignes{QString::number(nbArticlesRecus()) + QStringLiteral(" article(s) reçu(s)"),
                       QStringLiteral("Montant : ") + receptionMontantDevise(montantReception())};
    if (partielle && prochaineLivraison_)
        lignes << QStringLiteral("Prochaine livraison : ") + prochaineLivraison_->toString(QStringLiteral("dd/MM/yyyy"));
    auto* corps = new QLabel(lignes.join('\n'));
    corps->setObjectName("confirmationBody");
    lay->addWidget(corps);
    auto* note = new QLabel(partielle ? QStringLiteral("Le statut passera à \"Partiellement livrée\".")
                                      : QStringLiteral("Le statut passera à \"Livrée\". Tous les stocks seront mis à jour."));
    note->setObjectName("confirmationNote");
    note->setStyleSheet("color: #8A8A8A; font-size: 12px;");
    lay->addWidget(note);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch();
    auto* annuler = boutonTexte(QStringLiteral("Annuler"), "confirmationCancel", kContour);
    auto* valider = boutonTexte(QStringLiteral("Valider"), "confirmationOk", kVert);
    rangee->addWidget(annuler);
    rangee->addWidget(valider);
    lay->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    connect(valider, &QPushButton::clicked, &d, &QDialog::accept);
    return d.exec() == QDialog::Accepted;
}

void ReceptionLivraisonScreen::validerReception() {
    // Blocks a second submission until the worker reports success or failure, both of which clear
    // the flag.
    if (saving_) return;
    // Tested before the partial case because an entry of all zeros also leaves quantities
    // outstanding: the user would otherwise be asked for a delivery date instead of a quantity.
    if (!hasQuantites()) {
        showMessage(this, QStringLiteral("Veuillez saisir au moins une quantité reçue"), MessageKind::failure);
        return;
    }
    if (isPartielle() && !prochaineLivraison_) {
        showMessage(this,
                    QStringLiteral("Réception partielle détectée : veuillez renseigner la date de prochaine livraison"),
                    MessageKind::warning);
        return;
    }
    if (!confirmer(isPartielle())) return;
    // One id for this reception, whatever the number of tries: a retry after
    // a failure whose write went through returns the stored movement.
    if (!mouvementId_) mouvementId_ = StockService::generateId("REB");
    const bool partielle = isPartielle();
    // Only positive quantities are sent, so untouched lines do not reach the stock movement.
    std::map<std::string, double> quantites;
    for (const auto& [k, v] : quantitesRecues_)
        if (v > 0) quantites[k] = v;
    std::optional<std::string> notes;
    if (!notes_.isEmpty()) notes = notes_.toStdString();
    // A date chosen while the receipt was partial is dropped if the quantities were completed
    // afterwards.
    const std::optional<DateTime> prochaine = partielle ? prochaineLivraisonDateTime() : std::nullopt;
    saving_ = true;
    construire();
    StockService* stock = services_.stock;
    // The worker gets copies of the input, so what is recorded, and later printed on the voucher,
    // is the state at the time of validation.
    const std::string expressionId = expression_.id;
    const auto ids = emplacementParLigne_;
    const auto noms = emplacementNomParLigne_;
    const std::string mouvementId = *mouvementId_;
    QPointer<ReceptionLivraisonScreen> moi(this);
    // The recording is not a load that a later one replaces: its own worker.
    auto gen = std::make_shared<ventes::LatestLoad>(this);
    gen->start(
        [=]() -> std::function<void()> {
            const MouvementStock m =
                stock->enregistrerReceptionEB(quantites, expressionId, notes, partielle, ids, noms, prochaine, mouvementId);
            return [moi, quantites, notes, partielle, reference = m.reference, gen] {
                if (!moi || moi->ferme_) return;
                moi->saving_ = false;
                moi->construire();
                moi->genererEtAfficherBon(quantites, notes, reference, partielle);
            };
        },
        [moi, gen](const QString& erreur) {
            if (!moi || moi->ferme_) return;
            // The flag is cleared before the rebuild so that the entry can be submitted again.
            // mouvementId_ stays set, which is what lets a retry be recognised as the same
            // reception.
            moi->saving_ = false;
            moi->construire();
            showMessage(moi, QStringLiteral("Erreur: ") + erreur, MessageKind::failure);
            // Booked meanwhile from another screen: what remains is shown again.
            if (erreur.contains(QString::fromUtf8(kReceptionDejaEnregistree))) moi->rechargerExpression();
        });
}

// Replaces the expression with the stored one and resets the entries to the new remainders. If 6
// remained and another screen booked 4, the field now proposes 2.
void ReceptionLivraisonScreen::rechargerExpression() {
    StockService* stock = services_.stock;
    const std::string id = expression_.id;
    QPointer<ReceptionLivraisonScreen> moi(this);
    auto lecture = std::make_shared<ventes::LatestLoad>(this);
    lecture->start([stock, id, moi, lecture]() -> std::function<void()> {
        auto eb = stock->getExpressionBesoin(id);
        return [moi, eb = std::move(eb), lecture] {
            // An expression that is no longer found leaves the screen as it is, without a rebuild
            // or a signal.
            if (!moi || moi->ferme_ || !eb) return;
            moi->expression_ = *eb;
            // Every line proposes what now remains; destinations, notes and
            // the next delivery stay as chosen.
            for (const auto& l : moi->expression_.lignes) {
                const std::string key = ExpressionBesoin::ligneKey(l);
                moi->quantitesRecues_[key] = moi->restant(key);
                moi->textes_[key] = entierTexte(moi->restant(key));
            }
            // Signalled after the rebuild, so listeners find the new expression and the screen
            // already in agreement.
            moi->construire();
            emit moi->expressionRechargee();
        };
    });
}

// Runs once the movement is recorded, and uses its reference as the voucher number. One call
// yields the PDF for the preview, the other saves the voucher.
void ReceptionLivraisonScreen::genererEtAfficherBon(const std::map<std::string, double>& quantites,
                                                    const std::optional<std::string>& notes, const std::string& numero,
                                                    bool partielle) {
    try {
        // Works on a copy, so the planned delivery date printed on the voucher does not alter the
        // screen's own expression.
        ExpressionBesoin eb = expression_;
        if (partielle) eb.prochaineLivraisonPrevue = prochaineLivraisonDateTime();
        const std::string receptionnaire = services_.receptionnaire();
        const std::string pdf =
            services_.bons->genererBonReceptionPdf(quantites, DateTime::now(), eb, notes, numero, partielle, receptionnaire);
        services_.bons->genererEtSauvegarderBonReception(quantites, DateTime::now(), eb, notes, numero, partielle,
                                                         receptionnaire);
        // The closing callback must exist before the preview it closes, since it is passed to the
        // constructor. The shared holder bridges this: it is empty when the lambda is built and
        // receives the preview just after.
        QPointer<ReceptionLivraisonScreen> moi(this);
        auto tenu = std::make_shared<QPointer<BonReceptionPreviewScreen>>();
        const auto quitter = [moi, tenu] {
            if (QPointer<BonReceptionPreviewScreen> a = *tenu) {
                // The preview has to leave the stack first: fermer() pops this screen only when it
                // is on top. Without a stack, deletion is deferred to the event loop because the
                // preview may be the one calling.
                if (PageStack* s = pileDe(a)) {
                    if (s->top() == a) s->pop();
                } else {
                    a->deleteLater();
                }
            }
            if (moi && !moi->ferme_) moi->fermer(true);
        };
        auto* apercu = new BonReceptionPreviewScreen(
            {.numeroBon = numero, .pdf = pdf, .partielle = partielle, .onClose = quitter, .printer = services_.printer});
        *tenu = apercu;
        if (PageStack* s = pileDe(this)) {
            s->push(apercu);
        } else {
            // Parented to the top-level window rather than to this screen, so closing the screen
            // does not destroy the preview with it.
            apercu->setParent(window(), Qt::Window);
            apercu->setAttribute(Qt::WA_DeleteOnClose);
            apercu->resize(size());
            apercu->show();
        }
    } catch (const std::exception& e) {
        showMessage(this, QStringLiteral("Erreur génération BR: ") + QString::fromUtf8(e.what()), MessageKind::failure);
        // Closes with true even though the voucher failed: the stock movement is already recorded,
        // and leaving the form open would invite a second entry.
        fermer(true);
    }
}

void ReceptionLivraisonScreen::retour() { fermer(false); }

// The argument tells the caller whether a reception was recorded: true after validation, false
// from retour().
void ReceptionLivraisonScreen::fermer(bool resultat) {
    if (ferme_) return;
    // Set before onClose_ runs, so a callback that leads back here returns at once and the caller
    // is notified a single time.
    ferme_ = true;
    refresh_.reset();
    if (onClose_) onClose_(resultat);
    // Pops only when this screen is on top, so a page opened above it is not removed by mistake.
    if (PageStack* s = pileDe(this); s && s->top() == this) s->pop();
}

// --- destination dialogs --------------------------------------------------------------------------

void ReceptionLivraisonScreen::pickEmplacementForArticle(const std::string& key, const QString& label) {
    ouvrirDestination(key, label);
}
void ReceptionLivraisonScreen::appliquerTousEmplacement() { ouvrirDestination(std::nullopt, {}); }

// With a key the dialog edits one line; without one it applies the choice to every line. It does
// nothing until loadEmplacements() has delivered at least one location, or when no warehouse is
// active.
void ReceptionLivraisonScreen::ouvrirDestination(const std::optional<std::string>& key, const QString& label) {
    if (emplacements_.empty() || ferme_) return;
    const std::vector<Entrepot> entrepots = services_.entrepots->entrepotsActifs();
    if (entrepots.empty()) return;
    // Declared before the dialog because its handlers capture both by reference. They hold the
    // working choice, and the member maps change only after acceptance.
    std::optional<std::string> entrepotId, emplacementId;
    if (key) {
        const auto courant = destination(*key);
        auto it = std::find_if(emplacements_.begin(), emplacements_.end(),
                               [&](const Emplacement& e) { return courant && e.id == *courant; });
        // A line whose destination is missing or no longer listed starts from the first known
        // location.
        const Emplacement& depart = it != emplacements_.end() ? *it : emplacements_.front();
        entrepotId = depart.entrepotId;
        emplacementId = depart.id;
    } else {
        entrepotId = entrepots.front().id;
        const auto feuilles = leafEmplacements(*entrepotId);
        // The first warehouse may have no receivable location; the choice then stays empty and the
        // confirm button is disabled until another warehouse offers one.
        if (!feuilles.empty()) emplacementId = feuilles.front().id;
    }

    QDialog d(this);
    d.setObjectName(key ? "destinationArticleDialog" : "destinationTousDialog");
    d.setWindowTitle(key ? QStringLiteral("Destination de l'article") : QStringLiteral("Tout envoyer vers…"));
    d.setFixedWidth(480);
    auto* lay = new QVBoxLayout(&d);
    auto* titre = new QLabel(d.windowTitle());
    titre->setObjectName("destinationTitle");
    titre->setStyleSheet("font-size: 16px; font-weight: 700;");
    auto* sous = new QLabel(key ? label : QStringLiteral("Applique la même destination à tous les articles"));
    sous->setObjectName("destinationSubtitle");
    sous->setStyleSheet("color: #6B6B6B;");
    lay->addWidget(titre);
    lay->addWidget(sous);
    lay->addWidget(new QLabel(QStringLiteral("Entrepôt")));
    auto* entrepot = new QComboBox;
    entrepot->setObjectName("destinationEntrepot");
    for (const auto& e : entrepots) entrepot->addItem(QString::fromStdString(e.nom), QString::fromStdString(e.id));
    lay->addWidget(entrepot);
    auto* empLabel = new QLabel(QStringLiteral("Emplacement"));
    auto* emplacement = new QComboBox;
    emplacement->setObjectName("destinationEmplacement");
    lay->addWidget(empLabel);
    lay->addWidget(emplacement);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch();
    auto* annuler = boutonTexte(QStringLiteral("Annuler"), "destinationCancel", kContour);
    auto* ok = boutonTexte(key ? QStringLiteral("Confirmer") : QStringLiteral("Appliquer à tous"), "destinationOk",
                           key ? kVert : QString(kVert).replace("#2E7D32", "#3949AB"));
    rangee->addWidget(annuler);
    rangee->addWidget(ok);
    lay->addLayout(rangee);

    const auto remplir = [&] {
        // Filling an empty combo box selects its first row and emits currentIndexChanged.
        // Unblocked, that signal would overwrite emplacementId before the lookup below could
        // restore the intended row.
        QSignalBlocker b(emplacement);
        emplacement->clear();
        const auto feuilles = entrepotId ? leafEmplacements(*entrepotId) : std::vector<Emplacement>{};
        for (const auto& f : feuilles)
            emplacement->addItem(QString::fromStdString(services_.emplacements->getBreadcrumb(f.id)),
                                 QString::fromStdString(f.id));
        const int i = emplacementId ? emplacement->findData(QString::fromStdString(*emplacementId)) : -1;
        emplacement->setCurrentIndex(i);
        empLabel->setVisible(!feuilles.empty());
        emplacement->setVisible(!feuilles.empty());
        ok->setEnabled(emplacementId.has_value());
    };
    {
        QSignalBlocker b(entrepot);
        entrepot->setCurrentIndex(entrepotId ? entrepot->findData(QString::fromStdString(*entrepotId)) : -1);
    }
    remplir();
    connect(entrepot, &QComboBox::currentIndexChanged, &d, [&](int i) {
        entrepotId = i >= 0 ? std::optional(entrepot->itemData(i).toString().toStdString()) : std::nullopt;
        const auto feuilles = entrepotId ? leafEmplacements(*entrepotId) : std::vector<Emplacement>{};
        // The old location belongs to the previous warehouse, so the new one's first leaf replaces
        // it, or nothing if it has none. This must precede remplir(), which selects the row and
        // enables the button from this value.
        emplacementId = feuilles.empty() ? std::nullopt : std::optional(feuilles.front().id);
        remplir();
    });
    connect(emplacement, &QComboBox::currentIndexChanged, &d, [&](int i) {
        if (i >= 0) emplacementId = emplacement->itemData(i).toString().toStdString();
        ok->setEnabled(emplacementId.has_value());
    });
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    // Only the buttons close it: a stray click or Escape must not drop a choice half made.
    d.setWindowFlag(Qt::WindowCloseButtonHint, false);
    QPointer<ReceptionLivraisonScreen> moi(this);
    // The modal loop may have outlived the screen, so moi is tested before any member is read.
    if (d.exec() != QDialog::Accepted || !moi || ferme_ || !emplacementId) return;
    const std::string nom = services_.emplacements->getBreadcrumb(*emplacementId);
    if (key) {
        emplacementParLigne_[*key] = *emplacementId;
        emplacementNomParLigne_[*key] = nom;
    } else {
        for (const auto& l : expression_.lignes) {
            emplacementParLigne_[ExpressionBesoin::ligneKey(l)] = *emplacementId;
            emplacementNomParLigne_[ExpressionBesoin::ligneKey(l)] = nom;
        }
    }
    // Rebuilds so that the lines show their new destinations.
    construire();
}

void ReceptionLivraisonScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses between the mobile and wide layouts, so ordinary
    // resizing keeps the existing widgets. construit_ holds this back until there is a first
    // layout to compare with.
    if (construit_ && etroit() != etroitConstruit_) construire();
}

}  // namespace tavrin::stocks
