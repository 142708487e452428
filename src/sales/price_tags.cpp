/*
 * Turns rows of goods, from the warehouse search or from a basket, into a sheet of price tags in
 * the first table of the cena.docx template. Each source yields PriceTagRow values holding name,
 * count, price and lower text. PlanTags places them four to a band of three template rows.
 * PriceTagTexts builds the upper, price and lower texts of a row, and FillPriceTagSheet writes
 * them with fonts from the options. MakeSheet joins these inside ProduceDocument, and money
 * arithmetic runs in 128-bit integers rounded half to even to kopecks.
 */
#include "sales/price_tags.h"

#include "core/interaction.h"
#include "core/program_folder.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/documents.h"
#include "documents/docx.h"
#include "documents/money_text.h"
#include "sales/basket_actions.h"
#include "sales/price_tag_texts.h"
#include "shell/settings.h"
#include "warehouse/goods.h"
#include "warehouse/warehouse_search.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QSqlQuery>
#include <climits>
#include <cstdint>

namespace {

// Products such as a raw price times 10000, or times 100 × Scale plus a rate, can pass the 64-bit
// range. They are formed in this wider type first.
__extension__ typedef __int128 i128;

// n / d to the nearest integer, ties to even; d > 0.
i128 DivHalfEven(i128 n, i128 d)
{
    // Division truncates toward zero, so the remainder has the sign of n, and a round-up step
    // moves away from zero. Traces: 250/100 gives q 2 with an exact tie, and 2 is even, so 2 is
    // kept. 350/100 gives q 3 with a tie, and 3 is odd, so 4. -350/100 gives -4.
    i128 q = n / d;
    const i128 r = n % d;
    if (r == 0)
        return q;
    const i128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && q % 2 != 0))
        q += n < 0 ? -1 : 1;
    return q;
}

// Kopecks of num / den (num in ten-thousandths) as an amount.
Amount KopecksOf(i128 num, i128 den)
{
    // num is in ten-thousandths, so dividing by den × 100 gives kopecks, and fromRaw takes them
    // back to ten-thousandths by multiplying by 100. The bound is checked before that
    // multiplication, so a result that could not be stored throws AmountOverflow.
    const i128 kopecks = DivHalfEven(num, den * 100);
    if (kopecks > i128(INT64_MAX / 100) || kopecks < -i128(INT64_MAX / 100))
        throw AmountOverflow();
    return Amount::fromRaw(std::int64_t(kopecks) * 100);
}

struct CountryStem {
    const char16_t* stem;
    const char16_t* country;
};

// Tested in this order; the last stem found wins ("марокко" stands twice).
const CountryStem CountryTable[] = {
    {u"польша", u"Польша"},
    {u"литва", u"Литва"},
    {u"австрия", u"Австрия"},
    {u"армения", u"Армения"},
    {u"азербайджан", u"Азербайджан"},
    {u"аргентина", u"Аргентина"},
    {u"беларус", u"Беларусь"},
    {u"бангладеш", u"Республика Бангладеш"},
    {u"бразилия", u"Бразилия"},
    {u"бельгия", u"Бельгия"},
    {u"встралия", u"Австралия"},
    {u"вьетнам", u"Вьетнам"},
    {u"великобрита", u"Соед.кор.Великобрит."},
    {u"германия", u"Германия"},
    {u"пония", u"Япония"},
    {u"корея", u"Республика Корея"},
    {u"чешская", u"Чешская Республика"},
    {u"россия", u"Россия"},
    {u"украина", u"Украина"},
    {u"турция", u"Турция"},
    {u"италия", u"Италия"},
    {u"сша", u"США"},
    {u"франция", u"Франция"},
    {u"казахстан", u"Казахстан"},
    {u"канада", u"Канада"},
    {u"индонезия", u"Индонезия"},
    {u"индия", u"Индия"},
    {u"малайзия", u"Малайзия"},
    {u"норвегия", u"Норвегия"},
    {u"тайланд", u"Таиланд"},
    {u"тайвань", u"Тайвань"},
    {u"марокко", u"Марокко"},
    // The eighth letter is the Latin "c", as the tags have always printed it.
    {u"финлянд", u"Финляндcкая Республика"},
    {u"идерланды", u"Нидерланды"},
    {u"испания", u"Испания"},
    {u"эквадор", u"Эквадор"},
    {u"швейцария", u"Швейцария"},
    {u"швеция", u"Швеция"},
    {u"венгрия", u"Венгрия"},
    {u"дания", u"Дания"},
    {u"словакия", u"Словакия"},
    {u"словения", u"Словения"},
    {u"марокко", u"Марокко"},
    {u"аравия", u"Саудовская Аравия"},
    {u"молдова", u"Республика Молдова"},
};

