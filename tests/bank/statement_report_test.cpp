/*
 * Checks that RunStatementImport shows its report window only when some statement line could not
 * be stored. A first run with a valid keyed file only notifies the count loaded and leaves the
 * list hidden. A second run adds a file whose document has no debit or credit key. The list then
 * opens in report mode, naming the file, the line and the reason, and choosing a row changes
 * nothing. The folder is a temporary directory written in Windows-1251, and the same Settings, ui
 * and list objects serve both runs.
 */
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "bank/texts.h"
#include "bank/ui/statement_report.h"
#include "core/codec.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

class StatementReportList : public DbTest {};

} // namespace

TEST_F(StatementReportList, ShownOnlyWhenSomethingWasNotStored)
{
    QTemporaryDir in;
    const auto write = [&](const char* name, const char* text) {
        QFile f(in.path() + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeText(S(text), TextCodec::Windows1251));
    };
    write("a.txt", "^DocDate=02.01.2024^\n^Num=1^\n^Db=10.00^\n^Nazn=аренда^\n");
    Settings settings;
    settings.setClientBank(2, true);
    settings.setText(SettingKey::StatementsFolder, in.path() + u'/');
    ScriptedInteraction ui;
    TFSpis list;

    RunStatementImport(db(), settings, ui, &list, in.path(), S("admin"));
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(ui.log.filter(S("notify")), QStringList{S("notify: Torv - платёжки | Загружено: 1 выписок (платёжек).")});

    write("b.txt", "^DocDate=02.01.2024^\n^Num=2^\n^Deb=0.00^\n^Cre=5.00^\n");
    RunStatementImport(db(), settings, ui, &list, in.path(), S("admin"));
    ASSERT_TRUE(list.isVisible());
    EXPECT_EQ(list.mode(), BankText::ReportMode);
    // The row checked here is the refused line; the panel text sums up how many lines were not
    // loaded.
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.row(2), (QStringList{S("b.txt"), S("1"), BankText::NoDbCredit}));
    list.chooseRow(2); // no action: the report stays as it is
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_TRUE(list.panelText().contains(S("не загружено строк: 1"))) << list.panelText().toStdString();
}
