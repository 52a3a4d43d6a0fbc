// The sales window: the sales of a date range as the period figures read
// them. A year of a busy shop is a hundred thousand sales, so the read takes
// only the columns the figures use, through the date index, and scans the
// stored lines and payments once, keeping the few members it needs instead of
// building every record. Whatever the scan does not know for certain (bad
// text, a value of an unexpected kind, a number out of range) is read by the
// store's own decoding instead, so the answer is always the full read's.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_database_service_ventes.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/database/window_list_scanner.h"
#include "core/repository/data_repository_interface.h"
#include "features/ventes/models/ligne_vente.h"
#include "features/ventes/models/lignes_totaux.h"
#include "platform/log.h"
#include "platform/sqlite.h"

namespace tavrin {

// Goes through the sale line's own formula by building a line with just the three members it is
// given here, so that the row cannot round or discount differently from the full record.
double VenteWindowRow::Ligne::montantHT() const {
    return ventes::LigneVente{.quantite = quantite, .prixUnitaireHT = prixUnitaireHT, .remise = remise}.montantHT();
}

// Adds the line amounts in stored order, which keeps the result identical to the record's to the
// last bit. A row without lines gives 0.
double VenteWindowRow::sousTotal() const {
    double s = 0;
    for (const auto& l : lignes) s += l.montantHT();
    return s;
}

// remiseGlobale is a percentage: 10 on a subtotal of 100 takes off 10. The discount is rounded
// here, once for the whole sale, and the other figures subtract this rounded amount.
double VenteWindowRow::remiseMontant() const { return ventes::arrondiMontant(sousTotal() * (remiseGlobale / 100)); }

// Adds up the payments marked as third-party and hands the sum, with the amount after discount, to
// the shared rule that decides the share.
double VenteWindowRow::partTiers() const {
    double tiers = 0;
    for (const auto& p : paiements)
        if (p.tiersPayant) tiers += p.montant;
    return ventes::partTiersPayant(sousTotal() - remiseMontant(), tiers);
}

// Defined as what remains, so that the two shares together make up the amount after discount: with
// 100, a discount of 10 and a third-party share of 60, the client's share is 30.
double VenteWindowRow::partClient() const { return sousTotal() - remiseMontant() - partTiers(); }

// Narrows a complete record to a row, for readers that already hold one. A member added to the row
// must be filled here, in the scan and in the store's fallback, or the paths would give different
// rows for the same sale.
VenteWindowRow VenteWindowRow::of(const ventes::Vente& v) {
    VenteWindowRow out{.id = v.id, .reference = v.reference, .date = v.date, .statut = v.statut, .clientId = v.clientId,
                       .clientNom = v.clientNom, .validatedBy = v.validatedBy, .createdByName = v.createdByName,
                       .notes = v.notes, .remiseGlobale = v.remiseGlobale};
    out.lignes.reserve(v.lignes.size());
    for (const auto& l : v.lignes)
        out.lignes.push_back({.articleId = l.articleId, .articleNom = l.articleNom, .quantite = l.quantite,
                              .prixUnitaireHT = l.prixUnitaireHT, .remise = l.remise, .prixAchat = l.prixAchat,
                              .tva = l.tva, .formuleId = l.formuleId});
    out.paiements.reserve(v.paiements.size());
    for (const auto& p : v.paiements)
        out.paiements.push_back(
            {.type = p.type, .montant = p.montant, .tiersPayant = p.estTiersPayant()});
    return out;
}

namespace {

// The stored lines, the scan's way; none when the text needs the store's reading.
std::optional<std::vector<VenteWindowRow::Ligne>> windowScanLignes(WindowListScanner& scanner, std::string_view text) {
    std::vector<VenteWindowRow::Ligne> out;
    // What a member lacking from a stored line reads as (a stored null): the
    // stored line's default, as the store reads it.
    const LigneVenteEmbedded fresh{};
    // The starting point for a stored object: numbers begin at the stored model's defaults, so a
    // key that never turns up leaves the right value behind.
    const VenteWindowRow::Ligne absent{.quantite = fresh.quantite,
                                       .prixUnitaireHT = fresh.prixUnitaireHT,
                                       .remise = fresh.remise,
                                       .tva = fresh.tva};
    // The scanner is shared between texts and rows, so it has to be pointed at this text before
    // each scan.
    scanner.reset(text);
    // The first callback opens a row for each list item, the second says which keys are wanted,
    // the third receives their values. An item that is not an object still yields a blank line, so
    // the number of lines matches the stored list.
    const bool ok = scanner.scan(
        [&](bool object) { out.push_back(object ? absent : VenteWindowRow::Ligne{}); },
        [](std::string_view k) {
            // Each key accepted here needs its own branch below. The last branch takes whatever is
            // left as the discount, so a key added to this list alone would overwrite it.
            return k == "articleId" || k == "articleNom" || k == "quantite" || k == "prixUnitaireHT" || k == "remise" ||
                   k == "prixAchat" || k == "tva" || k == "formuleId";
        },
        [&](std::string_view k, const WindowScalar& v) {
            // The line opened last by the first callback; values arrive after their item has been
            // opened, so the vector is not empty here.
            auto& l = out.back();
            if (k == "articleId") l.articleId = v.asText();
            else if (k == "articleNom") l.articleNom = v.asText();
            else if (k == "quantite") l.quantite = v.asDouble(absent.quantite);
            else if (k == "prixUnitaireHT") l.prixUnitaireHT = v.asDouble(absent.prixUnitaireHT);
            else if (k == "prixAchat") l.prixAchat = v.kind == WindowScalar::Kind::null ? std::nullopt
                                                                                       : std::optional<double>(v.asDouble());
            else if (k == "tva") l.tva = v.asDouble(absent.tva);
            else if (k == "formuleId") l.formuleId = v.kind == WindowScalar::Kind::text ? std::optional(v.asText()) : std::nullopt;
            else l.remise = v.asDouble(absent.remise);
        });
    // A scan that gives up may have filled some lines already. They are thrown away, so that the
    // caller reads the whole text again the store's way and never mixes the two.
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::vector<VenteWindowRow::Paiement>> windowScanPaiements(WindowListScanner& scanner,
                                                                         std::string_view text) {
    std::vector<VenteWindowRow::Paiement> out;
    // The amount starts at the stored model's default, for the same reason as in the lines.
    const VenteWindowRow::Paiement absent{.montant = PaiementEmbedded{}.montant};
    scanner.reset(text);
    const bool ok = scanner.scan(
        [&](bool object) { out.push_back(object ? absent : VenteWindowRow::Paiement{}); },
        [](std::string_view k) { return k == "type" || k == "montant" || k == "nomMode"; },
        [&](std::string_view k, const WindowScalar& v) {
            auto& p = out.back();
            if (k == "montant") {
                p.montant = v.asDouble(absent.montant);
            } else if (k == "nomMode") {
                // There is no stored flag: the mark is derived from the name of the payment mode,
                // and a name that is missing or not text leaves it false.
                p.tiersPayant = v.kind == WindowScalar::Kind::text && ventes::estNomModeTiersPayant(v.text);
            } else {
                // An unknown name or a value that is not text becomes especes instead of failing,
                // so a type such as "inconnu" does not lose the payment or its amount.
                p.type = v.kind == WindowScalar::Kind::text
                             ? enumFromNameOr<ventes::TypePaiement>(v.text, ventes::TypePaiement::especes)
                             : ventes::TypePaiement::especes;
            }
        });
    if (!ok) return std::nullopt;
    return out;
}

// Tries the scan first and falls back to the store's decoding when the column holds no text, for
// instance NULL, or when the scan declined. The slow path defines the right answer; the fast one
// may only agree with it or step aside.
std::vector<VenteWindowRow::Ligne> windowLignes(WindowListScanner& scanner, const SqlValue& stored) {
    if (const auto* text = std::get_if<std::string>(&stored))
        if (auto fast = windowScanLignes(scanner, *text)) return std::move(*fast);
    std::vector<VenteWindowRow::Ligne> out;
    for (const auto& l : store::StoreCodec<std::vector<LigneVenteEmbedded>>::fromSql(
             stored, store::detail::noFallback<std::vector<LigneVenteEmbedded>>()))
        out.push_back({.articleId = l.articleId, .articleNom = l.articleNom, .quantite = l.quantite,
                       .prixUnitaireHT = l.prixUnitaireHT, .remise = l.remise, .prixAchat = l.prixAchat,
                              .tva = l.tva, .formuleId = l.formuleId});
    return out;
}

// The same two steps for payments. The fallback derives the third-party mark from the mode's name,
// as the scan does, since the decoded payment carries the name and not the mark.
std::vector<VenteWindowRow::Paiement> windowPaiements(WindowListScanner& scanner, const SqlValue& stored) {
    if (const auto* text = std::get_if<std::string>(&stored))
        if (auto fast = windowScanPaiements(scanner, *text)) return std::move(*fast);
    std::vector<VenteWindowRow::Paiement> out;
    for (const auto& p : store::StoreCodec<std::vector<PaiementEmbedded>>::fromSql(
             stored, store::detail::noFallback<std::vector<PaiementEmbedded>>()))
        out.push_back({.type = p.type, .montant = p.montant,
                       .tiersPayant = p.nomMode && ventes::estNomModeTiersPayant(*p.nomMode)});
    return out;
}

}  // namespace

// Serves the sales of a period, newest first, optionally for one client name. With a database it
// reads the needed columns directly; without one it narrows the records obtained by
// getVentesByDateRange.
std::vector<VenteWindowRow> IsarVentesOperations::readVentesWindow(const DateTime& start, const DateTime& end,
                                                                   const std::optional<std::string>& clientNom) {
    // The cast relies on this object being the operations part of an IsarDatabaseService; it is
    // not checked at run time.
    auto& s = static_cast<IsarDatabaseService&>(*this);
    std::vector<VenteWindowRow> out;
    if (!s.hasDatabase()) {
        // The range query knows nothing of the client name, so the filter is applied here. Without
        // a name all sales pass; with one, a sale that has no client name does not match.
        for (const auto& v : getVentesByDateRange(start, end))
            if (!clientNom || v.clientNom == clientNom) out.push_back(VenteWindowRow::of(v));
        return out;
    }
    using store::StoreCodec;
    using OptText = std::optional<std::string>;
    const auto& schema = VenteIsar::schema();
    // The full read's condition and order, so that both serve the same sales in the same order.
    std::vector<SqlValue> params;
    // The order of this list is the contract with the column numbers 0 to 11 read below; a column
    // inserted in the middle shifts those after it. Building the condition also fills params, in
    // the order of its placeholders.
    const std::string sql = "SELECT \"businessId\", \"date\", \"statut\", \"clientId\", \"clientNom\", \"validatedBy\", "
                            "\"remiseGlobale\", \"lignes\", \"paiements\", \"createdByName\", \"reference\", \"notes\" FROM " + schema.sql().table + " WHERE " +
                            (clientNom ? VenteIsar::dateBetween(start, end) && store::Filter::equalTo("clientNom", *clientNom)
                                       : VenteIsar::dateBetween(start, end))
                                .toSql(schema, params) +
                            store::detail::sortSql(schema, {VenteIsar::sortByDateDesc()});
    // One scanner serves all rows and both lists of each row, instead of being built anew for each
    // text.
    WindowListScanner scanner;
    s.isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        // params is declared outside the lambda and not changed after this point, so the bound
        // values stay in place while the rows are stepped through.
        st.bindAllStatic(params);
        while (st.step()) {
            VenteWindowRow r;
            // Read before the try block, so that the warning in the handler can name the sale it
            // leaves out.
            r.id = StoreCodec<std::string>::fromSql(st.column(0), store::detail::noFallback<std::string>());
            try {
                r.date = StoreCodec<DateTime>::fromSql(st.column(1), store::detail::noFallback<DateTime>());
                // An unusable status reads as a draft instead of raising an error, so it does not
                // cost the row.
                r.statut = StoreCodec<ventes::StatutVente>::fromSql(st.column(2), ventes::StatutVente::brouillon);
                r.clientId = StoreCodec<OptText>::fromSql(st.column(3), store::detail::noFallback<OptText>());
                r.clientNom = StoreCodec<OptText>::fromSql(st.column(4), store::detail::noFallback<OptText>());
                r.validatedBy = StoreCodec<OptText>::fromSql(st.column(5), store::detail::noFallback<OptText>());
                r.remiseGlobale = StoreCodec<double>::fromSql(st.column(6), store::detail::noFallback<double>());
                // Kept in a variable because it is used twice: for the lines themselves and for
                // telling an unreadable text from a list that is really empty. NULL is not a text
                // and so is never marked as unreadable.
                const SqlValue lignes = st.column(7);
                r.lignes = windowLignes(scanner, lignes);
                // Read as the store reads it (no lines), but marked, so that a
                // figure can leave it out rather than count a sale of nothing.
                r.lignesIllisibles = r.lignes.empty() && std::holds_alternative<std::string>(lignes) &&
                                     !store::detail::parseStoredJson(lignes);
                r.paiements = windowPaiements(scanner, st.column(8));
                r.createdByName = StoreCodec<std::string>::fromSql(st.column(9), std::string());
                r.reference = StoreCodec<std::string>::fromSql(st.column(10), std::string());
                r.notes = StoreCodec<OptText>::fromSql(st.column(11), store::detail::noFallback<OptText>());
            } catch (const JsonReadError& e) {
                // One bad row never hides the others, as in the full read.
                log::warning("Ligne illisible ignorée dans ventes (" + r.id + ") : " + e.what());
                // Skips the append, so a row that was filled only halfway never reaches the
                // caller.
                continue;
            }
            out.push_back(std::move(r));
        }
        // The statement is held by the connection and only referred to here; the reset ends this
        // run of it once the rows have been read.
        st.reset();
    });
    return out;
}

}  // namespace tavrin
