/*
 * Builds and runs a modal form that creates or edits a campaign and hands it back without storing
 * it. The widgets are views of a few members: the recipient mode, the group, the hand-picked
 * client ids, the two filters and the imported contacts. A click or a keystroke changes a member,
 * then a refresh method rewrites the widgets from it, so the members stay the reference. The
 * client list follows the same loop: a tick goes out through a callback, changes the selection and
 * comes back as a check state. Saving checks the required fields and the recipient count, turns
 * the mode into a group id or a list of client ids, and accepts the dialog. The widgets must be
 * built before a refresh runs, because the refreshes use their pointers directly.
 */
#include "features/messagerie/screens/campagne_form_dialog.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/messagerie/services/campagne_service.h"
#include "platform/csv.h"
#include "platform/plugins/file_dialogs.h"
#include "platform/plugins/plugins.h"
#include "platform/text.h"
#include "platform/timed_id.h"

namespace tavrin::messagerie {

// The rows of the manual selection and of the imported contacts: a name and
// the first phone, else the first e-mail; ticked when selectable.
class CampagneClientsModel : public QAbstractListModel {
public:
    // checkable and checked default to false, so a row built from three values, as the import list
    // does, shows no box.
    struct Row {
        std::string id;
        QString nom;
        QString subtitle;
        bool checkable = false;
        bool checked = false;
    };
    using QAbstractListModel::QAbstractListModel;
    // A full reset makes the views drop their current item and reread the list, so it suits a
    // changed set of rows. For a change of ticks alone, use setChecked.
    void setRows(std::vector<Row> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<Row>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
        const Row& r = rows_[static_cast<std::size_t>(index.row())];
        switch (role) {
        // The subtitle goes on a second line of the same text; without one the row keeps a single
        // line.
        case Qt::DisplayRole: return r.subtitle.isEmpty() ? r.nom : r.nom + QStringLiteral("\n") + r.subtitle;
        // An invalid QVariant makes the view draw no check box at all, which differs from an
        // unticked one.
        case Qt::CheckStateRole: return r.checkable ? QVariant(r.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
        case Qt::UserRole: return QString::fromStdString(r.id);
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractListModel::flags(index);
        if (index.isValid() && rows_[static_cast<std::size_t>(index.row())].checkable) f |= Qt::ItemIsUserCheckable;
        return f;
    }
    // The row is not changed here. The request goes to onToggle, whose owner updates its selection
    // and calls setChecked, which ticks the row and notifies the view. A model with no onToggle
    // refuses the edit.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !index.isValid() || !onToggle) return false;
        // not typed: a check state
        onToggle(rows_[static_cast<std::size_t>(index.row())].id, value.toInt() == Qt::Checked);
        return true;
    }
    // Aligns the ticks with the given ids and signals just the rows whose state changes, so the
    // list keeps its scroll position. Ids with no row here, such as clients hidden by a filter,
    // are ignored.
    void setChecked(const std::vector<std::string>& selection) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const bool c = std::find(selection.begin(), selection.end(), rows_[i].id) != selection.end();
            if (c != rows_[i].checked) {
                rows_[i].checked = c;
                const QModelIndex at = index(static_cast<int>(i));
                emit dataChanged(at, at, {Qt::CheckStateRole});
            }
        }
    }
    // Receives the row's id and the wanted state. When it is unset, setData returns false.
    std::function<void(const std::string&, bool)> onToggle;

private:
    std::vector<Row> rows_;
};

namespace {

// The first phone wins; the first e-mail is used when there is no phone, and the result is empty
// when both are missing.
QString formSubtitle(const clients::Client& c) {
    std::string s = campagnePremiereValeur(c, "telephones");
    if (s.empty()) s = campagnePremiereValeur(c, "emails");
    return QString::fromStdString(s);
}

// Starts hidden; enregistrer shows or hides it at each save attempt, depending on whether its
// field is empty.
QLabel* formErrorLabel(const QString& name) {
    auto* l = new QLabel(QStringLiteral("Requis"));
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::failure).name()));
    l->hide();
    return l;
}

