/*
 * Draws the counter's article area and turns what the cashier does there into calls on the shared
 * PosState. The flow is circular: widgets call the state, and actualiser, given a mask of what
 * changed, refills the model and rebuilds the tabs, chips, tags and saved searches from it. The
 * grid and the list show one model through two delegates, while the kanban builds a model and a
 * delegate for each category column. The delegates take an article's look from posApparence, and
 * PosArticleVue decides which mouse releases count as a tap. Pictures come from one
 * CatalogueImageCache, whose changed callback repaints the views.
 */
#include "features/ventes/screens/pos_article_zone.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/catalogue_views.h"
#include "features/ventes/screens/pos_articles_model.h"
#include "features/ventes/screens/pos_client_bar.h"
#include "platform/text.h"

namespace tavrin::ventes::pos {

namespace {
QString posQs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

namespace {
// The pictogram of an article without picture: a box for goods, a spark for
// services, in a light round.
void posPictogramme(QPainter* p, const QPointF& c, qreal r, bool service) {
    // The painter is shared with the rest of the card, so pen and brush are put back at the end.
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0xE0, 0xF2, 0xFE));
    p->drawEllipse(c, r, r);
    p->setPen(QPen(QColor(Lumo::accent), 2));
    p->setBrush(Qt::NoBrush);
    const qreal k = r * 0.5;
    if (service) {
        // Four full diameters turned by 0, 45, 90 and 135 degrees give a star of eight points;
        // going on to 180 would only draw the first one again.
        for (int i = 0; i < 4; ++i) {
            const double an = i * 3.14159265 / 4;
            const QPointF d(std::cos(an) * k, std::sin(an) * k);
            p->drawLine(c - d, c + d);
        }
    } else {
        // The box is 2k wide and 1.6k high around the centre; the line a little above the middle
        // stands for the lid.
        p->drawRect(QRectF(c.x() - k, c.y() - k * 0.8, 2 * k, 1.6 * k));
        p->drawLine(QPointF(c.x() - k, c.y() - k * 0.2), QPointF(c.x() + k, c.y() - k * 0.2));
    }
    p->restore();
}
}  // namespace

// Gathers what the delegate needs to draw one article, so that painting itself holds no business
// rule. Nothing is cached: it runs at each paint, and a change in the state shows at the next
// repaint.
PosArticleApparence posApparence(const PosState& s, const catalogue::Article& a) {
    PosArticleApparence r;
    r.service = a.typeArticle == catalogue::TypeArticle::service;
    r.variantes = !a.variantes.empty();
    r.stock = s.stockAffiche(a);
    // Services have no stock to run low, and an article with variants is left out as well, so
    // neither gets the low-stock colour. The limit is strict: 4 is low, 5 is not.
    r.stockBas = !r.service && !r.variantes && r.stock < 5;
    // When the state allows negative stock, no article counts as out of stock here, so it keeps
    // its normal look and its quantity badge.
    r.rupture = !r.service && !s.stocksNegatifs() && s.isArticleOutOfStock(a);
    // Greying is a setting of its own: an article out of stock with the setting off keeps full
    // opacity but still gets the red badge.
    r.opacite = r.rupture && s.griserArticlesRupture() ? 0.45 : 1;
    // A service leaves the badge text empty, which is how the delegate knows to draw none. For
    // goods, being out of stock outranks having variants, which outranks the plain quantity.
    if (!r.service) {
        if (r.rupture)
            r.badge = s.isArticleOutOfStockTotal(a) ? "Rupture totale" : "Rupture";
        else if (r.variantes)
            r.badge = "Variantes dispo";
        else
            r.badge = "Stock: " + QString::fromStdString(posQuantiteTexte(r.stock));
        // Red goes before orange because an article at 0 can be both low and out of stock. With
        // negative stock allowed the same 0 gives orange, and a quantity of 12 gives the
        // translucent dark badge.
        r.fondBadge = r.rupture ? QColor(0xDC, 0x26, 0x26) : r.stockBas ? QColor(0xF9, 0x73, 0x16) : QColor(0x0F, 0x17, 0x2A, 170);
    }
    r.promo = s.estEnPromotion(a);
    // The right of the user and the state of the article must both agree. The delegate only uses
    // this for the card's background; a tap still reaches the state, which does its own refusing.
    r.ajoutable = s.permissions().ajouterArticle && s.canAddArticle(a);
    // The price depends on the variant picked later, so dots stand in for it. Returning here also
    // leaves the struck-through price unset.
    if (r.variantes) {
        r.prix = "...";
        r.couleurPrix = QColor(0x94, 0xA3, 0xB8);
        return r;
    }
    // The price for the client the cart is for, as the cart will charge it.
    const double prix = s.resoudrePrix(a);
    r.prix = posQs(AppConstants::formatCurrency(prix));
    // The base price is struck only when a promotion is running and really lowers it. With a base
    // of 10 and a resolved price of 8, a promotion shows 8 in orange beside a struck 10; without a
    // promotion the same 8 is drawn in the accent colour alone.
    const bool baisse = r.promo && prix < a.prixVente;
    r.couleurPrix = baisse ? QColor(0xD8, 0x3B, 0x01) : QColor(Lumo::accent);
    if (baisse) r.prixBarre = posQs(AppConstants::formatCurrency(a.prixVente));
    return r;
}

// Gives the picture's place in a cell, before any hover lift. The 4 px inset must stay equal to
// the one in paint and surInfo, since text, frame and button are placed from the same box.
QRectF posZoneImage(const QRect& cellule, bool grille, bool kanban) {
    const QRectF box = QRectF(cellule).adjusted(4, 4, -4, -4);
    // The picture takes the top 4/7 of the box, less an 8 px margin. In a 176 by 168 cell the box
    // is 168 by 160 and the picture ends 91.4 px down, just where the delegate starts the text
    // (box height times 4/7).
    if (grille) return box.adjusted(8, 8, -8, -box.height() * 3 / 7);
    // A kanban thumbnail is 44 px and a list one 48, both centred in height. The text offsets in
    // paint, 62 and 66, are these sizes plus the 8 px before them and a 10 px gap.
    if (kanban) return QRectF(box.left() + 8, box.center().y() - 22, 44, 44);
    return QRectF(box.left() + 8, box.center().y() - 24, 48, 48);
}

