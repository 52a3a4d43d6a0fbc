/*
 * Shows the audit journal as a list grouped by day, next to a pane that details the selected entry
 * and compares its data before and after the action. A filter change ends in load(), which copies
 * the filters, queries the database on a thread of its own (or through options_.worker) and passes
 * a result that is still current to applyLoad(). applyLoad() replaces entries_ and redraws the
 * counters, the drop-downs, the list and the detail pane from it. The widgets, entries_, selected_
 * and the filters belong to the GUI thread; the query works on copies. List rows carry their
 * texts, colours and flags by position, so refreshList(), entryLayout() and paintEntry() must
 * agree on the order.
 */
#include "features/audit/screens/audit_log_screen.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "features/users/services/user_service.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "platform/text.h"

namespace tavrin::audit {

using users::AdminHeader;
using users::AdminListView;
using users::AdminRow;
using users::CardFrame;
using users::StatePanel;
using users::iconLabel;
using users::textLabel;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

struct ModuleLook {
    const char* code;
    const char* label;  // null: the code itself
    QRgb color;         // 0: the default grey-blue
    const char* icon;   // null: the history icon
};
constexpr QRgb kDefaultModuleColor = 0xFF64748B;
// The parts fall back independently: "stock" has its own icon but shows its code in the default
// colour, while "stocks" has a label and a colour but the history icon. A code missing from the
// table gets all three defaults.
constexpr ModuleLook kModules[] = {
    {"auth", "Authentification", 0xFFD97706, "lock"},
    {"pos", "Point de Vente", 0xFF059669, "point_of_sale"},
    {"catalogue", "Catalogue", 0xFF7C3AED, "inventory_2"},
    {"stocks", "Stocks", 0xFF0891B2, nullptr},
    {"stock", nullptr, 0, "warehouse"},
    {"fournisseurs", "Fournisseurs", 0xFF0891B2, nullptr},
    {"entrepot_emplacement", "Entrepôts & Emplacements", 0, nullptr},
    {"facturation", "Facturation & Devis", 0xFF16A34A, "receipt"},
    {"facturation_devis", "Facturation & Devis", 0xFF16A34A, nullptr},
    {"comptabilite", "Comptabilité", 0xFF6366F1, "account_balance"},
    {"caisse", "Caisse", 0xFF059669, nullptr},
    {"achat", "Achats", 0xFFEA580C, nullptr},
    {"expression_besoin", "Expression de besoin", 0, nullptr},
    {"tresorerie", "Trésorerie", 0xFF0F766E, nullptr},
    {"crm_clients", "CRM – Clients", 0, nullptr},
    {"tiers_payants", "CRM – Tiers payants", 0, nullptr},
    {"crm_prospects", "CRM – Prospects", 0, nullptr},
    {"crm_calendrier", "CRM – Calendrier", 0, nullptr},
    {"crm_leads", "CRM – Opportunités", 0, nullptr},
    {"crm_campagnes", "CRM – Campagnes", 0, nullptr},
    {"crm_tickets", "CRM – Tickets support", 0, nullptr},
    {"crm_dashboard", "CRM – Tableau de bord", 0, nullptr},
    {"plan_salle", "Plan de salle", 0, nullptr},
    {"personnel", "Ressources Humaines", 0xFFDB2777, nullptr},
    {"rh", "Ressources Humaines", 0xFFDB2777, "badge"},
    {"pointage", "Pointage", 0xFF059669, nullptr},
    {"planning", "Planning", 0, nullptr},
    {"messagerie", "Messagerie", 0, nullptr},
    {"chat_interne", "Chat interne", 0, nullptr},
    {"tpe", "TavrinTPE", 0xFF0EA5E9, nullptr},
};

// Exact, case-sensitive match. Null for an unknown code, which callers must test before reading a
// field.
const ModuleLook* lookFor(const std::string& code) {
    for (const auto& m : kModules)
        if (code == m.code) return &m;
    return nullptr;
}

// Local calendar day with padded numbers, such as 05/03/2026. applyLoad() and refreshList() also
// compare these texts to tell whether two entries fall on the same day, so the format must keep
// day, month and year.
QString dayText(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QString("%1/%2/%3").arg(l.day(), 2, 10, QChar('0')).arg(l.month(), 2, 10, QChar('0')).arg(l.year());
}
QString timeText(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QString("%1:%2").arg(l.hour(), 2, 10, QChar('0')).arg(l.minute(), 2, 10, QChar('0'));
}
QString dateTimeText(const DateTime& t) {
    const DateTime l = t.toLocal();
    return dayText(t) + QString(" %1:%2:%3")
                            .arg(l.hour(), 2, 10, QChar('0'))
                            .arg(l.minute(), 2, 10, QChar('0'))
                            .arg(l.second(), 2, 10, QChar('0'));
}

// Strings come out without their JSON quotes, other values as JSON text. compare() relies on this
// text, so the string "5" and the number 5 count as the same value.
std::string valueText(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }


// The entry row's parts, shared by the painter and the click test.
struct EntryLayout {
    // recordChip stays an empty rectangle when the entry has no record id.
    QRect tile, label, time, moduleChip, person, name, recordChip;
};

// Places the parts of an entry from the row's rectangle and texts alone, so that painting and
// click test get the same rectangles without storing any.
EntryLayout entryLayout(const QRect& r, const AdminRow& row) {
    // texts: action label, module label, display name, record id, time, icon
    EntryLayout l;
    l.tile = QRect(r.left(), r.center().y() - 20, 40, 40);
    const int x = r.left() + 52;
    QFontMetrics small(AppTheme::textFont(11, QFont::DemiBold));
    QFontMetrics mono(QFont("monospace", 9));
    // Sized for a full "00:00" rather than for the row's own time, which keeps the label's right
    // limit the same from row to row.
    const int timeWidth = QFontMetrics(AppTheme::textFont(12)).horizontalAdvance("00:00") + 4;
    l.time = QRect(r.right() - timeWidth, r.top() + 10, timeWidth, 20);
    l.label = QRect(x, r.top() + 10, l.time.left() - 8 - x, 20);
    const int line2 = r.top() + 38;
    // The width uses the font paintEntry() draws the chip with; a change of font there has to be
    // made here too. Long labels stop at 150 pixels and are elided.
    l.moduleChip = QRect(x, line2, std::min(small.horizontalAdvance(row.texts[1]) + 14, 150), 20);
    int right = r.right();
    // The second line is shared out from both ends: module chip on the left, record chip on the
    // right, and the person's name gets what remains between them.
    if (!row.texts[3].isEmpty()) {
        const int w = std::min(mono.horizontalAdvance(row.texts[3]) + 16, 150);
        l.recordChip = QRect(right - w, line2, w, 20);
        right = l.recordChip.left() - 8;
    }
    l.person = QRect(l.moduleChip.right() + 10, line2 + 2, 16, 16);
    // Two wide chips can leave no room; the width then stops at 0 instead of turning negative.
    l.name = QRect(l.person.right() + 4, line2, std::max(0, right - l.person.right() - 4), 20);
    return l;
}

// strong adds a border and a deeper tint; paintEntry() uses it for the record that the reference
// filter names exactly.
void paintChip(QPainter& p, const QRect& r, const QString& text, QColor color, QFont font, bool strong) {
    QColor tint = color;
    tint.setAlphaF(strong ? 0.22 : 0.10);
    p.setPen(strong ? QPen(color, 1) : Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(r), 5, 5);
    p.setFont(font);
    p.setPen(color);
    // The 12 pixels taken off are the two margins of 6. entryLayout() adds 14 or 16 to the
    // measured text, so a label below the 150-pixel cap is shown whole.
    p.drawText(r.adjusted(6, 0, -6, 0), Qt::AlignCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width() - 12));
}

