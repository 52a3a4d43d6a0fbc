// The delivery reception's two layouts: rows and a side panel on a desktop
// window, cards with a bottom bar and a details sheet on a narrow one.

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/stocks/screens/reception_livraison_screen.h"
#include "core/widgets/number_field.h"

namespace tavrin::stocks {

using expression_besoin::ExpressionBesoin;
using expression_besoin::LigneExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

namespace {

// A quantity with the decimals it has (7,5 kg), as its field shows it.
QString rlEntier(double v) {
    // Zero and negative quantities both read "0": a remaining quantity of -2 is shown as 0, not as
    // a negative number.
    return v > 0 ? QString::fromStdString(formatInput(v, NumberField::quantity().decimals)) : QStringLiteral("0");
}
QString rlMontant(double v) { return QString::fromStdString(AppConstants::montantFormat().format(v)); }
QString rlDevise(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }
QString rlJour(const DateTime& t) {
    // The day is taken after the conversion to local time. An instant of 23:30 UTC on 31 March
    // reads 01/04 on a machine two hours ahead; taking the day first would show 31/03.
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day()).toString(QStringLiteral("dd/MM/yyyy"));
}
QString rlLibelle(const LigneExpressionBesoin& l) {
    QString s = QString::fromStdString(l.articleNom);
    if (l.varianteNom) s += QStringLiteral(" — ") + QString::fromStdString(*l.varianteNom);
    return s;
}
QString rlStatut(StatutExpressionBesoin s) {
    // There is no default case, so a compiler can warn when a status is added to the enumeration
    // without a label here. A value outside the enumeration falls through to the empty string
    // below.
    switch (s) {
        case StatutExpressionBesoin::brouillon: return "Brouillon";
        case StatutExpressionBesoin::valide: return "Validé";
        case StatutExpressionBesoin::enAttentePrix: return "En attente de prix";
        case StatutExpressionBesoin::commandee: return "Commandée";
        case StatutExpressionBesoin::enAttenteLivraison: return "En attente de livraison";
        case StatutExpressionBesoin::partiellementLivree: return "Partiellement livrée";
        case StatutExpressionBesoin::livree: return "Livrée";
        case StatutExpressionBesoin::confirme: return "Confirmé";
    }
    return {};
}
// The label has no parent yet: the layout it is added to gives it one, and with it an owner. An
// empty style or name is left unset. The names serve to find the widgets, and some are also
// matched by the style sheets.
QLabel* rlLabel(const QString& texte, const QString& style = {}, const QString& nom = {}) {
    auto* l = new QLabel(texte);
    if (!style.isEmpty()) l->setStyleSheet(style);
    if (!nom.isEmpty()) l->setObjectName(nom);
    return l;
}
// Like rlLabel, returns a button without a parent, to be placed in a layout by the caller. The
// name is required here, and both layouts use the same one for the same action.
QPushButton* rlBouton(const QString& texte, const QString& nom, const QString& style) {
    auto* b = new QPushButton(texte);
    b->setObjectName(nom);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    return b;
}
const QString kRlContour = QStringLiteral(
    "QPushButton { border: 1px solid #C9CED6; border-radius: 6px; background: white; padding: 5px 10px; color: #1A1A1A; }");
// The disabled colours matter: the refresh closures switch this button off while no quantity is
// entered, and the grey shows it.
const QString kRlValider = QStringLiteral(
    "QPushButton { background: #2E7D32; color: white; border-radius: 8px; font-weight: 700; font-size: 14px; }"
    "QPushButton:disabled { background: #D5D5D5; color: #F5F5F5; }");
const QString kRlPetit = QStringLiteral(
    "QPushButton { border: 1px solid #C9CED6; border-radius: 4px; background: white; padding: 0; color: #1A1A1A;"
    " font-weight: 700; } QPushButton:disabled { color: #D0D0D0; border-color: #E6E6E6; }");
// The rule is tied to the object name because a QLabel is itself a QFrame: a plain QFrame rule
// would draw the card's border around each label inside it.
const QString kRlCarte = QStringLiteral("QFrame#rlCard { background: white; border: 1px solid #E6E8EC; border-radius: 10px; }");

}  // namespace

// Brings the widgets in line with the screen's state without rebuilding them, by running the
// closures that the build methods pushed into majs_. A closure must not add to or clear majs_,
// since that would invalidate the loop running it.
void ReceptionLivraisonScreen::redessiner() {
    for (auto& f : majs_) f();
}