namespace {

// Keeps a record without a picture name apart from one whose picture cannot be drawn yet, since
// the grid card shows a different placeholder for each.
enum class PosImageEtat { sansNom, attente, prete };

// Draws a record's picture over the zone, fitted inside it or covering it,
// from the cache that resolves it off the main thread. Anything else (no
// name, still loading, unreadable) is left to the caller's placeholder.
PosImageEtat posPeindreImage(QPainter* p, catalogue::CatalogueImageCache* cache, const std::optional<std::string>& image,
                            const std::string& categorie, const QRectF& zone, bool contenir, qreal rayon) {
    // An absent name and an empty one are treated alike, and the cache is not asked for either.
    if (!image || image->empty()) return PosImageEtat::sansNom;
    if (!cache) return PosImageEtat::attente;
    catalogue::CatalogueImageCache::State etat;
    const QImage* img = cache->image(*image, &etat, categorie);
    // A picture that failed to load lands here too, so the caller shows the same placeholder for a
    // failure as for a wait.
    if (!img || etat != catalogue::CatalogueImageCache::State::ready) return PosImageEtat::attente;
    // The ratio is kept in both modes. A 400 by 200 picture in a 48 by 48 zone becomes 48 by 24
    // when contained, and 96 by 48 when it covers the zone, the clip below then cutting 24 px from
    // each side.
    const QSizeF taille =
        QSizeF(img->size()).scaled(zone.size(), contenir ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRectF cible(zone.center().x() - taille.width() / 2, zone.center().y() - taille.height() / 2, taille.width(),
                       taille.height());
    p->save();
    QPainterPath clip;
    clip.addRoundedRect(zone, rayon, rayon);
    // Intersecting keeps the clip the view already set on the painter; replacing it would let a
    // half-scrolled card paint outside its area.
    p->setClipPath(clip, Qt::IntersectClip);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->drawImage(cible, *img);
    p->restore();
    return PosImageEtat::prete;
}

// Icons are characters of the icon font, so a glyph is drawn as centred text at the wanted pixel
// size.
void posGlyphe(QPainter* p, const QRectF& zone, std::string_view nom, const QColor& couleur, int px) {
    p->save();
    p->setFont(AppTheme::iconFont(px));
    p->setPen(couleur);
    p->drawText(zone, Qt::AlignCenter, AppTheme::iconText(nom));
    p->restore();
}

// A rounded badge of white bold text; left or right aligned on `ancre`.
void posBadge(QPainter* p, QFont f, const QPointF& ancre, bool droite, const QString& texte, const QColor& fond) {
    // The font comes by value, so size and weight change here without touching the caller's.
    f.setPixelSize(11);
    f.setBold(true);
    const QFontMetricsF fm(f);
    // The 14 px are 7 on each side of the text, and the radius of half the height makes the ends
    // round.
    const qreal w = fm.horizontalAdvance(texte) + 14, h = 20;
    // A right-aligned badge grows leftwards from the anchor, so a longer text moves away from the
    // card's edge instead of over it.
    const QRectF r(droite ? ancre.x() - w : ancre.x(), ancre.y(), w, h);
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(fond);
    p->drawRoundedRect(r, h / 2, h / 2);
    p->setFont(f);
    p->setPen(Qt::white);
    p->drawText(r, Qt::AlignCenter, texte);
    p->restore();
}

// The price, then the base price struck through when a promotion lowers it,
// smaller and grey; `droite` aligns the pair on the zone's right edge.
void posPrix(QPainter* p, QFont f, const QRectF& zone, Qt::Alignment vertical, bool droite, const PosArticleApparence& ap) {
    f.setPixelSize(13);
    f.setBold(true);
    // Copied after the price's size and weight are set, then made smaller, lighter and struck, so
    // both texts keep the same family.
    QFont barre = f;
    barre.setPixelSize(11);
    barre.setBold(false);
    barre.setStrikeOut(true);
    const qreal wPrix = QFontMetricsF(f).horizontalAdvance(ap.prix);
    // The 6 px gap counts as part of the struck price, and is zero with it, so a lone price sits
    // right at the edge.
    const qreal wBarre = ap.prixBarre.isEmpty() ? 0 : QFontMetricsF(barre).horizontalAdvance(ap.prixBarre) + 6;
    // The pair is placed as one block. With a price 40 px wide and a struck one of 30, the block
    // is 76 wide: the price starts 76 px before the right edge and the struck text 46 px further
    // on.
    const qreal x = droite ? zone.right() - wPrix - wBarre : zone.left();
    p->save();
    p->setFont(f);
    p->setPen(ap.couleurPrix);
    p->drawText(QRectF(x, zone.top(), wPrix + 1, zone.height()), Qt::AlignLeft | vertical, ap.prix);
    if (!ap.prixBarre.isEmpty()) {
        p->setFont(barre);
        p->setPen(QColor(0x94, 0xA3, 0xB8));
        p->drawText(QRectF(x + wPrix + 6, zone.top(), wBarre, zone.height()), Qt::AlignLeft | vertical, ap.prixBarre);
    }
    p->restore();
}

}  // namespace

// Paints an article card (grid), row (list) or kanban card from the state's answers.
class PosArticleDelegate : public QStyledItemDelegate {
public:
    // One delegate serves one view, because the hover state below belongs to a single view;
    // sharing it would mix the raised cards of two views. The state is held by reference and must
    // outlive the delegate.
    PosArticleDelegate(PosState& s, bool grille, catalogue::CatalogueImageCache* images, QObject* parent)
        : QStyledItemDelegate(parent), s_(s), grille_(grille), images_(images), levee_(new QVariantAnimation(this)) {
        levee_->setStartValue(0.0);
        levee_->setEndValue(1.0);
        levee_->setDuration(180);
        // Each animation step repaints the whole viewport rather than one cell, since one card may
        // be rising while another comes down. Until a card has been hovered there is no viewport
        // to update.
        connect(levee_, &QVariantAnimation::valueChanged, this, [this] {
            if (vue_) vue_->update();
        });
    }
    // Opens the details of an article. While it is empty, a click on the info button is handled
    // like any other event by the base class.
    std::function<void(const catalogue::Article&)> detail;

