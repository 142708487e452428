/*
 * Tests the options tab on its own, with no main window or database. Each control is found by
 * object name, edited the way a user would and checked against the Settings object, the settings
 * file in a temporary program folder and the messages recorded by the scripted interaction. The
 * tab's hooks for applying a style, picking a colour or a picture and the actions that reach
 * outside the tab are replaced by lambdas that record their calls, so the tests see what the tab
 * asks for without any dialog.
 */
#include "support/scripted_interaction.h"

#include "core/session.h"
#include "shell/ini_file.h"
#include "shell/settings.h"
#include "shell/ui/options_tab.h"
#include "print_qstring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using K = SettingKey;

class OptionsTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        session.ProgramFolder = dir.path() + u'/';
        session.CurrentUserId = 1;
        // Built with no parent; only the leaving test puts it on a page.
        tab = std::make_unique<OptionsTab>(settings, session, ui);
        // Replaces the real style change with a recorder for every later application.
        tab->applyStyle = [this](const QString& style) { appliedStyles << style; };
    }
    template <typename T>
    T* child(const char* name)
    {
        T* w = tab->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types into a field and leaves it.
    void type(const char* field, const QString& text)
    {
        QLineEdit* e = child<QLineEdit>(field);
        e->setText(text);
        emit e->editingFinished();
    }
    QString savedValue(K key)
    {
        // Marker strings tell a missing file from a missing key in the comparisons.
        const std::optional<IniFile> ini = IniFile::read(Settings::filePath(session.ProgramFolder));
        if (!ini)
            return QStringLiteral("<no file>");
        return ini->value(SettingSection(key), SettingName(key)).value_or(QStringLiteral("<no key>"));
    }

    QTemporaryDir dir;
    Settings settings;
    Session session;
    ScriptedInteraction ui;
    // Declared before tab, so the unique_ptr deletes the tab first and the page never deletes it a
    // second time.
    QWidget page; // a tab page to put the tab on (outlives it)
    std::unique_ptr<OptionsTab> tab;
    QStringList appliedStyles;
};

TEST_F(OptionsTabTest, RatesAreCheckedOnEntryAndRefusedValuesPutBack)
{
    struct Case {
        const char* field;
        K key;
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {"vatRate", K::VatRate, "10", true},
        {"vatRate", K::VatRate, "0,5", true},
        {"vatRate", K::VatRate, "abc", false},
        {"vatRate", K::VatRate, "150", false},
        {"vatRate", K::VatRate, "-1", false},
        {"retailMarkup", K::RetailMarkup, "125,5", true},
        {"retailMarkup", K::RetailMarkup, "12x", false},
        {"fsznRate", K::FsznRate, "35", true},
        {"fsznRate", K::FsznRate, "", false},
    };
    // Each case starts from the current value: an accepted entry becomes both the setting and the
    // field text, a refused one puts the old value back in both and adds one message. So a decimal
    // comma is accepted, while letters, an empty field, a negative and 150 for VAT are not.
    for (const Case& c : cases) {
        ui.log.clear();
        const QString before = settings.text(c.key);
        type(c.field, QString::fromUtf8(c.typed));
        const QString expected = c.accepted ? QString::fromUtf8(c.typed) : before;
        EXPECT_EQ(settings.text(c.key), expected) << c.field << " " << c.typed;
        EXPECT_EQ(child<QLineEdit>(c.field)->text(), expected) << c.field << " " << c.typed;
        EXPECT_EQ(ui.messages().size(), c.accepted ? 0 : 1) << c.field << " " << c.typed;
    }
    // The field takes no more characters than its setting allows.
    EXPECT_EQ(child<QLineEdit>("vatRate")->maxLength(), 5);
    EXPECT_EQ(child<QLineEdit>("sqlPassword")->maxLength(), 20);
}

