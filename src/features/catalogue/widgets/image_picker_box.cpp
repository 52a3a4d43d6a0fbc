/*
 * Shows one image, named by a web URL or a local file path, and lets the user choose, replace or
 * remove it. The text in image_ is the whole state: refresh() derives from it which of two stacked
 * pages is visible and what the badge says, so each change to image_ is followed by a refresh(). A
 * click on the empty page or the edit button opens the source dialog, which leads to the URL
 * dialog or the file picker. A choice or removal made by the user also sets changed_ and emits
 * imageChanged(), which setImage() does not.
 */
#include "features/catalogue/widgets/image_picker_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/services/image_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/synced_image_widget.h"

namespace tavrin::catalogue {

namespace {

QLabel* ipbIcon(const char* name, QColor colour, int px) {
    auto* l = new QLabel;
    l->setPixmap(AppTheme::icon(name, colour, px).pixmap(px, px));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A small rounded label with an icon; it reacts to nothing.
QWidget* ipbSourceChip(const char* icon, const QString& label, QColor colour) {
    auto* w = new QFrame;
    w->setObjectName("sourceChip");
    // The id selector keeps the background and radius on the frame, off the labels inside. The
    // fill is the chip's own colour at alpha 30 of 255, written with the alpha first: 1E88E5
    // becomes #1e1e88e5.
    w->setStyleSheet(QString("#sourceChip { background: %1; border-radius: 12px; }")
                         .arg(QColor(colour.red(), colour.green(), colour.blue(), 30).name(QColor::HexArgb)));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(8, 4, 10, 4);
    h->setSpacing(4);
    h->addWidget(ipbIcon(icon, colour, 14));
    auto* t = new QLabel(label);
    t->setStyleSheet(QString("color: %1; font-size: 12px;").arg(colour.name()));
    h->addWidget(t);
    return w;
}

QToolButton* ipbRoundButton(const char* icon, QColor colour, const char* name, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(AppTheme::icon(icon, colour, 18));
    b->setFixedSize(32, 32);
    b->setStyleSheet("QToolButton { background: white; border-radius: 16px; border: none; }");
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// Builds both pages once and then only switches between them. The order in which they join the
// stack matters: refresh() and mousePressEvent() count on the empty page being index 0 and the
// picture page index 1.
ImagePickerBox::ImagePickerBox(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("imagePicker");
    setFixedHeight(options_.height);
    setCursor(Qt::PointingHandCursor);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget;
    root->addWidget(stack_);

    auto* empty = new QFrame;
    empty->setObjectName("imagePickerEmpty");
    empty->setStyleSheet("#imagePickerEmpty { background: #F7F7F7; border: 1px solid #E0E0E0; border-radius: 12px; }");
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    ev->addWidget(ipbIcon("add_photo_alternate", QColor(AppTheme::primary), 40), 0, Qt::AlignCenter);
    auto* invite = new QLabel("Cliquez pour ajouter une image");
    invite->setObjectName("imagePickerInvite");
    invite->setAlignment(Qt::AlignCenter);
    ev->addWidget(invite);
    if (options_.sourceLabels) {
        auto* chips = new QHBoxLayout;
        chips->addStretch();
        chips->addWidget(ipbSourceChip("link", "URL Web", QColor(0xFF1E88E5)));
        chips->addWidget(ipbSourceChip("folder", "Fichier", QColor(AppTheme::success)));
        chips->addStretch();
        ev->addLayout(chips);
    }
    ev->addStretch();
    stack_->addWidget(empty);

    auto* full = new QWidget;
    auto* grid = new QGridLayout(full);
    grid->setContentsMargins(0, 0, 0, 0);
    picture_ = new SyncedImageWidget(SyncedImageWidget::Options{.service = options_.images});
    picture_->setObjectName("imagePickerPicture");
    picture_->setCategory(options_.category);
    picture_->setFit(SyncedImageWidget::Fit::cover);
    picture_->setBorderRadius(12);
    // The option is copied into the closure under its own name, so the placeholder can be built at
    // any later time without reaching back into this object.
    picture_->setPlaceholder([withText = options_.brokenPictureText](QWidget* p) {
        auto* w = new QFrame(p);
        w->setStyleSheet("background: #F0F0F0; border-radius: 12px;");
        auto* v = new QVBoxLayout(w);
        v->addStretch();
        v->addWidget(ipbIcon("broken_image", QColor(AppTheme::mutedText), 40), 0, Qt::AlignCenter);
        if (withText) {
            auto* t = new QLabel("Image introuvable", w);
            t->setObjectName("imageIntrouvable");
            t->setAlignment(Qt::AlignCenter);
            v->addWidget(t);
        }
        v->addStretch();
        return w;
    });
    grid->addWidget(picture_, 0, 0);
    auto* overlay = new QWidget;
    overlay->setAttribute(Qt::WA_TranslucentBackground);
    auto* oh = new QHBoxLayout(overlay);
    oh->setContentsMargins(8, 8, 8, 8);
    badge_ = new QLabel;
    badge_->setObjectName("imageKindBadge");
    oh->addWidget(badge_, 0, Qt::AlignTop);
    oh->addStretch();
    auto* edit = ipbRoundButton("edit", QColor(AppTheme::primary), "imageEditButton", "Modifier");
    auto* bin = ipbRoundButton("delete", QColor(0xFFD32F2F), "imageRemoveButton", "Supprimer");
    connect(edit, &QToolButton::clicked, this, &ImagePickerBox::showSourceDialog);
    connect(bin, &QToolButton::clicked, this, &ImagePickerBox::removeImage);
    oh->addWidget(edit, 0, Qt::AlignTop);
    oh->addWidget(bin, 0, Qt::AlignTop);
    // Placed in the same grid cell as the picture, so both fill the whole box. Being added later,
    // the overlay is stacked above it, which keeps the badge and the buttons visible and
    // clickable.
    grid->addWidget(overlay, 0, 0);
    stack_->addWidget(full);
    // Has to come last, since it uses the stack, the picture and the badge created above.
    refresh();
}

// For the owner of the box to load a value: changed_ stays as it was and no signal goes out, so
// filling a form is not taken for an edit by the user.
void ImagePickerBox::setImage(std::optional<std::string> image) {
    image_ = std::move(image);
    refresh();
}

void ImagePickerBox::refresh() {
    // An empty string counts as no image, just like an empty optional. In both cases the function
    // stops after switching pages, so the hidden picture and badge keep their previous content
    // until another image is set.
    const bool has = image_.has_value() && !image_->empty();
    stack_->setCurrentIndex(has ? 1 : 0);
    if (!has) return;
    picture_->setImage(image_);
    const bool web = ImageSyncService::isWebUrl(image_);
    badge_->setText(web ? "URL" : "Local");
    badge_->setStyleSheet(QString("color: white; font-size: 11px; font-weight: bold; padding: 2px 8px; "
                                  "border-radius: 8px; background: %1;")
                              .arg(web ? QColor(0xFF1E88E5).name() : QColor(AppTheme::success).name()));
}

void ImagePickerBox::mousePressEvent(QMouseEvent* event) {
    // Labels and frames let mouse presses through to their parent, so a click anywhere on the
    // empty page arrives here. With a picture on display a click does nothing; the edit button is
    // then the way to the dialog.
    if (event->button() == Qt::LeftButton && stack_->currentIndex() == 0) showSourceDialog();
    QWidget::mousePressEvent(event);
}

void ImagePickerBox::showSourceDialog() {
    QDialog d(this);
    d.setObjectName("imageSourceDialog");
    d.setWindowTitle("Ajouter une image");
    auto* v = new QVBoxLayout(&d);
    auto* titre = new QLabel("Ajouter une image");
    titre->setStyleSheet("font-size: 16px; font-weight: bold;");
    v->addWidget(titre);
    // Stays 0 when the dialog is cancelled or closed, and neither follow-up below runs. The
    // entries may capture it by reference because exec() returns before it goes out of scope.
    int choix = 0;
    auto entry = [&](const char* name, const QString& t, const QString& sous, int valeur) {
        auto* b = new QPushButton(t + "\n" + sous);
        b->setObjectName(name);
        b->setStyleSheet("text-align: left; padding: 8px;");
        connect(b, &QPushButton::clicked, &d, [&d, &choix, valeur] {
            choix = valeur;
            d.accept();
        });
        v->addWidget(b);
    };
    entry("sourceUrl", "URL Web", "Coller un lien vers une image", 1);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    v->addWidget(line);
    entry("sourceFichier", "Fichier local", "Sélectionner depuis l'ordinateur", 2);
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    v->addWidget(annuler, 0, Qt::AlignRight);
    d.exec();
    // The next window opens only after exec() has returned, so the source dialog is already closed
    // and the two are not stacked on screen.
    if (choix == 1) showUrlInputDialog();
    if (choix == 2) pickLocalImage();
}

// Takes the path from options_.pickFile when one is given, otherwise from the system file dialog.
// A cancelled choice or a reported exception returns early, leaving image_ and changed_ untouched
// and emitting nothing.
void ImagePickerBox::pickLocalImage() {
    std::optional<QString> file;
    try {
        if (options_.pickFile) {
            file = options_.pickFile(this);
        } else {
            const QString f = QFileDialog::getOpenFileName(this, "Choisir une image", {},
                                                           "Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)");
            // Qt reports a cancelled dialog as an empty string; it is turned into an empty
            // optional here, the same answer a custom picker gives for no choice.
            if (!f.isEmpty()) file = f;
        }
    } catch (const std::exception& e) {
        showMessage(this, options_.pickErrorPrefix + QString::fromUtf8(e.what()), MessageKind::failure);
        return;
    }
    if (!file) return;
    image_ = file->toStdString();
    changed_ = true;
    refresh();
    emit imageChanged();
}

std::optional<std::string> ImagePickerBox::urlValide(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || !(t.startsWith("http://") || t.startsWith("https://"))) return std::nullopt;
    return t.toStdString();
}

void ImagePickerBox::showUrlInputDialog() {
    QDialog d(this);
    d.setObjectName("imageUrlDialog");
    d.setWindowTitle("URL de l'image");
    auto* v = new QVBoxLayout(&d);
    auto* titre = new QLabel("URL de l'image");
    titre->setStyleSheet("font-size: 16px; font-weight: bold;");
    v->addWidget(titre);
    auto* field = new QLineEdit;
    field->setObjectName("urlField");
    field->setPlaceholderText("https://exemple.com/image.jpg");
    field->setMinimumWidth(380);
    // Only a web address is offered for correction; a local path leaves the field blank.
    if (ImageSyncService::isWebUrl(image_)) field->setText(QString::fromStdString(*image_));
    v->addWidget(field);
    if (options_.formatNote) {
        auto* note = new QLabel("Formats supportés: JPG, PNG, GIF, WebP");
        note->setStyleSheet(QString("color: %1; font-size: 12px;").arg(QColor(0xFF1E88E5).name()));
        v->addWidget(note);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    auto* valider = new QPushButton("Valider");
    valider->setObjectName("validerButton");
    valider->setDefault(true);
    buttons->addWidget(annuler);
    buttons->addWidget(valider);
    v->addLayout(buttons);
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    // An invalid entry shows the warning and keeps the dialog open with the typed text, image_
    // being unchanged. A valid one is applied, and imageChanged() is emitted, before the dialog
    // closes, so directly connected slots run while it is still open.
    connect(valider, &QPushButton::clicked, &d, [&] {
        const auto url = urlValide(field->text());
        if (!url) {
            showMessage(&d, options_.urlInvalide, MessageKind::warning);
            return;
        }
        image_ = *url;
        changed_ = true;
        refresh();
        emit imageChanged();
        d.accept();
    });
    field->setFocus();
    d.exec();
}

// Acts at once, without asking. After it image_ is none and changed_ is true, which tells a
// removed image apart from one that was never touched.
void ImagePickerBox::removeImage() {
    image_.reset();
    changed_ = true;
    refresh();
    emit imageChanged();
}

}  // namespace tavrin::catalogue