    void setGrille(bool g) { grille_ = g; }
    // Has to go along with the view's grid size, as ajusterGrille does; this one sizes the painted
    // card, the other spaces the cells.
    void setCellule(QSize c) { cellule_ = c; }
    void setKanban(bool k) { kanban_ = k; }
    // Rows are 64 px high and follow the viewport, never under 200 px wide; 400 serves when the
    // option carries no view. Grid cards use the size set through setCellule.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override {
        if (!grille_) {
            // A row spans the view's width.
            const auto* vue = qobject_cast<const QAbstractItemView*>(o.widget);
            return QSize(vue ? std::max(200, vue->viewport()->width() - 4) : 400, 64);
        }
        return cellule_;
    }
    // The same rectangle is used for painting and for hit testing. It expects the inset box, not
    // the whole cell, which is why surInfo takes the margins off first.
    static QRect infoRect(const QRect& r) { return QRect(r.right() - 30, r.bottom() - 30, 24, 24); }
    // Whether a point of the view falls on the info button of the cell.
    static bool surInfo(const QRect& cellule, const QPoint& p) {
        return infoRect(QRectF(cellule).adjusted(4, 4, -4, -4).toRect()).contains(p);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
        // Must run at each paint, before any return: the delegate learns of the pointer entering
        // or leaving a card only from the state flags it receives here.
        const double levee = suivreSurvol(o, index);
        // The cast is unchecked, so a view using this delegate must have a PosArticlesModel
        // directly, with no proxy in between.
        const auto* model = static_cast<const PosArticlesModel*>(index.model());
        // A row holds either a set menu or an article. The set menu is looked for first, and a row
        // that is neither draws nothing.
        if (const auto* f = model->formuleAt(index.row())) {
            peindreFormule(p, o, *f, levee);
            return;
        }
        const auto* a = model->articleAt(index.row());
        if (!a) return;
        const PosArticleApparence ap = posApparence(s_, *a);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Fades everything drawn from here on, the badges included, until the opacity is set back
        // before the info button.
        p->setOpacity(ap.opacite);
        const QPalette& pal = o.palette;
        // Only grid cards rise, by 2 px at most, which the 4 px inset of the cell has room for.
        // Rows show the hover by their border alone.
        const QPointF monte(0, grille_ ? -2 * levee : 0);
        const QRectF box = QRectF(o.rect).adjusted(4, 4, -4, -4).translated(monte);
        cadre(p, o, box, QColor(Lumo::accent), levee, ap.ajoutable ? pal.color(QPalette::Base) : QColor(0xF1, 0xF5, 0xF9));
        QFont f = o.font;
        if (grille_) {
            const QRectF image = posZoneImage(o.rect, true).translated(monte);
            p->setPen(Qt::NoPen);
            p->setBrush(ap.rupture ? QColor(0xFE, 0xE2, 0xE2) : QColor(0xF1, 0xF5, 0xF9));
            p->drawRoundedRect(image, 10, 10);
            // The picture is contained here, so the whole article stays visible, while thumbnails
            // are covered. The background drawn just before shows on the free sides and behind the
            // placeholder.
            switch (posPeindreImage(p, images_, a->image, "articles", image, true, 10)) {
            case PosImageEtat::sansNom:
                posPictogramme(p, image.center(), std::min(image.width(), image.height()) * 0.22, ap.service);
                break;
            case PosImageEtat::attente:
                posGlyphe(p, image, "broken_image", QColor(0x94, 0xA3, 0xB8),
                          static_cast<int>(std::min(image.width(), image.height()) / 3));
                break;
            case PosImageEtat::prete: break;
            }
            // The badges come after the picture so that they lie on top of it, in opposite
            // corners.
            const QRectF marge = image.adjusted(6, 6, -6, -6);
            if (!ap.badge.isEmpty()) posBadge(p, f, marge.topRight(), true, ap.badge, ap.fondBadge);
            if (ap.promo) posBadge(p, f, marge.topLeft(), false, QString::fromUtf8("\U0001F3F7\uFE0F Promo"), QColor(0xD8, 0x3B, 0x01));
            const QRectF bas = box.adjusted(10, box.height() * 4 / 7, -10, -8);
            f.setPixelSize(13);
            f.setBold(false);
            p->setFont(f);
            p->setPen(pal.color(QPalette::Text));
            // The 22 px taken off the bottom are the price line's, so a long name cannot run into
            // it.
            const QRectF nom = bas.adjusted(0, 0, 0, -22);
            const QFontMetricsF fm(f);
            // Two lines at most, the second cut with an ellipsis.
            QString texte = posQs(a->nom);
            // The name is measured wrapped at the real width, and only one that needs more than
            // two lines is cut. The cut length is twice the width less four average characters,
            // because wrapping at words leaves part of the first line empty: 148 px wide with 7 px
            // characters gives 268, not 296.
            if (fm.boundingRect(nom, Qt::TextWordWrap, texte).height() > 2 * fm.lineSpacing() + 1)
                texte = fm.elidedText(texte, Qt::ElideRight, nom.width() * 2 - fm.averageCharWidth() * 4);
            p->drawText(nom, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, texte);
            // The 30 px on the right keep the price clear of the info button in the same corner.
            posPrix(p, f, bas.adjusted(0, 0, -30, 0), Qt::AlignBottom, false, ap);
        } else if (kanban_) {
            const QRectF vignette = posZoneImage(o.rect, false, true);
            vignetteArticle(p, *a, vignette, ap.service, 16);
            // The 40 px on the right are for the info button, which in a row stands beside the
            // text.
            const QRectF texte = box.adjusted(62, 5, -40, -5);
            f.setPixelSize(12);
            f.setBold(true);
            p->setFont(f);
            p->setPen(pal.color(QPalette::Text));
            p->drawText(texte, Qt::AlignLeft | Qt::AlignTop,
                        QFontMetricsF(f).elidedText(posQs(a->nom), Qt::ElideRight, texte.width()));
            // A service has no stock line here, and its name and price keep their places at the
            // top and bottom.
            if (!ap.service) {
                f.setBold(false);
                f.setPixelSize(11);
                p->setFont(f);
                p->setPen(pal.color(QPalette::PlaceholderText));
                p->drawText(texte, Qt::AlignLeft | Qt::AlignVCenter, posQs(s_.stockSubtitle(*a)));
            }
            f.setPixelSize(13);
            f.setBold(true);
            p->setFont(f);
            // A kanban card carries no promotion mark or struck price: the price is in the accent
            // colour, or grey when it is the dots of an article with variants.
            p->setPen(ap.variantes ? pal.color(QPalette::PlaceholderText) : QColor(Lumo::accent));
            p->drawText(texte, Qt::AlignLeft | Qt::AlignBottom, ap.prix);
        } else {
            vignetteArticle(p, *a, posZoneImage(o.rect, false), ap.service, 17);
            // The 150 px on the right hold the price, with its struck base price if there is one,
            // and the info button.
            QRectF texte = box.adjusted(66, 6, -150, -6);
            f.setPixelSize(13);
            f.setBold(true);
            p->setFont(f);
            p->setPen(pal.color(QPalette::Text));
            const QFontMetricsF fm(f);
            // The tag's room is taken before the name is cut: 46 px of tag, 6 of gap and 4 to
            // spare.
            const qreal place = texte.width() - (ap.promo ? 56 : 0);
            const QString nom = fm.elidedText(posQs(a->nom), Qt::ElideRight, place);
            p->drawText(texte, Qt::AlignLeft | Qt::AlignTop, nom);
            if (ap.promo) {
                QFont petit = f;
                petit.setPixelSize(10);
                // Placed after the name as cut, so the tag follows a short name closely and still
                // fits behind a long one.
                const QRectF tag(texte.left() + fm.horizontalAdvance(nom) + 6, texte.top() + 1, 46, 16);
                p->setPen(Qt::NoPen);
                p->setBrush(QColor(0xFF, 0xED, 0xD5));
                p->drawRoundedRect(tag, 8, 8);
                p->setFont(petit);
                p->setPen(QColor(0xD8, 0x3B, 0x01));
                p->drawText(tag, Qt::AlignCenter, "Promo");
            }
            f.setBold(false);
            f.setPixelSize(11);
            p->setFont(f);
            p->setPen(pal.color(QPalette::Text));
            p->drawText(texte, Qt::AlignLeft | Qt::AlignBottom, posQs(s_.stockSubtitle(*a)));
            // Ends 40 px before the edge so that the price stops short of the info button.
            posPrix(p, o.font, box.adjusted(0, 0, -40, 0), Qt::AlignVCenter, true, ap);
        }
        // The info button is drawn at full strength even on a greyed card, because it still opens
        // the details of an article that is out of stock.
        p->setOpacity(1);
        p->setPen(pal.color(QPalette::Mid));
        p->setBrush(Qt::NoBrush);
        const QRect info = infoRect(box.toRect());
        p->drawRoundedRect(info, 6, 6);
        p->drawText(info, Qt::AlignCenter, "i");
        p->restore();
    }

