/*
 * Builds a fixed-width modal form for two payment durations in whole seconds, with a read-only
 * merchant name and a warning when the payment service is reached over plain http. The constructor
 * lays out the widgets and fills both fields from the service; the form writes nothing back until
 * the save button calls _save. That method parses both texts with lireEntier, hands the numbers to
 * the service, then shows either the service's error or a confirmation that stays up briefly
 * before the dialog accepts itself.
 */
#include "features/tpe/screens/tpe_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/services/app_terminology_service.h"
#include "core/theme/lumo_text_field.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tpe/widgets/tpe_ui.h"
#include "platform/preferences.h"

namespace tavrin::tpe {

// toLongLong refuses the whole text on a stray character or an overflow, so " 45 " gives 45 while
// "", "12.5" and "45s" give defaut. A negative number parses and is returned as it is; no range is
// applied here.
std::int64_t TpeSettingsDialog::lireEntier(const QString& text, std::int64_t defaut) {
    bool ok = false;
    // not typed: a terminal's port or timeout, a protocol field
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? static_cast<std::int64_t>(v) : defaut;
}

// True when the scheme is http and the host is not recognised as this machine. It works on the
// text alone, with no name lookup, so a custom host name that resolves to loopback still counts as
// remote.
bool TpeSettingsDialog::sansChiffrement(const std::string& apiUrl) {
    const QUrl url(QString::fromStdString(apiUrl).trimmed());
    // An empty address has an empty scheme and leaves here, as https does, so neither raises the
    // warning.
    if (url.scheme().toLower() != QStringLiteral("http")) return false;
    const QString host = url.host().toLower();
    // Loopback never leaves the machine.
    if (host == QStringLiteral("localhost") || host == QStringLiteral("::1")) return false;
    const QStringList parts = host.split('.');
    // The first part alone is not enough, since a DNS name may also begin with 127. All four parts
    // must be numbers from 0 to 255: 127, 0, 0, 1 passes as loopback, while 127, 0, 0, x falls
    // through to true.
    if (parts.size() == 4 && parts[0] == QStringLiteral("127")) {
        bool numeric = true;
        for (const auto& p : parts) {
            bool ok = false;
            // not typed: an IP address's parts
            const int v = p.toInt(&ok);
            numeric = numeric && ok && v >= 0 && v <= 255;
        }
        if (numeric) return false;
    }
    return true;
}

// The service parameter is moved into service_, so the body must read service_ and never the
// emptied parameter.
TpeSettingsDialog::TpeSettingsDialog(TpeService service, std::function<std::string()> merchantName, QWidget* parent)
    : QDialog(parent), service_(std::move(service)) {
    setObjectName(QStringLiteral("tpeSettingsDialog"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedWidth(440);
    // The id selector keeps this background on the dialog itself; a bare rule would cascade to its
    // children.
    setStyleSheet(QStringLiteral("#tpeSettingsDialog { background: %1; }").arg(ui::hex(AppTheme::surface)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->addWidget(ui::icone("settings", 22, AppTheme::primary, this));
    const std::string terme = AppTerminologyService::instance().plural("tpe", "TavrinTPE");
    auto* titre = ui::texte(QStringLiteral("Paramètres ") + QString::fromStdString(terme), 17, QFont::Bold,
                            AppTheme::onSurface, this);
    titre->setObjectName(QStringLiteral("settingsTitle"));
    head->addWidget(titre, 1);
    auto* close = new QPushButton(AppTheme::icon("close", QColor(AppTheme::mutedText), 18), QString(), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    col->addLayout(head);

    col->addWidget(ui::texte(QString::fromUtf8("Identité de l'entreprise"), 12, QFont::DemiBold, AppTheme::onSurface, this));
    std::string nom;
    // A supplied callback has priority, and its result stands even when empty: the general
    // settings are consulted only when no callback was given. An empty name ends up as a dash in
    // the label.
    if (merchantName) {
        nom = merchantName();
    } else if (const auto p = parametres::ParametresService::instance().parametresGeneraux()) {
        nom = p->identite.raisonSociale;
    }
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("identiteBox"));
    // QLabel derives from QFrame, so a rule written for QFrame would also draw this border around
    // the labels inside the box. Selecting by object name avoids that.
    box->setStyleSheet(QStringLiteral("#identiteBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(ui::hex(AppTheme::pageBackground), ui::hex(AppTheme::fieldBorder)));
    auto* bl = new QHBoxLayout(box);
    bl->addWidget(ui::icone("store", 18, AppTheme::mutedText, box));
    identite_ = ui::texte(nom.empty() ? QString::fromUtf8("—") : QString::fromStdString(nom), 13, QFont::DemiBold,
                          AppTheme::onSurface, box);
    identite_->setObjectName(QStringLiteral("identite"));
    bl->addWidget(identite_, 1);
    bl->addWidget(ui::icone("lock", 16, AppTheme::mutedText, box));
    col->addWidget(box);

    // Adds a caption, the input and its help text to the column in that order, so the order of the
    // calls is the order on screen. It captures locals by reference and must not outlive the
    // constructor.
    auto field = [&](const QString& label, const QString& hint, const char* icon, const QString& aide) {
        col->addWidget(ui::texte(label, 12, QFont::DemiBold, AppTheme::onSurface, this));
        auto* f = new LumoTextField(
            {.hint = hint, .prefixIcon = icon, .keyboardType = LumoKeyboardType::number, .number = NumberRule{.decimals = 0}}, this);
        col->addWidget(f);
        auto* a = ui::texte(aide, 11, QFont::Normal, AppTheme::mutedText, this);
        a->setWordWrap(true);
        col->addWidget(a);
        return f;
    };
    delai_ = field(QString::fromUtf8("Délai maximal de paiement"), QStringLiteral("30"), "timer",
                   QString::fromUtf8("Durée en secondes avant expiration automatique du paiement"));
    delai_->setObjectName(QStringLiteral("delaiField"));
    intervalle_ = field(QString::fromUtf8("Intervalle de vérification"), QStringLiteral("15"), "sync",
                        QString::fromUtf8("Fréquence en secondes de vérification du statut (doit être < délai max)"));
    intervalle_->setObjectName(QStringLiteral("intervalleField"));

    // A base address set in the service options overrides the stored preference. With neither, url
    // is empty and the warning stays hidden.
    const std::string url = service_.options().baseUrl.value_or(
        service_.preferences().getString(TpeService::kApiUrlPreference).value_or(""));
    http_ = ui::texte(QString::fromUtf8("Le service de paiement est joint sans chiffrement (http)"), 12, QFont::Normal,
                      AppTheme::warning, this);
    http_->setObjectName(QStringLiteral("httpWarning"));
    http_->setWordWrap(true);
    http_->setVisible(sansChiffrement(url));
    col->addWidget(http_);

    erreur_ = ui::texte({}, 12, QFont::Normal, ui::kRouge, this);
    erreur_->setObjectName(QStringLiteral("settingsError"));
    erreur_->setWordWrap(true);
    // Hidden explicitly so that showing the dialog does not reveal it; the layout reserves no room
    // for it until _save calls show.
    erreur_->hide();
    col->addWidget(erreur_);
    confirmation_ = ui::texte(AppTheme::iconText("check_circle") + QString::fromUtf8("  Paramètres sauvegardés"), 12,
                              QFont::DemiBold, ui::kVert, this);
    confirmation_->setObjectName(QStringLiteral("savedLine"));
    confirmation_->hide();
    col->addWidget(confirmation_);

    enregistrer_ = new QPushButton(AppTheme::icon("save", QColor(AppTheme::onPrimary), 18), QStringLiteral("Enregistrer"),
                                   this);
    enregistrer_->setObjectName(QStringLiteral("enregistrerButton"));
    enregistrer_->setMinimumHeight(42);
    enregistrer_->setDefault(true);
    enregistrer_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 10px; font-weight: bold; }")
                                    .arg(ui::hex(AppTheme::primary), ui::hex(AppTheme::onPrimary)));
    connect(enregistrer_, &QPushButton::clicked, this, [this] { _save(); });
    col->addWidget(enregistrer_);

    // Preference reads are local and quick: filled at once.
    try {
        delai_->setText(QString::number(service_.getDelaiMax()));
        intervalle_->setText(QString::number(service_.getTimerPolling()));
    } catch (const std::exception&) {
    }
}

// An entry that does not parse takes its fallback instead of blocking the save. Errors come from
// the service setters as exceptions: the message is shown, the dialog stays open for another try,
// and saved_ is left alone.
void TpeSettingsDialog::_save() {
    const std::int64_t delai = lireEntier(delai_->text(), 300);
    const std::int64_t intervalle = lireEntier(intervalle_->text(), 15);
    try {
        service_.setDelaiMax(delai);
        service_.setTimerPolling(intervalle);
    } catch (const std::exception& e) {
        erreur_->setText(QString::fromUtf8(e.what()));
        erreur_->show();
        return;
    }
    erreur_->hide();
    // Set before the delayed accept, so saved() is already true if the user closes the dialog by
    // the cross during that second, even though the dialog result is then a rejection.
    saved_ = true;
    confirmation_->show();
    // Leaves the confirmation readable for 1000 ms. Passing this as context drops the call if the
    // dialog is destroyed first.
    QTimer::singleShot(1000, this, [this] { accept(); });
}

}  // namespace tavrin::tpe
