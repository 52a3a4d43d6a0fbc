/*
 * Shows one invoice as a page and passes its actions on to the shared invoicing flows. The
 * constructor builds the lasting frame once: the bar, a stack of three pages, two columns and the
 * comment thread. loadData then fetches the invoice into facture_, and refreshView picks the page
 * and rebuilds the cards from it. Validation, cancellation, editing and the refresh signal all
 * come back through loadData, so the cards are redrawn from stored data and not patched in place.
 * Rights are read once, at construction, and decide which actions are offered.
 */
#include "features/facturation/screens/facture_detail_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/commentaire_thread.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facture_form_screen.h"
#include "features/facturation/services/facturation_service.h"

namespace tavrin::facturation {

namespace {

// Makes an empty card and hands its layout back through `body`, which must not be null. The frame
// has no parent until the caller puts it in a layout.
QFrame *fdCard(const QString &title, QVBoxLayout **body, const char *name) {
  auto *f = new QFrame;
  f->setObjectName(name);
  // The name serves as the style's id selector as well. QLabel derives from QFrame, so a selector
  // by class would draw the border around the labels inside the card too.
  f->setStyleSheet(QString("#%1 { background: white; border: 1px solid "
                           "#EBEBEB; border-radius: 10px; }")
                       .arg(name));
  auto *v = new QVBoxLayout(f);
  v->setContentsMargins(14, 12, 14, 12);
  if (!title.isEmpty()) {
    auto *t = new QLabel(title);
    t->setStyleSheet("font-weight: 600; font-size: 14px;");
    v->addWidget(t);
  }
  *body = v;
  return f;
}

QLabel *fdBadge(const QString &text, const QColor &color, const char *name) {
  auto *b = new QLabel(text);
  b->setObjectName(name);
  // The background is the text colour at alpha 30 of 255. HexArgb keeps that alpha in the string:
  // #C42B1C gives #1ec42b1c behind text in #c42b1c.
  QColor tint = color;
  tint.setAlpha(30);
  b->setStyleSheet(
      QString("background: %1; color: %2; border-radius: 8px; padding: 2px "
              "8px; font-size: 11px; font-weight: 600;")
          .arg(tint.name(QColor::HexArgb), color.name()));
  return b;
}

// The switch has no default, so a compiler that checks enum switches can point out a new
// enumerator. A value outside the cases gives an empty string.
QString fdType(TypeFacture t) {
  switch (t) {
  case TypeFacture::facture:
    return "Facture";
  case TypeFacture::proforma:
    return "Proforma";
  case TypeFacture::acompte:
    return "Acompte";
  }
  return {};
}

QString fdOrigine(OrigineFacture o) {
  switch (o) {
  case OrigineFacture::vente:
    return "Vente";
  case OrigineFacture::commande:
    return "Commande";
  case OrigineFacture::devis:
    return "Devis";
  case OrigineFacture::manuelle:
    return "Manuelle";
  case OrigineFacture::abonnement:
    return "Abonnement";
  case OrigineFacture::achat:
    return "Achat";
  }
  return {};
}

// Adds a label and value row to a card. The style applies to both sides, while the optional object
// name goes to the value alone, so a lookup by name finds the amount and not its caption.
void fdRow(QVBoxLayout *v, const QString &label, const QString &value,
           const QString &style = {}, const char *name = nullptr) {
  auto *h = new QHBoxLayout;
  auto *l = new QLabel(label);
  l->setStyleSheet(style);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  h->addWidget(l, 0, Qt::AlignTop);
  // A long value (the balance's status) wraps under itself, right-aligned,
  // rather than running out of the narrow totals card.
  auto *r = new QLabel(value);
  r->setStyleSheet(style);
  r->setWordWrap(true);
  r->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // With the stretch of 1 given below, the value takes the width the label leaves, which gives the
  // word wrap a definite width to work in.
  r->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  if (name)
    r->setObjectName(name);
  h->addWidget(r, 1);
  v->addLayout(h);
}

QFrame *fdDivider() {
  auto *d = new QFrame;
  d->setFrameShape(QFrame::HLine);
  d->setStyleSheet("color: #EBEBEB;");
  return d;
}

} // namespace

FactureDetailScreen::FactureDetailScreen(FacturationScreenServices services,
                                         std::string factureId, QWidget *parent)
    : QWidget(parent), services_(services), factureId_(std::move(factureId)) {
  setObjectName("FactureDetailScreen");
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto *bar = new QWidget;
  bar->setObjectName("factureAppBar");
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QString("#factureAppBar { background: %1; } "
                             "#factureAppBar QLabel { color: white; }"
                             "#factureAppBar QPushButton { background: "
                             "transparent; border: none; }")
                         .arg(QColor(AppTheme::primary).name()));
  auto *bh = new QHBoxLayout(bar);
  bh->setContentsMargins(16, 10, 16, 10);
  auto *back = new QPushButton;
  back->setObjectName("backButton");
  back->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
  connect(back, &QPushButton::clicked, this, [this] { closePage(this); });
  bh->addWidget(back);
  title_ = new QLabel("Facture");
  title_->setObjectName("title");
  title_->setStyleSheet("font-size: 18px; font-weight: bold;");
  bh->addWidget(title_);
  bh->addStretch();
  // The buttons start hidden because their display depends on the invoice and the rights.
  // refreshView shows them once an invoice is held.
  const auto iconButton = [&](const char *name, const char *icon,
                              const QString &tip) {
    auto *b = new QPushButton;
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, Qt::white, 22));
    b->setToolTip(tip);
    b->hide();
    bh->addWidget(b);
    return b;
  };
  editButton_ = iconButton("editButton", "edit", "Modifier");
  pdfButton_ = iconButton("pdfButton", "picture_as_pdf",
                          QString::fromUtf8("Générer PDF"));
  emailButton_ = iconButton("emailButton", "email", "Envoyer par email");
  menuButton_ = iconButton("menuButton", "more_vert", "Plus d'actions");
  connect(editButton_, &QPushButton::clicked, this,
          [this] { navigateToEdit(); });
  connect(pdfButton_, &QPushButton::clicked, this, [this] { generatePdf(); });
  connect(emailButton_, &QPushButton::clicked, this,
          [this] { envoyerParEmail(); });
  connect(menuButton_, &QPushButton::clicked, this, [this] {
    // The menu is rebuilt at each click, so its entries follow the invoice's current state. Each
    // action carries its code as data, and the handler compares codes, not French labels.
    QMenu menu(this);
    for (const QString &v : menuValues()) {
      // Any code other than the first two is labelled "Annuler", so a new entry in menuValues
      // needs its own label here and its own branch in handleMenuAction.
      const QString label = v == "validate"    ? "Valider"
                            : v == "duplicate" ? "Dupliquer"
                                               : "Annuler";
      menu.addAction(label)->setData(v);
    }
    // exec blocks until the menu closes and returns null when it is dismissed without a choice.
    if (QAction *a = menu.exec(
            menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))))
      handleMenuAction(a->data().toString());
  });
  root->addWidget(bar);

  body_ = new QStackedWidget;
  // The order of insertion matters: refreshView selects these pages by index, 0 for loading, 1 for
  // not found and 2 for the invoice.
  body_->addWidget(loadingPage());
  auto *missing = new QWidget;
  auto *mv = new QVBoxLayout(missing);
  mv->addStretch();
  auto *mi = new QLabel;
  mi->setPixmap(
      AppTheme::icon("receipt", QColor(0xB0, 0xB0, 0xB0), 56).pixmap(56, 56));
  mv->addWidget(mi, 0, Qt::AlignCenter);
  auto *ml = new QLabel(QString::fromUtf8("Facture non trouvée"));
  ml->setObjectName("notFound");
  mv->addWidget(ml, 0, Qt::AlignCenter);
  mv->addStretch();
  body_->addWidget(missing);
  auto *scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto *content = new QWidget;
  content->setObjectName("factureBody");
  content->setStyleSheet(QString("#factureBody { background: %1; }")
                             .arg(QColor(AppTheme::pageBackground).name()));
  auto *ch = new QHBoxLayout(content);
  ch->setContentsMargins(16, 16, 16, 16);
  ch->setSpacing(16);
  auto *leftW = new QWidget;
  left_ = new QVBoxLayout(leftW);
  left_->setContentsMargins(0, 0, 0, 0);
  // Top alignment keeps the shorter column at its own height instead of stretching it to match the
  // other.
  ch->addWidget(leftW, 1, Qt::AlignTop);
  auto *rightW = new QWidget;
  rightW->setFixedWidth(340);
  auto *rv = new QVBoxLayout(rightW);
  rv->setContentsMargins(0, 0, 0, 0);
  // The cards get a container of their own inside the right column. refreshView empties right_ at
  // each redraw, and the comment thread, placed beside that container, survives with its contents.
  auto *rightCards = new QWidget;
  right_ = new QVBoxLayout(rightCards);
  right_->setContentsMargins(0, 0, 0, 0);
  rv->addWidget(rightCards);
  thread_ = new CommentaireThread(
      {.database = services_.database, .users = services_.users}, "facture",
      factureId_, "Aucun commentaire.");
  rv->addWidget(thread_);
  rv->addStretch();
  ch->addWidget(rightW, 0, Qt::AlignTop);
  scroll->setWidget(content);
  body_->addWidget(scroll);
  root->addWidget(body_, 1);

  // The refresh value itself is ignored; any signal means reading the invoice again.
  refreshWatch_ =
      services_.refresh().listen([this](const int &) { loadData(); });
  // The rights come before the load because refreshView tests them when it draws. This is their
  // only reading, so a change of rights shows when the page is next opened.
  loadPermissions();
  loadData();
  // The thread loads separately from the invoice, and loadData does not reload it.
  thread_->loadCommentaires();
}

