/*
 * Turns a CSV or Excel file of clients into client records, with the groups they name, and stores
 * them in one operation. The field list and the column mapping decide which cell feeds which key;
 * the file is then cut into keyed rows, and each row is built into a client or refused with a
 * reason. Groups created along the way are shared by later rows through the context. Codes are
 * drawn once the rows are built, then the run is kept as pending and sent, so that importing the
 * same rows again resends the same records.
 */
#include "features/clients/screens/client_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_clients_lan.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "platform/csv.h"
#include "platform/json.h"
#include "platform/spreadsheet.h"
#include "platform/text.h"
#include "core/widgets/number_field.h"

namespace tavrin::clients {

namespace {

// A cell as the number fields read it ("1 500", "2,5", "1500.5", a
// spreadsheet's "2.125"), none when empty. A refused one refuses its line
// with the reason: never a discount of 2 for "2,5" nor of none for "1.250".
std::optional<double> ciNombre(std::string_view raw, const NumberRule& rule, const char* libelle) {
    const TypedNumber lu = readFileNumber(raw, rule);
    // The exception refuses the one row: runClientImport catches it and lists the message among
    // the errors. The raw text is quoted so the user can find the cell.
    if (!lu.error.empty()) throw std::runtime_error(std::string(libelle) + " « " + text::trim(raw) + " » : " + lu.error);
    return lu.value;
}


// Gives an empty string for a key the row lacks. That string is static because a reference is
// returned; otherwise the reference points into the row and lasts as long as it does.
const std::string& ciCell(const ClientImportRow& row, const std::string& key) {
    static const std::string none;
    const auto it = row.find(key);
    return it == row.end() ? none : it->second;
}

// The rows of a file cut into cells, with the header row first.
std::vector<ClientImportRow> ciRows(const std::vector<std::vector<std::string>>& table, const ClientImportColumns& columns,
                                    bool trimCells) {
    std::vector<ClientImportRow> out;
    bool header = true;
    for (const auto& cells : table) {
        const bool blank = std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return text::trim(c).empty(); });
        // Blank lines are dropped before the header test, so empty lines above the titles don't
        // get taken for the header.
        if (blank) continue;
        // The preview takes the first line with text as the header; so do we.
        if (header) {
            header = false;
            continue;
        }
        ClientImportRow row;
        for (const auto& [key, at] : columns) {
            std::string value;
            // A row may be shorter than the header. A column out of reach, like a field with no
            // column, gives an empty value, so every row holds every mapped key.
            if (at && *at < cells.size()) value = trimCells ? text::trim(cells[*at]) : cells[*at];
            row.emplace(key, std::move(value));
        }
        // A row without a name is skipped silently: it is neither imported nor reported as an
        // error.
        if (ciCell(row, "nom").empty()) continue;
        out.push_back(std::move(row));
    }
    return out;
}

// Sorts the custom values by type: emails, telephones and addresses are gathered in a map of their
// own under the field's label, and the others sit directly under their label. Fields without a
// value leave no entry.
MapChamps ciCustomFields(const ClientImportRow& row, const std::vector<ChampPersonnalise>& champs) {
    MapChamps emails, telephones, adresses;
    std::vector<std::pair<std::string, ValeurChamp>> direct;
    for (const auto& champ : champs) {
        const std::string value = text::trim(ciCell(row, "cp_" + champ.id));
        const bool adresse = champ.type == TypeChamp::adresse;
        const std::string ville = adresse ? text::trim(ciCell(row, "cp_" + champ.id + "_ville")) : std::string();
        const std::string pays = adresse ? text::trim(ciCell(row, "cp_" + champ.id + "_pays")) : std::string();
        // An address is kept as soon as one of its three parts is filled, so a row with only a
        // city still stores it.
        if (value.empty() && (!adresse || (ville.empty() && pays.empty()))) continue;
        switch (champ.type) {
        case TypeChamp::texte:
        case TypeChamp::liste: direct.emplace_back(champ.label, value); break;
        case TypeChamp::email: emails.set(champ.label, value); break;
        case TypeChamp::telephone: telephones.set(champ.label, value); break;
        case TypeChamp::nombre:
        case TypeChamp::pourcentage:
        case TypeChamp::montant:
            // Unlike the discount, a custom number that can't be read doesn't refuse the row:
            // "abc" is kept as text. Negative values are accepted here.
            if (const auto d = readFileNumber(value, NumberRule{.decimals = 15, .negative = true}).value)
                direct.emplace_back(champ.label, *d);
            else direct.emplace_back(champ.label, value);
            break;
        case TypeChamp::date:
            // A date that parses is stored in ISO 8601 form; any other text is kept as typed
            // rather than lost.
            if (const auto d = DateTime::tryParse(value)) direct.emplace_back(champ.label, d->toIso8601String());
            else direct.emplace_back(champ.label, value);
            break;
        case TypeChamp::booleen: direct.emplace_back(champ.label, importParseBool(value, false)); break;
        case TypeChamp::adresse:
            // The three parts are stored together even when some are empty, so a reader finds the
            // same keys in every imported address.
            adresses.set(champ.label, MapChamps{{"complete", value}, {"ville", ville}, {"pays", pays}});
            break;
        }
    }
    MapChamps out;
    if (!emails.empty()) out.set("emails", emails);
    if (!telephones.empty()) out.set("telephones", telephones);
    if (!adresses.empty()) out.set("adresses", adresses);
    // A field named like one of the three groups takes its place.
    for (auto& [label, value] : direct) out.set(label, std::move(value));
    // The plain fields were set after the three groups, and that order is what decides which one
    // wins on a shared name.
    return out;
}

