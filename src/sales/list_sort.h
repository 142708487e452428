#pragma once

// The sort direction the sortable registers share (expenses, baskets): each header click
// flips it. Returns the new direction, true for ascending.
bool ToggleSharedSortDirection();
