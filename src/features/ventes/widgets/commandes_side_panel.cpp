/*
 * Builds a side panel that shows orders as cards under one tab per active workflow step.
 * loadCommandes reads the orders, keeps those that fit the working warehouse and stores them in
 * commandes_; refreshView then filters them for the selected tab into shown_ and turns these into
 * cards. Clicking a tab only changes tab_ and refreshes the view, with no new read. The tabs, the
 * filter and the selected index all rely on activeSteps giving the same order each time, since a
 * tab is known only by its position.
 */
#include "features/ventes/widgets/commandes_side_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QFontMetrics>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/widgets/commande_details_modal.h"
#include "features/ventes/widgets/counter_dialog_support.h"
#include "platform/enum_table.h"

namespace tavrin::ventes {

namespace c = counter_colors;
using parametres::StepCommande;

namespace {

// The sort is stable, so steps with an equal ordre keep the order they have in the settings. Tab
// positions are worked out again on each call and must not shift between calls.
std::vector<StepCommande> sortedActive(const std::vector<StepCommande>& steps) {
    std::vector<StepCommande> out;
    for (const auto& s : steps)
        if (s.actif) out.push_back(s);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.ordre < b.ordre; });
    return out;
}

struct PanelChip {
    QString text;
    QColor color;
};

// Gives the chip for an order whose step is not among the active ones; refreshView replaces it
// when a step matches. Statuses without a case show their enum name in grey, and the length is
// passed with the pointer so that no closing null is needed.
PanelChip panelStatutChip(StatutCommande s) {
    switch (s) {
        case StatutCommande::confirmee: return {"Confirmée", QColor::fromRgba(c::orangeRed)};
        case StatutCommande::prete: return {"Prête", QColor::fromRgba(c::green)};
        case StatutCommande::livree: return {"Livrée", QColor::fromRgba(c::green)};
        case StatutCommande::enAttenteDestockage: return {"Att. déstockage", QColor::fromRgba(c::orange)};
        default: return {QString::fromUtf8(enumName(s).data(), int(enumName(s).size())), QColor::fromRgba(c::muted)};
    }
}

}  // namespace

CommandesSidePanel::CommandesSidePanel(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("commandesSidePanel");
    // Without this attribute a plain QWidget subclass does not paint the background and border its
    // style sheet asks for.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#commandesSidePanel { background: white; border-right: 1px solid %1; }")
                      .arg(cssColor(c::border)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 8);
    auto* title = counterLabel(options_.titre.toUpper(), 11, c::muted, true);
    title->setObjectName("titre");
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title->setFont(f);
    header->addWidget(title, 1);
    // The button exists only when the callback is set, which is why the click handler can call it
    // without testing it.
    if (options_.onNouvelleCommande) {
        auto* plus = new QPushButton;
        plus->setObjectName("nouvelleCommandeButton");
        plus->setToolTip("Nouvelle commande");
        plus->setIcon(AppTheme::icon("add", Qt::white, 18));
        plus->setIconSize(QSize(18, 18));
        plus->setFixedSize(28, 28);
        plus->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 6px; padding: 0px; "
                                           "min-width: 28px; max-width: 28px; min-height: 28px; max-height: 28px; }")
                                .arg(cssColor(c::blue)));
        connect(plus, &QPushButton::clicked, this, [this] { options_.onNouvelleCommande(); });
        header->addWidget(plus);
    }
    col->addLayout(header);

    auto* tabsBox = new QWidget;
    tabsBox->setObjectName("tabs");
    tabsBox->setStyleSheet(QStringLiteral("QWidget#tabs { border-bottom: 1px solid %1; }").arg(cssColor(c::border)));
    tabsLayout_ = new QGridLayout(tabsBox);
    tabsLayout_->setContentsMargins(4, 0, 4, 0);
    tabsLayout_->setSpacing(0);
    const auto steps = activeSteps();
    // The tabs are built once, and i is both the object name's suffix and the position in
    // activeSteps. This first placement on a single line is provisional: tabsPerLine_ starts at 0,
    // so the first call of ajusterOnglets lays the tabs out again.
    for (int i = 0; i < int(steps.size()); ++i) {
        auto* t = new QPushButton(QString::fromStdString(steps[i].libelle));
        t->setObjectName(QStringLiteral("tab_%1").arg(i));
        t->setToolTip(t->text());
        t->setFlat(true);
        // Ignored lets a tab become narrower than its text. Otherwise long labels would set a
        // minimum width for the whole panel, and ajusterOnglets could not choose the wrapping from
        // the real width.
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        t->setMinimumHeight(34);
        connect(t, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        tabsLayout_->addWidget(t, 0, i);
        tabs_.push_back(t);
    }
    col->addWidget(tabsBox);

    // The order in which pages are added matters: refreshView picks them by index, 0 for loading,
    // 1 for no orders and 2 for the list.
    body_ = new QStackedWidget;
    auto* loading = counterLabel(iconHtml("hourglass_empty", 24), 20, c::muted);
    loading->setAlignment(Qt::AlignCenter);
    body_->addWidget(loading);
    auto* empty = new QLabel(QStringLiteral("<div style=\"text-align:center\"><span style=\"font-family:'%1'; font-size:32px;\">%2</span><br>Aucune commande</div>")
                                 .arg(AppTheme::iconFontFamily(), AppTheme::iconText("inbox")));
    empty->setObjectName("aucuneCommande");
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c::muted)));
    body_->addWidget(empty);
    list_ = new CardList;
    list_->setObjectName("commandesList");
    list_->setSpacing(4);
    // A card's row is its index in shown_, as refreshView makes one card per order in the same
    // order. The order is handed over by reference into shown_, which the next refreshView
    // replaces.
    connect(list_, &CardList::cardClicked, this, [this](int row) {
        if (options_.onCommandeTap && row >= 0 && row < int(shown_.size())) options_.onCommandeTap(shown_[row]);
    });
    body_->addWidget(list_);
    col->addWidget(body_, 1);

    // A refresh signal reloads silently, so the cards stay in place while the read runs instead of
    // giving way to the hourglass. A hidden panel ignores the signal.
    refreshWatch_ = options_.services.refresh().listen([this](const int&) {
        if (isVisible()) loadCommandes(true);
    });
    refreshView();
    loadCommandes(false);
}

