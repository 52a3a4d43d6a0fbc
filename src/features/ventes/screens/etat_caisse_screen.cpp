/*
 * Shows one cash session: its state, four figures, a filterable table of its sales, and the
 * actions to cancel a sale or print the report. The session and its sales are read together by
 * lireEtatCaisse on a worker, then stored in session_ and ventes_ by a step that runs back on the
 * page. From there refreshView computes the figures and refreshTable fills the rows through the
 * current filter. A cancellation ends with a new load rather than an edit of ventes_, and printing
 * reads everything again first. A click on a row opens a dialog that is filled once from that
 * sale.
 */
#include "features/ventes/screens/etat_caisse_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <set>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/page_stack.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ticket_pdf_service.h"
#include "features/ventes/services/ventes_service.h"
#include "features/ventes/widgets/counter_dialog_support.h"
#include "platform/text.h"

namespace tavrin::ventes {

namespace {

constexpr QRgb kEtatPaid = 0xFF0F7B0F;
constexpr QRgb kEtatOrange = 0xFFEF6C00;
constexpr QRgb kEtatRed = 0xFFC62828;
constexpr QRgb kEtatGrey = 0xFF8A8A8A;
constexpr QRgb kEtatIndigo = 0xFF3949AB;

// The amount of a sale wherever this page shows one: the figures, the table, the cancel question
// and the details. A subtotal of 10000 with a discount amount of 1000 gives 9000. Keeping one
// formula makes those places agree.
double etatTotal(const Vente& v) { return v.sousTotal() - v.remiseMontant(); }
QString etatQs(const std::string& s) { return QString::fromStdString(s); }

// Drafts and sales waiting for stock removal have no colour of their own and fall to grey.
QColor etatStatutColor(StatutVente s) {
    switch (s) {
        case StatutVente::validee: return QColor::fromRgba(kEtatOrange);
        case StatutVente::payee: return QColor::fromRgba(kEtatPaid);
        case StatutVente::annulee: return QColor::fromRgba(kEtatRed);
        default: return QColor::fromRgba(kEtatGrey);
    }
}

// The background is the text colour at alpha 36 out of 255. HexArgb writes the alpha first, so
// 0F7B0F becomes #240f7b0f, a form style sheets accept. The label has no parent yet: the layout or
// table cell it is put in takes it over.
QLabel* etatPill(const QString& text, const QColor& c) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QString("background: %1; color: %2; border-radius: 9px; padding: 2px 10px; font-weight: 600;")
                         .arg(QColor(c.red(), c.green(), c.blue(), 36).name(QColor::HexArgb), c.name()));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Whole quantities show no decimals and the others show one: 2 gives "2", while 1.5 goes through
// the decimal format. The 1e-9 margin lets 3.0000000001, the kind of residue sums of doubles
// leave, still read as "3".
QString etatQte(double q) {
    if (std::fabs(q - std::trunc(q)) > 1e-9) return QString::fromStdString(MontantFormat{.decimals = 1}.format(q));
    return QString::number(static_cast<long long>(std::llround(q)));
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enum values can point here
// when a status is added. A value outside the enum gives an empty label.
QString etatStatutLabel(StatutVente s) {
    switch (s) {
        case StatutVente::brouillon: return "Brouillon";
        case StatutVente::validee: return QString::fromUtf8("Validée");
        case StatutVente::payee: return QString::fromUtf8("Payée");
        case StatutVente::annulee: return QString::fromUtf8("Annulée");
        case StatutVente::enAttenteDestockage: return QString::fromUtf8("En attente déstockage");
    }
    return {};
}

// Builds the widgets first and loads last, because loadVentes() calls refreshView() at once and
// that touches the pill, the print button and the page stack. The reference and the opening line
// are written here from the session passed in; later loads update the pill, the figures and the
// table, not these two labels.
EtatCaisseScreen::EtatCaisseScreen(SessionCaisse session, CashScreenServices services, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), services_(services) {
    setObjectName("EtatCaisseScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* h = addColouredBand(root, "etatHeader", QColor(AppTheme::primary), QMargins(12, 10, 16, 10));
    h->addWidget(bandBackButton(this, Qt::white));
    auto* shop = new QLabel;
    shop->setPixmap(AppTheme::icon("storefront", Qt::white, 28).pixmap(28, 28));
    h->addWidget(shop);
    auto* titles = new QVBoxLayout;
    auto* ref = new QLabel(etatQs(session_.reference));
    ref->setObjectName("sessionReference");
    ref->setStyleSheet("font-size: 20px; font-weight: bold;");
    titles->addWidget(ref);
    auto* opened = new QLabel("Ouverte le " + cashDayText(session_.dateOuverture) + QString::fromUtf8(" à ") +
                              cashTimeText(session_.dateOuverture) + QString::fromUtf8(" · ") +
                              etatQs(session_.caissierNom));
    opened->setObjectName("sessionOpened");
    titles->addWidget(opened);
    h->addLayout(titles);
    h->addSpacing(12);
    // Left empty here: refreshView() writes both the text and the style, from the status last
    // read.
    statusPill_ = new QLabel;
    statusPill_->setObjectName("sessionStatus");
    h->addWidget(statusPill_);
    h->addStretch();
    printButton_ = bandIconButton("printEtatCaisse", "print", Qt::white, QString::fromUtf8("Imprimer l'état de caisse"));
    // Hidden until refreshView() has looked at the user's right to print.
    printButton_->hide();
    connect(printButton_, &QPushButton::clicked, this, [this] { printEtatCaisse(); });
    h->addWidget(printButton_);

    // The order of the pages matters: refreshView() picks index 0 for loading and index 1 for the
    // content added further down.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());

    QVBoxLayout* cv = nullptr;
    auto* content = pageBackgroundBody("etatBody", QMargins(20, 16, 20, 16), 14, &cv);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(12);
    // Adds one figure card to the row and returns its value label. The caption and icon stay
    // fixed, while refreshView() rewrites the value after each load.
    const auto card = [&](const char* name, const QString& label, const char* icon, QColor colour) {
        const auto c = cashStatCard(
            {.icon = icon, .colour = colour, .caption = label, .valueName = name, .iconPx = 24, .captionUnderValue = true});
        c.frame->setMinimumWidth(140);
        c.frame->setMaximumWidth(300);
        stats->addWidget(c.frame, 1);
        return c.value;
    };
    statTotal_ = card("statTotal", "Total ventes", "payments", QColor(AppTheme::primary));
    statPayees_ = card("statPayees", QString::fromUtf8("Ventes payées"), "check_circle", QColor::fromRgba(kEtatPaid));
    statAnnulees_ = card("statAnnulees", QString::fromUtf8("Ventes annulées"), "cancel", QColor::fromRgba(kEtatOrange));
    statFond_ = card("statFond", "Fond initial", "account_balance_wallet", QColor::fromRgba(kEtatIndigo));
    cv->addLayout(stats);

    auto* section = new QHBoxLayout;
    auto* st = new QLabel("Ventes de la session");
    st->setStyleSheet("font-size: 16px; font-weight: bold;");
    section->addWidget(st);
    section->addStretch();
    // The first string is the filter key. "payee" and "annulee" must be spelled as in
    // ventesFiltrees(), where a key it doesn't know, like "toutes", means no filter.
    for (auto [key, label] : {std::pair{"toutes", "Toutes"}, std::pair{"payee", "Payées"}, std::pair{"annulee", "Annulées"}}) {
        auto* chip = new QPushButton(QString::fromUtf8(label));
        chip->setObjectName(QString("chip_") + key);
        // refreshTable() compares this property with filtre_ to decide which chip is lit. A click
        // on a checkable button toggles it by itself, so without that step a second click on the
        // chosen chip would switch it off.
        chip->setProperty("key", key);
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, k = QString(key)] { setFiltre(k); });
        section->addWidget(chip);
        chips_.push_back(chip);
    }
    cv->addLayout(section);

    // Index 0 is the empty message and index 1 the table; refreshTable() chooses by these numbers.
    tableStack_ = new QStackedWidget;
    auto* empty = new QLabel(iconHtml("receipt_long", 18) + QString::fromUtf8("  Aucune vente"));
    empty->setObjectName("emptyVentes");
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet("background: white; border-radius: 10px; color: #8A8A8A; font-size: 15px; padding: 30px;");
    tableStack_->addWidget(empty);
    table_ = new QTableWidget(0, 7);
    table_->setObjectName("ventesTable");
    table_->setHorizontalHeaderLabels({QString::fromUtf8("Référence"), "Client", "Vendeur", "Heure", "Montant", "Statut", ""});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    auto* hh = table_->horizontalHeader();
    for (int c = 0; c < 3; ++c) hh->setSectionResizeMode(c, QHeaderView::Stretch);
    // Widths for columns 3 to 6, hence the c - 3 below: the time gets 70 and the cancel button 60.
    // The first three columns share what is left.
    const int fixed[] = {70, 120, 90, 60};
    for (int c = 3; c < 7; ++c) {
        hh->setSectionResizeMode(c, QHeaderView::Fixed);
        table_->setColumnWidth(c, fixed[c - 3]);
    }
    table_->setStyleSheet("QTableWidget { background: white; border-radius: 10px; } QTableWidget::item { border-bottom: 1px solid #EEEEEE; }");
    // Row n stands for element n of ventesFiltrees(), the list refreshTable() fills the rows from.
    // Sorting inside the table widget would break that match and open the wrong sale.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        const auto shown = ventesFiltrees();
        if (row >= 0 && row < int(shown.size())) showVenteDetail(shown[std::size_t(row)]);
    });
    tableStack_->addWidget(table_);
    cv->addWidget(tableStack_, 1);
    body_->addWidget(content);
    root->addWidget(body_, 1);

    // The listener captures this, so the subscription is kept as a member of the page.
    refreshWatch_ = services_.refresh().listen([this](const int&) { onDataRefresh(); });
    // Rights come before the first load because refreshView() and refreshTable() read them to show
    // the print and cancel buttons.
    loadPermissions();
    loadVentes();
}

