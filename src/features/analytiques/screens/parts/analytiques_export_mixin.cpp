/*
 * Exports the analytics figures of the chosen period as a CSV text or an Excel workbook. A request
 * from the screen reaches the flow, which checks the user's right, lets the user tick sections in
 * a dialog and then, once that dialog has closed, builds the content, asks for a path and writes
 * the bytes. The section keys tie the parts together: the dialog returns them, and both builders
 * write a block for a key they find in the list. The content is built before the save dialog
 * opens, and a failed workbook falls back to CSV. The save dialog runs an event loop of its own,
 * so the flow checks afterwards whether it still exists.
 */
#include "features/analytiques/screens/parts/analytiques_export_mixin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/csv.h"
#include "platform/number_format.h"
#include "platform/plugins/plugins.h"

namespace tavrin::analytiques {

// The order here is the order of the dialog's rows, of the keys it returns and of the "Modules"
// line in the CSV. The two builders name the same keys as literals, so a key changed only here can
// still be ticked but silently yields no block and no sheet. The array is built on the first call
// and shared from then on.
const std::array<ExportSection, kExportSectionCount>& exportSections() {
    static const std::array<ExportSection, kExportSectionCount> sections{{
        {"resume", "Résumé & KPIs globaux", "dashboard"},
        {"ventes", "Ventes & CA", "point_of_sale"},
        {"agents", "Performance agents", "badge"},
        {"clients", "Top clients", "groups"},
        {"articles", "Top articles vendus", "inventory_2"},
        {"caisse", "Caisse & sessions", "account_balance_wallet"},
        {"stock", "Stock & mouvements", "warehouse"},
        {"fournisseurs", "Fournisseurs", "local_shipping"},
        {"devis", "Devis & conversions", "request_quote"},
        {"crm", "CRM & prospects", "leaderboard"},
        {"tickets", "Support & tickets", "support_agent"},
    }};
    return sections;
}

// Nobody signed in means no export; the permission is asked for only when there is a user.
bool mayExport(const std::optional<users::User>& user) {
    return user && user->hasFeaturePermission("analytiques", "exporter");
}

// The extension is passed with its dot. "Ce mois" at 1000 ms with ".csv" gives
// "analytiques_Ce_mois_1000.csv", and a range such as "01/05 - 31/05" becomes "01-05_-_31-05". The
// milliseconds keep two exports of the same period from proposing the same name.
QString exportSuggestedName(const QString& periodLabel, std::int64_t nowMs, const QString& extension) {
    QString p = periodLabel;
    p.replace(QChar(' '), QChar('_'));
    p.replace(QChar('/'), QChar('-'));  // a custom range's "dd/MM" would name folders
    return QStringLiteral("analytiques_") + p + QStringLiteral("_") + QString::number(nowMs) + extension;
}

namespace {

const QColor kAexDark{0x0F, 0x17, 0x2A};
const QColor kAexPaleGrey{0xF1, 0xF5, 0xF9};

// Icons are characters of an icon font, so drawing one means drawing centred text. Font and pen
// are set on each call, which lets a caller change the pen in between.
void aexDrawGlyph(QPainter& p, const QRect& r, const char* name, const QColor& color, int px) {
    p.setFont(AppTheme::iconFont(px));
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, AppTheme::iconText(name));
}

// The check box, then (for a section) its icon on a 26 x 26 tile: one
// picture, so that the row stays a single button.
QIcon aexRowIcon(bool ticked, const char* sectionIcon) {
    // 18 for the box, 10 of gap and 26 for the tile make 54, the icon size the section rows are
    // given; the "select all" row has the box alone and uses 18. The sizes must change together,
    // or Qt scales the picture.
    const int w = sectionIcon ? 18 + 10 + 26 : 18;
    // The pixmap has twice the pixels and a ratio of 2, so the painter below works in logical
    // units while the result stays sharp on dense screens.
    QPixmap pm(w * 2, 26 * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The top offset of 4 centres the 18 high box in the 26 high picture: (26 - 18) / 2.
    aexDrawGlyph(p, QRect(0, 4, 18, 18), ticked ? "check_box" : "check_box_outline_blank",
                 ticked ? colors::indigo : colors::mutedSlate, 18);
    if (sectionIcon) {
        // Starts at 28, the box's 18 plus the gap of 10.
        const QRect tile(28, 0, 26, 26);
        p.setPen(Qt::NoPen);
        p.setBrush(ticked ? colors::alpha(colors::indigo, 0.10) : kAexPaleGrey);
        p.drawRoundedRect(tile, 6, 6);
        aexDrawGlyph(p, tile, sectionIcon, ticked ? colors::indigo : colors::mutedSlate, 15);
    }
    // The painter has to let go of the pixmap before the icon takes it; painting that is still
    // active would get in the way of the copy.
    p.end();
    return QIcon(pm);
}

// Returned without a parent; the layout it is added to hands it to the dialog, which then deletes
// it. Focus comes by the Tab key and not by a click, so a clicked row keeps no focus frame.
QPushButton* aexRowButton(const QString& objectName) {
    auto* b = new QPushButton;
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A label as a button shows it: "&" would be taken for a shortcut mark.
QString aexButtonText(const char* label) { return QString::fromUtf8(label).replace(QChar('&'), QStringLiteral("&&")); }

}  // namespace

// Exactly "excel" selects the workbook wording and colour; any other format is presented as CSV.
// The flow makes the same comparison when it exports, so title and file type agree.
ExportSectionsDialog::ExportSectionsDialog(const QString& format, const QString& periodLabel, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("exportSectionsDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Exporter"));
    // Bound to the object name, so that the white background applies to the dialog and is not
    // handed down to the widgets inside.
    setStyleSheet(QStringLiteral("#exportSectionsDialog { background: white; }"));
    // Every section starts ticked. The state is set before refresh() at the end of the constructor
    // draws it.
    ticked_.fill(true);
    const bool excel = format == QStringLiteral("excel");
    const QColor accent = excel ? colors::green : colors::sky;

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 16);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* tile = new QLabel(AppTheme::iconText(excel ? "table_chart" : "description"));
    tile->setFont(AppTheme::iconFont(20));
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                            .arg(colors::css(accent), colors::css(colors::alpha(accent, 0.12))));
    head->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = styledLabel(QStringLiteral("Exporter en ") + (excel ? QStringLiteral("Excel (.xlsx)") : QStringLiteral("CSV")),
                              TS::h2());
    title->setObjectName(QStringLiteral("exportTitle"));
    titles->addWidget(title);
    titles->addWidget(styledLabel(QStringLiteral("Période : ") + periodLabel, TS::caption()));
    head->addLayout(titles, 1);
    v->addLayout(head);

    auto* content = new QWidget;
    content->setFixedWidth(380);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(4);
    auto* allRow = new QFrame;
    allRow->setObjectName(QStringLiteral("exportAllRow"));
    allRow->setStyleSheet(QStringLiteral("#exportAllRow { background: #F0F4FF; border: 1px solid #E2E8F0; border-radius: 10px; }"));
    auto* ah = new QHBoxLayout(allRow);
    ah->setContentsMargins(8, 4, 10, 4);
    selectAll_ = aexRowButton(QStringLiteral("exportSelectAll"));
    selectAll_->setIconSize(QSize(18, 26));
    connect(selectAll_, &QPushButton::clicked, this, &ExportSectionsDialog::toggleAll);
    ah->addWidget(selectAll_, 1);
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("exportCounter"));
    counter_->setFont(TS::inter(11, 700));
    counter_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; border: none;")
                                .arg(colors::css(colors::indigo), colors::css(colors::alpha(colors::indigo, 0.10))));
    ah->addWidget(counter_);
    col->addWidget(allRow);
    col->addSpacing(8);
    // The index is captured by value: each row keeps its own number, which is its place in
    // exportSections(), ticked_ and rows_ alike.
    for (int i = 0; i < kExportSectionCount; ++i) {
        auto* row = aexRowButton(QStringLiteral("exportSection_") + QString::fromUtf8(exportSections()[i].key));
        row->setIconSize(QSize(54, 26));
        row->setText(aexButtonText(exportSections()[i].label));
        connect(row, &QPushButton::clicked, this, [this, i] { toggle(i); });
        rows_[static_cast<std::size_t>(i)] = row;
        col->addWidget(row);
    }
    v->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("exportCancel"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #64748B; background: transparent; border: none;"
                                         " padding: 8px 14px; font-weight: 600; }"
                                         "QPushButton:hover { background: #F1F5F9; border-radius: 8px; }"));
    // Closing with this button ends in a rejected result, which the flow treats like closing the
    // window: nothing is exported.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    export_ = new QPushButton;
    export_->setObjectName(QStringLiteral("exportConfirm"));
    export_->setIcon(AppTheme::icon("download", Qt::white, 18));
    export_->setCursor(Qt::PointingHandCursor);
    // As the default button it is also triggered by Enter.
    export_->setDefault(true);
    connect(export_, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(export_);
    v->addLayout(actions);
    // Must come last: it writes to the "select all" button, the counter, the rows and the export
    // button, which all have to exist by then. It also gives them their first texts and colours.
    refresh();
}

