/*
 * Supplies the labels, date and amount texts, and widgets from which the accounting pages are
 * assembled. Navigation is a pair: ouvrirPageCompta puts a page on the nearest enclosing PageStack
 * or in a window of its own, and boutonRetourPage climbs the same way to undo it. The class chips
 * are also a pair, linked by the position of each button in a vector. Widgets are mostly created
 * without a parent and belong to the layout or caller that receives them, while callers supply the
 * behaviour as callbacks.
 */
#include "features/comptabilite/screens/comptabilite_screen_support.h"

#include "core/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/day_picker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"

namespace tavrin::comptabilite {

// The switch has no default, so a compiler can warn when a class is added without a label. A value
// outside the enumeration falls through to the last line and reads as class 4.
QString libelleClasse(ClasseCompte classe) {
    switch (classe) {
    case ClasseCompte::classe1_capitaux: return QStringLiteral("Classe 1 - Capitaux");
    case ClasseCompte::classe2_immobilisations: return QStringLiteral("Classe 2 - Immobilisations");
    case ClasseCompte::classe3_stocks: return QStringLiteral("Classe 3 - Stocks");
    case ClasseCompte::classe4_tiers: return QStringLiteral("Classe 4 - Tiers");
    case ClasseCompte::classe5_tresorerie: return QStringLiteral("Classe 5 - Trésorerie");
    case ClasseCompte::classe6_charges: return QStringLiteral("Classe 6 - Charges");
    case ClasseCompte::classe7_produits: return QStringLiteral("Classe 7 - Produits");
    case ClasseCompte::classe8_special: return QStringLiteral("Classe 8 - Comptes spéciaux");
    }
    return QStringLiteral("Classe 4 - Tiers");
}

// Relies on the enumerators being numbered from 0 in class order: class 4, with value 3, gives
// '4'. Reordering them would change the digits, and with them the chip names.
char chiffreClasse(ClasseCompte classe) { return static_cast<char>('1' + static_cast<int>(classe)); }

QString libelleTypeCompte(TypeCompte type) {
    return type == TypeCompte::titrage ? QStringLiteral("Titrage") : QStringLiteral("Détail");
}

// Midnight in local time, the inclusive start of a day's range.
DateTime debutDuJour(const QDate& jour) { return DateTime::local(jour.year(), jour.month(), jour.day()); }

// Steps back from the next midnight instead of adding 24 hours, so it holds on days when the
// clocks change. addDays also carries over months and years: 31/12/2026 gives 23:59:59.999 that
// day.
DateTime finDuJour(const QDate& jour) {
    return debutDuJour(jour.addDays(1)) - std::chrono::milliseconds(1);
}

// Converts before taking the day: 23:30 UTC on 14 March is already 15 March at UTC+1.
QDate jourLocal(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}

QString texteJour(const DateTime& t) { return jourLocal(t).toString(QStringLiteral("dd/MM/yyyy")); }

QString texteMontant(double montant) { return QString::fromStdString(AppConstants::formatLocaleCurrency(montant)); }

// Expects a value already in percent, as nothing is multiplied by 100 here: pass 12.5, not 0.125.
// One decimal is kept.
QString textePourcentage(double part) { return QString::fromStdString(MontantFormat{.decimals = 1}.format(part)) + QStringLiteral("%"); }

// Codes are compared exactly, case included; any other code, even an empty one, gets the grey.
QColor couleurJournal(const std::string& code) {
    if (code == "VT") return QColor(0x4C, 0xAF, 0x50);
    if (code == "AC") return QColor(0xFF, 0x98, 0x00);
    if (code == "BQ") return QColor(0x21, 0x96, 0xF3);
    if (code == "CA") return QColor(0x9C, 0x27, 0xB0);
    if (code == "AN") return QColor(0x79, 0x55, 0x48);
    return QColor(0x9E, 0x9E, 0x9E);
}

// The icon is drawn in the onPrimary colour, so the button is meant for the coloured band. The
// caller connects the click.
QToolButton* actionBandeau(const char* name, const char* icon, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(AppTheme::icon(icon, QColor(AppTheme::onPrimary), 22));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tip);
    return b;
}

