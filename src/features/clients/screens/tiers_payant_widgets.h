#pragma once

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string>

#include "features/clients/models/tiers_payant.h"
#include "features/users/models/user.h"

namespace tavrin::clients {

// The colour and icon of a kind of payer organisation, after normalising it.
QColor typeOrganismeColor(const std::string& type);
const char* typeOrganismeIcon(const std::string& type);
// The canonical kinds first, in their order, then the others as first met.
int typeOrganismeRang(const std::string& normalise);

// "Global (taux unique)", "Par famille d'articles"...
QString niveauCouvertureLabel(NiveauCouverture n);

// The payer module's rights: the screens check them where they store, not
// only where they show a button. An administrator holds all.
inline constexpr const char* kModuleTiersPayants = "tiers_payants";
bool droitTiersPayant(const std::optional<users::User>& user, const char* feature);
// The refusal of a write without the right.
QString refusTiersPayant();

// A small tinted label: the text in its colour on a pale tint of it.
class TiersPayantChip : public QLabel {
public:
    TiersPayantChip(const QString& text, QColor color, QWidget* parent = nullptr);
};

// A small square tinted icon button with a tooltip.
class TiersPayantActionButton : public QToolButton {
public:
    TiersPayantActionButton(const char* icon, const QString& tooltip, QColor color, QWidget* parent = nullptr);
};

QString tpQ(const std::string& s);

// A deletion question: "Annuler" and a red "Supprimer" (objects "confirmNo"
// and "confirmYes"); onYes runs only on "Supprimer". Shown window-modal
// without waiting, above the page stack holding `context` when there is one.
void tpConfirmerSuppression(QWidget* context, const char* name, const QString& title, const QString& text,
                            std::function<void()> onYes);
// Shows a dialog the same way; onFinished gets its result.
void tpOuvrirDialogue(QWidget* context, QDialog* dialog, std::function<void(int)> onFinished = {});

}  // namespace tavrin::clients
