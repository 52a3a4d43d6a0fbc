#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/subscription.h"
#include "platform/value_notifier.h"

class QLabel;
class QPushButton;

namespace tavrin {
class DadudService;
enum class MongoSyncStatus;
}  // namespace tavrin

namespace tavrin::home {

class ErpAvatar;

// The two connection states the badge follows, and the sync it starts.
struct StatusSources {
    DadudService* connection = nullptr;              // null: the process-wide one
    ValueNotifier<MongoSyncStatus>* status = nullptr;  // null: the process-wide sync's
    std::function<void()> syncNow{};                 // empty: the process-wide sync's, not waited for
    // On the server machine, how many client machines follow its LAN server
    // (asked every 3 s); null: none are counted.
    std::function<std::size_t()> connectedClients{};
};

struct TopbarInputs {
    std::optional<std::string> userId;
    QString initials = QStringLiteral("U");
    QString userName;
    QString groupName;
    std::optional<std::string> avatar;
    QString logoPath;
    QString companyName;
    // Empty: no search field.
    std::function<void(const QString&)> onSearch;
    std::function<void()> onLogout;
    bool clientMode = false;
    std::function<void()> onOpenSyncSettings;
};

// The module search of the top bar: it only reports its text.
class ErpSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit ErpSearchBar(std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QPushButton* clearButton() const { return clear_; }
    void setOnChanged(std::function<void(const QString&)> onChanged) { onChanged_ = std::move(onChanged); }
    // Empties the field without reporting it.
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLook();

    std::function<void(const QString&)> onChanged_;
    QLineEdit* field_;
    QLabel* icon_;
    QPushButton* clear_;
};

// The LAN server state on a client machine, the cloud sync state otherwise.
class ErpStatusBadge : public QWidget {
    Q_OBJECT
public:
    struct Data {
        QRgb color = 0;
        QString label;
        std::function<void()> onTap;
        QString tooltip;
    };
    ErpStatusBadge(bool clientMode, std::function<void()> onOpenSyncSettings, StatusSources sources,
                   QWidget* parent = nullptr);
    // clients: the client machines following this server machine; with the
    // cloud not synchronised they are what the badge tells. removed: the
    // server answered that it no longer knows this client machine.
    static Data dataFor(bool clientMode, bool serverConnected, MongoSyncStatus status,
                        std::function<void()> openSyncSettings, std::function<void()> syncNow,
                        std::size_t clients = 0, bool removed = false);
    QString label() const;
    void setClientMode(bool clientMode, std::function<void()> onOpenSyncSettings);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    bool clientMode_;
    std::function<void()> onOpenSyncSettings_;
    StatusSources sources_;
    Data data_;
    QLabel* text_;
    Subscription serverWatch_;
    Subscription statusWatch_;
    Subscription clientsTimer_;
};

// The 72 px bar above the desktop home: logo and company name, module
// search, connection badge and the user chip with the logout button. It
// holds nothing of its own: the shell hands it every value at each rebuild.
class ErpTopbar : public QWidget {
    Q_OBJECT
public:
    explicit ErpTopbar(StatusSources sources, QWidget* parent = nullptr);
    void setInputs(TopbarInputs inputs);
    ErpSearchBar* searchBar() const { return search_; }
    ErpStatusBadge* badge() const { return badge_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeBell();

    TopbarInputs inputs_;
    QWidget* logo_;
    // Stands where a logo that cannot be shown would be.
    QWidget* logoGap_;
    void showLogoOrGap();
    QLabel* company_;
    ErpSearchBar* search_;
    ErpStatusBadge* badge_;
    ErpAvatar* avatar_;
    QLabel* userName_;
    QLabel* groupName_;
    QWidget* chipTexts_;
    QPushButton* logout_;
};

}  // namespace tavrin::home
