/*
 * Provides two modal dialogs for closing the application: a question with three answers, and a
 * wait notice. In the first, each button goes through answer, which stores the choice and ends the
 * dialog; the opener then reads action(). The second makes no decision: its opener changes the
 * text and closes it.
 */
#include "core/screens/close_dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"

namespace tavrin {

namespace {

// Style sheets take colours as text, here "#rrggbb" without the alpha.
QString closeHex(QRgb c) { return QColor(c).name(); }

}  // namespace

CloseConfirmDialog::CloseConfirmDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("closeConfirmDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Tavrin ERP"));
    // Selecting by object name keeps the background and radius off any dialog nested inside this
    // one.
    setStyleSheet(QStringLiteral("QDialog#closeConfirmDialog { background: %1; border-radius: 12px; }").arg(closeHex(AppTheme::surface)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(AppTheme::iconText("power_settings_new"));
    icon->setFont(AppTheme::iconFont(24));
    icon->setStyleSheet(QStringLiteral("font-family: \"%1\"; ").arg(AppTheme::iconFontFamily()) + QStringLiteral("color: %1;").arg(closeHex(AppTheme::failure)));
    auto* title = new QLabel(QStringLiteral("Fermer Tavrin ERP ?"));
    title->setObjectName(QStringLiteral("closeTitle"));
    title->setFont(AppTheme::textFont(18, QFont::Bold));
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* content = new QLabel(QStringLiteral("Voulez-vous synchroniser les données avant de fermer l'application ?"));
    content->setWordWrap(true);
    content->setFont(AppTheme::textFont(14));
    layout->addWidget(content);

    auto* actions = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    auto* closeNow = new QPushButton(AppTheme::icon("close", QColor(AppTheme::failure), 18), QStringLiteral("Fermer sans sync"));
    closeNow->setObjectName(QStringLiteral("closeNowButton"));
    closeNow->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; padding: 8px 14px; background: transparent; }")
                                .arg(closeHex(AppTheme::failure)));
    auto* syncAndClose = new QPushButton(AppTheme::icon("sync", QColor(AppTheme::onPrimary), 18), QStringLiteral("Synchroniser et fermer"));
    syncAndClose->setObjectName(QStringLiteral("syncAndCloseButton"));
    // Enter picks this answer unless another button has the focus.
    syncAndClose->setDefault(true);
    syncAndClose->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; padding: 8px 14px; }")
                                    .arg(closeHex(AppTheme::onPrimary), closeHex(AppTheme::primary)));
    actions->addWidget(cancel);
    actions->addStretch(1);
    actions->addWidget(closeNow);
    actions->addWidget(syncAndClose);
    layout->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, [this] { answer(CloseAction::cancel); });
    connect(closeNow, &QPushButton::clicked, this, [this] { answer(CloseAction::closeNow); });
    connect(syncAndClose, &QPushButton::clicked, this, [this] { answer(CloseAction::syncAndClose); });
}

// The choice is stored before the dialog ends, because accept and reject emit signals whose
// handlers may read action() at once. Both closing answers end as Accepted, so the result code
// alone cannot tell closeNow from syncAndClose. Escape calls reject without passing here and
// leaves action_ as it was, which is cancel on a fresh dialog.
void CloseConfirmDialog::answer(CloseAction action) {
    action_ = action;
    action == CloseAction::cancel ? reject() : accept();
}

SyncProgressDialog::SyncProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("syncProgressDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Tavrin ERP"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    auto* busy = new QProgressBar;
    // An equal minimum and maximum of 0 puts the bar in its busy state, moving without a
    // percentage, so no progress has to be reported.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(48);
    layout->addWidget(busy);
    // The text holds accents and an ellipsis in a plain char array, so it must be decoded as
    // UTF-8.
    text_ = new QLabel(QString::fromUtf8(kWaiting));
    text_->setObjectName(QStringLiteral("syncProgressText"));
    text_->setWordWrap(true);
    text_->setFont(AppTheme::textFont(14));
    // A wrapping label can shrink to a narrow column; the minimum keeps the lines readable.
    text_->setMinimumWidth(280);
    layout->addWidget(text_, 1);
}

// Replaces only the text: the dialog stays open and the bar keeps moving until the opener closes
// it.
void SyncProgressDialog::showInterrupted() { text_->setText(QString::fromUtf8(kInterrupted)); }

// Reads the label itself, so it returns what is on screen, either the waiting or the interrupted
// message.
QString SyncProgressDialog::text() const { return text_->text(); }

void SyncProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Not dismissable: Escape must not end the wait.
    if (event->key() == Qt::Key_Escape) return;
    // Other keys keep QDialog's handling. Escape is stopped before this call because QDialog would
    // answer it with reject.
    QDialog::keyPressEvent(event);
}

}  // namespace tavrin
