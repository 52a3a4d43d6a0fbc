/*
 * Shows treasury operations grouped by day, with header totals, a search field, filters, sorting
 * and the actions on one operation. A change of criteria is turned into a request, the database
 * answers with one page, and that page is merged into a shared immutable vector with a view of
 * indexes into it. The model flattens this view into header and tile rows, which the delegate
 * paints. The vector, its view and the flattened rows must be replaced together, since each
 * indexes the one before. Queries run in a work function that reads copies, and a second function
 * then updates the widgets.
 */
#include "features/tresorerie/screens/operations_list_screen.h"

#include "core/repository/lan_operation_key.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::tresorerie {

namespace {

const QColor kOlBleu(0x006699);
const QColor kOlVert(0x4CAF50);
const QColor kOlRouge(0xF44336);
const QColor kOlEntree(0x2E7D32);
const QColor kOlSortie(0xC62828);
// Row heights in pixels, given out by sizeHint. The offsets in paint are fixed numbers that must
// fit inside them: the pills end at 56 + 20 = 76 and the approve button at 52 + 26 = 78, both
// within the 84 of a tile.
constexpr int kOlEnteteH = 44;
constexpr int kOlTuileH = 84;
constexpr int kOlMarge = 16;

QColor olTeinte(const QColor& c, qreal a) {
    QColor t = c;
    t.setAlphaF(a);
    return t;
}

// Case-insensitive only when cherche is already lower case: the field is lowered here, the
// searched text is not. The caller lowers it once before its loop. An empty cherche matches any
// field.
bool olContient(const std::string& champ, const QString& cherche) {
    return QString::fromStdString(champ).toLower().contains(cherche);
}

// A pill painted at x on the baseline band; returns its right edge.
int olPilule(QPainter& p, int x, int y, const QString& texte, const QColor& fg, const QColor& bg) {
    // The font set here stays on the painter after the call, so callers set their own font again
    // before drawing other text.
    QFont f = p.font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const int w = QFontMetrics(f).horizontalAdvance(texte) + 14;
    const QRect r(x, y, w, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, 10, 10);
    p.setPen(fg);
    p.drawText(r, Qt::AlignCenter, texte);
    // QRect::right() is x + w - 1, so the value returned is the x where the next pill starts. A
    // pill at x 100 and 60 wide covers 100 to 159, 165 is returned, and 5 pixels stay empty
    // between the two.
    return r.right() + 6;
}

// Paints both kinds of rows straight from the model's structures rather than through data(), apart
// from the height, which asks for the EstEntete role. No widget exists per row: the approve button
// is only a drawing, and the list's click handler decides what a tap does.
class OlDelegate : public QStyledItemDelegate {
public:
    // Holds the address of the permission, not its value: the screen creates the delegate before
    // it has read the user's rights, and paint looks at the flag each time. The flag and the model
    // must therefore outlive the delegate.
    OlDelegate(OperationsListModel* model, const bool* approuver, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), approuver_(approuver) {}

    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        return QSize(o.rect.width(), i.data(OperationsListModel::EstEntete).toBool() ? kOlEnteteH : kOlTuileH);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = o.rect.adjusted(kOlMarge, 0, -kOlMarge, 0);
        const auto& ligne = model_->ligne(i.row());
        // The row only carries indexes. Its group gives the day and totals of a header, and the
        // position inside the group tells a tile whether it is the first or the last of its card.
        const auto& g = model_->vue().groupes[static_cast<std::size_t>(ligne.groupe)];
        // A position of -1 marks a day header. This branch has to restore the painter itself
        // before it returns, as it leaves ahead of the common restore at the end.
        if (ligne.position < 0) {
            QFont f = p->font();
            f.setPixelSize(14);
            f.setWeight(QFont::Bold);
            p->setFont(f);
            p->setPen(QColor(0x1A2740));
            p->drawText(r.adjusted(4, 12, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, OperationsListModel::texteJour(g.jour));
            // x is the right edge of the next badge and moves left as badges are drawn. With a
            // text 60 pixels wide the badge takes 76, and the following one ends 82 further left.
            int x = r.right();
            const auto badge = [&](const QString& t, const QColor& c) {
                QFont bf = p->font();
                bf.setPixelSize(12);
                bf.setWeight(QFont::Bold);
                p->setFont(bf);
                const int w = QFontMetrics(bf).horizontalAdvance(t) + 16;
                const QRect br(x - w, r.top() + 14, w, 22);
                p->setPen(Qt::NoPen);
                p->setBrush(olTeinte(c, 0.1));
                p->drawRoundedRect(br, 8, 8);
                p->setPen(c);
                p->drawText(br, Qt::AlignCenter, t);
                x -= w + 6;
            };
            // Drawn from the right, so the outgoing total sits at the edge and the incoming one to
            // its left. A total of zero gets no badge, as on a day that holds only drafts.
            if (g.sorties > 0) badge(QStringLiteral("-") + tsMontant(g.sorties), kOlRouge);
            if (g.entrees > 0) badge(QStringLiteral("+") + tsMontant(g.entrees), kOlVert);
            p->restore();
            return;
        }
        // Not null here: header rows, for which operation() gives null, have already returned.
        const OperationTresorerie* op = model_->operation(i.row());
        const bool premier = ligne.position == 0;
        const bool dernier = model_->estDerniereDuGroupe(i.row());
        // The group's white card, rounded at its first and last rows.
        QPainterPath carte;
        const QRectF cr(r);
        const qreal rad = 12;
        // A row between the first and the last stretches its rectangle 12 pixels above and below
        // itself. The rounded corners then fall outside the row and the clip on the next line cuts
        // them off, so neighbouring rows join into one card. A group of one operation is both
        // first and last and keeps its four corners.
        carte.addRoundedRect(cr.adjusted(0, premier ? 0 : -rad, 0, dernier ? 0 : rad), rad, rad);
        p->setClipRect(o.rect);
        p->fillPath(carte, o.state & QStyle::State_MouseOver ? QColor(0xFAFBFC) : QColor(Qt::white));
        // Clipping is lifted once the card is filled; it was only needed to cut the stretched
        // rectangle, and the rest is drawn inside the row.
        p->setClipping(false);
        if (!dernier) {
            p->setPen(QColor(0xEEEEEE));
            // 68 is the icon's left margin, its width and the gap after it: 12 + 44 + 12. The
            // separator thus begins beside the icon, not under it.
            p->drawLine(r.left() + 68, r.bottom(), r.right() - 12, r.bottom());
        }
        const QColor cc = tsCouleurCategorie(op->categorie);
        const QRect icone(r.left() + 12, r.top() + 18, 44, 44);
        p->setPen(Qt::NoPen);
        p->setBrush(olTeinte(cc, 0.12));
        p->drawRoundedRect(icone, 10, 10);
        p->setFont(AppTheme::iconFont(22));
        p->setPen(cc);
        p->drawText(icone, Qt::AlignCenter, AppTheme::iconText(tsIconeCategorie(op->categorie)));

        const bool entree = op->type == TypeOperation::entree;
        const QString montant = (entree ? QStringLiteral("+") : QStringLiteral("-")) + tsMontant(op->montant);
        QFont mf = AppTheme::textFont(15, QFont::Bold);
        p->setFont(mf);
        // The amount is measured before the label is laid out, because the label gets the width
        // the amount leaves. The amount itself is not shortened.
        const int mw = QFontMetrics(mf).horizontalAdvance(montant);
        p->setPen(entree ? kOlEntree : kOlSortie);
        const int gauche = icone.right() + 12;
        p->drawText(QRect(r.right() - 12 - mw, r.top() + 10, mw, 22), Qt::AlignRight | Qt::AlignVCenter, montant);
        QFont lf = AppTheme::textFont(14, QFont::DemiBold);
        p->setFont(lf);
        p->setPen(QColor(0x1A2740));
        // The 24 are 12 pixels of right margin and 12 between label and amount. In a list 800
        // wide, r runs from 16 to 783 and gauche is 83; an amount of 90 leaves 783 - 24 - 90 - 83
        // = 586 for the label, and longer text is elided.
        const int lw = r.right() - 24 - mw - gauche;
        p->drawText(QRect(gauche, r.top() + 10, lw, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(lf).elidedText(QString::fromStdString(op->libelle), Qt::ElideRight, lw));
        QString second = QString::fromStdString(op->compteNom);
        if (op->tiersNom) second += QStringLiteral(" · ") + QString::fromStdString(*op->tiersNom);
        p->setFont(AppTheme::iconFont(14));
        p->setPen(QColor(0x9E9E9E));
        p->drawText(QRect(gauche, r.top() + 34, 16, 18), Qt::AlignCenter, AppTheme::iconText("account_balance_wallet"));
        p->setFont(AppTheme::textFont(12));
        p->setPen(QColor(0x757575));
        p->drawText(QRect(gauche + 20, r.top() + 34, r.right() - gauche - 40, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(second, Qt::ElideRight, r.right() - gauche - 40));
        int x = gauche;
        const QColor sc = tsCouleurStatut(op->statut);
        // Each pill hands the next one its starting x, so the order of these calls is the order on
        // screen. The reconciled pill comes last and is the optional one, so it leaves no hole
        // when absent.
        x = olPilule(*p, x, r.top() + 56, tsLibelleStatut(op->statut), sc, olTeinte(sc, 0.12));
        x = olPilule(*p, x, r.top() + 56, tsLibelleCategorie(op->categorie), QColor(0x616161), QColor(0xEEEEEE));
        if (op->estRapprochee)
            olPilule(*p, x, r.top() + 56, QStringLiteral("✓ Rapproché"), QColor(0x1565C0), olTeinte(QColor(0x1565C0), 0.1));
        // The same two conditions as in handleOperationTap. They must stay equal, or a row would
        // show the button and open the detail sheet, or the reverse.
        if (OperationsListScreen::estDemandeEnAttente(*op) && *approuver_) {
            QFont bf = AppTheme::textFont(12, QFont::Bold);
            p->setFont(bf);
            const QString t = QStringLiteral("Approuver");
            const int w = QFontMetrics(bf).horizontalAdvance(t) + 20;
            const QRect br(r.right() - 12 - w, r.top() + 52, w, 26);
            p->setPen(Qt::NoPen);
            p->setBrush(kOlBleu);
            p->drawRoundedRect(br, 6, 6);
            p->setPen(Qt::white);
            p->drawText(br, Qt::AlignCenter, t);
        } else {
            p->setFont(AppTheme::iconFont(20));
            p->setPen(QColor(0xBDBDBD));
            p->drawText(QRect(r.right() - 36, r.top() + 52, 24, 26), Qt::AlignCenter, AppTheme::iconText("chevron_right"));
        }
        p->restore();
    }

private:
    OperationsListModel* model_;
    const bool* approuver_;
};

// Adds one total card to the row and returns its value label, empty until redraw fills it. name
// becomes the label's object name and, with "Card" added, the frame's. iconOut is for a caller
// that changes the icon later, as the net balance does with its sign.
QLabel* olKpi(QHBoxLayout* h, const char* name, const QString& libelle, const char* icon, const QColor& c,
              QLabel** iconOut = nullptr) {
    auto* f = new QFrame;
    f->setObjectName(QString::fromLatin1(name) + QStringLiteral("Card"));
    f->setStyleSheet(QStringLiteral("QFrame { background: rgba(255,255,255,30); border-radius: 10px; }"));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(12, 8, 12, 8);
    auto* t = new QHBoxLayout;
    auto* i = tsIcone(icon, c, 18);
    if (iconOut) *iconOut = i;
    t->addWidget(i);
    t->addWidget(tsTexte(libelle, QStringLiteral("color: rgba(255,255,255,200); font-size: 12px;")), 1);
    v->addLayout(t);
    auto* val = tsTexte(QString(), QStringLiteral("color: white; font-size: 17px; font-weight: 700;"));
    val->setObjectName(name);
    v->addWidget(val);
    h->addWidget(f, 1);
    return val;
}

}  // namespace

// --- the view of the loaded list -------------------------------------------------------------

OperationsVue calculerVueOperations(const std::vector<OperationTresorerie>& ops, const OperationsFiltres& f,
                                    const QString& recherche, SortOption tri) {
    // Positions in ops are kept and sorted, not operations, so nothing is copied. The view
    // returned holds these same positions and means something only beside the vector it was
    // computed from.
    std::vector<int> garde;
    garde.reserve(ops.size());
    const QString cherche = recherche.toLower();
    for (int i = 0; i < static_cast<int>(ops.size()); ++i) {
        const auto& o = ops[static_cast<std::size_t>(i)];
        // An unset filter lets everything pass and the set ones must all match. These cheap
        // comparisons come before the text search, which converts and lowers up to five strings
        // per operation.
        if (f.compte && o.compteId != *f.compte) continue;
        if (f.type && o.type != *f.type) continue;
        if (f.categorie && o.categorie != *f.categorie) continue;
        if (f.statut && o.statut != *f.statut) continue;
        // One field containing the text is enough. The third party and the reference are optional
        // and are tested for presence before they are read.
        if (!cherche.isEmpty() && !olContient(o.libelle, cherche) && !olContient(o.numero, cherche) &&
            !olContient(o.compteNom, cherche) && !(o.tiersNom && olContient(*o.tiersNom, cherche)) &&
            !(o.reference && olContient(*o.reference, cherche)))
            continue;
        garde.push_back(i);
    }
    const auto op = [&](int i) -> const OperationTresorerie& { return ops[static_cast<std::size_t>(i)]; };
    // The sorts are stable: operations with the same date or the same amount keep the order they
    // had in ops, so the same input always gives the same list.
    switch (tri) {
        case SortOption::dateDesc:
            std::stable_sort(garde.begin(), garde.end(), [&](int a, int b) { return op(a).dateOperation > op(b).dateOperation; });
            break;
        case SortOption::dateAsc:
            std::stable_sort(garde.begin(), garde.end(), [&](int a, int b) { return op(a).dateOperation < op(b).dateOperation; });
            break;
        case SortOption::montantDesc:
            std::stable_sort(garde.begin(), garde.end(), [&](int a, int b) { return op(a).montant > op(b).montant; });
            break;
        case SortOption::montantAsc:
            std::stable_sort(garde.begin(), garde.end(), [&](int a, int b) { return op(a).montant < op(b).montant; });
            break;
    }
    OperationsVue vue;
    vue.nombre = garde.size();
    // Under a date order a day's operations are neighbours, so the last group
    // is the one to look at; under an amount order the search goes back.
    std::map<QDate, int> index;
    for (int i : garde) {
        const auto& o = op(i);
        const QDate jour = tsJourLocal(o.dateOperation);
        OperationsVue::Groupe* g = nullptr;
        // By amount, days may come as 3 May, 5 May, 3 May. The third operation differs from the
        // last group, is found in the index and joins the first group, so a day has one header
        // whatever the order.
        if (!vue.groupes.empty() && vue.groupes.back().jour == jour) {
            g = &vue.groupes.back();
        } else if (auto it = index.find(jour); it != index.end()) {
            g = &vue.groupes[static_cast<std::size_t>(it->second)];
        } else {
            index[jour] = static_cast<int>(vue.groupes.size());
            vue.groupes.push_back(OperationsVue::Groupe{.jour = jour});
            // This pointer into the vector is good for the current turn only: a later push_back
            // may move the groups, which is why the index keeps positions instead of pointers.
            g = &vue.groupes.back();
        }
        g->operations.push_back(i);
        // Drafts and other statuses are listed and counted in nombre but add nothing to the
        // totals. With a validated entry of 500, a draft entry of 200 and a validated outflow of
        // 120, the day shows three operations, +500 and -120.
        if (o.statut == StatutOperation::validee) {
            if (o.type == TypeOperation::entree) {
                g->entrees += o.montant;
                vue.entrees += o.montant;
            } else {
                g->sorties += o.montant;
                vue.sorties += o.montant;
            }
        }
    }
    return vue;
}

// The one place where the model's content changes. The vector, the view and the rows are swapped
// between beginResetModel and endResetModel, so the list never asks for a row built from a mix of
// old and new. vue must have been computed from this very operations vector, as its indexes are
// used without a check.
void OperationsListModel::reset(OperationsPartagees operations, OperationsVue vue) {
    beginResetModel();
    operations_ = std::move(operations);
    vue_ = std::move(vue);
    lignes_.clear();
    for (int g = 0; g < static_cast<int>(vue_.groupes.size()); ++g) {
        // The header comes first with position -1, then the group's operations. Groups of two and
        // one operations give five rows: {0,-1}, {0,0}, {0,1}, {1,-1}, {1,0}.
        lignes_.push_back({g, -1});
        for (int k = 0; k < static_cast<int>(vue_.groupes[static_cast<std::size_t>(g)].operations.size()); ++k)
            lignes_.push_back({g, k});
    }
    endResetModel();
}

// A flat list: rows exist under the invalid root index only, and a valid parent has no children,
// as Qt expects of a list model.
int OperationsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lignes_.size());
}

