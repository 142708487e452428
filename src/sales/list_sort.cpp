#include "sales/list_sort.h"

bool ToggleSharedSortDirection()
{
    static bool ascending = false; // the first click sorts ascending
    ascending = !ascending;
    return ascending;
}