EtatCaisseScreen::~EtatCaisseScreen() = default;

// Both rights are cleared first, so having no current user means neither printing nor cancelling.
// An administrator gets both without the per-feature check.
void EtatCaisseScreen::loadPermissions() {
    currentUser_ = services_.userService().currentUser();
    canAnnuler_ = canImprimer_ = false;
    if (!currentUser_) return;
    if (currentUser_->isAdmin) {
        canAnnuler_ = canImprimer_ = true;
        return;
    }
    canAnnuler_ = currentUser_->hasFeaturePermission("pos", "caisse_annuler_vente");
    canImprimer_ = currentUser_->hasFeaturePermission("pos", "caisse_imprimer_journal");
}

// A hidden page skips the read. The silent form keeps the present table on screen while the new
// one is read, instead of flashing the loading page at each data change.
void EtatCaisseScreen::onDataRefresh() {
    if (isVisible()) loadVentes(true);
}

// Returns a copy in the order of ventes_, newest first. Under "toutes" the list also holds sales
// that are neither paid nor cancelled, such as validated ones, which have no chip of their own.
std::vector<Vente> EtatCaisseScreen::ventesFiltrees() const {
    if (filtre_ == "payee" || filtre_ == "annulee") {
        const StatutVente wanted = filtre_ == "payee" ? StatutVente::payee : StatutVente::annulee;
        std::vector<Vente> out;
        for (const auto& v : ventes_)
            if (v.statut == wanted) out.push_back(v);
        return out;
    }
    return ventes_;
}

