/*
 * Builds the home page's widgets, from module cards and reorderable category sections to compact
 * tiles, chips and cards of figures, partly custom painted and partly laid out from labels. A
 * section turns its module list into cards, hands them copies of its callbacks, and replaces the
 * cards when the list or the order changes. Clicks, keys and menu choices end in those callbacks,
 * so opening and saving stay with the caller. Drags carry a short text payload under one of two
 * private MIME types. A drop is acted on in a later event loop turn, since acting on it may
 * replace the widget that received it.
 */
#include "features/home/widgets/home_cards.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/responsive/device_type.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "core/widgets/message_bar.h"
#include "features/home/widgets/home_charts.h"

namespace tavrin::home {

namespace {

// Cards and sections use different formats, so a card never takes a dragged section for another
// card, and a section never takes a card for another section.
constexpr const char* kCardMime = "application/x-tavrin-home-card";
constexpr const char* kSectionMime = "application/x-tavrin-home-section";
const QColor hcAmber(0xF5, 0x9E, 0x0B);
const QColor hcGreyText(0x6B, 0x72, 0x80);
const QColor hcDarkText(0x11, 0x18, 0x27);

// The colour comes in by value, so the caller's copy keeps its own alpha. The new alpha replaces
// the old one and is not multiplied with it.
QColor hcTint(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

QLabel* hcLabel(const QString& text, int px, QFont::Weight w, QColor color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(AppTheme::textFont(px, w));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

QFrame* hcRule(QColor color, QWidget* parent, bool vertical = false) {
    auto* f = new QFrame(parent);
    if (vertical)
        f->setFixedWidth(1);
    else
        f->setFixedHeight(1);
    // A child widget does not paint its palette background by default. Without this flag the rule
    // would take up its one pixel and stay invisible.
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, color);
    f->setPalette(pal);
    return f;
}

QString hcElide(const QString& s, const QFont& f, int width) {
    return QFontMetrics(f).elidedText(s, Qt::ElideRight, width);
}

// Two lines at most, the second one cut with an ellipsis.
void drawTwoLines(QPainter& p, const QRectF& r, const QString& text) {
    const QFontMetrics fm(p.font());
    QString first = text, second;
    if (fm.horizontalAdvance(text) > r.width()) {
        int cut = text.size();
        while (cut > 0 && fm.horizontalAdvance(text.left(cut)) > r.width()) --cut;
        const int space = text.left(cut).lastIndexOf(' ');
        // Without a space the cut stays where it is and a long single word is broken in the
        // middle. The test is above zero so that a leading space cannot produce an empty first
        // line.
        if (space > 0) cut = space;
        first = text.left(cut);
        // Trimming removes the space the line was broken at, which would otherwise push the
        // centred second line off its middle.
        second = fm.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, static_cast<int>(r.width()));
    }
    const int h = fm.height();
    p.drawText(QRectF(r.left(), r.top(), r.width(), h), Qt::AlignHCenter, first);
    if (!second.isEmpty()) p.drawText(QRectF(r.left(), r.top() + h, r.width(), h), Qt::AlignHCenter, second);
}

// Leaves the painter with the icon font and the accent pen set. Callers therefore choose their own
// font and pen again before they draw text.
void paintIconTile(QPainter& p, const QRectF& r, std::string_view icon, QColor color, int px) {
    p.setPen(Qt::NoPen);
    p.setBrush(hcTint(color, 0.12));
    p.drawRoundedRect(r, 10, 10);
    p.setPen(color);
    p.setFont(AppTheme::iconFont(px));
    p.drawText(r, Qt::AlignCenter, AppTheme::iconText(icon));
}

}  // namespace

// The top byte is the alpha and it is kept: 0xFF10B981 is opaque green, while 0x0010B981 is the
// same green fully transparent. Colours stored with a module need that byte filled in.
QColor argb(std::uint32_t v) { return QColor::fromRgba(v); }

HomeCard::HomeCard(QWidget* parent, QColor border, int radius) : QFrame(parent), border_(border), radius_(radius) {}

void HomeCard::setBorderColor(QColor c) {
    border_ = c;
    update();
}

// Replaces QFrame's own painting, so a frame style set on the card has no effect. The box is inset
// by 2, 1, 2 and 3 pixels because a widget cannot paint outside its own rectangle and the shadow
// needs that margin, most of it below.
void HomeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -3);
    Lumo::paintShadows(p, box, radius_, Lumo::shadowSmall());
    p.setPen(QPen(border_, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, radius_, radius_);
}

// Has two looks, picked by whether fg is a valid colour. With an invalid fg the icon takes the
// given colour on a 12 % tint of it; with a valid one the colour fills the tile and fg paints the
// icon. Glyph and corner follow the size in integer arithmetic: a 28 pixel tile gets a 16 pixel
// icon and a radius of 7.
QLabel* iconTile(std::string_view icon, QColor color, int size, QWidget* parent, QColor fg) {
    auto* l = new QLabel(AppTheme::iconText(icon), parent);
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(AppTheme::iconFont(size * 6 / 10));
    const QColor bg = fg.isValid() ? color : hcTint(color, 0.12);
    const QColor text = fg.isValid() ? fg : color;
    // The background is written with its alpha, since the tint would turn into the solid colour
    // without it. The text colour is written without alpha.
    l->setStyleSheet(QString("background:%1;color:%2;border-radius:%3px;")
                         .arg(bg.name(QColor::HexArgb), text.name(), QString::number(size / 4)));
    return l;
}

// ---- rename dialog -----------------------------------------------------------------

