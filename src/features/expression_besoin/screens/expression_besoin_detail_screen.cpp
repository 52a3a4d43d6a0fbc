/*
 * Shows one requisition as a full sheet and runs the steps that its status and the user's rights
 * allow. loadData fetches the record into expression_, then rebuild drops the old widgets and
 * makes new ones from it, so the cards keep no state of their own. A button sends its label to
 * runAction, which opens the form, or asks for confirmation, works through BusyPress and ends in a
 * new load or, after a removal, in closing the sheet. Rights must be read before content is drawn,
 * since actions() rests on them. Callbacks that may come late hold a QPointer to the screen and do
 * nothing once it is gone.
 */
#include "features/expression_besoin/screens/expression_besoin_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "features/expression_besoin/screens/expression_besoin_form_screen.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::expression_besoin {

namespace {

using S = StatutExpressionBesoin;
QString ebdQ(const std::string& s) { return QString::fromStdString(s); }
const QColor kEbdVert(0x2E7D32), kEbdTeal(0x009688), kEbdRouge(0xD32F2F), kEbdOrange(0xEF6C00);

// Makes an empty card and hands its layout back through corps, which must not be null. The frame
// has no parent yet, so the caller must put it in a layout, which also gives an owner to the
// labels inside.
QFrame* ebdCarte(const QString& titre, QVBoxLayout** corps, QWidget* droite = nullptr) {
    auto* f = new QFrame;
    f->setObjectName("ebdCard");
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame rule
    // would draw the border around every label in the card.
    f->setStyleSheet("QFrame#ebdCard { background: white; border: 1px solid #E3E6EC; border-radius: 10px; }");
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(6);
    // A title or a right-hand widget is enough to get the heading row. With neither, as for the
    // header card, the body starts at the top margin.
    if (!titre.isEmpty() || droite) {
        auto* h = new QHBoxLayout;
        auto* t = new QLabel(titre);
        t->setObjectName("cardTitle");
        t->setStyleSheet("font-size: 15px; font-weight: 700; color: #1A1A1A;");
        h->addWidget(t);
        h->addStretch();
        if (droite) h->addWidget(droite);
        v->addLayout(h);
    }
    *corps = v;
    return f;
}

QLabel* ebdChip(const StatutPresentation& st, const QString& name) {
    // The three values go in through one arg call, which fills the places in a single pass, so a
    // label holding a percent sign and a digit is not taken for a place to fill. The label is
    // escaped since the text is HTML.
    auto* l = new QLabel(QStringLiteral("<span style='font-family:\"%1\"'>%2</span> %3")
                             .arg(AppTheme::iconFontFamily(), AppTheme::iconText(st.icone), st.label.toHtmlEscaped()));
    l->setObjectName(name);
    QColor t = st.couleur;
    // The background is the status colour at an alpha of 30 out of 255, about 12 %, so the text in
    // the full colour stays readable on it.
    l->setStyleSheet(QString("QLabel { color: %1; background: rgba(%2,%3,%4,30); border-radius: 10px; padding: 3px 10px; font-weight: 700; }")
                         .arg(st.couleur.name())
                         .arg(t.red())
                         .arg(t.green())
                         .arg(t.blue()));
    return l;
}

QString ebdMontant(double v) {
    return QString::fromStdString(AppConstants::montantFormat().format(v)) + " " +
           QString::fromStdString(AppConstants::currencySymbol);
}
QString ebdMontantSeul(double v) { return QString::fromStdString(AppConstants::montantFormat().format(v)); }
// A quantity with its decimals (7,5 kg), as its field shows it.
QString ebdQuantite(double v) { return QString::fromStdString(formatInput(v, 3)); }

// Gives price × quantity = amount, with the currency on the amount alone. A price of 250 and a
// quantity of 4 read 250 × 4 = 1000 before the money format is applied. A line with no price
// counts as 0 and still gives a full text.
QString ebdLignePrix(const LigneExpressionBesoin& l) {
    const double pu = l.prixUnitaire.value_or(0);
    return ebdMontantSeul(pu) + QStringLiteral(" × ") + ebdQuantite(l.quantite) + QStringLiteral(" = ") +
           ebdMontant(l.quantite * pu);
}

// Returns a layout without a parent, which the caller must add to a card. The name goes on the
// value label, not on the caption, and is left unset when empty.
QHBoxLayout* ebdRang(const QString& label, const QString& valeur, const QColor& couleur = QColor(0x1A1A1A),
                     const QString& nom = {}) {
    auto* h = new QHBoxLayout;
    auto* l = new QLabel(label);
    l->setStyleSheet("color: #6B6B6B;");
    h->addWidget(l);
    h->addStretch();
    auto* v = new QLabel(valeur);
    if (!nom.isEmpty()) v->setObjectName(nom);
    v->setStyleSheet(QString("color: %1; font-weight: 600;").arg(couleur.name()));
    h->addWidget(v);
    return h;
}

// One step of the progress card. The label is UTF-8 text and is read with fromUtf8, as it holds
// accents; it also ends the object name of the step's mark.
struct EbdEtape {
    const char* label;
    S statut;
    const char* icone;  // none: the status's own
};

}  // namespace

// Gives a reference to one hook shared by all the screens, so the caller can assign the printing
// function through it. The hook starts empty, and while it is empty the order blocks show no print
// button.
ExpressionBesoinDetailScreen::ImprimerBc& ExpressionBesoinDetailScreen::imprimerBcHook() {
    static ImprimerBc hook;
    return hook;
}

