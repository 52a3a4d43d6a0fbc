/*
 * Asks how prospects are to be added, then opens the dialog that does it. A click on a card
 * records its choice and accepts the choice dialog; run() reads that choice, lets the choice
 * dialog go, and executes the manual form or the workbook import over the same service and parent.
 * Its answer is that of the second dialog, so a cancel at either step gives false.
 */
#include "features/crm/widgets/add_prospect_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/crm/widgets/crm_screen_parts.h"
#include "features/crm/widgets/add_prospect_form.h"
#include "features/crm/widgets/import_prospects_excel.h"

namespace tavrin::crm {

AddProspectDialog::AddProspectDialog(ProspectService& service, QWidget* parent) : QDialog(parent), service_(service) {
    setObjectName("addProspectDialog");
    setWindowTitle(QStringLiteral("Nouveau Prospect"));
    setFixedWidth(500);
    // Limited by object name so that the white background does not spread to the cards and labels
    // inside. The name here must match the one set above.
    setStyleSheet("QDialog#addProspectDialog { background: white; }");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 24);
    v->addLayout(crmDialogHeader(this, "person_add", "#DBEAFE", "#3B82F6", QStringLiteral("Nouveau Prospect"),
                                 "addProspectClose"));
    auto* texte = new QLabel(QStringLiteral("Choisissez une méthode pour ajouter des prospects"));
    texte->setStyleSheet("color: #6B7280; margin: 8px 0;");
    v->addWidget(texte);
    v->addWidget(optionCard("optionManual", "edit", "#3B82F6", QStringLiteral("Créer manuellement"),
                            QStringLiteral("Remplir un formulaire pour ajouter un nouveau prospect"), Choix::manuel));
    v->addWidget(optionCard("optionImport", "upload_file", "#10B981", QStringLiteral("Importer depuis Excel"),
                            QStringLiteral("Importer plusieurs prospects à partir d'un fichier Excel"), Choix::import));
}

// Builds a card as a button without text that holds its own layout, so that icon, title,
// description and chevron make a single target with keyboard focus.
QWidget* AddProspectDialog::optionCard(const char* name, const char* icon, const QString& color, const QString& title,
                                       const QString& description, Choix choix) {
    auto* carte = new QPushButton;
    carte->setObjectName(name);
    carte->setCursor(Qt::PointingHandCursor);
    // A button takes its size hint from its own text and icon, not from a layout placed in it.
    // Without this minimum the card would be too low for its two lines.
    carte->setMinimumHeight(76);
    carte->setStyleSheet("QPushButton { background: #F9FAFB; border: 1px solid #EEF0F3; border-radius: 12px; text-align: left; }"
                         "QPushButton:hover { background: #F3F4F6; }");
    auto* h = new QHBoxLayout(carte);
    h->setContentsMargins(14, 10, 14, 10);
    const QColor c(color);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(22));
    i->setFixedSize(44, 44);
    i->setAlignment(Qt::AlignCenter);
    // The icon's background is its own colour at an alpha of 36 out of 255. HexArgb puts the alpha
    // first, as Qt style sheets read it: #3B82F6 becomes #243b82f6.
    i->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;")
                         .arg(QColor(c.red(), c.green(), c.blue(), 36).name(QColor::HexArgb), c.name()));
    h->addWidget(i);
    auto* v = new QVBoxLayout;
    auto* t = new QLabel(title);
    t->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 15px; background: transparent;").arg(color));
    v->addWidget(t);
    auto* d = new QLabel(description);
    d->setWordWrap(true);
    d->setStyleSheet("color: #6B7280; background: transparent;");
    v->addWidget(d);
    h->addLayout(v, 1);
    auto* chevron = new QLabel(AppTheme::iconText("chevron_right"));
    chevron->setFont(AppTheme::iconFont(22));
    chevron->setStyleSheet("color: #9CA3AF; background: transparent;");
    h->addWidget(chevron);
    // The labels cover most of the card; mouse events pass through them to the button below.
    for (QLabel* l : {i, t, d, chevron}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The choice is set before accept(), which ends exec(), since run() reads it right after.
    // Closing the dialog otherwise leaves it at aucun.
    connect(carte, &QPushButton::clicked, this, [this, choix] {
        choix_ = choix;
        accept();
    });
    return carte;
}

bool AddProspectDialog::run(QWidget* parent, ProspectService& service) {
    Choix choix = Choix::aucun;
    {
        // The inner block destroys the choice dialog before the next one opens, so the choice is
        // copied out first.
        AddProspectDialog d(service, parent);
        if (d.exec() != QDialog::Accepted) return false;
        choix = d.choix();
    }
    if (choix == Choix::manuel) {
        AddProspectForm form(service, parent);
        return form.exec() == QDialog::Accepted;
    }
    if (choix == Choix::import) {
        ImportProspectsExcel import(service, parent);
        return import.exec() == QDialog::Accepted;
    }
    return false;
}

}  // namespace tavrin::crm