void paintEntry(QPainter& p, const QRect& r, const AdminRow& row) {
    if (row.band) {
        // texts: day, count; drawn as a heading band across the list
        const QRectF band = QRectF(r).adjusted(4, 6, -4, -2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFFE9EEF3));
        p.drawRoundedRect(band, 6, 6);
        p.setFont(AppTheme::iconFont(16));
        p.setPen(QColor(AppTheme::primary));
        p.drawText(QRectF(band.left() + 8, band.top(), 20, band.height()), Qt::AlignCenter, AppTheme::iconText("calendar_today"));
        p.setFont(AppTheme::textFont(12, QFont::Bold));
        p.setPen(QColor(0xFF334155));
        p.drawText(band.adjusted(34, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, row.texts[0]);
        p.setFont(AppTheme::textFont(11, QFont::DemiBold));
        p.setPen(QColor(AppTheme::mutedText));
        p.drawText(band.adjusted(34, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, row.texts[1]);
        // A band row carries only its two texts, without colours or flags, so it must leave before
        // row.colors[0] and row.flags[0] are read.
        return;
    }
    const QColor color = row.colors[0];
    // flags[0] marks a system action, shown in italics and with a muted label; flags[1] marks a
    // record id equal to the reference filter.
    const bool system = row.flags[0];
    const EntryLayout l = entryLayout(r, row);
    QColor tint = color;
    tint.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(l.tile), 8, 8);
    p.setFont(AppTheme::iconFont(22));
    p.setPen(color);
    p.drawText(l.tile, Qt::AlignCenter, AppTheme::iconText(row.texts[5].toStdString()));
    QFont label = AppTheme::textFont(14, QFont::DemiBold);
    label.setItalic(system);
    p.setFont(label);
    p.setPen(system ? QColor(AppTheme::mutedText) : QColor(AppTheme::onSurface));
    p.drawText(l.label, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(label).elidedText(row.texts[0], Qt::ElideRight, l.label.width()));
    p.setFont(AppTheme::textFont(12));
    p.setPen(QColor(AppTheme::mutedText));
    p.drawText(l.time, Qt::AlignRight | Qt::AlignVCenter, row.texts[4]);
    paintChip(p, l.moduleChip, row.texts[1], color, AppTheme::textFont(11, QFont::DemiBold), false);
    p.setFont(AppTheme::iconFont(15));
    p.setPen(QColor(AppTheme::mutedText));
    p.drawText(l.person, Qt::AlignCenter, AppTheme::iconText("person"));
    QFont name = AppTheme::textFont(12);
    name.setItalic(system);
    p.setFont(name);
    // Drawn with the muted pen set for the person icon just above.
    p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(name).elidedText(row.texts[2], Qt::ElideRight, l.name.width()));
    if (!row.texts[3].isEmpty()) {
        // Has to stay the font that entryLayout() measures the record id with, or the chip no
        // longer fits its text.
        QFont mono("monospace", 9);
        paintChip(p, l.recordChip, row.texts[3], row.flags[1] ? QColor(AppTheme::primary) : QColor(0xFF475569), mono, row.flags[1]);
    }
}

// One line of the information card. The widget is returned without a parent; the caller puts it in
// a layout, which gives it its owner.
QWidget* detailRow(const char* icon, const QString& label, const QString& value, bool mono, bool italic) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(10);
    h->addWidget(iconLabel(icon, QColor(AppTheme::mutedText), 18));
    auto* l = textLabel(label, 12, QFont::Normal, QColor(AppTheme::mutedText));
    l->setFixedWidth(130);
    h->addWidget(l);
    auto* v = textLabel(value, 13, QFont::Medium, italic ? QColor(AppTheme::mutedText) : QColor(AppTheme::onSurface));
    QFont f = mono ? QFont("monospace", 10) : v->font();
    f.setItalic(italic);
    v->setFont(f);
    // Font properties in a style sheet take precedence over setFont(), so the typeface and the
    // slant are given in both places.
    if (mono) v->setStyleSheet(v->styleSheet() + " font-family: monospace; font-size: 12px;");
    if (italic) v->setStyleSheet(v->styleSheet() + " font-style: italic;");
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->setWordWrap(true);
    // Named after its label, for example "value:Machine", so that a single value can be found
    // among the rows.
    v->setObjectName("value:" + label);
    h->addWidget(v, 1);
    return w;
}