RenameModuleDialog::RenameModuleDialog(const ModuleItem& item, const std::optional<std::string>& customTitle,
                                       const std::optional<std::string>& customSingular,
                                       const std::optional<std::string>& customDescription, QWidget* parent)
    : QDialog(parent) {
    setObjectName("renameDialog");
    setWindowTitle("Personnaliser le module");
    auto* col = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(AppTheme::iconText("drive_file_rename_outline"), this);
    icon->setFont(AppTheme::iconFont(22));
    icon->setStyleSheet(QString("color:%1;").arg(argb(item.color).name()));
    head->addWidget(icon);
    head->addWidget(hcLabel("Personnaliser le module", 16, QFont::Bold, hcDarkText, this), 1);
    col->addLayout(head);
    // Adds a caption and an edit field to the column and returns the field, so the three inputs
    // share one layout. The object name is the handle by which the field can be found from
    // outside. It captures by reference and is used only inside the constructor.
    auto field = [&](const char* caption, const char* name, const QString& text, const QString& hint) {
        col->addWidget(hcLabel(caption, 12, QFont::DemiBold, hcGreyText, this));
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setPlaceholderText(hint);
        col->addWidget(e);
        return e;
    };
    plural_ = field("Nom (pluriel)", "pluralField", QString::fromStdString(customTitle.value_or(item.title)),
                    QString::fromStdString(item.title));
    // The singular has no default to fall back on here, so the field stays empty with an example
    // as placeholder. The other two fields start from the module's own title and description when
    // there is no custom value.
    singular_ = field("Nom (singulier)", "singularField", QString::fromStdString(customSingular.value_or("")),
                      QString::fromUtf8("ex: Patient, Client…"));
    desc_ = field("Description", "descriptionField",
                  QString::fromStdString(customDescription.value_or(item.description)),
                  QString::fromStdString(item.description));
    plural_->setFocus();
    // The reset link appears as soon as one of the three values is customised. With nothing
    // customised there would be nothing to restore.
    if (customTitle || customSingular || customDescription) {
        auto* reset = new QPushButton(QString::fromUtf8("Rétablir les valeurs par défaut"), this);
        reset->setObjectName("resetLink");
        reset->setFlat(true);
        reset->setStyleSheet("text-decoration: underline; border: none; text-align: left;");
        // Resetting is an ordinary acceptance with three empty fields. The caller of the dialog
        // sees Accepted and three empty strings, so empty text has to be understood downstream as
        // a return to the default.
        connect(reset, &QPushButton::clicked, this, [this] {
            plural_->clear();
            singular_->clear();
            desc_->clear();
            accept();
        });
        col->addWidget(reset, 0, Qt::AlignLeft);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Annuler", this);
    cancel->setObjectName("cancelButton");
    auto* save = new QPushButton("Enregistrer", this);
    save->setObjectName("saveButton");
    save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addLayout(buttons);
}

// The order is plural, description, singular, which differs from the order of the fields on
// screen. The text is handed over as typed, without trimming, and can be read after the dialog has
// closed as long as the object lives.
RenameResult RenameModuleDialog::result3() const { return {plural_->text(), desc_->text(), singular_->text()}; }

QString disabledModuleHint(const std::string& moduleCode) {
    // The floor plan has no switch of its own in the module settings: the
    // user would look for it there in vain.
    if (moduleCode == "plan_salle")
        return QString::fromUtf8("Le plan de salle est désactivé : activez « Gestion des tables » "
                                 "dans Paramètres › Clients.");
    // A null string means there is nothing to explain, and the caller then shows no message.
    return {};
}

// Clicking a disabled module gives feedback just for codes that have a hint; for others the click
// has no visible effect.
void explainDisabledModule(QWidget* where, const std::string& moduleCode) {
    const QString hint = disabledModuleHint(moduleCode);
    if (!hint.isEmpty()) showMessage(where, hint, MessageKind::warning);
}

// ---- module card -----------------------------------------------------------------

ModuleCard::ModuleCard(ModuleCardParams params, QWidget* parent) : QWidget(parent), p_(std::move(params)) {
    // The parameters were moved into the member before this point, so the body must read the
    // member and not the argument.
    setObjectName(QString::fromStdString("moduleCard_" + p_.item.moduleCode));
    setMinimumSize(100, 118);
    setMaximumHeight(118);
    setCursor(p_.disabled ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(displayTitle());
    // A delay of zero skips the animation and leaves entry_ at its initial value.
    if (p_.delayMs > 0) {
        // Cards come in one after the other: a fade with a slide from below.
        entry_ = 0;
        // The card can be removed while it waits or while it animates. As context object it
        // cancels the timer and the connection when it dies, and the guarded pointer covers the
        // body of the callback as well.
        QPointer<ModuleCard> self(this);
        QTimer::singleShot(p_.delayMs, this, [self] {
            if (!self) return;
            auto* anim = new QVariantAnimation(self);
            anim->setDuration(420);
            anim->setStartValue(0.0);
            anim->setEndValue(1.0);
            anim->setEasingCurve(QEasingCurve::OutCubic);
            QObject::connect(anim, &QVariantAnimation::valueChanged, self, [self](const QVariant& v) {
                // not typed: an animation's value
                self->entry_ = v.toDouble();
                self->update();
            });
            // The animation frees itself at the end, so repeated rebuilds do not pile up finished
            // animations.
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
}

QString ModuleCard::displayTitle() const { return QString::fromStdString(p_.customTitle.value_or(p_.item.title)); }

// The disabled notice takes precedence over a custom description, because it is the card's only
// written sign of its state.
QString ModuleCard::displayDescription() const {
    if (p_.disabled) return QString::fromUtf8("⚠ Désactivé");
    return QString::fromStdString(p_.customDescription.value_or(p_.item.description));
}

// Passes the title as displayed, so a page opened from a renamed module can carry the custom name.
void ModuleCard::go() {
    if (p_.onOpen) p_.onOpen(displayTitle());
}

// Each action carries a short string as its data, and showContextMenu decides by that string and
// not by the translated label. A new entry needs its tag here and a matching branch there. The
// menu is a child of the card, so it goes away with the card if nobody deletes it sooner.
QMenu* ModuleCard::buildMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("moduleCardMenu");
    const QColor accent = argb(p_.item.color);
    // A disabled module offers no "Ouvrir": a click on its card opens nothing either.
    if (!p_.disabled) {
        QAction* open = menu->addAction(AppTheme::icon("open_in_new", accent, 18), "Ouvrir");
        open->setData("open");
    }
    QAction* qa = p_.inQuickAccess ? menu->addAction(AppTheme::icon("star", hcAmber, 18),
                                                     QString::fromUtf8("Retirer de l'accès rapide"))
                                   : menu->addAction(AppTheme::icon("star_border", hcAmber, 18),
                                                     QString::fromUtf8("Placer à l'accès rapide"));
    qa->setData("qa");
    // Renaming is offered when the caller supplied a callback for it; a missing callback is how a
    // section says that renaming is not allowed.
    if (p_.onRename) {
        QAction* r = menu->addAction(AppTheme::icon("drive_file_rename_outline", hcGreyText, 18),
                                     p_.customTitle ? QString::fromUtf8("Renommer  · Personnalisé") : "Renommer");
        r->setData("rename");
    }
    menu->addSeparator();
    QAction* move = menu->addAction(AppTheme::icon("drag_indicator", hcGreyText, 18),
                                    QString::fromUtf8("Déplacer  · Maintien clic"));
    move->setData("move");
    return menu;
}

void ModuleCard::showContextMenu(QPoint globalPos) {
    // exec runs its own event loop, during which a refresh of the page can destroy the card and,
    // as its child, the menu. Both are therefore held by guarded pointers and checked before any
    // member is touched.
    QPointer<ModuleCard> self(this);
    QPointer<QMenu> menu = buildMenu();
    QAction* chosen = menu->exec(globalPos);
    // A choice that arrives after the card left the screen is ignored.
    if (!self || !menu) return;
    // The tag is copied out before the menu is scheduled for deletion, because the chosen action
    // belongs to the menu. Closing the menu without a choice gives an empty string and ends the
    // method.
    const QString value = chosen ? chosen->data().toString() : QString();
    menu->deleteLater();
    if (value.isEmpty()) return;
    if (value == "open") go();
    if (value == "qa" && p_.onQuickAccess) p_.onQuickAccess();
    if (value == "rename") showRenameDialog();
    if (value == "move")
        QToolTip::showText(globalPos, QString::fromUtf8("Maintenez le clic sur le module pour le déplacer"), this,
                           {}, 2000);
}

// Runs the dialog modally and reports through onRename, without changing the card itself. The new
// names show up when the caller supplies them again through new parameters.
void ModuleCard::showRenameDialog() {
    QPointer<ModuleCard> self(this);
    // Not a child of the card: a rebuild of the page may drop the card while the dialog runs.
    RenameModuleDialog dialog(p_.item, p_.customTitle, p_.customSingular, p_.customDescription, nullptr);
    if (renameDialogHookForTests) {
        // The hook must wait until exec has started its event loop, otherwise it would act on a
        // dialog that is not yet running. A zero timer fires on the first turn of that loop.
        QTimer::singleShot(0, &dialog, [&dialog] { renameDialogHookForTests(dialog); });
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The dialog sits on the stack and does not depend on the card, so its result can be read even
    // if the card has gone. The card's callback is touched only after the self check.
    const RenameResult r = dialog.result3();
    if (ok && self && p_.onRename) p_.onRename(r.title, r.description, r.singular);
}

// Makes the card draggable and a drop target at once. The section pointer serves as an identity
// that keeps drags inside one section, and index is the card's place in it. Until this is called
// with a callback, a press does not start the long press timer.
void ModuleCard::setDragSource(const void* section, int index, std::function<void(int)> onDropHere) {
    section_ = section;
    index_ = index;
    onDropHere_ = std::move(onDropHere);
    setAcceptDrops(true);
}

// A disabled card keeps its plain look under the pointer, so it does not suggest that a click
// would open it.
void ModuleCard::enterEvent(QEnterEvent*) {
    if (p_.disabled) return;
    hovered_ = true;
    update();
}

void ModuleCard::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void ModuleCard::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !onDropHere_) return;
    // A press held for 400 ms picks the card up.
    if (!longPress_) {
        // Created at the first press and reused afterwards. As a child of the card it stops with
        // it, so the timeout cannot reach a destroyed card.
        longPress_ = new QTimer(this);
        longPress_->setSingleShot(true);
        longPress_->setInterval(400);
        connect(longPress_, &QTimer::timeout, this, [this] { startDrag(); });
    }
    longPress_->start();
}

// Opening happens on release, so that a press can still turn into a drag. A release before 400 ms
// stops the timer and counts as a click; once the timer has fired, dragging_ is set and the
// release is ignored.
void ModuleCard::mouseReleaseEvent(QMouseEvent* e) {
    if (longPress_) longPress_->stop();
    if (dragging_) return;
    if (e->button() == Qt::RightButton) {
        showContextMenu(e->globalPosition().toPoint());
        return;
    }
    // Releasing outside the card cancels the click, as with a normal button.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    if (p_.disabled)
        explainDisabledModule(this, p_.item.moduleCode);
    else
        go();
}

namespace {
// Shared by the cards, the compact tiles and the chips, so the keys that open a module are the
// same everywhere here. Enter on the number pad is a separate key code from Return.
bool isActivation(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
}
}  // namespace

void ModuleCard::keyPressEvent(QKeyEvent* e) {
    // The keyboard opens what a click opens, and the menu key the card menu.
    if (isActivation(e)) return p_.disabled ? explainDisabledModule(this, p_.item.moduleCode) : go();
    // There is no pointer position for a key press, so the menu opens at the middle of the card.
    if (e->key() == Qt::Key_Menu) return showContextMenu(mapToGlobal(rect().center()));
    // Unhandled keys go to the base class, which lets them travel on to the parent; Tab and page
    // shortcuts depend on that.
    QWidget::keyPressEvent(e);
}

// Called by the long press timer. The payload is the section's address and the card's index as
// decimal text, for instance "4096:3" for index 3 of a section at address 4096. The address is
// compared and never turned back into a pointer, so a stale one does no more than fail to match.
void ModuleCard::startDrag() {
    dragging_ = true;
    auto* mime = new QMimeData;
    mime->setData(kCardMime, QByteArray::number(reinterpret_cast<quintptr>(section_)) + ":" +
                                 QByteArray::number(index_));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    QPixmap pix = grab().scaled(130, 118, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The picture is copied onto a transparent pixmap at 88 % opacity, because a pixmap handed to
    // the drag is shown as it is. The inner scope ends the painter before the pixmap is used.
    QPixmap faded(pix.size());
    faded.fill(Qt::transparent);
    {
        QPainter p(&faded);
        p.setOpacity(0.88);
        p.drawPixmap(0, 0, pix);
    }
    drag->setPixmap(faded);
    drag->setHotSpot(QPoint(faded.width() / 2, faded.height() / 2));
    update();
    // The drag also runs a nested event loop, and the drop it ends with can make the section
    // replace this card. The flag is reset only if the card still exists.
    QPointer<ModuleCard> self(this);
    drag->exec(Qt::MoveAction);
    if (self) {
        dragging_ = false;
        update();
    }
}

// Accepts a card of the same section other than itself. A foreign drag has no data under this
// format, so the split does not give two parts and the event stays unaccepted. Once a card has
// refused the enter event it receives no drop from that drag.
void ModuleCard::dragEnterEvent(QDragEnterEvent* e) {
    const QList<QByteArray> parts = e->mimeData()->data(kCardMime).split(':');
    // not typed: a drag's own payload
    if (parts.size() == 2 && parts[0].toULongLong() == reinterpret_cast<quintptr>(section_) &&
        parts[1].toInt() != index_) {
        dropTarget_ = true;
        update();
        e->acceptProposedAction();
    }
}

void ModuleCard::dragLeaveEvent(QDragLeaveEvent*) {
    dropTarget_ = false;
    update();
}

void ModuleCard::dropEvent(QDropEvent* e) {
    // No leave event follows a drop, so the highlight has to be cleared here too.
    dropTarget_ = false;
    const QList<QByteArray> parts = e->mimeData()->data(kCardMime).split(':');
    if (parts.size() != 2) return;
    e->acceptProposedAction();
    // not typed: a drag's own payload
    const int from = parts[1].toInt();
    // The section rebuilds its cards: leave this event first.
    QTimer::singleShot(0, this, [this, from] {
        // The card is the timer's context, so the call is dropped if the card dies first. The
        // index is passed on as parsed; onDrop checks its range.
        if (onDropHere_) onDropHere_(from);
    });
}

// With the fixed height of 118 the parts stack without overlapping: box from 2 to 114, icon tile
// from 14 to 56, title from 62 to 94, description from 96 to 110. Changing the height or one of
// the offsets means checking the whole chain, since each position derives from the one before.
void ModuleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double opacity = p_.disabled ? 0.4 : 1.0;
    // A card being dragged fades to 0.2 whatever its other state, leaving a ghost at its old
    // place. The entry fade is multiplied in on top.
    if (dragging_) opacity = 0.2;
    p.setOpacity(opacity * entry_);
    // At the start of the entry the card sits 6 % of its height lower, about 7 pixels, and reaches
    // its place as entry_ gets to 1.
    p.translate(0, (1.0 - entry_) * height() * 0.06);
    QRectF box = QRectF(rect()).adjusted(3, 2, -3, -4);
    // The inset above leaves room for these 2 pixels, so the enlarged box of a drop target still
    // lies inside the widget.
    if (dropTarget_) box = box.adjusted(-2, -2, 2, 2);
    const QColor accent = argb(p_.item.color);
    const bool hot = hovered_ && !p_.disabled;
    Lumo::paintShadows(p, box, 14, hot ? Lumo::shadowMedium() : Lumo::shadowSmall());
    p.setPen(QPen(hot ? accent : QColor(0xE5, 0xE7, 0xEB), hot ? 1.5 : 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 14, 14);
    if (hasFocus()) Lumo::paintFocusRing(p, box, 14);
    const QRectF tile(box.center().x() - 21, box.top() + 12, 42, 42);
    paintIconTile(p, tile, p_.item.icon, accent, 24);
    if (hot) {
        p.setPen(QPen(hcTint(accent, 0.5), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(tile, 10, 10);
    }
    p.setFont(AppTheme::textFont(12, QFont::Bold));
    p.setPen(hot ? accent : hcDarkText);
    drawTwoLines(p, QRectF(box.left() + 6, tile.bottom() + 6, box.width() - 12, 32), displayTitle());
    p.setFont(AppTheme::textFont(10));
    p.setPen(p_.disabled ? QColor(0xD9, 0x77, 0x06) : hcGreyText);
    const QRectF descBox(box.left() + 6, box.bottom() - 18, box.width() - 12, 14);
    p.drawText(descBox, Qt::AlignHCenter, hcElide(displayDescription(), p.font(), static_cast<int>(descBox.width())));
    if (p_.inQuickAccess) {
        p.setPen(hcAmber);
        p.setFont(AppTheme::iconFont(14));
        p.drawText(QRectF(box.right() - 22, box.top() + 6, 16, 16), Qt::AlignCenter, AppTheme::iconText("star"));
    }
}

// ---- category section -----------------------------------------------------------------

CatSection::CatSection(CatSectionParams params, QWidget* parent) : QWidget(parent), p_(std::move(params)) {
    setObjectName(QString::fromStdString("catSection_" + p_.title));
    // The section keeps two lists: the one it was given and items_, the order shown, which a drop
    // can change.
    items_ = p_.modules;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 8);
    auto* head = new QHBoxLayout;
    head->addWidget(iconTile(p_.icon, p_.color, 28, this));
    head->addWidget(hcLabel(QString::fromStdString(p_.title), 15, QFont::Bold, hcDarkText, this));
    head->addWidget(hcRule(QColor(0xE5, 0xE7, 0xEB), this), 1);
    badge_ = hcLabel(QString::number(items_.size()), 11, QFont::Bold, p_.color, this);
    badge_->setObjectName("countBadge");
    badge_->setStyleSheet(QString("background:%1;border-radius:9px;padding:1px 8px;")
                              .arg(hcTint(p_.color, 0.12).name(QColor::HexArgb)));
    head->addWidget(badge_);
    // A section without a reorder index gets no handle and accepts no drops, so it cannot take
    // part in moving sections.
    if (p_.reorderIndex) {
        auto* handle = new QLabel(AppTheme::iconText("drag_indicator"), this);
        handle->setObjectName("sectionHandle");
        handle->setFont(AppTheme::iconFont(20));
        handle->setToolTip(QString::fromUtf8("Déplacer la catégorie"));
        handle->setCursor(Qt::OpenHandCursor);
        // The handle is a plain label with no press signal, so the section watches its events
        // through eventFilter.
        handle->installEventFilter(this);
        handle_ = handle;
        head->addWidget(handle);
        setAcceptDrops(true);
    }
    col->addLayout(head);
    grid_ = new QGridLayout;
    grid_->setSpacing(10);
    col->addLayout(grid_);
    // Must come last: it fills grid_ and writes to badge_, so both have to exist.
    rebuildGrid();
}

void CatSection::setModules(const std::vector<ModuleItem>& modules) {
    // Compares with the list last received and not with the order on screen. A refresh with an
    // unchanged list therefore keeps an order the user has just made by dragging, and spares a
    // rebuild.
    if (modules == p_.modules) return;
    p_.modules = modules;
    items_ = modules;
    rebuildGrid();
}

// Throws the cards away and creates them anew from items_, so a card never has to update its index
// or its callbacks. Pointers to cards must not be kept across a call.
void CatSection::rebuildGrid() {
    // Deletion is deferred because this can run from inside a card's own drop callback; deleting
    // at once would destroy the function that is still executing. The list is emptied immediately,
    // so the old cards are not reached again through it.
    for (ModuleCard* c : cards_) c->deleteLater();
    cards_.clear();
    // At least one column, since the count is used as a divisor below.
    const int columns = std::max(1, p_.columns);
    for (int i = 0; i < columns; ++i) grid_->setColumnStretch(i, 1);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const ModuleItem& m = items_[i];
        const std::string code = m.moduleCode;
        // All codes with the prefix "crm_" share one switch: "crm_devis" is tested as "crm". The
        // full code is still used for labels, quick access and saving. Without a test function
        // modules count as enabled, and while filtering the delay is zero so results appear at
        // once. Otherwise cards follow each other by 38 ms: start index 2 and position 3 give 190
        // ms.
        const std::string tested = code.rfind("crm_", 0) == 0 ? "crm" : code;
        ModuleCardParams cp{.item = m,
                            .disabled = p_.isModuleActive ? !p_.isModuleActive(tested) : false,
                            .delayMs = p_.filtering ? 0 : (p_.startIndex + static_cast<int>(i)) * 38,
                            .inQuickAccess = std::find(p_.quickAccessCodes.begin(), p_.quickAccessCodes.end(),
                                                       code) != p_.quickAccessCodes.end()};
        if (p_.labels) {
            cp.customTitle = p_.labels->title(code);
            cp.customDescription = p_.labels->desc(code);
            cp.customSingular = p_.labels->singular(code);
        }
        // The closure holds copies of the callback and of the module, so it refers neither to the
        // section nor to an element of items_ that a later swap would change.
        auto open = p_.onOpen;
        cp.onOpen = [open, m](const QString& title) {
            if (open) open(m, title);
        };
        auto toggle = p_.toggleQuickAccess;
        cp.onQuickAccess = [toggle, code] {
            if (toggle) toggle(code);
        };
        // Leaving onRename unset is what removes the rename entry from the card's menu.
        if (p_.canRename && p_.rename) {
            auto rename = p_.rename;
            cp.onRename = [rename, code](const QString& t, const QString& d, const QString& s) {
                rename(code, t, d, s);
            };
        }
        auto* card = new ModuleCard(std::move(cp), this);
        // The position is fixed for the life of the card. With three columns, index 4 lands in row
        // 1, column 1.
        const int to = static_cast<int>(i);
        card->setDragSource(this, to, [this, to](int from) { onDrop(from, to); });
        grid_->addWidget(card, to / columns, to % columns);
        cards_.push_back(card);
    }
    badge_->setText(QString::number(items_.size()));
}

// Exchanges the two cards and does not shift those between them: dropping index 0 on index 2 turns
// A B C D into C B A D. The screen is rebuilt first, then the caller receives the codes of the
// whole section in their new order, not just the pair that moved.
void CatSection::onDrop(int from, int to) {
    // The source index comes from drag data, so it is checked against the current size; the list
    // may have become shorter since the drag began.
    if (from == to || from < 0 || to < 0 || from >= static_cast<int>(items_.size()) ||
        to >= static_cast<int>(items_.size()))
        return;
    std::swap(items_[static_cast<std::size_t>(from)], items_[static_cast<std::size_t>(to)]);
    rebuildGrid();
    std::vector<std::string> codes;
    for (const auto& m : items_) codes.push_back(m.moduleCode);
    if (p_.orderChanged) p_.orderChanged(codes);
}

// Unlike a card, a section starts to move on the press itself, with no holding time. The payload
// is just its reorder index.
bool CatSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == handle_ && event->type() == QEvent::MouseButtonPress && p_.reorderIndex) {
        auto* mime = new QMimeData;
        mime->setData(kSectionMime, QByteArray::number(*p_.reorderIndex));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        // The preview is at most 480 pixels wide and is never enlarged, so a wide section does not
        // cover the page while it is dragged.
        drag->setPixmap(grab().scaledToWidth(std::min(width(), 480), Qt::SmoothTransformation));
        drag->exec(Qt::MoveAction);
        // The press is consumed, so the label does not handle it again. No member is read after
        // the drag has ended, as the nested loop may have changed the page.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CatSection::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasFormat(kSectionMime)) e->acceptProposedAction();
}

// Reports a gap between sections and not a section: for index 2 and a height of 200, a drop at y
// 50 gives 2 and one at y 150 gives 3. The target therefore runs up to one past the last index. A
// section also accepts its own drag, so the receiver has to cope with a move that changes nothing.
void CatSection::dropEvent(QDropEvent* e) {
    if (!p_.reorderIndex || !e->mimeData()->hasFormat(kSectionMime)) return;
    e->acceptProposedAction();
    // not typed: a drag's own payload
    const int from = e->mimeData()->data(kSectionMime).toInt();
    // Dropped on the lower half: the place after this section.
    const int to = *p_.reorderIndex + (e->position().y() > height() / 2.0 ? 1 : 0);
    // The callback is copied and the timer has no context object, so the move is still reported if
    // this section is destroyed before the timer fires.
    auto cb = p_.onSectionDrop;
    QTimer::singleShot(0, [cb, from, to] {
        if (cb) cb(from, to);
    });
}

// ---- compact layout -----------------------------------------------------------------

CompactModuleTile::CompactModuleTile(ModuleItem item, bool disabled, bool inQuickAccess,
                                     std::function<void()> onOpen, std::function<void()> toggleQuickAccess,
                                     QWidget* parent)
    : QWidget(parent), item_(std::move(item)), disabled_(disabled), inQa_(inQuickAccess), onOpen_(std::move(onOpen)),
      toggle_(std::move(toggleQuickAccess)) {
    setObjectName(QString::fromStdString("compactTile_" + item_.moduleCode));
    setFixedSize(80, 80);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(disabled_ ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    setToolTip(QString::fromStdString(item_.title));
}

void CompactModuleTile::go() {
    if (onOpen_) onOpen_();
}

// Uses the same tags as the menu of the large card, but has no rename or move entry.
QMenu* CompactModuleTile::buildMenu() {
    auto* menu = new QMenu(this);
    menu->setStyleSheet("QMenu::item { min-height: 48px; }");
    menu->addAction(AppTheme::icon("open_in_new", argb(item_.color), 18), "Ouvrir")->setData("open");
    menu->addAction(AppTheme::icon(inQa_ ? "star" : "star_border", hcAmber, 18),
                    inQa_ ? QString::fromUtf8("Retirer de l'accès rapide") : QString::fromUtf8("Placer à l'accès rapide"))
        ->setData("qa");
    return menu;
}

void CompactModuleTile::enterEvent(QEnterEvent*) {
    hovered_ = !disabled_;
    update();
}

void CompactModuleTile::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void CompactModuleTile::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // Same precaution as on the large card: the tile and its menu can vanish while the menu is
        // open.
        QPointer<CompactModuleTile> self(this);
        QPointer<QMenu> menu = buildMenu();
        QAction* chosen = menu->exec(e->globalPosition().toPoint());
        if (!self || !menu) return;
        const QString value = chosen ? chosen->data().toString() : QString();
        menu->deleteLater();
        // "Ouvrir" of the menu opens even a disabled tile.
        if (value == "open") go();
        if (value == "qa" && toggle_) toggle_();
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (disabled_)
        explainDisabledModule(this, item_.moduleCode);
    else
        go();
}

void CompactModuleTile::keyPressEvent(QKeyEvent* e) {
    if (isActivation(e)) return disabled_ ? explainDisabledModule(this, item_.moduleCode) : go();
    QWidget::keyPressEvent(e);
}

// Positions are written for the fixed size of 80 by 80: the icon tile covers y 8 to 38 and the
// title starts at 42 with 30 pixels for its two lines.
void CompactModuleTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(disabled_ ? 0.4 : 1.0);
    const QColor accent = argb(item_.color);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(hovered_ ? accent : QColor(0xE5, 0xE7, 0xEB), 1));
    p.setBrush(hovered_ ? argb(item_.bgColor) : QColor(Qt::white));
    p.drawRoundedRect(box, 12, 12);
    paintIconTile(p, QRectF(box.center().x() - 15, 8, 30, 30), item_.icon, accent, 18);
    p.setPen(hcDarkText);
    p.setFont(AppTheme::textFont(10, QFont::DemiBold));
    drawTwoLines(p, QRectF(4, 42, box.width() - 8, 30), QString::fromStdString(item_.title));
    if (inQa_) {
        p.setPen(hcAmber);
        p.setFont(AppTheme::iconFont(12));
        p.drawText(QRectF(box.right() - 16, 4, 12, 12), Qt::AlignCenter, AppTheme::iconText("star"));
    }
}

// The caller decides what a tile is through makeTile, which is called once per module in list
// order and gets the strip as parent. The returned widget is added to the strip's layout, so it
// must not be null.
QWidget* compactCatRow(const std::string& title, const std::string& icon, QColor color,
                       const std::vector<ModuleItem>& modules,
                       const std::function<QWidget*(const ModuleItem&, QWidget*)>& makeTile, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromStdString("compactRow_" + title));
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 6, 0, 6);
    auto* head = new QHBoxLayout;
    head->addWidget(iconTile(icon, color, 24, w));
    head->addWidget(hcLabel(QString::fromStdString(title), 13, QFont::Bold, hcDarkText, w));
    head->addWidget(hcRule(QColor(0xE5, 0xE7, 0xEB), w), 1);
    col->addLayout(head);
    auto* scroll = new QScrollArea(w);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(84);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets the strip grow to the width of the viewport. If the tiles need more, the strip keeps
    // their minimum width and the area scrolls sideways.
    scroll->setWidgetResizable(true);
    auto* strip = new QWidget(scroll);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto& m : modules) row->addWidget(makeTile(m, strip));
    // Takes up the spare width, so a few tiles stay at the left instead of spreading out.
    row->addStretch();
    // The layout is complete before the scroll area takes the strip, which then becomes its owner.
    scroll->setWidget(strip);
    col->addWidget(scroll);
    return w;
}

