/*
 * Builds the form of one account and the chooser of a built-in chart, sharing a few helpers for
 * labels, check boxes and the button row. Each constructor lays out its widgets and connects them;
 * from then on the widgets hold the state, except the account's class, which the form mirrors in a
 * field of its own. The main button turns that state into result_ and then accepts, while
 * "Annuler" rejects and leaves result_ empty. Neither dialog writes to a service, so the caller
 * has to store or apply what it gets back.
 */
#include "features/comptabilite/screens/plan_comptable_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"

namespace tavrin::comptabilite {

namespace {

// An error line for the field above it. It starts hidden, so it takes no room in the layout until
// valider() gives it a text and shows it. Like the other helpers it returns a widget without a
// parent; adding it to the dialog's layout gives it its owner.
QLabel* pcdChampErreur(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QColor(AppTheme::failure).name()));
    l->setWordWrap(true);
    l->hide();
    return l;
}

QLabel* pcdLegende(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-size: 12px; color: #555555;"));
    return l;
}

QCheckBox* pcdInterrupteur(const char* name, const QString& text) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

// Cancel is connected here, as it does the same in both dialogs. The main button is handed back
// through sortie, which must not be null, for the caller to connect to its own action. The row has
// no owner until the caller adds it to a layout.
QHBoxLayout* pcdBoutons(QDialog* d, const QString& principal, const char* principalName, QPushButton** sortie) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("annulerButton");
    // Keeps Annuler from becoming the default button when it has the focus, so Enter goes to the
    // main button.
    annuler->setAutoDefault(false);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    row->addWidget(annuler);
    auto* ok = new QPushButton(principal);
    ok->setObjectName(principalName);
    ok->setDefault(true);
    ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 16px; }")
                          .arg(QColor(AppTheme::primary).name()));
    row->addWidget(ok);
    *sortie = ok;
    return row;
}

}  // namespace

// classe_ is read from compte_ after the argument has been moved into it, which works because
// compte_ is declared first in the class; keep that order. Without an account the form is for a
// new one and starts in class 4, active and not lettrable.
CompteFormDialog::CompteFormDialog(std::optional<Compte> compte, QWidget* parent)
    : QDialog(parent), compte_(std::move(compte)), classe_(compte_ ? compte_->classe : ClasseCompte::classe4_tiers) {
    setObjectName("compteFormDialog");
    setWindowTitle(compte_ ? QStringLiteral("Modifier le compte") : QStringLiteral("Nouveau compte"));
    setFixedWidth(500);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(6);

    auto* titre = new QLabel(windowTitle());
    titre->setObjectName("titleLabel");
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    col->addWidget(titre);
    col->addSpacing(8);

    col->addWidget(pcdLegende(QStringLiteral("Numéro de compte *")));
    numero_ = new QLineEdit(compte_ ? QString::fromStdString(compte_->numero) : QString());
    numero_->setObjectName("numeroInput");
    col->addWidget(numero_);
    numeroErreur_ = pcdChampErreur("numeroError");
    col->addWidget(numeroErreur_);

    col->addWidget(pcdLegende(QStringLiteral("Libellé *")));
    libelle_ = new QLineEdit(compte_ ? QString::fromStdString(compte_->libelle) : QString());
    libelle_->setObjectName("libelleInput");
    libelle_->setPlaceholderText(QStringLiteral("Ex: Clients"));
    col->addWidget(libelle_);
    libelleErreur_ = pcdChampErreur("libelleError");
    col->addWidget(libelleErreur_);

    col->addWidget(pcdLegende(QStringLiteral("Classe *")));
    classeBox_ = new QComboBox;
    classeBox_->setObjectName("classeCombo");
    for (ClasseCompte c : kClassesComptes) classeBox_->addItem(libelleClasse(c));
    // The enum's value is used as the place in the list, here and in choisirClasse(), so
    // kClassesComptes must stay in the enum's order. The change handler is connected further down
    // and does not run for this first choice.
    classeBox_->setCurrentIndex(static_cast<int>(classe_));
    col->addWidget(classeBox_);

    col->addWidget(pcdLegende(QStringLiteral("Type *")));
    typeBox_ = new QComboBox;
    typeBox_->setObjectName("typeCombo");
    // The order matters: enregistrer() reads place 1 as titrage and anything else as detail.
    typeBox_->addItem(libelleTypeCompte(TypeCompte::detail));
    typeBox_->addItem(libelleTypeCompte(TypeCompte::titrage));
    typeBox_->setCurrentIndex(compte_ && compte_->type == TypeCompte::titrage ? 1 : 0);
    col->addWidget(typeBox_);
    col->addSpacing(6);

    actif_ = pcdInterrupteur("actifSwitch", QStringLiteral("Compte actif"));
    actif_->setChecked(compte_ ? compte_->actif : true);
    col->addWidget(actif_);
    lettrable_ = pcdInterrupteur("lettrableSwitch", QStringLiteral("Lettrable"));
    lettrable_->setChecked(compte_ ? compte_->lettrable : false);
    col->addWidget(lettrable_);
    auto* sous = new QLabel(QStringLiteral("Permet le rapprochement bancaire"));
    sous->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; margin-left: 24px;").arg(QColor(AppTheme::mutedText).name()));
    col->addWidget(sous);
    col->addSpacing(10);

    QPushButton* ok = nullptr;
    col->addLayout(pcdBoutons(this, QStringLiteral("Enregistrer"), "enregistrerButton", &ok));
    connect(ok, &QPushButton::clicked, this, &CompteFormDialog::enregistrer);

    // Builds the example from the class's leading digit: with 4 it reads "Ex: 411000". It reads
    // classe_ when called, so classe_ must be updated before each call.
    auto hint = [this] {
        numero_->setPlaceholderText(QStringLiteral("Ex: ") + QChar(chiffreClasse(classe_)) + QStringLiteral("11000"));
    };
    hint();
    connect(classeBox_, &QComboBox::currentIndexChanged, this, [this, hint](int i) {
        // A combo box reports -1 when nothing is selected, which must not be used as an index.
        if (i < 0 || i >= static_cast<int>(kClassesComptes.size())) return;
        const ClasseCompte c = kClassesComptes[static_cast<std::size_t>(i)];
        if (c == classe_) return;
        classe_ = c;
        // A number of another class would fail its check: start it again.
        const QString n = numero_->text();
        // With 411000 typed, a change to a class whose digit is 5 empties the field, while a
        // number already starting with 5 stays.
        if (!n.isEmpty() && !n.startsWith(QChar(chiffreClasse(c)))) numero_->clear();
        hint();
    });
}