// Filters what is already loaded: no database read, and the figures above the table keep covering
// the whole session.
void EtatCaisseScreen::setFiltre(const QString& key) {
    filtre_ = key;
    refreshTable();
}

namespace {

// The session as stored now and its sales, read away from the main thread.
// This page only reads: the session's totals move with the sales counted in
// it, in their own transactions, and a closing made meanwhile stays as stored.
struct EtatCaisseLu {
    SessionCaisse session;
    std::vector<Vente> ventes;
};

// Starts from the session it was given and replaces it with the stored one when that is found, so
// a session missing from the range still gives a usable result. Then it keeps the sales of that
// session's cashier within its opening hours. It touches no widget, which is what lets the worker
// call it.
EtatCaisseLu lireEtatCaisse(IsarDatabaseService& db, const SessionCaisse& ouverte) {
    EtatCaisseLu lu{ouverte, {}};
    // The range begins and ends at the opening instant, which may bring back another till opened
    // at the same moment; the id decides.
    for (auto& s : db.getSessionsCaisseByDateRange(ouverte.dateOuverture, ouverte.dateOuverture))
        if (s.id == ouverte.id) lu.session = std::move(s);
    const SessionCaisse& session = lu.session;
    // Taken from the session just read, not from the argument: if the till was closed since the
    // page opened, its closing time bounds the sales. A session still open runs up to now.
    const DateTime end = session.dateFermeture.value_or(MongoSyncService::now());
    for (auto& v : db.getVentesByDateRange(session.dateOuverture, end)) {
        if (v.statut == StatutVente::brouillon || v.enParking) continue;
        // Validating or creating the sale is enough. A sale created by u1 and validated by u2 is
        // kept for a session of either one, if its date falls inside. With no validator the
        // optional compares unequal and the creator alone decides.
        if (v.validatedBy != std::optional(session.caissierId) && v.createdBy != session.caissierId) continue;
        lu.ventes.push_back(std::move(v));
    }
    // Newest first. The stable sort leaves sales with the same date in the order the database
    // returned them, so equal rows don't change places among themselves.
    std::stable_sort(lu.ventes.begin(), lu.ventes.end(),
                     [](const Vente& a, const Vente& b) { return b.date.isBefore(a.date); });
    return lu;
}

}  // namespace