ModuleChip::ModuleChip(ModuleItem item, bool featured, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), featured_(featured), onOpen_(std::move(onOpen)) {
    // One module can appear as a featured chip and in the quick access row at the same time; the
    // prefix keeps the two object names apart.
    setObjectName(QString::fromStdString((featured ? "featured_" : "qaChip_") + item_.moduleCode));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The size is fixed once from the title. The members are set in the initialiser list, so
    // sizeHint already works at this point.
    if (featured_) setFixedSize(180, 76);
    else setFixedSize(sizeHint());
}

QSize ModuleChip::sizeHint() const {
    if (featured_) return {180, 76};
    const QFontMetrics fm(AppTheme::textFont(12, QFont::DemiBold));
    // The 52 pixels match what paintEvent takes away: 4 for the inset of the box, 36 up to the
    // start of the text, 4 on the right, and 8 left as slack. Changing an offset there means
    // changing this sum, because the small chip does not shorten its title.
    return {fm.horizontalAdvance(QString::fromStdString(item_.title)) + 52, 36};
}

void ModuleChip::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}
void ModuleChip::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}
void ModuleChip::mouseReleaseEvent(QMouseEvent* e) {
    // Chips have no disabled state; the caller must leave out modules that should not open.
    if (e->button() == Qt::LeftButton && onOpen_) onOpen_();
}