QIcon formDot(QRgb color) {
    QPixmap p(12, 12);
    // A new QPixmap holds undefined pixels, so it is cleared before the disc is drawn; the corners
    // then stay transparent.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(color));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 12, 12);
    return QIcon(p);
}

// One entry of the channel box. The colour is an ARGB value read with fromRgba, so its top byte
// must stay 0xFF for an opaque icon.
struct FormCanal {
    CanalDiffusion canal;
    const char* label;
    const char* icon;
    QRgb color;
};
// The order here is the order shown. The box stores the enum value as item data, so entries can be
// reordered without changing which channel is saved.
constexpr FormCanal kFormCanaux[] = {{CanalDiffusion::whatsapp, "WhatsApp", "chat", 0xFF25D366},
                                     {CanalDiffusion::email, "Email", "email", 0xFFEA4335},
                                     {CanalDiffusion::sms, "SMS", "sms", 0xFF2196F3},
                                     {CanalDiffusion::notification, "Notification", "notifications", 0xFFFFB300}};

}  // namespace

// Built once on the first call, then shared by the chips and the message highlighter, so both work
// from the same keys. The key is what goes between the braces of a token; the label is what the
// chip shows.
const std::vector<MessageParameter>& CampagneFormDialog::parametres() {
    static const std::vector<MessageParameter> p{{QStringLiteral("nom"), QStringLiteral("Nom")},
                                                 {QStringLiteral("prenom"), QStringLiteral("Prénom")},
                                                 {QStringLiteral("ville"), QStringLiteral("Ville")},
                                                 {QStringLiteral("pays"), QStringLiteral("Pays")}};
    return p;
}

CampagneFormDialog::CampagneFormDialog(Input input, QWidget* parent) : QDialog(parent), input_(std::move(input)) {
    setObjectName("campagneFormDialog");
    setModal(true);
    setFixedWidth(700);
    setMaximumHeight(700);
    // For a new campaign this block is skipped and the member defaults stand: group mode with no
    // group chosen, and the WhatsApp channel.
    if (input_.campagne) {
        const Campagne& c = *input_.campagne;
        canal_ = c.canal;
        groupeId_ = c.groupeId;
        selection_ = c.clientIds;
        // The mode is not stored in a campaign but deduced from its recipients. A group id wins;
        // otherwise an empty client list means everyone, and a filled one means a manual choice. A
        // campaign saved from an import therefore reopens in manual mode, with its matched clients
        // ticked.
        mode_ = c.groupeId ? Mode::groupe : c.clientIds.empty() ? Mode::tous : Mode::manuel;
    }
    // build creates the widgets that refreshMode then writes to, so the order is fixed.
    build();
    refreshMode();
}

CampagneFormDialog::~CampagneFormDialog() = default;

