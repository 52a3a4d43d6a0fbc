/*
 * Runs the four-step import of badge-reader records: choose a file, check the detected columns,
 * preview the matched lines, see the counts. State lives in the screen (step_, analyse_, lines_,
 * busy_), and redraw() rebuilds the whole page from it, so a handler changes the state first and
 * calls redraw() last. Analysis fills analyse_, traiterDonnees() turns that and the loaded staff
 * into lines_, and importerPointages() sends a copy of those lines to the import operation. Slow
 * work goes through a LatestLoad, whose work function returns a closure that applies the result to
 * the screen. The helpers at the top draw the step bar, the preview cards and the count tiles.
 */
#include "features/pointage/screens/pointage_import_screen.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_button.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/personnel/services/personnel_service.h"
#include "features/pointage/services/pointage_import_operation.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/plugins/plugins.h"

namespace tavrin::pointage {

namespace {

// The accent marks the app bar and the steps reached; green and red separate valid from rejected
// lines and found from missing columns. Orange is kept for an import that ended with failures.
const QColor kPisAccent(0x00, 0x66, 0x99);
const QColor kPisGreen(0x0F, 0x7B, 0x0F);
const QColor kPisRed(0xC4, 0x2B, 0x1C);
const QColor kPisOrange(0xD8, 0x3B, 0x01);
const QColor kPisGrey(0x9E, 0x9E, 0x9E);
const QColor kPisLightGrey(0xE0, 0xE0, 0xE0);

// Reads the bytes as UTF-8, so the strings given here must be UTF-8 for accented letters to show
// correctly.
QString pisText(const std::string& s) { return QString::fromStdString(s); }

// The label is created without a parent, so the caller must add it to a layout that belongs to a
// widget, which then owns it. Wrapping is on by default; rows that need a single line turn it off
// afterwards.
QLabel* pisLabel(const QString& text, const QString& style, const char* name = nullptr) {
    auto* l = new QLabel(text);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    if (name) l->setObjectName(name);
    return l;
}

// The icon is a glyph of the icon font, not a pixmap: iconText() and iconFont() have to be used
// together, and the size is that of the font.
QLabel* pisIcon(std::string_view name, QColor colour, int px, const char* objectName = nullptr) {
    auto* l = new QLabel(AppTheme::iconText(name));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    if (objectName) l->setObjectName(objectName);
    return l;
}

// Converts to local time before taking the parts, so the day is that of the user's calendar: 23:30
// UTC on 4 March reads 05/03 in a zone one hour ahead. Day and month are padded to two digits.
QString pisDay(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QStringLiteral("%1/%2/%3")
        .arg(l.day(), 2, 10, QLatin1Char('0'))
        .arg(l.month(), 2, 10, QLatin1Char('0'))
        .arg(l.year());
}

// Four numbered circles joined by lines: done steps carry a check, the
// current one its number and a bold label, later ones stay grey.
class PisStepIndicator : public QWidget {
public:
    // current is zero-based and comes straight from step_, so the Step values must run in the same
    // order as labels().
    explicit PisStepIndicator(int current, QWidget* parent = nullptr) : QWidget(parent), current_(current) {
        setObjectName("stepIndicator");
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The number of labels also sets the number of circles and the width of a slot, so the drawing
    // adapts if the list changes.
    static const QStringList& labels() {
        static const QStringList l{QStringLiteral("Fichier"), QStringLiteral("Colonnes"), QString::fromUtf8("Aperçu"),
                                   QString::fromUtf8("Résultat")};
        return l;
    }
    QSize sizeHint() const override { return {600, 64}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = labels().size();
        // Each step gets an equal slot with its circle in the middle. At a width of 600 the slots
        // are 150 wide, the centres lie at 75, 225, 375 and 525, and the first line runs from 93
        // to 207, which leaves a gap of 4 beside each circle.
        const qreal slot = width() / qreal(n);
        const qreal r = 14, cy = 22;
        for (int i = 0; i + 1 < n; ++i) {
            // A line is in the accent when either step it joins is done.
            const bool lit = i < current_ || i + 1 < current_;
            p.setPen(QPen(lit ? kPisAccent : kPisLightGrey, 2));
            p.drawLine(QPointF(slot * (i + 0.5) + r + 4, cy), QPointF(slot * (i + 1.5) - r - 4, cy));
        }
        for (int i = 0; i < n; ++i) {
            const QPointF c(slot * (i + 0.5), cy);
            // With current_ at 2, circles 1 and 2 carry a check, circle 3 shows a white number on
            // the accent, and circle 4 is grey. The last step never gets a check, since nothing
            // comes after it.
            const bool done = i < current_, here = i == current_;
            p.setPen(Qt::NoPen);
            p.setBrush(done || here ? kPisAccent : kPisLightGrey);
            p.drawEllipse(c, r, r);
            QFont f = font();
            if (done) {
                p.setPen(Qt::white);
                p.setFont(AppTheme::iconFont(18));
                p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, AppTheme::iconText("check"));
            } else {
                f.setBold(true);
                p.setFont(f);
                p.setPen(here ? QColor(Qt::white) : kPisGrey);
                p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QString::number(i + 1));
            }
            // Starts again from the widget's font: after a done step the painter still holds the
            // icon font, which would garble the label.
            QFont lf = font();
            lf.setBold(here);
            p.setFont(lf);
            p.setPen(here ? kPisAccent : (done ? QColor(0x33, 0x33, 0x33) : kPisGrey));
            // The label starts at y = 22 + 14 + 4 = 40 and is 20 high, so it ends at 60, inside
            // the fixed height of 64. A larger radius or font needs a taller widget.
            p.drawText(QRectF(slot * i, cy + r + 4, slot, 20), Qt::AlignHCenter | Qt::AlignTop, labels().at(i));
        }
    }

private:
    int current_;
};

// The preview's lines, painted as cards: a list of several thousand lines
// stays one view.
class PisLineModel : public QAbstractListModel {
public:
    // Keeps a reference to the caller's vector, not a copy, so the vector must outlive the model.
    // No change signals are sent either: after the lines are replaced, a new model has to be
    // built, which redraw() does.
    explicit PisLineModel(const std::vector<PointageImportLine>& lines, QObject* parent)
        : QAbstractListModel(parent), lines_(lines) {}
    // A flat list: a valid parent is one of the lines, and a line has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        // personnel may be read only after isValid() has said yes; a rejected line falls back to
        // its badge code so that it can still be identified.
        const auto& l = lines_[std::size_t(index.row())];
        return l.isValid() ? pisText(l.personnel->fullName()) : QStringLiteral("Badge: ") + pisText(l.codeBarre);
    }
    // No bounds check here: the row must come from an index of this model.
    const PointageImportLine& at(int row) const { return lines_[std::size_t(row)]; }

private:
    const std::vector<PointageImportLine>& lines_;
};