QFrame* separator() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QString("background: %1;").arg(QColor(AppTheme::divider).name()));
    return line;
}

}  // namespace

AuditLogScreen::AuditLogScreen(QWidget* parent) : AuditLogScreen(Options{}, parent) {}

// Builds the header, the filter bar and the stacked pages, then starts the first load. Signal
// handlers only call the filter methods, load() or selectEntry(), so the state changes in one
// place whatever widget caused it.
AuditLogScreen::AuditLogScreen(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("AuditLogScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* header = new AdminHeader("history", "JOURNAL D'AUDIT");
    statEntries_ = header->addStat("statEntries", "list_alt", "Entrées");
    statToday_ = header->addStat("statToday", "today", "Aujourd'hui");
    statUsers_ = header->addStat("statUsers", "people", "Utilisateurs");
    header->addStretch();
    connect(header->addButton("refreshButton", "refresh", "Actualiser"), &QPushButton::clicked, this, [this] { load(); });
    root->addWidget(header);

    auto* barCard = new CardFrame(nullptr, 8);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText("Rechercher…");
    search_->setClearButtonEnabled(true);
    search_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText)), QLineEdit::LeadingPosition);
    // Starts a load at each change of the text; when typing outruns the queries, the generation
    // number in load() discards the overtaken results.
    connect(search_, &QLineEdit::textChanged, this, [this] { load(); });
    bar->addWidget(search_, 3);
    reference_ = new QLineEdit;
    reference_->setObjectName("referenceController");
    reference_->setPlaceholderText("Référence ou nom d'article…");
    reference_->setClearButtonEnabled(true);
    reference_->setFont(QFont("monospace"));
    reference_->addAction(AppTheme::icon("tag", QColor(AppTheme::mutedText)), QLineEdit::LeadingPosition);
    connect(reference_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The trimmed text is kept in referenceFilter_, which load(), filtersDiffer() and
        // refreshList() read; the search box has no such copy and is read directly.
        referenceFilter_ = text::trim(t.toStdString());
        load();
    });
    bar->addWidget(reference_, 3);
    module_ = new QComboBox;
    module_->setObjectName("moduleFilter");
    module_->setMinimumWidth(170);
    // activated() fires on the user's choice only, so refreshFilters() can refill the list without
    // starting another load. The first item holds an empty string, which means no filter.
    connect(module_, &QComboBox::activated, this, [this](int i) { setModuleFilter(module_->itemData(i).toString().toStdString()); });
    bar->addWidget(module_, 2);
    user_ = new QComboBox;
    user_->setObjectName("userFilter");
    user_->setMinimumWidth(170);
    connect(user_, &QComboBox::activated, this, [this](int i) { setUserFilter(user_->itemData(i).toString().toStdString()); });
    bar->addWidget(user_, 2);
    period_combo_ = new QComboBox;
    period_combo_->setObjectName("periodFilter");
    period_combo_->setMinimumWidth(170);
    connect(period_combo_, &QComboBox::activated, this, [this](int i) {
        // The item's index is the Period value, here and in refreshFilters(), so the items must
        // keep the order of the enumeration. Item 3 asks for dates first instead of setting the
        // period at once.
        if (i == 3) pickCustomRange();
        else setPeriod(static_cast<Period>(i));
    });
    bar->addWidget(period_combo_, 2);
    reset_ = new QPushButton("Réinitialiser");
    reset_->setObjectName("resetFilters");
    reset_->setProperty("variant", "text");
    reset_->setIcon(AppTheme::icon("close", QColor(AppTheme::primary), 16));
    connect(reset_, &QPushButton::clicked, this, [this] { resetFilters(); });
    bar->addWidget(reset_);
    barCard->body()->addLayout(bar);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(12, 10, 12, 0);
    barRow->addWidget(barCard);
    root->addLayout(barRow);

    // The pages are chosen by number: 0 for progress, 1 for no entries, 2 for the list with its
    // detail. load() and refreshList() depend on the order in which they are added here.
    content_ = new QStackedWidget;
    auto* loading = new QWidget;
    auto* lv = new QVBoxLayout(loading);
    auto* progress = new QProgressBar;
    // Minimum and maximum both 0 make a busy indicator, since the length of a query is not known
    // beforehand.
    progress->setRange(0, 0);
    progress->setFixedWidth(220);
    progress->setTextVisible(false);
    lv->addWidget(progress, 0, Qt::AlignCenter);
    content_->addWidget(loading);
    auto* empty = new StatePanel("emptyState");
    empty->setContent("history", "Aucune entrée d'audit", "Aucune action ne correspond aux filtres sélectionnés.");
    content_->addWidget(empty);
    auto* panes = new QWidget;
    auto* p = new QHBoxLayout(panes);
    p->setContentsMargins(12, 8, 16, 16);
    p->setSpacing(14);
    AdminListView::Look look;
    look.rowHeight = 66;
    look.bandHeight = 38;
    look.paint = [](QPainter& painter, const QRect& r, const AdminRow& row, bool) { paintEntry(painter, r, row); };
    look.hit = [](const QRect& r, const AdminRow& row, const QPoint& at) {
        if (row.texts[3].isEmpty()) return QString();
        // The chip's rectangle is worked out again with the function the painter uses, so the
        // clickable area is the drawn one.
        return entryLayout(r, row).recordChip.contains(at) ? QString("reference") : QString();
    };
    look.tooltip = [](const AdminRow& row) { return row.band || row.texts[3].isEmpty() ? QString() : QString("Filtrer par cette référence"); };
    list_ = new AdminListView(look);
    list_->setObjectName("entryList");
    list_->setFixedWidth(480);
    connect(list_, &AdminListView::rowClicked, this, [this](const QString& id) { selectEntry(id.toStdString()); });
    // The record id as the reference filter: the record's whole history.
    const auto filterByRecord = [this](const QString& id) {
        // The list hands over the entry's id, while the filter needs the record's id; entries
        // without a record are passed over and leave the filter as it is.
        for (const auto& e : entries_)
            if (qs(e.id) == id && !e.recordId.empty()) {
                setReference(qs(e.recordId));
                // Leaving at once matters: setReference() starts a load, and with options_.worker
                // that load replaces entries_ before it returns, which would invalidate the loop.
                return;
            }
    };
    // The zone's name is ignored because look.hit knows a single zone. A double click anywhere on
    // the row has the same effect as a click on its chip.
    connect(list_, &AdminListView::zoneClicked, this, [filterByRecord](const QString& id, const QString&) { filterByRecord(id); });
    connect(list_, &AdminListView::rowDoubleClicked, this, filterByRecord);
    p->addWidget(list_);
    // Page 0 is the prompt, page 1 the entry's detail; refreshDetail() switches between them by
    // number.
    detailStack_ = new QStackedWidget;
    auto* prompt = new StatePanel("selectPrompt");
    prompt->setContent("touch_app", "Sélectionnez une entrée\npour voir les détails");
    detailStack_->addWidget(prompt);
    detail_ = new QScrollArea;
    detail_->setObjectName("detail");
    detail_->setWidgetResizable(true);
    detail_->setFrameShape(QFrame::NoFrame);
    detail_->setStyleSheet("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"
                                 " QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                                 " QScrollBar::handle:vertical { background: #C9CED4; border-radius: 4px; min-height: 32px; }"
                                 " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }");
    detailStack_->addWidget(detail_);
    p->addWidget(detailStack_, 1);
    content_->addWidget(panes);
    root->addWidget(content_, 1);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#AuditLogScreen { background: %1; }").arg(QColor(AppTheme::shellPageBackground).name()));
    // Comes before load() so that the account names are there when the first entries are
    // displayed. Both come after the widgets are built, since with options_.worker the load fills
    // them before it returns.
    loadUsers();
    load();
    // Reloads asked for by the follower are silent: the current page stays up instead of giving
    // way to the progress bar.
    follower_ = new RefreshFollower(this, options_.refreshCounter, [this] { load(true); });
}