ExpressionBesoinDetailScreen::ExpressionBesoinDetailScreen(std::string expressionId,
                                                           ExpressionBesoinScreenServices services, QWidget* parent)
    : QWidget(parent), expressionId_(std::move(expressionId)), services_(services.resolved()),
      load_(new ventes::LatestLoad(this)) {
    // rebuild picks pages by number: 0 while loading, 1 for not found, 2 for the sheet. The two
    // addWidget calls below must therefore keep their order after the page that ebPages puts
    // first.
    pages_ = ebPages(this, "expressionBesoinDetailScreen");
    auto* absent = new QWidget;
    auto* abv = new QVBoxLayout(absent);
    auto* abBar = new QHBoxLayout;
    abBar->addWidget(ebRetour(this));
    notFoundTitle_ = new QLabel;
    notFoundTitle_->setStyleSheet("font-size: 18px; font-weight: 700;");
    abBar->addWidget(notFoundTitle_, 1);
    abv->addLayout(abBar);
    notFound_ = new QLabel;
    notFound_->setObjectName("notFound");
    notFound_->setAlignment(Qt::AlignCenter);
    abv->addWidget(notFound_, 1);
    pages_->addWidget(absent);
    content_ = new QWidget;
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    pages_->addWidget(content_);

    QPointer<ExpressionBesoinDetailScreen> moi(this);
    // A change made elsewhere reloads the sheet silently, without going back to the loading page.
    // A hidden screen skips it and does not catch up by this path when it is shown again.
    refresh_ = services_.refreshCounter->listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadData(true);
    });
    // The not-found texts hold a term the user can rename, so they are written again on a change.
    // No load is needed, as the record itself has not changed.
    terms_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->rebuild();
    });
    // This comes before any drawing because actions() reads the flags set here; the other way
    // round, the first sheet could lack its buttons.
    loadPermissions();
    rebuild();
    loadData(false);
}

ExpressionBesoinDetailScreen::~ExpressionBesoinDetailScreen() = default;

// Copies the user's rights into flags. An administrator gets them all; anyone else needs the named
// permission. With no user, the flags keep their initial values and user_ stays empty, which
// actions() has to allow for.
void ExpressionBesoinDetailScreen::loadPermissions() {
    user_ = services_.utilisateur();
    if (!user_) return;
    auto droit = [this](const char* f) { return user_->isAdmin || user_->hasFeaturePermission("expression_besoin", f); };
    mayModify_ = droit("modifier");
    mayDelete_ = droit("supprimer");
    mayValidate_ = droit("valider");
    // Printing an order is the purchasing desk's right: without it the print would only fail.
    mayPrintBc_ = user_->isAdmin || user_->hasFeaturePermission("achat", "imprimer_bc");
}

// A plain load shows the loading page first; a silent one leaves the present sheet up until the
// new record is there. Both end in rebuild, whether the fetch succeeds or fails.
void ExpressionBesoinDetailScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        rebuild();
    }
    // The fetch gets its own copies of the service pointer and the id, so it does not read the
    // screen's members while it runs.
    ExpressionBesoinService* service = services_.service;
    const std::string id = expressionId_;
    QPointer<ExpressionBesoinDetailScreen> moi(this);
    load_->start(
        [service, id, moi]() -> std::function<void()> {
            auto e = service->getById(id);
            // The fetch returns this second function to apply its result, which keeps all changes
            // to the screen out of the fetch itself. It is mutable so that the record can be
            // moved, not copied, into expression_.
            return [moi, e = std::move(e)]() mutable {
                if (!moi) return;
                // An empty result is stored too: it is what makes rebuild show the not-found page.
                moi->expression_ = std::move(e);
                moi->loading_ = false;
                moi->rebuild();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            // On an error expression_ is left as it was, so a sheet that was already loaded comes
            // back after the message. If nothing had been loaded, the not-found page appears.
            ebErreur(moi, erreur);
            moi->loading_ = false;
            moi->rebuild();
        });
}

bool ExpressionBesoinDetailScreen::mobileLayout() const { return isMobile(this); }

// Lists the labels of the steps open now, in the order they are shown. The labels serve as
// identifiers too: runAction compares them, rebuild looks up colours by them and object names are
// made from them, so a changed text must be changed in all those places.
QStringList ExpressionBesoinDetailScreen::actions() const {
    QStringList a;
    if (!expression_) return a;
    const auto& e = *expression_;
    const bool charges = e.type == TypeExpressionBesoin::charges;
    // Editing and removal stop once the requisition leaves the draft status. A user with both
    // rights sees both on a draft, and neither after validation.
    if (e.statut == S::brouillon && mayModify_) a << QStringLiteral("Modifier");
    if (e.peutEtreValide() && mayValidate_) a << QStringLiteral("Valider");
    // Taking in charge exists for charges alone and uses the validation right. An articles
    // requisition at the same status gets no button here, as its next steps come from the
    // purchases.
    if (charges && e.statut == S::valide && mayValidate_) a << QStringLiteral("Prendre en charge");
    // A charge sent to delivery is confirmed there too: it has no goods to receive.
    if (charges && (e.statut == S::commandee || e.statut == S::enAttenteLivraison) && user_ &&
        (user_->isAdmin || user_->id == e.demandeurId))
        a << QStringLiteral("Confirmer réception");
    if (e.statut == S::brouillon && mayDelete_) a << QStringLiteral("Supprimer");
    return a;
}

// Asks, then runs the operation and reloads the sheet. The operation must not capture the screen,
// which may be closed before it ends; the callers give it the service pointer and an id by value.
void ExpressionBesoinDetailScreen::confirmer(const QString& titre, const QString& texte, const QString& bouton,
                                             const QColor& couleur, const std::function<void()>& operation,
                                             const QString& succes, MessageKind kind) {
    // The question comes first and the record is tested after the answer, because the id is read
    // from expression_ just below.
    if (!services_.confirmer(this, titre, texte, bouton, couleur) || !expression_) return;
    // The operation (a round trip on a client machine, owning what it uses)
    // on a worker under the action's kept key, the sheet saying it is busy.
    QPointer<ExpressionBesoinDetailScreen> moi(this);
    // The button's text becomes part of the action's key, so rewording a button also changes the
    // key under which its operation runs. For the receipt of charges it is "Confirmer", not the
    // longer label of the action.
    const std::string cle = bouton.toStdString(), id = expression_->id;
    BusyPress::of(this)->run(
        [operation, moi, succes, kind, cle, id]() -> std::function<void()> {
            ebActionCle(cle.c_str(), id, operation);
            // The message and the reload are handed back as a function rather than done beside the
            // operation, so they come after it has succeeded. When it throws, the error function
            // below runs instead and the sheet keeps its present state.
            return [moi, succes, kind] {
                if (!moi) return;
                showMessage(moi, succes, kind, std::chrono::seconds(4));
                moi->loadData(false);
            };
        },
        [moi](const QString& erreur) {
            if (moi) ebErreur(moi, erreur);
        },
        QStringLiteral("Enregistrement en cours..."));
}

