/*
 * Shows the purchase requisitions as filterable cards with a detail view, and carries the chosen
 * one through taking charge, pricing, ordering, awaiting delivery and recording the supplier's
 * invoice. The state is a loaded list, invoice counts, a filter, a search text and one selected
 * requisition; refreshView and refreshPanel redraw from it, the detail going to a side panel or,
 * on a mobile layout, to a pushed page. Loads and stored changes run on a worker that returns a
 * closure, and that closure updates the desk on the main thread. A QPointer tells the closure
 * whether the desk still exists. Most actions finish in reloadAndSelect, so the screen shows what
 * is stored.
 */
#include "features/achats/screens/achat_screen.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/lan_operations.h"
#include "core/services/print_preferences_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_list_parts.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/screen_load.h"
#include "features/achats/screens/achat_screen_support.h"
#include "features/achats/services/bon_commande_pdf_service.h"
#include "features/expression_besoin/screens/expression_besoin_screen_support.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/fournisseurs/screens/fournisseur_form_screen.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "core/database/isar_database_service_native.h"

namespace tavrin::achats {

using expression_besoin::BonCommandeInfo;
using expression_besoin::ExpressionBesoin;
using expression_besoin::TypeExpressionBesoin;
using S = expression_besoin::StatutExpressionBesoin;

namespace {

const QColor kAchVert(0x2E7D32), kAchOrange(0xEF6C00), kAchBleu(0x1976D2), kAchRouge(0xD32F2F),
    kAchIndigo(0x3F51B5), kAchAmbre(0xFF8F00), kAchGris(0x757575);
// Fixed width of the side panel in pixels. The panel has no horizontal scrolling, so whatever
// buildDetailPanel creates has to wrap within this width.
constexpr int kAchPanelWidth = 440;
constexpr auto kAchDuree = std::chrono::seconds(4);

// The values index the genres table in afficher: 0 info, 1 success, 2 failure, 3 warning.
// Reordering or inserting a value here means changing that table in the same way.
enum AchGenre { achInfo, achSucces, achEchec, achAlerte };

// Default for services_.confirmer. It blocks in a nested event loop until answered and returns
// true only for the "oui" button, so closing the window or pressing Escape counts as a refusal.
bool achConfirmerParDialogue(QWidget* parent, const QString& titre, const QString& texte, const QString& non,
                             const QString& oui, const QColor& couleur) {
    QDialog d(parent);
    d.setObjectName(QStringLiteral("achatConfirmDialog"));
    d.setWindowTitle(titre);
    auto* v = new QVBoxLayout(&d);
    // The title is put inside bold tags, so its own characters are escaped first; a number holding
    // "<" would otherwise be read as markup.
    auto* t = new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b>"));
    t->setStyleSheet(QStringLiteral("font-size: 16px;"));
    v->addWidget(t);
    auto* corps = new QLabel(texte);
    corps->setWordWrap(true);
    v->addWidget(corps);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(non);
    auto* ok = new QPushButton(oui);
    // Enter triggers the confirming button, including for deletions, which use this same dialog.
    ok->setDefault(true);
    ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                          .arg(couleur.name()));
    QObject::connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    h->addWidget(annuler);
    h->addWidget(ok);
    v->addLayout(h);
    return d.exec() == QDialog::Accepted;
}

// Default for services_.imprimer. Orders are laid out for the A4 page format, hence ticket
// printing is switched off whatever the print settings hold.
void achImprimerA4(QWidget* context, const std::string& titre, const parametres::ParametresImpression* settings,
                   const std::string& document, const std::string& pdf) {
    PrintPreferencesService().printPdf(context, titre, settings, document, pdf, kBonCommandePageFormat,
                                       PrintJobOptions{.supportsA4 = true, .supportsTicket = false});
}

// The returned pointer leads into g, which belongs to the caller: g must stay alive and unchanged
// until printing is done. Null means that no general settings are stored.
const parametres::ParametresImpression* achImpression(std::optional<parametres::ParametresGeneraux>& g) {
    g = parametres::ParametresService::instance().parametresGeneraux();
    return g ? &g->impression : nullptr;
}

// Word wrap is what keeps long texts within the panel. The label detects rich text by itself, so
// callers that pass tags must escape the data they insert. A name is given where the label is to
// be found again with findChild or by tests of the object name.
QLabel* achTexte(const QString& t, const char* nom = nullptr, const QString& style = {}) {
    auto* l = new QLabel(t);
    if (nom) l->setObjectName(QString::fromLatin1(nom));
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// The style rule names achBox because QLabel derives from QFrame: a plain QFrame rule would draw
// the border around the labels inside as well. The layout must stay a QVBoxLayout, since
// buildDetailPanel casts layout() to that type without checking.
QFrame* achBoite(const QString& titre) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("achBox"));
    f->setStyleSheet(QStringLiteral("QFrame#achBox { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }"));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(6);
    if (!titre.isEmpty()) v->addWidget(achTexte(titre, nullptr, QStringLiteral("font-weight: 700; color: #424242;")));
    return f;
}

// The fixed label width lines the values up in a column from row to row; the value takes the
// remaining width and wraps.
void achInfoRow(QVBoxLayout* v, const QString& label, const QString& valeur) {
    auto* h = new QHBoxLayout;
    auto* l = new QLabel(label);
    l->setFixedWidth(120);
    l->setStyleSheet(QStringLiteral("color: #757575;"));
    h->addWidget(l);
    auto* val = new QLabel(valeur);
    val->setWordWrap(true);
    h->addWidget(val, 1);
    v->addLayout(h);
}

QFrame* achRegle() {
    auto* r = new QFrame;
    r->setFrameShape(QFrame::HLine);
    r->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return r;
}

// Alpha runs from 0 to 255, as style sheets accept it. With kAchVert (46, 125, 50) and alpha 30
// the result is "rgba(46,125,50,30)", a pale green.
QString achTeinte(const QColor& c, int alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

}  // namespace

// --- list ---------------------------------------------------------------------------------------

class AchatListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Replaces the three values inside one reset, so the view never paints new rows with old
    // counts. A reset makes the view forget its current index; the selected card is therefore
    // remembered by requisition id and not by row.
    void set(std::vector<ExpressionBesoin> v, std::map<std::string, std::int64_t> factures,
             std::optional<std::string> choisi) {
        beginResetModel();
        rows_ = std::move(v);
        factures_ = std::move(factures);
        choisi_ = std::move(choisi);
        endResetModel();
    }
    // The reference points into rows_ and dies with the next set(). Copy the requisition before
    // doing anything that may refresh the list. An index out of range throws, a negative one too,
    // since the cast makes it huge.
    const ExpressionBesoin& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    // A requisition without an entry simply has no known invoice, so it counts as 0 and gets no
    // badge.
    std::int64_t factures(const std::string& id) const {
        const auto it = factures_.find(id);
        return it == factures_.end() ? 0 : it->second;
    }
    bool choisi(const std::string& id) const { return choisi_ && *choisi_ == id; }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    // Gives the number as the item's text for the view's own use; the card itself is drawn by the
    // delegate, which reads the whole requisition through at().
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) return achatQ(at(index.row()).numero);
        return {};
    }

private:
    std::vector<ExpressionBesoin> rows_;
    std::map<std::string, std::int64_t> factures_;
    std::optional<std::string> choisi_;
};

namespace {

// Shared by sizeHint and paint, which must agree: if one thought the second line was there and the
// other did not, its text would be cut off or the card would keep an empty strip.
bool achSecondeLigne(const ExpressionBesoin& e) {
    return e.aDesBonCommandes() || e.fournisseurNom || e.statut == S::partiellementLivree;
}

// One requisition card: the status bar, number, status and invoice badges,
// then the suppliers or the next delivery under a thin rule.
class AchatCarteDelegate : public QStyledItemDelegate {
public:
    AchatCarteDelegate(AchatListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    // The heights follow the offsets in paint, where the card loses 4 px above and below. With 62
    // the card is 54 high and the badges end 33 px below its top. With 92 it is 84 high, the rule
    // lies at 12 + 32 = 44 and the second text's baseline at 44 + 23 = 67. Changing an offset
    // there means changing these numbers.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.rect.width(), achSecondeLigne(model_->at(index.row())) ? 92 : 62};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& e = model_->at(index.row());
        const AchatStatut st = achatStatut(e.statut);
        const bool choisi = model_->choisi(e.id);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Two neighbouring cards are 8 px apart, 4 from either one; the list needs no spacing of
        // its own for that.
        const QRectF carte = QRectF(option.rect).adjusted(10, 4, -10, -4);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 10, 10);
        QColor fond = choisi ? st.couleur : QColor(Qt::white);
        if (choisi) fond.setAlpha(22);
        // White goes down first because the fill of a selected card is nearly transparent (alpha
        // 22 of 255); without it the list's background would show through the tint.
        p->fillPath(chemin, Qt::white);
        p->fillPath(chemin, fond);
        QColor bord = st.couleur;
        bord.setAlpha(choisi ? 220 : 50);
        p->setPen(QPen(bord, choisi ? 2 : 1));
        p->drawPath(chemin);
        QPainterPath barre;
        barre.addRoundedRect(QRectF(carte.left(), carte.top(), 5, carte.height()), 2.5, 2.5);
        p->fillPath(barre, st.couleur);

