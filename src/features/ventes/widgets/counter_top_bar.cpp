/*
 * Turns a State value into the row of widgets across the top of the counter. The constructor
 * creates an empty row and fills it from a default state; later calls to setState() throw the
 * whole row away and build it again from the new state and the actions stored at construction. A
 * child widget therefore lasts only until the next setState(), and callers should look it up by
 * object name each time. Rights and the session's status decide whether a button exists at all,
 * not whether it is enabled.
 */
#include "features/ventes/widgets/counter_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "features/ventes/widgets/counter_dialog_support.h"

namespace tavrin::ventes {

namespace c = counter_colors;

// The trimmed name is split at each single space, so two spaces in a row give an empty part that
// still takes one of the two places: "koffi  mensah" gives "koffi", "" and "mensah", hence "K".
QString topBarInitials(const QString& displayName) {
    const QString name = displayName.trimmed();
    if (name.isEmpty()) return "?";
    const QStringList parts = name.split(' ');
    QString out;
    for (int i = 0; i < std::min<int>(2, int(parts.size())); ++i)
        if (!parts[i].isEmpty()) out += parts[i].left(1).toUpper();
    return out;
}

PosTopBar::PosTopBar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName("posTopBar");
    setFixedHeight(58);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 8, 16, 8);
    row_->setSpacing(10);
    // Needs row_, so it comes last. The default state shows just the title and the user chip.
    setState({});
}

// The gradient runs from left to right over the current width, so it follows the bar when it is
// resized.
void PosTopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor::fromRgba(AppTheme::primary));
    g.setColorAt(1, QColor::fromRgba(c::blue));
    p.fillRect(rect(), g);
}

void PosTopBar::setState(const State& s) {
    // takeAt() hands over the layout item but does not delete its widget, so both are dealt with
    // here; the stretch has no widget. Hiding and detaching remove the old widget at once, so a
    // lookup by name finds only the new one. Its deletion waits for the event loop because
    // setState() may be running inside the click of the very button being replaced.
    while (auto* item = row_->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Adding to the layout gives the widget its parent. Calling show() before that would open it
    // as a window of its own.
    auto add = [this](QWidget* w) {
        row_->addWidget(w);
        w->show();
        return w;
    };
    // The label is rich text, so the point of sale's name is escaped; otherwise a "<" or "&" in it
    // would be read as markup.
    auto* title = new QLabel(iconHtml("point_of_sale", 24) + "  <b>Point de Vente</b>" +
                             (s.pointDeVente.isEmpty() ? QString()
                                                       : "<br><span style=\"font-size:11px;\"><span style=\"color:#4ADE80;\">●</span> " +
                                                             s.pointDeVente.toHtmlEscaped() + "</span>"));
    title->setObjectName("title");
    title->setStyleSheet("color: white; font-size: 16px;");
    add(title);
    row_->addStretch(1);

    // Three looks: a fill colour wins and takes white text; without one, an active button is white
    // with blue text and an inactive one is translucent. The orders button is active while its
    // panel is shown.
    auto button = [&](const QString& label, const char* icon, const char* name, bool active, std::optional<QRgb> fill,
                      const std::function<void()>& action) {
        auto* b = new QPushButton(label);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        // Reached with Tab but not by clicking, so a click does not take the focus away from the
        // field in use.
        b->setFocusPolicy(Qt::TabFocus);
        const QColor text = fill || !active ? QColor(Qt::white) : QColor::fromRgba(c::blue);
        b->setIcon(AppTheme::icon(icon, text, 18));
        b->setStyleSheet(fill ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 6px 12px; font-weight: bold; }"
                                               "QPushButton:hover { background: rgba(%2,%3,%4,0.85); }")
                                    .arg(cssColor(*fill)).arg(qRed(*fill)).arg(qGreen(*fill)).arg(qBlue(*fill))
                       : active ? QStringLiteral("QPushButton { background: white; color: %1; border-radius: 8px; padding: 6px 12px; font-weight: bold; }").arg(cssColor(c::blue))
                                : QStringLiteral("QPushButton { background: rgba(255,255,255,0.15); color: white; border: 1px solid rgba(255,255,255,0.3); border-radius: 8px; padding: 6px 12px; }"
                                                 "QPushButton:hover { background: rgba(255,255,255,0.25); }"));
        // Calling an empty std::function throws, so a missing action leaves the button shown but
        // without effect.
        if (action) connect(b, &QPushButton::clicked, this, action);
        add(b);
        return b;
    };
    if (s.showCommandesButton)
        button(s.commandesLabel, "shopping_bag", "commandesButton", s.commandesPanelShown, std::nullopt,
               actions_.toggleCommandes);
    // No session counts as closed, like any status other than ouverte.
    const bool open = s.session && s.session->statut == StatutCaisse::ouverte;
    if (open && s.canConsulterCaisse) {
        auto* chip = new QPushButton(QString::fromStdString(s.session->reference) + "\n" +
                                     QString::number(s.session->nombreVentes) + " ventes · " +
                                     cashMoney(s.session->totalVentesTTC) + "  ›");
        chip->setObjectName("sessionChip");
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIcon(AppTheme::icon("receipt_long", Qt::white, 18));
        chip->setStyleSheet("QPushButton { background: rgba(255,255,255,0.15); color: white; border-radius: 8px; padding: 2px 10px; text-align: left; font-size: 11px; }");
        if (actions_.ouvrirEtatCaisse) connect(chip, &QPushButton::clicked, this, actions_.ouvrirEtatCaisse);
        add(chip);
    }
    auto iconButton = [&](const char* icon, const QString& tip, const char* name, const std::function<void()>& action) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoRaise(true);
        b->setIcon(AppTheme::icon(icon, Qt::white, 22));
        b->setIconSize(QSize(22, 22));
        if (action) connect(b, &QToolButton::clicked, this, action);
        add(b);
    };
    if (s.canVentesHistorique) iconButton("history", "Historique", "historiqueButton", actions_.ouvrirHistorique);
    if (s.canConsulterCommandes)
        iconButton("assignment", "Toutes les commandes", "toutesCommandesButton", actions_.ouvrirToutesCommandes);
    // Both buttons share one name and at most one exists. An open session without the right to
    // close shows neither, even when the user may open one.
    if (open && s.canFermerCaisse)
        button("Caisse Ouverte", "lock", "caisseButton", false, c::green, actions_.fermerCaisse);
    else if (!open && s.canOuvrirCaisse)
        button("Caisse Fermée", "lock_open", "caisseButton", false, c::orangeRed, actions_.ouvrirCaisse);

    // The name is cut to 100 pixels before it is escaped, so the cut cannot fall inside an entity
    // such as "&amp;". The three texts go in through one arg() call, so a "%1" within a name is
    // not replaced.
    auto* user = new QLabel(QStringLiteral("<span style=\"background:white; color:%1; font-weight:bold;\">&nbsp;%2&nbsp;</span>&nbsp;%3")
                                .arg(cssColor(c::blue), topBarInitials(s.userName).toHtmlEscaped(),
                                     fontMetrics().elidedText(s.userName, Qt::ElideRight, 100).toHtmlEscaped()));
    user->setObjectName("userChip");
    user->setStyleSheet("color: white; background: rgba(255,255,255,0.15); border-radius: 14px; padding: 4px 10px;");
    add(user);
}

}  // namespace tavrin::ventes
