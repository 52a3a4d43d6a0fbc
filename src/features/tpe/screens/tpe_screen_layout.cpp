// What the payment page shows from its state: app bar, welcome panel, flow
// steps, period, figures, charts and the transaction section.
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QResizeEvent>
#include <QScatterSeries>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/day_picker.h"
#include "core/widgets/message_bar.h"
#include "features/tpe/screens/tpe_create_transaction_dialog.h"
#include "features/tpe/screens/tpe_screen.h"
#include "features/tpe/screens/tpe_settings_dialog.h"
#include "features/tpe/screens/tpe_transaction_entries.h"
#include "features/tpe/services/tpe_transactions_export.h"
#include "features/tpe/widgets/tpe_no_internet_modal.h"
#include "features/tpe/widgets/tpe_ticket_preview_dialog.h"
#include "features/tpe/widgets/tpe_ui.h"

namespace tavrin::tpe {

// One figure card of the page.
struct TpeLayStat {
    QFrame* card;
    QLabel* value;
    QLabel* subtitle;
};

namespace {

QString tpeLayMoney(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }
// Adds an "s" only above one, as French does for zero too: 0 gives "0 transaction", 1 gives "1
// transaction" and 3 gives "3 transactions".
QString tpeLayPlural(int n, const char* word) {
    return QString::number(n) + " " + QString::fromUtf8(word) + (n > 1 ? "s" : "");
}
// The time is converted to local before its day is taken; otherwise a moment close to midnight
// could show the neighbouring date.
QString tpeLayDay(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QDate(l.year(), l.month(), l.day()).toString(QStringLiteral("dd/MM/yyyy"));
}

// The name serves both as object name and as style sheet selector. The "#name" selector keeps the
// border and background on the frame itself; a bare rule would also reach the labels placed inside
// it.
QFrame* tpeLayCard(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                         .arg(QString::fromLatin1(name), ui::hex(AppTheme::surface), ui::hex(AppTheme::cardBorder)));
    return f;
}

QPushButton* tpeLayButton(const QString& text, const char* name, QWidget* parent, bool primary = false) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(32);
    b->setStyleSheet(primary ? QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px; padding: 4px 12px;"
                                              " font-weight: bold; }")
                                   .arg(ui::hex(AppTheme::primary), ui::hex(AppTheme::onPrimary))
                             : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                              " padding: 4px 10px; }")
                                   .arg(ui::hex(AppTheme::surface), ui::hex(AppTheme::onSurface),
                                        ui::hex(AppTheme::fieldBorder)));
    return b;
}


// Builds the card with empty figures; redrawStats fills them in. The two labels are named after
// the card, so "statAttente" yields "statAttenteValue" and "statAttenteSubtitle", and renaming a
// card renames its labels too.
TpeLayStat tpeLayStatCard(QWidget* parent, const char* name, const QString& title, const char* icon, QRgb colour) {
    TpeLayStat s;
    s.card = tpeLayCard(parent, name);
    auto* col = new QVBoxLayout(s.card);
    col->setContentsMargins(16, 14, 16, 14);
    auto* head = new QHBoxLayout;
    auto* t = ui::texte(title, 12, QFont::DemiBold, ui::kGrisTexte, s.card);
    // An explicit minimum replaces the label's own minimum size hint, so a long title can be
    // squeezed instead of holding the card, and with it the whole row, too wide.
    t->setMinimumWidth(20);
    head->addWidget(t, 1);
    auto* tile = ui::icone(icon, 18, colour, s.card);
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                            .arg(ui::hex(colour), ui::hexAlpha(colour, 30)));
    head->addWidget(tile);
    col->addLayout(head);
    s.value = ui::texte({}, 22, QFont::Bold, colour, s.card);
    s.value->setObjectName(QString::fromLatin1(name) + "Value");
    col->addWidget(s.value);
    s.subtitle = ui::texte({}, 11, QFont::Normal, AppTheme::mutedText, s.card);
    s.subtitle->setObjectName(QString::fromLatin1(name) + "Subtitle");
    col->addWidget(s.subtitle);
    return s;
}

// The background and plot area are left unpainted so that the surrounding card shows through.
// Margins are cleared on both the chart and its inner layout, because each adds its own.
QChart* tpeLayChart() {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    return chart;
}

// A fresh chart for each drawing: series removed from a chart whose
// animation still runs leave that animation pointing at freed series.
QChart* tpeLayRenew(QChartView* view) {
    // The old chart is read before the switch and deleted after it: setChart gives the view the
    // new chart and hands ownership of the previous one back to the caller. Deleting it also
    // removes the series and axes it owns, so pointers to them must not be kept from one drawing
    // to the next.
    QChart* old = view->chart();
    QChart* chart = tpeLayChart();
    view->setChart(chart);
    delete old;
    return chart;
}

}  // namespace

// Handles on the widgets that buildUi creates and the redraw methods update. The widgets belong to
// the Qt parent tree, so deleting this struct frees none of them. Apart from the labels and
// buttons it keeps pointTips, the tooltip texts of the daily chart, whose index must match the x
// position of each point.
struct TpeScreen::Ui {
    QLabel* title;
    QToolButton* refresh;
    QToolButton* settings;
    QLabel* heroHeading;
    QPushButton* heroButton;
    QWidget* illustration;
    QLabel* illustrationAmount;
    QLabel* illustrationPending;
    QWidget* flowSteps;
    QGridLayout* periodGrid;
    QLabel* periodLabel;
    QPushButton* dateFrom;
    QPushButton* dateTo;
    QWidget* quickRow;
    QPushButton* clearPeriod;
    QGridLayout* statsGrid;
    TpeLayStat stats[4];
    QGridLayout* chartsGrid;
    QFrame* lineCard;
    QFrame* pieCard;
    QStackedWidget* lineStack;
    QChartView* lineView;
    QStackedWidget* pieStack;
    QChartView* pieView;
    QLabel* legendCarte;
    QLabel* legendMomo;
    std::vector<QString> pointTips;
    QLabel* sectionTitle;
    QLabel* sectionSubtitle;
    QToolButton* listToggle;
    QToolButton* gridToggle;
    QPushButton* exportButton;
    QToolButton* exportIcon;
    QPushButton* newRequest;
    QGridLayout* searchGrid;
    LumoTextField* search;
    QComboBox* status;
    QLabel* loadingIndicator;
    QWidget* emptyState;
    QWidget* listHost;
    QGridLayout* listGrid;
    QPushButton* more;
    QPushButton* fab;
    QVBoxLayout* column;
};

// The poller keeps following its request after the page closed.
TpeScreen::~TpeScreen() { delete ui_; }

