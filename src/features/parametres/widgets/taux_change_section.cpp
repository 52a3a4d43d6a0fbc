/*
 * Builds the exchange-rate page and writes its edits back to the general settings. The constructor
 * copies the stored values, or defaults when there are none, into working members, then creates
 * controls whose callbacks change those members. Text fields update their member on change and
 * save on commit, whereas the currency list and the decimals switch save at once. redraw() goes
 * the other way, from members to controls, and sauvegarder() sends the working values in one edit,
 * then updates the application-wide currency display.
 */
#include "features/parametres/widgets/taux_change_section.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

namespace {
// One choice of the main currency list: the code is what gets stored, the label is only what the
// list shows.
struct TauxChangeCurrency {
    const char* code;
    const char* label;
};
// Row order is the order of the choices. XAF is also the fallback named in the constructor and in
// redraw(), so removing that row would leave both pointing at a code the list does not offer.
constexpr TauxChangeCurrency kTauxChangeCurrencies[] = {
    {"XAF", "Franc CFA BEAC (FCFA)"}, {"XOF", "Franc CFA BCEAO (FCFA)"}, {"EUR", "Euro (€)"},
    {"USD", "Dollar américain ($)"},  {"GBP", "Livre sterling (£)"},     {"MAD", "Dirham marocain (MAD)"},
    {"TND", "Dinar tunisien (DT)"},   {"DZD", "Dinar algérien (DA)"},    {"EGP", "Livre égyptienne (LE)"},
    {"NGN", "Naira nigérian (₦)"},    {"GHS", "Cédi ghanéen (GH₵)"},     {"KES", "Shilling kényan (KSh)"},
};
QStringList tauxChangeCodes() {
    QStringList out;
    for (const auto& c : kTauxChangeCurrencies) out << c.code;
    return out;
}
// Looks the code up row by row, so "EUR" gives "Euro (€)". A code without a row comes back
// unchanged and still has something to show.
QString tauxChangeLabel(const QString& code) {
    for (const auto& c : kTauxChangeCurrencies)
        if (code == c.code) return QString::fromUtf8(c.label);
    return code;
}
// Limits only the text to the precision given here; the rate member is not rounded by it.
QString tauxChangeRateText(double rate) { return settingsDecimalText(rate, 3); }
}  // namespace

