/*
 * Lists the destocking requests that await a decision and lets the user approve or reject them. A
 * background load fills demandes_, and redessiner() filters that list into the model and picks the
 * page to show. Cards are painted rather than built from widgets: the delegate draws the buttons,
 * finds clicks with the same geometry and calls valider() or rejeter(), which both lead to
 * decider(). While a decision runs, its request id stays in enCours_, which greys the card's
 * buttons and blocks a second press. Results return through guarded pointers, as the screen may
 * have been closed meanwhile.
 */
#include "features/stocks/screens/demandes_destockage_screen.h"

#include "core/currency/app_constants.h"
#include "core/repository/lan_operation_key.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/stocks/screens/stocks_list_page.h"
#include "features/stocks/services/stock_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::stocks {

namespace {

// A quantity within 1e-9 of a whole number is shown without decimals, which absorbs floating-point
// noise: 2.9999999999 reads "3". Others get the two-decimal format.
QString qteTexte(double q) {
    return std::abs(q - std::round(q)) < 1e-9 ? QString::number(static_cast<long long>(std::llround(q)))
                                               : QString::fromStdString(MontantFormat{.decimals = 2}.format(q));
}
// The search text must already be in lower case, since only the field's text is lowered here. An
// absent field never matches.
bool contientDest(const std::optional<std::string>& t, const QString& q) {
    return t && QString::fromStdString(*t).toLower().contains(q);
}

}  // namespace

// Prepares the texts of one card. The delegate calls it both to measure and to paint, so the two
// agree on which rows the card has.
CarteDestockage CarteDestockage::de(const MouvementStock& m) {
    CarteDestockage c;
    c.reference = QString::fromStdString(m.reference);
    // The conversion comes before the day and hour are taken, because near midnight the local date
    // can differ from the stored one.
    const DateTime l = m.date.toLocal();
    c.date = QDateTime(QDate(l.year(), l.month(), l.day()), QTime(l.hour(), l.minute())).toString("dd/MM/yyyy HH:mm");
    double total = 0;
    for (const auto& ligne : m.lignes) total += ligne.quantite;
    c.chips << QStringLiteral("Articles: ") + QString::number(m.lignes.size())
            // Halves upward: 4.5 reads 5.
            << QStringLiteral("Quantité totale: ") + QString::number(static_cast<long long>(std::floor(total + 0.5)));
    if (m.venteId) c.chips << QStringLiteral("Vente: ") + QString::fromStdString(*m.venteId);
    if (m.emplacementSourceNom) c.chips << QStringLiteral("Source: ") + QString::fromStdString(*m.emplacementSourceNom);
    // An empty motive counts as absent. The field then stays empty, and the card reserves no row
    // for it.
    if (m.motif && !m.motif->empty()) c.motif = QStringLiteral("Motif: ") + QString::fromStdString(*m.motif);
    if (m.notes && !m.notes->empty()) c.note = QStringLiteral("Note: ") + QString::fromStdString(*m.notes);
    // A card lists at most four lines and sums up the rest: six articles give four lines and "+2
    // autre(s) article(s)".
    for (std::size_t i = 0; i < m.lignes.size() && i < 4; ++i)
        c.lignes.emplace_back(QString::fromStdString(m.lignes[i].articleNom) + " (" +
                                  QString::fromStdString(m.lignes[i].articleCode) + ")",
                              "x" + qteTexte(m.lignes[i].quantite));
    if (m.lignes.size() > 4)
        c.autres = "+" + QString::number(m.lignes.size() - 4) + QStringLiteral(" autre(s) article(s)");
    return c;
}

// Holds the requests that passed the filter, in display order. The delegate reads whole records
// through at() rather than through item roles.
class DestockageModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The rows must be swapped between the two reset calls, so that the view drops what it knew of
    // the old rows before it reads the new ones.
    void set(std::vector<MouvementStock> v) {
        beginResetModel();
        rows_ = std::move(v);
        endResetModel();
    }
    // Has every card repainted although no row changed, for when the set of running decisions did.
    // An empty list is left out because it has no first or last index to report.
    void toucher() {
        if (!rows_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
    }
    // The access is bounds-checked: a row out of range, negative ones included, throws instead of
    // reading past the list.
    const MouvementStock& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    // The list is flat, so a valid parent, which would be a row, has no children.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role == Qt::DisplayRole && i.isValid()) return QString::fromStdString(at(i.row()).reference);
        return {};
    }

private:
    std::vector<MouvementStock> rows_;
};

