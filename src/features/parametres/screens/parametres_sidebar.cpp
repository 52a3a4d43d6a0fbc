/*
 * Shows the settings menu as a searchable list and reports clicks as positions in that menu. Free
 * functions hold the fixed rows and work out which headers and items to show; the sidebar turns
 * that result into widgets. A new menu or a changed query goes through rebuild(), which replaces
 * all the row widgets and then updates the empty view and the footer. A click runs from the item's
 * mouse release to the callback given to the sidebar, which does not move the selection itself:
 * the highlight changes when setMenu() is called again.
 */
#include "features/parametres/screens/parametres_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"

namespace tavrin::parametres {

// The order here is the order inside each category. The first value must match a key that
// createParametresSection() knows. The last one is left out on some rows and need not equal the
// key: "commandes" carries "commandes_rdv".
const std::vector<SectionRow>& parametresSectionRows() {
    static const std::vector<SectionRow> rows{
        {"identite", "Entreprise", "Général", "business"},
        {"interface", "Interface", "Général", "palette"},
        {"securite", "Sécurité", "Général", "security"},
        {"clients", "Clients", "Commerce", "people", "clients"},
        {"catalogue", "Catalogue", "Commerce", "inventory_2", "catalogue"},
        {"ventes", "Ventes & POS", "Commerce", "point_of_sale", "ventes"},
        {"stocks", "Stocks", "Commerce", "warehouse", "stocks"},
        {"commandes", "Commandes & RDV", "Commerce", "assignment", "commandes_rdv"},
        {"restaurant", "Restaurant", "Commerce", "restaurant", "restaurant"},
        {"impression", "Impression", "Commerce", "print", "impression"},
        {"comptabilite", "Comptabilité", "Finance", "account_balance", "comptabilite"},
        {"taux_change", "Taux de Change", "Finance", "currency_exchange"},
        {"numerotation", "Numérotation", "Finance", "format_list_numbered"},
        {"materiel", "Matériel", "Système", "devices", "materiel"},
        {"donnees", "Données & Export", "Système", "storage"},
        {"pointage", "Pointage", "Système", "fingerprint", "pointage"},
        {"messagerie", "Messagerie", "Services", "mail_outline", "messagerie"},
        {"synchronisation", "Synchronisation", "Sync", "sync"},
        {"mongodb", "MongoDB", "Sync", "cloud_sync"},
        {"apropos", "À propos", "Info", "info_outline"},
    };
    return rows;
}

// Spelled exactly as in the rows, since groups are matched by equality; a category missing here
// would be listed after these.
const std::vector<QString>& parametresCategoryOrder() {
    static const std::vector<QString> order{"Général", "Commerce", "Finance", "Système", "Services", "Sync", "Info"};
    return order;
}

// Positions in the result index the menu passed in, not the filtered list, so a click means the
// same section with or without a query. The query is compared as given apart from its case, so the
// caller trims it.
std::vector<SidebarRow> parametresSidebarRows(const std::vector<SectionRow>& menu, const QString& query) {
    const QString q = query.toLower();
    std::vector<int> matches;
    for (int i = 0; i < static_cast<int>(menu.size()); ++i) {
        const auto& row = menu[static_cast<std::size_t>(i)];
        if (q.isEmpty() || row.title.toLower().contains(q) || row.category.toLower().contains(q)) matches.push_back(i);
    }
    std::vector<SidebarRow> out;
    // Search results stay in menu order without headers: "fin" gives the three Finance rows and
    // nothing else.
    if (!q.isEmpty()) {
        for (int i : matches) out.push_back({{}, i});
        return out;
    }
    // Known categories in their order, then others as they first appear.
    std::vector<QString> categories = parametresCategoryOrder();
    // A category outside the known order is added once, at the end; an empty one counts as
    // "Général".
    for (int i : matches) {
        QString c = menu[static_cast<std::size_t>(i)].category;
        if (c.isEmpty()) c = "Général";
        if (std::find(categories.begin(), categories.end(), c) == categories.end()) categories.push_back(c);
    }
    for (const QString& c : categories) {
        // The header waits for the first row of its group, so a category with no visible row
        // leaves no heading behind.
        bool headed = false;
        for (int i : matches) {
            QString rc = menu[static_cast<std::size_t>(i)].category;
            // Must repeat the fallback used above: a row whose category stayed empty would equal
            // no group and vanish from the list.
            if (rc.isEmpty()) rc = "Général";
            if (rc != c) continue;
            if (!headed) out.push_back({c.toUpper(), -1});
            headed = true;
            out.push_back({{}, i});
        }
    }
    return out;
}

// French keeps the singular for zero and one: "0 résultat", "1 résultat", "2 résultats".
QString parametresSidebarFooter(int matches, bool hasQuery) {
    if (!hasQuery) return QString::number(matches) + " sections";
    return QString::number(matches) + " résultat" + (matches >= 2 ? "s" : "");
}

// --- sidebar -----------------------------------------------------------------------------

ParametresSidebar::ParametresSidebar(std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    setObjectName("parametresSidebar");
    setFixedWidth(280);
    // A QWidget subclass does not paint its style sheet background without this attribute. The
    // rule selects by object name, so the border does not spread to the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#parametresSidebar { background: %1; border-right: 1px solid %2; }")
                      .arg(QColor::fromRgb(AppTheme::surface).name(), QColor::fromRgb(AppTheme::divider).name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(8);

    search_ = new QLineEdit(this);
    search_->setObjectName("searchController");
    search_->setPlaceholderText("Rechercher un paramètre…");
    search_->addAction(AppTheme::icon("search", QColor::fromRgb(AppTheme::mutedText), 18),
                       QLineEdit::LeadingPosition);
    // The clear button shows only while there is a query.
    search_->setClearButtonEnabled(true);
    // Compares trimmed texts, so typing a space at either end does not rebuild the list.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString q = t.trimmed();
        if (q == query_) return;
        query_ = q;
        rebuild();
    });
    layout->addWidget(search_);

    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName("sidebarList");
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#sidebarList { background: %1; }").arg(QColor::fromRgb(AppTheme::surface).name()));
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(2);
    // This stretch keeps the rows at the top and must stay the last entry: rebuild() inserts just
    // before it.
    list_->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    auto* none = new QLabel("Aucun résultat", empty_);
    none->setAlignment(Qt::AlignCenter);
    none->setFont(AppTheme::textFont(14, QFont::Medium));
    emptyQuery_ = new QLabel(empty_);
    emptyQuery_->setObjectName("emptyQuery");
    emptyQuery_->setAlignment(Qt::AlignCenter);
    emptyQuery_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    emptyLayout->addWidget(none);
    emptyLayout->addWidget(emptyQuery_);
    emptyLayout->addStretch();
    // Shares the column with the scroll area at the same stretch; rebuild() shows one and hides
    // the other.
    layout->addWidget(empty_, 1);
    empty_->hide();

