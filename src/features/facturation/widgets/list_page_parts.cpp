/*
 * Builds and wires the parts that the invoicing list pages have in common. A page assembles its
 * header and body, adds drop-downs and amount tiles to the skeleton, then connects the filter bar
 * to its own callbacks; the filtering itself stays in the page. Tiles are found again by object
 * name, and drop-downs count index 0 as "no filter", so both conventions must hold across these
 * functions. Status changes run through a BusyPress and come back to the page only if it still
 * exists. The dialogs come in two kinds: the confirmation blocks until answered, the detail sheet
 * returns at once.
 */
#include "features/facturation/widgets/list_page_parts.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "features/facturation/screens/facturation_screen_support.h"
#include "core/repository/lan_operation_key.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_load.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/message_bar.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "platform/text.h"

namespace tavrin::facturation {

namespace {

// The colour is taken by value, so the caller's stays opaque. HexArgb keeps the alpha in the text
// (#AARRGGBB), a form Qt style sheets accept.
QString lpTint(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c.name(QColor::HexArgb);
}

DateTime lpDayStart(const QDate& d) { return DateTime::local(d.year(), d.month(), d.day()); }

}  // namespace

// --- shared pieces of the two lists ---------------------------------------------------------

namespace listes {

// The bar comes back without a parent, for the caller to place in a layout. Only the back button
// is connected here; the refresh and create clicks are left to the caller, as is the text of the
// count label, which starts empty.
EnTete enTete(QWidget* page, const QString& title, const QString& createText) {
    EnTete h;
    h.bar = new QWidget;
    h.bar->setObjectName("listAppBar");
    h.bar->setAttribute(Qt::WA_StyledBackground);
    // The background rule names the bar by its id, so that it does not spread to the buttons and
    // labels inside.
    h.bar->setStyleSheet(QString("#listAppBar { background: %1; } #listAppBar QLabel { color: white; }")
                             .arg(QColor(AppTheme::primary).name()));
    auto* bh = new QHBoxLayout(h.bar);
    bh->setContentsMargins(16, 8, 16, 8);
    auto* back = bandIconButton("backButton", "arrow_back", Qt::white);
    // With the page as context object, the connection ends when the page is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(back, &QPushButton::clicked, page, [page] { closePage(page); });
    bh->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    h.title = new QLabel(title);
    h.title->setObjectName("title");
    h.title->setStyleSheet("font-size: 18px; font-weight: bold;");
    titles->addWidget(h.title);
    h.count = new QLabel;
    h.count->setObjectName("resultCount");
    h.count->setStyleSheet("font-size: 12px;");
    titles->addWidget(h.count);
    bh->addLayout(titles);
    bh->addStretch();
    h.refresh = new QPushButton;
    h.refresh->setObjectName("refreshButton");
    h.refresh->setIcon(AppTheme::icon("refresh", Qt::white, 22));
    h.refresh->setFlat(true);
    h.refresh->setStyleSheet("QPushButton { background: transparent; border: none; }");
    h.refresh->setToolTip("Actualiser");
    bh->addWidget(h.refresh);
    h.create = new QPushButton(createText);
    h.create->setObjectName("createButton");
    h.create->setIcon(AppTheme::icon("add", QColor(AppTheme::primary), 18));
    h.create->setStyleSheet(QString("QPushButton { background: white; color: %1; border-radius: 6px; padding: 6px 12px; "
                                    "font-weight: 600; }")
                                .arg(QColor(AppTheme::primary).name()));
    bh->addWidget(h.create);
    return h;
}

QStackedWidget* corps(DocumentListSkeleton* skeleton, const QString& emptyTitle) {
    // The search field is as wide as two drop-downs.
    skeleton->setSearchStretch(2);
    skeleton->clearButton()->setToolTip("Effacer les filtres");
    skeleton->setEmptyState(emptyTitle, {}, {});
    auto* body = new QStackedWidget;
    // The order of the two addWidget calls fixes the page numbers callers switch between. A
    // QStackedWidget shows the first page added, so the body opens on the progress indicator until
    // the caller selects index 1.
    body->addWidget(loadingPage());
    skeleton->setStyleSheet(
        QString("#documentListSkeleton { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    skeleton->setAttribute(Qt::WA_StyledBackground);
    body->addWidget(skeleton);
    return body;
}

QComboBox* filtre(DocumentListSkeleton* skeleton, const char* name, const QString& caption, const QStringList& labels) {
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* l = new QLabel(caption);
    l->setStyleSheet(QString("color: %1;").arg(QColor(AppTheme::mutedText).name()));
    h->addWidget(l);
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    // "Tous" takes index 0, so labels[i] sits at index i + 1: the second label is index 2. A page
    // that maps the index back to a value must subtract 1. styleFiltre and viderFiltres rely on
    // this position too.
    combo->addItem("Tous");
    combo->addItems(labels);
    combo->setMinimumWidth(120);
    // Adding the first item already moved the index from -1 to 0, before the connection below
    // exists, so the initial look is set by hand.
    styleFiltre(combo);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] { styleFiltre(combo); });
    h->addWidget(combo, 1);
    l->setBuddy(combo);
    skeleton->addFilterWidget(box, 1);
    return combo;
}

// Index 0 ("Tous") and -1 (an empty drop-down) both count as not filtering.
void styleFiltre(QComboBox* combo) { combo->setStyleSheet(users::comboStyle(combo->currentIndex() > 0)); }

// Each connection holds its own copy of its callback, so r may go away after the call, and all of
// them end with the page. Call it once per page: a second call would connect everything again and
// run each callback twice per change.
void brancherFiltres(QObject* page, DocumentListSkeleton* skeleton, std::initializer_list<QComboBox*> combos, Rappels r) {
    for (QComboBox* c : combos) QObject::connect(c, &QComboBox::currentIndexChanged, page, [f = r.filtrer] { f(); });
    QObject::connect(skeleton, &DocumentListSkeleton::searchChanged, page, [f = r.filtrer] { f(); });
    QObject::connect(skeleton, &DocumentListSkeleton::periodClicked, page, [f = r.periode] { f(); });
    QObject::connect(skeleton, &DocumentListSkeleton::clearClicked, page, [f = r.effacer] { f(); });
}

// Signals are held back so that resetting several drop-downs does not run the page's filter once
// for each of them. The caller has to filter once afterwards, or the list keeps showing the old
// selection.
void viderFiltres(DocumentListSkeleton* skeleton, std::initializer_list<QComboBox*> combos) {
    for (QComboBox* c : combos) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(0);
        // The blocker also silences the restyling connected in filtre, so the accent colour is
        // removed by hand.
        styleFiltre(c);
    }
    const QSignalBlocker block(skeleton->searchField());
    skeleton->searchField()->clear();
}

// The key becomes part of two object names and of a style sheet selector: "total" gives tile_total
// and tileValue_total. It must therefore be a plain identifier, and unique within the skeleton,
// since setMontant looks the label up by that name. The value stays blank until setMontant is
// called.
void tuileMontant(DocumentListSkeleton* skeleton, const QString& key, const QString& label, const QColor& accent) {
    auto* tile = new QFrame;
    tile->setObjectName("tile_" + key);
    // Alpha runs from 0 to 255: 26 gives a fill of about 10 % and 77 a border of about 30 % of the
    // accent colour.
    tile->setStyleSheet(QString("#tile_%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                            .arg(key, lpTint(accent, 26), lpTint(accent, 77)));
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(10, 4, 10, 4);
    v->setSpacing(0);
    auto* caption = new QLabel(label);
    caption->setStyleSheet(QString("color: %1; font-size: 11px; background: transparent; border: none;")
                               .arg(QColor(AppTheme::mutedText).name()));
    v->addWidget(caption);
    auto* value = new QLabel;
    value->setObjectName("tileValue_" + key);
    value->setStyleSheet(QString("color: %1; font-weight: bold; font-size: 14px; background: transparent; border: none;")
                             .arg(accent.name()));
    v->addWidget(value);
    skeleton->addStatTile(tile);
}

void setMontant(DocumentListSkeleton* skeleton, const QString& key, double amount) {
    // A key without a tile is ignored, so a page may set an amount it does not display.
    if (auto* l = skeleton->findChild<QLabel*>("tileValue_" + key)) l->setText(ecranMontant(amount));
}

std::optional<DateRange> choisirPeriode(QWidget* parent, const std::optional<DateRange>& current) {
    DateRangePicker::Options o{.firstDate = QDate(2020, 1, 1), .lastDate = QDate(2030, 1, 1)};
    const QDate today = QDate::currentDate();
    // Without a current period the picker opens on today alone, as a range of one day.
    o.initial = current ? *current : DateRange{today, today};
    return DateRangePicker::pick(parent, o);
}

// For 3 to 5 March, the test runs from 3 March 00:00 to before 6 March 00:00, so 5 March 23:59 is
// inside. The end is found by adding a calendar day rather than 24 hours, which keeps it at
// midnight when the clocks change. A period whose end comes before its start contains nothing.
bool dansPeriode(const DateTime& t, const DateRange& period) {
    // The whole last day counts, up to the next day's midnight excluded.
    return !t.isBefore(lpDayStart(period.start)) && t.isBefore(lpDayStart(period.end.addDays(1)));
}

// The year is left out: 28 December to 3 January reads "28/12 - 03/01".
QString textePeriode(const std::optional<DateRange>& period) {
    return period ? period->start.toString("dd/MM") + " - " + period->end.toString("dd/MM") : QString::fromUtf8("Période");
}

void presserStatut(QWidget* page, BusyPress& press, LanActionsParDocument& actions, const std::string& documentId,
                   std::function<void()> operation, std::function<void()> recharger, StatutPresse textes) {
    // The page can be closed while the operation runs. The QPointer then turns null, and both
    // callbacks test it before touching the page.
    QPointer<QWidget> self(page);
    auto* cles = &actions;  // a function's static: it outlives every page and worker
    press.run(
        [cles, documentId, operation = std::move(operation), self, recharger = std::move(recharger),
         reussite = textes.reussite, sorte = textes.sorte]() -> std::function<void()> {
            // If this throws, the return below is not reached, so there is neither a reload nor a
            // success message.
            cles->executer(documentId, {}, operation);
            // The reload and the message belong in this returned function and not in the worker's
            // body, because Qt widgets may be used only from the GUI thread.
            return [self, recharger, reussite, sorte] {
                if (!self) return;
                recharger();
                showMessage(self, reussite, sorte);
            };
        },
        [self, prefixe = textes.prefixeErreur](const QString& e) {
            if (self) showMessage(self, prefixe + e, MessageKind::failure);
        },
        textes.enCours);
}

// Waits in its own event loop until the user answers. Escape and the window's close button reject
// the dialog, so they count as a no. A null context is accepted and gives a dialog without a
// parent.
bool confirmer(QWidget* context, const char* name, const QString& title, const QString& text, const QString& no,
               const QString& yes, const QColor& yesColor) {
    QDialog d(context ? context->window() : nullptr);
    d.setObjectName(name);
    d.setWindowTitle(title);
    d.setMinimumWidth(380);
    auto* v = new QVBoxLayout(&d);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto* t = new QLabel(title);
    t->setStyleSheet("font-size: 16px; font-weight: bold;");
    v->addWidget(t);
    auto* l = new QLabel(text);
    l->setObjectName("confirmText");
    l->setWordWrap(true);
    v->addWidget(l);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(no);
    cancel->setObjectName("cancelButton");
    cancel->setProperty("variant", "text");
    auto* ok = new QPushButton(yes);
    ok->setObjectName("confirmButton");
    // The confirming button is the default one, so Enter confirms.
    ok->setDefault(true);
    ok->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px; "
                              "padding: 10px 20px; font-weight: 600; }")
                          .arg(yesColor.name()));
    row->addWidget(cancel);
    row->addWidget(ok);
    v->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    return d.exec() == QDialog::Accepted;
}

void montrerDetail(QWidget* context, const QString& title, const std::vector<LigneDetail>& lines) {
    auto* d = new QDialog(context ? context->window() : nullptr);
    d->setObjectName("detailDialog");
    // open() at the end returns immediately, so the dialog has to live on the heap and outlast
    // this function; this attribute makes it delete itself once closed.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(title);
    d->setModal(true);
    d->setMinimumWidth(420);
    d->setStyleSheet("#detailDialog { background: white; }");
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto* t = new QLabel(title);
    t->setObjectName("detailTitle");
    t->setStyleSheet("font-size: 17px; font-weight: bold;");
    v->addWidget(t);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The selector reaches the viewport and the content widget, so the dialog's white background
    // shows through both.
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 160);
    grid->setColumnStretch(1, 1);
    // The current grid row. Each entry takes one row whatever its kind, and after the loop r is
    // the first free row.
    int r = 0;
    for (const auto& line : lines) {
        switch (line.sorte) {
            case LigneDetail::Sorte::valeur: {
                auto* label = new QLabel(line.label + ":");
                label->setStyleSheet("font-weight: bold;");
                auto* value = new QLabel(line.value);
                value->setWordWrap(true);
                value->setTextInteractionFlags(Qt::TextSelectableByMouse);
                // Top alignment keeps the label level with the first line of a value that wraps.
                grid->addWidget(label, r, 0, Qt::AlignTop);
                grid->addWidget(value, r, 1);
                break;
            }
            case LigneDetail::Sorte::separateur: {
                auto* sep = new QFrame;
                sep->setObjectName("detailSeparator");
                sep->setFixedHeight(1);
                sep->setStyleSheet(QString("background: %1;").arg(QColor(AppTheme::divider).name()));
                grid->addWidget(sep, r, 0, 1, 2);
                break;
            }
            // A heading or a text spans both columns and shows label alone; a value set on such an
            // entry is not displayed.
            case LigneDetail::Sorte::titre: {
                auto* heading = new QLabel(line.label);
                heading->setStyleSheet("font-weight: bold;");
                grid->addWidget(heading, r, 0, 1, 2);
                break;
            }
            case LigneDetail::Sorte::texte: {
                auto* text = new QLabel(line.label);
                text->setWordWrap(true);
                grid->addWidget(text, r, 0, 1, 2);
                break;
            }
        }
        ++r;
    }
    // The empty row after the last entry absorbs spare height, so the entries stay packed at the
    // top: with three entries in rows 0 to 2, row 3 stretches.
    grid->setRowStretch(r, 1);
    // The grid is complete by now, so the size hint read next covers all the entries: a content of
    // 200 px asks for 202, one of 900 px stops at 420.
    scroll->setWidget(content);
    // As tall as its lines up to a point, then it scrolls.
    scroll->setMinimumHeight(std::min(420, content->sizeHint().height() + 2));
    v->addWidget(scroll, 1);
    auto* close = new QPushButton("Fermer");
    close->setObjectName("closeButton");
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::accept);
    v->addWidget(close, 0, Qt::AlignRight);
    // Done after everything is added, since the height comes from the finished layout's size hint.
    d->resize(480, d->sizeHint().height());
    d->open();
}

ventes::CardSegment badge(const QString& text, const QColor& color) {
    // The values are matched to CardSegment's fields by position, so reordering or inserting a
    // field there changes what they mean here.
    return ventes::CardSegment{text, color, true, 11, false, false, true};
}

}  // namespace listes

}  // namespace tavrin::facturation