namespace {

// Draws the cards and turns mouse releases into decisions. It keeps no state of its own: the
// requests come from the model and the running decisions from the screen, both of which it only
// borrows.
class CarteDestockageDelegate : public QStyledItemDelegate {
public:
    CarteDestockageDelegate(DestockageModel* model, DemandesDestockageScreen* ecran)
        : QStyledItemDelegate(ecran), model_(model), ecran_(ecran) {}

    // These figures must match the steps by which paint() moves down. A card with a motive, no
    // note and two lines takes 92 for padding, title and chips, 20 for the motive, 44 for the
    // lines and 66 for the button area, 222 in all.
    static int hauteur(const CarteDestockage& c) {
        int h = 16 + 42 + 34;
        if (!c.motif.isEmpty()) h += 20;
        if (!c.note.isEmpty()) h += 20;
        h += static_cast<int>(c.lignes.size()) * 22 + (c.autres.isEmpty() ? 0 : 20);
        return h + 12 + 38 + 16;
    }
    // The two buttons' places in a card.
    static std::pair<QRectF, QRectF> boutons(const QRectF& carte) {
        // Takes off 16 of padding on each side and a gap of 12, then halves the rest: a card 400
        // wide gets two buttons of 178.
        const double w = (carte.width() - 32 - 12) / 2;
        // The buttons are placed from the bottom edge, so they don't depend on how many rows stand
        // above them.
        const double y = carte.bottom() - 16 - 38;
        return {QRectF(carte.left() + 16, y, w, 38), QRectF(carte.left() + 16 + w + 12, y, w, 38)};
    }
    // The margins take 6 above and 6 below the card, which sizeHint() adds back as 12. Painting
    // and click detection both start from this rectangle.
    static QRectF carteDe(const QRect& r) { return QRectF(r).adjusted(12, 6, -12, -6); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.rect.width(), hauteur(CarteDestockage::de(model_->at(index.row()))) + 12};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const MouvementStock& m = model_->at(index.row());
        const CarteDestockage c = CarteDestockage::de(m);
        // The state is asked for at each paint, so a repaint is enough to grey the buttons or
        // bring them back.
        const bool occupe = ecran_->enCours(m.id);
        // The painter is shared with the other rows, so the pen, brush and font changed below are
        // put back by the restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF carte = carteDe(option.rect);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 10, 10);
        p->fillPath(chemin, Qt::white);
        p->setPen(QPen(QColor(0xE6, 0xE8, 0xEC), 1));
        p->drawPath(chemin);
        const double x = carte.left() + 16;
        // From here y marks the top of the next block and moves down by the amounts counted in
        // hauteur().
        double y = carte.top() + 16;
        QFont f = option.font;
        f.setPixelSize(15);
        f.setBold(true);
        p->setFont(f);
        p->setPen(QColor(0x1A, 0x1A, 0x1A));
        p->drawText(QPointF(x, y + 14), c.reference);
        QFont n = option.font;
        n.setPixelSize(12);
        p->setFont(n);
        p->setPen(QColor(0x8A, 0x8A, 0x8A));
        p->drawText(QPointF(x, y + 34), c.date);
        const QRectF badge(carte.right() - 16 - 90, y, 90, 22);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0xFF, 0xF3, 0xE0));
        p->drawRoundedRect(badge, 11, 11);
        p->setPen(QColor(0xE6, 0x51, 0x00));
        p->drawText(badge, Qt::AlignCenter, QStringLiteral("En attente"));
        y += 42;
        double xc = x;
        for (const QString& chip : c.chips) {
            // The width is measured with the font the painter is using at this point, plus 8 of
            // padding on each side. The chips stay on one row, which is why the height reserves a
            // fixed 34 for them.
            const double w = QFontMetricsF(n).horizontalAdvance(chip) + 16;
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xF1, 0xF3, 0xF6));
            p->drawRoundedRect(QRectF(xc, y + 4, w, 22), 6, 6);
            p->setPen(QColor(0x44, 0x44, 0x44));
            p->drawText(QRectF(xc, y + 4, w, 22), Qt::AlignCenter, chip);
            xc += w + 8;
        }
        y += 34;
        p->setPen(QColor(0x55, 0x55, 0x55));
        for (const QString& t : {c.motif, c.note})
            if (!t.isEmpty()) {
                // The text is cut with an ellipsis at the card's inner width, as only one row of
                // 20 is reserved for it.
                p->drawText(QRectF(x, y, carte.width() - 32, 20), Qt::AlignVCenter | Qt::AlignLeft,
                            QFontMetricsF(n).elidedText(t, Qt::ElideRight, carte.width() - 32));
                y += 20;
            }
        for (const auto& [nom, qte] : c.lignes) {
            p->setPen(QColor(0x1A, 0x1A, 0x1A));
            // The name's area ends 68 short of the quantity's right edge, which leaves that much
            // room for the quantity drawn next.
            p->drawText(QRectF(x, y, carte.width() - 100, 22), Qt::AlignVCenter | Qt::AlignLeft, nom);
            QFont b = n;
            b.setBold(true);
            p->setFont(b);
            p->drawText(QRectF(x, y, carte.width() - 32, 22), Qt::AlignVCenter | Qt::AlignRight, qte);
            // Back to the regular font, which the next name and the closing line expect.
            p->setFont(n);
            y += 22;
        }
        if (!c.autres.isEmpty()) {
            p->setPen(QColor(0x8A, 0x8A, 0x8A));
            p->drawText(QRectF(x, y, carte.width() - 32, 20), Qt::AlignVCenter | Qt::AlignLeft, c.autres);
        }
        const auto [rejeter, valider] = boutons(carte);
        // Both buttons turn grey during a decision, the same condition under which editorEvent()
        // ignores them.
        const QColor rouge = occupe ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xC6, 0x28, 0x28);
        p->setPen(QPen(rouge, 1.2));
        p->setBrush(Qt::white);
        p->drawRoundedRect(rejeter, 6, 6);
        p->drawText(rejeter, Qt::AlignCenter, QStringLiteral("✕ Rejeter"));
        p->setPen(Qt::NoPen);
        p->setBrush(occupe ? QColor(0xD5, 0xD5, 0xD5) : QColor(0x2E, 0x7D, 0x32));
        p->drawRoundedRect(valider, 6, 6);
        p->setPen(Qt::white);
        p->drawText(valider, Qt::AlignCenter, QStringLiteral("✓ Valider"));
        p->restore();
    }
    // Acts on the release of the mouse button and finds the target with the rectangles used for
    // painting, so the clickable areas are those drawn. Returning true tells the view that the
    // event was handled; a release elsewhere on the card is left to it.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease || !index.isValid()) return false;
        const QPointF pos = static_cast<QMouseEvent*>(event)->position();
        const auto [rejeter, valider] = boutons(carteDe(option.rect));
        // This must be a copy and not a reference: the rejection dialog runs its own event loop,
        // during which a reload can replace the model's rows.
        const MouvementStock m = model_->at(index.row());
        // A running decision leaves its card's buttons inert.
        if (ecran_->enCours(m.id)) return rejeter.contains(pos) || valider.contains(pos);
        if (valider.contains(pos)) {
            ecran_->valider(m);
            return true;
        }
        if (rejeter.contains(pos)) {
            ecran_->rejeter(m);
            return true;
        }
        return false;
    }