std::optional<Campagne> CampagneFormDialog::run(QWidget* parent, Input input) {
    CampagneFormDialog dialog(std::move(input), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // This result() is the campaign accessor of this class, which hides QDialog's integer
    // result(). The value is copied out before the local dialog is destroyed.
    return dialog.result();
}

// Lays out a fixed header, a scrolling body and a fixed footer. Initial values are put in the
// widgets before their signals are connected, so filling a box does not call a handler that
// changes the members or uses a widget not yet created.
void CampagneFormDialog::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const QColor accent = QColor::fromRgb(AppTheme::primary);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 12, 12);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("campaign", accent, 24).pixmap(24, 24));
    const std::string terme = AppTerminologyService::instance().singularLower("crm_campagnes", "campagne");
    auto* title = new QLabel(QString::fromStdString((input_.campagne ? "Modifier la " : "Nouvelle ") + terme));
    title->setObjectName("dialogTitle");
    title->setFont(AppTheme::textFont(18, QFont::Bold));
    auto* close = new QToolButton;
    close->setObjectName("closeButton");
    close->setIcon(AppTheme::icon("close", QColor::fromRgb(AppTheme::mutedText), 20));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);
    root->addLayout(header);

    // Body.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(20, 8, 20, 8);
    form->setSpacing(8);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    auto* line1 = new QHBoxLayout;
    auto* nomColumn = new QVBoxLayout;
    nom_ = new QLineEdit(input_.campagne ? QString::fromStdString(input_.campagne->nom) : QString());
    nom_->setObjectName("nomController");
    nom_->setPlaceholderText(QStringLiteral("Nom de la campagne *"));
    nomError_ = formErrorLabel("nomError");
    nomColumn->addWidget(new QLabel(QStringLiteral("Nom de la campagne *")));
    nomColumn->addWidget(nom_);
    nomColumn->addWidget(nomError_);
    canalBox_ = new QComboBox;
    canalBox_->setObjectName("canalDropdown");
    canalBox_->setToolTip(QStringLiteral("Canal"));
    for (const auto& c : kFormCanaux) {
        canalBox_->addItem(AppTheme::icon(c.icon, QColor::fromRgba(c.color), 18), QString::fromUtf8(c.label),
                           static_cast<int>(c.canal));
        // The entry just added is the last one, hence count() - 1.
        if (c.canal == canal_) canalBox_->setCurrentIndex(canalBox_->count() - 1);
    }
    // Connected after the loop on purpose: adding the first item to an empty box selects it and
    // emits this signal, which would replace the channel of an edited campaign with the first
    // entry.
    connect(canalBox_, &QComboBox::currentIndexChanged, this,
            // not typed: a list item's own channel
            [this](int i) { canal_ = static_cast<CanalDiffusion>(canalBox_->itemData(i).toInt()); });
    auto* canalColumn = new QVBoxLayout;
    canalColumn->addWidget(new QLabel(QStringLiteral("Canal")));
    canalColumn->addWidget(canalBox_);
    canalColumn->addStretch(1);
    line1->addLayout(nomColumn, 2);
    line1->addLayout(canalColumn, 1);
    form->addLayout(line1);

    objet_ = new QLineEdit(input_.campagne ? QString::fromStdString(input_.campagne->objet) : QString());
    objet_->setObjectName("objetController");
    objet_->setPlaceholderText(QStringLiteral("Objet *"));
    objetError_ = formErrorLabel("objetError");
    form->addWidget(new QLabel(QStringLiteral("Objet *")));
    form->addWidget(objet_);
    form->addWidget(objetError_);

    message_ = new QPlainTextEdit(input_.campagne ? QString::fromStdString(input_.campagne->message) : QString());
    message_->setObjectName("messageController");
    message_->setPlaceholderText(QStringLiteral("Message *"));
    // Room for five lines of text in the current font, plus 16 pixels for the margins.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 5 + 16);
    // Lets eventFilter see when the message field first gets the focus, which decides where
    // insererParametre puts a token.
    message_->installEventFilter(this);
    highlighter_ = new ColoredTextEditingController(parametres(), message_->document());
    messageError_ = formErrorLabel("messageError");
    form->addWidget(new QLabel(QStringLiteral("Message *")));
    form->addWidget(message_);
    form->addWidget(messageError_);

    // Placeholders.
    auto* paramHeading = new QLabel(QStringLiteral("Paramètres personnalisables"));
    paramHeading->setFont(AppTheme::textFont(14, QFont::DemiBold));
    auto* hint = new QLabel(QStringLiteral("Cliquez sur un paramètre pour l'insérer dans le message"));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    form->addWidget(paramHeading);
    form->addWidget(hint);
    auto* chips = new QHBoxLayout;
    for (const auto& p : parametres()) {
        auto* chip = new QPushButton(AppTheme::icon("code", accent, 16), p.label);
        chip->setObjectName(QStringLiteral("chip_") + p.key);
        // Without focus of its own, a chip leaves the caret in the message field, so several chips
        // can be clicked while typing goes on.
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: #E3F2FD; color: %1; border-radius: 14px;"
                                           " padding: 4px 12px; }")
                                .arg(accent.name()));
        connect(chip, &QPushButton::clicked, this, [this, key = p.key] { insererParametre(key); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    form->addLayout(chips);
    auto* note = new QLabel(QStringLiteral("Les paramètres seront remplacés par les données de chaque client"));
    note->setStyleSheet(QStringLiteral("color: %1; font-style: italic;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    form->addWidget(note);

    // Recipients.
    auto* destHeading = new QLabel(QStringLiteral("Destinataires"));
    destHeading->setFont(AppTheme::textFont(14, QFont::DemiBold));
    form->addWidget(destHeading);
    auto* cards = new QHBoxLayout;
    struct Card {
        Mode mode;
        const char* label;
        const char* icon;
        const char* name;
    };
    std::vector<Card> list{{Mode::tous, "Tous", "people", "mode_tous"},
                           {Mode::groupe, "Par groupe", "folder_shared", "mode_groupe"},
                           {Mode::manuel, "Manuel", "person_search", "mode_manuel"}};
    // The import card exists only when the caller allows it; its panel is built in both cases, so
    // the page numbers do not shift.
    if (input_.peutImporter) list.push_back({Mode::import, "Importer", "upload_file", "mode_import"});
    for (const auto& c : list) {
        auto* b = new QToolButton;
        b->setObjectName(c.name);
        b->setText(QString::fromUtf8(c.label));
        b->setIcon(AppTheme::icon(c.icon, accent, 24));
        b->setIconSize({24, 24});
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(true);
        b->setMinimumSize(110, 64);
        // Read back by refreshMode to find which card matches the current mode.
        b->setProperty("mode", static_cast<int>(c.mode));
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #DDDDDD; border-radius: 8px; padding: 6px; }"
                                        "QToolButton:checked { background: #E6F0F5; border: 2px solid %1;"
                                        " font-weight: bold; }")
                             .arg(accent.name()));
        // clicked is used rather than toggled because setChecked in refreshMode emits toggled but
        // not clicked; the refresh thus does not call setMode again.
        connect(b, &QToolButton::clicked, this, [this, m = c.mode] { setMode(m); });
        modeCards_.push_back(b);
        cards->addWidget(b);
    }
    cards->addStretch(1);
    form->addLayout(cards);

    // The pages must be added in the order of the Mode enum, since refreshMode uses the enum value
    // as the page index: tous 0, groupe 1, manuel 2, import 3.
    panel_ = new QStackedWidget;
    panel_->addWidget(new QWidget);  // all: no panel

    auto* groupPanel = new QWidget;
    auto* gl = new QVBoxLayout(groupPanel);
    gl->setContentsMargins(0, 0, 0, 0);
    groupeBox_ = new QComboBox;
    groupeBox_->setObjectName("groupeDropdown");
    groupeBox_->setPlaceholderText(QStringLiteral("Sélectionner un groupe"));
    for (const auto& g : input_.groupes) {
        // Counted over the loaded clients, as nombreDestinataires does, so the number beside a
        // group agrees with the summary once it is chosen.
        const auto n = std::count_if(input_.clients.begin(), input_.clients.end(),
                                     [&](const clients::Client& c) { return c.groupeId == g.id; });
        groupeBox_->addItem(formDot(g.couleurColor()),
                            QString::fromStdString(g.nom) + QStringLiteral("  ·  %1 client(s)").arg(n),
                            QString::fromStdString(g.id));
    }
    // A group no longer loaded keeps its identifier and says so.
    if (groupeId_ && groupeBox_->findData(QString::fromStdString(*groupeId_)) < 0)
        groupeBox_->addItem(formDot(clients::Groupe::kCouleurDefautArgb), QStringLiteral("Inconnu"),
                            QString::fromStdString(*groupeId_));
    groupeBox_->setCurrentIndex(groupeId_ ? groupeBox_->findData(QString::fromStdString(*groupeId_)) : -1);
    // Connected once the initial index is set, because the handler calls refreshSummary and the
    // summary label is created further down.
    connect(groupeBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // -1 means that no entry is selected, so there is no item data to read; groupeId_ is left
        // as it is.
        if (i < 0) return;
        groupeId_ = groupeBox_->itemData(i).toString().toStdString();
        refreshSummary();
    });
    gl->addWidget(groupeBox_);
    gl->addStretch(1);
    panel_->addWidget(groupPanel);

    auto* manualPanel = new QFrame;
    auto* ml = new QVBoxLayout(manualPanel);
    ml->setContentsMargins(0, 0, 0, 0);
    auto* filterHeading = new QLabel(QStringLiteral("Filtrer les clients"));
    filterHeading->setFont(AppTheme::textFont(13, QFont::DemiBold));
    ml->addWidget(filterHeading);
    auto* filters = new QHBoxLayout;
    villeField_ = new QLineEdit;
    villeField_->setObjectName("villeFilter");
    villeField_->setPlaceholderText(QStringLiteral("Filtrer par ville"));
    paysField_ = new QLineEdit;
    paysField_->setObjectName("paysFilter");
    paysField_->setPlaceholderText(QStringLiteral("Filtrer par pays"));
    // Each field passes its new text together with the other filter's stored value, so typing a
    // city does not erase the country.
    connect(villeField_, &QLineEdit::textChanged, this, [this](const QString& t) { setFiltres(t, pays_); });
    connect(paysField_, &QLineEdit::textChanged, this, [this](const QString& t) { setFiltres(ville_, t); });
    filters->addWidget(villeField_);
    filters->addWidget(paysField_);
    ml->addLayout(filters);
    auto* countLine = new QHBoxLayout;
    filterCount_ = new QLabel;
    filterCount_->setObjectName("filterCount");
    clearFilters_ = new QPushButton(QStringLiteral("Effacer les filtres"));
    clearFilters_->setObjectName("clearFilters");
    clearFilters_->setFlat(true);
    connect(clearFilters_, &QPushButton::clicked, this, &CampagneFormDialog::effacerFiltres);
    countLine->addWidget(filterCount_);
    countLine->addStretch(1);
    countLine->addWidget(clearFilters_);
    ml->addLayout(countLine);
    // Page 0 is the "no client" label and page 1 the list; refreshManual picks one from the
    // filtered result.
    clientsStack_ = new QStackedWidget;
    clientsStack_->setFixedHeight(200);
    auto* none = new QLabel(AppTheme::iconText("search_off") + QStringLiteral("  Aucun client trouvé"));
    none->setObjectName("aucunClient");
    none->setAlignment(Qt::AlignCenter);
    clientsStack_->addWidget(none);
    clientList_ = new QListView;
    clientList_->setObjectName("clientList");
    clientsModel_ = new CampagneClientsModel(this);
    // The wanted state is ignored because basculerClient flips membership in selection_. As the
    // ticks mirror selection_, flipping gives the state the user asked for.
    clientsModel_->onToggle = [this](const std::string& id, bool) { basculerClient(id); };
    clientList_->setModel(clientsModel_);
    clientsStack_->addWidget(clientList_);
    ml->addWidget(clientsStack_);
    panel_->addWidget(manualPanel);

    auto* importPanel = new QFrame;
    auto* il = new QVBoxLayout(importPanel);
    il->setContentsMargins(0, 0, 0, 0);
    auto* importHeading = new QLabel(QStringLiteral("Importer des destinataires"));
    importHeading->setFont(AppTheme::textFont(13, QFont::DemiBold));
    il->addWidget(importHeading);
    il->addWidget(new QLabel(QStringLiteral("Importez un fichier JSON ou CSV contenant vos contacts")));
    importButton_ = new QPushButton(AppTheme::icon("upload_file", accent, 18), QStringLiteral("Choisir un fichier"));
    importButton_->setObjectName("importButton");
    connect(importButton_, &QPushButton::clicked, this, &CampagneFormDialog::choisirFichier);
    il->addWidget(importButton_, 0, Qt::AlignLeft);
    importCount_ = new QLabel;
    importCount_->setObjectName("importCount");
    il->addWidget(importCount_);
    importList_ = new QListView;
    importList_->setObjectName("importList");
    importList_->setFixedHeight(200);
    // No onToggle and no checkable rows: this list just displays the imported contacts.
    importModel_ = new CampagneClientsModel(this);
    importList_->setModel(importModel_);
    il->addWidget(importList_);
    panel_->addWidget(importPanel);
    form->addWidget(panel_);

    summary_ = new QLabel;
    summary_->setObjectName("summary");
    form->addWidget(summary_);
    form->addStretch(1);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 16);
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName("cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QPushButton(AppTheme::icon("save", Qt::white, 18), QStringLiteral("Enregistrer"));
    save->setObjectName("saveButton");
    save->setDefault(true);
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px;"
                                       " padding: 8px 18px; }")
                            .arg(accent.name()));
    connect(save, &QPushButton::clicked, this, &CampagneFormDialog::enregistrer);
    footer->addWidget(cancel);
    footer->addWidget(save);
    root->addLayout(footer);
    // These two set the visibility of the filter line, the empty-list label and the import list,
    // which need their widgets and models to exist.
    refreshManual();
    refreshImport();
}

