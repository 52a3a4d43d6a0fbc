#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/ventes/models/type_paiement.h"
#include "features/ventes/models/vente.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
struct VenteWindowRow;
}

namespace tavrin::home {

// A payment mode as the home figures split the day's payments: its kind, the
// payer organisation's share apart (the counter records it as a credit-note
// payment named "Tiers payant", which no client handed in).
struct PaymentMode {
    ventes::TypePaiement type = ventes::TypePaiement::especes;
    bool tiersPayant = false;

    PaymentMode(ventes::TypePaiement t = ventes::TypePaiement::especes, bool payer = false)  // NOLINT: a kind is a mode
        : type(t), tiersPayant(payer) {}
    auto operator<=>(const PaymentMode&) const = default;
};

// Figures that later modules supply. Each one is unset until its module plugs
// it in; a card, strip entry, banner figure or section that needs an unset
// source is not shown (never a 0 standing for nothing).
struct FigureSources {
    std::function<Json()> salesStats;      // "caToday", "caMonth", "nombreVentesMonth"
    std::function<Json()> stockStats;      // "valeurTotale", "articlesStockBas"
    std::function<std::vector<catalogue::Article>()> lowStockArticles;
    std::function<std::vector<catalogue::Article>()> outOfStockArticles;
    std::function<Json(const DateTime& debut, const DateTime& fin)> stockMovementStats;  // "totalMouvements"
    std::function<std::int64_t()> activePromotions;
    std::function<Json()> treasuryStats;   // "soldeTotal", "entreeMois", "sortieMois"
    // The validated treasury operations of the period, transfers aside:
    // "entrees", "sorties" (amounts) and "operations" (their count).
    std::function<Json(const DateTime& debut, const DateTime& fin)> treasuryPeriod;
    std::function<Json()> supplierStats;   // "actifs", "parCategorie"
    // Active staff and leaves in progress.
    std::function<std::pair<std::int64_t, std::int64_t>()> staff;
    std::function<Json(const DateTime& moment)> timeClockDay;  // "presents", "absents", "enRetard"
    // Run before each dashboard load (the invoicing and treasury services).
    std::vector<std::function<void()>> dashboardInitializers;
};

// The process-wide sources the home pages read; modules plug theirs in at start-up.
FigureSources& figureSources();

// ---- periods, from the machine's local clock --------------------------------------

// [start, end]: the end is the last microsecond before the next period, so
// that a sale in the last second of a day belongs to it.
struct Period {
    DateTime start;
    DateTime end;
};
Period dayPeriod(const DateTime& now);
Period monthPeriod(int year, int month);  // month may roll over (0 = December of year - 1)
Period yearPeriod(const DateTime& now);
// The six months ending with the current one, oldest first.
std::vector<Period> sixMonths(const DateTime& now);
std::vector<std::string> sixMonthLabels(const DateTime& now);
std::string shortMonthName(int month);  // 1..12

// ---- figures -----------------------------------------------------------------------

struct ModuleFlags {
    bool catalogue = false, stocks = false, tresorerie = false, fournisseurs = false, personnel = false,
         pointage = false, clients = false;
    bool any() const { return catalogue || stocks || tresorerie || fournisseurs || personnel || pointage || clients; }
};

struct TopClient {
    double revenue = 0;
    std::int64_t sales = 0;
    std::string name;
};
struct TopArticle {
    double revenue = 0;
    std::string name;
    double quantity = 0;
};
// Up to five of each, from the paid sales of `sales` dated within `year`; a
// client's revenue is its own share, a payer organisation's left out.
std::vector<TopClient> topClients(const std::vector<ventes::Vente>& sales, const Period& year);
std::vector<TopArticle> topArticles(const std::vector<ventes::Vente>& sales, const Period& year);
std::vector<TopClient> topClients(const std::vector<VenteWindowRow>& sales, const Period& year);
std::vector<TopArticle> topArticles(const std::vector<VenteWindowRow>& sales, const Period& year);

// What came into and went out of the treasury today (payments of invoices,
// suppliers, expenses entered by hand...), beside the sales' payments.
struct TresorerieDuJour {
    double entrees = 0, sorties = 0;
    std::int64_t operations = 0;
};

// The administrator's figures. Optional ones come from a figure source.
struct AdminFigures {
    std::optional<double> caToday;
    std::optional<double> caMonth;
    std::optional<std::int64_t> ventesMonth;
    std::optional<double> stockValue;
    std::optional<std::int64_t> lowStockCount;
    std::optional<double> soldeTresorerie;
    std::optional<std::vector<catalogue::Article>> lowStock;
    std::map<PaymentMode, double> paymentTotals;
    std::optional<TresorerieDuJour> tresorerieJour;
    std::vector<double> caByMonth;
    std::vector<std::string> monthLabels;
    std::vector<TopClient> topClients;
    std::vector<TopArticle> topArticles;
};

struct PosFigures {
    std::int64_t payees = 0, annulees = 0, jour = 0;
    std::map<PaymentMode, double> paymentTotals;  // as the administrator's
    std::optional<TresorerieDuJour> tresorerieJour;
    std::vector<std::int64_t> ventesByMonth;
    std::vector<std::string> monthLabels;
};

// One block per module; a block stays empty when its load did not run or
// its source is absent, and an item within it when its own source is.
struct ModuleFigures {
    struct Catalogue {
        std::int64_t articles = 0, actifs = 0;
        std::optional<std::int64_t> promos;
    };
    struct Stocks {
        std::optional<std::int64_t> ruptures, stockBas, mouvements;
    };
    struct Tresorerie {
        double solde = 0, entrees = 0, sorties = 0;
    };
    struct Fournisseurs {
        std::int64_t actifs = 0, categories = 0;
    };
    struct Personnel {
        std::int64_t actifs = 0, conges = 0;
    };
    struct Pointage {
        std::int64_t presents = 0, absents = 0, retards = 0;
    };
    struct Clients {
        std::int64_t total = 0, actifs = 0;
    };
    std::optional<Catalogue> catalogue;
    std::optional<Stocks> stocks;
    std::optional<Tresorerie> tresorerie;
    std::optional<Fournisseurs> fournisseurs;
    std::optional<Personnel> personnel;
    std::optional<Pointage> pointage;
    std::optional<Clients> clients;