// Font sizes are kept as option text. Only 1 to 999 is used, and anything else gives 0.
int FontSize(const QString& text)
{
    const qint64 size = ParseInteger(text);
    return size > 0 && size < 1000 ? int(size) : 0; // 0 keeps the template's size
}

// Pixel width of a PNG from its header.
int PngWidth(const QByteArray& png)
{
    // Reads the width field of the PNG header, four big-endian bytes at offsets 16 to 19. Data
    // shorter than 24 bytes gives 0, which leaves the picture at the 4 cm default.
    if (png.size() < 24)
        return 0;
    return int((uchar(png[16]) << 24) | (uchar(png[17]) << 16) | (uchar(png[18]) << 8) | uchar(png[19]));
}

const QString TemplateName = QStringLiteral("cena.docx");

QList<TagCells> MakeCells(const QList<PriceTagRow>& rows, const TagPlan& plan, const PriceTagOptions& o,
                          const QHash<int, QString>& names)
{
    // Texts are built once per source row and then copied for each place. A row printed five times
    // runs PriceTagTexts once.
    QList<TagCells> byRow;
    byRow.reserve(rows.size());
    for (const PriceTagRow& r : rows)
        byRow << PriceTagTexts(r, o, names);
    QList<TagCells> cells;
    cells.reserve(plan.tags.size());
    for (const TagPlace& p : plan.tags)
        cells << byRow.at(p.row);
    return cells;
}

QString MakeSheet(DocumentContext& ctx, const QString& id, const QList<PriceTagRow>& rows, const PriceTagOptions& o,
                  const std::function<QHash<int, QString>()>& readNames)
{
    QStringList counts;
    counts.reserve(rows.size());
    for (const PriceTagRow& r : rows)
        counts << r.count;
    // Copies are counted from the rows' count texts, so a row with count 3 fills three cells when
    // the copies option is on.
    const TagPlan plan = PlanTags(counts, o.copies);
    // The wait indicator moves one step per band, with at least one step for an empty plan.
    WaitScope wait(ctx.ui, PriceTagText::Making, std::max(plan.bands, 1));
    return ProduceDocument(ctx, TemplateName, id, [&](DocxDocument& doc) {
        // The picture and the goods names are read only inside the callback, when the document is
        // actually produced. The names are read only when the country line is on.
        const QByteArray picture = o.picture ? TagPicturePng(o.pictureFile) : QByteArray();
        const QHash<int, QString> names = o.country ? readNames() : QHash<int, QString>();
        FillPriceTagSheet(doc, MakeCells(rows, plan, o, names), plan, o, picture, [&](int band) { wait.progress(band); });
    });
}

} // namespace

// Font sizes stay text here and are parsed by FontSize when the sheet is filled. The picture is
// always the fixed file data/image1.bmp under the program folder.
PriceTagOptions PriceTagOptionsFrom(const Settings& s, const QString& programFolder)
{
    PriceTagOptions o;
    o.shopName = s.text(SettingKey::ShopName);
    o.quotes = s.boolValue(SettingKey::ShopNameInQuotes);
    o.picture = s.boolValue(SettingKey::TagPicture);
    o.text = s.boolValue(SettingKey::TagFirmText);
    o.twoPrices = s.boolValue(SettingKey::DoublePriceTags);
    o.times10000 = s.boolValue(SettingKey::PriceTimes10000);
    o.copies = s.boolValue(SettingKey::DuplicatePriceTags);
    o.topSize = s.text(SettingKey::TagFontSizeTop);
    o.middleSize = s.text(SettingKey::TagFontSizeMiddle);
    o.bottomSize = s.text(SettingKey::TagFontSizeBottom);
    o.country = s.boolValue(SettingKey::ImportCountryOnTags);
    o.rouble = s.boolValue(SettingKey::PriceRoubleSuffix);
    o.pictureFile = ProgramFile(programFolder, QStringLiteral("data/image1.bmp"));
    return o;
}