void FactureDetailScreen::loadPermissions() {
  const auto &u = services_.userService();
  canModify_ = hasFacturationRight(u, "modifier_facture");
  canValidate_ = hasFacturationRight(u, "valider_facture");
  canCancel_ = hasFacturationRight(u, "annuler_facture");
  canDuplicate_ = hasFacturationRight(u, "dupliquer_facture");
  canPrint_ = hasFacturationRight(u, "pdf_facture");
  canEmail_ = hasFacturationRight(u, "email_facture");
}

// Reads the invoice in two steps: a task that fetches it and a returned closure that applies it to
// the page. The task uses only the service pointer and its own copy of the id; members and widgets
// are touched in the closure or in the error callback.
void FactureDetailScreen::loadData() {
  loading_ = true;
  // Drawn at once with loading_ set. A first load shows the loading page, while a reload leaves
  // the present cards in place until the result arrives.
  refreshView();
  FacturationService *fs = &services_.service();
  load_.start(
      [self = this, fs, id = factureId_]() -> std::function<void()> {
        auto f = fs->getFactureById(id);
        return [self, f = std::move(f)] {
          // An empty result is stored as well, and that is what leads refreshView to the "not
          // found" page.
          self->facture_ = f;
          self->loading_ = false;
          self->refreshView();
        };
      },
      [self = this](const QString &error) {
        // facture_ is left as it was. After a failed reload the earlier invoice is drawn again;
        // after a failed first load the "not found" page appears, together with the message.
        self->loading_ = false;
        self->refreshView();
        showMessage(self, "Erreur: " + error, MessageKind::failure);
      });
}

