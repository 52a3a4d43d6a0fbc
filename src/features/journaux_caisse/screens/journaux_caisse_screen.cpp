/*
 * Shows the history of cash sessions with totals, filters and a detail dialog. Data takes one
 * path: loadSessions reads the whole history into sessions_, applyFilters copies the matching ones
 * into filteredSessions_, and refreshView redraws the totals and cards from that copy. A filter
 * change therefore restarts at applyFilters without reading the history again. List rows are
 * indexes into filteredSessions_, so the cards must keep its order. The constructor builds the
 * widgets first and starts the first load last, because the later steps write to those widgets.
 */
#include "features/journaux_caisse/screens/journaux_caisse_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/widgets/counter_dialog_support.h"
#include "features/ventes/services/caisse_service.h"
#include "platform/text.h"

namespace tavrin::journaux_caisse {

using ventes::SessionCaisse;
using ventes::StatutCaisse;

namespace {

// The leading FF is the opacity: these values are read with QColor::fromRgba, which would make a
// colour with 00 there invisible.
constexpr QRgb kJournauxVarianceRed = 0xFFD83B01;
constexpr QRgb kJournauxVarianceGreen = 0xFF0F7B0F;
constexpr QRgb kJournauxOpen = 0xFF2E7D32;
constexpr QRgb kJournauxClosed = 0xFF8A8A8A;

QString jcQs(const std::string& s) { return QString::fromStdString(s); }
// Formats with the current currency settings at each call, so amounts already on screen keep their
// old symbol until they are redrawn.
QString jcAmount(double v) {
    return QString::fromStdString(AppConstants::montantFormat().format(v) + " " + AppConstants::currencySymbol);
}
// Colours by size and not by sign: a gap of -500 and one of 500 are both red. Up to 0.01 either
// way counts as balanced and is green, which absorbs the rounding residue of summed doubles.
QColor jcVarianceColor(double v) {
    return QColor::fromRgba(std::fabs(v) > 0.01 ? kJournauxVarianceRed : kJournauxVarianceGreen);
}
// Day and month are padded to two digits, so 5 March starts with "05/03". The year is left out to
// keep the card line short.
QString jcCardDate(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QString("%1/%2 %3").arg(l.day(), 2, 10, QChar('0')).arg(l.month(), 2, 10, QChar('0')).arg(ventes::cashTimeText(t));
}
// The calendar day in local time, used to compare with the days picked in the period filter. An
// instant at 23:30 UTC belongs to the next day on a machine at UTC+1.
QDate jcLocalDay(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}

}  // namespace

JournauxCaisseScreen::JournauxCaisseScreen(ventes::CashScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("JournauxCaisseScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName("journauxHeader");
    header->setAttribute(Qt::WA_StyledBackground);
    // The selector names the header alone, so the labels and the button inside it do not inherit
    // the bottom border.
    header->setStyleSheet("#journauxHeader { background: white; border-bottom: 1px solid #EBEBEB; }");
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(20, 14, 20, 14);
    auto* book = new QLabel;
    book->setPixmap(AppTheme::icon("menu_book", QColor(0xE1, 0x1D, 0x48), 28).pixmap(28, 28));
    h->addWidget(book);
    title_ = new QLabel;
    title_->setObjectName("journauxTitle");
    title_->setStyleSheet("font-size: 20px; font-weight: bold;");
    h->addWidget(title_);
    h->addStretch();
    auto* refresh = bandIconButton("refreshButton", "refresh", QColor(AppTheme::primary), "Actualiser");
    connect(refresh, &QPushButton::clicked, this, [this] { loadSessions(); });
    h->addWidget(refresh);
    root->addWidget(header);

    body_ = new QStackedWidget;
    // The loading page must be added first: loadSessions and refreshView select it as index 0 and
    // the content as index 1.
    body_->addWidget(loadingPage());

    QVBoxLayout* cv = nullptr;
    auto* content = pageBackgroundBody("journauxBody", QMargins(20, 16, 20, 16), 14, &cv);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(12);
    // Builds one total card, adds it to the row and returns its value label for refreshView to
    // fill. A non-null small also asks for a second line and receives its label; with null the
    // line gets no name.
    const auto card = [&](const char* name, const QString& label, const char* icon, QColor colour, QLabel** small) {
        const auto c = ventes::cashStatCard({.icon = icon,
                                             .colour = colour,
                                             .caption = label,
                                             .valueName = name,
                                             .lineName = small ? QString(name) + "Small" : QString(),
                                             .lineStyle = "color: #8A8A8A; font-size: 12px;"});
        if (small) *small = c.line;
        stats->addWidget(c.frame, 1);
        return c.value;
    };
    statSessions_ = card("statSessions", "Sessions", "point_of_sale", QColor(AppTheme::primary), &statOuvertes_);
    statVentes_ = card("statVentes", "Ventes", "shopping_cart", QColor(0x2E, 0x7D, 0x32), nullptr);
    statCa_ = card("statCa", "Chiffre d'affaires", "payments", QColor(0x15, 0x65, 0xC0), nullptr);
    statEcarts_ = card("statEcarts", QString::fromUtf8("Écarts"), "balance", jcVarianceColor(0), nullptr);
    cv->addLayout(stats);

    auto* filters = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText(QString::fromUtf8("Rechercher par référence, caissier..."));
    search_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText), 18), QLineEdit::LeadingPosition);
    search_->setStyleSheet("QLineEdit { background: white; border: 1px solid #E5E5E5; border-radius: 8px; padding: 7px; }");
    // The only place where typed text reaches searchQuery_. Every edit filters at once, on the
    // sessions already in memory.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        searchQuery_ = t;
        applyFilters();
    });
    filters->addWidget(search_, 1);
    statut_ = new QComboBox;
    statut_->setObjectName("statutFilter");
    statut_->setPlaceholderText("Tous les statuts");
    // Each item carries its status as an int, and -1 stands for no filter, so the handler below
    // need not depend on the order of the items.
    statut_->addItem("Tous les statuts", -1);
    // Draws a round 10 px icon. The pixmap starts with undefined content, so it is made
    // transparent before the circle is painted.
    const auto dot = [](QRgb c) {
        QPixmap pm(10, 10);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor::fromRgba(c));
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, 10, 10);
        return QIcon(pm);
    };
    statut_->addItem(dot(kJournauxOpen), "Ouverte", int(StatutCaisse::ouverte));
    statut_->addItem(dot(kJournauxClosed), QString::fromUtf8("Fermée"), int(StatutCaisse::fermee));
    // With no item selected the box shows its placeholder, the same state that clearFilters
    // returns to.
    statut_->setCurrentIndex(-1);
    // The activated signal fires only on a user's choice, not on setCurrentIndex. Code that
    // changes the box must therefore set filtreStatut_ and call applyFilters itself, as
    // setFiltreStatut does.
    connect(statut_, &QComboBox::activated, this, [this](int i) {
        // not typed: a list item's own status
        const int v = statut_->itemData(i).toInt();
        filtreStatut_ = v < 0 ? std::nullopt : std::optional(static_cast<StatutCaisse>(v));
        applyFilters();
    });
    filters->addWidget(statut_);
    periode_ = new QPushButton(QString::fromUtf8("Période"));
    periode_->setObjectName("periodeButton");
    periode_->setIcon(AppTheme::icon("calendar_today", Qt::white, 18));
    connect(periode_, &QPushButton::clicked, this, [this] { selectDateRange(); });
    filters->addWidget(periode_);
    clear_ = new QPushButton;
    clear_->setObjectName("clearFilters");
    clear_->setIcon(AppTheme::icon("filter_alt_off", QColor(AppTheme::failure), 18));
    clear_->setToolTip(QString::fromUtf8("Réinitialiser les filtres"));
    // Hidden until refreshView finds a filter to reset.
    clear_->hide();
    connect(clear_, &QPushButton::clicked, this, [this] { clearFilters(); });
    filters->addWidget(clear_);
    cv->addLayout(filters);

    listStack_ = new QStackedWidget;
    empty_ = new QLabel;
    empty_->setObjectName("emptySessions");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet("color: #8A8A8A; font-size: 15px;");
    // The empty text has to be index 0 and the list index 1, as refreshView chooses between them
    // by number.
    listStack_->addWidget(empty_);
    list_ = new ventes::CardList;
    list_->setObjectName("sessionsList");
    connect(list_, &ventes::CardList::cardClicked, this, [this](int row) {
        // The row is checked against the current copy before it is used as an index, since
        // filteredSessions_ is rebuilt at each filter change and load.
        if (row >= 0 && row < int(filteredSessions_.size())) showSessionDetails(filteredSessions_[std::size_t(row)]);
    });
    listStack_->addWidget(list_);
    cv->addWidget(listStack_, 1);
    body_->addWidget(content);
    root->addWidget(body_, 1);

    // Reloads silently, so the user keeps the list in view instead of the loading page. A hidden
    // screen skips the signal and does no reading.
    refreshWatch_ = services_.refresh().listen([this](const int&) {
        if (isVisible()) loadSessions(true);
    });
    termsWatch_ = AppTerminologyService::instance().changeCounter().addListener([this](const int&) { refreshTerms(); });
    // Fills the title and the empty text for the first time; the listener above only handles later
    // changes.
    refreshTerms();
    loadSessions();
}

