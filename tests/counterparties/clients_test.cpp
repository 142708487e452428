/*
 * Tests the counterparty code. ShortName and the bank-code helpers are tested as pure functions.
 * Against a database come the lookups by id, SaveClient's refusals, inserts and updates, a save of
 * one UNP from two connections at once, and DeleteClient's rights and blocking rules. sessionOf
 * builds a session from a user group, ScriptedInteraction supplies answers and records shown
 * messages, and tableChecksum proves that a refused save leaves klients unchanged. OwnClientId is
 * the firm itself: only an administrator may save it and no one may delete it.
 */
#include "counterparties/clients.h"
#include "counterparties/texts.h"
#include "core/session.h"
#include "core/rights.h"
#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include <QSqlQuery>
#include <atomic>
#include <thread>

namespace {

// Builds a session for user 1 in the given group. Admin mode is on only for GroupAdmin, so a
// chief's session carries only chief rights.
Session sessionOf(int group)
{
    Session s;
    s.CurrentUserId = 1;
    s.CurrentUserGroup = group;
    s.AdminMode = group == GroupAdmin;
    return s;
}

// A legal-entity form whose fields are all filled; each case varies only the organization and the
// UNP text.
ClientRecord legal(const QString& organization, const QString& unp)
{
    ClientRecord r;
    r.typeClient = ClientLegal;
    r.fio = QStringLiteral("Петров Пётр Петрович");
    r.organization = organization;
    r.phone = QStringLiteral("+375 29 111-22-33");
    r.unn = unp;
    return r;
}

// A private-person form with just a name and a phone.
ClientRecord person(const QString& fio, const QString& phone)
{
    ClientRecord r;
    r.typeClient = ClientPrivate;
    r.fio = fio;
    r.phone = phone;
    return r;
}

class ClientsTest : public DbTest {
protected:
    // CHECKSUM TABLE returns the table name and then its checksum, so column 1 is read. The row
    // count is appended so that any write shows in the string.
    QString tableChecksum()
    {
        QSqlQuery q = db().exec(QStringLiteral("CHECKSUM TABLE klients"));
        q.next();
        return q.value(1).toString() + u'/' + db().scalar(QStringLiteral("SELECT COUNT(*) FROM klients")).toString();
    }
    // Inserts around SaveClient, so rows under test exist without passing its checks; the phone is
    // always '1'.
    int insertPerson(const QString& fio, int type = ClientPrivate, qint64 unn = 0)
    {
        return int(db().insert(QStringLiteral("INSERT INTO klients (fio, type_client, unn, phone) VALUES (?,?,?,'1')"),
                               {fio, type, unn}));
    }
};

TEST(ClientNames, ShortName)
{
    // Surname plus the initials of the other words, without dots. Already abbreviated names stay
    // as typed, extra blanks are dropped, and blank input gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"Иванов Иван Иванович", "Иванов ИИ"},
        {"Иванов И.И.", "Иванов И.И."},
        {"Иванов И. И.", "Иванов И. И."},
        {"Иванов", "Иванов"},
        {"Петрова Анастасия", "Петрова А"},
        {"  Иванов   Иван  Иванович ", "Иванов ИИ"},
        {"   ", ""},
        {"", ""},
        {"Я", "Я"},
    };
    for (const auto& [fio, expected] : cases)
        EXPECT_EQ(ShortName(QString::fromUtf8(fio)), QString::fromUtf8(expected)) << fio;
}

TEST(ClientNames, BankCodes)
{
    // Cyrillic А, В, С, Е, К, Р, Х, М, Т typed by mistake become their Latin twins.
    EXPECT_EQ(NormalizeBankCode(QStringLiteral("by13 nbrb 3600 9000 0000 2z00 ab00")),
              QStringLiteral("BY13NBRB3600900000002Z00AB00"));
    // У becomes Y as well, and lower-case Cyrillic is upper-cased before the swap, so "ртсмех"
    // gives "PTCMEX".
    EXPECT_EQ(NormalizeBankCode(QStringLiteral("АКВВВУ2Х")), QStringLiteral("AKBBBY2X"));
    EXPECT_EQ(NormalizeBankCode(QStringLiteral("ртсмех")), QStringLiteral("PTCMEX"));
    // Normalized codes must be Latin letters and digits: a hyphen, or a Cyrillic letter with no
    // Latin twin such as Ж, makes IsBankCode fail.
    EXPECT_TRUE(IsBankCode(NormalizeBankCode(QStringLiteral("ааа1"))));
    EXPECT_FALSE(IsBankCode(NormalizeBankCode(QStringLiteral("BY-13"))));
    EXPECT_FALSE(IsBankCode(NormalizeBankCode(QStringLiteral("ЖЖ"))));
}

