/*
 * Edits the security settings through a private copy, working_, that four controls read from and
 * write to. The switches change the copy, redraw and save at once; the text fields change it as
 * the user types but save only when the entry is committed. Each save passes a snapshot of the
 * copy to saveGeneraux with a function that places it in the general settings.
 */
#include "features/parametres/widgets/securite_section.h"

#include <QVBoxLayout>

#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

SecuriteSection::SecuriteSection(ParametresService& service, bool admin, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    // Without general settings to read, the controls start from a default-constructed record, so
    // the page can still be built.
    working_ = g ? g->securite : ParametresSecurite{};

    column()->addWidget(new SectionHeader("Sécurité", "Verrouillage et notifications de l'application"));
    auto* lock = addCard("Verrouillage", "lock_outline", "verrouillageCard");
    verrouillage_ = new ParamSwitch({.label = "Verrouillage automatique",
                                     .value = working_.verrouillageAutomatique,
                                     .onChanged = [this](bool v) {
                                         working_.verrouillageAutomatique = v;
                                         redraw();
                                         sauvegarder();
                                     }});
    verrouillage_->setObjectName("verrouillageAutomatique");
    lock->addWidget(verrouillage_);
    delai_ = new ParamTextInput({.label = "Délai de verrouillage (minutes)",
                                 .value = QString::number(working_.delaiVerrouillage),
                                 .onChanged =
                                     [this](const QString& t) {
                                         // A text that yields no number leaves the last accepted
                                         // one in place: starting from 10, such a text keeps 10,
                                         // and a commit then saves 10.
                                         if (auto n = parseSettingsInteger(t)) working_.delaiVerrouillage = *n;
                                     },
                                 .onCommit = [this] { sauvegarder(); },
                                 .keyboard = ParamTextInput::Keyboard::number});
    delai_->setObjectName("delaiVerrouillage");
    lock->addWidget(delai_);

    auto* notif = addCard("Notifications", "notifications_none", "notificationsCard");
    notifications_ = new ParamSwitch({.label = "Notifications par email",
                                      .value = working_.notificationsEmail,
                                      .onChanged = [this](bool v) {
                                          working_.notificationsEmail = v;
                                          redraw();
                                          sauvegarder();
                                      }});
    notifications_->setObjectName("notificationsEmail");
    notif->addWidget(notifications_);
    email_ = new ParamTextInput({.label = "Email pour notifications",
                                 .value = QString::fromStdString(working_.emailNotifications),
                                 .onChanged = [this](const QString& t) { working_.emailNotifications = t.toStdString(); },
                                 .onCommit = [this] { sauvegarder(); },
                                 .keyboard = ParamTextInput::Keyboard::email});
    email_->setObjectName("emailNotifications");
    notif->addWidget(email_);
    if (!admin) {
        // Comes after both cards are filled, because it takes the finished controls.
        reserverAuxAdministrateurs(lock, {verrouillage_, delai_});
        reserverAuxAdministrateurs(notif, {notifications_, email_});
    }
}

// Hands the values of working_ back to the controls. Only the switch callbacks call it; the text
// callbacks don't, so a field isn't rewritten while the user is typing in it.
void SecuriteSection::redraw() {
    verrouillage_->setValue(working_.verrouillageAutomatique);
    delai_->setValue(QString::number(working_.delaiVerrouillage));
    notifications_->setValue(working_.notificationsEmail);
    email_->setValue(QString::fromStdString(working_.emailNotifications));
}

void SecuriteSection::sauvegarder() {
    // The function below holds this snapshot by reference, so it may only run before this method
    // returns. It assigns the securite member alone and leaves the other general settings as they
    // are.
    const ParametresSecurite record = working_;
    saveGeneraux(service_, [&](ParametresGeneraux& g) { g.securite = record; });
}

}  // namespace tavrin::parametres
