/*
 * Shows how a followed payment ended and makes that display the poller's presenter. The presenter
 * finds a window to stand over and opens the dialog, whose constructor draws the badge, title,
 * message and button from the single flag succes. The detail table comes from lignes, which reads
 * the result and the JSON answer. The closing callback waits in the dialog until the button takes
 * it out and runs it.
 */
#include "features/tpe/widgets/tpe_result_modal.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "platform/date_time.h"

namespace tavrin::tpe {

namespace {

// A missing key, a value that is no string and text that is no date all give no value, so lignes
// drops the row with one test.
std::optional<std::string> tpeModalDate(const Json& reponse, const char* key) {
    const auto it = reponse.find(key);
    if (it == reponse.end() || !it->is_string()) return std::nullopt;
    const auto d = DateTime::tryParse(it->get<std::string>());
    if (!d) return std::nullopt;
    return tpeDateLocale(*d);
}

// Gives "#rrggbb" for the style sheets. The alpha part is dropped: 0x80FF0000 becomes "#ff0000".
QString tpeModalHex(QRgb c) { return QColor(c).name(); }

}  // namespace

// Needs no dialog, only the result. The order of the calls below is the order on screen.
std::vector<std::pair<std::string, std::string>> TpeResultModal::lignes(const TpeResultat& r) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!r.clientNom.empty()) out.emplace_back("Client", r.clientNom);
    if (!r.payeur.empty()) out.emplace_back("Payeur", r.payeur);
    // Only a JSON number makes a row: an amount sent as text is left out, while 0 is shown.
    if (const auto a = r.reponse.find("amount"); a != r.reponse.end() && a->is_number())
        out.emplace_back("Montant", AppConstants::formatCurrency(a->get<double>()));
    if (auto d = tpeModalDate(r.reponse, "paid_at")) out.emplace_back("Date de paiement", std::move(*d));
    if (auto d = tpeModalDate(r.reponse, "resolved_at")) out.emplace_back("Traité le", std::move(*d));
    return out;
}

TpeResultModal::TpeResultModal(TpeResultat resultat, std::function<void()> onClose, QWidget* parent)
    : QDialog(parent), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("tpeResultModal"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    const bool ok = resultat.succes;
    const QString couleur = tpeModalHex(ok ? AppTheme::paymentConfirmed : AppTheme::paymentFailed);
    // The name selector keeps the background to the dialog itself; a bare rule would pass down to
    // the labels and the button.
    setStyleSheet(QStringLiteral("#tpeResultModal { background: %1; }").arg(tpeModalHex(AppTheme::surface)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 24);
    layout->setSpacing(14);

    auto* badge = new QLabel(AppTheme::iconText(ok ? "check" : "close"), this);
    badge->setObjectName(QStringLiteral("tpeResultBadge"));
    badge->setFont(AppTheme::iconFont(40));
    badge->setAlignment(Qt::AlignCenter);
    // A fixed square of 72 with a radius of 36, half its side, draws a full circle. Changing one
    // means changing the other.
    badge->setFixedSize(72, 72);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 36px;")
                             .arg(couleur, tpeModalHex(AppTheme::onPrimary)));
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    auto* titre = new QLabel(QString::fromUtf8(ok ? "Paiement Confirmé !" : "Paiement Échoué"), this);
    titre->setObjectName(QStringLiteral("tpeResultTitle"));
    titre->setFont(AppTheme::textFont(20, QFont::Bold));
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("color: %1;").arg(couleur));
    layout->addWidget(titre);

    auto* message = new QLabel(QString::fromUtf8(ok ? "Le paiement a été confirmé par le client."
                                                    : "Le paiement n'a pas pu être traité."),
                               this);
    message->setObjectName(QStringLiteral("tpeResultMessage"));
    message->setFont(AppTheme::textFont(14));
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("color: %1;").arg(tpeModalHex(AppTheme::mutedText)));
    layout->addWidget(message);

    const auto rows = lignes(resultat);
    // Without rows no frame is made, as it would show as an empty bordered box.
    if (!rows.empty()) {
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("tpeResultDetails"));
        box->setStyleSheet(QStringLiteral("#tpeResultDetails { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(tpeModalHex(AppTheme::pageBackground), tpeModalHex(AppTheme::divider)));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(14, 12, 14, 12);
        grid->setHorizontalSpacing(24);
        // The grid row: both labels of a pair take the same i, the name in column 0 and the value
        // in column 1, so the columns line up whatever the length of the texts.
        int i = 0;
        for (const auto& [label, value] : rows) {
            auto* l = new QLabel(QString::fromStdString(label + " :"), box);
            l->setFont(AppTheme::textFont(13));
            l->setStyleSheet(QStringLiteral("color: %1;").arg(tpeModalHex(AppTheme::mutedText)));
            auto* v = new QLabel(QString::fromStdString(value), box);
            v->setObjectName(QStringLiteral("tpeResultValue"));
            v->setFont(AppTheme::textFont(13, QFont::DemiBold));
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(l, i, 0);
            grid->addWidget(v, i, 1);
            ++i;
        }
        layout->addWidget(box);
    }

    bouton_ = new QPushButton(QString::fromUtf8(ok ? "Parfait !" : "Fermer"), this);
    bouton_->setObjectName(QStringLiteral("tpeResultButton"));
    bouton_->setMinimumHeight(40);
    bouton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                          "font-weight: bold; padding: 0 24px; }")
                               .arg(couleur, tpeModalHex(AppTheme::onPrimary)));
    connect(bouton_, &QPushButton::clicked, this, [this] {
        // Taken out of the dialog first: the local copy stays valid whatever becomes of the dialog
        // while the callback runs.
        auto callback = std::move(onClose_);
        // A moved-from std::function may hold anything, so it is emptied by hand. A second click
        // then finds no callback and cannot run it twice.
        onClose_ = nullptr;
        // Closing comes before the callback, so a window that the callback opens does not appear
        // behind this modal dialog.
        done(QDialog::Accepted);
        if (callback) callback();
    });
    layout->addSpacing(6);
    layout->addWidget(bouton_);
    setMinimumWidth(380);
}

void installTpeResultPresenter() {
    TpePollingService::setPresenter([](const TpeResultat& resultat, std::function<void()> onClose) {
        // Null while another application has the focus. The first visible top-level window then
        // serves instead.
        QWidget* parent = QApplication::activeWindow();
        if (!parent) {
            // Dialogs are passed over in this search: a child is destroyed with its parent, so a
            // result placed over a dialog would vanish when that one is deleted.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !qobject_cast<QDialog*>(w)) {
                    parent = w;
                    break;
                }
        }
        // The result is dropped here, and onClose with it; it is not kept for a later window.
        if (!parent) return;  // nothing on screen to show it over
        auto* dialog = new TpeResultModal(resultat, std::move(onClose), parent);
        // Nobody keeps the pointer and open() does not wait, so the dialog has to free itself once
        // closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

}  // namespace tavrin::tpe