        const double x0 = carte.left() + 18, y0 = carte.top() + 12;
        QFont f = AppTheme::textFont(15, QFont::Bold);
        p->setFont(f);
        p->setPen(QColor(0x1A, 0x1A, 0x1A));
        const QString numero = achatQ(e.numero);
        p->drawText(QPointF(x0, y0 + 16), numero);
        double x = x0 + QFontMetricsF(f).horizontalAdvance(numero) + 10;
        const QFont fb = AppTheme::textFont(11, QFont::DemiBold);
        // Draws one badge at x and moves x past it, so the call order is the order on screen. The
        // width follows the text: a text 40 px wide gives a badge of 56 px, and the next one
        // starts 64 px further on.
        auto pastille = [&](const QString& t, const QColor& c) {
            const double w = QFontMetricsF(fb).horizontalAdvance(t) + 16;
            QColor teinte = c;
            teinte.setAlpha(30);
            p->setPen(Qt::NoPen);
            p->setBrush(teinte);
            p->drawRoundedRect(QRectF(x, y0 + 1, w, 20), 10, 10);
            p->setFont(fb);
            p->setPen(c);
            p->drawText(QRectF(x, y0 + 1, w, 20), Qt::AlignCenter, t);
            x += w + 8;
        };
        pastille(st.label, st.couleur);
        // An empty badge text means no invoice, and then nothing is drawn and x stays where it is.
        const QString badge = AchatScreen::factureBadge(model_->factures(e.id));
        if (!badge.isEmpty()) pastille(badge, kAchIndigo);

        if (achSecondeLigne(e)) {
            const double y1 = y0 + 32;
            p->setPen(QPen(QColor(0xEE, 0xEE, 0xEE), 1));
            p->drawLine(QPointF(x0, y1), QPointF(carte.right() - 12, y1));
            const QFont n = AppTheme::textFont(12);
            // xl is the running position on the second line: the icon, the supplier names and the
            // next delivery push it to the right in turn, so a missing part leaves no gap.
            double xl = x0;
            const QString fournisseurs = AchatScreen::fournisseursTexte(e);
            if (!fournisseurs.isEmpty()) {
                p->setFont(AppTheme::iconFont(16));
                p->setPen(kAchGris);
                p->drawText(QRectF(xl, y1 + 8, 18, 20), Qt::AlignCenter, AppTheme::iconText("business"));
                xl += 22;
                p->setFont(n);
                p->setPen(QColor(0x42, 0x42, 0x42));
                // Names are shortened to keep 110 px free on the right. With the card ending at
                // 600 and xl at 50, they get 440 px. xl then advances by the width of the
                // shortened text, so what follows stays close to it.
                const QString el = QFontMetricsF(n).elidedText(fournisseurs, Qt::ElideRight, carte.right() - xl - 110);
                p->drawText(QPointF(xl, y1 + 23), el);
                xl += QFontMetricsF(n).horizontalAdvance(el) + 12;
            }
            if (e.statut == S::partiellementLivree) {
                p->setFont(n);
                if (e.prochaineLivraisonPrevue) {
                    p->setPen(kAchOrange);
                    p->drawText(QPointF(xl, y1 + 23),
                                QStringLiteral("Prochaine livraison : ") + achatJour(*e.prochaineLivraisonPrevue));
                }
                if (!e.receptions.empty()) {
                    p->setPen(st.couleur);
                    // The count is aligned to the right edge of the card, independently of xl, and
                    // so stays in place however long the supplier names are.
                    p->drawText(QRectF(carte.left(), y1 + 8, carte.width() - 14, 20), Qt::AlignRight | Qt::AlignVCenter,
                                QString::number(e.receptions.size()) + QStringLiteral(" réception(s)"));
                }
            }
        }
        p->restore();
    }

private:
    AchatListModel* model_;
};

}  // namespace

// --- services ------------------------------------------------------------------------------------

AchatScreenServices AchatScreenServices::resolved() const {
    // Works on a copy and fills just the members that are empty; what the caller supplied is kept.
    // The desk and imprimerBc both pass through here, so their later code can call these functions
    // without testing them.
    AchatScreenServices r = *this;
    if (!r.expressions) r.expressions = &expression_besoin::ExpressionBesoinService::instance();
    if (!r.facturation) r.facturation = &facturation::FacturationService::instance();
    if (!r.db) r.db = &IsarDatabaseService::instance();
    if (!r.refreshCounter) r.refreshCounter = &DataRepositoryFeed::instance().refreshCounter();
    if (!r.email) r.email = &EmailService::instance();
    if (!r.pdf) r.pdf = &BonCommandePdfService::instance();
    if (!r.utilisateur) r.utilisateur = [] { return users::UserService::instance().signedInUser(); };
    if (!r.fournisseursActifs)
        r.fournisseursActifs = [] { return fournisseurs::FournisseurService::instance().getFournisseursActifs(); };
    if (!r.nouveauFournisseur) {
        // Returns as soon as the form is shown and does not wait for it. The answer comes through
        // saved, which has to be set before show; a form closed without saving leaves it uncalled.
        r.nouveauFournisseur = [](QWidget* from, std::function<void(const fournisseurs::Fournisseur&)> saved) {
            auto* form = new fournisseurs::FournisseurFormScreen(std::nullopt);
            form->onSaved = std::move(saved);
            // A window of its own above the pricing dialog, which waits
            // meanwhile: with no parent the form closes itself rather than
            // taking a page off the desk's stack.
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->setWindowTitle(QStringLiteral("Nouveau fournisseur"));
            form->setWindowModality(Qt::ApplicationModal);
            // The form takes the caller's window size but at least 640 by 600, compared side by
            // side: from a window of 500 by 700 it opens at 640 by 700.
            if (from) form->resize(from->window()->size().expandedTo(QSize(640, 600)));
            form->show();
        };
    }
    if (!r.confirmer) r.confirmer = achConfirmerParDialogue;
    // Dialogs are run through this function, so a replacement can fill in and answer a dialog
    // without a user.
    if (!r.executer) r.executer = [](QDialog& d) { return d.exec(); };
    if (!r.imprimer) r.imprimer = achImprimerA4;
    return r;
}

// --- the desk --------------------------------------------------------------------------------------

AchatScreen::AchatScreen(AchatScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services.resolved()),
      load_(new ventes::LatestLoad(this)),
      press_(new BusyPress(this)) {
    // services_ already holds the resolved copy here, built in the initialiser list; the code
    // below follows refreshCounter and calls the functions without a null test.
    setObjectName(QStringLiteral("achatScreen"));
    setStyleSheet(QStringLiteral("QWidget#achatScreen { background: #F4F6FA; }"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    QVBoxLayout* ev = nullptr;
    QFrame* entete = cardListHeadBand(QStringLiteral("achHeader"), &ev);
    // row2_ starts empty. refreshView moves the search field there on a mobile layout and back to
    // row1_ on a wide one.
    row1_ = new QHBoxLayout;
    row2_ = new QHBoxLayout;
    row1_->addWidget(cardListIcon("shopping_bag", 26, QStringLiteral("#EA580C")));
    title_ = cardListTitle();
    row1_->addWidget(title_);
    badge_ = new QLabel;
    badge_->setObjectName(QStringLiteral("countBadge"));
    badge_->setStyleSheet(QStringLiteral(
        "background: #FFF7ED; color: #EA580C; border-radius: 10px; padding: 2px 10px; font-weight: 700;"));
    row1_->addWidget(badge_);
    row1_->addStretch();
    searchField_ = cardListSearch();
    searchField_->setMaximumWidth(320);
    // Typing and calls from code meet in setSearchText, which blocks this signal when it writes
    // the field itself.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearchText(t); });
    row1_->addWidget(searchField_, 1);
    auto* actualiser = cardListRefresh();
    connect(actualiser, &QToolButton::clicked, this, [this] { loadData(false); });
    row1_->addWidget(actualiser);
    ev->addLayout(row1_);
    ev->addLayout(row2_);
    racine->addWidget(entete);

    statsBar_ = new QWidget;
    auto* sb = new QHBoxLayout(statsBar_);
    sb->setContentsMargins(16, 10, 16, 4);
    // The cards stay nameless and empty until refreshView fills them. Their number must match its
    // table of six entries, which indexes statCards_ by position.
    for (int i = 0; i < 6; ++i) {
        auto* c = new QLabel;
        c->setTextFormat(Qt::RichText);
        statCards_.push_back(c);
        sb->addWidget(c, 1);
    }
    auto* statsScroll = new QScrollArea;
    statsScroll->setObjectName(QStringLiteral("statsBar"));
    statsScroll->setWidget(statsBar_);
    statsScroll->setWidgetResizable(true);
    statsScroll->setFrameShape(QFrame::NoFrame);
    statsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statsScroll->setFixedHeight(78);
    statsScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    racine->addWidget(statsScroll);

    auto* outils = new QHBoxLayout;
    outils->setContentsMargins(16, 4, 16, 4);
    outils->addStretch();
    // Does the same as the button on the empty page; both are visible only while a status filter
    // is set, and neither touches the search text.
    clearFilter_ = new QToolButton;
    clearFilter_->setObjectName(QStringLiteral("clearFilter"));
    clearFilter_->setText(QStringLiteral("✕"));
    clearFilter_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 11px; background: #ECEFF1; padding: 2px 6px; }"));
    connect(clearFilter_, &QToolButton::clicked, this, [this] { setStatusFilter(std::nullopt); });
    outils->addWidget(clearFilter_);
    auto* filtreIcone = new QLabel(AppTheme::iconText("filter_list"));
    filtreIcone->setFont(AppTheme::iconFont(20));
    outils->addWidget(filtreIcone);
    statusFilter_ = new QComboBox;
    statusFilter_->setObjectName(QStringLiteral("statusFilter"));
    // -1 marks the entry without a filter; the handler below turns a negative value into an empty
    // filter. It must stay the first row, because refreshView selects row 0 when no filter is set.
    statusFilter_->addItem(QStringLiteral("Tous les statuts"), -1);
    for (S s : {S::valide, S::enAttentePrix, S::commandee, S::enAttenteLivraison, S::partiellementLivree, S::livree,
                S::confirme}) {
        const auto st = achatStatut(s);
        addStatusFilterEntry(statusFilter_, st.label, st.couleur, static_cast<int>(s));
    }
    // activated is sent when the user picks an entry and not when the code changes the index, so
    // refreshView can set the combo without coming back here.
    connect(statusFilter_, &QComboBox::activated, this, [this](int i) {
        // not typed: a list item's own status
        const int v = statusFilter_->itemData(i).toInt();
        setStatusFilter(v < 0 ? std::nullopt : std::optional<S>(static_cast<S>(v)));
    });
    outils->addWidget(statusFilter_);
    racine->addLayout(outils);

    auto* corps = new QHBoxLayout;
    corps->setContentsMargins(0, 0, 0, 0);
    body_ = new QStackedWidget;
    // The order of adding is the page number used by refreshView: 0 loading, 1 empty, 2 list.
    // Insert a page elsewhere than at the end and those numbers must change too.
    body_->addWidget(loadingPage());
    auto* vide = new QWidget;
    auto* vv = new QVBoxLayout(vide);
    vv->addStretch();
    vv->addWidget(cardListEmptyIcon("inbox"), 0, Qt::AlignHCenter);
    emptyText_ = new QLabel;
    emptyText_->setObjectName(QStringLiteral("emptyText"));
    emptyText_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: #616161;"));
    vv->addWidget(emptyText_, 0, Qt::AlignHCenter);
    auto* effacer = new QPushButton(QStringLiteral("Effacer le filtre"));
    effacer->setObjectName(QStringLiteral("clearFilterButton"));
    connect(effacer, &QPushButton::clicked, this, [this] { setStatusFilter(std::nullopt); });
    clearFilterButton_ = effacer;
    vv->addWidget(effacer, 0, Qt::AlignHCenter);
    vv->addStretch();
    body_->addWidget(vide);
    list_ = cardListView(QStringLiteral("achatList"));
    // The view takes ownership of neither the model nor the delegate, so both get list_ as parent
    // and are destroyed with it.
    model_ = new AchatListModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new AchatCarteDelegate(model_, list_));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        // select takes an optional, so the row is copied into a temporary on the way in. That copy
        // matters: select refreshes the list, and the model reset destroys the row this reference
        // points to.
        if (i.isValid()) select(model_->at(i.row()));
    });
    body_->addWidget(list_);
    corps->addWidget(body_, 1);
    panel_ = new QScrollArea;
    panel_->setObjectName(QStringLiteral("detailPanel"));
    panel_->setWidgetResizable(true);
    panel_->setFixedWidth(kAchPanelWidth);
    panel_->setFrameShape(QFrame::NoFrame);
    // The content takes the panel's width and wraps; it never scrolls sideways.
    panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel_->setStyleSheet(QStringLiteral("QScrollArea#detailPanel { background: #FAFAFA; border-left: 1px solid #E3E6EC; }"));
    panel_->setVisible(false);
    corps->addWidget(panel_);
    racine->addLayout(corps, 1);

    QPointer<AchatScreen> moi(this);
    // A change in the data reloads silently, without the loading page. A desk that is hidden skips
    // it, so changes made meanwhile do not cost a load.
    refresh_ = services_.refreshCounter->listen([moi](const int&) {
        // The desk counts as shown while its mobile page stands over it.
        if (moi && (moi->isVisible() || moi->page_)) moi->loadData(true);
    });
    terms_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->rebuildTerms();
    });
    // The order counts: loadPermissions creates actions_, which the load hands to its worker, and
    // the rights decide which buttons exist. refreshView then lays out the empty desk before the
    // first load starts.
    loadPermissions();
    rebuildTerms();
    refreshView();
    loadData(false);
}