    // A set-menu card or row, in the set menus' colour with its "Formule" badge.
    void peindreFormule(QPainter* p, const QStyleOptionViewItem& o, const catalogue::Formule& f, double levee) const {
        // One colour for border, badge, icon and price sets a set menu apart from the articles
        // around it.
        static const QColor teinte(0x7C, 0x3A, 0xED);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = o.palette;
        const QPointF monte(0, grille_ ? -2 * levee : 0);
        const QRectF box = QRectF(o.rect).adjusted(4, 4, -4, -4).translated(monte);
        cadre(p, o, box, teinte, levee, pal.color(QPalette::Base));
        // Draws a sheet with three lines of text, half a k apart and centred. It paints the whole
        // zone first, so it can stand alone where a picture is missing.
        auto pictogramme = [&](const QRectF& zone) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xF5, 0xF3, 0xFF));
            p->drawRoundedRect(zone, 10, 10);
            const qreal r = std::min(zone.width(), zone.height()) * 0.24;
            const QPointF c = zone.center();
            p->setBrush(QColor(0xED, 0xE9, 0xFE));
            p->drawEllipse(c, r, r);
            p->setPen(QPen(teinte, 2));
            const qreal k = r * 0.5;
            p->drawRect(QRectF(c.x() - k * 0.8, c.y() - k, 1.6 * k, 2 * k));
            for (int i = 0; i < 3; ++i) {
                const qreal y = c.y() - k * 0.5 + i * k * 0.5;
                p->drawLine(QPointF(c.x() - k * 0.45, y), QPointF(c.x() + k * 0.45, y));
            }
        };
        // The set menu's picture filling its zone; its icon meanwhile and without one.
        auto image = [&](const QRectF& zone) {
            // A picture not ready and a missing one end alike here, unlike on an article's grid
            // card, and a ready one covers the zone.
            if (posPeindreImage(p, images_, f.image, "formules", zone, false, 10) != PosImageEtat::prete) pictogramme(zone);
        };
        QFont ft = o.font;
        const QString prix = posQs(AppConstants::formatCurrency(f.prixVente));
        if (grille_) {
            const QRectF zone = posZoneImage(o.rect, true).translated(monte);
            image(zone);
            posBadge(p, ft, zone.adjusted(6, 6, -6, -6).topRight(), true, "Formule", teinte);
            const QRectF bas = box.adjusted(10, box.height() * 4 / 7, -10, -8);
            ft.setPixelSize(13);
            ft.setBold(false);
            p->setFont(ft);
            p->setPen(pal.color(QPalette::Text));
            p->drawText(bas.adjusted(0, 0, 0, -22), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, posQs(f.nom));
            ft.setBold(true);
            p->setFont(ft);
            p->setPen(teinte);
            p->drawText(bas, Qt::AlignLeft | Qt::AlignBottom, prix);
        } else {
            image(posZoneImage(o.rect, false));
            // A set menu has no info button, so the price can sit 16 px from the edge and 120 px
            // are kept for it instead of an article row's 150.
            const QRectF texte = box.adjusted(66, 6, -120, -6);
            ft.setPixelSize(13);
            ft.setBold(true);
            p->setFont(ft);
            p->setPen(pal.color(QPalette::Text));
            p->drawText(texte, Qt::AlignLeft | Qt::AlignTop, posQs(f.nom) + "  ·  Formule");
            ft.setBold(false);
            ft.setPixelSize(11);
            p->setFont(ft);
            p->drawText(texte, Qt::AlignLeft | Qt::AlignBottom, posQs(f.code));
            ft.setPixelSize(13);
            ft.setBold(true);
            p->setFont(ft);
            p->setPen(teinte);
            p->drawText(box.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, prix);
        }
        p->restore();
    }

    // Handles the click on the painted info button, which is no real widget. Set menus give no
    // article here and so fall through to the base class, as do other buttons and other places on
    // the card.
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& o, const QModelIndex& index) override {
        if (e->type() == QEvent::MouseButtonRelease && detail) {
            auto* me = static_cast<QMouseEvent*>(e);
            const auto* a = static_cast<PosArticlesModel*>(m)->articleAt(index.row());
            if (a && me->button() == Qt::LeftButton && surInfo(o.rect, me->position().toPoint())) {
                const catalogue::Article copie = *a;  // the list may be replaced while the sheet is open
                detail(copie);
                // Returning true marks the release as handled by the delegate. The view may still
                // emit clicked, which is why PosArticleVue works out its own taps.
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, m, o, index);
    }

private:
    // How far the card stands raised, 0 to 1: the card under the pointer
    // rises over 180 ms, the one it left comes down as fast.
    double suivreSurvol(const QStyleOptionViewItem& o, const QModelIndex& index) const {
        // The state changes only when the style's hover flag and the remembered card disagree, so
        // repaints during the animation do not start it again. The members are mutable because
        // painting is const.
        const bool survole = o.state & QStyle::State_MouseOver;
        if (survole != (QPersistentModelIndex(index) == survol_)) {
            quitte_ = survole ? survol_ : QPersistentModelIndex(index);
            survol_ = survole ? QPersistentModelIndex(index) : QPersistentModelIndex();
            // The view is known only through the paint option, so its viewport is noted here for
            // the animation's repaints.
            if (const auto* vue = qobject_cast<const QAbstractItemView*>(o.widget)) vue_ = vue->viewport();
            levee_->stop();
            levee_->start();
        }
        // not typed: an animation's value
        const double t = levee_->state() == QAbstractAnimation::Running ? levee_->currentValue().toDouble() : 1.0;
        if (index == survol_) return t;
        if (index == quitte_) return 1 - t;
        return 0;
    }

    // The card's frame: a soft shadow, then the rounded box, its border in the
    // accent while hovered (1.5 wide) or focused.
    void cadre(QPainter* p, const QStyleOptionViewItem& o, const QRectF& box, const QColor& accent, double levee,
               const QColor& fond) const {
        // The radii belong to the two shapes, 14 for a card and 8 for a row, and the shadow uses
        // the same one as the box it lies under.
        const qreal rayon = grille_ ? 14 : 8;
        if (grille_) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(15, 23, 42, static_cast<int>(14 + 26 * levee)));
            // The box passed in is already lifted by 2 px times levee, and the shadow is moved
            // down by as much, so it stays 1.5 px below the resting place while the card rises.
            // Only its alpha changes, from 14 to 40.
            p->drawRoundedRect(box.translated(0, 1.5 + 2 * levee), rayon, rayon);
        }
        const bool focus = o.state & QStyle::State_HasFocus;
        // A card on its way down keeps the accent border until its lift reaches 0, so the colour
        // does not jump before the movement ends.
        const QColor bord = levee > 0 || focus ? accent : o.palette.color(QPalette::Mid);
        p->setPen(QPen(bord, levee > 0 ? 1 + 0.5 * levee : 1));
        p->setBrush(fond);
        p->drawRoundedRect(box, rayon, rayon);
    }

    // The article's picture filling a thumbnail, its pictogram meanwhile and without one.
    void vignetteArticle(QPainter* p, const catalogue::Article& a, const QRectF& zone, bool service, qreal rond) const {
        // The tinted ground goes first: it shows behind the pictogram and through the transparent
        // parts of a picture.
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0xF0, 0xF9, 0xFF));
        p->drawRoundedRect(zone, 8, 8);
        if (posPeindreImage(p, images_, a.image, "articles", zone, false, 8) != PosImageEtat::prete)
            posPictogramme(p, zone.center(), rond, service);
    }

    // Not owned; painting reads prices, stock and rights from it.
    PosState& s_;
    bool grille_;
    // Only looked at when grille_ is false: a kanban card is a row with a smaller thumbnail and
    // its price under the name.
    bool kanban_ = false;
    QSize cellule_{176, 168};
    // Belongs to the zone and is shared by its delegates, so a picture loaded for one view serves
    // the others.
    catalogue::CatalogueImageCache* images_;
    QVariantAnimation* levee_;
    // The card under the pointer and the one it last left. Persistent indexes follow their rows
    // when the model moves them and turn invalid when the row goes, so no lift passes to a wrong
    // card.
    mutable QPersistentModelIndex survol_, quitte_;
    // A guarded pointer, because the viewport belongs to a view that may be destroyed, as the
    // kanban's are at each rebuild.
    mutable QPointer<QWidget> vue_;
};

namespace {

// The cards share the width the grid has, as many of them as it holds;
// they are 1.05 times as wide as high.
QSize posCellule(int largeurVue, int reserve) {
    // A few pixels spare: the view wraps a row that would fill its width exactly.
    const int place = largeurVue - reserve - 4;
    const int colonnes = PosArticleZone::colonnesGrille(place);
    // The floor of 60 px covers a view that is still tiny or has no width yet, where the share
    // could be zero or negative.
    const int w = std::max(60, place / colonnes);
    return QSize(w, static_cast<int>(std::lround(w / 1.05)));
}

// The skeleton shown while the counter loads: three rows of placeholder
// cards under the grid's column rule.
class PosSquelette : public QWidget {
public:
    // The object name is what outside code can find the skeleton by; it holds no data and draws
    // itself from its width alone.
    explicit PosSquelette(QWidget* parent) : QWidget(parent) { setObjectName("articlesSkeleton"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The cell size comes from the same rule as the real grid, without a scroll bar's room
        // since the skeleton does not scroll.
        const QSize c = posCellule(width(), 0);
        const int colonnes = PosArticleZone::colonnesGrille(width());
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < colonnes; ++k) {
                const QRectF box = QRectF(k * c.width(), r * c.height(), c.width(), c.height()).adjusted(6, 6, -6, -6);
                p.setPen(QPen(QColor(0xE2, 0xE8, 0xF0), 1));
                p.setBrush(Qt::white);
                p.drawRoundedRect(box, 14, 14);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xF1, 0xF5, 0xF9));
                // The same 3/7 cut as posZoneImage, so that a placeholder has the proportions of
                // the card that replaces it.
                const QRectF image = box.adjusted(8, 8, -8, -box.height() * 3 / 7);
                p.drawRoundedRect(image, 10, 10);
                const qreal y = image.bottom() + 12;
                // Two bars stand for the name and, 22 px lower, the shorter price.
                p.drawRoundedRect(QRectF(box.left() + 10, y, box.width() - 20, 12), 6, 6);
                p.drawRoundedRect(QRectF(box.left() + 10, y + 22, 60, 12), 6, 6);
            }
        }
    }
};

}  // namespace

