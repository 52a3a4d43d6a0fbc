/*
 * Builds the cards of an article's sheet as Qt widgets from data that is already loaded; the
 * lookups serve to turn location and warehouse ids into names. The calculations (prices in force,
 * margin, stock totals, validity dates) are plain functions without widgets, and the card builders
 * call them and only lay out the results. Each builder starts from adcCard, which gives the frame,
 * a title line that can be extended and a body layout. The widgets are returned without a parent,
 * so the caller must place or delete them. Object names and dynamic properties identify the
 * figures and their state from outside.
 */
#include "features/catalogue/screens/article_detail_cards.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/stocks/services/entrepot_service.h"

namespace tavrin::catalogue {

namespace {

QString adcQs(const std::string& s) { return QString::fromStdString(s); }

// Written as alpha, red, green, blue, the order QColor::fromRgba reads; the leading FF means
// opaque.
constexpr unsigned kAdcVert = 0xFF2E7D32, kAdcRouge = 0xFFC62828, kAdcBleu = 0xFF1565C0, kAdcGris = 0xFF757575,
                   kAdcIndigo = 0xFF3949AB, kAdcTeal = 0xFF00796B, kAdcOrange = 0xFFEF6C00, kAdcAmbre = 0xFFFF8F00;

// The name has the form #rrggbb without alpha; the tints, which need it, are written with HexArgb
// instead.
QString adcCouleur(unsigned c) { return QColor::fromRgba(c).name(); }

// The title line is item 0 of the body layout, which adcRow counts on. Within that line the icon
// is item 0 and the title item 1, so the builders insert their chips at index 2, before the
// stretch. With a null icon the title moves to index 0.
QFrame* adcCard(const char* name, const QString& title, const char* icon, QVBoxLayout** body,
                QHBoxLayout** titleLine = nullptr) {
    auto* f = new QFrame;
    f->setObjectName(name);
    // The selector names this frame alone; a bare rule would also give the border and radius to
    // the widgets inside.
    f->setStyleSheet(QString("#%1 { background: white; border: 1px solid #E3E6EA; border-radius: 12px; }").arg(name));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(16, 12, 16, 14);
    v->setSpacing(8);
    auto* h = new QHBoxLayout;
    if (icon) {
        auto* i = new QLabel;
        i->setPixmap(AppTheme::icon(icon, QColor::fromRgba(AppTheme::primary), 20).pixmap(20, 20));
        h->addWidget(i);
    }
    auto* t = new QLabel(title);
    t->setObjectName(QString(name) + "Title");
    t->setStyleSheet("font-weight: 600; font-size: 15px; border: none;");
    h->addWidget(t);
    h->addStretch();
    v->addLayout(h);
    if (titleLine) *titleLine = h;
    *body = v;
    return f;
}

QLabel* adcChip(const QString& text, unsigned colour, const QString& name = {}) {
    auto* b = new QLabel(text);
    if (!name.isEmpty()) b->setObjectName(name);
    // The background is the text colour at alpha 30 of 255, so a single colour argument sets the
    // whole chip.
    QColor tint = QColor::fromRgba(colour);
    tint.setAlpha(30);
    b->setStyleSheet(QString("background: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-size: 11px; "
                             "font-weight: 600; border: none;")
                         .arg(tint.name(QColor::HexArgb), adcCouleur(colour)));
    return b;
}

QFrame* adcDivider() {
    auto* d = new QFrame;
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet("color: #EEEEEE; border: none; background: #EEEEEE; max-height: 1px;");
    return d;
}

// The caller's style comes after the default, so it can override it. An empty name leaves the
// label unnamed.
QLabel* adcLabel(const QString& text, const QString& style = {}, const QString& name = {}) {
    auto* l = new QLabel(text);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setStyleSheet("border: none; " + style);
    return l;
}

void adcRow(QVBoxLayout* v, const char* icon, const QString& label, const QString& value, const QString& name,
            const QString& style = {}) {
    // Item 0 of the layout is the card's title line, so the first row gets no divider and each
    // later one is separated from what precedes it.
    if (v->count() > 1) v->addWidget(adcDivider());
    auto* h = new QHBoxLayout;
    auto* i = new QLabel;
    i->setStyleSheet("border: none;");
    i->setPixmap(AppTheme::icon(icon, QColor(0x90, 0x90, 0x90), 16).pixmap(16, 16));
    h->addWidget(i);
    h->addWidget(adcLabel(label, "color: #555;"));
    h->addStretch();
    auto* r = adcLabel(value, "font-weight: 600; " + style, name);
    r->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(r);
    v->addLayout(h);
}

// A column of the price figures: icon, label and the amount below.
QWidget* adcPrixCol(const char* icon, const QString& label, double amount, unsigned colour, const QString& name) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 4, 4, 4);
    auto* h = new QHBoxLayout;
    auto* i = new QLabel;
    i->setPixmap(AppTheme::icon(icon, QColor::fromRgba(colour), 16).pixmap(16, 16));
    h->addWidget(i);
    h->addWidget(adcLabel(label, "color: #666; font-size: 12px;"));
    h->addStretch();
    v->addLayout(h);
    // The name goes on the amount's label, not on the column, so a lookup by name gives the figure
    // itself.
    v->addWidget(adcLabel(ficheMontant(amount), QString("font-weight: 700; font-size: 15px; color: %1;").arg(adcCouleur(colour)), name));
    return w;
}

QFrame* adcVRule() {
    auto* d = new QFrame;
    d->setFrameShape(QFrame::VLine);
    d->setStyleSheet("color: #E0E0E0;");
    return d;
}