// Waits for the queries still under way, because their threads hold a plain pointer to the
// database: the database then only has to outlive the screen. Pointers to threads already deleted
// have become null and are skipped. Closing can therefore block until a query ends.
AuditLogScreen::~AuditLogScreen() {
    for (const auto& t : running_)
        if (t) t->wait();
}

// A database given in the options has precedence; the shared instance is asked for only when there
// is none. users() follows the same rule.
IsarDatabaseService& AuditLogScreen::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
users::UserService& AuditLogScreen::users() const {
    return options_.users ? *options_.users : users::UserService::instance();
}

// Fills the map from user id to account name that displayName() reads. The constructor calls it
// and load() does not, so an account renamed meanwhile keeps its former name in this screen.
void AuditLogScreen::loadUsers() {
    try {
        // A failure here does not stop the journal from opening: for an id missing from the map,
        // displayName() shows the name recorded with the entry.
        users().initialize();
    } catch (const std::exception&) {
    }
    userNames_.clear();
    for (const auto& u : users().users()) userNames_[u.id] = u.username;
}

// Turns the chosen period into two instants, both in local time. The preset periods end at now,
// which load() reads afresh, so they move forward with each reload.
std::pair<DateTime, DateTime> AuditLogScreen::resolveDateRange(const DateTime& now) const {
    const DateTime local = now.toLocal();
    switch (period_) {
        case Period::today:
            // Starts at local midnight, whereas the two periods below go back a number of hours:
            // on 10 March at 14:30, the last 7 days begin on 3 March at 14:30, not at midnight.
            return {DateTime::local(local.year(), local.month(), local.day()), local};
        case Period::last7days:
            return {local.subtract(std::chrono::hours(24 * 7)), local};
        case Period::last30days:
            return {local.subtract(std::chrono::hours(24 * 30)), local};
        case Period::custom:
            if (custom_) return *custom_;
            // Custom period without dates: the last 7 days serve instead.
            return {local.subtract(std::chrono::hours(24 * 7)), local};
    }
    return {local, local};
}