void ModuleChip::keyPressEvent(QKeyEvent* e) {
    // Without a callback the key is treated as unhandled and passed on, so it does not disappear
    // in the chip.
    if (isActivation(e) && onOpen_) return onOpen_();
    QWidget::keyPressEvent(e);
}

void ModuleChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = argb(item_.color);
    QRectF box = QRectF(rect()).adjusted(2, 2, -2, -3);
    if (featured_) Lumo::paintShadows(p, box, 14, hovered_ ? Lumo::shadowMedium() : Lumo::shadowSmall());
    p.setPen(QPen(hovered_ ? accent : QColor(0xE5, 0xE7, 0xEB), 1));
    p.setBrush(hovered_ ? argb(item_.bgColor) : QColor(Qt::white));
    // The small chip takes half its box height as radius, which gives fully round ends: a height
    // of 36 leaves a box of 31 and a radius of 15.5.
    p.drawRoundedRect(box, featured_ ? 14 : box.height() / 2, featured_ ? 14 : box.height() / 2);
    const QString title = QString::fromStdString(item_.title);
    if (featured_) {
        paintIconTile(p, QRectF(box.left() + 12, box.center().y() - 20, 40, 40), item_.icon, accent, 22);
        p.setPen(hovered_ ? accent : hcDarkText);
        p.setFont(AppTheme::textFont(13, QFont::Bold));
        const QRectF t(box.left() + 62, box.top() + 14, box.width() - 70, 20);
        p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter, hcElide(title, p.font(), static_cast<int>(t.width())));
        p.setPen(hcGreyText);
        p.setFont(AppTheme::textFont(11));
        const QRectF d(t.left(), t.bottom() + 2, t.width(), 18);
        p.drawText(d, Qt::AlignLeft | Qt::AlignVCenter,
                   hcElide(QString::fromStdString(item_.description), p.font(), static_cast<int>(d.width())));
    } else {
        p.setPen(accent);
        p.setFont(AppTheme::iconFont(18));
        p.drawText(QRectF(box.left() + 10, box.top(), 22, box.height()), Qt::AlignCenter, AppTheme::iconText(item_.icon));
        p.setPen(hovered_ ? accent : hcDarkText);
        p.setFont(AppTheme::textFont(12, QFont::DemiBold));
        p.drawText(QRectF(box.left() + 36, box.top(), box.width() - 40, box.height()), Qt::AlignVCenter, title);
    }
}