// Sends the run. Heard back, it is over (applied, or applied with its first
// values, which the caller hears); unheard, it stays pending.
void ciEnvoyer(IsarDatabaseService& db, const ClientImportResult& r, std::optional<ClientImportEnAttente>* enAttente) {
    try {
        // With neither a client nor a group there is nothing to send, and the run counts as over.
        // Any exception other than the one caught below goes through without touching enAttente,
        // which is what leaves the run pending.
        if (!r.clients.empty() || !r.createdGroupes.empty()) importerClientsEtGroupes(db, r.createdGroupes, r.clients);
    } catch (const LanOperationAppliedOtherwise&) {
        if (enAttente) enAttente->reset();
        throw;
    }
    if (enAttente) enAttente->reset();
}

}  // namespace

// Lists the fields a column can be mapped to: the key used in the rows, the label shown, whether
// it is required, and the header names that suggest it. Only "nom" is required. The keys must stay
// the same as those read by buildClientFromImportRow and ciCustomFields.
std::vector<ImportFieldDef> buildClientImportFields(const std::vector<ChampPersonnalise>& champs) {
    std::vector<ImportFieldDef> fields = {
        {"nom", "Nom", true, {"nom", "name", "client", "lastname", "last_name"}},
        {"groupe", "Grille tarifaire", false, {"groupe", "grille", "tarif", "groupe_client"}},
        {"remise_pourcentage", "Remise en pourcentage (oui/non)", false, {"remise_pourcentage", "remise_type", "type_remise"}},
        {"remise_valeur", "Valeur remise", false, {"remise", "remise_valeur", "discount"}},
        {"tiers_payeur_nom", "Nom tiers payeur", false, {"tiers_payeur", "tiers_payeur_nom", "nom_tiers"}},
        {"couverture_tiers", "Couverture tiers payant (%)", false, {"couverture", "couverture_tiers", "prise_en_charge"}},
        {"accepte_sms", "Accepte SMS (oui/non)", false, {"sms", "accepte_sms"}},
        {"accepte_whatsapp", "Accepte WhatsApp (oui/non)", false, {"whatsapp", "accepte_whatsapp"}},
        {"accepte_mail", "Accepte email marketing (oui/non)", false, {"newsletter", "accepte_mail", "accepte_email"}},
        {"actif", "Actif (oui/non)", false, {"actif", "active", "enabled"}},
    };
    bool premiereAdresse = true;
    for (const auto& c : champs) {
        const std::string lower = text::toLower(c.label);
        std::string underscored = lower;
        std::replace_if(underscored.begin(), underscored.end(), [](char ch) { return ch == ' ' || ch == '\t'; }, '_');
        // A label such as "Code Postal" is recognised as "code_postal" and as "code postal". The
        // key is built on the field's id, so two fields with the same label stay apart.
        fields.push_back({"cp_" + c.id, c.label, false, {underscored, lower}});
        if (c.type != TypeChamp::adresse) continue;
        // An address is three texts: a city or country column has a field
        // of its own; the plain "ville" and "pays" go to the first address.
        std::vector<std::string> ville{underscored + "_ville", lower + " ville"};
        std::vector<std::string> pays{underscored + "_pays", lower + " pays"};
        // Only one address may claim the plain names, or a single "ville" column would suit
        // several fields. A second address "Livraison" is still recognised by "livraison_ville" or
        // "livraison ville".
        if (premiereAdresse) {
            ville.insert(ville.end(), {"ville", "city", "commune", "localite"});
            pays.insert(pays.end(), {"pays", "country"});
            premiereAdresse = false;
        }
        fields.push_back({"cp_" + c.id + "_ville", c.label + " : ville", false, std::move(ville)});
        fields.push_back({"cp_" + c.id + "_pays", c.label + " : pays", false, std::move(pays)});
    }
    return fields;
}

