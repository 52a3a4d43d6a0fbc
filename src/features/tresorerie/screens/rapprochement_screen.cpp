/*
 * Loads three lists from the treasury service, draws them as cards, and sends pairings or their
 * undoing back after a confirmation. loadData fills the three vectors and drops the selection, and
 * showAll redraws every tile, title and counter from those vectors and the two selected records.
 * Taps on the first tab change the selection and call showAll again, which ends in showAction for
 * the bar and its button. A confirmed dialog leads to rapprocher or dissocier, whose success calls
 * loadData, so the page shows what the service returns rather than editing its own lists.
 */
#include "features/tresorerie/screens/rapprochement_screen.h"

#include "core/repository/lan_operation_key.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/tresorerie/widgets/tresorerie_page_header.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::tresorerie {

using facturation::Reglement;

namespace {

// The Rapprocher button and the screen background spell their colours as literals in style sheets;
// kRapPrimary appears there as #006699, so a change here must be repeated in the constructor.
const QColor kRapGreen(0x4C, 0xAF, 0x50);
const QColor kRapRed(0xF4, 0x43, 0x36);
const QColor kRapOrange(0xFF, 0x98, 0x00);
const QColor kRapGrey(0x75, 0x75, 0x75);
const QColor kRapPrimary(0x00, 0x66, 0x99);
const QColor kRapPurple(0x7B, 0x1F, 0xA2);
// Width in pixels, counted from the right edge of the list viewport, in which a release asks to
// undo a pairing. It has to cover the link_off icon that rapRapprocheeTile puts at the right end
// of the card.
constexpr int kRapDissocierZone = 56;

QString rapText(const std::string& s) { return QString::fromStdString(s); }

// Any type other than entree is red, so a new TypeOperation value would look like an outflow until
// it gets its own case.
QColor rapTypeColour(const OperationTresorerie& op) { return op.type == TypeOperation::entree ? kRapGreen : kRapRed; }

// Selection shows only in the border, thicker and in the primary colour; the text stays the same.
// The card holds no id, so a tap comes back as a row number that must match the order of
// operations_.
ventes::Card rapOperationTile(const OperationTresorerie& op, bool selected) {
    ventes::Card c;
    const QColor t = rapTypeColour(op);
    ventes::CardLine l1;
    l1.left.push_back({.text = rapText(op.numero), .bold = true, .pixelSize = 13,
                       .icon = op.type == TypeOperation::entree ? "arrow_downward" : "arrow_upward"});
    l1.left.front().color = t;
    l1.right.push_back({.text = tresoMontant(op.montant), .color = t, .bold = true, .pixelSize = 13});
    ventes::CardLine l2;
    l2.left.push_back({.text = rapText(op.libelle), .pixelSize = 12});
    ventes::CardLine l3;
    l3.left.push_back({.text = tresoJour(op.dateOperation) + " - " + rapText(op.compteNom), .color = kRapGrey, .pixelSize = 11});
    c.lines = {l1, l2, l3};
    c.border = selected ? kRapPrimary : QColor(0xE5, 0xE5, 0xE5);
    c.borderWidth = selected ? 2 : 1.2;
    return c;
}

ventes::Card rapReglementTile(const Reglement& r, bool selected) {
    ventes::Card c;
    ventes::CardLine l1;
    l1.left.push_back({.text = rapText(r.numero), .bold = true, .pixelSize = 13});
    l1.right.push_back({.text = tresoMontant(r.montant), .color = kRapPurple, .bold = true, .pixelSize = 13});
    ventes::CardLine l2;
    l2.left.push_back({.text = rapText(r.clientNom) + " - " + tresoLibelleMode(r.modeReglement), .pixelSize = 12});
    ventes::CardLine l3;
    l3.left.push_back({.text = tresoJour(r.dateReglement), .color = kRapGrey, .pixelSize = 11});
    c.lines = {l1, l2, l3};
    c.border = selected ? kRapPurple : QColor(0xE5, 0xE5, 0xE5);
    c.borderWidth = selected ? 2 : 1.2;
    return c;
}

// The dissocier flag only draws the undo icon. The tap itself is caught by RapDissocierFilter and
// checked against the right again, so hiding the icon is not what blocks the action.
ventes::Card rapRapprocheeTile(const OperationTresorerie& op, bool dissocier) {
    ventes::Card c;
    ventes::CardLine l1;
    l1.left.push_back({.text = rapText(op.numero), .color = kRapPrimary, .bold = true, .pixelSize = 13, .icon = "link"});
    l1.right.push_back({.text = tresoMontant(op.montant), .color = rapTypeColour(op), .bold = true, .pixelSize = 13});
    // The piece has an empty text because only its icon is wanted; being pushed last, it comes
    // after the amount in the right-hand group.
    if (dissocier) l1.right.push_back({.text = "", .color = kRapRed, .icon = "link_off"});
    ventes::CardLine l2;
    l2.left.push_back({.text = rapText(op.libelle), .pixelSize = 12});
    ventes::CardLine l3;
    // A missing id and an empty one both show a dash. The text is the settlement's id, not its
    // numero, as the operation carries no other reference used here. With id "R7" and no date the
    // line reads "Reglement: R7 | ".
    const QString reg = op.reglementId && !op.reglementId->empty() ? rapText(*op.reglementId) : QString::fromUtf8("—");
    l3.left.push_back({.text = "Reglement: " + reg + " | " +
                                   (op.dateRapprochement ? tresoJour(*op.dateRapprochement) : QString()),
                       .color = kRapGrey, .pixelSize = 11});
    c.lines = {l1, l2, l3};
    return c;
}

// The font goes through setFont and the colour through the style sheet, so showAction can replace
// the style sheet to recolour its label without losing size or weight.
QLabel* rapLabel(const QString& text, int px, QFont::Weight w = QFont::Normal, const QColor& c = QColor(0x1A, 0x1A, 0x1A)) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(px, w));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
    return l;
}

