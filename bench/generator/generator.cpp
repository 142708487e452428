/*
 * Builds a whole synthetic shop history in memory, then loads it into the program's tables.
 * GeneratorScale presets give the counts. Business::make runs the generation steps in a fixed
 * order, each step reading vectors that earlier steps filled, and every random choice comes from
 * one GeneratorRandom seeded from the options. Business::write then sends each vector to its table
 * through BulkInsert, with one transaction per table. GenerateBusiness refuses a database that
 * already holds business rows, and it switches off the session's unique and foreign-key checks
 * only while the rows are written. The free cost functions hold the rounding rules that line
 * totals, retail prices and returns follow.
 */
#include "generator/generator.h"
// The generated payroll is computed by the program's own formula.
#include "payroll/pay_calc.h"

#include "core/password.h"
#include "db/bulk_insert.h"
#include "db/connection.h"
#include "generator/generator_words.h"
#include "db/value_helpers.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

using GeneratorWords::Person;

// Sets only the name and keeps every default count of GeneratorScale.
GeneratorScale GeneratorScale::FiveYears()
{
    GeneratorScale s;
    s.name = QStringLiteral("5y");
    return s;
}

// A small preset. Its trade spans two years, but its cash book spans three, so makeCashBook starts
// a year before the first waybill.
GeneratorScale GeneratorScale::Small()
{
    GeneratorScale s;
    s.name = QStringLiteral("small");
    s.years = 2;
    s.cashBookYears = 3;
    s.counterparties = 300;
    s.waybills = 60;
    s.goodsLines = 900;
    s.saleRecords = 3000;
    s.baskets = 400;
    s.basketLines = 2000;
    s.orders = 120;
    s.works = 360;
    s.expenses = 80;
    s.statements = 700;
    s.employees = 5;
    s.notes = 20;
    s.serialNumbers = 200;
    s.discountCards = 30;
    s.services = 30;
    s.categories = 20;
    s.warehouses = 2;
    return s;
}

// Only the exact names "5y" and "small" are known. Any other name, including a different letter
// case, gives nullopt.
std::optional<GeneratorScale> GeneratorScale::named(const QString& name)
{
    if (name == QLatin1String("5y"))
        return FiveYears();
    if (name == QLatin1String("small"))
        return Small();
    return std::nullopt;
}

namespace {

// Divisor that turns a percent rate into a fraction in every VAT, markup and discount formula
// below.
const Amount kHundred = Amount::fromInt(100);
// The VAT rate for free-text basket lines, for expenses of VAT payers and for every written work
// row.
const Amount kDefaultVat = Amount::fromInt(20);

// Scales an integer by 100 into Amount's raw units. For example, Cents(2500) is
// Amount::fromRaw(250000).
Amount Cents(qint64 cents)
{
    return Amount::fromRaw(cents * 100);
}

// Every money figure the generator stores goes through this rounding, so a sum is built from
// rounded parts.
Amount Money(const Amount& a)
{
    return RoundCurrency(a, -2);
}

// Hands the database a decimal string. Money uses two places, quantities three and markups four.
QVariant Dec(const Amount& a, int decimals = 2)
{
    return a.toPlainText(decimals);
}

// An invalid date becomes a null QVariant of date type, so optional columns such as a payment date
// get NULL.
QVariant DateValue(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}

} // namespace

// Rounds the net line and its VAT separately and adds them. For example, price 10, quantity 3 and
// rate 20 give 30 + 6 = 36 with the VAT layout, and 30 without it. Without the layout the rate is
// ignored.
Amount BasketLineCost(const Amount& price, const Amount& quantity, const Amount& rate, bool vatLayout)
{
    const Amount line = Money(price * quantity);
    if (!vatLayout)
        return line;
    return line + Money(price * quantity * rate / kHundred);
}

// Same split as BasketLineCost. For example, quantity 2 at 12.50 with VAT 20 gives 25 + 5 = 30.
// The VAT is taken on the unrounded product.
Amount WaybillLineCost(const Amount& quantity, const Amount& price, const Amount& vat)
{
    return Money(quantity * price) + Money(quantity * price * vat / kHundred);
}

// VAT and markup are both percentages of the purchase price, not of each other, and each is
// rounded on its own. For example, price 10, VAT 20 and markup 30 give 10 + 2 + 3 = 15.
Amount RetailPrice(const Amount& price, const Amount& vat, const Amount& markup)
{
    return price + Money(price * vat / kHundred) + Money(price * markup / kHundred);
}

// Rounds the net half up first, then multiplies by (1 + vat/100) and rounds the whole half up. A
// return can therefore differ by a cent from the same line's WaybillLineCost, which rounds the VAT
// as a separate part.
Amount ReturnLineValue(const Amount& price, const Amount& quantity, const Amount& vat)
{
    return (RoundHalfUp(price * quantity, -2) * (Amount::fromInt(1) + vat / kHundred)).roundedHalfUp(2);
}

// Converts the arguments into PayInputs and copies the five results out of PayCalc with the
// default PayRates. Hours and norm become Amounts.
PayrollFigures ComputePayroll(const Amount& salary, int hours, int norm, const Amount& sick, const Amount& holiday,
                              const Amount& deductions, const Amount& withheld)
{
    PayInputs in;
    in.oklad = salary;
    in.bolnichn = sick;
    in.otpysk = holiday;
    in.standartVichit = deductions;
    in.uderjano = withheld;
    in.hours = Amount::fromInt(hours);
    in.norm = Amount::fromInt(norm);
    const PayFigures p = PayCalc(in, PayRates());
    PayrollFigures f;
    f.accrued = p.summa;
    f.incomeTax = p.nalog;
    f.pension = p.pens;
    f.socialFund = p.fszn;
    f.toPay = p.toPay;
    return f;
}

namespace {

// Ids start at 2 (index + 2), because row 1 is the business itself. Type 2 marks legal entities
// made by addLegal, and type 1 marks private persons.
struct Client {
    int type = 1;
    QString fio;
    int sex = 1;
    QString doljn, org, rashet;
    qint64 unn = 0;
    QString bic, okpo, adres, phone, bank, dopinf, naosn;
    bool vatPayer = true;
    int card = 0; // index + 1 of its discount card
};

// Group is 1 for the first two employees, 3 for the last two and 2 for the rest. Employee ids are
// index + 2.
struct Employee {
    QString name;
    QString lnom;
    int group = 2;
    QString position;
    Amount salary;
    Amount bonusSales, bonusServices;
    QDate hired;
    QDate left; // invalid while still working
};

// One product exists for each noun and variant pair of a goods kind. Its price is a base in Cents
// units, and each waybill line varies it.
struct Product {
    int kind = 0;
    QString name;
    qint64 priceCents = 0;
    QString barcode;
};

// A waybill line, which also serves as a stock position. Take() raises `taken`. The serial fields
// select a run of serialSold_ indexes, and serialNext counts how many of them baskets have handed
// out.
struct Line {
    int waybill = 0;
    int product = 0;
    Amount quantity, price, vat, markup, retail;
    Amount taken; // sold or held by a reserving basket
    bool weighed = false;
    bool returned = false;
    int serialFirst = -1;
    int serialCount = 0;
    int serialNext = 0;
    int warehouse = 1;
    int category = 0;
};

// Owns lines_[firstLine, firstLine + lineCount). The total sums WaybillLineCost, and returns sums
// ReturnLineValue of return baskets. PayWaybills sets status 1 only when the whole due is paid.
struct Waybill {
    QString number;
    QDate date;
    int supplier = 0;
    Amount total, returns;
    QString eschf = QStringLiteral("-");
    QDate eschfDate;
    int status = 0;
    int firstLine = 0;
    int lineCount = 0;
    int warehouse = 1;
};

// Free-text lines have no goods line, so they are neither taken from stock nor sold.
struct BasketLine {
    int goods = -1;      // index of the goods line; -1 for a free-text line
    int serialIndex = -1;
    QString naim, serial, unit;
    Amount quantity, price, vat;
    QString guarantee;
};

// Status 3 is paid, 2 is an open invoice and 1 is a reserving draft. Each of these holds its goods
// through takeAll. Status 0 holds nothing back.
struct Basket {
    QString name;
    QDate date;
    Amount total;
    QDate paid;
    QDate waybillDate;
    QString waybillNumber = QStringLiteral("0");
    int client = 0;
    int owner = 1;
    int status = 0;
    bool vatLayout = false;
    int firstLine = 0;
    int lineCount = 0;
};

// The kind comes from saleKind for cash sales. It is 1 for paid invoices and 5 for write-offs and
// return lines. A basket of 0 means a direct sale.
struct Sale {
    int goods = 0;
    int seller = 1;
    int basket = 0;
    Amount quantity;
    QDate date;
    int kind = 0;
};

// Status 3 and 4 come from private orders settled on the spot. Only legal-entity orders get a
// status-3 payment through a statement.
struct Order {
    QDate date;
    Amount total;
    QDate paid;
    int client = 0;
    int owner = 1;
    int status = 0;
    QString note, pass;
};

// An order of 0 marks a loose work, one not gathered into an order.
struct Work {
    int order = 0;
    int client = 0;
    int user = 1;
    QString name;
    int quantity = 1;
    Amount price;
    QDate date;
};

// The VAT is the default rate for VAT payers and zero otherwise. Status 1 means paid, either by a
// statement or marked by hand.
struct Expense {
    QString number;
    QDate date, paid;
    Amount sum, vat;
    QString eschf = QStringLiteral("-");
    QDate eschfDate;
    int payee = 0;
    int status = 0;
    QString note;
};

// Type 1 is money paid out and type 2 is money received. The id and number stay 0 until
// numberStatements runs. Status 0 rows are left out of the quarterly sums.
struct Statement {
    QDate date;
    int type = 1;
    int ibs = 2;
    int status = 1;
    qint64 unp = 0;
    int client = 0;
    Amount sum;
    QString comment;
    qint64 number = 0;
    int id = 0;
};

enum LinkKind { WaybillLink, BasketLink, OrderLink, ExpenseLink };

// Ties a statement to the document it pays, for the given amount. Write() turns the statement
// index into the statement's id.
struct Link {
    LinkKind kind;
    int document = 0;  // id
    int statement = 0; // index into the statements as made
    Amount sum;
};

// Each working day gives one summary row with section 0, followed by one row for each till
// section.
struct CashRow {
    QDate day;
    int section = 0;
    Amount reading, cash, card, returned, banked, balance;
};

// Timesheet is a '|'-terminated run of cells, as built in makePayroll.
struct PayRow {
    int employee = 0;
    QDate month;
    Amount salary, sick, holiday, deductions, withheld;
    PayrollFigures figures;
    QString timesheet;
};

struct Note {
    QDate date;
    int forUser = 0;
    int author = 1;
    QString text;
    int status = 1;
};

// The client stays 0 when makeCards finds no private person without a card.
struct Card {
    QString number;
    int minPercent = 1;
    int client = 0;
};

struct CardPurchase {
    QDate date;
    int card = 0;
    Amount sum, discount;
};

// Months is the service life, from 24 to 60 as directSale draws it. The code is a random six-digit
// number.
struct Asset {
    int goods = 0;
    QDate date;
    int months = 36;
    int code = 0;
};

// Splits `total` into `parts` counts of at least one, around the mean.
std::vector<int> SplitCount(int total, int parts, GeneratorRandom& rng)
{
    // Every part starts at one. A negative or zero `parts` gives an empty vector.
    std::vector<int> out(size_t(qMax(parts, 0)), 1);
    if (parts <= 0)
        return out;
    // When total is not above parts, each part keeps 1, so the sum can exceed `total`.
    int left = total - parts;
    if (left <= 0)
        return out;
    std::vector<double> weights(out.size());
    double sum = 0;
    for (double& w : weights) {
        // The weights fall between 0.2 and 1.8, with a mean of 1, so parts scatter around
        // total/parts.
        w = 0.2 + rng.unit() * 1.6;
        sum += w;
    }
    int given = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // Truncation leaves a shortfall, which the loop below hands out one at a time. For
        // example, total 10 over 3 parts leaves 7. Weights 1, 1 and 2 give 1, 1 and 3, so two more
        // go to random parts and the counts add up to 10.
        const int n = int(left * weights[i] / sum);
        out[i] += n;
        given += n;
    }
    for (int i = 0; given < left; ++i, ++given)
        out[size_t(rng.between(0, parts - 1))] += 1;
    return out;
}

