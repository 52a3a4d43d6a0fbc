// Transfers of stock between two locations of two warehouses: the rows,
// the transfer movement and its voucher, as one operation of the stock service.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/stocks/models/transfert_stock_emplacement.h"
#include "features/stocks/services/bon_stock_service.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_service_batch.h"
#include "features/stocks/services/stock_service.h"
#include "features/stocks/services/stock_service_batch.h"

namespace tavrin::stocks {

namespace {

// Below this a shortfall is the rounding of decimal quantities, not a shortage.
constexpr double kTransfertTolerance = 1e-9;

// Both refusals for lack of stock use this text: the check of a line before the move and the
// store's own refusal during it. Quantities go through quantiteFr, so 40 available against 60
// asked reads "(disponible: 40,0, demandé: 60,0)".
std::string transfertInsuffisant(const LigneTransfert& l, double disponible) {
    return "Stock insuffisant pour " + l.displayName() + " (disponible: " + quantiteFr(disponible) +
           ", demandé: " + quantiteFr(l.quantite) + ")";
}

// An optional holding an empty string counts as absent. A line whose varianteId is "" is therefore
// treated as the plain article and not looked up as a variant.
bool transfertRenseigne(const std::optional<std::string>& s) { return s && !s->empty(); }

// Yields nothing when the key is missing or its value is not a string, so an optional field left
// out by toJson comes back unset.
std::optional<std::string> transfertTexte(const Json& j, std::string_view key) {
    if (const Json* v = json::find(j, key); v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

// One side of a transfer as stored: its location's path, its warehouse's id
// (the location's own) and name.
struct LieuTransfert {
    std::string entrepotId;
    std::string entrepotNom;
    std::string chemin;
    std::string nomComplet() const { return entrepotNom + " / " + chemin; }
};

// A location the request names beside a warehouse must lie in it: the
// voucher and the movement name the places as stored, whatever the till wrote.
LieuTransfert lieuTransfert(const std::vector<Emplacement>& lieux, const std::vector<Entrepot>& entrepots,
                            const std::string& emplacementId, const std::string& entrepotId, const char* cote) {
    // The lookups run on lists already loaded by the caller, so source and destination are judged
    // against the same locations and warehouses.
    const auto lieu = std::find_if(lieux.begin(), lieux.end(), [&](const Emplacement& e) { return e.id == emplacementId; });
    if (lieu == lieux.end()) throw StockRefusee("Emplacement introuvable");
    // An empty entrepotId means the request named no warehouse: the check is skipped and the
    // location's own warehouse is used. The word in cote, "source" or "destination", goes into the
    // message twice to tell the user which side is at fault.
    if (!entrepotId.empty() && lieu->entrepotId != entrepotId)
        throw StockRefusee(std::string("L'emplacement ") + cote + " n'appartient pas à l'entrepôt " + cote);
    const auto entrepot =
        std::find_if(entrepots.begin(), entrepots.end(), [&](const Entrepot& e) { return e.id == lieu->entrepotId; });
    if (entrepot == entrepots.end()) throw StockRefusee("Entrepôt introuvable");
    // The goods of an inactive warehouse count on no stock screen: goods
    // moved in or out of one would change what the screens hold while the
    // stock account stays.
    if (!entrepot->actif) throw StockRefusee("L'entrepôt " + entrepot->nom + " est inactif : activez-le avant le transfert");
    // cheminEmplacement gets the whole list because a path includes the parents: a location "Bac
    // 1" under "Quai" gives "Quai → Bac 1".
    return {.entrepotId = entrepot->id, .entrepotNom = entrepot->nom, .chemin = cheminEmplacement(lieux, emplacementId)};
}

}  // namespace

std::string LigneTransfert::displayName() const {
    if (varianteNom) return articleNom + " — " + *varianteNom;
    return articleNom;
}

// Unset optionals are left out instead of being written as null, and fromJson reads a missing key
// back as unset, so a request keeps its meaning between client and server. The movement id travels
// with it, which lets the server recognise a repeat.
Json DemandeTransfert::toJson() const {
    Json lignesJson = Json::array();
    for (const auto& l : lignes) {
        Json j{{"articleId", l.articleId},
               {"articleNom", l.articleNom},
               {"articleCode", l.articleCode},
               {"quantite", l.quantite}};
        if (l.varianteId) j["varianteId"] = *l.varianteId;
        if (l.varianteNom) j["varianteNom"] = *l.varianteNom;
        lignesJson.push_back(std::move(j));
    }
    Json out{{"mouvementId", mouvementId},
             {"entrepotSourceId", entrepotSourceId},
             {"entrepotSourceNom", entrepotSourceNom},
             {"emplacementSourceId", emplacementSourceId},
             {"emplacementSourceChemin", emplacementSourceChemin},
             {"entrepotDestinationId", entrepotDestinationId},
             {"entrepotDestinationNom", entrepotDestinationNom},
             {"emplacementDestinationId", emplacementDestinationId},
             {"emplacementDestinationChemin", emplacementDestinationChemin},
             {"lignes", std::move(lignesJson)}};
    if (motif) out["motif"] = *motif;
    if (notes) out["notes"] = *notes;
    return out;
}

// Reads leniently and leaves refusal to effectuerTransfertSurServeur. A missing movement id
// becomes "", a missing quantity 0 and a missing or non-array "lignes" an empty list, and each of
// those is refused there with its own message.
DemandeTransfert DemandeTransfert::fromJson(const Json& j) {
    DemandeTransfert d{
        .mouvementId = json::stringOr(j, "mouvementId", ""),
        .entrepotSourceId = json::stringOr(j, "entrepotSourceId", ""),
        .entrepotSourceNom = json::stringOr(j, "entrepotSourceNom", ""),
        .emplacementSourceId = json::stringOr(j, "emplacementSourceId", ""),
        .emplacementSourceChemin = json::stringOr(j, "emplacementSourceChemin", ""),
        .entrepotDestinationId = json::stringOr(j, "entrepotDestinationId", ""),
        .entrepotDestinationNom = json::stringOr(j, "entrepotDestinationNom", ""),
        .emplacementDestinationId = json::stringOr(j, "emplacementDestinationId", ""),
        .emplacementDestinationChemin = json::stringOr(j, "emplacementDestinationChemin", ""),
        .motif = transfertTexte(j, "motif"),
        .notes = transfertTexte(j, "notes"),
    };
    if (const Json* all = json::find(j, "lignes"); all && all->is_array())
        for (const auto& l : *all)
            d.lignes.push_back(LigneTransfert{.articleId = json::stringOr(l, "articleId", ""),
                                              .articleNom = json::stringOr(l, "articleNom", ""),
                                              .articleCode = json::stringOr(l, "articleCode", ""),
                                              .quantite = l.value("quantite", 0.0),
                                              .varianteId = transfertTexte(l, "varianteId"),
                                              .varianteNom = transfertTexte(l, "varianteNom")});
    return d;
}

// Builds "mvt-", the milliseconds since the epoch, then a random number padded to six digits: a
// draw of 42 ends the id with "-000042". The random part separates ids made within one
// millisecond. The generator is per thread, so concurrent callers share no state. Call it once per
// transfer and keep the id for retries, since a new id means a new transfer.
std::string StockService::generateTransfertId() {
    thread_local std::mt19937 gen{std::random_device{}()};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", std::uniform_int_distribution<int>(0, 999999)(gen));
    return "mvt-" + std::to_string(MongoSyncService::now().millisecondsSinceEpoch()) + "-" + buf;
}

// A service built without the gestionEntrepots callback refuses just as one whose callback answers
// false. The callback is asked on each call, so a changed setting takes effect at the next
// transfer.
void StockService::exigerGestionEntrepots() const {
    if (!aval_.gestionEntrepots || !aval_.gestionEntrepots()) throw StockRefusee(kGestionEntrepotsDesactivee);
}

// Entry point for the screens. With a local database the transfer is done here; without one it is
// sent to the server under its movement id, and the movement and voucher are rebuilt from the
// reply. A reply lacking "mouvement" or "bon" makes at() throw.
TransfertEffectue StockService::effectuerTransfert(const DemandeTransfert& demande) {
    exigerDroit("transfert_stock");
    exigerGestionEntrepots();
    if (!db_.hasDatabase()) {
        const Json r = stockSurServeur(db_, kOpEffectuerTransfert, demande.mouvementId, demande.toJson());
        // The server's own notification reaches only its process, so the client tells its
        // listeners itself. This comes before the reply is decoded, because the stock has changed
        // by then even if decoding fails.
        notifyStockChange();
        return {MouvementStock::fromJson(r.at("mouvement")), BonStock::fromJson(r.at("bon"))};
    }
    return effectuerTransfertSurServeur(demande);
}

// Performs the transfer on the machine that holds the database. The right and the setting are
// checked again here because a client's own settings may differ from the server's, and the
// server's must decide. The checks that need no stored data come first, before the write is
// opened.
TransfertEffectue StockService::effectuerTransfertSurServeur(const DemandeTransfert& d) {
    exigerDroit("transfert_stock");
    exigerGestionEntrepots();
    if (d.mouvementId.empty()) throw StockRefusee("Identifiant du transfert manquant");
    if (d.emplacementSourceId.empty() || d.emplacementDestinationId.empty())
        throw StockRefusee("Choisissez l'emplacement source et l'emplacement destination");
    if (d.emplacementSourceId == d.emplacementDestinationId)
        throw StockRefusee("La source et la destination doivent être différentes");
    if (d.lignes.empty()) throw StockRefusee("Aucun article à transférer");
    // The negated comparison also catches NaN, for which every ordering test is false; isfinite
    // then stops infinity. Either would otherwise reach the row arithmetic below.
    for (const auto& l : d.lignes)
        if (!(l.quantite > 0) || !std::isfinite(l.quantite))
            throw StockRefusee("Quantité invalide pour " + l.displayName());

    // Set inside the write and read after it, so that a repeated request does not announce a
    // change that was announced the first time.
    bool dejaLa = false;
    // The lookup of the id, the stock checks, the row moves, the movement and the voucher share
    // one operation, and a refusal thrown from within abandons all of it.
    TransfertEffectue fait = enUnTout([&] {
        // This comes before any check on places or stock: a retry must get its recorded result
        // even if the source row has since become too low for the same quantity.
        if (const auto stocke = db_.getMouvementStockById(d.mouvementId)) {
            // A retry of a transfer already recorded: its voucher is the one of its time.
            dejaLa = true;
            TransfertEffectue r{.mouvement = *stocke, .bon = {}};
            // The voucher is found through the date it shares with the movement, and through the
            // source warehouse when the request names one.
            for (auto& b : db_.getBonsStock())
                if (b.type == TypeBon::transfert && b.date == stocke->date &&
                    (d.entrepotSourceId.empty() || b.entrepotSourceId == std::optional(d.entrepotSourceId)))
                    r.bon = std::move(b);
            return r;
        }
        const std::vector<Emplacement> lieux = db_.getEmplacements();
        const std::vector<Entrepot> entrepots = db_.getEntrepots();
        const LieuTransfert source = lieuTransfert(lieux, entrepots, d.emplacementSourceId, d.entrepotSourceId, "source");
        const LieuTransfert destination =
            lieuTransfert(lieux, entrepots, d.emplacementDestinationId, d.entrepotDestinationId, "destination");
        // One instant serves both the movement and the voucher. Taking the time separately for
        // each would break the retry branch above, which looks for a voucher with the movement's
        // date.
        const DateTime now = MongoSyncService::now();
        std::vector<TransfertStockEmplacement> moves;
        // Source row id to the line drawing on it, to turn a refusal by the store into a message
        // naming the article. The pointers aim into lignes, which must not grow or be reordered
        // once they are taken.
        std::map<std::string, const LigneTransfert*> parRangee;
        MouvementStock m;
        std::vector<LigneBon> lignesBon;
        // The names the movement and the voucher keep are the stored ones,
        // whatever the till wrote beside the ids.
        std::vector<LigneTransfert> lignes = d.lignes;
        for (auto& l : lignes) {
            // An article that is not stored keeps the names sent with the request; no refusal is
            // raised at this point.
            if (const auto a = db_.getArticleById(l.articleId)) {
                l.articleNom = a->nom;
                l.articleCode = a->code;
            }
            // The variant's stored name is taken only if the variant belongs to this line's
            // article.
            if (transfertRenseigne(l.varianteId))
                if (const auto v = db_.getArticleVarianteById(*l.varianteId); v && v->articleId == l.articleId)
                    l.varianteNom = v->varianteNom;
        }
        // Each line against its source row as it is now, inside the write.
        for (const auto& l : lignes) {
            const bool variante = transfertRenseigne(l.varianteId);
            // A variant has its own row at a location, so its quantity is checked against that row
            // and not the article's.
            const auto row = variante ? db_.getStockEmplacementByVarianteAndEmplacement(*l.varianteId, d.emplacementSourceId)
                                      : db_.getStockEmplacementByArticleAndEmplacement(l.articleId, d.emplacementSourceId);
            const double disponible = row ? row->quantite : 0;
            // A missing row is refused outright and reported as 0 available. The tolerance lets
            // 0.1 + 0.2, stored as 0.30000000000000004, be taken from a row holding 0.3, while a
            // real shortage such as 60 from 40 is refused.
            if (!row || disponible + kTransfertTolerance < l.quantite)
                throw StockRefusee(transfertInsuffisant(l, disponible));
            moves.push_back(TransfertStockEmplacement{.sourceId = row->id,
                                                      .emplacementDestinationId = d.emplacementDestinationId,
                                                      .quantite = l.quantite});
            parRangee[row->id] = &l;
            // stockAvant and stockApres describe the source row, not the article's total, which a
            // transfer leaves alone: 200 taken from a row of 500 records 500 and 300. The variant
            // is folded into the name through displayName.
            m.lignes.push_back(LigneMouvement{.articleId = l.articleId,
                                              .articleNom = l.displayName(),
                                              .articleCode = l.articleCode,
                                              .quantite = l.quantite,
                                              .prixUnitaire = 0,
                                              .stockAvant = disponible,
                                              .stockApres = disponible - l.quantite,
                                              .varianteId = l.varianteId,
                                              .varianteNom = l.varianteNom});
            lignesBon.push_back(LigneBon{.articleId = l.articleId,
                                         .articleNom = l.articleNom,
                                         .articleCode = l.articleCode,
                                         .quantite = l.quantite,
                                         .prixUnitaire = 0});
        }
        // The store can still refuse after the checks above. Its exception carries a row id, which
        // is mapped back to a line so the user reads the usual shortage text; an id not in the map
        // passes on the store's own words, and an unknown available quantity shows as 0.
        try {
            db_.transferStockEmplacements(moves);
        } catch (const TransfertStockRefuse& e) {
            const auto it = parRangee.find(e.stockEmplacementId());
            if (it == parRangee.end()) throw StockRefusee(e.what());
            throw StockRefusee(transfertInsuffisant(*it->second, e.disponible().value_or(0)));
        }
        // Storing the request's id as the movement's id is what makes the lookup at the start of
        // the operation find it on a retry.
        m.id = d.mouvementId;
        m.reference = "TRF-" + std::to_string(MongoSyncService::now().millisecondsSinceEpoch());
        m.type = TypeMouvement::transfert;
        m.date = now;
        m.createdAt = now;
        m.motif = d.motif;
        m.notes = d.notes;
        m.emplacementSourceId = d.emplacementSourceId;
        // The movement keeps the path within the warehouse, such as "Quai", whereas the voucher
        // gets the warehouse name in front, "Annexe / Quai".
        m.emplacementSourceNom = source.chemin;
        m.emplacementDestinationId = d.emplacementDestinationId;
        m.emplacementDestinationNom = destination.chemin;
        m.statut = StatutDemande::brouillon;
        db_.addMouvementStock(m);
        // The destination is passed before the source here. Both are pairs of strings, so swapping
        // them would compile and print the voucher the wrong way round.
        BonStock bon = BonStockService::nouveauBonTransfert(now, destination.entrepotId, destination.nomComplet(),
                                                           source.entrepotId, source.nomComplet(), lignesBon, d.motif,
                                                           d.notes);
        db_.addBonStock(bon);
        return TransfertEffectue{.mouvement = std::move(m), .bon = std::move(bon)};
    });
    // Sent once the operation has ended, so listeners that reread the stock find the finished
    // state and a refused transfer, which throws, notifies nobody.
    if (!dejaLa) notifyStockChange();
    return fait;
}

}  // namespace tavrin::stocks
