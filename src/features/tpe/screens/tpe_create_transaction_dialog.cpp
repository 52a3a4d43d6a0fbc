/*
 * Collects a payment request in a modal form and sends it on a worker. The mode selector and the
 * client search report through callbacks to the dialog, which holds the chosen mode and client and
 * fills in the payer's account. _submit() checks the fields, copies all the worker needs and hands
 * it over; the outcome returns to the main thread, where it either shows an error in the dialog or
 * closes it and starts polling. The dialog may be destroyed meanwhile, so the late callbacks hold
 * it through a QPointer.
 */
#include "features/tpe/screens/tpe_create_transaction_dialog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include <QCoreApplication>

#include "core/currency/app_constants.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_work.h"
#include "features/clients/screens/client_form_openers.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tpe/services/tpe_polling_service.h"
#include "features/tpe/widgets/tpe_ui.h"
#include "platform/text.h"
#include "core/widgets/number_field.h"

namespace tavrin::tpe {

namespace {

// Gives an empty string for a client without a number; the callers hide the phone line on that,
// and the search finds no match in it.
QString tpeDlgPhone(const clients::Client& c) { return QString::fromStdString(c.telephoneEffectif().value_or("")); }

QLabel* tpeDlgFieldLabel(const QString& text, QWidget* parent) {
    return ui::texte(text, 12, QFont::DemiBold, AppTheme::onSurface, parent);
}

// The merchant name used when the options supply no merchantName function; it is empty when there
// are no general settings to read.
std::string tpeDlgMerchant() {
    const auto p = parametres::ParametresService::instance().parametresGeneraux();
    return p ? p->identite.raisonSociale : std::string();
}

}  // namespace

// ---- payment modes --------------------------------------------------------

TpePaymentModeSelector::TpePaymentModeSelector(std::string mode, std::function<void(const std::string&)> onChanged,
                                               QWidget* parent)
    : QWidget(parent), mode_(std::move(mode)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("paymentModeSelector"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    grid->addWidget(tpeDlgFieldLabel(QStringLiteral("Mode de paiement"), this), 0, 0, 1, 2);
    // The click handler keeps code as a bare pointer, so the text must outlive the button, as the
    // mode constants passed below do.
    auto make = [this](const char* label, const char* code) {
        auto* b = new QPushButton(QString::fromUtf8(label), this);
        b->setObjectName(QStringLiteral("modeBtn_") + code);
        b->setMinimumHeight(44);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, code] {
            // The look changes before the callback runs. setMode() on its own does not call
            // onChanged_, so code that sets the mode does not get its own change reported back.
            setMode(code);
            if (onChanged_) onChanged_(code);
        });
        return b;
    };
    momo_ = make("Mobile Money", kModeMomo);
    cb_ = make("Carte bancaire", kModeCb);
    grid->addWidget(momo_, 1, 0);
    grid->addWidget(cb_, 1, 1);
    applyLook();
}

// Any mode other than the card one gives the mobile money button, so the result is never null once
// the constructor has run.
QPushButton* TpePaymentModeSelector::bouton(const std::string& mode) const { return mode == kModeCb ? cb_ : momo_; }

void TpePaymentModeSelector::setMode(const std::string& mode) {
    mode_ = mode;
    applyLook();
}

void TpePaymentModeSelector::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Under 400 pixels the two buttons are stacked, each across both columns: 399 gives rows 1 and
    // 2, 400 puts them side by side in row 1. Resizes that stay on the same side of the limit
    // return early and leave the grid alone.
    const bool vertical = width() < 400;
    if (vertical == vertical_) return;
    vertical_ = vertical;
    auto* grid = static_cast<QGridLayout*>(layout());
    // A widget's cell and span are fixed when it is added to the grid, so each button is taken out
    // and added again to change them.
    grid->removeWidget(cb_);
    grid->addWidget(cb_, vertical ? 2 : 1, vertical ? 0 : 1, 1, vertical ? 2 : 1);
    grid->removeWidget(momo_);
    grid->addWidget(momo_, 1, 0, 1, vertical ? 2 : 1);
}

