/*
 * Drives the client form through its real widgets, found by object name, and checks the outcome in
 * the server's database, the form's message bar and the requests recorded by the machine's
 * gateway. A test usually opens a form, fills its inputs and presses save; each of these helpers
 * that starts work also waits for it, while greetings run apart and need their own wait. The base
 * fixture works on one logged-in machine. The derived one adds a second machine behind a proxy
 * that can drop answers, so lost answers and concurrent edits can be played out. The last test
 * reaches the same form from the counter's picker, with a timer acting as the user.
 */
#include "features/clients/screens/client_form_screen.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/clients/screens/client_form_openers.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/ventes/screens/pos_dialogs.h"
#include "features/ventes/widgets/client_selector.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::deposerSurLeCompte;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

// One form on one machine, shown in a window of its own; `sauve` holds the
// client it closed with.
class ClientFormTest : public ::testing::Test {
protected:
    // A fatal assertion here makes the test framework skip the test body, so no test runs on an
    // unconnected machine. The settings are initialised and the admin logged in before any form
    // exists, as the form takes its fields from the settings and its rights from the current user.
    void SetUp() override {
        poste = std::make_unique<ClientsPoste>(serveur, true, serveur.url());
        ASSERT_TRUE(poste->connected);
        poste->parametres->initialize();
        poste->loginAdmin();
    }
    // The form works through services belonging to `poste`, so it goes first, then pending work is
    // drained, and the machine goes last. Releasing the machine earlier would leave work running
    // on destroyed services.
    void TearDown() override {
        form.reset();
        clientScreensAttendre();
        poste.reset();
    }
    // Opens the form on `sur`, or on `poste` when it is null. The previous form is destroyed by
    // the assignment, so pointers to its widgets die with it. `sauve` is not cleared here: a test
    // that opens a second form must reset it first, or it would read the client of the earlier
    // save.
    ClientFormScreen& ouvrir(std::optional<Client> c = std::nullopt, ClientsPoste* sur = nullptr) {
        form = std::make_unique<ClientFormScreen>(std::move(c), (sur ? sur : poste.get())->services());
        QObject::connect(form.get(), &ClientFormScreen::saved, [this](const Client& k) { sauve = k; });
        form->resize(1280, 800);
        form->show();
        clientScreensAttendre();
        return *form;
    }
    // Input names are built from the field's identifier: the field `champ_000001` gives the input
    // `champ_champ_000001` and the error label `erreur_champ_000001`. With the default fields this
    // one is the mandatory phone.
    void remplir(const QString& nom, const QString& telephone) {
        form->findChild<QLineEdit*>("nomController")->setText(nom);
        form->findChild<QLineEdit*>("champ_champ_000001")->setText(telephone);
    }
    // A click on a disabled button does nothing, so a press also shows that the button was
    // enabled. The wait covers the save itself; a test that looks at the gateway calls
    // `waitForGreetings` as well.
    void enregistrer() {
        form->findChild<QPushButton*>("enregistrer")->click();
        clientScreensAttendre();
    }
    QString message() { return MessageBar::of(form.get())->text(); }

    // Members are destroyed in reverse order, so the server declared first outlives the machine
    // and the form that use it.
    ClientsServeur serveur;
    std::unique_ptr<ClientsPoste> poste;
    std::unique_ptr<ClientFormScreen> form;
    std::optional<Client> sauve;
};

TEST_F(ClientFormTest, ANewClientIsStoredWithTheFirstCodeAndGreeted) {
    ouvrir();
    EXPECT_EQ(form->findChild<QLabel*>("titre")->text(), "Nouveau client");
    remplir("dupont", "+242 06 111 22 33");
    enregistrer();
    ASSERT_TRUE(sauve);
    EXPECT_FALSE(form->isVisible()) << "the form closed with the stored client";
    const auto stored = serveur.db.getClientModelById(sauve->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->code, "CLI000001");
    EXPECT_EQ(stored->nom, "DUPONT");
    EXPECT_TRUE(stored->id.starts_with("cli-"));

    // The greeting is sent apart from the save, after the form may already have closed. Without
    // this wait the gateway could be read before both requests are there.
    ClientFormScreen::waitForGreetings();
    const auto sent = poste->gateway.requests();
    ASSERT_EQ(sent.size(), 2u);
    const std::string attendu =
        "Bonjour !\nVotre compte a bien ete cree au nom de *DUPONT*.\nPour vos prochaines visites, communiquez votre "
        "code client *0001* pour faciliter votre prise en charge.\nMerci de votre confiance !";
    EXPECT_EQ(sent[0].path, "/send_whatsapp_france");
    EXPECT_EQ(sent[0].body.at("tel"), "+242 06 111 22 33");
    // The WhatsApp body puts a bracketed heading before the message, while the notification below
    // carries the message alone. The code told to the client is the short one: CLI000001 becomes
    // 0001.
    EXPECT_EQ(sent[0].body.at("sms"), "*[]*\n\n" + attendu);
    EXPECT_EQ(sent[1].path, "/create_notifications_number");
    EXPECT_EQ(sent[1].body.at("contenu"), attendu);
    const auto messages = serveur.db.getMessagesByClient(sauve->id);
    ASSERT_EQ(messages.size(), 2u) << "each send recorded for the client";
    EXPECT_EQ(messages[0].contenu, attendu);
}

