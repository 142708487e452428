#include "documents/doc_tags.h"

#include "counterparties/clients.h"
#include "db/value_helpers.h"
#include "documents/date_words.h"
#include "documents/doc_texts.h"
#include "documents/in_word.h"

namespace {
const char* const TagNames[29] = {
    "{klient_org}",    "{klient_fio}",     "{klient_adres}",  "{klient_phone}",     "{klient_raschet}",
    "{klient_bank}",   "{klient_bic}",     "{klient_unp}",    "{klient_doljnost}",  "{klient_okpo}",
    "{klient_naosnov}", "{rekviz_fio}",    "{rekviz_finic}",  "{rekviz_org}",       "{rekviz_adres}",
    "{rekviz_phone}",  "{rekviz_raschet}", "{rekviz_bank}",   "{rekviz_bic}",       "{rekviz_unp}",
    "{rekviz_doljnost}", "{rekviz_naosnov}", "{doc_nomer}",   "{doc_date}",         "{doc_summsnds}",
    "{doc_summands}",  "{doc_summapropis}", "{doc_osnovanie}", "{rekviz_fio_rodit}"};
} // namespace

DocTags DocTags::empty()
{
    DocTags t;
    for (const char* name : TagNames)
        t.pairs.append({QString::fromLatin1(name), QString()});
    return t;
}

QMap<QString, QString> DocTags::map() const
{
    QMap<QString, QString> m;
    for (const auto& [tag, value] : pairs) {
        if (!tag.isEmpty() && !m.contains(tag))
            m.insert(tag, value);
    }
    return m;
}

DocTags FillDocTags(Database& db, int clientId)
{
    DocTags t = DocTags::empty();
    auto set = [&](int index, const QString& value) { t.pairs[index - 1].second = value; };
    if (clientId != 0) {
        const TKlientINFO k = ClientRequisites(db, clientId);
        set(1, k.organiz);
        set(2, k.fio);
        set(3, k.adres);
        set(4, k.phone);
        set(5, k.raschet);
        set(6, k.bank);
        set(7, k.bic);
        set(8, QString::number(k.unp));
        set(9, k.doljn);
        set(10, k.okpo);
        set(11, k.naosnov);
    }
    const TKlientINFO own = ClientRequisites(db, 1);
    set(12, own.fio);
    set(13, own.finic);
    set(14, own.organiz);
    set(15, own.adres);
    set(16, own.phone);
    set(17, own.raschet);
    set(18, own.bank);
    set(19, own.bic);
    set(20, QString::number(own.unp));
    set(21, own.doljn);
    set(22, own.naosnov);
    set(29, FioGenitive(own.fio, own.sex));
    return t;
}

void SetDocTag(DocTags& tags, const QString& tag, const QString& value)
{
    for (auto& pair : tags.pairs) {
        if (pair.first == tag) {
            pair.second = value;
            return;
        }
    }
}

QString GetDocTag(const DocTags& tags, const QString& tag)
{
    for (const auto& pair : tags.pairs) {
        if (pair.first == tag)
            return pair.second;
    }
    return {};
}

QString DocDate(const QDate& date, bool withYear)
{
    const QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
    QString out = QStringLiteral("«") + DatePart(text, 1, 0) + QStringLiteral("» ") + DatePart(text, 2, 1)
                  + QLatin1Char(' ') + DatePart(text, 3, 0);
    if (withYear)
        out += DocTexts::YearSuffix;
    return out;
}

QString MoneyCell(Amount amount)
{
    return CleanNumber(RoundCurrency(amount, -2).toText(2), true);
}

QString QuantityCell(Amount quantity)
{
    return CleanNumber(quantity.toText(), false);
}

QString AmountText(Amount amount, bool grouped)
{
    const Amount kopecks = RoundCurrency(amount, -2);
    const QString figure = grouped ? GroupThousands(kopecks.toText(2)) : MoneyCell(kopecks);
    return figure + DocTexts::Roubles + AmountInWords(kopecks) + QLatin1Char(')');
}
