#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/client.h"
#include "features/tpe/services/tpe_service.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace tavrin {
class LumoTextField;
}

namespace tavrin::tpe {

class TpePollingService;

// The two payment modes side by side (one under the other below 400 px).
class TpePaymentModeSelector : public QWidget {
    Q_OBJECT
public:
    TpePaymentModeSelector(std::string mode, std::function<void(const std::string&)> onChanged,
                           QWidget* parent = nullptr);
    void setMode(const std::string& mode);
    const std::string& mode() const { return mode_; }
    QPushButton* bouton(const std::string& mode) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyLook();
    std::string mode_;
    std::function<void(const std::string&)> onChanged_;
    QPushButton* momo_;
    QPushButton* cb_;
    bool vertical_ = false;
};

// The optional client of a request: a search with suggestions, or the
// chosen client's box with a clear button.
class TpeClientSearchField : public QWidget {
    Q_OBJECT
public:
    TpeClientSearchField(std::function<void(const std::optional<clients::Client>&)> onSelect,
                         std::function<void()> onCreate, QWidget* parent = nullptr);
    void setClients(std::vector<clients::Client> clients);
    void setSelected(std::optional<clients::Client> client);

    // The clients offered for a query: the first six for none, else every
    // client whose name, effective phone or code contains it (any case).
    static std::vector<clients::Client> _suggestions(const std::vector<clients::Client>& clients,
                                                     const QString& query);
    QLineEdit* entry() const { return entry_; }
    QListWidget* list() const { return list_; }
    QPushButton* clearButton() const { return clear_; }
    // By value: the caller's client may live in the list this rebuilds.
    void _select(clients::Client c);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refreshList();
    std::vector<clients::Client> clients_;
    std::vector<clients::Client> shown_;
    std::optional<clients::Client> selected_;
    std::function<void(const std::optional<clients::Client>&)> onSelect_;
    std::function<void()> onCreate_;
    QWidget* selectedBox_;
    QLabel* selectedName_;
    QLabel* selectedPhone_;
    QPushButton* clear_;
    QLineEdit* entry_;
    QListWidget* list_;
    QTimer* closeTimer_;
};

// "Initier un paiement": asks the payment service to collect an amount.
class TpeCreateTransactionDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        TpeService service{};
        std::vector<clients::Client> clients{};
        std::function<void()> reload{};
        std::function<void(const clients::Client&)> onClientCreated{};
        std::function<std::string()> merchantName{};  // none: the company name of the general settings
        TpePollingService* poller = nullptr;          // none: the process-wide one
        // Opens the client form for a new client and calls back with the
        // stored one; none: the clients module's form.
        std::function<void(QWidget*, std::function<void(const clients::Client&)>)> openClientForm{};
    };
    explicit TpeCreateTransactionDialog(Options options, QWidget* parent = nullptr);

    // The list the search offers: the dialog's own once it created a client.
    const std::vector<clients::Client>& _clients() const;
    void setScreenClients(std::vector<clients::Client> clients);
    void _submit();
    bool sending() const { return sending_; }
    std::optional<QString> errorText() const { return error_; }
    const std::string& mode() const { return mode_; }
    const std::optional<clients::Client>& selectedClient() const { return selected_; }

    // Field checks, for tests and the form: empty when valid.
    static QString checkCompte(const QString& text);
    static QString checkMontant(const QString& text);
    static QString checkDocument(const QString& text);

    LumoTextField* compteField() const { return compte_; }
    LumoTextField* montantField() const { return montant_; }
    LumoTextField* documentField() const { return document_; }
    LumoTextField* objetField() const { return objet_; }
    TpePaymentModeSelector* modeSelector() const { return modes_; }
    TpeClientSearchField* clientField() const { return clientField_; }
    QPushButton* envoyer() const { return envoyer_; }

private:
    void onSelect(const std::optional<clients::Client>& c);
    void onCreate();
    void refresh();

    Options options_;
    std::string mode_ = kModeMomo;
    bool sending_ = false;
    bool checked_ = false;
    std::optional<QString> error_;
    std::optional<clients::Client> selected_;
    std::vector<clients::Client> own_;
    QLabel* banner_;
    TpePaymentModeSelector* modes_;
    TpeClientSearchField* clientField_;
    LumoTextField* compte_;
    LumoTextField* montant_;
    LumoTextField* document_;
    LumoTextField* objet_;
    QPushButton* envoyer_;
    QLabel* spinner_;
};

}  // namespace tavrin::tpe