// Comes without text or click handler: the caller writes the date on it and connects it.
QPushButton* boutonDate(const char* name) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setIcon(AppTheme::icon("calendar_today", QColor(AppTheme::primary), 18));
    // Its own text colour: the application's buttons write white.
    b->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %2; border: 1px solid %1; border-radius: 8px; "
                                    "padding: 7px 12px; text-align: left; }")
                         .arg(QColor(AppTheme::fieldBorder).name(), QColor(AppTheme::onSurface).name()));
    return b;
}

// Fills puces with "Tous" at index 0, then one chip per entry of kClassesComptes in that order.
// cocherPuceClasse depends on these positions, so the vector must be empty on entry.
QWidget* puceClasses(std::vector<QPushButton*>& puces, std::function<void(std::optional<ClasseCompte>)> choisir) {
    // The chips wrap onto a second line rather than scroll: on a laptop
    // screen the last classes would otherwise sit cut at the edge.
    auto* rangee = new QWidget;
    rangee->setObjectName("classChips");
    auto* h = new FlowLayout(rangee, 6);
    h->setContentsMargins(0, 0, 0, 0);
    auto puce = [&](const QString& texte, const QString& name, std::optional<ClasseCompte> classe) {
        auto* b = new QPushButton(texte);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 14px; "
                                        "padding: 4px 12px; color: #333333; }"
                                        "QPushButton:checked { background: %2; color: white; border-color: %2; }")
                             .arg(QColor(AppTheme::fieldBorder).name(), QColor(AppTheme::primary).name()));
        // A click toggles the clicked chip by itself and leaves the others as they were, since no
        // button group links them. The callback's owner should therefore call cocherPuceClasse to
        // bring all chips back in line. "Tous" passes an empty class.
        QObject::connect(b, &QPushButton::clicked, b, [choisir, classe] { choisir(classe); });
        h->addWidget(b);
        puces.push_back(b);
    };
    puce(QStringLiteral("Tous"), QStringLiteral("chip_tous"), std::nullopt);
    for (ClasseCompte k : kClassesComptes) puce(libelleClasse(k), QStringLiteral("chip_%1").arg(QChar(chiffreClasse(k))), k);
    // Starts with no class chosen, so "Tous" is ticked.
    cocherPuceClasse(puces, std::nullopt);
    return rangee;
}

// Chip i stands for kClassesComptes[i - 1], so the sixth class is chip 6, and an empty class ticks
// chip 0. The vector must not hold more than the class count plus one. setChecked does not emit
// clicked, so calling this from the click callback causes no loop.
void cocherPuceClasse(const std::vector<QPushButton*>& puces, std::optional<ClasseCompte> classe) {
    for (std::size_t i = 0; i < puces.size(); ++i)
        puces[i]->setChecked(i == 0 ? !classe : classe && kClassesComptes[i - 1] == *classe);
}

// Limits the choice to 2020 through 1 January 2030 and opens on the date already held, or on today
// when there is none.
std::optional<QDate> choisirJourCompta(QWidget* parent, const std::optional<DateTime>& tenu) {
    return DayPicker::pick(parent, DayPicker::Options{.firstDate = QDate(2020, 1, 1),
                                                      .lastDate = QDate(2030, 1, 1),
                                                      .initial = tenu ? jourLocal(*tenu) : QDate::currentDate()});
}

// The search starts at the parent of from and stops at the nearest stack. from may be null, which
// leads straight to a separate window; page must not be null.
void ouvrirPageCompta(QWidget* from, QWidget* page) {
    for (QWidget* p = from ? from->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) {
            s->push(page);
            return;
        }
    // Without a stack nothing else owns the page, so closing its window has to delete it. It takes
    // the size of the window it was opened from.
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (from) page->resize(from->window()->size());
    page->show();
}

