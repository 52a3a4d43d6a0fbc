/*
 * Lists groups of duplicate locations with a checkbox on each location, and deletes the ticked
 * ones after a confirmation. A load fills doublons_ and selection_, rebuildGroups turns them into
 * cards, and refreshView derives the visible page, the counter and the button from those two and
 * the loading_ and deleting_ flags. A tick travels from a checkbox through setTicked into
 * selection_. A deletion takes the ticked ids from there and, when it succeeds, starts a new load,
 * so the cards always follow a new detection.
 */
#include "features/stocks/screens/duplicate_emplacements_cleanup_screen.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/widgets/progress_ring.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/stocks/widgets/entrepot_palette.h"

namespace tavrin::stocks {

namespace {

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// The label comes back without a parent, so the caller must put it in a layout, whose widget then
// owns it.
QLabel* cleanupLabel(const QString& text, const QColor& colour, int px, QFont::Weight w = QFont::Normal) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(px, w));
    l->setStyleSheet(QString("color: %1;").arg(palette::hex(colour)));
    return l;
}

}  // namespace

// Qt counts milliseconds here, so the microseconds are divided by 1000 and the rest is dropped:
// 1500999 becomes 1500, which shows as one second past the epoch in local time.
QString DuplicateEmplacementsCleanupScreen::dateCreation(const DateTime& t) {
    return QDateTime::fromMSecsSinceEpoch(t.microsecondsSinceEpoch() / 1000).toString("yyyy-MM-dd HH:mm:ss");
}

// loadDoublons has to be the last step. It reaches refreshView and rebuildGroups, which use body_,
// groupsLayout_, bottomBar_, selectedCount_ and delete_, and those pointers hold no value until
// the lines above have set them.
DuplicateEmplacementsCleanupScreen::DuplicateEmplacementsCleanupScreen(DuplicateCleanupServices services,
                                                                       QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("DuplicateEmplacementsCleanupScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QFrame;
    bar->setProperty("appBar", true);
    auto* bh = new QHBoxLayout(bar);
    auto* back = new QPushButton(AppTheme::iconText("arrow_back"));
    back->setObjectName("backButton");
    back->setFont(AppTheme::iconFont(22));
    back->setFlat(true);
    // back_ is looked up at the click, not at the connection, so setBackAction can be called after
    // construction. With no action set the click does nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (back_) back_();
    });
    bh->addWidget(back);
    auto* title = new QLabel("Nettoyage - Emplacements en doublon");
    title->setProperty("appBarTitle", true);
    title->setObjectName("title");
    bh->addWidget(title, 1);
    root->addWidget(bar);

    // refreshView picks pages by number, so the order of the three addWidget calls on body_
    // matters: 0 is the ring, 1 the empty state, 2 the groups.
    body_ = new QStackedWidget;
    // A turning ring while the locations are read.
    auto* loading = new QWidget;
    loading->setObjectName("loadingState");
    auto* lv = new QVBoxLayout(loading);
    auto* spinner = new ProgressRing(palette::kBleu, 36);
    spinner->setObjectName("loadingIndicator");
    lv->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(loading);
    auto* none = new QWidget;
    none->setObjectName("aucunDoublon");
    auto* nv = new QVBoxLayout(none);
    nv->addStretch();
    auto* check = new QLabel(AppTheme::iconText("check_circle"));
    check->setFont(AppTheme::iconFont(72));
    check->setStyleSheet(QString("color: %1;").arg(palette::hex(palette::kVert)));
    for (QLabel* l : {check, cleanupLabel(QString::fromUtf8("Aucun doublon détecté !"), palette::kTexte, 18, QFont::DemiBold),
                      cleanupLabel(QString::fromUtf8("Vos emplacements sont bien nettoyés"), palette::kGrisTexte, 13)}) {
        l->setAlignment(Qt::AlignCenter);
        nv->addWidget(l);
    }
    nv->addStretch();
    body_->addWidget(none);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The layout is installed before setWidget is called. A scroll area needs that order to show
    // its content, and it owns the host afterwards.
    groupsHost_ = new QWidget;
    groupsLayout_ = new QVBoxLayout(groupsHost_);
    groupsLayout_->setContentsMargins(16, 16, 16, 16);
    groupsLayout_->setSpacing(10);
    scroll->setWidget(groupsHost_);
    body_->addWidget(scroll);
    root->addWidget(body_, 1);

    bottomBar_ = new QFrame;
    bottomBar_->setObjectName("bottomBar");
    // The rule names the object because QLabel derives from QFrame: a plain QFrame rule would also
    // draw the border on the counter inside the bar.
    bottomBar_->setStyleSheet("QFrame#bottomBar { background: white; border-top: 1px solid #E2E8F0; }");
    auto* bb = new QHBoxLayout(bottomBar_);
    bb->setContentsMargins(16, 10, 16, 10);
    selectedCount_ = cleanupLabel("", palette::kTexte, 14, QFont::DemiBold);
    selectedCount_->setObjectName("selectedCount");
    bb->addWidget(selectedCount_);
    bb->addStretch();
    delete_ = new QPushButton("Supprimer");
    delete_->setObjectName("deleteButton");
    delete_->setIcon(AppTheme::icon("delete", Qt::white, 18));
    delete_->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; padding: 8px 16px; "
                                   "font-weight: 600; } QPushButton:disabled { background: #FCA5A5; }")
                               .arg(palette::hex(palette::kRouge)));
    connect(delete_, &QPushButton::clicked, this, &DuplicateEmplacementsCleanupScreen::supprimerSelection);
    // While deleting, a small white ring turns where the bin was.
    deleteRing_ = new ProgressRing(Qt::white, 18, delete_);
    deleteRing_->setObjectName("deleteProgress");
    // The ring is a child of the button but sits in no layout, so refreshView has to position it
    // by hand when a deletion starts.
    deleteRing_->hide();
    bb->addWidget(delete_);
    root->addWidget(bottomBar_);
    loadDoublons();
}

