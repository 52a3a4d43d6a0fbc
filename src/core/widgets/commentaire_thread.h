#pragma once

#include <QFrame>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/commentaire.h"
#include "features/ventes/screens/cash_screen_support.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class IsarDatabaseService;
class LanActionsParDocument;
namespace users {
class UserService;
}

// What a comment thread reads and writes through; each null is the
// process-wide one.
struct CommentaireThreadServices {
    IsarDatabaseService* database = nullptr;
    users::UserService* users = nullptr;
    IsarDatabaseService& db() const;
    users::UserService& userService() const;
};


// The comments of one record beside its detail screen: newest first, two
// shown until expanded, a field to add one and a delete control on the
// signed-in user's own comments.
class CommentaireThread : public QFrame {
    Q_OBJECT
public:
    CommentaireThread(CommentaireThreadServices services, std::string targetType, std::string targetId,
                      QString emptyText, QWidget* parent = nullptr);

    void loadCommentaires();
    // Points the thread at another record, as a host that shows one record
    // after another does: the typed text, the comments shown and the
    // unfolding go, then the new record's comments are read. A read still
    // running for the previous record is dropped when it ends.
    void setTarget(std::string targetId);
    // The screens' own words: a labelled publish button ("Publier", "Envoi…"
    // while sending) in place of the bare send icon, and the date format of
    // each comment (a QDateTime format, local time).
    void setPublishText(const QString& text);
    void setDateFormat(const QString& format);
    const std::string& targetId() const { return targetId_; }
    const std::string& targetType() const { return targetType_; }
    // Posts the typed text. A post that failed (its answer perhaps lost) is
    // the same action when pressed again, even with its text corrected: it
    // keeps its comment id and key until it goes through, so the comment is
    // never stored twice. Another record is another action.
    void submitCommentaire();
    // Asks for confirmation, then deletes the comment when the signed-in user wrote it.
    void deleteCommentaire(const std::string& id);
    void setExpanded(bool expanded);

    const std::vector<Commentaire>& commentaires() const { return commentaires_; }
    bool isLoading() const { return loading_; }
    QPlainTextEdit* field() const { return field_; }
    // The rows on display, as texts ("author | date | content").
    QStringList shownTexts() const;

    static QString initiales(const std::string& userName);

private:
    void refreshView();

    CommentaireThreadServices services_;
    std::string targetType_;
    std::string targetId_;
    QString emptyText_;
    std::vector<Commentaire> commentaires_;
    bool loading_ = false;
    bool sending_ = false;
    // The comment whose post has not gone through yet, kept for the next press.
    std::optional<std::string> enAttente_;
    std::shared_ptr<LanActionsParDocument> actions_;
    QString publishText_;
    QString dateFormat_ = QStringLiteral("dd/MM/yyyy HH:mm");
    bool expanded_ = false;
    QPlainTextEdit* field_ = nullptr;
    QPushButton* send_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QLabel* countBadge_ = nullptr;  // the round badge with the number of comments
    ventes::LatestLoad load_{this};
};

}  // namespace tavrin