void TpePaymentModeSelector::applyLook() {
    for (auto [b, code, colour, icon] :
         {std::tuple{momo_, kModeMomo, ui::kMomo, "phone_android"}, std::tuple{cb_, kModeCb, ui::kCarte, "credit_card"}}) {
        // A button is lit when its code equals mode_, so at most one is, and a mode matching
        // neither leaves both plain. The lit button also swaps its own icon for the check mark.
        const bool on = mode_ == code;
        b->setIcon(AppTheme::icon(on ? "check_circle" : icon, QColor(on ? colour : AppTheme::mutedText), 18));
        b->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; border: 2px solid %2; color: %2; border-radius: 10px;"
                                " font-weight: bold; }")
                     .arg(ui::hexAlpha(colour, 26), ui::hex(colour))
               : QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %3; border-radius: 10px; }")
                     .arg(ui::hex(AppTheme::surface), ui::hex(AppTheme::fieldBorder), ui::hex(AppTheme::onSurface)));
    }
}

// ---- client search --------------------------------------------------------

std::vector<clients::Client> TpeClientSearchField::_suggestions(const std::vector<clients::Client>& clients,
                                                                const QString& query) {
    // Matches a trimmed query anywhere in the name, the phone or the code, ignoring case for the
    // name and the code: " AWA " becomes "awa" and finds "Awa", and "690" finds a phone such as
    // 690000000. The clients keep the order of the list given.
    const QString q = query.trimmed().toLower();
    std::vector<clients::Client> out;
    if (q.isEmpty()) {
        // Without a query the first six clients are offered as a start; a typed query has no such
        // limit.
        for (std::size_t i = 0; i < clients.size() && i < 6; ++i) out.push_back(clients[i]);
        return out;
    }
    for (const auto& c : clients) {
        if (QString::fromStdString(c.nom).toLower().contains(q) || tpeDlgPhone(c).contains(q) ||
            QString::fromStdString(c.code).toLower().contains(q))
            out.push_back(c);
    }
    return out;
}