QPushButton* boutonRetourPage(QWidget* page) {
    // Back to the page it was opened from, as the other pages of the books.
    auto* retour = bandIconButton("backButton", "arrow_back", Qt::white, QStringLiteral("Retour"));
    // page is the context object, so the connection ends with it and the callback cannot run on a
    // deleted page.
    QObject::connect(retour, &QPushButton::clicked, page, [page] {
        for (QWidget* p = page->parentWidget(); p; p = p->parentWidget())
            if (auto* pile = qobject_cast<PageStack*>(p)) {
                // Pops only when this page is on top; otherwise a click would remove another page.
                if (pile->top() == page) pile->pop();
                return;
            }
        // Reached when no stack encloses the page. A separate window closes; a page embedded in
        // another widget stays where it is.
        if (page->isWindow()) page->close();
    });
    return retour;
}

// Appends the band to racine, so it must be called before the page adds its content for the band
// to sit on top. The two right-hand buttons are returned so that the page can still reach them.
BandeauRapport bandeauRapport(QWidget* page, QVBoxLayout* racine, const QString& titre, std::function<void()> reload) {
    BandeauRapport out;
    auto* bande = addColouredBand(racine, "titleBar", QColor(AppTheme::primary), QMargins(8, 10, 8, 10));
    bande->addWidget(boutonRetourPage(page));
    auto* t = new QLabel(titre);
    t->setObjectName("titleLabel");
    t->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bande->addWidget(t);
    bande->addStretch();
    out.actualiser = actionBandeau("refreshButton", "refresh", QStringLiteral("Actualiser"));
    QObject::connect(out.actualiser, &QToolButton::clicked, page, std::move(reload));
    bande->addWidget(out.actualiser);
    out.exporter = actionBandeau("exportButton", "download", QStringLiteral("Exporter"));
    QObject::connect(out.exporter, &QToolButton::clicked, page,
                     [page] { showMessage(page, QStringLiteral("Export à implémenter"), MessageKind::success); });
    bande->addWidget(out.exporter);
    return out;
}

// Both button pointers are set on return, still without text. The callback gets true for the start
// date and false for the end date, so one handler serves both.
void champsDatesRapport(QWidget* page, QVBoxLayout* col, QPushButton*& debut, QPushButton*& fin,
                        std::function<void(bool)> choisir) {
    auto* dates = new QHBoxLayout;
    auto champ = [&](const QString& legende, QPushButton*& bouton, const char* name, bool estDebut) {
        auto* c = new QVBoxLayout;
        auto* l = new QLabel(legende);
        l->setStyleSheet(QStringLiteral("font-size: 12px; color: #555555;"));
        c->addWidget(l);
        bouton = boutonDate(name);
        // choisir is copied for each button because the callback outlives this function; the
        // lambda around it captures by reference only because it is used on the spot.
        QObject::connect(bouton, &QPushButton::clicked, page, [choisir, estDebut] { choisir(estDebut); });
        c->addWidget(bouton);
        dates->addLayout(c, 1);
    };
    champ(QStringLiteral("Date de début"), debut, "startDateButton", true);
    champ(QStringLiteral("Date de fin"), fin, "endDateButton", false);
    col->addLayout(dates);
}

// The item belongs to nobody until it is put in a model, which then owns it. Numbers are
// right-aligned so that their digits line up.
QStandardItem* celluleRapport(const QString& texte, bool nombre) {
    auto* it = new QStandardItem(texte);
    it->setEditable(false);
    if (nombre) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}

// setModel does not take ownership: the caller keeps the model, and one model can serve several
// views.
QTableView* tableRapport(const char* name, QStandardItemModel* model) {
    auto* table = new QTableView;
    table->setObjectName(name);
    table->setModel(model);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTextElideMode(Qt::ElideRight);
    table->setStyleSheet(QStringLiteral("QTableView { background: white; border-radius: 8px; gridline-color: %1; }")
                             .arg(QColor(AppTheme::divider).name()));
    return table;
}

// The stretches above and below centre the block vertically. The button is optional, and null
// leaves it out; when given, the layout makes it a child of the returned page.
QWidget* pageVideRapport(const char* icon, const QString& texte, const char* textName, QPushButton* bouton) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(64));
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::hint).name()));
    col->addWidget(i);
    auto* t = new QLabel(texte);
    t->setObjectName(textName);
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(QColor(AppTheme::mutedText).name()));
    col->addWidget(t);
    if (bouton) col->addWidget(bouton, 0, Qt::AlignHCenter);
    col->addStretch();
    return w;
}

}  // namespace tavrin::comptabilite
