/*
 * Shows the orders as cards that can be narrowed by a status chip and a search text. loadCommandes
 * fetches and sorts the full list off the screen's own path, then applyFilters derives the shown
 * list from it and refreshView redraws chips, page and cards. Typing or choosing a chip therefore
 * works on the orders already loaded, without reading the database. The shown list and the cards
 * keep the same order, which is how a clicked row leads back to its order.
 */
#include "features/ventes/screens/commandes_consultation_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/message_bar.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/services/commandes_service.h"
#include "platform/text.h"

namespace tavrin::ventes {

namespace {

// How one status looks on its chip and badge. The key is both the filter's key and the enum name
// of the status.
struct CcStatutLook {
    const char* key;
    const char* label;
    const char* colour;
    const char* icon;  // Material name drawn before the label on the card's badge
};
// The order fixes the chips from left to right and must match chips_, which refreshView walks by
// the same index. "tous" stays first: it stands for no filter and is also the fallback look. The
// other keys have to equal the names enumName gives, or the badge lookup misses them.
constexpr CcStatutLook kCcFilters[] = {
    {"tous", "Toutes", "#006699", ""},
    {"brouillon", "Brouillon", "#95A5A6", "edit"},
    {"confirmee", "Confirmée", "#3498DB", "check"},
    {"enPreparation", "En préparation", "#FFA500", "inventory_2"},
    {"prete", "Prête", "#9C27B0", "done_all"},
    {"livree", "Livrée", "#27AE60", "local_shipping"},
    {"facturee", "Facturée", "#2ECC71", "receipt_long"},
    {"annulee", "Annulée", "#E74C3C", "block"},
    {"enAttenteDestockage", "En attente déstockage", "#FF8C00", "hourglass_empty"},
};

// A function-local static is built on first use, so the opener can be set from any start-up code,
// whatever the order of static initialisation.
CommandeDetailsOpener& ccOpener() {
    static CommandeDetailsOpener opener;
    return opener;
}

QString ccQs(const std::string& s) { return QString::fromStdString(s); }

// A status missing from the table gets the first entry, so its badge would read "Toutes".
const CcStatutLook& ccLook(StatutCommande s) {
    const std::string_view name = enumName(s);
    for (const auto& l : kCcFilters)
        if (name == l.key) return l;
    return kCcFilters[0];
}

}  // namespace

void setCommandeDetailsOpener(CommandeDetailsOpener opener) { ccOpener() = std::move(opener); }
const CommandeDetailsOpener& commandeDetailsOpener() { return ccOpener(); }

// Rounds to whole francs, halves away from zero: 1234.5 gives "1235 CFA". No thousands separator
// is added.
QString commandeMontantCfa(const Commande& c) {
    return QString::number(static_cast<long long>(std::llround(c.montantHT()))) + " CFA";
}

CommandesConsultationScreen::CommandesConsultationScreen(CashScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("CommandesConsultationScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bh = addColouredBand(root, "commandesAppBar", QColor(AppTheme::primary), QMargins(16, 12, 16, 12));
    bh->addWidget(bandBackButton(this, Qt::white));
    auto* title = new QLabel(QString::fromUtf8("📋 Toutes les commandes"));
    title->setStyleSheet("font-size: 18px; font-weight: bold;");
    bh->addWidget(title);

    auto* filters = new QWidget;
    filters->setObjectName("commandesFilters");
    filters->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the white background from spreading to the field and chips
    // inside.
    filters->setStyleSheet("#commandesFilters { background: white; }");
    auto* fv = new QVBoxLayout(filters);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText(QString::fromUtf8("Rechercher par référence, client, téléphone..."));
    search_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText), 18), QLineEdit::LeadingPosition);
    // Filters at each keystroke, which is cheap because it works on the list in memory.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        searchText_ = t;
        applyFilters();
    });
    fv->addWidget(search_);
    leavePageOnEscapeFrom(this, search_);
    // The row of chips can be wider than the window. With a fixed height and no vertical bar, it
    // scrolls sideways.
    auto* chipsScroll = new QScrollArea;
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setFixedHeight(46);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chipsRow = new QWidget;
    auto* ch = new QHBoxLayout(chipsRow);
    ch->setContentsMargins(0, 0, 0, 0);
    for (const auto& f : kCcFilters) {
        auto* chip = new QPushButton(QString::fromUtf8(f.label));
        chip->setObjectName(QString("chip_") + f.key);
        chip->setCheckable(true);
        // The key is copied into the closure as a string, and comparing it with selectedFilter_
        // decides which chip is lit.
        connect(chip, &QPushButton::clicked, this, [this, key = std::string(f.key)] { selectFilter(key); });
        ch->addWidget(chip);
        chips_.push_back(chip);
    }
    ch->addStretch();
    chipsScroll->setWidget(chipsRow);
    // Lets the row grow to the full width, where the stretch keeps the chips to the left.
    chipsScroll->setWidgetResizable(true);
    fv->addWidget(chipsScroll);
    root->addWidget(filters);

    // The pages are picked by number in refreshView: 0 loading, 1 empty, 2 list. Adding them in
    // another order would show the wrong one.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());
    auto* emptyBox = new QWidget;
    auto* ev = new QVBoxLayout(emptyBox);
    ev->addStretch();
    auto* inbox = new QLabel;
    inbox->setPixmap(AppTheme::icon("inbox", QColor(AppTheme::hint), 64).pixmap(64, 64));
    ev->addWidget(inbox, 0, Qt::AlignCenter);
    auto* e1 = new QLabel(QString::fromUtf8("Aucune commande trouvée"));
    e1->setObjectName("emptyTitle");
    e1->setStyleSheet("font-size: 16px; font-weight: bold;");
    ev->addWidget(e1, 0, Qt::AlignCenter);
    auto* e2 = new QLabel("Essayez de modifier vos filtres ou votre recherche");
    e2->setObjectName("emptyHint");
    e2->setStyleSheet("color: #8A8A8A;");
    ev->addWidget(e2, 0, Qt::AlignCenter);
    ev->addStretch();
    body_->addWidget(emptyBox);
    list_ = new CardList;
    list_->setObjectName("commandesList");
    // The row is an index into filteredCommandes_, not into the full list.
    connect(list_, &CardList::cardClicked, this, [this](int row) { openCommande(row); });
    auto* listBox = new QWidget;
    listBox->setObjectName("commandesBody");
    listBox->setStyleSheet(QString("#commandesBody { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    auto* lb = new QVBoxLayout(listBox);
    lb->addWidget(list_);
    body_->addWidget(listBox);
    root->addWidget(body_, 1);

    // A hidden screen lets the change pass without loading.
    refreshWatch_ = services_.refresh().listen([this](const int&) {
        // A change elsewhere reloads without the progress display.
        if (isVisible()) loadCommandes(true);
    });
    refreshView();
    loadCommandes();
}

CommandesConsultationScreen::~CommandesConsultationScreen() = default;

// The first function given to start() reads and sorts, touching no widget, and returns a second
// one that puts the result on the screen. A silent load keeps the current list in view while it
// runs.
void CommandesConsultationScreen::loadCommandes(bool silent) {
    if (!silent) {
        isLoading_ = true;
        refreshView();
    }
    // Resolved here, so that the work function needs just this pointer and not the screen's
    // members.
    CommandesService* commandes = &services_.commandesService();
    load_.start(
        [self = this, commandes]() -> std::function<void()> {
            auto all = commandes->getCommandes();
            // Newest first: a goes before b when b is the older. The stable sort leaves orders
            // with the same date as the service returned them.
            std::stable_sort(all.begin(), all.end(),
                             [](const Commande& a, const Commande& b) { return b.dateCreation.isBefore(a.dateCreation); });
            return [self, all = std::move(all)] {
                self->allCommandes_ = all;
                // Cleared on success and on failure alike, otherwise the screen would stay on the
                // loading page.
                self->isLoading_ = false;
                self->applyFilters();
            };
        },
        [self = this](const QString& error) {
            // The orders from an earlier load are kept and come back into view. If the first load
            // fails there are none, so the empty page appears beside the message.
            self->isLoading_ = false;
            self->refreshView();
            showError(self, error);
        });
}

void CommandesConsultationScreen::selectFilter(const std::string& key) {
    selectedFilter_ = key;
    applyFilters();
}

// Goes through the field, whose textChanged signal updates searchText_ and filters. Setting the
// text it already holds does nothing.
void CommandesConsultationScreen::setSearchText(const QString& text) { search_->setText(text); }

// An order must pass both tests, the status and the search. With "livree" chosen and "awa" typed,
// it stays if it is delivered and its reference, client, phone or notes contain "awa" in any case.
void CommandesConsultationScreen::applyFilters() {
    const std::string q = text::toLower(searchText_.toStdString());
    // Left unset for "tous", which lets every status through.
    std::optional<StatutCommande> wanted;
    if (selectedFilter_ != "tous") wanted = enumFromName<StatutCommande>(selectedFilter_);
    // An absent field counts as no match.
    const auto has = [&q](const std::optional<std::string>& field) {
        return field && text::toLower(*field).find(q) != std::string::npos;
    };
    filteredCommandes_.clear();
    for (const auto& c : allCommandes_) {
        if (wanted && c.statut != *wanted) continue;
        if (!q.empty() && text::toLower(c.reference).find(q) == std::string::npos && !has(c.clientNom) &&
            !has(c.clientTelephone) && !has(c.notes))
            continue;
        // Appended in the order of the full list, so the result stays newest first without another
        // sort.
        filteredCommandes_.push_back(c);
    }
    refreshView();
}

// Redraws everything from the current state, so it can be called after any change. It must run
// whenever filteredCommandes_ changes, or the clicked rows would point at other orders.
void CommandesConsultationScreen::refreshView() {
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const bool on = selectedFilter_ == kCcFilters[i].key;
        // A click toggles a checkable button by itself. Setting the state again keeps the active
        // chip lit when it is clicked a second time.
        chips_[i]->setChecked(on);
        chips_[i]->setStyleSheet(on ? QString("background: %1; color: white; border-radius: 14px; padding: 5px 14px;")
                                          .arg(QColor(AppTheme::primary).name())
                                    : "background: #F0F2F5; color: #333333; border-radius: 14px; padding: 5px 14px;");
    }
    // Loading takes precedence, so an empty list isn't announced before the orders have arrived.
    body_->setCurrentIndex(isLoading_ ? 0 : (filteredCommandes_.empty() ? 1 : 2));
    const QColor dark(0x1A, 0x1A, 0x1A), muted(0x6B, 0x6B, 0x6B);
    std::vector<Card> cards;
    for (const auto& c : filteredCommandes_) {
        const CcStatutLook& look = ccLook(c.statut);
        Card card;
        card.lines.push_back({{{ccQs(c.reference), dark, true, 15}},
                              {{QString::fromUtf8(look.label), QColor(look.colour), true, 11, false, false, true,
                                look.icon}}});
        card.lines.push_back({{{cashDayTimeText(c.dateCreation), muted, false, 12}}, {}});
        CardLine client;
        // Reads tableNom without a test, so it may be called only where the table is known to be
        // set. Table "T4" in room "Terrasse" gives "T4 · Terrasse"; without a room it is just
        // "T4".
        const auto table = [&c] {
            QString t = ccQs(*c.tableNom);
            if (c.salleNom) t += QString::fromUtf8(" · ") + ccQs(*c.salleNom);
            return t;
        };
        // A named client comes first, followed by the table if there is one. A table alone stands
        // in for the client, and with neither the card says "Client de passage".
        if (c.clientNom) {
            client.left.push_back({ccQs(*c.clientNom), dark, false, 13, false, false, false, "person"});
            if (c.tableNom) client.left.push_back({table(), muted, false, 13, false, false, false, "table_restaurant"});
        } else if (c.tableNom) {
            client.left.push_back({table(), muted, false, 13, false, false, false, "table_restaurant"});
        } else {
            client.left.push_back({"Client de passage", dark, false, 13, false, false, false, "person"});
        }
        if (c.clientTelephone)
            client.left.push_back({ccQs(*c.clientTelephone), muted, false, 13, false, false, false, "phone"});
        card.lines.push_back(client);
        card.lines.push_back({{{QString::number(c.lignes.size()) + " article(s)", muted}}, {{"Montant total", muted, false, 12}}});
        card.lines.push_back({{{QString::fromUtf8("Entrepôt: ") + ccQs(c.entrepotNom), muted, false, 12}},
                              {{commandeMontantCfa(c), QColor(AppTheme::primary), true, 16}}});
        // The deposit and the payment count share one line, and the notes get their own. Notes
        // that are present but empty enter this block and add nothing.
        if (!c.paiements.empty() || c.acompteVerse > 0 || c.notes) {
            CardLine extra;
            if (c.acompteVerse > 0)
                extra.left.push_back({QString::fromUtf8("Acompte versé ") +
                                          QString::number(static_cast<long long>(std::llround(c.acompteVerse))) + " CFA",
                                      muted});
            if (!c.paiements.empty())
                extra.left.push_back({"Nombre paiements " + QString::number(c.paiements.size()), muted});
            // Skipped when the order has notes alone, which would otherwise leave a blank line.
            if (!extra.left.empty()) card.lines.push_back(extra);
            if (c.notes && !c.notes->empty())
                card.lines.push_back({{{ccQs(*c.notes), QColor(0x8D, 0x6E, 0x00), false, 12, false, true, true,
                                        "sticky_note_2"}},
                                      {}});
        }
        cards.push_back(std::move(card));
    }
    list_->setCards(std::move(cards));
}

void CommandesConsultationScreen::openCommande(int row) {
    // The subscript below doesn't check its range, so a row outside the shown list is dropped
    // here.
    if (row < 0 || row >= int(filteredCommandes_.size())) return;
    // The order's dialog belongs to the counter; without it a tap does nothing.
    if (const auto& open = commandeDetailsOpener()) open(this, filteredCommandes_[std::size_t(row)]);
}

}  // namespace tavrin::ventes
