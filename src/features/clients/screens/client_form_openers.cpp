/*
 * Creates the client screens and dialogs for their callers, gives them their services and decides
 * where they appear. Pages go through cfoShowPage(), which looks up the parent chain for a page
 * stack and falls back to a separate window. Results travel back through the signals of the opened
 * form or dialog; execClientForm() alone waits for them, in a local event loop.
 */
#include "features/clients/screens/client_form_openers.h"

#include <QEventLoop>
#include <QPointer>

#include "core/widgets/page_stack.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/clients/screens/compte_client_screen.h"
#include "features/clients/screens/depot_solde_dialog.h"

namespace tavrin::clients {

namespace {

const ClientScreensServices* cfoServicesForTests = nullptr;

ClientScreensServices cfoServices() { return cfoServicesForTests ? *cfoServicesForTests : ClientScreensServices{}; }

PageStack* cfoStackOf(QWidget* w) {
    // Starts at the widget itself, so a page stack passed as the parent is found, and the nearest
    // of nested stacks wins.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

// On the page stack when there is one, else as a window of its own.
void cfoShowPage(QWidget* parent, QWidget* page) {
    if (PageStack* stack = cfoStackOf(parent)) {
        stack->push(page);
        return;
    }
    page->setParent(parent, Qt::Window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(1100, 760);
    page->show();
}

}  // namespace

// Only the pointer is kept: the services must live until this is called again with another value
// or null.
void setClientOpenersServicesForTests(const ClientScreensServices* services) { cfoServicesForTests = services; }

void openClientForm(QWidget* parent, std::optional<Client> client, std::function<void(const Client&)> onSaved) {
    auto* form = new ClientFormScreen(std::move(client), cfoServices());
    if (onSaved) QObject::connect(form, &ClientFormScreen::saved, form, [onSaved](const Client& c) { onSaved(c); });
    cfoShowPage(parent, form);
}

std::optional<Client> execClientForm(QWidget* parent, std::optional<Client> client) {
    auto* form = new ClientFormScreen(std::move(client), cfoServices());
    std::optional<Client> result;
    QEventLoop loop;
    // The loop is the context object, so this connection ends with it and cannot write to the
    // local result after the return.
    QObject::connect(form, &ClientFormScreen::saved, &loop, [&result](const Client& c) { result = c; });
    // Queued, so the form finishes closing before the loop ends, and a quit posted before exec()
    // still takes effect.
    QObject::connect(form, &ClientFormScreen::closed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Ends the wait if the form is destroyed without having announced its closing; the result is
    // then empty.
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    cfoShowPage(parent, form);
    loop.exec();
    return result;
}

void openCompteClient(QWidget* parent, const Client& client) {
    cfoShowPage(parent, new CompteClientScreen(client, cfoServices()));
}

void openDepotSolde(QWidget* parent, const Client& client, std::function<void()> onDeposited) {
    auto* d = new DepotSoldeDialog(client, cfoServices(), parent);
    if (onDeposited) QObject::connect(d, &QDialog::accepted, d, [onDeposited] { onDeposited(); });
    if (PageStack* stack = cfoStackOf(parent)) {
        stack->openDialog(d);  // the stack deletes it once finished
        return;
    }
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

}  // namespace tavrin::clients
