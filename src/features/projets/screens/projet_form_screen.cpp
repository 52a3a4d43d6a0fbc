#include "features/projets/screens/projet_form_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/projets/screens/projets_widgets.h"
#include "features/projets/services/projets_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::projets {

QString ProjetFormScreen::budgetText(double budget) {
    return budget > 0 ? QString::fromStdString(formatFixed(budget, 2)) : QString();
}

ProjetFormScreen::ProjetFormScreen(std::optional<Projet> projet, std::vector<ProjetStatut> statuts, ProjetFormServices services,
                                   QWidget* parent)
    : QWidget(parent),
      projet_(std::move(projet)),
      statuts_(std::move(statuts)),
      services_(services),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      save_(std::make_unique<ventes::LatestLoad>(this)) {
    if (!services_.store) services_.store = &ProjetsService::instance();
    if (!services_.database) services_.database = &IsarDatabaseService::instance();
    if (projet_) {
        statutId_ = projet_->statutId;
        dateDebut_ = projet_->dateDebut;
        dateFin_ = projet_->dateFin;
        chefProjetId_ = projet_->chefProjetId;
        equipeIds_ = projet_->equipeIds;
    }
    if ((!statutId_ || statutId_->empty()) && !statuts_.empty()) statutId_ = statuts_.front().id;
    if (statutId_ && statutId_->empty()) statutId_.reset();

    setObjectName("projetFormScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#projetFormScreen { background: #F5F6F8; }");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QHBoxLayout* band = addColouredBand(root, "projetFormBar", QColor(0x00, 0x66, 0x99), QMargins(8, 8, 16, 8));
    auto* back = bandIconButton("backButton", "arrow_back", Qt::white, QStringLiteral("Retour"));
    connect(back, &QPushButton::clicked, this, [this] { finish(false); });
    band->addWidget(back);
    auto* title = new QLabel(projet_ ? QStringLiteral("Modifier le projet") : QStringLiteral("Nouveau projet"));
    title->setObjectName("title");
    title->setStyleSheet("color: white; font-size: 18px; font-weight: 600;");
    band->addWidget(title, 1);
    saveButton_ = new QPushButton(QStringLiteral("Enregistrer"));
    saveButton_->setObjectName("enregistrer");
    saveButton_->setStyleSheet("QPushButton { background: white; color: #006699; border: none; border-radius: 8px;"
                               " padding: 6px 16px; font-weight: 600; } QPushButton:disabled { color: #9CA3AF; }");
    connect(saveButton_, &QPushButton::clicked, this, [this] { enregistrer(); });
    band->addWidget(saveButton_);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QWidget;
    outer->setAutoFillBackground(false);
    auto* oh = new QHBoxLayout(outer);
    auto* form = new QWidget;
    form->setMaximumWidth(720);
    oh->addStretch();
    oh->addWidget(form, 100);
    oh->addStretch();
    auto* v = new QVBoxLayout(form);
    v->setSpacing(8);

    v->addWidget(projetsSection(QString::fromUtf8("Informations générales")));
    nom_ = new QLineEdit(projet_ ? QString::fromStdString(projet_->nom) : QString());
    nom_->setObjectName("nom");
    nom_->setPlaceholderText(QStringLiteral("Nom du projet *"));
    nom_->setStyleSheet(QString("QLineEdit { %1 }").arg(projetsFieldStyle()));
    v->addWidget(nom_);
    nomError_ = new QLabel(QStringLiteral("Nom requis"));
    nomError_->setObjectName("nomError");
    nomError_->setStyleSheet("color: #C42B1C; font-size: 12px;");
    nomError_->hide();
    v->addWidget(nomError_);
    description_ = new QPlainTextEdit(projet_ && projet_->description ? QString::fromStdString(*projet_->description) : QString());
    description_->setObjectName("description");
    description_->setPlaceholderText(QStringLiteral("Description"));
    description_->setStyleSheet(QString("QPlainTextEdit { %1 }").arg(projetsFieldStyle()));
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 3 + 24);
    v->addWidget(description_);
    statut_ = new QComboBox;
    statut_->setObjectName("statut");
    statut_->setPlaceholderText(QStringLiteral("Statut *"));
    statut_->setStyleSheet(QString("QComboBox { %1 } QComboBox::drop-down { border: none; width: 24px; }").arg(projetsFieldStyle()));
    for (const auto& s : statuts_)
        statut_->addItem(projetsDisc(QColor::fromRgba(s.couleur), 10), QString::fromStdString(s.nom), QString::fromStdString(s.id));
    statut_->setCurrentIndex(statutId_ ? statut_->findData(QString::fromStdString(*statutId_)) : -1);
    connect(statut_, &QComboBox::activated, this, [this](int i) { statutId_ = statut_->itemData(i).toString().toStdString(); });
    v->addWidget(statut_);

    v->addWidget(projetsSection(QStringLiteral("Planning & budget")));
    auto* dates = new QHBoxLayout;
    debut_ = new QPushButton;
    debut_->setObjectName("dateDebut");
    fin_ = new QPushButton;
    fin_->setObjectName("dateFin");
    for (auto* b : {debut_, fin_}) {
        b->setCursor(Qt::PointingHandCursor);
        dates->addWidget(b, 1);
    }
    connect(debut_, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(fin_, &QPushButton::clicked, this, [this] { pickDate(false); });
    v->addLayout(dates);
    budget_ = new QLineEdit(projet_ ? budgetText(projet_->budgetEstime) : QString());
    budget_->setObjectName("budget");
    budget_->setPlaceholderText(QString::fromUtf8("Budget estimé (€)"));
    budget_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    budget_->setStyleSheet(QString("QLineEdit { %1 }").arg(projetsFieldStyle()));
    v->addWidget(budget_);

    v->addWidget(projetsSection(QString::fromUtf8("Équipe")));
    chef_ = new QComboBox;
    chef_->setObjectName("chefProjet");
    chef_->setPlaceholderText(QStringLiteral("Chef de projet"));
    chef_->setStyleSheet(QString("QComboBox { %1 } QComboBox::drop-down { border: none; width: 24px; }").arg(projetsFieldStyle()));
    connect(chef_, &QComboBox::activated, this, [this](int i) {
        const QVariant id = chef_->itemData(i);
        chefProjetId_ = id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    });
    v->addWidget(chef_);
    equipesCaption_ = new QLabel(QString::fromUtf8("Équipes associées"));
    equipesCaption_->setObjectName("equipesCaption");
    equipesCaption_->setStyleSheet("font-weight: 600; margin-top: 6px;");
    v->addWidget(equipesCaption_);
    equipesBox_ = new QVBoxLayout;
    v->addLayout(equipesBox_);
    v->addStretch();
    scroll->setWidget(outer);
    root->addWidget(scroll, 1);

    refreshDates();
    rebuildChoices();

    ProjetsService* store = services_.store;
    IsarDatabaseService* db = services_.database;
    QPointer<ProjetFormScreen> self(this);
    load_->start([store, db, self]() -> std::function<void()> {
        // Either list may fail alone: its choices then stay empty.
        auto staff = std::make_shared<std::vector<std::pair<std::int64_t, QString>>>();
        auto teams = std::make_shared<std::vector<EquipeProjet>>();
        try {
            for (const auto& p : db->getPersonnels())
                staff->emplace_back(p.id, QString::fromStdString(p.prenom + " " + p.nom));
        } catch (const std::exception&) {
        }
        try {
            *teams = store->getEquipes();
        } catch (const std::exception&) {
        }
        return [self, staff, teams] {
            if (!self) return;
            self->staff_ = std::move(*staff);
            self->equipes_ = std::move(*teams);
            self->rebuildChoices();
        };
    });
}

