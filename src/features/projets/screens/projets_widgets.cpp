/*
 * Builds the parts the module's pages have in common and the base of its form pages,
 * ProjetsFormPage. A form is put together in order: beginPage creates the band, the save button
 * and the scroll area, the add and make methods fill the column it returns, and endPage mounts the
 * whole. A save passes the checks of beginSave, then runSave writes to the store and either closes
 * the page or makes it usable again. The flag saving_ spans those two steps, and the dates and the
 * status live in members that the widgets merely show.
 */
#include "features/projets/screens/projets_widgets.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/projets/screens/projets_form_page.h"
#include "features/projets/services/projets_service.h"
#include "features/stocks/widgets/stock_date_picker.h"
#include "features/ventes/screens/cash_screen_support.h"


namespace tavrin::projets {

// Returns while the dialog is still open, so the answer comes through onYes and not through the
// result. The dialog deletes itself on closing; the returned pointer must not be kept beyond that.
QDialog* projetsConfirmDelete(QWidget* parent, const QString& title, const QString& text, std::function<void()> onYes) {
    auto* d = new QDialog(parent);
    d->setObjectName("projetsConfirmDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(title);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(title);
    t->setObjectName("confirmTitle");
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    auto* body = new QLabel(text);
    body->setObjectName("confirmText");
    body->setWordWrap(true);
    v->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName("annuler");
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    row->addWidget(cancel);
    auto* ok = new QPushButton(QStringLiteral("Supprimer"));
    ok->setObjectName("confirmerSuppression");
    ok->setStyleSheet("QPushButton { background: #C42B1C; color: white; border: none; border-radius: 6px; padding: 6px 14px; }");
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    row->addWidget(ok);
    v->addLayout(row);
    // Connected to accepted, which neither "Annuler" nor closing the window emits. An empty onYes
    // is allowed: the dialog then just closes.
    QObject::connect(d, &QDialog::accepted, d, [onYes = std::move(onYes)] {
        if (onYes) onYes();
    });
    d->open();
    return d;
}

QIcon projetsDisc(QColor colour, int px) {
    QPixmap pm(px, px);
    // A new pixmap holds undefined pixels; without this fill the corners around the disc could
    // show anything.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(0, 0, px, px);
    return QIcon(pm);
}

QString projetsDayText(const DateTime& d) {
    const DateTime l = d.toLocal();
    // Day and month are padded to two digits with zeros, the year is written as it is: day 5,
    // month 3, year 2025 gives "05/03/2025".
    return QStringLiteral("%1/%2/%3").arg(l.day(), 2, 10, QLatin1Char('0')).arg(l.month(), 2, 10, QLatin1Char('0')).arg(l.year());
}

const char* projetsFieldStyle() {
    // Declarations without a selector, for the caller to wrap in one. The closing semicolon
    // matters, since refreshDates appends further declarations right after it.
    return "border: 1px solid #C4C7CC; border-radius: 8px; padding: 6px 10px; background: white; min-height: 22px;";
}

QLabel* projetsSection(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: #6B7280; font-size: 12px; font-weight: 700; margin-top: 8px;");
    return l;
}

std::optional<DateTime> projetsPickDate(QWidget* parent, const char* objectName, const QString& title,
                                        const std::optional<DateTime>& current) {
    // The picker opens on a calendar day, so the current date is first brought to local time;
    // taken in another zone, it could name the day before or after.
    const DateTime l = current ? current->toLocal() : DateTime::now();
    const auto picked = stocks::pickStockDate(parent, objectName, title, QDate(l.year(), l.month(), l.day()), QDate(2020, 1, 1),
                                              QDate(2100, 1, 1));
    // None means the picker was dismissed, not that the date was cleared, so callers keep the
    // value they had.
    if (!picked) return std::nullopt;
    return DateTime::local(picked->year(), picked->month(), picked->day());
}

QHBoxLayout* projetsPageBand(QWidget* page, const char* objectName, const char* barName, const QString& title,
                             const char* titleName, std::function<void()> onBack, QVBoxLayout** root) {
    page->setObjectName(objectName);
    // A QWidget subclass paints no style sheet background without this attribute, and the grey set
    // below would not show.
    page->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the grey on the page itself; a bare declaration would pass
    // down to its child widgets.
    page->setStyleSheet(QString("#%1 { background: #F5F6F8; }").arg(QString::fromLatin1(objectName)));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* band = addColouredBand(column, barName, QColor(0x00, 0x66, 0x99), QMargins(8, 8, 16, 8));
    auto* back = bandIconButton("backButton", "arrow_back", Qt::white, QStringLiteral("Retour"));
    // onBack is called without a test, so it must hold a function.
    QObject::connect(back, &QPushButton::clicked, page, [onBack = std::move(onBack)] { onBack(); });
    band->addWidget(back);
    auto* heading = new QLabel(title);
    if (titleName) heading->setObjectName(titleName);
    heading->setStyleSheet("color: white; font-size: 18px; font-weight: 600;");
    // The heading takes the spare width, which pushes the buttons callers add afterwards to the
    // right edge.
    band->addWidget(heading, 1);
    if (root) *root = column;
    return band;
}

QPushButton* projetsBandAddButton(const char* objectName, const QString& text) {
    auto* b = new QPushButton(AppTheme::icon("add", QColor(0x00, 0x66, 0x99), 18), text);
    b->setObjectName(objectName);
    b->setStyleSheet("QPushButton { background: white; color: #006699; border: none; border-radius: 8px; padding: 6px 14px;"
                     " font-weight: 600; }");
    return b;
}

QWidget* projetsLoadingPage(const char* ringName) {
    auto* page = new QWidget;
    auto* lv = new QVBoxLayout(page);
    auto* ring = new QProgressBar;
    ring->setObjectName(ringName);
    // An empty range makes Qt draw a busy bar with no progress value.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(160);
    lv->addStretch();
    lv->addWidget(ring, 0, Qt::AlignCenter);
    lv->addStretch();
    return page;
}

// Pairs of id and "first name, last name" for the forms' choices; the id keeps two people of the
// same name apart. db must not be null. If the read throws, the list comes back empty and the form
// can still be used.
std::vector<std::pair<std::int64_t, QString>> projetsStaffNames(IsarDatabaseService* db) {
    std::vector<std::pair<std::int64_t, QString>> staff;
    try {
        for (const auto& p : db->getPersonnels()) staff.emplace_back(p.id, QString::fromStdString(p.prenom + " " + p.nom));
    } catch (const std::exception&) {
    }
    return staff;
}

QString projetsComboStyle() {
    return QString("QComboBox { %1 } QComboBox::drop-down { border: none; width: 24px; }").arg(projetsFieldStyle());
}

void projetsClearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Detached at once, so a search among the parent's children no longer finds it. The
            // deletion itself waits for the event loop, because the clearing may have been started
            // by a signal from this very widget.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

ProjetsFormPage::ProjetsFormPage(ProjetsService* store, IsarDatabaseService* database, std::vector<ProjetStatut> statuts,
                                 std::optional<std::string> statutId, DatesLook dates, QWidget* parent)
    : QWidget(parent),
      store_(store ? store : &ProjetsService::instance()),
      database_(database ? database : &IsarDatabaseService::instance()),
      statuts_(std::move(statuts)),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      save_(std::make_unique<ventes::LatestLoad>(this)),
      statutId_(std::move(statutId)),
      dates_(std::move(dates)) {
    // A missing or empty id takes the first column. With no columns to choose from, the next line
    // turns an empty id into none, so beginSave has a single case to refuse.
    if ((!statutId_ || statutId_->empty()) && !statuts_.empty()) statutId_ = statuts_.front().id;
    if (statutId_ && statutId_->empty()) statutId_.reset();
}

// Defaulted here, where LatestLoad is a complete type, as the unique_ptr members need in order to
// delete it.
ProjetsFormPage::~ProjetsFormPage() = default;

// Must run before the other building methods and before a save, since it creates root_, scroll_,
// outer_ and saveButton_. The back arrow ends the page through finish(false), so leaving is
// reported as not saved.
QVBoxLayout* ProjetsFormPage::beginPage(const char* objectName, const char* barName, const QString& title) {
    QHBoxLayout* band = projetsPageBand(this, objectName, barName, title, "title", [this] { finish(false); }, &root_);
    saveButton_ = new QPushButton(QStringLiteral("Enregistrer"));
    saveButton_->setObjectName("enregistrer");
    saveButton_->setStyleSheet("QPushButton { background: white; color: #006699; border: none; border-radius: 8px;"
                               " padding: 6px 16px; font-weight: 600; } QPushButton:disabled { color: #9CA3AF; }");
    connect(saveButton_, &QPushButton::clicked, this, [this] { enregistrer(); });
    band->addWidget(saveButton_);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet("QScrollArea { background: transparent; }");
    scroll_->viewport()->setAutoFillBackground(false);
    outer_ = new QWidget;
    outer_->setAutoFillBackground(false);
    auto* oh = new QHBoxLayout(outer_);
    auto* form = new QWidget;
    form->setMaximumWidth(720);
    oh->addStretch();
    // The form grows first, up to its 720 px, and the two stretches share what is left: in 1280
    // px, margins aside, 560 remain, 280 on each side.
    oh->addWidget(form, 100);
    oh->addStretch();
    auto* v = new QVBoxLayout(form);
    v->setSpacing(8);
    return v;
}

void ProjetsFormPage::endPage(QVBoxLayout* column) {
    column->addStretch();
    // outer_ already has its layout from beginPage, as QScrollArea requires of the widget it is
    // given. From here on the scroll area owns it.
    scroll_->setWidget(outer_);
    root_->addWidget(scroll_, 1);
}

void ProjetsFormPage::addNomError(QVBoxLayout* column) {
    nomError_ = new QLabel(QStringLiteral("Nom requis"));
    nomError_->setObjectName("nomError");
    nomError_->setStyleSheet("color: #C42B1C; font-size: 12px;");
    // Hidden until beginSave meets an empty name; a later try with a name hides it again.
    nomError_->hide();
    column->addWidget(nomError_);
}

void ProjetsFormPage::addDescription(QVBoxLayout* column, const std::optional<std::string>& text) {
    description_ = new QPlainTextEdit(text ? QString::fromStdString(*text) : QString());
    description_->setObjectName("description");
    description_->setPlaceholderText(QStringLiteral("Description"));
    description_->setStyleSheet(QString("QPlainTextEdit { %1 }").arg(projetsFieldStyle()));
    // Room for three lines plus 24 px: with a line spacing of 18 px the field is 78 px high.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 3 + 24);
    column->addWidget(description_);
}

QComboBox* ProjetsFormPage::makeStatutBox() {
    statut_ = new QComboBox;
    statut_->setObjectName("statut");
    statut_->setPlaceholderText(QStringLiteral("Statut *"));
    statut_->setStyleSheet(projetsComboStyle());
    for (const auto& s : statuts_)
        statut_->addItem(projetsDisc(QColor::fromRgba(s.couleur), 10), QString::fromStdString(s.nom), QString::fromStdString(s.id));
    // An id whose column no longer exists is not found and gives -1: the box shows its
    // placeholder, while statutId_ keeps the old id until the user picks a column.
    statut_->setCurrentIndex(statutId_ ? statut_->findData(QString::fromStdString(*statutId_)) : -1);
    // activated comes only from the user's choice, so setting the index from code does not write
    // back into statutId_.
    connect(statut_, &QComboBox::activated, this, [this](int i) { statutId_ = statut_->itemData(i).toString().toStdString(); });
    return statut_;
}

// The buttons come without text; refreshDates must run once after this to give them their date or
// label.
QHBoxLayout* ProjetsFormPage::makeDateButtons() {
    auto* dates = new QHBoxLayout;
    debut_ = new QPushButton;
    debut_->setObjectName("dateDebut");
    fin_ = new QPushButton;
    fin_->setObjectName("dateFin");
    for (auto* b : {debut_, fin_}) dates->addWidget(b, 1);
    connect(debut_, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(fin_, &QPushButton::clicked, this, [this] { pickDate(false); });
    return dates;
}

void ProjetsFormPage::refreshDates() {
    auto show = [](QPushButton* b, const std::optional<DateTime>& d, const QString& label) {
        b->setText(d ? projetsDayText(*d) : label);
        b->setStyleSheet(QString("QPushButton { %1 text-align: left; color: %2; }").arg(projetsFieldStyle(), d ? "#111827" : "#9CA3AF"));
    };
    show(debut_, dateDebut_, QString::fromUtf8("Date de début"));
    show(fin_, dateFin_, dates_.finLabel);
}

void ProjetsFormPage::pickDate(bool debut) {
    const auto picked = projetsPickDate(this, debut ? dates_.debutPicker : dates_.finPicker,
                                        debut ? QString::fromUtf8("Date de début") : dates_.finLabel,
                                        debut ? dateDebut_ : dateFin_);
    // Dismissing the picker leaves the field as it was.
    if (!picked) return;
    if (debut) setDateDebut(*picked);
    else setDateFin(*picked);
}

void ProjetsFormPage::setDateDebut(const DateTime& d) {
    dateDebut_ = d;
    refreshDates();
}

void ProjetsFormPage::setDateFin(const DateTime& d) {
    dateFin_ = d;
    refreshDates();
}

// Returns true when the save may go on, with the page already locked. The caller must then call
// runSave, as its outcome is what clears saving_. The name is tested as given, so it has to come
// trimmed: blanks alone would pass.
bool ProjetsFormPage::beginSave(const QString& nom) {
    // A second click while a save is running is ignored.
    if (saving_) return false;
    nomError_->setVisible(nom.isEmpty());
    if (nom.isEmpty()) return false;
    if (!statutId_) {
        showMessage(this, QStringLiteral("Veuillez sélectionner un statut"), MessageKind::failure, std::chrono::seconds(4));
        return false;
    }
    saving_ = true;
    saveButton_->setEnabled(false);
    saveButton_->setText(QStringLiteral("…"));
    return true;
}

std::optional<std::string> ProjetsFormPage::descriptionText() const {
    const QString desc = description_->toPlainText().trimmed();
    // Blank text is stored as no description rather than as an empty one.
    return desc.isEmpty() ? std::nullopt : std::optional<std::string>(desc.toStdString());
}

// The page can be closed while the write runs, so both outcomes check self before touching it, and
// write should carry its own copies instead of reading the page's fields.
void ProjetsFormPage::runSave(std::function<void()> write) {
    QPointer<ProjetsFormPage> self(this);
    save_->start(
        [write = std::move(write), self]() -> std::function<void()> {
            write();
            return [self] {
                if (!self) return;
                self->saving_ = false;
                self->finish(true);
            };
        },
        [self](const QString& error) {
            // The page stays open with its values, ready for another try.
            if (!self) return;
            self->saving_ = false;
            self->saveButton_->setEnabled(true);
            self->saveButton_->setText(QStringLiteral("Enregistrer"));
            showError(self, error);
        });
}

void ProjetsFormPage::finish(bool saved) {
    // Told before closing, so that whoever opened the page has the answer by the time the closing
    // callback runs.
    if (onFinished) onFinished(saved);
    facturation::closePage(this);
}

}  // namespace tavrin::projets
