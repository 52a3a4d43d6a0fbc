/*
 * Shows the same filtered suppliers as a card grid, a list and a board with one column per
 * category. FournisseursViews stacks the three and setData() feeds them all, so switching with
 * setVue() loads nothing. Every FournisseursListe has its own model and a delegate that paints
 * whole cards by hand, without child widgets. Since nothing inside a card is a widget, mouse
 * handling finds the menu dots through menuRect(), the same geometry that painting uses. User
 * actions leave through the callbacks in actions_, which the lists reach by pointer.
 */
#include "features/fournisseurs/screens/fournisseurs_views.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/fournisseurs/screens/fournisseurs_screen.h"

namespace tavrin::fournisseurs {

namespace {

const QColor kFournAccent(0x00, 0x66, 0x99);
const QColor kFournTexte(0x1F, 0x29, 0x37);
const QColor kFournGris(0x6B, 0x72, 0x80);

// Works on its own copy of the colour; alpha runs from 0 to 255, so the 38 used behind initials is
// about 15 percent.
QColor fournTeinte(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QString fournMontant(double x) {
    return FournisseursScreen::formatNumber(x) + " " + QString::fromStdString(AppConstants::currencySymbol);
}

// There is no default branch, so a compiler can warn when an enumerator is added; a value outside
// the four falls through to grey.
QColor fournCanalCouleur(CanalCommunication c) {
    switch (c) {
    case CanalCommunication::sms: return QColor(0x19, 0x76, 0xD2);
    case CanalCommunication::whatsapp: return QColor(0x2E, 0x7D, 0x32);
    case CanalCommunication::mail: return QColor(0xC6, 0x28, 0x28);
    case CanalCommunication::notification: return QColor(0xEF, 0x6C, 0x00);
    }
    return kFournGris;
}
// Must cover the same channels as fournCanalCouleur(), since cards draw both together; the
// fallback is the chat icon.
const char* fournCanalIcone(CanalCommunication c) {
    switch (c) {
    case CanalCommunication::sms: return "sms";
    case CanalCommunication::whatsapp: return "chat";
    case CanalCommunication::mail: return "email";
    case CanalCommunication::notification: return "notifications";
    }
    return "chat";
}

// Icons are drawn as text in the icon font. Font and pen stay changed afterwards, so each drawing
// helper sets its own before use.
void fournIcone(QPainter* p, const char* nom, const QRectF& r, QColor c, int px) {
    p->setFont(AppTheme::iconFont(px));
    p->setPen(c);
    p->drawText(r, Qt::AlignCenter, AppTheme::iconText(nom));
}

void fournTexte(QPainter* p, const QRectF& r, const QString& t, QColor c, int px, bool gras = false,
                int align = Qt::AlignLeft | Qt::AlignVCenter, bool deuxLignes = false) {
    QFont f = AppTheme::textFont(px, gras ? QFont::DemiBold : QFont::Normal);
    p->setFont(f);
    p->setPen(c);
    // Wrapped text is not shortened, so the caller must give a rectangle tall enough for the lines
    // it expects.
    if (deuxLignes) {
        p->drawText(r, align | Qt::TextWordWrap, t);
        return;
    }
    // The width is cut down to whole pixels before eliding, so callers that measure their text
    // first add a little slack.
    p->drawText(r, align, QFontMetrics(f).elidedText(t, Qt::ElideRight, static_cast<int>(r.width())));
}

// The logo, else the initials on a tint of the colour.
void fournAvatar(QPainter* p, const QRectF& r, const Fournisseur& f, const QImage* logo, QColor c) {
    QPainterPath chemin;
    chemin.addRoundedRect(r, 8, 8);
    // Both a missing logo and one that holds no image fall back to the initials.
    if (logo && !logo->isNull()) {
        // The clip rounds the corners of the logo; without the save and restore it would also cut
        // off everything painted later on the card.
        p->save();
        p->setClipPath(chemin);
        // Scales until the logo covers the square, then draws its middle: a 200x100 logo for a
        // 36x36 avatar becomes 72x36, and the source starts at (72 - 36) / 2 = 18, which trims
        // both sides equally.
        const QImage img = logo->scaled(r.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p->drawImage(r, img, QRectF(QPointF((img.width() - r.width()) / 2, (img.height() - r.height()) / 2), r.size()));
        p->restore();
        return;
    }
    p->fillPath(chemin, fournTeinte(c, 38));
    fournTexte(p, r, QString::fromStdString(f.initiales()), c, 14, true, Qt::AlignCenter);
}

void fournPoint(QPainter* p, QPointF centre, QColor c, double rayon = 4) {
    p->setPen(Qt::NoPen);
    p->setBrush(c);
    p->drawEllipse(centre, rayon, rayon);
}

// Dot and name in the colour, on a light tint of it; answers its width.
double fournBadge(QPainter* p, QPointF origine, const QString& t, QColor c, double maxW) {
    QFont f = AppTheme::textFont(11, QFont::DemiBold);
    // The text area loses 17 on the left for the dot and 6 on the right, 23 in all, so the 26
    // leaves 3 pixels of slack against needless eliding. A 50 pixel name gives a 76 pixel badge;
    // with maxW at 60 the text gets 37 and is elided. The font here must match the one
    // fournTexte() uses below.
    const double w = std::min(maxW, QFontMetricsF(f).horizontalAdvance(t) + 26);
    const QRectF r(origine, QSizeF(w, 20));
    p->setPen(Qt::NoPen);
    p->setBrush(fournTeinte(c, 30));
    p->drawRoundedRect(r, 10, 10);
    fournPoint(p, QPointF(r.left() + 10, r.center().y()), c, 3);
    fournTexte(p, r.adjusted(17, 0, -6, 0), t, c, 11, true);
    return w;
}

// Paints every form of supplier card. It reads the records straight from the view's model instead
// of through roles, so it works only with a FournisseursListe, which is also its parent and
// deletes it.
class FournisseurDelegate : public QStyledItemDelegate {
public:
    FournisseurDelegate(FournisseursListe* vue) : QStyledItemDelegate(vue), vue_(vue) {}

    // These heights and the offsets in paint() depend on each other: except in the grid, the
    // painted card is 8 pixels shorter than the item.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        switch (vue_->forme()) {
        case FournisseursListe::Forme::carte: {
            const auto g = vue_->grille();
            const QSize grid = vue_->gridSize();
            // Takes the gap back off the cell that placerGrille() computed: a 332x210 cell with a
            // gap of 12 gives a 320x200 card.
            return {grid.width() - g.ecart, grid.height() - 10};
        }
        case FournisseursListe::Forme::ligneDesktop: return {vue_->viewport()->width(), 72};
        case FournisseursListe::Forme::ligneMobile: return {vue_->viewport()->width(), 92};
        case FournisseursListe::Forme::kanban: return {vue_->viewport()->width(), 132};
        }
        return {};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        auto* m = vue_->fournisseursModel();
        // A reference into the model's rows, so nothing during the painting may replace them.
        const Fournisseur& f = m->at(index.row());
        const CategorieAffichee cat = categorieAffichee(f, m->categories());
        const QImage* logo = m->logo(f.id);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const auto forme = vue_->forme();
        QRectF carte = QRectF(option.rect);
        // Grid cells already include their gap; the other forms make theirs here. menuRect()
        // applies the same inset, and the two must change together or clicks would miss the dots.
        if (forme != FournisseursListe::Forme::carte) carte.adjust(8, 4, -8, -4);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 12, 12);
        p->fillPath(chemin, Qt::white);
        p->setPen(QPen(option.state & QStyle::State_MouseOver ? fournTeinte(kFournAccent, 120) : QColor(0xE5, 0xE7, 0xEB), 1));
        p->drawPath(chemin);
        const QColor statut = f.actif ? QColor(0x4C, 0xAF, 0x50) : QColor(0x9E, 0x9E, 0x9E);
        const QString telephone = telephoneAffiche(f);
        const QRect rMenu = FournisseursListe::menuRect(forme, option.rect);
        // A board card follows its column's colour, while a grid card takes the one of its own
        // category.
        const QColor couleur = forme == FournisseursListe::Forme::kanban ? vue_->couleur() : cat.couleur;
        // The role asks the same aUnMenu callback as the mouse handlers, so suppliers without a
        // menu show no dots.
        if (index.data(Qt::UserRole + 1).toBool()) fournIcone(p, "more_vert", rMenu, kFournGris, 20);
        const double x = carte.left() + 14;
        switch (forme) {
        case FournisseursListe::Forme::carte: {
            double y = carte.top() + 14;
            fournAvatar(p, QRectF(x, y, 36, 36), f, logo, couleur);
            // Starts at x + 46 and ends 4 pixels before the menu area, which stays reserved even
            // when no dots are drawn.
            fournTexte(p, QRectF(x + 46, y, rMenu.left() - x - 50, 20), QString::fromStdString(f.nom), kFournTexte, 14, true);
            fournPoint(p, QPointF(x + 50, y + 28), statut);
            fournTexte(p, QRectF(x + 58, y + 20, 100, 16), f.actif ? "Actif" : "Inactif", statut, 11);
            y += 46;
            // The channel icons belong to the phone line, so without a number they are left out
            // too and the town moves up by 22 pixels.
            if (!telephone.isEmpty()) {
                fournIcone(p, "phone", QRectF(x, y, 16, 18), kFournGris, 14);
                QFont tf = AppTheme::textFont(12);
                const double tw = QFontMetricsF(tf).horizontalAdvance(telephone);
                fournTexte(p, QRectF(x + 20, y, tw + 2, 18), telephone, kFournGris, 12);
                // The icons follow the measured number, 6 pixels after its text: for a number 80
                // wide the first is at x + 106 and the next at x + 124.
                double xc = x + 26 + tw;
                for (const auto c : f.canauxCommunicationAcceptes) {
                    fournIcone(p, fournCanalIcone(c), QRectF(xc, y, 16, 18), fournCanalCouleur(c), 13);
                    xc += 18;
                }
                y += 22;
            }
            if (f.ville && !f.ville->empty()) {
                fournIcone(p, "place", QRectF(x, y, 16, 18), kFournGris, 14);
                fournTexte(p, QRectF(x + 20, y, carte.width() - 48, 18), QString::fromStdString(*f.ville), kFournGris, 12);
            }
            // Measured from the bottom edge, so the footer keeps its place whether or not the
            // phone and town lines are present.
            const double yb = carte.bottom() - 30;
            fournBadge(p, QPointF(x, yb), cat.nom, cat.couleur, carte.width() * 0.6);
            fournTexte(p, QRectF(carte.center().x(), yb, carte.right() - 14 - carte.center().x(), 20),
                       QString::fromUtf8(conditionPaiementLabel(f.conditionPaiement).data()), kFournGris, 11, false,
                       Qt::AlignRight | Qt::AlignVCenter);
            break;
        }
        case FournisseursListe::Forme::ligneDesktop: {
            const double yc = carte.center().y();
            // Rows pass no logo, so they show the initials even when the model holds an image.
            fournAvatar(p, QRectF(x, yc - 20, 40, 40), f, nullptr, cat.couleur);
            // Only the name column grows with the row. On a card 1000 wide it gets 340, the
            // category starts at x + 400 and the amounts at x + 576; the 176 step covers a badge
            // of at most 160 plus a gap of 16.
            const double wNom = carte.width() * 0.34;
            fournTexte(p, QRectF(x + 52, yc - 20, wNom, 20), QString::fromStdString(f.nom), kFournTexte, 14, true);
            // Collected first and then joined, so that an unset contact or a missing phone leaves
            // no separator behind.
            QStringList sous;
            if (f.contact) sous << QString::fromStdString(*f.contact);
            if (!telephone.isEmpty()) sous << telephone;
            fournTexte(p, QRectF(x + 52, yc, wNom, 18), sous.join("  ·  "), kFournGris, 12);
            const double xCat = x + 60 + wNom;
            fournBadge(p, QPointF(xCat, yc - 10), cat.nom, cat.couleur, 160);
            const double xMont = xCat + 176;
            fournTexte(p, QRectF(xMont, yc - 20, 130, 20), fournMontant(f.totalAchats), kFournTexte, 13, true);
            fournTexte(p, QRectF(xMont, yc, 130, 18), QString::number(f.nombreCommandes) + " cmd", kFournGris, 11);
            // Anchored to the menu on the right, not to the columns: 68 wide, it ends 10 pixels
            // before the dots.
            const QRectF rStatut(rMenu.left() - 78, yc - 11, 68, 22);
            p->setPen(Qt::NoPen);
            p->setBrush(f.actif ? QColor(0xE8, 0xF5, 0xE9) : QColor(0xF0, 0xF0, 0xF0));
            p->drawRoundedRect(rStatut, 11, 11);
            fournTexte(p, rStatut, f.actif ? "Actif" : "Inactif", f.actif ? QColor(0x1B, 0x5E, 0x20) : kFournGris, 11,
                       true, Qt::AlignCenter);
            break;
        }
        case FournisseursListe::Forme::ligneMobile: {
            const double y = carte.top() + 12;
            fournAvatar(p, QRectF(x, y, 40, 40), f, nullptr, cat.couleur);
            const double xt = x + 52, wt = rMenu.left() - xt - 8;
            QFont nf = AppTheme::textFont(14, QFont::DemiBold);
            // Elided here rather than in fournTexte() because the status dot is placed after the
            // name as drawn. The 14 pixels held back cover the dot, whose centre is 8 past the
            // text and whose radius is 4.
            const QString nom = QFontMetrics(nf).elidedText(QString::fromStdString(f.nom), Qt::ElideRight, static_cast<int>(wt - 14));
            fournTexte(p, QRectF(xt, y, wt, 20), nom, kFournTexte, 14, true);
            fournPoint(p, QPointF(xt + QFontMetricsF(nf).horizontalAdvance(nom) + 8, y + 10), statut);
            // The badge and the amount share one line, the badge from the left with at most 55
            // percent of the width, the amount aligned right.
            fournBadge(p, QPointF(xt, y + 24), cat.nom, cat.couleur, wt * 0.55);
            fournTexte(p, QRectF(xt, y + 24, wt, 20), fournMontant(f.totalAchats), kFournTexte, 12, true,
                       Qt::AlignRight | Qt::AlignVCenter);
            if (!telephone.isEmpty()) fournTexte(p, QRectF(xt, y + 48, wt, 18), telephone, kFournGris, 12);
            break;
        }
        case FournisseursListe::Forme::kanban: {
            double y = carte.top() + 12;
            fournAvatar(p, QRectF(x, y, 36, 36), f, logo, couleur);
            // May wrap, unlike the names in the other forms. It ends 16 pixels before the menu,
            // which leaves 4 before the edge of the status dot.
            fournTexte(p, QRectF(x + 44, y - 2, rMenu.left() - x - 60, 40), QString::fromStdString(f.nom), kFournTexte, 13,
                       true, Qt::AlignLeft | Qt::AlignVCenter, true);
            fournPoint(p, QPointF(rMenu.left() - 8, y + 18), statut);
            y += 44;
            if (f.contact || !telephone.isEmpty()) {
                p->setPen(QPen(QColor(0xEE, 0xEE, 0xEE), 1));
                p->drawLine(QPointF(x, y), QPointF(carte.right() - 14, y));
                y += 4;
                if (f.contact && !f.contact->empty()) {
                    fournIcone(p, "person", QRectF(x, y, 16, 18), kFournGris, 14);
                    fournTexte(p, QRectF(x + 20, y, carte.width() - 48, 18), QString::fromStdString(*f.contact), kFournGris, 12);
                    y += 18;
                }
                if (!telephone.isEmpty()) {
                    fournIcone(p, "phone", QRectF(x, y, 16, 18), kFournGris, 14);
                    fournTexte(p, QRectF(x + 20, y, carte.width() - 48, 18), telephone, kFournGris, 12);
                }
            }
            // The 132 pixel item height fits this layout exactly: the card is 124 tall, so the
            // amount starts at 124 - 28 = 96, and contact plus phone end at 12 + 44 + 4 + 18 + 18
            // = 96. Another line would need a taller item.
            fournTexte(p, QRectF(x, carte.bottom() - 28, carte.width() - 60, 20), fournMontant(f.totalAchats), couleur, 13,
                       true);
            break;
        }
        }
        p->restore();
    }

private:
    FournisseursListe* vue_;
};

}  // namespace

