#pragma once

#include <functional>

// Runs `work(firstRow, endRow)` over rows 0 to `rows` - 1 of a picture `width` pixels wide, in
// bands of rows shared out among the cores (eight bands a core, so that one finishing early takes
// another: a slanted view costs more in some rows than in others), or on this thread alone when
// the picture is too small to be worth the hand-over.
// For a view the user waits for; the bands must not write to each other's rows.
void InRowBands(int rows, int width, const std::function<void(int firstRow, int endRow)>& work);
