/*
 * Asks for the starting cash float and opens the cash session through the cash service.
 * ouvrirCaisse() checks the field, marks the modal busy and hands the call to opening_; the
 * outcome either accepts the modal or shows an error and leaves it open for another press. Callers
 * normally use show(), whose callback gets true when the modal was accepted and false otherwise.
 */
#include "features/ventes/widgets/ouverture_caisse_modal.h"

#include "core/repository/lan_operation_key.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/number_field.h"
#include "core/widgets/message_bar.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/widgets/counter_dialog_support.h"
#include "platform/number_format.h"

namespace tavrin::ventes {

namespace c = counter_colors;

OuvertureCaisseModal::OuvertureCaisseModal(CashScreenServices services, QWidget* parent)
    : QDialog(parent), services_(services) {
    setObjectName("ouvertureCaisseModal");
    // A tap outside closes it, like a popup; Escape too.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setMaximumWidth(400);
    setFixedWidth(400);
    setStyleSheet(QStringLiteral("QDialog#ouvertureCaisseModal { background: white; border: 1px solid %1; }")
                      .arg(cssColor(c::border)));

    // Without a signed-in user the modal still works under a generic name, the same one
    // ouvrirCaisse() sends.
    const auto& user = services_.userService().currentUser();
    const QString nom = user ? QString::fromStdString(user->fullName()) : QStringLiteral("Utilisateur");

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 20);
    col->setSpacing(12);
    auto* head = new QFrame;
    head->setObjectName("head");
    head->setStyleSheet(QStringLiteral("QFrame#head { background: %1; }").arg(cssColor(c::greenTint)));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(20, 16, 20, 16);
    headRow->addWidget(counterLabel(iconHtml("storefront", 30), 28, c::green));
    auto* titles = new QVBoxLayout;
    titles->addWidget(counterLabel("Ouverture de caisse", 18, c::ink, true));
    titles->addWidget(counterLabel("Saisissez le fond de caisse initial", 12, c::muted));
    headRow->addLayout(titles, 1);
    col->addWidget(head);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 0, 20, 0);
    body->setSpacing(10);
    auto* userBox = new QFrame;
    userBox->setObjectName("userBox");
    userBox->setStyleSheet(QStringLiteral("QFrame#userBox { background: %1; border-radius: 8px; }").arg(cssColor(c::panel)));
    auto* userRow = new QHBoxLayout(userBox);
    userRow->addWidget(counterLabel(iconHtml("person", 18), 16, c::muted));
    auto* userName = counterLabel(nom, 14, c::ink, true);
    userName->setObjectName("userName");
    userRow->addWidget(userName, 1);
    body->addWidget(userBox);

    body->addWidget(counterLabel("Fond de caisse", 13, c::ink, true));
    auto* fondRow = new QHBoxLayout;
    fond_ = new NumberField(NumberField::money());
    fond_->setObjectName("fondField");
    fond_->setPlaceholderText("0");
    fond_->setAlignment(Qt::AlignCenter);
    fond_->setFont(AppTheme::textFont(24, QFont::Bold));
    fond_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fondRow->addWidget(fond_, 1);
    fondRow->addWidget(counterLabel(QString::fromStdString(AppConstants::currencySymbol), 14, c::muted, true));
    body->addLayout(fondRow);
    fondError_ = counterLabel("Montant invalide", 12, c::red);
    fondError_->setObjectName("fondError");
    fondError_->hide();
    body->addWidget(fondError_);
    // The field reports its invalid input through this label, and fieldError() reads it back.
    fond_->setMessageLabel(fondError_);

    auto* actions = new QHBoxLayout;
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    // Otherwise this button could take over Enter when focused; the opening button stays the
    // default one.
    annuler->setAutoDefault(false);
    annuler->setMinimumHeight(40);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    ouvrir_ = new QPushButton;
    ouvrir_->setObjectName("ouvrirButton");
    ouvrir_->setDefault(true);
    ouvrir_->setMinimumHeight(40);
    ouvrir_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; font-weight: bold; }"
                                          "QPushButton:disabled { background: %2; }")
                               .arg(cssColor(c::green), cssColor(c::muted)));
    connect(ouvrir_, &QPushButton::clicked, this, &OuvertureCaisseModal::ouvrirCaisse);
    actions->addWidget(annuler, 1);
    actions->addWidget(ouvrir_, 2);
    body->addLayout(actions);
    col->addLayout(body);
    // Gives the opening button its text and icon, which are not set above, so it must come after
    // the button is created.
    setBusy(false);
    fond_->setFocus();
}

