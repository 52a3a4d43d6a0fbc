#include "features/projets/screens/projets_widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>


namespace tavrin::projets {

QDialog* projetsConfirmDelete(QWidget* parent, const QString& title, const QString& text, std::function<void()> onYes) {
    auto* d = new QDialog(parent);
    d->setObjectName("projetsConfirmDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(title);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(title);
    t->setObjectName("confirmTitle");
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    auto* body = new QLabel(text);
    body->setObjectName("confirmText");
    body->setWordWrap(true);
    v->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName("annuler");
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    row->addWidget(cancel);
    auto* ok = new QPushButton(QStringLiteral("Supprimer"));
    ok->setObjectName("confirmerSuppression");
    ok->setStyleSheet("QPushButton { background: #C42B1C; color: white; border: none; border-radius: 6px; padding: 6px 14px; }");
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    row->addWidget(ok);
    v->addLayout(row);
    QObject::connect(d, &QDialog::accepted, d, [onYes = std::move(onYes)] {
        if (onYes) onYes();
    });
    d->open();
    return d;
}

QIcon projetsDisc(QColor colour, int px) {
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(0, 0, px, px);
    return QIcon(pm);
}

}  // namespace tavrin::projets