bool CampagneFormDialog::eventFilter(QObject* watched, QEvent* event) {
    // Remembers that the user has been in the message field. The event still goes to the base
    // class, so the field gets its focus as usual.
    if (watched == message_ && event->type() == QEvent::FocusIn) messageTouched_ = true;
    return QDialog::eventFilter(watched, event);
}

// Decides what survives a change of recipients. "Tous" drops the picked clients, the group and the
// filters; "Par groupe" drops just the picked clients; the other two drop nothing. Imported
// contacts stay in memory whichever mode is chosen, and enregistrer ignores whatever does not
// belong to the final mode.
void CampagneFormDialog::setMode(Mode m) {
    switch (m) {
    case Mode::tous:
        selection_.clear();
        groupeId_.reset();
        ville_.clear();
        pays_.clear();
        {
            // Clearing the fields would otherwise fire setFiltres and rebuild the list each time;
            // refreshMode below does it once.
            const QSignalBlocker b1(villeField_), b2(paysField_), b3(groupeBox_);
            villeField_->clear();
            paysField_->clear();
            groupeBox_->setCurrentIndex(-1);
        }
        break;
    case Mode::groupe: selection_.clear(); break;
    case Mode::manuel:
    case Mode::import: break;
    }
    mode_ = m;
    refreshMode();
}

