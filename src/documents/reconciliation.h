#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;
struct DocumentContext;

// One document or payment of the period.
struct ReconciliationLine {
    QDate date;
    QString doc;    // "ttn", "vip_dohod", "vip_dohod_3lic", "vip_rashod_3lic", "rashody", "vip_rash", "uslugi", "tovar"
    QString text;   // "ТТН/ТН № 12", "п.п. № 5 < от третьих лиц" …
    Amount amount;
    bool debit = true; // Дебет, otherwise Кредит
};

// The reconciliation with one counterparty over [first, last], shared by the short
// (spreadsheet) and the detailed (Word) act.
struct ReconciliationData {
    int clientId = 0;
    QString organization;
    QDate first, last;
    Amount opening;           // > 0: Дебет; ≤ 0: |opening| under Кредит
    QList<ReconciliationLine> lines;
    Amount debitTurnover;     // the opening's side included
    Amount creditTurnover;
    // The closing saldo: debit − credit.
    Amount saldo() const { return debitTurnover - creditTurnover; }
    // "Нам должны" when the debit total is not larger than the credit total.
    bool owedToUs() const { return debitTurnover <= creditTurnover; }
};

// Reads everything in one read transaction, so a statement imported meanwhile reaches
// either all of the act or none of it. Each document counts once: documents closed
// before `first` in the opening, open ones and those of the period in the lines,
// nothing after `last`. Third-party payments count their linked amounts.
ReconciliationData LoadReconciliation(Database& db, int clientId, const QDate& first, const QDate& last);

// The short act as a spreadsheet at `path`; throws XlsxError.
void WriteShortAct(const ReconciliationData& data, const QString& path);
// The command "Краткий": the sheet under a unique name in documents/, opened.
QString PrintShortAct(DocumentContext& ctx, int clientId, const QDate& first, const QDate& last);
// The command "Подробный": shab/aktsverki.docx with tables 1 opening, 2 documents,
// 3 payments, 4 turnovers, 5 closing saldo.
QString PrintDetailedAct(DocumentContext& ctx, int clientId, const QDate& first, const QDate& last);
