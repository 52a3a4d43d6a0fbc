/*
 * Builds the three window-modal dialogs of the treasury operations list: choosing a sort order,
 * editing the filters, and showing one operation with the actions it allows. None of them changes
 * an operation or the list itself; each reports the user's choice through callbacks handed to its
 * constructor. The filter dialog edits a private copy, working_, and its chip handlers write there
 * and then call redraw(), so the chips always mirror that copy. The detail dialog is laid out once
 * from the operation, and its status, links and the user's rights decide which note and buttons
 * appear. The sort dialog runs its callback before closing, while the other two close first and
 * call afterwards.
 */
#include "features/tresorerie/screens/operations_list_sheets.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/widgets/amount_validator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/flow_layout.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "platform/enum_table.h"

namespace tavrin::tresorerie {

namespace {

const QColor kOlsBleu(0x006699);

// Returns the colour as #AARRGGBB, a form Qt style sheets accept, so a chip or badge can have a
// pale background in its own text colour. Alpha runs from 0 to 255: the 31 used for chips is about
// 12 % opacity, and the 26 used for the icon box about 10 %.
QString olsTeinte(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb); }

void olsPoignee(QVBoxLayout* v) {
    auto* p = new QFrame;
    p->setFixedSize(40, 4);
    p->setStyleSheet(QStringLiteral("background: #D0D0D0; border-radius: 2px;"));
    v->addWidget(p, 0, Qt::AlignHCenter);
}

// The chip comes back unstyled and without a parent. The layout it is added to gives it its
// parent, and olsStylePuce() must run on it before it shows a selected or unselected look.
QPushButton* olsPuce(const QString& name, const QString& texte) {
    auto* b = new QPushButton(texte);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Sets both the checked flag and the look from choisi. A checkable button flips its own flag when
// clicked, so setting it again here keeps it in step with the filter value. Both styles use the
// same border width and padding; the unselected border simply takes the background colour.
void olsStylePuce(QPushButton* b, bool choisi, const QColor& c) {
    b->setChecked(choisi);
    b->setStyleSheet(choisi ? QStringLiteral("QPushButton { color: %1; background: %2; border: 1.5px solid %1; "
                                             "border-radius: 14px; padding: 5px 12px; font-weight: 700; }")
                                  .arg(c.name(), olsTeinte(c, 31))
                            : QStringLiteral("QPushButton { color: #616161; background: #F2F2F2; border: 1.5px solid #F2F2F2; "
                                             "border-radius: 14px; padding: 5px 12px; }"));
}

QLabel* olsSection(const QString& titre) {
    return tsTexte(titre.toUpper(), QStringLiteral("color: #5A6B85; font-size: 11px; font-weight: 700;"));
}

// Blocks input to the parent window while the sheet is open, and sets a minimum width that never
// exceeds that window: a 1200 px window gives 560, a 480 px one gives 480. Without a parent no
// minimum is set.
void olsAncrer(QDialog* d, QWidget* parent) {
    d->setWindowModality(Qt::WindowModal);
    if (parent && parent->window()) d->setMinimumWidth(std::min(560, parent->window()->width()));
}

}  // namespace

QString libelleSortOption(SortOption option) {
    switch (option) {
        case SortOption::dateDesc: return QStringLiteral("Date (plus récent)");
        case SortOption::dateAsc: return QStringLiteral("Date (plus ancien)");
        case SortOption::montantDesc: return QStringLiteral("Montant (décroissant)");
        case SortOption::montantAsc: return QStringLiteral("Montant (croissant)");
    }
    // Reached only for a value outside the four enumerators, which yields an empty label. With no
    // default case, the compiler can warn when a new option is added without its text.
    return {};
}

// Builds one clickable row per option, with the current one in blue, bold and ticked. A single
// click both chooses and closes, so there is no separate confirm button.
SortSheet::SortSheet(SortOption courant, std::function<void(SortOption)> onSelect, QWidget* parent) : QDialog(parent) {
    setObjectName("sortSheet");
    setWindowTitle(QStringLiteral("Trier par"));
    olsAncrer(this, parent);
    auto* v = new QVBoxLayout(this);
    olsPoignee(v);
    v->addWidget(tsTexte(QStringLiteral("Trier par"), QStringLiteral("font-size: 17px; font-weight: 700;")));
    const std::pair<SortOption, const char*> options[] = {{SortOption::dateDesc, "arrow_downward"},
                                                          {SortOption::dateAsc, "arrow_upward"},
                                                          {SortOption::montantDesc, "trending_down"},
                                                          {SortOption::montantAsc, "trending_up"}};
    // Indexed by the numeric value of the option, not by its position in options. The enumerators
    // must therefore stay numbered 0 to 3 in this order, and a new one needs an entry here as well
    // as in options.
    static const char* noms[] = {"dateDesc", "dateAsc", "montantDesc", "montantAsc"};
    for (const auto& [o, icon] : options) {
        const bool choisi = o == courant;
        const QColor c = choisi ? kOlsBleu : QColor(0x757575);
        auto* b = new QPushButton;
        b->setObjectName(QStringLiteral("sortRow_") + QString::fromLatin1(noms[static_cast<int>(o)]));
        b->setProperty("selected", choisi);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 8px; } "
                                        "QPushButton:hover { background: #F5F5F5; }"));
        auto* h = new QHBoxLayout(b);
        h->setContentsMargins(8, 4, 8, 4);
        h->addWidget(tsIcone(icon, c, 20));
        h->addWidget(tsTexte(libelleSortOption(o), QStringLiteral("color: %1; %2")
                                                      .arg(choisi ? c.name() : QStringLiteral("#1A2740"),
                                                           choisi ? QStringLiteral("font-weight: 700;") : QString())),
                     1);
        if (choisi) {
            auto* coche = tsIcone("check", c, 20);
            coche->setObjectName("checkMark");
            h->addWidget(coche);
        }
        // A QPushButton computes its size from its own text and icon, both empty here, and not
        // from the layout placed inside it. Without this minimum the row could be too low for its
        // icon and label.
        b->setMinimumHeight(44);
        // onSelect is captured by value because the constructor's parameter is gone by the time of
        // the click. It runs while the sheet is still open, and also when the row clicked is the
        // option already in use. The init-capture gives the lambda a plain copy of the structured
        // binding o.
        connect(b, &QPushButton::clicked, this, [this, choix = o, onSelect] {
            if (onSelect) onSelect(choix);
            accept();
        });
        v->addWidget(b);
    }
}

