#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/widgets/screen_load.h"
#include "platform/date_time.h"

class QFrame;
class QLabel;

namespace tavrin {
class IsarDatabaseService;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace tresorerie {
class TresorerieService;
}
}  // namespace tavrin

namespace tavrin::ventes {

class CaisseService;
class CommandesService;
class JournalCaissePdfService;
class TicketPdfService;
class VentesService;

// The services the cash-desk screens use; a null one is the process-wide one.
struct CashScreenServices {
    IsarDatabaseService* database = nullptr;
    CaisseService* caisse = nullptr;
    VentesService* ventes = nullptr;
    CommandesService* commandes = nullptr;
    users::UserService* users = nullptr;
    tresorerie::TresorerieService* tresorerie = nullptr;
    JournalCaissePdfService* journal = nullptr;
    TicketPdfService* tickets = nullptr;
    // The data repository's refresh counter.
    PostedValueNotifier<int>* refreshCounter = nullptr;

    IsarDatabaseService& db() const;
    CaisseService& caisseService() const;
    VentesService& ventesService() const;
    CommandesService& commandesService() const;
    users::UserService& userService() const;
    tresorerie::TresorerieService& tresorerieService() const;
    JournalCaissePdfService& journalService() const;
    TicketPdfService& ticketService() const;
    PostedValueNotifier<int>& refresh() const;
};

// The latest load of one screen (see ScreenLoad): the screens' worker road,
// shared by every module.
class LatestLoad : public ::tavrin::ScreenLoad {
public:
    using ScreenLoad::ScreenLoad;
};

// A white rounded figure card of the cash screens: the icon with its caption
// beside it (or the caption under the value), the value in the card's
// colour, and a grey line under it when the card has one.
struct CashStatOptions {
    const char* icon;
    QColor colour;
    QString caption;
    QString valueName;
    int iconPx = 22;
    int valuePx = 22;
    bool captionUnderValue = false;
    QString captionStyle = QStringLiteral("color: #6B6B6B;");
    QString lineName{};  // empty: no line
    QString lineStyle{};
};
struct CashStatCard {
    QFrame* frame;
    QLabel* value;
    QLabel* line;  // null without a line
};
CashStatCard cashStatCard(const CashStatOptions& options);

// Local-time texts of the cash screens.
QString cashDayText(const DateTime& t);            // "dd/MM/yyyy"
QString cashTimeText(const DateTime& t);           // "HH:mm"
QString cashTimeSecondsText(const DateTime& t);    // "HH:mm:ss"
QString cashDayTimeText(const DateTime& t);        // "dd/MM/yyyy HH:mm"
QString cashDayAtTimeText(const DateTime& t);      // "dd/MM/yyyy à HH:mm"
// AppConstants::formatCurrency as a QString.
QString cashMoney(double amount);
// A coverage rate as a fraction within 0..1, whether stored as 0.8 or 80.
double normalizedCoverage(double rate);

}  // namespace tavrin::ventes