// Computes the entries from the invoice held and the rights, in display order. Without an invoice
// the list is empty.
QStringList FactureDetailScreen::menuValues() const {
  QStringList out;
  if (!facture_)
    return out;
  // Validation needs a draft with at least one line. actionsCard repeats this condition for its
  // button, so the two must change together.
  if (facture_->statut == StatutFacture::brouillon &&
      !facture_->lignes.empty() && canValidate_)
    out << "validate";
  if (canDuplicate_)
    out << "duplicate";
  // Cancellation is offered only while nothing has been paid: an invoice of 10000 with 4000
  // settled has no such entry.
  if (facture_->statut != StatutFacture::annulee &&
      facture_->montantRegle == 0 && canCancel_)
    out << "cancel";
  return out;
}

// Takes the codes produced by menuValues; an unknown code does nothing.
void FactureDetailScreen::handleMenuAction(const QString &value) {
  if (value == "validate")
    validerFacture();
  else if (value == "cancel")
    showAnnulationDialog();
  else if (value == "duplicate")
    showMessage(this, QString::fromUtf8("Fonctionnalité à venir"),
                MessageKind::warning);
}

void FactureDetailScreen::validerFacture() {
  // The flow may call back after this page has been destroyed. QPointer becomes null in that case,
  // where a captured `this` would dangle.
  QPointer<FactureDetailScreen> self(this);
  validerFactureFlow(this, services_, factureId_, [self] {
    if (self)
      self->loadData();
  });
}

