#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

#include "features/ventes/models/type_paiement.h"

class QLineEdit;
class QPushButton;

namespace tavrin::parametres {

// Identifier of an entry created in the settings (order types, order steps):
// the name in lower case with every UTF-16 unit outside a-z and 0-9 turned
// into "_", then "_" and the time in milliseconds ("Prête" gives "pr_te_…").
QString settingsEntryId(const QString& name, std::int64_t epochMs);

// "Ajouter un mode de paiement": a name and one kind among the chips; the
// "Crédit" chip only while credit sales are allowed.
class DialogAjouterMode : public QDialog {
    Q_OBJECT
public:
    DialogAjouterMode(std::function<void(const QString&, ventes::TypePaiement)> onAdd, bool autoriserVentesCredit,
                      QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    ventes::TypePaiement chosen() const { return chosen_; }
    // The chips shown, by kind.
    const std::map<ventes::TypePaiement, QPushButton*>& chips() const { return chips_; }
    void submit();

private:
    void choose(ventes::TypePaiement t);

    std::function<void(const QString&, ventes::TypePaiement)> onAdd_;
    QLineEdit* name_;
    ventes::TypePaiement chosen_ = ventes::TypePaiement::especes;
    std::map<ventes::TypePaiement, QPushButton*> chips_;
};

// "Ajouter un mode de consommation": one name; an empty one is ignored.
class DialogAjouterModeConsommation : public QDialog {
    Q_OBJECT
public:
    explicit DialogAjouterModeConsommation(std::function<void(const QString&)> onAdd, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    void submit();

private:
    std::function<void(const QString&)> onAdd_;
    QLineEdit* name_;
    QString trimmed_;
};

// "Ajouter une zone d'impression": a name; the article count is 0.
class DialogAjouterZone : public QDialog {
    Q_OBJECT
public:
    explicit DialogAjouterZone(std::function<void(const QString&, int)> onAdd, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    void submit();

private:
    std::function<void(const QString&, int)> onAdd_;
    QLineEdit* name_;
};

}  // namespace tavrin::parametres