TEST_F(OptionsTabTest, ControlsFollowTheSettingsBothWays)
{
    // Controls write to the settings as soon as they change.
    child<QCheckBox>("brightListColours")->click();
    EXPECT_TRUE(settings.boolValue(K::BrightListColours));
    type("shopName", QStringLiteral("Магазин \"Уют\""));
    EXPECT_EQ(settings.text(K::ShopName), QStringLiteral("Магазин \"Уют\""));

    // A change made elsewhere (another tab, the log-in) shows at once.
    settings.setBool(K::AutoLogin, true);
    settings.setText(K::SqlServer, QStringLiteral("db.local:3307"));
    EXPECT_TRUE(child<QCheckBox>("autoLogin")->isChecked());
    EXPECT_EQ(child<QLineEdit>("sqlServer")->text(), QStringLiteral("db.local:3307"));

    // The client-bank check list.
    QListWidget* banks = child<QListWidget>("clientBanks");
    ASSERT_EQ(banks->count(), 6);
    EXPECT_EQ(banks->item(0)->text(), QStringLiteral("БелАгроПромбанк BS-Clien v3 (.txt)"));
    // Ticking the third item sets clientBank(2), and setting bank 4 ticks its item in turn.
    banks->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(settings.clientBank(2));
    settings.setClientBank(4, true);
    EXPECT_EQ(banks->item(4)->checkState(), Qt::Checked);

    // Nothing acts while the program is loading.
    session.LoadingFlag = true;
    // With LoadingFlag set the typed value is ignored and VAT keeps its starting 20.
    type("vatRate", QStringLiteral("7"));
    EXPECT_EQ(settings.text(K::VatRate), QStringLiteral("20"));
}

TEST_F(OptionsTabTest, StylesAndColours)
{
    QComboBox* styles = child<QComboBox>("programStyle");
    ASSERT_GT(styles->count(), 2);
    EXPECT_EQ(styles->currentText(), QStringLiteral("Windows"));
    EXPECT_EQ(appliedStyles, QStringList()); // the constructor applied the real one before the hook was set

    const int luna = styles->findText(QStringLiteral("Luna"));
    ASSERT_GE(luna, 0);
    styles->setCurrentIndex(luna);
    emit styles->activated(luna);
    EXPECT_EQ(settings.text(K::ProgramStyle), QStringLiteral("Luna"));
    // Choosing a style also sets its header and list colours, and the table colour field follows.
    EXPECT_EQ(settings.text(K::HeaderColour), QStringLiteral("F9D4CB"));
    EXPECT_EQ(settings.text(K::ListColour), QStringLiteral("FFF8F0"));
    EXPECT_EQ(child<QLineEdit>("tableColour")->text(), QStringLiteral("FFF8F0"));
    EXPECT_EQ(appliedStyles, QStringList{QStringLiteral("Luna")});

    // The picker's colour is stored blue first: red FF, green B4, blue 75 is 75B4FF.
    tab->chooseColour = [](const QColor&) { return std::optional<QColor>(QColor(0xFF, 0xB4, 0x75)); };
    child<QPushButton>("headerColourButton")->click();
    EXPECT_EQ(settings.text(K::HeaderColour), QStringLiteral("75B4FF"));
    // A value that is not a colour is refused, and the list colour stays.
    type("listColour", QStringLiteral("zz"));
    EXPECT_EQ(settings.text(K::ListColour), QStringLiteral("FFF8F0"));

    // A style this program does not have: the first one, and no crash.
    settings.setText(K::ProgramStyle, QStringLiteral("Carbon Nonexistent"));
    // reload falls back to the first style in the combo, writes that name back to the setting and
    // applies it.
    tab->reload();
    EXPECT_EQ(styles->currentIndex(), 0);
    EXPECT_EQ(settings.text(K::ProgramStyle), styles->itemText(0));
    EXPECT_EQ(appliedStyles.last(), styles->itemText(0));
}