int ExportSectionsDialog::tickedCount() const {
    int n = 0;
    for (bool t : ticked_) n += t ? 1 : 0;
    return n;
}

// The keys come out in table order, whatever order the user clicked in. With nothing ticked the
// list is empty.
std::vector<std::string> ExportSectionsDialog::chosenKeys() const {
    std::vector<std::string> keys;
    for (int i = 0; i < kExportSectionCount; ++i)
        if (ticked_[static_cast<std::size_t>(i)]) keys.emplace_back(exportSections()[i].key);
    return keys;
}

// The index is not checked and must lie within 0 and kExportSectionCount - 1; the row connections
// pass nothing else.
void ExportSectionsDialog::toggle(int index) {
    ticked_[static_cast<std::size_t>(index)] = !ticked_[static_cast<std::size_t>(index)];
    refresh();
}

// Clears only when everything is ticked. From 5 of 11 the first click ticks the remaining sections
// and a second one clears them all.
void ExportSectionsDialog::toggleAll() {
    const bool all = tickedCount() == kExportSectionCount;
    ticked_.fill(!all);
    refresh();
}

// Redraws the dialog from ticked_ alone, so a handler changes the ticks and then calls this.
// Calling it again without a change gives the same picture.
void ExportSectionsDialog::refresh() {
    const int n = tickedCount();
    const bool all = n == kExportSectionCount;
    selectAll_->setText(all ? QStringLiteral("Tout désélectionner") : QStringLiteral("Tout sélectionner"));
    // Without a section icon the picture is just the check box, 18 wide.
    selectAll_->setIcon(aexRowIcon(all, nullptr));
    selectAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                             " font-weight: 600; text-align: left; padding: 2px 4px; }")
                                  .arg(colors::css(all ? colors::indigo : colors::mutedSlate)));
    counter_->setText(QStringLiteral("%1 / %2").arg(n).arg(kExportSectionCount));
    for (int i = 0; i < kExportSectionCount; ++i) {
        const bool t = ticked_[static_cast<std::size_t>(i)];
        auto* row = rows_[static_cast<std::size_t>(i)];
        row->setIcon(aexRowIcon(t, exportSections()[i].icon));
        row->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 12pt; font-weight: 400; text-align: left; border: none;"
                                          " background: transparent; padding: 6px 8px; border-radius: 8px; }"
                                          "QPushButton:hover { background: #F8FAFC; }")
                               .arg(colors::css(t ? kAexDark : colors::mutedSlate)));
    }
    export_->setText(QStringLiteral("Exporter (%1)").arg(n));
    // An empty choice cannot be confirmed. The colour is set along with it, because the style
    // sheet names one fixed background and would not turn grey by itself.
    export_->setEnabled(n > 0);
    export_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                          " padding: 8px 16px; font-weight: 600; }")
                               .arg(n > 0 ? QStringLiteral("#10B981") : QStringLiteral("#94A3B8")));
}

