/*
 * Looks for a lead page's PageStack by climbing its Qt parents, so that a page can be pushed or
 * popped without holding a pointer to the stack; without a stack, the page is shown and closed by
 * itself.
 */
#include "features/crm/leads/screens/lead_screen_support.h"

#include "core/widgets/page_stack.h"

namespace tavrin::crm {

PageStack* leadPageStackOf(QWidget* page) {
    for (QWidget* p = page ? page->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

void leadOpenPage(QWidget* from, QWidget* page) {
    PageStack* stack = nullptr;
    for (QWidget* p = from; p && !stack; p = p->parentWidget()) stack = qobject_cast<PageStack*>(p);
    // `from` may sit beside the stack instead of inside it, so the whole window is searched next.
    if (!stack && from) stack = from->window()->findChild<PageStack*>();
    if (stack) {
        stack->push(page);
        return;
    }
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (from) page->resize(from->window()->size());
    page->show();
}

void leadClosePage(QWidget* page) {
    if (PageStack* stack = leadPageStackOf(page)) {
        // A covered page, or the only one left, stays: nothing is popped and close() isn't called.
        if (stack->top() == page && stack->depth() > 1) stack->pop();
        return;
    }
    page->close();
}

}  // namespace tavrin::crm