ProjetFormScreen::~ProjetFormScreen() = default;

void ProjetFormScreen::rebuildChoices() {
    chef_->clear();
    chef_->addItem(QStringLiteral("Aucun"), QVariant());
    for (const auto& [id, name] : staff_) chef_->addItem(name, QVariant::fromValue<qlonglong>(id));
    // A lead no longer among the staff shows nothing, and stays unless another is picked.
    if (!chefProjetId_) chef_->setCurrentIndex(projet_ ? 0 : -1);
    else chef_->setCurrentIndex(chef_->findData(QVariant::fromValue<qlonglong>(*chefProjetId_)));

    while (QLayoutItem* item = equipesBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    equipesCaption_->setVisible(!equipes_.empty());
    for (const auto& e : equipes_) {
        auto* row = new QWidget;
        row->setObjectName("equipeRow");
        auto* rv = new QVBoxLayout(row);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(0);
        auto* box = new QCheckBox(QString::fromStdString(e.nom));
        box->setObjectName("equipe");
        box->setProperty("equipeId", QString::fromStdString(e.id));
        box->setChecked(std::find(equipeIds_.begin(), equipeIds_.end(), e.id) != equipeIds_.end());
        const std::string id = e.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            std::erase(equipeIds_, id);
            if (on) equipeIds_.push_back(id);
        });
        rv->addWidget(box);
        if (e.description && !e.description->empty()) {
            auto* d = new QLabel(QString::fromStdString(*e.description));
            d->setStyleSheet("color: #6B7280; font-size: 11px; margin-left: 24px;");
            rv->addWidget(d);
        }
        equipesBox_->addWidget(row);
    }
}

