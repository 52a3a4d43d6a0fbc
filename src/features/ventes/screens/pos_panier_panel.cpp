/*
 * Builds the cart column once, then redraws it from a sale each time setVente runs. Tiles, VAT
 * rows, totals and button states come from that call's arguments, while user edits leave through
 * the callbacks in a_, so a new quantity or total appears only when the owner calls setVente
 * again. The two global discount fields are the exception: they convert into each other on the
 * spot, using the subtotal that the last setVente stored in sousTotal_. Replaced widgets are
 * hidden at once but destroyed later, because a redraw may start from a signal of the very tile it
 * removes.
 */
#include "features/ventes/screens/pos_panier_panel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/currency/montant.h"
#include "core/theme/app_theme.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/screens/pos_dialogs.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::ventes::pos {

namespace {
QString posMontant(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }
QLabel* posLabel(const QString& t, QWidget* p, int px = 13, bool gras = false) {
    auto* l = new QLabel(t, p);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(gras);
    l->setFont(f);
    return l;
}
}  // namespace

double PosPanierPanel::lireRemise(const QString& text) {
    // The discount follows the text as typed; the field says why one is refused.
    return readTypedNumber(text.toStdString(), NumberField::percent()).value.value_or(0);
}

QString PosPanierPanel::remiseLigneTexte(double remise) {
    return remise > 0 ? "-" + QString::number(remise, 'f', 1) + "%" : QStringLiteral("0%");
}

QString PosPanierPanel::formatQty(double q) { return QString::fromStdString(posQuantiteTexte(q)); }

QString PosPanierPanel::libelleTva(double taux) {
    // A whole rate equals its own floor and prints as an integer, 18.0 as "18"; 19.25 does not, so
    // its decimals are kept and the point becomes a comma.
    QString t = taux == std::floor(taux) ? QString::number(static_cast<long long>(taux))
                                         : QString::fromStdString(formatDouble(taux)).replace('.', ',');
    return "TVA " + t + "%";
}