// Reads the filters on the GUI thread, runs the query elsewhere and comes back through done.
// silent leaves the current page in place while the query runs.
void AuditLogScreen::load(bool silent) {
    // Each load has its generation: a result that a newer load overtook,
    // or that arrives after the screen closed, is dropped.
    const std::uint64_t generation = ++loadGeneration_;
    if (!silent) content_->setCurrentIndex(0);
    const auto [start, end] = resolveDateRange(DateTime::now());
    const std::string search = text::trim(search_->text().toStdString());
    AuditLogFilters filters{.dateDebut = start, .dateFin = end};
    // Empty filters are left unset instead of being passed on as empty strings to match.
    if (!moduleFilter_.empty()) filters.module = moduleFilter_;
    if (!userFilter_.empty()) filters.userId = userFilter_;
    if (!search.empty()) filters.search = search;
    struct Result {
        std::vector<AuditEntry> entries;
        bool failed = false;
    };
    // Shared by both lambdas, so it lives as long as either needs it. The query writes to it, and
    // done reads it only after the query has finished, hence no lock.
    auto result = std::make_shared<Result>();
    IsarDatabaseService* db = &database();
    // Runs on another thread: it captures copies and the database pointer, never this, and must
    // not touch a widget or a member of the screen.
    auto work = [db, filters, reference = text::toLower(referenceFilter_), result] {
        try {
            // At most 1000 entries come back. The reference is matched afterwards, among those
            // entries only.
            result->entries = db->getAuditLogs(1000, filters);
        } catch (const std::exception&) {
            // An exception must not leave the thread's function, which would end the program; it
            // is reported to done through this flag.
            result->failed = true;
            return;
        }
        if (reference.empty()) return;
        // An entry stays if its record id or its entity name contains the reference, in lower case
        // on both sides: "caf" keeps an article named "Café crème".
        std::erase_if(result->entries, [&](const AuditEntry& e) {
            return text::toLower(e.recordId).find(reference) == std::string::npos &&
                   text::toLower(extractEntityName(e)).find(reference) == std::string::npos;
        });
    };
    QPointer<AuditLogScreen> self(this);
    auto done = [self, generation, result, silent] {
        // If load 5 starts while load 4 is still querying, the result of 4 finds loadGeneration_
        // at 5 and is left aside, even if it arrives last.
        if (!self || generation != self->loadGeneration_) return;
        if (result->failed) {
            // What is shown stays until a load succeeds.
            if (!silent) self->content_->setCurrentIndex(self->entries_.empty() ? 1 : 2);
            return;
        }
        self->applyLoad(std::move(result->entries));
    };
    if (options_.worker) {
        // done() follows directly, so the supplied worker must have finished the work when it
        // returns; one that merely queued it would have done() read an empty result.
        options_.worker(work);
        done();
        return;
    }
    QThread* thread = QThread::create(std::move(work));
    // Finished threads are deleted by the connection below, which nulls their QPointer; those
    // entries are cleared here so that running_ does not grow with each load.
    std::erase_if(running_, [](const QPointer<QThread>& t) { return t.isNull(); });
    running_.push_back(thread);
    // With this as the context object, done runs on the GUI thread, and not at all once the screen
    // is destroyed. The connections precede start() so that a very short query cannot finish
    // unnoticed.
    connect(thread, &QThread::finished, this, std::move(done));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Installs a new result. The counters describe the entries loaded, after filtering and the
// 1000-entry limit, not the whole journal.
void AuditLogScreen::applyLoad(std::vector<AuditEntry> loaded) {
    entries_ = std::move(loaded);
    // The selection lasts only while its entry is part of the result; otherwise the detail pane
    // would show an entry that the list no longer contains.
    if (selected_ && std::none_of(entries_.begin(), entries_.end(), [&](const AuditEntry& e) { return e.id == selected_->id; }))
        selected_.reset();
    const QString today = dayText(DateTime::now());
    std::set<std::string> userIds;
    int todays = 0;
    for (const auto& e : entries_) {
        userIds.insert(e.userId);
        // Adds 1 when the comparison holds, 0 otherwise.
        todays += dayText(e.timestamp) == today;
    }
    statEntries_->setText(QString::number(entries_.size()));
    statToday_->setText(QString::number(todays));
    statUsers_->setText(QString::number(userIds.size()));
    refreshFilters();
    refreshList();
    refreshDetail();
}

// Rebuilds the drop-downs from the loaded entries and restores their current choice. Modules and
// users are those present in the result, so a narrower filter also shortens these lists.
void AuditLogScreen::refreshFilters() {
    updatingFilters_ = true;
    module_->clear();
    module_->addItem("Tous les modules", QString());
    std::set<std::string> modules;
    for (const auto& e : entries_) modules.insert(e.module);
    for (const auto& m : modules) {
        QPixmap dot(12, 12);
        dot.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is made into an icon; a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&dot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colorForModule(m));
            painter.drawEllipse(QRectF(1, 1, 10, 10));
        }
        module_->addItem(QIcon(dot), labelForModule(m), qs(m));
    }
    // findData() returns -1 when no loaded entry has the filtered module; max() then brings the
    // selection to item 0. The user list below does the same.
    module_->setCurrentIndex(std::max(0, module_->findData(qs(moduleFilter_))));
    user_->clear();
    user_->addItem("Tous les utilisateurs", QString());
    std::vector<std::string> seen;
    for (const auto& e : entries_) {
        // A user appears once, in the order first met, under the name recorded in the first of
        // their entries.
        if (std::find(seen.begin(), seen.end(), e.userId) != seen.end()) continue;
        seen.push_back(e.userId);
        user_->addItem(displayName(e.userId, e.userName), qs(e.userId));
    }
    user_->setCurrentIndex(std::max(0, user_->findData(qs(userFilter_))));
    period_combo_->clear();
    period_combo_->addItems({"Aujourd'hui", "7 derniers jours", "30 derniers jours"});
    period_combo_->addItem(period_ == Period::custom && custom_
                               ? dayText(custom_->first) + " – " + dayText(custom_->second)
                               : QString("Période personnalisée…"));
    period_combo_->setCurrentIndex(static_cast<int>(period_));
    // A control that filters is drawn in the accent colour.
    const auto look = [](const char* type, bool active) {
        return QString("%1 { border: %2px solid %3; border-radius: 6px; padding: 6px 10px; background: %4; }")
            .arg(type)
            .arg(active ? 2 : 1)
            .arg(QColor(active ? AppTheme::primary : AppTheme::fieldBorder).name())
            .arg(active ? "#EEF5FA" : "white");
    };
    module_->setStyleSheet(users::comboStyle(!moduleFilter_.empty()));
    user_->setStyleSheet(users::comboStyle(!userFilter_.empty()));
    // The last 7 days are the default period, so only another choice counts as an active filter.
    period_combo_->setStyleSheet(users::comboStyle(period_ != Period::last7days));
    reference_->setStyleSheet(look("QLineEdit", !referenceFilter_.empty()));
    search_->setStyleSheet(look("QLineEdit", false));
    reset_->setVisible(filtersDiffer());
    updatingFilters_ = false;
}

// Decides whether the reset button is visible. It has to cover whatever resetFilters() restores;
// custom_ needs no test, since it only has effect while period_ is custom.
bool AuditLogScreen::filtersDiffer() const {
    return !moduleFilter_.empty() || !userFilter_.empty() || !referenceFilter_.empty() || period_ != Period::last7days ||
           !search_->text().isEmpty();
}