// Goes from row to group and position, then to the index in the shared vector. Null means a day
// header, a row out of range or no vector yet, so callers test it before use. The pointer refers
// into the shared vector and may dangle after the next reset; whoever needs the operation longer
// copies it.
const OperationTresorerie* OperationsListModel::operation(int row) const {
    if (row < 0 || row >= static_cast<int>(lignes_.size()) || !operations_) return nullptr;
    const auto& l = lignes_[static_cast<std::size_t>(row)];
    if (l.position < 0) return nullptr;
    const int i = vue_.groupes[static_cast<std::size_t>(l.groupe)].operations[static_cast<std::size_t>(l.position)];
    return &(*operations_)[static_cast<std::size_t>(i)];
}

// The row must exist, there is no range check. For a header, -1 + 1 = 0 would equal the size of an
// empty group only, and the functions that build the views open a group just when they have an
// operation to put in it.
bool OperationsListModel::estDerniereDuGroupe(int row) const {
    const auto& l = lignes_[static_cast<std::size_t>(row)];
    return l.position + 1 == static_cast<int>(vue_.groupes[static_cast<std::size_t>(l.groupe)].operations.size());
}

QVariant OperationsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto& l = lignes_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case EstEntete: return l.position < 0;
        // The position inside the day's group, not the row in the list, and -1 for a header.
        case Indice: return l.position;
        case Qt::DisplayRole:
            if (l.position < 0) return texteJour(vue_.groupes[static_cast<std::size_t>(l.groupe)].jour);
            // The header case is answered just above, since operation() gives null for it.
            return QString::fromStdString(operation(index.row())->libelle);
        case Qt::ToolTipRole: {
            // What the row cuts to its width, whole.
            if (l.position < 0) return {};
            const auto* op = operation(index.row());
            QString t = QString::fromStdString(op->libelle) + "\n" + QString::fromStdString(op->numero) +
                        QStringLiteral(" · ") + QString::fromStdString(op->compteNom);
            if (op->tiersNom) t += QStringLiteral(" · ") + QString::fromStdString(*op->tiersNom);
            return t;
        }
        default: return {};
    }
}