AchatScreen::~AchatScreen() {
    if (page_) {
        // The destroyed handler from openDetailPage writes to this desk's members. It is cut off
        // first so that deleting the page cannot call into an object already being destroyed.
        page_->disconnect(this);
        delete page_;
    }
}

// Reads the user once and keeps the rights as flags, which decide what buildActions and
// buildDetailPanel offer. A right changed afterwards shows on the desk only when this has run
// again.
void AchatScreen::loadPermissions() {
    user_ = services_.utilisateur();
    // Shared with the workers, which may outlive the desk; the user as read at opening.
    actions_ = std::make_shared<AchatActionsService>(AchatActionsService::Options{
        .db = services_.db,
        .expressions = services_.expressions,
        .facturation = services_.facturation,
        .email = services_.email,
        .pdf = services_.pdf,
        .utilisateur = [u = user_] { return u; }});
    canPrendreEnCharge_ = actions_->peut("prendre_en_charge");
    canAssocierPrix_ = actions_->peut("associer_prix");
    canPasserCommande_ = actions_->peut("passer_commande");
    canEnregistrerFacture_ = actions_->peut("enregistrer_facture");
    canImprimerBc_ = actions_->peut("imprimer_bc");
    canEnvoyerBc_ = actions_->peut("envoyer_bc");
}

bool AchatScreen::mobileLayout() const { return isMobile(this); }

// genre must be one of the AchGenre values, since it is used as an index without a check.
void AchatScreen::afficher(const QString& texte, int genre) {
    static const MessageKind genres[] = {MessageKind::info, MessageKind::success, MessageKind::failure,
                                         MessageKind::warning};
    showMessage(this, texte, genres[genre], kAchDuree);
}

void AchatScreen::loadData(bool silent) { loadDataThen(silent, {}); }

// apres runs on the main thread once the new list, selection and panel are in place; after a
// failed load it does not run. A silent load leaves the present list on screen, another one shows
// the loading page until the answer comes.
void AchatScreen::loadDataThen(bool silent, std::function<void()> apres) {
    if (!silent) {
        loading_ = true;
        refreshView();
    }
    // The worker holds its own reference to the actions, so they stay alive even if the desk is
    // closed during the load. moi is only passed through there and is first read in the closure.
    auto actions = actions_;
    QPointer<AchatScreen> moi(this);
    load_->start(
        [actions, moi, apres]() -> std::function<void()> {
            auto liste = actions->expressionsDuBureau();
            auto factures = actions->compterFactures(liste);
            // mutable lets the closure move the two results into the desk; without it the captured
            // values would be const and the whole list would be copied.
            return [moi, apres, liste = std::move(liste), factures = std::move(factures)]() mutable {
                if (!moi) return;
                moi->expressions_ = std::move(liste);
                moi->invoiceCounts_ = std::move(factures);
                // The selection is a copy, so it is renewed from the loaded list by id. If the
                // requisition is no longer in that list the selection is dropped, and refreshPanel
                // below then closes the detail.
                if (moi->selected_) {
                    const auto it = std::find_if(moi->expressions_.begin(), moi->expressions_.end(),
                                                 [&](const ExpressionBesoin& e) { return e.id == moi->selected_->id; });
                    if (it != moi->expressions_.end())
                        moi->selected_ = *it;
                    else
                        moi->selected_.reset();
                }
                // Cleared before the two refreshes, because both read it: refreshView to pick the
                // page of the stack, refreshPanel to decide whether the panel may appear.
                moi->loading_ = false;
                moi->refreshView();
                moi->refreshPanel();
                if (apres) apres();
            };
        },
        [moi, silent](const QString& erreur) {
            if (!moi) return;
            // A silent load that fails says nothing and leaves the previous list in place, since
            // the user did not ask for it.
            if (!silent) moi->afficher(QStringLiteral("Erreur de chargement: ") + erreur, achEchec);
            if (!silent) moi->loading_ = false;
            moi->refreshView();
        });
}

// Serves the field's own signal and callers in code. When the text comes from code the field is
// updated with its signals blocked, otherwise textChanged would call this method a second time.
void AchatScreen::setSearchText(const QString& text) {
    if (searchField_->text() != text) {
        const QSignalBlocker b(searchField_);
        searchField_->setText(text);
    }
    search_ = text;
    refreshView();
}

// Sets the filter without loading anything; refreshView brings the combo and both clear buttons
// into line with it.
void AchatScreen::setStatusFilter(std::optional<S> statut) {
    filter_ = statut;
    refreshView();
}

// Applies the status filter and the search together, and keeps the loaded order. The text matches
// in any case and anywhere in a field: with the filter on livree and "cim" typed, a delivered
// requisition with an article "Ciment" stays, an ordered one with the same article does not. An
// empty search lets every status match through.
std::vector<ExpressionBesoin> AchatScreen::filteredExpressions() const {
    const QString q = search_.toLower();
    std::vector<ExpressionBesoin> out;
    for (const auto& e : expressions_) {
        if (filter_ && e.statut != *filter_) continue;
        if (!q.isEmpty()) {
            auto contient = [&](const std::string& s) { return achatQ(s).toLower().contains(q); };
            bool ok = contient(e.numero) || contient(e.demandeurNom) || (e.fournisseurNom && contient(*e.fournisseurNom)) ||
                      (e.numeroBonCommande && contient(*e.numeroBonCommande));
            for (const auto& l : e.lignes) ok = ok || contient(l.articleNom);
            if (!ok) continue;
        }
        out.push_back(e);
    }
    return out;
}

// Counts the whole loaded list, not the filtered one, so the cards keep their numbers while the
// user searches. The six keys are put in with 0 first because refreshView reads them with at(),
// which throws on a missing key. Drafts and confirmed requisitions belong to no card.
std::map<std::string, std::int64_t> AchatScreen::computeStats() const {
    std::map<std::string, std::int64_t> s{{"validees", 0}, {"attPrix", 0},     {"commandees", 0},
                                          {"attLivr", 0},  {"partLivrees", 0}, {"livrees", 0}};
    for (const auto& e : expressions_) {
        switch (e.statut) {
            case S::valide: ++s["validees"]; break;
            case S::enAttentePrix: ++s["attPrix"]; break;
            case S::commandee: ++s["commandees"]; break;
            case S::enAttenteLivraison: ++s["attLivr"]; break;
            case S::partiellementLivree: ++s["partLivrees"]; break;
            case S::livree: ++s["livrees"]; break;
            default: break;
        }
    }
    return s;
}

// A missing id gives 0, which buildActions treats as not invoiced yet.
std::int64_t AchatScreen::invoiceCount(const std::string& id) const {
    const auto it = invoiceCounts_.find(id);
    return it == invoiceCounts_.end() ? 0 : it->second;
}