CommandesSidePanel::~CommandesSidePanel() = default;

// Falls back to the built-in steps when the settings hold no steps or have them all switched off,
// so that the panel still has tabs.
std::vector<StepCommande> CommandesSidePanel::activeSteps() const {
    auto out = sortedActive(options_.steps);
    if (out.empty()) out = sortedActive(StepCommande::builtins());
    return out;
}

// tab_ keeps whatever selectTab was given, and the limit is applied here on reading: with 2 steps,
// a tab_ of 7 gives 1. The zero case is handled apart because std::clamp needs its low bound not
// to exceed its high one.
int CommandesSidePanel::selectedTab() const {
    const int n = int(activeSteps().size());
    return n == 0 ? 0 : std::clamp(tab_, 0, n - 1);
}

void CommandesSidePanel::selectTab(int index) {
    tab_ = index;
    refreshView();
}

void CommandesSidePanel::loadCommandes(bool silent) {
    if (!silent) {
        loading_ = true;
        refreshView();
    }
    IsarDatabaseService* db = &options_.services.db();
    // An empty entrepot means no warehouse filter. It stays empty when there is no location
    // service, no active location, or a location without a warehouse.
    std::string entrepot;
    if (options_.emplacements && options_.emplacements->emplacementActif())
        entrepot = options_.emplacements->emplacementActif()->entrepotId;
    load_.start(
        [this, db, entrepot]() -> std::function<void()> {
            // Orders that name no warehouse are kept everywhere: working in dep-1 keeps orders of
            // dep-1 and those with an empty entrepotId, and drops those of dep-2.
            std::vector<Commande> kept;
            for (auto& cmd : db->getCommandes())
                if (cmd.estVisibleDansOngletCommandes() &&
                    (entrepot.empty() || cmd.entrepotId.empty() || cmd.entrepotId == entrepot))
                    kept.push_back(std::move(cmd));
            // The read itself touches no member of the panel; it returns this closure, which
            // installs the result and redraws. It is mutable so that the kept orders can be moved
            // out rather than copied.
            return [this, kept = std::move(kept)]() mutable {
                commandes_ = std::move(kept);
                loading_ = false;
                refreshView();
            };
        },
        [this, silent](const QString&) {
            // A failed silent load leaves the view as it was. After a failed visible load the
            // hourglass goes and the orders already held are shown again, or the empty page if
            // there are none.
            if (silent) return;
            loading_ = false;
            refreshView();
        });
}