// Today is read at each call and compared in local days, so a header painted after midnight goes
// from "Aujourd'hui" to "Hier" without the model being rebuilt.
QString OperationsListModel::texteJour(const QDate& jour) {
    const QDate today = tsJourLocal(DateTime::now());
    if (jour == today) return QStringLiteral("Aujourd'hui");
    if (jour == today.addDays(-1)) return QStringLiteral("Hier");
    return tsJourLong(jour);
}

// --- the screen -------------------------------------------------------------------------------

bool OperationsListScreen::estDemandeEnAttente(const OperationTresorerie& op) {
    // A transfer request is a transfer still in draft. The delegate and the tap handler share this
    // test, so that the button shown and the dialog opened go together.
    return op.categorie == CategorieOperation::virement && op.statut == StatutOperation::brouillon;
}

// Builds the widgets first, then reads the user's rights, sets the account filter and starts the
// first load. operations_ starts as an empty vector, not as null, because the paging code
// dereferences it without a test.
OperationsListScreen::OperationsListScreen(std::optional<std::string> compteId, OperationsListServices services,
                                           QWidget* parent)
    : QWidget(parent),
      argument_(std::move(compteId)),
      services_(services),
      operations_(std::make_shared<const std::vector<OperationTresorerie>>()),
      load_(new ventes::LatestLoad(this)),
      calcul_(new ventes::LatestLoad(this)),
      approbation_(new ventes::LatestLoad(this)),
      model_(new OperationsListModel(this)) {
    setObjectName("operationsListScreen");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // The blue header with its three totals.
    auto* bande = new QWidget;
    bande->setObjectName("headerBand");
    bande->setAttribute(Qt::WA_StyledBackground);
    bande->setStyleSheet(QStringLiteral("QWidget#headerBand { background: #006699; }"));
    auto* bv = new QVBoxLayout(bande);
    bv->setContentsMargins(12, 10, 12, 14);
    auto* tete = new QHBoxLayout;
    auto* retour = bandIconButton(QStringLiteral("backButton"), "arrow_back", QColor(Qt::white), QStringLiteral("Retour"));
    connect(retour, &QPushButton::clicked, this, [this] {
        // Looks for the nearest page stack among the ancestors. Inside one, the screen is popped
        // only while it is on top, so a second click during another page's display removes
        // nothing. Outside any stack it closes, provided it is a window of its own.
        for (QWidget* p = parentWidget(); p; p = p->parentWidget())
            if (auto* pile = qobject_cast<PageStack*>(p)) {
                if (pile->top() == this) pile->pop();
                return;
            }
        if (isWindow()) close();
    });
    tete->addWidget(retour);
    tete->addWidget(tsIcone("swap_vert", QColor(Qt::white), 24));
    auto* titres = new QVBoxLayout;
    titres->setSpacing(0);
    auto* titre = tsTexte(QStringLiteral("Opérations"), QStringLiteral("color: white; font-size: 19px; font-weight: 700;"));
    titre->setObjectName("headerTitle");
    titres->addWidget(titre);
    subtitle_ = tsTexte(QString(), QStringLiteral("color: rgba(255,255,255,200);"));
    subtitle_->setObjectName("headerSubtitle");
    titres->addWidget(subtitle_);
    tete->addLayout(titres, 1);
    auto* actualiser = bandIconButton(QStringLiteral("refreshButton"), "refresh", QColor(Qt::white), QStringLiteral("Actualiser"));
    connect(actualiser, &QPushButton::clicked, this, [this] { loadData(false); });
    tete->addWidget(actualiser);
    bv->addLayout(tete);
    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(10);
    entrees_ = olKpi(kpis, "kpiEntrees", QStringLiteral("Entrées"), "arrow_downward", kOlVert);
    sorties_ = olKpi(kpis, "kpiSorties", QStringLiteral("Sorties"), "arrow_upward", kOlRouge);
    net_ = olKpi(kpis, "kpiNet", QStringLiteral("Solde net"), "trending_up", kOlVert, &netIcon_);
    bv->addLayout(kpis);
    racine->addWidget(bande);

    // Search and actions.
    auto* barre = new QWidget;
    barre->setObjectName("searchBar");
    barre->setAttribute(Qt::WA_StyledBackground);
    barre->setStyleSheet(QStringLiteral("QWidget#searchBar { background: white; }"));
    auto* sh = new QHBoxLayout(barre);
    sh->setContentsMargins(16, 10, 16, 10);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText(QStringLiteral("Rechercher une opération…"));
    search_->setClearButtonEnabled(true);
    search_->addAction(AppTheme::icon("search", QColor(0x9E9E9E), 18), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(40);
    // Each change of the text restarts this single-shot timer, so a query leaves only after 150 ms
    // without typing. Keys at 0, 100 and 200 ms give one search, at 350 ms.
    auto* attente = new QTimer(this);
    attente->setSingleShot(true);
    attente->setInterval(150);
    connect(attente, &QTimer::timeout, this, [this] { setSearch(search_->text()); });
    connect(search_, &QLineEdit::textChanged, attente, qOverload<>(&QTimer::start));
    sh->addWidget(search_, 1);
    filtresButton_ = new QPushButton;
    filtresButton_->setObjectName("filtersButton");
    filtresButton_->setFixedSize(44, 44);
    connect(filtresButton_, &QPushButton::clicked, this, &OperationsListScreen::showFiltersSheet);
    // A child of the button, outside any layout, placed by hand: 26 + 18 = 44 puts its right edge
    // on that of the button.
    filtresBadge_ = new QLabel(filtresButton_);
    filtresBadge_->setObjectName("filtersBadge");
    filtresBadge_->setAlignment(Qt::AlignCenter);
    filtresBadge_->setFixedSize(18, 18);
    filtresBadge_->move(26, 0);
    filtresBadge_->setStyleSheet(QStringLiteral("background: #F44336; color: white; border-radius: 9px; font-size: 10px; font-weight: 700;"));
    sh->addWidget(filtresButton_);
    auto* tri = new QPushButton(AppTheme::icon("sort", QColor(0x424242), 22), QString());
    tri->setObjectName("sortButton");
    tri->setFixedSize(44, 44);
    tri->setStyleSheet(QStringLiteral("QPushButton { background: #F2F4F7; border: none; border-radius: 10px; }"));
    connect(tri, &QPushButton::clicked, this, &OperationsListScreen::showSortSheet);
    sh->addWidget(tri);
    racine->addWidget(barre);

    banner_ = new QWidget;
    banner_->setObjectName("activeFiltersBanner");
    banner_->setAttribute(Qt::WA_StyledBackground);
    banner_->setStyleSheet(QStringLiteral("QWidget#activeFiltersBanner { background: white; border-bottom: 1px solid #EEEEEE; }"));
    {
        auto* h = new QHBoxLayout(banner_);
        h->setContentsMargins(16, 0, 16, 8);
        auto* defile = new QScrollArea;
        defile->setFrameShape(QFrame::NoFrame);
        defile->setWidgetResizable(true);
        defile->setFixedHeight(40);
        defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        defile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* rangee = new QWidget;
        chips_ = new QHBoxLayout(rangee);
        chips_->setContentsMargins(0, 0, 0, 0);
        chips_->setSpacing(6);
        defile->setWidget(rangee);
        h->addWidget(defile, 1);
        auto* tout = new QPushButton(QStringLiteral("Effacer tout"));
        tout->setObjectName("effacerToutButton");
        tout->setFlat(true);
        tout->setStyleSheet(QStringLiteral("color: #F44336; font-weight: 600; border: none;"));
        connect(tout, &QPushButton::clicked, this, &OperationsListScreen::clearFilters);
        h->addWidget(tout);
    }
    racine->addWidget(banner_);

    body_ = new QStackedWidget;
    body_->setObjectName("listBody");
    body_->setAttribute(Qt::WA_StyledBackground);
    body_->setStyleSheet(QStringLiteral("QStackedWidget#listBody { background: #F5F6F8; }"));
    racine->addWidget(body_, 1);
    // The order in which pages are added is their index in redraw: 0 loading, 1 the list, 2 the
    // empty page. Inserting one before them means changing the numbers there.
    body_->addWidget(loadingPage(true));
    list_ = new QListView;
    list_->setObjectName("operationsList");
    list_->setModel(model_);
    // The address of the member is passed because the right itself is read further down in this
    // constructor.
    list_->setItemDelegate(new OlDelegate(model_, &peutApprouver_, list_));
    // Headers and tiles have different heights, so the view must ask the delegate for the size of
    // each row.
    list_->setUniformItemSizes(false);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setStyleSheet(QStringLiteral("QListView { background: #F5F6F8; padding-bottom: 80px; }"));
    // The next page when the list is scrolled to its end.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // The next page is asked for one tile before the end: with a maximum of 5000, from 4916
        // on. Scrolling in that zone fires this many times, and chargerSuite itself refuses the
        // calls that are not needed.
        if (v >= list_->verticalScrollBar()->maximum() - kOlTuileH) chargerSuite();
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        // A tap on a day header finds no operation and does nothing.
        if (const auto* op = model_->operation(i.row())) handleOperationTap(*op);
    });
    body_->addWidget(list_);
    auto* vide = new QWidget;
    {
        auto* v = new QVBoxLayout(vide);
        v->addStretch();
        emptyIcon_ = tsIcone("search_off", QColor(0xBDBDBD), 56);
        emptyIcon_->setAlignment(Qt::AlignCenter);
        v->addWidget(emptyIcon_);
        emptyTitle_ = tsTexte(QString(), QStringLiteral("color: #424242; font-size: 16px; font-weight: 600;"));
        emptyTitle_->setObjectName("emptyTitle");
        emptyTitle_->setAlignment(Qt::AlignCenter);
        v->addWidget(emptyTitle_);
        emptyText_ = tsTexte(QString(), QStringLiteral("color: #9E9E9E;"));
        emptyText_->setObjectName("emptyText");
        emptyText_->setAlignment(Qt::AlignCenter);
        v->addWidget(emptyText_);
        emptyButton_ = new QPushButton(AppTheme::icon("filter_alt_off", kOlBleu, 18), QStringLiteral("Effacer les filtres"));
        emptyButton_->setObjectName("effacerFiltresButton");
        connect(emptyButton_, &QPushButton::clicked, this, &OperationsListScreen::clearFilters);
        tsBoutonCentre(v, emptyButton_);
        v->addStretch();
    }
    body_->addWidget(vide);

    // Start: listener, permission, the argument as account filter, load.
    QPointer<OperationsListScreen> moi(this);
    // A change of the refresh counter reloads silently: the rows on screen stay until the new ones
    // arrive, instead of giving way to the loading page.
    refresh_ = tsSuivreRafraichissement(this, services_.refreshCounter, [this] { loadData(true); });
    const auto user = services_.screens.userService().currentUser();
    // The rights are read once, while the screen is built. A change of user or of rights shows on
    // a new screen, not on this one.
    peutCreer_ = tsDroit(user, "creer_operation");
    peutApprouver_ = tsDroit(user, "gerer_comptes");
    if (peutCreer_) {
        // Without the right to create, the button is not made at all, hence the null test in
        // resizeEvent. It is a direct child outside the layout, so it floats over the list and
        // resizeEvent has to place it.
        nouvelle_ = tsBouton("nouvelleOperationButton", QStringLiteral("Nouvelle opération"), kOlBleu, "add");
        nouvelle_->setParent(this);
        nouvelle_->setStyleSheet(nouvelle_->styleSheet() + QStringLiteral(" QPushButton { border-radius: 22px; padding: 10px 18px; }"));
        nouvelle_->adjustSize();
        nouvelle_->show();
        connect(nouvelle_, &QPushButton::clicked, this, &OperationsListScreen::showOperationForm);
    }
    // Must come before the load, since the request is built from filtres_. From here on the
    // account given at opening is an ordinary filter, with its own chip that can be closed.
    filtres_.compte = argument_;
    redraw();
    loadData(false);
}