// Creates each widget once and leaves most variable texts empty for redraw. Widgets whose place
// depends on the device type are created here but put into their grids by applyLayoutMode, which
// therefore runs last. The page must not be redrawn before that, because redraw uses widgets from
// the whole of this method.
void TpeScreen::buildUi() {
    // Value initialisation sets every pointer to null. ui_ is assigned before any signal is
    // connected because handlers below reach the widgets through it.
    ui_ = new Ui{};
    Ui& u = *ui_;
    setStyleSheet(QStringLiteral("#TpeScreen { background: %1; }").arg(ui::hex(AppTheme::pageBackground)));
    // A QWidget subclass does not paint its style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // App bar.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("tpeAppBar"));
    bar->setStyleSheet(QStringLiteral("#tpeAppBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(ui::hex(AppTheme::surface), ui::hex(AppTheme::divider)));
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(16, 10, 16, 10);
    auto* badge = ui::icone("payments", 18, AppTheme::onPrimary, bar);
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 17px;")
                             .arg(ui::hex(AppTheme::onPrimary), ui::hex(AppTheme::primary)));
    bl->addWidget(badge);
    u.title = ui::texte({}, 18, QFont::Bold, AppTheme::onSurface, bar);
    u.title->setObjectName(QStringLiteral("appBarTitle"));
    bl->addWidget(u.title, 1);
    // Buttons are added to the bar as they are created, so the order of the calls is the order on
    // screen.
    auto action = [&](const char* icon, const char* name, const QString& tip) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(AppTheme::icon(icon, QColor(AppTheme::onSurface), 20));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        bl->addWidget(b);
        return b;
    };
    u.refresh = action("refresh", "refreshButton", QStringLiteral("Actualiser"));
    // A non-silent load: it shows the loading indicator, reads the stored rows again and then
    // syncs.
    connect(u.refresh, &QToolButton::clicked, this, [this] { _loadTransactions(false); });
    u.settings = action("settings", "settingsButton", QString::fromUtf8("Paramètres TPE"));
    connect(u.settings, &QToolButton::clicked, this, [this] { _showSettingsDialog(); });
    root->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tpeScroll"));
    // Lets the page follow the width of the viewport. The grids rely on this to share out the
    // available width instead of keeping their preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("tpePage"));
    page->setStyleSheet(QStringLiteral("#tpePage { background: %1; }").arg(ui::hex(AppTheme::pageBackground)));
    u.column = new QVBoxLayout(page);
    u.column->setSpacing(16);

    // Welcome panel.
    auto* hero = new QFrame(page);
    hero->setObjectName(QStringLiteral("heroPanel"));
    hero->setStyleSheet(QStringLiteral("#heroPanel { background: %1; border-radius: 18px; }").arg(ui::hex(AppTheme::primary)));
    auto* hl = new QHBoxLayout(hero);
    hl->setContentsMargins(24, 20, 24, 20);
    auto* hc = new QVBoxLayout;
    hc->setSpacing(8);
    auto* pill = ui::texte(QString::fromUtf8("Paiement à distance"), 11, QFont::DemiBold, AppTheme::onPrimary, hero);
    pill->setStyleSheet(QStringLiteral("color: %1; background: rgba(255,255,255,40); border-radius: 9px; padding: 2px 10px;")
                            .arg(ui::hex(AppTheme::onPrimary)));
    hc->addWidget(pill, 0, Qt::AlignLeft);
    u.heroHeading = ui::texte({}, 22, QFont::Bold, AppTheme::onPrimary, hero);
    u.heroHeading->setObjectName(QStringLiteral("heroHeading"));
    hc->addWidget(u.heroHeading);
    auto* text = ui::texte(QString::fromUtf8("Envoyez une demande de paiement directement sur le compte Tavrin de votre "
                                             "client. Il recevra une notification sur son application mobile et n'aura "
                                             "qu'à confirmer."),
                           13, QFont::Normal, AppTheme::onPrimary, hero);
    text->setWordWrap(true);
    hc->addWidget(text);
    u.heroButton = new QPushButton(AppTheme::icon("send", QColor(AppTheme::primary), 18),
                                   QStringLiteral("Initier un paiement"), hero);
    u.heroButton->setObjectName(QStringLiteral("heroButton"));
    u.heroButton->setMinimumHeight(42);
    u.heroButton->setCursor(Qt::PointingHandCursor);
    // The button is slightly translucent at rest, with an alpha of 230 out of 255, and turns
    // opaque when the pointer is over it.
    u.heroButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 10px; padding: 6px 18px;"
                                               " font-weight: bold; } QPushButton:hover { background: %3; }")
                                    .arg(ui::hexAlpha(AppTheme::surface, 230), ui::hex(AppTheme::primary),
                                         ui::hex(AppTheme::surface)));
    connect(u.heroButton, &QPushButton::clicked, this, [this] { _showCreateDialog(); });
    hc->addWidget(u.heroButton, 0, Qt::AlignLeft);
    hl->addLayout(hc, 1);
    // This side panel is shown on wide layouts only, and redraw writes its two figures.
    u.illustration = new QFrame(hero);
    u.illustration->setObjectName(QStringLiteral("paymentIllustration"));
    u.illustration->setStyleSheet(QStringLiteral("#paymentIllustration { background: rgba(255,255,255,30); border-radius: 14px; }"));
    auto* il = new QVBoxLayout(u.illustration);
    il->setContentsMargins(18, 14, 18, 14);
    il->addWidget(ui::texte(QString::fromUtf8("Collecté ce mois"), 12, QFont::Normal, AppTheme::onPrimary, u.illustration));
    u.illustrationAmount = ui::texte({}, 20, QFont::Bold, AppTheme::onPrimary, u.illustration);
    u.illustrationAmount->setObjectName(QStringLiteral("illustrationAmount"));
    il->addWidget(u.illustrationAmount);
    u.illustrationPending = ui::texte({}, 12, QFont::Normal, AppTheme::onPrimary, u.illustration);
    u.illustrationPending->setObjectName(QStringLiteral("illustrationPending"));
    il->addWidget(u.illustrationPending);
    hl->addWidget(u.illustration, 0, Qt::AlignVCenter);
    u.column->addWidget(hero);

    // Flow steps.
    u.flowSteps = new QWidget(page);
    u.flowSteps->setObjectName(QStringLiteral("flowSteps"));
    auto* fl = new QHBoxLayout(u.flowSteps);
    fl->setContentsMargins(0, 0, 0, 0);
    struct Step {
        const char* n;
        const char* icon;
        const char* title;
        const char* sub;
        QRgb colour;
    };
    const Step steps[] = {{"1", "phone_android", "Saisir le compte", "Numéro Tavrin du client", AppTheme::primary},
                          {"2", "notifications_active", "Notification envoyée", "Le client reçoit une alerte", ui::kOrange},
                          {"3", "verified", "Paiement confirmé", "Fonds transférés automatiquement", ui::kVert}};
    for (int i = 0; i < 3; ++i) {
        // An arrow goes in front of every step but the first, giving card, arrow, card, arrow,
        // card. Only the cards have a stretch, so they share the width while the arrows keep
        // theirs.
        if (i > 0) fl->addWidget(ui::icone("arrow_forward", 20, AppTheme::hint, u.flowSteps));
        auto* card = tpeLayCard(u.flowSteps, "flowStep");
        auto* cl = new QHBoxLayout(card);
        auto* tile = ui::icone(steps[i].icon, 20, steps[i].colour, card);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px;")
                                .arg(ui::hex(steps[i].colour), ui::hexAlpha(steps[i].colour, 30)));
        // The number is a child of the icon tile and belongs to no layout, so it is sized and
        // placed by hand. A change to the tile's 40 pixel size calls for new coordinates here.
        auto* num = ui::texte(QString::fromLatin1(steps[i].n), 10, QFont::Bold, AppTheme::onPrimary, tile);
        num->setFixedSize(16, 16);
        num->setAlignment(Qt::AlignCenter);
        num->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px;").arg(ui::hex(steps[i].colour)));
        num->move(26, -2);
        cl->addWidget(tile);
        auto* tl = new QVBoxLayout;
        tl->addWidget(ui::texte(QString::fromUtf8(steps[i].title), 13, QFont::DemiBold, AppTheme::onSurface, card));
        tl->addWidget(ui::texte(QString::fromUtf8(steps[i].sub), 11, QFont::Normal, AppTheme::mutedText, card));
        cl->addLayout(tl, 1);
        fl->addWidget(card, 1);
    }
    u.column->addWidget(u.flowSteps);

    // Period.
    auto* period = tpeLayCard(page, "periodCard");
    // Only the row of dates gets a fixed cell. quickRow is left out of the grid here, because
    // applyLayoutMode puts it beside the dates or on a second line below them.
    u.periodGrid = new QGridLayout(period);
    u.periodGrid->setContentsMargins(14, 10, 14, 10);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(ui::icone("date_range", 18, AppTheme::primary, period));
    u.periodLabel = ui::texte(QStringLiteral("Période :"), 12, QFont::DemiBold, AppTheme::onSurface, period);
    dateRow->addWidget(u.periodLabel);
    u.dateFrom = tpeLayButton(QStringLiteral("Depuis"), "dateFromButton", period);
    connect(u.dateFrom, &QPushButton::clicked, this, [this] { _pickDate(true); });
    dateRow->addWidget(u.dateFrom);
    dateRow->addWidget(ui::icone("arrow_forward", 14, AppTheme::hint, period));
    u.dateTo = tpeLayButton(QStringLiteral("Jusqu'au"), "dateToButton", period);
    connect(u.dateTo, &QPushButton::clicked, this, [this] { _pickDate(false); });
    dateRow->addWidget(u.dateTo);
    dateRow->addStretch();
    u.quickRow = new QWidget(period);
    auto* ql = new QHBoxLayout(u.quickRow);
    ql->setContentsMargins(0, 0, 0, 0);
    for (auto [label, name, days] : {std::tuple{"Auj.", "quickToday", 0}, std::tuple{"7j", "quick7", 7},
                                     std::tuple{"30j", "quick30", 30}}) {
        auto* b = tpeLayButton(QString::fromUtf8(label), name, u.quickRow);
        // A plain variable for the lambda, as not every compiler lets a lambda capture a
        // structured binding.
        const int d = days;
        connect(b, &QPushButton::clicked, this, [this, d] { _setQuickFilter(d); });
        ql->addWidget(b);
    }
    ql->addStretch();
    // redrawPeriod shows this button only while a period is active, so a click always has
    // something to clear.
    u.clearPeriod = new QPushButton(AppTheme::icon("close", QColor(ui::kRouge), 14), QStringLiteral("Effacer"), u.quickRow);
    u.clearPeriod->setObjectName(QStringLiteral("clearPeriod"));
    u.clearPeriod->setFlat(true);
    u.clearPeriod->setStyleSheet(QStringLiteral("color: %1;").arg(ui::hex(ui::kRouge)));
    connect(u.clearPeriod, &QPushButton::clicked, this, [this] { _clearDateFilter(); });
    ql->addWidget(u.clearPeriod);
    u.periodGrid->addLayout(dateRow, 0, 0);
    u.column->addWidget(period);

    // Figures.
    auto* stats = new QWidget(page);
    // The grid must stay empty in this method: applyLayoutMode takes an empty figures grid as the
    // sign of its first run. A card added here could make that run return early and leave the
    // other widgets without a place.
    u.statsGrid = new QGridLayout(stats);
    u.statsGrid->setContentsMargins(0, 0, 0, 0);
    u.statsGrid->setSpacing(12);
    // The positions are a contract with redrawStats and statText: 0 is the amount collected, 1
    // what is pending, 2 the successful requests and 3 the failed ones. Reordering the cards here
    // alone would put figures under the wrong titles.
    u.stats[0] = tpeLayStatCard(stats, "statCollecte", QString::fromUtf8("Montant collecté"), "account_balance_wallet", ui::kVert);
    u.stats[1] = tpeLayStatCard(stats, "statAttente", QStringLiteral("En attente"), "hourglass_empty", ui::kOrange);
    u.stats[2] = tpeLayStatCard(stats, "statReussies", QString::fromUtf8("Réussies"), "check_circle", AppTheme::primary);
    u.stats[3] = tpeLayStatCard(stats, "statEchouees", QString::fromUtf8("Échouées"), "error", ui::kRouge);
    u.column->addWidget(stats);

    // Charts.
    auto* charts = new QWidget(page);
    u.chartsGrid = new QGridLayout(charts);
    u.chartsGrid->setContentsMargins(0, 0, 0, 0);
    u.chartsGrid->setSpacing(12);
    // Returns the card with its column so that the caller can add the chart under the two
    // headings. The Maximum vertical policy keeps the card from growing beyond its preferred
    // height when the page has room to spare.
    auto chartCard = [&](const char* name, const QString& title, const QString& sub) {
        auto* card = tpeLayCard(charts, name);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(16, 14, 16, 14);
        col->addWidget(ui::texte(title, 14, QFont::Bold, AppTheme::onSurface, card));
        col->addWidget(ui::texte(sub, 11, QFont::Normal, AppTheme::mutedText, card));
        card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        return std::pair{card, col};
    };
    auto plainView = [](QWidget* parent, const char* name) {
        auto* view = new QChartView(parent);
        view->setObjectName(QString::fromLatin1(name));
        view->setRenderHint(QPainter::Antialiasing);
        view->setFixedHeight(160);
        view->setFrameShape(QFrame::NoFrame);
        view->setChart(tpeLayChart());
        return view;
    };
    // As tall as the chart view, 160 pixels, so the card keeps its height when the stack switches
    // between the chart and this text.
    auto emptyLabel = [](const QString& t, QWidget* parent, const char* name) {
        auto* l = ui::texte(t, 13, QFont::Normal, AppTheme::mutedText, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setFixedHeight(160);
        return l;
    };
    {
        auto [card, col] = chartCard("lineCard", QString::fromUtf8("Évolution des collectes"),
                                     QString::fromUtf8("Montants journaliers réussis (FCFA)"));
        u.lineCard = card;
        u.lineStack = new QStackedWidget(card);
        // The order in the stack matters: redrawCharts selects index 0 for the empty text and 1
        // for the chart, in this stack and in the one for the ring.
        u.lineStack->addWidget(emptyLabel(QString::fromUtf8("Aucune donnée pour la période"), u.lineStack, "lineEmpty"));
        u.lineView = plainView(u.lineStack, "lineChart");
        u.lineStack->addWidget(u.lineView);
        col->addWidget(u.lineStack);
    }
    {
        auto [card, col] = chartCard("pieCard", QString::fromUtf8("Répartition"),
                                     QString::fromUtf8("Carte Bancaire vs Mobile Money"));
        u.pieCard = card;
        u.pieStack = new QStackedWidget(card);
        u.pieStack->addWidget(emptyLabel(QString::fromUtf8("Aucune donnée"), u.pieStack, "pieEmpty"));
        u.pieView = plainView(u.pieStack, "pieChart");
        u.pieStack->addWidget(u.pieView);
        col->addWidget(u.pieStack);
        auto* legends = new QHBoxLayout;
        auto legend = [&](QRgb colour, const char* name) {
            auto* l = ui::texte({}, 12, QFont::Normal, AppTheme::onSurface, u.pieCard);
            l->setObjectName(QString::fromLatin1(name));
            // Rich text is set explicitly because redrawCharts writes HTML here, with a coloured
            // dot and a line break.
            l->setTextFormat(Qt::RichText);
            // The colour is kept on the label itself, so that redrawCharts can rebuild the dot
            // without knowing which legend it is writing.
            l->setProperty("tpeColour", ui::hex(colour));
            legends->addWidget(l, 1);
            return l;
        };
        u.legendCarte = legend(ui::kVert, "pieLegendCarte");
        u.legendMomo = legend(ui::kOrange, "pieLegendMomo");
        col->addLayout(legends);
    }
    charts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    u.column->addWidget(charts);

    // Transactions.
    auto* section = tpeLayCard(page, "transactionsSection");
    auto* sl = new QVBoxLayout(section);
    sl->setContentsMargins(16, 14, 16, 16);
    sl->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(ui::icone("receipt_long", 20, AppTheme::primary, section));
    auto* titles = new QVBoxLayout;
    u.sectionTitle = ui::texte({}, 15, QFont::Bold, AppTheme::onSurface, section);
    u.sectionTitle->setObjectName(QStringLiteral("sectionTitle"));
    u.sectionSubtitle = ui::texte(QString::fromUtf8("Suivi en temps réel des demandes de paiement"), 11, QFont::Normal,
                                  AppTheme::mutedText, section);
    titles->addWidget(u.sectionTitle);
    titles->addWidget(u.sectionSubtitle);
    head->addLayout(titles, 1);
    // The two toggles are not in a button group; redraw keeps them exclusive by setting both from
    // _gridView. A click on the one already active unchecks it at first, then setGridView redraws
    // and checks it again, which is why setGridView redraws even when the mode is unchanged.
    auto toggle = [&](const char* icon, const char* name, bool grid) {
        auto* b = new QToolButton(section);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(AppTheme::icon(icon, QColor(AppTheme::onSurface), 18));
        b->setCheckable(true);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, grid] { setGridView(grid); });
        head->addWidget(b);
        return b;
    };
    u.listToggle = toggle("view_list", "listToggle", false);
    u.gridToggle = toggle("grid_view", "gridToggle", true);
    // Exports the whole filtered list, including entries still behind the "Afficher plus" button.
    // The result kind decides the message: `rien` shows none, `enregistre` a success, `vide` a
    // warning, and anything else a failure. The lambda holds only the page pointer, so both export
    // buttons can use a copy of it.
    auto exporter = [this] {
        const TpeExportResult r = exporterTransactionsTpe(_filtered);
        if (r.kind == TpeExportResult::Kind::rien) return;
        showMessage(this, QString::fromStdString(r.message),
                    r.kind == TpeExportResult::Kind::enregistre ? MessageKind::success
                    : r.kind == TpeExportResult::Kind::vide     ? MessageKind::warning
                                                                : MessageKind::failure);
    };
    u.exportButton = new QPushButton(AppTheme::icon("download", QColor(AppTheme::primary), 16), QStringLiteral("Excel"), section);
    u.exportButton->setObjectName(QStringLiteral("exportButton"));
    connect(u.exportButton, &QPushButton::clicked, this, exporter);
    head->addWidget(u.exportButton);
    // The compact form of the export button. applyLayoutMode shows one of the two at a time: this
    // icon on mobile, the labelled button elsewhere.
    u.exportIcon = new QToolButton(section);
    u.exportIcon->setObjectName(QStringLiteral("exportIcon"));
    u.exportIcon->setIcon(AppTheme::icon("download", QColor(AppTheme::primary), 18));
    u.exportIcon->setToolTip(QStringLiteral("Exporter Excel"));
    u.exportIcon->setAutoRaise(true);
    connect(u.exportIcon, &QToolButton::clicked, this, exporter);
    head->addWidget(u.exportIcon);
    u.newRequest = tpeLayButton(QStringLiteral("Nouvelle demande"), "newRequestButton", section, true);
    u.newRequest->setIcon(AppTheme::icon("send", QColor(AppTheme::onPrimary), 16));
    connect(u.newRequest, &QPushButton::clicked, this, [this] { _showCreateDialog(); });
    head->addWidget(u.newRequest);
    sl->addLayout(head);

    u.searchGrid = new QGridLayout;
    // Each change of the text filters again and redraws the whole page, although the figures and
    // charts depend on the period alone.
    u.search = new LumoTextField({.prefixIcon = "search", .onChanged = [this](const QString& t) { setSearchText(t); }},
                                 section);
    u.search->setObjectName(QStringLiteral("searchField"));
    u.status = new QComboBox(section);
    u.status->setObjectName(QStringLiteral("statusFilter"));
    // Each entry carries its status value as item data, so the filter never depends on the French
    // label and a label can be reworded freely.
    for (auto [label, value] : {std::pair{"Tous les statuts", ""}, std::pair{"En attente", kStatutPending},
                                std::pair{"Réussies", kStatutSuccessful}, std::pair{"Échouées", kStatutFailed}})
        u.status->addItem(QString::fromUtf8(label), QString::fromLatin1(value));
    // Connected after the entries are added, since adding the first one to an empty combo box
    // already changes the current index. An earlier connection would call setStatusFilter, and so
    // redraw, while the widgets below do not exist yet.
    connect(u.status, &QComboBox::currentIndexChanged, this,
            [this](int i) { setStatusFilter(ui_->status->itemData(i).toString().toStdString()); });
    sl->addLayout(u.searchGrid);

    // This label, emptyState and listHost share the same place in the section. redrawList shows
    // exactly one of them, depending on _loading and on whether the filtered list is empty.
    u.loadingIndicator = ui::texte(QStringLiteral("Chargement…"), 13, QFont::Normal, AppTheme::mutedText, section);
    u.loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
    u.loadingIndicator->setAlignment(Qt::AlignCenter);
    u.loadingIndicator->setMinimumHeight(80);
    sl->addWidget(u.loadingIndicator);
    u.emptyState = new QWidget(section);
    u.emptyState->setObjectName(QStringLiteral("emptyState"));
    auto* el = new QVBoxLayout(u.emptyState);
    auto* eicon = ui::icone("receipt_long", 28, AppTheme::primary, u.emptyState);
    eicon->setFixedSize(60, 60);
    eicon->setAlignment(Qt::AlignCenter);
    eicon->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 30px;")
                             .arg(ui::hex(AppTheme::primary), ui::hexAlpha(AppTheme::primary, 26)));
    el->addWidget(eicon, 0, Qt::AlignHCenter);
    auto* e1 = ui::texte(QString::fromUtf8("Aucune transaction trouvée"), 14, QFont::DemiBold, AppTheme::onSurface, u.emptyState);
    e1->setAlignment(Qt::AlignCenter);
    el->addWidget(e1);
    auto* e2 = ui::texte(QString::fromUtf8("Initiez votre première demande de paiement"), 12, QFont::Normal,
                         AppTheme::mutedText, u.emptyState);
    e2->setAlignment(Qt::AlignCenter);
    el->addWidget(e2);
    sl->addWidget(u.emptyState);
    u.listHost = new QWidget(section);
    u.listHost->setObjectName(QStringLiteral("listHost"));
    u.listGrid = new QGridLayout(u.listHost);
    u.listGrid->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(u.listHost);
    u.more = tpeLayButton(QStringLiteral("Afficher plus"), "moreButton", section);
    // Reveals 120 more entries and redraws only the list, as nothing else depends on the limit.
    // With 300 matches the list shows 120, then 240, then all 300, at which point the button
    // disappears. The next filter change returns to 120.
    connect(u.more, &QPushButton::clicked, this, [this] {
        shownLimit_ += 120;
        redrawList();
    });
    sl->addWidget(u.more, 0, Qt::AlignHCenter);
    u.column->addWidget(section);
    // Takes up the spare height at the bottom, so a short page stays packed at the top.
    u.column->addStretch();
    // The scroll area takes ownership of the page. It is set only now because Qt expects the
    // widget's layout to be in place before this call.
    scroll->setWidget(page);
    root->addWidget(scroll, 1);

    // A child of the screen and not of the scrolled page, so it stays in its corner while the
    // content moves. No layout holds it; resizeEvent sizes and places it.
    u.fab = new QPushButton(AppTheme::icon("send", QColor(AppTheme::onPrimary), 18), QStringLiteral("Initier"), this);
    u.fab->setObjectName(QStringLiteral("fabButton"));
    u.fab->setMinimumHeight(46);
    u.fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 23px; padding: 0 18px;"
                                        " font-weight: bold; }")
                             .arg(ui::hex(AppTheme::primary), ui::hex(AppTheme::onPrimary)));
    connect(u.fab, &QPushButton::clicked, this, [this] { _showCreateDialog(); });
    mobile_ = true;  // forces the first arrangement
    // Must come after the last widget is created, since it shows, hides or places widgets from
    // every section. This first run does not redraw; the constructor does so once its loads have
    // started.
    applyLayoutMode();
}

