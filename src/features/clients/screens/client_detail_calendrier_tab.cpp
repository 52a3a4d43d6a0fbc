/*
 * Shows a client's activities as cards under day headings, with a button that opens the form for
 * adding one. Each call to setData builds a whole new page from the data and swaps it into the
 * scroll area, so no card outlives a refresh. Adding goes the other way: the form opens without
 * blocking, and its acceptance only runs the registered callback, which leaves it to the owner to
 * supply fresh data.
 */
#include "features/clients/screens/client_detail_calendrier_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>
#include <tuple>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "features/clients/screens/client_detail_sections.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/widgets/activite_form_dialog.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::clients {

namespace {

// Pads to two digits: 3 gives "03", 12 stays "12".
QString cdcaDeux(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

// Builds one card, coloured by activity type. The card is returned without a parent, so the caller
// has to place it in a layout or widget that takes ownership.
QWidget* cdcaActivite(const crm::Activite& a) {
    const QColor c = QColor::fromRgba(crm::typeActiviteColor(a.type));
    auto* w = new QFrame;
    w->setObjectName("activite");
    w->setProperty("titre", QString::fromStdString(a.titre));
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // also paint this background and rounding on every label in the card.
    w->setStyleSheet(QString("QFrame#activite { background: rgba(%1,%2,%3,18); border-radius: 10px; }")
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue()));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(12, 10, 12, 10);
    auto* h = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText(crm::typeActiviteIcon(a.type)), w);
    icone->setFont(AppTheme::iconFont(20));
    icone->setStyleSheet(QString("color: %1;").arg(c.name()));
    h->addWidget(icone);
    auto* tv = new QVBoxLayout;
    auto* titre = new QLabel(QString::fromStdString(a.titre), w);
    titre->setObjectName("titre");
    titre->setFont(AppTheme::textFont(14, QFont::Bold));
    tv->addWidget(titre);
    auto* heures = new QLabel(ventes::cashTimeText(a.dateDebut) + " - " + ventes::cashTimeText(a.dateFin), w);
    heures->setObjectName("heures");
    heures->setStyleSheet("color: #757575;");
    tv->addWidget(heures);
    h->addLayout(tv, 1);
    h->addWidget(new LumoBadge(QString::fromUtf8(std::string(crm::prioriteActiviteLabel(a.priorite))),
                               {.color = QColor::fromRgba(crm::prioriteActiviteColor(a.priorite))}, w),
                 0, Qt::AlignTop);
    v->addLayout(h);
    if (a.description && !a.description->empty()) {
        auto* d = new QLabel(QString::fromStdString(*a.description), w);
        d->setObjectName("description");
        d->setWordWrap(true);
        // Limits the text to about two lines: with a line spacing of 17 pixels the label stops at
        // 36. Anything longer is clipped, with no ellipsis.
        d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
        v->addWidget(d);
    }
    if (a.lieu && !a.lieu->empty()) {
        v->addWidget(clientDetailIconText("location_on", QString::fromStdString(*a.lieu), "lieu", QColor(0x61, 0x61, 0x61), false, 16));
    }
    const QColor sc = QColor::fromRgba(crm::statutActiviteColor(a.statut));
    auto* statut = new QLabel(QString::fromUtf8(std::string(crm::statutActiviteLabel(a.statut))), w);
    statut->setObjectName("statut");
    statut->setStyleSheet(QString("color: %1; background: rgba(%2,%3,%4,30); border-radius: 8px; padding: 2px 8px;")
                              .arg(sc.name())
                              .arg(sc.red())
                              .arg(sc.green())
                              .arg(sc.blue()));
    v->addWidget(statut, 0, Qt::AlignLeft);
    return w;
}

}  // namespace

