/*
 * Loads the data of the NDS purchase book, the NDS sales book and the book of individual items,
 * and builds the fixed-asset card, as structs for the code that prints them. The NDS book loaders
 * run several queries through ReadSnapshot so all of them see one state of the database. They tie
 * result rows back to their documents through id-to-index hashes and fetch the counterparties'
 * requisites in one call per book. Amounts are split by rate group with AddPart, whose group codes
 * the SQL CASE reproduces. Book totals are summed from the rows after the reads.
 */
#include "documents/tax_book_data.h"

#include "counterparties/clients.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/date_words.h"
#include "documents/doc_texts.h"
#include "documents/in_word.h"
#include "sales/basket.h"
#include "warehouse/fixed_assets.h"

#include <QHash>
#include <QSqlQuery>
#include <functional>

namespace {

const QString DateFormat = QStringLiteral("dd.MM.yyyy");

// An invalid date, as from a NULL column, gives empty text.
QString DateText(const QDate& d) { return d.isValid() ? d.toString(DateFormat) : QString(); }

// A zero or negative UNP gives empty text.
QString UnpText(qint64 unp) { return unp > 0 ? QString::number(unp) : QString(); }

// The rate groups of the books, as SQL and as a code read back.
enum RateGroup { Zero = 0, Twenty = 1, Ten = 2, Other = 3 };

// Produces RateGroup codes in SQL: 20 → 1, 10 → 2, 0 → 0, and any other rate, NULL included, → 3.
// It must stay in step with GroupOf.
QString RateGroupSql(const QString& column)
{
    return QStringLiteral("CASE WHEN %1=20 THEN 1 WHEN %1=10 THEN 2 WHEN %1=0 THEN 0 ELSE 3 END").arg(column);
}

// The same mapping as RateGroupSql, for rates already read as Amounts.
RateGroup GroupOf(const Amount& rate)
{
    if (rate == Amount::fromInt(20))
        return Twenty;
    if (rate == Amount::fromInt(10))
        return Ten;
    if (rate.isZero())
        return Zero;
    return Other;
}

// The net value and NDS of a gross price × quantity the way cash sales are booked: the
// unit price without NDS rounded to kopecks, times the quantity (SQL ROUND, half away from
// zero, on exact decimals). `price`, `quantity` and `rate` are SQL expressions.
QString GrossNetSql(const QString& price, const QString& quantity, const QString& rate)
{
    // Example: price 1.00, quantity 3, rate 20. Gross is 3.00 and the NDS in it is 0.50, leaving
    // 2.50; per unit that is 0.8333, rounded to 0.83; times 3 the net is 2.49. Net plus NDS can
    // therefore differ from the gross by kopecks. The queries that use this filter out zero
    // quantities, which would divide by zero.
    return QStringLiteral("ROUND(ROUND((%1*%2-ROUND(%1*%2*%3/(100+%3),2))/%2,2)*%2,2)").arg(price, quantity, rate);
}

QString GrossVatSql(const QString& price, const QString& quantity, const QString& rate)
{
    // The NDS is the rounded net value times rate/100: net 2.49 at 20 gives 0.498, rounded to
    // 0.50.
    return QStringLiteral("ROUND(ROUND((%1*%2-ROUND(%1*%2*%3/(100+%3),2))/%2,2)*%2*%3/100,2)").arg(price, quantity, rate);
}

template <typename Row>
void AddPart(Row& row, RateGroup group, const VatPart& part)
{
    // Zero-rate goods carry no NDS, so only their net part is kept.
    switch (group) {
    case Twenty: row.rate20 += part; break;
    case Ten: row.rate10 += part; break;
    case Other: row.otherRates += part; break;
    case Zero: row.zeroRate += part.net; break;
    }
}

// A read of several statements that sees one state of the database.
void ReadSnapshot(Database& db, const std::function<void()>& reads)
{
    // Inside an open transaction the reads simply join it. The caller's snapshot is kept, and this
    // function does not commit the caller's work.
    if (db.inTransaction()) {
        reads();
        return;
    }
    Transaction t(db); // REPEATABLE READ: the first read fixes the snapshot the others see
    reads();
    t.commit();
}

// Adds each money column of a sale row into the total; the total's text fields are left as set.
void AddSaleRow(VatSaleRow& total, const VatSaleRow& r)
{
    total.total += r.total;
    total.rate20 += r.rate20;
    total.rate10 += r.rate10;
    total.zeroRate += r.zeroRate;
    total.otherRates += r.otherRates;
    total.exempt += r.exempt;
}

} // namespace