TEST_F(ClientFormTest, TheTemplateNamesTheClientAndItsShortCode) {
    // With CLI000041 already stored, the new client must get CLI000042, whose short form in the
    // message is 0042.
    serveur.db.addClientModel({.id = "k41", .code = "CLI000041", .nom = "A"});
    auto g = *poste->parametres->parametresGeneraux();
    // `{code}` appears twice so that a replacement stopping at the first occurrence would fail the
    // test.
    g.clients.messageCreationClient = "Bienvenue {nom} ! Code {code} ({code})";
    g.identite.raisonSociale = "Boutique";
    poste->parametres->sauvegarderParametresGeneraux(g);
    ouvrir();
    remplir("dupont", "061112233");
    enregistrer();
    ASSERT_TRUE(sauve);
    EXPECT_EQ(sauve->code, "CLI000042") << "the counter starts past the stored codes";
    ClientFormScreen::waitForGreetings();
    const auto sent = poste->gateway.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body.at("sms"), "*[Boutique]*\n\nBienvenue DUPONT ! Code 0042 (0042)");
    EXPECT_EQ(sent[1].body.at("title"), "Boutique");
}

TEST_F(ClientFormTest, WithoutAPhoneNothingIsSentAndNothingIsSaid) {
    // A base field holding the only phone, made optional here.
    auto modules = *poste->parametres->parametresModules();
    // Every custom field of the clients module is made optional, because a mandatory phone left
    // empty would stop the save before the greeting is even considered.
    for (auto& m : modules.modules)
        if (m.id == "clients")
            for (auto& d : m.parametresSpecifiques["champsPersonnalises"]) d["obligatoire"] = false;
    poste->parametres->sauvegarderParametresModules(modules);
    ouvrir();
    form->findChild<QLineEdit*>("nomController")->setText("Sans Tel");
    enregistrer();
    ASSERT_TRUE(sauve);
    // Waiting first gives the empty checks their meaning: a greeting still under way would
    // otherwise go unnoticed.
    ClientFormScreen::waitForGreetings();
    EXPECT_TRUE(poste->gateway.requests().empty());
    EXPECT_TRUE(serveur.db.getMessagesByClient(sauve->id).empty());
}