// Days from `first` to `last`, Sundays left out, `count` of them at random, sorted.
std::vector<QDate> TradingDays(int count, const QDate& first, const QDate& last, GeneratorRandom& rng)
{
    // Draws with replacement, so several items can fall on one day. Trade() and makeOrders handle
    // repeated dates.
    std::vector<QDate> days;
    days.reserve(size_t(count));
    while (int(days.size()) < count) {
        const QDate d = rng.dateBetween(first, last);
        // Sundays are only allowed when the range is under a week, so a range made of nothing but
        // a Sunday cannot loop forever.
        if (d.dayOfWeek() != Qt::Sunday || first.daysTo(last) < 7)
            days.push_back(d);
    }
    // Sorted, because trade() walks the days in order and consumes basket dates as it passes them.
    std::sort(days.begin(), days.end());
    return days;
}

QString Digits(GeneratorRandom& rng, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + rng.between(0, 9));
    return s;
}

// Holds the whole generated business. Employees and clients are numbered index + 2, and most other
// records index + 1, so ids are known before anything is written.
class Business {
public:
    // First_ is the day after the same date `years` years back, so the range covers exactly
    // `years` years and ends at last_.
    Business(const GeneratorOptions& options)
        : scale_(options.scale), rng_(options.seed), last_(options.lastDay),
          first_(options.lastDay.addYears(-options.scale.years).addDays(1))
    {
    }

    // The order matters. Clients and the catalogue must exist before waybills. Cards must exist
    // before trade(), because cash baskets read client cards. Trade() must run before payWaybills,
    // because returns lower what is due. NumberStatements must run after every statement has been
    // added.
    void make()
    {
        makeEmployees();
        makeClients();
        makeCatalogue();
        makeWaybills();
        makeCards();
        trade();
        makeOrders();
        makeExpenses();
        payWaybills();
        makeOtherStatements();
        numberStatements();
        makeCashBook();
        makePayroll();
        makeNotes();
    }

    GeneratorReport write(Database& db, const std::function<void(const QString&, qint64)>& progress);

private:
    // ---- people ----

    void makeEmployees()
    {
        const QStringList& positions = GeneratorWords::EmployeePositions();
        for (int i = 0; i < scale_.employees; ++i) {
            Employee e;
            const Person p = GeneratorWords::RandomPerson(rng_);
            e.name = p.fio;
            // A personal number made of random digits and letters in a fixed shape.
            e.lnom = QStringLiteral("%1%2%3%4PB%5")
                         .arg(rng_.between(1, 4))
                         .arg(Digits(rng_, 6))
                         .arg(QChar(u'A' + rng_.between(0, 7)))
                         .arg(Digits(rng_, 3))
                         .arg(rng_.between(0, 9));
            e.group = i < 2 ? 1 : (i >= scale_.employees - 2 ? 3 : 2);
            // Group 1 employees all get the same fixed position. Everyone else gets a random one.
            e.position = e.group == 1 ? QStringLiteral("Заведующий магазином") : rng_.pick(positions);
            // The salary is a whole number of units between 600 and 1500 before Cents scaling.
            e.salary = Cents(rng_.between(600, 1500) * 100);
            e.bonusSales = Amount::fromInt(rng_.between(1, 3));
            e.bonusServices = Amount::fromInt(rng_.between(1, 5));
            // Seven in ten were hired before first_, up to 700 days earlier. The rest were hired
            // inside the range and at least 60 days before last_.
            e.hired = rng_.chance(0.7) ? first_.addDays(-rng_.between(0, 700))
                                       : rng_.dateBetween(first_, last_.addDays(-60));
            // The first two employees never leave. A leaver stays at least 90 days and leaves at
            // least 30 days before last_.
            if (i >= 2 && rng_.chance(0.12))
                e.left = rng_.dateBetween(e.hired.addDays(90), last_.addDays(-30));
            employees_.push_back(e);
        }
    }

    // Id 1 is never an employee. SellerOn and the notes fall back to it.
    int employeeId(size_t index) const { return int(index) + 2; }

    bool working(const Employee& e, const QDate& d) const
    {
        // Both bounds are inclusive. An invalid `left` means still employed.
        return e.hired <= d && (!e.left.isValid() || d <= e.left);
    }

    int sellerOn(const QDate& d)
    {
        // Twenty random tries. When none hits someone working that day, user 1 is returned.
        for (int tries = 0; tries < 20 && !employees_.empty(); ++tries) {
            const size_t i = size_t(rng_.between(0, int(employees_.size()) - 1));
            if (working(employees_[i], d))
                return employeeId(i);
        }
        return 1;
    }

    qint64 newUnp()
    {
        // Redraws until the set accepts a new value, so every UNP, the business's included, is
        // distinct.
        for (;;) {
            const qint64 unp = rng_.between64(100000000, 799999999);
            if (unps_.insert(unp).second)
                return unp;
        }
    }

    // Returns the new client's id, which is the size after the push plus one (index + 2). Banks
    // get no BIC or bank name of their own. A name starting with the sole-proprietor prefix marks
    // the client as a non-VAT payer and changes its position and legal basis.
    int addLegal(const QString& org, bool isBank = false)
    {
        Client c;
        c.type = 2;
        const Person rep = GeneratorWords::RandomPerson(rng_);
        c.fio = rep.fio;
        c.sex = rep.sex;
        c.doljn = GeneratorWords::Position(rng_);
        c.org = org;
        c.unn = newUnp();
        const auto& bank = GeneratorWords::Banks()[size_t(rng_.between(0, int(GeneratorWords::Banks().size()) - 1))];
        c.rashet = GeneratorWords::Iban(rng_);
        c.bic = isBank ? QString() : bank.bic;
        c.bank = isBank ? QString() : bank.name;
        c.okpo = Digits(rng_, 12);
        c.adres = GeneratorWords::Address(rng_);
        c.phone = GeneratorWords::Phone(rng_);
        c.naosn = QStringLiteral("устава");
        c.vatPayer = !org.startsWith(QStringLiteral("ИП"));
        if (!c.vatPayer) {
            c.doljn = QStringLiteral("ИП");
            c.naosn = QStringLiteral("свидетельства о регистрации");
        }
        clients_.push_back(c);
        return int(clients_.size()) + 1;
    }

    QString orgName()
    {
        // About 15% of organisations get the sole-proprietor prefix, which addLegal reads to make
        // them non-VAT payers.
        if (rng_.chance(0.15)) {
            const Person p = GeneratorWords::RandomPerson(rng_);
            return QStringLiteral("ИП ") + p.shortName;
        }
        const QString form = GeneratorWords::LegalForm(rng_);
        return form + QStringLiteral(" «") + GeneratorWords::OrganizationName(rng_) + u'»';
    }

    void makeClients()
    {
        // The business itself (row 1) gets its requisites.
        businessUnp_ = newUnp();
        for (const auto& bank : GeneratorWords::Banks())
            banks_.push_back(addLegal(bank.name, true));
        taxOffice_ = addLegal(QStringLiteral("Инспекция МНС по Ленинскому району"));
        // The loops below compare against clients_.size(), so banks, the tax office, suppliers and
        // payees all count towards `legal` and `total`. Buyers only fill what is left of `legal`.
        const int total = qMax(scale_.counterparties - 1, 10);
        // For example, 300 counterparties give total 299, legal 104, suppliers 5 and payees 3.
        const int legal = qMax(total * 35 / 100, 10);
        const int suppliers = qMax(5, total / 65);
        const int payees = qMax(3, total / 160);
        for (int i = 0; i < suppliers; ++i) {
            suppliers_.push_back(addLegal(orgName()));
            // Every kind of goods has a supplier (in turn), most suppliers a second or third one.
            const int kinds = int(GeneratorWords::GoodsKinds().size());
            // Supplier i always carries kind i mod kinds. Extra kinds are random and may repeat
            // one it already has.
            supplierKinds_.push_back({i % kinds});
            const int more = rng_.between(0, 2);
            for (int k = 0; k < more; ++k)
                supplierKinds_.back().push_back(rng_.between(0, kinds - 1));
        }
        for (int i = 0; i < payees; ++i)
            payees_.push_back(addLegal(orgName()));
        while (int(clients_.size()) < legal)
            buyers_.push_back(addLegal(orgName()));
        // Private persons fill the rest up to `total`. Their ids go to privates_.
        while (int(clients_.size()) < total) {
            Client c;
            const Person p = GeneratorWords::RandomPerson(rng_);
            c.type = 1;
            c.fio = p.fio;
            c.sex = p.sex;
            c.adres = GeneratorWords::Address(rng_);
            c.phone = GeneratorWords::Phone(rng_);
            if (rng_.chance(0.1))
                c.dopinf = QStringLiteral("Постоянный покупатель");
            clients_.push_back(c);
            privates_.push_back(int(clients_.size()) + 1);
        }
    }

