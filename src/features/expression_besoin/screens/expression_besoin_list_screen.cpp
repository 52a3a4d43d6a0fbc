/*
 * Shows requisitions as a list of cards split into two tabs by kind, with search, a status filter,
 * per-status counts and actions on each card. A load replaces the full set and the counts,
 * applyFilters derives the displayed rows from them, and refreshView pushes the result into the
 * widgets, so a change of tab, search or filter needs no new load. The delegate paints straight
 * from the model's rows. Closing a form or detail page, validating and deleting lead to a fresh
 * load. Callbacks that may outlive the screen hold a QPointer and check it first.
 */
#include "features/expression_besoin/screens/expression_besoin_list_screen.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_list_parts.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/screen_load.h"
#include "features/expression_besoin/screens/expression_besoin_detail_screen.h"
#include "features/expression_besoin/screens/expression_besoin_form_screen.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::expression_besoin {

namespace {

using S = StatutExpressionBesoin;
const QColor kEblAccentArticles(0x006699), kEblAccentCharges(0x00897B), kEblVert(0x2E7D32), kEblOrange(0xEF6C00);
// Shared by paint, which draws the menu mark in this strip, and by the click handler, which opens
// the menu there. The two must use the same width or the mark and its hit area drift apart.
constexpr int kEblMenuWidth = 40;

QString eblQ(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Holds its own copy of the filtered rows. Only the number is exposed through a role; the delegate
// and the click handler read the whole requisition through at(), so a new card field needs no new
// role.
class ExpressionBesoinListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The swap has to sit between the begin and end reset calls: the view then drops the indexes
    // it held, which could otherwise point past the end of a shorter list.
    void set(std::vector<ExpressionBesoin> v) {
        beginResetModel();
        rows_ = std::move(v);
        endResetModel();
    }
    // Bounds are checked by vector::at, so a row outside the list throws std::out_of_range. A
    // negative row becomes a huge unsigned value in the cast and throws as well.
    const ExpressionBesoin& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) return eblQ(at(index.row()).numero);
        return {};
    }

private:
    std::vector<ExpressionBesoin> rows_;
};

namespace {

// Decides whether the supplier and next delivery line exists. sizeHint and paint both ask this
// function, and eblQuatriemeLigne for the receipts, so the height reserved and the lines drawn
// agree. A partially delivered requisition keeps the line even without a supplier.
bool eblTroisiemeLigne(const ExpressionBesoin& e) { return e.fournisseurNom || e.statut == S::partiellementLivree; }
bool eblQuatriemeLigne(const ExpressionBesoin& e) {
    return (e.statut == S::partiellementLivree || e.statut == S::livree) && !e.receptions.empty();
}

// One requisition card: status tile, number and badge, requester and dates,
// supplier and next delivery, receipts, line count and quantity, menu.
class EblCarteDelegate : public QStyledItemDelegate {
public:
    // The model is borrowed, not owned. The screen gives model and delegate the same parent, the
    // list view, and the delegate must be used with that model because it looks rows up by number.
    EblCarteDelegate(ExpressionBesoinListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& e = model_->at(index.row());
        // Height grows with the optional lines. The base is 74, raised to the minimum of 84, and
        // 12 is added for the gap of 6 above and below the card: 96 in all. One optional line
        // gives 94 + 12 = 106, two give 114 + 12 = 126.
        int h = 16 + 22 + 20 + 16;
        if (eblTroisiemeLigne(e)) h += 20;
        if (eblQuatriemeLigne(e)) h += 20;
        return {option.rect.width(), std::max(h, 84) + 12};
    }

    // Draws from fixed offsets: the text baselines sit at y0 + 15 and y0 + 38, then 20 lower for
    // each optional line, the same step sizeHint adds. Change one and the other must follow.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& e = model_->at(index.row());
        const StatutPresentation st = statutPresentation(e.statut);
        // The painter is shared with the other rows, so the pen, brush, font and antialiasing set
        // here are undone by the restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF carte = QRectF(option.rect).adjusted(12, 6, -12, -6);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 10, 10);
        p->fillPath(chemin, Qt::white);
        QColor bord = st.couleur;
        bord.setAlpha(option.state & QStyle::State_MouseOver ? 160 : 60);
        p->setPen(QPen(bord, 1));
        p->drawPath(chemin);
        const double x0 = carte.left() + 14, y0 = carte.top() + 14;
        QColor teinte = st.couleur;
        teinte.setAlpha(30);
        p->setPen(Qt::NoPen);
        p->setBrush(teinte);
        p->drawRoundedRect(QRectF(x0, y0, 44, 44), 10, 10);
        p->setPen(st.couleur);
        p->setFont(AppTheme::iconFont(24));
        p->drawText(QRectF(x0, y0, 44, 44), Qt::AlignCenter, AppTheme::iconText(st.icone));