// --- NDS book, part I ---

VatPurchaseBook LoadVatPurchaseBook(Database& db, const QDate& from, const QDate& to)
{
    VatPurchaseBook book;
    book.from = from;
    book.to = to;
    book.total.document = DocTexts::BookTotal;
    ReadSnapshot(db, [&] {
        // The hashes map a document id to its index in book.rows, kept separately for waybills and
        // expenses because their ids come from different tables. supplierOf holds each row's
        // supplier id at the same index as the row.
        QHash<int, int> waybillRow, expenseRow; // document id → index in rows
        QList<int> supplierOf;
        // Waybills have no NDS at row level (zeros in its place). An expense computes the NDS
        // included in its amount at its one rate: 120.00 at 20 gives 20.00. Rows come sorted by
        // date, then waybills before expenses, then id.
        QSqlQuery d = db.exec(
            QStringLiteral("SELECT 0 AS kind, id, date, ttn AS nomer, stoim AS summa, 0 AS nds, 0 AS summa_nds, eschf, "
                           "date_eschf, id_klients FROM ttnsp WHERE date>=? AND date<=? "
                           "UNION ALL SELECT 1, id, date, nom, summa, nds, ROUND(summa*nds/(100+nds),2), eschf, date_eschf, "
                           "id_klients FROM rashodi WHERE date>=? AND date<=? ORDER BY date, kind, id"),
            {from, to, from, to});
        while (d.next()) {
            VatPurchaseRow r;
            r.kind = d.value(0).toInt() == 0 ? VatPurchaseRow::Waybill : VatPurchaseRow::Expense;
            r.id = d.value(1).toInt();
            r.date = d.value(2).toDate();
            r.documentDate = DateText(r.date);
            r.document = (r.kind == VatPurchaseRow::Waybill ? DocTexts::PurchaseWaybill : DocTexts::ExpenseInvoice)
                             .arg(d.value(3).toString(), r.documentDate);
            r.total = AmountValue(d, 4);
            if (r.kind == VatPurchaseRow::Expense) {
                // An expense is one amount with NDS at its one rate.
                const Amount vat = AmountValue(d, 6);
                AddPart(r, GroupOf(AmountValue(d, 5)), {r.total - vat, vat});
            }
            const QString eschf = d.value(7).toString().trimmed();
            // A "-" marks a document without an electronic invoice and shows as blank.
            r.eInvoiceNumber = eschf == QStringLiteral("-") ? QString() : eschf;
            r.eInvoiceDate = DateText(d.value(8).toDate());
            supplierOf << d.value(9).toInt();
            (r.kind == VatPurchaseRow::Waybill ? waybillRow : expenseRow).insert(r.id, int(book.rows.size()));
            book.rows << r;
        }
        // With no documents the remaining queries are skipped and the book stays empty, with zero
        // totals.
        if (book.rows.isEmpty())
            return;

        // The waybills' lines by rate: value without NDS and NDS, each line rounded.
        QSqlQuery s = db.exec(QStringLiteral("SELECT ttn.idsp, %1 AS grp, SUM(ROUND(ttn.stoim*ttn.kolvo,2)), "
                                             "SUM(ROUND((ttn.stoim*ttn.kolvo)*ttn.nds/100,2)) FROM ttnsp "
                                             "JOIN ttn ON ttn.idsp=ttnsp.id WHERE ttnsp.date>=? AND ttnsp.date<=? "
                                             "GROUP BY ttn.idsp, grp")
                                  .arg(RateGroupSql(QStringLiteral("ttn.nds"))),
                              {from, to});
        // Each result row is one waybill and one rate group. Every line is rounded to kopecks
        // before summing. Waybill ids not found in waybillRow are skipped.
        while (s.next()) {
            const auto row = waybillRow.constFind(s.value(0).toInt());
            if (row != waybillRow.constEnd())
                AddPart(book.rows[*row], RateGroup(s.value(1).toInt()), {AmountValue(s, 2), AmountValue(s, 3)});
        }

        // The payments linked to them, oldest first.
        QSqlQuery p = db.exec(
            QStringLiteral("SELECT 0 AS kind, l.id_ttnsp AS doc, v.nomer, v.date, l.id FROM ttnsp t "
                           "JOIN ttn_pay l ON l.id_ttnsp=t.id JOIN vipiski v ON v.id=l.id_vipiski WHERE t.date>=? AND t.date<=? "
                           "UNION ALL SELECT 1, l.id_rashodi, v.nomer, v.date, l.id FROM rashodi r "
                           "JOIN rashodi_pay l ON l.id_rashodi=r.id JOIN vipiski v ON v.id=l.id_vipiski WHERE r.date>=? AND r.date<=? "
                           "ORDER BY kind, doc, date, id"),
            {from, to, from, to});
        // Payments arrive sorted by kind, document, date and id, so each row's list is built
        // oldest first, joined by ", ".
        while (p.next()) {
            const QHash<int, int>& index = p.value(0).toInt() == 0 ? waybillRow : expenseRow;
            const auto row = index.constFind(p.value(1).toInt());
            if (row == index.constEnd())
                continue;
            QString& text = book.rows[*row].payments;
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += DocTexts::PaymentOrder.arg(p.value(2).toString(), DateText(p.value(3).toDate()));
        }

        // All suppliers are looked up in one call. An id absent from the hash yields a
        // default-constructed TKlientINFO.
        const QHash<int, TKlientINFO> requisites = ClientRequisites(db, supplierOf);
        for (int i = 0; i < book.rows.size(); ++i) {
            const TKlientINFO info = requisites.value(supplierOf.at(i));
            book.rows[i].supplier = ClientDisplayName(info);
            book.rows[i].supplierUnp = UnpText(info.unp);
        }
    });
    // Totals are summed after the reads from the finished rows; purchase rows have no exempt
    // column to add.
    for (const VatPurchaseRow& r : book.rows) {
        book.total.total += r.total;
        book.total.rate20 += r.rate20;
        book.total.rate10 += r.rate10;
        book.total.otherRates += r.otherRates;
        book.total.zeroRate += r.zeroRate;
    }
    return book;
}

