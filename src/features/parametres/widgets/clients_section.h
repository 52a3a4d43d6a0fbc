#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

#include "features/parametres/widgets/champs_personnalises_editor.h"
#include "features/parametres/widgets/parametres_section.h"

class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrin::parametres {

class ParamDropdown;
class ParamSwitch;
class ParamTextInput;

// "Ajouter un type d'organisme": a label, checked by the section before it
// is added (an error text keeps the dialog open).
class TypeOrganismeDialog : public QDialog {
    Q_OBJECT
public:
    TypeOrganismeDialog(std::function<QString(const QString&)> onAdd, QWidget* parent = nullptr);
    QLineEdit* libelleField() const { return libelle_; }
    void submit();

private:
    std::function<QString(const QString&)> onAdd_;
    QLineEdit* libelle_;
};

// "Clients": the client options of the general settings, and the "clients"
// module entry with its start view, custom fields and payer kinds.
class ClientsSection : public ParametresSection {
    Q_OBJECT
public:
    static constexpr const char* kModuleId = "clients";
    static constexpr const char* kModuleSaved = "Module clients mis à jour avec succès";

    explicit ClientsSection(ParametresService& service, QWidget* parent = nullptr);

    // The payer kinds always offered, first and without a remove control.
    static const QStringList& builtinTypesOrganismes();
    // The working list from a stored one: the built-ins, then each stored
    // kind normalised, once.
    static QStringList loadTypesOrganismes(const Json* stored);

    const std::vector<ChampEntry>& champs() const { return champs_; }
    const QStringList& typesOrganismes() const { return types_; }
    QString affichageMode() const { return affichageMode_; }
    ChampsPersonnalisesCard* champsCard() const { return champsCard_; }
    QPlainTextEdit* messageEdit() const { return message_; }

    TypeOrganismeDialog* ajouterTypeOrganisme();  // opens the dialog
    void supprimerTypeOrganisme(const QString& kind);
    void insertVariable(const QString& variable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initializeModuleParams();
    // Stores the module entry; successMessage is shown once it is stored.
    void sauvegarder(const QString& successMessage = QString::fromUtf8(kModuleSaved));
    void sauvegarderClientsGeneraux();
    void redraw();
    void rebuildTypes();

    ParametresService& service_;
    bool moduleActive_ = false;
    QString moduleDescription_;
    QString affichageMode_ = "liste";
    std::vector<ChampEntry> champs_;
    QStringList types_;
    QString compteClientDefaut_ = "Client Standard";
    bool fichierClients_ = true;
    bool portefeuillesClients_ = true;
    bool fidelisation_ = true;
    bool reclamations_ = true;
    bool gestionTables_ = false;
    QString messageInitial_;
    bool messageTouched_ = false;  // the message field has had a cursor

    ParamSwitch* activeSwitch_ = nullptr;
    ParamDropdown* compte_ = nullptr;
    std::vector<std::pair<bool*, ParamSwitch*>> switches_;
    QPlainTextEdit* message_ = nullptr;
    std::array<QPushButton*, 3> viewButtons_{};
    ChampsPersonnalisesCard* champsCard_ = nullptr;
    QGridLayout* typesGrid_ = nullptr;
};

}  // namespace tavrin::parametres
