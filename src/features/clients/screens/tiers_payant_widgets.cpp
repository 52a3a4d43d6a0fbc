/*
 * Gives the payer screens their shared looks, permission check and dialogs. An organisation's kind
 * is normalised and then matched by its exact text to a colour and an icon, and the chip and the
 * button derive their pale background from the colour they are given. The deletion question builds
 * its dialog and passes it to the general opener, which shows it through the enclosing page stack
 * or, failing that, as a window-modal dialog; both return before the user has answered.
 */
#include "features/clients/screens/tiers_payant_widgets.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"

namespace tavrin::clients {

QString tpQ(const std::string& s) { return QString::fromStdString(s); }

// "Autre" has a grey of its own; a kind that matches none of the names after normalising falls to
// the last colour. The names compared here are the same as in typeOrganismeIcon, so a new kind
// needs a line in both.
QColor typeOrganismeColor(const std::string& type) {
    const std::string t = TypeOrganismeHelper::normalize(type);
    if (t == "Mutuelle") return QColor(0x3B, 0x82, 0xF6);
    if (t == "Assurance") return QColor(0x8B, 0x5C, 0xF6);
    if (t == "Sécurité sociale") return QColor(0x10, 0xB9, 0x81);
    if (t == "Entreprise") return QColor(0xEA, 0x58, 0x0C);
    if (t == "Autre") return QColor(0x94, 0xA3, 0xB8);
    return QColor(0x00, 0x66, 0x99);
}

const char* typeOrganismeIcon(const std::string& type) {
    const std::string t = TypeOrganismeHelper::normalize(type);
    if (t == "Mutuelle") return "favorite";
    if (t == "Assurance") return "shield";
    if (t == "Sécurité sociale") return "account_balance";
    if (t == "Entreprise") return "apartment";
    if (t == "Autre") return "business";
    return "category";
}

// Expects a kind already normalised, since it compares the text as it stands. Every unknown kind
// gets the same rank, the size of the list: with five canonical kinds, the first would rank 0 and
// any unknown one 5. Only a stable sort therefore keeps the unknown ones in the order met.
int typeOrganismeRang(const std::string& normalise) {
    const auto& kinds = typesOrganismeParDefaut();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == normalise) return static_cast<int>(i);
    return static_cast<int>(kinds.size());
}

QString niveauCouvertureLabel(NiveauCouverture n) {
    switch (n) {
    case NiveauCouverture::global: return QString::fromUtf8("Global (taux unique)");
    case NiveauCouverture::famille: return QString::fromUtf8("Par famille d'articles");
    case NiveauCouverture::categorie: return QString::fromUtf8("Par catégorie d'articles");
    case NiveauCouverture::article: return QString::fromUtf8("Par article");
    }
    return {};
}

// Nobody signed in means no right at all; an administrator passes without the feature being looked
// up.
bool droitTiersPayant(const std::optional<users::User>& user, const char* feature) {
    return user && (user->isAdmin || user->hasFeaturePermission(kModuleTiersPayants, feature));
}

QString refusTiersPayant() { return QString::fromUtf8("Vous n'avez pas la permission d'effectuer cette action"); }

TiersPayantChip::TiersPayantChip(const QString& text, QColor color, QWidget* parent) : QLabel(text, parent) {
    QColor tint = color;
    // An opacity of 0.12 comes out of alpha() as 30 on the 0 to 255 scale, which the style sheet's
    // rgba() accepts. The text keeps the full colour, as name() leaves the alpha out.
    tint.setAlphaF(0.12);
    setStyleSheet(QString("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 6px; padding: 2px 8px;"
                          " font-size: 11px; font-weight: 600; }")
                      .arg(color.name())
                      .arg(tint.red())
                      .arg(tint.green())
                      .arg(tint.blue())
                      .arg(tint.alpha()));
}

TiersPayantActionButton::TiersPayantActionButton(const char* icon, const QString& tooltip, QColor color, QWidget* parent)
    : QToolButton(parent) {
    setIcon(AppTheme::icon(icon, color, 16));
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(30, 30);
    QColor tint = color;
    tint.setAlphaF(0.12);
    setStyleSheet(QString("QToolButton { background: rgba(%1,%2,%3,%4); border: none; border-radius: 7px; }")
                      .arg(tint.red())
                      .arg(tint.green())
                      .arg(tint.blue())
                      .arg(tint.alpha()));
}

void tpOuvrirDialogue(QWidget* context, QDialog* dialog, std::function<void(int)> onFinished) {
    QPointer<QWidget> guard(context);
    // Connected before the dialog is shown, so that no result is missed. With context as the
    // receiver, the callback is dropped if that widget is destroyed while the dialog is still
    // open.
    if (onFinished)
        QObject::connect(dialog, &QDialog::finished, context, [guard, onFinished](int r) {
            if (guard) onFinished(r);
        });
    // The search starts at context itself and stops at the nearest page stack, which then takes
    // over the dialog; the settings below apply only when there is none.
    for (QWidget* w = context; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            stack->openDialog(dialog);
            return;
        }
    // Changing the parent resets the window flags, so they are passed again with Qt::Dialog;
    // without it the dialog would be embedded in the window as a plain child. It also hides the
    // widget, hence before open().
    if (!dialog->parentWidget() && context) dialog->setParent(context->window(), dialog->windowFlags() | Qt::Dialog);
    // The dialog deletes itself once closed, so it must come from new and not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void tpConfirmerSuppression(QWidget* context, const char* name, const QString& title, const QString& text,
                            std::function<void()> onYes) {
    auto* d = new QDialog;
    d->setObjectName(name);
    d->setWindowTitle(title);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(title);
    t->setObjectName("confirmTitle");
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    auto* l = new QLabel(text);
    l->setObjectName("confirmText");
    l->setWordWrap(true);
    v->addWidget(l);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* no = new QPushButton("Annuler");
    no->setObjectName("confirmNo");
    auto* yes = new QPushButton("Supprimer");
    yes->setObjectName("confirmYes");
    yes->setStyleSheet("QPushButton { background: #EF4444; color: white; border: none; border-radius: 6px; padding: 6px 14px; }");
    h->addWidget(no);
    h->addWidget(yes);
    v->addLayout(h);
    QObject::connect(no, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, d, &QDialog::accept);
    // Closing the dialog with Escape gives Rejected, like "Annuler". onYes is captured by copy
    // because this function has long returned when the answer comes.
    tpOuvrirDialogue(context, d, [onYes](int r) {
        if (r == QDialog::Accepted && onYes) onYes();
    });
}

}  // namespace tavrin::clients
