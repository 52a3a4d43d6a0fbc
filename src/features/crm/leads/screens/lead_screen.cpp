/*
 * Shows the sales pipeline: headline figures, a search field with filters and sort, and a list of
 * painted lead cards. The lead service holds the loaded list, and redraw derives the figures, chip
 * and visible rows from it and the current filter. Loads and writes run as jobs whose returned
 * closures bring the result back to the service and the screen. A write works on a copy of the
 * service, which is then adopted and followed by a reload. Callbacks that may come after the
 * screen is gone hold a QPointer to it and test it first.
 */
#include "features/crm/leads/screens/lead_screen.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/crm/leads/screens/lead_detail_screen.h"
#include "features/crm/leads/screens/lead_screen_support.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/widgets/crm_screen_parts.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::crm {

namespace {

// Passes the length along, since a string_view need not end in a null character.
QString leadScrText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
QColor leadScrTint(const QColor& c, double alpha) {
    QColor t = c;
    t.setAlphaF(alpha);
    return t;
}
const QColor kLeadScrAccent = QColor::fromRgba(AppTheme::primary);

// Sets the order of the buttons in the filter dialog; a status missing here could not be chosen
// there.
constexpr LeadStatus kLeadScrStatuses[] = {LeadStatus::nouveau,      LeadStatus::contactEtabli, LeadStatus::qualifie,
                                           LeadStatus::negociation,  LeadStatus::factureEmise,  LeadStatus::gagne,
                                           LeadStatus::perdu,        LeadStatus::reporte};
constexpr LeadPriority kLeadScrPriorities[] = {LeadPriority::basse, LeadPriority::moyenne, LeadPriority::haute,
                                               LeadPriority::urgente};

// A rounded chip: a leading mark (dot or icon glyph), then the label, in the colour on its tints.
double leadScrChip(QPainter* p, double x, double y, const QColor& c, const QString& icon, const QString& label,
                   const QFont& base) {
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    // The 34 covers 22 before the label and 12 after it. A 60 pixel label makes a chip of 94, with
    // a text box of 68 that leaves slack against clipping.
    const double w = QFontMetricsF(f).horizontalAdvance(label) + 34;
    const QRectF r(x, y, w, 22);
    p->setPen(QPen(leadScrTint(c, 0.3), 1));
    p->setBrush(leadScrTint(c, 0.1));
    p->drawRoundedRect(r, 11, 11);
    // The dot and the icon share the same centre, 12 from the chip's left edge, so labels line up
    // whichever mark is drawn.
    if (icon.isEmpty()) {
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        p->drawEllipse(QPointF(x + 12, y + 11), 3.5, 3.5);
    } else {
        p->setFont(AppTheme::iconFont(13));
        p->setPen(c);
        p->drawText(QRectF(x + 4, y, 16, 22), Qt::AlignCenter, icon);
    }
    p->setFont(f);
    p->setPen(c);
    p->drawText(QRectF(x + 22, y, w - 26, 22), Qt::AlignVCenter | Qt::AlignLeft, label);
    // The width goes back to the caller, which needs it to place the next chip.
    return w;
}

}  // namespace

// Holds the rows on show, already filtered and sorted, as its own copy. Row numbers therefore
// refer to this list and not to the service's, which may hold more leads in another order.
class LeadListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void set(std::vector<Lead> v) {
        // The swap has to sit between the two reset calls: they tell the view to drop its indexes
        // and measure the rows again.
        beginResetModel();
        rows_ = std::move(v);
        endResetModel();
    }
    // Throws std::out_of_range on a bad row. The reference holds until the next set(), so a caller
    // that keeps the lead longer must copy it.
    const Lead& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    // A flat list: a valid parent is itself a row and has no children.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        // Gives just the title as text; the delegate reads the whole lead through at().
        if (role == Qt::DisplayRole && i.isValid()) return QString::fromStdString(at(i.row()).titre);
        return {};
    }

private:
    std::vector<Lead> rows_;
};

