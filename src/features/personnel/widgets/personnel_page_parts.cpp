/*
 * Builds the pieces the staff screens and their dialogs share, and runs their writes off the main
 * thread. The builders return bare widgets or layouts for the caller to place, named so that they
 * can be found later. The dialog helpers each append to the column that personnelDialogHead
 * creates, so the order of calls is the order on screen. Writes go through BusyPress, whose job
 * returns a closure that then does the interface work; a throwing write leads to the failure
 * callback instead.
 */
#include "features/personnel/widgets/personnel_page_parts.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

#include "core/services/lan_operations.h"
#include "core/widgets/form_applied_otherwise.h"
#include "core/widgets/screen_load.h"
#include "core/theme/app_theme.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {

QWidget* personnelLoadingPage(const QString& objectName) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QProgressBar;
    bar->setObjectName(objectName);
    // An empty range puts the bar in its busy state, moving without a percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    layout->addWidget(bar, 0, Qt::AlignCenter);
    return page;
}

QHBoxLayout* personnelAppBar(QWidget* page, const char* pageName, const char* barName, const QString& barCss, QMargins margins,
                             QVBoxLayout** root) {
    const QString name = QString::fromLatin1(pageName);
    page->setObjectName(name);
    // Without this attribute a plain QWidget may not paint the background its style sheet gives
    // it.
    page->setAttribute(Qt::WA_StyledBackground);
    // The selector by name keeps the background on the page itself; an unqualified rule would
    // spread to its children.
    page->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(name, personnelCss(palette::fond)));
    auto* racine = new QVBoxLayout(page);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new QFrame;
    barre->setObjectName(QString::fromLatin1(barName));
    QString css = QStringLiteral("QFrame#%1 { background: %2; } QLabel { color: white; }")
                      .arg(QString::fromLatin1(barName), personnelCss(palette::accent));
    // Appended last, so that at equal specificity the caller's rules win over the two above.
    if (!barCss.isEmpty()) css += QLatin1Char(' ') + barCss;
    barre->setStyleSheet(css);
    auto* bh = new QHBoxLayout(barre);
    bh->setContentsMargins(margins);
    racine->addWidget(barre);
    // A caller that passes null does without the root column.
    if (root) *root = racine;
    return bh;
}

QToolButton* personnelRefreshAction(QWidget* context, std::function<void()> onClick) {
    auto* rafraichir = new QToolButton;
    rafraichir->setObjectName(QStringLiteral("refreshAction"));
    rafraichir->setIcon(AppTheme::icon("refresh", Qt::white, 20));
    rafraichir->setToolTip(QStringLiteral("Rafraîchir"));
    // With context as the receiver, the connection ends when that widget is destroyed, so onClick
    // may use it. onClick is called untested and must not be empty.
    QObject::connect(rafraichir, &QToolButton::clicked, context, [onClick = std::move(onClick)] { onClick(); });
    return rafraichir;
}

// The returned row belongs to no widget yet: the caller must add it to a layout, which also gives
// the avatar and labels their parent.
QHBoxLayout* personnelCardHead(const std::optional<Personnel>& member, const QString& prefix) {
    auto* tete = new QHBoxLayout;
    auto* avatar = new PersonnelAvatar(member, {.size = 24});
    avatar->setFixedSize(48, 48);
    tete->addWidget(avatar);
    auto* noms = new QVBoxLayout;
    noms->setSpacing(0);
    auto* nom = new QLabel(member ? QString::fromStdString(member->fullName()) : QStringLiteral("Employé inconnu"));
    nom->setObjectName(prefix + QStringLiteral("Name"));
    nom->setStyleSheet(QStringLiteral("font-weight: 700;"));
    noms->addWidget(nom);
    // Created even without a member, with an empty text, so the label can be found in both cases.
    auto* poste = new QLabel(member ? QString::fromStdString(member->poste) : QString());
    poste->setObjectName(prefix + QStringLiteral("Poste"));
    poste->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(personnelCss(palette::gris)));
    noms->addWidget(poste);
    tete->addLayout(noms, 1);
    return tete;
}