// Single entry for the buttons and the menu items. An unknown label, or one that is no longer
// allowed, is ignored.
void ExpressionBesoinDetailScreen::runAction(const QString& action) {
    // The list is worked out again at the click, since a button may have been drawn for an earlier
    // status. The service still has the last word, as another user may have moved the record on
    // since the load.
    if (!expression_ || !actions().contains(action)) return;
    // A copy, not a reference: a silent refresh can replace expression_ while the text or the
    // operation still needs this number and id.
    const ExpressionBesoin e = *expression_;
    const QString numero = ebdQ(e.numero);
    ExpressionBesoinService* s = services_.service;
    if (action == "Modifier") {
        auto* form = new ExpressionBesoinFormScreen(e.id, TypeExpressionBesoin::articles, services_);
        QPointer<ExpressionBesoinDetailScreen> moi(this);
        // The form reports nothing back, so its destruction is the signal to reload. This happens
        // whether the user saved or gave up, at the cost of one load that may bring no change.
        connect(form, &QObject::destroyed, this, [moi] {
            if (moi) moi->loadData(false);
        });
        ebPousser(this, form);
    } else if (action == "Valider") {
        confirmer(QStringLiteral("Valider l'expression"),
                  QStringLiteral("Voulez-vous valider l'expression ") + numero +
                      QStringLiteral(" ?\n\nElle deviendra une demande d'achat."),
                  QStringLiteral("Valider"), kEbdVert, [s, id = e.id] { s->valider(id); },
                  QStringLiteral("Expression validée — Demande d'achat créée"), MessageKind::success);
    } else if (action == "Prendre en charge") {
        confirmer(QStringLiteral("Prendre en charge"),
                  QStringLiteral("Voulez-vous prendre en charge la demande ") + numero +
                      QStringLiteral(" ?\n\nElle passera au statut \"Commandée\" et le demandeur pourra confirmer la réception."),
                  QStringLiteral("Prendre en charge"), kEbdTeal, [s, id = e.id] { s->prendreEnChargeCharge(id); },
                  QStringLiteral("Demande prise en charge"), MessageKind::success);
    } else if (action == "Confirmer réception") {
        confirmer(QStringLiteral("Confirmer la réception"),
                  QStringLiteral("Confirmez-vous avoir reçu les charges de la demande ") + numero + QStringLiteral(" ?"),
                  QStringLiteral("Confirmer"), kEbdVert, [s, id = e.id] { s->confirmerCharge(id); },
                  QStringLiteral("Réception confirmée"), MessageKind::success);
    } else if (action == "Supprimer") {
        // Removal does not go through confirmer because it ends differently: there is no record
        // left to reload, so the sheet closes, and the operation also writes to the journal.
        if (!services_.confirmer(this, QStringLiteral("Supprimer l'expression"),
                                 QStringLiteral("Voulez-vous vraiment supprimer l'expression ") + numero + QStringLiteral(" ?"),
                                 QStringLiteral("Supprimer"), kEbdRouge))
            return;
        // The user is read here, before the work starts, and passed on as plain strings. With
        // nobody signed in, the journal entry gets two empty strings and the removal still goes
        // on.
        const auto u = services_.utilisateur();
        const std::string userId = u ? u->id : "", userName = u ? u->fullName() : "";
        auto* journal = services_.journal;
        QPointer<ExpressionBesoinDetailScreen> moi(this);
        BusyPress::of(this)->run(
            [s, journal, e, userId, userName, moi]() -> std::function<void()> {
                // The removal and its journal entry share one keyed action. The entry comes
                // second, so a removal that throws leaves no trace of a deletion that did not
                // happen.
                ebActionCle("supprimer", e.id, [&] {
                    s->remove(e.id);
                    // Logged once, when the removal went through.
                    journal->logDelete("expressions_besoin", e.id, userId, userName, e.numero);
                });
                return [moi] {
                    if (!moi) return;
                    // Chooses where the message will stand before the sheet is closed, since the
                    // sheet cannot carry it afterwards. A screen that is its own window uses its
                    // parent's window; one embedded in a larger window uses that window.
                    QWidget* dessous = moi->isWindow() && moi->parentWidget() ? moi->parentWidget()->window() : moi->window();
                    ebFermer(moi);
                    showMessage(dessous, QStringLiteral("Expression supprimée"), MessageKind::info,
                                std::chrono::seconds(4));
                };
            },
            [moi](const QString& erreur) {
                if (moi) ebErreur(moi, erreur);
            },
            QStringLiteral("Suppression en cours..."));
    }
}

// Redraws when the width crosses 600 and not at each step of a resize: going from 590 to 610
// rebuilds, going from 610 to 900 does not. While loading there is nothing to redraw, as the end
// of the load rebuilds with the width of that moment.
void ExpressionBesoinDetailScreen::resizeEvent(QResizeEvent* event) {
    // An old width of -1, which Qt gives when there was no earlier size, counts as narrow, so a
    // first showing at 600 or more also passes the test below.
    const bool avant = event->oldSize().width() < 600;
    QWidget::resizeEvent(event);
    if (avant != (width() < 600) && !loading_) rebuild();
}