    Client& client(int id) { return clients_[size_t(id - 2)]; }
    // Id 0 has no UNP, id 1 is the business itself, and every other id reads its client row.
    qint64 unpOf(int id) { return id == 0 ? 0 : id == 1 ? businessUnp_ : client(id).unn; }

    // ---- goods ----

    void makeCatalogue()
    {
        const auto& kinds = GeneratorWords::GoodsKinds();
        // Products are pushed kind by kind, so kindProducts_ gets one empty list per kind before
        // the index pass below fills them.
        for (int k = 0; k < int(kinds.size()); ++k) {
            for (const QString& noun : kinds[size_t(k)].nouns) {
                for (const QString& variant : kinds[size_t(k)].variants) {
                    Product p;
                    p.kind = k;
                    p.name = noun + u' ' + variant;
                    p.priceCents = rng_.between(kinds[size_t(k)].priceFrom, kinds[size_t(k)].priceTo);
                    p.barcode = QStringLiteral("481") + Digits(rng_, 10);
                    products_.push_back(p);
                }
            }
            kindProducts_.push_back({});
        }
        for (int i = 0; i < int(products_.size()); ++i)
            kindProducts_[size_t(products_[size_t(i)].kind)].push_back(i);
        QStringList names;
        for (const GoodsKind& k : kinds)
            names << k.category;
        names += GeneratorWords::ExtraCategories();
        // Keeps at least one category. Line categories are 1 + kind mod this count, and 0 means
        // none.
        categories_ = names.mid(0, qMax(1, scale_.categories));
        // Only the extra warehouses are kept, scale.warehouses - 1 of them. Their ids start at 2,
        // and warehouse 1 is the main one.
        warehouses_ = GeneratorWords::Warehouses().mid(0, qMax(0, scale_.warehouses - 1));
    }

    void makeWaybills()
    {
        const auto& kinds = GeneratorWords::GoodsKinds();
        std::vector<QDate> dates;
        // The shop opens with a stock: the first waybills all come in the first week.
        const int opening = qMax(1, scale_.waybills / 50);
        for (int i = 0; i < scale_.waybills; ++i)
            dates.push_back(i < opening ? rng_.dateBetween(first_, first_.addDays(6)) : rng_.dateBetween(first_, last_));
        // Sorting makes waybill index order date order. Trade() pools waybills by walking forward,
        // and makeReturn searches backward from the arrived count.
        std::sort(dates.begin(), dates.end());
        // The line counts sum to goodsLines whenever that is at least the number of waybills.
        const std::vector<int> sizes = SplitCount(scale_.goodsLines, scale_.waybills, rng_);
        static const QString series = QStringLiteral("АВЕКМНОРСТХ");
        int serials = 0;
        for (int w = 0; w < scale_.waybills; ++w) {
            Waybill wb;
            wb.date = dates[size_t(w)];
            const int s = rng_.between(0, int(suppliers_.size()) - 1);
            wb.supplier = suppliers_[size_t(s)];
            wb.number = series[rng_.between(0, series.size() - 1)];
            wb.number += series[rng_.between(0, series.size() - 1)];
            wb.number += u'-' + Digits(rng_, 7);
            // Sixty percent go to warehouse 1, and all of them do when there are no extra
            // warehouses. The rest pick ids 2 to n + 1.
            wb.warehouse = warehouses_.isEmpty() || rng_.chance(0.6) ? 1 : rng_.between(2, int(warehouses_.size()) + 1);
            wb.firstLine = int(lines_.size());
            wb.lineCount = sizes[size_t(w)];
            const bool vatPayer = client(wb.supplier).vatPayer;
            for (int l = 0; l < wb.lineCount; ++l) {
                const int kind = rng_.pick(supplierKinds_[size_t(s)]);
                const GoodsKind& k = kinds[size_t(kind)];
                Line line;
                line.waybill = w;
                line.product = rng_.pick(kindProducts_[size_t(kind)]);
                line.weighed = k.weighed;
                // Weighed goods come in multiples of raw 5000, from 4 to 100 of them. Serialized
                // goods come in 1 to 5 units, and others in 1 to 15.
                line.quantity = k.weighed ? Amount::fromRaw(5000LL * rng_.between(4, 100))
                                          : Amount::fromInt(k.serialized ? rng_.between(1, 5) : rng_.between(1, 15));
                const qint64 base = products_[size_t(line.product)].priceCents;
                // Within ten percent of the product's base price, and never below Cents(1).
                line.price = Cents(qMax<qint64>(1, base + rng_.between64(-base / 10, base / 10)));
                // A supplier that does not pay VAT gives every line a zero rate. Otherwise 94% of
                // lines get 20 and the rest get 10.
                line.vat = !vatPayer ? Amount() : Amount::fromInt(rng_.chance(0.94) ? 20 : 10);
                static const qint64 markups[] = {300000, 300000, 300000, 250000, 350000, 400000, 500000, 333333, 275000};
                // The markup comes from the fixed table above. Values that repeat are drawn more
                // often.
                line.markup = Amount::fromRaw(markups[rng_.between(0, int(std::size(markups)) - 1)]);
                line.retail = RetailPrice(line.price, line.vat, line.markup);
                line.warehouse = wb.warehouse;
                line.category = rng_.chance(0.1) ? 0 : 1 + (kind % int(categories_.size()));
                // Serial runs are handed out while the running count is below serialNumbers. The
                // last run taken can go past it.
                if (k.serialized && serials < scale_.serialNumbers) {
                    line.serialFirst = serials;
                    line.serialCount = int(line.quantity.wholePart());
                    serials += line.serialCount;
                }
                wb.total += WaybillLineCost(line.quantity, line.price, line.vat);
                lines_.push_back(line);
            }
            // Only VAT payers' waybills can get an ESCHF number, built from the supplier's UNP,
            // the year and random digits, and dated up to five days later.
            if (vatPayer && rng_.chance(0.6)) {
                wb.eschf = QString::number(client(wb.supplier).unn) + u'-' + QString::number(wb.date.year()) + u'-' +
                           Digits(rng_, 10);
                wb.eschfDate = wb.date.addDays(rng_.between(0, 5));
            }
            waybills_.push_back(wb);
        }
        // One sold flag per serial, plus one pool slot per line. Both must be sized before trade()
        // starts.
        serialSold_.assign(size_t(serials), 0);
        poolPos_.assign(lines_.size(), -1);
    }

    Amount remaining(int line) const { return lines_[size_t(line)].quantity - lines_[size_t(line)].taken; }

    // Pool_ lists the lines with stock left, and poolPos_ gives each line's place in it, or -1. A
    // line already pooled, or one with nothing left, is ignored.
    void addToPool(int line)
    {
        if (poolPos_[size_t(line)] >= 0 || remaining(line) <= Amount())
            return;
        poolPos_[size_t(line)] = int(pool_.size());
        pool_.push_back(line);
    }

    void take(int line, const Amount& q)
    {
        lines_[size_t(line)].taken += q;
        if (remaining(line) <= Amount() && poolPos_[size_t(line)] >= 0) {
            const int pos = poolPos_[size_t(line)];
            const int moved = pool_.back();
            pool_[size_t(pos)] = moved;
            poolPos_[size_t(moved)] = pos;
            pool_.pop_back();
            poolPos_[size_t(line)] = -1;
        }
    }

    int pickGoods(const std::vector<int>& avoid)
    {
        // Twelve random tries. The result is -1 when the pool is empty or every try hit a line
        // already in the basket.
        for (int tries = 0; tries < 12 && !pool_.empty(); ++tries) {
            const int line = pool_[size_t(rng_.between(0, int(pool_.size()) - 1))];
            if (std::find(avoid.begin(), avoid.end(), line) == avoid.end())
                return line;
        }
        return -1;
    }

    Amount wantedQuantity(int line, double singleChance)
    {
        const Line& l = lines_[size_t(line)];
        // Weighed goods take 1 to 8 steps of raw 5000. Other goods are a single unit with
        // probability singleChance, or 2 to 4 units otherwise.
        Amount q = l.weighed ? Amount::fromRaw(5000LL * rng_.between(1, 8))
                             : Amount::fromInt(rng_.chance(singleChance) ? 1 : rng_.between(2, 4));
        // Capped by the stock left, so stock never goes below zero.
        return qMin(q, remaining(line));
    }

    QString serialText(int index) const
    {
        // The % applies before the +, so only index * 7919 is reduced. Because 7919 shares no
        // factor with 10^9, indexes below 10^9 give distinct texts. For example, index 2 gives
        // SN7300015838.
        return QStringLiteral("SN%1").arg(7300000000LL + index * 7919LL % 1000000000LL);
    }

    int saleKind()
    {
        const double r = rng_.unit();
        // Kind 0 with 60%, 2 with 30%, and 3 or 4 with 5% each.
        return r < 0.6 ? 0 : r < 0.9 ? 2 : r < 0.95 ? 3 : 4;
    }

    void addSale(int goods, int seller, int basket, const Amount& q, const QDate& d, int kind)
    {
        sales_.push_back({goods, seller, basket, q, d, kind});
    }

    // ---- trade ----

