/*
 * Shows the prospect directory: totals, search and filters, a list of painted cards, a details
 * sheet, and the ways to add a prospect or convert one to a client. The list itself lives in the
 * prospect service; reload fetches it on a worker and stores it there, and redraw derives
 * everything visible from it and from the filter fields. Each setter therefore just changes its
 * field and calls redraw. Work that can finish after the screen has closed holds a QPointer to it
 * and tests that first.
 */
#include "features/crm/screens/prospect_screen.h"

#include "core/repository/lan_operation_key.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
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

#include "core/currency/app_constants.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/crm/screens/prospect_presentation.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/widgets/add_prospect_dialog.h"
#include "features/crm/widgets/crm_screen_parts.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::crm {

namespace {

QString prosScrCurrency() { return QString::fromStdString(AppConstants::currencySymbol); }

// The first entry stands for no filter. The others must equal the texts of prospectStatutLabel
// letter for letter, since prospectMatches compares the strings.
const QStringList& prosScrStatusLabels() {
    static const QStringList l{"Tous", "Chaud", QStringLiteral("Tiède"), "Froid", QStringLiteral("Qualifié")};
    return l;
}
// "Toutes" stands for no filter. The rest are compared exactly with the stored source, so a
// prospect whose source is not in this list appears under "Toutes" but under no other entry.
const QStringList& prosScrSourceLabels() {
    static const QStringList l{"Toutes", "Web", QStringLiteral("Téléphone"), "Email", QStringLiteral("Référence"), "Salon"};
    return l;
}

// Alpha runs from 0 to 255, so the 36 used for badges is about 14 % of the colour and the 40 used
// for avatars about 16 %.
QColor prosScrTint(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha); }

// Draws a pill, the radius being half the height, with the icon in the left 22 pixels and the
// label after it. The painter is left with this pen, brush and font, so the caller must set its
// own again before drawing on.
void prosScrDrawBadge(QPainter* p, const QRectF& r, const Prospect& pr, const QFont& base) {
    const QColor c = prospectStatutColor(pr.statut);
    p->setPen(Qt::NoPen);
    p->setBrush(prosScrTint(c, 36));
    p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QFont icon = AppTheme::iconFont(13);
    p->setFont(icon);
    p->setPen(c);
    p->drawText(QRectF(r.left() + 6, r.top(), 16, r.height()), Qt::AlignCenter, AppTheme::iconText(prospectStatutIcon(pr.statut)));
    QFont f = base;
    f.setPixelSize(11);
    f.setBold(true);
    p->setFont(f);
    p->drawText(r.adjusted(22, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, prospectStatutLabel(pr.statut));
}

}  // namespace

// Holds its own copy of the filtered prospects, so the rows on screen do not shift when the
// service's list is replaced; they change when redraw calls set.
class ProspectListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The swap must lie between the two reset calls: they make the view drop its old indexes and
    // selection and read the row count anew.
    void set(std::vector<Prospect> v) {
        beginResetModel();
        rows_ = std::move(v);
        endResetModel();
    }
    // A row out of range throws instead of reading past the end.
    const Prospect& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    // A flat list has no children, so a valid parent gets 0 rows.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(rows_.size()); }
    // The cards are painted straight from at(). The name given here serves what asks the model
    // itself, such as the view's search by typed letters.
    QVariant data(const QModelIndex& i, int role) const override {
        if (role == Qt::DisplayRole && i.isValid()) return QString::fromStdString(at(i.row()).fullName());
        return {};
    }

private:
    std::vector<Prospect> rows_;
};