        const double xt = x0 + 58;
        // Right limit of the number and its badge, which is also where the block with the line
        // count and quantity starts. It is 150 left of the card's edge: the menu strip plus 110.
        const double droiteTexte = carte.right() - kEblMenuWidth - 110;
        QFont f = AppTheme::textFont(15, QFont::Bold);
        p->setFont(f);
        p->setPen(QColor(0x1A, 0x1A, 0x1A));
        const QFontMetricsF mf(f);
        const QString badge = st.label;
        QFont fb = AppTheme::textFont(11, QFont::DemiBold);
        const double wBadge = QFontMetricsF(fb).horizontalAdvance(badge) + 16;
        // The badge's width is measured first, and the number is cut with an ellipsis to leave
        // room for it. In a row 800 wide starting at 0, the card ends at 788, xt is 84 and
        // droiteTexte 638; a badge of 70 leaves 638 - 84 - 70 - 10 = 474. On a very narrow row the
        // floor of 40 keeps the width from reaching zero or below.
        const double maxNumero = std::max(40.0, droiteTexte - xt - wBadge - 10);
        const QString numero = mf.elidedText(eblQ(e.numero), Qt::ElideRight, maxNumero);
        p->drawText(QPointF(xt, y0 + 15), numero);
        // Placed after the number as drawn, hence measured on the elided text and not on the full
        // one.
        const QRectF rBadge(xt + mf.horizontalAdvance(numero) + 10, y0, wBadge, 20);
        p->setPen(Qt::NoPen);
        p->setBrush(teinte);
        p->drawRoundedRect(rBadge, 10, 10);
        p->setFont(fb);
        p->setPen(st.couleur);
        p->drawText(rBadge, Qt::AlignCenter, badge);

        QFont n = AppTheme::textFont(12);
        p->setFont(n);
        double y = y0 + 38;
        p->setPen(QColor(0x6B, 0x6B, 0x6B));
        QString l2 = eblQ(e.demandeurNom) + QStringLiteral("   ·   ") + ebJour(e.dateCreation);
        p->drawText(QPointF(xt, y), l2);
        if (e.dateValidation) {
            p->setPen(kEblVert);
            p->drawText(QPointF(xt + QFontMetricsF(n).horizontalAdvance(l2) + 12, y),
                        QStringLiteral("Validé ") + ebJour(*e.dateValidation));
        }
        if (eblTroisiemeLigne(e)) {
            y += 20;
            // x moves past the supplier's name only when there is one, so the next delivery starts
            // at the text margin on a card without a supplier.
            double x = xt;
            if (e.fournisseurNom) {
                p->setPen(QColor(0x44, 0x44, 0x44));
                p->drawText(QPointF(x, y), eblQ(*e.fournisseurNom));
                x += QFontMetricsF(n).horizontalAdvance(eblQ(*e.fournisseurNom)) + 12;
            }
            if (e.statut == S::partiellementLivree && e.prochaineLivraisonPrevue) {
                p->setPen(kEblOrange);
                p->drawText(QPointF(x, y), QStringLiteral("Prochaine livraison : ") + ebJour(*e.prochaineLivraisonPrevue));
            }
        }
        if (eblQuatriemeLigne(e)) {
            y += 20;
            p->setPen(st.couleur);
            p->drawText(QPointF(xt, y), QString::number(e.receptions.size()) + QStringLiteral(" réception(s) effectuée(s)"));
        }
        // Right: lines and quantity, then the menu mark.
        const std::int64_t nl = e.nombreLignes();
        // Both texts share this rectangle, one aligned to its top and the other to its bottom.
        // Being 104 wide, it ends 6 short of the menu strip.
        const QRectF droite(carte.right() - kEblMenuWidth - 110, y0, 104, 40);
        p->setFont(AppTheme::textFont(13, QFont::DemiBold));
        p->setPen(QColor(0x1A, 0x1A, 0x1A));
        // The plural starts at two, as French has it: 0 article, 1 article, 2 articles.
        p->drawText(droite, Qt::AlignRight | Qt::AlignTop,
                    QString::number(nl) + QStringLiteral(" article") + (nl >= 2 ? QStringLiteral("s") : QString()));
        p->setFont(n);
        p->setPen(QColor(0x6B, 0x6B, 0x6B));
        p->drawText(droite, Qt::AlignRight | Qt::AlignBottom,
                    QStringLiteral("Qté : ") + QString::fromStdString(formatInput(e.quantiteTotale(), 3)));
        p->setFont(AppTheme::iconFont(22));
        p->drawText(QRectF(carte.right() - kEblMenuWidth, carte.top(), kEblMenuWidth - 6, carte.height()),
                    Qt::AlignCenter, AppTheme::iconText("more_vert"));
        p->restore();
    }

private:
    ExpressionBesoinListModel* model_;
};