// Brings the screen into line with loading_ and expression_, and can be called again at any time.
// Loading wins over the rest, then a missing record, then the sheet.
void ExpressionBesoinDetailScreen::rebuild() {
    const QString terme = ebdQ(AppTerminologyService::instance().singular("expression_besoin", "Expression de besoin"));
    if (loading_) {
        pages_->setCurrentIndex(0);
        return;
    }
    if (!expression_) {
        notFoundTitle_->setText(terme);
        notFound_->setText(terme + QStringLiteral(" non trouvée"));
        pages_->setCurrentIndex(1);
        return;
    }
    const ExpressionBesoin& e = *expression_;
    const StatutPresentation st = statutPresentation(e.statut);
    // takeAt gives up the item, so the widget and the item are both deleted here. Only widgets may
    // be put straight into contentLayout_: for a nested layout widget() is null, and the labels
    // inside would stay behind on the page.
    while (QLayoutItem* it = contentLayout_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    // App bar.
    auto* barre = new QFrame;
    barre->setObjectName("ebdAppBar");
    barre->setStyleSheet(QString("QFrame#ebdAppBar { background: white; border-bottom: 3px solid %1; }").arg(st.couleur.name()));
    auto* bh = new QHBoxLayout(barre);
    if (ebPeutRevenir(this)) {
        bh->addWidget(ebRetour(this, "backButton"));
    }
    bh->addWidget(ebdChip(st, "statusChip"));
    bh->addStretch();
    const QStringList actions = this->actions();
    const bool mobile = mobileLayout();
    // Makes a filled or an outlined button. The label is captured by copy, as the click comes long
    // after the loop variable is gone.
    auto bouton = [this](const QString& a, bool plein, const QColor& c) {
        auto* b = new QPushButton(a);
        b->setObjectName(QStringLiteral("action_") + a);
        // In the outlined style one arg call fills both places, since they bear the same number,
        // so the text and the border share a colour.
        b->setStyleSheet(plein ? QString("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 12px; font-weight: 600; }").arg(c.name())
                               : QString("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; padding: 6px 12px; }").arg(c.name()));
        connect(b, &QPushButton::clicked, this, [this, a] { runAction(a); });
        return b;
    };
    // A new action that gets a button needs an entry here, because at() throws on a missing label.
    // Removal has none: it is drawn as an icon on a wide screen and as a menu item on a narrow
    // one.
    const std::map<QString, QColor> couleurs = {{"Modifier", QColor(0x006699)},
                                                 {"Valider", kEbdVert},
                                                 {"Prendre en charge", kEbdTeal},
                                                 {"Confirmer réception", kEbdVert}};
    if (!mobile) {
        for (const QString& a : actions) {
            if (a == "Supprimer") {
                auto* suppr = new QToolButton;
                suppr->setObjectName("action_Supprimer");
                suppr->setToolTip(QStringLiteral("Supprimer"));
                suppr->setFont(AppTheme::iconFont(22));
                suppr->setText(AppTheme::iconText("delete"));
                suppr->setStyleSheet("color: #D32F2F;");
                suppr->setAutoRaise(true);
                connect(suppr, &QToolButton::clicked, this, [this] { runAction(QStringLiteral("Supprimer")); });
                bh->addWidget(suppr);
            } else {
                bh->addWidget(bouton(a, a != "Modifier", couleurs.at(a)));
            }
        }
    } else {
        QStringList menu;
        for (const QString& a : actions) {
            // On a narrow screen the two steps that move the requisition forward stay in view as
            // buttons. The others go to the menu, so a draft with full rights shows Valider, with
            // Modifier and Supprimer behind the dots.
            if (a == "Valider" || a == "Prendre en charge")
                bh->addWidget(bouton(a, true, couleurs.at(a)));
            else
                menu << a;
        }
        // No menu button is made when there is nothing to put behind it.
        if (!menu.isEmpty()) {
            auto* plus = new QToolButton;
            plus->setObjectName("moreMenu");
            plus->setFont(AppTheme::iconFont(22));
            plus->setText(AppTheme::iconText("more_vert"));
            plus->setPopupMode(QToolButton::InstantPopup);
            // setMenu does not take ownership, so the menu is given the button as parent and goes
            // with it at the next rebuild.
            auto* m = new QMenu(plus);
            for (const QString& a : menu) {
                QAction* act = m->addAction(a);
                connect(act, &QAction::triggered, this, [this, a] { runAction(a); });
            }
            plus->setMenu(m);
            bh->addWidget(plus);
        }
    }
    contentLayout_->addWidget(barre);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    corps->setObjectName("ebdBody");
    corps->setStyleSheet("QWidget#ebdBody { background: #F4F6FA; }");
    auto* ch = new QHBoxLayout(corps);
    ch->setContentsMargins(16, 16, 16, 16);
    ch->setSpacing(16);
    auto* principale = new QVBoxLayout;
    principale->setSpacing(16);
    principale->addWidget(buildHeaderCard(e));
    principale->addWidget(e.type == TypeExpressionBesoin::charges ? buildChargesCard(e) : buildArticlesCard(e));
    principale->addStretch();
    auto* cote = new QVBoxLayout;
    cote->setSpacing(16);
    cote->addWidget(buildResumeCard(e));
    // Purchase tracking starts at enAttentePrix, before which there is no price or order to show.
    // The comparison relies on the status values being declared in the order of the workflow.
    if (e.type == TypeExpressionBesoin::articles && e.statut >= S::enAttentePrix) cote->addWidget(buildSuiviAchatsCard(e));
    cote->addWidget(buildTimelineCard(e));
    cote->addStretch();
    // The columns share the free width 3 to 2. In a body 1000 wide, less 32 of margins and 16 of
    // spacing, 952 remain, or about 571 for the main column and 381 for the side one.
    ch->addLayout(principale, 3);
    ch->addLayout(cote, 2);
    // The body gets its layout before it is handed over, as QScrollArea requires; from here on the
    // scroll area owns it.
    scroll->setWidget(corps);
    contentLayout_->addWidget(scroll, 1);
    // The page is switched last, once the sheet is complete, so the half-built state is not the
    // one brought to the front.
    pages_->setCurrentIndex(2);
}

QWidget* ExpressionBesoinDetailScreen::buildHeaderCard(const ExpressionBesoin& e) {
    const StatutPresentation st = statutPresentation(e.statut);
    QVBoxLayout* v = nullptr;
    QFrame* carte = ebdCarte({}, &v);
    // The cards share the object name that their style needs, so this property is what tells one
    // card from another.
    carte->setProperty("card", "header");
    auto* h = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText(st.icone));
    icone->setFont(AppTheme::iconFont(32));
    icone->setStyleSheet(QString("color: %1;").arg(st.couleur.name()));
    h->addWidget(icone);
    auto* titres = new QLabel(QStringLiteral("<div style='font-size:18px;font-weight:700'>") + ebdQ(e.numero).toHtmlEscaped() +
                              QStringLiteral("</div><div style='color:#6B6B6B'>Expression de besoin</div>"));
    titres->setObjectName("headerNumero");
    h->addWidget(titres, 1);
    v->addLayout(h);
    auto* infos = new QHBoxLayout;
    infos->setSpacing(28);
    auto item = [&](const QString& label, const QString& valeur, const QColor& c, const QString& nom) {
        // The value is joined on after the arg call and is escaped, so neither a percent sign nor
        // an angle bracket in a name can disturb the text. The label is not escaped: pass fixed
        // texts there.
        auto* l = new QLabel(QStringLiteral("<div style='color:#8A8F99;font-size:11px'>") + label +
                             QString("</div><div style='color:%1;font-weight:600'>").arg(c.name()) + valeur.toHtmlEscaped() +
                             QStringLiteral("</div>"));
        l->setObjectName(nom);
        infos->addWidget(l);
    };
    item(QStringLiteral("Demandeur"), ebdQ(e.demandeurNom), QColor(0x1A1A1A), "infoDemandeur");
    item(QStringLiteral("Date de création"), ebJour(e.dateCreation), QColor(0x1A1A1A), "infoCreation");
    // Absent until the requisition has been validated, so the row then holds two items instead of
    // three.
    if (e.dateValidation) item(QStringLiteral("Date de validation"), ebJour(*e.dateValidation), kEbdVert, "infoValidation");
    infos->addStretch();
    v->addLayout(infos);
    if (e.observation && !e.observation->empty()) {
        auto* obs = new QLabel(QStringLiteral("<b>Observation</b><br>") + ebdQ(*e.observation).toHtmlEscaped());
        obs->setObjectName("infoObservation");
        obs->setWordWrap(true);
        obs->setStyleSheet("background: #F7F8FA; border-radius: 6px; padding: 8px;");
        v->addWidget(obs);
    }
    return carte;
}