OperationsListScreen::~OperationsListScreen() = default;

const OperationsVue& OperationsListScreen::vue() const { return model_->vue(); }

void OperationsListScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (nouvelle_) {
        // The button's size is settled before its place is computed from it, 20 pixels from the
        // right and bottom edges. raise() keeps it above the list it overlaps.
        nouvelle_->adjustSize();
        nouvelle_->move(width() - nouvelle_->width() - 20, height() - nouvelle_->height() - 20);
        nouvelle_->raise();
    }
}

namespace {

// Counterpart of calculerVueOperations for rows that arrive in pages. The count and totals come
// from the server and cover all that matches, while the groups hold only the loaded operations.
// With 200 rows loaded out of 1 340, nombre is 1 340, and chargerSuite compares the two to know
// whether rows remain.
OperationsVue vueDesPages(const std::vector<OperationTresorerie>& ops,
                         const std::vector<OperationsTresoreriePage::Jour>& jours, std::int64_t nombre,
                         double entrees, double sorties) {
    OperationsVue vue;
    // A negative count becomes 0 first; cast directly to an unsigned type it would turn into a
    // huge number, and the list would seem to have rows left to load.
    vue.nombre = static_cast<std::size_t>(std::max<std::int64_t>(nombre, 0));
    vue.entrees = entrees;
    vue.sorties = sorties;
    // Each day's group takes its place where the day first occurs, as under
    // the list's own grouping, and the server's totals of the whole day.
    std::map<QDate, int> index;
    for (int i = 0; i < static_cast<int>(ops.size()); ++i) {
        const QDate jour = tsJourLocal(ops[static_cast<std::size_t>(i)].dateOperation);
        auto it = index.find(jour);
        if (it == index.end()) {
            OperationsVue::Groupe g{.jour = jour};
            // The day's totals are copied from the server's, not added up from ops: the day may be
            // only partly loaded, and a sum of its loaded rows would grow while scrolling.
            for (const auto& d : jours)
                if (QDate(d.annee, d.mois, d.jour) == jour) {
                    g.entrees = d.entrees;
                    g.sorties = d.sorties;
                }
            it = index.emplace(jour, static_cast<int>(vue.groupes.size())).first;
            vue.groupes.push_back(std::move(g));
        }
        vue.groupes[static_cast<std::size_t>(it->second)].operations.push_back(i);
    }
    return vue;
}

}  // namespace

