#pragma once

#include <QDate>
#include <QTime>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/expression_besoin/models/expression_besoin.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/screens/bon_reception_preview_screen.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
template <class T>
class PostedValueNotifier;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::stocks {

class StockService;
class EntrepotService;
class EmplacementService;
class BonReceptionPdfService;

// The services and pickers of the delivery reception; a null service is the
// process-wide one, a null picker the house dialog.
struct ReceptionServices {
    StockService* stock = nullptr;
    EntrepotService* entrepots = nullptr;
    EmplacementService* emplacements = nullptr;
    BonReceptionPdfService* bons = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's
    BonReceptionPreviewScreen::Printer printer{};        // handed to the voucher's preview
    // A date among [min, max] proposing `propose`, or none when dismissed.
    std::function<std::optional<QDate>(QWidget*, QDate propose, QDate min, QDate max)> choisirDate{};
    // A time proposing `propose`, or none when dismissed.
    std::function<std::optional<QTime>(QWidget*, QTime propose)> choisirHeure{};
    // The name of the user who receives, printed on the voucher; empty: the signed-in user's.
    std::function<std::string()> receptionnaire{};
};

// One delivery of goods against an ordered purchase requisition: what is
// received now on each line and where it goes, the observations, the next
// delivery when some lines stay incomplete; validation records the entry
// through the stock service, then shows the reception voucher and closes
// with true. The back arrow closes without a result, also while saving (the
// recording then completes without a voucher). Lines sharing one article
// and variant share one quantity and one destination.
class ReceptionLivraisonScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceptionLivraisonScreen(expression_besoin::ExpressionBesoin expression, ReceptionServices services = {},
                                      QWidget* parent = nullptr);
    ~ReceptionLivraisonScreen() override;

    // --- state, by line key ---
    double recuMaintenant(const std::string& key) const;
    double restant(const std::string& key) const;
    QString texteQuantite(const std::string& key) const;
    std::optional<std::string> destination(const std::string& key) const;
    std::optional<std::string> destinationNom(const std::string& key) const;
    const std::vector<Emplacement>& emplacements() const { return emplacements_; }
    bool emplacementsCharges() const { return emplacementsCharges_; }
    bool hasQuantites() const;
    int nbArticlesRecus() const;
    double montantReception() const;
    bool isPartielle() const;
    std::optional<DateTime> prochaineLivraisonDateTime() const;
    bool isSaving() const { return saving_; }
    // The narrow layout on a mobile-width window (below 600).
    bool etroit() const;
    QSize minimumSizeHint() const override;

    // --- operations of the controls ---
    void incrementer(const std::string& key);
    void decrementer(const std::string& key);
    void saisir(const std::string& key, const QString& texte);
    void remplirTout();
    void resetQuantites();
    void selectProchaineLivraison();
    void validerReception();
    // The destination dialogs: one line, every line.
    void pickEmplacementForArticle(const std::string& key, const QString& label);
    void appliquerTousEmplacement();
    void retour();

    // The active leaf locations of a warehouse, in natural order.
    std::vector<Emplacement> leafEmplacements(const std::string& entrepotId) const;

    // Run when the screen closes: true once a reception was recorded.
    void setOnClose(std::function<void(bool)> onClose) { onClose_ = std::move(onClose); }

signals:
    // The requisition was read again after a refusal: the lines show what remains now.
    void expressionRechargee();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadEmplacements();
    void rechargerExpression();
    void construire();
    void construireDesktop();
    void construireEtroit();
    void redessiner();
    void appliquerQuantite(const std::string& key, double valeur, bool reecrire);
    QWidget* construireDetails(QWidget* parent, bool partielle, bool figer);
    void genererEtAfficherBon(const std::map<std::string, double>& quantites, const std::optional<std::string>& notes,
                              const std::string& numero, bool partielle);
    bool confirmer(bool partielle);
    void fermer(bool resultat);
    void ouvrirDestination(const std::optional<std::string>& key, const QString& label);
    QString libelleProchaineLivraison() const;

    expression_besoin::ExpressionBesoin expression_;
    ReceptionServices services_;
    std::map<std::string, double> quantitesRecues_;
    std::map<std::string, QString> textes_;
    std::map<std::string, std::string> emplacementParLigne_;
    std::map<std::string, std::string> emplacementNomParLigne_;
    std::vector<Emplacement> emplacements_;
    bool emplacementsCharges_ = false;
    std::optional<QDate> prochaineLivraison_;
    std::optional<QTime> prochaineLivraisonHeure_;
    bool saving_ = false;
    bool ferme_ = false;
    bool etroitConstruit_ = false;
    bool construit_ = false;
    // Drawn at the first confirmed validation, kept for every retry.
    std::optional<std::string> mouvementId_;
    QString notes_;
    std::function<void(bool)> onClose_;
    Subscription refresh_;
    ventes::LatestLoad* load_;

    std::vector<std::function<void()>> majs_;  // the redraw of every view piece
};

}  // namespace tavrin::stocks