// Answers the column count, the card's width to height ratio and the gap. The tests run from
// widest to narrowest, so 899 gives two columns and 900 three; a single column has no gap and a
// flatter card.
GrilleColonnes grilleColonnesPour(int largeur) {
    if (largeur >= 1200) return {4, 1.6, 12};
    if (largeur >= 900) return {3, 1.6, 12};
    if (largeur >= 500) return {2, 1.5, 12};
    return {1, 2.4, 0};
}

QColor couleurCategorie(const CategorieFournisseurModel& c) {
    const auto k = c.color();
    // fromRgbF() takes components from 0 to 1, so the model's colour must come in that range.
    return QColor::fromRgbF(static_cast<float>(k.red), static_cast<float>(k.green), static_cast<float>(k.blue),
                            static_cast<float>(k.alpha));
}

// The first category with the supplier's id wins. An id found in no category still gets a name and
// a colour, so painting never has to handle a missing category.
CategorieAffichee categorieAffichee(const Fournisseur& f, const std::vector<CategorieFournisseurModel>& categories) {
    for (const auto& c : categories)
        if (c.id == f.categorieId) return {QString::fromStdString(c.nom), couleurCategorie(c)};
    return {QStringLiteral("Autre"), kFournAccent};
}

// The first number that is set wins. With neither set the result is empty, which the cards test to
// drop the phone line.
QString telephoneAffiche(const Fournisseur& f) {
    if (f.telephone1) return QString::fromStdString(*f.telephone1);
    if (f.telephone2) return QString::fromStdString(*f.telephone2);
    return {};
}

