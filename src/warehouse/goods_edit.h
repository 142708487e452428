#pragma once

#include "core/amount.h"

#include <QString>

class Database;
class Interaction;
struct Session;

// The editable fields of the item panel. `status` is the stored code (3 = fixed asset).
struct GoodsEdit {
    int id = 0;
    QString naim;
    int status = 0;
    QString dopinf;
    Amount bonus;
};

// The panel's fields as stored now; false when the item has no warehouse record.
bool LoadGoodsEdit(Database& db, int goodsId, GoodsEdit& edit);

enum class ApplyResult { Written, NothingChanged, Refused };

// "Применить" (`checks` true) and the automatic write (`checks` false): writes only the
// fields that differ between `loaded` and `edited` (the bonus only for "Администратор"
// and "Начальник"), so what another workstation wrote meanwhile to the other fields
// survives. With checks, "В наличии" with nothing left and "отсутствует" with stock
// left are refused. An item stored with status 3 leaves fixed assets only with
// AdminMode (its osn_sredstva rows are deleted in the same transaction), in both modes.
// Checks and write run under LockGoods. Throws DbError (nothing written).
ApplyResult ApplyGoodsEdit(Database& db, const Session& session, Interaction& ui, const GoodsEdit& loaded,
                           const GoodsEdit& edited, bool checks);
