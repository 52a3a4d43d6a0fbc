/*
 * Builds the form that creates a quote or edits a stored one, then hands the result to the quote
 * service. The constructor lays out the widgets, reads the user's rights and starts a load; the
 * load fills the lists, applies the stored quote once and picks the page to show. Field handlers
 * copy readable input into members such as lignes_, dureeValidite_ and remiseGlobale_, and the
 * refresh methods repaint labels from those members. Saving checks the input, builds a Devis from
 * the members and sends it off through BusyPress, with the form locked until the answer. A text
 * snapshot of the input, taken at opening and again once a stored quote is applied, tells whether
 * leaving must ask first.
 */
#include "features/devis/screens/devis_form_screen.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <exception>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/widgets/ligne_saisie_checks.h"
#include "features/users/services/user_service.h"
#include "platform/json.h"
#include "platform/text.h"
#include "platform/timed_id.h"
#include "core/widgets/number_field.h"

namespace tavrin::devis {

using facturation::FieldErrorLabel;
namespace saisie = facturation::saisie;

namespace {

QString dfQs(const std::string& s) { return QString::fromStdString(s); }
QString dfU8(const char* s) { return QString::fromUtf8(s); }

// Returns a label without a parent; the layout it is added to gives it one, and with it an owner.
QLabel* dfLabel(const QString& text, const QString& style = {}, const char* name = nullptr) {
    auto* l = new QLabel(text);
    if (!style.isEmpty()) l->setStyleSheet(style);
    if (name) l->setObjectName(name);
    return l;
}

// Makes a titled white frame and hands its layout back through v, so the caller can go on filling
// it. The style is tied to the #card name so that the border stays on the frame and is not
// inherited by the labels and fields inside. An empty titre leaves out the title row, for cards
// that build their own head.
QFrame* dfCard(const QString& titre, QVBoxLayout*& v) {
    auto* c = new QFrame;
    c->setObjectName("card");
    c->setStyleSheet("#card { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }");
    v = new QVBoxLayout(c);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);
    if (!titre.isEmpty()) v->addWidget(dfLabel(titre, "font-size: 16px; font-weight: bold;"));
    return c;
}

// The number the text reads as (a decimal point), or none.
// A decimal comma reads like a point: the fields show French numbers.
// A negative number reads too: the line's own checks say why it is refused,
// beside its field.
std::optional<double> readDecimal(const QString& text) {
    // Starts from the quantity rule and lifts its ban on negatives, so "-5" comes back as -5
    // instead of none and the later checks can give a precise reason beside the field.
    NumberRule rule = NumberField::quantity();
    rule.negative = true;
    return readTypedNumber(text.toStdString(), rule).value;
}

// The form's card and the saved quote both take the number from here, so they agree. With an empty
// telephone1 and a filled telephone2, the result is the empty string, and the card then hides its
// phone line.
std::optional<std::string> telephoneDe(const clients::Contact& c) {
    if (c.telephone1) return c.telephone1;  // an empty first number still counts as given
    return c.telephone2;
}

// Converts to local time before taking the day, because the day can differ: 23:30 UTC on the 4th
// is already the 5th at UTC+1.
QDate localDate(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}

}  // namespace

