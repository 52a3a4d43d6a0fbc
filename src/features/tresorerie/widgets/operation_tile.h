#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "features/facturation/models/facture.h"
#include "features/tresorerie/models/operation_tresorerie.h"

namespace tavrin::facturation {
class FacturationService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::tresorerie {

// One treasury operation as a dense, painted list row: direction arrow,
// label, number · account · day, the signed amount in the application's
// currency and a status badge. The operation's invoice is looked up on a
// worker; a deposit invoice whose balance is not yet allowed in treasury
// locks the row ("Verrouillé", 60 % opacity). The row has no tap action and
// writes nothing.
class OperationTile : public QWidget {
    Q_OBJECT
public:
    // Null factures: the process-wide invoice service.
    explicit OperationTile(OperationTresorerie operation, facturation::FacturationService* factures = nullptr,
                           QWidget* parent = nullptr);
    ~OperationTile() override;

    // Another operation for the same row (after a reload): the invoice is
    // looked up again only when its factureId differs.
    void setOperation(OperationTresorerie operation);
    const OperationTresorerie& operation() const { return operation_; }
    const std::optional<facturation::Facture>& factureLiee() const { return facture_; }

    // Locked: a known invoice paid in part whose balance is not allowed yet.
    static bool estVerrouillee(const std::optional<facturation::Facture>& facture);
    bool verrouillee() const { return estVerrouillee(facture_); }

    // What the row shows, for the painter and for tests.
    QString titre() const;
    QString sousTitre() const;      // "numero · compteNom · dd/MM/yyyy"
    QString ligneAcompte() const;   // empty unless locked
    // The operation number as the row draws it in `place` pixels of `font`:
    // whole when it fits, else cut with an ellipsis.
    static QString numeroDansLaPlace(const QString& numero, const QFont& font, qreal place);
    QString texteMontant() const;   // "+ 1 000 FCFA"
    QColor couleurType() const;
    QString texteBadge() const;
    QColor couleurBadge() const;
    qreal opacite() const { return verrouillee() ? 0.6 : 1.0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void majInfoBulle();
    void loadFacture();

    OperationTresorerie operation_;
    facturation::FacturationService* factures_;
    std::optional<facturation::Facture> facture_;
    std::unique_ptr<ventes::LatestLoad> load_;
};

}  // namespace tavrin::tresorerie