TEST_F(ClientsTest, LookupsById)
{
    const int firm = int(db().insert(QStringLiteral(
        "INSERT INTO klients (type_client, sex, fio, doljn, organization, rashet, unn, bic, okpo, adres, phone, bank, "
        "naosnovanii) VALUES (2, 0, 'Сидорова Анна Павловна', 'директора', 'ООО \"Ромашка\"', 'BY00ALFA', 190000001, "
        "'ALFABY2X', '1234', 'Минск', '+375 17 000', 'Альфа', 'устава')")));
    const int man = insertPerson(QStringLiteral("Иванов Иван Иванович"));
    const int order = int(db().insert(
        QStringLiteral("INSERT INTO zakazi (datezak, id_klients, id_users) VALUES ('2024-01-10', ?, 1)"), {man}));

    EXPECT_EQ(ClientDisplayName(db(), firm), QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(ClientDisplayName(db(), man), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(ClientPhone(db(), firm), QStringLiteral("+375 17 000"));
    EXPECT_EQ(ClientType(db(), firm), ClientLegal);
    EXPECT_EQ(OrderClientType(db(), order), ClientPrivate);
    EXPECT_EQ(FindClientByUnp(db(), 190000001), firm);

    // finic is ShortName of the full name: "Сидорова Анна Павловна" gives "Сидорова АП".
    const TKlientINFO info = ClientRequisites(db(), firm);
    EXPECT_EQ(info.finic, QStringLiteral("Сидорова АП"));
    EXPECT_EQ(info.organiz, QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(info.raschet, QStringLiteral("BY00ALFA"));
    EXPECT_EQ(info.naosnov, QStringLiteral("устава"));
    EXPECT_EQ(info.unp, 190000001);
    EXPECT_EQ(info.sex, 0);

    // Id 0 and missing rows: empty answers, without a stale record.
    const int missing = 9999;
    EXPECT_EQ(ClientDisplayName(db(), missing), QString());
    EXPECT_EQ(ClientPhone(db(), 0), QString());
    EXPECT_EQ(ClientType(db(), 0), 0);
    EXPECT_EQ(OrderClientType(db(), missing), 0);
    EXPECT_EQ(FindClientByUnp(db(), 0), 0);
    EXPECT_EQ(ClientRequisites(db(), missing).fio, QString());
    EXPECT_EQ(ClientRequisites(db(), 0).unp, 0);
}

TEST_F(ClientsTest, SaveRefusalsInOrderWriteNothing)
{
    insertPerson(QStringLiteral("ООО Есть"), ClientLegal, 190000001);
    const QString before = tableChecksum();
    struct Case {
        const char* what;
        int group;
        ClientRecord record;
        QString message;
    };
    // The own firm is administrator-only, so a chief is refused for it even though its fields are
    // valid.
    ClientRecord own = legal(QStringLiteral("ИП Это В.Ы."), QStringLiteral("190000002"));
    own.id = OwnClientId;
    ClientRecord noPhone = person(QStringLiteral("Иванов"), QStringLiteral(" "));
    ClientRecord noName = person(QString(), QStringLiteral("123"));
    // A trainee hears the trainee text even for an empty form: rights come first.
    const Case cases[] = {
        {"trainee", GroupTrainee, noName, RightsText::TraineeNoChange},
        {"own requisites, chief", GroupChief, own, ClientText::OwnRequisitesAdminOnly},
        {"seller", GroupSeller, person(QStringLiteral("Иванов"), QStringLiteral("1")), RightsText::AdminOrChiefClients},
        {"no phone", GroupChief, noPhone, ClientText::NameAndPhoneRequired},
        {"no name", GroupAdmin, noName, ClientText::NameAndPhoneRequired},
        {"legal without UNP", GroupChief, legal(QStringLiteral("ООО"), QString()), ClientText::UnpRequired},
        {"legal, letters in UNP", GroupChief, legal(QStringLiteral("ООО"), QStringLiteral("19000000A")),
         ClientText::UnpRequired},
        {"legal, short UNP", GroupChief, legal(QStringLiteral("ООО"), QStringLiteral("12345")), ClientText::UnpNineDigits},
        {"duplicate UNP", GroupChief, legal(QStringLiteral("ООО Дубль"), QStringLiteral("190 000 001")),
         ClientText::UnpTaken(QStringLiteral("190000001"))},
        {"account not Latin", GroupChief,
         [] { ClientRecord r = legal(QStringLiteral("ООО"), QStringLiteral("190000003")); r.rashet = QStringLiteral("BY-1"); return r; }(),
         ClientText::LatinOnly(ClientText::FieldAccount)},
        {"okpo too long", GroupChief,
         [] { ClientRecord r = legal(QStringLiteral("ООО"), QStringLiteral("190000003")); r.okpo = QString(16, u'1'); return r; }(),
         ClientText::FieldTooLong(ClientText::FieldOkpo, 15)},
    };
    // Each record is valid except for its own fault. The trainee case also lacks a name, yet gets
    // the rights text, which shows the rights check comes before the form checks. The
    // duplicate-UNP case passes "190 000 001" and is caught by the stored 190000001, so blanks are
    // dropped before the uniqueness test.
    for (const Case& c : cases) {
        ScriptedInteraction ui;
        // A fresh interaction per case keeps messages() to this save's single message.
        const ClientSaveResult r = SaveClient(db(), sessionOf(c.group), ui, c.record);
        EXPECT_EQ(r.id, 0) << c.what;
        EXPECT_EQ(ui.messages(), QStringList{c.message}) << c.what;
        // Rights are granted to groups numbered at or below GroupChief, except when a chief saves
        // the own firm; later refusals still report them as granted.
        EXPECT_EQ(r.rightsGranted, c.group <= GroupChief && !(c.record.id == OwnClientId && c.group != GroupAdmin))
            << c.what;
        // A refusal must write nothing: checksum and row count match the state before the loop.
        EXPECT_EQ(tableChecksum(), before) << c.what;
    }
}

TEST_F(ClientsTest, SaveInsertsAndUpdates)
{
    ScriptedInteraction ui;
    // Two private persons without a UNP, and a legal entity whose UNP is typed with blanks.
    const int a = SaveClient(db(), sessionOf(GroupChief), ui, person(QStringLiteral("Иванов"), QStringLiteral("1"))).id;
    const int b = SaveClient(db(), sessionOf(GroupChief), ui, person(QStringLiteral("Петров"), QStringLiteral("2"))).id;
    // The blanks in the UNP are dropped on save, so it is stored as 190000001.
    ClientRecord firm = legal(QStringLiteral("ООО \"Альфа\""), QStringLiteral("190 000 001"));
    firm.rashet = QStringLiteral("by13 аlfa 3012"); // Cyrillic "а" typed by mistake
    firm.bic = QStringLiteral("аlfaby2х");
    const int c = SaveClient(db(), sessionOf(GroupChief), ui, firm).id;
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();
    // Id 1 is the own firm, so any new client's id is above 1.
    ASSERT_GT(a, 1);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    // The new id is the row just inserted, even when another row was added after it.
    EXPECT_EQ(LoadClient(db(), a)->fio, QStringLiteral("Иванов"));
    // A private person saved without a UNP stores "0".
    EXPECT_EQ(LoadClient(db(), b)->unn, QStringLiteral("0"));

    std::optional<ClientRecord> stored = LoadClient(db(), c);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->unn, QStringLiteral("190000001"));
    // Account and BIC are normalized on save: blanks dropped, the Cyrillic а and х made Latin,
    // everything upper-cased.
    EXPECT_EQ(stored->rashet, QStringLiteral("BY13ALFA3012"));
    EXPECT_EQ(stored->bic, QStringLiteral("ALFABY2X"));

    // Saving it again with its own UNP is allowed and changes it in place.
    stored->phone = QStringLiteral("999");
    EXPECT_EQ(SaveClient(db(), sessionOf(GroupChief), ui, *stored).id, c);
    EXPECT_EQ(ClientPhone(db(), c), QStringLiteral("999"));
    // Four rows remain: the own firm plus a, b and c, so saving c again updated it and added no
    // row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM klients")).toInt(), 4);

    // Counterparty 1 is the administrator's to change.
    std::optional<ClientRecord> own = LoadClient(db(), OwnClientId);
    own->phone = QStringLiteral("+375 17 123");
    // The administrator may change the own firm's UNP as well as its phone.
    own->unn = QStringLiteral("100000001");
    EXPECT_EQ(SaveClient(db(), sessionOf(GroupAdmin), ui, *own).id, OwnClientId);
    EXPECT_EQ(ClientPhone(db(), OwnClientId), QStringLiteral("+375 17 123"));

    // A counterparty deleted elsewhere is not brought back by saving the form.
    db().exec(QStringLiteral("DELETE FROM klients WHERE id=?"), {b});
    ClientRecord gone = person(QStringLiteral("Петров"), QStringLiteral("2"));
    gone.id = b;
    // Row b no longer exists, so SaveClient returns 0 and shows ClientGone instead of inserting a
    // new row.
    EXPECT_EQ(SaveClient(db(), sessionOf(GroupChief), ui, gone).id, 0);
    EXPECT_EQ(ui.messages().last(), ClientText::ClientGone);
    EXPECT_FALSE(LoadClient(db(), b));
}

TEST_F(ClientsTest, TwoWorkstationsSavingOneUnpEndWithOne)
{
    // The other workstation has inserted the UNP and not committed yet: our save must
    // wait for it and then refuse, not add a second counterparty with the same UNP.
    auto other = openSecondConnection();
    // The other connection's transaction stays open, so its insert holds the UNP uncommitted until
    // commit below.
    other->begin();
    other->insert(QStringLiteral("INSERT INTO klients (fio, type_client, unn, phone) VALUES ('Другой', 2, 190000009, '1')"));

    // Atomic because the thread writes it while the main thread reads it before join; result and
    // messages are read only after join.
    std::atomic<bool> finished = false;
    ClientSaveResult result;
    QStringList messages;
    // The settings are copied before the thread starts; the thread opens its own connection and
    // never uses the fixture's db().
    const DbSettings settings = this->settings();
    std::thread ours([&] {
        auto db = Database::open(settings);
        ScriptedInteraction ui;
        result = SaveClient(*db, sessionOf(GroupChief), ui, legal(QStringLiteral("ООО Наше"), QStringLiteral("190000009")));
        messages = ui.messages();
        finished = true;
    });
    // The save must still be waiting after 400 ms; finishing sooner means it did not wait for the
    // other transaction.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(finished) << "the save did not wait for the other workstation";
    other->commit();
    ours.join();

    EXPECT_EQ(result.id, 0);
    EXPECT_EQ(messages, QStringList{ClientText::UnpTaken(QStringLiteral("190000009"))});
    // Exactly one row holds the UNP: the one the other workstation committed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM klients WHERE unn=190000009")).toInt(), 1);
}

TEST_F(ClientsTest, DeleteRules)
{
    // bare has only a work row with id_zak 0; that does not block deletion and goes with the
    // client.
    const int bare = insertPerson(QStringLiteral("Без документов"));
    db().exec(QStringLiteral("INSERT INTO rabota (id_zak, id_klients, kolvo, stoim) VALUES (0, ?, 1, 10)"), {bare});
    const int busy = insertPerson(QStringLiteral("С документами"));
    // busy gets one waybill, two statements and one discount card, the counts the refusal message
    // must list.
    db().exec(QStringLiteral("INSERT INTO ttnsp (ttn, date, id_klients) VALUES ('1', '2024-01-01', ?)"), {busy});
    db().exec(QStringLiteral("INSERT INTO vipiski (id_klients, nomer, summa, type) VALUES (?, 1, 5, 2)"), {busy});
    db().exec(QStringLiteral("INSERT INTO vipiski (id_klients, nomer, summa, type) VALUES (?, 2, 5, 2)"), {busy});
    db().exec(QStringLiteral("INSERT INTO discount_card (number, id_klients) VALUES ('77', ?)"), {busy});

    {
        // No answer is scripted, so the rights refusal must come before any question.
        SCOPED_TRACE("a chief may not delete");
        ScriptedInteraction ui;
        EXPECT_FALSE(DeleteClient(db(), sessionOf(GroupChief), ui, bare));
        EXPECT_EQ(ui.messages(), QStringList{RightsText::AdminOnlyCounterparty});
    }
    {
        SCOPED_TRACE("\"Не\" keeps it");
        ScriptedInteraction ui;
        ui.answerQuestion(false);
        EXPECT_FALSE(DeleteClient(db(), sessionOf(GroupAdmin), ui, bare));
    }
    {
        // The answer is yes, so the refusal comes from the protection of the own firm, shown as
        // the last message.
        SCOPED_TRACE("counterparty 1 never goes");
        ScriptedInteraction ui;
        ui.answerQuestion(true);
        EXPECT_FALSE(DeleteClient(db(), sessionOf(GroupAdmin), ui, OwnClientId));
        EXPECT_EQ(ui.messages().last(), RightsText::ProtectedUser);
    }
    {
        SCOPED_TRACE("documents block it and are listed");
        ScriptedInteraction ui;
        ui.answerQuestion(true);
        EXPECT_FALSE(DeleteClient(db(), sessionOf(GroupAdmin), ui, busy));
        // The head line is followed by one line per blocking kind, each with its count.
        EXPECT_EQ(ui.messages().last(), ClientText::DeleteRefusedHead + QStringLiteral("\nТТН (накладные): 1\n"
                                                                                     "выписки/платёжки: 2\n"
                                                                                     "дисконтные карты: 1"));
        EXPECT_TRUE(LoadClient(db(), busy));
    }
    {
        SCOPED_TRACE("otherwise it goes with its works");
        ScriptedInteraction ui;
        ui.answerQuestion(true);
        EXPECT_TRUE(DeleteClient(db(), sessionOf(GroupAdmin), ui, bare));
        EXPECT_FALSE(LoadClient(db(), bare));
        // rabota held only bare's row, so zero rows shows its works were deleted with it.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rabota")).toInt(), 0);
    }
    // After every case the own firm must still exist.
    EXPECT_TRUE(LoadClient(db(), OwnClientId));
}

} // namespace