namespace {

// The chip shows the choice as it is when built. It does not follow the state afterwards: the
// construire methods make new chips instead.
QPushButton* posChip(const QString& t, bool choisi, QWidget* parent) {
    auto* b = new QPushButton(t, parent);
    b->setCheckable(true);
    b->setChecked(choisi);
    b->setFlat(!choisi);
    return b;
}

// A row of chips that scrolls sideways when the zone is narrower than the
// row, instead of widening the zone (and with it the window).
std::pair<QWidget*, QHBoxLayout*> posRangeeDefilante(QWidget* parent, QBoxLayout* dans) {
    // Returns the inner widget and its layout: callers parent their buttons to the first and add
    // them to the second. The scroll area owns both, so removing it from the outer layout and
    // deleting it clears the whole row.
    auto* zone = new QScrollArea(parent);
    // The row fills the zone when there is room and otherwise keeps its minimum width, which is
    // what makes the sideways scrolling start.
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    // The fixed height goes with the disabled vertical bar: the row stays on one line and never
    // scrolls up or down.
    zone->setFixedHeight(44);
    zone->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zone->viewport()->setAutoFillBackground(false);
    auto* w = new QWidget(zone);
    w->setAutoFillBackground(false);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    zone->setWidget(w);
    dans->addWidget(zone);
    return {w, h};
}

// The article views: a tap on a card or row is one action whatever the
// platform's single-click setting. The view's own signals would not do: it
// emits clicked even when the delegate took the release (the info button),
// and on a desktop that opens items on one click the same tap also emits
// activated. Here each press and release over the same card, off its info
// button, is a tap; the keyboard's Enter still comes through activated.
class PosArticleVue : public QListView {
public:
    using QListView::QListView;
    // Runs the add action of the card or row.
    std::function<void(const QModelIndex&)> taper;

    // Connects the add: taps from the mouse, Enter from the keyboard.
    void brancher(std::function<void(const QModelIndex&)> action) {
        // To be called once for each view, since every call adds another connection to activated.
        taper = std::move(action);
        // While a mouse event is being handled, souris_ is set and activated is ignored; otherwise
        // one click could add the article twice, once from here and once from the release.
        connect(this, &QListView::activated, this, [this](const QModelIndex& i) {
            if (!souris_ && taper) taper(i);
        });
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Noted before the base class runs, so that the card remembered is the one the pointer was
        // over when the press came in.
        appui_ = appuiSous(e);
        QListView::mousePressEvent(e);
    }
    // The second press of a quick pair is a tap of its own.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Qt sends a double click in place of the second press, so the card is noted here too. The
        // release that follows then counts as a second tap: two quick clicks add the article
        // twice.
        appui_ = appuiSous(e);
        souris_ = true;
        QListView::mouseDoubleClickEvent(e);
        souris_ = false;
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Taking the pressed card also clears it, so one press can give one tap at most.
        const QPersistentModelIndex appui = std::exchange(appui_, QPersistentModelIndex());
        const QPoint p = e->position().toPoint();
        // Kept as a persistent index because the base class may set off work that changes the list
        // before the tap is carried out.
        const QPersistentModelIndex ici = indexAt(p);
        const auto* m = static_cast<const PosArticlesModel*>(model());
        // Only articles have an info button; on a set menu the same corner belongs to the card and
        // counts for the tap.
        const bool info = ici.isValid() && m->articleAt(ici.row()) && PosArticleDelegate::surInfo(visualRect(ici), p);
        // Press and release must be on the same card, so dragging off it cancels. If the pressed
        // row has gone meanwhile, its index is invalid and no longer equals this one. A click with
        // Ctrl or Shift held is no tap either.
        const bool tap = e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier && ici.isValid() &&
                         ici == appui && !info;
        // The delegate opens the details on the info button.
        souris_ = true;
        QListView::mouseReleaseEvent(e);
        souris_ = false;
        // The index is tested again because the row may have gone while the base class handled the
        // release; the add comes last, once the view has finished with the event.
        if (tap && ici.isValid() && taper) taper(ici);
    }

private:
    QPersistentModelIndex appuiSous(QMouseEvent* e) const {
        // A press with another button, or on the empty part of the view, gives an invalid index,
        // which matches no card on release.
        return e->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(e->position().toPoint()))
                                             : QPersistentModelIndex();
    }
    QPersistentModelIndex appui_;
    // True only while the base class handles a double click or a release, to tell its activated
    // signals from those of the keyboard.
    bool souris_ = false;
};

// Builds the view shared by the grid, the list and the kanban columns; model, delegate and add
// action are left to the caller.
PosArticleVue* posVue(bool grille, QWidget* parent) {
    auto* v = new PosArticleVue(parent);
    v->setViewMode(grille ? QListView::IconMode : QListView::ListMode);
    // Lays the items out again when the view changes width, which the full-width rows depend on.
    v->setResizeMode(QListView::Adjust);
    // Icon mode would otherwise let the user drag the cards around.
    v->setMovement(QListView::Static);
    // The view may measure one item and use its size for all, so the delegate must not give rows
    // of different sizes.
    v->setUniformItemSizes(true);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setMouseTracking(true);
    v->viewport()->setAttribute(Qt::WA_Hover);  // the card under the pointer rises
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A starting value, the default 176 by 168 card plus 8 px; ajusterGrille replaces it at the
    // first resize that calls for another size.
    if (grille) v->setGridSize(QSize(184, 176));
    return v;
}

}  // namespace

