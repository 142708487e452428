/*
 * Builds one fixed list of template contracts, each giving the tags a document template may hold
 * and the table it fills, and offers three readers of it: lookup by file name, a lint that
 * compares an opened DocxDocument with its contract, and the HTML tag page. Twelve of the nineteen
 * contracts take the tag names of DocTags::empty() through SharedTags; the rest list their own
 * through Local. The list is built on the first call to TemplateContracts and then returned by
 * reference, so pointers from FindContract stay valid while the program runs.
 */
#include "documents/template_contracts.h"

#include "documents/doc_tags.h"
#include "documents/docx.h"

namespace {
// Takes the first member of each pair in DocTags::empty().pairs, keeping their order;
// TemplateTagsHtml compares a contract's leading tags with this list element by element, so the
// order matters.
QStringList SharedTags()
{
    QStringList tags;
    for (const auto& pair : DocTags::empty().pairs)
        tags << pair.first;
    return tags;
}

// Turns literal tag names into a list; QString::fromLatin1 is enough because the names are plain
// ASCII in braces.
QStringList Local(std::initializer_list<const char*> names)
{
    QStringList tags;
    for (const char* n : names)
        tags << QString::fromLatin1(n);
    return tags;
}

// Column descriptions are for people only; the lint checks just the numeric cell count, which is 9
// for both invoice and waybill layouts.
const QString InvoiceColumns = QStringLiteral(
    "1 №, 2 наименование, 3 ед. изм., 4 кол-во, 5 цена, 6 сумма, 7 ставка НДС, 8 сумма НДС, 9 всего");
const QString WaybillColumns = QStringLiteral(
    "1 наименование, 2 ед. изм., 3 кол-во, 4 цена, 5 стоимость, 6 ставка НДС, 7 сумма НДС, 8 всего, 9 пусто");
} // namespace