namespace {
// Marks the "none" line in the item data, so no real record may carry the id -1.
constexpr qlonglong kPersDlgAucun = -1;

// Stores and looks up ids through the same variant type, so that findData compares like with like.
QVariant persDlgValue(std::optional<std::int64_t> id) { return QVariant::fromValue<qlonglong>(id ? *id : kPersDlgAucun); }
}  // namespace

QVBoxLayout* personnelDialogHead(QDialog* dialog, const char* objectName, const QString& title, QSize size) {
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    dialog->resize(size);
    auto* v = new QVBoxLayout(dialog);
    auto* titre = new QLabel(dialog->windowTitle());
    titre->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Title"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    v->addWidget(titre);
    return v;
}

QLineEdit* personnelDialogLine(QVBoxLayout* v, const QString& caption, const char* objectName) {
    v->addWidget(new QLabel(caption));
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(objectName));
    v->addWidget(e);
    return e;
}

QPlainTextEdit* personnelDialogText(QVBoxLayout* v, const QString& caption, const char* objectName) {
    v->addWidget(new QLabel(caption));
    auto* t = new QPlainTextEdit;
    t->setObjectName(QString::fromLatin1(objectName));
    // Two lines of text plus 16 px: with a line spacing of 17 px the field is 50 px high.
    t->setFixedHeight(t->fontMetrics().lineSpacing() * 2 + 16);
    v->addWidget(t);
    return t;
}

// The connection keeps the chosen pointer for as long as the box lives, so it must point to
// something that lasts as long, such as a member of the dialog.
QComboBox* personnelDialogIdChoice(QVBoxLayout* v, const QString& caption, const char* objectName, const QString& noneLabel,
                                   const std::vector<std::pair<std::int64_t, QString>>& items,
                                   std::optional<std::int64_t>* chosen) {
    v->addWidget(new QLabel(caption));
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->addItem(noneLabel, persDlgValue(std::nullopt));
    for (const auto& [id, name] : items) box->addItem(name, persDlgValue(id));
    // activated fires on the user's picks and not on setCurrentIndex, so filling the box or
    // selecting from code leaves *chosen alone.
    QObject::connect(box, &QComboBox::activated, box, [box, chosen](int i) {
        // not typed: a list item's own id
        const qlonglong id = box->itemData(i).toLongLong();
        *chosen = id == kPersDlgAucun ? std::nullopt : std::optional<std::int64_t>(id);
    });
    v->addWidget(box);
    return box;
}

void personnelDialogSelectId(QComboBox* box, std::optional<std::int64_t> id) {
    // findData gives -1 for an id not in the list, and index -1 clears the selection. The caller's
    // stored id is not changed by this.
    box->setCurrentIndex(box->findData(persDlgValue(id)));
}

void personnelDialogSave(QDialog* dialog, QLabel* error, std::function<void()> write) {
    // The write may cross the LAN: it runs on the dialog's worker, the
    // dialog closing or showing the refusal once it is done.
    QPointer<QDialog> moi(dialog);
    // Both widgets may be destroyed before the write ends, so the closures hold guarded pointers
    // and do nothing once these are null.
    QPointer<QLabel> erreur(error);
    BusyPress::of(dialog)->run(
        [write = std::move(write), moi]() -> std::function<void()> {
            try {
                write();
            } catch (const LanOperationAppliedOtherwise& e) {
                // The reason is copied into a QString now, because the text behind what() dies
                // with the exception, before the closure runs.
                return [moi, raison = QString::fromUtf8(e.what())] {
                    if (moi) closeFormAppliedOtherwise(moi, raison);
                };
            }
            return [moi] {
                if (moi) moi->accept();
            };
        },
        [erreur](const QString& e) {
            if (!erreur) return;
            erreur->setText(QStringLiteral("Erreur: ") + e);
            erreur->show();
        });
}

// A staff page's write confirmed in its dialog, run on the page's worker.
void personnelRunWrite(QWidget* page, std::function<void()> write, std::function<void()> done,
                       std::function<void(const QString&)> failed) {
    BusyPress::of(page)->run(
        [write = std::move(write), done = std::move(done)]() -> std::function<void()> {
            write();
            // done is returned and not called, so it runs on the main thread, where it may touch
            // widgets. If write throws, this line is not reached and failed runs instead.
            return done;
        },
        std::move(failed));
}

}  // namespace tavrin::personnel