// The state is kept by reference and must outlive the zone. The image cache is a child of the
// zone, which frees it.
PosArticleZone::PosArticleZone(PosState& state, Actions actions, QWidget* parent, ImageSyncService* images)
    : QWidget(parent), s_(state), a_(std::move(actions)), images_(new catalogue::CatalogueImageCache(this, images)) {
    // The style sheet below selects by this name. Its rules also reach the chips built later,
    // since they become descendants of the zone.
    setObjectName("articlesZone");
    // The zone's buttons are chips: outlined, filled once chosen, so the
    // tab, view and category in force read at a glance (the application's
    // filled button would make every one of them look chosen).
    setStyleSheet(QStringLiteral(
        "#articlesZone QPushButton { background: white; color: #006699; border: 1px solid #CBD5E1;"
        " border-radius: 16px; padding: 6px 14px; font-size: 13px; font-weight: 600; }\n"
        "#articlesZone QPushButton:hover { background: #F0F7FB; }\n"
        "#articlesZone QPushButton:checked { background: #006699; color: white; border-color: #006699; }\n"
        "#articlesZone QPushButton:focus { border: 2px solid #0EA5E9; }\n"));
    auto* v = new QVBoxLayout(this);
    auto* tete = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setObjectName("searchController");
    search_->setPlaceholderText("Rechercher un article, un code, un code-barres...");
    search_->setClearButtonEnabled(true);
    tete->addWidget(search_, 1);
    auto* favori = new QPushButton("☆", this);
    favori->setFixedWidth(36);
    favori->setObjectName("sauverRecherche");
    favori->setToolTip("Enregistrer en favori");
    connect(favori, &QPushButton::clicked, this, [this] { a_.sauverRecherche(); });
    tete->addWidget(favori);
    auto* filtres = new QPushButton("Filtres", this);
    filtres->setObjectName("basculerFiltres");
    connect(filtres, &QPushButton::clicked, this, [this] {
        // The choice is stored in the state, so a later rebuild of the categories shows or hides
        // the bar the same way.
        s_.setShowFilters(!s_.showFilters());
        categories_->setVisible(s_.showFilters());
    });
    tete->addWidget(filtres);
    const char* noms[] = {"Grille", "Liste", "Kanban"};
    const char* icones[] = {"grid_view", "view_list", "view_column"};
    // The index serves as the view mode through a cast, here and in actualiserVue, so names, icons
    // and buttons must follow the order of ViewMode.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString("vue_%1").arg(i));
        b->setToolTip(noms[i]);
        b->setAccessibleName(noms[i]);
        // The mode in force: a tinted background and the icon in the accent.
        QIcon icone = AppTheme::icon(icones[i], QColor(0x64, 0x74, 0x8B), 20);
        // The second pixmap is for the checked state, so the icon changes colour with the button
        // without any code.
        icone.addPixmap(AppTheme::icon(icones[i], QColor(Lumo::accent), 20).pixmap(20, 20), QIcon::Normal, QIcon::On);
        b->setIcon(icone);
        b->setIconSize(QSize(20, 20));
        b->setStyleSheet("QPushButton { padding: 6px 10px; }"
                         "QPushButton:checked { background: #E0F2FE; border-color: #7DD3FC; }");
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, i] {
            s_.setViewMode(static_cast<ViewMode>(i));
            // Called directly, so the page and the checked button change at once with the click.
            actualiserVue();
        });
        vues_.push_back(b);
        tete->addWidget(b);
    }
    table_ = new PosTableBar(this);
    connect(table_, &QPushButton::clicked, this, [this] { a_.table(); });
    tete->addWidget(table_);
    // The search field takes the width the buttons leave.
    search_->setMinimumWidth(120);
    // Starts at 1 to leave out the search field, which should stretch. The table button keeps its
    // own size policy.
    for (int i = 1; i < tete->count(); ++i)
        if (auto* w = tete->itemAt(i)->widget(); w && w != table_)
            w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The sale's client heads the zone, on a row of its own above the search:
    // the search row has no width to spare on a narrow counter.
    clientBar_ = new PosClientBar(images, this);
    auto* ligneClient = new QHBoxLayout;
    ligneClient->addWidget(clientBar_);
    ligneClient->addStretch();
    v->addLayout(ligneClient);
    v->addLayout(tete);

    tags_ = new QWidget(this);
    tagsLayout_ = new QHBoxLayout(tags_);
    tagsLayout_->setContentsMargins(0, 0, 0, 0);
    // The filter tags and the saved searches give way on a narrow counter.
    tags_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(tags_);
    categories_ = new QWidget(this);
    categories_->setObjectName("categoriesBar");
    // The layout belongs to the bar and is fetched back through layout() at each rebuild. It must
    // stay a box layout, as construireCategories casts it to one.
    new QVBoxLayout(categories_);
    categories_->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(categories_);
    recherches_ = new QWidget(this);
    recherches_->setObjectName("savedSearchesBar");
    new QHBoxLayout(recherches_);
    recherches_->layout()->setContentsMargins(0, 0, 0, 0);
    recherches_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(recherches_);

    auto [rangeeOnglets, onglets] = posRangeeDefilante(this, v);
    // The order must match the keys in actualiserOnglets, which pairs buttons and keys by
    // position.
    const std::pair<const char*, const char*> tabs[] = {{"tous", "Tous"},       {"populaires", "Favoris"},
                                                        {"recents", "Récents"}, {"instock", "En stock"},
                                                        {"outstock", "Rupture"}, {"prix", "Prix"}};
    for (const auto& [key, label] : tabs) {
        auto* b = new QPushButton(label, rangeeOnglets);
        b->setObjectName(QString("onglet_") + key);
        b->setCheckable(true);
        b->setFlat(true);
        const std::string k = key;
        connect(b, &QPushButton::clicked, this, [this, k] { s_.selectTab(k); });
        onglets_.push_back(b);
        onglets->addWidget(b);
    }
    // The Favoris keep their order while the cashier sells; this button is
    // the one way, besides opening the counter, to order them again.
    auto* reclasser = new QPushButton(rangeeOnglets);
    reclasser->setObjectName("actualiserFavoris");
    reclasser->setFlat(true);
    reclasser->setIcon(AppTheme::icon("refresh", QColor(0x64, 0x74, 0x8B), 20));
    reclasser->setToolTip("Actualiser le classement des favoris");
    connect(reclasser, &QPushButton::clicked, this, [this] { s_.actualiserFavoris(); });
    onglets->addWidget(reclasser);
    onglets->addStretch();

    pile_ = new QStackedWidget(this);
    // The grid and the list share this model, so one setSource call refills both. The kanban
    // columns have models of their own.
    model_ = new PosArticlesModel(this);
    delegate_ = new PosArticleDelegate(s_, true, images_, this);
    // The list and the kanban delegates copy this callback, so it has to be set before they are
    // made.
    delegate_->detail = [this](const catalogue::Article& a) { a_.detail(a); };
    auto* grille = posVue(true, pile_);
    grille_ = grille;
    grille_->setObjectName("articlesGrid");
    grille_->setModel(model_);
    grille_->setItemDelegate(delegate_);
    auto* listeDelegate = new PosArticleDelegate(s_, false, images_, this);
    listeDelegate->detail = delegate_->detail;
    auto* liste = posVue(false, pile_);
    liste_ = liste;
    liste_->setObjectName("articlesList");
    liste_->setModel(model_);
    liste_->setItemDelegate(listeDelegate);
    kanban_ = new QScrollArea(pile_);
    kanban_->setObjectName("articlesKanban");
    kanban_->setWidgetResizable(true);
    videPage_ = new QWidget(pile_);
    videPage_->setObjectName("emptyArticlesPage");
    auto* videLayout = new QVBoxLayout(videPage_);
    videLayout->addStretch();
    auto* videIcone = new QLabel(AppTheme::iconText("search_off"), videPage_);
    videIcone->setObjectName("emptyArticlesIcon");
    videIcone->setFont(AppTheme::iconFont(56));
    videIcone->setStyleSheet("color: #94A3B8;");
    videIcone->setAlignment(Qt::AlignCenter);
    videLayout->addWidget(videIcone);
    vide_ = new QLabel(videPage_);
    vide_->setObjectName("emptyArticles");
    vide_->setAlignment(Qt::AlignCenter);
    videLayout->addWidget(vide_);
    videLayout->addStretch();
    // The skeleton is a page of its own, so loading never shows half-filled views.
    squelette_ = new PosSquelette(pile_);
    pile_->addWidget(grille_);
    pile_->addWidget(liste_);
    pile_->addWidget(kanban_);
    pile_->addWidget(videPage_);
    pile_->addWidget(squelette_);
    v->addWidget(pile_, 1);

    for (auto* vue : {grille, liste}) {
        // Mouse taps and Enter both end here, whichever of the two views they come from.
        vue->brancher([this, vue](const QModelIndex& i) {
            const auto* m = static_cast<PosArticlesModel*>(vue->model());
            // Set menus and articles share the rows but are added through different calls, so the
            // kind is settled first.
            if (const auto* f = m->formuleAt(i.row())) {
                const catalogue::Formule copie = *f;  // the list may be replaced while a dialog is open
                s_.ajouterFormule(copie);  // refuses, saying why, without the add right
            } else if (const auto* a = m->articleAt(i.row())) {
                taper(*a);
            }
        });
    }
    // The card size depends on the grid's width, and the filter is how the zone hears of a change
    // without a subclass for it.
    grille_->installEventFilter(this);
    // A picture read off the main thread repaints the cards in view.
    images_->changed = [this] {
        // The views are looked up at each call because the kanban ones are replaced at every
        // rebuild; a stored list would hold dead pointers.
        for (auto* vue : findChildren<QListView*>()) vue->viewport()->update();
    };
    // Filters at each change of the text, while Enter goes through onSearchSubmitted with the
    // whole text.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { s_.filterArticles(t.toStdString()); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { s_.onSearchSubmitted(search_->text().toStdString()); });
    // All bits set: the first fill goes through the same path as later updates and skips no part.
    actualiser(~0u);
}

// At 160 px a card, 976 px hold 6 columns. 250 px would hold one, and the lower limit makes it 2,
// so the result can safely divide a width. The skeleton uses the same rule.
int PosArticleZone::colonnesGrille(int largeur) {
    // Cards of at least 160 px, as many as the width holds, two at the least:
    // a wide zone shows more cards rather than larger ones.
    return std::max(2, largeur / kLargeurCarteMin);
}

bool PosArticleZone::eventFilter(QObject* watched, QEvent* event) {
    // The widget already has its new size when this event arrives, so ajusterGrille can read the
    // width straight away. The event is not swallowed, and the grid still handles it.
    if (watched == grille_ && event->type() == QEvent::Resize) ajusterGrille();
    return QWidget::eventFilter(watched, event);
}