const QList<TemplateContract>& TemplateContracts()
{
    // The lambda runs once, when the static is first initialised; the fields follow the struct's
    // order: name, title, tags, table, dataRow, band, columns, totalsRow, tableNote.
    static const QList<TemplateContract> contracts = [] {
        const QStringList shared = SharedTags();
        QList<TemplateContract> c;
        // For tnk.docx the lint looks at table 3, expects one row per line at row 4 with at least
        // 9 cells, and a totals row after it, so row 5.
        c << TemplateContract{QStringLiteral("tnk.docx"), QStringLiteral("Товарная накладная ТН-2"), shared, 3, 4, 1, 9, true, WaybillColumns};
        c << TemplateContract{QStringLiteral("ttnk.docx"), QStringLiteral("Товарно-транспортная накладная ТТН-1"), shared, 3, 4, 1, 9, true, WaybillColumns};
        c << TemplateContract{QStringLiteral("shetfactura.docx"), QStringLiteral("Счёт-фактура"), shared, 3, 3, 1, 9, true, InvoiceColumns};
        c << TemplateContract{QStringLiteral("shetfactura_2.docx"), QStringLiteral("Счёт-фактура (шаблон 2)"), shared, 3, 3, 1, 9, true, InvoiceColumns};
        c << TemplateContract{QStringLiteral("dogovor3.docx"), QStringLiteral("Договор - счёт"), shared, 3, 3, 1, 9, true, InvoiceColumns};
        // Table 0 means no table is checked or described; the zero rows and columns are then never
        // read.
        c << TemplateContract{QStringLiteral("dogovor2.docx"), QStringLiteral("Договор поставки"), shared, 0, 0, 1, 0, false, {}};
        // The extra tag comes after the shared ones, so the help page still notes the shared tags
        // and also lists it as the template's own.
        c << TemplateContract{QStringLiteral("dogovor.docx"), QStringLiteral("Договор на услуги"), shared + Local({"{doc_spis_uslyg}"}), 0, 0, 1, 0, false, {}};
        c << TemplateContract{QStringLiteral("prilojenie.docx"), QStringLiteral("Приложение к договору"), shared, 0, 0, 1, 0, false, {}};
        c << TemplateContract{QStringLiteral("schet.docx"), QStringLiteral("Счёт по заказу"), shared, 1, 3, 1, 9, true, InvoiceColumns};
        c << TemplateContract{QStringLiteral("garant.docx"), QStringLiteral("Гарантийный талон"), shared, 1, 2, 1, 6, false,
                              QStringLiteral("1 №, 2 код, 3 наименование, 4 серийный №, 5 кол-во, 6 гарантия")};
        c << TemplateContract{QStringLiteral("tovchek.docx"), QStringLiteral("Копия чека"), shared, 1, 2, 1, 9, true, WaybillColumns};
        c << TemplateContract{QStringLiteral("rko.docx"), QStringLiteral("Расходный кассовый ордер"), shared, 0, 0, 1, 0, false, {}};
        // A band of three rows per line: the lint checks that rows 1, 2 and 3 of table 1 each have
        // at least 4 cells.
        c << TemplateContract{QStringLiteral("cena.docx"), QStringLiteral("Ценники"), Local({"{naim}", "{cena}", "{info}"}), 1, 1, 3, 4, false,
                              QStringLiteral("полоса из трёх строк, четыре ценника в строке")};
        c << TemplateContract{QStringLiteral("RRC.docx"), QStringLiteral("Реестр розничных цен"),
                              Local({"{inicial}", "{fio}", "{nom}", "{date}", "{rekviz_org}"}), 1, 2, 1, 14, false,
                              QStringLiteral("1 №, 2 наименование, 3 ед., 4 кол-во, 5 цена, 6 надбавка %, 7 сумма надбавки, "
                                             "8 НДС упл., 9 ставка НДС, 10 НДС исход., 11 и 12 розничная цена, 13 серийный №, 14 № накладной")};
        c << TemplateContract{QStringLiteral("kartochka1.docx"), QStringLiteral("Карточка лицевого счёта"),
                              Local({"{fio}", "{year}", "{rekviz_org}"}), 3, 5, 1, 15, false,
                              QStringLiteral("12 месяцев и 4 строки «ИТОГО за N квартал»")};
        c << TemplateContract{QStringLiteral("spisan.docx"), QStringLiteral("Акт списания"),
                              Local({"{date}", "{fio}", "{organization}", "{kolvo}", "{sumprop}", "{summa}", "{nomer}"}), 1, 2, 1, 5, true,
                              QStringLiteral("1 #код наименование, 2 кол-во, 3 цена, 4 причина, 5 стоимость")};
        c << TemplateContract{QStringLiteral("aktsverki.docx"), QStringLiteral("Акт сверки (подробный)"),
                              Local({"{org}", "{period}", "{rekviz_org}", "{rekviz_finic}"}), 2, 2, 1, 4, false,
                              QStringLiteral("таблица 1 сальдо на начало, 2 документы, 3 оплаты, 4 обороты, 5 сальдо на конец")};
        c << TemplateContract{QStringLiteral("platved.docx"), QStringLiteral("Платёжная ведомость"),
                              Local({"{date}", "{summa}", "{organizat}", "{fio}"}), 1, 2, 1, 4, true,
                              QStringLiteral("1 №, 2 ФИО, 3 сумма, 4 подпись")};
        c << TemplateContract{QStringLiteral("OsnovnSredstva.docx"), QStringLiteral("Карточка основного средства"),
                              Local({"{id}", "{naim}", "{norma}", "{docum}", "{date}", "{datespis}", "{rekviz_org}"}), 1, 2, 1, 3, true,
                              QStringLiteral("1 период, 2 амортизация, 3 остаточная стоимость; по кварталам с «ИТОГО за N квартал»")};
        return c;
    }();
    return contracts;
}

