/*
 * Shows one switch for the accounting module, a coloured status line and a fixed box on what
 * turning it off does. active_ holds the state: the constructor reads it from the general
 * settings, and the switch's callback changes it. From there redraw() brings the switch and the
 * status line into step with active_, and sauvegarder() writes it into the settings and stores
 * them in the background. A save without loaded settings reports an error and leaves active_ as
 * the user set it.
 */
#include "features/parametres/widgets/comptabilite_section.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

namespace {
QString comptabiliteBoxStyle(QRgb color) {
    QColor bg = QColor::fromRgb(color);
    // Alpha runs from 0 to 255, so 24 gives a tint of about 9 %, while the text keeps the full
    // colour from name().
    bg.setAlpha(24);
    return QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 8px; padding: 10px; }")
        .arg(QColor::fromRgb(color).name())
        .arg(bg.red())
        .arg(bg.green())
        .arg(bg.blue())
        .arg(bg.alpha());
}
}  // namespace

ComptabiliteSection::ComptabiliteSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    // Without loaded settings the module counts as active, the same value as the member's default.
    active_ = g ? g->comptabilite.comptabiliteActive : true;

    column()->addWidget(new SectionHeader("Comptabilité", "Paramètres du plan comptable et des journaux"));
    auto* card = addCard("Paramètres de Comptabilité", "account_balance", "comptabiliteCard");
    switch_ = new ParamSwitch({.label = "Comptabilité",
                               .value = active_,
                               .onChanged =
                                   [this](bool v) {
                                       // active_ is set first because redraw() and sauvegarder()
                                       // read the member, not v.
                                       active_ = v;
                                       redraw();
                                       sauvegarder();
                                   },
                               .description = "Activer ou désactiver le module Comptabilité"});
    switch_->setObjectName("comptabiliteActive");
    card->addWidget(switch_);
    status_ = new QLabel;
    status_->setObjectName("comptabiliteStatus");
    status_->setWordWrap(true);
    card->addWidget(status_);

    auto* info = addCard("Informations", "info_outline", "informationsCard");
    auto* box = new QLabel(
        "<b>Impact de la désactivation</b><br>Lorsque la comptabilité est désactivée :<br>"
        "• Le module Comptabilité ne sera pas accessible<br>"
        "• Les options comptables dans le catalogue disparaissent<br>"
        "• Les options comptables dans les ventes disparaissent<br>"
        "• Les rapports comptables ne seront pas disponibles");
    box->setWordWrap(true);
    box->setStyleSheet(comptabiliteBoxStyle(AppTheme::primary));
    info->addWidget(box);
    // Needs switch_ and status_, which have no value before the lines above create them.
    redraw();
}

void ComptabiliteSection::redraw() {
    switch_->setValue(active_);
    status_->setText(active_ ? "✓ Le module Comptabilité est activé. Les fonctionnalités comptables sont disponibles "
                               "dans l'application."
                             : "✗ Le module Comptabilité est désactivé. Les fonctionnalités comptables ne seront pas "
                               "visibles.");
    status_->setStyleSheet(comptabiliteBoxStyle(active_ ? AppTheme::success : AppTheme::failure));
}

void ComptabiliteSection::sauvegarder() {
    auto current = service_.parametresGeneraux();
    if (!current) {
        showSaveError(QString::fromUtf8(ParametresService::kNotLoaded));
        return;
    }
    current->comptabilite.comptabiliteActive = active_;
    service_.makeCurrent(*current);
    // The job captures the service and a copy of the record, not this, so it does not depend on
    // the section still being there; the service must outlive it. A later flip does not alter the
    // record already handed over.
    ParametresService* svc = &service_;
    // The module list follows only once the general settings are stored.
    saveInBackground([svc, record = *current] {
        svc->storeCurrentGeneraux(record);
        svc->syncComptabiliteModuleStatus();
    });
}

}  // namespace tavrin::parametres
