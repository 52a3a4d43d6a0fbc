/*
 * Works out a client's purchase figures and shows them as cards, shares and a short list of
 * articles. The calculation is a separate function without side effects: it reads the transactions
 * for sums and counts, the sales and invoices for the money paid, and the sale lines for the
 * articles. It takes the transactions as given, so the caller must have consolidated them from the
 * same records beforehand. The tab keeps no figures: each setData computes them again, builds a
 * whole new page and swaps it for the old one.
 */
#include "features/clients/screens/client_detail_statistiques_tab.h"

#include "features/clients/screens/client_detail_facturation_tab.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "features/clients/screens/client_detail_sections.h"

namespace tavrin::clients {

namespace {

QString cdsMontant(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }

// Adds one to the entry of this key, or appends it on first sight, which keeps the order of first
// occurrence. The percentage stays 0 here because the total is needed to work it out.
void cdsCompter(std::vector<ClientDetailStatistiques::Part>& parts, const QString& cle) {
    auto it = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.cle == cle; });
    if (it == parts.end())
        parts.push_back({cle, 1, 0});
    else
        ++it->nombre;
}

// `name` goes on the value label, not on the card, so that a test can look up one figure directly.
QWidget* cdsStatCard(QColor c, const char* icon, const QString& label, const QString& value, const QString& name) {
    auto* card = new QFrame;
    card->setObjectName("statCard");
    card->setStyleSheet("QFrame#statCard { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    auto* tile = new QLabel(AppTheme::iconText(icon), card);
    tile->setFont(AppTheme::iconFont(18));
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QString("background: rgba(%1,%2,%3,30); color: %4; border-radius: 8px; border: none;")
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue())
                            .arg(c.name()));
    v->addWidget(tile);
    auto* l = new QLabel(label, card);
    l->setStyleSheet("color: #8A8A8A; border: none;");
    v->addWidget(l);
    auto* val = new QLabel(value, card);
    val->setObjectName(name);
    val->setFont(AppTheme::textFont(18, QFont::Bold));
    val->setStyleSheet(QString("color: %1; border: none;").arg(c.name()));
    // The Ignored policy keeps a long amount from widening its grid column.
    val->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(val);
    return card;
}

}  // namespace

// The share has one decimal even when it is whole: 1 of 4 gives "1 (25,0%)".
QString clientDetailPartTexte(const ClientDetailStatistiques::Part& p) {
    return QString::number(p.nombre) + " (" + QString::fromStdString(MontantFormat{.decimals = 1}.format(p.pourcentage)) + "%)";
}

