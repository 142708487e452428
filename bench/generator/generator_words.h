#pragma once

// Random choices and the word lists the data generator builds its names from. Only the
// generator uses this header.

#include "core/amount.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// A small deterministic generator (splitmix64): the same seed gives the same data on every
// platform, which the standard distributions do not promise.
class GeneratorRandom {
public:
    explicit GeneratorRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // lo..hi inclusive.
    int between(int lo, int hi);
    qint64 between64(qint64 lo, qint64 hi);
    // True with probability p.
    bool chance(double p);
    double unit();
    // Whole cents lo..hi as an amount.
    Amount cents(qint64 lo, qint64 hi);
    template <typename T>
    const T& pick(const std::vector<T>& items) { return items[size_t(between(0, int(items.size()) - 1))]; }
    const QString& pick(const QStringList& items) { return items[between(0, int(items.size()) - 1)]; }
    QDate dateBetween(const QDate& first, const QDate& last);

private:
    std::uint64_t state_;
};

// One kind of goods: the names it makes and how it is bought and sold.
struct GoodsKind {
    QString category;
    QStringList nouns;
    QStringList variants;
    int priceFrom = 100; // purchase price range per unit, in cents
    int priceTo = 1000;
    QString unit;        // "шт.", "м", "кг"
    bool weighed = false;   // sold in fractions
    bool serialized = false; // has serial numbers and a warranty
};

namespace GeneratorWords {

const std::vector<GoodsKind>& GoodsKinds();
// Extra category names beyond those of the goods kinds.
const QStringList& ExtraCategories();
const QStringList& Warehouses();

struct Person {
    QString fio;
    QString shortName; // "Иванов И.И."
    int sex = 1;       // 0 "Ж", 1 "М"
};
Person RandomPerson(GeneratorRandom& rng);
QString OrganizationName(GeneratorRandom& rng);
QString LegalForm(GeneratorRandom& rng); // "ООО", "ЧУП", ...
QString Address(GeneratorRandom& rng);
QString Phone(GeneratorRandom& rng);
QString Iban(GeneratorRandom& rng);
QString Position(GeneratorRandom& rng); // of a representative, for "...в лице"

struct Bank {
    QString name;
    QString bic;
};
const std::vector<Bank>& Banks();

const QStringList& Services();
const QStringList& EmployeePositions();
const QStringList& ExpenseTexts();
const QStringList& NoteTexts();
const QStringList& FreeTextLines();

} // namespace GeneratorWords