// Takes its own copy of the accounts and current filters, so nothing the user toggles reaches the
// caller until the apply button is pressed. Closing the sheet in any other way drops the edits.
FiltersSheet::FiltersSheet(std::vector<CompteTresorerie> comptes, OperationsFiltres courant,
                           std::function<void(const OperationsFiltres&)> onApply, std::function<void()> onClear,
                           std::function<void()> onChoosePeriod, QWidget* parent)
    : QDialog(parent),
      comptes_(std::move(comptes)),
      working_(std::move(courant)),
      onApply_(std::move(onApply)),
      onClear_(std::move(onClear)),
      onChoosePeriod_(std::move(onChoosePeriod)) {
    setObjectName("filtersSheet");
    setWindowTitle(QStringLiteral("Filtres"));
    olsAncrer(this, parent);
    auto* v = new QVBoxLayout(this);
    olsPoignee(v);
    auto* tete = new QHBoxLayout;
    tete->addWidget(tsTexte(QStringLiteral("Filtres"), QStringLiteral("font-size: 17px; font-weight: 700;")), 1);
    auto* effacer = new QPushButton(QStringLiteral("Effacer"));
    effacer->setObjectName("effacerButton");
    effacer->setFlat(true);
    effacer->setStyleSheet(QStringLiteral("color: #F44336; font-weight: 600; border: none;"));
    connect(effacer, &QPushButton::clicked, this, [this] {
        // The callback is copied to a local first so that no member of the sheet is read after
        // reject(). working_ is not reset here: clearing the filters is left to the caller's
        // callback.
        const auto clear = onClear_;
        reject();
        if (clear) clear();
    });
    tete->addWidget(effacer);
    v->addLayout(tete);

    auto* corps = new QWidget;
    auto* col = new QVBoxLayout(corps);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(olsSection(QStringLiteral("Type")));
    {
        auto* h = new QHBoxLayout;
        entree_ = olsPuce(QStringLiteral("typeEntree"), QStringLiteral("Entrées"));
        entree_->setIcon(AppTheme::icon("arrow_downward", QColor(0x2E7D32), 16));
        sortie_ = olsPuce(QStringLiteral("typeSortie"), QStringLiteral("Sorties"));
        sortie_->setIcon(AppTheme::icon("arrow_upward", QColor(0xC62828), 16));
        // Clicking the active type removes the filter, and clicking the other replaces it. From no
        // filter, a click on Entrées gives entree, then Sorties gives sortie, then Sorties again
        // gives no filter. The status and category chips follow the same rule, so each group holds
        // one value at most.
        connect(entree_, &QPushButton::clicked, this, [this] {
            working_.type = working_.type == TypeOperation::entree ? std::nullopt : std::optional(TypeOperation::entree);
            redraw();
        });
        connect(sortie_, &QPushButton::clicked, this, [this] {
            working_.type = working_.type == TypeOperation::sortie ? std::nullopt : std::optional(TypeOperation::sortie);
            redraw();
        });
        h->addWidget(entree_, 1);
        h->addWidget(sortie_, 1);
        col->addLayout(h);
    }
    col->addSpacing(20);
    col->addWidget(olsSection(QStringLiteral("Statut")));
    {
        auto* flux = new QWidget;
        auto* fl = new FlowLayout(flux, 8);
        for (auto s : {StatutOperation::brouillon, StatutOperation::validee, StatutOperation::annulee}) {
            auto* p = olsPuce(QStringLiteral("statutChip_") + QString::fromUtf8(enumName(s).data()), tsLibelleStatut(s));
            connect(p, &QPushButton::clicked, this, [this, s] {
                working_.statut = working_.statut == s ? std::nullopt : std::optional(s);
                redraw();
            });
            // Keeps the value beside its button so that redraw() can decide each chip's state by
            // comparing values, without looking widgets up by name.
            statuts_.push_back({s, p});
            fl->addWidget(p);
        }
        col->addWidget(flux);
    }
    col->addSpacing(20);
    // With no accounts the whole section is left out and compte_ is not created here, so any code
    // using compte_ must allow for that. redraw() does not touch it.
    if (!comptes_.empty()) {
        col->addWidget(olsSection(QStringLiteral("Compte")));
        compte_ = new QComboBox;
        compte_->setObjectName("compteCombo");
        // The first entry carries an empty id, which the handler below turns into no account
        // filter. Real accounts follow it, so the index in the combo is one more than the index in
        // comptes_.
        compte_->addItem(QStringLiteral("Tous les comptes"), QString());
        for (const auto& c : comptes_) {
            compte_->addItem(QString::fromStdString(c.nom), QString::fromStdString(c.id));
            // The entry just added is the last one, hence count() - 1. If the filtered id matches
            // no account in the list, the combo stays on its first entry while working_ keeps that
            // id until the user picks something.
            if (working_.compte && *working_.compte == c.id) compte_->setCurrentIndex(compte_->count() - 1);
        }
        // activated fires only on a choice made by the user, so preselecting an entry from code
        // does not write to working_. No redraw() is needed, since the combo displays its own
        // selection.
        connect(compte_, &QComboBox::activated, this, [this](int i) {
            const QString id = compte_->itemData(i).toString();
            working_.compte = id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
        });
        col->addWidget(compte_);
        col->addSpacing(20);
    }
    col->addWidget(olsSection(QStringLiteral("Catégorie")));
    {
        auto* flux = new QWidget;
        auto* fl = new FlowLayout(flux, 8);
        // Categories are produced by casting 0 to 6, so the enumeration must be contiguous from 0.
        // A category numbered 7 or above would get no chip until this bound is raised.
        for (int i = 0; i < 7; ++i) {
            const auto c = static_cast<CategorieOperation>(i);
            auto* p = olsPuce(QStringLiteral("categorieChip_") + QString::fromUtf8(enumName(c).data()), tsLibelleCategorie(c));
            connect(p, &QPushButton::clicked, this, [this, c] {
                working_.categorie = working_.categorie == c ? std::nullopt : std::optional(c);
                redraw();
            });
            categories_.push_back({c, p});
            fl->addWidget(p);
        }
        col->addWidget(flux);
    }
    col->addSpacing(20);
    col->addWidget(olsSection(QStringLiteral("Période")));
    // The period is only displayed here, and its text and style are fixed when the sheet is built.
    // Choosing another one happens outside, through onChoosePeriod_.
    auto* periode = new QPushButton(AppTheme::icon("date_range", kOlsBleu, 18),
                                    working_.periode ? tsJourCourt(working_.periode->start) + QStringLiteral(" → ") +
                                                           tsJourCourt(working_.periode->end)
                                                     : QStringLiteral("Sélectionner une période"));
    periode->setObjectName("periodeField");
    periode->setStyleSheet(working_.periode
                               ? QStringLiteral("QPushButton { color: #006699; border: 1.5px solid #006699; border-radius: 8px; "
                                                "padding: 8px; text-align: left; font-weight: 600; }")
                               : QStringLiteral("QPushButton { color: #616161; border: 1px solid #E0E0E0; border-radius: 8px; "
                                                "padding: 8px; text-align: left; }"));
    // Closes this sheet before the period choice starts. The callback receives no arguments, so
    // chip or account choices not yet applied are not passed on with it.
    connect(periode, &QPushButton::clicked, this, [this] {
        const auto choose = onChoosePeriod_;
        reject();
        if (choose) choose();
    });
    col->addWidget(periode);
    col->addStretch();
    v->addWidget(corps, 1);

    auto* appliquer = tsBouton("appliquerButton", QStringLiteral("Appliquer les filtres"), kOlsBleu);
    connect(appliquer, &QPushButton::clicked, this, [this] {
        const auto apply = onApply_;
        // The filters are copied before accept() for the same reason as the callback: after
        // closing, only locals are used. The caller thus receives a complete set, including fields
        // the user left alone.
        const OperationsFiltres w = working_;
        accept();
        if (apply) apply(w);
    });
    v->addWidget(appliquer);
    // Gives the chips their first look from the filters received. It must come after the type
    // buttons and both chip lists are filled, because redraw() dereferences every one of them.
    redraw();
    keepFormFromWheel(this);
}

