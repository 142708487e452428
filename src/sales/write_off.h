#pragma once

#include "sales/sale.h"

class Database;

// The bookkeeping of a direct write-off chosen in "Списывание товара", inside the sale's
// transaction with the record the sale wrote (never another workstation's newest record).
// Throws DbError, which undoes the sale.
void BookWriteOffChoice(Database& db, int recordId, int goodsId, const QDate& date, const WriteOffChoice& choice);

// DirectSale's hooks: `ask` shows the write-off window (nullopt: closed without OK, nothing
// is written), the booking by BookWriteOffChoice.
WriteOffHooks MakeWriteOffHooks(std::function<std::optional<WriteOffChoice>(int goodsId, const Amount& quantity)> ask);
