/*
 * Exercises ClientSearchPage and ClientSearchPosition on the klients table. Search text is matched
 * against name, phone and UNP fragments, ignoring case and treating LIKE characters literally.
 * Results are filtered by client type and sorted in orders whose pages join into the full list and
 * whose positions index into it. The fixture's own firm, OwnClientId, shows up among the legal
 * entities.
 */
#include "counterparties/client_search.h"
#include "counterparties/clients.h"
#include "support/db_fixture.h"

namespace {

class ClientSearchTest : public DbTest {
protected:
    // Inserts a client directly and returns its id; the UNP defaults to 0.
    int add(int type, const QString& fio, const QString& organization, const QString& phone, qint64 unn = 0)
    {
        return int(db().insert(
            QStringLiteral("INSERT INTO klients (type_client, fio, organization, phone, unn) VALUES (?,?,?,?,?)"),
            {type, fio, organization, phone, unn}));
    }
    // One page of up to 1000 rows stands in for the whole result.
    QList<int> ids(const ClientSearchQuery& q)
    {
        QList<int> out;
        for (const ClientListRow& r : ClientSearchPage(db(), q, 0, 1000))
            out << r.id;
        return out;
    }
    QList<int> ids(int filter, const QString& text) { return ids(ClientSearchQuery{filter, text}); }
};

TEST_F(ClientSearchTest, MatchesNamePhoneAndUnpParts)
{
    const int ivanov = add(ClientPrivate, QStringLiteral("Иванов Иван"), QString(), QStringLiteral("+375 29 555-11-22"));
    const int oneil = add(ClientPrivate, QStringLiteral("O'Neil"), QString(), QStringLiteral("1"));
    const int slash = add(ClientLegal, QStringLiteral("Бух"), QStringLiteral("ООО C:\\Path"), QStringLiteral("2"), 190123456);
    const int percent = add(ClientLegal, QStringLiteral("Скидки"), QStringLiteral("100% Качество"), QStringLiteral("3"), 290000001);
    // "1000 Качество" would match "100%" or "10_0" if those were wildcards; this row is there to
    // show they are not.
    const int anyChar = add(ClientLegal, QStringLiteral("Иной"), QStringLiteral("1000 Качество"), QStringLiteral("4"), 290000002);

    struct Case {
        int filter;
        QString text;
        QList<int> expected;
    };
    // Each case lists every expected id in result order, so an extra match fails too.
    const Case cases[] = {
        {FilterAllClients, QStringLiteral("ванов"), {ivanov}},
        {FilterAllClients, QStringLiteral("ИВАНОВ"), {ivanov}}, // case does not matter
        {FilterAllClients, QStringLiteral("Иванов - 375"), {ivanov}}, // a pick-list item searches its first part
        {FilterAllClients, QStringLiteral("555-11"), {ivanov}},
        {FilterAllClients, QStringLiteral("0123"), {slash}}, // a part of the UNP
        {FilterAllClients, QStringLiteral("O'Neil"), {oneil}},
        {FilterAllClients, QStringLiteral("C:\\Path"), {slash}},
        {FilterAllClients, QStringLiteral("\\"), {slash}},
        {FilterAllClients, QStringLiteral("100%"), {percent}}, // % and _ are plain characters
        {FilterAllClients, QStringLiteral("10_0"), {}},
        {FilterPrivateClients, QStringLiteral("Иванов"), {ivanov}},
        {FilterLegalClients, QStringLiteral("Иванов"), {}},
        {FilterLegalClients, QString(), {slash, OwnClientId, anyChar, percent}}, // organization descending
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(c.filter, c.text), c.expected) << c.filter << " " << c.text.toStdString();
}

TEST_F(ClientSearchTest, PagesAndPositionFollowTheOrder)
{
    // Equal names tie-break by id, so pages never repeat or skip a row.
    QList<int> added;
    // Names cycle through Клиент 0, 1 and 2, so rows 0, 3 and 6 share a name and must tie-break by
    // id.
    for (int i = 0; i < 7; ++i)
        added << add(ClientPrivate, QStringLiteral("Клиент %1").arg(i % 3), QString(), QStringLiteral("%1").arg(i));
    const ClientSearchQuery queries[] = {
        {FilterAllClients, QString(), ClientColumnOrganization, true},
        {FilterAllClients, QString(), ClientColumnFio, false},
        {FilterAllClients, QString(), ClientColumnFio, true},
        {FilterAllClients, QString(), ClientColumnId, false},
        {FilterPrivateClients, QStringLiteral("Клиент"), ClientColumnPhone, true},
    };
    for (const ClientSearchQuery& q : queries) {
        const QList<int> all = ids(q);
        QList<int> paged;
        // Pages of three at offsets 0, 3, 6… must join into the one-page list, with no row
        // repeated or skipped.
        for (int offset = 0; offset < all.size(); offset += 3)
            for (const ClientListRow& r : ClientSearchPage(db(), q, offset, 3))
                paged << r.id;
        EXPECT_EQ(paged, all) << q.sortColumn;
        // The position of each id must equal its index in that list.
        for (int row = 0; row < all.size(); ++row)
            EXPECT_EQ(ClientSearchPosition(db(), q, all[row]), row) << q.sortColumn << " id " << all[row];
    }
    // With the last flag false, the three Клиент 0 rows come first, in the order they were added.
    EXPECT_EQ(ids(ClientSearchQuery{FilterAllClients, QString(), ClientColumnFio, false}).mid(0, 3),
              (QList<int>{added[0], added[3], added[6]}));
    // Not in the result: the own firm is a legal entity.
    EXPECT_EQ(ClientSearchPosition(db(), ClientSearchQuery{FilterPrivateClients, QString()}, OwnClientId), -1);
}

} // namespace
