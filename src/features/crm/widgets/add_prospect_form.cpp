/*
 * Builds the manual prospect form, checks it and stores the result. saveProspect() goes through
 * the rules, builds the record, checks the right, then hands a copy to save_, whose first function
 * writes it and whose returned function adds it to the opener's list and closes the form. A
 * refusal or a failed write leaves the form open with its text. The save may finish after the form
 * is gone, so its functions hold the service and a guarded pointer, not the form itself.
 */
#include "features/crm/widgets/add_prospect_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/crm/widgets/crm_screen_parts.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/crm/services/prospect_import.h"
#include "features/crm/services/prospect_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "core/widgets/number_field.h"

namespace tavrin::crm {

namespace {

// For fields that may be left out: blanks alone count as absent, so "   " gives nullopt and "
// Dakar " gives "Dakar". The required fields are stored as plain strings and do not pass through
// here.
std::optional<std::string> prosFormOpt(const LumoTextField* f) {
    const QString t = f->text().trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

QLabel* prosFormSection(const QString& t) {
    auto* l = new QLabel(t);
    l->setStyleSheet("font-size: 15px; font-weight: 700; color: #1A1A1A; margin-top: 10px;");
    return l;
}

}  // namespace

// The road is the right that a save must hold. Without one from the caller, it is the right to
// create a prospect.
AddProspectForm::AddProspectForm(ProspectService& service, QWidget* parent, std::optional<CrmRight> road)
    : QDialog(parent),
      service_(service),
      road_(road.value_or(crmRightCreerProspect())),
      // A save outlives a form closed meanwhile: the prospect still joins the
      // opener's list, without a message.
      save_(std::make_unique<ventes::LatestLoad>(parent ? static_cast<QObject*>(parent) : this)) {
    setObjectName("addProspectForm");
    setWindowTitle(QStringLiteral("Nouveau prospect"));
    setFixedWidth(700);
    setMaximumHeight(700);
    resize(700, 700);
    setStyleSheet("QDialog#addProspectForm { background: white; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    QLayout* entete = crmDialogHeader(this, "edit", "#DBEAFE", "#3B82F6", QStringLiteral("Nouveau prospect"),
                                      "prospectFormClose");
    entete->setContentsMargins(24, 18, 16, 8);
    racine->addLayout(entete);

    // Only the fields scroll. The header and the footer stay outside the scroll area, so the
    // buttons remain in reach at any height.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body_ = new QWidget;
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(24, 0, 24, 12);
    // Sets two fields side by side. It takes the wrappers, which is why callers pass
    // parentWidget(): laying out the input itself would pull it away from its label.
    auto paire = [&](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        v->addLayout(h);
    };
    // field() takes the keyboard kind as an int and turns it back into the enum.
    const int email = static_cast<int>(LumoKeyboardType::email), phone = static_cast<int>(LumoKeyboardType::phone),
              number = static_cast<int>(LumoKeyboardType::number);
    v->addWidget(prosFormSection(QStringLiteral("Informations personnelles")));
    prenom_ = field("prenomField", "person", QStringLiteral("Prénom"), true, std::nullopt, 1);
    nom_ = field("nomField", "person", QStringLiteral("Nom"), true, std::nullopt, 1);
    paire(prenom_->parentWidget(), nom_->parentWidget());
    entreprise_ = field("entrepriseField", "business", QStringLiteral("Entreprise"), true, std::nullopt, 1);
    v->addWidget(entreprise_->parentWidget());
    v->addWidget(prosFormSection(QStringLiteral("Contact")));
    email_ = field("emailField", "email", QStringLiteral("Email"), true, email, 1);
    v->addWidget(email_->parentWidget());
    telephone_ = field("telephoneField", "phone", QStringLiteral("Téléphone"), true, phone, 1);
    v->addWidget(telephone_->parentWidget());
    adresse_ = field("adresseField", "home", QStringLiteral("Adresse"), false, std::nullopt, 1);
    v->addWidget(adresse_->parentWidget());
    ville_ = field("villeField", "location_city", QStringLiteral("Ville"), false, std::nullopt, 1);
    pays_ = field("paysField", "public", QStringLiteral("Pays"), false, std::nullopt, 1);
    paire(ville_->parentWidget(), pays_->parentWidget());
    v->addWidget(prosFormSection(QStringLiteral("Qualification")));
    secteur_ = field("secteurField", "work", QStringLiteral("Secteur d'activité"), false, std::nullopt, 1);
    v->addWidget(secteur_->parentWidget());
    // Gives back the wrapper for the layout and the combo box for reading the value. The current
    // text must be one of the entries, since a combo box that is not editable ignores another one.
    auto combo = [&](const char* name, const QString& label, const QStringList& entries, const QString& current) {
        auto* w = new QWidget;
        auto* cv = new QVBoxLayout(w);
        cv->setContentsMargins(0, 0, 0, 0);
        auto* l = new QLabel(label);
        l->setStyleSheet("color: #6B7280; font-size: 12px;");
        cv->addWidget(l);
        auto* c = new QComboBox;
        c->setObjectName(name);
        c->addItems(entries);
        c->setCurrentText(current);
        cv->addWidget(c);
        return std::make_pair(w, c);
    };
    // parseStatut() compares these exact labels, so a reworded one has to change there as well or
    // it is saved as froid.
    auto [sw, sc] = combo("statutCombo", QStringLiteral("Statut"),
                          {"Chaud", QStringLiteral("Tiède"), "Froid", QStringLiteral("Qualifié")}, "Froid");
    // The source is stored as the text shown here, so rewording an entry changes what new
    // prospects hold.
    auto [ow, oc] = combo("sourceCombo", QStringLiteral("Source"),
                          {"Web", QStringLiteral("Téléphone"), "Email", QStringLiteral("Référence"), "Salon",
                           QStringLiteral("Réseaux sociaux"), QStringLiteral("Publicité"), "Autre"},
                          "Web");
    statut_ = sc;
    source_ = oc;
    paire(sw, ow);
    valeur_ = field("valeurField", "payments",
                    QStringLiteral("Valeur estimée (") + QString::fromStdString(AppConstants::currencySymbol) + ")", false,
                    number, 1);
    score_ = field("scoreField", "grade", QStringLiteral("Score (0-100)"), false, number, 1);
    paire(valeur_->parentWidget(), score_->parentWidget());
    notes_ = field("notesField", "notes", QStringLiteral("Notes"), false, std::nullopt, 3);
    v->addWidget(notes_->parentWidget());
    v->addStretch();
    scroll->setWidget(body_);
    racine->addWidget(scroll, 1);

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(24, 8, 24, 18);
    pied->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Annuler"));
    cancel_->setObjectName("prospectFormCancel");
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    pied->addWidget(cancel_);
    create_ = new QPushButton(QStringLiteral("Créer"));
    create_->setObjectName("prospectFormCreate");
    // Enter in the dialog presses this button.
    create_->setDefault(true);
    create_->setStyleSheet("QPushButton { background: #3B82F6; color: white; border-radius: 8px; padding: 8px 20px; }"
                           "QPushButton:disabled { background: #93C5FD; }");
    connect(create_, &QPushButton::clicked, this, [this] { saveProspect(); });
    pied->addWidget(create_);
    racine->addLayout(pied);
}

// Defined here because the header only declares LatestLoad, and deleting it through the unique_ptr
// needs the full type.
AddProspectForm::~AddProspectForm() = default;

// Makes a label and an input in a wrapper of their own and returns the input. The object name also
// selects a rule: "scoreField" gets whole numbers.
LumoTextField* AddProspectForm::field(const char* name, const char* icon, const QString& label, bool required,
                                      std::optional<int> keyboard, int lines) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* l = new QLabel(label);
    l->setStyleSheet("color: #6B7280; font-size: 12px;");
    v->addWidget(l);
    const bool isEmail = keyboard && *keyboard == static_cast<int>(LumoKeyboardType::email);
    LumoTextFieldOptions o{.hint = label, .prefixIcon = icon, .maxLines = lines};
    if (keyboard) o.keyboardType = static_cast<LumoKeyboardType>(*keyboard);
    // The score is a whole number; the value is money.
    if (std::string_view(name) == "scoreField") o.number = NumberRule{.decimals = 0, .negative = true};
    // A field with no rule gets no validator. The required rule looks at the text untrimmed, so
    // blanks alone satisfy it. For the email, "" is reported as required, "awa.sahel.sn" as
    // invalid, and a lone "@" passes.
    if (required || isEmail)
        o.validator = [required, isEmail](const QString& t) -> std::optional<QString> {
            if (required && t.isEmpty()) return QStringLiteral("Ce champ est requis");
            if (isEmail && !t.isEmpty() && !t.contains('@')) return QStringLiteral("Email invalide");
            return std::nullopt;
        };
    auto* f = new LumoTextField(o);
    f->setObjectName(name);
    // Adding the input to a layout already set on the wrapper makes the wrapper its parent at
    // once; the constructor counts on that when it calls parentWidget().
    v->addWidget(f);
    return f;
}

// Exact match on the displayed label. "Froid" has no test of its own: it and any unknown text give
// froid.
ProspectStatut AddProspectForm::parseStatut(const QString& label) {
    if (label == "Chaud") return ProspectStatut::chaud;
    if (label == QStringLiteral("Tiède")) return ProspectStatut::tiede;
    if (label == QStringLiteral("Qualifié")) return ProspectStatut::qualifie;
    return ProspectStatut::froid;
}

// Locks both buttons while a save runs. Escape still closes the form, so the end of a save cannot
// assume that it is open.
void AddProspectForm::setSaving(bool saving) {
    saving_ = saving;
    cancel_->setEnabled(!saving);
    create_->setEnabled(!saving);
    create_->setText(saving ? QStringLiteral("…") : QStringLiteral("Créer"));
}

void AddProspectForm::saveProspect() {
    // Stops a second call while the first save is still running, also when it does not come from
    // the button.
    if (saving_) return;
    bool ok = true;
    // Goes through all the fields without stopping at the first error, so that each one shows its
    // message. The number fields are here although optional, because their text may not read as a
    // number; the other optional fields have no rule to check.
    for (LumoTextField* f : {prenom_, nom_, entreprise_, email_, telephone_, valeur_, score_}) {
        f->revalidate();
        ok = ok && f->errorText().isEmpty();
    }
    if (!ok) return;
    const auto trimmed = [](const LumoTextField* f) { return f->text().trimmed().toStdString(); };
    // Drawn only once the fields pass, so a form refused by its rules uses up no identifier.
    if (idCreation_.empty()) idCreation_ = service_.generateNewId();
    // An empty value or score is saved as 0, since number() then holds nothing. Both dates are the
    // time of this attempt and are taken anew on a retry.
    Prospect p{.id = idCreation_,
               .nom = trimmed(nom_),
               .prenom = trimmed(prenom_),
               .entreprise = trimmed(entreprise_),
               .email = trimmed(email_),
               .telephone = trimmed(telephone_),
               .statut = parseStatut(statut_->currentText()),
               .source = source_->currentText().toStdString(),
               .dateCreation = DateTime::now(),
               .derniereActivite = DateTime::now(),
               .valeurEstimee = valeur_->number().value_or(0),
               .noteQualification = static_cast<std::int64_t>(score_->number().value_or(0)),
               .adresse = prosFormOpt(adresse_),
               .ville = prosFormOpt(ville_),
               .pays = prosFormOpt(pays_),
               .secteurActivite = prosFormOpt(secteur_),
               .notes = prosFormOpt(notes_)};
    // Set before the right is checked and before anything is written, so it shows what was built,
    // not what was stored.
    lastBuilt_ = p;
    // Checked before the buttons are locked, so a refusal can return without unlocking them.
    try {
        service_.checkRight(road_);
    } catch (const std::exception& e) {
        showError(parentWidget() ? parentWidget() : this, QString::fromUtf8(e.what()));
        return;
    }
    setSaving(true);
    // The functions below may run after the form is destroyed. They capture the service by
    // pointer, so it must outlive the save, and the form through a QPointer, which turns null when
    // the form goes.
    ProspectService* service = &service_;
    QPointer<AddProspectForm> moi(this);
    save_->start(
        [service, p, moi]() -> std::function<void()> {
            // If this throws, the error function runs in place of the returned one, so a prospect
            // that was not stored does not enter the list.
            service->storeProspect(p);
            return [service, p, moi] {
                // Comes before the check on the form: the prospect is stored by now and belongs in
                // the opener's list even if the form has gone.
                service->appendProspects({p});
                if (!moi) return;
                // Taken before accept(), so that the message does not need the form once it has
                // closed.
                QWidget* opener = moi->parentWidget();
                moi->setSaving(false);
                moi->accept();
                if (opener) showMessage(opener, QStringLiteral("Prospect créé avec succès"), MessageKind::success);
            };
        },
        [moi](const QString& erreur) {
            // With the form gone there is nothing to unlock and no message is shown.
            if (!moi) return;
            moi->setSaving(false);
            showError(moi->parentWidget() ? moi->parentWidget() : moi.data(), erreur);
        });
}

}  // namespace tavrin::crm
