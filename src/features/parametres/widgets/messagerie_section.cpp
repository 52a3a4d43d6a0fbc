/*
 * Builds the settings page of the messaging module and saves each change as it is made.
 * initializeModuleParams loads the stored entry into plain members, the widget handlers change
 * those members, and each handler then calls redraw to show them and autoSave to store them. The
 * members, not the widgets, are the reference: a slider may only approximate the value it stands
 * for. Removal takes its own path, with a confirmation first, then an immediate update of the
 * current settings and a store in the background.
 */
#include "features/parametres/widgets/messagerie_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/section_parts.h"
#include "features/messagerie/services/messaging_service.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin::parametres {

namespace {
// A white-on-colour pill for a slider's current value. The text is left to redraw, so the badge
// stays empty until the first redraw.
QLabel* messagerieBadge(QRgb color) {
    auto* b = new QLabel;
    const QColor c = QColor::fromRgb(color);
    b->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 10px; padding: 3px 10px; }")
                         .arg(c.name()));
    b->setFont(AppTheme::textFont(12, QFont::DemiBold));
    return b;
}
}  // namespace

// Spreads 72 stops over 7 to 365 days with integer division: stop 0 gives 7, stop 1 gives 7 + 358
// / 71 = 12, and stop 71 gives 7 + 358 = 365. The multiplication comes first; dividing 358 by 71
// beforehand would make each step exactly 5 and end at 362.
int MessagerieSectionModule::conservationAtStop(int stop) { return 7 + stop * 358 / 71; }

MessagerieSectionModule::MessagerieSectionModule(ParametresService& service, bool admin, QWidget* parent)
    : ParametresSection(parent), service_(service), admin_(admin) {
    // Has to run before the widgets are built, since the switches take their first value from the
    // members it fills.
    initializeModuleParams();
    column()->addWidget(new SectionHeader("Messagerie", "Configuration du module de messagerie interne"));

    auto* module = addCard("Module", "message", "moduleCard");
    activeSwitch_ =
        moduleActiveSwitch(moduleActive_, "Activez ou désactivez ce module pour tous les utilisateurs", [this](bool v) {
            moduleActive_ = v;
            redraw();
            autoSave();
        });
    activeSwitch_->setEnabled(admin_);
    module->addWidget(activeSwitch_);
    addDivider(module);
    auto* remove = new QPushButton(AppTheme::icon("delete_outline", QColor::fromRgb(AppTheme::failure), 16),
                                   "Supprimer le module");
    remove->setObjectName("supprimerModule");
    remove->setProperty("variant", "text");
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::failure).name()));
    remove->setEnabled(admin_);
    connect(remove, &QPushButton::clicked, this, [this] { supprimerModule(); });
    module->addWidget(remove, 0, Qt::AlignRight);

    auto* params = addCard("Paramètres de messagerie", "tune", "parametresCard");
    sonSwitch_ = new ParamSwitch({.label = "Notifications sonores",
                                  .value = notificationsSonores_,
                                  .onChanged =
                                      [this](bool v) {
                                          notificationsSonores_ = v;
                                          redraw();
                                          autoSave();
                                      },
                                  .description = "Activer les alertes sonores pour les nouveaux messages"});
    sonSwitch_->setObjectName("notificationsSonores");
    params->addWidget(sonSwitch_);

    // Takes the slider and badge members by reference and assigns them, so each call must come
    // before the lines that name, range or connect that slider.
    auto sliderBlock = [&](const QString& title, const QString& line, QSlider*& slider, QLabel*& badge, QRgb color) {
        auto* t = new QLabel(title);
        t->setFont(AppTheme::textFont(14, QFont::Medium));
        auto* l = new QLabel(line);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
        params->addWidget(t);
        params->addWidget(l);
        auto* row = new QHBoxLayout;
        slider = new QSlider(Qt::Horizontal);
        badge = messagerieBadge(color);
        row->addWidget(slider, 1);
        row->addWidget(badge);
        params->addLayout(row);
    };
    sliderBlock("Conservation des messages", "Nombre de jours de conservation des messages archivés",
                conservationSlider_, conservationBadge_, AppTheme::primary);
    conservationSlider_->setObjectName("conservationSlider");
    // The range counts stops, not days; the handler below turns a stop into days.
    conservationSlider_->setRange(0, 71);
    sliderBlock("Taille maximale des fichiers", "Taille maximale en mégabytes pour les fichiers partagés", tailleSlider_,
                tailleBadge_, AppTheme::success);
    tailleSlider_->setObjectName("tailleSlider");
    // Set before the handlers are connected: a new slider stands at 0, and this range moves it to
    // 1. With the handler already in place that move would overwrite the loaded size and save it.
    tailleSlider_->setRange(1, 100);
    // A move by the user replaces the stored day count with that of the stop: stop 20 gives 7 +
    // 7160 / 71 = 107.
    connect(conservationSlider_, &QSlider::valueChanged, this, [this](int stop) {
        if (conservationSlider_->signalsBlocked()) return;
        conservation_ = conservationAtStop(stop);
        redraw();
        autoSave();
    });
    connect(tailleSlider_, &QSlider::valueChanged, this, [this](int v) {
        taille_ = v;
        redraw();
        autoSave();
    });

    // The sounds, the retention and the file size apply to every user of the shop.
    if (!admin_) reserverAuxAdministrateurs(params, {sonSwitch_, conservationSlider_, tailleSlider_});

    addGatewayCard();

    auto* info = new QLabel(AppTheme::iconText("info_outline") + "  " +
                            "Les modifications apportées seront sauvegardées automatiquement.");
    info->setFont(AppTheme::textFont(13));
    auto* infoCard = new settings::LumoCard(info);
    column()->addWidget(infoCard);
    // Comes last because it writes to both switches, both sliders and both badges, which must
    // exist by now.
    redraw();
}