QWidget* sectionTitle(const QString& title, std::string_view icon, QColor color, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName("sectionTitle");
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 8, 0, 4);
    row->addWidget(iconTile(icon, color, 26, w));
    row->addWidget(hcLabel(title, 15, QFont::Bold, hcDarkText, w));
    row->addWidget(hcRule(QColor(0xE5, 0xE7, 0xEB), w), 1);
    return w;
}

// ---- figures -----------------------------------------------------------------

namespace {

// Common building block of the figure cards below. Label and value have the same object names in
// each of them, so they have to be looked up within one card and not across the page.
QWidget* labelValue(std::string_view icon, QColor color, const QString& label, const QString& value, QWidget* parent,
                    int valuePx = 16) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(iconTile(icon, color, 34, w));
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    auto* l = hcLabel(label, 11, QFont::Medium, hcGreyText, w);
    l->setObjectName("kpiLabel");
    auto* v = hcLabel(value, valuePx, QFont::Bold, hcDarkText, w);
    v->setObjectName("kpiValue");
    // An explicit minimum replaces the one a label derives from its text. A long amount can then
    // be squeezed in a narrow window, where it would otherwise force the whole row wider.
    v->setMinimumWidth(10);
    col->addWidget(l);
    col->addWidget(v);
    row->addLayout(col, 1);
    return w;
}

}  // namespace

