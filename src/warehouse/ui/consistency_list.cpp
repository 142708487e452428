/*
 * Shows consistency findings in the pick list as rows of id, name and explanation, switches it to
 * mode "err", titles it with the header and brings it forward.
 */
#include "warehouse/ui/consistency_list.h"

#include "shell/ui/list_window.h"

void ShowConsistencyFindings(TFSpis& list, const QList<ConsistencyFinding>& findings, const QString& header)
{
    list.clear();
    list.setColumns({QStringLiteral("id"), QStringLiteral("Наименование"), QStringLiteral("Пояснение")});
    for (const ConsistencyFinding& f : findings)
        list.addRow({QString::number(f.id), f.name, f.explanation});
    list.setMode(QStringLiteral("err"));
    list.setWindowTitle(header);
    list.fitColumns();
    list.show();
    list.raise();
}