void PosArticleZone::ajusterGrille() {
    // The scroll bar's room is always kept, so that its showing up does not
    // change the columns and lay the grid out again.
    const int reserve = 2 * grille_->frameWidth() + grille_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grille_);
    // Only the width enters the computation; the height of a card follows from it.
    const QSize c = posCellule(grille_->width(), reserve);
    // Stops here when only the height changed or the columns come out the same, which spares a
    // full layout at each step of a window resize.
    if (c == grille_->gridSize()) return;
    // The card size goes in before the layout is redone, because the layout asks the delegate for
    // it.
    delegate_->setCellule(c);
    grille_->setGridSize(c);
    grille_->doItemsLayout();
}

// In kanban mode this gives the grid, as no single view holds all the articles there.
QListView* PosArticleZone::articleView() const { return s_.viewMode() == ViewMode::list ? liste_ : grille_; }

void PosArticleZone::taper(const catalogue::Article& a) {
    // A refused article says why: no right, no open till, out of stock here or everywhere.
    s_.ajouterArticle(a);
}

// The argument is a mask of PosState change bits, and each block lists the bits it depends on. New
// content shown in the zone needs its bit added to the matching block.
void PosArticleZone::actualiser(unsigned c) {
    if (c & (PosState::cFiltres | PosState::cArticles | PosState::cChargement)) {
        // The field is written only when it differs: setting the same text again would move the
        // cursor to the end while the cashier types.
        if (search_->text().toStdString() != s_.searchText()) {
            // Without the blocker, writing the text would emit textChanged and start the filter
            // again from inside the refresh.
            const QSignalBlocker b(search_);
            search_->setText(posQs(s_.searchText()));
        }
        // The filtered articles are positions in the list passed by address, so the two must come
        // from the same moment of the state. This runs before the page is chosen.
        model_->setSource(&s_.articles(), s_.articlesFiltres(), s_.formulesVisibles());
        actualiserOnglets();
        construireTags();
        if (s_.viewMode() == ViewMode::kanban) construireKanban();
        actualiserVue();
    }
    // Also depends on the settings, because the use of families decides which rows of chips are
    // built.
    if (c & (PosState::cChargement | PosState::cParametres | PosState::cArticles | PosState::cFiltres))
        construireCategories();
    if (c & (PosState::cRecherches | PosState::cFiltres)) construireRecherches();
    if (c & PosState::cClient) {
        table_->setTable(s_.tableNom(), s_.salleNom());
    }
    // Worked out at each call, whatever the mask: the button needs both table management and at
    // least one table in the room.
    table_->setVisible(s_.gestionTables() && !s_.tablesSalle().empty());
}

void PosArticleZone::actualiserOnglets() {
    // Exactly the key equal to the state's tab is checked, which also undoes the toggle a
    // checkable button makes by itself when clicked.
    const std::string actif = s_.selectedTab();
    const char* keys[] = {"tous", "populaires", "recents", "instock", "outstock", "prix"};
    for (std::size_t i = 0; i < onglets_.size(); ++i) onglets_[i]->setChecked(actif == keys[i]);
}

void PosArticleZone::actualiserVue() {
    for (int i = 0; i < 3; ++i) vues_[static_cast<std::size_t>(i)]->setChecked(static_cast<int>(s_.viewMode()) == i);
    // Loading is tested before emptiness; otherwise the message that there are no articles would
    // show while they are still on their way.
    if (s_.isLoading()) {
        pile_->setCurrentWidget(squelette_);
        return;
    }
    // Set menus count as content: with no article left but one set menu visible, the view stays.
    if (s_.articlesFiltres().empty() && s_.formulesVisibles().empty()) {
        // The message tells an empty catalogue from a search without result, and quotes the text
        // searched for.
        vide_->setText(s_.searchText().empty() ? QString("Aucun article disponible")
                                               : "Aucun résultat pour \"" + posQs(s_.searchText()) + "\"");
        pile_->setCurrentWidget(videPage_);
        return;
    }
    switch (s_.viewMode()) {
    case ViewMode::grid: pile_->setCurrentWidget(grille_); break;
    case ViewMode::list: pile_->setCurrentWidget(liste_); break;
    case ViewMode::kanban:
        construireKanban();
        pile_->setCurrentWidget(kanban_);
        break;
    }
}

void PosArticleZone::construireKanban() {
    // Made without a parent: the scroll area takes it over at the end, once it is complete.
    auto* contenu = new QWidget;
    auto* h = new QHBoxLayout(contenu);
    // Cleared before the old content goes, since these pointers do not own the models; each one is
    // a child of its column.
    kanbanModels_.clear();
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> colonnes;
    // Gives the position of each title in the list of columns, which keeps them in order of first
    // appearance rather than sorted. Articles from Boissons, Pains, Boissons make a Boissons
    // column of 2, then a Pains column of 1.
    std::map<std::string, std::size_t> rang;
    std::map<std::string, std::string> noms;
    for (const auto& c : s_.categories()) noms[c.id] = c.nom;
    for (auto i : s_.articlesFiltres()) {
        auto it = noms.find(s_.articles()[i].categorieId);
        // An article whose category id is unknown goes under "Sans catégorie". Grouping is by
        // name, so two categories with the same name share a column.
        const std::string titre = it == noms.end() ? "Sans catégorie" : it->second;
        auto r = rang.find(titre);
        if (r == rang.end()) {
            r = rang.emplace(titre, colonnes.size()).first;
            colonnes.push_back({titre, {}});
        }
        colonnes[r->second].second.push_back(i);
    }
    h->setSpacing(12);
    for (auto& [titre, indices] : colonnes) {
        auto* col = new QFrame(contenu);
        col->setObjectName("kanbanColumn");
        col->setFixedWidth(260);
        col->setStyleSheet("QFrame#kanbanColumn { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 14px; }");
        auto* cv = new QVBoxLayout(col);
        cv->setContentsMargins(1, 1, 1, 6);
        auto* tete = new QFrame(col);
        tete->setObjectName("kanbanTete");
        tete->setStyleSheet("QFrame#kanbanTete { background: rgba(0, 102, 153, 20); border: none;"
                            " border-top-left-radius: 13px; border-top-right-radius: 13px; }");
        auto* th = new QHBoxLayout(tete);
        th->setContentsMargins(12, 8, 12, 8);
        auto* t = new QLabel(posQs(titre), tete);
        t->setObjectName("kanbanTitre");
        t->setStyleSheet("color: #006699; font-size: 13px; font-weight: bold; background: transparent;");
        th->addWidget(t, 1);
        auto* badge = new QLabel(QString::number(indices.size()), tete);
        badge->setObjectName("kanbanCompte");
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumWidth(24);
        badge->setStyleSheet("color: white; background: #006699; border-radius: 9px; padding: 1px 7px;"
                             " font-size: 11px; font-weight: bold;");
        th->addWidget(badge);
        cv->addWidget(tete);
        auto* m = new PosArticlesModel(col);
        // The column gets positions in the state's article list, not copies, as the main model
        // does.
        m->setSource(&s_.articles(), indices);
        kanbanModels_.push_back(m);
        auto* vue = posVue(false, col);
        vue->setFrameShape(QFrame::NoFrame);
        vue->setSpacing(2);
        vue->viewport()->setAutoFillBackground(false);
        vue->setModel(m);
        // Each column needs its own delegate for its hover state, and the view as parent makes
        // both go together.
        auto* d = new PosArticleDelegate(s_, false, images_, vue);
        d->setKanban(true);
        d->detail = delegate_->detail;
        vue->setItemDelegate(d);
        // The column's own model is captured, because the row number means nothing in the zone's
        // main one.
        vue->brancher([this, m](const QModelIndex& i) {
            if (const auto* a = m->articleAt(i.row())) taper(*a);
        });
        cv->addWidget(vue, 1);
        h->addWidget(col);
    }
    h->addStretch();
    // Deletes the previous content, and with it the old columns, views, models and delegates.
    kanban_->setWidget(contenu);
}