QString ShopLine(const PriceTagOptions& o)
{
    return o.quotes ? u'"' + o.shopName + u'"' : o.shopName;
}

QString CountryOfName(const QString& name)
{
    // Lowercases one character at a time so that the stems, all written in lower case, can be
    // searched as substrings.
    QString lower;
    lower.reserve(name.size());
    for (QChar c : name)
        lower += c.toLower();
    QString country = PriceTagText::DefaultCountry;
    // Every stem is tested and a later match overwrites an earlier one. A name containing both
    // "италия" and "франция" prints Франция because it stands later in the table. A name with no
    // stem gets DefaultCountry.
    for (const CountryStem& s : CountryTable) {
        if (lower.contains(QString::fromUtf16(s.stem)))
            country = QString::fromUtf16(s.country);
    }
    return country;
}

QString CountryOfImport(int goodsId, const QHash<int, QString>& names)
{
    // An id missing from names gives an empty name and so the default country.
    return CountryOfName(names.value(goodsId));
}

QHash<int, QString> ReadGoodsNames(Database& db, const QList<int>& ids)
{
    QList<int> wanted;
    QSet<int> seen;
    // Drops ids of zero or below and duplicates while keeping the first order. The names come back
    // keyed by id, and ids not found in ttn are simply absent.
    for (int id : ids) {
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            wanted << id;
        }
    }
    QHash<int, QString> names;
    names.reserve(wanted.size());
    // Queries in chunks of 500 placeholders. For example, 1200 distinct ids make three queries of
    // 500, 500 and 200.
    constexpr qsizetype Chunk = 500;
    for (qsizetype from = 0; from < wanted.size(); from += Chunk) {
        const qsizetype n = std::min(Chunk, wanted.size() - from);
        QString marks;
        QVariantList params;
        for (qsizetype i = 0; i < n; ++i) {
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            params << wanted.at(from + i);
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT id, naim FROM ttn WHERE id IN (%1)").arg(marks), params);
        while (q.next())
            names.insert(q.value(0).toInt(), q.value(1).toString());
    }
    return names;
}

QString ListWaybillText(const QString& number, const QString& date)
{
    // The carriage return splits the cell into a number line and a date line. The list model
    // replaces it with a space for display.
    return number + QStringLiteral(" \r") + PriceTagText::DatePrefix + date;
}

QString ListLowerText(const QString& waybillText, int id)
{
    return PriceTagText::ListWaybill + waybillText + PriceTagText::IdPrefix + QString::number(id);
}

QString BasketLowerText(const QString& number, const QString& date, int id, bool freeLine)
{
    // A basket line without goods gets only the id part, with no waybill text.
    if (freeLine)
        return PriceTagText::IdPrefix + QString::number(id);
    return PriceTagText::BasketWaybill + number + u'\r' + PriceTagText::DatePrefix + date + PriceTagText::IdPrefix
        + QString::number(id);
}

int TagCopies(const QString& count, bool copies)
{
    if (!copies)
        return 1;
    const qint64 n = ParseInteger(count);
    // Counts of 1 or below give one tag, and very large counts are capped at INT_MAX so the int
    // result cannot wrap.
    return n > 1 ? int(std::min<qint64>(n, INT_MAX)) : 1;
}

qint64 TagTotal(const QList<PriceTagRow>& rows, bool copies)
{
    qint64 total = 0;
    for (const PriceTagRow& r : rows)
        total += TagCopies(r.count, copies);
    return total;
}