// Switches between the mobile and the wide arrangement by moving existing widgets, never by
// creating new ones. It runs on every resize, so it returns at once when the device type has not
// changed. Past that test, each widget is taken out of its grid before being added at its new
// cell; on the first run the removals find nothing and do nothing.
void TpeScreen::applyLayoutMode() {
    Ui& u = *ui_;
    const bool mobile = deviceTypeOf(this) == DeviceType::mobile;
    // The figures grid is empty only before the first arrangement, so its count tells whether the
    // widgets have been placed at all. That first run must go through even if the device type
    // equals the initial mobile_.
    const bool first = u.statsGrid->count() == 0;
    if (!first && mobile == mobile_) return;
    mobile_ = mobile;
    // The bottom margin on mobile leaves room for the floating button: at least 46 pixels high and
    // 16 from the edge, it takes 62 or more, against a margin of 72. The last entry can thus be
    // scrolled clear of it.
    u.column->setContentsMargins(mobile ? 12 : 24, mobile ? 12 : 24, mobile ? 12 : 24, mobile ? 72 : 24);
    u.flowSteps->setVisible(!mobile);
    u.heroButton->setVisible(!mobile);
    u.illustration->setVisible(!mobile);
    u.periodLabel->setVisible(!mobile);
    u.periodGrid->removeWidget(u.quickRow);
    // Row 1 under the dates on mobile, or column 1 beside them otherwise.
    u.periodGrid->addWidget(u.quickRow, mobile ? 1 : 0, mobile ? 0 : 1);
    for (int i = 0; i < 4; ++i) {
        u.statsGrid->removeWidget(u.stats[i].card);
        // Two by two on mobile, one row of four otherwise. The last card, i = 3, goes to row 1,
        // column 1 on mobile and to row 0, column 3 on a wide page.
        u.statsGrid->addWidget(u.stats[i].card, mobile ? i / 2 : 0, mobile ? i % 2 : i);
    }
    // Columns 2 and 3 are empty on mobile and must lose their stretch; keeping it would reserve
    // half of the width for nothing.
    for (int c = 0; c < 4; ++c) u.statsGrid->setColumnStretch(c, mobile ? (c < 2 ? 1 : 0) : 1);
    u.chartsGrid->removeWidget(u.lineCard);
    u.chartsGrid->removeWidget(u.pieCard);
    u.chartsGrid->addWidget(u.lineCard, 0, 0);
    u.chartsGrid->addWidget(u.pieCard, mobile ? 1 : 0, mobile ? 0 : 1);
    // On a wide page the stretches of 3 and 2 give the daily chart about three fifths of the
    // width. On mobile the ring sits below, so the second column gets no stretch.
    u.chartsGrid->setColumnStretch(0, 3);
    u.chartsGrid->setColumnStretch(1, mobile ? 0 : 2);
    u.sectionSubtitle->setVisible(!mobile);
    u.sectionTitle->setText(mobile ? QStringLiteral("Transactions") : QStringLiteral("Historique des transactions"));
    u.exportButton->setVisible(!mobile);
    u.exportIcon->setVisible(mobile);
    u.newRequest->setVisible(!mobile);
    u.searchGrid->removeWidget(u.search);
    u.searchGrid->removeWidget(u.status);
    u.searchGrid->addWidget(u.search, 0, 0);
    u.searchGrid->addWidget(u.status, mobile ? 1 : 0, mobile ? 0 : 1);
    u.searchGrid->setColumnStretch(0, 1);
    // The search field is asked for its inner editor, which has a placeholder only if it is a line
    // edit; with another kind of editor the text is simply not set.
    if (auto* line = qobject_cast<QLineEdit*>(u.search->editor()))
        line->setPlaceholderText(mobile ? QStringLiteral("Rechercher...")
                                        : QString::fromUtf8("Rechercher par numéro ou document..."));
    u.fab->setVisible(mobile);
    // A real change of arrangement needs a full redraw, because the number of grid columns and the
    // cell sizes depend on the new width. On the first run the constructor takes care of it.
    if (!first) redraw();
}

void TpeScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyLayoutMode();
    Ui& u = *ui_;
    // The floating button has no layout, so its size and corner are recomputed at every resize. On
    // a page of 400 by 800 with a button of 110 by 46, it lands at x = 400 - 110 - 16 = 274 and y
    // = 800 - 46 - 16 = 738. raise() keeps it above the scroll area.
    u.fab->adjustSize();
    u.fab->move(width() - u.fab->width() - 16, height() - u.fab->height() - 16);
    u.fab->raise();
    const int cols = tpeGridColumns(u.listHost->width());
    // Rebuilding the entries is costly, so it happens only when the column count changes and the
    // grid is showing. In list mode the count is just recorded, for gridColumns().
    if (cols != gridColumns_ && _gridView) {
        gridColumns_ = cols;
        redrawList();
    }
    gridColumns_ = cols;
}

QString TpeScreen::greeting() const { return QString::fromStdString(tpeGreeting(DateTime::now().hour())); }

// Falls back from the first name to the last name, and to a generic word when nobody is logged in,
// so the greeting always has someone to address.
QString TpeScreen::_userName() const {
    const auto user = currentUser();
    if (!user) return QStringLiteral("Utilisateur");
    return QString::fromStdString(!user->firstName.empty() ? user->firstName : user->lastName);
}

