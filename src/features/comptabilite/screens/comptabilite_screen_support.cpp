#include "features/comptabilite/screens/comptabilite_screen_support.h"

#include "core/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <chrono>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/day_picker.h"
#include "core/widgets/page_stack.h"

namespace tavrin::comptabilite {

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

char chiffreClasse(ClasseCompte classe) { return static_cast<char>('1' + static_cast<int>(classe)); }

QString libelleTypeCompte(TypeCompte type) {
    return type == TypeCompte::titrage ? QStringLiteral("Titrage") : QStringLiteral("Détail");
}

DateTime debutDuJour(const QDate& jour) { return DateTime::local(jour.year(), jour.month(), jour.day()); }

DateTime finDuJour(const QDate& jour) {
    return debutDuJour(jour.addDays(1)) - std::chrono::milliseconds(1);
}

QDate jourLocal(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}

QString texteJour(const DateTime& t) { return jourLocal(t).toString(QStringLiteral("dd/MM/yyyy")); }

QString texteMontant(double montant) { return QString::fromStdString(AppConstants::formatLocaleCurrency(montant)); }

QString textePourcentage(double part) { return QString::number(part, 'f', 1) + QStringLiteral("%"); }

QColor couleurJournal(const std::string& code) {
    if (code == "VT") return QColor(0x4C, 0xAF, 0x50);
    if (code == "AC") return QColor(0xFF, 0x98, 0x00);
    if (code == "BQ") return QColor(0x21, 0x96, 0xF3);
    if (code == "CA") return QColor(0x9C, 0x27, 0xB0);
    if (code == "AN") return QColor(0x79, 0x55, 0x48);
    return QColor(0x9E, 0x9E, 0x9E);
}

QToolButton* actionBandeau(const char* name, const char* icon, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(AppTheme::icon(icon, QColor(AppTheme::onPrimary), 22));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tip);
    return b;
}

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
        QObject::connect(b, &QPushButton::clicked, b, [choisir, classe] { choisir(classe); });
        h->addWidget(b);
        puces.push_back(b);
    };
    puce(QStringLiteral("Tous"), QStringLiteral("chip_tous"), std::nullopt);
    for (ClasseCompte k : kClassesComptes) puce(libelleClasse(k), QStringLiteral("chip_%1").arg(QChar(chiffreClasse(k))), k);
    cocherPuceClasse(puces, std::nullopt);
    return rangee;
}

void cocherPuceClasse(const std::vector<QPushButton*>& puces, std::optional<ClasseCompte> classe) {
    for (std::size_t i = 0; i < puces.size(); ++i)
        puces[i]->setChecked(i == 0 ? !classe : classe && kClassesComptes[i - 1] == *classe);
}

std::optional<QDate> choisirJourCompta(QWidget* parent, const std::optional<DateTime>& tenu) {
    return DayPicker::pick(parent, DayPicker::Options{.firstDate = QDate(2020, 1, 1),
                                                      .lastDate = QDate(2030, 1, 1),
                                                      .initial = tenu ? jourLocal(*tenu) : QDate::currentDate()});
}

void ouvrirPageCompta(QWidget* from, QWidget* page) {
    for (QWidget* p = from ? from->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) {
            s->push(page);
            return;
        }
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (from) page->resize(from->window()->size());
    page->show();
}

}  // namespace tavrin::comptabilite