// Turns entries_ into rows, with a heading band in front of each run of entries from the same day.
// A band is opened when the day changes from one entry to the next, so the entries must come
// sorted by time for a day to have a single band.
void AuditLogScreen::refreshList() {
    content_->setCurrentIndex(entries_.empty() ? 1 : 2);
    std::vector<AdminRow> rows;
    rows.reserve(entries_.size() + 8);
    // Position of the open band in rows. An index is kept rather than a pointer because
    // push_back() may move the rows.
    std::size_t band = 0;
    int count = 0;
    QString bandDay;
    const auto closeBand = [&] {
        // The number of actions is known only when the day is over, so it is written into the band
        // afterwards. Before the first band count is 0 and nothing is written.
        if (count > 0) rows[band].texts[1] = QString::number(count) + users::plural(count, " action");
    };
    for (const auto& e : entries_) {
        const QString day = dayText(e.timestamp);
        if (count == 0 || day != bandDay) {
            closeBand();
            band = rows.size();
            rows.push_back(AdminRow{.id = "band:" + day, .band = true, .texts = {day, QString()}});
            bandDay = day;
            count = 0;
        }
        ++count;
        // texts, colors and flags are read by index in entryLayout() and paintEntry(), so their
        // order is fixed. The second flag asks for the exact record id, while load() accepts part
        // of it in any case: the filter "abc" lists "ABC-1" without highlighting it.
        rows.push_back(AdminRow{.id = qs(e.id),
                                .texts = {qs(e.actionLabel), labelForModule(e.module), displayName(e.userId, e.userName),
                                          qs(e.recordId), timeText(e.timestamp), QString::fromUtf8(iconForModule(e.module))},
                                .colors = {colorForModule(e.module)},
                                .flags = {e.isSystemAction(), !e.recordId.empty() && e.recordId == referenceFilter_}});
    }
    // No further day change closes the last band, so its count is written here.
    closeBand();
    list_->setRows(std::move(rows));
    list_->setSelectedId(selected_ ? qs(selected_->id) : QString());
}

QColor AuditLogScreen::colorForModule(const std::string& code) {
    const auto* m = lookFor(code);
    return QColor(m && m->color ? m->color : kDefaultModuleColor);
}

const char* AuditLogScreen::iconForModule(const std::string& code) {
    const auto* m = lookFor(code);
    return m && m->icon ? m->icon : "history";
}

// Compares the top-level keys of two objects; nested values are compared whole, through their
// text. From {nom: A, prix: 5} to {nom: B, code: x}, modified holds nom, added is 1 and removed is
// 1. The set makes the keys unique and sorted, so the table's order is stable.
AuditLogScreen::Diff AuditLogScreen::compare(const Json& before, const Json& after) {
    std::set<std::string> keys;
    for (auto it = before.begin(); it != before.end(); ++it) keys.insert(it.key());
    for (auto it = after.begin(); it != after.end(); ++it) keys.insert(it.key());
    Diff d;
    for (const auto& k : keys) {
        const bool inBefore = before.contains(k), inAfter = after.contains(k);
        // The two presence tests must come first: reading a missing key of a constant Json object
        // with [] is undefined.
        if (inBefore && inAfter && valueText(before[k]) != valueText(after[k])) d.modified.push_back(k);
        if (!inBefore && inAfter) ++d.added;
        if (inBefore && !inAfter) ++d.removed;
    }
    return d;
}

// Three forms: a creation lists the fields after, a deletion the fields before, and a change gets
// a two-column table. buildDetail() calls it only when at least one side has content.
QWidget* AuditLogScreen::buildDiffSection(const Json& before, const Json& after) const {
    const Diff d = compare(before, after);
    auto* card = new CardFrame;
    card->setObjectName("diffSection");
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(textLabel("MODIFICATIONS", 13, QFont::Bold, QColor(AppTheme::onSurface)));
    const auto badge = [&](int n, const char* word, QRgb color, const char* name) {
        // A count of zero gets no badge.
        if (n < 1) return;
        auto* b = new LumoBadge(QString::number(n) + " " + users::plural(n, word), {.color = QColor(color)});
        b->setObjectName(name);
        head->addWidget(b);
    };
    badge(static_cast<int>(d.modified.size()), "modifié", 0xFF0078D4, "badgeModified");
    // When both sides have content, added and removed keys appear only as these counts; the table
    // has rows for modified keys alone.
    badge(d.added, "ajouté", 0xFF059669, "badgeAdded");
    badge(d.removed, "supprimé", 0xFFC42B1C, "badgeRemoved");
    head->addStretch(1);
    card->body()->addLayout(head);

    // Lists the fields of one side, key on the left and value on the right, for entries that have
    // nothing to compare with.
    const auto fullState = [&](const Json& map, const QString& title, QColor color, const char* name) {
        auto* box = new CardFrame(nullptr, 10);
        box->setObjectName(name);
        QColor ground = color;
        ground.setAlphaF(0.06);
        box->setAccent(ground, color.lighter(160));
        box->body()->addWidget(textLabel(title.toUpper(), 12, QFont::Bold, color));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        int row = 0;
        for (auto it = map.begin(); it != map.end(); ++it, ++row) {
            auto* k = textLabel(qs(it.key()), 12, QFont::Normal, QColor(0xFF475569));
            k->setStyleSheet(k->styleSheet() + " font-family: monospace;");
            grid->addWidget(k, row, 0, Qt::AlignTop);
            auto* v = textLabel(formatValue(*it), 13, QFont::Medium, QColor(AppTheme::onSurface));
            v->setWordWrap(true);
            grid->addWidget(v, row, 1);
        }
        grid->setColumnStretch(1, 1);
        box->body()->addLayout(grid);
        card->body()->addWidget(box);
    };
    if (before.empty() && !after.empty()) {
        fullState(after, "Créé avec", QColor(0xFF059669), "createdWith");
        return card;
    }
    if (after.empty() && !before.empty()) {
        fullState(before, "Supprimé", QColor(0xFFC42B1C), "deletedState");
        return card;
    }
    // Columns: key, value before, arrow, value after. Row 0 holds the headings.
    auto* table = new QWidget;
    table->setObjectName("diffTable");
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(textLabel("AVANT", 11, QFont::Bold, QColor(AppTheme::mutedText)), 0, 1);
    grid->addWidget(textLabel("APRÈS", 11, QFont::Bold, QColor(AppTheme::mutedText)), 0, 3);
    // Also reached when keys were only added or removed. The message takes row 1 across the four
    // columns, which is free because the loop below then has nothing to add.
    if (d.modified.empty()) {
        auto* none = textLabel("Aucun champ modifié détecté", 13, QFont::Normal, QColor(AppTheme::mutedText));
        none->setObjectName("noChange");
        none->setStyleSheet(none->styleSheet() + " font-style: italic;");
        grid->addWidget(none, 1, 0, 1, 4);
    }
    int row = 1;
    for (const auto& k : d.modified) {
        auto* key = textLabel(qs(k), 12, QFont::Normal, QColor(0xFF475569));
        key->setStyleSheet(key->styleSheet() + " font-family: monospace;");
        grid->addWidget(key, row, 0, Qt::AlignTop);
        auto* old = textLabel(formatValue(before[k]), 13, QFont::Normal, QColor(0xFF9B1C1C));
        // The names contain the key, for example "before:prix" and "after:prix", so both values of
        // a field can be found.
        old->setObjectName("before:" + qs(k));
        QFont struck = old->font();
        struck.setStrikeOut(true);
        old->setFont(struck);
        old->setStyleSheet(old->styleSheet() + " text-decoration: line-through; background: #FDECEC; border-radius: 4px; padding: 4px 8px;");
        old->setWordWrap(true);
        grid->addWidget(old, row, 1);
        grid->addWidget(iconLabel("arrow_forward", QColor(AppTheme::mutedText), 16), row, 2, Qt::AlignCenter);
        auto* now = textLabel(formatValue(after[k]), 13, QFont::Normal, QColor(0xFF14532D));
        now->setObjectName("after:" + qs(k));
        now->setStyleSheet(now->styleSheet() + " background: #E7F6EC; border-radius: 4px; padding: 4px 8px;");
        now->setWordWrap(true);
        grid->addWidget(now, row, 3);
        ++row;
    }
    // The two value columns share the spare width equally; the key and the arrow keep their
    // natural size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    card->body()->addWidget(table);
    return card;
}