TEST_F(OptionsTabTest, DependentControlsAndEntryPoints)
{
    QCheckBox* times = child<QCheckBox>("priceTimes10000");
    EXPECT_FALSE(times->isEnabled());
    // priceTimes10000 is enabled only while double price tags are on.
    child<QCheckBox>("doublePriceTags")->click();
    EXPECT_TRUE(times->isEnabled());

    settings.setBool(K::TagFirmText, false);
    settings.setBool(K::ShopNameInQuotes, false);
    // Putting the shop name in quotes also turns on TagFirmText, and the preview shows the name
    // between quotes.
    child<QCheckBox>("shopNameInQuotes")->click();
    EXPECT_TRUE(settings.boolValue(K::TagFirmText));
    EXPECT_EQ(child<QLabel>("tagPreviewText")->text(), u'"' + settings.text(K::ShopName) + u'"');

    // The daily backup stays off when its tools were not fetched.
    tab->dailyBackupChanged = [](bool) { return false; };
    QCheckBox* backup = child<QCheckBox>("dailyBackup");
    // The hook returning false keeps both the setting and the check box off.
    backup->click();
    EXPECT_FALSE(settings.boolValue(K::DailyBackup));
    EXPECT_FALSE(backup->isChecked());

    QStringList calls;
    tab->autoUpdateClicked = [&] { calls << QStringLiteral("update"); };
    tab->autoLoginChanged = [&](bool on) { calls << QStringLiteral("autologin %1").arg(on); };
    tab->showDismissedChanged = [&] { calls << QStringLiteral("dismissed"); };
    tab->noVatChanged = [&] { calls << QStringLiteral("novat"); };
    tab->createDatabase = [&] { calls << QStringLiteral("create"); };
    // Each check box calls its hook, autoLogin with its new state; the autoUpdate click does not
    // turn the AutoUpdate setting on.
    child<QCheckBox>("autoUpdate")->click();
    child<QCheckBox>("autoLogin")->click();
    child<QCheckBox>("showDismissedUsers")->click();
    child<QCheckBox>("noVat")->click();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("update"), QStringLiteral("autologin 1"), QStringLiteral("dismissed"),
                                  QStringLiteral("novat")}));
    EXPECT_FALSE(settings.boolValue(K::AutoUpdate));

    // The administrator panel and the database name follow the log-in.
    EXPECT_FALSE(child<QGroupBox>("adminPanel")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("sqlDatabase")->isEnabled());
    // The admin panel and the database name field stay disabled until setAdminMode(true).
    tab->setAdminMode(true);
    EXPECT_TRUE(child<QLineEdit>("sqlDatabase")->isEnabled());
    child<QPushButton>("createDatabaseButton")->click();
    EXPECT_EQ(calls.last(), QStringLiteral("create"));

    type("sqlDatabase", QStringLiteral("Torv2"));
    EXPECT_EQ(settings.text(K::SqlDatabase), QStringLiteral("Torv2"));

    ui.log.clear();
    // The help button shows one message listing reason codes, starting with 02.
    child<QPushButton>("reasonCodeHelp")->click();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().startsWith(QStringLiteral("02 - Неполное рабочее время")));
}