void PosArticleZone::construireTags() {
    // Taking an item out hands it to the caller, so it is deleted here, while its widget is
    // handled apart. Stretches have no widget.
    while (auto* item = tagsLayout_->takeAt(0)) {
        if (auto* vieux = item->widget()) {
            vieux->hide();
            // The rebuild may come from a click on one of these very buttons, so the deletion
            // waits for the event loop. Hiding them first keeps old and new from showing together
            // meanwhile.
            vieux->deleteLater();
        }
        delete item;
    }
    const auto& fam = s_.selectedFamilleId();
    const auto& cat = s_.selectedCategorieId();
    tags_->setVisible(fam || cat);
    // The action is moved into the connection and runs at the click; the tag itself is not removed
    // here but at the next rebuild.
    auto tag = [&](const QString& label, std::function<void()> retirer) {
        auto* b = new QPushButton(label + "  ✕", tags_);
        b->setObjectName("filterTag");
        connect(b, &QPushButton::clicked, this, std::move(retirer));
        tagsLayout_->addWidget(b);
    };
    if (fam) {
        std::string nom = s_.familles().empty() ? "" : s_.familles().front().nom;
        for (const auto& f : s_.familles())
            if (f.id == *fam) nom = f.nom;
        tag(posQs(nom), [this] { s_.filterByFamille(std::nullopt); });
    }
    if (cat) {
        std::string nom = s_.categories().empty() ? "" : s_.categories().front().nom;
        for (const auto& c : s_.categories())
            if (c.id == *cat) nom = c.nom;
        tag(posQs(nom), [this] { s_.filterByCategorie(std::nullopt); });
    }
    if (fam || cat) {
        auto* tout = new QPushButton("Tout effacer", tags_);
        tout->setFlat(true);
        // Family and category are separate filters in the state, so both are cleared.
        connect(tout, &QPushButton::clicked, this, [this] {
            s_.filterByFamille(std::nullopt);
            s_.filterByCategorie(std::nullopt);
        });
        tagsLayout_->addWidget(tout);
    }
    tagsLayout_->addStretch();
}

void PosArticleZone::construireCategories() {
    auto* lay = categories_->layout();
    while (auto* item = lay->takeAt(0)) {
        if (auto* vieux = item->widget()) {
            // The items are whole scrolling rows, each of which takes its chips along when
            // deleted. As with the tags, the deletion waits because a chip may be the sender.
            vieux->hide();
            vieux->deleteLater();
        }
        delete item;
    }
    categories_->setVisible(s_.showFilters());
    // Bound by reference: the sort below reorders the state's own lists, and other readers of them
    // see the new order.
    auto& familles = s_.famillesTriables();
    auto& categories = s_.categoriesTriables();
    // Stable, so entries whose names compare equal keep their order and the chips do not swap
    // places between rebuilds.
    std::stable_sort(familles.begin(), familles.end(),
                     [](const auto& a, const auto& b) { return text::naturalCompare(a.nom, b.nom) < 0; });
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto& a, const auto& b) { return text::naturalCompare(a.nom, b.nom) < 0; });
    const auto& fam = s_.selectedFamilleId();
    const auto& cat = s_.selectedCategorieId();
    // Each call adds one more row under the last. The cast holds because the constructor gave the
    // bar a vertical box layout.
    auto rangee = [&]() { return posRangeeDefilante(categories_, static_cast<QBoxLayout*>(lay)); };
    auto [w1, h1] = rangee();
    auto* tout = posChip("Tout", !fam && !cat, w1);
    tout->setObjectName("chipTout");
    // Captured by value in the chip below; a change of the settings rebuilds the bar and with it
    // the captured value.
    const bool familles_ = s_.gestionFamillesActive();
    connect(tout, &QPushButton::clicked, this, [this, familles_] {
        if (familles_)
            s_.filterByFamille(std::nullopt);
        else
            s_.filterByCategorie(std::nullopt);
    });
    h1->addWidget(tout);
    if (familles_) {
        for (const auto& f : familles) {
            // An empty optional equals no id, so with no family chosen none of these chips is
            // checked.
            auto* b = posChip(posQs(f.nom), fam == f.id, w1);
            // The id is copied because the click comes later, when the list may have been sorted
            // again or replaced and a reference to its element would no longer hold.
            const std::string id = f.id;
            connect(b, &QPushButton::clicked, this, [this, id] { s_.filterByFamille(id); });
            h1->addWidget(b);
        }
        bool separateur = false;
        for (const auto& c : categories) {
            // Categories without a family would be out of reach in a row of families only, so they
            // follow them. The bar between the two groups is added with the first such category,
            // and not at all when there is none.
            if (!c.familleId.empty()) continue;
            if (!separateur) {
                h1->addWidget(new QLabel("|", w1));
                separateur = true;
            }
            auto* b = posChip(posQs(c.nom), cat == c.id, w1);
            const std::string id = c.id;
            connect(b, &QPushButton::clicked, this, [this, id] { s_.filterByCategorie(id); });
            h1->addWidget(b);
        }
        h1->addStretch();
        // The second row appears only when the chosen family has at least one category; otherwise
        // there would be nothing to narrow down.
        if (fam && std::any_of(categories.begin(), categories.end(), [&](const auto& c) { return c.familleId == *fam; })) {
            auto [w2, h2] = rangee();
            std::string nom = familles.empty() ? "" : familles.front().nom;
            for (const auto& f : familles)
                if (f.id == *fam) nom = f.nom;
            h2->addWidget(new QLabel("↳ " + posQs(nom) + "  |", w2));
            auto* toutes = posChip("Toutes", !cat, w2);
            // This row goes through filterBySubCategorie, not the filterByCategorie of the first
            // row, as the choice is made inside a family already chosen.
            connect(toutes, &QPushButton::clicked, this, [this] { s_.filterBySubCategorie(std::nullopt); });
            h2->addWidget(toutes);
            for (const auto& c : categories) {
                if (c.familleId != *fam) continue;
                auto* b = posChip(posQs(c.nom), cat == c.id, w2);
                const std::string id = c.id;
                connect(b, &QPushButton::clicked, this, [this, id] { s_.filterBySubCategorie(id); });
                h2->addWidget(b);
            }
            h2->addStretch();
        }
    } else {
        // Without families, the categories stand directly in the first row, and their family ids
        // are not looked at.
        for (const auto& c : categories) {
            auto* b = posChip(posQs(c.nom), cat == c.id, w1);
            const std::string id = c.id;
            connect(b, &QPushButton::clicked, this, [this, id] { s_.filterByCategorie(id); });
            h1->addWidget(b);
        }
        h1->addStretch();
    }
}

void PosArticleZone::construireRecherches() {
    auto* lay = recherches_->layout();
    while (auto* item = lay->takeAt(0)) {
        if (auto* vieux = item->widget()) {
            vieux->hide();
            vieux->deleteLater();
        }
        delete item;
    }
    recherches_->setVisible(!s_.savedSearches().empty());
    // The old chips are already gone at this point, so an empty list leaves an empty, hidden bar.
    if (s_.savedSearches().empty()) return;
    lay->addWidget(new QLabel("Favoris", recherches_));
    for (const auto& r : s_.savedSearches()) {
        auto* b = posChip(posQs(r.name), s_.isSavedSearchActive(r), recherches_);
        b->setObjectName(posQs("recherche_" + r.id));
        // The whole saved search is copied into the click handler, as the list it comes from can
        // change when one is deleted.
        const auto copie = r;
        connect(b, &QPushButton::clicked, this, [this, copie] { s_.applySavedSearch(copie); });
        lay->addWidget(b);
        auto* x = new QPushButton("✕", recherches_);
        x->setObjectName(posQs("supprimerRecherche_" + r.id));
        x->setFixedWidth(28);
        const std::string id = r.id;
        // Deleting goes by id, so it does not depend on the position the search had when the bar
        // was built.
        connect(x, &QPushButton::clicked, this, [this, id] { s_.deleteSavedSearch(id); });
        lay->addWidget(x);
    }
    // The cast relies on the horizontal layout set in the constructor; the stretch keeps the chips
    // together on the left.
    static_cast<QHBoxLayout*>(lay)->addStretch();
}

}  // namespace tavrin::ventes::pos
