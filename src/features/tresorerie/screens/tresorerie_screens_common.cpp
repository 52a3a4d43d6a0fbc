/*
 * Supplies the treasury screens with their shared wording, colours, icons, date formats, widgets
 * and page plumbing. Most functions are stateless: they turn a value into a QString, QColor or
 * icon name, or build a widget that the caller places in a layout. Those that run later, after a
 * save, a page's closing or a refresh tick, hold the widget through a QPointer and check it first,
 * since it may be gone by then. tsCorpsTableau and tsConfirmer are assembled from the smaller
 * label, icon and button builders.
 */
#include "features/tresorerie/screens/tresorerie_screens_common.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_applied_otherwise.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/services/tresorerie_service.h"

namespace tavrin::tresorerie {

// Only LanOperationAppliedOtherwise is turned into a follow-up; any other exception from write
// reaches the caller, which has to report it. The form itself is not touched here, only in the
// returned function, because widgets belong to the main thread.
std::function<void()> tsSauverFormulaire(QDialog* form, const std::function<void()>& write,
                                         std::function<void()> finir) {
    try {
        write();
    } catch (const LanOperationAppliedOtherwise& e) {
        // The message is copied now because e ends with the catch block. If the form was closed in
        // the meantime, neither finir nor the closing runs.
        return [moi = QPointer<QDialog>(form), finir = std::move(finir), raison = QString::fromUtf8(e.what())] {
            if (!moi) return;
            finir();
            closeFormAppliedOtherwise(moi, raison);
        };
    }
    // An empty std::function throws when called, so the caller must test the result before
    // invoking it.
    return {};
}

QString tsMontant(double montant) { return QString::fromStdString(AppConstants::montantFormat().format(montant)); }

QString tsMontantDevise(double montant) {
    return tsMontant(montant) + QLatin1Char(' ') + QString::fromStdString(AppConstants::currencySymbol);
}

QString tsErreur(const QString& message) { return QStringLiteral("Erreur : Exception: ") + message; }

bool tsDroit(const std::optional<users::User>& user, const char* feature) {
    if (!user) return false;
    return user->isAdmin || user->hasFeaturePermission(kModuleTresorerie, feature);
}

// The switch has no default, so a compiler can warn when a new enumerator is left out. A value
// outside the enum, for example from a cast, falls through to the empty string.
QString tsLibelleStatut(StatutOperation statut) {
    switch (statut) {
        case StatutOperation::brouillon: return QStringLiteral("Brouillon");
        case StatutOperation::validee: return QString::fromUtf8("Validée");
        case StatutOperation::annulee: return QStringLiteral("Annulée");
    }
    return {};
}

// QColor built from a plain 0xRRGGBB number ignores the alpha byte, so these colours are opaque.
// An unknown value gets the same grey as brouillon.
QColor tsCouleurStatut(StatutOperation statut) {
    switch (statut) {
        case StatutOperation::brouillon: return QColor(0x9E9E9E);
        case StatutOperation::validee: return QColor(0x4CAF50);
        case StatutOperation::annulee: return QColor(0xF44336);
    }
    return QColor(0x9E9E9E);
}

QString tsLibelleCategorie(CategorieOperation categorie) {
    return QString::fromStdString(libelleCategorie(categorie));
}

QColor tsCouleurCategorie(CategorieOperation categorie) {
    switch (categorie) {
        case CategorieOperation::reglementClient: return QColor(0x1565C0);
        case CategorieOperation::paiementFournisseur: return QColor(0xFF8F00);
        case CategorieOperation::virement: return QColor(0x6A1B9A);
        case CategorieOperation::fraisGeneraux: return QColor(0x00695C);
        case CategorieOperation::salaires: return QColor(0x558B2F);
        case CategorieOperation::autreEntree: return QColor(0x2E7D32);
        case CategorieOperation::autreSortie: return QColor(0xC62828);
    }
    return QColor(0x9E9E9E);
}

// The names are string literals: they live for the whole program and must not be freed. An unknown
// value shares the icon of fraisGeneraux.
const char* tsIconeCategorie(CategorieOperation categorie) {
    switch (categorie) {
        case CategorieOperation::reglementClient: return "payments";
        case CategorieOperation::paiementFournisseur: return "shopping_cart";
        case CategorieOperation::virement: return "swap_horiz";
        case CategorieOperation::fraisGeneraux: return "receipt";
        case CategorieOperation::salaires: return "people";
        case CategorieOperation::autreEntree: return "add_circle";
        case CategorieOperation::autreSortie: return "remove_circle";
    }
    return "receipt";
}

QString tsLibelleTypeCompte(TypeCompte type) {
    switch (type) {
        case TypeCompte::banque: return QStringLiteral("Banque");
        case TypeCompte::caisse: return QStringLiteral("Caisse");
        case TypeCompte::mobileMoney: return QStringLiteral("Mobile Money");
    }
    return {};
}

// An unknown type falls back to the bank's icon here and to the bank's colour in
// tsCouleurTypeCompte, so the two stay consistent.
const char* tsIconeTypeCompte(TypeCompte type) {
    switch (type) {
        case TypeCompte::banque: return "account_balance";
        case TypeCompte::caisse: return "point_of_sale";
        case TypeCompte::mobileMoney: return "phone_android";
    }
    return "account_balance";
}

QColor tsCouleurTypeCompte(TypeCompte type) {
    switch (type) {
        case TypeCompte::banque: return QColor(0x1565C0);
        case TypeCompte::caisse: return QColor(0x4CAF50);
        case TypeCompte::mobileMoney: return QColor(0xFF9800);
    }
    return QColor(0x1565C0);
}

QString tsCapitalize(const QString& texte) {
    if (texte.isEmpty()) return texte;
    return texte.left(1).toUpper() + texte.mid(1);
}

QString tsJourLong(const QDate& jour) {
    // The locale is fixed to French whatever the machine's language. Its day names are lower case,
    // hence tsCapitalize: "lundi 3 mars 2025" becomes "Lundi 3 mars 2025".
    return tsCapitalize(QLocale(QLocale::French, QLocale::France).toString(jour, QStringLiteral("dddd d MMMM yyyy")));
}

QDate tsJourLocal(const DateTime& t) {
    // Converting before reading the parts decides the day near midnight: 23:30 UTC on 3 March is
    // already 4 March at UTC+1.
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}

QString tsJourCourt(const QDate& jour) { return jour.toString(QStringLiteral("dd/MM/yy")); }

QString tsJour(const DateTime& t) { return tsJourLocal(t).toString(QStringLiteral("dd/MM/yyyy")); }

QString tsJourHeure(const DateTime& t) {
    const DateTime l = t.toLocal();
    // Hour and minute are padded to two digits, so 9 h 5 gives "09:05". tsJour receives t, not l,
    // as it does its own conversion to local time.
    return tsJour(t) + QStringLiteral(" %1:%2").arg(l.hour(), 2, 10, QLatin1Char('0')).arg(l.minute(), 2, 10, QLatin1Char('0'));
}

void tsOuvrirPage(QWidget* from, QWidget* page, std::function<void()> afterClose) {
    if (afterClose) {
        QPointer<QWidget> source(from);
        // The callback hangs on the page's destruction, not on its being hidden. With from as
        // context, the connection disappears along with it.
        QObject::connect(page, &QObject::destroyed, from, [source, afterClose] {
            if (source) afterClose();
        });
    }
    // The search starts at from's parent and stops at the nearest PageStack. A null from skips the
    // loop and opens a window.
    for (QWidget* p = from ? from->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) {
            s->push(page);
            return;
        }
    // Without this attribute, closing the window would only hide it: the page would stay in memory
    // and afterClose would not run.
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (from) page->resize(from->window()->size());
    page->show();
}

// Returns at once, without waiting for the answer, so the outcome arrives only through onConfirm.
// The dialog deletes itself on closing, and a caller should not keep the returned pointer beyond
// that.
QDialog* tsConfirmer(QWidget* parent, const QString& titre, const QString& texte, const QString& confirmer,
                     const QColor& colour, std::function<void()> onConfirm) {
    auto* d = new QDialog(parent);
    d->setObjectName("confirmDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(titre);
    auto* v = new QVBoxLayout(d);
    auto* t = tsTexte(titre, QStringLiteral("font-size: 18px; font-weight: 700;"));
    t->setObjectName("confirmTitle");
    v->addWidget(t);
    auto* corps = tsTexte(texte);
    corps->setObjectName("confirmText");
    corps->setWordWrap(true);
    v->addWidget(corps);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("cancelButton");
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    h->addWidget(annuler);
    auto* ok = tsBouton("confirmButton", confirmer, colour);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    h->addWidget(ok);
    v->addLayout(h);
    // Only the confirm button leads to accepted; "Annuler", Escape and the window's close button
    // end in reject. An empty onConfirm is allowed.
    QObject::connect(d, &QDialog::accepted, d, [onConfirm = std::move(onConfirm)] {
        if (onConfirm) onConfirm();
    });
    d->setWindowModality(Qt::WindowModal);
    d->open();
    return d;
}

QLabel* tsTexte(const QString& texte, const QString& style) {
    auto* l = new QLabel(texte);
    // QLabel derives from QFrame, so a parent's QFrame rule could draw a border around it; the
    // prefix prevents that. The caller's style comes last and wins on a repeated property, and
    // must hold bare declarations without a selector.
    l->setStyleSheet(QStringLiteral("border: none; background: transparent; ") + style);
    return l;
}

QLabel* tsIcone(const char* icon, const QColor& colour, int px) {
    // The icon is text drawn in an icon font, so iconText and iconFont go together, and the tint
    // is simply the text colour.
    auto* l = new QLabel(AppTheme::iconText(icon));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(colour.name()));
    return l;
}

QPushButton* tsBouton(const char* name, const QString& texte, const QColor& fond, const char* icon) {
    auto* b = icon ? new QPushButton(AppTheme::icon(icon, QColor(Qt::white), 18), texte) : new QPushButton(texte);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    // The disabled grey is a rule of its own, so setEnabled is enough to change the look.
    // fond.name() carries no alpha.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; "
                                    "padding: 8px 16px; font-weight: 600; } QPushButton:disabled { background: #BDBDBD; }")
                         .arg(fond.name()));
    return b;
}