namespace {

// Paints a lead as a card straight from the model's Lead. sizeHint and paint share one layout: a
// block added to or resized in one must change in the other, or cards clip or leave gaps.
class LeadCardDelegate : public QStyledItemDelegate {
public:
    LeadCardDelegate(LeadListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Lead& l = model_->at(index.row());
        // The base is 6 outer margin, 14 padding, 50 for the heading, 22 for the chips, 14 padding
        // and 6 margin. A description adds 38 and activities 26, so a lead with both takes 176.
        int h = 112;
        // Tests presence, not text, just as paint does, so an empty description still takes its
        // two lines in both.
        if (l.description) h += 38;
        if (!l.activites.empty()) h += 26;
        return {option.rect.width(), h};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Lead& l = model_->at(index.row());
        // The view uses the same painter for its other rows, so the pens, fonts and hints set
        // below are undone by the restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Rows touch each other in the view; the 6 taken off above and below makes the gap of 12
        // between two cards.
        const QRectF carte = QRectF(option.rect).adjusted(16, 6, -16, -6);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 12, 12);
        p->fillPath(chemin, Qt::white);
        p->setPen(QPen(QColor::fromRgba(AppTheme::cardBorder), 1));
        p->drawPath(chemin);
        // From here on x and w bound the card's inner area, and y moves down block by block.
        const double x = carte.left() + 16, w = carte.width() - 32;
        double y = carte.top() + 14;
        // Light bulb, title and prospect; amount and probability badge at the right.
        const QRectF bulbe(x, y, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(leadScrTint(kLeadScrAccent, 0.1));
        p->drawRoundedRect(bulbe, 10, 10);
        p->setFont(AppTheme::iconFont(22));
        p->setPen(kLeadScrAccent);
        p->drawText(bulbe, Qt::AlignCenter, AppTheme::iconText("lightbulb"));
        QFont f = option.font;
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        // Width kept free at the right for the amount and badge. With an inner width of 400, title
        // and prospect get 400 - 52 - 110 = 238 and are cut with an ellipsis beyond that.
        const double droite = 110;
        p->setFont(f);
        p->setPen(QColor::fromRgba(AppTheme::onSurface));
        p->drawText(QRectF(x + 52, y, w - 52 - droite, 22), Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(f).elidedText(QString::fromStdString(l.titre), Qt::ElideRight, w - 52 - droite));
        // Made outside the test because the agent, description and activity blocks below use this
        // small font too.
        QFont n = option.font;
        n.setPixelSize(12);
        if (l.prospectNom) {
            p->setFont(n);
            p->setPen(QColor::fromRgba(AppTheme::mutedText));
            p->drawText(QRectF(x + 52, y + 22, w - 52 - droite, 18), Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetricsF(n).elidedText(QString::fromStdString(*l.prospectNom), Qt::ElideRight, w - 52 - droite));
        }
        QFont m = option.font;
        m.setPixelSize(16);
        m.setBold(true);
        p->setFont(m);
        p->setPen(kLeadScrAccent);
        p->drawText(QRectF(x + w - droite, y, droite, 22), Qt::AlignVCenter | Qt::AlignRight,
                    QString::fromStdString(leadAmountText(l.montantEstime)));
        const bool haut = leadBadgeHighlighted(l.probabilite);
        const QString pct = QString::number(l.probabilite) + "%";
        QFont b = option.font;
        b.setPixelSize(11);
        b.setBold(true);
        // Eight pixels on each side of the text. The badge is placed from its right edge, so a
        // longer percentage grows to the left.
        const double bw = QFontMetricsF(b).horizontalAdvance(pct) + 16;
        const QRectF badge(x + w - bw, y + 24, bw, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(haut ? leadScrTint(kLeadScrAccent, 0.1) : QColor(0xEE, 0xEE, 0xEE));
        p->drawRoundedRect(badge, 9, 9);
        p->setFont(b);
        p->setPen(haut ? kLeadScrAccent : QColor(0x75, 0x75, 0x75));
        p->drawText(badge, Qt::AlignCenter, pct);
        y += 50;
        // Status and priority chips; the agent at the far right.
        const QColor sc = QColor::fromRgba(leadStatusColor(l.status));
        const double sw = leadScrChip(p, x, y, sc, {}, leadScrText(leadStatusLabel(l.status)), option.font);
        leadScrChip(p, x + sw + 8, y, QColor::fromRgba(leadPriorityColor(l.priorite)), AppTheme::iconText("flag"),
                    leadScrText(leadPriorityLabel(l.priorite)), option.font);
        if (l.agentNom) {
            const QString nom = QString::fromStdString(*l.agentNom);
            // Capped at 180 so that a long name is elided instead of running over the chips; the 4
            // extra pixels keep a short name from being elided by rounding.
            const double nw = std::min(180.0, QFontMetricsF(n).horizontalAdvance(nom) + 4);
            p->setFont(n);
            p->setPen(QColor(0x4B, 0x55, 0x63));
            p->drawText(QRectF(x + w - nw, y, nw, 22), Qt::AlignVCenter | Qt::AlignRight,
                        QFontMetricsF(n).elidedText(nom, Qt::ElideRight, nw));
            const QRectF rond(x + w - nw - 26, y + 1, 20, 20);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xE5, 0xE7, 0xEB));
            p->drawEllipse(rond);
            QFont i = n;
            i.setPixelSize(10);
            i.setBold(true);
            p->setFont(i);
            p->setPen(QColor(0x4B, 0x55, 0x63));
            // front() needs at least one character, so an empty name leaves the circle blank.
            p->drawText(rond, Qt::AlignCenter, nom.isEmpty() ? QString() : QString(nom.front()));
        }
        y += 30;
        if (l.description) {
            p->setFont(n);
            p->setPen(QColor(0x4B, 0x55, 0x63));
            // Two lines at most, the second cut with an ellipsis.
            const QFontMetricsF fm(n);
            // Line breaks and runs of spaces become single spaces, so the measured width is that
            // of one line and the split below is the sole break.
            const QString d = QString::fromStdString(*l.description).simplified();
            QString premiere = d, reste;
            if (fm.horizontalAdvance(d) > w) {
                // Drops characters until the prefix fits, then goes back to its last space. If
                // "Postes et cai" is what fits of "Postes et caisses", the space at 9 gives
                // "Postes et" and then "caisses". Without a space the word is cut where the width
                // ends.
                int cut = static_cast<int>(d.size());
                while (cut > 0 && fm.horizontalAdvance(d.left(cut)) > w) --cut;
                const int espace = static_cast<int>(d.left(cut).lastIndexOf(' '));
                if (espace > 0) cut = espace;
                premiere = d.left(cut);
                reste = d.mid(cut).trimmed();
            }
            p->drawText(QRectF(x, y, w, 18), Qt::AlignVCenter | Qt::AlignLeft, premiere);
            if (!reste.isEmpty())
                p->drawText(QRectF(x, y + 18, w, 18), Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(reste, Qt::ElideRight, w));
            y += 38;
        }
        // The source is drawn on this row too, so it shows only for leads that have an activity.
        if (!l.activites.empty()) {
            p->setFont(AppTheme::iconFont(14));
            p->setPen(QColor::fromRgba(AppTheme::mutedText));
            p->drawText(QRectF(x, y, 16, 20), Qt::AlignCenter, AppTheme::iconText("note"));
            p->setFont(n);
            const QString act = QString::fromStdString(leadActivitiesText(l.activites.size()));
            // The source icon and label are placed after this measured width, so they shift right
            // as the count gets longer.
            const double aw = QFontMetricsF(n).horizontalAdvance(act) + 6;
            p->drawText(QRectF(x + 20, y, aw, 20), Qt::AlignVCenter | Qt::AlignLeft, act);
            p->setFont(AppTheme::iconFont(14));
            p->drawText(QRectF(x + 30 + aw, y, 16, 20), Qt::AlignCenter, AppTheme::iconText(leadSourceIcon(l.source)));
            p->setFont(n);
            p->drawText(QRectF(x + 50 + aw, y, w - 50 - aw, 20), Qt::AlignVCenter | Qt::AlignLeft,
                        leadScrText(leadSourceLabel(l.source)));
        }
        p->restore();
    }

private:
    // Not owned; the screen makes the model and this delegate children of the same list view.
    LeadListModel* model_;
};

}  // namespace