// Case and outer blanks are ignored. Text that is neither a yes nor a no, the empty cell included,
// gives defaultValue, so each caller chooses what an unclear answer means.
bool importParseBool(std::string_view raw, bool defaultValue) {
    const std::string t = text::toLower(text::trim(raw));
    if (t == "oui" || t == "yes" || t == "true" || t == "1" || t == "vrai") return true;
    if (t == "non" || t == "no" || t == "false" || t == "0" || t == "faux") return false;
    return defaultValue;
}

// Replaces the chosen column names by their positions in the file. The headers go through the same
// deduplication as the names being looked up, so two columns titled alike can be told apart.
ClientImportColumns clientImportColumns(const ImportColumnMapping& mapping, const std::vector<std::string>& previewHeaders) {
    const auto listed = ImportColumnMappingModel::deduplicateColumns(previewHeaders);
    ClientImportColumns out;
    for (const auto& [key, column] : mapping) {
        std::optional<std::size_t> at;
        if (column) {
            const auto it = std::find(listed.begin(), listed.end(), *column);
            // A name not found among the headers leaves the position empty, and the field then
            // reads as an empty cell instead of taking another column.
            if (it != listed.end()) at = static_cast<std::size_t>(it - listed.begin());
        }
        out.emplace(key, at);
    }
    return out;
}

std::vector<ClientImportRow> parseClientCsvFromPath(const ClientImportColumns& columns, const std::filesystem::path& path) {
    // Decoding comes first, because the marks tested next are compared as UTF-8 text.
    std::string content = csv::decodeUtf8Lossy(csv::readFileBytes(path));
    // As the preview: a mark read twice through a Latin-1 editor goes too.
    if (content.starts_with("\uFEFF")) content.erase(0, 3);
    // These three characters take six bytes in UTF-8, hence the size taken from the literal and
    // not the 3 used above. Left in place, the mark would stick to the first header.
    if (content.starts_with("ï»¿")) content.erase(0, std::string_view("ï»¿").size());
    // The separator is worked out from the content once the marks are gone. CSV cells are trimmed,
    // those of a spreadsheet are not.
    return ciRows(csv::read(content, csv::separatorOf(content)), columns, true);
}

std::vector<ClientImportRow> parseClientExcelFromPath(const ClientImportColumns& columns,
                                                      const std::filesystem::path& path) {
    const auto sheets = xlsx::read(path);
    // The sheet the preview showed and the columns were chosen on.
    if (sheets.empty()) return {};
    return ciRows(sheets.front().rows, columns, false);
}

