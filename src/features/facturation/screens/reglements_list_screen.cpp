/*
 * Lists the settlements with their counts and sums, filters them and runs the actions of each row.
 * loadData() reads the settlements and totals them in one go, filterReglements() copies the
 * matches into visible_ and sorts them, and refreshView() paints the cards. The tiles describe the
 * whole loaded set, while the cards and the header count follow the filters. Validating and
 * cancelling ask for confirmation, then pass through one shared helper that is handed a callback
 * to reload the list.
 */
#include "features/facturation/screens/reglements_list_screen.h"

#include "core/widgets/screen_load.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/facturation/services/facturation_service.h"
#include "platform/text.h"

namespace tavrin::facturation {

namespace {

const QColor kRgGrey(0x9E, 0x9E, 0x9E);
const QColor kRgBlue(0x21, 0x96, 0xF3);
const QColor kRgGreen(0x4C, 0xAF, 0x50);
const QColor kRgRed(0xF4, 0x43, 0x36);
const QColor kRgOrange(0xFF, 0x98, 0x00);
const QColor kRgDark(0x1A, 0x1A, 0x1A);
const QColor kRgMuted(0x8A, 0x8A, 0x8A);

// The order of these three arrays is the order of the entries in the combo boxes, and a chosen
// position is used to index them. The constructor builds the labels from the arrays, so adding a
// value here keeps the two aligned.
constexpr TypeReglement kRgTypes[] = {TypeReglement::encaissement, TypeReglement::remboursement};
constexpr ModeReglement kRgModes[] = {ModeReglement::especes, ModeReglement::carteBancaire, ModeReglement::cheque,
                                      ModeReglement::virement, ModeReglement::mobileMoney, ModeReglement::avoir,
                                      ModeReglement::autre};
constexpr StatutReglement kRgStatuts[] = {StatutReglement::brouillon, StatutReglement::valide, StatutReglement::annule};

// Entry 0 of a combo stands for no filter, so the list position is one lower. Index 2 of the mode
// combo gives 1, which is carteBancaire; index 0 gives -1, which callers read as no restriction,
// like any other negative value.
int rgChoice(const QComboBox* c) { return c->currentIndex() - 1; }

}  // namespace

// The label serves the card's badge and the status combo, and the colour the card's bar and badge.
// There is no default branch, so a compiler that checks switches can point out a status added
// later; such a value would get an empty label.
StatutReglementPresentation statutReglementPresentation(StatutReglement s) {
    // Validated reads green here, where a validated credit note is blue.
    switch (s) {
        case StatutReglement::brouillon: return {"Brouillon", kRgGrey};
        case StatutReglement::valide: return {QString::fromUtf8("Validé"), kRgGreen};
        case StatutReglement::annule: return {QString::fromUtf8("Annulé"), kRgRed};
    }
    return {};
}

// Tests for a refund alone, so any other type reads as money received. typeReglementColor() splits
// the types in the same way, which keeps label and colour in agreement.
QString typeReglementLabel(TypeReglement t) {
    return t == TypeReglement::remboursement ? QString("Remboursement") : QString("Encaissement");
}

QColor typeReglementColor(TypeReglement t) {
    return t == TypeReglement::remboursement ? QColor(0xD1, 0x34, 0x38) : QColor(0x10, 0x7C, 0x10);
}

// Gives the same text to the mode combo, the cards and the detail view. A mode without a case
// yields an empty string.
QString modeReglementLabel(ModeReglement m) {
    switch (m) {
        case ModeReglement::especes: return QString::fromUtf8("Espèces");
        case ModeReglement::carteBancaire: return "Carte bancaire";
        case ModeReglement::cheque: return QString::fromUtf8("Chèque");
        case ModeReglement::virement: return "Virement";
        case ModeReglement::mobileMoney: return "Mobile Money";
        case ModeReglement::avoir: return "Avoir client";
        case ModeReglement::autre: return "Autre";
    }
    return {};
}

ReglementsListScreen::ReglementsListScreen(FacturationScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("ReglementsListScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    header_ = listes::enTete(this, QString::fromUtf8("Règlements"), QString::fromUtf8("Nouveau règlement"));
    connect(header_.refresh, &QPushButton::clicked, this, [this] { loadData(); });
    connect(header_.create, &QPushButton::clicked, this, [this] {
        showMessage(this, QString::fromUtf8("Fonctionnalité de création de règlement à venir"));
    });
    root->addWidget(header_.bar);

    // With statsAreFilters off the tiles serve as figures, and filtering is left to the combos,
    // the period and the search text.
    skeleton_ = new DocumentListSkeleton({.stats = {{"total", "Total", kRgBlue},
                                                    {"valide", QString::fromUtf8("Validés"), kRgGreen},
                                                    {"brouillon", "Brouillons", kRgGrey},
                                                    {"annule", QString::fromUtf8("Annulés"), kRgRed}},
                                          .searchHint = QString::fromUtf8("Rechercher (client ou n° règlement)..."),
                                          .statsAreFilters = false});
    // These three tiles show sums of money, not counts, so they are created here and filled in
    // refreshView() through the matching setMontant() calls. The keys must be the same in both
    // places.
    listes::tuileMontant(skeleton_, "encaissements", "Encaissements", kRgGreen);
    listes::tuileMontant(skeleton_, "remboursements", "Remboursements", kRgRed);
    listes::tuileMontant(skeleton_, "nonAffecte", QString::fromUtf8("Non affecté"), kRgOrange);
    // Labels are taken from the arrays in their own order, because filterReglements() translates a
    // combo position back through those arrays.
    QStringList types, modes, statuts;
    for (auto t : kRgTypes) types << typeReglementLabel(t);
    for (auto m : kRgModes) modes << modeReglementLabel(m);
    for (auto s : kRgStatuts) statuts << statutReglementPresentation(s).label;
    typeFilter_ = listes::filtre(skeleton_, "typeFilter", "Type", types);
    modeFilter_ = listes::filtre(skeleton_, "modeFilter", "Mode", modes);
    statutFilter_ = listes::filtre(skeleton_, "statutFilter", "Statut", statuts);
    body_ = listes::corps(skeleton_, QString::fromUtf8("Aucun règlement trouvé"));
    root->addWidget(body_, 1);
    // All filter controls lead to the same three callbacks, so a new combo has to be added to this
    // list, to clearFilters(), to hasActiveFilters() and to filterReglements().
    listes::brancherFiltres(this, skeleton_, {typeFilter_, modeFilter_, statutFilter_},
                            {.filtrer = [this] { filterReglements(); },
                             .periode = [this] { selectDateRange(); },
                             .effacer = [this] { clearFilters(); }});
    // The callbacks receive the settlement itself rather than a row number, so rowActions() and
    // handleAction() need no range check of their own.
    listes::brancherMenu(
        this, skeleton_, visible_, [this](const Reglement& r) { return rowActions(r); },
        [this](const QString& value, const Reglement& r) { handleAction(value, r); });

    // A change announced elsewhere runs a full load here, with the loading page shown until the
    // data is back.
    refreshWatch_ = services_.refresh().listen([this](const int&) { loadData(); });
    // The rights are read before anything is drawn, because the row menus depend on them.
    loadPermissions();
    refreshView();
    loadData();
}

void ReglementsListScreen::loadPermissions() {
    const auto& u = services_.userService();
    canValidate_ = hasFacturationRight(u, "valider_reglement");
    canCancel_ = hasFacturationRight(u, "annuler_reglement");
}

// Shows the loading page at once, then reads and totals the settlements. loading_ goes back to
// false on success and on failure alike; otherwise refreshView() would keep the loading page in
// front.
void ReglementsListScreen::loadData() {
    loading_ = true;
    body_->setCurrentIndex(0);
    FacturationService* fs = &services_.service();
    // The first function works on local data, and the function it returns changes the screen. The
    // totals are computed in the first half so that the second has nothing to do but store and
    // redraw.
    load_.start(
        [self = this, fs]() -> std::function<void()> {
            auto reglements = fs->getReglements();
            // Over every settlement and status: a cancelled refund still
            // counts, an over-allocated settlement lowers "Non affecté".
            Stats s;
            s.total = int(reglements.size());
            // Receipts of 100 and 50 and a refund of 30 give 150 under encaissements and 30 under
            // remboursements. Refunds are added to their own sum and not taken off the receipts.
            for (const auto& r : reglements) {
                switch (r.statut) {
                    case StatutReglement::valide: ++s.valides; break;
                    case StatutReglement::brouillon: ++s.brouillons; break;
                    case StatutReglement::annule: ++s.annules; break;
                }
                (r.type == TypeReglement::remboursement ? s.remboursements : s.encaissements) += r.montant;
                // The values are added with their sign: 40 left on one settlement and -10 on
                // another give 30.
                s.nonAffecte += r.montantNonAffecte();
            }
            // The list and its totals are stored by the same function, so the tiles cannot show
            // figures from a different read than the cards.
            return [self, reglements = std::move(reglements), s] {
                self->reglements_ = reglements;
                self->stats_ = s;
                self->loading_ = false;
                self->filterReglements();
            };
        },
        [self = this](const QString& error) {
            // The settlements of the last good load are kept and shown again under the error
            // message. After a failed first load the list is empty.
            self->loading_ = false;
            self->refreshView();
            showMessage(self, "Erreur lors du chargement: " + error, MessageKind::failure);
        });
}

// A combo counts as active from index 1, the same rule that rgChoice() applies. The result decides
// whether the button that clears the filters is visible.
bool ReglementsListScreen::hasActiveFilters() const {
    return typeFilter_->currentIndex() > 0 || modeFilter_->currentIndex() > 0 || statutFilter_->currentIndex() > 0 ||
           period_ || !skeleton_->searchText().isEmpty();
}

// Starts again from the full list at each pass and requires a settlement to meet every active
// filter. It ends with refreshView(), so callers have nothing left to redraw.
void ReglementsListScreen::filterReglements() {
    const std::string q = text::toLower(skeleton_->searchText().toStdString());
    const int type = rgChoice(typeFilter_), mode = rgChoice(modeFilter_), statut = rgChoice(statutFilter_);
    const auto contains = [&q](const std::string& s) { return text::toLower(s).find(q) != std::string::npos; };
    visible_.clear();
    for (const auto& r : reglements_) {
        // The test for zero or more comes first because a negative position means no filter and
        // must not be used as an index.
        if (type >= 0 && r.type != kRgTypes[type]) continue;
        if (mode >= 0 && r.modeReglement != kRgModes[mode]) continue;
        if (statut >= 0 && r.statut != kRgStatuts[statut]) continue;
        if (period_ && !listes::dansPeriode(r.dateReglement, *period_)) continue;
        // The text may match either the client name or the settlement number. Case is ignored,
        // since q and the compared text are both lowered.
        if (!q.empty() && !contains(r.clientNom) && !contains(r.numero)) continue;
        visible_.push_back(r);
    }
    // Sorting takes place here and not during the load, so reglements_ keeps the order of the
    // service. The swapped arguments put the latest date first, and settlements of the same date
    // keep their relative order.
    std::stable_sort(visible_.begin(), visible_.end(),
                     [](const Reglement& x, const Reglement& y) { return y.dateReglement.isBefore(x.dateReglement); });
    refreshView();
}

// An empty value removes the period filter.
void ReglementsListScreen::setPeriod(std::optional<DateRange> period) {
    period_ = period;
    filterReglements();
}

// Empties the controls and the period before the explicit pass, because filterReglements() reads
// the combos, the search text and period_ together.
void ReglementsListScreen::clearFilters() {
    listes::viderFiltres(skeleton_, {typeFilter_, modeFilter_, statutFilter_});
    period_.reset();
    filterReglements();
}

void ReglementsListScreen::selectDateRange() {
    // The current period is handed over as the starting point. If nothing is picked, it remains in
    // force.
    if (auto picked = listes::choisirPeriode(this, period_)) setPeriod(*picked);
}

// Builds the menu from the status and the user's rights. A draft with both rights gets all five
// entries; a validated settlement keeps the details and, with the right, "Annuler"; a cancelled
// one is left with its details.
std::vector<RowAction> ReglementsListScreen::rowActions(const Reglement& r) const {
    std::vector<RowAction> out{{"details", QString::fromUtf8("Voir les détails")}};
    const bool brouillon = r.statut == StatutReglement::brouillon;
    if (brouillon) out.push_back({"edit", "Modifier"});
    if (brouillon && canValidate_) out.push_back({"validate", "Valider"});
    if (r.statut != StatutReglement::annule && canCancel_) out.push_back({"cancel", "Annuler"});
    if (brouillon) out.push_back({"delete", "Supprimer", true});
    return out;
}

void ReglementsListScreen::handleAction(const QString& value, const Reglement& r) {
    if (value == "details") {
        showDetails(r);
    } else if (value == "edit") {
        showMessage(this, QString::fromUtf8("Fonctionnalité de modification à venir"));
    } else if (value == "validate") {
        // Nothing is sent unless the question is answered with yes. The text names the settlement
        // number, so the user can check that the right row was chosen.
        if (listes::confirmer(this, "validerReglementDialog", QString::fromUtf8("Valider le règlement"),
                              QString::fromUtf8("Voulez-vous valider le règlement ") + ecranTexte(r.numero) + " ?",
                              "Annuler", "Valider", kRgGreen))
            valider(r);
    } else if (value == "cancel") {
        // The refusing button reads "Non" here, because "Annuler" would look like the action that
        // is being confirmed.
        if (listes::confirmer(this, "annulerReglementDialog", QString::fromUtf8("Annuler le règlement"),
                              QString::fromUtf8("Voulez-vous annuler le règlement ") + ecranTexte(r.numero) + " ?",
                              "Non", QString::fromUtf8("Annuler le règlement"), kRgOrange))
            annuler(r);
    } else if (value == "delete") {
        QPointer<ReglementsListScreen> self(this);
        const bool ok = listes::confirmer(this, "supprimerReglementDialog", QString::fromUtf8("Supprimer le règlement"),
                                          QString::fromUtf8("Êtes-vous sûr de vouloir supprimer le règlement ") +
                                              ecranTexte(r.numero) + " ?\n\nCette action est irréversible.",
                                          "Annuler", "Supprimer", kRgRed);
        if (ok && self)
            showMessage(self, QString::fromUtf8("Fonctionnalité de suppression à implémenter dans le service"),
                        MessageKind::warning);
    }
}

void ReglementsListScreen::valider(const Reglement& r) {
    FacturationService* service = &services_.service();
    // Kept across presses: a press after a lost answer is the same validation.
    static LanActionsParDocument validations;
    // The id is copied so that the stored action does not depend on r, which refers to an entry
    // the list may replace on reload.
    const std::string id = r.id;
    // The stored settlement decides: one cancelled elsewhere since the list was read is refused.
    listes::presserStatut(this, press_, validations, id, [service, id] { service->validerReglement(id); },
                          [this] { loadData(); },
                          {.enCours = QString::fromUtf8("Enregistrement en cours..."),
                           .reussite = QString::fromUtf8("Règlement validé avec succès"),
                           .sorte = MessageKind::success,
                           .prefixeErreur = QString::fromUtf8("Erreur lors de la validation: ")});
}

void ReglementsListScreen::annuler(const Reglement& r) {
    FacturationService* service = &services_.service();
    // Kept apart from the validations, so cancelling a settlement is not mistaken for a repeat of
    // its validation under the same id. Being static, it is shared by every instance of this
    // screen and outlives each of them.
    static LanActionsParDocument annulations;
    const std::string id = r.id;
    // A cancelled settlement pays nothing any more: its amounts go back to
    // the invoices it paid and its entry is reversed, in one operation.
    listes::presserStatut(this, press_, annulations, id, [service, id] { service->annulerReglement(id, ""); },
                          [this] { loadData(); },
                          {.enCours = QString::fromUtf8("Annulation en cours..."),
                           .reussite = QString::fromUtf8("Règlement annulé"),
                           .sorte = MessageKind::warning,
                           .prefixeErreur = QString::fromUtf8("Erreur lors de l'annulation: ")});
}

// Collects the lines of the detail view from the settlement already in memory, without asking the
// service again.
void ReglementsListScreen::showDetails(const Reglement& r) {
    using L = listes::LigneDetail;
    using S = L::Sorte;
    std::vector<L> lines{{S::valeur, "Client", ecranTexte(r.clientNom)},
                         {S::valeur, "Type", typeReglementLabel(r.type)},
                         {S::valeur, "Mode", modeReglementLabel(r.modeReglement)},
                         {S::valeur, "Montant", ecranMontant(r.montant)},
                         {S::valeur, "Date", ecranJour(r.dateReglement)}};
    // The reference and the bank are optional, and their lines are left out when there is no
    // value, so the view shows no empty fields.
    if (r.reference) lines.push_back({S::valeur, QString::fromUtf8("Référence"), ecranTexte(*r.reference)});
    if (r.banque) lines.push_back({S::valeur, "Banque", ecranTexte(*r.banque)});
    lines.push_back({S::separateur, {}, {}});
    lines.push_back({S::titre, "Affectations:", {}});
    for (const auto& a : r.affectations)
        lines.push_back({S::texte, ecranTexte(a.factureNumero) + ": " + ecranMontant(a.montantAffecte), {}});
    // Puts a sentence under the heading when no invoice has been paid from this settlement, so
    // that the section is not left blank.
    if (r.affectations.empty()) lines.push_back({S::texte, "Aucune affectation", {}});
    lines.push_back({S::separateur, {}, {}});
    lines.push_back({S::valeur, QString::fromUtf8("Montant affecté"), ecranMontant(r.montantAffecte())});
    lines.push_back({S::valeur, QString::fromUtf8("Montant non affecté"), ecranMontant(r.montantNonAffecte())});
    listes::montrerDetail(this, ecranTexte(r.numero), lines);
}

// Uses two colour codes at once: the bar and the badge follow the status, while the arrow and the
// amount follow the direction of the money. A cancelled refund therefore keeps its refund colour
// on the amount.
ventes::Card ReglementsListScreen::card(const Reglement& r) const {
    using ventes::CardSegment;
    const auto st = statutReglementPresentation(r.statut);
    const QColor direction = typeReglementColor(r.type);
    ventes::Card c;
    c.bar = st.color;
    c.border = QColor(AppTheme::divider);
    ventes::CardLine first;
    // Money in points down into the till, money paid back points up out of it.
    first.left = {CardSegment{"", direction, true, 14, false, false, false,
                              r.type == TypeReglement::remboursement ? "arrow_upward" : "arrow_downward"},
                  CardSegment{ecranTexte(r.numero), kRgDark, true, 14}, listes::badge(st.label, st.color)};
    // The badge needs an amount above zero. An over-allocated settlement gives a negative value
    // and gets no badge, although it still lowers the total on the tile.
    if (r.montantNonAffecte() > 0)
        first.left.push_back(listes::badge(ecranMontant(r.montantNonAffecte()) + QString::fromUtf8(" non affecté"), kRgOrange));
    first.right = {CardSegment{ecranMontant(r.montant), direction, true, 17},
                   CardSegment{"", kRgMuted, false, 13, false, false, false, "more_vert"}};
    c.lines.push_back(first);
    c.lines.push_back({{CardSegment{ecranTexte(r.clientNom), kRgDark, false, 13, false, false, false, "person"},
                        CardSegment{modeReglementLabel(r.modeReglement), kRgMuted, false, 12}},
                       {}});
    ventes::CardLine third;
    third.left = {CardSegment{ecranJour(r.dateReglement), kRgMuted, false, 12, false, false, false, "event"}};
    if (r.reference) third.left.push_back(CardSegment{ecranTexte(*r.reference), kRgMuted, false, 12});
    // This is the number of allocations, so three of them read "3 facture(s)". With none the right
    // side stays empty.
    if (!r.affectations.empty())
        third.right.push_back(CardSegment{QString::number(r.affectations.size()) + " facture(s)", kRgBlue, false, 12});
    // Added without a test, unlike the optional parts inside it, because the date is there for
    // every settlement.
    c.lines.push_back(third);
    return c;
}

// The header counts the filtered settlements and the tiles use the totals of the load: with 40
// loaded and 5 matching, the header says 5 and the total tile 40.
void ReglementsListScreen::refreshView() {
    header_.count->setText(QString::number(visible_.size()) + QString::fromUtf8(" règlement(s)"));
    // Index 0 is the loading page and index 1 the list, the same numbering that loadData() relies
    // on.
    body_->setCurrentIndex(loading_ ? 0 : 1);
    skeleton_->setStatCount("total", QString::number(stats_.total));
    skeleton_->setStatCount("valide", QString::number(stats_.valides));
    skeleton_->setStatCount("brouillon", QString::number(stats_.brouillons));
    skeleton_->setStatCount("annule", QString::number(stats_.annules));
    listes::setMontant(skeleton_, "encaissements", stats_.encaissements);
    listes::setMontant(skeleton_, "remboursements", stats_.remboursements);
    listes::setMontant(skeleton_, "nonAffecte", stats_.nonAffecte);
    skeleton_->setPeriodText(listes::textePeriode(period_), bool(period_));
    skeleton_->setClearVisible(hasActiveFilters());
    std::vector<ventes::Card> cards;
    cards.reserve(visible_.size());
    // Cards are made in the order of visible_, so that a painted row and the settlement behind it
    // have the same position.
    for (const auto& r : visible_) cards.push_back(card(r));
    skeleton_->setCards(std::move(cards));
}

}  // namespace tavrin::facturation
