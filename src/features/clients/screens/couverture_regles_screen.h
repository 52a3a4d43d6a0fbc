#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/tiers_payant.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::clients {

// The name of what a rule covers: its stored name, else the family,
// category or article it names, else its reference id.
std::string nomReferenceRegle(const RegleCouverture& r, const std::vector<catalogue::Famille>& familles,
                              const std::vector<catalogue::Categorie>& categories,
                              const std::vector<catalogue::Article>& articles);
// A client rate chip: the client id cut at 8 characters, "…: ", the rate and "%".
QString texteTauxClient(const std::string& clientId, double taux);

// The coverage rules of one payer organisation: listed, added and edited
// through the rule dialog, deleted after a question.
class CouvertureReglesScreen : public QWidget {
    Q_OBJECT
public:
    explicit CouvertureReglesScreen(TiersPayant tiersPayant, ClientScreensServices services = {}, QWidget* parent = nullptr);
    ~CouvertureReglesScreen() override;

    void load(bool silent = false);
    void openForm(const std::optional<RegleCouverture>& regle = std::nullopt);
    void deleteRegle(const RegleCouverture& r);

    bool isLoading() const { return loading_; }
    const std::vector<RegleCouverture>& regles() const { return regles_; }

private:
    void buildFrame();
    void rebuild();

    TiersPayant tp_;
    ClientScreensServices services_;
    std::vector<RegleCouverture> regles_;
    std::vector<catalogue::Famille> familles_;
    std::vector<catalogue::Categorie> categories_;
    std::vector<catalogue::Article> articles_;
    bool loading_ = true;

    QLabel* counter_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QWidget* empty_ = nullptr;

    Subscription refreshWatch_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad deletion_{this};
};

}  // namespace tavrin::clients