// The given service is borrowed, not owned, and must outlive the page and any deletion it has
// started.
EmplacementService& DuplicateEmplacementsCleanupScreen::service() const {
    return services_.emplacements ? *services_.emplacements : EmplacementService::instance();
}

// Runs at construction and again after a successful deletion. loading_ is cleared outside the try
// block, so the ring page is left whether the detection answers or throws.
void DuplicateEmplacementsCleanupScreen::loadDoublons() {
    loading_ = true;
    refreshView();
    // The detection works on the cache in memory and answers at once.
    try {
        doublons_ = service().detecterDoublons();
        // Each id starts as unticked, which matches the new checkboxes that rebuildGroups creates
        // unchecked.
        selection_.clear();
        for (const auto& g : doublons_)
            for (const auto& e : g.emplacements) selection_[e.id] = false;
    } catch (const std::exception& e) {
        showMessage(this, "Erreur : " + QString::fromUtf8(e.what()), MessageKind::failure);
    }
    loading_ = false;
    rebuildGroups();
    refreshView();
}

// Walks the groups rather than the map, since the map is sorted by id: with b shown above a and
// both ticked, the result is b, a. An id held in the map but present in no group is left out.
std::vector<std::string> DuplicateEmplacementsCleanupScreen::selection() const {
    std::vector<std::string> ids;
    for (const auto& g : doublons_)
        for (const auto& e : g.emplacements) {
            auto it = selection_.find(e.id);
            if (it != selection_.end() && it->second) ids.push_back(e.id);
        }
    return ids;
}

// Serves both a click on a box and a call from code. setChecked emits toggled, which calls this
// method again; the isChecked test ends that loop, because a box already in the wanted state is
// not touched.
void DuplicateEmplacementsCleanupScreen::setTicked(const std::string& id, bool ticked) {
    selection_[id] = ticked;
    for (QCheckBox* box : groupsHost_->findChildren<QCheckBox*>())
        if (box->property("emplacementId").toString().toStdString() == id && box->isChecked() != ticked)
            box->setChecked(ticked);
    refreshView();
}