// ---------------------------------------------------------------------------
// File contents

namespace {

// Compares text, not pointers, as the list holds std::string. The scan is linear, which is fine
// for a list as short as the section table.
bool aexChosen(const std::vector<std::string>& keys, const char* key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A rate: one decimal, a point, "%" directly behind.
std::string aexRate(double v) {
    // The value is already in percent and is not multiplied: 12.34 gives "12.3%". The doubled sign
    // in the format prints one.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f%%", v);
    return buf;
}
std::string aexOneDecimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}
std::string aexCount(std::int64_t v) { return std::to_string(v); }
// Rounded, halves away from zero, no grouping: a balance may be negative.
std::string aexWhole(double v) { return std::to_string(std::llround(v)); }
std::string aexAmount(double v) { return fmt(v); }

// Converted to local time first, so the stamp matches the user's clock even if the moment passed
// in is in UTC. 3 May 2026 at 9:07 reads "03/05/2026 09:07".
std::string aexStamp(const DateTime& now) {
    const DateTime l = now.toLocal();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", l.day(), l.month(), l.year(), l.hour(), l.minute());
    return buf;
}

template <class V>
V aexLookup(const std::optional<KpiMap<std::string, V>>& map, const std::string& key) {
    // Goes through the pairs one by one. A missing map and a missing key both give the zero value,
    // so an agent with revenue but no entry in the count map is written with 0 sales.
    if (map)
        for (const auto& [k, v] : *map)
            if (k == key) return v;
    return V{};
}

template <class V>
V aexSum(const std::optional<KpiMap<std::string, V>>& map) {
    // Starts from the zero value of the map's type, which is also the result for a missing or
    // empty map.
    V total{};
    if (map)
        for (const auto& [k, v] : *map) total += v;
    return total;
}

// A text that users typed (an agent, client or article name): a spreadsheet
// would run one starting like a formula, so it gets the apostrophe. The
// numbers the export writes itself never pass here ("-12" stays a number).
std::string aexName(const std::string& name) { return csv::escapeFormula(name); }

}  // namespace

