/*
 * Runs the command-line automatic payment entry point against the payment fixture and checks its
 * printed report and exit codes. A kind and a year pay one invoice from a larger income line, a
 * kind with nothing to pay still prints its totals line with zeros, and each malformed argument
 * list ends with exit code 2.
 */
#include "payment_fixture.h"

#include "app/ctl_autopay.h"

#include <QTextStream>

namespace {

using CtlAutoPayTest = PaymentTest;

TEST_F(CtlAutoPayTest, RunsAKindForAYearAndPrintsWhatItPaid)
{
    const int k = client("ООО Покупатель", 190000001);
    const int inv = invoice(k, "100.00", 2, QDate(2024, 2, 1));
    line(2, "150.00", QDate(2024, 2, 3), k, 190000001);
    QString o, e;
    QTextStream out(&o), err(&e);
    // The 150,00 line covers the 100,00 invoice, so the report has one row, one link and one fully
    // paid document, and the invoice takes the line's date, 03.02.2024.
    EXPECT_EQ(CtlAutoPay(db(), clock, {"invoices", "--year", "2024"}, out, err), 0);
    out.flush();
    EXPECT_EQ(o, QStringLiteral("%1\t<Счёт/Корзина>\tОплачено ПОЛНОСТЬЮ\n"
                                "Документов: 1, связей с платёжками: 1, оплачено полностью: 1\n")
                     .arg(inv));
    EXPECT_EQ(text("SELECT dateoplati FROM korzsp WHERE id=?", {inv}), "2024-02-03");

    // The stream still writes into the same string, so it is cleared to compare the second report
    // on its own.
    o.clear();
    EXPECT_EQ(CtlAutoPay(db(), clock, {"expenses"}, out, err), 0);
    out.flush();
    EXPECT_EQ(o, "Документов: 0, связей с платёжками: 0, оплачено полностью: 0\n");

    // An empty list, an unknown kind, a year that is not a number and an unknown option are each
    // refused with 2.
    for (const QStringList& wrong : {QStringList{}, QStringList{"cheques"}, QStringList{"orders", "--year", "x"},
                                     QStringList{"orders", "--force"}})
        EXPECT_EQ(CtlAutoPay(db(), clock, wrong, out, err), 2) << wrong.join(' ').toStdString();
}

} // namespace