    footer_ = new QLabel(this);
    footer_->setObjectName("sidebarFooter");
    footer_->setFont(AppTheme::textFont(12));
    footer_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    layout->addWidget(footer_);
}

// The query is left alone, so a reload of the settings keeps the user's search. The selection is a
// position in the new menu.
void ParametresSidebar::setMenu(const std::vector<SectionRow>& menu, int selected) {
    menu_ = menu;
    selected_ = selected;
    rebuild();
}

void ParametresSidebar::rebuild() {
    // Deletion is deferred because a rebuild may be reached from the click handler of one of these
    // items. Until the event loop deletes them they would still be painted, hence the removal and
    // hide() first.
    for (QWidget* w : shown_) {
        list_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    shown_.clear();
    const std::vector<SidebarRow> rows = parametresSidebarRows(menu_, query_);
    int matches = 0;
    for (const SidebarRow& r : rows) {
        QWidget* w = nullptr;
        if (r.isHeader()) {
            auto* header = new QLabel(r.header);
            header->setObjectName("categoryHeader");
            header->setFont(AppTheme::textFont(11, QFont::DemiBold));
            header->setContentsMargins(10, 10, 0, 4);
            header->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
            header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            w = header;
        } else {
            // Headers are not counted, so the footer gives the number of sections.
            ++matches;
            w = new ParametresSidebarItem(menu_[static_cast<std::size_t>(r.position)], r.position,
                                          r.position == selected_, onSelect_);
        }
        list_->insertWidget(list_->count() - 1, w);  // above the closing stretch
        shown_.push_back(w);
    }
    // Laying out now makes the size hint cover the new rows. As a minimum height it makes the
    // scroll area scroll instead of squeezing them.
    list_->activate();
    list_->parentWidget()->setMinimumHeight(list_->sizeHint().height());
    const bool none = rows.empty();
    scroll_->setVisible(!none);
    empty_->setVisible(none);
    emptyQuery_->setText("\"" + query_ + "\"");
    footer_->setText(parametresSidebarFooter(matches, !query_.isEmpty()));
}

QString ParametresSidebar::footerText() const { return footer_->text(); }

// Gives what is listed from top to bottom, with an item's full title even where the label shows it
// shortened.
QStringList ParametresSidebar::shownTexts() const {
    QStringList out;
    for (QWidget* w : shown_) {
        if (auto* item = qobject_cast<ParametresSidebarItem*>(w))
            out << item->title();
        else if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
    }
    return out;
}

// The position is that in the menu, not on screen: under the "GÉNÉRAL" header, position 1 is the
// third widget. Null when the search hides the item or the menu has no such position; the pointer
// is good until the next rebuild.
ParametresSidebarItem* ParametresSidebar::item(int position) const {
    for (QWidget* w : shown_)
        // not typed: an item's own position
        if (auto* item = qobject_cast<ParametresSidebarItem*>(w); item && item->property("position").toInt() == position)
            return item;
    return nullptr;
}

// --- one item -------------------------------------------------------------------------------

ParametresSidebarItem::ParametresSidebarItem(const SectionRow& row, int position, bool selected,
                                             std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent),
      position_(position),
      selected_(selected),
      locked_(row.active.has_value() && !*row.active),
      onSelect_(std::move(onSelect)) {
    setObjectName("sidebarItem_" + QString::fromStdString(row.key));
    // Read back by ParametresSidebar::item().
    setProperty("position", position);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    auto* icon = new QLabel(AppTheme::iconText(row.icon), this);
    icon->setFont(AppTheme::iconFont(18));
    const QColor fg = selected ? QColor::fromRgb(AppTheme::primary) : QColor::fromRgb(AppTheme::mutedText);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(fg.name()));
    layout->addWidget(icon);
    title_ = new QLabel(this);
    title_->setFont(AppTheme::textFont(14, selected ? QFont::Bold : QFont::Normal));
    // Measured with the font set just before, as bold text is wider and is cut sooner. The whole
    // title is kept in a property for title().
    title_->setText(title_->fontMetrics().elidedText(row.title, Qt::ElideRight, 190));
    title_->setProperty("fullTitle", row.title);
    if (selected) title_->setStyleSheet(QStringLiteral("color: %1;").arg(fg.name()));
    layout->addWidget(title_, 1);
    // Locked means that the row has a switch and it is off; a row without one gets no badge. The
    // badge does not stop clicks.
    if (locked_) {
        auto* lock = new QLabel(AppTheme::iconText("lock"), this);
        lock->setObjectName("lockBadge");
        lock->setFont(AppTheme::iconFont(14));
        lock->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::warning).name()));
        layout->addWidget(lock);
    }
}