// Builds the whole text in memory and touches no file or widget. The blocks follow the order of
// the code below, not that of the keys. An unknown key has no effect.
std::string analyticsCsvText(const AnalyticsData& d, const std::vector<std::string>& keys, const QString& periodLabel,
                             const DateTime& now) {
    csv::Rows rows;
    auto line = [&rows](csv::Row r) { rows.push_back(std::move(r)); };
    auto blank = [&rows] { rows.push_back(csv::Row{}); };
    // Each section begins with an empty row of its own. Since the header ends with one too, the
    // first section is preceded by two.
    auto section = [&](const char* title) {
        blank();
        line({std::string("=== ") + title + " ==="});
    };
    auto kv = [&](const std::string& label, const std::string& value) { line({label, value}); };

    line({"ANALYTIQUES ERP - RAPPORT"});
    line({"Période:", periodLabel.toStdString()});
    line({"Généré le:", aexStamp(now)});
    // Going through the table and not through the keys gives a stable order and drops unknown
    // ones. Two choices read "resume | ventes"; the separator is left out before the first.
    std::string modules;
    for (const auto& s : exportSections())
        if (aexChosen(keys, s.key)) modules += (modules.empty() ? "" : " | ") + std::string(s.key);
    line({"Modules:", modules});
    blank();

    if (aexChosen(keys, "resume")) {
        section("RÉSUMÉ");
        // Without the basic statistics these four lines are missing altogether, while the figures
        // below are written in either case.
        if (d.stats) {
            kv("CA Total", aexAmount(d.stats->ca));
            kv("Nb Ventes", aexCount(d.stats->nbVentes));
            kv("Ticket Moyen", aexAmount(d.stats->ticketMoyen));
            kv("Annulations", aexCount(d.stats->nbAnnulations));
        }
        kv("MRR Estimé", aexAmount(orEmpty(d.mrr)));
        kv("Marge Brute", aexAmount(orEmpty(d.margeBrute)));
        kv("Taux Marge", aexRate(orEmpty(d.tauxMargeBrute)));
        kv("Croissance CA", aexRate(orEmpty(d.caCroissance)));
        kv("Taux Fidélité", aexRate(orEmpty(d.tauxFidelite)));
    }
    if (aexChosen(keys, "ventes")) {
        section("VENTES");
        kv("Nb Clients Uniques", aexCount(orEmpty(d.nombreClientsUniques)));
        kv("Panier Moyen", aexAmount(orEmpty(d.montantMoyenParClient)));
        kv("Ventes/Jour", aexOneDecimal(orEmpty(d.nombreVentesParJour)));
        kv("Taux Annulation", aexRate(orEmpty(d.tauxAnnulation)));
        kv("Montant Annulé", aexAmount(orEmpty(d.montantAnnulations)));
    }
    if (aexChosen(keys, "agents")) {
        section("AGENTS");
        line({"Agent", "CA", "Nb Ventes"});
        // The agents come from the revenue map. One who appears only in the count map gets no line
        // here, unlike in the workbook's agent sheet, which merges both maps.
        for (const auto& [nom, ca] : orEmpty(d.caByPersonnel))
            line({aexName(nom), aexAmount(ca), aexCount(aexLookup(d.nbVentesByPersonnel, nom))});
    }
    if (aexChosen(keys, "clients")) {
        section("CLIENTS");
        line({"#", "Client", "CA", "Achats"});
        // Raised before use, so the ranking starts at 1 and follows the order of the data.
        int pos = 0;
        for (const auto& c : orEmpty(d.topClients))
            line({std::to_string(++pos), aexName(c.nom), aexAmount(c.ca), aexCount(c.nbVentes)});
    }
    if (aexChosen(keys, "articles")) {
        section("ARTICLES");
        line({"#", "Article", "CA", "Quantité"});
        int pos = 0;
        for (const auto& a : orEmpty(d.topArticles))
            line({std::to_string(++pos), aexName(a.nom), aexAmount(a.ca), formatInput(a.quantite, 3)});
    }
    if (aexChosen(keys, "caisse")) {
        section("CAISSE");
        // These averages are texts, so a missing one is marked with two dashes and not with a zero
        // that would read as midnight.
        kv("Heure Ouverture Moy", d.heureOuvertureMoyenne.value_or("--"));
        kv("Heure Fermeture Moy", d.heureFermetureMoyenne.value_or("--"));
        // The sign is dropped: an average shortfall of 500 and a surplus of 500 are written alike.
        kv("Écart Moyen", aexAmount(std::fabs(orEmpty(d.ecartCaisseMoyen))));
        kv("Taux Utilisation", aexRate(orEmpty(d.tauxUtilisationCaisse)));
        blank();
        line({"Ouvertures par Agent"});
        line({"Agent", "Sessions"});
        for (const auto& [nom, n] : orEmpty(d.ouverturesParAgent)) kv(aexName(nom), aexCount(n));
    }
    if (aexChosen(keys, "stock")) {
        section("STOCK");
        // Taken once as a value, so the three lines below come from the same set, with or without
        // data.
        const StockMovementStats m = orEmpty(d.stockMovementStats);
        kv("Valeur Stock", aexAmount(orEmpty(d.valeurTotalStock)));
        kv("Entrées", aexWhole(m.totalEntrees));
        kv("Sorties", aexWhole(m.totalSorties));
        // May be negative and is written as a bare number such as -12; passing it through aexName
        // could turn it into text.
        kv("Balance", aexWhole(m.balance));
    }
    if (aexChosen(keys, "fournisseurs")) {
        section("FOURNISSEURS");
        const FournisseurStats f = orEmpty(d.fournisseurStats);
        kv("Total", aexCount(f.total));
        kv("Actifs", aexCount(f.actifs));
    }
    if (aexChosen(keys, "devis")) {
        section("DEVIS");
        kv("Montant Total", aexAmount(orEmpty(d.montantTotalDevis)));
        kv("Taux Conversion", aexRate(orEmpty(d.tauxConversionDevis)));
    }
    if (aexChosen(keys, "crm")) {
        section("CRM");
        kv("Pipeline", aexAmount(orEmpty(d.montantEstimeProspects)));
        kv("Taux Conv Prospect", aexRate(orEmpty(d.tauxConversionProspect)));
    }
    if (aexChosen(keys, "tickets")) {
        section("SUPPORT");
        // The total is the sum over the per-agent map, so it counts the tickets that the map holds
        // and nothing beyond them.
        kv("Total Tickets", aexCount(aexSum(d.ticketsParAgent)));
        kv("Résolus", aexCount(orEmpty(d.nombreTicketsResolved)));
    }
    // The separator is a comma and each line ends with a bare line feed, on every platform.
    return csv::write(rows, ',', "\n");
}

namespace {

// One cell of the workbook: a label or name as text, a figure as a number
// that a spreadsheet can sum (an amount in whole units of the currency, a
// rate in percent with one decimal, a quantity in whole units, hours with one
// decimal); its number format writes the unit beside it.
struct AexCell {
    xlsx::Cell cell;
    std::string format;  // a number's format, its unit beside it; none for plain figures
    // The constructors are implicit so that a row can be written as one brace list mixing
    // literals, strings and numbers. The one for const char* is needed: a literal would otherwise
    // take two user-defined conversions, through std::string, and the language allows one.
    AexCell(const char* text) : cell(std::string(text)) {}
    AexCell(std::string text) : cell(std::move(text)) {}
    AexCell(double number, std::string numberFormat = {}) : cell(number), format(std::move(numberFormat)) {}
};

// A workbook number is a double, which holds whole numbers exactly up to 2^53.
double xlsCount(std::int64_t v) { return static_cast<double>(v); }
// The value itself is rounded, not only its display: 12.34 becomes 123 / 10 = 12.3. Halves go away
// from zero, so -0.25 becomes -0.3. The value times ten has to fit a long long.
double xlsOne(double v) { return static_cast<double>(std::llround(v * 10)) / 10; }
// The unit stays beside the number, as the screens write it: the currency
// for an amount, a literal "%" (the value is already in percent), "u." for
// units, "h" for hours.
AexCell xlsAmount(double v) {
    // The amount is rounded to whole units before it is stored, so a sum in the spreadsheet adds
    // up to what is displayed. The quotes in the format make the currency symbol literal text.
    return AexCell(static_cast<double>(std::llround(v)), "#,##0 \"" + AppConstants::currencySymbol + "\"");
}
// The percent sign stands inside quotes. A bare one in a number format would make the spreadsheet
// multiply by 100 and show 12.3 as 1230 %.
AexCell xlsRate(double v) { return AexCell(xlsOne(v), "0.0\" %\""); }
// Fractions are lost here: 12.6 units are stored as 13. The ranking of articles does not use this
// and keeps its exact quantities.
AexCell xlsUnits(double v) { return AexCell(static_cast<double>(std::llround(v)), "#,##0\" u.\""); }
AexCell xlsHours(double v) { return AexCell(xlsOne(v), "0.0\" h\""); }

// The rows of one sheet, written from the top down.
class AexSheet {
public:
    explicit AexSheet(std::string name) { sheet_.name = std::move(name); }
    void row(std::vector<AexCell> cells) {
        std::vector<xlsx::Cell> r;
        r.reserve(cells.size());
        for (auto& c : cells) {
            // Both sizes are read before the cell and the row are added, so they are the
            // zero-based indexes of this cell: the second cell of the third row is {2, 1}. Moving
            // this below either push_back would shift the format to a neighbour.
            if (!c.format.empty()) sheet_.numberFormats[{sheet_.rows.size(), r.size()}] = std::move(c.format);
            r.push_back(std::move(c.cell));
        }
        sheet_.rows.push_back(std::move(r));
    }
    // An empty row is still a row and moves the index of the following ones, which the recorded
    // formats depend on.
    void blank() { sheet_.rows.emplace_back(); }
    // Takes the first two rows, so the content of a sheet starts at index 2.
    void header(const char* title, const std::string& period, const std::string& stamp) {
        row({title, period, "Généré le " + stamp});
        blank();
    }
    void pair(std::string label, AexCell value) { row({AexCell(std::move(label)), std::move(value)}); }
    // Writes a titled two-column table from a map, in the map's own order. The format function
    // turns a value into a plain number or a ready cell with its unit. Title and column heads are
    // written for a missing map too, so the block is visible but empty.
    template <class V, class F>
    void mapBlock(const char* title, const std::optional<KpiMap<std::string, V>>& map, const char* col1,
                  const char* col2, F format) {
        row({title});
        row({col1, col2});
        for (const auto& [k, v] : orEmpty(map)) row({AexCell(k), AexCell(format(v))});
        blank();
    }
    // Moves the sheet out, so it may be called once and nothing may be added afterwards.
    xlsx::SheetToWrite take() { return std::move(sheet_); }

private:
    xlsx::SheetToWrite sheet_;
};

}  // namespace