// Builds the page again from the current state: the old widgets are removed, the header is made,
// then either the saving notice or one of the two bodies. What the user has entered has to live in
// the screen's fields, as no widget survives this call.
void ReceptionLivraisonScreen::construire() {
    construit_ = true;
    // Read once and kept, so that the header and the body chosen below agree on the same layout
    // during the whole build.
    etroitConstruit_ = etroit();
    // The closures hold plain pointers to the widgets about to go. They are dropped first, so that
    // no refresh can reach a deleted widget.
    majs_.clear();
    // On the first build there is no layout yet and nothing to remove.
    if (auto* old = layout()) {
        QLayoutItem* item;
        // takeAt hands the item over to the caller, who must delete it. Deleting the item does not
        // delete its widget, hence the separate handling of the two.
        while ((item = old->takeAt(0))) {
            // Out of the tree at once, so that nothing finds the old pieces;
            // deleted later, as a click of one of them may be running.
            if (QWidget* w = item->widget()) {
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
            delete item;
        }
        // A widget accepts only one layout at a time: the old one has to be gone before the new
        // QVBoxLayout is given this screen as its parent, or Qt would refuse it with a warning.
        delete old;
    }
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    // The window may be narrowed below the desktop panels: the narrow layout then takes over.
    racine->setSizeConstraint(QLayout::SetNoConstraint);
    setAutoFillBackground(true);
    setStyleSheet("QWidget#receptionLivraisonScreen { background: #F4F6FA; }");

    // Header band.
    auto* bande = new QFrame;
    bande->setObjectName("receptionHeader");
    bande->setStyleSheet("QFrame#receptionHeader { background: #1A2B5F; } QLabel { color: white; }");
    auto* h = new QHBoxLayout(bande);
    h->setContentsMargins(8, 8, 16, 8);
    auto* retourBtn = rlBouton(QStringLiteral("←"), "receptionBackArrow",
                               "QPushButton { color: white; border: none; background: transparent; font-size: 20px; padding: 4px 10px; }");
    connect(retourBtn, &QPushButton::clicked, this, [this] { retour(); });
    h->addWidget(retourBtn);
    auto* titres = new QVBoxLayout;
    titres->addWidget(rlLabel(QStringLiteral("Réception de livraison"),
                              QString("font-size: %1px; font-weight: 700;").arg(etroitConstruit_ ? 16 : 19),
                              "receptionTitle"));
    QString sous = QString::fromStdString(expression_.numero);
    if (expression_.numeroBonCommande) sous += QStringLiteral("  •  BC: ") + QString::fromStdString(*expression_.numeroBonCommande);
    titres->addWidget(rlLabel(sous, "color: #C5CAE9;", "receptionSubtitle"));
    // The supplier goes under the title on a narrow window and into a pill on the right on a wide
    // one. The two conditions exclude each other, so at most one widget is named
    // receptionSupplier.
    if (etroitConstruit_ && expression_.fournisseurNom)
        titres->addWidget(rlLabel(QStringLiteral("🏢 ") + QString::fromStdString(*expression_.fournisseurNom),
                                  "color: #C5CAE9; font-size: 12px;", "receptionSupplier"));
    h->addLayout(titres, 1);
    if (!etroitConstruit_ && expression_.fournisseurNom)
        h->addWidget(rlLabel(QStringLiteral("🏢 ") + QString::fromStdString(*expression_.fournisseurNom),
                             "background: rgba(255,255,255,40); border-radius: 12px; padding: 4px 10px;",
                             "receptionSupplier"),
                     0, Qt::AlignVCenter);
    // Purple marks a partially delivered request; any other status gets the orange badge.
    h->addWidget(rlLabel(rlStatut(expression_.statut),
                         QString("background: %1; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                             .arg(expression_.statut == StatutExpressionBesoin::partiellementLivree ? "#7B1FA2" : "#EF6C00"),
                         "receptionStatusBadge"),
                 0, Qt::AlignVCenter);
    racine->addWidget(bande);

    // While saving, the body is replaced by a notice, so there are no quantity fields or validate
    // button to use. The return comes before any closure is pushed: majs_ stays empty and
    // redessiner does nothing until the next build.
    if (saving_) {
        auto* attente = new QWidget;
        attente->setObjectName("receptionSaving");
        auto* v = new QVBoxLayout(attente);
        v->addStretch();
        auto* barre = new QProgressBar;
        // Equal bounds turn the bar into a busy indicator, as the duration is not known.
        barre->setRange(0, 0);
        barre->setMaximumWidth(240);
        v->addWidget(barre, 0, Qt::AlignHCenter);
        v->addWidget(rlLabel(QStringLiteral("Enregistrement de la réception..."), "color: #6B6B6B;"), 0, Qt::AlignHCenter);
        v->addStretch();
        racine->addWidget(attente, 1);
        return;
    }
    if (etroitConstruit_)
        construireEtroit();
    else
        construireDesktop();
}

// The controls shared by both layouts: quantity controls, destination chip,
// the details (summary, next delivery, observations, history) and the validate button.
namespace {
// The quantity itself lives in the screen under key, not in these widgets. The buttons and the
// field report to the screen, and the closure added to majs reads the result back, so the three
// controls follow a change made elsewhere, such as by the reset button. The closure must leave
// majs before the widgets are deleted.
QWidget* rlQuantiteControls(ReceptionLivraisonScreen* s, const std::string& key, int largeur,
                            std::vector<std::function<void()>>& majs) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto* moins = rlBouton(QStringLiteral("−"), "qtyMinus", kRlPetit);
    auto* champ = new NumberField(NumberField::quantity());
    champ->setObjectName("qtyField");
    champ->setFixedWidth(largeur);
    champ->setAlignment(Qt::AlignCenter);
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    champ->setStyleSheet("QLineEdit { color: #2E7D32; font-weight: 700; border: 1px solid #C9CED6; border-radius: 4px; }");
    champ->setText(s->texteQuantite(key));
    auto* plus = rlBouton(QStringLiteral("+"), "qtyPlus", kRlPetit);
    moins->setFixedSize(28, 28);
    plus->setFixedSize(28, 28);
    champ->setFixedHeight(28);
    h->addWidget(moins);
    h->addWidget(champ);
    h->addWidget(plus);
    // The key is captured by value because the caller's string ends with its loop turn. The screen
    // is the context object, so the connection ends with it.
    QObject::connect(moins, &QPushButton::clicked, s, [s, key] { s->decrementer(key); });
    QObject::connect(plus, &QPushButton::clicked, s, [s, key] { s->incrementer(key); });
    // textEdited is emitted for the user's typing but not for setText. With textChanged, the
    // refresh closure's own setText would come back into saisir as if it had been typed.
    QObject::connect(champ, &QLineEdit::textEdited, s, [s, key](const QString& t) { s->saisir(key, t); });
    majs.push_back([s, key, moins, champ, plus] {
        const QString t = s->texteQuantite(key);
        // The text is written only when it differs, because setText moves the cursor to the end.
        // Someone inserting a 5 in the middle of "12" keeps their place as long as the screen's
        // text is also "152".
        if (champ->text() != t) {
            champ->setText(t);
            champ->setCursorPosition(t.size());
        }
        // The buttons stop at the bounds. With 7.5 remaining, minus is off at 0, plus is still on
        // at 7 and goes off at 7.5.
        moins->setEnabled(s->recuMaintenant(key) > 0);
        plus->setEnabled(s->recuMaintenant(key) < s->restant(key));
    });
    return w;
}

// Shows the destination chosen for one line, or an invitation to choose one, and opens the picker
// on a click. No refresh closure is pushed for it: redessiner leaves its text as built, and a new
// destination appears when the page is built again.
QPushButton* rlDestinationChip(ReceptionLivraisonScreen* s, const std::string& key, const QString& label, int largeurTexte) {
    const auto nom = s->destinationNom(key);
    QString texte = nom ? QString::fromStdString(*nom) : QStringLiteral("Choisir…");
    auto* chip = rlBouton(QString(), "destinationChip",
                          "QPushButton { border: 1px solid #C8E6C9; background: #F1F8E9; border-radius: 12px;"
                          " padding: 3px 8px; text-align: left; color: #2E5D32; }");
    // Only the name is shortened to largeurTexte pixels, before the pin and the pencil are added,
    // so both signs stay visible beside a long name. The tooltip keeps the full name.
    chip->setText(QStringLiteral("📍 ") + chip->fontMetrics().elidedText(texte, Qt::ElideRight, largeurTexte) +
                  QStringLiteral(" ✎"));
    chip->setToolTip(texte);
    QObject::connect(chip, &QPushButton::clicked, s, [s, key, label] { s->pickEmplacementForArticle(key, label); });
    return chip;
}
}  // namespace

// Serves both layouts: the desktop puts the result in its side panel, the narrow page in a sheet.
// It pushes closures into majs_, so the caller has to run redessiner afterwards, and must remove
// those closures if the widget goes before the next build. The partielle argument counts only when
// figer is true.
QWidget* ReceptionLivraisonScreen::construireDetails(QWidget* parent, bool partielle, bool figer) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(8);
    // Adds one line of the summary. The function valeur is called now for the first text and again
    // at each refresh, so it is copied into the closure and must not capture locals of this method
    // by reference.
    const auto rangee = [&](const QString& label, const QString& nom, std::function<QString()> valeur) {
        auto* h = new QHBoxLayout;
        h->addWidget(rlLabel(label, "color: #8A8A8A; font-size: 12px;"));
        h->addStretch();
        auto* val = rlLabel(valeur(), "font-weight: 600;", nom);
        h->addWidget(val);
        v->addLayout(h);
        majs_.push_back([val, valeur] { val->setText(valeur()); });
    };
    const int nbLignes = static_cast<int>(expression_.lignes.size());
    rangee(QStringLiteral("Articles reçus"), "summaryArticles",
           [this, nbLignes] { return QString::number(nbArticlesRecus()) + QStringLiteral(" / ") + QString::number(nbLignes); });
    rangee(QStringLiteral("Montant réception"), "summaryAmount", [this] { return rlDevise(montantReception()); });
    // The planned date and the number of earlier receptions get a row only when there is something
    // to show. Their closures return a string fixed at build time, unlike the two rows above,
    // which compute theirs anew.
    if (expression_.dateReceptionPrevue) {
        const QString d = rlJour(*expression_.dateReceptionPrevue);
        rangee(QStringLiteral("Date prévue"), "summaryPlanned", [d] { return d; });
    }
    if (!expression_.receptions.empty()) {
        const QString n = QString::number(expression_.receptions.size());
        rangee(QStringLiteral("Réceptions précédentes"), "summaryPrevious", [n] { return n; });
    }

    auto* boite = new QFrame;
    boite->setObjectName("nextDeliveryBox");
    boite->setStyleSheet("QFrame#nextDeliveryBox { background: #FFF3E0; border-radius: 8px; }");
    auto* bv = new QVBoxLayout(boite);
    bv->addWidget(rlLabel(QStringLiteral("📅 Prochaine livraison *"), "font-weight: 600; color: #E65100;"));
    auto* choisir = rlBouton(libelleProchaineLivraison(), "nextDeliveryButton", kRlContour);
    bv->addWidget(choisir);
    auto* obligatoire = rlLabel(QStringLiteral("Obligatoire pour une réception partielle"),
                                "color: #C62828; font-size: 11px; font-style: italic;", "nextDeliveryRequired");
    bv->addWidget(obligatoire);
    connect(choisir, &QPushButton::clicked, this, [this] { selectProchaineLivraison(); });
    v->addWidget(boite);
    // On the desktop the box follows the partial flag as quantities change;
    // the narrow sheet keeps the flag it opened with.
    majs_.push_back([this, boite, choisir, obligatoire, partielle, figer] {
        // Visibility is decided here and not at creation, so the box is right only once redessiner
        // has run.
        boite->setVisible(figer ? partielle : isPartielle());
        choisir->setText(libelleProchaineLivraison());
        // The reminder goes away as soon as a date is chosen, while the box itself stays.
        obligatoire->setVisible(!prochaineLivraison_);
    });

    v->addWidget(rlLabel(QStringLiteral("Observations"), "font-weight: 600;"));
    auto* obs = new QPlainTextEdit;
    obs->setObjectName("receptionNotes");
    obs->setPlaceholderText(QStringLiteral("État des articles, remarques..."));
    // Filled before the signal is connected, so that restoring the text does not count as an edit.
    obs->setPlainText(notes_);
    // Room for three lines of text plus 16 pixels for the frame and margins: a line spacing of 17
    // gives 67 pixels.
    obs->setFixedHeight(obs->fontMetrics().lineSpacing() * 3 + 16);
    // Stored at each change, with no step to confirm it. This is how the text survives a rebuild
    // and how the narrow sheet finds it again when reopened.
    connect(obs, &QPlainTextEdit::textChanged, this, [this, obs] { notes_ = obs->toPlainText(); });
    v->addWidget(obs);

    if (!expression_.receptions.empty()) {
        v->addWidget(rlLabel(QStringLiteral("Historique des réceptions"), "font-weight: 600;"));
        for (const auto& r : expression_.receptions) {
            // The count is the number of received entries in that reception, not the sum of their
            // quantities.
            auto* l = rlLabel(QStringLiteral("🧾 ") + QString::fromStdString(r.numeroBonReception) + "\n" +
                                  rlJour(r.dateReception) + QStringLiteral(" - ") +
                                  QString::number(r.articlesRecus.size()) + QStringLiteral(" article(s)"),
                              "color: #4A4A4A; font-size: 12px;", "receptionHistoryRow");
            v->addWidget(l);
        }
    }
    v->addStretch();
    return w;
}