// Creates the permanent widgets and their connections; setVente later replaces only the line tiles
// and the rows in totauxBox_. Until its first call sousTotal_ is 0, so a typed discount amount
// converts to 0 %.
PosPanierPanel::PosPanierPanel(Actions actions, QWidget* parent) : QWidget(parent), a_(std::move(actions)) {
    setObjectName("panierPanel");
    setAutoFillBackground(true);
    // Compact fields and a text "Vider", so the cart shows as many lines as
    // its height allows.
    setStyleSheet(QStringLiteral(
        "#panierPanel QLineEdit { padding: 4px 6px; border-radius: 6px; }\n"
        "#panierPanel QLineEdit:focus { padding: 3px 5px; }\n"
        "#panierPanel QPushButton#vider { background: transparent; color: #D13438; padding: 6px 10px; }\n"));
    auto* v = new QVBoxLayout(this);
    auto* tete = new QHBoxLayout;
    tete->addWidget(posLabel("Articles", this, 16, true));
    badge_ = posLabel("0", this, 12, true);
    badge_->setObjectName("badgeArticles");
    tete->addWidget(badge_);
    tagCommande_ = posLabel("", this, 11, true);
    tagCommande_->setObjectName("tagCommande");
    tagCommande_->setStyleSheet("QLabel{background:#E6F0F5;color:#006699;border-radius:6px;padding:2px 6px;}");
    tagCommande_->hide();
    tete->addWidget(tagCommande_);
    tete->addStretch();
    vider_ = new QPushButton("Vider", this);
    vider_->setObjectName("vider");
    vider_->setFlat(true);
    connect(vider_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws std::bad_function_call, so this button and those
        // of the pay area test their action first, and a panel built without some actions still
        // works.
        if (a_.vider) a_.vider();
    });
    tete->addWidget(vider_);
    v->addLayout(tete);

    auto* zone = new QScrollArea(this);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    lignesBox_ = new QWidget(zone);
    lignesLayout_ = new QVBoxLayout(lignesBox_);
    lignesLayout_->setContentsMargins(0, 0, 0, 0);
    vide_ = posLabel("Panier vide\nAjoutez des articles", lignesBox_, 14);
    vide_->setObjectName("panierVide");
    vide_->setAlignment(Qt::AlignCenter);
    // The placeholder stays at index 0 and the stretch stays last. setVente relies on this order
    // to find the tiles between them, so a widget added to this layout must come with a change to
    // its indices.
    lignesLayout_->addWidget(vide_);
    lignesLayout_->addStretch();
    zone->setWidget(lignesBox_);
    // The stretch factor gives spare height to the scrolling lines, so a long cart scrolls while
    // the totals and the pay buttons stay in view.
    v->addWidget(zone, 1);

    remiseRow_ = new QWidget(this);
    auto* r = new QHBoxLayout(remiseRow_);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(posLabel("Remise", remiseRow_));
    remisePct_ = new NumberField(NumberField::percent(), remiseRow_);
    remisePct_->setObjectName("remisePct");
    remisePct_->setPlaceholderText("0");
    remisePct_->setMaximumWidth(70);
    r->addWidget(remisePct_);
    r->addWidget(posLabel("%", remiseRow_));
    r->addWidget(posLabel("/", remiseRow_));
    remiseMontant_ = new NumberField(NumberField::money(), remiseRow_);
    remiseMontant_->setObjectName("remiseMontant");
    remiseMontant_->setPlaceholderText("0");
    remiseMontant_->setMaximumWidth(100);
    r->addWidget(remiseMontant_);
    r->addWidget(posLabel(QString::fromStdString(AppConstants::currencySymbol), remiseRow_));
    r->addStretch();
    v->addWidget(remiseRow_);
    // A figure the field refuses ("150" %) is no discount of 0: the one
    // applied stands, and the field says why, until the text reads again.
    connect(remisePct_, &QLineEdit::textEdited, this, [this](const QString&) {
        if (!remisePct_->check()) return;
        const double p = remisePct_->valueOr(0);
        if (a_.remiseGlobale) a_.remiseGlobale(p);
        // miroir_ is true while one discount field writes the other. A handler entered during that
        // time stops here instead of writing back over the field being typed in.
        if (miroir_) return;
        miroir_ = true;
        // On a subtotal of 7,950, 15 % is 1,192.5, shown as 1,193 after rounding. A result of 0 is
        // passed as no value rather than as the figure 0.
        const double m = Montant::arrondi(sousTotal_ * std::clamp(p, 0.0, 100.0) / 100).valeur();
        remiseMontant_->setValue(m > 0 ? std::optional(m) : std::nullopt);
        miroir_ = false;
    });
    connect(remiseMontant_, &QLineEdit::textEdited, this, [this](const QString&) {
        if (!remiseMontant_->check()) return;
        const double m = remiseMontant_->valueOr(0);
        // The owner receives a percentage even when an amount is typed: 795 on 7,950 sends 10. An
        // amount above the subtotal is held at 100 %, and a zero subtotal gives 0 instead of a
        // division by zero.
        const double p = sousTotal_ > 0 ? std::clamp(m / sousTotal_ * 100, 0.0, 100.0) : 0;
        if (a_.remiseGlobale) a_.remiseGlobale(p);
        if (miroir_) return;
        miroir_ = true;
        // The rounding touches the displayed figure alone. Typing 1,000 on 7,950 sends 12.578… %
        // through the action and shows 12.6, so the amount typed is not altered by the one-decimal
        // display.
        remisePct_->setValue(p > 0 ? std::optional(roundDecimals(p, 1)) : std::nullopt);
        miroir_ = false;
    });

    totauxBox_ = new QWidget(this);
    totaux_ = new QVBoxLayout(totauxBox_);
    totaux_->setContentsMargins(0, 0, 0, 0);
    v->addWidget(totauxBox_);
    auto* ligneTotal = new QHBoxLayout;
    ligneTotal->addWidget(posLabel("Total TTC", this, 16, true));
    ligneTotal->addStretch();
    total_ = posLabel(posMontant(0), this, 20, true);
    total_->setObjectName("totalTTC");
    ligneTotal->addWidget(total_);
    v->addLayout(ligneTotal);

    tiersBox_ = new QFrame(this);
    tiersBox_->setObjectName("tiersPayantBox");
    tiersBox_->setFrameShape(QFrame::StyledPanel);
    auto* t = new QVBoxLayout(tiersBox_);
    tiersNom_ = posLabel("", tiersBox_, 13, true);
    tiersPart_ = posLabel("", tiersBox_);
    tiersPart_->setObjectName("partTiers");
    netClient_ = posLabel("", tiersBox_);
    netClient_->setObjectName("netClient");
    t->addWidget(tiersNom_);
    t->addWidget(tiersPart_);
    t->addWidget(netClient_);
    v->addWidget(tiersBox_);
    // Hidden until setVente finds a payer's share to show.
    tiersBox_->hide();

    // The pay area: every button goes back through the counter's actions.
    payer_ = new QPushButton("Encaisser", this);
    payer_->setObjectName("encaisser");
    payer_->setMinimumHeight(44);
    payer_->setStyleSheet("QPushButton{background:#0F7B0F;color:white;font-weight:bold;border-radius:8px;}"
                          "QPushButton:disabled{background:#9E9E9E;}");
    connect(payer_, &QPushButton::clicked, this, [this] {
        if (a_.payer) a_.payer();
    });
    v->addWidget(payer_);
    creerCommande_ = new QPushButton("Créer une commande", this);
    creerCommande_->setObjectName("creerCommande");
    creerCommande_->setMinimumHeight(44);
    creerCommande_->setStyleSheet("QPushButton{background:#006699;color:white;font-weight:bold;border-radius:8px;}"
                                  "QPushButton:disabled{background:#9E9E9E;}");
    connect(creerCommande_, &QPushButton::clicked, this, [this] {
        if (a_.commande) a_.commande();
    });
    creerCommande_->hide();
    v->addWidget(creerCommande_);
    auto* barre = new QHBoxLayout;
    acompte_ = new QPushButton("Acompte", this);
    acompte_->setObjectName("acompte");
    connect(acompte_, &QPushButton::clicked, this, [this] {
        if (a_.acompte) a_.acompte();
    });
    commande_ = new QPushButton("Commande", this);
    commande_->setObjectName("nouvelleCommande");
    // Runs the same action as creerCommande_; the visibility rules at the end of setVente keep the
    // two from showing together.
    connect(commande_, &QPushButton::clicked, this, [this] {
        if (a_.commande) a_.commande();
    });
    sauverCommande_ = new QPushButton("Sauvegarder la commande", this);
    sauverCommande_->setObjectName("sauverCommande");
    connect(sauverCommande_, &QPushButton::clicked, this, [this] {
        if (a_.sauverCommande) a_.sauverCommande();
    });
    barre->addWidget(acompte_);
    barre->addWidget(commande_);
    barre->addWidget(sauverCommande_);
    v->addLayout(barre);
    // A message (a closed till, a refused article) must never hide the way to pay.
    for (QPushButton* b : {payer_, creerCommande_, acompte_, commande_, sauverCommande_})
        b->setProperty("keepClearOfMessages", true);
    setMinimumWidth(260);
}