// A yes / no dialog opened without waiting; yes runs onYes once.
QDialog* rapConfirm(QWidget* from, const char* name, const QString& title, const QStringList& lines,
                    const QString& warning, const QString& okText, bool danger, std::function<void()> onYes) {
    // The dialog is a child of the widget that asked for it, so it cannot outlive the screen whose
    // methods onYes calls.
    auto* d = new QDialog(from);
    d->setObjectName(name);
    d->setWindowTitle(title);
    auto* col = new QVBoxLayout(d);
    col->setContentsMargins(24, 20, 24, 16);
    col->addWidget(rapLabel(title, 17, QFont::DemiBold));
    for (const QString& l : lines) col->addWidget(rapLabel(l, 13));
    // An empty warning adds no label at all, so looking up "warning" finds nothing when there is
    // no gap to report.
    if (!warning.isEmpty()) {
        auto* w = rapLabel(warning, 13, QFont::Medium, kRapOrange);
        w->setObjectName("warning");
        col->addWidget(w);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* no = new QPushButton("Annuler");
    no->setObjectName("annuler");
    auto* yes = new QPushButton(okText);
    yes->setObjectName("confirmer");
    yes->setDefault(true);
    yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                      " padding: 6px 16px; font-weight: 600; }")
                           .arg(danger ? kRapRed.name() : kRapPrimary.name()));
    buttons->addWidget(no);
    buttons->addWidget(yes);
    col->addLayout(buttons);
    QObject::connect(no, &QPushButton::clicked, d, &QDialog::reject);
    // The dialog closes before onYes runs, so messages and reloads started there do not appear
    // behind it. Annuler is wired to reject alone and never reaches onYes.
    QObject::connect(yes, &QPushButton::clicked, d, [d, onYes = std::move(onYes)] {
        d->accept();
        onYes();
    });
    // The search starts at the asking widget and climbs its parents; the nearest PageStack hosts
    // the dialog. Without one, for instance when the screen is shown on its own, the dialog opens
    // as an ordinary window and deletes itself on closing. Both ways return at once, so callers
    // must not expect an answer from the returned pointer.
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            stack->openDialog(d);
            return d;
        }
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    return d;
}

