/*
 * Builds the dialog frame that catalogue record forms share, along with the helpers they use for
 * rights, codes and colours. The constructor lays out header, scroll area and footer and leaves
 * form_ empty for the derived constructor to fill. A click on the main or delete button goes to
 * the subclass through the virtual save() or deleteRecord(), and control comes back here through
 * actingUser(), deleteAfterConfirm() and runWrite(). During a write saving_ is up and the buttons
 * are disabled; success ends the dialog accepted, while failure leaves it open with the entered
 * values still in place.
 */
#include "features/catalogue/widgets/catalogue_form_frame.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/users/services/user_service.h"
#include "platform/text.h"

namespace tavrin::catalogue {

// The empty optional is tested first because both later checks dereference it. An effective
// administrator passes without the feature key being looked at.
bool holdsCatalogueRight(const std::optional<users::User>& user, std::string_view featureKey) {
    if (!user) return false;
    return users::UserService::isEffectiveAdmin(*user) || user->hasFeaturePermission(kModuleCatalogue, featureKey);
}

// Works byte by byte on the upper-cased name, so the bytes of an accented UTF-8 letter fall
// outside both ranges and are skipped: "Thé vert" gives T, H, V, hence "THV". A name with fewer
// than three usable characters gives a shorter code, possibly an empty one, and nothing here makes
// the code unique.
std::string codeFromName(std::string_view nom) {
    std::string code;
    for (char c : text::toUpper(nom)) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) code.push_back(c);
        if (code.size() == 3) break;
    }
    return code;
}

std::optional<QRgb> readHexColour(const QString& digits) {
    // Sixteen hexadecimal digits are exactly what 64 bits hold, so the conversion below can't
    // overflow.
    if (digits.isEmpty() || digits.size() > 16) return std::nullopt;
    // Checked by hand because toULongLong in base 16 would also take surrounding blanks, a sign or
    // a "0x" prefix.
    for (QChar c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
    bool ok = false;
    // not typed: a stored colour
    const qulonglong value = digits.toULongLong(&ok, 16);
    if (!ok) return std::nullopt;
    // Digits beyond the last eight are dropped: "1FF006699" becomes 0xFF006699. Fewer than eight
    // leave the high bits at zero, so six digits alone would mean alpha 0; a caller wanting an
    // opaque colour must supply the alpha itself.
    return static_cast<QRgb>(value & 0xFFFFFFFFull);
}

// Rewrites the text through the reference, which the line edit then takes as its content. Since
// the state is Acceptable for any text, the validator changes what is typed but refuses nothing,
// not even an empty field.
QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
    input = input.toUpper();
    return Acceptable;
}

// The pointer is looked at on each call, so a repository given by the caller replaces the shared
// instance for everything the dialog reads.
DataRepositoryCatalogue& CatalogueFormServices::repo() const {
    return repository ? *repository : static_cast<DataRepositoryCatalogue&>(DataRepository::instance());
}
IsarDatabaseService& CatalogueFormServices::db() const {
    return database ? *database : IsarDatabaseService::instance();
}
users::UserService& CatalogueFormServices::userService() const {
    return users ? *users : users::UserService::instance();
}

namespace {

// The button is created without a parent; the caller must add it to a layout installed on a
// widget, which then owns it.
QPushButton* catalogueFrameButton(const char* name, const QString& text, const QString& style) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    b->setStyleSheet(style);
    return b;
}

QString catalogueFilledStyle(QRgb colour) {
    // QColor::name() gives "#rrggbb" without the alpha, so 0xFF006699 enters the style sheet as
    // "#006699".
    return QString("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 0 18px;"
                   " font-weight: 600; } QPushButton:disabled { background: #B8C4CC; }")
        .arg(QColor(colour).name());
}
constexpr const char* kCatalogueOutlinedStyle =
    "QPushButton { background: white; color: #3A3A3A; border: 1px solid #D6D9DD; border-radius: 8px;"
    " padding: 0 18px; } QPushButton:disabled { color: #B0B0B0; }";

}  // namespace