namespace {

// Paints a whole card by hand and never calls the base paint, so the style draws no selection or
// hover of its own. The index row is used directly on model_, which must therefore be the very
// model set on the view, with no sorting or filtering proxy between them.
class ProspectCardDelegate : public QStyledItemDelegate {
public:
    ProspectCardDelegate(ProspectListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Of the 196 pixels the card takes 184 after its margins. The content ends 150 pixels
        // below the card's top (14 + 54 + 8 + 24 + 30 + 20), so a further line needs a greater
        // height here.
        return {option.rect.width(), 196};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Prospect& pr = model_->at(index.row());
        const QColor sc = prospectStatutColor(pr.statut);
        // The view paints its rows with the same painter, so every change made here must be undone
        // by the restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Six pixels above and below each card leave twelve between neighbours.
        const QRectF carte = QRectF(option.rect).adjusted(16, 6, -16, -6);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 12, 12);
        p->fillPath(chemin, Qt::white);
        p->setPen(QPen(QColor(0xE6, 0xE8, 0xEC), 1));
        p->drawPath(chemin);
        const double x = carte.left() + 16, w = carte.width() - 32;
        double y = carte.top() + 14;
        // Avatar, name, company, badge.
        const QRectF avatar(x, y, 44, 44);
        p->setPen(Qt::NoPen);
        p->setBrush(prosScrTint(sc, 40));
        p->drawRoundedRect(avatar, 10, 10);
        QFont f = option.font;
        f.setPixelSize(16);
        f.setBold(true);
        p->setFont(f);
        p->setPen(sc);
        p->drawText(avatar, Qt::AlignCenter, prospectInitials(pr));
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(QColor(0x1A, 0x1A, 0x1A));
        // The badge has a fixed place at the right. The name starts 56 pixels in, past the avatar,
        // and is elided to end 8 pixels before the badge.
        const QRectF badge(carte.right() - 16 - 90, y + 2, 90, 22);
        p->drawText(QRectF(x + 56, y, badge.left() - x - 64, 22), Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(f).elidedText(QString::fromStdString(pr.prenom + " " + pr.nom), Qt::ElideRight,
                                                badge.left() - x - 64));
        QFont n = option.font;
        n.setPixelSize(12);
        p->setFont(n);
        p->setPen(QColor(0x6B, 0x72, 0x80));
        p->drawText(QRectF(x + 56, y + 22, w - 56, 20), Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(n).elidedText(QString::fromStdString(pr.entreprise), Qt::ElideRight, w - 56));
        prosScrDrawBadge(p, badge, pr, option.font);
        y += 54;
        p->setPen(QColor(0xEB, 0xEB, 0xEB));
        p->drawLine(QPointF(x, y), QPointF(x + w, y));
        y += 8;
        // Draws an icon and its text in one half of the card. The text is 28 pixels narrower than
        // the half: 22 for the icon and 6 as a gap before the next column. Font and pen are set
        // twice in each call, because the icon needs the icon font and a paler grey.
        auto info = [&](double cx, double cy, const char* icon, const QString& t) {
            p->setFont(AppTheme::iconFont(15));
            p->setPen(QColor(0x8A, 0x8A, 0x8A));
            p->drawText(QRectF(cx, cy, 18, 22), Qt::AlignCenter, AppTheme::iconText(icon));
            p->setFont(n);
            p->setPen(QColor(0x37, 0x41, 0x51));
            p->drawText(QRectF(cx + 22, cy, w / 2 - 28, 22), Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetricsF(n).elidedText(t, Qt::ElideRight, w / 2 - 28));
        };
        info(x, y, "email", QString::fromStdString(pr.email));
        info(x + w / 2, y, "phone", QString::fromStdString(pr.telephone));
        y += 24;
        info(x, y, "source", QString::fromStdString(pr.source));
        info(x + w / 2, y, "payments", prospectValueText(pr.valeurEstimee) + " " + prosScrCurrency());
        y += 30;
        p->setFont(AppTheme::iconFont(15));
        p->setPen(QColor(0x8A, 0x8A, 0x8A));
        p->drawText(QRectF(x, y, 18, 20), Qt::AlignCenter, AppTheme::iconText("grade"));
        p->setFont(n);
        p->setPen(QColor(0x37, 0x41, 0x51));
        const QString score = QStringLiteral("Score: ") + QString::number(pr.noteQualification) + "/100";
        p->drawText(QRectF(x + 22, y, 90, 20), Qt::AlignVCenter | Qt::AlignLeft, score);
        QFont it = n;
        it.setItalic(true);
        // Worked out at each paint, so the age follows the clock whenever the card is drawn again.
        const QString date = prospectRelativeDate(pr.derniereActivite, DateTime::now());
        const double dw = QFontMetricsF(it).horizontalAdvance(date) + 4;
        // The bar takes what the score text and the date leave. With w at 736 and a date 70 wide
        // it gets 736 - 116 - 70 - 12 = 538 pixels; on a very narrow card it keeps at least 20.
        const QRectF barre(x + 116, y + 7, std::max(20.0, w - 116 - dw - 12), 6);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0xE5, 0xE7, 0xEB));
        p->drawRoundedRect(barre, 3, 3);
        // Only the bar is limited. A score of 130 fills it completely while the text still reads
        // "130/100".
        const double part = std::clamp(static_cast<double>(pr.noteQualification) / 100.0, 0.0, 1.0);
        p->setBrush(prospectScoreColor(pr.noteQualification));
        p->drawRoundedRect(QRectF(barre.left(), barre.top(), barre.width() * part, barre.height()), 3, 3);
        p->setFont(it);
        p->setPen(QColor(0x8A, 0x8A, 0x8A));
        p->drawText(QRectF(x + w - dw, y, dw, 20), Qt::AlignVCenter | Qt::AlignRight, date);
        p->restore();
    }