// A silent load leaves the current view alone until the result arrives; the other kind first
// switches to the loading page, which also disables printing.
void EtatCaisseScreen::loadVentes(bool silent) {
    if (!silent) {
        isLoading_ = true;
        refreshView();
    }
    IsarDatabaseService* db = &services_.db();
    // The worker reads this copy, because session_ belongs to the page and can be replaced while
    // the read is running.
    const SessionCaisse session = session_;
    load_.start(
        [self = this, db, session]() -> std::function<void()> {
            auto lu = std::make_shared<EtatCaisseLu>(lireEtatCaisse(*db, session));
            // This step runs after the read and is the one that changes the page. Holding the
            // result through a shared pointer lets it move the session and the sales out, although
            // a lambda's own captures are const here.
            return [self, lu] {
                self->session_ = std::move(lu->session);
                self->ventes_ = std::move(lu->ventes);
                self->isLoading_ = false;
                self->refreshView();
            };
        },
        [self = this, silent](const QString&) {
            // A failed silent load keeps the last good table. After a failed visible load the
            // loading page must still be left, so the view is refreshed with what the page held
            // before.
            if (silent) return;
            self->isLoading_ = false;
            self->refreshView();
        });
}

// Brings the whole page in line with session_, ventes_, isLoading_ and the user's rights. It sets
// everything from those fields, so it can be called again at any time after construction.
void EtatCaisseScreen::refreshView() {
    const bool open = session_.statut == StatutCaisse::ouverte;
    statusPill_->setText(open ? "En cours" : QString::fromUtf8("Clôturée"));
    statusPill_->setStyleSheet(open ? "background: rgba(76,175,80,0.35); border-radius: 10px; padding: 3px 12px;"
                                    : "background: rgba(255,255,255,0.25); border-radius: 10px; padding: 3px 12px;");
    // The right to print decides whether the button is seen, and the load decides whether it can
    // be pressed.
    printButton_->setVisible(canImprimer_);
    printButton_->setEnabled(!isLoading_);
    body_->setCurrentIndex(isLoading_ ? 0 : 1);
    if (isLoading_) return;
    int payees = 0, annulees = 0;
    double total = 0;
    // Counts over all of ventes_, whatever chip is chosen, and adds up paid sales alone. With 9000
    // paid, 4000 cancelled and 2000 validated, the total is 9000, with one paid and one cancelled,
    // although the table lists three sales.
    for (const auto& v : ventes_) {
        if (v.statut == StatutVente::payee) {
            ++payees;
            total += etatTotal(v);
        }
        annulees += v.statut == StatutVente::annulee;
    }
    statTotal_->setText(cashMoney(total));
    statPayees_->setText(QString::number(payees));
    statAnnulees_->setText(QString::number(annulees));
    statFond_->setText(cashMoney(session_.fondCaisseInitial));
    refreshTable();
}

