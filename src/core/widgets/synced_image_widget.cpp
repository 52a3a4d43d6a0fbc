/*
 * Turns an image text into a painted picture in two stages. resolve() decides where the picture
 * comes from and either settles at once (empty text, local path) or sends a fetch to a background
 * thread, whose result returns through the main dispatcher to finish(). Both ends meet in
 * rebuild(), which derives the picture and the placeholder's visibility from the state fields, so
 * these must be set before it is called. A generation counter drops overtaken results, and a weak
 * pointer to alive_ drops those that outlive the view.
 */
#include "core/widgets/synced_image_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QShowEvent>

#include <system_error>
#include <thread>
#include <utility>

#include "core/services/image_sync_service.h"
#include "platform/dispatcher.h"

namespace tavrin {

SyncedImageWidget::SyncedImageWidget(QWidget* parent) : SyncedImageWidget(Options{}, parent) {}

SyncedImageWidget::SyncedImageWidget(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("syncedImage");
    // Builds the empty placeholder at once; settled() stays silent here because resolvedOnce_ is
    // still false.
    rebuild();
}

SyncedImageWidget::~SyncedImageWidget() = default;

ImageSyncService& SyncedImageWidget::service() const {
    return options_.service ? *options_.service : ImageSyncService::instance();
}

void SyncedImageWidget::setImage(std::optional<std::string> image) {
    if (image == image_) return;
    image_ = std::move(image);
    // Before the first show the text is just stored, so setting category and image on a hidden
    // view costs one resolution, made by showEvent().
    if (resolvedOnce_) resolve();
}

void SyncedImageWidget::setCategory(std::string category) {
    if (category == category_) return;
    category_ = std::move(category);
    if (resolvedOnce_) resolve();
}

void SyncedImageWidget::setImageSize(std::optional<int> width, std::optional<int> height) {
    width_ = width;
    height_ = height;
    if (width_ && height_)
        setFixedSize(*width_, *height_);
    else if (width_)
        setFixedWidth(*width_);
    else if (height_)
        setFixedHeight(*height_);
    updateGeometry();
    update();
}

void SyncedImageWidget::setFit(Fit fit) {
    fit_ = fit;
    update();
}

void SyncedImageWidget::setBorderRadius(std::optional<double> radius) {
    borderRadius_ = radius;
    update();
}

void SyncedImageWidget::setPlaceholder(std::function<QWidget*(QWidget* parent)> placeholder) {
    placeholderBuilder_ = std::move(placeholder);
    // The old view goes first, since rebuild() calls the builder just when placeholder_ is null.
    // On a view already resolved, that rebuild() also decodes the picture again and emits
    // settled() again.
    delete placeholder_;
    placeholder_ = nullptr;
    rebuild();
}

QSize SyncedImageWidget::sizeHint() const { return {width_.value_or(48), height_.value_or(48)}; }

void SyncedImageWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!resolvedOnce_) resolve();
}