// An order's own stepId decides first, whatever its statut. Without one, a built-in step takes the
// orders whose statut name equals its id, and a custom step takes orders only if it is the first
// tab: those whose statut names no active step. With the steps "emballage" and "prete", an
// untagged confirmed order is listed under "emballage" and a ready one under "prete". An order
// tagged with a step that is not active appears under no tab.
std::vector<Commande> CommandesSidePanel::commandesOnglet() const {
    const auto steps = activeSteps();
    if (steps.empty()) return {};
    const int sel = selectedTab();
    const auto& s = steps[std::size_t(sel)];
    const bool builtin = workflow::builtinStatutForStep(s.id).has_value();
    std::vector<Commande> out;
    for (const auto& cmd : commandes_) {
        const std::string statut(enumName(cmd.statut));
        bool show;
        if (!cmd.stepId.empty()) {
            show = cmd.stepId == s.id;
        } else if (builtin) {
            show = statut == s.id;
        } else {
            show = sel == 0 && std::none_of(steps.begin(), steps.end(), [&](const auto& o) { return o.id == statut; });
        }
        if (show) out.push_back(cmd);
    }
    return out;
}

void CommandesSidePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ajusterOnglets();
}

// Chooses how many tabs go on a line from the panel's width, lays the grid out again if that
// number changed, then fits each label to its tab. It runs on every resize, so it must give the
// same result when repeated at the same width.
void CommandesSidePanel::ajusterOnglets() {
    if (tabs_.empty()) return;
    const auto steps = activeSteps();
    QFont f = tabs_[0]->font();
    // These must match the 11px size and 600 weight that refreshView puts in the tabs' style
    // sheet; otherwise the widths measured here are not those drawn.
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    // What a label needs at the least: its first word over the rest.
    const auto besoin = [&fm](const QString& libelle) {
        const int blanc = libelle.indexOf(' ');
        const int uneLigne = fm.horizontalAdvance(libelle);
        // No space, or only a leading one, leaves nothing to break. Otherwise the wider of the two
        // parts counts: a first word of 20 px over a rest of 45 px needs 45.
        if (blanc <= 0) return uneLigne;
        return std::min(uneLigne, std::max(fm.horizontalAdvance(libelle.left(blanc)), fm.horizontalAdvance(libelle.mid(blanc + 1))));
    };
    const int n = std::min(int(tabs_.size()), int(steps.size()));
    int plusLarge = 0;
    for (int i = 0; i < n; ++i) plusLarge = std::max(plusLarge, besoin(QString::fromStdString(steps[i].libelle)));
    // As many tabs a line as the longest word allows, on even lines: a
    // narrow panel stacks its steps rather than cutting their names.
    const int place = width() - 8;
    // The 8 taken off the width is the grid's left and right margins. For a 320 px panel, place is
    // 312; with a widest need of 70 px, 312 / 78 lets 4 tabs fit. Five tabs then take 2 lines, and
    // rounding 5 / 2 up puts 3 on a line, giving 3 and 2 rather than 4 and 1.
    const int tiennent = std::clamp(place / std::max(1, plusLarge + 8), 1, std::max(1, n));
    const int lignesOnglets = (n + tiennent - 1) / tiennent;
    const int parLigne = std::max(1, (n + lignesOnglets - 1) / lignesOnglets);
    if (parLigne != tabsPerLine_) {
        tabsPerLine_ = parLigne;
        // Every tab leaves the grid before the new cells are given out; removeWidget neither
        // deletes nor hides it. Columns no longer used go back to stretch 0: from 5 columns to 3,
        // columns 3 and 4 would otherwise still take their share of the width.
        for (auto* t : tabs_) tabsLayout_->removeWidget(t);
        for (int i = 0; i < int(tabs_.size()); ++i) tabsLayout_->addWidget(tabs_[i], i / parLigne, i % parLigne);
        for (int c = 0; c < int(tabs_.size()); ++c) tabsLayout_->setColumnStretch(c, c < parLigne ? 1 : 0);
    }
    const int largeur = place / parLigne - 2;
    for (int i = 0; i < n; ++i) {
        // Starts from the step's label and not from the button's text, which may already be broken
        // or cut, so a panel made wider gets its full labels back.
        QString libelle = QString::fromStdString(steps[i].libelle);
        if (fm.horizontalAdvance(libelle) > largeur) {
            const int blanc = libelle.indexOf(' ');
            if (blanc > 0) libelle[blanc] = '\n';
            // A word still too long is cut; the tooltip keeps the whole label.
            QStringList lignes = libelle.split('\n');
            for (auto& l : lignes) l = fm.elidedText(l, Qt::ElideRight, largeur);
            libelle = lignes.join('\n');
        }
        tabs_[i]->setText(libelle);
    }
}