TpeClientSearchField::TpeClientSearchField(std::function<void(const std::optional<clients::Client>&)> onSelect,
                                           std::function<void()> onCreate, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)), onCreate_(std::move(onCreate)) {
    setObjectName(QStringLiteral("clientSearchField"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(tpeDlgFieldLabel(QStringLiteral("Nom du client"), this));

    selectedBox_ = new QFrame(this);
    selectedBox_->setObjectName(QStringLiteral("selectedClient"));
    selectedBox_->setStyleSheet(QStringLiteral("#selectedClient { background: %1; border-radius: 10px; }")
                                    .arg(ui::hexAlpha(AppTheme::primary, 20)));
    auto* box = new QHBoxLayout(selectedBox_);
    box->addWidget(ui::icone("person", 20, AppTheme::primary, selectedBox_));
    auto* names = new QVBoxLayout;
    selectedName_ = ui::texte({}, 13, QFont::Bold, AppTheme::onSurface, selectedBox_);
    selectedName_->setObjectName(QStringLiteral("selectedName"));
    selectedPhone_ = ui::texte({}, 11, QFont::Normal, ui::kGrisTexte, selectedBox_);
    selectedPhone_->setObjectName(QStringLiteral("selectedPhone"));
    names->addWidget(selectedName_);
    names->addWidget(selectedPhone_);
    box->addLayout(names, 1);
    clear_ = new QPushButton(AppTheme::icon("close", QColor(AppTheme::mutedText), 16), QString(), selectedBox_);
    clear_->setObjectName(QStringLiteral("clearClient"));
    clear_->setFlat(true);
    connect(clear_, &QPushButton::clicked, this, [this] {
        // Clearing only empties the entry and reports the absence of a client. The box closes when
        // the owner answers by calling setSelected(std::nullopt), as the dialog's onSelect() does.
        entry_->clear();
        if (onSelect_) onSelect_(std::nullopt);
    });
    box->addWidget(clear_);
    col->addWidget(selectedBox_);

    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("clientSearch"));
    entry_->setPlaceholderText(QString::fromUtf8("Rechercher par nom, téléphone..."));
    entry_->setMinimumHeight(38);
    entry_->addAction(AppTheme::icon("person_search", QColor(AppTheme::mutedText), 16), QLineEdit::LeadingPosition);
    entry_->installEventFilter(this);
    // refreshList() uses list_, which is created further down, so the entry's text must not be set
    // before that point in the constructor.
    connect(entry_, &QLineEdit::textChanged, this, [this] { refreshList(); });
    col->addWidget(entry_);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("clientSuggestions"));
    list_->setMaximumHeight(210);
    // The list takes no focus, so that clicking in it does not pull the focus from the entry and
    // start the closing delay.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->hide();
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Rows and shown_ share their indexes, and the create entry is a row without a client:
        // with no match, shown_ is empty and row 0 falls through to the else branch.
        const int i = list_->row(item);
        if (i >= 0 && i < static_cast<int>(shown_.size())) {
            // A copy: selecting sets the entry's text, which rebuilds shown_
            // and the list (this item with it).
            const clients::Client c = shown_[static_cast<std::size_t>(i)];
            _select(c);
        } else {
            // The create entry: the typed text stays here.
            entry_->clearFocus();
            list_->hide();
            if (onCreate_) onCreate_();
        }
    });
    col->addWidget(list_);

    // A tap on a suggestion lands before the list goes with the focus.
    closeTimer_ = new QTimer(this);
    closeTimer_->setSingleShot(true);
    closeTimer_->setInterval(400);
    connect(closeTimer_, &QTimer::timeout, list_, &QWidget::hide);
    // Comes last because it touches the box, the entry and the labels, which must all exist by
    // then.
    setSelected(std::nullopt);
}

void TpeClientSearchField::setClients(std::vector<clients::Client> clients) {
    // The suggestions are rebuilt at once, so a list that is open while new clients arrive does
    // not keep the old ones.
    clients_ = std::move(clients);
    refreshList();
}

// Changes the display only and does not call onSelect_, so the owner can call it from inside that
// callback without looping. The box and the entry replace each other: one of them is shown at a
// time.
void TpeClientSearchField::setSelected(std::optional<clients::Client> client) {
    selected_ = std::move(client);
    selectedBox_->setVisible(selected_.has_value());
    entry_->setVisible(!selected_);
    if (selected_) {
        list_->hide();
        selectedName_->setText(QString::fromStdString(selected_->nom));
        const QString phone = tpeDlgPhone(*selected_);
        selectedPhone_->setText(phone);
        selectedPhone_->setVisible(!phone.isEmpty());
    }
}

// The order matters. setText() rebuilds the list and may show it while the entry has the focus,
// and clearFocus() starts the closing delay through eventFilter(); stopping the timer and hiding
// the list come after both. The owner is told last, once the entry has settled.
void TpeClientSearchField::_select(clients::Client c) {
    entry_->setText(QString::fromStdString(c.nom));
    entry_->clearFocus();
    closeTimer_->stop();
    list_->hide();
    if (onSelect_) onSelect_(c);
}

// Watches the entry's focus without consuming the event, so the line edit still handles it. Coming
// back within the 400 ms cancels the pending close and rebuilds the list.
bool TpeClientSearchField::eventFilter(QObject* o, QEvent* e) {
    if (o == entry_) {
        if (e->type() == QEvent::FocusIn) {
            closeTimer_->stop();
            refreshList();
        } else if (e->type() == QEvent::FocusOut) {
            closeTimer_->start();
        }
    }
    return QWidget::eventFilter(o, e);
}

