/*
 * Tests for price tags, from the text helpers to the finished sheet. The pure tests check country
 * lookup, the band and column planner, the text of each tag cell under each option, basket prices
 * and the paper-count question. The sheet fixture builds a temporary program folder holding the
 * tag template and an optional picture. The sheet tests render real documents from a list or a
 * basket, or through the control entry point, and read the result back from the archive. The last
 * part drives the list window through its count field and buttons.
 */
#include "basket_fixture.h"
#include "app/ctl_db.h"
#include "app/ctl_documents.h"
#include "print_qstring.h"

#include "documents/documents.h"
#include "documents/docx.h"
#include "sales/price_tag_texts.h"
#include "sales/price_tags.h"
#include "update/template_set.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <pugixml.hpp>
#include <zip.h>

namespace {

TEST(PriceTags, CountryOfImportLastStemWins)
{
    const QHash<int, QString> names = {
        {1, QStringLiteral("Кружка (Германия) пр-во Китай")},
        {2, QStringLiteral("Чай марокко-швеция")},
        {3, QStringLiteral("Яблоки ПОЛЬША")},
        {4, QStringLiteral("Гвозди")},
        {5, QStringLiteral("Сыр, Финляндия")},
        {6, QStringLiteral("Ткань ШВЕЦИЯ")},
    };
    // The goods name is found by id in the hash, matched without regard to case, and the country
    // comes back spelled as the table spells it, so "ПОЛЬША" gives "Польша".
    EXPECT_EQ(CountryOfImport(1, names), QStringLiteral("Германия"));
    EXPECT_EQ(CountryOfImport(2, names), QStringLiteral("Марокко")); // tested again after Швеция
    EXPECT_EQ(CountryOfImport(3, names), QStringLiteral("Польша"));
    // A name with no country in it and an id missing from the hash both fall back to the same
    // default country.
    EXPECT_EQ(CountryOfImport(4, names), QStringLiteral("Китай"));
    EXPECT_EQ(CountryOfImport(99, names), QStringLiteral("Китай"));
    EXPECT_EQ(CountryOfImport(6, names), QStringLiteral("Швеция"));
    // The result is checked in pieces: its length, the letter at index 7, and the rest with that
    // letter dropped, so a plain comparison with an all-Cyrillic string would not match.
    const QString finland = CountryOfImport(5, names);
    EXPECT_EQ(finland.size(), 22);
    EXPECT_EQ(finland.at(7), QChar(u'c')); // the Latin letter, as the table has it
    EXPECT_EQ(finland.left(7) + finland.mid(8), QStringLiteral("Финляндкая Республика"));
}

// Flattens a plan into (source row, band, column) triples so that whole plans can be compared in
// one expectation.
QList<std::tuple<int, int, int>> Places(const TagPlan& plan)
{
    QList<std::tuple<int, int, int>> out;
    for (const TagPlace& p : plan.tags)
        out << std::tuple<int, int, int>{p.row, p.band, p.column};
    return out;
}

TEST(PriceTags, PlannerBandsColumnsAndCopies)
{
    // With four columns to a band and three template rows per band, nine tags need three bands,
    // and the two bands after the first add 2 × 3 = 6 rows.
    const TagPlan nine = PlanTags(QStringList(9, QStringLiteral("5")), false);
    EXPECT_EQ(nine.bands, 3);
    EXPECT_EQ(nine.appendedRows(), 6);
    ASSERT_EQ(nine.tags.size(), 9);
    EXPECT_EQ(Places(nine).last(), (std::tuple<int, int, int>{8, 3, 1}));
    EXPECT_EQ(Places(nine).at(4), (std::tuple<int, int, int>{4, 2, 1}));
    // Four tags fill the first band and add no rows; a fifth tag opens a second band, which adds
    // three rows.
    EXPECT_EQ(PlanTags(QStringList(4, "1"), false).appendedRows(), 0);
    EXPECT_EQ(PlanTags(QStringList(5, "1"), false).appendedRows(), 3);
    // With no rows the plan has no bands at all, not even the one the template already holds.
    EXPECT_EQ(PlanTags({}, true).bands, 0);

    // Three copies of the fourth goods: the last column of band 1, then band 2.
    const TagPlan copies = PlanTags({"1", "1", "1", "3", "1"}, true);
    // The first element of each triple is the source row index, so the three tags for index 3 are
    // the three entries that start with 3.
    EXPECT_EQ(Places(copies), (QList<std::tuple<int, int, int>>{
                                  {0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {3, 2, 1}, {3, 2, 2}, {4, 2, 3}}));
    // Counts that read as no whole number above 1 give one tag each.
    const TagPlan odd = PlanTags({"0", "", "2,5", "-1", "2"}, true);
    // Only "2" counts as more than one; "0", "", "2,5" and "-1" each fall back to a single tag.
    EXPECT_EQ(Places(odd), (QList<std::tuple<int, int, int>>{{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 2, 1}, {4, 2, 2}}));
    // Without copies the count is ignored and each row gives exactly one tag.
    EXPECT_EQ(PlanTags({"3"}, false).tags.size(), 1);
}

// Builds a list row with id 42 whose name holds a quote and a backslash, so the cases also show
// that both reach the cell unchanged.
PriceTagRow ListRow(const char* price)
{
    PriceTagRow r;
    r.id = 42;
    r.name = QStringLiteral("Кружка \"Утро\" \\ 0,3 л");
    r.count = QStringLiteral("1");
    // The price is parsed with a dot as the decimal mark, and value() assumes the parse succeeded.
    r.price = Amount::parse(QString::fromLatin1(price)).value();
    r.waybill = ListWaybillText(QStringLiteral("ТН 0012345"), QStringLiteral("03.05.2024"));
    r.lower = ListLowerText(r.waybill, r.id);
    return r;
}

TEST(PriceTags, TagTextsFollowTheOptions)
{
    const QHash<int, QString> names = {{42, QStringLiteral("Кружка (Германия)")}};
    PriceTagOptions plain;
    plain.shopName = QStringLiteral("Уют");
    struct Case {
        QString what;
        std::function<void(PriceTagOptions&)> set;
        const char* price;
        QString upper, priceCell, lower;
        bool picture = false;
    };
    const QString name = QStringLiteral("Кружка \"Утро\" \\ 0,3 л");
    const QString list = QStringLiteral("ТТН/ТН: ТН 0012345 \rот 03.05.2024 ID:42");
    // Each case starts from a copy of the plain options, so a setter only adds its own flags on
    // top of the shop name.
    const QList<Case> cases = {
        {"plain", [](PriceTagOptions&) {}, "1234.5", name, "1 234,50", list},
        {"shop", [](PriceTagOptions& o) { o.text = true; }, "5", "Уют\r" + name, "5,00", list},
        {"shop quoted", [](PriceTagOptions& o) { o.text = o.quotes = true; }, "5", "\"Уют\"\r" + name, "5,00", list},
        {"picture", [](PriceTagOptions& o) { o.text = o.picture = true; }, "5", "\rУют\r" + name, "5,00", list, true},
        {"two prices ×", [](PriceTagOptions& o) { o.twoPrices = o.times10000 = true; }, "12.50",
         name + "\rцена: 125 000 р.", "12,50", list},
        {"two prices ÷", [](PriceTagOptions& o) { o.twoPrices = true; }, "125000", name + "\rцена: 12 р. 50 к.",
         "125 000,00", list},
        {"÷ exact to the kopeck", [](PriceTagOptions& o) { o.twoPrices = true; }, "149.50", name + "\rцена:  01 коп.",
         "149,50", list},
        {"× only with two prices", [](PriceTagOptions& o) { o.times10000 = true; }, "12.50", name, "12,50", list},
        {"rouble", [](PriceTagOptions& o) { o.rouble = true; }, "1234.5", name, "1 234 р. 50 к.", list},
        {"rouble whole", [](PriceTagOptions& o) { o.rouble = true; }, "500", name, "500 руб.", list},
        {"country", [](PriceTagOptions& o) { o.country = true; }, "5", name, "5,00", "Германия\r" + list},
    };
    // For example, "two prices ÷" turns 125 000,00 into 12,50 and writes it on the upper line as
    // roubles and kopecks; in the next case 149,50 ÷ 10000 is 0,01495, which comes out as a single
    // kopeck.
    for (const Case& c : cases) {
        PriceTagOptions o = plain;
        c.set(o);
        // Country comes from the names hash by the row id, so goods 42 gives Германия even though
        // the row's own name carries no country.
        const TagCells t = PriceTagTexts(ListRow(c.price), o, names);
        EXPECT_EQ(t.upper, c.upper) << c.what.toStdString();
        EXPECT_EQ(t.price, c.priceCell) << c.what.toStdString();
        EXPECT_EQ(t.lower, c.lower) << c.what.toStdString();
        EXPECT_EQ(t.picture, c.picture) << c.what.toStdString();
    }
    // The basket form joins number and date with a "\r" line break, like the list form, but under
    // a different heading.
    EXPECT_EQ(BasketLowerText(QStringLiteral("АА-1234567"), QStringLiteral("02.05.2024"), 42, false),
              QStringLiteral("ТТН (ТН-2): АА-1234567\rот 02.05.2024 ID:42"));
    // With an empty number and date and the last flag set, only the ID part is left, and it keeps
    // its leading space.
    EXPECT_EQ(BasketLowerText({}, {}, 0, true), QStringLiteral(" ID:0"));
}

TEST(PriceTags, BasketPricesInBothLayouts)
{
    // The three rows cover goods with a known retail price, a line with id 0, and a line with no
    // id; all use a 20 % rate.
    BasketRow goods = Row("7", "Товар", "3", "0,82");
    goods.rate = QStringLiteral("20");
    BasketRow ten = Row("0", "Услуга", "1", "10,00");
    ten.rate = QStringLiteral("20");
    BasketRow free = Row("", "Доставка", "1", "0,82");
    free.rate = QStringLiteral("20");
    // Only goods 7 has a retail price; the other two lines have to compute theirs from the net
    // price.
    const QHash<int, Amount> retail = {{7, Amount::parse(u"0.99").value()}};
    EXPECT_EQ(BasketTagPrice(goods, BasketLayout::Plain, retail).toText(2), QStringLiteral("0,82"));
    // The net price was rounded from the retail one: the tag shows the retail price itself.
    EXPECT_EQ(BasketTagPrice(goods, BasketLayout::Vat, retail).toText(2), QStringLiteral("0,99"));
    // Without a retail price the gross price is computed: 0,82 × 1,2 = 0,984, shown as 0,98.
    EXPECT_EQ(BasketTagPrice(free, BasketLayout::Vat, retail).toText(2), QStringLiteral("0,98"));
    // A net price of 10,00 at 20 % gives 12,00, which is then fed through the tag texts to check
    // how whole prices are formatted.
    const Amount twelve = BasketTagPrice(ten, BasketLayout::Vat, retail);
    EXPECT_EQ(twelve.toText(2), QStringLiteral("12,00"));
    PriceTagRow r;
    r.price = twelve;
    PriceTagOptions o;
    EXPECT_EQ(PriceTagTexts(r, o, {}).price, QStringLiteral("12,00"));
    o.rouble = true;
    // With the rouble option a whole amount drops its kopecks and reads "12 руб.".
    EXPECT_EQ(PriceTagTexts(r, o, {}).price, QStringLiteral("12 руб."));
}

TEST(PriceTags, PaperQuestionCountsTags)
{
    ScriptedInteraction ui;
    // The limit is inclusive: 256 tags pass without a question, and nothing is logged.
    EXPECT_TRUE(ConfirmTagCount(ui, 256));
    EXPECT_TRUE(ui.log.isEmpty());
    ui.answerQuestion(false);
    // One tag more asks about paper, and a "no" answer cancels the print.
    EXPECT_FALSE(ConfirmTagCount(ui, 257));
    EXPECT_EQ(ui.messages(), QStringList{"Многовато, не кажется? 257 ценников бахнуть... А бумаги хватит?!"});

    // Ten rows of thirty copies make 300 tags.
    QList<PriceTagRow> rows(10);
    for (PriceTagRow& r : rows)
        r.count = QStringLiteral("30");
    // With copies the total is the sum of the counts (10 × 30); without them it is the number of
    // rows.
    EXPECT_EQ(TagTotal(rows, true), 300);
    EXPECT_EQ(TagTotal(rows, false), 10);

    // A basket of 256 lines asks (its table has 257 rows with the header); 255 does not.
    QList<BasketRow> lines(255, Row("1", "т", "1", "1"));
    ui.log.clear();
    // Here the limit is measured by the basket's table rows, header included, so 255 lines pass
    // silently.
    EXPECT_TRUE(ConfirmBasketTags(ui, lines, false));
    EXPECT_TRUE(ui.log.isEmpty());
    lines << Row("1", "т", "1", "1");
    ui.answerQuestion(true);
    // A "yes" answer lets the print go on, and the question reports 256 tags.
    EXPECT_TRUE(ConfirmBasketTags(ui, lines, false));
    EXPECT_EQ(ui.messages(), QStringList{"Многовато, не кажется? 256 ценников бахнуть... А бумаги хватит?!"});
    EXPECT_TRUE(ui.allAnswersUsed());
}

// --- the sheet ---

QMap<QString, QByteArray> Unzip(const QString& file)
{
    // Reads every entry of the archive into a map keyed by entry name; if the archive cannot be
    // opened, the map comes back empty.
    QMap<QString, QByteArray> out;
    int err = 0;
    zip_t* za = zip_open(file.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!za)
        return out;
    // Each entry is sized from its stat record, so the buffer holds exactly the uncompressed bytes
    // that zip_fread returns.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        QByteArray data(qsizetype(st.size), '\0');
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.insert(QString::fromUtf8(st.name), data);
    }
    zip_close(za);
    return out;
}

// Fixture for whole sheets: a temporary program folder with the tag template and options preset
// for shop name, country and a picture path.
class PriceTagSheetTest : public BasketTest {
protected:
    void SetUp() override
    {
        BasketTest::SetUp();
        ASSERT_TRUE(home.isValid());
        // Both folders must exist before the template is copied and before writePicture saves into
        // data.
        QDir().mkpath(home.filePath(QStringLiteral("shab")));
        QDir().mkpath(home.filePath(QStringLiteral("data")));
        QFile::copy(QStringLiteral(TORV_SOURCE_DIR "/shab/cena.docx"), home.filePath(QStringLiteral("shab/cena.docx")));
        // The program folder is stored with a trailing slash, and the rendering code is handed
        // that folder path through the context.
        admin.ProgramFolder = home.path() + QLatin1Char('/');
        options.shopName = QStringLiteral("Уют");
        // Only the path is set here; the file exists only after writePicture, which is how the
        // missing-picture test gets its error.
        options.pictureFile = home.filePath(QStringLiteral("data/image1.bmp"));
        options.country = true;
    }
    // Builds a fresh context from the fixture's database, scripted interaction, clock and admin
    // settings for each render.
    DocumentContext context() { return DocumentContext{db(), ui, clock, admin, admin.ProgramFolder, true, true}; }
    // Saves a small red BMP where the options expect the tag picture.
    void writePicture()
    {
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(options.pictureFile, "BMP"));
    }
    // Lists the files in the documents folder under the temporary home; the failure tests expect
    // it to stay empty.
    QStringList documentsOnDisk() const
    {
        return QDir(home.filePath(QStringLiteral("documents"))).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    // Nine rows with count 2 and price equal to their number, each backed by a stored goods
    // record.
    QList<PriceTagRow> nineRows()
    {
        QList<PriceTagRow> rows;
        for (int i = 1; i <= 9; ++i) {
            PriceTagRow r;
            // Only the first goods record carries a country in its name, so only tag 1 shows
            // Германия and the rest fall back to the default.
            r.id = goods(i == 1 ? QStringLiteral("Кружка Германия") : QStringLiteral("Товар №%1").arg(i), "2");
            r.name = QStringLiteral("Товар №%1").arg(i);
            r.count = QStringLiteral("2");
            r.price = Amount::fromInt(i);
            r.waybill = ListWaybillText(QStringLiteral("1"), QStringLiteral("15.04.2024"));
            r.lower = ListLowerText(r.waybill, r.id);
            rows << r;
        }
        return rows;
    }

    QTemporaryDir home;
    PriceTagOptions options;
};

// Renders nine tags with picture, shop text and three font sizes, then checks the table cell by
// cell.
TEST_F(PriceTagSheetTest, NineTagsThreeBandsWithFontsAndPicture)
{
    writePicture();
    options.picture = options.text = true;
    options.middleSize = QStringLiteral("26");
    options.topSize = QStringLiteral("14");
    options.bottomSize = QStringLiteral("10");
    DocumentContext ctx = context();
    const QList<PriceTagRow> nine = nineRows();
    // An empty path means the render failed, so the interaction log is printed to show why.
    const QString file = PriceTagsFromList(ctx, nine, options);
    ASSERT_FALSE(file.isEmpty()) << ui.log.join(u'\n').toStdString();
    EXPECT_EQ(ui.opened, QStringList{file});
    if (qEnvironmentVariableIsSet("TORV_KEEP_DOCX")) // to look at the sheet in the office suite
        QFile::copy(file, qEnvironmentVariable("TORV_KEEP_DOCX"));
    // The office suite opens the sheet (a headless conversion in a private profile).
    if (const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice")); !soffice.isEmpty()) {
        // A temporary user profile keeps the headless conversion away from any existing
        // office-suite settings.
        QTemporaryDir out;
        QProcess p;
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + out.filePath(QStringLiteral("profile")),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                          QStringLiteral("pdf"), QStringLiteral("--outdir"), out.path(), file});
        // The conversion may take a while, so the test waits up to two minutes before giving up.
        ASSERT_TRUE(p.waitForFinished(120000));
        const QFileInfo pdf(out.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf")));
        EXPECT_TRUE(pdf.exists() && pdf.size() > 1000) << p.readAllStandardError().toStdString();
    }
    // From here on the document is checked as raw OOXML taken straight from the archive.
    const auto parts = Unzip(file);
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer(parts.value("word/document.xml").constData(), size_t(parts.value("word/document.xml").size())));
    // Only the first table is checked; the template holds the tag grid there.
    const pugi::xml_node tbl = xml.select_node("//w:tbl").node();
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node tr : tbl.children("w:tr"))
        rows.push_back(tr);
    // Three bands of three rows each.
    ASSERT_EQ(rows.size(), 9u);
    // Rows and columns are 1-based here; a column past the end gives an empty node.
    auto cell = [&](int row, int column) {
        int c = 0;
        for (pugi::xml_node tc : rows[size_t(row - 1)].children("w:tc"))
            if (++c == column)
                return tc;
        return pugi::xml_node();
    };
    // Returns one string per paragraph, joining all text runs inside it.
    auto text = [](pugi::xml_node tc) {
        QStringList lines;
        for (pugi::xml_node p : tc.children("w:p")) {
            QString line;
            for (const pugi::xpath_node& t : p.select_nodes(".//w:t"))
                line += QString::fromUtf8(t.node().text().get());
            lines << line;
        }
        return lines;
    };
    // Reads an attribute from the first run property that matches, for example "w:sz/@w:val" for
    // the font size.
    auto runProp = [](pugi::xml_node tc, const char* path) {
        return QString::fromUtf8(tc.select_node((".//w:r/w:rPr/" + std::string(path)).c_str()).attribute().value());
    };
    // Tag 9 alone in column 1 of band 3; the other columns of that band emptied.
    EXPECT_EQ(text(cell(7, 1)), (QStringList{"", "Уют", "Товар №9"}));
    EXPECT_EQ(text(cell(8, 1)), QStringList{"9,00"});
    // Goods 9 has no country in its name, so the lower cell opens with the default before the
    // waybill lines.
    EXPECT_EQ(text(cell(9, 1)), (QStringList{"Китай", "ТТН/ТН: 1 ", "от 15.04.2024 ID:" + QString::number(nine.last().id)}));
    EXPECT_EQ(text(cell(9, 2)), QStringList{""});
    // Row 3 is the lower row of band 1, where tag 1 shows the country from its goods name.
    EXPECT_EQ(text(cell(3, 1)).first(), QStringLiteral("Германия"));
    // Row 2, column 4 is the price cell of the fourth tag in the first band.
    EXPECT_EQ(text(cell(2, 4)), QStringList{"4,00"});
    // Sizes are half points; the price cell bold in its narrow font, centred; the lower one left.
    EXPECT_EQ(runProp(cell(1, 1), "w:sz/@w:val"), QStringLiteral("28"));
    EXPECT_EQ(runProp(cell(5, 2), "w:sz/@w:val"), QStringLiteral("52"));
    EXPECT_EQ(runProp(cell(5, 2), "w:b/@w:val"), QStringLiteral("1"));
    EXPECT_EQ(runProp(cell(5, 2), "w:rFonts/@w:ascii"), QStringLiteral("Arial Narrow"));
    EXPECT_EQ(QString::fromUtf8(cell(5, 2).select_node(".//w:pPr/w:jc/@w:val").attribute().value()), QStringLiteral("center"));
    EXPECT_EQ(runProp(cell(6, 3), "w:sz/@w:val"), QStringLiteral("20"));
    EXPECT_EQ(runProp(cell(6, 3), "w:b/@w:val"), QStringLiteral("0"));
    EXPECT_EQ(QString::fromUtf8(cell(6, 3).select_node(".//w:pPr/w:jc/@w:val").attribute().value()), QStringLiteral("left"));
    // The picture: in the upper cell's empty first line, one PNG part shared by all nine.
    const pugi::xml_node firstLine = cell(4, 2).child("w:p");
    const QString rid = QString::fromUtf8(firstLine.select_node(".//a:blip/@r:embed").attribute().value());
    ASSERT_FALSE(rid.isEmpty());
    // One image reference for each of the nine tags, all pointing at the same relationship.
    EXPECT_EQ(xml.select_nodes("//a:blip").size(), 9u);
    const QString rels = QString::fromUtf8(parts.value("word/_rels/document.xml.rels"));
    EXPECT_TRUE(rels.contains("Id=\"" + rid + "\"")) << rels.toStdString();
    QStringList media;
    for (const QString& name : parts.keys())
        if (name.startsWith("word/media/"))
            media << name;
    // The BMP source is stored as a single PNG part and registered in the content types.
    ASSERT_EQ(media.size(), 1);
    EXPECT_TRUE(parts.value(media.first()).startsWith("\x89PNG"));
    EXPECT_TRUE(QString::fromUtf8(parts.value("[Content_Types].xml")).contains("image/png"));
}