// Builds one sheet per chosen section. Nothing is written to disk here; the flow encodes the
// result and saves it. Keys that match no section leave no trace, so the result can be empty.
std::vector<xlsx::SheetToWrite> analyticsWorkbookSheets(const AnalyticsData& d, const std::vector<std::string>& keys,
                                                        const QString& periodLabel, const DateTime& now) {
    const std::string period = periodLabel.toStdString();
    const std::string stamp = aexStamp(now);
    std::vector<xlsx::SheetToWrite> out;
    // An unchosen key returns before anything is built. For a chosen one the header goes in first,
    // then the section's own rows, then the sheet is moved to the result. The order of the sheets
    // is that of the calls below, whatever the order of the keys.
    auto sheet = [&](const char* key, const char* name, const char* title, const auto& build) {
        if (!aexChosen(keys, key)) return;
        AexSheet s(name);
        s.header(title, period, stamp);
        build(s);
        out.push_back(s.take());
    };
    // The two adapters give mapBlock a function for its values: counts stay plain numbers without
    // a format, rates bring their percent format along.
    const auto count = [](std::int64_t v) { return xlsCount(v); };
    const auto rate = [](double v) { return xlsRate(v); };

    sheet("resume", "Résumé", "RÉSUMÉ PÉRIODE", [&](AexSheet& s) {
        // Missing statistics drop these rows, and the blank row after them stays, so the second
        // group always has a gap above it.
        if (d.stats) {
            s.pair("Chiffre d'Affaires Total", xlsAmount(d.stats->ca));
            s.pair("Nombre de Ventes", xlsCount(d.stats->nbVentes));
            s.pair("Ticket Moyen", xlsAmount(d.stats->ticketMoyen));
            s.pair("Annulations", xlsCount(d.stats->nbAnnulations));
            s.pair("Fonds Caisse Moyen", xlsAmount(d.stats->fondsCaisseMoyen));
        }
        s.blank();
        s.pair("MRR Estimé", xlsAmount(orEmpty(d.mrr)));
        s.pair("Croissance CA", xlsRate(orEmpty(d.caCroissance)));
        s.pair("Marge Brute", xlsAmount(orEmpty(d.margeBrute)));
        s.pair("Taux Marge", xlsRate(orEmpty(d.tauxMargeBrute)));
        s.pair("Clients Uniques", xlsCount(orEmpty(d.nombreClientsUniques)));
        s.pair("Panier Moyen", xlsAmount(orEmpty(d.montantMoyenParClient)));
        s.pair("Taux Fidélité", xlsRate(orEmpty(d.tauxFidelite)));
        s.pair("Taux Annulation", xlsRate(orEmpty(d.tauxAnnulation)));
        s.pair("Montant Annulé", xlsAmount(orEmpty(d.montantAnnulations)));
        s.pair("Articles en Rupture", xlsCount(orEmpty(d.articlesEnRupture)));
    });
    sheet("ventes", "Ventes", "VENTES & CA", [&](AexSheet& s) {
        if (d.stats) {
            s.pair("CA Total", xlsAmount(d.stats->ca));
            s.pair("Nb Ventes", xlsCount(d.stats->nbVentes));
            s.pair("Ticket Moyen", xlsAmount(d.stats->ticketMoyen));
        }
        // Rounded to one decimal but stored without a unit, as the label already says per day.
        s.pair("Ventes/Jour", xlsOne(orEmpty(d.nombreVentesParJour)));
        s.pair("Taux Annulation", xlsRate(orEmpty(d.tauxAnnulation)));
        s.pair("Montant Annulé", xlsAmount(orEmpty(d.montantAnnulations)));
        s.blank();
        s.row({"CA par Agent"});
        s.row({"Agent", "CA", "Nb Ventes"});
        // Follows the revenue map, with the count looked up by name and 0 where it is missing.
        for (const auto& [nom, ca] : orEmpty(d.caByPersonnel))
            s.row({nom, xlsAmount(ca), xlsCount(aexLookup(d.nbVentesByPersonnel, nom))});
        s.blank();
        s.row({"Top Clients"});
        s.row({"#", "Client", "CA", "Achats"});
        int pos = 0;
        for (const auto& c : orEmpty(d.topClients))
            s.row({std::to_string(++pos), c.nom, xlsAmount(c.ca), xlsCount(c.nbVentes)});
    });
    sheet("agents", "Agents", "PERFORMANCE AGENTS", [&](AexSheet& s) {
        s.row({"Agent", "CA Total", "Nb Ventes", "CA Moyen/Vente", "Annulations"});
        // Every agent of either map once, in UTF-16 code-unit order.
        std::vector<QString> agents;
        // Names from both maps are gathered first, so an agent with sales counted but no revenue
        // entry still gets a row. Duplicates are removed below.
        for (const auto& [nom, v] : orEmpty(d.caByPersonnel)) agents.push_back(QString::fromStdString(nom));
        for (const auto& [nom, v] : orEmpty(d.nbVentesByPersonnel)) agents.push_back(QString::fromStdString(nom));
        // Sorting has to come before unique(), which removes equal neighbours only.
        std::sort(agents.begin(), agents.end());
        agents.erase(std::unique(agents.begin(), agents.end()), agents.end());
        for (const QString& a : agents) {
            // Turned back to UTF-8 for the lookups, whose maps are keyed by std::string. Each of
            // the four figures is looked up on its own, so an agent missing from one map shows 0
            // there and keeps the rest.
            const std::string nom = a.toStdString();
            s.row({nom, xlsAmount(aexLookup(d.caByPersonnel, nom)), xlsCount(aexLookup(d.nbVentesByPersonnel, nom)),
                   xlsAmount(aexLookup(d.camoyenByPersonnel, nom)), xlsCount(aexLookup(d.annulationsParAgent, nom))});
        }
        s.blank();
        s.mapBlock("Écart Caisse par Agent", d.ecartCaissePercentageByAgent, "Agent", "Écart %", rate);
    });
    sheet("clients", "Clients", "CLIENTS", [&](AexSheet& s) {
        s.pair("Clients Uniques", xlsCount(orEmpty(d.nombreClientsUniques)));
        s.pair("Panier Moyen", xlsAmount(orEmpty(d.montantMoyenParClient)));
        s.pair("Taux Fidélité", xlsRate(orEmpty(d.tauxFidelite)));
        s.blank();
        s.row({"Classement Clients"});
        s.row({"#", "Client", "CA", "Nb Achats"});
        int pos = 0;
        for (const auto& c : orEmpty(d.topClients))
            s.row({std::to_string(++pos), c.nom, xlsAmount(c.ca), xlsCount(c.nbVentes)});
    });
    sheet("articles", "Articles", "ARTICLES", [&](AexSheet& s) {
        s.pair("Valeur Stock", xlsAmount(orEmpty(d.valeurTotalStock)));
        s.pair("Articles en Rupture", xlsCount(orEmpty(d.articlesEnRupture)));
        s.pair("Stock Bas", xlsCount(orEmpty(d.articlesBasStock)));
        s.blank();
        s.row({"Top Articles"});
        s.row({"#", "Article", "CA", "Quantité"});
        // The rank is written as text and not as a number, so a spreadsheet does not add it to a
        // sum. The quantity goes in as it is, neither rounded nor given a unit.
        int pos = 0;
        for (const auto& a : orEmpty(d.topArticles))
            s.row({std::to_string(++pos), a.nom, xlsAmount(a.ca), a.quantite});
    });
    sheet("caisse", "Caisse", "CAISSE", [&](AexSheet& s) {
        // An hour or the two dashes, both stored as text.
        s.pair("Ouverture Moyenne", d.heureOuvertureMoyenne.value_or("--"));
        s.pair("Fermeture Moyenne", d.heureFermetureMoyenne.value_or("--"));
        // Written without its sign, as in the CSV; the per-agent block further down keeps the sign
        // of its rates.
        s.pair("Écart Caisse Moyen", xlsAmount(std::fabs(orEmpty(d.ecartCaisseMoyen))));
        s.pair("Taux Utilisation", xlsRate(orEmpty(d.tauxUtilisationCaisse)));
        s.blank();
        s.mapBlock("Ouvertures par Agent", d.ouverturesParAgent, "Agent", "Sessions", count);
        s.mapBlock("Écart % par Agent", d.ecartCaissePercentageByAgent, "Agent", "Écart %", rate);
    });
    sheet("stock", "Stock", "STOCK", [&](AexSheet& s) {
        const StockMovementStats m = orEmpty(d.stockMovementStats);
        const EntrepotStats e = orEmpty(d.entrepotStats);
        s.pair("Valeur Totale Stock", xlsAmount(orEmpty(d.valeurTotalStock)));
        s.pair("Articles en Rupture", xlsCount(orEmpty(d.articlesEnRupture)));
        s.pair("Stock Bas", xlsCount(orEmpty(d.articlesBasStock)));
        // Movements are shown in whole units, and the three are rounded one by one: entries of
        // 10.4 and exits of 5.6 show 10 and 6, while a balance of 4.8 shows 5.
        s.pair("Total Entrées", xlsUnits(m.totalEntrees));
        s.pair("Total Sorties", xlsUnits(m.totalSorties));
        s.pair("Balance Nette", xlsUnits(m.balance));
        s.blank();
        s.pair("Entrepôts Total", xlsCount(e.total));
        s.pair("Entrepôts Actifs", xlsCount(e.actifs));
    });
    sheet("fournisseurs", "Fournisseurs", "FOURNISSEURS", [&](AexSheet& s) {
        const FournisseurStats f = orEmpty(d.fournisseurStats);
        s.pair("Total Fournisseurs", xlsCount(f.total));
        s.pair("Fournisseurs Actifs", xlsCount(f.actifs));
        s.blank();
        s.row({"Top Fournisseurs"});
        int pos = 0;
        // Suppliers are ranked by their place in the list and shown by name; the list brings no
        // figure into this block.
        for (const auto& f2 : orEmpty(d.topFournisseurs)) s.row({std::to_string(++pos), f2.nom});
        s.blank();
        s.mapBlock("Articles par Fournisseur", d.articlesParFournisseur, "Fournisseur", "Articles", count);
    });
    sheet("devis", "Devis", "DEVIS", [&](AexSheet& s) {
        s.pair("Montant Total Devis", xlsAmount(orEmpty(d.montantTotalDevis)));
        s.pair("Taux Conversion Devis", xlsRate(orEmpty(d.tauxConversionDevis)));
        s.blank();
        s.mapBlock("Devis par Agent", d.devisParAgent, "Agent", "Nb Devis", count);
    });
    sheet("crm", "CRM", "CRM", [&](AexSheet& s) {
        s.pair("Valeur Pipeline", xlsAmount(orEmpty(d.montantEstimeProspects)));
        s.pair("Taux Conversion Prospect", xlsRate(orEmpty(d.tauxConversionProspect)));
        s.blank();
        s.mapBlock("Prospects par Agent", d.prospectsParAgent, "Agent", "Nb Prospects", count);
        // The shares are taken as percentages already and get one decimal.
        s.mapBlock("Répartition Leads par Statut", d.leadStatusDistribution, "Statut", "Part", rate);
    });
    sheet("tickets", "Support", "SUPPORT", [&](AexSheet& s) {
        // The same sum as in the CSV, so both files state the same total.
        const std::int64_t total = aexSum(d.ticketsParAgent);
        const std::int64_t resolved = orEmpty(d.nombreTicketsResolved);
        s.pair("Total Tickets", xlsCount(total));
        s.pair("Tickets Résolus", xlsCount(resolved));
        // With no tickets there is no rate, and a dash avoids dividing by zero. Otherwise 30 of 40
        // gives 30 / 40 x 100 = 75.0. The casts matter: dividing the integers would give 0 for any
        // rate below 100 %.
        s.pair("Taux Résolution",
               total <= 0 ? AexCell("—") : AexCell(xlsRate(static_cast<double>(resolved) / static_cast<double>(total) * 100)));
        s.blank();
        s.mapBlock("Tickets par Agent", d.ticketsParAgent, "Agent", "Tickets", count);
        s.mapBlock("Temps Résolution par Priorité", d.tempsResolutionParPriorite, "Priorité", "Heures moy.",
                   [](double v) { return xlsHours(v); });
    });
    return out;
}