void FactureDetailScreen::showAnnulationDialog() {
  QPointer<FactureDetailScreen> self(this);
  annulerFactureFlow(this, services_, factureId_, [self] {
    if (self)
      self->loadData();
  });
}

// Works on the invoice already held, without a new read, and does nothing before one has loaded.
void FactureDetailScreen::generatePdf() {
  if (facture_)
    genererPdfFlow(this, *facture_);
}

void FactureDetailScreen::envoyerParEmail() {
  if (facture_)
    envoyerEmailFlow(this, *facture_);
}

// The form receives only the id, not the copy held here. Its closing callback carries no result,
// so the page reloads whether or not anything was saved.
void FactureDetailScreen::navigateToEdit() {
  QPointer<FactureDetailScreen> self(this);
  openPage(this, new FactureFormScreen(services_, {.factureId = factureId_}),
           [self] {
             if (self)
               self->loadData();
           });
}

// Brings the whole page in line with facture_, loading_ and the rights. It runs at the start and
// at the end of a load, so it must cope with both flags in any combination.
void FactureDetailScreen::refreshView() {
  title_->setText(facture_ ? ecranTexte(facture_->numero) : QString("Facture"));
  const bool shown = facture_ && !loading_;
  // Only a draft can be edited from here; the PDF and email buttons depend on the right alone once
  // an invoice is held.
  editButton_->setVisible(
      facture_ && facture_->statut == StatutFacture::brouillon && canModify_);
  pdfButton_->setVisible(facture_ && canPrint_);
  emailButton_->setVisible(facture_ && canEmail_);
  menuButton_->setVisible(bool(facture_));
  // The loading page is for the first load only. With an invoice already held, a reload goes on
  // showing it.
  if (loading_ && !facture_) {
    body_->setCurrentIndex(0);
    return;
  }
  if (!facture_) {
    body_->setCurrentIndex(1);
    return;
  }
  body_->setCurrentIndex(2);
  // During a reload the bar is updated but the old cards stay, which avoids an empty page between
  // two reads.
  if (!shown)
    return;
  // Both columns are emptied before being filled, otherwise each refresh would add a second set of
  // cards. Taking item 0 until none is left also removes the stretch at the end of the left
  // column.
  for (QVBoxLayout *col : {left_, right_})
    while (QLayoutItem *item = col->takeAt(0)) {
      // A stretch item has no widget, and deleting null is harmless. The layout item does not own
      // its widget, so both need deleting.
      delete item->widget();
      delete item;
    }
  // The reference is valid only until the next load replaces facture_. The cards copy what they
  // display into their widgets and must not keep it.
  const Facture &f = *facture_;
  left_->addWidget(headerCard(f));
  left_->addWidget(lignesCard(f));
  if (f.notes)
    left_->addWidget(notesCard(f));
  left_->addStretch();
  right_->addWidget(statusCard(f));
  right_->addWidget(totalsCard(f));
  right_->addWidget(actionsCard(f));
}