// Taps on the right end of a reconciled card ask to undo it.
class RapDissocierFilter : public QObject {
public:
    // The list is the parent and so owns the filter, which keeps list_ valid for as long as the
    // filter exists.
    RapDissocierFilter(ventes::CardList* list, std::function<void(int)> onRow)
        : QObject(list), list_(list), onRow_(std::move(onRow)) {}
    // Must be installed on the viewport, since that is where a scroll area receives its mouse
    // events and the coordinates indexAt expects. With a viewport 400 wide, a release at x = 344
    // or more on a card calls onRow, while 343 does nothing. Releases below the last card give an
    // invalid index and are ignored.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonRelease) return false;
        const auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = m->position().toPoint();
        const QModelIndex i = list_->indexAt(p);
        if (i.isValid() && p.x() >= list_->viewport()->width() - kRapDissocierZone) onRow_(i.row());
        // The event is never consumed, so the list still finishes its own handling of the press.
        return false;
    }

private:
    ventes::CardList* list_;
    std::function<void(int)> onRow_;
};

}  // namespace

// Builds every widget before the first showAll, which writes to all of them without null checks.
// Data arrives later through loadData, so the tabs and column titles are created empty and get
// their text from showAll.
RapprochementScreen::RapprochementScreen(TresoScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(std::make_unique<ventes::LatestLoad>(this)),
      action_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("rapprochementScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#rapprochementScreen { background: #F5F6F8; }");
    // The rights are read once here; a change of rights takes effect on a newly built screen.
    // peutDissocier_ must be set before showAll, which uses it to draw the undo icon.
    peutRapprocher_ = tresoPeut(services_, "rapprocher");
    peutDissocier_ = tresoPeut(services_, "dissocier_rapprochement");

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QWidget* header = buildTresoreriePageHeader(this, "compare_arrows", QString(), QStringLiteral("Rapprochement"));
    subtitle_ = header->findChild<QLabel*>("headerSubtitle");
    root->addWidget(header);

    tabs_ = new QTabWidget;
    tabs_->setObjectName("tabs");
    tabs_->setDocumentMode(true);

    // First tab: both sides to pair.
    auto* first = new QWidget;
    auto* fcol = new QVBoxLayout(first);
    fcol->setContentsMargins(16, 10, 16, 16);
    actionBar_ = tresoPanneau("actionBar");
    auto* ah = new QHBoxLayout(actionBar_);
    ah->setContentsMargins(14, 8, 14, 8);
    actionLabel_ = rapLabel({}, 13, QFont::Medium);
    actionLabel_->setObjectName("actionLabel");
    ah->addWidget(actionLabel_, 1);
    rapprocherButton_ = new QPushButton(AppTheme::icon("link", Qt::white, 18), QStringLiteral("Rapprocher"));
    rapprocherButton_->setObjectName("rapprocherButton");
    rapprocherButton_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px;"
                                     " padding: 6px 14px; font-weight: 600; }");
    connect(rapprocherButton_, &QPushButton::clicked, this, [this] { confirmerRapprochement(); });
    ah->addWidget(rapprocherButton_);
    // Hidden until a record is selected; showAction decides from then on.
    actionBar_->hide();
    fcol->addWidget(actionBar_);
    auto* columns = new QHBoxLayout;
    // Builds one side of the first tab and writes its title, stack and list into the member
    // pointers passed by reference. The object names derive from the given name: "operations"
    // gives "operationsTitle" and "operationsList". In the stack, page 0 is the empty state and
    // page 1 the list, the order showAll relies on.
    auto column = [&](const char* name, QLabel*& title, QStackedWidget*& area, ventes::CardList*& list,
                      const char* emptyName, const QString& emptyText) {
        QWidget* panel = tresoPanneau(name);
        auto* c = new QVBoxLayout(panel);
        c->setContentsMargins(12, 12, 12, 12);
        title = rapLabel({}, 14, QFont::DemiBold);
        title->setObjectName(QString::fromLatin1(name) + "Title");
        c->addWidget(title);
        area = new QStackedWidget;
        area->addWidget(tresoEtatVide(emptyName, "check", emptyText));
        list = new ventes::CardList;
        list->setObjectName(QString::fromLatin1(name) + "List");
        area->addWidget(list);
        c->addWidget(area, 1);
        return panel;
    };
    columns->addWidget(column("operations", operationsTitle_, operationsArea_, operationsList_, "operationsEmpty",
                              QStringLiteral("Aucune operation a rapprocher")),
                       1);
    auto* split = new QFrame;
    split->setFrameShape(QFrame::VLine);
    split->setStyleSheet("color: #E0E0E0;");
    columns->addWidget(split);
    columns->addWidget(column("reglements", reglementsTitle_, reglementsArea_, reglementsList_, "reglementsEmpty",
                              QStringLiteral("Aucun reglement a rapprocher")),
                       1);
    fcol->addLayout(columns, 1);
    connect(operationsList_, &ventes::CardList::cardClicked, this, [this](int r) { toggleOperation(r); });
    connect(reglementsList_, &ventes::CardList::cardClicked, this, [this](int r) { toggleReglement(r); });
    tabs_->addTab(first, QString());

    // Second tab: every reconciled operation.
    auto* second = new QWidget;
    auto* scol = new QVBoxLayout(second);
    scol->setContentsMargins(16, 10, 16, 16);
    rapprocheesArea_ = new QStackedWidget;
    rapprocheesArea_->addWidget(
        tresoEtatVide("rapprocheesEmpty", "link_off", QStringLiteral("Aucun rapprochement effectue")));
    rapprocheesList_ = new ventes::CardList;
    rapprocheesList_->setObjectName("rapprocheesList");
    // Goes on the viewport rather than the list, as the filter reads viewport coordinates. This
    // list has no cardClicked connection, so a tap outside the right-hand zone has no effect from
    // this screen.
    rapprocheesList_->viewport()->installEventFilter(
        new RapDissocierFilter(rapprocheesList_, [this](int r) {
            if (peutDissocier_) confirmerDissociation(r);
        }));
    rapprocheesArea_->addWidget(rapprocheesList_);
    scol->addWidget(rapprocheesArea_, 1);
    tabs_->addTab(second, QString());

    // Page 0 is the loading page and page 1 the tabs; loadData switches by these indexes, so the
    // order of the two addWidget calls matters.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage(true));
    body_->addWidget(tabs_);
    root->addWidget(body_, 1);

    // Gives titles, counters and empty states their zero values first, so that a failed first load
    // still uncovers a complete page.
    showAll();
    refresh_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(); });
    loadData();
}

