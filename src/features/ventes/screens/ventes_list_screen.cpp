/*
 * Shows the sales validated by the current user, newest first, with figures for today, the week
 * and the month, a seven-day chart, a text, status and date filter, and a details dialog. loadData
 * fills ventes_, filterVentes copies the matching sales into filteredVentes_, and refreshView
 * redraws the page from both. A filter change re-runs only the last two steps, in memory, without
 * a new database read. The dashboard and chart read ventes_, so filters don't move them, while the
 * summary line and the cards read filteredVentes_. The dialog reads its sale only while it is
 * being built.
 */
#include "features/ventes/screens/ventes_list_screen.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/widgets/counter_dialog_support.h"
#include "platform/text.h"
#include "core/widgets/rounded_window.h"

namespace tavrin::ventes {

namespace {

// The top byte is the alpha channel, and QColor::fromRgba keeps it. Written without the leading
// FF, these colours would come out fully transparent.
constexpr QRgb kVlAccent = 0xFF006699;
constexpr QRgb kVlError = 0xFFC42B1C;
// Indexed by weekday() - 1 in last7Days, where Monday is 1, so the order must stay Monday first.
constexpr const char* kVlDays[] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"};
// Sets which statuses the filter menu offers and in what order. A new status has to be added here
// as well as in vlStatutColor and ventesListStatutLabel, or it gets no menu entry.
constexpr StatutVente kVlStatuts[] = {StatutVente::brouillon, StatutVente::validee, StatutVente::payee,
                                      StatutVente::annulee, StatutVente::enAttenteDestockage};

// The amount after the global discount. The cards, summary, dashboard, chart and dialog all go
// through it, so they agree on what a sale is worth.
double vlTotal(const Vente& v) { return v.sousTotal() - v.remiseMontant(); }
QString vlQs(const std::string& s) { return QString::fromStdString(s); }
// Converts to local time before dropping the hours, so a day starts at the user's midnight
// whatever zone the stored instant carries.
DateTime vlMidnight(const DateTime& t) {
    const DateTime l = t.toLocal();
    return DateTime::local(l.year(), l.month(), l.day());
}
// Steps back weekday - 1 days and then cuts to midnight: on a Wednesday (3) it goes back 48 hours
// and lands on Monday, on a Monday (1) it stays on the same day.
DateTime vlMonday(const DateTime& now) {
    return vlMidnight(now.subtract(std::chrono::hours(24) * (now.toLocal().weekday() - 1)));
}
DateTime vlFirstOfMonth(const DateTime& now) {
    const DateTime l = now.toLocal();
    return DateTime::local(l.year(), l.month(), 1);
}

QColor vlStatutColor(StatutVente s) {
    switch (s) {
        case StatutVente::brouillon: return QColor("#FFA500");
        case StatutVente::validee: return QColor("#3498DB");
        case StatutVente::payee: return QColor("#27AE60");
        case StatutVente::annulee: return QColor("#E74C3C");
        case StatutVente::enAttenteDestockage: return QColor("#FF8C00");
    }
    // Reached only by a value outside the enum. With no default case in the switch, the compiler
    // can warn when a new status isn't handled.
    return Qt::gray;
}

// nomMode is optional, so it is tested before being dereferenced; a payment without one is never
// taken for a third-party share.
bool vlIsTiers(const Paiement& p) { return p.nomMode && *p.nomMode == CaisseService::kTiersPayant; }

// Follows the French rule that the plural starts at two: "0 vente", "1 vente", "2 ventes". It only
// suits words that take a plain s.
QString vlPlural(int n, const char* word) { return QString::number(n) + " " + word + (n >= 2 ? "s" : ""); }

// A quantity within 1e-9 above a whole number prints without decimals, so 3.0 gives "3"; 2.5 goes
// through the two-decimal format. The tolerance absorbs small floating-point residue.
QString vlQte(double q) {
    if (std::fabs(q - std::trunc(q)) < 1e-9) return QString::number(static_cast<long long>(std::llround(q)));
    return QString::fromStdString(MontantFormat{.decimals = 2}.format(q));
}

}  // namespace

// The one source of status wording for cards, filter tag, menu and dialog, so a change here shows
// in all four. A value outside the enum gives an empty string.
QString ventesListStatutLabel(StatutVente s) {
    switch (s) {
        case StatutVente::brouillon: return "Brouillon";
        case StatutVente::validee: return QString::fromUtf8("Validée");
        case StatutVente::payee: return QString::fromUtf8("Payée");
        case StatutVente::annulee: return QString::fromUtf8("Annulée");
        case StatutVente::enAttenteDestockage: return QString::fromUtf8("En attente déstockage");
    }
    return {};
}

MiniBarChart::MiniBarChart(QWidget* parent) : QWidget(parent) { setObjectName("miniBarChart"); }

void MiniBarChart::setDays(std::vector<DayData> days) {
    days_ = std::move(days);
    update();
}

// Scales the days against the largest amount. The scale starts at 1, so a week without sales
// doesn't divide by zero, and each bar is at least 3 pixels high so an empty day still shows. With
// a height of 60, 42 pixels are available: amounts of 50 and 100 give bars of 21 and 42.
std::vector<double> MiniBarChart::barHeights() const {
    double scale = 1;
    for (const auto& d : days_) scale = std::max(scale, d.amount);
    const double available = std::max(0, height() - 18);
    std::vector<double> out;
    for (const auto& d : days_) out.push_back(std::max(3.0, available * d.amount / scale));
    return out;
}

void MiniBarChart::paintEvent(QPaintEvent*) {
    if (days_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto heights = barHeights();
    const double slot = double(width()) / double(days_.size());
    const DateTime today = vlMidnight(DateTime::now());
    // Bars stand on this line and the 16 pixels below hold the day labels. barHeights keeps back
    // 18, so the tallest bar still leaves 2 pixels free at the top.
    const int base = height() - 16;
    QFont f;
    f.setPixelSize(10);
    for (std::size_t i = 0; i < days_.size(); ++i) {
        // Day and month are enough to tell today apart, because last7Days supplies seven
        // consecutive days and no date can recur within them.
        const bool isToday = days_[i].day.day() == today.day() && days_[i].day.month() == today.month();
        QColor c = QColor::fromRgba(kVlAccent);
        if (!isToday) c.setAlphaF(0.45);
        const double w = slot * 0.55;
        // The bar takes 55% of its slot and the rest is split evenly on both sides: a slot of 30
        // pixels gives a bar of 16.5 with 6.75 left on either side, so the label below is centred
        // under it.
        const QRectF bar(i * slot + (slot - w) / 2, base - heights[i], w, heights[i]);
        QPainterPath path;
        path.addRoundedRect(bar, 3, 3);
        p.fillPath(path, c);
        f.setBold(isToday);
        p.setFont(f);
        p.setPen(isToday ? QColor::fromRgba(kVlAccent) : QColor(0x8A, 0x8A, 0x8A));
        p.drawText(QRectF(i * slot, base + 2, slot, 14), Qt::AlignCenter, days_[i].label);
    }
}

// Builds the whole page once; later updates only change the content of widgets kept in members.
// Page order matters: body_ holds the loading page at 0 and the content at 1, and listStack_ holds
// the empty message at 0 and the list at 1, and refreshView selects them by these numbers. The
// watches and the first load come last because their handlers use those widgets.
VentesListScreen::VentesListScreen(CashScreenServices services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName("VentesListScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bh = addColouredBand(root, "ventesAppBar", QColor::fromRgba(kVlAccent), QMargins(16, 10, 16, 10));
    bh->addWidget(bandBackButton(this, Qt::white));
    auto* title = new QLabel("Historique des ventes");
    title->setStyleSheet("font-size: 18px; font-weight: bold;");
    bh->addWidget(title);
    bh->addStretch();
    auto* refresh = bandIconButton("refreshButton", "refresh", Qt::white, "Actualiser");
    connect(refresh, &QPushButton::clicked, this, [this] { loadData(); });
    bh->addWidget(refresh);

    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());

    QVBoxLayout* cv = nullptr;
    auto* content = pageBackgroundBody("ventesBody", QMargins(16, 12, 16, 8), 10, &cv);
    auto* dash = new QHBoxLayout;
    dash->setSpacing(12);
    const char* titles[] = {"Aujourd'hui", "Cette semaine", "Ce mois"};
    const char* icons[] = {"today", "date_range", "calendar_month"};
    const QRgb colours[] = {0xFF006699, 0xFF2E7D32, 0xFF6A1B9A};
    const char* names[] = {"statToday", "statWeek", "statMonth"};
    // The order today, week, month is shared with the starts, ca and count arrays in
    // refreshDashboard, which write to statAmount_ and statCount_ by the same index. Reordering
    // one side alone would put figures under the wrong caption.
    for (int i = 0; i < 3; ++i) {
        const auto card = cashStatCard({.icon = icons[i],
                                        .colour = QColor::fromRgba(colours[i]),
                                        .caption = QString::fromUtf8(titles[i]),
                                        .valueName = QString(names[i]) + "Amount",
                                        .iconPx = 20,
                                        .valuePx = 20,
                                        .captionStyle = {},
                                        .lineName = QString(names[i]) + "Count",
                                        .lineStyle = "color: #8A8A8A;"});
        statAmount_[i] = card.value;
        statCount_[i] = card.line;
        dash->addWidget(card.frame, 1);
    }
    auto* chartPanel = new QFrame;
    chartPanel->setFixedSize(220, 100);
    chartPanel->setStyleSheet("QFrame { background: white; border-radius: 10px; }");
    auto* chv = new QVBoxLayout(chartPanel);
    chv->setContentsMargins(8, 6, 8, 4);
    auto* cht = new QLabel(QString::fromUtf8("CA — 7 derniers jours"));
    cht->setStyleSheet("font-size: 11px; color: #6B6B6B;");
    chv->addWidget(cht);
    chart_ = new MiniBarChart;
    chv->addWidget(chart_, 1);
    dash->addWidget(chartPanel);
    cv->addLayout(dash);

    searchBox_ = new QFrame;
    searchBox_->setObjectName("searchBox");
    auto* sb = new QHBoxLayout(searchBox_);
    sb->setContentsMargins(10, 2, 4, 2);
    auto* icon = new QLabel;
    icon->setObjectName("searchIcon");
    sb->addWidget(icon);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText(QString::fromUtf8("Rechercher (référence, client)..."));
    search_->setFrame(false);
    search_->setStyleSheet("QLineEdit { border: none; background: transparent; }");
    sb->addWidget(search_, 1);
    leavePageOnEscapeFrom(this, search_);
    clearSearch_ = new QPushButton(QString::fromUtf8("✕"));
    clearSearch_->setObjectName("clearSearch");
    clearSearch_->setFlat(true);
    clearSearch_->setStyleSheet("QPushButton { background: transparent; border: none; color: #6B6B6B; }");
    clearSearch_->hide();
    sb->addWidget(clearSearch_);
    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::VLine);
    sep->setStyleSheet("color: #E0E0E0;");
    sb->addWidget(sep);
    menuButton_ = new QPushButton(QString::fromUtf8("▾"));
    menuButton_->setObjectName("filterMenuButton");
    menuButton_->setFlat(true);
    menuButton_->setStyleSheet("QPushButton { background: transparent; border: none; color: #006699; font-size: 16px; }");
    sb->addWidget(menuButton_);
    cv->addWidget(searchBox_);
    connect(search_, &QLineEdit::textChanged, this, [this] { filterVentes(); });
    // Clearing the field emits textChanged, which runs filterVentes through the connection above,
    // so no separate refresh is needed.
    connect(clearSearch_, &QPushButton::clicked, this, [this] { search_->clear(); });
    connect(menuButton_, &QPushButton::clicked, this, [this] { toggleFilterMenu(); });

    tagsRow_ = new QWidget;
    auto* tr = new QHBoxLayout(tagsRow_);
    tr->setContentsMargins(0, 0, 0, 0);
    statusTag_ = new QPushButton;
    statusTag_->setObjectName("statusTag");
    periodTag_ = new QPushButton;
    periodTag_->setObjectName("periodTag");
    for (auto* tag : {statusTag_, periodTag_}) {
        tag->setStyleSheet(QString("background: %1; color: %2; border-radius: 12px; padding: 3px 10px;")
                               .arg(QColor(0, 0x66, 0x99, 30).name(QColor::HexArgb), QColor::fromRgba(kVlAccent).name()));
        tr->addWidget(tag);
    }
    tr->addStretch();
    // A tag is visible only while its filter is set, so a click on it can only mean removing that
    // filter. The other filter and the search text are kept.
    connect(statusTag_, &QPushButton::clicked, this, [this] { setStatutFilter(std::nullopt); });
    connect(periodTag_, &QPushButton::clicked, this, [this] { setDateRange(std::nullopt); });
    cv->addWidget(tagsRow_);

    auto* summary = new QHBoxLayout;
    auto* receipt = new QLabel;
    receipt->setPixmap(AppTheme::icon("receipt", QColor(0x6B, 0x6B, 0x6B), 18).pixmap(18, 18));
    summary->addWidget(receipt);
    summaryCount_ = new QLabel;
    summaryCount_->setObjectName("summaryCount");
    summary->addWidget(summaryCount_);
    summary->addStretch();
    summary->addWidget(new QLabel("Total TTC :"));
    summaryTotal_ = new QLabel;
    summaryTotal_->setObjectName("summaryTotal");
    summaryTotal_->setStyleSheet("font-weight: bold;");
    summary->addWidget(summaryTotal_);
    cv->addLayout(summary);

    listStack_ = new QStackedWidget;
    // The receipt drawn from the icon font above the message: the bundled
    // faces have no emoji.
    auto* emptyPage = new QWidget;
    auto* ev = new QVBoxLayout(emptyPage);
    ev->addStretch();
    auto* emptyIcon = new QLabel;
    emptyIcon->setObjectName("emptyIcon");
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setPixmap(AppTheme::icon("receipt_long", QColor(0x8A, 0x8A, 0x8A), 40).pixmap(40, 40));
    ev->addWidget(emptyIcon);
    empty_ = new QLabel;
    empty_->setObjectName("emptyState");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet("color: #8A8A8A; font-size: 15px;");
    ev->addWidget(empty_);
    ev->addStretch();
    listStack_->addWidget(emptyPage);
    list_ = new CardList;
    list_->setObjectName("ventesList");
    // Cards are built one for one from filteredVentes_ in refreshView, so the row is also the
    // index of the sale. The bounds check covers a row that no longer matches the current list.
    connect(list_, &CardList::cardClicked, this, [this](int row) {
        if (row >= 0 && row < int(filteredVentes_.size())) showVenteDetails(filteredVentes_[std::size_t(row)]);
    });
    listStack_->addWidget(list_);
    cv->addWidget(listStack_, 1);
    body_->addWidget(content);
    root->addWidget(body_, 1);

    // Reloads silently so the user keeps the current list instead of seeing the loading page. A
    // notification that arrives while the screen is hidden is ignored here.
    refreshWatch_ = services_.refresh().listen([this](const int&) {
        if (isVisible()) loadData(true);
    });
    // The watch callback touches no widget itself. It queues a call on the application object,
    // which runs in that object's thread, and only there is the QPointer tested, since the screen
    // may have been destroyed between the notification and the queued call.
    QPointer<VentesListScreen> self(this);
    ventesWatch_ = services_.db().watchVentes(
        [self] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self && self->isVisible()) self->loadData(true);
                },
                Qt::QueuedConnection);
        },
        Dispatcher::immediate());
    // Puts the box in its idle look and hides the two unset tags, which would otherwise stay as
    // empty buttons until a load delivers its result.
    refreshSearchBox();
    loadData();
}