// Old cards are deleted at once rather than later, so the findChildren search in setTicked cannot
// meet boxes of an earlier load. takeAt hands over the layout item, which must be deleted apart
// from its widget; the final stretch is an item with no widget.
void DuplicateEmplacementsCleanupScreen::rebuildGroups() {
    while (QLayoutItem* item = groupsLayout_->takeAt(0)) {
        if (item->widget()) delete item->widget();
        delete item;
    }
    for (const auto& g : doublons_) {
        auto* card = new QFrame;
        card->setObjectName("doublonCard");
        card->setStyleSheet("QFrame#doublonCard { background: white; border-radius: 10px; border: 1px solid #E2E8F0; }");
        auto* cv = new QVBoxLayout(card);
        auto* head = new QPushButton;
        head->setObjectName("groupHeader");
        head->setFlat(true);
        head->setCursor(Qt::PointingHandCursor);
        auto* hh = new QHBoxLayout(head);
        auto* texts = new QVBoxLayout;
        // There are two titles only: any type other than kDefaultMultiple is shown as a shared
        // code.
        auto* t = cleanupLabel(g.type == DoublonGroup::kDefaultMultiple
                                   ? QString::fromUtf8("🔴 Emplacements par défaut multiples")
                                   : QString::fromUtf8("⚠️ Code en doublon"),
                               palette::kTexte, 14, QFont::DemiBold);
        t->setObjectName("groupTitle");
        texts->addWidget(t);
        texts->addWidget(cleanupLabel(qstr(g.description), palette::kGrisTexte, 12));
        hh->addLayout(texts, 1);
        auto* chip = cleanupLabel(QString::number(g.emplacements.size()), palette::kBleu, 12, QFont::Bold);
        chip->setObjectName("groupChip");
        // This replaces the style sheet cleanupLabel has set, so the text colour has to be given
        // again.
        chip->setStyleSheet(QString("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 8px; }")
                                .arg(palette::hex(palette::kBleu), palette::hex(palette::kBleuFond)));
        hh->addWidget(chip);
        // A push button takes its size from its own text and icon, not from a layout placed inside
        // it, so the height for the two lines of text is set here.
        head->setMinimumHeight(56);
        cv->addWidget(head);
        auto* details = new QWidget;
        details->setObjectName("groupDetails");
        auto* dv = new QVBoxLayout(details);
        dv->addWidget(cleanupLabel(QString::fromUtf8("Entrepôt: ") + qstr(g.entrepotId), palette::kGrisTexte, 11));
        auto* line = new QFrame;
        line->setProperty("divider", true);
        line->setFrameShape(QFrame::HLine);
        dv->addWidget(line);
        for (const auto& e : g.emplacements) {
            auto* row = new QHBoxLayout;
            auto* box = new QCheckBox;
            box->setObjectName("emplacementCheck");
            box->setProperty("emplacementId", qstr(e.id));
            // The handler keeps its own copy of the id, because e belongs to doublons_, which the
            // next load replaces.
            const std::string id = e.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setTicked(id, on); });
            row->addWidget(box, 0, Qt::AlignTop);
            auto* lines = new QVBoxLayout;
            lines->addWidget(cleanupLabel(qstr(e.nom), palette::kTexte, 13, QFont::DemiBold));
            auto* idLine = cleanupLabel("ID: " + qstr(e.id), palette::kGrisTexte, 11);
            idLine->setFont(QFont("monospace", 9));
            lines->addWidget(idLine);
            if (!e.code.empty()) lines->addWidget(cleanupLabel("Code: " + qstr(e.code), palette::kGrisTexte, 11));
            lines->addWidget(cleanupLabel(QString::fromUtf8("Créé: ") + dateCreation(e.createdAt), palette::kGrisTexte, 10));
            row->addLayout(lines, 1);
            dv->addLayout(row);
        }
        // Groups start collapsed, and a click on the header shows or hides the details. Boxes in a
        // collapsed group still count in the selection.
        details->hide();
        cv->addWidget(details);
        connect(head, &QPushButton::clicked, details, [details] { details->setVisible(!details->isVisible()); });
        groupsLayout_->addWidget(card);
    }
    groupsLayout_->addStretch();
}

