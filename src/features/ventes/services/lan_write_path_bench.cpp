// A write through the LAN server beside the disk's own commit, in one run on
// one durable store (synchronous=FULL, as the shop's store commits), the
// server started as the application starts it: its own bounds, every keyed
// operation registered, the loopback credential. Each round, in turn:
// - raw: the very rows one PUT of the bell's list writes (the notice, its
//   stamp, its change event), written again by hand in one SQLite
//   transaction of prepared statements on the same file;
// - the PUT of that one-notice "notifications.json" over a kept-alive
//   connection, with no long-poll held;
// - the same PUT with 50 long-polls held, each from its own loopback address
//   as 50 tills would hold them, on connections kept from round to round:
//   the PUT's answer, and each poll's answer, timed from before the PUT;
// - raw: the rows one sale's validation writes, written again by hand in
//   one transaction (the operation's key, kept in a table of its own, aside);
// - the validation of such a three-line sale through the keyed route.
// It reports the medians (put0_p50_ms, put50_p50_ms, polls_p50_ms and the
// poll answer after the PUT's, polls_after_put_p50_ms; sale_p50_ms beside
// raw_put_p50_ms and raw_sale_p50_ms, and their ratios) and prints the time
// of each phase of the PUT and of the sale as the server measured them
// (median over the rounds), so that the next cut is chosen from figures.
// Beside them, the disk's floor: one small row committed alone on the same
// file (one_row_p50_ms), and what the PUT and the sale write: their rows,
// table by table, and the statements they run, their triggers' apart.
// The targets: each PUT's answer within three times the one-row commit,
// whatever the polls held; the polls' answers within 0.3 ms of the PUT's;
// the sale within three times its raw rows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/uio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_essai.h"
#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_kit.h"
#include "bench_write_replay.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/embedded_couch_server_native_transport.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/lan_operations_registration.h"
#include "features/notifications/models/app_notification.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/phase_trace.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"

namespace tavrin {
namespace {

const int kCheminArticles = ::tavrin::banc::echelle<int>(1000);
constexpr std::size_t kCheminPolls = 50;
constexpr const char* kCheminCaissier = "caissier";

// Long-polls held over raw sockets, one per loopback address (127.0.1.x),
// each connection kept for the next round. One thread reads every answer,
// each timed by the kernel when its last bytes reached the socket (the
// wall clock's time), so that reading 50 sockets in turn adds nothing.
class PollsDuChemin {
public:
    PollsDuChemin(int port, std::string authorization, std::size_t count)
        : port_(port), authorization_(std::move(authorization)), fds_(count, -1), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}
    ~PollsDuChemin() {
        for (const int fd : fds_)
            if (fd >= 0) ::close(fd);
        ::close(epoll_);
    }
    PollsDuChemin(const PollsDuChemin&) = delete;
    PollsDuChemin& operator=(const PollsDuChemin&) = delete;