QString clientDetailJourTexte(const DateTime& date) {
    static const char* jours[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
    static const char* mois[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                 "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    // Uses the local day, as the grouping in setData does; otherwise a heading could name another
    // day than its group. At UTC+1, 23:30 UTC on 28 February belongs to 1 March.
    const DateTime d = date.toLocal();
    // Both tables count from 0 while weekday and month count from 1, with Monday as 1. For Sunday
    // 1 March 2026, 7 - 1 picks "dimanche" and 3 - 1 picks "mars".
    return QString::fromUtf8(jours[d.weekday() - 1]) + " " + cdcaDeux(d.day()) + " " + QString::fromUtf8(mois[d.month() - 1]) +
           " " + QString::number(d.year());
}

ClientDetailCalendrierTab::ClientDetailCalendrierTab(Client client, ClientDetailServices services, QWidget* parent)
    : QWidget(parent), client_(std::move(client)), services_(services) {
    setObjectName("calendrierTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    v->addWidget(scroll_);
    // Draws the empty state at once, so the scroll area has a page before any data arrives.
    setData({});
}

void ClientDetailCalendrierTab::setData(const ClientDetailData& data) {
    QList<QWidget*> children;
    auto* ajouter = new QPushButton(AppTheme::icon("add", Qt::white, 18), QString::fromUtf8("Ajouter une activité"));
    ajouter->setObjectName("ajouterActivite");
    connect(ajouter, &QPushButton::clicked, this, &ClientDetailCalendrierTab::ouvrirAjout);
    children << ajouter;
    if (data.activites.empty()) {
        children << clientDetailIconText("event", QString::fromUtf8("Aucune activité programmée"), "aucuneActivite",
                                         QColor(0x8A, 0x8A, 0x8A), true, 36);
    } else {
        // Days from the earliest; within a day the order of the list (latest start first).
        std::map<std::tuple<int, int, int>, std::vector<const crm::Activite*>> jours;
        for (const auto& a : data.activites) {
            // Year, month and day form the key in that order because tuples compare from the left:
            // (2025, 12, 31) comes before (2026, 1, 1), and the map then yields the days in
            // calendar order.
            const DateTime d = a.dateDebut.toLocal();
            // Holds pointers into the caller's list, not copies; they are used only until this
            // call returns.
            jours[{d.year(), d.month(), d.day()}].push_back(&a);
        }
        for (const auto& [jour, activites] : jours) {
            // The whole group shares one local day, so its first activity is enough for the
            // heading.
            auto* titre = new QLabel(clientDetailJourTexte(activites.front()->dateDebut));
            titre->setObjectName("jour");
            titre->setStyleSheet("color: #006699; font-weight: 600; padding-top: 6px;");
            children << titre;
            for (const auto* a : activites) children << cdcaActivite(*a);
        }
    }
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    v->addWidget(clientDetailBuildSection(children, "calendar_month", QString::fromUtf8("Activités et planning")));
    v->addStretch(1);
    // Taking the page out hands its ownership back to this method, hence the delete below. On the
    // first call there is no page, and deleting the null pointer does nothing.
    auto* old = scroll_->takeWidget();
    scroll_->setWidget(page);
    delete old;
}

void ClientDetailCalendrierTab::ouvrirAjout() {
    auto* d = crm::ActiviteFormDialog::forClient(client_.id, client_.nom, this, &services_.activiteService());
    // The dialog destroys itself when closed. ajout_ is a QPointer, so it then turns null and
    // ajoutOuvert stops reporting a dialog.
    d->setAttribute(Qt::WA_DeleteOnClose);
    ajout_ = d;
    QPointer<ClientDetailCalendrierTab> self(this);
    connect(d, &QDialog::accepted, this, [self] {
        // Runs only on acceptance; a cancelled form triggers nothing, and having no callback set
        // is allowed.
        if (self && self->onAdded_) self->onAdded_();
    });
    // Returns immediately, so the outcome is known only through the signal connected above, which
    // must be in place first.
    d->open();
}

}  // namespace tavrin::clients
