#pragma once

class QAbstractItemView;

// The pop-up menu "Копировать" / "Вставить" of a main-window grid. `canPaste`: the
// grid takes pasted text; `canGrow`: rows are appended when the text reaches past
// the last one (the model must support insertRows).
void InstallGridClipboard(QAbstractItemView* view, bool canPaste, bool canGrow);

void CopyGridSelection(QAbstractItemView* view);
void PasteIntoGridView(QAbstractItemView* view, bool canGrow);