// Builds a chip from one status colour: full strength for the text, and the same colour at alpha
// 28 of 255 behind it. A chip that is not expanded gets a minimum width instead, since it no
// longer stretches with the bar.
QString eblChipStyle(const QColor& c, bool expanded) {
    QColor t = c;
    t.setAlpha(28);
    return QString("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 8px; padding: 6px 10px; font-weight: 600; %6 }")
        .arg(c.name())
        .arg(t.red())
        .arg(t.green())
        .arg(t.blue())
        .arg(t.alpha())
        .arg(expanded ? "" : "min-width: 90px;");
}

}  // namespace

// Builds the widgets once; their texts, colours and visibility are mostly left to refreshView. The
// order at the end matters: permissions are read before the first refresh, which uses them to show
// or hide the creation button, and every widget exists before refreshView touches it.
ExpressionBesoinListScreen::ExpressionBesoinListScreen(ExpressionBesoinScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services.resolved()), load_(new ventes::LatestLoad(this)) {
    setObjectName("expressionBesoinListScreen");
    setStyleSheet("QWidget#expressionBesoinListScreen { background: #F4F6FA; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // Header.
    QVBoxLayout* ev = nullptr;
    QFrame* entete = cardListHeadBand(QStringLiteral("eblHeader"), &ev);
    row1_ = new QHBoxLayout;
    row2_ = new QHBoxLayout;
    row1_->addWidget(cardListIcon("assignment", 24, QStringLiteral("#006699")));
    title_ = cardListTitle();
    title_->setMinimumWidth(60);
    row1_->addWidget(title_);
    totalBadge_ = new QLabel(QStringLiteral("0"));
    totalBadge_->setObjectName("totalBadge");
    totalBadge_->setStyleSheet("background: #006699; color: white; border-radius: 10px; padding: 2px 9px; font-weight: 700;");
    row1_->addWidget(totalBadge_);
    searchBox_ = new QWidget;
    auto* sb = new QHBoxLayout(searchBox_);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->setSpacing(0);
    searchField_ = cardListSearch();
    sb->addWidget(searchField_, 1);
    clearSearch_ = new QToolButton;
    clearSearch_->setObjectName("clearSearch");
    clearSearch_->setText(QStringLiteral("✕"));
    clearSearch_->setAutoRaise(true);
    clearSearch_->setVisible(false);
    sb->addWidget(clearSearch_);
    // Typing and the clear button both arrive here: clearing the field emits textChanged with an
    // empty string, so the button needs no filtering code of its own.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearchText(t); });
    connect(clearSearch_, &QToolButton::clicked, this, [this] { searchField_->clear(); });
    row1_->addWidget(searchBox_, 2);
    auto* actualiser = cardListRefresh(QStringLiteral("Actualiser"));
    connect(actualiser, &QToolButton::clicked, this, [this] { loadData(false); });
    row1_->addWidget(actualiser);
    ev->addLayout(row1_);
    ev->addLayout(row2_);
    racine->addWidget(entete);

    // Tabs.
    auto* barreOnglets = new QFrame;
    barreOnglets->setStyleSheet("QFrame { background: white; }");
    auto* bo = new QHBoxLayout(barreOnglets);
    bo->setContentsMargins(16, 0, 16, 0);
    const TypeExpressionBesoin kinds[2] = {TypeExpressionBesoin::articles, TypeExpressionBesoin::charges};
    for (int i = 0; i < 2; ++i) {
        tabs_[i] = new QPushButton;
        tabs_[i]->setObjectName(i == 0 ? "tabArticles" : "tabCharges");
        tabs_[i]->setFlat(true);
        tabs_[i]->setCursor(Qt::PointingHandCursor);
        const TypeExpressionBesoin k = kinds[i];
        connect(tabs_[i], &QPushButton::clicked, this, [this, k] { selectKind(k); });
        bo->addWidget(tabs_[i], 1);
    }
    racine->addWidget(barreOnglets);

    // Statistics bar.
    statsBar_ = new QWidget;
    auto* sbl = new QHBoxLayout(statsBar_);
    sbl->setContentsMargins(16, 10, 16, 4);
    // The labels are created empty. refreshView fills them by position from its table of seven
    // chips, so the two counts must stay equal.
    for (int i = 0; i < 7; ++i) {
        auto* chip = new QLabel;
        statChips_.push_back(chip);
        sbl->addWidget(chip, 1);
    }
    auto* statsScroll = new QScrollArea;
    statsScroll->setObjectName("statsBar");
    statsScroll->setWidget(statsBar_);
    statsScroll->setWidgetResizable(true);
    statsScroll->setFrameShape(QFrame::NoFrame);
    statsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    statsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statsScroll->setFixedHeight(58);
    statsScroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    racine->addWidget(statsScroll);

    // Toolbar.
    auto* outils = new QHBoxLayout;
    outils->setContentsMargins(16, 4, 16, 4);
    resultCount_ = new QLabel;
    resultCount_->setObjectName("resultCount");
    resultCount_->setStyleSheet("color: #555; font-weight: 600;");
    outils->addWidget(resultCount_);
    outils->addStretch();
    filterChip_ = new QPushButton;
    filterChip_->setObjectName("filterChip");
    filterChip_->setVisible(false);
    connect(filterChip_, &QPushButton::clicked, this, [this] { setStatusFilter(std::nullopt); });
    outils->addWidget(filterChip_);
    auto* filtreIcone = new QLabel(AppTheme::iconText("filter_list"));
    filtreIcone->setFont(AppTheme::iconFont(20));
    outils->addWidget(filtreIcone);
    statusFilter_ = new QComboBox;
    statusFilter_->setObjectName("statusFilter");
    // -1 stands for no filter. The entries after it carry their status as an integer, which the
    // handler casts back.
    statusFilter_->addItem(QStringLiteral("Tous les statuts"), -1);
    for (S s : enumValues<S>()) {
        const auto st = statutPresentation(s);
        addStatusFilterEntry(statusFilter_, st.label, st.couleur, static_cast<int>(s));
    }
    // activated fires on a user's choice only. refreshView sets the index from code, and with
    // currentIndexChanged that would call setStatusFilter again from inside the refresh.
    connect(statusFilter_, &QComboBox::activated, this, [this](int i) {
        // not typed: a list item's own status
        const int v = statusFilter_->itemData(i).toInt();
        setStatusFilter(v < 0 ? std::nullopt : std::optional<S>(static_cast<S>(v)));
    });
    outils->addWidget(statusFilter_);
    racine->addLayout(outils);

    // Body.
    body_ = new QStackedWidget;
    // The order in which pages are added is what refreshView relies on: 0 is loading, 1 is empty,
    // 2 is the list.
    body_->addWidget(loadingPage());
    auto* vide = new QWidget;
    auto* vv = new QVBoxLayout(vide);
    vv->addStretch();
    vv->addWidget(cardListEmptyIcon("inbox"), 0, Qt::AlignHCenter);
    emptyTitle_ = new QLabel;
    emptyTitle_->setObjectName("emptyTitle");
    emptyTitle_->setStyleSheet("font-size: 16px; font-weight: 600;");
    vv->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    emptySubtitle_ = new QLabel;
    emptySubtitle_->setObjectName("emptySubtitle");
    emptySubtitle_->setStyleSheet("color: #8A8A8A;");
    vv->addWidget(emptySubtitle_, 0, Qt::AlignHCenter);
    vv->addStretch();
    body_->addWidget(vide);
    list_ = cardListView(QStringLiteral("expressionsList"));
    list_->setMouseTracking(true);
    model_ = new ExpressionBesoinListModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new EblCarteDelegate(model_, list_));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (!i.isValid()) return;
        // A copy, not a reference: the menu and the confirmation run while events are still
        // handled, and a refresh in that time can replace the model's rows.
        const ExpressionBesoin e = model_->at(i.row());
        // The clicked signal carries no position, so the cursor is read and mapped to the
        // viewport, the coordinates visualRect uses.
        const QPoint pos = list_->viewport()->mapFromGlobal(QCursor::pos());
        const QRect r = list_->visualRect(i);
        // The 12 is the card's side margin in paint. For a row whose right() is 399, the menu
        // opens from x = 347 on; a click further left opens the detail page.
        if (pos.x() >= r.right() - 12 - kEblMenuWidth && r.contains(pos)) {
            QMenu menu(this);
            for (const QString& k : menuKeys(e)) {
                // Looked up with at(), which throws on an unknown key: any key added to menuKeys
                // needs its label here and its branch in handleMenuAction.
                static const std::map<QString, QString> labels = {{"view", QStringLiteral("Voir le détail")},
                                                                  {"edit", QStringLiteral("Modifier")},
                                                                  {"validate", QStringLiteral("Valider")},
                                                                  {"delete", QStringLiteral("Supprimer")}};
                QAction* a = menu.addAction(labels.at(k));
                a->setData(k);
            }
            // exec returns null when the menu is dismissed, and nothing is done then. The click is
            // used up either way, so the detail page does not open behind it.
            if (QAction* choisi = menu.exec(QCursor::pos())) handleMenuAction(choisi->data().toString(), e);
            return;
        }
        openDetail(e);
    });
    body_->addWidget(list_);
    racine->addWidget(body_, 1);

    // A child of the screen but in no layout, so that it floats over the list. rebuildTerms places
    // it and refreshView raises it above its siblings.
    fab_ = new QPushButton(this);
    fab_->setObjectName("fab");
    fab_->setCursor(Qt::PointingHandCursor);
    connect(fab_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });

    QPointer<ExpressionBesoinListScreen> moi(this);
    // A hidden screen ignores the counter. When it is visible the reload is silent, so the cards
    // stay up instead of giving way to the loading page.
    refresh_ = services_.refreshCounter->listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadData(true);
    });
    terms_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->rebuildTerms();
    });
    loadPermissions();
    rebuildTerms();
    refreshView();
    loadData(false);
}

