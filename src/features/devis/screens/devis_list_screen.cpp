/*
 * Loads the quotes, filters them and paints them as cards, with a way to view, edit, create or
 * delete one. Data flows one way: loadData fills all_ and stats_, applyFilters copies the matching
 * quotes into shown_, and refreshView turns shown_ into cards. A row number coming back from the
 * skeleton is therefore an index into shown_. The figures in the strip are worked out from the
 * unfiltered quotes, so filtering leaves them as they are. The sheet, the form and a deletion end
 * in a new loadData rather than a change to the vectors in place.
 */
#include "features/devis/screens/devis_list_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>

#include "features/facturation/widgets/list_page_parts.h"
#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/users/services/user_service.h"
#include "platform/text.h"

namespace tavrin::devis {

namespace {

// The order matters: refreshView finds a status's combo entry as its numeric value plus one, so
// this array has to follow the enum's numbering without gaps.
constexpr std::array<StatutDevis, 6> kDlStatuts = {StatutDevis::brouillon, StatutDevis::envoye, StatutDevis::accepte,
                                                   StatutDevis::refuse,    StatutDevis::expire, StatutDevis::converti};

QString dlQs(const std::string& s) { return QString::fromStdString(s); }
QString dlU8(const char* s) { return QString::fromUtf8(s); }

// Local midnight at the start of the day, so that a picked calendar day can be compared with a
// quote's date and time.
DateTime dlDayStart(const QDate& d) { return DateTime::local(d.year(), d.month(), d.day()); }

// A caption above a bold figure, at the strip's right end.
QLabel* dlFigure(QHBoxLayout* row, const QString& caption, const char* name) {
    // The row's layout takes the box, and the labels go with it. The caller keeps the returned
    // figure label just to write into it.
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(12, 0, 0, 0);
    v->setSpacing(0);
    auto* c = new QLabel(caption);
    c->setStyleSheet("color: #6B6B6B; font-size: 11px;");
    v->addWidget(c, 0, Qt::AlignRight);
    auto* value = new QLabel;
    value->setObjectName(name);
    value->setStyleSheet("color: #1A1A1A; font-size: 15px; font-weight: bold;");
    v->addWidget(value, 0, Qt::AlignRight);
    row->addWidget(box);
    return value;
}

}  // namespace

// Builds the widgets first, because the refresh methods called at the end write to them without
// checking for null. Clicks and signals then lead back to the public methods, so a test can call
// these directly and follow the same path.
DevisListScreen::DevisListScreen(DevisScreenServices services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName("DevisListScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto head = facturation::listes::enTete(this, "Devis", "Nouveau devis");
    delete head.count;  // the count stands at the end of the filter bar
    connect(head.refresh, &QPushButton::clicked, this, [this] { loadData(); });
    createButton_ = head.create;
    connect(createButton_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    root->addWidget(head.bar);

    // Page 0 is the loading page and page 1, added further down, the list. loadData and
    // refreshView switch by these numbers, so the order of the addWidget calls counts.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());

    // The first string of each tile is the key refreshStats uses, both to find the figure in
    // stats_ and to address the tile. Renaming one means changing it there too.
    std::vector<facturation::DocumentListSkeleton::StatItem> tiles{
        {"totalDevis", "Total", QColor(0x21, 0x96, 0xF3)},
        {"brouillons", "Brouillons", statutDevisLook(StatutDevis::brouillon).couleur},
        {"envoyes", dlU8("Envoyés"), statutDevisLook(StatutDevis::envoye).couleur},
        {"acceptes", dlU8("Acceptés"), statutDevisLook(StatutDevis::accepte).couleur},
        {"expires", dlU8("Expirés"), statutDevisLook(StatutDevis::refuse).couleur}};
    skeleton_ = new facturation::DocumentListSkeleton(
        {.stats = std::move(tiles), .chips = {}, .searchHint = dlU8("Rechercher par numéro ou client...")});
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // id selector in the next statement keeps the colour from cascading to the child widgets.
    skeleton_->setAttribute(Qt::WA_StyledBackground);
    skeleton_->setStyleSheet(QString("#documentListSkeleton { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    // The tiles report; they do not filter.
    for (auto* tile : skeleton_->findChildren<QPushButton*>(QRegularExpression("^stat_"))) {
        tile->setCursor(Qt::ArrowCursor);
        tile->setFocusPolicy(Qt::NoFocus);
    }
    tauxValue_ = dlFigure(skeleton_->statsRow(), "Taux de conversion", "tauxConversion");
    montantValue_ = dlFigure(skeleton_->statsRow(), "Montant total", "montantTotal");

    QHBoxLayout* filters = skeleton_->filterRow();
    auto* statutLabel = new QLabel("Statut");
    statutLabel->setStyleSheet("color: #6B6B6B;");
    filters->insertWidget(1, statutLabel);
    statutCombo_ = new QComboBox;
    statutCombo_->setObjectName("statutFilter");
    // -1 marks the entry that filters nothing; the others carry the status's own numeric value.
    statutCombo_->addItem("Tous", -1);
    for (StatutDevis s : kDlStatuts) statutCombo_->addItem(dlU8(statutDevisLook(s).label), static_cast<int>(s));
    statutCombo_->setMinimumWidth(130);
    filters->insertWidget(2, statutCombo_);
    // activated fires for a user's choice and not for setCurrentIndex. That is why refreshView can
    // set the combo without starting another filter pass, which would call refreshView again.
    connect(statutCombo_, &QComboBox::activated, this, [this](int index) {
        // not typed: a list item's own status
        const int v = statutCombo_->itemData(index).toInt();
        setStatutFilter(v < 0 ? std::nullopt : std::optional<StatutDevis>(static_cast<StatutDevis>(v)));
    });
    skeleton_->clearButton()->setText("Effacer les filtres");
    count_ = new QLabel;
    count_->setObjectName("resultCount");
    count_->setStyleSheet("color: #6B6B6B; padding-left: 8px;");
    filters->addWidget(count_);

    body_->addWidget(skeleton_);
    root->addWidget(body_, 1);

    connect(skeleton_, &facturation::DocumentListSkeleton::searchChanged, this, [this] { applyFilters(); });
    connect(skeleton_, &facturation::DocumentListSkeleton::periodClicked, this, [this] { selectDateRange(); });
    connect(skeleton_, &facturation::DocumentListSkeleton::clearClicked, this, [this] { clearFilters(); });
    // The empty state's button exists only while there is no quote at all;
    // the form itself turns away a user who may not create.
    connect(skeleton_, &facturation::DocumentListSkeleton::emptyButtonClicked, this, [this] { openForm(std::nullopt); });
    connect(skeleton_, &facturation::DocumentListSkeleton::cardClicked, this, [this](int row) {
        // The row is checked because shown_ can have been rebuilt, and be shorter, since the card
        // was painted.
        if (row >= 0 && row < int(shown_.size())) openSheet(shown_[std::size_t(row)].id);
    });
    skeleton_->setRowActions([this](int row) {
        return row >= 0 && row < int(shown_.size()) ? rowActions(shown_[std::size_t(row)])
                                                    : std::vector<facturation::RowAction>{};
    });
    connect(skeleton_, &facturation::DocumentListSkeleton::rowActionChosen, this, [this](int row, const QString& value) {
        if (row < 0 || row >= int(shown_.size())) return;
        const Devis d = shown_[std::size_t(row)];  // the list may reload under the action
        handleMenuAction(value, d);
    });

    // The counter's new value is ignored: the change by itself is reason enough to read the quotes
    // again. The filters stay in their members, so the reload comes back under the same ones.
    refreshWatch_ = services_.refresh().listen([this](const int&) { loadData(); });
    // Permissions come before refreshView, which shows or hides the create button by them. The two
    // refreshes then give the page a defined state, with zero figures and no cards, before the
    // first load answers.
    loadPermissions();
    refreshStats();
    refreshView();
    loadData();
}

void DevisListScreen::loadPermissions() {
    // The values are given by position, in the order Droits declares its fields: creer, modifier,
    // convertir, supprimer, imprimer. As they are all bool, a swapped pair would compile and
    // silently exchange two rights. The constructor is the sole caller, so a change of user shows
    // in a newly opened list.
    const auto& u = services_.userService();
    droits_ = {facturation::hasFacturationRight(u, "creer_devis"), facturation::hasFacturationRight(u, "modifier_devis"),
               facturation::hasFacturationRight(u, "convertir_devis"), facturation::hasFacturationRight(u, "supprimer_devis"),
               facturation::hasFacturationRight(u, "pdf_devis")};
}

// Works in two steps: the first function reads into locals and touches no member of the screen,
// and the function it returns moves the result into the members and repaints. A read that fails
// thus leaves all_, shown_ and stats_ untouched.
void DevisListScreen::loadData() {
    loading_ = true;
    body_->setCurrentIndex(0);
    DevisService* ds = &services_.devisService();
    load_.start(
        [self = this, ds]() -> std::function<void()> {
            auto all = ds->getDevis();
            // The figures come from the same read as the cards.
            auto stats = DevisService::devisStats(all);
            // mutable is needed for the moves below: in a const lambda the captured vectors would
            // be const, and std::move would quietly copy them.
            return [self, all = std::move(all), stats = std::move(stats)]() mutable {
                self->all_ = std::move(all);
                self->stats_ = std::move(stats);
                // Has to be cleared before applyFilters, whose refreshView picks the loading page
                // or the list by this flag.
                self->loading_ = false;
                self->refreshStats();
                self->applyFilters();
            };
        },
        [self = this](const QString& error) {
            // What was shown before stays.
            self->loading_ = false;
            // Brings the list page back, since loadData had switched to the loading page.
            self->refreshView();
            showMessage(self, "Erreur de chargement: " + error, MessageKind::failure);
        });
}

bool DevisListScreen::hasActiveFilters() const {
    // The search text is not trimmed, so a single space counts as a filter here, just as it does
    // in applyFilters.
    return statutFilter_ || period_ || !skeleton_->searchText().isEmpty();
}

// Rebuilds shown_ from all_ on each call, so loosening a filter brings quotes back without a new
// read. The filters add up: a quote has to pass the search, the status and the period.
void DevisListScreen::applyFilters() {
    const std::string q = text::toLower(skeleton_->searchText().toStdString());
    std::optional<DateTime> from, until;
    if (period_) {
        // Both days whole: from the first day's midnight up to, not
        // including, the midnight after the last day.
        from = dlDayStart(period_->start);
        // For 10 to 12 March the bounds are 10 March 00:00 and 13 March 00:00: a quote of 12 March
        // 23:59 is in, one of 13 March 00:00 is out.
        until = dlDayStart(period_->end.addDays(1));
    }
    const auto contains = [&q](const std::string& s) { return text::toLower(s).find(q) != std::string::npos; };
    shown_.clear();
    for (const auto& d : all_) {
        // The search keeps a quote when either its number or its client's name contains the text;
        // an empty text lets every quote through.
        if (!q.empty() && !contains(d.numero) && !contains(d.clientNom)) continue;
        if (statutFilter_ && d.statut != *statutFilter_) continue;
        // until is set whenever from is, so testing from is enough before reading both.
        if (from && (d.dateDevis.isBefore(*from) || !d.dateDevis.isBefore(*until))) continue;
        shown_.push_back(d);
    }
    // The swapped operands put the newest first. The stable sort leaves quotes of the same instant
    // in the order the service returned them, so they do not change places between two passes.
    std::stable_sort(shown_.begin(), shown_.end(),
                     [](const Devis& a, const Devis& b) { return b.dateDevis.isBefore(a.dateDevis); });
    refreshView();
}

void DevisListScreen::setStatutFilter(std::optional<StatutDevis> s) {
    statutFilter_ = s;
    applyFilters();
}

void DevisListScreen::setPeriod(std::optional<DateRange> period) {
    period_ = period;
    applyFilters();
}

void DevisListScreen::clearFilters() {
    {
        // Holds back the field's signals, so that emptying it cannot start a filter pass while the
        // status and period are still set. The one pass below then covers the three resets.
        const QSignalBlocker block(skeleton_->searchField());
        skeleton_->searchField()->clear();
    }
    statutFilter_.reset();
    period_.reset();
    applyFilters();
}

void DevisListScreen::selectDateRange() {
    DateRangePicker::Options o{.firstDate = QDate(2020, 1, 1), .lastDate = QDate::currentDate().addDays(365)};
    o.initial = period_;
    // An empty answer means the picker was cancelled, and the current period stays. Removing a
    // period goes through clearFilters.
    if (auto picked = DateRangePicker::pick(this, o)) setPeriod(*picked);
}

// Offers what both the quote's state and the user's rights allow. With every right, an accepted
// quote that can be converted gets view, pdf, convert and delete, while a draft gets view, edit,
// pdf and delete. "Voir" needs no right.
std::vector<facturation::RowAction> DevisListScreen::rowActions(const Devis& d) const {
    std::vector<facturation::RowAction> out{{"view", "Voir"}};
    if (d.statut == StatutDevis::brouillon && droits_.modifier) out.push_back({"edit", "Modifier"});
    if (droits_.imprimer) out.push_back({"pdf", dlU8("Générer PDF")});
    if (d.peutEtreConverti() && droits_.convertir) out.push_back({"convert", "Convertir en facture"});
    if (droits_.supprimer) out.push_back({"delete", "Supprimer", true});
    return out;
}

// The strings are the keys handed out by rowActions, and one without a branch here does nothing,
// so a new entry has to be added in both places. The quote passed in should be a copy and not an
// element of shown_, which a reload replaces.
void DevisListScreen::handleMenuAction(const QString& value, const Devis& d) {
    if (value == "view") openSheet(d.id);
    else if (value == "edit") openForm(d.id);
    else if (value == "pdf") showMessage(this, dlU8("Génération PDF à implémenter"), MessageKind::warning);
    else if (value == "convert") showMessage(this, dlU8("Conversion en facture à implémenter"), MessageKind::warning);
    else if (value == "delete") confirmDelete(d);
}

void DevisListScreen::confirmDelete(const Devis& d) {
    if (!confirmerDevis(this, "supprimerDialog", "Supprimer le devis",
                        "Voulez-vous vraiment supprimer le devis " + dlQs(d.numero) + " ?", "Supprimer", true))
        return;
    DevisService* service = &services_.devisService();
    JournalOperationService* journal = &services_.journalService();
    const auto& user = services_.userService().currentUser();
    // Copied before the work starts, so the journal names the user who confirmed. Without a
    // current user both strings are empty.
    const std::string userId = user ? user->id : "", userName = user ? user->fullName() : "";
    // Becomes null if the screen is destroyed while the deletion runs. Both callbacks test it
    // before they touch the screen.
    QPointer<DevisListScreen> self(this);
    BusyPress::of(this)->run(
        [service, journal, d, userId, userName, self]() -> std::function<void()> {
            // A returned text means the journal entry failed although the quote is already
            // deleted. A deletion that fails itself ends in the error callback below instead.
            const QString erreurJournal = supprimerDevisJournalise(*service, *journal, d, userId, userName);
            return [self, erreurJournal] {
                if (!self) return;
                if (erreurJournal.isEmpty()) showMessage(self, dlU8("Devis supprimé"), MessageKind::success);
                else showError(self, erreurJournal);
                // Reloads after a journal error too, because the quote is gone in either case.
                self->loadData();
            };
        },
        [self](const QString& erreur) {
            if (self) showError(self, erreur);
        });
}

void DevisListScreen::openSheet(const std::string& devisId) {
    auto* sheet = new DevisDetailScreen(devisId, services_);
    // A deleted quote's sheet leaves its page stack by itself; shown alone,
    // its window closes.
    connect(sheet, &DevisDetailScreen::closed, sheet, [sheet] {
        if (!sheet->parentWidget()) sheet->close();
    });
    // The callback runs once the sheet has gone and may find the list destroyed, hence the guarded
    // pointer. It reloads whether or not the sheet changed something.
    QPointer<DevisListScreen> self(this);
    facturation::openPage(this, sheet, [self] {
        if (self) self->loadData();
    });
}

// Without an id the form opens empty for a new quote; with one it edits the stored quote.
void DevisListScreen::openForm(const std::optional<std::string>& devisId) {
    auto* form = new DevisFormScreen(DevisFormScreen::Ouverture{.devisId = devisId}, services_);
    // The form just announces that it is done, after a save or on leaving. Taking the page away is
    // left to its opener, and without this connection it would stay open.
    connect(form, &DevisFormScreen::closed, form, [form] { facturation::closePage(form); });
    QPointer<DevisListScreen> self(this);
    facturation::openPage(this, form, [self] {
        if (self) self->loadData();
    });
}

ventes::Card DevisListScreen::card(const Devis& d) const {
    const auto& look = statutDevisLook(d.statut);
    const QColor dark(0x1A, 0x1A, 0x1A), grey(0x75, 0x75, 0x75), red(0xF4, 0x43, 0x36);
    // Not the same as the status StatutDevis::expire: a sent quote past its validity still has the
    // status "envoye". It therefore carries both badges, its own status and the red one, and its
    // validity date turns red.
    const bool expire = d.estExpire();
    using ventes::CardSegment;
    ventes::Card c;
    c.bar = look.couleur;
    c.border = QColor(0xEB, 0xEB, 0xEB);
    ventes::CardLine first;
    first.left = {CardSegment{dlQs(d.numero), dark, true, 15}, CardSegment{dlU8(look.label), look.couleur, true, 11, false, false, true}};
    if (expire) first.left.push_back(CardSegment{dlU8("EXPIRÉ"), red, true, 11, false, false, true});
    first.right = {CardSegment{devisMoney(d.totalTTC()), dark, true, 17},
                   CardSegment{"", grey, false, 13, false, false, false, "more_vert"}};
    c.lines.push_back(std::move(first));
    ventes::CardLine second;
    second.left = {CardSegment{dlQs(d.clientNom), grey, false, 13}};
    second.right = {CardSegment{QString::number(d.nombreArticles()) + " article(s)", grey, false, 12}};
    c.lines.push_back(std::move(second));
    ventes::CardLine third;
    third.left = {CardSegment{dlU8("Créé le ") + devisDay(d.dateDevis), grey, false, 12},
                  CardSegment{dlU8("Valable jusqu'au ") + devisDay(d.dateValidite), expire ? red : grey, expire, 12}};
    c.lines.push_back(std::move(third));
    return c;
}

// A key missing from stats_ reads as 0, which is what lets the constructor call this before the
// first load.
void DevisListScreen::refreshStats() {
    const auto stat = [this](const char* k) {
        auto it = stats_.find(k);
        return it == stats_.end() ? 0.0 : it->second;
    };
    for (const char* k : {"totalDevis", "brouillons", "envoyes", "acceptes", "expires"})
        skeleton_->setStatCount(k, QString::number(static_cast<long long>(stat(k))));
    // The rate is already a percentage and is not multiplied here: 60.0 shows as "60,0 %".
    tauxValue_->setText(QString::fromStdString(MontantFormat{.decimals = 1}.format(stat("tauxConversion"))) + " %");
    montantValue_->setText(devisMoney(stat("montantTotal")));
}

// Repaints the page from the members alone and changes none of them, so it can be called after any
// change of state. While loading_ is set the loading page stays in front, even if a filter changes
// meanwhile.
void DevisListScreen::refreshView() {
    createButton_->setVisible(droits_.creer);
    body_->setCurrentIndex(loading_ ? 0 : 1);
    skeleton_->setSelectedStat({});
    // Entry 0 is "Tous", so a status moves up by one: the value 2 selects entry 3.
    statutCombo_->setCurrentIndex(statutFilter_ ? static_cast<int>(*statutFilter_) + 1 : 0);
    skeleton_->setPeriodText(period_ ? period_->start.toString("dd/MM/yy") + " - " + period_->end.toString("dd/MM/yy")
                                     : dlU8("Période"),
                             bool(period_));
    skeleton_->setClearVisible(hasActiveFilters());
    count_->setText(QString::number(shown_.size()) + " devis");
    // Decided on all_ and not shown_: the invitation to create a first quote appears when nothing
    // is stored, not when the filters leave nothing.
    if (all_.empty())
        skeleton_->setEmptyState("Aucun devis", dlU8("Créez votre premier devis"), "Nouveau devis");
    else
        skeleton_->setEmptyState(dlU8("Aucun devis trouvé"), {}, {});
    std::vector<ventes::Card> cards;
    cards.reserve(shown_.size());
    // One card per element, in the same order. The click and menu handlers rely on this to find
    // the quote by its row.
    for (const auto& d : shown_) cards.push_back(card(d));
    skeleton_->setCards(std::move(cards));
}

}  // namespace tavrin::devis