// A linear search by exact, case-sensitive name; the first match wins, and nullptr means the name
// is not in the list.
const TemplateContract* FindContract(const QString& name)
{
    for (const TemplateContract& c : TemplateContracts()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QStringList LintTemplate(DocxDocument& doc, const TemplateContract& contract)
{
    QStringList problems;
    // Each tag found in the document must be one the contract fills; tags the contract lists but
    // the document lacks are not reported.
    for (const QString& tag : doc.tags()) {
        if (!contract.tags.contains(tag))
            problems << QStringLiteral("тег %1 не заполняется").arg(tag);
    }
    if (contract.table > 0) {
        // The table number is compared with the count as a 1-based position: table 3 needs at
        // least three tables.
        if (doc.tableCount() < contract.table) {
            problems << QStringLiteral("нет таблицы %1").arg(contract.table);
        } else {
            DocxTable t = doc.table(contract.table);
            // The rows up to the end of the band, plus one for totals; for tnk.docx 4 + 1 - 1 + 1
            // = 5, for cena.docx 1 + 3 - 1 = 3.
            const int needRows = contract.dataRow + contract.band - 1 + (contract.totalsRow ? 1 : 0);
            if (t.rowCount() < needRows) {
                problems << QStringLiteral("в таблице %1 строк %2, нужно %3").arg(contract.table).arg(t.rowCount()).arg(needRows);
            } else {
                // Each row of the band is checked against the minimum cell count; extra cells are
                // not reported.
                for (int r = contract.dataRow; r < contract.dataRow + contract.band; ++r) {
                    if (t.cellCount(r) < contract.columns)
                        problems << QStringLiteral("в строке %1 таблицы %2 ячеек %3, нужно %4")
                                        .arg(r).arg(contract.table).arg(t.cellCount(r)).arg(contract.columns);
                }
                // The totals row is the one right after the band; the row count check above has
                // already made sure it exists.
                if (contract.totalsRow && t.cellCount(contract.dataRow + contract.band) < contract.columns)
                    problems << QStringLiteral("в строке итогов таблицы %1 мало ячеек").arg(contract.table);
            }
        }
    }
    return problems;
}

QString TemplateTagsHtml()
{
    QString html = QStringLiteral("<p>Шаблоны лежат в папке <b>shab</b>. Тег пишется в фигурных "
                                  "скобках, например {doc_date}; его можно оформлять как угодно, значение берёт "
                                  "оформление первой буквы тега.</p><h3>Общие теги</h3><table border=1 cellpadding=3>");
    // The meanings are matched to DocTags::empty().pairs by position alone, so both lists must
    // keep the same order.
    static const char* const meanings[29] = {
        "организация клиента", "ФИО клиента", "адрес клиента", "телефон клиента", "р/с клиента", "банк клиента",
        "код банка клиента", "УНП клиента", "должность подписанта клиента", "ОКПО клиента", "основание (устава…) клиента",
        "своё ФИО", "своя фамилия с инициалами", "своя организация", "свой адрес", "свой телефон", "свой р/с",
        "свой банк", "свой код банка", "свой УНП", "своя должность", "своё основание", "номер документа",
        "дата документа", "сумма с НДС", "сумма НДС", "сумма прописью", "основание документа", "своё ФИО в родительном падеже"};
    const auto pairs = DocTags::empty().pairs;
    for (int i = 0; i < pairs.size(); ++i)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(pairs.at(i).first, QString::fromUtf8(meanings[i]));
    html += QStringLiteral("</table><h3>Шаблоны</h3>");
    const QStringList shared = SharedTags();
    for (const TemplateContract& c : TemplateContracts()) {
        html += QStringLiteral("<p><b>%1</b> — %2.").arg(c.name, c.title);
        QStringList own;
        // Own tags are those of the contract that are not among the shared ones.
        for (const QString& t : c.tags) {
            if (!shared.contains(t))
                own << t;
        }
        // The note appears only when the contract starts with the whole shared list in the same
        // order; an empty shared list never yields it.
        if (c.tags.size() >= shared.size() && shared.size() > 0 && c.tags.mid(0, shared.size()) == shared)
            html += QStringLiteral(" Общие теги.");
        if (!own.isEmpty())
            html += QStringLiteral(" Свои теги: %1.").arg(own.join(QStringLiteral(", ")));
        // The table sentence is written only when a table is filled; the band and the column count
        // are not shown.
        if (c.table > 0)
            html += QStringLiteral(" Таблица %1, строка данных %2%3: %4.")
                        .arg(c.table)
                        .arg(c.dataRow)
                        .arg(c.totalsRow ? QStringLiteral(", за ней строка итогов") : QString(), c.tableNote);
        html += QStringLiteral("</p>");
    }
    return html;
}