// Restyles every chip from working_, which is the single source of truth. An unset filter compares
// unequal to any value, so its whole group appears unselected.
void FiltersSheet::redraw() {
    olsStylePuce(entree_, working_.type == TypeOperation::entree, QColor(0x2E7D32));
    olsStylePuce(sortie_, working_.type == TypeOperation::sortie, QColor(0xC62828));
    for (auto& [s, p] : statuts_) olsStylePuce(p, working_.statut == s, tsCouleurStatut(s));
    for (auto& [c, p] : categories_) olsStylePuce(p, working_.categorie == c, kOlsBleu);
}

// Reads op and comptes only during construction and copies what it shows into labels, so neither
// has to outlive the call. Later changes to the operation do not appear in an open sheet.
OperationDetailSheet::OperationDetailSheet(const OperationTresorerie& op, const std::vector<CompteTresorerie>& comptes,
                                           QWidget* parent, Actions actions)
    : QDialog(parent) {
    setObjectName("operationDetailSheet");
    setWindowTitle(QStringLiteral("Détail de l'opération"));
    setMaximumWidth(620);
    setMinimumWidth(420);
    setWindowModality(Qt::WindowModal);
    auto* v = new QVBoxLayout(this);
    olsPoignee(v);
    const bool entree = op.type == TypeOperation::entree;
    const QColor c = entree ? QColor(0x2E7D32) : QColor(0xC62828);
    auto* tete = new QHBoxLayout;
    auto* boite = tsIcone(entree ? "arrow_downward" : "arrow_upward", c, 24);
    boite->setFixedSize(44, 44);
    boite->setAlignment(Qt::AlignCenter);
    boite->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px;").arg(c.name(), olsTeinte(c, 26)));
    tete->addWidget(boite);
    auto* mv = new QVBoxLayout;
    // The sign and colour come from the operation's type, not from the sign of the amount.
    auto* montant = tsTexte((entree ? QStringLiteral("+ ") : QStringLiteral("- ")) + tsMontantDevise(op.montant),
                            QStringLiteral("color: %1; font-size: 22px; font-weight: 800;").arg(c.name()));
    montant->setObjectName("detailMontant");
    mv->addWidget(montant);
    mv->addWidget(tsTexte(QString::fromStdString(op.numero), QStringLiteral("color: #9E9E9E;")));
    tete->addLayout(mv, 1);
    const QColor sc = tsCouleurStatut(op.statut);
    auto* pill = tsTexte(tsLibelleStatut(op.statut), QStringLiteral("color: %1; background: %2; border-radius: 8px; "
                                                                    "padding: 2px 8px; font-weight: 600;")
                                                         .arg(sc.name(), olsTeinte(sc, 31)));
    pill->setObjectName("statusPill");
    tete->addWidget(pill, 0, Qt::AlignTop);
    v->addLayout(tete);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: #EEEEEE;"));
    v->addWidget(trait);

    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* grille = new QGridLayout(corps);
    grille->setColumnMinimumWidth(0, 110);
    int r = 0;
    // Adds one label and value row and moves r to the next row, so the order of calls is the order
    // on screen. The value label also stores its caption as a property, which is what valeur()
    // searches by.
    const auto ligne = [&](const QString& libelle, const QString& valeur, bool fort = false, QColor couleur = QColor(0x1A2740)) {
        auto* l = tsTexte(libelle, QStringLiteral("color: #9E9E9E;"));
        l->setObjectName("detailLabel");
        auto* val = tsTexte(valeur, QStringLiteral("color: %1; %2").arg(couleur.name(), fort ? "font-weight: 600;" : ""));
        val->setObjectName("detailValue");
        val->setProperty("libelle", libelle);
        val->setWordWrap(true);
        grille->addWidget(l, r, 0, Qt::AlignTop);
        grille->addWidget(val, r, 1);
        ++r;
    };
    ligne(QStringLiteral("Libellé"), QString::fromStdString(op.libelle), true);
    const DateTime l = op.dateOperation.toLocal();
    const QLocale fr(QLocale::French, QLocale::France);
    // The French locale is explicit, so day and month names do not depend on the system's
    // language. French day names are lower case, hence tsCapitalize. Hours and minutes are padded
    // to two digits: 9 h 5 min shows as 09:05.
    ligne(QStringLiteral("Date"),
          tsCapitalize(fr.toString(tsJourLocal(op.dateOperation), QStringLiteral("dddd d MMMM yyyy")) + QStringLiteral(", ") +
                       QStringLiteral("%1:%2").arg(l.hour(), 2, 10, QLatin1Char('0')).arg(l.minute(), 2, 10, QLatin1Char('0'))));
    ligne(QStringLiteral("Catégorie"), tsLibelleCategorie(op.categorie));
    ligne(QStringLiteral("Compte"), QString::fromStdString(op.compteNom));
    // The operation holds only the id of the destination account, so the name is looked up in
    // comptes. If no account has that id, the row is omitted.
    if (op.compteDestinationId)
        for (const auto& cpt : comptes)
            if (cpt.id == *op.compteDestinationId) {
                ligne(QStringLiteral("Compte destination"), QString::fromStdString(cpt.nom));
                break;
            }
    // Optional fields add a row only when they are set, so valeur() returns nullopt for the absent
    // ones.
    if (op.tiersNom) ligne(QStringLiteral("Tiers"), QString::fromStdString(*op.tiersNom));
    if (op.reference) ligne(QStringLiteral("Référence"), QString::fromStdString(*op.reference));
    if (op.notes) ligne(QStringLiteral("Notes"), QString::fromStdString(*op.notes));
    if (op.estRapprochee) ligne(QStringLiteral("Rapprochement"), QStringLiteral("✓ Rapproché"), false, QColor(0x1565C0));
    else ligne(QStringLiteral("Rapprochement"), QStringLiteral("Non rapproché"), false, QColor(0x9E9E9E));
    ligne(QStringLiteral("Créé par"), QString::fromStdString(op.createdByName));
    // r is now one past the last row. Giving that empty row all the stretch keeps the filled rows
    // packed at the top.
    grille->setRowStretch(r, 1);
    defile->setWidget(corps);
    v->addWidget(defile, 1);
    // Without a lancer callback the sheet is read-only, with neither buttons nor note. This test
    // is also what lets the button handlers call lancer without checking it.
    if (actions.lancer) ajouterActions(v, op, actions);
    resize(560, 520);
}