// Purchase orders take precedence over the supplier named on the requisition itself. Names come in
// order of the purchase orders, one per order, so two orders from the same supplier show its name
// twice. The result is empty when there is neither, and the card then leaves out the icon as well.
QString AchatScreen::fournisseursTexte(const ExpressionBesoin& e) {
    if (e.aDesBonCommandes()) {
        QStringList noms;
        for (const auto& bc : e.bonCommandes) noms << achatQ(bc.fournisseurNom);
        return noms.join(QStringLiteral(" • "));
    }
    return e.fournisseurNom ? achatQ(*e.fournisseurNom) : QString();
}

// 0 or less gives an empty text, which means no badge; 1 gives "Facturée" and 3 gives "3
// Factures".
QString AchatScreen::factureBadge(std::int64_t n) {
    if (n <= 0) return {};
    return n == 1 ? QStringLiteral("Facturée") : QString::number(n) + QStringLiteral(" Factures");
}

// Called at opening and again when the terminology changes, so the title and the empty text follow
// a renamed term; the second argument is the wording to fall back on.
void AchatScreen::rebuildTerms() {
    auto& t = AppTerminologyService::instance();
    title_->setText(achatQ(t.plural("achat", "Achats")));
    emptyText_->setText(QStringLiteral("Aucun ") + achatQ(t.singularLower("achat", "achat")));
}

// A new size can switch between the mobile and the wide layout, which refreshView decides afresh.
void AchatScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshView();
}

// Brings the header, counts, filter, list and panel visibility in line with the current state. It
// loads nothing and can be called as often as needed; the detail's contents are left to
// refreshPanel.
void AchatScreen::refreshView() {
    const bool mobile = mobileLayout();
    // The indexOf tests move the search field only when the layout has really changed. This runs
    // on each keystroke and resize, and moving it every time would rebuild the rows for nothing.
    if (mobile && row2_->indexOf(searchField_) < 0) {
        row1_->removeWidget(searchField_);
        row2_->addWidget(searchField_);
        searchField_->setMaximumWidth(QWIDGETSIZE_MAX);
    } else if (!mobile && row1_->indexOf(searchField_) < 0) {
        row2_->removeWidget(searchField_);
        // Puts the field back just before the refresh button, the last item. Without the field the
        // row holds icon, title, badge, stretch and refresh, so count() is 5 and the field goes in
        // at index 4.
        row1_->insertWidget(row1_->count() - 1, searchField_, 1);
        searchField_->setMaximumWidth(320);
    }
    if (auto* refresh = findChild<QToolButton*>(QStringLiteral("refreshButton")))
        refresh->setToolTip(mobile ? QString() : QStringLiteral("Actualiser"));
    badge_->setText(QString::number(expressions_.size()) + QStringLiteral(" demande(s)"));

    // cle has to be a key from computeStats; it also forms the card's object name, as in
    // "stat_livrees". mobile is the shorter caption for narrow screens.
    struct Carte {
        const char* label;
        const char* mobile;
        const char* cle;
        S statut;
    };
    static const Carte cartes[6] = {{"Validées", "Validées", "validees", S::valide},
                                    {"Att. prix", "Att. prix", "attPrix", S::enAttentePrix},
                                    {"Commandées", "Commandées", "commandees", S::commandee},
                                    {"Att. livraison", "Att. livr.", "attLivr", S::enAttenteLivraison},
                                    {"Part. livrées", "Part. livrées", "partLivrees", S::partiellementLivree},
                                    {"Livrées", "Livrées", "livrees", S::livree}};
    const auto stats = computeStats();
    for (int i = 0; i < 6; ++i) {
        const auto st = achatStatut(cartes[i].statut);
        auto* c = statCards_[static_cast<std::size_t>(i)];
        c->setObjectName(QStringLiteral("stat_") + QString::fromLatin1(cartes[i].cle));
        // The first arg call fills %1, %2 and %3 together, with %2 used twice. The later calls
        // take the lowest marker left, %4 for the count and then %5 for the caption, so their
        // order must not change.
        c->setText(QStringLiteral("<span style=\"font-family:'%1'; font-size:20px; color:%2\">%3</span>"
                                  " <span style='font-size:18px; font-weight:700; color:%2'>%4</span><br>"
                                  "<span style='color:#616161'>%5</span>")
                       .arg(AppTheme::iconFontFamily(), st.couleur.name(), AppTheme::iconText(st.icone))
                       .arg(stats.at(cartes[i].cle))
                       .arg(QString::fromUtf8(mobile ? cartes[i].mobile : cartes[i].label)));
        c->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid %1; border-radius: 10px;"
                                        " padding: 6px 10px; %2 }")
                             .arg(achTeinte(st.couleur, 90), mobile ? QStringLiteral("min-width: 84px;") : QString()));
        // On a mobile layout the cards keep their own width and the bar scrolls sideways; on a
        // wide one they share the available width equally.
        c->setSizePolicy(mobile ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    clearFilter_->setVisible(filter_.has_value());
    {
        // The combo is set from filter_, whichever control changed it. A status the combo does not
        // offer, such as a draft, makes findData return -1 and leaves nothing selected.
        const QSignalBlocker b(statusFilter_);
        statusFilter_->setCurrentIndex(filter_ ? statusFilter_->findData(static_cast<int>(*filter_)) : 0);
    }
    const auto montres = filteredExpressions();
    // The model gets the selected id along with the rows, so the highlight follows the requisition
    // when filtering or a reload moves it to another row.
    model_->set(montres, invoiceCounts_, selected_ ? std::optional<std::string>(selected_->id) : std::nullopt);
    clearFilterButton_->setVisible(filter_.has_value());
    // Loading wins over the two others: a list not yet loaded must not appear as an empty result.
    body_->setCurrentIndex(loading_ ? 0 : (montres.empty() ? 1 : 2));
    panel_->setVisible(!loading_ && !mobile && selected_.has_value());
}

// selected_ is set first because both refreshes read it. An empty value clears the detail and
// closes an open page through refreshPanel. On a mobile layout the page is pushed only when none
// is open; an open one has already received its new contents from refreshPanel.
void AchatScreen::select(const std::optional<ExpressionBesoin>& e) {
    selected_ = e;
    refreshView();
    refreshPanel();
    if (e && mobileLayout() && !page_) openDetailPage();
}

// Rebuilds the detail from scratch for the selected requisition. takeWidget hands the old contents
// to the caller, who must delete them; deleteLater is used because the click that led here may
// come from a button inside them, which still has to finish its signal.
void AchatScreen::refreshPanel() {
    if (!selected_) {
        if (QWidget* w = panel_->takeWidget()) w->deleteLater();
        panel_->setVisible(false);
        closeDetailPage();
        return;
    }
    if (QWidget* w = panel_->takeWidget()) w->deleteLater();
    if (!mobileLayout()) {
        panel_->setWidget(buildDetailPanel(*selected_));
        panel_->setVisible(!loading_);
    }
    // The page has contents of its own, separate from the panel's. It is also updated when the
    // window has become wide meanwhile, so an open page does not stay on old data.
    if (page_ && pageBody_) {
        if (QWidget* w = pageBody_->takeWidget()) w->deleteLater();
        pageBody_->setWidget(buildDetailPanel(*selected_));
        if (auto* t = page_->findChild<QLabel*>(QStringLiteral("detailPageTitle"))) t->setText(achatQ(selected_->numero));
    }
}