// --- NDS book, part II ---

VatSaleBook LoadVatSaleBook(Database& db, const QDate& from, const QDate& to, bool onlyPrivate, bool noVat)
{
    VatSaleBook book;
    book.from = from;
    book.to = to;
    book.total.document = DocTexts::BookTotal;
    // The three lists are filled separately and merged by date afterwards. buyers holds the buyer
    // id of each basket row, then of each order row, in the order the rows were created.
    QList<VatSaleRow> cash, baskets, orders;
    QList<int> buyers; // of baskets, then of orders
    ReadSnapshot(db, [&] {
        // Cash sales without a basket, one row per day, at the goods' retail price.
        QSqlQuery c = db.exec(
            QStringLiteral("SELECT p.dateprod, %1 AS grp, SUM(%2), SUM(%3), SUM(ROUND(t.cena*p.kol,2)) "
                           "FROM prodal p JOIN ttn t ON t.id=p.id_ttn WHERE p.dateprod>=? AND p.dateprod<=? "
                           "AND p.id_korzsp=0 AND p.typeprod<>5 AND p.kol<>0 GROUP BY p.dateprod, grp ORDER BY p.dateprod, grp")
                .arg(RateGroupSql(QStringLiteral("t.nds")),
                     GrossNetSql(QStringLiteral("t.cena"), QStringLiteral("p.kol"), QStringLiteral("t.nds")),
                     GrossVatSql(QStringLiteral("t.cena"), QStringLiteral("p.kol"), QStringLiteral("t.nds"))),
            {from, to});
        // Rows come sorted by day and rate group. A new day starts a new row, and each group's
        // result adds to that day's parts. exempt collects the gross value: 3 units at 1.00 and
        // 20% give net 2.49, NDS 0.50 and exempt 3.00.
        while (c.next()) {
            const QDate day = c.value(0).toDate();
            if (cash.isEmpty() || cash.last().date != day) {
                VatSaleRow r;
                r.kind = VatSaleRow::Cash;
                r.date = day;
                r.document = DocTexts::CashDay.arg(DateText(day));
                r.buyer = DocTexts::PrivateBuyer;
                r.paymentDate = DateText(day);
                cash << r;
            }
            AddPart(cash.last(), RateGroup(c.value(1).toInt()), {AmountValue(c, 2), AmountValue(c, 3)});
            cash.last().exempt += AmountValue(c, 4); // the gross value, used for a business without NDS
        }
        // With onlyPrivate only cash sales are read: no baskets, no orders and no buyer lookup.
        if (onlyPrivate)
            return;

        // Sold baskets. A basket in the VAT layout holds net prices: its figures are the
        // invoice's (BasketLineFigures); one in the plain layout holds gross prices, split
        // as cash sales are. A return to a supplier (sold as a write-off) is no sale.
        QSqlQuery b = db.exec(
            QStringLiteral("SELECT k.id, k.date, k.dateoplati, k.id_klients, k.snds, l.cena, l.kolvo, l.nds, %1, %2 "
                           "FROM korzsp k JOIN korzina l ON l.id_korzsp=k.id WHERE k.status=3 AND k.date>=? AND k.date<=? "
                           "AND l.kolvo<>0 AND NOT EXISTS (SELECT 1 FROM prodal p WHERE p.id_korzsp=k.id AND p.typeprod=5) "
                           "ORDER BY k.date, k.id")
                .arg(GrossNetSql(QStringLiteral("l.cena"), QStringLiteral("l.kolvo"), QStringLiteral("l.nds")),
                     GrossVatSql(QStringLiteral("l.cena"), QStringLiteral("l.kolvo"), QStringLiteral("l.nds"))),
            {from, to});
        // Lines come sorted by basket date and id, so consecutive lines of one basket build one
        // row. Each line's part goes to its own rate group.
        while (b.next()) {
            const int id = b.value(0).toInt();
            if (baskets.isEmpty() || baskets.last().id != id) {
                VatSaleRow r;
                r.kind = VatSaleRow::Basket;
                r.id = id;
                r.date = b.value(1).toDate();
                r.document = DocTexts::BasketInvoice.arg(id).arg(DateText(r.date));
                r.paymentDate = DateText(b.value(2).toDate());
                baskets << r;
                buyers << b.value(3).toInt();
            }
            const Amount price = AmountValue(b, 5), quantity = AmountValue(b, 6), rate = AmountValue(b, 7);
            VatPart part;
            Amount gross;
            // A snds of 1 is the VAT layout: the line's figures come from BasketLineFigures, and
            // the gross is cost plus NDS. Otherwise the SQL split of the gross price is used, and
            // the gross is the plain layout's cost.
            if (b.value(4).toInt() == 1) {
                const BasketLineAmounts f = BasketLineFigures(price, quantity, rate, BasketLayout::Vat);
                part = {f.cost, f.vat};
                gross = f.cost + f.vat;
            } else {
                part = {AmountValue(b, 8), AmountValue(b, 9)};
                gross = BasketLineFigures(price, quantity, rate, BasketLayout::Plain).cost;
            }
            AddPart(baskets.last(), GroupOf(rate), part);
            baskets.last().exempt += gross;
        }

        // Orders of legal entities by their date, with the order invoice's figures: the
        // works' prices include NDS, taken out of each line's value once.
        QSqlQuery o = db.exec(QStringLiteral("SELECT z.id, z.datezak, z.dateoplati, z.id_klients, r.stoim, r.kolvo, r.nds "
                                             "FROM zakazi z JOIN klients c ON c.id=z.id_klients JOIN rabota r ON r.id_zak=z.id "
                                             "WHERE c.type_client=2 AND z.datezak>=? AND z.datezak<=? "
                                             "ORDER BY z.datezak, z.id, r.id"),
                              {from, to});
        // Only orders of clients with type_client 2 are read, sorted by date, order and work line,
        // so each order's lines build one row.
        while (o.next()) {
            const int id = o.value(0).toInt();
            if (orders.isEmpty() || orders.last().id != id) {
                VatSaleRow r;
                r.kind = VatSaleRow::Order;
                r.id = id;
                r.date = o.value(1).toDate();
                r.document = DocTexts::OrderContract.arg(o.value(3).toInt()).arg(id).arg(DateText(r.date));
                r.paymentDate = DateText(o.value(2).toDate());
                orders << r;
                buyers << o.value(3).toInt();
            }
            const Amount rate = AmountValue(o, 6);
            // Each work line's value is rounded and its NDS taken out of it: 120.00 at 20 gives
            // NDS 20.00 and net 100.00.
            const Amount gross = RoundCurrency(AmountValue(o, 4) * AmountValue(o, 5), -2);
            const Amount vat = RoundCurrency(gross * rate / (Amount::fromInt(100) + rate), -2);
            AddPart(orders.last(), GroupOf(rate), {gross - vat, vat});
            orders.last().exempt += gross;
        }
        // With no baskets or orders there is nobody to look up.
        if (buyers.isEmpty())
            return;
        const QHash<int, TKlientINFO> requisites = ClientRequisites(db, buyers);
        // i walks buyers in the order the ids were appended, baskets first and then orders, so
        // this loop must visit the lists in that same order.
        int i = 0;
        for (QList<VatSaleRow>* list : {&baskets, &orders}) {
            for (VatSaleRow& r : *list) {
                const TKlientINFO info = requisites.value(buyers.at(i++));
                r.buyer = ClientDisplayName(info);
                r.buyerUnp = UnpText(info.unp);
            }
        }
    });

    // One date order: the cash day first, then baskets, then orders of that date.
    book.rows.reserve(cash.size() + baskets.size() + orders.size());
    // Merges the three date-sorted lists: next is the earliest date at their heads, and all rows
    // of that date are taken from cash, then baskets, then orders.
    qsizetype a = 0, b = 0, c = 0;
    while (a < cash.size() || b < baskets.size() || c < orders.size()) {
        QDate next;
        for (const QDate& d : {a < cash.size() ? cash.at(a).date : QDate(), b < baskets.size() ? baskets.at(b).date : QDate(),
                               c < orders.size() ? orders.at(c).date : QDate()})
            if (d.isValid() && (!next.isValid() || d < next))
                next = d;
        while (a < cash.size() && cash.at(a).date == next)
            book.rows << cash.at(a++);
        while (b < baskets.size() && baskets.at(b).date == next)
            book.rows << baskets.at(b++);
        while (c < orders.size() && orders.at(c).date == next)
            book.rows << orders.at(c++);
    }
    for (VatSaleRow& r : book.rows) {
        if (noVat) {
            // No NDS is charged: the whole value is a turnover not subject to it.
            r.rate20 = r.rate10 = r.otherRates = {};
            r.zeroRate = {};
            r.total = r.exempt;
        } else {
            // With NDS, the gross exempt figure is cleared, and the total is the sum of every net
            // part, every NDS part and the zero-rate value.
            r.exempt = {};
            r.total = r.rate20.net + r.rate20.vat + r.rate10.net + r.rate10.vat + r.zeroRate + r.otherRates.net
                      + r.otherRates.vat;
        }
        AddSaleRow(book.total, r);
    }
    return book;
}

