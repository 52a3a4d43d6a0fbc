#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "features/tresorerie/models/compte_tresorerie.h"

class QToolButton;

namespace tavrin::tresorerie {

// One treasury account as a painted card: a stripe and icon in the type's
// colour, name, "type - numero", the flow chips, the "Inactif" / "Defaut"
// badges, an optional pencil ("editButton") and "Solde courant" in the
// account's own currency. A tap anywhere runs onTap when given; the pencil
// runs onEdit only. Keeps no state beyond its inputs.
class CompteCard : public QWidget {
    Q_OBJECT
public:
    CompteCard(CompteTresorerie compte, std::function<void()> onTap = {}, std::function<void()> onEdit = {},
               QWidget* parent = nullptr);

    const CompteTresorerie& compte() const { return compte_; }

    static QString libelleType(TypeCompte type);  // "Banque", "Caisse", "Mobile Money"
    static QColor couleurType(TypeCompte type);
    static const char* iconeType(TypeCompte type);

    // What the card shows, for the painter and for tests.
    QString ligneType() const;        // "Banque - BQ-001"
    QStringList puces() const;        // "Entrée", "Sortie" or only "Aucun flux"
    QStringList badges() const;       // "Inactif" or "Defaut", or none
    QString texteSolde() const;       // "12 500 EUR"
    QColor couleurSolde() const;
    qreal opacite() const { return compte_.estActif ? 1.0 : 0.55; }
    bool aBoutonModifier() const { return static_cast<bool>(onEdit_); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CompteTresorerie compte_;
    std::function<void()> onTap_;
    std::function<void()> onEdit_;
    QToolButton* edit_ = nullptr;
};

}  // namespace tavrin::tresorerie