// Called by select when a requisition is chosen on a mobile layout and no page is open. The page
// has no parent here; the push below places it.
void AchatScreen::openDetailPage() {
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("achatDetailPage"));
    page_->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(page_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* barre = new QFrame;
    barre->setStyleSheet(QStringLiteral("QFrame { background: white; border-bottom: 1px solid #E3E6EC; }"));
    auto* h = new QHBoxLayout(barre);
    auto* retour = new QToolButton;
    retour->setObjectName(QStringLiteral("detailPageBack"));
    retour->setToolTip(QStringLiteral("Retour"));
    retour->setFont(AppTheme::iconFont(22));
    retour->setText(AppTheme::iconText("arrow_back"));
    retour->setAutoRaise(true);
    h->addWidget(retour);
    auto* titre = new QLabel(selected_ ? achatQ(selected_->numero) : QString());
    titre->setObjectName(QStringLiteral("detailPageTitle"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    h->addWidget(titre, 1);
    h->addSpacing(32);
    v->addWidget(barre);
    pageBody_ = new QScrollArea;
    pageBody_->setWidgetResizable(true);
    pageBody_->setFrameShape(QFrame::NoFrame);
    pageBody_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(pageBody_, 1);
    QPointer<AchatScreen> moi(this);
    // Goes through select, so the selection, the card's highlight and the page are cleared by the
    // same path as with the panel's close button.
    connect(retour, &QToolButton::clicked, page_, [moi] {
        if (moi) moi->select(std::nullopt);
    });
    // Handles a page destroyed by something other than closeDetailPage, which disconnects this
    // first. The pointers must be dropped before they are used again, and the selection goes with
    // the page, otherwise the card would stay highlighted with no detail open.
    connect(page_, &QObject::destroyed, this, [moi] {
        if (!moi) return;
        moi->page_ = nullptr;
        moi->pageBody_ = nullptr;
        if (moi->selected_) {
            moi->selected_.reset();
            moi->refreshView();
        }
    });
    // page_ and pageBody_ are set by now, so this fills the page before it is pushed and it never
    // appears empty.
    refreshPanel();
    retour->setVisible(true);
    expression_besoin::ebPousser(this, page_);
    // Asked after the push, when the page has its place: the back button stays only if there is
    // somewhere to go back to.
    retour->setVisible(expression_besoin::ebPeutRevenir(page_));
}

// The members are cleared before the page is closed, so a call that comes back here meanwhile
// stops at the first test. The disconnect keeps the destroyed handler from resetting a selection
// made since. Deletion is deferred because the page's own back button may have started this.
void AchatScreen::closeDetailPage() {
    if (!page_) return;
    QWidget* p = page_;
    page_ = nullptr;
    pageBody_ = nullptr;
    p->disconnect(this);
    expression_besoin::ebFermer(p);
    p->deleteLater();
}

// Used after a stored change. It selects the freshly loaded version, or fallback when the desk's
// list no longer holds the id; a fallback stays selected only until the next load, which will not
// find it. If the load fails, neither the selection nor ensuite takes place.
void AchatScreen::reloadAndSelect(const std::string& id, const ExpressionBesoin& fallback,
                                  std::function<void()> ensuite) {
    QPointer<AchatScreen> moi(this);
    loadDataThen(false, [moi, id, fallback, ensuite] {
        if (!moi) return;
        const auto it = std::find_if(moi->expressions_.begin(), moi->expressions_.end(),
                                     [&](const ExpressionBesoin& x) { return x.id == id; });
        moi->select(it != moi->expressions_.end() ? *it : fallback);
        if (ensuite) ensuite();
    });
}

// --- the panel -------------------------------------------------------------------------------------

QWidget* AchatScreen::buildDetailPanel(const ExpressionBesoin& e) {
    // Creates new contents on each call, without a parent; the scroll area that receives them
    // becomes the owner. e may be replaced by a reload while these widgets are still on screen,
    // which is why the handlers below capture copies of it.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("detailContent"));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(10);
    const AchatStatut st = achatStatut(e.statut);

    auto* tete = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText(st.icone));
    icone->setFont(AppTheme::iconFont(24));
    icone->setFixedSize(42, 42);
    icone->setAlignment(Qt::AlignCenter);
    icone->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px;")
                             .arg(st.couleur.name(), achTeinte(st.couleur, 30)));
    tete->addWidget(icone);
    // The number, and the status badge under it: side by side, a long number
    // beside "Partiellement livrée" made the panel wider than its 440 px.
    auto* titres = new QVBoxLayout;
    titres->setSpacing(4);
    auto* numero = achTexte(achatQ(e.numero), "panelNumero", QStringLiteral("font-size: 17px; font-weight: 700;"));
    titres->addWidget(numero);
    auto* statut = new QLabel(st.label);
    statut->setObjectName(QStringLiteral("panelStatus"));
    statut->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                              .arg(st.couleur.name(), achTeinte(st.couleur, 30)));
    titres->addWidget(statut, 0, Qt::AlignLeft);
    tete->addLayout(titres, 1);
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("panelClose"));
    fermer->setFont(AppTheme::iconFont(20));
    fermer->setText(AppTheme::iconText("close"));
    fermer->setAutoRaise(true);
    connect(fermer, &QToolButton::clicked, this, [this] { select(std::nullopt); });
    tete->addWidget(fermer);
    v->addLayout(tete);

    // Information.
    auto* infos = achBoite(QStringLiteral("Informations"));
    // Relies on achBoite having installed a QVBoxLayout, as do the two other boxes below.
    auto* iv = static_cast<QVBoxLayout*>(infos->layout());
    achInfoRow(iv, QStringLiteral("Demandeur"), achatQ(e.demandeurNom));
    achInfoRow(iv, QStringLiteral("Date création"), achatJour(e.dateCreation));
    // Two shapes of requisition: one with a list of purchase orders, shown as a card each, and one
    // whose supplier, number and dates stand on the requisition itself, shown as plain rows.
    if (e.aDesBonCommandes()) {
        iv->addWidget(achRegle());
        iv->addWidget(achTexte(QStringLiteral("Bons de commande (") + QString::number(e.bonCommandes.size()) +
                                   QStringLiteral(")"),
                               "ordersTitle", QStringLiteral("font-weight: 700;")));
        for (const auto& bc : e.bonCommandes) {
            auto* carte = new QFrame;
            carte->setObjectName(QStringLiteral("orderCard"));
            carte->setStyleSheet(QStringLiteral("QFrame#orderCard { background: #F7F9FC; border-radius: 8px; }"));
            auto* cv = new QVBoxLayout(carte);
            cv->setContentsMargins(8, 6, 8, 6);
            // Number and amount on the first line, the supplier under them:
            // side by side they made the card wider than the panel.
            auto* h = new QHBoxLayout;
            h->addWidget(achTexte(QStringLiteral("<b>") + achatQ(bc.numero).toHtmlEscaped() + QStringLiteral("</b>")), 1);
            h->addWidget(new QLabel(QStringLiteral("<b>") + achatMontant(bc.montantTotal()) + QStringLiteral("</b>")));
            // Only for who may take an order back: the pricing right, which
            // the server checks alike for either machine.
            if (canAssocierPrix_) {
                auto* suppr = new QToolButton;
                suppr->setObjectName(QStringLiteral("deleteOrder"));
                suppr->setToolTip(QStringLiteral("Supprimer ce BC"));
                suppr->setFont(AppTheme::iconFont(18));
                suppr->setText(AppTheme::iconText("delete"));
                suppr->setStyleSheet(QStringLiteral("color: #D32F2F;"));
                suppr->setAutoRaise(true);
                // e and bc are captured by value: bc is a loop reference, and the click comes long
                // after this function has returned.
                connect(suppr, &QToolButton::clicked, this, [this, e, bc] { supprimerBonCommande(e, bc); });
                h->addWidget(suppr);
            }
            cv->addLayout(h);
            cv->addWidget(achTexte(achatQ(bc.fournisseurNom), "orderSupplier"));
            cv->addWidget(achTexte(QString::number(bc.lignes.size()) + QStringLiteral(" article(s) • Réception : ") +
                                       achatJourHeure(bc.dateReceptionPrevue),
                                   nullptr, QStringLiteral("color: #757575;")));
            iv->addWidget(carte);
        }
        // Lines not yet in an order are announced here so that a partly ordered requisition does
        // not look complete; buildActions offers the next order for them.
        const auto sans = e.lignesNonCommandees();
        if (!sans.empty())
            iv->addWidget(achTexte(QString::number(sans.size()) + QStringLiteral(" article(s) sans BC"), "sansBcNote",
                                   QStringLiteral("color: #EF6C00; font-weight: 600;")));
    } else {
        if (e.fournisseurNom) achInfoRow(iv, QStringLiteral("Fournisseur"), achatQ(*e.fournisseurNom));
        if (e.dateReceptionPrevue) achInfoRow(iv, QStringLiteral("Réception prévue"), achatJourHeure(*e.dateReceptionPrevue));
        if (e.numeroBonCommande) achInfoRow(iv, QStringLiteral("N° BC"), achatQ(*e.numeroBonCommande));
        if (e.dateCommande) achInfoRow(iv, QStringLiteral("Date commande"), achatJour(*e.dateCommande));
    }
    v->addWidget(infos);

    // Lines.
    const bool charges = e.type == TypeExpressionBesoin::charges;
    auto* lignes = achBoite(charges ? QStringLiteral("Charges (") + QString::number(e.lignesCharges.size()) + ")"
                                    : QStringLiteral("Articles (") + QString::number(e.lignes.size()) + ")");
    auto* lv = static_cast<QVBoxLayout*>(lignes->layout());
    // Draws one line for charges and articles alike. With a price of 250 and a quantity of 3 the
    // right side shows 250 and, in bold, 750; without a price it is left out and is not shown as
    // 0. orange marks a line that still needs work.
    auto carteLigne = [&](const QString& nom, double quantite, const std::string& unite, const std::optional<double>& prix,
                          bool orange, const QString& sous) {
        auto* c = new QFrame;
        c->setObjectName(QStringLiteral("lineCard"));
        c->setStyleSheet(orange ? QStringLiteral("QFrame#lineCard { background: #FFF3E0; border: 1px solid #FFB74D; border-radius: 8px; }")
                                : QStringLiteral("QFrame#lineCard { background: #F5F5F5; border-radius: 8px; }"));
        auto* cv = new QVBoxLayout(c);
        cv->setContentsMargins(8, 6, 8, 6);
        auto* h = new QHBoxLayout;
        h->addWidget(achTexte(QStringLiteral("<b>") + nom.toHtmlEscaped() + QStringLiteral("</b><br>") +
                              achatQuantite(quantite) + " " + achatQ(unite).toHtmlEscaped()),
                     1);
        if (prix) {
            auto* p = new QLabel(achatMontant(*prix) + QStringLiteral("<br><b>") + achatMontant(*prix * quantite) +
                                 QStringLiteral("</b>"));
            p->setObjectName(QStringLiteral("linePrice"));
            p->setAlignment(Qt::AlignRight);
            h->addWidget(p);
        }
        cv->addLayout(h);
        if (!sous.isEmpty()) cv->addWidget(achTexte(sous, "lineOrder"));
        lv->addWidget(c);
    };
    if (charges) {
        for (const auto& l : e.lignesCharges)
            carteLigne(achatQ(l.libelle), l.quantite, l.unite, l.prixUnitaire, !l.prixUnitaire, {});
        // A total of 0 means that nothing is priced yet, so the row is left out.
        if (e.montantTotalCharges() > 0) {
            lv->addWidget(achRegle());
            lv->addWidget(achTexte(QStringLiteral("<b>Total</b> ") + achatMontant(e.montantTotalCharges()), "linesTotal"));
        }
    } else {
        for (const auto& l : e.lignes) {
            QString sous;
            // Looks for the purchase order holding this article; the first order with it wins. The
            // pointer leads into e.bonCommandes and is used only within this pass of the loop.
            const BonCommandeInfo* tenu = nullptr;
            for (const auto& bc : e.bonCommandes) {
                for (const auto& bl : bc.lignes)
                    if (bl.articleId == l.articleId) tenu = &bc;
                if (tenu) break;
            }
            if (tenu)
                sous = QStringLiteral("<span style=\"font-family:'%1'\">%2</span> ")
                           .arg(AppTheme::iconFontFamily(), AppTheme::iconText("business")) +
                       (achatQ(tenu->fournisseurNom) + QStringLiteral(" · ") + achatQ(tenu->numero)).toHtmlEscaped();
            else if (e.aDesBonCommandes())
                sous = QStringLiteral("<i style='color:#EF6C00'>Sans BC</i>");
            // The orange frame follows the order number stored on the line, the text under it
            // follows the search above.
            carteLigne(achatQ(l.articleNom), l.quantite, l.unite, l.prixUnitaire,
                       !l.bonCommandeNumero || l.bonCommandeNumero->empty(), sous);
        }
        if (e.montantTotal() > 0) {
            lv->addWidget(achRegle());
            lv->addWidget(achTexte(QStringLiteral("<b>Total</b> ") + achatMontant(e.montantTotal()), "linesTotal"));
        }
    }
    v->addWidget(lignes);

    // Receptions.
    if (!e.receptions.empty()) {
        auto* rec = achBoite(QStringLiteral("Historique des réceptions (") + QString::number(e.receptions.size()) + ")");
        auto* rv = static_cast<QVBoxLayout*>(rec->layout());
        if (e.statut == S::partiellementLivree && e.prochaineLivraisonPrevue)
            rv->addWidget(achatBandeau(QStringLiteral("Prochaine livraison prévue : ") + achatJour(*e.prochaineLivraisonPrevue),
                                       kAchOrange, "nextDelivery"));
        int n = 0;
        for (const auto& r : e.receptions) {
            QStringList recus;
            for (const auto& [cle, q] : r.articlesRecus) {
                // Received quantities are stored under a line key, not a name. The key itself is
                // kept as the text when no line matches it, so the quantity still appears.
                QString nom = achatQ(cle);
                for (const auto& l : e.lignes)
                    if (ExpressionBesoin::ligneKey(l) == cle) {
                        nom = achatQ(l.articleNom);
                        break;
                    }
                recus << nom + QStringLiteral(": ") + QString::fromStdString(BonCommandePdfService::formatQuantite(q));
            }
            // n is raised before it is shown, so the receptions are numbered from 1 in stored
            // order. Names and numbers are escaped because this string is rich text.
            QString t = QStringLiteral("<b>Réception ") + QString::number(++n) + QStringLiteral(" - ") +
                        achatQ(r.numeroBonReception).toHtmlEscaped() + QStringLiteral("</b> &nbsp; ") +
                        achatJour(r.dateReception) + QStringLiteral("<br>") + recus.join(QStringLiteral(", ")).toHtmlEscaped();
            if (r.prochaineLivraisonPrevue)
                t += QStringLiteral("<br><i>Prochaine livraison prévue : ") + achatJour(*r.prochaineLivraisonPrevue) +
                     QStringLiteral("</i>");
            rv->addWidget(achTexte(t, "receptionCard", QStringLiteral("background: #F5F5F5; border-radius: 8px; padding: 6px;")));
        }
        for (const auto& l : e.lignes) {
            const double recu = e.getQuantiteRecuePourArticle(ExpressionBesoin::ligneKey(l));
            // The guard avoids dividing by zero, and the clamp keeps an excess delivery within the
            // bar: 12 received of 10 gives 1.0 and not 1.2. The text above the bar still shows the
            // real quantities.
            const double part = l.quantite > 0 ? std::clamp(recu / l.quantite, 0.0, 1.0) : 0.0;
            rv->addWidget(achTexte(achatQ(l.articleNom) + QStringLiteral("  ") +
                                       QString::fromStdString(BonCommandePdfService::formatQuantite(recu)) +
                                       QStringLiteral(" / ") +
                                       QString::fromStdString(BonCommandePdfService::formatQuantite(l.quantite)) + " " +
                                       achatQ(l.unite),
                                   "progressText"));
            auto* barre = new QProgressBar;
            barre->setObjectName(QStringLiteral("receivedBar"));
            // A scale of 1000 lets the bar move in steps of a tenth of a percent: 5 received of 8
            // gives 0.625 and the value 625. Green starts at a full 1.0, so an almost complete
            // line stays orange.
            barre->setRange(0, 1000);
            barre->setValue(static_cast<int>(part * 1000));
            barre->setTextVisible(false);
            barre->setFixedHeight(8);
            barre->setStyleSheet(QStringLiteral("QProgressBar { background: #EEEEEE; border-radius: 4px; }"
                                                " QProgressBar::chunk { background: %1; border-radius: 4px; }")
                                     .arg(part >= 1 ? kAchVert.name() : kAchOrange.name()));
            rv->addWidget(barre);
        }
        v->addWidget(rec);
    }

    // The buttons come after the information, and the stretch after them pushes everything to the
    // top.
    buildActions(panel, v, e);
    v->addStretch();
    return panel;
}