// Picks a note and buttons from the operation's state. The branches are ordered: draft and
// cancelled come first, then the links that tie an operation to something else, and only an
// operation matching none of them can offer the correction. Moving the last branches up would
// offer it for linked operations too.
void OperationDetailSheet::ajouterActions(QVBoxLayout* v, const OperationTresorerie& op, const Actions& actions) {
    auto* rang = new QHBoxLayout;
    QString note;
    // Every button closes the sheet, then passes its action word to lancer, which does the actual
    // work. The callback and the word are captured by value because actions is only a reference
    // valid during construction.
    const auto bouton = [&](const char* name, const QString& texte, const QColor& fond, const char* action) {
        auto* b = tsBouton(name, texte, fond);
        const QString quoi = QString::fromLatin1(action);
        const auto lancer = actions.lancer;
        connect(b, &QPushButton::clicked, this, [this, lancer, quoi] {
            accept();
            lancer(quoi);
        });
        rang->addWidget(b);
        return b;
    };
    // A draft transfer gets a note and no validate or modify button, so a user with entry rights
    // sees only cancel and delete. Another draft, for a user holding both rights, shows validate,
    // modify, cancel and delete in that order.
    if (op.statut == StatutOperation::brouillon) {
        if (op.categorie == CategorieOperation::virement)
            note = QString::fromUtf8("Une demande de virement se valide par « Approuver » dans la liste des opérations.");
        else if (actions.peutValider)
            bouton("validerOperation", QStringLiteral("Valider"), QColor(0x2E7D32), "valider");
        else
            note = QString::fromUtf8("La validation d'une opération est réservée à la gestion des comptes.");
        if (actions.peutSaisir) {
            if (op.categorie != CategorieOperation::virement)
                bouton("modifierOperation", QStringLiteral("Modifier"), QColor(0x006699), "modifier");
            bouton("annulerOperation", QString::fromUtf8("Annuler l'opération"), QColor(0xEF6C00), "annuler");
            ajouterSuppression(rang, actions);
        }
    } else if (op.statut == StatutOperation::annulee) {
        note = QString::fromUtf8("Opération annulée : elle ne compte dans aucun solde.");
        if (actions.peutSaisir) ajouterSuppression(rang, actions);
    } else if (op.factureId) {
        // The invoice link is tested before the settlement link, so an operation with both gets
        // this note. An empty reglementId counts as no settlement and falls through to the later
        // tests.
        note = QString::fromUtf8("Opération d'un règlement : elle se corrige depuis la facture réglée.");
    } else if (op.reglementId && !op.reglementId->empty()) {
        // A client's deposit: its reverse would leave the client's credit
        // and the drawer as they are; cancelling the settlement moves all three.
        note = QString::fromUtf8("Opération d'un règlement : elle se corrige en annulant ce règlement.");
    } else if (TresorerieService::suitUneCloture(op)) {
        note = QString::fromUtf8("Opération d'une clôture de caisse : elle suit ce que la caisse a compté et ne se "
                                 "corrige pas à part.");
    } else if (op.categorie == CategorieOperation::virement) {
        // Its reverse would be a transfer request without its other account,
        // which no approval can validate.
        note = QString::fromUtf8("Virement interne validé : il se corrige par un virement inverse entre les mêmes "
                                 "comptes, à demander puis approuver.");
    } else if (actions.peutSaisir) {
        note = QString::fromUtf8("Une opération validée ne se modifie pas : « Corriger » saisit l'opération inverse, "
                                 "en brouillon, à valider.");
        // The only path that offers a correction: neither draft nor cancelled, tied to no invoice,
        // settlement or cash closing, not a transfer, and opened by a user with entry rights.
        bouton("corrigerOperation", QStringLiteral("Corriger"), QColor(0x006699), "corriger");
    } else {
        note = QString::fromUtf8("Une opération validée ne se modifie pas : sa correction est une opération inverse, "
                                 "saisie par qui peut créer des opérations.");
    }
    if (!note.isEmpty()) {
        auto* n = tsTexte(note, QStringLiteral("color: #616161;"));
        n->setObjectName("actionsNote");
        n->setWordWrap(true);
        v->addWidget(n);
    }
    // The row has not been added to v yet, so nothing owns it and it must be deleted by hand. The
    // count has to be tested before addStretch(), since a stretch is itself an item and would make
    // the row look filled.
    if (rang->count() == 0) {
        delete rang;
        return;
    }
    rang->addStretch();
    v->addLayout(rang);
}