    // Sends every poll from `since` (a connection the server closed is opened again).
    bool envoyer(std::int64_t since) {
        const std::string request = "GET /tavrin_erp/_changes?feed=longpoll&since=" + std::to_string(since) +
                                    " HTTP/1.1\r\nHost: t\r\nAuthorization: " + authorization_ + "\r\n\r\n";
        for (std::size_t i = 0; i < fds_.size(); ++i) {
            if (fds_[i] < 0 && !ouvrir(i)) return false;
            if (::send(fds_[i], request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
                fermer(i);
                if (!ouvrir(i) ||
                    ::send(fds_[i], request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
                    return false;
            }
        }
        return true;
    }

    // Reads every poll's whole answer: when each came, and whether each was
    // a 200 naming `document`; false when one is missing after 5 s.
    bool recevoir(std::vector<std::chrono::system_clock::time_point>& arrivees, const std::string& document) {
        arrivees.assign(fds_.size(), {});
        std::vector<std::string> lu(fds_.size());
        std::vector<bool> fini(fds_.size(), false);
        std::size_t restants = fds_.size();
        std::array<epoll_event, 64> events{};
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool bon = true;
        while (restants > 0 && std::chrono::steady_clock::now() < limite) {
            const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
            for (int k = 0; k < n; ++k) {
                const auto i = static_cast<std::size_t>(events[static_cast<std::size_t>(k)].data.u64);
                if (fini[i]) continue;
                char buffer[8192];
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
                iovec io{.iov_base = buffer, .iov_len = sizeof buffer};
                msghdr m{};
                m.msg_iov = &io;
                m.msg_iovlen = 1;
                m.msg_control = control;
                m.msg_controllen = sizeof control;
                const ssize_t got = ::recvmsg(fds_[i], &m, MSG_DONTWAIT);
                if (got <= 0) continue;
                lu[i].append(buffer, static_cast<std::size_t>(got));
                if (!reponseComplete(lu[i])) continue;
                arrivees[i] = std::chrono::system_clock::now();
                for (cmsghdr* h = CMSG_FIRSTHDR(&m); h; h = CMSG_NXTHDR(&m, h)) {
                    if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_TIMESTAMPNS) continue;
                    timespec at{};
                    std::memcpy(&at, CMSG_DATA(h), sizeof at);
                    arrivees[i] = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec)));
                }
                fini[i] = true;
                --restants;
                bon = bon && lu[i].starts_with("HTTP/1.1 200") && lu[i].find(document) != std::string::npos;
                // The server ends a poll's connection when it says so.
                if (lu[i].find("Connection: close") != std::string::npos) fermer(i);
            }
        }
        return bon && restants == 0;
    }

private:
    bool ouvrir(std::size_t i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {}, .sin_zero = {}};
        from.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | static_cast<std::uint32_t>(i + 1));
        sockaddr_in to{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port_)), .sin_addr = {},
                       .sin_zero = {}};
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            return false;
        }
        epoll_event e{.events = EPOLLIN, .data = {.u64 = i}};
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
        fds_[i] = fd;
        return true;
    }
    void fermer(std::size_t i) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fds_[i], nullptr);
        ::close(fds_[i]);
        fds_[i] = -1;
    }
    static bool reponseComplete(const std::string& text) {
        const auto head = text.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        std::string lower = text.substr(0, head);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const auto at = lower.find("content-length:");
        if (at == std::string::npos) return true;
        return text.size() >= head + 4 + std::stoul(lower.substr(at + 15));
    }

    int port_;
    std::string authorization_;
    std::vector<int> fds_;
    int epoll_;
};

// The server machine: a durable store with its chart, the articles stocked
// at E1, a client, the cash and bank accounts and the cashier's open
// session, and its LAN server.
struct SiteDuChemin {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-lan-write-path";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::string user, password;

    SiteDuChemin() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // No event loop here: the feed's time-outs and debounces run on a clock nobody moves.
        Clock::setInstance(std::make_shared<ManualClock>(DateTime::nowUtc()));
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        comptabilite::ComptabiliteService compta(*db);
        compta.initialize();
        facturation::FacturationService fs({.database = db.get(), .compta = &compta});
        fs.initialize();
        db->runInWriteTransaction([&] {
            banc::semerArticlesEnStockEtClient(*db, kCheminArticles, [](catalogue::Article& a) {
                a.tva = 18;
                a.prixVente = 1180;
            });
            for (const auto& [id, type] : {std::pair{"BQ", tresorerie::TypeCompte::banque},
                                           std::pair{"CA", tresorerie::TypeCompte::caisse}}) {
                tresorerie::CompteTresorerie compte;
                compte.id = id;
                compte.numero = std::string(id) + "-001";
                compte.nom = std::string("Compte ") + id;
                compte.type = type;
                db->addCompteTresorerie(compte);
            }
            ventes::SessionCaisse s;
            s.id = "session-1";
            s.reference = "POS-1";
            s.caissierId = kCheminCaissier;
            s.caissierNom = "Caissier";
            s.dateOuverture = DateTime::now();
            db->addSessionCaisse(s);
        });
        registerApplicationLanOperations(LanOperationRegistry::instance());
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = db.get(), .preferences = prefs.get(), .bindAddress = "127.0.0.1", .port = 0});
        if (server->start(false)) std::tie(user, password) = server->localCredential();
    }
    ~SiteDuChemin() {
        server->stop();
        server.reset();
        db->switchToClientMode();
        db.reset();
        Clock::setInstance(nullptr);
        std::filesystem::remove_all(dir);
    }
};

std::string noticeDuChemin(int round) {
    notifications::AppNotification n{.id = "n-1", .title = "Tour " + std::to_string(round), .message = "Banc", .userId = "admin",
                      .createdAt = DateTime::now()};
    return Json{{"notifications", Json::array({n.toJson()})}}.dump();
}