TEST_F(ClientFormTest, ChecksAndRightsStopTheSaveBeforeAnythingIsStored) {
    ouvrir();
    enregistrer();
    EXPECT_FALSE(sauve);
    EXPECT_EQ(form->findChild<QLabel*>("erreur_nom")->text(), "Le nom est obligatoire");
    EXPECT_EQ(form->findChild<QLabel*>("erreur_champ_000001")->text(), QString::fromUtf8("Téléphone est obligatoire"));
    // Five digits get past the mandatory check and fail on the format, so the same label must now
    // carry a different text.
    remplir("Awa", "12345");
    enregistrer();
    EXPECT_EQ(form->findChild<QLabel*>("erreur_champ_000001")->text(), QString::fromUtf8("Numéro de téléphone invalide"));

    // A cashier who may only pick clients.
    poste->users->setCurrentUser(users::User{.id = "c1", .directPermissions = {{"pos", {"panier_selectionner_client"}}}});
    // The number is valid this time, which leaves the missing right as the one reason for a
    // refusal.
    remplir("Awa", "061234567");
    enregistrer();
    EXPECT_FALSE(sauve);
    EXPECT_EQ(message(), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_TRUE(serveur.db.getClientsModel().empty());
    // The counter's right to create is enough.
    poste->users->setCurrentUser(users::User{.id = "c1", .directPermissions = {{"pos", {"pos_client_creer"}}}});
    // Nothing is typed again: the values of the refused press are still in the form, and the new
    // user's right counts without reopening it.
    enregistrer();
    EXPECT_TRUE(sauve);
}

TEST_F(ClientFormTest, AMandatoryDateShowsItsLineBeforeAnySave) {
    auto modules = *poste->parametres->parametresModules();
    for (auto& m : modules.modules)
        if (m.id == "clients")
            m.parametresSpecifiques["champsPersonnalises"].push_back(
                Json{{"id", "champ_d"}, {"label", "Naissance"}, {"type", "date"}, {"obligatoire", true}, {"ordre", 1}});
    poste->parametres->sauvegarderParametresModules(modules);
    ouvrir();
    auto* ligne = form->findChild<QLabel*>("erreur_champ_d");
    ASSERT_TRUE(ligne);
    // `isHidden` tells whether the label itself was hidden, whatever the state of its parents.
    // `isVisible` would also depend on each ancestor being shown.
    EXPECT_FALSE(ligne->isHidden());
    EXPECT_EQ(ligne->text(), "Naissance est obligatoire");
}

TEST_F(ClientFormTest, TheCreatedGroupIsSelectedByItsId) {
    // A second group in the list makes the check meaningful: selecting whichever group comes
    // first, or the one that was there before, would not reliably give the new one.
    serveur.db.addGroupe({.id = "grp-autre", .nom = "Autre"});
    ouvrir();
    auto* d = form->showCreateGroupeDialog();
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>("nomGroupe")->setText("   ");
    d->findChild<QPushButton*>("creerGroupe")->click();
    clientScreensAttendre();
    EXPECT_TRUE(d->isVisible()) << "a blank name creates nothing";
    d->findChild<QLineEdit*>("nomGroupe")->setText(" VIP ");
    d->findChild<QPushButton*>("creerGroupe")->click();
    clientScreensAttendre();
    clientScreensAttendre();
    ASSERT_TRUE(form->state().selectedGroupeId);
    // The selected identifier is looked up in the form's own list, which shows that the list was
    // reloaded with the new group. The expected name is "VIP" for a typed " VIP ", so the blanks
    // around it are dropped.
    std::string nom;
    for (const auto& g : form->groupes())
        if (g.id == *form->state().selectedGroupeId) nom = g.nom;
    EXPECT_EQ(nom, "VIP");
}

TEST_F(ClientFormTest, AnEditClosesWithTheSameIdentityAndBalance) {
    Client e{.id = "cli-7", .code = "CLI000007", .nom = "awa"};
    e.champsPersonnalises.set("telephones", MapChamps{{"Téléphone", "061234567"}});
    serveur.db.addClientModel(e);
    deposerSurLeCompte(serveur.db, "cli-7", 15000);
    // The client is read again after the deposit so that the form starts from the record with its
    // balance of 15000, not from the local copy made before it.
    e = *serveur.db.getClientModelById("cli-7");
    ouvrir(e);
    EXPECT_EQ(form->findChild<QLineEdit*>("nomController")->text(), "AWA");
    EXPECT_EQ(form->findChild<QLabel*>("sousTitre")->text(), "CLI000007");
    enregistrer();
    ASSERT_TRUE(sauve);
    const auto stored = serveur.db.getClientModelById("cli-7");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->solde, 15000);
    EXPECT_EQ(stored->code, "CLI000007");
    EXPECT_EQ(serveur.db.getClientsModel().size(), 1u);
    ClientFormScreen::waitForGreetings();
    EXPECT_TRUE(poste->gateway.requests().empty()) << "only a new client is greeted";
}

TEST_F(ClientFormTest, ThePhotoIsCheckedWhenPicked) {
    ouvrir();
    const std::string texte = (serveur.dir.path() / "notes.txt").string();
    // The file exists and can be read but holds plain text, so the refusal is about what it
    // contains or is named, not about a missing file. `photoPath` must stay empty after it.
    std::FILE* f = std::fopen(texte.c_str(), "w");
    std::fputs("pas une image", f);
    std::fclose(f);
    form->pickImageFile(QString::fromStdString(texte));
    EXPECT_TRUE(message().startsWith("Erreur lors de la selection: "));
    EXPECT_FALSE(form->state().photoPath);
    form->pickImageFile(QString::fromStdString(serveur.dir.path().string()));
    EXPECT_FALSE(form->state().photoPath) << "a folder is no photo";

    const QString png = QString::fromStdString((serveur.dir.path() / "photo.png").string());
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    form->pickImageFile(png);
    ASSERT_TRUE(form->state().photoPath);
    remplir("Awa", "061234567");
    enregistrer();
    ASSERT_TRUE(sauve);
    ASSERT_TRUE(sauve->photo);
    // The stored photo is a bare name that contains the client's identifier. The check for a slash
    // shows that the path of the picked file was not kept as it was.
    EXPECT_NE(sauve->photo->find(sauve->id), std::string::npos) << "stored under the client's identifier";
    EXPECT_EQ(sauve->photo->find('/'), std::string::npos);
}