// Both failures must leave no document on disk and open nothing.
TEST_F(PriceTagSheetTest, MissingPictureOrBadTemplateGiveAMessageAndNoFile)
{
    options.picture = true;
    DocumentContext ctx = context();
    // The picture option is on, but SetUp never wrote the file.
    EXPECT_TRUE(PriceTagsFromList(ctx, nineRows(), options).isEmpty());
    EXPECT_EQ(ui.messages().filter(QStringLiteral("Не найдена картинка ценников")).size(), 1) << ui.log.join(u'\n').toStdString();
    EXPECT_TRUE(documentsOnDisk().isEmpty());

    options.picture = false;
    const QString shab = home.filePath(QStringLiteral("shab/cena.docx"));
    QFile::remove(shab);
    QFile::copy(QStringLiteral(TORV_SOURCE_DIR "/shab/rko.docx"), shab); // a table of 2 × 2
    ui.log.clear();
    EXPECT_TRUE(PriceTagsFromList(ctx, nineRows(), options).isEmpty());
    EXPECT_EQ(ui.messages().filter(QStringLiteral("трёх строк и четырёх столбцов")).size(), 1) << ui.log.join(u'\n').toStdString();
    EXPECT_TRUE(documentsOnDisk().isEmpty());
    EXPECT_TRUE(ui.opened.isEmpty());
}

