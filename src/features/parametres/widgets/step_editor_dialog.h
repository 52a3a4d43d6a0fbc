#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "features/parametres/models/parametres_commandes_rdv.h"
#include "features/parametres/models/parametres_ventes.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin::parametres {

// The identifier of an entry made in the settings: the name lower-cased,
// every UTF-16 unit outside a-z and 0-9 turned into "_" (nothing collapsed),
// then "_" and the creation time in milliseconds since 1970.
std::string parametresEntryId(const QString& name, std::int64_t epochMs);

struct StepIconChoice {
    std::string_view name;
    const char* tooltip;
};
// The 25 icons an order step or sub-step may carry, in picker order.
std::span<const StepIconChoice> stepIconChoices();
// The 14 colours of the palette, "#RRGGBB".
std::span<const char* const> stepColorPalette();

// The dialogs' title row: the chosen icon in the chosen colour, then the title.
class StepDialogHeader : public QWidget {
    Q_OBJECT
public:
    explicit StepDialogHeader(QWidget* parent = nullptr);
    void set(const QString& title, const std::string& icone, const std::string& couleur);
    QString title() const;
    QString iconGlyph() const;

private:
    QLabel* icon_;
    QLabel* title_;
};

// The 14 swatches; the one of the current colour is marked.
class StepColorPicker : public QWidget {
    Q_OBJECT
public:
    explicit StepColorPicker(QWidget* parent = nullptr);
    void setCurrent(const std::string& couleur);
signals:
    void picked(const QString& couleur);

private:
    std::vector<QAbstractButton*> swatches_;
};

// The 25 icons as a grid of 8 columns that scrolls in a 110 px box.
class StepIconPicker : public QWidget {
    Q_OBJECT
public:
    explicit StepIconPicker(QWidget* parent = nullptr);
    void setCurrent(const std::string& icone, const std::string& couleur);
signals:
    void picked(const QString& icone);

private:
    std::vector<QAbstractButton*> cells_;
};

// A chip with a glyph, a label and a tick at its end while on; a click asks
// for the opposite value.
class StepPermChip : public QAbstractButton {
    Q_OBJECT
public:
    StepPermChip(const QString& label, std::string_view glyph, QWidget* parent = nullptr);
    void setValue(bool on);
    bool value() const { return on_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QString glyph_;
    bool on_ = false;
};

// The frame both editors share: a rounded box with a fixed header and
// footer and a scrolling content between them.
class StepDialogFrame : public QDialog {
    Q_OBJECT
public:
    StepDialogFrame(int width, double maxHeightShare, const QString& primaryLabel, QWidget* parent);
    // Tests and the callers: the clock that makes new identifiers.
    void setClock(std::function<std::int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

protected:
    QVBoxLayout* content() const { return content_; }
    StepDialogHeader* header() const { return header_; }
    static QLabel* sectionLabel(const QString& text);
    // The name field under its caption, then the colour and icon pickers; a
    // pick is written to couleur or icone, then changed runs.
    QLineEdit* addNameAndLook(const QString& name, const QString& caption, const char* objectName,
                              StepColorPicker*& colors, StepIconPicker*& icons, std::string& couleur,
                              std::string& icone, std::function<void()> changed);
    virtual void onPrimary() = 0;
    std::int64_t nowMs() const;

private:
    StepDialogHeader* header_;
    QVBoxLayout* content_;
    std::function<std::int64_t()> nowMs_;
};

// "Nouveau step" / "Modifier le step": edits one order step and returns it.
class StepEditorDialog : public StepDialogFrame {
    Q_OBJECT
public:
    // step: the step to edit; none to create one. stepCount: the number of
    // steps in the section's list (the order of a new step).
    StepEditorDialog(const StepCommande* step, std::vector<ZoneImpression> zones, std::size_t stepCount,
                     QWidget* parent = nullptr);
    // The step of the last successful primary button.
    const std::optional<StepCommande>& result() const { return result_; }

protected:
    void onPrimary() override;

private:
    void redraw();

    std::optional<StepCommande> edited_;
    std::vector<ZoneImpression> zones_;
    std::size_t stepCount_;
    std::string couleur_;
    std::string icone_;
    bool peutImprimer_ = false;
    bool peutEncaisser_ = false;
    bool auto_ = false;
    std::vector<std::string> targeted_;
    std::optional<StepCommande> result_;

    QLineEdit* nom_;
    StepColorPicker* colors_;
    StepIconPicker* icons_;
    StepPermChip* imprimer_;
    StepPermChip* encaisser_;
    StepPermChip* autoChip_;
    QWidget* zonesBlock_;
    std::vector<std::pair<QCheckBox*, std::string>> zoneBoxes_;
};

}  // namespace tavrin::parametres