// Rows, categories and logos change inside one reset, so the view never paints new rows with old
// categories. Row references and logo pointers obtained earlier must not be used after this call.
// The logo map is shared, so giving it to many models copies no images.
void FournisseursModel::set(std::vector<Fournisseur> rows, std::vector<CategorieFournisseurModel> categories,
                            std::shared_ptr<const std::map<std::string, QImage>> logos) {
    beginResetModel();
    rows_ = std::move(rows);
    categories_ = std::move(categories);
    logos_ = std::move(logos);
    endResetModel();
}

// Answers null both when there is no map and when the supplier has no entry; the pointer leads
// into the shared map and is not the caller's to delete.
const QImage* FournisseursModel::logo(const std::string& id) const {
    if (!logos_) return nullptr;
    auto it = logos_->find(id);
    return it == logos_->end() ? nullptr : &it->second;
}

int FournisseursModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat list, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FournisseursModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(at(index.row()).nom);
    // Must be the same role number as the one the delegate reads for the menu dots.
    if (role == Qt::UserRole + 1) {
        return menuVisible_ ? menuVisible_(at(index.row())) : false;
    }
    return {};
}

// Keeps the actions pointer without owning it, so the structure must outlive the list. The
// callbacks are looked up at each use, which allows any of them to be empty.
FournisseursListe::FournisseursListe(Forme forme, FournisseursViewsActions* actions, QWidget* parent)
    : QListView(parent), forme_(forme), actions_(actions), model_(new FournisseursModel(this)), couleur_(kFournAccent) {
    model_->setMenuVisible([this](const Fournisseur& f) { return actions_->aUnMenu && actions_->aUnMenu(f); });
    setModel(model_);
    setItemDelegate(new FournisseurDelegate(this));
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet("QListView { background: transparent; }");
    // The initialiser only stored the form; this applies the matching view settings, and comes
    // last so that the model and delegate are in place for the layout.
    setForme(forme);
}