// Builds the whole pane for an entry and returns it without a parent; refreshDetail() hands it to
// the scroll area, which becomes its owner.
QWidget* AuditLogScreen::buildDetail(const AuditEntry& e) const {
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 8, 0);
    v->setSpacing(12);
    const QColor color = colorForModule(e.module);

    auto* heading = new CardFrame;
    auto* h = new QHBoxLayout;
    h->setSpacing(12);
    auto* tile = iconLabel(iconForModule(e.module), color, 26);
    QColor tint = color;
    tint.setAlphaF(0.12);
    tile->setFixedSize(46, 46);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(tile->styleSheet() + QString(" background: %1; border-radius: 10px;").arg(tint.name(QColor::HexArgb)));
    h->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = textLabel(qs(e.actionLabel), 18, QFont::Bold, QColor(AppTheme::onSurface));
    label->setObjectName("detailAction");
    label->setWordWrap(true);
    texts->addWidget(label);
    auto* when = textLabel(dateTimeText(e.timestamp), 12, QFont::Normal, QColor(AppTheme::mutedText));
    when->setObjectName("detailTimestamp");
    texts->addWidget(when);
    h->addLayout(texts, 1);
    auto* badge = new LumoBadge(labelForModule(e.module), {.color = color});
    badge->setObjectName("detailModule");
    h->addWidget(badge, 0, Qt::AlignTop);
    heading->body()->addLayout(h);
    v->addWidget(heading);

    auto* info = new CardFrame;
    info->setObjectName("infoSection");
    info->body()->setSpacing(0);
    info->body()->addWidget(textLabel("INFORMATIONS", 13, QFont::Bold, QColor(AppTheme::onSurface)));
    info->body()->addSpacing(6);
    const bool system = e.isSystemAction();
    std::vector<QWidget*> rows;
    rows.push_back(detailRow("person", "Utilisateur",
                             system ? QString::fromUtf8(AuditEntry::kSystemUserName.data(), AuditEntry::kSystemUserName.size())
                                    : displayName(e.userId, e.userName),
                             false, system));
    rows.push_back(detailRow("fingerprint", "Entité concernée", qs(e.recordId), true, false));
    rows.push_back(detailRow("storage", "Collection", qs(e.collection), true, false));
    // Machine and session are optional and get a row only when they hold text; the three rows
    // above are always present.
    if (e.machineName && !e.machineName->empty()) rows.push_back(detailRow("computer", "Machine", qs(*e.machineName), false, false));
    if (e.sessionId && !e.sessionId->empty()) rows.push_back(detailRow("key", "Session", qs(*e.sessionId), true, false));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A line goes before each row but the first, so three rows have two separators.
        if (i) info->body()->addWidget(separator());
        info->body()->addWidget(rows[i]);
    }
    v->addWidget(info);
    // Without data on either side there is nothing to compare, and the section is left out.
    if (e.payload && (!e.payload->before.empty() || !e.payload->after.empty()))
        v->addWidget(buildDiffSection(e.payload->before, e.payload->after));
    // Takes up the free height, so the cards stay at the top when the entry has little to show.
    v->addStretch(1);
    return content;
}

// Brings the pane in line with selected_. It is called after a selection and after a load, so it
// has to cope with the same entry being shown again.
void AuditLogScreen::refreshDetail() {
    if (!selected_) {
        detailStack_->setCurrentIndex(0);
        if (QWidget* old = detail_->takeWidget()) old->deleteLater();
        shownDetailId_.clear();
        return;
    }
    detailStack_->setCurrentIndex(1);
    // The same entry again (a reload) keeps its place in the pane.
    const int scroll = shownDetailId_ == selected_->id ? detail_->verticalScrollBar()->value() : 0;
    // setWidget() would delete the previous content on the spot; taking it out first leaves the
    // deletion to the event loop, after any event still being handled.
    if (QWidget* old = detail_->takeWidget()) old->deleteLater();
    detail_->setWidget(buildDetail(*selected_));
    detail_->verticalScrollBar()->setValue(scroll);
    shownDetailId_ = selected_->id;
}