TEST_F(OptionsTabTest, CashSectionsEditor)
{
    QPlainTextEdit* memo = child<QPlainTextEdit>("cashSections");
    QLineEdit* count = child<QLineEdit>("cashSectionCount");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("1\n4"));
    EXPECT_EQ(count->text(), QStringLiteral("2"));

    // While typing, each line is cut to four digits and empty lines are kept, so the count of 4
    // includes the blank line, and nothing is reported.
    memo->setPlainText(QStringLiteral("1\n12345\n\n7"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("1\n1234\n\n7"));
    EXPECT_EQ(settings.lines(LineFile::CashSections), (QStringList{"1", "1234", "", "7"}));
    EXPECT_EQ(count->text(), QStringLiteral("4"));
    EXPECT_TRUE(ui.log.isEmpty());

    // Letters and zero are no section numbers: every such line goes, with one notification.
    memo->setPlainText(QStringLiteral("1\nабв\n0"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("1"));
    EXPECT_EQ(settings.lines(LineFile::CashSections), QStringList{"1"});
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("notify: Torv - Ошибка! | Вводить можно только цифры от 1 до 9999")});

    memo->setPlainText(QStringLiteral("3\n\n 5\n"));
    QFocusEvent out(QEvent::FocusOut);
    // Leaving the editor drops the empty lines and the trailing newline but keeps the space before
    // 5, and the count follows with 2.
    QCoreApplication::sendEvent(memo, &out);
    EXPECT_EQ(settings.lines(LineFile::CashSections), (QStringList{"3", " 5"}));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("3\n 5"));
    EXPECT_EQ(count->text(), QStringLiteral("2"));

    // The other line lists keep empty lines as typed (the receipt footer ends with two).
    QPlainTextEdit* footer = child<QPlainTextEdit>("receiptFooter");
    footer->setPlainText(QStringLiteral("Спасибо!\n\n"));
    EXPECT_EQ(settings.lines(LineFile::ReceiptFooter), (QStringList{QStringLiteral("Спасибо!"), "", ""}));
}

TEST_F(OptionsTabTest, LeavingTheTabWritesTheFileWithoutTheRootPassword)
{
    tab->setParent(&page);
    page.show();
    type("vatRate", QStringLiteral("18"));
    type("sqlRootPassword", QStringLiteral("секрет"));
    EXPECT_EQ(settings.text(K::SqlRootPassword), QStringLiteral("секрет"));
    EXPECT_TRUE(tab->hasUnsavedChanges());
    // Hiding the tab saves the settings file, which may happen later, so the test waits up to two
    // seconds; the root password is held in settings but left out of the file.
    tab->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Settings::filePath(session.ProgramFolder)); }, 2000));
    EXPECT_EQ(savedValue(K::VatRate), QStringLiteral("18"));
    EXPECT_EQ(savedValue(K::SqlRootPassword), QStringLiteral("<no key>"));
    EXPECT_FALSE(tab->hasUnsavedChanges());
    EXPECT_TRUE(ui.log.isEmpty());

    // A file that cannot be written is reported, not passed over.
    QTemporaryDir blocked;
    // A copy of the settings file named data is placed in a fresh folder that becomes the program
    // folder; saveSettings then returns false and one error notification is logged.
    ASSERT_TRUE(QFile::copy(Settings::filePath(session.ProgramFolder), blocked.path() + QStringLiteral("/data")));
    session.ProgramFolder = blocked.path() + u'/';
    EXPECT_FALSE(tab->saveSettings());
    ASSERT_EQ(ui.log.size(), 1);
    EXPECT_TRUE(ui.log.first().startsWith(QStringLiteral("notify: Torv - Ошибка! | Не удалось сохранить файл")));
}

TEST_F(OptionsTabTest, ChosenPictureReplacesTheTagPicture)
{
    const QString source = dir.filePath(QStringLiteral("logo.bmp"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(source, "BMP"));
    // The picture hook stands in for the file dialog; the chosen file is copied to data/image1.bmp
    // and shown in the tag preview.
    tab->choosePicture = [&] { return source; };
    child<QPushButton>("pictureButton")->click();
    EXPECT_TRUE(QFile::exists(session.ProgramFolder + QStringLiteral("data/image1.bmp")));
    EXPECT_FALSE(child<QLabel>("tagPreviewPicture")->pixmap().isNull());

    // A file that cannot be read leaves the old picture where it was.
    tab->choosePicture = [&] { return dir.filePath(QStringLiteral("missing.bmp")); };
    // The missing file leaves the earlier copy in place and logs a single error.
    child<QPushButton>("pictureButton")->click();
    EXPECT_TRUE(QFile::exists(session.ProgramFolder + QStringLiteral("data/image1.bmp")));
    ASSERT_EQ(ui.log.size(), 1);
    EXPECT_TRUE(ui.log.first().startsWith(QStringLiteral("error: Не удалось скопировать картинку")));
}

} // namespace