// Blocks in a nested event loop until the dialog closes. The dialog lives on the stack and takes
// its child widgets with it on return.
bool confirmDeletion(QWidget* parent, const QString& title, const QString& text) {
    QDialog d(parent);
    d.setObjectName("confirmDeleteDialog");
    d.setWindowTitle(title);
    d.setStyleSheet("QDialog { background: white; }");
    auto* v = new QVBoxLayout(&d);
    v->setContentsMargins(24, 22, 24, 18);
    v->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(AppTheme::iconText("delete_outline"));
    icon->setFont(AppTheme::iconFont(26));
    icon->setStyleSheet(QString("color: %1;").arg(QColor(palette::red).name()));
    head->addWidget(icon);
    auto* t = new QLabel(title);
    t->setObjectName("confirmTitle");
    t->setFont(AppTheme::textFont(17, QFont::Bold));
    head->addWidget(t, 1);
    v->addLayout(head);
    auto* message = new QLabel(text);
    message->setObjectName("confirmText");
    message->setWordWrap(true);
    message->setFont(AppTheme::textFont(14));
    message->setMinimumWidth(340);
    v->addWidget(message);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* no = catalogueFrameButton("confirmCancel", "Annuler", kCatalogueOutlinedStyle);
    auto* yes = catalogueFrameButton("confirmDelete", "Supprimer", catalogueFilledStyle(palette::red));
    QObject::connect(no, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, &d, &QDialog::accept);
    row->addWidget(no);
    row->addWidget(yes);
    v->addLayout(row);
    // Enter therefore cancels, so a deletion takes a deliberate choice of the other button. Escape
    // and closing the window also end as rejected and return false.
    no->setDefault(true);
    return d.exec() == QDialog::Accepted;
}

CatalogueFormDialog::CatalogueFormDialog(const Frame& frame, CatalogueFormServices services, QWidget* parent)
    : QDialog(parent), services_(services), frame_(frame) {
    setModal(true);
    setWindowTitle(frame.title);
    setStyleSheet("QDialog { background: white; }");
    // Sizes follow the parent's screen when there is one, so the dialog fits the monitor it opens
    // on.
    const QRect screen = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // The share of the screen applies until it exceeds maxWidth: with a share of 0.9 and a maximum
    // of 900, a screen 800 wide gives 720 and one 1920 wide gives 900.
    const int width = std::min(frame.maxWidth, static_cast<int>(screen.width() * frame.widthShare));
    setMinimumWidth(std::min(width, 320));
    // Must come before resize(), which reads maximumHeight() back. With a share of 0.9, an
    // available height of 600 caps the dialog at 540, while 1080 allows 972 and the starting
    // height stays 620.
    setMaximumHeight(static_cast<int>(screen.height() * frame.heightShare));
    resize(width, std::min(620, maximumHeight()));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header band.
    auto* band = new QWidget;
    band->setObjectName("dialogHeader");
    band->setAttribute(Qt::WA_StyledBackground);
    // The selector names the band itself, so its background does not spread to the labels and
    // buttons inside it.
    band->setStyleSheet(QString("#dialogHeader { background: %1; }").arg(QColor(palette::accent).name()));
    auto* head = new QHBoxLayout(band);
    head->setContentsMargins(20, 14, 12, 14);
    head->setSpacing(12);
    auto* icon = new QLabel(AppTheme::iconText(frame.icon));
    icon->setFont(AppTheme::iconFont(26));
    icon->setStyleSheet("color: white;");
    head->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(frame.title);
    title->setObjectName("dialogTitle");
    title->setFont(AppTheme::textFont(18, QFont::Bold));
    title->setStyleSheet("color: white;");
    titles->addWidget(title);
    if (frame.recordId) {
        auto* id = new QLabel("ID: " + QString::fromStdString(*frame.recordId));
        id->setObjectName("dialogId");
        id->setFont(AppTheme::textFont(12));
        id->setStyleSheet("color: rgba(255,255,255,0.8);");
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        titles->addWidget(id);
    }
    head->addLayout(titles, 1);
    const QString bandButton = "QPushButton { background: transparent; border: none; border-radius: 6px; padding: 6px; }"
                               " QPushButton:hover { background: rgba(255,255,255,0.18); }";
    // For a new record deleteButton_ stays null, and code that uses it has to test for that.
    if (frame.recordId) {
        deleteButton_ = new QPushButton;
        deleteButton_->setObjectName("deleteButton");
        deleteButton_->setToolTip("Supprimer");
        deleteButton_->setIcon(AppTheme::icon("delete_outline", Qt::white, 22));
        deleteButton_->setIconSize({22, 22});
        deleteButton_->setStyleSheet(bandButton);
        deleteButton_->setCursor(Qt::PointingHandCursor);
        // The lambda makes the virtual call at click time, once the derived object is complete;
        // deleteRecord() is pure virtual here and must not be called from this constructor.
        connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteRecord(); });
        head->addWidget(deleteButton_);
    }
    auto* close = new QPushButton;
    close->setObjectName("closeButton");
    close->setToolTip("Fermer");
    close->setIcon(AppTheme::icon("close", Qt::white, 22));
    close->setIconSize({22, 22});
    close->setStyleSheet(bandButton);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    root->addWidget(band);

    // Form.
    auto* scroll = new QScrollArea;
    scroll->setObjectName("formScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setStyleSheet("background: white;");
    // Derived constructors add their rows to this layout through form(), which is usable as soon
    // as the base constructor has returned.
    form_ = new QVBoxLayout(body);
    form_->setContentsMargins(24, 20, 24, 20);
    form_->setSpacing(16);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    // Footer.
    auto* foot = new QWidget;
    foot->setObjectName("dialogFooter");
    foot->setAttribute(Qt::WA_StyledBackground);
    foot->setStyleSheet("#dialogFooter { background: #FAFAFA; border-top: 1px solid #EBEBEB; }");
    auto* row = new QHBoxLayout(foot);
    row->setContentsMargins(20, 12, 20, 12);
    row->addStretch(1);
    cancelButton_ = catalogueFrameButton("cancelButton", "Annuler", kCatalogueOutlinedStyle);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancelButton_);
    saveButton_ = catalogueFrameButton("saveButton", frame.recordId ? "Modifier" : "Créer", catalogueFilledStyle(palette::accent));
    saveButton_->setIcon(AppTheme::icon("save", Qt::white, 18));
    // Enter in a single-line field triggers the save, as a click would.
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    row->addWidget(saveButton_);
    root->addWidget(foot);
}