RapprochementScreen::~RapprochementScreen() = default;

// Reloads all three lists together, so an operation and its pairing state come from the same
// answer. Called at construction, by the refresh follower and after each successful action.
void RapprochementScreen::loadData() {
    loading_ = true;
    body_->setCurrentIndex(0);
    // The service pointer is taken here, before the work starts, so the work itself does not read
    // services_.
    TresorerieService* treso = &services_.treso();
    // The first function fetches and touches no member or widget; everything that changes the
    // screen sits in the closure it returns or in the failure handler. Keep that split when adding
    // to the load.
    load_->start(
        [this, treso] {
            auto listes = treso->getListesRapprochement();
            // The closure is mutable because it moves the lists out of its capture; a const one
            // would copy them. It is therefore good for one run, as a second would find the
            // vectors emptied.
            return std::function<void()>(
                [this, listes = std::move(listes)]() mutable {
                    operations_ = std::move(listes.operations);
                    reglements_ = std::move(listes.reglements);
                    rapprochees_ = std::move(listes.rapprochees);
                    // The selected records are copies from the previous lists and may since have
                    // been paired or changed, so both are dropped before the redraw.
                    operation_.reset();
                    reglement_.reset();
                    loading_ = false;
                    showAll();
                    body_->setCurrentIndex(1);
                });
        },
        [this](const QString& message) {
            // On failure the previous lists and selection stay as they were, and the page becomes
            // usable again beneath the message.
            loading_ = false;
            body_->setCurrentIndex(1);
            showMessage(this, "Erreur: " + message, MessageKind::failure);
        });
}

