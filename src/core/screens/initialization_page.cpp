#include "core/screens/initialization_page.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

InitializationPage::InitializationPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("initializationPage"));
    setWindowTitle(QStringLiteral("Tavrin ERP"));
    setAutoFillBackground(true);

    title_ = new QLabel(QStringLiteral("Tavrin ERP"), this);
    title_->setObjectName(QStringLiteral("initializationTitle"));
    title_->setAlignment(Qt::AlignCenter);
    QFont font = title_->font();
    font.setPointSize(28);
    font.setBold(true);
    title_->setFont(font);

    step_ = new QLabel(this);
    step_->setObjectName(QStringLiteral("initializationStep"));
    step_->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title_);
    layout->addSpacing(16);
    layout->addWidget(step_);
    layout->addStretch(1);
}

void InitializationPage::setStepText(const QString& text) { step_->setText(text); }

QString InitializationPage::stepText() const { return step_->text(); }

}  // namespace tavrin