    void trade()
    {
        const std::vector<QDate> basketDates = TradingDays(scale_.baskets, first_, last_, rng_);
        const std::vector<int> basketSizes = SplitCount(scale_.basketLines, scale_.baskets, rng_);
        // NextWaybill also counts the waybills that have arrived, and makeBasket passes it to
        // makeReturn.
        size_t nextWaybill = 0;
        size_t nextBasket = 0;
        qint64 basketSales = 0;
        // At least three fixed assets, or one for every 10000 sale records.
        assetTarget_ = qMax(3, scale_.saleRecords / 10000);
        for (QDate d = first_; d <= last_; d = d.addDays(1)) {
            // Waybills dated up to today are pooled before the day's baskets, so goods can be sold
            // on the day they arrive.
            while (nextWaybill < waybills_.size() && waybills_[nextWaybill].date <= d) {
                const Waybill& w = waybills_[nextWaybill];
                for (int l = w.firstLine; l < w.firstLine + w.lineCount; ++l)
                    addToPool(l);
                ++nextWaybill;
            }
            while (nextBasket < basketDates.size() && basketDates[nextBasket] == d) {
                const size_t before = sales_.size();
                makeBasket(d, basketSizes[nextBasket], int(nextWaybill));
                basketSales += qint64(sales_.size() - before);
                ++nextBasket;
            }
            // Direct sales fill what the baskets leave of the target, spread over the days left.
            const double perBasket = nextBasket > 0 ? double(basketSales) / double(nextBasket) : 3.0;
            // Estimates the sales that the baskets still to come will add, from the average of the
            // baskets so far, or 3 each before any basket exists.
            const double future = perBasket * double(basketDates.size() - nextBasket);
            const double need = double(scale_.saleRecords) - double(sales_.size()) - future;
            const double daysLeft = double(d.daysTo(last_) + 1);
            const double share = need > 0 ? need / daysLeft : 0;
            // The whole part of the share is certain, and the fraction becomes a chance. A share
            // of 2.3 gives 2 sales, plus a third 30% of the time.
            int today = int(share);
            if (rng_.unit() < share - today)
                ++today;
            for (int i = 0; i < today; ++i)
                directSale(d);
        }
    }

    void directSale(const QDate& d)
    {
        // An empty pool means no sale at all, so days before the first waybill sell nothing.
        const int goods = pickGoods({});
        if (goods < 0)
            return;
        const Amount q = wantedQuantity(goods, 0.8);
        // Kind 5, a write-off, occurs about 1.5% of the time.
        const int kind = rng_.chance(0.015) ? 5 : saleKind();
        take(goods, q);
        addSale(goods, sellerOn(d), 0, q, d, kind);
        if (kind != 5)
            return;
        // A write-off of a single item may be a fixed asset put into use (a tool, a heater).
        if (q == Amount::fromInt(1) && int(assets_.size()) < assetTarget_ && rng_.chance(0.3) &&
            std::none_of(assets_.begin(), assets_.end(), [&](const Asset& a) { return a.goods == goods; })) {
            assets_.push_back({goods, d, rng_.between(24, 60), rng_.between(100000, 999999)});
        } else if (rng_.chance(0.5)) {
            // Sales_.size() after the push is this sale's id, index + 1, as the materials table
            // expects.
            materials_.push_back(int(sales_.size()));
        }
    }

    bool makeReturn(Basket& b, int size, int arrived)
    {
        // A return goes back to the supplier of one recent waybill.
        int recent = arrived;
        // Steps back over the waybills that have arrived and are dated within 30 days of the
        // basket. Any of them may supply the return.
        while (recent > 0 && waybills_[size_t(recent - 1)].date.daysTo(b.date) <= 30)
            --recent;
        if (recent == arrived)
            return false;
        Waybill& wb = waybills_[size_t(rng_.between(recent, arrived - 1))];
        std::vector<int> chosen;
        for (int l = wb.firstLine; l < wb.firstLine + wb.lineCount && int(chosen.size()) < size; ++l)
            if (!lines_[size_t(l)].weighed && !lines_[size_t(l)].returned && remaining(l) >= Amount::fromInt(1))
                chosen.push_back(l);
        // The basket size must be met exactly by unreturned, unweighed lines that have at least
        // one unit left. Otherwise makeBasket goes on as an ordinary basket.
        if (int(chosen.size()) < size)
            return false;
        // This equals the id the basket gets once makeBasket pushes it.
        const int id = int(baskets_.size()) + 1;
        b.client = wb.supplier;
        b.vatLayout = true;
        b.status = 3;
        b.paid = b.date;
        b.name = QStringLiteral("Возврат_") + wb.number;
        b.firstLine = int(basketLines_.size());
        b.lineCount = size;
        for (int l : chosen) {
            Line& line = lines_[size_t(l)];
            // The returned flag keeps a line out of any later return, and one unit is returned per
            // line.
            line.returned = true;
            const Amount q = Amount::fromInt(1);
            BasketLine bl;
            bl.goods = l;
            bl.naim = products_[size_t(line.product)].name;
            bl.unit = GeneratorWords::GoodsKinds()[size_t(products_[size_t(line.product)].kind)].unit;
            bl.quantity = q;
            bl.price = line.price;
            bl.vat = line.vat;
            basketLines_.push_back(bl);
            b.total += BasketLineCost(bl.price, q, line.vat, true);
            wb.returns += ReturnLineValue(bl.price, q, bl.vat);
            take(l, q);
            addSale(l, b.owner, id, q, b.date, 5);
        }
        return true;
    }

    void makeBasket(const QDate& d, int size, int arrived)
    {
        Basket b;
        b.date = d;
        b.owner = sellerOn(d);
        const int id = int(baskets_.size()) + 1;
        const double roll = rng_.unit();
        // Returns take 0.8% of rolls. A failed return keeps its roll, and since the roll is below
        // 0.56 the basket becomes a cash one.
        if (roll < 0.008 && makeReturn(b, size, arrived)) {
            baskets_.push_back(b);
            return;
        }
        // Cash takes 56% of rolls, an invoice 34% and a draft 10%.
        enum { Cash, Invoice, Draft } kind = roll < 0.56 ? Cash : roll < 0.9 ? Invoice : Draft;
        if (kind == Invoice) {
            b.client = rng_.pick(buyers_);
            b.vatLayout = rng_.chance(0.5);
            if (rng_.chance(0.5))
                b.name = QStringLiteral("Счёт ") + client(b.client).org;
        } else {
            // A cash or draft basket names a private client 30% of the time, or nobody (0).
            b.client = !privates_.empty() && rng_.chance(0.3) ? rng_.pick(privates_) : 0;
            if (kind == Draft)
                b.name = QStringLiteral("Отложено");
        }
        b.firstLine = int(basketLines_.size());
        b.lineCount = size;
        std::vector<int> goods;
        for (int i = 0; i < size; ++i) {
            BasketLine bl;
            // Six percent are free-text lines. Passing `goods` stops one basket from using a goods
            // line twice.
            const int g = rng_.chance(0.06) ? -1 : pickGoods(goods);
            Amount rate = kDefaultVat;
            if (g < 0) {
                bl.naim = rng_.pick(GeneratorWords::FreeTextLines());
                bl.unit = QStringLiteral("шт.");
                bl.quantity = Amount::fromInt(1);
                bl.price = Cents(rng_.between(5, 30) * 100);
                bl.vat = b.vatLayout ? kDefaultVat : Amount();
            } else {
                goods.push_back(g);
                Line& line = lines_[size_t(g)];
                const Product& p = products_[size_t(line.product)];
                const GoodsKind& k = GeneratorWords::GoodsKinds()[size_t(p.kind)];
                bl.goods = g;
                bl.naim = p.name;
                bl.unit = k.unit;
                bl.quantity = wantedQuantity(g, 0.75);
                rate = line.vat;
                // In the VAT layout, the net price is worked back from retail so that net plus VAT
                // returns the retail total. For example, retail 12 at rate 20 has tax 12·20/120 =
                // 2 and net price 10, and BasketLineCost adds the 2 back.
                if (b.vatLayout) {
                    const Amount gross = bl.quantity * line.retail;
                    const Amount tax = Money(gross * rate / (rate + kHundred));
                    bl.price = Money((gross - tax) / bl.quantity);
                    bl.vat = rate;
                } else {
                    bl.price = line.retail;
                }
                if (k.serialized) {
                    bl.guarantee = QStringLiteral("12 мес.");
                    // A serial is only given to single-unit lines while the line's run lasts. A
                    // basket given up later keeps its serial text, but the serial is never marked
                    // sold.
                    if (line.serialNext < line.serialCount && bl.quantity == Amount::fromInt(1)) {
                        bl.serialIndex = line.serialFirst + line.serialNext++;
                        bl.serial = serialText(bl.serialIndex);
                    }
                }
            }
            b.total += BasketLineCost(bl.price, bl.quantity, rate, b.vatLayout);
            basketLines_.push_back(bl);
        }

        // Writes one sale per goods line, all dated `day`, and marks the serials sold.
        auto sellAll = [&](const QDate& day, int saleKind) {
            for (int i = b.firstLine; i < b.firstLine + b.lineCount; ++i) {
                const BasketLine& bl = basketLines_[size_t(i)];
                if (bl.goods < 0)
                    continue;
                addSale(bl.goods, b.owner, id, bl.quantity, day, saleKind);
                if (bl.serialIndex >= 0)
                    serialSold_[size_t(bl.serialIndex)] = 1;
            }
        };
        // Sold or held back by the basket's reserve: either way no longer for sale.
        auto takeAll = [&] {
            for (int i = b.firstLine; i < b.firstLine + b.lineCount; ++i)
                if (basketLines_[size_t(i)].goods >= 0)
                    take(basketLines_[size_t(i)].goods, basketLines_[size_t(i)].quantity);
        };

        if (kind == Cash) {
            b.status = 3;
            b.paid = d;
            takeAll();
            sellAll(d, saleKind());
            // Sixty percent of cash purchases by a card holder record a discount of at least the
            // card's minimum. For example, a total of 50 at 3% gives 1.50.
            if (b.client != 0 && client(b.client).card > 0 && rng_.chance(0.6)) {
                const Card& card = cards_[size_t(client(b.client).card - 1)];
                const int percent = qMax(card.minPercent, rng_.between(0, 5));
                purchases_.push_back({d, client(b.client).card, b.total,
                                      RoundHalfUp(b.total * Amount::fromInt(percent) / kHundred, -2)});
            }
        } else if (kind == Invoice) {
            if (rng_.chance(0.6)) {
                b.waybillDate = d;
                // The basket's own waybill number is derived from its id, so it is unique.
                b.waybillNumber = QStringLiteral("АВ-") + QString::number(4000000 + id);
            }
            const QDate payDay = d.addDays(rng_.between(1, 20));
            // Paid only if the payment day is not past last_. The goods are taken and sold on the
            // payment day, not the basket day.
            if (payDay <= last_ && rng_.chance(0.96)) {
                b.status = 3;
                b.paid = payDay;
                takeAll();
                sellAll(payDay, 1);
                payDocument(BasketLink, id, b.client, b.total, d, payDay, 2, QStringLiteral("Оплата по счёту №%1 от %2"));
            } else if (d.daysTo(last_) > 60 && rng_.chance(0.7)) {
                b.status = 0; // given up: holds nothing back
            } else {
                b.status = 2;
                takeAll();
                if (rng_.chance(0.2))
                    partialPayment(BasketLink, id, b.client, b.total, d, 2, QStringLiteral("Частичная оплата по счёту №%1 от %2"));
            }
        } else {
            // Half of the drafts reserve their goods (status 1), and the rest hold nothing.
            b.status = rng_.chance(0.5) ? 1 : 0;
            if (b.status == 1)
                takeAll();
        }
        baskets_.push_back(b);
    }