class PisLineDelegate : public QStyledItemDelegate {
public:
    // The delegate needs the model for the fields that the display role does not carry, such as
    // the times and the error. It does not own it; the preview makes both children of the list
    // view.
    PisLineDelegate(const PisLineModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    // The same size for all rows, which the view relies on because the preview turns uniform item
    // sizes on. The offsets in paint() are fitted to this height of 64.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {400, 64}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& l = model_->at(index.row());
        const bool ok = l.isValid();
        const QColor colour = ok ? kPisGreen : kPisRed;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Insets the card by 3 above and below, so two neighbouring cards are 6 apart and a card
        // is 58 high in a row of 64.
        const QRectF box = QRectF(option.rect).adjusted(2, 3, -2, -3);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        p->fillPath(path, Qt::white);
        p->setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
        p->drawPath(path);
        // Clips to the rounded shape so that the 4-pixel status strip follows the card's left
        // corners instead of sticking out of them.
        p->setClipPath(path);
        p->fillRect(QRectF(box.left(), box.top(), 4, box.height()), colour);
        p->setClipping(false);

        p->setPen(colour);
        p->setFont(AppTheme::iconFont(22));
        const QRectF iconBox(box.left() + 14, box.top(), 26, box.height());
        p->drawText(iconBox, Qt::AlignVCenter | Qt::AlignLeft, AppTheme::iconText(ok ? "check_circle" : "error"));

        const qreal textLeft = iconBox.right() + 8;
        const qreal rightWidth = 130;
        // The main text takes what the icon and the date column leave. In a row 400 wide the card
        // is 396, the text starts 48 from its left edge and gets 396 - 48 - 130 - 12 = 206, ending
        // at 254, exactly where the right-hand column begins.
        const QRectF mainBox(textLeft, box.top() + 10, box.width() - (textLeft - box.left()) - rightWidth - 12, 20);
        QFont f = option.font;
        f.setBold(true);
        p->setFont(f);
        p->setPen(QColor(0x1F, 0x29, 0x37));
        const QString main = index.data().toString();
        // Elided with the metrics of the bold font that draws it; measuring with the normal font
        // would let a long name run past its box.
        p->drawText(mainBox, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(main, Qt::ElideRight, int(mainBox.width())));
        f.setBold(false);
        f.setPixelSize(12);
        p->setFont(f);
        const QRectF subBox(textLeft, mainBox.bottom() + 2, mainBox.width(), 18);
        // The second line depends on the outcome: the badge for a matched line, whose title is the
        // name, and the reason for a rejected one, whose title is already the badge.
        const QString sub = ok ? QStringLiteral("Badge: ") + pisText(l.codeBarre) : pisText(l.erreur.value_or(""));
        p->setPen(ok ? QColor(0x6B, 0x72, 0x80) : kPisRed);
        p->drawText(subBox, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(sub, Qt::ElideRight, int(subBox.width())));

        const QRectF right(box.right() - rightWidth - 12, box.top() + 10, rightWidth, 20);
        p->setPen(QColor(0x1F, 0x29, 0x37));
        f.setPixelSize(13);
        f.setBold(true);
        p->setFont(f);
        p->drawText(right, Qt::AlignRight | Qt::AlignVCenter, pisDay(l.date));
        f.setBold(false);
        f.setPixelSize(12);
        p->setFont(f);
        p->setPen(QColor(0x6B, 0x72, 0x80));
        p->drawText(QRectF(right.left(), right.bottom() + 2, rightWidth, 18), Qt::AlignRight | Qt::AlignVCenter,
                    pisText(Pointage::formatTime(l.arrivee)) + QStringLiteral(" - ") + pisText(Pointage::formatTime(l.depart)));
        // Undoes pen, font and render hints, since the view uses the same painter for the rows
        // that follow.
        p->restore();
    }

private:
    const PisLineModel* model_;
};

