#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/widgets/date_range_picker.h"
#include "core/widgets/message_bar.h"
#include "features/facturation/widgets/document_list_skeleton.h"
#include "features/ventes/screens/card_list.h"
#include "platform/date_time.h"

class QComboBox;
class QLabel;
class QObject;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace tavrin {
class BusyPress;
class LanActionsParDocument;
}  // namespace tavrin

namespace tavrin::facturation {

// What the invoicing module's list pages share: they are built the same way
// and differ in their records, tables and actions.
namespace listes {

// The header bar of a list page: back, title over the visible count,
// "Actualiser" and the create button.
struct EnTete {
    QWidget* bar = nullptr;
    QLabel* title = nullptr;
    QLabel* count = nullptr;
    QPushButton* refresh = nullptr;
    QPushButton* create = nullptr;
};
EnTete enTete(QWidget* page, const QString& title, const QString& createText);

// The body: a progress indicator (page 0) in place of the strip, filters
// and cards (page 1) while a load runs; the cards' empty state says emptyTitle.
QStackedWidget* corps(DocumentListSkeleton* skeleton, const QString& emptyTitle);

// A drop-down of the filter bar, "Tous" first, with its caption.
QComboBox* filtre(DocumentListSkeleton* skeleton, const char* name, const QString& caption, const QStringList& labels);
// A drop-down's look: drawn in the accent colour while it filters.
void styleFiltre(QComboBox* combo);
// The filter bar calls the page back: each drop-down and each keystroke
// filter, the period button picks, the clear button clears.
struct Rappels {
    std::function<void()> filtrer;
    std::function<void()> periode;
    std::function<void()> effacer;
};
void brancherFiltres(QObject* page, DocumentListSkeleton* skeleton, std::initializer_list<QComboBox*> combos, Rappels r);
// Every drop-down back to "Tous" and the search emptied, filtering nothing yet.
void viderFiltres(DocumentListSkeleton* skeleton, std::initializer_list<QComboBox*> combos);
// The row menu of the visible records: their entries and the chosen one.
template <class T, class Entries, class Handle>
void brancherMenu(QObject* page, DocumentListSkeleton* skeleton, const std::vector<T>& visible, Entries entries,
                  Handle handle) {
    skeleton->setRowActions([&visible, entries](int row) {
        return row >= 0 && row < int(visible.size()) ? entries(visible[std::size_t(row)]) : std::vector<RowAction>{};
    });
    QObject::connect(skeleton, &DocumentListSkeleton::rowActionChosen, page, [&visible, handle](int row, const QString& value) {
        // A copy: the action may reload and replace the list.
        if (row >= 0 && row < int(visible.size())) handle(value, T(visible[std::size_t(row)]));
    });
}
// An amount tile at the strip's right end; montant(skeleton, key) finds its value label.
void tuileMontant(DocumentListSkeleton* skeleton, const QString& key, const QString& label, const QColor& accent);
void setMontant(DocumentListSkeleton* skeleton, const QString& key, double amount);

// The period picker of these lists, within 1 January 2020 and 1 January 2030.
std::optional<DateRange> choisirPeriode(QWidget* parent, const std::optional<DateRange>& current);
// Inside the period, its first and last days included whole.
bool dansPeriode(const DateTime& t, const DateRange& period);
QString textePeriode(const std::optional<DateRange>& period);

// The confirmation of a status change: true only for the confirming button.
bool confirmer(QWidget* context, const char* name, const QString& title, const QString& text, const QString& no,
               const QString& yes, const QColor& yesColor);

// A status operation pressed on one record of a list page. It runs on a
// worker under the record's action key, kept by `actions` until the operation
// goes through, so that a press after a lost answer meets the server's first
// result rather than a refusal of a second run; then the page reloads and says
// `reussite`. A refusal shows `prefixeErreur` and the service's text. The
// operation owns what it uses (the service, the record's id), never the page.
struct StatutPresse {
    QString enCours;
    QString reussite;
    MessageKind sorte = MessageKind::success;
    QString prefixeErreur;
};
void presserStatut(QWidget* page, BusyPress& press, LanActionsParDocument& actions, const std::string& documentId,
                   std::function<void()> operation, std::function<void()> recharger, StatutPresse textes);

// One line of a detail dialog.
struct LigneDetail {
    enum class Sorte { valeur, separateur, titre, texte };
    Sorte sorte = Sorte::valeur;
    QString label;
    QString value;
};
// A modal sheet titled `title`: bold labels in a fixed column, separators,
// scrolling when long, and "Fermer". Shown without waiting.
void montrerDetail(QWidget* context, const QString& title, const std::vector<LigneDetail>& lines);

// A badge segment of a card: the label in bold on a tint of its colour.
ventes::CardSegment badge(const QString& text, const QColor& color);

}  // namespace listes

}  // namespace tavrin::facturation