JournauxCaisseScreen::~JournauxCaisseScreen() = default;

// Puts the current wording for a cash session into the title and the empty text. It needs both
// labels to exist, and it leaves the cards alone.
void JournauxCaisseScreen::refreshTerms() {
    auto& terms = AppTerminologyService::instance();
    title_->setText(jcQs(terms.plural("caisse", "Journaux de caisse")));
    // The label holds HTML because of the icon, so the term is escaped: a "&" or "<" in it would
    // otherwise be read as markup.
    empty_->setText(ventes::iconHtml("receipt_long", 18) + QString::fromUtf8("  Aucune ") +
                    jcQs(terms.singularLower("caisse", "session de caisse")).toHtmlEscaped());
}

// Reads the whole history through load_ and then filters it again with the filters in force. A
// silent load leaves the page as it is, while a normal one shows the loading page until a result
// or an error arrives.
void JournauxCaisseScreen::loadSessions(bool silent) {
    if (!silent) {
        isLoading_ = true;
        body_->setCurrentIndex(0);
    }
    ventes::CaisseService* caisse = &services_.caisseService();
    // The work is split in two: the first function only reads from the service, and the function
    // it returns is the one that touches the members and widgets. Keep widget access out of the
    // reading part.
    load_.start(
        [self = this, caisse]() -> std::function<void()> {
            auto sessions = caisse->getHistorique();
            return [self, sessions = std::move(sessions)] {
                // The flag must be cleared before applyFilters, which ends in refreshView and
                // would otherwise select the loading page again.
                self->sessions_ = sessions;
                self->isLoading_ = false;
                self->applyFilters();
            };
        },
        [self = this](const QString& error) {
            // After a failure sessions_ is untouched, so a failed refresh shows the previous list
            // again, and a failed first load shows the empty text. The page is restored before the
            // message appears.
            self->isLoading_ = false;
            self->refreshView();
            showError(self, error);
        });
}