// The single translation of the screen's criteria into a query, used for the first page and the
// following ones. Both must describe the same filters and order, or the offset decalage, the
// number of rows already loaded, would point into another list.
OperationsTresorerieRequete OperationsListScreen::requete(std::int64_t decalage) const {
    OperationsTresorerieRequete r{.compteId = filtres_.compte,
                                  .type = filtres_.type,
                                  .categorie = filtres_.categorie,
                                  .statut = filtres_.statut,
                                  .recherche = recherche_.toStdString(),
                                  .decalage = decalage,
                                  .limite = taillePage_};
    if (filtres_.periode) {
        // The picked last day counts whole, up to the next local midnight.
        const QDate a = filtres_.periode->start;
        // addDays carries over the ends of months and years: a period from 1 to 31 December asks
        // from 1 December at midnight to 1 January of the next year at midnight.
        const QDate b = filtres_.periode->end.addDays(1);
        r.debut = DateTime::local(a.year(), a.month(), a.day());
        r.fin = DateTime::local(b.year(), b.month(), b.day());
    }
    using T = OperationsTresorerieRequete::Tri;
    // One case per sort option. A new option needs its case here, otherwise the request silently
    // keeps its default order.
    switch (tri_) {
        case SortOption::dateDesc: r.tri = T::dateDesc; break;
        case SortOption::dateAsc: r.tri = T::dateAsc; break;
        case SortOption::montantDesc: r.tri = T::montantDesc; break;
        case SortOption::montantAsc: r.tri = T::montantAsc; break;
    }
    return r;
}

// A full reload, accounts included. When not silent, the loading page is shown at once; when
// silent, the present rows remain until the answer.
void OperationsListScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        redraw();
    }
    // Stays true until accounts have really been received. If this load fails, or is overtaken by
    // a search, the next query asks for them again.
    comptesDus_ = true;
    interroger();
}

