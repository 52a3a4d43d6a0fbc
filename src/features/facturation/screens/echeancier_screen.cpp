/*
 * Shows the due dates of invoices as a filterable list of cards under a strip of counters. A load
 * turns each eligible invoice into one due, works out its status and the totals, then hands the
 * result to the screen in a closure. From there applyFilters derives visible_ from echeances_, and
 * refreshView copies the state into the widgets. Filter setters change one criterion and go
 * through the same two steps, so a filter change needs no new load. Row numbers coming from the
 * list are indexes into visible_, which is why the cards are rebuilt whenever it changes.
 */
#include "features/facturation/screens/echeancier_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>

#include "features/facturation/widgets/list_page_parts.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/message_bar.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "platform/text.h"

namespace tavrin::facturation {

namespace {

// A remainder must exceed this to count as still payable, so a floating-point residue such as
// 0.004 offers no payment while 0.02 does.
constexpr double kEsSeuilReste = 0.01;
// Order of the drop-down entries after "Tous". A status left out here could not be picked, and
// refreshView would show "Tous" while filtering on it.
constexpr std::array<StatutEcheance, 5> kEsStatuts{StatutEcheance::aVenir, StatutEcheance::due, StatutEcheance::enRetard,
                                                   StatutEcheance::partiellementPayee, StatutEcheance::payee};

const QColor kEsBleu(0x21, 0x96, 0xF3);
const QColor kEsOrange(0xFF, 0x98, 0x00);
const QColor kEsRouge(0xF4, 0x43, 0x36);
const QColor kEsAmbre(0xFF, 0xC1, 0x07);
const QColor kEsVert(0x4C, 0xAF, 0x50);

// Local midnight at the start of the day, the form in which applyFilters needs its period bounds.
DateTime esDayStart(const QDate& d) { return DateTime::local(d.year(), d.month(), d.day()); }

// Has no parent when returned: the layout it is added to takes care of that, so a caller must add
// it.
QFrame* esDivider() {
    auto* d = new QFrame;
    d->setFrameShape(QFrame::VLine);
    d->setFixedWidth(1);
    d->setStyleSheet(QString("background: %1; border: none;").arg(QColor(AppTheme::divider).name()));
    return d;
}

// The key becomes the object name by which refreshView finds the figure again. A key that differs
// between the two places raises no error: the label just keeps its initial "0".
QLabel* esCounter(QHBoxLayout* row, const QString& key, const QString& label, const QColor& color) {
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* l = new QLabel(label);
    l->setStyleSheet(QString("color: %1; font-size: 12px;").arg(QColor(AppTheme::mutedText).name()));
    col->addWidget(l, 0, Qt::AlignHCenter);
    auto* value = new QLabel("0");
    value->setObjectName(key);
    value->setStyleSheet(QString("color: %1; font-size: 18px; font-weight: bold;").arg(color.name()));
    col->addWidget(value, 0, Qt::AlignHCenter);
    row->addLayout(col);
    return value;
}

}  // namespace

// There is no default case, so compilers can warn when a new status lacks a label; the final
// return covers values outside the enum.
QString echeanceStatutLabel(StatutEcheance s) {
    switch (s) {
        case StatutEcheance::aVenir: return QString::fromUtf8("À venir");
        case StatutEcheance::due: return "Due";
        case StatutEcheance::enRetard: return "En retard";
        case StatutEcheance::partiellementPayee: return QString::fromUtf8("Partiellement payée");
        case StatutEcheance::payee: return QString::fromUtf8("Payée");
    }
    return {};
}

QColor echeanceStatutColor(StatutEcheance s) {
    switch (s) {
        case StatutEcheance::aVenir: return kEsBleu;
        case StatutEcheance::due: return kEsOrange;
        case StatutEcheance::enRetard: return kEsRouge;
        case StatutEcheance::partiellementPayee: return kEsAmbre;
        case StatutEcheance::payee: return kEsVert;
    }
    return Qt::gray;
}

// Treats an invoice as a single instalment, number 1 of 1, for its whole amount. An invoice with
// no payment condition, absent or empty, gives no due. Status and lateness are not stored here:
// the caller asks the Echeance for them.
std::optional<Echeance> echeanceDeFacture(const Facture& f) {
    if (!f.conditionPaiementId || f.conditionPaiementId->empty()) return std::nullopt;
    // A cancelled invoice is owed by nobody: listing it would show a phantom
    // overdue amount, as the overdue invoices of the service already leave it out.
    if (f.statut == StatutFacture::annulee) return std::nullopt;
    // The id is derived from the invoice, so it stays the same from one load to the next: invoice
    // "42" gives "ech_42".
    Echeance e;
    e.id = "ech_" + f.id;
    e.factureId = f.id;
    e.factureNumero = f.numero;
    e.clientId = f.clientId;
    e.clientNom = f.clientNom;
    e.numeroEcheance = 1;
    e.totalEcheances = 1;
    e.dateEcheance = f.dateEcheance;
    // Tax included: 100 before tax plus 20 of tax gives 120.
    e.montantPrevu = f.totalHT() + f.totalTVA();
    e.montantRegle = f.montantRegle;
    return e;
}

// The widgets must all exist before the calls at the end, since refreshView and applyFilters use
// skeleton_, statutField_, subtitle_ and body_ without checking them.
EcheancierScreen::EcheancierScreen(FacturationScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("EcheancierScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto head = listes::enTete(this, QString::fromUtf8("Échéancier"), {});
    head.create->hide();  // dues come from invoices: nothing to create here
    subtitle_ = head.count;
    connect(head.refresh, &QPushButton::clicked, this, [this] { loadData(); });
    root->addWidget(head.bar);

    // The order of insertion matters: loadData and refreshView select the pages by number, 0 for
    // loading and 1 for the list.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());

    skeleton_ = new DocumentListSkeleton({.stats = {}, .chips = {},
                                          .searchHint = QString::fromUtf8("Rechercher (client ou n° facture)...")});
    skeleton_->setStyleSheet(QString("#documentListSkeleton { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    // A QWidget subclass does not by itself paint a style sheet background; this attribute makes
    // it do so.
    skeleton_->setAttribute(Qt::WA_StyledBackground);
    // The schedule's counters are figures, not quick filters: its own strip
    // takes the place of the frame's clickable one.
    if (auto* frameStrip = skeleton_->findChild<QFrame*>("statsBar")) frameStrip->hide();
    if (auto* v = qobject_cast<QVBoxLayout*>(skeleton_->layout())) v->insertWidget(0, buildCounters());
    // The status drop-down sits right of the search field, half its width.
    statutField_ = new QComboBox;
    statutField_->setObjectName("statutFilter");
    statutField_->setToolTip("Statut");
    // "Tous" carries no item data, and the activated handler reads that invalid QVariant as "no
    // status filter".
    statutField_->addItem("Tous");
    for (StatutEcheance s : kEsStatuts) statutField_->addItem(echeanceStatutLabel(s), int(s));
    QLineEdit* search = skeleton_->searchField();
    // Looks among the nested layouts of the filter bar for the row that holds the search field.
    // With the field at position 2, the label goes to 3 and the drop-down to 4; stretches of 2 and
    // 1 give the width ratio.
    if (auto* filters = search->parentWidget(); filters && filters->layout()) {
        auto* barLayout = filters->layout();
        for (int i = 0; i < barLayout->count(); ++i) {
            auto* row = qobject_cast<QBoxLayout*>(barLayout->itemAt(i)->layout());
            const int at = row ? row->indexOf(search) : -1;
            if (at < 0) continue;
            auto* label = new QLabel("Statut");
            label->setStyleSheet(QString("color: %1;").arg(QColor(AppTheme::mutedText).name()));
            row->insertWidget(at + 1, label);
            row->insertWidget(at + 2, statutField_, 1);
            row->setStretchFactor(search, 2);
            break;
        }
    }
    if (auto* clear = skeleton_->findChild<QPushButton*>("clearFiltersButton")) clear->setToolTip("Effacer les filtres");
    skeleton_->setEmptyState(QString::fromUtf8("Aucune échéance trouvée"), QString(), QString());
    body_->addWidget(skeleton_);
    root->addWidget(body_, 1);

    // activated fires only on a choice by the user. currentIndexChanged would also fire when
    // refreshView sets the index, and would run the filters again from inside the refresh.
    connect(statutField_, &QComboBox::activated, this, [this](int index) {
        const QVariant v = statutField_->itemData(index);
        // not typed: a list item's own status
        setStatutFilter(v.isValid() ? std::optional(static_cast<StatutEcheance>(v.toInt())) : std::nullopt);
    });
    connect(skeleton_, &DocumentListSkeleton::searchChanged, this, [this] { applyFilters(); });
    connect(skeleton_, &DocumentListSkeleton::periodClicked, this, [this] { selectDateRange(); });
    connect(skeleton_, &DocumentListSkeleton::clearClicked, this, [this] { clearFilters(); });
    skeleton_->setRowActions([this](int row) {
        return row >= 0 && row < int(visible_.size()) ? rowActions(visible_[std::size_t(row)]) : std::vector<RowAction>{};
    });
    connect(skeleton_, &DocumentListSkeleton::rowActionChosen, this, [this](int row, const QString& value) {
        if (row >= 0 && row < int(visible_.size())) {
            // Copied because applyFilters clears visible_: a reference would dangle if the action
            // led to a reload or a new filter.
            const EcheancierLigne l = visible_[std::size_t(row)];
            handleAction(value, l);
        }
    });

    refreshWatch_ = services_.refresh().listen([this](const int&) { loadData(); });
    // Read before any card is shown, because rowActions depends on both flags.
    loadPermissions();
    refreshView();
    loadData();
}

// These figures cover the whole load, whatever the filters. Partially paid dues have no counter of
// their own, so with 5 dues, one of them partially paid, the four status counters add up to 4.
QWidget* EcheancierScreen::buildCounters() {
    auto* strip = new QFrame;
    strip->setObjectName("countersBar");
    strip->setStyleSheet("#countersBar { background: white; border-radius: 10px; }");
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(18);
    esCounter(h, "counter_total", "Total", kEsBleu);
    h->addWidget(esDivider());
    esCounter(h, "counter_aVenir", QString::fromUtf8("À venir"), kEsBleu);
    h->addWidget(esDivider());
    esCounter(h, "counter_due", "Dues", kEsOrange);
    h->addWidget(esDivider());
    esCounter(h, "counter_enRetard", "En retard", kEsRouge);
    h->addWidget(esDivider());
    esCounter(h, "counter_payee", QString::fromUtf8("Payées"), kEsVert);
    h->addStretch();
    esCounter(h, "montantTotal", "Montant total", kEsBleu);
    h->addWidget(esDivider());
    esCounter(h, "montantEnRetard", "Montant en retard", kEsRouge);
    return strip;
}

void EcheancierScreen::loadPermissions() {
    const auto& u = services_.userService();
    canPay_ = hasFacturationRight(u, "paiement_echeance");
    canRemind_ = hasFacturationRight(u, "relance_echeance");
}

// The first callable fetches and computes on local variables only; the screen's members change in
// the closure it returns, or in the error callback. The service pointer is taken beforehand so
// that the job need not read the screen.
void EcheancierScreen::loadData() {
    // Stays true until the load ends, so a filter changed meanwhile refreshes the cards without
    // leaving the loading page.
    loading_ = true;
    body_->setCurrentIndex(0);
    FacturationService* fs = &services_.service();
    load_.start(
        [self = this, fs]() -> std::function<void()> {
            const auto factures = fs->getFactures();
            std::vector<EcheancierLigne> lignes;
            lignes.reserve(factures.size());
            EcheancierStats st;
            for (const auto& f : factures) {
                auto e = echeanceDeFacture(f);
                if (!e) continue;
                EcheancierLigne l{.echeance = std::move(*e)};
                // Status and days late are fixed once per load, so that counters, filter, card and
                // row actions agree on the same values.
                l.statut = l.echeance.statut();
                l.joursRetard = l.echeance.joursRetard();
                ++st.total;
                st.montantTotal += l.echeance.montantPrevu;
                // montantTotal adds the full planned amount of every due, montantEnRetard only
                // what remains on late ones. A late due of 100 with 100 left and an upcoming one
                // of 50 give 150 and 100.
                switch (l.statut) {
                    case StatutEcheance::aVenir: ++st.aVenir; break;
                    case StatutEcheance::due: ++st.dues; break;
                    case StatutEcheance::enRetard:
                        ++st.enRetard;
                        st.montantEnRetard += l.echeance.montantRestant();
                        break;
                    case StatutEcheance::payee: ++st.payees; break;
                    case StatutEcheance::partiellementPayee: break;  // in the total only
                }
                lignes.push_back(std::move(l));
            }
            return [self, lignes = std::move(lignes), st] {
                self->echeances_ = lignes;
                self->stats_ = st;
                self->loading_ = false;
                // The filters on the controls stay in force after every load.
                self->applyFilters();
            };
        },
        [self = this](const QString& error) {
            // The dues of the previous load stay on screen.
            self->loading_ = false;
            // Refreshing is enough to bring the list page back, as a failed load has not touched
            // echeances_ or stats_.
            self->refreshView();
            showMessage(self, "Erreur lors du chargement: " + error, MessageKind::failure);
        });
}

// Decides whether the clear button shows. Each criterion that clearFilters resets must be counted
// here.
bool EcheancierScreen::hasActiveFilters() const {
    return statutFilter_ || period_ || !skeleton_->searchText().isEmpty();
}

// Starts again from echeances_ each time, so loosening a filter brings rows back. Criteria add up:
// a due must pass all that are set. The search ignores case and accepts a fragment of the client
// name or of the invoice number, so "dup" finds "Dupont".
void EcheancierScreen::applyFilters() {
    const std::string q = text::toLower(skeleton_->searchText().toStdString());
    std::optional<DateTime> from, until;
    if (period_) {
        // Both days count whole: up to the next day's midnight, not included.
        from = esDayStart(period_->start);
        until = esDayStart(period_->end.addDays(1));
    }
    visible_.clear();
    for (const auto& l : echeances_) {
        const Echeance& e = l.echeance;
        if (statutFilter_ && l.statut != *statutFilter_) continue;
        // from and until are set together, so testing from is enough. For 3 to 5 March the bounds
        // are 3 March 00:00 and 6 March 00:00: a due on 5 March at 18:00 stays, one on 6 March at
        // 00:00 goes.
        if (from && (e.dateEcheance.isBefore(*from) || !e.dateEcheance.isBefore(*until))) continue;
        if (!q.empty() && text::toLower(e.clientNom).find(q) == std::string::npos &&
            text::toLower(e.factureNumero).find(q) == std::string::npos)
            continue;
        visible_.push_back(l);
    }
    // Earliest due first; the stable sort keeps dues of the same date in the order the service
    // returned them.
    std::stable_sort(visible_.begin(), visible_.end(), [](const EcheancierLigne& a, const EcheancierLigne& b) {
        return a.echeance.dateEcheance.isBefore(b.echeance.dateEcheance);
    });
    refreshView();
}

// Can be called without going through the drop-down: refreshView then moves it to the matching
// entry. An empty optional lifts the filter.
void EcheancierScreen::setStatutFilter(std::optional<StatutEcheance> s) {
    statutFilter_ = s;
    applyFilters();
}

void EcheancierScreen::setPeriod(std::optional<DateRange> period) {
    period_ = period;
    applyFilters();
}

void EcheancierScreen::clearFilters() {
    // Keeps the field from announcing its change, which could run the filters while the old status
    // and period are still set. One applyFilters call follows once all three are reset.
    const QSignalBlocker block(skeleton_->searchField());
    skeleton_->searchField()->clear();
    statutFilter_.reset();
    period_.reset();
    applyFilters();
}

// Opens on the current period, or on today alone when none is set. If nothing is picked, the
// period in force stays.
void EcheancierScreen::selectDateRange() {
    DateRangePicker::Options o{.firstDate = QDate(2020, 1, 1), .lastDate = QDate(2030, 1, 1)};
    if (period_) {
        o.initial = *period_;
    } else {
        const DateTime now = DateTime::now();
        const QDate today(now.year(), now.month(), now.day());
        o.initial = DateRange{today, today};
    }
    if (auto picked = DateRangePicker::pick(this, o)) setPeriod(*picked);
}

// The value strings are those handleAction tests for, so change both together. A partially paid
// due with 50 left offers the payment to a user who may record it, but no reminder, which is kept
// for due and late statuses.
std::vector<RowAction> EcheancierScreen::rowActions(const EcheancierLigne& l) const {
    std::vector<RowAction> out{{"view", "Voir la facture"}};
    if (l.echeance.montantRestant() > kEsSeuilReste && canPay_) out.push_back({"payment", QString::fromUtf8("Enregistrer un règlement")});
    if ((l.statut == StatutEcheance::enRetard || l.statut == StatutEcheance::due) && canRemind_)
        out.push_back({"remind", "Envoyer une relance"});
    return out;
}

void EcheancierScreen::handleAction(const QString& value, const EcheancierLigne& l) {
    using namespace std::chrono_literals;
    if (value == "view") {
        openPage(this, new FactureDetailScreen(services_, l.echeance.factureId));
    } else if (value == "payment") {
        showMessage(this, QString::fromUtf8("Fonctionnalité d'enregistrement de règlement à venir"), MessageKind::warning, 4s);
    } else if (value == "remind") {
        showMessage(this, QString::fromUtf8("Fonctionnalité d'envoi de relance à venir"), MessageKind::warning, 4s);
    }
}

// The bar and the status badge share one colour. Lateness appears only from one day up, for
// example "12j de retard".
ventes::Card EcheancierScreen::card(const EcheancierLigne& l) const {
    using ventes::CardSegment;
    const Echeance& e = l.echeance;
    const QColor color = echeanceStatutColor(l.statut);
    const QColor dark(AppTheme::onSurface), grey(AppTheme::mutedText);
    ventes::Card c;
    c.bar = color;
    c.border = QColor(AppTheme::divider);
    ventes::CardLine first;
    first.left = {CardSegment{ecranTexte(e.libelle()), dark, true, 14},
                  CardSegment{echeanceStatutLabel(l.statut), color, true, 11, false, false, true}};
    if (l.joursRetard > 0)
        first.left.push_back({QString::number(l.joursRetard) + "j de retard", kEsRouge, true, 11, false, false, true});
    first.right = {CardSegment{ecranMontant(e.montantPrevu), dark, true, 15},
                   CardSegment{"", grey, false, 13, false, false, false, "more_vert"}};
    c.lines.push_back(first);
    ventes::CardLine second;
    second.left = {CardSegment{ecranTexte(e.factureNumero), dark, false, 13, false, false, false, "receipt"},
                   CardSegment{ecranTexte(e.clientNom), dark, false, 13, false, false, false, "person"}};
    c.lines.push_back(second);
    ventes::CardLine third;
    third.left = {CardSegment{QString::fromUtf8("Échéance: ") + ecranJour(e.dateEcheance), grey, false, 12, false, false, false,
                              "calendar_today"}};
    // With nothing paid the line holds the date alone; any payment adds both the paid and the
    // remaining amounts.
    if (e.montantRegle > 0) {
        third.left.push_back({QString::fromUtf8("Réglé: ") + ecranMontant(e.montantRegle), kEsVert, false, 12});
        third.left.push_back({"Reste: " + ecranMontant(e.montantRestant()), kEsOrange, false, 12});
    }
    c.lines.push_back(third);
    return c;
}

// Copies state to the widgets without altering filters or lists, so it can be called at any time
// after construction. The subtitle counts the visible rows, the counters all dues: with 2 of 10
// shown they read 2 and 10.
void EcheancierScreen::refreshView() {
    subtitle_->setText(QString::number(visible_.size()) + QString::fromUtf8(" échéance(s)"));
    body_->setCurrentIndex(loading_ ? 0 : 1);
    const auto set = [this](const char* name, const QString& text) {
        if (auto* l = findChild<QLabel*>(name)) l->setText(text);
    };
    set("counter_total", QString::number(stats_.total));
    set("counter_aVenir", QString::number(stats_.aVenir));
    set("counter_due", QString::number(stats_.dues));
    set("counter_enRetard", QString::number(stats_.enRetard));
    set("counter_payee", QString::number(stats_.payees));
    set("montantTotal", ecranMontant(stats_.montantTotal));
    set("montantEnRetard", ecranMontant(stats_.montantEnRetard));
    // The search starts at 1 because the missing data of "Tous" would convert to 0 and could be
    // mistaken for a status of that value.
    int index = 0;
    if (statutFilter_)
        for (int i = 1; i < statutField_->count(); ++i)
            // not typed: a list item's own status
            if (statutField_->itemData(i).toInt() == int(*statutFilter_)) index = i;
    statutField_->setCurrentIndex(index);
    statutField_->setStyleSheet(users::comboStyle(bool(statutFilter_)));
    skeleton_->setPeriodText(period_ ? period_->start.toString("dd/MM") + " - " + period_->end.toString("dd/MM")
                                     : QString::fromUtf8("Période"),
                             bool(period_));
    skeleton_->setClearVisible(hasActiveFilters());
    // One card per visible due, in the same order: card 3 must stand for visible_[3], since row
    // actions look the due up by that number.
    std::vector<ventes::Card> cards;
    cards.reserve(visible_.size());
    for (const auto& l : visible_) cards.push_back(card(l));
    skeleton_->setCards(std::move(cards));
}

}  // namespace tavrin::facturation
