#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"
#include "core/widgets/number_field.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::ventes {

// One row of the closing screen's journal table.
struct JournalRow {
    enum class Kind { section, row, bold, variance, gap };
    Kind kind = Kind::row;
    QString label;
    QString middle;
    QString amount;
    std::optional<QColor> amountColor{};
};

// What the journal table and the entry section are computed from.
struct JournalInputs {
    SessionCaisse session;
    std::vector<Vente> ventes;                      // oldest first
    std::map<std::string, std::string> tiersNoms;   // payer id -> name
    QString fondText;                               // counted cash as typed
    QString verseText;                              // deposit as typed
};

// The rows of the journal table, laid out like the printed cash journal.
std::vector<JournalRow> buildJournalRows(const JournalInputs& in);
// One decimal, after a comma, when the quantity has a fraction (2,5), none otherwise (3).
QString fmtQte(double q);
// The variance colours: green within a hundredth, orange for an excess, red for a shortage.
QColor ecartColor(double ecart);
// "+" before a zero or positive amount, the format's minus sign otherwise.
QString signedMoney(double ecart);

// The full page on which a cashier ends the session: the journal of the
// session, the counted cash, the deposit to the bank and its account, the
// variance and the carry-over; closing shows a summary and leaves with true.
class FermetureCaisseScreen : public QWidget {
    Q_OBJECT
public:
    explicit FermetureCaisseScreen(CashScreenServices services = {}, QWidget* parent = nullptr);
    ~FermetureCaisseScreen() override;

    bool isLoading() const { return isLoading_; }
    bool isClosing() const { return isClosing_; }
    const std::optional<SessionCaisse>& session() const { return session_; }
    const std::vector<Vente>& ventes() const { return ventes_; }
    const std::vector<tresorerie::CompteTresorerie>& comptes() const { return comptes_; }
    const std::optional<std::string>& compteVersementId() const { return compteVersementId_; }
    std::vector<JournalRow> journalRows() const;
    double fondSaisi() const;
    double montantVerse() const;
    double ecart() const;
    // The answer the page left with: true once the session is closed.
    std::optional<bool> result() const { return result_; }

    void loadSession(bool silent = false);
    void cloturerCaisse();
    void printJournal();

signals:
    // The page is left; closed is true when the session was closed.
    void left(bool closed);

private:
    void onDataRefresh();
    void apply();
    void refreshJournal();
    void refreshEntry();
    bool validateForm();
    bool confirmer();
    // With a correction, the reason it was not applied, below the figures kept.
    void afficherResume(const SessionCaisse& closed, const QString& correction = {});
    void savePdfFallback();
    void leave(std::optional<bool> result);
    JournalInputs inputs() const;

    // A press whose outcome is not known (its answers lost): its key, the
    // session it closes and what it sent. Kept through the page's reloads
    // until it goes through or is refused, so that the next press sends the
    // same closing again and meets the server's first result.
    struct ClotureEnAttente {
        std::string cle;
        SessionCaisse session;
        std::optional<std::string> compte;
        std::string parId;
        std::string parNom;
        std::optional<double> report;
        double fond = 0;
        std::optional<double> verse;
        std::optional<std::string> note;
    };

    CashScreenServices services_;
    LatestLoad load_{this};
    LatestLoad closing_{this};
    Subscription refreshWatch_;
    bool isLoading_ = true;
    bool isClosing_ = false;
    bool staleWhileHidden_ = false;
    std::optional<SessionCaisse> session_;
    std::vector<Vente> ventes_;
    std::vector<tresorerie::CompteTresorerie> comptes_;
    std::optional<std::string> compteVersementId_;
    std::map<std::string, std::string> tiersPayantNoms_;
    std::optional<bool> result_;
    std::shared_ptr<const ClotureEnAttente> clotureEnAttente_;

    QStackedWidget* pages_;
    QPushButton* printButton_;
    QFrame* printErrorBar_;
    QLabel* printErrorText_;
    QLabel* journalTitle_;
    QLabel* journalQr_;
    QGridLayout* journalGrid_;
    QWidget* journalBody_;
    QLabel* summary_;
    NumberField* fondController_;
    QLabel* fondError_;
    QWidget* afterFond_;
    QLabel* ecartBand_;
    QComboBox* compteVersement_;
    QLabel* compteError_;
    NumberField* montantVerseController_;
    QLabel* montantVerseError_;
    QLabel* reportBand_;
    QPlainTextEdit* noteController_;
    QPushButton* cloturerButton_;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tavrin::ventes