// A client machine working through the LAN server.
class ClientFormLanTest : public ClientFormTest {
protected:
    // The base fixture comes first, so `poste` stays available beside `caisse`. `caisse` connects
    // to the proxy's address instead of the server's, which is what lets a test drop its answers.
    void SetUp() override {
        ClientFormTest::SetUp();
        caisse = std::make_unique<ClientsPoste>(serveur, false, serveur.proxy->url());
        ASSERT_TRUE(caisse->connected);
        caisse->parametres->initialize();
        caisse->loginAdmin();
    }
    // A form opened on `caisse` uses its services, so it is released and its work drained before
    // `caisse` goes. The base class then resets the form again, which does nothing on an empty
    // pointer.
    void TearDown() override {
        form.reset();
        clientScreensAttendre();
        caisse.reset();
        ClientFormTest::TearDown();
    }
    std::unique_ptr<ClientsPoste> caisse;
};

// Every answer of the first press lost: the server stored the client. The
// user corrects the name and presses again: the same action, whose first
// values stay; the form says the correction was not applied and now edits
// the stored client, greeted once. The next press saves the correction onto it.
TEST_F(ClientFormLanTest, ACreationPressedAgainAfterLostAnswersMakesOneClientGreetedOnce) {
    ouvrir(std::nullopt, caisse.get());
    remplir("Retry", "061234567");
    // The answers to drop are given by rank, for this one operation. A single press uses up all
    // three, as the count of lost answers shows below, so the form ends with an error although the
    // server has stored the client.
    serveur.proxy->loseAnswers({1, 2, 3}, kOpCreerClientAnnuaire);
    enregistrer();
    EXPECT_FALSE(sauve);
    EXPECT_EQ(serveur.proxy->lostSoFar(), 3);
    EXPECT_TRUE(message().startsWith("Erreur: ")) << message().toStdString();
    ASSERT_EQ(serveur.db.getClientsModel().size(), 1u) << "the server ran the first try";
    ClientFormScreen::waitForGreetings();
    EXPECT_TRUE(caisse->gateway.requests().empty()) << "nobody is greeted before the form hears of the client";

    // An empty list ends the losses, so the second press gets its answer.
    serveur.proxy->loseAnswers({});
    form->findChild<QLineEdit*>("nomController")->setText("Retry Corrige");
    enregistrer();
    EXPECT_FALSE(sauve) << "the form stays open with what was typed";
    EXPECT_EQ(message(), QString("Erreur: ") + LanOperationAppliedOtherwise::kReason);
    ASSERT_EQ(serveur.db.getClientsModel().size(), 1u);
    const Client stored = serveur.db.getClientsModel()[0];
    EXPECT_EQ(stored.code, "CLI000001") << "one code drawn";
    EXPECT_EQ(stored.nom, "RETRY") << "the first press's client stays";
    EXPECT_EQ(stored.createdBy, "u1");
    EXPECT_TRUE(form->isEdit());
    EXPECT_EQ(form->findChild<QLineEdit*>("nomController")->text(), "Retry Corrige");
    ClientFormScreen::waitForGreetings();
    EXPECT_EQ(caisse->gateway.requests().size(), 2u) << "one WhatsApp and one notification";

    // The form is now an edit of the stored client, so this press changes RETRY to RETRY CORRIGE
    // on the same record. The gateway count must stay at 2, since an edit greets nobody.
    enregistrer();
    ASSERT_TRUE(sauve) << message().toStdString();
    ASSERT_EQ(serveur.db.getClientsModel().size(), 1u);
    EXPECT_EQ(sauve->id, stored.id);
    EXPECT_EQ(sauve->code, "CLI000001");
    EXPECT_EQ(serveur.db.getClientsModel()[0].nom, "RETRY CORRIGE");
    ClientFormScreen::waitForGreetings();
    EXPECT_EQ(caisse->gateway.requests().size(), 2u) << "greeted once";
}

