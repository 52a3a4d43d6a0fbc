#pragma once

#include <string>
#include <string_view>

// Unicode-aware text helpers over UTF-8. Never use toupper/tolower on bytes:
// "é" must give "É", and "é" and "É" must fold together.
namespace tavrin::text {

std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);
// Unicode simple case folding, the key for case-insensitive equality and order.
std::string foldCase(std::string_view s);
// Three-way comparison of the case-folded forms (negative, zero, positive).
int compareFolded(std::string_view a, std::string_view b);
bool equalsFolded(std::string_view a, std::string_view b);
// First code point, upper-cased with Unicode rules ("" for empty text).
std::string firstCharUpper(std::string_view s);
// Leading and trailing white space removed (Unicode white space included).
std::string trim(std::string_view s);
// Number of code points.
std::size_t length(std::string_view s);

// Natural order of names: runs of ASCII digits compare by value (when they fit
// 64 bits), other runs by UTF-16 code units, so "Table 9" comes before
// "Table 10". Negative, zero or positive; A01 and A1 are equal.
int naturalCompare(std::string_view a, std::string_view b);

// Whether a French noun counted n takes its plural: from 2 on ("0 vente",
// "1,5 kilo", "2 ventes").
bool takesPlural(double n);
// The count and its noun, French style: "1 vente", "2 ventes", "0 vente".
// Without a plural given, the singular with an "s".
std::string countNoun(long long n, std::string_view singular, std::string_view plural = {});

}  // namespace tavrin::text
