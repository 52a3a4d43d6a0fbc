/*
 * Shows the comments of one record and lets the signed-in user add or delete them, keeping the
 * list in memory and redrawing it from state. Reading, posting and deleting share one path: a job
 * works on copied values, then returns a function that updates the members and calls refreshView,
 * directly or through a reload. refreshView is the one place that turns the loading, sending and
 * expanded flags and the list into widgets, so a change of state shows only after it is called. A
 * pending comment id links a failed post to the next press, and is cleared by success, by a post
 * already applied with other content, or by a change of record.
 */
#include "core/widgets/commentaire_thread.h"

#include "core/services/lan_operations.h"

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/commentaire_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/users/services/user_service.h"
#include "platform/timed_id.h"

namespace tavrin {

namespace {

// The comment's time in local time, in the thread's format.
QString commentaireJourHeure(const DateTime& t, const QString& format) {
    // The conversion comes before the fields are read, so the day as well as the hour is local.
    // Fractions of a second are dropped.
    const DateTime l = t.toLocal();
    const QDateTime q(QDate(l.year(), l.month(), l.day()), QTime(l.hour(), l.minute(), l.second()));
    return q.toString(format);
}

// A comment is text as typed: markup in it is shown, never drawn.
QLabel* commentairePlain(const QString& text) {
    auto* l = new QLabel(text);
    // By default a QLabel guesses the format, and a comment such as "<b>x</b>" would be drawn as a
    // bold x.
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

// A given database is borrowed, not owned: it has to outlive the jobs that hold its address.
IsarDatabaseService& CommentaireThreadServices::db() const {
    return database ? *database : IsarDatabaseService::instance();
}
users::UserService& CommentaireThreadServices::userService() const {
    return users ? *users : users::UserService::instance();
}

// Builds the widgets but reads nothing: the empty text shows until loadCommentaires or setTarget
// is called. The pending actions sit behind a shared pointer, so a post still running keeps them
// alive after the thread is destroyed.
CommentaireThread::CommentaireThread(CommentaireThreadServices services, std::string targetType, std::string targetId,
                                     QString emptyText, QWidget* parent)
    : QFrame(parent), services_(services), targetType_(std::move(targetType)), targetId_(std::move(targetId)),
      emptyText_(std::move(emptyText)), actions_(std::make_shared<LanActionsParDocument>()) {
    setObjectName("commentaireCard");
    setStyleSheet("#commentaireCard { background: white; border: 1px solid #EBEBEB; border-radius: 10px; }");
    auto* v = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("comment", QColor(AppTheme::primary), 18).pixmap(18, 18));
    head->addWidget(icon);
    auto* title = new QLabel("Commentaires");
    title->setStyleSheet("font-weight: 600;");
    head->addWidget(title);
    countBadge_ = new QLabel;
    countBadge_->setObjectName("commentairesCount");
    countBadge_->setAlignment(Qt::AlignCenter);
    countBadge_->setMinimumSize(20, 20);
    countBadge_->setStyleSheet("background: #006699; color: white; border-radius: 10px; padding: 0 6px;"
                               " font-size: 11px; font-weight: bold;");
    countBadge_->hide();
    head->addWidget(countBadge_);
    head->addStretch();
    v->addLayout(head);
    auto* input = new QHBoxLayout;
    field_ = new QPlainTextEdit;
    field_->setObjectName("commentaireField");
    field_->setPlaceholderText(QString::fromUtf8("Ajouter un commentaire…"));
    field_->setFixedHeight(52);
    input->addWidget(field_, 1);
    send_ = new QPushButton;
    send_->setObjectName("sendCommentaire");
    send_->setIcon(AppTheme::icon("send", QColor(AppTheme::primary), 20));
    send_->setToolTip("Envoyer");
    send_->setStyleSheet("QPushButton { background: transparent; border: none; }");
    connect(send_, &QPushButton::clicked, this, [this] { submitCommentaire(); });
    input->addWidget(send_, 0, Qt::AlignTop);
    v->addLayout(input);
    // The comments get a container of their own, which refreshView empties and refills. The send
    // and toggle buttons stay outside it, so a redraw started by their click does not delete the
    // button being clicked.
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    v->addWidget(rows_);
    toggle_ = new QPushButton;
    toggle_->setObjectName("commentairesToggle");
    toggle_->setFlat(true);
    toggle_->setStyleSheet("QPushButton { color: #006699; background: transparent; border: none; }");
    connect(toggle_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
    v->addWidget(toggle_, 0, Qt::AlignLeft);
    // Has to come last: refreshView uses the send button, the badge, the toggle and the rows'
    // layout without null checks.
    refreshView();
}

// Takes the first character of each of the first two space-separated parts, in upper case: "Awa
// Koné" gives "AK", "awa" gives "A". An empty name gives "?", and an empty part adds nothing but
// still counts as one of the two.
QString CommentaireThread::initiales(const std::string& userName) {
    if (userName.empty()) return "?";
    const QStringList parts = QString::fromStdString(userName).split(' ');
    QString out;
    for (int i = 0; i < parts.size() && i < 2; ++i)
        if (!parts[i].isEmpty()) out += parts[i].at(0);
    return out.toUpper();
}

// Shows the loading label first, then reads. The database address, the record's id and its type
// are copied into the job, so the reading step touches no member; only the function it returns
// does.
void CommentaireThread::loadCommentaires() {
    loading_ = true;
    refreshView();
    IsarDatabaseService* db = &services_.db();
    load_.start(
        [self = this, db, id = targetId_, type = targetType_]() -> std::function<void()> {
            auto list = commentaires::lire(*db, id, type);
            return [self, list = std::move(list)] {
                self->commentaires_ = list;
                self->loading_ = false;
                self->refreshView();
            };
        },
        [self = this](const QString&) {
            // A failed read leaves the list as it was, without a message.
            self->loading_ = false;
            self->refreshView();
        });
}

// The new id is stored before the load, which copies it. Dropping the pending id matters: without
// that, the first post on the new record would reuse the id of a failed post on the old one.
void CommentaireThread::setTarget(std::string targetId) {
    targetId_ = std::move(targetId);
    enAttente_.reset();
    field_->clear();
    commentaires_.clear();
    expanded_ = false;
    loadCommentaires();
}

void CommentaireThread::submitCommentaire() {
    const QString content = field_->toPlainText().trimmed();
    // Blank text is ignored, and so is a press while a post is under way. A second job for the
    // same text cannot start.
    if (content.isEmpty() || sending_) return;
    const auto user = services_.userService().currentUser();
    if (!user) return;
    sending_ = true;
    refreshView();
    const DateTime now = MongoSyncService::now();
    // A press after a failed one is the same post: its id, and its key, stay.
    if (!enAttente_) enAttente_ = timedId("cmt", now);
    Commentaire c{.id = *enAttente_,
                  .targetId = targetId_,
                  .targetType = targetType_,
                  .userId = user->id,
                  .userName = user->fullName(),
                  .content = content.toStdString(),
                  .createdAt = now};
    // The write may cross the LAN: it runs on the thread's worker, which
    // shares the pending actions with the thread.
    IsarDatabaseService* db = &services_.db();
    // The widget may be gone when the post ends. The weak pointer turns null then, and each
    // function that runs afterwards checks it before touching a member.
    QPointer<CommentaireThread> self(this);
    BusyPress::of(this)->run(
        [db, c, actions = actions_, self]() -> std::function<void()> {
            Commentaire stocke;
            try {
                // The key is type, record and comment id, for example "facture/fac_1/" followed by
                // the id. As the id survives a failed press, the next press arrives under the same
                // key.
                actions->executer(c.targetType + "/" + c.targetId + "/" + c.id, {},
                                  [&] { stocke = commentaires::publier(*db, c); });
            } catch (const LanOperationAppliedOtherwise& e) {
                // Posted with the text of its first press: the thread shows
                // what is stored, and the text typed since stays in the
                // field for a post of its own.
                return [self, id = c.id, raison = QString::fromUtf8(e.what())] {
                    if (!self) return;
                    // Cleared only if it is still this post's id: a change of record in the
                    // meantime may have reset it, and a later post may have set another.
                    if (self->enAttente_ == id) self->enAttente_.reset();
                    self->sending_ = false;
                    // The list on display may lack the stored comment, so it is read again rather
                    // than completed from the text in the field.
                    self->loadCommentaires();
                    showError(self, raison);
                };
            }
            // The list receives the comment as returned by the write, not the one built from the
            // field.
            return [self, stocke] {
                if (!self) return;
                if (self->enAttente_ == stocke.id) self->enAttente_.reset();
                self->field_->clear();
                // A reload may already have brought this comment in, so any entry with its id goes
                // before the insertion, which puts it first to keep the newest on top.
                std::erase_if(self->commentaires_, [&](const Commentaire& k) { return k.id == stocke.id; });
                self->commentaires_.insert(self->commentaires_.begin(), stocke);
                self->sending_ = false;
                self->refreshView();
            };
        },
        [self](const QString& erreur) {
            // Listed only once kept: the text stays for another try.
            if (!self) return;
            // The pending id is left in place here, and that is what makes the next press a repeat
            // of the same post.
            self->sending_ = false;
            self->refreshView();
            showError(self, erreur);
        });
}

// Waits for the user's answer in a modal dialog, then removes the comment from the store and, only
// once that has succeeded, from the list. On an error the list stays as it was.
void CommentaireThread::deleteCommentaire(const std::string& id) {
    const auto user = services_.userService().currentUser();
    QDialog d(window());
    d.setObjectName("supprimerCommentaireDialog");
    d.setWindowTitle("Supprimer le commentaire");
    auto* v = new QVBoxLayout(&d);
    v->addWidget(new QLabel("<b>Supprimer le commentaire</b>"));
    v->addWidget(new QLabel("Voulez-vous vraiment supprimer ce commentaire ?"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    auto* ok = new QPushButton("Supprimer");
    ok->setObjectName("confirmButton");
    ok->setStyleSheet("QPushButton { color: white; background: #C42B1C; border-radius: 4px; padding: 6px 12px; }");
    row->addWidget(cancel);
    row->addWidget(ok);
    v->addLayout(row);
    connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QPointer<CommentaireThread> self(this);
    // exec() runs an event loop of its own, during which the thread itself may be destroyed. The
    // pointer is therefore tested before any member is read.
    if (d.exec() != QDialog::Accepted || !self) return;
    IsarDatabaseService* db = &services_.db();
    // With nobody signed in, the deletion is passed an empty user id.
    const std::string userId = user ? user->id : std::string();
    BusyPress::of(this)->run(
        [db, id, userId, targetId = targetId_, targetType = targetType_, self]() -> std::function<void()> {
            commentaires::supprimer(*db, targetId, targetType, id, userId);
            return [self, id] {
                if (!self) return;
                std::erase_if(self->commentaires_, [&id](const Commentaire& c) { return c.id == id; });
                self->refreshView();
            };
        },
        [self](const QString& erreur) {
            if (self) showError(self, erreur);
        });
}

// The label is applied by refreshView, which also swaps it for the sending text while a post is
// under way.
void CommentaireThread::setPublishText(const QString& text) {
    publishText_ = text;
    refreshView();
}

// The rows hold dates already formatted as text, so they are rebuilt to take the new format.
void CommentaireThread::setDateFormat(const QString& format) {
    dateFormat_ = format;
    refreshView();
}

void CommentaireThread::setExpanded(bool expanded) {
    expanded_ = expanded;
    refreshView();
}

// Collects the content labels alone, without author or date, from the rows on display: at most two
// while folded, and an empty list while loading or without comments.
QStringList CommentaireThread::shownTexts() const {
    QStringList out;
    for (QLabel* l : rows_->findChildren<QLabel*>("commentaireText")) out << l->text();
    return out;
}

void CommentaireThread::refreshView() {
    send_->setEnabled(!sending_);
    if (!publishText_.isEmpty()) {
        send_->setText(sending_ ? QString::fromUtf8("Envoi…") : publishText_);
        send_->setStyleSheet(QStringLiteral("QPushButton { color: #006699; background: transparent; border: none;"
                                            " font-weight: 600; }"));
    }
    // takeAt hands over the layout item but not its widget, so both are deleted. Every item in
    // this layout was added with addWidget and so has a widget.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto user = services_.userService().currentUser();
    // Hidden up front so that the early returns for loading and for an empty list leave it hidden.
    // It is shown again only at the end.
    toggle_->hide();
    countBadge_->setText(QString::number(commentaires_.size()));
    // While loading, the list still holds the previous result, so its count is not shown.
    countBadge_->setVisible(!loading_ && !commentaires_.empty());
    if (loading_) {
        auto* l = new QLabel("Chargement…");
        l->setObjectName("commentairesLoading");
        rowsLayout_->addWidget(l, 0, Qt::AlignCenter);
        return;
    }
    if (commentaires_.empty()) {
        auto* l = new QLabel(emptyText_);
        l->setObjectName("commentairesEmpty");
        l->setStyleSheet("color: #8A8A8A; font-style: italic;");
        rowsLayout_->addWidget(l, 0, Qt::AlignCenter);
        return;
    }
    // With five comments, two rows show when folded and five when expanded; with one, a single row
    // shows either way.
    const std::size_t shown = expanded_ ? commentaires_.size() : std::min<std::size_t>(2, commentaires_.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& c = commentaires_[i];
        auto* w = new QWidget;
        auto* wv = new QVBoxLayout(w);
        wv->setContentsMargins(0, 4, 0, 4);
        auto* top = new QHBoxLayout;
        auto* badge = new QLabel(initiales(c.userName));
        badge->setFixedSize(28, 28);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet("background: #E0EEF5; color: #006699; border-radius: 14px; font-weight: bold; font-size: 11px;");
        top->addWidget(badge);
        auto* name = commentairePlain(QString::fromStdString(c.userName));
        name->setObjectName("commentaireAuteur");
        name->setStyleSheet("font-weight: 600;");
        top->addWidget(name);
        auto* date = new QLabel(commentaireJourHeure(c.createdAt, dateFormat_));
        date->setObjectName("commentaireDate");
        date->setStyleSheet("color: #8A8A8A; font-size: 11px;");
        top->addWidget(date);
        top->addStretch();
        // Comments are matched to the user by id, not by name, and with nobody signed in no row
        // gets a delete button.
        if (user && c.userId == user->id) {
            auto* del = new QPushButton;
            del->setObjectName("deleteCommentaire_" + QString::fromStdString(c.id));
            del->setIcon(AppTheme::icon("delete_outline", QColor(0xC4, 0x2B, 0x1C), 16));
            del->setFlat(true);
            del->setStyleSheet("QPushButton { background: transparent; border: none; }");
            // The id is captured by value because c refers into the list, which may have changed
            // by the time of the click.
            connect(del, &QPushButton::clicked, this, [this, id = c.id] { deleteCommentaire(id); });
            top->addWidget(del);
        }
        wv->addLayout(top);
        auto* content = commentairePlain(QString::fromStdString(c.content));
        content->setObjectName("commentaireText");
        content->setWordWrap(true);
        content->setStyleSheet("background: #F7F7F7; border-radius: 6px; padding: 6px;");
        wv->addWidget(content);
        rowsLayout_->addWidget(w);
    }
    // Exactly two comments need no toggle, as both are already on display. With five, the folded
    // label reads "Voir plus (3)".
    if (commentaires_.size() > 2) {
        toggle_->setText(expanded_ ? "Voir moins" : "Voir plus (" + QString::number(commentaires_.size() - 2) + ")");
        toggle_->show();
    }
}

}  // namespace tavrin