// Called for drafts and cancelled operations when the user has entry rights; the other states
// never get this button.
void OperationDetailSheet::ajouterSuppression(QHBoxLayout* rang, const Actions& actions) {
    // Deleting asks a second press: the first turns the button into its confirmation.
    auto* b = tsBouton("supprimerOperation", QStringLiteral("Supprimer"), QColor(0xC62828));
    const auto lancer = actions.lancer;
    connect(b, &QPushButton::clicked, this, [this, b, lancer] {
        // A property that was never set reads as false, so the first press lands here and returns
        // without closing. The state lives on the button and is not reset while the sheet stays
        // open; a newly opened sheet asks again.
        if (!b->property("confirmer").toBool()) {
            b->setProperty("confirmer", true);
            b->setText(QStringLiteral("Confirmer la suppression"));
            return;
        }
        accept();
        lancer(QStringLiteral("supprimer"));
    });
    rang->addWidget(b);
}

// Finds a displayed value by its exact caption, accents and case included, searching the nested
// widgets of the scroll area as well. nullopt means the row is not there, which differs from a row
// whose text is empty.
std::optional<QString> OperationDetailSheet::valeur(const QString& libelle) const {
    for (auto* l : findChildren<QLabel*>("detailValue"))
        if (l->property("libelle").toString() == libelle) return l->text();
    return std::nullopt;
}

}  // namespace tavrin::tresorerie