// Fills in the missing services first, since everything after uses them, then builds the widgets,
// subscribes to the two counters, and at the end reads the rights and starts the first load.
// redraw touches nearly all the widgets made here, so it must not run before they exist.
LeadScreen::LeadScreen(LeadScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      writes_(std::make_unique<LeadJobQueue>(this)) {
    setObjectName("leadScreen");
    if (!services_.users) services_.users = &users::UserService::instance();
    if (!services_.leads) {
        // Created only when the caller gave no service, and held by shared_ptr so that a load can
        // keep it alive. A service passed in stays the caller's and has to outlive the jobs that
        // use its raw pointer.
        ownService_ = std::make_shared<LeadService>(LeadService::Options{.database = services_.pipeline.database,
                                                                         .notifications = services_.pipeline.notifications,
                                                                         .journal = services_.journal,
                                                                         .currentUser = services_.pipeline.currentUser,
                                                                         .appClock = services_.pipeline.appClock});
        services_.leads = ownService_.get();
    }
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#leadScreen { background: #F4F6FA; }");

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* entete = new QFrame;
    entete->setObjectName("leadHeader");
    entete->setStyleSheet("QFrame#leadHeader { background: #006699; } QLabel { color: white; }"
                          "QToolButton { color: white; border: none; background: transparent; }");
    auto* eh = new QHBoxLayout(entete);
    eh->setContentsMargins(16, 12, 16, 12);
    auto* icone = new QLabel(AppTheme::iconText("rocket_launch"));
    icone->setFont(AppTheme::iconFont(24));
    eh->addWidget(icone);
    auto* titres = new QVBoxLayout;
    title_ = new QLabel;
    title_->setObjectName("leadTitle");
    title_->setStyleSheet("font-size: 20px; font-weight: 700;");
    titres->addWidget(title_);
    auto* sous = new QLabel(QStringLiteral("Pipeline commercial"));
    sous->setStyleSheet("font-size: 12px; color: rgba(255,255,255,0.8);");
    titres->addWidget(sous);
    eh->addLayout(titres, 1);
    connect(crmHeaderTool(eh, "leadFilterButton", "filter_list", QStringLiteral("Filtrer")), &QToolButton::clicked, this,
            [this] { showFilterDialog(); });
    connect(crmHeaderTool(eh, "leadSortButton", "sort", QStringLiteral("Trier")), &QToolButton::clicked, this,
            [this] { showSortDialog(); });
    racine->addWidget(entete);

    auto* contenu = new QVBoxLayout;
    contenu->setContentsMargins(16, 12, 16, 4);
    contenu->setSpacing(12);
    auto* stats = new QHBoxLayout;
    // Adds one card to the row and returns its number label, which redraw fills. Cards appear in
    // the order of the calls below.
    auto stat = [&](const QString& libelle, const char* icon, QColor c, const char* nom) {
        auto* f = new QFrame;
        f->setObjectName("leadStatCard");
        f->setStyleSheet("QFrame#leadStatCard { background: white; border-radius: 10px; }");
        auto* h = new QHBoxLayout(f);
        h->addWidget(crmStatIcon(icon, c, leadScrTint(c, 0.12)));
        auto* v = new QVBoxLayout;
        auto* n = new QLabel("0");
        n->setObjectName(nom);
        n->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(c.name()));
        v->addWidget(n);
        auto* l = new QLabel(libelle);
        l->setStyleSheet("color: #8A8A8A; font-size: 11px;");
        v->addWidget(l);
        h->addLayout(v, 1);
        stats->addWidget(f);
        return n;
    };
    statTotal_ = stat(QStringLiteral("Total"), "lightbulb", kLeadScrAccent, "statTotal");
    statEnCours_ = stat(QStringLiteral("En cours"), "trending_up", QColor(0xFF, 0x98, 0x00), "statEnCours");
    statValeur_ = stat(QStringLiteral("Valeur"), "euro", QColor(0x4C, 0xAF, 0x50), "statValeur");
    statTaux_ = stat(QStringLiteral("Taux"), "percent", QColor(0x9C, 0x27, 0xB0), "statTaux");
    contenu->addLayout(stats);

    auto* filtres = new QHBoxLayout;
    searchField_ = new LumoTextField({.hint = QStringLiteral("Rechercher un lead..."),
                                      .prefixIcon = "search",
                                      .onChanged = [this](const QString& t) { setSearch(t); }});
    searchField_->setObjectName("leadSearch");
    filtres->addWidget(searchField_, 1);
    chip_ = new QPushButton;
    chip_->setObjectName("leadFilterChip");
    chip_->setStyleSheet("QPushButton { color: #006699; background: rgba(0,102,153,0.1); border: 1px solid #006699;"
                         " border-radius: 14px; padding: 5px 12px; font-weight: 600; }");
    connect(chip_, &QPushButton::clicked, this, [this] { clearFilters(); });
    filtres->addWidget(chip_);
    contenu->addLayout(filtres);
    racine->addLayout(contenu);

    const CrmListBody corps = crmListBody({.loadingName = "leadLoading",
                                           .emptyIcon = "inbox",
                                           .emptyTitleName = "leadEmpty",
                                           .emptyTitle = QStringLiteral("Aucun lead trouvé"),
                                           .emptyHint = std::nullopt,
                                           .listName = "leadList"});
    body_ = corps.stack;
    list_ = corps.list;
    // A child of the list, as the delegate is, so the three go together.
    model_ = new LeadListModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new LeadCardDelegate(model_, list_));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        // The clicked row indexes the filtered rows, which is why the lead comes from the model
        // and not from the service.
        if (i.isValid()) openLeadDetail(model_->at(i.row()));
    });
    // redraw selects pages by number and expects the list at 2, after loading at 0 and the empty
    // notice at 1, so the order of insertion matters.
    body_->addWidget(list_);
    racine->addWidget(body_, 1);

    // Parented to the screen but put in no layout, so it floats over the list; placeFab has to
    // position it.
    fab_ = new QPushButton(AppTheme::icon("add", Qt::white, 20), QStringLiteral("Nouveau Lead"), this);
    fab_->setObjectName("leadFab");
    fab_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 24px; padding: 12px 20px;"
                        " font-weight: 600; }");
    connect(fab_, &QPushButton::clicked, this, [this] { showCreateLeadDialog(); });

    // A counter given by the caller replaces the process-wide one, which lets a screen be
    // refreshed on its own.
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    QPointer<LeadScreen> moi(this);
    refresh_ = compteur.listen([moi](const int&) {
        // A hidden screen lets the signal pass without starting a load.
        if (moi && moi->isVisible()) moi->reload();
    });
    terminology_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        // New wording changes no data, so the leads in memory are drawn again without a load.
        if (moi) moi->redraw();
    });
    // The rights come first because redraw shows or hides the creation button from mayCreate_.
    loadPermissions();
    redraw();
    reload();
}