QString TpeScreen::exportTooltip() const {
    return QStringLiteral("Exporter en Excel (%1 ligne(s))").arg(_filtered.size());
}

QWidget* TpeScreen::listContainer() const { return ui_->listHost; }
QStringList TpeScreen::pointTooltips() const {
    QStringList l;
    for (const auto& t : ui_->pointTips) l << t;
    return l;
}
// Reads the labels that redrawCharts stored on the view, so there is no need to look into the
// chart, which is replaced at each drawing.
QStringList TpeScreen::sliceLabels() const { return ui_->pieView->property("tpeSliceLabels").toStringList(); }
QString TpeScreen::legendText(bool carte) const { return (carte ? ui_->legendCarte : ui_->legendMomo)->text(); }
// `card` must be between 0 and 3, in the order set by buildUi; the index is used as it is.
QString TpeScreen::statText(int card, bool subtitle) const {
    return subtitle ? ui_->stats[card].subtitle->text() : ui_->stats[card].value->text();
}

// isHidden looks at the button's own state, whereas isVisible would also be false whenever the
// page itself is not on screen.
bool TpeScreen::settingsVisible() const { return !ui_->settings->isHidden(); }

// Brings the whole page in line with the current state; callers change the state first, then call
// this. The period filter runs once here, and its result feeds both the figures and the charts.
// The search text and status act only on _filtered, so they change the list and the export count
// but leave the figures as they are.
void TpeScreen::redraw() {
    if (!ui_) return;
    Ui& u = *ui_;
    // Read again at each redraw, so a change of terminology, to which the constructor subscribes,
    // reaches the title.
    u.title->setText(QString::fromStdString(AppTerminologyService::instance().plural("tpe", "TavrinTPE")));
    const auto user = currentUser();
    // The settings button is offered to administrators only, and it stays hidden when no user is
    // logged in.
    u.settings->setVisible(user && user->isAdmin);
    u.heroHeading->setText(greeting() + ", " + _userName());
    const auto dated = _dateFiltered();
    const TpeChiffres c = tpeChiffres(dated);
    u.illustrationAmount->setText(tpeLayMoney(c.montantCollecte));
    u.illustrationPending->setVisible(c.countPending > 0);
    u.illustrationPending->setText(QStringLiteral("<span style='color:%1'>●</span> %2 en attente")
                                       .arg(ui::hex(ui::kJaune))
                                       .arg(c.countPending));
    redrawPeriod();
    redrawStats(c);
    redrawCharts(c, tpeDailyCollected(dated));
    // Sets both toggles from the state, which also restores the one Qt has just unchecked after a
    // click on the active mode. setChecked does not emit clicked, so this cannot loop back into
    // setGridView.
    u.listToggle->setChecked(!_gridView);
    u.gridToggle->setChecked(_gridView);
    u.exportButton->setToolTip(exportTooltip());
    redrawList();
}