private:
    ProspectListModel* model_;
};

// A white sheet rising from the window's bottom edge.
class ProspectDetailsSheet : public QDialog {
public:
    explicit ProspectDetailsSheet(QWidget* parent) : QDialog(parent) {
        setObjectName("prospectDetailsSheet");
        setWindowTitle(QStringLiteral("Prospect"));
        setStyleSheet("QDialog#prospectDetailsSheet { background: white; border-top-left-radius: 16px;"
                      " border-top-right-radius: 16px; }");
        // In a window of 1280 x 800 the sheet is 720 wide and 720 high, starts 280 from the left
        // and 80 from the top, and can be resized between 400 and 760 in height. Without a parent
        // it keeps the default size and place.
        if (QWidget* w = parent ? parent->window() : nullptr) {
            const int h = static_cast<int>(w->height() * 0.9);
            resize(std::min(w->width(), 720), h);
            setMinimumHeight(static_cast<int>(w->height() * 0.5));
            setMaximumHeight(static_cast<int>(w->height() * 0.95));
            // A dialog is a window of its own and is moved in screen coordinates, hence the
            // mapping.
            const QPoint bas = w->mapToGlobal(QPoint((w->width() - width()) / 2, w->height() - h));
            move(bas);
        }
    }
};

// The row has no parent yet, so the caller must put it in a layout that takes it over. The object
// name goes to the value label, where a lookup can read the text.
QWidget* prosScrDetailRow(const char* icon, const QString& label, const QString& value, const char* name) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(18));
    i->setStyleSheet("color: #3B82F6;");
    h->addWidget(i, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    auto* l = new QLabel(label);
    l->setStyleSheet("color: #8A8A8A; font-size: 11px;");
    v->addWidget(l);
    auto* t = new QLabel(value);
    t->setObjectName(name);
    t->setStyleSheet("font-size: 14px;");
    v->addWidget(t);
    h->addLayout(v, 1);
    return row;
}

}  // namespace