// Renders basket tags twice: first while the basket has no waybill of its own, then after one is
// set.
TEST_F(PriceTagSheetTest, BasketTagsTakeTheBasketsOwnWaybillOrTheGoods)
{
    const int cup = goods(QStringLiteral("Кружка ПОЛЬША"), "5", "0.99");
    // The middle row is blank; the last row is a free-text line with id 0.
    QList<BasketRow> table = {Row(QString::number(cup), QStringLiteral("Кружка"), QStringLiteral("2"), QStringLiteral("0,82")),
                              Row({}, {}, {}, {}),
                              Row(QStringLiteral("0"), QStringLiteral("Доставка"), QStringLiteral("1"), QStringLiteral("0,82"))};
    // Setting copies makes the cup's count of 2 give two tags.
    table[0].rate = table[2].rate = QStringLiteral("20");
    options.copies = true;
    // A basket whose waybill number is '0'; while it stays so, the free-text line carries no
    // waybill.
    const int b = int(db().insert(QStringLiteral("INSERT INTO korzsp (name,date,status,id_users,ttn,datettn) VALUES ('к',?,0,1,'0',?)"),
                                  {today, today}));
    // Reads a rendered file back as lines of the form "[table row column] text".
    auto cells = [&](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return DocxDocument::fromBytes(f.readAll(), file).bodyLines();
    };
    DocumentContext ctx = context();
    // The VAT layout shows the cup at its retail 0,99 and the free line at the computed 0,98.
    const QString plain = PriceTagsFromBasket(ctx, b, table, BasketLayout::Vat, options);
    ASSERT_FALSE(plain.isEmpty()) << ui.log.join(u'\n').toStdString();
    const QStringList lines = cells(plain);
    // Two copies of the goods, then the free-text line; the empty row uses no column.
    EXPECT_TRUE(lines.contains("[t1 r2 c1] 0,99")) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains("[t1 r2 c2] 0,99"));
    EXPECT_TRUE(lines.contains("[t1 r2 c3] 0,98"));
    EXPECT_TRUE(lines.contains("[t1 r3 c1] Польша\nТТН (ТН-2): 1\nот 15.04.2024 ID:" + QString::number(cup)))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains("[t1 r3 c3] Китай\n ID:0"));
    EXPECT_TRUE(lines.contains("[t1 r3 c4] "));

    // Once the basket has its own waybill, the free-text line shows that number and date.
    db().exec(QStringLiteral("UPDATE korzsp SET ttn='АА-1234567', datettn='2024-04-10' WHERE id=?"), {b});
    const QString own = PriceTagsFromBasket(ctx, b, table, BasketLayout::Plain, options);
    ASSERT_FALSE(own.isEmpty());
    const QStringList ownLines = cells(own);
    // Two renders in a row give two distinct files.
    EXPECT_NE(own, plain);
    EXPECT_TRUE(ownLines.contains("[t1 r2 c1] 0,82"));
    EXPECT_TRUE(ownLines.contains("[t1 r3 c3] Китай\nТТН (ТН-2): АА-1234567\nот 10.04.2024 ID:0")) << ownLines.join(u'\n').toStdString();

    // A basket without lines: the template without tags.
    const QStringList empty = cells(PriceTagsFromBasket(ctx, b, {}, BasketLayout::Plain, options));
    // With no lines the template cell stays empty and no placeholder braces are left anywhere.
    EXPECT_TRUE(empty.contains("[t1 r1 c1] "));
    EXPECT_FALSE(empty.join(u' ').contains(u'{'));
}