void CampagneFormDialog::refreshMode() {
    // not typed: a card's own mode
    for (auto* card : modeCards_) card->setChecked(card->property("mode").toInt() == static_cast<int>(mode_));
    panel_->setCurrentIndex(static_cast<int>(mode_));
    clientsModel_->setChecked(selection_);
    refreshManual();
    refreshSummary();
}

// Keeps the clients whose first address contains both filters, ignoring case; an empty filter
// accepts everything. With "par" as city and no country, a client in "Paris" stays and one in
// "Lyon" goes.
std::vector<clients::Client> CampagneFormDialog::clientsFiltres() const {
    if (ville_.isEmpty() && pays_.isEmpty()) return input_.clients;
    const std::string ville = text::toLower(ville_.toStdString());
    const std::string pays = text::toLower(pays_.toStdString());
    std::vector<clients::Client> out;
    for (const auto& c : input_.clients) {
        const auto* adresse = campagnePremiereAdresse(c);
        // As soon as one filter is set, a client without an address cannot match and is left out;
        // with no filter, the early return above keeps it.
        if (!adresse) continue;
        // A missing or non-text value becomes an empty string, which contains no non-empty filter,
        // so that client is rejected.
        const auto champ = [&](std::string_view cle) {
            const auto* v = adresse->find(cle);
            const auto* s = v ? v->asString() : nullptr;
            return s ? text::toLower(*s) : std::string();
        };
        if (!ville.empty() && champ("ville").find(ville) == std::string::npos) continue;
        if (!pays.empty() && champ("pays").find(pays) == std::string::npos) continue;
        out.push_back(c);
    }
    return out;
}