ExpressionBesoinListScreen::~ExpressionBesoinListScreen() = default;

// Without a user the four flags are left as they are. An administrator gets all of them without a
// look at the single permissions.
void ExpressionBesoinListScreen::loadPermissions() {
    user_ = services_.utilisateur();
    if (!user_) return;
    auto droit = [this](const char* f) { return user_->isAdmin || user_->hasFeaturePermission("expression_besoin", f); };
    mayCreate_ = droit("creer");
    mayModify_ = droit("modifier");
    mayDelete_ = droit("supprimer");
    mayValidate_ = droit("valider");
}

// A load that is not silent switches to the loading page at once; a silent one leaves the current
// cards until the new ones arrive. Both end in the same two callbacks.
void ExpressionBesoinListScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        refreshView();
    }
    // Copied to a local so that the loading function captures the service and not the screen,
    // which may be gone by the time it runs.
    ExpressionBesoinService* service = services_.service;
    QPointer<ExpressionBesoinListScreen> moi(this);
    load_->start(
        [service, moi]() -> std::function<void()> {
            auto all = service->getAll();
            auto stats = service->getStats();
            // The rows and the counts come from two service calls but are stored together in this
            // closure, so no refresh shows new rows beside old counts. loading_ is cleared before
            // applyFilters, whose refresh picks the page from it.
            return [moi, all = std::move(all), stats = std::move(stats)]() mutable {
                if (!moi) return;
                moi->all_ = std::move(all);
                moi->counts_ = std::move(stats);
                moi->loading_ = false;
                moi->applyFilters();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
            moi->loading_ = false;
            moi->refreshView();
        });
}