// Runs the control entry point for list tags, basket tags and the register, checking the exit
// codes and the produced document.
TEST_F(PriceTagSheetTest, TorvctlMakesTagsAndTheRegister)
{
    const QString folder = home.path() + QLatin1Char('/');
    // The control entry point reads its database settings from the folder, so they are stored
    // there first.
    ASSERT_TRUE(StoreSqlSettings(folder, settings()));
    QFile::copy(QStringLiteral(TORV_SOURCE_DIR "/shab/RRC.docx"), home.filePath(QStringLiteral("shab/RRC.docx")));
    const int a = goods(QStringLiteral("Кружка ПОЛЬША"), "3", "4.50");
    const int b = goods(QStringLiteral("Ложка"), "1", "2");
    // The register is asked for by the waybill behind goods a.
    const int waybill = db().scalar(QStringLiteral("SELECT idsp FROM ttn WHERE id=?"), {a}).toInt();
    // A stored basket holding goods b.
    const int basket = storedBasket(0, 1, b, "2");
    struct Case {
        QStringList args;
        int rc;
        QString cell; // a line the document holds
    };
    // Exit code 0 writes the document path to the output stream; unknown ids give 1; a missing
    // argument gives 2.
    const Case cases[] = {
        {{"cena", QString::number(a), QString::number(b)}, 0, "[t1 r2 c1] 4,50"},
        {{"cena", "--basket", QString::number(basket)}, 0, "[t1 r2 c1] 1,00"},
        {{"RRC", QString::number(waybill)}, 0, "[t1 r2 c2] Кружка ПОЛЬША"},
        {{"cena", "999999"}, 1, {}},
        {{"cena", "--basket", "999999"}, 1, {}},
        {{"RRC", "999999"}, 1, {}},
        {{"cena"}, 2, {}},
    };
    for (const Case& c : cases) {
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        EXPECT_EQ(CtlDocument(c.args, folder, out, err), c.rc) << c.args.join(' ').toStdString() << errText.toStdString();
        out.flush();
        // Failed runs produce no document, so there is nothing more to check.
        if (c.rc != 0)
            continue;
        // The output stream holds the path of the new document, with a line break that trimmed()
        // removes.
        QFile f(outText.trimmed());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << outText.toStdString();
        const QStringList lines = DocxDocument::fromBytes(f.readAll(), f.fileName()).bodyLines();
        EXPECT_TRUE(lines.contains(c.cell)) << lines.join(u'\n').toStdString();
    }
}

} // namespace