// Rebuilds the rows from the filters and takes the ticks from selection_. Filtering does not
// deselect: with three clients ticked and a filter that shows one, the other two stay in
// selection_, are counted in the summary and are saved.
void CampagneFormDialog::refreshManual() {
    const auto list = clientsFiltres();
    std::vector<CampagneClientsModel::Row> rows;
    rows.reserve(list.size());
    for (const auto& c : list) {
        const bool checked = std::find(selection_.begin(), selection_.end(), c.id) != selection_.end();
        rows.push_back({c.id, QString::fromStdString(c.nom), formSubtitle(c), true, checked});
    }
    clientsModel_->setRows(std::move(rows));
    clientsStack_->setCurrentIndex(list.empty() ? 0 : 1);
    const bool filtered = !ville_.isEmpty() || !pays_.isEmpty();
    filterCount_->setVisible(filtered);
    clearFilters_->setVisible(filtered);
    filterCount_->setText(QStringLiteral("%1 client(s)").arg(list.size()));
}

void CampagneFormDialog::refreshImport() {
    std::vector<CampagneClientsModel::Row> rows;
    // A contact matched to no client has an empty id and a fixed subtitle. checkable is left at
    // its default, so no box is drawn.
    for (const auto& c : importes_)
        rows.push_back({c.clientId.value_or(""), QString::fromStdString(c.contact.nom),
                        c.clientId ? formSubtitle(c.contact) : QStringLiteral("Aucune fiche client")});
    importModel_->setRows(std::move(rows));
    importButton_->setText(importes_.empty() ? QStringLiteral("Choisir un fichier") : QStringLiteral("Modifier le fichier"));
    importCount_->setVisible(!importes_.empty());
    importList_->setVisible(!importes_.empty());
    // Counts the contacts read from the file, while the summary counts the client ids that
    // clientIdsImportes draws from them, so the two numbers can differ.
    importCount_->setText(QStringLiteral("%1 contact(s) importé(s)").arg(importes_.size()));
}

