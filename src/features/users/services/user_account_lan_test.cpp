// Accounts administered from a client machine through the site's real LAN
// server on loopback, whose database is a real file: the server reads each
// account as stored and checks the rights of whoever acts.
#include <algorithm>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/repository/lan_operation_key.h"
#include "features/users/services/user_account_operations.h"
#include "features/users/services/users_import_service.h"
#include "features/users/services/users_test_fixture.h"
#include "features/personnel/models/personnel.h"
#include "platform/ids.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "off_gui_thread.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::users {
namespace {

using tavrin::testing::offGuiThread;

User compte(const std::string& id, const std::string& nom, PermissionMap droits = {}, bool admin = false) {
    return User{.id = id,
                .username = nom,
                .email = nom + "@exemple.fr",
                .passwordHash = hashPassword("mdp-" + nom),
                .firstName = "Prénom " + nom,
                .lastName = "Nom",
                .directPermissions = std::move(droits),
                .isActive = true,
                .isAdmin = admin};
}

class UserAccountLanTest : public testing::UsersServiceTest {
protected:
    static void SetUpTestSuite() { registerUserAccountLanOperations(LanOperationRegistry::instance()); }

    void SetUp() override {
        UsersServiceTest::SetUp();
        service->addPermissionGroup(PermissionGroup{.id = "g-caisse", .name = "Caisse",
                                                    .permissions = PermissionMap{{"pos", {"consulter"}}},
                                                    .createdAt = DateTime::now()});
        addAccount(compte("u-commis", "commis", PermissionMap{{"utilisateurs", {"consulter"}}, {"pos", {"consulter"}}}));
        User cible = compte("u-cible", "cible", PermissionMap{{"pos", {"consulter"}}});
        cible.mustChangePassword = true;
        addAccount(cible);
        addAccount(compte("u-chef", "chef", {}, true));
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        poste = std::make_unique<tavrin::testing::LanClientMachineInTempDir<>>(url(), server->localCredential());
        ASSERT_TRUE(poste->connected);
        duPoste = std::make_unique<UserService>(UserService::Options{
            .database = &poste->db, .lock = lock.get(), .audit = audit.get(), .journal = &journal,
            .messaging = &noGateway});
    }
    void TearDown() override {
        duPoste.reset();
        poste.reset();
        server.reset();
        UsersServiceTest::TearDown();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    User stocke(const std::string& id) {
        for (const auto& u : service->getUsers())
            if (u.id == id) return u;
        throw std::runtime_error("absent: " + id);
    }
    // The digest of the reset code the account waits on, none: empty.
    std::string enAttente(const std::string& id) {
        return codeEnAttenteDe(*service, stocke(id)).value_or(CodeEnAttente{}).digest;
    }
    // The account's own credential, straight to the server.
    LanResponse demander(const std::string& qui, const std::string& methode, const std::string& chemin,
                         const Json& corps) {
        return offGuiThread([&] {
            return lanRequest(LanEndpoint{url(), qui, "mdp-" + qui}, methode, chemin, corps.dump(),
                              std::chrono::milliseconds(10000));
        });
    }
    LanResponse operation(const std::string& qui, const std::string& nom, const Json& args) {
        return demander(qui, "POST", "/tavrin_erp/_operation/" + nom,
                        Json{{"key", "k-" + std::to_string(++n_)}, {"args", args}});
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanClientMachineInTempDir<>> poste;
    std::unique_ptr<UserService> duPoste;
    int n_ = 0;
};

TEST_F(UserAccountLanTest, AnAccountWithoutTheEditRightChangesNoOnesPasswordStatusOrRightsByAnyRoad) {
    const User avant = stocke("u-cible");
    const auto inchange = [&](const char* road) {
        SCOPED_TRACE(road);
        const User apres = stocke("u-cible");
        EXPECT_EQ(apres.passwordHash, avant.passwordHash);
        EXPECT_EQ(apres.mustChangePassword, avant.mustChangePassword);
        EXPECT_EQ(apres.isActive, avant.isActive);
        EXPECT_EQ(apres.isAdmin, avant.isAdmin);
        EXPECT_EQ(apres.groupId, avant.groupId);
        EXPECT_EQ(apres.directPermissions, avant.directPermissions);
    };

    // Its own credential: each operation is refused, and so is any document write.
    struct Cas {
        const char* nom;
        Json args;
        int statut;
    };
    const std::vector<Cas> cas = {
        {kOpModifierCompte, Json{{"compteId", "u-cible"}, {"modifications", Json{{"password", "pirate"}}}}, 403},
        {kOpModifierCompte, Json{{"compteId", "u-cible"}, {"modifications", Json{{"isAdmin", true}}}}, 403},
        {kOpModifierCompte, Json{{"compteId", "u-cible"}, {"modifications", Json{{"groupId", "role_admin"}}}}, 403},
        {kOpChangerStatutCompte, Json{{"compteId", "u-cible"}, {"actif", false}}, 403},
        {kOpModifierGroupe, Json{{"groupeId", "g-caisse"}, {"modifications", Json{{"name", "X"}}}}, 403},
        {kOpDefinirMotDePasse, Json{{"compteId", "u-cible"}, {"password", "pirate"}}, 422},
        {kOpReinitialiserMotDePasse, Json{{"email", "cible@exemple.fr"}, {"code", "x"}, {"password", "p"}}, 403},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const LanResponse r = operation("commis", c.nom, c.args);
        EXPECT_EQ(r.status, c.statut) << r.body;
        EXPECT_FALSE(Json::parse(r.body).value("reason", "").empty()) << r.body;
    }
    User pirate = avant;
    pirate.passwordHash = hashPassword("pirate");
    pirate.isAdmin = true;
    const LanResponse put = demander("commis", "PUT", "/tavrin_erp/col:users.json",
                                     Json{{"users", Json::array({pirate.toJson()})}});
    EXPECT_EQ(put.status, 403) << put.body;
    inchange("the account's own credential");

    // Signed in at a client machine: the server checks him, not the machine.
    duPoste->setCurrentUser(stocke("u-commis"));
    const auto refuse = [&](const char* road, const std::function<void()>& action) {
        SCOPED_TRACE(road);
        try {
            offGuiThread(action);
            ADD_FAILURE() << "not refused";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("droit"), std::string::npos) << e.what();
        }
    };
    refuse("password", [&] { duPoste->modifierCompte("u-cible", {.password = "pirate"}); });
    refuse("rights", [&] { duPoste->modifierCompte("u-cible", {.directPermissions = PermissionMap{{"stocks", {"modifier"}}}}); });
    refuse("status", [&] { duPoste->changerStatutCompte("u-cible", false); });
    refuse("reset by the administration", [&] { duPoste->fetchNewPassword("u-cible", "pirate"); });
    inchange("the client machine's operations");

    // The machine's own document write of a stale, edited copy is refused: nothing moves.
    User copie = avant;
    copie.passwordHash = hashPassword("pirate");
    copie.mustChangePassword = false;
    copie.isActive = false;
    copie.isAdmin = true;
    copie.groupId = "role_admin";
    copie.directPermissions = PermissionMap{{"stocks", {"modifier"}}};
    copie.phone = "0700";
    EXPECT_THROW(offGuiThread([&] { poste->db.updateUser(copie); }), LanWriteError);
    inchange("the machine's document write");
    EXPECT_NE(stocke("u-cible").phone, std::optional<std::string>("0700"));
}

// Before anyone signs in, a client machine names the account by its address
// and proves the reset by the code: an address nobody holds, or a wrong
// code, changes no account.
TEST_F(UserAccountLanTest, APasswordResetBeforeSignInNamesAStoredAccountByItsAddress) {
    User cible = stocke("u-cible");
    cible.resetToken = sha256Hex("483920");
    cible.resetTokenExpiry = DateTime::now().add(std::chrono::hours(1));
    service->updateUser(cible);
    const auto reinitialiser = [&](const std::string& email, const std::string& code) {
        offGuiThread([&] {
            poste->db.repository().runOperation(kOpReinitialiserMotDePasse, lanOperationKey(kOpReinitialiserMotDePasse),
                                                Json{{"email", email}, {"code", code}, {"password", "Neuf-2026"}});
        });
    };
    for (const auto& [email, code, raison] :
         {std::tuple{"personne@exemple.fr", "483920", "Aucun utilisateur avec cet email"},
          std::tuple{"cible@exemple.fr", "000000", "Token invalide ou expire"}}) {
        SCOPED_TRACE(email);
        try {
            reinitialiser(email, code);
            ADD_FAILURE() << "aucun refus";
        } catch (const LanOperationRefused& e) {
            EXPECT_STREQ(e.what(), raison);
        }
        EXPECT_EQ(stocke("u-cible").passwordHash, cible.passwordHash);
    }
    reinitialiser("cible@exemple.fr", "483920");
    EXPECT_TRUE(verifyPassword("Neuf-2026", stocke("u-cible").passwordHash));
    EXPECT_FALSE(stocke("u-cible").resetToken) << "a code works once";
    EXPECT_THROW(reinitialiser("cible@exemple.fr", "483920"), LanOperationRefused) << "a code works once";
}

// "Mot de passe oublié" at a client machine: the server draws the code where
// the account is stored and sends it; the machine never sees it, and the
// code then resets the password once.
TEST_F(UserAccountLanTest, AResetCodeAskedAtAClientMachineIsDrawnAndSentByTheServer) {
    std::vector<std::pair<std::string, std::string>> envoyes;
    setEnvoiCodeReinitialisation([&](const std::string& email, const User&, const std::string& code) {
        envoyes.emplace_back(email, code);
    });
    struct Restore {
        ~Restore() { setEnvoiCodeReinitialisation(nullptr); }
    } restore;
    try {
        offGuiThread([&] { return duPoste->fetchResetToken("personne@exemple.fr"); });
        ADD_FAILURE() << "aucun refus";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Aucun utilisateur avec cet email");
    }
    // A later account on the same address: the code goes on the account the
    // reset checks it against, the first.
    User doublon = compte("u-doublon", "doublon");
    doublon.email = "cible@exemple.fr";
    addAccount(doublon);
    const auto demande = offGuiThread([&] { return duPoste->fetchResetToken("cible@exemple.fr"); });
    ASSERT_EQ(envoyes.size(), 1u);
    EXPECT_EQ(envoyes[0].first, "cible@exemple.fr");
    EXPECT_TRUE(demande.code.empty()) << "the code leaves only by the mail";
    EXPECT_FALSE(demande.stored.resetToken) << "nor its digest";
    EXPECT_EQ(enAttente("u-cible"), sha256Hex(envoyes[0].second));
    EXPECT_EQ(enAttente("u-doublon"), "");

    offGuiThread([&] {
        poste->db.repository().runOperation(kOpReinitialiserMotDePasse, lanOperationKey(kOpReinitialiserMotDePasse),
                                            Json{{"email", "cible@exemple.fr"},
                                                 {"code", envoyes[0].second},
                                                 {"password", "Neuf-2026"}});
    });
    EXPECT_TRUE(verifyPassword("Neuf-2026", stocke("u-cible").passwordHash));
}

// "Mot de passe oublié" pressed again and again at tills with nobody signed
// in: one code drawn, mailed and journaled; every answer alike, whether the
// address has an account; the till, then the address asked for, wait.
TEST_F(UserAccountLanTest, ResetCodeRequestsFromATillAloneAreSlowedAnsweredAlikeAndKeepOnePendingCode) {
    std::vector<std::string> envoyes;
    setEnvoiCodeReinitialisation([&](const std::string& email, const User&, const std::string&) {
        envoyes.push_back(email);
    });
    struct Restore {
        ~Restore() { setEnvoiCodeReinitialisation(nullptr); }
    } restore;
    const auto joindre = [&](const char* nom) {
        const Json j = Json::parse(demander("chef", "POST", "/tavrin_erp/_machines", Json{{"name", nom}}).body);
        return LanEndpoint{url(), j.value("user", ""), j.value("secret", "")};
    };
    const LanEndpoint caisse = joindre("caisse 1"), autre = joindre("caisse 2");
    const auto demande = [&](const LanEndpoint& poste, const std::string& email) {
        return offGuiThread([&] {
            return lanRequest(poste, "POST", std::string("/tavrin_erp/_operation/") + kOpDemanderCodeReinitialisation,
                              Json{{"key", "k-" + std::to_string(++n_)}, {"args", Json{{"email", email}}}}.dump(),
                              std::chrono::milliseconds(10000));
        });
    };
    const auto resultat = [](const LanResponse& r) { return Json::parse(r.body, nullptr, false).value("result", Json()); };
    const auto journalDesDemandes = [&] {
        const auto entrees = auditEntries();
        return std::count_if(entrees.begin(), entrees.end(),
                             [](const AuditEntry& e) { return e.actionKey == "password_reset_requested"; });
    };

    // What the till reads with nobody signed in, byte for byte: no address,
    // no account, and nothing that moves with a request for one.
    const auto avantConnexion = [&] {
        std::string out;
        for (const char* file : {"users.json", "permission_groups.json", "parametres_generaux.json",
                                 "parametres_modules.json"})
            out += offGuiThread([&] {
                       return lanRequest(caisse, "GET", std::string("/tavrin_erp/col:") + file, "",
                                         std::chrono::milliseconds(10000));
                   }).body + "\n";
        return out;
    };
    const std::string lu = avantConnexion();
    EXPECT_EQ(lu.find('@'), std::string::npos) << lu;
    EXPECT_EQ(lu.find("cible"), std::string::npos) << "no account is listed before a sign-in";
    const auto sansCle = [](const LanResponse& r) {
        Json j = Json::parse(r.body, nullptr, false);
        if (j.is_object()) j.erase("key");
        return j.dump();
    };
    const LanResponse premiere = demande(caisse, "cible@exemple.fr");
    ASSERT_EQ(premiere.status, 200) << premiere.body;
    const std::string luApresCompte = avantConnexion();
    const LanResponse inconnue = demande(caisse, "personne@exemple.fr");
    EXPECT_EQ(inconnue.status, 200) << "an address without an account is answered alike";
    EXPECT_EQ(sansCle(inconnue), sansCle(premiere)) << "byte for byte, its changed list too";
    EXPECT_EQ(avantConnexion(), lu);
    EXPECT_EQ(luApresCompte, lu);
    EXPECT_EQ(resultat(inconnue), resultat(premiere));
    EXPECT_FALSE(resultat(premiere).contains("compte")) << "nothing of the account";
    const std::string codeEnAttente = enAttente("u-cible");
    for (int i = 0; i < 3; ++i) {
        const LanResponse encore = demande(caisse, "cible@exemple.fr");
        EXPECT_EQ(encore.status, 200);
        EXPECT_EQ(resultat(encore), resultat(premiere));
    }
    for (int i = 0; i < 7; ++i) {
        const LanResponse ralentie = demande(caisse, "cible@exemple.fr");
        EXPECT_EQ(ralentie.status, 429) << i;
        EXPECT_GE(Json::parse(ralentie.body, nullptr, false).value("retryAfter", 0), 1);
    }
    EXPECT_EQ(enAttente("u-cible"), codeEnAttente) << "the pending code stays";
    EXPECT_EQ(envoyes, std::vector<std::string>{"cible@exemple.fr"});
    EXPECT_EQ(journalDesDemandes(), 1);

    // Another till: the address asked for waits from its fifth request on,
    // another address does not.
    EXPECT_EQ(demande(autre, "cible@exemple.fr").status, 200);
    EXPECT_EQ(demande(autre, "cible@exemple.fr").status, 429) << "the address asked for waits";
    EXPECT_EQ(demande(autre, "chef@exemple.fr").status, 200) << "the control: another address from that till";
    EXPECT_EQ(envoyes, (std::vector<std::string>{"cible@exemple.fr", "chef@exemple.fr"}));
    EXPECT_EQ(journalDesDemandes(), 2);

    // Once the pending code is old enough, a new request draws another.
    clock->advance(kCodeEnAttente + std::chrono::minutes(2));
    EXPECT_EQ(demande(autre, "cible@exemple.fr").status, 200);
    EXPECT_NE(enAttente("u-cible"), codeEnAttente);
    EXPECT_EQ(envoyes.size(), 3u);
}

// A till with nobody signed in asks a code for an address: the change feed
// it follows answers the same before and after, whether the address has an
// account; the mailed code then resets the password, which the feed tells.
TEST_F(UserAccountLanTest, AResetCodeRequestMovesNothingInTheChangeFeedWhetherTheAddressHasAnAccount) {
    std::vector<std::string> codes;
    setEnvoiCodeReinitialisation([&](const std::string&, const User&, const std::string& code) {
        codes.push_back(code);
    });
    struct Restore {
        ~Restore() { setEnvoiCodeReinitialisation(nullptr); }
    } restore;
    const Json j = Json::parse(demander("chef", "POST", "/tavrin_erp/_machines", Json{{"name", "caisse"}}).body);
    const LanEndpoint caisse{url(), j.value("user", ""), j.value("secret", "")};
    const auto lire = [&](const std::string& chemin, const std::string& corps = "") {
        return offGuiThread([&] {
            return lanRequest(caisse, corps.empty() ? "GET" : "POST", chemin, corps, std::chrono::milliseconds(10000));
        });
    };
    // Every announcement waits for a quiet moment: let it pass before reading.
    const auto flux = [&] {
        clock->advance(std::chrono::seconds(2));
        const LanResponse r = lire("/tavrin_erp/_changes?since=0");
        EXPECT_EQ(r.status, 200) << r.body;
        return std::pair{r.body, server->lastSeq()};
    };
    for (const char* email : {"cible@exemple.fr", "personne@exemple.fr"}) {
        SCOPED_TRACE(email);
        const auto avant = flux();
        const LanResponse r = lire(std::string("/tavrin_erp/_operation/") + kOpDemanderCodeReinitialisation,
                                   Json{{"key", "k-" + std::string(email)}, {"args", Json{{"email", email}}}}.dump());
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(flux(), avant);
    }
    ASSERT_EQ(codes.size(), 1u);
    const auto avant = flux();
    offGuiThread([&] {
        poste->db.repository().runOperation(kOpReinitialiserMotDePasse, lanOperationKey(kOpReinitialiserMotDePasse),
                                            Json{{"email", "cible@exemple.fr"}, {"code", codes[0]},
                                                 {"password", "Neuf-2026"}});
    });
    EXPECT_TRUE(verifyPassword("Neuf-2026", stocke("u-cible").passwordHash));
    EXPECT_EQ(enAttente("u-cible"), "") << "a code works once";
    const auto apres = flux();
    EXPECT_GT(apres.second, avant.second) << "the password's change is told";
    EXPECT_NE(apres.first, avant.first);
}

// A cashier's own password changed at her till (as every new account does
// at its first sign-in): the till goes on in a new session, which writes the
// journal entry, and the old one is over; the same change made elsewhere
// ends the till's session for good.
TEST_F(UserAccountLanTest, OnesOwnPasswordChangedAtATillLeadsIntoANewSessionAndIsJournaled) {
    tavrin::testing::LanClientMachineInTempDir<> caisse(url(), {"chef", "mdp-chef"});
    ASSERT_TRUE(caisse.connected);
    const auto ouvrir = [&](const std::string& qui) {
        LanEndpoint poste = *caisse.connection.endpoint();
        poste.session.clear();
        const LanResponse r = offGuiThread([&] {
            return lanRequest(poste, "POST", "/tavrin_erp/_session",
                              Json{{"username", qui}, {"password", "mdp-" + qui}}.dump(), std::chrono::milliseconds(10000));
        });
        EXPECT_EQ(r.status, 200) << r.body;
        caisse.connection.setSession(Json::parse(r.body).value("token", ""));
    };
    const auto session = [&](const std::string& token) {
        LanEndpoint poste = *caisse.connection.endpoint();
        poste.session = token;
        return offGuiThread([&] {
            return lanRequest(poste, "GET", "/tavrin_erp/_session", "", std::chrono::milliseconds(10000));
        });
    };
    ouvrir("cible");
    AuditService journalDuPoste({.database = &caisse.db, .machineName = [] { return std::string("caisse"); }});
    UserService auPoste({.database = &caisse.db,
                         .lock = lock.get(),
                         .audit = &journalDuPoste,
                         .journal = &journal,
                         .messaging = &noGateway,
                         .connection = &caisse.connection});
    auPoste.setCurrentUser(stocke("u-cible"));
    const std::string avant = caisse.connection.endpoint()->session;

    offGuiThread([&] { auPoste.setNewPassword("u-cible", "Neuf-2026"); });
    const std::string apres = caisse.connection.endpoint()->session;
    EXPECT_FALSE(apres.empty());
    EXPECT_NE(apres, avant);
    EXPECT_EQ(Json::parse(session(apres).body).value("userId", ""), "u-cible");
    const LanResponse ancienne = session(avant);
    EXPECT_EQ(ancienne.status, 403);
    EXPECT_TRUE(Json::parse(ancienne.body).value("renewed", false)) << ancienne.body;
    EXPECT_TRUE(auPoste.currentUser()) << "still signed in";
    EXPECT_FALSE(stocke("u-cible").mustChangePassword);
    const auto entrees = auditEntries();
    EXPECT_TRUE(std::any_of(entrees.begin(), entrees.end(), [](const AuditEntry& e) {
        return e.actionKey == "password_change" && e.userId == "u-cible";
    })) << "journaled by the till in the new session";

    // The control: her password changed on the server machine ends the
    // till's session, renewed nowhere, and the till follows.
    signInAs(stocke("u-chef"));
    users->setNewPassword("u-cible", "Autre-2026");
    const LanResponse finie = session(apres);
    EXPECT_EQ(finie.status, 403);
    EXPECT_FALSE(Json::parse(finie.body).value("renewed", false));
    EXPECT_NE(Json::parse(finie.body).value("reason", "").find("mot de passe"), std::string::npos) << finie.body;
    EXPECT_FALSE(caisse.connection.hasSession()) << "the till forgot it";
    EXPECT_FALSE(auPoste.currentUser()) << "and signed her out";
    EXPECT_NE(auPoste.forcedLogoutReason().find("mot de passe"), std::string::npos);
}

TEST_F(UserAccountLanTest, AnAdministratorsEditFromAStaleCopyChangesOnlyWhatHeChanged) {
    duPoste->setCurrentUser(stocke("u-chef"));
    // The screen's copy is taken; then, on the server machine, the password
    // is reset, the account deactivated and put in a group.
    const User copieDeLEcran = stocke("u-cible");
    signInAs(stocke("u-chef"));
    users->setNewPassword("u-cible", "nouveau");
    users->changerStatutCompte("u-cible", false);
    users->modifierCompte("u-cible", {.groupId = std::optional<std::string>("g-caisse")});
    const User entreTemps = stocke("u-cible");
    ASSERT_NE(entreTemps.passwordHash, copieDeLEcran.passwordHash);

    // The administrator renames it at the client machine, from his copy.
    const User renomme = offGuiThread([&] { return duPoste->modifierCompte(copieDeLEcran.id, {.username = "cible2"}); });
    EXPECT_EQ(renomme.username, "cible2");
    User attendu = entreTemps;
    attendu.username = "cible2";
    attendu.updatedAt = stocke("u-cible").updatedAt;
    EXPECT_EQ(stocke("u-cible"), attendu) << "only the name moved";
    EXPECT_TRUE(verifyPassword("nouveau", stocke("u-cible").passwordHash));

    // "Désactiver" pressed on the stale copy (which says active): it stays inactive, and says so.
    const User desactive = offGuiThread([&] { return duPoste->changerStatutCompte("u-cible", false); });
    EXPECT_FALSE(desactive.isActive);
    EXPECT_EQ(stocke("u-cible"), attendu);

    // Renaming the group touches only its members' copy of its name.
    offGuiThread([&] { duPoste->modifierGroupe("g-caisse", {.name = "Comptoir"}); });
    attendu.groupName = "Comptoir";
    EXPECT_EQ(stocke("u-cible"), attendu);
    const auto groupes = service->getPermissionGroups();
    const auto g = std::find_if(groupes.begin(), groupes.end(), [](const auto& x) { return x.id == "g-caisse"; });
    ASSERT_NE(g, groupes.end());
    EXPECT_EQ(g->name, "Comptoir");
    EXPECT_EQ(g->permissions, (PermissionMap{{"pos", {"consulter"}}})) << "its rights as stored";
}

// A staff member's account made at a client machine: the server makes it,
// hashing the password there; its answers lost, the creation pressed again is
// the same action and makes one account. A document write of the accounts
// brings no account with a password or a right of its own.
TEST_F(UserAccountLanTest, AnAccountMadeAtAClientMachineIsMadeOnceByTheServerEvenAfterLostAnswers) {
    personnel::Personnel awa;
    awa.id = 7;
    awa.prenom = "Awa";
    awa.nom = "Diop";
    awa.email = "awa@exemple.fr";
    awa.telephone = "0612";
    awa.statut = "Actif";
    service->addPersonnel(awa);
    tavrin::testing::LanLossyProxy proxy(server->port());
    tavrin::testing::LanClientMachineInTempDir<> lossy(proxy.url(), server->localCredential(),
                                                       tavrin::testing::lanClientShortTimeouts());
    ASSERT_TRUE(lossy.connected);
    UserService viaProxy(UserService::Options{
        .database = &lossy.db, .lock = lock.get(), .audit = audit.get(), .journal = &journal});
    const UserService::NewAccount nouveau{.password = "Secret-2025", .personnelId = 7, .username = "awa",
                                          .groupId = std::optional<std::string>("g-caisse")};
    const auto comptes = [&] {
        int n = 0;
        for (const auto& u : service->getUsers()) n += u.personnelId == std::optional<std::int64_t>(7);
        return n;
    };

    // Without the right, from the till: refused by the server, nothing made.
    viaProxy.setCurrentUser(stocke("u-commis"));
    EXPECT_THROW(offGuiThread([&] { viaProxy.fetchCreateUser({.account = nouveau}); }), UserServiceError);
    EXPECT_EQ(comptes(), 0);

    viaProxy.setCurrentUser(stocke("u-chef"));
    proxy.loseAnswers({1, 2, 3}, kOpCreerCompte);
    EXPECT_ANY_THROW(offGuiThread([&] { viaProxy.fetchCreateUser({.account = nouveau}); }));
    EXPECT_GE(proxy.lostSoFar(), 1);
    ASSERT_EQ(comptes(), 1) << "the server made it on the first try";
    proxy.loseAnswers({});
    const User cree = offGuiThread([&] { return viaProxy.fetchCreateUser({.account = nouveau}); });
    EXPECT_EQ(comptes(), 1);
    EXPECT_TRUE(cree.passwordHash.empty()) << "no secret comes back";
    const User stockeAwa = stocke(cree.id);
    EXPECT_TRUE(verifyPassword("Secret-2025", stockeAwa.passwordHash));
    EXPECT_TRUE(stockeAwa.mustChangePassword);
    EXPECT_EQ(stockeAwa.email, "awa@exemple.fr");
    EXPECT_EQ(stockeAwa.groupName, std::optional<std::string>("Caisse"));
    EXPECT_TRUE(stockeAwa.directPermissions.empty()) << "a group member's rights are the group's";

    // A whole-document write of the accounts, naming one the server does not
    // hold, is refused in the server's words and makes no account.
    User intrus = compte("u-intrus", "intrus", PermissionMap{{"stocks", {"modifier"}}}, true);
    intrus.groupId = "role_admin";
    try {
        offGuiThread([&] { poste->db.addUser(intrus); });
        ADD_FAILURE() << "the account was written";
    } catch (const LanWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("passe par le serveur : users"), std::string::npos) << e.what();
    }
    const auto comptesStockes = service->getUsers();
    EXPECT_TRUE(std::none_of(comptesStockes.begin(), comptesStockes.end(),
                             [](const User& u) { return u.id == "u-intrus"; }));
}

// A users file imported at a client machine: the server imports its rows for
// the account signed in there, against the accounts as stored (an updated
// account keeps its password), once for the action's key even when every
// answer of the first press was lost; without the right nothing is written.
TEST_F(UserAccountLanTest, AUsersFileImportedAtAClientMachineIsImportedOnceByTheServer) {
    const auto fichier = dir.file("comptes.csv");
    {
        std::ofstream out(fichier);
        out << "Email;Prenom;Nom;Telephone;Actif;Admin;Groupe\n"
               "cible@exemple.fr;Cible;Renommée;0700;1;0;\n"
               "binta@exemple.fr;Binta;Sow;;1;0;Caisse\n";
    }
    const std::string hashAvant = stocke("u-cible").passwordHash;
    const auto bintas = [&] {
        int n = 0;
        for (const auto& u : service->getUsers()) n += u.email == "binta@exemple.fr";
        return n;
    };

    const Json refus = offGuiThread([&] { return UsersImportService(poste->db, stocke("u-commis")).importUsersFromFile(fichier); });
    EXPECT_FALSE(refus.value("success", true)) << refus.dump();
    EXPECT_EQ(bintas(), 0);

    tavrin::testing::LanLossyProxy proxy(server->port());
    tavrin::testing::LanClientMachineInTempDir<> lossy(proxy.url(), server->localCredential(),
                                                       tavrin::testing::lanClientShortTimeouts());
    ASSERT_TRUE(lossy.connected);
    // The press's key, held across both presses as the screen's press holds it.
    const std::string cle = newLanOperationKey();
    const auto importer = [&] {
        return offGuiThread([&] {
            const LanOperationKeyScope action(cle);
            return UsersImportService(lossy.db, stocke("u-chef")).importUsersFromFile(fichier);
        });
    };
    proxy.loseAnswers({1, 2, 3}, kOpImporterComptes);
    EXPECT_ANY_THROW(importer()) << "the press hears nothing and keeps its key";
    EXPECT_GE(proxy.lostSoFar(), 1);
    ASSERT_EQ(bintas(), 1) << "the server imported it on the first try";
    proxy.loseAnswers({});
    const Json r = importer();
    EXPECT_TRUE(r.value("success", false)) << r.dump();
    EXPECT_EQ(r.value("imported", -1), 1) << "the first run's answer";
    EXPECT_EQ(r.value("updated", -1), 1);
    EXPECT_EQ(bintas(), 1);
    const User cible = stocke("u-cible");
    EXPECT_EQ(cible.lastName, "Renommée");
    EXPECT_EQ(cible.passwordHash, hashAvant);
}

}  // namespace
}  // namespace tavrin::users