    // ---- payments ----

    int addStatement(Statement s)
    {
        // Returns the index, not the id. Links keep the index until write() maps it through
        // numberStatements' ids.
        statements_.push_back(std::move(s));
        return int(statements_.size()) - 1;
    }

    Statement statementFor(int clientId, int type, const QDate& d, const Amount& sum, const QString& comment)
    {
        Statement s;
        s.date = d;
        s.type = type;
        s.client = clientId;
        // The UNP is taken from the counterparty, so id 1 rows carry the business's own UNP.
        s.unp = unpOf(clientId);
        s.sum = sum;
        s.comment = comment;
        const double r = rng_.unit();
        // The ibs value is 2 for 85% of rows, 4 for 10% and 1 for 5%.
        s.ibs = r < 0.85 ? 2 : r < 0.95 ? 4 : 1;
        return s;
    }

    QString documentText(const QString& pattern, int id, const QDate& d) const
    {
        // %1 takes the document id and %2 its date as dd.MM.yyyy.
        return pattern.arg(id).arg(d.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // Pays the whole of `due` by the day `payDay`: one statement line, or two where the
    // first part came earlier. Now and then the payer sends more than due (an advance).
    void payDocument(LinkKind kind, int id, int clientId, const Amount& due, const QDate& docDate, const QDate& payDay,
                     int type, const QString& pattern)
    {
        const QString text = documentText(pattern, id, docDate);
        // A split needs at least a two-day gap, so a day strictly between the document and the
        // payment exists.
        if (docDate.daysTo(payDay) >= 2 && rng_.chance(0.1)) {
            const Amount first = Money(due * Amount::fromRaw(5000));
            const QDate firstDay = rng_.dateBetween(docDate.addDays(1), payDay.addDays(-1));
            const int s1 = addStatement(statementFor(clientId, type, firstDay, first, text));
            links_.push_back({kind, id, s1, first});
            // The second part is due minus the first, so the two links add up exactly to due.
            const int s2 = addStatement(statementFor(clientId, type, payDay, due - first, text));
            links_.push_back({kind, id, s2, due - first});
            return;
        }
        Amount sent = due;
        // Only incoming payments are ever over-sent. The link still records `due`, so the excess
        // is unallocated.
        if (type == 2 && rng_.chance(0.05))
            sent += Cents(rng_.between(1000, 20000));
        const int s = addStatement(statementFor(clientId, type, payDay, sent, text));
        links_.push_back({kind, id, s, due});
    }

    void partialPayment(LinkKind kind, int id, int clientId, const Amount& due, const QDate& docDate, int type,
                        const QString& pattern)
    {
        // A random share of due, rounded to money. A zero result adds nothing.
        const Amount part = Money(due * Amount::fromRaw(rng_.between(2000, 8000)));
        if (part <= Amount())
            return;
        // Capped at last_, so no statement falls after the range.
        const QDate day = qMin(last_, docDate.addDays(rng_.between(1, 15)));
        const int s = addStatement(statementFor(clientId, type, day, part, documentText(pattern, id, docDate)));
        links_.push_back({kind, id, s, part});
    }

    void payWaybills()
    {
        for (size_t i = 0; i < waybills_.size(); ++i) {
            Waybill& w = waybills_[i];
            const int id = int(i) + 1;
            // What is due is net of returns, so a fully returned waybill gets no payment.
            const Amount due = w.total - w.returns;
            if (due <= Amount())
                continue;
            const QString pattern = QStringLiteral("Оплата по ТТН ") + w.number + QStringLiteral(" (№%1) от %2");
            const bool old = w.date.daysTo(last_) > 45;
            const double r = rng_.unit();
            const QDate payDay = qMin(last_, w.date.addDays(rng_.between(0, 30)));
            // Waybills more than 45 days old are paid in 97% of cases, part-paid in 2% and left
            // unpaid in 1%. Newer ones are paid in 50%, part-paid in 10% and left unpaid in 40%.
            // Only a full payment sets status 1.
            if (r < (old ? 0.97 : 0.5)) {
                payDocument(WaybillLink, id, w.supplier, due, w.date, payDay, 1, pattern);
                w.status = 1;
            } else if (r < (old ? 0.99 : 0.6)) {
                partialPayment(WaybillLink, id, w.supplier, due, w.date, 1, pattern);
            }
        }
    }

    void makeOrders()
    {
        const std::vector<QDate> dates = TradingDays(scale_.orders, first_, last_, rng_);
        // For example, 360 works and 120 orders give loose = min(240, 6) = 6, and 354 works split
        // over the 120 orders, at least one each.
        const int loose = qMin(scale_.works - scale_.orders, scale_.works / 60);
        const std::vector<int> sizes = SplitCount(scale_.works - qMax(loose, 0), scale_.orders, rng_);
        // At least one service. Each gets one fixed price used by every work of it.
        const QStringList services = GeneratorWords::Services().mid(0, qMax(1, scale_.services));
        for (int s = 0; s < services.size(); ++s)
            servicePrices_.push_back(Cents(rng_.between(8, 150) * 100));
        for (int i = 0; i < scale_.orders; ++i) {
            Order o;
            const int id = i + 1;
            o.date = dates[size_t(i)];
            const bool legal = rng_.chance(0.4);
            // Forty percent of orders go to buyers. Private orders fall back to buyers when there
            // are no private persons.
            o.client = legal ? rng_.pick(buyers_) : (privates_.empty() ? rng_.pick(buyers_) : rng_.pick(privates_));
            o.owner = sellerOn(o.date);
            o.pass = QString::number(rng_.between(0, 9999));
            for (int w = 0; w < sizes[size_t(i)]; ++w) {
                Work work;
                const int s = rng_.between(0, int(services.size()) - 1);
                work.order = id;
                work.client = o.client;
                work.user = rng_.chance(0.8) ? o.owner : sellerOn(o.date);
                work.name = services[s];
                work.quantity = rng_.chance(0.8) ? 1 : rng_.between(2, 3);
                work.price = servicePrices_[size_t(s)];
                work.date = o.date;
                o.total += work.price * Amount::fromInt(work.quantity);
                // The order's note repeats the name of its first work.
                if (w == 0)
                    o.note = work.name;
                works_.push_back(work);
            }
            const qint64 age = o.date.daysTo(last_);
            // Private orders older than 14 days, and half the newer ones, are settled on the spot
            // with status 3 or 4 and no statement.
            if (!legal) {
                if (age > 14 || rng_.chance(0.5)) {
                    o.status = rng_.chance(0.85) ? 3 : 4;
                    o.paid = qMin(last_, o.date.addDays(rng_.between(0, 7)));
                } else {
                    o.status = rng_.between(0, 1);
                }
            } else if (age > 7) {
                // A legal entity's order older than a week is open (2) until a statement pays it.
                o.status = 2;
                const QDate payDay = o.date.addDays(rng_.between(3, 30));
                if (payDay <= last_ && rng_.chance(0.95)) {
                    o.status = 3;
                    o.paid = payDay;
                    payDocument(OrderLink, id, o.client, o.total, o.date, payDay, 2, QStringLiteral("Оплата по договору №%1 от %2"));
                }
            } else {
                o.status = rng_.between(0, 2);
            }
            orders_.push_back(o);
        }
        // Works of legal entities done lately and not yet gathered into an order.
        for (int i = 0; i < loose; ++i) {
            Work work;
            const int s = rng_.between(0, int(services.size()) - 1);
            work.client = rng_.pick(buyers_);
            work.date = rng_.dateBetween(last_.addDays(-60), last_);
            work.user = sellerOn(work.date);
            work.name = services[s];
            work.quantity = 1;
            work.price = servicePrices_[size_t(s)];
            works_.push_back(work);
        }
        services_ = services;
    }

    void makeExpenses()
    {
        std::vector<QDate> dates;
        for (int i = 0; i < scale_.expenses; ++i)
            dates.push_back(rng_.dateBetween(first_, last_));
        std::sort(dates.begin(), dates.end());
        for (int i = 0; i < scale_.expenses; ++i) {
            Expense e;
            const int id = i + 1;
            e.date = dates[size_t(i)];
            e.payee = rng_.pick(payees_);
            e.number = QString::number(rng_.between(1, 99999));
            e.note = rng_.pick(GeneratorWords::ExpenseTexts());
            // Rent falls between Cents(150000) and Cents(300000). Every other expense falls
            // between Cents(2000) and Cents(80000).
            e.sum = e.note.startsWith(QStringLiteral("Аренда")) ? Cents(rng_.between(1500, 3000) * 100)
                                                                 : Cents(rng_.between(2000, 80000));
            e.vat = client(e.payee).vatPayer ? kDefaultVat : Amount();
            if (!e.vat.isZero() && rng_.chance(0.6)) {
                e.eschf = QString::number(client(e.payee).unn) + u'-' + QString::number(e.date.year()) + u'-' + Digits(rng_, 10);
                e.eschfDate = e.date;
            }
            const bool old = e.date.daysTo(last_) > 20;
            const double r = rng_.unit();
            const QDate payDay = qMin(last_, e.date.addDays(rng_.between(0, 15)));
            // Expenses more than 20 days old are paid by a statement in 90% of cases and marked
            // paid by hand in 3%. For newer ones both thresholds are 0.4, so 40% are paid and none
            // are marked by hand.
            if (r < (old ? 0.9 : 0.4)) {
                payDocument(ExpenseLink, id, e.payee, e.sum, e.date, payDay, 1,
                            QStringLiteral("Оплата по счёту ") + e.number + QStringLiteral(" (№%1) от %2"));
                e.status = 1;
                e.paid = payDay;
            } else if (r < (old ? 0.93 : 0.4)) {
                e.status = 1; // marked paid by hand
                e.paid = payDay;
            }
            expenses_.push_back(e);
        }
    }

    // Statement lines that pay no document: bank charges, taxes, salaries, card takings,
    // advances, interest and transfers between the business's own accounts.
    void makeOtherStatements()
    {
        // Fills up to scale.statements. If document payments already reach that count, nothing is
        // added.
        const int wanted = scale_.statements - int(statements_.size());
        for (int i = 0; i < wanted; ++i) {
            const QDate d = rng_.dateBetween(first_, last_);
            const double r = rng_.unit();
            Statement s;
            // Bank fees take 30% of draws, tax 6%, salaries 6%, card takings 38%, advances 15%,
            // interest 3% and own transfers 2%.
            if (r < 0.3) {
                const int bank = rng_.pick(banks_);
                s = statementFor(bank, 1, d, Cents(rng_.between(100, 1500)),
                                 QStringLiteral("Комиссия банка за расчётно-кассовое обслуживание"));
            } else if (r < 0.36) {
                s = statementFor(taxOffice_, 1, d, Cents(rng_.between(20000, 300000)),
                                 QStringLiteral("Налог при упрощённой системе налогообложения"));
            } else if (r < 0.42) {
                s = statementFor(banks_[0], 1, d, Cents(rng_.between(200000, 800000)),
                                 QStringLiteral("Перечисление заработной платы на карт-счета работников"));
            } else if (r < 0.8) {
                s = statementFor(banks_[0], 2, d, Cents(rng_.between(10000, 200000)),
                                 QStringLiteral("Зачисление средств по операциям с банковскими платёжными картами"));
            } else if (r < 0.95) {
                const int buyer = rng_.pick(buyers_);
                s = statementFor(buyer, 2, d, Cents(rng_.between(5000, 100000)),
                                 QStringLiteral("Предоплата по договору"));
            } else if (r < 0.98) {
                s = statementFor(0, 2, d, Cents(rng_.between(50, 2000)), QStringLiteral("Проценты на остаток по счёту"));
                // Interest has no counterparty (client 0) and gets status 2.
                s.status = 2;
            } else {
                s = statementFor(1, 1, d, Cents(rng_.between(10000, 500000)),
                                 QStringLiteral("Перевод собственных средств на другой счёт"));
                // Own transfers have status 0, which keeps them out of the quarterly sums in
                // write().
                s.status = 0;
            }
            addStatement(s);
        }
    }

    // Date order gives the ids; outgoing payment orders are numbered through each year,
    // incoming documents carry the payer's numbers (unique per day, so no two lines look
    // alike to the duplicate check).
    void numberStatements()
    {
        std::vector<int> order(statements_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // A stable sort by date, then type, so paid-out rows come before received ones on the same
        // day and ties keep their creation order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return std::tie(statements_[size_t(a)].date, statements_[size_t(a)].type) <
                   std::tie(statements_[size_t(b)].date, statements_[size_t(b)].type);
        });
        std::set<std::tuple<qint64, int, qint64>> taken;
        int year = 0;
        qint64 outgoing = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            Statement& s = statements_[size_t(order[k])];
            s.id = int(k) + 1;
            if (s.type == 1) {
                // The counter restarts at each new year. This relies on the date sort above.
                if (s.date.year() != year) {
                    year = s.date.year();
                    outgoing = 0;
                }
                s.number = ++outgoing;
            } else {
                do
                    s.number = rng_.between64(1, 99999);
                while (!taken.insert({s.date.toJulianDay(), s.type, s.number}).second);
            }
        }
    }

