/*
 * Gives the cash screens their common ground: service lookup, date and money texts, coverage rates
 * and figure cards. Each accessor returns the service set in the struct, or the process-wide one
 * when the pointer is null, and decides this anew on every call. The text helpers build on one
 * another, from padded numbers up to a full day and time. The card builder hands back a frame
 * whose value label is still blank, for the screen to fill.
 */
#include "features/ventes/screens/cash_screen_support.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/repository/data_repository_feed.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/journal_caisse_pdf_service.h"
#include "features/ventes/services/ticket_pdf_service.h"
#include "features/ventes/services/ventes_service.h"

namespace tavrin::ventes {

namespace {

// Pads to at least two characters with zeros: 7 gives "07", 12 stays "12".
QString twoDigits(int v) { return QString("%1").arg(v, 2, 10, QChar('0')); }

}  // namespace

IsarDatabaseService& CashScreenServices::db() const { return database ? *database : IsarDatabaseService::instance(); }
CaisseService& CashScreenServices::caisseService() const { return caisse ? *caisse : CaisseService::instance(); }
VentesService& CashScreenServices::ventesService() const { return ventes ? *ventes : VentesService::instance(); }
CommandesService& CashScreenServices::commandesService() const {
    return commandes ? *commandes : CommandesService::instance();
}
users::UserService& CashScreenServices::userService() const { return users ? *users : users::UserService::instance(); }
tresorerie::TresorerieService& CashScreenServices::tresorerieService() const {
    return tresorerie ? *tresorerie : tresorerie::TresorerieService::instance();
}
JournalCaissePdfService& CashScreenServices::journalService() const {
    return journal ? *journal : JournalCaissePdfService::instance();
}
TicketPdfService& CashScreenServices::ticketService() const { return tickets ? *tickets : TicketPdfService::instance(); }
// The fallback is the data repository's own counter, so a screen given no counter follows the
// application's changes.
PostedValueNotifier<int>& CashScreenServices::refresh() const {
    return refreshCounter ? *refreshCounter : DataRepositoryFeed::instance().refreshCounter();
}

// Converts to local time before reading the fields, because the day itself can change: 23:30 UTC
// on 16 December is "17/12/2026" in a zone one hour ahead.
QString cashDayText(const DateTime& t) {
    const DateTime l = t.toLocal();
    return twoDigits(l.day()) + "/" + twoDigits(l.month()) + "/" + QString::number(l.year());
}
QString cashTimeText(const DateTime& t) {
    const DateTime l = t.toLocal();
    return twoDigits(l.hour()) + ":" + twoDigits(l.minute());
}
QString cashTimeSecondsText(const DateTime& t) { return cashTimeText(t) + ":" + twoDigits(t.toLocal().second()); }
QString cashDayTimeText(const DateTime& t) { return cashDayText(t) + " " + cashTimeText(t); }
QString cashDayAtTimeText(const DateTime& t) { return cashDayText(t) + QString::fromUtf8(" à ") + cashTimeText(t); }

QString cashMoney(double amount) { return QString::fromStdString(AppConstants::formatCurrency(amount)); }

// A rate above 1 is read as a percentage: 80 becomes 0.8, while 0.8 stays as it is. Exactly 1
// means full coverage, not one percent. The clamp comes after the division, so 150 becomes 1.5 and
// then 1, and a negative rate becomes 0.
double normalizedCoverage(double rate) {
    if (rate > 1) rate /= 100;
    return std::clamp(rate, 0.0, 1.0);
}

// The frame has no parent yet, so the caller must place it in a layout or delete it. The labels
// become its children through the layout and go with it.
CashStatCard cashStatCard(const CashStatOptions& options) {
    auto* frame = new QFrame;
    // The selector also matches the labels inside, since QLabel derives from QFrame.
    frame->setStyleSheet("QFrame { background: white; border-radius: 10px; }");
    auto* v = new QVBoxLayout(frame);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon(options.icon, options.colour, options.iconPx).pixmap(options.iconPx, options.iconPx));
    auto* caption = new QLabel(options.caption);
    if (!options.captionStyle.isEmpty()) caption->setStyleSheet(options.captionStyle);
    if (options.captionUnderValue) {
        v->addWidget(icon);
    } else {
        auto* top = new QHBoxLayout;
        top->addWidget(icon);
        top->addWidget(caption);
        top->addStretch();
        v->addLayout(top);
    }
    auto* value = new QLabel;
    // The object name is how the label can later be found with findChild.
    value->setObjectName(options.valueName);
    value->setStyleSheet(
        QString("font-size: %1px; font-weight: bold; color: %2;").arg(QString::number(options.valuePx), options.colour.name()));
    v->addWidget(value);
    if (options.captionUnderValue) v->addWidget(caption);
    QLabel* line = nullptr;
    if (!options.lineName.isEmpty()) {
        line = new QLabel;
        line->setObjectName(options.lineName);
        line->setStyleSheet(options.lineStyle);
        v->addWidget(line);
    }
    return {frame, value, line};
}

}  // namespace tavrin::ventes