LeadScreen::~LeadScreen() = default;

// Copies the two rights into flags. Neither redraw nor reload reads them again, so they stay as
// they were when the screen was built.
void LeadScreen::loadPermissions() {
    const auto& user = services_.users->currentUser();
    mayCreate_ = crmUserHolds(user, crmLeadRight("creer"));
    mayDelete_ = crmUserHolds(user, crmLeadRight("supprimer"));
}

// Fetches the leads in a job, then installs them from the closure the job returns. Until then the
// service keeps its former list, so the figures stay on view while the body shows the loading
// page.
void LeadScreen::reload() {
    loading_ = true;
    redraw();
    LeadService* service = services_.leads;
    QPointer<LeadScreen> moi(this);
    // Carried by the job so that the screen's own service outlasts a screen closed during the
    // fetch; it is null when the caller supplied the service.
    std::shared_ptr<LeadService> keep = ownService_;
    load_->start(
        [service, moi, keep]() -> std::function<void()> {
            auto liste = service->fetchLeads();
            // Marked mutable so that the fetched list can be moved into the service rather than
            // copied.
            return [moi, service, liste = std::move(liste)]() mutable {
                if (!moi) return;
                service->setLeads(std::move(liste));
                moi->loading_ = false;
                moi->redraw();
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // The former list was not touched, so ending the loading state brings it back beneath
            // the error message.
            moi->loading_ = false;
            moi->redraw();
            showMessage(moi, QStringLiteral("Erreur lors du chargement des leads: ") + e, MessageKind::failure);
        });
}

void LeadScreen::setSearch(const QString& text) {
    filter_.search = text.toStdString();
    // When the call comes from the field itself the texts already match and nothing is written
    // back, which keeps the two from calling each other in a loop. Calls from elsewhere do update
    // the field.
    if (searchField_->text() != text) searchField_->setText(text);
    redraw();
}
// An empty value lifts the status filter; the priority filter, the search and the sort stay as
// they are.
void LeadScreen::setStatusFilter(std::optional<LeadStatus> s) {
    filter_.status = s;
    redraw();
}
void LeadScreen::setPriorityFilter(std::optional<LeadPriority> p) {
    filter_.priorite = p;
    redraw();
}
void LeadScreen::setSort(LeadSortKey key) {
    filter_.sort = key;
    redraw();
}
// Leaves the search text and the sort in place; the chip and the dialog's reset button both come
// here.
void LeadScreen::clearFilters() {
    filter_.status.reset();
    filter_.priorite.reset();
    redraw();
}

// Filters and copies anew at each call, so the result stays valid after the service's list
// changes.
std::vector<Lead> LeadScreen::filteredLeads() const { return filterLeads(services_.leads->leads(), filter_); }

// Rebuilds all that depends on the leads, the filter, the rights or the loading flag. It starts no
// load, so any setter may call it.
void LeadScreen::redraw() {
    title_->setText(QString::fromStdString(AppTerminologyService::instance().plural(kModuleCrmLeads, "Opportunités")));
    const auto& tous = services_.leads->leads();
    // Taken over all loaded leads, so searching or filtering does not move the figures.
    const LeadStats s = calculateLeadStats(tous);
    statTotal_->setText(QString::number(s.total));
    statEnCours_->setText(QString::number(s.enCours));
    statValeur_->setText(QString::fromStdString(leadStatsValeurText(s.valeurTotale)));
    statTaux_->setText(QString::number(s.tauxConversion) + "%");
    const auto chip = leadFilterChipText(filter_);
    chip_->setVisible(chip.has_value());
    if (chip) chip_->setText(QString::fromStdString(*chip) + QStringLiteral("  ✕"));
    const auto visibles = filteredLeads();
    model_->set(visibles);
    // Loading wins over the other two pages, so the empty notice cannot appear before the first
    // answer has come.
    body_->setCurrentIndex(loading_ ? 0 : (visibles.empty() ? 1 : 2));
    fab_->setVisible(mayCreate_);
    // Setting the chip, list and button may change sizes, so the button is placed last.
    placeFab();
}

void LeadScreen::showFilterDialog() {
    QDialog d(this);
    d.setObjectName("leadFilterDialog");
    d.setWindowTitle(QStringLiteral("Filtrer les leads"));
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(QStringLiteral("Filtrer les leads"));
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    const auto chipStyle = [](bool on) {
        return on ? QStringLiteral("QPushButton { color: white; background: #006699; border-radius: 14px; padding: 5px 12px; }")
                  : QStringLiteral("QPushButton { color: #374151; background: #F3F4F6; border-radius: 14px; padding: 5px 12px; }");
    };
    v->addWidget(new QLabel(QStringLiteral("Statut:")));
    auto* ls = new QHBoxLayout;
    for (const LeadStatus s : kLeadScrStatuses) {
        auto* b = new QPushButton(leadScrText(leadStatusLabel(s)));
        b->setObjectName(QStringLiteral("filterStatus_") + leadScrText(enumName(s)));
        // Fixed when the button is made. It cannot go stale, because a choice closes the dialog
        // and the next opening builds new buttons.
        const bool on = filter_.status == s;
        b->setStyleSheet(chipStyle(on));
        connect(b, &QPushButton::clicked, &d, [this, &d, s, on] {
            // Clicking the active status lifts it; any other replaces it.
            setStatusFilter(on ? std::nullopt : std::optional<LeadStatus>(s));
            d.accept();
        });
        ls->addWidget(b);
    }
    v->addLayout(ls);
    v->addWidget(new QLabel(QStringLiteral("Priorité:")));
    auto* lp = new QHBoxLayout;
    for (const LeadPriority p : kLeadScrPriorities) {
        auto* b = new QPushButton(leadScrText(leadPriorityLabel(p)));
        b->setObjectName(QStringLiteral("filterPriority_") + leadScrText(enumName(p)));
        const bool on = filter_.priorite == p;
        b->setStyleSheet(chipStyle(on));
        connect(b, &QPushButton::clicked, &d, [this, &d, p, on] {
            setPriorityFilter(on ? std::nullopt : std::optional<LeadPriority>(p));
            d.accept();
        });
        lp->addWidget(b);
    }
    lp->addStretch();
    v->addLayout(lp);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* reset = new QPushButton(QStringLiteral("Réinitialiser"));
    reset->setObjectName("filterReset");
    connect(reset, &QPushButton::clicked, &d, [this, &d] {
        clearFilters();
        d.accept();
    });
    actions->addWidget(reset);
    auto* fermer = new QPushButton(QStringLiteral("Fermer"));
    fermer->setObjectName("filterClose");
    // Closes without a change, since the choices above apply themselves before accepting.
    connect(fermer, &QPushButton::clicked, &d, &QDialog::reject);
    actions->addWidget(fermer);
    v->addLayout(actions);
    d.exec();
}

void LeadScreen::showSortDialog() {
    QDialog d(this);
    d.setObjectName("leadSortDialog");
    d.setWindowTitle(QStringLiteral("Trier par"));
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(QStringLiteral("Trier par"));
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    const std::pair<LeadSortKey, QString> choix[] = {{LeadSortKey::date, QStringLiteral("Date de création")},
                                                     {LeadSortKey::montant, QStringLiteral("Montant")},
                                                     {LeadSortKey::priorite, QStringLiteral("Priorité")}};
    // Runs parallel to choix: a new sort key needs its name here at the same position, or the loop
    // reads past the end.
    const char* noms[] = {"sortDate", "sortMontant", "sortPriorite"};
    int i = 0;
    for (const auto& [key, label] : choix) {
        auto* r = new QRadioButton(label);
        r->setObjectName(noms[i++]);
        r->setChecked(filter_.sort == key);
        // Listens to clicked, which setChecked does not emit, so marking the current key does not
        // close the dialog. Clicking the key already in force does emit it and simply closes.
        connect(r, &QRadioButton::clicked, &d, [this, &d, key = key] {
            setSort(key);
            d.accept();
        });
        v->addWidget(r);
    }
    d.exec();
}

// Runs a change in three steps: copy the service as the job starts, apply the change to the copy,
// then adopt the copy's list here. done, which may be empty, receives true after a stored change
// and false after a failed one.
void LeadScreen::write(std::function<void(LeadService&)> change, QString success, QString failurePrefix,
                       std::function<void(bool)> done) {
    LeadService* service = services_.leads;
    QPointer<LeadScreen> moi(this);
    writes_->runPrepared(
        [service, moi, change, success, done]() -> LeadJobQueue::Work {
            // Copied when the write starts, on the main thread: the worker
            // writes through the copy and the screen's list is only ever
            // touched here.
            auto copie = std::make_shared<LeadService>(*service);
            return [copie, change, service, moi, success, done]() -> std::function<void()> {
                change(*copie);
                return [copie, service, moi, success, done] {
                    if (!moi) return;
                    // The copy's list goes on show at once, then the reload replaces it with what
                    // the database holds, including changes made elsewhere.
                    service->setLeads(copie->leads());
                    moi->redraw();
                    moi->reload();
                    showMessage(moi, success, MessageKind::success);
                    if (done) done(true);
                };
            };
        },
        [moi, failurePrefix, done](const QString& e) {
            // The change touched nothing but the copy, so the list on screen needs no undoing
            // after a failure.
            if (moi) showMessage(moi, failurePrefix + e, MessageKind::failure);
            if (done) done(false);
        });
}

// Replaces the lead in the list in memory and queues no write of its own. An id that is not in the
// list changes no row.
void LeadScreen::storeUpdated(const Lead& lead) {
    auto liste = services_.leads->leads();
    for (auto& l : liste)
        if (l.id == lead.id) l = lead;
    services_.leads->setLeads(std::move(liste));
    redraw();
    showMessage(this, QStringLiteral("Lead mis à jour avec succès"), MessageKind::success);
}

void LeadScreen::storeDeleted(const std::string& id) {
    // Without the right the detail screen's deletion does nothing here.
    if (!mayDelete_) return;
    // Copied into the job so that the object lives until the deletion has run, even if the screen
    // goes first.
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    // The key joins the action and the lead: id 42 gives "suppression/42", distinct from
    // "creation/42". Passing no callback means the outcome shows only as a message.
    write([id, actions](LeadService& s) { actions->executer("suppression/" + id, "", [&] { s.deleteLead(id); }); },
          QStringLiteral("Lead supprimé avec succès"), QStringLiteral("Erreur lors de la suppression: "));
}

// Expects lead.id to be set already, as it forms the action's key. done passes through to write,
// which tells the form whether the creation succeeded.
void LeadScreen::storeNew(const Lead& lead, std::function<void(bool)> done) {
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    write([lead, actions](LeadService& s) { actions->executer("creation/" + lead.id, "", [&] { s.addLead(lead); }); },
          QStringLiteral("Lead créé avec succès"), QStringLiteral("Erreur lors de la création: "), std::move(done));
}

LeadDetailScreen* LeadScreen::openLeadDetail(const Lead& lead) {
    QPointer<LeadScreen> moi(this);
    // Copied because the argument may refer to a model row, which the next redraw replaces while
    // the page is still open.
    const std::string id = lead.id;
    auto* page = new LeadDetailScreen(
        lead,
        [moi](const Lead& l) {
            // The page may outlive this screen, so both callbacks test the pointer before use.
            if (moi) moi->storeUpdated(l);
        },
        [moi, id] {
            if (moi) moi->storeDeleted(id);
        },
        LeadDetailServices{.users = services_.users,
                           .refreshCounter = services_.refreshCounter,
                           .pipeline = services_.pipeline,
                           .activites = services_.activites});
    leadOpenPage(this, page);
    return page;
}

void LeadScreen::showCreateLeadDialog() {
    QPointer<LeadScreen> moi(this);
    LeadFormDialog dialog(
        [moi](const Lead& lead, LeadFormDialog::Done done) {
            // Hands the form's callback on with the lead, so the form learns the result once the
            // write has ended, not when it is queued.
            if (moi) moi->storeNew(lead, std::move(done));
        },
        services_.form, this);
    dialog.exec();
}

void LeadScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout holds the button, so it must be placed again whenever the size changes.
    placeFab();
}

void LeadScreen::placeFab() { crmPlaceFab(fab_, this); }

}  // namespace tavrin::crm
