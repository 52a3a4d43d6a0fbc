#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "features/expression_besoin/screens/expression_besoin_screen_support.h"
#include "core/widgets/message_bar.h"
#include "platform/subscription.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::expression_besoin {

// One requisition, read-only: header, lines, summary, timeline and, for an
// article requisition past validation, its purchase follow-up. The app bar
// carries the requester's actions (edit, validate, take in charge, confirm
// reception, delete), each confirmed first.
class ExpressionBesoinDetailScreen : public QWidget {
    Q_OBJECT
public:
    // Prints one purchase order of the follow-up card; the card shows no
    // print button while it is unset (the purchasing desk installs it), nor
    // to a user who may not print purchase orders.
    using ImprimerBc = std::function<void(QWidget* context, const BonCommandeInfo& bc)>;
    static ImprimerBc& imprimerBcHook();

    explicit ExpressionBesoinDetailScreen(std::string expressionId, ExpressionBesoinScreenServices services = {},
                                          QWidget* parent = nullptr);
    ~ExpressionBesoinDetailScreen() override;

    void loadData(bool silent = false);
    const std::optional<ExpressionBesoin>& expression() const { return expression_; }
    bool loading() const { return loading_; }
    // The app bar's actions now shown, in order: "Modifier", "Valider",
    // "Prendre en charge", "Confirmer réception", "Supprimer".
    QStringList actions() const;
    void runAction(const QString& action);
    bool mobileLayout() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPermissions();
    void rebuild();
    QWidget* buildHeaderCard(const ExpressionBesoin& e);
    QWidget* buildArticlesCard(const ExpressionBesoin& e);
    QWidget* buildChargesCard(const ExpressionBesoin& e);
    QWidget* buildResumeCard(const ExpressionBesoin& e);
    QWidget* buildTimelineCard(const ExpressionBesoin& e);
    QWidget* buildSuiviAchatsCard(const ExpressionBesoin& e);
    void confirmer(const QString& titre, const QString& texte, const QString& bouton, const QColor& couleur,
                   const std::function<void()>& operation, const QString& succes, MessageKind kind);

    std::string expressionId_;
    ExpressionBesoinScreenServices services_;
    std::optional<users::User> user_;
    bool mayModify_ = false, mayDelete_ = false, mayValidate_ = false, mayPrintBc_ = false;
    std::optional<ExpressionBesoin> expression_;
    bool loading_ = true;
    Subscription refresh_;
    Subscription terms_;
    ventes::LatestLoad* load_;

    QStackedWidget* pages_;
    QLabel* notFound_;
    QLabel* notFoundTitle_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
};

}  // namespace tavrin::expression_besoin
