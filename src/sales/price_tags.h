#pragma once

#include "core/amount.h"
#include "sales/basket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class Interaction;
class DocxDocument;
class Settings;
struct DocumentContext;
struct TSkladTable;

// What the options page "Ценники" decides about a tag.
struct PriceTagOptions {
    QString shopName;
    bool quotes = false;      // "Взять в двойные кавычки"
    bool picture = false;     // "Использовать картинку"
    bool text = false;        // "Использовать текст"
    bool twoPrices = false;   // "Две цены"
    bool times10000 = false;  // "Добавить цену *10000" (read only with twoPrices)
    bool copies = false;      // "Дублиловать ценники по числу единиц товара"
    QString topSize = QStringLiteral("14");
    QString middleSize = QStringLiteral("26");
    QString bottomSize = QStringLiteral("10");
    bool country = false;     // "Отображать страну ввоза"
    bool rouble = false;      // "Добавить \".руб\""
    QString pictureFile;      // data/image1.bmp of the program folder
};
PriceTagOptions PriceTagOptionsFrom(const Settings& settings, const QString& programFolder);
// The shop line S: the shop name, in double quotes with the option.
QString ShopLine(const PriceTagOptions& o);

// CountryOfImport: the name (looked up by goods id; unknown ids read as empty) lower-cased,
// every stem of the table tried in order, the last one found wins; "Китай" when none.
QString CountryOfImport(int goodsId, const QHash<int, QString>& names);
QString CountryOfName(const QString& name);

// The full goods names (ttn.naim) of the ids, one query per chunk of ids bound as integers.
// Id 0 and missing goods are absent. Throws DbError.
QHash<int, QString> ReadGoodsNames(Database& db, const QList<int>& ids);

// One row a tag (or its copies) is made from.
struct PriceTagRow {
    int id = 0;       // goods id; 0 for a free-text basket line
    QString name;
    QString count;    // copies as typed, read with ParseInteger
    Amount price;     // the price the tag shows
    QString waybill;  // the list's "ТТН" column (number, CR, "от " date)
    QString lower;    // the lower cell after the country line
};

// The lower cells: "ТТН/ТН: " + w + " ID:" + id for the list (w being the list's "ТТН"
// text); for a basket "ТТН (ТН-2): " + number + CR + "от " + date + " ID:" + id, or " ID:0"
// for a free-text line when the basket has no waybill of its own.
QString ListLowerText(const QString& waybillText, int id);
QString BasketLowerText(const QString& number, const QString& date, int id, bool freeLine);
// The list's "ТТН" text of a warehouse row: number + " " + CR + "от " + date.
QString ListWaybillText(const QString& number, const QString& date);

// The copies a row gets: its count with the copies option (at least one), else one.
int TagCopies(const QString& count, bool copies);
// Every tag the rows make.
qint64 TagTotal(const QList<PriceTagRow>& rows, bool copies);
// The paper question is asked above this many rows (or tags).
inline constexpr int PaperQuestionLimit = 256;

// The paper question ("Многовато, не кажется? …") with `count`; true to go on. Asked only
// above PaperQuestionLimit.
bool ConfirmTagCount(Interaction& ui, qint64 count);

// Where each tag goes: tag k of the sheet is row `row`'s tag in band `band` (1-based,
// band b occupying table rows 3b-2 … 3b) and column `column` (1…4).
struct TagPlace {
    int row = 0;
    int band = 1;
    int column = 1;
};
struct TagPlan {
    QList<TagPlace> tags;
    int bands = 0;
    int appendedRows() const { return bands > 1 ? (bands - 1) * 3 : 0; }
};
TagPlan PlanTags(const QStringList& counts, bool copies);

// The three cells of one tag: texts (CR between lines) and sizes.
struct TagCells {
    QString upper;
    QString price;
    QString lower;
    bool picture = false; // the upper cell's empty first line takes the picture
};
TagCells PriceTagTexts(const PriceTagRow& row, const PriceTagOptions& o, const QHash<int, QString>& names);
// The price × 10 000 or ÷ 10 000, exact, to kopecks.
Amount SecondPrice(const Amount& price, bool times10000);

// Fills the first table of a price-tag template: the 3-row band cloned for every further
// four tags, cells written with the option's sizes (price cell bold, centred, "Arial
// Narrow"), `picturePng` put into the upper cells that ask for it. Throws DocxError for a
// template whose first table does not begin with a band of 3 rows × 4 cells.
void FillPriceTagSheet(DocxDocument& doc, const QList<TagCells>& tags, const TagPlan& plan, const PriceTagOptions& o,
                       const QByteArray& picturePng, const std::function<void(int)>& progress = {});

// The picture file as PNG bytes; throws DocxError with the message when it is missing or
// not a picture.
QByteArray TagPicturePng(const QString& file);

// The rows of the price-tag list made from warehouse rows: id, name, remaining as the
// count, price, the list's "ТТН" text.
QList<PriceTagRow> PriceTagRowsFromWarehouse(const QList<TSkladTable>& rows);

// PriceTagsFromList: the sheet for the rows (nothing for an empty list); the file made, or
// empty. Does not ask the paper question (the window asks it).
QString PriceTagsFromList(DocumentContext& ctx, const QList<PriceTagRow>& rows, const PriceTagOptions& o);

// The tag price of a basket line: its unit price; in the VAT layout a goods line's retail
// price (`retail`, ttn.cena) and a free-text line's net price × (1 + rate / 100) to kopecks.
Amount BasketTagPrice(const BasketRow& row, BasketLayout layout, const QHash<int, Amount>& retail);
// The paper question of the basket: asked for 256 lines or more (the table with its header
// row above 256 rows), and with the copies option for more than 256 tags. True to go on.
bool ConfirmBasketTags(Interaction& ui, const QList<BasketRow>& rows, bool copies);
// PriceTagsFromBasket: the sheet for the basket table's named rows; the basket's own
// waybill (6 characters or more) overrides the goods' waybills. The file made, or empty.
QString PriceTagsFromBasket(DocumentContext& ctx, int basketId, const QList<BasketRow>& rows, BasketLayout layout,
                            const PriceTagOptions& o);
