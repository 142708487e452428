/*
 * Provides two console commands: one checks the document templates, the other renders a document
 * from saved data. CtlCheckTemplates opens each program template and lints it against its
 * contract, counting missing mandatory files and mismatches. CtlDocument strips its option flags,
 * reads the kind word and the integer arguments, then opens the database from the program folder's
 * SQL settings. It hands one print function a DocumentContext built from that connection, a
 * ServerClock, a Session and a PrintingInteraction. The print function returns the path of the
 * file it produced; that file is optionally copied to --out, and the final path is printed on
 * standard output.
 */
#include "app/ctl_documents.h"
#include "app/ctl_common.h"

#include "db/server_clock.h"
#include "core/interaction.h"
#include "core/program_folder.h"
#include "core/session.h"
#include "db/connection.h"
#include "app/ctl_db.h"
#include "documents/documents.h"
#include "documents/reconciliation.h"
#include "documents/docx.h"
#include "documents/template_contracts.h"
#include "shell/settings.h"
#include "update/template_set.h"
#include "sales/price_tags.h"
#include "warehouse/retail_register.h"
#include "warehouse/warehouse_search.h"
#include "warehouse/waybill_entry.h"
#include "warehouse/waybill_lines_model.h"

#include <limits>

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Printed on standard error, with exit code 2, whenever the arguments do not match one of the
// forms CtlDocument dispatches.
const char* const DocumentUsage =
    "Использование: torvctl document ВИД АРГУМЕНТЫ [--out ФАЙЛ]\n"
    "  tnk|ttnk|shetfactura|shetfactura_2|dogovor3|dogovor2|garant|tovchek  КОРЗИНА\n"
    "  tnk --order ЗАКАЗ | dogovor|prilojenie|schet  ЗАКАЗ\n"
    "  rko  СТРОКА_КНИГИ_КАССИРА\n"
    "  spisan  ГОД КВАРТАЛ\n"
    "  platved  ГОД МЕСЯЦ\n"
    "  kartochka1  СОТРУДНИК ГОД\n"
    "  OsnovnSredstva  ОС      (карточка основного средства: id его строки osn_sredstva)\n"
    "  aktsverki  КЛИЕНТ С ПО --short   (даты ДД.ММ.ГГГГ или ГГГГ-ММ-ДД; таблица .xlsx)\n"
    "  cena  ТОВАР...   (ценники товаров, по остатку; настройки страницы «Ценники»)\n"
    "  cena --basket КОРЗИНА   (ценники сохранённой корзины)\n"
    "  RRC  ТТН   (реестр розничных цен накладной по её id)\n";

// Messages printed; every question answered No, so nothing in the database changes.
class PrintingInteraction : public Interaction {
public:
    PrintingInteraction(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    // Information messages go to `out`, while error and notify go to `err` and also set `failed`.
    void information(const QString&, const QString& text) override { out_ << text << "\n"; }
    void error(const QString&, const QString& text) override { err_ << text << "\n"; failed = true; }
    bool yesNo(const QString&, const QString&) override { return false; }
    // question returns a default-constructed Answer and pick returns no choice, so a print
    // function that needs a choice gets none from the console.
    Answer question(const QString&, const std::optional<QString>&, bool) override { return {}; }
    void notify(const QString&, const QString& text) override { err_ << text << "\n"; failed = true; }
    // Wait indicators are ignored, so the console shows no progress.
    void beginWait(const QString&, int) override {}
    void setWaitProgress(int) override {}
    void endWait() override {}
    std::optional<int> pick(const QString&, const QStringList&, int) override { return std::nullopt; }
    bool failed = false;

private:
    QTextStream& out_;
    QTextStream& err_;
};

} // namespace

// Exit code 2 when any argument is given, 1 when at least one template is missing or fails its
// lint, 0 otherwise.
int CtlCheckTemplates(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty()) {
        err << "Использование: torvctl check-templates\n";
        return 2;
    }
    int bad = 0;
    for (const TemplateInfo& t : ProgramTemplates()) {
        const QString path = ProgramFile(programFolder, TemplatePath(t.name));
        if (!QFileInfo::exists(path)) {
            // A missing template marked onlyWhenPresent is reported but not counted as an error.
            if (t.onlyWhenPresent) {
                out << t.name << ": нет (необязательный)\n";
                continue;
            }
            out << t.name << ": НЕТ ФАЙЛА\n";
            ++bad;
            continue;
        }
        QStringList problems;
        // A template that cannot be opened as a DOCX document counts as one problem carrying the
        // DocxError text, so the check goes on with the other templates.
        try {
            DocxDocument doc = DocxDocument::open(path);
            problems = LintTemplate(doc, *FindContract(t.name));
        } catch (const DocxError& e) {
            problems << e.text();
        }
        if (problems.isEmpty()) {
            out << t.name << ": в порядке\n";
        } else {
            ++bad;
            out << t.name << ": " << problems.join(QStringLiteral("; ")) << "\n";
        }
    }
    // With two bad templates the summary line shows 2 and the exit code is 1.
    out << (bad ? QStringLiteral("Ошибок в шаблонах: %1\n").arg(bad) : QStringLiteral("Все шаблоны в порядке\n"));
    return bad ? 1 : 0;
}