DevisFormScreen::DevisFormScreen(Ouverture ouverture, DevisScreenServices services, QWidget* parent)
    : QWidget(parent), ouverture_(std::move(ouverture)), services_(services), dateDevis_(DateTime::now()) {
    setObjectName("DevisFormScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bh = addColouredBand(root, "devisFormAppBar", QColor(AppTheme::primary), QMargins(8, 10, 16, 10));
    // Back to the page the form was opened over.
    auto* back = bandIconButton("backButton", "arrow_back", Qt::white, QStringLiteral("Retour"));
    connect(back, &QPushButton::clicked, this, [this] { quitter(); });
    bh->addWidget(back);
    title_ = dfLabel(isEditMode() ? "Modifier le devis" : "Nouveau devis", "font-size: 18px; font-weight: bold;", "title");
    bh->addWidget(title_);
    bh->addStretch();
    saveButton_ = new QPushButton("Enregistrer");
    saveButton_->setObjectName("enregistrerButton");
    saveButton_->setStyleSheet("color: white; font-weight: bold; background: transparent; border: none;");
    connect(saveButton_, &QPushButton::clicked, this, &DevisFormScreen::saveDevis);
    bh->addWidget(saveButton_);
    savingIndicator_ = new QProgressBar;
    savingIndicator_->setObjectName("savingIndicator");
    // An equal minimum and maximum puts a QProgressBar in its busy state, moving without a
    // percentage.
    savingIndicator_->setRange(0, 0);
    savingIndicator_->setFixedWidth(60);
    savingIndicator_->hide();
    bh->addWidget(savingIndicator_);

    // The order in which pages are added fixes their indices: 0 loading, 1 locked, 2 form.
    // loadData() switches by these numbers, so a page inserted in between would shift them.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());

    auto* lock = new QWidget;
    lock->setObjectName("lockPage");
    auto* kv = new QVBoxLayout(lock);
    kv->addStretch();
    auto* lockIcon = new QLabel;
    lockIcon->setPixmap(AppTheme::icon("lock", QColor(AppTheme::mutedText), 64).pixmap(64, 64));
    kv->addWidget(lockIcon, 0, Qt::AlignCenter);
    kv->addWidget(dfLabel(dfQs(facturation::kPermissionRefusee), "font-size: 16px;", "lockText"), 0, Qt::AlignCenter);
    auto* retour = new QPushButton("Retour");
    retour->setObjectName("retourButton");
    // Closes without the question quitter() may ask: on this page there is no field, so nothing
    // typed can be lost.
    connect(retour, &QPushButton::clicked, this, &DevisFormScreen::closed);
    kv->addWidget(retour, 0, Qt::AlignCenter);
    kv->addStretch();
    body_->addWidget(lock);

    auto* form = new QWidget;
    form->setObjectName("devisFormBody");
    form->setStyleSheet(QString("#devisFormBody { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    auto* row = new QHBoxLayout(form);
    // The cards scroll on the left while the summary sits beside the scroll area, so the totals
    // and the second save button stay in view with a long list of lines.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* left = new QWidget;
    auto* leftV = new QVBoxLayout(left);
    leftV->setSpacing(16);
    leftV->addWidget(buildHeaderCard());
    leftV->addWidget(buildClientCard());
    leftV->addWidget(buildLignesCard());
    leftV->addWidget(buildNotesCard());
    leftV->addStretch();
    scroll->setWidget(left);
    row->addWidget(scroll, 1);
    row->addWidget(buildSummary());
    body_->addWidget(form);
    root->addWidget(body_, 1);

    // A refresh passes true, which leaves the current page up while the lists are read again,
    // instead of flashing the loading page over a form in use.
    refreshWatch_ = services_.refresh().listen([this](const int&) { loadData(true); });
    loadPermissions();
    // The preset client is set before the snapshot below is taken, so a form opened for a given
    // client counts as unchanged until the user touches it.
    if (ouverture_.client) selectedClient_ = ouverture_.client;
    refreshClientCard();
    refreshLignes();
    refreshValidite();
    // Needs the widgets built and the refreshes done, as it reads the fields' text. For a stored
    // quote it is replaced in applyQuote(), once the values are in.
    saisieInitiale_ = saisie();
    loadData(false);
}

// Packs the user's input into one compact JSON string, used just for comparison with
// saisieInitiale_. A field added to the form must be added here too, or leaving after changing it
// would not ask. Duration and discount go in as typed text, not as parsed numbers, so changing
// "30" to "030" counts as a change, and so does input that does not read as a number.
QString DevisFormScreen::saisie() const {
    Json lignes = Json::array();
    for (const auto& l : lignes_) lignes.push_back(l.toJson());
    const Json j{{"client", selectedClient_ ? selectedClient_->id : std::string()},
                 {"type", type_ == TypeDevis::estimation ? "estimation" : "devis"},
                 {"date", dateDevis_.toIso8601String()},
                 {"duree", dureeField_ ? dureeField_->text().toStdString() : std::string()},
                 {"lignes", std::move(lignes)},
                 {"remise", remiseField_ ? remiseField_->text().toStdString() : std::string()},
                 {"remiseType", remiseGlobaleType_},
                 {"notes", notesField_ ? notesField_->toPlainText().toStdString() : std::string()}};
    return QString::fromStdString(json::dumpCompact(j));
}

// Asks through a box opened without blocking: open() returns at once and the answer arrives
// through the button's signal.
void DevisFormScreen::quitter() {
    // What the user typed is not dropped on a stray press: leaving a changed
    // form asks first; an unchanged or read-only one just closes.
    if (!mayEdit_ || saisie() == saisieInitiale_) {
        facturation::closePage(this);
        return;
    }
    // A question already on screen is enough; a second press on the back button must not stack
    // another box over it.
    if (abandon_) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8("Abandonner le devis ?"),
                                QString::fromUtf8("Le devis saisi n'est pas enregistré : le quitter efface ce qui a "
                                                  "été saisi."),
                                QMessageBox::NoButton, this);
    box->setObjectName("abandonDevisDialog");
    // The box deletes itself when closed, whichever button was used, so a later press can build a
    // new one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QString::fromUtf8("Continuer la saisie"), QMessageBox::RejectRole)->setObjectName("continuerSaisie");
    auto* quitterSans = box->addButton(QString::fromUtf8("Abandonner"), QMessageBox::DestructiveRole);
    quitterSans->setObjectName("abandonnerSaisie");
    connect(quitterSans, &QPushButton::clicked, this, [this] { facturation::closePage(this); });
    abandon_ = box;
    box->open();
}

DevisFormScreen::~DevisFormScreen() = default;

// Admins pass without further checks; others need the right that matches the mode, editing or
// creating. With no user signed in, mayEdit_ keeps its starting value. The result decides between
// the form and the locked page at the end of a load, and saveDevis() tests it again.
void DevisFormScreen::loadPermissions() {
    const auto& user = services_.userService().currentUser();
    if (!user) return;
    mayEdit_ = user->isAdmin || user->hasFeaturePermission(facturation::kModuleFacturationDevis,
                                                           isEditMode() ? "modifier_devis" : "creer_devis");
}

// Reads clients, articles and taxes, plus the stored quote while it has not been taken yet. The
// work is split in two: the first function fetches into locals, and the function it returns moves
// the results into the form, so the form's members and widgets are touched in that second step
// alone.
void DevisFormScreen::loadData(bool refresh) {
    isLoading_ = true;
    if (!refresh) body_->setCurrentIndex(0);
    // The services and the id are looked up here, before the work starts, so the fetching part
    // uses its own copies and does not read members that the form may be changing.
    IsarDatabaseService* db = &services_.db();
    facturation::FacturationService* fs = &services_.facturationService();
    DevisService* ds = &services_.devisService();
    // Once quoteTaken_ is set, the id is left out and refreshes no longer fetch the quote. For a
    // new quote ouverture_.devisId is empty, so there is none to fetch from the start.
    const std::optional<std::string> id = quoteTaken_ ? std::nullopt : ouverture_.devisId;
    load_.start(
        [self = this, db, fs, ds, id]() -> std::function<void()> {
            auto clients = db->getClients();
            auto articles = db->getArticles();
            auto taxes = fs->getTaxes();
            std::optional<Devis> d;
            if (id) d = ds->getDevisById(*id);
            return [self, clients = std::move(clients), articles = std::move(articles), taxes = std::move(taxes),
                    d = std::move(d)] {
                self->clients_ = clients;
                self->articles_ = articles;
                self->taxes_ = taxes;
                // The stored quote fills the form once; a later refresh only renews the
                // lists, so what the user typed meanwhile stays.
                if (d && !self->quoteTaken_) self->applyQuote(*d);
                // Set even when the service found no quote. loadedDevis_ then stays empty, and
                // saveDevis() answers a press with "Devis non trouvé" instead of creating a new
                // quote.
                if (self->ouverture_.devisId) self->quoteTaken_ = true;
                self->isLoading_ = false;
                self->body_->setCurrentIndex(self->mayEdit_ ? 2 : 1);
                // A refresh can finish while a save is running; testing saving_ keeps the button
                // from coming back beside the busy indicator.
                self->saveButton_->setVisible(self->mayEdit_ && !self->saving_);
                // clientProposalRows_ holds positions in clients_, which has just been replaced.
                // Searching again with the current text rebuilds them, or a click could select a
                // different client from the one shown.
                self->updateClientProposals(self->clientSearch_->text());
            };
        },
        [self = this](const QString& error) {
            // A failed load still leaves the loading page, with whatever the lists held before.
            // quoteTaken_ is untouched, so if the first load of a stored quote fails, the next
            // refresh asks for the quote again.
            self->isLoading_ = false;
            self->body_->setCurrentIndex(self->mayEdit_ ? 2 : 1);
            self->saveButton_->setVisible(self->mayEdit_ && !self->saving_);
            showMessage(self, "Erreur de chargement: " + error, MessageKind::failure);
        });
}

// Copies a stored quote into members and widgets, then takes a new snapshot. clients_ must already
// be filled, since the quote's client is looked up there first. Setting the widgets runs their
// change handlers, which write the same members, so the snapshot has to come last.
void DevisFormScreen::applyQuote(const Devis& d) {
    // Kept whole as the base for saving: an edit starts from this copy, so fields that the form
    // does not show, such as the creation date and author, survive.
    loadedDevis_ = d;
    // The quote's own client stays, even when that client is no longer among
    // the active ones: a contact is made from the fields the quote keeps.
    std::optional<clients::Contact> client;
    for (const auto& c : clients_)
        if (c.id == d.clientId) {
            // The contact as it stands now wins over the details stored in the quote. If its
            // e-mail changed since, the card shows the new one and the next save writes it into
            // the quote.
            client = c;
            break;
        }
    if (!client) {
        clients::Contact c;
        c.id = d.clientId;
        c.nom = d.clientNom;
        c.email = d.clientEmail;
        c.telephone1 = d.clientTelephone;
        c.adresseFacturation = d.clientAdresse;
        client = c;
    }
    selectedClient_ = client;
    type_ = d.type;
    typeCombo_->setCurrentIndex(d.type == TypeDevis::estimation ? 1 : 0);
    setDateDevis(d.dateDevis);
    dureeValidite_ = d.dureeValidite;
    dureeField_->setText(QString::number(d.dureeValidite));
    lignes_ = d.lignes;
    remiseGlobale_ = d.remiseGlobale;
    remiseGlobaleType_ = d.remiseGlobaleType;
    // setText() runs the field's handler, which reads the displayed text back into remiseGlobale_
    // and repaints the totals with the lines assigned above.
    remiseField_->setText(decimalAffiche(d.remiseGlobale));
    (d.remiseGlobaleType == "montant" ? remiseMontant_ : remisePourcent_)->setChecked(true);
    notesField_->setPlainText(dfQs(d.notes.value_or("")));
    refreshClientCard();
    refreshLignes();
    refreshValidite();
    // The stored quote is the starting point: leaving it untouched asks nothing.
    saisieInitiale_ = saisie();
}

// Takes a date coming from data, not from the user. dateDevis_ receives the exact value and the
// widget just displays its day.
void DevisFormScreen::setDateDevis(const DateTime& d) {
    dateDevis_ = d;
    if (dateEdit_) {
        // Without the blocker, dateChanged would rebuild dateDevis_ from the day, hour and minute
        // alone, losing the seconds of the stored date.
        QSignalBlocker block(dateEdit_);
        dateEdit_->setDate(localDate(d));
    }
    refreshValidite();
}

// Derived from the date and the duration at each call and not stored, so the label and the saved
// quote cannot drift apart.
DateTime DevisFormScreen::dateValidite() const { return dateValiditeDe(dateDevis_, dureeValidite_); }

// Fills a throwaway Devis with just the three members the totals need, so the form shows amounts
// by the same arithmetic as a stored quote. If a total came to depend on another field, that field
// would have to be copied here as well.
Devis DevisFormScreen::currentValues() const {
    Devis d;
    d.lignes = lignes_;
    d.remiseGlobale = remiseGlobale_;
    d.remiseGlobaleType = remiseGlobaleType_;
    return d;
}

double DevisFormScreen::sousTotalHT() const { return currentValues().sousTotalHT(); }
double DevisFormScreen::montantRemiseGlobale() const { return currentValues().montantRemiseGlobale(); }
double DevisFormScreen::totalHT() const { return currentValues().totalHT(); }
double DevisFormScreen::totalTVA() const { return currentValues().totalTVA(); }
double DevisFormScreen::totalTTC() const { return currentValues().totalTTC(); }

// Gives one choice for each distinct rate, in the order of taxes_; the first tax with a rate lends
// its name. Taxes A at 19.25, B at 0 and C at 19.25 give two choices, A and B. Rates are compared
// exactly, as the line dialog does when it looks for its current rate.
std::vector<std::pair<double, QString>> DevisFormScreen::choixTva() const {
    std::vector<std::pair<double, QString>> out;
    for (const auto& t : taxes_) {
        bool seen = false;
        for (const auto& [taux, _] : out) seen = seen || taux == t.taux;
        if (!seen) out.emplace_back(t.taux, dfQs(t.nom) + " (" + decimalAffiche(t.taux) + "%)");
    }
    return out;
}

QWidget* DevisFormScreen::buildHeaderCard() {
    QVBoxLayout* v;
    QFrame* c = dfCard(dfU8("Informations générales"), v);
    auto* g = new QGridLayout;
    g->addWidget(dfLabel("Type de devis"), 0, 0);
    typeCombo_ = new QComboBox;
    typeCombo_->setObjectName("typeCombo");
    typeCombo_->addItem("Devis");
    typeCombo_->addItem("Estimation");
    connect(typeCombo_, &QComboBox::currentIndexChanged, this,
            [this](int i) { type_ = i == 1 ? TypeDevis::estimation : TypeDevis::devis; });
    g->addWidget(typeCombo_, 1, 0);
    g->addWidget(dfLabel("Date du devis"), 0, 1);
    dateEdit_ = new QDateEdit;
    dateEdit_->setObjectName("dateDevisEdit");
    dateEdit_->setCalendarPopup(true);
    dateEdit_->setDisplayFormat("dd/MM/yyyy");
    dateEdit_->setMinimumWidth(140);
    // The range is set before the date because QDateEdit holds its date within the range. The
    // upper end is 365 days of 24 hours from the moment the form is built.
    dateEdit_->setDateRange(QDate(2020, 1, 1), localDate(DateTime::now() + std::chrono::hours(24) * 365));
    dateEdit_->setDate(localDate(dateDevis_));
    // Connected after the first setDate(), so building the form does not rewrite dateDevis_.
    // Picking a day keeps the time: a quote dated at 14:37 moved to 3 March becomes 3 March,
    // 14:37.
    connect(dateEdit_, &QDateEdit::dateChanged, this, [this](const QDate& day) {
        const DateTime l = dateDevis_.toLocal();
        dateDevis_ = DateTime::local(day.year(), day.month(), day.day(), l.hour(), l.minute());
        refreshValidite();
    });
    g->addWidget(dateEdit_, 1, 1);
    g->addWidget(dfLabel(dfU8("Durée de validité (jours)")), 0, 2);
    dureeField_ = new NumberField(double(dureeValidite_), NumberField::count());
    dureeField_->setObjectName("dureeField");
    dureeField_->addAction(new QAction("jours", dureeField_), QLineEdit::TrailingPosition);
    // Follows the typing but keeps the last usable value: after 30, an emptied field or "0" leaves
    // dureeValidite_ at 30 and the validity date as it was. That is why saveDevis() reads the text
    // itself before accepting it. Each change also hides the old error.
    connect(dureeField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const auto n = readTypedNumber(t.toStdString(), NumberField::count()).value;
        if (n && *n > 0) {
            dureeValidite_ = static_cast<long long>(*n);
            refreshValidite();
        }
        dureeError_->hide();
    });
    g->addWidget(dureeField_, 1, 2);
    dureeError_ = dfLabel({}, "color: #F44336; font-size: 12px;", "dureeError");
    dureeError_->hide();
    g->addWidget(dureeError_, 2, 2);
    g->addWidget(dfLabel(dfU8("Date de validité")), 0, 3);
    dateValiditeLabel_ = dfLabel({}, "font-weight: bold;", "dateValidite");
    g->addWidget(dateValiditeLabel_, 1, 3);
    for (int col = 0; col < 4; ++col) g->setColumnStretch(col, 1);
    v->addLayout(g);
    return c;
}

// Stacks two pages, 0 to search and 1 for the chosen client; refreshClientCard() switches between
// them by these numbers.
QWidget* DevisFormScreen::buildClientCard() {
    QVBoxLayout* v;
    QFrame* c = dfCard("Client", v);
    clientStack_ = new QStackedWidget;
    auto* search = new QWidget;
    auto* sv = new QVBoxLayout(search);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->addWidget(dfLabel("Rechercher un client"));
    clientSearch_ = new QLineEdit;
    clientSearch_->setObjectName("clientSearch");
    clientSearch_->setPlaceholderText("Nom ou code...");
    sv->addWidget(clientSearch_);
    clientProposalsModel_ = new QStringListModel(this);
    clientProposals_ = new QListView;
    clientProposals_->setObjectName("clientProposals");
    clientProposals_->setModel(clientProposalsModel_);
    clientProposals_->setMaximumHeight(160);
    clientProposals_->hide();
    sv->addWidget(clientProposals_);
    connect(clientSearch_, &QLineEdit::textChanged, this, &DevisFormScreen::updateClientProposals);
    // Turns the clicked row into a client through clientProposalRows_. Depending on the platform,
    // one click can send both clicked and activated; choosing a client leaves the rows as they
    // are, so a second call selects the same client again.
    auto choose = [this](const QModelIndex& i) {
        if (i.isValid() && i.row() < static_cast<int>(clientProposalRows_.size()))
            selectClient(clients_[static_cast<std::size_t>(clientProposalRows_[static_cast<std::size_t>(i.row())])]);
    };
    connect(clientProposals_, &QListView::clicked, this, choose);
    connect(clientProposals_, &QListView::activated, this, choose);
    clientStack_->addWidget(search);

    auto* chosen = new QFrame;
    chosen->setObjectName("clientCard");
    chosen->setStyleSheet("#clientCard { background: #F5F9FC; border-radius: 8px; }");
    auto* ch = new QHBoxLayout(chosen);
    clientBadge_ = dfLabel({}, QString("background: %1; color: white; border-radius: 20px; font-weight: bold;")
                                 .arg(QColor(AppTheme::primary).name()),
                         "clientBadge");
    clientBadge_->setFixedSize(40, 40);
    clientBadge_->setAlignment(Qt::AlignCenter);
    ch->addWidget(clientBadge_);
    auto* cv = new QVBoxLayout;
    cv->setSpacing(2);
    clientName_ = dfLabel({}, "font-weight: bold;", "clientName");
    clientEmail_ = dfLabel({}, "color: #757575;", "clientEmail");
    clientPhone_ = dfLabel({}, "color: #757575;", "clientPhone");
    cv->addWidget(clientName_);
    cv->addWidget(clientEmail_);
    cv->addWidget(clientPhone_);
    ch->addLayout(cv, 1);
    auto* clear = new QToolButton;
    clear->setObjectName("clearClientButton");
    clear->setIcon(AppTheme::icon("close", QColor(AppTheme::mutedText), 20));
    clear->setAutoRaise(true);
    // Clearing goes through selectClient() with no value, which also empties the search text, so
    // the search page comes back without old proposals.
    connect(clear, &QToolButton::clicked, this, [this] { selectClient(std::nullopt); });
    ch->addWidget(clear, 0, Qt::AlignTop);
    clientStack_->addWidget(chosen);
    v->addWidget(clientStack_);
    return c;
}

// Looks for the typed text, ignoring case, anywhere in the full name or the code: "pon" finds
// "Dupont". Names and clientProposalRows_ are filled side by side, so row n of the list is always
// entry n of the rows. An empty text gives no proposals, not the whole list, and hides the view.
void DevisFormScreen::updateClientProposals(const QString& text) {
    clientProposalRows_.clear();
    QStringList names;
    const std::string q = text::toLower(text.toStdString());
    if (!q.empty())
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            const auto& c = clients_[i];
            if (text::toLower(c.nomComplet()).find(q) != std::string::npos ||
                text::toLower(c.code).find(q) != std::string::npos) {
                clientProposalRows_.push_back(static_cast<int>(i));
                names << dfQs(c.nomComplet());
            }
        }
    clientProposalsModel_->setStringList(names);
    clientProposals_->setVisible(!names.isEmpty());
}