// Callers switch pages by index, so the three addWidget calls on body must keep their order. rows
// must point to a real pointer; the layout written there belongs to the card.
QStackedWidget* tsCorpsTableau(const char* pageName, const char* tableName, QVBoxLayout** rows, const char* icon,
                               const QString& texteVide, const QString& styleVide,
                               const std::function<void(QVBoxLayout*)>& sous) {
    auto* body = new QStackedWidget;
    body->addWidget(loadingPage(true));
    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    QVBoxLayout* col = nullptr;
    defile->setWidget(pageBackgroundBody(pageName, QMargins(16, 16, 16, 16), 0, &col));
    auto* carte = new QFrame;
    carte->setObjectName(tableName);
    // The selector names the card itself, which keeps its border and rounded corners off the
    // labels and frames inside it.
    carte->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; border: 1px solid #E0E0E0; }").arg(tableName));
    *rows = new QVBoxLayout(carte);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(0);
    col->addWidget(carte);
    // The scroll area stretches its content to the viewport; this stretch takes the spare height,
    // so a short table stays at the top with its card fitted to its rows.
    col->addStretch();
    body->addWidget(defile);
    auto* vide = new QWidget;
    auto* v = new QVBoxLayout(vide);
    v->addStretch();
    auto* i = tsIcone(icon, QColor(AppTheme::hint), 56);
    i->setAlignment(Qt::AlignCenter);
    v->addWidget(i);
    auto* t = tsTexte(texteVide, styleVide);
    t->setObjectName("emptyText");
    t->setAlignment(Qt::AlignCenter);
    v->addWidget(t);
    // Called before the closing stretch, so whatever sous adds is centred vertically together with
    // the icon and text.
    if (sous) sous(v);
    v->addStretch();
    body->addWidget(vide);
    return body;
}

void tsBoutonCentre(QVBoxLayout* v, QPushButton* bouton) {
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(bouton);
    h->addStretch();
    v->addLayout(h);
}

Subscription tsSuivreRafraichissement(QWidget* page, PostedValueNotifier<int>* counter, std::function<void()> reload) {
    QPointer<QWidget> moi(page);
    PostedValueNotifier<int>& compteur = counter ? *counter : DataRepositoryFeed::instance().refreshCounter();
    return compteur.listen([moi, reload = std::move(reload)](const int&) {
        // A tick that comes while the page is hidden is dropped, not kept for later, so showing
        // the page again does not by itself trigger reload here.
        if (moi && moi->isVisible()) reload();
    });
}

}  // namespace tavrin::tresorerie