// The server decides what a new client starts with and who made it, under
// its own check of the right; an id met again answers the stored client.
TEST_F(ClientFormLanTest, TheServerSetsANewClientsCodeAndFiguresAndChecksTheRight) {
    // The operation is taken from the registry and run straight on the server's database, without
    // form or network, so the checks seen here are the server's own.
    const auto creer = LanOperationRegistry::instance().find(kOpCreerClientAnnuaire);
    ASSERT_TRUE(creer);
    const LanOperationCaller machine{.account = "machine", .machine = true};
    const auto args = [](Client c) { return Json{{"client", c.toJson()}, {"createdBy", "u1"}, {"createdByName", "Awa Diop"}}; };
    // The sender claims a code, purchases, points and a balance. The stored client must have
    // CLI000001 and zeros instead, while the name and identifier are kept.
    const Client envoye{.id = "cli-x", .code = "CLI999999", .nom = "AWA", .totalAchats = 9000, .pointsFidelite = 40,
                        .solde = 5000};
    EXPECT_THROW((*creer)(serveur.db, LanOperationCaller{.account = "inconnu"}, args(envoye)), LanOperationRefused);
    // Three inputs refused before anything is written: an empty identifier, a name made of blanks,
    // and a name of 300 letters.
    for (const Client& mauvais : {Client{.id = "", .nom = "AWA"}, Client{.id = "cli-y", .nom = "  "},
                                  Client{.id = "cli-z", .nom = std::string(300, 'A')}})
        EXPECT_THROW((*creer)(serveur.db, machine, args(mauvais)), LanOperationRefused) << mauvais.id;
    EXPECT_TRUE(serveur.db.getClientsModel().empty());

    const Client c = Client::fromJson((*creer)(serveur.db, machine, args(envoye)));
    EXPECT_EQ(c.code, "CLI000001");
    EXPECT_EQ(c.solde, 0);
    EXPECT_EQ(c.totalAchats, 0);
    EXPECT_EQ(c.pointsFidelite, 0);
    EXPECT_EQ(c.createdBy, "u1");
    EXPECT_EQ(c.createdByName, "Awa Diop");
    // Same identifier, other name: the answer is the client stored first, still AWA, which is what
    // makes a repeated creation harmless.
    Client encore = envoye;
    encore.nom = "AUTRE";
    EXPECT_EQ(Client::fromJson((*creer)(serveur.db, machine, args(encore))).nom, "AWA");
    ASSERT_EQ(serveur.db.getClientsModel().size(), 1u);
    EXPECT_EQ(serveur.db.getClientsModel()[0].solde, 0);
}

// The form on a client machine while the server's till credits the account
// and another machine sets the loyalty card: the balance and the card stay
// beside the name typed. The name changed on both sides is refused with the
// stored name, nothing written, and the next press applies the typing.
TEST_F(ClientFormLanTest, AnEditKeepsADepositAndAFieldChangedMeanwhileAndRefusesANameChangedOnBothSides) {
    Client e{.id = "cli-8", .code = "CLI000008", .nom = "AWA"};
    e.champsPersonnalises.set("telephones", MapChamps{{"Téléphone", "061234567"}});
    serveur.db.addClientModel(e);
    deposerSurLeCompte(serveur.db, "cli-8", 1000);
    e = *serveur.db.getClientModelById("cli-8");
    ouvrir(e, caisse.get());
    // This deposit comes after the form was opened, so the form's copy still says 1000. Writing
    // that whole copy back would lose the 500; the expected balance is 1000 + 500 = 1500.
    deposerSurLeCompte(serveur.db, "cli-8", 500);
    auto autre = *serveur.db.getClientModelById("cli-8");
    autre.numeroCarteFidelite = "CARTE-9";
    serveur.db.updateClientModel(autre);
    form->findChild<QLineEdit*>("nomController")->setText("AWA DIOP");
    enregistrer();
    ASSERT_TRUE(sauve);
    auto stored = *serveur.db.getClientModelById("cli-8");
    EXPECT_EQ(stored.nom, "AWA DIOP");
    EXPECT_EQ(stored.solde, 1500);
    EXPECT_EQ(stored.numeroCarteFidelite, "CARTE-9");

    sauve.reset();
    ouvrir(stored, caisse.get());
    autre = *serveur.db.getClientModelById("cli-8");
    // Three names are now in play: the form opened on AWA DIOP, the server holds AWA NDIAYE and
    // the user types AWA SOW. The stored name differs from the one the form started with, so the
    // first press is refused.
    autre.nom = "AWA NDIAYE";
    serveur.db.updateClientModel(autre);
    form->findChild<QLineEdit*>("nomController")->setText("AWA SOW");
    enregistrer();
    EXPECT_FALSE(sauve);
    EXPECT_TRUE(message().contains(QString::fromUtf8("Ce champ a été modifié entre-temps (Nom : AWA NDIAYE)")))
        << message().toStdString();
    EXPECT_EQ(serveur.db.getClientModelById("cli-8")->nom, "AWA NDIAYE");
    // Pressed again without a change: the user has been told the stored name, so this press
    // replaces it. The balance is checked once more because a forced name must not bring back an
    // old figure.
    enregistrer();
    ASSERT_TRUE(sauve);
    stored = *serveur.db.getClientModelById("cli-8");
    EXPECT_EQ(stored.nom, "AWA SOW");
    EXPECT_EQ(stored.solde, 1500);
}