void TpeScreen::redrawPeriod() {
    Ui& u = *ui_;
    // Highlights a bound that is set. The whole style sheet is replaced each time, so it has to
    // repeat the radius and padding given by tpeLayButton.
    auto look = [](QPushButton* b, bool active) {
        b->setIcon(AppTheme::icon("calendar_today", QColor(active ? AppTheme::primary : AppTheme::mutedText), 14));
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                        " padding: 4px 10px; }")
                             .arg(active ? ui::hexAlpha(AppTheme::primary, 26) : ui::hex(AppTheme::surface),
                                  ui::hex(active ? AppTheme::primary : AppTheme::onSurface),
                                  ui::hex(active ? AppTheme::primary : AppTheme::fieldBorder)));
    };
    // The button shows the chosen day, for example "05/03/2024", or its initial caption once the
    // bound is cleared.
    u.dateFrom->setText(periode_.debut ? tpeLayDay(*periode_.debut) : QStringLiteral("Depuis"));
    u.dateTo->setText(periode_.fin ? tpeLayDay(*periode_.fin) : QStringLiteral("Jusqu'au"));
    look(u.dateFrom, periode_.debut.has_value());
    look(u.dateTo, periode_.fin.has_value());
    u.clearPeriod->setVisible(periode_.active());
}