    // ---- books ----

    void makeCashBook()
    {
        // The cash book covers cashBookYears back from last_, which may start before the trade
        // range.
        const QDate from = last_.addYears(-scale_.cashBookYears).addDays(1);
        const int sections[] = {1, 4};
        // The running counter readings of sections 1 and 4 start at random values and only ever
        // grow.
        Amount reading[2] = {Cents(rng_.between(1000000, 5000000)), Cents(rng_.between(100000, 900000))};
        Amount total = reading[0] + reading[1];
        Amount balance;
        for (QDate d = from; d <= last_; d = d.addDays(1)) {
            if (d.dayOfWeek() == Qt::Sunday)
                continue;
            Amount cashSum, daySum;
            std::vector<CashRow> sectionRows;
            for (int s = 0; s < 2; ++s) {
                CashRow row;
                row.day = d;
                row.section = sections[s];
                row.cash = Cents(rng_.between(5000, 90000));
                row.card = Cents(rng_.between(0, 60000));
                reading[s] += row.cash + row.card;
                row.reading = reading[s];
                cashSum += row.cash;
                daySum += row.cash + row.card;
                sectionRows.push_back(row);
            }
            // The day's summary row (section 0) is pushed before its section rows and carries the
            // combined reading.
            CashRow summary;
            summary.day = d;
            total += daySum;
            summary.reading = total;
            // Only cash takings enter the drawer. Card takings count in the readings but never in
            // the balance.
            Amount drawer = balance + cashSum;
            if (rng_.chance(0.04))
                summary.returned = qMin(drawer, Cents(rng_.between(500, 10000)));
            drawer -= summary.returned;
            // A drawer above Cents(80000) is banked 60% of the time, down to Cents(20000). For
            // example, Cents(95000) banks Cents(75000) and leaves Cents(20000).
            if (drawer > Cents(80000) && rng_.chance(0.6))
                summary.banked = drawer - Cents(20000);
            balance = drawer - summary.banked;
            summary.balance = balance;
            cash_.push_back(summary);
            for (const CashRow& r : sectionRows)
                cash_.push_back(r);
        }
    }

    void makePayroll()
    {
        // Fixed month and day pairs treated as days off every year.
        static const int holidays[][2] = {{1, 1}, {1, 7}, {3, 8}, {5, 1}, {5, 9}, {7, 3}, {11, 7}};
        // Payroll months are dated the 20th, starting from first_'s month.
        const QDate from(first_.year(), first_.month(), 20);
        for (size_t i = 0; i < employees_.size(); ++i) {
            const Employee& e = employees_[i];
            int leaveMonth = rng_.between(5, 9);
            for (QDate m = from; m <= last_; m = m.addMonths(1)) {
                const QDate monthStart(m.year(), m.month(), 1);
                const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
                // Skips the months that lie wholly before hiring or after leaving.
                if (e.hired > monthEnd || (e.left.isValid() && e.left < monthStart))
                    continue;
                // A new leave month, May to September, is drawn each January. The first year keeps
                // the draw made before the loop.
                if (m.month() == 1)
                    leaveMonth = rng_.between(5, 9);
                PayRow row;
                row.employee = employeeId(i);
                row.month = m;
                row.salary = e.salary;
                const bool leave = m.month() == leaveMonth;
                const int sickFrom = rng_.chance(0.05) ? rng_.between(1, 20) : 0;
                QStringList cells;
                int hours = 0, norm = 0, present = 0;
                // Always 31 day cells. Days past the month's end are empty. The norm counts every
                // working day, even days before hiring or after leaving.
                for (int day = 1; day <= 31; ++day) {
                    if (day > monthStart.daysInMonth()) {
                        cells << QString();
                        continue;
                    }
                    const QDate d(m.year(), m.month(), day);
                    bool off = d.dayOfWeek() >= Qt::Saturday;
                    for (const auto& h : holidays)
                        off = off || (h[0] == m.month() && h[1] == day);
                    if (off) {
                        cells << QStringLiteral("В");
                        continue;
                    }
                    norm += 8;
                    if (d < e.hired || (e.left.isValid() && d > e.left)) {
                        cells << QStringLiteral("0");
                    } else if (leave && day <= 14) {
                        cells << QStringLiteral("О");
                    } else if (sickFrom > 0 && day >= sickFrom && day < sickFrom + 4) {
                        cells << QStringLiteral("Б");
                    } else {
                        cells << QStringLiteral("8");
                        hours += 8;
                        ++present;
                    }
                }
                // Hours, norm and days present follow the day cells, and every cell ends with '|'.
                cells << QString::number(hours) << QString::number(norm) << QString::number(present);
                for (const QString& c : cells)
                    row.timesheet += c + u'|';
                if (leave)
                    row.holiday = Money(e.salary * Amount::fromRaw(6000));
                if (sickFrom > 0)
                    row.sick = Cents(rng_.between(2000, 15000));
                if (rng_.chance(0.3))
                    row.deductions = Cents(rng_.between(3000, 12000));
                if (rng_.chance(0.05))
                    row.withheld = Cents(rng_.between(1000, 5000));
                row.figures = ComputePayroll(row.salary, hours, norm, row.sick, row.holiday, row.deductions, row.withheld);
                payroll_.push_back(row);
            }
        }
    }

    void makeNotes()
    {
        for (int i = 0; i < scale_.notes; ++i) {
            Note n;
            n.date = rng_.dateBetween(last_.addYears(-2), last_);
            // The author is user 1 in 20% of notes, or when there are no employees. The target is
            // 0 in 40%.
            n.author = employees_.empty() || rng_.chance(0.2) ? 1 : employeeId(size_t(rng_.between(0, int(employees_.size()) - 1)));
            n.forUser = employees_.empty() || rng_.chance(0.4) ? 0 : employeeId(size_t(rng_.between(0, int(employees_.size()) - 1)));
            n.text = rng_.pick(GeneratorWords::NoteTexts());
            const double r = rng_.unit();
            // Status 0 for half the notes, 1 for 30%, 2 for 15% and 3 for 5%.
            n.status = r < 0.5 ? 0 : r < 0.8 ? 1 : r < 0.95 ? 2 : 3;
            notes_.push_back(n);
        }
    }