// Child widgets are deleted in the QWidget destructor, after this class's own members are gone.
// Closing the menu here, while they still exist, also cuts its destroyed handler, which would
// otherwise use them too late.
VentesListScreen::~VentesListScreen() { closeFilterMenu(); }

// Works in two steps: the first function reads and sorts, and the function it returns stores the
// result and redraws. A silent load leaves the current page in place until the new data is there;
// a normal one switches to the loading page first.
void VentesListScreen::loadData(bool silent) {
    if (!silent) {
        isLoading_ = true;
        body_->setCurrentIndex(0);
    }
    // The user is resolved before the job starts and captured by value, so the job uses the
    // identity of the moment the load was requested. With nobody logged in, the query receives
    // nullopt.
    const auto user = services_.userService().currentUser();
    const std::optional<std::string> userId = user ? std::optional(user->id) : std::nullopt;
    IsarDatabaseService* db = &services_.db();
    load_.start(
        [self = this, db, userId]() -> std::function<void()> {
            // One read through the validatedBy index feeds the list, the cards and the bars.
            auto mine = db->getVentesByValidatedBy(userId);
            // Newest first: a goes before b when b is older. The stable sort keeps sales with the
            // same date in the order the database returned them, so the list doesn't shuffle
            // between reloads.
            std::stable_sort(mine.begin(), mine.end(), [](const Vente& a, const Vente& b) { return b.date.isBefore(a.date); });
            return [self, mine = std::move(mine)] {
                self->ventes_ = mine;
                self->isLoading_ = false;
                self->filterVentes();
            };
        },
        [self = this](const QString& error) {
            // After a failure ventes_ and filteredVentes_ still hold the previous result.
            // isLoading_ must be reset before refreshView, or the loading page would stay up
            // behind the message.
            self->isLoading_ = false;
            self->refreshView();
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

// Rebuilds filteredVentes_ from ventes_ and keeps a sale only if it passes each filter that is
// set. The order of ventes_ is preserved, so no new sort is needed.
void VentesListScreen::filterVentes() {
    const std::string q = text::toLower(search_->text().toStdString());
    filteredVentes_.clear();
    for (const auto& v : ventes_) {
        if (statutFilter_ && v.statut != *statutFilter_) continue;
        // The end of the range names a day, so 24 hours are added to take in that day's sales. A
        // range from 3 to 5 May runs from 3 May 00:00 to 6 May 00:00.
        if (dateRange_ && (v.date.isBefore(dateRange_->first) ||
                           v.date.isAfter(dateRange_->second.add(std::chrono::hours(24)))))
            continue;
        // Both sides are lowercased, and a match anywhere in the reference or the client name is
        // enough. A sale without a client name can match only by its reference: the "Client de
        // passage" shown on its card is a display text and isn't searched.
        if (!q.empty() && text::toLower(v.reference).find(q) == std::string::npos &&
            !(v.clientNom && text::toLower(*v.clientNom).find(q) != std::string::npos))
            continue;
        filteredVentes_.push_back(v);
    }
    refreshView();
}

// Returns seven entries, oldest first: i = 0 is six days ago and i = 6 is today. Each one carries
// its local midnight, which paintEvent uses to recognise today. Sales of any status but cancelled
// add to the amounts, so the bars can exceed the dashboard cards, which add up paid sales only.
std::vector<DayData> VentesListScreen::last7Days() const {
    const DateTime now = DateTime::now();
    std::vector<DayData> out;
    for (int i = 0; i < 7; ++i) {
        const DateTime instant = now.subtract(std::chrono::hours(24) * (6 - i));
        const DateTime start = vlMidnight(instant);
        const DateTime end = start.add(std::chrono::hours(24));
        double amount = 0;
        for (const auto& v : ventes_)
            if (v.statut != StatutVente::annulee && v.date.isAfter(start) && v.date.isBefore(end)) amount += vlTotal(v);
        out.push_back({QString::fromUtf8(kVlDays[instant.toLocal().weekday() - 1]), amount, start});
    }
    return out;
}

// Computes the three cards in one pass over ventes_. The counts take in sales of any status,
// cancelled ones included, while the amounts add only paid ones, so a card can show several sales
// and a zero amount.
void VentesListScreen::refreshDashboard() {
    const DateTime now = DateTime::now();
    const DateTime today = vlMidnight(now);
    const DateTime l = now.toLocal();
    // Built from calendar fields rather than by adding 24 hours, so it is the next local midnight
    // even when the day has 23 or 25 hours. On the last day of a month the day passed is one too
    // many, and DateTime::local has to carry it into the next month.
    const DateTime tomorrow = DateTime::local(l.year(), l.month(), l.day() + 1);
    const DateTime starts[3] = {today, vlMonday(now), vlFirstOfMonth(now)};
    VentesDashboard d;
    // These arrays point into d, so the loops can treat the three periods alike by index. The
    // pointers are valid only as long as d, hence only inside this function.
    double* ca[3] = {&d.caToday, &d.caWeek, &d.caMonth};
    int* count[3] = {&d.nombreToday, &d.nombreWeek, &d.nombreMonth};
    for (const auto& v : ventes_)
        for (int i = 0; i < 3; ++i) {
            // Each period runs from its start, included, to tomorrow's midnight, excluded, and is
            // tested on its own. When the 1st is a Wednesday, a sale made the day before counts
            // for the week but not for the month.
            if (v.date.isBefore(starts[i]) || !v.date.isBefore(tomorrow)) continue;
            ++*count[i];
            if (v.statut == StatutVente::payee) *ca[i] += vlTotal(v);
        }
    stats_ = d;
    for (int i = 0; i < 3; ++i) {
        statAmount_[i]->setText(cashMoney(*ca[i]));
        statCount_[i]->setText(vlPlural(*count[i], "vente"));
    }
    chart_->setDays(last7Days());
}

// Derives the look of the box, arrow and tags from the search text, the two filters and
// filterMenu_, so it must run after any of these change. An open menu wins with a solid 2-pixel
// border, then any active search or filter gives a half-transparent one, and otherwise the border
// is grey.
void VentesListScreen::refreshSearchBox() {
    const bool tags = statutFilter_ || dateRange_;
    const bool active = !search_->text().isEmpty() || tags;
    const QColor accent = QColor::fromRgba(kVlAccent);
    QString border = "#E0E0E0";
    int width = 1;
    if (filterMenu_) {
        border = accent.name();
        width = 2;
    } else if (active) {
        border = QColor(accent.red(), accent.green(), accent.blue(), 128).name(QColor::HexArgb);
    }
    searchBox_->setStyleSheet(QString("#searchBox { background: white; border: %1px solid %2; border-radius: 10px; }")
                                  .arg(width)
                                  .arg(border));
    searchBox_->setProperty("borderColor", border);
    searchBox_->findChild<QLabel*>("searchIcon")
        ->setPixmap(AppTheme::icon("search", active ? accent : QColor(0x9E, 0x9E, 0x9E), 18).pixmap(18, 18));
    clearSearch_->setVisible(!search_->text().isEmpty());
    menuButton_->setText(filterMenu_ ? QString::fromUtf8("▴") : QString::fromUtf8("▾"));
    tagsRow_->setVisible(tags);
    statusTag_->setVisible(bool(statutFilter_));
    if (statutFilter_) statusTag_->setText(ventesListStatutLabel(*statutFilter_) + QString::fromUtf8("  ✕"));
    periodTag_->setVisible(bool(dateRange_));
    if (dateRange_)
        periodTag_->setText(cashDayText(dateRange_->first) + QString::fromUtf8(" – ") + cashDayText(dateRange_->second) +
                            QString::fromUtf8("  ✕"));
}

// Redraws everything from the current state and changes no sale or filter, so it can be called
// again at any time. Both the end of a load and a filter change finish here.
void VentesListScreen::refreshView() {
    body_->setCurrentIndex(isLoading_ ? 0 : 1);
    refreshDashboard();
    refreshSearchBox();
    int annulees = 0;
    double total = 0;
    for (const auto& v : filteredVentes_) {
        // Cancelled sales are counted in the number but not in the total: three sales of 10, 20
        // and 30 with the last cancelled read "3 ventes (1 annulée)" and total 30.
        if (v.statut == StatutVente::annulee) ++annulees;
        else total += vlTotal(v);
    }
    QString count = vlPlural(int(filteredVentes_.size()), "vente");
    if (annulees > 0) count += " (" + QString::number(annulees) + QString::fromUtf8(" annulée") + (annulees >= 2 ? "s" : "") + ")";
    summaryCount_->setText(count);
    summaryTotal_->setText(cashMoney(total));
    // Separates a search that finds nothing from a user who has no sales yet, so the empty page
    // doesn't suggest that the history is empty when a filter hides it.
    const bool filtered = !search_->text().isEmpty() || statutFilter_ || dateRange_;
    empty_->setText(filtered ? QString::fromUtf8("Aucune vente trouvée") : QString::fromUtf8("Aucune vente enregistrée"));
    std::vector<Card> cards;
    const QColor grey(0x9E, 0x9E, 0x9E), dark(0x1A, 0x1A, 0x1A), muted(0x6B, 0x6B, 0x6B);
    for (const auto& v : filteredVentes_) {
        const bool cancelled = v.statut == StatutVente::annulee;
        const QColor colour = vlStatutColor(v.statut);
        Card c;
        c.bar = colour;
        c.chevron = true;
        c.lines.push_back({{{vlQs(v.reference), cancelled ? grey : dark, true, 14, cancelled},
                            {ventesListStatutLabel(v.statut), colour, true, 11, false, false, true}},
                           {{cashMoney(vlTotal(v)), cancelled ? grey : dark, true, 17, cancelled}}});
        CardLine second;
        int articles = 0;
        // Each line's quantity is cut to a whole number before being added: lines of 1.5 and 2.7
        // give 1 + 2 = 3 articles, not 4.
        for (const auto& l : v.lignes) articles += static_cast<int>(std::trunc(l.quantite));
        second.left = {{cashDayTimeText(v.date), muted, false, 12, false, false, false, "schedule"},
                       {vlQs(v.clientNom.value_or("Client de passage")), muted, false, 12, false, false, false, "person"},
                       {QString::number(articles) + " art.", muted, false, 12, false, false, false, "shopping_bag"}};
        // Adding 0.5 and taking the floor rounds halves up, so 12.5 shows as "-13%". The dialog
        // rounds the same way, which keeps both displays equal.
        if (v.remiseGlobale > 0)
            second.left.push_back({"-" + QString::number(std::floor(v.remiseGlobale + 0.5)) + "%", QColor(0x2E, 0x7D, 0x32),
                                   true, 11, false, false, true});
        c.lines.push_back(second);
        CardLine third;
        third.left.push_back({vlQs(v.createdByName), muted, false, 12, false, false, false, "badge"});
        // The first two kinds of payment, as their icons.
        int shown = 0;
        for (const auto& p : v.paiements) {
            // A third-party payment is skipped without using up one of the two icon slots, as the
            // TP tag below stands for it. Payments are counted one by one, so two payments of the
            // same type give two icons.
            if (vlIsTiers(p) || shown == 2) continue;
            third.left.push_back({.color = dark, .icon = typePaiementIcon(p.type)});
            ++shown;
        }
        // Depends on the sale's tiersPayantId and not on its payments, the same test that decides
        // whether the dialog shows its third-party box.
        if (v.tiersPayantId) third.left.push_back({"TP", QColor(0x3F, 0x51, 0xB5), true, 11, false, false, true});
        c.lines.push_back(third);
        cards.push_back(std::move(c));
    }
    list_->setCards(std::move(cards));
    listStack_->setCurrentIndex(filteredVentes_.empty() ? 0 : 1);
}

// Passing nullopt removes the filter. The list is rebuilt from the sales already in memory.
void VentesListScreen::setStatutFilter(std::optional<StatutVente> statut) {
    statutFilter_ = statut;
    filterVentes();
}

void VentesListScreen::setDateRange(std::optional<std::pair<DateTime, DateTime>> range) {
    dateRange_ = std::move(range);
    filterVentes();
}

// The menu is closed first so that it isn't still open above the date picker. "today" uses the
// same midnight for both ends, which the added 24 hours in filterVentes turn into a full day. Any
// key other than the three presets, such as "custom", opens the picker.
void VentesListScreen::pickQuickDateRange(const std::string& key) {
    const DateTime now = DateTime::now();
    closeFilterMenu();
    if (key == "today") setDateRange(std::pair{vlMidnight(now), vlMidnight(now)});
    else if (key == "week") setDateRange(std::pair{vlMonday(now), now});
    else if (key == "month") setDateRange(std::pair{vlFirstOfMonth(now), now});
    else selectDateRange();
}

// Week and month compare only the start, because their end was the moment of the click and no
// longer equals the present one. Today compares both ends, as both are the same midnight. "custom"
// is never reported as active.
bool VentesListScreen::isPresetActive(const std::string& key) const {
    if (!dateRange_) return false;
    const DateTime now = DateTime::now();
    if (key == "today") return dateRange_->first == vlMidnight(now) && dateRange_->second == vlMidnight(now);
    if (key == "week") return dateRange_->first == vlMonday(now);
    if (key == "month") return dateRange_->first == vlFirstOfMonth(now);
    return false;
}

// Offers dates from 1 January of last year up to today, opening on the current range or, without
// one, on the last 30 days (2592000 seconds). Cancelling keeps the filter as it was.
void VentesListScreen::selectDateRange() {
    const DateTime now = DateTime::now();
    const DateTime l = now.toLocal();
    DateRangePicker::Options options{.firstDate = QDate(l.year() - 1, 1, 1), .lastDate = QDate(l.year(), l.month(), l.day())};
    const auto toDate = [](const DateTime& t) {
        const DateTime x = t.toLocal();
        return QDate(x.year(), x.month(), x.day());
    };
    options.initial = dateRange_ ? DateRange{toDate(dateRange_->first), toDate(dateRange_->second)}
                                 : DateRange{toDate(now.subtract(std::chrono::seconds(2592000))), toDate(now)};
    const auto picked = DateRangePicker::pick(this, options);
    if (!picked) return;
    // The picked days become local midnights, the form filterVentes expects: it adds the 24 hours
    // that include the last day itself.
    setDateRange(std::pair{DateTime::local(picked->start.year(), picked->start.month(), picked->start.day()),
                           DateTime::local(picked->end.year(), picked->end.month(), picked->end.day())});
}

// Builds a new menu at each opening, so the tick marks reflect the filters of that moment and
// never need updating while it is open. A call while the menu is open closes it instead.
void VentesListScreen::toggleFilterMenu() {
    if (filterMenu_) {
        closeFilterMenu();
        return;
    }
    filterMenuWidth_ = searchBox_->width();
    auto* menu = new QFrame(this, Qt::Popup);
    menu->setObjectName("filterMenu");
    roundWindowCorners(menu, 8);
    // A popup closes by itself when the user clicks outside it. This attribute then deletes it,
    // and the destroyed handler further down resets filterMenu_.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet("#filterMenu { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"
                        "QPushButton { text-align: left; border: none; padding: 6px 10px; }");
    menu->setFixedWidth(filterMenuWidth_);
    menu->setMaximumHeight(360);
    auto* cols = new QHBoxLayout(menu);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QString::fromUtf8("⛃  Statut")));
    for (StatutVente s : kVlStatuts) {
        const bool on = statutFilter_ == s;
        auto* b = new QPushButton((on ? QString::fromUtf8("✓  ") : QString::fromUtf8("●  ")) + ventesListStatutLabel(s));
        b->setObjectName("statut_" + vlQs(std::string(enumName(s))));
        b->setStyleSheet(on ? QString("color: %1; font-weight: 600; background: %2;")
                                  .arg(QColor::fromRgba(kVlAccent).name(), QColor(0, 0x66, 0x99, 25).name(QColor::HexArgb))
                            : QString("color: #1A1A1A;"));
        connect(b, &QPushButton::clicked, this, [this, s] {
            // Clicking the status that is already ticked removes the filter, and any other status
            // replaces it.
            setStatutFilter(statutFilter_ == s ? std::nullopt : std::optional(s));
            closeFilterMenu();
        });
        left->addWidget(b);
    }
    auto* clearStatut = new QPushButton("Effacer le statut");
    clearStatut->setObjectName("effacerStatut");
    clearStatut->setStyleSheet(QString("color: %1;").arg(QColor::fromRgba(kVlError).name()));
    connect(clearStatut, &QPushButton::clicked, this, [this] {
        setStatutFilter(std::nullopt);
        closeFilterMenu();
    });
    left->addWidget(clearStatut);
    left->addStretch();
    cols->addLayout(left, 1);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::VLine);
    cols->addWidget(rule);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(iconHtml("date_range", 16) + QString::fromUtf8("  Période")));
    for (auto [key, label] : {std::pair{"today", "Aujourd'hui"}, std::pair{"week", "Cette semaine"},
                              std::pair{"month", "Ce mois"}, std::pair{"custom", "Période personnalisée..."}}) {
        const bool on = isPresetActive(key);
        auto* b = new QPushButton((on ? QString::fromUtf8("✓  ") : QString()) + QString::fromUtf8(label));
        b->setObjectName(QString("periode_") + key);
        b->setProperty("marked", on);
        if (on) b->setStyleSheet(QString("color: %1; font-weight: 600;").arg(QColor::fromRgba(kVlAccent).name()));
        // The key is copied into a std::string for the handler, which runs long after this loop's
        // variables are gone.
        connect(b, &QPushButton::clicked, this, [this, k = std::string(key)] { pickQuickDateRange(k); });
        right->addWidget(b);
    }
    auto* clearPeriode = new QPushButton(QString::fromUtf8("Effacer la période"));
    clearPeriode->setObjectName("effacerPeriode");
    clearPeriode->setStyleSheet(QString("color: %1;").arg(QColor::fromRgba(kVlError).name()));
    connect(clearPeriode, &QPushButton::clicked, this, [this] {
        setDateRange(std::nullopt);
        closeFilterMenu();
    });
    right->addWidget(clearPeriode);
    right->addStretch();
    cols->addLayout(right, 1);
    // The menu opens 4 pixels below the tags when they are visible, so it doesn't cover them, and
    // otherwise below the search box. A popup is a window of its own, hence the conversion to
    // global coordinates.
    QWidget* anchor = tagsRow_->isVisible() ? tagsRow_ : searchBox_;
    menu->move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    // The menu is already being destroyed when this runs, so the pointer is only compared and
    // never dereferenced. The comparison keeps the end of an old menu from clearing filterMenu_
    // when a newer menu has taken its place.
    connect(menu, &QObject::destroyed, this, [this, menu] {
        if (filterMenu_ == menu) {
            filterMenu_ = nullptr;
            refreshSearchBox();
        }
    });
    // Must be set before refreshSearchBox, which reads it to choose the thick border and the
    // upward arrow.
    filterMenu_ = menu;
    menu->show();
    refreshSearchBox();
}

