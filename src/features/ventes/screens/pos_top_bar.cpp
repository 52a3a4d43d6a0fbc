/*
 * Draws the counter's top band by throwing away its whole content and building it again from each
 * set of inputs. The constructor does a first build with empty inputs, then each call of setInputs
 * decides from the session and the rights which controls exist at all; none is kept hidden or
 * disabled. Clicks go out through the actions in a_, and a missing action makes the click do
 * nothing. Object names serve both the style sheet and lookups with findChild, so two live
 * controls must not share one.
 */
#include "features/ventes/screens/pos_top_bar.h"

#include "platform/text.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"

namespace tavrin::ventes::pos {

namespace {

// The machine has no colour-emoji font: pictograms come from the icon font.
QIcon pictogramme(const char* nom, QColor couleur = Qt::white, int taille = 18) {
    return AppTheme::icon(nom, couleur, taille);
}

// Common look of the cash open and close buttons; the caller connects the click. The colour given
// fills both places of %1, so hovering keeps the background and adds only a border.
QPushButton* bouton(const QString& texte, const char* icone, const char* nom, const QString& fond, QWidget* parent) {
    auto* b = new QPushButton(texte, parent);
    b->setIcon(pictogramme(icone));
    b->setObjectName(nom);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    b->setStyleSheet(QString("QPushButton{background:%1;color:white;border-radius:8px;padding:0 12px;font-weight:bold;}"
                             "QPushButton:hover{background:%1;border:1px solid white;}")
                         .arg(fond));
    return b;
}

}  // namespace

PosTopBar::PosTopBar(Actions actions, QWidget* parent) : QWidget(parent), a_(std::move(actions)) {
    setObjectName("posTopBar");
    setFixedHeight(58);
    // A subclass of QWidget doesn't paint a style sheet background without this attribute: the
    // white text would lose its blue band.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#posTopBar{background:#006699;} #posTopBar QLabel{color:white;}");
    h_ = new QHBoxLayout(this);
    h_->setContentsMargins(12, 6, 12, 6);
    // The band is complete before the counter gives anything: title, no buttons, and "?" for the
    // user. h_ has to be set by then, since setInputs empties it first.
    setInputs({});
}

QString PosTopBar::initiales(const QString& nom) {
    const QString t = nom.trimmed();
    if (t.isEmpty()) return "?";
    QString out;
    const auto parts = t.split(' ');
    // Looks at the first two pieces, not the first two non-empty ones: "a  b" splits into "a", ""
    // and "b", and gives "A".
    for (int i = 0; i < parts.size() && i < 2; ++i)
        if (!parts[i].isEmpty()) out += parts[i].left(1).toUpper();
    return out;
}

void PosTopBar::setInputs(const Inputs& in) {
    // takeAt hands over the layout item but not its widget, which still belongs to the bar. So the
    // two are released apart: the widget later, the item at once. Stretches have no widget and
    // only the item goes.
    while (auto* item = h_->takeAt(0)) {
        if (auto* w = item->widget()) {
            // Rebuilt from an action of one of these controls: deleted later,
            // and nameless meanwhile so that nothing finds the old control.
            w->hide();
            w->setObjectName(QString());
            // Labels inside the title and the user chip have names too, and findChild searches the
            // whole tree: clearing only the outer name would let a search return the old label
            // until the deferred deletion.
            for (auto* child : w->findChildren<QObject*>()) child->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
    auto* titre = new QWidget(this);
    auto* tv = new QVBoxLayout(titre);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(0);
    auto* ligneTitre = new QHBoxLayout;
    ligneTitre->setSpacing(8);
    auto* icone = new QLabel(titre);
    icone->setPixmap(pictogramme("point_of_sale", Qt::white, 22).pixmap(22, 22));
    ligneTitre->addWidget(icone);
    auto* nom = new QLabel("Point de Vente", titre);
    QFont f = nom->font();
    f.setBold(true);
    f.setPixelSize(16);
    nom->setFont(f);
    ligneTitre->addWidget(nom);
    ligneTitre->addStretch();
    tv->addLayout(ligneTitre);
    if (!in.pointDeVente.isEmpty()) {
        // The label reads its text as HTML for the coloured dot, so the name is escaped: "A<B"
        // would otherwise be taken for markup.
        auto* pdv = new QLabel("<span style='color:#4ADE80'>●</span> " + in.pointDeVente.toHtmlEscaped(), titre);
        pdv->setObjectName("pointDeVente");
        tv->addWidget(pdv);
    }
    // The title gives way first when the counter is narrow.
    titre->setMinimumWidth(40);
    h_->addWidget(titre);
    // Takes up the free width, which pushes everything added after it to the right edge.
    h_->addStretch();

    // No session and a session in any other status count alike: both are treated as a closed cash
    // desk below.
    const bool ouverte = in.session && in.session->statut == StatutCaisse::ouverte;
    if (in.boutonCommandes) {
        auto* b = new QPushButton(in.libelleCommandes, this);
        b->setObjectName("boutonCommandes");
        b->setIcon(pictogramme("shopping_bag", in.panneauCommandes ? QColor("#006699") : QColor(Qt::white)));
        b->setCursor(Qt::PointingHandCursor);
        b->setCheckable(true);
        // A click flips the checked mark by itself, but icon and colours follow panneauCommandes.
        // They agree again once the counter calls setInputs with the new value.
        b->setChecked(in.panneauCommandes);
        b->setStyleSheet(in.panneauCommandes
                             ? "QPushButton{background:white;color:#006699;border-radius:8px;padding:6px 12px;}"
                             : "QPushButton{background:rgba(255,255,255,40);color:white;border:1px solid "
                               "rgba(255,255,255,90);border-radius:8px;padding:6px 12px;}");
        connect(b, &QPushButton::clicked, this, [this] {
            if (a_.basculerCommandes) a_.basculerCommandes();
        });
        h_->addWidget(b);
    }
    if (ouverte && in.consulterCaisse) {
        auto* chip = new QPushButton(this);
        chip->setObjectName("sessionChip");
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIcon(pictogramme("receipt_long"));
        // Two lines: the reference, then the number of sales and their total with tax, as in "0
        // vente · 0 FCFA" for a session just opened.
        chip->setText(QString("%1\n%2 · %3  ›")
                          .arg(QString::fromStdString(in.session->reference))
                          .arg(QString::fromStdString(text::countNoun(in.session->nombreVentes, "vente")))
                          .arg(QString::fromStdString(AppConstants::formatCurrency(in.session->totalVentesTTC))));
        chip->setStyleSheet("QPushButton{background:rgba(255,255,255,40);color:white;border-radius:8px;"
                            "padding:2px 10px;text-align:left;}");
        connect(chip, &QPushButton::clicked, this, [this] {
            if (a_.session) a_.session();
        });
        h_->addWidget(chip);
    }
    auto bIcone = [&](const char* icone, const QString& tip, const char* nomObjet, const std::function<void()>& fn) {
        auto* b = new QToolButton(this);
        b->setObjectName(nomObjet);
        b->setIcon(pictogramme(icone, Qt::white, 22));
        b->setIconSize(QSize(22, 22));
        b->setAutoRaise(true);
        b->setToolTip(tip);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet("QToolButton{background:transparent;border:none;border-radius:6px;padding:6px;}"
                         "QToolButton:hover{background:rgba(255,255,255,40);}");
        // The action is captured by copy: fn is a reference parameter and the helper itself lives
        // only as long as setInputs, while the click comes later.
        connect(b, &QToolButton::clicked, this, [fn] {
            if (fn) fn();
        });
        h_->addWidget(b);
    };
    if (in.historique) bIcone("history", "Historique", "historique", a_.historique);
    if (in.toutesCommandes) bIcone("assignment", "Toutes les commandes", "toutesCommandes", a_.toutesCommandes);
    // One cash button at most. An open session without the right to close also fails the second
    // test, so it shows none rather than the opening button.
    if (ouverte && in.fermerCaisse) {
        auto* b = bouton("Caisse Ouverte", "lock", "caisseOuverte", "#0F7B0F", this);
        connect(b, &QPushButton::clicked, this, [this] {
            if (a_.fermerCaisse) a_.fermerCaisse();
        });
        h_->addWidget(b);
    } else if (!ouverte && in.ouvrirCaisse) {
        auto* b = bouton("Caisse Fermée", "lock_open", "caisseFermee", "#E4572E", this);
        connect(b, &QPushButton::clicked, this, [this] {
            if (a_.ouvrirCaisse) a_.ouvrirCaisse();
        });
        h_->addWidget(b);
    }
    auto* user = new QWidget(this);
    user->setObjectName("userChip");
    auto* uh = new QHBoxLayout(user);
    uh->setContentsMargins(6, 0, 0, 0);
    auto* disque = new QLabel(initiales(in.nomUtilisateur), user);
    disque->setObjectName("initiales");
    disque->setAlignment(Qt::AlignCenter);
    disque->setFixedSize(28, 28);
    disque->setStyleSheet("background:white;color:#006699;border-radius:14px;font-weight:bold;");
    uh->addWidget(disque);
    auto* n = new QLabel(user);
    n->setObjectName("nomUtilisateur");
    // A long name is cut with its whole text in the tooltip.
    const QString affiche = n->fontMetrics().elidedText(in.nomUtilisateur, Qt::ElideRight, 140);
    n->setText(affiche);
    // The tooltip is set only when the text was really cut at 140 pixels; a name that fits gets
    // none.
    n->setToolTip(affiche == in.nomUtilisateur ? QString() : in.nomUtilisateur);
    uh->addWidget(n);
    h_->addWidget(user);
}

}  // namespace tavrin::ventes::pos