std::string venteDuChemin(int k) {
    const std::string n = std::to_string(k);
    ventes::Vente v{.id = "v" + n, .reference = "BR-" + n, .date = DateTime::now(), .emplacementId = "E1"};
    for (int l = 0; l < 3; ++l)
        v.lignes.push_back({.id = "l" + n + "_" + std::to_string(l),
                            .articleId = "a" + std::to_string((k * 3 + l) % kCheminArticles), .articleNom = "Article",
                            .quantite = 1, .prixUnitaireHT = 1180, .tva = 18, .emplacementId = "E1"});
    v.paiements.push_back({.id = "p" + n, .type = ventes::TypePaiement::especes, .montant = 3540});
    const Json args{{"vente", v.toJson()}, {"userId", kCheminCaissier}, {"userName", "Caissier"},
                    {"codeAppareil", "PC1"}};
    return Json{{"key", "banc-" + n}, {"args", args}}.dump();
}

// The phases of the one request just answered, as the server measured them
// (its trace ends a moment after the answer left).
std::array<double, phase_trace::kPhases> phasesDuChemin() {
    auto& totals = lanRequestPhases();
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (totals.requests() < 1 && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
    std::array<double, phase_trace::kPhases> out{};
    for (std::size_t i = 0; i < phase_trace::kPhases; ++i) out[i] = totals.meanMs(static_cast<phase_trace::Phase>(i));
    return out;
}

template <class Time>
double msDepuis(Time t0, Time t1) {
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void BM_LanWriteBesideDiskCommit(benchmark::State& state) {
    SiteDuChemin site;
    if (!site.server->isRunning()) {
        state.SkipWithError("serveur LAN non démarré");
        return;
    }
    httplib::Client client("127.0.0.1", site.server->port());
    client.set_keep_alive(true);
    client.set_read_timeout(10, 0);
    client.set_basic_auth(site.user.c_str(), site.password.c_str());
    const auto put = [&](int round) {
        auto res = client.Put("/tavrin_erp/col:notifications.json", noticeDuChemin(round), "application/json");
        return res && res->status == 200;
    };
    const auto vendre = [&](int k) {
        auto res = client.Post("/tavrin_erp/_operation/" + std::string(ventes::kOpValiderVente), venteDuChemin(k),
                               "application/json");
        if (!res || res->status != 200) return false;
        const Json body = Json::parse(res->body, nullptr, false);
        return body.is_object() && body.value("ok", false) && body.contains("result") &&
               body["result"].contains("vente");
    };
    // The rows of one PUT and of one sale, captured once, for the raw commits.
    int round = 0, vente = 0;
    banc::EcrituresRejouees rangsPut, rangsVente;
    bool pret = true;
    rangsPut = banc::capturerEcritures(*site.db, [&] { pret = pret && put(++round); });
    rangsVente = banc::capturerEcritures(*site.db, [&] { pret = pret && vendre(++vente); });
    if (!pret || rangsPut.etapes.empty() || rangsVente.etapes.empty()) {
        state.SkipWithError("le PUT ou la vente de référence a échoué");
        return;
    }
    SqliteConnection brut(site.db->isar().path().string(), SqliteConnection::Mode::readWrite);
    brut.exec("PRAGMA synchronous=FULL");
    // The disk's floor: one small row committed alone, as durably.
    brut.exec("CREATE TABLE IF NOT EXISTS \"_banc_une_ligne\" (\"id\" INTEGER PRIMARY KEY, \"v\" TEXT)");
    const auto uneLigne = [&](int k) {
        const auto t0 = std::chrono::steady_clock::now();
        brut.executeCached("BEGIN IMMEDIATE");
        auto& st = brut.prepare("INSERT INTO \"_banc_une_ligne\" (\"v\") VALUES (?)");
        st.bindAll({std::string("ligne ") + std::to_string(k)});
        while (st.step()) {
        }
        st.reset();
        brut.executeCached("COMMIT");
        return msDepuis(t0, std::chrono::steady_clock::now());
    };
    PollsDuChemin polls(site.server->port(), lanAuthorizationHeader(site.user, site.password), kCheminPolls);

    std::vector<double> oneRow, rawPut, put0, put50, arrivals, afterPut, rawSale, sale;
    std::vector<std::array<double, phase_trace::kPhases>> phasesPut0, phasesPut50, phasesSale;
    auto& totals = lanRequestPhases();
    for (auto _ : state) {
        oneRow.push_back(uneLigne(round));
        rawPut.push_back(banc::rejouerEcritures(brut, rangsPut, round));

        totals.reset();
        auto t0 = std::chrono::steady_clock::now();
        if (!put(++round)) state.SkipWithError("le PUT a échoué");
        put0.push_back(msDepuis(t0, std::chrono::steady_clock::now()));
        phasesPut0.push_back(phasesDuChemin());

        if (!polls.envoyer(site.server->lastSeq())) {
            state.SkipWithError("les attentes du flux n'ont pas pu être envoyées");
            break;
        }
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (site.server->waitingPolls() < kCheminPolls && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (site.server->waitingPolls() < kCheminPolls) {
            state.SkipWithError("le serveur ne tient pas les 50 attentes du flux");
            break;
        }
        totals.reset();
        // On the wall clock here, the kernel's clock of the arrivals.
        std::vector<std::chrono::system_clock::time_point> arrivees;
        std::chrono::system_clock::time_point answered;
        const auto sent = std::chrono::system_clock::now();
        bool ecrit = false;
        std::thread writer([&] {
            ecrit = put(++round);
            answered = std::chrono::system_clock::now();
        });
        const bool recus = polls.recevoir(arrivees, "col:notifications.json");
        writer.join();
        if (!ecrit) state.SkipWithError("le PUT a échoué");
        if (!recus) state.SkipWithError("une attente du flux n'a pas reçu le changement");
        put50.push_back(msDepuis(sent, answered));
        phasesPut50.push_back(phasesDuChemin());
        for (const auto& at : arrivees) {
            arrivals.push_back(msDepuis(sent, at));
            afterPut.push_back(msDepuis(answered, at));
        }

        rawSale.push_back(banc::rejouerEcritures(brut, rangsVente, vente));
        totals.reset();
        t0 = std::chrono::steady_clock::now();
        if (!vendre(++vente)) state.SkipWithError("la vente a échoué");
        sale.push_back(msDepuis(t0, std::chrono::steady_clock::now()));
        phasesSale.push_back(phasesDuChemin());
    }
    if (put0.empty() || sale.empty()) return;
    const double raw = banc::centile(rawPut, 50);
    const double floor = banc::centile(oneRow, 50);
    state.counters["one_row_p50_ms"] = floor;
    state.counters["put0_x_one_row"] = banc::centile(put0, 50) / floor;
    state.counters["put50_x_one_row"] = banc::centile(put50, 50) / floor;
    state.counters["raw_put_p50_ms"] = raw;
    state.counters["put0_p50_ms"] = banc::centile(put0, 50);
    state.counters["put50_p50_ms"] = banc::centile(put50, 50);
    state.counters["put0_x_raw"] = banc::centile(put0, 50) / raw;
    state.counters["put50_x_raw"] = banc::centile(put50, 50) / raw;
    state.counters["polls_p50_ms"] = banc::centile(arrivals, 50);
    state.counters["polls_after_put_p50_ms"] = banc::centile(afterPut, 50);
    state.counters["polls_after_put_p99_ms"] = banc::centile(afterPut, 99);
    state.counters["raw_sale_p50_ms"] = banc::centile(rawSale, 50);
    state.counters["sale_p50_ms"] = banc::centile(sale, 50);
    state.counters["sale_x_raw"] = banc::centile(sale, 50) / banc::centile(rawSale, 50);

    // Each phase's median over the rounds, in ms.
    const auto median = [](const std::vector<std::array<double, phase_trace::kPhases>>& rounds, std::size_t p) {
        std::vector<double> v;
        for (const auto& r : rounds) v.push_back(r[p]);
        return banc::centile(v, 50);
    };
    std::printf("\n%-12s %10s %10s %10s\n", "phase (ms)", "PUT, 0", "PUT, 50", "vente");
    for (std::size_t p = 0; p < phase_trace::kPhases; ++p)
        std::printf("%-12s %10.3f %10.3f %10.3f\n", phase_trace::kPhaseNames[p], median(phasesPut0, p),
                    median(phasesPut50, p), median(phasesSale, p));
    std::printf("raw commit: one row %.3f ms, PUT's rows %.3f ms, sale's rows %.3f ms\n", floor, raw,
                banc::centile(rawSale, 50));
    std::printf("PUT writes %s\nsale writes %s\n", rangsPut.resume().c_str(), rangsVente.resume().c_str());
}
BENCHMARK(BM_LanWriteBesideDiskCommit)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

}  // namespace
}  // namespace tavrin