QWidget* dashKpiCard(std::string_view icon, QColor color, const QString& label, const QString& value,
                     QWidget* parent) {
    auto* card = new HomeCard(parent);
    card->setObjectName("dashKpiCard");
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(16, 14, 16, 16);
    l->addWidget(labelValue(icon, color, label, value, card, 18));
    return card;
}

QWidget* summaryCard(const std::vector<SummaryRow>& rows, QWidget* parent) {
    auto* card = new HomeCard(parent);
    card->setObjectName("summaryCard");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 16);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rules are placed before each row except the first, so there is none at the top or bottom
        // and an empty list gives an empty card.
        if (i > 0) col->addWidget(hcRule(QColor(0xF0, 0xF0, 0xF0), card));
        col->addWidget(labelValue(rows[i].icon, rows[i].color, rows[i].label, rows[i].value, card));
    }
    col->addStretch();
    return card;
}

QWidget* kpiStrip(const std::vector<SummaryRow>& entries, QWidget* parent) {
    auto* card = new HomeCard(parent);
    card->setObjectName("kpiStrip");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 14);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) row->addWidget(hcRule(QColor(0xE5, 0xE7, 0xEB), card, true));
        // Equal stretch gives the entries the same share of the width, while the rules between
        // them keep their one pixel.
        row->addWidget(labelValue(entries[i].icon, entries[i].color, entries[i].label, entries[i].value, card), 1);
    }
    return card;
}