// The margin strip: trend icon and colours by the margin's sign.
QWidget* adcMarge(const ChiffresPrix& c, const QString& prefix, std::optional<double> tvaChip, bool tvaBelow) {
    auto* w = new QWidget;
    w->setObjectName(prefix + "Marge");
    // One colour drives the icon, the texts, the chip and the tinted background. A margin of
    // exactly zero counts as favorable.
    const unsigned col = c.favorable ? kAdcVert : kAdcRouge;
    QColor tint = QColor::fromRgba(col);
    tint.setAlpha(22);
    // Asks Qt to paint this plain widget's background from its style sheet.
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QString("#%1 { background: %2; border-radius: 8px; }").arg(w->objectName(), tint.name(QColor::HexArgb)));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(10, 6, 10, 6);
    auto* h = new QHBoxLayout;
    auto* i = new QLabel;
    i->setObjectName(prefix + "MargeIcone");
    // A pixmap does not tell which icon it was made from, so the name is kept as a property.
    i->setProperty("icone", c.favorable ? "trending_up" : "trending_down");
    i->setPixmap(AppTheme::icon(c.favorable ? "trending_up" : "trending_down", QColor::fromRgba(col), 18).pixmap(18, 18));
    h->addWidget(i);
    h->addWidget(adcLabel("Marge", QString("color: %1; font-weight: 600;").arg(adcCouleur(col))));
    auto* m = adcLabel(ficheMontant(c.marge), QString("color: %1; font-weight: 700;").arg(adcCouleur(col)),
                       prefix + "MargeMontant");
    m->setProperty("couleur", adcCouleur(col));
    h->addWidget(m);
    h->addWidget(adcChip(ficheTaux(c.taux), col, prefix + "MargeTaux"));
    h->addStretch();
    // The tax rate goes either at the end of the line or on a line of its own, under the same
    // object name, so that a lookup does not depend on the width.
    if (tvaChip && !tvaBelow) h->addWidget(adcChip("TVA " + ficheTaux(*tvaChip), kAdcGris, prefix + "MargeTva"));
    v->addLayout(h);
    if (tvaChip && tvaBelow) v->addWidget(adcLabel("TVA " + ficheTaux(*tvaChip), "color: #666;", prefix + "MargeTva"));
    return w;
}

// The purchase and tax-included amounts are shown as given; only the tax-free one is calculated.
// With 1180 at 18 % the middle column shows 1000.
QWidget* adcTroisColonnes(double a, double t, double r, const QString& prefix) {
    const auto c = chiffresPrix(a, t, r);
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(adcPrixCol("shopping_cart", "Achat", a, kAdcBleu, prefix + "Achat"), 1);
    h->addWidget(adcVRule());
    h->addWidget(adcPrixCol("sell", "Vente HT", c.ht, kAdcIndigo, prefix + "VenteHT"), 1);
    h->addWidget(adcVRule());
    h->addWidget(adcPrixCol("receipt", "Vente TTC", t, 0xFF0D3B66, prefix + "VenteTTC"), 1);
    return w;
}

// The rows grouped by the warehouse of their location, in the order of
// their first rows; rows at unknown locations form the group with no key.
struct AdcGroupe {
    std::optional<std::string> entrepotId;  // none: the lost rows
    // Points into the vector passed to adcGrouper, which must therefore outlive the groups; a
    // temporary would leave these dangling.
    std::vector<const stocks::StockEmplacement*> rows;
    double somme = 0;
};
// A linear search keeps the groups in the order of their first rows, where a map would sort them
// by id. Rows in W2, W1, W2 give the group W2 with two rows, then W1 with one. There are few
// warehouses, and each row costs one location lookup.
std::vector<AdcGroupe> adcGrouper(const std::vector<stocks::StockEmplacement>& rows, const ArticleFicheLookups& l) {
    std::vector<AdcGroupe> out;
    for (const auto& r : rows) {
        const auto e = l.emplacements ? l.emplacements->getEmplacementById(r.emplacementId) : std::nullopt;
        const std::optional<std::string> key = e ? std::optional(e->entrepotId) : std::nullopt;
        // Two empty optionals compare equal, so all the rows at unknown locations meet in one
        // group.
        auto it = std::find_if(out.begin(), out.end(), [&](const AdcGroupe& g) { return g.entrepotId == key; });
        if (it == out.end()) {
            out.push_back({key, {}, 0});
            it = out.end() - 1;
        }
        it->rows.push_back(&r);
        it->somme += r.quantite;
    }
    return out;
}

QString adcEntrepotNom(const ArticleFicheLookups& l, const std::optional<std::string>& id) {
    if (id && l.entrepots)
        if (const auto w = l.entrepots->getEntrepotById(*id)) return adcQs(w->nom);
    return QString::fromUtf8("Entrepôt inconnu");
}