// Goes through the combo box so that the handler above runs: by the time this returns, classe_,
// the number and the example have followed the new class.
void CompteFormDialog::choisirClasse(ClasseCompte classe) { classeBox_->setCurrentIndex(static_cast<int>(classe)); }

// Rewrites both error lines on each run, so a message goes away once its field is right. The
// number and the label are checked independently, and both errors can show at once.
bool CompteFormDialog::valider() {
    const QString numero = numero_->text().trimmed();
    QString erreurNumero;
    // The first failing check gives the only message for the number: "41a" is refused for its
    // letter before its class is looked at, and "512000" in class 4 fails on its first digit.
    if (numero.isEmpty()) erreurNumero = QStringLiteral("Le numéro est requis");
    // not typed: an account number is a code of digits
    else if (!QRegularExpression(QStringLiteral("^\\d+$")).match(numero).hasMatch())
        erreurNumero = QStringLiteral("Le numéro doit contenir uniquement des chiffres");
    else if (!numero.startsWith(QChar(chiffreClasse(classe_))))
        erreurNumero = QStringLiteral("Le numéro doit commencer par ") + QChar(chiffreClasse(classe_)) +
                       QStringLiteral(" pour la classe ") + libelleClasse(classe_);
    numeroErreur_->setText(erreurNumero);
    numeroErreur_->setVisible(!erreurNumero.isEmpty());
    const bool libelleVide = libelle_->text().trimmed().isEmpty();
    libelleErreur_->setText(libelleVide ? QStringLiteral("Le libellé est requis") : QString());
    libelleErreur_->setVisible(libelleVide);
    return erreurNumero.isEmpty() && !libelleVide;
}

// Does nothing but show the errors when a check fails, so the dialog stays open with what was
// typed. Otherwise it builds a whole record, not a list of changes.
void CompteFormDialog::enregistrer() {
    if (!valider()) return;
    // One instant serves the whole record, so a new account has equal createdAt and updatedAt, and
    // its id carries the same milliseconds.
    const DateTime now = DateTime::now();
    // An edit keeps the id and createdAt of the account it was given; only a new account gets an
    // id made from the clock, such as "compte_" followed by the milliseconds since the epoch.
    Compte c{.id = compte_ ? compte_->id : "compte_" + std::to_string(now.millisecondsSinceEpoch()),
             .numero = numero_->text().trimmed().toStdString(),
             .libelle = libelle_->text().trimmed().toStdString(),
             .classe = classe_,
             .type = typeBox_->currentIndex() == 1 ? TypeCompte::titrage : TypeCompte::detail,
             // The form does not show the parent: an edit keeps it.
             .compteParentId = compte_ ? compte_->compteParentId : std::nullopt,
             .actif = actif_->isChecked(),
             .lettrable = lettrable_->isChecked(),
             .createdAt = compte_ ? compte_->createdAt : now,
             .updatedAt = now};
    // Set before accept(), which signals at once: a slot connected to it may already read
    // result(). That result() is the record and hides QDialog's integer code of the same name.
    result_ = std::move(c);
    accept();
}