// --- book of individual items ---

ItemsBook LoadItemsBook(Database& db, int year, int quarter, bool noVat)
{
    ItemsBook book;
    book.year = year;
    book.quarter = quarter;
    book.totalText = DocTexts::ItemsQuarterTotal.arg(quarter);
    // quarter is 1-based here and passed to QuarterMonthStarts as quarter − 1. Four month starts
    // are used from it: the first three name the book's months, and the fourth ends the query's
    // half-open date range.
    const QList<QDate> starts = QuarterMonthStarts(year, quarter - 1);
    for (int i = 0; i < 3; ++i)
        book.months << ItemsMonth{starts.at(i).month(), {}, {}, {}};
    // With noVat the value is the price plus its NDS, times the quantity; otherwise it is the
    // price times the quantity. Each is rounded to kopecks.
    const QString value = noVat ? QStringLiteral("ROUND(((t.stoim*t.nds/100)+t.stoim)*p.kol,2)")
                                : QStringLiteral("ROUND(t.stoim*p.kol,2)");
    // Only sales listed in materialy are read, from the quarter's first day up to but not
    // including the next quarter's first day.
    QSqlQuery q = db.exec(QStringLiteral("SELECT t.id, p.dateprod, t.naim, p.kol, %1, s.ttn, s.date FROM materialy m "
                                         "JOIN prodal p ON p.id=m.id_prodal JOIN ttn t ON t.id=p.id_ttn "
                                         "JOIN ttnsp s ON s.id=t.idsp WHERE p.dateprod>=? AND p.dateprod<? "
                                         "ORDER BY p.dateprod, p.id, m.id")
                              .arg(value),
                          {starts.at(0), starts.at(3)});
    while (q.next()) {
        ItemRow r;
        r.date = q.value(1).toDate();
        r.item = DocTexts::ItemName.arg(q.value(0).toInt()).arg(q.value(2).toString());
        r.document = DocTexts::ItemWaybill.arg(q.value(5).toString(), DateText(q.value(6).toDate()));
        r.quantity = AmountValue(q, 3);
        r.value = AmountValue(q, 4);
        // Month index within the quarter: May gives (5 − 1) % 3 = 1, the quarter's second month.
        ItemsMonth& m = book.months[(r.date.month() - 1) % 3];
        m.rows << r;
        m.quantity += r.quantity;
        m.value += r.value;
        book.quantity += r.quantity;
        book.value += r.value;
    }
    return book;
}