// The first page for the current criteria, asked of the database (on a
// client machine of the server): the search, filters and order never run
// over a downloaded list.
void OperationsListScreen::interroger() {
    // The service pointer, the request and the flag are taken before the work starts, so that the
    // work reads no member of the screen, which may change or be destroyed meanwhile.
    TresorerieService* t = &services_.screens.treso();
    const OperationsTresorerieRequete r = requete(0);
    const bool avecComptes = comptesDus_;
    QPointer<OperationsListScreen> moi(this);
    load_->start(
        [t, moi, r, avecComptes]() -> std::function<void()> {
            std::optional<std::vector<CompteTresorerie>> comptes;
            // The accounts are read before the page, in the same piece of work, so the filter
            // names and the rows arrive together. A plain change of criteria skips this read.
            if (avecComptes) comptes = t->getComptes();
            // Held by a shared pointer, so that copying the returned std::function copies a
            // pointer and not the rows. The page is moved out of it when shown, so that function
            // is good for one call.
            auto page = std::make_shared<OperationsTresoreriePage>(t->getOperationsPage(r));
            return [moi, comptes = std::move(comptes), page]() mutable {
                if (!moi) return;
                if (comptes) {
                    moi->comptes_ = std::move(*comptes);
                    moi->comptesDus_ = false;
                }
                // Cleared before montrerPage, whose redraw would otherwise leave the loading page
                // up.
                moi->loading_ = false;
                moi->montrerPage(std::move(*page), false);
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // After a failure the previous rows are still in the model, and redraw brings them
            // back, or the empty page if there were none. The loading page must not stay.
            moi->loading_ = false;
            moi->redraw();
            showMessage(moi, QStringLiteral("Erreur : ") + e, MessageKind::failure);
        });
}

// Replaces the list with a first page, or appends a following one when suite is true. In both
// cases the count and totals are those of the page just received.
void OperationsListScreen::montrerPage(OperationsTresoreriePage page, bool suite) {
    std::vector<OperationTresorerie> ops;
    if (suite) {
        // The present vector is const and shared with the model, so it is copied and extended
        // rather than changed in place.
        ops = *operations_;
        // A day cut between two pages comes with both. Its entry is added once: if the first page
        // ends in the middle of 12 May and the next resumes there, the totals of 12 May already
        // held are kept.
        for (const auto& d : page.jours)
            if (std::find_if(jours_.begin(), jours_.end(), [&](const auto& j) {
                    return j.annee == d.annee && j.mois == d.mois && j.jour == d.jour;
                }) == jours_.end())
                jours_.push_back(d);
    } else {
        jours_ = page.jours;
    }
    ops.insert(ops.end(), std::make_move_iterator(page.operations.begin()),
               std::make_move_iterator(page.operations.end()));
    // A new vector at each page, never the same one extended. chargerSuite relies on this to
    // recognise, by comparing pointers, that the list has changed since its request.
    auto partagees = std::make_shared<const std::vector<OperationTresorerie>>(std::move(ops));
    operations_ = partagees;
    // The view is computed from the very vector handed to the model, and from the accumulated days
    // rather than those of this page alone.
    model_->reset(partagees, vueDesPages(*partagees, jours_, page.nombre, page.entrees, page.sorties));
    redraw();
}

void OperationsListScreen::chargerSuite() {
    // Nothing to do while a first page is awaited, while a following page is under way or when
    // everything is loaded. With pages of 200 and 450 matches, the offsets asked are 200 and 400,
    // then this test stops at 450.
    if (loading_ || suiteEnCours_ || operations_->size() >= vue().nombre) return;
    suiteEnCours_ = true;
    TresorerieService* t = &services_.screens.treso();
    const OperationsTresorerieRequete r = requete(static_cast<std::int64_t>(operations_->size()));
    // The generation and the vector are noted now and compared on arrival. A page counted from the
    // old list must not be appended to another one: rows would be missing or come twice.
    const auto generation = load_->generation();
    // Keeping this shared pointer also keeps the old vector alive, so a new one cannot take its
    // address and pass the comparison by accident.
    const auto ops = operations_;
    QPointer<OperationsListScreen> moi(this);
    calcul_->start(
        [t, moi, r, generation, ops]() -> std::function<void()> {
            auto page = std::make_shared<OperationsTresoreriePage>(t->getOperationsPage(r));
            return [moi, page, generation, ops] {
                if (!moi) return;
                // Reset before the test that may drop the page. If it came after, a dropped page
                // would leave the flag set and no further page would ever be asked.
                moi->suiteEnCours_ = false;
                // Criteria changed meanwhile: the first page of the new ones stands.
                if (moi->load_->generation() != generation || moi->operations_ != ops) return;
                moi->montrerPage(std::move(*page), true);
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // The flag is released on failure too, so scrolling again near the end retries the
            // same page.
            moi->suiteEnCours_ = false;
            showMessage(moi, QStringLiteral("Erreur : ") + e, MessageKind::failure);
        });
}

// For criteria that change without the loading page: the chips follow at once, the rows and totals
// when the answer comes.
void OperationsListScreen::recompute() {
    redrawBanner();
    interroger();
}

void OperationsListScreen::setSearch(const QString& texte) {
    // When called by the timer the field already holds this text. For another caller the field is
    // brought in line with its signals blocked, so that the change does not start the timer and
    // search again.
    if (search_->text() != texte) {
        const QSignalBlocker b(search_);
        search_->setText(texte);
    }
    // No query for an unchanged text, as when a letter is typed and erased within the timer's
    // delay.
    if (recherche_ == texte) return;
    recherche_ = texte;
    recompute();
}

void OperationsListScreen::setTri(SortOption tri) {
    tri_ = tri;
    recompute();
}

// Replaces the filters as a whole; the search and the order are kept. With a period the list
// reloads fully behind the loading page, otherwise the rows stay up until the answer.
void OperationsListScreen::applyFiltres(const OperationsFiltres& f) {
    filtres_ = f;
    if (filtres_.periode) loadData(false);
    else recompute();
}

void OperationsListScreen::clearFilters() {
    filtres_ = OperationsFiltres{};
    recherche_.clear();
    {
        // recherche_ is already empty and the load below covers it, so the field is cleared
        // without a signal that would start the timer for nothing.
        const QSignalBlocker b(search_);
        search_->clear();
    }
    loadData(false);
}

void OperationsListScreen::selectPeriode() {
    const QDate today = tsJourLocal(DateTime::now());
    const auto range = DateRangePicker::pick(this, DateRangePicker::Options{.firstDate = QDate(2020, 1, 1),
                                                                            .lastDate = today.addDays(365),
                                                                            .initial = filtres_.periode});
    // A cancelled picker gives no range and leaves the present period and list as they are.
    if (!range) return;
    filtres_.periode = range;
    loadData(false);
}

void OperationsListScreen::showFiltersSheet() {
    QPointer<OperationsListScreen> moi(this);
    auto* s = new FiltersSheet(
        comptes_, filtres_,
        [moi](const OperationsFiltres& f) {
            if (moi) moi->applyFiltres(f);
        },
        [moi] {
            if (moi) moi->clearFilters();
        },
        [moi] {
            // The date picker opens on the next turn of the event loop, after the sheet's own
            // click handler has returned. With the screen as context, the call is dropped if the
            // screen is destroyed in between.
            if (moi) QTimer::singleShot(0, moi, [moi] { if (moi) moi->selectPeriode(); });
        },
        this);
    s->setAttribute(Qt::WA_DeleteOnClose);
    s->open();
}

void OperationsListScreen::showSortSheet() {
    QPointer<OperationsListScreen> moi(this);
    auto* s = new SortSheet(tri_, [moi](SortOption o) {
        if (moi) moi->setTri(o);
    }, this);
    s->setAttribute(Qt::WA_DeleteOnClose);
    s->open();
}

void OperationsListScreen::showOperationForm() { ouvrirFormulaire(new OperationFormDialog(services_.screens, this)); }

void OperationsListScreen::showEditForm(const OperationTresorerie& brouillon) {
    ouvrirFormulaire(new OperationFormDialog(brouillon, services_.screens, this));
}

// Shared by the creation and the edit forms. The dialog deletes itself on closing, and the list
// reloads only when it is accepted; a cancelled form costs no query.
void OperationsListScreen::ouvrirFormulaire(OperationFormDialog* d) {
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    QPointer<OperationsListScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi] {
        if (moi) moi->loadData(false);
    });
    d->open();
}

