/*
 * Hands a ResponsiveBuilder one factory per shell and answers questions about the shown shell from
 * that builder.
 */
#include "features/home/widgets/responsive_erp_layout.h"

#include <QVBoxLayout>

#include "core/responsive/responsive_builder.h"
#include "features/home/widgets/erp_layout.h"
#include "features/home/widgets/erp_shell_mobile.h"

namespace tavrin::home {

ResponsiveErpLayout::ResponsiveErpLayout(std::function<void()> backToLogin, QWidget* parent, ShellOptions options)
    : QWidget(parent) {
    setObjectName(QStringLiteral("responsiveErpLayout"));
    // Must come before the factories below, which copy the options as they stand at that point.
    options.backToLogin = std::move(backToLogin);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Captured by value because a factory can run long after this constructor has returned.
    builder_ = new ResponsiveBuilder([options] { return static_cast<QWidget*>(new ErpShell(options)); },
                                     [options] { return static_cast<QWidget*>(new ErpShellMobile(options)); }, this);
    layout->addWidget(builder_);
}

QWidget* ResponsiveErpLayout::shell() const { return builder_->content(); }

bool ResponsiveErpLayout::showsDesktop() const { return builder_->showsDesktop(); }

}  // namespace tavrin::home
