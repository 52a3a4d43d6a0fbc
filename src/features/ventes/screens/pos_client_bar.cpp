/*
 * Builds the two selector bars of a sale, one for the client and one for the table, and keeps
 * their labels in step with the last values given. Both constructors create the child widgets and
 * then call the bar's own setter with empty values, so the unselected look and later updates share
 * one path. The setters store the full text, and elider() derives the shown text from it, again
 * after a resize. The client bar is a plain QWidget that runs a stored callback on click or key,
 * while the table bar is a QPushButton and leaves activation to the button's own signals.
 */
#include "features/ventes/screens/pos_client_bar.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "core/widgets/synced_image_widget.h"

namespace tavrin::ventes::pos {

PosClientBar::PosClientBar(ImageSyncService* images, QWidget* parent) : QWidget(parent) {
    setObjectName("clientSelectorBar");
    // A QWidget subclass paints a style sheet's background and border only with this attribute
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    // Narrow counters squeeze the name (elided), never the row's other controls.
    setMinimumWidth(88);
    setMaximumWidth(240);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("#clientSelectorBar { background: white; border: 1px solid #CBD5E1; border-radius: 10px; }"
                                 "#clientSelectorBar:focus { border: 2px solid #0EA5E9; }"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(8, 4, 8, 4);
    h->setSpacing(8);
    avatar_ = new SyncedImageWidget(SyncedImageWidget::Options{.service = images}, this);
    avatar_->setObjectName("clientAvatar");
    avatar_->setFixedSize(kAvatar, kAvatar);
    avatar_->setCategory("clients");
    avatar_->setFit(SyncedImageWidget::Fit::cover);
    avatar_->setBorderRadius(kAvatar / 2.0);
    // The icon label is parented to the widget handed in, which therefore owns it. Its radius is
    // half of kAvatar, 28 / 2 = 14 px, the same circle as the photo's.
    avatar_->setPlaceholder([](QWidget* p) -> QWidget* {
        auto* l = new QLabel(p);
        l->setObjectName("clientAvatarIcone");
        l->setAlignment(Qt::AlignCenter);
        l->setPixmap(AppTheme::icon("person", QColor(Lumo::accent), 18).pixmap(18, 18));
        l->setStyleSheet(QStringLiteral("QLabel { background: #E0F2FE; border-radius: %1px; }").arg(kAvatar / 2));
        return l;
    });
    h->addWidget(avatar_);
    auto* textes = new QVBoxLayout;
    textes->setContentsMargins(0, 0, 0, 0);
    textes->setSpacing(0);
    nom_ = new QLabel("Client de passage", this);
    nom_->setObjectName("clientNom");
    nom_->setStyleSheet("QLabel { font-size: 13px; font-weight: 600; color: #0F172A; }");
    nom_->setMinimumWidth(40);
    // Ignored takes the label's text out of the width calculation: a long name cannot widen the
    // bar, and the elided text cannot shrink the label that it was measured against.
    nom_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    passage_ = new QLabel(this);
    passage_->setObjectName("clientPassage");
    passage_->setStyleSheet("QLabel { font-size: 11px; color: #64748B; }");
    passage_->hide();
    textes->addStretch();
    textes->addWidget(nom_);
    textes->addWidget(passage_);
    textes->addStretch();
    h->addLayout(textes, 1);
    fleche_ = new QLabel(this);
    fleche_->setObjectName("clientFleche");
    fleche_->setPixmap(AppTheme::icon("expand_more", QColor(0x64, 0x74, 0x8B), 20).pixmap(20, 20));
    h->addWidget(fleche_);
    // Must stay after the children are created, since setClient() dereferences the avatar and both
    // text labels.
    setClient({}, std::nullopt, std::nullopt, {});
}

void PosClientBar::setClient(const QString& nom, const std::optional<std::string>& photo,
                             std::optional<std::int64_t> nbVentes, std::function<void()> tap) {
    // An empty name means a walk-in client: the rank and the photo are then dropped below, even if
    // the caller passed them.
    nomComplet_ = nom.isEmpty() ? QStringLiteral("Client de passage") : nom;
    nom_->setToolTip(nomComplet_);
    elider();
    // Three recorded sales make this the 4th visit.
    const bool rang = !nom.isEmpty() && nbVentes.has_value();
    // A count of 0 still shows "1e passage"; only a missing count or an empty name hides the line.
    passage_->setText(rang ? QString("%1e passage").arg(*nbVentes + 1) : QString());
    passage_->setVisible(rang);
    // An empty photo name is treated like a missing one, so the image widget receives nullopt in
    // both cases.
    avatar_->setImage(!nom.isEmpty() && photo && !photo->empty() ? photo : std::nullopt);
    tap_ = std::move(tap);
    // Cursor and focus are read from tap_, because the parameter has just been moved from. Without
    // a callback the bar also leaves the Tab order.
    setCursor(tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(tap_ ? Qt::StrongFocus : Qt::NoFocus);
}

QString PosClientBar::nom() const { return nomComplet_; }

// Measures against the label's current width and starts from nomComplet_, so a name that was cut
// comes back whole when the bar widens.
void PosClientBar::elider() {
    nom_->setText(nom_->fontMetrics().elidedText(nomComplet_, Qt::ElideRight, std::max(0, nom_->width())));
}

void PosClientBar::resizeEvent(QResizeEvent* event) {
    // The layout handles the resize before this handler runs, so the label already has its new
    // width when elider() measures it.
    QWidget::resizeEvent(event);
    elider();
}
// isVisible() also depends on the parents: the result is empty while the bar itself is not shown,
// even if a rank is set.
QString PosClientBar::passage() const { return passage_->isVisible() ? passage_->text() : QString(); }

void PosClientBar::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release inside the bar, so pressing and then dragging out cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tap_) {
        auto tap = tap_;  // the choice may set the client again meanwhile
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PosClientBar::keyPressEvent(QKeyEvent* event) {
    if (tap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        // Runs a copy, as for the mouse: a setClient() made inside the callback reassigns tap_,
        // which would destroy the function object while it is still executing.
        auto tap = tap_;
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

PosTableBar::PosTableBar(QWidget* parent) : QPushButton(parent) {
    setObjectName("tableSelectorBar");
    setCursor(Qt::PointingHandCursor);
    // Of the 160 px, margins take 18, the two icons 38 and the gaps 12, which leaves 92 px for the
    // texts.
    setFixedSize(kWidth, kHeight);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(10, 4, 8, 4);
    h->setSpacing(6);
    icone_ = new QLabel(this);
    icone_->setObjectName("tableIcone");
    icone_->setFixedSize(20, 20);
    auto* textes = new QVBoxLayout;
    textes->setContentsMargins(0, 0, 0, 0);
    textes->setSpacing(0);
    nom_ = new QLabel(this);
    nom_->setObjectName("tableNom");
    nom_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    salle_ = new QLabel(this);
    salle_->setObjectName("tableSalle");
    salle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textes->addStretch();
    textes->addWidget(nom_);
    textes->addWidget(salle_);
    textes->addStretch();
    fin_ = new QLabel(this);
    fin_->setObjectName("tableFin");
    fin_->setFixedSize(18, 18);
    // Mouse events pass through the labels to the button, so a press on the text or an icon, the
    // close one included, is a press on the whole bar.
    for (auto* l : {icone_, nom_, salle_, fin_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(icone_);
    h->addLayout(textes, 1);
    h->addWidget(fin_);
    setTable(std::nullopt, std::nullopt);
}

void PosTableBar::setTable(const std::optional<std::string>& nom, const std::optional<std::string>& salle) {
    // The presence of a name decides, not its content: an empty string still counts as a chosen
    // table.
    const bool choisie = nom.has_value();
    nomComplet_ = choisie ? QString::fromStdString(*nom) : QStringLiteral("Table");
    // A room given without a table is discarded, so salle() is never filled while no table is
    // chosen.
    salleComplete_ = choisie && salle ? QString::fromStdString(*salle) : QString();
    const QColor ciel(0x0E, 0xA5, 0xE9), gris(0x64, 0x74, 0x8B);
    const QColor teinte = choisie ? ciel : gris;
    setStyleSheet(choisie ? QStringLiteral("QPushButton#tableSelectorBar { background: #E0F2FE; border: 1px solid #0EA5E9;"
                                           " border-radius: 10px; padding: 0; }"
                                           "QPushButton#tableSelectorBar:focus { border: 2px solid #0EA5E9; }")
                          : QStringLiteral("QPushButton#tableSelectorBar { background: white; border: 1px solid #CBD5E1;"
                                           " border-radius: 10px; padding: 0; }"
                                           "QPushButton#tableSelectorBar:hover { background: #F0F7FB; }"
                                           "QPushButton#tableSelectorBar:focus { border: 2px solid #0EA5E9; }"));
    icone_->setPixmap(AppTheme::icon("table_restaurant", teinte, 20).pixmap(20, 20));
    fin_->setPixmap(AppTheme::icon(choisie ? "close" : "expand_more", teinte, 18).pixmap(18, 18));
    nom_->setStyleSheet(choisie ? QStringLiteral("QLabel { font-size: 13px; font-weight: 600; color: #0F172A; }")
                                : QStringLiteral("QLabel { font-size: 13px; font-weight: 600; color: #64748B; }"));
    salle_->setStyleSheet("QLabel { font-size: 11px; color: #0EA5E9; }");
    salle_->setVisible(!salleComplete_.isEmpty());
    // Carries the uncut texts, for example "T4 · Terrasse", and doubles as the accessible name,
    // since the button has no text of its own.
    setToolTip(salleComplete_.isEmpty() ? nomComplet_ : nomComplet_ + " · " + salleComplete_);
    setAccessibleName(toolTip());
    // The setter has only stored the strings so far; this call puts them into the labels, after
    // their fonts have been styled.
    elider();
}

void PosTableBar::elider() {
    nom_->setText(nom_->fontMetrics().elidedText(nomComplet_, Qt::ElideRight, std::max(0, nom_->width())));
    salle_->setText(salle_->fontMetrics().elidedText(salleComplete_, Qt::ElideRight, std::max(0, salle_->width())));
}

void PosTableBar::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elider();
}

}  // namespace tavrin::ventes::pos