// The custom fields change label by label: the server machine's new phone
// stays beside the town typed on the till; the address changed on both sides
// is refused naming the field with both values as text, nothing written, and
// the next press replaces that address only.
TEST_F(ClientFormLanTest, CustomFieldsEditedOnTwoMachinesMergeByLabelAndAClashNamesTheField) {
    Client e{.id = "cli-9", .code = "CLI000009", .nom = "FALL"};
    e.champsPersonnalises.set("telephones", MapChamps{{"Téléphone", "061111111"}});
    e.champsPersonnalises.set("adresses", MapChamps{{"Adresse postale",
                                                      MapChamps{{"complete", "1 rue A"}, {"ville", "Dakar"}, {"pays", "Sénégal"}}}});
    e.champsPersonnalises.set("Observation", "Fidèle");
    serveur.db.addClientModel(e);
    // Plays the other machine: it reads the record afresh, changes it and writes it back, so what
    // was saved before is kept apart from the labels that `edit` sets.
    auto autreMachine = [&](const std::function<void(MapChamps&)>& edit) {
        auto c = *serveur.db.getClientModelById("cli-9");
        edit(c.champsPersonnalises);
        serveur.db.updateClientModel(c);
    };
    // Reads one stored custom value. An empty `groupe` looks at the top level, otherwise inside
    // that group; a missing entry gives a null value, so a comparison fails instead of throwing.
    auto stocke = [&](const std::string& groupe, const std::string& cle) -> Json {
        const auto c = *serveur.db.getClientModelById("cli-9");
        const Json j = c.champsPersonnalises.toJson();
        return groupe.empty() ? j.value(cle, Json()) : j.value(groupe, Json::object()).value(cle, Json());
    };
    // The input is looked up at each call because `ouvrir` replaces the form, and a pointer kept
    // from the first one would dangle.
    auto ville = [&]() { return form->findChild<QLineEdit*>("champ_champ_000006_ville"); };

    ouvrir(e, caisse.get());
    ASSERT_TRUE(ville());
    autreMachine([](MapChamps& m) { m.set("telephones", MapChamps{{"Téléphone", "062222222"}}); });
    ville()->setText("Thiès");
    enregistrer();
    ASSERT_TRUE(sauve) << message().toStdString();
    EXPECT_EQ(stocke("telephones", "Téléphone"), "062222222");
    EXPECT_EQ(stocke("adresses", "Adresse postale").value("ville", ""), "Thiès");
    EXPECT_EQ(stocke("", "Observation"), "Fidèle");

    sauve.reset();
    ouvrir(*serveur.db.getClientModelById("cli-9"), caisse.get());
    // The other machine changes the street and the user changes the town, yet this is a clash: an
    // address is compared as a whole under its label. The observation is also changed there, but
    // not in the form, so it must survive the second press.
    autreMachine([](MapChamps& m) {
        m.set("adresses", MapChamps{{"Adresse postale",
                                     MapChamps{{"complete", "5 rue B"}, {"ville", "Thiès"}, {"pays", "Sénégal"}}}});
        m.set("Observation", "Paie comptant");
    });
    ville()->setText("Saint-Louis");
    enregistrer();
    EXPECT_FALSE(sauve);
    EXPECT_EQ(message().toStdString(),
              "Erreur: Le champ « Adresse postale » a été modifié entre-temps sur un autre poste (enregistré : 5 rue B, "
              "Thiès, Sénégal, votre saisie : 1 rue A, Saint-Louis, Sénégal). Enregistrer à nouveau remplace cette "
              "valeur par la vôtre.");
    EXPECT_EQ(stocke("adresses", "Adresse postale").value("complete", ""), "5 rue B");
    enregistrer();
    ASSERT_TRUE(sauve) << message().toStdString();
    EXPECT_EQ(stocke("adresses", "Adresse postale").value("ville", ""), "Saint-Louis");
    EXPECT_EQ(stocke("", "Observation"), "Paie comptant") << "only the address was replaced";
    EXPECT_EQ(stocke("telephones", "Téléphone"), "062222222");
}