// --- the fixed-asset card ---

std::optional<AssetCardSource> LoadAssetCard(Database& db, int assetId, bool noVat)
{
    // Stays empty when no asset has this id, so the caller can tell a missing asset from a loaded
    // one.
    std::optional<AssetCardSource> found;
    ReadSnapshot(db, [&] {
        QSqlQuery q = db.exec(QStringLiteral("SELECT o.id, t.id, o.srok_mes, t.naim, s.ttn, s.date, o.date_vvod, t.stoim, t.nds "
                                             "FROM osn_sredstva o JOIN ttn t ON t.id=o.id_ttn JOIN ttnsp s ON s.id=t.idsp "
                                             "WHERE o.id=?"),
                              {assetId});
        if (!q.next())
            return;
        AssetCardSource a;
        a.assetId = q.value(0).toInt();
        a.goodsId = q.value(1).toInt();
        a.termMonths = q.value(2).toInt();
        a.name = q.value(3).toString();
        a.waybill = q.value(4).toString();
        a.waybillDate = q.value(5).toDate();
        a.putIntoService = q.value(6).toDate();
        // The card value comes from AssetValue with the price, the NDS rate and noVat.
        a.value = AssetValue(AmountValue(q, 7), AmountValue(q, 8), noVat);
        a.ownOrganization = ClientRequisites(db, OwnClientId).organiz;
        found = a;
    });
    return found;
}