#include "sales/price_tag_list.h"
#include "warehouse/warehouse_search.h"
#include "sales/ui/print_ceni.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Finds a child widget by its object name; a missing child fails the expectation, and the null is
// still returned.
template <typename T>
T* Child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Drives the list window: shown columns, the count field rules, the one-copy button and the print
// hand-over.
TEST(PriceTagList, CountFieldRules)
{
    ScriptedInteraction ui;
    TPrintCeni window(ui);
    // Stock levels 0, 1 and 2 become the counts of the three rows.
    QList<TSkladTable> found(3);
    for (int i = 0; i < 3; ++i) {
        found[i].id = 10 + i;
        found[i].naim = QStringLiteral("Товар %1").arg(i);
        found[i].ost = Amount::fromInt(i); // the first reads as 0
        found[i].cena = Amount::parse(u"12.5").value();
        found[i].ttn = QStringLiteral("ТН 5");
        found[i].date = QDate(2024, 5, 3);
    }
    // Rows are shown again after the optional screenshot, so the checks below always start from a
    // fresh state.
    window.showRows(PriceTagRowsFromWarehouse(found));
    // Only when a screenshot folder is given does the window get resized, take a selection and
    // save a grab.
    if (const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR"); !folder.isEmpty()) {
        window.resize(760, 300);
        window.selectRow(1);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("print_ceni.png"))));
        window.showRows(PriceTagRowsFromWarehouse(found));
    }
    // The count field edits the count of the selected row.
    QLineEdit* kol = Child<QLineEdit>(window, "KolEdit");
    PriceTagListModel& m = *window.model();
    ASSERT_EQ(m.rowCount(), 3);
    // The table shows the waybill on one line, while the row keeps it with "\r" before "от" for
    // the tag cell.
    EXPECT_EQ(m.data(m.index(2, TagColumnWaybill)).toString(), QStringLiteral("ТН 5 от 03.05.2024"));
    EXPECT_EQ(m.rows().at(2).waybill, QStringLiteral("ТН 5 \rот 03.05.2024"));
    EXPECT_EQ(m.data(m.index(2, TagColumnPrice)).toString(), QStringLiteral("12,50"));

    // Typing without a chosen row.
    kol->setText(QStringLiteral("4"));
    // textEdited is emitted by hand because setText does not emit it, and the window reacts only
    // to edits.
    emit kol->textEdited(QStringLiteral("4"));
    EXPECT_EQ(ui.messages(), QStringList{"Torv - информация | Сперва нужно выбрать товар"});

    // Choosing a row whose count reads as 0 sets it to 1.
    window.selectRow(0);
    // Selecting row 0 fills the id field from that row and raises its count of 0 to 1, both in the
    // field and in the model.
    EXPECT_EQ(Child<QLineEdit>(window, "idEdit")->text(), QStringLiteral("10"));
    EXPECT_EQ(kol->text(), QStringLiteral("1"));
    EXPECT_EQ(m.rows().at(0).count, QStringLiteral("1"));
    // Row 2 keeps its count of 2 because that is already a valid whole number.
    window.selectRow(2);
    EXPECT_EQ(kol->text(), QStringLiteral("2"));
    struct Case {
        QString typed, field;
    };
    // Anything that is not a whole number, including an empty field, is replaced by 1 in both the
    // field and the row.
    for (const Case& c : {Case{"5", "5"}, Case{"abc", "1"}, Case{"2,5", "1"}, Case{"", "1"}}) {
        kol->setText(c.typed);
        emit kol->textEdited(c.typed);
        EXPECT_EQ(kol->text(), c.field) << c.typed.toStdString();
        EXPECT_EQ(m.rows().at(2).count, c.field);
    }
    kol->setText(QStringLiteral("7"));
    emit kol->textEdited(QStringLiteral("7"));
    // The one-copy button resets the selected row's count to 1.
    Child<QPushButton>(window, "oneButton")->click();
    EXPECT_EQ(m.rows().at(2).count, QStringLiteral("1"));

    // "Печать" hides the window and hands over every row; with copies the tags are counted.
    QList<PriceTagRow> printed;
    // The print callback receives every row in the model, not just the selected one.
    window.print = [&](const QList<PriceTagRow>& rows) { printed = rows; };
    Child<QPushButton>(window, "printButton")->click();
    // Printing hides the window.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(printed.size(), 3);
    QList<PriceTagRow> many(10);
    for (PriceTagRow& r : many)
        r.count = QStringLiteral("30");
    ui.log.clear();
    // Without copies ten rows count as ten tags and raise no question; with copies they count as
    // 300 and a "no" cancels.
    EXPECT_TRUE(ConfirmListPrint(ui, many, false));
    ui.answerQuestion(false);
    EXPECT_FALSE(ConfirmListPrint(ui, many, true));
    EXPECT_EQ(ui.messages(), QStringList{"Многовато, не кажется? 300 ценников бахнуть... А бумаги хватит?!"});
}

} // namespace