bool ConfirmTagCount(Interaction& ui, qint64 count)
{
    // Counts up to the limit pass without asking. Above it, the user's answer decides.
    if (count <= PaperQuestionLimit)
        return true;
    return ui.question(PriceTagText::TooMany.arg(count)).accepted;
}

TagPlan PlanTags(const QStringList& counts, bool copies)
{
    TagPlan plan;
    const int n = int(counts.size());
    // i is the source row, k is the copy of that row already placed, and band is 1-based. Each
    // pass of the outer loop fills up to four columns.
    int i = 0, k = 1, band = 1;
    while (i < n) {
        for (int c = 1; c <= 4 && i < n; ++c) {
            plan.tags << TagPlace{i, band, c};
            // Trace with counts "2","1" and copies on. Column 1 takes row 0 and k becomes 2.
            // Column 2 takes row 0 again, k resets and i moves on. Column 3 takes row 1, and the
            // plan has one band of three tags. With no counts, bands stays 0 and there are no
            // tags.
            if (copies && k < ParseInteger(counts.at(i))) {
                ++k;
            } else {
                k = 1;
                ++i;
            }
        }
        plan.bands = band;
        ++band;
    }
    return plan;
}

Amount SecondPrice(const Amount& price, bool times10000)
{
    // With times10000 the price is multiplied exactly. Otherwise it is divided by 10000 and
    // rounded half to even to kopecks. 1234.50 gives 12.345 kopecks, which rounds to 0.12. 250.00
    // gives an exact tie of 2.5 kopecks, which gives 0.02.
    if (times10000)
        return KopecksOf(i128(price.raw()) * 10000, 1);
    return KopecksOf(i128(price.raw()), 10000);
}

TagCells PriceTagTexts(const PriceTagRow& row, const PriceTagOptions& o, const QHash<int, QString>& names)
{
    TagCells t;
    QString upper = row.name;
    // Order matters. The second price goes under the name, the shop line goes above both, and the
    // picture then adds an empty first line. With all options on, the upper text reads: empty
    // line, shop, name, "цена: " and the second price.
    if (o.twoPrices)
        upper += u'\r' + PriceTagText::PricePrefix + MoneyShort(SecondPrice(row.price, o.times10000));
    if (o.text)
        upper = ShopLine(o) + u'\r' + upper;
    if (o.picture) {
        upper = u'\r' + upper;
        t.picture = true;
    }
    t.upper = upper;
    // The main price is either the short money text or the plain amount with its thousands
    // grouped.
    t.price = o.rouble ? MoneyShort(row.price) : GroupThousands(row.price.toPlainText());
    // The country, when enabled, forms the first lower line, and the row's own waybill and id text
    // follows it.
    t.lower = (o.country ? CountryOfImport(row.id, names) + u'\r' : QString()) + row.lower;
    return t;
}

QByteArray TagPicturePng(const QString& file)
{
    // Any image QImage can read is re-encoded as PNG bytes. A missing or unreadable file throws
    // DocxError naming the path.
    if (!QFile::exists(file))
        throw DocxError(PriceTagText::NoPicture.arg(file));
    QImage image(file);
    if (image.isNull())
        throw DocxError(PriceTagText::BadPicture.arg(file));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw DocxError(PriceTagText::BadPicture.arg(file));
    return png;
}