// Does nothing when no menu is open. filterMenu_ is cleared and the destroyed handler cut before
// the menu goes, so the search box is refreshed once, here. deleteLater is needed because the call
// often comes from a click on one of the menu's own buttons, whose signal is still being
// delivered.
void VentesListScreen::closeFilterMenu() {
    if (!filterMenu_) return;
    QFrame* menu = filterMenu_;
    filterMenu_ = nullptr;
    menu->disconnect(this);
    menu->hide();
    menu->deleteLater();
    refreshSearchBox();
}

// open() returns at once and the dialog deletes itself when closed, so nothing has to keep hold of
// it. A reload may replace filteredVentes_ in the meantime, as the dialog has already copied what
// it shows into its labels.
void VentesListScreen::showVenteDetails(const Vente& vente) {
    auto* dialog = new VenteDetailsDialog(vente, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

VenteDetailsDialog::VenteDetailsDialog(const Vente& v, QWidget* parent) : QDialog(parent) {
    setObjectName("venteDetailsDialog");
    setFixedWidth(600);
    setMaximumHeight(700);
    const QColor colour = vlStatutColor(v.statut);
    const QColor muted(0x8A, 0x8A, 0x8A);
    auto* root = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("receipt_long", colour, 26).pixmap(26, 26));
    h->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* ref = new QLabel(vlQs(v.reference));
    ref->setObjectName("detailsReference");
    ref->setStyleSheet("font-size: 16px; font-weight: bold;");
    titles->addWidget(ref);
    auto* badge = new QLabel(ventesListStatutLabel(v.statut));
    badge->setObjectName("detailsStatut");
    badge->setStyleSheet(QString("color: %1; font-weight: 600;").arg(colour.name()));
    titles->addWidget(badge);
    h->addLayout(titles);
    h->addStretch();
    auto* close = new QPushButton(QString::fromUtf8("✕"));
    close->setObjectName("closeButton");
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    h->addWidget(close);
    root->addLayout(h);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    root->addWidget(line);
    auto* info = new QHBoxLayout;
    // Adds one column to the info row, a small caption above its value. The name goes to the value
    // label, so the value can be found by object name.
    const auto item = [&](const char* name, const QString& label, const QString& value) {
        auto* box = new QVBoxLayout;
        auto* l = new QLabel(label);
        l->setStyleSheet("color: #8A8A8A; font-size: 11px;");
        box->addWidget(l);
        auto* val = new QLabel(value);
        val->setObjectName(name);
        val->setStyleSheet("font-weight: 600;");
        box->addWidget(val);
        info->addLayout(box);
    };
    item("infoDate", "Date", cashDayTimeText(v.date));
    item("infoContact", "Contact", vlQs(v.clientNom.value_or("Client de passage")));
    item("infoVendeur", "Vendeur", vlQs(v.createdByName));
    root->addLayout(info);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* bv = new QVBoxLayout(body);
    auto* at = new QLabel("Articles");
    at->setStyleSheet("font-weight: bold;");
    bv->addWidget(at);
    // Numbers the rows from 0 so that quantity and amount of the same line share a suffix, as in
    // ligneQte_0 and ligneMontant_0.
    int n = 0;
    for (const auto& l : v.lignes) {
        auto* row = new QFrame;
        row->setStyleSheet("QFrame { border-bottom: 1px solid #EEEEEE; }");
        auto* g = new QGridLayout(row);
        auto* name = new QLabel(vlQs(l.articleNom));
        name->setStyleSheet("font-weight: bold; border: none;");
        g->addWidget(name, 0, 0);
        auto* qty = new QLabel(vlQte(l.quantite) + "x " + cashMoney(l.prixUnitaireHT));
        qty->setObjectName(QString("ligneQte_%1").arg(n));
        qty->setStyleSheet("color: #6B6B6B; border: none;");
        g->addWidget(qty, 1, 0);
        auto* amount = new QLabel(cashMoney(l.montantHT()));
        amount->setObjectName(QString("ligneMontant_%1").arg(n));
        amount->setStyleSheet("border: none;");
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(amount, 0, 1, 2, 1);
        bv->addWidget(row);
        ++n;
    }
    auto* totals = new QGridLayout;
    int r = 0;
    // Fills one row of the totals grid and moves r on only with the second cell, so label and
    // amount stay side by side. A deduction prints a minus before the absolute value, which avoids
    // a double sign if the amount is already negative.
    const auto totalRow = [&](const char* name, const QString& label, double amount, bool emphasised, bool deduction) {
        auto* l = new QLabel(label);
        l->setStyleSheet(emphasised ? "font-size: 15px; font-weight: bold;" : "");
        totals->addWidget(l, r, 0);
        auto* a = new QLabel((deduction ? "-" : "") + cashMoney(deduction ? std::fabs(amount) : amount));
        a->setObjectName(name);
        a->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        a->setStyleSheet(QString(emphasised ? "font-size: 15px; font-weight: bold;" : "") +
                         (deduction ? "color: #2E7D32;" : ""));
        totals->addWidget(a, r++, 1);
    };
    const double total = vlTotal(v);
    // Taken back from the discounted total, so this row and the TVA row add up to the Total TTC.
    // The discount row is for information and isn't to be subtracted again: with 110 before
    // discount, 10 off and 16 of TVA, the rows read 84, 16, -10 and 100.
    totalRow("totalHT", "Sous-total HT", total - v.montantTVA(), false, false);
    totalRow("totalTVA", "TVA", v.montantTVA(), false, false);
    if (v.remiseGlobale > 0)
        totalRow("totalRemise", "Remise (" + QString::number(std::floor(v.remiseGlobale + 0.5)) + "%)", v.remiseMontant(),
                 false, true);
    auto* div = new QFrame;
    div->setFrameShape(QFrame::HLine);
    totals->addWidget(div, r++, 0, 1, 2);
    totalRow("totalTTC", "Total TTC", total, true, false);
    bv->addLayout(totals);

    double tiers = 0, net = 0;
    for (const auto& p : v.paiements) {
        // The third-party test comes before the credit test because a payer's share may itself
        // have the credit type and would otherwise be left out of both sums. Other credit isn't
        // money received, so it stays out of net and remains in the amount due.
        if (vlIsTiers(p)) tiers += p.montant;
        else if (p.type != TypePaiement::credit) net += p.montant;
    }
    if (v.tiersPayantId) {
        auto* box = new QFrame;
        box->setStyleSheet("QFrame { background: #EEF0FB; border-radius: 8px; }");
        auto* g = new QGridLayout(box);
        g->addWidget(new QLabel(iconHtml("shield", 16) + QString::fromUtf8(" Tiers payant")), 0, 0, 1, 2);
        g->addWidget(new QLabel(QString::fromUtf8("Encaissé client")), 1, 0);
        // The client's part is what the third party doesn't cover, whether or not it has been paid
        // yet: a total of 100 with a share of 60 gives 40.
        auto* enc = new QLabel(cashMoney(total - tiers));
        enc->setObjectName("encaisseClient");
        g->addWidget(enc, 1, 1, Qt::AlignRight);
        g->addWidget(new QLabel("Dette tiers payant"), 2, 0);
        auto* dette = new QLabel(cashMoney(tiers));
        dette->setObjectName("detteTiers");
        g->addWidget(dette, 2, 1, Qt::AlignRight);
        bv->addWidget(box);
    }
    if (!v.paiements.empty()) {
        auto* box = new QFrame;
        box->setStyleSheet("QFrame { background: #F5F7FA; border-radius: 8px; }");
        auto* g = new QGridLayout(box);
        g->addWidget(new QLabel(QString::fromUtf8("Net payé client")), 0, 0);
        auto* np = new QLabel(cashMoney(net));
        np->setObjectName("netPaye");
        g->addWidget(np, 0, 1, Qt::AlignRight);
        g->addWidget(new QLabel(QString::fromUtf8("Reste à payer")), 1, 0);
        // With a total of 100, a third-party share of 60 and 30 in cash, 10 is left to pay. If the
        // client hands over 50, the difference is -10 and the display stops at 0.
        auto* rest = new QLabel(cashMoney(std::max(0.0, total - tiers - net)));
        rest->setObjectName("resteAPayer");
        g->addWidget(rest, 1, 1, Qt::AlignRight);
        bv->addWidget(box);
        auto* pt = new QLabel("Paiements");
        pt->setStyleSheet("font-weight: bold;");
        bv->addWidget(pt);
        int i = 0;
        for (const auto& p : v.paiements) {
            auto* row = new QHBoxLayout;
            auto* pict = new QLabel;
            pict->setObjectName(QString("paiementIcone_%1").arg(i));
            pict->setPixmap(AppTheme::icon(typePaiementIcon(p.type), QColor(0x1A, 0x1A, 0x1A), 18).pixmap(18, 18));
            pict->setToolTip(QString::fromUtf8(typePaiementPictogram(p.type)));
            row->addWidget(pict);
            // A payer's share is recorded as a credit note: it is named for what it is.
            QString label = p.estTiersPayant() ? QString("Tiers payant")
                                               : QString::fromUtf8(std::string(typePaiementLabel(p.type)).c_str());
            if (p.reference) label += " (" + vlQs(*p.reference) + ")";
            auto* l = new QLabel(label);
            // i is incremented only here, after the icon above has used it, so the icon and the
            // label of one payment carry the same number.
            l->setObjectName(QString("paiement_%1").arg(i++));
            row->addWidget(l);
            row->addStretch();
            row->addWidget(new QLabel(cashMoney(p.montant)));
            bv->addLayout(row);
        }
    }
    bv->addStretch();
    // The scroll area takes ownership of body. It is handed over once its layout exists and is
    // filled, as QScrollArea requires the layout to be in place before setWidget.
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    (void)muted;
}

}  // namespace tavrin::ventes