    void makeCards()
    {
        for (int i = 0; i < scale_.discountCards; ++i) {
            Card c;
            c.number = QString::number(100001 + i);
            const double r = rng_.unit();
            c.minPercent = r < 0.8 ? 1 : r < 0.95 ? 3 : 5;
            // Eighty percent of cards try up to five random private persons and take the first
            // without a card, linking both ways with the card number i + 1.
            if (!privates_.empty() && rng_.chance(0.8)) {
                for (int tries = 0; tries < 5; ++tries) {
                    const int owner = rng_.pick(privates_);
                    if (client(owner).card == 0) {
                        c.client = owner;
                        client(owner).card = i + 1;
                        break;
                    }
                }
            }
            cards_.push_back(c);
        }
    }

    GeneratorScale scale_;
    GeneratorRandom rng_;
    QDate last_, first_;

    std::vector<Employee> employees_;
    std::vector<Client> clients_; // ids from 2
    std::set<qint64> unps_;
    qint64 businessUnp_ = 0;
    std::vector<int> banks_, suppliers_, payees_, buyers_, privates_;
    int taxOffice_ = 0;
    std::vector<std::vector<int>> supplierKinds_;

    std::vector<Product> products_;
    std::vector<std::vector<int>> kindProducts_;
    QStringList categories_, warehouses_;
    std::vector<Waybill> waybills_;
    std::vector<Line> lines_;
    std::vector<char> serialSold_;
    // Pool_ holds the goods lines that still have stock, and poolPos_ holds each line's slot in
    // pool_, or -1.
    std::vector<int> pool_, poolPos_;

    std::vector<Basket> baskets_;
    std::vector<BasketLine> basketLines_;
    std::vector<Sale> sales_;
    std::vector<Asset> assets_;
    std::vector<int> materials_; // sale ids
    int assetTarget_ = 0;
    std::vector<Card> cards_;
    std::vector<CardPurchase> purchases_;

    QStringList services_;
    std::vector<Amount> servicePrices_;
    std::vector<Order> orders_;
    std::vector<Work> works_;
    std::vector<Expense> expenses_;
    std::vector<Statement> statements_;
    std::vector<Link> links_;
    std::vector<CashRow> cash_;
    std::vector<PayRow> payroll_;
    std::vector<Note> notes_;
};

} // namespace