// The name serves twice, as object name and as the style selector, so the border and background
// stay on this frame and do not reach the labels inside it.
QWidget* pisCountTile(const QString& caption, int value, QColor colour, const char* name) {
    auto* w = new QFrame;
    w->setObjectName(name);
    w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"
                                    " QLabel { background: transparent; }")
                         .arg(name, QColor(colour.red(), colour.green(), colour.blue(), 20).name(QColor::HexArgb),
                              QColor(colour.red(), colour.green(), colour.blue(), 80).name(QColor::HexArgb)));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(12, 10, 12, 10);
    auto* n = pisLabel(QString::number(value), QStringLiteral("font-size: 24px; font-weight: 700; color: %1;").arg(colour.name()),
                       "tileValue");
    n->setAlignment(Qt::AlignCenter);
    v->addWidget(n);
    auto* c = pisLabel(caption, QStringLiteral("color: %1;").arg(colour.name()), "tileCaption");
    c->setAlignment(Qt::AlignCenter);
    v->addWidget(c);
    return w;
}

// Limits the content's width and lets the spacers take the rest. The content has the stretch of
// 100, so it grows to its maximum before the sides do: 640 wide content in a space of 1000 leaves
// 180 on either side.
QWidget* pisCentered(QWidget* content, int maxWidth = 760) {
    auto* outer = new QWidget;
    auto* h = new QHBoxLayout(outer);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch();
    content->setMaximumWidth(maxWidth);
    h->addWidget(content, 100);
    h->addStretch();
    return outer;
}

}  // namespace