void PosPanierPanel::detacher() {
    // findChildren descends through the whole tree, so it also reaches replaced tiles still
    // awaiting deletion. It can cut the lambdas because each connect in this class passes this as
    // its context object; a connection made without it would survive this call. A later setVente
    // would create tiles that are connected again.
    for (QObject* o : findChildren<QObject*>()) QObject::disconnect(o, nullptr, this, nullptr);
}

// Builds one line's tile, parented to lignesBox_. maximum is the stock limit for the + button,
// infinity when none is known. The tile calls a_.quantite, a_.supprimer and a_.remiseLigne without
// testing them, so whoever grants the matching right in Droits must also supply the action.
QWidget* PosPanierPanel::ligneTile(const LigneVente& l, double maximum, const Droits& d) {
    auto* w = new QFrame(lignesBox_);
    w->setObjectName(QString::fromStdString("ligne_" + l.id));
    w->setFrameShape(QFrame::NoFrame);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(4, 4, 4, 4);
    auto* gauche = new QVBoxLayout;
    auto* nom = posLabel(QString::fromStdString(l.articleNom), w, 13, true);
    nom->setWordWrap(true);
    gauche->addWidget(nom);
    QString pu = posMontant(l.prixUnitaireHT) + " TTC";
    if (l.emplacementNom) pu += "  · " + QString::fromStdString(*l.emplacementNom);
    gauche->addWidget(posLabel(pu, w, 11));
    h->addLayout(gauche, 1);
    auto* droite = new QVBoxLayout;
    auto* r1 = new QHBoxLayout;
    // The handlers capture these copies because l refers to the caller's sale, which may have
    // changed or gone by the time a button is clicked. q therefore remains the quantity the tile
    // was drawn with.
    const std::string id = l.id;
    const double q = l.quantite;
    if (d.quantite) {
        auto* moins = new QToolButton(w);
        moins->setObjectName("moins");
        moins->setText("−");
        // No lower limit is applied here: on a quantity of 1 the action receives 0, and on 0.5 it
        // receives -0.5.
        connect(moins, &QToolButton::clicked, this, [this, id, q] { a_.quantite(id, q - 1); });
        r1->addWidget(moins);
    }
    auto* qte = new NumberField(NumberField::quantity(), w);
    qte->setText(formatQty(l.quantite));
    qte->setObjectName("quantite");
    qte->setMaximumWidth(54);
    qte->setAlignment(Qt::AlignCenter);
    qte->setReadOnly(!d.quantite);
    // editingFinished comes on Enter but also when the field merely loses focus, so an unchanged
    // quantity must not count as an edit. With q at 2, typing 3 sends 3, while an empty text or 0
    // sends nothing and puts 2 back.
    connect(qte, &QLineEdit::editingFinished, this, [this, qte, id, q] {
        if (qte->isReadOnly()) return;
        const auto v = qte->value();
        if (v && *v > 0 && *v != q) {
            a_.quantite(id, *v);
        } else if (!v || *v <= 0) {
            qte->setText(formatQty(q));
        }
    });
    r1->addWidget(qte);
    // A line that already holds its maximum gets no + button: 3 in the cart with a limit of 3
    // leaves it out. Infinity keeps it present at any finite quantity.
    if (d.quantite && maximum > l.quantite) {
        auto* plus = new QToolButton(w);
        plus->setObjectName("plus");
        plus->setText("+");
        connect(plus, &QToolButton::clicked, this, [this, id, q] { a_.quantite(id, q + 1); });
        r1->addWidget(plus);
    }
    if (d.supprimer) {
        auto* sup = new QToolButton(w);
        sup->setObjectName("supprimer");
        sup->setText("✕");
        connect(sup, &QToolButton::clicked, this, [this, id] { a_.supprimer(id); });
        r1->addWidget(sup);
    }
    droite->addLayout(r1);
    auto* r2 = new QHBoxLayout;
    if (d.remiseLigne) {
        // The line's discount reads as a tag ("0%" or "-12.3%"); a tap on it
        // opens the field, which closes again once its value is validated.
        auto* tag = new QPushButton(remiseLigneTexte(l.remise), w);
        tag->setObjectName("remiseLigneTag");
        tag->setFlat(true);
        tag->setCursor(Qt::PointingHandCursor);
        tag->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:2px 6px;font-weight:bold;color:%1;}")
                               .arg(QColor(l.remise > 0 ? AppTheme::warning : AppTheme::mutedText).name()));
        auto* editeur = new QWidget(w);
        editeur->setObjectName("remiseLigneEditeur");
        auto* e = new QHBoxLayout(editeur);
        e->setContentsMargins(0, 0, 0, 0);
        e->setSpacing(2);
        auto* remise = new NumberField(NumberField::percent(), editeur);
        if (l.remise > 0) remise->setValue(l.remise);
        remise->setObjectName("remiseLigne");
        remise->setPlaceholderText("0");
        remise->setMaximumWidth(60);
        e->addWidget(remise);
        e->addWidget(posLabel("%", editeur));
        // Tag and editor share one place in the row and take turns: the click handler shows the
        // editor, and the end of the edit brings the tag back.
        editeur->hide();
        connect(tag, &QPushButton::clicked, this, [tag, editeur, remise] {
            tag->hide();
            editeur->show();
            // The field takes the focus once the tile has been redrawn.
            QTimer::singleShot(0, remise, [remise] {
                remise->setFocus(Qt::OtherFocusReason);
                remise->selectAll();
            });
        });
        const double avant = l.remise;
        connect(remise, &QLineEdit::editingFinished, this, [this, remise, tag, editeur, id, avant] {
            // Hiding the editor takes the focus from its field, which can signal editingFinished a
            // second time; a closed editor ignores that signal.
            if (!editeur->isVisible()) return;
            // Empty text counts as 0, so clearing a discount of 5 closes the editor on "0%" and
            // sends 0.
            const double v = lireRemise(remise->text());
            remise->setValue(v > 0 ? std::optional(v) : std::nullopt);
            editeur->hide();
            tag->setText(remiseLigneTexte(v));
            tag->show();
            // The tile is put back in order before the action runs, since the action may lead to a
            // redraw that replaces it. Opening the editor and leaving the value as it was sends
            // nothing.
            if (v != avant) a_.remiseLigne(id, v);
        });
        r2->addWidget(tag);
        r2->addWidget(editeur);
    }
    auto* montant = posLabel(posMontant(l.montantHT()), w, 13, true);
    montant->setObjectName("montantLigne");
    r2->addWidget(montant);
    droite->addLayout(r2);
    h->addLayout(droite);
    return w;
}