TauxChangeSection::TauxChangeSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    const TauxChange taux = g ? g->tauxChange : TauxChange{};
    devisePrincipale_ = QString::fromStdString(g ? g->identite.devisePrincipale : IdentiteEntreprise{}.devisePrincipale);
    // Covers a stored but empty code; missing settings were already replaced by the default
    // identity just above.
    if (devisePrincipale_.isEmpty()) devisePrincipale_ = "XAF";
    devise2_ = QString::fromStdString(taux.devise2);
    tauxDevise2_ = taux.tauxDevise2;
    devise3_ = QString::fromStdString(taux.devise3);
    tauxDevise3_ = taux.tauxDevise3;
    afficherDecimales_ = taux.afficherDecimales;

    column()->addWidget(new SectionHeader("Taux de change", "Devise principale et taux de change"));
    auto* main = addCard("Devise principale", "payments", "devisePrincipaleCard");
    deviseList_ = new ParamDropdown({.label = "Devise principale",
                                     .value = devisePrincipale_,
                                     .choices = tauxChangeCodes(),
                                     .onChanged =
                                         [this](const QString& code) {
                                             // The member changes first, because both redraw() and
                                             // sauvegarder() read it.
                                             devisePrincipale_ = code;
                                             redraw();
                                             sauvegarder();
                                         },
                                     .choiceLabel = tauxChangeLabel});
    main->addWidget(deviseList_);

    // Builds the same card for the second and third currency. The member references let the
    // callbacks write straight into the section, and the pointer references hand the new inputs
    // back to it.
    auto currencyCard = [&](const QString& title, const char* name, QString& code, double& rate, ParamTextInput*& codeInput,
                            ParamTextInput*& rateInput) {
        auto* card = addCard(title, "currency_exchange", name);
        codeInput = new ParamTextInput({.label = "Code devise (ex: EUR, USD)",
                                        .value = code,
                                        .onChanged = [&code](const QString& t) { code = t.toUpper(); },
                                        .onCommit = [this] { sauvegarder(); }});
        codeInput->setObjectName(QString(name) + "_code");
        rateInput = new ParamTextInput({.label = "Taux de change",
                                        .value = tauxChangeRateText(rate),
                                        .onChanged =
                                            [&rate](const QString& t) {
                                                // Unreadable text leaves the last good rate in
                                                // place: with 655.5 held, a text that does not parse
                                                // keeps 655.5, and a commit then saves that value.
                                                if (auto v = parseSettingsDecimal(t)) rate = *v;
                                            },
                                        .onCommit = [this] { sauvegarder(); },
                                        .keyboard = ParamTextInput::Keyboard::number});
        rateInput->setObjectName(QString(name) + "_taux");
        card->addWidget(codeInput);
        card->addWidget(rateInput);
    };
    currencyCard("Deuxième devise", "devise2", devise2_, tauxDevise2_, devise2Input_, taux2Input_);
    currencyCard("Troisième devise", "devise3", devise3_, tauxDevise3_, devise3Input_, taux3Input_);

    auto* display = addCard("Affichage des montants", "pin", "affichageMontantsCard");
    decimales_ = new ParamSwitch({.label = "Afficher les décimales",
                                  .value = afficherDecimales_,
                                  .onChanged =
                                      [this](bool v) {
                                          afficherDecimales_ = v;
                                          redraw();
                                          sauvegarder();
                                      },
                                  .description = "Exemple : 1 500,00 au lieu de 1 500"});
    decimales_->setObjectName("afficherDecimales");
    display->addWidget(decimales_);

    auto* info = new QLabel(
        "La devise principale est celle de tous les montants de l'application. Les taux de change servent à "
        "convertir les montants des autres devises dans la devise principale.");
    info->setWordWrap(true);
    QColor tint = QColor::fromRgb(AppTheme::primary);
    // 22 out of 255 is about 9 % opacity, which leaves a light tint of the primary colour behind
    // the text.
    tint.setAlpha(22);
    info->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); border-radius: 10px; padding: 12px; }")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue())
                            .arg(tint.alpha()));
    column()->addWidget(info);
    // Must come after the controls are created, since redraw() goes through each control pointer
    // and those have no initial value.
    redraw();
}

void TauxChangeSection::redraw() {
    // A code outside the table shows the first row yet stays the working value.
    deviseList_->setValue(tauxChangeCodes().contains(devisePrincipale_) ? devisePrincipale_ : QString("XAF"));
    devise2Input_->setValue(devise2_);
    taux2Input_->setValue(tauxChangeRateText(tauxDevise2_));
    devise3Input_->setValue(devise3_);
    taux3Input_->setValue(tauxChangeRateText(tauxDevise3_));
    decimales_->setValue(afficherDecimales_);
}

// Takes a snapshot of the members before saving. The first callback refers to these locals and so
// must run before this method returns; the second holds its own copies and does not depend on
// them.
void TauxChangeSection::sauvegarder() {
    const TauxChange taux{.devise2 = devise2_.toStdString(),
                          .tauxDevise2 = tauxDevise2_,
                          .devise3 = devise3_.toStdString(),
                          .tauxDevise3 = tauxDevise3_,
                          .afficherDecimales = afficherDecimales_};
    const std::string devise = devisePrincipale_.toStdString();
    const bool decimals = afficherDecimales_;
    saveGeneraux(
        service_,
        [&](ParametresGeneraux& g) {
            // The main currency belongs to the identity block, the rest to the exchange-rate
            // block; writing both in one edit keeps them together.
            g.identite.devisePrincipale = devise;
            g.tauxChange = taux;
        },
        // Applied only once the settings are stored.
        [devise, decimals] {
            AppConstants::setCurrency(devise);
            AppConstants::setShowDecimals(decimals);
        });
}

}  // namespace tavrin::parametres