PointageImportScreen::PointageImportScreen(PointageImportScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      staffLoad_(std::make_unique<ventes::LatestLoad>(this)),
      work_(std::make_unique<ventes::LatestLoad>(this)) {
    // Null services fall back to the application-wide instances, so code further down can use
    // these two pointers without testing them.
    if (!services_.database) services_.database = &IsarDatabaseService::instance();
    if (!services_.users) services_.users = &users::UserService::instance();
    // Starts with an empty staff list so that staff_ is never null: staffCount() and
    // traiterDonnees() can run before the first load has come back.
    staff_ = std::make_unique<personnel::PersonnelService>(std::vector<personnel::Personnel>{}, *services_.database,
                                                           personnel::PersonnelService::Accounts{});
    setObjectName("pointageImportScreen");
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#pointageImportScreen { background: #F5F6F8; }");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QHBoxLayout* band = addColouredBand(root, "importAppBar", kPisAccent, QMargins(8, 8, 16, 8));
    auto* back = bandIconButton("backButton", "arrow_back", Qt::white, QStringLiteral("Retour"));
    connect(back, &QPushButton::clicked, this, [this] { finish(false); });
    band->addWidget(back);
    auto* title = new QLabel(QStringLiteral("Import Pointage (Badgeuse)"));
    title->setObjectName("appBarTitle");
    title->setStyleSheet("color: white; font-size: 18px; font-weight: 600;");
    band->addWidget(title, 1);

    // The holder stays for the life of the screen while redraw() swaps the page inside it; the app
    // bar and its back button are outside and therefore remain usable while work is running.
    auto* holder = new QWidget;
    body_ = new QVBoxLayout(holder);
    body_->setContentsMargins(0, 0, 0, 0);
    root->addWidget(holder, 1);

    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // The listener captures a QPointer rather than this, so a call that arrives after the screen
    // is gone does nothing.
    QPointer<PointageImportScreen> self(this);
    refresh_ = counter.listen([self](const int&) {
        if (self) self->loadPersonnel();
    });
    // Draws before loading, so the first step is visible at once and does not wait for the
    // database.
    redraw();
    loadPersonnel();
}

PointageImportScreen::~PointageImportScreen() = default;

std::size_t PointageImportScreen::staffCount() const { return staff_->personnel().size(); }

// Counted afresh on each call, so it cannot drift from lines_. It gives both the number on the
// import button and the guard in importerPointages().
int PointageImportScreen::validLineCount() const {
    return int(std::count_if(lines_.begin(), lines_.end(), [](const PointageImportLine& l) { return l.isValid(); }));
}

void PointageImportScreen::loadPersonnel() {
    // The import reads staff and records again itself before writing; a
    // reload here only refreshes who the preview's badges match. None runs
    // while the wizard works, so its lines do not change under it.
    if (busy_) return;
    IsarDatabaseService* db = services_.database;
    QPointer<PointageImportScreen> self(this);
    // The work fills a service of its own and touches no member of the screen; staff_ is replaced
    // in the returned closure, after checking that the screen still exists. lines_ is left as it
    // is: the new staff counts at the next traiterDonnees().
    staffLoad_->start([db, self]() -> std::function<void()> {
        auto fresh = std::make_shared<personnel::PersonnelService>(std::vector<personnel::Personnel>{}, *db,
                                                                  personnel::PersonnelService::Accounts{});
        fresh->loadPersonnel();
        return [self, fresh] {
            if (!self) return;
            self->staff_ = std::make_unique<personnel::PersonnelService>(fresh->personnel(), *self->services_.database,
                                                                         personnel::PersonnelService::Accounts{});
        };
    });
}

// Tells the caller both ways, by callback and by signal, then leaves the page. reload is false
// from the app bar's back button and true from the result step, where records may have been
// written.
void PointageImportScreen::finish(bool reload) {
    if (onFinished) onFinished(reload);
    emit finished(reload);
    // Looks for the nearest PageStack above and pops it only if this screen is on top, so another
    // page opened over it is not removed by mistake. Without a stack, the callback and the signal
    // are all that happens.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) {
            if (s->top() == this) s->pop();
            return;
        }
}

void PointageImportScreen::pickFile() {
    FileDialogOptions options;
    options.title = "Choisir un fichier";
    options.acceptedTypes = {{"Fichiers de pointage", {"csv", "xlsx", "xls", "txt"}}};
    const auto picked = plugins::filePicker().pickFiles(options, false);
    // An empty list means no file was chosen; the earlier choice is kept and nothing is redrawn.
    if (picked.empty()) return;
    chooseFile(QString::fromStdString(picked.front().string()));
}

// Sets path and name together: the first step tests the name to show its Analyser button, while
// analyserFichier() tests the path, so one without the other would give a button that does
// nothing.
void PointageImportScreen::chooseFile(const QString& path) {
    filePath_ = path;
    fileName_ = QFileInfo(path).fileName();
    redraw();
}

void PointageImportScreen::clearFile() {
    filePath_.reset();
    fileName_.reset();
    redraw();
}

// Changes the page and nothing else. analyse_ and lines_ stay, so going back from the preview
// shows the detected columns without reading the file again.
void PointageImportScreen::goToStep(Step step) {
    step_ = step;
    redraw();
}