// Offers the next steps for the requisition's status, reduced to what the user's rights allow. A
// status or a user with nothing to do gets no button at all, just the information above.
void AchatScreen::buildActions(QWidget*, QVBoxLayout* v, const ExpressionBesoin& e) {
    // The desk is the context of the connection, so a button cannot call it after its destruction.
    // The handlers passed in hold their own copies of e or bc.
    auto bouton = [&](const QString& texte, const QColor& c, const char* icone, std::function<void()> f) {
        auto* b = achatBouton(texte, c, icone);
        connect(b, &QPushButton::clicked, this, std::move(f));
        v->addWidget(b);
    };
    const std::int64_t factures = invoiceCount(e.id);
    const QString recap = QString::number(e.receptions.size()) + QStringLiteral(" réception(s) | ") +
                          QString::number(factures) + QStringLiteral(" facture(s)");
    // Every status is named and there is no default, so a compiler that warns about unhandled enum
    // values points here when a status is added.
    switch (e.statut) {
        case S::valide:
            if (canPrendreEnCharge_)
                bouton(QStringLiteral("Prendre en charge"), kAchBleu, "assignment_ind", [this, e] { prendreEnCharge(e); });
            break;
        case S::enAttentePrix:
            if (canAssocierPrix_)
                bouton(QStringLiteral("Associer prix et fournisseur"), QColor(0x7B1FA2), "price_change",
                       [this, e] { showAssocierPrixDialog(e); });
            break;
        case S::commandee: {
            if (canImprimerBc_) {
                // With several orders each gets its own print button and its own document;
                // otherwise the one number on the requisition is printed.
                if (e.aDesBonCommandes()) {
                    for (const auto& bc : e.bonCommandes)
                        bouton(QStringLiteral("Imprimer ") + achatQ(bc.numero) + QStringLiteral(" — ") +
                                   achatQ(bc.fournisseurNom),
                               QColor(0x455A64), "print", [this, bc] { imprimerBonCommandeInfo(bc); });
                } else if (e.numeroBonCommande) {
                    bouton(QStringLiteral("Imprimer Bon de Commande"), QColor(0x455A64), "print",
                           [this, e] { imprimerBonCommande(e); });
                }
            }
            // An ordered requisition may still have lines without an order. They go through the
            // same pricing dialog as the first time; charges are left out because they are priced
            // all together.
            const auto restantes = e.lignesNonCommandees();
            if (canAssocierPrix_ && e.type == TypeExpressionBesoin::articles && !restantes.empty())
                bouton(QStringLiteral("Ajouter un BC (") + QString::number(restantes.size()) +
                           QStringLiteral(" ligne(s) restante(s))"),
                       QColor(0x7B1FA2), "add", [this, e] { showAssocierPrixDialog(e); });
            if (canPasserCommande_)
                bouton(QStringLiteral("Passer en attente de livraison"), kAchVert, "local_shipping",
                       [this, e] { passerEnAttenteLivraison(e); });
            break;
        }
        case S::enAttenteLivraison: {
            QString t = QStringLiteral("En attente de livraison");
            if (e.dateReceptionPrevue) t += QStringLiteral(" prévue le ") + achatJourHeure(*e.dateReceptionPrevue);
            v->addWidget(achatBandeau(t, kAchVert, "deliveryBanner"));
            if (canImprimerBc_) {
                if (e.aDesBonCommandes()) {
                    for (const auto& bc : e.bonCommandes)
                        bouton(QStringLiteral("Réimprimer ") + achatQ(bc.numero) + QStringLiteral(" — ") +
                                   achatQ(bc.fournisseurNom),
                               QColor(0x455A64), "print", [this, bc] { imprimerBonCommandeInfo(bc); });
                } else if (e.numeroBonCommande) {
                    bouton(QStringLiteral("Réimprimer le BC"), QColor(0x455A64), "print", [this, e] { imprimerBonCommande(e); });
                }
            }
            break;
        }
        case S::partiellementLivree:
            v->addWidget(achatBandeau(QStringLiteral("Partiellement livrée - ") + recap, kAchAmbre, "partialBanner"));
            v->addWidget(achTexte(QStringLiteral("La facturation sera disponible une fois la livraison complete"),
                                  "invoiceLaterNote", QStringLiteral("color: #EF6C00;")));
            break;
        case S::livree:
            v->addWidget(achatBandeau(QStringLiteral("Commande entièrement livrée - ") + recap, kAchVert, "deliveredBanner"));
            // One invoice per reception is expected. With 2 receptions and 1 invoice the button
            // stays, with 2 invoices the banner replaces it. The test for more than 0 matters when
            // there is no reception: 0 >= 0 alone would report an invoice that does not exist.
            if (factures > 0 && factures >= static_cast<std::int64_t>(e.receptions.size())) {
                v->addWidget(achatBandeau(AppTheme::iconText("receipt") + QStringLiteral(" ✔ ") +
                                              (factures < 2 ? QStringLiteral("Facture fournisseur déjà enregistrée")
                                                            : QString::number(factures) +
                                                                  QStringLiteral(" factures fournisseur enregistrées")),
                                          kAchIndigo, "invoiceRecorded"));
            } else if (canEnregistrerFacture_) {
                bouton(QStringLiteral("Enregistrer facture fournisseur"), kAchIndigo, "receipt_long",
                       [this, e] { showEnregistrerFactureDialog(e); });
            }
            break;
        case S::brouillon:
        case S::confirme: break;
    }
}

// --- actions ---------------------------------------------------------------------------------------