ProspectScreen::ProspectScreen(ProspectScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("prospectScreen");
    // A service made here is shared so that a running load can hold it past the end of the screen.
    // One passed in by the caller is held as a bare pointer and has to outlive the screen and its
    // loads.
    if (!services_.prospects) {
        ownService_ = std::make_shared<ProspectService>();
        services_.prospects = ownService_.get();
    }
    if (!services_.users) services_.users = &users::UserService::instance();
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#prospectScreen { background: #F4F6FA; }");

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* entete = new QFrame;
    entete->setObjectName("prospectHeader");
    entete->setStyleSheet("QFrame#prospectHeader { background: #3B82F6; } QLabel#prospectTitle { color: white; }"
                          "QToolButton { color: white; border: none; background: transparent; }");
    auto* eh = new QHBoxLayout(entete);
    eh->setContentsMargins(16, 12, 16, 12);
    auto* icone = new QLabel(AppTheme::iconText("person"));
    icone->setFont(AppTheme::iconFont(22));
    icone->setFixedSize(36, 36);
    icone->setAlignment(Qt::AlignCenter);
    icone->setStyleSheet("background: white; color: #3B82F6; border-radius: 8px;");
    eh->addWidget(icone);
    title_ = new QLabel;
    title_->setObjectName("prospectTitle");
    title_->setStyleSheet("font-size: 20px; font-weight: 700;");
    eh->addWidget(title_, 1);
    connect(crmHeaderTool(eh, "prospectFilters", "filter_list", QStringLiteral("Filtres avancés")), &QToolButton::clicked, this,
            [this] { showMessage(this, QStringLiteral("Filtres avancés à venir..."), MessageKind::info); });
    connect(crmHeaderTool(eh, "prospectExport", "download", QStringLiteral("Exporter")), &QToolButton::clicked, this,
            [this] { showMessage(this, QStringLiteral("Export des prospects à venir..."), MessageKind::success); });
    racine->addWidget(entete);

    auto* contenu = new QVBoxLayout;
    contenu->setContentsMargins(16, 12, 16, 0);
    contenu->setSpacing(12);
    auto* stats = new QHBoxLayout;
    // Builds one card and returns its value label, which the screen keeps so that redraw can write
    // the number. The "0" stands there until then.
    auto stat = [&](const QString& libelle, const char* icon, const char* couleur, const char* nom) {
        auto* f = new QFrame;
        f->setObjectName("prospectStatCard");
        f->setStyleSheet("QFrame#prospectStatCard { background: white; border-radius: 10px; }");
        auto* h = new QHBoxLayout(f);
        const QColor c(couleur);
        h->addWidget(crmStatIcon(icon, c, prosScrTint(c, 36)));
        auto* v = new QVBoxLayout;
        auto* l = new QLabel(libelle);
        l->setStyleSheet("color: #8A8A8A; font-size: 11px;");
        v->addWidget(l);
        auto* n = new QLabel("0");
        n->setObjectName(nom);
        n->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(couleur));
        v->addWidget(n);
        h->addLayout(v, 1);
        stats->addWidget(f);
        return n;
    };
    statTotal_ = stat(QStringLiteral("Total"), "people", "#3B82F6", "statTotal");
    statQualifies_ = stat(QStringLiteral("Qualifiés"), "verified", "#10B981", "statQualifies");
    statChauds_ = stat(QStringLiteral("Chauds"), "local_fire_department", "#F59E0B", "statChauds");
    statValeur_ = stat(QStringLiteral("Valeur Totale"), "payments", "#EC4899", "statValeur");
    contenu->addLayout(stats);

    searchField_ = new LumoTextField({.hint = QStringLiteral("Rechercher un prospect..."),
                                      .prefixIcon = "search",
                                      .onChanged = [this](const QString& t) { setSearch(t); }});
    searchField_->setObjectName("prospectSearch");
    contenu->addWidget(searchField_);
    auto* filtres = new QHBoxLayout;
    auto* chipsZone = new QScrollArea;
    chipsZone->setFrameShape(QFrame::NoFrame);
    chipsZone->setWidgetResizable(true);
    // The height is fixed and the vertical bar is off, so in a narrow window the chips scroll
    // sideways instead of wrapping.
    chipsZone->setFixedHeight(44);
    chipsZone->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsZone->setStyleSheet("QScrollArea { background: #F4F6FA; border: none; }");
    auto* chipsW = new QWidget;
    chipsW->setObjectName("prospectChips");
    chipsW->setStyleSheet("QWidget#prospectChips { background: #F4F6FA; }");
    auto* ch = new QHBoxLayout(chipsW);
    ch->setContentsMargins(0, 0, 0, 0);
    for (const QString& label : prosScrStatusLabels()) {
        auto* b = new QPushButton(label);
        // The name carries the bare label, and redraw reads it back from there because the visible
        // text may have a tick in front.
        b->setObjectName(QStringLiteral("statusChip_") + label);
        // The label is captured by value; the loop's reference would no longer be good for a later
        // click.
        connect(b, &QPushButton::clicked, this, [this, label] { setStatusFilter(label); });
        chips_.push_back(b);
        ch->addWidget(b);
    }
    ch->addStretch();
    chipsZone->setWidget(chipsW);
    filtres->addWidget(chipsZone, 1);
    sourceButton_ = new QToolButton;
    sourceButton_->setObjectName("sourceFilter");
    sourceButton_->setPopupMode(QToolButton::InstantPopup);
    sourceButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sourceButton_->setIcon(AppTheme::icon("source", QColor(0x6B, 0x72, 0x80), 18));
    sourceButton_->setStyleSheet("QToolButton { background: white; border: 1px solid #E5E5E5; border-radius: 8px;"
                                 " padding: 6px 10px; }");
    auto* menu = new QMenu(sourceButton_);
    for (const QString& s : prosScrSourceLabels())
        menu->addAction(s, this, [this, s] { setSourceFilter(s); });
    sourceButton_->setMenu(menu);
    filtres->addWidget(sourceButton_);
    contenu->addLayout(filtres);
    racine->addLayout(contenu);

    const CrmListBody corps = crmListBody({.loadingName = "prospectLoading",
                                           .emptyIcon = "person_search",
                                           .emptyTitleName = "prospectEmpty",
                                           .emptyTitle = {},
                                           .emptyHint = QStringLiteral("Essayez de modifier vos filtres"),
                                           .listName = "prospectList"});
    body_ = corps.stack;
    list_ = corps.list;
    emptyTitle_ = corps.emptyTitle;
    // The list view is the parent of both the model and the delegate. Neither setModel nor
    // setItemDelegate takes ownership, so the parent is what deletes them.
    model_ = new ProspectListModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new ProspectCardDelegate(model_, list_));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) showProspectDetails(model_->at(i.row()));
    });
    // The list must come last in the stack, because redraw chooses pages by number: 0 while
    // loading, 1 when nothing matches, 2 for the list.
    body_->addWidget(list_);
    racine->addWidget(body_, 1);

    // The button is a direct child outside every layout, which lets it float over the list. It is
    // created after the other children and so lies on top of them; placeFab gives it its position.
    fab_ = new QPushButton(this);
    fab_->setObjectName("prospectFab");
    fab_->setIcon(AppTheme::icon("person_add", Qt::white, 20));
    fab_->setStyleSheet("QPushButton { background: #3B82F6; color: white; border-radius: 24px; padding: 12px 20px;"
                        " font-weight: 600; }");
    connect(fab_, &QPushButton::clicked, this, [this] { showAddProspectDialog(); });

    // A counter handed in takes the place of the one shared by the whole application, which lets a
    // test drive the refresh itself.
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    QPointer<ProspectScreen> moi(this);
    // A hidden screen ignores the signal and starts no fetch. The pointer is tested before
    // isVisible, since the screen may already be gone when the counter calls.
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->reload();
    });
    // New terminology changes words and not data, so drawing again is enough and nothing is
    // fetched.
    terminology_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->redraw();
    });
    // The order matters: redraw reads mayCreate_ for the add button and touches nearly every
    // widget built above, so it runs after both. reload then shows the loading page until the
    // first list arrives.
    loadPermissions();
    redraw();
    reload();
}