void TpeClientSearchField::refreshList() {
    const QString q = entry_->text().trimmed();
    shown_ = _suggestions(clients_, q);
    list_->clear();
    for (const auto& c : shown_) {
        QString label = QString::fromStdString(c.nom);
        if (const QString p = tpeDlgPhone(c); !p.isEmpty()) label += "\n" + p;
        list_->addItem(new QListWidgetItem(AppTheme::icon("person", QColor(AppTheme::mutedText), 18), label));
    }
    // The create row appears only for a non-blank query without a match, and carries the trimmed
    // text in its label.
    if (!q.isEmpty() && shown_.empty()) {
        auto* item = new QListWidgetItem(AppTheme::icon("person_add", QColor(ui::kVert), 18),
                                         QStringLiteral("Créer \"%1\"").arg(q));
        item->setForeground(QColor(ui::kVert));
        list_->addItem(item);
    }
    // The list needs the focus and no chosen client. With an empty query and no clients there is
    // nothing to offer, so it stays hidden; an unknown name still shows it for the create row.
    const bool show = entry_->hasFocus() && !selected_ && (!shown_.empty() || !q.isEmpty());
    list_->setVisible(show);
}

// ---- dialog ---------------------------------------------------------------

QString TpeCreateTransactionDialog::checkCompte(const QString& text) {
    // An empty string means valid in the three check functions, and other text is the message to
    // show. Here any account that is not blank passes; its format is not examined.
    return text.trimmed().isEmpty() ? QStringLiteral("Requis") : QString();
}
// The cases go from general to precise: no text gives "Requis", text the reader refuses gives the
// reader's own message, and a number that is read but not above 0, such as 0, gives "Invalide". An
// amount of 2500 returns an empty string.
QString TpeCreateTransactionDialog::checkMontant(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Requis");
    const TypedNumber lu = readTypedNumber(text.toStdString(), NumberField::money());
    if (!lu.error.empty()) return QString::fromStdString(lu.error);
    return lu.value && *lu.value > 0 ? QString() : QStringLiteral("Invalide");
}
QString TpeCreateTransactionDialog::checkDocument(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("Requis") : QString();
}