void TpeScreen::redrawStats(const TpeChiffres& c) {
    Ui& u = *ui_;
    u.stats[0].value->setText(tpeLayMoney(c.montantCollecte));
    u.stats[0].subtitle->setText(tpeLayPlural(c.countSuccess, "transaction"));
    u.stats[1].value->setText(tpeLayMoney(c.montantEnAttente));
    u.stats[1].subtitle->setText(QString::number(c.countPending) + " en cours");
    u.stats[2].value->setText(QString::number(c.countSuccess));
    // This total counts the whole loaded list, whatever the period, while the number above it
    // follows the period.
    u.stats[2].subtitle->setText(QStringLiteral("sur %1 total").arg(_transactions.size()));
    u.stats[3].value->setText(QString::number(c.countFailed));
    u.stats[3].subtitle->setText(c.countFailed > 0 ? QStringLiteral("Nécessitent attention")
                                                   : QStringLiteral("Aucune erreur"));
}

// Rebuilds both charts from scratch at each redraw, from figures already limited to the period.
// When there is nothing to plot, the chart is still renewed, which drops the old series, and the
// stack turns to its empty text.
void TpeScreen::redrawCharts(const TpeChiffres& c, const std::map<std::string, double>& daily) {
    Ui& u = *ui_;
    // Line chart.
    QChart* chart = tpeLayRenew(u.lineView);
    // Cleared together with the chart: the hover handler uses a point's x as an index into this
    // list, so both must describe the same drawing.
    u.pointTips.clear();
    u.lineStack->setCurrentIndex(daily.empty() ? 0 : 1);
    if (!daily.empty()) {
        double max = 0;
        for (const auto& [k, v] : daily) max = std::max(max, v);
        // A series of zeros still gets a scale to draw on.
        const double top = max > 0 ? max * 1.2 : 1.0;
        const double step = max > 0 ? max / 4 : 0.25;
        auto* line = new QLineSeries;
        auto* dots = new QScatterSeries;
        auto* base = new QLineSeries;
        const QColor colour(AppTheme::primary);
        auto* axisX = new QCategoryAxis;
        axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axisX->setGridLineVisible(false);
        int i = 0;
        const QLocale fr(QLocale::French, QLocale::France);
        // The map is sorted by key, and keys written yyyy-MM-dd sort in date order. Points are
        // placed by rank and not by date: with only 2024-03-01 and 2024-03-05 present, they stand
        // at x = 0 and x = 1, with no gap for the days between.
        for (const auto& [key, total] : daily) {
            line->append(i, total);
            dots->append(i, total);
            base->append(i, 0);
            const QDate d = QDate::fromString(QString::fromStdString(key), QStringLiteral("yyyy-MM-dd"));
            // A key that is not a date gets no label on the axis and appears as it is in the
            // tooltip. Its point is still drawn and counted, which keeps the ranks and pointTips
            // aligned.
            if (d.isValid()) axisX->append(d.toString(QStringLiteral("dd/MM")), i);
            u.pointTips.push_back((d.isValid() ? fr.toString(d, QStringLiteral("dd MMM")) : QString::fromStdString(key)) +
                                  "\n" + tpeLayMoney(total));
            ++i;
        }
        // Fills the space between the totals and the zero line `base`.
        auto* area = new QAreaSeries(line, base);
        QLinearGradient g(QPointF(0, 0), QPointF(0, 1));
        // Gradient coordinates then run from 0 to 1 over the filled shape, so the fade from top to
        // bottom fits any chart size and no pixel positions are needed.
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        QColor top0 = colour;
        top0.setAlpha(90);
        QColor bottom = colour;
        bottom.setAlpha(0);
        g.setColorAt(0, top0);
        g.setColorAt(1, bottom);
        area->setBrush(g);
        area->setPen(QPen(colour, 2.5));
        dots->setMarkerSize(8);
        dots->setColor(colour);
        dots->setBorderColor(QColor(AppTheme::surface));
        chart->addSeries(area);
        chart->addSeries(dots);
        auto* axisY = new QCategoryAxis;
        axisY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // The small tolerance keeps a last label that rounding would push just past the top, as
        // when a series of zeros runs from 0 to 1 in steps of 0.25. The bound on k guarantees that
        // the loop ends.
        for (int k = 0; k * step <= top + 1e-9 && k < 8; ++k) axisY->append(tpeLayMoney(k * step), k * step);
        axisY->setRange(0, top);
        axisY->setTruncateLabels(false);
        axisY->setLabelsFont(AppTheme::textFont(10));
        axisX->setLabelsFont(AppTheme::textFont(10));
        axisX->setTruncateLabels(false);
        axisY->setLineVisible(false);
        axisX->setRange(0, std::max(0, i - 1));
        // With a single day the range would run from 0 to 0 and have no width; half a unit on each
        // side puts the point in the middle.
        if (i == 1) axisX->setRange(-0.5, 0.5);
        axisX->setLineVisible(false);
        // Axes and series must both belong to the chart before attachAxis can link them, so this
        // order cannot be reversed. Both series need both axes, otherwise the dots would not line
        // up with the area.
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        for (auto* s : {static_cast<QAbstractSeries*>(area), static_cast<QAbstractSeries*>(dots)}) {
            s->attachAxis(axisX);
            s->attachAxis(axisY);
        }
        connect(dots, &QScatterSeries::hovered, this, [this](const QPointF& p, bool state) {
            // Points sit at whole x values, so rounding recovers the rank despite floating point.
            // The range test protects the lookup, and a false `state`, sent when the pointer
            // leaves the dot, hides the tooltip.
            const int k = static_cast<int>(std::lround(p.x()));
            if (!state || k < 0 || k >= static_cast<int>(ui_->pointTips.size())) {
                QToolTip::hideText();
                return;
            }
            QToolTip::showText(QCursor::pos(), ui_->pointTips[static_cast<std::size_t>(k)], ui_->lineView);
        });
    }

    // Ring.
    QChart* pie = tpeLayRenew(u.pieView);
    const int total = c.carte + c.mobileMoney;
    u.pieStack->setCurrentIndex(total == 0 ? 0 : 1);
    QStringList labels;
    if (total > 0) {
        auto* series = new QPieSeries;
        series->setHoleSize(0.55);
        series->setPieSize(0.9);
        auto add = [&](int n, QRgb colour) {
            // An empty share would draw no slice but still add a label to the ring, so it is left
            // out. A ring with one payment method therefore has a single slice and a single label.
            if (n <= 0) return;
            const QString label = QString::number(tpePart(n, total)) + "%";
            auto* s = series->append(label, n);
            s->setColor(QColor(colour));
            s->setBorderColor(QColor(AppTheme::surface));
            s->setLabelVisible(true);
            s->setLabelPosition(QPieSlice::LabelInsideNormal);
            s->setLabelColor(QColor(AppTheme::onPrimary));
            labels << label;
        };
        add(c.carte, ui::kVert);
        add(c.mobileMoney, ui::kOrange);
        pie->addSeries(series);
    }
    // Stored even when there is no data, so that labels from the previous drawing do not remain on
    // the view.
    u.pieView->setProperty("tpeSliceLabels", labels);
    auto legendText = [](QLabel* l, const char* name, int n) {
        l->setText(QStringLiteral("<span style='color:%1'>●</span> %2<br><span style='color:#8A8A8A'>%3</span>")
                       .arg(l->property("tpeColour").toString(), QString::fromUtf8(name), tpeLayPlural(n, "transaction")));
    };
    legendText(u.legendCarte, "Carte Bancaire", c.carte);
    legendText(u.legendMomo, "Mobile Money", c.mobileMoney);
}