// Adds the wide body under the header that construire has just made: the table of lines on the
// left, the details and the validate button on the right. Amounts, banner and button are created
// without text and get it from the redessiner at the end.
void ReceptionLivraisonScreen::construireDesktop() {
    auto* corps = new QWidget;
    auto* h = new QHBoxLayout(corps);
    h->setContentsMargins(16, 16, 16, 16);
    h->setSpacing(16);
    // There are three cases: while the locations load, each row shows a small busy bar; once
    // loaded, the rows get a chip if there is at least one location; otherwise the column stays
    // empty. The button for a common destination exists only in the second case.
    const bool destinations = emplacementsCharges_ && !emplacements_.empty();

    // Articles panel.
    auto* articles = new QFrame;
    articles->setObjectName("rlCard");
    articles->setStyleSheet(kRlCarte);
    auto* av = new QVBoxLayout(articles);
    av->setContentsMargins(0, 0, 0, 0);
    av->setSpacing(0);
    auto* barre = new QHBoxLayout;
    barre->setContentsMargins(16, 12, 16, 12);
    barre->addWidget(rlLabel(QStringLiteral("📦 Articles à réceptionner"), "font-size: 15px; font-weight: 700;"));
    barre->addStretch();
    auto* tout = rlBouton(QStringLiteral("Tout recevoir"), "receiveAll", kRlContour);
    auto* reinit = rlBouton(QStringLiteral("Réinitialiser"), "resetQuantities", kRlContour);
    connect(tout, &QPushButton::clicked, this, [this] { remplirTout(); });
    connect(reinit, &QPushButton::clicked, this, [this] { resetQuantites(); });
    barre->addWidget(tout);
    barre->addWidget(reinit);
    if (destinations) {
        auto* meme = rlBouton(QStringLiteral("🏬 Même destination"), "sameDestination", kRlContour);
        connect(meme, &QPushButton::clicked, this, [this] { appliquerTousEmplacement(); });
        barre->addWidget(meme);
    }
    av->addLayout(barre);

    auto* grille = new QWidget;
    auto* g = new QGridLayout(grille);
    g->setContentsMargins(12, 0, 12, 8);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(0);
    const QStringList titres{"Article", "Commandé", "Déjà reçu", "Restant", "Qté reçue", "Montant", "Destination"};
    // One entry per title, in the same order: a column added to titres needs its width here, since
    // the loop indexes both. 0 leaves the width to the layout. The fixed widths add up to 590;
    // with the name's 180, six gaps of 8 and margins of 24, the table needs at least 842 pixels
    // before it scrolls sideways.
    const int largeurs[] = {0, 70, 70, 70, 120, 100, 160};
    for (int c = 0; c < titres.size(); ++c) {
        auto* t = rlLabel(titres[c], "color: #6B6B6B; font-size: 12px; font-weight: 600; padding: 6px 0;");
        if (largeurs[c]) t->setFixedWidth(largeurs[c]);
        // Column 5 holds the amounts, which are aligned to the right below as well.
        if (c == 5) t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(t, 0, c);
    }
    g->setColumnStretch(0, 1);
    // The article's name keeps room to be read: a narrower window scrolls
    // the table sideways rather than squeezing the name to nothing.
    g->setColumnMinimumWidth(0, 180);
    // Row 0 holds the titles. r is also the number printed beside the article and decides the
    // stripes: odd rows are white, even ones light grey.
    int r = 1;
    for (const auto& l : expression_.lignes) {
        // Received, remaining, entered quantity and destination are all looked up by this key, so
        // two lines giving the same key would show the same values for them.
        const std::string key = ExpressionBesoin::ligneKey(l);
        const double reste = restant(key);
        // The tolerance absorbs rounding in binary fractions. With 0.8 ordered and 0.7 then 0.1
        // received, the subtraction leaves about 1e-16 instead of 0, and the line would otherwise
        // stay open for a quantity nobody can deliver.
        const bool complet = reste <= 1e-9;
        // A line without a price can still be received; it counts as 0 in its amount.
        const double prix = l.prixUnitaire.value_or(0);
        // The background spans all the columns and has to be added before the cells of its row:
        // widgets added later to the same parent are drawn on top, so adding it last would cover
        // them.
        auto* fond = new QFrame;
        fond->setStyleSheet(QString("background: %1;").arg(complet ? "#E8F5E9" : (r % 2 ? "white" : "#FAFAFA")));
        g->addWidget(fond, r, 0, 1, titres.size());
        auto* art = new QWidget;
        auto* ah = new QHBoxLayout(art);
        ah->setContentsMargins(4, 6, 0, 6);
        ah->addWidget(rlLabel(complet ? QStringLiteral("✓") : QString::number(r),
                              QString("background: %1; color: white; border-radius: 4px; min-width: 22px;"
                                      " qproperty-alignment: AlignCenter; font-weight: 700;")
                                  .arg(complet ? "#2E7D32" : "#1565C0")));
        auto* av2 = new QVBoxLayout;
        av2->setSpacing(0);
        // A long name wraps within its column, so that every column of the
        // table stays in sight beside the side panel on a 1280-pixel screen.
        auto* nom = rlLabel(rlLibelle(l),
                            QString("font-weight: 600; color: %1;")
                                .arg(complet ? "#9E9E9E" : (l.varianteId ? "#7B1FA2" : "#1A1A1A")),
                            "lineLabel");
        nom->setWordWrap(true);
        av2->addWidget(nom);
        auto* code = rlLabel(QString::fromStdString(l.articleCode) + "   " + rlDevise(prix) + "/u",
                             "color: #8A8A8A; font-size: 11px;");
        code->setWordWrap(true);
        av2->addWidget(code);
        ah->addLayout(av2, 1);
        g->addWidget(art, r, 0);
        g->addWidget(rlLabel(rlEntier(l.quantite)), r, 1);
        // What earlier receptions brought in, read from the request. This label and the remaining
        // one have no refresh closure: they do not move while quantities are being entered.
        const double avant = expression_.getQuantiteRecuePourArticle(key);
        g->addWidget(rlLabel(rlEntier(avant), QString("color: %1;").arg(avant > 0 ? "#2E7D32" : "#9E9E9E")), r, 2);
        g->addWidget(rlLabel(rlEntier(reste),
                             QString("background: %1; color: %2; border-radius: 9px; padding: 1px 8px; font-weight: 600;")
                                 .arg(complet ? "#E8F5E9" : "#FFF3E0", complet ? "#2E7D32" : "#E65100"),
                             "lineRemaining"),
                     r, 3, Qt::AlignLeft | Qt::AlignVCenter);
        // A complete line gets a badge in place of the quantity controls, so nothing more can be
        // typed for it.
        if (complet)
            g->addWidget(rlLabel(QStringLiteral("Complet"),
                                 "background: #2E7D32; color: white; border-radius: 9px; padding: 2px 8px;", "lineComplete"),
                         r, 4, Qt::AlignLeft | Qt::AlignVCenter);
        else
            g->addWidget(rlQuantiteControls(this, key, 50, majs_), r, 4, Qt::AlignLeft | Qt::AlignVCenter);
        auto* montant = rlLabel(QString(), {}, "lineAmount");
        montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Recomputed at each refresh from the quantity entered now, not from the quantity ordered:
        // 7.5 at a price of 200 gives 1500. The key and the price are copied, as the loop
        // variables are gone by then.
        majs_.push_back([this, montant, key, prix] {
            const double m = recuMaintenant(key) * prix;
            montant->setText(rlMontant(m));
            montant->setStyleSheet(QString("color: %1;").arg(m > 0 ? "#1A1A1A" : "#9E9E9E"));
        });
        g->addWidget(montant, r, 5);
        // Nothing in majs_ replaces this bar: the chips appear only when the page is built again
        // after the loading.
        if (!emplacementsCharges_) {
            auto* attente = new QProgressBar;
            attente->setObjectName("destinationLoading");
            attente->setRange(0, 0);
            attente->setFixedSize(40, 6);
            attente->setTextVisible(false);
            g->addWidget(attente, r, 6, Qt::AlignLeft);
        } else if (destinations) {
            g->addWidget(rlDestinationChip(this, key, rlLibelle(l), 110), r, 6, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++r;
    }
    // After the loop r is one past the last line. With three lines, the empty row 4 takes the
    // spare height and keeps the lines together at the top.
    g->setRowStretch(r, 1);
    auto* defil = new QScrollArea;
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setWidget(grille);
    av->addWidget(defil, 1);
    h->addWidget(articles, 1);

    // Side panel.
    auto* cote = new QFrame;
    cote->setObjectName("rlCard");
    cote->setStyleSheet(kRlCarte);
    // The side panel gives up some width to the table on a 1280-pixel screen.
    cote->setMinimumWidth(280);
    cote->setMaximumWidth(340);
    auto* cv = new QVBoxLayout(cote);
    cv->setContentsMargins(0, 0, 0, 0);
    auto* banniere = rlLabel(QString(), {}, "receptionBanner");
    banniere->setWordWrap(true);
    // The wording and the colours change together with the partial flag, which is read again at
    // each refresh.
    majs_.push_back([this, banniere] {
        const bool p = isPartielle();
        banniere->setText(p ? QStringLiteral("⏳ RÉCEPTION PARTIELLE\nCertains articles ne sont pas entièrement reçus")
                            : QStringLiteral("✔ RÉCEPTION TOTALE\nTous les articles restants sont reçus"));
        banniere->setStyleSheet(QString("background: %1; color: %2; font-weight: 700; padding: 14px;"
                                        " border-top-left-radius: 10px; border-top-right-radius: 10px;")
                                    .arg(p ? "#FFF3E0" : "#E8F5E9", p ? "#E65100" : "#2E7D32"));
    });
    cv->addWidget(banniere);
    auto* milieu = new QScrollArea;
    milieu->setWidgetResizable(true);
    milieu->setFrameShape(QFrame::NoFrame);
    // With figer false, the flag passed here is ignored and the next delivery box follows the
    // quantities.
    milieu->setWidget(construireDetails(milieu, isPartielle(), false));
    cv->addWidget(milieu, 1);
    auto* valider = rlBouton(QString(), "validateReception", kRlValider);
    valider->setFixedHeight(48);
    connect(valider, &QPushButton::clicked, this, [this] { validerReception(); });
    // The label announces which kind of reception will be recorded, and the button stays off until
    // a quantity is entered. The same condition holds in the narrow layout.
    majs_.push_back([this, valider] {
        valider->setText(isPartielle() ? QStringLiteral("⏳ Valider réception partielle")
                                       : QStringLiteral("✔ Valider réception totale"));
        valider->setEnabled(hasQuantites());
    });
    auto* bas = new QVBoxLayout;
    bas->setContentsMargins(16, 8, 16, 16);
    bas->addWidget(valider);
    cv->addLayout(bas);
    h->addWidget(cote);
    layout()->addWidget(corps);
    // layout() returns the base class, which has no stretch factors. The cast relies on construire
    // having installed a QVBoxLayout, and must change if that one does.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(corps, 1);
    // Needed at the end of the build: it gives the empty labels their first text, hides or shows
    // the delivery box and sets the buttons' state.
    redessiner();
}

// The narrow counterpart of construireDesktop, called under the same conditions and with the same
// object names for the shared controls. Each line becomes a card, and the summary, notes and
// history move to a sheet opened from the bottom bar.
void ReceptionLivraisonScreen::construireEtroit() {
    auto* corps = new QWidget;
    auto* v = new QVBoxLayout(corps);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Unlike the desktop table, the cards show no busy bar: while the locations load, the chip and
    // the button are simply absent.
    const bool destinations = emplacementsCharges_ && !emplacements_.empty();
    auto* bande = new QHBoxLayout;
    bande->setContentsMargins(12, 8, 12, 8);
    auto* tout = rlBouton(QStringLiteral("Tout recevoir"), "receiveAll", kRlContour);
    auto* reinit = rlBouton(QStringLiteral("Réinitialiser"), "resetQuantities", kRlContour);
    connect(tout, &QPushButton::clicked, this, [this] { remplirTout(); });
    connect(reinit, &QPushButton::clicked, this, [this] { resetQuantites(); });
    bande->addWidget(tout);
    bande->addWidget(reinit);
    if (destinations) {
        auto* meme = rlBouton(QStringLiteral("🏬 Destination"), "sameDestination", kRlContour);
        connect(meme, &QPushButton::clicked, this, [this] { appliquerTousEmplacement(); });
        bande->addWidget(meme);
    }
    bande->addStretch();
    v->addLayout(bande);

    auto* liste = new QWidget;
    auto* lv = new QVBoxLayout(liste);
    lv->setContentsMargins(12, 0, 12, 12);
    lv->setSpacing(8);
    int i = 1;
    for (const auto& l : expression_.lignes) {
        const std::string key = ExpressionBesoin::ligneKey(l);
        const double reste = restant(key);
        // The same tolerance as in the desktop table, so that a line is complete in both layouts
        // or in neither.
        const bool complet = reste <= 1e-9;
        const double prix = l.prixUnitaire.value_or(0);
        auto* carte = new QFrame;
        carte->setObjectName("rlLineCard");
        carte->setStyleSheet(QString("QFrame#rlLineCard { background: white; border: 1px solid %1; border-radius: 10px; }")
                                 .arg(complet ? "#81C784" : "#E0E0E0"));
        auto* cv = new QVBoxLayout(carte);
        cv->addWidget(rlLabel((complet ? QStringLiteral("✓ ") : QString::number(i) + ". ") + rlLibelle(l),
                              QString("font-weight: 600; color: %1;")
                                  .arg(complet ? "#9E9E9E" : (l.varianteId ? "#7B1FA2" : "#1A1A1A")),
                              "lineLabel"));
        cv->addWidget(rlLabel(QString::fromStdString(l.articleCode) + "  •  " + rlDevise(prix) + "/u",
                              "color: #8A8A8A; font-size: 11px;"));
        auto* chips = new QHBoxLayout;
        // Here a chip is a plain label with a title over a value. fort gives the orange
        // background, used for the remaining quantity of an open line. The lambda refers to the
        // chips row of the current card and is not kept beyond it.
        const auto chip = [&](const QString& label, const QString& valeur, const char* couleur, bool fort) {
            chips->addWidget(rlLabel(label + "\n" + valeur,
                                     QString("background: %1; color: %2; border-radius: 6px; padding: 3px 8px;"
                                             " font-weight: 600; font-size: 11px;")
                                         .arg(fort ? "#FFF3E0" : "#F5F5F5", couleur)));
        };
        const double avant = expression_.getQuantiteRecuePourArticle(key);
        chip(QStringLiteral("Commandé"), rlEntier(l.quantite), "#616161", false);
        chip(QStringLiteral("Reçu"), rlEntier(avant), avant > 0 ? "#2E7D32" : "#9E9E9E", false);
        chip(QStringLiteral("Restant"), rlEntier(reste), complet ? "#2E7D32" : "#E65100", !complet);
        chips->addStretch();
        auto* montant = rlLabel(QString(), "font-weight: 600;", "lineAmount");
        // Reserves the width of a nine-digit amount, so that the row does not shift when the text
        // appears or is emptied.
        montant->setMinimumWidth(montant->fontMetrics().horizontalAdvance(QStringLiteral("000 000 000")));
        montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        majs_.push_back([this, montant, key, prix] {
            const double m = recuMaintenant(key) * prix;
            // Emptied rather than hidden: the row keeps its place for it.
            montant->setText(m > 0 ? rlMontant(m) : QString());
        });
        chips->addWidget(montant);
        cv->addLayout(chips);
        auto* bas = new QHBoxLayout;
        if (complet) {
            bas->addWidget(rlLabel(QStringLiteral("Complet"),
                                   "background: #2E7D32; color: white; border-radius: 9px; padding: 2px 8px;", "lineComplete"));
        } else {
            bas->addWidget(rlLabel(QStringLiteral("Qté reçue :"), "color: #6B6B6B;"));
            bas->addWidget(rlQuantiteControls(this, key, 56, majs_));
        }
        bas->addStretch();
        // The chip's text is cut at 90 pixels here against 110 in the table, as it shares the row
        // with the quantity controls.
        if (destinations) bas->addWidget(rlDestinationChip(this, key, rlLibelle(l), 90));
        cv->addLayout(bas);
        lv->addWidget(carte);
        ++i;
    }
    lv->addStretch();
    auto* defil = new QScrollArea;
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setWidget(liste);
    v->addWidget(defil, 1);

    auto* barre = new QFrame;
    barre->setObjectName("rlBottomBar");
    barre->setStyleSheet("QFrame#rlBottomBar { background: white; border-top: 1px solid #E0E0E0; }");
    auto* bv = new QVBoxLayout(barre);
    auto* ligne = new QHBoxLayout;
    auto* etat = rlLabel(QString(), {}, "bottomBarStatus");
    // Sums up what the desktop shows in its banner and summary, for instance "1/3 articles"
    // followed by the amount. It stays in view while the cards scroll, as the bar is outside the
    // scroll area.
    majs_.push_back([this, etat] {
        const bool p = isPartielle();
        etat->setText((p ? QStringLiteral("Réception partielle") : QStringLiteral("Réception totale")) + "\n" +
                      QString::number(nbArticlesRecus()) + "/" + QString::number(expression_.lignes.size()) +
                      QStringLiteral(" articles  •  ") + rlDevise(montantReception()));
        etat->setStyleSheet(QString("color: %1; font-weight: 600;").arg(p ? "#E65100" : "#2E7D32"));
    });
    ligne->addWidget(etat, 1);
    auto* details = rlBouton(QStringLiteral("ⓘ Détails"), "receptionDetails", kRlContour);
    connect(details, &QPushButton::clicked, this, [this] {
        // The sheet keeps the partial flag of its opening: the quantities
        // cannot change while it covers the page.
        const bool partielle = isPartielle();
        QDialog feuille(this);
        feuille.setObjectName("receptionDetailsSheet");
        feuille.setStyleSheet("QDialog#receptionDetailsSheet { background: white; border-top-left-radius: 16px;"
                              " border-top-right-radius: 16px; }");
        auto* fv = new QVBoxLayout(&feuille);
        fv->addWidget(rlLabel(QStringLiteral("▬"), "color: #BDBDBD;"), 0, Qt::AlignHCenter);
        fv->addWidget(rlLabel(partielle ? QStringLiteral("⏳ Réception partielle") : QStringLiteral("✔ Réception totale"),
                              QString("font-weight: 700; color: %1;").arg(partielle ? "#E65100" : "#2E7D32"),
                              "sheetHeading"));
        // construireDetails appends its closures at the end of majs_, so this size marks where the
        // page's own closures stop and those of the sheet begin.
        const std::size_t avant = majs_.size();
        auto* defil2 = new QScrollArea;
        defil2->setWidgetResizable(true);
        defil2->setFrameShape(QFrame::NoFrame);
        // With figer true, the box for the next delivery keeps the flag read above, in agreement
        // with the sheet's heading, which is not refreshed either.
        defil2->setWidget(construireDetails(defil2, partielle, true));
        fv->addWidget(defil2, 1);
        const QWidget* fen = window();
        // The sizes follow the top-level window, not this screen. For a window 800 pixels high the
        // sheet opens at 560 and can be resized between 320 and 760.
        feuille.resize(fen->width(), fen->height() * 7 / 10);
        feuille.setMinimumHeight(fen->height() * 4 / 10);
        feuille.setMaximumHeight(fen->height() * 95 / 100);
        // Run before the sheet is shown, since the visibility of the delivery box and its reminder
        // is set only by their closure.
        redessiner();
        QPointer<ReceptionLivraisonScreen> moi(this);
        feuille.exec();
        // The sheet's widgets end with this function, so their closures must go, or the next
        // redessiner would write to deleted labels. With 12 closures before and 5 from the sheet,
        // 17 fall back to 12. The minimum prevents resize from growing the list: it would add
        // empty functions, which throw when called.
        if (moi) majs_.resize(std::min(majs_.size(), avant));
    });
    ligne->addWidget(details);
    bv->addLayout(ligne);
    auto* valider = rlBouton(QString(), "validateReception", kRlValider);
    valider->setFixedHeight(46);
    connect(valider, &QPushButton::clicked, this, [this] { validerReception(); });
    // Refreshed with the rest of the page, so it follows the plus and minus buttons of the cards.
    majs_.push_back([this, valider] {
        valider->setText(isPartielle() ? QStringLiteral("⏳ Valider réception partielle")
                                       : QStringLiteral("✔ Valider réception totale"));
        valider->setEnabled(hasQuantites());
    });
    bv->addWidget(valider);
    // Added after the scroll area, which alone has a stretch factor: the bar keeps its own height
    // at the bottom and the cards take the rest.
    v->addWidget(barre);
    layout()->addWidget(corps);
    // The body takes the height left by the header. The cast depends on the layout made in
    // construire, as on the desktop.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(corps, 1);
    // The amounts, the bar's status and the validate button have no text until this first refresh.
    redessiner();
}

}  // namespace tavrin::stocks