    // Takes every block `newer` holds.
    void mergeFrom(const ModuleFigures& newer);
};

struct Figures {
    std::optional<AdminFigures> admin;
    std::optional<PosFigures> pos;
    ModuleFigures modules;
    // Every block of the load ran; a failed load keeps the blocks it finished.
    bool complete = false;
    std::string error;
};

struct FigureRequest {
    bool admin = false;
    bool pos = false;
    ModuleFlags flags;
    bool dashboard = false;  // the dashboard reads the month, the year's rankings and the alerts too
    DateTime now;
    // The months and the year from the sales themselves even where the
    // machine keeps their summaries (the check the summaries are held to).
    bool fromDocuments = false;
};

// The whole figure load of a home page: the day's sales read and bucketed in
// memory; the six months and (dashboard) the year's rankings from the sales
// summaries of the machine holding the database when they are ready, else
// from one window read of the sales. Blocking: run it on a worker. Never
// throws; a failure ends the load (see Figures).
Figures loadFigures(IsarDatabaseService& db, const FigureSources& sources, const FigureRequest& request);

// "CA du mois" trend: this month against the previous one, as a signed whole
// percent; none when the previous month is 0 or the series is short.
std::optional<std::string> monthTrend(const std::vector<double>& caByMonth);

// ---- indicator sections -------------------------------------------------------------

struct KpiItem {
    std::string icon;
    std::uint32_t color = 0;
    std::string label;
    std::string value;
};
struct KpiSection {
    std::string title;
    std::string icon;
    std::uint32_t color = 0;
    std::vector<KpiItem> items;
};
std::vector<KpiSection> homeModuleSections(const ModuleFlags& flags, const ModuleFigures& f);
std::vector<KpiSection> dashboardModuleSections(const ModuleFlags& flags, const ModuleFigures& f);

std::string formatAmount(double v);                        // montantFormat, a space, the symbol
std::string ventesCountLabel(double v);                    // "1 vente", "2 ventes" (0 singular)
// The table's labels, else the value name; "Tiers payant" for a payer's share.
std::string paymentLabel(PaymentMode m);
std::uint32_t homePaymentColor(PaymentMode m);
std::uint32_t dashboardPaymentColor(PaymentMode m);

}  // namespace tavrin::home