// Choosing the current tab does nothing. A real change drops the status filter but keeps the
// search text, which then applies to the other kind.
void ExpressionBesoinListScreen::selectKind(TypeExpressionBesoin kind) {
    if (kind == kind_) return;
    kind_ = kind;
    filter_.reset();
    applyFilters();
}

// Serves the field's own signal and calls from code. For the signal the texts already match; for a
// call from code the field is updated with its signals blocked, or textChanged would enter this
// method a second time.
void ExpressionBesoinListScreen::setSearchText(const QString& text) {
    if (searchField_->text() != text) {
        QSignalBlocker b(searchField_);
        searchField_->setText(text);
    }
    search_ = text;
    applyFilters();
}

void ExpressionBesoinListScreen::setStatusFilter(std::optional<StatutExpressionBesoin> statut) {
    filter_ = statut;
    applyFilters();
}

// A key absent from the counts reads as zero.
std::int64_t ExpressionBesoinListScreen::statInt(const std::string& key) const {
    const auto it = counts_.find(key);
    return it == counts_.end() ? 0 : it->second;
}

// Rebuilds shown_ from all_ each time, so loosening a filter brings rows back without a load. The
// tests add up: kind, then text, then status.
void ExpressionBesoinListScreen::applyFilters() {
    const QString q = search_.toLower();
    std::vector<ExpressionBesoin> out;
    for (const auto& e : all_) {
        if (e.type != kind_) continue;
        if (!q.isEmpty()) {
            auto contient = [&](const std::string& s) { return eblQ(s).toLower().contains(q); };
            // One match is enough, among the number, the requester, the article names and the
            // charge labels. Both sides are lowercased, so case does not count.
            bool ok = contient(e.numero) || contient(e.demandeurNom);
            for (const auto& l : e.lignes) ok = ok || contient(l.articleNom);
            for (const auto& l : e.lignesCharges) ok = ok || contient(l.libelle);
            if (!ok) continue;
        }
        if (filter_ && e.statut != *filter_) continue;
        out.push_back(e);
    }
    // Newest first. The sort is stable, so requisitions with the same creation date keep the order
    // the service gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const ExpressionBesoin& a, const ExpressionBesoin& b) { return a.dateCreation > b.dateCreation; });
    shown_ = std::move(out);
    refreshView();
}