bool ParametresSidebarItem::hasLockBadge() const { return locked_; }

QString ParametresSidebarItem::title() const { return title_->property("fullTitle").toString(); }

// An unaccepted press would pass to the parent widget, and this item would then not receive the
// release that selects it.
void ParametresSidebarItem::mousePressEvent(QMouseEvent* event) { event->accept(); }

// Selection happens on release inside the item, so dragging off before letting go cancels it. The
// callback comes last because it may lead to this item being replaced.
void ParametresSidebarItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onSelect_)
        onSelect_(position_);
}

void ParametresSidebarItem::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void ParametresSidebarItem::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// Paints behind the labels. Selection wins over hover, with a tint of about 10% (26 of 255)
// against 5%.
void ParametresSidebarItem::paintEvent(QPaintEvent*) {
    if (!selected_ && !hovered_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = QColor::fromRgb(AppTheme::primary);
    bg.setAlpha(selected_ ? 26 : 12);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 8, 8);
    // A bar 3 pixels wide, 2 from the right edge; in a 40-pixel item it runs from 11 to 29. A
    // locked item keeps the tint but has no bar.
    if (selected_ && !locked_) {
        p.setBrush(QColor::fromRgb(AppTheme::primary));
        p.drawRoundedRect(QRectF(width() - 5, height() / 2.0 - 9, 3, 18), 1.5, 1.5);
    }
}

}  // namespace tavrin::parametres
