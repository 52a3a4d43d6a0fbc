#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QStackedWidget;

namespace tavrin {
class ImageSyncService;
class SyncedImageWidget;
}  // namespace tavrin

namespace tavrin::catalogue {

// The picture box of the catalogue forms (article, set menu): empty, it
// invites a click that offers a web address or a local file; with a picture,
// it shows it with its kind ("URL" or "Local") and buttons to change or remove
// it. Nothing is stored here: the form's save copies the picked file or
// downloads the address, from image() once changed() holds.
class ImagePickerBox : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::string category = "articles";
        // Null: the process-wide service.
        ImageSyncService* images = nullptr;
        // The platform file picker; none when cancelled. Null: the Qt file dialog.
        std::function<std::optional<QString>(QWidget* parent)> pickFile{};
        // The set-menu form's box is lower and plainer: no source labels when
        // empty, the broken-picture icon without text, no note on formats.
        int height = 200;
        bool sourceLabels = true;
        bool brokenPictureText = true;
        bool formatNote = true;
        QString urlInvalide = QStringLiteral("Veuillez entrer une URL valide (http:// ou https://)");
        QString pickErrorPrefix = QStringLiteral("Erreur lors de la sélection: ");
    };

    explicit ImagePickerBox(Options options, QWidget* parent = nullptr);

    // The value the form opened with; changed() stays as it is.
    void setImage(std::optional<std::string> image);
    const std::optional<std::string>& image() const { return image_; }
    // Picked, validated or removed in this form.
    bool changed() const { return changed_; }

    void showSourceDialog();
    void pickLocalImage();
    void showUrlInputDialog();
    void removeImage();

    // The text of the address dialog as it would be kept: trimmed, and only
    // with an "http://" or "https://" prefix written in lower case.
    static std::optional<std::string> urlValide(const QString& text);

signals:
    void imageChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();

    Options options_;
    std::optional<std::string> image_;
    bool changed_ = false;
    QStackedWidget* stack_;
    SyncedImageWidget* picture_;
    QLabel* badge_;
};

}  // namespace tavrin::catalogue