TEST_F(ClientFormLanTest, WithoutTheServerTheFormSaysSoAndStaysOpen) {
    ouvrir(std::nullopt, caisse.get());
    remplir("Hors ligne", "061234567");
    // The link is cut after the form has opened and been filled, so the failure falls on the save
    // and not on the loading.
    caisse->connection.disconnect();
    enregistrer();
    EXPECT_FALSE(sauve);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(message().startsWith("Erreur: ")) << message().toStdString();
    // The saving flag must fall back after a failure, or the form would stay stuck in a save that
    // has ended.
    EXPECT_FALSE(form->isSaving());
    EXPECT_TRUE(serveur.db.getClientsModel().empty());
}

TEST_F(ClientFormLanTest, AGroupThatCannotBeStoredKeepsTheDialogOpen) {
    ouvrir(std::nullopt, caisse.get());
    auto* d = form->showCreateGroupeDialog();
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>("nomGroupe")->setText("Grossiste");
    caisse->connection.disconnect();
    d->findChild<QPushButton*>("creerGroupe")->click();
    clientScreensAttendre();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->findChild<QLabel*>("erreurGroupe")->text().startsWith("Erreur: "));
    EXPECT_TRUE(d->findChild<QPushButton*>("creerGroupe")->isEnabled()) << "it can be tried again";
}

// The group made from the form, its answers lost: pressed again, the same
// group, stored once and selected.
TEST_F(ClientFormLanTest, AGroupCreatedAgainAfterLostAnswersIsStoredOnce) {
    ouvrir(std::nullopt, caisse.get());
    // The dialog may be deleted once the group is stored. `QPointer` then turns null by itself,
    // and the last check on it accepts both a hidden dialog and a deleted one.
    QPointer<QDialog> d = form->showCreateGroupeDialog();
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>("nomGroupe")->setText("Grossiste");
    serveur.proxy->loseAnswers({1, 2, 3}, kOpEnregistrerGroupeAnnuaire);
    d->findChild<QPushButton*>("creerGroupe")->click();
    clientScreensAttendre();
    ASSERT_TRUE(d && d->isVisible());
    EXPECT_TRUE(d->findChild<QLabel*>("erreurGroupe")->text().startsWith("Erreur: "));
    ASSERT_EQ(serveur.db.getGroupes().size(), 1u) << "the server ran the first try";

    serveur.proxy->loseAnswers({});
    d->findChild<QPushButton*>("creerGroupe")->click();
    clientScreensAttendre();
    clientScreensAttendre();
    EXPECT_FALSE(d && d->isVisible());
    ASSERT_EQ(serveur.db.getGroupes().size(), 1u);
    EXPECT_EQ(form->state().selectedGroupeId, serveur.db.getGroupes()[0].id);
}

TEST_F(ClientFormLanTest, TwoClientMachinesGetDistinctCodes) {
    ClientsPoste autre(serveur, false, serveur.url());
    autre.parametres->initialize();
    autre.loginAdmin();
    std::optional<Client> premier, second;
    ClientFormScreen a(std::nullopt, caisse->services());
    ClientFormScreen b(std::nullopt, autre.services());
    QObject::connect(&a, &ClientFormScreen::saved, [&](const Client& k) { premier = k; });
    QObject::connect(&b, &ClientFormScreen::saved, [&](const Client& k) { second = k; });
    for (auto* f : {&a, &b}) {
        f->show();
        f->findChild<QLineEdit*>("nomController")->setText("Meme");
        f->findChild<QLineEdit*>("champ_champ_000001")->setText("061234567");
    }
    // Both saves are started before any wait, so they can overlap. If each machine computed its
    // code from the clients it sees, both could arrive at the same one.
    a.save();
    b.save();
    clientScreensAttendre();
    ASSERT_TRUE(premier && second);
    EXPECT_NE(premier->code, second->code);
    EXPECT_EQ(serveur.db.getClientsModel().size(), 2u);
}