// Redraws everything that depends on the sale, and can be called again after any change. Without a
// sale, the figures follow the same path as for an empty one. The discount fields are not refilled
// from the sale, so a redraw caused by a keystroke leaves the cashier's text and cursor alone.
void PosPanierPanel::setVente(const std::optional<Vente>& vente, const std::optional<std::string>& tiersNom,
                              std::optional<double> partTiers, const StockMap& stock,
                              const std::map<std::string, std::int64_t>& stocksVirtuels, const Droits& d) {
    // Rebuilding the tiles loses a quantity being typed; keep the one with the focus in place.
    while (lignesLayout_->count() > 2) {
        auto* item = lignesLayout_->takeAt(1);
        if (auto* vieux = item->widget()) {
            vieux->hide();
            // The call may come from a click inside this tile, and deleting it at once would
            // destroy the sender while its signal is still running. It is hidden first because
            // deletion waits for the event loop. takeAt hands over the layout item, which is
            // deleted separately.
            vieux->deleteLater();
        }
        delete item;
    }
    const bool aLignes = vente && !vente->lignes.empty();
    // Only the passage from a filled cart to an empty one clears the fields, so one sale's
    // discount text does not linger into the next. clear() does not emit textEdited, so no
    // discount is sent to the owner.
    if (avaitLignes_ && !aLignes) {
        remisePct_->clear();
        remiseMontant_->clear();
    }
    avaitLignes_ = aLignes;
    vide_->setVisible(!aLignes);
    vider_->setVisible(aLignes && d.vider);
    remiseRow_->setVisible(d.remiseGlobale);
    double nb = 0;
    // Index 0 belongs to the placeholder; counting up from 1 keeps the tiles in the sale's order
    // and ahead of the stretch.
    int pos = 1;
    if (vente) {
        for (const auto& l : vente->lignes) {
            nb += l.quantite;
            // A formula listed in stocksVirtuels takes its limit there. Any other line is looked
            // up by article, then by location, with "" as the key when it has none. If nothing is
            // found the limit stays infinite: unknown stock does not block the + button.
            double maximum = std::numeric_limits<double>::infinity();
            if (l.formuleId && stocksVirtuels.count(*l.formuleId)) {
                maximum = static_cast<double>(stocksVirtuels.at(*l.formuleId));
            } else if (auto it = stock.find(l.articleId); it != stock.end()) {
                if (auto q = it->second.find(l.emplacementId.value_or("")); q != it->second.end()) maximum = q->second;
            }
            lignesLayout_->insertWidget(pos++, ligneTile(l, maximum, d));
        }
    }
    // Counts units, not lines, and the cast drops any fraction: quantities 2 and 1.5 show 3.
    badge_->setText(QString::number(static_cast<long long>(nb)));
    // takeAt returns null once the layout is empty, which ends the loop. The old rows remain
    // children of totauxBox_ until the event loop deletes them, so findChildren can still meet
    // them by name just after a second call.
    while (auto* item = totaux_->takeAt(0)) {
        if (auto* vieux = item->widget()) {
            vieux->hide();
            vieux->deleteLater();
        }
        delete item;
    }
    // Adds one row to the totals. The value label takes the name nom and the row nom + "Row"; VAT
    // rows for several rates all share the name "tva".
    auto ligne = [&](const QString& label, const QString& valeur, const char* nom) {
        auto* w = new QWidget(totauxBox_);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(posLabel(label, w));
        h->addStretch();
        auto* v = posLabel(valeur, w, 13, true);
        v->setObjectName(nom);
        h->addWidget(v);
        w->setObjectName(QString(nom) + "Row");
        totaux_->addWidget(w);
    };
    const Vente v = vente.value_or(Vente{});
    // Kept before discount, as the base on which both discount fields convert between percentage
    // and amount.
    sousTotal_ = v.sousTotal();
    // Line prices include tax, whatever the field name says, so the net figure is found by
    // subtraction: 11,800 without discount and with 1,800 of VAT leaves 10,000.
    ligne("Sous-total HT", posMontant(v.sousTotal() - v.remiseMontant() - v.montantTVA()), "sousTotalHT");
    // Each rate's VAT from the sale's own parts (the cart discount already
    // spread over the lines), so the rows add up to what the ticket and the
    // books say.
    std::map<double, Montant> parTaux;
    const auto parts = partsDesLignes(v.lignes, v.remiseGlobale);
    for (std::size_t i = 0; i < v.lignes.size() && i < parts.size(); ++i)
        if (v.lignes[i].tva > 0) parTaux[v.lignes[i].tva] += parts[i].tva;
    if (parTaux.empty()) {
        ligne("TVA", posMontant(v.montantTVA()), "tva");
    } else {
        for (const auto& [taux, m] : parTaux) ligne(libelleTva(taux), posMontant(m.valeur()), "tva");
    }
    if (v.remiseMontant() > 0) ligne("Remise", "-" + posMontant(v.remiseMontant()), "remise");
    const double total = v.sousTotal() - v.remiseMontant();
    total_->setText(posMontant(total));
    // The payer's box needs both a payer on the sale and a share above 0.01; the same flag decides
    // whether the pay button shows the client's part.
    const bool tiers = v.tiersPayantId && partTiers && *partTiers > 0.01;
    tiersBox_->setVisible(tiers);
    if (tiers) {
        // A share of 3,000 on 7,950 is 37.7 %, shown as 38%. A zero total leaves the percentage
        // out instead of dividing by it.
        const QString pct = total > 0 ? QString::number(std::llround(*partTiers / total * 100)) + "%" : QString();
        tiersNom_->setText(QString::fromStdString(tiersNom.value_or("Tiers payant")) + "  " + pct);
        tiersPart_->setText("Part tiers  -" + posMontant(*partTiers));
        netClient_->setText("Net client  " + posMontant(total - *partTiers));
    }
    // The rest to pay: payments recorded at an earlier step count as paid.
    double reste = std::max(0.0, total - v.totalPaiements());
    // Once the payer's share is recorded as a payment it is already in totalPaiements, and must
    // not come off twice. On 10,000 with a share of 3,000, 7,000 is due whether or not it is
    // recorded; subtracting both would give 4,000. The match is on the exact mode name, so
    // renaming that mode means changing this test.
    bool payeurDeja = false;
    for (const auto& p : v.paiements)
        if (p.nomMode && *p.nomMode == "Tiers payant") payeurDeja = true;
    if (tiers && !payeurDeja) reste = std::max(0.0, reste - *partTiers);
    payer_->setText("Encaisser · " + posMontant(reste) + (tiers ? " (client)" : ""));
    tagCommande_->setVisible(d.commandeReference.has_value());
    if (d.commandeReference)
        // The order's number says it is an order: "CMD-26000001", named once.
        tagCommande_->setText(QString::fromStdString("Commande " + *d.commandeReference +
                                                     (d.commandePar.empty() ? "" : "\npar " + d.commandePar)));
    // Without a loaded order where one is required, the pay area only
    // offers to create it; payment and deposit wait for the order.
    const bool commandeNecessaire = d.commandeRequise && !d.commandeReference;
    creerCommande_->setVisible(commandeNecessaire && d.commande);
    // This button starts an order from the cart, so it needs at least one line and an action to
    // call. occupe disables it without hiding it, as it does for the other buttons below.
    creerCommande_->setEnabled(aLignes && !d.occupe && static_cast<bool>(a_.commande));
    payer_->setVisible(d.encaisser && !commandeNecessaire);
    payer_->setEnabled(aLignes && !d.occupe);
    acompte_->setVisible(d.acompte && !commandeNecessaire);
    acompte_->setEnabled(aLignes && !d.occupe);
    // Where an order is required, "Créer une commande" is the one button
    // for that action.
    commande_->setVisible(d.commande && !commandeNecessaire);
    // Unlike payer_ and acompte_, this one stays enabled on an empty cart.
    commande_->setEnabled(!d.occupe);
    sauverCommande_->setVisible(d.sauverCommande);
    sauverCommande_->setEnabled(!d.occupe);
    vider_->setEnabled(!d.occupe);
}

}  // namespace tavrin::ventes::pos