// Defined here, where LatestLoad is a complete type, as the unique_ptr that deletes it requires.
ProspectScreen::~ProspectScreen() = default;

// Sets the flags that decide which controls are offered: mayCreate_ for the floating button, the
// other two for the buttons of the details sheet.
void ProspectScreen::loadPermissions() {
    const auto& user = services_.users->currentUser();
    mayCreate_ = crmUserHolds(user, crmRightCreerProspect());
    mayEdit_ = crmUserHolds(user, {"crm_prospects", "modifier"});
    mayConvert_ = crmUserHolds(user, crmRightConvertirClient());
}

// The work comes in two halves. The outer function does the slow fetch on the worker, and the
// function it returns publishes the result, so neither the service's list nor a widget is changed
// during the fetch. A later call replaces an earlier one, whose result is then dropped.
void ProspectScreen::reload() {
    loading_ = true;
    redraw();
    ProspectService* service = services_.prospects;
    // Keeps a service made by this screen alive until the load is over. It is empty when the
    // caller supplied the service.
    auto garde = ownService_;
    QPointer<ProspectScreen> moi(this);
    load_->start([service, garde, moi]() -> std::function<void()> {
        auto liste = service->fetchProspects();
        return [moi, service, garde, liste = std::move(liste)]() mutable {
            // When the screen has closed in the meantime, the fetched list is thrown away and the
            // service keeps what it had.
            if (!moi) return;
            // The list has to be stored before redraw, which reads it back from the service, and
            // loading_ must be cleared before it too, or the loading page would stay.
            service->setProspects(std::move(liste));
            moi->loading_ = false;
            moi->redraw();
        };
    });
}