// Example: a paid sale of 243, an invoice of 1000, a cancelled sale and a quote give a count of 4,
// a total of 1243 and an average of 621.5, since only two of the four are purchases.
ClientDetailStatistiques clientDetailStatistiques(const ClientDetailData& d) {
    ClientDetailStatistiques s;
    // What was sold only, as the header's "Total achats": a quote, a draft,
    // a proforma or a cancelled record is listed and counted, never summed.
    int achats = 0;
    for (const auto& t : d.transactions) {
        if (t.achat) {
            s.montantTotal += t.montant;
            ++achats;
        }
        cdsCompter(s.parType, QString::fromStdString(t.type));
        cdsCompter(s.parStatut, t.statut);
    }
    s.nombreTotal = static_cast<int>(d.transactions.size());
    // Divides by the purchases, not by all transactions; a client with quotes only gets 0 instead
    // of a division by zero.
    s.moyenne = achats ? s.montantTotal / achats : 0;
    // No zero check is needed: without transactions both lists are empty and the division is never
    // reached. Shares are rounded one by one when shown, so three equal ones read 33,3 and add up
    // to 99,9.
    for (auto* parts : {&s.parType, &s.parStatut})
        for (auto& p : *parts) p.pourcentage = 100.0 * p.nombre / s.nombreTotal;

    // The money the client paid is the invoicing tab's "Payé": part payments
    // count, an invoice need not be settled in full for its money to be in.
    s.montantPaye = clientDetailFacturationChiffres(d.ventes, d.factures).paye;

    std::vector<std::pair<QString, long long>> totaux;
    for (const auto& v : d.ventes)
        for (const auto& l : v.lignes) {
            // Set by any sale line whatever the sale's status, because the article count does not
            // filter out cancelled or draft sales.
            s.aDesLignes = true;
            const QString nom = QString::fromStdString(l.articleNom);
            // Lines are grouped by the exact article name, so two articles with the same name are
            // added together.
            auto it = std::find_if(totaux.begin(), totaux.end(), [&](const auto& e) { return e.first == nom; });
            // Each line is cut to a whole number before it is added: 2.7 and 2.7 give 4, not 5.
            const auto q = static_cast<long long>(std::trunc(l.quantite));
            if (it == totaux.end())
                totaux.emplace_back(nom, q);
            else
                it->second += q;
        }
    // A stable sort leaves articles with equal quantities in the order they were first met. The
    // cut to five has to come after it, or a large quantity met late would be lost.
    std::stable_sort(totaux.begin(), totaux.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (totaux.size() > 5) totaux.resize(5);
    s.articles = std::move(totaux);
    return s;
}

ClientDetailStatistiquesTab::ClientDetailStatistiquesTab(QWidget* parent) : QWidget(parent) {
    setObjectName("statistiquesTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    // Lets the page follow the width of the viewport instead of keeping its own preferred size.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    v->addWidget(scroll_);
    // Filling with empty data gives the scroll area a page from the start; scroll_ must be set
    // before this call.
    setData({}, DeviceType::desktop);
}

// Can be called again at any time. The widgets of the previous page are deleted before it returns,
// so a pointer to one of them must not be kept across a call.
void ClientDetailStatistiquesTab::setData(const ClientDetailData& data, DeviceType device) {
    const auto s = clientDetailStatistiques(data);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(16);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    const int cols = device == DeviceType::mobile ? 2 : 4;
    QWidget* cards[] = {
        cdsStatCard(QColor(0x4C, 0xAF, 0x50), "payments", "Montant total", cdsMontant(s.montantTotal), "montantTotal"),
        cdsStatCard(QColor(0x21, 0x96, 0xF3), "shopping_cart", "Nombre total", QString::number(s.nombreTotal), "nombreTotal"),
        cdsStatCard(QColor(0xFF, 0x98, 0x00), "bar_chart", "Moyenne", cdsMontant(s.moyenne), "moyenne"),
        cdsStatCard(QColor(0x9C, 0x27, 0xB0), "verified", QString::fromUtf8("Montant payé"), cdsMontant(s.montantPaye),
                    "montantPaye")};
    // Cards fill the grid row by row: with two columns, i = 2 lands on row 1, column 0; with four,
    // all stay on row 0.
    for (int i = 0; i < 4; ++i) grid->addWidget(cards[i], i / cols, i % cols);
    v->addLayout(grid);

    QList<QWidget*> types;
    for (const auto& p : s.parType) {
        // Any key other than "vente" and "facture" is labelled and coloured as a quote, so a new
        // transaction kind needs its own case here.
        const bool vente = p.cle == "vente", facture = p.cle == "facture";
        const QColor c = vente ? QColor(0x21, 0x96, 0xF3) : facture ? QColor(0x9C, 0x27, 0xB0) : QColor(0xFF, 0x98, 0x00);
        auto* row = new QWidget;
        row->setObjectName("typeRow");
        auto* rv = new QVBoxLayout(row);
        rv->setContentsMargins(0, 4, 0, 4);
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(vente ? "Ventes" : facture ? "Factures" : "Devis", row));
        h->addStretch(1);
        auto* n = new QLabel(clientDetailPartTexte(p), row);
        n->setObjectName("part");
        n->setStyleSheet(QString("color: %1; font-weight: 600;").arg(c.name()));
        h->addWidget(n);
        rv->addLayout(h);
        auto* bar = new QProgressBar(row);
        // The bar counts in tenths of a percent, which keeps one decimal of the share: 66.67 %
        // becomes 666 of 1000.
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(p.pourcentage * 10));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setStyleSheet(QString("QProgressBar { background: #EEEEEE; border: none; border-radius: 3px; } "
                                   "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                               .arg(c.name()));
        rv->addWidget(bar);
        types << row;
    }
    auto* sectionTypes = clientDetailBuildSection(types, "pie_chart", "Transactions par type", {}, device);
    // Every card has the object name "section", so this property is what tells them apart.
    sectionTypes->setProperty("section", "types");
    v->addWidget(sectionTypes);

    QList<QWidget*> statuts;
    for (const auto& p : s.parStatut) {
        auto* row = new QWidget;
        row->setObjectName("statutRow");
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->addWidget(new QLabel(p.cle, row));
        h->addStretch(1);
        auto* b = new LumoBadge(clientDetailPartTexte(p), {}, row);
        b->setObjectName("part");
        h->addWidget(b);
        statuts << row;
    }
    auto* sectionStatuts = clientDetailBuildSection(statuts, "info", QString::fromUtf8("Répartition par statut"), {}, device);
    sectionStatuts->setProperty("section", "statuts");
    v->addWidget(sectionStatuts);

    // Unlike the two splits above, whose cards appear even with no rows, this card is left out
    // when no sale has a line.
    if (s.aDesLignes) {
        QList<QWidget*> rows;
        for (const auto& [nom, total] : s.articles) {
            auto* row = new QWidget;
            row->setObjectName("articleRow");
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 4, 0, 4);
            auto* l = new QLabel(nom, row);
            // The name gives up width first, so the quantity badge keeps its full size beside a
            // long name.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            h->addWidget(l, 1);
            auto* b = new LumoBadge(QString::number(total) + "x", {.color = QColor(0xFF, 0xA0, 0x00)}, row);
            b->setObjectName("total");
            h->addWidget(b);
            rows << row;
        }
        auto* sa = clientDetailBuildSection(rows, "star", QString::fromUtf8("Articles les plus achetés"), {}, device);
        sa->setProperty("section", "articles");
        v->addWidget(sa);
    }
    // Keeps the cards at the top when the page is shorter than the viewport.
    v->addStretch(1);
    // takeWidget hands the old page back to the caller, who must then delete it. On the first call
    // it returns null, and deleting null does nothing.
    auto* old = scroll_->takeWidget();
    scroll_->setWidget(page);
    delete old;
}

}  // namespace tavrin::clients
