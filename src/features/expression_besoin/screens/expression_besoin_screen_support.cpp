/*
 * Holds what the requisition screens share: the look of a status, the services they run on, keyed
 * actions, date and quantity texts, and moves between pages. Navigation rests on finding the
 * nearest PageStack above a widget; opening, closing and the test for going back each have a
 * second path for a page shown as a window of its own. A page built with ebPages starts on a
 * loading page, and its back button ends in ebFermer, which picks the right path when clicked.
 * Confirmation blocks in a modal dialog unless the services carry another confirmer.
 */
#include "features/expression_besoin/screens/expression_besoin_screen_support.h"

#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/users/services/user_service.h"
#include "core/database/isar_database_service_native.h"
#include "platform/number_format.h"

namespace tavrin::expression_besoin {

namespace {

// The search starts at the parent, so w itself is never returned even if it is a stack. Null means
// no widget or no stack above it, and callers then work with windows.
PageStack* ebPile(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

bool ebConfirmerParDialogue(QWidget* parent, const QString& titre, const QString& texte, const QString& bouton,
                            const QColor& couleur) {
    QDialog d(parent);
    d.setObjectName("ebConfirmDialog");
    d.setWindowTitle(titre);
    auto* v = new QVBoxLayout(&d);
    // The title is placed inside bold tags, so it is escaped first: a "<" in it would otherwise be
    // read as markup.
    auto* t = new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b>"));
    t->setStyleSheet("font-size: 16px;");
    v->addWidget(t);
    auto* corps = new QLabel(texte);
    corps->setWordWrap(true);
    v->addWidget(corps);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    auto* ok = new QPushButton(bouton);
    ok->setObjectName("ebConfirmButton");
    // Enter presses this button, so it confirms.
    ok->setDefault(true);
    ok->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                          .arg(couleur.name()));
    QObject::connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    h->addWidget(annuler);
    h->addWidget(ok);
    v->addLayout(h);
    // exec() blocks until the dialog closes. Annuler, Escape and closing the window all end as
    // rejected, hence false. The layouts have given the widgets to d, which destroys them on
    // return.
    return d.exec() == QDialog::Accepted;
}

}  // namespace

StatutPresentation statutPresentation(StatutExpressionBesoin s) {
    using S = StatutExpressionBesoin;
    switch (s) {
        case S::brouillon: return {QStringLiteral("Brouillon"), QColor(0xFF9800), "edit_note"};
        case S::valide: return {QStringLiteral("Validé"), QColor(0x2196F3), "check_circle"};
        case S::enAttentePrix: return {QStringLiteral("En attente de prix"), QColor(0x9C27B0), "price_change"};
        case S::commandee: return {QStringLiteral("Commandée"), QColor(0x009688), "shopping_cart"};
        case S::enAttenteLivraison: return {QStringLiteral("En attente de livraison"), QColor(0x4CAF50), "local_shipping"};
        case S::partiellementLivree: return {QStringLiteral("Partiellement livrée"), QColor(0xFF8F00), "inventory_2"};
        case S::livree: return {QStringLiteral("Livrée"), QColor(0x2E7D32), "task_alt"};
        case S::confirme: return {QStringLiteral("Confirmé"), QColor(0x2E7D32), "verified"};
    }
    // Reached only by a value outside the enumerators, which then looks like a draft. The switch
    // has no default, so compilers can still warn about a status left out.
    return {QStringLiteral("Brouillon"), QColor(0xFF9800), "edit_note"};
}

ExpressionBesoinScreenServices ExpressionBesoinScreenServices::resolved() const {
    // Works on a copy and fills only the unset members, so a caller may replace one service and
    // keep the rest, and resolving twice changes nothing.
    ExpressionBesoinScreenServices r = *this;
    if (!r.service) r.service = &ExpressionBesoinService::instance();
    if (!r.db) r.db = &IsarDatabaseService::instance();
    if (!r.refreshCounter) r.refreshCounter = &DataRepositoryFeed::instance().refreshCounter();
    if (!r.journal) r.journal = &JournalOperationService::instance();
    if (!r.session) r.session = &EmplacementSessionService::instance();
    if (!r.utilisateur) r.utilisateur = [] { return users::UserService::instance().signedInUser(); };
    if (!r.confirmer) r.confirmer = ebConfirmerParDialogue;
    return r;
}

// The key joins action and id, as in "valider/eb_1", so two different actions on one requisition
// do not share a key.
void ebActionCle(const char* action, const std::string& expressionId, const std::function<void()>& operation) {
    // Process-wide: it outlives every screen and worker holding an action.
    static LanActionsParDocument actions;
    actions.executer(std::string(action) + "/" + expressionId, {}, operation);
}

QString ebJour(const DateTime& t) {
    // Converted before the day is taken: 23:30 UTC on the 1st is already the 2nd at UTC+1.
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day()).toString(QStringLiteral("dd/MM/yyyy"));
}

QString ebJourHeure(const DateTime& t) {
    const DateTime l = t.toLocal();
    return ebJour(t) + QString::asprintf(" %02d:%02d", l.hour(), l.minute());
}

QString ebFormatQuantite(double q) { return QString::fromStdString(formatInput(q, 3)); }

void ebErreur(QWidget* context, const QString& texte) {
    showMessage(context, QStringLiteral("Erreur : ") + texte, MessageKind::failure);
}

void ebPousser(QWidget* from, QWidget* page) {
    if (PageStack* s = ebPile(from)) {
        s->push(page);
        return;
    }
    // The window flag keeps the page a separate window although it has a parent. With a null from
    // it has no parent at all, and closing it deletes it either way.
    page->setParent(from ? from->window() : nullptr, Qt::Window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (from) page->resize(from->window()->size());
    page->show();
}

void ebFermer(QWidget* page) {
    // Only the top page is popped. A page covered by another goes to close() instead, so the
    // covering page is not removed in its place.
    if (PageStack* s = ebPile(page); s && s->top() == page) {
        s->pop();
        return;
    }
    page->close();
}

bool ebPeutRevenir(QWidget* page) {
    if (PageStack* s = ebPile(page)) return s->depth() > 1 && s->top() == page;
    // Outside a stack, a window with a parent is what ebPousser opens; a window without one has
    // nothing behind it.
    return page->isWindow() && page->parentWidget() != nullptr;
}

QStackedWidget* ebPages(QWidget* page, const char* objectName) {
    page->setObjectName(objectName);
    page->setStyleSheet(QStringLiteral("QWidget#%1 { background: #F4F6FA; }").arg(QString::fromLatin1(objectName)));
    // Becomes the page's own layout, so page must not have one yet. The loading page takes index
    // 0.
    auto* racine = new QVBoxLayout(page);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QStackedWidget;
    racine->addWidget(pages);
    pages->addWidget(loadingPage());
    return pages;
}

QPushButton* ebRetour(QWidget* page, const char* objectName) {
    auto* retour = new QPushButton(AppTheme::iconText("arrow_back"));
    retour->setObjectName(objectName);
    retour->setFont(AppTheme::iconFont(22));
    retour->setFlat(true);
    retour->setToolTip(QStringLiteral("Retour"));
    // With page as context, the connection ends when the page is destroyed.
    QObject::connect(retour, &QPushButton::clicked, page, [page] { ebFermer(page); });
    return retour;
}

}  // namespace tavrin::expression_besoin
