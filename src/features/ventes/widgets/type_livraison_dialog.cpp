/*
 * Asks for the type of a new order in a popup and gives back the index of the chosen type. choisir
 * builds the dialog on the stack, centres it over the parent's window and blocks in a nested event
 * loop until it closes. The constructor lays out the whole card: a header, a note when the cart
 * has lines, one button per type and "Annuler". A row's click stores its index in choix_ and
 * accepts; a rejected dialog yields nothing. types_ keeps the caller's order, so the index also
 * fits the caller's vector.
 */
#include "features/ventes/widgets/type_livraison_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/ventes/widgets/counter_dialog_support.h"
#include "core/widgets/rounded_window.h"

namespace tavrin::ventes {

namespace c = counter_colors;

namespace {

// Written as 0xAARRGGBB. The leading FF matters because QColor::fromRgba reads the alpha: with 00
// there the row icons would be invisible.
constexpr QRgb kBleu = 0xFF006699;
constexpr QRgb kVert = 0xFF0F7B0F;

// The pictogram of an order type; unknown names show a list.
const char* iconeType(const std::optional<std::string>& icone) {
    // An empty optional compares unequal to any text, so a type without an icon falls through to
    // "list" without a separate test.
    if (icone == "store") return "storefront";
    if (icone == "shopping_bag") return "shopping_bag";
    if (icone == "local_shipping") return "local_shipping";
    return "list";
}

}  // namespace

// types is moved into types_ before the body runs, so the body must read types_; the parameter no
// longer holds the rows.
TypeLivraisonDialog::TypeLivraisonDialog(std::size_t lignesPanier, std::vector<parametres::TypeCommandeConfig> types,
                                         QWidget* parent)
    : QDialog(parent), types_(std::move(types)) {
    setObjectName("typeLivraisonDialog");
    // A popup: a tap outside closes it with nothing.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFixedWidth(380);
    // The same 20 px radius as the card's border, with no margin around the card, so the cut
    // follows the drawn edge. Change the two together.
    roundWindowCorners(this, 20);

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* carte = new QFrame(this);
    carte->setObjectName("carte");
    // The #carte selector keeps the border on this frame alone. A plain QFrame rule would also
    // reach the labels inside, since QLabel derives from QFrame.
    carte->setStyleSheet(QStringLiteral("QFrame#carte { background: white; border-radius: 20px; border: 1px solid %1; }")
                             .arg(cssColor(c::border)));
    racine->addWidget(carte);
    auto* col = new QVBoxLayout(carte);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(10);

    auto* tete = new QFrame(carte);
    tete->setObjectName("tete");
    // The header repeats the card's radius on its top corners; square ones would paint blue over
    // the card's rounded edge.
    tete->setStyleSheet(QStringLiteral("QFrame#tete { background: %1; border-top-left-radius: 20px; "
                                       "border-top-right-radius: 20px; }")
                            .arg(cssColor(kBleu)));
    auto* th = new QHBoxLayout(tete);
    th->setContentsMargins(20, 16, 20, 16);
    auto* pictogramme = counterLabel(iconHtml("add_shopping_cart", 26), 26, 0xFFFFFFFF);
    pictogramme->setFixedSize(44, 44);
    pictogramme->setAlignment(Qt::AlignCenter);
    pictogramme->setStyleSheet("background: rgba(255,255,255,0.2); border-radius: 10px; color: white;");
    th->addWidget(pictogramme);
    auto* titres = new QVBoxLayout;
    titres->setSpacing(2);
    titres->addWidget(counterLabel("Nouvelle commande", 18, 0xFFFFFFFF, true));
    titres->addWidget(counterLabel("Choisissez le type", 12, 0xE6FFFFFF));
    th->addLayout(titres, 1);
    col->addWidget(tete);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 4, 16, 0);
    corps->setSpacing(8);
    if (lignesPanier > 0) {
        auto* note = new QLabel(iconHtml("shopping_cart", 16) + "&nbsp; " + QString::number(lignesPanier) +
                                    " article(s) du panier seront ajoutés",
                                carte);
        note->setObjectName("notePanier");
        note->setStyleSheet(QStringLiteral("QLabel { background: #E8F5E8; color: %1; border-radius: 8px; padding: 8px 10px; "
                                           "font-weight: bold; }")
                                .arg(cssColor(kVert)));
        corps->addWidget(note);
    }
    // With no types the loop adds nothing and "Annuler" is the only button.
    for (std::size_t i = 0; i < types_.size(); ++i) {
        const auto& t = types_[i];
        auto* ligne = new QPushButton(QString::fromStdString(t.libelle), carte);
        // The name comes from the type's id, not its label: id "surPlace" gives "type_surPlace",
        // whatever text the row shows.
        ligne->setObjectName(QString::fromStdString("type_" + t.id));
        ligne->setCursor(Qt::PointingHandCursor);
        // Auto-default lets Enter press the row that has the focus; the first row is also the
        // dialog's default button.
        ligne->setAutoDefault(true);
        ligne->setDefault(i == 0);
        ligne->setMinimumHeight(52);
        ligne->setIcon(AppTheme::icon(iconeType(t.icone), QColor::fromRgba(kBleu), 22));
        ligne->setIconSize(QSize(22, 22));
        ligne->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 14px; background: %1; color: %2; "
                                            "border: 1px solid %3; border-radius: 12px; font-size: 14px; font-weight: bold; }"
                                            "QPushButton:hover, QPushButton:focus { border: 2px solid %4; }")
                                 .arg(cssColor(c::panel), cssColor(c::ink), cssColor(c::border), cssColor(kBleu)));
        auto* lh = new QHBoxLayout(ligne);
        lh->setContentsMargins(0, 0, 12, 0);
        lh->addStretch();
        auto* chevron = counterLabel(iconHtml("chevron_right", 20), 20, c::muted);
        // The mouse passes through the chevron, so a press on it lands on the row's button.
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        lh->addWidget(chevron);
        // i is captured by value, as the loop variable is gone when the click comes. choix_ is set
        // before accept() so that it is in place once exec() returns.
        connect(ligne, &QPushButton::clicked, this, [this, i] {
            choix_ = i;
            accept();
        });
        corps->addWidget(ligne);
    }
    col->addLayout(corps);

    auto* annuler = new QPushButton("Annuler", carte);
    annuler->setObjectName("annuler");
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps "Annuler" from
    // taking Enter over from the rows.
    annuler->setAutoDefault(false);
    annuler->setFlat(true);
    annuler->setCursor(Qt::PointingHandCursor);
    annuler->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 14px; "
                                           "font-weight: bold; } QPushButton:hover { text-decoration: underline; }")
                               .arg(cssColor(kBleu)));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    col->addWidget(annuler, 0, Qt::AlignHCenter);
}

std::optional<std::size_t> TypeLivraisonDialog::choisir(QWidget* parent, std::size_t lignesPanier,
                                                        const std::vector<parametres::TypeCommandeConfig>& types) {
    TypeLivraisonDialog d(lignesPanier, types, parent);
    // The size must be settled before the centring below reads width() and height().
    d.adjustSize();
    if (parent) {
        // Takes the whole window, even when parent is a widget deep inside it. A window at (0, 0)
        // of 1024 x 700 has its centre at (511, 349); a popup of 380 x 300 then goes to (321,
        // 199). Without a parent the dialog is not moved here.
        const QRect zone = parent->window()->geometry();
        d.move(zone.center() - QPoint(d.width() / 2, d.height() / 2));
    }
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.choix();
}

}  // namespace tavrin::ventes