// The modal deletes itself on closing, so the returned pointer must not be used after that. done
// may be empty.
OuvertureCaisseModal* OuvertureCaisseModal::show(QWidget* parent, CashScreenServices services,
                                                 std::function<void(bool)> done) {
    auto* m = new OuvertureCaisseModal(services, parent);
    m->setAttribute(Qt::WA_DeleteOnClose);
    connect(m, &QDialog::finished, m, [done = std::move(done)](int r) {
        if (done) done(r == QDialog::Accepted);
    });
    // 200 is half the fixed width of 400, which centres the modal across the parent's window; the
    // 150 upwards is a fixed offset, whatever the modal's height.
    if (parent) m->move(parent->window()->geometry().center() - QPoint(200, 150));
    // Returns at once; the answer comes later through finished.
    m->open();
    return m;
}

// Visibility depends on the modal too: nothing is reported while the modal itself is not on
// screen.
QString OuvertureCaisseModal::fieldError() const { return fondError_->isVisible() ? fondError_->text() : QString(); }

void OuvertureCaisseModal::setBusy(bool busy) {
    busy_ = busy;
    ouvrir_->setEnabled(!busy);
    ouvrir_->setText(busy ? QStringLiteral("Ouverture...") : QStringLiteral("Ouvrir la caisse"));
    ouvrir_->setIcon(AppTheme::icon(busy ? "hourglass_empty" : "lock_open", Qt::white, 18));
}

void OuvertureCaisseModal::ouvrirCaisse() {
    // Drops a second call while an opening is running, even one that does not come through the
    // disabled button.
    if (busy_) return;
    // An empty float opens the drawer with nothing in it.
    if (!fond_->check()) return;
    setBusy(true);
    // Read after check() has passed; an empty field counts as 0.
    const double fond = fond_->valueOr(0);
    // The user's id and name are copied before the work starts, and the work uses only these
    // copies and the service. The widgets are touched only in the functions it returns and in the
    // error handler.
    const auto& user = services_.userService().currentUser();
    const std::string id = user ? user->id : "unknown";
    const std::string nom = user ? user->fullName() : "Utilisateur";
    CaisseService* caisse = &services_.caisseService();
    opening_.start(
        [this, caisse, id, nom, fond]() -> std::function<void()> {
            // Kept across presses and reopened modals (one opening runs at a
            // time): a press after a lost answer is the same opening.
            static LanActionEnAttente ouverture;
            try {
                // The operation is described by the user's id and the float as text with six
                // decimals, so 50000 is "50000.000000" and typing the same float again gives the
                // same pair.
                ouverture.executer({id, std::to_string(fond)}, [&] { caisse->ouvrirCaisse(id, nom, fond); });
            } catch (const LanOperationAppliedOtherwise& e) {
                // Opened by an earlier press whose answer was lost, with the
                // float first typed: the modal says the new float was not
                // applied, and closing it shows the session as opened.
                return [this, raison = QString::fromUtf8(e.what())] {
                    setBusy(false);
                    // The session is open on the service's side, so from now on closing the modal
                    // has to count as success; reject() reads this flag.
                    ouverteAutrement_ = true;
                    if (isVisible()) showError(this, raison);
                };
            }
            return [this] {
                setBusy(false);
                // accept() emits finished, so it is not run on a modal that is already closed.
                if (isVisible()) accept();
            };
        },
        [this](const QString& error) {
            // Makes the button usable again, so the same or another amount can be tried.
            setBusy(false);
            // A modal closed meanwhile shows nothing.
            if (isVisible()) showError(this, error);
        });
}

// Escape, the cancel button and closing the window come through here. After an opening applied
// with another float they end in accept(), so the callback of show() gets true and the caller
// treats the session as opened.
void OuvertureCaisseModal::reject() {
    if (ouverteAutrement_) return accept();
    QDialog::reject();
}

}  // namespace tavrin::ventes
