#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/tpe/screens/tpe_create_transaction_dialog.h"
#include "features/tpe/screens/tpe_settings_dialog.h"
#include "features/tpe/services/tpe_polling_service.h"
#include "features/tpe/widgets/tpe_no_internet_modal.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"
#include "tpe_api_stand_in.h"

namespace tavrin::testing {
namespace {

using tpe::TpeCreateTransactionDialog;
using tpe::TpeSettingsDialog;

// The phone goes into the nested custom fields: "0655" becomes telephones, then Mobile, then
// "0655". Without a phone the custom fields keep their default, which gives the tests a client
// that cannot fill the payer account.
clients::Client tpeDlgClient(std::string id, std::string nom, std::string code, std::string phone = "") {
    clients::Client c;
    c.id = std::move(id);
    c.nom = std::move(nom);
    c.code = std::move(code);
    if (!phone.empty()) c.champsPersonnalises = clients::MapChamps{{"telephones", clients::MapChamps{{"Mobile", phone}}}};
    return c;
}

// The condition is tested before each round, so one that already holds returns at once. After 3000
// rounds of at least 2 ms, about six seconds, it gives up without failing, so callers must check
// the outcome themselves afterwards.
void tpeDlgWait(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Each row holds three inputs, then the three messages expected for them in the same order; an
// empty message means the input is valid.
TEST(TpeCreateDialog, FieldChecks) {
    struct Cas {
        QString compte, montant, document;
        QString eCompte, eMontant, eDocument;
    };
    // The amount takes a comma as decimal mark and blanks between groups of digits. Zero, a
    // negative number, unreadable text and an empty entry each get a different message.
    for (const auto& c : std::vector<Cas>{{"061", "12,5", "DOC", "", "", ""},
                                          {"061", "0", "DOC", "", "Invalide", ""},
                                          {"061", "1 250 000", "DOC", "", "", ""},
                                          {"061", "-5", "DOC", "", QString::fromUtf8("Le nombre ne peut pas être négatif"), ""},
                                          {"061", "abc", "DOC", "", QString::fromUtf8("Nombre invalide : écrivez par exemple 1 250 000 ou 2,5"), ""},
                                          {"061", "", "DOC", "", "Requis", ""},
                                          // Blanks are nothing, for the payer account as for the document.
                                          {"   ", "5", "  ", "Requis", "", "Requis"}}) {
        EXPECT_EQ(TpeCreateTransactionDialog::checkCompte(c.compte), c.eCompte) << c.compte.toStdString();
        EXPECT_EQ(TpeCreateTransactionDialog::checkMontant(c.montant), c.eMontant) << c.montant.toStdString();
        EXPECT_EQ(TpeCreateTransactionDialog::checkDocument(c.document), c.eDocument);
    }
}

// One dialog goes through the whole sequence, so each step starts from the state the previous one
// left: a refused submit, a client chosen and cleared, then a client created from the search.
TEST(TpeCreateDialog, ClientSuggestionsSelectionAndCreation) {
    std::vector<clients::Client> list;
    for (int i = 0; i < 8; ++i)
        list.push_back(tpeDlgClient("c" + std::to_string(i), "Client " + std::to_string(i), "CLI-00" + std::to_string(i)));
    list.push_back(tpeDlgClient("p", "Awa Diop", "X-1", "0655"));
    // Nine clients are on offer, so six shows the limit applied to an empty query.
    EXPECT_EQ(tpe::TpeClientSearchField::_suggestions(list, "").size(), 6u);
    EXPECT_EQ(tpe::TpeClientSearchField::_suggestions(list, "cli-003").size(), 1u);  // a code in capitals
    // Only Awa Diop's phone, 0655, contains these digits; the codes run from CLI-000 to CLI-007
    // and do not match.
    EXPECT_EQ(tpe::TpeClientSearchField::_suggestions(list, "065").at(0).id, "p");
    EXPECT_TRUE(tpe::TpeClientSearchField::_suggestions(list, "zzz").empty());

    // Holds the callback handed to the client form, so the test can play the form and finish it
    // when it likes. It is declared before the dialog because the lambda below keeps a reference
    // to it.
    std::function<void(const clients::Client&)> formDone;
    TpeCreateTransactionDialog dialog({.clients = list,
                                       .merchantName = [] { return std::string("M"); },
                                       .openClientForm = [&](QWidget*, std::function<void(const clients::Client&)> done) {
                                           formDone = std::move(done);
                                       }});
    dialog.show();
    EXPECT_EQ(dialog.montantField()->errorText(), "");  // nothing said before a first attempt
    // With the fields empty, the submit stops at the checks: the messages appear and sending stays
    // false.
    dialog._submit();
    EXPECT_EQ(dialog.montantField()->errorText(), "Requis");
    EXPECT_FALSE(dialog.sending());
    dialog.compteField()->setText("0999");
    auto* field = dialog.clientField();
    field->_select(list[0]);  // no phone: the typed account stays
    EXPECT_EQ(dialog.compteField()->text(), "0999");
    EXPECT_EQ(dialog.selectedClient()->id, "c0");
    // Clearing the client empties the payer account too, even though 0999 was typed by hand and
    // did not come from the client.
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.selectedClient());
    EXPECT_EQ(dialog.compteField()->text(), "");

    field->entry()->setFocus();
    QTest::keyClicks(field->entry(), "Nouveau");
    QApplication::processEvents();
    // No name, phone or code contains "Nouveau", so the offer to create that client is the only
    // row.
    ASSERT_EQ(field->list()->count(), 1);
    EXPECT_EQ(field->list()->item(0)->text(), QStringLiteral("Créer \"Nouveau\""));
    std::vector<std::string> added;
    // An item view receives its mouse events on the viewport, and visualItemRect is given in
    // viewport coordinates, so the click has to be sent there.
    QTest::mouseClick(field->list()->viewport(), Qt::LeftButton, {},
                      field->list()->visualItemRect(field->list()->item(0)).center());
    ASSERT_TRUE(formDone);
    // Stands for the form storing the client. The dialog selects it, copies its phone into the
    // payer account and adds it to the clients on offer; the test's own list keeps its nine, hence
    // the size plus one below.
    formDone(tpeDlgClient("n", "Nouveau", "CLI-009", "0677"));
    EXPECT_EQ(dialog.selectedClient()->id, "n");
    EXPECT_EQ(dialog.compteField()->text(), "0677");
    EXPECT_EQ(dialog._clients().size(), list.size() + 1);
}

// Typing under "Nom du client" and clicking a suggestion: the click handler
// hands the clicked client on while selecting it rebuilds the list it came
// from. Names of every length (past the short-string buffer too), accented
// and empty, each reached by typing and by the first-six list.
TEST(TpeCreateDialog, ClickingASuggestionSelectsItsClientWhateverItsName) {
    // The lengths 15 and 16 lie on either side of what libstdc++ keeps inside the string object,
    // so both inline and heap storage are covered.
    const std::vector<std::string> noms{"", "A", "Élodie Traoré", "Ñandú Çelik-Øster", std::string(15, 'b'),
                                        std::string(16, 'c'), std::string(300, 'd') + "é"};
    for (std::size_t k = 0; k < noms.size(); ++k) {
        std::vector<clients::Client> list;
        // This other client comes first, so a click that wrongly took the first row would be
        // noticed.
        list.push_back(tpeDlgClient("autre", "Zoé Autre", "Z-9", "0700"));
        list.push_back(tpeDlgClient("x", noms[k], "CLI-" + std::to_string(k), "0611"));
        for (const bool typed : {true, false}) {
            std::optional<clients::Client> chosen;
            tpe::TpeClientSearchField field([&](const std::optional<clients::Client>& c) { chosen = c; }, {});
            field.setClients(list);
            field.resize(400, 300);
            field.show();
            field.entry()->setFocus();
            // Forty characters are enough for the longest name, since a query matches any part of
            // it. In the untyped round the empty query lists both clients, two being under the
            // limit of six.
            if (typed) {
                // An empty name is found by its code; the test keyboard types
                // ASCII only, so accented text goes in as a paste would.
                const QString q = noms[k].empty() ? QStringLiteral("CLI-") : QString::fromStdString(noms[k]).left(40);
                const bool ascii = std::all_of(q.begin(), q.end(), [](QChar ch) { return ch.unicode() < 128; });
                if (ascii)
                    QTest::keyClicks(field.entry(), q);
                else
                    field.entry()->insert(q);
            }
            QApplication::processEvents();
            QListWidgetItem* item = nullptr;
            // An empty name is a prefix of any text, so the phone is needed to tell the rows
            // apart: 0611 belongs to the wanted client, 0700 to the other.
            for (int r = 0; r < field.list()->count(); ++r)
                if (field.list()->item(r)->text().startsWith(QString::fromStdString(noms[k])) &&
                    field.list()->item(r)->text().contains("0611"))
                    item = field.list()->item(r);
            ASSERT_TRUE(item) << "name #" << k << (typed ? " typed" : " listed");
            QTest::mouseClick(field.list()->viewport(), Qt::LeftButton, {},
                              field.list()->visualItemRect(item).center());
            ASSERT_TRUE(chosen) << "name #" << k;
            EXPECT_EQ(chosen->id, "x");
            // Compares the whole name, since a client damaged while the list is rebuilt could
            // still carry the right id.
            EXPECT_EQ(chosen->nom, noms[k]);
            // The entry ends up with the full name, not just the forty characters typed.
            EXPECT_EQ(field.entry()->text(), QString::fromStdString(noms[k]));
        }
    }
}

// A payment dialog's surroundings: hand-driven clock and main thread, the
// payment service's stand-in, and the page that shows the dialog's message.
struct TpeDlgStage {
    // The members are built before this body runs, so the clock and dispatcher exist when they are
    // installed. The host is shown because a child dialog's message is read from it.
    TpeDlgStage() {
        Clock::setInstance(clock);
        Dispatcher::setMain(main);
        host.resize(800, 600);
        host.show();
    }
    // Runs before the members are destroyed, so the process-wide pointers are reset while the
    // stage still exists.
    ~TpeDlgStage() {
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }
    // A copy's destructor would reset the clock and dispatcher while the first stage still relied
    // on them.
    TpeDlgStage(const TpeDlgStage&) = delete;
    TpeDlgStage& operator=(const TpeDlgStage&) = delete;

