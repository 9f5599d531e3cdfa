#pragma once

// Wires the triple-tile mode into the pages: the home page's "Classic" button opens its window, the
// settings page restarts it, and the driver's {"cmd":"state","of":"tiles"} reads its board.
void RegisterTripleTileMode();
