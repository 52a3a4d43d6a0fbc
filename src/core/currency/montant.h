#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/currency/app_constants.h"

namespace tavrin {

// An amount of money on the file's grid: whole francs, or hundredths while
// the decimals are shown. It is counted in hundredths, so that amounts made
// before and after the setting changed still add exactly; an amount made
// under a setting is a whole number of that setting's steps.
//
// It is made from a figure once, by one rule (to the nearest step, halves
// away from zero, a computed 1250.4999999 read as the half it was typed as),
// and never rounded again: sums and differences are exact, a product by a
// quantity or a rate is a new amount made once, and a whole split into
// parts gives parts that add up to it.
//
// Stored records keep their amounts as numbers: valeur() is the figure they
// hold, arrondi() the amount a figure stands for.
class Montant {
public:
    constexpr Montant() = default;

    // The grid's step in hundredths: 100 for whole francs, 1 for hundredths.
    static std::int64_t pas() { return AppConstants::showDecimals ? 1 : 100; }

    // The figure on the grid in force. A figure that is no number, or
    // beyond any amount a file holds, is 0.
    static Montant arrondi(double figure) {
        const bool centimes = AppConstants::showDecimals;
        const double unites = centimes ? 100.0 : 1.0;
        const double x = figure * unites;
        if (!(std::abs(x) < 9e15)) return {};
        const double r = std::round(x + std::copysign(1e-7, x));
        return Montant(static_cast<std::int64_t>(r) * (centimes ? 1 : 100));
    }

    // A stored figure as it stands, to the hundredth whatever the grid: a
    // payment the previous release kept in hundredths reads as it was made.
    static Montant lu(double figure) {
        const double x = figure * 100.0;
        if (!(std::abs(x) < 9e15)) return {};
        return Montant(static_cast<std::int64_t>(std::round(x + std::copysign(1e-7, x))));
    }

    static constexpr Montant enCentimes(std::int64_t c) { return Montant(c); }

    constexpr std::int64_t centimes() const { return centimes_; }
    double valeur() const { return static_cast<double>(centimes_) / 100.0 + 0.0; }

    // This amount times a quantity or a rate (0.7 for 70 %): a new amount,
    // rounded once.
    Montant fois(double facteur) const { return arrondi(valeur() * facteur); }
    // The VAT a price holds at a rate in percent: price × rate ÷ (100 + rate),
    // rounded once; none without a positive rate.
    Montant tvaIncluse(double taux) const {
        if (!(taux > 0)) return {};
        return arrondi((valeur() * taux) / (taux + 100));
    }

    constexpr Montant operator+(Montant o) const { return Montant(centimes_ + o.centimes_); }
    constexpr Montant operator-(Montant o) const { return Montant(centimes_ - o.centimes_); }
    constexpr Montant operator-() const { return Montant(-centimes_); }
    constexpr Montant& operator+=(Montant o) {
        centimes_ += o.centimes_;
        return *this;
    }
    constexpr Montant& operator-=(Montant o) {
        centimes_ -= o.centimes_;
        return *this;
    }
    constexpr auto operator<=>(const Montant&) const = default;
    constexpr bool estNul() const { return centimes_ == 0; }

    // The whole split into parts proportional to the weights (negative or
    // non-number weights count as 0), each a whole number of steps, that add
    // up to the whole exactly: each part takes its proportion's whole steps,
    // and the steps left go to the largest remainders, the first ones on a
    // tie. Without any weight, the last part takes it all. A whole off the
    // grid (a stored figure in hundredths read in whole francs) leaves its
    // odd hundredths on the last part.
    static std::vector<Montant> repartir(Montant total, const std::vector<double>& poids);

private:
    explicit constexpr Montant(std::int64_t c) : centimes_(c) {}
    std::int64_t centimes_ = 0;
};

inline std::vector<Montant> Montant::repartir(Montant total, const std::vector<double>& poids) {
    std::vector<Montant> parts(poids.size());
    if (parts.empty()) return parts;
    if (total.centimes_ < 0) {
        parts = repartir(-total, poids);
        for (auto& p : parts) p = -p;
        return parts;
    }
    const std::int64_t step = pas();
    const std::int64_t pasTotal = total.centimes_ / step;
    const std::int64_t reste = total.centimes_ - pasTotal * step;
    long double somme = 0;
    std::vector<long double> w(poids.size(), 0);
    for (std::size_t i = 0; i < poids.size(); ++i)
        if (std::isfinite(poids[i]) && poids[i] > 0) somme += w[i] = poids[i];
    if (!(somme > 0)) {
        parts.back() = total;
        return parts;
    }
    std::vector<long double> fractions(poids.size(), 0);
    std::int64_t donnes = 0;
    for (std::size_t i = 0; i < poids.size(); ++i) {
        const long double quota = static_cast<long double>(pasTotal) * w[i] / somme;
        auto entier = static_cast<std::int64_t>(std::floor(quota));
        entier = std::clamp<std::int64_t>(entier, 0, pasTotal - donnes);
        fractions[i] = w[i] > 0 ? quota - static_cast<long double>(entier) : -1;
        parts[i].centimes_ = entier * step;
        donnes += entier;
    }
    for (std::int64_t k = donnes; k < pasTotal; ++k) {
        std::size_t meilleur = 0;
        for (std::size_t i = 1; i < fractions.size(); ++i)
            if (fractions[i] > fractions[meilleur]) meilleur = i;
        parts[meilleur].centimes_ += step;
        fractions[meilleur] -= 1;
    }
    parts.back().centimes_ += reste;
    return parts;
}

}  // namespace tavrin