void DevisFormScreen::selectClient(const std::optional<clients::Contact>& client) {
    selectedClient_ = client;
    // Emptying the field fires textChanged, which clears the proposals through
    // updateClientProposals().
    if (!client) clientSearch_->clear();
    refreshClientCard();
}

void DevisFormScreen::refreshClientCard() {
    // The card takes the height of the page shown, not of the taller search page.
    const auto showPage = [this](int index) {
        // A stacked layout sizes itself for its largest page but leaves out a height whose policy
        // is Ignored. Giving that policy to the hidden page is what lets the card shrink;
        // updateGeometry() then makes the outer layout ask again.
        for (int i = 0; i < clientStack_->count(); ++i)
            clientStack_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                                   i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        clientStack_->setCurrentIndex(index);
        clientStack_->updateGeometry();
    };
    if (!selectedClient_) {
        showPage(0);
        return;
    }
    const auto& c = *selectedClient_;
    const QString nom = dfQs(c.nomComplet());
    // "dupont" gives the badge "D"; a client without a name gets "?" so the circle is not blank.
    clientBadge_->setText(nom.isEmpty() ? "?" : nom.left(1).toUpper());
    clientName_->setText(nom);
    const QString email = dfQs(c.email.value_or(""));
    clientEmail_->setText(email);
    clientEmail_->setVisible(!email.isEmpty());
    const QString phone = dfQs(telephoneDe(c).value_or(""));
    clientPhone_->setText(phone);
    clientPhone_->setVisible(!phone.isEmpty());
    showPage(1);
}