void FillPriceTagSheet(DocxDocument& doc, const QList<TagCells>& tags, const TagPlan& plan, const PriceTagOptions& o,
                       const QByteArray& picturePng, const std::function<void(int)>& progress)
{
    // Table, row and cell indices are 1-based. The template must have a first table of at least
    // three rows with four cells each, or it is refused before anything is written.
    bool fits = doc.tableCount() >= 1;
    if (fits) {
        DocxTable t = doc.table(1);
        fits = t.rowCount() >= 3;
        for (int r = 1; fits && r <= 3; ++r)
            fits = t.cellCount(r) >= 4;
    }
    if (!fits)
        throw DocxError(PriceTagText::BadTemplate.arg(doc.name()));
    DocxTable t = doc.table(1);
    const int bands = std::max(plan.bands, 1);
    // Repeats the three template rows so that band b starts at row 3b − 2. For example, band 1
    // starts at row 1 and band 2 at row 4.
    t.repeatRows(1, 3, bands - 1);

    DocxFont upper;
    upper.size = FontSize(o.topSize);
    upper.alignment = QStringLiteral("center");
    DocxFont price;
    price.size = FontSize(o.middleSize);
    price.name = PriceTagText::PriceFont;
    price.bold = 1;
    price.alignment = QStringLiteral("center");
    DocxFont lower;
    lower.size = FontSize(o.bottomSize);
    lower.bold = 0;
    lower.alignment = QStringLiteral("left");
    // A picture no wider than its natural size at 96 dpi, nor than a tag's column.
    const int pixels = PngWidth(picturePng);
    // A 96-pixel picture gets 2.54 cm, and a 200-pixel one would get 5.29 cm, so it is capped at 4
    // cm. A width that cannot be read also gives 4 cm.
    const double pictureCm = pixels > 0 ? std::min(4.0, pixels * 2.54 / 96.0) : 4.0;

    int shownBand = 0;
    // Both bounds keep the loop within the shorter list. MakeCells gives one cell set per plan
    // place.
    for (qsizetype k = 0; k < tags.size() && k < plan.tags.size(); ++k) {
        const TagPlace& p = plan.tags.at(k);
        const TagCells& c = tags.at(k);
        const int r = 3 * p.band - 2;
        t.setCell(r, p.column, c.upper);
        t.setFont(r, p.column, upper);
        if (c.picture)
            t.addPictureData(r, p.column, picturePng, pictureCm, o.pictureFile);
        t.setCell(r + 1, p.column, c.price);
        t.setFont(r + 1, p.column, price);
        t.setCell(r + 2, p.column, c.lower);
        t.setFont(r + 2, p.column, lower);
        // Progress is reported once per new band and once more with the final band count after the
        // loop.
        if (progress && p.band != shownBand)
            progress(shownBand = p.band);
    }
    // The cells the last band leaves free lose the template's placeholders.
    const int used = plan.tags.isEmpty() ? 0 : plan.tags.last().column;
    const int last = 3 * bands - 2;
    for (int c = used + 1; c <= 4; ++c)
        for (int r = last; r < last + 3; ++r)
            t.setCell(r, c, QString());
    if (progress)
        progress(bands);
}

QList<PriceTagRow> PriceTagRowsFromWarehouse(const QList<TSkladTable>& rows)
{
    QList<PriceTagRow> out;
    out.reserve(rows.size());
    for (const TSkladTable& s : rows) {
        PriceTagRow r;
        r.id = s.id;
        r.name = s.naim;
        // The warehouse remainder becomes the count, so by default a row prints as many tags as
        // there are items when copies are on.
        r.count = s.ost.toText();
        r.price = s.cena;
        r.waybill = ListWaybillText(s.ttn, s.date.toString(QStringLiteral("dd.MM.yyyy")));
        // The lower text reuses the waybill text, carriage return included.
        r.lower = ListLowerText(r.waybill, r.id);
        out << r;
    }
    return out;
}

QString PriceTagsFromList(DocumentContext& ctx, const QList<PriceTagRow>& rows, const PriceTagOptions& o)
{
    // An empty list makes no document and returns an empty text.
    if (rows.isEmpty())
        return {};
    return MakeSheet(ctx, QString(), rows, o, [&] {
        QList<int> ids;
        ids.reserve(rows.size());
        for (const PriceTagRow& r : rows)
            ids << r.id;
        return ReadGoodsNames(ctx.db, ids);
    });
}