void PointageImportScreen::analyserFichier() {
    // Needs a chosen file, and refuses a second start while one is running.
    if (!filePath_ || busy_) return;
    busy_ = true;
    redraw();
    // Copied out as a plain string so that the work function does not read filePath_, which
    // belongs to the screen.
    const std::string path = filePath_->toStdString();
    QPointer<PointageImportScreen> self(this);
    work_->start(
        [path, self]() -> std::function<void()> {
            auto result = std::make_shared<ImportAnalyseResult>(PointageImportService().analyserFichier(path));
            return [self, result] {
                if (!self) return;
                // Stored even when the file was refused: the first step reads the reason from
                // analyse_ for its error box. step_ moves only on success, so after a refusal the
                // user is still on the file page.
                self->analyse_ = *result;
                self->busy_ = false;
                if (result->isValid) {
                    self->step_ = colonnes;
                } else {
                    showMessage(self, pisText(result->error.value_or("Erreur d'analyse")), MessageKind::failure);
                }
                self->redraw();
            };
        },
        [self](const QString& error) {
            // Reached when the work itself fails instead of returning a refused result. The error
            // is put into an analysis result so that both cases leave their text in the same
            // place, and busy_ must be cleared or the progress page would stay.
            if (!self) return;
            ImportAnalyseResult failed;
            failed.error = error.toStdString();
            self->analyse_ = failed;
            self->busy_ = false;
            showMessage(self, error, MessageKind::failure);
            self->redraw();
        });
}

// Matches the analysed rows with the staff loaded so far. It runs directly, without the progress
// page, and needs an analysis to have been stored.
void PointageImportScreen::traiterDonnees() {
    if (!analyse_) return;
    lines_ = PointageImportService().traiterDonnees(*analyse_, staff_->personnel());
    // One key per preview, made here and not at the press of the import button: a retry after an
    // error repeats the same key, while processing the data again begins a new operation.
    actionKey_ = newLanOperationKey();
    step_ = apercu;
    redraw();
}

void PointageImportScreen::importerPointages() {
    // The button has no handler when no line is valid; the same test here covers other callers.
    if (busy_ || validLineCount() == 0) return;
    // The right is the signed-in user's, read here on the main thread where
    // the user service lives.
    const std::optional<users::User> actor = services_.users->currentUser();
    busy_ = true;
    imported_ = 0;
    failed_ = 0;
    redraw();
    IsarDatabaseService* db = services_.database;
    // The work gets its own copy, invalid lines included, so it does not depend on lines_ or on
    // the screen staying alive.
    const auto lines = std::make_shared<std::vector<PointageImportLine>>(lines_);
    const std::string key = actionKey_;
    QPointer<PointageImportScreen> self(this);
    work_->start(
        [db, lines, actor, key, self]() -> std::function<void()> {
            // Must be declared before the import and live until it returns, so that the key is in
            // force for the whole operation.
            LanOperationKeyScope scope(key);
            const PointageImportResultat r = PointageImportOperation(*db).importer(*lines, actor);
            return [self, r] {
                if (!self) return;
                self->imported_ = r.importes;
                self->failed_ = r.erreurs;
                self->busy_ = false;
                self->step_ = resultat;
                self->redraw();
            };
        },
        [self](const QString& error) {
            // Nothing written (refused right, unreadable records) or a lost
            // connection: the lines stay, and a new press retries under the
            // same key.
            if (!self) return;
            // step_ and actionKey_ are left alone, so redraw() brings back the same preview with
            // its import button.
            self->busy_ = false;
            showError(self, error);
            self->redraw();
        });
}

// Replaces the page with one built from the current state. Widgets of the old page must not be
// kept across a call, and anything that has to survive it belongs in a member.
void PointageImportScreen::redraw() {
    if (page_) {
        // Off the page at once (a look-up finds only the new page), deleted
        // later: the button whose click redraws lives in it.
        body_->removeWidget(page_);
        page_->hide();
        page_->setParent(nullptr);
        page_->deleteLater();
        page_ = nullptr;
    }
    // While work runs, the whole step gives way to a progress page, which also takes away the
    // buttons that could start something else.
    if (busy_) {
        page_ = new QWidget;
        page_->setObjectName("busyPage");
        auto* v = new QVBoxLayout(page_);
        v->addStretch();
        auto* bar = new QProgressBar;
        bar->setObjectName("busyIndicator");
        // An equal minimum and maximum of 0 makes Qt show a moving bar with no percentage, since
        // the progress is not known.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumWidth(260);
        v->addWidget(bar, 0, Qt::AlignHCenter);
        auto* t = pisLabel(QStringLiteral("Traitement en cours..."), "color: #444; font-size: 14px;", "busyText");
        t->setAlignment(Qt::AlignCenter);
        v->addWidget(t);
        v->addStretch();
    } else {
        page_ = new QWidget;
        auto* v = new QVBoxLayout(page_);
        v->setContentsMargins(24, 16, 24, 16);
        v->setSpacing(16);
        v->addWidget(pisCentered(buildStepIndicator(), 640));
        // A step may have nothing to show, as the column page without an analysis; the stretch
        // then keeps the step bar at the top.
        if (QWidget* w = buildCurrentStep()) v->addWidget(w, 1);
        else v->addStretch();
    }
    body_->addWidget(page_);
}