// Builds the fixed header, the scrolled form and the footer, in that order. The child callbacks
// capture this, which holds because the widgets calling them are the dialog's own children.
TpeCreateTransactionDialog::TpeCreateTransactionDialog(Options options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("createTransactionDialog"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStyleSheet(QStringLiteral("#createTransactionDialog { background: %1; }").arg(ui::hex(AppTheme::surface)));
    setMaximumWidth(520);
    resize(520, 640);
    // The height is capped at nine tenths of the parent's window but never below 320: a window of
    // 1000 allows 900, and one of 300 would give 270 and gets 320.
    if (parent && parent->window()) setMaximumHeight(std::max(320, parent->window()->height() * 9 / 10));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("createHeader"));
    header->setStyleSheet(QStringLiteral("#createHeader { background: %1; }").arg(ui::hex(AppTheme::primary)));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(20, 16, 12, 16);
    hl->addWidget(ui::icone("send", 22, AppTheme::onPrimary, header));
    auto* titles = new QVBoxLayout;
    titles->addWidget(ui::texte(QStringLiteral("Initier un paiement"), 17, QFont::Bold, AppTheme::onPrimary, header));
    titles->addWidget(ui::texte(QStringLiteral("Le client recevra une notification sur son app Tavrin"), 12,
                                QFont::Normal, AppTheme::onPrimary, header));
    hl->addLayout(titles, 1);
    auto* close = new QPushButton(AppTheme::icon("close", QColor(AppTheme::onPrimary), 18), QString(), header);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    hl->addWidget(close);
    outer->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(20, 16, 20, 20);
    form->setSpacing(12);

    banner_ = ui::texte({}, 13, QFont::Normal, ui::kRouge, body);
    banner_->setObjectName(QStringLiteral("errorBanner"));
    banner_->setWordWrap(true);
    banner_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px;")
                               .arg(ui::hex(ui::kRouge), ui::hexAlpha(ui::kRouge, 24)));
    form->addWidget(banner_);

    // The selector starts from mode_ and writes each choice back to it, so _submit() can read the
    // member without asking the widget.
    modes_ = new TpePaymentModeSelector(mode_, [this](const std::string& m) { mode_ = m; }, body);
    form->addWidget(modes_);

    clientField_ = new TpeClientSearchField([this](const std::optional<clients::Client>& c) { onSelect(c); },
                                            [this] { onCreate(); }, body);
    form->addWidget(clientField_);

    // Adds a label and its field to the form one after the other, so the order of the calls below
    // is the order on screen.
    auto field = [&](const QString& label, LumoTextField::Options o) {
        form->addWidget(tpeDlgFieldLabel(label, body));
        auto* f = new LumoTextField(std::move(o), body);
        form->addWidget(f);
        return f;
    };
    compte_ = field(QString::fromUtf8("N° compte Tavrin du payeur"),
                    {.hint = QStringLiteral("0XX XX XX XX"), .prefixIcon = "phone",
                     .keyboardType = LumoKeyboardType::phone, .validator = [this](const QString& t) -> std::optional<QString> {
                         // While checked_ is false the validators stay silent, so an untouched
                         // form shows no errors. _submit() sets it, and from then on the message
                         // follows the text.
                         if (!checked_) return std::nullopt;
                         const QString e = checkCompte(t);
                         return e.isEmpty() ? std::nullopt : std::optional(e);
                     }});
    compte_->setObjectName(QStringLiteral("compteField"));
    montant_ = field(QStringLiteral("Montant"),
                     {.hint = QStringLiteral("0"), .prefixIcon = "payments",
                      .suffixText = QString::fromStdString(AppConstants::currencySymbol),
                      .keyboardType = LumoKeyboardType::number,
                      .validator = [this](const QString& t) -> std::optional<QString> {
                          if (!checked_) return std::nullopt;
                          const QString e = checkMontant(t);
                          return e.isEmpty() ? std::nullopt : std::optional(e);
                      },
                      .number = NumberField::money()});
    montant_->setObjectName(QStringLiteral("montantField"));
    document_ = field(QString::fromUtf8("N° Document"),
                      {.hint = QStringLiteral("DOC-001"), .prefixIcon = "receipt",
                       .validator = [this](const QString& t) -> std::optional<QString> {
                           if (!checked_) return std::nullopt;
                           const QString e = checkDocument(t);
                           return e.isEmpty() ? std::nullopt : std::optional(e);
                       }});
    document_->setObjectName(QStringLiteral("documentField"));
    objet_ = field(QStringLiteral("Objet (facultatif)"),
                   {.hint = QString::fromUtf8("Ex : Règlement facture, loyer..."), .prefixIcon = "notes", .maxLines = 3});
    objet_->setObjectName(QStringLiteral("objetField"));

    form->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // The send button sits under the scrolled fields, always in sight: on a
    // laptop screen the form is taller than the dialog.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("createFooter"));
    auto* foot = new QVBoxLayout(footer);
    foot->setContentsMargins(20, 8, 20, 16);
    foot->setSpacing(6);
    envoyer_ = new QPushButton(AppTheme::icon("send", QColor(AppTheme::onPrimary), 18),
                               QStringLiteral("Envoyer la demande"), footer);
    envoyer_->setObjectName(QStringLiteral("envoyerButton"));
    envoyer_->setMinimumHeight(44);
    envoyer_->setDefault(true);
    envoyer_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 10px; font-weight: bold; }")
                                .arg(ui::hex(AppTheme::primary), ui::hex(AppTheme::onPrimary)));
    connect(envoyer_, &QPushButton::clicked, this, [this] { _submit(); });
    foot->addWidget(envoyer_);
    spinner_ = ui::texte(QString::fromUtf8("Envoi…"), 13, QFont::Normal, AppTheme::mutedText, footer);
    spinner_->setObjectName(QStringLiteral("sendingIndicator"));
    spinner_->setAlignment(Qt::AlignCenter);
    foot->addWidget(spinner_);
    outer->addWidget(footer);

    // The options may already hold clients, so they are passed on here. refresh() follows once the
    // banner, the button and the sending text all exist, and hides those that do not apply yet.
    clientField_->setClients(_clients());
    refresh();
}