private:
    DestockageModel* model_;
    DemandesDestockageScreen* ecran_;
};

}  // namespace

DemandesDestockageScreen::DemandesDestockageScreen(DestockageServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(new ventes::LatestLoad(this)) {
    setObjectName("demandesDestockageScreen");
    // Services left null fall back to the shared instances. This comes before the first load,
    // which uses the stock service.
    if (!services_.stock) services_.stock = &StockService::instance();
    if (!services_.users) services_.users = &users::UserService::instance();
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    QVBoxLayout* ev = nullptr;
    QFrame* entete = stocksListeBandeau("destockage", QMargins(8, 8, 12, 10), &ev);
    auto* haut = new QHBoxLayout;
    haut->addWidget(stocksListeRetour(this, "destockage"));
    auto* titre = new QLabel(QStringLiteral("Demandes de déstockage"));
    titre->setObjectName("destockageTitle");
    titre->setStyleSheet("font-size: 18px; font-weight: 700;");
    haut->addWidget(titre, 1);
    haut->addWidget(stocksListeActualiser(this, "destockage", [this] { loadDemandes(); }));
    ev->addLayout(haut);
    recherche_field_ = new QLineEdit;
    recherche_field_->setObjectName("destockageSearch");
    recherche_field_->setPlaceholderText(QStringLiteral("Rechercher une référence, un article, un motif..."));
    recherche_field_->setStyleSheet("QLineEdit { background: white; border-radius: 6px; padding: 6px 8px; }");
    connect(recherche_field_, &QLineEdit::textChanged, this, [this](const QString& t) { setRecherche(t); });
    ev->addWidget(recherche_field_);
    racine->addWidget(entete);

    corps_ = new QStackedWidget;
    // The order in which the pages are added matters, as redessiner() picks them by index: 0 for
    // loading, 1 for empty, 2 for the list.
    corps_->addWidget(loadingPage());
    stocksListeVide(corps_, "destockage", {}, {}, QStringLiteral("Aucune demande en attente"),
                    QStringLiteral("Les demandes de déstockage créées depuis le POS apparaîtront ici."));
    liste_ = cardListView("destockageList");
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    model_ = new DestockageModel(liste_);
    liste_->setModel(model_);
    liste_->setItemDelegate(new CarteDestockageDelegate(model_, this));
    corps_->addWidget(liste_);
    racine->addWidget(corps_, 1);

    // Reloads triggered from outside are silent, so the cards stay on screen instead of giving way
    // to the loading page.
    stocksListeSuivre(this, services_.refreshCounter, refresh_, stock_, [this] { loadDemandes(true); },
                      [this] { loadDemandes(true); });
    // The first load comes last because it redraws at once and so needs the model and the page
    // stack in place.
    loadDemandes();
}

DemandesDestockageScreen::~DemandesDestockageScreen() = default;

// Fetches the pending requests anew. A silent load keeps the current cards until the new list
// arrives, and a failure is reported in either mode and leaves the last list as it was.
void DemandesDestockageScreen::loadDemandes(bool silent) {
    if (!silent) {
        loading_ = true;
        redessiner();
    }
    // The service pointer is copied out so that the background part never has to reach into the
    // screen.
    StockService* stock = services_.stock;
    // Becomes null when the screen is destroyed, which the callbacks test before touching any
    // member.
    QPointer<DemandesDestockageScreen> moi(this);
    load_->start(
        [stock, moi]() -> std::function<void()> {
            auto liste = stock->getDemandesDestockageEnAttente();
            // The fetch hands back a second function that applies the result, which keeps changes
            // to the widgets out of the background part. It is mutable so that the list can be
            // moved out of it.
            return [moi, liste = std::move(liste)]() mutable {
                if (!moi) return;
                moi->demandes_ = std::move(liste);
                moi->loading_ = false;
                moi->redessiner();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            moi->loading_ = false;
            moi->redessiner();
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
        });
}

// Serves both typing and calls from code. When the user types, the field already holds the text
// and is left alone; otherwise it is updated with its signals blocked, as textChanged would call
// this method again.
void DemandesDestockageScreen::setRecherche(const QString& texte) {
    recherche_ = texte;
    if (recherche_field_->text() != texte) {
        QSignalBlocker b(recherche_field_);
        recherche_field_->setText(texte);
    }
    redessiner();
}

// Keeps a request when its reference, note, motive or one of its lines' article names or codes
// contains the search text, whatever the case. Spaces around the search are dropped, so " ART "
// finds "art-101", and a blank search keeps the whole list.
std::vector<MouvementStock> DemandesDestockageScreen::filteredDemandes() const {
    const QString q = recherche_.trimmed().toLower();
    if (q.isEmpty()) return demandes_;
    std::vector<MouvementStock> out;
    for (const auto& d : demandes_) {
        bool ok = QString::fromStdString(d.reference).toLower().contains(q) || contientDest(d.notes, q) ||
                  contientDest(d.motif, q);
        for (const auto& l : d.lignes)
            ok = ok || QString::fromStdString(l.articleNom).toLower().contains(q) ||
                 QString::fromStdString(l.articleCode).toLower().contains(q);
        if (ok) out.push_back(d);
    }
    return out;
}

void DemandesDestockageScreen::redessiner() {
    const auto visibles = filteredDemandes();
    model_->set(visibles);
    // Loading takes precedence over the other two pages. The empty page also appears when requests
    // exist but the search matches none of them.
    corps_->setCurrentIndex(loading_ ? 0 : (visibles.empty() ? 1 : 2));
}

// An approval carries no reason and asks for no confirmation, so it goes straight to the common
// path.
void DemandesDestockageScreen::valider(const MouvementStock& demande) { decider(demande, true, std::nullopt); }

// Asks for an optional reason in a modal dialog, then takes the common path. The user is checked
// first, so that nobody types a reason that can't be sent; decider() checks again once the dialog
// is closed.
void DemandesDestockageScreen::rejeter(const MouvementStock& demande) {
    if (!services_.users->currentUser()) {
        showMessage(this, QStringLiteral("Aucun utilisateur connecté"), MessageKind::failure, std::chrono::seconds(4));
        return;
    }
    QDialog d(this);
    d.setObjectName("destockageRejectDialog");
    d.setWindowTitle(QStringLiteral("Rejeter la demande"));
    auto* lay = new QVBoxLayout(&d);
    auto* titre = new QLabel(QStringLiteral("Rejeter la demande"));
    titre->setStyleSheet("font-size: 16px; font-weight: 700;");
    lay->addWidget(titre);
    lay->addWidget(new QLabel(QStringLiteral("Motif de rejet")));
    auto* champ = new QPlainTextEdit;
    champ->setObjectName("destockageRejectReason");
    champ->setPlaceholderText(QStringLiteral("Explique pourquoi la demande est rejetée"));
    // Makes room for three lines of text in the current font, plus 16 for the frame and margins.
    champ->setFixedHeight(champ->fontMetrics().lineSpacing() * 3 + 16);
    lay->addWidget(champ);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("destockageRejectCancel");
    auto* ok = new QPushButton(QStringLiteral("Rejeter"));
    ok->setObjectName("destockageRejectOk");
    ok->setStyleSheet("QPushButton { background: #C62828; color: white; border-radius: 6px; padding: 6px 14px; }");
    rangee->addWidget(annuler);
    rangee->addWidget(ok);
    lay->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QPointer<DemandesDestockageScreen> moi(this);
    // Cancelling or closing the dialog leaves the request undecided.
    if (d.exec() != QDialog::Accepted || !moi) return;
    const QString raison = champ->toPlainText().trimmed();
    // A reason made only of spaces counts as none, and the rejection is still sent.
    decider(demande, false, raison.isEmpty() ? std::nullopt : std::optional(raison.toStdString()));
}

// Common path of both decisions: marks the request as running, calls the service in the
// background, then reports the outcome. The reason matters only for a rejection.
void DemandesDestockageScreen::decider(const MouvementStock& demande, bool valider,
                                       const std::optional<std::string>& raison) {
    // The card ignores presses during a decision, but a rejection dialog may be confirmed after
    // another decision on the same request has begun.
    if (enCours(demande.id)) return;
    const auto user = services_.users->currentUser();
    if (!user) {
        showMessage(this, QStringLiteral("Aucun utilisateur connecté"), MessageKind::failure, std::chrono::seconds(4));
        return;
    }
    // The id is recorded before the repaint, since the cards look it up while they are painted.
    enCours_.insert(demande.id);
    model_->toucher();
    StockService* stock = services_.stock;
    // The background part works on copies, because the request passed by reference may be gone
    // before the service answers.
    const std::string id = demande.id, userId = user->id, nom = user->fullName();
    const QString reference = QString::fromStdString(demande.reference);
    QPointer<DemandesDestockageScreen> moi(this);
    // Each decision on its own worker: a reload must not drop its outcome.
    auto tache = std::make_shared<ventes::LatestLoad>(this);
    // The callbacks carry the shared pointer, which keeps the loader from being destroyed as soon
    // as this method returns.
    tache->start(
        [=]() -> std::function<void()> {
            // One pending action per request, kept across presses and
            // reopened screens: a press after a lost answer meets the
            // decision the server made rather than a refusal.
            static LanActionsParDocument decisions;
            // The second argument spells out the decision with its reason, such as
            // "rejeter:abîmé", so an approval and a rejection of the same request differ, as do
            // rejections with different reasons.
            decisions.executer(id, (valider ? "valider:" : "rejeter:") + raison.value_or(""), [&] {
                if (valider)
                    stock->validerDemandeDestockage(id, userId, nom);
                else
                    stock->rejeterDemandeDestockage(id, raison, userId, nom);
            });
            return [moi, id, valider, reference, tache] {
                if (!moi) return;
                moi->enCours_.erase(id);
                showMessage(moi, QStringLiteral("Demande ") + reference + (valider ? " validée" : " rejetée"),
                            MessageKind::success);
                // The silent reload fetches the pending list again and redraws the cards, so no
                // separate repaint is asked for here.
                moi->loadDemandes(true);
            };
        },
        [moi, id, valider, tache](const QString& erreur) {
            if (!moi) return;
            // Nothing is reloaded after a failure: the request stays listed, and removing its id
            // before the repaint makes its buttons usable for another try.
            moi->enCours_.erase(id);
            moi->model_->toucher();
            showMessage(moi, (valider ? QStringLiteral("Validation impossible: ") : QStringLiteral("Rejet impossible: ")) + erreur,
                        MessageKind::failure);
        });
}

}  // namespace tavrin::stocks
