#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/parametres/models/parametres_ventes.h"
#include "features/parametres/widgets/parametres_section.h"

class QLabel;
class QVBoxLayout;

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// "Ventes & POS": the sales settings of the general settings with their
// payment modes, consumption modes (order types) and print zones, and the
// point-of-sale module entry. Every change is stored at once.
class VentesSection : public ParametresSection {
    Q_OBJECT
public:
    static constexpr const char* kPosModuleId = "pos";

    explicit VentesSection(ParametresService& service, QWidget* parent = nullptr);

    // Material icon name of an order type's pictogram (knife and fork when unknown).
    static std::string_view iconFor(const std::optional<std::string>& icone);

    // The working values, as the next save stores them.
    ParametresVentes working() const;
    bool posModuleActive() const { return posModuleActive_; }
    bool gestionCommandes() const { return gestionCommandes_; }
    bool gestionPrixEntrepot() const { return gestionPrixEntrepot_; }

    // The list editors; each changes its working list, then saves.
    void ajouterModePaiement();  // opens the dialog
    void toggleModePaiement(int index);
    void supprimerModePaiement(int index);
    void ajouterModeConsommation();  // opens the dialog
    void toggleModeConsommation(int index, bool actif);
    void supprimerModeConsommation(int index);
    void ajouterZone();  // opens the dialog
    void supprimerZone(const std::string& id);

private:
    void sauvegarder();
    void sauvegarderPos();
    void redraw();
    void rebuildModesPaiement();
    void rebuildModesConsommation();
    void rebuildZones();
    ParamSwitch* addSwitch(QVBoxLayout* card, const char* name, const QString& label, bool value,
                           const QString& subtitle, bool pos, bool* target);
    ParamTextInput* addNumberField(QVBoxLayout* card, const char* name, const QString& label, const QString& value,
                                   std::function<void(const QString&)> onText);

    ParametresService& service_;
    bool renduMonnaie_ = true;
    bool gestionAvoirs_ = true;
    std::int64_t validiteAvoirs_ = 365;
    double tauxTVA_ = 19.25;
    double fondCaisse_ = 50000;
    double fraisPort_ = 0;
    QString heureLimiteClitureCloture_;
    std::vector<ModePaiementConfig> modesPaiement_;
    std::vector<ZoneImpression> zonesImpression_;
    std::vector<TypeCommandeConfig> typesCommande_;
    bool griserArticlesRupture_ = false;
    bool clientObligatoire_ = false;
    bool autoriserVentesCredit_ = false;
    bool autoriserAcomptes_ = false;
    bool venteMultiEntrepot_ = false;
    bool commandeMultiEntrepot_ = false;
    bool posModuleActive_ = false;
    QString posModuleDescription_;
    bool gestionAssignationServices_ = false;
    bool gestionCommandes_ = true;
    bool gestionPrixEntrepot_ = false;

    ParamTextInput* nomCommandes_ = nullptr;
    std::vector<std::pair<bool*, ParamSwitch*>> switches_;
    QVBoxLayout* modesPaiementList_ = nullptr;
    QVBoxLayout* builtinTypesList_ = nullptr;
    QVBoxLayout* customTypesList_ = nullptr;
    QLabel* customTypesCaption_ = nullptr;
    QVBoxLayout* zonesList_ = nullptr;
};

}  // namespace tavrin::parametres
