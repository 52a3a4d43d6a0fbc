#include "features/personnel/widgets/personnel_loading_page.h"

#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace tavrin::personnel {

QWidget* personnelLoadingPage(const QString& objectName) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QProgressBar;
    bar->setObjectName(objectName);
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    layout->addWidget(bar, 0, Qt::AlignCenter);
    return page;
}

}  // namespace tavrin::personnel