// Redraws everything from the current state: tab colours, then the page, then the cards. While
// loading it stops before shown_ is touched.
void CommandesSidePanel::refreshView() {
    const int sel = selectedTab();
    for (int i = 0; i < int(tabs_.size()); ++i)
        tabs_[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; font-size: 11px; font-weight: 600; padding: 0 2px;"
                           " min-width: 0; border: none; border-radius: 0; border-bottom: %2; }")
                .arg(cssColor(i == sel ? c::blue : c::muted),
                     i == sel ? QStringLiteral("2px solid %1").arg(cssColor(c::blue)) : QStringLiteral("none")));
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    shown_ = commandesOnglet();
    if (shown_.empty()) {
        body_->setCurrentIndex(1);
        return;
    }
    const auto steps = activeSteps();
    std::vector<Card> cards;
    const QColor ink = QColor::fromRgba(c::ink), muted = QColor::fromRgba(c::muted), blue = QColor::fromRgba(c::blue);
    for (const auto& cmd : shown_) {
        Card card;
        card.border = QColor::fromRgba(c::border);
        PanelChip chip = panelStatutChip(cmd.statut);
        // An order without a stepId is looked up by its statut name, so a renamed step shows its
        // own label and colour on the chip even for untagged orders.
        const std::string stepId = cmd.stepId.empty() ? std::string(enumName(cmd.statut)) : cmd.stepId;
        for (const auto& s : steps)
            if (s.id == stepId) {
                chip = {QString::fromStdString(s.libelle), workflow::stepColor(s.couleur)};
                break;
            }
        card.lines.push_back({{{.text = QString::fromStdString(cmd.reference), .color = ink, .bold = true}},
                              {{.text = chip.text, .color = chip.color, .bold = true, .pixelSize = 11, .badge = true}}});
        // The client's name comes before the table's, and "Client de passage" stands in when both
        // are absent. The table icon is used only when the table's name is the one shown.
        const bool tableOnly = cmd.tableNom && !cmd.clientNom;
        const QString who = cmd.clientNom   ? QString::fromStdString(*cmd.clientNom)
                            : cmd.tableNom ? QString::fromStdString(*cmd.tableNom)
                                           : QStringLiteral("Client de passage");
        card.lines.push_back({{{.text = who, .color = ink, .icon = tableOnly ? "table_restaurant" : "person"}}, {}});
        // With both names known, the line above holds the client, so the table needs a line of its
        // own.
        if (cmd.clientNom && cmd.tableNom)
            card.lines.push_back(
                {{{.text = QString::fromStdString(*cmd.tableNom), .color = muted, .pixelSize = 11, .icon = "table_restaurant"}}, {}});
        CardLine by{{{.text = QString::fromStdString(cmd.createdByName), .color = muted, .pixelSize = 11, .icon = "person_outline"}}, {}};
        if (!cmd.modifications.empty())
            by.left.push_back({.text = QStringLiteral("%1 modif.").arg(cmd.modifications.size()), .color = muted,
                               .pixelSize = 10, .badge = true});
        card.lines.push_back(by);
        card.lines.push_back({{{.text = QStringLiteral("%1 article(s)").arg(cmd.lignes.size()), .color = muted, .pixelSize = 11}},
                              {{.text = cashMoney(cmd.sousTotal() - cmd.remiseMontant()), .color = blue, .bold = true}}});
        // The chip may carry a step's label instead of the statut, so waiting for stock is also
        // told on a separate line.
        if (cmd.statut == StatutCommande::enAttenteDestockage)
            card.lines.push_back({{{.text = "En attente de déstockage", .color = QColor::fromRgba(c::orange), .pixelSize = 11,
                                    .badge = true, .icon = "hourglass_empty"}}, {}});
        cards.push_back(std::move(card));
    }
    list_->setCards(std::move(cards));
    body_->setCurrentIndex(2);
}

}  // namespace tavrin::ventes
