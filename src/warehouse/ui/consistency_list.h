#pragma once

#include "db/consistency.h"

class TFSpis;

// The findings of "Проверить ошибки" in the pick list, mode "err", its title the count.
void ShowConsistencyFindings(TFSpis& list, const QList<ConsistencyFinding>& findings, const QString& header);