Amount BasketTagPrice(const BasketRow& row, BasketLayout layout, const QHash<int, Amount>& retail)
{
    const Amount price = ParseDecimal(row.price);
    if (layout != BasketLayout::Vat)
        return price;
    // In the VAT layout, a known retail price of the goods takes precedence over the line's price.
    if (row.goods() != 0 && retail.contains(row.goods()))
        return retail.value(row.goods());
    const Amount rate = ParseDecimal(row.rate);
    // Otherwise the line price is raised by its rate percent. With raw values in ten-thousandths,
    // 10.00 at 20 percent gives 100000 × 1200000 / 1000000, which is 1200 kopecks, so 12.00.
    return KopecksOf(i128(price.raw()) * (100 * i128(Amount::Scale) + rate.raw()), 100 * i128(Amount::Scale));
}

bool ConfirmBasketTags(Interaction& ui, const QList<BasketRow>& rows, bool copies)
{
    // The table counts its header row: 256 lines make 257 rows.
    if (rows.size() + 1 > PaperQuestionLimit)
        return ui.question(PriceTagText::TooMany.arg(rows.size())).accepted;
    // When the table is that long, the answer alone decides and the copy total is not asked as
    // well. Below that, only lines with isLine count, each by its quantity.
    if (!copies)
        return true;
    qint64 total = 0;
    for (const BasketRow& r : rows)
        if (r.isLine())
            total += TagCopies(r.quantity, true);
    return ConfirmTagCount(ui, total);
}

QString PriceTagsFromBasket(DocumentContext& ctx, int basketId, const QList<BasketRow>& table, BasketLayout layout,
                            const PriceTagOptions& o)
{
    QList<PriceTagRow> rows;
    try {
        QString ownNumber, ownDate;
        // Basket 0 has no stored waybill, so every line falls back to its own goods.
        if (basketId != 0) {
            QSqlQuery q = ctx.db.exec(
                QStringLiteral("SELECT DATE_FORMAT(korzsp.datettn,'%d.%m.%Y') AS date_ttn, ttn FROM korzsp WHERE id=?"),
                {basketId});
            if (q.next()) {
                ownDate = q.value(0).toString();
                ownNumber = q.value(1).toString();
            }
        }
        // A basket waybill number of at least six characters is printed on every tag. Otherwise
        // each goods id supplies its own waybill.
        const bool own = ownNumber.size() >= 6;
        QList<int> ids;
        for (const BasketRow& r : table)
            if (r.isLine() && r.goods() != 0)
                ids << r.goods();
        const QHash<int, Amount> retail = layout == BasketLayout::Vat ? GoodsRetailPrices(ctx.db, ids) : QHash<int, Amount>();
        QHash<int, QPair<QString, QString>> goodsWaybill;
        for (const BasketRow& b : table) {
            if (!b.isLine())
                continue;
            PriceTagRow r;
            r.id = b.goods();
            r.name = b.name;
            r.count = b.quantity;
            r.price = BasketTagPrice(b, layout, retail);
            if (own) {
                r.lower = BasketLowerText(ownNumber, ownDate, r.id, false);
            } else if (r.id == 0) {
                r.lower = BasketLowerText(QString(), QString(), 0, true);
            } else {
                // Waybills are cached per goods id, so repeated goods read GoodsInfo once. Goods
                // not found get an empty number and date.
                if (!goodsWaybill.contains(r.id)) {
                    TTovarInfo info;
                    if (GoodsInfo(ctx.db, r.id, info))
                        goodsWaybill.insert(r.id, {info.Nom_TTN, info.Date_TTN.toString(QStringLiteral("dd.MM.yyyy"))});
                    else
                        goodsWaybill.insert(r.id, {});
                }
                const auto w = goodsWaybill.value(r.id);
                r.lower = BasketLowerText(w.first, w.second, r.id, false);
            }
            rows << r;
        }
    } catch (const DbError& e) {
        ctx.ui.error(PriceTagText::ErrorTitle, e.text());
        return {};
    }
    return MakeSheet(ctx, basketId ? QString::number(basketId) : QString(), rows, o, [&] {
        QList<int> ids;
        for (const PriceTagRow& r : rows)
            ids << r.id;
        return ReadGoodsNames(ctx.db, ids);
    });
}
