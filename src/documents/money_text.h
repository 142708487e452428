#pragma once

#include "core/amount.h"

#include <QString>

// Short money text for price tags and documents, rounded to whole kopecks (half to
// even): "1 234 р. 50 к.", "500 руб.", "150 000 р." (roubles longer than six
// characters grouped are always "р."), a lone kopeck amount as " 50 коп." (with the
// leading blank), zero as "0 руб.". A negative amount carries "-" right before the
// digits: "-1 234 р. 50 к.", " -50 коп.".
QString MoneyShort(Amount amount);
// The text read as an amount (decimal comma or point, blanks ignored); text that is
// not a number reads as 0.
QString MoneyShort(const QString& amountText);