void SyncedImageWidget::resolve() {
    resolvedOnce_ = true;
    // Each resolution takes a new number, even one that ends without a fetch: a fetch started as 1
    // finds 2 here after a change of text, and finish() ignores it.
    const std::uint64_t generation = ++generation_;
    directBytes_.reset();
    if (!image_ || image_->empty()) {
        loading_ = false;
        resolvedFile_.reset();
        notFound_ = false;
        rebuild();
        return;
    }
    const std::string text = *image_;
    if (!ImageSyncService::isWebUrl(text) && !ImageSyncService::isManagedFilename(text)) {
        // A local path: nothing to fetch.
        std::error_code error;
        const std::filesystem::path path(text);
        // The error_code overload does not throw; a path that cannot be examined counts as not
        // found.
        const bool exists = std::filesystem::exists(path, error);
        resolvedFile_ = exists ? std::optional(path) : std::nullopt;
        notFound_ = !exists;
        loading_ = false;
        rebuild();
        return;
    }

    loading_ = true;
    notFound_ = false;
    resolvedFile_.reset();
    // With loading_ set, this clears the previous picture and shows the placeholder, without
    // emitting settled().
    rebuild();
    // Everything the fetch needs is copied here on the main thread, so the worker reads no member
    // of the view; it carries this just to hand it on to the posted result.
    ImageSyncService* images = &service();
    const std::string category = category_;
    std::weak_ptr<Alive> alive = alive_;
    auto fetch = [this, images, category, text, generation, alive] {
        std::optional<std::filesystem::path> file;
        std::optional<std::string> direct;
        bool missing = false;
        if (ImageSyncService::isWebUrl(text)) {
            file = images->resolveUrl(category, text);
            // No local copy: shown straight from the web.
            if (!file) direct = images->fetchWebImage(text);
        } else {
            file = images->resolveImage(category, text);
            // A web picture leaves missing false even when both attempts fail; the view then shows
            // its placeholder with notFound() false.
            missing = !file;
        }
        Dispatcher::main().post([this, alive, generation, file = std::move(file), missing, direct = std::move(direct)] {
            // Checked in the posted call rather than on the worker: the view lives on the main
            // thread, so it cannot be destroyed between this test and finish().
            if (alive.expired()) return;
            finish(generation, file, missing, direct);
        });
    };
    if (options_.runInBackground)
        options_.runInBackground(std::move(fetch));
    else
        std::thread(std::move(fetch)).detach();
}

void SyncedImageWidget::finish(std::uint64_t generation, std::optional<std::filesystem::path> file, bool notFound,
                               std::optional<std::string> directBytes) {
    if (generation != generation_) return;
    resolvedFile_ = std::move(file);
    notFound_ = notFound;
    directBytes_ = std::move(directBytes);
    loading_ = false;
    rebuild();
}

void SyncedImageWidget::rebuild() {
    // Starts from no picture, so a file or bytes that fail to decode also end at the placeholder.
    picture_ = QImage();
    if (!loading_ && image_ && !image_->empty() && !notFound_) {
        if (resolvedFile_) {
            std::error_code error;
            // A regular file only: a device or a pipe named by a record would
            // hold the main thread on its endless read.
            if (std::filesystem::is_regular_file(*resolvedFile_, error))
                picture_.load(QString::fromStdString(resolvedFile_->string()));
        } else if (directBytes_) {
            picture_.loadFromData(QByteArray::fromStdString(*directBytes_));
        }
    }
    if (picture_.isNull()) {
        if (!placeholder_) {
            placeholder_ = placeholderBuilder_ ? placeholderBuilder_(this) : new QWidget(this);
            // A builder may return a widget without a parent. setParent() also hides the widget,
            // which is why show() must follow.
            placeholder_->setParent(this);
            placeholder_->setObjectName("placeholder");
        }
        placeholder_->setGeometry(rect());
        placeholder_->show();
    } else if (placeholder_) {
        placeholder_->hide();
    }
    update();
    if (resolved()) emit settled();
}

void SyncedImageWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The placeholder sits in no layout, so its geometry follows the box by hand.
    if (placeholder_) placeholder_->setGeometry(rect());
}

void SyncedImageWidget::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (borderRadius_ && *borderRadius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, *borderRadius_, *borderRadius_);
        painter.setClipPath(clip);
    }
    const QSizeF source = picture_.size();
    QRectF target = box;
    if (fit_ != Fit::fill && !source.isEmpty()) {
        // A 4x3 picture in a 40x40 box becomes 40x30 with contain, leaving 5 pixels free above and
        // below; with cover it becomes about 53x40, and some 7 pixels on each side fall outside
        // the box.
        const QSizeF scaled =
            source.scaled(box.size(), fit_ == Fit::contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        target = QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    }
    painter.drawImage(target, picture_);
}

}  // namespace tavrin
