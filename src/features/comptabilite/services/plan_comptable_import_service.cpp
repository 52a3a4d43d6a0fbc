/*
 * Moves a chart of accounts in and out of the application: it exports accounts as
 * semicolon-separated CSV, imports them from CSV or a workbook, and seeds them from two built-in
 * lists. Both import formats are reduced to rows of fields and meet in _parseAndImportLines, which
 * checks each row, merges it with the stored accounts by number and sends one batch of patches to
 * ComptabiliteService. Choosing a path and working on the file are separate steps, which
 * exportToCsv, importFromCsv and importFromExcel chain together. Export failures are thrown, while
 * imports and template application turn a std::exception into a Json result with success false.
 * The account cache of ComptabiliteService is cleared after a write attempt, whether it worked or
 * not.
 */
#include "features/comptabilite/services/plan_comptable_import_service.h"

#include "core/database/record_patch.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/rapport_service.h"
#include "platform/plugins/file_dialogs.h"
#include "platform/spreadsheet.h"
#include "platform/text.h"

namespace tavrin::comptabilite {

namespace {

// One row of a built-in chart. The pointers refer to string literals, which live as long as the
// program, and pciCompte turns them into owned strings. Because lettrable defaults to false, only
// the rows that need it (401000 and 411000) spell out the fourth value.
struct PciModele {
    const char* numero;
    const char* libelle;
    ClasseCompte classe;
    bool lettrable = false;
};

using C = ClasseCompte;

// The class is written by hand here and not derived from the number, so a new row must keep the
// two in step, as 512000 does with classe5_tresorerie. Each number must appear once, because the
// account id is built from it. Row order is free: exportCsvText sorts by number anyway.
const PciModele kPciPcg[] = {
    {"101000", "Capital social", C::classe1_capitaux},
    {"106000", "Réserves", C::classe1_capitaux},
    {"108000", "Compte de l'exploitant", C::classe1_capitaux},
    {"120000", "Résultat de l'exercice (bénéfice)", C::classe1_capitaux},
    {"129000", "Résultat de l'exercice (perte)", C::classe1_capitaux},
    {"164000", "Emprunts auprès des établissements de crédit", C::classe1_capitaux},
    {"211000", "Terrains", C::classe2_immobilisations},
    {"213000", "Constructions", C::classe2_immobilisations},
    {"215000", "Installations techniques, matériel et outillage", C::classe2_immobilisations},
    {"218000", "Autres immobilisations corporelles", C::classe2_immobilisations},
    {"281000", "Amortissements des immobilisations corporelles", C::classe2_immobilisations},
    {"370000", "Stock de marchandises", C::classe3_stocks},
    {"310000", "Matières premières et fournitures", C::classe3_stocks},
    {"397000", "Dépréciations des stocks de marchandises", C::classe3_stocks},
    {"401000", "Fournisseurs", C::classe4_tiers, true},
    {"408000", "Fournisseurs - Factures non parvenues", C::classe4_tiers},
    {"411000", "Clients", C::classe4_tiers, true},
    {"418000", "Clients - Produits non encore facturés", C::classe4_tiers},
    {"421000", "Personnel - Rémunérations dues", C::classe4_tiers},
    {"425000", "Personnel - Avances et acomptes", C::classe4_tiers},
    {"431000", "Sécurité sociale", C::classe4_tiers},
    {"445660", "TVA déductible sur autres biens et services", C::classe4_tiers},
    {"445710", "TVA collectée", C::classe4_tiers},
    {"447000", "Autres impôts, taxes et versements assimilés", C::classe4_tiers},
    {"512000", "Banque", C::classe5_tresorerie},
    {"514000", "Chèques postaux", C::classe5_tresorerie},
    {"530000", "Caisse", C::classe5_tresorerie},
    {"601000", "Achats stockés - Matières premières", C::classe6_charges},
    {"607000", "Achats de marchandises", C::classe6_charges},
    {"606000", "Achats non stockés de matières et fournitures", C::classe6_charges},
    {"613000", "Locations", C::classe6_charges},
    {"615000", "Entretien et réparations", C::classe6_charges},
    {"616000", "Primes d'assurance", C::classe6_charges},
    {"618000", "Divers", C::classe6_charges},
    {"625000", "Déplacements, missions et réceptions", C::classe6_charges},
    {"626000", "Frais postaux et de télécommunications", C::classe6_charges},
    {"627000", "Services bancaires et assimilés", C::classe6_charges},
    {"628000", "Divers charges externes", C::classe6_charges},
    {"641000", "Rémunérations du personnel", C::classe6_charges},
    {"645000", "Charges de sécurité sociale et de prévoyance", C::classe6_charges},
    {"651000", "Redevances pour concessions, brevets, licences", C::classe6_charges},
    {"661000", "Charges d'intérêts", C::classe6_charges},
    {"681000", "Dotations aux amortissements et provisions", C::classe6_charges},
    {"701000", "Ventes de produits finis", C::classe7_produits},
    {"706000", "Prestations de services", C::classe7_produits},
    {"707000", "Ventes de marchandises", C::classe7_produits},
    {"708000", "Produits des activités annexes", C::classe7_produits},
    {"760000", "Produits financiers", C::classe7_produits},
    {"771000", "Produits exceptionnels sur opérations de gestion", C::classe7_produits},
    {"781000", "Reprises sur amortissements et provisions", C::classe7_produits},
};

// The same number can carry another meaning than in the list above: 211000 is "Terrains" there and
// "Frais d'établissement" here. Since appliquerModele matches on the number alone when it does not
// replace, adding this list on top of the other keeps the label already stored.
const PciModele kPciOhada[] = {
    {"101000", "Capital social", C::classe1_capitaux},
    {"109000", "Actionnaires, capital souscrit non appelé", C::classe1_capitaux},
    {"120000", "Résultat de l'exercice (bénéfice)", C::classe1_capitaux},
    {"129000", "Résultat de l'exercice (perte)", C::classe1_capitaux},
    {"130000", "Résultat net", C::classe1_capitaux},
    {"160000", "Emprunts et dettes assimilées", C::classe1_capitaux},
    {"211000", "Frais d'établissement", C::classe2_immobilisations},
    {"241000", "Matériel industriel et commercial", C::classe2_immobilisations},
    {"244000", "Matériel et mobilier de bureau", C::classe2_immobilisations},
    {"245000", "Matériel de transport", C::classe2_immobilisations},
    {"281000", "Amortissements des immobilisations corporelles", C::classe2_immobilisations},
    {"311000", "Marchandises", C::classe3_stocks},
    {"321000", "Matières premières", C::classe3_stocks},
    {"391000", "Dépréciations des stocks de marchandises", C::classe3_stocks},
    {"401000", "Fournisseurs", C::classe4_tiers, true},
    {"408000", "Fournisseurs, factures non parvenues", C::classe4_tiers},
    {"411000", "Clients", C::classe4_tiers, true},
    {"418000", "Clients, produits à recevoir", C::classe4_tiers},
    {"421000", "Personnel, rémunérations dues", C::classe4_tiers},
    {"422000", "Personnel, avances et acomptes", C::classe4_tiers},
    {"431000", "Sécurité sociale", C::classe4_tiers},
    {"443100", "TVA facturée sur ventes", C::classe4_tiers},
    {"445200", "TVA récupérable sur achats", C::classe4_tiers},
    {"447000", "État, impôts retenus à la source", C::classe4_tiers},
    {"449000", "État, crédit de TVA", C::classe4_tiers},
    {"521000", "Banques locales", C::classe5_tresorerie},
    {"531000", "Chèques à encaisser", C::classe5_tresorerie},
    {"571000", "Caisse", C::classe5_tresorerie},
    {"601000", "Achats de marchandises", C::classe6_charges},
    {"602000", "Achats de matières premières", C::classe6_charges},
    {"604000", "Achats stockés de matières et fournitures", C::classe6_charges},
    {"605000", "Autres achats", C::classe6_charges},
    {"613000", "Locations", C::classe6_charges},
    {"615000", "Entretien, réparations et maintenance", C::classe6_charges},
    {"616000", "Primes d'assurance", C::classe6_charges},
    {"618000", "Autres charges externes", C::classe6_charges},
    {"625000", "Déplacements, missions et réceptions", C::classe6_charges},
    {"626000", "Frais postaux et de télécommunications", C::classe6_charges},
    {"627000", "Services bancaires et assimilés", C::classe6_charges},
    {"641000", "Salaires et appointements", C::classe6_charges},
    {"645000", "Charges sociales", C::classe6_charges},
    {"646000", "Charges de personnel intérimaire", C::classe6_charges},
    {"651000", "Pertes sur créances clients", C::classe6_charges},
    {"671000", "Intérêts des emprunts", C::classe6_charges},
    {"681000", "Dotations aux amortissements", C::classe6_charges},
    {"701000", "Ventes de marchandises", C::classe7_produits},
    {"702000", "Ventes de produits finis", C::classe7_produits},
    {"706000", "Services vendus", C::classe7_produits},
    {"707000", "Produits accessoires", C::classe7_produits},
    {"758000", "Produits divers", C::classe7_produits},
    {"760000", "Produits financiers", C::classe7_produits},
    {"771000", "Intérêts de prêts", C::classe7_produits},
    {"781000", "Reprises d'amortissements", C::classe7_produits},
    {"810000", "Valeur comptable des cessions d'immobilisations", C::classe8_special},
    {"820000", "Produits des cessions d'immobilisations", C::classe8_special},
    {"830000", "Charges hors activités ordinaires", C::classe8_special},
    {"840000", "Produits hors activités ordinaires", C::classe8_special},
    {"870000", "Impôt sur le résultat", C::classe8_special},
};

// The id follows from the number, so "411000" gives "compte_411000" each time it is built. The
// values set here suit a new account; when the account already exists, _parseAndImportLines puts
// back its id, active flag, parent and creation date.
Compte pciCompte(const std::string& numero, const std::string& libelle, ClasseCompte classe, TypeCompte type,
                 bool lettrable, const DateTime& now) {
    // Designated initialisers must follow the order in which Compte declares its fields.
    // compteParentId is not named, so it keeps its default.
    return Compte{.id = "compte_" + numero,
                  .numero = numero,
                  .libelle = libelle,
                  .classe = classe,
                  .type = type,
                  .actif = true,
                  .lettrable = lettrable,
                  .createdAt = now,
                  .updatedAt = now};
}

// Taking the array by reference lets N be deduced, so a row added to a list needs no count changed
// elsewhere.
template <std::size_t N>
std::vector<Compte> pciModele(const PciModele (&modele)[N]) {
    // Read once before the loop, so that all accounts of one template share the same creation and
    // update time.
    const DateTime now = DateTime::now();
    std::vector<Compte> out;
    out.reserve(N);
    for (const auto& m : modele)
        out.push_back(pciCompte(m.numero, m.libelle, m.classe, TypeCompte::detail, m.lettrable, now));
    return out;
}

// Accepts ASCII digits only: "411000" passes, "41A" and "-1" do not. The empty check is needed
// because all_of returns true for an empty range. The plain comparison also copes with negative
// char values, which UTF-8 bytes can produce and for which std::isdigit is undefined.
bool pciChiffres(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The common failure shape of the imports and of appliquerModele. It has no counters, so a reader
// of the result must look at success before reading imported or updated.
Json pciEchec(const std::string& message) { return Json{{"success", false}, {"message", message}}; }

}  // namespace

// compta_ serves the ordinary reads and the patch batches, db_ is used only by the replace mode of
// appliquerModele, and files_ only by the two methods that open a dialog.
PlanComptableImportService::PlanComptableImportService(ComptabiliteService& compta, IsarDatabaseService& db,
                                                       FileSelector& files)
    : compta_(compta), db_(db), files_(files) {}

// Uses the same rule as the reports, so an imported account gets the class that RapportService
// derives from its number. An empty result makes the import reject the row.
std::optional<ClasseCompte> PlanComptableImportService::_classeFromNumero(const std::string& numero) {
    return RapportService::classeFromNumero(numero);
}

// Runs one line through the same CSV reader as a whole file. Input that yields no row gives one
// empty field instead of an empty vector, and if the text holds several records only the first is
// returned.
std::vector<std::string> PlanComptableImportService::_parseCsvLine(std::string_view line) {
    csv::Rows rows = csv::read(line, ';');
    if (rows.empty()) return {std::string()};
    return rows.front();
}

// Takes the vector by value because it sorts its own copy; the caller's order is left alone.
std::string PlanComptableImportService::exportCsvText(std::vector<Compte> comptes) {
    // Numbers are compared as text, not by value: "411" comes before "411000", and both come
    // before "42". The stable sort keeps the incoming order of accounts that share a number.
    std::stable_sort(comptes.begin(), comptes.end(), [](const Compte& a, const Compte& b) { return a.numero < b.numero; });
    // The header row must stay first and the columns in this order: _parseAndImportLines skips the
    // first record and reads the fields by position, 0 to 3. Id, active flag and parent are not
    // exported.
    csv::Rows rows{{"numero", "libelle", "type", "lettrable"}};
    // The label escape is undone by unescapeFormula on import, so changing one side alone would
    // alter labels on a round trip. The words "titrage" and "detail" and the values "1" and "0"
    // are likewise those the import understands.
    for (const auto& c : comptes)
        rows.push_back({c.numero, csv::escapeFormula(c.libelle), c.type == TypeCompte::titrage ? "titrage" : "detail",
                        c.lettrable ? "1" : "0"});
    return csv::write(rows, ';', "\n");
}

// An empty result means that no path was chosen and nothing was written. Only the dialog is
// wrapped in the try: exporterVers adds the same error prefix itself, and wrapping both would put
// it in the message twice.
std::optional<std::filesystem::path> PlanComptableImportService::exportToCsv() {
    std::optional<std::filesystem::path> path;
    try {
        path = choisirCheminExport();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Erreur lors de l'export: ") + e.what());
    }
    if (!path) return std::nullopt;
    exporterVers(*path);
    return path;
}

// The millisecond timestamp makes successive exports suggest different file names.
std::optional<std::filesystem::path> PlanComptableImportService::choisirCheminExport() {
    return files_.saveFile(FileDialogOptions{
        .title = "Exporter le plan comptable",
        .acceptedTypes = {{"Fichiers CSV", {"csv"}}},
        .suggestedName = "plan_comptable_" + std::to_string(DateTime::now().millisecondsSinceEpoch()) + ".csv"});
}

// The full text is built before writeFileBytes is entered, so a failure to read the accounts
// leaves an existing file at this path untouched.
void PlanComptableImportService::exporterVers(const std::filesystem::path& path) {
    try {
        csv::writeFileBytes(path, exportCsvText(compta_.getComptes()));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Erreur lors de l'export: ") + e.what());
    }
}

// The encoding test compares the decoded text with the input: a Latin-1 "é" is the single byte
// 0xE9, which decoding replaces, so the two no longer match. The catch also covers a failed read
// of the stored accounts, which _parseAndImportLines lets through.
Json PlanComptableImportService::importCsvBytes(std::string_view bytes) {
    try {
        // A file saved in another encoding is refused whole: decoding it
        // lossily would store replacement characters in the labels.
        if (csv::decodeUtf8Lossy(bytes) != bytes) throw std::runtime_error("le fichier n'est pas encodé en UTF-8");
        return _parseAndImportLines(csv::read(bytes, ';'));
    } catch (const std::exception& e) {
        return pciEchec(std::string("Erreur lors de l'import CSV: ") + e.what());
    }
}

// The flag only sets the title's companion filter of the dialog; the caller must pass the same
// value to importerFichier, which picks the reader from it.
std::optional<std::filesystem::path> PlanComptableImportService::choisirFichier(bool excel) {
    if (excel)
        return files_.openFile(FileDialogOptions{.title = "Importer un plan comptable",
                                                 .acceptedTypes = {{"Fichiers Excel", {"xlsx", "xls"}}}});
    return files_.openFile(
        FileDialogOptions{.title = "Importer un plan comptable", .acceptedTypes = {{"Fichiers CSV", {"csv"}}}});
}

// The reader is chosen by the flag, not by the file extension. importWorkbook and importCsvBytes
// report their own failures as Json, so the catch here is mainly for readFileBytes.
Json PlanComptableImportService::importerFichier(const std::filesystem::path& path, bool excel) {
    if (excel) return importWorkbook(path);
    try {
        return importCsvBytes(csv::readFileBytes(path));
    } catch (const std::exception& e) {
        return pciEchec(std::string("Erreur lors de l'import CSV: ") + e.what());
    }
}

Json PlanComptableImportService::importFromCsv() {
    std::optional<std::filesystem::path> path;
    try {
        path = choisirFichier(false);
    } catch (const std::exception& e) {
        return pciEchec(std::string("Erreur lors de l'import CSV: ") + e.what());
    }
    // Closing the dialog without a choice is reported as a failed result with its own message,
    // unlike exportToCsv, which returns an empty path.
    if (!path) return pciEchec("Aucun fichier sélectionné");
    return importerFichier(*path, false);
}

Json PlanComptableImportService::importWorkbook(const std::filesystem::path& path) {
    try {
        const auto sheets = xlsx::readBytesRepairingNumFmt(csv::readFileBytes(path));
        // Only the first sheet is imported; further sheets are ignored. The test on the sheet list
        // must come first, because front() on an empty vector is undefined.
        if (sheets.empty() || sheets.front().rows.empty()) return pciEchec("Feuille vide");
        // The cells are the fields: a ";" inside a cell stays in its field.
        return _parseAndImportLines(sheets.front().rows);
    } catch (const std::exception& e) {
        return pciEchec(std::string("Erreur lors de l'import Excel: ") + e.what());
    }
}

// Both calls must receive true: the first selects the dialog filter, the second the workbook
// reader.
Json PlanComptableImportService::importFromExcel() {
    std::optional<std::filesystem::path> path;
    try {
        path = choisirFichier(true);
    } catch (const std::exception& e) {
        return pciEchec(std::string("Erreur lors de l'import Excel: ") + e.what());
    }
    if (!path) return pciEchec("Aucun fichier sélectionné");
    return importerFichier(*path, true);
}

// Works in two passes. The first checks the rows and builds the final state of each number in
// memory; the second turns those states into patches for a single write. A bad row is skipped and
// reported while the others go on, so success can be true with errors above zero; only a failure
// of the batch gives success false. An exception from the initial read is left to the caller to
// catch.
Json PlanComptableImportService::_parseAndImportLines(const csv::Rows& records) {
    std::map<std::string, Compte> stockes;
    // If two stored accounts share a number, try_emplace keeps the first. The map key is copied
    // before the account is moved, as a pair initialises its first member before its second.
    for (auto& c : compta_.getComptes()) stockes.try_emplace(c.numero, std::move(c));
    // What each number becomes, in the order the file first names it: the
    // whole file is one write of the server's, patches of the accounts as
    // read here (another machine's change of a field the file does not carry
    // stays), made under the import's key.
    std::vector<std::string> ordre;
    // Kept in step with ordre: each number here appears there exactly once. The map alone would
    // lose the file order, since it iterates by sorted number.
    std::map<std::string, Compte> parNumero;
    // These count accepted rows, not accounts. A new number listed twice gives imported 1 and
    // updated 1, yet produces a single creation patch.
    int imported = 0, updated = 0;
    Json messages = Json::array();
    // Record 0 is taken as the header whatever it contains. The index goes into the messages as
    // is, so "Ligne 1" is the record just after the header.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto& champs = records[i];
        const std::string prefixe = "Ligne " + std::to_string(i) + ": ";
        try {
            const bool vide = std::all_of(champs.begin(), champs.end(),
                                          [](const std::string& f) { return text::trim(f).empty(); });
            // A blank line, with no field or one empty field, is skipped silently. A row of bare
            // separators such as ";;;" has four empty fields, so it goes on and is reported as an
            // empty number or label.
            if (vide && champs.size() <= 1) continue;
            if (champs.size() < 2) throw std::runtime_error("Nombre de champs insuffisant (min: numero;libelle)");
            const std::string numero = text::trim(champs[0]);
            const std::string libelle = csv::unescapeFormula(text::trim(champs[1]));
            if (numero.empty() || libelle.empty()) throw std::runtime_error("Numéro ou libellé vide");
            if (!pciChiffres(numero))
                throw std::runtime_error("Numéro \"" + numero + "\" invalide (doit être numérique)");
            const auto classe = _classeFromNumero(numero);
            // Digits alone do not guarantee a class, and the dereference of classe further down
            // relies on this throw.
            if (!classe) throw std::runtime_error("Impossible de déduire la classe pour \"" + numero + "\"");
            // The last two columns are optional: "411000;Clients" reads as a detail account that
            // is not lettrable. Case and surrounding spaces do not matter, and a type other than
            // "titrage" counts as detail.
            const std::string type = champs.size() > 2 ? text::toLower(text::trim(champs[2])) : "";
            const std::string lettrable = champs.size() > 3 ? text::toLower(text::trim(champs[3])) : "";
            const DateTime now = DateTime::now();
            Compte compte = pciCompte(numero, libelle, *classe,
                                      type == "titrage" ? TypeCompte::titrage : TypeCompte::detail,
                                      lettrable == "1" || lettrable == "true", now);
            const auto deja = parNumero.find(numero);
            const auto stocke = stockes.find(numero);
            // An earlier row of the same file takes precedence over the stored account. That row
            // already took over the stored id and dates, so a third or fourth mention of a number
            // still keeps them. The pointer refers into one of the maps and must be read before
            // insert_or_assign overwrites the entry.
            const Compte* avant = deja != parNumero.end() ? &deja->second
                                  : stocke != stockes.end() ? &stocke->second
                                                            : nullptr;
            if (!avant) {
                ++imported;
            } else {
                // What the file does not carry stays as stored.
                compte.id = avant->id;
                compte.actif = avant->actif;
                compte.compteParentId = avant->compteParentId;
                compte.createdAt = avant->createdAt;
                ++updated;
            }
            // deja was looked up before the insertion below, so it still tells whether this is the
            // first mention of the number.
            if (deja == parNumero.end()) ordre.push_back(numero);
            // The last valid row wins: if 411000 appears as "Clients" and then as "Clients
            // divers", the second label is kept.
            parNumero.insert_or_assign(numero, compte);
        } catch (const std::exception& e) {
            // The checks throw before the counters, ordre or parNumero change, so a rejected row
            // leaves nothing behind but its message.
            messages.push_back(prefixe + e.what());
        }
    }
    std::vector<RecordPatch> patches;
    for (const auto& numero : ordre) {
        const Compte& compte = parNumero.at(numero);
        // The patch is computed from the account as first read, not from an intermediate row, so
        // several rows for one number collapse into one patch. This depends on stockes staying
        // unchanged during the first pass.
        if (const auto s = stockes.find(numero); s != stockes.end())
            patches.push_back(ComptabiliteService::patchCompte(s->second, compte));
        else
            patches.push_back(RecordPatch::creation(patch_collections::kComptes, compte.id, compte.toJson()));
    }
    try {
        compta_.appliquerComptes(patches);
    } catch (const std::exception& e) {
        // Cleared on failure as well, so that later reads do not rely on accounts cached before
        // the attempt.
        compta_.clearCompteCache();
        return pciEchec(std::string("Erreur lors de l'import: ") + e.what());
    }
    compta_.clearCompteCache();
    return Json{{"success", true},
                {"imported", imported},
                {"updated", updated},
                {"errors", static_cast<int>(messages.size())},
                {"errorMessages", messages}};
}

// Builds the accounts in memory only; nothing is stored until the result is passed to
// appliquerModele.
std::vector<Compte> PlanComptableImportService::chargerModelePCG() { return pciModele(kPciPcg); }
std::vector<Compte> PlanComptableImportService::chargerModeleOHADA() { return pciModele(kPciOhada); }

// With remplacer, all stored accounts are deleted and the given ones added. Without it, only
// accounts whose number is unknown are added, and existing ones keep their label and settings. For
// 50 accounts of which 3 are already known, the second mode returns imported 47, skipped 3 and
// total 50.
Json PlanComptableImportService::appliquerModele(const std::vector<Compte>& comptes, bool remplacer) {
    const std::string prefixe = "Erreur lors de l'application du modèle: ";
    try {
        int imported = 0, skipped = 0;
        if (remplacer) {
            // Only the server can swap the chart at once; forwarded one by
            // one, a failure half-way would leave a half chart.
            if (!db_.hasDatabase())
                return pciEchec(prefixe + "le remplacement du plan comptable se fait sur le poste serveur");
            // Deleting has to come before adding: a stored account may have the same id as a
            // template one, such as "compte_411000", and a later delete by that id would remove
            // the new account.
            db_.runInWriteTransaction([&] {
                for (const auto& c : db_.getComptes()) db_.deleteCompte(c.id);
                for (const auto& c : comptes) db_.addCompte(c);
            });
            imported = static_cast<int>(comptes.size());
        } else {
            std::set<std::string> numeros;
            for (const auto& c : compta_.getComptes()) numeros.insert(c.numero);
            std::vector<Compte> nouveaux;
            // Only stored numbers are compared, since numeros does not grow in this loop. The
            // caller must therefore pass each number at most once, which holds for both built-in
            // lists.
            for (const auto& c : comptes)
                if (!numeros.contains(c.numero)) nouveaux.push_back(c);
            std::vector<RecordPatch> creations;
            for (const auto& c : nouveaux)
                creations.push_back(RecordPatch::creation(patch_collections::kComptes, c.id, c.toJson()));
            compta_.appliquerComptes(creations);
            imported = static_cast<int>(nouveaux.size());
            // Cannot go below zero, because nouveaux is a subset of comptes.
            skipped = static_cast<int>(comptes.size() - nouveaux.size());
        }
        compta_.clearCompteCache();
        return Json{{"success", true},
                    {"imported", imported},
                    {"skipped", skipped},
                    {"total", static_cast<int>(comptes.size())}};
    } catch (const std::exception& e) {
        compta_.clearCompteCache();
        return pciEchec(prefixe + e.what());
    }
}

}  // namespace tavrin::comptabilite