// Can be called again on a live list, as setData() does to swap desktop and mobile rows, so each
// branch sets what the other may have changed.
void FournisseursListe::setForme(Forme f) {
    forme_ = f;
    if (f == Forme::carte) {
        setViewMode(QListView::IconMode);
        setResizeMode(QListView::Adjust);
        setMovement(QListView::Static);
        setWrapping(true);
        setUniformItemSizes(true);
        placerGrille();
    } else {
        setViewMode(QListView::ListMode);
        setWrapping(false);
        // QListView keeps an explicitly set grid size across view modes. The invalid size turns
        // the grid off, so that rows take their size from the delegate.
        setGridSize({});
        setSpacing(0);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
    }
    doItemsLayout();
}

void FournisseursListe::placerGrille() {
    if (forme_ != Forme::carte) return;
    const int w = viewport()->width() - 2;
    // The column count comes from the full width but the cell size from the viewport, so a scroll
    // bar narrows the cards without dropping a column. In a list 1000 wide with a 985 viewport, w
    // is 983, three columns give cards of 327 - 12 = 315, and the height is 315 / 1.6, cut to 196.
    grille_ = grilleColonnesPour(width());
    const int carteW = std::max(120, w / grille_.colonnes - grille_.ecart);
    const int carteH = static_cast<int>(carteW / grille_.ratio);
    // Each cell holds a card and one gap, so that the columns fill the width exactly.
    setGridSize(QSize(carteW + grille_.ecart, carteH + 10));
}