QWidget* DevisFormScreen::buildLignesCard() {
    QVBoxLayout* v;
    QFrame* c = dfCard({}, v);
    auto* head = new QHBoxLayout;
    head->addWidget(dfLabel("Lignes du devis", "font-size: 16px; font-weight: bold;"));
    head->addStretch();
    auto* add = new QPushButton("Ajouter une ligne");
    add->setObjectName("ajouterLigneButton");
    connect(add, &QPushButton::clicked, this, &DevisFormScreen::showAddLigneDialog);
    head->addWidget(add);
    v->addLayout(head);
    // Page 0 is the invitation to add a first line and page 1 the table; refreshLignes() picks one
    // by whether lignes_ is empty.
    lignesStack_ = new QStackedWidget;
    auto* empty = new QWidget;
    auto* ev = new QVBoxLayout(empty);
    ev->addWidget(dfLabel(dfU8("Aucune ligne ajoutée"), "color: #757575;", "aucuneLigne"), 0, Qt::AlignCenter);
    auto* first = new QPushButton(dfU8("Ajouter la première ligne"));
    first->setObjectName("ajouterPremiereLigneButton");
    connect(first, &QPushButton::clicked, this, &DevisFormScreen::showAddLigneDialog);
    ev->addWidget(first, 0, Qt::AlignCenter);
    lignesStack_->addWidget(empty);
    lignesTable_ = new QTableWidget(0, 6);
    lignesTable_->setObjectName("lignesTable");
    lignesTable_->setHorizontalHeaderLabels({"Description", dfU8("Qté"), "Prix HT", "TVA", "Total HT", ""});
    lignesTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lignesTable_->verticalHeader()->hide();
    lignesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lignesTable_->setSelectionMode(QAbstractItemView::NoSelection);
    lignesTable_->setMinimumHeight(160);
    lignesStack_->addWidget(lignesTable_);
    v->addWidget(lignesStack_);
    return c;
}