QWidget* PointageImportScreen::buildStepIndicator() { return new PisStepIndicator(step_); }

QWidget* PointageImportScreen::buildCurrentStep() {
    switch (step_) {
    case fichier: return buildStep1FileSelection();
    case colonnes: return buildStep2ColumnMapping();
    case apercu: return buildStep3Preview();
    case resultat: return buildStep4Result();
    }
    // Reached only if step_ holds a value outside the four cases; redraw() accepts the null.
    return nullptr;
}

QWidget* PointageImportScreen::buildStep1FileSelection() {
    auto* w = new QWidget;
    w->setObjectName("stepFichier");
    auto* v = new QVBoxLayout(w);
    v->setSpacing(12);
    v->addStretch();
    auto* icon = pisIcon("upload_file", kPisAccent, 64);
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    auto* title = pisLabel(QString::fromUtf8("Sélectionnez un fichier de pointage"), "font-size: 18px; font-weight: 600;");
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* formats = pisLabel(QString::fromUtf8("Formats acceptés : CSV, XLSX, XLS, TXT"), "color: #6B7280;");
    formats->setAlignment(Qt::AlignCenter);
    v->addWidget(formats);

    // The card with the file's name, the new wording of the choose button and the Analyser button
    // all depend on fileName_, so clearing the file brings the page back to its starting form.
    if (fileName_) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(pisIcon("description", kPisAccent, 24));
        h->addWidget(pisLabel(*fileName_, "font-weight: 600;", "chosenFileName"), 1);
        auto* close = new QToolButton;
        close->setObjectName("clearFileButton");
        close->setIcon(AppTheme::icon("close", QColor(0x6B, 0x72, 0x80), 18));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [this] { clearFile(); });
        h->addWidget(close);
        auto* card = new LumoCard(row);
        card->setObjectName("chosenFileCard");
        v->addWidget(pisCentered(card, 480));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* choose = new LumoButton(fileName_ ? QStringLiteral("Changer de fichier") : QStringLiteral("Choisir un fichier"),
                                  {.icon = "folder_open", .onPressed = [this] { pickFile(); }});
    choose->setObjectName("chooseFileButton");
    buttons->addWidget(choose);
    if (fileName_) {
        auto* analyse = new LumoButton(QStringLiteral("Analyser"),
                                       {.icon = "search", .onPressed = [this] { analyserFichier(); }, .isPrimary = true});
        analyse->setObjectName("analyseButton");
        buttons->addWidget(analyse);
    }
    buttons->addStretch();
    v->addLayout(buttons);

    // Shows the reason of a refused analysis on the page itself, where it remains after the
    // message bar has gone.
    if (analyse_ && !analyse_->isValid) {
        auto* box = new QFrame;
        box->setObjectName("analysisErrorBox");
        box->setStyleSheet("QFrame#analysisErrorBox { background: #FDECEA; border: 1px solid #C42B1C; border-radius: 8px; }"
                           " QLabel { background: transparent; }");
        auto* h = new QHBoxLayout(box);
        h->addWidget(pisIcon("error", kPisRed, 22));
        h->addWidget(pisLabel(pisText(analyse_->error.value_or("Erreur inconnue")), "color: #C42B1C;", "analysisError"), 1);
        v->addWidget(pisCentered(box, 560));
    }
    v->addStretch();
    return w;
}