void FournisseursListe::resizeEvent(QResizeEvent* e) {
    QListView::resizeEvent(e);
    placerGrille();
}

// Static and free of view state, so painting and hit testing get the same answer from the same
// item rectangle. Desktop rows centre the area vertically; the other forms keep it near the top.
QRect FournisseursListe::menuRect(Forme forme, const QRect& item) {
    const QRect r = forme == Forme::carte ? item : item.adjusted(8, 4, -8, -4);
    if (forme == Forme::ligneDesktop) return QRect(r.right() - 36, r.center().y() - 14, 28, 28);
    return QRect(r.right() - 34, r.top() + 8, 28, 28);
}

void FournisseursListe::mouseReleaseEvent(QMouseEvent* e) {
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid() && e->button() == Qt::LeftButton) {
        // A copy, because the callback may load new data and replace the model's rows while it
        // still uses the supplier.
        const Fournisseur f = model_->at(i.row());
        const bool surMenu = menuRect(forme_, visualRect(i)).contains(e->position().toPoint());
        // On a supplier without a menu, the same spot opens it like the rest of the card.
        if (surMenu && actions_->aUnMenu && actions_->aUnMenu(f)) {
            if (actions_->menu) actions_->menu(f, e->globalPosition().toPoint());
        } else if (actions_->ouvrir) {
            actions_->ouvrir(f);
        }
        // A left release on an item ends here, so the base class does not process it as well.
        e->accept();
        return;
    }
    QListView::mouseReleaseEvent(e);
}