// Builds one client from a row, and adds to created and to ctx.groupes any group it had to make
// up. Throws when a number can't be read or the payer is unknown, which refuses the row. The code
// is not set here: runClientImport gives it afterwards.
Client buildClientFromImportRow(const ClientImportRow& row, ClientImportContext& ctx, std::vector<Groupe>& created,
                                DateTime now) {
    Client c;
    c.id = IsarDatabaseService::generateId("cli");
    c.nom = ciCell(row, "nom");
    // The discount type is set only along with a value. With "10" and an empty percentage cell the
    // client gets 10 percent; with "10" and "non" it gets an amount of 10.
    if (const auto v = ciNombre(ciCell(row, "remise_valeur"), NumberRule{.decimals = 2}, "Valeur remise")) {
        c.remiseIndividuelleValeur = *v;
        c.remiseIndividuelleType = importParseBool(ciCell(row, "remise_pourcentage"), true) ? "pourcentage" : "montant";
    }
    c.couvertureTiers = ciNombre(ciCell(row, "couverture_tiers"), NumberRule{.decimals = 4}, "Couverture tiers payant (%)");
    c.accepteSMS = importParseBool(ciCell(row, "accepte_sms"), false);
    // The consents differ on an empty or unclear cell: WhatsApp is taken as accepted, SMS and mail
    // as refused.
    c.accepteWhatsApp = importParseBool(ciCell(row, "accepte_whatsapp"), true);
    c.accepteMail = importParseBool(ciCell(row, "accepte_mail"), false);
    const std::string actif = text::trim(ciCell(row, "actif"));
    // A client is inactive only on a clear no, such as "non" or "0"; an empty cell or any other
    // text leaves it active.
    c.actif = actif.empty() || importParseBool(actif, true);

    if (const std::string nomGroupe = text::trim(ciCell(row, "groupe")); !nomGroupe.empty()) {
        const std::string wanted = text::toLower(nomGroupe);
        // The search covers the groups made by earlier rows too, since they are added to
        // ctx.groupes below. Names are compared with case ignored.
        const auto it = std::find_if(ctx.groupes.begin(), ctx.groupes.end(),
                                     [&](const Groupe& g) { return text::toLower(g.nom) == wanted; });
        if (it != ctx.groupes.end()) {
            c.groupeId = it->id;
        } else {
            Groupe g;
            g.id = IsarDatabaseService::generateId("grp");
            g.nom = nomGroupe;
            g.couleur = "#006699";
            g.iconeNom = "label";
            g.actif = true;
            g.createdAt = now;
            g.updatedAt = now;
            g.createdBy = ctx.userId;
            g.createdByName = ctx.userName;
            g.pourcentageReduction = 0;
            g.remiseDefaut = 0;
            g.ordre = 0;
            // Both lists need it: ctx.groupes so that the next row naming "VIP" or "vip" finds
            // this group instead of making a second one, and created so that it is stored with the
            // clients.
            ctx.groupes.push_back(g);
            created.push_back(g);
            c.groupeId = g.id;
        }
    }

    // The payer a client is covered by: a payer organisation, or a client
    // that is itself a payer; the imported client is not made one.
    if (const std::string payeur = text::trim(ciCell(row, "tiers_payeur_nom")); !payeur.empty()) {
        // Payer organisations are tried first, so one wins over a client of the same name.
        const auto tp = std::find_if(ctx.tiersPayants.begin(), ctx.tiersPayants.end(),
                                     [&](const TiersPayant& t) { return text::equalsFolded(text::trim(t.nom), payeur); });
        if (tp != ctx.tiersPayants.end()) {
            c.tiersPayantId = tp->id;
        } else {
            // ctx.existing holds the clients stored before the run, so a payer that appears only
            // in the file being imported isn't found, even on an earlier row.
            const auto cl = std::find_if(ctx.existing.begin(), ctx.existing.end(), [&](const Client& e) {
                return e.estTiersPayant && text::equalsFolded(text::trim(e.nom), payeur);
            });
            if (cl == ctx.existing.end()) throw std::runtime_error("Tiers payant introuvable : " + payeur);
            c.tiersPayantId = cl->id;
        }
    }

    c.champsPersonnalises = ciCustomFields(row, ctx.champs);
    c.createdAt = now;
    c.updatedAt = now;
    return c;
}