// Puts the figures of one section in a single card with a coloured header. moduleKpiRow shows the
// same data as separate cards and uses the same object name.
QWidget* moduleKpiStrip(const KpiSection& s, QWidget* parent) {
    auto* card = new HomeCard(parent);
    card->setObjectName(QString::fromStdString("moduleKpi_" + s.title));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 14);
    auto* head = new QHBoxLayout;
    head->addWidget(iconTile(s.icon, argb(s.color), 24, card));
    head->addWidget(hcLabel(QString::fromStdString(s.title), 13, QFont::Bold, argb(s.color), card), 1);
    col->addLayout(head);
    auto* row = new QHBoxLayout;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (i > 0) row->addWidget(hcRule(QColor(0xE5, 0xE7, 0xEB), card, true));
        const auto& it = s.items[i];
        row->addWidget(labelValue(it.icon, argb(it.color), QString::fromStdString(it.label),
                                  QString::fromStdString(it.value), card),
                       1);
    }
    col->addLayout(row);
    return card;
}

QWidget* moduleKpiRow(const KpiSection& s, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromStdString("moduleKpi_" + s.title));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(iconTile(s.icon, argb(s.color), 24, w));
    head->addWidget(hcLabel(QString::fromStdString(s.title), 13, QFont::Bold, argb(s.color), w));
    head->addWidget(hcRule(hcTint(argb(s.color), 0.3), w), 1);
    col->addLayout(head);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    for (const auto& it : s.items)
        row->addWidget(dashKpiCard(it.icon, argb(it.color), QString::fromStdString(it.label),
                                   QString::fromStdString(it.value), w),
                       1);
    // Fills up to four columns, so cards keep the same width from one section to the next: two
    // figures are followed by two empty stretches. With four or more figures nothing is added.
    for (std::size_t i = s.items.size(); i < 4; ++i) row->addStretch(1);
    col->addLayout(row);
    return w;
}