// The order of the keys is the order of the menu. Editing and deleting need a draft besides the
// permission; validation asks the requisition itself.
QStringList ExpressionBesoinListScreen::menuKeys(const ExpressionBesoin& e) const {
    QStringList keys{QStringLiteral("view")};
    if (e.statut == S::brouillon && mayModify_) keys << QStringLiteral("edit");
    if (e.peutEtreValide() && mayValidate_) keys << QStringLiteral("validate");
    if (e.statut == S::brouillon && mayDelete_) keys << QStringLiteral("delete");
    return keys;
}

void ExpressionBesoinListScreen::handleMenuAction(const QString& key, const ExpressionBesoin& e) {
    if (key == "view")
        openDetail(e);
    else if (key == "edit")
        openForm(e);
    else if (key == "validate")
        confirmValidation(e);
    else if (key == "delete")
        confirmDelete(e);
}

void ExpressionBesoinListScreen::openForm(const std::optional<ExpressionBesoin>& e) {
    // An existing requisition opens with its own kind, a new one with the kind of the current tab.
    auto* form = e ? new ExpressionBesoinFormScreen(e->id, e->type, services_)
                   : new ExpressionBesoinFormScreen(std::nullopt, kind_, services_);
    QPointer<ExpressionBesoinListScreen> moi(this);
    // Tied to the form's destruction, not to a save, so the list reloads even when the form is
    // closed without changes.
    connect(form, &QObject::destroyed, this, [moi] {
        if (moi) moi->loadData(false);
    });
    ebPousser(this, form);
}

void ExpressionBesoinListScreen::openDetail(const ExpressionBesoin& e) {
    auto* detail = new ExpressionBesoinDetailScreen(e.id, services_);
    QPointer<ExpressionBesoinListScreen> moi(this);
    connect(detail, &QObject::destroyed, this, [moi] {
        if (moi) moi->loadData(false);
    });
    ebPousser(this, detail);
}