// own_ stays empty until a client is created from this dialog; from then on it replaces the
// screen's list.
const std::vector<clients::Client>& TpeCreateTransactionDialog::_clients() const {
    return own_.empty() ? options_.clients : own_;
}

void TpeCreateTransactionDialog::setScreenClients(std::vector<clients::Client> clients) {
    options_.clients = std::move(clients);
    // Once own_ is in use, a new list from the screen is stored but not shown, so that it cannot
    // remove a client just created here from the suggestions.
    if (own_.empty()) clientField_->setClients(options_.clients);
}

// Puts error_ and sending_ on screen and must be called after either changes. The button and the
// sending text take turns, so a request under way leaves no button to press.
void TpeCreateTransactionDialog::refresh() {
    banner_->setVisible(error_.has_value());
    if (error_) banner_->setText(AppTheme::iconText("error") + "  " + *error_);
    banner_->setFont(AppTheme::textFont(13));
    envoyer_->setVisible(!sending_);
    spinner_->setVisible(sending_);
}

// Removing the client also empties the account field. A chosen client without a phone number
// leaves that field as it is, so an account typed by hand is kept.
void TpeCreateTransactionDialog::onSelect(const std::optional<clients::Client>& c) {
    selected_ = c;
    clientField_->setSelected(c);
    if (!c) {
        compte_->setText({});
        return;
    }
    if (const auto phone = c->telephoneEffectif(); phone && !phone->empty())
        compte_->setText(QString::fromStdString(*phone));
}

void TpeCreateTransactionDialog::onCreate() {
    // The client form may answer after this dialog is gone, so the callback holds a guarded
    // pointer and then does nothing.
    QPointer<TpeCreateTransactionDialog> self(this);
    auto done = [self](const clients::Client& c) {
        if (!self) return;
        // _clients() may return own_ itself, so the new client is added to a copy, which then
        // becomes own_. From the second client created on, this keeps the earlier ones too.
        std::vector<clients::Client> next = self->_clients();
        next.push_back(c);
        self->own_ = std::move(next);
        self->clientField_->setClients(self->own_);
        // The new client is selected as if picked from the list, which also fills in the account.
        // The screen is told after that, with the dialog already up to date.
        self->onSelect(c);
        if (self->options_.onClientCreated) self->options_.onClientCreated(c);
    };
    if (options_.openClientForm) {
        options_.openClientForm(this, std::move(done));
    } else {
        clients::openClientForm(window(), std::nullopt, std::move(done));
    }
}

