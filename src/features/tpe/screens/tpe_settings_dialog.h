#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "features/tpe/services/tpe_service.h"

class QLabel;
class QPushButton;

namespace tavrin {
class LumoTextField;
}

namespace tavrin::tpe {

// The payment settings: the delay and the check interval sent with every
// new request, and the merchant name the requests go out under.
class TpeSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TpeSettingsDialog(TpeService service, std::function<std::string()> merchantName = {}, QWidget* parent = nullptr);

    // An integer entry, trimmed; the default when it reads as none.
    static std::int64_t lireEntier(const QString& text, std::int64_t defaut);
    // "Le service de paiement est joint sans chiffrement (http)" applies.
    static bool sansChiffrement(const std::string& apiUrl);
    void _save();
    bool saved() const { return saved_; }

    LumoTextField* delaiField() const { return delai_; }
    LumoTextField* intervalleField() const { return intervalle_; }
    QLabel* identite() const { return identite_; }
    QLabel* confirmation() const { return confirmation_; }
    QLabel* avertissementHttp() const { return http_; }
    QLabel* erreur() const { return erreur_; }
    QPushButton* enregistrer() const { return enregistrer_; }

private:
    TpeService service_;
    bool saved_ = false;
    LumoTextField* delai_;
    LumoTextField* intervalle_;
    QLabel* identite_;
    QLabel* confirmation_;
    QLabel* http_;
    QLabel* erreur_;
    QPushButton* enregistrer_;
};

}  // namespace tavrin::tpe