// Builds the identity card: number, status, dates, kind, linked invoice and client. Status wording
// and colour come from statutPresentation, which statusCard uses too, so the two cards agree.
QWidget *FactureDetailScreen::headerCard(const Facture &f) {
  QVBoxLayout *v = nullptr;
  auto *card = fdCard({}, &v, "headerCard");
  const auto st = statutPresentation(f.statut);
  auto *top = new QHBoxLayout;
  auto *num = new QLabel(ecranTexte(f.numero));
  num->setStyleSheet("font-size: 20px; font-weight: bold;");
  top->addWidget(num);
  top->addWidget(fdBadge(st.label, st.color, "statusBadge"));
  if (f.estEnRetard())
    top->addWidget(fdBadge("+" + QString::number(f.joursRetard()) + "j retard",
                           QColor(0xC4, 0x2B, 0x1C), "retardBadge"));
  top->addStretch();
  auto *dates = new QVBoxLayout;
  dates->addWidget(new QLabel("Date: " + ecranJour(f.dateFacture)), 0,
                   Qt::AlignRight);
  auto *ech =
      new QLabel(QString::fromUtf8("Échéance: ") + ecranJour(f.dateEcheance));
  ech->setObjectName("echeanceLabel");
  if (f.estEnRetard())
    ech->setStyleSheet("color: #C42B1C; font-weight: bold;");
  dates->addWidget(ech, 0, Qt::AlignRight);
  top->addLayout(dates);
  v->addLayout(top);
  auto *kind = new QLabel(fdType(f.type) + QString::fromUtf8(" — ") +
                          fdOrigine(f.origine));
  kind->setObjectName("kindLabel");
  kind->setStyleSheet("color: #6B6B6B;");
  v->addWidget(kind);
  auto *rel = new QHBoxLayout;
  const bool tp = isFactureTiersPayant(f);
  const NatureFacture nature = natureFacture(f);
  rel->addWidget(fdBadge(nature.label, nature.color, "natureBadge"));
  // The linked invoice is the opposite one of the pair: a third-party invoice points to the
  // client's, and the other way round. The badge appears only when a reference is found.
  if (auto ref = factureReferenceCroisee(f))
    rel->addWidget(fdBadge((tp ? QString::fromUtf8("Facture client liée : ")
                               : QString::fromUtf8("Facture tiers liée : ")) +
                               ecranTexte(*ref),
                           QColor(0x75, 0x75, 0x75), "referenceBadge"));
  rel->addStretch();
  v->addLayout(rel);
  v->addWidget(fdDivider());
  auto *client = new QHBoxLayout;
  // The name is decoded from UTF-8 before its first character is taken, so an accented initial
  // stays whole: "école" gives "É". An empty name gives "?".
  const QString initial =
      f.clientNom.empty()
          ? "?"
          : QString::fromStdString(f.clientNom).left(1).toUpper();
  auto *badge = new QLabel(initial);
  badge->setFixedSize(36, 36);
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet("background: #E0EEF5; color: #006699; border-radius: "
                       "18px; font-weight: bold;");
  client->addWidget(badge);
  auto *cv = new QVBoxLayout;
  auto *name = new QLabel(ecranTexte(f.clientNom));
  name->setObjectName("clientNom");
  name->setStyleSheet("font-weight: 600;");
  cv->addWidget(name);
  // Both contacts are optional, and an absent or empty one adds no blank line.
  for (const auto &s : {f.clientEmail, f.clientTelephone})
    if (s && !s->empty())
      cv->addWidget(new QLabel(ecranTexte(*s)));
  if (f.clientAdresse)
    cv->addWidget(new QLabel(ecranTexte(f.clientAdresse->formatted())));
  client->addLayout(cv, 1);
  v->addLayout(client);
  return card;
}