QWidget* PointageImportScreen::buildStep2ColumnMapping() {
    // Everything below reads the analysis; redraw() copes with the null.
    if (!analyse_) return nullptr;
    const ImportAnalyseResult& a = *analyse_;
    auto* scroll = new QScrollArea;
    scroll->setObjectName("stepColonnes");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setSpacing(12);

    auto* info = new QWidget;
    auto* iv = new QVBoxLayout(info);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->addWidget(pisLabel(QStringLiteral("Fichier : ") + fileName_.value_or(pisText(a.fileName)), "font-weight: 600;",
                           "infoFile"));
    // Row 0 is the header and is not counted. The size is made an int before subtracting, because
    // an unsigned 0 - 1 would wrap to a huge number; an empty file gives max(0, -1) = 0.
    const int dataRows = std::max<int>(0, int(a.rows.size()) - 1);
    iv->addWidget(pisLabel(QString::number(dataRows) + QString::fromUtf8(" lignes de données détectées"), "", "infoRows"));
    const bool summary = a.mapping.isSummaryFormat();
    iv->addWidget(pisLabel(QString::fromUtf8("Format détecté : ") +
                               (summary ? QString::fromUtf8("Résumé (arrivée + départ)")
                                        : QString::fromUtf8("Événements (entrée/sortie)")),
                           "", "infoFormat"));
    v->addWidget(new LumoCard(info));

    v->addWidget(pisLabel(QString::fromUtf8("Colonnes détectées"), "font-size: 16px; font-weight: 600;"));
    auto* rows = new QWidget;
    rows->setObjectName("mappingRows");
    auto* rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    auto mappingRow = [&](const QString& label, const std::optional<int>& index) {
        // A column counts as found only when its index is set and lies within the headers. With 4
        // headers, 3 is accepted, while 4, -1 or no value shows "Non détecté", and the header is
        // never read out of range.
        const bool found = index && *index >= 0 && std::size_t(*index) < a.headers.size();
        auto* r = new QWidget;
        r->setObjectName("mappingRow");
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(4, 2, 4, 2);
        h->addWidget(pisIcon(found ? "check_circle" : "cancel", found ? kPisGreen : kPisRed, 20));
        auto* l = pisLabel(label, "font-weight: 600;", "mappingLabel");
        l->setMinimumWidth(170);
        l->setWordWrap(false);
        h->addWidget(l);
        if (found)
            h->addWidget(pisLabel(QStringLiteral("Colonne \"") + pisText(a.headers[std::size_t(*index)]) +
                                      QStringLiteral("\" (index ") + QString::number(*index) + QStringLiteral(")"),
                                  "", "mappingValue"),
                         1);
        else
            h->addWidget(pisLabel(QString::fromUtf8("Non détecté"), "color: #C42B1C;", "mappingValue"), 1);
        rv->addWidget(r);
    };
    mappingRow(QStringLiteral("Code-barres"), a.mapping.codeBarre);
    mappingRow(QStringLiteral("Date"), a.mapping.date);
    // The two time columns belong to the summary format; listing them for an event file would show
    // them in red although none is expected.
    if (summary) {
        mappingRow(QString::fromUtf8("Heure arrivée"), a.mapping.heureArrivee);
        mappingRow(QString::fromUtf8("Heure départ"), a.mapping.heureDepart);
    }
    // Shown only when detected, so their absence is not presented as a missing column.
    if (a.mapping.horodatage) mappingRow(QStringLiteral("Horodatage"), a.mapping.horodatage);
    if (a.mapping.type) mappingRow(QString::fromUtf8("Type (entrée/sortie)"), a.mapping.type);
    v->addWidget(new LumoCard(rows));

    v->addWidget(pisLabel(QString::fromUtf8("Aperçu des données"), "font-size: 16px; font-weight: 600;"));
    // At most five data rows. A file of 12 rows has 11 data rows and shows 5; one with 3 rows
    // shows 2.
    const int shown = std::min(5, dataRows);
    auto* table = new QTableWidget(shown, int(a.headers.size()));
    table->setObjectName("dataPreviewTable");
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setVisible(false);
    QStringList headers;
    for (const auto& h : a.headers) headers << pisText(h);
    table->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < shown; ++r) {
        // Skips the header. shown never exceeds dataRows, so the highest index, shown, is still
        // inside a.rows.
        const auto& row = a.rows[std::size_t(r) + 1];
        // Rows are cut or filled with empty cells to the header's width.
        for (int c = 0; c < int(a.headers.size()); ++c)
            table->setItem(r, c, new QTableWidgetItem(std::size_t(c) < row.size() ? pisText(row[std::size_t(c)]) : QString()));
    }
    // Allows 40 for the header and 30 per row: 190 for five rows, and 70 for none, so an empty
    // table keeps some height.
    table->setMinimumHeight(40 + 30 * std::max(shown, 1));
    v->addWidget(table);

    auto* buttons = new QHBoxLayout;
    auto* back = new LumoButton(QStringLiteral("Retour"), {.icon = "arrow_back", .onPressed = [this] { goToStep(fichier); }});
    back->setObjectName("backToFileButton");
    buttons->addWidget(back);
    buttons->addStretch();
    auto* next = new LumoButton(QStringLiteral("Traiter les données"),
                                {.icon = "arrow_forward", .onPressed = [this] { traiterDonnees(); }, .isPrimary = true});
    next->setObjectName("processButton");
    buttons->addWidget(next);
    v->addLayout(buttons);
    v->addStretch();
    scroll->setWidget(content);
    return scroll;
}