// Gives the number shown in the summary and tested by enregistrer before saving. Import and manual
// modes count the very lists that will be saved; the other two count loaded clients.
int CampagneFormDialog::nombreDestinataires() const {
    switch (mode_) {
    case Mode::import: return static_cast<int>(clientIdsImportes(importes_).size());
    case Mode::tous: return static_cast<int>(input_.clients.size());
    case Mode::groupe:
        // With no group chosen, control leaves the switch and returns the size of selection_,
        // which setMode empties on entering group mode: the count is 0 and saving is refused.
        if (groupeId_)
            return static_cast<int>(std::count_if(input_.clients.begin(), input_.clients.end(),
                                                  [&](const clients::Client& c) { return c.groupeId == groupeId_; }));
        break;
    case Mode::manuel: break;
    }
    return static_cast<int>(selection_.size());
}

void CampagneFormDialog::refreshSummary() {
    summary_->setText(AppTheme::iconText("info_outline") + QStringLiteral("  %1 destinataire(s) sélectionné(s)")
                                                               .arg(nombreDestinataires()));
}

// Changes what is listed, not who is selected, so the summary needs no refresh.
void CampagneFormDialog::setFiltres(const QString& ville, const QString& pays) {
    ville_ = ville;
    pays_ = pays;
    refreshManual();
}

void CampagneFormDialog::effacerFiltres() {
    {
        // With signals on, the first clear would rebuild the list with the country still applied,
        // then the second would rebuild it again. Blocking them leaves a single rebuild, by
        // setFiltres.
        const QSignalBlocker b1(villeField_), b2(paysField_);
        villeField_->clear();
        paysField_->clear();
    }
    setFiltres({}, {});
}

// Adds the id if absent, removes it if present, so selection_ holds no duplicate through this path
// and keeps the order of the clicks. The ticks are updated in place rather than by refreshManual,
// which would reset the list in the middle of a click.
void CampagneFormDialog::basculerClient(const std::string& id) {
    const auto it = std::find(selection_.begin(), selection_.end(), id);
    if (it == selection_.end()) selection_.push_back(id);
    else selection_.erase(it);
    clientsModel_->setChecked(selection_);
    refreshSummary();
}