void ProspectScreen::setSearch(const QString& text) {
    search_ = text;
    // The field reports its changes to this method, so writing the same text back could go round
    // in a circle. The test also leaves the field alone while someone types and lets other callers
    // fill it.
    if (searchField_->text() != text) searchField_->setText(text);
    redraw();
}

// The label is not checked: one that is neither "Tous" nor a status label matches no prospect, and
// the empty page appears.
void ProspectScreen::setStatusFilter(const QString& label) {
    statusFilter_ = label;
    redraw();
}

void ProspectScreen::setSourceFilter(const QString& label) {
    sourceFilter_ = label;
    redraw();
}

// Returns copies in the order of the service's list; redraw hands them to the model.
std::vector<Prospect> ProspectScreen::filteredProspects() const {
    std::vector<Prospect> out;
    for (const auto& p : services_.prospects->prospects())
        if (prospectMatches(p, search_, statusFilter_, sourceFilter_)) out.push_back(p);
    return out;
}

// Brings every changing part of the screen in line with the current fields and the service's list.
// It can be called at any time once the constructor has built the widgets, and it starts no load.
void ProspectScreen::redraw() {
    auto& terms = AppTerminologyService::instance();
    title_->setText(QString::fromStdString(terms.plural("crm_prospects", "Prospects")));
    emptyTitle_->setText(QStringLiteral("Aucun ") + QString::fromStdString(terms.singularLower("crm_prospects", "prospect")) +
                         QStringLiteral(" trouvé"));
    fab_->setText(QStringLiteral("Nouveau ") + QString::fromStdString(terms.singular("crm_prospects", "Prospect")));
    // The figures cover the whole list and ignore the filters. With five prospects and a search
    // that finds one, the total stays at 5 while one card is shown.
    const auto& tous = services_.prospects->prospects();
    int qualifies = 0, chauds = 0;
    double valeur = 0;
    for (const auto& p : tous) {
        if (p.statut == ProspectStatut::qualifie) ++qualifies;
        if (p.statut == ProspectStatut::chaud) ++chauds;
        valeur += p.valeurEstimee;
    }
    statTotal_->setText(QString::number(tous.size()));
    statQualifies_->setText(QString::number(qualifies));
    statChauds_->setText(QString::number(chauds));
    statValeur_->setText(prospectTotalText(valeur) + " " + prosScrCurrency());
    for (QPushButton* b : chips_) {
        // "statusChip_Chaud" gives back "Chaud", whether or not the chip now reads "✓ Chaud".
        // Taking the text instead would add another tick at each redraw.
        const QString label = b->objectName().mid(QStringLiteral("statusChip_").size());
        const bool on = label == statusFilter_;
        b->setText(on ? QStringLiteral("✓ ") + label : label);
        b->setStyleSheet(on ? "QPushButton { color: #3B82F6; font-weight: 600; border: 1px solid #3B82F6;"
                              " background: #EFF6FF; border-radius: 16px; padding: 6px 12px; }"
                            : "QPushButton { color: #6B7280; border: 1px solid #D1D5DB; background: white;"
                              " border-radius: 16px; padding: 6px 12px; }");
    }
    sourceButton_->setText(sourceFilter_ + QStringLiteral("  ▾"));
    const auto visibles = filteredProspects();
    model_->set(visibles);
    // Loading comes before everything else, so during a reload the cards are hidden even if the
    // old list still has matches.
    body_->setCurrentIndex(loading_ ? 0 : (visibles.empty() ? 1 : 2));
    fab_->setVisible(mayCreate_);
    // The text set above can change the button's width, so its position is worked out again.
    placeFab();
}