void ExpressionBesoinListScreen::confirmValidation(const ExpressionBesoin& e) {
    const QString texte = QStringLiteral("Voulez-vous valider l'expression ") + eblQ(e.numero) +
                          QStringLiteral(" ?\n\nElle deviendra une demande d'achat.");
    if (!services_.confirmer(this, QStringLiteral("Valider l'expression"), texte, QStringLiteral("Valider"), kEblVert))
        return;
    ExpressionBesoinService* service = services_.service;
    // The id is copied because the work must not depend on the reference e, whose requisition may
    // be gone when it runs.
    const std::string id = e.id;
    QPointer<ExpressionBesoinListScreen> moi(this);
    BusyPress::of(this)->run(
        [service, id, moi]() -> std::function<void()> {
            ebActionCle("valider", id, [&] { service->valider(id); });
            // The returned closure is the part that touches the screen. Its reload updates the
            // card, the tab totals and the status counts together.
            return [moi] {
                if (!moi) return;
                showMessage(moi, QStringLiteral("Expression validée — Demande d'achat créée"), MessageKind::success);
                moi->loadData(false);
            };
        },
        [moi](const QString& erreur) {
            if (moi) ebErreur(moi, erreur);
        },
        QStringLiteral("Enregistrement en cours..."));
}

void ExpressionBesoinListScreen::confirmDelete(const ExpressionBesoin& e) {
    const QString texte =
        QStringLiteral("Voulez-vous vraiment supprimer l'expression ") + eblQ(e.numero) + QStringLiteral(" ?");
    if (!services_.confirmer(this, QStringLiteral("Supprimer l'expression"), texte, QStringLiteral("Supprimer"),
                             QColor(0xD32F2F)))
        return;
    const auto u = services_.utilisateur();
    // Read before the work starts and captured by value. Without a user both strings are empty and
    // the deletion is logged with them.
    const std::string userId = u ? u->id : "", userName = u ? u->fullName() : "";
    ExpressionBesoinService* service = services_.service;
    auto* journal = services_.journal;
    const std::string id = e.id, numero = e.numero;
    QPointer<ExpressionBesoinListScreen> moi(this);
    BusyPress::of(this)->run(
        [service, journal, id, numero, userId, userName, moi]() -> std::function<void()> {
            ebActionCle("supprimer", id, [&] {
                // The removal comes first: if it throws, the journal line is never reached.
                service->remove(id);
                // Logged once, when the removal went through.
                journal->logDelete("expressions_besoin", id, userId, userName, numero);
            });
            return [moi] {
                if (!moi) return;
                showMessage(moi, QStringLiteral("Expression supprimée"));
                moi->loadData(false);
            };
        },
        [moi](const QString& erreur) {
            if (moi) ebErreur(moi, erreur);
        },
        QStringLiteral("Suppression en cours..."));
}

void ExpressionBesoinListScreen::rebuildTerms() {
    auto& t = AppTerminologyService::instance();
    title_->setText(eblQ(t.plural("expression_besoin", "Expressions de besoin")));
    fab_->setText(kind_ == TypeExpressionBesoin::charges
                      ? QStringLiteral("+  Nouvelle charge")
                      : QStringLiteral("+  Nouvelle ") + eblQ(t.singularLower("expression_besoin", "expression")));
    // The size must follow the new text before the button is placed, since the position uses its
    // width. With a margin of 24, a button 180 wide on a screen 800 wide goes to x = 596.
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
}

void ExpressionBesoinListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshView();
}