// The two radio buttons choose the chart and the check box chooses between adding and replacing.
// Nothing is recorded until "Appliquer" is clicked.
ModeleDialog::ModeleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("modeleDialog");
    setWindowTitle(QStringLiteral("Charger un modèle de plan comptable"));
    setFixedWidth(400);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(6);
    auto* titre = new QLabel(windowTitle());
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    col->addWidget(titre);
    auto gras = [](const QString& t) {
        auto* l = new QLabel(t);
        l->setStyleSheet(QStringLiteral("font-weight: 700;"));
        return l;
    };
    col->addWidget(gras(QStringLiteral("Choisissez le modèle à charger:")));
    // Adds a radio button with its explanation below it. Both buttons end up with the dialog as
    // parent, and Qt keeps radio buttons of one parent exclusive, so no button group is needed.
    auto choix = [&](const char* name, const QString& texte, const QString& sousTitre) {
        auto* r = new QRadioButton(texte);
        r->setObjectName(name);
        col->addWidget(r);
        auto* s = new QLabel(sousTitre);
        s->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; margin-left: 24px;").arg(QColor(AppTheme::mutedText).name()));
        col->addWidget(s);
        return r;
    };
    ohada_ = choix("ohadaRadio", QStringLiteral("OHADA"), QStringLiteral("Plan comptable OHADA (système comptable africain)"));
    pcg_ = choix("pcgRadio", QStringLiteral("PCG Français"), QStringLiteral("Plan Comptable Général français"));
    ohada_->setChecked(true);

    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::divider).name()));
    col->addWidget(trait);
    col->addWidget(gras(QStringLiteral("Mode d'application:")));
    remplacer_ = pcdInterrupteur("remplacerSwitch", QStringLiteral("Remplacer le plan existant"));
    col->addWidget(remplacer_);
    remplacerSousTitre_ = new QLabel;
    remplacerSousTitre_->setObjectName("remplacerSubtitle");
    col->addWidget(remplacerSousTitre_);

    avertissement_ = new QFrame;
    avertissement_->setObjectName("remplacerWarning");
    // The selector names this one frame, because QLabel derives from QFrame and a plain QFrame
    // rule would also apply to the labels inside.
    avertissement_->setStyleSheet(QStringLiteral("QFrame#remplacerWarning { border: 1px solid %1; border-radius: 8px; "
                                                 "background: #FFF3E0; }")
                                      .arg(QColor(AppTheme::warning).name()));
    // Given the frame as parent, the layout puts the icon and the text inside it, so hiding the
    // frame hides the whole warning.
    auto* av = new QHBoxLayout(avertissement_);
    auto* icone = new QLabel(AppTheme::iconText("warning"));
    icone->setFont(AppTheme::iconFont(20));
    icone->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(QColor(AppTheme::warning).name()));
    av->addWidget(icone);
    auto* texte = new QLabel(
        QStringLiteral("Attention: Cette action est irréversible. Tous vos comptes personnalisés seront perdus."));
    texte->setWordWrap(true);
    texte->setStyleSheet(QStringLiteral("border: none;"));
    av->addWidget(texte, 1);
    col->addWidget(avertissement_);
    col->addSpacing(10);

    QPushButton* ok = nullptr;
    col->addLayout(pcdBoutons(this, QStringLiteral("Appliquer"), "appliquerButton", &ok));
    connect(ok, &QPushButton::clicked, this, [this] {
        // The strings are those ModeleChoix lists. The result is stored before accept() so that it
        // is there when the dialog signals its end.
        result_ = ModeleChoix{.modele = pcg_->isChecked() ? "pcg" : "ohada", .remplacer = remplacer_->isChecked()};
        accept();
    });
    connect(remplacer_, &QCheckBox::toggled, this, [this] { montrerRemplacement(); });
    // toggled fires only on a change, so the first state is drawn by hand; without this call the
    // warning would show although the box starts unchecked, above an empty subtitle.
    montrerRemplacement();
}

// Draws the subtitle's text, its colour and the warning from the check box alone, so the three
// agree whichever way it was toggled.
void ModeleDialog::montrerRemplacement() {
    const bool on = remplacer_->isChecked();
    remplacerSousTitre_->setText(on ? QStringLiteral("⚠️ Tous les comptes existants seront supprimés")
                                    : QStringLiteral("Ajouter uniquement les comptes manquants"));
    remplacerSousTitre_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                                           .arg(on ? QColor(AppTheme::warning).name() : QColor(AppTheme::mutedText).name()));
    // Hiding it explicitly before the dialog is shown keeps it hidden when the dialog then shows
    // its children.
    avertissement_->setVisible(on);
}

}  // namespace tavrin::comptabilite
