/*
 * Builds the card of one staff member from top to bottom: avatar and action buttons, position and
 * name, status, then the contact lines. Everything is read once in the constructor, so a changed
 * member needs a new card. Clicks go straight to the callbacks the caller passed in; the card
 * itself changes no data.
 */
#include "features/personnel/widgets/personnel_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/elided_label.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {

namespace {

// `run` must hold a callable: the click calls it without a check, and an empty std::function
// throws.
QToolButton* persCardButton(const char* name, const char* icon, QRgb colour, const QString& tip,
                            std::function<void()> run, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, QColor::fromRgba(colour), 18));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // The button is also the context object, so the connection and the callback it holds end with
    // the button.
    QObject::connect(b, &QToolButton::clicked, b, [run = std::move(run)] { run(); });
    return b;
}

// An icon and a text in one colour. The widget is created without a parent and gets one when the
// caller adds it to a layout.
QWidget* persCardLine(const char* icon, const QString& text, const QString& colour, const char* name) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(14));
    i->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    h->addWidget(i);
    auto* t = new ElidedLabel(text);
    t->setObjectName(name);
    t->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colour));
    // The stretch gives the text all the width the icon leaves, and the label shortens what does
    // not fit.
    h->addWidget(t, 1);
    return w;
}

}  // namespace

PersonnelCard::PersonnelCard(const Personnel& personnel, int position, Actions actions, QWidget* parent)
    : QWidget(parent), personnel_(personnel) {
    setObjectName(QStringLiteral("personnelCard"));
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto* haut = new QHBoxLayout;
    // A size of 28 is half the side, so the square avatar measures 56 pixels.
    haut->addWidget(new PersonnelAvatar(personnel_, {.size = 28, .square = true}), 0, Qt::AlignTop);
    haut->addStretch();
    // The view button is there for any member, so onView has to be set. Edit and delete are
    // optional: an empty callback leaves its button out, which is how a caller withholds the
    // action.
    haut->addWidget(persCardButton("cardView", "visibility", palette::bleu, QStringLiteral("Voir le profil"),
                                   actions.onView, contenu), 0, Qt::AlignTop);
    if (actions.onEdit)
        haut->addWidget(persCardButton("cardEdit", "edit", palette::accent, QStringLiteral("Modifier"), actions.onEdit,
                                       contenu), 0, Qt::AlignTop);
    if (actions.onDelete)
        haut->addWidget(persCardButton("cardDelete", "delete", palette::rouge, QStringLiteral("Supprimer"),
                                       actions.onDelete, contenu), 0, Qt::AlignTop);
    v->addLayout(haut);

    auto* ligneNom = new QHBoxLayout;
    // The position is shown as given, with no offset: 1 reads "#1".
    auto* numero = new QLabel(QStringLiteral("#") + QString::number(position));
    numero->setObjectName(QStringLiteral("cardPosition"));
    numero->setStyleSheet(QStringLiteral("background: #F0F0F0; color: %1; border-radius: 4px; padding: 1px 6px;"
                                         " font-size: 11px;")
                              .arg(personnelCss(palette::gris)));
    ligneNom->addWidget(numero);
    // Long names and e-mails are cut with an ellipsis, whole in the tooltip.
    auto* nom = new ElidedLabel(QString::fromStdString(personnel_.fullName()));
    nom->setObjectName(QStringLiteral("cardName"));
    nom->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    ligneNom->addWidget(nom, 1);
    v->addLayout(ligneNom);

    // The status text is both the label and the key to the colour.
    auto* badge = new LumoBadge(QString::fromStdString(personnel_.statut),
                                {.color = personnelStatusColor(personnel_.statut)});
    badge->setObjectName(QStringLiteral("cardStatus"));
    // Left alignment keeps the badge at its own width; without it the layout would stretch it
    // across the card.
    v->addWidget(badge, 0, Qt::AlignLeft);
    v->addWidget(persCardLine("work", QString::fromStdString(personnel_.poste), personnelCss(palette::accent), "cardPoste"));
    v->addWidget(persCardLine("email", QString::fromStdString(personnel_.email), personnelCss(palette::texte), "cardEmail"));
    // Only the phone line depends on its value. The post and e-mail lines are added even when
    // empty, so their rows keep their place from card to card.
    if (!personnel_.telephone.empty())
        v->addWidget(persCardLine("phone", QString::fromStdString(personnel_.telephone), personnelCss(palette::texte),
                                  "cardPhone"));
    // Takes up spare height, so the content stays at the top when the card is made taller than it
    // needs.
    v->addStretch();

    // The content was built without a parent and is handed over here, once complete; the outer
    // layout then lets the card fill this widget.
    auto* card = new LumoCard(contenu, {.padding = QMargins(20, 20, 20, 20)});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
}

}  // namespace tavrin::personnel