// Builds the sheet, opens it and returns at once. The pointer is good until the sheet closes, as
// it then deletes itself. The values are copied into labels and the button handlers copy the
// prospect, because p may refer to a model row that a reload replaces while the sheet is open.
QWidget* ProspectScreen::showProspectDetails(const Prospect& p) {
    auto* sheet = new ProspectDetailsSheet(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(sheet);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setObjectName("prospectSheetPage");
    page->setStyleSheet("QWidget#prospectSheetPage { background: white; }");
    scroll->setStyleSheet("QScrollArea { background: white; border: none; }");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(24, 16, 24, 16);
    const QColor sc = prospectStatutColor(p.statut);
    auto* avatar = new QLabel(prospectInitials(p));
    avatar->setFixedSize(72, 72);
    avatar->setAlignment(Qt::AlignCenter);
    // The tint must keep its alpha in the style sheet, so it is written as #AARRGGBB: the hot
    // colour with alpha 40 becomes #28f59e0b. The plain name() would drop the transparency.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 16px; font-size: 26px; font-weight: 700;")
                              .arg(prosScrTint(sc, 40).name(QColor::HexArgb), sc.name()));
    v->addWidget(avatar, 0, Qt::AlignHCenter);
    auto* nom = new QLabel(QString::fromStdString(p.prenom + " " + p.nom));
    nom->setObjectName("detailsName");
    nom->setStyleSheet("font-size: 20px; font-weight: 700;");
    v->addWidget(nom, 0, Qt::AlignHCenter);
    auto* ent = new QLabel(QString::fromStdString(p.entreprise));
    ent->setStyleSheet("color: #6B7280;");
    v->addWidget(ent, 0, Qt::AlignHCenter);
    auto* badge = new QLabel(prospectStatutLabel(p.statut));
    badge->setObjectName("detailsStatus");
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                             .arg(prosScrTint(sc, 36).name(QColor::HexArgb), sc.name()));
    v->addWidget(badge, 0, Qt::AlignHCenter);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet("color: #EBEBEB;");
    v->addWidget(trait);
    auto section = [&](const QString& t) {
        auto* l = new QLabel(t);
        l->setStyleSheet("font-size: 15px; font-weight: 700; margin-top: 8px;");
        v->addWidget(l);
    };
    const QString cur = prosScrCurrency();
    section(QStringLiteral("Informations de contact"));
    v->addWidget(prosScrDetailRow("email", QStringLiteral("Email"), QString::fromStdString(p.email), "detailsEmail"));
    v->addWidget(prosScrDetailRow("phone", QStringLiteral("Téléphone"), QString::fromStdString(p.telephone), "detailsPhone"));
    v->addWidget(prosScrDetailRow("business", QStringLiteral("Entreprise"), QString::fromStdString(p.entreprise), "detailsCompany"));
    section(QStringLiteral("Qualification"));
    v->addWidget(prosScrDetailRow("source", QStringLiteral("Source"), QString::fromStdString(p.source), "detailsSource"));
    v->addWidget(prosScrDetailRow("payments", QStringLiteral("Valeur estimée"), prospectValueText(p.valeurEstimee) + " " + cur,
                                  "detailsValue"));
    v->addWidget(prosScrDetailRow("grade", QStringLiteral("Score de qualification"),
                                  QString::number(p.noteQualification) + "/100", "detailsScore"));
    section(QStringLiteral("Dates importantes"));
    v->addWidget(prosScrDetailRow("event", QStringLiteral("Date de création"), prospectFullDate(p.dateCreation), "detailsCreated"));
    v->addWidget(prosScrDetailRow("history", QStringLiteral("Dernière activité"), prospectFullDate(p.derniereActivite),
                                  "detailsLast"));
    auto* boutons = new QHBoxLayout;
    QPointer<ProspectScreen> moi(this);
    // Without the right the button is not created at all, rather than shown disabled; the
    // conversion button below works the same way.
    if (mayEdit_) {
        auto* b = new QPushButton(AppTheme::icon("edit", QColor(0x3B, 0x82, 0xF6), 18), QStringLiteral("Modifier"));
        b->setObjectName("detailsEdit");
        b->setStyleSheet("QPushButton { color: #3B82F6; border: 1px solid #3B82F6; border-radius: 8px; padding: 8px 16px; }");
        connect(b, &QPushButton::clicked, sheet, [sheet, moi, p] {
            sheet->close();
            if (moi)
                showMessage(moi, QStringLiteral("Modification de ") + QString::fromStdString(p.prenom + " " + p.nom) + "...",
                            MessageKind::info);
        });
        boutons->addWidget(b);
    }
    if (mayConvert_) {
        auto* b = new QPushButton(AppTheme::icon("arrow_forward", Qt::white, 18), QStringLiteral("Convertir en client"));
        b->setObjectName("detailsConvert");
        b->setStyleSheet("QPushButton { background: #10B981; color: white; border-radius: 8px; padding: 8px 16px; }");
        // The sheet is closed first, so the confirmation does not open behind or over it. The
        // handler has its own copy of the prospect and does not depend on the list.
        connect(b, &QPushButton::clicked, sheet, [sheet, moi, p] {
            sheet->close();
            if (moi) moi->convertToClient(p);
        });
        boutons->addWidget(b);
    }
    v->addLayout(boutons);
    v->addStretch();
    scroll->setWidget(page);
    outer->addWidget(scroll);
    // open makes the sheet modal to its window but does not wait, unlike exec.
    sheet->open();
    return sheet;
}