// Keeps the flag and the buttons in step. Subclasses read the flag through isSaving() to refuse a
// second save or deletion while one is running, so change saving_ only through this method.
void CatalogueFormDialog::setSaving(bool saving) {
    saving_ = saving;
    saveButton_->setEnabled(!saving);
    cancelButton_->setEnabled(!saving);
    if (deleteButton_) deleteButton_->setEnabled(!saving);
    if (frame_.spinnerWhileSaving)
        saveButton_->setIcon(AppTheme::icon(saving ? "hourglass_empty" : "save", Qt::white, 18));
}

// Looks the user up anew for each action, so a sign-out or a changed right takes effect while the
// dialog is open. The result is a copy that stays valid whatever happens to the session
// afterwards.
std::optional<users::User> CatalogueFormDialog::actingUser() {
    const std::optional<users::User>& user = services_.userService().currentUser();
    // Tested apart from the right, which would also fail without a user, so that the message names
    // the actual reason.
    if (!user) {
        showError(this, QStringLiteral("Utilisateur non connecté"));
        return std::nullopt;
    }
    if (!holdsCatalogueRight(user, frame_.right)) {
        showError(this, QString::fromUtf8(kPermissionRefusee));
        return std::nullopt;
    }
    return user;
}

// Splits the work in two: write runs on the worker and must not touch widgets, while everything
// that does sits in the closure it returns or in the error handler.
void CatalogueFormDialog::runWrite(std::function<void()> write, const QString& errorPrefix,
                                   std::function<void()> onSuccess) {
    setSaving(true);
    write_.start(
        [write = std::move(write), onSuccess = std::move(onSuccess), this]() -> std::function<void()> {
            write();
            return [this, onSuccess] {
                setSaving(false);
                // Runs before accept(), so results such as the saved record are in place when
                // exec() returns to the caller. An empty function is allowed and skipped.
                if (onSuccess) onSuccess();
                accept();
            };
        },
        [this, errorPrefix](const QString& error) {
            // The dialog is not closed here: the buttons come back and the user can try again with
            // the same input.
            setSaving(false);
            showMessage(this, errorPrefix + error, MessageKind::failure);
        });
}

void CatalogueFormDialog::deleteAfterConfirm(const QString& title, const std::string& nom, std::function<void()> remove,
                                             std::function<void()> onDeleted) {
    // The right is checked before the question is asked, so nobody confirms a deletion that would
    // then be refused. Only the yes or no matters here, so the user itself is dropped.
    if (!actingUser()) return;
    const QString text =
        "Voulez-vous supprimer \"" + QString::fromStdString(nom) + "\" ? Cette action est irréversible.";
    if (!confirmDeletion(this, title, text)) return;
    runWrite(std::move(remove), "Erreur lors de la suppression : ", std::move(onDeleted));
}

}  // namespace tavrin::catalogue
