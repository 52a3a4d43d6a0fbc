/*
 * Closes a cashier's session: it loads the open session with its sales, shows a journal of them
 * beside the entry of counted cash and bank deposit, and sends the closing to the till service.
 * Reads and the closing run on a worker and hand back a function that updates the page on the main
 * thread. A load ends in apply(), which picks the page to show and then redraws the journal and
 * the entry section, as each edit of the two amounts does. A closing whose answer was lost stays
 * in clotureEnAttente_, which reloads respect and the next press sends again under the same key.
 * Journal rows are built by a free function from plain inputs, so the page and other callers get
 * the same rows.
 */
#include "features/ventes/screens/fermeture_caisse_screen.h"

#include "core/repository/lan_operation_key.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <iostream>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/amount_validator.h"
#include "core/widgets/number_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/services/encaissements_session.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/journal_caisse_pdf_service.h"
#include "platform/number_format.h"
#include "platform/pdf/pdf_codes.h"
#include "platform/text.h"

namespace tavrin::ventes {

namespace {

// Opaque ARGB values. This first one also colours the check mark of the closing summary.
constexpr QRgb kEcartNone = 0xFF0F7B0F;
constexpr QRgb kEcartExcess = 0xFFD83B01;
constexpr QRgb kEcartShortage = 0xFFC42B1C;

// The discount is taken off here, and the journal, its QR code and the entry summary all use this
// function, so the three show the same turnover.
double fermetureSaleTotal(const Vente& v) { return v.sousTotal() - v.remiseMontant(); }
QString fermetureQs(const std::string& s) { return QString::fromStdString(s); }

// The sales a closing counts: the cashier's since the opening, as the cash
// state lists them (no draft, no parked cart, no cancelled sale).
bool fermetureCountsSale(const Vente& v, const SessionCaisse& s) {
    // These states are ruled out before the date and the cashier are looked at, so a parked cart
    // stays out even when it belongs to the cashier.
    if (v.statut == StatutVente::annulee || v.statut == StatutVente::brouillon || v.enParking) return false;
    // The bound is strict and one second early, so a sale stamped at the very moment of opening
    // counts. With an opening at 08:00:00, a sale at 08:00:00 passes and one at 07:59:59 does not.
    if (!v.date.isAfter(s.dateOuverture.subtract(Duration(std::chrono::seconds(1))))) return false;
    // Either link to the cashier is enough: a sale he created counts even when somebody else
    // validated it. validatedBy may be empty, hence the comparison with an optional.
    return v.validatedBy == std::optional(s.caissierId) || v.createdBy == s.caissierId;
}

// Running totals for one name, both starting at zero.
struct FermetureStat {
    double quantite = 0;
    double montant = 0;
};

// Insertion-ordered accumulation, as the journal lists names in the order met.
struct FermetureStats {
    // A plain list searched from the start, since a map would sort the names and lose the order in
    // which they were met.
    std::vector<std::pair<std::string, FermetureStat>> items;
    // Returns the entry for the key, adding it at zero when it is new. The reference is good until
    // the next call that adds a name, because the vector may then move its items.
    FermetureStat& at(const std::string& key) {
        for (auto& [k, v] : items)
            if (k == key) return v;
        items.emplace_back(key, FermetureStat{});
        return items.back().second;
    }
};

// Draws the code as black squares on white. A text that gives no matrix leaves a blank white
// square, so the caller needs no special case.
QPixmap fermetureQrPixmap(const std::string& text, int size) {
    const auto m = pdf::qrMatrix(text);
    QPixmap pm(size, size);
    pm.fill(Qt::white);
    if (m.size == 0) return pm;
    QPainter p(&pm);
    // The two extra cells leave a margin of one cell on each side. A 21-cell code in 64 pixels has
    // cells of 64 / 23, about 2.8 pixels, which is why the rectangles use fractions.
    const double cell = double(size) / (m.size + 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int r = 0; r < m.size; ++r)
        for (int c = 0; c < m.size; ++c)
            if (m.dark(r, c)) p.drawRect(QRectF((c + 1) * cell, (r + 1) * cell, cell, cell));
    return pm;
}

// The label has no parent yet; the layout that receives it gives it one, and with it an owner.
QLabel* fermetureBand(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setMargin(10);
    return l;
}

}  // namespace

// One decimal where the quantity has some (2,5), none on a whole one (3).
QString fmtQte(double q) { return QString::fromStdString(formatInput(q, 1)); }

// Less than 0.01 either way counts as balanced, which absorbs rounding in sums of doubles. So
// 0.005 gets the balanced colour, 500 the excess colour and -500 the shortage colour.
QColor ecartColor(double ecart) {
    if (std::fabs(ecart) < 0.01) return QColor::fromRgba(kEcartNone);
    return QColor::fromRgba(ecart >= 0 ? kEcartExcess : kEcartShortage);
}

// A plus is put in front of zero and of positive amounts; for a negative one the sign is left to
// cashMoney.
QString signedMoney(double ecart) { return (ecart >= 0 ? QStringLiteral("+") : QString()) + cashMoney(ecart); }

// Works from its inputs alone and touches no widget. One pass over the sales gathers the totals by
// article, client and payer; the rows are then written in the order of the printed journal. The
// sales must come sorted by date, since the ticket range is read from the first and the last.
std::vector<JournalRow> buildJournalRows(const JournalInputs& in) {
    using K = JournalRow::Kind;
    const SessionCaisse& s = in.session;
    const auto& ventes = in.ventes;
    const std::size_t n = ventes.size();
    double ca = 0, q = 0;
    FermetureStats articles, clients;
    std::vector<std::pair<std::string, double>> tiers;
    int tiersCount = 0;
    for (const auto& v : ventes) {
        const double total = fermetureSaleTotal(v);
        ca += total;
        double qv = 0;
        for (const auto& l : v.lignes) {
            qv += l.quantite;
            // Grouped by name and not by id, so two articles with the same name share one row.
            auto& a = articles.at(l.articleNom);
            a.quantite += l.quantite;
            a.montant += l.montantHT();
        }
        q += qv;
        // Split by what the payments recorded, as every other figure of the sale.
        const double couvert = v.partTiersPayant();
        // Sales without a client name fall into one common entry. The client's amount leaves out
        // the payer's part: of a sale of 10 000 with 8 000 covered, 2 000 goes here and 8 000 to
        // the payer below.
        auto& c = clients.at(v.clientNom.value_or("Client de passage"));
        c.quantite += qv;
        c.montant += total - couvert;
        if (couvert > 0) {
            // Counts covered sales, not payers: three sales shared by two payers give "x 3" over
            // two rows.
            ++tiersCount;
            std::string name;
            // The payer's stored name is used when its id is known. Without an id, or with one not
            // in the map, the row takes the client's name, and a generic label when there is none.
            if (auto it = v.tiersPayantId ? in.tiersNoms.find(*v.tiersPayantId) : in.tiersNoms.end();
                it != in.tiersNoms.end())
                name = it->second;
            else
                name = v.clientNom.value_or("Tiers payant inconnu");
            bool found = false;
            // Payers sharing the same name are added into one row, in the order met.
            for (auto& [k, amount] : tiers)
                if (k == name) {
                    amount += couvert;
                    found = true;
                }
            if (!found) tiers.emplace_back(name, couvert);
        }
    }
    // Formatted once and reused in the headings, so the same turnover text stands throughout the
    // journal.
    const QString caText = cashMoney(ca);
    const QString nText = QString::number(n);
    const QString dash = QStringLiteral("-");
    // The journal follows the count as typed; a text not read yet counts nothing.
    const double fond = readTypedNumber(in.fondText.toStdString(), NumberField::money()).value.value_or(0);
    const double verse = readTypedNumber(in.verseText.toStdString(), NumberField::money()).value.value_or(0);
    // Counted cash less what the drawer should hold. With a float of 25 000 and 10 000 of cash
    // sales, a count of 34 500 gives -500. FermetureCaisseScreen::ecart() uses the same formula
    // and must change with it.
    const double ecart = fond - (s.fondCaisseInitial + s.totalEspeces);

    std::vector<JournalRow> rows;
    rows.push_back({K::section, "CHIFFRE D'AFFAIRES TTC", "(x " + nText + ")", caText});
    rows.push_back({K::row, "Chiffre d'affaires TTC", "(x " + nText + ")", caText});
    QString range = dash;
    // One sale shows its reference alone, several show the first and the last in brackets, and
    // none leaves the dash.
    if (n == 1) range = fermetureQs(ventes.front().reference);
    else if (n > 1) range = "(" + fermetureQs(ventes.front().reference) + " - " + fermetureQs(ventes.back().reference) + ")";
    // The average is worked out only when there is a sale, which keeps the division away from
    // zero.
    rows.push_back({K::row, nText + " Ticket" + (n >= 2 ? "s" : "") + " " + range, "+0%",
                    n == 0 ? dash : fermetureQs(MontantFormat{.decimals = 0}.format(ca / double(n))) + " en moy."});
    // The plural follows the quantity and not the number of lines: 1.5 is already written as
    // plural, while 1 and 0 are singular.
    rows.push_back({K::row,
                    fmtQte(q) + " article" + (q > 1 ? "s" : "") + " vendu" + (q > 1 ? "s" : ""), "+0%",
                    q > 0 && n > 0 ? fmtQte(q / double(n)) + " en moy." : dash});
    rows.push_back({K::section, QString::fromUtf8("MOUVEMENTS & SOLDES"), "", caText});
    rows.push_back({K::row, QString::fromUtf8("Report à nouveau"), dash, cashMoney(s.fondCaisseInitial)});
    // A mode whose number of sales is absent or zero shows a dash in the middle column, but its
    // amount is still listed.
    for (const auto& e : encaissementsParMode(s, ventes))
        rows.push_back({K::row, fermetureQs("Encaissement " + e.libelle),
                        e.nombreVentes.value_or(0) ? "x " + QString::number(*e.nombreVentes) : dash,
                        cashMoney(e.montant)});
    // Cash the sales do not account for gets a row of its own, and none when it is exactly zero.
    // The entry section makes the same test, so the two views show it together.
    if (const double hors = especesHorsVentes(s, ventes); hors != 0)
        rows.push_back({K::row, QString::fromUtf8(kLibelleEspecesHorsVentes), dash, cashMoney(hors)});
    rows.push_back({K::row, QString::fromUtf8("Dépenses effectuées"), dash, QString::fromUtf8("Néant")});
    rows.push_back({K::gap, {}, {}, {}});
    rows.push_back({K::bold, "CLOTURE DE CAISSE", "", fermetureQs(s.reference)});
    rows.push_back({K::row, QString::fromUtf8("Solde en Espèces (Théorique)"), dash,
                    cashMoney(s.fondCaisseInitial + s.totalEspeces)});
    // Decided on the text and not on the value: a typed 0 is a real count of an empty drawer,
    // whereas an empty field means nothing was counted yet and gives dashes below.
    const bool counted = !in.fondText.isEmpty();
    rows.push_back({K::row, QString::fromUtf8("Solde en Espèces (Réel)"), dash, counted ? cashMoney(fond) : dash});
    if (counted) {
        // Beyond 0.01 the row is a highlighted one with the signed amount in brackets; otherwise
        // it is an ordinary row showing a bare zero.
        const bool variance = std::fabs(ecart) > 0.01;
        QString label = QString::fromUtf8("AUCUN ÉCART");
        if (ecart < -0.01) label = QString::fromUtf8("ÉCART NÉGATIF CONSTATÉ");
        else if (ecart > 0.01) label = QString::fromUtf8("ÉCART POSITIF CONSTATÉ");
        rows.push_back({variance ? K::variance : K::row, label, dash,
                        variance ? "(" + signedMoney(ecart) + ")" : "0 " + fermetureQs(AppConstants::currencySymbol),
                        ecartColor(ecart)});
    }
    // An empty or zero deposit is shown as a dash.
    rows.push_back({K::row, "Transfert en Banque", dash,
                    !in.verseText.isEmpty() && verse > 0 ? cashMoney(verse) : dash});
    // What stays in the drawer: 35 000 counted less 30 000 deposited gives 5 000. A deposit larger
    // than the count gives a dash and not a negative amount.
    rows.push_back({K::row, "A reporter", dash, counted && fond - verse >= 0 ? cashMoney(fond - verse) : dash});
    rows.push_back({K::gap, {}, {}, {}});
    rows.push_back({K::row, "Ouverture " + cashDayText(s.dateOuverture), cashTimeSecondsText(s.dateOuverture),
                    fermetureQs(s.caissierNom)});
    // The total quantity, shared by the article, client and cashier headings.
    const QString qText = "x " + fmtQte(q) + " ";
    if (!articles.items.empty()) {
        rows.push_back({K::section, "ARTICLES (" + QString::number(articles.items.size()) + ")", qText, caText});
        for (const auto& [name, st] : articles.items)
            rows.push_back({K::row, fermetureQs(name), "x " + fmtQte(st.quantite) + " art.", cashMoney(st.montant)});
    }
    if (!clients.items.empty()) {
        rows.push_back({K::section, "CLIENTS", qText, caText});
        for (const auto& [name, st] : clients.items)
            rows.push_back({K::row, fermetureQs(name), "x " + fmtQte(st.quantite), cashMoney(st.montant)});
    }
    if (!tiers.empty()) {
        // Summed again from the rows listed, so the heading matches the lines under it.
        double totalTiers = 0;
        for (const auto& t : tiers) totalTiers += t.second;
        rows.push_back({K::section, "TIERS PAYANTS", "x " + QString::number(tiersCount) + " ", cashMoney(totalTiers)});
        for (const auto& [name, amount] : tiers) rows.push_back({K::row, fermetureQs(name), "", cashMoney(amount)});
    }
    // A session belongs to one cashier, so this part is fixed at one name carrying the whole
    // quantity and turnover.
    rows.push_back({K::section, "PRESTATIONS PAR AGENT", "", ""});
    rows.push_back({K::bold, "CAISSIERS (1)", "", ""});
    rows.push_back({K::row, "-" + fermetureQs(s.caissierNom), qText, caText});
    rows.push_back({K::bold, "TOTAL CAISSIERS :", qText, caText});
    return rows;
}

// Builds the widgets first and loads last. The stacked pages are told apart by position: 0 is
// loading, 1 is "no open session", 2 is the closing form. loadSession() and apply() rely on these
// numbers, so a page inserted between them would shift what is shown.
FermetureCaisseScreen::FermetureCaisseScreen(CashScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("FermetureCaisseScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* h = addColouredBand(root, "fermetureHeader", QColor(AppTheme::primary), QMargins(12, 10, 12, 10));
    auto* back = bandIconButton("backButton", "arrow_back", Qt::white, "Retour");
    // Leaving without a result reports that nothing was closed.
    connect(back, &QPushButton::clicked, this, [this] { leave(std::nullopt); });
    h->addWidget(back);
    auto* title = new QLabel(QString::fromUtf8("Clôture de caisse"));
    title->setStyleSheet("font-size: 18px; font-weight: bold;");
    h->addWidget(title);
    h->addStretch();
    printButton_ = bandIconButton("printJournal", "print", Qt::white, "Imprimer le journal");
    connect(printButton_, &QPushButton::clicked, this, [this] { printJournal(); });
    h->addWidget(printButton_);

    // Stays hidden until a print fails. It then offers to save the journal as a PDF, and remains
    // until dismissed or used.
    printErrorBar_ = new QFrame;
    printErrorBar_->setObjectName("printErrorBar");
    printErrorBar_->setStyleSheet("#printErrorBar { background: #C42B1C; } #printErrorBar QLabel { color: white; }"
                                  "#printErrorBar QPushButton { background: transparent; border: none; color: white; font-weight: bold; }");
    auto* eb = new QHBoxLayout(printErrorBar_);
    eb->setContentsMargins(16, 8, 12, 8);
    printErrorText_ = new QLabel;
    printErrorText_->setObjectName("printErrorText");
    eb->addWidget(printErrorText_, 1);
    auto* savePdf = new QPushButton("Enregistrer PDF");
    savePdf->setObjectName("savePdfAction");
    connect(savePdf, &QPushButton::clicked, this, [this] {
        // Hidden before the save starts, so the old print error does not stay on screen beside the
        // outcome of the save.
        printErrorBar_->hide();
        savePdfFallback();
    });
    eb->addWidget(savePdf);
    auto* dismiss = new QPushButton(QString::fromUtf8("✕"));
    dismiss->setObjectName("dismissPrintError");
    connect(dismiss, &QPushButton::clicked, printErrorBar_, &QWidget::hide);
    eb->addWidget(dismiss);
    printErrorBar_->hide();
    root->addWidget(printErrorBar_);

    pages_ = new QStackedWidget;
    pages_->setObjectName("pages");
    // Position 0, shown while a load that is not silent runs.
    pages_->addWidget(loadingPage(true));

    auto* none = new QWidget;
    auto* nv = new QVBoxLayout(none);
    nv->addStretch();
    auto* warn = new QLabel;
    warn->setPixmap(AppTheme::icon("warning", QColor::fromRgba(AppTheme::warning), 64).pixmap(64, 64));
    nv->addWidget(warn, 0, Qt::AlignCenter);
    auto* noneText = new QLabel("Aucune caisse ouverte");
    noneText->setObjectName("noSession");
    noneText->setStyleSheet("font-size: 18px; font-weight: 600;");
    nv->addWidget(noneText, 0, Qt::AlignCenter);
    auto* retour = new QPushButton("Retour");
    retour->setObjectName("retourButton");
    connect(retour, &QPushButton::clicked, this, [this] { leave(std::nullopt); });
    nv->addWidget(retour, 0, Qt::AlignCenter);
    nv->addStretch();
    // Position 1, used when there is no session or when it is no longer open.
    pages_->addWidget(none);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QWidget;
    outer->setObjectName("fermetureBody");
    outer->setStyleSheet(QString("#fermetureBody { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    auto* centre = new QHBoxLayout(outer);
    // The column keeps its full height and the page scrolls.
    centre->setSizeConstraint(QLayout::SetMinimumSize);
    auto* column = new QWidget;
    column->setMaximumWidth(760);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(14);
    centre->addStretch();
    centre->addWidget(column, 1);
    centre->addStretch();
    scroll->setWidget(outer);
    // Position 2, the form itself.
    pages_->addWidget(scroll);
    root->addWidget(pages_, 1);

    // Journal table.
    auto* journal = new QFrame;
    journal->setObjectName("journalTable");
    journal->setStyleSheet("#journalTable { background: white; border: 1px solid #D0D0D0; border-radius: 6px; }");
    auto* jv = new QVBoxLayout(journal);
    auto* jh = new QHBoxLayout;
    journalTitle_ = new QLabel;
    journalTitle_->setObjectName("journalTitle");
    journalTitle_->setStyleSheet("font-size: 15px; font-weight: bold;");
    jh->addWidget(journalTitle_, 1);
    journalQr_ = new QLabel;
    journalQr_->setObjectName("journalQr");
    journalQr_->setFixedSize(64, 64);
    jh->addWidget(journalQr_);
    jv->addLayout(jh);
    // Holds the grid that refreshJournal() empties and fills again; the title and the code above
    // it are kept and merely updated.
    journalBody_ = new QWidget;
    journalGrid_ = new QGridLayout(journalBody_);
    journalGrid_->setContentsMargins(0, 0, 0, 0);
    journalGrid_->setHorizontalSpacing(6);
    journalGrid_->setVerticalSpacing(0);
    journalGrid_->setColumnStretch(0, 1);
    journalGrid_->setColumnMinimumWidth(1, 100);
    journalGrid_->setColumnMinimumWidth(2, 100);
    jv->addWidget(journalBody_);
    col->addWidget(journal);

    // Entry section.
    auto* entry = new QFrame;
    entry->setObjectName("saisieCloture");
    entry->setStyleSheet("#saisieCloture { background: white; border-radius: 8px; }");
    auto* ev = new QVBoxLayout(entry);
    auto* et = new QHBoxLayout;
    auto* calc = new QLabel;
    calc->setPixmap(AppTheme::icon("calculate", QColor(AppTheme::primary), 22).pixmap(22, 22));
    et->addWidget(calc);
    auto* etl = new QLabel(QString::fromUtf8("Saisie de clôture"));
    etl->setStyleSheet("font-size: 16px; font-weight: bold;");
    et->addWidget(etl);
    et->addStretch();
    ev->addLayout(et);
    summary_ = new QLabel;
    summary_->setObjectName("entrySummary");
    // Set outright, because refreshEntry() writes the summary as an HTML table.
    summary_->setTextFormat(Qt::RichText);
    summary_->setStyleSheet("background: #F7F9FC; border: 1px solid #DDE3EA; border-radius: 6px; padding: 10px;");
    ev->addWidget(summary_);
    ev->addWidget(new QLabel(QString::fromUtf8("Montant compté (espèces)")));
    auto* fondRow = new QHBoxLayout;
    // The count is required, so leaving it empty is an error at closing, whereas the deposit field
    // further down has no such rule.
    fondController_ = new NumberField(NumberField::money());
    fondController_->setRequired(QString::fromUtf8("Veuillez compter les espèces"));
    fondController_->setObjectName("fondController");
    fondController_->setPlaceholderText("0,00");
    fondController_->setAlignment(Qt::AlignCenter);
    fondController_->setStyleSheet("font-size: 22px; font-weight: bold; padding: 6px;");
    fondRow->addWidget(fondController_, 1);
    auto* fondSuffix = new QLabel(fermetureQs(AppConstants::currencySymbol));
    fondSuffix->setObjectName("fondSuffix");
    fondRow->addWidget(fondSuffix);
    ev->addLayout(fondRow);
    fondError_ = new QLabel;
    fondError_->setObjectName("fondError");
    fondError_->setStyleSheet("color: #C42B1C;");
    fondError_->hide();
    ev->addWidget(fondError_);
    fondController_->setMessageLabel(fondError_);

    // Groups what makes sense once cash has been counted, so that refreshEntry() can show or hide
    // it in one call.
    afterFond_ = new QWidget;
    auto* av = new QVBoxLayout(afterFond_);
    av->setContentsMargins(0, 0, 0, 0);
    ecartBand_ = fermetureBand("ecartBand");
    av->addWidget(ecartBand_);
    av->addWidget(new QLabel("Compte de versement"));
    compteVersement_ = new QComboBox;
    compteVersement_->setObjectName("compteVersement");
    // The activated signal comes from the user's choice and not from changes made in code, so
    // refilling the list in apply() is not taken for a choice of the cashier.
    connect(compteVersement_, &QComboBox::activated, this, [this](int i) {
        compteVersementId_ = compteVersement_->itemData(i).toString().toStdString();
    });
    av->addWidget(compteVersement_);
    compteError_ = new QLabel;
    compteError_->setObjectName("compteError");
    compteError_->setStyleSheet("color: #C42B1C;");
    compteError_->hide();
    av->addWidget(compteError_);
    av->addWidget(new QLabel(QString::fromUtf8("Montant à verser (Banque)")));
    auto* verseRow = new QHBoxLayout;
    montantVerseController_ = new NumberField(NumberField::money());
    montantVerseController_->setObjectName("montantVerseController");
    montantVerseController_->setPlaceholderText("0,00");
    verseRow->addWidget(montantVerseController_, 1);
    verseRow->addWidget(new QLabel(fermetureQs(AppConstants::currencySymbol)));
    av->addLayout(verseRow);
    montantVerseError_ = new QLabel;
    montantVerseError_->setObjectName("montantVerseError");
    montantVerseError_->setStyleSheet("color: #C42B1C;");
    montantVerseError_->hide();
    av->addWidget(montantVerseError_);
    montantVerseController_->setMessageLabel(montantVerseError_);
    reportBand_ = fermetureBand("reportBand");
    reportBand_->setStyleSheet("background: #E8F5E9; color: #1B5E20; border-radius: 6px;");
    av->addWidget(reportBand_);
    ev->addWidget(afterFond_);
    col->addWidget(entry);

    col->addWidget(new QLabel(QString::fromUtf8("Note de clôture (optionnel)")));
    noteController_ = new QPlainTextEdit;
    noteController_->setObjectName("noteController");
    noteController_->setPlaceholderText("Observations...");
    noteController_->setFixedHeight(56);
    col->addWidget(noteController_);

    cloturerButton_ = new QPushButton(QString::fromUtf8("Clôturer la caisse"));
    cloturerButton_->setObjectName("cloturerButton");
    cloturerButton_->setIcon(AppTheme::icon("lock", Qt::white, 20));
    cloturerButton_->setMinimumHeight(46);
    cloturerButton_->setStyleSheet(
        "QPushButton { background: #C42B1C; color: white; font-size: 15px; font-weight: bold; border-radius: 8px; }"
        "QPushButton:disabled { background: #E8A29B; }");
    connect(cloturerButton_, &QPushButton::clicked, this, [this] { cloturerCaisse(); });
    col->addWidget(cloturerButton_);
    col->addStretch();

    // Either amount changes both the journal and the entry section, so both are redrawn as the
    // text is typed.
    for (auto* edit : {fondController_, montantVerseController_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            refreshJournal();
            refreshEntry();
        });

    keepFormFromWheel(this);

    // Listened to once the widgets exist, since a refresh may redraw them. The handler runs on
    // this object, and refreshWatch_ holds the subscription for it.
    refreshWatch_ = services_.refresh().listen([this](const int&) { onDataRefresh(); });
    pages_->setCurrentIndex(0);
    loadSession();
}

FermetureCaisseScreen::~FermetureCaisseScreen() = default;

// An empty field reads as 0 here, so code that must tell "nothing typed" from zero looks at the
// field's text instead.
double FermetureCaisseScreen::fondSaisi() const { return fondController_->valueOr(0); }
double FermetureCaisseScreen::montantVerse() const { return montantVerseController_->valueOr(0); }
// Zero without a session. Before anything is counted it is minus the expected cash, which is why
// refreshEntry() keeps the band hidden until then.
double FermetureCaisseScreen::ecart() const {
    if (!session_) return 0;
    return fondSaisi() - (session_->fondCaisseInitial + session_->totalEspeces);
}

// Passes the raw texts of both fields, which lets the journal tell an empty count from a typed 0.
JournalInputs FermetureCaisseScreen::inputs() const {
    return {session_.value_or(SessionCaisse{}), ventes_, tiersPayantNoms_, fondController_->text(),
            montantVerseController_->text()};
}

// The rows as the page draws them at this moment, and an empty list when there is no session.
std::vector<JournalRow> FermetureCaisseScreen::journalRows() const {
    if (!session_) return {};
    return buildJournalRows(inputs());
}

// Refreshes caused by changes elsewhere. A hidden page only notes that it is out of date, so
// several changes while it is hidden cost one reload.
void FermetureCaisseScreen::onDataRefresh() {
    if (!isVisible()) {
        // Reloaded once the page shows again.
        staleWhileHidden_ = true;
        return;
    }
    loadSession(true);
}

void FermetureCaisseScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (staleWhileHidden_) {
        // Cleared before the reload starts, so a change noted later sets it again and is not lost.
        staleWhileHidden_ = false;
        loadSession(true);
    }
}

// Reads everything on the worker into a Loaded record, then returns a function that copies it to
// the page on the main thread. A silent load leaves the current page on screen, so a cashier who
// is typing does not see the form replaced by the loading page.
void FermetureCaisseScreen::loadSession(bool silent) {
    if (!silent) {
        isLoading_ = true;
        pages_->setCurrentIndex(0);
    }
    // Nobody logged in closes nothing: never "any open session".
    const auto user = services_.userService().currentUser();
    // The id is copied here, before the worker starts, so the worker does not ask the user service
    // who is logged in.
    const std::optional<std::string> caissierId = user ? std::optional(user->id) : std::nullopt;
    // The worker gets these pointers rather than reaching through the page, so the services must
    // outlive a load that is still running.
    IsarDatabaseService* db = &services_.db();
    tresorerie::TresorerieService* treso = &services_.tresorerieService();
    // Shared between the worker, which fills it, and the function it returns, which reads it once
    // the worker is done.
    struct Loaded {
        std::optional<SessionCaisse> session;
        std::vector<tresorerie::CompteTresorerie> comptes;
        std::map<std::string, std::string> tiers;
        std::vector<Vente> ventes;
        // Tells "read, and there is no open session" from "could not be read": both leave session
        // empty, but the second must not wipe the session on the page.
        bool sessionRead = false;
    };
    load_.start(
        // The result is applied on the main thread, and only while this page exists.
        [self = this, db, treso, caissierId]() -> std::function<void()> {
            auto loaded = std::make_shared<Loaded>();
            try {
                if (caissierId) loaded->session = db->getSessionCaisseOuverteParCaissier(*caissierId);
                // Also set when nobody is logged in. The empty session then replaces the old one,
                // and the page says that no till is open.
                loaded->sessionRead = true;
                loaded->comptes = treso->getComptes();
                // A shop without accounts gets the default one, and the list is read again to
                // include it. A failure here is logged and the load goes on without accounts, so
                // the session can still be shown.
                if (loaded->comptes.empty()) {
                    try {
                        treso->creerCompteDefaut();
                        loaded->comptes = treso->getComptes();
                    } catch (const std::exception& e) {
                        std::cerr << "Erreur création compte caisse par défaut: " << e.what() << "\n";
                    }
                }
                for (const auto& t : db->getTiersPayants()) loaded->tiers[t.id] = t.nom;
                if (loaded->session) {
                    const SessionCaisse& s = *loaded->session;
                    // The lower bound matches the one-second margin of fermetureCountsSale(). The
                    // upper one is simply far away, as an open session has no end yet.
                    auto all = db->getVentesByDateRange(s.dateOuverture.subtract(Duration(std::chrono::seconds(1))),
                                                        DateTime::utc(9999, 12, 31));
                    for (auto& v : all)
                        if (fermetureCountsSale(v, s)) loaded->ventes.push_back(std::move(v));
                    // The journal reads its ticket range from the first and last sale, so the
                    // order matters. Sales with equal dates keep the order in which they were
                    // read.
                    std::stable_sort(loaded->ventes.begin(), loaded->ventes.end(),
                                     [](const Vente& a, const Vente& b) { return a.date.isBefore(b.date); });
                }
            } catch (const std::exception&) {
                // A failed read ends the load with what was read so far.
            }
            return [self, loaded] {
                // A press whose outcome is unknown keeps the session it closes
                // on the page: the server may have closed it already, and the
                // next press must send that closing again.
                const auto& enAttente = self->clotureEnAttente_;
                // True while a closing is pending and the load did not bring that same session. If
                // the server has already closed it, the load finds no open session, and the page
                // keeps the old one with its sales. If it is still open, the fresh copy is taken.
                const bool garde = enAttente && !(loaded->session && loaded->session->id == enAttente->session.id);
                // A failed read leaves the session as it was, and so does a pending closing.
                if (loaded->sessionRead && !garde) self->session_ = loaded->session;
                // The account and payer lists are replaced even when the session is kept, as they
                // are not part of what the pending closing holds.
                self->comptes_ = loaded->comptes;
                self->tiersPayantNoms_ = loaded->tiers;
                if (!garde) self->ventes_ = loaded->ventes;
                self->apply();
            };
        },
        [this](const QString&) {
            // A load that fails outright still leaves the loading page: apply() shows whatever the
            // page already holds.
            isLoading_ = false;
            apply();
        });
}

// Brings the widgets in line with the fields after a load: the deposit account first, then the
// page to show, then the journal and the entry section if a session is open.
void FermetureCaisseScreen::apply() {
    isLoading_ = false;
    // The cashier's choice stands while its account is still offered; the
    // preselection fills only an empty or vanished choice.
    const auto listed = [this](const std::optional<std::string>& id) {
        // No choice counts as not listed, which sends a first load into the preselection below.
        if (!id) return false;
        for (const auto& c : comptes_)
            if (c.id == *id) return true;
        return false;
    };
    // "Montant à verser (Banque)": the deposit leaves the drawer's cash
    // account, so the account proposed for it is a bank account, else
    // another of the shop's accounts; the cash account only when it is all
    // the shop has (a deposit to it would move nothing out of the drawer).
    if (!listed(compteVersementId_)) {
        std::optional<std::string> pick;
        // The outer loop goes by type, so a bank account wins over a mobile money account even if
        // it comes later in the list. The test on pick keeps the first account found.
        for (const auto type : {tresorerie::TypeCompte::banque, tresorerie::TypeCompte::mobileMoney})
            for (const auto& c : comptes_)
                if (!pick && c.type == type) pick = c.id;
        // For shops with neither type, an account is passed over when its type is cash or when its
        // name contains "caisse" in any case.
        for (const auto& c : comptes_)
            if (!pick && c.type != tresorerie::TypeCompte::caisse &&
                text::toLower(c.nom).find("caisse") == std::string::npos)
                pick = c.id;
        if (!pick && !comptes_.empty()) pick = comptes_.front().id;
        if (pick) compteVersementId_ = pick;
    }
    {
        // The list is cleared and refilled under a signal block, and the choice is restored from
        // its id, which is stored as the item's data because two accounts may bear the same name.
        const QSignalBlocker block(compteVersement_);
        compteVersement_->clear();
        for (const auto& c : comptes_) compteVersement_->addItem(fermetureQs(c.nom), fermetureQs(c.id));
        // With no account the index is -1, which leaves the box without a selection.
        const int index = compteVersementId_ ? compteVersement_->findData(fermetureQs(*compteVersementId_)) : -1;
        compteVersement_->setCurrentIndex(index);
    }
    // A session that is present but no longer open gets the "no open session" page too, without a
    // print button.
    const bool open = session_ && session_->statut == StatutCaisse::ouverte;
    pages_->setCurrentIndex(open ? 2 : 1);
    printButton_->setVisible(open);
    // The form is out of sight at this point, so its contents are left as they are.
    if (!open) return;
    refreshJournal();
    refreshEntry();
}

// Redraws the title, the code and the whole grid from the current fields. It runs at each
// keystroke in the two amounts, so the work is kept small.
void FermetureCaisseScreen::refreshJournal() {
    if (!session_) return;
    const SessionCaisse& s = *session_;
    const QString dateText = cashDayText(s.dateOuverture);
    journalTitle_->setText(("CAISSE " + fermetureQs(s.reference) + " DU " + dateText).toUpper());
    double ca = 0;
    for (const auto& v : ventes_) ca += fermetureSaleTotal(v);
    // The lines and their order are the content of the code; the typed amounts are not in it, so
    // typing does not change it.
    const std::string qr = "REF:" + s.reference + "\nDATE:" + dateText.toStdString() + "\nCA:" + formatDouble(ca) +
                           "\nCAISSIER:" + s.caissierNom;
    // The text last drawn is kept on the label, and the picture is made again only when it
    // differs, which spares the drawing while the cashier types.
    if (journalQr_->property("qrText").toString() != fermetureQs(qr)) {
        journalQr_->setProperty("qrText", fermetureQs(qr));
        journalQr_->setPixmap(fermetureQrPixmap(qr, 64));
    }
    // takeAt() gives up the layout item but deletes nothing, so the label and its item are both
    // deleted here. Without this the old rows would stay under the new ones.
    while (auto* item = journalGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Counts grid rows with the gaps included, so the number in a cell's name is its place in the
    // grid and matches its index in the rows built.
    int r = 0;
    for (const auto& row : buildJournalRows(inputs())) {
        if (row.kind == JournalRow::Kind::gap) {
            auto* gap = new QWidget;
            gap->setFixedHeight(8);
            journalGrid_->addWidget(gap, r++, 0, 1, 3);
            continue;
        }
        const bool section = row.kind == JournalRow::Kind::section;
        const bool bold = section || row.kind == JournalRow::Kind::bold || row.kind == JournalRow::Kind::variance;
        // Headings are bold on grey; bold and variance rows are bold without the background.
        QString style = QString("padding: 3px 4px; %1 %2").arg(bold ? "font-weight: bold;" : "", section ? "background: #EEEEEE;" : "");
        const QString cells[3] = {row.label, row.middle, row.amount};
        for (int c = 0; c < 3; ++c) {
            auto* l = new QLabel(cells[c]);
            l->setObjectName(QString("journalCell_%1_%2").arg(r).arg(c));
            QString st = style;
            if (c == 2 && row.amountColor && row.kind == JournalRow::Kind::variance)
                st += "color: " + row.amountColor->name() + ";";
            else if (c == 2 && row.amountColor)
                st += "color: " + row.amountColor->name() + ";";
            l->setStyleSheet(st);
            l->setAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                   : (c == 1 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter));
            // The amount column grows for a long reference or a bracketed variance.
            if (c == 1) l->setFixedWidth(100);
            if (c == 2) l->setMinimumWidth(100);
            journalGrid_->addWidget(l, r, c);
        }
        ++r;
    }
}

// Recomputes the summary table and the bands from the session, the sales and the two fields, and
// clears the error messages.
void FermetureCaisseScreen::refreshEntry() {
    if (!session_) return;
    const SessionCaisse& s = *session_;
    double ca = 0;
    for (const auto& v : ventes_) ca += fermetureSaleTotal(v);
    QString html = "<table width='100%'>";
    const auto line = [&html](const QString& label, const QString& value, bool bold = false) {
        const QString b1 = bold ? "<b>" : "", b2 = bold ? "</b>" : "";
        html += "<tr><td>" + b1 + label + b2 + "</td><td align='right'>" + b1 + value + b2 + "</td></tr>";
    };
    line("Total ventes (tous modes)", cashMoney(ca), true);
    // The same breakdown by payment mode as in the journal; cash alone gets a fuller label here.
    for (const auto& e : encaissementsParMode(s, ventes_))
        line(e.type == TypePaiement::especes ? QString::fromUtf8("Espèces encaissées") : fermetureQs(e.libelle),
             cashMoney(e.montant));
    if (const double hors = especesHorsVentes(s, ventes_); hors != 0)
        line(QString::fromUtf8(kLibelleEspecesHorsVentes), cashMoney(hors));
    // The amount the count is compared with: a float of 25 000 and 10 000 of cash give 35 000. The
    // small line after it spells out the two parts.
    line(QString::fromUtf8("Solde théorique espèces (fond + espèces)"), cashMoney(s.fondCaisseInitial + s.totalEspeces),
         true);
    html += "<tr><td colspan='2'><small>Fond initial " + cashMoney(s.fondCaisseInitial).toHtmlEscaped() +
            QString::fromUtf8(" + Espèces ") + cashMoney(s.totalEspeces).toHtmlEscaped() + "</small></td></tr></table>";
    summary_->setText(html);

    // As in the journal, the text decides and not the value, so a typed 0 opens the rest of the
    // form.
    const bool counted = !fondController_->text().isEmpty();
    afterFond_->setVisible(counted);
    const double e = ecart();
    const QColor colour = ecartColor(e);
    ecartBand_->setText(QString::fromUtf8("Écart de caisse   ") + signedMoney(e));
    ecartBand_->setProperty("ecartColor", colour.name());
    // The background is the text colour at 30 out of 255 opacity, a light tint that follows the
    // colour for excess, shortage or balance.
    ecartBand_->setStyleSheet(QString("background: %1; color: %2; font-weight: bold; border-radius: 6px;")
                                  .arg(QColor(colour.red(), colour.green(), colour.blue(), 30).name(QColor::HexArgb),
                                       colour.name()));
    reportBand_->setText("Report à nouveau (reste en caisse)   " + cashMoney(fondSaisi() - montantVerse()));
    // Any edit or reload removes earlier messages, since they may no longer fit the figures;
    // validateForm() sets them again at the next press.
    fondError_->hide();
    compteError_->hide();
    montantVerseError_->hide();
}

// Works out the three messages first and then shows them together, so the cashier sees every
// problem at one press. Returns true when none is left.
bool FermetureCaisseScreen::validateForm() {
    // Shows or hides the label and returns true for an empty message, so one call both displays
    // and judges.
    const auto show = [](QLabel* l, const QString& message) {
        l->setText(message);
        l->setVisible(!message.isEmpty());
        return message.isEmpty();
    };
    const QString fondMessage = fondController_->error();
    QString verseMessage = montantVerseController_->error();
    // The comparison is made when the field itself has no error, so its own message is not
    // replaced. Depositing exactly the amount counted is allowed; 40 000 against a count of 35 000
    // is refused.
    if (verseMessage.isEmpty() && montantVerse() > fondSaisi())
        verseMessage = QString::fromUtf8("Ne peut pas dépasser le montant compté");
    QString compteMessage;
    // An account is asked for when something is deposited; a closing without a deposit needs none.
    if (montantVerse() > 0 && !compteVersementId_) compteMessage = QString::fromUtf8("Sélectionnez un compte");
    bool ok = show(fondError_, fondMessage);
    // show() stands left of the && so that it runs even when an earlier check has failed. The
    // other way round, its message would be skipped.
    ok = show(montantVerseError_, verseMessage) && ok;
    ok = show(compteError_, compteMessage) && ok;
    return ok;
}

// Asks for a last confirmation and blocks until it is answered. Closing the window counts as a
// refusal, since just the confirm button accepts.
bool FermetureCaisseScreen::confirmer() {
    QDialog dialog(this);
    dialog.setObjectName("confirmDialog");
    dialog.setWindowTitle(QString::fromUtf8("Confirmer la clôture"));
    auto* v = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QString::fromUtf8("Confirmer la clôture"));
    title->setStyleSheet("font-size: 16px; font-weight: bold;");
    v->addWidget(title);
    v->addWidget(new QLabel(QString::fromUtf8("Êtes-vous sûr de vouloir clôturer la caisse ?")));
    const double e = ecart();
    // The variance is repeated when it exceeds 0.01, so a balanced closing shows the plain
    // question.
    if (std::fabs(e) > 0.01) {
        auto* band = new QLabel(QString::fromUtf8("⚠ Écart de caisse: ") + signedMoney(e));
        band->setObjectName("confirmEcart");
        const QColor c = ecartColor(e);
        band->setStyleSheet(QString("background: %1; color: %2; padding: 8px; border-radius: 6px; font-weight: bold;")
                                .arg(QColor(c.red(), c.green(), c.blue(), 30).name(QColor::HexArgb), c.name()));
        v->addWidget(band);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* no = new QPushButton("Annuler");
    no->setObjectName("annulerButton");
    auto* yes = new QPushButton(QString::fromUtf8("Clôturer la caisse"));
    yes->setObjectName("confirmerButton");
    yes->setStyleSheet("background: #C42B1C; color: white; padding: 6px 14px; border-radius: 6px;");
    buttons->addWidget(no);
    buttons->addWidget(yes);
    v->addLayout(buttons);
    connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    return dialog.exec() == QDialog::Accepted;
}

// Checks the right, the form and the confirmation, records the press, then runs the closing on the
// worker. It ends in one of three ways: closed, closed earlier with other figures, or failed. All
// three go through fin, which frees the button.
void FermetureCaisseScreen::cloturerCaisse() {
    // Ignores a press while a closing is under way; the flag is set once the confirmation has been
    // given.
    if (isClosing_) return;
    // Closing is the right of a logged-in user holding it; the service checks again.
    const auto acteur = services_.userService().currentUser();
    if (!acteur || (!acteur->isAdmin && !acteur->hasFeaturePermission("pos", "caisse_fermer"))) {
        showMessage(this, "Vous n'avez pas la permission d'effectuer cette action", MessageKind::warning);
        return;
    }
    // A press after a lost answer keeps the first press's key, session and
    // closer, and sends the figures as they stand now: a closing the server
    // made already is answered with the figures it kept (and the correction
    // is said not applied), one it never received is made as corrected.
    if (!validateForm()) return;
    // Asked after the checks, so the variance shown in the dialog comes from amounts that were
    // accepted.
    if (!confirmer()) return;
    // Works on a copy of the pending closing instead of changing it, because the worker and the
    // failure handler of a press hold on to their own object.
    auto nouvelle = clotureEnAttente_ ? std::make_shared<ClotureEnAttente>(*clotureEnAttente_)
                                      : std::make_shared<ClotureEnAttente>();
    if (!clotureEnAttente_) {
        // A new key, session and closer are taken when nothing is pending. With a pending closing
        // they stay those of the first press, even if another user is logged in by now.
        nouvelle->cle = newLanOperationKey();
        nouvelle->session = session_.value_or(SessionCaisse{});
        nouvelle->parId = acteur->id;
        nouvelle->parNom = acteur->fullName();
    }
    // The amounts are read from the fields at every press, so a correction made after a lost
    // answer is sent.
    const double fond = fondSaisi();
    const double verse = montantVerse();
    const QString note = noteController_->toPlainText();
    // The account goes along only with a deposit, so a preselected account is not sent for
    // nothing.
    nouvelle->compte = verse > 0 ? compteVersementId_ : std::nullopt;
    // 35 000 counted with 30 000 deposited carries over 5 000. When the whole count is deposited
    // there is nothing to carry, and no value is sent instead of 0.
    nouvelle->report = fond - verse > 0 ? std::optional(fond - verse) : std::nullopt;
    nouvelle->fond = fond;
    nouvelle->verse = verse > 0 ? std::optional(verse) : std::nullopt;
    nouvelle->note = note.isEmpty() ? std::nullopt : std::optional(note.toStdString());
    std::shared_ptr<const ClotureEnAttente> press = std::move(nouvelle);
    // Held before the request leaves: a reload while it runs keeps it too.
    clotureEnAttente_ = press;
    isClosing_ = true;
    cloturerButton_->setEnabled(false);
    cloturerButton_->setText(QString::fromUtf8("Clôture..."));
    // The page may be deleted while the request runs; this pointer then becomes null, and the
    // functions below test it before they touch the page.
    QPointer<FermetureCaisseScreen> self(this);
    CaisseService* caisse = &services_.caisseService();
    // Run at the end of each outcome. Without it the button would stay disabled after a failure.
    const auto fin = [self] {
        if (!self) return;
        self->isClosing_ = false;
        self->cloturerButton_->setEnabled(true);
        self->cloturerButton_->setText(QString::fromUtf8("Clôturer la caisse"));
    };
    // Whether a failure leaves the closing's outcome unknown: no answer came
    // back, so the server may have made it. A refusal made nothing.
    auto sansReponse = std::make_shared<bool>(false);
    // On the screens' worker: on a client machine the closing is a round
    // trip to the server, which must not freeze the window.
    closing_.start(
        [caisse, press, sansReponse, self, fin]() -> std::function<void()> {
            // The same key at every press, whatever was corrected or reloaded
            // meanwhile: a press after a lost answer is the closing the server
            // made, which it answers again (with its first figures when the
            // count was corrected since).
            SessionCaisse closed;
            try {
                // Must live until the call below has returned, so that the closing is made within
                // the scope of this key.
                const LanOperationKeyScope key(press->cle);
                // The session comes from the press and not from the page, whose session may have
                // been reloaded since.
                const SessionCaisse& s = press->session;
                closed = caisse->fermerCaisse(s.caissierId, press->compte, press->parId, press->parNom, press->report,
                                              press->fond, press->verse, press->note,
                                              s.id.empty() ? std::nullopt : std::optional(s.id));
            } catch (const LanConnectionError&) {
                *sansReponse = true;
                // Noted before the error goes on to the failure handler, which reads this flag to
                // decide whether the closing stays pending.
                throw;
            } catch (const LanReadError&) {
                *sansReponse = true;
                throw;
            } catch (const LanWriteError&) {
                *sansReponse = true;
                throw;
            } catch (const LanOperationAppliedOtherwise& e) {
                // Closed by the press whose answer was lost: the summary shows
                // what the server kept and says the correction was not applied.
                const Json* premiere = json::find(e.firstResult(), "session");
                // Without a readable session there is nothing to sum up. The error goes on as a
                // plain failure, and since the flag is still false the pending closing is dropped.
                if (!premiere || !premiere->is_object()) throw;
                const SessionCaisse gardee = SessionCaisse::fromJson(*premiere);
                // The reason is copied into the returned function, because the exception no longer
                // exists when that function runs on the main thread.
                return [self, gardee, fin, raison = QString::fromUtf8(e.what())] {
                    // self is tested before each step and not once: the summary runs its own event
                    // loop, during which the page may be deleted.
                    if (self) self->clotureEnAttente_.reset();
                    if (self) self->afficherResume(gardee, raison);
                    if (self) self->leave(true);
                    fin();
                };
            }
            return [self, closed, fin] {
                // Cleared before the summary opens, so a refresh that arrives while the summary is
                // on screen is no longer held to the closed session.
                if (self) self->clotureEnAttente_.reset();
                if (self) self->afficherResume(closed);
                if (self) self->leave(true);
                fin();
            };
        },
        [self, fin, press, sansReponse](const QString& error) {
            // A refusal made nothing, so the pending closing is dropped and the next press starts
            // afresh with a new key. After a lost answer it is kept. Comparing with press makes
            // sure that the object dropped is the one this failure belongs to.
            if (self && !*sansReponse && self->clotureEnAttente_ == press) self->clotureEnAttente_.reset();
            if (self) showError(self, error);
            fin();
        });
}

// Shows the result of the closing and blocks until it is dismissed. The figures come from the
// closed session passed in and not from the form, so after a lost answer they are those the server
// kept.
void FermetureCaisseScreen::afficherResume(const SessionCaisse& closed, const QString& correction) {
    QDialog dialog(this);
    dialog.setObjectName("resumeDialog");
    dialog.setFixedWidth(500);
    // Takes the close button off the title bar, which leaves "Fermer" as the plain way out.
    dialog.setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* v = new QVBoxLayout(&dialog);
    auto* check = new QLabel;
    check->setPixmap(AppTheme::icon("check_circle", QColor::fromRgba(kEcartNone), 64).pixmap(64, 64));
    v->addWidget(check, 0, Qt::AlignCenter);
    auto* title = new QLabel(QString::fromUtf8("Caisse clôturée avec succès"));
    title->setStyleSheet("font-size: 17px; font-weight: bold;");
    v->addWidget(title, 0, Qt::AlignCenter);
    auto* grid = new QGridLayout;
    int r = 0;
    // Adds one label and value and moves r on, so lines appear in the order of the calls. The name
    // on the value label lets it be found later.
    const auto row = [&](const char* name, const QString& label, const QString& value, const QString& style = {}) {
        grid->addWidget(new QLabel(label), r, 0);
        auto* l = new QLabel(value);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet("font-weight: bold;" + style);
        grid->addWidget(l, r++, 1);
    };
    row("resumeReference", QString::fromUtf8("Référence"), fermetureQs(closed.reference));
    row("resumeDuree", QString::fromUtf8("Durée"), fermetureQs(closed.dureeFormatee()));
    row("resumeNombre", "Nombre de ventes", QString::number(closed.nombreVentes));
    row("resumeTotal", "Total des ventes", cashMoney(closed.totalVentesTTC));
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, r++, 0, 1, 2);
    // A closing without a recorded variance is shown as zero, in the balanced colour.
    const double e = closed.ecartCaisse.value_or(0);
    row("resumeEcart", QString::fromUtf8("Écart de caisse"), signedMoney(e), "color: " + ecartColor(e).name() + ";");
    v->addLayout(grid);
    // Filled in when an earlier press had already closed the session, to say why the figures may
    // differ from those just typed.
    if (!correction.isEmpty()) {
        auto* nonAppliquee = new QLabel(correction);
        nonAppliquee->setObjectName("resumeCorrection");
        nonAppliquee->setWordWrap(true);
        nonAppliquee->setStyleSheet("background: #FFF3E0; color: #E65100; padding: 8px; border-radius: 6px;");
        v->addWidget(nonAppliquee);
    }
    auto* fermer = new QPushButton("Fermer");
    fermer->setObjectName("fermerButton");
    connect(fermer, &QPushButton::clicked, &dialog, &QDialog::accept);
    v->addWidget(fermer);
    dialog.exec();
}

// Prints the journal with the amounts as they stand, before or without a closing. An empty count
// or deposit is passed as no value, which is not the same as a typed 0.
void FermetureCaisseScreen::printJournal() {
    const bool counted = !fondController_->text().isEmpty();
    const bool deposit = !montantVerseController_->text().isEmpty();
    const auto compte = counted ? std::optional(fondSaisi()) : std::nullopt;
    const auto verse = deposit ? std::optional(montantVerse()) : std::nullopt;
    // An empty deposit counts as 0 here, so a count of 35 000 alone carries over 35 000.
    const auto reporte = counted ? std::optional(fondSaisi() - montantVerse()) : std::nullopt;
    try {
        services_.journalService().printJournal(this, compte, verse, reporte, session_.value_or(SessionCaisse{}),
                                                ventes_);
    } catch (const std::exception& e) {
        // It stays until dismissed and offers to save the same journal instead.
        printErrorText_->setText(QString::fromUtf8("Impression impossible : ") + QString::fromUtf8(e.what()));
        printErrorBar_->show();
    }
}

// Takes the amounts from the fields again at the moment of the click, by the same rules as
// printJournal(), so anything typed since the failed print is in the PDF.
void FermetureCaisseScreen::savePdfFallback() {
    const bool counted = !fondController_->text().isEmpty();
    const bool deposit = !montantVerseController_->text().isEmpty();
    try {
        services_.journalService().savePdf(this, counted ? std::optional(fondSaisi()) : std::nullopt,
                                           deposit ? std::optional(montantVerse()) : std::nullopt,
                                           counted ? std::optional(fondSaisi() - montantVerse()) : std::nullopt,
                                           session_.value_or(SessionCaisse{}), ventes_);
    } catch (const std::exception& e) {
        // A failed save gives a passing message and does not bring back the print error bar.
        showMessage(this, QString::fromUtf8("Erreur : ") + QString::fromUtf8(e.what()), MessageKind::failure);
    }
}

// Records the outcome, announces it and then takes the page off its stack. The result is stored
// before the signal, so a listener that looks at the page already finds it.
void FermetureCaisseScreen::leave(std::optional<bool> result) {
    result_ = result;
    // The signal carries a plain bool, so leaving without a result is announced as false, like a
    // closing that was not made.
    emit left(result.value_or(false));
    // Climbs to the nearest page stack and stops there. Without one, the signal is all that
    // happens, and whoever holds the page decides what to do with it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            // Popped only when this page is on top; otherwise another page lying over it would be
            // removed instead.
            if (stack->top() == this) stack->pop();
            return;
        }
}

}  // namespace tavrin::ventes
