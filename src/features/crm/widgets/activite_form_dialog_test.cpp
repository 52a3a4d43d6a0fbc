/*
 * Drives the activity form from opening to storage: the dialog tests open a form, change it
 * through its pick methods or through child widgets found by object name, save, and read back the
 * built record, the stored activity or the message shown. A save finishes after the call returns,
 * so crmWait() stands between a save and the checks on its outcome. The fixture signs in an
 * administrator, and tests about rights replace or remove that user before they save. Object names
 * and French texts are part of what is checked, so a renamed widget or a reworded message breaks
 * these tests.
 */
#include "features/crm/widgets/activite_form_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "core/theme/lumo_text_field.h"
#include "features/crm/screens/crm_screens_test_support.h"

namespace tavrin::crm::activite_form_testing {
namespace {

using namespace tavrin::testing::crm_screens;

// Calls the two static formatters without opening a dialog. Whole hours drop the minutes, less
// than an hour reads in minutes alone, and a mix puts both together, with "min" set against its
// number only in that mixed form.
TEST(ActiviteFormDuree, Table) {
    const QDate d(2026, 6, 10);
    struct Case {
        QTime debut, fin;
        const char* texte;
    };
    // Both times fall on the same day, so an end before the start gives a negative text instead of
    // wrapping past midnight: 10:00 to 9:30 is "-30 min".
    for (const Case& c : std::vector<Case>{{QTime(9, 0), QTime(10, 0), "1h"},
                                           {QTime(9, 15), QTime(10, 0), "45 min"},
                                           {QTime(9, 0), QTime(11, 30), "2h 30min"},
                                           {QTime(9, 0), QTime(9, 0), "0 min"},
                                           {QTime(10, 0), QTime(9, 30), "-30 min"}})
        EXPECT_EQ(ActiviteFormDialog::calculerDuree(QDateTime(d, c.debut), QDateTime(d, c.fin)), c.texte)
            << c.debut.toString().toStdString();
    // The day carries no leading zero and the month is a capitalised French name.
    EXPECT_EQ(ActiviteFormDialog::formatDate(QDate(2026, 8, 5)), "5 Août 2026");
}

class ActiviteForm : public CrmScreenTest {
protected:
    void SetUp() override {
        CrmScreenTest::SetUp();
        users->setCurrentUser(users::User{.id = "a", .isAdmin = true});
    }
    // show() matters to the visibility checks: isVisible() is false for every child of a dialog
    // that was not shown, so a check that a widget is hidden would pass for the wrong reason.
    std::unique_ptr<ActiviteFormDialog> open(ActiviteFormParams p) {
        auto d = std::make_unique<ActiviteFormDialog>(std::move(p), activites.get(), pile->top());
        d->show();
        return d;
    }
    // Start of the day in local time; tests add hours to it to place an activity.
    static DateTime jour(const QDate& d) { return DateTime::local(d.year(), d.month(), d.day()); }
    // Relative to today because the form refuses to create an activity in the past. It is computed
    // once for each test, so a run that crosses midnight still compares with the same day.
    QDate demain = QDate::currentDate().addDays(1);
};

// The first form covers the times and the day change at midnight, the second the dates. An end
// before the start is a legal state of the form, so no pick may quietly correct it.
TEST_F(ActiviteForm, TimesAndDatesMoveAsPicked) {
    auto d = open({.dateInitiale = jour(demain)});
    EXPECT_EQ(d->startDate(), demain);
    EXPECT_EQ(d->endDate(), demain);
    EXPECT_EQ(d->findChild<QLabel*>("dureeLabel")->text(), "Durée: 1h");
    EXPECT_EQ(d->findChild<QTabWidget*>("activiteTabs")->count(), 3);
    // Times are given in minutes after midnight, here 630. The end lands thirty minutes after the
    // new start, although the form opened with a duration of one hour.
    d->pickStartTime(10 * 60 + 30);
    EXPECT_EQ(d->findChild<QPushButton*>("heureFin")->text(), "11:00");
    // 480 - 630 = -150. A negative duration stays in minutes, whereas a positive one of that size
    // would read in hours and minutes.
    d->pickEndTime(8 * 60);
    EXPECT_EQ(d->dureeText(), "-150 min") << "an end before the start is accepted";
    // 1425 + 30 = 1455, which is 15 minutes past 1440: the end button reads 00:15, and the
    // duration stays at 30 minutes because the end has moved to the next day.
    d->pickStartTime(23 * 60 + 45);
    EXPECT_EQ(d->findChild<QPushButton*>("heureFin")->text(), "00:15");
    EXPECT_EQ(d->dureeText(), "30 min");
    d->findChild<LumoTextField*>("titreField")->setText("Tard");
    d->save();
    crmWait();
    ASSERT_TRUE(d->lastBuilt());
    // Day and hour are read in local time, the zone in which the dates were picked.
    const DateTime fin = d->lastBuilt()->dateFin.toLocal();
    EXPECT_EQ(QDate(fin.year(), fin.month(), fin.day()), demain.addDays(1)) << "past midnight, on the next day";
    EXPECT_EQ(fin.hour() * 60 + fin.minute(), 15);

    auto e = open({.dateInitiale = jour(demain)});
    // A later start date takes the end date along. An end date picked afterwards stands alone and
    // is kept as picked.
    e->pickStartDate(demain.addDays(3));
    EXPECT_EQ(e->endDate(), demain.addDays(3));
    e->pickEndDate(demain);
    EXPECT_EQ(e->endDate(), demain) << "an end date before the start is accepted";
}

// Follows an all-day activity over two days into storage, with the title and the reminder set on
// the way.
TEST_F(ActiviteForm, AllDayRunsFromMidnightTo2359AndKeepsEveryField) {
    auto d = open({.dateInitiale = jour(demain)});
    d->setJourneeEntiere(true);
    EXPECT_FALSE(d->findChild<QPushButton*>("heureDebut")->isVisible());
    EXPECT_FALSE(d->findChild<QLabel*>("dureeLabel")->isVisible());
    // Only the end date moves, so the activity runs from 00:00 tomorrow to 23:59 the day after.
    d->pickEndDate(demain.addDays(1));
    d->findChild<LumoTextField*>("titreField")->setText("  Salon  ");
    // The switch and the chosen delay end in two separate fields of the record, checked below as
    // rappelActive and rappelMinutesAvant.
    d->findChild<QAbstractButton*>("rappelSwitch")->click();
    d->findChild<QPushButton*>("rappel_60")->click();
    d->save();
    crmWait();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const auto stored = service->getActivites();
    ASSERT_EQ(stored.size(), 1u);
    const Activite& a = stored[0];
    EXPECT_EQ(a.titre, "Salon");
    EXPECT_TRUE(a.journeeEntiere);
    EXPECT_EQ(a.dateDebut.toLocal().hour(), 0);
    // 1439 is the last minute of the day. An end at the following midnight would already count as
    // one day more and fail the next check too.
    EXPECT_EQ(a.dateFin.toLocal().hour() * 60 + a.dateFin.toLocal().minute(), 23 * 60 + 59);
    EXPECT_EQ(a.dateFin.toLocal().day(), demain.addDays(1).day());
    EXPECT_TRUE(a.rappelActive);
    EXPECT_EQ(a.rappelMinutesAvant, 60);
    EXPECT_FALSE(a.description) << "blank texts are absent";
    // No identifier was given to the form, so creation has to supply one.
    EXPECT_FALSE(a.id.empty());
    EXPECT_EQ(message(), "Activité créée avec succès");
}

// The same form opened from a client goes by another road: with nobody signed in at all, the save
// still goes through. The title is filled in beforehand, so the rule that a title is required is
// met without typing.
TEST_F(ActiviteForm, FromTheClientFileWithoutACalendarRight) {
    users->logout();
    // forClient() hands back a bare pointer; the unique_ptr takes it over at once so that the
    // dialog goes with the test.
    std::unique_ptr<ActiviteFormDialog> d(
        ActiviteFormDialog::forClient("c1", "Sahel SARL", pile->top(), activites.get()));
    d->show();
    EXPECT_EQ(d->findChild<LumoTextField*>("titreField")->text(), "Activité pour: Sahel SARL");
    EXPECT_EQ(d->findChild<LumoTextField*>("clientNomField")->text(), "Sahel SARL");
    d->save();
    crmWait();
    const auto stored = service->getActivites();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].clientId, "c1");
    EXPECT_EQ(stored[0].clientNom, "Sahel SARL");
}