// Asks for confirmation, checks the right again, then converts on a worker and reports the
// outcome. A refusal at either of the first two steps ends it before anything is written.
void ProspectScreen::convertToClient(const Prospect& p) {
    const QString nom = QString::fromStdString(p.prenom + " " + p.nom);
    QDialog confirmation(this);
    confirmation.setObjectName("convertConfirm");
    confirmation.setWindowTitle(QStringLiteral("Convertir en client"));
    auto* v = new QVBoxLayout(&confirmation);
    auto* t = new QLabel(QStringLiteral("Convertir en client"));
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    v->addWidget(new QLabel(QStringLiteral("Voulez-vous convertir ") + nom + QStringLiteral(" en client ?")));
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("convertCancel");
    auto* ok = new QPushButton(QStringLiteral("Convertir"));
    ok->setObjectName("convertOk");
    ok->setStyleSheet("QPushButton { background: #10B981; color: white; border-radius: 6px; padding: 6px 14px; }");
    h->addWidget(annuler);
    h->addWidget(ok);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, &confirmation, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &confirmation, &QDialog::accept);
    QPointer<ProspectScreen> moi(this);
    // Cancel, Escape and closing the window all end in something other than Accepted, so only the
    // green button goes further.
    if (confirmation.exec() != QDialog::Accepted || !moi) return;
    try {
        // The button was offered on rights read when the screen was built, so the service is asked
        // again at the moment of use. A refusal arrives as an exception, and its text is shown to
        // the user.
        services_.prospects->checkRight(crmRightConvertirClient());
    } catch (const std::exception& e) {
        showError(this, QString::fromUtf8(e.what()));
        return;
    }
    showMessage(this, QStringLiteral("Conversion en cours..."), MessageKind::info, std::chrono::seconds(1));
    ProspectService* service = services_.prospects;
    auto garde = ownService_;
    // Its own worker: a reload starting meanwhile must not drop the outcome.
    auto tache = std::make_shared<ventes::LatestLoad>(this);
    // Both callbacks capture tache itself. The local pointer ends with this method, and without
    // those copies the LatestLoad would be destroyed while its work is still under way.
    tache->start(
        [service, garde, p, moi, nom, tache]() -> std::function<void()> {
            // Kept across presses and reopened screens: a press after a lost
            // answer is the same conversion, met by the server's first result.
            static LanActionsParDocument conversions;
            conversions.executer(p.id, p.toJson().dump(), [&] { service->convertStored(p); });
            // Reached only when executer came back without an exception, so the success message
            // cannot follow a conversion that threw.
            return [moi, nom, tache] {
                if (!moi) return;
                // The service still holds the list from before the conversion, so it is fetched
                // again.
                moi->reload();
                showMessage(moi, nom + QStringLiteral(" converti en client !"), MessageKind::success);
            };
        },
        [moi, tache](const QString& erreur) {
            if (moi) showMessage(moi, QStringLiteral("Erreur lors de la conversion: ") + erreur, MessageKind::failure);
        });
}

// The list is fetched again only if the dialog reports an addition; a cancelled dialog leaves it
// as it is. The screen can disappear while the dialog is open, hence the test of moi before
// reload.
void ProspectScreen::showAddProspectDialog() {
    QPointer<ProspectScreen> moi(this);
    const bool ajoute = AddProspectDialog::run(this, *services_.prospects);
    if (ajoute && moi) reload();
}

// No layout manages the floating button, so it has to be moved by hand each time the screen
// changes size.
void ProspectScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void ProspectScreen::placeFab() { crmPlaceFab(fab_, this); }

}  // namespace tavrin::crm
