#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/bon_stock.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/parametres/models/parametres_impression.h"
#include "features/users/models/user.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace tavrin {
class IsarDatabaseService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin

namespace tavrin::stocks {

class BonStockPdfService;
class BonStockService;
class EmplacementService;
class EntrepotService;
class StockService;
class TransfertStockScreen;

// What the transfer screen reads and writes through; a null or empty one is
// the process-wide one.
struct TransfertStockServices {
    IsarDatabaseService* database = nullptr;
    StockService* stock = nullptr;
    EntrepotService* entrepots = nullptr;
    EmplacementService* emplacements = nullptr;
    BonStockService* bons = nullptr;
    BonStockPdfService* pdf = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
    std::function<std::optional<users::User>()> currentUser{};
    // None while the settings are not loaded.
    std::function<std::optional<bool>()> gestionEntrepots{};
    // The print settings; empty: those of the general settings.
    std::function<std::optional<parametres::ParametresImpression>()> impression{};
};

// A stock row of the source location that can be moved.
struct ArticleDisponible {
    std::string articleId;
    std::string articleNom;
    std::string articleCode;
    double quantite = 0;
    std::optional<std::string> varianteId;
    std::optional<std::string> varianteNom;

    std::string key() const { return varianteId ? "v_" + *varianteId : "a_" + articleId; }
    std::string displayName() const { return varianteNom ? articleNom + " — " + *varianteNom : articleNom; }
};

// A chosen line: the same fields, quantite being the quantity to move.
struct ArticleTransfert {
    std::string articleId;
    std::string articleNom;
    std::string articleCode;
    double quantite = 1;
    std::optional<std::string> varianteId;
    std::optional<std::string> varianteNom;

    std::string key() const { return varianteId ? "v_" + *varianteId : "a_" + articleId; }
    std::string displayName() const { return varianteNom ? articleNom + " — " + *varianteNom : articleNom; }
};

// The source location's rows, each ticked when chosen.
class TransfertArticlesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TransfertArticlesModel(TransfertStockScreen* screen);
    void reset();
    void refreshAll();
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TransfertStockScreen* screen_;
};

// Paints an available line as a box with its checkbox, name, code and
// quantity; a chosen line keeps room for its quantity field.
class TransfertArticleDelegate : public QStyledItemDelegate {
public:
    explicit TransfertArticleDelegate(TransfertStockScreen* screen) : screen_(screen) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TransfertStockScreen* screen_;
};