// Discards the displayed entries and builds new ones from the start of _filtered, up to
// shownLimit_. It needs _applyFilter to have run after the last change to the transactions or
// filters, and it redraws nothing outside the section.
void TpeScreen::redrawList() {
    Ui& u = *ui_;
    u.loadingIndicator->setVisible(_loading);
    u.emptyState->setVisible(!_loading && _filtered.empty());
    u.listHost->setVisible(!_loading && !_filtered.empty());
    // takeAt hands over the layout item, so it is deleted here. Deleting the item does not delete
    // its widget, which is why the widget is dealt with separately.
    while (QLayoutItem* item = u.listGrid->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later: the entry may be the one whose print button runs now.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Grid columns keep their stretch after their widgets are gone. Without this reset, going from
    // four columns to two, or to the list, would leave empty columns taking up part of the width.
    for (int c = 0; c < 6; ++c) u.listGrid->setColumnStretch(c, 0);
    const std::size_t n = std::min<std::size_t>(_filtered.size(), static_cast<std::size_t>(shownLimit_));
    u.more->setVisible(!_loading && _filtered.size() > n);
    // While loading, the old entries are already removed and only the indicator shows; the list is
    // built by the redraw that follows the load.
    if (_loading) return;
    // The host can still have no width before its first layout, so the page width less 80 pixels
    // serves as an estimate. List mode is handled as a grid of one column.
    const int cols = _gridView ? tpeGridColumns(u.listHost->width() > 0 ? u.listHost->width() : width() - 80) : 1;
    gridColumns_ = _gridView ? cols : gridColumns_;
    u.listGrid->setSpacing(_gridView ? 10 : 6);
    for (int c = 0; c < cols; ++c) u.listGrid->setColumnStretch(c, 1);
    // Cells are made as high as they are wide: the width without the 10 pixel gaps, divided by the
    // columns. For 1000 pixels and 4 columns that is (1000 - 30) / 4 = 242. The minimum of 120
    // keeps entries usable on a narrow page.
    const int cell = _gridView ? std::max(120, (std::max(u.listHost->width(), 200) - 10 * (cols - 1)) / cols) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TpeTransaction& t = _filtered[i];
        std::function<void()> print;
        if (t.status == kStatutSuccessful) {
            // Captures a copy of the transaction, because _filtered may be replaced by a sync or a
            // new filter before the user prints. Only successful payments get a receipt; for other
            // statuses the entry receives an empty function.
            print = [this, t] {
                if (services_.print)
                    services_.print(this, t);
                else
                    apercuRecuTpe(this, t);
            };
        }
        QWidget* entry;
        if (_gridView) {
            entry = new TpeTransactionBill(t, std::move(print), u.listHost);
            entry->setFixedHeight(cell);
        } else {
            entry = new TpeTransactionRow(t, std::move(print), u.listHost);
        }
        const int idx = static_cast<int>(i);
        // Fills row by row: with 3 columns, entry 7 goes to row 2, column 1. With one column the
        // row is simply the index.
        u.listGrid->addWidget(entry, idx / cols, idx % cols);
    }
}

// The picker opens on the bound already set, converted to local time, or on today. Days before
// 2020 or in the future cannot be chosen. A cancelled choice reaches setDateBound without a day
// and changes nothing.
void TpeScreen::_pickDate(bool isStart) {
    const auto& bound = isStart ? periode_.debut : periode_.fin;
    QDate initial = QDate::currentDate();
    if (bound) {
        const DateTime l = bound->toLocal();
        initial = QDate(l.year(), l.month(), l.day());
    }
    QPointer<TpeScreen> self(this);
    const auto day = DayPicker::pick(this, {.firstDate = QDate(2020, 1, 1), .lastDate = QDate::currentDate(),
                                            .initial = initial});
    // The page may have been destroyed while the picker was open, so it is checked before any
    // member is used.
    if (self) setDateBound(isStart, day);
}

// The connection is checked before the dialog opens: a request cannot be sent without it, so the
// user gets the "no internet" window instead of a form to fill in for nothing.
void TpeScreen::_showCreateDialog() {
    QPointer<TpeScreen> self(this);
    tpeHasInternet(
        this,
        [this](bool ok) {
            if (!ok) {
                showTpeNoInternetModal(this, [](bool) {}, &_tpeService.preferences());
                return;
            }
            // The callbacks below may run after the page is gone, so they hold a guarded pointer
            // and do nothing in that case.
            QPointer<TpeScreen> page(this);
            TpeCreateTransactionDialog::Options o{
                .service = _tpeService,
                .clients = _clientList,
                .reload = [page] {
                    // A full reload: the stored rows are read first, then the API is asked.
                    if (page) page->_loadTransactions(false);
                },
                .onClientCreated = [page](const clients::Client& c) {
                    // Adds the new client to the page's list at once, so the next dialog offers it
                    // without the client list being read again.
                    if (page) page->_clientList.push_back(c);
                },
                .merchantName = services_.merchantName,
                .poller = services_.poller,
                .openClientForm = services_.openClientForm};
            auto* dialog = new TpeCreateTransactionDialog(std::move(o), this);
            // The dialog deletes itself on closing. open() returns immediately, so nothing after
            // it may assume that the user has finished.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        },
        &_tpeService.preferences());
}

void TpeScreen::_showSettingsDialog() {
    auto* dialog = new TpeSettingsDialog(_tpeService, services_.merchantName, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace tavrin::tpe