// Must follow every change to the lists or the selection, since nothing else refreshes the tiles.
// The cards are built in vector order, which is what lets a clicked row serve as an index into the
// same vector.
void RapprochementScreen::showAll() {
    subtitle_->setText(QString::number(operations_.size()) + " op. / " + QString::number(reglements_.size()) +
                       " reg. en attente");
    tabs_->setTabText(0, "A rapprocher (" + QString::number(operations_.size()) + " / " +
                             QString::number(reglements_.size()) + ")");
    tabs_->setTabText(1, QString::fromUtf8("Rapprochés (") + QString::number(rapprochees_.size()) + ")");
    operationsTitle_->setText("Operations (" + QString::number(operations_.size()) + ")");
    reglementsTitle_->setText("Reglements (" + QString::number(reglements_.size()) + ")");

    std::vector<ventes::Card> ops;
    ops.reserve(operations_.size());
    // Records are matched by id, because operation_ is a copy and not a pointer into operations_.
    for (const auto& op : operations_) ops.push_back(rapOperationTile(op, operation_ && operation_->id == op.id));
    operationsList_->setCards(std::move(ops));
    operationsArea_->setCurrentIndex(operations_.empty() ? 0 : 1);

    std::vector<ventes::Card> regs;
    regs.reserve(reglements_.size());
    for (const auto& r : reglements_) regs.push_back(rapReglementTile(r, reglement_ && reglement_->id == r.id));
    reglementsList_->setCards(std::move(regs));
    reglementsArea_->setCurrentIndex(reglements_.empty() ? 0 : 1);

    std::vector<ventes::Card> faits;
    faits.reserve(rapprochees_.size());
    for (const auto& op : rapprochees_) faits.push_back(rapRapprocheeTile(op, peutDissocier_));
    rapprocheesList_->setCards(std::move(faits));
    rapprocheesArea_->setCurrentIndex(rapprochees_.empty() ? 0 : 1);
    showAction();
}

// The gap is absolute, so which side is larger is not told. With 120.00 against 100.00 it reports
// a gap of 20.00; with 100.00 against 100.005 the difference stays under the 0.01 tolerance, which
// absorbs floating-point noise, and the amounts count as identical.
QString RapprochementScreen::actionText() const {
    if (!operation_ || !reglement_) return QStringLiteral("Selectionnez une operation et un reglement");
    const double ecart = std::fabs(operation_->montant - reglement_->montant);
    if (ecart > 0.01) return "Ecart de " + tresoMontant(ecart);
    return QStringLiteral("Montants identiques");
}

// One selected record is enough to show the bar, which then asks for both; the button also needs
// the second record and the right to pair.
void RapprochementScreen::showAction() {
    actionBar_->setVisible(operation_ || reglement_);
    const bool deux = operation_ && reglement_;
    const QString text = actionText();
    QColor colour = kRapGrey;
    // The 0.01 limit here must stay equal to the one in actionText and confirmerRapprochement, or
    // the colour, the text and the dialog's warning would disagree about the same pair.
    if (deux) colour = std::fabs(operation_->montant - reglement_->montant) > 0.01 ? kRapOrange : kRapGreen;
    actionLabel_->setText(text);
    actionLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    rapprocherButton_->setVisible(deux && peutRapprocher_);
}

// Rows outside the current list are ignored. At most one operation is selected: tapping another
// replaces it, and tapping the same one clears it.
void RapprochementScreen::toggleOperation(int row) {
    if (row < 0 || std::size_t(row) >= operations_.size()) return;
    const auto& op = operations_[std::size_t(row)];
    if (operation_ && operation_->id == op.id)
        operation_.reset();
    else
        operation_ = op;
    showAll();
}

// Works as toggleOperation does but on its own selection, so the two columns never clear each
// other.
void RapprochementScreen::toggleReglement(int row) {
    if (row < 0 || std::size_t(row) >= reglements_.size()) return;
    const auto& r = reglements_[std::size_t(row)];
    if (reglement_ && reglement_->id == r.id)
        reglement_.reset();
    else
        reglement_ = r;
    showAll();
}