// Goes through the text box, whose textChanged handler stores the query and filters. Setting the
// text it already holds emits nothing and so does no work.
void JournauxCaisseScreen::setSearchQuery(const QString& text) { search_->setText(text); }

// Keeps the member and the box in step: the item is found by its status value, and no status
// selects no item.
void JournauxCaisseScreen::setFiltreStatut(std::optional<StatutCaisse> statut) {
    filtreStatut_ = statut;
    statut_->setCurrentIndex(statut ? statut_->findData(int(*statut)) : -1);
    applyFilters();
}

void JournauxCaisseScreen::setPeriode(std::optional<QDate> debut, std::optional<QDate> fin) {
    dateDebut_ = debut;
    dateFin_ = fin;
    applyFilters();
}

void JournauxCaisseScreen::selectDateRange() {
    // The last day offered is the local day 24 hours from now.
    const DateTime tomorrow = DateTime::now().add(std::chrono::hours(24));
    DateRangePicker::Options options{.firstDate = QDate(2020, 1, 1),
                                     .lastDate = jcLocalDay(tomorrow)};
    // The picker opens on the current period only when both ends are set.
    if (dateDebut_ && dateFin_) options.initial = DateRange{*dateDebut_, *dateFin_};
    const auto picked = DateRangePicker::pick(this, options);
    // Cancelling keeps the period in force; it does not clear it.
    if (!picked) return;
    setPeriode(picked->start, picked->end);
}