// Shows the lines in a read-only table, in stored order. The total comes from ligneTotalHT and is
// not worked out here.
QWidget *FactureDetailScreen::lignesCard(const Facture &f) {
  QVBoxLayout *v = nullptr;
  auto *card = fdCard("Lignes de facture", &v, "lignesCard");
  auto *table = new QTableWidget(int(f.lignes.size()), 6);
  table->setObjectName("lignesTable");
  table->setHorizontalHeaderLabels({"Description", QString::fromUtf8("Qté"),
                                    "Prix HT", "Remise", "TVA", "Total HT"});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setAlternatingRowColors(true);
  table->setShowGrid(false);
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < 6; ++c)
    table->horizontalHeader()->setSectionResizeMode(
        c, QHeaderView::ResizeToContents);
  for (std::size_t i = 0; i < f.lignes.size(); ++i) {
    const auto &l = f.lignes[i];
    // The cells follow the order of the column headers above; moving one means moving the other.
    const QString cells[] = {
        ecranTexte(l.description),      ecranNombre(l.quantite),
        ecranMontant(l.prixUnitaireHT), remiseText(l),
        ecranNombre(l.tauxTva) + "%",   ecranMontant(ligneTotalHT(l))};
    for (int c = 0; c < 6; ++c) {
      auto *item = new QTableWidgetItem(cells[c]);
      if (c > 0)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(int(i), c, item);
    }
  }
  // Allows 36 pixels for the header and 30 per line, up to 420. Three lines give 126; thirteen
  // would give 426 and are held at 420, beyond which the table may scroll.
  table->setMinimumHeight(std::min(420, 36 + 30 * int(f.lignes.size())));
  v->addWidget(table);
  return card;
}

QWidget *FactureDetailScreen::statusCard(const Facture &f) {
  QVBoxLayout *v = nullptr;
  auto *card = fdCard({}, &v, "statusCard");
  const auto st = statutPresentation(f.statut);
  auto *h = new QHBoxLayout;
  auto *bar = new QFrame;
  bar->setFixedSize(4, 40);
  bar->setStyleSheet(
      QString("background: %1; border-radius: 2px;").arg(st.color.name()));
  h->addWidget(bar);
  auto *icon = new QLabel;
  icon->setPixmap(
      AppTheme::icon(st.icon.toStdString(), st.color, 26).pixmap(26, 26));
  h->addWidget(icon);
  auto *tv = new QVBoxLayout;
  auto *label = new QLabel(st.label);
  label->setStyleSheet(QString("color: %1; font-weight: bold; font-size: 15px;")
                           .arg(st.color.name()));
  tv->addWidget(label);
  QString desc = st.description;
  const QString reste = ecranMontant(f.montantRestant());
  // A part payment replaces the general description with the state of the balance. An authorised
  // balance needs both the flag and its date; otherwise, with 4000 paid and 6000 remaining, the
  // text says the balance is locked in the treasury.
  if (f.statut == StatutFacture::partiellementPayee) {
    if (f.soldeAutoriseEnTresorerie && f.dateAutorisationSolde)
      desc = QString::fromUtf8("Solde autorisé le ") +
             ecranJourHeure(*f.dateAutorisationSolde) +
             QString::fromUtf8(" • Reste: ") + reste;
    else if (f.montantRegle > 0.01 && f.montantRestant() > 0.01)
      desc =
          QString::fromUtf8("Solde verrouillé en trésorerie • Reste: ") + reste;
    else
      desc = "Reste: " + reste;
  } else if (f.statut == StatutFacture::partiellementRemboursee) {
    desc = QString::fromUtf8("Remboursement partiel • Reste: ") + reste;
  }
  auto *d = new QLabel(desc);
  d->setObjectName("statusDescription");
  d->setWordWrap(true);
  d->setStyleSheet("color: #6B6B6B;");
  tv->addWidget(d);
  h->addLayout(tv, 1);
  v->addLayout(h);
  return card;
}