// Returns null, and opens nothing, unless both records are selected and the user may pair. A gap
// in the amounts adds a warning but does not prevent the pairing.
QDialog* RapprochementScreen::confirmerRapprochement() {
    if (!operation_ || !reglement_ || !peutRapprocher_) return nullptr;
    const double ecart = std::fabs(operation_->montant - reglement_->montant);
    // The dialog keeps the two ids it was opened for: a reload meanwhile changes nothing.
    const std::string operationId = operation_->id;
    const std::string reglementId = reglement_->id;
    return rapConfirm(this, "confirmerRapprochement", QStringLiteral("Confirmer le rapprochement"),
                      {"Operation : " + rapText(operation_->numero) + " - " + tresoMontant(operation_->montant),
                       "Reglement : " + rapText(reglement_->numero) + " - " + tresoMontant(reglement_->montant)},
                      ecart > 0.01 ? "Ecart: " + tresoMontant(ecart) : QString(), QStringLiteral("Rapprocher"), false,
                      [this, operationId, reglementId] { rapprocher(operationId, reglementId); });
}

// The right is tested here as well as in the tap handler, since this method is public and can be
// called directly. Null comes back for a missing right or a row outside rapprochees_.
QDialog* RapprochementScreen::confirmerDissociation(int row) {
    if (!peutDissocier_ || row < 0 || std::size_t(row) >= rapprochees_.size()) return nullptr;
    // Row numbers lose their meaning once the list is reloaded, so the row is turned into a record
    // and its id at once.
    const OperationTresorerie op = rapprochees_[std::size_t(row)];
    const std::string operationId = op.id;
    return rapConfirm(this, "confirmerDissociation", QStringLiteral("Dissocier le rapprochement"),
                      {"Voulez-vous dissocier l'operation \"" + rapText(op.numero) + "\" de son reglement ?"}, QString(),
                      QStringLiteral("Dissocier"), true, [this, operationId] { dissocier(operationId); });
}

// Takes ids rather than the current selection, so it acts on what the dialog displayed. The work
// runs through action_, and the reload it triggers through load_, so finishing an action does not
// restart the object that is running it.
void RapprochementScreen::rapprocher(const std::string& operationId, const std::string& reglementId) {
    TresorerieService* treso = &services_.treso();
    action_->start(
        [this, treso, operationId, reglementId] {
            // Pressed again after a lost answer, the pairing the server made
            // is met, not refused as already reconciled.
            static LanActionsParDocument rapprochements;
            // The key joins both ids, so the same operation with another settlement counts as a
            // different action: "12|7" and "12|8" are distinct. The object is static, hence shared
            // by every instance of this screen and kept after one is closed.
            rapprochements.executer(operationId + "|" + reglementId, {},
                                    [&] { treso->rapprocher(operationId, reglementId); });
            return std::function<void()>([this] {
                showMessage(this, QStringLiteral("Rapprochement effectue avec succes"), MessageKind::success);
                // The reload moves the pair to the second tab and clears the selection, which also
                // hides the action bar.
                loadData();
            });
        },
        [this](const QString& message) { showMessage(this, "Erreur: " + message, MessageKind::failure); });
}

// Follows the same path as rapprocher, but the operation's id alone is the key, as that is all the
// service call takes.
void RapprochementScreen::dissocier(const std::string& operationId) {
    TresorerieService* treso = &services_.treso();
    action_->start(
        [this, treso, operationId] {
            static LanActionsParDocument dissociations;
            // This static object is separate from the one in rapprocher, so undoing a pairing and
            // making one never share a key.
            dissociations.executer(operationId, {}, [&] { treso->dissocierRapprochement(operationId); });
            return std::function<void()>([this] {
                showMessage(this, QStringLiteral("Rapprochement dissocie"), MessageKind::success);
                loadData();
            });
        },
        [this](const QString& message) { showMessage(this, "Erreur: " + message, MessageKind::failure); });
}

}  // namespace tavrin::tresorerie
