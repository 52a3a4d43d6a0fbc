#pragma once

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database_service_fixture.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::testing {

// The accounting and treasury services over a real database file on the
// server machine, with the clock held at a chosen local time in a zone whose
// local year turns an hour before UTC's.
class ComptaTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
        compta = std::make_unique<comptabilite::ComptabiliteService>(*service);
        treso = std::make_unique<tresorerie::TresorerieService>(*service, *compta);
    }
    void TearDown() override {
        treso.reset();
        compta.reset();
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }

    // The default chart, journals and year.
    void seed() { compta->initialize(); }

    std::vector<comptabilite::Ecriture> ecritures() { return service->getEcritures(); }

    // The message of the refusal that f raises, or "aucun refus".
    static std::string refus(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "aucun refus";
    }

    // "numero:debit:credit" per line, in line order.
    static std::vector<std::string> lignes(const comptabilite::Ecriture& e) {
        std::vector<std::string> out;
        for (const auto& l : e.lignes) out.push_back(l.compteNumero + ":" + fmt(l.debit) + ":" + fmt(l.credit));
        return out;
    }
    static std::string fmt(double v) {
        const double r = std::round(v * 100) / 100;
        std::string s = std::to_string(r);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
    // Removes an account of the chart.
    void sansCompte(const std::string& numero) {
        if (auto c = service->getCompteByNumero(numero)) service->deleteCompte(c->id);
        compta->clearCompteCache();
    }
    void avecCompte(const std::string& numero, const std::string& libelle = "Compte",
                    comptabilite::TypeCompte type = comptabilite::TypeCompte::detail) {
        service->addCompte(comptabilite::Compte{.id = "compte_" + numero, .numero = numero, .libelle = libelle,
                                                .type = type});
        compta->clearCompteCache();
    }

    ScopedTimeZone tz{"Europe/Paris"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2026, 3, 15, 10, 0));
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<tresorerie::TresorerieService> treso;
};

}  // namespace tavrin::testing