// The vouchers, the last made first.
class TransfertBonsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TransfertBonsModel(TransfertStockScreen* screen);
    void reset(std::vector<BonStock> bons);
    const BonStock& bonAt(int row) const { return bons_[static_cast<std::size_t>(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<BonStock> bons_;
};

class TransfertBonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The print button's place in a card.
    static QRect printButtonRect(const QRect& card);
};

// Moves stock of articles and variants from a location of one warehouse to
// a location of another, recorded as a transfer movement with its voucher;
// lists the vouchers with their details and PDF.
class TransfertStockScreen : public QWidget {
    Q_OBJECT
public:
    explicit TransfertStockScreen(TransfertStockServices services = {}, QWidget* parent = nullptr);
    ~TransfertStockScreen() override;

    bool isLoading() const { return isLoading_; }
    bool loadingArticles() const { return loadingArticles_; }
    // The distinct active warehouses, and those each dropdown offers.
    std::vector<Entrepot> entrepotsOfferts() const;
    std::vector<Entrepot> entrepotsSourceOfferts() const;
    std::vector<Entrepot> entrepotsDestinationOfferts() const;
    const std::vector<Emplacement>& emplacementsSource() const { return emplacementsSource_; }
    const std::vector<Emplacement>& emplacementsDestination() const { return emplacementsDestination_; }
    const std::vector<ArticleDisponible>& articlesDisponibles() const { return articlesDisponibles_; }
    const std::vector<ArticleTransfert>& articlesSelectionnes() const { return articlesSelectionnes_; }
    bool isSelected(const std::string& key) const;
    // The quantity field of a chosen line, null for another.
    QLineEdit* quantiteField(const std::string& key) const;

    void onSourceEntrepotChanged(const std::optional<Entrepot>& e);
    void onDestEntrepotChanged(const std::optional<Entrepot>& e);
    void onSourceEmplacementChanged(const Emplacement& e);
    void onDestEmplacementChanged(const Emplacement& e);
    void toggleArticle(bool value, const ArticleDisponible& a);
    // The quantity field's rule: a decimal with a point, 0 when it does not
    // read, held within 0 and the available; a held value is written back.
    void onQuantiteEdited(const std::string& key, const QString& text);
    bool canTransfer() const;
    void effectuerTransfert();
    bool isTransferring() const { return transferring_; }
    void genererBonPdf(const BonStock& bon);
    void showBonDetailsDialog(const BonStock& bon);
    // The vouchers as the history lists them.
    std::vector<BonStock> historique() const;

    static std::vector<Entrepot> dedupeEntrepots(const std::vector<Entrepot>& v);
    static std::vector<Emplacement> dedupeEmplacements(const std::vector<Emplacement>& v);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TransfertArticleDelegate;
    IsarDatabaseService& db() const;
    StockService& stock() const;
    EntrepotService& entrepots() const;
    EmplacementService& emplacements() const;
    BonStockService& bons() const;
    BonStockPdfService& pdf() const;
    bool mayTransfer() const;
    void initializeServices();
    void onDataRefresh();
    void loadArticlesForSource();
    void redraw();
    void fillEntrepotCombos();
    void fillEmplacementCombo(QComboBox* combo, const std::vector<Emplacement>& list,
                              const std::optional<Emplacement>& chosen);
    void refreshArticles();
    void refreshButton();
    void refreshHistory();
    void refreshLayout();
    void openEditors();
    void forgetTransfertId() { mouvementId_.clear(); }

    TransfertStockServices services_;
    bool isLoading_ = true;
    bool loadingArticles_ = false;
    bool transferring_ = false;
    bool mobile_ = false;
    std::optional<Entrepot> entrepotSource_, entrepotDestination_;
    std::vector<Emplacement> emplacementsSource_, emplacementsDestination_;
    std::optional<Emplacement> emplacementSource_, emplacementDestination_;
    std::vector<ArticleTransfert> articlesSelectionnes_;
    std::vector<ArticleDisponible> articlesDisponibles_;
    std::vector<Entrepot> actifs_;
    // Drawn at the first press and kept for the retries of the same
    // transfer; any change of what would be sent draws a new one.
    std::string mouvementId_;

    QStackedWidget* body_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* title_ = nullptr;
    QStackedWidget* transfertPages_ = nullptr;
    QFrame* sourceCard_ = nullptr;
    QFrame* destCard_ = nullptr;
    QLabel* arrow_ = nullptr;
    QGridLayout* sidesGrid_ = nullptr;
    QComboBox* sourceEntrepot_ = nullptr;
    QComboBox* sourceEmplacement_ = nullptr;
    QComboBox* destEntrepot_ = nullptr;
    QComboBox* destEmplacement_ = nullptr;
    QFrame* articlesCard_ = nullptr;
    QLabel* articlesTitle_ = nullptr;
    QWidget* articlesSpinner_ = nullptr;
    QLabel* articlesEmpty_ = nullptr;
    QListView* articlesView_ = nullptr;
    TransfertArticlesModel* articlesModel_ = nullptr;
    QLineEdit* motif_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* transferer_ = nullptr;
    QStackedWidget* historyPages_ = nullptr;
    QListView* historyView_ = nullptr;
    TransfertBonsModel* historyModel_ = nullptr;
    Subscription refreshWatch_;
    Subscription bonsWatch_;
    ventes::LatestLoad init_{this};
    ventes::LatestLoad articlesLoad_{this};
    ventes::LatestLoad transfert_{this};
};

}  // namespace tavrin::stocks
