#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <string>
#include <vector>

#include "features/facturation/screens/facturation_screens_test_fixture.h"
#include "features/facturation/widgets/document_list_skeleton.h"

namespace tavrin::facturation::testing {

// What the credit-note and settlement list tests read off their screens.
class ListesScreensTest : public FacturationScreensTest {
protected:
    static QStringList values(const std::vector<RowAction>& actions) {
        QStringList out;
        for (const auto& a : actions) out << a.value;
        return out;
    }
    // The row of the record `id` among the visible ones, -1 when hidden.
    template <class T>
    static int rowOf(const std::vector<T>& visible, const std::string& id) {
        for (int i = 0; i < int(visible.size()); ++i)
            if (visible[std::size_t(i)].id == id) return i;
        return -1;
    }
    static QString stat(QWidget* root, const char* key) {
        auto* l = root->findChild<QLabel*>(QString("statCount_") + key);
        return l ? l->text() : "<absent>";
    }
    static QString tile(QWidget* root, const char* key) {
        auto* l = root->findChild<QLabel*>(QString("tileValue_") + key);
        return l ? l->text() : "<absent>";
    }
    // The texts of the detail dialog on display, then closes it.
    static QStringList detailTexts() {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "detailDialog") {
                for (auto* l : d->findChildren<QLabel*>()) out << l->text();
                d->findChild<QPushButton*>("closeButton")->click();
            }
        settle();
        return out;
    }
};

}  // namespace tavrin::facturation::testing