AssetCard BuildAssetCard(const AssetCardSource& asset, const QDate& today)
{
    AssetCard card;
    // The write-off record is dated the month after the last month of depreciation.
    const QDate writeOff = asset.putIntoService.addMonths(asset.termMonths);
    // The act's quarter is (month + 2) / 3: a write-off in August gives act 3 of its year. A
    // write-off date later than today adds no act.
    QString docum = DocTexts::ItemWaybill.arg(asset.waybill, DateText(asset.waybillDate));
    // Once written off, the asset is in the quarter's write-off act, numbered quarter/year.
    if (writeOff <= today)
        docum += DocTexts::AssetWriteOffAct.arg((writeOff.month() + 2) / 3).arg(writeOff.year());
    card.tags = {{QStringLiteral("{id}"), QString::number(asset.goodsId)},
                 {QStringLiteral("{naim}"), asset.name},
                 {QStringLiteral("{norma}"), DocTexts::AssetTerm.arg(asset.termMonths)},
                 {QStringLiteral("{docum}"), docum},
                 {QStringLiteral("{date}"), DateText(asset.putIntoService)},
                 {QStringLiteral("{datespis}"), DateText(writeOff)},
                 {QStringLiteral("{rekviz_org}"), asset.ownOrganization}};
    // quarterSum collects monthly shares until a quarter total row is written, then starts again
    // from zero.
    Amount quarterSum;
    // Months are counted from the first day of the month of putting into service.
    const QDate first(asset.putIntoService.year(), asset.putIntoService.month(), 1);
    for (int i = 0; i < asset.termMonths; ++i) {
        const QDate m = first.addMonths(i);
        const Amount share = ShareOfMonth(asset.value, asset.termMonths, i);
        card.spent += share;
        quarterSum += share;
        // Each month row holds the month text from DatePart followed by the year, that month's
        // share, and the value left after it.
        card.rows.append({m, DatePart(m, 2, 0, InWord()) + QLatin1Char(' ') + QString::number(m.year()), share,
                          asset.value - card.spent, false});
        // A total row follows March, June, September, December and the last month. Service from
        // February for 4 months gives February, March, the Q1 total, April, May, then the Q2
        // total.
        if (m.month() % 3 == 0 || i == asset.termMonths - 1) {
            card.rows.append(
                {QDate(), DocTexts::QuarterTotal.arg((m.month() + 2) / 3), quarterSum, asset.value - card.spent, true});
            quarterSum = {};
        }
    }
    // With zero months there are no rows, and the rest is the whole value.
    card.rest = asset.value - card.spent;
    return card;
}