// One location line: its dot, its path, and the quantity.
QWidget* adcLigneEmplacement(const stocks::StockEmplacement& r, const ArticleFicheLookups& l, const std::string& unite,
                             std::optional<double> part) {
    // An unknown location is still listed: it counts as not default, and its raw id stands in for
    // the path.
    const auto e = l.emplacements ? l.emplacements->getEmplacementById(r.emplacementId) : std::nullopt;
    const bool defaut = e && e->isDefault;
    auto* w = new QWidget;
    w->setObjectName("ligneEmplacement");
    w->setProperty("defaut", defaut);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(12, 0, 0, 0);
    h->addWidget(adcLabel(QString::fromUtf8("●"), QString("color: %1; font-size: 9px;").arg(defaut ? adcCouleur(kAdcBleu) : "#BDBDBD")));
    const QString chemin = e && l.emplacements ? adcQs(l.emplacements->getBreadcrumb(r.emplacementId)) : adcQs(r.emplacementId);
    auto* c = adcLabel(chemin, defaut ? "color: #212121;" : "color: #757575;", "chemin");
    h->addWidget(c, 1);
    // Without a share there is no bar; the variants card uses the line that way.
    if (part) {
        auto* bar = new QProgressBar;
        bar->setObjectName("barreEmplacement");
        bar->setRange(0, 1000);
        // The bar counts in thousandths. A share can leave the range 0 to 1 when a quantity is
        // negative: rows of 12 and -2 total 10, which gives 1.2 and -0.2, drawn as a full and an
        // empty bar.
        bar->setValue(int(std::lround(std::clamp(*part, 0.0, 1.0) * 1000)));
        bar->setTextVisible(false);
        bar->setFixedSize(80, 6);
        bar->setStyleSheet(QString("QProgressBar { background: #EEEEEE; border: none; border-radius: 3px; } "
                                   "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                               .arg(defaut ? adcCouleur(kAdcBleu) : "#9E9E9E"));
        h->addWidget(bar);
    }
    h->addWidget(adcLabel(ficheQuantite(r.quantite, unite), defaut ? "color: #212121; font-weight: 600;" : "color: #757575;", "quantite"));
    return w;
}

}  // namespace

// Grouped with a decimal comma, as every other amount of the application.
QString ficheMontant(double v) { return adcQs(AppConstants::formatCurrency(v)); }

// The value is already a percentage, not a fraction: 18 stands for 18 %.
QString ficheTaux(double v) { return QString::fromStdString(MontantFormat{.decimals = 1}.format(v)) + "%"; }

// Rounds to a whole number, halves away from zero: 2.5 is shown as 3. This is for display only;
// the low-stock checks compare the exact values, so 10.4 reads as 10 but is not low for a minimum
// of 10.
QString ficheQuantite(double v, const std::string& unite) {
    return QString::number(static_cast<long long>(std::llround(v))) + " " + adcQs(unite);
}

// The date is converted to local time first, so a moment near midnight can show another day than
// its stored one. Day and month are padded to two digits, as in 05/03/2024.
QString ficheDate(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QString("%1/%2/%3").arg(l.day(), 2, 10, QChar('0')).arg(l.month(), 2, 10, QChar('0')).arg(l.year());
}

QString ficheDateHeure(const DateTime& d) {
    const DateTime l = d.toLocal();
    return ficheDate(d) + QString(" %1:%2").arg(l.hour(), 2, 10, QChar('0')).arg(l.minute(), 2, 10, QChar('0'));
}

// The warehouse row wins over the article, but not in the same way for each value: a price of 0
// means not set and leaves the article's, while the tax rate is taken even when it is 0. An
// article at 1000 / 1500 / 18 with a row at 0 / 1600 / 0 gives 1000 / 1600 / 0.
PrixEnVigueur prixEnVigueur(const Article& a, const std::optional<stocks::ArticleEntrepot>& row) {
    PrixEnVigueur p{a.prixAchat, a.prixVente, a.tva};
    if (row) {
        if (row->prixAchat > 0) p.achat = row->prixAchat;
        if (row->prixVente > 0) p.vente = row->prixVente;
        p.tva = row->tva;
    }
    return p;
}

// The margin is the tax-free sale price less the purchase price, and its rate is relative to the
// purchase price. Buying at 800 and selling at 1180 with 18 % tax gives 1000 tax-free, a margin of
// 200 and a rate of 25 %.
ChiffresPrix chiffresPrix(double achat, double venteTtc, double tva) {
    ChiffresPrix c;
    // A rate of zero or below is treated as no tax, so the divisor is always above 1 when it is
    // used.
    c.ht = tva > 0 ? venteTtc / (1 + tva / 100) : venteTtc;
    c.marge = c.ht - achat;
    c.favorable = c.marge >= 0;
    // Without a purchase price the rate has no meaning and is given as 0, which also avoids
    // dividing by zero; the margin is then the whole tax-free price.
    c.taux = achat > 0 ? c.marge / achat * 100 : 0;
    return c;
}

// Names at most three fields whose value changed, to keep a journal entry on one line of chips. It
// walks the new state, so a field that exists only in the old one is not reported, and a field
// without an old value is skipped as well.
QStringList compactDiff(const AuditEntry& e) {
    QStringList out;
    // Both states must be objects before their keys can be looked up; a creation or a deletion
    // with just one of them gives an empty list.
    if (!e.payload || !e.payload->after.is_object() || !e.payload->before.is_object()) return out;
    const Json& before = e.payload->before;
    for (auto it = e.payload->after.begin(); it != e.payload->after.end() && out.size() < 3; ++it) {
        const auto b = before.find(it.key());
        if (b == before.end()) continue;
        // The values are compared by their serialized text, which also covers nested objects and
        // lists.
        if (b->dump() != it.value().dump()) out << adcQs(it.key());
    }
    return out;
}

// Matches parts of the key, case-sensitively, and the first match wins: a key holding both
// "create" and "update" gets the creation icon. An unrecognised action gets the edit icon in grey.
// The returned texts are literals, so the pointer stays valid.
std::pair<const char*, unsigned> journalIcone(const std::string& k) {
    const auto has = [&](const char* s) { return k.find(s) != std::string::npos; };
    if (has("creer") || has("create")) return {"add_circle", kAdcVert};
    if (has("supprimer") || has("delete")) return {"remove_circle", kAdcRouge};
    if (has("modifier") || has("update")) return {"edit", kAdcBleu};
    return {"edit", kAdcGris};
}

// Both bounds are included, and a missing one leaves that side open: a price without dates is
// always current.
bool prixCourant(const Prix& p, const DateTime& now) {
    return (!p.dateDebut || !(now < *p.dateDebut)) && (!p.dateFin || !(*p.dateFin < now));
}

QString zoneImpressionNom(const std::vector<parametres::ZoneImpression>& zones, const std::optional<std::string>& id) {
    if (!id) return QString::fromUtf8("Non définie");
    for (const auto& z : zones)
        if (z.id == *id) return adcQs(z.nom);
    // The article names a zone that is not in the loaded list, which is told apart from an article
    // with no zone at all.
    return QString::fromUtf8("Zone non trouvée");
}

// Four cases: both dates give a range, a single one gives an "until" or a "from", and none gives
// an empty text.
QString periodeActivite(const Article& a) {
    const auto& d = a.periodeActiviteDebut;
    const auto& f = a.periodeActiviteFin;
    if (d && f) return ficheDate(*d) + " - " + ficheDate(*f);
    if (f) return "Jusqu'au " + ficheDate(*f);
    if (d) return QString::fromUtf8("À partir du ") + ficheDate(*d);
    return {};
}

// Adds up all the rows given, those at unknown locations included. A minimum of 0 means that there
// is no threshold, and reaching the minimum already counts as low: 10 in stock for a minimum of 10
// is low.
StockTotal stockTotal(const Article& a, const std::vector<stocks::StockEmplacement>& rows) {
    StockTotal t;
    for (const auto& r : rows) t.total += r.quantite;
    t.bas = a.stockMinimum > 0 && t.total <= a.stockMinimum;
    return t;
}

// A variant tied to the article's stock is computed from the article's own rows, those without a
// variant id; its separate rows are then ignored. Otherwise its own rows are added up, and a
// variant without any has 0.
double stockVariante(const ArticleVariante& v, const ArticleFicheDonnees& d) {
    double s = 0;
    if (v.stockLieAuProduit) {
        for (const auto& r : d.stocks)
            if (!r.varianteId) s += r.quantite;
        return s * v.pourcentageStock;
    }
    if (const auto it = d.stocksVariantes.find(v.id); it != d.stocksVariantes.end())
        for (const auto& r : it->second) s += r.quantite;
    return s;
}

// The unit, category, status, variants and type rows are always there; the others appear only when
// they apply to the article. Adding a row needs no care for dividers, since adcRow places them.
QWidget* buildInfoCard(const ArticleFicheDonnees& d) {
    const Article& a = d.article;
    QVBoxLayout* v;
    auto* f = adcCard("infoCard", "Informations", "info", &v);
    adcRow(v, "straighten", QString::fromUtf8("Unité"), adcQs(a.unite), "infoUnite");
    adcRow(v, "category", QString::fromUtf8("Catégorie"), adcQs(d.categorieNom), "infoCategorie");
    adcRow(v, "toggle_on", "Statut", a.actif ? "Actif" : "Inactif", "infoStatut",
           QString("color: %1;").arg(adcCouleur(a.actif ? kAdcVert : kAdcRouge)));
    // The period is shown for an active article only, and needs at least one date, since the text
    // would otherwise be empty.
    if (a.actif && (a.periodeActiviteDebut || a.periodeActiviteFin))
        adcRow(v, "date_range", QString::fromUtf8("Période d'activité"), periodeActivite(a), "infoPeriode");
    adcRow(v, "style", "Variantes", a.variantes.empty() ? "Non" : "Oui", "infoVariantes");
    adcRow(v, "inventory_2", "Type d'article", a.typeArticle == TypeArticle::service ? "Service" : "Bien", "infoType");
    if (a.codeProduit && !a.codeProduit->empty())
        adcRow(v, "tag", QString::fromUtf8("Réf. interne"), adcQs(*a.codeProduit), "infoRef");
    if (a.typeArticle == TypeArticle::service)
        adcRow(v, "person", "Attribuable prestataire", a.attribuablePrestataire ? "Oui" : "Non", "infoPrestataire");
    if (a.generePass)
        adcRow(v, "confirmation_number", QString::fromUtf8("Génère un pass"), "Oui", "infoPass",
               QString("color: %1;").arg(adcCouleur(kAdcIndigo)));
    if (a.estDansZoneImpression && a.zoneImpressionId)
        adcRow(v, "print", "Zone de traitement", zoneImpressionNom(d.zones, a.zoneImpressionId), "infoZone");
    if (a.description) {
        v->addWidget(adcDivider());
        v->addWidget(adcLabel("Description", "font-weight: 600;"));
        auto* t = adcLabel(adcQs(*a.description), "color: #444;", "infoDescription");
        // The description has no set length; without wrapping a long one would widen the whole
        // card.
        t->setWordWrap(true);
        v->addWidget(t);
    }
    return f;
}

// Has two layouts: one block per warehouse when warehouses are managed and have price rows,
// otherwise a single set of prices in force. Points are shown as a chip in the title in both.
QWidget* buildPrixCard(const ArticleFicheDonnees& d, const ArticleFicheLookups& l, bool narrow) {
    const Article& a = d.article;
    QVBoxLayout* v;
    QHBoxLayout* title;
    auto* f = adcCard("prixCard", "Tarification", "payments", &v, &title);
    if (a.pointsFidelite > 0)
        title->insertWidget(2, adcChip(QString::number(a.pointsFidelite) + " pts", kAdcAmbre, "prixPoints"));
    if (d.gestionEntrepots && !d.prixEntrepots.empty()) {
        int n = 0;
        for (const auto& row : d.prixEntrepots) {
            const auto w = l.entrepots ? l.entrepots->getEntrepotById(row.entrepotId) : std::nullopt;
            // The price row of a warehouse that is no longer known is left out. The counter
            // advances only for blocks that are shown, so their names run bloc0, bloc1 and so on
            // without gaps.
            if (!w) continue;
            const QString p = QString("bloc%1").arg(n++);
            auto* bloc = new QFrame;
            bloc->setObjectName(p);
            bloc->setStyleSheet(QString("#%1 { background: #F8FAFC; border: 1px solid #E8ECF0; border-radius: 10px; }").arg(p));
            auto* bv = new QVBoxLayout(bloc);
            auto* h = new QHBoxLayout;
            auto* i = new QLabel;
            i->setPixmap(AppTheme::icon("warehouse", QColor::fromRgba(AppTheme::primary), 18).pixmap(18, 18));
            h->addWidget(i);
            h->addWidget(adcLabel(w->nom.empty() ? adcQs(row.entrepotId) : adcQs(w->nom), "font-weight: 600;", p + "Nom"));
            h->addStretch();
            h->addWidget(adcChip("TVA " + ficheTaux(row.tva), kAdcGris, p + "Tva"));
            bv->addLayout(h);
            // The row's own prices are shown as stored: a 0 is displayed as such and not replaced
            // by the article's price, unlike in the single layout below.
            bv->addWidget(adcTroisColonnes(row.prixAchat, row.prixVente, row.tva, p));
            if (d.afficherMarge)
                bv->addWidget(adcMarge(chiffresPrix(row.prixAchat, row.prixVente, row.tva), p, row.tva, narrow));
            v->addWidget(bloc);
        }
        return f;
    }
    // The working warehouse's price row, when there is one, is merged over the article's prices;
    // the columns and the margin must both use the merged values to agree.
    const auto pv = prixEnVigueur(a, d.prixTravail);
    v->addWidget(adcTroisColonnes(pv.achat, pv.vente, pv.tva, "prix"));
    if (d.afficherMarge) v->addWidget(adcMarge(chiffresPrix(pv.achat, pv.vente, pv.tva), "prix", pv.tva, false));
    return f;
}

// Returns null when no group price is active, so the caller must test the result before adding it
// to a layout.
QWidget* buildGroupePrixCard(const ArticleFicheDonnees& d) {
    // Pointers into the article's list, used only while the card is built; the labels take copies
    // of the texts.
    std::vector<const Prix*> actifs;
    for (const auto& p : d.article.prix)
        if (p.actif) actifs.push_back(&p);
    if (actifs.empty()) return nullptr;
    QVBoxLayout* v;
    QHBoxLayout* title;
    auto* f = adcCard("groupePrixCard", "Prix par groupe client", "groups", &v, &title);
    title->insertWidget(2, adcChip(QString::number(actifs.size()), kAdcTeal, "groupePrixCount"));
    int n = 0;
    for (const Prix* p : actifs) {
        // Compared with the moment stored in the data and not with the clock, so that all rows are
        // judged at the same instant. A price outside its dates stays listed, in grey.
        const bool courant = prixCourant(*p, d.maintenant);
        const QString name = QString("groupePrix%1").arg(n++);
        auto* row = new QFrame;
        row->setObjectName(name);
        row->setProperty("courant", courant);
        QColor tint = QColor::fromRgba(courant ? kAdcTeal : kAdcGris);
        tint.setAlpha(18);
        row->setStyleSheet(QString("#%1 { background: %2; border-radius: 8px; border: none; }").arg(name, tint.name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(row);
        auto* left = new QVBoxLayout;
        left->addWidget(adcLabel(adcQs(p->libelle), "font-weight: 600;"));
        if (p->dateDebut || p->dateFin) {
            // Either date may be missing: the line reads "Du 01/03/2024 au 31/03/2024", or just
            // one of its two halves.
            QStringList parts;
            if (p->dateDebut) parts << "Du " + ficheDate(*p->dateDebut);
            if (p->dateFin) parts << "au " + ficheDate(*p->dateFin);
            left->addWidget(adcLabel(parts.join(' '), "color: #888; font-size: 11px;", name + "Dates"));
        }
        h->addLayout(left, 1);
        h->addWidget(adcLabel(ficheMontant(p->prix), QString("font-weight: 700; color: %1;").arg(adcCouleur(courant ? kAdcTeal : kAdcGris)), name + "Prix"));
        v->addWidget(row);
    }
    return f;
}

QWidget* buildComptaCard(const ArticleFicheDonnees& d) {
    QVBoxLayout* v;
    auto* f = adcCard("comptaCard", QString::fromUtf8("Comptabilité"), "account_balance", &v);
    // The accounts are displayed by their stored id; an absent one reads "Non défini".
    const auto val = [](const std::optional<std::string>& s) { return s ? adcQs(*s) : QString::fromUtf8("Non défini"); };
    adcRow(v, "trending_up", "Compte vente", val(d.article.compteVenteId), "comptaVente");
    adcRow(v, "trending_down", "Compte achat", val(d.article.compteAchatId), "comptaAchat");
    adcRow(v, "inventory", "Compte stock", val(d.article.compteStockId), "comptaStock");
    return f;
}

// The author and creation date come from the article and are shown at once, while the journal may
// still be loading. Entries already in the data are listed even during a load, under the progress
// bar.
QWidget* buildTimelineCard(const ArticleFicheDonnees& d) {
    QVBoxLayout* v;
    QHBoxLayout* title;
    auto* f = adcCard("timelineCard", "Tavrin Timeline", "history", &v, &title);
    if (!d.journal.empty()) title->insertWidget(2, adcChip(QString::number(d.journal.size()), kAdcBleu, "timelineCount"));
    adcRow(v, "person", QString::fromUtf8("Créé par"),
           d.article.createdByName.empty() ? QString::fromUtf8("—") : adcQs(d.article.createdByName), "timelineAuteur");
    adcRow(v, "event", QString::fromUtf8("Créé le"), ficheDate(d.article.createdAt), "timelineDate");
    v->addWidget(adcDivider());
    if (d.journalEnCours) {
        auto* bar = new QProgressBar;
        bar->setObjectName("timelineLoading");
        // An empty range turns the bar into Qt's busy indicator, since the length of the load is
        // unknown.
        bar->setRange(0, 0);
        bar->setFixedHeight(4);
        bar->setTextVisible(false);
        v->addWidget(bar);
    } else if (d.journal.empty()) {
        v->addWidget(adcLabel(QString::fromUtf8("Aucune modification enregistrée"), "color: #9E9E9E; font-style: italic;", "timelineVide"));
    }
    int n = 0;
    for (const auto& e : d.journal) {
        if (n) v->addWidget(adcDivider());
        const QString name = QString("journal%1").arg(n++);
        auto* row = new QWidget;
        row->setObjectName(name);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        const auto [icon, colour] = journalIcone(e.actionKey);
        auto* i = new QLabel;
        i->setObjectName(name + "Icone");
        i->setProperty("icone", icon);
        i->setProperty("couleur", adcCouleur(colour));
        i->setPixmap(AppTheme::icon(icon, QColor::fromRgba(colour), 20).pixmap(20, 20));
        h->addWidget(i, 0, Qt::AlignTop);
        auto* mid = new QVBoxLayout;
        mid->addWidget(adcLabel(adcQs(e.actionLabel), "font-weight: 600;"));
        mid->addWidget(adcLabel(adcQs(e.userName), "color: #777; font-size: 11px;"));
        const QStringList keys = compactDiff(e);
        if (!keys.isEmpty()) {
            auto* chips = new QHBoxLayout;
            for (const auto& k : keys) {
                auto* c = adcChip(k, kAdcBleu, name + "Chip");
                // Appended to the chip's own style; setting the font alone would drop its colours
                // and padding.
                c->setStyleSheet(c->styleSheet() + " font-family: monospace;");
                chips->addWidget(c);
            }
            chips->addStretch();
            mid->addLayout(chips);
        }
        h->addLayout(mid, 1);
        h->addWidget(adcLabel(ficheDateHeure(e.timestamp), "color: #777; font-size: 11px;", name + "Heure"), 0, Qt::AlignTop);
        v->addWidget(row);
    }
    return f;
}

// The total covers every stock row, whatever the layout below: a single large figure without
// warehouse management, a note when there are no rows, or one block per warehouse with its
// locations.
QWidget* buildStockCard(const ArticleFicheDonnees& d, const ArticleFicheLookups& l) {
    const Article& a = d.article;
    const auto t = stockTotal(a, d.stocks);
    QVBoxLayout* v;
    QHBoxLayout* title;
    auto* f = adcCard("stockCard", "Stocks par emplacement", nullptr, &v, &title);
    f->setProperty("bas", t.bas);
    // This replaces the whole style that adcCard set, so the background and the radius have to be
    // repeated along with the red border.
    if (t.bas) f->setStyleSheet("#stockCard { background: white; border: 2px solid #E57373; border-radius: 12px; }");
    auto* i = new QLabel;
    i->setPixmap(AppTheme::icon("inventory", t.bas ? QColor::fromRgba(kAdcRouge) : QColor::fromRgba(AppTheme::primary), 20).pixmap(20, 20));
    // The card was created without an icon because its colour depends on the low-stock state; it
    // is put in front of the title here.
    title->insertWidget(0, i);
    auto* badge = adcChip((t.bas ? QString::fromUtf8("⚠ ") : QString::fromUtf8("✓ ")) + ficheQuantite(t.total, a.unite),
                          t.bas ? kAdcRouge : kAdcVert, "stockTotal");
    badge->setProperty("bas", t.bas);
    // Added after the stretch, which pushes the badge to the right edge, unlike the chips inserted
    // next to a title.
    title->addWidget(badge);
    if (!d.gestionEntrepots) {
        auto* big = adcLabel(ficheQuantite(t.total, a.unite), "font-size: 28px; font-weight: 700;", "stockGrand");
        big->setAlignment(Qt::AlignCenter);
        v->addWidget(big);
    } else if (d.stocks.empty()) {
        v->addWidget(adcLabel(QString::fromUtf8("Aucun stock enregistré par emplacement."), "color: #888;", "stockVide"));
    } else {
        const auto groupes = adcGrouper(d.stocks, l);
        for (std::size_t gi = 0; gi < groupes.size(); ++gi) {
            const auto& g = groupes[gi];
            if (!g.entrepotId) continue;  // rows at deleted locations: counted, not shown
            auto* bloc = new QWidget;
            bloc->setObjectName("stockBloc");
            auto* bv = new QVBoxLayout(bloc);
            bv->setContentsMargins(0, 4, 0, 4);
            // The share of the whole total, hidden rows included, so the percentages shown can add
            // up to less than 100. With 30 of 40 units the block reads 75 % and its bar stands at
            // 750 of 1000. A total of zero or less gives 0 instead of a division.
            const double part = t.total > 0 ? g.somme / t.total : 0;
            auto* h = new QHBoxLayout;
            auto* wi = new QLabel;
            wi->setPixmap(AppTheme::icon("warehouse", QColor(0x55, 0x55, 0x55), 18).pixmap(18, 18));
            h->addWidget(wi);
            h->addWidget(adcLabel(adcEntrepotNom(l, g.entrepotId), "font-weight: 600;", "stockEntrepot"));
            h->addStretch();
            h->addWidget(adcLabel(ficheQuantite(g.somme, a.unite), "font-weight: 600;", "stockSomme"));
            h->addWidget(adcLabel("(" + QString::number(std::lround(part * 100)) + "%)", "color: #777;", "stockPart"));
            bv->addLayout(h);
            auto* bar = new QProgressBar;
            bar->setObjectName("stockBarre");
            bar->setRange(0, 1000);
            bar->setValue(int(std::lround(std::clamp(part, 0.0, 1.0) * 1000)));
            bar->setTextVisible(false);
            bar->setFixedHeight(6);
            bv->addWidget(bar);
            // The bar of a location is relative to its warehouse and not to the article's total:
            // 12 units in a warehouse holding 30 fill 40 % of it.
            for (const auto* r : g.rows)
                bv->addWidget(adcLigneEmplacement(*r, l, a.unite, g.somme > 0 ? r->quantite / g.somme : 0.0));
            v->addWidget(bloc);
            if (gi + 1 < groupes.size()) v->addWidget(adcDivider());
        }
    }
    // The threshold line appears only when a minimum is set, the same condition under which the
    // stock can be low.
    if (a.stockMinimum > 0) {
        auto* h = new QHBoxLayout;
        auto* fi = new QLabel;
        fi->setPixmap(AppTheme::icon("flag", t.bas ? QColor::fromRgba(kAdcRouge) : QColor(0x90, 0x90, 0x90), 16).pixmap(16, 16));
        h->addWidget(fi);
        h->addWidget(adcLabel("Seuil minimum : " + ficheQuantite(a.stockMinimum, a.unite),
                              QString("color: %1;").arg(t.bas ? adcCouleur(kAdcRouge) : "#888"), "stockSeuil"));
        h->addStretch();
        v->addLayout(h);
    }
    return f;
}

namespace {

// An item of the variants card: a tap anywhere but on its button runs `ouvrir`.
class AdcVarianteItem : public QFrame {
public:
    explicit AdcVarianteItem(std::function<void()> ouvrir) : ouvrir_(std::move(ouvrir)) { setCursor(Qt::PointingHandCursor); }

protected:
    // Acts on the release of the left button, as a click does. The supply button inside the item
    // handles its own mouse events, so pressing it does not open the variants as well. An empty
    // callback makes the item inert.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && ouvrir_) ouvrir_();
    }

private:
    std::function<void()> ouvrir_;
};

QWidget* adcCellule(const QString& label, const QString& value, unsigned colour, const QString& name) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(6, 2, 6, 2);
    v->addWidget(adcLabel(label, "color: #888; font-size: 11px;"));
    v->addWidget(adcLabel(value, QString("font-weight: 700; color: %1;").arg(adcCouleur(colour)), name));
    return w;
}

}  // namespace

// Each variant becomes one clickable item with its name, its price cells and, for goods, its stock
// and a supply button. The narrow flag changes only the arrangement of the cells.
QWidget* buildVariantesCard(const ArticleFicheDonnees& d, const ArticleFicheLookups& l, bool narrow,
                            VariantesActions actions) {
    const Article& a = d.article;
    QVBoxLayout* v;
    QHBoxLayout* title;
    auto* f = adcCard("variantesCard", QString::fromUtf8("Variantes / Déclinaisons"), "style", &v, &title);
    title->insertWidget(2, adcChip(QString::number(d.variantes.size()), AppTheme::primary, "variantesCount"));
    // Without variants the card shows an explanation in place of the list and returns early; the
    // count chip in the title then reads 0.
    if (d.variantes.empty()) {
        auto* i = new QLabel;
        i->setPixmap(AppTheme::icon("style", QColor(0xBD, 0xBD, 0xBD), 48).pixmap(48, 48));
        v->addWidget(i, 0, Qt::AlignCenter);
        v->addWidget(adcLabel("Aucune variante définie", "font-weight: 600; color: #666;", "variantesVide"), 0, Qt::AlignCenter);
        v->addWidget(adcLabel(QString::fromUtf8("Ajoutez des variantes pour gérer les différentes déclinaisons"), "color: #999;"),
                     0, Qt::AlignCenter);
        return f;
    }
    int n = 0;
    for (const auto& var : d.variantes) {
        if (n) v->addWidget(adcDivider());
        const QString p = QString("variante%1").arg(n++);
        // Each item keeps its own copy of the callback, so it works after this function's
        // parameters are gone.
        auto* item = new AdcVarianteItem(actions.ouvrir);
        item->setObjectName(p);
        item->setStyleSheet(QString("#%1 { border: none; }").arg(p));
        auto* iv = new QVBoxLayout(item);
        iv->setContentsMargins(0, 4, 0, 4);
        auto* h = new QHBoxLayout;
        auto* ic = new QLabel;
        ic->setPixmap(AppTheme::icon("style", QColor::fromRgba(AppTheme::primary), 18).pixmap(18, 18));
        h->addWidget(ic, 0, Qt::AlignTop);
        auto* nv = new QVBoxLayout;
        nv->addWidget(adcLabel(var.varianteNom ? adcQs(*var.varianteNom) : "Variante", "font-weight: 600;", p + "Nom"));
        if (var.code && !var.code->empty()) nv->addWidget(adcLabel(adcQs(*var.code), "color: #888; font-size: 11px;", p + "Code"));
        h->addLayout(nv, 1);
        auto* chev = new QLabel;
        chev->setPixmap(AppTheme::icon("chevron_right", QColor(0xBD, 0xBD, 0xBD), 18).pixmap(18, 18));
        h->addWidget(chev);
        iv->addLayout(h);

        // A variant rate of 0 means that the article's rate applies. The margin must use this same
        // rate, or it would not match the one displayed beside it.
        const double taux = var.tva > 0 ? var.tva : a.tva;
        const auto c = chiffresPrix(var.prixAchat, var.prixVente, taux);
        auto* achat = adcCellule("Achat", ficheMontant(var.prixAchat), 0xFF1976D2, p + "Achat");
        auto* vente = adcCellule("Vente TTC", ficheMontant(var.prixVente), AppTheme::primary, p + "Vente");
        auto* tva = adcCellule("TVA", ficheTaux(taux), kAdcGris, p + "Tva");
        auto* marge = adcCellule("Marge", ficheMontant(c.marge), c.favorable ? kAdcVert : kAdcRouge, p + "Marge");
        // The name belongs to the amount's label inside the cell, so the label is looked up there
        // to record the colour it was given.
        marge->findChild<QLabel*>(p + "Marge")->setProperty("couleur", adcCouleur(c.favorable ? kAdcVert : kAdcRouge));
        auto* cells = new QWidget;
        cells->setObjectName(p + "Cellules");
        // Two rows of two cells with a divider across both columns, instead of four cells side by
        // side; the cells themselves and their names are the same.
        if (narrow) {
            auto* g = new QGridLayout(cells);
            g->setContentsMargins(0, 0, 0, 0);
            g->addWidget(achat, 0, 0);
            g->addWidget(vente, 0, 1);
            g->addWidget(adcDivider(), 1, 0, 1, 2);
            g->addWidget(tva, 2, 0);
            g->addWidget(marge, 2, 1);
        } else {
            auto* ch = new QHBoxLayout(cells);
            ch->setContentsMargins(0, 0, 0, 0);
            ch->addWidget(achat, 1);
            ch->addWidget(adcVRule());
            ch->addWidget(vente, 1);
            ch->addWidget(adcVRule());
            ch->addWidget(tva, 1);
            ch->addWidget(adcVRule());
            ch->addWidget(marge, 1);
        }
        iv->addWidget(cells);

        // A service has no stock, so its variants get neither the badge nor the supply button.
        if (a.typeArticle == TypeArticle::bien) {
            const double s = stockVariante(var, d);
            // The article's minimum is applied to each variant's own quantity: with a minimum of
            // 10, two variants holding 6 each are both low although they make 12 together.
            const bool bas = a.stockMinimum > 0 && s <= a.stockMinimum;
            QString texte = "Stock : " + ficheQuantite(s, a.unite);
            if (var.stockLieAuProduit)
                texte += QString::fromUtf8(" de l'article  • -  ") + QString::number(std::lround(var.pourcentageStock)) + " ";
            // Low stock comes first: red hides the orange of a variant tied to the article, and
            // green is left for a separate stock that is sufficient.
            auto* badge = adcChip(texte, bas ? kAdcRouge : var.stockLieAuProduit ? kAdcOrange : kAdcVert, p + "Stock");
            badge->setProperty("bas", bas);
            iv->addWidget(badge, 0, Qt::AlignLeft);
            const auto it = d.stocksVariantes.find(var.id);
            // The locations are detailed only for a variant with its own rows; a tied one has its
            // stock in the article's rows, which the stock card lists.
            if (!var.stockLieAuProduit && d.gestionEntrepots && it != d.stocksVariantes.end()) {
                // Unlike the stock card, this list also keeps the rows at unknown locations, under
                // the heading "Entrepôt inconnu".
                for (const auto& g : adcGrouper(it->second, l)) {
                    iv->addWidget(adcLabel(adcEntrepotNom(l, g.entrepotId), "font-weight: 600; color: #555;", p + "Entrepot"));
                    for (const auto* r : g.rows) iv->addWidget(adcLigneEmplacement(*r, l, a.unite, std::nullopt));
                }
            }
            auto* appro = new QPushButton(AppTheme::icon("shopping_cart", QColor::fromRgba(AppTheme::primary), 16),
                                          "Faire un approvisionnement");
            appro->setObjectName(p + "Appro");
            auto fn = actions.approvisionner;
            // The variant is captured by copy, because the click comes long after the loop and
            // possibly after the data was replaced. The button is the context of the connection,
            // so the handler goes away with it.
            QObject::connect(appro, &QPushButton::clicked, appro, [fn, var] {
                if (fn) fn(var);
            });
            iv->addWidget(appro, 0, Qt::AlignLeft);
        }
        v->addWidget(item);
    }
    return f;
}

}  // namespace tavrin::catalogue