void AchatScreen::prendreEnCharge(const ExpressionBesoin& e) {
    // Refusing the question leaves everything unchanged; nothing has been sent at this point.
    if (!services_.confirmer(this, QStringLiteral("Prendre en charge"),
                             QStringLiteral("Prendre en charge la demande ") + achatQ(e.numero) +
                                 QStringLiteral(" ?\n\nElle passera en attente de prix."),
                             QStringLiteral("Annuler"), QStringLiteral("Prendre en charge"), kAchBleu))
        return;
    // The worker gets copies of what it needs and not the desk, which may be closed before the
    // answer arrives.
    auto* expressions = services_.expressions;
    auto enAttente = enAttente_;
    const std::string id = e.id;
    lancer([expressions, enAttente, id](QPointer<AchatScreen> moi) -> std::function<void()> {
        ExpressionBesoin maj;
        // The key names the action and the requisition; the second argument would hold the values
        // sent, and this step has none. maj is filled by the inner call, which executer runs
        // before it returns, and is then copied into the closure.
        enAttente->executer("prendreEnCharge:" + id, {}, [&] { maj = expressions->passerEnAttentePrix(id); });
        return [moi, id, maj] {
            if (!moi) return;
            moi->afficher(QStringLiteral("Demande prise en charge - En attente de prix"), achInfo);
            moi->reloadAndSelect(id, maj);
        };
    });
}

// Two results in one step: the requisition changes status and an invoice is created from it. The
// invoice may fail on its own, in which case the change of status still stands.
void AchatScreen::passerEnAttenteLivraison(const ExpressionBesoin& e) {
    if (!services_.confirmer(this, QStringLiteral("Confirmer"), QStringLiteral("Passer cette commande en attente de livraison ?"),
                             QStringLiteral("Annuler"), QStringLiteral("Confirmer"), kAchVert))
        return;
    auto actions = actions_;
    auto enAttente = enAttente_;
    const std::string id = e.id;
    lancer([actions, enAttente, id](QPointer<AchatScreen> moi) -> std::function<void()> {
        AttenteLivraison r;
        enAttente->executer("attenteLivraison:" + id, {}, [&] { r = actions->passerEnAttenteLivraison(id); });
        return [moi, id, r] {
            if (!moi) return;
            // Without an invoice the message is a warning and not a failure, because the
            // requisition did move on; the reload that follows is the same in both cases.
            if (r.facture)
                moi->afficher(QStringLiteral("Commande en attente de livraison — facture créée"), achSucces);
            else
                moi->afficher(QStringLiteral("Commande en attente de livraison — facture non créée : ") +
                                  QString::fromUtf8(r.erreurFacture),
                              achAlerte);
            moi->reloadAndSelect(id, r.expression);
        };
    });
}

void AchatScreen::supprimerBonCommande(const ExpressionBesoin& e, const BonCommandeInfo& bc) {
    if (!services_.confirmer(this, QStringLiteral("Supprimer le Bon de Commande"),
                             QStringLiteral("Voulez-vous vraiment supprimer le BC ") + achatQ(bc.numero) +
                                 QStringLiteral(" de ") + achatQ(bc.fournisseurNom) +
                                 QStringLiteral(" ?\n\nLes articles seront de nouveau disponibles pour être associés à un nouveau BC."),
                             QStringLiteral("Annuler"), QStringLiteral("Supprimer"), kAchRouge))
        return;
    auto* expressions = services_.expressions;
    auto enAttente = enAttente_;
    const std::string id = e.id, numero = bc.numero;
    lancer([expressions, enAttente, id, numero](QPointer<AchatScreen> moi) -> std::function<void()> {
        ExpressionBesoin maj;
        // The key holds the order number besides the requisition id, since one requisition can
        // have several orders and deleting a second one is a different operation.
        enAttente->executer("supprimerBonCommande:" + id + "/" + numero, {},
                            [&] { maj = expressions->supprimerBonCommande(numero, id); });
        return [moi, numero, maj] {
            if (!moi) return;
            moi->afficher(QStringLiteral("BC ") + achatQ(numero) + QStringLiteral(" supprimé"), achInfo);
            // The returned requisition is shown at once and the list catches up with a silent
            // reload, so the loading page does not flash after a deletion.
            moi->select(maj);
            moi->loadData(true);
        };
    });
}

void AchatScreen::avecFournisseurs(
    const ExpressionBesoin& e,
    std::function<void(const ExpressionBesoin&, const std::vector<fournisseurs::Fournisseur>&)> ouvrir) {
    // The suppliers come from the server on a client machine: read on a
    // worker, the dialog opened on the main thread once they are here.
    auto lire = services_.fournisseursActifs;
    QPointer<AchatScreen> moi(this);
    // e is copied into the worker's function, because the caller's reference need not last until
    // the suppliers have been read. If reading them fails, ouvrir is not called and the error is
    // shown.
    press_->run(
        [lire, moi, e, ouvrir = std::move(ouvrir)]() -> std::function<void()> {
            auto fournisseurs = lire();
            return [moi, e, ouvrir, fournisseurs = std::move(fournisseurs)] {
                if (moi) ouvrir(e, fournisseurs);
            };
        },
        [moi](const QString& erreur) {
            if (moi) moi->afficher(QStringLiteral("Erreur: ") + erreur, achEchec);
        });
}

// Entry point for both kinds of requisition: charges go to their own dialog, articles are priced
// here. It serves the first order as well as the following ones, each covering the lines chosen in
// the dialog.
void AchatScreen::showAssocierPrixDialog(const ExpressionBesoin& e) {
    if (e.type == TypeExpressionBesoin::charges) {
        showAssocierPrixChargesDialog(e);
        return;
    }
    if (e.lignesNonCommandees().empty()) {
        afficher(QStringLiteral("Toutes les lignes ont déjà un bon de commande."), achInfo);
        return;
    }
    QPointer<AchatScreen> moi(this);
    avecFournisseurs(e, [moi](const ExpressionBesoin& e, const std::vector<fournisseurs::Fournisseur>& fournisseurs) {
        AssocierPrixDialog dialog(e, fournisseurs, moi->services_.nouveauFournisseur, moi);
        const int reponse = moi->services_.executer(dialog);
        // The dialog runs its own event loop, during which the desk can be closed, so moi is
        // tested again before anything of it is used.
        if (!moi || reponse != QDialog::Accepted) return;
        const auto r = dialog.resultat();
        AssociationPrix choix{.fournisseurId = r.fournisseur.id, .dateReceptionPrevue = r.dateReceptionPrevue};
        // The lines come from the dialog's result, already limited to the chosen articles; the
        // others stay without an order and are offered again later.
        for (const auto& l : r.lignes) choix.prix[l.articleId] = l.prixUnitaire.value_or(0);
        auto actions = moi->actions_;
        auto enAttente = moi->enAttente_;
        const std::string id = e.id;
        moi->lancer([actions, enAttente, id, choix](QPointer<AchatScreen> moi) -> std::function<void()> {
            ExpressionBesoin maj;
            // The choice travels as JSON beside the key. A second press with a retyped price thus
            // carries other values under the same key, the case lancer reports as already applied.
            enAttente->executer("prix:" + id, json::dumpCompact(choix.toJson()),
                                [&] { maj = actions->associerPrix(id, choix); });
            return [moi, id, maj] {
                if (!moi) return;
                // The order just created is taken to be the last in the returned requisition; the
                // empty test avoids calling back() on an empty list.
                moi->afficher(QStringLiteral("BC créé : ") +
                                  achatQ(maj.bonCommandes.empty() ? std::string() : maj.bonCommandes.back().numero),
                              achSucces);
                // Runs after the reload, so the remaining lines are counted on the stored
                // requisition. With 5 lines and 3 ordered it asks about 2; a yes opens the dialog
                // again, and this goes on until no line is left or the user declines.
                moi->reloadAndSelect(id, maj, [moi] {
                    if (!moi || !moi->selected_) return;
                    const auto restantes = moi->selected_->lignesNonCommandees();
                    if (restantes.empty()) return;
                    const bool encore = moi->services_.confirmer(
                        moi, QStringLiteral("Lignes restantes"),
                        QString::number(restantes.size()) +
                            QStringLiteral(" article(s) n'ont pas encore de BC.\nVoulez-vous créer un autre bon de commande ?"),
                        QStringLiteral("Non"), QStringLiteral("Créer un autre BC"), QColor(0x7B1FA2));
                    // The question ran an event loop too, so the desk and the selection are tested
                    // once more.
                    if (encore && moi && moi->selected_) moi->showAssocierPrixDialog(*moi->selected_);
                });
            };
        });
    });
}

// Unlike articles, all charge lines are priced at once and no second round is offered. The
// supplier is optional and there is no delivery date to give.
void AchatScreen::showAssocierPrixChargesDialog(const ExpressionBesoin& e) {
    if (e.lignesCharges.empty()) {
        afficher(QStringLiteral("Aucune charge à traiter."), achInfo);
        return;
    }
    QPointer<AchatScreen> moi(this);
    avecFournisseurs(e, [moi](const ExpressionBesoin& e, const std::vector<fournisseurs::Fournisseur>& fournisseurs) {
        AssocierPrixChargesDialog dialog(e, fournisseurs, moi);
        const int reponse = moi->services_.executer(dialog);
        if (!moi || reponse != QDialog::Accepted) return;
        AssociationPrix choix;
        // Without a chosen supplier fournisseurId keeps its default value, and the prices are
        // still sent.
        if (const auto& f = dialog.recherche()->choisi()) choix.fournisseurId = f->id;
        for (const auto& l : dialog.lignes()) choix.prix[l.id] = l.prixUnitaire.value_or(0);
        auto actions = moi->actions_;
        auto enAttente = moi->enAttente_;
        const std::string id = e.id;
        moi->lancer([actions, enAttente, id, choix](QPointer<AchatScreen> moi) -> std::function<void()> {
            ExpressionBesoin maj;
            enAttente->executer("prix:" + id, json::dumpCompact(choix.toJson()),
                                [&] { maj = actions->associerPrixCharges(id, choix); });
            return [moi, id, maj] {
                if (!moi) return;
                moi->afficher(QStringLiteral("Prix associés — demande en statut Commandée"), achSucces);
                moi->reloadAndSelect(id, maj);
            };
        });
    });
}

