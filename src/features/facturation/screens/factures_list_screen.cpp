/*
 * Loads the invoices with their statistics, narrows them by the chosen filters and paints one card
 * for each that is left. Data takes one path: loadData() fills factures_ and stats_,
 * filterFactures() copies the matches into visible_, and refreshView() pushes the result to the
 * widgets. A filter change enters at the second step and a change of terminology at the third, so
 * neither reads the service again. Row numbers sent by the skeleton are positions in visible_,
 * which is why cards are built in that same order. Actions open another page or run a flow, and
 * those that can change an invoice are given a callback that reloads the list.
 */
#include "features/facturation/screens/factures_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/message_bar.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/facturation/screens/facture_form_screen.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/facturation/widgets/list_page_parts.h"
#include "features/tresorerie/screens/encaissement_screen.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "platform/pdf/pdf_share.h"
#include "platform/text.h"

namespace tavrin::facturation {

namespace {

// Puts "tous" first and then one chip per status. The key of a status chip is its enum name, which
// lets the click handler turn it back into a status with enumFromName().
std::vector<DocumentListSkeleton::Chip> flChips() {
    std::vector<DocumentListSkeleton::Chip> chips{{"tous", "Tous"}};
    for (StatutFacture s : statutsFacture()) chips.push_back({ecranTexte(std::string(enumName(s))), statutPresentation(s).label});
    return chips;
}

// The statistics arrive as doubles, even the counts. The cast drops any fraction, so 12.0 is shown
// as "12" with no decimal part.
QString flCount(double v) { return QString::number(static_cast<long long>(v)); }

// Gives local midnight at the start of the day, so that a picked calendar day can be compared with
// the date and time of an invoice.
DateTime flDayStart(const QDate& d) { return DateTime::local(d.year(), d.month(), d.day()); }

}  // namespace

FacturesListScreen::FacturesListScreen(FacturationScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("FacturesListScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto head = listes::enTete(this, {}, {});
    title_ = head.title;
    subtitle_ = head.count;
    connect(head.refresh, &QPushButton::clicked, this, [this] { loadData(); });
    // An empty argument set carries no invoice id, so the form opens for a new invoice. The
    // callback then reads the list again to bring in what was stored.
    connect(head.create, &QPushButton::clicked, this, [this] {
        openPage(this, new FactureFormScreen(services_, {}), [this] { loadData(); });
    });
    createButton_ = head.create;
    root->addWidget(head.bar);

    // The order of insertion matters: the loading page is index 0 and the list is index 1, and
    // loadData() and refreshView() switch between them by these numbers.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());
    skeleton_ = new DocumentListSkeleton({.stats = {{"total", "Total", QColor(0x9E, 0x9E, 0x9E)},
                                                    {"brouillon", "Brouillons", QColor(0x9E, 0x9E, 0x9E)},
                                                    {"validee", QString::fromUtf8("Validées"), QColor(0x21, 0x96, 0xF3)},
                                                    {"payee", QString::fromUtf8("Payées"), QColor(0x4C, 0xAF, 0x50)},
                                                    {"enRetard", "En retard", QColor(0xF4, 0x43, 0x36)}},
                                          .chips = flChips(),
                                          .searchHint = QString::fromUtf8("Rechercher (numéro, client...)")});
    skeleton_->setStyleSheet(QString("#documentListSkeleton { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    // A plain QWidget subclass does not paint a style sheet background by itself. Without this
    // attribute the colour set above may not appear.
    skeleton_->setAttribute(Qt::WA_StyledBackground);
    body_->addWidget(skeleton_);
    root->addWidget(body_, 1);

    // Being overdue is a condition and not a status, so it has its own flag, and each branch
    // resets the other filter. The key "total" clears both, while a key such as "payee" is read
    // back as the status of that name.
    connect(skeleton_, &DocumentListSkeleton::statClicked, this, [this](const QString& key) {
        if (key == "enRetard") {
            enRetard_ = true;
            statutFilter_.reset();
        } else {
            enRetard_ = false;
            statutFilter_ = key == "total" ? std::nullopt : enumFromName<StatutFacture>(key.toStdString());
        }
        filterFactures();
    });
    connect(skeleton_, &DocumentListSkeleton::chipClicked, this, [this](const QString& key) {
        enRetard_ = false;
        statutFilter_ = key == "tous" ? std::nullopt : enumFromName<StatutFacture>(key.toStdString());
        filterFactures();
    });
    connect(skeleton_, &DocumentListSkeleton::searchChanged, this, [this] { filterFactures(); });
    connect(skeleton_, &DocumentListSkeleton::periodClicked, this, [this] { selectDateRange(); });
    connect(skeleton_, &DocumentListSkeleton::clearClicked, this, [this] { clearFilters(); });
    // The button has two uses that must agree with the texts set in refreshView(): it creates an
    // invoice when none exist and the user may do so, and otherwise it clears the filters.
    connect(skeleton_, &DocumentListSkeleton::emptyButtonClicked, this, [this] {
        if (factures_.empty() && canCreate_) openPage(this, new FactureFormScreen(services_, {}), [this] { loadData(); });
        else clearFilters();
    });
    // The row is a position in visible_ and is checked against its present size, because the list
    // may have been refilled with fewer invoices since the cards were painted.
    connect(skeleton_, &DocumentListSkeleton::cardClicked, this, [this](int row) {
        if (row >= 0 && row < int(visible_.size())) handleAction("view", visible_[std::size_t(row)]);
    });
    skeleton_->setRowActions([this](int row) {
        return row >= 0 && row < int(visible_.size()) ? rowActions(visible_[std::size_t(row)]) : std::vector<RowAction>{};
    });
    connect(skeleton_, &DocumentListSkeleton::rowActionChosen, this, [this](int row, const QString& value) {
        if (row >= 0 && row < int(visible_.size())) {
            // A copy is taken because the action can lead to a reload that refills visible_, and a
            // reference into the vector would then dangle while the action still uses it.
            const Facture f = visible_[std::size_t(row)];
            handleAction(value, f);
        }
    });

    // A change announced elsewhere reloads silently, so the user keeps the list in view instead of
    // seeing the loading page at each change.
    refreshWatch_ = services_.refresh().listen([this](const int&) { loadData(true); });
    termsWatch_ = AppTerminologyService::instance().changeCounter().addListener([this](const int&) { refreshView(); });
    // Rights come first because refreshView() reads canCreate_ for the button and the empty state.
    // The view is drawn once before the load so that the titles are there while the data is read.
    loadPermissions();
    refreshView();
    loadData();
}

// Copies the rights into flags that refreshView() and rowActions() test, so building a menu does
// not query the user service. A right that changes later is not seen until this runs again.
void FacturesListScreen::loadPermissions() {
    const auto& u = services_.userService();
    canCreate_ = hasFacturationRight(u, "creer_facture");
    canEdit_ = hasFacturationRight(u, "modifier_facture");
    canValidate_ = hasFacturationRight(u, "valider_facture");
    canCancel_ = hasFacturationRight(u, "annuler_facture");
    canPay_ = hasFacturationRight(u, "enregistrer_paiement");
    // There may be no current user, so the pointer is tested before it is read. An administrator
    // passes without the explicit right. The right itself belongs to the treasury module, hence
    // the separate check.
    canEncaisser_ = u.currentUser() && (u.currentUser()->isAdmin ||
                                        u.currentUser()->hasFeaturePermission(tresorerie::kModuleTresorerie,
                                                                              "enregistrer_encaissement"));
    canPdf_ = hasFacturationRight(u, "pdf_facture");
    canEmail_ = hasFacturationRight(u, "email_facture");
}

// A silent load leaves the present page and loading_ alone until the new data arrives. A normal
// one shows the loading page at once, and the page comes back when refreshView() runs after
// success or failure.
void FacturesListScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    FacturationService* fs = &services_.service();
    // The work is in two halves: the first function reads and sorts without touching the screen,
    // and the function it returns stores the result and redraws. Keep widget access and member
    // changes in the second half.
    load_.start(
        [self = this, fs]() -> std::function<void()> {
            auto factures = fs->getFactures();
            auto stats = fs->getFacturationStats();
            // The arguments are swapped in the comparison to put the latest date first: 5 May
            // comes before 3 May. The sort is stable, so invoices with the same date keep the
            // order the service gave them.
            std::stable_sort(factures.begin(), factures.end(),
                             [](const Facture& a, const Facture& b) { return b.dateFacture.isBefore(a.dateFacture); });
            // The results travel inside the closure by value, because the local variables no
            // longer exist when it runs.
            return [self, factures = std::move(factures), stats = std::move(stats)] {
                self->factures_ = factures;
                self->stats_ = stats;
                self->loading_ = false;
                // The filters on the controls stay in force after every load.
                self->filterFactures();
            };
        },
        [self = this, silent](const QString& error) {
            // A failed silent reload shows no message and leaves the last good list on screen.
            if (silent) return;
            self->loading_ = false;
            self->refreshView();
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

bool FacturesListScreen::hasActiveFilters() const {
    return statutFilter_ || enRetard_ || period_ || !skeleton_->searchText().isEmpty();
}

// Rebuilds visible_ from the full list, so filters can be loosened as well as tightened without a
// new load. The conditions add up: an invoice must pass the status, period and text tests
// together. The order of factures_ is kept, so no second sort is needed.
void FacturesListScreen::filterFactures() {
    const std::string q = text::toLower(skeleton_->searchText().toStdString());
    // Both bounds are set together or not at all, which is why the loop tests from alone before it
    // reads until.
    std::optional<DateTime> from, until;
    if (period_) {
        // The whole last day counts and the next day's midnight does not.
        from = flDayStart(period_->start);
        // For a period of 1 to 3 May the bounds are 1 May 00:00 and 4 May 00:00, so an invoice
        // dated 3 May at 18:30 stays in.
        until = flDayStart(period_->end.addDays(1));
    }
    // Expects q to be in lower case already and lowers the other side, so "dup" finds "Dupont" and
    // matches anywhere in the text.
    const auto contains = [&q](const std::string& s) { return text::toLower(s).find(q) != std::string::npos; };
    visible_.clear();
    for (const auto& f : factures_) {
        // The overdue filter takes the place of the status filter: while it is on, statutFilter_
        // is not looked at.
        if (enRetard_) {
            if (!f.estEnRetard()) continue;
        } else if (statutFilter_ && f.statut != *statutFilter_) {
            continue;
        }
        if (from && (f.dateFacture.isBefore(*from) || !f.dateFacture.isBefore(*until))) continue;
        if (!q.empty()) {
            // The linked reference is looked up inside this test so that an empty search does not
            // pay for it on every invoice.
            const auto ref = factureReferenceCroisee(f);
            // One match among the invoice number, client name, external reference and linked
            // reference is enough. The two optional references are tested for presence before they
            // are read.
            if (!contains(f.numero) && !contains(f.clientNom) && !(f.referenceExterne && contains(*f.referenceExterne)) &&
                !(ref && contains(*ref)))
                continue;
        }
        visible_.push_back(f);
    }
    refreshView();
}

void FacturesListScreen::setStatutFilter(std::optional<StatutFacture> s) {
    statutFilter_ = s;
    enRetard_ = false;
    filterFactures();
}
// Switching it on drops the status filter, as the two exclude each other. Switching it off leaves
// the status filter as it is.
void FacturesListScreen::setEnRetardFilter(bool on) {
    enRetard_ = on;
    if (on) statutFilter_.reset();
    filterFactures();
}
void FacturesListScreen::setPeriod(std::optional<DateRange> period) {
    period_ = period;
    filterFactures();
}

// Resets every filter and then runs a single pass. The search field is blocked because clearing it
// would otherwise signal a text change and could filter while the other filters were still set.
void FacturesListScreen::clearFilters() {
    const QSignalBlocker block(skeleton_->searchField());
    skeleton_->searchField()->clear();
    statutFilter_.reset();
    enRetard_ = false;
    period_.reset();
    filterFactures();
}

void FacturesListScreen::selectDateRange() {
    const QDate today = QDate::currentDate();
    // On 15 March 2024 the picker would offer 1 January 2022 to 15 March 2025 and, with no period
    // set, open on 1 to 15 March 2024.
    DateRangePicker::Options o{.firstDate = QDate(today.year() - 2, 1, 1), .lastDate = today.addDays(365)};
    o.initial = period_ ? *period_ : DateRange{QDate(today.year(), today.month(), 1), today};
    // If nothing is picked the current period stays in force. Removing it is the work of
    // clearFilters().
    if (auto picked = DateRangePicker::pick(this, o)) setPeriod(*picked);
}

// Combines the state of the invoice with the user's rights. "Voir" is there for all; the other
// entries appear when their conditions hold, and their keys are the values that handleAction()
// compares, so both places must change together.
std::vector<RowAction> FacturesListScreen::rowActions(const Facture& f) const {
    std::vector<RowAction> out{{"view", "Voir"}};
    if (f.statut == StatutFacture::brouillon && canEdit_) out.push_back({"edit", "Modifier"});
    if (f.peutEtreValidee() && canValidate_) out.push_back({"validate", "Valider"});
    // A draft cannot be cashed yet, a paid or cancelled invoice no more.
    if (f.statut != StatutFacture::payee && f.statut != StatutFacture::annulee && f.statut != StatutFacture::brouillon &&
        (canPay_ || canEncaisser_))
        out.push_back({"payment", "Enregistrer paiement"});
    if (canPdf_) out.push_back({"pdf", QString::fromUtf8("Générer PDF")});
    if (canEmail_) out.push_back({"send_email", "Envoyer par email"});
    // One settled amount is enough to withdraw this entry: with montantRegle at 500 it is gone, at
    // 0 it is offered, including on a draft.
    if (f.statut != StatutFacture::annulee && f.montantRegle == 0 && canCancel_) out.push_back({"cancel", "Annuler", true});
    return out;
}

// Opened pages and flows can finish after this screen has been destroyed, so the reload goes
// through a QPointer, which Qt sets to null with the widget. The two PDF branches get no reload. A
// value that matches no branch does nothing.
void FacturesListScreen::handleAction(const QString& value, const Facture& f) {
    QPointer<FacturesListScreen> self(this);
    const auto reload = [self] {
        if (self) self->loadData();
    };
    if (value == "view") {
        openPage(this, new FactureDetailScreen(services_, f.id), reload);
    } else if (value == "edit") {
        openPage(this, new FactureFormScreen(services_, {.factureId = f.id}), reload);
    } else if (value == "payment") {
        // The cash-in page draws the payment's id once per sheet and pays the exact remainder.
        openPage(this,
                 new tresorerie::EncaissementScreen({.tresorerie = services_.tresorerie,
                                                     .users = services_.users,
                                                     .refreshCounter = services_.refreshCounter},
                                                    f.id),
                 reload);
    } else if (value == "validate") {
        validerFactureFlow(this, services_, f.id, reload);
    } else if (value == "cancel") {
        annulerFactureFlow(this, services_, f.id, reload);
    } else if (value == "pdf") {
        genererPdfFlow(this, f);
    } else if (value == "send_email") {
        // Building or sharing the document can throw. The error is turned into a message here,
        // provided the screen still exists by then.
        try {
            pdf::sharePdf(this, genererFacturePdf(f), "facture-" + f.numero + ".pdf");
        } catch (const std::exception& e) {
            if (self)
                showMessage(this, QString::fromUtf8("Erreur lors du partage du PDF: ") + QString::fromUtf8(e.what()),
                            MessageKind::failure);
        }
    }
}

// Lays out two lines for an invoice and a third when there is something to put on it. The status
// gives the colour of the bar and of the first badge.
ventes::Card FacturesListScreen::card(const Facture& f) const {
    const auto st = statutPresentation(f.statut);
    const QColor dark(0x1A, 0x1A, 0x1A), grey(0x8A, 0x8A, 0x8A), red(0xC4, 0x2B, 0x1C);
    const bool tp = isFactureTiersPayant(f);
    const NatureFacture nature = natureFacture(f);
    ventes::Card c;
    c.bar = st.color;
    c.border = QColor(0xEB, 0xEB, 0xEB);
    using ventes::CardSegment;
    c.lines.push_back({{CardSegment{ecranTexte(f.numero), dark, true, 14}, CardSegment{st.label, st.color, true, 11, false, false, true},
                        CardSegment{nature.label, nature.color, true, 11, false, false, true}},
                       {CardSegment{ecranMontant(f.totalTTC()), dark, true, 15}, CardSegment{"", grey, false, 13, false, false, false, "more_vert"}}});
    // The badge counts the days late, so twelve days read "+12j". It goes after the status and
    // nature badges on the first line.
    if (f.estEnRetard())
        c.lines[0].left.push_back({"+" + QString::number(f.joursRetard()) + "j", red, true, 11, false, false, true});
    ventes::CardLine second;
    second.left = {{ecranTexte(f.clientNom), dark, false, 13, false, false, false, "person"},
                   {ecranJour(f.dateFacture), grey, false, 12}};
    second.right = {{QString::fromUtf8("Échéance ") + ecranJour(f.dateEcheance), f.estEnRetard() ? red : dark, false, 12}};
    c.lines.push_back(second);
    ventes::CardLine third;
    // The wording depends on which side of a third-party pair this invoice is on: the third-party
    // invoice names its client invoice, and the other way round.
    if (auto ref = factureReferenceCroisee(f))
        third.left.push_back({(tp ? QString::fromUtf8("Facture client liée : ") : QString::fromUtf8("Facture tiers liée : ")) + ecranTexte(*ref),
                              grey, false, 12, false, false, false, "link"});
    const double reste = f.montantRestant();
    // The remainder is shown for partly settled invoices. With a total of 1000 and 600 due it
    // appears; with 1000 due it does not, as that would repeat the total. A remainder up to
    // kSeuilSoldeRegle counts as settled here.
    if (reste > kSeuilSoldeRegle && reste < f.totalTTC()) {
        third.right.push_back({"Reste: " + ecranMontant(reste), QColor(0xD8, 0x3B, 0x01), true, 12});
        if (f.montantRegle > 0.01 && reste > 0.01) {
            const QString solde = f.soldeAutoriseEnTresorerie && f.dateAutorisationSolde
                                      ? QString::fromUtf8("Solde autorisé: ") + ecranJour(*f.dateAutorisationSolde)
                                      : QString::fromUtf8("Solde verrouillé");
            third.right.push_back({solde, f.soldeAutoriseEnTresorerie ? QColor(0x00, 0x78, 0xD4) : grey, false, 11});
        }
    }
    // An empty third line is left out, so it takes no place on the card.
    if (!third.left.empty() || !third.right.empty()) c.lines.push_back(third);
    return c;
}

// Brings every widget in line with the members and reads nothing from the service, so it can be
// called at any time, even before the first load.
void FacturesListScreen::refreshView() {
    auto& terms = AppTerminologyService::instance();
    const QString singular = ecranTexte(terms.singularLower(kModuleFacturationDevis, "facture"));
    title_->setText(ecranTexte(terms.plural(kModuleFacturationDevis, "Facturation & Devis")));
    createButton_->setVisible(canCreate_);
    static_cast<QPushButton*>(createButton_)->setText("Nouvelle " + singular);
    const int n = int(visible_.size());
    // Counts the filtered invoices, not all of them. The plural starts at two, as French has it:
    // "0 résultat", "1 résultat", "2 résultats". The text is blank during a load.
    subtitle_->setText(loading_ ? QString() : QString::number(n) + QString::fromUtf8(" résultat") + (n >= 2 ? "s" : ""));
    body_->setCurrentIndex(loading_ ? 0 : 1);
    // A missing statistic reads as 0, which also covers the time before the first load, when the
    // map is empty.
    const auto stat = [this](const char* k) {
        auto it = stats_.find(k);
        return it == stats_.end() ? 0.0 : it->second;
    };
    // The total is the size of the loaded list, while the other tiles use the service's figures.
    // None of them changes with the filters.
    skeleton_->setStatCount("total", QString::number(factures_.size()));
    skeleton_->setStatCount("brouillon", flCount(stat("facturesBrouillon")));
    skeleton_->setStatCount("validee", flCount(stat("facturesValidees")));
    skeleton_->setStatCount("payee", flCount(stat("facturesPayees")));
    skeleton_->setStatCount("enRetard", flCount(stat("facturesEnRetard")));
    skeleton_->setTrailingText("CA mois: " + ecranMontant(stat("caMois")));
    // Tiles and chips use the enum name as their key, so one string selects both. A status such as
    // annulee has no tile of its own.
    const QString statusKey = statutFilter_ ? ecranTexte(std::string(enumName(*statutFilter_))) : QString();
    if (enRetard_) skeleton_->setSelectedStat("enRetard");
    else if (!statutFilter_) skeleton_->setSelectedStat("total");
    else skeleton_->setSelectedStat(statusKey);
    // No chip stands for overdue, so that filter passes an empty key in place of "tous", which
    // would suggest that no filter is on.
    skeleton_->setSelectedChip(enRetard_ ? QString() : (statutFilter_ ? statusKey : QString("tous")));
    skeleton_->setPeriodText(period_ ? period_->start.toString("dd/MM") + " - " + period_->end.toString("dd/MM")
                                     : QString::fromUtf8("Période"),
                             bool(period_));
    const bool active = hasActiveFilters();
    skeleton_->setClearVisible(active);
    // Tells a company without invoices apart from filters that match nothing. An empty button text
    // goes with the cases where the user cannot create or has no filter to clear.
    if (factures_.empty())
        skeleton_->setEmptyState("Aucune " + singular, QString::fromUtf8("Commencez par créer votre première facture"),
                                 canCreate_ ? QString::fromUtf8("Créer une facture") : QString());
    else
        skeleton_->setEmptyState(QString::fromUtf8("Aucun résultat"), "Essayez de modifier vos critères de filtrage",
                                 active ? "Effacer les filtres" : QString());
    std::vector<ventes::Card> cards;
    cards.reserve(visible_.size());
    for (const auto& f : visible_) cards.push_back(card(f));
    skeleton_->setCards(std::move(cards));
}

}  // namespace tavrin::facturation