// Lists the amounts in the order they build up: subtotal, global discount, net, VAT by rate,
// total, then payments. The figures come from the invoice's own methods, so nothing is recomputed
// here.
QWidget *FactureDetailScreen::totalsCard(const Facture &f) {
  QVBoxLayout *v = nullptr;
  auto *card = fdCard({}, &v, "totalsCard");
  fdRow(v, "Sous-total HT", ecranMontant(f.sousTotalHT()));
  // The discount is displayed with a minus sign, and its row is left out when there is none.
  if (f.remiseGlobale > 0)
    fdRow(v, "Remise", "-" + ecranMontant(f.montantRemiseGlobale()),
          "color: #0F7B0F;");
  fdRow(v, "Total HT", ecranMontant(f.totalHT()));
  v->addWidget(fdDivider());
  for (const auto &t : f.detailTva())
    fdRow(v, "TVA " + ecranNombre(t.taux) + "%", ecranMontant(t.montantTva));
  v->addWidget(fdDivider());
  fdRow(v, "Total TTC", ecranMontant(f.totalTTC()),
        "font-weight: bold; font-size: 16px;", "totalTTC");
  // An invoice without any payment ends at its total, with no paid or remaining row.
  if (f.montantRegle > 0) {
    v->addWidget(fdDivider());
    fdRow(v, QString::fromUtf8("Réglé"), ecranMontant(f.montantRegle),
          "color: #0F7B0F;");
    // The balance has a status only if something is paid and something remains, each above 0.01,
    // which keeps rounding residues out. A 40000 invoice paid in full skips this row.
    if (f.montantRegle > 0.01 && f.montantRestant() > 0.01) {
      const QString text =
          f.soldeAutoriseEnTresorerie && f.dateAutorisationSolde
              ? QString::fromUtf8("Autorisé le ") +
                    ecranJourHeure(*f.dateAutorisationSolde)
              : QString::fromUtf8("Verrouillé en attente du bouton \"Solder\"");
      fdRow(v, "Statut du solde", text,
            f.soldeAutoriseEnTresorerie ? "color: #0078D4;"
                                        : "color: #8A8A8A;");
    }
    // The remainder turns from orange to green at or below kSeuilSoldeRegle, so a negligible
    // residue reads as settled.
    fdRow(v, QString::fromUtf8("Reste à payer"),
          ecranMontant(f.montantRestant()),
          f.montantRestant() > kSeuilSoldeRegle ? "color: #D83B01;" : "color: #0F7B0F;");
  }
  return card;
}

QWidget *FactureDetailScreen::notesCard(const Facture &f) {
  QVBoxLayout *v = nullptr;
  auto *card = fdCard("Notes", &v, "notesCard");
  auto *n = new QLabel(ecranTexte(f.notes.value_or("")));
  n->setWordWrap(true);
  v->addWidget(n);
  return card;
}

// Repeats the main actions as wide buttons, under the same rights as the bar. Their handlers
// capture `this` and not `f`, because a reload replaces the invoice behind that reference.
QWidget *FactureDetailScreen::actionsCard(const Facture &f) {
  QVBoxLayout *v = nullptr;
  auto *card = fdCard("Actions", &v, "actionsCard");
  if (f.statut == StatutFacture::brouillon && !f.lignes.empty() &&
      canValidate_) {
    auto *b = new QPushButton("Valider la facture");
    b->setObjectName("validerButton");
    b->setStyleSheet("QPushButton { background: #0F7B0F; color: white; "
                     "border-radius: 6px; padding: 8px; }");
    connect(b, &QPushButton::clicked, this, [this] { validerFacture(); });
    v->addWidget(b);
  }
  if (canPrint_) {
    auto *b = new QPushButton(QString::fromUtf8("Télécharger PDF"));
    b->setObjectName("telechargerPdfButton");
    connect(b, &QPushButton::clicked, this, [this] { generatePdf(); });
    v->addWidget(b);
  }
  if (canEmail_) {
    auto *b = new QPushButton("Envoyer par email");
    b->setObjectName("envoyerEmailButton");
    connect(b, &QPushButton::clicked, this, [this] { envoyerParEmail(); });
    v->addWidget(b);
  }
  return card;
}

} // namespace tavrin::facturation