// Rewrites the chips and all the rows from the current filter. Rows are reused from one call to
// the next, so each cell has to be set or cleared, or it would still show the sale that stood
// there before.
void EtatCaisseScreen::refreshTable() {
    for (auto* chip : chips_) {
        const bool on = chip->property("key").toString() == filtre_;
        chip->setChecked(on);
        chip->setStyleSheet(on ? QString("background: %1; color: white; border-radius: 14px; padding: 4px 14px;")
                                     .arg(QColor(AppTheme::primary).name())
                               : QString("background: white; color: %1; border: 1px solid %1; border-radius: 14px; padding: 4px 14px;")
                                     .arg(QColor(AppTheme::primary).name()));
    }
    const auto shown = ventesFiltrees();
    tableStack_->setCurrentIndex(shown.empty() ? 0 : 1);
    table_->setRowCount(int(shown.size()));
    for (int r = 0; r < int(shown.size()); ++r) {
        const Vente& v = shown[std::size_t(r)];
        const bool cancelled = v.statut == StatutVente::annulee;
        const QString cells[5] = {etatQs(v.reference), etatQs(v.clientNom.value_or("Client de passage")),
                                  etatQs(v.createdByName), cashTimeText(v.date), cashMoney(etatTotal(v))};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            QFont f = item->font();
            f.setBold(c == 0 || c == 4);
            f.setStrikeOut(cancelled && (c == 0 || c == 4));
            item->setFont(f);
            if (cancelled) item->setForeground(QColor(0xB0, 0xB0, 0xB0));
            if (c == 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces.
            table_->setItem(r, c, item);
        }
        table_->setCellWidget(r, 5, etatPill(etatStatutLabel(v.statut), etatStatutColor(v.statut)));
        // Offered for any sale not yet cancelled, paid or not, when the user has the right.
        if (!cancelled && canAnnuler_) {
            auto* cancel =
                bandIconButton("annuler_" + etatQs(v.id), "cancel", QColor::fromRgba(kEtatRed), "Annuler cette vente", 18);
            // The sale is captured by value: a reload replaces ventes_, and a reference or row
            // number would then point to something else.
            connect(cancel, &QPushButton::clicked, this, [this, v] { annulerVente(v); });
            table_->setCellWidget(r, 6, cancel);
        } else {
            // A reused row may still carry the button of the sale it showed before, for instance
            // once that sale has been cancelled.
            table_->removeCellWidget(r, 6);
        }
    }
}