// Three refusals in turn: a blank title, a date in the past and a missing right. After each one
// nothing may be stored, and the form must remain usable.
TEST_F(ActiviteForm, RefusalsKeepTheDialogOpen) {
    // Yesterday breaks the date rule as well, but the blank title is found first: its error sits
    // on the field and no record is built. Only once a title is there does the date refusal
    // appear, as a message.
    auto d = open({.dateInitiale = jour(QDate::currentDate().addDays(-1))});
    d->save();
    crmWait();
    EXPECT_EQ(d->findChild<LumoTextField*>("titreField")->errorText(), "Le titre est obligatoire");
    EXPECT_FALSE(d->lastBuilt()) << "a blank title saves nothing";
    d->findChild<LumoTextField*>("titreField")->setText("Hier");
    d->save();
    crmWait();
    EXPECT_EQ(message(), "Erreur: Impossible de créer une activité à une date antérieure à aujourd'hui");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->findChild<QPushButton*>("activiteSave")->isEnabled());
    EXPECT_EQ(d->findChild<LumoTextField*>("titreField")->text(), "Hier");
    EXPECT_TRUE(service->getActivites().empty());
    // From the calendar the road needs the right to create.
    users->setCurrentUser(users::User{.id = "u", .directPermissions = users::PermissionMap{{"crm_calendrier", {"modifier_rdv"}}}});
    // Tomorrow's date and a filled title leave the missing right as the only ground for refusal.
    // The user may modify appointments, and that does not stand in for creating them.
    auto e = open({.dateInitiale = jour(demain)});
    e->findChild<LumoTextField*>("titreField")->setText("Demain");
    e->save();
    crmWait();
    EXPECT_EQ(message(), "Erreur: Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(service->getActivites().empty());
}