// A right click opens the menu from anywhere on the card, not just from the dots, and does nothing
// for a supplier without one.
void FournisseursListe::contextMenuEvent(QContextMenuEvent* e) {
    const QModelIndex i = indexAt(e->pos());
    if (!i.isValid()) return;
    const Fournisseur f = model_->at(i.row());
    if (actions_->aUnMenu && actions_->aUnMenu(f) && actions_->menu) actions_->menu(f, e->globalPos());
}

FournisseursViews::FournisseursViews(FournisseursViewsActions actions, QWidget* parent)
    : QStackedWidget(parent), actions_(std::move(actions)) {
    // The lists receive the address of the member, not of the parameter, which has been moved from
    // and ends with the constructor.
    grid_ = new FournisseursListe(FournisseursListe::Forme::carte, &actions_);
    grid_->setObjectName("gridView");
    list_ = new FournisseursListe(FournisseursListe::Forme::ligneDesktop, &actions_);
    list_->setObjectName("listView");
    // One scroll position for the grid and the list.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, list_->verticalScrollBar(), [this](int v) {
        // Only the visible view drives the other. Setting the hidden bar emits its signal too, and
        // the check stops it there: with the grid at 900 and a list that reaches only 600, the
        // list is clamped to 600 and the grid stays at 900.
        if (currentWidget() == grid_) list_->verticalScrollBar()->setValue(v);
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, grid_->verticalScrollBar(), [this](int v) {
        if (currentWidget() == list_) grid_->verticalScrollBar()->setValue(v);
    });
    kanban_ = new QScrollArea;
    kanban_->setObjectName("kanbanView");
    kanban_->setWidgetResizable(true);
    kanban_->setFrameShape(QFrame::NoFrame);
    // Each column scrolls its own cards, so the board itself moves only sideways.
    kanban_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The order of these three calls fixes the indexes 0, 1 and 2 that setVue() relies on.
    addWidget(grid_);
    addWidget(list_);
    addWidget(kanban_);
}