// Inserts a token such as {{ville}} at the caret. In an edited message "Bonjour " that has not had
// the focus, a click on the "nom" chip gives "Bonjour {{nom}}" rather than a token at the start.
void CampagneFormDialog::insererParametre(const QString& key) {
    const QString token = QStringLiteral("{{") + key + QStringLiteral("}}");
    QTextCursor cursor = message_->textCursor();
    // Never placed by the user: the token goes at the end of the message.
    if (!messageTouched_) cursor.movePosition(QTextCursor::End);
    cursor.insertText(token);  // replaces the selection, if any
    // textCursor() returned a copy, so the moved cursor is written back; the caret then stands
    // after the token and the next insertion follows it.
    message_->setTextCursor(cursor);
    messageTouched_ = true;
}

void CampagneFormDialog::showError(const QString& text) { showMessage(this, text, MessageKind::failure); }

bool CampagneFormDialog::importerFichier(const std::filesystem::path& path) {
    std::vector<clients::Client> contacts;
    // The runtime_error handler must come first: it derives from std::exception, and the general
    // handler would otherwise catch it and show the other message.
    try {
        contacts = lireContacts(path.filename().string(), csv::readFileBytes(path));
    } catch (const std::runtime_error&) {
        // Unreadable or empty file, whatever the cause: the list stays as it was.
        showError(QString::fromUtf8(kImportIllisible));
        return false;
    } catch (const std::exception& e) {
        showError(QStringLiteral("Erreur lors de l'importation: ") + QString::fromUtf8(e.what()));
        return false;
    }
    // Reached only once the file has been read. A new import replaces the previous contacts
    // instead of adding to them.
    importes_ = rapprocherContacts(contacts, input_.clients);
    refreshImport();
    refreshSummary();
    return true;
}

void CampagneFormDialog::choisirFichier() {
    std::optional<std::filesystem::path> path;
    if (input_.pickFile) {
        path = input_.pickFile();
    } else {
        path = plugins::fileSelector().openFile(
            {.title = "Importer des destinataires", .acceptedTypes = {{"Contacts", {"json", "csv"}}}});
    }
    // No path, as when the choice is cancelled, leaves the previous import untouched.
    if (path) importerFichier(*path);
}

// Validates, builds the campaign in result_ and closes the dialog. On a refusal the dialog stays
// open and result_ is not touched.
void CampagneFormDialog::enregistrer() {
    const auto required = [](bool empty, QLabel* error) {
        error->setVisible(empty);
        return !empty;
    };
    bool ok = required(nom_->text().isEmpty(), nomError_);
    // required is called before "&& ok", so it runs even after an earlier failure and the empty
    // fields are marked together. Written the other way round, the short circuit would skip the
    // later labels.
    ok = required(objet_->text().isEmpty(), objetError_) && ok;
    ok = required(message_->toPlainText().isEmpty(), messageError_) && ok;
    if (!ok) return;
    // An empty recipient list would reach every client.
    if (mode_ != Mode::tous && nombreDestinataires() == 0) {
        showError(QString::fromUtf8(kAucunDestinataireChoisi));
        return;
    }
    // The clock is read once, so a new campaign's id, creation date and update date come from the
    // same instant.
    const DateTime now = input_.now ? input_.now() : DateTime::now();
    // An edit starts from the existing campaign, so its id, creation date, status and counters
    // survive; the lines below overwrite just what the form controls.
    Campagne c = input_.campagne.value_or(Campagne{.id = timedId("camp", now), .createdAt = now});
    c.nom = nom_->text().toStdString();
    c.objet = objet_->text().toStdString();
    c.message = message_->toPlainText().toStdString();
    c.canal = canal_;
    // At most one of the group id and the client list is filled. "Tous" leaves both empty, and a
    // group kept in memory from an earlier choice is dropped when another mode is saved.
    c.groupeId = mode_ == Mode::groupe ? groupeId_ : std::nullopt;
    c.clientIds = mode_ == Mode::manuel   ? selection_
                  : mode_ == Mode::import ? clientIdsImportes(importes_)
                                          : std::vector<std::string>{};
    c.updatedAt = now;
    if (!input_.campagne) {
        c.statut = StatutCampagne::brouillon;
        c.envoyesCount = c.erreursCount = 0;
    }
    // Set before accept(), which ends exec() in run; the caller then finds the campaign ready.
    result_ = std::move(c);
    accept();
}

}  // namespace tavrin::messagerie