QWidget* homeCaChartCard(const std::vector<double>& values, const std::vector<std::string>& labels,
                         const QString& title, std::function<QString(double)> formatter, QWidget* parent) {
    auto* card = new HomeCard(parent);
    card->setObjectName("homeCaChartCard");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 12);
    auto* head = new QHBoxLayout;
    head->addWidget(iconTile("show_chart_rounded", QColor(AppTheme::primary), 32, card));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(hcLabel(title, 14, QFont::Bold, hcDarkText, card));
    titles->addWidget(hcLabel("6 derniers mois", 11, QFont::Normal, hcGreyText, card));
    head->addLayout(titles, 1);
    col->addLayout(head);
    // Without values the card ends here with a notice, and no chart is created. Code that looks
    // for "lineChart" must expect to find nothing.
    if (values.empty()) {
        auto* none = hcLabel(QString::fromUtf8("Aucune donnée"), 12, QFont::Normal, hcGreyText, card);
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none, 1);
        return card;
    }
    auto* chart = new LineChart({.line = QColor(AppTheme::primary), .axisFactor = 1.25, .smoothness = 0.35}, card);
    chart->setObjectName("lineChart");
    std::vector<QString> l;
    for (const auto& s : labels) l.push_back(QString::fromStdString(s));
    // An empty std::function throws when it is called, so a missing formatter is replaced by the
    // standard amount format before it reaches the chart.
    if (!formatter) formatter = [](double v) { return QString::fromStdString(AppConstants::montantFormat().format(v)); };
    chart->setData(values, l, std::move(formatter));
    col->addWidget(chart, 1);
    return card;
}

// Appends two rows to a layout that belongs to the caller; card becomes the parent of the labels.
// It shows the amounts as given and leaves the decision whether to show them to the caller.
void homeTresorerieDuJour(QVBoxLayout* col, const TresorerieDuJour& t, QWidget* card) {
    const auto ligne = [&](const char* name, const QString& libelle, double montant, QColor c) {
        auto* row = new QHBoxLayout;
        row->addWidget(hcLabel(libelle, 12, QFont::Medium, hcDarkText, card), 1);
        auto* v = hcLabel(QString::fromStdString(AppConstants::formatCurrency(montant)), 12, QFont::Bold, c, card);
        v->setObjectName(name);
        row->addWidget(v);
        col->addLayout(row);
    };
    ligne("tresorerieEntrees", QString::fromUtf8("Entrées de trésorerie"), t.entrees, QColor(0x10, 0xB9, 0x81));
    ligne("tresorerieSorties", QString::fromUtf8("Sorties de trésorerie"), t.sorties, QColor(0xEF, 0x44, 0x44));
}

// Payments come first, treasury movements second. A total of 120 gives the breakdown text, a total
// of 0 with three operations names the treasury movements, and a total of 0 without operations
// reports that there was nothing. The tests mirror the branches of paymentDonutCard, so the two
// must change together.
QString homeDonutSubtitle(double total, const std::optional<TresorerieDuJour>& t) {
    if (total != 0) return QString::fromUtf8("Répartition par moyen");
    if (t && t->operations > 0) return QString::fromUtf8("Entrées et sorties de trésorerie");
    return QStringLiteral("Aucune transaction");
}

QWidget* paymentDonutCard(const std::map<PaymentMode, double>& payments, QWidget* parent,
                          const std::optional<TresorerieDuJour>& tresorerie) {
    // True implies that the optional holds a value, which is what allows it to be dereferenced
    // further down.
    const bool treso = tresorerie && tresorerie->operations > 0;
    auto* card = new HomeCard(parent);
    card->setObjectName("paymentDonutCard");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 12);
    double total = 0;
    std::vector<std::pair<PaymentMode, double>> entries;
    for (const auto& [t, v] : payments) {
        total += v;
        entries.emplace_back(t, v);
    }
    // Largest amount first. Equal amounts keep the order of the map's keys, so the legend does not
    // jump about between two refreshes.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    col->addWidget(hcLabel("Paiements du jour", 14, QFont::Bold, hcDarkText, card));
    auto* sub = hcLabel(homeDonutSubtitle(total, tresorerie), 11, QFont::Normal, hcGreyText, card);
    sub->setObjectName("donutSubtitle");
    col->addWidget(sub);
    // With no payments but some treasury movements, the two treasury rows take the place of the
    // donut, centred between two stretches.
    if (total == 0 && treso) {
        col->addStretch(1);
        homeTresorerieDuJour(col, *tresorerie, card);
        col->addStretch(1);
        return card;
    }
    // From here on the total is not zero, which the percentages in the legend rely on because they
    // divide by it.
    if (total == 0) {
        auto* dash = hcLabel(QString::fromUtf8("—"), 32, QFont::Bold, QColor(0xD1, 0xD5, 0xDB), card);
        dash->setAlignment(Qt::AlignCenter);
        col->addWidget(dash, 1);
        return card;
    }
    // Builds one side of the legend for the entries from "from" up to, but not including, "to". On
    // the left side the text is right aligned with the dot after the name, on the right side it is
    // mirrored, so the dots face the pie. An amount of 75 out of 120 is shown as 62.5 percent.
    auto legend = [&](std::size_t from, std::size_t to, bool right) {
        auto* w = new QWidget(card);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addStretch();
        for (std::size_t i = from; i < to; ++i) {
            const QColor c = argb(homePaymentColor(entries[i].first));
            const QString dot = QString::fromUtf8("●");
            const QString name = QString::fromStdString(paymentLabel(entries[i].first));
            auto* n = hcLabel(right ? name + " " + dot : dot + " " + name, 11, QFont::DemiBold, c, w);
            n->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
            auto* pct = hcLabel(QString::fromStdString(MontantFormat{.decimals = 1}.format(entries[i].second / total * 100)) + "%", 11, QFont::Normal,
                                  c, w);
            pct->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
            l->addWidget(n);
            l->addWidget(pct);
        }
        l->addStretch();
        return w;
    };
    // Rounded up, so the left side gets the extra entry: three payment modes are split into two
    // and one. A single mode leaves the right side empty, but that column still exists and keeps
    // the pie in the middle.
    const std::size_t half = (entries.size() + 1) / 2;
    auto* row = new QHBoxLayout;
    row->addWidget(legend(0, half, true), 1);
    auto* pie = new PieChart(0, true, card);
    pie->setObjectName("paymentPie");
    pie->setFixedSize(130, 130);
    std::vector<PieChart::Entry> e;
    // Uses the same sorted list and the same colour function as the legend, so slices and legend
    // entries match in order and colour.
    for (const auto& [t, v] : entries)
        e.push_back({QString::fromStdString(paymentLabel(t)), v, argb(homePaymentColor(t))});
    pie->setEntries(std::move(e));
    row->addWidget(pie);
    row->addWidget(legend(half, entries.size(), false), 1);
    col->addLayout(row, 1);
    // When there are payments as well, the treasury rows go below the donut instead of replacing
    // it.
    if (treso) homeTresorerieDuJour(col, *tresorerie, card);
    return card;
}

}  // namespace tavrin::home