// Runs a whole import and returns what was built, with the errors by row. The context is taken by
// value, so the groups added during the run don't reach the caller's copy. Both progress and
// enAttente may be left null: without the first nothing is reported, without the second no run is
// kept for a retry.
ClientImportResult runClientImport(IsarDatabaseService& db, ClientImportContext ctx, const ClientImportColumns& columns,
                                   const std::filesystem::path& path,
                                   const std::function<void(const std::string& label, double value)>& progress,
                                   std::optional<ClientImportEnAttente>* enAttente) {
    const auto report = [&](const std::string& label, double value) {
        if (progress) progress(label, std::clamp(value, 0.0, 1.0));
    };
    // The extension is compared in lower case, so "Clients.CSV" is read as CSV; every other name
    // goes to the spreadsheet reader.
    const bool isCsv = text::toLower(path.string()).ends_with(".csv");
    const auto rows = isCsv ? parseClientCsvFromPath(columns, path) : parseClientExcelFromPath(columns, path);
    // Identifies the run by its path and its mapped rows. Changing the file's data or the column
    // choice changes the rows, and so starts a new run instead of resending the old one.
    const std::string lignes = path.string() + "\n" + json::dumpCompact(Json(rows));
    if (enAttente && *enAttente && (*enAttente)->lignes == lignes) {
        // Works on a copy, because ciEnvoyer resets enAttente and the result is still returned
        // afterwards. The ids and codes are those of the first attempt, which is what lets a
        // resend match records already stored.
        ClientImportResult envoye = (*enAttente)->result;
        ciEnvoyer(db, envoye, enAttente);
        report("Import terminé", 1.0);
        return envoye;
    }

    report("Chargement des clients existants...", 0.15);
    // Loaded only for a new run: a resend looks nothing up.
    ctx.existing = db.getClientsModel();
    ctx.tiersPayants = db.getTiersPayants();

    report("Traitement des lignes...", 0.25);
    ClientImportResult result;
    const std::size_t n = rows.size();
    // The dialog moves by a thousandth at most: a report per row of a large
    // file would only flood the main thread.
    const std::size_t step = std::max<std::size_t>(1, n / 1000);
    for (std::size_t i = 0; i < n; ++i) {
        // With 2500 rows the step is 2, so every second row reports. The value moves from 0.25
        // towards 0.90, leaving the rest of the bar for the codes and the sending.
        if (i % step == 0)
            report("Traitement : " + std::to_string(i + 1) + "/" + std::to_string(n), 0.25 + 0.65 * double(i) / double(n));
        try {
            // Each row is tried on its own, so a refused one adds an error and the next rows still
            // go on.
            result.clients.push_back(buildClientFromImportRow(rows[i], ctx, result.createdGroupes, MongoSyncService::now()));
        } catch (const std::exception& e) {
            result.errors.push_back("Ligne " + std::to_string(i + 2) + ": " + e.what());
        }
    }
    result.imported = result.clients.size();
    if (!result.clients.empty()) {
        // One block of codes for the whole run, drawn where every machine
        // draws them: codes never repeat between machines or runs.
        const std::int64_t last = db.nextSequenceFacturation(LanClientsOperations::kClientCodeCounter,
                                                             std::int64_t(result.clients.size()));
        // The counter gives the last number of the block, so the first is found by going back. For
        // 3 clients and a last number of 120, numero starts at 117 and the codes use 118, 119 and
        // 120.
        std::int64_t numero = last - std::int64_t(result.clients.size());
        for (auto& c : result.clients) c.code = Client::codeDeNumero(++numero);
    }
    // Must come before the sending: if the answer is lost and an exception leaves ciEnvoyer, this
    // copy is what the next call resends. Set after it, a retry would draw new ids and codes and
    // could store the clients twice.
    if (enAttente) *enAttente = ClientImportEnAttente{lignes, result};
    ciEnvoyer(db, result, enAttente);
    report("Import terminé", 1.0);
    return result;
}

// Picks out the loyalty point columns, which the import doesn't store. The test is made on the
// normalised header, but the header is returned as the file wrote it, only trimmed, for display.
std::vector<std::string> clientImportColonnesNonStockees(const std::vector<std::string>& headers) {
    std::vector<std::string> out;
    for (const auto& h : headers) {
        const std::string n = ImportColumnMappingModel::normalize(h);
        if (n == "points" || n == "points_fidelite" || n == "fidelite" || n == "points_de_fidelite")
            out.push_back(text::trim(h));
    }
    return out;
}

// Lists the titled columns that no field takes, leaving out the loyalty ones, which have a message
// of their own.
std::vector<std::string> clientImportColonnesIgnorees(const std::vector<std::string>& headers,
                                                      const ImportColumnMapping& mapping) {
    const auto listed = ImportColumnMappingModel::deduplicateColumns(headers);
    const auto points = clientImportColonnesNonStockees(headers);
    std::vector<std::string> out;
    // Both lists are walked by the same position: listed[i] is the name the mapping uses,
    // headers[i] the one to show the user.
    for (std::size_t i = 0; i < listed.size() && i < headers.size(); ++i) {
        const std::string nom = text::trim(headers[i]);
        if (nom.empty() || std::find(points.begin(), points.end(), nom) != points.end()) continue;
        const bool prise = std::any_of(mapping.begin(), mapping.end(),
                                       [&](const auto& m) { return m.second && *m.second == listed[i]; });
        if (!prise) out.push_back(nom);
    }
    return out;
}

// Joins the parts that apply with a dot: 3 imported and 1 error give "3 importé(s) · 1 erreur(s)",
// and a zero count is left out.
std::string clientImportSummary(std::size_t imported, std::size_t errors, const std::vector<std::string>& nonStockees,
                                const std::vector<std::string>& ignorees) {
    std::string out;
    if (imported > 0) out = std::to_string(imported) + " importé(s)";
    if (errors > 0) out += (out.empty() ? "" : " · ") + std::to_string(errors) + " erreur(s)";
    // Tested before the columns are added, so a run with no result says so even when columns were
    // left aside.
    if (out.empty()) out = "Aucune ligne traitée";
    for (const auto& c : nonStockees)
        out += " · colonne « " + c + " » non importée : les points fidélité ne viennent que des ventes";
    for (const auto& c : ignorees) out += " · colonne « " + c + " » non importée : aucun champ ne la reçoit";
    return out;
}

}  // namespace tavrin::clients