// Opens its dialog directly, with no suppliers to read first. It is reached from a delivered
// requisition that has fewer invoices than receptions.
void AchatScreen::showEnregistrerFactureDialog(const ExpressionBesoin& e) {
    EnregistrerFactureDialog dialog(e, this);
    QPointer<AchatScreen> moi(this);
    const int reponse = services_.executer(dialog);
    if (!moi || reponse != QDialog::Accepted) return;
    auto actions = actions_;
    auto enAttente = enAttente_;
    // Read out now, because the dialog lives in this function and is gone by the time the worker
    // runs.
    const auto numeroFacture = dialog.numeroFacture();
    const auto dateFacture = dialog.dateFacture();
    lancer([actions, enAttente, e, numeroFacture, dateFacture](QPointer<AchatScreen> moi) -> std::function<void()> {
        facturation::Facture f;
        enAttente->executer("facture:" + e.id, numeroFacture,
                            [&] { f = actions->enregistrerFactureFournisseur(e.id, numeroFacture, dateFacture); });
        return [moi, e, numero = f.numero] {
            if (!moi) return;
            moi->afficher(QStringLiteral("Facture ") + achatQ(numero) + QStringLiteral(" créée avec succès"), achInfo);
            // The operation returns an invoice and not a requisition, so the copy from before the
            // action serves as fallback.
            moi->reloadAndSelect(e.id, e);
        };
    });
}

// travail runs on the worker and must not touch the desk there: it gets moi only to pass it into
// the closure it returns, which runs on the main thread and tests it first. An exception from
// travail becomes an error message, and the returned closure then never exists.
void AchatScreen::lancer(std::function<std::function<void()>(QPointer<AchatScreen>)> travail) {
    // Each action is a round trip on a client machine: on a worker, one at
    // a time, the desk saying it is busy.
    QPointer<AchatScreen> moi(this);
    press_->run(
        [travail = std::move(travail), moi]() -> std::function<void()> {
            // This case is caught here, ahead of the general error handler, because it needs a
            // reload besides the message: the stored values differ from those just typed.
            try {
                return travail(moi);
            } catch (const LanOperationAppliedOtherwise& e) {
                // Made by an earlier press with its first values (a price
                // retyped since): said, and the desk reloads what is stored.
                return [moi, raison = QString::fromUtf8(e.what())] {
                    if (!moi) return;
                    moi->afficher(QStringLiteral("Erreur: ") + raison, achEchec);
                    moi->loadData(true);
                };
            }
        },
                [moi](const QString& erreur) {
                    if (moi) moi->afficher(QStringLiteral("Erreur: ") + erreur, achEchec);
                },
                QStringLiteral("Enregistrement en cours..."));
}

// --- printing and e-mail -------------------------------------------------------------------------

void AchatScreen::preview(const QString& titre, const QString& sousTitre, const std::string& pdf,
                          const std::string& numero, const std::string& document, bool emailPossible,
                          const QString& fournisseurNom, std::function<void()> envoyer) {
    QPointer<AchatScreen> moi(this);
    // The button's text decides whether it exists. It stays empty, and the button absent, unless
    // the order has an address and the user may send orders.
    BonCommandePreviewDialog::Options o{
        .titre = titre,
        .sousTitre = sousTitre,
        .pdf = pdf,
        .envoyer = emailPossible && canEnvoyerBc_ ? QStringLiteral("Envoyer à ") + fournisseurNom : QString(),
        .onEnvoyer = std::move(envoyer),
        .onImprimer = {}};
    BonCommandePreviewDialog dialog(std::move(o), this);
    QPointer<BonCommandePreviewDialog> d(&dialog);
    // Errors are caught inside the handler, since an exception must not escape from a slot into
    // Qt's event loop. The dialog stays open after printing, so this can run several times with
    // the same document.
    auto imprimer = [moi, d, pdf, numero, document] {
        if (!moi) return;
        // Declared outside the call because achImpression returns a pointer into it; it has to
        // live until printing has finished.
        std::optional<parametres::ParametresGeneraux> g;
        try {
            moi->services_.imprimer(d ? static_cast<QWidget*>(d) : static_cast<QWidget*>(moi), "Bon de commande " + numero, achImpression(g),
                                    document, pdf);
        } catch (const std::exception& x) {
            moi->afficher(QStringLiteral("Erreur impression: ") + QString::fromUtf8(x.what()), achEchec);
        }
    };
    // Connected after construction and not through onImprimer, because the handler needs the
    // dialog as the window to print from. The button is found by its object name, so renaming it
    // in the dialog would leave printing without effect.
    connect(dialog.findChild<QPushButton*>(QStringLiteral("previewPrint")), &QPushButton::clicked, &dialog, imprimer);
    services_.executer(dialog);
}

void AchatScreen::imprimerBonCommandeInfo(const BonCommandeInfo& bc) {
    std::string pdf;
    try {
        // The document is built before the preview opens; if that fails, the message is shown and
        // no empty preview appears.
        pdf = actions_->bonCommandePdf(bc);
    } catch (const std::exception& x) {
        afficher(QStringLiteral("Erreur impression: ") + QString::fromUtf8(x.what()), achEchec);
        return;
    }
    QPointer<AchatScreen> moi(this);
    preview(QStringLiteral("Aperçu - ") + achatQ(bc.numero), achatQ(bc.fournisseurNom), pdf, bc.numero, bc.numero,
            bc.fournisseurEmail && !bc.fournisseurEmail->empty(), achatQ(bc.fournisseurNom), [moi, bc] {
                if (moi) moi->envoyerBcParEmailInfo(bc);
            });
}

void AchatScreen::imprimerBonCommande(const ExpressionBesoin& e) {
    std::string pdf;
    try {
        pdf = actions_->bonCommandePdf(e);
    } catch (const std::exception& x) {
        afficher(QStringLiteral("Erreur impression: ") + QString::fromUtf8(x.what()), achEchec);
        return;
    }
    // For a requisition that carries its order number itself. The document name gets the prefix
    // "BC_", so number 0012 gives "BC_0012", whereas a listed order uses its own number unchanged.
    const std::string numero = e.numeroBonCommande.value_or("");
    QPointer<AchatScreen> moi(this);
    preview(QStringLiteral("Aperçu - BC ") + achatQ(numero), {}, pdf, numero, "BC_" + numero,
            e.fournisseurEmail && !e.fournisseurEmail->empty(), achatQ(e.fournisseurNom.value_or("")), [moi, e] {
                if (moi) moi->envoyerBcParEmail(e);
            });
}

// The sending does not go through press_, so the desk stays usable meanwhile. It can end in three
// ways: sent, refused with a message in the result, or an exception, which gets its own wording.
// adresse serves the success message only.
void AchatScreen::rapporterEnvoi(std::function<EmailResult()> envoi, const std::string& adresse) {
    QPointer<AchatScreen> moi(this);
    // A load runner of its own for this send: a later send never drops its answer.
    ventes::LatestLoad(this).start(
        [envoi = std::move(envoi), moi, adresse]() -> std::function<void()> {
            const EmailResult r = envoi();
            return [moi, r, adresse] {
                if (!moi) return;
                if (r.success)
                    moi->afficher(QStringLiteral("BC envoyé à ") + achatQ(adresse), achSucces);
                else
                    moi->afficher(QStringLiteral("Erreur: ") + achatQ(r.message), achEchec);
            };
        },
        [moi](const QString& erreur) {
            if (moi) moi->afficher(QStringLiteral("Erreur envoi email: ") + erreur, achEchec);
        });
}

void AchatScreen::envoyerBcParEmailInfo(const BonCommandeInfo& bc) {
    // Actions and order are copied for the worker, which may still be sending when the preview or
    // the desk is closed.
    auto actions = actions_;
    rapporterEnvoi([actions, bc] { return actions->envoyerBonCommande(bc); }, bc.fournisseurEmail.value_or(""));
}

void AchatScreen::envoyerBcParEmail(const ExpressionBesoin& e) {
    auto actions = actions_;
    rapporterEnvoi([actions, e] { return actions->envoyerBonCommande(e); }, e.fournisseurEmail.value_or(""));
}

// Previews and prints an order for other screens; it uses no member of a desk, and its messages go
// to context. The preview has no e-mail button, as envoyer is left empty.
void AchatScreen::imprimerBc(QWidget* context, const BonCommandeInfo& bc, AchatScreenServices services) {
    const AchatScreenServices s = services.resolved();
    // Built with just the two services this path uses. A local object is enough here, since the
    // document is made at once and no worker shares it.
    AchatActionsService actions(AchatActionsService::Options{.pdf = s.pdf, .utilisateur = s.utilisateur});
    std::string pdf;
    try {
        pdf = actions.bonCommandePdf(bc);
    } catch (const std::exception& x) {
        showMessage(context, QStringLiteral("Erreur impression : ") + QString::fromUtf8(x.what()), MessageKind::failure);
        return;
    }
    QPointer<QWidget> ctx(context);
    BonCommandePreviewDialog dialog(
        BonCommandePreviewDialog::Options{.titre = achatQ(bc.numero) + QStringLiteral(" — ") + achatQ(bc.fournisseurNom),
                                          .pdf = pdf},
        context);
    QPointer<BonCommandePreviewDialog> d(&dialog);
    // The handler keeps its own copy of the resolved services and the document. It prints from the
    // dialog while that exists and otherwise from context, which is tracked by a QPointer because
    // it can disappear while the dialog is open.
    QObject::connect(dialog.findChild<QPushButton*>(QStringLiteral("previewPrint")), &QPushButton::clicked, &dialog,
                     [s, ctx, d, pdf, numero = bc.numero] {
                         std::optional<parametres::ParametresGeneraux> g;
                         try {
                             s.imprimer(d ? static_cast<QWidget*>(d) : ctx.data(), "Bon de commande " + numero,
                                        achImpression(g), numero, pdf);
                         } catch (const std::exception& x) {
                             if (ctx)
                                 showMessage(ctx, QStringLiteral("Erreur impression : ") + QString::fromUtf8(x.what()),
                                             MessageKind::failure);
                         }
                     });
    s.executer(dialog);
}

}  // namespace tavrin::achats
