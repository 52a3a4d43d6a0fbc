/*
 * Builds the shared pieces from which the client tabs are assembled: a titled card, a label and
 * value row, and an icon with its text. Each function returns a widget without a parent whose
 * inner parts belong to it, so the caller takes ownership, usually by adding it to a layout. No
 * state is kept between calls. The object names set here serve the style sheets and let tests find
 * the parts.
 */
#include "features/clients/screens/client_detail_sections.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"

namespace tavrin::clients {

namespace {
constexpr QRgb cdsAccent = 0xFF006699;
}

QWidget* clientDetailBuildSection(const QList<QWidget*>& children, const char* icon, const QString& title,
                                  const QList<QWidget*>& actionButtons, DeviceType device) {
    auto* card = new QFrame;
    card->setObjectName("section");
    // The selector names the card itself because QLabel derives from QFrame: a bare QFrame rule
    // would draw the same border around the labels inside.
    card->setStyleSheet("QFrame#section { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }");
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 20));
    card->setGraphicsEffect(shadow);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    const QColor accent = QColor::fromRgba(cdsAccent);
    auto* tile = new QLabel(AppTheme::iconText(icon), card);
    tile->setFont(AppTheme::iconFont(18));
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    // The tile is the accent colour at alpha 26 of 255, about 10 %, with the icon in the full
    // colour: rgba(0,102,153,26) under #006699.
    tile->setStyleSheet(QString("background: rgba(%1,%2,%3,26); color: %4; border-radius: 8px; border: none;")
                            .arg(accent.red())
                            .arg(accent.green())
                            .arg(accent.blue())
                            .arg(accent.name()));
    header->addWidget(tile);
    auto* titre = new QLabel(title, card);
    titre->setObjectName("sectionTitre");
    titre->setFont(AppTheme::textFont(15, QFont::Bold));
    titre->setStyleSheet("border: none;");
    header->addWidget(titre, 1);

    QHBoxLayout* actions = nullptr;
    // The layout has no owner yet; exactly one of the two branches below adopts it, and the
    // buttons get their parent at that point. Without buttons it stays null and neither branch
    // runs.
    if (!actionButtons.isEmpty()) {
        actions = new QHBoxLayout;
        actions->setSpacing(8);
        for (auto* b : actionButtons) actions->addWidget(b);
    }
    const bool phone = device == DeviceType::mobile;
    if (actions && !phone) header->addLayout(actions);
    v->addLayout(header);
    if (actions && phone) {
        auto* row = new QWidget(card);
        row->setObjectName("sectionActions");
        row->setLayout(actions);
        // The stretch after the last button keeps the row packed to the left.
        actions->addStretch(1);
        v->addWidget(row);
    }
    auto* rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet("color: #EBEBEB;");
    v->addWidget(rule);
    // Adding a child to the layout makes the card its parent, so the caller must not delete it
    // afterwards.
    for (auto* c : children) v->addWidget(c);
    return card;
}

QWidget* clientDetailBuildStatRow(const QString& label, const QString& value) {
    auto* row = new QWidget;
    row->setObjectName("statRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* l = new QLabel(label, row);
    l->setObjectName("statLabel");
    l->setFont(AppTheme::textFont(13));
    l->setStyleSheet("color: #8A8A8A; border: none;");
    h->addWidget(l);
    // The stretch absorbs the spare width and pushes the value to the right edge.
    h->addStretch(1);
    auto* val = new QLabel(value, row);
    val->setObjectName("statValeur");
    val->setFont(AppTheme::textFont(14, QFont::DemiBold));
    val->setStyleSheet("color: #1F1F1F; border: none;");
    val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(val);
    return row;
}

QWidget* clientDetailIconText(const char* icon, const QString& text, const QString& name, const QColor& color, bool stacked,
                              int iconPx) {
    auto* w = new QWidget;
    // The container's name is derived from the label's: "tel" gives "telBloc", so the two can be
    // found separately.
    w->setObjectName(name + "Bloc");
    // The cast gives both branches a common type; the two layout pointers do not convert to each
    // other.
    QBoxLayout* box = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(w)) : new QHBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(stacked ? 6 : 4);
    auto* i = new QLabel(AppTheme::iconText(icon), w);
    i->setObjectName("icone");
    i->setFont(AppTheme::iconFont(iconPx));
    i->setStyleSheet(QString("color: %1; background: transparent; border: none;").arg(color.name()));
    auto* t = new QLabel(text, w);
    t->setObjectName(name);
    t->setStyleSheet(QString("color: %1; background: transparent; border: none;").arg(color.name()));
    if (stacked) {
        // Equal stretches above and below keep the icon and text centred in a taller cell.
        box->addStretch(1);
        box->addWidget(i, 0, Qt::AlignHCenter);
        box->addWidget(t, 0, Qt::AlignHCenter);
        box->addStretch(1);
    } else {
        box->addWidget(i);
        box->addWidget(t, 1);
    }
    return w;
}

}  // namespace tavrin::clients