QWidget* ExpressionBesoinDetailScreen::buildArticlesCard(const ExpressionBesoin& e) {
    const std::size_t n = e.lignes.size();
    // French keeps the singular for zero as well as one: 0 article, 1 article, 2 articles. The
    // badge is made before the card because ebdCarte places it in the heading.
    auto* badge = new QLabel(QString::number(n) + QStringLiteral(" article") + (n >= 2 ? "s" : ""));
    badge->setObjectName("articlesCount");
    badge->setStyleSheet("background: #E3F2FD; color: #006699; border-radius: 10px; padding: 2px 10px;");
    QVBoxLayout* v = nullptr;
    QFrame* carte = ebdCarte(QStringLiteral("Articles demandés"), &v, badge);
    const bool mobile = mobileLayout();
    if (!mobile) {
        auto* tete = new QHBoxLayout;
        // The first element spells out the pair type and the others take it from there. A width of
        // 0 marks the column that stretches; the fixed widths are repeated on the cells of the
        // rows below, so change both together.
        for (auto [t, w] : {std::pair{"CODE", 100}, {"ARTICLE", 0}, {"QTÉ", 60}, {"UNITÉ", 80}}) {
            auto* l = new QLabel(QString::fromUtf8(t));
            l->setStyleSheet("color: #8A8F99; font-size: 11px; font-weight: 700;");
            if (w) l->setFixedWidth(w);
            tete->addWidget(l, w ? 0 : 1);
        }
        v->addLayout(tete);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto& l = e.lignes[i];
        auto* rang = new QFrame;
        rang->setObjectName("articleRow");
        // Rows alternate from white: the indices 0 and 2 are white, 1 and 3 are tinted. The named
        // selector keeps the colour off the labels in the row.
        rang->setStyleSheet(i % 2 ? "QFrame#articleRow { background: #F7F9FC; }" : "QFrame#articleRow { background: white; }");
        auto* h = new QHBoxLayout(rang);
        h->setContentsMargins(6, 4, 6, 4);
        if (!mobile) {
            auto* code = new QLabel(ebdQ(l.articleCode));
            code->setFixedWidth(100);
            h->addWidget(code);
            h->addWidget(new QLabel(ebdQ(l.articleNom)), 1);
            auto* q = new QLabel(ebdQuantite(l.quantite));
            q->setObjectName("articleQuantite");
            q->setFixedWidth(60);
            h->addWidget(q);
            auto* u = new QLabel(ebdQ(l.unite));
            u->setFixedWidth(80);
            h->addWidget(u);
        } else {
            // A narrow screen has no column headings, so the code goes under the name and the unit
            // under the quantity, each pair in one label of two lines.
            h->addWidget(new QLabel(ebdQ(l.articleNom) + "\n" + ebdQ(l.articleCode)), 1);
            auto* q = new QLabel(ebdQuantite(l.quantite) + "\n" + ebdQ(l.unite));
            q->setObjectName("articleQuantite");
            q->setAlignment(Qt::AlignRight);
            h->addWidget(q);
        }
        v->addWidget(rang);
    }
    auto* pied = new QLabel(QStringLiteral("Quantité totale : ") + ebdQuantite(e.quantiteTotale()));
    pied->setObjectName("articlesFooter");
    pied->setStyleSheet("font-weight: 700; color: #006699;");
    v->addWidget(pied, 0, Qt::AlignRight);
    return carte;
}

