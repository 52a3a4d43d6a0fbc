#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>

#include "features/ventes/screens/pos_state.h"

class QWidget;
class QDialog;

namespace tavrin {
class ImageSyncService;
}

namespace tavrin::ventes::pos {

// The counter's dialogs: each opens modal over the counter and waits for the
// cashier. Enter presses the main button, Escape cancels, Tab reaches every
// choice. The client picker reads its list through the source, on its worker.
class PosDialogsQt : public PosDialogs {
public:
    struct ClientSource {
        std::function<std::vector<clients::Client>()> clients;
        std::function<std::vector<clients::TiersPayant>()> tiersPayants;
        // The client as stored now, for the edit form; none: the list's copy.
        std::function<std::optional<clients::Client>(const std::string& id)> clientParId{};
        // Where the picker reads them; inline when not given.
        std::function<void(std::function<void()>)> worker{};
    };
    PosDialogsQt(QWidget* parent, ClientSource source) : parent_(parent), source_(std::move(source)) {}
    // The store the variant and provider pictures come from; null: the process-wide one.
    void setImages(ImageSyncService* images) { images_ = images; }

    void message(const std::string& text, PosMessage kind) override;
    std::optional<EmplacementChoix> selectEmplacement(const std::string& sousTitre,
                                                      const std::vector<stocks::Emplacement>& emplacements,
                                                      const std::map<std::string, double>& stock) override;
    std::optional<std::string> selectEntrepot(
        const std::string& sousTitre, const std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>>& parEntrepot,
        const std::map<std::string, double>& stock, const std::function<std::string(const std::string&)>& nom) override;
    std::optional<catalogue::ArticleVariante> selectVariante(const catalogue::Article& article,
                                                             const std::vector<VarianteOffre>& offres) override;
    std::optional<personnel::Personnel> selectPrestataire(const std::string& sousTitre,
                                                          const std::vector<personnel::Personnel>& liste) override;
    std::optional<double> demanderPrix(const std::string& nom) override;
    bool stockAlloueEpuise(const catalogue::Formule& formule) override;
    bool confirmer(const std::string& titre, const std::string& message, const std::string& bouton) override;
    std::optional<ClientChoix> selectClient(bool requis, bool creer, bool modifier,
                                            const std::optional<clients::Client>& courant) override;
    std::optional<std::optional<clients::TableSalle>> selectTable(const std::vector<clients::TableSalle>& tables,
                                                                   const std::optional<std::string>& courante) override;
    std::optional<std::vector<Paiement>> encaisser(bool acompte, const std::vector<parametres::ModePaiementConfig>& modes,
                                                   const std::vector<Paiement>& automatiques,
                                                   const Vente& vente, std::optional<double> avoirClient) override;
    std::optional<std::size_t> typeLivraison(std::size_t lignesPanier,
                                             const std::vector<parametres::TypeCommandeConfig>& types) override;

    // Tests and screenshots look at the dialog open now.
    static QDialog* dialogueOuvert();

private:
    struct Ligne {
        QString titre;
        QString detail;
        bool actif = true;
        // A picture before the texts when cote is above 0: the record's image
        // text in its category, round for a person; meanwhile and without one,
        // the initials when given, else the icon.
        std::optional<std::string> image{};
        std::string categorie{};
        int cote = 0;
        bool rond = false;
        QString initiales{};
        std::string icone{};
        // The entry's look: its background and the detail's colour; empty, the default.
        QString fond{};
        QString couleurDetail{};
        bool fleche = false;  // a forward arrow on the right
    };
    // A list of choices under a title and subtitle, "Annuler" below; the index chosen.
    std::optional<int> choisir(const QString& titre, const QString& sousTitre, const std::vector<Ligne>& lignes,
                               const char* objectName);

    QWidget* parent_;
    ClientSource source_;
    ImageSyncService* images_ = nullptr;
};

// One room of the table dialog; checked while its room is shown.
class PosSalleChip : public QAbstractButton {
public:
    PosSalleChip(const QString& label, QWidget* parent);
    QSize sizeHint() const override;
    std::function<void()> focusIn;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QVariantAnimation animation_;
    double mix_ = 0;  // 0 grey, 1 sky blue
};

}  // namespace tavrin::ventes::pos
