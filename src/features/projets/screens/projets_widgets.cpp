#include "features/projets/screens/projets_widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/stocks/widgets/stock_date_picker.h"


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

QString projetsDayText(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QStringLiteral("%1/%2/%3").arg(l.day(), 2, 10, QLatin1Char('0')).arg(l.month(), 2, 10, QLatin1Char('0')).arg(l.year());
}

const char* projetsFieldStyle() {
    return "border: 1px solid #C4C7CC; border-radius: 8px; padding: 6px 10px; background: white; min-height: 22px;";
}

QLabel* projetsSection(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: #6B7280; font-size: 12px; font-weight: 700; margin-top: 8px;");
    return l;
}

std::optional<DateTime> projetsPickDate(QWidget* parent, const char* objectName, const QString& title,
                                        const std::optional<DateTime>& current) {
    const DateTime l = current ? current->toLocal() : DateTime::now();
    const auto picked = stocks::pickStockDate(parent, objectName, title, QDate(l.year(), l.month(), l.day()), QDate(2020, 1, 1),
                                              QDate(2100, 1, 1));
    if (!picked) return std::nullopt;
    return DateTime::local(picked->year(), picked->month(), picked->day());
}

}  // namespace tavrin::projets
