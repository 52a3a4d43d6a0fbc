#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrin {

class ImageSyncService;

// Shows a record's image text (a web URL, a managed file name or a local
// path) in a box, resolving it to a local file first: a missing managed
// file is fetched from the LAN server or the cloud endpoint, a web picture
// is kept under its stable name. Fetching runs off the main thread; the
// placeholder shows meanwhile and whenever there is nothing to show.
class SyncedImageWidget : public QWidget {
    Q_OBJECT
public:
    // How the picture fills the box.
    enum class Fit { contain, cover, fill };

    struct Options {
        // Null: the process-wide service.
        ImageSyncService* service = nullptr;
        // Runs a fetch off the main thread; its result comes back through the
        // main dispatcher. Null: a thread of its own.
        std::function<void(std::function<void()>)> runInBackground;
    };

    explicit SyncedImageWidget(QWidget* parent = nullptr);
    SyncedImageWidget(Options options, QWidget* parent = nullptr);
    ~SyncedImageWidget() override;

    // A change of the image text or of the category resolves again.
    void setImage(std::optional<std::string> image);
    void setCategory(std::string category);
    void setImageSize(std::optional<int> width, std::optional<int> height);
    void setFit(Fit fit);
    void setBorderRadius(std::optional<double> radius);
    // Builds the view shown instead of the picture; null: an empty box.
    void setPlaceholder(std::function<QWidget*(QWidget* parent)> placeholder);

    const std::optional<std::string>& image() const { return image_; }
    const std::optional<std::filesystem::path>& resolvedFile() const { return resolvedFile_; }
    bool loading() const { return loading_; }
    bool notFound() const { return notFound_; }
    // Resolved at least once and not fetching now.
    bool resolved() const { return resolvedOnce_ && !loading_; }
    // What is on screen: the placeholder, or the picture.
    bool showsPlaceholder() const { return picture_.isNull(); }
    const QImage& picture() const { return picture_; }

    QSize sizeHint() const override;

signals:
    // A resolution ended: the picture is shown, or the placeholder stays.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Alive {};
    void resolve();
    // Applies a fetch's result unless a later resolution or the view's end overtook it.
    void finish(std::uint64_t generation, std::optional<std::filesystem::path> file, bool notFound,
                std::optional<std::string> directBytes);
    void rebuild();
    ImageSyncService& service() const;

    Options options_;
    std::optional<std::string> image_;
    std::string category_ = "articles";
    std::optional<int> width_;
    std::optional<int> height_;
    Fit fit_ = Fit::cover;
    std::optional<double> borderRadius_;
    std::function<QWidget*(QWidget*)> placeholderBuilder_;

    std::optional<std::filesystem::path> resolvedFile_;
    bool loading_ = false;
    bool notFound_ = false;
    bool resolvedOnce_ = false;
    std::optional<std::string> directBytes_;  // a web picture shown without a local copy
    QImage picture_;
    QWidget* placeholder_ = nullptr;
    std::uint64_t generation_ = 0;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
};

}  // namespace tavrin