// Charges have their own list, lignesCharges, with a wording in place of an article code and name.
// The layout is the same table at any width.
QWidget* ExpressionBesoinDetailScreen::buildChargesCard(const ExpressionBesoin& e) {
    const std::size_t n = e.lignesCharges.size();
    QVBoxLayout* v = nullptr;
    QFrame* carte = ebdCarte(QStringLiteral("Charges demandées (") + QString::number(n) + ")", &v);
    // An empty list gets a sentence and no column headings, yet the footer below still shows a
    // count and a total of zero.
    if (n == 0) {
        v->addWidget(new QLabel(QStringLiteral("Aucune charge")));
    } else {
        auto* tete = new QHBoxLayout;
        for (auto [t, w] : {std::pair{"LIBELLÉ", 0}, {"QUANTITÉ", 90}, {"UNITÉ", 90}}) {
            auto* l = new QLabel(QString::fromUtf8(t));
            l->setStyleSheet("color: #8A8F99; font-size: 11px; font-weight: 700;");
            if (w) l->setFixedWidth(w);
            tete->addWidget(l, w ? 0 : 1);
        }
        v->addLayout(tete);
    }
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& l = e.lignesCharges[i];
        // The total is summed while the rows are made, so it matches what is displayed: charges of
        // 2 and 1.5 give a count of 2 and a total of 3.5.
        total += l.quantite;
        auto* rang = new QFrame;
        rang->setObjectName("chargeRow");
        rang->setStyleSheet(i % 2 ? "QFrame#chargeRow { background: #F7F9FC; }" : "QFrame#chargeRow { background: white; }");
        auto* h = new QHBoxLayout(rang);
        h->setContentsMargins(6, 4, 6, 4);
        h->addWidget(new QLabel(ebdQ(l.libelle)), 1);
        auto* q = new QLabel(ebFormatQuantite(l.quantite));
        q->setObjectName("chargeQuantite");
        q->setFixedWidth(90);
        h->addWidget(q);
        auto* u = new QLabel(ebdQ(l.unite));
        u->setFixedWidth(90);
        h->addWidget(u);
        v->addWidget(rang);
    }
    auto* pied = new QHBoxLayout;
    auto* compte = new QLabel(QString::number(n) + QStringLiteral(" charge") + (n >= 2 ? "s" : ""));
    compte->setObjectName("chargesCount");
    pied->addWidget(compte);
    pied->addStretch();
    auto* tot = new QLabel(QStringLiteral("Total : ") + ebFormatQuantite(total));
    tot->setObjectName("chargesTotal");
    tot->setStyleSheet("font-weight: 700; color: #00897B;");
    pied->addWidget(tot);
    v->addLayout(pied);
    return carte;
}

QWidget* ExpressionBesoinDetailScreen::buildResumeCard(const ExpressionBesoin& e) {
    QVBoxLayout* v = nullptr;
    QFrame* carte = ebdCarte(QStringLiteral("Résumé"), &v);
    const StatutPresentation st = statutPresentation(e.statut);
    v->addLayout(ebdRang(QStringLiteral("Articles"), QString::number(e.nombreLignes()), QColor(0x1A1A1A), "resumeArticles"));
    v->addLayout(ebdRang(QStringLiteral("Quantité totale"), ebdQuantite(e.quantiteTotale()), QColor(0x1A1A1A), "resumeQuantite"));
    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::HLine);
    sep->setStyleSheet("color: #E3E6EC;");
    v->addWidget(sep);
    v->addLayout(ebdRang(QStringLiteral("Statut"), st.label, st.couleur, "resumeStatut"));
    v->addLayout(ebdRang(QStringLiteral("Créé le"), ebJourHeure(e.createdAt), QColor(0x1A1A1A), "resumeCree"));
    // The line is left out when the two times are equal, as it would only repeat the creation
    // time.
    if (e.updatedAt != e.createdAt)
        v->addLayout(ebdRang(QStringLiteral("Modifié le"), ebJourHeure(e.updatedAt), QColor(0x1A1A1A), "resumeModifie"));
    return carte;
}

// Draws the steps as a vertical chain by comparing the status with that of each step. This holds
// only while the status values are declared in workflow order, and a new step must be put in the
// table at its place in that order.
QWidget* ExpressionBesoinDetailScreen::buildTimelineCard(const ExpressionBesoin& e) {
    QVBoxLayout* v = nullptr;
    QFrame* carte = ebdCarte(QStringLiteral("Avancement"), &v);
    carte->setProperty("card", "timeline");
    static const EbdEtape articles[] = {{"Brouillon", S::brouillon, nullptr},
                                        {"Validé", S::valide, nullptr},
                                        {"Att. prix", S::enAttentePrix, nullptr},
                                        {"Commandée", S::commandee, nullptr},
                                        {"Att. livraison", S::enAttenteLivraison, nullptr},
                                        {"Part. livrée", S::partiellementLivree, nullptr},
                                        {"Livrée", S::livree, nullptr}};
    // A charge skips the price and delivery steps. Its third step stands on the status commandee
    // but bears another label and an icon of its own.
    static const EbdEtape charges[] = {{"Brouillon", S::brouillon, nullptr},
                                       {"Validé", S::valide, nullptr},
                                       {"Pris en charge", S::commandee, "assignment_turned_in"},
                                       {"Confirmé", S::confirme, nullptr}};
    const bool estCharge = e.type == TypeExpressionBesoin::charges;
    const std::size_t n = estCharge ? std::size(charges) : std::size(articles);
    for (std::size_t i = 0; i < n; ++i) {
        const EbdEtape& etape = estCharge ? charges[i] : articles[i];
        const StatutPresentation st = statutPresentation(etape.statut);
        // Every step at or below the present status is marked, even one that was passed over: a
        // requisition delivered in one go still shows the partial delivery step as reached.
        const bool atteinte = e.statut >= etape.statut;
        // Equality, unlike the test above, so at most one step gets the ring and the bold label. A
        // charge at enAttenteLivraison matches no step of its table and shows no ring at all.
        const bool courante = e.statut == etape.statut;
        auto* h = new QHBoxLayout;
        auto* marque = new QLabel(atteinte ? AppTheme::iconText(etape.icone ? etape.icone : st.icone)
                                           : AppTheme::iconText("radio_button_unchecked"));
        marque->setObjectName(QStringLiteral("step_") + QString::fromUtf8(etape.label));
        marque->setProperty("reached", atteinte);
        marque->setProperty("current", courante);
        marque->setFont(AppTheme::iconFont(18));
        marque->setAlignment(Qt::AlignCenter);
        // The radius of 16 in the styles below is half of this size, which makes the mark a
        // circle; change them together.
        marque->setFixedSize(32, 32);
        marque->setStyleSheet(
            atteinte ? QString("QLabel { background: %1; color: white; border-radius: 16px; %2 }")
                           .arg(st.couleur.name(), courante ? QString("border: 3px solid %1;").arg(st.couleur.lighter(140).name()) : QString())
                     : QStringLiteral("QLabel { background: #EEF0F3; color: #B0B6C3; border-radius: 16px; }"));
        h->addWidget(marque);
        auto* label = new QLabel(QString::fromUtf8(etape.label));
        label->setStyleSheet(QString("color: %1; font-weight: %2;").arg(atteinte ? "#1A1A1A" : "#B0B6C3").arg(courante ? 700 : 400));
        h->addWidget(label, 1);
        v->addLayout(h);
        if (i + 1 < n) {
            auto* trait = new QFrame;
            trait->setFixedSize(3, 14);
            // The link is coloured only when the step above it has been passed. At commandee the
            // links after the first three steps are coloured and the one leading on from the
            // fourth stays grey.
            trait->setStyleSheet(QString("background: %1;")
                                     .arg(e.statut > etape.statut ? st.couleur.name() : QStringLiteral("#E3E6EC")));
            auto* th = new QHBoxLayout;
            // Centres the link under the circle: 32 less 3 leaves 29, about 14 on each side.
            th->setContentsMargins(14, 0, 0, 0);
            th->addWidget(trait);
            th->addStretch();
            v->addLayout(th);
        }
    }
    return carte;
}