QWidget* FournisseursViews::kanban() const { return kanban_; }

void FournisseursViews::setVue(FournisseurVue v) {
    setCurrentIndex(v == FournisseurVue::grille ? 0 : v == FournisseurVue::liste ? 1 : 2);
}

// Fills all three views, visible or not. The list takes its row form before its rows, so they are
// laid out at the right height from the start.
void FournisseursViews::setData(const std::vector<Fournisseur>& filtered,
                                const std::vector<CategorieFournisseurModel>& categories,
                                std::shared_ptr<const std::map<std::string, QImage>> logos, bool mobile,
                                const QString& termeVide) {
    grid_->fournisseursModel()->set(filtered, categories, logos);
    list_->setForme(mobile ? FournisseursListe::Forme::ligneMobile : FournisseursListe::Forme::ligneDesktop);
    list_->fournisseursModel()->set(filtered, categories, logos);
    rebuildKanban(filtered, categories, logos, termeVide);
}

void FournisseursViews::rebuildKanban(const std::vector<Fournisseur>& filtered,
                                      const std::vector<CategorieFournisseurModel>& categories,
                                      std::shared_ptr<const std::map<std::string, QImage>> logos,
                                      const QString& termeVide) {
    // Columns are few (one per category): rebuilt whole with the data.
    const int scroll = kanban_->horizontalScrollBar()->value();
    auto* interieur = new QWidget;
    interieur->setObjectName("kanbanBoard");
    auto* rangee = new QHBoxLayout(interieur);
    rangee->setContentsMargins(12, 12, 12, 12);
    rangee->setSpacing(12);
    // These pointers lead to lists of the board about to be replaced, so they are dropped before
    // the new ones are added.
    colonnes_.clear();
    for (const auto& c : categories) {
        const QColor couleur = couleurCategorie(c);
        // Keeps the order of the filtered rows. The header's count therefore follows the search
        // and filters, unlike the category counts in the sidebar.
        std::vector<Fournisseur> siens;
        for (const auto& f : filtered)
            if (f.categorieId == c.id) siens.push_back(f);
        auto* colonne = new QFrame;
        colonne->setObjectName(QString::fromStdString("kanbanColumn_" + c.id));
        colonne->setFixedWidth(290);
        // Named selector because labels and lists are QFrames too: a plain QFrame rule would give
        // them the column's background as well.
        colonne->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F3F4F6; border-radius: 12px; }")
                                   .arg(colonne->objectName()));
        auto* cv = new QVBoxLayout(colonne);
        cv->setContentsMargins(0, 0, 0, 8);
        auto* entete = new QFrame;
        entete->setObjectName("kanbanHeader");
        entete->setStyleSheet(QStringLiteral("QFrame#kanbanHeader { background: %1; border-top-left-radius: 12px;"
                                             " border-top-right-radius: 12px; }")
                                  .arg(fournTeinte(couleur, 40).name(QColor::HexArgb)));
        auto* eh = new QHBoxLayout(entete);
        eh->setContentsMargins(12, 8, 6, 8);
        auto* point = new QLabel(QStringLiteral("●"));
        point->setStyleSheet(QStringLiteral("color: %1;").arg(couleur.name()));
        eh->addWidget(point);
        auto* nom = new QLabel(QString::fromStdString(c.nom));
        nom->setObjectName("kanbanColumnName");
        nom->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(couleur.name()));
        eh->addWidget(nom, 1);
        auto* nombre = new QLabel(QString::number(siens.size()));
        nombre->setObjectName("kanbanColumnCount");
        nombre->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(couleur.name()));
        eh->addWidget(nombre);
        if (!c.estSysteme) {
            auto* menu = new QToolButton;
            menu->setObjectName("kanbanColumnMenu");
            menu->setIcon(AppTheme::icon("more_vert", kFournGris, 18));
            menu->setAutoRaise(true);
            // Captured by value, since c refers to the caller's vector, which may be gone by the
            // time of the click.
            const CategorieFournisseurModel copie = c;
            connect(menu, &QToolButton::clicked, menu, [this, menu, copie] {
                if (actions_.menuCategorie) actions_.menuCategorie(copie, menu->mapToGlobal(QPoint(0, menu->height())));
            });
            eh->addWidget(menu);
        }
        cv->addWidget(entete);
        auto* liste = new FournisseursListe(FournisseursListe::Forme::kanban, &actions_);
        liste->setObjectName("kanbanList");
        // The delegate reads this colour for the avatar and the amount, so the cards match their
        // column's header.
        liste->setCouleur(couleur);
        liste->fournisseursModel()->set(siens, categories, logos);
        colonnes_.push_back(liste);
        if (siens.empty()) {
            liste->hide();
            auto* vide = new QWidget;
            vide->setObjectName("kanbanEmpty");
            auto* vv = new QVBoxLayout(vide);
            auto* icone = new QLabel(AppTheme::iconText("business"));
            icone->setFont(AppTheme::iconFont(32));
            icone->setStyleSheet("color: #BDBDBD;");
            vv->addWidget(icone, 0, Qt::AlignHCenter);
            auto* texte = new QLabel(QStringLiteral("Aucun ") + termeVide);
            texte->setObjectName("kanbanEmptyText");
            texte->setStyleSheet("color: #9E9E9E;");
            vv->addWidget(texte, 0, Qt::AlignHCenter);
            cv->addWidget(vide);
            cv->addStretch();
        } else {
            // The stretch gives the cards all the height under the header, and longer lists scroll
            // inside it.
            cv->addWidget(liste, 1);
        }
        rangee->addWidget(colonne);
    }
    auto* ajout = new QToolButton;
    ajout->setObjectName("addCategorieColumn");
    ajout->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ajout->setIcon(AppTheme::icon("add", kFournGris, 40));
    ajout->setIconSize(QSize(40, 40));
    ajout->setText(QStringLiteral("Ajouter une catégorie"));
    ajout->setFixedWidth(200);
    // Expanding vertically makes the button as tall as the columns beside it.
    ajout->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    ajout->setStyleSheet("QToolButton { border: 2px dashed #D1D5DB; border-radius: 12px; color: #6B7280; background: white; }");
    connect(ajout, &QToolButton::clicked, this, [this] {
        if (actions_.ajouterCategorie) actions_.ajouterCategorie();
    });
    rangee->addWidget(ajout);
    rangee->addStretch();
    // The scroll area takes ownership of the new board and deletes the previous one with the
    // widgets in it.
    kanban_->setWidget(interieur);
    kanban_->horizontalScrollBar()->setValue(scroll);
}

}  // namespace tavrin::fournisseurs