// An edit may change what was typed and the modification date, and nothing else.
TEST_F(ActiviteForm, EditingKeepsTheIdentifierAndCreation) {
    const DateTime debut = jour(demain) + std::chrono::hours(9);
    // Each link to another record and each author field holds a value of its own, so that one lost
    // or swapped by the form shows up below.
    const Activite a{.id = "act_1",
                     .titre = "Visite",
                     .type = TypeActivite::visite,
                     .statut = StatutActivite::enCours,
                     .dateDebut = debut,
                     .dateFin = debut + std::chrono::minutes(45),
                     .contactId = "contact_7",
                     .clientId = "cli_3",
                     .prospectId = "pros_4",
                     .assigneA = "u_9",
                     .assigneParNom = "Koffi",
                     .dateCreation = DateTime::local(2026, 1, 2, 8, 0),
                     .creePar = "Awa"};
    // Stored before the form opens on it, so that the save updates an existing record.
    service->addActivite(a);
    auto d = open({.activite = a});
    EXPECT_EQ(d->findChild<QPushButton*>("activiteSave")->text(), "Enregistrer");
    EXPECT_EQ(d->dureeText(), "45 min");
    d->findChild<LumoTextField*>("lieuField")->setText("Dakar");
    d->save();
    crmWait();
    const auto lu = service->getActiviteById("act_1");
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->lieu, "Dakar");
    EXPECT_EQ(lu->statut, StatutActivite::enCours);
    EXPECT_EQ(lu->type, TypeActivite::visite);
    EXPECT_EQ(lu->dateCreation, a.dateCreation);
    // The activity was built without a modification date, so the one found here comes from the
    // save.
    EXPECT_TRUE(lu->dateModification);
    // What the form does not show stays as it was.
    EXPECT_EQ(lu->contactId, a.contactId);
    EXPECT_EQ(lu->clientId, a.clientId);
    EXPECT_EQ(lu->prospectId, a.prospectId);
    EXPECT_EQ(lu->assigneA, a.assigneA);
    EXPECT_EQ(lu->assigneParNom, a.assigneParNom);
    EXPECT_EQ(lu->creePar, "Awa");
    EXPECT_EQ(message(), "Activité modifiée avec succès");
}


