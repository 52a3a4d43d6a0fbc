/*
 * Shows the credit notes as cards under a strip of totals, with filters and a menu on each row.
 * State moves one way: loadData fills avoirs_ and stats_, filterAvoirs rebuilds visible_ from
 * avoirs_, and refreshView pushes both to the widgets. A change of filter or period therefore
 * needs no new read of the store. Menu choices arrive in handleAction; validating and cancelling
 * ask for confirmation, call the service by id and reload, while the other entries open a page, a
 * dialog or a message.
 */
#include "features/facturation/screens/avoirs_list_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "platform/text.h"

namespace tavrin::facturation {

namespace {

// The status and accent colours of the credit-note and settlement lists.
const QColor kAvGrey(0x9E, 0x9E, 0x9E);
const QColor kAvBlue(0x21, 0x96, 0xF3);
const QColor kAvGreen(0x4C, 0xAF, 0x50);
const QColor kAvRed(0xF4, 0x43, 0x36);
const QColor kAvPurple(0x9C, 0x27, 0xB0);
const QColor kAvOrange(0xFF, 0x98, 0x00);
const QColor kAvDark(0x1A, 0x1A, 0x1A);
const QColor kAvMuted(0x8A, 0x8A, 0x8A);

// The order here is the order of the drop-down entries. The constructor fills the status filter
// from this table and filterAvoirs maps the chosen position back through it, so both must keep
// using the same table.
constexpr StatutAvoir kAvStatuts[] = {StatutAvoir::brouillon, StatutAvoir::valide, StatutAvoir::rembourse,
                                      StatutAvoir::annule};
constexpr MotifAvoir kAvMotifs[] = {MotifAvoir::retourMarchandise, MotifAvoir::erreurFacturation,
                                    MotifAvoir::gesteCommercial, MotifAvoir::annulationCommande, MotifAvoir::autre};
// Same rule as the tables above: position n here is entry n + 1 of the mode filter, because entry
// 0 is "Tous".
constexpr ModeRemboursement kAvModes[] = {ModeRemboursement::avoirClient, ModeRemboursement::remboursementEspeces,
                                          ModeRemboursement::remboursementVirement,
                                          ModeRemboursement::remboursementCheque};

// The chosen entry of a "Tous"-first drop-down, as an index into its table.
int avChoice(const QComboBox* c) { return c->currentIndex() - 1; }

}  // namespace


// --- presentation of a credit note ----------------------------------------------------------

StatutAvoirPresentation statutAvoirPresentation(StatutAvoir s) {
    switch (s) {
        case StatutAvoir::brouillon: return {"Brouillon", kAvGrey};
        case StatutAvoir::valide: return {QString::fromUtf8("Validé"), kAvBlue};
        case StatutAvoir::rembourse: return {QString::fromUtf8("Remboursé"), kAvGreen};
        case StatutAvoir::annule: return {QString::fromUtf8("Annulé"), kAvRed};
    }
    // Reached only by a value outside the enumerators; the result is an empty label and an invalid
    // colour. The switch has no default, so a compiler can still point out a status added later.
    return {};
}

// One text serves the filter entries, the badge on the card and the detail dialog, so a change of
// wording shows in all three.
QString motifAvoirLabel(MotifAvoir m) {
    switch (m) {
        case MotifAvoir::retourMarchandise: return "Retour de marchandise";
        case MotifAvoir::erreurFacturation: return "Erreur de facturation";
        case MotifAvoir::gesteCommercial: return "Geste commercial";
        case MotifAvoir::annulationCommande: return "Annulation de commande";
        case MotifAvoir::autre: return "Autre";
    }
    return {};
}

QString modeRemboursementLabel(ModeRemboursement m) {
    switch (m) {
        case ModeRemboursement::avoirClient: return QString::fromUtf8("Avoir client (crédit)");
        case ModeRemboursement::remboursementEspeces: return QString::fromUtf8("Remboursement espèces");
        case ModeRemboursement::remboursementVirement: return "Remboursement virement";
        case ModeRemboursement::remboursementCheque: return QString::fromUtf8("Remboursement chèque");
    }
    return {};
}

// --- the screen -----------------------------------------------------------------------------

AvoirsListScreen::AvoirsListScreen(FacturationScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("AvoirsListScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    header_ = listes::enTete(this, "Avoirs", "Nouvel avoir");
    connect(header_.refresh, &QPushButton::clicked, this, [this] { loadData(); });
    connect(header_.create, &QPushButton::clicked, this, [this] {
        showMessage(this, QString::fromUtf8("Fonctionnalité de création d'avoir à venir"));
    });
    root->addWidget(header_.bar);

    // The tiles only display counts: with statsAreFilters off, narrowing by status is left to the
    // drop-down. The keys given here are the ones refreshView writes to, so a renamed key must
    // change in both places.
    skeleton_ = new DocumentListSkeleton({.stats = {{"total", "Total", kAvBlue},
                                                    {"brouillon", "Brouillons", kAvGrey},
                                                    {"valide", QString::fromUtf8("Validés"), kAvBlue},
                                                    {"rembourse", QString::fromUtf8("Remboursés"), kAvGreen},
                                                    {"annule", QString::fromUtf8("Annulés"), kAvRed}},
                                          .searchHint = QString::fromUtf8("Rechercher (client, n° avoir ou n° facture)..."),
                                          .statsAreFilters = false});
    listes::tuileMontant(skeleton_, "montantTotal", "Montant total", kAvPurple);
    // The key "rembourse" names two tiles, the count of refunded notes above and this amount.
    // refreshView reaches the first through setStatCount and the second through setMontant.
    listes::tuileMontant(skeleton_, "rembourse", QString::fromUtf8("Remboursé"), kAvGreen);
    listes::tuileMontant(skeleton_, "solde", "Solde avoirs", kAvOrange);
    QStringList motifs, statuts, modes;
    // The labels are added in table order, which is what lets filterAvoirs turn a chosen position
    // back into an enumerator.
    for (auto m : kAvMotifs) motifs << motifAvoirLabel(m);
    for (auto s : kAvStatuts) statuts << statutAvoirPresentation(s).label;
    for (auto m : kAvModes) modes << modeRemboursementLabel(m);
    motifFilter_ = listes::filtre(skeleton_, "motifFilter", "Motif", motifs);
    statutFilter_ = listes::filtre(skeleton_, "statutFilter", "Statut", statuts);
    modeFilter_ = listes::filtre(skeleton_, "modeFilter", "Mode", modes);
    body_ = listes::corps(skeleton_, QString::fromUtf8("Aucun avoir trouvé"));
    root->addWidget(body_, 1);
    // Each control ends up in filterAvoirs, directly or after the period has been changed or
    // cleared, so there is a single place where the visible list is built.
    listes::brancherFiltres(this, skeleton_, {motifFilter_, statutFilter_, modeFilter_},
                            {.filtrer = [this] { filterAvoirs(); },
                             .periode = [this] { selectDateRange(); },
                             .effacer = [this] { clearFilters(); }});
    // visible_ is still empty at this point and is refilled on each filtering. Card n stands for
    // visible_[n], because refreshView paints the cards in that order.
    listes::brancherMenu(
        this, skeleton_, visible_, [this](const Avoir& a) { return rowActions(a); },
        [this](const QString& value, const Avoir& a) { handleAction(value, a); });

    // The subscription is kept in a member so that it lasts as long as the screen; any signal
    // reloads the whole list.
    refreshWatch_ = services_.refresh().listen([this](const int&) { loadData(); });
    loadPermissions();
    // A first paint with zero totals while loading_ is still true, so the loading page is up
    // before the read begins. Both calls need the widgets made above and must stay after them.
    refreshView();
    loadData();
}

// Runs once, from the constructor. A right granted or withdrawn later does not change the menus of
// an open screen; the service makes its own check when an action is carried out.
void AvoirsListScreen::loadPermissions() {
    const auto& u = services_.userService();
    canEdit_ = hasFacturationRight(u, "modifier_avoir");
    canValidate_ = hasFacturationRight(u, "valider_avoir");
    canRefund_ = hasFacturationRight(u, "rembourser_avoir");
    canCancel_ = hasFacturationRight(u, "annuler_avoir");
}

// Reads everything again and replaces the list and the totals together. The work passed to load_
// returns a second function that applies the result, so the members stay as they were until the
// read has succeeded.
void AvoirsListScreen::loadData() {
    loading_ = true;
    // Only the page is switched here. The old cards and totals stay in memory, ready to be shown
    // again if the read fails.
    body_->setCurrentIndex(0);
    // The service is looked up before the work starts. Inside the work, self is only passed along
    // to the apply step and not dereferenced; the totals are gathered in locals.
    FacturationService* fs = &services_.service();
    load_.start(
        [self = this, fs]() -> std::function<void()> {
            auto avoirs = fs->getAvoirs();
            // The strip counts every credit note, whatever the filters.
            Stats s;
            s.total = int(avoirs.size());
            for (const auto& a : avoirs) {
                switch (a.statut) {
                    case StatutAvoir::brouillon: ++s.brouillons; break;
                    case StatutAvoir::valide: ++s.valides; break;
                    case StatutAvoir::rembourse: ++s.rembourses; break;
                    case StatutAvoir::annule: ++s.annules; break;
                }
                // The amounts take in each status, cancelled notes included. Notes of 11925,
                // 11925, 11925 and a cancelled one of 23850 give a total of 59625; with 4000 and
                // 11925 refunded, the refunded tile shows 15925 and the balance 43700.
                s.montantTotal += a.totalTTC();
                s.rembourse += a.montantRembourse;
                s.solde += a.soldeAvoir();
            }
            return [self, avoirs = std::move(avoirs), s] {
                self->avoirs_ = avoirs;
                self->stats_ = s;
                // Cleared before filterAvoirs, because the refreshView at its end picks the page
                // from this flag.
                self->loading_ = false;
                self->filterAvoirs();
            };
        },
        [self = this](const QString& error) {
            // avoirs_, visible_ and stats_ have not been touched, so the repaint brings back the
            // last good list beside the error message. Without clearing the flag the screen would
            // stay on its loading page.
            self->loading_ = false;
            self->refreshView();
            showMessage(self, "Erreur lors du chargement: " + error, MessageKind::failure);
        });
}

// Entry 0 of each drop-down is "Tous", so only a position above 0 narrows anything. The result
// decides whether the clear button is shown.
bool AvoirsListScreen::hasActiveFilters() const {
    return motifFilter_->currentIndex() > 0 || statutFilter_->currentIndex() > 0 || modeFilter_->currentIndex() > 0 ||
           period_ || !skeleton_->searchText().isEmpty();
}

// Starts from the full list each time, so loosening a filter brings notes back without a reload.
// All the filters must agree for a note to stay; the search text alone may match any one of three
// fields.
void AvoirsListScreen::filterAvoirs() {
    const std::string q = text::toLower(skeleton_->searchText().toStdString());
    const int motif = avChoice(motifFilter_), statut = avChoice(statutFilter_), mode = avChoice(modeFilter_);
    const auto contains = [&q](const std::string& s) { return text::toLower(s).find(q) != std::string::npos; };
    visible_.clear();
    for (const auto& a : avoirs_) {
        // A negative index means "Tous" and skips the test. Choosing "Validé" is entry 2 of the
        // drop-down, so avChoice gives 1 and kAvStatuts[1] is StatutAvoir::valide.
        if (motif >= 0 && a.motif != kAvMotifs[motif]) continue;
        if (statut >= 0 && a.statut != kAvStatuts[statut]) continue;
        if (mode >= 0 && a.modeRemboursement != kAvModes[mode]) continue;
        if (period_ && !listes::dansPeriode(a.dateAvoir, *period_)) continue;
        if (!q.empty() && !contains(a.clientNom) && !contains(a.numero) && !contains(a.factureOrigineNumero)) continue;
        visible_.push_back(a);
    }
    // The arguments are swapped to put the latest date first. Two equal dates compare false both
    // ways, as a strict ordering requires, and the stable sort then leaves them in the order they
    // were read.
    std::stable_sort(visible_.begin(), visible_.end(),
                     [](const Avoir& x, const Avoir& y) { return y.dateAvoir.isBefore(x.dateAvoir); });
    refreshView();
}

// An empty period lifts the date filter. Callers come here instead of setting period_ themselves
// so that the list follows at once.
void AvoirsListScreen::setPeriod(std::optional<DateRange> period) {
    period_ = period;
    filterAvoirs();
}

void AvoirsListScreen::clearFilters() {
    listes::viderFiltres(skeleton_, {motifFilter_, statutFilter_, modeFilter_});
    // The period lives in this member and not in a drop-down, so it has to be reset on its own.
    // The filtering after it is what makes the list and the period text follow.
    period_.reset();
    filterAvoirs();
}

void AvoirsListScreen::selectDateRange() {
    // When nothing is picked the current period and list stay as they are.
    if (auto picked = listes::choisirPeriode(this, period_)) setPeriod(*picked);
}

// Offers only what both the status and the user's rights allow; the two viewing entries come
// without conditions. A draft with all rights gets edit, validate, cancel and delete, while a
// refunded or cancelled note keeps only the viewing entries.
std::vector<RowAction> AvoirsListScreen::rowActions(const Avoir& a) const {
    std::vector<RowAction> out{{"details", QString::fromUtf8("Voir les détails")}, {"facture", "Voir la facture"}};
    const bool brouillon = a.statut == StatutAvoir::brouillon;
    if (brouillon && canEdit_) out.push_back({"edit", "Modifier"});
    if (brouillon && canValidate_) out.push_back({"validate", "Valider"});
    // A validated note can already be paid back in full, so the status alone is not enough. With
    // 11924.995 refunded out of 11925 the remaining 0.005 counts as nothing left and the entry is
    // withheld.
    if (a.statut == StatutAvoir::valide && !a.estRembourse() && canRefund_)
        out.push_back({"refund", "Enregistrer remboursement"});
    if (a.statut != StatutAvoir::annule && a.statut != StatutAvoir::rembourse && canCancel_)
        out.push_back({"cancel", "Annuler"});
    // Deleting has no right of its own: it follows the right to edit.
    if (brouillon && canEdit_) out.push_back({"delete", "Supprimer", true});
    return out;
}

// The values compared here are the codes pushed by rowActions, so an entry added there needs its
// branch here. An unknown value does nothing.
void AvoirsListScreen::handleAction(const QString& value, const Avoir& a) {
    if (value == "details") {
        showDetails(a);
    } else if (value == "facture") {
        // Only the invoice id is handed over. If that invoice no longer exists, the page still
        // opens and shows its own not-found notice.
        openPage(this, new FactureDetailScreen(services_, a.factureOrigineId));
    } else if (value == "edit") {
        showMessage(this, QString::fromUtf8("Fonctionnalité de modification à venir"));
    } else if (value == "validate") {
        valider(a);
    } else if (value == "refund") {
        showMessage(this, QString::fromUtf8("Fonctionnalité d'enregistrement de remboursement à venir"));
    } else if (value == "cancel") {
        annuler(a);
    } else if (value == "delete") {
        // The screen can be destroyed while the confirmation is open. The guarded pointer becomes
        // null in that case, and it is tested before the message uses it.
        QPointer<AvoirsListScreen> self(this);
        const bool ok = listes::confirmer(this, "supprimerAvoirDialog", "Supprimer l'avoir",
                                          QString::fromUtf8("Êtes-vous sûr de vouloir supprimer l'avoir ") +
                                              ecranTexte(a.numero) + " ?\n\nCette action est irréversible.",
                                          "Annuler", "Supprimer", kAvRed);
        if (ok && self)
            showMessage(self, QString::fromUtf8("Fonctionnalité de suppression à implémenter dans le service"),
                        MessageKind::warning);
    }
}

// Nothing is sent unless the user confirms. presserStatut then receives the service call, the
// reload and the texts for each outcome; the card changes through the reload, not by editing the
// note held here.
void AvoirsListScreen::valider(const Avoir& a) {
    if (!listes::confirmer(this, "validerAvoirDialog", "Valider l'avoir",
                           "Voulez-vous valider l'avoir " + ecranTexte(a.numero) + " ?", "Annuler", "Valider", kAvGreen))
        return;
    FacturationService* service = &services_.service();
    // Kept across presses: a press after a lost answer is the same validation.
    static LanActionsParDocument validations;
    // A copy, so that the action captured below carries its own id and does not lean on the row it
    // came from.
    const std::string id = a.id;
    // The stored credit note decides: one cancelled elsewhere since the list was read is refused.
    listes::presserStatut(this, press_, validations, id, [service, id] { service->validerAvoir(id); },
                          [this] { loadData(); },
                          {.enCours = QString::fromUtf8("Enregistrement en cours..."),
                           .reussite = QString::fromUtf8("Avoir validé avec succès"),
                           .sorte = MessageKind::success,
                           .prefixeErreur = QString::fromUtf8("Erreur lors de la validation: ")});
}

// Same course as valider, with the success reported as a warning. The dismissing button says
// "Non", since "Annuler" would read as the action itself.
void AvoirsListScreen::annuler(const Avoir& a) {
    if (!listes::confirmer(this, "annulerAvoirDialog", "Annuler l'avoir",
                           "Voulez-vous annuler l'avoir " + ecranTexte(a.numero) + " ?", "Non", "Annuler l'avoir",
                           kAvOrange))
        return;
    FacturationService* service = &services_.service();
    // Separate from the table in valider, so a cancellation is not taken for a validation of the
    // same note. Being a function-level static, it outlives the screen and is shared by all its
    // instances.
    static LanActionsParDocument annulations;
    const std::string id = a.id;
    listes::presserStatut(this, press_, annulations, id, [service, id] { service->annulerAvoir(id); },
                          [this] { loadData(); },
                          {.enCours = QString::fromUtf8("Annulation en cours..."),
                           .reussite = QString::fromUtf8("Avoir annulé"),
                           .sorte = MessageKind::warning,
                           .prefixeErreur = QString::fromUtf8("Erreur lors de l'annulation: ")});
}

// Builds the dialog's lines in display order. Optional values add a line only when present, and
// the refund date and the notes bring their own separator, so an absent one leaves no empty
// section.
void AvoirsListScreen::showDetails(const Avoir& a) {
    using L = listes::LigneDetail;
    using S = L::Sorte;
    std::vector<L> lines{{S::valeur, "Client", ecranTexte(a.clientNom)},
                         {S::valeur, "Facture origine", ecranTexte(a.factureOrigineNumero)},
                         {S::valeur, "Motif", motifAvoirLabel(a.motif)}};
    if (a.motifDetail) lines.push_back({S::valeur, QString::fromUtf8("Détail motif"), ecranTexte(*a.motifDetail)});
    lines.push_back({S::valeur, "Date", ecranJour(a.dateAvoir)});
    lines.push_back({S::valeur, "Mode remboursement", modeRemboursementLabel(a.modeRemboursement)});
    lines.push_back({S::separateur, {}, {}});
    lines.push_back({S::valeur, "Total HT", ecranMontant(a.totalHT())});
    lines.push_back({S::valeur, "TVA", ecranMontant(a.totalTVA())});
    lines.push_back({S::valeur, "Total TTC", ecranMontant(a.totalTTC())});
    lines.push_back({S::separateur, {}, {}});
    // Both amounts are listed even when nothing has been refunded, unlike on the card, which
    // leaves them out.
    lines.push_back({S::valeur, QString::fromUtf8("Montant remboursé"), ecranMontant(a.montantRembourse)});
    lines.push_back({S::valeur, "Solde avoir", ecranMontant(a.soldeAvoir())});
    if (a.dateRemboursement) {
        lines.push_back({S::separateur, {}, {}});
        lines.push_back({S::valeur, "Date remboursement", ecranJour(*a.dateRemboursement)});
        // A reference means something only beside the refund it belongs to.
        if (a.referenceRemboursement)
            lines.push_back({S::valeur, QString::fromUtf8("Référence"), ecranTexte(*a.referenceRemboursement)});
    }
    if (a.notes) {
        lines.push_back({S::separateur, {}, {}});
        lines.push_back({S::valeur, "Notes", ecranTexte(*a.notes)});
    }
    listes::montrerDetail(this, ecranTexte(a.numero), lines);
}

// Builds the picture of one note from its values alone; nothing is kept between paints. The bar
// and the status badge share one colour.
ventes::Card AvoirsListScreen::card(const Avoir& a) const {
    using ventes::CardSegment;
    const auto st = statutAvoirPresentation(a.statut);
    ventes::Card c;
    c.bar = st.color;
    c.border = QColor(AppTheme::divider);
    c.lines.push_back({{CardSegment{ecranTexte(a.numero), kAvDark, true, 14}, listes::badge(st.label, st.color),
                        listes::badge(motifAvoirLabel(a.motif), kAvPurple)},
                       {CardSegment{ecranMontant(a.totalTTC()), kAvRed, true, 17},
                        CardSegment{"", kAvMuted, false, 13, false, false, false, "more_vert"}}});
    c.lines.push_back({{CardSegment{ecranTexte(a.clientNom), kAvDark, false, 13, false, false, false, "person"},
                        CardSegment{"Facture: " + ecranTexte(a.factureOrigineNumero), kAvMuted, false, 12}},
                       {}});
    ventes::CardLine third;
    third.left = {CardSegment{ecranJour(a.dateAvoir), kAvMuted, false, 12, false, false, false, "event"},
                  CardSegment{modeRemboursementLabel(a.modeRemboursement), kAvMuted, false, 12}};
    // The refund appears only once money has gone back, and the balance only while some is left.
    // For a total of 11925, a refund of 4000 shows 4000 and a balance of 7925; a refund of 11925
    // shows the refund alone.
    if (a.montantRembourse > 0) {
        third.left.push_back(CardSegment{QString::fromUtf8("Remboursé: ") + ecranMontant(a.montantRembourse), kAvGreen, true, 12});
        if (a.soldeAvoir() > 0)
            third.left.push_back(CardSegment{"Solde: " + ecranMontant(a.soldeAvoir()), kAvOrange, true, 12});
    }
    c.lines.push_back(third);
    return c;
}

// Brings each widget in line with the members and changes no data, so it can be called at any time
// after construction. The header counts the visible notes while the strip uses stats_, which is
// why the two differ under a filter.
void AvoirsListScreen::refreshView() {
    header_.count->setText(QString::number(visible_.size()) + " avoir(s)");
    // Page 0 is the loading page and page 1 the list. A filter changed during a load therefore
    // does not bring the list forward early.
    body_->setCurrentIndex(loading_ ? 0 : 1);
    skeleton_->setStatCount("total", QString::number(stats_.total));
    skeleton_->setStatCount("brouillon", QString::number(stats_.brouillons));
    skeleton_->setStatCount("valide", QString::number(stats_.valides));
    skeleton_->setStatCount("rembourse", QString::number(stats_.rembourses));
    skeleton_->setStatCount("annule", QString::number(stats_.annules));
    listes::setMontant(skeleton_, "montantTotal", stats_.montantTotal);
    listes::setMontant(skeleton_, "rembourse", stats_.rembourse);
    listes::setMontant(skeleton_, "solde", stats_.solde);
    skeleton_->setPeriodText(listes::textePeriode(period_), bool(period_));
    skeleton_->setClearVisible(hasActiveFilters());
    std::vector<ventes::Card> cards;
    cards.reserve(visible_.size());
    for (const auto& a : visible_) cards.push_back(card(a));
    skeleton_->setCards(std::move(cards));
}

}  // namespace tavrin::facturation