// ---------------------------------------------------------------------------
// The flow

AnalyticsExportFlow::AnalyticsExportFlow(AnalytiquesScreen& screen, AnalyticsExportOptions options)
    : QObject(&screen), screen_(screen), options_(std::move(options)),
      write_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName(QStringLiteral("analyticsExportFlow"));
    // Unless the caller supplies a source, the signed-in user is asked for anew on each call, so a
    // change of user between two exports is noticed.
    if (!options_.currentUser) options_.currentUser = [] { return users::UserService::instance().signedInUser(); };
}

// Defined in the source file because destroying the unique_ptr to LatestLoad needs the complete
// type.
AnalyticsExportFlow::~AnalyticsExportFlow() = default;

// A selector given in the options takes precedence over the platform's, which lets a caller answer
// the save dialog itself.
FileSelector& AnalyticsExportFlow::files() const { return options_.files ? *options_.files : plugins::fileSelector(); }

// Returns the opened dialog, or null when the user may not export; in that case a message is all
// that happens. It does not wait for the choice.
ExportSectionsDialog* AnalyticsExportFlow::exportData(const QString& format) {
    if (!mayExport(options_.currentUser())) {
        showMessage(&screen_, QString::fromUtf8(kExportRefused), MessageKind::failure);
        return nullptr;
    }
    auto* dialog = new ExportSectionsDialog(format, screen_.periodLabel(), &screen_);
    // Only the export button starts an export; any other way out exports nothing.
    connect(dialog, &QDialog::finished, this, [this, dialog, format](int result) {
        // The keys are copied out before the dialog is marked for deletion, and the queued call
        // carries its own copy. The deletion itself waits for the event loop, so the dialog
        // outlives this handler.
        const auto keys = dialog->chosenKeys();
        dialog->deleteLater();
        // Once the dialog has fully closed: the save dialog waits in a loop of its own.
        if (result == QDialog::Accepted && !keys.empty())
            QMetaObject::invokeMethod(this, [this, format, keys] { performExport(format, keys); }, Qt::QueuedConnection);
    });
    // open() returns at once and leaves the screen's event loop running; the rest happens in the
    // handler connected above, which is why it is connected first.
    dialog->open();
    return dialog;
}

