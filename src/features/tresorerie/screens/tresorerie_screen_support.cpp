/*
 * Gives the treasury pages their shared pieces: the signed-in user's rights, texts for amounts and
 * statuses, small widgets, the choice of an account and the frame of the invoice payment pages.
 * Service access goes through TresoScreenServices, which falls back on the process-wide instance
 * for a null pointer. For an invoice page, tresoFacturesPage builds the frame and wires its
 * signals once; tresoMontrerFactures can then refill the list as often as needed. These two share
 * the order of the list stack and the rule that card n stands for invoice n. The caller keeps the
 * invoices.
 */
#include "features/tresorerie/screens/tresorerie_screen_support.h"

#include <QHBoxLayout>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/tresorerie/widgets/tresorerie_page_header.h"
#include "features/tresorerie/widgets/tresorerie_palette.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::tresorerie {

TresorerieService& TresoScreenServices::treso() const {
    return tresorerie ? *tresorerie : TresorerieService::instance();
}
users::UserService& TresoScreenServices::userService() const { return users ? *users : users::UserService::instance(); }

std::string tresoUserId(const TresoScreenServices& s) {
    const auto& u = s.userService().currentUser();
    return u ? u->id : std::string();
}

std::string tresoUserName(const TresoScreenServices& s) {
    const auto& u = s.userService().currentUser();
    return u ? u->fullName() : std::string("Inconnu");
}

// An administrator passes without the feature being looked up; others need it under
// kModuleTresorerie. With nobody signed in the first test fails, so u is not read and the answer
// is no.
bool tresoPeut(const TresoScreenServices& s, const char* feature) {
    const auto& u = s.userService().currentUser();
    return u && (u->isAdmin || u->hasFeaturePermission(kModuleTresorerie, feature));
}

QString tresoMontant(double montant, bool avecDevise) {
    QString t = QString::fromStdString(AppConstants::montantFormat().format(montant));
    if (avecDevise) t += " " + QString::fromStdString(AppConstants::currencySymbol);
    return t;
}

QString tresoJour(const DateTime& t) { return ventes::cashDayText(t); }
QString tresoJourHeure(const DateTime& t) { return ventes::cashDayTimeText(t); }

QString tresoMontantExact(double montant) {
    // Rounding to whole cents first keeps binary noise out of the test below. 46999.97 gives
    // 4699997, remainder 97, so two decimals are shown; 47000.001 gives 4700000, remainder 0, and
    // goes through tresoMontant.
    const double cents = std::round(montant * 100.0);
    if (std::fmod(std::fabs(cents), 100.0) == 0.0) return tresoMontant(montant);
    return QString::fromStdString(MontantFormat{.decimals = 2}.format(cents / 100.0)) + " " +
           QString::fromStdString(AppConstants::currencySymbol);
}

QString tresoTexteSaisie(double montant) {
    // Despite its name, cents holds currency units rounded to two decimals, hence the remainder by
    // 1 on the next line: 12500.4 leaves 0.4, 12500 leaves 0.
    const double cents = roundDecimals(montant, 2);
    const bool entier = std::fmod(std::fabs(cents), 1.0) == 0.0;
    // Grouped and with a decimal comma, as the amount field reads it back.
    QString t = QString::fromStdString(formatInput(cents));
    // Pads to two decimals. A whole amount gets them only when showDecimals is on. Otherwise a
    // comma second from the end means a single decimal: 12 500,4 becomes 12 500,40, while 46
    // 999,97 stays as it is.
    if (entier && AppConstants::showDecimals) t += QStringLiteral(",00");
    else if (!entier && t.indexOf(',') == t.size() - 2) t += '0';
    return t;
}

QString tresoLibelleStatut(facturation::StatutFacture statut) {
    using facturation::StatutFacture;
    // With no default case, a compiler that warns about unhandled enumerators points here when a
    // status is added. A value outside the cases falls through to the empty label.
    switch (statut) {
    case StatutFacture::brouillon: return QStringLiteral("Brouillon");
    case StatutFacture::validee: return QString::fromUtf8("Validée");
    case StatutFacture::envoyee: return QString::fromUtf8("Envoyée");
    case StatutFacture::partiellementPayee: return QString::fromUtf8("Partiellement payée");
    case StatutFacture::payee: return QString::fromUtf8("Payée");
    case StatutFacture::annulee: return QString::fromUtf8("Annulée");
    case StatutFacture::nonRemboursee: return QString::fromUtf8("Non remboursée");
    case StatutFacture::remboursee: return QString::fromUtf8("Remboursée");
    case StatutFacture::partiellementRemboursee: return QString::fromUtf8("Partiellement remboursée");
    }
    return {};
}