void JournauxCaisseScreen::clearFilters() {
    searchQuery_.clear();
    {
        // Without the blocker, clearing the box would run its handler and filter once while the
        // status and the period were still set. All filters are reset first, then applied once at
        // the end.
        const QSignalBlocker block(search_);
        search_->clear();
    }
    filtreStatut_.reset();
    statut_->setCurrentIndex(-1);
    dateDebut_.reset();
    dateFin_.reset();
    applyFilters();
}

// Rebuilds filteredSessions_ from sessions_, keeping its order. A session must pass every filter
// that is set; an unset one lets everything through.
void JournauxCaisseScreen::applyFilters() {
    filteredSessions_.clear();
    // Both sides are lowercased, so case does not matter. The text may occur anywhere in the
    // reference or in the cashier's name.
    const std::string q = text::toLower(searchQuery_.toStdString());
    for (const auto& s : sessions_) {
        if (!q.empty() && text::toLower(s.reference).find(q) == std::string::npos &&
            text::toLower(s.caissierNom).find(q) == std::string::npos)
            continue;
        if (filtreStatut_ && s.statut != *filtreStatut_) continue;
        // A session belongs to the day it was opened, even if it was closed after midnight. Both
        // bounds are inclusive: a period from 1 to 3 March keeps a session opened on 3 March at
        // 23:00.
        const QDate day = jcLocalDay(s.dateOuverture);
        if (dateDebut_ && day < *dateDebut_) continue;
        if (dateFin_ && day > *dateFin_) continue;
        filteredSessions_.push_back(s);
    }
    refreshView();
}

// Redraws everything that depends on the filtered sessions or the loading flag. The totals cover
// the filtered sessions only, so they change with the filters.
void JournauxCaisseScreen::refreshView() {
    // Typing in a filter during a normal load keeps the loading page, because the flag is still
    // set.
    body_->setCurrentIndex(isLoading_ ? 0 : 1);
    int ouvertes = 0;
    std::int64_t ventesCount = 0;
    double total = 0, ecarts = 0;
    for (const auto& s : filteredSessions_) {
        // The comparison adds 1 for an open session and 0 for any other.
        ouvertes += s.statut == StatutCaisse::ouverte;
        ventesCount += s.nombreVentes;
        total += s.totalVentesTTC;
        // A session without a recorded gap adds nothing. Gaps keep their sign in the sum, so 500
        // and -300 give 200.
        if (s.ecartCaisse) ecarts += *s.ecartCaisse;
    }
    statSessions_->setText(QString::number(filteredSessions_.size()));
    statOuvertes_->setText(QString::number(ouvertes) + " ouvertes");
    statVentes_->setText(QString::number(ventesCount));
    statCa_->setText(jcAmount(total));
    statEcarts_->setText(jcAmount(ecarts));
    statEcarts_->setStyleSheet(QString("font-size: 22px; font-weight: bold; color: %1;").arg(jcVarianceColor(ecarts).name()));
    // The same colour as a plain property, readable without parsing the style sheet.
    statEcarts_->setProperty("varianceColor", jcVarianceColor(ecarts).name());
    periode_->setText(dateDebut_ && dateFin_
                          ? dateDebut_->toString("dd/MM/yyyy") + " - " + dateFin_->toString("dd/MM/yyyy")
                          : QString::fromUtf8("Période"));
    clear_->setVisible(!searchQuery_.isEmpty() || filtreStatut_ || dateDebut_);

    std::vector<ventes::Card> cards;
    // One card per session, in the order of filteredSessions_, because a clicked row is used as an
    // index into it.
    for (const auto& s : filteredSessions_) {
        const bool open = s.statut == StatutCaisse::ouverte;
        const QColor state = QColor::fromRgba(open ? kJournauxOpen : kJournauxClosed);
        ventes::Card c;
        // Only an open session gets a coloured border, which makes it stand out among the closed
        // ones.
        c.border = open ? state : QColor(0xD6, 0xD6, 0xD6);
        c.lines.push_back({{{QString::fromUtf8(open ? "🔓" : "🔒"), state, false, 15},
                            {jcQs(s.reference), QColor(0x1A, 0x1A, 0x1A), true, 15},
                            {open ? "Ouverte" : QString::fromUtf8("Fermée"), state, true, 12, false, false, true}},
                           {{jcAmount(s.totalVentesTTC), QColor(AppTheme::primary), true, 17}}});
        c.lines.push_back({{{"Caissier: " + jcQs(s.caissierNom), QColor(0x6B, 0x6B, 0x6B)}},
                           {{QString::fromStdString(text::countNoun(s.nombreVentes, "vente")), QColor(0x6B, 0x6B, 0x6B)}}});
        ventes::CardLine items;
        const QColor grey(0x8A, 0x8A, 0x8A), dark(0x1A, 0x1A, 0x1A);
        items.left = {{"Ouverture", grey, false, 12}, {jcCardDate(s.dateOuverture), dark, true},
                      {QString::fromUtf8("Durée"), grey, false, 12}, {jcQs(s.dureeFormatee()), dark, true},
                      {"Fond initial", grey, false, 12}, {jcAmount(s.fondCaisseInitial), dark, true}};
        // The gap appears only when one is recorded, so its absence is not mistaken for a gap of
        // zero.
        if (s.ecartCaisse) {
            items.left.push_back({QString::fromUtf8("Écart"), jcVarianceColor(*s.ecartCaisse), false, 12});
            items.left.push_back({jcAmount(*s.ecartCaisse), jcVarianceColor(*s.ecartCaisse), true});
        }
        c.lines.push_back(items);
        cards.push_back(std::move(c));
    }
    list_->setCards(std::move(cards));
    listStack_->setCurrentIndex(filteredSessions_.empty() ? 0 : 1);
}