// The counter's picker: "Créer ce client" opens the form and hands the
// stored client back to the sale; "Modifier ce client" opens the form on the
// highlighted client without waiting.
TEST_F(ClientFormTest, TheCountersPickerCreatesAndEditsClients) {
    serveur.db.addClientModel({.id = "cli-1", .code = "CLI000001", .nom = "BINTOU"});
    const auto services = poste->services();
    // The openers create their own form and have no parameter for services here, so they are given
    // this local's address. The test ends by putting null back, as the local does not outlive it.
    setClientOpenersServicesForTests(&services);
    QWidget comptoir;
    comptoir.resize(1280, 800);
    comptoir.show();
    IsarDatabaseService* db = &serveur.db;
    ventes::pos::PosDialogsQt dialogs(&comptoir, {.clients = [db] { return db->getClientsModel(); }});

    // `selectClient` blocks until the picker is answered, so the user's actions come from a timer
    // running meanwhile. `etape` makes each action happen once, although the timer fires every 20
    // ms.
    int etape = 0;
    QTimer pilote;
    pilote.setInterval(20);
    QObject::connect(&pilote, &QTimer::timeout, [&] {
        ventes::LatestLoad::waitForTests();
        auto* sel = comptoir.findChild<ventes::ClientSelector*>();
        ClientFormScreen* f = nullptr;
        // The form is a window of its own and is searched among the top-level widgets, whereas the
        // picker is found as a child of the counter.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<ClientFormScreen*>(w); x && x->isVisible()) f = x;
        if (etape == 0 && sel && !sel->chargement()) {
            // No stored client matches this search, the sole one being BINTOU, so the picker is
            // left with creating one.
            sel->setSearch("Personne");
            sel->findChild<QPushButton*>("creerClient")->click();
            etape = 1;
        } else if (etape == 1 && f) {
            f->findChild<QLineEdit*>("nomController")->setText("Nouveau");
            f->findChild<QLineEdit*>("champ_champ_000001")->setText("061234567");
            f->save();
            etape = 2;
        }
    });
    pilote.start();
    const auto choix = dialogs.selectClient(false, true, true, std::nullopt);
    pilote.stop();
    ASSERT_TRUE(choix);
    ASSERT_TRUE(choix->client);
    EXPECT_EQ(choix->client->nom, "NOUVEAU");
    EXPECT_TRUE(serveur.db.getClientModelById(choix->client->id));

    etape = 0;
    // The first script must be removed, not just stopped: with `etape` back at 0 it would run
    // beside the second one and press the create button again.
    QObject::disconnect(&pilote, nullptr, nullptr, nullptr);
    QObject::connect(&pilote, &QTimer::timeout, [&] {
        ventes::LatestLoad::waitForTests();
        auto* sel = comptoir.findChild<ventes::ClientSelector*>();
        if (etape == 0 && sel && !sel->chargement()) {
            sel->setSearch("BINTOU");
            // The entry's own edit button.
            auto* vue = sel->findChild<QListView*>();
            // After the search BINTOU is the first row. `visualRect` gives its place in viewport
            // coordinates, so the click goes to the viewport, at the centre of the row's edit
            // zone.
            const QRect entree = vue->visualRect(vue->model()->index(0, 0));
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, ventes::ClientSelector::zoneModifier(entree).center());
            etape = 1;
        }
    });
    pilote.start();
    const auto edition = dialogs.selectClient(false, true, true, std::nullopt);
    pilote.stop();
    EXPECT_FALSE(edition) << "the counter goes on without waiting";
    ClientFormScreen* ouverte = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* x = qobject_cast<ClientFormScreen*>(w); x && x->isVisible()) ouverte = x;
    ASSERT_TRUE(ouverte);
    EXPECT_EQ(ouverte->findChild<QLabel*>("sousTitre")->text(), "CLI000001");
    // The edit form is still open after the picker has returned, so the test closes it and drains
    // its work before the services it was given go away.
    ouverte->close();
    clientScreensAttendre();
    setClientOpenersServicesForTests(nullptr);
}

}  // namespace
}  // namespace tavrin::clients
