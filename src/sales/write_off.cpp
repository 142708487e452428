/*
 * Turns the write-off window's choice into bookkeeping: fixed assets and consumables are booked
 * through BookWriteOff against the given record, a plain write-off writes nothing, and
 * MakeWriteOffHooks pairs a caller's ask function with that booking.
 */
#include "sales/write_off.h"

#include "warehouse/fixed_assets.h"

void BookWriteOffChoice(Database& db, int recordId, int goodsId, const QDate& date, const WriteOffChoice& choice)
{
    switch (choice.kind) {
    case WriteOffChoice::FixedAsset:
        BookWriteOff(db, recordId, goodsId, date, WriteOffKind::FixedAsset, TermForKind(WriteOffKind::FixedAsset, choice.termMonths),
                     choice.code);
        break;
    case WriteOffChoice::Consumables:
        // Consumables always get term 1 and code 0; the choice's termMonths and code are not used
        // here.
        BookWriteOff(db, recordId, goodsId, date, WriteOffKind::Consumables, 1, 0);
        break;
    case WriteOffChoice::Plain: break;
    }
}

WriteOffHooks MakeWriteOffHooks(std::function<std::optional<WriteOffChoice>(int goodsId, const Amount& quantity)> ask)
{
    WriteOffHooks hooks;
    hooks.ask = std::move(ask);
    hooks.book = [](Database& db, int recordId, int goodsId, const QDate& date, const WriteOffChoice& choice) {
        BookWriteOffChoice(db, recordId, goodsId, date, choice);
    };
    return hooks;
}