// Shows the purchases from one of two sources: the list of orders when there is one, otherwise the
// supplier, order number and dates held on the requisition itself. Receipts and progress follow in
// both cases.
QWidget* ExpressionBesoinDetailScreen::buildSuiviAchatsCard(const ExpressionBesoin& e) {
    const StatutPresentation st = statutPresentation(e.statut);
    QVBoxLayout* v = nullptr;
    QFrame* carte = ebdCarte(QStringLiteral("Suivi Achats"), &v, ebdChip(st, "suiviStatus"));
    carte->setObjectName("ebdCard");
    carte->setProperty("card", "suivi");
    // The small helpers below add to the card's layout at once, so the order of the calls is the
    // order on the screen.
    auto texte = [&](const QString& t, const QString& nom = {}, const QString& style = {}) {
        auto* l = new QLabel(t);
        if (!nom.isEmpty()) l->setObjectName(nom);
        if (!style.isEmpty()) l->setStyleSheet(style);
        l->setWordWrap(true);
        v->addWidget(l);
        return l;
    };
    auto separateur = [&] {
        auto* s = new QFrame;
        s->setFrameShape(QFrame::HLine);
        s->setStyleSheet("color: #E3E6EC;");
        v->addWidget(s);
    };
    auto suiviRow = [&](const char* icone, const QString& label, const QString& valeur, const QString& nom) {
        auto* h = new QHBoxLayout;
        auto* i = new QLabel(AppTheme::iconText(icone));
        i->setFont(AppTheme::iconFont(16));
        h->addWidget(i);
        auto* l = new QLabel(label + QStringLiteral(" : ") + valeur);
        l->setObjectName(nom);
        h->addWidget(l, 1);
        v->addLayout(h);
    };
    if (!e.bonCommandes.empty()) {
        texte(QStringLiteral("Bons de commande (") + QString::number(e.bonCommandes.size()) + ")", "suiviBcTitle",
              "font-weight: 700;");
        for (const auto& bc : e.bonCommandes) {
            auto* bloc = new QFrame;
            bloc->setObjectName("suiviBc");
            bloc->setStyleSheet("QFrame#suiviBc { background: #F7F9FC; border-radius: 8px; }");
            auto* bv = new QVBoxLayout(bloc);
            auto* h = new QHBoxLayout;
            h->addWidget(new QLabel(QStringLiteral("<b>") + ebdQ(bc.numero).toHtmlEscaped() + QStringLiteral("</b><br>") +
                                    ebdQ(bc.fournisseurNom).toHtmlEscaped()),
                         1);
            auto* montant = new QLabel(QStringLiteral("<b>") + ebdMontant(bc.montantTotal()) + QStringLiteral("</b><br>") +
                                       ebJour(bc.dateReceptionPrevue));
            montant->setObjectName("suiviBcMontant");
            montant->setAlignment(Qt::AlignRight);
            h->addWidget(montant);
            // Both the hook and the right are needed, so a user does not see a button that could
            // not print.
            if (imprimerBcHook() && mayPrintBc_) {
                auto* imprimer = new QToolButton;
                imprimer->setObjectName("printBc");
                imprimer->setToolTip(QStringLiteral("Imprimer ") + ebdQ(bc.numero));
                imprimer->setFont(AppTheme::iconFont(20));
                imprimer->setText(AppTheme::iconText("print"));
                imprimer->setAutoRaise(true);
                QPointer<ExpressionBesoinDetailScreen> moi(this);
                // The order is captured by value because a reload can replace expression_, and
                // with it the list this loop runs over. The hook is tested again at the click, as
                // it can be emptied after the button was drawn.
                connect(imprimer, &QToolButton::clicked, this, [moi, bc] {
                    if (moi && imprimerBcHook()) imprimerBcHook()(moi, bc);
                });
                h->addWidget(imprimer);
            }
            bv->addLayout(h);
            for (const auto& l : bc.lignes)
                bv->addWidget(new QLabel(ebdQ(l.articleNom) + QStringLiteral("\n   ") + ebdLignePrix(l)));
            v->addWidget(bloc);
        }
        // Articles not yet on any order are reported as a count, in orange, and only when there
        // are some.
        const auto sans = e.lignesNonCommandees();
        if (!sans.empty())
            texte(QString::number(sans.size()) + QStringLiteral(" article(s) sans bon de commande"), "suiviSansBc",
                  "color: #EF6C00; font-weight: 600;");
        separateur();
        auto* total = new QHBoxLayout;
        total->addWidget(new QLabel(QStringLiteral("<b>Total commandes</b>")));
        total->addStretch();
        auto* tv = new QLabel(ebdMontant(e.montantTotal()));
        tv->setObjectName("suiviTotal");
        tv->setStyleSheet("font-weight: 700;");
        total->addWidget(tv);
        v->addLayout(total);
    } else {
        if (e.fournisseurNom) suiviRow("business", QStringLiteral("Fournisseur"), ebdQ(*e.fournisseurNom), "suiviFournisseur");
        if (e.numeroBonCommande) suiviRow("receipt", QStringLiteral("N° BC"), ebdQ(*e.numeroBonCommande), "suiviNumeroBc");
        if (e.dateCommande) suiviRow("event", QStringLiteral("Date commande"), ebJour(*e.dateCommande), "suiviDateCommande");
        if (e.dateReceptionPrevue)
            suiviRow("local_shipping", QStringLiteral("Livraison prévue"), ebJourHeure(*e.dateReceptionPrevue), "suiviLivraison");
        // The price list is left out as long as the total is zero, which is the case before prices
        // are known.
        if (e.montantTotal() > 0) {
            texte(QStringLiteral("Détail des prix"), "suiviDetailPrix", "font-weight: 700;");
            // Lines without a price are passed over here, while ebdLignePrix would show them at 0.
            for (const auto& l : e.lignes)
                if (l.prixUnitaire) texte(ebdQ(l.articleNom) + QStringLiteral("\n   ") + ebdLignePrix(l));
            separateur();
            auto* total = new QHBoxLayout;
            total->addWidget(new QLabel(QStringLiteral("<b>Total</b>")));
            total->addStretch();
            auto* tv = new QLabel(ebdMontant(e.montantTotal()));
            tv->setObjectName("suiviTotal");
            total->addWidget(tv);
            v->addLayout(total);
        }
    }
    // The progress bars are inside this block too, so nothing about deliveries is shown before the
    // first receipt.
    if (!e.receptions.empty()) {
        separateur();
        texte(QStringLiteral("Réceptions (") + QString::number(e.receptions.size()) + ")", "suiviReceptionsTitle",
              "font-weight: 700;");
        // The announced date counts only while part of the goods is still due; after the last
        // delivery a date left on the record is not displayed.
        if (e.statut == S::partiellementLivree && e.prochaineLivraisonPrevue)
            texte(QStringLiteral("Prochaine livraison : ") + ebJour(*e.prochaineLivraisonPrevue), "suiviProchaine",
                  "color: #EF6C00;");
        // The number shown is the position in the list, starting at 1. The receipt's own number
        // follows it in the text.
        int numero = 0;
        for (const auto& r : e.receptions) {
            ++numero;
            QStringList recus;
            for (const auto& [cle, q] : r.articlesRecus) {
                // A receipt names its goods by line key. The name comes from the first line with
                // that key, and the raw key stays as the text when no line bears it, so a received
                // quantity is not dropped from the list.
                QString nom = ebdQ(cle);
                for (const auto& l : e.lignes)
                    if (ExpressionBesoin::ligneKey(l) == cle) {
                        nom = ebdQ(l.articleNom);
                        break;
                    }
                recus << nom + QStringLiteral(" : ") + ebdQuantite(q);
            }
            QString t = QStringLiteral("<b>Réception ") + QString::number(numero) + QStringLiteral(" — ") +
                        ebdQ(r.numeroBonReception).toHtmlEscaped() + QStringLiteral("</b>  <span style='color:#8A8F99'>") +
                        ebJour(r.dateReception) + QStringLiteral("</span><br>") + recus.join(", ").toHtmlEscaped();
            if (r.prochaineLivraisonPrevue) t += QStringLiteral("<br>Prochaine : ") + ebJour(*r.prochaineLivraisonPrevue);
            texte(t, "suiviReception");
        }
        for (const auto& l : e.lignes) {
            // The received quantity is asked for by the same line key as the receipts use, so a
            // variant is counted apart from its article if its key differs.
            const double recu = e.getQuantiteRecuePourArticle(ExpressionBesoin::ligneKey(l));
            // A requested quantity of 0 gives 0 instead of a division by zero. Receiving 12 of 10
            // is held at 1.0, so the bar stays in range while the text still reads 12 / 10.
            const double ratio = l.quantite > 0 ? std::clamp(recu / l.quantite, 0.0, 1.0) : 0.0;
            auto* h = new QHBoxLayout;
            h->addWidget(new QLabel(ebdQ(l.articleNom)), 1);
            auto* t = new QLabel(ebdQuantite(recu) + QStringLiteral(" / ") + ebdQuantite(l.quantite));
            t->setObjectName("suiviProgressText");
            h->addWidget(t);
            v->addLayout(h);
            auto* barre = new QProgressBar;
            barre->setObjectName("suiviProgress");
            barre->setRange(0, 1000);
            // The bar counts in thousandths: 3 received of 7.5 is 0.4, or 400, and 2 of 3 rounds
            // to 667.
            barre->setValue(static_cast<int>(std::lround(ratio * 1000)));
            barre->setTextVisible(false);
            barre->setFixedHeight(6);
            // Taken from the ratio and not from the rounded value. With 9.9996 of 10 the bar
            // stands at 1000 but stays orange, since the line is not complete.
            const bool pleine = ratio >= 1.0;
            barre->setProperty("full", pleine);
            barre->setStyleSheet(QString("QProgressBar { background: #EEEEEE; border: none; border-radius: 3px; }"
                                         " QProgressBar::chunk { background: %1; border-radius: 3px; }")
                                     .arg(pleine ? kEbdVert.name() : kEbdOrange.name()));
            v->addWidget(barre);
        }
    }
    return carte;
}

}  // namespace tavrin::expression_besoin