namespace {

GeneratorReport Business::write(Database& db, const std::function<void(const QString&, qint64)>& progress)
{
    GeneratorReport report;
    // The change in the connection's statement count gives how many statements this write sent.
    const quint64 sentBefore = db.statementCount();
    // Each table gets its own transaction, committed after the flush. The rows written are added
    // to the report and passed to progress.
    auto table = [&](const QString& name, const QStringList& columns, const std::function<void(BulkInsert&)>& fill) {
        Transaction t(db);
        BulkInsert rows(db, name, columns);
        fill(rows);
        rows.flush();
        t.commit();
        report.rows[name] += rows.rowsWritten();
        if (progress)
            progress(name, rows.rowsWritten());
    };
    const auto cols = [](const char* list) { return QString::fromLatin1(list).split(u','); };
    // A free-text basket line (-1) becomes goods id 0, and any other index becomes index + 1.
    auto goodsId = [](int index) { return index < 0 ? 0 : index + 1; };
    // Texts the program itself would write as '' rather than NULL.
    auto add = [](BulkInsert& t, QVariantList values) {
        // Each null QString is replaced by an empty one before the row is added.
        for (QVariant& v : values)
            if (v.typeId() == QMetaType::QString && v.toString().isNull())
                v = QString(QLatin1String(""));
        t.add(values);
    };

    table(QStringLiteral("skladname"), cols("id,naim"), [&](BulkInsert& t) {
        for (int i = 0; i < warehouses_.size(); ++i)
            add(t, {i + 2, warehouses_[i]});
    });
    table(QStringLiteral("skladkateg"), cols("id,naim"), [&](BulkInsert& t) {
        for (int i = 0; i < categories_.size(); ++i)
            add(t, {i + 1, categories_[i]});
    });
    // One hash is computed once and shared by every generated employee.
    const QString passwordHash = HashPassword(QString::fromLatin1(GeneratedEmployeePassword));
    table(QStringLiteral("users"), cols("id,name,lnom,login,pass,usergroup,doljnost,oklad,bonus_prod,bonus_uslugi,status"),
          [&](BulkInsert& t) {
              for (size_t i = 0; i < employees_.size(); ++i) {
                  const Employee& e = employees_[i];
                  const int id = employeeId(i);
                  // The login is "user" plus the id. Employees who have left get status 0.
                  add(t, {id, e.name, e.lnom, QStringLiteral("user%1").arg(id), passwordHash, e.group, e.position,
                         Dec(e.salary), Dec(e.bonusSales), Dec(e.bonusServices), e.left.isValid() ? 0 : 1});
              }
          });
    table(QStringLiteral("access_sklad"), cols("id_users,id_skladname"), [&](BulkInsert& t) {
        // User 1 gets every extra warehouse. Each employee gets warehouse 1 and a random half of
        // the others.
        for (int w = 0; w < warehouses_.size(); ++w)
            add(t, {1, w + 2});
        for (size_t i = 0; i < employees_.size(); ++i) {
            add(t, {employeeId(i), 1});
            for (int w = 0; w < warehouses_.size(); ++w)
                if (rng_.chance(0.5))
                    add(t, {employeeId(i), w + 2});
        }
    });

    {
        Transaction t(db);
        const auto& bank = GeneratorWords::Banks()[0];
        // Row 1 is updated, not inserted, with businessUnp_, so statements naming client 1 carry a
        // matching UNP.
        db.exec(QStringLiteral("UPDATE klients SET fio=?, sex=1, doljn='ИП', organization=?, rashet=?, unn=?, bic=?, "
                               "okpo=?, adres=?, phone=?, bank=?, naosnovanii=? WHERE id=1"),
                {QStringLiteral("Иванов Иван Иванович"), QStringLiteral("ИП Иванов И.И."), GeneratorWords::Iban(rng_),
                 businessUnp_, bank.bic, Digits(rng_, 12), GeneratorWords::Address(rng_), GeneratorWords::Phone(rng_),
                 bank.name, QStringLiteral("свидетельства о регистрации")});
        t.commit();
    }
    table(QStringLiteral("klients"), cols("id,type_client,fio,sex,doljn,organization,rashet,unn,bic,okpo,adres,phone,bank,dopinf,naosnovanii"),
          [&](BulkInsert& t) {
              for (size_t i = 0; i < clients_.size(); ++i) {
                  const Client& c = clients_[i];
                  add(t, {int(i) + 2, c.type, c.fio, c.sex, c.doljn, c.org, c.rashet, c.unn, c.bic, c.okpo, c.adres, c.phone,
                         c.bank, c.dopinf, c.naosn});
              }
          });
    table(QStringLiteral("discount_card"), cols("id,number,min_proc,id_klients"), [&](BulkInsert& t) {
        for (size_t i = 0; i < cards_.size(); ++i)
            add(t, {int(i) + 1, cards_[i].number, cards_[i].minPercent, cards_[i].client});
    });
    table(QStringLiteral("uslugi"), cols("id,naim,cena"), [&](BulkInsert& t) {
        for (int i = 0; i < services_.size(); ++i)
            add(t, {i + 1, services_[i], Dec(servicePrices_[size_t(i)])});
    });

    table(QStringLiteral("ttnsp"), cols("id,ttn,date,stoim,eschf,date_eschf,status,id_klients"), [&](BulkInsert& t) {
        for (size_t i = 0; i < waybills_.size(); ++i) {
            const Waybill& w = waybills_[i];
            add(t, {int(i) + 1, w.number, w.date, Dec(w.total), w.eschf, DateValue(w.eschfDate), w.status, w.supplier});
        }
    });
    table(QStringLiteral("ttn"), cols("id,idsp,naim,barcode,sn,kolvo,stoim,nds,RoznNadb,cena"), [&](BulkInsert& t) {
        for (size_t i = 0; i < lines_.size(); ++i) {
            const Line& l = lines_[i];
            const Product& p = products_[size_t(l.product)];
            add(t, {int(i) + 1, l.waybill + 1, p.name, p.barcode, QString(), Dec(l.quantity, 3), Dec(l.price), Dec(l.vat),
                   Dec(l.markup, 4), Dec(l.retail)});
        }
    });
    // Sums every sale of a line, including write-offs and return lines. Reservations held through
    // `taken` alone are not counted.
    std::vector<Amount> sold(lines_.size());
    for (const Sale& s : sales_)
        sold[size_t(s.goods)] += s.quantity;
    table(QStringLiteral("sklad"), cols("id_ttn,id_skladname,id_skladkateg,naim,bonus,dopinf,status"), [&](BulkInsert& t) {
        for (size_t i = 0; i < lines_.size(); ++i) {
            const Line& l = lines_[i];
            const bool none = sold[i] == l.quantity;
            // A line sold out is status 2. An untouched line is sometimes status 1. All others are
            // 0.
            const int status = none ? 2 : (sold[i].isZero() && rng_.chance(0.03) ? 1 : 0);
            const Amount bonus = rng_.chance(0.03) ? Cents(rng_.between(100, 500)) : Amount();
            const QString note = rng_.chance(0.02) ? QStringLiteral("Витрина") : QString();
            add(t, {int(i) + 1, l.warehouse, l.category, products_[size_t(l.product)].name, Dec(bonus), note, status});
        }
    });
    table(QStringLiteral("serial"), cols("id,id_ttn,ser,status,dopinf"), [&](BulkInsert& t) {
        for (size_t i = 0; i < lines_.size(); ++i) {
            const Line& l = lines_[i];
            for (int k = 0; k < l.serialCount; ++k) {
                const int index = l.serialFirst + k;
                // Serial ids are the global index + 1, and status 2 marks the ones a basket sold.
                add(t, {index + 1, int(i) + 1, serialText(index), serialSold_[size_t(index)] ? 2 : 0, QString()});
            }
        }
    });

    table(QStringLiteral("korzsp"), cols("id,name,date,stoim,dateoplati,datettn,ttn,id_klients,id_users,status,snds"),
          [&](BulkInsert& t) {
              for (size_t i = 0; i < baskets_.size(); ++i) {
                  const Basket& b = baskets_[i];
                  add(t, {int(i) + 1, b.name, b.date, Dec(b.total), DateValue(b.paid), DateValue(b.waybillDate),
                         b.waybillNumber, b.client, b.owner, b.status, b.vatLayout ? 1 : 0});
              }
          });
    table(QStringLiteral("korzina"), cols("id_korzsp,id_ttn,naim,serial,ed_izm,kolvo,cena,nds,garant"), [&](BulkInsert& t) {
        for (size_t i = 0; i < baskets_.size(); ++i) {
            const Basket& b = baskets_[i];
            for (int k = b.firstLine; k < b.firstLine + b.lineCount; ++k) {
                const BasketLine& l = basketLines_[size_t(k)];
                add(t, {int(i) + 1, goodsId(l.goods), l.naim, l.serial, l.unit, Dec(l.quantity, 3), Dec(l.price), Dec(l.vat),
                       l.guarantee});
            }
        }
    });
    table(QStringLiteral("prodal"), cols("id,id_ttn,id_users,id_korzsp,kol,dateprod,typeprod"), [&](BulkInsert& t) {
        for (size_t i = 0; i < sales_.size(); ++i) {
            const Sale& s = sales_[i];
            add(t, {int(i) + 1, goodsId(s.goods), s.seller, s.basket, Dec(s.quantity, 3), s.date, s.kind});
        }
    });
    table(QStringLiteral("osn_sredstva"), cols("id,id_ttn,date_vvod,srok_mes,shifr"), [&](BulkInsert& t) {
        for (size_t i = 0; i < assets_.size(); ++i)
            add(t, {int(i) + 1, goodsId(assets_[i].goods), assets_[i].date, assets_[i].months, assets_[i].code});
    });
    table(QStringLiteral("materialy"), cols("id,id_prodal"), [&](BulkInsert& t) {
        for (size_t i = 0; i < materials_.size(); ++i)
            add(t, {int(i) + 1, materials_[i]});
    });
    table(QStringLiteral("client_shops"), cols("id,date,id_card,summ,skidka"), [&](BulkInsert& t) {
        for (size_t i = 0; i < purchases_.size(); ++i)
            add(t, {int(i) + 1, purchases_[i].date, purchases_[i].card, Dec(purchases_[i].sum), Dec(purchases_[i].discount)});
    });

    table(QStringLiteral("zakazi"), cols("id,datezak,stoim,dateoplati,id_klients,id_users,status,dopinf,pass"), [&](BulkInsert& t) {
        for (size_t i = 0; i < orders_.size(); ++i) {
            const Order& o = orders_[i];
            add(t, {int(i) + 1, o.date, Dec(o.total), DateValue(o.paid), o.client, o.owner, o.status, o.note, o.pass});
        }
    });
    table(QStringLiteral("rabota"), cols("id,id_zak,id_klients,id_users,naim,kolvo,stoim,nds,dopinf,date"), [&](BulkInsert& t) {
        for (size_t i = 0; i < works_.size(); ++i) {
            const Work& w = works_[i];
            add(t, {int(i) + 1, w.order, w.client, w.user, w.name, w.quantity, Dec(w.price), Dec(kDefaultVat), QString(), w.date});
        }
    });
    table(QStringLiteral("rashodi"), cols("id,nom,date,dateoplati,summa,nds,eschf,date_eschf,id_klients,status,dopinf"),
          [&](BulkInsert& t) {
              for (size_t i = 0; i < expenses_.size(); ++i) {
                  const Expense& e = expenses_[i];
                  add(t, {int(i) + 1, e.number, e.date, DateValue(e.paid), Dec(e.sum), Dec(e.vat), e.eschf,
                         DateValue(e.eschfDate), e.payee, e.status, e.note});
              }
          });

    std::vector<const Statement*> byId(statements_.size());
    // NumberStatements gave ids 1 to n, so each statement has a slot and rows are written in id
    // order.
    for (const Statement& s : statements_)
        byId[size_t(s.id - 1)] = &s;
    table(QStringLiteral("vipiski"), cols("id,id_klients,ibs,status,nomer,date,unp,summa,komment,type"), [&](BulkInsert& t) {
        for (const Statement* s : byId)
            add(t, {s->id, s->client, s->ibs, s->status, s->number, s->date, s->unp, Dec(s->sum), s->comment, s->type});
    });
    const struct {
        LinkKind kind;
        const char* table;
        const char* column;
    } linkTables[] = {{WaybillLink, "ttn_pay", "id_ttnsp"},
                      {BasketLink, "korzina_pay", "id_korzsp"},
                      {OrderLink, "zakazi_pay", "id_zakazi"},
                      {ExpenseLink, "rashodi_pay", "id_rashodi"}};
    for (const auto& lt : linkTables) {
        table(QString::fromLatin1(lt.table), {QStringLiteral("id"), QString::fromLatin1(lt.column), QStringLiteral("id_vipiski"), QStringLiteral("summa")},
              [&](BulkInsert& t) {
                  // Each link table numbers its own rows from 1, and the statement index is mapped
                  // to the statement's id.
                  int id = 0;
                  for (const Link& l : links_)
                      if (l.kind == lt.kind)
                          add(t, {++id, l.document, statements_[size_t(l.statement)].id, Dec(l.sum)});
              });
    }

    table(QStringLiteral("kkassira"), cols("id,kkdate,kksekc,nakonrab,nalik,beznal,vozvrat,sdanovbank,ostatok"), [&](BulkInsert& t) {
        for (size_t i = 0; i < cash_.size(); ++i) {
            const CashRow& r = cash_[i];
            add(t, {int(i) + 1, r.day, r.section, Dec(r.reading), Dec(r.cash), Dec(r.card), Dec(r.returned), Dec(r.banked),
                   Dec(r.balance)});
        }
    });
    table(QStringLiteral("zarplata"),
          cols("id,id_users,date_zp,oklad,bolnichn,otpysk,summa,standart_vichit,social_vichit,fszn,nalog,pens,uderjano,tabel"),
          [&](BulkInsert& t) {
              for (size_t i = 0; i < payroll_.size(); ++i) {
                  const PayRow& p = payroll_[i];
                  add(t, {int(i) + 1, p.employee, p.month, Dec(p.salary), Dec(p.sick), Dec(p.holiday), Dec(p.figures.accrued),
                         Dec(p.deductions), Dec(Amount()), Dec(p.figures.socialFund), Dec(p.figures.incomeTax),
                         Dec(p.figures.pension), Dec(p.withheld), p.timesheet});
              }
          });
    table(QStringLiteral("zametki"), cols("id,date,for_user,create_user,zametka,status"), [&](BulkInsert& t) {
        for (size_t i = 0; i < notes_.size(); ++i)
            add(t, {int(i) + 1, notes_[i].date, notes_[i].forUser, notes_[i].author, notes_[i].text, notes_[i].status});
    });

    // Quarterly figures of the finished quarters: money in and out by the statements.
    std::map<int, std::pair<Amount, Amount>> quarters;
    // A quarter key is year · 4 + quarter - 1. Month 5 of year Y gives Y·4 + 1, which is written
    // as kvartal 2. The current quarter and everything after it are left out.
    const int current = last_.year() * 4 + (last_.month() - 1) / 3;
    for (const Statement& s : statements_) {
        const int q = s.date.year() * 4 + (s.date.month() - 1) / 3;
        if (q >= current || s.status == 0)
            continue;
        (s.type == 2 ? quarters[q].first : quarters[q].second) += s.sum;
    }
    table(QStringLiteral("kn_tov"), cols("id,god,kvartal,oplata,dohod,rashod"), [&](BulkInsert& t) {
        int id = 0;
        for (const auto& [q, sums] : quarters)
            add(t, {++id, q / 4, q % 4 + 1, Dec(sums.first), Dec(sums.first), Dec(sums.second)});
    });
    table(QStringLiteral("nalogi"), cols("id,god,kvartal,nalog"), [&](BulkInsert& t) {
        int id = 0;
        for (const auto& [q, sums] : quarters)
            add(t, {++id, q / 4, q % 4 + 1, Dec(Money(sums.first * Amount::fromInt(5) / kHundred))});
    });

    report.statements = qint64(db.statementCount() - sentBefore);
    return report;
}

} // namespace

GeneratorReport GenerateBusiness(Database& db, const GeneratorOptions& options)
{
    if (!options.lastDay.isValid())
        throw std::invalid_argument("GenerateBusiness needs the last day");
    // Sums the rows of the main business tables. Write() later updates klients row 1, so that row
    // has to exist.
    const qint64 present = db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM klients)+(SELECT COUNT(*) FROM users)+"
                                                    "(SELECT COUNT(*) FROM ttnsp)+(SELECT COUNT(*) FROM korzsp)+"
                                                    "(SELECT COUNT(*) FROM vipiski)+(SELECT COUNT(*) FROM zakazi)"))
                               .toLongLong();
    // More than two rows in all means earlier data, and generating on top of it is refused.
    if (present > 2)
        throw std::runtime_error("the database already holds business data");
    Business business(options);
    // Everything is generated before the session settings change, so a failure here leaves them
    // untouched.
    business.make();
    // Generated rows are unique by construction; the server need not check every one.
    db.exec(QStringLiteral("SET SESSION unique_checks=0"));
    db.exec(QStringLiteral("SET SESSION foreign_key_checks=0"));
    // Runs on every exit, a throw from write() included. A failure to restore is swallowed, since
    // the session is gone with the connection.
    const auto restore = qScopeGuard([&db] {
        try {
            db.exec(QStringLiteral("SET SESSION unique_checks=1"));
            db.exec(QStringLiteral("SET SESSION foreign_key_checks=1"));
        } catch (const DbError&) {
            // The connection is gone, and its session with it.
        }
    });
    return business.write(db, options.progress);
}
