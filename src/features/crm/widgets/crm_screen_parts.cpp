#include "features/crm/widgets/crm_dialog_parts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/theme/app_theme.h"

namespace tavrin::crm {

QLayout* crmDialogHeader(QDialog* dialog, const char* icon, const char* tint, const char* color, const QString& title,
                         const char* closeName) {
    auto* h = new QHBoxLayout;
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(22));
    i->setFixedSize(40, 40);
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;").arg(tint, color));
    h->addWidget(i);
    auto* t = new QLabel(title);
    t->setStyleSheet("font-size: 18px; font-weight: 700;");
    h->addWidget(t, 1);
    auto* fermer = new QPushButton(AppTheme::iconText("close"));
    fermer->setObjectName(closeName);
    fermer->setFont(AppTheme::iconFont(20));
    fermer->setFlat(true);
    QObject::connect(fermer, &QPushButton::clicked, dialog, &QDialog::reject);
    h->addWidget(fermer);
    return h;
}

}  // namespace tavrin::crm
