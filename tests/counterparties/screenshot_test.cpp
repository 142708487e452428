/*
 * Renders the client register, the client picker, the discount card form and the debt report into
 * PNG files so the windows can be looked at. The test fills the database with firms, private
 * people, a waybill and an invoice with part payments, and a card with a purchase. It then drives
 * one Tklients window through its modes and saves each state with save. It only checks that each
 * image was written.
 */
#include "db/server_clock.h"
#include "core/session.h"
#include "counterparties/discount_cards.h"
#include "counterparties/ui/card_window.h"
#include "counterparties/ui/clients_window.h"
#include "shell/ui/list_window.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>

namespace {

// Pictures of the windows for a person to look at; runs only when TORV_SCREENSHOT_DIR names
// the folder to write them to (under a real display server, e.g. xvfb-run with xcb).
class ClientWindowsScreenshot : public DbTest {
protected:
    // Shows the widget and runs the event loop a few times so pending layout and paint events are
    // handled before grab copies it; the image format follows the file name's extension.
    static void save(QWidget& w, const QString& folder, const char* name)
    {
        w.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    }
};

TEST_F(ClientWindowsScreenshot, SavesWindowImages)
{
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);

    // Five clients of two type_client values, with organisation and bank fields filled for the
    // type 2 rows, so the register and the filters have varied rows to show.
    db().exec(QStringLiteral(
        "INSERT INTO klients (type_client, sex, fio, doljn, organization, rashet, unn, bic, okpo, adres, phone, bank, "
        "dopinf, naosnovanii) VALUES "
        "(2, 1, 'Ковалёв Сергей Петрович', 'директора', 'ООО \"ТехноСнаб\"', 'BY20ALFA30122345670010270000', "
        "191234567, 'ALFABY2X', '28765432', 'г. Минск, ул. Притыцкого, 29', '+375 17 200-10-20', "
        "'ЗАО \"Альфа-Банк\"', 'Поставщик ноутбуков', 'устава'), "
        "(2, 0, 'Лукашевич Ольга Ивановна', 'индивидуального предпринимателя', 'ИП Лукашевич О.И.', "
        "'BY86BPSB30121234560129330000', 290456789, 'BPSBBY2X', '', 'г. Гомель, пр. Ленина, 5', '+375 29 611-22-33', "
        "'ОАО \"Сбер Банк\"', '', 'свидетельства'), "
        "(1, 1, 'Иванов Иван Иванович', '', '', '', 0, '', '', 'г. Минск, ул. Есенина, 12-45', '+375 44 765-43-21', "
        "'', 'Постоянный покупатель', ''), "
        "(1, 0, 'Петрова Анна Сергеевна', '', '', '', 0, '', '', '', '+375 33 100-20-30', '', '', ''), "
        "(2, 1, 'Жук Андрей', 'директора', 'ЧУП \"Сервис-Плюс\"', 'BY04BLBB30120190123456001001', 192000111, "
        "'BLBBBY2X', '', 'г. Брест, ул. Советская, 8', '+375 162 20-30-40', 'ОАО \"Белинвестбанк\"', '', 'устава')"));
    const int firm = db().scalar(QStringLiteral("SELECT id FROM klients WHERE unn=191234567")).toInt();
    // The payment rows below refer to literal ids 1 and 2, so these must be the first rows in
    // ttnsp, vipiski and korzsp. A 1500.00 waybill with 1000.00 paid and a 320.50 invoice with
    // 100.00 paid give the debt report open amounts.
    db().exec(QStringLiteral("INSERT INTO ttnsp (ttn, date, stoim, id_klients) VALUES ('ТН 0123456', CURDATE(), 1500.00, ?)"), {firm});
    db().exec(QStringLiteral("INSERT INTO vipiski (id_klients, nomer, date, summa, type) VALUES (?, 17, CURDATE(), 1000.00, 1)"), {firm});
    db().exec(QStringLiteral("INSERT INTO ttn_pay (id_ttnsp, id_vipiski, summa) VALUES (1, 1, 1000.00)"));
    db().exec(QStringLiteral("INSERT INTO korzsp (name, date, stoim, id_klients, status) VALUES ('Счёт', CURDATE(), 320.50, ?, 2)"), {firm});
    db().exec(QStringLiteral("INSERT INTO vipiski (id_klients, nomer, date, summa, type) VALUES (?, 18, CURDATE(), 150.00, 2)"), {firm});
    db().exec(QStringLiteral("INSERT INTO korzina_pay (id_korzsp, id_vipiski, summa) VALUES (1, 2, 100.00)"));
    const int anna = db().scalar(QStringLiteral("SELECT id FROM klients WHERE fio LIKE 'Петрова%'")).toInt();
    // The card gets id 1, which the client_shops row below refers to; its 420.00 purchase is dated
    // today.
    db().exec(QStringLiteral("INSERT INTO discount_card (number, min_proc, id_klients) VALUES ('000123', 1, ?)"), {anna});
    db().exec(QStringLiteral("INSERT INTO client_shops (date, id_card, summ, skidka) VALUES (CURDATE(), 1, 420.00, 0)"));

    Session session;
    session.CurrentUserId = 1;
    session.CurrentUserGroup = GroupAdmin;
    session.AdminMode = true;
    ScriptedInteraction ui;
    ActiveDiscountCard card;
    ServerClock clock(db());

    Tklients clients(db(), session, ui, card, clock);
    clients.resize(1100, 560);
    clients.clientSearch(firm);
    save(clients, folder, "clients_register.png");

    // Modality is changed only while the window is hidden, since Qt applies a new modality only
    // when a window is shown again.
    clients.hide();
    clients.setSearchText(QString());
    clients.preparePick(FilterPrivateClients, anna);
    // Fills the ActiveDiscountCard that was passed to the window and is passed to the card form
    // below.
    LookupDiscountCard(db(), clock, QStringLiteral("000123"), card);
    clients.setWindowModality(Qt::ApplicationModal);
    save(clients, folder, "clients_picker.png");
    clients.hide();

    TDCardForm form(db(), clock, ui, card, &clients);
    form.showActiveCard();
    save(form, folder, "discount_card.png");

    // Back to a normal window over all client types with the firm selected, so the debts action
    // reports on that firm.
    clients.setWindowModality(Qt::NonModal);
    clients.setTypeFilter(FilterAllClients);
    clients.clientSearch(firm);
    clients.findChild<QAction*>(QStringLiteral("debtsAction"))->trigger();
    clients.listWindow()->resize(640, 260);
    save(*clients.listWindow(), folder, "debt_report.png");
}

} // namespace