void TpeCreateTransactionDialog::_submit() {
    // The hidden button is not the only guard: a second call while a request is running returns
    // here, so one dialog does not send two requests at once.
    if (sending_) return;
    checked_ = true;  // the messages show from the first attempt on
    const bool ok = checkCompte(compte_->text()).isEmpty() && checkMontant(montant_->text()).isEmpty() &&
                    checkDocument(document_->text()).isEmpty();
    // The three fields are revalidated even after a failure, so the user sees all the messages
    // together. This must follow checked_ = true, or the validators would return nothing.
    for (auto* f : {compte_, montant_, document_}) f->revalidate();
    if (!ok) return;
    sending_ = true;
    error_.reset();
    refresh();

    const std::string compte = text::trim(compte_->text().toStdString());
    const double montant = montant_->number().value_or(0);
    const std::string marchand = options_.merchantName ? options_.merchantName() : tpeDlgMerchant();
    TpeCreationDetails details{.docNumber = text::trim(document_->text().toStdString()),
                               .reason = text::trim(objet_->text().toStdString())};
    // The id and name are added only for a client picked or created here. A payment to an account
    // typed by hand goes out without them.
    if (selected_) {
        details.clientId = selected_->id;
        details.clientNom = selected_->nom;
    }
    std::optional<std::string> clientNom = selected_ ? std::optional(selected_->nom) : std::nullopt;
    QPointer<TpeCreateTransactionDialog> self(this);
    TpeService service;
    try {
        // Resolving the service can throw before any work is queued. The error then goes to the
        // banner and sending_ is reset, otherwise the button would stay hidden and the form could
        // not be sent again.
        service = options_.service.resolved();
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        sending_ = false;
        refresh();
        return;
    }
    const std::string mode = mode_;
    // The follow-up (reload, poll, message) is the payment's, not the dialog's:
    // a dialog closed while the request was on its way still gets it done.
    const Options options = options_;
    // The parent is held through a guarded pointer as well, as the final message needs a widget
    // that still exists when the answer comes.
    const QPointer<QWidget> context = parentWidget();
    // On the screens' worker pool; the outcome comes back on the main thread.
    struct Outcome {
        std::optional<TpeCreationResult> result;
        QString error;
    };
    // Shared by both functions below: the worker fills it in and the completion reads it
    // afterwards, and it lives until the last of them is released. An empty result means failure,
    // with the text in error.
    auto outcome = std::make_shared<Outcome>();
    // The worker gets copies and touches no widget, since Qt widgets may only be used on the main
    // thread.
    runOnScreenWorkers(
        [outcome, service, compte, montant, marchand, details, mode] {
            try {
                // The two delays are read here rather than before queuing, so a slow or failing
                // read neither blocks the interface nor escapes the catch.
                const std::int64_t delai = service.getDelaiMax();
                const std::int64_t timer = service.getTimerPolling();
                outcome->result = service.createTransaction(compte, montant, marchand, delai, timer, mode, details);
            } catch (const std::exception& e) {
                outcome->error = QString::fromUtf8(e.what());
                // The prefix is 11 characters long, so "Exception: Solde insuffisant" is shown as
                // "Solde insuffisant".
                if (outcome->error.startsWith(QStringLiteral("Exception: "))) outcome->error = outcome->error.mid(11);
            }
        },
        [self, outcome, compte, clientNom, options, context] {
            const std::optional<TpeCreationResult>& result = outcome->result;
            // After a failure the dialog stays open with its fields filled in and the button back,
            // ready for another try. Nothing is reloaded or polled on this path.
            if (!result) {
                if (!self) return;
                self->error_ = outcome->error;
                self->sending_ = false;
                self->refresh();
                return;
            }
            // Closed first: the reload, the poll and the message follow.
            if (self) {
                self->sending_ = false;
                self->accept();
            }
            if (options.reload) options.reload();
            // The poller given in the options comes first, and the shared instance serves
            // otherwise.
            TpePollingService& poller = options.poller ? *options.poller : TpePollingService::instance();
            // The interval comes from the created transaction, not from the value read before it.
            // Without a reload function an empty one is passed, so the poller gets something it
            // can call in both cases.
            poller.start(result->id, result->timerPolling, options.service, clientNom, compte,
                         options.reload ? options.reload : [] {});
            // The wording follows the mode in the service's answer rather than the one chosen in
            // the form. If the parent is gone, the polling started above still runs and only this
            // message is dropped.
            if (context)
                showMessage(context,
                            QString::fromUtf8(result->modePaiement == kModeMomo
                                                  ? "Paiement MoMo déclenché — vous serez notifié dès confirmation."
                                                  : "Demande CB envoyée — le client recevra une notification pour payer."),
                            MessageKind::success);
        });
}

}  // namespace tavrin::tpe
