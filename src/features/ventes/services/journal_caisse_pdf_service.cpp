/*
 * Builds the cash journal of one session as an A4 PDF held in a string, then prints or shares it.
 * Generation first totals the sales by article and by client, then stacks a title row and framed
 * tables into one flow that the PDF document spreads over pages with a numbered footer. Turnover
 * and ticket count come from the session, while quantities and breakdowns come from the sales
 * passed in. Saving is printing with the share route forced.
 */
#include "features/ventes/services/journal_caisse_pdf_service.h"

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/services/print_preferences_service.h"
#include "features/ventes/services/document_settings.h"
#include "features/ventes/services/encaissements_session.h"
#include "platform/number_format.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_share.h"

namespace tavrin::ventes {

using namespace tavrin::pdf;

namespace journal_pdf_detail {

const QColor kSection(0xF5, 0xF5, 0xF5);
const QColor kGreen(0x38, 0x8E, 0x3C);
const QColor kOrange(0xF5, 0x7C, 0x00);
const QColor kRed(0xD3, 0x2F, 0x2F);
const QColor kRule(0xBD, 0xBD, 0xBD);
const QColor kFooter(0x75, 0x75, 0x75);

// The journal always writes whole amounts, whatever the decimals setting.
std::string fmt(double v) { return AppConstants::formatCurrency(v, 0); }
std::string num(double v) { return MontantFormat{.decimals = 0}.format(v); }
std::string qty(double v) {
    if (v == std::round(v)) return std::to_string(static_cast<long long>(std::round(v)));
    std::string t = formatFixed(v, 1);
    for (char& c : t)
        if (c == '.') c = ',';
    return t;
}
std::string jTwo(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
std::string date(const DateTime& d) {
    // Day and month are taken after conversion to local time: 23:30 UTC on the 14th prints as the
    // 15th in a zone one hour ahead.
    const DateTime l = d.toLocal();
    return jTwo(l.day()) + "/" + jTwo(l.month()) + "/" + std::to_string(l.year());
}
std::string time(const DateTime& d) {
    const DateTime l = d.toLocal();
    return jTwo(l.hour()) + ":" + jTwo(l.minute()) + ":" + jTwo(l.second());
}

struct Stat {
    double quantite = 0;
    double montant = 0;
};
using Stats = std::vector<std::pair<std::string, Stat>>;
// Finds the entry by a linear search and appends it when missing, so the tables list names in the
// order they first appear. The reference holds only until the next call on the same list, since
// appending may move the entries.
Stat& statOf(Stats& v, const std::string& key) {
    for (auto& e : v)
        if (e.first == key) return e.second;
    v.emplace_back(key, Stat{});
    return v.back().second;
}

// One three-column table of the journal: relative widths 4.5, 2, 2, every
// cell framed.
class JournalTable {
public:
    void section(const std::string& label, const std::string& middle, const std::string& amount) {
        // The background is keyed by the index of the row about to be added, so it must be set
        // before the push; afterwards the size would point one row too far.
        t_.rowBackgrounds[static_cast<int>(t_.rows.size())] = kSection;
        t_.rows.push_back({para(label, style(9, true)), para(middle, style(9, true), Align::center),
                           para(amount, style(9, true), Align::right)});
    }
    // Bold affects the label only, while the colour applies to the three cells.
    void data(const std::string& label, const std::string& middle, const std::string& amount, bool bold = false,
              QColor color = Qt::black) {
        t_.rows.push_back({para(label, style(9, bold, false, color)), para(middle, style(9, false, false, color), Align::center),
                           para(amount, style(9, false, false, color), Align::right)});
    }
    void spacer() { t_.rows.push_back({gap(0), gap(0), gap(0)}); }
    BlockPtr block() {
        // The label column takes 4.5 of 8.5 shares, about 53% of the width.
        t_.columns = {TableColumn{false, 4.5}, TableColumn{false, 2}, TableColumn{false, 2}};
        t_.borderWidth = 0.5;
        t_.cellPaddingH = 5;
        t_.cellPaddingV = 3;
        return table(t_);
    }

private:
    Table t_;
};

}  // namespace journal_pdf_detail

using namespace journal_pdf_detail;

// One shared instance, so that faces loaded for one journal serve the next.
JournalCaissePdfService& JournalCaissePdfService::instance() {
    static JournalCaissePdfService service;
    return service;
}

// Faces that load are kept; while the regular one is missing the next
// journal tries again.
JournalCaissePdfService::JournalCaissePdfService()
    : fonts_(FontRules{{Face::regular, Face::bold, Face::italic}, false, true, false}) {}

void JournalCaissePdfService::setFontSource(std::shared_ptr<FontSource> source) { fonts_.setSource(std::move(source)); }

std::string JournalCaissePdfService::documentName(const SessionCaisse& session) {
    // Slashes would read as folder separators in a file name, so 14/12/2026 becomes 14-12-2026, as
    // in "Journal_POS-1_14-12-2026".
    std::string d = date(session.dateOuverture);
    for (char& c : d)
        if (c == '/') c = '-';
    return "Journal_" + session.reference + "_" + d;
}

std::string JournalCaissePdfService::genererJournal(std::optional<double> montantCompte,
                                                    std::optional<double> montantVerse,
                                                    std::optional<double> montantReporte, const SessionCaisse& s,
                                                    const std::vector<Vente>& ventes) {
    const auto settings = documentSettings();
    std::optional<QImage> logo;
    if (settings) {
        // The company's logo comes first and the one of the print settings serves only when that
        // is empty. Without settings the journal is still produced, with no logo.
        std::string path = settings->identite.logoPath;
        if (path.empty() && settings->impression.logoPath) path = *settings->impression.logoPath;
        logo = loadLogo(path, LogoRules{true, false, true, true}, documentManagedImages());
    }

    double q = 0;
    Stats articles;
    Stats clients;
    // One pass fills three totals: q for the journal, qv for the current sale and one entry per
    // article name. A sale of two coffees and one tea adds 3 to q, 2 and 1 to the articles, and 3
    // to its client. Articles that share a name share a line.
    for (const Vente& v : ventes) {
        double qv = 0;
        for (const LigneVente& l : v.lignes) {
            q += l.quantite;
            qv += l.quantite;
            Stat& a = statOf(articles, l.articleNom);
            a.quantite += l.quantite;
            a.montant += l.montantHT();
        }
        // Sales with no client name are gathered under one common entry.
        Stat& c = statOf(clients, v.clientNom ? *v.clientNom : std::string("Client de passage"));
        c.quantite += qv;
        c.montant += v.sousTotal() - v.remiseMontant();
    }
    // The range follows the order of the list received, which is not sorted here: its first and
    // last references are shown, a single sale shows its own, and an empty list shows a dash.
    std::string plage = "-";
    if (ventes.size() == 1)
        plage = ventes.front().reference;
    else if (ventes.size() > 1)
        plage = "(" + ventes.front().reference + " - " + ventes.back().reference + ")";

    // An amount given by the caller wins over the one stored on the session. Presence decides, not
    // value: a counted amount of 0 is kept as a real count.
    const std::optional<double> compte = montantCompte ? montantCompte : s.fondCaisseFinal;
    const std::optional<double> verse = montantVerse ? montantVerse : s.montantVerse;
    const std::optional<double> reporte = montantReporte ? montantReporte : s.montantReportANouveau;
    // With an opening float of 20000 and 50000 of session cash, 70000 is expected, and a count of
    // 69500 gives a gap of -500. Only when no count is known does the gap stored on the session
    // serve.
    const double attendu = s.fondCaisseInitial + s.totalEspeces;
    const std::optional<double> ecart = compte ? std::optional(*compte - attendu) : s.ecartCaisse;

    const std::string qr = "REF:" + s.reference + "\nDATE:" + date(s.dateOuverture) + "\nCA:" +
                           formatDouble(s.totalVentesTTC) + "\nCAISSIER:" + s.caissierNom;
    // The count stored on the session, not the size of the list, since a journal can be generated
    // with an empty list. It divides the averages below, which therefore fall back to a dash when
    // it is 0.
    const std::int64_t n = s.nombreVentes;
    const std::string ca = fmt(s.totalVentesTTC);

    std::vector<RowItem> title{flex(para("CAISSE " + s.reference + " DU " + date(s.dateOuverture), style(12, true)))};
    // The logo and the small space after it are added together, so without a logo the title runs
    // up to the QR code.
    if (logo) {
        title.push_back(natural(image(*logo, 56, 56)));
        title.push_back(fixed(6, gap(0)));
    }
    title.push_back(natural(qrCode(qr, 64)));
    std::vector<BlockPtr> flow{row(std::move(title)), gap(12)};

    JournalTable t1;
    const std::string xn = "(x " + std::to_string(n) + ")";
    t1.section("CHIFFRE D'AFFAIRES TTC", xn, ca);
    t1.data("Chiffre d'affaires TTC", xn, ca);
    t1.data(std::to_string(n) + " Ticket" + (n >= 2 ? "s" : "") + " " + plage, "+0%",
            n >= 1 ? num(s.totalVentesTTC / static_cast<double>(n)) + " en moy." : "-");
    // The plural starts above 1, so a quantity of 1.5 takes it while 0 and 1 stay singular.
    t1.data(qty(q) + " article" + (q > 1 ? "s" : "") + " vendu" + (q > 1 ? "s" : ""), "+0%",
            q > 0 && n > 0 ? num(q / static_cast<double>(n)) + " en moy." : "-");
    flow.push_back(t1.block());
    flow.push_back(gap(8));

    JournalTable t2;
    t2.section("MOUVEMENTS & SOLDES", "", ca);
    t2.data("Report à nouveau", "-", fmt(s.fondCaisseInitial));
    // A missing count, as for cheques and transfers, and a count of 0 both print a dash.
    for (const auto& e : encaissementsParMode(s, ventes))
        t2.data("Encaissement " + e.libelle, e.nombreVentes.value_or(0) ? "x " + std::to_string(*e.nombreVentes) : "-",
                fmt(e.montant));
    // The exact comparison with 0 works because the function already turns rounding remainders
    // into 0.
    if (const double hors = especesHorsVentes(s, ventes); hors != 0) t2.data(kLibelleEspecesHorsVentes, "-", fmt(hors));
    t2.data("Dépenses effectuées", "-", "Néant");
    t2.spacer();
    t2.data("CLOTURE DE CAISSE", "", s.reference, true);
    t2.data("Solde en Espèces (Théorique)", "-", fmt(attendu));
    t2.data("Solde en Espèces (Réel)", "-", compte ? fmt(*compte) : "-");
    // No line is printed when the gap is unknown. Up to 0.01 either way counts as balanced and
    // prints a green zero; -500 prints red in brackets and +200 orange. The plus sign is added by
    // hand, whereas a negative amount brings its own sign.
    if (ecart) {
        const double e = *ecart;
        const bool marked = std::abs(e) > 0.01;
        const std::string label = e < -0.01 ? "ÉCART NÉGATIF CONSTATÉ" : e > 0.01 ? "ÉCART POSITIF CONSTATÉ" : "ÉCART CONSTATÉ";
        const QColor color = e < -0.01 ? kRed : e > 0.01 ? kOrange : kGreen;
        const std::string value = marked ? "(" + std::string(e >= 0 ? "+" : "") + fmt(e) + ")"
                                         : "0 " + AppConstants::currencySymbol;
        t2.data(label, "-", value, marked, color);
    }
    // An amount of 0 prints a dash, like a missing one.
    t2.data("Transfert en Banque", "-", verse && *verse > 0 ? fmt(*verse) : "-");
    t2.data("A reporter", "-", reporte && *reporte > 0 ? fmt(*reporte) : "-");
    t2.spacer();
    t2.data("Ouverture " + date(s.dateOuverture), time(s.dateOuverture), s.caissierNom);
    // A session still open has no closing line. The name is that of whoever closed it, else the
    // cashier's.
    if (s.dateFermeture)
        t2.data("Clôture " + date(*s.dateFermeture), time(*s.dateFermeture), s.fermeParNom ? *s.fermeParNom : s.caissierNom);
    flow.push_back(t2.block());
    flow.push_back(gap(8));

    // This table depends on sale lines and the next one on sales, so sales without lines still
    // list their clients.
    if (!articles.empty()) {
        JournalTable ta;
        ta.section("ARTICLES (" + std::to_string(articles.size()) + ")", "x " + qty(q) + " art.", ca);
        for (const auto& [nom, st] : articles) ta.data(nom, "x " + qty(st.quantite) + " art.", num(st.montant));
        flow.push_back(ta.block());
        flow.push_back(gap(8));
    }
    if (!ventes.empty()) {
        JournalTable tc;
        tc.section("CLIENTS", "x " + qty(q) + " art.", ca);
        for (const auto& [nom, st] : clients) tc.data(nom, "x " + qty(st.quantite) + " art.", num(st.montant));
        flow.push_back(tc.block());
        flow.push_back(gap(8));
    }
    // A session has a single cashier, so the agent's line and the total carry the same figures.
    JournalTable tk;
    tk.section("PRESTATIONS PAR AGENT", "", "");
    tk.data("CAISSIERS (1)", "", "", true);
    tk.data("-" + s.caissierNom, "x " + qty(q) + " art.", num(s.totalVentesTTC));
    tk.data("TOTAL CAISSIERS :", "x " + qty(q) + " art.", ca, true);
    flow.push_back(tk.block());

    // Read once, so the date and time in the footer belong to the same instant and are identical
    // on each page.
    const DateTime now = DateTime::now();
    const std::string footerText = "Caisse " + s.reference + " du " + date(s.dateOuverture) + " - Edité le " + date(now) +
                                   " à " + time(now) + " par " + s.caissierNom;
    Document doc(fonts_.faces());
    // The flow is moved into the document and must not be used afterwards. The footer is a
    // function because the page count is known only once the flow has been laid out; it keeps its
    // own copy of the text.
    doc.addFlow(PdfPageFormat{595.28, 841.89, 28, 24, 28, 32}, std::move(flow), {}, [footerText](int page, int count) {
        return column({rule(1, kRule), gap(4),
                       row({flex(para(footerText, style(7, false, true, kFooter))),
                            natural(para(std::to_string(page) + "/" + std::to_string(count), style(7, false, false, kFooter),
                                         Align::right))})});
    });
    return doc.save("Journal de caisse " + s.reference);
}

void JournalCaissePdfService::printJournal(QWidget* context, std::optional<double> montantCompte,
                                           std::optional<double> montantVerse, std::optional<double> montantReporte,
                                           const SessionCaisse& session, const std::vector<Vente>& ventes,
                                           bool forceShare) {
    const std::string bytes = genererJournal(montantCompte, montantVerse, montantReporte, session, ventes);
    const std::string name = documentName(session);
    if (!forceShare) {
        const auto settings = documentSettings();
        // Points into the local settings, which must therefore live until the print call returns;
        // null when no settings are loaded.
        const parametres::ParametresImpression* imp = settings ? &settings->impression : nullptr;
        const PdfPageFormat a4 = PdfPageFormat::a4();
        // Prints when a printer is listed or the preferences call for asking; otherwise falls
        // through to sharing, so the journal still has a way out on a machine with no printer.
        if (!PrintPreferencesService::listPrinters().empty() || PrintPreferencesService::shouldAskPrinter(imp, a4)) {
            PrintPreferencesService().printPdf(context, "Journal de caisse", imp, name, bytes, a4);
            return;
        }
    }
    sharePdf(context, bytes, name + ".pdf");
}

void JournalCaissePdfService::savePdf(QWidget* context, std::optional<double> montantCompte,
                                      std::optional<double> montantVerse, std::optional<double> montantReporte,
                                      const SessionCaisse& session, const std::vector<Vente>& ventes) {
    printJournal(context, montantCompte, montantVerse, montantReporte, session, ventes, true);
}

}  // namespace tavrin::ventes