QColor tresoCouleurStatut(facturation::StatutFacture statut) {
    using facturation::StatutFacture;
    switch (statut) {
    case StatutFacture::brouillon: return QColor(0x9E, 0x9E, 0x9E);
    case StatutFacture::validee: return QColor(0x21, 0x96, 0xF3);
    case StatutFacture::envoyee: return QColor(0xFF, 0x98, 0x00);
    case StatutFacture::partiellementPayee: return QColor(0xFF, 0xC1, 0x07);
    case StatutFacture::payee: return QColor(0x4C, 0xAF, 0x50);
    case StatutFacture::annulee: return QColor(0xF4, 0x43, 0x36);
    case StatutFacture::nonRemboursee: return QColor(0xE9, 0x1E, 0x63);
    case StatutFacture::remboursee: return QColor(0x9C, 0x27, 0xB0);
    case StatutFacture::partiellementRemboursee: return QColor(0x67, 0x3A, 0xB7);
    }
    // A value outside the cases gets the same grey as a draft. A new status needs its case both
    // here and in tresoLibelleStatut.
    return QColor(0x9E, 0x9E, 0x9E);
}

QString tresoLibelleMode(facturation::ModeReglement mode) {
    using facturation::ModeReglement;
    switch (mode) {
    case ModeReglement::especes: return QString::fromUtf8("Espèces");
    case ModeReglement::carteBancaire: return QStringLiteral("Carte bancaire");
    case ModeReglement::cheque: return QString::fromUtf8("Chèque");
    case ModeReglement::virement: return QStringLiteral("Virement");
    case ModeReglement::mobileMoney: return QStringLiteral("Mobile Money");
    case ModeReglement::avoir: return QStringLiteral("Avoir client");
    case ModeReglement::autre: return QStringLiteral("Autre");
    }
    return {};
}

double tresoRatioPaye(const facturation::Facture& f) {
    const double total = f.totalTTC();
    // The guard avoids dividing by zero or by a negative total. An overpaid invoice goes past 1:
    // 120 paid on 100 gives 1.2, so a caller drawing a bar has to cap it.
    return total > 0 ? f.montantRegle / total : 0.0;
}

QWidget* tresoPanneau(const char* objectName) {
    auto* w = new QWidget;
    w->setObjectName(objectName);
    w->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the border and background on the panel itself; without it they
    // would cascade to its child widgets.
    w->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 12px; border: 1px solid #E0E0E0; }")
                         .arg(objectName));
    return w;
}

QWidget* tresoEtatVide(const char* objectName, const char* icon, const QString& texte, const QString& ligne2) {
    auto* w = new QWidget;
    w->setObjectName(objectName);
    auto* col = new QVBoxLayout(w);
    col->addStretch(1);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(48));
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet("color: #BDBDBD;");
    col->addWidget(i);
    auto* t = new QLabel(texte);
    t->setObjectName("emptyText");
    t->setAlignment(Qt::AlignCenter);
    t->setFont(AppTheme::textFont(15, QFont::Medium));
    t->setStyleSheet("color: #757575;");
    col->addWidget(t);
    if (!ligne2.isEmpty()) {
        auto* l = new QLabel(ligne2);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet("color: #9E9E9E;");
        col->addWidget(l);
    }
    col->addStretch(1);
    return w;
}

QLabel* tresoLabel(const QString& text, int px, QFont::Weight w, const QColor& c) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(px, w));
    // HexArgb writes the alpha along with the colour, so a translucent colour keeps its
    // transparency.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
    return l;
}

QWidget* tresoInfoRow(const char* name, const QString& label, const QString& value, std::optional<QColor> couleur,
                      bool gras) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    h->addWidget(tresoLabel(label, 13, QFont::Normal, QColor(0x75, 0x75, 0x75)));
    h->addStretch(1);
    auto* v = tresoLabel(value, gras ? 15 : 13, gras ? QFont::Bold : QFont::Medium,
                         couleur.value_or(QColor(0x1A, 0x1A, 0x1A)));
    v->setObjectName("value");
    h->addWidget(v);
    return row;
}