// The dialog is opened without waiting for it to close, so it lives on the heap and deletes itself
// when closed. The session may be an element of filteredSessions_; that is fine because the dialog
// copies its values into labels and keeps no reference, so a later reload does not affect it.
void JournauxCaisseScreen::showSessionDetails(const SessionCaisse& session) {
    auto* dialog = new SessionDetailDialog(session, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Lays out one session as titled sections of label and value rows. The content is fixed at
// construction: a dialog left open does not follow later changes to the session.
SessionDetailDialog::SessionDetailDialog(const SessionCaisse& s, QWidget* parent) : QDialog(parent) {
    setObjectName("sessionDetailDialog");
    setFixedWidth(500);
    const bool open = s.statut == StatutCaisse::ouverte;
    const QColor state = QColor::fromRgba(open ? kJournauxOpen : kJournauxClosed);
    auto* root = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* lock = new QLabel(QString::fromUtf8(open ? "🔓" : "🔒"));
    lock->setStyleSheet("font-size: 22px;");
    h->addWidget(lock);
    auto* titles = new QVBoxLayout;
    auto* ref = new QLabel(jcQs(s.reference));
    ref->setObjectName("detailReference");
    ref->setStyleSheet("font-size: 16px; font-weight: bold;");
    titles->addWidget(ref);
    auto* st = new QLabel(open ? "Ouverte" : QString::fromUtf8("Fermée"));
    st->setStyleSheet("color: " + state.name() + ";");
    titles->addWidget(st);
    h->addLayout(titles);
    h->addStretch();
    auto* close = new QPushButton;
    close->setObjectName("closeButton");
    close->setIcon(AppTheme::icon("close", Qt::black, 20));
    close->setFlat(true);
    close->setStyleSheet("QPushButton { background: transparent; border: none; }");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    h->addWidget(close);
    root->addLayout(h);

    // Adds a title and a grey box under what is already there, and returns the box's grid for the
    // rows. Sections thus appear in the order of the calls.
    const auto section = [root](const QString& title) {
        auto* t = new QLabel(title);
        t->setStyleSheet("font-weight: bold; margin-top: 8px;");
        root->addWidget(t);
        auto* box = new QFrame;
        box->setStyleSheet("QFrame { background: #F5F7FA; border-radius: 8px; }");
        auto* grid = new QGridLayout(box);
        root->addWidget(box);
        return grid;
    };
    const auto row = [](QGridLayout* g, const QString& name, const QString& label, const QString& value,
                        const QString& colour = {}) {
        // Read once, before anything is added: placing the label makes the grid grow, and a second
        // call would put the value one row lower.
        const int r = g->rowCount();
        g->addWidget(new QLabel(label), r, 0);
        auto* v = new QLabel(value);
        v->setObjectName(name);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setStyleSheet("font-weight: bold;" + (colour.isEmpty() ? QString() : " color: " + colour + ";"));
        g->addWidget(v, r, 1);
    };
    auto* o = section("Ouverture");
    row(o, "ouvertureDate", "Date", ventes::cashDayAtTimeText(s.dateOuverture));
    row(o, "ouvertureCaissier", "Caissier", jcQs(s.caissierNom));
    row(o, "ouvertureFond", "Fond initial", jcAmount(s.fondCaisseInitial));
    if (s.noteOuverture) row(o, "ouvertureNote", "Note", jcQs(*s.noteOuverture));
    // An open session has no closing data yet, so the whole section is left out.
    if (!open) {
        auto* f = section("Fermeture");
        // A closed session stored without its closing time still opens.
        row(f, "fermetureDate", "Date", s.dateFermeture ? ventes::cashDayAtTimeText(*s.dateFermeture) : "-");
        row(f, "fermetureParNom", QString::fromUtf8("Fermé par"), jcQs(s.fermeParNom.value_or("-")));
        // A missing final amount gives "-" followed by the currency symbol, where a missing closer
        // above gives "-" alone.
        row(f, "fermetureFond", "Fond final",
            (s.fondCaisseFinal ? jcQs(AppConstants::montantFormat().format(*s.fondCaisseFinal)) : "-") + " " +
                jcQs(AppConstants::currencySymbol));
        // A gap that was not recorded reads as 0 here and is therefore green.
        const double e = s.ecartCaisse.value_or(0);
        row(f, "fermetureEcart", QString::fromUtf8("Écart"), jcAmount(e), jcVarianceColor(e).name());
        if (s.noteFermeture) row(f, "fermetureNote", "Note", jcQs(*s.noteFermeture));
    }
    auto* v = section("Ventes");
    row(v, "ventesNombre", "Nombre de ventes", QString::number(s.nombreVentes));
    row(v, "ventesTotal", "Total TTC", jcAmount(s.totalVentesTTC), QColor(AppTheme::primary).name());
    auto* p = section(QString::fromUtf8("Répartition des paiements"));
    row(p, "repEspeces", QString::fromUtf8("Espèces"), jcAmount(s.totalEspeces));
    row(p, "repCB", "Carte bancaire", jcAmount(s.totalCarte()));
    row(p, "repMobileMoney", "Mobile Money", jcAmount(s.totalMobileMoney));
    row(p, "repCheques", QString::fromUtf8("Chèques"), jcAmount(s.totalCheques));
    row(p, "repVirements", "Virements", jcAmount(s.totalVirements));
    row(p, "repAvoirs", "Avoirs", jcAmount(s.totalAvoirs));
    auto* info = new QLabel(QString::fromUtf8("ⓘ Durée de la session: ") + jcQs(s.dureeFormatee()));
    info->setObjectName("dureeBand");
    info->setStyleSheet("background: #E3F2FD; color: #1565C0; border-radius: 8px; padding: 10px; margin-top: 8px;");
    root->addWidget(info);
}

// Makes the screen available under its id. Each call of the factory creates a new screen without a
// parent, which starts loading in its constructor; the open-module action is not used.
void registerJournauxCaisseScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "JournauxCaisseScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new JournauxCaisseScreen; },
                  .settingsModuleCode = "caisse"});
}

}  // namespace tavrin::journaux_caisse