int CtlDocument(const QStringList& argsIn, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    // Works on a copy so that flags can be removed before the remaining words are read by
    // position.
    QStringList args = argsIn;
    QString outFile;
    // --out and the word after it are removed together; a trailing --out with no file name is a
    // usage error.
    if (const qsizetype at = args.indexOf(QStringLiteral("--out")); at >= 0) {
        if (at + 1 >= args.size()) {
            err << DocumentUsage;
            return 2;
        }
        outFile = args.at(at + 1);
        args.remove(at, 2);
    }
    // These flags are removed wherever they stand, so "tnk 12 --order" and "tnk --order 12" both
    // leave ["tnk", "12"].
    const bool byOrder = args.removeAll(QStringLiteral("--order")) > 0;
    const bool shortAct = args.removeAll(QStringLiteral("--short")) > 0;
    const bool byBasket = args.removeAll(QStringLiteral("--basket")) > 0;
    QDate actFrom, actTo;
    // For aktsverki the two date words are checked and removed here, because the loop below
    // accepts only integers: "aktsverki 7 FROM TO --short" leaves ["aktsverki", "7"]. A start date
    // after the end date is refused.
    if (!args.isEmpty() && args.first() == QStringLiteral("aktsverki")) {
        // The short act only: the detailed one is a Word document of its own.
        if (!shortAct || args.size() != 4 || !(actFrom = CtlDate(args[2])).isValid() || !(actTo = CtlDate(args[3])).isValid()
            || actFrom > actTo) {
            err << DocumentUsage;
            return 2;
        }
        args.remove(2, 2);
    }
    if (args.isEmpty()) {
        err << DocumentUsage;
        return 2;
    }
    QString kind = args.takeFirst();
    // A kind given as a template file name, such as "tnk.docx", is matched as "tnk".
    if (kind.endsWith(QStringLiteral(".docx")))
        kind.chop(5);
    QList<int> numbers;
    // Every remaining word must be an integer; a word such as "12a" fails with exit code 2 before
    // any database work.
    for (const QString& a : std::as_const(args)) {
        bool ok = false;
        numbers << a.toInt(&ok);
        if (!ok) {
            err << DocumentUsage;
            return 2;
        }
    }
    // Each branch demands an exact count of numbers, so extra arguments fall through to the usage
    // message.
    auto need = [&](int n) { return numbers.size() == n; };
    // An existing target file is refused before connecting, so nothing is rendered that could not
    // be delivered.
    if (!outFile.isEmpty() && QFileInfo::exists(outFile)) {
        err << "Файл уже есть: " << outFile << "\n";
        return 1;
    }

    QString error;
    auto db = ConnectDatabase(LoadSqlSettings(programFolder), &error);
    if (!db) {
        err << error << "\n";
        return 1;
    }
    Settings settings;
    // Settings are loaded with the workstation's current date, while the documents get the server
    // clock through ctx.
    settings.load(programFolder, QDate::currentDate());
    ServerClock clock(*db);
    Session session;
    session.CurrentUserName = QStringLiteral("torvctl");
    session.ProgramFolder = programFolder;
    PrintingInteraction ui(out, err);
    // VAT is included in the context unless the NoVat setting is on.
    DocumentContext ctx{*db, ui, clock, session, programFolder, !settings.boolValue(SettingKey::NoVat), false};

    QString file;
    try {
        // Template name handed to the basket printers, which share one function across several
        // kinds.
        const QString name = kind + QStringLiteral(".docx");
        static const QStringList basketKinds = {QStringLiteral("tnk"), QStringLiteral("ttnk"), QStringLiteral("shetfactura"),
                                                QStringLiteral("shetfactura_2"), QStringLiteral("dogovor3")};
        // Order matters: tnk with --order is tested before the basket form of tnk, and tnk and
        // ttnk reach the waybill branch before the basketKinds test, so that test selects the
        // invoice printer for shetfactura, shetfactura_2 and dogovor3.
        if (kind == QStringLiteral("aktsverki") && need(1))
            file = PrintShortAct(ctx, numbers[0], actFrom, actTo);
        else if (byOrder && kind == QStringLiteral("tnk") && need(1))
            file = PrintOrderWaybill(ctx, LoadOrderDoc(*db, numbers[0], ctx.withVat));
        else if ((kind == QStringLiteral("tnk") || kind == QStringLiteral("ttnk")) && need(1))
            file = PrintBasketWaybill(ctx, LoadBasketDoc(*db, numbers[0]), name);
        else if (basketKinds.contains(kind) && need(1))
            file = PrintBasketInvoice(ctx, LoadBasketDoc(*db, numbers[0]), name);
        else if (kind == QStringLiteral("dogovor2") && need(1))
            file = PrintDeliveryContract(ctx, LoadBasketDoc(*db, numbers[0]));
        else if (kind == QStringLiteral("garant") && need(1))
            file = PrintWarranty(ctx, LoadBasketDoc(*db, numbers[0]));
        else if (kind == QStringLiteral("tovchek") && need(1))
            file = PrintReceiptCopy(ctx, LoadBasketDoc(*db, numbers[0]));
        else if (kind == QStringLiteral("dogovor") && need(1))
            file = PrintOrderContract(ctx, LoadOrderDoc(*db, numbers[0], ctx.withVat), false);
        else if (kind == QStringLiteral("prilojenie") && need(1))
            file = PrintOrderAnnex(ctx, LoadOrderDoc(*db, numbers[0], ctx.withVat), false);
        else if (kind == QStringLiteral("schet") && need(1))
            file = PrintOrderInvoice(ctx, LoadOrderDoc(*db, numbers[0], ctx.withVat), false);
        else if (kind == QStringLiteral("rko") && need(1))
            file = PrintCashOrder(ctx, numbers[0]);
        else if (kind == QStringLiteral("spisan") && need(2))
            file = PrintWriteOffAct(ctx, numbers[0], numbers[1], QString());
        else if (kind == QStringLiteral("platved") && need(2))
            file = PrintPayrollStatement(ctx, numbers[0], numbers[1]);
        else if (kind == QStringLiteral("kartochka1") && need(2))
            file = PrintAccountCard(ctx, numbers[0], numbers[1]);
        else if (kind == QStringLiteral("OsnovnSredstva") && need(1))
            file = PrintAssetCard(ctx, numbers[0]);
        else if (kind == QStringLiteral("cena") && byBasket && need(1)) {
            // The VatRate setting is passed to the basket reader; a missing basket yields an empty
            // optional and exit code 1.
            const auto basket = ReadStoredBasket(*db, numbers[0], settings.rate(SettingKey::VatRate));
            if (!basket) {
                err << "Нет корзины " << numbers[0] << "\n";
                return 1;
            }
            file = PriceTagsFromBasket(ctx, basket->id, basket->rows, basket->layout, PriceTagOptionsFrom(settings, programFolder));
        } else if (kind == QStringLiteral("cena") && !byBasket && !numbers.isEmpty()) {
            // Without --basket each number is a warehouse row id; the page starts at offset 0 with
            // the largest int as its limit, so all matches come back in one call.
            WarehouseFilter filter;
            filter.byIds = true;
            filter.ids = numbers;
            const QList<TSkladTable> found = WarehousePage(*db, filter, 0, std::numeric_limits<int>::max());
            if (found.isEmpty()) {
                err << "Нет таких товаров на складе\n";
                return 1;
            }
            file = PriceTagsFromList(ctx, PriceTagRowsFromWarehouse(found), PriceTagOptionsFrom(settings, programFolder));
        } else if (kind == QStringLiteral("RRC") && need(1)) {
            const std::optional<OpenedWaybill> w = ReadWaybillEntry(*db, numbers[0]);
            if (!w) {
                err << "Нет накладной " << numbers[0] << "\n";
                return 1;
            }
            // The model gets the VAT rate, markup and NoVat defaults before the waybill lines are
            // loaded into it; the register rows are then built from the model's cells.
            WaybillLinesModel lines;
            PricingDefaults defaults;
            defaults.vat = settings.rate(SettingKey::VatRate);
            defaults.markup = MarkupPercent::fromAmount(settings.rate(SettingKey::RetailMarkup));
            defaults.noVat = settings.boolValue(SettingKey::NoVat);
            lines.setDefaults(defaults);
            lines.load(w->lines);
            const QList<QStringList> rows = FillRetailPriceRegister(lines.rowsCells(), w->header.number, defaults.noVat);
            file = PrintPriceRegister(ctx, w->header.number, w->header.date, RetailRegisterLines(rows));
        }
        else {
            err << DocumentUsage;
            return 2;
        }
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
    // An empty path means the print function produced no file; any reasons it had were already
    // written through ui.
    if (file.isEmpty())
        return 1;
    if (!outFile.isEmpty()) {
        // The rendered file stays where the printer put it; --out receives a copy, and that copy's
        // path is the one printed.
        if (!QFile::copy(file, outFile)) {
            err << "Не удалось записать " << outFile << "\n";
            return 1;
        }
        file = outFile;
    }
    out << file << "\n";
    return 0;
}