void MessagerieSectionModule::addGatewayCard() {
    // Where the SMS, e-mails and reset codes leave from; the address and the
    // optional key are set by the installation (see the README), never here.
    std::string url;
    // A preference read that throws leaves url empty, and the card is still built with whatever
    // describeGateway returns for it.
    try {
        url = plugins::preferences().getString(MessagingService::kGatewayUrlPreference).value_or("");
    } catch (const std::exception&) {
    }
    auto* card = addCard("Passerelle de messagerie", "sms", "gatewayCard");
    auto* address = new QLabel(QStringLiteral("Adresse : ") + QString::fromStdString(MessagingService::describeGateway(url)));
    address->setObjectName("gatewayAddress");
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->addWidget(address);
    if (MessagingService::isPlainHttpOffLoopback(url)) {
        auto* warning = new QLabel(AppTheme::iconText("warning_amber") + "  " +
                                   "Cette adresse n'est pas chiffrée (http) : les codes de réinitialisation et les "
                                   "messages circulent en clair sur le réseau.");
        warning->setObjectName("gatewayPlainHttpWarning");
        warning->setWordWrap(true);
        warning->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::warning).name()));
        card->addWidget(warning);
    }
}

// Fills the members from the module's stored entry. The entry passed in describes the module as
// inactive, and the options are read with defaults of sound on, 90 days and 10 megabytes.
void MessagerieSectionModule::initializeModuleParams() {
    const ParametreModule m = storedModule(service_, {.id = kModuleId,
                                                      .nom = "Messagerie",
                                                      .description = "Communication interne entre collaborateurs",
                                                      .icone = "\U0001F4AC",
                                                      .active = false});
    moduleActive_ = m.active;
    // Kept only to be handed back to modulesWithEntry when autoSave rebuilds the entry.
    moduleDescription_ = QString::fromStdString(m.description);
    notificationsSonores_ = moduleBoolOption(m.parametresSpecifiques, "notificationsSonores", true);
    conservation_ = moduleIntOption(m.parametresSpecifiques, "conservationMessages", 90);
    taille_ = moduleIntOption(m.parametresSpecifiques, "tailleFichierMax", 10);
}