void OperationsListScreen::handleOperationTap(const OperationTresorerie& op) {
    // A waiting transfer goes to the approval dialog only for someone allowed to approve. Others
    // get the detail sheet for it, as for any other operation.
    if (estDemandeEnAttente(op) && peutApprouver_) {
        showVirementApprovalSheet(op);
        return;
    }
    QPointer<OperationsListScreen> moi(this);
    auto* d = new OperationDetailSheet(op, comptes_, this,
                                       {.peutValider = peutApprouver_,
                                        .peutSaisir = peutCreer_,
                                        .lancer = [moi, op](const QString& action) {
                                            // op was captured by value although it came as a
                                            // reference: the sheet outlives the tap, and a refresh
                                            // behind it may free the vector the reference points
                                            // into.
                                            if (moi) moi->executerAction(op, action);
                                        }});
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

// Runs an action chosen in the detail sheet. "modifier" opens a form and writes nothing itself;
// the others do their work through approbation_, then show a message and reload the list.
void OperationsListScreen::executerAction(const OperationTresorerie& op, const QString& action) {
    if (action == QStringLiteral("modifier")) {
        showEditForm(op);
        return;
    }
    const auto user = services_.screens.userService().currentUser();
    const std::string userId = user ? user->id : "user";
    const std::string userName = user ? user->fullName() : "Utilisateur";
    TresorerieService* t = &services_.screens.treso();
    QPointer<OperationsListScreen> moi(this);
    // Each action of an operation keeps its key until it goes through: a
    // press after a lost answer meets the first one, not a refusal.
    static LanActionsParDocument actions;
    // A std::string copy for the work function. The static action register needs no capture, and
    // being static it keeps its keys even if this screen is closed and opened again.
    const std::string quoi = action.toStdString();
    // The correction is drawn once per press, so that its key's retry stores one draft.
    const OperationTresorerie correction = TresorerieService::correctionDe(op, MongoSyncService::now(), userId, userName);
    approbation_->start(
        [t, moi, op, quoi, correction]() -> std::function<void()> {
            QString message;
            MessageKind genre = MessageKind::success;
            if (quoi == "valider") {
                actions.executer(op.id, quoi, [&] { t->validerOperation(op.id); });
                message = QString::fromUtf8("Opération validée.");
            } else if (quoi == "annuler") {
                actions.executer(op.id, quoi, [&] { t->annulerOperation(op.id); });
                message = QString::fromUtf8("Opération annulée.");
            } else if (quoi == "supprimer") {
                // Filled from inside the call, as the wrapped action returns nothing itself. It
                // decides both the wording and whether the message is a success or plain
                // information.
                bool supprimee = false;
                actions.executer(op.id, quoi, [&] { supprimee = t->supprimerOperation(op.id); });
                // Gone already (another machine deleted it): say so, not that this press did.
                message = supprimee ? QString::fromUtf8("Opération supprimée.")
                                    : QString::fromUtf8("Cette opération n'existe plus : rien n'a été supprimé.");
                if (!supprimee) genre = MessageKind::info;
            } else if (quoi == "corriger") {
                // Keyed by the id of the new draft, not by that of the operation being corrected,
                // unlike the other actions.
                actions.executer(correction.id, quoi, [&] { t->saisirOperation(correction); });
                message = QString::fromUtf8("Correction enregistrée en brouillon : validez-la pour corriger le solde.");
            } else {
                // An unknown action writes nothing and hands back an empty function, so it gives
                // neither message nor reload.
                return {};
            }
            return [moi, message, genre] {
                if (!moi) return;
                showMessage(moi, message, genre, std::chrono::milliseconds(4000));
                // The row is not edited in place: the reload brings the new status along with the
                // totals and day totals it changes.
                moi->loadData(false);
            };
        },
        [moi](const QString& e) {
            if (moi) showMessage(moi, tsErreur(e), MessageKind::failure);
        });
}

void OperationsListScreen::showVirementApprovalSheet(const OperationTresorerie& op) {
    // Three levels: a dash without a destination, the raw id while the account is not among those
    // loaded, and its name once it is found.
    QString destination = op.compteDestinationId ? QString::fromStdString(*op.compteDestinationId) : QStringLiteral("-");
    if (op.compteDestinationId)
        for (const auto& c : comptes_)
            if (c.id == *op.compteDestinationId) destination = QString::fromStdString(c.nom);
    const QString initiateur =
        op.createdByName.empty() ? QStringLiteral("Utilisateur inconnu") : QString::fromStdString(op.createdByName);
    auto* d = new QDialog(this);
    d->setObjectName("approvalDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    d->setWindowTitle(QStringLiteral("Approuver le virement"));
    auto* v = new QVBoxLayout(d);
    auto* tete = new QHBoxLayout;
    tete->addWidget(tsIcone("swap_horiz", QColor(0x6A1B9A), 26));
    tete->addWidget(tsTexte(QStringLiteral("Approuver le virement"), QStringLiteral("font-size: 18px; font-weight: 700;")), 1);
    v->addLayout(tete);
    v->addWidget(tsTexte(QStringLiteral("Veuillez vérifier les détails de la demande avant approbation."),
                         QStringLiteral("color: #616161;")));
    // Adds one line of the summary. The lines share one object name, so the label is also stored
    // as a property to tell the values apart.
    const auto ligne = [&](const QString& l, const QString& val, bool fort = false) {
        auto* h = new QHBoxLayout;
        h->addWidget(tsTexte(l, QStringLiteral("color: #757575;")));
        h->addStretch();
        auto* x = tsTexte(val, fort ? QStringLiteral("font-weight: 700;") : QString());
        x->setObjectName("summaryValue");
        x->setProperty("libelle", l);
        h->addWidget(x);
        v->addLayout(h);
    };
    ligne(QStringLiteral("N° demande"), QString::fromStdString(op.numero));
    ligne(QStringLiteral("Montant"), tsMontantDevise(op.montant), true);
    ligne(QStringLiteral("Compte source"), QString::fromStdString(op.compteNom));
    ligne(QStringLiteral("Compte destination"), destination);
    ligne(QStringLiteral("Libellé"), QString::fromStdString(op.libelle));
    ligne(QStringLiteral("Date de la demande"), tsJourHeure(op.dateOperation));
    ligne(QStringLiteral("Initiateur"), initiateur);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("cancelButton");
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    h->addWidget(annuler);
    auto* ok = tsBouton("approuverButton", QStringLiteral("Approuver"), kOlBleu);
    connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    h->addWidget(ok);
    v->addLayout(h);
    QPointer<OperationsListScreen> moi(this);
    // Approval starts only from the accept button; cancelling or closing the dialog ends here. op
    // is copied, since the dialog returns at once and the list may be replaced while it is open.
    connect(d, &QDialog::accepted, this, [moi, op] {
        if (moi) moi->approuverVirement(op);
    });
    d->open();
}

// Called after the confirmation. The approver's id and name are read here, at the moment of
// approval, and passed by value to the work.
void OperationsListScreen::approuverVirement(const OperationTresorerie& op) {
    const auto user = services_.screens.userService().currentUser();
    const std::string id = user ? user->id : "user";
    const std::string nom = user ? user->fullName() : "Utilisateur";
    TresorerieService* t = &services_.screens.treso();
    QPointer<OperationsListScreen> moi(this);
    // The approval of this request keeps its key until it goes through: a
    // press after a lost answer meets the first approval, not a refusal of
    // a request already approved.
    static LanActionsParDocument approbations;
    approbation_->start(
        [t, moi, op, id, nom]() -> std::function<void()> {
            // The request's id alone makes the key, with no action name, as this register serves
            // only approvals.
            approbations.executer(op.id, {}, [&] { t->approuverDemandeVirement(op, id, nom); });
            return [moi] {
                if (!moi) return;
                showMessage(moi, QStringLiteral("Virement approuvé avec succès."), MessageKind::success,
                            std::chrono::milliseconds(4000));
                moi->loadData(false);
            };
        },
        [moi](const QString& e) {
            if (moi) showMessage(moi, tsErreur(e), MessageKind::failure);
        });
}

void OperationsListScreen::redrawBanner() {
    // takeAt hands over the layout item without deleting it or its widget, so both are deleted
    // here. The final stretch has no widget, and deleting its null pointer does nothing.
    while (QLayoutItem* it = chips_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    banner_->setVisible(filtres_.actifs() > 0);
    const auto puce = [this](const char* name, const QString& texte, const QColor& c, std::function<void()> fermer,
                             const char* icon = nullptr) {
        auto* w = new QFrame;
        w->setObjectName(name);
        w->setProperty("libelle", texte);
        // The rule names this one frame. QLabel derives from QFrame, so a rule on QFrame alone
        // would also draw the border and background around the text inside the chip.
        w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                             .arg(QString::fromLatin1(name), olTeinte(c, 0.1).name(QColor::HexArgb),
                                  olTeinte(c, 0.3).name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(10, 2, 4, 2);
        if (icon) h->addWidget(tsIcone(icon, c, 14));
        h->addWidget(tsTexte(texte, QStringLiteral("color: %1; font-weight: 600; font-size: 12px;").arg(c.name())));
        auto* x = new QToolButton;
        x->setObjectName("chipClose");
        x->setText(AppTheme::iconText("close"));
        x->setFont(AppTheme::iconFont(14));
        x->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }").arg(c.name()));
        QPointer<OperationsListScreen> moi(this);
        connect(x, &QToolButton::clicked, this, [moi, fermer] {
            // fermer leads to redrawBanner, which deletes this chip and the very button that is
            // emitting the click. Putting it off to the next turn of the event loop lets the click
            // finish first, and the screen as context drops the call if the screen is gone.
            if (moi) QTimer::singleShot(0, moi, fermer);
        });
        h->addWidget(x);
        chips_->addWidget(w);
    };
    if (filtres_.type)
        puce("chip_type", *filtres_.type == TypeOperation::entree ? QStringLiteral("Entrée") : QStringLiteral("Sortie"),
             *filtres_.type == TypeOperation::entree ? kOlVert : kOlRouge, [this] {
                 filtres_.type.reset();
                 recompute();
             });
    if (filtres_.categorie)
        puce("chip_categorie", tsLibelleCategorie(*filtres_.categorie), kOlBleu, [this] {
            filtres_.categorie.reset();
            recompute();
        });
    if (filtres_.statut)
        puce("chip_statut", tsLibelleStatut(*filtres_.statut), kOlBleu, [this] {
            filtres_.statut.reset();
            recompute();
        });
    if (filtres_.compte) {
        // The generic word remains while the accounts are not loaded or when the id is not among
        // them; the banner drawn after the load then shows the name.
        QString nom = QStringLiteral("Compte");
        for (const auto& c : comptes_)
            if (c.id == *filtres_.compte) nom = QString::fromStdString(c.nom);
        puce("chip_compte", nom, kOlBleu, [this] {
            filtres_.compte.reset();
            recompute();
        });
    }
    if (filtres_.periode)
        puce("chip_periode", tsJourCourt(filtres_.periode->start) + QStringLiteral(" → ") + tsJourCourt(filtres_.periode->end),
             kOlBleu,
             [this] {
                 filtres_.periode.reset();
                 // Removing the period goes through the full reload with the loading page, unlike
                 // the other chips, which keep the rows up.
                 loadData(false);
             },
             "date_range");
    // Takes the free width, so the chips stay packed to the left instead of spreading out.
    chips_->addStretch();
}

// Carries the whole state to the widgets: header, totals, filter badge, chips, then the page to
// show. It reads members and asks nothing of the database, so it can be called after any change.
void OperationsListScreen::redraw() {
    QString sous = QStringLiteral("Tous les comptes");
    if (argument_) {
        sous = QStringLiteral("Compte");
        for (const auto& c : comptes_)
            if (c.id == *argument_) sous = QString::fromStdString(c.nom);
    }
    subtitle_->setText(sous);
    const auto& v = vue();
    entrees_->setText(tsMontant(v.entrees));
    sorties_->setText(tsMontant(v.sorties));
    // The totals cover the full result, not the loaded rows. Entries of 1 200 and outflows of 1
    // 500 give -300: no plus sign, red, and the falling icon. A net of zero has no plus sign
    // either but counts as green.
    const double net = v.entrees - v.sorties;
    net_->setText((net > 0 ? QStringLiteral("+") : QString()) + tsMontant(net));
    const QColor nc = net >= 0 ? kOlVert : kOlRouge;
    // setStyleSheet replaces the previous sheet, so size and weight are given again beside the
    // colour.
    net_->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 17px; font-weight: 700; color: %1;")
                            .arg(nc.name()));
    net_->setProperty("negatif", net < 0);
    netIcon_->setText(AppTheme::iconText(net >= 0 ? "trending_up" : "trending_down"));
    netIcon_->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(nc.name()));
    const int n = filtres_.actifs();
    filtresBadge_->setVisible(n > 0);
    filtresBadge_->setText(QString::number(n));
    filtresButton_->setIcon(AppTheme::icon("tune", n > 0 ? kOlBleu : QColor(0x424242), 22));
    filtresButton_->setStyleSheet(QStringLiteral("QPushButton { background: #F2F4F7; border: none; border-radius: 10px; }"));
    redrawBanner();
    // Loading comes first: the count still belongs to the previous answer and must not choose
    // between list and empty page yet.
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    if (v.nombre > 0) {
        body_->setCurrentIndex(1);
        return;
    }
    // Separates a search that found nothing, where clearing the criteria can help, from a list
    // that is empty without any criteria, where the button would be of no use and is hidden.
    const bool criteres = n > 0 || !recherche_.isEmpty();
    emptyIcon_->setText(AppTheme::iconText(criteres ? "search_off" : "receipt_long"));
    emptyTitle_->setText(criteres ? QStringLiteral("Aucun résultat trouvé") : QStringLiteral("Aucune opération"));
    emptyText_->setText(criteres ? QStringLiteral("Essayez de modifier vos filtres de recherche.")
                                 : QStringLiteral("Les opérations de trésorerie apparaîtront ici."));
    emptyButton_->setVisible(criteres);
    body_->setCurrentIndex(2);
}

}  // namespace tavrin::tresorerie