void ProjetFormScreen::refreshDates() {
    auto show = [](QPushButton* b, const std::optional<DateTime>& d, const QString& label) {
        b->setText(d ? projetsDayText(*d) : label);
        b->setStyleSheet(QString("QPushButton { %1 text-align: left; color: %2; }").arg(projetsFieldStyle(), d ? "#111827" : "#9CA3AF"));
    };
    show(debut_, dateDebut_, QString::fromUtf8("Date de début"));
    show(fin_, dateFin_, QStringLiteral("Date de fin"));
}

void ProjetFormScreen::pickDate(bool debut) {
    const auto picked = projetsPickDate(this, debut ? "projetDebutPicker" : "projetFinPicker",
                                        debut ? QString::fromUtf8("Date de début") : QStringLiteral("Date de fin"),
                                        debut ? dateDebut_ : dateFin_);
    if (!picked) return;
    if (debut) setDateDebut(*picked);
    else setDateFin(*picked);
}

void ProjetFormScreen::setDateDebut(const DateTime& d) {
    dateDebut_ = d;
    refreshDates();
}

void ProjetFormScreen::setDateFin(const DateTime& d) {
    dateFin_ = d;
    refreshDates();
}

void ProjetFormScreen::enregistrer() {
    if (saving_) return;
    const QString nom = nom_->text().trimmed();
    nomError_->setVisible(nom.isEmpty());
    if (nom.isEmpty()) return;
    if (!statutId_) {
        showMessage(this, QStringLiteral("Veuillez sélectionner un statut"), MessageKind::failure, std::chrono::seconds(4));
        return;
    }
    saving_ = true;
    saveButton_->setEnabled(false);
    saveButton_->setText(QStringLiteral("…"));
    const double budget = readAmount(budget_->text().toStdString());
    const QString desc = description_->toPlainText().trimmed();
    const std::optional<std::string> description =
        desc.isEmpty() ? std::nullopt : std::optional<std::string>(desc.toStdString());

    ProjetsService* store = services_.store;
    std::function<void()> write;
    if (!projet_) {
        const ProjetsService::NouveauProjet n{.nom = nom.toStdString(),
                                              .description = description,
                                              .statutId = *statutId_,
                                              .dateDebut = dateDebut_,
                                              .dateFin = dateFin_,
                                              .budgetEstime = budget,
                                              .chefProjetId = chefProjetId_,
                                              .equipeIds = equipeIds_};
        write = [store, n] { store->createProjet(n); };
    } else {
        Projet p = projet_->copyWith({.nom = nom.toStdString(),
                                      .statutId = *statutId_,
                                      .budgetEstime = budget,
                                      .equipeIds = equipeIds_});
        // The copy keeps a field given as none: a cleared description or
        // lead is set on it directly.
        p.description = description;
        p.chefProjetId = chefProjetId_;
        p.dateDebut = dateDebut_;
        p.dateFin = dateFin_;
        // Only what the form changed from the opened project is written.
        write = [store, base = *projet_, p, session = patchSession_] { store->modifierProjet(base, p, *session); };
    }
    QPointer<ProjetFormScreen> self(this);
    save_->start(
        [write, self]() -> std::function<void()> {
            write();
            return [self] {
                if (!self) return;
                self->saving_ = false;
                self->finish(true);
            };
        },
        [self](const QString& error) {
            // The page stays open with its values, ready for another try.
            if (!self) return;
            self->saving_ = false;
            self->saveButton_->setEnabled(true);
            self->saveButton_->setText(QStringLiteral("Enregistrer"));
            showError(self, error);
        });
}

void ProjetFormScreen::finish(bool saved) {
    if (onFinished) onFinished(saved);
    facturation::closePage(this);
}

}  // namespace tavrin::projets
