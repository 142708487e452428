#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class Database;

// The tag set shared by the documents: 29 (tag, value) pairs, tags 1-11 from the
// document's counterparty, 12-22 and 29 from the business's own requisites, 23-28 set
// by the document. Each document gets a fresh value from FillDocTags.
struct DocTags {
    QList<QPair<QString, QString>> pairs;

    // The 29 tags with empty values.
    static DocTags empty();
    // Map for DocxDocument::replaceTags.
    QMap<QString, QString> map() const;
};

// Counterparty `clientId` (0: none, tags 1-11 stay empty) and the own requisites (client 1).
DocTags FillDocTags(Database& db, int clientId);
// Sets the first entry whose tag equals `tag` exactly; an unknown tag is ignored.
void SetDocTag(DocTags& tags, const QString& tag, const QString& value);
// The value of `tag`, empty for an unknown tag.
QString GetDocTag(const DocTags& tags, const QString& tag);

// «5» Января 2024 г. (without " г." when `withYear` is false).
QString DocDate(const QDate& date, bool withYear = true);
// "1234,50 руб. (… )", or with groups of three when `grouped`.
QString AmountText(Amount amount, bool grouped = false);
// Money in a table cell: two decimals with the comma ("1234,50").
QString MoneyCell(Amount amount);
// Quantity in a table cell, no forced decimals ("3", "1,5").
QString QuantityCell(Amount quantity);
