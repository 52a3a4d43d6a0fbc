#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;

namespace tavrin {
class ImageSyncService;
class SyncedImageWidget;
}  // namespace tavrin

namespace tavrin::ventes::pos {

// The sale's client at the head of the article zone: the client's photo (or
// a person icon), the name or "Client de passage", the visit's rank, and an
// arrow. A tap opens the client choice when the cashier may choose one.
class PosClientBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;
    static constexpr int kAvatar = 28;

    // images: the store the photos come from; null, the process-wide one.
    explicit PosClientBar(ImageSyncService* images, QWidget* parent = nullptr);

    // photo: the client's picture name (category "clients"); nbVentes: the
    // sales already recorded for the client. tap: none leaves the bar inert.
    void setClient(const QString& nom, const std::optional<std::string>& photo, std::optional<std::int64_t> nbVentes,
                   std::function<void()> tap);

    QString nom() const;
    QString passage() const;
    bool actif() const { return static_cast<bool>(tap_); }
    SyncedImageWidget* avatar() const { return avatar_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void elider();

    QString nomComplet_;
    SyncedImageWidget* avatar_;
    QLabel* nom_;
    QLabel* passage_;
    QLabel* fleche_;
    std::function<void()> tap_;
};

// The restaurant table of the sale beside the search: a table icon, "Table"
// and an arrow while none is chosen; once one is, tinted sky blue, its name
// over its room and a close icon. Its size never changes with what it
// shows, so that choosing a table moves nothing in the zone under it.
class PosTableBar : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;
    static constexpr int kWidth = 160;

    explicit PosTableBar(QWidget* parent = nullptr);
    void setTable(const std::optional<std::string>& nom, const std::optional<std::string>& salle);

    QString nom() const { return nomComplet_; }
    QString salle() const { return salleComplete_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elider();

    QString nomComplet_;
    QString salleComplete_;
    QLabel* icone_;
    QLabel* nom_;
    QLabel* salle_;
    QLabel* fin_;
};

}  // namespace tavrin::ventes::pos