// Keeps a copy of the entry, not a pointer, so the selection survives the replacement of entries_
// by a load. An id that matches no entry clears the selection.
void AuditLogScreen::selectEntry(const std::string& id) {
    selected_.reset();
    for (const auto& e : entries_)
        if (e.id == id) selected_ = e;
    list_->setSelectedId(selected_ ? qs(selected_->id) : QString());
    refreshDetail();
}

// Name recorded at the time of the action, followed by the account name in brackets when the id is
// known, such as "Accueil (poste1)". The system user's name is returned as it is.
QString AuditLogScreen::displayName(const std::string& userId, const std::string& recordedName) const {
    if (recordedName == AuditEntry::kSystemUserName) return qs(recordedName);
    const auto it = userNames_.find(userId);
    if (it != userNames_.end() && !it->second.empty()) return qs(recordedName + " (" + it->second + ")");
    return qs(recordedName);
}

QString AuditLogScreen::labelForModule(const std::string& code) {
    const auto* m = lookFor(code);
    return m && m->label ? QString::fromUtf8(m->label) : qs(code);
}

QString AuditLogScreen::formatValue(const Json& value) {
    if (value.is_null()) return "(vide)";
    if (value.is_boolean()) return value.get<bool>() ? "vrai" : "faux";
    if (value.is_object() || value.is_array()) {
        const QString text = qs(value.dump());
        // Objects and arrays are cut to 80 characters plus an ellipsis. compare() works on the
        // full text, so two long values can be listed as modified and still look alike here.
        return text.size() > 80 ? text.left(80) + "…" : text;
    }
    return qs(valueText(value));
}

// Finds a readable name for the reference filter in the entry's data. load() calls it from the
// query's thread, so it must go on working from its argument alone.
std::string AuditLogScreen::extractEntityName(const AuditEntry& entry) {
    if (!entry.payload) return {};
    // The state after the action is preferred; a deletion has none, so its name comes from the
    // state before.
    const Json& map = entry.payload->after.empty() ? entry.payload->before : entry.payload->after;
    // The order of the keys is their priority. Null or blank values are passed over: with nom
    // blank and code "A1", the result is "A1".
    for (const char* key : {"nom", "name", "designation", "libelle", "titre", "reference", "code"}) {
        const auto it = map.find(key);
        if (it == map.end() || it->is_null()) continue;
        const std::string t = text::trim(valueText(*it));
        if (!t.empty()) return t;
    }
    return {};
}

// custom_ is kept, so the date picker proposes the previous dates again if the user returns to a
// custom period.
void AuditLogScreen::setPeriod(Period period) {
    period_ = period;
    load();
}

void AuditLogScreen::setCustomRange(const DateTime& start, const DateTime& end) {
    // The period and its dates are both set before load(), which reads them through
    // resolveDateRange().
    period_ = Period::custom;
    custom_ = {start, end};
    load();
}

void AuditLogScreen::pickCustomRange() {
    std::optional<std::pair<DateTime, DateTime>> picked;
    // A picker supplied in the options replaces the dialog; it receives the current dates and
    // returns nothing when the choice is cancelled.
    if (options_.pickRange) {
        picked = options_.pickRange(custom_);
    } else {
        QDialog dialog(this);
        dialog.setWindowTitle("Période personnalisée");
        auto* form = new QFormLayout(&dialog);
        const QDate today = QDate::currentDate();
        // Opens on the dates in use, or on the last 30 days when none were chosen.
        auto* from = new QDateEdit(custom_ ? QDate(custom_->first.year(), custom_->first.month(), custom_->first.day())
                                           : today.addDays(-30));
        auto* to = new QDateEdit(custom_ ? QDate(custom_->second.year(), custom_->second.month(), custom_->second.day()) : today);
        for (auto* edit : {from, to}) {
            edit->setCalendarPopup(true);
            edit->setLocale(QLocale(QLocale::French, QLocale::France));
            edit->setDisplayFormat("dd/MM/yyyy");
            // Set after the initial date, which is brought inside these limits if it lies beyond
            // them.
            edit->setDateRange(QDate(2020, 1, 1), today);
        }
        form->addRow("Du", from);
        form->addRow("Au", to);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
        buttons->addButton("Valider", QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        if (dialog.exec() == QDialog::Accepted) {
            const QDate a = from->date(), b = to->date();
            picked = std::pair{DateTime::local(a.year(), a.month(), a.day()), DateTime::local(b.year(), b.month(), b.day())};
        }
    }
    // After a cancelled choice period_ has not changed, but the drop-down already stands on the
    // custom item and has to be put back.
    if (picked) {
        setCustomRange(picked->first, picked->second);
    } else {
        refreshFilters();  // the drop-down shows the period that still holds
    }
}

// An empty string lifts the filter. The other filters stay in force and combine with this one.
void AuditLogScreen::setModuleFilter(const std::string& module) {
    moduleFilter_ = module;
    load();
}

void AuditLogScreen::setUserFilter(const std::string& userId) {
    userFilter_ = userId;
    load();
}

// Works through the text field: its textChanged handler stores the filter and loads. Setting the
// text it already has emits no signal and so loads nothing.
void AuditLogScreen::setReference(const QString& text) { reference_->setText(text); }

void AuditLogScreen::resetFilters() {
    moduleFilter_.clear();
    userFilter_.clear();
    // Cleared by hand because the signal that normally updates it is blocked below.
    referenceFilter_.clear();
    period_ = Period::last7days;
    custom_.reset();
    // Without the blockers, each field cleared would start its own load; this way the single call
    // at the end covers all the changes.
    const QSignalBlocker a(search_), b(reference_);
    search_->clear();
    reference_->clear();
    load();
}

}  // namespace tavrin::audit