void AnalyticsExportFlow::performExport(const QString& format, const std::vector<std::string>& keys) {
    // The right is checked before anything is built.
    if (!mayExport(options_.currentUser())) {
        // The user is asked for a second time because the dialog may have stayed open for a while,
        // and the session or its rights may have changed since exportData().
        showMessage(&screen_, QString::fromUtf8(kExportRefused), MessageKind::failure);
        return;
    }
    showMessage(&screen_, QStringLiteral("Export ") + format.toUpper() + QString::fromUtf8(" en cours…"));
    // The flow is the screen's child: once the screen is gone these are dropped.
    QPointer<AnalyticsExportFlow> self(this);
    // False means that the user cancelled the save dialog, which is passed over in silence. Both
    // callbacks hold the guarded pointer and not this, since they can run after the screen has
    // closed.
    Done done = [self](bool written) {
        if (self && written)
            showMessage(&self->screen_, QString::fromUtf8("✓ Export complété avec succès"), MessageKind::success,
                        std::chrono::milliseconds(4000));
    };
    Failed failed = [self](const QString& error) {
        if (self) showMessage(&self->screen_, QString::fromUtf8("✗ Erreur lors de l'export: ") + error, MessageKind::failure);
    };
    // Catches what is thrown while the content is built or the path is asked for. Errors of the
    // write itself arrive later through the failure callback and do not pass here.
    try {
        if (format == QStringLiteral("excel"))
            exportToExcel(keys, done, failed);
        else
            exportToCsv(keys, done, failed);
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
    }
}