std::vector<CompteTresorerie> tresoComptesActifs(TresorerieService& treso, bool CompteTresorerie::*sens) {
    std::vector<CompteTresorerie> comptes;
    // sens points to a bool member, so one loop serves both directions of money: c.*sens reads the
    // flag the caller named.
    for (auto& c : treso.getComptes())
        if (c.estActif && c.*sens) comptes.push_back(std::move(c));
    return comptes;
}

std::optional<std::string> tresoCompteParDefaut(const std::vector<CompteTresorerie>& comptes) {
    // If several accounts are marked default, the first wins. The list may already be filtered, so
    // the default account can be missing from it; the first one left is then used.
    for (const auto& c : comptes)
        if (c.estParDefaut) return c.id;
    if (!comptes.empty()) return comptes.front().id;
    return std::nullopt;
}

// The result holds plain pointers to widgets of the page, so it must not be used once the page is
// gone. The shown vector is not copied: clicks read it later, so it has to outlive the list and
// stay at the same address.
TresoFacturesPage tresoFacturesPage(QWidget* page, const TresoFacturesPageLook& look,
                                    std::function<void(const QString&)> onSearch,
                                    const std::vector<facturation::Facture>* shown,
                                    std::function<void(const facturation::Facture&)> onSelect) {
    TresoFacturesPage out;
    page->setObjectName(look.objectName);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("#%1 { background: #F5F6F8; }").arg(look.objectName));
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QWidget* header = buildTresoreriePageHeader(page, look.icon, QString(), look.title);
    out.subtitle = header->findChild<QLabel*>("headerSubtitle");
    root->addWidget(header);

    out.body = new QStackedWidget;
    out.body->setObjectName("body");
    // Added first, the loading page is index 0 and the one displayed at the start; the content
    // becomes index 1. Switching to it is left to the caller.
    out.body->addWidget(loadingPage(true));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 12, 16, 16);
    row->setSpacing(16);

    QWidget* left = tresoPanneau("facturesSection");
    auto* lcol = new QVBoxLayout(left);
    lcol->setContentsMargins(14, 14, 14, 14);
    out.search = new QLineEdit;
    out.search->setObjectName("searchController");
    out.search->setPlaceholderText(look.searchHint);
    out.search->addAction(AppTheme::icon("search", QColor(0x75, 0x75, 0x75), 18), QLineEdit::LeadingPosition);
    if (look.clearButton) out.search->setClearButtonEnabled(true);
    // The page is the context object, so the connection ends with it. textChanged also fires when
    // code sets the text, not only on typing.
    QObject::connect(out.search, &QLineEdit::textChanged, page, std::move(onSearch));
    lcol->addWidget(out.search);
    out.strip = tresoLabel({}, 12, QFont::Medium, look.accent);
    out.strip->setObjectName("pendingStrip");
    out.strip->setStyleSheet(look.stripStyle);
    lcol->addWidget(out.strip);
    out.listArea = new QStackedWidget;
    out.listArea->addWidget(tresoEtatVide("facturesEmpty", "check_circle", look.emptyText));
    out.list = new ventes::CardList;
    out.list->setObjectName("facturesList");
    QObject::connect(out.list, &ventes::CardList::cardClicked, page, [shown, onSelect = std::move(onSelect)](int r) {
        // The row is checked against the vector as it is at the click, which may have changed
        // since the cards were built. onSelect gets a reference into that vector, valid only until
        // it is refilled.
        if (r >= 0 && std::size_t(r) < shown->size()) onSelect((*shown)[std::size_t(r)]);
    });
    out.listArea->addWidget(out.list);
    lcol->addWidget(out.listArea, 1);
    row->addWidget(left, 1);

    out.side = tresoPanneau(look.sideName);
    out.side->setFixedWidth(420);
    row->addWidget(out.side);

    out.body->addWidget(content);
    root->addWidget(out.body, 1);
    return out;
}

void tresoMontrerFactures(const TresoFacturesPage& page, const std::vector<facturation::Facture>& factures,
                          const std::optional<facturation::Facture>& selected,
                          const std::function<ventes::Card(const facturation::Facture&, bool)>& carte) {
    std::vector<ventes::Card> cards;
    cards.reserve(factures.size());
    // Cards follow the order of factures, so it must match the vector given to tresoFacturesPage
    // for a click to reach the right invoice. The selection is matched by id, so it survives a
    // reload that made new copies.
    for (const auto& f : factures) cards.push_back(carte(f, selected && selected->id == f.id));
    page.list->setCards(std::move(cards));
    page.listArea->setCurrentIndex(factures.empty() ? 0 : 1);
}

}  // namespace tavrin::tresorerie