// Shows the members in the widgets without changing them. The sliders are blocked meanwhile:
// otherwise a stored 90 days, shown at the stop for 87, would come back through valueChanged as 87
// and be saved.
void MessagerieSectionModule::redraw() {
    activeSwitch_->setValue(moduleActive_);
    sonSwitch_->setValue(notificationsSonores_);
    {
        // A stored value between two stops shows where it lies.
        const QSignalBlocker b1(conservationSlider_);
        const QSignalBlocker b2(tailleSlider_);
        // Looks for the highest stop that does not exceed the stored days. For 90 it ends at 16,
        // since stop 16 gives 87 and stop 17 gives 92. Fewer than 7 days stays at stop 0, more
        // than 365 ends at 71, and the badge keeps the exact number.
        int stop = 0;
        while (stop < 71 && conservationAtStop(stop + 1) <= conservation_) ++stop;
        conservationSlider_->setValue(stop);
        tailleSlider_->setValue(taille_);
    }
    conservationSlider_->setToolTip(QString::number(conservation_) + " jours");
    tailleSlider_->setToolTip(QString::number(taille_) + " Mo");
    conservationBadge_->setText(QString::number(conservation_) + " j");
    tailleBadge_->setText(QString::number(taille_) + " Mo");
}

void MessagerieSectionModule::autoSave() {
    // Keeps the handlers from writing for anyone but an administrator, whatever the enabled state
    // of the widgets.
    if (!admin_) return;
    const auto modules = modulesWithEntry(service_, kModuleId, moduleDescription_, moduleActive_, [this](Json& params) {
        // Starts from an empty object, so the stored options are exactly the three keys below and
        // any other key is dropped.
        params = Json::object();
        params["notificationsSonores"] = notificationsSonores_;
        params["conservationMessages"] = conservation_;
        params["tailleFichierMax"] = taille_;
    });
    if (!modules) return;
    saveModules(service_, *modules, [this] { showSuccess("Module messagerie mise à jour"); });
}

void MessagerieSectionModule::supprimerModule() {
    // The method is public, so the disabled button alone would not stop a call from elsewhere.
    if (!admin_) return;
    // A confirmer that was set replaces the dialog, which lets a caller answer without a modal
    // window. In the dialog only a click on "Supprimer" counts as yes; closing it or pressing
    // Escape does not.
    const bool yes = confirm_ ? confirm_() : [this] {
        QMessageBox box(QMessageBox::Warning, "Supprimer le module",
                        "Êtes-vous sûr de vouloir supprimer ce module ? Cette action est irréversible.",
                        QMessageBox::NoButton, this);
        box.addButton("Annuler", QMessageBox::RejectRole);
        QPushButton* ok = box.addButton("Supprimer", QMessageBox::AcceptRole);
        ok->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::failure).name()));
        box.exec();
        return box.clickedButton() == ok;
    }();
    if (!yes) return;
    // Read after the answer, so changes made to the module list while the dialog was open are
    // kept.
    auto modules = service_.parametresModules();
    if (!modules) return;
    // The entry stays, switched off, and the code is hidden: the completion
    // of the module list at the next load would otherwise bring it back active.
    for (auto& m : modules->modules)
        if (m.id == kModuleId) m.active = false;
    // The code is added only once, even if the module is removed again.
    if (std::find(modules->hiddenModuleCodes.begin(), modules->hiddenModuleCodes.end(), kModuleId) ==
        modules->hiddenModuleCodes.end())
        modules->hiddenModuleCodes.push_back(kModuleId);
    moduleActive_ = false;
    redraw();
    service_.makeCurrent(*modules);
    // The background task gets the service pointer and its own copy of the modules, so it touches
    // no member of this widget. The service has to outlive the task.
    ParametresService* svc = &service_;
    runInBackground([svc, next = *modules] { svc->storeCurrentModules(next); },
                    [this] { showSuccess("Module supprimé"); },
                    [this](const QString& e) { showMessage(this, "Erreur: " + e, MessageKind::failure); });
}

}  // namespace tavrin::parametres