// Brings every widget in line with the current state and may be called at any time, including on
// each resize. It reads the state without changing it, so repeated calls give the same view.
void ExpressionBesoinListScreen::refreshView() {
    const bool mobile = isMobile(this);
    // The search field stands on the first row, or on its own on mobile.
    if (mobile && row2_->indexOf(searchBox_) < 0) {
        row1_->removeWidget(searchBox_);
        row2_->addWidget(searchBox_);
    } else if (!mobile && row1_->indexOf(searchBox_) < 0) {
        row2_->removeWidget(searchBox_);
        row1_->insertWidget(row1_->count() - 1, searchBox_, 2);
    }
    clearSearch_->setVisible(!search_.isEmpty());
    totalBadge_->setText(QString::number(statInt("total")));

    // Counted over all_, so the tab totals do not move with the search or the status filter.
    int parType[2] = {0, 0};
    for (const auto& e : all_) ++parType[e.type == TypeExpressionBesoin::charges ? 1 : 0];
    const QColor accents[2] = {kEblAccentArticles, kEblAccentCharges};
    const char* labels[2] = {"Articles", "Charges"};
    const char* icones[2] = {"checklist", "receipt_long"};
    for (int i = 0; i < 2; ++i) {
        const bool choisi = (i == 1) == (kind_ == TypeExpressionBesoin::charges);
        tabs_[i]->setText(AppTheme::iconText(icones[i]) + QStringLiteral("  ") + QString::fromLatin1(labels[i]) +
                          QStringLiteral("  ") + QString::number(parType[i]));
        tabs_[i]->setStyleSheet(
            QString("QPushButton { border: none; border-bottom: 3px solid %1; padding: 10px; color: %2; font-weight: %3;"
                    " font-family: '%4', '%5'; font-size: 14px; }")
                .arg(choisi ? accents[i].name() : "transparent")
                .arg(choisi ? accents[i].name() : "#7A7F8A")
                .arg(choisi ? 700 : 500)
                .arg(AppTheme::textFontFamily())
                .arg(AppTheme::iconFontFamily()));
    }

    struct Chip {
        const char* label;
        const char* mobile;
        const char* key;
        S statut;
    };
    static const Chip chips[7] = {{"Brouillons", "Brouillons", "brouillons", S::brouillon},
                                  {"Validées", "Validées", "valides", S::valide},
                                  {"Att. prix", "Att. prix", "enAttentePrix", S::enAttentePrix},
                                  {"Commandées", "Commandées", "commandees", S::commandee},
                                  {"Att. livraison", "Att. livr.", "enAttenteLivraison", S::enAttenteLivraison},
                                  {"Part. livrées", "Part. livrées", "partiellementLivrees", S::partiellementLivree},
                                  {"Livrées", "Livrées", "livrees", S::livree}};
    for (int i = 0; i < 7; ++i) {
        const auto st = statutPresentation(chips[i].statut);
        statChips_[i]->setObjectName(QStringLiteral("stat_") + chips[i].key);
        statChips_[i]->setText(QString::number(statInt(chips[i].key)) + QStringLiteral("  ") +
                               QString::fromUtf8(mobile ? chips[i].mobile : chips[i].label));
        statChips_[i]->setStyleSheet(eblChipStyle(st.couleur, !mobile));
        // On mobile the chips keep their own width and the bar scrolls sideways when they do not
        // fit; otherwise they share the width available.
        statChips_[i]->setSizePolicy(mobile ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    const std::size_t n = shown_.size();
    resultCount_->setText(QString::number(n) + QStringLiteral(" résultat") + (n >= 2 ? QStringLiteral("s") : QString()));
    filterChip_->setVisible(filter_.has_value());
    if (filter_) filterChip_->setText(statutPresentation(*filter_).label + QStringLiteral("  ✕"));
    // Entry 0 is the one without a filter, so a status of value 3 selects entry 4. This holds as
    // long as enumValues lists the statuses from 0 upwards without gaps.
    statusFilter_->setCurrentIndex(filter_ ? static_cast<int>(*filter_) + 1 : 0);

    // Tells an empty result caused by the search or the filter from a tab that has nothing to
    // show, which invites the user to create a first requisition.
    const bool recherche = !search_.isEmpty() || filter_;
    emptyTitle_->setText(recherche ? QStringLiteral("Aucun résultat") : QStringLiteral("Aucune expression de besoin"));
    emptySubtitle_->setText(recherche ? QStringLiteral("Essayez d'autres critères de recherche")
                                      : QStringLiteral("Créez votre première expression de besoin"));
    model_->set(shown_);
    body_->setCurrentIndex(loading_ ? 0 : (shown_.empty() ? 1 : 2));

    fab_->setVisible(mayCreate_);
    const QColor accent = kind_ == TypeExpressionBesoin::charges ? kEblAccentCharges : kEblAccentArticles;
    fab_->setStyleSheet(QString("QPushButton#fab { background: %1; color: white; border-radius: 22px; padding: 12px 20px;"
                                " font-weight: 700; font-size: 14px; }")
                            .arg(accent.name()));
    // Called after the style is set, because the padding and font there change the size from which
    // the button's position is worked out.
    rebuildTerms();
    fab_->raise();
}

}  // namespace tavrin::expression_besoin