// Rebuilds the whole table from lignes_ and then the totals, so it must be called after each
// change to the list. Rows are not updated one by one because the delete buttons carry their row
// number.
void DevisFormScreen::refreshLignes() {
    lignesTable_->setRowCount(static_cast<int>(lignes_.size()));
    for (int r = 0; r < static_cast<int>(lignes_.size()); ++r) {
        const auto& l = lignes_[static_cast<std::size_t>(r)];
        // The last cell is the line's amount before VAT: with a price of 1000, a quantity of 3 and
        // montantRemise() returning 300, it shows 2700.
        const QString cells[] = {dfQs(l.description), decimalAffiche(l.quantite), devisMoney(l.prixUnitaireHT),
                                 decimalAffiche(l.tauxTva) + "%",
                                 devisMoney(l.prixUnitaireHT * l.quantite - l.montantRemise())};
        for (int i = 0; i < 5; ++i) {
            auto* item = new QTableWidgetItem(cells[i]);
            if (i > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (i == 4) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            lignesTable_->setItem(r, i, item);
        }
        auto* del = new QToolButton;
        del->setObjectName(QString("supprimerLigne_%1").arg(r));
        del->setIcon(AppTheme::icon("delete", QColor(0xF44336), 18));
        del->setAutoRaise(true);
        // The row is captured by value, so it is right only until the list changes. With three
        // lines, deleting row 1 moves row 2 up, and the rebuild that follows gives it a new button
        // holding 1.
        connect(del, &QToolButton::clicked, this, [this, r] { removeLigne(r); });
        lignesTable_->setCellWidget(r, 5, del);
    }
    lignesStack_->setCurrentIndex(lignes_.empty() ? 0 : 1);
    refreshTotals();
}

void DevisFormScreen::removeLigne(int index) {
    // The bounds are checked here because erasing at a position outside the vector is undefined
    // behaviour.
    if (index < 0 || index >= static_cast<int>(lignes_.size())) return;
    lignes_.erase(lignes_.begin() + index);
    refreshLignes();
}

// Runs a modal dialog and appends one line to lignes_ if it is accepted; cancelling leaves the
// list alone. The handlers share local variables by reference, which holds because exec() does not
// return before the dialog ends. Switching to a non-blocking open() would leave them pointing at
// dead locals.
void DevisFormScreen::showAddLigneDialog() {
    QDialog dialog(this);
    dialog.setObjectName("ajouterLigneDialog");
    dialog.setWindowTitle("Ajouter une ligne");
    dialog.setMinimumWidth(480);
    auto* v = new QVBoxLayout(&dialog);
    v->addWidget(dfLabel("Ajouter une ligne", "font-size: 18px; font-weight: bold;"));
    auto* f = new QFormLayout;
    auto* articleField = new QLineEdit;
    articleField->setObjectName("articleField");
    auto* proposals = new QListView;
    proposals->setObjectName("articleProposals");
    auto* model = new QStringListModel(&dialog);
    proposals->setModel(model);
    proposals->setMaximumHeight(140);
    proposals->hide();
    auto* description = new QLineEdit;
    description->setObjectName("descriptionField");
    auto* quantite = new NumberField(1.0, NumberField::quantity());
    quantite->setObjectName("quantiteField");
    auto* prix = new NumberField(NumberField::money());
    prix->setObjectName("prixField");
    prix->addAction(new QAction("XAF", prix), QLineEdit::TrailingPosition);
    auto* remise = new NumberField(0.0, NumberField::percent());
    remise->setObjectName("remiseField");
    auto* tva = new QComboBox;
    tva->setObjectName("tvaCombo");
    double taux = 19.25;
    std::optional<catalogue::Article> article;
    // A rate outside the stored taxes still has its own choice, so the line keeps it.
    auto fillTva = [this, tva, &taux] {
        // clear() and the first addItem() both change the current index. Unblocked, the handler
        // below would overwrite taux with the first listed rate while the loop is still looking
        // for the wanted one.
        QSignalBlocker block(tva);
        tva->clear();
        bool found = false;
        for (const auto& [t, text] : choixTva()) {
            tva->addItem(text, t);
            if (t == taux) {
                tva->setCurrentIndex(tva->count() - 1);
                found = true;
            }
        }
        if (!found) {
            tva->addItem("TVA (" + decimalAffiche(taux) + "%)", taux);
            tva->setCurrentIndex(tva->count() - 1);
        }
    };
    fillTva();
    connect(tva, &QComboBox::currentIndexChanged, &dialog, [tva, &taux](int i) {
        // not typed: a list item's own rate
        if (i >= 0) taux = tva->itemData(i).toDouble();
    });
    // Positions in articles_ of the proposals shown, in the same order as the list, so that a
    // clicked row leads back to its article.
    std::vector<std::size_t> rows;
    connect(articleField, &QLineEdit::textChanged, &dialog, [this, model, proposals, &rows](const QString& t) {
        rows.clear();
        QStringList texts;
        const std::string q = text::toLower(t.toStdString());
        if (!q.empty())
            for (std::size_t i = 0; i < articles_.size(); ++i) {
                const auto& a = articles_[i];
                if (text::toLower(a.nom).find(q) != std::string::npos || text::toLower(a.code).find(q) != std::string::npos) {
                    rows.push_back(i);
                    texts << dfQs(a.code) + " - " + dfQs(a.nom);
                }
            }
        model->setStringList(texts);
        proposals->setVisible(!texts.isEmpty());
    });
    auto choose = [&, this](const QModelIndex& i) {
        if (!i.isValid() || i.row() >= static_cast<int>(rows.size())) return;
        article = articles_[rows[static_cast<std::size_t>(i.row())]];
        description->setText(dfQs(article->nom));
        // The catalogue's sale price includes VAT.
        char buf[64];
        // The line stores a price before VAT, so the tax is divided out: 1192.50 at 19.25 %
        // becomes 1192.50 / 1.1925 = 1000.00. The result is put in the field rounded to two
        // decimals, and the line later takes what the field says, so the user can still change it.
        std::snprintf(buf, sizeof buf, "%.2f", article->prixVente / (1 + article->tva / 100));
        prix->setText(buf);
        // The rate must be set before fillTva(), which selects the entry equal to taux or adds one
        // when the stored taxes have none.
        taux = article->tva;
        fillTva();
        proposals->hide();
    };
    connect(proposals, &QListView::clicked, &dialog, choose);
    connect(proposals, &QListView::activated, &dialog, choose);
    auto* articleBox = new QVBoxLayout;
    articleBox->addWidget(articleField);
    articleBox->addWidget(proposals);
    f->addRow("Article (optionnel)", articleBox);
    // Each field with the line under it that says why its value is refused.
    auto champ = [f](const QString& libelle, QLineEdit* field) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(field);
        f->addRow(libelle, box);
        return FieldErrorLabel::sous(field, box);
    };
    auto* descriptionErreur = champ("Description", description);
    auto* quantiteErreur = champ(dfU8("Quantité"), quantite);
    auto* prixErreur = champ("Prix unitaire HT", prix);
    auto* remiseErreur = champ("Remise (%)", remise);
    f->addRow("TVA", tva);
    v->addLayout(f);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    auto* ajouter = new QPushButton("Ajouter");
    ajouter->setObjectName("ajouterButton");
    ajouter->setDefault(true);
    row->addWidget(annuler);
    row->addWidget(ajouter);
    v->addLayout(row);
    connect(annuler, &QPushButton::clicked, &dialog, &QDialog::reject);
    LigneDevis ligne;
    connect(ajouter, &QPushButton::clicked, &dialog, [&] {
        // Empty required fields get their own message first; the number checks below then deal
        // with text that is present but unreadable.
        if (description->text().isEmpty() || prix->text().isEmpty() || quantite->text().isEmpty()) {
            showMessage(&dialog, "Veuillez remplir tous les champs requis", MessageKind::failure);
            return;
        }
        const auto q = readDecimal(quantite->text());
        const auto p = readDecimal(prix->text());
        const auto r = readDecimal(remise->text());
        if (!q || !p || !r) {
            showMessage(&dialog, "Veuillez saisir des nombres valides", MessageKind::failure);
            return;
        }
        // afficher() stands to the left of && in the lines that follow so that it runs even after
        // an earlier failure. The other way round, the first refused field would stop the
        // evaluation and the remaining ones would show no reason.
        bool valide = descriptionErreur->afficher(saisie::erreurDescription(description->text()));
        valide = quantiteErreur->afficher(saisie::erreurQuantite(q)) && valide;
        valide = prixErreur->afficher(saisie::erreurPrix(p)) && valide;
        valide = remiseErreur->afficher(saisie::erreurRemisePourcentage(r)) && valide;
        if (!valide) return;
        // Without a chosen article the line is a free one: no articleId and an empty code, with
        // the typed description. Designated initialisers must follow the order in which the
        // members are declared.
        ligne = LigneDevis{.id = "ligne_" + std::to_string(DateTime::now().millisecondsSinceEpoch()),
                           .articleId = article ? std::optional(article->id) : std::nullopt,
                           .code = article ? article->code : "",
                           .description = description->text().toStdString(),
                           .quantite = *q,
                           .unite = dfU8("unité").toStdString(),
                           .prixUnitaireHT = *p,
                           .remise = *r,
                           .remiseType = "pourcentage",
                           .tauxTva = taux};
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return;
    lignes_.push_back(ligne);
    refreshLignes();
}

QWidget* DevisFormScreen::buildNotesCard() {
    QVBoxLayout* v;
    QFrame* c = dfCard("Notes", v);
    notesField_ = new QPlainTextEdit;
    notesField_->setObjectName("notesField");
    notesField_->setPlaceholderText(dfU8("Notes ou conditions particulières..."));
    // Fixes the height at four text lines of the current font plus 16 pixels for the surroundings,
    // so it follows the font size.
    notesField_->setFixedHeight(notesField_->fontMetrics().lineSpacing() * 4 + 16);
    v->addWidget(notesField_);
    return c;
}

// Builds the discount controls and the total labels. It runs last among the cards, and several
// handlers are connected before the widgets they use exist, so the order of the steps inside
// matters.
QWidget* DevisFormScreen::buildSummary() {
    QVBoxLayout* v;
    QFrame* c = dfCard(dfU8("Résumé"), v);
    c->setFixedWidth(360);
    v->addWidget(dfLabel("Remise globale"));
    auto* rh = new QHBoxLayout;
    remiseField_ = new NumberField(NumberField::quantity());
    remiseField_->setText(decimalAffiche(0));
    remiseField_->setObjectName("remiseGlobaleField");
    // "12,5" sets the discount to 12.5 and repaints the totals at once. Text that reads as no
    // number leaves the previous discount in force.
    connect(remiseField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (const auto v = readDecimal(t)) {
            remiseGlobale_ = *v;
            refreshTotals();
        }
    });
    rh->addWidget(remiseField_, 1);
    remisePourcent_ = new QPushButton("%");
    remisePourcent_->setObjectName("remisePourcentButton");
    remiseMontant_ = new QPushButton("XAF");
    remiseMontant_->setObjectName("remiseMontantButton");
    for (auto* b : {remisePourcent_, remiseMontant_}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setFixedWidth(56);
        rh->addWidget(b);
    }
    // Checked before the connection below on purpose: the handler uses remiseErreur_, which is
    // created further down. The two buttons exclude each other, so listening to this one is enough
    // to learn of a switch either way.
    remisePourcent_->setChecked(true);
    connect(remisePourcent_, &QPushButton::toggled, this, [this](bool on) {
        remiseGlobaleType_ = on ? "pourcentage" : "montant";
        // An error shown for one unit may not hold for the other: 150 is too much as a percentage
        // but can be fine as an amount. The message is cleared and the check is made again on
        // saving.
        remiseErreur_->afficher({});
        refreshTotals();
    });
    v->addLayout(rh);
    remiseErreur_ = new FieldErrorLabel(remiseField_);
    v->addWidget(remiseErreur_);
    // Adds a caption and a value on one row and writes the value label back through the reference,
    // where refreshTotals() will find it. The row itself is returned so that the discount can be
    // hidden as a whole, caption included.
    auto addRow = [&](const QString& text, QLabel*& value, const char* name, const QString& style) -> QWidget* {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(dfLabel(text, style));
        h->addStretch();
        value = dfLabel({}, style, name);
        h->addWidget(value);
        v->addWidget(w);
        return w;
    };
    addRow("Sous-total HT", sousTotalValue_, "sousTotalValue", {});
    remiseRow_ = addRow("Remise", remiseValue_, "remiseValue", "color: #4CAF50;");
    auto line = [&] {
        auto* f = new QFrame;
        f->setFrameShape(QFrame::HLine);
        f->setStyleSheet("color: #E0E0E0;");
        v->addWidget(f);
    };
    line();
    addRow("Total HT", totalHTValue_, "totalHTValue", "font-weight: bold;");
    addRow("TVA", tvaValue_, "tvaValue", {});
    line();
    addRow("Total TTC", totalTTCValue_, "totalTTCValue", "font-weight: bold; font-size: 18px;");
    panelSaveButton_ = new QPushButton("Enregistrer");
    panelSaveButton_->setObjectName("enregistrerPanelButton");
    panelSaveButton_->setMinimumHeight(44);
    panelSaveButton_->setStyleSheet(
        QString("QPushButton { background: %1; color: white; border-radius: 6px; }").arg(QColor(AppTheme::primary).name()));
    connect(panelSaveButton_, &QPushButton::clicked, this, &DevisFormScreen::saveDevis);
    v->addWidget(panelSaveButton_);
    v->addStretch();
    return c;
}

void DevisFormScreen::refreshTotals() {
    // Does nothing until buildSummary() has created the labels.
    if (!sousTotalValue_) return;
    sousTotalValue_->setText(devisMoney(sousTotalHT()));
    remiseRow_->setVisible(remiseGlobale_ > 0);
    // Shown with its sign turned, as a deduction: a discount of 300 reads as minus 300 between the
    // subtotal and the total. The row is hidden when the discount is not above zero.
    remiseValue_->setText(devisMoney(-montantRemiseGlobale()));
    totalHTValue_->setText(devisMoney(totalHT()));
    tvaValue_->setText(devisMoney(totalTVA()));
    totalTTCValue_->setText(devisMoney(totalTTC()));
}

void DevisFormScreen::refreshValidite() {
    if (dateValiditeLabel_) dateValiditeLabel_->setText(devisDay(dateValidite()));
}

// Checks the duration, client, lines and discount in that order and stops at the first failure
// with a message. After that it locks the form, builds the quote and sends it; success closes the
// form, while failure unlocks it with the input intact.
void DevisFormScreen::saveDevis() {
    if (saving_ || !mayEdit_) return;
    const QString duree = dureeField_->text();
    // Read from the field and not from dureeValidite_, which keeps the last valid number. If 30
    // was erased, the member still says 30, but the empty field must be refused.
    const auto lue = readTypedNumber(duree.toStdString(), NumberField::count()).value;
    const long long n = lue ? static_cast<long long>(*lue) : 0;
    if (duree.isEmpty() || !lue || n < 1) {
        dureeError_->setText(duree.isEmpty() ? "Requis" : "Valeur invalide");
        dureeError_->show();
        showMessage(this, "Veuillez remplir tous les champs requis", MessageKind::failure);
        return;
    }
    if (!selectedClient_) {
        showMessage(this, dfU8("Veuillez sélectionner un client"), MessageKind::failure);
        return;
    }
    if (lignes_.empty()) {
        showMessage(this, "Ajoutez au moins une ligne au devis", MessageKind::failure);
        return;
    }
    // A discount above the amount would store a negative quote.
    if (!remiseErreur_->afficher(
            saisie::erreurRemiseGlobale(remiseGlobale_, remiseGlobaleType_ != "montant", sousTotalHT()))) {
        remiseField_->setFocus();
        return;
    }
    // Set before the work starts: a second press, on either button, then returns at the top
    // instead of sending the quote twice.
    saving_ = true;
    saveButton_->hide();
    savingIndicator_->show();
    panelSaveButton_->setEnabled(false);
    const auto& c = *selectedClient_;
    const QString notes = notesField_->toPlainText();
    const std::optional<std::string> notesValue = notes.isEmpty() ? std::nullopt : std::optional(notes.toStdString());
    // Reached when the stored quote never arrived. Nothing has been sent yet, so the lock is
    // simply undone here; going on would dereference an empty loadedDevis_.
    if (isEditMode() && !loadedDevis_) {
        saving_ = false;
        savingIndicator_->hide();
        saveButton_->show();
        panelSaveButton_->setEnabled(true);
        showError(this, dfU8("Devis non trouvé"));
        return;
    }
    // The quote is built here from the form; the call, a round trip on a
    // client machine, runs on the screen's worker.
    const bool editing = isEditMode();
    Devis d;
    std::optional<Devis> avant;
    if (!editing) {
        const auto& user = services_.userService().currentUser();
        const DateTime now = DateTime::now();
        // One id for the quote this form creates, kept across presses: a
        // press after a lost answer meets the quote made.
        if (creationId_.empty()) creationId_ = timedId("dev", now);
        // Client details are copied into the quote and not just referenced by id, which is what
        // lets applyQuote() rebuild the client later when it is no longer listed. Members not
        // named here take their defaults.
        d = Devis{.id = creationId_,
                  .type = type_,
                  .clientId = c.id,
                  .clientNom = c.nomComplet(),
                  .clientAdresse = c.adresseFacturation,
                  .clientEmail = c.email.value_or(""),
                  .clientTelephone = telephoneDe(c).value_or(""),
                  .dateDevis = dateDevis_,
                  .dateValidite = dateValidite(),
                  .dureeValidite = dureeValidite_,
                  .lignes = lignes_,
                  .remiseGlobale = remiseGlobale_,
                  .remiseGlobaleType = remiseGlobaleType_,
                  .notes = notesValue,
                  .createdBy = user ? user->id : "",
                  .createdByName = user ? user->fullName() : "",
                  .createdAt = now,
                  .updatedAt = MongoSyncService::now()};
    } else {
        d = *loadedDevis_;
        d.updatedAt = MongoSyncService::now();
        d.type = type_;
        d.clientId = c.id;
        d.clientNom = c.nomComplet();
        d.clientAdresse = c.adresseFacturation;
        d.clientEmail = c.email.value_or("");
        d.clientTelephone = telephoneDe(c).value_or("");
        d.dateDevis = dateDevis_;
        d.dateValidite = dateValidite();
        d.dureeValidite = dureeValidite_;
        d.lignes = lignes_;
        d.remiseGlobale = remiseGlobale_;
        d.remiseGlobaleType = remiseGlobaleType_;
        d.notes = notesValue;
        // The service receives the quote as loaded beside the edited one, so this copy must come
        // from loadedDevis_ and not from d, which has already been changed.
        avant = *loadedDevis_;
    }
    DevisService* ds = &services_.devisService();
    // Held by shared pointer, so the session stays alive for the call even if the form is
    // destroyed in the meantime.
    std::shared_ptr<RecordPatchSession> session = patchSession_;
    // Becomes null if the form is destroyed while the call runs. Both outcomes test it before
    // touching the form, and the call itself works on copies.
    QPointer<DevisFormScreen> self(this);
    // Undoes the lock set above, for success and failure alike. A step added to the locking must
    // be undone here too.
    const auto rendre = [](DevisFormScreen* s) {
        s->saving_ = false;
        s->savingIndicator_->hide();
        s->saveButton_->show();
        s->panelSaveButton_->setEnabled(true);
    };
    BusyPress::of(this)->run(
        [ds, d, avant, session, editing, self, rendre]() -> std::function<void()> {
            if (editing)
                ds->modifierDevis(*avant, d, *session);
            else
                ds->creerDevis(d);
            return [self, editing, rendre] {
                if (!self) return;
                rendre(self);
                // The message goes on the parent when there is one, because the form is about to
                // close and would take its own message with it.
                QWidget* below = self->parentWidget() ? self->parentWidget() : self.data();
                showMessage(below, editing ? dfU8("Devis modifié avec succès") : dfU8("Devis créé avec succès"),
                            MessageKind::success);
                // Emitted last: a listener may dispose of the form, so nothing after this may use
                // it.
                emit self->closed();
            };
        },
        [self, rendre](const QString& erreur) {
            if (!self) return;
            rendre(self);
            showError(self, erreur);
        });
}

}  // namespace tavrin::devis
