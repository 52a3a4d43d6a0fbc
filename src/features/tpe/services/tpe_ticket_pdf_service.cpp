/*
 * Lays out the receipt of one payment as a single-page PDF and returns the document's bytes.
 * `_generer` first gathers the fonts, the settings and the QR text, then appends blocks to one
 * vector, so the order of the code is the order on paper. Settings come from an injected source or
 * from the shared ParametresService; without them the receipt is still made, with no footer and
 * only a heading in the QR code. The small static functions turn raw fields into printed text and
 * touch no state.
 */
#include "features/tpe/services/tpe_ticket_pdf_service.h"

#include <QString>

#include "core/currency/app_constants.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tpe/services/tpe_service.h"
#include "platform/pdf/pdf_document.h"
#include "platform/text.h"

namespace tavrin::tpe {

using namespace tavrin::pdf;

namespace {

// Goes through QString because its upper-casing knows Unicode, while a byte-by-byte conversion
// would miss accented UTF-8 letters.
std::string tpeTicketUpper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

// Absent and empty count as the same, so an empty text never prints a label with nothing after it.
bool tpeTicketSet(const std::optional<std::string>& s) { return s && !s->empty(); }

BlockPtr tpeTicketRef(const std::string& label, const std::string& value, bool bold) {
    return row({natural(para(label + " : ", style(7))), flex(para(value, style(7, bold)))});
}

}  // namespace

// The shared object is built on the first call. A source set on it applies to each later user of
// the same instance.
TpeTicketPdfService& TpeTicketPdfService::instance() {
    static TpeTicketPdfService service;
    return service;
}

// The three faces together or none; a failed load is tried again next time.
TpeTicketPdfService::TpeTicketPdfService() : fonts_(FontRules{}) {}

// An injected source has the last word: if it returns nothing, the shared service is not asked.
// Without one, loading happens only when no settings are present. The result can still be empty
// afterwards, so callers must check it.
std::optional<parametres::ParametresGeneraux> TpeTicketPdfService::settings() const {
    if (settings_) return settings_();
    auto& service = parametres::ParametresService::instance();
    if (!service.parametresGeneraux()) service.chargerParametres();
    return service.parametresGeneraux();
}

// Empty values leave out their whole line. The trailing newlines are cut at the end, so with no
// identity at all the result is the heading alone, without the blank line that follows it.
std::string TpeTicketPdfService::_buildQrData(const std::string& nom, const parametres::IdentiteEntreprise& id) {
    std::string s = "=== IDENTITE DE L'ENTREPRISE ===\n\n";
    const auto line = [&s](const char* label, const std::string& v) {
        if (!v.empty()) s += std::string(label) + v + "\n";
    };
    line("Nom : ", nom);
    line("Adresse : ", id.adresse);
    line("Tel : ", id.telephone);
    line("Email : ", id.email);
    line("Web : ", id.siteWeb);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

// "CB" must match exactly while the mobile-money code is compared in upper case: "momo" gives
// "Mobile Money", but "cb" gives the dash.
std::string TpeTicketPdfService::modeLibelle(const std::optional<std::string>& typePayment) {
    if (!typePayment) return "—";
    if (*typePayment == "CB") return "Carte Bancaire";
    if (tpeTicketUpper(*typePayment) == "MOMO") return "Mobile Money";
    return "—";
}

// This is a readable tail of the id, not a digest. It counts QString's UTF-16 units, so a
// multi-byte character is not cut in the middle of its bytes. "TX20260301ABCDEFGHIJ" gives
// "CDEFGHIJ", and "abc" gives "ABC".
std::string TpeTicketPdfService::hash(const std::string& id) {
    const QString q = QString::fromStdString(id);
    return (q.size() < 8 ? q : q.right(8)).toUpper().toStdString();
}

std::string TpeTicketPdfService::_generer(const TpeTransaction& t) {
    const FontFaces faces = fonts_.faces();
    const auto params = settings();
    // An empty identity stands in for missing settings, so the code below needs no further check
    // for them.
    const parametres::IdentiteEntreprise identite = params ? params->identite : parametres::IdentiteEntreprise{};
    const std::string piedPage = params ? params->impression.piedPage : std::string();
    const std::string qr = _buildQrData(identite.raisonSociale, identite);

    std::vector<BlockPtr> b;
    b.push_back(para("REÇU DE PAIEMENT", style(10, true), Align::center));
    b.push_back(gap(5));

    // Each optional line brings its own gap in front of it, so leaving one out leaves no hole in
    // the column.
    std::vector<BlockPtr> refs{tpeTicketRef("N° Reçu", t.id, true), gap(3),
                               tpeTicketRef("Initié le", tpeDateLocale(t.createdAt), false)};
    if (t.paidAt) {
        refs.push_back(gap(2));
        refs.push_back(tpeTicketRef("Réglé le", tpeDateLocale(*t.paidAt), true));
    }
    if (tpeTicketSet(t.docNumber)) {
        refs.push_back(gap(2));
        refs.push_back(tpeTicketRef("N° Document", *t.docNumber, false));
    }
    // The QR code and the spacer have fixed widths of 52 and 4, and the references share the row
    // with them.
    b.push_back(row({flex(column(std::move(refs))), fixed(4, gap(0)), fixed(52, qrCode(qr, 52))}));
    b.push_back(gap(5));

    std::vector<BlockPtr> client{para("CLIENT", style(6, true)), gap(3)};
    if (tpeTicketSet(t.clientNom)) {
        client.push_back(para(*t.clientNom, style(8, true)));
        client.push_back(gap(2));
    }
    client.push_back(para("Payeur : " + t.phoneNumber, style(7)));
    b.push_back(box(column(std::move(client)), BoxStyle{.padding = 5, .borderWidth = 0.5}));
    b.push_back(gap(5));

    // Printed with no decimals: 15000.6 appears as 15 001.
    b.push_back(box(labelValue("MONTANT TTC", style(8, true), AppConstants::formatCurrency(t.amount, 0), style(10, true)),
                    BoxStyle{.padding = 5, .borderWidth = 1.5}));
    b.push_back(gap(4));
    std::vector<BlockPtr> details{labelValue("Mode de paiement", style(7), modeLibelle(t.typePayment), style(7))};
    // The reason comes first and the description fills in when the reason is absent or empty. The
    // spreadsheet export prefers them the other way round.
    std::optional<std::string> motif;
    if (tpeTicketSet(t.reason))
        motif = t.reason;
    else if (tpeTicketSet(t.description))
        motif = t.description;
    if (motif) {
        details.push_back(gap(2));
        details.push_back(labelValue("Motif", style(7), *motif, style(7)));
    }
    b.push_back(box(column(std::move(details)), BoxStyle{.padding = 5, .borderWidth = 0.5}));
    b.push_back(gap(5));

    b.push_back(box(para("✓  PAIEMENT REÇU", style(10, true), Align::center),
                    BoxStyle{.padding = 7, .paddingH = 5, .borderWidth = 1}));
    b.push_back(gap(6));
    // The separating rule belongs to the footer, so both disappear when the footer text is empty.
    if (!piedPage.empty()) {
        b.push_back(rule(0.5));
        b.push_back(gap(2));
        b.push_back(para(piedPage, style(7, false, true), Align::center));
        b.push_back(gap(4));
    }
    b.push_back(para("Réf: " + t.id + "  |  Hash: " + hash(t.id), style(5, false, true), Align::center));
    b.push_back(gap(6));
    // Encodes the id as stored, in its own letter case, unlike the upper-case tail printed above
    // it.
    b.push_back(aligned(barcode128(t.id, 170, 40, style(6)), Align::center));

    Document doc(faces);
    // Moves the blocks out of `b`, so nothing can be appended after this point.
    doc.addPage(pageFormat(), column(std::move(b)), false);
    return doc.save("Reçu " + t.id);
}

}  // namespace tavrin::tpe