// A save weighs three versions of a field: as the form opened, as the form now has it and as
// stored. A change on one side only is kept; different changes on both sides are refused once.
TEST_F(ActiviteForm, AnEditKeepsAFieldChangedMeanwhileAndRefusesATitleChangedOnBothSides) {
    const DateTime debut = jour(demain) + std::chrono::hours(9);
    service->addActivite(Activite{.id = "act_2",
                                  .titre = "Visite",
                                  .dateDebut = debut,
                                  .dateFin = debut + std::chrono::hours(1),
                                  .dateCreation = DateTime::local(2026, 1, 2, 8, 0),
                                  .creePar = "Awa"});
    // Stands for another screen that saves while the form is open: it reads the stored activity,
    // changes it and writes it back without the form being told.
    auto modifierAilleurs = [this](const std::function<void(Activite&)>& f) {
        auto a = *service->getActiviteById("act_2");
        f(a);
        service->updateActivite(a);
    };
    auto d = open({.activite = *service->getActiviteById("act_2")});
    // Made after the form opened, so the form still holds the old place and status when it saves.
    modifierAilleurs([](Activite& a) {
        a.lieu = "Dakar";
        a.statut = StatutActivite::enCours;
    });
    d->findChild<LumoTextField*>("notesField")->setText("Apporter le devis");
    d->findChild<QPushButton*>("activiteSave")->click();
    crmWait();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    auto lu = *service->getActiviteById("act_2");
    EXPECT_EQ(lu.notes, "Apporter le devis");
    EXPECT_EQ(lu.lieu, "Dakar") << "a field the form did not change stays as stored";
    EXPECT_EQ(lu.statut, StatutActivite::enCours);
    EXPECT_EQ(lu.creePar, "Awa");

    // The title changed elsewhere and in the form: refused, nothing written, the
    // typing kept; a second press puts the form's title over the stored one.
    auto e = open({.activite = lu});
    // The form was opened with "Visite", the store now says "Visite annulée" and the form will say
    // "Visite du client": three different titles, hence a conflict.
    modifierAilleurs([](Activite& a) { a.titre = "Visite annulée"; });
    e->findChild<LumoTextField*>("titreField")->setText("Visite du client");
    // This field changed in the form alone and would pass by itself. It is there to show that one
    // conflict holds back the whole save.
    e->findChild<LumoTextField*>("resultatField")->setText("Commande prise");
    e->findChild<QPushButton*>("activiteSave")->click();
    crmWait();
    EXPECT_EQ(message(), "Erreur: Ce champ a été modifié entre-temps (Titre : Visite annulée). Enregistrer à nouveau "
                         "remplace cette valeur par la vôtre.");
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->findChild<LumoTextField*>("titreField")->text(), "Visite du client");
    lu = *service->getActiviteById("act_2");
    EXPECT_EQ(lu.titre, "Visite annulée");
    EXPECT_FALSE(lu.resultat) << "a refused save writes nothing";
    // The first refusal showed the stored title, so pressing again counts as agreement to replace
    // it. The result is then written too, while the place and the notes from the first edit stay.
    e->findChild<QPushButton*>("activiteSave")->click();
    crmWait();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    lu = *service->getActiviteById("act_2");
    EXPECT_EQ(lu.titre, "Visite du client");
    EXPECT_EQ(lu.resultat, "Commande prise");
    EXPECT_EQ(lu.lieu, "Dakar");
    EXPECT_EQ(lu.notes, "Apporter le devis");
}

}  // namespace
}  // namespace tavrin::crm::activite_form_testing