QWidget* PointageImportScreen::buildStep3Preview() {
    auto* w = new QWidget;
    w->setObjectName("stepApercu");
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    const int valid = validLineCount();
    const int total = int(lines_.size());
    auto* tiles = new QHBoxLayout;
    tiles->addWidget(pisCountTile(QStringLiteral("Total"), total, kPisAccent, "tileTotal"));
    tiles->addWidget(pisCountTile(QStringLiteral("Valides"), valid, kPisGreen, "tileValides"));
    // Errors are what is left of the total, so the three tiles always add up: 50 lines with 47
    // valid give 3.
    tiles->addWidget(pisCountTile(QStringLiteral("Erreurs"), total - valid, kPisRed, "tileErreurs"));
    v->addLayout(tiles);

    auto* list = new QListView;
    list->setObjectName("importLines");
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet("QListView { background: transparent; }");
    // Spares the view from asking the size of thousands of rows; it holds because the delegate
    // returns one fixed size.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Refers to the screen's lines_ and is a child of the list, so it goes away with the page
    // while the lines stay.
    auto* model = new PisLineModel(lines_, list);
    list->setModel(model);
    list->setItemDelegate(new PisLineDelegate(model, list));
    v->addWidget(list, 1);

    auto* buttons = new QHBoxLayout;
    auto* back = new LumoButton(QStringLiteral("Retour"), {.icon = "arrow_back", .onPressed = [this] { goToStep(colonnes); }});
    back->setObjectName("backToColumnsButton");
    buttons->addWidget(back);
    buttons->addStretch();
    LumoButton::Options opts{.icon = "upload", .isPrimary = true};
    // Without a valid line the button gets no handler, so there is nothing to press for an import
    // that would be refused anyway.
    if (valid > 0) opts.onPressed = [this] { importerPointages(); };
    auto* import = new LumoButton(QStringLiteral("Importer (") + QString::number(valid) + QStringLiteral(" pointages)"), opts);
    import->setObjectName("importButton");
    buttons->addWidget(import);
    v->addLayout(buttons);
    return w;
}

QWidget* PointageImportScreen::buildStep4Result() {
    auto* w = new QWidget;
    w->setObjectName("stepResultat");
    auto* v = new QVBoxLayout(w);
    v->setSpacing(16);
    v->addStretch();
    // The icon and the title follow the failures alone: 40 imported with 2 failed gives the orange
    // warning, with both counts below.
    const bool clean = failed_ == 0;
    auto* icon = pisIcon(clean ? "check_circle" : "warning", clean ? kPisGreen : kPisOrange, 72, "resultIcon");
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    auto* title = pisLabel(clean ? QStringLiteral("Import réussi !") : QStringLiteral("Import terminé avec des erreurs"),
                           QStringLiteral("font-size: 20px; font-weight: 700; color: %1;")
                               .arg((clean ? kPisGreen : kPisOrange).name()),
                           "resultTitle");
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);

    auto* rows = new QWidget;
    auto* rv = new QVBoxLayout(rows);
    // Builds one line of the summary. The name goes on the number, not on the caption, so each
    // count can be looked up separately.
    auto resultRow = [&](const QString& label, std::int64_t value, QColor colour, const char* name) {
        auto* h = new QHBoxLayout;
        h->addWidget(pisLabel(label, "font-size: 14px;"), 1);
        auto* n = pisLabel(QString::number(value), QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(colour.name()),
                           name);
        n->setWordWrap(false);
        h->addWidget(n);
        rv->addLayout(h);
    };
    resultRow(QString::fromUtf8("Pointages importés"), imported_, kPisGreen, "resultImported");
    resultRow(QStringLiteral("Erreurs"), failed_, failed_ == 0 ? kPisGrey : kPisRed, "resultFailed");
    v->addWidget(pisCentered(new LumoCard(rows), 420));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The one exit that passes true, asking the caller to reload its records.
    auto* done = new LumoButton(QStringLiteral("Retour aux pointages"),
                                {.icon = "arrow_back", .onPressed = [this] { finish(true); }, .isPrimary = true});
    done->setObjectName("backToRecordsButton");
    buttons->addWidget(done);
    buttons->addStretch();
    v->addLayout(buttons);
    v->addStretch();
    return w;
}

}  // namespace tavrin::pointage
