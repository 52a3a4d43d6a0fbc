#include "core/widgets/screen_bar_parts.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "core/theme/app_theme.h"

namespace tavrin {

QHBoxLayout* addColouredBand(QVBoxLayout* root, const char* objectName, QColor colour, QMargins margins) {
    auto* band = new QWidget;
    band->setObjectName(objectName);
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QString("#%1 { background: %2; } #%1 QLabel { color: white; }")
                            .arg(QString::fromLatin1(objectName), colour.name()));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(margins);
    root->addWidget(band);
    return row;
}

QPushButton* bandIconButton(const QString& objectName, std::string_view icon, QColor colour, const QString& toolTip,
                            int iconPx) {
    auto* b = new QPushButton;
    b->setObjectName(objectName);
    b->setIcon(AppTheme::icon(icon, colour, iconPx));
    b->setFlat(true);
    b->setStyleSheet("QPushButton { background: transparent; border: none; }");
    if (!toolTip.isEmpty()) b->setToolTip(toolTip);
    return b;
}

QWidget* pageBackgroundBody(const char* objectName, QMargins margins, int spacing, QVBoxLayout** column) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    page->setStyleSheet(QString("#%1 { background: %2; }")
                            .arg(QString::fromLatin1(objectName), QColor(AppTheme::pageBackground).name()));
    *column = new QVBoxLayout(page);
    (*column)->setContentsMargins(margins);
    (*column)->setSpacing(spacing);
    return page;
}

QWidget* loadingPage(bool stretched) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* bar = new QProgressBar;
    bar->setObjectName("loadingIndicator");
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    if (stretched) v->addStretch();
    v->addWidget(bar, 0, Qt::AlignCenter);
    if (stretched) v->addStretch();
    return page;
}

}  // namespace tavrin