// open() returns at once, so the dialog lives on the heap and deletes itself on closing. Its
// constructor turns the sale into label texts and keeps no reference to it, so the caller's list
// may go.
void EtatCaisseScreen::showVenteDetail(const Vente& vente) {
    auto* dialog = new VenteDetailDialog(vente, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Asks for confirmation, a reason and whether the client was refunded, then hands the cancellation
// to a worker. The table changes through the reload that follows, not here.
void EtatCaisseScreen::annulerVente(const Vente& vente) {
    QPointer<EtatCaisseScreen> self(this);
    QDialog dialog(this);
    dialog.setObjectName("annulerDialog");
    dialog.setWindowTitle("Annuler la vente");
    auto* v = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QString::fromUtf8("⊘ Annuler la vente"));
    title->setStyleSheet("font-size: 16px; font-weight: bold; color: #C62828;");
    v->addWidget(title);
    // The bold tag makes this label rich text, so the reference and the amount are escaped; a "<"
    // in them would otherwise be read as markup.
    auto* sentence = new QLabel("Annuler la vente <b>" + etatQs(vente.reference).toHtmlEscaped() + "</b> (" +
                                cashMoney(etatTotal(vente)).toHtmlEscaped() + ") ?");
    sentence->setObjectName("annulerPhrase");
    v->addWidget(sentence);
    auto* grey = new QLabel("La vente sera marquee comme annulee. La trace restera visible dans l'historique.");
    grey->setStyleSheet("color: #8A8A8A;");
    grey->setWordWrap(true);
    v->addWidget(grey);
    v->addWidget(new QLabel("Motif (optionnel)"));
    auto* motif = new QPlainTextEdit;
    motif->setObjectName("motifController");
    motif->setPlaceholderText("Ex: Erreur de saisie, retour client...");
    motif->setFixedHeight(54);
    v->addWidget(motif);
    auto* rembourse = new QCheckBox(QString::fromUtf8("Le client a été rembourse"));
    rembourse->setObjectName("rembourseCheck");
    v->addWidget(rembourse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // This one leaves the sale as it is and closes the dialog; confirming is the other button.
    auto* no = new QPushButton("Annuler");
    no->setObjectName("annulerButton");
    auto* yes = new QPushButton("Confirmer l'annulation");
    yes->setObjectName("confirmerAnnulation");
    yes->setStyleSheet("background: #C62828; color: white; padding: 6px 14px; border-radius: 6px;");
    buttons->addWidget(no);
    buttons->addWidget(yes);
    v->addLayout(buttons);
    connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    // exec() runs its own event loop, so the guard on the page is tested along with the answer
    // before services_ is read.
    if (dialog.exec() != QDialog::Accepted || !self) return;
    const std::string reason = text::trim(motif->toPlainText().toStdString());
    const bool refunded = rembourse->isChecked();
    // Read here, on the page's side, and copied into the worker, so the cancellation is signed by
    // the user who confirmed it. With no user, the placeholders below are sent.
    const auto user = services_.userService().currentUser();
    // Kept across presses and reopened screens: a press after lost answers is
    // the same cancellation, not a second one the server would refuse.
    static LanActionsParDocument annulations;
    // The cancellation (a round trip on a client machine) runs on a worker
    // that holds the service, never this page.
    VentesService* ventes = &services_.ventesService();
    BusyPress::of(this)->run(
        [ventes, vente, reason, refunded, user, self]() -> std::function<void()> {
            try {
                // The sale's id names the operation and the text describes its content. The refund
                // box is part of that content: "erreur" with the box ticked becomes "erreur", a
                // line break and "rembourse", so changing the box or the reason counts as a
                // different request.
                annulations.executer(vente.id, reason + (refunded ? "\nrembourse" : ""), [&] {
                    // A reason left blank, or made of spaces and so trimmed to nothing, is passed
                    // as no reason rather than as an empty one.
                    ventes->annulerVente(vente, reason.empty() ? std::nullopt : std::optional(reason),
                                         user ? user->id : "unknown", user ? user->fullName() : "Utilisateur",
                                         refunded);
                });
            } catch (const LanOperationAppliedOtherwise& e) {
                // Cancelled by an earlier press with its first reason: said,
                // and the page shows the sale as stored.
                return [self, raison = QString::fromUtf8(e.what())] {
                    if (!self) return;
                    showError(self, raison);
                    self->loadVentes();
                };
            }
            return [self, reference = vente.reference] {
                if (!self) return;
                showMessage(self, "Vente " + etatQs(reference) + QString::fromUtf8(" annulée"), MessageKind::warning);
                // Reads the session again so that the row, the counts and the total come from the
                // stored sale.
                self->loadVentes();
            };
        },
        [self](const QString& erreur) {
            // Nothing is reloaded after another kind of failure: the table keeps its rows and the
            // user can press again.
            if (self) showError(self, erreur);
        },
        QString::fromUtf8("Annulation de la vente en cours..."));
}

void EtatCaisseScreen::printEtatCaisse() {
    // The ticket shows the figures stored when it is printed, never the
    // copies this page loaded before a cancellation or a closing.
    QPointer<EtatCaisseScreen> self(this);
    IsarDatabaseService* db = &services_.db();
    const SessionCaisse session = session_;
    // Used for both ways to fail: the read on the worker and the ticket itself, further down.
    const auto echec = [self](const QString& erreur) {
        if (self)
            showMessage(self, QString::fromUtf8("Impression impossible : ") + erreur, MessageKind::failure);
    };
    BusyPress::of(this)->run(
        [db, session, self, echec]() -> std::function<void()> {
            auto lu = std::make_shared<EtatCaisseLu>(lireEtatCaisse(*db, session));
            return [self, lu, echec] {
                // The ticket service is reached through the page, so once the page is gone nothing
                // is printed.
                if (!self) return;
                // Copied, not moved as in loadVentes(): the ticket call below still reads from lu.
                self->session_ = lu->session;
                self->ventes_ = lu->ventes;
                // Refreshed before printing so that the screen and the ticket show the same
                // figures. The ticket gets the full list, whichever chip is chosen.
                self->refreshView();
                try {
                    self->services_.ticketService().printEtatCaisse(self, lu->session, lu->ventes);
                } catch (const std::exception& e) {
                    echec(QString::fromUtf8(e.what()));
                }
            };
        },
        echec);
}

// Lays out one sale from top to bottom: header, people, lines, totals, payments, then the
// cancellation reason or the notes. All of it is fixed text made here, so an open dialog doesn't
// follow later changes to the sale.
VenteDetailDialog::VenteDetailDialog(const Vente& vente, QWidget* parent) : QDialog(parent) {
    setObjectName("venteDetailDialog");
    setMaximumSize(620, 700);
    resize(620, 640);
    auto* root = new QVBoxLayout(this);
    const QColor colour = etatStatutColor(vente.statut);
    auto* header = new QWidget;
    header->setObjectName("detailHeader");
    header->setAttribute(Qt::WA_StyledBackground);
    // The name selector keeps the tint on the header itself; a bare background rule would also
    // apply to the labels and the button inside it.
    header->setStyleSheet(QString("#detailHeader { background: %1; border-radius: 8px; }")
                              .arg(QColor(colour.red(), colour.green(), colour.blue(), 30).name(QColor::HexArgb)));
    auto* h = new QHBoxLayout(header);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("receipt_long", colour, 26).pixmap(26, 26));
    h->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* ref = new QLabel(etatQs(vente.reference));
    ref->setObjectName("detailReference");
    ref->setStyleSheet("font-size: 16px; font-weight: bold;");
    titles->addWidget(ref);
    auto* date = new QLabel(cashDayAtTimeText(vente.date));
    date->setObjectName("detailDate");
    titles->addWidget(date);
    h->addLayout(titles);
    h->addStretch();
    auto* pill = etatPill(etatStatutLabel(vente.statut), colour);
    pill->setObjectName("detailStatut");
    h->addWidget(pill);
    auto* close = bandIconButton("closeButton", "close", Qt::black, {}, 20);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    h->addWidget(close);
    root->addWidget(header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    const auto sectionTitle = [v](const QString& t) {
        auto* l = new QLabel(t);
        l->setStyleSheet("font-weight: bold; font-size: 14px; margin-top: 6px;");
        v->addWidget(l);
        return l;
    };
    auto* people = new QGridLayout;
    people->addWidget(new QLabel("Client"), 0, 0);
    people->addWidget(new QLabel("Vendeur"), 0, 1);
    auto* client = new QLabel(etatQs(vente.clientNom.value_or("Client de passage")));
    client->setObjectName("detailClient");
    client->setStyleSheet("font-weight: 600;");
    people->addWidget(client, 1, 0);
    auto* seller = new QLabel(etatQs(vente.createdByName));
    seller->setStyleSheet("font-weight: 600;");
    people->addWidget(seller, 1, 1);
    v->addLayout(people);

    sectionTitle("Articles (" + QString::number(vente.lignes.size()) + ")");
    auto* lines = new QGridLayout;
    lines->setObjectName("detailLignes");
    const QString heads[5] = {"Article", QString::fromUtf8("Qté"), "P.U.", "Rem.", "Total"};
    for (int c = 0; c < 5; ++c) {
        auto* l = new QLabel(heads[c]);
        l->setStyleSheet("color: #6B6B6B; font-weight: 600;");
        lines->addWidget(l, 0, c);
    }
    lines->setColumnStretch(0, 4);
    int r = 1;
    for (const auto& l : vente.lignes) {
        // The variant mark below needs rich text, so the article name is escaped before it is
        // added.
        QString article = etatQs(l.articleNom).toHtmlEscaped();
        if (l.varianteId) article += "<br><small style='color:#8A8A8A'>Variante</small>";
        auto* name = new QLabel(article);
        name->setWordWrap(true);
        lines->addWidget(name, r, 0);
        auto* qte = new QLabel(etatQte(l.quantite));
        // Row 0 holds the headings, so lines begin at row 1 while names count from zero: the first
        // line is detailQte_0.
        qte->setObjectName(QString("detailQte_%1").arg(r - 1));
        qte->setAlignment(Qt::AlignCenter);
        lines->addWidget(qte, r, 1);
        auto* pu = new QLabel(cashMoney(l.prixUnitaireHT));
        pu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines->addWidget(pu, r, 2);
        // Rounding affects this text alone: a discount of 12.5 reads "-13%", while the line total
        // comes from montantHT().
        auto* rem = new QLabel(l.remise > 0 ? "-" + QString::number(std::llround(l.remise)) + "%" : "-");
        rem->setStyleSheet(l.remise > 0 ? "color: #EF6C00;" : "color: #C0C0C0;");
        rem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines->addWidget(rem, r, 3);
        auto* tot = new QLabel(cashMoney(l.montantHT()));
        tot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines->addWidget(tot, r, 4);
        ++r;
    }
    v->addLayout(lines);

    sectionTitle(QString::fromUtf8("Récapitulatif"));
    auto* totals = new QGridLayout;
    int t = 0;
    // Adds a row and moves t on, so rows appear in the order of the calls. The separator and the
    // points row advance the same counter; skipping that would put two widgets in one row.
    const auto totalRow = [&](const char* name, const QString& label, double amount, const QString& style = {}) {
        auto* l = new QLabel(label);
        l->setStyleSheet("color: #6B6B6B;");
        totals->addWidget(l, t, 0);
        auto* a = new QLabel(cashMoney(amount));
        a->setObjectName(name);
        a->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        a->setStyleSheet(style.isEmpty() ? "font-size: 13px;" : style);
        totals->addWidget(a, t++, 1);
    };
    totalRow("detailSousTotal", "Sous-total", vente.sousTotal());
    // The discount is passed as a negative so that the column reads as a sum: 10000, then -1000,
    // then 9000. Without a global discount the row is left out.
    if (vente.remiseGlobale > 0)
        totalRow("detailRemise", "Remise globale (" + QString::number(std::llround(vente.remiseGlobale)) + "%)",
                 -vente.remiseMontant(), "color: #EF6C00;");
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    totals->addWidget(line, t++, 0, 1, 2);
    totalRow("detailTotal", "Total TTC", etatTotal(vente),
             QString("font-size: 15px; font-weight: bold; color: %1;").arg(QColor(AppTheme::primary).name()));
    if (vente.pointsFideliteGagnes > 0) {
        auto* pts = new QLabel(QString::fromUtf8("★ +") + QString::number(vente.pointsFideliteGagnes) +
                               QString::fromUtf8(" pts fidélité"));
        pts->setStyleSheet("color: #F9A825;");
        pts->setAlignment(Qt::AlignRight);
        totals->addWidget(pts, t++, 0, 1, 2);
    }
    v->addLayout(totals);

    // With no payment recorded the whole section is left out, including the amount still due.
    if (!vente.paiements.empty()) {
        sectionTitle("Paiements");
        auto* pays = new QGridLayout;
        int p = 0;
        double tiers = 0, net = 0;
        for (const auto& pay : vente.paiements) {
            const QString kind = iconHtml(typePaiementIcon(pay.type), 16) + "  " + etatQs(pay.displayNom()).toHtmlEscaped();
            pays->addWidget(new QLabel(kind), p, 0);
            auto* a = new QLabel(cashMoney(pay.montant));
            a->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            pays->addWidget(a, p++, 1);
            // The mode name is tested before the type, so a third-party payment is counted as such
            // whatever its type. Credit goes into neither sum, because the client still owes it.
            if (pay.nomMode && *pay.nomMode == CaisseService::kTiersPayant) tiers += pay.montant;
            else if (pay.type != TypePaiement::credit) net += pay.montant;
        }
        const auto strong = [&](const char* name, const QString& label, double amount, const char* colour) {
            auto* l = new QLabel(label);
            l->setStyleSheet("font-weight: bold;");
            pays->addWidget(l, p, 0);
            auto* a = new QLabel(cashMoney(amount));
            a->setObjectName(name);
            a->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            a->setStyleSheet(QString("font-weight: bold; color: %1;").arg(colour));
            pays->addWidget(a, p++, 1);
        };
        strong("detailNetPaye", QString::fromUtf8("Net payé client"), net, "#0F7B0F");
        // For a total of 9000 with 3000 from the third party, 4000 in cash and 2000 on credit, the
        // client has paid 4000 and 2000 remains. When the payments exceed the total, the floor at
        // zero keeps the rest from going negative.
        strong("detailReste", QString::fromUtf8("Reste à payer"), std::max(0.0, etatTotal(vente) - tiers - net), "#E65100");
        v->addLayout(pays);
    }
    const std::string notes = vente.notes.value_or("");
    // Searches from the end, so if the marker occurs twice the last reason is the one shown.
    const auto marker = notes.rfind("Annulation:");
    // For a cancelled sale, notes of "sans sucre Annulation: erreur de saisie" give "erreur de
    // saisie": the text after the marker, trimmed, without what came before. Notes that hold the
    // marker on a sale with another status appear in neither section.
    if (vente.statut == StatutVente::annulee && marker != std::string::npos) {
        sectionTitle(QString::fromUtf8("Motif d'annulation"));
        auto* motif = new QLabel(etatQs(text::trim(notes.substr(marker + std::string("Annulation:").size()))));
        motif->setObjectName("detailMotif");
        motif->setStyleSheet("color: #C62828;");
        motif->setWordWrap(true);
        v->addWidget(motif);
    } else if (!notes.empty() && notes.find("Annulation:") == std::string::npos) {
        sectionTitle("Notes");
        auto* n = new QLabel(etatQs(notes));
        n->setObjectName("detailNotes");
        n->setWordWrap(true);
        v->addWidget(n);
    }
    v->addStretch();
    // Done once the body has its layout, as QScrollArea requires; the scroll area then owns the
    // body.
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
}

}  // namespace tavrin::ventes