// The extension comes without its dot, which is added for the file name while the filter takes it
// bare. Returns nothing when the user cancels. The flow may be destroyed while the save dialog is
// open, so nothing after saveFile() may use a member.
std::optional<std::filesystem::path> AnalyticsExportFlow::askPath(const char* title, const char* extension) {
    const std::string ext = std::string(".") + extension;
    const QString name =
        exportSuggestedName(screen_.periodLabel(), DateTime::nowUtc().millisecondsSinceEpoch(), QString::fromStdString(ext));
    return files().saveFile({.title = title,
                             .acceptedTypes = {{extension, {extension}}},
                             .initialDirectory = {},
                             .suggestedName = name.toStdString()});
}

void AnalyticsExportFlow::exportToCsv(const std::vector<std::string>& keys, Done done, Failed failed) {
    // The whole text is built before the dialog opens: a reload meanwhile
    // does not reach the file.
    auto text = std::make_shared<const std::string>(analyticsCsvText(screen_.data(), keys, screen_.periodLabel(), DateTime::now()));
    // Has to be taken before the dialog opens; afterwards this may already be a dangling pointer,
    // and only the guarded one can tell.
    QPointer<AnalyticsExportFlow> self(this);
    const auto path = askPath("Sauvegarder l'export CSV", "csv");
    // A cancelled dialog is handled before the check for the flow, which works because done()
    // looks at its own guarded pointer.
    if (!path) return done(false);
    if (!self) {
        // The screen closed while the dialog was open: the chosen file is still written, and nothing is said.
        try {
            // Written on the spot, because the task that normally does it was destroyed with the
            // flow. An error has no screen left to appear on and is dropped.
            csv::writeFileBytes(*path, *text);
        } catch (const std::exception&) {
        }
        return;
    }
    // The work captures the shared text, the path and the callback, and not the flow, so it does
    // not depend on the flow's lifetime. It returns the function that reports success, and a throw
    // from the write leads to failed instead.
    write_->start(
        [text, path = *path, done]() -> std::function<void()> {
            csv::writeFileBytes(path, *text);
            return [done] { done(true); };
        },
        failed);
}

// Works like the CSV export, with one difference: errors go to the fallback first and reach the
// user only if that fails too.
void AnalyticsExportFlow::exportToExcel(const std::vector<std::string>& keys, Done done, Failed failed) {
    QPointer<AnalyticsExportFlow> self(this);
    // Any failure of the workbook, its encoding or its write takes the CSV
    // export of the same sections instead; a failure there is reported.
    auto fallBack = [self, keys, done, failed](const QString&) {
        // With the screen gone there is no data to export from and nobody to ask for a path, so
        // the fallback ends here.
        if (!self) return;
        // Needed because this can run as the failure callback of the write, long after
        // performExport() and its own catch have returned.
        try {
            self->exportToCsv(keys, done, failed);
        } catch (const std::exception& e) {
            failed(QString::fromUtf8(e.what()));
        }
    };
    std::shared_ptr<const std::string> bytes;
    // Covers building and encoding the workbook only. If the save dialog throws, the exception
    // passes on to performExport() and is reported without a CSV attempt.
    try {
        bytes = std::make_shared<const std::string>(
            xlsx::write(analyticsWorkbookSheets(screen_.data(), keys, screen_.periodLabel(), DateTime::now())));
    } catch (const std::exception& e) {
        // The fallback asks for a path again, this time with a .csv name, so the user sees one
        // dialog here because the Excel one has not been opened yet.
        return fallBack(QString::fromUtf8(e.what()));
    }
    const auto path = askPath("Sauvegarder l'export Excel", "xlsx");
    // Cancelling is a choice and not a failure, so it does not lead to the CSV export.
    if (!path) return done(false);
    // The same case as in the CSV export: the user has chosen a file, so it is written directly,
    // without a message and without the fallback.
    if (!self) {
        try {
            csv::writeFileBytes(*path, *bytes);
        } catch (const std::exception&) {
        }
        return;
    }
    // A failed write hands over to the fallback, so after choosing an .xlsx path the user is asked
    // for a second one.
    write_->start(
        [bytes, path = *path, done]() -> std::function<void()> {
            csv::writeFileBytes(path, *bytes);
            return [done] { done(true); };
        },
        fallBack);
}

// The screen owns the flow as its child, so the raw pointer in the callback lives as long as the
// screen that calls it. The callback replaces one set earlier; installing twice leaves the second
// flow in charge.
AnalyticsExportFlow* installAnalyticsExport(AnalytiquesScreen& screen, AnalyticsExportOptions options) {
    auto* flow = new AnalyticsExportFlow(screen, std::move(options));
    screen.onExport = [flow](const QString& format) { flow->exportData(format); };
    return flow;
}

// Installs the export with default options and gives the same pointer back, so it can wrap the
// creation of a screen in one expression. The pointer must not be null.
AnalytiquesScreen* withAnalyticsExport(AnalytiquesScreen* screen) {
    installAnalyticsExport(*screen);
    return screen;
}

}  // namespace tavrin::analytiques