    // A new dialog on the page, following its payment with poller and
    // counting the list's reloads.
    TpeCreateTransactionDialog* dialog(tpe::TpePollingService& poller, int& reloads) {
        // The host owns the dialog, but a test may delete it earlier. The poller and the counter
        // are held by reference and must outlive both the dialog and any request still under way.
        return new TpeCreateTransactionDialog(
            {.service = tpe::TpeService({.baseUrl = api.url(), .keys = &keys, .preferences = &prefs}),
             .reload = [&reloads] { ++reloads; },
             .merchantName = [] { return std::string("M"); },
             .poller = &poller},
            &host);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualDispatcher> main = std::make_shared<ManualDispatcher>();
    TpeApiStandIn api;
    // Must stay above prefs, whose file path is taken from it during construction.
    TempDir dir;
    Preferences prefs{dir.file("p.json")};
    InMemorySecureKeyStore keys;
    QWidget host;
};

TEST(TpeCreateDialog, TheConfirmedModeDecidesTheMessage) {
    TpeDlgStage stage;
    for (auto [chosen, confirmed, message] :
         {std::tuple{"CB", "MOMO", "Paiement MoMo déclenché — vous serez notifié dès confirmation."},
          std::tuple{"MOMO", "CB", "Demande CB envoyée — le client recevra une notification pour payer."}}) {
        // The answer names the opposite mode to the one clicked, in both directions, so the
        // message can only be right if it follows the answer. The request must still carry the
        // clicked mode.
        stage.api.answerJson("/create_tpe_transaction",
                       Json{{"code", 200}, {"id", "X"}, {"mode_paiement", confirmed}}.dump());
        tpe::TpePollingService poller;
        int reloads = 0;
        auto* dialog = stage.dialog(poller, reloads);
        dialog->show();
        QTest::mouseClick(dialog->modeSelector()->bouton(chosen), Qt::LeftButton);
        // The blanks around the account and document number must be gone from the request: "  061
        // " is sent as "061".
        dialog->compteField()->setText("  061  ");
        dialog->montantField()->setText("10");
        dialog->documentField()->setText(" D1 ");
        dialog->_submit();
        tpeDlgWait([&] { return !dialog->isVisible(); });
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(poller.transactionSuivie(), "X");
        EXPECT_EQ(MessageBar::of(&stage.host)->text(), QString::fromUtf8(message));
        const auto body = Json::parse(stage.api.requests().back().body);
        EXPECT_EQ(body["phoneNumber"], "061");
        EXPECT_EQ(body["docNumber"], "D1");
        EXPECT_EQ(body["mode_paiement"], chosen);
        poller.arreter();
        // Deleted here and not left to the host, because it refers to this round's poller and
        // counter, which end with the iteration.
        delete dialog;
    }
}

// The request is on its way when the dialog is closed: the payment it made is
// still followed (reload, poll, message on the page).
TEST(TpeCreateDialog, ADialogClosedWhileSendingStillFollowsThePayment) {
    TpeDlgStage stage;
    // The delay keeps the answer pending while the dialog is deleted; the check on sending below
    // confirms that the request had started.
    stage.api.answer("/create_tpe_transaction",
               {.body = Json{{"code", 200}, {"id", "X"}, {"mode_paiement", "MOMO"}}.dump(),
                .delay = std::chrono::milliseconds(150)});
    tpe::TpePollingService poller;
    int reloads = 0;
    auto* dialog = stage.dialog(poller, reloads);
    dialog->show();
    dialog->compteField()->setText("061");
    dialog->montantField()->setText("10");
    dialog->documentField()->setText("D1");
    dialog->_submit();
    ASSERT_TRUE(dialog->sending());
    delete dialog;  // closed by the user, deleted on close
    // The dialog pointer is dangling from here on, so the wait watches the reload counter instead.
    tpeDlgWait([&] { return reloads > 0; });
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(poller.transactionSuivie(), "X");
    EXPECT_EQ(MessageBar::of(&stage.host)->text(),
              QString::fromUtf8("Paiement MoMo déclenché — vous serez notifié dès confirmation."));
    poller.arreter();
}

TEST(TpeSettings, EntriesSaveAsReadAndOnlyForAnAdministrator) {
    TempDir dir;
    Preferences prefs{dir.file("p.json")};
    InMemorySecureKeyStore keys;
    EXPECT_EQ(TpeSettingsDialog::lireEntier("", 300), 300);
    EXPECT_EQ(TpeSettingsDialog::lireEntier("abc", 300), 300);
    EXPECT_EQ(TpeSettingsDialog::lireEntier(" 45 ", 300), 45);
    struct Cas {
        QString delai, intervalle;
        std::int64_t d, i;
    };
    // Empty or unreadable entries are saved as 300 for the delay and 15 for the interval. The
    // rounds share one preferences file, and the last row leaves the delay at 300 for the refusal
    // check further down.
    for (const auto& c : std::vector<Cas>{{"", "", 300, 15}, {"abc", "20", 300, 20}, {" 45 ", "15", 45, 15},
                                          {"300", "600", 300, 600}}) {
        TpeSettingsDialog dialog(tpe::TpeService({.keys = &keys, .preferences = &prefs, .isAdmin = [] { return true; }}),
                                 [] { return std::string(); });
        EXPECT_EQ(dialog.identite()->text(), QString::fromUtf8("—"));
        dialog.delaiField()->setText(c.delai);
        dialog.intervalleField()->setText(c.intervalle);
        dialog._save();
        // The dialog is never shown, so isVisible would be false; isVisibleTo asks whether the
        // label would appear if the dialog did.
        EXPECT_TRUE(dialog.confirmation()->isVisibleTo(&dialog));
        EXPECT_EQ(prefs.getInt("tpe_delai_max"), c.d);
        EXPECT_EQ(prefs.getInt("tpe_timer_polling"), c.i);
    }
    TpeSettingsDialog refused(tpe::TpeService({.keys = &keys, .preferences = &prefs, .isAdmin = [] { return false; }}),
                              [] { return std::string("Le Comptoir"); });
    EXPECT_EQ(refused.identite()->text(), "Le Comptoir");
    refused.delaiField()->setText("10");
    refused._save();
    EXPECT_FALSE(refused.saved());
    EXPECT_EQ(refused.erreur()->text(), "Vous n'avez pas la permission d'effectuer cette action");
    // Still the value from the last accepted save: the 10 typed without permission was not
    // written.
    EXPECT_EQ(prefs.getInt("tpe_delai_max"), 300);

    // Plain http is flagged except for the local machine, by name or by address. An empty address
    // is not flagged.
    for (auto [url, warned] : {std::pair{"http://pay.example", true}, {"http://127.0.0.1:8080", false},
                               {"http://localhost", false}, {"https://pay.example", false}, {"", false}})
        EXPECT_EQ(TpeSettingsDialog::sansChiffrement(url), warned) << url;
}

// The steps share one preferences file and build on each other: nothing set, then an API address,
// then an explicit host that takes precedence over it.
TEST(TpeConnectivity, TheHostIsTheSettingOrTheServiceAndEveryFailureIsFalse) {
    TempDir dir;
    Preferences prefs{dir.file("p.json")};
    EXPECT_EQ(tpe::tpeConnectivityHost(prefs), "");
    std::atomic<int> lookups{0};
    tpe::setTpeResolverForTests([&](const std::string&) {
        ++lookups;
        return false;
    });
    EXPECT_TRUE(tpe::tpeHasInternetNow(prefs));  // nothing configured: nothing looked up
    EXPECT_EQ(lookups.load(), 0);
    prefs.setString("tpe_api_url", "https://pay.example:8443/base");
    // Scheme, port and path are dropped, leaving the bare host name.
    EXPECT_EQ(tpe::tpeConnectivityHost(prefs), "pay.example");
    prefs.setString("tpe_connectivity_host", " localhost ");
    EXPECT_EQ(tpe::tpeConnectivityHost(prefs), "localhost");
    EXPECT_FALSE(tpe::tpeHasInternetNow(prefs));
    // An exception from the resolver must come out as false and not reach the caller.
    tpe::setTpeResolverForTests([](const std::string&) -> bool { throw std::runtime_error("résolution"); });
    EXPECT_FALSE(tpe::tpeHasInternetNow(prefs));
    // This lookup would answer true after 500 ms, but the call below allows 50 ms, so the time
    // limit decides the result. It captures nothing, so it can outlast the call without touching
    // the test's variables.
    tpe::setTpeResolverForTests([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return true;
    });
    EXPECT_FALSE(tpe::tpeHasInternetNow(prefs, std::chrono::milliseconds(50)));  // a hung lookup
    // Passing null brings back the system's resolver, for the check below and for later tests in
    // the same process.
    tpe::setTpeResolverForTests(nullptr);
    EXPECT_TRUE(tpe::tpeHasInternetNow(prefs));  // the system's resolver, for localhost
}


// In a 1280 x 800 window the send button lies whole in the dialog's visible
// part, not under the fold of its scrolled fields.
TEST(TpeCreateDialog, TheSendButtonIsInSightIn1280x800) {
    // Set before the dialog is built, since the theme affects the sizes being measured, and
    // cleared at the end because the application object is shared with other tests.
    qApp->setStyleSheet(AppTheme::styleSheet());
    TempDir dir;
    Preferences prefs{dir.file("p.json")};
    InMemorySecureKeyStore keys;
    QWidget host;
    host.resize(1280, 800);
    host.show();
    // Declared after the host so that it is destroyed first; otherwise the host would try to
    // delete a child that lives on the stack.
    TpeCreateTransactionDialog dialog({.service = tpe::TpeService({.baseUrl = "http://127.0.0.1:9", .keys = &keys, .preferences = &prefs}),
                                       .merchantName = [] { return std::string("M"); }},
                                      &host);
    dialog.show();
    QApplication::processEvents();
    ASSERT_LE(dialog.height(), 800);
    auto* send = dialog.findChild<QPushButton*>("envoyerButton");
    ASSERT_NE(send, nullptr);
    // Climbs from the button to the dialog and requires each ancestor to contain the whole button.
    // A scroll area clips at its viewport, so the dialog's height alone proves nothing: a button
    // 40 px high placed at 780 in an 800 px viewport would fail here.
    for (QWidget* up = send->parentWidget(); up; up = up->parentWidget()) {
        EXPECT_TRUE(up->rect().contains(QRect(send->mapTo(up, QPoint(0, 0)), send->size()))) << up->metaObject()->className();
        if (up == &dialog) break;
    }
    // The picture is written only when the variable names a folder, and the test's result does not
    // depend on it.
    const QString shots = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (!shots.isEmpty()) dialog.grab().save(shots + "/tpe_create_dialog.png");
    qApp->setStyleSheet({});
}

}  // namespace
}  // namespace tavrin::testing
