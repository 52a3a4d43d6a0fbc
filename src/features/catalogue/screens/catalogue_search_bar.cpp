/*
 * Builds a search field and arrow button above a row of removable filter tags, and turns what the
 * user does there into signals. It keeps no filter state: the owner pushes text, tags and arrow
 * direction in through the setters and hears about typing, clearing and clicks through the
 * signals. Typing is taken from textEdited, which Qt does not emit for text set by code, so
 * setText() causes no echo.
 */
#include "features/catalogue/screens/catalogue_search_bar.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "features/catalogue/widgets/catalogue_form_frame.h"

namespace tavrin::catalogue {

CatalogueSearchBar::CatalogueSearchBar(QWidget* parent) : QWidget(parent) {
    setObjectName("searchBar");
    auto* sv = new QVBoxLayout(this);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(6);
    auto* sh = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName("searchField");
    search_->setPlaceholderText("Rechercher...");
    search_->setClearButtonEnabled(true);
    // Qt creates this action, under its own internal object name, when the clear button is
    // enabled, so the look-up has to follow that call.
    if (auto* clear = search_->findChild<QAction*>("_q_qlineeditclearaction"))
        connect(clear, &QAction::triggered, this, [this] {
            // The field is emptied before cleared() goes out, so a listener that reads it finds no
            // text.
            search_->clear();
            emit cleared();
            search_->setFocus();
        });
    search_->setStyleSheet(kCatalogueFieldStyle);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textEdited, this, &CatalogueSearchBar::textEdited);
    sh->addWidget(search_, 1);
    toggle_ = new QToolButton;
    toggle_->setObjectName("filterToggle");
    connect(toggle_, &QToolButton::clicked, this, &CatalogueSearchBar::toggleClicked);
    sh->addWidget(toggle_);
    sv->addLayout(sh);
    tagsArea_ = new QScrollArea;
    tagsArea_->setObjectName("tagsRow");
    tagsArea_->setFrameShape(QFrame::NoFrame);
    tagsArea_->setWidgetResizable(true);
    tagsArea_->setFixedHeight(34);
    tagsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tagsHost = new QWidget;
    tags_ = new QHBoxLayout(tagsHost);
    tags_->setContentsMargins(0, 0, 0, 0);
    tags_->setSpacing(6);
    tagsArea_->setWidget(tagsHost);
    tagsArea_->hide();
    sv->addWidget(tagsArea_);
    setMenuOpen(false);
}

void CatalogueSearchBar::setText(const QString& text) {
    // Setting equal text again would still move the cursor to the end and drop the undo history
    // while the user types.
    if (search_->text() != text) search_->setText(text);
}

void CatalogueSearchBar::setMenuOpen(bool open) {
    toggle_->setIcon(AppTheme::icon(open ? "keyboard_arrow_up" : "keyboard_arrow_down", QColor::fromRgba(palette::accent), 20));
}

void CatalogueSearchBar::setTags(const std::vector<FilterTag>& tags) {
    // A layout does not own the widgets it places, so button and item are deleted separately. The
    // trailing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = tags_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FilterTag& tag : tags) {
        auto* b = new QPushButton(tag.label + QString::fromUtf8("  ✕"));
        b->setObjectName("filterTag");
        // The period tag carries the drop-down's date-range icon.
        if (tag.kind == FilterTag::Kind::periode) b->setIcon(AppTheme::icon("date_range", QColor::fromRgba(palette::accent), 14));
        b->setStyleSheet("QPushButton { background: #E6F0F5; color: #006699; border: none; border-radius: 12px;"
                         " padding: 3px 10px; font-size: 12px; }");
        // The tag is captured by value, because the loop variable refers into the caller's vector,
        // which may be gone by the time of the click.
        connect(b, &QPushButton::clicked, this, [this, tag] { emit tagRemoved(tag); });
        tags_->addWidget(b);
    }
    tags_->addStretch(1);
    tagsArea_->setVisible(!tags.empty());
}

bool CatalogueSearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        search_->setPlaceholderText(event->type() == QEvent::FocusIn ? "Nom, code, code-barres..." : "Rechercher...");
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavrin::catalogue