// Has to be called after any change of loading_, deleting_, doublons_ or selection_. Loading wins
// over the rest: while it lasts page 0 shows and the bottom bar is hidden, even if groups from an
// earlier load are still held.
void DuplicateEmplacementsCleanupScreen::refreshView() {
    body_->setCurrentIndex(loading_ ? 0 : (doublons_.empty() ? 1 : 2));
    bottomBar_->setVisible(!loading_ && !doublons_.empty());
    selectedCount_->setText(QString::number(selection().size()) + QString::fromUtf8(" sélectionnés"));
    // The button stays enabled with nothing ticked; supprimerSelection answers that case with a
    // message.
    delete_->setEnabled(!deleting_);
    if (deleting_) {
        // A blank icon keeps the label where it was; the ring sits in its place.
        QPixmap blank(18, 18);
        blank.fill(Qt::transparent);
        delete_->setIcon(QIcon(blank));
        // Icon, gap and text are centred as one block, and the ring goes to its left edge. With a
        // button of 140 by 36 and a text of 68, content is 90 and the ring lands at 25, 9. The max
        // keeps it inside a button narrower than its content.
        const int content = 18 + 4 + delete_->fontMetrics().horizontalAdvance(delete_->text());
        deleteRing_->move(std::max(0, (delete_->width() - content) / 2), (delete_->height() - 18) / 2);
        deleteRing_->show();
        deleteRing_->raise();
    } else {
        delete_->setIcon(AppTheme::icon("delete", Qt::white, 18));
        deleteRing_->hide();
    }
}

void DuplicateEmplacementsCleanupScreen::supprimerSelection() {
    if (deleting_) return;
    const auto ids = selection();
    if (ids.empty()) {
        showMessage(this, QString::fromUtf8("Aucun emplacement sélectionné"), MessageKind::info, std::chrono::seconds(4));
        return;
    }
    const int n = int(ids.size());
    bool yes = false;
    // The callback, when set, takes the place of the dialog and receives the number of ticked ids.
    if (services_.confirmDelete) {
        yes = services_.confirmDelete(n);
    } else {
        QDialog d(window());
        d.setObjectName("confirmationSuppression");
        d.setWindowTitle("Confirmation de suppression");
        auto* v = new QVBoxLayout(&d);
        v->addWidget(new QLabel("<b>Confirmation de suppression</b>"));
        v->addWidget(new QLabel("Voulez-vous vraiment supprimer " + QString::number(n) +
                                QString::fromUtf8(" emplacement(s) en doublon ?\n\nCette action est irréversible.")));
        auto* h = new QHBoxLayout;
        h->addStretch();
        auto* cancel = new QPushButton("Annuler");
        auto* ok = new QPushButton("Supprimer");
        ok->setStyleSheet(QString("color: %1; font-weight: 600;").arg(palette::hex(palette::kRouge)));
        h->addWidget(cancel);
        h->addWidget(ok);
        v->addLayout(h);
        connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
        connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
        // exec runs its own event loop, in which this page can be deleted. The guard is read after
        // exec returns; if it is null, yes stays false and the method returns without touching a
        // member.
        QPointer<DuplicateEmplacementsCleanupScreen> guard(this);
        yes = d.exec() == QDialog::Accepted && guard;
    }
    if (!yes) return;
    deleting_ = true;
    refreshView();
    // The work captures the service and a copy of the ids, not the page's members, so ticks
    // changed meanwhile do not alter what is deleted.
    EmplacementService* s = &service();
    QPointer<DuplicateEmplacementsCleanupScreen> self(this);
    deletion_.start(
        [s, self, ids, n]() -> std::function<void()> {
            s->supprimerDoublons(ids);
            return [self, n] {
                if (!self) return;
                // Cleared before the reload, whose refreshView reads it; otherwise the button
                // would stay disabled with its ring turning.
                self->deleting_ = false;
                showMessage(self, QString::fromUtf8("✅ ") + QString::number(n) +
                                      QString::fromUtf8(" emplacement(s) supprimé(s)"),
                            MessageKind::success);
                self->loadDoublons();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            self->deleting_ = false;
            // Nothing is reloaded on a failure, so the view is refreshed here. The groups and
            // ticks are unchanged and the user can try again.
            self->refreshView();
            showMessage(self, QString::fromUtf8("❌ Erreur : ") + error, MessageKind::failure);
        });
}

}  // namespace tavrin::stocks
